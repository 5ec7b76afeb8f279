#include "gui/text/TextMarkup.h"

#include <algorithm>
#include <unordered_map>

namespace {

// A text of a few thousand characters has at most this many tags; the cap only stops a
// pathological text from looping long.
constexpr int kMaxTags = 4096;

bool isKeyCharacter(wchar_t c) { return (c >= L'A' && c <= L'z') || (c >= L'0' && c <= L'9'); }

// The characters [first, end) of the text as bytes (tag names are ASCII), into a buffer kept
// for its room: a text that changes every second reads its tags again each time.
const std::string& narrow(const std::wstring& text, std::size_t first, std::size_t end)
{
    static thread_local std::string out;
    out.clear();
    for (std::size_t i = first; i < end; ++i)
        out += static_cast<char>(text[i] & 0xFF);
    return out;
}

void replaceAll(std::wstring& text, const std::wstring& what, const std::wstring& with)
{
    if (what.empty())
        return;
    for (std::size_t at = text.find(what); at != std::wstring::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

using KeyTexts = std::unordered_map<std::wstring, std::wstring>;

// One pass that builds the output: every "$" and the key characters after it (all of them, so
// $TitleLong is never read as $Title) become the key's text; the rest is copied. Replacing in
// place instead shifts the tail once per key, the square of a caption of many keys. Texts are
// asked once per key and kept, as a caption repeats its keys.
std::wstring substituteOnce(const std::wstring& text, const std::function<std::wstring(const std::wstring&)>& localize,
                            KeyTexts& known)
{
    std::wstring out;
    out.reserve(text.size());
    std::wstring key;
    std::size_t copied = 0;
    for (std::size_t i = text.find(L'$'); i != std::wstring::npos; i = text.find(L'$', i)) {
        out.append(text, copied, i - copied);
        std::size_t end = i + 1;
        while (end < text.size() && isKeyCharacter(text[end]))
            ++end;
        key.assign(text, i, end - i);
        auto found = known.find(key);
        if (found == known.end())
            found = known.emplace(key, localize ? localize(key) : std::wstring()).first;
        out += found->second;
        copied = end;
        i = end;
    }
    out.append(text, copied, std::wstring::npos);
    return out;
}

// Each character of the table becomes the emoji tag of its picture.
void pictureCharacters(std::wstring& text, const TextMarkupHooks& hooks)
{
    for (const auto& [character, name] : hooks.pictureCharacters) {
        std::size_t at = text.find(character);
        if (at == std::wstring::npos)
            continue;
        const std::wstring tag = L"/e[" + std::wstring(name.begin(), name.end()) + L"]/e";
        for (; at != std::wstring::npos; at = text.find(character, at + tag.size()))
            text.replace(at, 1, tag);
    }
}

// Takes the opening tag at `at` ("/x[") out of the text, leaving its name and "]" at `at`;
// false when the name has no end (the text is then left as it is).
bool takeTagName(std::wstring& text, std::size_t at, std::size_t& nameEnd)
{
    const std::size_t close = text.find(L']', at + 3);
    if (close == std::wstring::npos)
        return false;
    text.erase(at, 3);
    nameEnd = close - 3 + 1; // the "]" now ends here (exclusive)
    return true;
}

// Glyphs and emoji: the name and its "]" become placeholder blanks (emoji are padded to
// exactly `spaces`, glyphs keep at most that many), then the closing tag goes.
void imageTags(std::wstring& text, wchar_t letter, bool pad, const TextMarkupHooks& hooks,
               std::vector<MarkupImageRun>& runs)
{
    const std::wstring open = std::wstring(L"/") + letter + L"[";
    const std::wstring closeTag = std::wstring(L"/") + letter;
    const auto spaces = static_cast<std::size_t>(std::max(hooks.placeholderSpaces, 0));
    for (int guard = 0; guard < kMaxTags; ++guard) {
        const std::size_t at = text.find(open);
        if (at == std::wstring::npos)
            return;
        std::size_t nameEnd = 0;
        if (!takeTagName(text, at, nameEnd))
            return;
        std::size_t length = nameEnd - at; // the name and its "]"
        // The name as bytes before the blanks take its place; no hook is asked before then.
        const std::string& key = narrow(text, at, nameEnd - 1);
        if (pad && length < spaces) {
            text.insert(nameEnd, spaces - length, L' ');
            length = spaces;
        }
        const std::size_t kept = std::min(length, spaces);
        text.replace(at, length, kept, L' ');
        // From the tag on: a closing tag before it would make a run that ends before it starts.
        const std::size_t close = text.find(closeTag, at);
        if (close == std::wstring::npos)
            continue;
        text.erase(close, 2);
        if (letter == L'i') {
            irr::video::ITexture* texture = hooks.glyphImage ? hooks.glyphImage(key) : nullptr;
            if (!texture) {
                // No picture: the placeholder goes and the blanks around it close up.
                text.erase(at, kept);
                replaceAll(text, L"  ", L" ");
                runs.push_back({nullptr, static_cast<int>(at), static_cast<int>(at)});
                continue;
            }
            runs.push_back({texture, static_cast<int>(at), static_cast<int>(close)});
        } else {
            irr::video::ITexture* texture = hooks.emojiImage ? hooks.emojiImage(key) : nullptr;
            runs.push_back({texture, static_cast<int>(at), static_cast<int>(close)});
        }
    }
}

// Erases characters from the text and moves the picture runs recorded earlier with the
// characters they cover, so that a picture after a colour tag stays over its blanks.
void eraseKeepingImages(std::wstring& text, std::size_t at, std::size_t count, std::vector<MarkupImageRun>& images)
{
    text.erase(at, count);
    const int from = static_cast<int>(at);
    const int removed = static_cast<int>(count);
    auto move = [from, removed](int& index) {
        if (index >= from + removed)
            index -= removed;
        else if (index > from)
            index = from;
    };
    for (MarkupImageRun& run : images) {
        move(run.first);
        move(run.end);
    }
}

void colourTags(std::wstring& text, const TextMarkupHooks& hooks, std::vector<MarkupColourRun>& runs,
                std::vector<MarkupImageRun>& images)
{
    for (int guard = 0; guard < kMaxTags; ++guard) {
        const std::size_t at = text.find(L"/c[");
        if (at == std::wstring::npos)
            return;
        const std::size_t nameClose = text.find(L']', at + 3);
        if (nameClose == std::wstring::npos)
            return;
        const std::string& name = narrow(text, at + 3, nameClose);
        eraseKeepingImages(text, at, nameClose + 1 - at, images);
        const std::size_t close = text.find(L"/c", at);
        if (close == std::wstring::npos)
            continue;
        eraseKeepingImages(text, close, 2, images);
        std::optional<irr::video::SColor> colour;
        if (hooks.colour)
            colour = hooks.colour(name);
        runs.push_back(
            {colour.value_or(irr::video::SColor(0xFFFF0000)), static_cast<int>(at), static_cast<int>(close)});
    }
}

} // namespace

void substituteTextKeys(std::wstring& text, const std::function<std::wstring(const std::wstring&)>& localize)
{
    if (text.find(L'$') == std::wstring::npos)
        return;
    KeyTexts known;
    text = substituteOnce(text, localize, known);
    if (text.find(L'$') != std::wstring::npos)
        text = substituteOnce(text, localize, known);
}

TextMarkupResult processTextMarkup(const std::wstring& source, const TextMarkupHooks& hooks)
{
    TextMarkupResult result;
    processTextMarkup(source, hooks, result);
    return result;
}

void processTextMarkup(const std::wstring& source, const TextMarkupHooks& hooks, TextMarkupResult& result)
{
    result.text.assign(source);
    result.images.clear();
    result.colours.clear();
    substituteTextKeys(result.text, hooks.localize);
    pictureCharacters(result.text, hooks);
    imageTags(result.text, L'i', false, hooks, result.images);
    imageTags(result.text, L'e', true, hooks, result.images);
    colourTags(result.text, hooks, result.colours, result.images);
    // Removing a tag can join its neighbours into a new tag that starts inside a run recorded
    // before; the runs are held inside the shown text whatever the markup was.
    const int size = static_cast<int>(result.text.size());
    auto hold = [size](int& first, int& end) {
        first = std::clamp(first, 0, size);
        end = std::clamp(end, first, size);
    };
    for (MarkupImageRun& run : result.images)
        hold(run.first, run.end);
    for (MarkupColourRun& run : result.colours)
        hold(run.first, run.end);
}
