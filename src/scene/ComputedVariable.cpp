// The computed kinds of VariableObject: values taken each update from the clock, another
// object, the class definition or a query over the scene.

#include "core/Random.h"
#include "core/RunState.h"
#include "core/attributes/AttributeSet.h"
#include "core/attributes/TextCodec.h"
#include "scene/DataObject.h"
#include "scene/SceneLog.h"
#include "scene/SceneServices.h"
#include "scene/VariableObject.h"

#include <IAttributes.h>

#include <algorithm>
#include <cfloat>
#include <cstdio>

using namespace irr;

namespace {

// An object without an enclosing class is never hidden by one. The shown test of the services
// comes first and holds even with ignoreVisibility, which lifts only the check of the class's own
// visible flag. If that service is not set, the flag alone decides.
bool classHidden(SceneObject* object, bool ignoreVisibility)
{
    SceneObject* cls = object->getEnclosingClass();
    if (!cls)
        return false;
    const SceneServices& services = sceneServices();
    if (services.isClassShown && !services.isClassShown(cls))
        return true;
    return !ignoreVisibility && !cls->getVisibleFlag();
}

// A float in [0, 1) from 23 random bits.
f32 randomUnit() { return static_cast<f32>(randomNext() & 0x7fffff) / 8388608.f; }

// Maps the unit value onto 0 to count - 1: with count 5, a draw of 0.5 gives 2.5, cut to index 2.
// The min holds the result inside the list if float rounding reaches count. count must be at least
// 1, so callers test for an empty list first.
u32 randomIndex(u32 count) { return std::min(count - 1, static_cast<u32>(static_cast<f32>(count) * randomUnit())); }

// A negative maxDistance means no limit, and without a reference there is nothing to measure from,
// so both accept the candidate. The comparison is strict and made on squares, which spares a
// square root. With useBoundingRadius half the box diagonal is added: a limit of 10 and a box of 6
// by 8 by 0 (diagonal 10) give a radius of 15, so a candidate 14 away passes as 196 < 225.
bool withinRadius(SceneObject* reference, SceneObject* candidate, f32 maxDistance, bool useBoundingRadius)
{
    if (maxDistance < 0.f || !reference)
        return true;
    f32 radius = maxDistance;
    if (useBoundingRadius)
        radius += candidate->getBoundingBox().getExtent().getLength() * 0.5f;
    return reference->getAbsolutePosition().getDistanceFromSQ(candidate->getAbsolutePosition()) < radius * radius;
}

// Fills out (emptied first) with what the expression names, each object once.
void matchObjects(VariableExpression& expression, SceneObject* context, bool includeHidden,
                  std::vector<SceneObject*>& out)
{
    out.clear();
    if (expression.text.empty())
        return;
    // Handles whose object is gone read as null and are skipped. The order of first appearance is
    // kept, which matters because several callers take only the first match.
    expression.evaluate(context, includeHidden);
    for (const SceneObjectHandle& handle : expression.matched)
        if (handle.get() && std::find(out.begin(), out.end(), handle.get()) == out.end())
            out.push_back(handle.get());
}

// Returns a list of its own, unlike comparedObjects(), so the result stays intact when another
// evaluation runs while the caller is still walking it.
std::vector<SceneObject*> matchedObjects(VariableExpression& expression, SceneObject* context, bool includeHidden)
{
    std::vector<SceneObject*> out;
    matchObjects(expression, context, includeHidden, out);
    return out;
}

// The text of a property that holds no text of its own (numbers, flags, literals, vectors,
// colours), written into buffer; null for a text property or a kind without a text form.
const c8* formatPropertyText(const PropertyRef& property, c8* buffer, size_t size)
{
    // The result is either the caller's buffer or a string that lives elsewhere (flags, literals),
    // so use the returned pointer and not the buffer, and only while the buffer is alive. Numbers
    // come out with six decimals: 1.5 becomes 1.500000. snprintf cuts what does not fit in size.
    switch (property.valueKind()) {
    case PVK_INT: std::snprintf(buffer, size, "%d", property.get<s32>()); return buffer;
    case PVK_FLOAT: std::snprintf(buffer, size, "%f", property.get<f32>()); return buffer;
    case PVK_BOOL: return property.get<bool>() ? "true" : "false";
    case PVK_ENUM: return property.getEnumLiteral();
    case PVK_VECTOR3D:
    case PVK_POSITION: {
        const core::vector3df v = property.get<core::vector3df>();
        std::snprintf(buffer, size, "%f, %f, %f", v.X, v.Y, v.Z);
        return buffer;
    }
    case PVK_COLORF: {
        const video::SColorf c = property.get<video::SColorf>();
        std::snprintf(buffer, size, "%f, %f, %f, %f", c.r, c.g, c.b, c.a);
        return buffer;
    }
    default: return nullptr;
    }
}

} // namespace

// Switching the flag on while the runtime is active picks an object at once, and that pick clears
// the flag again. Otherwise the flag stays set until updateComputedValue() sees it, so it works as
// a request for one pick and not as a lasting mode.
void VariableObject::setRandomizeValue(bool randomize)
{
    m_randomizeValue = randomize;
    if (randomize && runState().runtimeActive && m_variableObjectType == VOT_RANDOM_OBJECT_ID)
        updateRandomObject();
}

// Runs the update that belongs to the kind. Two kinds do not work on each call: a class definition
// is read once, and a random object is picked only while a request is pending. Kinds not listed
// keep the value they have.
void VariableObject::updateComputedValue()
{
    switch (m_variableObjectType) {
    case VOT_OBJECT_ATTRIBUTE: updateObjectAttribute(); break;
    case VOT_CLASS_DEFINITION:
        if (!m_computed.classDefinitionRead)
            updateClassDefinition();
        break;
    case VOT_TIMER: updateTimer(); break;
    case VOT_CLOSEST_OBJECT: updateClosestObject(); break;
    case VOT_VISIBLE_OBJECT_COUNT: updateVisibleObjectCount(); break;
    case VOT_RANDOM_OBJECT_ID:
        if (m_randomizeValue)
            updateRandomObject();
        break;
    case VOT_RELATIVE_HEIGHT: updateRelativeHeight(); break;
    case VOT_EXPRESSION: updateExpression(); break;
    case VOT_REMOVE_OVER_TIME: updateRemoveOverTime(); break;
    case VOT_NAV_DISTANCE: updateNavDistance(); break;
    default: break;
    }
}

// The two filters shared by the counting, random and closest kinds. An empty tag expression, a
// missing tag service or an unset exclusion lets the candidate through.
bool VariableObject::passesCandidateFilters(SceneObject* candidate)
{
    const SceneServices& services = sceneServices();
    if (!m_tagExpression.empty() && services.matchesTagExpression
        && !services.matchesTagExpression(m_tagExpression.c_str(), candidate))
        return false;
    // The test against this keeps a variable that names itself as its exclusion from rejecting
    // candidates by its own current contents.
    if (m_computed.excludedVariable.isSet() && !m_computed.excludedVariable.isNone())
        if (auto* excluded = dynamic_cast<VariableObject*>(m_computed.excludedVariable.resolve(this, SOT_VARIABLE)))
            if (excluded != this && excluded->containsObject(candidate))
                return false;
    return true;
}

// Evaluates CompareObjectIDs into a list that is kept in m_computed and reused. The returned
// reference is to that shared list: the next call refills it, and updateClosestObject() also
// clears and fills it directly, so copy it if it has to last longer than the current update.
const std::vector<SceneObject*>& VariableObject::comparedObjects()
{
    VariableExpression& compare = m_computed.compare;
    if (!(compare.text == m_compareObjectIds))
        compare.text = m_compareObjectIds;
    matchObjects(compare, this, m_ignoreVisibility, m_computed.compared);
    return m_computed.compared;
}

void VariableObject::updateTimer()
{
    if (!IsVisible)
        return;
    setValue(std::max(0.f, m_value.number + runState().getDeltaTime() * m_timerMultiplier));
}

// Counts only what is visible, both the object and its class. m_ignoreVisibility widens the match
// made in comparedObjects() but does not lift these two checks.
void VariableObject::updateVisibleObjectCount()
{
    s32 count = 0;
    for (SceneObject* object : comparedObjects())
        if (passesCandidateFilters(object) && object->getVisibleFlag() && !classHidden(object, false))
            ++count;
    setValue(static_cast<f32>(count));
}

// The height of the first match above the object named by ObjectID, negative when it is lower: a
// match at Y 12 and a reference at Y 5 give 7. If either is absent the last value stays.
void VariableObject::updateRelativeHeight()
{
    const std::vector<SceneObject*>& matched = comparedObjects();
    SceneObject* reference = m_objectId.resolve(this, 0);
    if (!reference || matched.empty())
        return;
    setValue(matched[0]->getAbsolutePosition().Y - reference->getAbsolutePosition().Y);
}

// Writes the value only when the result differs from what is stored, so an unchanged query does
// not set it again on each update.
void VariableObject::updateExpression()
{
    const std::vector<SceneObject*>& matched = comparedObjects();
    if (!m_allowMultiple) {
        SceneObject* first = matched.empty() ? nullptr : matched[0];
        // Nothing stored and nothing matched compare equal as null, so the text is tested as well:
        // an empty result is still written while the text is something other than "0".
        if (m_valueReference.resolve(this, 0) != first || (!first && m_value.text != "0"))
            setObjectValue(first);
        return;
    }
    // The vectors are compared element by element, so the same objects in a different order count
    // as a change.
    if (getObjectList() != matched)
        setObjectListValue(matched);
}

// Gives each listed object a countdown of its own and takes it off the list when that runs out. An
// empty list is first filled from the value expression, with hidden objects included.
void VariableObject::updateRemoveOverTime()
{
    if (m_objectList.empty() && !m_valueExpression.text.empty())
        for (SceneObject* object : matchedObjects(m_valueExpression, this, true))
            m_objectList.emplace_back(object);
    const f32 delta = runState().getDeltaTime();
    auto& times = m_computed.expiryTimes;
    std::vector<SceneObject*> kept;
    bool expired = false;
    for (SceneObject* object : getObjectList()) {
        auto it = std::find_if(times.begin(), times.end(), [object](const auto& e) { return e.first.get() == object; });
        // A newly seen object gets the full time and loses nothing in this update. With
        // timeRequired 1 and a delta of 0.5 it stands at 1.0, 0.5 and 0.0 in the first three
        // updates and is removed in the fourth, at -0.5, since exactly 0 is still kept.
        if (it == times.end()) {
            times.emplace_back(SceneObjectHandle(object), m_computed.timeRequired);
            kept.push_back(object);
            continue;
        }
        it->second -= delta;
        if (it->second < 0.f) {
            // The iterator is invalid after this erase and must not be used again in this pass.
            times.erase(it);
            expired = true;
        } else {
            kept.push_back(object);
        }
    }
    // Entries of objects that are gone are dropped with them.
    times.erase(std::remove_if(times.begin(), times.end(), [](const auto& e) { return !e.first.get(); }), times.end());
    if (expired)
        setObjectListValue(kept);
}

// Makes one pick among the matches that survive the visibility, filter and distance checks. Both
// ways out clear m_randomizeValue; if one did not, updateComputedValue() would pick again on the
// next update.
void VariableObject::updateRandomObject()
{
    const SceneServices& services = sceneServices();
    VariableExpression compare{m_compareObjectIds, {}};
    const std::vector<SceneObject*> matched = matchedObjects(compare, this, m_ignoreVisibility);
    SceneObject* reference = m_objectId.resolve(this, 0);
    SceneObject* character = reference ? sceneObjectCast(reference, SOT_CHARACTER) : nullptr;
    // Local: a pick can run from inside another variable's update.
    std::vector<SceneObject*> survivors;
    for (SceneObject* object : matched) {
        if ((!m_ignoreVisibility && !object->getVisibleFlag()) || classHidden(object, false))
            continue;
        if (!passesCandidateFilters(object))
            continue;
        // For a character the reachability service takes the place of the radius test and is given
        // the distance limit itself. If that service is not set, the character's candidates pass
        // without a distance check.
        if (character) {
            if (services.isTargetReachable
                && !services.isTargetReachable(character, object, m_computed.maxCompareDistance,
                                               m_computed.useBoundingRadius))
                continue;
        } else if (!withinRadius(reference, object, m_computed.maxCompareDistance, m_computed.useBoundingRadius)) {
            continue;
        }
        survivors.push_back(object);
    }
    SceneObject* choice = nullptr;
    std::vector<SceneObject*> shuffled;
    if (!survivors.empty()) {
        if (m_allowMultiple) {
            // Draws from the survivors until none is left, removing each as it is drawn, so the
            // shuffled list holds each survivor once. Its first entry also serves as the single
            // pick.
            while (!survivors.empty()) {
                const u32 at = randomIndex(static_cast<u32>(survivors.size()));
                shuffled.push_back(survivors[at]);
                survivors.erase(survivors.begin() + at);
            }
            choice = shuffled[0];
        } else {
            choice = survivors[randomIndex(static_cast<u32>(survivors.size()))];
        }
    }
    // Without permission for a zero value, finding nobody leaves the previous pick in place. The
    // request still counts as served.
    if (!choice && !m_computed.allowZeroValue) {
        m_randomizeValue = false;
        return;
    }
    ObjectReference pick;
    if (choice)
        pick.setObject(choice);
    else
        pick.parse("0");
    // The single reference is set first and the shuffled list after it, so with m_allowMultiple
    // the list is the last thing written.
    setObjectReferenceValue(pick);
    if (m_allowMultiple && !shuffled.empty())
        setObjectListValue(shuffled);
    m_randomizeValue = false;
}

// Scores the candidates by squared distance with penalties on top, sorts them and takes the first
// that can be reached. The secondary ids are tried if the primary ones give no reachable object,
// and the best primary candidate is the last resort, reachable or not. Without a reference object
// the value stays as it is.
void VariableObject::updateClosestObject()
{
    const SceneServices& services = sceneServices();
    SceneObject* reference = m_objectId.resolve(this, 0);
    std::vector<SceneObject*>& primary = m_computed.compared;
    primary.clear();
    if (!m_computed.useObjectIdCollisions) {
        // The return value can be ignored because primary is the very list that this call fills.
        comparedObjects();
    } else if (reference && services.collectTriggerInsideObjects) {
        // The objects inside the trigger named by ObjectID, this variable not among them.
        services.collectTriggerInsideObjects(reference, this, primary);
    }
    if (!reference)
        return;
    SceneObject* character = sceneObjectCast(reference, SOT_CHARACTER);
    if (character) {
        // Reachability answers for a character are kept for 1 to 2 seconds and then dropped
        // together. The random span spreads the rechecks of different variables over time. A long
        // frame counts as at most 0.1 seconds.
        m_computed.recheckCountdown -= std::clamp(runState().getUnscaledDeltaTime(), 0.f, 0.1f);
        if (m_computed.recheckCountdown <= 0.f) {
            m_computed.reachable.clear();
            m_computed.recheckCountdown = randomFloatBetween(1.f, 2.f);
        }
    }
    // Away from the player: candidates that lie towards player 0 score worse, the more so the
    // nearer the player is. Without a player 0 the preference is switched off for good.
    const core::vector3df origin = reference->getAbsolutePosition();
    core::vector3df awayDirection;
    f32 playerDistance = 1.f;
    if (m_prioritizeAwayFromPlayer) {
        core::vector3df player;
        if (services.getPlayerPosition && services.getPlayerPosition(player)) {
            // Despite its name this vector points from the reference to the player. The distance
            // is clamped to at least 1, so the division in the score cannot be by zero, and to at
            // most 30, beyond which the penalty stops shrinking.
            awayDirection = player - origin;
            playerDistance = std::clamp(static_cast<f32>(awayDirection.getLength()), 1.f, 30.f);
            awayDirection.normalize();
        } else {
            m_prioritizeAwayFromPlayer = false;
        }
    }
    // A fleeing creature keeps off the shelters that fleeing creatures before it have chosen.
    std::vector<SceneObject*> claimed;
    if (m_prioritizeAwayFromPlayer && services.collectClaimedShelters && sceneObjectCast(reference, SOT_MUNCHKITS))
        services.collectClaimedShelters(reference, claimed);
    // Answers from the cache if the candidate was asked about since the last reset, so an answer
    // can be up to about two seconds old. Without a character or without the service all
    // candidates count as reachable. The call passes -1 and false because score has already
    // applied the distance limit.
    auto reachable = [&](SceneObject* candidate) {
        if (!character || !services.isTargetReachable)
            return true;
        for (const auto& [handle, answer] : m_computed.reachable)
            if (handle.get() == candidate)
                return answer;
        const bool answer = services.isTargetReachable(character, candidate, -1.f, false);
        m_computed.reachable.emplace_back(SceneObjectHandle(candidate), answer);
        return answer;
    };
    // The candidate lists are this variable's own (one variable's update can resolve
    // another's), kept from frame to frame.
    using Scored = ComputedVariableState::Scored;
    // Refills the given list from the start, so the secondary pass replaces the primary
    // candidates. The reference itself is left out, as it would win with distance 0.
    auto score = [&](const std::vector<SceneObject*>& objects, std::vector<Scored>& scored) {
        scored.clear();
        for (SceneObject* candidate : objects) {
            if (!candidate || candidate == reference)
                continue;
            if (classHidden(candidate, m_ignoreVisibility) || (!m_ignoreVisibility && !candidate->getVisibleFlag()))
                continue;
            if (!passesCandidateFilters(candidate))
                continue;
            if (!withinRadius(reference, candidate, m_computed.maxCompareDistance, m_computed.useBoundingRadius))
                continue;
            const core::vector3df position = candidate->getAbsolutePosition();
            f32 score = origin.getDistanceFromSQ(position);
            // The penalty applies only beyond 80 units (6400 is 80 squared) and within the cone
            // where the dot product exceeds 0.3. A candidate 100 away with a dot product of 0.5
            // and the player at 10 scores 10000 * 1.5 * 45 = 675000; with the player at 30 or more
            // the factor falls from 67.5 to 22.5.
            if (m_prioritizeAwayFromPlayer && score > 6400.f) {
                const f32 towardsPlayer = (position - origin).normalize().dotProduct(awayDirection);
                if (towardsPlayer > 0.3f)
                    score *= (towardsPlayer + 1.f) * (30.f / playerDistance * 15.f);
            }
            // A claimed shelter is pushed back and not removed, so it can still be chosen when
            // nothing scores better.
            for (SceneObject* shelter : claimed)
                if (shelter == candidate)
                    score += 1e8f;
            scored.push_back({candidate, score, static_cast<u32>(scored.size())});
        }
        // A null entry stands for "no object" as a valid result. It is added only to an empty
        // list, so it never competes with a real candidate.
        if (m_computed.allowZeroValue && scored.empty())
            scored.push_back({nullptr, 0.f, 0});
        // Equal scores keep the candidates' order; sorted in place, without a buffer.
        std::sort(scored.begin(), scored.end(), [](const Scored& a, const Scored& b) {
            return a.second < b.second || (a.second == b.second && a.order < b.order);
        });
    };
    std::vector<Scored>& candidates = m_computed.scored;
    score(primary, candidates);
    // Must be noted before walk runs, because walk erases unreachable candidates from the front. A
    // known fallback may be null, which then means that zero is allowed and nothing matched.
    bool fallbackKnown = !candidates.empty();
    SceneObject* fallback = fallbackKnown ? candidates[0].first : nullptr;
    SceneObject* choice = nullptr;
    bool chosen = false;
    // Stops at the first reachable entry and leaves it at the front. With A, B and C sorted and
    // only B reachable, A is erased, B is chosen and the list is B, C; C has not been tested. A
    // null entry ends the walk without a choice.
    auto walk = [&](std::vector<Scored>& list) {
        while (!list.empty() && list[0].first) {
            if (reachable(list[0].first)) {
                choice = list[0].first;
                chosen = true;
                return;
            }
            list.erase(list.begin());
        }
    };
    walk(candidates);
    if (!chosen && !m_computed.useObjectIdCollisions && !m_secondaryCompareObjectIds.empty()) {
        VariableExpression secondary{m_secondaryCompareObjectIds, {}};
        score(matchedObjects(secondary, this, m_ignoreVisibility), candidates);
        walk(candidates);
    }
    if (!chosen) {
        choice = fallback;
        chosen = fallbackKnown;
    }
    // Built from what walk left over, so with m_allowMultiple the value starts with the chosen
    // object, and it is empty if nothing was reachable.
    std::vector<SceneObject*>& list = m_computed.listed;
    list.clear();
    for (const Scored& entry : candidates)
        if (entry.first)
            list.push_back(entry.first);
    if (!m_allowMultiple) {
        // If neither pass found a candidate and zero is not allowed, chosen is false and the old
        // value stays. An unchanged choice is not written, so m_changed is raised only for a real
        // change.
        if (chosen && (choice || m_computed.allowZeroValue) && m_valueReference.resolve(this, 0) != choice) {
            setObjectValue(choice);
            m_changed = true;
        }
        return;
    }
    if (getObjectList() != list)
        setObjectListValue(list);
}

// Distance from the ObjectID object to the first match, along a navigation path where one can be
// asked for. FLT_MAX stands for no reference, no target or no path.
void VariableObject::updateNavDistance()
{
    const SceneServices& services = sceneServices();
    VariableExpression compare{m_compareObjectIds, {}};
    SceneObject* reference = m_objectId.resolve(this, 0);
    SceneObject* character = reference ? sceneObjectCast(reference, SOT_CHARACTER) : nullptr;
    m_computed.recheckCountdown -= std::clamp(runState().getUnscaledDeltaTime(), 0.f, 0.1f);
    // Only a character waits for the countdown, which limits its path queries to about one in two
    // seconds. Other references are measured on each update.
    if (m_computed.recheckCountdown > 0.f && character)
        return;
    if (m_computed.recheckCountdown <= 0.f)
        m_computed.recheckCountdown = 2.f;
    f32 distance = FLT_MAX;
    const std::vector<SceneObject*> targets = matchedObjects(compare, this, m_ignoreVisibility);
    if (reference && !targets.empty()) {
        VariableExpression navMeshes{m_computed.navMeshExpression, {}};
        const std::vector<SceneObject*> meshes = matchedObjects(navMeshes, this, true);
        SceneObject* navMesh = meshes.empty() ? nullptr : sceneObjectCast(meshes[0], SOT_NAV_MESH);
        const core::vector3df from = reference->getAbsolutePosition();
        const core::vector3df to = targets[0]->getAbsolutePosition();
        // Either a mesh or a character is enough for the path query, so navMesh may be null here.
        // A negative length means no path. The adjustment is added to path lengths only: a length
        // of 40 with an adjustment of -5 gives 35, while the straight line below is taken as it
        // is.
        if ((navMesh || character) && services.navigationPathLength) {
            const f32 length = services.navigationPathLength(navMesh, character, from, to);
            distance = length < 0.f ? FLT_MAX : length + m_computed.distanceAdjustment;
        } else {
            distance = from.getDistanceFrom(to);
        }
    }
    setValue(distance);
}

// Copies one attribute of the ObjectID object into this variable. A missing source or attribute
// leaves the last value. Material attributes arrive as a plain value and are finished by
// copyMaterialField(), while the other categories give a property that is converted below.
void VariableObject::updateObjectAttribute()
{
    SceneObject* source = m_objectId.resolve(this, 0);
    if (!source)
        return;
    const SceneServices& services = sceneServices();
    const c8* name = m_computed.attributeName.c_str();
    PropertyRef property;
    switch (m_computed.attributeCategory) {
    case OAC_MATERIAL:
        // The service fills materialValue and returns its kind; copyMaterialField() then reads
        // that same member, so nothing may overwrite it in between.
        if (services.readMaterialAttribute)
            copyMaterialField(
                services.readMaterialAttribute(source, m_computed.attributeIndex, name, m_computed.materialValue));
        return;
    case OAC_ANIMATOR:
        if (services.findAnimatorAttribute)
            property = services.findAnimatorAttribute(source, m_computed.attributeIndex, name);
        break;
    default: property = getAttributeByReference(source, name, 0); break;
    }
    if (!property)
        return;
    switch (m_computed.attributeType) {
    case PVK_INT: setValue(static_cast<f32>(property.get<s32>())); break;
    case PVK_FLOAT: setValue(property.get<f32>()); break;
    case PVK_STRING: {
        c8 buffer[128];
        // Kinds without text of their own are formatted and compared with the narrow text. Text
        // properties come back as null and go on below, where the wide string is preferred and the
        // narrow one converted if there is none. In both cases the value is set only when the text
        // differs.
        if (const c8* formatted = formatPropertyText(property, buffer, sizeof(buffer))) {
            if (m_value.text != formatted)
                setValueFromText(text::toStringW(formatted).c_str());
            break;
        }
        const wchar_t* wide = property.getStringW();
        const core::stringw text = wide ? core::stringw(wide) : text::toStringW(property.getString().c_str());
        if (text != m_value.wideText)
            setValueFromText(text.c_str());
        break;
    }
    case PVK_COLORF: setColorValue(property.get<video::SColorf>()); break;
    case PVK_VECTOR3D: setVector3Value(property.get<core::vector3df>()); break;
    default: logWithObject("ERROR: This value type is currently not supported for performance reasons.", this); break;
    }
}

// kind says which member of the field is filled, and attributeType what the variable wants.
// Integers, floats and flags convert to a number, with true as 1. The other targets accept just
// one kind each, and a pair that does not fit leaves the value unchanged.
void VariableObject::copyMaterialField(s32 kind)
{
    const AttributeValue& field = m_computed.materialValue;
    f32 number = 0.f;
    bool numeric = true;
    switch (kind) {
    case PVK_INT: number = static_cast<f32>(field.integer); break;
    case PVK_FLOAT: number = field.number; break;
    case PVK_BOOL: number = field.flag ? 1.f : 0.f; break;
    default: numeric = false; break;
    }
    switch (m_computed.attributeType) {
    case PVK_INT:
    case PVK_FLOAT:
        if (numeric)
            setValue(number);
        break;
    case PVK_STRING:
        if (kind == PVK_STRING && field.text != m_value.text.c_str())
            setValueFromText(text::toStringW(field.text.c_str()).c_str());
        break;
    case PVK_COLORF:
        if (kind == PVK_COLOR)
            setColorValue(video::SColorf(field.packedColour));
        break;
    case PVK_VECTOR3D:
        // A two-component vector gets a Z of 0: (0.5, 2) becomes (0.5, 2, 0).
        if (kind == PVK_VECTOR2D)
            setVector3Value(core::vector3df(field.vector2.X, field.vector2.Y, 0.f));
        break;
    default: logWithObject("ERROR: This value type is currently not supported for performance reasons.", this); break;
    }
}

void VariableObject::updateClassDefinition()
{
    // Set before the lookup, so a missing data object or attribute is not searched for again on
    // later updates.
    m_computed.classDefinitionRead = true;
    auto* data = dynamic_cast<DataObject*>(getDataObject());
    AttributeSet* definition = data ? data->getDefinitionCopy() : nullptr;
    if (!definition || m_computed.attributeName.empty()
        || !definition->existsAttribute(m_computed.attributeName.c_str()))
        return;
    m_value.readAttribute(definition, m_computed.attributeName.c_str(), m_valueKind, nullptr);
    // A string is read into the wide text, so the narrow copy has to be brought in line with it.
    if (m_valueKind == PVK_STRING)
        m_value.text = text::toStringC(m_value.wideText.c_str());
    m_changed = true;
}

// Only attributes that are present change a setting; the others keep their value. The copies at
// the end rely on the settings read above them, so new settings belong before those steps.
void VariableObject::readComputedSettings(io::IAttributes* in)
{
    ComputedVariableState& c = m_computed;
    auto readFloat = [in](const c8* name, f32& out) {
        if (in->existsAttribute(name))
            out = in->getAttributeAsFloat(name);
    };
    auto readBool = [in](const c8* name, bool& out) {
        if (in->existsAttribute(name))
            out = in->getAttributeAsBool(name);
    };
    readFloat("MaxCompareDistance", c.maxCompareDistance);
    readBool("UseBoundingRadius", c.useBoundingRadius);
    readBool("AllowZeroValue", c.allowZeroValue);
    readBool("UseObjectIDCollisions", c.useObjectIdCollisions);
    readFloat("TimeRequired", c.timeRequired);
    readFloat("DistanceAdjustment", c.distanceAdjustment);
    if (in->existsAttribute("ExcludedVarObjID"))
        c.excludedVariable.parse(ObjectReference(in->getAttributeAsString("ExcludedVarObjID")).getText());
    if (in->existsAttribute("NavMeshObjectID"))
        c.navMeshExpression = in->getAttributeAsString("NavMeshObjectID");
    if (in->existsAttribute("AttributeCategory")) {
        // An unknown or negative category reads as the scene node's own attributes.
        const core::stringc category = in->getAttributeAsString("AttributeCategory");
        c.attributeCategory = findLiteralIndex(category.c_str(), objectAttributeCategoryLiterals);
    }
    if (in->existsAttribute("AttributeIndex"))
        c.attributeIndex = in->getAttributeAsInt("AttributeIndex");
    if (in->existsAttribute("AttributeName"))
        c.attributeName = in->getAttributeAsString("AttributeName");
    if (in->existsAttribute("AttributeType")) {
        const core::stringc type = in->getAttributeAsString("AttributeType");
        // The position in this table is stored as the type and later compared with the PVK_
        // constants, so the order must match theirs and the table in writeComputedSettings(). An
        // unknown name leaves the type as it was.
        static const c8* const kinds[] = {"int", "float", "string", "bool", "enum", "color", "colorf", "vector3d"};
        for (s32 i = 0; i < 8; ++i)
            if (type == kinds[i])
                c.attributeType = i;
    }
    // An animator's attributes are copied as their text.
    if (c.attributeCategory == OAC_ANIMATOR)
        c.attributeType = PVK_STRING;
    if (m_variableObjectType == VOT_CLOSEST_OBJECT && runState().runtimeActive && m_compareObjectIds.empty()
        && !c.useObjectIdCollisions)
        logWithObject("ERROR: VariableObject using expensive ClosestObject without specifying @#Taglist in "
                      "CompareObjectIDs.",
                      this);
    // Reads the definition again even if it was read before, because the attribute name may just
    // have changed.
    if (m_variableObjectType == VOT_CLASS_DEFINITION && runState().runtimeActive)
        updateClassDefinition();
    // Outside a level load the source is there already: the value is copied at once.
    const SceneServices& services = sceneServices();
    if (m_variableObjectType == VOT_OBJECT_ATTRIBUTE && runState().runtimeActive
        && !(services.isLevelLoading && services.isLevelLoading()))
        updateObjectAttribute();
}

// Writes only the settings that the current kind uses. An AttributeSet can store ids and
// expressions as such; other attribute containers get the same text as a plain string.
void VariableObject::writeComputedSettings(io::IAttributes* out) const
{
    const ComputedVariableState& c = m_computed;
    auto* set = dynamic_cast<AttributeSet*>(out);
    auto writeIds = [&](const c8* name, const c8* text) {
        if (set)
            set->addIds(name, text);
        else
            out->addString(name, text);
    };
    static const c8* const kinds[] = {"int", "float", "string", "bool", "enum", "color", "colorf", "vector3d"};
    switch (m_variableObjectType) {
    case VOT_OBJECT_ATTRIBUTE:
        out->addEnum("AttributeCategory", c.attributeCategory, objectAttributeCategoryLiterals);
        if (c.attributeCategory != OAC_SCENE_NODE)
            out->addInt("AttributeIndex", c.attributeIndex);
        out->addString("AttributeName", c.attributeName.c_str());
        // The clamp keeps the index inside the eight names, whatever number the type holds.
        out->addString("AttributeType", kinds[std::clamp(c.attributeType, 0, 7)]);
        break;
    case VOT_CLASS_DEFINITION: out->addString("AttributeName", c.attributeName.c_str()); break;
    case VOT_CLOSEST_OBJECT:
        out->addFloat("MaxCompareDistance", c.maxCompareDistance);
        writeIds("ExcludedVarObjID", c.excludedVariable.getText());
        // A negative distance means no limit, so the bounding radius has no effect then and is
        // left out.
        if (c.maxCompareDistance >= 0.f) {
            out->addBool("AllowZeroValue", c.allowZeroValue);
            out->addBool("UseBoundingRadius", c.useBoundingRadius);
        } else if (m_allowMultiple) {
            out->addBool("AllowZeroValue", c.allowZeroValue);
        }
        out->addBool("UseObjectIDCollisions", c.useObjectIdCollisions);
        break;
    case VOT_RANDOM_OBJECT_ID:
        out->addFloat("MaxCompareDistance", c.maxCompareDistance);
        if (c.maxCompareDistance >= 0.f) {
            out->addBool("AllowZeroValue", c.allowZeroValue);
            out->addBool("UseBoundingRadius", c.useBoundingRadius);
        }
        writeIds("ExcludedVarObjID", c.excludedVariable.getText());
        break;
    case VOT_REMOVE_OVER_TIME: out->addFloat("TimeRequired", c.timeRequired); break;
    case VOT_NAV_DISTANCE:
        if (set)
            set->addExpression("NavMeshObjectID", c.navMeshExpression.c_str());
        else
            out->addString("NavMeshObjectID", c.navMeshExpression.c_str());
        out->addFloat("DistanceAdjustment", c.distanceAdjustment);
        break;
    default: break;
    }
}
