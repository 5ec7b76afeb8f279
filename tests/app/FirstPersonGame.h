#pragma once
// A demo level with the player prefab in the whole game on OpenGL: the fixture waits until
// player 0 has linked its prefab, then keeps the view where a test points it.
#include "YardGame.h"
#include "camera/CameraObject.h"
#include "gameplay/PlayerObject.h"
#include "input/InputManager.h"
#include "input/devices/MouseDevice.h"

#include <IImage.h>

#include <gtest/gtest.h>

namespace test {

class FirstPersonGameTest : public YardGameTest
{
protected:
    void SetUp() override
    {
        YardGameTest::SetUp();
        if (HasFatalFailure())
            return;
        // The player has linked its prefab (second tick) and stands in the level.
        ASSERT_TRUE(stepUntil([] { return player() && player()->hasLinkedPrefab(); }, 5.0)) << "player 0 is built";
        // The tests turn the view by hand (lookAt): the game neither turns it by the pointer
        // nor pulls the pointer back to its own middle (aiming uses the view's middle all the
        // same while the first-person camera holds the cursor).
        playerCamera()->setLookSensitivity(0.0f);
        InputManager::getInstance()->getMouse()->setMouseInputActive(false);
        seconds(1.0);
    }

    static PlayerObject* player() { return runState().getPlayer(0); }
    static CameraObject* playerCamera() { return named<CameraObject>("PlayerCamera"); }

    // Turns the player's view towards the point; the first-person camera keeps looking that way.
    static void lookAt(const irr::core::vector3df& point)
    {
        CameraObject* camera = playerCamera();
        camera->setWorldRotation((point - camera->getAbsolutePosition()).getHorizontalAngle());
        camera->updateAbsolutePosition();
    }

    // The part of the pixels round the point that pass the test.
    template <class Test>
    static double partAround(irr::video::IImage* picture, const irr::core::vector3df& at, irr::s32 reach, Test test)
    {
        return partAround(picture, screenPoint(at), reach, test);
    }
    // The part of the pixels within reach of the window point that pass the test.
    template <class Test>
    static double partAround(irr::video::IImage* picture, irr::core::position2di centre, irr::s32 reach, Test test)
    {
        const irr::core::dimension2du size = picture->getDimension();
        int passed = 0, all = 0;
        for (irr::s32 y = centre.Y - reach; y <= centre.Y + reach; y += 2)
            for (irr::s32 x = centre.X - reach; x <= centre.X + reach; x += 2) {
                if (x < 0 || y < 0 || x >= static_cast<irr::s32>(size.Width) || y >= static_cast<irr::s32>(size.Height))
                    continue;
                ++all;
                passed += test(picture->getPixel(static_cast<irr::u32>(x), static_cast<irr::u32>(y))) ? 1 : 0;
            }
        return all ? static_cast<double>(passed) / all : 0.0;
    }
};

} // namespace test
