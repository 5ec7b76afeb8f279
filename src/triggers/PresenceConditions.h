#pragma once

#include "scene/ObjectReference.h"
#include "triggers/Expression.h"
#include "triggers/ObjectIdsCondition.h"
#include "triggers/TriggerObject.h"

#include <functional>
#include <vector>

struct TriggerContact;

// "On Object Inside": met while objects are in the trigger's shape (any object, or those its
// "PhysicsObjectIDs" expression names); per object, each entering object fires the trigger once
// and each leaving one reverts it.
class ObjectInsideCondition : public ObjectIdsCondition
{
public:
    CONDITION_TYPE(ObjectInsideCondition);

    void start() override;
    void update() override;
    void onTriggerInactive() override { m_resetPending = true; }
    bool excludesObject(SceneObject* object) override;

    bool getOnlyStatic() const { return m_onlyStatic; }
    void setExcludedIds(const irr::c8* text) { m_excludedIds.setText(text); }
    // The variable that mirrors the inside list.
    void setListVariable(const irr::c8* reference) { m_listVariable.parse(reference); }
    const std::vector<SceneObject*>& getInsideObjects() const { return m_insideObjects; }
    void forgetInsideObject(SceneObject* object) { std::erase(m_insideObjects, object); }

private:
    bool insideTest(SceneObject* candidate);
    bool excluded(SceneObject* object) const;
    bool rejectedByOnlyStatic(SceneObject* object) const;
    bool selects(SceneObject* object) const;

    Expression m_excludedIds;
    std::function<bool(SceneObject*)> m_insideTest;
    ObjectReference m_listVariable;
    std::vector<SceneObject*> m_insideObjects; // refilled at every update
    // The contact lists as the per-object pass found them; kept so that a steady update copies
    // into their capacity instead of allocating.
    TriggerContactList m_contactSnapshot;
    TriggerContactList m_previousSnapshot;
    bool m_snapshotInUse = false;
    // Contacts that failed the trigger's filters; handles, as they outlive the update.
    std::vector<SceneObjectHandle> m_deferredObjects;
    bool m_onlyStatic = false;
    bool m_resetPending = false;
};

// "On Object Outside": met while the named objects (or, without names, every object) are out
// of the trigger's shape; per object, each leaving object fires the trigger.
class ObjectOutsideCondition : public ObjectIdsCondition
{
public:
    CONDITION_TYPE(ObjectOutsideCondition);

    void update() override;

private:
    bool outsideTest(SceneObject* candidate);

    std::function<bool(SceneObject*)> m_outsideTest;
};

// "On Object Distance": met when compared objects are within a range of distances from the
// centre objects ("On Condition": on the update one comes in range, after "MinimumTimeUntilMet"
// of game time in range; "Is Condition": while one is).
class ObjectDistanceCondition : public Condition
{
public:
    CONDITION_TYPE(ObjectDistanceCondition);

    void start() override;
    void update() override;
    void tick() override {}
    irr::f32 getWeight() override { return m_rangeEnd > 1.f ? m_rangeEnd : 1.f; }

    // The object's seconds in range, -1 when out of range or never measured.
    irr::f32 timeInRange(const SceneObject* object) const;

private:
    bool distanceTest(SceneObject* candidate);
    ObjectTimer& timerFor(SceneObject* object, bool inRange);

    Expression m_centerIds;
    ObjectReference m_multiplierVariable;
    Expression m_compareIds;
    Expression m_excludedIds;
    std::function<bool(SceneObject*)> m_distanceTest;
    SceneObjectHandle m_currentCenter;
    // The centres of one update, by handle (a firing may delete one); kept for its capacity.
    std::vector<SceneObjectHandle> m_centerSnapshot;
    bool m_centersInUse = false;
    irr::core::vector3df m_centerPosition;
    irr::f32 m_rangeStart = 0.f;
    irr::f32 m_rangeEnd = 25.f;
    irr::f32 m_rangeStartSquared = 0.f;
    irr::f32 m_rangeEndSquared = 625.f;
    irr::s32 m_attributeAction = 0; // "On Condition", "Is Condition"
    PrecompiledExpression m_centerRequiredTags;
    bool m_useBoundingRadius = false;
    bool m_requireTrueVisibility = false;
    irr::f32 m_minimumTime = 0.f;
    bool m_resetTimerIfUnmet = false;
    irr::f32 m_frameTime = 0.f;
    // Per compared object, by handle: a new object at a freed address starts afresh.
    std::vector<ObjectTimer> m_timers;
};

// Enters the presence conditions into the condition factory.
void registerPresenceConditions();
