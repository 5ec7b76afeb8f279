/*
 * Detects contacts between target objects and colliders and turns them into a met state and, per
 * object, into trigger firings. start() compiles the expressions and switches contact reporting
 * on; update() then picks the targets, fills one ContactQuery and lets the physics targets that
 * pass the tag test collect their contacts into records. Comparing a record's current and previous
 * colliders gives the new ones, which are fired one by one. Firing runs scripts that can destroy
 * objects, update this condition again or delete it, so the loops hold handles, nested updates get
 * separate lists and a failed firing ends the work at once.
 */
#include "triggers/CollisionCondition.h"

#include "core/log/Log.h"
#include "core/util/TextUtils.h"
#include "physics/PhysicsServices.h"
#include "scene/AttributeWriteFlags.h"
#include "scene/NodeLabels.h"
#include "scene/PropertyDescriptor.h"
#include "scene/SceneLog.h"
#include "scene/SceneObject.h"
#include "scene/Tags.h"
#include "triggers/AttributeReading.h"
#include "triggers/TriggerEventInfo.h"
#include "triggers/TriggerObject.h"

#include <IAttributes.h>

#include <algorithm>
#include <cstring>

using namespace irr;

namespace {

// These lists are indexed by the enums in the class and end with null, so their order must follow
// the enum values: index 1 of the second list is "Colliders", as ThresholdColliders is 1.
const c8* const collisionActionLiterals[] = {"On Collision", "Is Colliding", nullptr};
const c8* const thresholdTypeLiterals[] = {"Target", "Colliders", "All", nullptr};
const c8* const collisionComparisonLiterals[] = {"Velocity", "Impact Force", nullptr};

TagRef tripwireTag("Tripwire");
TagRef groundTag("Ground");

// Compares live pointers. A destroyed entry reads null, so the caller must pass a live object; a
// null one would match any destroyed entry.
bool holds(const std::vector<SceneObjectHandle>& list, const SceneObject* object)
{
    return std::any_of(list.begin(), list.end(), [object](const SceneObjectHandle& h) { return h.get() == object; });
}

} // namespace

ObjectCollisionCondition::ObjectCollisionCondition(SceneObject* owner) : Condition(owner)
{
    m_typeIndex = CT_OBJECT_COLLISION;
    m_targetRequiredTags.getContext().tagNames = true;
    m_query.output = &m_found;
}

bool ObjectCollisionCondition::failsRequiredTags(SceneObject* target)
{
    // Without tag text nothing is filtered, not even a null target; with text, null fails before
    // it could reach the evaluation.
    if (!m_targetRequiredTags.hasText())
        return false;
    return !target || !m_targetRequiredTags.evaluateObject(target);
}

void ObjectCollisionCondition::start()
{
    SceneObject* owner = getOwner();
    m_targetIds.compileFor(owner, &m_targetIds.getContext());
    m_colliderIds.compileFor(owner, &m_colliderIds.getContext());
    m_excludedIds.compileFor(owner, &m_excludedIds.getContext());
    m_targetRequiredTags.compileFor(owner, nullptr);
    m_targetIds.collectMatches(owner);
    for (SceneObject* target : m_targetIds.getMatches())
        if (auto* physics = dynamic_cast<PhysicsObject*>(target); physics && !failsRequiredTags(target))
            physics->setCollisionReportMode(m_thresholdType);
    // Reporting, once on, stays with its first mode: only colliders still without it take ours.
    if (m_colliderIds.hasText()) {
        m_colliderIds.collectMatches(owner);
        for (SceneObject* collider : m_colliderIds.getMatches())
            if (auto* physics = dynamic_cast<PhysicsObject*>(collider))
                physics->setCollisionReportMode(m_thresholdType);
    }
}

void ObjectCollisionCondition::reset()
{
    Condition::reset();
    // With no records there are no previous colliders, so in per-object mode a collider still
    // touching counts as new at the next update and can fire again.
    m_records.clear();
}

// Finds the target's record by a linear search or appends one. Appending can move the vector's
// storage, so a reference from an earlier call must not be kept across another call.
ObjectCollisionCondition::TargetRecord& ObjectCollisionCondition::recordFor(SceneObject* target)
{
    for (TargetRecord& record : m_records)
        if (record.target.get() == target)
            return record;
    TargetRecord& record = m_records.emplace_back();
    record.target.set(target);
    return record;
}

std::vector<SceneObject*> ObjectCollisionCondition::getColliders(const SceneObject* target) const
{
    std::vector<SceneObject*> out;
    for (const TargetRecord& record : m_records)
        if (record.target.get() == target)
            for (const SceneObjectHandle& collider : record.colliders)
                if (collider.get())
                    out.push_back(collider.get());
    return out;
}

void ObjectCollisionCondition::logCollision(SceneObject* collider, SceneObject* target) const
{
    if (!triggerLoggingEnabled)
        return;
    core::stringc message = getSceneNodeLabel(collider, true);
    message += " collided with ";
    message += getSceneNodeLabel(target, true);
    log(message.c_str());
}

void ObjectCollisionCondition::update()
{
    // onTriggerInactive() only raises the flag; the records go here, before any comparison, so
    // contacts that lasted through the inactive time count as new.
    if (m_resetPending) {
        reset();
        m_resetPending = false;
    }
    setTriggeringObject(nullptr);
    SceneObject* owner = getOwner();
    TriggerObject* trigger = getTrigger();

    // Firing runs scripts, which may update this condition again: such a nested update works
    // on lists of its own.
    ContactQuery nestedQuery;
    std::vector<SceneObject*> nestedFound;
    std::vector<SceneObjectHandle> nestedTargets, nestedNew;
    // Remembers whether an outer update is running. The normal exits put this value back, so a
    // finished nested update leaves the flag raised for the outer one, whose lists are still being
    // walked.
    const bool nested = m_scratchInUse;
    ContactQuery& query = nested ? nestedQuery : m_query;
    std::vector<SceneObject*>& found = nested ? nestedFound : m_found;
    std::vector<SceneObjectHandle>& targets = nested ? nestedTargets : m_targets;
    std::vector<SceneObjectHandle>& newColliders = nested ? nestedNew : m_newColliders;
    query.output = &found;
    m_scratchInUse = true;

    // Records of destroyed targets go; their handles would never match again.
    std::erase_if(m_records, [](const TargetRecord& r) { return !r.target.get(); });

    m_targetIds.collectMatches(owner);
    const std::vector<SceneObject*>& matches = m_targetIds.getMatches();
    // The matches are raw pointers and a nested update collects into the same expression, so the
    // targets are copied into handles before anything fires.
    targets.resize(matches.size());
    for (std::size_t i = 0; i < matches.size(); ++i)
        targets[i].set(matches[i]);

    // The colliders and the excluded objects are the same for every target of this update,
    // until a firing (which may destroy one of them) asks for them again.
    bool colliderMatches = true;
    auto collectColliders = [&] {
        query.candidates.clear();
        query.excluded.clear();
        // Empty candidates can mean two things: no collider text, where the query runs without a
        // candidate list, or text that matched nothing, where colliderMatches turns false and the
        // query is skipped.
        if (m_colliderIds.hasText()) {
            m_colliderIds.collectMatches(owner);
            query.candidates.assign(m_colliderIds.getMatches().begin(), m_colliderIds.getMatches().end());
            colliderMatches = !query.candidates.empty();
        }
        if (m_excludedIds.hasText()) {
            m_excludedIds.collectMatches(owner);
            query.excluded.assign(m_excludedIds.getMatches().begin(), m_excludedIds.getMatches().end());
        }
    };
    bool collidersStale = false;
    if (trigger) {
        collectColliders();
        // The test stays with m_query between updates, so it looks the trigger up at each call
        // instead of capturing a pointer that could go stale. Without a trigger it accepts every
        // object.
        if (!query.accepts)
            query.accepts = [this](SceneObject* object) {
                TriggerObject* t = getTrigger();
                return !t || t->passesRequiredTags(object);
            };
        query.lendSurfaceMaterial = std::strstr(trigger->getRequiredTagsText(), "Material") != nullptr;
        query.touchingLists = m_collisionAction == IsColliding;
        query.mode = m_thresholdType;
        query.minimumImpact = m_threshold;
        query.bySpeed = m_comparison == CompareVelocity;
    }

    bool met = false;
    for (const SceneObjectHandle& handle : targets) {
        SceneObject* targetObject = handle.get();
        if (!targetObject || failsRequiredTags(targetObject))
            continue;
        auto* target = dynamic_cast<PhysicsObject*>(targetObject);
        if (target)
            target->setCollisionReportMode(m_thresholdType);
        TargetRecord& record = recordFor(targetObject);
        // Must come before the clear below: this copy is what the comparison treats as already
        // touching.
        if (m_applyEventPerObject)
            record.previousColliders = record.colliders;
        if (!target || !trigger)
            continue;
        // Emptied even if no query follows, so a target without contacts ends with an empty
        // record, and found, shared by the targets, holds this one's colliders alone.
        record.colliders.clear();
        found.clear();
        if (collidersStale) {
            collectColliders();
            collidersStale = false;
        }
        if (colliderMatches)
            target->collectContacts(query);
        for (SceneObject* collider : found)
            record.colliders.emplace_back(collider);
        if (!found.empty()) {
            SceneObject* first = found.front();
            // The first collider carries this contact for the actions that read it.
            if (auto* firstPhysics = dynamic_cast<PhysicsObject*>(first))
                firstPhysics->setLastContact(target, target->getLastContact());
            // Each target with contacts overwrites this, so the first collider of the last such
            // target remains.
            setTriggeringObject(first);
            met = true;
            if (m_logAdditionalInfo)
                for (SceneObject* collider : found)
                    logCollision(collider, target);
        }

        // m_met still holds the previous result here, since this update writes it at the very end.
        // With that trigger option on, a condition already met gives no further firings.
        if (!m_applyEventPerObject || (trigger->getOnceCondMetAlwaysMet() && m_met))
            continue;
        // With A and B touching before and B and C now, only C goes into the list.
        newColliders.clear();
        for (const SceneObjectHandle& collider : record.colliders)
            if (collider.get() && !holds(record.previousColliders, collider.get()))
                newColliders.push_back(collider);
        // A tripwire stepped over onto the ground is no collision: the update ends here and the
        // condition stays as it was.
        if (target->getID() == TripwireTargetId && record.colliders.size() >= 2
            && target->hasTag(tripwireTag.get("Tripwire"))) {
            const s32 ground = groundTag.get("Ground");
            const bool grounded =
                std::any_of(newColliders.begin(), newColliders.end(),
                            [ground](const SceneObjectHandle& h) { return h.get() && h.get()->hasTag(ground); });
            if (grounded) {
                // Leaving early must restore the flag, or later updates would run as nested ones
                // and stop using the kept lists.
                m_scratchInUse = nested;
                return;
            }
        }
        // The record is not touched past this point: a firing may reset or update the condition.
        const CollisionInfo contact = target->getLastContact();
        // A firing may destroy the target while its other new colliders still wait; the handle
        // then reads null and they are skipped. The contact above is a copy, so these events share
        // one position and normal even if a script causes another contact.
        const SceneObjectHandle targetHandle(target);
        for (const SceneObjectHandle& handle : newColliders) {
            SceneObject* collider = handle.get();
            if (!collider || !targetHandle.get())
                continue;
            if (!trigger->passesObjectLimits(collider))
                continue;
            auto* colliderPhysics = dynamic_cast<PhysicsObject*>(collider);
            // The pair is dropped only if neither side names the other as its last contact and the
            // collision filter also refuses it. A collider without physics has no last contact to
            // ask, so then the target's side alone decides.
            const bool colliderHitTarget = colliderPhysics && colliderPhysics->getLastContactObject() == target;
            const bool targetHitCollider = target->getLastContactObject() == collider;
            const bool pairCollides =
                (!colliderPhysics || colliderPhysics->shouldCollideWith(target)) && target->shouldCollideWith(collider);
            if (!colliderHitTarget && !targetHitCollider && !pairCollides)
                continue;
            TriggerEventInfo event;
            event.triggeringObject = collider;
            event.otherObject = target;
            event.position = contact.position;
            event.normal = contact.normal;
            event.separation = contact.separation;
            // False means the firing destroyed this condition. Its members went with it, so the
            // scratch flag is not restored here.
            if (!fireTrigger(*trigger, event))
                return;
            collidersStale = true;
            if (trigger->getOnceCondMetAlwaysMet())
                break;
        }
    }
    m_scratchInUse = nested;
    m_met = met;
}

void ObjectCollisionCondition::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    Condition::serializeAttributes(out, options);
    const bool all = hasWriteFlag(options, io::EARWF_FOR_EDITOR);
    out->addString("ColliderIDs", m_colliderIds.getText());
    out->addEnum("CollisionAction", m_collisionAction, collisionActionLiterals);
    // Left out when empty, because the reader changes the tags only if the attribute exists.
    if (m_targetRequiredTags.hasText() || all)
        out->addString("TargetRequiredTags", m_targetRequiredTags.getText());
    out->addString("TargetObjectIDs", m_targetIds.getText());
    out->addString("ExcludedObjectIDs", m_excludedIds.getText());
    out->addEnum("ThresholdType", m_thresholdType, thresholdTypeLiterals);
    if (m_collisionAction == OnCollision) {
        out->addEnum("CollisionComparison", m_comparison, collisionComparisonLiterals);
        if (m_threshold != 0.f || all)
            out->addFloat("CollisionThreshold", m_threshold);
    }
    out->addBool("ApplyEventPerObject", m_applyEventPerObject);
    if (m_logAdditionalInfo || all)
        out->addBool("LogAdditionalInfo", m_logAdditionalInfo);
}

void ObjectCollisionCondition::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    Condition::deserializeAttributes(in, options);
    readEnumLiteral(in, "CollisionAction", collisionActionLiterals, m_collisionAction);
    readEnumLiteral(in, "CollisionComparison", collisionComparisonLiterals, m_comparison);
    // Older names first, so that the current ones win.
    readExpressionText(in, "CollisionObjectID", m_targetIds);
    readExpressionText(in, "PhysicsObjectIDs", m_colliderIds);
    readExpressionText(in, "TargetObjectID", m_targetIds);
    readExpressionText(in, "TargetObjectIDs", m_targetIds);
    readExpressionText(in, "ColliderIDs", m_colliderIds);
    readExpressionText(in, "ExcludedObjectIDs", m_excludedIds);
    // Read into a local first, so a value refused as not finite leaves the stored threshold as it
    // was.
    f32 threshold = m_threshold;
    if (readFloatAttribute("CollisionThreshold", in, threshold)
        && acceptFiniteAttribute(getOwner(), "CollisionThreshold", threshold))
        m_threshold = threshold;
    readEnumLiteral(in, "ThresholdType", thresholdTypeLiterals, m_thresholdType);
    readBoolAttribute("ApplyEventPerObject", in, m_applyEventPerObject);
    if (in->existsAttribute("TargetRequiredTags")) {
        m_targetRequiredTags.setText(in->getAttributeAsString("TargetRequiredTags").c_str());
        m_targetRequiredTags.compileFor(getOwner(), nullptr);
    }
    readBoolAttribute("LogAdditionalInfo", in, m_logAdditionalInfo);
}
