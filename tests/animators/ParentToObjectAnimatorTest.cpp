/*
 * Checks how an animator makes its node follow another object or a tracked hand, frame by frame,
 * and how its settings are saved, loaded and cloned. A test builds a small scene, registers it,
 * attaches the animator with the parent given as id text, then runs frames and compares the node's
 * pose. Physics, rumble and hand tracking come in through the shared services object, whose hooks
 * a test fills and the fixture clears afterwards. Slope limits, old keys and the upright rotation
 * are checked directly on the animator without running a frame.
 */
#include "animators/ParentToObjectAnimator.h"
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

// The absolute transform is refreshed at once, because a change to the relative position alone
// would not reach it until the node is next updated.
void pose(scene::ISceneNode* node, const core::vector3df& position, const core::vector3df& rotation)
{
    node->setPosition(position);
    node->setRotation(rotation);
    node->updateAbsolutePosition();
}

class ParentToObjectTest : public test::AnimatorTestLevel
{
protected:
    void SetUp() override
    {
        AnimatorTestLevel::SetUp();
        registerStandardAnimatorTypes();
    }
    // The services object is shared between tests, and some hooks capture a test's local variables
    // by reference. Resetting it keeps a later test from calling into variables that no longer
    // exist.
    void TearDown() override
    {
        animatorServices() = AnimatorServices();
        AnimatorTestLevel::TearDown();
    }
    SceneObject* addTyped(s32 id, s32 type)
    {
        auto* o = new TypedObject(root(), smgr(), id, type);
        o->drop();
        return o;
    }
    // Attaches a following animator to the node and names its parent by id text. The switches keep
    // their defaults, so a test that wants rotation or excluded axes sets them afterwards.
    ParentToObjectAnimator* follower(SceneObject* node, const c8* parent)
    {
        auto* a = attach(node, new ParentToObjectAnimator(node));
        a->parentObjectId.parse(parent);
        return a;
    }
};

TEST_F(ParentToObjectTest, FollowsTheParentOnTheAxesItMay)
{
    // The position and rotation are what the node must have after one frame. An excluded position
    // axis keeps the node's own figure: with "Y" the height stays 2 while x and z become 10 and
    // 30.
    struct Case
    {
        const char* name;
        const c8* positionAxes;
        const c8* rotationAxes;
        bool useRotation;
        core::vector3df position, rotation;
    };
    // The parent stands at (10, 20, 30), pitched 30 and turned 45; the node at (1, 2, 3), rolled 5.
    const Case cases[] = {
        {"position only", "", "", false, {10, 20, 30}, {0, 0, 0}},
        {"height kept", "Y", "", false, {10, 2, 30}, {0, 0, 0}},
        {"x and z kept, in any spelling", "z,X", "", false, {1, 20, 3}, {0, 0, 0}},
        {"full rotation", "", "", true, {10, 20, 30}, {30, 45, 0}},
        {"x and z excluded: heading only", "", "xz", true, {10, 20, 30}, {0, 45, 0}},
        {"x, y and z excluded: still the heading", "", "XYZ", true, {10, 20, 30}, {0, 45, 0}},
        {"only roll kept", "", "Z", true, {10, 20, 30}, {30, 45, 5}},
    };
    for (const Case& c : cases) {
        SceneObject* node = addObject(nullptr, 1);
        pose(node, {1, 2, 3}, {0, 0, 5});
        SceneObject* parent = addObject(nullptr, 2);
        pose(parent, {10, 20, 30}, {30, 45, 0});
        registerAll();
        auto* a = follower(node, "2");
        a->setExcludePositionAxes(c.positionAxes);
        a->setExcludeRotationAxes(c.rotationAxes);
        a->useParentRotation = c.useRotation;
        // Without parent rotation the node's own rotation is left alone, so the roll of 5 is
        // cleared first to match the expected zeros.
        if (!c.useRotation)
            node->setRotation(core::vector3df());
        run(node, 1, 0.1f);
        EXPECT_TRUE(node->getPosition().equals(c.position, 1e-3f)) << c.name;
        const core::vector3df r = node->getRotation();
        // Angles get a wider tolerance than positions, 0.05 of a degree against 0.001 units.
        EXPECT_TRUE(r.equals(c.rotation, 0.05f)) << c.name << ": " << r.X << " " << r.Y << " " << r.Z;
        // Ids 1 and 2 are used again in the next round, so the old pair has to leave the scene
        // first.
        root()->removeAll();
    }
}

TEST_F(ParentToObjectTest, SlopeLimitAndAxesSurviveSaveAndClone)
{
    struct Case
    {
        f32 degrees;
        f32 cosine;
    };
    // A cosine of -1 means no limit, since no surface normal can give less. Both 0 and anything
    // from 180 up lead there, while 45 gives about 0.7071. The angle itself is kept as entered, so
    // 200 still reads back as 200.
    const Case cases[] = {{0.f, -1.f}, {180.f, -1.f}, {45.f, std::cos(0.785398163f)}, {200.f, -1.f}};
    for (const Case& c : cases) {
        ParentToObjectAnimator a(nullptr);
        a.parentAction = ParentToObjectAnimator::FOLLOW_RAYCAST;
        a.useParentRotation = true;
        a.setMaxSlopeAngle(c.degrees);
        a.setExcludeRotationAxes("X,z");
        // The clone is made from the configured animator, so it must carry the angle, the derived
        // cosine and the axes. It belongs to the caller, hence the drop at the end of the round.
        auto* clone = static_cast<ParentToObjectAnimator*>(a.createClone(nullptr, nullptr));
        EXPECT_EQ(clone->getMaxSlopeAngle(), c.degrees) << c.degrees;
        EXPECT_NEAR(clone->getMaxSlopeCosine(), c.cosine, 1e-5f) << c.degrees;
        // The axes are stored in lower case, so "X,z" comes back as "x,z".
        EXPECT_STREQ(clone->excludeRotationAxes.c_str(), "x,z");
        clone->drop();
    }

    // Files written before the key was renamed carry the member's name.
    test::AttributeSetPtr old(createAttributeSet());
    // The action is stored by its position in the literal list; entry 1 must load as the raycast
    // action.
    old->addEnum("ParentAction", 1, ParentToObjectAnimator::actionLiterals);
    old->addFloat("m_maxSlopeDegrees", 60.f);
    old->addString("IgnoreTags", "Ghost");
    old->addString("ExcludePositionAxes", "Y");
    ParentToObjectAnimator b(nullptr);
    b.deserializeAttributes(old.get());
    EXPECT_EQ(b.parentAction, ParentToObjectAnimator::FOLLOW_RAYCAST);
    // The limit arrives under the old key and the cosine has to be derived on loading: cos 60 is
    // 0.5.
    EXPECT_NEAR(b.getMaxSlopeCosine(), 0.5f, 1e-5f);
    EXPECT_STREQ(b.ignoreTagExpression.c_str(), "Ghost");
    EXPECT_STREQ(b.excludePositionAxes.c_str(), "y");
    EXPECT_FALSE(b.useParentRotation) << "a missing switch reads as off";

    // Only the attributes of the action are written.
    test::AttributeSetPtr out(createAttributeSet());
    // An animator with its default action writes the parent id but none of the raycast or hand
    // settings.
    ParentToObjectAnimator c(nullptr);
    c.serializeAttributes(out.get());
    EXPECT_TRUE(out->existsAttribute("ParentObjectID"));
    EXPECT_FALSE(out->existsAttribute("MaxSlopeAngle"));
    EXPECT_FALSE(out->existsAttribute("RaycastRadius"));
    EXPECT_FALSE(out->existsAttribute("ParentHand"));
}

TEST_F(ParentToObjectTest, SwitchingOnPlacesAtOnceAndAGoneParentLeavesTheNode)
{
    SceneObject* node = addObject(nullptr, 1);
    SceneObject* parent = addObject(nullptr, 2);
    registerAll();
    auto* a = follower(node, "2");
    // While it is off, moving the parent has no effect on the node, so the new place can only come
    // from switching it on again; no frame is run in between.
    a->setEnabled(false);
    pose(parent, {5, 6, 7}, {});
    a->setEnabled(true);
    EXPECT_TRUE(node->getPosition().equals(core::vector3df(5, 6, 7))) << "placed without waiting for a frame";

    // Removing the parent may destroy it, so the pointer must not be used from here on.
    // Registering again brings the lookup in line with the changed scene.
    parent->remove();
    registerAll();
    run(node, 2, 0.1f);
    EXPECT_EQ(a->getCurrentParent(), nullptr);
    EXPECT_TRUE(node->getPosition().equals(core::vector3df(5, 6, 7)));
    // The stored id itself is cleared to "0", so adding another object with id 2 later does not
    // bring the link back.
    EXPECT_STREQ(a->parentObjectId.getText(), "0") << "a parent by id that is gone is not looked up again";
}

TEST_F(ParentToObjectTest, ADynamicBodySwitchesItOffWithAWarning)
{
    // Any object asked about counts as a dynamic body here, so the refusal does not depend on real
    // physics.
    animatorServices().isDynamicBody = [](SceneObject*) { return true; };
    SceneObject* body = addTyped(1, SOT_PHYSICS);
    pose(addObject(nullptr, 2), {5, 0, 0}, {});
    registerAll();
    auto* a = follower(body, "2");
    run(body, 1, 0.1f);
    EXPECT_FALSE(a->isEnabled());
    // The body is still at the origin although its parent stands at x = 5: the animator gives up
    // before it moves anything.
    EXPECT_TRUE(body->getPosition().equals(core::vector3df()));
    bool warned = false;
    // The text is searched for inside each line, so anything logged before or after it does not
    // matter.
    for (const std::string& line : log())
        warned |= line.find("Warning: Disabling ParentAnimator on dynamic object.") != std::string::npos;
    EXPECT_TRUE(warned);
}

TEST_F(ParentToObjectTest, ControllerModeRumblesWithoutAPose)
{
    struct Rumble
    {
        s32 pad;
        f32 left, right, seconds;
    };
    std::vector<Rumble> rumbles;
    f32 impact = 0.f;
    // The impact is captured by reference, so assigning the variable between frames changes what
    // the next frame sees.
    animatorServices().takeStrongestImpact = [&](SceneObject*) { return impact; };
    animatorServices().rumble = [&](s32 pad, f32 l, f32 r, f32 s) { rumbles.push_back({pad, l, r, s}); };
    SceneObject* body = addTyped(1, SOT_PHYSICS);
    pose(body, {1, 2, 3}, {});
    auto* a = attach(body, new ParentToObjectAnimator(body));
    a->parentAction = ParentToObjectAnimator::FOLLOW_CONTROLLER;
    a->useParentRotation = true;

    // No hand pose hook is set yet. The animator must still run its rumble step while leaving the
    // body where it is.
    run(body, 1, 0.1f);
    EXPECT_TRUE(rumbles.empty()) << "no impact";
    EXPECT_TRUE(body->getPosition().equals(core::vector3df(1, 2, 3))) << "no tracked hand: the node stays";

    // An impact of 800 gives strength 1 for 0.25 seconds, the upper limits; 20 gives 0.2 for 0.1
    // seconds, the lower ones. The motor of the other hand stays at 0.
    impact = 800.f; // right hand: the second motor, both figures capped
    run(body, 1, 0.1f);
    a->parentHand = 1;
    impact = 20.f; // left hand: the first motor, both figures at their floors
    run(body, 1, 0.1f);
    // This stops the test before the indexing below if a rumble is missing.
    ASSERT_EQ(rumbles.size(), 2u);
    EXPECT_EQ(rumbles[0].left, 0.f);
    EXPECT_FLOAT_EQ(rumbles[0].right, 1.f);
    EXPECT_FLOAT_EQ(rumbles[0].seconds, 0.25f);
    EXPECT_FLOAT_EQ(rumbles[1].left, 0.2f);
    EXPECT_EQ(rumbles[1].right, 0.f);
    EXPECT_FLOAT_EQ(rumbles[1].seconds, 0.1f);

    core::matrix4 hand;
    hand.setTranslation(core::vector3df(4, 5, 6));
    // Setting the rotation writes only the 3x3 part of the matrix, so the translation set just
    // before survives.
    hand.setRotationDegrees(core::vector3df(0, 90, 0));
    animatorServices().getHandPose = [&](s32, core::matrix4& out) {
        out = hand;
        return true;
    };
    run(body, 1, 0.1f);
    EXPECT_TRUE(body->getPosition().equals(core::vector3df(4, 5, 6)));
    EXPECT_NEAR(body->getRotation().Y, 90.f, 0.05f);
}

TEST_F(ParentToObjectTest, UprightStraightensOnlyUpwardPitches)
{
    // A roll turns around the forward axis and leaves it level, so there is nothing to straighten.
    const core::vector3df rolled(0, 0, 30);
    EXPECT_TRUE(ParentToObjectAnimator::uprightRotation(rolled).equals(rolled, 1e-3f)) << "level forward: unchanged";
    // In the engine a positive pitch turns forward downwards: at 60 degrees its y is -0.866. Only
    // a negative pitch looks up.
    const core::vector3df down(60, 0, 0);
    EXPECT_TRUE(ParentToObjectAnimator::uprightRotation(down).equals(down, 1e-3f));
    // Looking up by 60 degrees is reduced but not flattened: the result must lie strictly between
    // -60 and 0.
    const core::vector3df up = ParentToObjectAnimator::uprightRotation(core::vector3df(-60, 0, 0));
    EXPECT_GT(up.X, -60.f);
    EXPECT_LT(up.X, 0.f);
    // Looking straight up leaves forward with no horizontal part to take a heading from, so only
    // finite angles are required, not particular ones.
    const core::vector3df straightUp = ParentToObjectAnimator::uprightRotation(core::vector3df(-90, 0, 0));
    EXPECT_TRUE(std::isfinite(straightUp.X) && std::isfinite(straightUp.Y) && std::isfinite(straightUp.Z));
}

} // namespace
