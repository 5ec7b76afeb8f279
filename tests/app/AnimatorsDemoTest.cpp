// The animators demo level in the running game: the vane turns towards the circling box, the
// marker above the tumbling crate takes its heading only, and the lantern rides the figure's
// head joint.
#include "GameRun.h"
#include "StartedConfig.h"
#include "WindowlessFactory.h"
#include "animators/AnimatorServices.h"
#include "app/DeviceCreation.h"
#include "app/Game.h"
#include "app/ManagerFactory.h"
#include "common/TempDir.h"
#include "core/SettingsFolder.h"
#include "core/Timer.h"
#include "levels/LevelManager.h"
#include "levels/LoadingScreen.h"
#include "scene/SceneObject.h"

#include <ISceneManager.h>
#include <IrrlichtDevice.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

// Runs the level for a few seconds and compares the world transforms of nodes that follow one
// another. The nodes are looked up by name once the level is in, read after a short run and, for
// most values, again three seconds later. Measuring and judging are kept apart: readings go into
// local variables, the game is shut down and the global settings are put back, and only then are
// the loaded level's values checked. A failed check on them therefore cannot leave the game
// running for the next test.
constexpr const char* kLevel = "Content/Levels/AnimatorsDemo.irr";

using test::find;
using test::runUntil;

// The heading (degrees) of a node's forward axis.
float heading(irr::scene::ISceneNode* node)
{
    // rotateVect applies only the rotation, so the node's place does not matter. atan2(X, Z) gives
    // 0 for +Z and 90 for +X.
    irr::core::vector3df forward(0, 0, 1);
    node->getAbsoluteTransformation().rotateVect(forward);
    return std::atan2(forward.X, forward.Z) * 180.f / 3.14159265f;
}

// The shorter way round, from 0 to 180: headings of 350 and 10 differ by 340, which becomes 20.
float angleBetween(float a, float b)
{
    float d = std::fmod(std::fabs(a - b), 360.f);
    return d > 180.f ? 360.f - d : d;
}

TEST(AnimatorsDemoTest, TheVaneTurnsTheMarkerTakesTheHeadingAndTheLanternRidesTheHead)
{
    test::TempDir tmp;
    ASSERT_EQ(test::startWindowlessGame(tmp, ""), 0);
    game.getGameTimer()->setInterval(0.0f);
    game.update();
    game.getLevelManager()->getLoadingScreen()->queueLevelChange(nullptr, kLevel, true, false);
    // Waits for the path and for the lantern node as well; if they do not come, the measurements
    // below are skipped.
    const bool loaded =
        runUntil([] { return game.getLevelManager()->getLevelPath() == kLevel && find("Lantern") != nullptr; }, 20.0);

    // Apart from vaneToOrbiter, these start at values that fail their checks, so a reading that
    // was never taken cannot pass.
    float vaneStart = 0.f, vaneLater = 0.f, vaneToOrbiter = 0.f, markerHeight = 0.f, markerPitch = 1.f;
    float markerOff = 99.f, markerTurn = 99.f, crateTilt = 0.f, lanternOff = 99.f;
    irr::core::vector3df lanternFirst, lanternLast;
    bool jointKnown = false;
    if (loaded) {
        test::runFor(0.5);
        irr::scene::ISceneNode* vane = find("Vane");
        irr::scene::ISceneNode* orbiter = find("Orbiter");
        irr::scene::ISceneNode* crate = find("Crate");
        irr::scene::ISceneNode* marker = find("Marker");
        auto* walker = dynamic_cast<SceneObject*>(find("Walker"));
        irr::scene::ISceneNode* lantern = find("Lantern");
        vaneStart = heading(vane);
        lanternFirst = lantern->getAbsolutePosition();
        test::runFor(3.0);
        vaneLater = heading(vane);
        const irr::core::vector3df towards = orbiter->getAbsolutePosition() - vane->getAbsolutePosition();
        // The same atan2 order as in heading, or the two angles could not be compared.
        vaneToOrbiter = angleBetween(vaneLater, std::atan2(towards.X, towards.Z) * 180.f / 3.14159265f);

        markerHeight = marker->getAbsolutePosition().Y;
        // Y is left at zero to measure the sideways offset alone; the height is checked by itself.
        markerOff = irr::core::vector3df(marker->getAbsolutePosition().X - crate->getAbsolutePosition().X, 0,
                                         marker->getAbsolutePosition().Z - crate->getAbsolutePosition().Z)
                        .getLength();
        // A turn about the upright axis leaves this vector as it is, giving 0 degrees. The cap at
        // 1 matters because rounding may push Y slightly above it, and acos would then return NaN.
        irr::core::vector3df markerUp(0, 1, 0);
        marker->getAbsoluteTransformation().rotateVect(markerUp);
        markerPitch = std::acos(std::min(1.f, markerUp.normalize().Y)) * 180.f / 3.14159265f;
        markerTurn = angleBetween(heading(marker), heading(crate));
        irr::core::vector3df crateUp(0, 1, 0);
        crate->getAbsoluteTransformation().rotateVect(crateUp);
        crateTilt = std::acos(std::min(1.f, crateUp.normalize().Y)) * 180.f / 3.14159265f;

        // The lantern sits where the head joint is, after the figure posed its skeleton.
        const AnimatorServices& services = animatorServices();
        const irr::s32 head = services.findJoint ? services.findJoint(walker, "Head") : -1;
        irr::core::matrix4 joint;
        // The order of the conditions keeps a joint index of -1 from being cast to unsigned.
        jointKnown = head >= 0 && services.getJointWorldMatrix
                     && services.getJointWorldMatrix(walker, static_cast<irr::u32>(head), joint);
        lanternLast = lantern->getAbsolutePosition();
        lanternOff = lanternLast.getDistanceFrom(joint.getTranslation());
    }
    // Ends the capture before the shutdown, so what the shutdown prints is not searched for ERROR.
    const std::string out = testing::internal::GetCapturedStdout();

    game.shutdown();
    game.setManagerFactory(nullptr);
    noVrFlag = false;
    setSettingsFolderOverride("");

    ASSERT_TRUE(loaded) << out;
    EXPECT_GT(angleBetween(vaneStart, vaneLater), 5.f) << "the vane turned";
    EXPECT_LT(vaneToOrbiter, 90.f) << "towards the box, which it follows slowly";
    EXPECT_NEAR(markerHeight, 3.5f, 1e-3f) << "the marker keeps its own height";
    EXPECT_LT(markerOff, 1e-3f) << "right above the crate";
    EXPECT_GT(crateTilt, 1.f) << "the crate tumbles";
    EXPECT_LT(markerPitch, 0.1f) << "while the marker only turns about the upright axis";
    EXPECT_LT(markerTurn, 0.5f) << "to the crate's heading";
    ASSERT_TRUE(jointKnown);
    EXPECT_LT(lanternOff, 1e-3f) << "on the head joint";
    // An untouched joint matrix has its translation at the origin, where a lantern left there
    // would also show no distance.
    EXPECT_GT(lanternLast.Y, 2.5f) << "at head height, not at the origin";
    EXPECT_GT(lanternFirst.getDistanceFrom(lanternLast), 0.1f) << "carried along as the figure paces";
    EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
}

} // namespace
