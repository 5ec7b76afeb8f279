/*
 * Turns an XML font description into a sprite bank plus a table of character areas, then measures
 * and draws text from them. A request first looks for a sprite bank registered under the path and
 * parses only when there is none. Parsing gathers texture and character entries, loads the
 * pictures, and adds one sprite and one area for each usable character. Measuring and drawing look
 * characters up through the same area table and advance by the same sum, so a measured size
 * matches what is drawn. The GUI environment keeps the finished font alive.
 */
#include "gui/font/BitmapFont.h"

#include "core/attributes/TextCodec.h"
#include "core/attributes/XmlReader.h"
#include "core/log/Log.h"
#include "core/util/FileUtils.h"

#include <IGUIEnvironment.h>
#include <IGUISpriteBank.h>
#include <ITexture.h>
#include <IVideoDriver.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace irr;

namespace {

// The index is the number the file gives the texture, which can differ from its place in the
// sprite bank.
struct TextureEntry
{
    s32 index = 0;
    std::string file;
};

// The zero defaults matter: a "c" element without "i", "u" or "o" uses texture 0 and no extra
// spacing.
struct CharacterEntry
{
    wchar_t character = 0;
    core::recti rect;
    s32 texture = 0;
    s32 underhang = 0;
    s32 overhang = 0;
};

// Parses a whole decimal number in [-limit, limit]; false for anything else.
bool parseInt(const char* text, s32 limit, s32& out)
{
    if (!text || !*text)
        return false;
    char* end = nullptr;
    // strtol reports overflow through errno but never clears it, so a value left by an earlier
    // call would make a good number fail.
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    // Trailing blanks are accepted, so "12 " gives 12, while "12px" stops at the "p" and is
    // refused.
    while (end && (*end == ' ' || *end == '\t'))
        ++end;
    if (errno != 0 || end == text || *end != '\0' || value < -limit || value > limit)
        return false;
    out = static_cast<s32>(value);
    return true;
}

// "left, top, right, bottom": four whole numbers in [0, limit] separated by commas or blanks,
// right of left and below top.
bool parseRect(const char* text, s32 limit, core::recti& out)
{
    if (!text)
        return false;
    s32 values[4] = {};
    const char* p = text;
    for (s32& value : values) {
        while (*p == ' ' || *p == ',' || *p == '\t')
            ++p;
        // Requiring a digit here refuses a minus sign as well as a missing number, so no corner
        // can be negative.
        if (*p < '0' || *p > '9')
            return false;
        long number = 0;
        while (*p >= '0' && *p <= '9') {
            number = number * 10 + (*p - '0');
            // Checking after each digit keeps the number small enough that the next multiplication
            // cannot overflow, however long the digit run is.
            if (number > limit)
                return false;
            ++p;
        }
        value = static_cast<s32>(number);
    }
    while (*p == ' ' || *p == '\t')
        ++p;
    // Only blanks may follow the fourth number. "0, 0, 12, 20" passes with width 12 and height 20;
    // "5, 0, 5, 20" fails because its width would be zero.
    if (*p != '\0' || values[2] <= values[0] || values[3] <= values[1])
        return false;
    out = core::recti(values[0], values[1], values[2], values[3]);
    return true;
}

// Binds the font's path once so that each message names the font it concerns.
class FontLog
{
public:
    explicit FontLog(const io::path& path) : m_path(path.c_str()) {}
    void error(const std::string& what) const { write("ERROR: Bitmap font ", what, ELL_ERROR); }
    void warning(const std::string& what) const { write("Warning: Bitmap font ", what, ELL_WARNING); }

private:
    void write(const char* prefix, const std::string& what, ELOG_LEVEL level) const
    {
        const std::string line = prefix + m_path + ": " + what;
        logMessage(line.c_str(), level);
    }
    std::string m_path;
};

// The character of a "c" element: the first character of its UTF-8 text.
bool firstCharacter(const char* text, wchar_t& out)
{
    if (!text || !*text)
        return false;
    const std::wstring wide = text::utf8ToWide(text);
    if (wide.empty() || wide[0] == 0)
        return false;
    out = wide[0];
    return true;
}

} // namespace

// Null also when the path's font is of another type, since the cast below holds only for bitmap
// fonts.
gui::IGUIFontBitmap* BitmapFont::registered(gui::IGUIEnvironment* environment, const io::path& path)
{
    // The bank registered with a font is how the environment is asked whether it holds the
    // font already: its getSpriteBank never reads files, where getFont would load the file
    // with the engine's own reader.
    if (!environment->getSpriteBank(path))
        return nullptr;
    gui::IGUIFont* known = environment->getFont(path);
    return known && known->getType() == gui::EGFT_BITMAP ? static_cast<gui::IGUIFontBitmap*>(known) : nullptr;
}

gui::IGUIFontBitmap* BitmapFont::get(gui::IGUIEnvironment* environment, const io::path& path)
{
    if (!environment || path.empty())
        return nullptr;
    // A bank under the path settles the answer before any file is opened, even if that answer is
    // null.
    if (environment->getSpriteBank(path))
        return registered(environment, path);
    std::unique_ptr<XmlReader> reader = XmlReader::open(path.c_str());
    if (!reader)
        return nullptr; // the reader named the file
    return load(environment, *reader, path);
}

gui::IGUIFontBitmap* BitmapFont::load(gui::IGUIEnvironment* environment, XmlReader& reader, const io::path& path)
{
    if (!environment || path.empty())
        return nullptr;
    // Checked here too because a caller can come straight in with its own reader, without passing
    // through get.
    if (environment->getSpriteBank(path))
        return registered(environment, path);
    BitmapFont* font = create(environment, reader, path);
    if (!font)
        return nullptr;
    environment->addFont(path, font);
    font->drop(); // the environment holds it
    return font;
}

// Gathers the entries first and resolves them after the reading, so a "c" element may stand before
// the "Texture" it refers to. The returned font carries one reference, which load drops once the
// environment has its own.
BitmapFont* BitmapFont::create(gui::IGUIEnvironment* environment, XmlReader& reader, const io::path& path)
{
    if (!environment)
        return nullptr;
    const FontLog log(path);
    if (!reader.readToRoot() || std::strcmp(reader.getNodeName(), "font") != 0) {
        log.error("the root element is not \"font\"");
        return nullptr;
    }
    // A missing type attribute is accepted as a bitmap font.
    if (const char* type = reader.getAttributeValue("type"); type && std::strcmp(type, "bitmap") != 0) {
        log.error(std::string("the font type \"") + type + "\" is not \"bitmap\"");
        return nullptr;
    }

    std::vector<TextureEntry> textures;
    std::vector<CharacterEntry> characters;
    bool tooMany = false;
    if (!reader.isEmptyElement()) {
        // Counts open elements, starting with the root. An empty element such as a self-closed "c"
        // sends no end event and so must not raise the count; the root's end brings it to 0 and
        // stops the loop. If reading ends early, the entries gathered so far are still used.
        s32 depth = 1;
        while (depth > 0 && reader.read()) {
            if (reader.getNodeType() == io::EXN_ELEMENT_END) {
                --depth;
                continue;
            }
            if (reader.getNodeType() != io::EXN_ELEMENT)
                continue;
            const char* name = reader.getNodeName();
            if (std::strcmp(name, "Texture") == 0) {
                TextureEntry entry;
                const char* file = reader.getAttributeValue("filename");
                // parseInt also lets negative numbers through, hence the separate test below zero.
                if (!parseInt(reader.getAttributeValue("index"), MaxTextures - 1, entry.index) || entry.index < 0)
                    log.warning("a texture without an index from 0 to 15 is left out");
                else if (!file || !*file)
                    log.warning("texture " + std::to_string(entry.index) + " names no file and is left out");
                else {
                    entry.file = file;
                    bool known = false;
                    for (const TextureEntry& other : textures)
                        known = known || other.index == entry.index;
                    if (known)
                        log.warning("texture " + std::to_string(entry.index) + " is named twice; the first counts");
                    else
                        textures.push_back(entry);
                }
            } else if (std::strcmp(name, "c") == 0) {
                // Counts only entries that were kept. The flag makes the overflow one warning
                // after the loop instead of one for each surplus element.
                if (characters.size() >= MaxCharacters) {
                    tooMany = true;
                } else {
                    CharacterEntry entry;
                    const char* rect = reader.getAttributeValue("r");
                    const char* texture = reader.getAttributeValue("i");
                    const char* under = reader.getAttributeValue("u");
                    const char* over = reader.getAttributeValue("o");
                    if (!firstCharacter(reader.getAttributeValue("c"), entry.character))
                        log.warning("a character element without a character is left out");
                    else if (!parseRect(rect, MaxPixels, entry.rect))
                        log.warning("the rectangle \"" + std::string(rect ? rect : "")
                                    + "\" of a character is not \"left, top, right, bottom\"; left out");
                    else if ((texture && !parseInt(texture, MaxTextures - 1, entry.texture)) || entry.texture < 0
                             || (under && !parseInt(under, MaxPixels, entry.underhang))
                             || (over && !parseInt(over, MaxPixels, entry.overhang)))
                        log.warning("a character with a bad texture index or spacing is left out");
                    else
                        characters.push_back(entry);
                }
            }
            if (!reader.isEmptyElement())
                ++depth;
        }
    }
    if (tooMany)
        log.warning("more than " + std::to_string(MaxCharacters) + " characters; the rest are left out");

    // Textures load from the font's folder, under the content-path rule; the bank numbers
    // them in index order without gaps.
    video::IVideoDriver* driver = environment->getVideoDriver();
    const std::string folder = getFolderNarrow(core::stringw(path)).c_str();
    // Maps the file's texture index to the place in the bank, -1 where nothing was loaded. With
    // textures 0 and 2 only, index 0 maps to 0 and index 2 to 1, so a character with i="2" uses
    // loaded[1].
    std::vector<s32> bankIndexOf(MaxTextures, -1);
    std::vector<video::ITexture*> loaded;
    for (s32 index = 0; index < static_cast<s32>(MaxTextures); ++index) {
        for (const TextureEntry& entry : textures) {
            if (entry.index != index)
                continue;
            // Joined without adding a separator, so the folder has to bring its own.
            const std::string file = folder + entry.file;
            if (!isAllowedContentPath(file.c_str(), path.c_str(), "filename"))
                break;
            video::ITexture* texture = driver ? driver->getTexture(file.c_str()) : nullptr;
            if (!texture) {
                log.error("texture \"" + file + "\" could not be loaded");
                break;
            }
            bankIndexOf[index] = static_cast<s32>(loaded.size());
            loaded.push_back(texture);
        }
    }

    gui::IGUISpriteBank* bank = nullptr;
    BitmapFont* font = nullptr;
    for (const CharacterEntry& entry : characters) {
        const s32 bankIndex = bankIndexOf[entry.texture];
        if (bankIndex < 0) {
            log.warning("a character of texture " + std::to_string(entry.texture)
                        + ", which the font does not have, is left out");
            continue;
        }
        const core::dimension2du size = loaded[bankIndex]->getOriginalSize();
        // The null driver's textures report no size; a real texture bounds the rectangle.
        if (size.Width > 0 && size.Height > 0
            && (entry.rect.LowerRightCorner.X > static_cast<s32>(size.Width)
                || entry.rect.LowerRightCorner.Y > static_cast<s32>(size.Height))) {
            log.warning("a character's rectangle runs past its texture; left out");
            continue;
        }
        // The bank is made only once a usable character turns up. An empty bank left under the
        // path would make later calls to get and load take the font for registered and not read
        // the file.
        if (!font) {
            bank = environment->addEmptySpriteBank(path);
            if (!bank)
                return nullptr;
            // Added in the order of loaded, which is what makes bankIndex valid as a frame's
            // texture number.
            for (video::ITexture* texture : loaded)
                bank->addTexture(texture);
            font = new BitmapFont(environment, bank);
        }
        // Tested before anything is pushed, so a duplicate leaves no unused rectangle or sprite in
        // the bank. An earlier description that was itself left out does not count as the first.
        if (font->m_characters.count(entry.character) != 0) {
            log.warning("a character is described twice; the first counts");
            continue;
        }
        gui::SGUISpriteFrame frame;
        frame.textureNumber = static_cast<u32>(bankIndex);
        // The size before the push is the index the new rectangle gets; the sprite and area
        // numbers below are taken the same way. The second character kept thus has rectangle 1,
        // sprite 1 and area 1.
        frame.rectNumber = bank->getPositions().size();
        bank->getPositions().push_back(entry.rect);
        gui::SGUISprite sprite;
        sprite.Frames.push_back(frame);
        Area area;
        area.underhang = entry.underhang;
        area.overhang = entry.overhang;
        area.width = entry.rect.getWidth();
        area.sprite = bank->getSprites().size();
        bank->getSprites().push_back(sprite);
        font->m_characters[entry.character] = font->m_areas.size();
        font->m_areas.push_back(area);
        // The tallest rectangle sets the line height for the whole font.
        if (entry.rect.getHeight() > font->m_maxHeight)
            font->m_maxHeight = entry.rect.getHeight();
    }
    if (!font) {
        log.error("the file describes no usable character");
        return nullptr;
    }
    // Without a space the fallback stays 0, the first area. That index is valid because a font
    // gets this far only with at least one area.
    if (auto space = font->m_characters.find(L' '); space != font->m_characters.end())
        font->m_fallbackArea = space->second;
    return font;
}

BitmapFont::BitmapFont(gui::IGUIEnvironment* environment, gui::IGUISpriteBank* bank)
    : m_environment(environment), m_bank(bank)
{
    m_bank->grab();
}

BitmapFont::~BitmapFont() { m_bank->drop(); }

// Needs a non-empty area table, which create ensures before it hands out a font.
const BitmapFont::Area& BitmapFont::areaOf(wchar_t c) const
{
    const auto found = m_characters.find(c);
    return m_areas[found != m_characters.end() ? found->second : m_fallbackArea];
}

u32 BitmapFont::getSpriteNoFromChar(const wchar_t* c) const { return c ? areaOf(*c).sprite : areaOf(L' ').sprite; }

// Without a current letter the previous one is ignored and only the global kerning is returned.
s32 BitmapFont::getKerningWidth(const wchar_t* thisLetter, const wchar_t* previousLetter) const
{
    s32 kerning = m_kerningWidth;
    if (thisLetter) {
        kerning += areaOf(*thisLetter).overhang;
        if (previousLetter)
            kerning += areaOf(*previousLetter).underhang;
    }
    return kerning;
}

// Each character advances by underhang, width, overhang and global kerning, the last on a line
// included. Null or empty text still measures one line high. With a line height of 20 and a
// vertical kerning of 2, "A\nB" is 20 + 2 + 20 = 42 high.
core::dimension2du BitmapFont::getDimension(const wchar_t* text) const
{
    s32 width = 0;
    s32 height = 0;
    s32 lineWidth = 0;
    for (const wchar_t* p = text; p && *p; ++p) {
        if (*p == L'\r' || *p == L'\n') {
            // A carriage return followed by a line feed is one break, not two; draw applies the
            // same rule.
            if (*p == L'\r' && p[1] == L'\n')
                ++p;
            height += m_maxHeight + m_kerningHeight;
            width = lineWidth > width ? lineWidth : width;
            lineWidth = 0;
            continue;
        }
        const Area& area = areaOf(*p);
        lineWidth += area.underhang + area.width + area.overhang + m_kerningWidth;
    }
    height += m_maxHeight;
    width = lineWidth > width ? lineWidth : width;
    // Negative vertical kerning can take the height below zero, which would become a huge number
    // in the unsigned size.
    return core::dimension2du(static_cast<u32>(width > 0 ? width : 0), static_cast<u32>(height > 0 ? height : 0));
}

// Gives the first character whose right edge reaches pixelX, treating the text as a single line.
// With two characters advancing 10 each, 10 gives index 0, 11 gives 1 and 21 gives -1.
s32 BitmapFont::getCharacterFromPos(const wchar_t* text, s32 pixelX) const
{
    s32 x = 0;
    for (s32 index = 0; text && text[index]; ++index) {
        const Area& area = areaOf(text[index]);
        x += area.underhang + area.width + area.overhang + m_kerningWidth;
        if (x >= pixelX)
            return index;
    }
    return -1;
}

void BitmapFont::draw(const core::stringw& text, const core::recti& position, video::SColor color, bool hcenter,
                      bool vcenter, const core::recti* clip)
{
    if (!m_environment->getVideoDriver())
        return;
    core::position2di offset = position.UpperLeftCorner;
    const core::dimension2du size = getDimension(text.c_str());
    // The size is cast to signed because text wider than the rectangle needs a negative shift: a
    // width of 40 in 100 moves right by 30, a width of 120 moves left by 10.
    if (hcenter)
        offset.X += (position.getWidth() - static_cast<s32>(size.Width)) / 2;
    if (vcenter)
        offset.Y += (position.getHeight() - static_cast<s32>(size.Height)) / 2;
    // Each line restarts here, so centred text of several lines is centred as one block, with its
    // lines aligned at the left.
    const s32 lineStart = offset.X;
    for (u32 i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c == L'\r' || c == L'\n') {
            if (c == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n')
                ++i;
            offset.Y += m_maxHeight + m_kerningHeight;
            offset.X = lineStart;
            continue;
        }
        const Area& area = areaOf(c);
        // The underhang goes in before the sprite and the rest after it, together the same advance
        // that getDimension counts.
        offset.X += area.underhang;
        // An invisible character, by default the space, is not drawn but still takes up its width.
        if (m_invisible.findFirst(c) < 0)
            m_bank->draw2DSprite(area.sprite, offset, clip, color);
        offset.X += area.width + area.overhang + m_kerningWidth;
    }
}
