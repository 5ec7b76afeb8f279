// The character demo drawn by the whole game on OpenGL: once the figures have landed, each one
// that stands in the camera's view shows there in its suit's orange.
#include "GlGame.h"
#include "app/Game.h"
#include "characters/CharacterObject.h"
#include "common/TempDir.h"
#include "core/RunState.h"

#include <IImage.h>
#include <ISceneCollisionManager.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace {

using namespace irr;

// The figures' suit is orange; the ground, ramps and step are greens, browns and mauves.
bool looksOrange(video::SColor c)
{
    return c.getRed() > 120 && c.getRed() > c.getBlue() + 60 && c.getRed() > c.getGreen();
}

TEST(CharacterDemoGlTest, TheLandedFiguresShowWhereTheyStand)
{
    test::TempDir settings;
    // For a look at the frame: CHARACTER_DEMO_FRAME names the picture to write.
    video::IImage* shot =
        test::levelViewAfter(settings.path().string(), "Content/Levels/CharacterDemo.irr", 3.0, "CHARACTER_DEMO_FRAME");
    ASSERT_NE(shot, nullptr);

    scene::ISceneManager* smgr = game.getSceneManager();
    const core::dimension2du size = shot->getDimension();
    int seen = 0;
    for (const char* name : {"GentleWalker", "SteepWalker", "StepWalker", "Rider", "CrateWalker", "Tumbler"}) {
        auto* figure = dynamic_cast<CharacterObject*>(smgr->getSceneNodeFromName(name));
        ASSERT_NE(figure, nullptr) << name;
        // Half way up the body, between the controller's foot and its centre.
        const core::vector3df chest = (figure->getFootPosition() + figure->getAbsolutePosition()) / 2.0f;
        const core::position2di at = smgr->getSceneCollisionManager()->getScreenCoordinatesFrom3DPosition(chest);
        if (at.X < 0 || at.Y < 0 || at.X >= static_cast<s32>(size.Width) || at.Y >= static_cast<s32>(size.Height))
            continue;
        ++seen;
        // A few pixels round the point: the figures are slim.
        bool orange = false;
        for (int dy = -3; dy <= 3 && !orange; ++dy)
            for (int dx = -3; dx <= 3 && !orange; ++dx)
                orange = looksOrange(shot->getPixel(core::clamp<u32>(at.X + dx, 0, size.Width - 1),
                                                    core::clamp<u32>(at.Y + dy, 0, size.Height - 1)));
        EXPECT_TRUE(orange) << name << " at " << at.X << ", " << at.Y;
    }
    EXPECT_GE(seen, 4);
    shot->drop();
    test::stopGlGame();
}

} // namespace
