/*
 * Checks that animating a LevelInfo hands it to the runner in levelStartEventRunner() once, at its
 * first animation and only while runState().runtimeActive is set, and that a LevelInfo also
 * animates with no runner installed.
 */
#include "levels/LevelStartEvents.h"

#include "LevelTestSupport.h"
#include "core/RunState.h"
#include "levels/LevelInfo.h"

#include <gtest/gtest.h>

#include <vector>

using namespace irr;

namespace {

class LevelStartEventsTest : public test::LevelFixture
{
protected:
    void TearDown() override
    {
        // The runner is global and holds a reference to the test's local vector, so it is cleared
        // before anything later can call it.
        levelStartEventRunner() = nullptr;
        LevelFixture::TearDown();
    }
};

TEST_F(LevelStartEventsTest, ARunningLevelInfoRunsItsStartEventsOnce)
{
    std::vector<SceneObject*> started;
    levelStartEventRunner() = [&started](SceneObject* info) { started.push_back(info); };

    runState().runtimeActive = false;
    auto* editing = new LevelInfo(smgr()->getRootSceneNode(), smgr());
    editing->drop();
    editing->OnAnimate(0);
    EXPECT_TRUE(started.empty()) << "the editor never starts a level";
    editing->remove();

    runState().runtimeActive = true;
    auto* info = new LevelInfo(smgr()->getRootSceneNode(), smgr());
    info->drop();
    info->OnAnimate(0);
    info->OnAnimate(16);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], info);

    // Without a runner a level simply starts.
    levelStartEventRunner() = nullptr;
    auto* plain = new LevelInfo(smgr()->getRootSceneNode(), smgr());
    plain->drop();
    plain->OnAnimate(0);
}

} // namespace
