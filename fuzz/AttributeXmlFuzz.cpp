// Attribute XML as levels, definitions and saves hold it: any bytes read as an attribute file,
// then every attribute read back as every kind, must neither crash nor overflow a conversion.
#include "core/attributes/AttributeSet.h"
#include "core/attributes/AttributeXml.h"
#include "core/attributes/XmlReader.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::unique_ptr<XmlReader> reader =
        XmlReader::fromBytes(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.xml");
    if (!reader || !reader->readToRoot())
        return 0;
    AttributeSet* set = createAttributeSet();
    const std::string root = reader->getNodeName(); // the reader's own text changes as it reads
    readAttributesXml(*reader, *set, root.c_str());
    for (irr::s32 i = 0; i < static_cast<irr::s32>(set->getAttributeCount()); ++i) {
        set->getAttributeAsInt(i);
        set->getAttributeAsFloat(i);
        set->getAttributeAsBool(i);
        set->getAttributeAsStringW(i);
        set->getAttributeAsColor(i);
        set->getAttributeAsColorf(i);
        set->getAttributeAsVector3d(i);
        set->getAttributeAsPosition2d(i);
        set->getAttributeAsRect(i);
        set->getAttributeAsDimension2d(i);
        set->getAttributeAsMatrix(i);
        set->getAttributeAsArray(i);
        set->getValueText(i);
    }
    set->drop();
    return 0;
}
