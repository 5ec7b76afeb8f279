// The island's camp in the windowless game for a player who picked Russian: Wembick's talk,
// his quest on the HUD and the camp's other texts come in Russian.
#include "StepClock.h"
#include "app/Game.h"
#include "core/RunState.h"
#include "core/language/LanguageManager.h"
#include "gameplay/PlayerObject.h"
#include "gameplay/QuestManager.h"
#include "gui/GUIFreeTypeText.h"
#include "hud/GUIHud.h"
#include "hud/dialogue/GUIDialogue.h"
#include "sound/SubtitleTable.h"

#include <ISceneManager.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using namespace irr;

constexpr const char* kCamp = "Content/Levels/Camp.irr";
// The path names the English file even for a Russian player: it serves as the key to the lines,
// and the text found under it is the translated one.
constexpr const char* kCampLines = "Content/Language/English/Subtitles/Camp.xml";
constexpr const char* kQuest = "CampHungryWembick";

class IslandCampGameTest : public test::SteppedLevelGameTest
{
protected:
    // The game's captured output is shown only for a failed test, and before the base class takes
    // the game down.
    void TearDown() override
    {
        if (HasFailure())
            std::cerr << printed();
        SteppedLevelGameTest::TearDown();
    }
    static PlayerObject* player() { return runState().getPlayer(0); }
    // Returns its own copy of the text, so the result does not depend on the language manager's
    // string.
    static std::wstring localized(const wchar_t* key)
    {
        return game.getLanguageManager()->getLocalizedText(key).c_str();
    }
};

TEST_F(IslandCampGameTest, PlaysItsTalkAndQuestInRussian)
{
    enterLevel(kCamp, "", 73, [] { game.getSettings()->setString("Game_Language", L"Russian"); });
    // The wait ends as soon as the player has its prefab, or after 5 seconds at the latest; the
    // player is null until the level has one.
    stepUntil([] { return player() && player()->hasLinkedPrefab(); }, 5.0);
    ASSERT_NE(player(), nullptr);

    // The texts the camp adds, translated.
    const SubtitleEntry* greeting = findSubtitle(kCampLines, 1);
    const SubtitleEntry* plea = findSubtitle(kCampLines, 2);
    ASSERT_TRUE(greeting && plea) << "the subtitle list names the camp's lines";
    // Searching backwards from position 0 can match only at the start, so the result is 0 for a
    // text that begins this way and npos otherwise.
    EXPECT_EQ(std::wstring(greeting->text.c_str()).rfind(L"Вот и ты!", 0), 0u);
    EXPECT_EQ(std::wstring(plea->text.c_str()).rfind(L"У меня с самого завтрака", 0), 0u);
    EXPECT_EQ(localized(L"$LevelCamp"), L"Лагерь");
    // A word stem is searched for, so the check holds whichever case ending the sentence gives it.
    EXPECT_NE(localized(L"$InterviewNotesWembick").find(L"мельниц"), std::wstring::npos);

    // Stepping in front of Wembick: his greeting in Russian, his quest at the head of the HUD.
    scene::ISceneNode* zone = game.getSceneManager()->getSceneNodeFromName("TalkToWembick");
    ASSERT_NE(zone, nullptr);
    // Only X and Z come from the zone; the height is set apart, so the zone's own height does not
    // lift or sink the player.
    player()->teleport(core::vector3df(zone->getAbsolutePosition().X, 1.65f, zone->getAbsolutePosition().Z));
    GUIDialogue* dialogue = GUIDialogue::instance;
    ASSERT_NE(dialogue, nullptr);
    ASSERT_TRUE(stepUntil([&] { return dialogue->isLineActive(kCampLines, 1); }, 3.0)) << "the talk starts";
    // The whole row must match here, so a reworded greeting or a different row break fails the
    // test.
    EXPECT_EQ(std::wstring(dialogue->getRowText(0)->getText()), L"Вот и ты! Я учуял запах леса");
    QuestManager* quests = game.getQuestManager();
    ASSERT_TRUE(stepUntil([&] { return quests->getQuestState(kQuest) == QS_Active; }, 2.0));
    // The condition is never true, so this runs its full 0.3 seconds and gives the HUD time to
    // show the quest that has just become active.
    stepUntil([] { return false; }, 0.3);
    ASSERT_NE(GUIHud::instance, nullptr);
    EXPECT_EQ(std::wstring(GUIHud::instance->getActiveQuestTitle()->getText()), L"Голодный Вембик");
    EXPECT_EQ(std::wstring(GUIHud::instance->getActiveQuestTask(0)->getText()).rfind(L"Накормить Вембика", 0), 0u);
}

} // namespace
