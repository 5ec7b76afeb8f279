// A character's overlay clips on its blend node (blending in from the body's pose, chaining by
// follow-up, handing back to the body's clip, stopping) and the per-joint key interpolation its
// profile switches, over the null driver with the skinned test figure.
#include "AnimatedFigure.h"
#include "CharacterTestSupport.h"
#include "CountingNew.h"
#include "FigureFolderFixture.h"

#include "characters/CharacterProfile.h"
#include "characters/CharacterProfileCache.h"
#include "characters/CharacterStates.h"
#include "common/ProcessScope.h"
#include "scene/AnimatedMeshSceneNode.h"

#include <IBoneSceneNode.h>
#include <IMeshCache.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace irr;

namespace {

constexpr const char* kMesh = "Content/Test/Figure.x";
constexpr const char* kProfile = "Content/Test/BlendProfile.xml";

// Joint positions tell the frame: joint j stands at y = frame / 100 (see AnimatedFigure.h).
std::string blendProfileXml()
{
    return std::string("<Profile>\n  <BaseAnimation path=\"") + kMesh
           + "\"/>\n"
             "  <SkipInterp jointNames=\"Head, ,Leg_r_Thigh,\"/>\n"
             "  <Animation name=\"Walk\" state=\"Walking\" startFrame=\"1\" endFrame=\"30\" "
             "enableInterp=\",Leg_r_Thigh,,\" disableInterp=\" Spine , ,Nobody\"/>\n"
             "  <Animation name=\"Stand\" state=\"Stopped\" startFrame=\"51\" endFrame=\"60\"/>\n"
             "  <Animation name=\"TurnClockwise\" state=\"Stopped\" startFrame=\"96\" endFrame=\"105\"/>\n"
             "  <Animation name=\"Wave\" startFrame=\"111\" endFrame=\"119\" blendTime=\"0.2\" "
             "nextAnimation=\"StoppedDefault\"/>\n"
             "  <Animation name=\"Nod\" startFrame=\"81\" endFrame=\"90\" nextAnimation=\"Shrug\"/>\n"
             "  <Animation name=\"Shrug\" startFrame=\"71\" endFrame=\"80\"/>\n"
             "  <Animation name=\"Point\" startFrame=\"61\" endFrame=\"70\" nextAnimation=\"Missing\"/>\n"
             "</Profile>\n";
}

class CharacterBlendAnimationTest : public chartest::FigureFolderFixture
{
protected:
    void SetUp() override { setUpFolder("character-blend-", kMesh, kProfile, blendProfileXml()); }

    CharacterObject* loadFigure()
    {
        CharacterObject* character = loadCharacter([](io::IAttributes* a) {
            a->addString("MeshFileName", kMesh);
            a->addString("ProfileName", kProfile);
        });
        character->loadPendingMesh();
        character->animateSkeleton(true);
        return character;
    }

    static AnimatedMeshSceneNode* body(CharacterObject* character)
    {
        return dynamic_cast<AnimatedMeshSceneNode*>(character->getMeshNode());
    }
    static AnimatedMeshSceneNode* overlay(CharacterObject* character)
    {
        return dynamic_cast<AnimatedMeshSceneNode*>(character->getBlendMeshNode());
    }
    // Lets the node's running blend run out: from then on its joints show its frames at once.
    void settle(scene::IAnimatedMeshSceneNode* node)
    {
        node->OnAnimate(m_clock += 1000);
        node->OnAnimate(m_clock += 1000);
    }
    // Runs the overlay past the end of its clip (its end callback fires from there).
    void runPastEnd(scene::IAnimatedMeshSceneNode* node)
    {
        node->setCurrentFrame(static_cast<f32>(node->getEndFrame()));
        settle(node);
    }
    static f32 jointY(scene::IAnimatedMeshSceneNode* node, const char* joint)
    {
        scene::IBoneSceneNode* bone = node->getJointNode(joint);
        return bone ? bone->getPosition().Y : -99.0f;
    }

    u32 m_clock = 0;
};

TEST_F(CharacterBlendAnimationTest, ABlendClipStartsFromTheBodysPoseAndLaysItsFramesOverTheBody)
{
    CharacterObject* character = loadFigure();
    AnimatedMeshSceneNode* main = body(character);
    AnimatedMeshSceneNode* blend = overlay(character);
    ASSERT_NE(main, nullptr);
    ASSERT_NE(blend, nullptr);
    ASSERT_NE(character->playStateAnimation(nullptr, "Stand", true), nullptr);
    settle(main);
    character->setTransitionTime(0.0f);
    main->setAnimationSpeed(30.0f);
    main->setCurrentFrame(55.0f);
    character->animateSkeleton(true);
    ASSERT_NEAR(jointY(main, "Spine"), 0.55f, 1e-4f);

    ASSERT_TRUE(character->playBlendAnimation("Wave", -1.0f));
    EXPECT_STREQ(character->getSecondaryAnimationName(), "Wave");
    EXPECT_EQ(blend->getStartFrame(), 111);
    EXPECT_EQ(blend->getEndFrame(), 119);
    EXPECT_FLOAT_EQ(blend->getFrameNr(), 111.0f);
    EXPECT_FLOAT_EQ(blend->getAnimationSpeed(), 30.0f) << "the body's speed";
    EXPECT_EQ(blend->getTransitionTimeMs(), 201u) << "the clip's own blend time (read plus 0.001)";
    EXPECT_FALSE(blend->getLoopMode()) << "a clip with a follow-up plays once";
    // The blend starts from the body's pose at frame 55.
    EXPECT_NEAR(jointY(blend, "Spine"), 0.55f, 1e-4f);

    // A given blend time wins; without a follow-up the overlay loops.
    ASSERT_TRUE(character->playBlendAnimation("Shrug", 0.5f));
    EXPECT_EQ(blend->getTransitionTimeMs(), 500u);
    EXPECT_TRUE(blend->getLoopMode());
    // Blended in, the body's joints show the overlay's frame.
    settle(blend);
    character->setTransitionTime(0.0f);
    blend->setCurrentFrame(75.0f);
    main->setCurrentFrame(55.0f);
    character->animateSkeleton(true);
    EXPECT_GT(character->getBlendJointPairCount(), 0u);
    EXPECT_NEAR(jointY(main, "Spine"), 0.75f, 1e-4f);

    // Nothing plays without the clip.
    EXPECT_FALSE(character->playBlendAnimation("Missing", 0.5f));
    EXPECT_STREQ(character->getSecondaryAnimationName(), "Shrug");
}

TEST_F(CharacterBlendAnimationTest, AtItsEndABlendClipHandsBackChainsOrStops)
{
    CharacterObject* character = loadFigure();
    AnimatedMeshSceneNode* blend = overlay(character);
    ASSERT_NE(blend, nullptr);
    ASSERT_NE(character->playStateAnimation(nullptr, "Stand", true), nullptr);
    body(character)->setAnimationSpeed(30.0f);

    // "StoppedDefault" hands the blend node back to the body's clip over 0.35 s.
    ASSERT_TRUE(character->playBlendAnimation("Wave", -1.0f));
    runPastEnd(blend);
    EXPECT_STREQ(character->getSecondaryAnimationName(), "Stand");
    EXPECT_EQ(blend->getStartFrame(), 51);
    EXPECT_EQ(blend->getEndFrame(), 60);
    EXPECT_NEAR(blend->getTransitionTimeMs(), 350.0, 1.0);
    EXPECT_NE(blend->getAnimationSpeed(), 0.0f);

    // Another follow-up plays at once.
    ASSERT_TRUE(character->playBlendAnimation("Nod", -1.0f));
    runPastEnd(blend);
    EXPECT_STREQ(character->getSecondaryAnimationName(), "Shrug");
    EXPECT_EQ(blend->getStartFrame(), 71);
    EXPECT_EQ(blend->getTransitionTimeMs(), 0u);

    // A follow-up the profile lacks stops the overlay instead of holding its last frame.
    ASSERT_TRUE(character->playBlendAnimation("Point", -1.0f));
    runPastEnd(blend);
    EXPECT_FLOAT_EQ(blend->getAnimationSpeed(), 0.0f);
    EXPECT_EQ(character->getBlendJointPairCount(), 0u);

    // Only the blend node's end counts.
    ASSERT_TRUE(character->playBlendAnimation("Wave", -1.0f));
    character->onAnimationEnd(character->getLegsMeshNode());
    character->onAnimationEnd(character->getMeshNode());
    EXPECT_STREQ(character->getSecondaryAnimationName(), "Wave");
}

TEST_F(CharacterBlendAnimationTest, AStoppedBlendLeavesTheBodyToItsOwnClip)
{
    CharacterObject* character = loadFigure();
    AnimatedMeshSceneNode* main = body(character);
    AnimatedMeshSceneNode* blend = overlay(character);
    ASSERT_NE(blend, nullptr);
    ASSERT_NE(character->playStateAnimation(nullptr, "Stand", true), nullptr);
    main->setAnimationSpeed(30.0f);
    ASSERT_TRUE(character->playBlendAnimation("Shrug", 0.0f));
    settle(main);
    settle(blend);
    character->setTransitionTime(0.0f);
    main->setCurrentFrame(55.0f);
    blend->setCurrentFrame(75.0f);
    character->animateSkeleton(true);
    ASSERT_NEAR(jointY(main, "Spine"), 0.75f, 1e-4f);

    character->stopBlending();
    EXPECT_EQ(character->getBlendJointPairCount(), 0u);
    character->animateSkeleton(true);
    EXPECT_EQ(character->getBlendJointPairCount(), 0u) << "the pairs are not found again";
    EXPECT_NEAR(jointY(main, "Spine"), 0.55f, 1e-4f);
}

TEST_F(CharacterBlendAnimationTest, TheProfileAndTheCurrentClipSwitchJointInterpolation)
{
    CharacterObject* character = loadFigure();
    AnimatedMeshSceneNode* main = body(character);
    ASSERT_NE(main, nullptr);
    scene::ISkinnedMesh* mesh = static_cast<scene::ISkinnedMesh*>(main->getMesh());
    auto interpolated = [&](const char* joint) {
        return main->getJointInterpolation(static_cast<u32>(mesh->getJointNumber(joint)));
    };
    // The skip list ("Head,,Leg_r_Thigh,": empty items skipped) holds its joints on their keys.
    ASSERT_NE(character->playStateAnimation(nullptr, "Stand", true), nullptr);
    EXPECT_FALSE(interpolated("Head"));
    EXPECT_FALSE(interpolated("Leg_r_Thigh"));
    EXPECT_TRUE(interpolated("Spine"));
    EXPECT_TRUE(interpolated("ROOT"));

    // Walk turns the right leg back on and the spine off (blanks trimmed, unknown names ignored).
    ASSERT_TRUE(character->setStateAnimation(0, "Walk", false));
    character->changeState(CS_WALKING);
    ASSERT_STREQ(character->getCurrentAnimationName(), "Walk");
    EXPECT_TRUE(interpolated("Leg_r_Thigh"));
    EXPECT_FALSE(interpolated("Spine"));
    EXPECT_FALSE(interpolated("Head"));
    EXPECT_TRUE(interpolated("Leg_l_Thigh"));

    // Between the keys of frames 10 and 11 the held joints show frame 10, the others move on.
    settle(main);
    character->setTransitionTime(0.0f);
    main->setFrameLoop(1, 30);
    main->setCurrentFrame(10.5f);
    character->animateSkeleton(true);
    EXPECT_NEAR(jointY(main, "Spine"), 0.100f, 1e-4f);
    EXPECT_NEAR(jointY(main, "Head"), 0.100f, 1e-4f);
    EXPECT_NEAR(jointY(main, "Leg_r_Thigh"), 0.105f, 1e-4f);
    EXPECT_NEAR(jointY(main, "Leg_l_Thigh"), 0.105f, 1e-4f);
}

TEST_F(CharacterBlendAnimationTest, ASteadyFrameWithOverlayLegsAndHeldJointsAllocatesNothing)
{
    CharacterObject* character = loadFigure();
    AnimatedMeshSceneNode* main = body(character);
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(character->setStateAnimation(1, "Stand", false));
    character->changeState(CS_STOPPED);
    main->setAnimationSpeed(30.0f);
    ASSERT_TRUE(character->playBlendAnimation("Shrug", 0.2f));
    // The body is posed from its joints (legs and overlay laid over it), the skip list's
    // joints held on their keys.
    std::size_t allocations = 0;
    SKIP_WITHOUT_ALLOCATION_COUNTING();
    for (int frame = 0; frame < 40; ++frame) {
        const std::size_t before = countedAllocations();
        main->setCurrentFrame(51.0f + static_cast<f32>(frame % 9) + 0.5f);
        character->animateSkeleton(true);
        main->getMeshForCurrentFrame();
        if (frame >= 2) // the first frames build the joint pairs
            allocations += countedAllocations() - before;
    }
    EXPECT_EQ(main->getJointMode(), scene::EJUOR_CONTROL);
    EXPECT_GT(character->getBlendJointPairCount(), 0u);
    EXPECT_EQ(allocations, 0u);
}

} // namespace
