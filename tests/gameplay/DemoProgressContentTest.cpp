/*
 * Loads the demo's content through the same loaders that the game code offers and checks that
 * names, counts and paths the code relies on are there. It goes from the creatures with their
 * sticker images to the challenges, ties, level list and quests. One definition cache serves both
 * the creature list and the quest managers. The paths are relative, so the result depends on the
 * working directory.
 */
#include "core/attributes/TextCodec.h"
#include "gameplay/Challenges.h"
#include "gameplay/QuestManager.h"
#include "gameplay/TieRegistry.h"
#include "levels/CreatureList.h"
#include "levels/LevelList.h"

#include "content/scene/DefinitionCache.h"
#include "core/attributes/AttributeSet.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>

using namespace irr;

namespace {

// The demo's own files, read from the repository (the tests' working directory).
TEST(DemoProgressContent, EveryFileLoadsWithWhatTheCodeExpects)
{
    DefinitionCache definitions;
    core::array<core::stringc> creatures;
    listCreatureDefinitions(definitions, creatures);
    ASSERT_GE(creatures.size(), 12u);
    for (u32 i = 0; i < creatures.size(); ++i) {
        Definition* creature = definitions.get(creatures[i]);
        ASSERT_NE(creature, nullptr) << creatures[i].c_str();
        const core::stringc sticker = creature->attributes->getAttributeAsString("StickerPath");
        std::ifstream file(sticker.c_str(), std::ios::binary);
        ASSERT_TRUE(file) << sticker.c_str();
        // The first 20 bytes are read as five 32-bit words, so the height is at offset 12 and the
        // width at 16. The zeros make a file that is too short fail the size checks.
        std::uint32_t header[5] = {};
        file.read(reinterpret_cast<char*>(header), sizeof(header));
        EXPECT_EQ(header[3], 256u) << sticker.c_str(); // height
        EXPECT_EQ(header[4], 256u) << sticker.c_str(); // width
    }

    Challenges challenges(nullptr, nullptr, nullptr);
    challenges.load(Challenges::kChallengesPath);
    EXPECT_EQ(challenges.getAchievementCount(), 26);
    for (const char* stat : {"TiesCollected", "MunchkitsCaptured", "BossesCaptured", "BlorvinsReturned",
                             "BlorvinsInterviewed", "BlorvinsFullyTranformed", "VideosWatched", "HodrickDonations"})
        EXPECT_NE(challenges.findStat(stat), nullptr) << stat;

    TieRegistry ties;
    ties.load(TieRegistry::kCollectPath);
    EXPECT_FALSE(ties.getTies().empty());

    loadLevelList();
    EXPECT_EQ(getFirstLevelPath(), "Content/Levels/Church_DemoControls.irr");
    EXPECT_GE(countListedLevels(), 2);
    for (const LevelEntry& entry : getLevelList())
        EXPECT_TRUE(std::ifstream(entry.path.c_str()).good()) << entry.path.c_str();
    // The list is shared state behind a function, so it is emptied for the tests that follow.
    getLevelList().clear();

    for (const char* language : {"English", "Russian"}) {
        QuestManager quests(nullptr, &definitions);
        quests.load((std::string("Content/Language/") + language + "/Quests.xml").c_str());
        EXPECT_GE(quests.getQuestCount(), 5) << language;
        // The quest is looked up by the same name in both languages, so a translation must leave
        // that name alone.
        const Quest* sweets = quests.findQuestByName("QuendleGoToCamp");
        ASSERT_NE(sweets, nullptr);
        EXPECT_EQ(sweets->parts[0].kind, QPK_HeldItems);
        EXPECT_GE(sweets->parts[0].requiresList.size(), 3u) << "the sweet creatures of the list";
    }
}

} // namespace
