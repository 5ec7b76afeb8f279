/*
 * Checks how the level list becomes buttons and how a pressed button becomes a queued level load.
 * The fixture loads a small list into the global level list and links a save manager with a level
 * manager, which the screen then works on. A press first records a close action, and the load is
 * looked for once the screen has closed. It leads to the level itself, or to the checkpoint when
 * the save belongs to that level. In demo mode a question comes in between, unless the level is
 * marked as a first one.
 */
#include "menus/LevelSelectScreen.h"
#include "core/DeviceAccess.h"
#include "core/Settings.h"
#include "gui/DialogBox.h"
#include "gui/GUIFixture.h"
#include "gui/GUIFreeTypeText.h"
#include "levels/LevelEvent.h"
#include "levels/LevelList.h"
#include "levels/LevelManager.h"
#include "levels/SaveManager.h"
#include "scene/SceneObjectFactory.h"

#include <ISceneManager.h>
#include <gtest/gtest.h>

using namespace irr;

namespace {

class LevelSelectScreenTest : public test::GUITest
{
protected:
    void SetUp() override
    {
        GUITest::SetUp();
        (new SceneObjectFactory(smgr()))->drop();
        setGameDevice(device());
        saves = std::make_unique<SaveManager>(tmp().file("saves"));
        saves->init();
        levels = std::make_unique<LevelManager>();
        levels->init();
        levels->setSaveManager(saves.get());
        saves->setLevelManager(levels.get());
        // Three entries, the middle one hidden, so positions differ: the level titled Two is entry
        // 2 of the list but option 1 on the screen.
        const std::string file = tmp().write(
            "Levels.xml", "<Levels><Level path=\"Content/Levels/Demo.irr\" title=\"One\" isFirstLevel=\"1\" />"
                          "<Level path=\"Content/Levels/Secret.irr\" title=\"Hidden\" isHidden=\"1\" />"
                          "<Level path=\"Content/Levels/DemoGarden.irr\" title=\"Two\" description=\"Green\" "
                          "devBestTime=\"75\" /></Levels>");
        loadLevelList(file.c_str());
    }
    void TearDown() override
    {
        demoModeEnabled = false;
        levels.reset();
        saves.reset();
        // The list is global and would carry its entries into the next test.
        getLevelList().clear();
        smgr()->clear();
        setGameDevice(nullptr);
        GUITest::TearDown();
    }
    LevelSelectScreen* openScreen()
    {
        // The 2 is the launch mode that the first test reads back from the level manager.
        auto* screen = new LevelSelectScreen(nullptr, env(), false, 2, levels.get());
        screen->drop(); // the root holds it
        return screen;
    }
    // Returns the first load in the queue, or null when none waits.
    const LET_LoadLevel* queuedLoad() const
    {
        for (size_t i = 0; i < levels->getQueuedLevelEventCount(); ++i)
            if (auto* load = dynamic_cast<const LET_LoadLevel*>(levels->getQueuedLevelEvent(i)))
                return load;
        return nullptr;
    }
    std::unique_ptr<SaveManager> saves;
    std::unique_ptr<LevelManager> levels;
};

TEST_F(LevelSelectScreenTest, ListsTheShownLevelsAndStartsTheChosenOne)
{
    // Written in lower case on purpose: the preselection must find the level although the list
    // spells its path differently.
    levels->setLastGameplayLevelPath("content/levels/demogarden.irr");
    LevelSelectScreen* screen = openScreen();
    ASSERT_EQ(screen->getOptions().size(), 2u) << "the hidden level is left out";
    GUIMenuButton* two = screen->getOptions()[1];
    EXPECT_STREQ(two->getName(), "Content/Levels/DemoGarden.irr");
    EXPECT_EQ(std::wstring(two->getToolTipText().c_str()).find(L"Green  "), 0u);
    // devBestTime is 75 seconds, shown as 0 hours, 1 minute and 15 seconds.
    EXPECT_NE(std::wstring(two->getToolTipText().c_str()).find(L": [0:01:15]"), std::wstring::npos);
    EXPECT_EQ(screen->getPreselectedOption(), two);
    EXPECT_EQ(levels->getLastGameplayLevelPath(), "") << "preselected once";
    EXPECT_EQ(getLevelList()[2].menuItem, two);

    screen->onLevelPressed(two);
    EXPECT_EQ(screen->getCloseAction(), "Level");
    screen->close();
    const LET_LoadLevel* load = queuedLoad();
    ASSERT_NE(load, nullptr);
    EXPECT_EQ(load->getPath(), "Content/Levels/DemoGarden.irr");
    // A start from the beginning moves the save to the chosen level, with no checkpoint to resume
    // yet.
    EXPECT_EQ(saves->getAutoSavePath(), "Content/Levels/DemoGarden.irr");
    EXPECT_FALSE(saves->hasAutoSave());
    EXPECT_EQ(levels->getLaunchMode(), 2);

    // Only the root still held the screen, so its buttons go too; a link left in the global list
    // would dangle.
    screen->remove();
    EXPECT_EQ(getLevelList()[2].menuItem, nullptr) << "the links go with the screen";
}

TEST_F(LevelSelectScreenTest, TheSavesLevelResumesFromItsCheckpoint)
{
    // The save spells the path in another case than the list, and must still be recognised as the
    // same level.
    saves->setAutoSavePath("content/levels/DEMO.irr");
    saves->setAutoSaveExists(true);
    ASSERT_TRUE(saves->hasAutoSave());
    LevelSelectScreen* screen = openScreen();
    screen->onLevelPressed(screen->getOptions()[0]);
    screen->close();
    const LET_LoadLevel* load = queuedLoad();
    ASSERT_NE(load, nullptr);
    EXPECT_EQ(load->getPath(), levels->getCheckpointPath());
    EXPECT_EQ(saves->getAutoSavePath(), "content/levels/DEMO.irr") << "the save is left alone";
}

TEST_F(LevelSelectScreenTest, DemoModeAsksBeforeAnyButAFirstLevel)
{
    demoModeEnabled = true;
    LevelSelectScreen* screen = openScreen();
    // The second option lacks the isFirstLevel mark, which is what brings up the question.
    GUIMenuButton* two = screen->getOptions()[1];
    screen->onLevelPressed(two);
    DialogBox* question = screen->getDemoQuestion();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->getMode(), DialogBoxMode::Plain);
    ASSERT_NE(question->getTitleText(), nullptr);
    EXPECT_TRUE(question->getTitleText()->isVisible()) << "the question is its title";
    EXPECT_EQ(screen->getCloseAction(), "");

    // Backing out answers neither: the list stays and no level starts.
    question->back(nullptr);
    // Gives the dialog time to leave; the screen should then have forgotten it, so that a later
    // press can ask again.
    for (int i = 0; i < 30; ++i)
        screenTick();
    EXPECT_EQ(screen->getDemoQuestion(), nullptr);
    EXPECT_EQ(screen->getCloseAction(), "");
    EXPECT_FALSE(screen->isClosing());
    EXPECT_EQ(queuedLoad(), nullptr);

    screen->onLevelPressed(two);
    ASSERT_NE(screen->getDemoQuestion(), nullptr);
    // A hand-made option with index 0 takes the place of pressing yes in the dialog.
    DialogBoxOption yes;
    yes.index = 0;
    screen->onDemoChoice(&yes, nullptr);
    // The chosen level is kept as the next one, while the button's name, which held its path, now
    // points to the controls level.
    EXPECT_EQ(levels->getNextLevelPath(), "Content/Levels/DemoGarden.irr");
    EXPECT_STREQ(two->getName(), LevelSelectScreen::kControlsLevelPath);
    EXPECT_EQ(screen->getCloseAction(), "Level");

    // Cleared so that the action checked below can come only from the new press.
    screen->setCloseAction("");
    screen->onLevelPressed(screen->getOptions()[0]);
    EXPECT_EQ(screen->getDemoQuestion(), nullptr) << "a first level starts at once";
    EXPECT_EQ(screen->getCloseAction(), "Level");
}

} // namespace
