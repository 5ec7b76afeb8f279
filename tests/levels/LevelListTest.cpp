/*
 * Checks how the level list file turns into entries and how paths are then looked up in them. One
 * test writes a small list, loads it into the list that getLevelList returns, and asks for the
 * first level, the count, titles and display names. It ends by loading a list that does not exist.
 * The list is shared by the whole process, so the fixture empties it after each test.
 */
#include "LevelTestSupport.h"

#include "levels/LevelList.h"

#include <gtest/gtest.h>

using namespace irr;

namespace {

class LevelListTest : public test::LevelFixture
{
protected:
    void TearDown() override
    {
        // Cleared before the base fixture goes, since the list would otherwise carry its entries
        // into the next test.
        getLevelList().clear();
        LevelFixture::TearDown();
    }
};

TEST_F(LevelListTest, EntriesGiveTitlesFirstLevelAndTheListedCount)
{
    const std::string file = tmp().write(
        "Levels.xml", "<?xml version=\"1.0\"?>\n<Levels>\n"
                      "<Level path=\"Content/Levels/Intro.irr\" title=\"Ïntro\" isHidden=\"1\" isFirstLevel=\"1\" />\n"
                      "<Level path=\"Content/Levels/Big_Camp.irr\" title=\"The Camp\" devBestTime=\"61.5\" "
                      "description=\"Home\" menuPreview=\"/etc/passwd\" />\n"
                      "<Level path=\"../../escape.irr\" title=\"Nope\" />\n"
                      "<Other path=\"Content/Levels/Other.irr\" />\n"
                      "<Level path=\"Content/Levels/Beach.irr\" devBestTime=\"nan\" />\n</Levels>\n");
    loadLevelList(file.c_str());
    std::vector<LevelEntry>& list = getLevelList();
    ASSERT_EQ(list.size(), 3u) << "the path outside Content/ is left out";
    EXPECT_TRUE(logHas("../../escape.irr"));
    EXPECT_EQ(getFirstLevelPath(), "Content/Levels/Intro.irr") << "a hidden first entry still counts";
    // Three entries are kept, but the hidden Intro is not counted, which leaves Big_Camp and
    // Beach.
    EXPECT_EQ(countListedLevels(), 2);
    EXPECT_FLOAT_EQ(list[1].devBestTime, 61.5f);
    EXPECT_EQ(list[1].menuPreview, "") << "an unsafe preview path is dropped";
    // The file says "nan" here, and a time that is no finite number is read as zero.
    EXPECT_EQ(list[2].devBestTime, 0.0f);
    EXPECT_EQ(list[1].kind, 2);

    struct Case
    {
        const wchar_t* path;
        const wchar_t* title;
    };
    // The look-up ignores case. A path that is not listed falls back to its file name without
    // folder and extension, while a listed entry without a title gives an empty string.
    const Case cases[] = {
        {L"Content/Levels/Big_Camp.irr", L"The Camp"},
        {L"content/levels/big_camp.IRR", L"The Camp"},
        {L"Content/Levels/Un_listed.irr", L"Un_listed"},
        {L"Content/Levels/Beach.irr", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::wstring(getLevelTitle(c.path).c_str()), std::wstring(c.title)) << c.path;
    // Both are values: a second call does not change the first answer.
    const core::stringw first = getLevelTitle(L"a/First.irr");
    getLevelTitle(L"b/Second.irr");
    EXPECT_EQ(first, L"First");
    EXPECT_EQ(LevelManager::getLevelDisplayName("Content/Levels/Beach.irr"), "Beach");
    EXPECT_EQ(LevelManager::getLevelDisplayName("Content/Levels/Big_Camp.irr"), "The Camp");
    // Unlike getLevelTitle, the display name also fills in for an empty title and turns
    // underscores into spaces.
    EXPECT_EQ(LevelManager::getLevelDisplayName("Content/Levels/Un_listed.irr"), "Un listed");

    loadLevelList(tmp().file("Missing.xml").c_str());
    EXPECT_TRUE(getLevelList().empty());
    EXPECT_EQ(getFirstLevelPath(), "");
}

} // namespace
