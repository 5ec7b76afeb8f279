// The front end's main menu: which entries it offers, where each leads, the focus it keeps,
// Continue's level (and the slots to load from when the active slot has none), the options
// reopened after a restart and a platform that refuses menu input.
#include "menus/MainMenuScreen.h"

#include "core/DeviceAccess.h"
#include "core/Settings.h"
#include "core/SettingsFolder.h"
#include "core/platform/Platform.h"
#include "gui/GUIFixture.h"
#include "gui/GUIMenuOptionCycle.h"
#include "levels/LevelEvent.h"
#include "levels/LevelList.h"
#include "levels/LevelManager.h"
#include "levels/LoadingScreen.h"
#include "levels/SaveManager.h"
#include "levels/Workshop.h"
#include "menus/CreditsScreen.h"
#include "menus/LevelSelectScreen.h"
#include "menus/MenuScreens.h"
#include "menus/OptionsScreen.h"
#include "menus/SaveSlotScreen.h"
#include "menus/WorkshopScreen.h"
#include "scene/SceneObjectFactory.h"

#include <ILogger.h>
#include <ISceneManager.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace irr;

namespace {

class RefusingPlatform : public Platform
{
public:
    bool acceptsMenuEvent() override { return accepts; }
    bool accepts = false;
};

// Fixture for the menu on top of GUITest, which brings the device, the GUI environment, the
// temporary folder and the screen manager. It adds real save and level managers, a two-level list,
// and counters behind the two callbacks the menu reports through, so a test can read what a press
// led to.
class MainMenuScreenTest : public test::GUITest
{
protected:
    void SetUp() override
    {
        // The base goes first: smgr(), device(), tmp() and m_screens are used right below.
        GUITest::SetUp();
        (new SceneObjectFactory(smgr()))->drop();
        setGameDevice(device());
        setSettingsFolderOverride(tmp().file("Settings"));
        workshopLevels().clear();
        // Made ahead of freshLevelManager(), which ties the two managers together by raw pointer.
        saves = std::make_unique<SaveManager>(tmp().file("saves"));
        saves->init();
        freshLevelManager();
        // This callback and the next one capture the fixture. menuServices() is global and
        // outlives it, which is why TearDown puts an empty set of services back.
        menuServices().resetJournalTab = [this] { ++journalResets; };
        m_screens->getServices().requestQuit = [this] { ++quitRequests; };
        listLevels(2);
    }
    void TearDown() override
    {
        // The demo flag and the reopen flag are globals. Clearing them here rather than in the
        // tests keeps them from leaking into the next test when an ASSERT leaves a body early.
        demoModeEnabled = false;
        MainMenuScreen::setReopenOptionsAfterRestart(false);
        menuServices() = MenuServices();
        // Screens go before the managers they work with, and the level manager before the saves it
        // points to, the reverse of how they were made.
        m_screens.reset();
        levels.reset();
        saves.reset();
        getLevelList().clear();
        workshopLevels().clear();
        smgr()->clear();
        setSettingsFolderOverride("");
        setGameDevice(nullptr);
        GUITest::TearDown();
    }

    // A level manager with nothing queued yet.
    void freshLevelManager()
    {
        // A second call replaces the manager along with its queue. Both saves and menuServices()
        // hold raw pointers to it, so they are pointed at the new one before this returns; leaving
        // either out would keep a freed manager in use.
        levels = std::make_unique<LevelManager>();
        levels->init();
        levels->setSaveManager(saves.get());
        saves->setLevelManager(levels.get());
        menuServices().levels = levels.get();
    }
    // The first count of two real levels of the game's content.
    void listLevels(int count)
    {
        // Demo.irr is listed whatever the count and carries the first-level mark. A count of 1
        // stops there, and anything above 1 adds DemoGarden.irr, so the list never grows past two.
        std::string xml = "<Levels><Level path=\"Content/Levels/Demo.irr\" title=\"One\" isFirstLevel=\"1\" />";
        if (count > 1)
            xml += "<Level path=\"Content/Levels/DemoGarden.irr\" title=\"Two\" />";
        xml += "</Levels>";
        loadLevelList(tmp().write("Levels.xml", xml).c_str());
    }
    // The temporary stream closes at the end of the statement, so the file is on disk when this
    // returns. Its text is no real archive, since the tests only need it to be found.
    void addArchive() { std::ofstream(workshopFolder() + "Garden.zip") << "not read here"; }

    MainMenuScreen* openMenu()
    {
        // The pointer returned is a plain one: the screen manager can delete the menu once it is
        // popped, and callers must not follow it after that.
        MainMenuScreen* menu = MainMenuScreen::open(env(), 0);
        EXPECT_EQ(m_screens->getActiveScreen(), menu);
        // The entries take presses once the (instant) intro is over.
        screenTick();
        screenTick();
        EXPECT_TRUE(menu->isShown());
        return menu;
    }
    static std::vector<s32> entryIds(const MainMenuScreen* menu)
    {
        // Keeps the on-screen order, so comparing two of these lists checks the order of the
        // entries as well as their presence.
        std::vector<s32> ids;
        for (s32 i = 0; i < menu->getOptionCount(); ++i)
            ids.push_back(menu->getOption(i)->getID());
        return ids;
    }
    static s32 focusedId(const MainMenuScreen* menu)
    {
        // -10 stands for no focus. Irrlicht gives elements made without an ID the value -1, so the
        // two cases stay apart in a failure message.
        return menu->getFocusedElement() ? menu->getFocusedElement()->getID() : -10;
    }
    // Ticks until the outro has run and what it opens is in front (or at most a second).
    void runOutro()
    {
        // Runs all 60 ticks whatever comes to the front. That also makes it fit to finish an
        // intro, or to show that nothing opens in that time.
        for (int i = 0; i < 60; ++i)
            screenTick();
    }
    const LET_LoadLevel* queuedLoad() const
    {
        // The earliest load in the queue wins and events of other kinds are skipped; null means no
        // load is waiting. An old load left in the queue would therefore hide a newer one. The
        // event still belongs to the level manager.
        for (size_t i = 0; i < levels->getQueuedLevelEventCount(); ++i)
            if (auto* load = dynamic_cast<const LET_LoadLevel*>(levels->getQueuedLevelEvent(i)))
                return load;
        return nullptr;
    }
    bool menuOnStack(const MainMenuScreen* menu) const
    {
        // Compares addresses and never follows the menu pointer, so it may be asked about a menu
        // that has already been popped and deleted.
        for (GUIScreen* screen : m_screens->getStack(0))
            if (screen == menu)
                return true;
        return false;
    }

    std::unique_ptr<SaveManager> saves;
    std::unique_ptr<LevelManager> levels;
    int journalResets = 0;
    int quitRequests = 0;
};

// Opens one menu per combination of save, archive and demo mode, and compares the whole list of
// entries in order.
TEST_F(MainMenuScreenTest, EntriesFollowTheSavesTheArchivesAndDemoMode)
{
    using K = MainMenuScreen;
    struct Case
    {
        const char* name;
        // What the case sets up; listed is the number of levels handed to listLevels().
        bool save, archive, demo;
        int listed;
        std::vector<s32> ids;
    };
    const Case cases[] = {
        {"fresh profile", false, false, false, 2, {K::kNewGameId, K::kOptionsId, K::kCreditsId, K::kQuitId}},
        {"a save",
         true,
         false,
         false,
         2,
         {K::kContinueId, K::kNewGameId, K::kLoadId, K::kOptionsId, K::kCreditsId, K::kQuitId}},
        {"an archive",
         false,
         true,
         false,
         2,
         {K::kNewGameId, K::kUserLevelsId, K::kOptionsId, K::kCreditsId, K::kQuitId}},
        {"a save and an archive",
         true,
         true,
         false,
         2,
         {K::kContinueId, K::kNewGameId, K::kLoadId, K::kUserLevelsId, K::kOptionsId, K::kCreditsId, K::kQuitId}},
        {"demo, one level", true, true, true, 1, {K::kDemoId}},
        {"demo, two levels", true, true, true, 2, {K::kDemoId}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every condition is set in each round, whether on or off, because the fixture lives
        // through all the cases and would carry the last round's state over.
        demoModeEnabled = c.demo;
        listLevels(c.listed);
        saves->setAutoSavePath(c.save ? "Content/Levels/Demo.irr" : "");
        // Throws out the archive of an earlier round. Without this, Garden.zip from one case would
        // still be there for the next.
        std::filesystem::remove_all(workshopFolder());
        workshopFolder(); // made again, empty
        if (c.archive)
            addArchive();

        MainMenuScreen* menu = openMenu();
        EXPECT_EQ(entryIds(menu), c.ids);
        EXPECT_EQ(focusedId(menu), c.ids.front()) << "the first entry takes the focus";
        // Both demo cases have a save, yet neither may show Continue.
        EXPECT_EQ(menu->getContinueEntry() != nullptr, c.save && !c.demo);
        // False for the last case alone: with demo on and two levels, !true || 2 < 2 gives false.
        // With one level, 1 < 2 makes it true, and the demo entry doubles as the new game entry.
        EXPECT_EQ(menu->getNewGameEntry() != nullptr, !c.demo || c.listed < 2)
            << "in demo mode the entry is the new game only when it starts the level itself";
        EXPECT_FALSE(menu->isPauseForbidden()) << "the back key is not the menu's";
        EXPECT_TRUE(menu->getLetsGameRun());
        EXPECT_EQ(MainMenuScreen::getInstance(), menu);
        // Popping only marks the menu for deletion. The instance is gone after the update() below,
        // so the null check has to come after it.
        m_screens->popScreen(menu, true);
        m_screens->update(); // the deferred delete
        EXPECT_EQ(MainMenuScreen::getInstance(), nullptr);
    }
    // Six cases, each opening one menu, each counted once.
    EXPECT_EQ(journalResets, 6) << "each menu starts a fresh visit of the journal";
}

// One menu serves all five entries in turn, so each round also proves that coming back from the
// previous screen left the menu usable.
TEST_F(MainMenuScreenTest, EntriesOpenTheirScreensOverTheMenu)
{
    saves->setAutoSavePath("Content/Levels/Demo.irr");
    addArchive();
    MainMenuScreen* menu = openMenu();
    runOutro();
    struct Case
    {
        s32 id;
        const char* name;
        // Looks at the mode as well as the class, because New Game and Load both open a
        // SaveSlotScreen. The lambdas below capture nothing, which is what lets them convert to a
        // plain function pointer.
        bool (*isExpected)(GUIScreen*);
    };
    const Case cases[] = {
        {MainMenuScreen::kNewGameId, "new game",
         [](GUIScreen* s) {
             auto* slots = dynamic_cast<SaveSlotScreen*>(s);
             return slots && slots->getMode() == SaveSlotScreen::NewGame;
         }},
        {MainMenuScreen::kLoadId, "load",
         [](GUIScreen* s) {
             auto* slots = dynamic_cast<SaveSlotScreen*>(s);
             return slots && slots->getMode() == SaveSlotScreen::Load;
         }},
        {MainMenuScreen::kUserLevelsId, "user levels",
         [](GUIScreen* s) { return dynamic_cast<WorkshopScreen*>(s) != nullptr; }},
        {MainMenuScreen::kOptionsId, "options",
         [](GUIScreen* s) {
             auto* options = dynamic_cast<OptionsScreen*>(s);
             return options && options->isFrontEnd();
         }},
        {MainMenuScreen::kCreditsId, "credits",
         [](GUIScreen* s) {
             auto* credits = dynamic_cast<CreditsScreen*>(s);
             return credits && !credits->isInGame();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Looked up again in every round: the language change further down rebuilds the entries,
        // and a pointer from the round before would be stale.
        GUIMenuButton* entry = menu->findEntry(c.id);
        ASSERT_NE(entry, nullptr);
        // Focus is set by hand because click() is called directly. It is the focus expected back
        // once the opened screen is popped.
        menu->setFocusedElement(entry);
        entry->click();
        EXPECT_EQ(m_screens->getActiveScreen(), menu) << "the outro runs first";
        runOutro();
        GUIScreen* opened = m_screens->getActiveScreen();
        ASSERT_NE(opened, menu);
        EXPECT_TRUE(c.isExpected(opened));
        EXPECT_TRUE(menuOnStack(menu)) << "the menu stays under it";
        EXPECT_TRUE(menu->getAlwaysDraw());
        env()->drawAll();
        EXPECT_EQ(entry->getOpacity(), 0) << "its entries faded with its outro";

        // The language changes meanwhile: the entries are made again.
        menu->onLanguageChanged();
        // From here on entry is good for comparing addresses only, as its element has been
        // replaced. Later checks go through findEntry() with the ID.
        EXPECT_NE(menu->findEntry(c.id), entry);
        m_screens->popScreen(opened, true);
        EXPECT_EQ(m_screens->getActiveScreen(), menu);
        EXPECT_EQ(menu->getFocusedElement(), menu->findEntry(c.id)) << "the focus comes back to the same entry";
        runOutro();
        EXPECT_TRUE(menu->isShown());
        env()->drawAll();
        EXPECT_EQ(menu->findEntry(c.id)->getOpacity(), 255);
    }
    // None of the five led to a level load, New Game included: it stops at the slot screen.
    EXPECT_EQ(queuedLoad(), nullptr);

    // Quitting does not wait for an outro: the request is counted before any further tick.
    menu->findEntry(MainMenuScreen::kQuitId)->click();
    EXPECT_EQ(quitRequests, 1);
}

// The checkpoint file exists in both rounds, so the saved checkpoint state alone decides between
// the checkpoint and the level of the save.
TEST_F(MainMenuScreenTest, ContinueResumesTheCheckpointOrTheSavesLevel)
{
    // A checkpoint state with its file on disk, else the save's level.
    saves->setAutoSavePath("Content/Levels/DemoGarden.irr");
    const std::string checkpoint = levels->getCheckpointPath().c_str();
    // An empty path would leave the next line with no file to create, and the checkpoint round
    // would fail for the wrong reason.
    ASSERT_FALSE(checkpoint.empty());
    std::ofstream(checkpoint) << "<irr_scene />";
    struct Case
    {
        const char* name;
        bool checkpointState;
        std::string expected;
    };
    const Case cases[] = {
        {"checkpoint", true, checkpoint},
        {"no checkpoint state", false, "Content/Levels/DemoGarden.irr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        saves->setAutoSaveExists(c.checkpointState);
        // Starts each round with an empty queue. Otherwise queuedLoad() would return the first
        // round's checkpoint load in the second round. The checkpoint path was read from the first
        // manager, so its replacement has to arrive at the same one.
        freshLevelManager();
        MainMenuScreen* menu = openMenu();
        menu->getContinueEntry()->click();
        // The action is already chosen at the click, while the load is looked for after the outro.
        EXPECT_EQ(menu->getCloseAction(), "Continue");
        runOutro();
        const LET_LoadLevel* load = queuedLoad();
        ASSERT_NE(load, nullptr);
        EXPECT_EQ(std::string(load->getPath().c_str()), c.expected);
        EXPECT_EQ(levels->getLaunchMode(), 1);
        EXPECT_EQ(levels->getLoadingScreen()->getTransition().type, 2);
        EXPECT_FLOAT_EQ(levels->getLoadingScreen()->getTransition().holdTime, 0.5f);
        // Continue leaves the stack for the level, unlike the entries that open a screen over the
        // menu.
        EXPECT_FALSE(menuOnStack(menu)) << "the menu goes";
        m_screens->update();
    }
}

TEST_F(MainMenuScreenTest, ContinueWithoutALevelToResumeOpensTheSlotsToLoad)
{
    // Another slot holds the save, or the active slot's level is refused or missing.
    struct Case
    {
        const char* name;
        const char* activeLevel;
        const char* logged;
    };
    const Case cases[] = {
        {"the save is in another slot", "", "Warning: Continue: save slot 0 holds no level"},
        {"outside the content folder", "../../etc/passwd", "AutoSavePath"},
        {"a level that does not exist", "Content/Levels/Missing.irr", "\"Content/Levels/Missing.irr\" does not exist"},
    };
    // Irrlicht's logger drops messages below its level. At ELL_INFORMATION warnings and errors get
    // through, and the checks on the text depend on them.
    device()->getLogger()->setLogLevel(ELL_INFORMATION);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // setAutoSavePath() writes to the active slot, so the order counts: slot 2 gets a good
        // level first, then slot 0 becomes active again and gets the path under test.
        saves->activateSlot(2);
        saves->setAutoSavePath("Content/Levels/Demo.irr");
        saves->activateSlot(0);
        saves->setAutoSavePath(c.activeLevel);
        // Rules out the checkpoint, so that Continue has nothing but the path in slot 0 to go by.
        saves->setAutoSaveExists(false);
        MainMenuScreen* menu = openMenu();
        ASSERT_NE(menu->getContinueEntry(), nullptr);
        // Capturing spans the click alone, which shows that the reason is logged at the press and
        // not when the slots open.
        testing::internal::CaptureStdout();
        menu->getContinueEntry()->click();
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        runOutro();
        auto* slots = dynamic_cast<SaveSlotScreen*>(m_screens->getActiveScreen());
        ASSERT_NE(slots, nullptr);
        EXPECT_EQ(slots->getMode(), SaveSlotScreen::Load);
        EXPECT_EQ(queuedLoad(), nullptr) << "no level change on a path the save cannot back";
        EXPECT_TRUE(menuOnStack(menu));
        // Popped from the top down, then deleted by update(), so the next case opens its menu on
        // an empty stack.
        m_screens->popScreen(slots, true);
        m_screens->popScreen(menu, true);
        m_screens->update();
    }
}

// The same entry in its two roles: with two levels listed it opens the level select, with one it
// starts that level.
TEST_F(MainMenuScreenTest, DemoEntryStartsTheOnlyLevelOrOpensTheLevelSelect)
{
    demoModeEnabled = true;
    // Names the second level on purpose, so that the change to Demo.irr at the end can be told
    // from a path that was never touched.
    saves->setAutoSavePath("Content/Levels/DemoGarden.irr");
    MainMenuScreen* menu = openMenu();
    // Found by its ID, since getNewGameEntry() is null while two levels are listed.
    menu->findEntry(MainMenuScreen::kDemoId)->click();
    runOutro();
    EXPECT_NE(dynamic_cast<LevelSelectScreen*>(m_screens->getActiveScreen()), nullptr);
    EXPECT_EQ(queuedLoad(), nullptr);
    m_screens->popScreen(m_screens->getActiveScreen(), true);
    m_screens->popScreen(menu, true);
    m_screens->update();

    listLevels(1);
    menu = openMenu();
    menu->getNewGameEntry()->click();
    EXPECT_EQ(menu->getCloseAction(), "NewGame");
    runOutro();
    const LET_LoadLevel* load = queuedLoad();
    ASSERT_NE(load, nullptr);
    EXPECT_EQ(load->getPath(), "Content/Levels/Demo.irr");
    EXPECT_EQ(saves->getAutoSavePath(), "Content/Levels/Demo.irr") << "the slot starts over in the first level";
    EXPECT_EQ(levels->getLaunchMode(), 1);
    EXPECT_EQ(levels->getLoadingScreen()->getTransition().type, 2);
    EXPECT_FALSE(menuOnStack(menu));
}

TEST_F(MainMenuScreenTest, ARestartReopensTheOptionsOnce)
{
    MainMenuScreen::setReopenOptionsAfterRestart(true);
    MainMenuScreen* menu = openMenu();
    // Nothing while the level fade still covers the screen.
    ASSERT_TRUE(isLevelFullyFaded());
    // Set by hand to a mode other than 0, so the later change to 0 can be put down to the
    // reopening.
    menu->setMode(1);
    env()->drawAll();
    EXPECT_TRUE(MainMenuScreen::getReopenOptionsAfterRestart());
    EXPECT_EQ(menu->getMode(), 1);
    EXPECT_EQ(m_screens->getActiveScreen(), menu);

    // Takes the fade away, the one condition that changed since the draw that did nothing.
    levels->getLoadingScreen()->setTransitionProgress(0.0f);
    env()->drawAll(); // the first post-render after the fade
    EXPECT_EQ(menu->getMode(), 0);
    EXPECT_FALSE(MainMenuScreen::getReopenOptionsAfterRestart());
    EXPECT_EQ(menu->getFocusedElement(), menu->getOptionsEntry());
    // The options come through the menu's outro, as they do after a press, and not straight from
    // the draw.
    runOutro();
    GUIScreen* options = m_screens->getActiveScreen();
    ASSERT_NE(dynamic_cast<OptionsScreen*>(options), nullptr);

    // The next draw is under the same conditions as the one that reopened the options, but with
    // the flag used up.
    m_screens->popScreen(options, true);
    env()->drawAll();
    runOutro();
    EXPECT_EQ(m_screens->getActiveScreen(), menu) << "once";
    EXPECT_EQ(menu->getFocusedElement(), menu->getOptionsEntry());
}

TEST_F(MainMenuScreenTest, APlatformThatRefusesMenuInputDropsThePress)
{
    MainMenuScreen* menu = openMenu();
    runOutro();
    RefusingPlatform platform;
    menu->findEntry(MainMenuScreen::kCreditsId)->click();
    // Calls the handler directly, past the button, so the refusal has to hold there as well.
    menu->onQuit(menu->findEntry(MainMenuScreen::kQuitId));
    EXPECT_TRUE(menu->OnEvent(menuKey(1004))) << "taken, and nothing done";
    runOutro();
    EXPECT_EQ(m_screens->getActiveScreen(), menu);
    EXPECT_TRUE(menu->isShown());
    EXPECT_EQ(quitRequests, 0);

    // The same platform and the same entry now work, which shows that the refusal alone held the
    // presses back.
    platform.accepts = true;
    menu->findEntry(MainMenuScreen::kQuitId)->click();
    EXPECT_EQ(quitRequests, 1);
}

} // namespace
