// The physics demo's joint yard played through the whole game on OpenGL: the level's own picker
// drags a crate with the left button and along the ground with the right one too, and pulls the
// curtain by hand; the gate swings within its hinge's limit, the plank breaks under the falling
// weight and the lamp hangs from its hook; the checkpoint saves and the level restarts from it
// at its camera.
#include "CoveredView.h"
#include "YardGame.h"
#include "objects/CheckpointObject.h"
#include "objects/JointObject.h"
#include "objects/MarkerObject.h"
#include "objects/NodePickObject.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsObject.h"
#include "platform/physics/PxRigidActor.h"

#include <IImage.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace irr;
using test::coveredPart;

class YardGlTest : public test::YardGameTest
{
protected:
    // Points the cursor at the point, where the object should be hovered, and presses the
    // left button ("Node Pick") there; true when the picker then holds the object.
    bool takeWithLeftButton(NodePickObject* picker, SceneObject* object, core::position2di cursor)
    {
        moveCursor(cursor);
        steps(3);
        EXPECT_EQ(picker->getHoveredObject(), object);
        postMouse(EMIE_LMOUSE_PRESSED_DOWN, cursor);
        steps(3);
        return picker->getGrabbedObject() == object;
    }
};

TEST_F(YardGlTest, TheLeftButtonDragsACrateAndWithTheRightItMovesAlongTheGround)
{
    lookThrough("CheckpointCam");
    seconds(1.5);
    auto* crate = named<PhysicsObject>("DragCrate");
    ASSERT_NE(crate, nullptr);
    auto* picker = dynamic_cast<NodePickObject*>(game.getLevelManager()->getNodePickObject());
    ASSERT_NE(picker, nullptr) << "the level's own picker";
    EXPECT_EQ(std::string(picker->getName()), "YardPicker");
    const core::vector3df rest = crate->getAbsolutePosition();

    // Over the crate: it is hovered; the left button ("Node Pick") grabs it.
    core::position2di cursor = screenPoint(rest);
    ASSERT_TRUE(takeWithLeftButton(picker, crate, cursor));

    // Held and dragged up the window: the crate rises, facing the camera.
    for (int i = 0; i < 40; ++i) {
        cursor.Y -= 2;
        moveCursor(cursor);
        step();
    }
    seconds(0.5);
    const core::vector3df lifted = crate->getAbsolutePosition();
    EXPECT_GT(lifted.Y, rest.Y + 1.0f) << "lifted";
    EXPECT_EQ(picker->getGrabbedObject(), crate);

    // The right button too: moving the cursor sideways slides it at its height.
    postMouse(EMIE_RMOUSE_PRESSED_DOWN, cursor);
    steps(2);
    for (int i = 0; i < 40; ++i) {
        cursor.X += 3;
        moveCursor(cursor);
        step();
    }
    seconds(0.5);
    const core::vector3df slid = crate->getAbsolutePosition();
    EXPECT_NEAR(slid.Y, lifted.Y, 0.35f) << "along the ground, not down to it";
    EXPECT_GT(slid.X - lifted.X, 1.0f) << "moved across";

    // Let go: it drops back to the floor.
    postMouse(EMIE_RMOUSE_LEFT_UP, cursor);
    postMouse(EMIE_LMOUSE_LEFT_UP, cursor);
    seconds(2.0);
    EXPECT_EQ(picker->getGrabbedObject(), nullptr);
    EXPECT_NEAR(crate->getAbsolutePosition().Y, rest.Y, 0.15f);
}

TEST_F(YardGlTest, TheLeftButtonPullsTheCurtainByHandAndLetsItFallBack)
{
    lookThrough("CheckpointCam");
    seconds(1.5);
    auto* curtain = named<PhysicsObject>("Curtain");
    ASSERT_TRUE(curtain && curtain->getCloth());
    auto* picker = dynamic_cast<NodePickObject*>(game.getLevelManager()->getNodePickObject());
    ASSERT_NE(picker, nullptr);
    const std::size_t railPins = curtain->getClothPinCount();
    EXPECT_EQ(railPins, 11u) << "its top edge on the rail";

    // Over the curtain's left side, two thirds down (away from the lamp, which a sweep of the
    // picker would find first): it is hovered, and the left button takes it by hand there.
    std::vector<core::vector3df> at;
    ASSERT_TRUE(PhysicsManager::getClothParticlePositions(curtain->getCloth(), at));
    const core::vector3df leftSide(-0.9f, 2.25f, -6.0f);
    const std::size_t taken =
        static_cast<std::size_t>(std::min_element(at.begin(), at.end(),
                                                  [&](const core::vector3df& a, const core::vector3df& b) {
                                                      return a.getDistanceFrom(leftSide) < b.getDistanceFrom(leftSide);
                                                  })
                                 - at.begin());
    const core::vector3df rest = at[taken];
    core::position2di cursor = screenPoint(rest);
    ASSERT_TRUE(takeWithLeftButton(picker, curtain, cursor));
    EXPECT_GT(curtain->getClothGrabPinCount(), 0u);

    // Held and pulled up and to the left: the cloth there goes with the cursor.
    for (int i = 0; i < 12; ++i) {
        cursor.X -= 2;
        cursor.Y -= 2;
        moveCursor(cursor);
        step();
    }
    seconds(0.5);
    ASSERT_EQ(picker->getGrabbedObject(), curtain) << "still held";
    ASSERT_TRUE(PhysicsManager::getClothParticlePositions(curtain->getCloth(), at));
    const core::vector3df pulled = at[taken];
    EXPECT_GT(pulled.Y, rest.Y + 0.5f) << "raised";
    EXPECT_LT(pulled.X, rest.X - 0.4f) << "and to the left";
    const core::position2di shown = screenPoint(pulled);
    EXPECT_LT(std::abs(shown.X - cursor.X) + std::abs(shown.Y - cursor.Y), 24) << "under the cursor";
    EXPECT_EQ(curtain->getClothPinCount(), railPins + curtain->getClothGrabPinCount()) << "the rail holds on";
    // The grey curtain is drawn where the hand took it, over the blue terrace behind it:
    // CURTAIN_FRAME names the picture to write.
    video::IImage* picture = shot("CURTAIN_FRAME");
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(test::pixelNear(
        picture, screenPoint(pulled),
        [](video::SColor c) { return c.getRed() > 40 && std::abs(int(c.getRed()) - int(c.getBlue())) < 16; }))
        << shown.X << ", " << shown.Y;
    picture->drop();

    // Let go: the hand's particles are free again and the curtain drops back under its rail.
    postMouse(EMIE_LMOUSE_LEFT_UP, cursor);
    float lowest = pulled.Y;
    for (int i = 0; i < static_cast<int>(3.0 / test::stepSeconds()); ++i) {
        step();
        ASSERT_TRUE(PhysicsManager::getClothParticlePositions(curtain->getCloth(), at));
        lowest = std::min(lowest, at[taken].Y);
    }
    EXPECT_EQ(picker->getGrabbedObject(), nullptr);
    EXPECT_EQ(curtain->getClothGrabPinCount(), 0u);
    EXPECT_EQ(curtain->getClothPinCount(), railPins);
    EXPECT_LT(lowest, pulled.Y - 0.4f) << "it drops where the hand held it";
    for (const core::vector3df& p : at)
        EXPECT_TRUE(p.Y < 4.01f && p.Y > 0.0f) << p.X << " " << p.Y << " " << p.Z;
}

TEST_F(YardGlTest, TheGateSwingsWithinItsLimitThePlankBreaksAndTheLampHangs)
{
    auto* gate = named<PhysicsObject>("Gate");
    auto* plank = named<PhysicsObject>("Plank");
    auto* lamp = named<PhysicsObject>("Lamp");
    auto* hook = named<MarkerObject>("LampHook");
    auto* hinge = named<JointObject>("GateHingeJoint");
    ASSERT_TRUE(gate && plank && lamp && hook && hinge);
    seconds(0.2);
    ASSERT_TRUE(hinge->isJointActive()) << "the hinge is built";
    const float hangLength = lamp->getAbsolutePosition().getDistanceFrom(hook->getAbsolutePosition());

    // Pushed hard either way, the gate turns about its post no further than 60 degrees.
    float widest = 0.0f;
    for (float push : {6.0f, -6.0f}) {
        gate->getRigidDynamic()->setAngularVelocity(px::PxVec3(0, push, 0));
        for (int i = 0; i < 90; ++i) {
            step();
            float yaw = std::fabs(gate->getAbsoluteTransformation().getRotationDegrees().Y);
            yaw = yaw > 180.0f ? 360.0f - yaw : yaw;
            widest = std::max(widest, yaw);
        }
    }
    EXPECT_GT(widest, 30.0f) << "it swings";
    EXPECT_LT(widest, 68.0f) << "within the hinge's limit";
    EXPECT_LT(gate->getAbsolutePosition().getDistanceFrom(core::vector3df(-10.9f, 1.4f, -10.0f)), 1.2f)
        << "still on its post";

    // By now the weight has landed: the plank's joints broke and it lies on the floor.
    seconds(2.0);
    for (const char* name : {"PlankJointWest", "PlankJointEast"}) {
        auto* joint = named<JointObject>(name);
        ASSERT_NE(joint, nullptr) << name;
        EXPECT_TRUE(joint->isBrokenOrDisabled()) << name;
    }
    EXPECT_LT(plank->getAbsolutePosition().Y, 1.0f);

    // The lamp hangs below its hook at the length it was hung at.
    const core::vector3df hookAt = hook->getAbsolutePosition();
    EXPECT_NEAR(lamp->getAbsolutePosition().getDistanceFrom(hookAt), hangLength, 0.1f);
    EXPECT_LT(lamp->getAbsolutePosition().Y, hookAt.Y - 0.5f);
    EXPECT_TRUE(named<JointObject>("LampJoint")->isJointActive());
}

TEST_F(YardGlTest, TheCheckpointSavesAndTheLevelRestartsFromItAtItsCamera)
{
    // The plain blocks' looks as drawn before the save: the object shader on the level's
    // coloured, unlit materials.
    const char* const blocks[] = {"GatePostLook", "GateLook", "BannerCloth", "FloorLook"};
    std::vector<video::SMaterial> drawn;
    for (const char* name : blocks) {
        scene::ISceneNode* look = named(name);
        ASSERT_TRUE(look && look->getMaterialCount() == 1) << name;
        drawn.push_back(look->getMaterial(0));
        EXPECT_GE(drawn.back().MaterialType, 24) << name << ": drawn by the object shader";
        EXPECT_FALSE(drawn.back().Lighting) << name;
    }
    auto* checkpoint = named<CheckpointObject>("YardCheckpoint");
    ASSERT_NE(checkpoint, nullptr);
    checkpoint->requestSave();
    LevelManager* levels = game.getLevelManager();
    ASSERT_TRUE(stepUntil([&] { return checkpoint->isActiveCheckpoint() && !levels->isSavingCheckpoint(); }, 10.0));

    levels->queueRestartFromCheckpoint();
    ASSERT_TRUE(stepUntil([&] { return levels->isLoadedFromCheckpoint() && settled(); }, 30.0));
    CameraObject* camera = currentCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(std::string(camera->getName()), "CheckpointCam") << "the spawn camera";
    auto* restored = named<CheckpointObject>("YardCheckpoint");
    ASSERT_NE(restored, nullptr);
    EXPECT_TRUE(restored->isActiveCheckpoint());
    // The blocks come back with the same look: the same shader, colours and lighting.
    for (std::size_t i = 0; i < std::size(blocks); ++i) {
        scene::ISceneNode* look = named(blocks[i]);
        ASSERT_TRUE(look && look->getMaterialCount() == 1) << blocks[i];
        const video::SMaterial& material = look->getMaterial(0);
        EXPECT_EQ(material.MaterialType, drawn[i].MaterialType) << blocks[i];
        EXPECT_EQ(material.DiffuseColor, drawn[i].DiffuseColor) << blocks[i];
        EXPECT_EQ(material.EmissiveColor, drawn[i].EmissiveColor) << blocks[i];
        EXPECT_FALSE(material.Lighting) << blocks[i];
    }
    // A level saved while it is drawn names the engine's material the shader draws it with.
    const std::string saved = m_settings.file("Saved.irr");
    ASSERT_EQ(levels->saveLevel(saved.c_str(), false), 0);
    std::string text;
    {
        std::ifstream in(saved, std::ios::binary);
        for (char c; in.get(c);)
            if (c != '\0')
                text += c; // the level's text is ASCII in UTF-16
    }
    const std::size_t gate = text.find("\"GateLook\"");
    ASSERT_NE(gate, std::string::npos);
    const char* const typeAttribute = "<enum name=\"Type\" value=\"";
    const std::size_t type = text.find(typeAttribute, gate);
    ASSERT_NE(type, std::string::npos);
    EXPECT_EQ(text.substr(type + std::strlen(typeAttribute), 6), "solid\"");
    EXPECT_EQ(text.find("<enum name=\"Type\" value=\"\""), std::string::npos) << "no material without a type";

    // The yard from the spawn camera, for a look: YARD_FRAME names the picture to write.
    seconds(1.0);
    video::IImage* picture = shot("YARD_FRAME");
    ASSERT_NE(picture, nullptr);
    EXPECT_GT(coveredPart(picture), 0.35);
    // The gate, the chained crates and the dragged crate show in front of the floor.
    const core::position2di crateAt = screenPoint(named<PhysicsObject>("DragCrate")->getAbsolutePosition());
    EXPECT_TRUE(test::pixelNear(picture, crateAt, [](video::SColor c) { return c.getRed() > c.getBlue() + 20; }))
        << crateAt.X << ", " << crateAt.Y;
    picture->drop();
}

} // namespace
