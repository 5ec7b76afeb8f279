// The collision condition over real physics: crates dropped onto a floor collide with it, and
// the condition reports the contacts by the rules a level designer sets.
#include "triggers/CollisionCondition.h"
#include "core/log/Log.h"

#include "triggers/MotionTestLevel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace irr;

namespace {

class CollisionConditionTest : public test::MotionTestLevel
{
protected:
    ObjectCollisionCondition* condition(TriggerObject* trigger)
    {
        return static_cast<ObjectCollisionCondition*>(trigger->getCondition());
    }
    // Steps until the crate rests on the floor: it stopped falling.
    void settle(int frames = 90)
    {
        for (int i = 0; i < frames; ++i)
            tick();
    }
    std::vector<SceneObject*> firedFor() const
    {
        std::vector<SceneObject*> out;
        for (const test::RecordedFiring& f : test::recordedFirings())
            out.push_back(f.triggering);
        return out;
    }
};

// "Is Colliding" holds for as long as the crate rests on the floor; "On Collision" only on the
// updates a contact began, so it no longer holds once the crate lies still.
TEST_F(CollisionConditionTest, IsCollidingLastsWhileOnCollisionMarksOnlyTheStart)
{
    struct Case
    {
        const char* action;
        bool metAtRest;
    };
    for (const Case& c : {Case{"Is Colliding", true}, Case{"On Collision", false}}) {
        SCOPED_TRACE(c.action);
        PhysicsObject* ground = floor();
        PhysicsObject* box = crate(0.f, 1.f, 11);
        TriggerObject* trigger = addTrigger(
            CT_OBJECT_COLLISION, {{"TargetObjectIDs", test::referenceText(ground)}, {"CollisionAction", c.action}});
        int metUpdates = 0;
        for (int i = 0; i < 120; ++i) {
            tick();
            metUpdates += condition(trigger)->isMet() ? 1 : 0;
        }
        EXPECT_GE(metUpdates, 1);
        EXPECT_EQ(condition(trigger)->isMet(), c.metAtRest);
        if (c.metAtRest) {
            EXPECT_GT(metUpdates, 60);
            EXPECT_EQ(condition(trigger)->getTriggeringObject(), box);
        } else {
            EXPECT_LT(metUpdates, 10);
        }
        EXPECT_EQ(test::recordedFirings().size(), 1u) << "the trigger fired on its rising edge";
        root()->removeAll();
        test::recordedFirings().clear();
        resetTriggerUpdateCounter();
    }
}

// Which contacts count: the threshold (by speed or by impact) and the collider list.
TEST_F(CollisionConditionTest, ThresholdsAndColliderIdsChooseTheContactsThatCount)
{
    struct Case
    {
        const char* name;
        test::TextAttributes attributes;
        bool met;
    };
    const Case cases[] = {
        {"no threshold", {}, true},
        {"speed above both sides", {{"CollisionComparison", "Velocity"}, {"CollisionThreshold", "100000"}}, false},
        {"impact above both sides", {{"CollisionComparison", "Impact Force"}, {"CollisionThreshold", "100000"}}, false},
        {"empty collider ids: anything", {{"ColliderIDs", ""}}, true},
        {"the crate by id", {{"ColliderIDs", "@11"}}, true},
        {"ids of nothing", {{"ColliderIDs", "@999"}}, false},
        {"another crate, not touching", {{"ColliderIDs", "@12"}}, false},
        {"the crate excluded", {{"ExcludedObjectIDs", "@11"}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsObject* ground = floor();
        crate(0.f, 1.f, 11);
        crate(8.f, 30.f, 12); // still falling when the test ends
        std::vector<std::pair<const char*, std::string>> attributes{{"TargetObjectIDs", test::referenceText(ground)}};
        for (const auto& [name, value] : c.attributes)
            attributes.emplace_back(name, value);
        TriggerObject* trigger = addTrigger(CT_OBJECT_COLLISION, attributes);
        bool everMet = false;
        for (int i = 0; i < 40; ++i) {
            tick();
            everMet = everMet || condition(trigger)->isMet();
        }
        EXPECT_EQ(everMet, c.met);
        root()->removeAll();
        resetTriggerUpdateCounter();
    }
}

// Per object, each collider fires once when it first touches, however long it stays; a second
// crate landing later fires once more. The firing names the crate and the floor.
TEST_F(CollisionConditionTest, EachNewColliderFiresOncePerObject)
{
    PhysicsObject* ground = floor();
    PhysicsObject* early = crate(0.f, 0.8f, 11);
    PhysicsObject* late = crate(4.f, 12.f, 12);
    TriggerObject* trigger = addTrigger(CT_OBJECT_COLLISION, {{"TargetObjectIDs", test::referenceText(ground)},
                                                              {"CollisionAction", "Is Colliding"},
                                                              {"ApplyEventPerObject", "true"}});
    settle(25);
    ASSERT_EQ(firedFor(), std::vector<SceneObject*>{early});
    settle(150);
    EXPECT_EQ(firedFor(), (std::vector<SceneObject*>{early, late}));
    for (const test::RecordedFiring& f : test::recordedFirings())
        EXPECT_EQ(f.other, ground);
    EXPECT_TRUE(trigger->isConditionMet());
}

// A tripwire (id 7001, tag "Tripwire") touched by a second object that newly carries "Ground"
// ends the update: no firing for it, and the condition stays as it was.
TEST_F(CollisionConditionTest, ATripwireIgnoresANewColliderTaggedGround)
{
    struct Case
    {
        const char* name;
        s32 wireId;
        const char* wireTags;
        const char* lateTags;
        bool lateFires;
    };
    const Case cases[] = {
        {"tripwire and ground", ObjectCollisionCondition::TripwireTargetId, "Tripwire", "Ground", false},
        {"no ground tag", ObjectCollisionCondition::TripwireTargetId, "Tripwire", "", true},
        {"no tripwire tag", ObjectCollisionCondition::TripwireTargetId, "", "Ground", true},
        {"another id", 7002, "Tripwire", "Ground", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsObject* wire =
            box("Static", core::vector3df(0.f, -1.f, 0.f), core::vector3df(20.f, 1.f, 20.f), c.wireId, c.wireTags);
        PhysicsObject* early = crate(0.f, 0.8f, 11);
        PhysicsObject* late = crate(4.f, 4.f, 12, c.lateTags);
        TriggerObject* trigger = addTrigger(CT_OBJECT_COLLISION, {{"TargetObjectIDs", test::referenceText(wire)},
                                                                  {"CollisionAction", "Is Colliding"},
                                                                  {"ApplyEventPerObject", "true"}});
        settle(180);
        std::vector<SceneObject*> expected{early};
        if (c.lateFires)
            expected.push_back(late);
        EXPECT_EQ(firedFor(), expected);
        EXPECT_TRUE(condition(trigger)->isMet()) << "the early crate still rests on it";
        root()->removeAll();
        test::recordedFirings().clear();
        resetTriggerUpdateCounter();
    }
}

// A collider destroyed while it rests on the target, and a target destroyed, leave no record
// behind that a later update follows; a new crate (which may take the freed memory) is new.
TEST_F(CollisionConditionTest, DestroyedCollidersAndTargetsAreNeverFollowed)
{
    PhysicsObject* ground = floor();
    PhysicsObject* stand = box("Static", core::vector3df(30.f, -1.f, 0.f), core::vector3df(4.f, 1.f, 4.f), 91);
    PhysicsObject* doomed = crate(0.f, 0.8f, 11);
    crate(30.f, 0.8f, 13);
    TriggerObject* trigger = addTrigger(
        CT_OBJECT_COLLISION,
        {{"TargetObjectIDs", "@90,@91"}, {"CollisionAction", "Is Colliding"}, {"ApplyEventPerObject", "true"}});
    settle(30);
    ASSERT_EQ(test::recordedFirings().size(), 2u);
    ASSERT_EQ(condition(trigger)->getTargetRecordCount(), 2u);
    doomed->remove();
    tick();
    EXPECT_TRUE(condition(trigger)->getColliders(ground).empty());
    PhysicsObject* replacement = crate(0.f, 0.8f, 14);
    settle(30);
    ASSERT_EQ(test::recordedFirings().size(), 3u);
    EXPECT_EQ(test::recordedFirings().back().triggering, replacement);
    stand->remove();
    tick();
    EXPECT_EQ(condition(trigger)->getTargetRecordCount(), 1u);
    EXPECT_EQ(condition(trigger)->getColliders(ground), std::vector<SceneObject*>{replacement});
}

// A firing for one target that destroys its collider, itself listed in "ColliderIDs", leaves
// nothing stale for the next target's query.
TEST_F(CollisionConditionTest, AColliderDestroyedByAFiringIsNotAskedForByTheNextTarget)
{
    box("Static", core::vector3df(-5.f, -1.f, 0.f), core::vector3df(6.f, 1.f, 6.f), 90);
    box("Static", core::vector3df(5.f, -1.f, 0.f), core::vector3df(6.f, 1.f, 6.f), 91);
    crate(-5.f, 0.8f, 11);
    crate(5.f, 0.8f, 13);
    test::destroyOnFiring() = true;
    addTrigger(CT_OBJECT_COLLISION,
               {{"TargetObjectIDs", "@90,@91"}, {"ColliderIDs", "@11,@13"}, {"ApplyEventPerObject", "true"}});
    settle(30);
    ASSERT_EQ(test::recordedFirings().size(), 2u) << "both crates landed and fired";
    EXPECT_EQ(root()->getChildren().size(), 3u) << "the two floors and the trigger are left";
}

// What a level file keeps: "Is Colliding" writes no threshold and no comparison; a threshold
// that is not a finite number is refused with a line naming the trigger and the attribute.
TEST_F(CollisionConditionTest, SavedAttributesAndRefusedThresholds)
{
    TriggerObject* trigger =
        addTrigger(CT_OBJECT_COLLISION,
                   {{"TargetObjectIDs", "@90"}, {"CollisionComparison", "Impact Force"}, {"CollisionThreshold", "3"}});
    struct Case
    {
        const char* action;
        bool writesThreshold;
    };
    for (const Case& c : {Case{"On Collision", true}, Case{"Is Colliding", false}}) {
        SCOPED_TRACE(c.action);
        test::AttributeSetPtr in(createAttributeSet());
        in->addString("CollisionAction", c.action);
        condition(trigger)->deserializeAttributes(in.get(), nullptr);
        test::AttributeSetPtr out(createAttributeSet());
        condition(trigger)->serializeAttributes(out.get(), nullptr);
        EXPECT_EQ(out->existsAttribute("CollisionThreshold"), c.writesThreshold);
        EXPECT_EQ(out->existsAttribute("CollisionComparison"), c.writesThreshold);
        EXPECT_STREQ(out->getAttributeAsString("TargetObjectIDs").c_str(), "@90");
        std::unique_ptr<Condition> copy(condition(trigger)->clone(trigger));
        EXPECT_EQ(static_cast<ObjectCollisionCondition*>(copy.get())->getCollisionAction(),
                  condition(trigger)->getCollisionAction());
    }
    EXPECT_FLOAT_EQ(condition(trigger)->getCollisionThreshold(), 3.f) << "kept though not written";

    for (float bad : {NAN, INFINITY}) {
        testing::internal::CaptureStdout();
        test::AttributeSetPtr in(createAttributeSet());
        in->addFloat("CollisionThreshold", bad);
        condition(trigger)->deserializeAttributes(in.get(), nullptr);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_FLOAT_EQ(condition(trigger)->getCollisionThreshold(), 3.f);
        EXPECT_NE(out.find("Watcher_60: attribute \"CollisionThreshold\" is not a finite number"), std::string::npos)
            << out;
    }
}

// The extra log line names both objects, with their ids.
TEST_F(CollisionConditionTest, LogAdditionalInfoNamesColliderAndTarget)
{
    triggerLoggingEnabled = true;
    testing::internal::CaptureStdout();
    PhysicsObject* ground = floor();
    ground->setName("Ground");
    crate(0.f, 0.8f, 11)->setName("Crate");
    addTrigger(CT_OBJECT_COLLISION, {{"TargetObjectIDs", "@90"}, {"LogAdditionalInfo", "true"}});
    settle(30);
    triggerLoggingEnabled = false;
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("[Trigger] Watcher_60 - On Object Collision - Crate_11 collided with Ground_90"),
              std::string::npos)
        << out;
}

} // namespace
