#pragma once

// The rich texts' markup, as pure functions over the text: localisation keys ($Key), the
// characters the fonts show as pictures, input glyphs (/i[action] ... /i), emoji
// (/e[name] ... /e) and colour runs (/c[name] ... /c), in that order. What the markup looks up (texts, pictures, colours) comes through the hooks,
// so the rules are tested without a language, a device or a definition file.

#include <SColor.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace irr::video {
class ITexture;
}

struct MarkupImageRun
{
    irr::video::ITexture* texture = nullptr; // not held: the driver's texture cache keeps it
    int first = 0;                           // first character index of the placeholder
    int end = 0;                             // one past its last; first == end: nothing drawn
};

struct MarkupColourRun
{
    irr::video::SColor colour;
    int first = 0;
    int end = 0;
};

struct TextMarkupHooks
{
    // The text of a key ("$Title"); empty when missing or without the hook.
    std::function<std::wstring(const std::wstring& key)> localize;
    // The button picture of an input action of player 0; null: the action has none.
    std::function<irr::video::ITexture*(const std::string& action)> glyphImage;
    // The picture of an emoji name; null when the name has none.
    std::function<irr::video::ITexture*(const std::string& name)> emojiImage;
    // Characters shown as an emoji picture instead of the font's glyph, each with its emoji
    // name: the character reads as "/e[name]/e".
    std::vector<std::pair<wchar_t, std::string>> pictureCharacters;
    // The colour of a name; nullopt when the colour definitions are not available at all.
    std::function<std::optional<irr::video::SColor>(const std::string& name)> colour;
    // How many blanks stand in for one picture: the font size over the width of a blank.
    int placeholderSpaces = 0;
};

struct TextMarkupResult
{
    std::wstring text; // what is shown, every tag removed
    std::vector<MarkupImageRun> images;
    std::vector<MarkupColourRun> colours;
};

// Replaces every key, each taken with all its key characters ($TitleLong is never read as
// $Title), then once more for keys the first pass produced. Linear in the text and its texts.
void substituteTextKeys(std::wstring& text, const std::function<std::wstring(const std::wstring&)>& localize);
TextMarkupResult processTextMarkup(const std::wstring& source, const TextMarkupHooks& hooks);
// The same into a result whose text and runs keep their room: a text laid out again at a
// length it had before allocates nothing here (keys aside, which are texts of their own).
void processTextMarkup(const std::wstring& source, const TextMarkupHooks& hooks, TextMarkupResult& result);
