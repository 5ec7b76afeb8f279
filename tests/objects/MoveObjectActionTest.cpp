// Moving objects from a trigger: eased paths, following, groups, the log line and the collision
// a running move takes from a body.
#include "objects/MoveObjectAction.h"
#include "core/attributes/AttributeSet.h"
#include "core/log/Log.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsServices.h"
#include "scene/SceneObjectFactory.h"
#include "triggers/TriggerEventInfo.h"

#include "triggers/TriggerTestLevel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace irr;

namespace {

// Puts plain nodes and physics bodies into a scene, builds a move action from text attributes and
// steps it by hand to see where the objects end up. A test adds its objects with node or crate,
// calls make to fill m_action, fires it in a frame of zero length, then calls tick with chosen
// frame lengths and reads the poses. No test steps the simulation, so a body's pose comes from the
// action alone. The action, its owner and the physics manager are shared state: make replaces the
// action, and a test that empties the scene has to make a new owner first.
class MoveObjectActionTest : public test::TriggerTestLevel
{
protected:
    void SetUp() override
    {
        TriggerTestLevel::SetUp();
        // Start from default services, and go back to them in TearDown, so that nothing set
        // through them passes from one test to the next.
        physicsServices() = PhysicsServices();
        m_physics = std::make_unique<PhysicsManager>();
        m_physics->setDispatcherThreads(0);
        ASSERT_TRUE(m_physics->init());
        registerPhysicsTypes(m_physics.get());
        registerMoveObjectAction();
        m_owner = addObject(nullptr, 900);
        m_owner->setName("Mover");
    }
    void TearDown() override
    {
        triggerLoggingEnabled = false;
        // The order matters: the action goes while its bodies and the physics manager still exist,
        // because destroying a running move gives a body its collision back. The nodes follow,
        // then the manager their bodies live in, and last the pointer to that manager is cleared.
        m_action.reset();
        root()->removeAll();
        m_physics.reset();
        setObjectPhysicsManager(nullptr);
        physicsServices() = PhysicsServices();
        TriggerTestLevel::TearDown();
    }
    // The absolute position is brought up to date here because the engine does not do so in
    // setPosition; without it a move would start from a stale place. The scene owns the node, so
    // the pointer dies with removeAll.
    SceneObject* node(s32 id, const core::vector3df& at, const char* name = "Node")
    {
        SceneObject* o = addObject(nullptr, id);
        o->setName(name);
        o->setPosition(at);
        o->updateAbsolutePosition();
        return o;
    }
    PhysicsObject* crate(s32 id, const core::vector3df& at,
                         const core::vector3df& extents = core::vector3df(0.5f, 0.5f, 0.5f))
    {
        auto* object = new PhysicsObject(root(), smgr(), id);
        // The parent took its own reference in the constructor. Dropping the creator's leaves the
        // scene as owner, so removing the node can free it.
        object->drop();
        test::AttributeSetPtr in(createAttributeSet());
        in->addEnum("PhysicsState", "Dynamic", physicsStateLiterals);
        // Extents are whole sizes: the default 0.5 cube reaches 0.25 to each side of its centre.
        in->addVector3d("BoxExtents", extents);
        in->addVector3d("Position", at);
        object->deserializeAttributes(in.get());
        return object;
    }
    // Read as a level file gives them: the poses as vectors, the rest as text.
    MoveObjectAction* make(test::TextAttributes attributes)
    {
        test::AttributeSetPtr in(createAttributeSet());
        for (const auto& [name, value] : attributes) {
            // Made anew for each attribute, so a text with fewer than three numbers leaves zeros
            // and not the values of the attribute before.
            core::vector3df v;
            const std::string n = name;
            if (n == "MoveDuration") {
                // strtof, like the %f below, also accepts "nan" and "inf", which is how a test can
                // hand the action values that are not finite.
                in->addFloat(name, std::strtof(value.c_str(), nullptr));
            } else if (n == "TargetPosition" || n == "TargetRotation" || n == "LocalRotation") {
                std::sscanf(value.c_str(), "%f, %f, %f", &v.X, &v.Y, &v.Z);
                in->addVector3d(name, v);
            } else {
                in->addString(name, value.c_str());
            }
        }
        // The new action is created first and the old one destroyed after, so a pointer from an
        // earlier make is dead from here on. If a move was still running, it ends here.
        m_action.reset(createAction(AT_MOVE_OBJECT, m_owner));
        m_action->deserializeAttributes(in.get(), nullptr);
        // A borrowed pointer: m_action keeps the ownership. It would be null if the factory
        // returned another kind of action.
        return dynamic_cast<MoveObjectAction*>(m_action.get());
    }
    // Fires in a tick of no length, so that the first step stays at the start.
    void fire()
    {
        // Objects are registered at each firing, so a test may add them before or after make, but
        // not after fire.
        registerAll();
        setFrameDelta(0.f);
        TriggerEventInfo event;
        m_action->execute(event);
    }
    void tick(float seconds)
    {
        // The length is set before the update because update takes no time argument. Two ticks of
        // 0.5 count as one second of the move.
        setFrameDelta(seconds);
        m_action->update();
    }

    // Declared ahead of m_action, so that even without TearDown the action would be destroyed
    // before the manager.
    std::unique_ptr<PhysicsManager> m_physics;
    std::unique_ptr<Action> m_action;
    // Owned by the scene. After root()->removeAll() it has to be set again before make, which
    // hands it to the new action.
    SceneObject* m_owner = nullptr;
};

// Compares axis by axis with an absolute tolerance of 0.001, which leaves room for float rounding
// over several steps.
void expectNear(const core::vector3df& actual, const core::vector3df& expected)
{
    EXPECT_NEAR(actual.X, expected.X, 1e-3f);
    EXPECT_NEAR(actual.Y, expected.Y, 1e-3f);
    EXPECT_NEAR(actual.Z, expected.Z, 1e-3f);
}

TEST_F(MoveObjectActionTest, AnEasedMoveIsHalfwayAfterHalfItsDurationAndAnInstantOneLeavesNoRecord)
{
    SceneObject* box = node(1, core::vector3df(0.f, 0.f, 0.f));
    MoveObjectAction* move = make({{"ObjectIDs", "1"},
                                   {"MoveMode", "Manual"},
                                   {"TargetPosition", "10, 4, 0"},
                                   {"TargetRotation", "0, 90, 0"},
                                   {"MoveDuration", "2"},
                                   {"EaseCurve", "Linear"}});
    fire();
    EXPECT_EQ(move->getRunningMoveCount(), 1u);
    // Two steps of 0.5 make 1 of the 2 seconds. With a linear curve that is a factor of 0.5: 10
    // becomes 5, 4 becomes 2 and the 90 degree turn stands at 45.
    tick(0.5f);
    tick(0.5f);
    expectNear(box->getAbsolutePosition(), core::vector3df(5.f, 2.f, 0.f));
    EXPECT_NEAR(box->getRotation().Y, 45.f, 1e-2f);
    // The last second completes the duration exactly: the object is on the target and its record
    // is gone in the same update.
    tick(1.f);
    expectNear(box->getAbsolutePosition(), core::vector3df(10.f, 4.f, 0.f));
    EXPECT_EQ(move->getRunningMoveCount(), 0u);

    // No duration: there in the firing itself.
    SceneObject* other = node(2, core::vector3df(0.f, 0.f, 0.f));
    move = make({{"ObjectIDs", "2"}, {"MoveMode", "Manual"}, {"TargetPosition", "-3, 0, 1"}, {"MoveDuration", "0"}});
    fire();
    expectNear(other->getAbsolutePosition(), core::vector3df(-3.f, 0.f, 1.f));
    EXPECT_EQ(move->getRunningMoveCount(), 0u);
    EXPECT_TRUE(move->getMoves().empty());
}

TEST_F(MoveObjectActionTest, AFollowingMoveChasesItsTargetAndAFixedOneKeepsTheFirstStepsPose)
{
    struct Case
    {
        const char* follow;
        float expectedX;
    };
    // The target stands at 4 when the move fires and at 8 afterwards. After 1 of 2 seconds the
    // following move is halfway to 8, at 4, while the fixed one is halfway to the old place, at 2.
    // No MoveMode is given, so the default mode is the one that reads TargetID.
    for (const Case& c : {Case{"true", 4.f}, Case{"false", 2.f}}) {
        SCOPED_TRACE(c.follow);
        // Both passes use the same ids, so the scene is emptied first. That takes the owner too,
        // hence the new one.
        root()->removeAll();
        m_owner = node(900, core::vector3df());
        SceneObject* box = node(1, core::vector3df());
        SceneObject* target = node(5, core::vector3df(4.f, 0.f, 0.f));
        make({{"ObjectIDs", "1"},
              {"TargetID", test::referenceText(target)},
              {"FollowTarget", c.follow},
              {"MoveDuration", "2"},
              {"EaseCurve", "Linear"}});
        fire();
        // Moved after the first step, which is when a fixed move has already taken its target
        // pose.
        target->setPosition(core::vector3df(8.f, 0.f, 0.f));
        target->updateAbsolutePosition();
        tick(1.f);
        EXPECT_NEAR(box->getAbsolutePosition().X, c.expectedX, 1e-3f);
    }
}

// The first object lands on the target at (10, 0, 0) and takes its 90 degree turn. The second
// stood 2 along X from it, and that offset turns too, so it ends up 2 along Z with X still 10.
// Collapsed, both end on the target itself.
TEST_F(MoveObjectActionTest, NamedObjectsMoveAsAGroupAroundTheFirstUnlessCollapsed)
{
    for (const char* collapse : {"false", "true"}) {
        SCOPED_TRACE(collapse);
        root()->removeAll();
        m_owner = node(900, core::vector3df());
        SceneObject* a = node(1, core::vector3df(0.f, 0.f, 0.f));
        SceneObject* b = node(2, core::vector3df(2.f, 0.f, 0.f));
        SceneObject* target = node(5, core::vector3df(10.f, 0.f, 0.f));
        target->setRotation(core::vector3df(0.f, 90.f, 0.f));
        target->updateAbsolutePosition();
        make({{"ObjectIDs", "1|2"},
              {"TargetID", test::referenceText(target)},
              {"MoveDuration", "0"},
              {"CollapseToTarget", collapse}});
        fire();
        expectNear(a->getAbsolutePosition(), core::vector3df(10.f, 0.f, 0.f));
        EXPECT_NEAR(b->getRotation().Y, 90.f, 1e-2f);
        if (std::string(collapse) == "true") {
            expectNear(b->getAbsolutePosition(), core::vector3df(10.f, 0.f, 0.f));
        } else {
            // The pair keeps its layout, turned with the first.
            EXPECT_NEAR(b->getAbsolutePosition().getDistanceFrom(a->getAbsolutePosition()), 2.f, 1e-3f);
            EXPECT_NEAR(b->getAbsolutePosition().X, 10.f, 1e-3f);
            // The sign of Z depends on the turning direction, which this test leaves open.
            EXPECT_NEAR(std::fabs(b->getAbsolutePosition().Z), 2.f, 1e-3f);
        }
    }
}

// Truncation goes towards zero: 10.6 is logged as 10, where rounding would give 11, and -3.2 as
// -3, where rounding down would give -4. The object appears as its name and id joined by an
// underscore.
TEST_F(MoveObjectActionTest, TheLogLineNamesTheObjectAndTheTruncatedPose)
{
    node(12, core::vector3df(), "Crate");
    make({{"ObjectIDs", "12"},
          {"MoveMode", "Manual"},
          {"TargetPosition", "10.6, 2, -3.2"},
          {"TargetRotation", "0, 90, 0"},
          {"MoveDuration", "0"}});
    triggerLoggingEnabled = true;
    // Capturing starts right before the firing, so the text holds what the move prints and nothing
    // from building the action.
    testing::internal::CaptureStdout();
    fire();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Crate_12 - Position: {10, 2, -3}, Rotation: {0, 90, 0}"), std::string::npos) << out;
}

TEST_F(MoveObjectActionTest, AStoppedMoveGivesItsBodyTheCollisionBack)
{
    // How the move ends: its own finish, the owner's reset, or the action going away.
    enum End
    {
        Finish,
        Abandon,
        Destroy
    };
    for (const char* flag : {"DisableColWhileMoving", "CollideTriggersWhileMoving"})
        for (End end : {Finish, Abandon, Destroy}) {
            SCOPED_TRACE(std::string(flag) + " " + std::to_string(end));
            // Bodies of earlier passes stay in the scene, so each pass needs its own id. The two
            // flag names are 21 and 26 characters long, which gives 240 to 242 and 290 to 292.
            const s32 id = static_cast<s32>(30 + 10 * std::strlen(flag) + end);
            PhysicsObject* body = crate(id, core::vector3df(0.f, 5.f, 0.f));
            make({{"ObjectIDs", std::to_string(id)},
                  {"MoveMode", "Manual"},
                  {"TargetPosition", "0, 9, 0"},
                  {"MoveDuration", "2"},
                  {"DisableColWhileMoving", "true"},
                  {flag, "true"}});
            fire();
            const bool triggersOnly = std::string(flag) == "CollideTriggersWhileMoving";
            // In the second flag's passes both flags are on and the triggers-only one wins: the
            // body still meets triggers and its counter stays 0. With DisableColWhileMoving alone
            // the counter rises to 1, and the end of the move has to take it back to 0.
            EXPECT_EQ(body->getCollideOnlyTriggers(), triggersOnly);
            EXPECT_EQ(body->getCollidableCounter(), triggersOnly ? 0 : 1);
            if (end == Finish)
                tick(2.f);
            else if (end == Abandon)
                m_action->abandon();
            else
                m_action.reset();
            EXPECT_FALSE(body->getCollideOnlyTriggers());
            EXPECT_EQ(body->getCollidableCounter(), 0);
        }
}

TEST_F(MoveObjectActionTest, NonFiniteDurationsAndPosesAreRefusedAndLogged)
{
    testing::internal::CaptureStdout();
    MoveObjectAction* move = make({{"ObjectIDs", "1"},
                                   {"MoveMode", "Manual"},
                                   {"MoveDuration", "nan"},
                                   {"TargetPosition", "inf, 0, 0"},
                                   {"LocalRotation", "0, nan, 0"}});
    testing::internal::CaptureStderr();
    const std::string out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    // A refused duration leaves the default of 1 second in place.
    EXPECT_FLOAT_EQ(move->getMoveDuration(), 1.f);
    for (const char* attribute : {"MoveDuration", "TargetPosition", "LocalRotation"})
        EXPECT_NE(out.find(attribute), std::string::npos) << attribute << "\n" << out;
    EXPECT_NE(out.find("Mover"), std::string::npos) << out;

    // Added after make, which shows that the ids are looked up no sooner than the firing.
    SceneObject* box = node(1, core::vector3df(1.f, 1.f, 1.f));
    fire();
    tick(1.f);
    // The refused target leaves the zero vector, so the box goes from (1, 1, 1) to the origin
    // within the default second.
    expectNear(box->getAbsolutePosition(), core::vector3df(0.f, 0.f, 0.f));
}

TEST_F(MoveObjectActionTest, ACancelledMoveStopsWhereItIsWithItsCollisionBack)
{
    PhysicsObject* body = crate(40, core::vector3df(0.f, 5.f, 0.f));
    MoveObjectAction* move = make({{"ObjectIDs", "40"},
                                   {"MoveMode", "Manual"},
                                   {"TargetPosition", "10, 5, 0"},
                                   {"MoveDuration", "2"},
                                   {"EaseCurve", "Linear"},
                                   {"DisableColWhileMoving", "true"},
                                   {"StopOnTriggerCancelled", "true"}});
    fire();
    tick(1.f);
    EXPECT_NEAR(body->getPhysicsPosition().X, 5.f, 1e-3f);
    setFrameDelta(0.f);
    // Cancelled halfway, at X 5 of 10. The later tick would carry a running move to 10, so an
    // unchanged 5 proves that it stopped there instead of finishing or going back.
    move->cancel();
    EXPECT_EQ(move->getRunningMoveCount(), 0u);
    EXPECT_EQ(body->getCollidableCounter(), 0);
    tick(1.f);
    EXPECT_NEAR(body->getPhysicsPosition().X, 5.f, 1e-3f);
}

TEST_F(MoveObjectActionTest, AContactMoveWithoutATriggeringObjectFacesAlongTheEventNormal)
{
    SceneObject* box = node(1, core::vector3df());
    make({{"ObjectIDs", "1"}, {"MoveMode", "Contact"}, {"MoveDuration", "0"}});
    registerAll();
    TriggerEventInfo event;
    event.position = core::vector3df(3.f, 1.f, -2.f);
    // Deliberately not of unit length: the direction alone counts. Facing along +X is a yaw of 90
    // degrees, as yaw 0 looks along +Z.
    event.normal = core::vector3df(2.f, 0.f, 0.f);
    m_action->execute(event);
    expectNear(box->getAbsolutePosition(), event.position);
    EXPECT_NEAR(box->getRotation().Y, 90.f, 1e-2f);
}

// A solid pad gives its own surface: centre 0 plus half of 0.5 puts the top at 0.25, whatever the
// contact point says. A pad that collides with triggers alone gives no such surface, so the point
// is moved back along the normal by the separation: 1.2 - 0.5 = 0.7.
TEST_F(MoveObjectActionTest, AContactMoveLandsOnTheTriggeringBodysSurfaceElseBacksOffTheSeparation)
{
    for (bool triggersOnly : {false, true}) {
        SCOPED_TRACE(triggersOnly);
        root()->removeAll();
        m_owner = node(900, core::vector3df());
        PhysicsObject* pad = crate(50, core::vector3df(0.f, 0.f, 0.f));
        pad->setCollideOnlyTriggers(triggersOnly);
        SceneObject* box = node(1, core::vector3df(0.f, 10.f, 0.f));
        make({{"ObjectIDs", "1"}, {"MoveMode", "Contact"}, {"MoveDuration", "0"}});
        registerAll();
        TriggerEventInfo event(pad);
        ASSERT_EQ(event.triggeringObject, pad);
        // A contact point a little off the surface, as contact reports give them.
        event.position = core::vector3df(0.f, 1.2f, 0.f);
        event.normal = core::vector3df(0.f, 1.f, 0.f);
        event.separation = 0.5f;
        m_action->execute(event);
        const f32 top = pad->getPhysicsPosition().Y + pad->getBoxExtents().Y * 0.5f;
        EXPECT_NEAR(box->getAbsolutePosition().Y, triggersOnly ? 0.7f : top, 1e-3f);
    }
}

TEST_F(MoveObjectActionTest, ABottomMoveStandsTheObjectOnTheDestination)
{
    PhysicsObject* body = crate(60, core::vector3df(0.f, 5.f, 0.f), core::vector3df(1.f, 2.f, 1.f));
    // Taken from the bounding box before the move. The check that it is above 0 keeps an empty box
    // from passing, since then the centre would simply sit on the target.
    const f32 half = body->getBoundingBox().getExtent().Y * 0.5f;
    make({{"ObjectIDs", "60"},
          {"MoveMode", "Manual"},
          {"TargetPosition", "4, 0, 0"},
          {"MoveDuration", "0"},
          {"MoveBottomNotCenter", "true"}});
    fire();
    EXPECT_GT(half, 0.f);
    expectNear(body->getPhysicsPosition(), core::vector3df(4.f, half, 0.f));
}

// A reset move takes no target and no time: after the firing the body has a respawn marker and no
// move is left running.
TEST_F(MoveObjectActionTest, AResetMoveSendsTheBodyBackToItsRespawnPoint)
{
    PhysicsObject* body = crate(70, core::vector3df(0.f, 5.f, 0.f));
    make({{"ObjectIDs", "70"}, {"MoveMode", "Reset"}});
    fire();
    EXPECT_NE(body->getRespawnMarker(), nullptr);
    EXPECT_EQ(static_cast<MoveObjectAction*>(m_action.get())->getRunningMoveCount(), 0u);
}

TEST_F(MoveObjectActionTest, OnlyObjectsCarryingTheRequiredTagsMove)
{
    SceneObject* plain = addTagged(nullptr, 1, "");
    SceneObject* tagged = addTagged(nullptr, 2, "Movable");
    make({{"ObjectIDs", "1|2"},
          {"MoveMode", "Manual"},
          {"TargetPosition", "0, 3, 0"},
          {"MoveDuration", "0"},
          {"EventRequiredTags", "Movable"},
          {"CollapseToTarget", "true"}});
    fire();
    EXPECT_NEAR(plain->getAbsolutePosition().Y, 0.f, 1e-3f);
    EXPECT_NEAR(tagged->getAbsolutePosition().Y, 3.f, 1e-3f);
}

TEST_F(MoveObjectActionTest, EachModeWritesItsOwnAttributesAndReadsThemBack)
{
    struct Case
    {
        const char* mode;
        std::vector<const char*> written;
        std::vector<const char*> absent;
    };
    const Case cases[] = {
        {"Reference Node", {"TargetID", "FollowTarget", "MoveDuration", "EaseCurve"}, {"TargetPosition"}},
        {"Manual", {"TargetPosition", "TargetRotation", "MoveDuration"}, {"TargetID", "FollowTarget"}},
        {"Reset", {"DropIfGrabbed", "LocalRotation"}, {"MoveDuration", "EaseCurve", "TargetPosition", "TargetID"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // The same full set goes into every mode, so an attribute missing from the output was left
        // out by the mode and not for want of a value.
        make({{"ObjectIDs", "1|2"},
              {"MoveMode", c.mode},
              {"TargetPosition", "1, 2, 3"},
              {"MoveDuration", "2.5"},
              {"EaseCurve", "Quad"},
              {"TargetID", "7"}});
        test::AttributeSetPtr out(createAttributeSet());
        m_action->serializeAttributes(out.get(), nullptr);
        for (const char* name : c.written)
            EXPECT_TRUE(out->existsAttribute(name)) << name;
        for (const char* name : c.absent)
            EXPECT_FALSE(out->existsAttribute(name)) << name;
        EXPECT_EQ(std::string(out->getAttributeAsString("MoveMode").c_str()), c.mode);

        std::unique_ptr<Action> copy(m_action->clone(m_owner));
        auto* read = dynamic_cast<MoveObjectAction*>(copy.get());
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->getMoveMode(), static_cast<MoveObjectAction*>(m_action.get())->getMoveMode());
        // Reset writes no duration: it takes none.
        EXPECT_FLOAT_EQ(read->getMoveDuration(), std::string(c.mode) == "Reset" ? 0.f : 2.5f);
    }
}

TEST_F(MoveObjectActionTest, AMoveWhoseObjectLeavesTheSceneEndsQuietly)
{
    PhysicsObject* body = crate(80, core::vector3df(0.f, 5.f, 0.f));
    MoveObjectAction* move = make({{"ObjectIDs", "80"},
                                   {"MoveMode", "Manual"},
                                   {"TargetPosition", "0, 9, 0"},
                                   {"MoveDuration", "2"},
                                   {"DisableColWhileMoving", "true"}});
    fire();
    // The scene may have held the last reference, so body is not touched again. The next update
    // has to notice the loss and drop the record, and the abandon after it finds nothing left to
    // restore.
    body->remove();
    tick(0.5f);
    EXPECT_EQ(move->getRunningMoveCount(), 0u);
    move->abandon();
}

} // namespace
