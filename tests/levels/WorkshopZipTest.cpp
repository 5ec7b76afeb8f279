// A player's level archive is read only after its directory passed the checks; previews are
// judged by their header; titles sort as the list shows them.
#include "levels/WorkshopZip.h"
#include "common/TestZip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using test::deflatedZeros;
using test::jpegHeader;
using test::makeZip;
using test::pngHeader;
using test::pngPicture;
using test::repeatFirstRecord;

// The flat grey 8 x 8 JPEG of one block the fuzz seeds hold: one-code Huffman tables, a DC of
// size 0 and an end of block.
std::string greyJpeg()
{
    // Builds one JPEG segment. The length is stored high byte first and counts its own two bytes
    // but not the marker, hence the + 2: a 65-byte table body gives 67, written as 00 43.
    auto segment = [](unsigned marker, const std::string& body) {
        const std::size_t length = body.size() + 2;
        return std::string{'\xFF', static_cast<char>(marker), static_cast<char>(length >> 8),
                           static_cast<char>(length & 0xFF)}
               + body;
    };
    // A Huffman table body lists sixteen counts, one per code length, then the symbols. Here there
    // is a single code of length one, and its symbol is 0.
    const std::string oneCode = std::string(1, '\x01') + std::string(15, '\0') + std::string(1, '\0');
    // The strings holding zero bytes are built with an explicit length, because a plain literal
    // would end at its first zero. The tables come before the scan that uses them, and the end
    // marker must stay the last two bytes, since the picture test cuts exactly those off.
    return std::string("\xFF\xD8", 2) + segment(0xDB, std::string(1, '\0') + std::string(64, '\x01'))
           + segment(0xC0, std::string("\x08\x00\x08\x00\x08\x01\x01\x11\x00", 9))
           + segment(0xC4, std::string(1, '\x00') + oneCode) + segment(0xC4, std::string(1, '\x10') + oneCode)
           + segment(0xDA, std::string("\x01\x01\x00\x00\x3F\x00", 6)) + "\x3F" + std::string("\xFF\xD9", 2);
}

TEST(WorkshopZipTest, AcceptedArchiveListsItsFilesWhereTheirBytesLie)
{
    // Both entries are stored unpacked, which is why their text can be compared with the raw
    // archive bytes below. The offsets count from the start of the archive.
    const std::string zip = makeZip({{"MyLevel/MyLevel_Main.irr", "<irr_scene/>"}, {"WorkshopSettings.xml", "<a/>"}});
    std::vector<WorkshopZipEntry> entries;
    std::string reason;
    // The checks below index into the list, so a refused archive has to end the test here.
    ASSERT_TRUE(scanWorkshopZipBytes(zip, entries, reason)) << reason;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "MyLevel/MyLevel_Main.irr");
    EXPECT_EQ(zip.substr(entries[0].dataOffset, entries[0].size), "<irr_scene/>");
    EXPECT_EQ(zip.substr(entries[1].dataOffset, entries[1].size), "<a/>");
}

TEST(WorkshopZipTest, RefusedArchives)
{
    const std::string good = makeZip({{"a.irr", "0123456789"}});
    std::string cut = good;
    // The end record is the last 22 bytes when the archive has no comment, and the directory ends
    // right before it. Cutting the ten bytes in front of it leaves the record's own claims as they
    // were, so they no longer match what is there.
    cut.erase(good.size() - 22 - 10, 10); // the directory loses its tail; the end record stays
    std::string stretched = good;
    // The directory's size starts twelve bytes into the end record, lowest byte first, so this
    // makes the claim at least 127 bytes.
    stretched[stretched.size() - 22 + 12] = '\x7f'; // the directory claims more than the file holds
    struct Case
    {
        const char* what;
        // The values after an entry's name and data are its method, its flags and the size it
        // claims. A row passes zeros to reach a later one: 0, 0, 5 claims five bytes for the two
        // that are stored.
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"no end record", std::string(100, 'x')},
        {"a 4 GB entry claim", makeZip({{"big.irr", "x", 0, 0, 0xFFFFFFF0u}})},
        {"a good entry, then a refused one", makeZip({{"a.irr", "x"}, {"big.irr", "x", 0, 0, 0xFFFFFFF0u}})},
        {"a cut directory", cut},
        {"a directory beyond the file", stretched},
        {"encryption", makeZip({{"a.irr", "x", 0, 1}})},
        {"an unknown method", makeZip({{"a.irr", "x", 12}})},
        {"a stored entry longer than its data", makeZip({{"a.irr", "xy", 0, 0, 5}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<WorkshopZipEntry> entries;
        std::string reason;
        EXPECT_FALSE(scanWorkshopZipBytes(c.bytes, entries, reason));
        EXPECT_FALSE(reason.empty());
        // A refusal must not leave a partial list. In the row with a good entry first, that entry
        // has to be gone again too.
        EXPECT_TRUE(entries.empty());
    }
    // Sizes add up against the archive's total limit.
    WorkshopZipLimits small;
    // Ten bytes fit under fifteen, but two such entries make twenty. The single-entry archive
    // accepted below shows that the sum is refused and not the entry.
    small.maxTotalSize = 15;
    std::vector<WorkshopZipEntry> entries;
    std::string reason;
    EXPECT_FALSE(scanWorkshopZipBytes(makeZip({{"a", "0123456789"}, {"b", "0123456789"}}), entries, reason, small));
    EXPECT_TRUE(scanWorkshopZipBytes(makeZip({{"a", "0123456789"}}), entries, reason, small));
}

// Each entry is held to its kind's size before a byte is inflated, packed no tighter than the
// ratio allows, and owns its bytes; the reason names the entry.
TEST(WorkshopZipTest, EntriesAreCappedByKindRatioAndOwnBytes)
{
    // Exactly the cap, so that the next row, one space longer, comes to 65537 and is refused.
    // Method 8 packs the entry, so the limit is on the inflated size.
    const std::string settingsText(kWorkshopSettingsCap, ' ');
    struct Case
    {
        const char* what;
        std::string zip;
        // Compared as a prefix of the reason, so a row may stop early. The line break row gives
        // just the start and shows that the break is replaced by a question mark in the message.
        const char* refusal; // null: accepted
    } cases[] = {
        {"settings at their cap", makeZip({{"WorkshopSettings.xml", settingsText, 8}}), nullptr},
        {"settings a byte over", makeZip({{"Dir/workshopsettings.XML", settingsText + " ", 8}}),
         "an entry too large: \"Dir/workshopsettings.XML\" inflates to 65537 bytes, settings at most 65536"},
        {"a 256 MiB level", makeZip({{"L.irr", "", 8, 0, 256u << 20, deflatedZeros(256u << 20)}}),
         "an entry too large: \"L.irr\" inflates to 268435456 bytes, a level at most 8388608"},
        {"a level at its cap, packed tightly", makeZip({{"L.irr", "", 8, 0, 8u << 20, deflatedZeros(8u << 20)}}),
         "an entry packed too tightly: \"L.irr\""},
        {"a picture over the preview cap", makeZip({{"P.jpg", "x", 0, 0, (32u << 20) + 1}}),
         "an entry too large: \"P.jpg\" inflates to 33554433 bytes, a picture at most 33554432"},
        {"a small entry packed tightly", makeZip({{"L.irr", std::string(1u << 20, 'a'), 8}}), nullptr},
        {"four records naming one entry", repeatFirstRecord(makeZip({{"L.irr", "<level/>"}}), 4),
         "an entry overlapping another: \"L.irr\" shares bytes with \"L.irr\""},
        {"a name with a line break", makeZip({{"a\nb.irr", "x", 0, 0, 9u << 20}}), "an entry too large: \"a?b.irr\""},
        {"an unserved file held to the general cap", makeZip({{"notes.txt", "x", 0, 0, 100u << 20}}),
         "an entry outside the file: \"notes.txt\""},
    };
    // The checks are told apart by the wording expected. The 100 MiB notes.txt gets past its size
    // limit and is refused for lying outside the file, and 1 MiB of one letter is accepted
    // although it packs tightly.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<WorkshopZipEntry> entries;
        std::string reason;
        EXPECT_EQ(scanWorkshopZipBytes(c.zip, entries, reason), c.refusal == nullptr);
        if (c.refusal)
            EXPECT_EQ(reason.substr(0, std::string(c.refusal).size()), c.refusal);
    }
    // Guards the premise of the 256 MiB row. Deflate packs zeros at roughly 1000 to 1, so the
    // archive stays below 300 KiB and its packed size gives no hint of what it inflates to.
    EXPECT_LT(makeZip({{"L.irr", "", 8, 0, 256u << 20, deflatedZeros(256u << 20)}}).size(), 300u << 10)
        << "the bomb is as small as a player could send";
}

// Whole pictures pass; each fault that made the engine's loaders read outside the bytes, or
// fail after sizing their pixels, is refused before any loader sees it.
TEST(WorkshopZipTest, PicturesAreWalkedWholeBeforeDecoding)
{
    const std::string jpeg = greyJpeg();
    // Takes off just the two-byte end marker. The scan before it stays whole, so this string also
    // serves as the start of the two-scan row.
    const std::string cut = jpeg.substr(0, jpeg.size() - 2);
    const std::string png = pngPicture(3, 2, 200);
    std::string badCrc = png;
    // The signature takes 8 bytes, the header chunk's length and type 8 more and its fields 13, so
    // its check sum fills bytes 29 to 32. Flipping a bit in byte 30 spoils the sum and leaves
    // width and height as they were.
    badCrc[30] ^= 1;
    struct Case
    {
        const char* what;
        std::string bytes;
        WorkshopPicture kind;
    } cases[] = {
        {"a whole JPEG", jpeg, WorkshopPicture::Jpeg},
        {"a whole PNG", png, WorkshopPicture::Png},
        {"eleven bytes of a frame header", std::string("\xFF\xD8\xFF\xC0\x00\x11\x08\x00\x10\x00\x10", 11),
         WorkshopPicture::None},
        {"a JPEG cut before its end marker", cut, WorkshopPicture::None},
        {"a second scan after the only one",
         cut + std::string("\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00\x3F\xFF\xD9", 13), WorkshopPicture::None},
        {"a comment running past the end", std::string("\xFF\xD8\xFF\xFE\x7F\xFF", 6) + jpeg.substr(2),
         WorkshopPicture::None},
        {"a quantisation table shorter than its entries",
         std::string("\xFF\xD8\xFF\xDB\x00\x03\x00", 7) + jpeg.substr(2), WorkshopPicture::None},
        {"a header saying 4097 wide", jpegHeader(4097, 16), WorkshopPicture::None},
        {"a PNG with a wrong check sum", badCrc, WorkshopPicture::None},
        {"a PNG cut in its pixels", png.substr(0, png.size() - 14), WorkshopPicture::None},
        {"a PNG header only", pngHeader(16, 16), WorkshopPicture::None},
        {"a PNG with a row too few", pngPicture(3, 2, 200).replace(20, 4, std::string("\0\0\0\x03", 4)),
         WorkshopPicture::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string reason;
        EXPECT_EQ(checkWorkshopPicture(c.bytes, reason), c.kind) << reason;
        // The reason has to be empty exactly when a kind is returned, so a caller may use either
        // one to tell acceptance.
        EXPECT_EQ(reason.empty(), c.kind != WorkshopPicture::None);
    }
}

TEST(WorkshopZipTest, PreviewPicturesAreJudgedByTheirHeader)
{
    std::uint32_t width = 0, height = 0;
    // Width and height differ on purpose. A JPEG frame header stores the height first, so a reader
    // that swapped them would fail here.
    ASSERT_TRUE(readPreviewImageSize(jpegHeader(640, 360), width, height));
    EXPECT_EQ(width, 640u);
    EXPECT_EQ(height, 360u);
    struct Case
    {
        const char* what;
        std::string header;
        // The header alone decides in this test: a PNG header of 4096 by 4096 passes with no
        // pixels behind it, while checkWorkshopPicture refuses a 16 by 16 header that has nothing
        // after it. One pixel more, 4097, is too wide.
        bool accepted;
    } cases[] = {
        {"png 4096", pngHeader(4096, 4096), true},
        {"png too wide", pngHeader(4097, 16), false},
        {"jpeg", jpegHeader(256, 256), true},
        {"jpeg 65535", jpegHeader(65535, 65535), false},
        {"jpeg without size", jpegHeader(0, 16), false},
        {"cut jpeg", jpegHeader(256, 256).substr(0, 12), false},
        {"neither", "GIF89a......................", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isAcceptedPreviewImage(c.header), c.accepted) << c.what;
}

TEST(WorkshopZipTest, TitlesSortFoldedWithPrefixesFirst)
{
    // The second list mixes a title with two longer ones that begin with it: A has to come before
    // AB and AC.
    const std::vector<std::vector<std::wstring>> lists = {{L"gamma", L"Alpha", L"beta"}, {L"AC", L"A", L"AB"}};
    const std::vector<std::vector<std::wstring>> sorted = {{L"Alpha", L"beta", L"gamma"}, {L"A", L"AB", L"AC"}};
    for (std::size_t i = 0; i < lists.size(); ++i) {
        std::vector<std::wstring> titles = lists[i];
        // std::sort needs a comparison that never calls equal titles less than each other. With
        // one that does, its behaviour is undefined and it may run past the ends of the list.
        std::sort(titles.begin(), titles.end(), workshopTitleLess);
        EXPECT_EQ(titles, sorted[i]);
    }
    // A strict weak ordering: nothing is less than itself, and a prefix is not equal to its
    // longer title.
    EXPECT_FALSE(workshopTitleLess(L"A", L"A"));
    // The two directions are checked as a pair, since a comparison answering true to both would
    // break the sort.
    EXPECT_TRUE(workshopTitleLess(L"A", L"ab"));
    EXPECT_FALSE(workshopTitleLess(L"ab", L"A"));
}

} // namespace
