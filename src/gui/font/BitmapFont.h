#pragma once

// A bitmap font described in XML: a root element "font" holding "Texture" elements (index,
// filename relative to the font file's folder) and one "c" element per character (c the
// character, r its rectangle "left, top, right, bottom" in pixels of texture i, u and o the
// pixels added before and after it). The pictures go into a sprite bank of the GUI
// environment, one sprite per character, so that anything drawing through the engine's
// bitmap-font interface finds the frames it expects. Main thread only.

#include <IGUIFontBitmap.h>
#include <irrArray.h>
#include <irrString.h>
#include <path.h>
#include <rect.h>

#include <map>
#include <string>

namespace irr {
namespace gui {
class IGUIEnvironment;
class IGUISpriteBank;
} // namespace gui
namespace video {
class IVideoDriver;
}
} // namespace irr
class XmlReader;

class BitmapFont : public irr::gui::IGUIFontBitmap
{
public:
    // The most textures and characters one font may name; more is a damaged file.
    static constexpr irr::u32 MaxTextures = 16;
    static constexpr irr::u32 MaxCharacters = 65536;
    // Rectangle corners and the pixels around a character stay within this.
    static constexpr irr::s32 MaxPixels = 16384;

    // The environment's font of the path: registered under it (addFont) on first request, so
    // that the environment's getFont finds this font and never reads the file itself. Null,
    // with log lines naming the file and the fault, when the file cannot be read or gives no
    // character. Not grabbed for the caller: the environment holds it.
    static irr::gui::IGUIFontBitmap* get(irr::gui::IGUIEnvironment* environment, const irr::io::path& path);

    // The same from a reader already open: path names the font in log lines and gives the
    // folder of its textures. A font and its sprite bank already registered under the path
    // answer without reading.
    static irr::gui::IGUIFontBitmap* load(irr::gui::IGUIEnvironment* environment, XmlReader& reader,
                                          const irr::io::path& path);

    ~BitmapFont() override;

    // ---- engine font interface ----
    void draw(const irr::core::stringw& text, const irr::core::rect<irr::s32>& position, irr::video::SColor color,
              bool hcenter = false, bool vcenter = false, const irr::core::rect<irr::s32>* clip = nullptr) override;
    irr::core::dimension2d<irr::u32> getDimension(const wchar_t* text) const override;
    irr::s32 getCharacterFromPos(const wchar_t* text, irr::s32 pixelX) const override;
    void setKerningWidth(irr::s32 kerning) override { m_kerningWidth = kerning; }
    void setKerningHeight(irr::s32 kerning) override { m_kerningHeight = kerning; }
    // The global kerning, plus the character's pixels after it and the previous one's before.
    irr::s32 getKerningWidth(const wchar_t* thisLetter = nullptr,
                             const wchar_t* previousLetter = nullptr) const override;
    irr::s32 getKerningHeight() const override { return m_kerningHeight; }
    void setInvisibleCharacters(const wchar_t* s) override { m_invisible = s ? s : L""; }
    irr::gui::IGUISpriteBank* getSpriteBank() const override { return m_bank; }
    // A character the font lacks takes the space's sprite (or the first one).
    irr::u32 getSpriteNoFromChar(const wchar_t* c) const override;

    irr::u32 getCharacterCount() const { return m_areas.size(); }
    bool hasCharacter(wchar_t c) const { return m_characters.count(c) != 0; }

private:
    struct Area
    {
        irr::s32 underhang = 0;
        irr::s32 overhang = 0;
        irr::s32 width = 0;
        irr::u32 sprite = 0;
    };

    BitmapFont(irr::gui::IGUIEnvironment* environment, irr::gui::IGUISpriteBank* bank);
    static irr::gui::IGUIFontBitmap* registered(irr::gui::IGUIEnvironment* environment, const irr::io::path& path);
    static BitmapFont* create(irr::gui::IGUIEnvironment* environment, XmlReader& reader, const irr::io::path& path);
    const Area& areaOf(wchar_t c) const;

    irr::gui::IGUIEnvironment* m_environment; // not grabbed: it holds this font
    irr::gui::IGUISpriteBank* m_bank;         // grabbed
    irr::core::array<Area> m_areas;
    std::map<wchar_t, irr::u32> m_characters; // character to area
    irr::u32 m_fallbackArea = 0;
    irr::s32 m_maxHeight = 0;
    irr::s32 m_kerningWidth = 0;
    irr::s32 m_kerningHeight = 0;
    irr::core::stringw m_invisible{L" "};
};
