// The dialogue screen as the started game makes and wires it: the screen under the GUI root,
// what it asks of the Game, the subtitle table's look at the levels and quests, a level start
// rebuilding the table, and the player's, residents', camera's and input's questions answered
// from the real screen.
#include "ClassLevelGameTest.h"
#include "app/Game.h"
#include "camera/CameraServices.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "gameplay/PlayerObject.h"
#include "gameplay/PlayerServices.h"
#include "gameplay/QuestManager.h"
#include "gameplay/ResidentServices.h"
#include "gui/RecordingDialogue.h"
#include "gui/ScreenManager.h"
#include "hud/HudServices.h"
#include "hud/dialogue/GUIDialogue.h"
#include "input/InputManager.h"
#include "levels/LevelInfo.h"
#include "levels/LevelManager.h"
#include "sound/SubtitleEntry.h"
#include "sound/SubtitleTable.h"

#include <IGUIEnvironment.h>
#include <IrrlichtDevice.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// The tests compare two routes to the same answer: what a free service accessor such as
// playerServices() or hudServices() returns, and what the Game's own managers or the dialogue
// screen say directly. They either set state on the screen and ask through the services, or swap
// the screen itself and ask again. Tests that need a player or a level's settings write a small
// level and enter it first. The stray entry helpers work on the shared subtitle table, so a
// vanished entry shows that the table was rebuilt.
class DialogueWiringGameTest : public test::ClassLevelGameTest
{
protected:
    // An entry no subtitle file holds: a rebuilt table has lost it.
    static void addStrayEntry()
    {
        // The table takes ownership when the entry is moved in. Collection and id are the pair
        // that hasStrayEntry() searches for, so both places must change together.
        auto entry = std::make_unique<SubtitleEntry>();
        entry->collection = "WiringStray";
        entry->id = 77;
        subtitleTable().getEntries().push_back(std::move(entry));
    }
    static bool hasStrayEntry()
    {
        const SubtitleEntryList& entries = subtitleTable().getEntries();
        return std::any_of(entries.begin(), entries.end(),
                           [](const auto& e) { return e->collection == "WiringStray" && e->id == 77; });
    }
};

TEST_F(DialogueWiringGameTest, StartUpMakesTheScreenAndFillsItsServices)
{
    ScreenManager* screens = game.getScreenManager();
    ASSERT_NE(GUIDialogue::instance, nullptr);
    EXPECT_EQ(screens->getDialogue(), static_cast<DialogueScreenInterface*>(GUIDialogue::instance));
    EXPECT_EQ(GUIDialogue::instance->getParent(), game.getDevice()->getGUIEnvironment()->getRootGUIElement());
    // An Irrlicht object is deleted only when its count reaches zero, so a third reference would
    // be a grab that neither of the two owners releases.
    EXPECT_EQ(GUIDialogue::instance->getReferenceCount(), 2) << "the GUI root and the screen manager, no more";

    const HudServices& hud = hudServices();
    // The lines below call these, so an unset one has to end the test here rather than be called.
    ASSERT_TRUE(hud.isGameBlocked && hud.isChangingLevel && hud.getPlayer);
    EXPECT_EQ(hud.isGameBlocked(), game.isGameBlocked());
    EXPECT_EQ(hud.isChangingLevel(), game.isChangingLevel());
    EXPECT_EQ(hud.getPlayer(-1), nullptr);

    const SubtitleServices& subtitles = subtitleServices();
    EXPECT_EQ(subtitles.definitions, game.getLevelManager()->getDefinitionCache());
    ASSERT_TRUE(subtitles.getQuestCount && subtitles.getQuest && subtitles.getLevelSubtitlePath);
    // Valid indices run from 0 to count - 1, so with three quests index 3 is the first one
    // refused. With no quests the two refusals still hold, and the comparison with the first quest
    // is skipped.
    const irr::s32 count = subtitles.getQuestCount();
    EXPECT_EQ(count, game.getQuestManager()->getQuestCount());
    irr::core::stringc name;
    irr::s32 state = -1;
    irr::s32 stage = -1;
    EXPECT_FALSE(subtitles.getQuest(count, name, state, stage)) << "past the end";
    EXPECT_FALSE(subtitles.getQuest(-1, name, state, stage));
    if (count > 0) {
        const Quest* first = game.getQuestManager()->getQuestAt(0);
        ASSERT_TRUE(subtitles.getQuest(0, name, state, stage));
        EXPECT_EQ(name, first->name);
        EXPECT_EQ(state, first->state);
        EXPECT_EQ(stage, first->getCurrentStage());
    }

    // The options' change of the text mode reaches the screen.
    game.getSettings()->setInt("Game_DialogueText", 1);
    // The screen is read straight after the setting changes, with no game step between, so the
    // change has to arrive within setInt itself. Going to 1 and back to 0 shows that both
    // directions get through.
    EXPECT_EQ(GUIDialogue::instance->getDialogueTextMode(), 1);
    game.getSettings()->setInt("Game_DialogueText", 0);
    EXPECT_EQ(GUIDialogue::instance->getDialogueTextMode(), 0);
}

TEST_F(DialogueWiringGameTest, ALevelStartRebuildsTheTableAndNamesItsCollection)
{
    const std::string level =
        write("WiringSubtitles", "<node type=\"LevelInfo\"><attributes><string name=\"Name\" value=\"Info\" />"
                                 "<path name=\"SubtitlePath\" "
                                 "value=\"Content/Language/English/Subtitles/WiringTalk.xml\" /></attributes></node>\n"
                                     + instance("PlayerStart", 50, "Content/Classes/Player.irr", 0));
    // The entry has to be in place before the level is entered. A start that only appended to the
    // table would leave it there and fail the check below.
    addStrayEntry();
    enter(level.c_str());
    EXPECT_FALSE(hasStrayEntry()) << "the level start read the table again";
    ASSERT_NE(LevelInfo::getCurrent(), nullptr);
    EXPECT_EQ(subtitleServices().getLevelSubtitlePath(), "Content/Language/English/Subtitles/WiringTalk.xml");

    // The level's settings object reaches the table through the screens.
    ASSERT_TRUE(levelInfoServices().loadSubtitles);
    // The level start has already removed the first stray entry, so a new one is needed; without
    // it the last check would pass even if loadSubtitles did nothing.
    addStrayEntry();
    levelInfoServices().loadSubtitles();
    EXPECT_FALSE(hasStrayEntry());
}

TEST_F(DialogueWiringGameTest, ThePlayersQuestionsAreAnsweredByTheScreen)
{
    const std::string level = write("WiringTalkers", instance("PlayerStart", 50, "Content/Classes/Player.irr", 0));
    enter(level.c_str());
    PlayerObject* player = game.getPlayer(0);
    ASSERT_NE(player, nullptr);
    GUIDialogue* dialogue = GUIDialogue::instance;
    ASSERT_NE(dialogue, nullptr);
    EXPECT_EQ(hudServices().getPlayer(0), static_cast<SceneObject*>(player));

    const PlayerServices& players = playerServices();
    const ResidentServices& residents = residentServices();
    ASSERT_TRUE(players.isDialogueBusy && players.isConversationRunning && players.isDialogueChoiceOpen);
    ASSERT_TRUE(residents.isDialogueShown);

    // A line on show makes the dialogue busy for the player, the residents and the
    // notifications alike.
    for (const irr::s32 id : {0, 12}) {
        SCOPED_TRACE(id);
        // Writing the id straight into the main line stands for a line on show without playing
        // one. Id 0 means no line, so all three answers are false; id 12 makes all three true.
        dialogue->getMainLine().entry.id = id;
        EXPECT_EQ(players.isDialogueBusy(), id > 0);
        EXPECT_EQ(residents.isDialogueShown(), id > 0);
        EXPECT_EQ(game.getScreenManager()->isDialogueBusy(), id > 0);
    }
    // The loop ends with id 12, which would leave the dialogue busy for the checks that follow.
    dialogue->getMainLine().entry.id = 0;

    // A conversation runs while it holds the controls.
    dialogue->setControlsEnabled(false);
    // The expected value comes from the screen itself, so this line tests that the two agree. The
    // fixed expectation follows once the controls are given back.
    EXPECT_EQ(players.isConversationRunning(), dialogue->areControlsBlocked());
    dialogue->setControlsEnabled(true);
    EXPECT_FALSE(players.isConversationRunning());

    // Without a choice box the pause key pauses.
    EXPECT_FALSE(players.isDialogueChoiceOpen());
    const InputContextQueries& input = game.getInputManager()->getContextQueries();
    ASSERT_TRUE(input.isPauseKeyClosingMenus);
    EXPECT_FALSE(input.isPauseKeyClosingMenus());

    // The camera reads the player's focus weight and the screen's focus point.
    const CameraServices& cameras = cameraServices();
    ASSERT_TRUE(cameras.getPlayerFocusValue && cameras.getDialogueFocusPoint);
    // The weight is unlike the zero expected for index 3, so an answer that ignored the index
    // would be caught. It is also exact in binary.
    player->setDialogueFocusWeight(-0.875f);
    EXPECT_FLOAT_EQ(cameras.getPlayerFocusValue(0), -0.875f);
    EXPECT_FLOAT_EQ(cameras.getPlayerFocusValue(3), 0.0f);
    player->setDialogueFocusWeight(0.0f);
    // Each route fills its own vector, so a point left unwritten by one cannot be hidden by the
    // other.
    irr::core::vector3df fromCamera;
    irr::core::vector3df fromScreen;
    EXPECT_EQ(cameras.getDialogueFocusPoint(fromCamera), dialogue->getCameraFocusPoint(fromScreen));
    EXPECT_EQ(fromCamera, fromScreen);
}

// The questions go to whichever dialogue the screen manager holds: a recorder in its place
// shows each answer following the screen's.
TEST_F(DialogueWiringGameTest, TheQuestionsFollowTheScreenManagersDialogue)
{
    const std::string level = write("WiringChoices", instance("PlayerStart", 50, "Content/Classes/Player.irr", 0));
    enter(level.c_str());
    ScreenManager* screens = game.getScreenManager();
    // Kept so that the real factory can be put back at the end. The replacement captures local
    // variables by reference and must not stay installed after this test returns.
    const auto madeByTheGame = screens->getServices().createDialogueScreen;
    std::vector<std::string> calls;
    test::RecordingDialogue* recorder = nullptr;
    screens->getServices().createDialogueScreen = [&](irr::gui::IGUIEnvironment* environment,
                                                      irr::gui::IGUIElement* parent) {
        recorder = new test::RecordingDialogue(environment, parent, calls);
        // The parent grabs a GUI element when it is constructed, so dropping the creation
        // reference leaves the parent holding it and the returned pointer stays valid. This relies
        // on the parent not being null.
        recorder->drop();
        return recorder;
    };
    screens->createScreens();
    ASSERT_NE(recorder, nullptr);
    ASSERT_EQ(screens->getDialogue(), recorder);

    const InputContextQueries& input = game.getInputManager()->getContextQueries();
    const PlayerServices& players = playerServices();
    const CameraServices& cameras = cameraServices();
    irr::core::vector3df point;
    for (const bool open : {false, true}) {
        SCOPED_TRACE(open);
        recorder->choiceOpen = open;
        recorder->busy = open;
        recorder->focusing = open;
        recorder->focusPoint = irr::core::vector3df(1.0f, 2.0f, 3.0f);
        EXPECT_EQ(players.isDialogueChoiceOpen(), open);
        EXPECT_EQ(input.isPauseKeyClosingMenus(), open) << "the pause key closes the choice box";
        EXPECT_EQ(players.isDialogueBusy(), open);
        EXPECT_EQ(residentServices().isDialogueShown(), open);
        EXPECT_EQ(cameras.getDialogueFocusPoint(point), open);
    }
    // The loop's last pass has focusing set to true, so the point must hold what the recorder gave
    // then.
    EXPECT_EQ(point, irr::core::vector3df(1.0f, 2.0f, 3.0f));

    // The level steps reach it through the level manager's events.
    calls.clear();
    enter(write("WiringChoicesNext", instance("PlayerStart", 50, "Content/Classes/Player.irr", 0)).c_str());
    // Guards the begin() + 4 below from running past the end. Only the first four calls and their
    // order are fixed; later ones may follow freely.
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 4),
              (std::vector<std::string>{"closeChoiceBox", "closeAll", "onLevelUnloaded", "closeAll"}));
    screens->getServices().createDialogueScreen = madeByTheGame;
    // Building the screens again replaces the recorder with a real dialogue, which the screen
    // manager and GUIDialogue::instance must then agree on.
    screens->createScreens();
    EXPECT_EQ(screens->getDialogue(), static_cast<DialogueScreenInterface*>(GUIDialogue::instance));
}

TEST_F(DialogueWiringGameTest, ShutdownEmptiesTheServices)
{
    game.shutdown();
    EXPECT_EQ(GUIDialogue::instance, nullptr);
    // The accessors can still be called after shutdown, so what they hold must be empty rather
    // than lead back into a game that has ended.
    EXPECT_FALSE(hudServices().isGameBlocked);
    EXPECT_FALSE(hudServices().getPlayer);
    EXPECT_EQ(subtitleServices().definitions, nullptr);
    EXPECT_FALSE(subtitleServices().getQuest);
    EXPECT_FALSE(subtitleServices().getLevelSubtitlePath);
}

} // namespace
