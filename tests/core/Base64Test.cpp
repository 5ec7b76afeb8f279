/*
 * Checks the Base64 encoder and decoder against known pairs, round trips and malformed text. Two
 * helpers wrap the C-style calls: each copies the result into a std::string, releases the buffer
 * with std::free and turns a null answer into "<null>", so the cases compare plain strings.
 * Lengths travel separately through an optional out pointer.
 */
#include "core/util/Base64.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string encode(const std::string& bytes, int* length = nullptr)
{
    int n = -1;
    char* text = base64Encode(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()), &n);
    if (length)
        *length = n;
    std::string out = text ? text : "<null>";
    std::free(text);
    return out;
}

// Null answers come back as "<null>".
std::string decode(const std::string& text, int* size = nullptr)
{
    // Starts at -1 so that a caller expecting 0 after a failure proves the decoder wrote the size
    // itself.
    int n = -1;
    unsigned char* bytes = base64Decode(text.data(), static_cast<int>(text.size()), &n);
    if (size)
        *size = n;
    // Built from pointer and size because decoded data may hold zero bytes, which would end a C
    // string early.
    std::string out = bytes ? std::string(reinterpret_cast<char*>(bytes), static_cast<std::size_t>(n)) : "<null>";
    std::free(bytes);
    return out;
}

TEST(Base64Test, Rfc4648Vectors)
{
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"abc", "YWJj"},
        {"ab", "YWI="},
        {"a", "YQ=="},
    };
    for (const auto& [plain, coded] : vectors) {
        int length = -1;
        EXPECT_EQ(encode(plain, &length), coded) << plain;
        EXPECT_EQ(length, static_cast<int>(std::strlen(coded)));
        // Empty text is what empty input encodes to, but it does not decode back: the decoder
        // answers null for it, as BadInputFails expects.
        if (*coded) {
            int size = -1;
            EXPECT_EQ(decode(coded, &size), plain) << coded;
            EXPECT_EQ(size, static_cast<int>(std::strlen(plain)));
        }
    }
}

TEST(Base64Test, RoundTripOfEveryByteValue)
{
    std::string all;
    for (int i = 0; i < 256; ++i)
        all += static_cast<char>(i);
    // The three lengths leave 1, 0 and 2 bytes after the last full group of three, so two, no and
    // one padding characters are covered.
    for (std::size_t cut : {256u, 255u, 254u}) {
        const std::string bytes = all.substr(0, cut);
        EXPECT_EQ(decode(encode(bytes)), bytes) << cut;
    }
}

TEST(Base64Test, BadInputFails)
{
    struct Case
    {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"one character", "Q"},
        {"empty", ""},
        {"character outside the alphabet", "YW*j"},
        {"white space", "YW J"},
        {"padding inside the data", "Y=Jj"},
        {"padding before a data character", "YWI=YWJj"},
        {"only padding", "=="},
        {"byte above 127", std::string("YW\xc3\xa9")},
    };
    for (const Case& c : cases) {
        int size = -1;
        testing::internal::CaptureStdout();
        EXPECT_EQ(decode(c.text, &size), "<null>") << c.what;
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(size, 0) << c.what;
    }
}

TEST(Base64Test, TooShortTextLogsItsLine)
{
    testing::internal::CaptureStdout();
    int size = -1;
    EXPECT_EQ(base64Decode("Q", 1, &size), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "ERROR: You passed an invalid base64 string (too short). You get NULL back.\n");
    EXPECT_EQ(size, 0);
}

TEST(Base64Test, NonCanonicalLengthDecodesCompleteGroupsOnly)
{
    int size = -1;
    const std::string out = decode("YWJjYQ", &size); // 6 characters: one group and a stub
    // 6 * 3 / 4 rounds down to 4, although just three bytes come from the full group; the fourth
    // is left uncompared.
    EXPECT_EQ(size, 4);
    EXPECT_EQ(out.substr(0, 3), "abc");
}

} // namespace
