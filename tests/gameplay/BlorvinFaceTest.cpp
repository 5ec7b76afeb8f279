// The resident's face (emotion pose, jaw and folds, blinks, eyes and lids) and its quest
// sticker, on the rig built in code.

#include "BlorvinFaceTestAccess.h"
#include "BlorvinTestSupport.h"

#include "characters/CharacterStates.h"
#include "common/FrameClock.h"
#include "gameplay/FeedingServices.h"
#include "core/Random.h"
#include "objects/BillboardObject.h"

#include <IAnimatedMeshSceneNode.h>
#include <IBoneSceneNode.h>
#include <SAnimatedMesh.h>
#include <SMesh.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace irr;
using Face = BlorvinFaceTestAccess;

namespace {

// Happy starts at frame 30, and the emotion-pose test samples that same frame from the rig, so a
// new start frame here means changing the 30.0f there too. Stand and Speak both start at frame 0,
// the frame that test takes as the rest pose.
constexpr const char* kProfile = "<Profile>\n"
                                 "<Animation name=\"Stand\" startFrame=\"0\" endFrame=\"10\"/>\n"
                                 "<Animation name=\"Happy\" startFrame=\"30\" endFrame=\"40\"/>\n"
                                 "<Animation name=\"Speak\" startFrame=\"0\" endFrame=\"10\" mouthOverride=\"1\"/>\n"
                                 "</Profile>\n";

class ResidentFaceTest : public test::ResidentLevelTest
{
protected:
    // Writes a class file, loads a level with one resident of that class and gives it the profile
    // above. An empty mesh keeps the mesh that the class spec already has. The result may be null,
    // so the tests assert on it before touching any face state.
    BlorvinObject* loadResident(const std::string& mesh = "")
    {
        test::ResidentClassSpec spec;
        if (!mesh.empty())
            spec.mesh = mesh;
        // The counter goes into the class name, so a second load within one test gets a class of
        // its own.
        BlorvinObject* resident =
            loadResidentLevel(writeResidentClass("FaceResident" + std::to_string(++m_classes), spec));
        if (resident) {
            resident->setProfile(writeContentFile("FaceProfile.xml", kProfile).c_str());
            resident->setUseAnimationFrom("");
        }
        return resident;
    }
    static scene::IAnimatedMeshSceneNode* body(BlorvinObject* resident)
    {
        // The cast is unchecked, so it relies on the resident's mesh node being an animated mesh
        // node.
        return static_cast<scene::IAnimatedMeshSceneNode*>(resident->getMeshNode());
    }
    static scene::IBoneSceneNode* joint(BlorvinObject* resident, const char* name)
    {
        // Irrlicht returns null for a joint name the mesh does not have, and most callers use the
        // pointer straight away, so the names must match the rig exactly.
        return body(resident)->getJointNode(name);
    }
    // The rig's pose at the frame, as the skeletal animation gives it.
    static core::vector3df animatedRotation(BlorvinObject* resident, const char* name, float frame)
    {
        scene::IAnimatedMeshSceneNode* node = body(resident);
        // Without transition blending the joints land exactly on the requested frame. The loop
        // must be widened to the whole rig before the frame is set, because Irrlicht clamps the
        // current frame to the loop. The node is left at that frame, which the emotion-pose test
        // uses to put the lip back to rest.
        node->setTransitionTime(0.0f);
        node->setFrameLoop(0, static_cast<s32>(residenttest::kRigLastFrame));
        node->setCurrentFrame(frame);
        // Absolute positions are not needed here, since the value returned is the joint's own
        // local rotation.
        node->animateJoints(false);
        return node->getJointNode(name)->getRotation();
    }
    // Number of residents loaded so far by this test, used to keep their class names apart.
    int m_classes = 0;
};

// How far apart two rotations (Euler degrees) are: 0 for the same turn, whatever the angles' wrap.
float turnDistance(const core::vector3df& a, const core::vector3df& b)
{
    const core::quaternion qa(a * core::DEGTORAD), qb(b * core::DEGTORAD);
    return 1.0f - std::fabs(qa.dotProduct(qb));
}

bool finite(const core::vector3df& v) { return std::isfinite(v.X) && std::isfinite(v.Y) && std::isfinite(v.Z); }

} // namespace

// Values are planted in the jaw and glance fields, then all three joint updates run for ten
// frames. With no skeleton to drive, the updates must leave early, so the planted values have to
// come back exactly as they were.
TEST_F(ResidentFaceTest, AMeshThatIsNotSkinnedShowsNoFace)
{
    scene::SMesh* plain = new scene::SMesh();
    scene::SAnimatedMesh* animated = new scene::SAnimatedMesh(plain);
    // The animated mesh took its own reference to the plain one and the mesh cache takes one to
    // the animated mesh, so both creation references are given up here. The cache then keeps the
    // pair alive for the load below.
    plain->drop();
    smgr()->getMeshCache()->addMesh("Content/Models/Blorvin/Rig/Plain.x", animated);
    animated->drop();
    BlorvinObject* resident = loadResident("Content/Models/Blorvin/Rig/Plain.x");
    ASSERT_NE(resident, nullptr);
    test::FrameClock clock;
    // A count of five opens the eyes' start-up gate, so the missing skeleton is what stops them
    // here and not the wait.
    Face::frameHooks(*resident) = 5;
    resident->setEmotionAnimName("Happy");
    Face::jawWeight(*resident) = 1.0f;
    Face::glanceBase(*resident) = core::vector3df(1.0f, 2.0f, 3.0f);
    for (int i = 0; i < 10; ++i) {
        clock.setFrameDelta(0.05f);
        resident->updateFaceJoints();
        resident->updateMouthJoints();
        resident->updateEyelidJoints();
    }
    EXPECT_EQ(Face::glanceBase(*resident), core::vector3df(1.0f, 2.0f, 3.0f)) << "the eyes never ran";
    EXPECT_EQ(Face::jawWeight(*resident), 1.0f) << "the jaw never ran";
    EXPECT_FALSE(Face::poseCaptured(*resident));
}

// The glance base serves as the probe: a lid update that runs the eyes overwrites it, and one that
// is still waiting leaves it alone.
TEST_F(ResidentFaceTest, TheFrameHookCountsToFiveAndTheEyesWaitForIt)
{
    BlorvinObject* resident = loadResident();
    ASSERT_NE(resident, nullptr);
    Face::frameHooks(*resident) = 0;
    // No real eye midpoint is expected at this spot, so an unchanged value shows that the eyes
    // were skipped while the count was zero.
    Face::glanceBase(*resident) = core::vector3df(9.0f, 9.0f, 9.0f);
    resident->updateEyelidJoints();
    EXPECT_EQ(Face::glanceBase(*resident), core::vector3df(9.0f, 9.0f, 9.0f));
    // Eight updates are three more than the count needs, which shows that it stops at five instead
    // of running on.
    for (int i = 0; i < 8; ++i)
        resident->animateSkeleton(true);
    EXPECT_EQ(Face::frameHooks(*resident), 5);
    // Once the eyes run, the glance base is the point half-way between the two eye joints, in
    // world space.
    const core::vector3df eyes = (joint(resident, "Blorvin_l_Eye_01SHJnt")->getAbsolutePosition()
                                  + joint(resident, "Blorvin_r_Eye_01SHJnt")->getAbsolutePosition())
                                 * 0.5f;
    EXPECT_LT(Face::glanceBase(*resident).getDistanceFrom(eyes), 1e-3f);
}

// Steps the emotion tween by hand, so the times are exact and no frame clock is involved. The
// reference is to the resident's live tween, so what setEmotionAnimName changes shows up in it at
// once.
TEST_F(ResidentFaceTest, AnEmotionBlendsInHoldsWhenClearedAndIgnoreKeepsIt)
{
    BlorvinObject* resident = loadResident();
    ASSERT_NE(resident, nullptr);
    FloatTween& tween = Face::emotionTween(*resident);
    resident->setEmotionAnimName("Happy");
    EXPECT_EQ(tween.duration, 0.4f);
    EXPECT_EQ(tween.to, 1.0f);
    // "Ignore" is a command and not a clip name: the current emotion stays and its blend goes on,
    // as the finished tween below shows.
    resident->setEmotionAnimName("Ignore");
    EXPECT_EQ(resident->getEmotionAnimName(), "Happy");
    // 0.5 s is more than the 0.4 s blend, so the value stops at its end of 1.
    tween.update(0.5f);
    EXPECT_EQ(tween.value, 1.0f);

    // Cleared: held for 1.5 s, then back to the animation over 1.1 s.
    resident->setEmotionAnimName("");
    struct Step
    {
        float seconds;
        float value;
    };
    // The steps add up. After 1.4 s the hold has 0.1 s left and the value is still 1. The next 0.2
    // s ends the hold and counts in full towards the fade, giving 1 - 0.2/1.1 = 0.818. Another
    // 0.55 s makes 0.75 s of fade, or 0.318, and the last second runs past 1.1 s and stops at 0.
    const Step steps[] = {{1.4f, 1.0f}, {0.2f, 1.0f - 0.2f / 1.1f}, {0.55f, 1.0f - 0.75f / 1.1f}, {1.0f, 0.0f}};
    for (const Step& step : steps) {
        tween.update(step.seconds);
        EXPECT_NEAR(tween.value, step.value, 1e-3f) << "after another " << step.seconds << " s";
    }

    // With the feeding screen open there is no hold.
    feedingServices().isFeedingScreenOpen = [] { return true; };
    resident->setEmotionAnimName("Happy");
    tween.update(0.5f);
    resident->setEmotionAnimName("");
    EXPECT_EQ(tween.delay, 0.0f);
    // With no delay the fade starts at once, so half of its 1.1 s leaves half of the value.
    tween.update(0.55f);
    EXPECT_NEAR(tween.value, 0.5f, 1e-3f);
}

// Compares the lip joint with rotations sampled from the rig itself, so the expected pose is not
// written down as numbers.
TEST_F(ResidentFaceTest, TheEmotionPoseIsTheClipsFirstFrameAndANewEmotionStartsFromTheLastPose)
{
    BlorvinObject* resident = loadResident();
    ASSERT_NE(resident, nullptr);
    const char* lip = "Blorvin_UpperLip_AuxSHJnt";
    const core::vector3df happy = animatedRotation(resident, lip, 30.0f);
    const core::vector3df rest = animatedRotation(resident, lip, 0.0f);
    // If the two frames gave the lip the same rotation, the checks below would pass without any
    // emotion pose being applied.
    ASSERT_GT(turnDistance(happy, rest), 1e-3f);

    resident->setEmotionAnimName("Happy");
    Face::emotionTween(*resident).update(1.0f); // fully blended in
    resident->updateFaceJoints();
    EXPECT_LT(turnDistance(joint(resident, lip)->getRotation(), happy), 1e-6f);
    // No emotion was showing before this one, so there was no earlier pose to keep as a starting
    // point.
    EXPECT_FALSE(Face::poseCaptured(*resident));

    // Half-way into the blend the lip sits between the animation and the emotion frame.
    resident->setEmotionAnimName("");
    resident->setEmotionAnimName("Happy");
    EXPECT_TRUE(Face::poseCaptured(*resident)) << "the face was showing an emotion";
    // Puts the lip back to its rest rotation on purpose. The new blend then runs from the captured
    // Happy pose to Happy, so the lip must match Happy even part of the way through. A blend that
    // started from the animation would still show some of the rest pose.
    animatedRotation(resident, lip, 0.0f);
    Face::emotionTween(*resident).update(0.12f); // h = 0.3: w = 1 + (0.5 - 1)^3 = 0.875
    resident->updateFaceJoints();
    EXPECT_LT(turnDistance(joint(resident, lip)->getRotation(), happy), 1e-6f) << "it starts from the last pose";

    // Switching emotions between the tween's step and the face update starts a blink.
    Face::emotionTween(*resident).update(1.0f);
    Face::emotionTween(*resident).update(0.1f);
    // The timer starts from zero, so a value above the interval can only come from the switch. A
    // timer past its interval means that a blink is due, and the next lid update starts it, as the
    // blink interval test does by hand.
    Face::blinkTimer(*resident) = 0.0f;
    resident->setEmotionAnimName("Speak");
    resident->updateFaceJoints();
    EXPECT_GT(Face::blinkTimer(*resident), Face::blinkInterval(*resident));
}

// Covers the jaw weight without speech: it is held, then falls at 2 per second, or rises at 2 per
// second while an emotion blend runs.
TEST_F(ResidentFaceTest, TheJawHoldsAfterTheVoiceThenFallsAndRisesWithTheBlend)
{
    BlorvinObject* resident = loadResident();
    ASSERT_NE(resident, nullptr);
    test::FrameClock clock;
    // Just after a line: weight 1 and a hold of 0.2 s.
    Face::jawWeight(*resident) = 1.0f;
    Face::jawHold(*resident) = 0.2f;
    struct Step
    {
        float seconds;
        float weight;
    };
    // The hold of 0.2 s goes to 0.1 and then 0.01 while the weight stays at 1. The third step uses
    // up the rest and counts in full, so the weight falls by 2 * 0.1 to 0.8, and the fourth takes
    // it to 0.6.
    const Step falling[] = {{0.1f, 1.0f}, {0.09f, 1.0f}, {0.1f, 0.8f}, {0.1f, 0.6f}};
    for (const Step& step : falling) {
        clock.setFrameDelta(step.seconds);
        resident->updateMouthJoints();
        EXPECT_NEAR(Face::jawWeight(*resident), step.weight, 1e-3f);
    }
    // A second skeleton update in the same game frame moves nothing.
    clock.setFrameDelta(0.1f);
    resident->animateSkeleton(true);
    const float once = Face::jawWeight(*resident);
    EXPECT_NEAR(once, 0.4f, 1e-3f);
    resident->animateSkeleton(true);
    EXPECT_EQ(Face::jawWeight(*resident), once);

    // A running emotion blend opens it at 2 per second.
    resident->setEmotionAnimName("Happy");
    // A tenth of a second into the 0.4 s blend, the tween is still under way, which is what makes
    // the jaw rise instead of fall.
    Face::emotionTween(*resident).update(0.1f);
    Face::jawWeight(*resident) = 0.0f;
    clock.setFrameDelta(0.1f);
    resident->updateMouthJoints();
    EXPECT_NEAR(Face::jawWeight(*resident), 0.2f, 1e-3f);
}

// Drives stepJaw directly with made-up speech flags and levels, so no voice has to play.
TEST_F(ResidentFaceTest, WhileTalkingTheJawRisesAt8ThenAt16AndFollowsTheLipSyncLevel)
{
    BlorvinObject* resident = loadResident();
    ASSERT_NE(resident, nullptr);
    struct Step
    {
        bool speaking, pastOpening;
        float level, dt, weight;
    };
    // A line starts, its first 0.2 s, then past them; it ends: held 0.2 s, then down at 2.
    const Step steps[] = {{true, false, 0.6f, 0.05f, 0.4f}, {true, true, 0.6f, 0.025f, 0.8f},
                          {true, true, 0.6f, 0.05f, 1.0f},  {false, false, 0.0f, 0.15f, 1.0f},
                          {false, false, 0.0f, 0.1f, 0.8f}, {false, false, 0.0f, 0.1f, 0.6f}};
    for (const Step& step : steps) {
        Face::stepJaw(*resident, step.speaking, step.pastOpening, step.level, step.dt);
        EXPECT_NEAR(Face::jawWeight(*resident), step.weight, 1e-4f);
    }
    // The openness follows the level (towards 0.6 from 0 at 9 per second, then closing at 18).
    Face::jawOpenness(*resident) = 0.0f;
    Face::stepJaw(*resident, true, false, 0.6f, 0.05f);
    // The openness covers a share of the remaining distance and does not move at a fixed speed: 9
    // * 0.05 = 0.45 of the way from 0 to 0.6 is 0.27.
    EXPECT_NEAR(Face::jawOpenness(*resident), 0.6f * 0.45f, 1e-4f);
    EXPECT_EQ(Face::emotionTween(*resident).delay, 0.0f) << "speech ends an emotion's hold";
    // A NaN that got into the openness would stay there, because each step builds on the last
    // value.
    Face::stepJaw(*resident, true, false, std::nanf(""), 0.05f);
    EXPECT_TRUE(std::isfinite(Face::jawOpenness(*resident))) << "a broken level opens nothing";
}

// Checks the jaw at full opening first, then the three folds at three jaw angles. The folds read
// the upper jaw's new angle and not the animated one, so the jaw has to be written before them in
// the same update.
TEST_F(ResidentFaceTest, TheUpperJawOpensTo30DegreesAndTheFoldsFollowIt)
{
    BlorvinObject* resident = loadResident();
    ASSERT_NE(resident, nullptr);
    scene::IBoneSceneNode* jaw = joint(resident, "Blorvin_UpperJaw_AuxSHJnt");
    scene::IBoneSceneNode* folds[3] = {joint(resident, "Blorvin_FoldTop"), joint(resident, "Blorvin_FoldMid"),
                                       joint(resident, "Blorvin_FoldLow")};
    // Wide open: the upper jaw at 30 degrees, so J = 1/3 and FoldMid at 60.
    Face::jawWeight(*resident) = 1.0f;
    Face::jawOpenness(*resident) = 1.0f;
    Face::jawTarget(*resident) = 1.0f;
    resident->updateMouthJoints();
    EXPECT_NEAR(jaw->getRotation().X, 30.0f, 1e-3f);
    EXPECT_NEAR(joint(resident, "Blorvin_LowerJaw_AuxSHJnt")->getRotation().X, -10.0f, 1e-3f);
    EXPECT_NEAR(folds[1]->getRotation().X, 60.0f, 1e-3f);

    // J follows the new upper-jaw angle: with v = 0.5 and a closed target the angle is half the
    // animated one, so animated angles 0, 90 and 180 give J = 0, 0.5 and 1.
    struct Row
    {
        float jawAngle;
        float x[3], sy[3], sz;
    };
    // Each X angle runs in a straight line with J: FoldTop goes from 15 to 85.404, so J = 0.5
    // gives 50.202. The Z scale falls evenly as well, from 1 through 0.593 to 0.186. The Y scale
    // does not: it is larger at J = 0.5 than at either end.
    const Row rows[] = {
        {0.0f, {15.0f, 45.0f, 75.0f}, {1.0f, 1.0f, 1.0f}, 1.0f},
        {90.0f, {50.202f, 67.5f, 84.4245f}, {1.052f, 1.067f, 1.052f}, 0.593f},
        {180.0f, {85.404f, 90.0f, 93.849f}, {1.039f, 1.057f, 1.039f}, 0.186f},
    };
    for (const Row& row : rows) {
        // The update writes the jaw joint and can move the weight and openness, so the whole
        // starting state is set again for every row.
        Face::jawWeight(*resident) = 0.5f;
        Face::jawOpenness(*resident) = 0.0f;
        Face::jawTarget(*resident) = 0.0f;
        jaw->setRotation(core::vector3df(row.jawAngle, 0.0f, 0.0f));
        resident->updateMouthJoints();
        for (int f = 0; f < 3; ++f) {
            EXPECT_NEAR(folds[f]->getRotation().X, row.x[f], 1e-3f) << "fold " << f << " at jaw " << row.jawAngle;
            EXPECT_NEAR(folds[f]->getRotation().Z, 270.0f, 1e-3f);
            EXPECT_NEAR(folds[f]->getScale().Y, row.sy[f], 1e-4f) << "fold " << f << " at jaw " << row.jawAngle;
            EXPECT_NEAR(folds[f]->getScale().Z, row.sz, 1e-4f);
        }
    }
}

// Forces 400 blinks in a row and looks at the interval drawn after each one. The fixed seed makes
// the draws, and so the count of double blinks, repeat from run to run.
TEST_F(ResidentFaceTest, BlinkIntervalsLieBetween2p7And4p3WithSomeDoubleBlinks)
{
    BlorvinObject* resident = loadResident();
    ASSERT_NE(resident, nullptr);
    Face::frameHooks(*resident) = 5;
    seedRandom(1234);
    int doubles = 0;
    float previous = Face::blinkInterval(*resident);
    for (int i = 0; i < 400; ++i) {
        // Just past the interval, a blink is due on this very call, so no time has to be
        // simulated. The update then restarts the timer at zero and draws the next interval.
        Face::blinkTimer(*resident) = Face::blinkInterval(*resident) + 0.01f;
        resident->updateEyelidJoints();
        const float interval = Face::blinkInterval(*resident);
        EXPECT_EQ(Face::blinkTimer(*resident), 0.0f);
        // 0.25 has an exact float value, so comparing for equality is enough to tell the short gap
        // of a double blink from the normal range.
        if (interval == 0.25f) {
            ++doubles;
            EXPECT_GT(previous, 0.25f) << "never two double blinks in a row";
        } else {
            EXPECT_GE(interval, 2.7f);
            EXPECT_LE(interval, 4.3f);
        }
        previous = interval;
    }
    // Wide limits on a random share: between 10 and 80 of 400 is 2.5 to 20 percent. A change to
    // the order of random draws may move the count within them.
    EXPECT_GT(doubles, 10);
    EXPECT_LT(doubles, 80);
}

// Places the blink timer by hand and gives the lid an angle of 20 degrees as the animation would,
// then reads what a single lid update makes of it.
TEST_F(ResidentFaceTest, TheLidsCloseMidBlinkAndOpenAfter)
{
    BlorvinObject* resident = loadResident();
    ASSERT_NE(resident, nullptr);
    Face::frameHooks(*resident) = 5;
    scene::IBoneSceneNode* lid = joint(resident, "Blorvin_l_UpperLid_AuxSHJnt");
    // A long interval keeps a new blink from starting and resetting the timer while the test
    // places it at 1 s.
    Face::blinkInterval(*resident) = 10.0f;
    // t = 0.5: s = 2.5, the lids fully closed.
    resident->animateSkeleton(true);
    // The blink's own time runs six times as fast as the timer, so t = 0.5 is reached after 0.083
    // s. The later value of 1 s is t = 6, long after the lids have opened.
    Face::blinkTimer(*resident) = 0.5f / 6.0f;
    lid->setRotation(core::vector3df(20.0f, 0.0f, 0.0f));
    resident->updateEyelidJoints();
    EXPECT_NEAR(lid->getRotation().X, 0.0f, 1e-4f);
    // Past the blink: the lid keeps its clamped angle (20 + the lid angle, near 0 at rest).
    Face::blinkTimer(*resident) = 1.0f;
    lid->setRotation(core::vector3df(20.0f, 0.0f, 0.0f));
    resident->updateEyelidJoints();
    EXPECT_GT(lid->getRotation().X, 10.0f);
    // Asleep, no blink closes them.
    Face::sleeping(*resident) = true;
    Face::blinkTimer(*resident) = 0.5f / 6.0f;
    lid->setRotation(core::vector3df(20.0f, 0.0f, 0.0f));
    resident->updateEyelidJoints();
    EXPECT_GT(lid->getRotation().X, 10.0f);
}

// Angles are measured from the rest direction taken at the start, not from the previous case, so
// the cases can follow one another without bringing the eye back.
TEST_F(ResidentFaceTest, TheEyesTurnWithinA50DegreeCone)
{
    BlorvinObject* resident = loadResident();
    ASSERT_NE(resident, nullptr);
    test::FrameClock clock;
    const char* eyeName = "Blorvin_r_Eye_01SHJnt";
    // Six updates take the frame hook count to five, after which the eyes start to turn.
    for (int i = 0; i < 6; ++i)
        resident->animateSkeleton(true);
    scene::IBoneSceneNode* eye = joint(resident, eyeName);
    // Copied by value, because the node's own matrix changes as soon as the eye turns.
    const core::matrix4 rest = eye->getAbsoluteTransformation();
    // The first three matrix elements are the joint's local X axis in world space, which is the
    // eye's forward, and elements 8 to 10 are its Z axis, used as up. Normalising takes out any
    // scale.
    const core::vector3df restForward = core::vector3df(rest[0], rest[1], rest[2]).normalize();
    const core::vector3df restUp = core::vector3df(rest[8], rest[9], rest[10]).normalize();
    const core::vector3df origin = eye->getAbsolutePosition();

    struct Case
    {
        const char* what;
        core::vector3df target;
        float expectedAngle; // between the eye's new forward and its rest forward
    };
    // Straight along the eye's forward, 30 degrees off it, and 90 degrees off it towards the
    // head's front (the eye's "down"): the last one stops at the cone.
    const core::vector3df off30 =
        restForward * std::cos(30.0f * core::DEGTORAD) - restUp * std::sin(30.0f * core::DEGTORAD);
    const Case cases[] = {{"ahead", origin + restForward * 20.0f, 0.0f},
                          {"30 degrees down", origin + off30 * 20.0f, 30.0f},
                          {"90 degrees down", origin - restUp * 20.0f, 50.0f}};
    for (const Case& c : cases) {
        resident->setForcedLookPosition(c.target);
        // The eyes ease towards their target, so they get 60 frames of 0.05 s, or three seconds,
        // to settle before the angle is read.
        for (int i = 0; i < 60; ++i) {
            clock.setFrameDelta(0.05f);
            resident->animateSkeleton(true);
        }
        const core::matrix4& now = eye->getAbsoluteTransformation();
        const core::vector3df forward = core::vector3df(now[0], now[1], now[2]).normalize();
        ASSERT_TRUE(finite(forward)) << c.what;
        // Rounding can push the dot product of two unit vectors slightly past 1, and acos would
        // then return NaN.
        const float angle = std::acos(std::clamp(forward.dotProduct(restForward), -1.0f, 1.0f)) * core::RADTODEG;
        EXPECT_NEAR(angle, c.expectedAngle, 1.5f) << c.what;
    }
}

// Shows first that the eyes do follow a point, then that a reaction and a distant default point
// each bring them back. Without the first check, eyes that did not move at all would pass the
// rest.
TEST_F(ResidentFaceTest, TheEyesRestWhileAReactionPlaysAndWhenTheDefaultPointIsFar)
{
    BlorvinObject* resident = loadResident();
    ASSERT_NE(resident, nullptr);
    test::FrameClock clock;
    for (int i = 0; i < 6; ++i)
        resident->animateSkeleton(true);
    scene::IBoneSceneNode* eye = joint(resident, "Blorvin_l_Eye_01SHJnt");
    const core::matrix4 rest = eye->getAbsoluteTransformation();
    const core::vector3df restForward = core::vector3df(rest[0], rest[1], rest[2]).normalize();
    const core::vector3df restUp = core::vector3df(rest[8], rest[9], rest[10]).normalize();
    // Gives the angle in degrees between the eye's present forward and its rest forward, reading
    // the live joint on each call.
    auto turned = [&] {
        const core::matrix4& now = eye->getAbsoluteTransformation();
        const core::vector3df forward = core::vector3df(now[0], now[1], now[2]).normalize();
        return std::acos(std::clamp(forward.dotProduct(restForward), -1.0f, 1.0f)) * core::RADTODEG;
    };
    auto run = [&] {
        for (int i = 0; i < 40; ++i) {
            // Refilled every frame so that the timer cannot run out during the two seconds of a
            // run; a glance would turn the eyes away from the angle under test.
            Face::glanceTimer(*resident) = 100.0f; // no glance meanwhile
            clock.setFrameDelta(0.05f);
            resident->animateSkeleton(true);
        }
    };
    // A point 30 degrees down is followed, but not while a feeding reaction plays.
    const core::vector3df target =
        eye->getAbsolutePosition() + (restForward * std::cos(0.5236f) - restUp * std::sin(0.5236f)) * 20.0f;
    resident->setForcedLookPosition(target);
    run();
    EXPECT_NEAR(turned(), 30.0f, 1.5f);
    Face::reactionDone(*resident) = false;
    run();
    EXPECT_NEAR(turned(), 0.0f, 1.0f);
    Face::reactionDone(*resident) = true;

    // Nothing to look at: the default point (here the origin, no player or camera) is over 40
    // units away, so the eyes go back to rest.
    resident->setForcedLookPosition(core::vector3df());
    // At 100 units the origin is well past the limit of 40. The resident is moved but not turned,
    // so the rest direction taken at the start still holds.
    resident->setPosition(core::vector3df(0.0f, 0.0f, 100.0f)); // the origin lies ahead of the face
    // setPosition changes only the relative position. The absolute transforms are refreshed by
    // hand so that the next look choice measures from the new place.
    resident->updateAbsolutePosition();
    resident->getMeshNode()->updateAbsolutePosition();
    resident->changeState(CS_STOPPED); // standing: the default point, not looking away
    run();
    // Confirms the reason for the result: the default point was chosen and the resident was not
    // looking away. Otherwise the eyes could be at rest for another cause.
    LookChoice choice;
    resident->chooseLookTarget(choice);
    ASSERT_TRUE(choice.atDefault);
    ASSERT_FALSE(choice.lookAway);
    EXPECT_NEAR(turned(), 0.0f, 1.0f);
}

// Zero-length vectors turn into NaN when divided by their length, and a NaN rotation would spread
// to the joints below. The test holds the eyes on such points and looks at eyes and lids after
// every frame.
TEST_F(ResidentFaceTest, DegenerateLookAndLidVectorsNeverPutNaNOnAJoint)
{
    BlorvinObject* resident = loadResident();
    ASSERT_NE(resident, nullptr);
    test::FrameClock clock;
    for (int i = 0; i < 6; ++i)
        resident->animateSkeleton(true);
    const char* names[] = {"Blorvin_l_Eye_01SHJnt", "Blorvin_r_Eye_01SHJnt", "Blorvin_l_UpperLid_AuxSHJnt",
                           "Blorvin_r_LowerLid_AuxSHJnt"};
    // A look point on the eye itself (zero-length look vector); one straight along the eye's
    // side axis (zero-length lid vector); and a fresh resident whose stored eye direction is zero.
    const core::vector3df eye = joint(resident, names[0])->getAbsolutePosition();
    const core::matrix4& m = joint(resident, names[0])->getAbsoluteTransformation();
    // Elements 4 to 6 are the joint's local Y axis, the one the eye's lid vector must not be
    // parallel to. The matrix is a live reference, so the axis is copied out before anything
    // moves.
    const core::vector3df side = core::vector3df(m[4], m[5], m[6]).normalize();
    const core::vector3df points[] = {eye, eye + side * 10.0f, eye - side * 10.0f};
    for (const core::vector3df& point : points) {
        resident->setForcedLookPosition(point);
        // Several frames per point, because a bad direction stored in one frame may only reach a
        // joint in the next.
        for (int i = 0; i < 5; ++i) {
            clock.setFrameDelta(0.05f);
            resident->animateSkeleton(true);
            for (const char* name : names) {
                scene::IBoneSceneNode* j = joint(resident, name);
                ASSERT_TRUE(finite(j->getRotation())) << name;
                ASSERT_TRUE(finite(j->getAbsolutePosition())) << name;
            }
        }
    }
}

// Follows one sticker through growing, being cut off by the gate and shrinking. Its value moves by
// 2 per second, so a frame of 0.1 s changes it by 0.2.
TEST_F(ResidentFaceTest, TheStickerGrowsWhileWantedAndTheGateHoldsAndHidesOtherwise)
{
    BlorvinObject* resident = loadResident();
    ASSERT_NE(resident, nullptr);
    test::FrameClock clock;
    resident->setQuestSticker(BlorvinObject::kSidequestStickerPath);
    BillboardObject* billboard = resident->getQuestStickerBillboard();
    ASSERT_NE(billboard, nullptr);
    bool gate = true;
    // The lambda reads the local flag by reference, so changing it opens or closes the gate
    // without a new callback.
    residentServices().isStickerGateOpen = [&gate] { return gate; };

    resident->setQuestStickerWanted(true);
    // Five steps of 0.2 reach 1, and the sixth shows that the value stops there.
    const float values[] = {0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 1.0f};
    core::vector3df lastPosition = billboard->getPosition();
    bool bobbed = false;
    for (float v : values) {
        clock.setFrameDelta(0.1f);
        // The sticker moves as the resident registers for a draw, and every draw of the game
        // runs as a render-only pass: the first one of a frame moves it, a second one nothing.
        runState().renderOnlyPass = true;
        resident->updateQuestSticker();
        resident->updateQuestSticker();
        runState().renderOnlyPass = false;
        // Runs the scene's animators and refreshes absolute positions, which the height check
        // after the loop reads.
        smgr()->getRootSceneNode()->OnAnimate(0);
        EXPECT_NEAR(Face::stickerValue(*resident), v, 1e-4f);
        EXPECT_TRUE(billboard->getVisibleFlag());
        // The scale is a smooth step of the value and not the value itself: 0.2 gives 0.12 - 0.016
        // = 0.104, and 1 gives 1.
        EXPECT_NEAR(billboard->getScale().X, 3 * v * v - 2 * v * v * v, 1e-4f);
        bobbed = bobbed || billboard->getPosition() != lastPosition;
        lastPosition = billboard->getPosition();
    }
    EXPECT_TRUE(bobbed) << "the sticker bobs while shown";
    // The sticker's parent sits 4.5 above the upper jaw joint, or 2.5 above the resident's top
    // when the rig has no such joint.
    EXPECT_NEAR(billboard->getParent()->getAbsolutePosition().Y,
                Face::upperJaw(*resident) ? Face::upperJaw(*resident)->getAbsolutePosition().Y + 4.5f
                                          : resident->getTopPosition().Y + 2.5f,
                1e-3f);

    // The gate closing drops it at once; no longer wanted, it shrinks away.
    gate = false;
    clock.setFrameDelta(0.1f);
    resident->updateQuestSticker();
    EXPECT_EQ(Face::stickerValue(*resident), 0.0f);
    EXPECT_FALSE(billboard->getVisibleFlag());
    gate = true;
    resident->setQuestStickerWanted(false);
    // The closed gate left the value at 0, so it is set to half again to leave something that can
    // shrink: 0.5 - 0.2 = 0.3.
    Face::stickerValue(*resident) = 0.5f;
    clock.setFrameDelta(0.1f);
    resident->updateQuestSticker();
    EXPECT_NEAR(Face::stickerValue(*resident), 0.3f, 1e-4f);
    // A line of dialogue on show, or a sleeping resident, makes it unwanted too.
    resident->setQuestStickerWanted(true);
    residentServices().isDialogueShown = [] { return true; };
    clock.setFrameDelta(0.1f);
    resident->updateQuestSticker();
    EXPECT_NEAR(Face::stickerValue(*resident), 0.1f, 1e-4f);
    // The dialogue callback is removed first, so the sleeping flag is the only reason left for the
    // last shrink. The value goes from 0.1 to 0 and stops there, which hides the billboard.
    residentServices().isDialogueShown = nullptr;
    Face::sleeping(*resident) = true;
    clock.setFrameDelta(0.1f);
    resident->updateQuestSticker();
    EXPECT_EQ(Face::stickerValue(*resident), 0.0f);
    EXPECT_FALSE(billboard->getVisibleFlag());
}

// Everything else that the sticker needs is present here: a class object, a billboard and the
// wanted flag. That leaves the NoTalk tag as the reason it does not appear.
TEST_F(ResidentFaceTest, AResidentThatCannotTalkShowsNoSticker)
{
    test::ResidentClassSpec spec;
    spec.residentAttributes = "<string name=\"Tags\" value=\"NoTalk\" />";
    BlorvinObject* resident = loadResidentLevel(writeResidentClass("SilentResident", spec));
    ASSERT_NE(resident, nullptr);
    ASSERT_FALSE(resident->isTalkable());
    ASSERT_NE(resident->getClassObject(), nullptr);
    test::FrameClock clock;
    // Called by hand so that a billboard exists and its visible flag can be read.
    resident->createQuestSticker();
    resident->setQuestStickerWanted(true);
    clock.setFrameDelta(0.1f);
    resident->updateQuestSticker();
    EXPECT_EQ(Face::stickerValue(*resident), 0.0f);
    EXPECT_FALSE(resident->getQuestStickerBillboard()->getVisibleFlag());
}
