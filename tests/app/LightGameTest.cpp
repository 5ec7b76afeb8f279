// A level's lights in the running game: a scene light reaches the light manager's frame list,
// and a light that names a crate is on that crate's list while the frame is drawn.
#include "ClassLevelGameTest.h"

#include "animators/AnimatorServices.h"
#include "objects/LightObject.h"
#include "physics/PhysicsObject.h"
#include "render/EffectHandler.h"

#include <gtest/gtest.h>

#include <ICameraSceneNode.h>
#include <ISceneManager.h>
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
    const std::string level =
        write("Lights", "<node type=\"PhysicsObject\"><attributes><string name=\"Name\" value=\"Crate\" />"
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

    // The scene is drawn through a camera; the level brings none.
    irr::scene::ISceneManager* smgr = game.getSceneManager();
    if (!smgr->getActiveCamera())
        smgr->addCameraSceneNode(nullptr, {0, 2, -10}, {0, 0, 5});
    LightPassProbe probe{effects, crate};
    effects->renderPassEnd.addHandler(&probe, &LightPassProbe::onPassEnd);
    const bool drawn = test::runUntil(
        [&] {
            game.render();
            return probe.passes >= 2;
        },
        20.0);
    effects->renderPassEnd.removeHandler(&probe, &LightPassProbe::onPassEnd);
    ASSERT_TRUE(drawn);
    EXPECT_EQ(probe.frameLight, lamp) << "the scene light, and only it, is in the frame's list";
    EXPECT_EQ(probe.crateLights, 1u) << "the including light is on the crate's list during the draw";
    // The lists are emptied after the frame's main draw.
    EXPECT_TRUE(crate->getIncludedLights().empty());
    // The light manager asks the level through the queries set at start-up.
    EXPECT_TRUE(static_cast<bool>(effects->queries().ownerOf));
    EXPECT_EQ(effects->queries().ownerOf(crate), crate);

    // Colour animators reach a light's diffuse colour through the animator services.
    const AnimatorServices& animators = animatorServices();
    ASSERT_TRUE(animators.setLightColour && animators.getLightColour);
    animators.setLightColour(lamp, irr::video::SColorf(0.25f, 0.5f, 0.75f, 0.0f));
    irr::video::SColorf read;
    ASSERT_TRUE(animators.getLightColour(lamp, read));
    EXPECT_EQ(read.g, 0.5f);
    EXPECT_EQ(read.a, 1.0f) << "the alpha stays the back-lighting switch";
    EXPECT_FALSE(animators.getLightColour(crate, read)) << "a crate is no light";
}

} // namespace
