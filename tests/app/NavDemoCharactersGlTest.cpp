// The navigation demo's figures drawn by the whole game on OpenGL: two seconds into the level
// each figure in the camera's view shows there in its suit's orange, and the bait in yellow.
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
#include <functional>
#include <string>

namespace {

using namespace irr;

// The figures' suit is orange, the bait yellow; the ground, walls, ramps and step are greens,
// greys, browns and a pale ochre.
bool looksOrange(video::SColor c)
{
    return c.getRed() > 120 && c.getRed() > c.getBlue() + 60 && c.getRed() > c.getGreen();
}
bool looksYellow(video::SColor c) { return c.getRed() > 200 && c.getGreen() > 170 && c.getBlue() < 90; }

bool inside(video::IImage* shot, core::position2di at)
{
    const core::dimension2du size = shot->getDimension();
    return at.X >= 0 && at.Y >= 0 && at.X < static_cast<s32>(size.Width) && at.Y < static_cast<s32>(size.Height);
}

TEST(NavDemoCharactersGlTest, TheFiguresAndTheBaitShowWhereTheyAre)
{
    test::TempDir settings;
    // For a look at the frame: NAV_DEMO_FRAME names the picture to write.
    video::IImage* shot =
        test::levelViewAfter(settings.path().string(), "Content/Levels/NavDemo.irr", 2.0, "NAV_DEMO_FRAME");
    ASSERT_NE(shot, nullptr);

    scene::ISceneManager* smgr = game.getSceneManager();
    scene::ISceneCollisionManager* collision = smgr->getSceneCollisionManager();
    int seen = 0;
    for (const char* name : {"Patroller", "Fleer", "Wanderer", "PassEast", "PassWest", "Leader", "Follower"}) {
        auto* figure = dynamic_cast<CharacterObject*>(smgr->getSceneNodeFromName(name));
        ASSERT_NE(figure, nullptr) << name;
        // Half way up the body, between the controller's foot and its centre.
        const core::vector3df chest = (figure->getFootPosition() + figure->getAbsolutePosition()) / 2.0f;
        const core::position2di at = collision->getScreenCoordinatesFrom3DPosition(chest);
        if (!inside(shot, at))
            continue;
        ++seen;
        EXPECT_TRUE(test::pixelNear(shot, at, looksOrange)) << name << " at " << at.X << ", " << at.Y;
    }
    EXPECT_GE(seen, 5) << "the camera over the maze sees most of the figures";
    scene::ISceneNode* bait = smgr->getSceneNodeFromName("Bait");
    ASSERT_NE(bait, nullptr);
    const core::position2di baitAt = collision->getScreenCoordinatesFrom3DPosition(bait->getAbsolutePosition());
    if (inside(shot, baitAt))
        EXPECT_TRUE(test::pixelNear(shot, baitAt, looksYellow)) << "the bait at " << baitAt.X << ", " << baitAt.Y;
    shot->drop();
    test::stopGlGame();
}

} // namespace
