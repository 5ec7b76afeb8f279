#pragma once

#include "physics/PhysicsObject.h"
#include "scene/SceneObjectHandle.h"
#include "triggers/Condition.h"
#include "triggers/Expression.h"

#include <vector>

// "On Object Collision": met when one of the target objects collides with (or, with "Is
// Colliding", keeps touching) a collider, optionally above a speed or impact threshold. Per
// object, every new collider of a target fires the trigger once.
class ObjectCollisionCondition : public Condition
{
public:
    enum CollisionAction : irr::s32
    {
        OnCollision = 0,
        IsColliding = 1,
    };
    enum ThresholdType : irr::s32
    {
        ThresholdTarget = 0,
        ThresholdColliders = 1,
        ThresholdAll = 2,
    };
    enum Comparison : irr::s32
    {
        CompareVelocity = 0,
        CompareImpactForce = 1,
    };
    // The target id and tag whose collisions ignore objects newly tagged "Ground".
    static constexpr irr::s32 TripwireTargetId = 7001;

    CONDITION_TYPE(ObjectCollisionCondition);

    void start() override;
    void update() override;
    ExpressionNode* getObjectTree() override { return m_colliderIds.getTree(); }
    void reset() override;
    void onTriggerInactive() override { m_resetPending = true; }

    void setTargetIds(const irr::c8* text) { m_targetIds.setText(text); }
    void setColliderIds(const irr::c8* text) { m_colliderIds.setText(text); }
    void setExcludedIds(const irr::c8* text) { m_excludedIds.setText(text); }
    irr::s32 getCollisionAction() const { return m_collisionAction; }
    irr::f32 getCollisionThreshold() const { return m_threshold; }
    // The target's colliders of the last update (empty for a target without a record).
    std::vector<SceneObject*> getColliders(const SceneObject* target) const;
    std::size_t getTargetRecordCount() const { return m_records.size(); }

private:
    // The colliders of one target at this and at the previous update, by handle: a target or a
    // collider destroyed between updates simply reads null.
    struct TargetRecord
    {
        SceneObjectHandle target;
        std::vector<SceneObjectHandle> colliders;
        std::vector<SceneObjectHandle> previousColliders;
    };
    TargetRecord& recordFor(SceneObject* target);
    bool failsRequiredTags(SceneObject* target);
    void logCollision(SceneObject* collider, SceneObject* target) const;

    Expression m_targetIds;
    Expression m_colliderIds;
    Expression m_excludedIds;
    irr::s32 m_collisionAction = OnCollision;
    std::vector<TargetRecord> m_records;
    irr::s32 m_thresholdType = ThresholdAll;
    irr::f32 m_threshold = 0.f;
    irr::s32 m_comparison = CompareVelocity;
    PrecompiledExpression m_targetRequiredTags;
    bool m_resetPending = false;
    // Kept from update to update for their capacity: the query (its candidate and excluded
    // lists), what it found, the targets of one update and the new colliders of one target.
    ContactQuery m_query;
    std::vector<SceneObject*> m_found;
    std::vector<SceneObjectHandle> m_targets;
    std::vector<SceneObjectHandle> m_newColliders;
    bool m_scratchInUse = false;
};
