// A player's level archive is read only after its directory passed the checks; previews are
// judged by their header; titles sort as the list shows them.
#include "common/TestZip.h"
#include "levels/WorkshopZip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using test::jpegHeader;
using test::makeZip;
using test::pngHeader;

TEST(WorkshopZipTest, AcceptedArchiveListsItsFilesWhereTheirBytesLie)
{
    const std::string zip = makeZip({{"MyLevel/MyLevel_Main.irr", "<irr_scene/>"}, {"WorkshopSettings.xml", "<a/>"}});
    std::vector<WorkshopZipEntry> entries;
    std::string reason;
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
    cut.erase(good.size() - 22 - 10, 10); // the directory loses its tail; the end record stays
    std::string stretched = good;
    stretched[stretched.size() - 22 + 12] = '\x7f'; // the directory claims more than the file holds
    struct Case
    {
        const char* what;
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
        EXPECT_TRUE(entries.empty());
    }
    // Sizes add up against the archive's total limit.
    WorkshopZipLimits small;
    small.maxTotalSize = 15;
    std::vector<WorkshopZipEntry> entries;
    std::string reason;
    EXPECT_FALSE(scanWorkshopZipBytes(makeZip({{"a", "0123456789"}, {"b", "0123456789"}}), entries, reason, small));
    EXPECT_TRUE(scanWorkshopZipBytes(makeZip({{"a", "0123456789"}}), entries, reason, small));
}

TEST(WorkshopZipTest, PreviewPicturesAreJudgedByTheirHeader)
{
    std::uint32_t width = 0, height = 0;
    ASSERT_TRUE(readPreviewImageSize(jpegHeader(640, 360), width, height));
    EXPECT_EQ(width, 640u);
    EXPECT_EQ(height, 360u);
    struct Case
    {
        const char* what;
        std::string header;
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
    const std::vector<std::vector<std::wstring>> lists = {{L"gamma", L"Alpha", L"beta"}, {L"AC", L"A", L"AB"}};
    const std::vector<std::vector<std::wstring>> sorted = {{L"Alpha", L"beta", L"gamma"}, {L"A", L"AB", L"AC"}};
    for (std::size_t i = 0; i < lists.size(); ++i) {
        std::vector<std::wstring> titles = lists[i];
        std::sort(titles.begin(), titles.end(), workshopTitleLess);
        EXPECT_EQ(titles, sorted[i]);
    }
    // A strict weak ordering: nothing is less than itself, and a prefix is not equal to its
    // longer title.
    EXPECT_FALSE(workshopTitleLess(L"A", L"A"));
    EXPECT_TRUE(workshopTitleLess(L"A", L"ab"));
    EXPECT_FALSE(workshopTitleLess(L"ab", L"A"));
}

} // namespace
