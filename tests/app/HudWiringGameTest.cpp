// The HUD as the started game makes and wires it: the screen under the GUI root, what it asks
// of the Game, the screen manager's sticker and loading hooks, and the player's, the quests',
// the triggers', the platform's and the input's requests reaching the real HUD.
#include "GameRun.h"
#include "app/Game.h"
#include "core/RunState.h"
#include "core/attributes/AttributeSet.h"
#include "core/language/LanguageManager.h"
#include "core/platform/EpicPlatform.h"
#include "gameplay/Challenges.h"
#include "gameplay/PlayerServices.h"
#include "gameplay/Quest.h"
#include "gameplay/QuestManager.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIImage.h"
#include "gui/RecordingDialogue.h"
#include "gui/ScreenManager.h"
#include "hud/GUIHud.h"
#include "hud/HudServices.h"
#include "input/InputManager.h"
#include "levels/LevelManager.h"
#include "levels/SaveManager.h"
#include "scene/SceneObject.h"
#include "triggers/Action.h"
#include "triggers/TriggerEventInfo.h"
#include "triggers/TriggerServices.h"

#include <IGUIEnvironment.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>
#include <gtest/gtest.h>

#include <cwctype>
#include <memory>
#include <string>
#include <vector>

using namespace irr;

namespace {

// The HUD's lines may show their text in capitals.
std::wstring upper(const wchar_t* text)
{
    std::wstring out = text ? text : L"";
    for (wchar_t& c : out)
        c = static_cast<wchar_t>(std::towupper(c));
    return out;
}

class HudWiringGameTest : public test::WindowlessGameTest
{
protected:
    static GUIHud* hud() { return GUIHud::instance; }
};

TEST_F(HudWiringGameTest, StartUpMakesTheHudAndFillsWhatItAsks)
{
    ScreenManager* screens = game.getScreenManager();
    ASSERT_NE(hud(), nullptr);
    EXPECT_EQ(screens->getHud(), static_cast<HudScreenInterface*>(hud()));
    EXPECT_EQ(hud()->getParent(), game.getDevice()->getGUIEnvironment()->getRootGUIElement());

    const HudServices& services = hudServices();
    ASSERT_TRUE(services.isFadeVisible && services.isFullyFaded && services.arePlayerControlsLocked
                && services.isMenuCoveringGame && services.getCamera && services.getLevelManager
                && services.getQuestManager && services.getSaveManager && services.getJournalMode
                && services.isVideoModeChangePending);
    EXPECT_EQ(services.isFadeVisible(), game.isFadeVisible());
    EXPECT_EQ(services.isFullyFaded(), game.isFullyFaded());
    EXPECT_EQ(services.arePlayerControlsLocked(), game.arePlayerControlsLocked());
    EXPECT_EQ(services.isMenuCoveringGame(), game.isMenuCoveringGame());
    EXPECT_EQ(services.getCamera(0), game.getCamera(0));
    EXPECT_EQ(services.getCamera(-1), nullptr);
    EXPECT_EQ(services.getLevelManager(), game.getLevelManager());
    EXPECT_EQ(services.getQuestManager(), game.getQuestManager());
    EXPECT_EQ(services.getSaveManager(), game.getSaveManager());
    EXPECT_EQ(services.getJournalMode(), 0) << "no journal yet";
    EXPECT_FALSE(services.isVideoModeChangePending()) << "nothing asks for a video-mode change yet";

    // The screen manager's stickers and loading frames.
    const ScreenServices& screen = screens->getServices();
    ASSERT_TRUE(screen.canDrawLoadingFrames && screen.isSavingCheckpoint && screen.loadProgress && screen.isInitializing
                && screen.frameDelta);
    EXPECT_TRUE(screen.canDrawLoadingFrames()) << "the desktop platform draws its loading frames";
    EXPECT_FALSE(screen.isSavingCheckpoint());
    float progress = -1.0f;
    EXPECT_FALSE(screen.loadProgress(progress)) << "no level loads";
    EXPECT_FLOAT_EQ(progress, -1.0f);
    EXPECT_FALSE(screen.isInitializing());
    game.update();
    EXPECT_FLOAT_EQ(screen.frameDelta(), runState().getDeltaTime());
}

TEST_F(HudWiringGameTest, ASaveThatStartsShowsTheSaveSticker)
{
    ScreenManager* screens = game.getScreenManager();
    SaveManager* saves = game.getSaveManager();
    ASSERT_TRUE(saves->save());
    EXPECT_FLOAT_EQ(screens->getSaveStickerTime(), 0.0f);
    screens->updateSaveSticker();
    ASSERT_NE(screens->getSaveSticker(), nullptr);
    EXPECT_TRUE(screens->getSaveSticker()->isVisible()) << "the sticker shows while the save's timer runs";
}

TEST_F(HudWiringGameTest, ThePlayersRequestsReachTheHud)
{
    const PlayerServices& player = playerServices();
    ASSERT_TRUE(player.hasHud && player.getHudElement && player.getHudCursorKind && player.requestCursor
                && player.setCursorTarget && player.getHudCursorProgress && player.hasShownLevelTitle
                && player.setInstruction && player.setPromptFlags && player.setCrosshairToolIcon && player.setPromptText
                && player.showPickupCounter);
    EXPECT_TRUE(player.hasHud());
    EXPECT_EQ(player.getHudElement(), static_cast<gui::IGUIElement*>(hud()));

    // A cursor request is the HUD's kind from the next tick's start.
    player.requestCursor(5);
    EXPECT_EQ(hud()->getRequestedCursorKind(), 5);
    game.update();
    EXPECT_EQ(player.getHudCursorKind(), hud()->getCursorKind());
    EXPECT_EQ(player.getHudCursorKind(), 5);
    EXPECT_FLOAT_EQ(player.getHudCursorProgress(), hud()->getCursorProgress());

    // The crosshair's replacement image: a content texture, none, or a refused path that keeps
    // the image the HUD has.
    video::IVideoDriver* driver = game.getVideoDriver();
    video::ITexture* net = driver->addTexture(core::dimension2du(4, 4), "Content/Screens/Test/NetCursor.dds");
    player.setCursorTarget("Content/Screens/Test/NetCursor.dds");
    EXPECT_EQ(hud()->getCursorTarget(), net);
    player.setCursorTarget("../outside/NetCursor.dds");
    EXPECT_EQ(hud()->getCursorTarget(), net) << "refused by the content-path policy";
    player.setCursorTarget("Content/Screens/Test/Missing.dds");
    EXPECT_EQ(hud()->getCursorTarget(), nullptr);
    player.setCursorTarget("Content/Screens/Test/NetCursor.dds");
    EXPECT_EQ(hud()->getCursorTarget(), net);
    player.setCursorTarget(nullptr);
    EXPECT_EQ(hud()->getCursorTarget(), nullptr);

    // Tool switching waits for the title card: the HUD's tool input flag.
    hud()->setToolInputAllowed(false);
    EXPECT_FALSE(player.hasShownLevelTitle());
    hud()->setToolInputAllowed(true);
    EXPECT_TRUE(player.hasShownLevelTitle());
    game.getScreenManager()->setUIState(ScreenManager::ToolInputAllowed, false);
    EXPECT_FALSE(player.hasShownLevelTitle());
    game.getScreenManager()->setUIState(ScreenManager::ToolInputAllowed, true);
    EXPECT_TRUE(player.hasShownLevelTitle());

    // The prompt: its kind and title, and whether its two actions may act.
    player.setPromptFlags(false, true);
    EXPECT_FALSE(hud()->isLeftActionActive());
    EXPECT_TRUE(hud()->isRightActionActive());
    player.setPromptFlags(true, false);
    EXPECT_TRUE(hud()->isLeftActionActive());
    EXPECT_FALSE(hud()->isRightActionActive());
    player.setInstruction(L"Mossy", 2, true);
    player.setPromptText(L"The Second Meadow");
    video::ITexture* icon = driver->addTexture(core::dimension2du(4, 4), "Content/Screens/Test/Pickup.dds");
    player.showPickupCounter(icon, L"$EmojiSauceKetchup Ketchup", video::SColor(255, 200, 20, 20), 5, 8, 20);
    player.setCrosshairToolIcon(icon);
    EXPECT_EQ(hud()->getInstructionKind(), 2);
    ASSERT_NE(hud()->getPromptLine(), nullptr);
    EXPECT_EQ(upper(hud()->getPromptLine()->getText()), L"THE SECOND MEADOW");
    EXPECT_EQ(hud()->getPickupMaximum(), 20);
    EXPECT_EQ(hud()->getPickupCountTween().to, 8);
    ASSERT_NE(hud()->getCrosshairToolIconElement(), nullptr);

    // The lure panel's counter and the tool sound reach the HUD.
    player.setLureCount(4);
    EXPECT_EQ(hud()->getLureCountShown(), 4);
    player.playToolSelectSound(2);
}

TEST_F(HudWiringGameTest, DisplayTextOfChangeUIShowsOnTheHud)
{
    scene::ISceneManager* smgr = game.getSceneManager();
    auto* owner = new SceneObject(smgr->getRootSceneNode(), smgr, -1);
    AttributeSet* in = createAttributeSet();
    in->addString("UIElement", "Display Text");
    in->addString("StringTitle", "The gate opens");
    std::unique_ptr<Action> action(createAction(AT_CHANGE_UI, owner));
    ASSERT_NE(action, nullptr);
    action->deserializeAttributes(in, nullptr);
    in->drop();

    ASSERT_TRUE(triggerServices().showDisplayText);
    TriggerEventInfo event;
    action->execute(event);
    ASSERT_NE(hud()->getDisplayText(), nullptr);
    EXPECT_EQ(upper(hud()->getDisplayText()->getText()), L"THE GATE OPENS");
    action.reset();
    owner->remove();
    owner->drop();
}

// The quests see whichever HUD is up: a HUD made again takes the news, and none leaves them
// talking to nothing rather than to a freed screen.
TEST_F(HudWiringGameTest, QuestNewsReachTheHudThatIsUp)
{
    QuestServices& quests = game.getQuestManager()->services();
    ASSERT_NE(quests.hud, nullptr);
    Quest quest;
    quest.name = "WiringQuest";
    quest.state = QS_Active;
    quests.hud->showQuestStateChange(quest);
    EXPECT_EQ(hud()->getNotificationQueue().size(), 1u);

    game.getScreenManager()->createScreens();
    ASSERT_NE(hud(), nullptr);
    quests.hud->showQuestStateChange(quest);
    quests.hud->buildQuestRequirements(nullptr, 0);
    quests.hud->layoutQuestWidgets();
    quests.hud->refreshQuestWidgets();
    EXPECT_EQ(hud()->getNotificationQueue().size(), 1u) << "the new HUD, not the old one";

    game.getQuestManager()->updateObjectiveDisplay();
    QuestHud* view = quests.hud;
    game.shutdown();
    view->showQuestStateChange(quest); // no HUD: nothing, and no freed screen touched
    EXPECT_EQ(GUIHud::instance, nullptr);
    EXPECT_FALSE(hudServices().getLevelManager);
    EXPECT_FALSE(triggerServices().showDisplayText);
}

// The desktop game runs the online platform, signed in only with credentials on the command
// line: without them an achievement earned pops up on the HUD all the same, once.
TEST_F(HudWiringGameTest, AnAchievementEarnedWithoutSignInPopsUpOnTheHud)
{
    auto* online = dynamic_cast<EpicPlatform*>(game.getPlatform());
    ASSERT_NE(online, nullptr);
    game.update();
    ASSERT_FALSE(online->isSignedIn());
    const TriggerServices& triggers = triggerServices();
    ASSERT_TRUE(triggers.getAchievementIds && triggers.unlockAchievement);
    const char* const* ids = triggers.getAchievementIds();
    ASSERT_TRUE(ids && ids[0]) << "the game lists achievements";
    triggers.unlockAchievement(ids[0]);
    triggers.unlockAchievement(ids[0]);
    EXPECT_TRUE(game.getChallenges()->findAchievement(ids[0])->shownLocally);
    ASSERT_EQ(hud()->getNotificationQueue().size(), 1u);
    EXPECT_EQ(hud()->getNotificationQueue()[0].kind, "Achievement");
}

TEST_F(HudWiringGameTest, TheInputAsksTheHud)
{
    const InputContextQueries& input = game.getInputManager()->getContextQueries();
    ASSERT_TRUE(input.isAimCursorBlocked && input.isPauseKeyClosingMenus);
    EXPECT_EQ(input.isAimCursorBlocked(), hud()->isAimCursorBlocked());
    playerServices().requestCursor(3);
    game.update();
    EXPECT_TRUE(input.isAimCursorBlocked()) << "kind 3 latched";
    EXPECT_FALSE(input.isPauseKeyClosingMenus()) << "no choice box and no tool screen";
    EXPECT_TRUE(game.getInputManager()->isMenuToggleAllowed());

    // An open choice box takes the pause key, except while the journal is in its mode 1.
    ScreenManager* screens = game.getScreenManager();
    const auto madeByTheGame = screens->getServices().createDialogueScreen;
    std::vector<std::string> calls;
    test::RecordingDialogue* recorder = nullptr;
    screens->getServices().createDialogueScreen = [&](gui::IGUIEnvironment* environment, gui::IGUIElement* parent) {
        recorder = new test::RecordingDialogue(environment, parent, calls);
        recorder->drop();
        return recorder;
    };
    screens->createScreens();
    ASSERT_NE(recorder, nullptr);
    recorder->choiceOpen = true;
    EXPECT_TRUE(input.isPauseKeyClosingMenus());
    for (const int mode : {1, 2}) {
        hudServices().getJournalMode = [mode] { return mode; };
        EXPECT_EQ(input.isPauseKeyClosingMenus(), mode != 1) << "journal mode " << mode;
    }
    // The game's own screen again: the recorder writes to this test's list.
    screens->getServices().createDialogueScreen = madeByTheGame;
    screens->createScreens();
}

// Preloading warms each font of the language with its outline through a button that does not
// stay behind under the GUI root.
TEST_F(HudWiringGameTest, PreloadingFontsLeavesNoButtonBehind)
{
    LanguageManager* language = LanguageManager::getInstance();
    ASSERT_NE(language, nullptr);
    ASSERT_TRUE(languageServices().warmOutlineFont);
    ASSERT_GT(language->getFontCount(), 0u);
    gui::IGUIElement* root = game.getDevice()->getGUIEnvironment()->getRootGUIElement();
    const std::size_t children = root->getChildren().size();
    int warmed = 0;
    const auto warm = languageServices().warmOutlineFont;
    languageServices().warmOutlineFont = [&warmed, warm](gui::IGUIFont* font, const wchar_t* text) {
        ++warmed;
        warm(font, text);
    };
    language->preloadFonts();
    languageServices().warmOutlineFont = warm;
    EXPECT_EQ(warmed, static_cast<int>(language->getFontCount()));
    EXPECT_EQ(root->getChildren().size(), children);
}

} // namespace
