// The HUD's corner panels, tool wheel, capture card and countdown sticker over the talking
// green, played through the whole game on OpenGL. Each frame must show the green and the HUD
// (not mostly the clear colour) and the widget's own colours where it stands; the frames can
// be kept through HUD2_*_FRAME variables.
#include "CoveredView.h"
#include "FirstPersonGame.h"
#include "gameplay/PlayerServices.h"
#include "gui/GUIImage.h"
#include "hud/GUIHud.h"
#include "hud/HudServices.h"
#include "levels/SaveManager.h"
#include "scene/ClassObject.h"

#include <IEventReceiver.h>
#include <IGUIElement.h>
#include <IImage.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using test::changedPart;
using test::partIn;

using namespace irr;

constexpr const char* kGreen = "Content/Levels/ChatterGreen.irr";
constexpr const char* kApple = "Content/Definitions/Bugs/Apple.xml";
constexpr const char* kTrapDefinition = "Content/Definitions/Tools/SnapTrap.xml";

class Hud2DemoGlTest : public test::FirstPersonGameTest
{
protected:
    Hud2DemoGlTest()
    {
        m_level = kGreen;
        m_width = 960;
        m_height = 540;
    }

    static GUIHud* hud() { return GUIHud::instance; }
    static gui::IGUIElement* hudElement(gui::IGUIElement* element, const char* name)
    {
        if (!element)
            return nullptr;
        if (std::string(element->getName()) == name)
            return element;
        for (gui::IGUIElement* child : element->getChildren())
            if (gui::IGUIElement* found = hudElement(child, name))
                return found;
        return nullptr;
    }
    static core::recti areaOf(const char* name)
    {
        gui::IGUIElement* element = hudElement(hud(), name);
        return element ? element->getAbsolutePosition() : core::recti();
    }

    core::recti whole() const { return core::recti(0, 0, m_width, m_height); }
    static bool whiteish(const video::SColor& c) { return c.getRed() > 225 && c.getGreen() > 225 && c.getBlue() > 225; }
    // The HUD's blues: the panels' outlines, the wheel's wedges.
    static bool blue(const video::SColor& c)
    {
        return c.getBlue() > c.getRed() + 60 && c.getBlue() > c.getGreen() + 30;
    }
    // The apple sticker's face.
    static bool appleRed(const video::SColor& c) { return c.getRed() > 170 && c.getGreen() < 90 && c.getBlue() < 90; }
    // The fresh card's orange banner.
    static bool orange(const video::SColor& c)
    {
        return c.getRed() > 200 && c.getGreen() > 100 && c.getGreen() < 180 && c.getBlue() < 110;
    }
    // The countdown badges: a bright green, yellow or red face, none of the lawn's dull greens.
    static bool badge(const video::SColor& c)
    {
        const bool green = c.getGreen() > 180 && c.getRed() < 130 && c.getBlue() > 85;
        const bool yellow = c.getRed() > 220 && c.getGreen() > 190 && c.getBlue() < 110;
        const bool red = c.getRed() > 200 && c.getGreen() < 110 && c.getBlue() < 100;
        return green || yellow || red;
    }
    void key(EKEY_CODE code, bool down)
    {
        SEvent event{};
        event.EventType = EET_KEY_INPUT_EVENT;
        event.KeyInput.Key = code;
        event.KeyInput.PressedDown = down;
        game.getDevice()->postEventFromUser(event);
        step();
    }
    // Looking down the path from the start.
    void faceThePath()
    {
        player()->teleport(core::vector3df(0.0f, 1.65f, 0.0f));
        steps(2);
        lookAt(core::vector3df(0.0f, 1.0f, 9.0f));
    }
};

TEST_F(Hud2DemoGlTest, TheCornerPanelsShowTheBagAndTheClock)
{
    ASSERT_NE(hud(), nullptr);
    faceThePath();
    seconds(1.0);
    lookAt(core::vector3df(0.0f, 1.0f, 9.0f));
    video::IImage* shot = fullShot("HUD2_CORNERS_FRAME");
    ASSERT_NE(shot, nullptr);
    EXPECT_GT(test::coveredPart(shot), 0.5) << "the green fills the view";
    const core::recti bag = areaOf("InventoryIcon");
    const core::recti clock = areaOf("TimeHolder");
    ASSERT_GT(bag.getArea(), 0);
    ASSERT_GT(clock.getArea(), 0);
    EXPECT_GT(partIn(shot, bag, blue), 0.03) << "the bag's outline";
    EXPECT_GT(partIn(shot, clock, whiteish), 0.01) << "the clock's white figures";
    shot->drop();
}

TEST_F(Hud2DemoGlTest, HoldingToolSelectShowsTheWheel)
{
    ASSERT_NE(hud(), nullptr);
    auto* trap = named<ClassObject>("SnapTrap");
    ASSERT_NE(trap, nullptr);
    game.getSaveManager()->addInventoryCount(kTrapDefinition, 1);
    player()->equipTool(trap);
    faceThePath();
    seconds(0.5);
    key(KEY_KEY_T, true); // "Tool Select", held through the shot
    seconds(0.5);
    video::IImage* shot = fullShot("HUD2_WHEEL_FRAME");
    ASSERT_NE(shot, nullptr);
    EXPECT_GT(test::coveredPart(shot), 0.5);
    EXPECT_TRUE(hud()->getToolWheel().backdrop->isVisible());
    const core::recti wheel = areaOf("WheelSelectHolder");
    ASSERT_GT(wheel.getArea(), 0);
    // Wedges of tools held are opaque blue; the rest are dimmed over the scene.
    EXPECT_GT(partIn(shot, wheel, blue), 0.05) << "the wedges";
    shot->drop();
    key(KEY_KEY_T, false);
}

TEST_F(Hud2DemoGlTest, ACatchShowsTheFreshCard)
{
    ASSERT_NE(hud(), nullptr);
    faceThePath();
    // The level's title (in from 1 s after the load, faded out by 5 s) leaves the upper half
    // to the card.
    seconds(4.5);
    lookAt(core::vector3df(0.0f, 1.0f, 9.0f));
    video::IImage* before = fullShot("HUD2_BEFORE_CARD_FRAME");
    ASSERT_NE(before, nullptr);
    ASSERT_TRUE(playerServices().showCaptureCard);
    playerServices().showCaptureCard(kApple, 1, 1);
    seconds(1.5); // the banner, the name, the sticker and the doodles are in
    lookAt(core::vector3df(0.0f, 1.0f, 9.0f));
    video::IImage* shot = fullShot("HUD2_CARD_FRAME");
    ASSERT_NE(shot, nullptr);
    EXPECT_GT(test::coveredPart(shot), 0.5);
    // The banner is the card's first picture; Wembick's orange stands behind it, so the
    // frame before the card tells the two apart.
    const core::recti banner = areaOf("BugCaptureBackground");
    ASSERT_GT(banner.getArea(), 0);
    EXPECT_GT(changedPart(before, shot, banner), 0.3) << "the banner covers the view";
    EXPECT_GT(partIn(shot, banner, orange), 0.3) << "in the fresh catch's orange";
    // The sticker draws after the doodles' shader quads, so it shows only when those leave
    // the 2D drawing as they found it; so do the pack and clock panels after the card.
    const core::recti sticker = areaOf("BugCaptureImage");
    ASSERT_GT(sticker.getArea(), 0);
    EXPECT_GT(partIn(shot, sticker, appleRed), 0.2) << "the apple's sticker in the photograph";
    before->drop();
    shot->drop();
}

TEST_F(Hud2DemoGlTest, TheSignsCountdownStickerShows)
{
    ASSERT_NE(hud(), nullptr);
    scene::ISceneNode* sign = smgr()->getSceneNodeFromName("CountdownSign");
    ASSERT_NE(sign, nullptr);
    // Down the path, the sign to the left of the aim (clear of the crosshair's rings).
    faceThePath();
    seconds(1.0);
    lookAt(core::vector3df(0.0f, 1.0f, 9.0f));
    const core::position2di at = screenPoint(sign->getAbsolutePosition());
    EXPECT_TRUE(at.X > 0 && at.X < m_width / 2 && at.Y > 0 && at.Y < m_height) << "the sign stands in view";
    video::IImage* shot = fullShot("HUD2_COUNTDOWN_FRAME");
    ASSERT_NE(shot, nullptr);
    EXPECT_GT(test::coveredPart(shot), 0.5);
    EXPECT_GT(partIn(shot, whole(), badge), 0.002) << "the badge above the sign";
    shot->drop();
}

} // namespace
