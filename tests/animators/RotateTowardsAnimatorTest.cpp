/*
 * Checks how RotateTowardsAnimator turns a node to face a target: directly, eased in, at a limited
 * rate, along a navigation path or through physics. A test places its objects, registers them so
 * that ids can be resolved, attaches an animator and runs frames of a fixed length, then reads the
 * facing back from the node's world transform. Path, trigger and physics answers come from hooks
 * in the global animatorServices, which the fixture resets after each test because they refer to
 * the test's locals.
 */
#include "animators/RotateTowardsAnimator.h"
#include "animators/AnimatorServices.h"
#include "animators/AnimatorTypes.h"
#include "core/attributes/AttributeSet.h"
#include "scene/SceneObjectTypes.h"

#include "AnimatorTestLevel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace irr;

namespace {

using test::TypedObject;

// Scene nodes refresh their world transforms as the scene animates; the tests move targets by hand.
void place(scene::ISceneNode* node, const core::vector3df& position)
{
    node->setPosition(position);
    node->updateAbsolutePosition();
}

// Turns the local +Z axis by the node's world transform. The transform is refreshed first, since
// an animator changes only the relative rotation; rotateVect leaves out the translation, and
// normalizing removes any scale.
core::vector3df forwardOf(scene::ISceneNode* node)
{
    core::vector3df forward(0.f, 0.f, 1.f);
    node->updateAbsolutePosition();
    node->getAbsoluteTransformation().rotateVect(forward);
    return forward.normalize();
}

// Heading in degrees, 0 along +Z and 90 along +X. atan2 gives values from -180 to 180, so straight
// behind may read as either end; tests of a half turn therefore compare the absolute value.
f32 yawOf(scene::ISceneNode* node)
{
    const core::vector3df f = forwardOf(node);
    return std::atan2(f.X, f.Z) * 180.f / 3.14159265f;
}

class RotateTowardsTest : public test::AnimatorTestLevel
{
protected:
    void SetUp() override
    {
        AnimatorTestLevel::SetUp();
        registerStandardAnimatorTypes();
    }
    void TearDown() override
    {
        // Drops hooks that captured the finished test's locals before the base class takes the
        // level down.
        animatorServices() = AnimatorServices();
        AnimatorTestLevel::TearDown();
    }
    SceneObject* addTyped(s32 id, s32 type)
    {
        auto* o = new TypedObject(root(), smgr(), id, type);
        o->drop();
        return o;
    }
    // The target is given as id text, to be resolved while frames run. The tests call registerAll
    // before this so that the id can be found.
    RotateTowardsAnimator* turner(SceneObject* node, const c8* target)
    {
        auto* a = attach(node, new RotateTowardsAnimator());
        a->targetObjectId.parse(target);
        return a;
    }
};

TEST_F(RotateTowardsTest, PointsTheForwardAxisAsItsFlagsSay)
{
    struct Case
    {
        const char* name;
        core::vector3df target;
        bool lockY, rotateAway;
        core::vector3df forward; // expected; (0, 0, 1) = not turned
    };
    // Each nonzero component of a unit vector at 45 degrees: (10, 10, 0) divided by its length
    // 14.14 gives 0.707 in X and Y.
    const f32 r = 1.f / std::sqrt(2.f);
    // LockY drops the height difference: (10, 10, 0) becomes (10, 0, 0), but (0, 10, 0) becomes
    // zero and leaves no direction to face. A target on the node itself has none either, and both
    // must leave the node unturned.
    const Case cases[] = {
        {"straight at a target to the side", {10, 0, 0}, false, false, {1, 0, 0}},
        {"away from it", {10, 0, 0}, false, true, {-1, 0, 0}},
        {"up and to the side", {10, 10, 0}, false, false, {r, r, 0}},
        {"height ignored with LockY", {10, 10, 0}, true, false, {1, 0, 0}},
        {"straight above: the up axis falls back", {0, 10, 0}, false, false, {0, 1, 0}},
        {"straight below, away: points up", {0, -10, 0}, false, true, {0, 1, 0}},
        {"straight above with LockY: nothing to turn to", {0, 10, 0}, true, false, {0, 0, 1}},
        {"on the node itself", {0, 0, 0}, false, false, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SceneObject* node = addObject(nullptr, 1);
        SceneObject* target = addObject(nullptr, 2);
        place(target, c.target);
        registerAll();
        auto* a = turner(node, "2");
        a->lockY = c.lockY;
        a->rotateAway = c.rotateAway;
        run(node, 1, 0.1f);
        const core::vector3df f = forwardOf(node);
        EXPECT_TRUE(f.equals(c.forward, 1e-3f)) << c.name << ": " << f.X << " " << f.Y << " " << f.Z;
        // A zero direction, or one parallel to the up axis, could easily turn into NaN angles, so
        // the stored rotation is checked as well as the facing.
        EXPECT_TRUE(std::isfinite(node->getRotation().X)) << c.name;
        // Clears both objects so that ids 1 and 2 are unique again for the next case.
        root()->removeAll();
    }
}

TEST_F(RotateTowardsTest, EasesInOverItsTimeThenFollows)
{
    SceneObject* node = addObject(nullptr, 1);
    SceneObject* target = addObject(nullptr, 2);
    place(target, core::vector3df(10, 0, 0));
    registerAll();
    auto* a = turner(node, "2");
    a->easeInTime = 2.f;
    // The first frame counts as elapsed 0, so the 11th stands at 1.0 s of the 2 s: half of the 90
    // degree turn.
    run(node, 11, 0.1f); // the 11th frame eases at s = 0.5, half the turn
    EXPECT_NEAR(yawOf(node), 45.f, 0.5f);
    // Frame 21 stands at 2.0 s, where the ease is complete.
    run(node, 10, 0.1f);
    EXPECT_NEAR(yawOf(node), 90.f, 0.01f);
    place(target, core::vector3df(0, 0, -10)); // past the ease-in the node snaps
    run(node, 1, 0.1f);
    EXPECT_NEAR(std::fabs(yawOf(node)), 180.f, 0.01f);

    a->setEnabled(false); // disabling starts a new ease-in next time
    run(node, 1, 0.1f);
    EXPECT_EQ(a->getEaseElapsed(), 0.f);
}

TEST_F(RotateTowardsTest, AngleLimitTurnsAtItsRateAndSnapsAtTheEnd)
{
    SceneObject* node = addObject(nullptr, 1);
    SceneObject* target = addObject(nullptr, 2);
    place(target, core::vector3df(0, 0, -10)); // straight behind
    registerAll();
    auto* a = turner(node, "2");
    a->angleLimitPerSecond = 90.f;
    // 90 degrees per second over 0.1 s allows 9 degrees a frame, so ten frames cover half of the
    // 180.
    run(node, 10, 0.1f);
    EXPECT_NEAR(std::fabs(yawOf(node)), 90.f, 1.f);
    // Eleven more frames could cover 99 degrees with only about 90 left; the last one must stop on
    // the target and not swing past it. The spare frame absorbs rounding.
    run(node, 11, 0.1f);
    EXPECT_NEAR(std::fabs(yawOf(node)), 180.f, 0.01f);
}

// A limited turn at a game's frame rate reaches its target, also from a rotation read back with
// the upright axes turned over (a turn past 90 degrees): each frame's blend of the two
// rotations is a rotation itself, not one a little short or past.
TEST_F(RotateTowardsTest, AngleLimitReachesItsTargetFrameByFrame)
{
    SceneObject* node = addObject(nullptr, 1);
    SceneObject* target = addObject(nullptr, 2);
    // Puts the target 10 units away at the given heading. Sine goes to X and cosine to Z, matching
    // what yawOf measures.
    auto aimAt = [&](f32 degrees) {
        const f32 radians = degrees * 3.14159265f / 180.f;
        place(target, core::vector3df(std::sin(radians) * 10.f, 0, std::cos(radians) * 10.f));
    };
    registerAll();
    auto* a = turner(node, "2");
    a->angleLimitPerSecond = 90.f;
    aimAt(40.f);
    // One second allows 90 degrees, in steps of 1.5, so 40 is reached with time to spare and must
    // then hold.
    run(node, 60, 1.f / 60.f);
    EXPECT_NEAR(yawOf(node), 40.f, 0.1f) << "a small turn";
    aimAt(155.f);
    // 115 degrees are needed but only 90 allowed: 40 + 90 = 130. The next second covers the
    // remaining 25.
    run(node, 60, 1.f / 60.f);
    EXPECT_NEAR(yawOf(node), 130.f, 1.f) << "at its rate";
    run(node, 60, 1.f / 60.f);
    EXPECT_NEAR(yawOf(node), 155.f, 0.1f) << "round behind";
    aimAt(55.f);
    // 100 degrees back at 1.5 a frame takes about 67 frames; the rest check that the node settles.
    run(node, 150, 1.f / 60.f);
    EXPECT_NEAR(yawOf(node), 55.f, 0.1f) << "and back";
}

TEST_F(RotateTowardsTest, ReadsOneTurnLimitAndClonesWithoutTheCodeTarget)
{
    test::AttributeSetPtr in(createAttributeSet());
    in->addString("TargetObjectID", "2");
    in->addFloat("EaseInTime", 1.f);
    in->addFloat("AngleLimitPerSecond", 45.f);
    in->addBool("RotateAway", true);
    RotateTowardsAnimator a;
    a.deserializeAttributes(in.get());
    EXPECT_EQ(a.easeInTime, 0.f) << "an angle limit switches the ease-in off";
    EXPECT_EQ(a.angleLimitPerSecond, 45.f);
    EXPECT_TRUE(a.rotateAway);

    // An ease-in time that is not a number must be read as 0, or it would spread into every blend
    // computed from it.
    test::AttributeSetPtr nan(createAttributeSet());
    nan->addFloat("EaseInTime", NAN);
    a.deserializeAttributes(nan.get());
    EXPECT_EQ(a.easeInTime, 0.f);

    SceneObject* other = addObject(nullptr, 9);
    a.setExplicitTarget(other);
    // Reads the full set again after the NaN one, so that the clone has known values to copy.
    a.deserializeAttributes(in.get());
    auto* clone = static_cast<RotateTowardsAnimator*>(a.createClone(nullptr, nullptr));
    EXPECT_STREQ(clone->targetObjectId.getText(), "2");
    EXPECT_EQ(clone->angleLimitPerSecond, 45.f);
    EXPECT_TRUE(clone->rotateAway);
    SceneObject* node = addObject(nullptr, 1);
    attach(node, clone);
    // Object 9 still exists, so a null target shows that the clone did not take over the pointer
    // set by code.
    run(node, 1, 0.1f);
    EXPECT_EQ(clone->getCurrentTarget(), nullptr) << "no object 2 and the code target stays behind";
}

TEST_F(RotateTowardsTest, CodeTargetWinsAndAGoneTargetTurnsNothing)
{
    SceneObject* node = addObject(nullptr, 1);
    SceneObject* named = addObject(nullptr, 2);
    place(named, core::vector3df(10, 0, 0));
    SceneObject* code = addObject(nullptr, 3);
    // The two targets lie on opposite sides, so the facing alone tells which one was used.
    place(code, core::vector3df(-10, 0, 0));
    registerAll();
    auto* a = turner(node, "2");
    a->setExplicitTarget(code);
    run(node, 1, 0.1f);
    EXPECT_TRUE(forwardOf(node).equals(core::vector3df(-1, 0, 0), 1e-3f));
    code->remove();
    named->remove();
    // Registers again once both targets are gone, so that id 2 no longer resolves. The node must
    // keep its last facing rather than turn to some default.
    registerAll();
    run(node, 1, 0.1f);
    EXPECT_EQ(a->getCurrentTarget(), nullptr);
    EXPECT_TRUE(forwardOf(node).equals(core::vector3df(-1, 0, 0), 1e-3f));
}

TEST_F(RotateTowardsTest, SteersAlongThePathWhenTheTriggerAllows)
{
    struct Query
    {
        bool hasExtents;
        core::vector3df extents;
        bool close;
    };
    std::vector<Query> queries;
    int answerAfter = 0; // the call from which the mesh answers
    // Returning the start point itself means that no path was found; any other point is the next
    // one to walk to. With answerAfter at 0 the first call already answers, with 100 none of the
    // calls here does.
    animatorServices().nextPathPoint = [&](SceneObject*, const core::vector3df& from, const core::vector3df&,
                                           const core::vector3df* extents, bool close) {
        // The extents pointer may be null, so its presence and a copy of its value are recorded
        // separately.
        queries.push_back({extents != nullptr, extents ? *extents : core::vector3df(), close});
        return static_cast<int>(queries.size()) > answerAfter ? from + core::vector3df(-5, 0, 0) : from;
    };
    bool triggerMet = false;
    animatorServices().isTriggerConditionMet = [&](SceneObject*) { return triggerMet; };

    SceneObject* node = addObject(nullptr, 1);
    SceneObject* target = addObject(nullptr, 2);
    // The target lies straight ahead, so a turn to -X can only come from the path point.
    place(target, core::vector3df(0, 0, 50));
    addTyped(3, SOT_NAV_MESH);
    addTyped(4, SOT_TRIGGER);
    registerAll();
    auto* a = turner(node, "2");
    a->navMeshId.parse("3");
    a->requiresTriggerId.parse("4");

    run(node, 1, 0.1f);
    EXPECT_TRUE(queries.empty()) << "the trigger's condition is unmet";
    EXPECT_TRUE(forwardOf(node).equals(core::vector3df(0, 0, 1), 1e-3f));

    triggerMet = true;
    run(node, 1, 0.1f);
    ASSERT_EQ(queries.size(), 1u);
    EXPECT_FALSE(queries[0].hasExtents);
    EXPECT_TRUE(forwardOf(node).equals(core::vector3df(-1, 0, 0), 1e-3f)) << "towards the next path point";

    // A mesh that never answers: default extents, then five wider searches, then the target.
    node->setRotation(core::vector3df());
    queries.clear();
    answerAfter = 100;
    run(node, 1, 0.1f);
    // One search without extents, then five with them.
    ASSERT_EQ(queries.size(), 6u);
    // Each retry doubles the box in all three axes, from 12, 40, 12 up to sixteen times that: 192,
    // 640, 192.
    const core::vector3df expected[] = {{12, 40, 12}, {24, 80, 24}, {48, 160, 48}, {96, 320, 96}, {192, 640, 192}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(queries[i + 1].hasExtents);
        EXPECT_TRUE(queries[i + 1].extents.equals(expected[i])) << i;
        EXPECT_FALSE(queries[i + 1].close);
    }
    // With no path found the node faces the target directly, which lies along +Z.
    EXPECT_TRUE(forwardOf(node).equals(core::vector3df(0, 0, 1), 1e-3f));

    // Close to the target: one query with close set and no retries.
    queries.clear();
    // The target is now about 5.8 units away. answerAfter is still 100, so this search fails too,
    // and the single query shows that closeness rules out the wider ones.
    place(target, core::vector3df(0, 5, 3));
    run(node, 1, 0.1f);
    ASSERT_EQ(queries.size(), 1u);
    EXPECT_TRUE(queries[0].close);
}

TEST_F(RotateTowardsTest, AMissingMeshNamedByIdIsNotLookedUpAgain)
{
    int queries = 0;
    animatorServices().nextPathPoint = [&](SceneObject*, const core::vector3df& from, const core::vector3df&,
                                           const core::vector3df*, bool) {
        ++queries;
        return from;
    };
    SceneObject* node = addObject(nullptr, 1);
    place(addObject(nullptr, 2), core::vector3df(10, 0, 0));
    registerAll();
    auto* a = turner(node, "2");
    a->navMeshId.parse("77");
    run(node, 1, 0.1f);
    // An id that resolves to nothing is overwritten with 0, which ends the lookups. The node then
    // turns straight to its target and the path hook is never asked.
    EXPECT_STREQ(a->navMeshId.getText(), "0");
    EXPECT_EQ(queries, 0);
    EXPECT_TRUE(forwardOf(node).equals(core::vector3df(1, 0, 0), 1e-3f));
}

TEST_F(RotateTowardsTest, ADynamicBodyIsTurnedByPhysics)
{
    std::vector<core::vector3df> turns;
    // Returning true says that physics has taken over the turn, so the animator must not write the
    // node's rotation as well.
    animatorServices().turnBodyTowards = [&](SceneObject*, const core::vector3df& rotation) {
        turns.push_back(rotation);
        return true;
    };
    SceneObject* body = addTyped(1, SOT_PHYSICS);
    place(addObject(nullptr, 2), core::vector3df(10, 0, 0));
    registerAll();
    turner(body, "2");
    run(body, 1, 0.1f);
    ASSERT_EQ(turns.size(), 1u);
    // The hook gets a rotation in degrees, not a direction: a target along +X is a yaw of 90.
    EXPECT_NEAR(turns[0].Y, 90.f, 0.01f);
    EXPECT_TRUE(body->getRotation().equals(core::vector3df()));

    // A physics object the physics will not turn (not dynamic) is set directly.
    animatorServices().turnBodyTowards = [](SceneObject*, const core::vector3df&) { return false; };
    run(body, 1, 0.1f);
    EXPECT_NEAR(body->getRotation().Y, 90.f, 0.01f);
}

} // namespace
