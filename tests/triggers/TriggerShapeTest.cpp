// A trigger whose node was scaled builds its bound shape anew at the new size.
#include "triggers/MotionTestLevel.h"

#include <gtest/gtest.h>

using namespace irr;
using core::vector3df;

namespace {

class TriggerShapeTest : public test::MotionTestLevel
{};

TEST_F(TriggerShapeTest, ARebuiltShapeTakesTheNewScaleAndForgetsTheOldContacts)
{
    floor();
    PhysicsObject* near = crate(0.f, 0.5f, 11);
    PhysicsObject* far = crate(6.f, 0.5f, 12);
    TriggerObject* zone = addTrigger(CT_OBJECT_INSIDE, {}, 20);
    // The scale is set before registration and the first ticks, so the shape in force has scale 4:
    // it takes in the crate at x = 0 and leaves out the one at x = 6.
    zone->setScale(vector3df(4.f, 4.f, 4.f));
    registerAll();
    for (int i = 0; i < 30; ++i)
        tick();
    ASSERT_TRUE(zone->hasPhysicsShape());
    ASSERT_EQ(zone->getContactList().size(), 1u);
    EXPECT_EQ(zone->getContactList()[0].object.get(), near);

    // A node scaled without a rebuild keeps the old shape: the far crate stays outside.
    zone->setScale(vector3df(16.f, 4.f, 4.f));
    for (int i = 0; i < 30; ++i)
        tick();
    EXPECT_EQ(zone->getContactList().size(), 1u);

    zone->rebuildShape();
    // Both lists are checked before the next tick, because contacts found at the old size must go
    // with the rebuild itself and not be carried into the next comparison.
    EXPECT_TRUE(zone->getContactList().empty());
    EXPECT_TRUE(zone->getPreviousContactList().empty());
    EXPECT_TRUE(zone->hasPhysicsShape());
    for (int i = 0; i < 30; ++i)
        tick();
    std::vector<SceneObject*> inside;
    // The objects are collected first and then looked up, so the test does not depend on the order
    // of the contacts.
    for (const TriggerContact& contact : zone->getContactList())
        inside.push_back(contact.object.get());
    EXPECT_NE(std::find(inside.begin(), inside.end(), far), inside.end());
    EXPECT_NE(std::find(inside.begin(), inside.end(), near), inside.end());
}

TEST_F(TriggerShapeTest, ATriggerWithoutAShapeGetsNoneFromARebuild)
{
    TriggerObject* manual = addTrigger(CT_MANUAL_ACTIVATION_ONLY, {}, 21);
    tick();
    // A rebuild replaces a shape that exists; it must not give one to a trigger that works without
    // it.
    manual->rebuildShape();
    EXPECT_FALSE(manual->hasPhysicsShape());
}

} // namespace
