// A user-made level in the running game, started as the workshop screen starts it (launch mode 3,
// the checkpoint discarded): it checkpoints into its own file in the workshop folder and restarts
// from there, and its end brings the menu level back with the save slot's resume point as it was.
#include "GameRun.h"
#include "app/Game.h"
#include "content/scene/LevelSerializer.h"
#include "core/attributes/AttributeSet.h"
#include "gameplay/BlorvinObject.h"
#include "levels/LevelManager.h"
#include "levels/LoadingScreen.h"
#include "levels/SaveFile.h"
#include "levels/SaveManager.h"
#include "levels/Workshop.h"
#include "objects/CheckpointObject.h"
#include "scene/UserLevelPaths.h"

#include <ISceneManager.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Plays levels written on the fly into a workshop folder of the test's own and checks that they
// leave the save slot alone. SetUp plants a known resume point in the save manager, and the first
// two tests compare the slot with it through expectSlotInStory, while the third looks at the
// save's resident records. Level changes, saves and restarts are only requested by the tests, so
// each request is followed by a bounded wait before its result is read.
constexpr const char* kStoryLevel = "Content/Levels/Demo.irr";

class UserLevelGameTest : public test::WindowlessGameTest
{
protected:
    void SetUp() override
    {
        test::WindowlessGameTest::SetUp();
        // The closing slash belongs to the value: writeLevel appends the file stem directly, and
        // the first test compares the whole string with userLevelFolder(). Process 1234 writes
        // "Room" to Content/Workshop/UserP1234/Room.irr.
        m_folder = "Content/Workshop/UserP" + std::to_string(static_cast<long>(getpid())) + "/";
        fs::create_directories(m_folder);
        // The slot stands in the story, resumable at 33 seconds.
        SaveManager* saves = game.getSaveManager();
        // expectSlotInStory repeats these three values, the 33 seconds as a literal, so a change
        // here needs the same change there.
        saves->setAutoSavePath(kStoryLevel);
        saves->setAutoSaveTime(33.0f);
        saves->setAutoSaveExists(true);
    }
    void TearDown() override
    {
        test::WindowlessGameTest::TearDown();
        // With an error code passed in, the filesystem calls report failure through it instead of
        // throwing, so a folder that cannot be removed does not fail the test.
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
        fs::remove("Content/Workshop", ignored); // only when the test made it and left it empty
    }
    std::string writeLevel(const std::string& stem, const std::string& nodes)
    {
        const std::string path = m_folder + stem + ".irr";
        std::ofstream(path) << "<?xml version=\"1.0\"?>\n<irr_scene>\n" << nodes << "</irr_scene>\n";
        return path;
    }
    void startAsWorkshop(const std::string& level)
    {
        LevelManager* levels = game.getLevelManager();
        // The mode is set before the change is queued, so it is in place when the level starts.
        levels->setLaunchMode(LevelManager::kUserLevelLaunchMode);
        // A zero only says that the change was queued; the caller still has to wait for the level.
        // A failed assertion here leaves this helper but not the test, whose own wait then has to
        // catch it.
        ASSERT_EQ(levels->getLoadingScreen()->queueLevelChange(nullptr, level.c_str(), true, true), 0);
    }
    void expectSlotInStory(const char* when)
    {
        const SaveManager* saves = game.getSaveManager();
        EXPECT_TRUE(saves->hasAutoSave()) << when;
        EXPECT_EQ(saves->getAutoSavePath(), kStoryLevel) << when;
        EXPECT_FLOAT_EQ(saves->getAutoSaveTime(), 33.0f) << when;
    }

    std::string m_folder;
};

TEST_F(UserLevelGameTest, ItRestartsFromItsOwnCheckpointAndLeavesTheSlotWhereItWas)
{
    const std::string level =
        writeLevel("Room", "<node type=\"SceneObject\"><attributes>"
                           "<string name=\"Name\" value=\"Marker\" /><int name=\"Id\" value=\"10\" />"
                           "<vector3d name=\"Position\" value=\"1, 2, 3\" /></attributes></node>\n");
    startAsWorkshop(level);
    ASSERT_TRUE(reachesLevel(level)) << game.getLevelManager()->getLevelPath().c_str();
    LevelManager* levels = game.getLevelManager();
    EXPECT_TRUE(levels->isUserLevel());
    EXPECT_STREQ(userLevelFolder(), m_folder.c_str());
    expectSlotInStory("after the start");

    irr::scene::ISceneManager* smgr = game.getSceneManager();
    // The scene graph owns the node that the factory returns, so the pointer is not dropped here.
    auto* checkpoint =
        dynamic_cast<CheckpointObject*>(smgr->addSceneNode("CheckpointObject", smgr->getRootSceneNode()));
    ASSERT_NE(checkpoint, nullptr);
    checkpoint->setID(9100);
    // The level file has no checkpoint, so finding this name after the restart shows that the node
    // came back from the saved file.
    checkpoint->setName("UserCheckpoint");
    checkpoint->requestSave();
    // Both conditions are needed: no save in progress could also be true before the requested one
    // has begun.
    ASSERT_TRUE(test::runUntil([&] { return !levels->isSavingCheckpoint() && checkpoint->isConditionMet(); }, 10.0));
    const std::string own = levels->getCheckpointPath().c_str();
    // Searching backwards from position 0 can match only at the start, so this is a prefix test; a
    // path elsewhere gives npos.
    EXPECT_EQ(own.rfind(workshopFolder(), 0), 0u) << own;
    EXPECT_TRUE(fs::is_regular_file(own)) << own;
    EXPECT_FALSE(fs::exists(game.getSaveManager()->getCheckpointPath().c_str())) << "the slot's file is not written";
    expectSlotInStory("after the checkpoint");

    // Moved after the save, so the marker's place tells the two cases apart: it stays at -5, 0, 0
    // if nothing was reloaded and returns to 1, 2, 3 if the checkpoint was.
    test::find("Marker")->setPosition(irr::core::vector3df(-5.0f, 0.0f, 0.0f));
    levels->queueRestartFromCheckpoint();
    ASSERT_TRUE(test::runUntil(
        [&] { return levels->isLoadedFromCheckpoint() && !levels->isLoading() && test::find("UserCheckpoint"); },
        20.0));
    EXPECT_EQ(levels->getLevelPath(), level.c_str());
    EXPECT_EQ(test::find("Marker")->getPosition(), irr::core::vector3df(1.0f, 2.0f, 3.0f));
    // The checkpoint is looked up anew, because the earlier pointer belongs to the scene from
    // before the restart.
    EXPECT_EQ(levels->getSerializer()->getCheckpoint(), test::find("UserCheckpoint"))
        << "the restored checkpoint is the current one again";

    levels->queueReturnToMainMenu();
    ASSERT_TRUE(reachesLevel(LevelManager::kInitialLevelPath)) << levels->getLevelPath().c_str();
    EXPECT_FALSE(levels->isUserLevel());
    EXPECT_EQ(userLevelFolder(), nullptr);
    // Inside the level this path lay in the workshop folder; after leaving, it has to be the
    // slot's again.
    EXPECT_STREQ(levels->getCheckpointPath().c_str(), game.getSaveManager()->getCheckpointPath().c_str());
    expectSlotInStory("back at the menu");
}

TEST_F(UserLevelGameTest, ItsEndLeavesTheSlotsResumePointAlone)
{
    // The trigger's condition holds immediately, so the level ends itself without input. It names
    // a next level, yet the test expects the menu.
    const std::string level =
        writeLevel("Exit", "<node type=\"TriggerObject\"><attributes>"
                           "<string name=\"Name\" value=\"Exit\" /><int name=\"Id\" value=\"5\" />"
                           "<enum name=\"TriggerCondition\" value=\"Immediately\" />"
                           "<enum name=\"OnTriggerEvent\" value=\"End Level\" />"
                           "<string name=\"NextLevel\" value=\"Content/Levels/NoSuchLevel.irr\" />"
                           "<enum name=\"TransitionType\" value=\"Fade\" /><float name=\"HoldLength\" value=\"0\" />"
                           "</attributes></node>\n");
    startAsWorkshop(level);
    // Seeing the level's own path first matters: without it, the wait for the menu could be met by
    // a menu level still standing from before the start.
    ASSERT_TRUE(test::runUntil([&] { return game.getLevelManager()->getLevelPath() == level.c_str(); }, 20.0));
    ASSERT_TRUE(reachesLevel(LevelManager::kInitialLevelPath)) << game.getLevelManager()->getLevelPath().c_str();
    expectSlotInStory("after the level's end");
}

// A resident fed in a user-made level keeps what it ate: the level writes nothing into the
// player's save, and an empty record there is no new game.
TEST_F(UserLevelGameTest, AResidentKeepsWhatItAteThere)
{
    const std::string level =
        writeLevel("Feeding", "<node type=\"BlorvinObject\"><attributes><string name=\"Name\" value=\"Tavro\" />"
                              "<int name=\"Id\" value=\"700\" />"
                              "<string name=\"MeshFileName\" value=\"Content/Models/Creatures/Bunlet/Bunlet.x\" />"
                              "</attributes></node>\n");
    startAsWorkshop(level);
    ASSERT_TRUE(reachesLevel(level)) << game.getLevelManager()->getLevelPath().c_str();
    auto* tavro = dynamic_cast<BlorvinObject*>(test::find("Tavro"));
    ASSERT_NE(tavro, nullptr);
    // Feeding changes a body part, so the test waits until the body is built.
    ASSERT_TRUE(test::runUntil([tavro] { return tavro->isBodyBuilt(); }, 10.0));

    // Fed as the feeding screen feeds, the nose chosen.
    tavro->setBeingFed(true);
    tavro->setNextFeedPart(BPS_NOSE);
    tavro->feed("Bunlet", false, true);
    // The string's find gives an index, or a negative number when the text is absent, hence the
    // comparison with 0 here and below.
    ASSERT_TRUE(test::runUntil([tavro] { return tavro->getPartDefinition(BPS_NOSE).find("Bugs") >= 0; }, 5.0));
    // Another second of play gives the game time to undo the change, so the checks below show that
    // the nose and the fed list last.
    test::runFor(1.0);
    EXPECT_STREQ(tavro->getBugsFedList().c_str(), "Bunlet;");
    EXPECT_GE(tavro->getPartDefinition(BPS_NOSE).find("Bunlet"), 0) << "the nose stays the bun's";
    const AttributeSet* eaten = game.getSaveManager()->getCategory(SC_Blorvin);
    ASSERT_NE(eaten, nullptr);
    EXPECT_EQ(eaten->getAttributeCount(), 0u) << "nothing of the level reaches the save";
}

} // namespace
