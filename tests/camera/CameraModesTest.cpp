/*
 * Tests where camera modes put the view and where camera targets aim it, against positions worked
 * out by hand. A test builds a camera, hangs points or child cameras below it where the mode needs
 * them, steps the scene in ticks of 1/60 second, then reads the handler's numbers. The handler
 * casts are static, so they hold only while the mode or target given to makeCamera matches the
 * class cast to. Some tests make the camera current first; others need only the scene's own
 * updates.
 */
#include "CameraFixture.h"

#include "camera/CameraModes.h"
#include "camera/CameraPoints.h"
#include "camera/CameraTargets.h"
#include "core/attributes/AttributeSet.h"
#include "input/InputActionMap.h"
#include "scene/ObjectRegistry.h"
#include "scene/SceneServices.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace irr;
using camtest::CameraTest;

// The pointers its point helpers return are borrowed: each helper drops its own reference, and the
// scene graph keeps the point alive below its parent.
class CameraModesTest : public CameraTest
{
protected:
    // Takes a world position. Subtracting the parent's absolute position gives the right local one
    // only while the parent is neither rotated nor scaled.
    CameraPathObject* addPathPoint(scene::ISceneNode* parent, const core::vector3df& at, float time)
    {
        auto* point = new CameraPathObject(parent, smgr());
        point->setPosition(at - parent->getAbsolutePosition());
        point->setTime(time);
        point->updateAbsolutePosition();
        point->drop();
        return point;
    }
    // Spline points form the track the camera itself moves on, while path points measure how far
    // the player has come. Equal times on the two tie them together.
    CameraSplineObject* addSplinePoint(scene::ISceneNode* parent, const core::vector3df& at, float time)
    {
        auto* point = new CameraSplineObject(parent, smgr());
        point->setPosition(at - parent->getAbsolutePosition());
        point->setTime(time);
        point->updateAbsolutePosition();
        point->drop();
        return point;
    }
    // The cut has to be requested before setCamera, which then starts the switch with zero blend
    // durations. Without it the view would still be travelling when a test reads it.
    void makeCurrent(CameraObject* camera)
    {
        m_manager->requestInstantCut();
        CameraTransition request;
        request.camera = camera;
        m_manager->setCamera(request);
        frames(2);
    }
};

TEST_F(CameraModesTest, SplinePathRetimesByArcLength)
{
    CameraObject* camera = makeCamera(CM_SPLINE, CTM_PLAYER, {});
    CameraPathObject* middle = nullptr;
    addPathPoint(camera, {0, 0, 0}, 0.0f);
    middle = addPathPoint(camera, {1, 0, 0}, 0.5f);
    addPathPoint(camera, {4, 0, 0}, 1.0f);
    addSplinePoint(camera, {0, 5, -5}, 0.0f);
    addSplinePoint(camera, {4, 5, -5}, 1.0f);
    auto* spline = static_cast<SplineCameraMode*>(camera->getModeHandler());
    spline->rebuild();
    EXPECT_TRUE(spline->isValid());
    // The middle point lies 1 unit along a path of 4, so its authored time of 0.5 becomes 1 / 4 =
    // 0.25. rebuild() writes the result back into the point object itself.
    EXPECT_NEAR(middle->getTime(), 0.25f, 0.03f);
    EXPECT_NEAR(spline->getPathLength(), 4.0f, 0.1f);
    // Points of a camera below this one belong to that camera.
    CameraObject* inner = makeCamera(CM_STATIONARY, CTM_DEFAULT, {}, {}, camera);
    addPathPoint(inner, {9, 9, 9}, 0.5f);
    spline->gather();
    EXPECT_EQ(spline->getPathPoints().size(), 3u);
}

TEST_F(CameraModesTest, SplineFollowsThePlayersProgressAlongThePath)
{
    CameraObject* camera = makeCamera(CM_SPLINE, CTM_PLAYER, {});
    addPathPoint(camera, {0, 0, 0}, 0.0f);
    addPathPoint(camera, {10, 0, 0}, 1.0f);
    addSplinePoint(camera, {0, 5, -10}, 0.0f);
    addSplinePoint(camera, {20, 5, -10}, 1.0f);
    auto* spline = static_cast<SplineCameraMode*>(camera->getModeHandler());
    spline->rebuild();
    const struct
    {
        // On a path from x = 0 to x = 10, a player at x = 5 is half way whatever the height.
        // Positions beyond either end clamp to 0 or 1.
        core::vector3df player;
        float parameter;
    } cases[] = {{{5, 3, 0}, 0.5f}, {{-4, 0, 0}, 0.0f}, {{15, 0, 0}, 1.0f}};
    for (const auto& c : cases)
        EXPECT_NEAR(spline->closestParameter(c.player), c.parameter, 1e-5f);

    SceneObject* player = addPlayer({5, 0, 0});
    makeCurrent(camera);
    frames(600);
    EXPECT_NEAR(spline->getGoalParameter(), 0.5f, 1e-4f);
    EXPECT_NEAR(spline->getCurrentParameter() + spline->getLagOffset(), 0.5f, 0.01f);
    // Parameter 0.5 on the camera's own track, which runs from x = 0 to x = 20, is x = 10,
    // although the player stands at x = 5.
    EXPECT_TRUE(camera->getCameraNode()->getAbsolutePosition().equals({10, 5, -10}, 0.2f));
    // Walking back lets the camera lag behind, by at most 3 units of path.
    player->setPosition({1, 0, 0});
    player->updateAbsolutePosition();
    // The goal drops from 0.5 to 0.1, a step of 0.4. Three units on a path of about 10 allow an
    // offset of only -0.3, so the step is large enough to reach the limit.
    for (int i = 0; i < 120; ++i) {
        frame();
        EXPECT_GE(spline->getLagOffset(), -3.0f / spline->getPathLength() - 1e-6f);
    }
}

// Both path points coincide, so anything divided by the path length would turn infinite or NaN.
// The spline points coincide too, which fixes the expected position for whatever parameter
// results.
TEST_F(CameraModesTest, ASplinePathWithoutLengthStaysFinite)
{
    CameraObject* camera = makeCamera(CM_SPLINE, CTM_PLAYER, {});
    addPathPoint(camera, {3, 0, 3}, 0.0f);
    addPathPoint(camera, {3, 0, 3}, 1.0f);
    addSplinePoint(camera, {0, 5, 0}, 0.0f);
    addSplinePoint(camera, {0, 5, 0}, 1.0f);
    addPlayer({5, 0, 0});
    makeCurrent(camera);
    frames(30);
    auto* spline = static_cast<SplineCameraMode*>(camera->getModeHandler());
    EXPECT_NEAR(spline->getPathLength(), 0.0f, 1e-4f);
    EXPECT_TRUE(std::isfinite(spline->getCurrentParameter()));
    EXPECT_TRUE(std::isfinite(spline->getLagOffset()));
    EXPECT_TRUE(camera->getCameraNode()->getAbsolutePosition().equals({0, 5, 0}, 1e-3f));
}

TEST_F(CameraModesTest, FixedAngleBacksOffToFitEveryPlayer)
{
    // One player: exactly the distance behind the look point along the object's forward.
    CameraObject* camera = makeCamera(CM_FIXED_ANGLE, CTM_PLAYER, {0, 10, -10}, {45, 0, 0});
    addPlayer({0, 0, 0});
    makeCurrent(camera);
    frames(120);
    const core::vector3df forward = core::vector3df(45, 0, 0).rotationToDirection(core::vector3df(0, 0, 1));
    EXPECT_TRUE(
        camera->getCameraNode()->getAbsolutePosition().equals(camera->getTargetPosition() - forward * 10.0f, 1e-3f));

    // Two players 30 apart across the view.
    addPlayer({0, 0, 0});
    m_players[0]->setPosition({-15, 0, 0});
    m_players[1]->setPosition({15, 0, 0});
    for (SceneObject* player : m_players)
        player->updateAbsolutePosition();
    frames(600);
    auto* mode = static_cast<FixedAngleCameraMode*>(camera->getModeHandler());
    // The field of view is vertical, so dividing by the aspect ratio turns it into a fit across
    // the width. With an aspect of 1.5 and a tangent of 0.5 this gives 30 / 1.5 / 0.5 = 40, twice
    // the distance at which 15 units to each side just fill the view.
    const float fit = 2.0f * 15.0f / getScreenAspectRatio() / std::tan(camera->getCameraNode()->getFOV() / 2.0f);
    EXPECT_GE(mode->getRequiredDistance(), fit - 0.5f);
    EXPECT_NEAR(mode->getCurrentDistance(), mode->getRequiredDistance(), 0.1f);

    // Coming closer is ten times slower than backing off.
    m_players[0]->setPosition({0, 0, 0});
    m_players[1]->setPosition({0, 0, 0});
    for (SceneObject* player : m_players)
        player->updateAbsolutePosition();
    const float before = mode->getCurrentDistance();
    frame();
    // The required distance is read after the frame, once it reflects the players' new places.
    // Closing in covers 5 x 0.1 / 60 of the gap per frame, so a gap of 24 shrinks by 0.2.
    const float gap = before - mode->getRequiredDistance();
    EXPECT_NEAR(before - mode->getCurrentDistance(), gap * kFrame * 5.0f * 0.1f, 0.01f);
}

// The default target mode is replaced by the player mode on the camera itself, so the attributes
// written out name "Player" too.
TEST_F(CameraModesTest, AFixedAngleCameraLooksAtThePlayer)
{
    CameraObject* camera = makeCamera(CM_FIXED_ANGLE, CTM_DEFAULT, {});
    frame();
    EXPECT_EQ(camera->getCameraTargetMode(), CTM_PLAYER);
    AttributeSet* set = createAttributeSet();
    camera->serializeAttributes(set);
    EXPECT_STREQ(set->getAttributeAsEnumeration("CameraTargetMode"), "Player");
    set->drop();
}

TEST_F(CameraModesTest, BlendVolumeWeighsChildCamerasByInverseSquareDistance)
{
    CameraObject* volume = makeCamera(CM_BLEND_VOLUME, CTM_DEFAULT, {});
    CameraObject* a = makeCamera(CM_STATIONARY, CTM_DEFAULT, {0, 10, 0}, {}, volume);
    CameraObject* b = makeCamera(CM_STATIONARY, CTM_DEFAULT, {0, 20, 0}, {}, volume);
    addPathPoint(volume, {1, 0, 0}, 0.0f);
    addPathPoint(volume, {0, 0, 2}, 0.0f);
    SceneObject* player = addPlayer({0, 0, 0});
    frames(2);
    auto* mode = static_cast<BlendVolumeCameraMode*>(volume->getModeHandler());
    ASSERT_EQ(mode->getWeights().size(), 2u);
    // The player is 1 unit from the first point and 2 from the second. The inverse squares 1 and
    // 0.25 sum to 1.25, giving 0.8 and 0.2. Points pair with child cameras by order, first with
    // first.
    EXPECT_NEAR(mode->getWeights()[0], 0.8f, 1e-5f);
    EXPECT_NEAR(mode->getWeights()[1], 0.2f, 1e-5f);
    const core::vector3df expected =
        a->getCameraNode()->getAbsolutePosition() * 0.8f + b->getCameraNode()->getAbsolutePosition() * 0.2f;
    EXPECT_TRUE(volume->desiredPosition().equals(expected, 1e-3f));

    // Standing exactly on a point takes that camera alone.
    player->setPosition({0, 0, 2});
    player->updateAbsolutePosition();
    frame();
    EXPECT_EQ(mode->getWeights()[0], 0.0f);
    EXPECT_EQ(mode->getWeights()[1], 1.0f);
    EXPECT_TRUE(std::isfinite(volume->desiredPosition().Y));
}

TEST_F(CameraModesTest, ThirdPersonKeepsPitchAndZoomInRange)
{
    map().addBinding(InputActionMap::CAMERA_ZOOM_IN, InputBinding(&keyboard(), 0, KEY_KEY_Z));
    map().addBinding(InputActionMap::CAMERA_ZOOM_OUT, InputBinding(&keyboard(), 0, KEY_KEY_X));
    CameraObject* camera = makeCamera(CM_THIRD_PERSON, CTM_DEFAULT, {0, 5, -10});
    makeCurrent(camera);
    auto* mode = static_cast<ThirdPersonCameraMode*>(camera->getModeHandler());
    // The test never sets this flag; the mode does. It stops the manager's own look actions, so
    // the arrow keys below change only the mode's pitch.
    EXPECT_TRUE(camera->isPlayerControlDisabled());
    key(KEY_DOWN, true);
    frames(120);
    key(KEY_DOWN, false);
    EXPECT_EQ(mode->getPitch(), 89.0f);
    key(KEY_UP, true);
    frames(120);
    key(KEY_UP, false);
    EXPECT_EQ(mode->getPitch(), 10.0f);
    key(KEY_KEY_Z, true);
    key(KEY_KEY_X, true);
    // With both zoom keys held the value still climbs, passing 12 within ten frames and then
    // stopping at exactly 25.
    frames(10);
    EXPECT_GT(mode->getZoom(), 12.0f);
    frames(200);
    EXPECT_EQ(mode->getZoom(), 25.0f);
    key(KEY_KEY_Z, false);
    key(KEY_KEY_X, false);
}

// ---- targets

TEST_F(CameraModesTest, PlayerTargetWithHalfRatioLooksHalfway)
{
    CameraObject* camera = makeCamera(CM_STATIONARY, CTM_PLAYER, {});
    camera->setTargetRatio(0.5f);
    addPlayer({10, 0, 0});
    frames(2);
    // The expected point is the midpoint between the player at (10, 0, 0) and (0, 0, 20), which
    // lies straight ahead of the unrotated camera.
    EXPECT_TRUE(camera->getTargetHandler()->getLookPoint().equals({5, 0, 10}, 1e-3f));
}

TEST_F(CameraModesTest, ObjectTargetFollowsSmallRisesTenTimesSlower)
{
    CameraObject* camera = makeCamera(CM_STATIONARY, CTM_OBJECT_ID, {0, 0, -20});
    SceneObject* object = makeObject({0, 0, 0});
    object->setID(77);
    // The level's registry, as the level manager keeps it, finds the object by its id.
    ObjectRegistry level;
    level.rebuildIds(nullptr, smgr()->getRootSceneNode());
    sceneServices().getLevelRegistry = [&level] { return &level; };
    camera->setTargetObjectText("77");
    ASSERT_EQ(camera->resolveReference(camera->getTargetHandler()->getObjectReference(), 0), object);
    frames(3);
    for (float rise : {1.0f, 3.0f}) {
        const float before = camera->getTargetHandler()->getLookPoint().Y;
        object->setPosition(object->getPosition() + core::vector3df(0, rise, 0));
        object->updateAbsolutePosition();
        frame();
        const float k = camera->getDampingFactor();
        // A rise below 2 units is followed at a tenth of the damping factor. If k were 0.1, a rise
        // of 1 would move the look point by 0.01 and a rise of 3 by 0.3.
        const float expected = rise < 2.0f ? rise * 0.1f * k : rise * k;
        EXPECT_NEAR(camera->getTargetHandler()->getLookPoint().Y - before, expected, 1e-3f) << rise;
        // Lets the look point catch up, so that the next rise is measured from rest and not on top
        // of a leftover gap.
        frames(600);
    }
    // The callback refers to the local registry, so it is cleared before that registry goes out of
    // scope.
    sceneServices().getLevelRegistry = nullptr;
}

TEST_F(CameraModesTest, FirstPersonZoomReachesFortyDegreesInAThirdOfASecond)
{
    CameraObject* camera = makeCamera(CM_STATIONARY, CTM_FIRST_PERSON, {0, 2, 0});
    makeCurrent(camera);
    auto* target = static_cast<FirstPersonCameraTarget*>(camera->getTargetHandler());
    EXPECT_GT(target->getActivationFade(), 1.9f); // look input fades in after activation
    camera->setZoomAllowed(true);
    mouseEvent(EMIE_MMOUSE_PRESSED_DOWN, 0.0f, EMBSM_MIDDLE);
    // The blend takes 20 frames of 1/60 second to run from 0 to 1, so after 19 it must still be
    // short of the end.
    frames(19);
    EXPECT_LT(target->getZoomBlend(), 1.0f);
    frame();
    EXPECT_EQ(target->getZoomBlend(), 1.0f);
    EXPECT_NEAR(camera->getFov(), 40.0f, 1e-3f);
    EXPECT_FALSE(camera->getUseDefaultFov());
    // In Irrlicht this event is the release of the middle button, despite the LEFT in its name.
    mouseEvent(EMIE_MMOUSE_LEFT_UP, 0.0f, 0);
    frames(21); // the button counts as held through the frame it comes up in
    EXPECT_EQ(target->getZoomBlend(), 0.0f);
    EXPECT_TRUE(camera->getUseDefaultFov());
    EXPECT_NEAR(camera->getFov(), m_manager->getDefaultFov(), 1e-3f);
}

} // namespace
