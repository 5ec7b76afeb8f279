/*
 * Lays out and draws text in a TrueType font, with colours and pictures from markup, wrapping,
 * scaling to fit, shadow, outline and strikethrough. A new source text passes through applyMarkup,
 * which makes the shown Text and then wraps, measures and fits it. Each line's layout is recorded
 * once per font, and draw replays the records, so a change of text, font, kerning or wrap has to
 * reach rebuildLineCaches. Several buffers are pools whose used length is a separate count, not
 * the vector's size. Without a main font, wrapping, measuring and drawing fall back to
 * GUIStaticText.
 */
#include "gui/GUIFreeTypeText.h"

#include "content/scene/DefinitionCache.h"
#include "core/RunState.h"
#include "core/attributes/AttributeSet.h"
#include "core/language/LanguageManager.h"
#include "core/log/Log.h"
#include "core/util/FileUtils.h"
#include "core/util/MaterialMatrices.h"
#include "core/util/ScreenUtils.h"
#include "core/util/TextUtils.h"
#include "gui/GUIElementTypes.h"
#include "gui/PictureSignature.h"
#include "gui/ScreenManager.h"
#include "input/InputActionMap.h"
#include "input/InputManager.h"

#include <IAttributes.h>
#include <ICursorControl.h>
#include <IGUIEnvironment.h>
#include <ITexture.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>

using irr::s32;
using irr::u32;
using irr::core::recti;
using irr::video::SColor;

namespace {

// Places where wrapLines may end a line besides blanks. A word ends after a character of the first
// set, so "well-known" may split behind its hyphen. A character of the second set ends a word too,
// unless one of the first set follows, which keeps punctuation from opening a line. A character of
// the third set starts a new word.
const std::wstring kBreakAfter = L"-,。，、";
const std::wstring kParticles = L"的是不了人我在有这为おやはへがと";
const std::wstring kBreakBefore = L"~一二三四";

bool isIn(const std::wstring& set, wchar_t c) { return set.find(c) != std::wstring::npos; }

// Returns null without a driver, for a path shorter than two characters, or for one that
// isAllowedContentPath refuses. The texture is not grabbed: the driver's cache owns it, and
// whoever keeps it takes a reference if one is needed.
irr::video::ITexture* contentTexture(irr::gui::IGUIEnvironment* env, const std::string& path, const char* owner,
                                     const char* attribute)
{
    irr::video::IVideoDriver* driver = env ? env->getVideoDriver() : nullptr;
    if (!driver || path.size() < 2 || !isAllowedContentPath(path.c_str(), owner, attribute))
        return nullptr;
    return driver->getTexture(path.c_str());
}

// Null while no screen manager exists; the callers then go on without markup definitions.
DefinitionCache* definitions()
{
    ScreenManager* manager = ScreenManager::getInstance();
    return manager ? manager->getServices().definitions : nullptr;
}

// A markup name that names nothing draws nothing; it is reported once per name and kind for
// the whole run, not once per text that shows it.
void reportUnresolvedOnce(const char* kind, const std::string& name, const char* where)
{
    // The key joins kind and name, as in "emoji:smile", so an action and an emoji of the same name
    // are both reported. A failed insert means the pair was reported before.
    static std::set<std::string> reported;
    if (!reported.insert(std::string(kind) + ":" + name).second)
        return;
    std::string line =
        std::string("Warning: the ") + kind + " \"" + name + "\" named in a text " + where + "; it draws nothing.";
    logMessage(line.c_str(), irr::ELL_WARNING);
}

// The next entry of a pool whose first `count` are in use; the entries past it keep their
// room for the next fill.
template <class T>
T& nextInPool(std::vector<T>& pool, std::size_t& count)
{
    // With four entries and a count of 2 this hands out entry 2 and makes the count 3. The entry
    // still holds its earlier content, so the caller has to overwrite it. The reference lasts only
    // until the next call, since growing the pool may move its entries.
    if (count == pool.size())
        pool.emplace_back();
    return pool[count++];
}

// An element alpha applied to a colour: either at 255 leaves the other.
SColor withElementAlpha(SColor c, s32 alpha)
{
    // The clamp comes before the cast, because a negative alpha made unsigned would turn into a
    // huge one.
    c.setAlpha(multiplyAlpha(c.getAlpha(), static_cast<u32>(std::clamp(alpha, 0, 255))));
    return c;
}

} // namespace

GUIFreeTypeText::GUIFreeTypeText(const wchar_t* text, bool border, irr::gui::IGUIEnvironment* environment,
                                 irr::gui::IGUIElement* parent, s32 id, const recti& rectangle, bool background)
    : GUIStaticText(L"", border, environment, parent, id, rectangle, background)
{
    Type = guiElementType(GUI_TYPE_FREETYPE_TEXT);
    // The null driver has no pictures to load. The pointer then stays as it was declared, and draw
    // uses a plain rectangle for the strike bar when it is null.
    if (irr::video::IVideoDriver* driver = environment ? environment->getVideoDriver() : nullptr)
        if (driver->getDriverType() != irr::video::EDT_NULL)
            m_strikeTexture = driver->getTexture(kStrikethroughPath);
    setShadowOffset(scaleToScreen(2), scaleToScreen(2));
    m_color = SColor(0xFF000000);
    m_textShadowColour = SColor(0xFF000000);
    m_outlineColour = SColor(0xFF000000);
    m_glyphColour = SColor(0xFFFFFFFF);
    setNotClipped(true);
    setPointerInteractive(false);
    setSubElement(true);
    GUIFreeTypeText::setText(text);
}

GUIFreeTypeText::~GUIFreeTypeText()
{
    // Only what this class grabbed is dropped: the background pieces and the two fonts. The strike
    // texture was fetched without a grab, so it is left alone.
    clearLineCaches();
    for (irr::video::ITexture*& piece : m_pieces)
        if (piece)
            piece->drop();
    if (m_outlineFont)
        m_outlineFont->drop();
    if (m_mainFont)
        m_mainFont->drop();
}

// ---- text ----

void GUIFreeTypeText::refreshMarkupHooks()
{
    // The callbacks are set up on the first call, with localize as the mark that this was done;
    // the picture characters and the placeholder width are refreshed on each call. Two of the
    // callbacks capture this element, so the hooks must not be handed to something that outlives
    // it.
    TextMarkupHooks& hooks = m_hooks;
    if (!hooks.localize) {
        hooks.localize = [](const std::wstring& key) {
            LanguageManager* language = LanguageManager::getInstance();
            return language ? std::wstring(language->getLocalizedText(key.c_str()).c_str()) : std::wstring();
        };
        hooks.glyphImage = [this](const std::string& action) -> irr::video::ITexture* {
            InputManager* input = InputManager::getInstance();
            InputActionMap* map = input && input->isInitialised() ? input->getActionMap(0, 0) : nullptr;
            if (!map)
                return nullptr;
            const s32 index = map->findAction(action.c_str());
            // Reported only when there is an action map to search. Before the input manager is
            // initialised the picture is simply null, and the name keeps its one report for later.
            if (index < 0)
                reportUnresolvedOnce("input action", action, "is no action of the input map");
            const char* icon = index >= 0 ? map->getActionButtonIcon(index) : nullptr;
            return icon ? contentTexture(Environment, icon, getName(), "ButtonIcon") : nullptr;
        };
        hooks.emojiImage = [this](const std::string& emoji) -> irr::video::ITexture* {
            DefinitionCache* cache = definitions();
            Definition* definition = cache ? cache->get(kEmojiPath) : nullptr;
            // Without the definition file nothing is reported, so a text laid out early does not
            // use up the single report of a name that may resolve later.
            if (!definition)
                return nullptr;
            if (!definition->attributes->existsAttribute(emoji.c_str())) {
                reportUnresolvedOnce("emoji", emoji, "has no picture in Content/Definitions/Emoji.xml");
                return nullptr;
            }
            const std::string path = definition->attributes->getAttributeAsString(emoji.c_str()).c_str();
            irr::video::ITexture* texture = contentTexture(Environment, path, kEmojiPath, emoji.c_str());
            if (!texture)
                reportUnresolvedOnce("emoji", emoji, ("names the picture " + path + ", which does not load").c_str());
            return texture;
        };
        hooks.colour = [](const std::string& colour) -> std::optional<SColor> {
            DefinitionCache* cache = definitions();
            Definition* definition = cache ? cache->get(kColorsPath) : nullptr;
            if (!definition)
                return std::nullopt;
            const irr::video::SColorf c = definition->attributes->getAttributeAsColorf(colour.c_str());
            // Turns a channel of 0 to 1 into 0 to 255, rounded to nearest: 0.5 gives 127.5, plus
            // 0.5 is 128. Values outside the range are clamped before the cast to unsigned.
            auto channel = [](float x) {
                return static_cast<u32>(std::clamp(std::floor(x * 255.0f + 0.5f), 0.0f, 255.0f));
            };
            return SColor(channel(c.a), channel(c.r), channel(c.g), channel(c.b));
        };
    }
    // The table is read on every change (definitions may be loaded again), into the entries
    // the last read left.
    std::size_t pictures = 0;
    if (DefinitionCache* cache = definitions())
        if (Definition* table = cache->get(kPictureCharactersPath))
            for (u32 i = 0; i < table->attributes->getAttributeCount(); ++i) {
                const s32 at = static_cast<s32>(i);
                const char* name = table->attributes->getAttributeName(at);
                if (!name || std::strncmp(name, "U+", 2) != 0)
                    continue;
                char* end = nullptr;
                const unsigned long code = std::strtoul(name + 2, &end, 16);
                // The key must be "U+" and a hexadecimal number with nothing after it, so "U+2665"
                // is taken while "U+" and "U+26x" are skipped. Zero would end the string, and
                // 0x10FFFF is the last Unicode code point.
                if (end == name + 2 || *end || code == 0 || code > 0x10FFFF)
                    continue;
                auto& [character, emoji] = nextInPool(hooks.pictureCharacters, pictures);
                character = static_cast<wchar_t>(code);
                if (const char* stored = table->attributes->getStoredText(at))
                    emoji.assign(stored);
                else
                    emoji = table->attributes->getAttributeAsString(at).c_str();
            }
    // Entries left from a longer earlier read are cut off, because the markup code is given the
    // vector alone and not the count.
    hooks.pictureCharacters.erase(hooks.pictureCharacters.begin() + static_cast<std::ptrdiff_t>(pictures),
                                  hooks.pictureCharacters.end());
    hooks.placeholderSpaces = 0;
    if (m_mainFont) {
        const float space = m_mainFont->getCharacterAdvance(U' ');
        // The number of blanks that together come to about the font size: size 32 with a blank of
        // 8 gives 4, and a fraction is cut. It stays 0 without a font or with a blank of no width,
        // which also keeps the division defined.
        hooks.placeholderSpaces = space > 0.0f ? static_cast<int>(static_cast<float>(m_fontSize) / space) : 0;
    }
}

// Makes the shown text and all that depends on it from m_sourceText. The hooks come first, as the
// placeholder width follows the current font. The last three calls keep their order: measuring
// reads the lines the wrap made, and fitting starts from the measured size.
void GUIFreeTypeText::applyMarkup()
{
    if (m_markupEnabled) {
        refreshMarkupHooks();
        processTextMarkup(m_sourceText, m_hooks, m_markup);
    } else {
        m_markup.text.assign(m_sourceText);
        m_markup.images.clear();
        m_markup.colours.clear();
    }
    // Changed in place, so the length stays the same and the colour and picture runs still point
    // at their characters. m_sourceText keeps its own case.
    if (m_upperCase && !m_markup.text.empty())
        toUpperWide(m_markup.text.data());
    Text = m_markup.text.c_str();
    m_imageTint = m_glyphColour;
    // The wrap lays the line caches out again.
    if (!m_mainFont)
        clearLineCaches();
    breakText();
    measureText();
    fitText();
}

void GUIFreeTypeText::setText(const wchar_t* text)
{
    // Null counts as an empty text. An empty source equal to the stored one still goes on when
    // Text holds characters, so that setting nothing really clears what is shown.
    const wchar_t* source = text ? text : L"";
    // The source, not the shown text: the same markup twice must not lay out again, and
    // a text whose shown form equals another's markup must not keep the old runs. Compared
    // in place, so setting the same text each frame allocates nothing.
    if (m_sourceText == source && !(*source == 0 && Text.size() != 0))
        return;
    m_sourceText = source;
    applyMarkup();
}

// For a change in what the markup refers to, such as the language, the button icons or the
// definitions. setText would return early there, since the source is still the same.
void GUIFreeTypeText::refreshMarkup() { applyMarkup(); }

void GUIFreeTypeText::setMarkupEnabled(bool on)
{
    if (on == m_markupEnabled)
        return;
    m_markupEnabled = on;
    applyMarkup();
}

// ---- fonts ----

void GUIFreeTypeText::setFont(const std::string& path, s32 size)
{
    // A text whose font did not load tries again here, even with the same path and size.
    if (equalsIgnoringAsciiCase(path.c_str(), m_fontPath.c_str()) && size == m_fontSize && m_mainFont)
        return;
    m_fontPath = path;
    m_fontSize = size;
    // Forced: the font is fetched again whatever the old values were.
    loadFont(std::string(), -1, m_outlineThickness);
    breakText();
    measureText();
    fitText();
}

void GUIFreeTypeText::resetFont()
{
    loadFont(std::string(), -1, m_outlineThickness);
    measureText();
}

// Compares the current values with the old ones to decide how much to fetch. If path, size and
// thickness all match, it returns at once. If only the thickness differs, the main font stays and
// the outline alone is made again; otherwise the main font is fetched first and the outline
// follows it. An old thickness of -1 matches no stored one, so it forces a new outline.
void GUIFreeTypeText::loadFont(const std::string& oldPath, s32 oldSize, s32 oldThickness)
{
    if (m_mainFont && m_fontPath == oldPath && m_fontSize == oldSize) {
        if (m_outlineThickness == oldThickness)
            return;
    } else if (m_fontPath.size() >= 2) {
        std::string path = m_fontPath;
        s32 size = m_fontSize;
        if (path.find('.') == std::string::npos) {
            // A font name of the current language.
            LanguageManager* language = LanguageManager::getInstance();
            if (language) {
                // For a named font the language supplies both file and size, and m_fontSize plays
                // no part in the fetch.
                size = scaleToScreen(language->getFontSize(path.c_str()));
                path = language->getFontPath(path.c_str());
            }
        } else if (!isAllowedContentPath(path.c_str(), getName(), "FontPath")) {
            // An empty path skips the fetch below and takes the same way out as a font that was
            // not found.
            path.clear();
        }
        CGUITTFont* font =
            path.empty() || size <= 0 ? nullptr : CGUITTFont::getFont(path.c_str(), static_cast<u32>(size), 0);
        // The fonts held before stay in use, so a failed change leaves the text readable if it was
        // so already.
        if (!font) {
            rebuildLineCaches();
            return;
        }
        // Grabbed before the old font is dropped, as both may be the same object, and dropping
        // first could destroy it.
        font->grab();
        if (m_mainFont)
            m_mainFont->drop();
        m_mainFont = font;
        m_mainFont->setKerningWidth(m_kerningWidth);
    }
    // The outline belongs to the old face, size or thickness by now, so it goes even when no new
    // one follows. A null outline font makes draw skip the outline passes.
    if (m_outlineFont)
        m_outlineFont->drop();
    m_outlineFont = nullptr;
    if (m_mainFont && m_outlineThickness > 0) {
        // The outline is the drawn font's face at its size: a font handed over by the language
        // (an override font) has no path of this text's own.
        const s32 size = static_cast<s32>(m_mainFont->getPixelSize());
        m_outlineFont = CGUITTFont::getFont(m_mainFont->getFileName(), static_cast<u32>(size),
                                            static_cast<u32>(m_outlineThickness));
        if (m_outlineFont)
            m_outlineFont->grab();
    }
    rebuildLineCaches();
}

// A font is shared by every text of its face and size, and each text has its own kerning: the
// font takes this text's before measuring, laying out or drawing for it, so that the recorded
// lines, the measures they are aligned by and the outline under them agree whichever text used
// the font last.
void GUIFreeTypeText::useOwnKerning() const
{
    if (m_mainFont)
        m_mainFont->setKerningWidth(m_kerningWidth);
    if (m_outlineFont)
        m_outlineFont->setKerningWidth(m_kerningWidth);
}

void GUIFreeTypeText::setOverrideFont(irr::gui::IGUIFont* font)
{
    // The custom font type is taken to mean CGUITTFont, so no other custom font class may be
    // passed in. Any other font, or null, goes to the base class and leaves m_mainFont in place.
    auto* trueType = font && font->getType() == irr::gui::EGFT_CUSTOM ? static_cast<CGUITTFont*>(font) : nullptr;
    if (!trueType) {
        GUIStaticText::setOverrideFont(font);
        return;
    }
    if (trueType == m_mainFont)
        return;
    trueType->grab();
    if (m_mainFont)
        m_mainFont->drop();
    m_mainFont = trueType;
    m_mainFont->setKerningWidth(m_kerningWidth);
    m_fontSize = static_cast<s32>(m_mainFont->getPixelSize());
    if (m_outlineFont)
        m_outlineFont->drop();
    m_outlineFont = nullptr;
    // Path and size are given as their own old values, so loadFont sees no change there and keeps
    // the font just handed over. The -1 makes it build the outline from that font.
    if (m_outlineThickness > 0)
        loadFont(m_fontPath, m_fontSize, -1);
    // The markup's placeholders follow the new size.
    applyMarkup();
}

void GUIFreeTypeText::setOutlineThickness(s32 pixels)
{
    const s32 old = m_outlineThickness;
    m_outlineThickness = std::max(pixels, 0);
    // Negative kerning is raised to 0 once there is an outline. The stored width itself changes,
    // so removing the outline later does not bring the old value back.
    if (m_outlineThickness != 0 && m_kerningWidth < 0)
        m_kerningWidth = 0;
    // Without a main font the thickness is only stored, and the next loadFont that finds a font
    // makes the outline.
    if (m_mainFont && old != m_outlineThickness) {
        m_mainFont->setKerningWidth(m_kerningWidth);
        loadFont(m_fontPath, m_fontSize, old);
    }
}

void GUIFreeTypeText::setTextScaleFromHeight(s32 pixels)
{
    // A height of 24 pixels with a font of 48 gives a scale of 0.5. Without a font, or with one of
    // size 0, the scale stays as it was.
    if (m_mainFont && m_mainFont->getPixelSize() > 0)
        m_textScale = static_cast<float>(pixels) / static_cast<float>(m_mainFont->getPixelSize());
}

void GUIFreeTypeText::setLineSpacingFromHeight(s32 pixels)
{
    const s32 height = std::max(pixels, 0);
    if (height == m_lineSpacingHeight)
        return;
    m_lineSpacingHeight = height;
    // Unwrapped text is cut into lines (or joined again) by this setting.
    rebuildLineCaches();
    measureText();
    fitText();
}

void GUIFreeTypeText::setGlyphColour(SColor colour)
{
    // Both are set: the tint takes effect at the next draw, and m_glyphColour is the value
    // applyMarkup resets the tint from.
    m_glyphColour = colour;
    m_imageTint = colour;
}

void GUIFreeTypeText::setTextAlpha(u32 alpha)
{
    setAlpha(alpha);
    m_outlineColour.setAlpha(alpha & 0xFF);
    m_textShadowColour.setAlpha(alpha & 0xFF);
}

void GUIFreeTypeText::setBackgroundPieces(irr::video::ITexture* middle, irr::video::ITexture* left,
                                          irr::video::ITexture* right)
{
    irr::video::ITexture* given[3] = {middle, left, right};
    for (int i = 0; i < 3; ++i) {
        // Grabbing the new piece before dropping the old one keeps a texture alive that is set
        // again in the same slot. Null empties a slot.
        if (given[i])
            given[i]->grab();
        if (m_pieces[i])
            m_pieces[i]->drop();
        m_pieces[i] = given[i];
    }
}

// ---- wrapping and measuring ----

void GUIFreeTypeText::gatherShownLines()
{
    // Fills m_drawLines with what will be drawn: the wrapped lines, or the whole text as one line,
    // or the text cut at its breaks when a fixed line spacing is set. The recorded layouts are
    // made from these lines, so position i means the same line in both.
    m_drawLineCount = 0;
    if (m_wordWrap && m_wrapCount > 0) {
        for (std::size_t i = 0; i < m_wrapCount; ++i)
            nextInPool(m_drawLines, m_drawLineCount) = m_lines[i].c_str();
        return;
    }
    if (m_wordWrap || m_lineSpacingHeight <= 0) {
        nextInPool(m_drawLines, m_drawLineCount) = Text.c_str();
        return;
    }
    // Cut at the breaks: CR, LF or CR LF.
    const wchar_t* text = Text.c_str();
    const wchar_t* start = text;
    for (const wchar_t* c = text;; ++c) {
        if (*c != 0 && *c != L'\r' && *c != L'\n')
            continue;
        // Through a wide string: the engine's append of a length copies one character too many.
        m_wrapLine.assign(start, static_cast<std::size_t>(c - start));
        nextInPool(m_drawLines, m_drawLineCount) = m_wrapLine.c_str();
        if (*c == 0)
            break;
        // A CR LF pair is one break, so "A", CR LF, "B" gives two lines and not three. A break at
        // the very end leaves a last, empty line.
        if (*c == L'\r' && c[1] == L'\n')
            ++c;
        start = c + 1;
    }
}

s32 GUIFreeTypeText::getLineCount() const
{
    if (m_wordWrap)
        return std::max<s32>(1, static_cast<s32>(m_wrapCount));
    // Unwrapped, the font still breaks at CR, LF and CR LF.
    s32 lines = 1;
    // A CR directly before an LF is passed over and the LF counted, so the pair adds one line. The
    // result is at least 1, which drawBackgroundBox relies on when it divides by it.
    for (u32 i = 0; i < Text.size(); ++i)
        if (Text[i] == L'\n' || (Text[i] == L'\r' && (i + 1 >= Text.size() || Text[i + 1] != L'\n')))
            ++lines;
    return lines;
}

std::vector<std::wstring> GUIFreeTypeText::breakTextAtWidth(s32 limit)
{
    std::vector<std::wstring> lines;
    // A trial wrap at another width that leaves the stored lines alone. Without a font the result
    // is empty.
    lines.resize(wrapLines(limit, lines));
    return lines;
}

// Wraps greedily: characters gather in a word, and placeWord either adds it to the line or closes
// the line and starts the next with it. Widths are added up from words and blanks measured one by
// one. A word wider than the limit is not split; it stands on a line of its own and runs over. The
// result is the number of entries in use, and entries past it may hold lines of an earlier wrap.
std::size_t GUIFreeTypeText::wrapLines(s32 limit, std::vector<std::wstring>& lines)
{
    std::size_t count = 0;
    if (!m_mainFont)
        return count;
    useOwnKerning();
    // A CR LF pair is one break: the line feed leaves the text.
    for (u32 i = 0; i + 1 < Text.size(); ++i)
        if (Text[i] == L'\r' && Text[i + 1] == L'\n')
            Text.erase(i + 1);
    const wchar_t* text = Text.c_str();
    const std::size_t size = Text.size();

    auto measure = [this](const wchar_t* s) {
        const float w = static_cast<float>(m_mainFont->getDimension(s).Width) * m_textScale;
        // The cast cuts the fraction, so a reduced text gets one pixel back and is not taken for
        // narrower than it is: 101 at scale 0.5 gives 50 + 1 = 51.
        return static_cast<s32>(w) + (m_textScale < 1.0f ? 1 : 0);
    };
    const s32 spaceWidth = measure(L" ");
    std::wstring& line = m_wrapLine;
    std::wstring& word = m_wrapWord;
    line.clear();
    word.clear();
    s32 lineWidth = 0;
    s32 spaces = 0;
    // The blanks under a picture are the picture: they wrap as a word and never vanish at a
    // line's end.
    auto underPicture = [this](std::size_t i) {
        for (const MarkupImageRun& run : m_markup.images)
            if (run.texture && static_cast<int>(i) >= run.first && static_cast<int>(i) < run.end)
                return true;
        return false;
    };
    auto placeWord = [&]() {
        if (word.empty())
            return;
        const s32 wordWidth = measure(word.c_str());
        // With a limit of 100, a line of 60 and a blank of 10, a word of 30 still fits exactly,
        // while one of 40 starts a new line and the blank between them disappears. The test for an
        // empty line prevents a blank line ahead of an overlong first word.
        if (!line.empty() && lineWidth + spaces * spaceWidth + wordWidth > limit) {
            nextInPool(lines, count) = line;
            line = word;
            lineWidth = wordWidth;
        } else {
            // Blanks at the start of the text or after a break are kept as an indent, as the line
            // is still empty there.
            if (!line.empty() || spaces > 0)
                line.append(static_cast<std::size_t>(spaces), L' ');
            line += word;
            lineWidth += spaces * spaceWidth + wordWidth;
        }
        word.clear();
        spaces = 0;
    };
    for (std::size_t i = 0; i < size; ++i) {
        const wchar_t c = text[i];
        const wchar_t next = i + 1 < size ? text[i + 1] : 0;
        if (c == L'\r' || c == L'\n') {
            // The open word has to go in before the line is closed. Blanks still waiting at that
            // point are lost, and two breaks in a row give an empty line.
            placeWord();
            nextInPool(lines, count) = line;
            line.clear();
            lineWidth = 0;
            spaces = 0;
            continue;
        }
        if (c == L' ' && !underPicture(i)) {
            placeWord();
            ++spaces;
            continue;
        }
        if (isIn(kBreakBefore, c))
            placeWord();
        word += c;
        const bool ends = isIn(kBreakAfter, c) || (isIn(kParticles, c) && !isIn(kBreakAfter, next));
        if (ends)
            placeWord();
    }
    placeWord();
    // Stored even when empty, so with a font the count is at least 1.
    nextInPool(lines, count) = line;
    return count;
}

void GUIFreeTypeText::breakText()
{
    if (!m_mainFont) {
        GUIStaticText::breakText();
        return;
    }
    // Unwrapped text leaves the count at 0, and gatherShownLines then works from Text itself.
    m_wrapCount = 0;
    if (!m_wordWrap) {
        rebuildLineCaches();
        return;
    }
    const s32 w = RelativeRect.getWidth() - 6;
    m_wrapCount = wrapLines(w, m_lines);
    if (m_balancedWrap && m_wrapCount >= 2) {
        // The narrowest of the tried widths that keeps the line count; the full width's lines
        // stay when none does.
        for (int i = 0; i < 10; ++i) {
            // The widths grow from half the full width in steps of a twentieth: for 200 pixels
            // about 100, 110 and so on up to 190. The first that needs no more lines than the full
            // width wins, so m_wrapCount stays right after the swap. Swapping also leaves both
            // buffers their room for the next wrap.
            const s32 tried = w - static_cast<s32>((0.5f - 0.05f * static_cast<float>(i)) * static_cast<float>(w));
            if (wrapLines(tried, m_triedLines) == m_wrapCount) {
                std::swap(m_lines, m_triedLines);
                break;
            }
        }
    }
    rebuildLineCaches();
}

void GUIFreeTypeText::measureText()
{
    if (!m_mainFont) {
        m_textWidth = GUIStaticText::getTextWidth();
        m_textHeight = GUIStaticText::getTextHeight();
        return;
    }
    // The sizes found here are unscaled; getScaledTextWidth and getScaledTextHeight apply the
    // scale. The lines are gathered again, because the wrap or the spacing may have changed since.
    useOwnKerning();
    gatherShownLines();
    s32 widest = 0;
    for (std::size_t i = 0; i < m_drawLineCount; ++i)
        widest = std::max(widest, static_cast<s32>(m_mainFont->getDimension(m_drawLines[i].c_str()).Width));
    m_textWidth = widest;
    const s32 t = static_cast<s32>(m_mainFont->getDimension(Text.c_str()).Height);
    const s32 lines = getLineCount();
    s32 height = 0;
    for (s32 i = 0; i < lines; ++i) {
        // Each line but the last counts with the line spacing, and the last with its text height.
        // Three lines with a fixed spacing of 40 and a text height of 30 give 40 + 40 + 30 = 110.
        // A fixed spacing comes before the factor, and the factor before m_lineHeight.
        if (i == lines - 1)
            height += t;
        else if (m_lineSpacingHeight > 0)
            height += m_lineSpacingHeight;
        else if (m_lineSpacing != 1.0f)
            height += static_cast<s32>(static_cast<float>(m_aHeight) * m_lineSpacing);
        else
            height += m_lineHeight != 0 ? m_lineHeight : t;
    }
    m_textHeight = height;
    m_ajHeight = static_cast<s32>(m_mainFont->getDimension(L"Aj").Height);
}

// Picks m_textScale so that the text fits the element less its margins. The size of unwrapped text
// does not depend on the scale, so one ratio settles it. Wrapped text breaks differently at each
// scale, so it is shrunk by 0.01 and wrapped again until it fits or reaches kMinimumFitScale.
void GUIFreeTypeText::fitText()
{
    // No width means nothing to fit, and the ratio below would divide by zero.
    if (m_textWidth == 0)
        return;
    const bool widthFit = m_fitWidth != 0.0f || m_fitWidthScale != 0.0f;
    const bool heightFit = m_fitHeight != 0.0f || m_fitHeightScale != 0.0f;
    const s32 availableW = RelativeRect.getWidth() - 2 * m_fitMarginX;
    const s32 availableH = RelativeRect.getHeight() - 2 * m_fitMarginY;
    auto rewrap = [this] {
        if (m_wordWrap)
            breakText();
        measureText();
    };
    if (widthFit) {
        const float s = m_fitWidthScale != 0.0f ? m_fitWidthScale : 1.0f;
        if (m_wordWrap) {
            m_textScale = s;
            rewrap();
            while (getScaledTextWidth() > availableW && m_textScale > kMinimumFitScale) {
                m_textScale -= 0.01f;
                rewrap();
            }
        } else {
            // With 300 pixels available and a text of 400, the scale is 0.75. A text of 200 would
            // be enlarged to 1.5, unless m_fitWidthScale is set and caps it further down.
            m_textScale = s * static_cast<float>(availableW) / static_cast<float>(m_textWidth);
        }
    }
    if (heightFit && m_textHeight > 0) {
        const float h = m_fitHeightScale != 0.0f ? m_fitHeightScale : m_textScale;
        if (m_wordWrap) {
            // This pass may start above the scale the width pass reached, which is why its loop
            // checks the width again along with the height.
            m_textScale = std::max(m_textScale, h);
            rewrap();
            while ((getScaledTextHeight() > availableH || getScaledTextWidth() > availableW)
                   && m_textScale > kMinimumFitScale) {
                m_textScale -= 0.01f;
                rewrap();
            }
        } else {
            // The smaller scale wins, so fitting the height does not undo the fit of the width.
            m_textScale = std::min(m_textScale, h * static_cast<float>(availableH) / static_cast<float>(m_textHeight));
        }
    }
    if (!widthFit && !heightFit) {
        m_textScale = std::min(m_textScale, 10.0f);
    } else {
        if (m_fitWidthScale != 0.0f)
            m_textScale = std::min(m_textScale, m_fitWidthScale);
        if (m_fitHeightScale != 0.0f)
            m_textScale = std::min(m_textScale, m_fitHeightScale);
        // Never nothing: a text too large for any scale still shows, small.
        m_textScale = std::max(m_textScale, kMinimumFitScale);
        // The scale may have changed since the last wrap, and the wrap measures words with it, so
        // lines and sizes are brought in step once more.
        rewrap();
    }
    // Applied after the lower limit, so a small maximum outranks it. A negative maximum counts as
    // 0, and 0 itself switches the cap off.
    if (m_maximumScale != 0.0f)
        m_textScale = std::min(m_textScale, std::max(m_maximumScale, 0.0f));
}

s32 GUIFreeTypeText::getScaledTextWidth() const
{
    return static_cast<s32>(static_cast<float>(m_textWidth) * m_textScale);
}

s32 GUIFreeTypeText::getScaledTextHeight() const
{
    return static_cast<s32>(static_cast<float>(m_textHeight) * m_textScale);
}

recti GUIFreeTypeText::getTextRect() const
{
    // Relative to the element's own upper left corner. The height is held to the element's, so a
    // text taller than it is aligned as if it filled it.
    const recti text(0, 0, getScaledTextWidth(), std::min(getScaledTextHeight(), RelativeRect.getHeight()));
    const recti own(0, 0, RelativeRect.getWidth(), RelativeRect.getHeight());
    // Centre is 2, the far edge is 1, and any other alignment counts as the near edge.
    auto mode = [](irr::gui::EGUI_ALIGNMENT a) {
        return a == irr::gui::EGUIA_CENTER ? 2 : a == irr::gui::EGUIA_LOWERRIGHT ? 1 : 0;
    };
    return alignRectInRect(text, own, mode(m_hAlign), mode(m_vAlign), 0, 0);
}

bool GUIFreeTypeText::hasSameImages(const GUIFreeTypeText* other) const
{
    // No other text counts as a match. Otherwise the pictures must be the same textures in the
    // same order; where they stand in the text is not compared.
    if (!other)
        return true;
    const std::vector<MarkupImageRun>& own = m_markup.images;
    const std::vector<MarkupImageRun>& others = other->m_markup.images;
    if (others.size() != own.size())
        return false;
    for (std::size_t i = 0; i < own.size(); ++i)
        if (others[i].texture != own[i].texture)
            return false;
    return true;
}

void GUIFreeTypeText::setTextAlignment(irr::gui::EGUI_ALIGNMENT horizontal, irr::gui::EGUI_ALIGNMENT vertical)
{
    GUIStaticText::setTextAlignment(horizontal, vertical);
}

void GUIFreeTypeText::setWordWrap(bool enable)
{
    m_wordWrap = enable;
    breakText();
}

void GUIFreeTypeText::setBalancedWrap(bool balanced)
{
    if (m_balancedWrap == balanced)
        return;
    m_balancedWrap = balanced;
    breakText();
    measureText();
}

void GUIFreeTypeText::updateAbsolutePosition()
{
    // Read before the base call, which overwrites AbsoluteRect.
    const s32 oldWidth = AbsoluteRect.getWidth();
    IGUIElement::updateAbsolutePosition();
    // Only a change of width changes the wrap.
    if (m_wordWrap && AbsoluteRect.getWidth() != oldWidth) {
        breakText();
        measureText();
    }
}

// ---- line caches ----

void GUIFreeTypeText::clearLineCaches()
{
    // Only the counts go to 0, and the layouts keep their room. drawText takes a count of 0 as the
    // sign to record the lines again.
    m_mainCaches.count = 0;
    m_outlineCaches.count = 0;
}

void GUIFreeTypeText::buildLineCache(CGUITTFont* font, LineCaches& caches)
{
    if (!font)
        return;
    useOwnKerning();
    gatherShownLines();
    // Sized ahead of the loop, because the font is given the address of each layout, and growing
    // the vector in between would move them.
    if (caches.layouts.size() < m_drawLineCount)
        caches.layouts.resize(m_drawLineCount);
    for (std::size_t i = 0; i < m_drawLineCount; ++i) {
        // Each line is recorded by a draw call of the font. drawText later passes the layout to
        // setReplaySource and supplies the real rectangle, colour and clip.
        font->setRecordTarget(&caches.layouts[i]);
        font->draw(m_drawLines[i], recti(0, 0, 1, 1), SColor(0xFFFFFFFF));
    }
    caches.count = m_drawLineCount;
}

void GUIFreeTypeText::rebuildLineCaches()
{
    clearLineCaches();
    if (!m_mainFont)
        return;
    ++m_lineCacheBuilds;
    buildLineCache(m_mainFont, m_mainCaches);
    // Read along with the new layouts, since textLineHeight and the vertical placement in drawText
    // build on the height of the font in use.
    m_aHeight = static_cast<s32>(m_mainFont->getDimension(L"A").Height);
    if (m_outlineFont) {
        buildLineCache(m_outlineFont, m_outlineCaches);
        m_outlineAHeight = static_cast<s32>(m_outlineFont->getDimension(L"A").Height);
    }
}

// ---- drawing ----

s32 GUIFreeTypeText::textLineHeight() const
{
    // The first setting in force decides: fixed spacing, then the factor, then m_lineHeight, then
    // the font's own height. A letter height of 20 with a factor of 1.5 at scale 0.5 gives 15. In
    // the last case the kerning height is added without scaling.
    const float a = static_cast<float>(m_aHeight);
    if (m_lineSpacingHeight > 0)
        return static_cast<s32>(static_cast<float>(m_lineSpacingHeight) * m_textScale);
    if (m_lineSpacing != 1.0f)
        return static_cast<s32>(a * m_lineSpacing * m_textScale);
    if (m_lineHeight != 0)
        return static_cast<s32>(static_cast<float>(m_lineHeight) * m_textScale);
    return static_cast<s32>(a * m_textScale + static_cast<float>(m_mainFont ? m_mainFont->getKerningHeight() : 0));
}

// One pass over the lines, which draw calls for the shadow, the outline and the text itself with
// different flags. The rectangle is taken by value, as it is moved for the alignment and then line
// by line.
void GUIFreeTypeText::drawText(recti rect, SColor colour, bool images, bool colours, bool outline)
{
    CGUITTFont* font = outline ? m_outlineFont : m_mainFont;
    // Cleared ahead of the early return, so a text that has become empty or fully transparent
    // leaves no strike bars from an earlier draw.
    if (!outline)
        m_strikeRuns.clear();
    if (!font || Text.size() == 0 || colour.getAlpha() == 0)
        return;
    useOwnKerning();
    LineCaches& caches = outline ? m_outlineCaches : m_mainCaches;
    if (caches.count == 0)
        buildLineCache(font, caches);
    // The outline's thickness at the current scale, rounded to nearest: 3 at scale 0.5 is 1.5,
    // plus 0.5 gives 2. The alignment below moves the outline by it, so that it surrounds the
    // letters.
    const s32 e = outline ? static_cast<s32>(static_cast<float>(m_outlineThickness) * m_textScale + 0.5f) : 0;
    const std::vector<irr::core::stringw>& lines = m_drawLines;
    const s32 count = static_cast<s32>(m_drawLineCount);

    // Kept as a member so that its arrays reuse their room from draw to draw. The arrays run in
    // parallel: position i in each describes the same run, so they are cleared and filled
    // together.
    TTColourRuns& colourRuns = m_drawColourRuns;
    colourRuns.colours.clear();
    colourRuns.firstChars.clear();
    colourRuns.endChars.clear();
    for (const MarkupColourRun& run : m_markup.colours) {
        // The text's alpha goes into the run's colour too, so coloured words fade along with the
        // rest.
        colourRuns.colours.push_back(withElementAlpha(run.colour, colour.getAlpha()));
        colourRuns.firstChars.push_back(run.first);
        colourRuns.endChars.push_back(run.end);
    }
    TTInlineIcons& icons = m_drawIcons;
    icons.textures.clear();
    icons.firstChars.clear();
    icons.endChars.clear();
    icons.scales.clear();
    icons.xStarts.clear();
    icons.xEnds.clear();
    for (const MarkupImageRun& run : m_markup.images) {
        icons.textures.push_back(run.texture);
        icons.firstChars.push_back(run.first);
        icons.endChars.push_back(run.end);
        icons.scales.push_back(1.0f);
    }
    icons.tint = m_imageTint;
    const bool withImages = images && !icons.textures.empty();
    // The outline keeps one colour, even under coloured words.
    const bool withColours = colours && !outline && !colourRuns.colours.empty();

    const s32 lineHeight = textLineHeight();
    const s32 a = m_aHeight;
    // Unwrapped text cut at its breaks is drawn line by line too.
    const bool lineByLine = m_wordWrap || count > 1;
    if (m_wordWrap && count > 0) {
        if (m_vAlign == irr::gui::EGUIA_UPPERLEFT)
            rect -= irr::core::position2di(0, e);
        else if (m_vAlign == irr::gui::EGUIA_CENTER)
            rect -= irr::core::position2di(0, ((count - 1) * lineHeight) / 2);
        else if (m_vAlign == irr::gui::EGUIA_LOWERRIGHT) {
            const s32 bottom = rect.LowerRightCorner.Y;
            // The top goes up from the bottom edge by all the lines. With a bottom of 200, two
            // lines of 30, an outline of 2 and scale 1 it is 200 - 60 - 2 = 138. At other scales
            // the difference between the full and the scaled letter height is taken off as well.
            rect.UpperLeftCorner.Y = bottom
                                     - static_cast<s32>(static_cast<float>(a) - static_cast<float>(a) * m_textScale)
                                     - count * lineHeight - e;
            rect.LowerRightCorner.Y = bottom - e;
        }
    } else if (count > 1) {
        // One block whose last line sits where a single line would.
        const s32 block = a + (count - 1) * lineHeight;
        if (m_vAlign == irr::gui::EGUIA_LOWERRIGHT) {
            rect.UpperLeftCorner.Y = rect.LowerRightCorner.Y - e - font->getKerningHeight() - block;
            rect.LowerRightCorner.Y -= e;
        } else if (m_vAlign == irr::gui::EGUIA_CENTER) {
            rect.UpperLeftCorner.Y += (rect.getHeight() - block) / 2;
        } else {
            rect -= irr::core::position2di(0, e);
        }
    } else {
        if (m_vAlign == irr::gui::EGUIA_LOWERRIGHT) {
            rect.UpperLeftCorner.Y = rect.LowerRightCorner.Y - e - a - font->getKerningHeight();
            rect.LowerRightCorner.Y -= e;
        } else if (m_vAlign == irr::gui::EGUIA_UPPERLEFT) {
            rect -= irr::core::position2di(0, e);
        }
    }
    s32 reveal = m_revealCount;
    s32 before = 0;
    const recti* clip = NoClip ? nullptr : &AbsoluteClippingRect;
    for (s32 i = 0; i < count && i < static_cast<s32>(caches.count); ++i) {
        const irr::core::stringw& line = lines[static_cast<std::size_t>(i)];
        recti lineRect = rect;
        // Measured at the current scale, so that a right-aligned line ends at the rectangle's
        // right edge.
        const s32 measured = static_cast<s32>(static_cast<float>(font->getDimension(line.c_str()).Width) * m_textScale);
        if (m_hAlign == irr::gui::EGUIA_LOWERRIGHT)
            lineRect.UpperLeftCorner.X = rect.LowerRightCorner.X - measured;
        // These settings sit on a font that other texts share, so they are set for each line and
        // the scales and line starts are put back after the loop. Otherwise the next text in this
        // font could be drawn at this one's scale.
        font->textScale = m_textScale;
        font->iconScale = m_secondScale;
        font->scaleAlignH = m_hAlign == irr::gui::EGUIA_CENTER ? 2 : m_hAlign == irr::gui::EGUIA_LOWERRIGHT ? 1 : 0;
        font->scaleAlignV = m_vAlign == irr::gui::EGUIA_CENTER ? 2 : m_vAlign == irr::gui::EGUIA_LOWERRIGHT ? 1 : 0;
        font->visibleCharLimit = reveal;
        // Colour and picture runs count characters from the start of the whole text, so the font
        // has to know where this line begins in it.
        font->lineCharStart = before;
        font->lineCharStartStored = before;
        if (withColours)
            font->colourRuns = &colourRuns;
        if (withImages)
            font->inlineIcons = &icons;
        font->setReplaySource(&caches.layouts[static_cast<std::size_t>(i)]);
        // Wrapped lines are each centred in the rectangle, which was moved up by half the
        // block above; the cut lines of unwrapped text were placed as one block instead.
        const bool centreV = (m_wordWrap || !lineByLine) && m_vAlign == irr::gui::EGUIA_CENTER;
        font->draw(line, lineRect, colour, m_hAlign == irr::gui::EGUIA_CENTER, centreV, clip);
        // The icon arrays belong to this element, so the shared font must not keep pointing at
        // them.
        font->inlineIcons = nullptr;
        if (!outline && m_strikethrough) {
            // Read after the draw, and a line without any extent, such as an empty one, gets no
            // bar.
            const recti& bounds = caches.layouts[static_cast<std::size_t>(i)].bounds;
            if (bounds.getArea() > 0)
                m_strikeRuns.push_back(bounds);
        }
        // What is left for the following lines: with 12 characters to reveal and a first line of
        // 10, the second shows 2. It stops at 0, because a negative count means no limit in this
        // loop.
        if (reveal >= 0)
            reveal = std::max(0, reveal - static_cast<s32>(line.size()));
        before += static_cast<s32>(line.size()) + 1;
        // A cut CR LF is two characters of the text.
        if (!m_wordWrap && before > 0 && static_cast<u32>(before) < Text.size() && Text[before - 1] == L'\r'
            && Text[before] == L'\n')
            ++before;
        rect += irr::core::position2di(0, lineHeight);
    }
    font->textScale = 1.0f;
    font->iconScale = 1.0f;
    font->lineCharStart = font->lineCharStartStored = 0;
}

void GUIFreeTypeText::drawBackgroundBox(SColor g, SColor o)
{
    irr::video::IVideoDriver* driver = Environment->getVideoDriver();
    // Without a middle piece the background is a plain rectangle over the whole element, and the
    // settings that fit the box to the text have no effect.
    if (!m_pieces[0]) {
        driver->draw2DRectangle(g, AbsoluteRect, NoClip ? nullptr : &AbsoluteClippingRect);
        return;
    }
    recti box = AbsoluteRect;
    auto mode = [](irr::gui::EGUI_ALIGNMENT a) {
        return a == irr::gui::EGUIA_CENTER ? 2 : a == irr::gui::EGUIA_LOWERRIGHT ? 1 : 0;
    };
    const recti t = alignRectInRect(recti(0, 0, m_textWidth, m_textHeight),
                                    recti(0, 0, RelativeRect.getWidth(), RelativeRect.getHeight()), mode(m_hAlign),
                                    mode(m_vAlign), 0, 0);
    const s32 n = getLineCount();
    if (m_boxFitsWidth) {
        box.UpperLeftCorner.X = AbsoluteRect.UpperLeftCorner.X + t.UpperLeftCorner.X - scaleToScreen(26);
        box.LowerRightCorner.X = AbsoluteRect.UpperLeftCorner.X + t.LowerRightCorner.X + scaleToScreen(26);
    }
    if (m_boxFitsHeight) {
        box.UpperLeftCorner.Y = AbsoluteRect.UpperLeftCorner.Y + t.UpperLeftCorner.Y - (n - 1) * m_lineExtra;
        box.LowerRightCorner.Y = AbsoluteRect.UpperLeftCorner.Y + t.LowerRightCorner.Y + (n - 1) * m_lineExtra;
    }
    // Extra room above and below that shrinks as lines are added: a text 120 high in three lines
    // gets 30 / 3 = 10 pixels above and 40 / 3 = 13 below.
    box.UpperLeftCorner.Y -= (m_textHeight / 4) / n;
    box.LowerRightCorner.Y += (m_textHeight / 3) / n;
    auto drawPiece = [&](irr::video::ITexture* texture, const recti& at, SColor colour) {
        // An empty slot is skipped, so the overlay pieces in slots 3 to 5 are optional.
        if (!texture)
            return;
        const SColor colours[4] = {colour, colour, colour, colour};
        const auto size = texture->getOriginalSize();
        driver->draw2DImage(texture, at, recti(0, 0, static_cast<s32>(size.Width), static_cast<s32>(size.Height)),
                            nullptr, colours, true);
    };
    // Both end pieces are needed for the three-part box. With either one absent, the middle piece
    // is stretched over all of it.
    if (!m_pieces[1] || !m_pieces[2]) {
        drawPiece(m_pieces[0], box, g);
        return;
    }
    const s32 w = scaleToScreen(60);
    const s32 v = scaleToScreen(5);
    // At full opacity the ends overlap the middle by one pixel, which closes a gap at the seam. A
    // translucent box gets no overlap, since the shared column would be blended twice and show as
    // a line.
    const s32 u = g.getAlpha() == 255 ? 1 : 0;
    box.UpperLeftCorner.X += w;
    box.LowerRightCorner.X -= w;
    drawPiece(m_pieces[0], box, g);
    drawPiece(m_pieces[3], box, o);
    // The middle was narrowed by w on both sides, and each end fills that space and reaches v
    // further out. With w = 60 and v = 5, a box from 0 to 400 has its middle from 60 to 340 and
    // its left end starting at -5.
    const recti left(box.UpperLeftCorner.X - w - v, box.UpperLeftCorner.Y, box.UpperLeftCorner.X + u,
                     box.LowerRightCorner.Y);
    drawPiece(m_pieces[1], left, g);
    drawPiece(m_pieces[4], left, o);
    const recti right(box.LowerRightCorner.X - u, box.UpperLeftCorner.Y, box.LowerRightCorner.X + w + v,
                      box.LowerRightCorner.Y);
    drawPiece(m_pieces[2], right, g);
    drawPiece(m_pieces[5], right, o);
}

void GUIFreeTypeText::addPictureState(PictureSignature& signature) const
{
    GUIStaticText::addPictureState(signature);
    signature.add(m_mainFont);
    signature.add(m_outlineFont);
    signature.add(m_fontSize);
    signature.add(m_revealCount);
    signature.add(m_outlineThickness);
    signature.add(m_textScale);
    signature.add(m_secondScale);
    signature.add(m_textWidth);
    signature.add(m_textHeight);
    signature.add(m_ajHeight);
    signature.add(m_imageTint);
    signature.add(m_pieces);
    signature.add(m_strikeTexture);
    signature.add(m_textShadowColour);
    signature.add(m_outlineColour);
    signature.add(m_glyphColour);
    signature.add(m_strikethrough);
    signature.add(m_drawLineCount);
    // Each new layout of the text (its lines, colour runs and inline pictures) is counted.
    signature.add(m_lineCacheBuilds);
}

void GUIFreeTypeText::draw()
{
    if (!IsVisible || !Environment)
        return;
    irr::video::IVideoDriver* driver = Environment->getVideoDriver();
    // A reveal count of 0 hides the picture and the background box along with the text.
    if (m_revealCount != 0 && m_texture) {
        if (m_preDrawCallback)
            m_preDrawCallback(this);
        // For the length of this call m_color holds the background colour, and the text colour is
        // put back before the text is drawn.
        const SColor saved = m_color;
        m_color = m_backgroundColor;
        const auto size = m_texture->getOriginalSize();
        drawImage(m_texture, recti(0, 0, static_cast<s32>(size.Width), static_cast<s32>(size.Height)), m_color,
                  m_shadowColor);
        m_color = saved;
    }
    if (!m_mainFont) {
        GUIStaticText::draw();
        return;
    }

    SColor c = m_color;
    SColor o = m_outlineColour;
    SColor s = m_textShadowColour;
    SColor g = m_backgroundColor;
    // A linked image with state styles decides the colours and shuts out the hover change below.
    // Each colour comes from the style of the current state, failing that from the normal state 0,
    // and failing that from the element itself.
    if (GUIImage* linked = m_stateSource; linked && m_stateStyles) {
        const s32 state = linked->getStyleState();
        const GUIStateStyle& style = getStateStyle(state);
        const GUIStateStyle& normal = getStateStyle(0);
        c = style.hasColor ? style.color : normal.hasColor ? normal.color : c;
        o = style.hasOverlayColor ? style.overlayColor : normal.hasOverlayColor ? normal.overlayColor : o;
        s = style.hasShadowColor ? style.shadowColor : normal.hasShadowColor ? normal.shadowColor : s;
    } else if (isPointerInteractive() && isEnabled()) {
        InputManager* input = InputManager::getInstance();
        irr::IrrlichtDevice* device = input ? input->getDevice() : nullptr;
        if (device && device->getCursorControl()) {
            const irr::core::position2di p = device->getCursorControl()->getPosition();
            const recti& r = AbsoluteClippingRect;
            // The clipped rectangle is tested, so a part cut off by a parent does not react to the
            // pointer.
            if (p.X >= r.UpperLeftCorner.X && p.X <= r.LowerRightCorner.X && p.Y >= r.UpperLeftCorner.Y
                && p.Y <= r.LowerRightCorner.Y) {
                m_lastMousePos = p;
                if (m_stateStyles)
                    c = getStateStyle(1).color;
                else if (c.getRed() + c.getGreen() + c.getBlue() < 387)
                    c = SColor(c.getAlpha(), std::min(255u, static_cast<u32>(c.getRed() * 1.2f)),
                               std::min(255u, static_cast<u32>(c.getGreen() * 1.2f)),
                               std::min(255u, static_cast<u32>(c.getBlue() * 1.2f)));
                else
                    c = SColor(c.getAlpha(), static_cast<u32>(c.getRed() * 0.8f), static_cast<u32>(c.getGreen() * 0.8f),
                               static_cast<u32>(c.getBlue() * 0.8f));
            }
        }
    }
    // Applied after the state and hover choices, so the element's alpha fades whichever colours
    // were chosen.
    c = withElementAlpha(c, m_alpha);
    g = withElementAlpha(g, m_alpha);
    o = withElementAlpha(o, m_alpha);
    s = withElementAlpha(s, m_alpha);

    ScreenManager* manager = ScreenManager::getInstance();
    // The service is a callable that may be unset, so it is tested before it is called. While a
    // level loads, neither the text nor its background box is drawn.
    const bool loading = manager && manager->getServices().isLevelLoading && manager->getServices().isLevelLoading();
    const bool onScreen = AbsoluteRect.LowerRightCorner.X > 0 && AbsoluteRect.LowerRightCorner.Y > 0;
    if (!loading && onScreen && Text.size() > 0 && driver) {
        recti rect = AbsoluteRect;
        if (m_texture && m_vAlign == irr::gui::EGUIA_CENTER)
            rect -= irr::core::position2di(0, static_cast<s32>(static_cast<float>(m_ajHeight) * m_textScale * 0.1f));
        if (m_background && m_revealCount != 0) {
            const Material2DChange change(driver);
            drawBackgroundBox(g, o);
        }
        // The passes go from back to front: shadow of the outline, shadow of the text, outline,
        // text, strike bars. The shadow takes its alpha from the text colour, so the two fade
        // together. No shadow is drawn when its colour equals the text's.
        if (m_color != m_textShadowColour && (m_shadowOffset.X != 0 || m_shadowOffset.Y != 0) && s.getAlpha() != 0) {
            const SColor shadow(c.getAlpha(), s.getRed(), s.getGreen(), s.getBlue());
            if (m_outlineFont && m_outlineThickness != 0)
                drawText(rect + m_shadowOffset, shadow, false, false, true);
            drawText(rect + m_shadowOffset, shadow, false, false, false);
        }
        if (m_outlineFont && m_outlineThickness != 0)
            drawText(rect, o, false, false, true);
        // The last pass on the main font, so m_strikeRuns now holds this pass's bounds and not
        // those of the shifted shadow.
        drawText(rect, c, true, true, false);
        if (m_strikethrough) {
            for (const recti& run : m_strikeRuns) {
                const s32 h = run.getHeight();
                const s32 grow = static_cast<s32>(static_cast<float>(m_fontSize) * m_textScale * 0.25f);
                // The bar keeps the middle fifth of the line's height: of 50 pixels, 20 go at the
                // top and 20 at the bottom. It reaches past both ends by a quarter of the scaled
                // font size, 10 pixels for size 40 at scale 1.
                const recti bar(run.UpperLeftCorner.X - grow, run.UpperLeftCorner.Y + static_cast<s32>(h / 2.5f),
                                run.LowerRightCorner.X + grow, run.LowerRightCorner.Y - static_cast<s32>(h / 2.5f));
                const SColor barColour = m_outlineThickness != 0 ? o : c;
                if (m_strikeTexture) {
                    const SColor colours[4] = {barColour, barColour, barColour, barColour};
                    const auto size = m_strikeTexture->getOriginalSize();
                    driver->draw2DImage(m_strikeTexture, bar,
                                        recti(0, 0, static_cast<s32>(size.Width), static_cast<s32>(size.Height)),
                                        nullptr, colours, true);
                } else {
                    driver->draw2DRectangle(barColour, bar);
                }
            }
        }
    }
    // Draws the children, even when the text itself was skipped because of loading or its
    // position.
    IGUIElement::draw();
}

// ---- attributes ----

void GUIFreeTypeText::serializeAttributes(irr::io::IAttributes* out, irr::io::SAttributeReadWriteOptions* options) const
{
    // Writes the engine element's attributes directly, without the writers of the classes in
    // between, and then this class's own.
    IGUIElement::serializeAttributes(out, options);
    out->addString("Message", Text.c_str());
    out->addString("FontPath", m_fontPath.c_str());
    out->addInt("FontSize", m_fontSize);
    out->addInt("KerningWidth", m_kerningWidth);
    out->addColor("FontColor", m_color);
    out->addInt("OutlineThickness", m_outlineThickness);
    out->addColor("OutlineColor", m_outlineColour);
    out->addBool("WordWrap", m_wordWrap);
    out->addEnum("HTextAlign", m_hAlign, irr::gui::GUIAlignmentNames);
    out->addEnum("VTextAlign", m_vAlign, irr::gui::GUIAlignmentNames);
}

void GUIFreeTypeText::deserializeAttributes(irr::io::IAttributes* in, irr::io::SAttributeReadWriteOptions* options)
{
    // Taken before anything is read, as loadFont compares them with the new values to see what has
    // to be fetched.
    const std::string oldPath = m_fontPath;
    const s32 oldSize = m_fontSize;
    const s32 oldThickness = m_outlineThickness;
    readEngineAttributes(in, options);
    m_storedVisible = IsVisible;
    // The engine's Caption went through setText above, with markup.
    if (in->existsAttribute("Message")) {
        // Stored directly instead of through setText, which would lay the text out with a font
        // that is about to change.
        Text = in->getAttributeAsStringW("Message");
        m_sourceText = Text.c_str();
    }
    if (in->existsAttribute("FontPath")) {
        const std::string path = in->getAttributeAsString("FontPath").c_str();
        // A file path follows the content-path rule; a name without "." is the language's.
        if (path.find('.') == std::string::npos || isAllowedContentPath(path.c_str(), getName(), "FontPath"))
            m_fontPath = path;
    }
    m_fontSize = in->getAttributeAsInt("FontSize");
    if (in->existsAttribute("FontColor"))
        m_color = in->getAttributeAsColor("FontColor");
    m_outlineThickness = std::max(0, in->getAttributeAsInt("OutlineThickness"));
    if (in->existsAttribute("OutlineColor"))
        m_outlineColour = in->getAttributeAsColor("OutlineColor");
    if (in->existsAttribute("KerningWidth"))
        m_kerningWidth = in->getAttributeAsInt("KerningWidth");
    // Has to come before the word wrap below, which measures with the font and needs its kerning
    // and scale.
    loadFont(oldPath, oldSize, oldThickness);
    setWordWrap(in->getAttributeAsBool("WordWrap"));
    const s32 h = in->getAttributeAsEnumeration("HTextAlign", irr::gui::GUIAlignmentNames);
    const s32 v = in->getAttributeAsEnumeration("VTextAlign", irr::gui::GUIAlignmentNames);
    // A missing or unknown alignment name reads as -1 and becomes 0, the upper left.
    setTextAlignment(static_cast<irr::gui::EGUI_ALIGNMENT>(h < 0 ? 0 : h),
                     static_cast<irr::gui::EGUI_ALIGNMENT>(v < 0 ? 0 : v));
    // Placeholders follow the font's blank width: the markup runs once the font is known.
    applyMarkup();
}
