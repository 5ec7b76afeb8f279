// The wind court played on OpenGL from the player's start: the court fills the view, lit, with
// the gate shut across its opening; stepping up to it slides the gate away, and the court
// behind shows through the opening; standing on the gallery's mosaic shows the court from the
// gallery camera, which looks down on the player, and stepping off gives the player's eyes back.
// LOGIC4_FRAME=/path.png writes the view through the open gate, LOGIC4_GALLERY_FRAME=/path.png
// the gallery's, for a look.
#include "CoveredView.h"
#include "FirstPersonGame.h"

#include <IImage.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using namespace irr;

class LogicFourDemoGlTest : public test::FirstPersonGameTest
{
protected:
    LogicFourDemoGlTest() { m_level = "Content/Levels/LogicFourDemo.irr"; }

    // The gate's boards: a warm brown, red well over green and green well over blue (the
    // walls' sandstone is paler).
    static bool boards(video::SColor c)
    {
        return c.getRed() > c.getGreen() + 35u && c.getGreen() > c.getBlue() + 25u;
    }
    static core::vector3df middleOf(const char* name)
    {
        scene::ISceneNode* node = named(name);
        return node ? node->getAbsolutePosition() : core::vector3df();
    }
    static bool viewIs(const char* name)
    {
        CameraObject* camera = currentCamera();
        return camera && std::string(camera->getName()) == name;
    }
};

TEST_F(LogicFourDemoGlTest, TheGateOpensOnTheCourtAndTheGalleryShowsItFromAbove)
{
    // From the start, looking at the shut gate.
    player()->teleport(core::vector3df(0.0f, 1.65f, 0.0f));
    steps(2);
    lookAt(core::vector3df(0.0f, 2.5f, 12.0f));
    steps(2);
    video::IImage* shut = shot("LOGIC4_SHUT_FRAME");
    ASSERT_NE(shut, nullptr);
    EXPECT_GT(test::coveredPart(shut), 0.8) << "the court fills the view";
    EXPECT_GT(test::brightPart(shut), 0.4) << "and it is lit";
    const core::vector3df gateMiddle = middleOf("Gate");
    EXPECT_GT(partAround(shut, gateMiddle, 16, boards), 0.5) << "the shut gate fills its opening";
    shut->drop();

    // Up to the gate: it slides into the wall, and the court behind shows through.
    player()->teleport(core::vector3df(0.0f, 1.65f, 8.6f));
    seconds(2.5);
    player()->teleport(core::vector3df(0.0f, 1.65f, 4.0f));
    steps(2);
    lookAt(core::vector3df(0.0f, 2.5f, 12.0f));
    steps(2);
    video::IImage* open = shot("LOGIC4_FRAME");
    ASSERT_NE(open, nullptr);
    EXPECT_GT(test::coveredPart(open), 0.8);
    EXPECT_LT(partAround(open, gateMiddle, 16, boards), 0.2) << "the opening is clear";
    open->drop();

    // On the gallery's mosaic: the gallery camera's view of the court.
    player()->teleport(core::vector3df(0.0f, 1.65f, 34.0f));
    ASSERT_TRUE(stepUntil([] { return viewIs("GalleryView"); }, 3.0));
    seconds(0.5);
    video::IImage* gallery = shot("LOGIC4_GALLERY_FRAME");
    ASSERT_NE(gallery, nullptr);
    EXPECT_GT(test::coveredPart(gallery), 0.8) << "the gallery looks down on the court";
    gallery->drop();

    // Off the mosaic: the player's own eyes again.
    player()->teleport(core::vector3df(0.0f, 1.65f, 24.0f));
    EXPECT_TRUE(stepUntil([] { return viewIs("PlayerCamera"); }, 3.0));
}

} // namespace
