// A font file as a modder may leave one in Content/Fonts: any bytes either give no font or a
// font that measures, lays out and rasterises text (plain, monochrome and outlined) without a
// crash, and that frees its face and FreeType with its last reference.
#include "FuzzSupport.h"

#include "gui/font/CGUITTFont.h"

#include <IGUIEnvironment.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::nullDevice();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The seeds are fonts of a few glyphs under 1 KB; a larger input costs FreeType time in
    // proportion to its tables and glyphs without reaching code that a small one does not.
    if (size > (64u << 10))
        return 0;
    const std::string path = fuzz::writeScratchFile("Font.ttf", data, size);
    irr::IrrlichtDevice* device = fuzz::nullDevice();
    // The last byte picks the kind of font, so that every kind meets every file.
    const std::uint8_t kind = size > 0 ? data[size - 1] : 0;
    const irr::u32 pixelSize = 6 + (kind & 15) * 3;
    const irr::u32 outline = (kind & 0x10) ? 2 : 0;
    const bool antialias = (kind & 0x20) == 0;
    CGUITTFont* font =
        CGUITTFont::createFont(device->getGUIEnvironment(), path.c_str(), pixelSize, antialias, true, outline);
    if (font) {
        font->setGlyphBatchSize(8);
        const wchar_t* text = L"Hé Жω\x3400\xFFFD\r\nAV To_";
        font->getDimension(text);
        font->getCharacterFromPos(text, 40);
        font->draw(text, irr::core::recti(0, 0, 200, 60), irr::video::SColor(255, 255, 255, 255), true, true);
        if (irr::video::IImage* image = font->createCharacterImage(U'A'))
            image->drop();
        font->drop();
    }
    if (CGUITTFont::getFaceCount() != 0 || CGUITTFont::isLibraryInitialised())
        std::abort();
    device->getVideoDriver()->removeAllTextures();
    return 0;
}
