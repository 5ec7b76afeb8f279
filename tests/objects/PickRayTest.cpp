// The picker's ray queries over boxes in a real physics scene.
#include "NodePickFixture.h"

#include "objects/PickRay.h"
#include "triggers/Expression.h"

#include <gtest/gtest.h>

using irr::core::vector3df;

namespace {

// Boxes are placed along the positive Z axis, so a box's Z is roughly its distance from the start
// of the default ray.
class PickRayTest : public objtest::NodePickFixture
{
protected:
    // Leaves the exclude and require expressions unset, so a plain ray() filters by neither.
    PickRay ray(const vector3df& start = vector3df(0, 0, 0), const vector3df& end = vector3df(0, 0, 1000))
    {
        PickRay r;
        r.start = start;
        r.end = end;
        return r;
    }
};

TEST_F(PickRayTest, AStaticWallInFrontHidesTheObjectBehindIt)
{
    PhysicsObject* crate = box(vector3df(0, 0, 20), vector3df(0.5f, 0.5f, 0.5f));
    PickHit hit;
    ASSERT_TRUE(ray().castCone(hit));
    EXPECT_EQ(hit.object, crate) << "nothing in front";
    EXPECT_EQ(nodePickQueryFilter().lastHitObject.get(), crate);

    box(vector3df(0, 0, 10), vector3df(5, 5, 0.5f), "Static");
    // Starts from an empty hit, so the crate found by the first cast is not carried over.
    hit = PickHit();
    ray().castCone(hit);
    EXPECT_EQ(hit.object, nullptr) << "the sweep reaches the crate, but the wall stands in front";
    EXPECT_EQ(nodePickQueryFilter().lastHitObject.get(), nullptr);
}

// A dynamic object on the ray wins over a nearer sweep hit when it lies within 20 units.
TEST_F(PickRayTest, AnObjectOnTheRayWithinTwentyUnitsWinsOverANearerSweepHit)
{
    struct Case
    {
        const char* name;
        vector3df beside; // touched by the sweep first, off the ray
        vector3df onRay;  // met by the plain ray
        bool onRayWins;
    };
    // In the first case the box on the ray lies at 15, within 20, and beats the one touched at 10.
    // In the second it lies at 45, beyond the limit, so the sweep hit at 35 stands.
    const Case cases[] = {
        {"on the ray within 20", {1.3f, 0, 10}, {0, 0, 15}, true},
        {"on the ray beyond 20, behind the sweep hit", {2.0f, 0, 35}, {0, 0, 45}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsObject* beside = box(c.beside, vector3df(0.5f, 0.5f, 0.5f));
        PhysicsObject* onRay = box(c.onRay, vector3df(0.5f, 0.5f, 0.5f));
        PickHit hit;
        EXPECT_TRUE(ray().castCone(hit));
        EXPECT_EQ(hit.object, c.onRayWins ? static_cast<SceneObject*>(onRay) : beside);
        // Both boxes must go before the next case, or they would stand in the way of its rays.
        beside->remove();
        onRay->remove();
    }
}

TEST_F(PickRayTest, WhatEachCastSees)
{
    PhysicsObject* still = box(vector3df(0, 0, 10), vector3df(0.5f, 0.5f, 0.5f), "Dynamic", false);
    PhysicsObject* wall = box(vector3df(0, 0, 30), vector3df(5, 5, 0.5f), "Static");
    // One hit serves all the casts, so each cast has to overwrite what the one before it found.
    PickHit hit;
    ASSERT_TRUE(ray().cast(hit));
    EXPECT_EQ(hit.object, still) << "the plain ray passes moving bodies whether pickable or not";
    ASSERT_TRUE(ray().castStatic(hit));
    EXPECT_EQ(hit.object, wall) << "the static ray sees only the world";
    ray().castCone(hit);
    EXPECT_EQ(hit.object, nullptr) << "the cone only picks what may be picked";

    // Now pickable but hidden, so visibility alone is what keeps the cone from picking it.
    still->setIsPickable(true);
    still->setVisible(false);
    ray().castCone(hit);
    EXPECT_EQ(hit.object, nullptr) << "a hidden object is not pickable";
}

TEST_F(PickRayTest, ExpressionsAndRaycastIgnoringObjectsFilterTheHits)
{
    // Nearer than the crate and pickable as well, so only IgnoreRaycastCollision can make the ray
    // pass it.
    PhysicsObject* ghost = load([](irr::io::IAttributes* a) {
        a->addEnum("PhysicsState", "Dynamic", physicsStateLiterals);
        a->addVector3d("BoxExtents", vector3df(0.5f, 0.5f, 0.5f));
        a->addVector3d("Position", vector3df(0, 0, 5));
        a->addBool("IsPickable", true);
        a->addBool("IgnoreRaycastCollision", true);
    });
    PhysicsObject* crate = box(vector3df(0, 0, 10), vector3df(0.5f, 0.5f, 0.5f));
    crate->setTags("Crate");
    PickHit hit;
    ASSERT_TRUE(ray().cast(hit));
    EXPECT_EQ(hit.object, crate) << "rays pass through " << ghost->getName();

    Expression exclude;
    // Lets a bare word in the expression stand for a tag, which is how "Crate" matches the crate's
    // tags.
    exclude.getContext().tagNames = true;
    exclude.setText("Crate");
    PickRay excluding = ray();
    // The ray only points to the expression, which therefore has to outlive it.
    excluding.exclude = &exclude;
    EXPECT_FALSE(excluding.cast(hit));
    EXPECT_EQ(hit.object, nullptr);

    Expression require;
    require.getContext().tagNames = true;
    require.setText("Lamp");
    PickRay requiring = ray();
    requiring.require = &require;
    EXPECT_FALSE(requiring.cast(hit));
    // The ray sees the new text without being set up again, because it holds a pointer and not a
    // copy.
    require.setText("Crate");
    ASSERT_TRUE(requiring.cast(hit));
    EXPECT_EQ(hit.object, crate);
}

TEST_F(PickRayTest, WithoutAPhysicsSceneACastFindsNoObject)
{
    PhysicsObject* crate = box(vector3df(0, 0, 10), vector3df(0.5f, 0.5f, 0.5f));
    PickHit hit;
    ASSERT_TRUE(ray().cast(hit));
    // Makes sure the filter remembers an object, so that the null checks below show it being
    // cleared.
    ASSERT_EQ(nodePickQueryFilter().lastHitObject.get(), crate);

    setObjectPhysicsManager(nullptr);
    // Pointers to member functions put all three casts through the same checks.
    for (bool (PickRay::*cast)(PickHit&) const : {&PickRay::cast, &PickRay::castStatic, &PickRay::castCone}) {
        PickHit none;
        // Filled with an old object on purpose: the cast has to clear it even though there is no
        // scene to query.
        none.object = crate;
        EXPECT_FALSE((ray().*cast)(none));
        EXPECT_EQ(none.object, nullptr) << "not the last object of an earlier cast";
        EXPECT_EQ(nodePickQueryFilter().lastHitObject.get(), nullptr);
    }
    // Puts the manager back before the fixture's teardown runs.
    setObjectPhysicsManager(m_physics.get());
}

TEST_F(PickRayTest, TheFilterForgetsAnObjectThatIsGone)
{
    PhysicsObject* crate = box(vector3df(0, 0, 10), vector3df(0.5f, 0.5f, 0.5f));
    PickHit hit;
    ASSERT_TRUE(ray().cast(hit));
    // The crate pointer dangles after this. The filter has to notice the removal by itself, as no
    // further cast refreshes it.
    crate->remove();
    EXPECT_EQ(nodePickQueryFilter().lastHitObject.get(), nullptr);
}

} // namespace
