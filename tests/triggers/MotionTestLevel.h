#pragma once
// Triggers over real physics: boxes on a floor, stepped as a running frame steps them, and an
// action that records each firing with its objects.
#include "core/RunState.h"
#include "core/attributes/AttributeSet.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsServices.h"
#include "triggers/Action.h"
#include "triggers/Condition.h"
#include "triggers/TriggerEventInfo.h"
#include "triggers/TriggerObject.h"
#include "triggers/TriggerSystem.h"

#include "triggers/TriggerTestLevel.h"

#include <memory>
#include <string>
#include <vector>

namespace test {

struct RecordedFiring
{
    SceneObject* triggering = nullptr;
    SceneObject* other = nullptr;
    irr::core::vector3df position;
    irr::core::vector3df normal;
};

inline std::vector<RecordedFiring>& recordedFirings()
{
    static std::vector<RecordedFiring> firings;
    return firings;
}

// Whether the recording action also destroys the object it fired for (as a pick-up would).
inline bool& destroyOnFiring()
{
    static bool destroy = false;
    return destroy;
}

// Whether the recording action also gives its trigger another condition (as a script that
// rewrites its own trigger would), destroying the condition that fired.
inline bool& replaceConditionOnFiring()
{
    static bool replace = false;
    return replace;
}

class RecordingFiringAction : public Action
{
public:
    explicit RecordingFiringAction(SceneObject* owner) : Action(owner) { m_typeIndex = AT_SEND_EVENT; }
    void execute(TriggerEventInfo& event) override
    {
        recordedFirings().push_back({event.triggeringObject, event.otherObject, event.position, event.normal});
        if (destroyOnFiring() && event.triggeringObject)
            event.triggeringObject->remove();
        if (replaceConditionOnFiring())
            if (TriggerObject* trigger = getTrigger())
                trigger->setTriggerCondition(CT_MANUAL_ACTIVATION_ONLY);
    }
};

class MotionTestLevel : public TriggerTestLevel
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
        registerActionType(AT_SEND_EVENT, [](SceneObject* o) -> Action* { return new RecordingFiringAction(o); });
        recordedFirings().clear();
        destroyOnFiring() = false;
        replaceConditionOnFiring() = false;
        resetTriggerUpdateCounter();
    }
    void TearDown() override
    {
        root()->removeAll();
        m_physics.reset();
        setObjectPhysicsManager(nullptr);
        physicsServices() = PhysicsServices();
        registerTriggerTypes();
        recordedFirings().clear();
        destroyOnFiring() = false;
        replaceConditionOnFiring() = false;
        TriggerTestLevel::TearDown();
    }

    PhysicsObject* box(const char* state, const irr::core::vector3df& at, const irr::core::vector3df& extents,
                       irr::s32 id = -1, const char* tags = "")
    {
        auto* object = new PhysicsObject(root(), smgr(), id);
        object->drop();
        AttributeSetPtr in(createAttributeSet());
        in->addEnum("PhysicsState", state, physicsStateLiterals);
        in->addVector3d("BoxExtents", extents);
        in->addVector3d("Position", at);
        in->addString("Tags", tags);
        object->deserializeAttributes(in.get());
        return object;
    }
    PhysicsObject* floor()
    {
        return box("Static", irr::core::vector3df(0.f, -1.f, 0.f), irr::core::vector3df(20.f, 1.f, 20.f), 90);
    }
    PhysicsObject* crate(float x, float y, irr::s32 id, const char* tags = "")
    {
        return box("Dynamic", irr::core::vector3df(x, y, 0.f), irr::core::vector3df(0.5f, 0.5f, 0.5f), id, tags);
    }

    // A trigger of the condition type, whose condition reads the attributes as a level file
    // gives them, and whose action records its firings. Made after the objects, it updates after
    // them in the scene's animation pass.
    template <typename Pairs = TextAttributes>
    TriggerObject* addTrigger(irr::s32 conditionType, const Pairs& attributes, irr::s32 id = 60)
    {
        auto* trigger = new TriggerObject(root(), smgr(), id);
        trigger->drop();
        trigger->setName("Watcher");
        trigger->setTriggerCondition(conditionType);
        trigger->setOnTriggerEvent(AT_SEND_EVENT);
        AttributeSetPtr in(createAttributeSet());
        for (const auto& [name, value] : attributes)
            in->addString(name, std::string(value).c_str());
        trigger->getCondition()->deserializeAttributes(in.get(), nullptr);
        registerAll();
        return trigger;
    }
    TriggerObject* addTrigger(irr::s32 conditionType, TextAttributes attributes, irr::s32 id = 60)
    {
        return addTrigger<TextAttributes>(conditionType, attributes, id);
    }

    // One running frame: the physics step and its contact reports, the scene's animation pass
    // (objects, then triggers), then the running-tick event that empties this tick's contacts.
    void tick()
    {
        m_physics->accumulateStep(globalPhysicsStep);
        m_physics->beginSimulation();
        m_physics->fetchSimulation(true);
        countTriggerRunningUpdate();
        setFrameDelta(globalPhysicsStep);
        root()->OnAnimate(0);
        runState().runningTick.fire();
    }

    std::unique_ptr<PhysicsManager> m_physics;
};

} // namespace test
