#include "CameraFixture.h"

#include "input/InputActionMap.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace irr;
using camtest::CameraTest;

class ManualCameraTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        // The zoom actions have no keys by default.
        map().addBinding(InputActionMap::CAMERA_ZOOM_IN, InputBinding(&keyboard(), 0, KEY_KEY_Z));
        map().addBinding(InputActionMap::CAMERA_ZOOM_OUT, InputBinding(&keyboard(), 0, KEY_KEY_X));
    }
    void hold(EKEY_CODE code, int count)
    {
        key(code, true);
        frames(count);
        key(code, false);
        frame();
    }
    scene::ICameraSceneNode* node() const { return manual()->getCameraNode(); }
};

TEST_F(ManualCameraTest, WithoutATargetItCirclesTheOrigin)
{
    frames(400);
    const float height = 12.0f * std::sin(25.0f * core::DEGTORAD);
    EXPECT_NEAR(node()->getPosition().getLength(), 12.0f, 1e-3f);
    EXPECT_NEAR(node()->getPosition().Y, height, 1e-3f);
    EXPECT_TRUE(node()->getTarget().equals({0, 0, 0}));
    // The game view follows it.
    EXPECT_NEAR(mainNode()->getAbsolutePosition().Y, height, 1e-3f);
}

TEST_F(ManualCameraTest, DistanceAndPitchStayInTheirRanges)
{
    manual()->setDistance(40.0f);
    frame();
    EXPECT_EQ(manual()->getDistance(), 25.0f);

    hold(KEY_UP, 120); // the rotate speed is negative: "up" lowers the pitch
    EXPECT_EQ(manual()->getPitch(), 10.0f);
    hold(KEY_DOWN, 120);
    EXPECT_EQ(manual()->getPitch(), 45.0f);

    const float yaw = manual()->getYaw();
    hold(KEY_LEFT, 600); // ten seconds at 150 degrees a second: no wrapping
    EXPECT_NEAR(manual()->getYaw(), yaw - 1500.0f, 5.0f);

    hold(KEY_KEY_Z, 200);
    EXPECT_EQ(manual()->getDistance(), 3.0f);
    // Both zoom actions at once zoom out.
    key(KEY_KEY_Z, true);
    key(KEY_KEY_X, true);
    const float before = manual()->getDistance();
    frames(10);
    EXPECT_GT(manual()->getDistance(), before);
    key(KEY_KEY_Z, false);
    key(KEY_KEY_X, false);
}

TEST_F(ManualCameraTest, ARayHitPullsThePlacementInFront)
{
    frames(400);
    const core::vector3df rest = node()->getPosition();
    // A hit closer than one unit to the look point leaves the placement alone.
    m_ray = [](const core::vector3df& from, const core::vector3df& to, core::vector3df& hit) {
        hit = from + (to - from).normalize() * 0.9f;
        return true;
    };
    frame();
    EXPECT_FALSE(manual()->isClipped());
    EXPECT_TRUE(node()->getPosition().equals(rest, 1e-3f));

    m_ray = [](const core::vector3df& from, const core::vector3df& to, core::vector3df& hit) {
        hit = from + (to - from).normalize() * 6.0f;
        return true;
    };
    frame();
    EXPECT_TRUE(manual()->isClipped());
    EXPECT_NEAR(node()->getPosition().getLength(), 5.0f, 1e-3f);

    // Zooming in from a clipped place starts from there.
    key(KEY_KEY_Z, true);
    frame();
    key(KEY_KEY_Z, false);
    EXPECT_LT(manual()->getDistance(), 5.0f);
}

} // namespace
