// A player-controlled figure dropped in the running water demo: a long, fast fall that comes
// down in the pond sounds as water once, whatever lies under the water; one that comes down
// on the bare ledge sounds as the ledge; either way it falls on its own arc to the ground.
#include "GameRun.h"
#include "app/Game.h"
#include "characters/CharacterObject.h"

#include <IAttributes.h>
#include <IFileSystem.h>
#include <ISceneManager.h>
#include <IrrlichtDevice.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using irr::core::vector3df;

// Hears its landings: the ground material each one plays on.
class LandingFigure : public CharacterObject
{
public:
    using CharacterObject::CharacterObject;
    void playLandingSound() override { materials.push_back(getGroundMaterial()); }
    std::vector<irr::s32> materials;
};

class CharacterLandingGameTest : public test::WindowlessGameTest
{
protected:
    LandingFigure* drop(const vector3df& at)
    {
        irr::scene::ISceneManager* smgr = game.getSceneManager();
        auto* figure = new LandingFigure(smgr->getRootSceneNode(), smgr, -1);
        figure->drop();
        irr::io::IAttributes* a = game.getDevice()->getFileSystem()->createEmptyAttributes();
        a->addString("Name", "Diver");
        a->addVector3d("Position", at);
        a->addBool("PlayerControlled", true);
        a->addVector3d("ControllerExtents", vector3df(1, 2, 1));
        figure->deserializeAttributes(a);
        a->drop();
        return figure;
    }
};

TEST_F(CharacterLandingGameTest, AFastFallIntoThePondLandsAsWater)
{
    enter("Content/Levels/WaterDemo.irr");
    // The pond fills x -7..-3, z -2..2 up to y 0.5 over the ledge (top at y 0). Dropped from a
    // little over 9 units, the figure falls fast at half a second and is a few steps above
    // the ground: the moment its landing is checked.
    struct Case
    {
        const char* where;
        vector3df at;
        bool water;
    } cases[] = {{"the pond", {-5, 9.25f, 0}, true}, {"the ledge", {5, 9.25f, 0}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        LandingFigure* figure = drop(c.at);
        ASSERT_TRUE(figure->hasController());
        // The look ahead at the landing only looks: the figure falls on step by step, never
        // faster than its arc (about 0.5 a step just before it lands).
        irr::f32 last = figure->getAbsolutePosition().Y, steepest = 0.0f;
        ASSERT_TRUE(test::runUntil(
            [figure, &last, &steepest] {
                const irr::f32 y = figure->getAbsolutePosition().Y;
                steepest = std::max(steepest, last - y);
                last = y;
                return !figure->materials.empty();
            },
            5.0))
            << figure->getAbsolutePosition().Y;
        EXPECT_LT(steepest, 0.8f) << "the longest drop in one step";
        test::runFor(1.0);
        ASSERT_EQ(figure->materials.size(), 1u) << "one landing sound";
        if (c.water)
            EXPECT_EQ(figure->materials[0], 3) << "water";
        else
            EXPECT_NE(figure->materials[0], 3);
        EXPECT_NE(figure->getGroundMaterial(), 3) << "the ground's own material again after the splash";
        EXPECT_LT(figure->getAbsolutePosition().Y, 1.5f) << "it stands on the ledge";
        figure->remove();
    }
}

} // namespace
