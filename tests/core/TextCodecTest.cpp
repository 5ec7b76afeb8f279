#include "core/attributes/TextCodec.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

TEST(TextCodecTest, IsValidUtf8TakesOnlyWellFormedText)
{
    using namespace std::string_view_literals;
    struct Case
    {
        std::string_view bytes;
        bool valid;
    };
    const Case cases[] = {
        {""sv, true},
        {"<irr_gui/>"sv, true},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"sv, true}, // two, three and four bytes
        {"\xEF\xBF\xBD"sv, true},                              // the replacement character itself
        {"a\0b"sv, true},                                      // a NUL is a character
        {"\xC3"sv, false},                                     // cut off at the end
        {"\xE2\x82"sv, false},
        {"\x80"sv, false},             // a stray continuation byte
        {"\xC3\x28"sv, false},         // a continuation missing
        {"\xC0\x80"sv, false},         // an overlong NUL
        {"\xE0\x80\xAF"sv, false},     // an overlong slash
        {"\xED\xA0\x80"sv, false},     // a surrogate
        {"\xF4\x90\x80\x80"sv, false}, // past U+10FFFF
        {"\xFF"sv, false},
        {"\xFE\xFF\x00<"sv, false}, // UTF-16 is not UTF-8
    };
    for (const Case& c : cases)
        EXPECT_EQ(text::isValidUtf8(c.bytes), c.valid) << testing::PrintToString(std::string(c.bytes));
}

} // namespace
