// The Custom Logic routines that act on the physical world, over real Bullet: flavour tags from
// a lure list, a trigger stretched between two points, the aim cone, sauce splats through a
// real decal manager, and fake collisions.
#include "core/Random.h"
#include "gameplay/CustomLogicAction.h"
#include "physics/PhysicsServices.h"
#include "scene/ClassObject.h"
#include "scene/SceneSearch.h"
#include "scene/Tags.h"
#include "scene/VariableObject.h"
#include "triggers/MotionTestLevel.h"
#include "visuals/DecalManager.h"
#include "visuals/DecalObject.h"
#include "visuals/GrassObject.h"

#include <IGeometryCreator.h>
#include <IMeshBuffer.h>
#include <IMeshSceneNode.h>
#include <ISceneManager.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace irr;
using core::vector3df;

namespace {

// Base fixture of the tests that need a level. SetUp drops its own reference to the owner trigger,
// so the scene graph keeps it alive and m_owner is good only until the root's children are
// removed. The actions are owned by m_actions instead, whatever happens to the scene.
class CustomLogicWorldTest : public test::MotionTestLevel
{
protected:
    void SetUp() override
    {
        MotionTestLevel::SetUp();
        registerCustomLogicAction();
        m_owner = new TriggerObject(root(), smgr(), 1);
        m_owner->drop();
        m_owner->setName("Logic");
    }
    void TearDown() override
    {
        // The actions were built on m_owner, so they go first, before the base class takes the
        // level down.
        m_actions.clear();
        MotionTestLevel::TearDown();
    }
    // Builds an action from attribute text and hands back a borrowed pointer. Growing m_actions
    // moves the unique_ptrs but not the actions they own, so pointers from earlier calls stay good
    // until the vector is cleared.
    CustomLogicAction* logic(test::TextAttributes attributes)
    {
        m_actions.push_back(test::actionFromText(AT_CUSTOM_LOGIC, m_owner, attributes));
        return static_cast<CustomLogicAction*>(m_actions.back().get());
    }
    // Calls execute directly, so a test need not bring a trigger's conditions about first.
    void fire(Action* action)
    {
        TriggerEventInfo event(nullptr);
        action->execute(event);
    }
    // Precondition: a SceneObject with this id is in the scene, as the lookup's result is used
    // unchecked.
    std::string tagsOf(s32 id) const { return static_cast<SceneObject*>(smgr()->getSceneNodeFromId(id))->getTags(); }

    TriggerObject* m_owner = nullptr;
    std::vector<std::unique_ptr<Action>> m_actions;
};

TEST_F(CustomLogicWorldTest, LureFlavorAppliesTheMostCommonTagOrStinkyOnATie)
{
    struct Case
    {
        const char* lureTags[3];
        bool stinky;
        const char* expected;
    };
    // In the first two rows Sweet is on two lures and Spicy on one, so Sweet wins whatever the
    // flag says. In the last two no tag is on more than one lure, and with the flag set the tie
    // goes to Stinky.
    const Case cases[] = {
        {{"Sweet", "Spicy", "Sweet"}, false, "Sweet"},
        {{"Sweet", "Spicy", "Sweet"}, true, "Sweet"}, // no tie: Stinky only for ties
        {{"Sweet", "Spicy", "Stinky"}, true, "Stinky"},
        {{"Sweet", "Spicy", ""}, true, "Stinky"},
    };
    for (const Case& c : cases) {
        // The same seed for each case, so that a random choice, if one is made, does not depend on
        // the cases before.
        seedRandom(7);
        // Clears the nodes of the case before, so that ids 11 to 13, 21, 22 and 30 can be used
        // again. The owner trigger goes with them, which is why it is made anew.
        root()->removeAll();
        m_owner = new TriggerObject(root(), smgr(), 1);
        m_owner->drop();
        for (int i = 0; i < 3; ++i)
            addTagged(root(), 11 + i, c.lureTags[i]);
        addTagged(root(), 21, "Trap");
        addTagged(root(), 22, "Trap");
        VariableObject* lure = addVariable(root(), 30, "Lure", 0.f);
        lure->setVariableType(VT_OBJECT_ID);
        registerAll();
        // One variable names all three lures: as an object id variable it takes a comma-separated
        // list.
        lure->setValueFromText(L"11,12,13");
        // The tag list has stray blanks around its commas on purpose, and the targets are chosen
        // by tag, so "#Trap" stands for both 21 and 22.
        CustomLogicAction* action = logic({{"CustomLogic", "Apply lure flavor to traps."},
                                           {"LureVariableListID", "30"},
                                           {"LureTagList", " Sweet, Spicy , Stinky"},
                                           {"ApplyTagObjectIDs", "#Trap"},
                                           {"UseStinkyTag", c.stinky ? "true" : "false"}});
        fire(action);
        const s32 expected = getTagId(c.expected);
        for (s32 trap : {21, 22}) {
            const auto* object = static_cast<SceneObject*>(smgr()->getSceneNodeFromId(trap));
            EXPECT_TRUE(object->hasTag(expected) && object->hasTag(getTagId("Trap")))
                << c.lureTags[2] << " stinky " << c.stinky << ": " << object->getTags();
            // The new tag goes in front.
            EXPECT_EQ(tagsOf(trap).rfind(c.expected, 0), 0u) << tagsOf(trap);
        }
        // Tags go from the lures to the traps and not back.
        EXPECT_FALSE(static_cast<SceneObject*>(smgr()->getSceneNodeFromId(11))->hasTag(getTagId("Trap")));
        // The blanks are gone from the list for good.
        EXPECT_EQ(std::string(action->getLureTagList().c_str()), "Sweet,Spicy,Stinky");
        // Firing again finds the tag in place and leaves the text as it is.
        const std::string before = tagsOf(21);
        fire(action);
        EXPECT_EQ(tagsOf(21), before);
    }
}

TEST_F(CustomLogicWorldTest, LureFlavorWithoutAnyTaggedLureChangesNothing)
{
    // "Bland" is not in the LureTagList below, so no listed tag is found on the lure and the trap
    // must keep its text exactly.
    addTagged(root(), 11, "Bland");
    addTagged(root(), 21, "Trap");
    VariableObject* lure = addVariable(root(), 30, "Lure", 0.f);
    lure->setVariableType(VT_OBJECT_ID);
    registerAll();
    lure->setValueFromText(L"11");
    fire(logic({{"CustomLogic", "Apply lure flavor to traps."},
                {"LureVariableListID", "30"},
                {"LureTagList", "Sweet,Spicy"},
                {"ApplyTagObjectIDs", "#Trap"}}));
    EXPECT_EQ(tagsOf(21), "Trap");
}

TEST_F(CustomLogicWorldTest, ForwardingATriggersTimerAndRespawningAClassObject)
{
    auto* timed = new TriggerObject(root(), smgr(), 45);
    timed->drop();
    test::AttributeSetPtr in(createAttributeSet());
    in->addFloat("MinimumTimeUntilMet", 3.f);
    timed->deserializeAttributes(in.get());
    // Serves two checks: its id is first passed as a TriggerObjectID, where the type does not fit,
    // and then as the ClassObjectID to respawn. It starts both hidden and without collision
    // because a respawn has to undo the two together.
    auto* hidden = new ClassObject(root(), smgr(), 46);
    hidden->drop();
    hidden->setVisible(false);
    hidden->setClassCollision(false);
    registerAll();
    fire(logic({{"CustomLogic", "Forward minimum until met timer on trigger."},
                {"TriggerObjectID", "45"},
                {"TimeToAdd", "2"}}));
    // The timer now stands at TimeToAdd, 2, which is still short of the minimum of 3 set above.
    EXPECT_FLOAT_EQ(timed->getPreCondTimer(), 2.f);
    // Not a trigger: nothing happens.
    fire(logic({{"CustomLogic", "Forward minimum until met timer on trigger."}, {"TriggerObjectID", "46"}}));
    EXPECT_FLOAT_EQ(timed->getPreCondTimer(), 2.f);

    fire(logic({{"CustomLogic", "Respawn ClassObject"}, {"ClassObjectID", "46"}}));
    EXPECT_TRUE(hidden->isVisible());
    EXPECT_TRUE(hidden->getClassCollision());
}

// A sauce splat lands where the source last touched, a tenth of a unit out along the contact
// normal, white for a source without a class, lit, tagged as a decal, for the action's decal
// duration. A source in water or a game without decals lays nothing;
// a static object that was hit takes no splat of its own.
TEST_F(CustomLogicWorldTest, ASauceSplatLandsWhereTheSourceLastTouched)
{
    PhysicsObject* ground = floor();
    // The action gets no source id among its attributes: it finds its source by this fixed id, so
    // the crate must carry it.
    PhysicsObject* source = crate(0.f, 0.5f, CustomLogicAction::kSauceSourceId, "InWater");
    registerAll();
    CollisionInfo contact;
    contact.position = vector3df(1.f, 0.f, 2.f);
    // The normal has length 3 so that a missing normalisation would show. Normalised, the splat
    // lies at (1, 0, 2) + 0.1 * (0, 1, 0) = (1, 0.1, 2); with the raw normal it would be at height
    // 0.3.
    contact.normal = vector3df(0.f, 3.f, 0.f);
    source->setLastContact(ground, contact);
    CustomLogicAction* sauce = logic({{"CustomLogic", "Spawn sauce decal."}});
    // Searches the scene afresh at each call, so the counts before and after a firing can be
    // compared.
    const auto splats = [this] {
        SceneNodeArray found;
        collectSceneNodesOfType(SOT_DECAL, found, root());
        return found;
    };
    fire(sauce); // in water, and no decal manager either
    source->setTags("");
    fire(sauce); // no decal manager
    EXPECT_EQ(splats().size(), 0u);

    DecalManager decals(smgr());
    // This hands out a pointer to a local object, so it has to be set back to null before the test
    // returns.
    setDecalManager(&decals);
    decals.prepareForLevel();
    scene::IMesh* plane = smgr()->getGeometryCreator()->createPlaneMesh({40.f, 40.f});
    ASSERT_TRUE(decals.addReceiver(smgr()->addMeshSceneNode(plane, root())));
    // The create call gave this test a reference of its own; the scene node holds another, so the
    // mesh lives on.
    plane->drop();
    // With a manager and a receiver now in place, the water tag is the one thing left that can
    // stop the splat.
    source->setTags("InWater");
    fire(sauce);
    EXPECT_EQ(splats().size(), 0u);
    source->setTags("");
    // Grass in the scene takes the splat's tint.
    auto* grass = new GrassObject(root(), smgr(), -1);
    grass->drop();
    fire(sauce);
    const SceneNodeArray made = splats();
    ASSERT_EQ(made.size(), 1u);
    auto* splat = static_cast<DecalObject*>(made[0]);
    ASSERT_EQ(grass->getColourSplats().size(), 1u);
    EXPECT_EQ(grass->getColourSplats()[0].decal, splat);
    EXPECT_EQ(grass->getColourSplats()[0].colour, 0xFFFFFFFFu);
    EXPECT_GT(grass->getColourSplats()[0].radius, 0.0f);
    EXPECT_TRUE(splat->getAbsolutePosition().equals(vector3df(1.f, 0.1f, 2.f), 1e-4f));
    EXPECT_EQ(splat->getParent(), root());
    EXPECT_EQ(splat->getColor(), 0xFFFFFFFFu);
    EXPECT_TRUE(splat->getLighting());
    EXPECT_FALSE(splat->isCutout());
    // The attributes above set no duration, so the action's own value is the one to compare with.
    EXPECT_EQ(splat->getLifetime(), sauce->getDecalDuration());
    EXPECT_TRUE(splat->hasTag(getTagId("Decal")));
    // Indices in the mesh show that the splat has triangles to draw and is not just an empty node.
    EXPECT_GT(splat->getMesh()->getMeshBuffer(0)->getIndexCount(), 0u);
    // The nodes and the manager's contents are cleared while the manager still exists and is still
    // the current one.
    root()->removeAll();
    decals.clear();
    setDecalManager(nullptr);
}

// Starts from a trigger turned 30 degrees about Y and scaled (1, 2, 3), so that a test can tell
// which values the stretch replaces and which it leaves.
class StretchTriggerTest : public CustomLogicWorldTest
{
protected:
    void SetUp() override
    {
        CustomLogicWorldTest::SetUp();
        floor();
        m_first = addObject(root(), 41);
        m_second = addObject(root(), 42);
        // A trigger that reads contacts, so that it has a bound shape once it ran.
        m_trigger = addTrigger(CT_OBJECT_INSIDE, {}, 43);
        m_trigger->setRotation(vector3df(0.f, 30.f, 0.f));
        m_trigger->setScale(vector3df(1.f, 2.f, 3.f));
        crate(0.f, 0.5f, 44);
        registerAll();
        // The shape comes only once the trigger has run, so the tick must follow registerAll().
        tick();
        // A fatal failure in SetUp keeps the test body from running, so no test gets to use
        // m_stretch while it is null.
        ASSERT_TRUE(m_trigger->hasPhysicsShape());
        m_stretch = logic({{"CustomLogic", "Stretch trigger between points."},
                           {"PointObjectID1", "41"},
                           {"PointObjectID2", "42"},
                           {"TriggerObjectID", "43"}});
    }
    void place(const vector3df& a, const vector3df& b)
    {
        m_first->setPosition(a);
        m_second->setPosition(b);
    }

    SceneObject* m_first = nullptr;
    SceneObject* m_second = nullptr;
    TriggerObject* m_trigger = nullptr;
    CustomLogicAction* m_stretch = nullptr;
};

TEST_F(StretchTriggerTest, SpansTheTwoPointsAndRebuildsItsShapeOnlyWhenItMoved)
{
    // The points are 10 apart along X at height 1. The X scale becomes 10, the centre (0, 1, 0)
    // and the yaw 0 in place of 30, while the Y and Z scales stay at 2 and 3.
    place(vector3df(-5.f, 1.f, 0.f), vector3df(5.f, 1.f, 0.f));
    fire(m_stretch);
    // Irrlicht caches the absolute transformation, so it is refreshed before being read.
    m_trigger->updateAbsolutePosition();
    EXPECT_FLOAT_EQ(m_trigger->getScale().X, 10.f);
    EXPECT_FLOAT_EQ(m_trigger->getScale().Y, 2.f);
    EXPECT_FLOAT_EQ(m_trigger->getScale().Z, 3.f);
    EXPECT_TRUE(m_trigger->getAbsolutePosition().equals(vector3df(0.f, 1.f, 0.f)));
    EXPECT_NEAR(m_trigger->getAbsoluteTransformation().getRotationDegrees().Y, 0.f, 1e-3f);
    EXPECT_TRUE(m_trigger->hasPhysicsShape());
    // Contacts gathered at the old place must not outlive the move.
    EXPECT_TRUE(m_trigger->getContactList().empty());

    // The same points again: nothing moved, so the trigger is not reset.
    m_trigger->latchConditionMet();
    fire(m_stretch);
    // A reset would have cleared the latch set just before the firing, so a condition still met
    // shows that the trigger was left alone.
    EXPECT_TRUE(m_trigger->isConditionMet());
}

TEST_F(StretchTriggerTest, PointsStraightAboveEachOtherKeepTheRotationAndOnePointChangesNothing)
{
    // With no horizontal offset there is no heading to work out, so the yaw of 30 has to stay. The
    // length is 6 and the centre (2, 3, 2).
    place(vector3df(2.f, 0.f, 2.f), vector3df(2.f, 6.f, 2.f));
    fire(m_stretch);
    m_trigger->updateAbsolutePosition();
    const vector3df rotation = m_trigger->getRotation();
    // Normalising a zero horizontal offset by dividing by its length would give values that are
    // not finite.
    EXPECT_TRUE(std::isfinite(rotation.X) && std::isfinite(rotation.Y) && std::isfinite(rotation.Z));
    EXPECT_NEAR(rotation.Y, 30.f, 1e-3f);
    EXPECT_FLOAT_EQ(m_trigger->getScale().X, 6.f);
    EXPECT_TRUE(m_trigger->getAbsolutePosition().equals(vector3df(2.f, 3.f, 2.f)));

    m_trigger->latchConditionMet();
    const core::matrix4 before = m_trigger->getAbsoluteTransformation();
    // Both points are the same, a length of 0. Applied as a scale it would flatten the trigger, so
    // the transformation must stay as it was, and the latch shows that no reset took place.
    place(vector3df(4.f, 4.f, 4.f), vector3df(4.f, 4.f, 4.f));
    fire(m_stretch);
    m_trigger->updateAbsolutePosition();
    EXPECT_TRUE(m_trigger->getAbsoluteTransformation().equals(before));
    EXPECT_TRUE(m_trigger->isConditionMet());
}

TEST(CustomLogicAimCone, AnObjectCentreCountsByItsAngleOffTheAim)
{
    const vector3df start(0.f, 0.f, 0.f);
    const vector3df aim(0.f, 0.f, 1.f);
    // A point 40 units from the origin, turned off the +Z aim in the XZ plane: off(3) is about
    // (2.09, 0, 39.95).
    auto off = [](f32 degrees) {
        const f32 r = degrees * core::DEGTORAD;
        return vector3df(std::sin(r), 0.f, std::cos(r)) * 40.f;
    };
    EXPECT_TRUE(CustomLogicAction::isWithinAimCone(start, aim, off(3.f), 6.f));
    EXPECT_FALSE(CustomLogicAction::isWithinAimCone(start, aim, off(10.f), 6.f));
    // Straight down an aim whose unit vector's dot product with itself rounds above 1.
    vector3df skew;
    bool found = false;
    // Tries directions until one shows the rounding. Scaling by 17 and normalising again mimics
    // the direction from the start, here the origin, to an object on the aim. The loop stops at
    // the first hit, so skew keeps that direction.
    for (int i = 1; i < 1000 && !found; ++i) {
        skew = vector3df(0.3f * i, 0.7f, 0.11f * i).normalize();
        vector3df again = skew * 17.f;
        again.normalize();
        found = skew.dotProduct(again) > 1.f;
    }
    // Without such a direction the check below would prove nothing. The arccosine of a value above
    // 1 is not a number and compares false with any limit, so an angle taken without clamping
    // would put an object dead on the aim outside the cone.
    ASSERT_TRUE(found);
    EXPECT_TRUE(CustomLogicAction::isWithinAimCone(start, skew, skew * 17.f, 0.5f));
}

// The crates stand 6 units apart, so a contact between them comes from the action and not from
// Bullet.
class FakeCollisionTest : public CustomLogicWorldTest
{
protected:
    void SetUp() override
    {
        CustomLogicWorldTest::SetUp();
        floor();
        m_a = crate(-3.f, 0.5f, 51);
        m_b = crate(3.f, 0.5f, 52);
        registerAll();
        m_fake = logic(
            {{"CustomLogic", "Fake collision event."}, {"CollisionObjectID1", "51"}, {"CollisionObjectID2", "52"}});
    }
    // One pre-tick as the frame runs it; whether each crate was told of the other.
    std::pair<bool, bool> preTick()
    {
        // The records are delivered by a pre-tick handler, so the contacts are read straight after
        // that event and before the running tick goes out.
        runState().preTick.fire();
        const auto touched = [](PhysicsObject* object, PhysicsObject* other) {
            const auto contacts = object->getContactsThisTick();
            return std::find(contacts.begin(), contacts.end(), other) != contacts.end();
        };
        std::pair<bool, bool> result{touched(m_a, m_b), touched(m_b, m_a)};
        runState().runningTick.fire();
        return result;
    }

    PhysicsObject* m_a = nullptr;
    PhysicsObject* m_b = nullptr;
    CustomLogicAction* m_fake = nullptr;
};

TEST_F(FakeCollisionTest, TwoFiringsDeliverOnTheNextTickAndTheSixthWithOneHandler)
{
    // Taken as a baseline, since the level may have handlers of its own.
    const auto handlers = runState().preTick.getHandlerCount();
    fire(m_fake);
    fire(m_fake);
    EXPECT_TRUE(m_fake->isTickHandlerRegistered());
    // Each firing leaves two records, so two firings make 4. The first tick delivers two of them,
    // ticks 2 to 5 none and the sixth the other two, after which the handler unregisters itself.
    EXPECT_EQ(m_fake->getPendingCollisionCount(), 4u);
    EXPECT_EQ(runState().preTick.getHandlerCount(), handlers + 1);

    EXPECT_EQ(preTick(), std::make_pair(true, true));
    EXPECT_EQ(m_fake->getPendingCollisionCount(), 2u);
    for (int tick = 2; tick <= 5; ++tick)
        EXPECT_EQ(preTick(), std::make_pair(false, false)) << tick;
    EXPECT_EQ(preTick(), std::make_pair(true, true));
    EXPECT_EQ(m_fake->getPendingCollisionCount(), 0u);
    EXPECT_FALSE(m_fake->isTickHandlerRegistered());
    EXPECT_EQ(runState().preTick.getHandlerCount(), handlers);
}

TEST_F(FakeCollisionTest, AnObjectRemovedWhileWaitingGetsNothingAndTheHandlerGoes)
{
    const auto handlers = runState().preTick.getHandlerCount();
    fire(m_fake);
    m_b->remove();
    m_b = nullptr;
    // Fires the event directly because the preTick() helper would read the contacts of m_b, which
    // is gone.
    runState().preTick.fire();
    EXPECT_TRUE(m_a->getContactsThisTick().empty());
    // With the tick above this makes seven, past the sixth, where the later records fall due.
    for (int tick = 0; tick < 6; ++tick)
        runState().preTick.fire();
    EXPECT_FALSE(m_fake->isTickHandlerRegistered());
    // An action that goes with a record still waiting takes its handler along.
    fire(logic({{"CustomLogic", "Fake collision event."}, {"CollisionObjectID1", "51"}, {"CollisionObjectID2", "51"}}));
    // The new action names crate 51 twice, since 52 no longer exists. The count is up by one only,
    // as the first action's handler has already gone.
    EXPECT_EQ(runState().preTick.getHandlerCount(), handlers + 1);
    // Destroys both actions, so m_fake must not be used after this.
    m_actions.clear();
    EXPECT_EQ(runState().preTick.getHandlerCount(), handlers);
}

} // namespace
