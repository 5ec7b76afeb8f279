#include "CharacterSoundSupport.h"

#include <cmath>

using namespace irr;
using core::vector3df;

namespace {

using chartest::SoundCharacter;

// Leg joints pointing down the shin (their X axis turned to -Y).
const vector3df Down(0.0f, 0.0f, -90.0f);
// X axis along the character's forward direction (+Z).
const vector3df Forward(0.0f, -90.0f, 0.0f);

class CharacterFootstepsTest : public chartest::SoundCharacterFixture
{
protected:
    // One call over the window from frame p (at the last update) to c (the node's frame now).
    void step(SoundCharacter* character, scene::IAnimatedMeshSceneNode* node, float p, float c)
    {
        character->steps.clear();
        character->m_currentAnimationFrame = p;
        node->setCurrentFrame(c);
        character->processAnimationEvents();
    }
};

void expectNear(const vector3df& actual, const vector3df& expected, float tolerance = 1e-3f)
{
    EXPECT_NEAR(actual.X, expected.X, tolerance);
    EXPECT_NEAR(actual.Y, expected.Y, tolerance);
    EXPECT_NEAR(actual.Z, expected.Z, tolerance);
}

TEST_F(CharacterFootstepsTest, TheFirstFootstepFrameOfTheWindowStepsOnTheJointsNamedForIt)
{
    // The left foot lands at the first frame of each clip, the right one at the second.
    SoundCharacter* character = makeCharacter("<Animation name=\"Walk\" endFrame=\"60\" footstepFrames=\"10,20\" "
                                              "footstepJoints=\"TopSHJnt_l_Leg,TopSHJnt_r_Leg\"/>\n"
                                              "<Animation name=\"Wrap\" endFrame=\"60\" footstepFrames=\"5,40\" "
                                              "footstepJoints=\"TopSHJnt_l_Leg,TopSHJnt_r_Leg\"/>");
    scene::IAnimatedMeshSceneNode* node =
        dress(character, {{"TopSHJnt_l_Leg", {-0.3f, 0.9f, 0.0f}, Down}, {"TopSHJnt_r_Leg", {0.3f, 0.9f, 0.5f}, Down}});
    character->m_footPosition.set(0.0f, 0.1f, 0.0f);
    character->m_lastGroundNormal.set(0.0f, 1.0f, 0.0f);
    const struct
    {
        const c8* clip;
        float p, c;
        s32 foot; // -1: no step
    } cases[] = {
        {"Walk", 8, 12, 1},                             // forwards over 10
        {"Walk", 18, 22, 0},                            // forwards over 20
        {"Walk", 12, 18, -1},       {"Walk", 8, 22, 1}, // 10 and 20 passed: only the first of the list
        {"Walk", 55, 12, 1},                            // wrapped and already at 10
        {"Wrap", 38, 2, 0},                             // wrapped after passing 40 before the wrap
        {"Wrap", 2, 6, 1},                              // 5 comes in the next call
        {"Walk", 12.4f, 12.6f, -1},                     // both round to 12
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(testing::Message() << test.clip << " " << test.p << " -> " << test.c);
        character->m_currentAnimationName = test.clip;
        step(character, node, test.p, test.c);
        if (test.foot < 0) {
            EXPECT_TRUE(character->steps.empty());
            continue;
        }
        ASSERT_EQ(character->steps.size(), 1u);
        EXPECT_EQ(character->steps[0].foot, test.foot);
        EXPECT_TRUE(character->steps[0].force);
        // The shin's line meets the ground plane through the foot straight below the joint.
        expectNear(character->steps[0].position,
                   test.foot == 1 ? vector3df(-0.3f, 0.1f, 0.0f) : vector3df(0.3f, 0.1f, 0.5f));
    }
    // The joints of both clips share the list, in name order of the clips.
    ASSERT_EQ(character->getFootJoints().size(), 4u);
    EXPECT_EQ(character->getFootJoints()[2].frame, 5);
    EXPECT_FALSE(character->isVerticalDrop());

    // A figure whose mesh was exactly at frame 0 at the last update, with its walk cycle at 0
    // too, passes the first frame of the list whatever frame it reached.
    character->m_currentAnimationName = "Walk";
    step(character, node, 0.0f, 5.0f);
    ASSERT_EQ(character->steps.size(), 1u);
    EXPECT_EQ(character->steps[0].foot, 1);
    character->m_walkCycleFrame = 0.5f;
    step(character, node, 0.0f, 5.0f);
    EXPECT_TRUE(character->steps.empty());
}

TEST_F(CharacterFootstepsTest, WithoutAMeshTheSixteenFrameWalkCycleStepsAtTheFoot)
{
    SoundCharacter* character = makeCharacter(
        "<Animation name=\"Walk\" endFrame=\"60\" footstepFrames=\"10,20\"/>\n<Animation name=\"Idle\"/>");
    character->m_currentAnimationName = "Walk";
    character->m_footPosition.set(1.0f, 2.0f, 3.0f);
    character->m_lastGroundNormal.set(0.0f, 0.8f, 0.6f);
    const struct
    {
        float walkCycle, current;
        bool steps;
    } cases[] = {
        {15.6f, 14.2f, true}, // c = 0 < p = 14: the cycle wrapped
        {5.0f, 4.2f, false},
        {9.6f, 9.2f, true}, // over 10
        {7.0f, 7.0f, true}, // the walk cycle has not moved since the clip began
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(testing::Message() << test.walkCycle << " / " << test.current);
        character->steps.clear();
        character->m_walkCycleFrame = test.walkCycle;
        character->m_currentAnimationFrame = test.current;
        character->processAnimationEvents();
        if (!test.steps) {
            EXPECT_TRUE(character->steps.empty());
            continue;
        }
        ASSERT_EQ(character->steps.size(), 1u);
        EXPECT_EQ(character->steps[0].foot, 2);
        EXPECT_FALSE(character->steps[0].force);
        EXPECT_EQ(character->steps[0].position, vector3df(1.0f, 2.0f, 3.0f));
        EXPECT_EQ(character->steps[0].normal, vector3df(0.0f, 0.8f, 0.6f));
    }
    // A clip without footstep frames, or none at all, never steps.
    character->steps.clear();
    for (const c8* clip : {"Idle", "Missing"}) {
        character->m_currentAnimationName = clip;
        character->m_walkCycleFrame = character->m_currentAnimationFrame = 3.0f;
        character->processAnimationEvents();
    }
    EXPECT_TRUE(character->steps.empty());
}

TEST_F(CharacterFootstepsTest, ProfileJointNamesChooseTheFootAndHowTheStepDrops)
{
    const struct
    {
        const c8* name;
        s32 left;
        bool verticalDrop;
    } cases[] = {
        {"Foot_l_Heel", 1, true}, // not a top shin joint
        {"TopSHJnt_l_Leg", 1, false},      {"TopSHJnt_r_Leg", 0, false},
        {"TopSHJnt_AuxSHJnt_l_", 1, true}, {"TopSHJnt_L_Ankle", 0, true}, // "_l_" is case-sensitive
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        SoundCharacter* character = makeCharacter(std::string("<Animation name=\"Walk\" endFrame=\"60\" "
                                                              "footstepFrames=\"10\" footstepJoints=\"")
                                                  + test.name + "\"/>");
        character->m_currentAnimationName = "Walk";
        scene::IAnimatedMeshSceneNode* node = dress(character, {{test.name, {0.0f, 1.0f, 2.0f}, Down}});
        step(character, node, 8, 12);
        ASSERT_EQ(character->getFootJoints().size(), 1u);
        EXPECT_EQ(character->getFootJoints()[0].left, test.left);
        EXPECT_EQ(character->getFootJoints()[0].frame, 10);
        EXPECT_EQ(character->isVerticalDrop(), test.verticalDrop);
        ASSERT_EQ(character->steps.size(), 1u);
        EXPECT_EQ(character->steps[0].foot, test.left);
        expectNear(character->steps[0].position, vector3df(0.0f, 0.0f, 2.0f));
        character->remove();
    }

    // A name the mesh lacks gives a record without a joint: no forced step, the estimate at
    // the foot instead.
    SoundCharacter* character =
        makeCharacter("<Animation name=\"Walk\" endFrame=\"60\" footstepFrames=\"10\" footstepJoints=\"Missing_l_\"/>");
    character->m_currentAnimationName = "Walk";
    scene::IAnimatedMeshSceneNode* node = dress(character, {{"TopSHJnt_l_Leg", {0.0f, 1.0f, 2.0f}, Down}});
    character->m_footPosition.set(0.0f, 0.5f, 0.0f);
    step(character, node, 8, 12);
    ASSERT_EQ(character->getFootJoints().size(), 1u);
    EXPECT_EQ(character->getFootJoints()[0].jointIndex, -1);
    ASSERT_EQ(character->steps.size(), 1u);
    EXPECT_EQ(character->steps[0].foot, 2);
    EXPECT_FALSE(character->steps[0].force);
    EXPECT_EQ(character->steps[0].position, vector3df(0.0f, 0.5f, 0.0f));
}

TEST_F(CharacterFootstepsTest, WithoutNamedFeetTheMeshsLegsAreFoundByName)
{
    // A name beginning with "Ankle" is no leg; one with "Ankle" further on is.
    SoundCharacter* character = makeCharacter("<Animation name=\"Walk\" endFrame=\"60\" footstepFrames=\"10\"/>");
    character->m_currentAnimationName = "Walk";
    scene::IAnimatedMeshSceneNode* node = dress(character, {{"AnkleLeg_l_", {-0.3f, 0.2f, 0.0f}, Down},
                                                            {"Spine", {0.0f, 1.0f, 0.0f}, Down},
                                                            {"Leg_r_Ankle", {0.3f, 0.2f, 0.0f}, Down}});
    step(character, node, 8, 12);
    ASSERT_EQ(character->getFootJoints().size(), 1u);
    EXPECT_EQ(character->getFootJoints()[0].frame, -1);
    EXPECT_EQ(character->getFootJoints()[0].left, 0);
    EXPECT_TRUE(character->isVerticalDrop());
    ASSERT_EQ(character->steps.size(), 1u);
    EXPECT_EQ(character->steps[0].foot, 0);
    EXPECT_FALSE(character->steps[0].force);
    expectNear(character->steps[0].position, vector3df(0.3f, 0.0f, 0.0f));

    // Without legs, the knees (here under an "Ankle" name) serve, and leave the drop clear.
    SoundCharacter* kneeling = makeCharacter("<Animation name=\"Walk\" endFrame=\"60\" footstepFrames=\"10\"/>");
    kneeling->m_currentAnimationName = "Walk";
    node = dress(kneeling, {{"AnkleLegKnee_l_", {-0.3f, 0.2f, 0.0f}, Down}, {"Spine", {0.0f, 1.0f, 0.0f}, Down}});
    step(kneeling, node, 8, 12);
    ASSERT_EQ(kneeling->getFootJoints().size(), 1u);
    EXPECT_EQ(kneeling->getFootJoints()[0].left, 1);
    EXPECT_FALSE(kneeling->isVerticalDrop());
    ASSERT_EQ(kneeling->steps.size(), 1u);
    EXPECT_EQ(kneeling->steps[0].foot, 1);

    // A mesh without legs at all steps at the foot every time, and looks again each time.
    SoundCharacter* legless = makeCharacter("<Animation name=\"Walk\" endFrame=\"60\" footstepFrames=\"10\"/>");
    legless->m_currentAnimationName = "Walk";
    node = dress(legless, {{"Spine", {0.0f, 1.0f, 0.0f}, Down}});
    for (int i = 0; i < 2; ++i) {
        step(legless, node, 8, 12);
        ASSERT_EQ(legless->steps.size(), 1u);
        EXPECT_EQ(legless->steps[0].foot, 2);
    }
    EXPECT_TRUE(legless->getFootJoints().empty());
}

TEST_F(CharacterFootstepsTest, AnEstimatedStepLandsOnTheLowerFootOrTheNearestBelowTheLimit)
{
    // "Run" names the feet, so the list comes from the profile; "Walk" names none, so its steps
    // are estimated from the joints' heights.
    const auto make = [&](const c8* left, const c8* right) {
        SoundCharacter* character =
            makeCharacter(std::string("<Animation name=\"Walk\" endFrame=\"60\" footstepFrames=\"10\"/>\n"
                                      "<Animation name=\"Run\" endFrame=\"60\" footstepFrames=\"30\" footstepJoints=\"")
                          + left + ":" + right + "\"/>");
        character->m_currentAnimationName = "Walk";
        return character;
    };
    const struct
    {
        const c8* what;
        const c8 *left, *right;
        vector3df leftAt, leftRotation, rightAt, rightRotation;
        s32 foot;
        vector3df lands;
    } cases[] = {
        // Squared heights 0.04 and 0.5: the lower foot.
        {"lower foot",
         "TopSHJnt_l_Leg",
         "TopSHJnt_r_Leg",
         {-0.3f, 0.2f, 0.0f},
         Down,
         {0.3f, std::sqrt(0.5f), 0.0f},
         Down,
         1,
         {-0.3f, 0.0f, 0.0f}},
        {"lower foot, other side",
         "TopSHJnt_l_Leg",
         "TopSHJnt_r_Leg",
         {-0.3f, 0.9f, 0.0f},
         Down,
         {0.3f, 0.2f, 0.0f},
         Down,
         0,
         {0.3f, 0.0f, 0.0f}},
        // A joint pointing forwards is no foot: the other one is the only one left.
        {"one qualifies",
         "TopSHJnt_l_Leg",
         "TopSHJnt_r_Leg",
         {-0.3f, 0.2f, 0.0f},
         Forward,
         {0.3f, 0.7f, 0.0f},
         Down,
         0,
         {0.3f, 0.0f, 0.0f}},
        {"none qualifies",
         "TopSHJnt_l_Leg",
         "TopSHJnt_r_Leg",
         {-0.3f, 0.2f, 0.0f},
         Forward,
         {0.3f, 0.7f, 0.0f},
         Forward,
         2,
         {0.0f, 0.0f, 0.0f}},
        // Dropped straight down: the nearest joint below the limit (squared height 1000).
        {"vertical drop",
         "Foot_l_",
         "Foot_r_",
         {-0.3f, 40.0f, 0.0f},
         Down,
         {0.3f, 0.5f, 1.0f},
         Forward,
         0,
         {0.3f, 0.0f, 1.0f}},
        {"vertical drop, both too high",
         "Foot_l_",
         "Foot_r_",
         {-0.3f, 40.0f, 0.0f},
         Down,
         {0.3f, 32.0f, 0.0f},
         Down,
         2,
         {0.0f, 0.0f, 0.0f}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        SoundCharacter* character = make(test.left, test.right);
        scene::IAnimatedMeshSceneNode* node = dress(
            character, {{test.left, test.leftAt, test.leftRotation}, {test.right, test.rightAt, test.rightRotation}});
        step(character, node, 8, 12);
        ASSERT_EQ(character->steps.size(), 1u);
        EXPECT_EQ(character->steps[0].foot, test.foot);
        EXPECT_FALSE(character->steps[0].force);
        expectNear(character->steps[0].position, test.lands);
        character->remove();
    }
}

TEST_F(CharacterFootstepsTest, ABoneAlmostParallelToTheGroundDropsAlongTheNormal)
{
    const struct
    {
        const c8* what;
        vector3df rotation;
        vector3df lands;
    } cases[] = {
        {"down the bone", vector3df(0.0f, 0.0f, -45.0f), vector3df(3.0f, 0.0f, 3.0f)},
        {"flat", vector3df(0.0f, 0.0f, 0.0f), vector3df(1.0f, 0.0f, 3.0f)},
        // n . d is about -9e-6: the bone's line would meet the ground 230 km away.
        {"almost flat", vector3df(0.0f, 0.0f, -0.0005f), vector3df(1.0f, 0.0f, 3.0f)},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        SoundCharacter* character = makeCharacter(
            "<Animation name=\"Walk\" endFrame=\"60\" footstepFrames=\"10\" footstepJoints=\"TopSHJnt_l_Leg\"/>");
        character->m_currentAnimationName = "Walk";
        scene::IAnimatedMeshSceneNode* node = dress(character, {{"TopSHJnt_l_Leg", {1.0f, 2.0f, 3.0f}, test.rotation}});
        step(character, node, 8, 12);
        ASSERT_EQ(character->steps.size(), 1u);
        EXPECT_TRUE(character->steps[0].force);
        expectNear(character->steps[0].position, test.lands);
        character->remove();
    }
}

TEST_F(CharacterFootstepsTest, ANewMeshNodeOrProfileFindsItsFeetAgain)
{
    SoundCharacter* character = makeCharacter(
        "<Animation name=\"Walk\" endFrame=\"60\" footstepFrames=\"10\" footstepJoints=\"TopSHJnt_l_Leg\"/>");
    character->m_currentAnimationName = "Walk";
    scene::IAnimatedMeshSceneNode* node = dress(character, {{"TopSHJnt_l_Leg", {1.0f, 2.0f, 3.0f}, Down}});
    step(character, node, 8, 12);
    ASSERT_EQ(character->steps.size(), 1u);
    // The old node goes; the new mesh holds the joint at another index and place.
    node->remove();
    node = dress(character, {{"Spine", {0.0f, 1.0f, 0.0f}, Down}, {"TopSHJnt_l_Leg", {-1.0f, 2.0f, 0.0f}, Down}});
    step(character, node, 8, 12);
    ASSERT_EQ(character->steps.size(), 1u);
    expectNear(character->steps[0].position, vector3df(-1.0f, 0.0f, 0.0f));
    ASSERT_EQ(character->getFootJoints().size(), 1u);
    EXPECT_EQ(character->getFootJoints()[0].jointIndex, 2);

    // Another profile names other feet, and the drop is chosen again.
    auto profile = std::make_shared<CharacterProfile>();
    profile->loadFromBytes("<Profile><Animation name=\"Walk\" endFrame=\"60\" footstepFrames=\"10\" "
                           "footstepJoints=\"Spine\"/></Profile>",
                           "Other.xml");
    character->m_profile = profile;
    step(character, node, 8, 12);
    ASSERT_EQ(character->getFootJoints().size(), 1u);
    EXPECT_EQ(character->getFootJoints()[0].jointIndex, 1);
    EXPECT_TRUE(character->isVerticalDrop());

    character->dropFootJoints();
    EXPECT_TRUE(character->getFootJoints().empty());
    EXPECT_FALSE(character->isVerticalDrop());
}

} // namespace
