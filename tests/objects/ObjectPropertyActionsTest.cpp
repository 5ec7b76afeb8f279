/*
 * Exercises the actions that block player controls and change an object's properties, materials or
 * mesh, by building them from text attributes, firing them and reading the result off the scene
 * object, the joint or the input action map. The input fixture runs a real InputManager without
 * raw mice and with scripted controllers; the physics fixture runs a real PhysicsManager. Both
 * keep their actions in m_actions, so the raw pointers that the tests hold stay valid until that
 * vector is cleared. Both destroy the actions first in TearDown, while the manager the actions
 * work on still exists. The joint test has a fixture of its own and keeps its actions on the
 * stack.
 */
#include "objects/ObjectPropertyActions.h"
#include "core/attributes/AttributeSet.h"
#include "core/log/Log.h"
#include "input/InputActionMap.h"
#include "input/InputManager.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsServices.h"
#include "platform/input/RawMice.h"
#include "platform/input/ScriptedControllers.h"
#include "triggers/Condition.h"
#include "triggers/TriggerEventInfo.h"
#include "triggers/TriggerObject.h"
#include "triggers/TriggerSystem.h"

#include "JointTestSupport.h"
#include "triggers/TriggerTestLevel.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace irr;

namespace {

// Fixture for the player control actions. Its tests read one sample action, Jump, to see whether a
// block is in force.
class ObjectPropertyActionsTest : public test::TriggerTestLevel
{
protected:
    // Standard C++ has no zero-length arrays, so the empty driver list is one null entry that is
    // passed with a count of 0.
    static constexpr const hid::RawMouseDriver* kNoRawMice[1] = {nullptr};

    void SetUp() override
    {
        TriggerTestLevel::SetUp();
        registerObjectPropertyActions();
        // Replaced before InputManager::init runs, so the manager starts out with the empty list.
        hid::setRawMouseDrivers(kNoRawMice, 0);
        m_input = std::make_unique<InputManager>();
        m_input->init(device(), std::make_unique<hid::ScriptedControllers>());
        m_input->reset();
        // The instance is a borrowed pointer; m_input keeps the ownership, which is why TearDown
        // clears the instance before it frees the manager.
        InputManager::setInstance(m_input.get());
        // Blocks are counted, so each test has to start from zero for its own firings to add up.
        map()->clearBlocks();
    }
    void TearDown() override
    {
        // Must come before the input manager goes: an action that still holds blocks gives them
        // back to the action map when it is destroyed.
        m_actions.clear();
        InputManager::setInstance(nullptr);
        m_input.reset();
        hid::setRawMouseDrivers(nullptr, 0);
        TriggerTestLevel::TearDown();
    }

    InputActionMap* map() { return m_input->getActionMap(0, 0); }
    s32 jump() { return map()->findAction("Jump"); }
    bool jumpFree() { return map()->isActionUnblocked(jump()); }

    // Builds the action and returns a borrowed pointer, null if the created action is of another
    // type. m_actions owns it through a unique_ptr, so the pointer survives growth of the vector
    // and dies with m_actions.clear().
    PlayerControlsAction* controls(test::TextAttributes attributes)
    {
        m_actions.push_back(test::actionFromText(AT_PLAYER_CONTROLS, root_object(), attributes));
        return dynamic_cast<PlayerControlsAction*>(m_actions.back().get());
    }
    // Creates the owner on first use and then hands out the same object, so all actions of one
    // test share the owner with id 900.
    SceneObject* root_object()
    {
        if (!m_owner)
            m_owner = addObject(nullptr, 900);
        return m_owner;
    }
    // Fires with an empty event, without a triggering object; the control actions work on the
    // input manager's map and need none.
    static void fire(Action* action)
    {
        TriggerEventInfo event;
        action->execute(event);
    }
    static void undo(Action* action)
    {
        TriggerEventInfo event;
        action->reverse(event);
    }

    std::unique_ptr<InputManager> m_input;
    std::vector<std::unique_ptr<Action>> m_actions;
    SceneObject* m_owner = nullptr;
};

// Jump is free only while its block count is 0. Firing offA and offB brings it to 2, the first
// enabling firing to 1, which still blocks, and the second to 0.
TEST_F(ObjectPropertyActionsTest, TwoDisablingFiringsNeedTwoEnablingOnesAndResetClearsBoth)
{
    PlayerControlsAction* offA = controls({{"ToggleControlType", "Gameplay Controls"}, {"ControlEnabled", "false"}});
    PlayerControlsAction* offB = controls({{"ToggleControlType", "Gameplay Controls"}, {"ControlEnabled", "false"}});
    PlayerControlsAction* on = controls({{"ToggleControlType", "Gameplay Controls"}, {"ControlEnabled", "true"}});
    ASSERT_NE(offA, nullptr);
    ASSERT_TRUE(offA->canUndo());
    fire(offA);
    fire(offB);
    EXPECT_FALSE(jumpFree());
    fire(on);
    EXPECT_FALSE(jumpFree());
    fire(on);
    EXPECT_TRUE(jumpFree());

    // The undo gives a block back as an enabling firing does.
    fire(offA);
    undo(offA);
    EXPECT_TRUE(jumpFree());

    fire(offA);
    fire(offB);
    PlayerControlsAction* reset = controls({{"ToggleControlType", "Reset Controls"}});
    // Two blocks are outstanding here and one firing clears both, where an enabling firing would
    // take off just one.
    fire(reset);
    EXPECT_TRUE(jumpFree());
    undo(reset); // Reset Controls is not undone
    EXPECT_TRUE(jumpFree());
    // Blocks cleared by the reset are not given back a second time.
    EXPECT_EQ(offA->getHeldBlocks(), 0);
    // This block of offB is now the only one. If offA still counted the block it held before the
    // reset, abandoning it would take offB's block away and Jump would be free.
    fire(offB);
    offA->abandon();
    EXPECT_FALSE(jumpFree());
}

// An action remembers how many blocks it has placed itself, and that number decides how many it
// gives back when it is abandoned or destroyed.
TEST_F(ObjectPropertyActionsTest, HeldBlocksAreGivenBackWhenAbandonedOrDestroyed)
{
    PlayerControlsAction* off = controls({{"ToggleControlType", "Gameplay Controls"}, {"ControlEnabled", "false"}});
    fire(off);
    // Firing the same action again adds a second block instead of being ignored, and the single
    // abandon below has to return both.
    fire(off);
    EXPECT_EQ(off->getHeldBlocks(), 2);
    off->abandon();
    EXPECT_TRUE(jumpFree());
    EXPECT_EQ(off->getHeldBlocks(), 0);

    // A level that ends with controls off: its actions go with it and so do their blocks.
    fire(off);
    // Destroys the action, so off dangles from here on and must not be used again.
    m_actions.clear();
    EXPECT_TRUE(jumpFree());

    // Through the trigger that owns it: going back to the loaded state abandons the action.
    auto* trigger = new TriggerObject(root(), smgr(), 77);
    // Gives up the creation reference; the parent node holds its own, which keeps the trigger
    // alive until remove().
    trigger->drop();
    // Creates the action with its default attributes. None are set afterwards, so the block on
    // Jump seen below comes from the defaults.
    trigger->setOnTriggerEvent(AT_PLAYER_CONTROLS);
    Action* owned = trigger->getAction();
    ASSERT_NE(owned, nullptr);
    fire(owned);
    EXPECT_FALSE(jumpFree());
    trigger->resetToLoadedState();
    EXPECT_TRUE(jumpFree());
    // The reset kept the same action object, so the pointer can be fired again, and it has to
    // place a new block after having given up the old one.
    fire(owned);
    // Takes the trigger out of the scene while its action holds a block. Neither trigger nor owned
    // may be used after this.
    trigger->remove();
    EXPECT_TRUE(jumpFree());
}

TEST_F(ObjectPropertyActionsTest, SpecificControlAndCategoryBlockOnlyTheirActions)
{
    PlayerControlsAction* jumpOff =
        controls({{"ToggleControlType", "Specific Control"}, {"ControlName", "jump"}, {"ControlEnabled", "false"}});
    // The lookup ignores case: "jump" in the attributes gives the same index as "Jump" in the map.
    EXPECT_EQ(jumpOff->getControlIndex(), jump());
    fire(jumpOff);
    EXPECT_FALSE(jumpFree());
    EXPECT_TRUE(map()->isActionUnblocked(map()->findAction("Crouch")));
    undo(jumpOff);
    EXPECT_TRUE(jumpFree());

    // An unknown name finds no action: firing changes nothing and holds nothing.
    PlayerControlsAction* unknown =
        controls({{"ToggleControlType", "Specific Control"}, {"ControlName", "Fly"}, {"ControlEnabled", "false"}});
    // The index -1 stands for a name that the action map does not have.
    EXPECT_EQ(unknown->getControlIndex(), -1);
    fire(unknown);
    EXPECT_EQ(unknown->getHeldBlocks(), 0);

    // The attributes written name the control as the map spells it and read back the same.
    test::AttributeSetPtr out(createAttributeSet());
    jumpOff->serializeAttributes(out.get(), nullptr);
    EXPECT_EQ(std::string(out->getAttributeAsString("ControlName").c_str()), "Jump");
    // Only the attribute that belongs to the chosen control type is written, so a specific control
    // leaves no category behind.
    EXPECT_FALSE(out->existsAttribute("ControlCategory"));
    // The clone belongs to the caller and is not in m_actions, hence the local unique_ptr. It has
    // to resolve to the same control index as its source.
    std::unique_ptr<Action> copy(jumpOff->clone(root_object()));
    EXPECT_EQ(dynamic_cast<PlayerControlsAction*>(copy.get())->getControlIndex(), jump());
}

// Set Object Property on real physics objects.
class SetObjectPropertyTest : public test::TriggerTestLevel
{
protected:
    void SetUp() override
    {
        TriggerTestLevel::SetUp();
        physicsServices() = PhysicsServices();
        m_physics = std::make_unique<PhysicsManager>();
        m_physics->setDispatcherThreads(0);
        // A failed assertion leaves SetUp at once; GoogleTest then skips the test body but still
        // runs TearDown.
        ASSERT_TRUE(m_physics->init());
        registerPhysicsTypes(m_physics.get());
        registerObjectPropertyActions();
    }
    void TearDown() override
    {
        // The order matters: first the actions that refer to scene objects, then the objects
        // themselves, and only then the physics manager they were created with.
        m_actions.clear();
        root()->removeAll();
        m_physics.reset();
        setObjectPhysicsManager(nullptr);
        physicsServices() = PhysicsServices();
        TriggerTestLevel::TearDown();
    }
    // Makes a dynamic box and returns a borrowed pointer. The parent node owns it, the scene root
    // if none is given.
    PhysicsObject* crate(s32 id, scene::ISceneNode* parent = nullptr, f32 mass = 1.f)
    {
        auto* object = new PhysicsObject(parent ? parent : root(), smgr(), id);
        object->drop();
        test::AttributeSetPtr in(createAttributeSet());
        in->addEnum("PhysicsState", "Dynamic", physicsStateLiterals);
        in->addVector3d("BoxExtents", core::vector3df(0.5f, 0.5f, 0.5f));
        object->deserializeAttributes(in.get());
        // Comes after the attributes are read, so that the mass asked for by the test is the one
        // that stands.
        object->setMass(mass);
        return object;
    }
    // Builds a property action owned by m_actions. Attributes a test leaves out keep the action's
    // defaults, which several tests rely on, for example to have no targets.
    Action* property(test::TextAttributes attributes)
    {
        if (!m_owner)
            m_owner = addObject(nullptr, 900);
        m_actions.push_back(test::actionFromText(AT_SET_OBJECT_PROPERTY, m_owner, attributes));
        return m_actions.back().get();
    }
    void fire(Action* action, SceneObject* triggering = nullptr)
    {
        // Registers the objects made so far before the action looks up its target ids, so a test
        // may create objects and actions in either order.
        registerAll();
        TriggerEventInfo event;
        // Actions without target ids fall back on this object; it stays null for tests that name
        // their targets.
        event.triggeringObject = triggering;
        action->execute(event);
    }
    void undo(Action* action, SceneObject* triggering = nullptr)
    {
        TriggerEventInfo event;
        event.triggeringObject = triggering;
        action->reverse(event);
    }

    // Creates the owner on first use, like property() does, for the tests that build material and
    // mesh actions directly.
    SceneObject* root_owner()
    {
        if (!m_owner)
            m_owner = addObject(nullptr, 900);
        return m_owner;
    }

    std::unique_ptr<PhysicsManager> m_physics;
    std::vector<std::unique_ptr<Action>> m_actions;
    SceneObject* m_owner = nullptr;
};

TEST_F(SetObjectPropertyTest, MassOnTwoTargetsIsUndoneToTheOneRememberedNumber)
{
    PhysicsObject* a = crate(11, nullptr, 2.f);
    PhysicsObject* b = crate(12, nullptr, 5.f);
    // The bar separates the target ids, which are handled in the order given. The remembered mass
    // is therefore first 2 and then 5, and the undo writes 5 to both bodies.
    Action* heavy = property({{"ObjectIDs", "11|12"}, {"PropertyName", "Physics Property"},
                              {"PhysicsPropertyName", "Mass"}, {"PropertyValue", "9"}});
    ASSERT_TRUE(heavy->canUndo());
    fire(heavy);
    EXPECT_FLOAT_EQ(a->getMass(), 9.f);
    EXPECT_FLOAT_EQ(b->getMass(), 9.f);
    undo(heavy);
    // One remembered value: the mass of the last target changed.
    EXPECT_FLOAT_EQ(a->getMass(), 5.f);
    EXPECT_FLOAT_EQ(b->getMass(), 5.f);

    // A number that is not finite is refused; the value read before stands.
    Action* bad = property({{"ObjectIDs", "11"}, {"PropertyName", "Physics Property"},
                            {"PhysicsPropertyName", "Friction"}, {"PropertyValue", "0.25"}});
    // This second read carries nothing but PropertyValue. The target id and property name from the
    // first read stay in place, and so must the 0.25, because the new number is NaN.
    test::AttributeSetPtr in(createAttributeSet());
    in->addFloat("PropertyValue", std::numeric_limits<float>::quiet_NaN());
    bad->deserializeAttributes(in.get(), nullptr);
    fire(bad);
    EXPECT_FLOAT_EQ(a->getFriction(), 0.25f);
}

// A kinematic platform's load told to stop moving with it stays where it is in the world when
// the platform moves; the undo makes it ride along again. A dynamic body has no such setting.
TEST_F(SetObjectPropertyTest, ParentRelativeSwitchesWhetherAKinematicBodyRidesItsParent)
{
    SceneObject* platform = addObject(nullptr, 40);
    PhysicsObject* load = crate(41, platform);
    load->setKinematic(true, true);
    // The setting applies to kinematic bodies alone, so the test makes sure of the state before it
    // relies on it.
    ASSERT_EQ(load->getPhysicsState(), PS_KINEMATIC);
    Action* loose = property({{"ObjectIDs", "41"}, {"PropertyName", "Physics Property"},
                              {"PhysicsPropertyName", "Parent Relative"}, {"PropertyValue", "false"},
                              {"UndoOnTriggerRevert", "true"}});
    fire(loose);
    // The flag has the opposite sense of the property: it is true when the body does not follow
    // its parent. Parent Relative false sets it and the undo clears it.
    EXPECT_TRUE(load->getPropagatedFlag());
    platform->setPosition(core::vector3df(5.f, 0.f, 0.f));
    // The parent has to be updated before the child, because a node computes its absolute position
    // from the one its parent has stored.
    platform->updateAbsolutePosition();
    load->updateAbsolutePosition();
    EXPECT_NEAR(load->getAbsolutePosition().X, 0.f, 1e-4f) << "stays in the world";

    undo(loose);
    EXPECT_FALSE(load->getPropagatedFlag());
    // The load was joined again at world X 0 while the platform stood at 5, an offset of -5.
    // Moving the platform to 8 puts the load at 8 - 5 = 3.
    platform->setPosition(core::vector3df(8.f, 0.f, 0.f));
    platform->updateAbsolutePosition();
    load->updateAbsolutePosition();
    EXPECT_NEAR(load->getAbsolutePosition().X, 3.f, 1e-4f) << "rides the platform again from where it was";

    PhysicsObject* free = crate(42);
    Action* dynamic = property({{"ObjectIDs", "42"}, {"PropertyName", "Physics Property"},
                                {"PhysicsPropertyName", "Parent Relative"}, {"PropertyValue", "false"}});
    fire(dynamic);
    EXPECT_FALSE(free->getPropagatedFlag()) << "only a kinematic body";
}

// Covers both ways to find what to change: by id, which must also find an object that is already
// hidden, and by the triggering object when no ids are given.
TEST_F(SetObjectPropertyTest, VisibleReachesHiddenObjectsAndTheTriggeringObjectsRoot)
{
    PhysicsObject* hidden = crate(21);
    hidden->setVisible(false);
    Action* show = property({{"ObjectIDs", "21"}, {"PropertyName", "Visible"}, {"PropertyValue", "true"}});
    fire(show);
    EXPECT_TRUE(hidden->isVisible());

    // Without targets: the triggering object's physics root is hidden, and the undo shows it.
    PhysicsObject* body = crate(22);
    PhysicsObject* limb = crate(23, body);
    // Makes body the physics root of limb. The event names only limb, yet the action has to climb
    // to body and hide that.
    limb->setPhysicsParentObject(body);
    Action* hide = property({{"PropertyName", "Visible"}, {"PropertyValue", "false"}});
    fire(hide, limb);
    EXPECT_FALSE(body->isVisible());
    undo(hide, limb);
    EXPECT_TRUE(body->isVisible());
}

TEST_F(SetObjectPropertyTest, ParentIsNeverTheTargetOrBelowIt)
{
    PhysicsObject* box = crate(31);
    SceneObject* child = addObject(box, 32);
    SceneObject* grandchild = addObject(child, 33);
    SceneObject* shelf = addObject(nullptr, 34);
    const struct
    {
        const char* parent;
        scene::ISceneNode* expected;
    } cases[] = {
        {"31", root()},  // the target itself
        {"33", root()},  // a descendant: a loop cut off the scene
        {"34", shelf},   // a plain object
        {"999", root()}, // unresolved, no class object: the scene root
    };
    // The cases share one box, so each starts from the parent the last one left. The third moves
    // it to the shelf, which means the last has to bring it back to the root.
    for (const auto& c : cases) {
        Action* move = property({{"ObjectIDs", "31"}, {"PropertyName", "Parent"}, {"ParentObjectID", c.parent}});
        fire(move);
        EXPECT_EQ(box->getParent(), c.expected) << c.parent;
        // Checks that whatever happens to the box, the nodes below it keep their own links.
        EXPECT_EQ(grandchild->getParent(), child);
    }
}

// Whether an undo is offered follows from the property chosen and, for Physics Property, from the
// physics property as well. Nothing is fired here.
TEST_F(SetObjectPropertyTest, UndoIsOfferedExceptForJointsRespawnAndCloneVelocity)
{
    const struct
    {
        const char* property;
        const char* physics;
        bool undo;
    } cases[] = {
        {"Visible", "", true},
        {"Physics Property", "Restitution", true},
        {"Physics Property", "Respawn Position", false},
        {"Physics Property", "Clone Velocity", false},
        {"Physics Joint", "", false},
    };
    for (const auto& c : cases) {
        Action* action = property({{"PropertyName", c.property}, {"PhysicsPropertyName", c.physics}});
        EXPECT_EQ(action->canUndo(), c.undo) << c.property << " " << c.physics;
        // What is written reads back the same.
        std::unique_ptr<Action> copy(action->clone(m_owner));
        // The clone has to carry over both names, since canUndo() depends on them. Its owner
        // m_owner exists by now because property() creates it.
        EXPECT_EQ(copy->canUndo(), c.undo);
    }
}

// A scene object with three materials of its own.
class ThreeMaterialObject : public SceneObject
{
public:
    ThreeMaterialObject(scene::ISceneNode* parent, scene::ISceneManager* smgr, s32 id) : SceneObject(parent, smgr, id) {}
    // The count is the only limit on offer: getMaterial() indexes the array unchecked, so an
    // action has to compare its index with this before it asks for a material.
    u32 getMaterialCount() const override { return 3; }
    video::SMaterial& getMaterial(u32 i) override { return materials[i]; }
    video::SMaterial materials[3];
};

// With ApplyToAllMaterials the index plays no part. Without it one material changes if the index
// lies in 0 to 2, and none does for -1, 3 or 5.
TEST_F(SetObjectPropertyTest, ChangeMaterialTouchesOnlyMaterialsThatExist)
{
    auto* lamp = new ThreeMaterialObject(root(), smgr(), 41);
    lamp->drop();
    const video::SColor red(255, 255, 0, 0);
    const struct
    {
        const char* all;
        const char* index;
        bool changed[3];
    } cases[] = {
        {"true", "0", {true, true, true}},
        {"false", "1", {false, true, false}},
        {"false", "-1", {false, false, false}}, // negative: nothing, like past the count
        {"false", "3", {false, false, false}},
        {"false", "5", {false, false, false}},
    };
    for (const auto& c : cases) {
        // All three go back to white before each case, so a red material can only come from the
        // action of that case.
        for (video::SMaterial& m : lamp->materials)
            m.DiffuseColor = video::SColor(255, 255, 255, 255);
        m_actions.push_back(test::actionFromText(AT_CHANGE_MATERIAL, root_owner(),
                                                 {{"ObjectIDs", "41"},
                                                  {"ApplyToAllMaterials", c.all},
                                                  {"MaterialIndex", c.index},
                                                  {"MaterialAction", "Set Diffuse Color"}}));
        test::AttributeSetPtr colour(createAttributeSet());
        colour->addColor("NewColor", red);
        // Adds the colour in a second read, as a typed value instead of text; the attributes read
        // before it keep their values.
        m_actions.back()->deserializeAttributes(colour.get(), nullptr);
        fire(m_actions.back().get());
        for (u32 i = 0; i < 3; ++i)
            EXPECT_EQ(lamp->materials[i].DiffuseColor == red, c.changed[i]) << c.all << " " << c.index << " " << i;
    }

    // The triggering object is changed too, before the targets.
    m_actions.push_back(test::actionFromText(AT_CHANGE_MATERIAL, root_owner(),
                                             {{"MaterialAction", "Toggle ZWrite"}, {"NewValue", "false"}}));
    // No ids are given, so the lamp is reached as the triggering object alone. Neither
    // ApplyToAllMaterials nor MaterialIndex is set, and the last material still changes.
    fire(m_actions.back().get(), lamp);
    EXPECT_FALSE(lamp->materials[2].ZWriteEnable);
}

// A file name is kept only if it stays under Content. One that climbs out with ".." or starts at
// the file system root is read as an empty name.
TEST_F(SetObjectPropertyTest, PathsOutsideTheContentFolderNameNothing)
{
    auto* material = dynamic_cast<ChangeMaterialAction*>(
        test::actionFromText(AT_CHANGE_MATERIAL, root_owner(),
                             {{"MaterialAction", "Set Texture"},
                              {"PreloadAssets", "false"},
                              {"NewTextureFileName1", "Content/Textures/Gate.png"},
                              {"NewTextureFileName2", "../../etc/passwd"},
                              {"NewTextureFileName3", "/abs/Bad.png"}})
            .release());
    // release() gave up the ownership so that the pointer could be cast to its own type; m_actions
    // takes it over again here.
    m_actions.emplace_back(material);
    ASSERT_NE(material, nullptr);
    // Texture attributes count from 1 and the getter from 0, so NewTextureFileName1 is index 0.
    EXPECT_STREQ(material->getTextureFileName(0).c_str(), "Content/Textures/Gate.png");
    EXPECT_TRUE(material->getTextureFileName(1).empty());
    EXPECT_TRUE(material->getTextureFileName(2).empty());

    auto* mesh = dynamic_cast<ChangeMeshAction*>(
        test::actionFromText(AT_CHANGE_MESH, root_owner(), {{"ObjectID", "51"}, {"NewMeshFileName", "../Other.b3d"}})
            .release());
    m_actions.emplace_back(mesh);
    EXPECT_TRUE(mesh->getNewMeshFileName().empty());

    // A target that is no physics object keeps what it had.
    addObject(nullptr, 51);
    // Object 51 was added after the action had been built; fire() registers it first, so the
    // action finds it by id now.
    fire(mesh);
    EXPECT_EQ(mesh->getTarget()->getID(), 51);
}

using PropertyJointTest = objtest::JointFixture;

TEST_F(PropertyJointTest, PhysicsJointSwitchesTheJointAndItsBreakLimits)
{
    box(1, core::vector3df(0, 0, 0));
    box(2, core::vector3df(3, 0, 0));
    JointObject* hinge = built("Fixed", [](io::IAttributes* a) { a->addFloat("BreakForce", 50.0f); });
    ASSERT_TRUE(hinge->getJointEnabled());
    // The joint is the action's owner here and the triggering object below. No target ids are set,
    // so the event leads the action to it.
    SetObjectPropertyAction release(hinge);
    io::IAttributes* off = attributes();
    off->addString("PropertyName", "Physics Joint");
    off->addBool("JointEnabled", false);
    // Replaces the limit of 50 that the joint was built with, in the same firing that disables the
    // joint.
    off->addFloat("JointBreakForce", 80.0f);
    release.deserializeAttributes(off, nullptr);
    TriggerEventInfo event;
    event.triggeringObject = hinge;
    release.execute(event);
    EXPECT_FALSE(hinge->getJointEnabled());
    EXPECT_FLOAT_EQ(hinge->getBreakForce(), 80.0f);
    EXPECT_FALSE(release.canUndo());

    // Sets no break force, so the action keeps its negative default. The joint's limit goes from
    // 50 to 80 with the first action and stays at 80 with this one.
    SetObjectPropertyAction enable(hinge);
    io::IAttributes* on = attributes();
    on->addString("PropertyName", "Physics Joint");
    on->addBool("JointEnabled", true);
    enable.deserializeAttributes(on, nullptr);
    enable.execute(event);
    EXPECT_TRUE(hinge->getJointEnabled());
    EXPECT_FLOAT_EQ(hinge->getBreakForce(), 80.0f) << "a negative limit keeps the joint's own";
}

TEST_F(SetObjectPropertyTest, TexturesAreLookedUpAtOnceOnlyWhenPreloadedOrTheVariableHolds)
{
    registerTriggerTypes();
    // The variable holds 0, and the conditions below compare it with -1 and 5. This test never
    // calls fire(), so it has to register its objects itself.
    addVariable(nullptr, 61, "Lamps", 0.f);
    registerAll();
    const struct
    {
        const char* preload;
        const char* compareValue;
        bool loaded;
    } cases[] = {
        {"true", "5", true},   // preloading
        {"false", "-1", true}, // the owner's variable condition holds: 0 > -1
        {"false", "5", false}, // it does not
    };
    for (const auto& c : cases) {
        auto* owner = new TriggerObject(root(), smgr(), -1);
        owner->drop();
        owner->setTriggerCondition(CT_VARIABLE_CONDITION);
        test::AttributeSetPtr condition(createAttributeSet());
        condition->addString("VariableID", "61");
        condition->addString("CompareAction", "Greater Than");
        condition->addString("CompareValue", c.compareValue);
        // The condition must be complete before the action is built: nothing fires in this test,
        // so the texture can only be looked up while the action reads its attributes.
        owner->getCondition()->deserializeAttributes(condition.get(), nullptr);
        auto* material = dynamic_cast<ChangeMaterialAction*>(
            test::actionFromText(AT_CHANGE_MATERIAL, owner,
                                 {{"MaterialAction", "Set Texture"},
                                  {"PreloadAssets", c.preload},
                                  {"NewTextureFileName1", "Content/GUI/Alert.png"}})
                .release());
        m_actions.emplace_back(material);
        EXPECT_EQ(material->getTexture(0) != nullptr, c.loaded) << c.preload << " " << c.compareValue;
    }
}

} // namespace
