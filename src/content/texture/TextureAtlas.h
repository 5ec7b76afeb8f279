#pragma once

#include <irrTypes.h>
#include <rect.h>

#include <string>
#include <vector>

namespace irr::video {
class ITexture;
}

// A texture and named rectangles inside it, read from an atlas file: a "TextureAtlas" element
// naming the texture ("file") and one "SpriteItem" element per rectangle ("name", "x", "y",
// "width", "height", in pixels). Main thread.
class TextureAtlas
{
public:
    struct SpriteItem
    {
        std::string name;
        irr::s32 x = 0, y = 0, width = 0, height = 0;
    };

    // Loads the file; an atlas that cannot be read stays empty. The texture is asked of the
    // current device's driver (null when there is none or it cannot load it).
    void load(const std::string& path);
    // The item's x, y, width and height (as the rectangle's corners' fields: UpperLeftCorner
    // holds x, y and LowerRightCorner width, height); all zero when there is no such item.
    irr::core::recti findItem(const std::string& name) const;

    const std::string& textureFile() const { return m_textureFile; }
    irr::video::ITexture* texture() const { return m_texture; }
    const std::vector<SpriteItem>& items() const { return m_items; }

private:
    std::string m_textureFile;
    irr::video::ITexture* m_texture = nullptr; // the driver's texture cache owns it
    std::vector<SpriteItem> m_items;
};
