/*
 * Moves attribute sets between memory and XML, one child element per attribute. Loading opens a
 * reader, advances to the root element and hands the positioned reader to the shared parsing loop,
 * which passes each child to the set by its element name. Saving walks the attributes by index,
 * turns each into a kind and UTF-8 text, and collects the document in a writer before it goes to
 * disk. The reader is a cursor, so the order of calls on it matters.
 */
#include "core/attributes/AttributeXml.h"

#include "core/attributes/AttributeSet.h"
#include "core/attributes/TextCodec.h"
#include "core/attributes/XmlReader.h"
#include "core/attributes/XmlWriter.h"
#include "core/log/Log.h"

#include <cstring>

using namespace irr;

bool readAttributesXml(XmlReader& reader, AttributeSet& out, const char* elementName)
{
    if (!elementName || reader.getNodeType() != io::EXN_ELEMENT || std::strcmp(reader.getNodeName(), elementName) != 0)
        return false;
    // A copy: the name given may be the reader's own text, which changes as it reads on.
    const std::string element = elementName;
    // An empty element has no end tag of its own; entering the loop would consume whatever follows
    // it.
    if (reader.isEmptyElement())
        return true;
    while (reader.read()) {
        switch (reader.getNodeType()) {
        case io::EXN_ELEMENT: {
            const char* kind = reader.getNodeName();
            const char* name = reader.getAttributeValueSafe("name");
            AttributeSet::XmlAttributeList all;
            all.count = reader.getAttributeCount();
            all.name = [&reader](int a) { return reader.getAttributeName(a); };
            all.value = [&reader](int a) { return reader.getAttributeValue(a); };
            // The set pulls what it needs through the callbacks, which read the element the reader
            // stands on, so this must come before skipElement() moves it.
            const bool known = out.addFromXmlElement(
                kind, name, [&reader](const char* key) { return reader.getAttributeValue(key); }, &all);
            if (!known)
                logFormat("Warning: \"%s\": unknown attribute kind \"%s\" for \"%s\" skipped.", reader.name().c_str(),
                          kind, name);
            // Steps over any nested content, so that grandchildren are not added as attributes and
            // a nested element of the same name does not end the loop early.
            reader.skipElement();
            break;
        }
        case io::EXN_ELEMENT_END:
            if (element == reader.getNodeName())
                return true;
            break;
        default: break;
        }
    }
    // Reached when the text runs out first; what was read until then stays in out and still counts
    // as success.
    logFormat("Warning: \"%s\": <%s> is not closed.", reader.name().c_str(), element.c_str());
    return true;
}

void writeAttributesXml(XmlWriter& writer, io::IAttributes& attributes, const char* elementName)
{
    writer.writeElement(elementName);
    writer.writeLineBreak();
    // An AttributeSet supplies its kind and value as narrow text itself; other implementations go
    // through the engine's wide strings.
    auto* own = dynamic_cast<AttributeSet*>(&attributes);
    const s32 count = static_cast<s32>(attributes.getAttributeCount());
    for (s32 i = 0; i < count; ++i) {
        const char* name = attributes.getAttributeName(i);
        std::string kind;
        std::string value;
        if (own) {
            kind = own->getKindName(i);
            value = own->getValueText(i);
        } else {
            kind = text::wideToUtf8(attributes.getAttributeTypeString(i));
            value = text::wideToUtf8(attributes.getAttributeAsStringW(i).c_str());
            // The engine's own sets name an empty texture layer "0": it is written as no name.
            if (attributes.getAttributeType(i) == io::EAT_TEXTURE && value == "0" && !attributes.getAttributeAsTexture(i))
                value.clear();
        }
        // Items get numbered keys instead of one value: "a" and "b" give count="2" value0="a"
        // value1="b".
        if (attributes.getAttributeType(i) == io::EAT_STRINGWARRAY) {
            const core::array<core::stringw> items = attributes.getAttributeAsArray(i);
            XmlWriter::Attributes attrs = {{"name", name}, {"count", std::to_string(items.size())}};
            for (u32 n = 0; n < items.size(); ++n)
                attrs.emplace_back("value" + std::to_string(n), text::wideToUtf8(items[n].c_str()));
            writer.writeElement(kind, attrs, true);
        } else {
            writer.writeElement(kind, {{"name", name}, {"value", value}}, true);
        }
        writer.writeLineBreak();
    }
    writer.writeClosingTag(elementName);
    writer.writeLineBreak();
}

AttributeSet* loadAttributeFile(const std::string& path, const char* elementName)
{
    auto reader = XmlReader::open(path);
    if (!reader)
        return nullptr;
    while (reader->read()) {
        if (reader->getNodeType() != io::EXN_ELEMENT)
            continue;
        // The first element decides: a different root name ends the load without searching deeper.
        if (std::strcmp(reader->getNodeName(), elementName) != 0) {
            logFormat("ERROR: \"%s\" has no <%s> element.", path.c_str(), elementName);
            return nullptr;
        }
        AttributeSet* set = createAttributeSet();
        // The name was checked above, so the result needs no test; an empty root yields an empty
        // set, not null.
        readAttributesXml(*reader, *set, elementName);
        return set;
    }
    logFormat("ERROR: \"%s\" has no <%s> element.", path.c_str(), elementName);
    return nullptr;
}

bool saveAttributeFile(const std::string& path, io::IAttributes& attributes, const char* elementName)
{
    XmlWriter writer;
    writer.writeHeader();
    writeAttributesXml(writer, attributes, elementName);
    return writer.saveToFile(path);
}
