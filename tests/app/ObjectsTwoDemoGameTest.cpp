// The signal yard in the windowless game, started as the game starts, on the fixed-step clock:
// every object of the yard is made with its type and settings, the countdown runs down, the
// clock board shows 65.4 s as "01:05", the night lamp and the far spot stay dark while the
// crate lamp lights its crate, the light shaft hangs from the roof line, and the crates by the
// right wall keep the poses they were pushed to over a checkpoint reload.
#include "StepClock.h"
#include "core/attributes/AttributeSet.h"
#include "levels/LevelManager.h"
#include "objects/CheckpointObject.h"
#include "objects/LightObject.h"
#include "objects/VolumeLightObject.h"
#include "physics/PhysicsObject.h"
#include "scene/SceneObjectTypes.h"
#include "scene/VariableObject.h"

#include <IMesh.h>
#include <ISceneManager.h>
#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

namespace {

using namespace irr;

constexpr const char* kYard = "Content/Levels/ObjectsTwoDemo.irr";

// The radius a light lights with now (its Radius times its fade).
f32 effectiveRadius(scene::ISceneNode* node) { return static_cast<light*>(node)->getLightData().Radius; }

class ObjectsTwoDemoGameTest : public test::SteppedLevelGameTest
{
protected:
    void SetUp() override { enterLevel(kYard, "", 7); }
    void TearDown() override
    {
        if (HasFailure())
            std::cerr << printed();
        SteppedLevelGameTest::TearDown();
    }
    void seconds(double s)
    {
        stepUntil([] { return false; }, s);
    }
    static scene::ISceneNode* find(const char* name) { return test::find(name); }
    // An attribute as the object writes it, as the level file would hold it.
    static std::string text(scene::ISceneNode* node, const char* attribute)
    {
        AttributeSet set;
        if (node)
            node->serializeAttributes(&set);
        return set.getAttributeAsString(attribute).c_str();
    }
    // The first physics object at or under the node (an instanced object's clone).
    static PhysicsObject* physicsUnder(scene::ISceneNode* node)
    {
        if (!node)
            return nullptr;
        if (auto* physics = dynamic_cast<PhysicsObject*>(node))
            return physics;
        for (scene::ISceneNode* child : node->getChildren())
            if (PhysicsObject* found = physicsUnder(child))
                return found;
        return nullptr;
    }
    // Saves at the yard's checkpoint and restarts from it; true once the yard is back.
    bool saveAndReload()
    {
        auto* checkpoint = dynamic_cast<CheckpointObject*>(find("YardCheckpoint"));
        if (!checkpoint)
            return false;
        LevelManager* levels = game.getLevelManager();
        checkpoint->requestSave();
        if (!stepUntilWritten([&] { return !levels->isSavingCheckpoint() && checkpoint->isConditionMet(); }, 10.0))
            return false;
        levels->queueRestartFromCheckpoint();
        return stepUntil(
            [&] {
                return levels->isLoadedFromCheckpoint() && !levels->isLoading() && !levels->isLevelChangePending()
                       && find("YardCheckpoint") != nullptr;
            },
            20.0);
    }
};

TEST_F(ObjectsTwoDemoGameTest, EveryObjectOfTheYardIsMadeWithItsTypeAndSettings)
{
    struct Expected
    {
        const char* name;
        s32 type;
    };
    const Expected objects[] = {
        {"LightShaft", SOT_VOLUME_LIGHT},
        {"CountdownCrate", SOT_PHYSICS},
        {"LitCrate", SOT_PHYSICS},
        {"CrateSource", SOT_PHYSICS},
        {"CountdownTime", SOT_VARIABLE},
        {"ClockValue", SOT_VARIABLE},
        {"RibbonEnd0", SOT_MARKER},
        {"RibbonEnd1", SOT_MARKER},
        {"YardCheckpoint", SOT_CHECKPOINT},
        {"Sign", SOT_BILLBOARD},
        {"Countdown", SOT_BILLBOARD},
        {"Ribbon", SOT_BILLBOARD},
        {"TitleText", SOT_TEXT},
        {"LabelText", SOT_TEXT},
        {"ClockText", SOT_TEXT},
        {"ClockBinding", SOT_DATA_BINDING},
        {"NightLamp", SOT_LIGHT},
        {"FarSpot", SOT_LIGHT},
        {"CrateLamp", SOT_LIGHT},
        {"Sun", SOT_LIGHT},
        {"CrateCopy1", SOT_INSTANCED},
        {"CrateCopy2", SOT_INSTANCED},
        {"CrateCopy3", SOT_INSTANCED},
    };
    for (const Expected& object : objects) {
        SCOPED_TRACE(object.name);
        scene::ISceneNode* node = find(object.name);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(static_cast<s32>(node->getType()), object.type);
        EXPECT_TRUE(node->isVisible());
    }

    // The shaft as the level gives it: hung upside down from the skylight, its material kept.
    auto* shaft = dynamic_cast<VolumeLightObject*>(find("LightShaft"));
    ASSERT_NE(shaft, nullptr);
    EXPECT_EQ(isSceneObjectType(shaft), nullptr);
    EXPECT_EQ(shaft->getSubDivideU(), 8u);
    EXPECT_EQ(shaft->getFootColor(), video::SColor(0x30fff0b0));
    EXPECT_EQ(shaft->getTailColor(), video::SColor(0x00fff0b0));
    EXPECT_EQ(shaft->getMaterial(0).MaterialType, video::EMT_TRANSPARENT_VERTEX_ALPHA);
    EXPECT_FALSE(shaft->getMaterial(0).Lighting);
    ASSERT_NE(shaft->getMesh(), nullptr);
    const core::aabbox3df hung = shaft->getTransformedBoundingBox();
    EXPECT_NEAR(hung.MaxEdge.Y, 6.0f, 0.1f);
    EXPECT_LT(hung.MinEdge.Y, 0.2f) << "it reaches the floor";

    EXPECT_EQ(text(find("Sign"), "BillboardType"), "Default");
    EXPECT_EQ(find("Sign")->getMaterial(0).getTexture(0) != nullptr, true);
    EXPECT_EQ(text(find("Countdown"), "BillboardType"), "Timer");
    EXPECT_EQ(text(find("Countdown"), "TimerVariableIDs"), "712");
    EXPECT_EQ(text(find("Ribbon"), "BillboardType"), "Line");
    EXPECT_EQ(text(find("Ribbon"), "LineIDs"), "720,721");
    EXPECT_EQ(text(find("TitleText"), "Text"), "Signal Yard");
    EXPECT_EQ(text(find("TitleText"), "FontPath"), "Content/Fonts/DejaVuSans.ttf");
    EXPECT_EQ(text(find("LabelText"), "FontPath"), "Content/Fonts/SignFont.xml");
}

TEST_F(ObjectsTwoDemoGameTest, TheCountdownRunsAndTheClockBoardShowsItsVariableAsATimer)
{
    auto* countdown = dynamic_cast<VariableObject*>(find("CountdownTime"));
    auto* clock = dynamic_cast<VariableObject*>(find("ClockValue"));
    ASSERT_TRUE(countdown && clock);
    const f32 before = countdown->getValue();
    seconds(2.0);
    EXPECT_NEAR(countdown->getValue(), before - 2.0f, 0.2f) << "the countdown runs down";
    EXPECT_GT(countdown->getValue(), 25.0f);
    EXPECT_FLOAT_EQ(clock->getValue(), 65.4f);
    EXPECT_EQ(text(find("ClockText"), "Text"), "01:05");
    EXPECT_EQ(text(find("ClockBinding"), "TransformType0"), "Float to Timer");
}

TEST_F(ObjectsTwoDemoGameTest, TheLampsBurnByTheirRules)
{
    // Noon, and the start far from the spot: both fade out within a second or so.
    seconds(2.0);
    EXPECT_NEAR(effectiveRadius(find("NightLamp")), 0.0f, 1e-3f) << "a night lamp at noon";
    EXPECT_NEAR(effectiveRadius(find("FarSpot")), 0.0f, 1e-3f) << "a spot beyond its cull distance";
    EXPECT_NEAR(effectiveRadius(find("CrateLamp")), 6.0f, 1e-3f);
    EXPECT_EQ(text(find("CrateLamp"), "IncludeExpression"), "755");
    EXPECT_EQ(text(find("NightLamp"), "NightOnly"), "true");
}

TEST_F(ObjectsTwoDemoGameTest, CratesKeepThePosesTheyWerePushedToOverACheckpointReloadAndTheShaftItsLook)
{
    // Each crate pushed to a new pose on the floor: the source and its three copies.
    struct Push
    {
        const char* name;
        core::vector3df to;
        f32 yaw;
    };
    const Push pushes[] = {
        {"CrateSource", {6.0f, 0.5f, 6.0f}, 30.0f},
        {"CrateCopy1", {4.0f, 0.5f, 12.0f}, 15.0f},
        {"CrateCopy2", {5.5f, 0.5f, 12.5f}, 60.0f},
        {"CrateCopy3", {7.0f, 0.5f, 13.0f}, 75.0f},
    };
    for (const Push& push : pushes) {
        PhysicsObject* crate = physicsUnder(find(push.name));
        ASSERT_NE(crate, nullptr) << push.name;
        crate->teleport(push.to);
        crate->teleportRotation(core::vector3df(0.0f, push.yaw, 0.0f));
    }
    seconds(1.5);
    std::vector<core::vector3df> settled;
    for (const Push& push : pushes) {
        settled.push_back(physicsUnder(find(push.name))->getAbsolutePosition());
        EXPECT_NEAR(settled.back().X, push.to.X, 0.2f) << push.name << " rests where it was pushed";
        EXPECT_NEAR(settled.back().Z, push.to.Z, 0.2f) << push.name;
    }

    ASSERT_TRUE(saveAndReload()) << "the checkpoint saved and the yard came back";
    seconds(0.5);
    std::size_t k = 0;
    for (const Push& push : pushes) {
        SCOPED_TRACE(push.name);
        PhysicsObject* crate = physicsUnder(find(push.name));
        ASSERT_NE(crate, nullptr);
        const core::vector3df at = crate->getAbsolutePosition();
        EXPECT_NEAR(at.X, settled[k].X, 0.1f);
        EXPECT_NEAR(at.Z, settled[k].Z, 0.1f);
        EXPECT_NEAR(at.Y, settled[k].Y, 0.1f);
        EXPECT_NEAR(crate->getAbsoluteTransformation().getRotationDegrees().Y, push.yaw, 2.0f);
        ++k;
    }
    // The shaft came back through the checkpoint file as the level gave it.
    auto* shaft = dynamic_cast<VolumeLightObject*>(find("LightShaft"));
    ASSERT_NE(shaft, nullptr);
    EXPECT_EQ(shaft->getFootColor(), video::SColor(0x30fff0b0));
    EXPECT_EQ(shaft->getSubDivideV(), 8u);
    EXPECT_EQ(shaft->getMaterial(0).MaterialType, video::EMT_TRANSPARENT_VERTEX_ALPHA);
    EXPECT_NEAR(shaft->getTransformedBoundingBox().MaxEdge.Y, 6.0f, 0.1f);
    for (const char* name : {"CrateCopy1", "CrateCopy2", "CrateCopy3"})
        EXPECT_EQ(static_cast<s32>(find(name)->getType()), SOT_INSTANCED) << name;
}

} // namespace
