// A character's state animations over the null driver: its profile (read from a file beside
// its mesh), the idle list, how a state starts its clip, the names that change at run time,
// the walking speed, and the legs and overlay meshes kept in step with the body.
#include "AnimatedFigure.h"
#include "CharacterTestSupport.h"
#include "FigureFolderFixture.h"

#include "characters/CharacterProfile.h"
#include "characters/CharacterProfileCache.h"
#include "characters/CharacterStates.h"
#include "common/ProcessScope.h"
#include "core/RunState.h"

#include <IAnimatedMeshSceneNode.h>
#include <IBoneSceneNode.h>
#include <IMeshCache.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace irr;

namespace {

constexpr const char* kMesh = "Content/Test/Figure.x";

class FigureCharacter : public CharacterObject
{
public:
    using CharacterObject::CharacterObject;
    using CharacterObject::m_controllerExtents;
    using CharacterObject::m_referenceSpeed;
    using CharacterObject::m_strafeKind;
    using CharacterObject::m_turnDirection;
};

class CharacterAnimationTest : public chartest::FigureFolderFixture
{
protected:
    void SetUp() override
    {
        setUpFolder("character-animation-", kMesh, "Content/Test/FigureProfile.xml", chartest::figureProfileXml(kMesh));
    }

    // A figure whose profile is the one beside its mesh; its mesh node and secondary meshes
    // are made as on its first frame.
    FigureCharacter* loadFigure(const std::function<void(io::IAttributes*)>& fill = {})
    {
        auto* character = loadCharacter<FigureCharacter>([&](io::IAttributes* a) {
            a->addString("MeshFileName", kMesh);
            if (fill)
                fill(a);
        });
        character->loadPendingMesh();
        character->animateSkeleton(true);
        return character;
    }

    static scene::IAnimatedMeshSceneNode* mainNode(CharacterObject* character)
    {
        return static_cast<scene::IAnimatedMeshSceneNode*>(character->getMeshNode());
    }
    static CharacterStateBase* state(CharacterObject* character) { return character->getMovementState(); }
    static core::vector3df jointPosition(scene::IAnimatedMeshSceneNode* node, const char* joint)
    {
        scene::IBoneSceneNode* bone = node->getJointNode(joint);
        return bone ? bone->getPosition() : core::vector3df(-99, -99, -99);
    }
};

TEST_F(CharacterAnimationTest, TheProfileBesideTheMeshLoadsAndListsTheHeadOfEachIdleChain)
{
    FigureCharacter* character = loadFigure();
    ASSERT_TRUE(character->getProfile());
    ASSERT_TRUE(character->getProfile()->isLoaded());
    EXPECT_STREQ(character->getProfileName(), "Content/Test/FigureProfile.xml");
    // IdleB follows IdleA, so only A and C start an idle break.
    const std::vector<core::stringc> expected{"IdleA", "IdleC"};
    EXPECT_EQ(character->getIdleAnimationNames(), expected);
    EXPECT_STREQ(character->getNextAnimation("IdleA").c_str(), "IdleB");
    EXPECT_TRUE(character->getNextAnimation("Missing").empty());
}

TEST_F(CharacterAnimationTest, AProfileThatDoesNotLoadLeavesNoAnimations)
{
    CharacterObject* character =
        loadCharacter([](io::IAttributes* a) { a->addString("ProfileName", "Content/Test/Missing.xml"); });
    // The level's name is kept for writing back; nothing plays.
    EXPECT_STREQ(character->getProfileName(), "Content/Test/Missing.xml");
    EXPECT_TRUE(character->getIdleAnimationNames().empty());
    EXPECT_EQ(character->playStateAnimation(nullptr, "Walk", true), nullptr);
}

TEST_F(CharacterAnimationTest, ALoopingReEntryKeepsItsPhaseAndAOneShotStartsAgain)
{
    FigureCharacter* character = loadFigure();
    scene::IAnimatedMeshSceneNode* node = mainNode(character);
    ASSERT_NE(node, nullptr);
    ASSERT_NE(character->playStateAnimation(nullptr, "Walk", true), nullptr);
    EXPECT_EQ(node->getStartFrame(), 1);
    EXPECT_EQ(node->getEndFrame(), 30);
    EXPECT_TRUE(node->getLoopMode());
    node->setCurrentFrame(12.0f);
    character->playStateAnimation(nullptr, "Walk", true);
    EXPECT_FLOAT_EQ(node->getFrameNr(), 12.0f);
    // Not looping, the same range starts from its first frame.
    character->playStateAnimation(nullptr, "Walk", false);
    EXPECT_FLOAT_EQ(node->getFrameNr(), 1.0f);
    EXPECT_STREQ(character->getCurrentAnimationName(), "Walk");
}

TEST_F(CharacterAnimationTest, AClipWithAFollowUpNeverLoops)
{
    FigureCharacter* character = loadFigure();
    character->playStateAnimation(nullptr, "IdleA", true);
    EXPECT_FALSE(mainNode(character)->getLoopMode());
    character->playStateAnimation(nullptr, "IdleB", true);
    EXPECT_TRUE(mainNode(character)->getLoopMode());
}

TEST_F(CharacterAnimationTest, AStateEnteredAfterReactingBlendsInOverHalfASecond)
{
    FigureCharacter* character = loadFigure();
    ASSERT_TRUE(character->setStateAnimation(1, "Stand", false));
    ASSERT_TRUE(character->setStateAnimation(4, "Flinch", false));
    character->changeState(CS_STOPPED);
    // The clip's own blend time, as read plus 0.001.
    EXPECT_NEAR(character->getAnimationRateSeconds(), 0.101f, 1e-5f);
    character->changeState(CS_REACTING);
    // No blend time in the file: the default.
    EXPECT_FLOAT_EQ(character->getAnimationRateSeconds(), 0.25f);
    character->changeState(CS_STOPPED);
    EXPECT_FLOAT_EQ(character->getAnimationRateSeconds(), 0.5f);
    // The legs node blends with the body.
    ASSERT_NE(character->getLegsMeshNode(), nullptr);
}

TEST_F(CharacterAnimationTest, TheWalkingSpeedFollowsWidthSpeedAndReference)
{
    struct Case
    {
        float width, walkSpeed, reference;
        const char* clip;
        float expected;
    } cases[] = {
        // rate 3 / max(1, 7 * 0.5 / 3.5) = 3; 3 * (4.5 + (6 - 3) * 0.5) = 18.
        {7.0f, 3.0f, 6.0f, "Walk", 18.0f},
        // The residents' and the player's reference speed: 3 * (4.5 + 4.5).
        {7.0f, 3.0f, 12.0f, "Walk", 27.0f},
        // Wider than 7: rate 3 / 2 = 1.5; 1.5 * (4.5 + 2.25).
        {14.0f, 3.0f, 6.0f, "Walk", 10.125f},
        // Faster than the reference: no bonus; 8 * 4.5.
        {1.0f, 8.0f, 6.0f, "Walk", 36.0f},
        // overrideFPS 2 doubles it.
        {7.0f, 3.0f, 6.0f, "Run", 36.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        FigureCharacter* character = loadFigure();
        character->m_controllerExtents = core::vector3df(c.width, 10.0f, c.width);
        character->m_referenceSpeed = c.reference;
        character->setStateAnimation(0, c.clip, false);
        character->changeState(CS_WALKING);
        character->setWalkSpeed(-c.walkSpeed);
        EXPECT_FLOAT_EQ(character->getWalkSpeed(), c.walkSpeed);
        EXPECT_NEAR(mainNode(character)->getAnimationSpeed(), c.expected, 1e-3f);
        character->remove();
    }
    // Outside the walking states the speed is the base, times overrideFPS.
    FigureCharacter* standing = loadFigure();
    standing->setStateAnimation(1, "Run", false);
    standing->changeState(CS_STOPPED);
    standing->updateAnimationSpeed(10.0f);
    EXPECT_FLOAT_EQ(standing->getAnimationRate(), 0.0f);
    EXPECT_NEAR(mainNode(standing)->getAnimationSpeed(), 20.0f, 1e-3f);
}

TEST_F(CharacterAnimationTest, ANewWalkingClipRestartsAWalkerAndIsOnlyStoredByAStandingOne)
{
    FigureCharacter* walker = loadFigure();
    ASSERT_TRUE(walker->setStateAnimation(0, "Walk", false));
    walker->changeState(CS_WALKING);
    EXPECT_EQ(mainNode(walker)->getStartFrame(), 1);
    mainNode(walker)->setCurrentFrame(12.0f);
    ASSERT_TRUE(walker->setStateAnimation(0, "Run", false));
    EXPECT_STREQ(walker->getCurrentAnimationName(), "Run");
    EXPECT_EQ(mainNode(walker)->getStartFrame(), 31);
    // The same name again changes nothing; the profile's names are exact.
    mainNode(walker)->setCurrentFrame(40.0f);
    ASSERT_TRUE(walker->setStateAnimation(0, "Run", false));
    EXPECT_FLOAT_EQ(mainNode(walker)->getFrameNr(), 40.0f);
    // Refused: empty and unknown names, and the stored name stays.
    EXPECT_FALSE(walker->setStateAnimation(0, "", true));
    EXPECT_FALSE(walker->setStateAnimation(0, "run", true));
    EXPECT_STREQ(walker->getStateAnimationName(CS_WALKING).c_str(), "Run");

    FigureCharacter* stander = loadFigure();
    stander->setStateAnimation(1, "Stand", false);
    stander->setStateAnimation(0, "Walk", false);
    stander->changeState(CS_STOPPED);
    ASSERT_TRUE(stander->setStateAnimation(0, "Run", false));
    EXPECT_STREQ(stander->getCurrentAnimationName(), "Stand");
    EXPECT_EQ(mainNode(stander)->getStartFrame(), 51);
    EXPECT_STREQ(stander->getStateAnimationName(CS_WALKING).c_str(), "Run");
    // restart runs the current state's entry anyway.
    mainNode(stander)->setCurrentFrame(55.0f);
    ASSERT_TRUE(stander->setStateAnimation(1, "Stand", true));
    EXPECT_FLOAT_EQ(mainNode(stander)->getFrameNr(), 55.0f) << "a looping re-entry keeps its phase";
    ASSERT_TRUE(stander->setStateAnimation(13, "Wave", false));
    EXPECT_STREQ(stander->getCurrentAnimationName(), "Stand") << "Animation Only is not the current state";
}

TEST_F(CharacterAnimationTest, StandingLegsFollowTheLegsMeshWalkingOnesLeadIt)
{
    FigureCharacter* character = loadFigure();
    scene::IAnimatedMeshSceneNode* body = mainNode(character);
    scene::IAnimatedMeshSceneNode* legs = character->getLegsMeshNode();
    ASSERT_NE(legs, nullptr);
    EXPECT_FALSE(legs->isVisible());
    EXPECT_STREQ(legs->getName(), "LegsMeshNode");
    ASSERT_NE(character->getBlendMeshNode(), nullptr);
    character->setTransitionTime(0.0f);
    character->changeState(CS_STOPPED);
    body->setFrameLoop(10, 20);
    legs->setFrameLoop(50, 60);
    character->animateSkeleton(true);
    // ROOT and both legs are shared; the body's spine keeps its own frame.
    EXPECT_EQ(character->getLegsJointPairCount(), 3u);
    EXPECT_NEAR(jointPosition(body, "Leg_l_Thigh").Y, 0.50f, 1e-4f);
    EXPECT_NEAR(jointPosition(body, "Leg_r_Thigh").Y, 0.50f, 1e-4f);
    EXPECT_NEAR(jointPosition(body, "Spine").Y, 0.10f, 1e-4f);

    character->changeState(CS_WALKING);
    body->setFrameLoop(10, 20);
    legs->setFrameLoop(50, 60);
    character->animateSkeleton(true);
    EXPECT_NEAR(jointPosition(body, "Leg_l_Thigh").Y, 0.10f, 1e-4f);
    EXPECT_NEAR(jointPosition(legs, "Leg_l_Thigh").Y, 0.10f, 1e-4f);
}

TEST_F(CharacterAnimationTest, JointPairsAreBuiltAgainForANewMeshAndDroppedWithTheProfile)
{
    FigureCharacter* character = loadFigure();
    scene::IAnimatedMeshSceneNode* body = mainNode(character);
    character->setTransitionTime(0.0f);
    character->changeState(CS_STOPPED);
    character->animateSkeleton(true);
    ASSERT_EQ(character->getLegsJointPairCount(), 3u);

    // The same joint names in another order: pairs by the old indices would pose the spine.
    scene::ISkinnedMesh* other = chartest::cacheFigureMesh(smgr(), "Content/Test/Other.x", 1.0f, {0, 3, 4, 2, 1});
    body->setMesh(other);
    character->animateSkeleton(true);
    scene::IAnimatedMeshSceneNode* legs = character->getLegsMeshNode();
    ASSERT_NE(legs, nullptr);
    EXPECT_EQ(legs->getMesh(), other) << "the legs take the body's new mesh";
    body->setFrameLoop(10, 20);
    legs->setFrameLoop(50, 60);
    character->setTransitionTime(0.0f);
    character->animateSkeleton(true);
    EXPECT_EQ(character->getLegsJointPairCount(), 3u);
    EXPECT_NEAR(jointPosition(body, "Leg_l_Thigh").Y, 1.50f, 1e-4f);
    EXPECT_NEAR(jointPosition(body, "Spine").Y, 1.10f, 1e-4f);

    // Another profile: the pairs go at once, and without turning clips so do the nodes.
    chartest::writeTextFile(m_folder / "Content/Test/Plain.xml",
                            "<Profile>\n<Animation name=\"Walk\" startFrame=\"1\" endFrame=\"30\"/>\n</Profile>\n");
    character->setProfile("Content/Test/Plain.xml");
    EXPECT_EQ(character->getLegsJointPairCount(), 0u);
    character->animateSkeleton(true);
    EXPECT_EQ(character->getLegsMeshNode(), nullptr);
    EXPECT_EQ(character->getBlendMeshNode(), nullptr);
}

TEST_F(CharacterAnimationTest, LegsSharingNoLegOrRootJointAreRemovedAndARemovedNodeIsForgotten)
{
    FigureCharacter* character = loadFigure();
    scene::IAnimatedMeshSceneNode* legs = character->getLegsMeshNode();
    ASSERT_NE(legs, nullptr);
    // Removed from outside (a level clean-up): the character no longer sees it.
    legs->remove();
    EXPECT_EQ(character->getLegsMeshNode(), nullptr);
    character->animateSkeleton(true);

    FigureCharacter* odd = loadFigure();
    scene::ISkinnedMesh* spineOnly = smgr()->createSkinnedMesh();
    spineOnly->addJoint(nullptr)->Name = "Spine";
    spineOnly->finalize();
    ASSERT_NE(odd->getLegsMeshNode(), nullptr);
    odd->getLegsMeshNode()->setMesh(spineOnly);
    spineOnly->drop();
    odd->animateSkeleton(true);
    EXPECT_EQ(odd->getLegsMeshNode(), nullptr);
}

TEST_F(CharacterAnimationTest, TheOverlayLeavesLockedBonesAndStopsWithTheNextStateClip)
{
    FigureCharacter* character = loadFigure();
    scene::IAnimatedMeshSceneNode* body = mainNode(character);
    scene::IAnimatedMeshSceneNode* overlay = character->getBlendMeshNode();
    ASSERT_NE(overlay, nullptr);
    ASSERT_TRUE(character->setStateAnimation(13, "Wave", false));
    character->changeState(CS_ANIMATION_ONLY);
    // The clip's blend runs out; from then on the joints show the frames at once.
    for (scene::IAnimatedMeshSceneNode* node : {body, overlay}) {
        node->OnAnimate(1000);
        node->OnAnimate(1500);
    }
    character->setTransitionTime(0.0f);
    EXPECT_TRUE(character->hasLockedBones());
    body->setFrameLoop(111, 120);
    overlay->setFrameLoop(81, 90);
    overlay->setAnimationSpeed(25.0f);
    character->animateSkeleton(true);
    // Every shared joint but the locked head.
    EXPECT_EQ(character->getBlendJointPairCount(), 4u);
    EXPECT_NEAR(jointPosition(body, "Spine").Y, 0.81f, 1e-4f);
    EXPECT_NEAR(jointPosition(body, "Head").Y, 1.11f, 1e-4f);

    // A state clip stops the overlay and forgets its pairs.
    character->playStateAnimation(nullptr, "Walk", true);
    EXPECT_FLOAT_EQ(overlay->getAnimationSpeed(), 0.0f);
    EXPECT_EQ(character->getBlendJointPairCount(), 0u);
    EXPECT_FALSE(character->hasLockedBones());
}

TEST_F(CharacterAnimationTest, LegsPlayTheTurnOnTheSpotAndFollowTheBodyAfterIt)
{
    FigureCharacter* character = loadFigure();
    ASSERT_TRUE(character->setStateAnimation(1, "Stand", false));
    character->changeState(CS_STOPPED);
    scene::IAnimatedMeshSceneNode* legs = character->getLegsMeshNode();
    ASSERT_NE(legs, nullptr);
    character->m_turnDirection = 1;
    character->playLegsTurnAnimation();
    EXPECT_EQ(legs->getStartFrame(), 96);
    EXPECT_EQ(legs->getEndFrame(), 105);
    EXPECT_TRUE(legs->getLoopMode());
    character->m_turnDirection = 0;
    character->playLegsTurnAnimation();
    EXPECT_EQ(legs->getStartFrame(), 106);
    character->m_turnDirection = 2;
    mainNode(character)->setCurrentFrame(57.0f);
    character->playLegsTurnAnimation();
    EXPECT_EQ(legs->getStartFrame(), 51);
    EXPECT_FLOAT_EQ(legs->getFrameNr(), 57.0f);
}

TEST_F(CharacterAnimationTest, AStrafeWalksWithItsOwnClipOnlyWhenTheProfileHasIt)
{
    FigureCharacter* character = loadFigure();
    character->setStateAnimation(0, "Walk", false);
    character->m_strafeKind = 1;
    // "StrafeLeft" is no clip of the figure's.
    EXPECT_STREQ(character->getStateAnimationName(CS_WALKING).c_str(), "Walk");
    character->setMovementAnimation(1, "Run");
    EXPECT_STREQ(character->getStateAnimationName(CS_WALKING).c_str(), "Run");
    character->setMovementAnimation(0, "Missing");
    character->m_strafeKind = 0;
    EXPECT_STREQ(character->getStateAnimationName(CS_WALKING).c_str(), "Walk");
}

TEST_F(CharacterAnimationTest, AStateEnteredBeforeTheMeshNodeStartsItsClipWhenTheNodeComes)
{
    // The level gives the state and its clip; the mesh node comes after the attributes.
    FigureCharacter* character = loadFigure([](io::IAttributes* a) {
        a->addString("WalkingAnimName", "Walk");
        a->addEnum("CurrentState", "Walking", characterStateLiterals);
    });
    ASSERT_EQ(character->getStateId(), CS_WALKING);
    EXPECT_STREQ(character->getCurrentAnimationName(), "Walk");
    EXPECT_EQ(mainNode(character)->getStartFrame(), 1);
    EXPECT_EQ(mainNode(character)->getEndFrame(), 30);
    EXPECT_TRUE(mainNode(character)->getLoopMode());
}

TEST_F(CharacterAnimationTest, ANodeGivenAnotherMeshGoesOnPlayingTheStateClip)
{
    // A profile's clip merge hands the nodes showing the old mesh a new one; the physics object
    // then sets the new mesh's animation up from its attributes, and the state's clip must
    // come back on it.
    FigureCharacter* character = loadFigure([](io::IAttributes* a) {
        a->addString("WalkingAnimName", "Walk");
        a->addEnum("CurrentState", "Walking", characterStateLiterals);
    });
    scene::ISkinnedMesh* other = chartest::cacheFigureMesh(smgr(), "Content/Test/Merged.x", 0.0f);
    mainNode(character)->setMesh(other);
    character->updateAnimationAndInstancing(0.0f);
    EXPECT_EQ(mainNode(character)->getStartFrame(), 1);
    EXPECT_EQ(mainNode(character)->getEndFrame(), 30);
    EXPECT_TRUE(mainNode(character)->getLoopMode());
}

TEST_F(CharacterAnimationTest, ACopyMadeInPlaySharesTheProfileAndMakesLegsOfItsOwn)
{
    FigureCharacter* source = loadFigure();
    auto* copy = dynamic_cast<CharacterObject*>(source->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getProfile(), source->getProfile());
    EXPECT_EQ(copy->getIdleAnimationNames(), source->getIdleAnimationNames());
    copy->loadPendingMesh();
    copy->animateSkeleton(true);
    ASSERT_NE(copy->getLegsMeshNode(), nullptr);
    EXPECT_NE(copy->getLegsMeshNode(), source->getLegsMeshNode());
    EXPECT_EQ(copy->getLegsMeshNode()->getParent(), copy);
    copy->remove();
}

} // namespace
