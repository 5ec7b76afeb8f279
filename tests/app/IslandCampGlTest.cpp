// The island's camp played in the whole game on OpenGL, by keys: with a Bunlet in the pack the
// player walks up the trail to Wembick, whose talk starts his quest (its banner, its objective
// on the HUD); the feed key at him and "Menu Confirm" on the feeding screen feed him the Bunlet,
// which changes one of his parts and completes the quest; the path east saves at the
// checkpoint stone, "Continue" reads the camp back from it with all of that kept, and the gate
// leads back to the forest. Every wait is bounded by game time.
#include "FirstPersonGame.h"
#include "content/scene/LevelSerializer.h"
#include "core/attributes/AttributeSet.h"
#include "gameplay/BlorvinObject.h"
#include "gameplay/Quest.h"
#include "gameplay/QuestManager.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIMenuButton.h"
#include "hud/GUIHud.h"
#include "hud/dialogue/GUIDialogue.h"
#include "levels/SaveManager.h"
#include "menus/FeedingScreen.h"
#include "menus/MainMenuScreen.h"
#include "objects/CheckpointObject.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using namespace irr;

constexpr const char* kCamp = "Content/Levels/Camp.irr";
constexpr const char* kForest = "Content/Levels/Forest_Inner.irr";
constexpr const char* kCampLines = "Content/Language/English/Subtitles/Camp.xml";
constexpr const char* kBunlet = "Content/Definitions/Bugs/Bunlet.xml";
constexpr const char* kStrawberry = "Content/Definitions/Bugs/Strawberry.xml";
constexpr const char* kWembickDefinition = "Content/Definitions/Blorvins/Wembick.xml";
constexpr const char* kQuest = "CampHungryWembick";
constexpr const char* kResident = "Wembick";

class IslandCampGlTest : public test::FirstPersonGameTest
{
protected:
    IslandCampGlTest() { m_level = kCamp; }
    void SetUp() override
    {
        FirstPersonGameTest::SetUp();
        if (HasFatalFailure())
            return;
        // What the forest gives: one caught Bunlet in the pack, beside the clearing's strawberry.
        saves()->addInventoryCount(kBunlet, 1);
        saves()->addInventoryCount(kStrawberry, 1);
        steps(2);
    }

    static SaveManager* saves() { return game.getSaveManager(); }
    static QuestManager* quests() { return game.getQuestManager(); }
    static GUIHud* hud() { return GUIHud::instance; }
    static BlorvinObject* resident() { return asBlorvin(smgr()->getSceneNodeFromName(kResident)); }
    static int questState() { return quests()->getQuestState(kQuest); }
    static std::wstring questTitle() { return quests()->findQuestByName(kQuest)->title.c_str(); }
    static std::wstring textOf(GUIFreeTypeText* text) { return text ? std::wstring(text->getText()) : L""; }
    static std::string saved(int category, const char* name)
    {
        AttributeSet* set = saves()->getCategory(category);
        return set && set->existsAttribute(name) ? set->getAttributeAsString(name).c_str() : "";
    }
    static core::vector3df at(const char* name)
    {
        scene::ISceneNode* node = smgr()->getSceneNodeFromName(name);
        return node ? node->getAbsolutePosition() : core::vector3df();
    }
    // Looks towards the point at eye height.
    void face(core::vector3df point)
    {
        point.Y = playerCamera()->getAbsolutePosition().Y;
        lookAt(point);
        steps(2);
    }
    // Holds "Walk Forward" until done answers true or the game time runs out.
    bool walkUntil(const std::function<bool()>& done, double s)
    {
        postKey(KEY_KEY_W, true);
        const bool reached = stepUntil(done, s);
        postKey(KEY_KEY_W, false);
        steps(2);
        return reached;
    }
    void press(EKEY_CODE key)
    {
        postKey(key, true);
        steps(2);
        postKey(key, false);
        steps(2);
    }
    static bool feedingShown()
    {
        FeedingScreen* screen = FeedingScreen::getInstance();
        return screen && screen->isShown();
    }
};

TEST_F(IslandCampGlTest, TheTalkFeedingCheckpointAndGatePlayByKeys)
{
    ASSERT_NE(resident(), nullptr) << "Wembick's class makes the resident";
    ASSERT_NE(quests()->findQuestByName(kQuest), nullptr) << "the quest file lists the camp's quest";
    ASSERT_EQ(saves()->getInventoryCount(kBunlet), 1);
    EXPECT_LT(questState(), QS_Active);
    EXPECT_FALSE(saves()->isScanned(kWembickDefinition));
    EXPECT_FALSE(saves()->hasAutoSave());

    // 1. From the trail's end the player walks north into the strip before Wembick: his lines
    // play, the quest turns active with its banner and heads the HUD's objective panel.
    EXPECT_LT(player()->getAbsolutePosition().Z, at("TalkToWembick").Z - 3.0f) << "the player starts down the trail";
    face(at(kResident));
    bool bannerShown = false;
    ASSERT_TRUE(walkUntil(
        [&] {
            bannerShown = bannerShown || (hud()->getQuestHolder()->isVisible() && textOf(hud()->getQuestText2()) == questTitle());
            return questState() == QS_Active;
        },
        10.0))
        << "walking up the trail starts the talk and the quest";
    GUIDialogue* dialogue = GUIDialogue::instance;
    ASSERT_NE(dialogue, nullptr);
    EXPECT_TRUE(stepUntil([&] { return dialogue->isLineActive(kCampLines, 1); }, 2.0)) << "his greeting plays";
    EXPECT_NE(textOf(dialogue->getRowText(0)).find(L"forest"), std::wstring::npos) << "with its subtitle";
    bannerShown = bannerShown || stepUntil([&] {
        return hud()->getQuestHolder()->isVisible() && textOf(hud()->getQuestText2()) == questTitle();
    }, 3.0);
    EXPECT_TRUE(bannerShown) << "the banner announces the quest";
    EXPECT_EQ(std::string(saves()->getPinnedQuest().c_str()), kQuest);
    EXPECT_EQ(textOf(hud()->getActiveQuestTitle()), questTitle()) << "the quest heads the panel";
    EXPECT_EQ(textOf(hud()->getActiveQuestTask(0)).rfind(L"Feed Wembick the Bunlet you caught", 0), 0u)
        << "its objective is listed";
    EXPECT_TRUE(saves()->isScanned(kWembickDefinition)) << "the journal learns him";
    ASSERT_TRUE(stepUntil([&] { return !dialogue->isBusy(); }, 10.0)) << "the talk ends";

    // 2. The feed key aimed at him opens the feeding screen; the Bunlet chosen by "Menu Confirm"
    // leaves the pack and becomes one of his parts, and the quest completes.
    std::string partsBefore;
    {
        core::stringc text;
        saves()->getBlorvinString(kResident, text);
        partsBefore = text.c_str();
    }
    const core::vector3df him = resident()->getAbsolutePosition();
    player()->teleport(core::vector3df(him.X, 1.65f, him.Z - 7.5f));
    steps(2);
    lookAt(resident()->getTransformedBoundingBox().getCenter());
    seconds(1.0);
    for (int i = 0; i < 3 && !FeedingScreen::getInstance(); ++i)
        press(KEY_KEY_F);
    ASSERT_NE(FeedingScreen::getInstance(), nullptr) << "the feed key at Wembick opens the feeding screen";
    ASSERT_TRUE(stepUntil(feedingShown, 5.0)) << "the intro ends";
    FeedingScreen* screen = FeedingScreen::getInstance();
    ASSERT_EQ(screen->getCreatureOptions().size(), 2u) << "the Bunlet and the strawberry are offered";
    // The focus moves right until it rests on the Bunlet.
    auto bunletFocused = [screen] {
        const int focused = screen->getFocusedOptionIndex();
        const auto& options = screen->getCreatureOptions();
        return focused >= 0 && focused < static_cast<int>(options.size()) && options[focused]->isEnabled()
               && options[focused]->getData() == kBunlet;
    };
    for (int i = 0; i < 4 && !bunletFocused(); ++i)
        press(KEY_RIGHT);
    ASSERT_TRUE(bunletFocused()) << "the Bunlet's option takes the focus";
    press(KEY_RETURN);
    EXPECT_EQ(saves()->getInventoryCount(kBunlet), 0) << "the Bunlet leaves the pack";
    EXPECT_EQ(saves()->getInventoryCount(kStrawberry), 1);
    ASSERT_TRUE(stepUntil([] { return FeedingScreen::getInstance() == nullptr; }, 12.0))
        << "the met quest closes the screen once he has eaten";
    bool completionShown = false;
    EXPECT_TRUE(stepUntil(
        [&] {
            completionShown = completionShown
                              || (hud()->getQuestHolder()->isVisible() && textOf(hud()->getQuestText()) == questTitle());
            return questState() == QS_Completed && completionShown;
        },
        6.0))
        << "the quest completes and its banner shows";
    EXPECT_EQ(questState(), QS_Completed);
    core::stringc parts, history;
    saves()->getBlorvinString(kResident, parts);
    saves()->getBlorvinHistory(kResident, history);
    EXPECT_NE(std::string(parts.c_str()), partsBefore) << "one of his parts changed";
    EXPECT_NE(std::string(parts.c_str()).find("Bunlet"), std::string::npos) << parts.c_str();
    EXPECT_NE(std::string(history.c_str()).find("Bunlet"), std::string::npos) << "his history keeps the Bunlet";
    EXPECT_FALSE(saved(SC_BlorvinLimbs, "WembickUnlockedLimbs").empty()) << "his limbs are saved";

    // 3. East along the path: the checkpoint stone saves the camp as the slot's resume point.
    seconds(1.0);
    face(at("CampCheckpoint"));
    LevelManager* levels = game.getLevelManager();
    auto* checkpoint = named<CheckpointObject>("CampCheckpoint");
    ASSERT_NE(checkpoint, nullptr);
    ASSERT_TRUE(walkUntil([&] { return checkpoint->isCheckpointSaved(); }, 10.0)) << "the stone is reached";
    ASSERT_TRUE(stepUntil([&] { return !levels->isSavingCheckpoint() && checkpoint->isActiveCheckpoint(); }, 10.0));
    EXPECT_TRUE(saves()->hasAutoSave());
    EXPECT_EQ(std::string(saves()->getAutoSavePath().c_str()), kCamp) << "Continue returns to the camp";
    EXPECT_EQ(levels->getSerializer()->getCheckpoint(), checkpoint);
    std::error_code error;
    EXPECT_GT(std::filesystem::file_size(saves()->getCheckpointPath().c_str(), error), 0u)
        << "the checkpoint's scene is on disk: " << saves()->getCheckpointPath().c_str();

    EXPECT_FALSE(saved(SC_Quests, kQuest).empty()) << "the save keeps the quest";

    // 4. "Continue" resumes at the checkpoint: the camp again, the quest done, his new part on
    // him and the pack as it was saved.
    core::stringc resume;
    ASSERT_TRUE(MainMenuScreen::findContinuePath(resume));
    EXPECT_EQ(std::string(resume.c_str()), std::string(saves()->getCheckpointPath().c_str()));
    // A node made after the save tells the scene read back from the checkpoint from this one.
    smgr()->addEmptySceneNode(nullptr, -1)->setName("MadeAfterTheSave");
    ASSERT_EQ(levels->getLoadingScreen()->queueLevelChange(nullptr, resume.c_str(), true, true), 0);
    ASSERT_TRUE(stepUntil(
        [&] {
            return !smgr()->getSceneNodeFromName("MadeAfterTheSave") && settled() && player()
                   && player()->hasLinkedPrefab();
        },
        30.0))
        << "the camp loads from its checkpoint: " << levels->getLevelPath().c_str();
    playerCamera()->setLookSensitivity(0.0f);
    seconds(1.0);
    EXPECT_EQ(questState(), QS_Completed);
    EXPECT_EQ(saves()->getInventoryCount(kBunlet), 0);
    ASSERT_NE(resident(), nullptr);
    bool carriesBunlet = false;
    for (s32 slot = 0; slot < BPS_COUNT; ++slot)
        carriesBunlet = carriesBunlet || resident()->isPartTransformedTo(slot, kBunlet);
    EXPECT_TRUE(carriesBunlet) << "his Bunlet part is back on him";
    auto* restored = named<CheckpointObject>("CampCheckpoint");
    ASSERT_NE(restored, nullptr);
    EXPECT_TRUE(restored->isActiveCheckpoint());

    // 5. On through the gate: the level ends towards the forest clearing.
    face(at("ExitToForest"));
    EXPECT_TRUE(walkUntil(
        [&] { return levels->isLevelChangePending() || levels->isLoading() || levels->getLevelPath() != kCamp; }, 10.0))
        << "the gate ends the level";
    EXPECT_TRUE(stepUntil([&] { return levels->getLevelPath() == kForest && !levels->isLoading(); }, 30.0))
        << "the forest clearing follows: " << levels->getLevelPath().c_str();
}

} // namespace
