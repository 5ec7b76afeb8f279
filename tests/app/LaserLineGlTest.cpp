/*
 * Starts the game in a small OpenGL window, checks a beam's material before and after one drawn
 * frame, then shuts down and resets the globals.
 */
#include "GlGame.h"
#include "common/TempDir.h"
#include "render/ShaderManager.h"
#include "visuals/LaserLine.h"

#include <IVideoDriver.h>
#include <gtest/gtest.h>

namespace {

// The started game hands the beams its line shader and their texture, and one draws in a frame.
TEST(LaserLineGlTest, TheRunningGameGivesABeamItsLineShader)
{
    test::TempDir settings;
    ASSERT_EQ(test::startGlGame(settings.path().string(), test::glWindowEntries(320, 240)), 0);
    const int lineShader = game.getShaderManager()->getShaderMaterial(LaserLine::LineShader);
    {
        // The inner block destroys the beam before the game shuts down below.
        LaserLine line(3);
        // Without this check, the comparison that follows would also pass if both sides held the
        // same negative number.
        EXPECT_GE(lineShader, 0);
        EXPECT_EQ(static_cast<int>(line.getMaterial().MaterialType), lineShader);
        EXPECT_NE(line.getMaterial().getTexture(0), nullptr);
        irr::core::array<irr::core::vector3df> points;
        points.push_back({0, 0, 0});
        points.push_back({1, 0, 0});
        points.push_back({1, 1, 1});
        line.setPoints(points);
        irr::video::IVideoDriver* driver = game.getVideoDriver();
        driver->beginScene(true, true);
        line.render();
        driver->endScene();
        EXPECT_EQ(static_cast<int>(line.getMaterial().MaterialType), lineShader);
    }
    game.shutdown();
    // These globals outlive the test, so later tests in the same process would see them.
    game.setManagerFactory(nullptr);
    noVrFlag = false;
    setSettingsFolderOverride("");
}

} // namespace
