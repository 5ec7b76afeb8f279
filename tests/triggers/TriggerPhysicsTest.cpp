// A trigger's bound shape in a real physics scene: what falls into it is reported once.
#include "core/attributes/AttributeSet.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsServices.h"
#include "triggers/Action.h"
#include "triggers/Condition.h"
#include "triggers/TriggerObject.h"
#include "triggers/TriggerSystem.h"

#include "triggers/TriggerTestLevel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace irr;

namespace {

class TriggerPhysicsTest : public test::TriggerTestLevel
{
protected:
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
    void TearDown() override
    {
        root()->removeAll();
        m_physics.reset();
        setObjectPhysicsManager(nullptr);
        physicsServices() = PhysicsServices();
        TriggerTestLevel::TearDown();
    }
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
        m_physics->accumulateStep(globalPhysicsStep);
        m_physics->beginSimulation();
        m_physics->fetchSimulation(true);
        countTriggerRunningUpdate();
        setFrameDelta(globalPhysicsStep);
        root()->OnAnimate(0);
    }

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
    zone->setScale(core::vector3df(4.f, 4.f, 4.f));
    zone->setTriggerCondition(CT_OBJECT_INSIDE);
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
    for (int i = 0; i < 240; ++i)
        tick();
    EXPECT_LT(crate->getAbsolutePosition().Y, 2.f) << "the crate came to rest inside the box";
    EXPECT_EQ(entered->getValue(), 1.f) << "entered once, stayed inside";
    EXPECT_TRUE(zone->isConditionMet());
    EXPECT_EQ(zone->getContactList().size(), 1u);
}

} // namespace
