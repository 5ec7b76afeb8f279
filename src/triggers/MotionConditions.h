#pragma once

#include "triggers/ObjectIdsCondition.h"

// "On Object Velocity": met while one of the named physics objects moves (or spins) faster, or
// slower, than a threshold. A negative threshold switches its test off.
class ObjectVelocityCondition : public ObjectIdsCondition
{
public:
    enum CompareMode : irr::s32
    {
        GreaterThan = 0,
        LessThan = 1,
    };

    CONDITION_TYPE(ObjectVelocityCondition);

    void update() override;

    irr::f32 getLinearVelocity() const { return m_linearVelocity; }
    irr::f32 getAngularVelocity() const { return m_angularVelocity; }

private:
    irr::s32 m_linearCompareMode = GreaterThan;
    irr::f32 m_linearVelocity = -1.f;
    irr::s32 m_angularCompareMode = GreaterThan;
    irr::f32 m_angularVelocity = -1.f;
};

// "On Object Physics State": met while one of the named physics objects is kinematic (or, for
// "Dynamic", not kinematic). Per object, each object that has just switched into the state
// fires the trigger once.
class ObjectPhysicsStateCondition : public ObjectIdsCondition
{
public:
    enum State : irr::s32
    {
        Dynamic = 0,
        Kinematic = 1,
    };

    CONDITION_TYPE(ObjectPhysicsStateCondition);

    void update() override;

    irr::s32 getPhysicsState() const { return m_physicsState; }

private:
    irr::s32 m_physicsState = Dynamic;
    // The matches of one update, by handle (a firing may destroy one); kept for its capacity.
    std::vector<SceneObjectHandle> m_objects;
    bool m_objectsInUse = false;
};

// Enters the velocity, collision and physics state conditions into the condition factory.
void registerMotionConditions();
