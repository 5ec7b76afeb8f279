// A checkpoint in the running game: the start-up connects the level serializer's marks and the
// level's start camera to the checkpoint objects, so that a save makes one current and reached
// and a restart from it starts with its spawn camera.
#include "GameRun.h"
#include "app/Game.h"
#include "camera/CameraManager.h"
#include "camera/CameraObject.h"
#include "content/scene/LevelSerializer.h"
#include "core/attributes/AttributeSet.h"
#include "levels/LevelManager.h"
#include "objects/CheckpointObject.h"

#include <ISceneManager.h>
#include <gtest/gtest.h>

namespace {

// Puts a camera and a checkpoint into a loaded level, saves through the checkpoint, restarts from
// that save and checks what comes back. The two objects are tied by number alone: the checkpoint's
// SpawnCameraID is the camera's ID. Save and restart are requests that finish during later
// updates, so each is followed by a wait, and the save has to be over before the restart is
// queued.
class CheckpointGameTest : public test::WindowlessGameTest
{
protected:
    irr::scene::ISceneManager* smgr() { return game.getSceneManager(); }
};

TEST_F(CheckpointGameTest, ASavedSpawnCheckpointIsCurrentAgainAfterTheRestartAndChoosesTheCamera)
{
    enter("Content/Levels/Demo.irr");
    irr::scene::ISceneNode* root = smgr()->getRootSceneNode();
    auto* camera = dynamic_cast<CameraObject*>(smgr()->addSceneNode("CameraObject", root));
    auto* checkpoint = dynamic_cast<CheckpointObject*>(smgr()->addSceneNode("CheckpointObject", root));
    ASSERT_TRUE(camera && checkpoint) << "the factory makes both types";
    camera->setID(9101);
    camera->setName("TestSpawnView");
    checkpoint->setID(9100);
    checkpoint->setName("TestCheckpoint");
    AttributeSet spawn;
    spawn.addBool("UseCheckpointAsSpawn", true);
    // The ID goes in as text and has to match setID(9101) above; the camera's name, checked last,
    // shows that the number led to the right object.
    spawn.addString("SpawnCameraID", "9101");
    checkpoint->deserializeAttributes(&spawn);

    LevelManager* levels = game.getLevelManager();
    checkpoint->requestSave();
    ASSERT_TRUE(checkpoint->isCheckpointSaved());
    // isCheckpointSaved() is already true right after the request, so it cannot tell when the save
    // is over. The wait asks the level manager and the checkpoint's condition instead.
    ASSERT_TRUE(test::runUntil([&] { return !levels->isSavingCheckpoint() && checkpoint->isConditionMet(); }, 10.0));
    EXPECT_TRUE(checkpoint->isActiveCheckpoint());
    EXPECT_EQ(levels->getSerializer()->getCheckpoint(), checkpoint);

    levels->queueRestartFromCheckpoint();
    ASSERT_TRUE(test::runUntil(
        [&] {
            return levels->isLoadedFromCheckpoint() && !levels->isLoading() && test::find("TestCheckpoint") != nullptr;
        },
        20.0));
    // Looked up again by name; the pointer from before the restart is not used past this point.
    auto* restored = dynamic_cast<CheckpointObject*>(test::find("TestCheckpoint"));
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(levels->getSerializer()->getCheckpoint(), restored);
    EXPECT_TRUE(restored->isActiveCheckpoint() && restored->isConditionMet());
    CameraManager* cameras = CameraManager::forPlayer(0);
    ASSERT_NE(cameras, nullptr);
    ASSERT_NE(cameras->getCurrentCameraObject(), nullptr);
    EXPECT_STREQ(cameras->getCurrentCameraObject()->getName(), "TestSpawnView");
}

} // namespace
