// The animated figure drawn by the whole game on OpenGL: a few seconds into the character demo
// it strolls along the near edge, its teal jacket at its chest, its dark trousers at its knees,
// skinned from its profile's walk clip.
#include "GlGame.h"
#include "app/Game.h"
#include "characters/CharacterObject.h"
#include "common/TempDir.h"

#include <IAnimatedMeshSceneNode.h>
#include <IImage.h>
#include <ISceneCollisionManager.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace {

using namespace irr;

// The jacket is teal and the trousers a dark blue; round the figure lie the grass's olive and
// the boardwalk's brown.
bool looksTeal(video::SColor c) { return c.getGreen() > c.getRed() + 70 && c.getBlue() > c.getRed() + 50; }
bool looksTrousers(video::SColor c)
{
    return c.getBlue() > c.getRed() + 30 && c.getBlue() > c.getGreen() + 20
           && c.getRed() + c.getGreen() + c.getBlue() < 300;
}

TEST(AnimatedFigureGlTest, TheStrollingFigureShowsItsJacketAndTrousers)
{
    test::TempDir settings;
    // For a look at the frame: ANIMATED_FIGURE_FRAME names the picture to write.
    video::IImage* shot = test::levelViewAfter(settings.path().string(), "Content/Levels/CharacterDemo.irr", 3.0,
                                               "ANIMATED_FIGURE_FRAME");
    ASSERT_NE(shot, nullptr);

    scene::ISceneManager* smgr = game.getSceneManager();
    auto* trotter = dynamic_cast<CharacterObject*>(smgr->getSceneNodeFromName("Trotter"));
    ASSERT_NE(trotter, nullptr);
    auto* body = dynamic_cast<scene::IAnimatedMeshSceneNode*>(trotter->getMeshNode());
    ASSERT_NE(body, nullptr);
    EXPECT_GE(body->getStartFrame(), 41) << "strolling: the walk clip plays";
    EXPECT_LE(body->getEndFrame(), 80);

    // Heights over its feet: the chest at 1.35, the knees at 0.45.
    scene::ISceneCollisionManager* collision = smgr->getSceneCollisionManager();
    const core::vector3df foot = trotter->getFootPosition();
    const core::position2di chest = collision->getScreenCoordinatesFrom3DPosition(foot + core::vector3df(0, 1.35f, 0));
    const core::position2di knees = collision->getScreenCoordinatesFrom3DPosition(foot + core::vector3df(0, 0.45f, 0));
    const core::dimension2du size = shot->getDimension();
    ASSERT_TRUE(chest.X > 0 && chest.Y > 0 && chest.X < static_cast<s32>(size.Width)
                && knees.Y < static_cast<s32>(size.Height))
        << "the camera sees the near edge";
    EXPECT_GT(knees.Y - chest.Y, 12) << "drawn at its size, not a speck";
    EXPECT_TRUE(test::pixelNear(shot, chest, looksTeal)) << "jacket at " << chest.X << ", " << chest.Y;
    EXPECT_TRUE(test::pixelNear(shot, knees, looksTrousers)) << "trousers at " << knees.X << ", " << knees.Y;
    shot->drop();
    test::stopGlGame();
}

} // namespace
