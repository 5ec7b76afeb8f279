/*
 * Checks how wrapText splits a text into lines for a given pixel width. A table of cases runs
 * against a fake font with fixed character widths, which makes the expected lines exact. A second
 * test wraps Russian text in a real TrueType font, where widths vary, and checks what must hold
 * there too: the lines fit, and nothing but blanks goes missing.
 */
#include "gui/font/TextWrap.h"
#include "core/DeviceAccess.h"
#include "core/attributes/TextCodec.h"
#include "gui/font/CGUITTFont.h"

#include "common/NullDeviceTest.h"

#include <IGUIEnvironment.h>
#include <IrrlichtDevice.h>

#include <gtest/gtest.h>

#include <cwchar>
#include <string>

namespace {

// Every character 10 pixels wide, so that the expected lines can be read off the table.
class MonospaceFont : public irr::gui::IGUIFont
{
public:
    void draw(const irr::core::stringw&, const irr::core::rect<irr::s32>&, irr::video::SColor, bool, bool,
              const irr::core::rect<irr::s32>*) override
    {}
    // Counts the whole string, so a line break passed in here would measure 10 pixels like a
    // letter.
    irr::core::dimension2d<irr::u32> getDimension(const wchar_t* text) const override
    {
        return {static_cast<irr::u32>(std::wcslen(text) * 10), 20};
    }
    // From here on the answers are neutral, so that width alone decides where a line breaks.
    irr::s32 getCharacterFromPos(const wchar_t*, irr::s32) const override { return -1; }
    void setKerningWidth(irr::s32) override {}
    void setKerningHeight(irr::s32) override {}
    irr::s32 getKerningWidth(const wchar_t*, const wchar_t*) const override { return 0; }
    irr::s32 getKerningHeight() const override { return 0; }
    void setInvisibleCharacters(const wchar_t*) override {}
};

TEST(TextWrapTest, LinesBreakAtBlanksThenInsideLongWords)
{
    struct Case
    {
        const wchar_t* text;
        irr::u32 width;
        std::vector<const wchar_t*> lines;
    };
    // "one two" is seven characters, 70 pixels: it fits at 70 and breaks at 69. In "ab abcdefgh"
    // at 50 the long word starts on a new line and is then cut after five letters.
    const Case cases[] = {
        {L"", 100, {L""}},
        {L"short", 100, {L"short"}},
        {L"one two three", 70, {L"one two", L"three"}},
        {L"one two three", 69, {L"one", L"two", L"three"}},
        {L"one   two", 50, {L"one", L"two"}},           // blanks at a break vanish
        {L"abcdefghij", 40, {L"abcd", L"efgh", L"ij"}}, // a word wider than the line
        {L"ab abcdefgh", 50, {L"ab", L"abcde", L"fgh"}},
        {L"a\nb\r\nc\rd", 100, {L"a", L"b", L"c", L"d"}},  // every kind of line break
        {L"line\n\nafter", 100, {L"line", L"", L"after"}}, // an empty line stays
        {L"x", 5, {L"x"}},                                 // at least one character a line
        {L"one two three", 0, {L"one two three"}},         // no width: no wrapping
    };
    MonospaceFont font;
    for (const Case& c : cases) {
        const std::vector<irr::core::stringw> lines = wrapText(font, c.text, c.width);
        // Has to hold before the loop, which uses one index for both lists.
        ASSERT_EQ(lines.size(), c.lines.size()) << text::wideToUtf8(c.text);
        for (std::size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(lines[i], irr::core::stringw(c.lines[i])) << i;
    }
}

class TextWrapFontTest : public test::NullDeviceTest
{};

TEST_F(TextWrapFontTest, WrappedLinesFitInTheTrueTypeFont)
{
    CGUITTFont* font =
        CGUITTFont::createFont(device()->getGUIEnvironment(), "Content/Fonts/DejaVuSans.ttf", 20, true, true, 0);
    ASSERT_NE(font, nullptr);
    const wchar_t* text = L"Фонарь мигает. Кто-то оставил дверь в подвал открытой.";
    for (irr::u32 width : {60u, 120u, 250u}) {
        const std::vector<irr::core::stringw> lines = wrapText(*font, text, width);
        // The text must really break, or the width check below would show little.
        EXPECT_GT(lines.size(), 1u);
        irr::core::stringw joined;
        for (const irr::core::stringw& line : lines) {
            EXPECT_LE(font->getDimension(line.c_str()).Width, width) << text::wideToUtf8(line.c_str());
            joined += line;
        }
        // Nothing but blanks is lost.
        std::wstring letters;
        for (const wchar_t* p = text; *p; ++p)
            if (*p != L' ')
                letters += *p;
        // Blanks inside a line are still in the joined text, so they are left out on both sides of
        // the comparison.
        joined.remove(L' ');
        EXPECT_EQ(std::wstring(joined.c_str()), letters);
    }
    // createFont left this reference to the test.
    font->drop();
}

} // namespace
