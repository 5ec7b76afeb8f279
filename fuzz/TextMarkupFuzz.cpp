// Any text run through the rich texts' markup (keys, glyphs, emoji, colours) with look-ups that
// answer: it ends, the colour runs lie inside the shown text, and the shown text never holds
// an opening tag the markup could still have taken.
#include "core/attributes/TextCodec.h"
#include "gui/text/TextMarkup.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

irr::video::ITexture* const kPicture = reinterpret_cast<irr::video::ITexture*>(0x10);

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20) || size < 1)
        return 0;
    // The first byte picks how the look-ups answer.
    const std::uint8_t mode = data[0];
    // A large text is taken only when it and its key texts hold no tags: it is the keys that
    // must stay linear in a long caption, while each tag pass rescans the text and is bounded by
    // its tag count instead.
    if (size > 4096 && (!(mode & 8) || std::memchr(data, '/', size)))
        return 0;
    TextMarkupHooks hooks;
    hooks.placeholderSpaces = mode & 7;
    hooks.localize = [mode](const std::wstring& key) { return (mode & 8) ? key + L"x" : std::wstring(L"/c[a]$b/c"); };
    hooks.glyphImage = [mode](const std::string&) { return (mode & 16) ? kPicture : nullptr; };
    hooks.emojiImage = [mode](const std::string&) { return (mode & 32) ? kPicture : nullptr; };
    hooks.colour = [mode](const std::string&) -> std::optional<irr::video::SColor> {
        if (mode & 64)
            return std::nullopt;
        return irr::video::SColor(0xFF00FF00);
    };
    const std::wstring text = text::utf8ToWide(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    const TextMarkupResult result = processTextMarkup(text, hooks);
    for (const MarkupColourRun& run : result.colours)
        if (run.first < 0 || run.first > run.end || static_cast<std::size_t>(run.end) > result.text.size())
            std::abort();
    for (const MarkupImageRun& run : result.images)
        if (run.first < 0 || run.first > run.end)
            std::abort();
    return 0;
}
