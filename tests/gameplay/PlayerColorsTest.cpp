// The hand colours read from the player definition on disk.
#include "common/ProcessScope.h"
#include "content/scene/DefinitionCache.h"
#include "gameplay/PlayerColors.h"
#include "gameplay/PlayerObject.h"
#include "levels/LevelTestSupport.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace irr;

namespace {

// Checks the table of hand colours that loadPlayerColors fills from the numbered ColorN and
// ColorPathN attributes of the player definition. The table outlives a single test, so the fixture
// clears it on the way in and on the way out. The tests write a definition into a temporary folder
// that serves as the working directory, load it through a definition cache, and read back the
// count, colours and paths by zero-based index. A test that rewrites the file also clears the
// cache before the new content is read.
class PlayerColorsTest : public test::LevelFixture
{
protected:
    void SetUp() override
    {
        LevelFixture::SetUp();
        // The definition is found by a relative path, so the working directory has to change
        // before a test loads anything.
        m_cwd = std::make_unique<test::ScopedWorkingDirectory>(tmp().path());
        clearPlayerColors();
    }
    void TearDown() override
    {
        clearPlayerColors();
        m_cwd.reset();
        LevelFixture::TearDown();
    }

    // Colour n is 0xFF0000nn; its path "Content/Textures/Hands/<n>" unless given.
    void writePlayerDefinition(const std::vector<int>& numbers, const std::string& extra = "")
    {
        std::string text = "<?xml version=\"1.0\"?>\n<Definition>\n";
        for (int n : numbers) {
            // Six fixed digits, two for the number and the terminator take 9 of the 16 characters.
            // The number is padded to two hex digits: 1 gives ff000001 and 12 gives ff00000c.
            char colour[16];
            std::snprintf(colour, sizeof colour, "ff0000%02x", n);
            text += "<Attribute type=\"color\" name=\"Color" + std::to_string(n) + "\" value=\"" + colour + "\" />\n";
            text += "<Attribute type=\"string\" name=\"ColorPath" + std::to_string(n)
                    + "\" value=\"Content/Textures/Hands/" + std::to_string(n) + "\" />\n";
        }
        tmp().write(PlayerObject::kDefinitionPath, text + extra + "</Definition>\n");
    }

    DefinitionCache m_definitions;
    std::unique_ptr<test::ScopedWorkingDirectory> m_cwd;
};

TEST_F(PlayerColorsTest, TheNumberingStopsAtTheFirstGapAndAtTen)
{
    const struct
    {
        std::vector<int> numbers;
        int count;
    } cases[] = {
        {{1, 2, 3, 5}, 3},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 10},
        {{2, 3}, 0},
        {{1}, 1},
    };
    for (const auto& c : cases) {
        // A filled table is not read again, so without this call the second case would still see
        // the three colours of the first.
        clearPlayerColors();
        m_definitions.clear();
        writePlayerDefinition(c.numbers);
        loadPlayerColors(&m_definitions);
        EXPECT_EQ(getPlayerColorCount(), c.count) << c.numbers.size();
        for (int i = 0; i < c.count; ++i) {
            // Index i holds number i + 1, so index 0 is 0xFF000001.
            EXPECT_EQ(getPlayerColor(i).color, 0xFF000000u + static_cast<u32>(i + 1));
            EXPECT_STREQ(getPlayerColorPath(i).c_str(), ("Content/Textures/Hands/" + std::to_string(i + 1)).c_str());
        }
    }
}

TEST_F(PlayerColorsTest, OutsideTheTableIsOpaqueBlackWithNoPath)
{
    writePlayerDefinition({1, 2, 3});
    loadPlayerColors(&m_definitions);
    // With three entries, 3 is the first index past the end, -1 lies below the table and 10 is
    // past even a full one.
    for (int index : {3, -1, 10}) {
        EXPECT_EQ(getPlayerColor(index).color, 0xFF000000u) << index;
        EXPECT_STREQ(getPlayerColorPath(index).c_str(), "") << index;
    }
    // The table stays once filled: a changed file is not read again.
    m_definitions.clear();
    writePlayerDefinition({1, 2, 3, 4, 5});
    loadPlayerColors(&m_definitions);
    EXPECT_EQ(getPlayerColorCount(), 3);
}

TEST_F(PlayerColorsTest, AMissingDefinitionLeavesTheTableEmptyUntilItAppears)
{
    // No definition has been written yet. The failed load must not count as a filled table, or the
    // read further down would find nothing.
    loadPlayerColors(&m_definitions);
    EXPECT_EQ(getPlayerColorCount(), 0);
    EXPECT_EQ(getPlayerColor(0).color, 0xFF000000u);
    // Through the level manager's cache, once the definition exists.
    LevelManager& levels = makeLevels(false);
    writePlayerDefinition({1, 2});
    levels.getDefinitionCache()->clear();
    // Nobody calls loadPlayerColors here: asking for a colour fills the empty table by itself.
    EXPECT_EQ(getPlayerColor(1).color, 0xFF000002u);
    EXPECT_EQ(getPlayerColorCount(), 2);
}

TEST_F(PlayerColorsTest, ARefusedColourPathIsLoggedAndLeftEmpty)
{
    writePlayerDefinition({1}, "<Attribute type=\"color\" name=\"Color2\" value=\"ff00ff00\" />\n"
                               "<Attribute type=\"string\" name=\"ColorPath2\" value=\"../../etc/hands\" />\n"
                               "<Attribute type=\"color\" name=\"Color3\" value=\"ffff0000\" />\n"
                               "<Attribute type=\"string\" name=\"ColorPath3\" value=\"/usr/share/hands\" />\n");
    // Cleared so that the count of two below covers only messages from this load.
    m_log.clear();
    loadPlayerColors(&m_definitions);
    // A refused path does not end the numbering, and its colour is still taken.
    ASSERT_EQ(getPlayerColorCount(), 3);
    EXPECT_STREQ(getPlayerColorPath(0).c_str(), "Content/Textures/Hands/1");
    EXPECT_STREQ(getPlayerColorPath(1).c_str(), "");
    EXPECT_STREQ(getPlayerColorPath(2).c_str(), "");
    EXPECT_EQ(getPlayerColor(1).color, 0xFF00FF00u);
    ASSERT_EQ(m_log.size(), 2u);
    for (const char* attribute : {"ColorPath2", "ColorPath3"})
        EXPECT_TRUE(logHas(attribute) && logHas("Content/Definitions/Player.xml")) << attribute;
}

} // namespace
