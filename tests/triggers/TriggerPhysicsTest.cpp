// A trigger's bound shape in a real physics scene: what falls into it is reported once.
#include "content/scene/SceneLoading.h"
#include "core/DeviceAccess.h"
#include "core/attributes/AttributeSet.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsServices.h"
#include "scene/SceneObjectFactory.h"
#include "scene/Tags.h"
#include "triggers/Action.h"
#include "triggers/Condition.h"
#include "triggers/ForceVolume.h"
#include "triggers/TriggerObject.h"
#include "triggers/TriggerSystem.h"

#include "triggers/TriggerTestLevel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace irr;

namespace {

// Runs triggers against a simulated physics scene and checks what they report about objects that
// fall into them, stay, leave or are destroyed. The fixture owns a fresh physics manager per test;
// the scene root owns the nodes, so the pointers the tests hold are borrowed. A test builds floor,
// crates and trigger, calls registerAll() once they exist, then repeats tick(). Contacts found by
// the physics step reach conditions and actions in the animation pass of the same tick. Firings
// are mostly counted by a variable that the trigger's action adds 1 to, so a repeated firing shows
// up as a larger number.
class TriggerPhysicsTest : public test::TriggerTestLevel
{
protected:
    // The base level comes first because root() and smgr() depend on it, and the services start
    // from defaults so nothing carries over from an earlier test. If init() fails, the assertion
    // leaves SetUp before the registrations and gtest skips the test body, but TearDown still
    // runs.
    void SetUp() override
    {
        TriggerTestLevel::SetUp();
        physicsServices() = PhysicsServices();
        m_physics = std::make_unique<PhysicsManager>();
        m_physics->setDispatcherThreads(0);
        ASSERT_TRUE(m_physics->init());
        registerPhysicsTypes(m_physics.get());
        PhysicsObject::installCollideHooks();
        registerTriggerTypes();
        resetTriggerUpdateCounter();
    }
    // Takes things down in the reverse order of use: the nodes go while the manager they were
    // simulated by still exists, then the manager, then the global pointer and services, and the
    // base level last. Leaving m_physics to the fixture's destructor would keep it alive past the
    // base TearDown.
    void TearDown() override
    {
        root()->removeAll();
        m_physics.reset();
        setObjectPhysicsManager(nullptr);
        physicsServices() = PhysicsServices();
        TriggerTestLevel::TearDown();
    }
    // The root's reference keeps the object alive after drop(), so the returned pointer is valid
    // until the object is removed or the root is cleared. Each box is made with ID -1; a test that
    // refers to one by ID has to call setID() itself.
    PhysicsObject* box(const char* state, const core::vector3df& at, const core::vector3df& extents)
    {
        auto* object = new PhysicsObject(root(), smgr(), -1);
        object->drop();
        test::AttributeSetPtr in(createAttributeSet());
        in->addEnum("PhysicsState", state, physicsStateLiterals);
        in->addVector3d("BoxExtents", extents);
        in->addVector3d("Position", at);
        object->deserializeAttributes(in.get());
        return object;
    }
    // One running update: the physics step, then the scene's animation pass.
    void tick()
    {
        // The order matters: the step's results are fetched before the nodes animate, so triggers
        // see this step's contacts and not the previous ones.
        m_physics->accumulateStep(globalPhysicsStep);
        m_physics->beginSimulation();
        m_physics->fetchSimulation(true);
        countTriggerRunningUpdate();
        // The scene advances by the same amount as the physics step, which keeps both in pace. The
        // time given to OnAnimate stays 0.
        setFrameDelta(globalPhysicsStep);
        root()->OnAnimate(0);
    }

    // Owned here, while registerPhysicsTypes() receives only the raw pointer; TearDown must
    // therefore clear the global one as well.
    std::unique_ptr<PhysicsManager> m_physics;
};

TEST_F(TriggerPhysicsTest, ACrateFallingIntoATriggerBoxFiresItOnce)
{
    VariableObject* entered = addVariable(nullptr, 50, "Entered", 0.f);
    box("Static", core::vector3df(0.f, -1.5f, 0.f), core::vector3df(20.f, 1.f, 20.f));
    PhysicsObject* crate = box("Dynamic", core::vector3df(0.f, 8.f, 0.f), core::vector3df(0.5f, 0.5f, 0.5f));
    auto* zone = new TriggerObject(root(), smgr(), 7);
    zone->drop();
    zone->setName("Zone");
    // A unit box scaled by 4 reaches from -2 to 2 on each axis. The crate starts at height 8, well
    // outside, and the check for Y below 2 further down is the top of this box.
    zone->setScale(core::vector3df(4.f, 4.f, 4.f));
    zone->setTriggerCondition(CT_OBJECT_INSIDE);
    // The event type is chosen before getAction() is used, since the attributes read below belong
    // to the change-variable action.
    zone->setOnTriggerEvent(AT_CHANGE_VARIABLE);
    test::AttributeSetPtr in(createAttributeSet());
    in->addString("ObjectIDs", test::referenceText(entered).c_str());
    in->addString("VariableAction", "Add");
    in->addString("VariableValue", "1");
    zone->getAction()->deserializeAttributes(in.get(), nullptr);
    registerAll();

    for (int i = 0; i < 5; ++i)
        tick();
    ASSERT_TRUE(zone->hasPhysicsShape());
    EXPECT_EQ(entered->getValue(), 0.f) << "nothing inside yet";
    // Long enough for the crate to fall, settle and then stay for many updates, so an action fired
    // on each met update would leave a value far above 1.
    for (int i = 0; i < 240; ++i)
        tick();
    EXPECT_LT(crate->getAbsolutePosition().Y, 2.f) << "the crate came to rest inside the box";
    EXPECT_EQ(entered->getValue(), 1.f) << "entered once, stayed inside";
    EXPECT_TRUE(zone->isConditionMet());
    // The floor's centre at -1.5 also lies within the box, yet the list holds one entry: the
    // static floor is not counted.
    EXPECT_EQ(zone->getContactList().size(), 1u);
    crate->remove();
    // No tick runs between the removal and this check, so the removal itself has to clear the
    // entry.
    EXPECT_TRUE(zone->getContactList().empty()) << "a destroyed object leaves the trigger's lists";
}

// Cylinder and convex shapes take their size from the trigger: a crate that lands two units
// off the centre is inside a trigger of radius 3, never inside the unit mesh it was made from.
// A convex shape whose mesh is missing builds nothing and sees nothing.
TEST_F(TriggerPhysicsTest, MeshShapedTriggersTakeTheirSizeAndFireOnce)
{
    struct Case
    {
        const char* boundType;
        const char* colMesh;
        core::vector3df scale;
        // Whether a shape is expected. It also decides the other results: a row that builds must
        // count 1 and list one contact, a row that doesn't must show 0 for both.
        bool builds;
    };
    // The cylinder keeps scale 1 and gets its size from Radius 3 and Height 4, while the convex
    // rows get theirs from the scale (3, 4, 3).
    const Case cases[] = {
        {"Cylinder", "", core::vector3df(1.f, 1.f, 1.f), true},
        {"Convex", "Content/Models/Editor/Cylinder.obj", core::vector3df(3.f, 4.f, 3.f), true},
        {"Convex", "Content/Models/Editor/NoSuchHull.obj", core::vector3df(3.f, 4.f, 3.f), false},
    };
    box("Static", core::vector3df(0.f, -1.5f, 0.f), core::vector3df(100.f, 1.f, 20.f));
    std::vector<TriggerObject*> zones;
    std::vector<VariableObject*> counts;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // The zones stand at x = -30, 0 and 30 and their crates at -28, 2 and 32. With a radius of
        // 3 no crate can reach a neighbour's zone, so each variable counts just its own trigger.
        const f32 x = -30.f + 30.f * static_cast<f32>(i);
        counts.push_back(addVariable(nullptr, 50 + static_cast<s32>(i), ("Entered" + std::to_string(i)).c_str(), 0.f));
        box("Dynamic", core::vector3df(x + 2.f, 8.f, 0.f), core::vector3df(0.5f, 0.5f, 0.5f));
        auto* zone = new TriggerObject(root(), smgr(), 7 + static_cast<s32>(i));
        zone->drop();
        test::AttributeSetPtr shape(createAttributeSet());
        shape->addVector3d("Position", core::vector3df(x, 0.f, 0.f));
        shape->addVector3d("Scale", cases[i].scale);
        shape->addString("BoundType", cases[i].boundType);
        shape->addFloat("Radius", 3.f);
        shape->addFloat("Height", 4.f);
        shape->addString("ColMeshFileName", cases[i].colMesh);
        zone->deserializeAttributes(shape.get());
        zone->setTriggerCondition(CT_OBJECT_INSIDE);
        zone->setOnTriggerEvent(AT_CHANGE_VARIABLE);
        test::AttributeSetPtr in(createAttributeSet());
        in->addString("ObjectIDs", test::referenceText(counts.back()).c_str());
        in->addString("VariableAction", "Add");
        in->addString("VariableValue", "1");
        zone->getAction()->deserializeAttributes(in.get(), nullptr);
        zones.push_back(zone);
    }
    registerAll();
    for (int i = 0; i < 300; ++i)
        tick();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(std::string(cases[i].boundType) + " " + cases[i].colMesh);
        EXPECT_EQ(zones[i]->hasPhysicsShape(), cases[i].builds);
        EXPECT_EQ(counts[i]->getValue(), cases[i].builds ? 1.f : 0.f);
        EXPECT_EQ(zones[i]->getContactList().size(), cases[i].builds ? 1u : 0u);
    }
}

// The water demo's pond, read from its level file with the real trigger system: the ball
// dropped from high up lands in the water and is tagged as in it.
TEST_F(TriggerPhysicsTest, TheWaterDemoPondTagsTheBallThatFallsIn)
{
    (new SceneObjectFactory(smgr()))->drop();
    setGameDevice(device());
    ASSERT_TRUE(loadScene("Content/Levels/WaterDemo.irr"));
    // The cast gives null both for a missing name and for a node of another type, so the assertion
    // below covers both.
    auto* ball = dynamic_cast<PhysicsObject*>(smgr()->getSceneNodeFromName("Bobber"));
    ASSERT_NE(ball, nullptr);
    registerAll();
    const s32 inWater = getTagId("InWater");
    bool tagged = false;
    // Stops at the first tagged update, so the height and the other tags are checked at the moment
    // the ball enters and not after it has settled.
    for (int i = 0; i < 600 && !tagged; ++i) {
        tick();
        tagged = ball->hasTag(inWater);
    }
    EXPECT_TRUE(tagged) << "the ball stopped at " << ball->getAbsolutePosition().Y;
    EXPECT_LT(ball->getAbsolutePosition().Y, 2.f);
    for (const char* tag : {"Elements", "PieceInWater", "Wet"})
        EXPECT_TRUE(ball->hasTag(getTagId(tag))) << tag << ": the liquid's tags join the ball's own";
    // The loaded nodes are cleared while the game device is still set; only then are the device
    // pointer and the loader released.
    smgr()->clear();
    setGameDevice(nullptr);
    releaseSceneLoader();
}

} // namespace

namespace {

// A trigger with a skin reads the skin's list while met: a crate resting inside keeps it met
// instead of leaving an empty list that unmet it every other update and fired it again.
TEST_F(TriggerPhysicsTest, ACreateSkinTriggerStaysMet)
{
    VariableObject* entered = addVariable(nullptr, 50, "Entered", 0.f);
    box("Static", core::vector3df(0.f, -1.5f, 0.f), core::vector3df(20.f, 1.f, 20.f));
    PhysicsObject* crate = box("Dynamic", core::vector3df(0.f, 8.f, 0.f), core::vector3df(0.5f, 0.5f, 0.5f));
    auto* zone = new TriggerObject(root(), smgr(), 7);
    zone->drop();
    zone->setScale(core::vector3df(4.f, 4.f, 4.f));
    test::AttributeSetPtr in(createAttributeSet());
    // Condition, action and skin settings are all read through the trigger's own attributes here,
    // as a level file would supply them.
    in->addString("TriggerCondition", conditionTypeLiterals[CT_OBJECT_INSIDE]);
    in->addString("OnTriggerEvent", actionTypeLiterals[AT_CHANGE_VARIABLE]);
    in->addBool("CreateSkin", true);
    in->addString("ObjectIDs", test::referenceText(entered).c_str());
    in->addString("VariableAction", "Add");
    in->addString("VariableValue", "1");
    zone->deserializeAttributes(in.get());
    registerAll();

    int unmetWhileInside = 0;
    for (int i = 0; i < 300; ++i) {
        tick();
        // Counting starts with the first firing, so the updates of the fall, when the trigger is
        // rightly unmet, are left out.
        if (entered->getValue() > 0.f && !zone->isConditionMet())
            ++unmetWhileInside;
    }
    EXPECT_LT(crate->getAbsolutePosition().Y, 2.f);
    EXPECT_EQ(entered->getValue(), 1.f) << "fired once for one crate";
    EXPECT_EQ(unmetWhileInside, 0);
    EXPECT_EQ(zone->getContactList().size(), 1u) << "the skin's list while met";

    // Carried far away: it leaves the skin too, and the trigger falls.
    crate->teleport(core::vector3df(0.f, 0.f, 60.f));
    // At z = 60 the crate is 58 units past the box's face at 2. Unlike a removal, leaving is
    // noticed through simulation, hence the ticks before the check.
    for (int i = 0; i < 10; ++i)
        tick();
    EXPECT_FALSE(zone->isConditionMet());
}

// A force volume takes its fixed condition and action whatever the file names, sees what
// physics puts inside it, lists and forgets inside objects, and a copy affects the same ones.
TEST_F(TriggerPhysicsTest, AForceVolumeSeesTheObjectsInsideItAndForgetsThemOnRequest)
{
    box("Static", core::vector3df(0.f, -1.5f, 0.f), core::vector3df(20.f, 1.f, 20.f));
    PhysicsObject* crate = box("Dynamic", core::vector3df(0.f, 6.f, 0.f), core::vector3df(0.5f, 0.5f, 0.5f));
    crate->setID(21);
    // Falls into the volume just like the first crate: scale 10 reaches from -5 to 5, and both
    // start above it at height 6. Only the ID list tells them apart.
    PhysicsObject* other = box("Dynamic", core::vector3df(2.f, 6.f, 0.f), core::vector3df(0.5f, 0.5f, 0.5f));
    other->setID(22);
    auto* fan = static_cast<ForceVolume*>(createForceVolume(root(), smgr()));
    fan->drop();
    fan->setID(8);
    EXPECT_EQ(fan->getScale(), core::vector3df(10.f, 10.f, 10.f));
    test::AttributeSetPtr in(createAttributeSet());
    // Condition and event deliberately disagree with the fixed ones, so the checks below fail if
    // the file's values are taken over.
    in->addString("TriggerCondition", conditionTypeLiterals[CT_IMMEDIATELY]);
    in->addString("OnTriggerEvent", actionTypeLiterals[AT_CHANGE_VARIABLE]);
    in->addString("PhysicsObjectIDs", "21");
    fan->deserializeAttributes(in.get());
    ASSERT_TRUE(fan->getCondition());
    EXPECT_EQ(fan->getTriggerCondition(), CT_OBJECT_INSIDE);
    EXPECT_EQ(fan->getCondition()->getTypeIndex(), CT_OBJECT_INSIDE);
    EXPECT_EQ(fan->getOnTriggerEvent(), AT_ADD_FORCE);
    EXPECT_EQ(fan->getPhysicsObjectIDs(), "21");

    test::AttributeSetPtr out(createAttributeSet());
    fan->serializeAttributes(out.get());
    EXPECT_STREQ(out->getAttributeAsString("PhysicsObjectIDs").c_str(), "21");
    EXPECT_TRUE(out->existsAttribute("RequiredTags")) << "written even when empty";
    EXPECT_FALSE(out->existsAttribute("TriggerCondition"));

    auto* copy = dynamic_cast<ForceVolume*>(fan->clone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getPhysicsObjectIDs(), "21");
    // Reads the IDs back from the copy's condition, which shows they reached the object that does
    // the filtering and not only the volume's own getter.
    test::AttributeSetPtr copied(createAttributeSet());
    copy->getCondition()->serializeAttributes(copied.get(), nullptr);
    EXPECT_STREQ(copied->getAttributeAsString("PhysicsObjectIDs").c_str(), "21") << "the copy affects the same";
    // The copy leaves before registration and the first tick, so it has no part in the simulation
    // below.
    copy->remove();
    registerAll();

    for (int i = 0; i < 120; ++i)
        tick();
    EXPECT_TRUE(fan->isConditionMet());
    EXPECT_EQ(fan->getEditorState(), 1);
    // Starts with a wrong entry: a result of exactly one crate proves that collecting replaces the
    // list's contents instead of appending.
    std::vector<SceneObject*> inside{other}; // emptied first
    fan->collectInsideObjects(inside);
    ASSERT_EQ(inside.size(), 1u) << "only the named crate";
    EXPECT_EQ(inside[0], crate);

    // The crate is still physically inside and no tick follows, so the empty list comes from the
    // request alone.
    fan->removeInsideObject(crate);
    fan->collectInsideObjects(inside);
    EXPECT_TRUE(inside.empty());
    crate->remove();
    fan->collectInsideObjects(inside);
    EXPECT_TRUE(inside.empty()) << "a destroyed object never comes back";
}

} // namespace

namespace {

// "UseObjectIDCollisions": the closest of the objects inside the trigger named by ObjectID,
// never the CompareObjectIDs ones.
TEST_F(TriggerPhysicsTest, AClosestObjectVariableChoosesAmongTheObjectsInsideATrigger)
{
    box("Static", core::vector3df(0.f, -1.5f, 0.f), core::vector3df(20.f, 1.f, 20.f));
    // At x = 1 it starts within the box, which ends at 2; the other crate at x = 6 starts outside.
    PhysicsObject* inside = box("Dynamic", core::vector3df(1.f, 1.f, 0.f), core::vector3df(0.5f, 0.5f, 0.5f));
    inside->setID(21);
    PhysicsObject* outside = box("Dynamic", core::vector3df(6.f, 1.f, 0.f), core::vector3df(0.5f, 0.5f, 0.5f));
    outside->setID(22);
    auto* zone = new TriggerObject(root(), smgr(), 7);
    zone->drop();
    zone->setScale(core::vector3df(4.f, 4.f, 4.f));
    zone->setTriggerCondition(CT_OBJECT_INSIDE);
    auto* closest = new VariableObject(root(), smgr(), 30);
    closest->drop();
    test::AttributeSetPtr in(createAttributeSet());
    in->addEnum("VariableObjectType", "ClosestObject", nullptr);
    in->addEnum("VariableType", "Object ID", nullptr);
    in->addString("ObjectID", "7");
    // Names the crate outside the trigger, so choosing from this list would give "@22" instead of
    // the expected "@21".
    in->addString("CompareObjectIDs", "22");
    in->addBool("UseObjectIDCollisions", true);
    closest->deserializeAttributes(in.get());
    registerAll();

    for (int i = 0; i < 60; ++i)
        tick();
    // Asserted first, because an unmet trigger would offer no inside objects to choose from.
    ASSERT_TRUE(zone->isConditionMet());
    EXPECT_EQ(std::string(closest->getNarrowText()), "@21");
}

} // namespace
