/*
 * Checks how a camera object turns its settings into the state of its scene node: which attributes
 * it writes, how it replaces unusable values, how an override target turns it and what a clone
 * takes over. Cameras come either from load(), which passes a filled attribute set through
 * deserialization, or from the fixture's makeCamera(). Results are read from the camera, its node
 * or the input action map. Override progress advances with frame time, so those tests run frames
 * between setting a target and measuring the turn.
 */
#include "CameraFixture.h"

#include "camera/CameraModes.h"
#include "camera/CameraTargets.h"
#include "core/attributes/AttributeSet.h"
#include "input/InputActionMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

using namespace irr;
using camtest::CameraTest;

class CameraObjectTest : public CameraTest
{
protected:
    // A camera under the root whose attributes are read from the filled set.
    CameraObject* load(const std::function<void(AttributeSet*)>& fill)
    {
        // The root node holds its own reference to a child, so giving up the creating reference
        // here leaves the camera alive in the scene. The caller gets a plain pointer and must not
        // drop it.
        auto* camera = new CameraObject(smgr()->getRootSceneNode(), smgr());
        camera->drop();
        // The callback runs before load() returns, so a caller may capture a loop variable by
        // reference. The set is needed only while the camera reads it.
        AttributeSet* set = createAttributeSet();
        fill(set);
        camera->deserializeAttributes(set);
        set->drop();
        return camera;
    }
    // Serializes into a scratch set and returns the attribute names in their stored order. Values
    // are left out, because the callers ask whether a name is written, not what it holds.
    static std::vector<std::string> written(const CameraObject* camera)
    {
        AttributeSet* set = createAttributeSet();
        camera->serializeAttributes(set);
        std::vector<std::string> names;
        for (u32 i = 0; i < set->getAttributeCount(); ++i)
            names.emplace_back(set->getAttributeName(static_cast<s32>(i)));
        set->drop();
        return names;
    }
    static bool has(const std::vector<std::string>& names, const char* name)
    {
        // The elements are std::string, so this compares text and not pointers.
        return std::find(names.begin(), names.end(), name) != names.end();
    }
};

TEST_F(CameraObjectTest, ADefaultStationaryCameraWritesOnlyWhatItUses)
{
    CameraObject* camera = makeCamera(CM_STATIONARY, CTM_DEFAULT, {});
    const std::vector<std::string> names = written(camera);
    // FOV and FarValue are missing here while their switches, UseDefaultFOV and
    // UseDefaultFarValue, are expected below: with the default in use, the switch is stored and
    // the number is not.
    for (const char* left : {"Distance", "ClipObjects", "ShoulderOffset", "TargetRatio", "FOV", "OffScreenAspectRatio",
                             "OffScreenTargetID", "FarValue", "NearValue", "BlendWeight", "ClampMin", "ClampMax",
                             "TargetPosition", "TargetObjectID"})
        EXPECT_FALSE(has(names, left)) << left;
    for (const char* kept : {"PriorityLevel", "UseDefaultFOV", "UseDefaultFarValue", "CameraMode", "CameraTargetMode",
                             "FocalOffset", "DisablePlayerControl", "OverrideTargetID"})
        EXPECT_TRUE(has(names, kept)) << kept;

    // Under a Blend Volume camera the weight is written; a FixedAngle camera writes its
    // distance and clip switch.
    CameraObject* volume = makeCamera(CM_BLEND_VOLUME, CTM_DEFAULT, {});
    // Same mode and target mode as the first camera, which wrote no BlendWeight. The parent is the
    // difference that brings the weight in.
    CameraObject* child = makeCamera(CM_STATIONARY, CTM_DEFAULT, {}, {}, volume);
    EXPECT_TRUE(has(written(child), "BlendWeight"));
    CameraObject* fixed = makeCamera(CM_FIXED_ANGLE, CTM_PLAYER, {});
    EXPECT_TRUE(has(written(fixed), "Distance"));
    EXPECT_TRUE(has(written(fixed), "ClipObjects"));
}

TEST_F(CameraObjectTest, ReadingSettlesFovModesAndClipPlanes)
{
    // An older file without "UseDefaultFOV" keeps its own field of view.
    CameraObject* old = load([](AttributeSet* a) { a->addFloat("FOV", 50.0f); });
    EXPECT_FALSE(old->getUseDefaultFov());
    EXPECT_NEAR(old->getFov(), 50.0f, 1e-3f);
    // The camera keeps degrees and its node radians: 50 degrees is about 0.873 on the node.
    EXPECT_NEAR(old->getCameraNode()->getFOV(), 50.0f * core::DEGTORAD, 1e-5f);
    CameraObject* fresh = load([](AttributeSet* a) {
        a->addBool("UseDefaultFOV", true);
        a->addFloat("FOV", 50.0f);
    });
    // With the switch on, the 50 in the same set is ignored and the manager's default counts.
    EXPECT_NEAR(fresh->getFov(), m_manager->getDefaultFov(), 1e-3f);

    // Object Lock always looks at its object with the whole ratio.
    CameraObject* lock = load([](AttributeSet* a) {
        a->addEnum("CameraMode", "Object Lock", cameraModeLiterals);
        a->addEnum("CameraTargetMode", "Player", cameraTargetModeLiterals);
        a->addFloat("TargetRatio", 0.3f);
    });
    // Both values from the set are overruled by the mode: Player becomes the object target, and
    // the ratio 0.3 becomes 1. The handler's type is checked too, since a corrected mode with a
    // handler made for the old one would still aim wrongly.
    EXPECT_EQ(lock->getCameraTargetMode(), CTM_OBJECT_ID);
    EXPECT_NE(dynamic_cast<ObjectIdCameraTarget*>(lock->getTargetHandler()), nullptr);
    EXPECT_EQ(lock->getTargetRatio(), 1.0f);

    // Out-of-table modes become Stationary and Default.
    CameraObject* odd = load([](AttributeSet* a) {
        // Plain integers can hold values that no enum literal stands for, one above the table and
        // one below zero. Used unchecked as an index, either would read outside it.
        a->addInt("CameraMode", 17);
        a->addInt("CameraTargetMode", -4);
    });
    EXPECT_EQ(odd->getCameraMode(), CM_STATIONARY);
    EXPECT_EQ(odd->getCameraTargetMode(), CTM_DEFAULT);

    // Clip planes that make no view take the defaults.
    const struct
    {
        // In order: near at zero, near negative, both equal, far in front of near, and a NaN. The
        // NaN needs its own case because every ordered comparison with it is false, so a check
        // such as "near <= 0" lets it through.
        float nearValue, farValue;
    } bad[] = {{0.0f, 50.0f}, {-1.0f, 50.0f}, {5.0f, 5.0f}, {5.0f, 2.0f}, {NAN, 50.0f}};
    for (const auto& c : bad) {
        CameraObject* camera = load([&c](AttributeSet* a) {
            // Both switches are off, so the defaults expected below come from rejecting the pair
            // and not from a switch asking for them.
            a->addBool("UseDefaultNearValue", false);
            a->addBool("UseDefaultFarValue", false);
            a->addFloat("NearValue", c.nearValue);
            a->addFloat("FarValue", c.farValue);
        });
        // The two planes fall back together. In {0, 50} the far value 50 would be usable alone,
        // and in {5, 2} so would the near value 5, yet the result is 0.3 and 100 for both.
        EXPECT_FLOAT_EQ(camera->getNearValue(), 0.3f) << c.nearValue << " " << c.farValue;
        EXPECT_FLOAT_EQ(camera->getFarValue(), 100.0f);
        EXPECT_FLOAT_EQ(camera->getCameraNode()->getNearValue(), 0.3f);
    }
    CameraObject* good = load([](AttributeSet* a) {
        a->addBool("UseDefaultNearValue", false);
        a->addFloat("NearValue", 2.0f);
    });
    EXPECT_FLOAT_EQ(good->getNearValue(), 2.0f);
}

// The two targets lie on opposite sides along Z and have different turn times, 2 seconds and 1
// second, so the duration is not one fixed number.
TEST_F(CameraObjectTest, OverrideTurnsTowardsItsTargetAndBlocksTheCameraActionsOnce)
{
    frame();
    const struct
    {
        core::vector3df at;
        float seconds;
    } cases[] = {{{0, 0, -30}, 2.0f}, {{0, 0, 30}, 1.0f}};
    for (const auto& c : cases) {
        CameraObject* camera = makeCamera(CM_STATIONARY, CTM_DEFAULT, {});
        frames(2);
        SceneObject* target = makeObject(c.at);
        camera->setOverrideTargetObject(target);
        // Rounded, because a quotient just under a whole number would lose a frame if it were cut
        // off. At 60 frames a second the cases give 120 and 60 steps.
        const int steps = static_cast<int>(std::lround(c.seconds / kFrame));
        frames(steps / 2);
        EXPECT_NEAR(camera->getOverrideProgress(), 0.5f, 0.02f) << c.seconds;
        const core::vector3df node = camera->getCameraNode()->getAbsolutePosition();
        // The node's look-at point is kept 10 units from the camera although the object is 30
        // away. It gives a direction, not the object's place.
        EXPECT_NEAR(camera->getCameraNode()->getTarget().getDistanceFrom(node), 10.0f, 1e-3f);
        // Blocked once, not once per frame: one release frees the action.
        for (s32 action : {InputActionMap::CAMERA_UP, InputActionMap::FPS_CAMERA_RIGHT}) {
            EXPECT_FALSE(map().isActionUnblocked(action));
            // Going by the checks around it, passing true lifts a block and passing false sets
            // one.
            map().setActionBlocked(action, true);
            EXPECT_TRUE(map().isActionUnblocked(action));
            // Puts the block back, so that the release at the end of the override meets the same
            // state as before this probe.
            map().setActionBlocked(action, false);
        }
        // Two frames more than the remaining half, so that rounding cannot leave the turn just
        // short. Progress must then be exactly 1 and not run past it.
        frames(steps / 2 + 2);
        EXPECT_EQ(camera->getOverrideProgress(), 1.0f);
        const core::vector3df look = camera->getCameraNode()->getTarget() - node;
        EXPECT_LT(camtest::angleBetween(look, c.at - node), 0.1f);

        camera->setOverrideTargetObject(nullptr);
        // The cleared target is checked after another frame, by which time the progress must be
        // reset and the actions free again.
        frame();
        EXPECT_EQ(camera->getOverrideProgress(), 0.0f);
        EXPECT_TRUE(map().isActionUnblocked(InputActionMap::CAMERA_UP));
        EXPECT_TRUE(map().isActionUnblocked(InputActionMap::FPS_CAMERA_LEFT));
        camera->remove();
        target->remove();
    }
}

TEST_F(CameraObjectTest, ACameraThatGoesDuringAnOverrideGivesTheActionsBack)
{
    CameraObject* camera = makeCamera(CM_STATIONARY, CTM_DEFAULT, {});
    camera->setOverrideTargetObject(makeObject({5, 0, 5}));
    frames(3);
    // Without this the loop below would also pass if the override had never blocked anything.
    ASSERT_TRUE(camera->isInputBlockedByOverride());
    EXPECT_FALSE(map().isActionUnblocked(InputActionMap::CAMERA_LEFT));
    // The camera may be destroyed here, so from now on only the action map is asked.
    camera->remove();
    // Walks the enum by number and so relies on the FPS and ordinary camera actions standing next
    // to each other, from FPS_CAMERA_UP to CAMERA_RIGHT.
    for (s32 action = InputActionMap::FPS_CAMERA_UP; action <= InputActionMap::CAMERA_RIGHT; ++action)
        EXPECT_TRUE(map().isActionUnblocked(action)) << action;
}

TEST_F(CameraObjectTest, AChangedOverrideTextRestartsTheTurn)
{
    CameraObject* camera = makeCamera(CM_STATIONARY, CTM_DEFAULT, {});
    SceneObject* target = makeObject({10, 0, 0});
    camera->setOverrideTargetObject(target);
    frames(20);
    const float progress = camera->getOverrideProgress();
    EXPECT_GT(progress, 0.0f);
    camera->setOverrideTargetText("");
    EXPECT_EQ(camera->getOverrideProgress(), progress); // the same text
    // A different text sets the progress back at once, with no frame in between, and still counts
    // as a target. The text "0" below stands for no target.
    camera->setOverrideTargetText("7");
    EXPECT_EQ(camera->getOverrideProgress(), 0.0f);
    EXPECT_TRUE(camera->hasOverrideTarget());
    camera->setOverrideTargetText("0");
    EXPECT_FALSE(camera->hasOverrideTarget());

    // A target at a position that is not finite is not turned to.
    target->setPosition({NAN, 0, 0});
    target->updateAbsolutePosition();
    frames(3);
    EXPECT_TRUE(std::isfinite(camera->getCameraNode()->getTarget().X));
}

TEST_F(CameraObjectTest, ClampBoxKeepsTheFixedAngleViewDirection)
{
    runState().runtimeActive = false; // FixedAngle then stands where the object stands
    // Builds two cameras that differ in the clamp switch alone, so any difference between their
    // nodes comes from the box.
    auto fixedAngle = [this](bool clamp) {
        CameraObject* camera = load([clamp](AttributeSet* a) {
            a->addEnum("CameraMode", "FixedAngle", cameraModeLiterals);
            a->addBool("ClampBounds", clamp);
        });
        camera->setPosition({150, 0, -120});
        camera->setRotation({0, 30, 0});
        // Position and rotation are relative to the parent; the absolute transform stays stale
        // until it is updated.
        camera->updateAbsolutePosition();
        for (int i = 0; i < 3; ++i)
            camera->OnAnimate(1000 + i);
        return camera;
    };
    CameraObject* free = fixedAngle(false);
    CameraObject* clamped = fixedAngle(true);
    EXPECT_TRUE(clamped->getCameraNode()->getPosition().equals({100, 0, -100}));
    const core::vector3df offset = clamped->getCameraNode()->getTarget() - free->getCameraNode()->getTarget();
    // The look-at point moves by the same step as the camera: 150 to 100 is -50 on X, -120 to -100
    // is +20 on Z. Clamping the position alone would swing the view.
    EXPECT_TRUE(offset.equals({-50, 0, 20}, 1e-3f));
}

TEST_F(CameraObjectTest, ASplineCameraLookingAheadNeverDamps)
{
    // The spline mode alone does not decide it: with the player as target, damping stays
    // available.
    CameraObject* spline = makeCamera(CM_SPLINE, CTM_DEFAULT, {});
    EXPECT_TRUE(spline->isDampingDisabled());
    CameraObject* player = makeCamera(CM_SPLINE, CTM_PLAYER, {});
    EXPECT_FALSE(player->isDampingDisabled());
}

TEST_F(CameraObjectTest, ClonesCopyTheSettingsAndRemakeTheHandlers)
{
    CameraObject* source = load([](AttributeSet* a) {
        a->addEnum("CameraMode", "Third Person", cameraModeLiterals);
        a->addInt("PriorityLevel", 7);
        a->addFloat("Distance", 33.0f);
        a->addBool("ClampBounds", true);
    });
    auto* copy = static_cast<CameraObject*>(source->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getPriorityLevel(), 7);
    EXPECT_EQ(copy->getDistance(), 33.0f);
    EXPECT_EQ(copy->getCameraMode(), CM_THIRD_PERSON);
    EXPECT_NE(dynamic_cast<ThirdPersonCameraMode*>(copy->getModeHandler()), nullptr);
    // Handlers and node must be the clone's own, or moving one camera would disturb the other.
    EXPECT_NE(copy->getModeHandler(), source->getModeHandler());
    EXPECT_NE(copy->getCameraNode(), source->getCameraNode());
}

TEST_F(CameraObjectTest, FovSetterKeepsTheNodeOnTheDefaultOutsideTheOpenRange)
{
    CameraObject* camera = makeCamera(CM_STATIONARY, CTM_DEFAULT, {});
    // With the default switch on, the 80 set next would not be the value in effect.
    camera->setUseDefaultFov(false);
    camera->setFov(80.0f);
    EXPECT_NEAR(camera->getFov(), 80.0f, 1e-3f);
    // Both ends of the range are excluded, so 0 and 180 count as bad just like -5. The first pass
    // shows the node leaving 80 for the default, the later ones that it stays there.
    for (float bad : {0.0f, 180.0f, -5.0f}) {
        camera->setFov(bad);
        EXPECT_NEAR(camera->getCameraNode()->getFOV(), m_manager->getDefaultFov() * core::DEGTORAD, 1e-5f);
    }
}

} // namespace
