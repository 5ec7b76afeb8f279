// The big barn played on OpenGL from the player's start: the hall fills the view, lit, its
// lamps glowing under the beams, the seed bed green with seedlings and the chute grey over the
// bin, the crates it has dropped showing; from the stall room's door the figure shows in its pen.
// LOGIC5_FRAME=/path.png writes the view from the start, for a look.
#include "CoveredView.h"
#include "FirstPersonGame.h"
#include "physics/PhysicsObject.h"
#include "scene/SceneObject.h"

#include <IImage.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

using namespace irr;

class LogicFiveDemoGlTest : public test::FirstPersonGameTest
{
protected:
    LogicFiveDemoGlTest() { m_level = "Content/Levels/LogicFiveDemo.irr"; }

    // Turns the view to the point and lets it settle there.
    void faceTowards(const core::vector3df& point)
    {
        for (int k = 0; k < 4; ++k) {
            lookAt(point);
            steps(2);
        }
    }
    static core::vector3df middleOf(const char* name)
    {
        scene::ISceneNode* node = named(name);
        return node ? node->getAbsolutePosition() : core::vector3df();
    }
    // A lamp's glow: near white.
    static bool glowing(video::SColor c) { return c.getRed() + c.getGreen() + c.getBlue() > 540u; }
    // Seedlings: much more green than red or blue.
    static bool leafy(video::SColor c) { return c.getGreen() > c.getRed() + 40u && c.getGreen() > c.getBlue() + 40u; }
    // The chute's steel: grey, its channels close together.
    static bool steel(video::SColor c)
    {
        const int r = c.getRed(), g = c.getGreen(), b = c.getBlue();
        return std::abs(r - g) < 25 && std::abs(g - b) < 25 && r > 40;
    }
    // A crate's boards: a deep brown, far less blue than the barn's dark wood or its floor, and
    // far more green than its red walls.
    static bool crateWood(video::SColor c)
    {
        const u32 r = c.getRed(), g = c.getGreen(), b = c.getBlue();
        return r > 30u && g < r && g * 2u > r && b * 3u < r;
    }
    // Where the dropped crate of the chute's pool with that id stands, when it shows.
    static bool droppedCrateAt(s32 id, core::vector3df& at)
    {
        SceneObject* copy = game.getLevelManager()->findObjectByIdInMap(id);
        if (!copy || !copy->isVisible())
            return false;
        for (scene::ISceneNode* child : copy->getChildren())
            if (auto* crate = dynamic_cast<PhysicsObject*>(child)) {
                at = crate->getAbsolutePosition();
                return true;
            }
        return false;
    }
};

TEST_F(LogicFiveDemoGlTest, TheBarnFillsTheViewWithItsLampsSeedBedChuteAndPen)
{
    // From the start, looking down the hall.
    player()->teleport(core::vector3df(0.0f, 1.65f, 0.0f));
    steps(2);
    lookAt(core::vector3df(0.0f, 2.5f, 12.0f));
    steps(2);
    video::IImage* hall = shot("LOGIC5_FRAME");
    ASSERT_NE(hall, nullptr);
    EXPECT_GT(test::coveredPart(hall), 0.95) << "walls, floor and roof fill the view";
    EXPECT_GT(test::brightPart(hall), 0.5) << "and they are lit";
    EXPECT_GT(partAround(hall, middleOf("Lamp4"), 6, glowing), 0.5) << "the lamp over the path glows";
    hall->drop();

    // The seed bed and the chute, each turned to.
    faceTowards(middleOf("SeedBed"));
    video::IImage* bed = shot("LOGIC5_BED_FRAME");
    ASSERT_NE(bed, nullptr);
    EXPECT_GT(partAround(bed, middleOf("Seedling11"), 4, leafy), 0.3) << "the seedlings show green";
    bed->drop();
    const core::vector3df hopper = middleOf("Chute") + core::vector3df(0.0f, 1.2f, 0.0f);
    faceTowards(hopper);
    video::IImage* chute = shot("LOGIC5_CHUTE_FRAME");
    ASSERT_NE(chute, nullptr);
    EXPECT_GT(partAround(chute, hopper, 10, steel), 0.5) << "the chute's hopper shows";
    // The crates it has dropped so far: the best shown of them shows its boards.
    double crates = 0.0;
    int dropped = 0;
    for (s32 id = 320; id <= 322; ++id)
        if (core::vector3df at; droppedCrateAt(id, at)) {
            ++dropped;
            crates = std::max(crates, partAround(chute, at, 3, crateWood));
        }
    EXPECT_GE(dropped, 1) << "the chute has dropped a crate";
    EXPECT_GT(crates, 0.5) << "a dropped crate shows";
    chute->drop();

    // From beside the pen the figure shows in it: its clothes are not the floor's colour.
    player()->teleport(core::vector3df(3.0f, 1.65f, 7.0f));
    steps(2);
    const core::vector3df clothes = middleOf("Wanderer") + core::vector3df(0.0f, 0.3f, 0.0f);
    faceTowards(clothes);
    video::IImage* pen = shot("LOGIC5_PEN_FRAME");
    ASSERT_NE(pen, nullptr);
    const video::SColor floor(255, 0xa4, 0x84, 0x5a);
    auto notFloor = [&floor](video::SColor c) {
        return std::abs(static_cast<int>(c.getRed()) - static_cast<int>(floor.getRed())) > 30
               || std::abs(static_cast<int>(c.getGreen()) - static_cast<int>(floor.getGreen())) > 30
               || std::abs(static_cast<int>(c.getBlue()) - static_cast<int>(floor.getBlue())) > 30;
    };
    EXPECT_GT(partAround(pen, clothes, 3, notFloor), 0.5) << "the figure stands in the pen";
    pen->drop();
}

} // namespace
