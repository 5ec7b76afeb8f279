// A level's lights in the running game: a scene light reaches the light manager's frame list,
// and a light that names a crate is on that crate's list while the frame is drawn.
#include "ClassLevelGameTest.h"

#include "objects/LightObject.h"
#include "physics/PhysicsObject.h"
#include "render/EffectHandler.h"

#include <gtest/gtest.h>

#include <ISceneNode.h>

#include <string>

namespace {

class LightGameTest : public test::ClassLevelGameTest
{};

// What the light pass of a drawn frame saw.
struct LightPassProbe
{
    EffectHandler* effects = nullptr;
    PhysicsObject* crate = nullptr;
    irr::scene::ISceneNode* frameLight = nullptr;
    std::size_t crateLights = 0;
    int passes = 0;
    void onPassEnd(int pass)
    {
        if (pass != irr::scene::ESNRP_LIGHT)
            return;
        ++passes;
        frameLight = effects->getFrameLightCount() == 1 ? effects->getFrameLight(0) : nullptr;
        crateLights = crate->getIncludedLights().size();
    }
};

TEST_F(LightGameTest, ALevelsLightsReachTheLightManager)
{
    const std::string level = write(
        "Lights", "<node type=\"PhysicsObject\"><attributes><string name=\"Name\" value=\"Crate\" />"
                  "<int name=\"Id\" value=\"30\" /><vector3d name=\"Position\" value=\"0, 0, 5\" />"
                  "<enum name=\"BoundType\" value=\"Box\" /><enum name=\"PhysicsState\" value=\"Static\" />"
                  "</attributes></node>\n"
                  "<node type=\"light\"><attributes><string name=\"Name\" value=\"Lamp\" />"
                  "<int name=\"Id\" value=\"40\" /><vector3d name=\"Position\" value=\"0, 3, 0\" />"
                  "<float name=\"Radius\" value=\"12\" /></attributes></node>\n"
                  "<node type=\"light\"><attributes><string name=\"Name\" value=\"CrateLamp\" />"
                  "<int name=\"Id\" value=\"41\" /><expression name=\"IncludeExpression\" value=\"30\" />"
                  "</attributes></node>\n");
    enter(level.c_str());
    auto* lamp = dynamic_cast<light*>(test::find("Lamp"));
    auto* crateLamp = dynamic_cast<light*>(test::find("CrateLamp"));
    auto* crate = dynamic_cast<PhysicsObject*>(test::find("Crate"));
    ASSERT_NE(lamp, nullptr) << "the factory makes the level's lights";
    ASSERT_NE(crateLamp, nullptr);
    ASSERT_NE(crate, nullptr);
    EffectHandler* effects = game.getEffectHandler();
    ASSERT_NE(effects, nullptr);

    LightPassProbe probe{effects, crate};
    effects->renderPassEnd.addHandler(&probe, &LightPassProbe::onPassEnd);
    const bool drawn = test::runUntil([&] { return probe.passes >= 2; }, 20.0);
    effects->renderPassEnd.removeHandler(&probe, &LightPassProbe::onPassEnd);
    ASSERT_TRUE(drawn);
    EXPECT_EQ(probe.frameLight, lamp) << "the scene light, and only it, is in the frame's list";
    EXPECT_EQ(probe.crateLights, 1u) << "the including light is on the crate's list during the draw";
    // The lists are emptied after the frame's main draw.
    EXPECT_TRUE(crate->getIncludedLights().empty());
    // The light manager asks the level through the queries set at start-up.
    EXPECT_TRUE(static_cast<bool>(effects->queries().ownerOf));
    EXPECT_EQ(effects->queries().ownerOf(crate), crate);
}

} // namespace
