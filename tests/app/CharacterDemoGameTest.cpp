// The character demo level in the whole game, started as the program starts: the figures fall
// and land, stand on the gentle ramp, slide off the steep one, stand on the step, ride the moving
// platform; the timed trigger tips one over into a simulated body and stands it up again; the
// skinned puppet's capsule follows its skeleton. The game runs on the fixed-step clock, so the
// platform, the figures and the timed trigger keep the same pace whatever the machine's load.
#include "GameRun.h"
#include "StepClock.h"
#include "app/Game.h"
#include "characters/CharacterMotor.h"
#include "characters/CharacterObject.h"
#include "characters/CharacterProfile.h"
#include "core/Timer.h"
#include "levels/LevelManager.h"
#include "levels/LoadingScreen.h"
#include "physics/PhysicsConversions.h"
#include "physics/PhysicsManager.h"
#include "platform/physics/PxRigidActor.h"
#include "platform/physics/PxShape.h"

#include <IAnimatedMeshSceneNode.h>
#include <IBoneSceneNode.h>
#include <ISceneManager.h>
#include <ISkinnedMesh.h>
#include <IrrlichtDevice.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using irr::core::vector3df;

constexpr const char* kLevel = "Content/Levels/CharacterDemo.irr";

CharacterObject* figure(const char* name) { return dynamic_cast<CharacterObject*>(test::find(name)); }

// The puppet's capsule against its skeleton: the angle's cosine between the capsule's axis and
// the line from the joint named ..ROOT.. to the one named ..Spine_Top.., and the distance of the
// capsule's centre from that line's middle. Negative cosine: no such joints or no body.
void capsuleAgainstSkeleton(CharacterObject* puppet, float& alignment, float& offset)
{
    alignment = -1.0f;
    offset = 0.0f;
    auto* node = dynamic_cast<irr::scene::IAnimatedMeshSceneNode*>(puppet->getMeshNode());
    px::PxRigidDynamic* body = puppet->getRigidDynamic();
    if (!node || !body || node->getMesh()->getMeshType() != irr::scene::EAMT_SKINNED)
        return;
    auto* mesh = static_cast<irr::scene::ISkinnedMesh*>(node->getMesh());
    irr::s32 root = -1, top = -1;
    for (irr::u32 i = 0; i < mesh->getJointCount(); ++i) {
        const std::string name = mesh->getJointName(i);
        if (name.find("ROOT") != std::string::npos)
            root = static_cast<irr::s32>(i);
        if (name.find("Spine_Top") != std::string::npos)
            top = static_cast<irr::s32>(i);
    }
    px::PxShape* shape = nullptr;
    if (root < 0 || top < 0 || body->getShapes(&shape, 1) != 1)
        return;
    node->animateJoints(true);
    const vector3df a = node->getJointNode(static_cast<irr::u32>(root))->getAbsolutePosition();
    const vector3df b = node->getJointNode(static_cast<irr::u32>(top))->getAbsolutePosition();
    const px::PxTransform world = body->getGlobalPose() * shape->getLocalPose();
    const vector3df axis = convertVec3(world.q.rotate(px::PxVec3(1, 0, 0)));
    alignment = std::fabs(axis.dotProduct((b - a).normalize()));
    offset = convertVec3(world.p).getDistanceFrom((a + b) / 2.0f);
}

class CharacterDemoGameTest : public test::SteppedLevelGameTest
{};

TEST_F(CharacterDemoGameTest, FiguresLandStandSlideRideTumbleAndFollowTheirSkeleton)
{
    enterLevel(kLevel, "", 1);

    CharacterObject* gentle = figure("GentleWalker");
    CharacterObject* steep = figure("SteepWalker");
    CharacterObject* step = figure("StepWalker");
    CharacterObject* rider = figure("Rider");
    CharacterObject* tumbler = figure("Tumbler");
    CharacterObject* puppet = figure("Puppet");
    irr::scene::ISceneNode* platform = test::find("Platform");
    ASSERT_TRUE(gentle && steep && step && rider && tumbler && puppet && platform);
    // The puppet names no profile: the one beside its mesh is its own.
    ASSERT_TRUE(puppet->getProfile() && puppet->getProfile()->isLoaded()) << puppet->getProfilePath().c_str();
    const float steepStartX = steep->getAbsolutePosition().X;
    CharacterObject* const fallers[] = {gentle, steep, step, rider};
    float startHeights[4];
    for (int i = 0; i < 4; ++i)
        startHeights[i] = fallers[i]->getAbsolutePosition().Y;

    // The puppet's capsule is compared with its skeleton right after the characters' pass of
    // each fetched step, before the animation moves on.
    struct PuppetWatch
    {
        CharacterObject* puppet;
        bool on = false;
        float worstAlignment = 2.0f, worstOffset = 0.0f;
        int looks = 0;
        void onFetched()
        {
            if (!on)
                return;
            float alignment = 0.0f, offset = 0.0f;
            capsuleAgainstSkeleton(puppet, alignment, offset);
            worstAlignment = std::min(worstAlignment, alignment);
            worstOffset = std::max(worstOffset, offset);
            ++looks;
        }
    } watch{puppet};
    game.getPhysicsManager()->simulationFetched.addHandler(&watch, &PuppetWatch::onFetched);

    // The level's clock: the tumbler tips over at 3 s and stands up at 6 s.
    double t = 0.0;
    vector3df gentleSettled;
    bool gentleMoved = false, tumbled = false, ridden = true;
    double standUpAt = -1.0, uprightAt = -1.0;
    float lowestTumblerUp = 1.0f;
    float platformTravel = 0.0f, lastPlatformX = platform->getAbsolutePosition().X;
    stepUntil(
        [&] {
            t += test::StepClock::kStepSeconds;
            watch.on = t > 2.0;
            if (t > 2.0) {
                // Landed: the gentle walker stands where it landed.
                if (gentleSettled == vector3df() && !gentle->getMotor().airborne)
                    gentleSettled = gentle->getAbsolutePosition();
                gentleMoved =
                    gentleMoved
                    || (gentleSettled != vector3df() && !gentle->getAbsolutePosition().equals(gentleSettled, 0.05f));
                // The rider keeps above the platform as it goes to and fro.
                const float x = platform->getAbsolutePosition().X;
                platformTravel += std::fabs(x - lastPlatformX);
                lastPlatformX = x;
                ridden = ridden && std::fabs(rider->getAbsolutePosition().X - x) < 1.0f;
            }
            tumbled = tumbled || tumbler->getPhysicsState() == PS_DYNAMIC;
            if (tumbler->getPhysicsState() == PS_DYNAMIC)
                lowestTumblerUp = std::min(lowestTumblerUp, tumbler->getNodeUpDirection().Y);
            if (tumbled && standUpAt < 0.0 && tumbler->getPhysicsState() == PS_KINEMATIC)
                standUpAt = t;
            // Wait for the stand-up, then give the figure time to turn upright again.
            if (standUpAt >= 0.0 && uprightAt < 0.0 && tumbler->getNodeUpDirection().Y > 0.95f)
                uprightAt = t;
            return t > 8.0 && standUpAt >= 0.0 && ((uprightAt >= 0.0 && t > uprightAt + 1.0) || t > standUpAt + 8.0);
        },
        40.0);
    game.getPhysicsManager()->simulationFetched.removeHandler(&watch, &PuppetWatch::onFetched);
    // What the game printed was held back; the findings are printed as they come.
    printed();

    for (int i = 0; i < 4; ++i) {
        EXPECT_LT(fallers[i]->getAbsolutePosition().Y, startHeights[i] - 1.0f) << fallers[i]->getName() << " fell";
        EXPECT_FALSE(fallers[i]->getMotor().airborne) << fallers[i]->getName() << " landed";
    }
    EXPECT_GT(gentle->getAbsolutePosition().Y, 1.5f) << "stands on the 30 degree ramp";
    EXPECT_NE(gentleSettled, vector3df());
    EXPECT_FALSE(gentleMoved) << "and does not slide";
    EXPECT_LT(steep->getFootPosition().Y, 0.3f) << "slid off the 60 degree ramp to the ground";
    EXPECT_GT(std::fabs(steep->getAbsolutePosition().X - steepStartX), 1.5f);
    EXPECT_NEAR(step->getFootPosition().Y, 0.5f, 0.2f) << "stands on the half-unit step";
    EXPECT_GT(platformTravel, 6.0f);
    EXPECT_TRUE(ridden) << "rides the platform";
    EXPECT_GT(rider->getFootPosition().Y, 1.0f);
    EXPECT_TRUE(tumbled) << "the trigger turned the tumbler Dynamic";
    EXPECT_LT(lowestTumblerUp, 0.7f) << "the simulated tumbler tipped over";
    EXPECT_EQ(tumbler->getPhysicsState(), PS_KINEMATIC) << "and back";
    EXPECT_GE(uprightAt, 0.0) << "and stood upright again (up " << tumbler->getNodeUpDirection().Y << ")";
    EXPECT_GT(tumbler->getNodeUpDirection().Y, 0.95f);
    EXPECT_TRUE(tumbler->getControllerCollision());
    EXPECT_GT(watch.looks, 50);
    EXPECT_GT(watch.worstAlignment, 0.999f) << "the puppet's capsule lies along its spine";
    EXPECT_LT(watch.worstOffset, 0.01f);
}

} // namespace
