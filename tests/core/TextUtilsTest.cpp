/*
 * Pins down the text helpers mostly through tables of input and expected output, so a new edge
 * case is usually one more row. The tests share no state. Together they fix what odd input gives:
 * empty pieces add no number, text without digits reads 0, and numbers outside 32 bits stop at the
 * nearest limit.
 */
#include "core/util/TextUtils.h"
#include "core/util/MathUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

TEST(TextUtilsTest, FormatTimeHMSTable)
{
    struct Case
    {
        float seconds;
        bool fraction, notAvailable, strip;
        const char* expected;
    };
    // 3725.5 s is 1 * 3600 + 2 * 60 + 5.5, hence 1:02:05, with .500 when the fraction is asked
    // for. Without it the seconds are cut, not rounded: 59.999 gives 59. The strip flag removes
    // leading zero units, so 65 s starts at the minutes and 5.25 s at the seconds.
    const Case cases[] = {
        {3725.5f, false, false, false, "1:02:05"},     {3725.5f, true, false, false, "1:02:05.500"},
        {65.0f, false, false, true, "01:05"},          {5.25f, true, false, true, "5.250"},
        {0.0f, false, false, false, "0:00:00"},        {0.0f, false, true, false, "N/A"},
        {360000.0f, false, false, false, "100:00:00"}, {59.999f, false, false, false, "0:00:59"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(formatTimeHMS(c.seconds, c.fraction, c.notAvailable, c.strip).c_str(), c.expected)
            << c.seconds << " " << c.fraction << c.notAvailable << c.strip;
    }
    EXPECT_EQ(formatTimeHMSWide(3725.5f, true, false, false), irr::core::stringw(L"1:02:05.500"));
}

TEST(TextUtilsTest, FormatVector3)
{
    const irr::core::vector3df v(1.5f, -2.0f, 0.0f);
    // The first flag cuts each component toward zero, so 1.5 gives 1 and -1.9 gives -1; the second
    // adds the braces.
    EXPECT_STREQ(formatVector3(v, true, true).c_str(), "{1, -2, 0}");
    EXPECT_STREQ(formatVector3(v, false, false).c_str(), "1.500000, -2.000000, 0.000000");
    EXPECT_STREQ(formatVector3(irr::core::vector3df(-1.9f, 2.9f, 0), true, false).c_str(), "-1, 2, 0");
}

TEST(TextUtilsTest, ParseIntListSkipsEmptyPieces)
{
    irr::core::array<int> out;
    // The old entry must vanish: parsing replaces the list's content, and empty text further down
    // leaves it empty.
    out.push_back(42);
    parseIntList("3,,5,", out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], 3);
    EXPECT_EQ(out[1], 5);
    parseIntList("", out);
    EXPECT_TRUE(out.empty());
    EXPECT_FLOAT_EQ(toFloat("2.5"), 2.5f);
    EXPECT_FLOAT_EQ(toFloat(""), 0.0f);
}

TEST(TextUtilsTest, SplitWideStringTable)
{
    struct Case
    {
        const wchar_t* text;
        wchar_t separator;
        std::vector<std::wstring> before;
        irr::u32 written;
        std::vector<std::wstring> after;
    };
    // The count returned covers only non-empty pieces, which are packed at the front, while the
    // list grows to the number of all pieces. For 1.5,,2.5, that is four pieces: two are written
    // and two blank entries follow. Empty text changes nothing.
    const Case cases[] = {
        {L"", L',', {L"old"}, 0, {L"old"}},
        {L"a,b", L',', {}, 2, {L"a", L"b"}},
        {L"1.5,,2.5,", L',', {}, 2, {L"1.5", L"2.5", L"", L""}},
        // Entries past the written ones keep what they held; the list only grows.
        {L"x", L',', {L"p", L"q", L"r"}, 1, {L"x", L"q", L"r"}},
        {L",,", L',', {L"p"}, 0, {L"p", L"", L""}},
        // Blanks go after the split: a run of blanks is written as an empty entry.
        {L" a b ; ;c", L';', {}, 3, {L"ab", L"", L"c"}},
        {L"obj x", L'|', {}, 1, {L"objx"}},
    };
    for (const Case& c : cases) {
        irr::core::array<irr::core::stringw> out;
        for (const std::wstring& entry : c.before)
            out.push_back(entry.c_str());
        EXPECT_EQ(splitWideString(c.text, out, c.separator), c.written) << "text " << testing::PrintToString(c.text);
        std::vector<std::wstring> got;
        for (irr::u32 i = 0; i < out.size(); ++i)
            got.emplace_back(out[i].c_str());
        EXPECT_EQ(got, c.after) << "text " << testing::PrintToString(c.text);

        // The 8-bit form splits the same way (the cases are ASCII).
        irr::core::array<irr::core::stringc> narrow;
        for (const std::wstring& entry : c.before)
            narrow.push_back(irr::core::stringc(entry.c_str()));
        EXPECT_EQ(splitString(irr::core::stringc(c.text), narrow, static_cast<char>(c.separator)), c.written);
        ASSERT_EQ(narrow.size(), got.size());
        for (irr::u32 i = 0; i < narrow.size(); ++i)
            EXPECT_EQ(irr::core::stringw(narrow[i]), irr::core::stringw(got[i].c_str()));
    }
}

TEST(TextUtilsTest, ParseRectFromName)
{
    struct Case
    {
        const char* name;
        irr::core::recti expected;
    };
    // Width and height are added to the corner: x10 with w30 ends at 40, y20 with h40 at 60. The
    // fields need a piece of name before them; without one the result is the zero rectangle.
    const Case cases[] = {
        {"Button_x10_y20_w30_h40", irr::core::recti(10, 20, 40, 60)},
        {"x1_y2_w3_h4", irr::core::recti(0, 0, 0, 0)},
        {"A__B_x-5_y0_w10_h10", irr::core::recti(-5, 0, 5, 10)},
        {"", irr::core::recti(0, 0, 0, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseRectFromName(c.name), c.expected) << c.name;
}

TEST(TextUtilsTest, TablesAndSorting)
{
    const char* table[] = {"Linear", "Quad", "Cubic", nullptr};
    EXPECT_EQ(findStringIndex("Quad", table), 1);
    EXPECT_EQ(findStringIndex("quad", table), -1);
    EXPECT_EQ(findStringIndex("Quad", nullptr), -1);

    const char* names[] = {"pear", "Apple", "apple", "banana", nullptr};
    sortNameList(names);
    EXPECT_STREQ(names[0], "Apple");
    EXPECT_STREQ(names[1], "apple");
    EXPECT_STREQ(names[2], "banana");
    EXPECT_STREQ(names[3], "pear");
    EXPECT_EQ(names[4], nullptr);

    EXPECT_TRUE(isOneOf(3, 1, 2, 3, 0));
    EXPECT_FALSE(isOneOf(4, 1, 2, 3, 0));
    // The list ends at the first 0, so the 5 behind it is not seen. With an empty list, -1 still
    // counts as a match.
    EXPECT_FALSE(isOneOf(5, 0, 5));
    EXPECT_TRUE(isOneOf(-1, 0));
}

TEST(TextUtilsTest, ToUpperWide)
{
    // Changed in place, so the length stays and U+00DF, whose usual capital is two letters, is
    // left alone.
    wchar_t text[] = L"abz\u00df\u00ff\u0258\u10d0\u1f80\u03c3\u0451\uff41 19";
    toUpperWide(text);
    EXPECT_EQ(std::wstring(text), std::wstring(L"ABZ\u00df\u0178\u018e\u10a0\u1f88\u03a3\u0401\uff21 19"));
    toUpperWide(nullptr);
}

TEST(TextUtilsTest, ContentRelativePath)
{
    EXPECT_EQ(getContentRelativePath(L"/home/me/game/Content/Levels/Town"), irr::core::stringw(L"Content/Levels/Town"));
    // Matches Content in any letter case and with either slash, but only as a whole folder name.
    EXPECT_EQ(getContentRelativePath(L"C:\\game\\content\\Levels"), irr::core::stringw(L"content\\Levels"));
    EXPECT_EQ(getContentRelativePath(L"/tmp/ContentX/a"), irr::core::stringw(L"/tmp/ContentX/a"));
}

} // namespace

namespace {

// Numbers beyond 32 bits (in text or in floats) saturate instead of overflowing.
TEST(TextUtilsTest, OutOfRangeNumbersSaturate)
{
    EXPECT_STREQ(formatVector3(irr::core::vector3df(1e20f, -1e20f, std::nanf("")), true, false).c_str(),
                 "2147483647, -2147483648, 0");
    irr::core::array<int> out;
    parseIntList("99999999999,-99999999999,7", out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0], INT32_MAX);
    EXPECT_EQ(out[1], INT32_MIN);
    EXPECT_EQ(out[2], 7);
    // Both steps saturate: the width is first held at INT32_MAX, then the right edge, x plus
    // width, stops there too instead of wrapping to a negative number.
    EXPECT_EQ(parseRectFromName("B_x2147483647_y0_w99999999999_h1"), irr::core::recti(INT32_MAX, 0, INT32_MAX, 1));
    // An endless time shows the clock's limit of 3.2e16 seconds.
    EXPECT_STREQ(formatTimeHMS(std::numeric_limits<float>::infinity(), true, false, false).c_str(),
                 "8888888888888:53:20.000");
    EXPECT_STREQ(formatTimeHMS(std::nanf(""), false, false, false).c_str(), "0:00:00");

    struct Case
    {
        const char* text;
        int expected;
    };
    // Leading blanks and a plus sign are accepted, and reading stops at the first character that
    // is no digit. 2147483648 is one past INT32_MAX, so it checks the exact boundary.
    const Case cases[] = {{"  +42x", 42},
                          {"-7", -7},
                          {"2147483648", INT32_MAX},
                          {"-2147483649", INT32_MIN},
                          {"123456789012345678901234567890", INT32_MAX},
                          {"", 0},
                          {"abc", 0},
                          {nullptr, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(parseIntSaturated(c.text), c.expected) << (c.text ? c.text : "(null)");
}

} // namespace
