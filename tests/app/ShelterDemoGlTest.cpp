// The rainy meadow played through the whole game on OpenGL, by keys and buttons as a player
// presses them: the player sprints, crouches, cannot stand up under the low beam, switches to
// the snap trap, sees its preview red against a low wall, places it on open ground and fires a
// sauce from the lure sling; and the rain reaches the lens seven seconds after the weather
// turned to rain, and leaves it under the shed's roof. Every wait is bounded by game time.
#include "CoveredView.h"
#include "FirstPersonGame.h"
#include "gameplay/PlayerObject.h"
#include "gameplay/ToolSystem.h"
#include "gui/LoadingOverlayInterface.h"
#include "gui/ScreenManager.h"
#include "levels/LevelInfo.h"
#include "levels/LoadingOverlay.h"
#include "levels/LoadingScreen.h"
#include "levels/SaveManager.h"
#include "objects/NodePickObject.h"
#include "physics/PhysicsObject.h"
#include "scene/ClassObject.h"
#include "triggers/ClassVariables.h"

#include <IImage.h>
#include <ISceneNode.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

using namespace irr;

constexpr const char* kShelterLevel = "Content/Levels/ShelterDemo.irr";
constexpr const char* kTrapDefinition = "Content/Definitions/Tools/SnapTrap.xml";
constexpr const char* kSlingDefinition = "Content/Definitions/Tools/Slingshot.xml";
constexpr const char* kSauceDefinition = "Content/Definitions/Tools/Sauce_Fizzberry.xml";
// The rain on the lens: the kind-1 overlay's transition of this type.
constexpr int kRainTransition = 11;
constexpr u32 kInvalidPlacement = 0xFFFF0000;
constexpr u32 kValidPlacement = 0xFFA0A0FF;
// The player's capsule centre stands this far above its feet.
constexpr float kFeetToCentre = 1.65f;

class ShelterDemoGlTest : public test::FirstPersonGameTest
{
protected:
    ShelterDemoGlTest() { m_level = kShelterLevel; }

    static ClassObject* playerClass() { return named<ClassObject>("PlayerStart"); }
    static ClassObject* toolManager() { return named<ClassObject>("ToolManager"); }
    static ClassObject* trap() { return named<ClassObject>("SnapTrap"); }
    static ClassObject* sling() { return named<ClassObject>("Slingshot"); }
    static float playerVariable(const char* name) { return getVariableFloat(playerClass(), name); }
    static int inventory(const char* path) { return game.getSaveManager()->getInventoryCount(path); }
    static bool crouched() { return playerVariable("IsCrouched") != 0.0f; }

    static void standAt(const core::vector3df& feet)
    {
        player()->teleport(feet + core::vector3df(0, kFeetToCentre, 0));
    }
    static core::vector3df feet() { return player()->getAbsolutePosition() - core::vector3df(0, kFeetToCentre, 0); }

    void tapKey(EKEY_CODE key, int held = 3)
    {
        postKey(key, true);
        steps(held);
        postKey(key, false);
        step();
    }
    core::position2di centre() const { return {m_width / 2, m_height / 2}; }
    void click(int held = 3)
    {
        postMouse(EMIE_LMOUSE_PRESSED_DOWN, centre());
        steps(held);
        postMouse(EMIE_LMOUSE_LEFT_UP, centre());
        step();
    }
    static void postWheel(float wheel)
    {
        SEvent event{};
        event.EventType = EET_MOUSE_INPUT_EVENT;
        event.MouseInput.Event = EMIE_MOUSE_WHEEL;
        event.MouseInput.Wheel = wheel;
        game.getDevice()->postEventFromUser(event);
    }

    // Aims at the object until the level's picker has it, or another part of its class, under
    // the crosshair.
    bool aimAt(scene::ISceneNode* object)
    {
        lookAt(object->getAbsolutePosition());
        auto* target = dynamic_cast<SceneObject*>(object);
        SceneObject* owner = target ? target->getEnclosingClass() : nullptr;
        const auto aimed = [target, owner] {
            NodePickObject* picker = NodePickObject::current();
            SceneObject* hovered = picker ? picker->getHoveredObject() : nullptr;
            return hovered && (hovered == target || (owner && hovered->getEnclosingClass() == owner));
        };
        if (!stepUntil(aimed, 2.0))
            return false;
        steps(2);
        return true;
    }

    // Whether a material of the placement preview's mesh carries the colour.
    static bool previewColoured(u32 colour)
    {
        auto* preview = dynamic_cast<PhysicsObject*>(player()->getPlacementPreview());
        scene::ISceneNode* mesh = preview ? preview->getMeshNode() : nullptr;
        if (!mesh || mesh->getMaterialCount() == 0)
            return false;
        for (u32 i = 0; i < mesh->getMaterialCount(); ++i) {
            const video::SMaterial& m = mesh->getMaterial(i);
            if (m.DiffuseColor.color != colour && m.EmissiveColor.color != colour && m.AmbientColor.color != colour)
                return false;
        }
        return true;
    }

    // The kind-1 overlay's own loading screen (the one the rain runs on).
    static LoadingScreen* overlayScreen()
    {
        ScreenManager* screens = ScreenManager::getInstance();
        LoadingOverlayInterface* overlay = screens ? screens->getLoadingOverlay(1) : nullptr;
        // Every overlay the screen manager hands out is the loading overlay element.
        auto* element = overlay && overlay->getOverlayKind() == 1 ? static_cast<LoadingOverlay*>(overlay) : nullptr;
        return element ? element->getOwnScreen() : nullptr;
    }
    static bool raining()
    {
        LoadingScreen* screen = overlayScreen();
        return screen && screen->isOverlayTransitionActive(kRainTransition);
    }
    static LevelInfo* levelInfo() { return dynamic_cast<LevelInfo*>(game.getLevelManager()->getLevelInfo()); }

    // Where the preview stands and the colour of its first material, for a failure's message.
    static std::string previewState()
    {
        auto* preview = dynamic_cast<PhysicsObject*>(player()->getPlacementPreview());
        scene::ISceneNode* mesh = preview ? preview->getMeshNode() : nullptr;
        if (!mesh || mesh->getMaterialCount() == 0)
            return "no preview mesh";
        const core::vector3df at = preview->getAbsolutePosition();
        char text[320];
        const core::vector3df me = player()->getAbsolutePosition();
        const core::vector3df ahead = player()->getForwardDirection();
        const NodePickObject* picker = NodePickObject::current();
        const core::vector3df rayEnd = picker ? picker->getRayEnd() : core::vector3df();
        std::snprintf(text, sizeof text,
                      "preview at %.2f, %.2f, %.2f coloured %08x, placing %d, player at %.2f, %.2f facing %.2f, "
                      "%.2f, aim ray to %.2f, %.2f, %.2f",
                      at.X, at.Y, at.Z, mesh->getMaterial(0).DiffuseColor.color, player()->isPlacing() ? 1 : 0, me.X,
                      me.Z, ahead.X, ahead.Z, rayEnd.X, rayEnd.Y, rayEnd.Z);
        return text;
    }
};

TEST_F(ShelterDemoGlTest, SprintCrouchAndTheLowBeamKeepThePlayerDown)
{
    ASSERT_NE(playerClass(), nullptr);

    // Sprint: forward with the sprint key held.
    postKey(KEY_KEY_W, true);
    postKey(KEY_LSHIFT, true);
    const bool sprinting = stepUntil([] { return player()->getSpeedMultiplier() > 1.0f; }, 1.0);
    const float sprintVariable = playerVariable("IsSprinting");
    postKey(KEY_LSHIFT, false);
    postKey(KEY_KEY_W, false);
    EXPECT_TRUE(sprinting) << "the sprint key speeds the player up";
    EXPECT_NE(sprintVariable, 0.0f) << "IsSprinting";
    EXPECT_TRUE(stepUntil([] { return player()->getSpeedMultiplier() == 1.0f; }, 1.0)) << "stopping ends the sprint";

    // Crouch in front of the low beam (a tap while standing still) and crawl under it.
    standAt(core::vector3df(0.0f, 0.0f, 4.0f));
    lookAt(playerCamera()->getAbsolutePosition() + core::vector3df(0, 0, 10));
    steps(10);
    tapKey(KEY_KEY_C);
    EXPECT_TRUE(stepUntil([] { return crouched(); }, 1.0)) << "the crouch key crouches";
    EXPECT_TRUE(player()->isControllerHeightReduced()) << "a lower capsule";
    postKey(KEY_KEY_W, true);
    const bool under = stepUntil([] { return feet().Z > 8.0f; }, 4.0);
    postKey(KEY_KEY_W, false);
    ASSERT_TRUE(under) << "the crouched player crawls under the beam, at " << feet().Z;
    steps(10);
    EXPECT_TRUE(crouched());

    // The key again asks to stand: there is no room.
    tapKey(KEY_KEY_C);
    seconds(0.5);
    EXPECT_TRUE(crouched()) << "standing up under the beam is refused";
    EXPECT_TRUE(player()->isControllerHeightReduced());
    EXPECT_GT(feet().Z, 7.0f) << "still under the beam";

    // Out from under it the player stands at the next press.
    postKey(KEY_KEY_W, true);
    const bool out = stepUntil([] { return feet().Z > 11.0f; }, 4.0);
    postKey(KEY_KEY_W, false);
    ASSERT_TRUE(out);
    steps(10);
    EXPECT_TRUE(crouched()) << "crouched until asked";
    tapKey(KEY_KEY_C);
    EXPECT_TRUE(stepUntil([] { return !crouched(); }, 1.0)) << "room to stand";
    EXPECT_FALSE(player()->isControllerHeightReduced());

    // The look back at the beam from beyond it: LOW_BEAM_FRAME names the picture.
    lookAt(named("LowBeam")->getAbsolutePosition());
    seconds(0.3);
    video::IImage* picture = shot("LOW_BEAM_FRAME");
    ASSERT_NE(picture, nullptr);
    EXPECT_GT(test::brightPart(picture), 0.5) << "the meadow, the beam and the sky fill the view";
    picture->drop();
}

TEST_F(ShelterDemoGlTest, TheTrapIsChosenShowsRedUnderTheBeamIsPlacedAndTheSlingFiresASauce)
{
    ASSERT_NE(trap(), nullptr);
    ASSERT_NE(sling(), nullptr);
    ASSERT_NE(findToolSystem(sling()), nullptr) << "the sling runs its tool system";
    // Both tools owned, as after an earlier visit.
    game.getSaveManager()->setInventoryCount(kTrapDefinition, 1);
    game.getSaveManager()->setInventoryCount(kSlingDefinition, 1);
    steps(5);

    // The sauce and the trap into the hands.
    ASSERT_TRUE(aimAt(named("Bottle"))) << "the bottle is under the crosshair";
    tapKey(KEY_KEY_V);
    ASSERT_TRUE(stepUntil([] { return inventory(kSauceDefinition) == 3; }, 1.0)) << "three bottles";
    ASSERT_TRUE(stepUntil([] { return player()->getSelectedLureSlot() == 0; }, 1.0)) << "the sauce is loaded";
    ASSERT_TRUE(aimAt(named("TrapBase"))) << "the trap is under the crosshair";
    tapKey(KEY_KEY_E);
    ASSERT_TRUE(stepUntil([] { return getVariableFloat(trap(), "TrapHeld") != 0.0f; }, 2.0)) << "held";

    // The sling by its slot key, then the wheel cycles on to the trap.
    tapKey(KEY_KEY_2);
    EXPECT_TRUE(stepUntil([this] { return player()->getSelectedTool() == sling(); }, 0.5)) << "the sling";
    postWheel(1.0f);
    steps(2);
    ASSERT_TRUE(stepUntil([this] { return player()->getSelectedTool() == trap(); }, 0.5)) << "cycled to the trap";

    // Aimed at the ground under the beam the preview is red: the trap would not fit there.
    standAt(core::vector3df(0.0f, 0.0f, 2.0f));
    steps(5);
    lookAt(core::vector3df(0.0f, 0.0f, 8.0f));
    ASSERT_TRUE(stepUntil([] { return player()->isPlacing(); }, 2.0)) << "placing starts with the trap in hand";
    EXPECT_TRUE(stepUntil([] { return previewColoured(kInvalidPlacement); }, 1.0))
        << "red against the low wall: " << previewState();
    video::IImage* picture = fullShot("TRAP_AT_WALL_FRAME");
    ASSERT_NE(picture, nullptr);
    EXPECT_GT(test::brightPart(picture), 0.5) << "the walls and the meadow fill the view";
    int red = 0;
    const core::dimension2du size = picture->getDimension();
    for (u32 y = 0; y < size.Height; ++y)
        for (u32 x = 0; x < size.Width; ++x) {
            const video::SColor c = picture->getPixel(x, y);
            if (c.getRed() > 100 && c.getGreen() < 40 && c.getBlue() < 40)
                ++red;
        }
    EXPECT_GT(red, 20) << "the red preview shows";
    picture->drop();
    // A press there places nothing.
    click();
    steps(10);
    EXPECT_NE(getVariableFloat(trap(), "TrapHeld"), 0.0f) << "still in the hands";

    // On open ground it is placed where the preview stands (the sling below is tried whatever
    // comes of this).
    standAt(core::vector3df(10.0f, 0.0f, 0.0f));
    steps(5);
    lookAt(core::vector3df(10.0f, 0.0f, 6.0f));
    const bool valid = stepUntil([] { return player()->isPlacing() && previewColoured(kValidPlacement); }, 2.0);
    EXPECT_TRUE(valid) << "a valid spot: " << previewState();
    if (valid) {
        const core::vector3df spot = player()->getPlacementPreview()->getAbsolutePosition();
        click();
        EXPECT_TRUE(stepUntil([] { return getVariableFloat(trap(), "TrapHeld") == 0.0f; }, 2.0))
            << "deployed: " << previewState();
        // The trap lands where the preview stood.
        EXPECT_LT(trap()->getAbsolutePosition().getDistanceFrom(spot), 1.5f)
            << "where the preview stood, at " << trap()->getAbsolutePosition().X << ", "
            << trap()->getAbsolutePosition().Z;
        EXPECT_TRUE(trap()->isVisible());
        EXPECT_NE(getVariableFloat(trap(), "TrapActive"), 0.0f) << "set";
        // Its parts lie there too, and it stays whole.
        seconds(1.0);
        EXPECT_EQ(getVariableFloat(trap(), "IsTrapBroken"), 0.0f) << "whole on the ground";
        PhysicsObject* base = named<PhysicsObject>("TrapBase");
        ASSERT_NE(base, nullptr);
        EXPECT_LT(base->getAbsolutePosition().getDistanceFrom(spot), 1.5f)
            << "its base at " << base->getAbsolutePosition().X << ", " << base->getAbsolutePosition().Y << ", "
            << base->getAbsolutePosition().Z;
    }

    // The sling again, aimed away from the trap just set (with the trap under the crosshair the
    // press would pick it up): pulled and let go, it fires the loaded sauce.
    lookAt(core::vector3df(20.0f, 1.5f, 0.0f));
    tapKey(KEY_KEY_2);
    ASSERT_TRUE(stepUntil([this] { return player()->getSelectedTool() == sling(); }, 0.5));
    steps(10);
    postMouse(EMIE_LMOUSE_PRESSED_DOWN, centre());
    const bool pulled = stepUntil([] { return getVariableFloat(toolManager(), "SlingPulled") != 0.0f; }, 1.0);
    steps(10);
    postMouse(EMIE_LMOUSE_LEFT_UP, centre());
    ASSERT_TRUE(pulled) << "the sling is pulled";
    EXPECT_TRUE(stepUntil([] { return getVariableFloat(toolManager(), "LuresFired") == 1.0f; }, 1.0)) << "fired";
    EXPECT_EQ(inventory(kSauceDefinition), 2) << "one bottle gone";
    EXPECT_EQ(getVariableFloat(toolManager(), "SlingPulled"), 0.0f) << "let go";
}

TEST_F(ShelterDemoGlTest, RainReachesTheLensAfterSevenSecondsAndLeavesItUnderTheRoof)
{
    LevelInfo* info = levelInfo();
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->getWeather(), WEATHER_RAIN);
    ASSERT_NE(overlayScreen(), nullptr) << "the screen manager's kind-1 overlay";
    // Out in the open, looking across the meadow.
    lookAt(playerCamera()->getAbsolutePosition() + core::vector3df(0, 0, 10));
    ASSERT_TRUE(stepUntil([info] { return info->getWeatherTime() > 6.0f; }, 10.0)) << "the rain's clock runs";
    EXPECT_FALSE(raining()) << "not before seven seconds of rain";
    ASSERT_TRUE(stepUntil([] { return raining(); }, 3.0)) << "the rain reaches the lens";
    EXPECT_GT(info->getWeatherTime(), 7.0f);
    EXPECT_FALSE(player()->isUnderShelter());
    // Its pictures are there: the drops, the streaks, their normals and the frame behind.
    for (const LoadingTransition& rain : overlayScreen()->getOverlays())
        if (rain.type == kRainTransition)
            for (int i = 0; i < 4; ++i)
                EXPECT_NE(rain.textures[i], nullptr) << rain.textureNames[i].c_str();
    seconds(1.5);
    video::IImage* picture = fullShot("RAIN_FRAME");
    ASSERT_NE(picture, nullptr);
    EXPECT_GT(test::brightPart(picture), 0.5) << "the meadow shows through the rain";
    picture->drop();

    // Under the shed's roof the rain leaves the lens.
    standAt(named("ShedRoof")->getAbsolutePosition() - core::vector3df(0, 6.2f, 0));
    EXPECT_TRUE(stepUntil([] { return player()->isUnderShelter(); }, 2.0)) << "the roof is found";
    EXPECT_TRUE(stepUntil([] { return !raining(); }, 3.0)) << "the rain ends under the roof";
}

} // namespace
