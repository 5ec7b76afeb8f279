// Editor geometry in the running game: a developer turns it on with F5 under the developer
// overlay, and a capsule trigger of the level then shows its see-through mesh, drawn in the
// transparent pass, and a lamp queues its reach with the level's debug shapes, drawn (and
// emptied) by the next frame; F5 again takes it all away. A player's F5 does nothing.
#include "PlayedLevelGame.h"
#include "app/Game.h"
#include "camera/CameraServices.h"
#include "core/EditorGeometry.h"
#include "core/RunState.h"
#include "levels/LevelInfo.h"
#include "triggers/TriggerObject.h"

#include <IMeshSceneNode.h>
#include <IrrlichtDevice.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

// Each test writes its own small level file, enters it in the running game and drives the game
// only through posted key events and steps of game time. The fixture builds the level and sends
// the key sequence for the developer overlay. The tests then compare the global switch with what
// the trigger and the level report. Steps that draw and steps that don't are kept apart, because
// the queue of debug shapes can only be counted between a tick and the next drawn frame.
class EditorGeometryGameTest : public test::PlayedLevelGameTest
{
protected:
    // The overlay flag, the geometry switch and the command line outlast a single test. Without
    // these resets, a test that stops at a failed ASSERT after F5 would leave the geometry on for
    // the next one.
    void TearDown() override
    {
        test::PlayedLevelGameTest::TearDown();
        runState().developerOverlay = false;
        editorGeometryVisible = false;
        game.setCommandLine("game ");
        std::remove(m_level.c_str());
    }
    void enterTriggerLevel(bool developer)
    {
        // The process id keeps test programs running side by side from overwriting or deleting
        // each other's level.
        m_level = "Content/Levels/EditorGeometry_p" + std::to_string(static_cast<long>(getpid())) + ".irr";
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the level is entered. The tests check these numbers: the capsule's
        // half height of 1 plus its radius of 1.5 gives the mesh top of 2.5, and the lamp's radius
        // of 2.5 is the sphere's size.
        std::ofstream(m_level)
            << "<?xml version=\"1.0\"?>\n<irr_scene>\n"
               "<node type=\"LevelInfo\"><attributes><string name=\"Name\" value=\"Info\" />"
               "<string name=\"InitialCameraID\" value=\"50.1000\" /></attributes></node>\n"
               "<node type=\"ClassObject\"><attributes><string name=\"Name\" value=\"PlayerStart\" />"
               "<int name=\"Id\" value=\"50\" /><path name=\"SubLevelFileName\" value=\"Content/Classes/Player.irr\" />"
               "</attributes></node>\n"
               "<node type=\"PhysicsObject\"><attributes><string name=\"Name\" value=\"Ground\" />"
               "<int name=\"Id\" value=\"100\" /><vector3d name=\"Position\" value=\"0, -0.5, 0\" />"
               "<enum name=\"BoundType\" value=\"Box\" /><vector3d name=\"BoxExtents\" value=\"40, 1, 40\" />"
               "<enum name=\"PhysicsState\" value=\"Static\" /></attributes></node>\n"
               "<node type=\"TriggerObject\"><attributes><string name=\"Name\" value=\"Capsule\" />"
               "<int name=\"Id\" value=\"200\" /><vector3d name=\"Position\" value=\"3, 2, 8\" />"
               "<enum name=\"BoundType\" value=\"Capsule\" /><float name=\"Radius\" value=\"1.5\" />"
               "<float name=\"Height\" value=\"2\" /><enum name=\"TriggerCondition\" value=\"On Object Inside\" />"
               "</attributes></node>\n"
               "<node type=\"light\"><attributes><string name=\"Name\" value=\"Lamp\" />"
               "<int name=\"Id\" value=\"300\" /><vector3d name=\"Position\" value=\"-2, 1.5, 6\" />"
               "<enum name=\"LightType\" value=\"Point\" /><colorf name=\"DiffuseColor\" value=\"1, 0, 0, 1\" />"
               "<float name=\"Radius\" value=\"2.5\" /></attributes></node>\n"
               "</irr_scene>\n";
        game.setCommandLine("game ");
        // The developer flag is the only thing that differs between a developer's run and a
        // player's; the level is the same.
        enterLevel(m_level.c_str(),
                   std::string("<bool name=\"Debug_DeveloperTools\" value=\"") + (developer ? "true" : "false")
                       + "\" />\n",
                   71);
        seconds(0.1);
    }
    // Gives null both when the node is missing and when it is of another type, so tests assert on
    // it before use.
    static TriggerObject* capsule() { return dynamic_cast<TriggerObject*>(test::find("Capsule")); }
    // Shift goes down in a step of its own, Pause is pressed and released while it is held, and
    // Shift is lifted last.
    void shiftPause()
    {
        for (bool down : {true, false}) {
            irr::SEvent event{};
            event.EventType = irr::EET_KEY_INPUT_EVENT;
            event.KeyInput.Shift = true;
            event.KeyInput.Key = irr::KEY_LSHIFT;
            event.KeyInput.PressedDown = true;
            // Shift is posted on the first pass only; the second pass just releases Pause.
            if (down)
                game.getDevice()->postEventFromUser(event);
            seconds(0.05);
            // The same event is reused, so its Shift flag stays set for Pause as well.
            event.KeyInput.Key = irr::KEY_PAUSE;
            event.KeyInput.PressedDown = down;
            game.getDevice()->postEventFromUser(event);
            seconds(0.05);
        }
        // Zero initialisation leaves PressedDown false, which makes this the release. Without it
        // Shift would still be held during the F5 that follows.
        irr::SEvent lift{};
        lift.EventType = irr::EET_KEY_INPUT_EVENT;
        lift.KeyInput.Key = irr::KEY_LSHIFT;
        game.getDevice()->postEventFromUser(lift);
        seconds(0.05);
    }

    std::string m_level;
};

TEST_F(EditorGeometryGameTest, F5UnderTheOverlayShowsAndHidesATriggersMesh)
{
    enterTriggerLevel(true);
    TriggerObject* trigger = capsule();
    ASSERT_NE(trigger, nullptr);
    EXPECT_EQ(trigger->getDebugMeshNode(), nullptr) << "off at start";

    shiftPause();
    ASSERT_TRUE(runState().developerOverlay);
    tap(irr::KEY_F5);
    ASSERT_TRUE(editorGeometryVisible);
    EXPECT_TRUE(cameraServiceTrue(cameraServices().isDebugDrawOn)) << "the cameras read the same switch";
    // Fetched only after F5, since there was no node before. The pointer is not used past the
    // second F5, when the getter returns null again.
    irr::scene::IMeshSceneNode* mesh = trigger->getDebugMeshNode();
    ASSERT_NE(mesh, nullptr);
    ASSERT_NE(mesh->getMesh(), nullptr);
    EXPECT_TRUE(mesh->isVisible());
    EXPECT_TRUE(mesh->getAbsolutePosition().equals(irr::core::vector3df(3.f, 2.f, 8.f)));
    // The capsule's two spheres of radius 1.5 sit at +-1 on its axis.
    EXPECT_NEAR(mesh->getMesh()->getBoundingBox().MaxEdge.Y, 2.5f, 1e-3f);
    EXPECT_NE(mesh->getMaterial(0).getTexture(0), nullptr) << "tinted by the met state";

    tap(irr::KEY_F5);
    EXPECT_FALSE(editorGeometryVisible);
    EXPECT_EQ(trigger->getDebugMeshNode(), nullptr);
    EXPECT_FALSE(cameraServiceTrue(cameraServices().isDebugDrawOn));
}

// A tick queues the lamp's sphere (once, however many ticks pass undrawn); the drawn frame
// takes the queue.
TEST_F(EditorGeometryGameTest, ALampShowsItsReachAsADebugSphereWhileF5IsOn)
{
    enterTriggerLevel(true);
    LevelInfo* info = LevelInfo::getCurrent();
    ASSERT_NE(info, nullptr);
    game.update();
    EXPECT_EQ(info->getQueuedDebugShapeCount(), 0u) << "nothing while the editor geometry is hidden";
    game.render();

    shiftPause();
    ASSERT_TRUE(runState().developerOverlay);
    tap(irr::KEY_F5);
    ASSERT_TRUE(editorGeometryVisible);
    // The condition is never met, so this runs for the whole 0.1 seconds.
    stepUntil([] { return false; }, 0.1); // ticks without drawing
    ASSERT_EQ(info->getQueuedDebugShapeCount(), 1u) << "one sphere, not one per tick";
    // Refers into the queue itself, so it must be read before the render below empties it.
    const DebugShape& sphere = info->getQueuedDebugShapes()[0];
    EXPECT_EQ(sphere.kind, 1);
    EXPECT_FALSE(sphere.arrow || sphere.plane);
    EXPECT_TRUE(sphere.position.equals(irr::core::vector3df(-2.f, 1.5f, 6.f)));
    EXPECT_FLOAT_EQ(sphere.size, 2.5f);
    // The mask drops the alpha byte: a diffuse colour of 1, 0, 0 leaves 0x00ff0000. The shift
    // below then looks at alpha alone.
    EXPECT_EQ(sphere.colour & 0x00ffffffu, 0x00ff0000u) << "in the lamp's colour";
    EXPECT_LT(sphere.colour >> 24, 0xffu) << "see-through";

    game.render();
    EXPECT_EQ(info->getQueuedDebugShapeCount(), 0u) << "the frame drew and emptied the queue";
    stepUntil([] { return false; }, 0.05);
    EXPECT_EQ(info->getQueuedDebugShapeCount(), 1u) << "and the next tick queues it again";
    game.render(); // the frame's end, after which the window's keys count

    tap(irr::KEY_F5);
    EXPECT_FALSE(editorGeometryVisible);
    // These ticks are undrawn too, so a sphere queued by one of them would still be counted.
    stepUntil([] { return false; }, 0.1);
    EXPECT_EQ(info->getQueuedDebugShapeCount(), 0u);
}

TEST_F(EditorGeometryGameTest, APlayersF5ShowsNothing)
{
    enterTriggerLevel(false);
    // Makes sure the trigger exists, so that the missing mesh below means hidden geometry and not
    // a level that failed to load.
    ASSERT_NE(capsule(), nullptr);
    tap(irr::KEY_F5);
    EXPECT_FALSE(editorGeometryVisible);
    EXPECT_EQ(capsule()->getDebugMeshNode(), nullptr);
}

} // namespace
