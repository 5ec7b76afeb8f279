// The signal yard played on OpenGL from the player's start: the yard fills the view, the light
// shaft glows warm over the far wall in the middle, the sign shows its yellow board, the title's
// dark letters stand on the pale far wall and the crate lamp reddens its crate.
// OBJECTS2_FRAME=/path.png writes the view from the start, for a look.
#include "CoveredView.h"
#include "FirstPersonGame.h"
#include "core/attributes/AttributeSet.h"

#include <IImage.h>
#include <gtest/gtest.h>

namespace {

using namespace irr;

class ObjectsTwoDemoGlTest : public test::FirstPersonGameTest
{
protected:
    ObjectsTwoDemoGlTest() { m_level = "Content/Levels/ObjectsTwoDemo.irr"; }

    static core::vector3df middleOf(const char* name)
    {
        scene::ISceneNode* node = named(name);
        return node ? node->getTransformedBoundingBox().getCenter() : core::vector3df();
    }
    static core::vector3df positionOf(const char* name)
    {
        scene::ISceneNode* node = named(name);
        return node ? node->getAbsolutePosition() : core::vector3df();
    }
    struct Glow
    {
        double brightness = 0.0; // red + green + blue, on average
        double warmth = 0.0;     // red + green - 2 blue, on average
        double redness = 0.0;    // 2 red - green - blue, on average
    };
    // The glow round the point in the view drawn with the object hidden; it shows again after.
    Glow glowWithout(const char* name, const core::vector3df& at, s32 reach)
    {
        Glow glow;
        scene::ISceneNode* node = named(name);
        EXPECT_NE(node, nullptr) << name;
        if (!node)
            return glow;
        node->setVisible(false);
        if (video::IImage* without = shot("OBJECTS2_WITHOUT_FRAME")) {
            glow = glowAround(without, at, reach);
            without->drop();
        }
        node->setVisible(true);
        return glow;
    }
    // The average colour of the pixels round the point.
    static Glow glowAround(video::IImage* picture, const core::vector3df& at, s32 reach)
    {
        Glow glow;
        int count = 0;
        partAround(picture, at, reach, [&](video::SColor c) {
            glow.brightness += c.getRed() + c.getGreen() + c.getBlue();
            glow.warmth += static_cast<double>(c.getRed()) + c.getGreen() - 2.0 * c.getBlue();
            glow.redness += 2.0 * c.getRed() - c.getGreen() - c.getBlue();
            ++count;
            return true;
        });
        if (count > 0) {
            glow.brightness /= count;
            glow.warmth /= count;
            glow.redness /= count;
        }
        return glow;
    }
};

// The sign's board: a strong yellow.
bool signYellow(video::SColor c) { return c.getRed() > 180u && c.getGreen() > 140u && c.getBlue() < 110u; }

TEST_F(ObjectsTwoDemoGlTest, TheYardShowsItsShaftSignLettersAndLitCrate)
{
    player()->teleport(core::vector3df(0.0f, 1.65f, 0.0f));
    steps(2);
    lookAt(core::vector3df(0.0f, 2.2f, 12.0f));
    steps(2);
    video::IImage* view = shot("OBJECTS2_FRAME");
    ASSERT_NE(view, nullptr);
    EXPECT_GT(test::coveredPart(view), 0.95) << "walls and sand fill the view";
    EXPECT_GT(test::brightPart(view), 0.5) << "and they are lit";

    // The shaft, sampled two thirds of the way down, where the far wall lies behind it: the
    // same view with the shaft hidden is darker there and less warm.
    const core::vector3df inShaft = positionOf("LightShaft") + core::vector3df(0.0f, -3.5f, 0.0f);
    const Glow shown = glowAround(view, inShaft, 8);
    const Glow hidden = glowWithout("LightShaft", inShaft, 8);
    EXPECT_GT(shown.brightness, hidden.brightness + 30.0) << "the shaft brightens what lies behind it";
    EXPECT_GT(shown.warmth, hidden.warmth + 10.0) << "in its warm colour";

    EXPECT_GT(partAround(view, positionOf("Sign"), 10, signYellow), 0.4) << "the sign's board shows";
    // The ribbon half way between its two ends brightens the wall behind it.
    const core::vector3df ribbon = (positionOf("RibbonEnd0") + positionOf("RibbonEnd1")) * 0.5f;
    EXPECT_GT(glowAround(view, ribbon, 2).brightness, glowWithout("Ribbon", ribbon, 2).brightness + 20.0)
        << "the ribbon shows between its ends";
    // Each line of letters darkens the wall or board behind it.
    for (const char* name : {"TitleText", "LabelText", "ClockText"}) {
        const core::vector3df at = middleOf(name);
        EXPECT_GT(glowWithout(name, at, 8).brightness, glowAround(view, at, 8).brightness + 15.0)
            << name << "'s letters show";
    }
    // The crate lamp's red light on its crate.
    const core::vector3df crate = positionOf("LitCrate");
    scene::ISceneNode* lamp = named("CrateLamp");
    ASSERT_NE(lamp, nullptr);
    const double lit = glowAround(view, crate, 6).redness;
    AttributeSet dark;
    dark.addColorf("DiffuseColor", video::SColorf(0.0f, 0.0f, 0.0f, 1.0f));
    lamp->deserializeAttributes(&dark);
    video::IImage* unlit = shot("OBJECTS2_UNLIT_FRAME");
    ASSERT_NE(unlit, nullptr);
    EXPECT_GT(lit, glowAround(unlit, crate, 6).redness + 15.0) << "the crate lamp reddens its crate";
    unlit->drop();
    view->drop();
}

} // namespace
