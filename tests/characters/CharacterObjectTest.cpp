/*
 * Checks a character's life outside its movement: how it is made, loaded, set up, cloned, found by
 * name and removed. Much of the work is put off, and the tests follow that path: a call leaves a
 * request or a queue entry, and firing the shared pre-tick event or calling OnAnimate carries it
 * out. Contacts are dispatched by hand, so no physics step has to bring bodies together. Several
 * tests put lambdas into shared service objects or change the shared run state, and they must put
 * these back before their local variables go.
 */
#include "CharacterTestSupport.h"

#include "characters/CharacterMotor.h"
#include "characters/CharacterServices.h"
#include "core/RunState.h"
#include "core/attributes/AttributeSet.h"
#include "levels/LevelObjectRegistry.h"
#include "navigation/WaypointObject.h"
#include "physics/PhysicsServices.h"
#include "platform/physics/PxRigidActor.h"
#include "scene/ClassObject.h"
#include "scene/DataObject.h"
#include "scene/SceneObjectFactory.h"
#include "scene/SceneServices.h"
#include "triggers/TriggerEventInfo.h"

#include <IMeshSceneNode.h>

using namespace irr;

namespace {

class CharacterObjectTest : public chartest::CharacterFixture
{
protected:
    // Gravity is off and the default place is 10 along x, so the box stays where it is put and
    // contacts come from touch alone.
    PhysicsObject* box(const char* state, const core::vector3df& at = core::vector3df(10, 0, 0))
    {
        return load([&](io::IAttributes* a) {
            a->addEnum("PhysicsState", state, physicsStateLiterals);
            a->addVector3d("BoxExtents", core::vector3df(1, 1, 1));
            a->addVector3d("Position", at);
            a->addBool("DisableGravity", true);
        });
    }
    // Dispatches the contact once from each side, because each object keeps its own list of what
    // it touches and the tests look at both.
    static void touch(PhysicsObject* a, PhysicsObject* b)
    {
        CollisionInfo info;
        info.touching = true;
        info.strength = 1.0f;
        physicsServices().dispatchContact(a, b, info);
        physicsServices().dispatchContact(b, a, info);
    }
};

TEST_F(CharacterObjectTest, AStaticCharacterIsMadeKinematicWithAnEmptyCapsule)
{
    // Made directly, without loading any attributes, so the checks below see what the constructor
    // alone sets up.
    auto* character = new CharacterObject(smgr()->getRootSceneNode(), smgr(), 7);
    EXPECT_EQ(character->getPhysicsState(), PS_KINEMATIC);
    EXPECT_EQ(character->getPhysicsUserData()->requestedState, PS_KINEMATIC);
    EXPECT_EQ(character->getBoundType(), BT_CAPSULE);
    // The qualified name asks for the base class's radius, past any version the character has of
    // its own.
    EXPECT_EQ(character->PhysicsObject::getRadius(), 0.0f);
    EXPECT_EQ(character->getHeight(), 0.0f);
    EXPECT_EQ(character->getPhysicsUserData()->owner, character);
    EXPECT_EQ(character->getTypeId(), SOT_CHARACTER);
    EXPECT_TRUE(character->isCharacter());
    // A sideways hit is not recorded until one happens.
    EXPECT_EQ(character->getSideHitRecord().Y, CharacterObject::NoSideHit);
    EXPECT_TRUE(isTypeDerived(SOT_CHARACTER, SOT_PHYSICS));
    // The parent's reference goes first and the creator's after it, so the pointer stays valid
    // until the second call.
    character->remove();
    character->drop();
}

TEST_F(CharacterObjectTest, TheFactoryMakesCharactersByIdAndName)
{
    (new SceneObjectFactory(smgr()))->drop();
    // The test gave up its reference to the factory at once, so this call works only if the scene
    // manager keeps the factory itself. The node is made by name, and its type id is checked
    // below.
    scene::ISceneNode* made = smgr()->addSceneNode("CharacterObject", smgr()->getRootSceneNode());
    ASSERT_NE(made, nullptr);
    EXPECT_NE(dynamic_cast<CharacterObject*>(made), nullptr);
    EXPECT_EQ(made->getType(), static_cast<scene::ESCENE_NODE_TYPE>(SOT_CHARACTER));
}

TEST_F(CharacterObjectTest, AnimationEventsOfOthersWaitForTheNextPreTick)
{
    CharacterObject* character = loadCharacter();
    // Asking outside the pre-tick only marks the events as pending; the next pre-tick clears the
    // mark.
    character->requestAnimationEvents();
    EXPECT_TRUE(character->areAnimationEventsPending());
    runState().preTick.fire();
    EXPECT_FALSE(character->areAnimationEventsPending());
}

TEST_F(CharacterObjectTest, TheCharacterLeavesThePreTickEventWhenItDies)
{
    CharacterObject* character = loadCharacter();
    // Compared with the count before the removal, so the check does not depend on how many
    // characters exist.
    const std::size_t before = CharacterObject::allCharacters().size();
    character->remove();
    EXPECT_EQ(CharacterObject::allCharacters().size(), before - 1);
    // Nothing of it is reached any more.
    runState().preTick.fire();
}

// Each case fires the pre-tick twice: once with a fresh contact, when everything is kept, and once
// after the contacts were cleared, when the object is forgotten unless it is a sleeping dynamic
// body.
TEST_F(CharacterObjectTest, AnObjectThatStopsTouchingIsForgottenUnlessItSleeps)
{
    struct Case
    {
        const char* label;
        const char* state;
        bool sleeping;
        bool forgotten;
        bool groundContact;
    } cases[] = {
        {"kinematic", "Kinematic", false, true, false},
        {"awake dynamic", "Dynamic", false, true, false},
        {"sleeping dynamic", "Dynamic", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CharacterObject* character = loadCharacter();
        PhysicsObject* other = box(c.state);
        touch(character, other);
        ASSERT_TRUE(character->isTouching(other));
        // Still touching in this tick: kept, and a solid object is ground.
        runState().preTick.fire();
        EXPECT_TRUE(character->isTouching(other));
        // Only the kinematic box counts as ground; a dynamic one is touched but gives no ground
        // contact, awake or not.
        EXPECT_EQ(character->hasGroundContact(), std::string(c.state) == "Kinematic");
        if (c.sleeping)
            other->getRigidDynamic()->putToSleep();
        // Cleared on both sides, so that neither object brings a fresh contact into the second
        // pre-tick.
        character->clearContacts();
        other->clearContacts();
        runState().preTick.fire();
        // Both lists have to agree. If only one side forgot the other, it would go on listing an
        // object that no longer lists it.
        EXPECT_EQ(character->isTouching(other), !c.forgotten);
        EXPECT_EQ(other->isTouching(character), !c.forgotten);
        EXPECT_EQ(character->hasGroundContact(), c.groundContact);
        character->remove();
        other->remove();
    }
}

TEST_F(CharacterObjectTest, QueuedMovesAreAppliedAtThePreTick)
{
    CharacterObject* character = loadCharacter();
    // The rotation is only queued here and takes effect when the pre-tick fires.
    character->teleportRotation(core::vector3df(0, 90, 0));
    runState().preTick.fire();
    EXPECT_NEAR(character->getRotation().Y, 90.0f, 0.01f);
}

// A negative delta becomes 0 and a long one is cut to a ceiling. The held key swaps in the higher
// ceiling and changes nothing else: 0.1 passes unchanged with it, and -1 still gives 0.
TEST_F(CharacterObjectTest, TheFrameDeltaIsClampedAndTheSlowKeyOnlyLiftsTheCeiling)
{
    struct Case
    {
        bool slowKey;
        float delta, expected;
    } cases[] = {{false, 0.01f, 0.01f}, {false, 0.5f, CharacterObject::MaxFrameDelta},
                 {false, 0.0f, 0.0f},   {false, -1.0f, 0.0f},
                 {true, 0.1f, 0.1f},    {true, 0.5f, CharacterObject::SlowKeyFrameDelta},
                 {true, -1.0f, 0.0f}};
    for (const Case& c : cases) {
        // The game answers the key only in developer mode.
        characterServices().slowClockKeyHeld = [&] { return c.slowKey; };
        EXPECT_FLOAT_EQ(CharacterObject::clampedFrameDelta(c.delta), c.expected) << c.slowKey << " " << c.delta;
    }
    // The last lambda refers to this test's local variables and the services are shared, so it
    // must not stay behind after the test returns.
    characterServices() = CharacterServices();
}

TEST_F(CharacterObjectTest, ClonesCopyMembersAtRunTimeAndAttributesWhileBaking)
{
    for (bool running : {true, false}) {
        SCOPED_TRACE(running ? "running" : "baking");
        // Set before loading, so that the source and its clone are both made in the same mode.
        runState().runtimeActive = running;
        CharacterObject* source = loadCharacter([](io::IAttributes* a) {
            a->addInt("Id", 31);
            a->addFloat("WalkSpeed", 9.0f);
            a->addVector3d("ControllerExtents", {2, 1, 4});
            a->addString("Targets", "#Food");
            a->addString("StrafeLeftAnimName", "SideStep");
            a->addEnum("PathBehavior", "Flee", pathBehaviorLiterals);
        });
        auto* copy = dynamic_cast<CharacterObject*>(source->clone());
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->getID(), 31);
        EXPECT_EQ(copy->getParent(), source->getParent());
        EXPECT_FLOAT_EQ(copy->getWalkSpeed(), 9.0f);
        // The extents {2, 1, 4} are adjusted on loading. The footprint takes the larger of 2 and 4
        // both ways, and the height of 1 is raised to 4.01, just above that width.
        EXPECT_TRUE(copy->getControllerSize().equals({4, 4.01f, 4}, 0.0001f));
        EXPECT_EQ(copy->getTargetSelectors().size(), source->getTargetSelectors().size());
        EXPECT_STREQ(copy->getAnimationName(CAS_STRAFE_LEFT).c_str(), "SideStep");
        EXPECT_EQ(copy->getPathBehavior(), 7);
        // A controller of its own while running; none while baking.
        if (running)
            EXPECT_TRUE(copy->getController() && copy->getController() != source->getController());
        else
            EXPECT_EQ(copy->getController(), nullptr);
        source->remove();
        copy->remove();
    }
    // The run state is shared and the last round left it on baking, so it is switched back.
    runState().runtimeActive = true;
}

} // namespace

namespace {

TEST_F(CharacterObjectTest, TheRegistryFindsACharacterThatShowsAMeshByName)
{
    LevelObjectRegistry registry;
    // Has to be in place before the characters load, because loading is what puts them on the
    // registry's lists.
    sceneServices().addToTypeLists = [&](SceneObject* object, s32 type) { registry.addToTypeLists(object, type); };
    // The bare character is loaded first, so a search that simply took the first matching name
    // would return it and fail the test.
    CharacterObject* bare = loadCharacter([](io::IAttributes* a) { a->addString("Name", "Ann"); });
    CharacterObject* shown = loadCharacter([](io::IAttributes* a) { a->addString("Name", "Ann"); });
    // The child's name is what makes the second character count as showing a mesh; the node itself
    // is empty.
    smgr()->addEmptySceneNode(shown)->setName("MeshNode");
    // The lambda refers to the local registry, so it is taken out once both characters are listed.
    sceneServices().addToTypeLists = nullptr;
    ASSERT_EQ(registry.getKindList(LevelObjectRegistry::Characters).size(), 2u);
    EXPECT_EQ(registry.findCharacterByName("Ann"), shown);
    EXPECT_EQ(registry.findCharacterByName("Bob"), nullptr);
    EXPECT_EQ(registry.findCharacterByName(nullptr), nullptr);
    // The characters are still in the scene while the registry goes at the end of this test, so
    // they are taken off its lists by hand.
    registry.removeFromTypeLists(bare, SOT_CHARACTER);
    registry.removeFromTypeLists(shown, SOT_CHARACTER);
}

} // namespace

namespace {

TEST_F(CharacterObjectTest, TheSetUpRunsAtTheFirstAnimationAfterALoadOrAReset)
{
    CharacterObject* character = loadCharacter();
    // A physics object without bounds below the character, there to be found when the set-up
    // collects the children.
    PhysicsObject* child =
        load([](io::IAttributes* a) { a->addEnum("BoundType", "None", boundTypeLiterals); }, character);
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(character->isSetupRequested());
    character->OnAnimate(16);
    EXPECT_FALSE(character->isSetupRequested());
    // The character and the physics object below it.
    EXPECT_EQ(character->getChildrenCacheSize(), 2u);
    // A reset must ask for the set-up again without running it; the next OnAnimate runs it, as
    // after a load.
    character->resetToLoadedState();
    EXPECT_TRUE(character->isSetupRequested());
    character->OnAnimate(32);
    EXPECT_FALSE(character->isSetupRequested());
}

} // namespace

namespace {

TEST_F(CharacterObjectTest, TheFootstepDecalComesFromTheClassDataInsideTheContentFolder)
{
    struct Case
    {
        const char* path;
        const char* kept;
        bool logged;
    } cases[] = {{"Content/Meshes/Crate_D.dds", "Content/Meshes/Crate_D.dds", false},
                 {"../../outside/decal.dds", "", true},
                 {nullptr, "", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path ? c.path : "no path");
        // The class object is the parent of both the data object and the character, which is how
        // the character gets at the data. The parent's reference keeps each of them alive after
        // its drop.
        auto* cls = new ClassObject(smgr()->getRootSceneNode(), smgr(), 40);
        cls->drop();
        auto* data = new DataObject(cls, smgr(), 9100);
        data->drop();
        if (c.path)
            data->getDefinitionCopy()->addString("FootstepDecalPath", c.path);
        auto* character = new CharacterObject(cls, smgr(), 41);
        character->drop();
        character->setName("Stomper");
        // Run after the data and the character are in place, so that the rebuilt registry takes
        // them in.
        cls->rebuildRegistry();
        // The capture starts right before the animation call, since the set-up reads the path
        // there and reports it if it is refused.
        testing::internal::CaptureStdout();
        character->OnAnimate(16);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_STREQ(character->getFootstepDecalPath().c_str(), c.kept);
        // Only a path that leads out of the content folder is reported. A missing one gives the
        // same empty result without a word.
        EXPECT_EQ(printed.find("FootstepDecalPath") != std::string::npos, c.logged) << printed;
        cls->remove();
    }
}

} // namespace

namespace {

TEST_F(CharacterObjectTest, AMeshThatComesLaterStandsOnTheControllersFoot)
{
    CharacterObject* character = loadCharacter([](io::IAttributes* a) {
        a->addVector3d("ControllerExtents", {0.8f, 1.8f, 0.8f});
        a->addVector3d("MeshOffset", {0.0f, 0.2f, 0.0f});
    });
    // Made after the attributes were read, as a mesh loaded on a job is.
    scene::ISceneNode* mesh = smgr()->addCubeSceneNode(1.0f, character);
    mesh->setName("MeshNode");
    character->OnAnimate(16);
    // The foot lies half the controller's height below its centre: 1.8 / 2 = 0.9. With the mesh
    // offset of 0.2 the mesh stands at 0.2 - 0.9 = -0.7.
    EXPECT_TRUE(mesh->getPosition().equals({0.0f, 0.2f - 0.9f, 0.0f}, 0.0001f)) << mesh->getPosition().Y;
    // The character's box is where its mesh stands, not where the mesh was made.
    EXPECT_NEAR(character->getBoundingBox().MinEdge.Y, 0.2f - 0.9f - 0.5f, 0.0001f);
    // The cube has an edge of 1, so its box reaches 0.5 to either side of -0.7, from -1.2 to -0.2.
    EXPECT_NEAR(character->getBoundingBox().MaxEdge.Y, 0.2f - 0.9f + 0.5f, 0.0001f);
    // A flattened node counts as unscaled.
    character->setScale({1.0f, 0.0f, 1.0f});
    // A height scale of 0 cannot be divided by, so it is taken as 1 and the mesh stays at -0.7.
    character->applyMeshOffset();
    EXPECT_NEAR(mesh->getPosition().Y, 0.2f - 0.9f, 0.0001f);
    // The parent's scale also stretches a child's position, so the distance to the foot is divided
    // by it: 0.9 / 2 = 0.45, which gives -0.25. The offset of 0.2 is not divided.
    character->setScale({1.0f, 2.0f, 1.0f});
    character->applyMeshOffset();
    EXPECT_NEAR(mesh->getPosition().Y, 0.2f - 0.45f, 0.0001f);
}

} // namespace

namespace {

TEST_F(CharacterObjectTest, QueuedArrivalsRunInOrderAtThePreTickEvenWhenOneEndsTheCharacter)
{
    CharacterObject* character = loadCharacter();
    auto* first = new WaypointObject(smgr()->getRootSceneNode(), smgr(), 51);
    first->drop();
    auto* second = new WaypointObject(smgr()->getRootSceneNode(), smgr(), 52);
    second->drop();
    std::vector<std::pair<SceneObject*, SceneObject*>> arrivals;
    // Takes the place of the game's event runner, notes each arrival with the object that caused
    // it, and lets the second one remove the character while its queue is still being worked
    // through.
    waypointServices().runEvents = [&](SceneObject* waypoint, TriggerEventInfo& event, const bool*) {
        arrivals.emplace_back(waypoint, event.triggeringObject);
        // The second arrival's events take the character out of the level.
        if (waypoint == second)
            character->remove();
    };
    character->queueWaypointArrival(first);
    character->queueWaypointArrival(second);
    // Queueing alone must run nothing.
    EXPECT_TRUE(arrivals.empty());
    runState().preTick.fire();
    // The lambda refers to local variables, so it is taken out before they go.
    waypointServices().runEvents = nullptr;
    ASSERT_EQ(arrivals.size(), 2u);
    EXPECT_EQ(arrivals[0].first, first);
    EXPECT_EQ(arrivals[1].first, second);
    // The character has been removed by now, so its pointer is only compared, never followed.
    EXPECT_EQ(arrivals[0].second, character);
    EXPECT_TRUE(CharacterObject::allCharacters().empty());
}

} // namespace
