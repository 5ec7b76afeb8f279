// Where a resident looks, its joint look-ups and focus points, on the rig built in code.

#include "BlorvinFaceTestAccess.h"
#include "BlorvinTestSupport.h"

#include "animators/AnimatorRoot.h"
#include "characters/CharacterStates.h"
#include "common/FrameClock.h"
#include "core/Random.h"
#include "objects/BillboardObject.h"

#include <IBoneSceneNode.h>

#include <gtest/gtest.h>

using namespace irr;
using Face = BlorvinFaceTestAccess;

namespace {

// Each load writes its resident class under a new name, GazeResident1, GazeResident2 and so on, so
// a second load within one test does not reuse the first one's class. The count starts again with
// each test, as each gets its own fixture.
class ResidentGazeTest : public test::ResidentLevelTest
{
protected:
    // The children text is scene XML passed on in the class spec; it is how a test puts a stone, a
    // character or a second resident into the level.
    BlorvinObject* loadResident(const std::string& children = "")
    {
        test::ResidentClassSpec spec;
        spec.children = children;
        return loadResidentLevel(writeResidentClass("GazeResident" + std::to_string(++m_classes), spec));
    }
    // The name goes into the XML unescaped, so it must not hold quotes, ampersands or angle
    // brackets.
    static std::string character(const char* name, int id)
    {
        return "<node type=\"CharacterObject\"><attributes><string name=\"Name\" value=\"" + std::string(name)
               + "\" /><int name=\"Id\" value=\"" + std::to_string(id) + "\" /></attributes></node>\n";
    }
    int m_classes = 0;
};

// The tolerance holds for each axis by itself, not for the distance between the points.
void expectNear(const core::vector3df& a, const core::vector3df& b, float tolerance = 1e-4f)
{
    EXPECT_NEAR(a.X, b.X, tolerance);
    EXPECT_NEAR(a.Y, b.Y, tolerance);
    EXPECT_NEAR(a.Z, b.Z, tolerance);
}

} // namespace

// A choice carries a target and a position separately: with a forced point the stone is still the
// target, but the position is the forced one. Setting the zero vector withdraws the forced point,
// and the stone then decides both.
TEST_F(ResidentGazeTest, AForcedPositionWinsOverATargetAndIsNeverTheDefault)
{
    BlorvinObject* resident = loadResident(marker("Stone", 720));
    ASSERT_NE(resident, nullptr);
    SceneObject* stone = named<SceneObject>("Stone");
    ASSERT_NE(stone, nullptr);
    stone->setPosition(core::vector3df(0.0f, 0.0f, -30.0f));
    // Setting a position changes only the relative one; the absolute transform has to be brought
    // up to date before the stone's place in the world is read.
    stone->updateAbsolutePosition();
    resident->setLookAtTarget(stone);
    // The point lies on the same side as the stone, towards negative Z, which is also where the
    // head is turned below.
    const core::vector3df forced(3.0f, 4.0f, -20.0f);
    resident->setForcedLookPosition(forced);
    Face::headForward(*resident) = core::vector3df(0.0f, 0.0f, -1.0f); // the face turned to the stone

    LookChoice choice;
    resident->chooseLookTarget(choice);
    EXPECT_EQ(choice.target, stone);
    expectNear(choice.position, forced);
    EXPECT_FALSE(choice.atDefault);
    EXPECT_FALSE(choice.lookAway);

    // Without the forced point the stone's box centre is looked at, raised by a quarter height.
    resident->setForcedLookPosition(core::vector3df());
    resident->chooseLookTarget(choice);
    const core::aabbox3df box = stone->getTransformedBoundingBox();
    // The extent is the full height, so the expected point is halfway between centre and top: a
    // box from Y -1 to 1 has centre 0 and extent 2, which gives 0.5.
    EXPECT_NEAR(choice.position.Y, box.getCenter().Y + box.getExtent().Y * 0.25f, 1e-4f);

    // The target is held by a handle: once it is gone, the resident no longer sees it.
    stone->remove();
    EXPECT_EQ(resident->getLookAtTarget(), nullptr);
    EXPECT_EQ(Face::heldTarget(*resident), nullptr);
    // The choice object is reused and still names the stone from the call before, so this passes
    // only if the call writes null into it.
    resident->chooseLookTarget(choice);
    EXPECT_EQ(choice.target, nullptr);
}

TEST_F(ResidentGazeTest, AnotherResidentIsLookedAtInTheFaceAndHeldForAWhile)
{
    const std::string other = "<node type=\"BlorvinObject\"><attributes><string name=\"Name\" value=\"Neighbour\" />"
                              "<int name=\"Id\" value=\"730\" /><string name=\"MeshFileName\" "
                              "value=\"" + residenttest::rigModel(".x") + "\" /></attributes></node>\n";
    BlorvinObject* resident = loadResident(other);
    ASSERT_NE(resident, nullptr);
    BlorvinObject* neighbour = asBlorvin(named<SceneObject>("Neighbour"));
    ASSERT_NE(neighbour, nullptr);
    neighbour->createQuestSticker(); // finds its head's joints
    ASSERT_NE(Face::upperJaw(*neighbour), nullptr);
    Face::headForward(*resident) = core::vector3df(0.0f, 1.0f, 0.0f);
    Face::sleeping(*resident) = true; // no glance moves the point

    // The hold length is drawn at random; the seed makes a run repeatable, while the checks accept
    // the whole range from 1.25 to 2.5 seconds.
    seedRandom(3);
    resident->setLookAtTarget(neighbour);
    LookChoice choice;
    resident->chooseLookTarget(choice);
    EXPECT_EQ(choice.target, neighbour);
    expectNear(choice.position, Face::upperJaw(*neighbour)->getAbsolutePosition());
    // Read after the first choice, so the frame times below are measured from what is really left
    // of the hold.
    const float hold = Face::lookHoldTimer(*resident);
    EXPECT_GE(hold, 1.25f);
    EXPECT_LE(hold, 2.5f);

    // Let go: the neighbour stays the target until the hold runs out.
    test::FrameClock clock;
    resident->setLookAtTarget(nullptr);
    // With a hold of 2.0 this frame takes 1.9 and leaves 0.1, so the neighbour stays. The next
    // frame takes 0.2, which passes the end and lets it go.
    clock.setFrameDelta(hold - 0.1f);
    resident->chooseLookTarget(choice);
    EXPECT_EQ(choice.target, neighbour);
    clock.setFrameDelta(0.2f);
    resident->chooseLookTarget(choice);
    EXPECT_EQ(choice.target, nullptr);
    EXPECT_EQ(Face::heldTarget(*resident), nullptr);
}

TEST_F(ResidentGazeTest, LookingAtItselfLooksAwayAndHoldsAtMostHalfASecond)
{
    BlorvinObject* resident = loadResident();
    ASSERT_NE(resident, nullptr);
    // Starting well above the limit makes the cap visible; a timer already at zero would pass the
    // last check without any capping.
    Face::lookHoldTimer(*resident) = 2.0f;
    resident->setLookAtTarget(resident);
    LookChoice choice;
    resident->chooseLookTarget(choice);
    EXPECT_TRUE(choice.lookAway);
    EXPECT_NE(choice.target, resident);
    EXPECT_LE(Face::lookHoldTimer(*resident), 0.5f);
}

// Two values drive a glance: the timer counts down to the next one, and the glance time is what
// remains of the current one. Sleep blocks the start but not the countdown of a glance already
// running, so 0.3 less a frame of 0.1 leaves 0.2.
TEST_F(ResidentGazeTest, ASleepingResidentLooksAwayAndStartsNoGlanceButFinishesOne)
{
    BlorvinObject* resident = loadResident();
    ASSERT_NE(resident, nullptr);
    test::FrameClock clock;
    Face::sleeping(*resident) = true;
    Face::glanceTimer(*resident) = -1.0f; // a glance would start now if the resident were awake
    clock.setFrameDelta(0.1f);
    LookChoice choice;
    resident->chooseLookTarget(choice);
    EXPECT_TRUE(choice.lookAway);
    EXPECT_EQ(Face::glanceTime(*resident), 0.0f) << "no new glance while asleep";

    Face::glanceTime(*resident) = 0.3f;
    resident->chooseLookTarget(choice);
    EXPECT_NEAR(Face::glanceTime(*resident), 0.2f, 1e-4f) << "a glance under way runs out";

    // Awake and idle, the same moment starts a glance of 0.4 s, the next one 4 to 10 s away.
    seedRandom(11);
    Face::sleeping(*resident) = false;
    // Both values are set again because the earlier calls ran on them; the awake case must begin
    // with no glance running and one due.
    Face::glanceTime(*resident) = 0.0f;
    Face::glanceTimer(*resident) = -1.0f;
    resident->chooseLookTarget(choice);
    EXPECT_GE(Face::glanceTimer(*resident), 4.0f);
    EXPECT_LE(Face::glanceTimer(*resident), 10.0f);
    EXPECT_NEAR(Face::glanceTime(*resident), 0.3f, 1e-4f); // started at 0.4, ran this frame
}

// Directions 0 and 2 are the two sides and 1 is downwards. The sides are tested by their midpoint
// and distance, so the test does not fix which of them is left.
TEST_F(ResidentGazeTest, GlancesToEitherSideMirrorAcrossTheHeadsForwardAxis)
{
    BlorvinObject* resident = loadResident();
    ASSERT_NE(resident, nullptr);
    Face::sleeping(*resident) = true; // no new glance interferes
    const core::vector3df base(1.0f, 2.0f, 3.0f), forward(0.0f, 0.0f, -1.0f), up(0.0f, 1.0f, 0.0f);
    core::vector3df positions[3];
    for (int direction = 0; direction < 3; ++direction) {
        // The whole glance state is written anew for each direction, since a call uses up glance
        // time and could alter the rest.
        Face::glanceBase(*resident) = base;
        Face::headForward(*resident) = forward;
        Face::headUp(*resident) = up;
        Face::glanceTime(*resident) = 0.4f;
        Face::glanceDirection(*resident) = direction;
        LookChoice choice;
        resident->chooseLookTarget(choice);
        positions[direction] = choice.position;
    }
    // Here ahead is (1, 2, -7). The side points are 10 apart around it at the same height, so each
    // is 5 away, and the downward one is (1, -3, -7).
    const core::vector3df ahead = base + forward * 10.0f;
    expectNear((positions[0] + positions[2]) * 0.5f, ahead);
    EXPECT_NEAR(positions[0].getDistanceFrom(positions[2]), 10.0f, 1e-4f);
    EXPECT_NEAR(positions[0].Y, ahead.Y, 1e-4f);
    expectNear(positions[1], ahead + core::vector3df(0.0f, -5.0f, 0.0f));
}

TEST_F(ResidentGazeTest, ATalkingCharacterIsLookedAtUnlessItWalks)
{
    BlorvinObject* resident = loadResident(character("Talker", 710));
    ASSERT_NE(resident, nullptr);
    auto* talker = static_cast<CharacterObject*>(sceneObjectCast(named<SceneObject>("Talker"), SOT_CHARACTER));
    ASSERT_NE(talker, nullptr);
    EXPECT_EQ(resident->findTalkingCharacter(), nullptr);
    talker->addTalking(true);
    // Both now talk, so the search has a chance to return the resident itself and must pass over
    // it.
    resident->addTalking(true);
    EXPECT_EQ(resident->findTalkingCharacter(), talker) << "the resident itself never counts";

    LookChoice choice;
    talker->changeState(CS_STOPPED);
    resident->chooseLookTarget(choice);
    EXPECT_EQ(Face::talkingCharacter(*resident), talker);
    talker->changeState(CS_WALKING);
    // Makes sure the character really walks; if the state change were refused, the check below
    // would be testing the wrong case.
    ASSERT_EQ(talker->getStateId(), CS_WALKING);
    resident->chooseLookTarget(choice);
    EXPECT_EQ(Face::talkingCharacter(*resident), nullptr);
}

TEST_F(ResidentGazeTest, JointLookUpsAndFocusPointsFallBackToTheResident)
{
    BlorvinObject* resident = loadResident();
    ASSERT_NE(resident, nullptr);
    // Away from the origin, a fallback to the resident's position can be told from a plain zero
    // vector.
    resident->setPosition(core::vector3df(5.0f, 0.0f, 7.0f));
    resident->updateAbsolutePosition();
    scene::IBoneSceneNode* spine = resident->getJointNode("Blorvin_Spine_01SHJnt");
    ASSERT_NE(spine, nullptr);
    EXPECT_EQ(resident->getJointNode("Blorvin_Spine"), nullptr) << "names match exactly";
    EXPECT_EQ(resident->getJointNode(nullptr), nullptr);
    expectNear(resident->getJointPosition("NoSuchJoint"), resident->getAbsolutePosition());
    EXPECT_EQ(resident->getJointTransform("NoSuchJoint"), resident->getAbsoluteTransformation());

    // This call looks up the head's joints, so it has to come before the jaw is asked for.
    resident->createQuestSticker();
    ASSERT_NE(Face::upperJaw(*resident), nullptr);
    expectNear(resident->getCenterFocusPosition(), spine->getAbsolutePosition());
    expectNear(resident->getUpperFocusPosition(), Face::upperJaw(*resident)->getAbsolutePosition());

    // A mesh without those joints: they resolve to nothing rather than to a stale node, and the
    // focus points are the body's.
    scene::ISkinnedMesh* bare = smgr()->createSkinnedMesh();
    bare->addJoint(nullptr)->Name = "Other";
    bare->finalize();
    static_cast<scene::IAnimatedMeshSceneNode*>(resident->getMeshNode())->setMesh(bare);
    // The node holds its own reference to the mesh by now, so the one from creation is given back
    // here.
    bare->drop();
    EXPECT_EQ(Face::upperJaw(*resident), nullptr);
    EXPECT_EQ(Face::spine(*resident), nullptr);
    expectNear(resident->getCenterFocusPosition(), (resident->getFootPosition() + resident->getTopPosition()) * 0.5f);
    expectNear(resident->getUpperFocusPosition(), resident->getTopPosition());
}

TEST_F(ResidentGazeTest, TheStickerIsMadeOnceHiddenAndBobbing)
{
    BlorvinObject* resident = loadResident();
    ASSERT_NE(resident, nullptr);
    resident->createQuestSticker();
    BillboardObject* billboard = resident->getQuestStickerBillboard();
    ASSERT_NE(billboard, nullptr);
    EXPECT_FALSE(billboard->getVisibleFlag());
    EXPECT_EQ(billboard->getSize(), core::vector2df(3.0f, 3.0f));
    EXPECT_EQ(billboard->getAnimators().size(), 2u);
    // A second call must be harmless: a new billboard would change the pointer, and adding the
    // animators again would raise their count above two.
    resident->createQuestSticker();
    EXPECT_EQ(resident->getQuestStickerBillboard(), billboard);
    EXPECT_EQ(billboard->getAnimators().size(), 2u);
    // Height is measured on the parent, because the billboard itself carries the animators and may
    // be moved by them.
    EXPECT_NEAR(billboard->getParent()->getAbsolutePosition().Y, resident->getTopPosition().Y + 2.5f, 1e-3f);

    // A flip-book plays on the texture animator; a plain picture stops it.
    AnimatorRoot* flipBook = nullptr;
    // The type id is checked before the cast, as the list holds animators of different kinds.
    for (scene::ISceneNodeAnimator* animator : billboard->getAnimators())
        if (animator->getType() == static_cast<scene::ESCENE_NODE_ANIMATOR_TYPE>(1003))
            flipBook = static_cast<AnimatorRoot*>(animator);
    ASSERT_NE(flipBook, nullptr);
    // The flip-book is switched on first so that the plain picture has something to stop.
    resident->setQuestSticker(BlorvinObject::kQuestStickerPath);
    EXPECT_TRUE(flipBook->isEnabled());
    resident->setQuestSticker("Content/Screens/HUD/PlainSticker.png");
    EXPECT_FALSE(flipBook->isEnabled());
}
