// The bell yard played on OpenGL from the player's start: the yard fills the view, lit, with the
// bell golden under its gantry; each pull of the lever lights one more lamp, and the lamps glow in
// the picture; the crosshair on the lever finds the lever, which is what holding Interact on it
// needs.
// LOGIC3_FRAME=/path.png writes the view with the lamps lit, for a look.
#include "CoveredView.h"
#include "FirstPersonGame.h"
#include "objects/NodePickObject.h"
#include "scene/SceneObject.h"
#include "triggers/TriggerEventInfo.h"
#include "triggers/TriggerObject.h"

#include <IImage.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace irr;

class LogicThreeDemoGlTest : public test::FirstPersonGameTest
{
protected:
    LogicThreeDemoGlTest() { m_level = "Content/Levels/LogicThreeDemo.irr"; }

    // Brass: much more red and green than blue.
    static bool golden(video::SColor c) { return c.getRed() > c.getBlue() + 50u && c.getGreen() > c.getBlue() + 30u; }
    // A lamp's glow: near white.
    static bool glowing(video::SColor c) { return c.getRed() + c.getGreen() + c.getBlue() > 540u; }
    // Where the object stands: the yard's objects are built round their origins.
    static core::vector3df middleOf(const char* name)
    {
        scene::ISceneNode* node = named(name);
        return node ? node->getAbsolutePosition() : core::vector3df();
    }
};

TEST_F(LogicThreeDemoGlTest, TheYardFillsTheViewEachPullLightsALampAndTheLeverIsAimedAt)
{
    // From the start, looking up the path over the lamps.
    player()->teleport(core::vector3df(0.0f, 1.65f, 0.0f));
    steps(2);
    lookAt(core::vector3df(0.0f, 2.0f, 12.0f));
    steps(2);
    video::IImage* start = shot("LOGIC3_START_FRAME");
    ASSERT_NE(start, nullptr);
    EXPECT_GT(test::coveredPart(start), 0.8) << "the yard fills the view";
    EXPECT_GT(test::brightPart(start), 0.5) << "and it is lit";
    ASSERT_NE(named("Bell"), nullptr);
    EXPECT_GT(partAround(start, middleOf("Bell"), 12, golden), 0.5) << "the bell shows, golden";
    start->drop();

    // Three pulls of the lever's script light the three lamps, one each.
    auto* pull = named<TriggerObject>("PullLever");
    ASSERT_NE(pull, nullptr);
    const char* const glows[] = {"LampGlowA", "LampGlowB", "LampGlowC"};
    for (int n = 1; n <= 3; ++n) {
        TriggerEventInfo event;
        pull->runTriggerEvent(event);
        steps(3);
        const auto lit = std::count_if(std::begin(glows), std::end(glows),
                                       [](const char* glow) { return named(glow) && named(glow)->isVisible(); });
        EXPECT_EQ(lit, n) << "pull " << n;
    }
    lookAt(core::vector3df(0.0f, 2.5f, 12.0f));
    steps(2);
    video::IImage* lamps = shot("LOGIC3_FRAME");
    ASSERT_NE(lamps, nullptr);
    EXPECT_GT(test::coveredPart(lamps), 0.8);
    for (const char* glow : glows)
        EXPECT_GT(partAround(lamps, middleOf(glow), 6, glowing), 0.5)
            << glow << " glows";
    lamps->drop();

    // The crosshair on the lever: the picker finds it.
    scene::ISceneNode* lever = named("Lever");
    ASSERT_NE(lever, nullptr);
    player()->teleport(core::vector3df(-3.5f, 1.65f, 4.5f));
    steps(2);
    lookAt(middleOf("Lever"));
    steps(3);
    const NodePickObject* picker = NodePickObject::current();
    ASSERT_NE(picker, nullptr);
    SceneObject* hovered = picker->getHoveredObject();
    EXPECT_TRUE(hovered == lever) << (hovered ? hovered->getName() : "nothing");
}

} // namespace
