// The camp's mud patch in the running game: it lies across the trail in from the forest, its
// top 2 mm above the ground's, and a player walking up the trail from south of it crosses it
// without a stop, leaving footprints in it (the grass stood on before takes none).
#include "GameRun.h"
#include "ScriptedGame.h"
#include "camera/CameraObject.h"
#include "core/RunState.h"
#include "gameplay/PlayerObject.h"
#include "input/InputManager.h"
#include "input/devices/MouseDevice.h"
#include "scene/SceneObjectTypes.h"
#include "scene/SceneSearch.h"
#include "visuals/DecalObject.h"

#include <ISceneManager.h>

#include <gtest/gtest.h>

namespace {

using namespace irr;

constexpr const char* kCamp = "Content/Levels/Camp.irr";
// tools/content/make_camp_level.py: the mud's middle, its half depth along the trail.
constexpr f32 kMudZ = -3.5f, kMudHalfDepth = 1.8f;

PlayerObject* player() { return runState().getPlayer(0); }

class CampMudGameTest : public test::WindowlessGameTest
{
protected:
    void SetUp() override
    {
        WindowlessGameTest::SetUp();
        if (HasFatalFailure())
            return;
        enter(kCamp);
        ASSERT_TRUE(test::runUntil([] { return player() && player()->hasLinkedPrefab(); }, 10.0));
        auto* camera = dynamic_cast<CameraObject*>(test::find("PlayerCamera"));
        ASSERT_NE(camera, nullptr);
        camera->setLookSensitivity(0.0f);
        InputManager::getInstance()->getMouse()->setMouseInputActive(false);
        camera->setWorldRotation(core::vector3df(0, 0, 0)); // up the trail, north
        camera->updateAbsolutePosition();
    }
    static u32 liveFootprints()
    {
        SceneNodeArray found;
        collectSceneNodesOfType(SOT_DECAL, found, game.getSceneManager()->getRootSceneNode());
        u32 live = 0;
        for (u32 i = 0; i < found.size(); ++i)
            live += found[i]->isVisible() ? 1 : 0;
        return live;
    }
};

TEST_F(CampMudGameTest, WalkingUpTheTrailCrossesTheMudAndLeavesFootprints)
{
    ASSERT_NE(test::find("MudOnThePath"), nullptr);
    player()->teleport(core::vector3df(0.0f, 1.65f, -8.0f));
    test::runFor(0.2);
    const f32 startZ = player()->getAbsolutePosition().Z;
    ASSERT_LT(startZ, kMudZ - kMudHalfDepth) << "the player starts south of the mud";
    test::runFor(0.5);
    EXPECT_EQ(liveFootprints(), 0u) << "the grass takes no prints";

    game.getInputManager()->endFrame();
    test::postKey(KEY_KEY_W, true);
    u32 mostPrints = 0;
    const bool crossed = test::runUntil(
        [&] {
            mostPrints = std::max(mostPrints, liveFootprints());
            return player()->getAbsolutePosition().Z > kMudZ + kMudHalfDepth + 0.2f;
        },
        6.0);
    test::postKey(KEY_KEY_W, false);
    EXPECT_TRUE(crossed) << "the walk stopped at z " << player()->getAbsolutePosition().Z;
    EXPECT_GE(mostPrints, 2u) << "the feet print the mud";
}

} // namespace
