// A player's level archive describes itself in its settings, or gets the entry its file name
// gives; paths that would leave the game's folder are not taken.
#include "levels/WorkshopLevel.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks how a level entry is built, first from the archive's file name alone and then from its
// settings XML. The second test takes the name-derived entry as its expected result for refused
// settings, so it relies on the first test to pin what that entry holds. Each settings row is
// parsed against the same file name, Cave.zip.
TEST(WorkshopLevelTest, DefaultEntryComesFromTheFileName)
{
    const WorkshopLevel level = defaultWorkshopLevel(L"MyLevel.ZIP");
    EXPECT_EQ(level.archivePath, L"Content/Workshop/MyLevel.ZIP");
    EXPECT_EQ(level.levelFilePath, L"Content/Workshop/MyLevel/MyLevel_Main.irr");
    EXPECT_EQ(level.imageFilePath, L"Content/Workshop/MyLevel/WorkshopPreview.jpg");
    EXPECT_EQ(level.title, L"MyLevel");
}

TEST(WorkshopLevelTest, SettingsNameTheLevelOrFallBackToTheDefault)
{
    const std::wstring file = L"Cave.zip";
    // Rows without a ZipFilePath tell the two outcomes apart. Settings that parse leave the
    // archive path empty, while a refused path or cut XML brings back the whole default entry,
    // archive path included.
    const WorkshopLevel fallback = defaultWorkshopLevel(file);
    struct Case
    {
        const char* what;
        std::string xml;
        // The archive path follows the file name and not the element's text: the first row says x
        // there and still expects Content/Workshop/Cave.zip.
        std::wstring archive, level, image, title;
    } cases[] = {
        {"all of it, backslashes turned",
         "<WorkshopSettings><ZipFilePath>x</ZipFilePath><LevelFilePath>Content\\Workshop\\Cave\\Deep.irr"
         "</LevelFilePath><ImageFilePath>Content/Workshop/Cave/Shot.png</ImageFilePath><Title>The Cave</Title>"
         "<Description>ignored</Description></WorkshopSettings>",
         L"Content/Workshop/Cave.zip", L"Content/Workshop/Cave/Deep.irr", L"Content/Workshop/Cave/Shot.png",
         L"The Cave"},
        {"no ZipFilePath: no archive path", "<WorkshopSettings><Title>T</Title></WorkshopSettings>", L"", L"", L"",
         L"T"},
        {"names compared exactly", "<WorkshopSettings><title>T</title></WorkshopSettings>", L"", L"", L"", L""},
        {"a level above the folder", "<S><LevelFilePath>../Save/x.irr</LevelFilePath></S>", fallback.archivePath,
         fallback.levelFilePath, fallback.imageFilePath, fallback.title},
        {"an image from the root", "<S><ImageFilePath>\\etc\\x.png</ImageFilePath></S>", fallback.archivePath,
         fallback.levelFilePath, fallback.imageFilePath, fallback.title},
        {"no XML", "<S><Title>cut", fallback.archivePath, fallback.levelFilePath, fallback.imageFilePath,
         fallback.title},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const WorkshopLevel level = readWorkshopSettings(c.xml, file);
        EXPECT_EQ(level.archivePath, c.archive);
        EXPECT_EQ(level.levelFilePath, c.level);
        EXPECT_EQ(level.imageFilePath, c.image);
        EXPECT_EQ(level.title, c.title);
    }
}

} // namespace
