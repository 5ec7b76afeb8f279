/*
 * Reads an atlas file in one forward pass and answers lookups by item name. Loading first looks
 * for the atlas element and asks the driver for its texture, then goes on from that point with the
 * same reader to collect the item rectangles. A texture that fails to load is logged, but the
 * items are still read, so lookups work without it. Lookups scan the list in file order.
 */
#include "content/texture/TextureAtlas.h"

#include "core/DeviceAccess.h"
#include "core/attributes/XmlReader.h"
#include "core/log/Log.h"

#include <IVideoDriver.h>
#include <IrrlichtDevice.h>

#include <cstdlib>
#include <cstring>

namespace {

// Atlases list a few hundred items; a file listing far more is not one of ours.
constexpr int kMaxItemNodes = 10000;

// A missing attribute gives 0, and parsing stops at the first character that is not a digit, so
// "12px" gives 12.
irr::s32 intAttribute(const XmlReader& reader, const char* name)
{
    const char* value = reader.getAttributeValue(name);
    return value ? static_cast<irr::s32>(std::strtol(value, nullptr, 10)) : 0;
}

bool isElement(const XmlReader& reader, const char* name)
{
    return reader.getNodeType() == irr::io::EXN_ELEMENT && std::strcmp(reader.getNodeName(), name) == 0;
}

} // namespace

void TextureAtlas::load(const std::string& path)
{
    std::unique_ptr<XmlReader> reader = XmlReader::open(path);
    if (!reader) {
        logFormat("Could not load texture atlas: %s", path.c_str());
        return;
    }
    // When the element is never found, this loop has already read to the end, so no items are
    // collected below.
    bool found = false;
    while (!found && reader->read())
        found = isElement(*reader, "TextureAtlas");
    if (found) {
        m_textureFile = reader->getAttributeValueSafe("file");
        irr::IrrlichtDevice* device = getGameDevice();
        m_texture =
            device && !m_textureFile.empty() ? device->getVideoDriver()->getTexture(m_textureFile.c_str()) : nullptr;
        if (!m_texture)
            logFormat("ERROR: Could not load texture atlas texture at: %s", m_textureFile.c_str());
    }
    // Only elements count as items: the closing tag of an item written with one is not another.
    for (int nodes = 0; nodes < kMaxItemNodes && reader->read(); ++nodes) {
        if (!isElement(*reader, "SpriteItem"))
            continue;
        m_items.push_back({reader->getAttributeValueSafe("name"), intAttribute(*reader, "x"),
                           intAttribute(*reader, "y"), intAttribute(*reader, "width"),
                           intAttribute(*reader, "height")});
    }
    logFormat("Loaded texture atlas: %s", path.c_str());
}

irr::core::recti TextureAtlas::findItem(const std::string& name) const
{
    // With duplicate names the first one in the file wins.
    for (const SpriteItem& item : m_items)
        if (item.name == name)
            return {item.x, item.y, item.width, item.height};
    return {0, 0, 0, 0};
}
