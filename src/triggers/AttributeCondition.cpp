/*
 * Decides whether objects pass an attribute test and fires the owning trigger for them. In a
 * normal frame, update evaluates the id expression, whose context holds objectTest and listTest,
 * and then fires the objects that were queued. A condition in tag-watch mode instead sits in one
 * of two process-wide lists and is run by tag notifications. Both ways share the queue, the
 * resolved variable value and the cached attribute positions. Reading the attributes sets up the
 * comparison and decides which list, if any, the condition joins.
 */
#include "triggers/AttributeCondition.h"

#include "core/RunState.h"
#include "core/attributes/TextCodec.h"
#include "core/log/Log.h"
#include "core/util/TextUtils.h"
#include "scene/AttributeWriteFlags.h"
#include "scene/PropertyDescriptor.h"
#include "scene/SceneLog.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectTypes.h"
#include "scene/SceneServices.h"
#include "scene/Tags.h"
#include "scene/VariableObject.h"
#include "triggers/AttributeReading.h"
#include "triggers/ExpressionNode.h"
#include "triggers/TriggerEventInfo.h"
#include "triggers/TriggerObject.h"
#include "triggers/TriggerSystem.h"

#include <IAttributes.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace irr;

// Serialization indexes this list with the compare action, so its order has to match the ACA_
// values. The closing null ends the list for lookups by name.
const c8* const attributeCompareLiterals[] = {
    "Greater Than", "Less Than",        "Equal To",      "Not Equal To", "Greater Than Or Equal", "Less Than Or Equal",
    "Contains",     "Does Not Contain", "Within String", "In Range",     "Outside Range",         nullptr};
const c8* const attributeCategoryLiterals[] = {"SceneNode", "Material", "Animator", nullptr};

namespace {

const c8* const attributeActionLiterals[] = {"On Condition", "Is Condition", nullptr};
constexpr s32 kOnCondition = 0;
constexpr s32 kIsCondition = 1;
constexpr f32 kAxisTolerance = 1e-6f;
constexpr size_t kTextCompareLimit = 1024;
// The two bounds size the per-type cache: slot = last - type, so 2045 uses slot 0 and 2000 uses
// slot 45. Plain scene objects take slot 46, which means the caches need at least 47 entries and
// have to grow with the range.
constexpr s32 kFirstSceneType = 2000;
constexpr s32 kLastSceneType = 2045;
constexpr u32 kPlainObjectSlot = 46;
// Two different misses: -1 asks for a lookup by name, while -2 remembers that the lookup failed,
// so later calls go straight to the search by reference.
constexpr s32 kIndexNotLookedUp = -1;
constexpr s32 kIndexNotInList = -2;
// Frames after the trigger start during which a tag already carried counts as "always there".
constexpr u32 kTagStartFrames = 5;

bool runMode() { return runState().runtimeActive; }

// ---- the process-wide watch lists ----------------------------------------------------------------

// Entries that leave during a walk are nulled and compacted when the outermost walk ends, so a
// firing may add, remove or destroy watchers (and start walks of its own) while one is under way.
struct WatchList
{
    std::vector<ObjectAttributeCondition*> entries;
};
// Never destroyed: conditions of objects that outlive static destruction may still leave them.
WatchList& addedWatchers = *new WatchList;
// Conditions that test for a tag's presence wait in the first list, those that test for its
// absence in this one.
WatchList& removedWatchers = *new WatchList;
// Counts nested walks, since a firing can change a tag and so start another notification inside
// the current one.
s32 walkDepth = 0;
bool holesLeft = false; // entries nulled during a walk

WatchList& watchList(bool added) { return added ? addedWatchers : removedWatchers; }

bool holds(const WatchList& list, const ObjectAttributeCondition* condition)
{
    // Also used to keep a condition from entering a list twice, which would make it hear one
    // change twice.
    return std::find(list.entries.begin(), list.entries.end(), condition) != list.entries.end();
}

void removeFrom(WatchList& list, const ObjectAttributeCondition* condition)
{
    auto it = std::find(list.entries.begin(), list.entries.end(), condition);
    if (it == list.entries.end())
        return;
    if (walkDepth > 0) {
        *it = nullptr;
        // Erasing here would shift the later entries down, and the walk under way, which goes by
        // index, would skip one. The null keeps the positions and is swept out afterwards.
        holesLeft = true;
    } else
        list.entries.erase(it); // keeps the order of the others
}

void compact()
{
    // Called when no walk is left, and cheap in the usual case where nobody left during the walk.
    if (!holesLeft)
        return;
    for (WatchList* list : {&addedWatchers, &removedWatchers})
        std::erase(list->entries, nullptr);
    holesLeft = false;
}

// ---- value comparisons ------------------------------------------------------------------------------

bool nearAxis(f32 a, f32 b) { return std::fabs(a - b) <= kAxisTolerance; }

// Numbers have to match exactly, whereas vector axes may differ by up to the tolerance. Strings
// are compared over their first 1024 characters, enums and ids by their whole text. An unknown
// kind is equal to nothing.
bool equalValues(PropertyValueKind kind, const AttributeValue& a, const AttributeValue& b)
{
    switch (kind) {
    case PVK_INT: return a.integer == b.integer;
    case PVK_FLOAT: return a.number == b.number;
    case PVK_STRING: return std::strncmp(a.text.c_str(), b.text.c_str(), kTextCompareLimit) == 0;
    case PVK_BOOL: return a.flag == b.flag;
    case PVK_ENUM: return a.text == b.text;
    case PVK_COLOR: return a.packedColour == b.packedColour;
    case PVK_COLORF:
        return a.colour.r == b.colour.r && a.colour.g == b.colour.g && a.colour.b == b.colour.b
               && a.colour.a == b.colour.a;
    case PVK_VECTOR3D:
        return nearAxis(a.vector3.X, b.vector3.X) && nearAxis(a.vector3.Y, b.vector3.Y)
               && nearAxis(a.vector3.Z, b.vector3.Z);
    case PVK_VECTOR2D: return nearAxis(a.vector2.X, b.vector2.X) && nearAxis(a.vector2.Y, b.vector2.Y);
    case PVK_DIMENSION2D: return a.size == b.size;
    case PVK_IDS: return std::strcmp(a.reference.getText(), b.reference.getText()) == 0;
    default: return false;
    }
}

// Kinds without a natural order get one: false comes before true, vectors go by squared length and
// sizes by area. So (3, 4, 0) with 25 is less than (0, 0, 6) with 36. Enums are ordered by number
// although equalValues matches them by text.
bool lessValue(PropertyValueKind kind, const AttributeValue& a, const AttributeValue& b)
{
    switch (kind) {
    case PVK_INT: return a.integer < b.integer;
    case PVK_FLOAT: return a.number < b.number;
    case PVK_STRING: return std::strncmp(a.text.c_str(), b.text.c_str(), kTextCompareLimit) < 0;
    case PVK_BOOL: return !a.flag && b.flag;
    case PVK_ENUM: return a.integer < b.integer;
    case PVK_VECTOR3D: return a.vector3.getLengthSQ() < b.vector3.getLengthSQ();
    case PVK_VECTOR2D: return a.vector2.getLengthSQ() < b.vector2.getLengthSQ();
    case PVK_DIMENSION2D: return a.size.getArea() < b.size.getArea();
    case PVK_IDS: return std::strcmp(a.reference.getText(), b.reference.getText()) < 0;
    default: return false;
    }
}

// Whether b occurs in a: a text search for texts (an empty b never occurs), else equality.
bool containsValue(PropertyValueKind kind, const AttributeValue& a, const AttributeValue& b)
{
    // For other kinds "Contains" and "Within String" therefore mean the same as "Equal To".
    if (kind != PVK_STRING)
        return equalValues(kind, a, b);
    return !b.text.empty() && std::strstr(a.text.c_str(), b.text.c_str()) != nullptr;
}

bool finiteValue(PropertyValueKind kind, const AttributeValue& value)
{
    // Kinds made of integers, flags or text have no infinities or NaN and pass through the
    // default.
    switch (kind) {
    case PVK_FLOAT: return std::isfinite(value.number);
    case PVK_VECTOR3D:
        return std::isfinite(value.vector3.X) && std::isfinite(value.vector3.Y) && std::isfinite(value.vector3.Z);
    case PVK_VECTOR2D: return std::isfinite(value.vector2.X) && std::isfinite(value.vector2.Y);
    case PVK_COLORF:
        return std::isfinite(value.colour.r) && std::isfinite(value.colour.g) && std::isfinite(value.colour.b)
               && std::isfinite(value.colour.a);
    default: return true;
    }
}

// The literal's index; `fallback` when the attribute is missing or names no literal.
s32 readLiteral(io::IAttributes* in, const c8* name, const c8* const* literals, s32 fallback)
{
    // The fallback lets a caller choose between keeping the old value and noticing the miss, as
    // the category does with -1.
    if (!in->existsAttribute(name))
        return fallback;
    const s32 index = findStringIndex(in->getAttributeAsString(name).c_str(), literals);
    return index >= 0 ? index : fallback;
}

// A variable named by a reference: by its name first, else by its ids.
VariableObject* findVariableBy(ObjectReference& reference, SceneObject* from)
{
    if (VariableObject* variable = reference.findVariable(from))
        return variable;
    return static_cast<VariableObject*>(reference.resolve(from, SOT_VARIABLE));
}

// Assigning an engine string always allocates: only a changed text is copied.
void assignText(core::stringc& to, const c8* text)
{
    // Comparing first keeps a value that is the same frame after frame from allocating each time.
    if (to != text)
        to = text;
}

// The trigger's "StoreValue", written in place (it has no setter of its own).
void setStoreValue(TriggerObject* trigger, const c8* text)
{
    // The descriptor is looked up once and kept for the life of the process.
    static const PropertyDescriptor* descriptor = TriggerObject::properties().find("StoreValue");
    if (!descriptor)
        return;
    // The descriptor takes an untyped owner, so the pointer has to become a SceneObject pointer
    // before it loses its type; converting the trigger pointer directly could give another
    // address.
    void* owner = static_cast<SceneObject*>(trigger);
    if (descriptor->field && descriptor->fieldKind == PAK_TEXT) {
        assignText(*static_cast<core::stringc*>(descriptor->field(*descriptor, owner)), text);
        return;
    }
    descriptor->setString(owner, text);
}

} // namespace

// The arguments are the current value, the value to compare with, and the start and end of the
// range. The comparisons are built from lessValue and equalValues, so a kind added to those two
// works here as well. The range actions ignore the second argument, and the others ignore the last
// two.
bool compareAttributeValues(s32 action, PropertyValueKind kind, const AttributeValue& c, const AttributeValue& v,
                            const AttributeValue& s, const AttributeValue& e)
{
    switch (action) {
    case ACA_GREATER_THAN: return !lessValue(kind, c, v) && !equalValues(kind, c, v);
    case ACA_LESS_THAN: return lessValue(kind, c, v);
    case ACA_EQUAL_TO: return equalValues(kind, c, v);
    case ACA_NOT_EQUAL_TO: return !equalValues(kind, c, v);
    case ACA_GREATER_OR_EQUAL: return !lessValue(kind, c, v);
    case ACA_LESS_OR_EQUAL: return lessValue(kind, c, v) || equalValues(kind, c, v);
    case ACA_CONTAINS: return containsValue(kind, c, v);
    case ACA_DOES_NOT_CONTAIN: return !containsValue(kind, c, v);
    case ACA_WITHIN_STRING: return containsValue(kind, v, c);
    case ACA_IN_RANGE:
        // The start belongs to the range and the end does not: with 5 to 20, 5 passes and 20
        // fails.
        if (lessValue(kind, s, e))
            return !lessValue(kind, c, s) && lessValue(kind, c, e);
        // With start 20 and end 5, both 22 and 3 pass, while 10 is neither below 5 nor at least 20
        // and fails.
        return lessValue(kind, c, e) || !lessValue(kind, c, s); // a reversed range wraps
    case ACA_OUTSIDE_RANGE: return lessValue(kind, c, s) || !lessValue(kind, c, e);
    default: return false;
    }
}

// ---- the condition ------------------------------------------------------------------------------------

ObjectAttributeCondition::ObjectAttributeCondition(SceneObject* owner) : Condition(owner)
{
    m_typeIndex = CT_OBJECT_ATTRIBUTE;
    m_indexCache.fill(kIndexNotLookedUp);
    // The two tests capture this, and the expression context stores pointers to the members
    // holding them, so the condition has to stay at its address while the expression can be
    // evaluated.
    m_objectTest = [this](SceneObject* object) { return objectTest(object, false); };
    m_listTest = [this](const std::vector<SceneObject*>& objects, bool testAll) { return listTest(objects, testAll); };
    m_compareIds.getContext().objectTest = &m_objectTest;
    m_compareIds.getContext().listTest = &m_listTest;
    // The queue and the firing list trade buffers at each firing: with room from the start, a
    // condition's first firings in a running level allocate nothing either.
    m_queuedEventObjects.reserve(4);
    m_firing.reserve(4);
}

// The lists hold plain pointers, so a condition that went without leaving them would be called
// after its end. During a walk its entry turns null and is skipped.
ObjectAttributeCondition::~ObjectAttributeCondition() { leaveWatchLists(); }

void ObjectAttributeCondition::start()
{
    m_compareIds.compileFor(getOwner(), &m_compareIds.getContext());
    m_excludedIds.compileFor(getOwner(), &m_excludedIds.getContext());
}

void ObjectAttributeCondition::reset()
{
    // Without timers each object counts as newly seen in the next test, and its waiting time
    // starts over.
    Condition::reset();
    m_timers.clear();
}

f32 ObjectAttributeCondition::timeOf(const SceneObject* object) const
{
    const auto it = m_timers.find(object);
    // The handle is checked as well as the address, because a new object may sit where a destroyed
    // one was. An object without a timer of its own gives -1, the value for "not met".
    return it != m_timers.end() && it->second.object.get() == object ? it->second.seconds : -1.f;
}

bool ObjectAttributeCondition::excluded(SceneObject* object) const
{
    if (!m_excludedIds.hasText())
        return false;
    // Reads the matches of the last collection, so update and hearTag collect the excluded ids
    // before they test an object.
    const std::vector<SceneObject*>& matches = m_excludedIds.getMatches();
    return std::find(matches.begin(), matches.end(), object) != matches.end();
}

PropertyRef ObjectAttributeCondition::findAttribute(SceneObject* object, u32 slot)
{
    // A type's cached index is only a hint: an object of the same type id may carry another
    // list (a derived class), so the entry must still name the attribute on this object.
    // Descriptors live in static tables: the same descriptor at the index is the same attribute.
    s32& index = m_indexCache[slot];
    // Remembering the descriptor saves the string comparison when the same static entry turns up
    // at the index again.
    const PropertyDescriptor*& known = m_descriptorCache[slot];
    if (index >= 0) {
        // The bounds check comes first because the index may stem from an object with a longer
        // list.
        const PropertyDescriptor* at = static_cast<u32>(index) < object->getAttributeCount()
                                           ? &object->getAttributeAt(static_cast<u32>(index))
                                           : nullptr;
        if (at && (at == known || std::strcmp(at->name, m_attributeName.c_str()) == 0)) {
            known = at;
            return PropertyRef(at, static_cast<SceneObject*>(object));
        }
        // The hint does not fit this object, so it is looked up again by name just below.
        index = kIndexNotLookedUp;
    }
    // The result is stored for the whole type slot, so other objects of this type start from it.
    if (index == kIndexNotLookedUp) {
        index = object->getAttributeIndex(m_attributeName.c_str());
        if (index < 0)
            index = kIndexNotInList;
    }
    if (index >= 0) {
        known = &object->getAttributeAt(static_cast<u32>(index));
        return PropertyRef(known, static_cast<SceneObject*>(object));
    }
    return getAttributeByReference(object, m_attributeName.c_str(), AC_SCENE_NODE);
}

// Tests one object against the compare value without regard to timers. A type outside the cached
// range or an object without the attribute fails, even for "Not Equal To" and "Does Not Contain".
bool ObjectAttributeCondition::compareObject(SceneObject* object)
{
    const s32 type = object->getCachedType();
    u32 slot = kPlainObjectSlot;
    if (type != SOT_SCENE_OBJECT) {
        if (type < kFirstSceneType || type > kLastSceneType)
            return false;
        slot = static_cast<u32>(kLastSceneType - type);
    }
    const PropertyRef attribute = findAttribute(object, slot);
    if (!attribute)
        return false;
    if (inTagMode()) {
        // A tag id of 0 stands for any tag and passes both ways. The object's present tags are
        // asked, so a tag change has to be complete before the watchers are notified of it.
        const bool carries = m_tagId == 0 || object->hasTag(m_tagId);
        return m_compareAction == ACA_CONTAINS ? carries : (m_tagId == 0 || !carries);
    }
    m_currentValue.readProperty(attribute, m_attributeType);
    const bool ranged = m_compareAction == ACA_IN_RANGE || m_compareAction == ACA_OUTSIDE_RANGE;
    // A variable can replace the single compare value, but a range keeps its two stored ends.
    const AttributeValue& value = m_useVariableValue && !ranged ? m_variableValue : m_compareValue;
    return compareAttributeValues(m_compareAction, m_attributeType, m_currentValue, value, m_compareValue,
                                  m_compareValueEnd);
}

// Tests an object, keeps its timer and queues it if accepted. The result passed in is the answer
// so far: an object that is not accepted hands it back, so a failure does not undo an earlier
// match. A null or excluded object gives false whatever came in.
bool ObjectAttributeCondition::objectTest(SceneObject* object, bool result)
{
    if (!object || excluded(object))
        return false;
    if (!hasSceneObjectTypeId(object))
        return result;
    const s32 type = object->getCachedType();
    if (type != SOT_SCENE_OBJECT && type > kLastSceneType)
        return result;
    TriggerObject* trigger = m_trigger;
    const bool pass = (!trigger || trigger->passesRequiredTags(object)) && compareObject(object);

    // Times below 0 mean "not met". Without timers the two values are equal, 0 for a pass and -1
    // for a failure.
    f32 before = pass ? 0.f : -1.f;
    f32 after = before;
    // A tag watch keeps no timers, as the notification itself marks the moment of change.
    if (m_usesTimers && !m_tagWatch) {
        auto [it, made] = m_timers.try_emplace(object);
        ObjectTimer& timer = it->second;
        if (made || timer.object.get() != object) {
            // A new object, or a new one at the address of a destroyed one.
            timer = ObjectTimer();
            timer.object.set(object);
            // Past the start frames, an object first seen with the tag starts at -1, so "On
            // Condition" can still take it as newly met. During the start frames it starts at 0,
            // which with a minimum time of 0 already counts as met and does not fire.
            const bool alwaysThere = m_pastStartFrames && m_isTags && m_compareAction == ACA_CONTAINS;
            timer.seconds = pass && !alwaysThere ? 0.f : -1.f;
        }
        // Read after the set-up above and before the step, since the comparison of the two values
        // shows whether the threshold was crossed in this frame.
        before = timer.seconds;
        timer.step(pass, m_frameTime, m_resetTimerIfUnmet, m_minimumTime);
        after = timer.seconds;
    }
    // With a minimum of 0.5, a timer going from 0.49 to 0.51 is accepted. In the next frame it was
    // already past 0.5 before the step, so "On Condition" turns it down while "Is Condition" goes
    // on accepting. The check against 0 keeps "not met" out even if the minimum is negative.
    bool accepted = after >= m_minimumTime && after >= 0.f;
    if (accepted && m_attributeAction == kOnCondition && !m_tagWatch && before >= m_minimumTime && before >= 0.f)
        accepted = false;
    if (!accepted)
        return result;
    setTriggeringObject(TriggerEventInfo(object).triggeringObject);
    // The same object can be reached through several parts of the expression, but is to fire once
    // per update.
    if (m_applyEventPerObject)
        queueOnce(object);
    return true;
}

bool ObjectAttributeCondition::listTest(const std::vector<SceneObject*>& objects, bool testAll)
{
    bool result = false;
    for (SceneObject* object : objects) {
        result = objectTest(object, result);
        // One accepted object answers the question, but per-object firing sets testAll so that the
        // remaining objects are tested and queued too.
        if (result && !testAll)
            break;
    }
    return result;
}

void ObjectAttributeCondition::queueOnce(SceneObject* object)
{
    for (const SceneObjectHandle& queued : m_queuedEventObjects)
        if (queued.get() == object)
            return;
    queueEventObject(object);
}

// Refreshes the value taken from a variable, which may have changed since the last test. If the
// reference is unset or leads to no variable, the stored compare value is used again.
void ObjectAttributeCondition::resolveVariable()
{
    m_useVariableValue = false;
    if (!m_compareVariable.isSet())
        return;
    VariableObject* variable = findVariableBy(m_compareVariable, getOwner());
    if (!variable || !isTypeDerived(variable->getType(), SOT_VARIABLE))
        return;
    m_useVariableValue = true;
    const f32 number = variable->getValue();
    switch (m_attributeType) {
    // The fraction is cut off: 2.9 becomes 2 and -2.9 becomes -2.
    case PVK_INT: m_variableValue.integer = static_cast<s32>(number); break;
    case PVK_FLOAT: m_variableValue.number = number; break;
    // Zero and negative numbers both count as false.
    case PVK_BOOL: m_variableValue.flag = number > 0.f; break;
    case PVK_VECTOR3D: m_variableValue.vector3 = variable->getVector3Value(); break;
    case PVK_COLORF: m_variableValue.colour = variable->getColorValue(); break;
    default: {
        if (variable->getVariableType() == VT_STRING) {
            assignText(m_variableValue.text, variable->getNarrowText());
        } else {
            const core::stringc text = text::toStringC(variable->getValueText());
            assignText(m_variableValue.text, text.c_str());
        }
        // Ids are compared through the reference and other text kinds through the text, so both
        // are kept in step.
        m_variableValue.reference.parse(m_variableValue.text.c_str());
        break;
    }
    }
    // Tag tests go by id, so the variable's text has to be turned into a new id. This is done when
    // the text changes; an empty text gives 0, which means any tag.
    if (m_isTags && m_variableValue.text != m_compareValue.text) {
        m_compareValue.text = m_variableValue.text;
        m_tagId = m_compareValue.text.empty() ? 0 : ::getTagId(m_compareValue.text.c_str());
    }
}

// Fires the trigger for each queued object in order. False means that this condition was destroyed
// on the way, and the caller may not touch any member afterwards.
bool ObjectAttributeCondition::fireQueued()
{
    // A firing may update this condition again (it then walks a list of its own) or destroy it.
    std::vector<SceneObjectHandle> nestedList;
    const bool nested = m_firingInUse;
    std::vector<SceneObjectHandle>& list = nested ? nestedList : m_firing;
    list.clear();
    // The queue is emptied before the first firing, so what a nested update queues goes into a
    // list of its own and does not mix with this walk.
    list.swap(m_queuedEventObjects);
    m_firingInUse = true;
    for (size_t i = 0; i < list.size(); ++i) {
        // Both are asked anew for each entry, because an earlier firing may have destroyed a later
        // object or detached the trigger.
        SceneObject* object = list[i].get();
        TriggerObject* trigger = getTrigger();
        if (!object || !trigger)
            continue;
        if (!fireTriggerFor(*trigger, *object))
            return false; // this condition and its lists went with the firing
    }
    list.clear();
    // A nested call leaves the flag set, since the outer call is still walking m_firing.
    m_firingInUse = nested;
    return true;
}

// The per-frame test. Settings and frame time are copied into members first, because objectTest
// reads them from there for each candidate; the queue is cleared before evaluation, because
// objectTest fills it.
void ObjectAttributeCondition::update()
{
    TriggerObject* trigger = m_trigger = getTrigger();
    if (trigger) {
        m_minimumTime = trigger->getMinimumTimeUntilMet();
        m_resetTimerIfUnmet = trigger->getResetTimerIfUnmet();
    }
    // "Is Condition" without a minimum time asks about the present alone. "On Condition" needs the
    // earlier state to notice a change, even with no time to wait.
    m_usesTimers = m_attributeAction != kIsCondition || m_minimumTime != 0.f;
    m_pastStartFrames = getTriggerUpdateCounter() >= kTriggerStartUpdate + kTagStartFrames;
    m_frameTime = runState().getDeltaTime();
    m_queuedEventObjects.clear();
    SceneObject* context = getObjectFromParent();
    // The tag notifications run the trigger, and collect what they need themselves: a watch
    // costs nothing per frame.
    if (m_tagWatch && !context)
        return;
    SceneObject* owner = getOwner();
    // Has to be set before evaluation, as it decides whether a list test goes on after its first
    // match.
    m_compareIds.getContext().testAll = m_applyEventPerObject;
    m_compareIds.collectMatches(owner);
    if (m_excludedIds.hasText())
        m_excludedIds.collectMatches(owner);
    resolveVariable();
    // Without ids there is nothing to compare (an empty expression would answer true): the
    // parent's object alone decides a branch that names no objects of its own.
    bool met = m_compareIds.hasText() && m_compareIds.evaluate(owner);
    if (context) {
        met = objectTest(context, met);
        // This also queues the parent's object when the ids alone were met. If objectTest has
        // queued it already, queueOnce drops the repeat.
        if (met && m_applyEventPerObject)
            queueOnce(context);
    }
    for (auto it = m_timers.begin(); it != m_timers.end();) {
        ObjectTimer& timer = it->second;
        // Entries are keyed by address, so those of destroyed objects are removed here before they
        // pile up.
        if (!timer.object.get()) {
            it = m_timers.erase(it);
            continue;
        }
        timer.settle();
        ++it;
    }
    if (met) {
        // On false there is no condition left, so not even m_met may be written.
        if (!fireQueued())
            return;
    } else {
        setTriggeringObject(nullptr);
    }
    m_met = met;
}

// Tells whether the ids of this condition cover the object. An expression that is a plain value
// selects its first match alone; otherwise the compiled tree is asked whether it refers to the
// object. Without ids any object is covered.
bool ObjectAttributeCondition::selects(SceneObject* object)
{
    if (!m_compareIds.hasText())
        return true;
    // Collected now: a watch does not collect per frame, and tag operands answer from the
    // lists their last collection refreshed.
    m_compareIds.collectMatches(getOwner());
    if (m_compareIds.isPlainValue())
        if (SceneObject* first = m_compareIds.firstMatch())
            return first == object;
    // Compiled on demand, in case the collection above left no tree.
    if (!m_compareIds.getTree())
        m_compareIds.compileFor(getOwner(), &m_compareIds.getContext());
    return m_compareIds.getTree() && m_compareIds.getTree()->refersTo(object);
}

void ObjectAttributeCondition::hearTag(SceneObject* object, s32 tagId)
{
    // The cheap test comes first, because each watcher in the list hears each tag change. A
    // condition with id 0 listens to any tag.
    if (m_tagId != 0 && m_tagId != tagId)
        return;
    // A trigger that would not update now (inactive, hidden, or in a hidden class instance)
    // does not hear tags either.
    TriggerObject* trigger = m_trigger = getTrigger();
    if (trigger && (!trigger->isActive() || !trigger->getVisibleFlag()))
        return;
    if (SceneObject* cls = trigger ? trigger->getEnclosingClass() : nullptr)
        if (sceneServices().isClassShown && !sceneServices().isClassShown(cls))
            return;
    // Stored before the object is tested, so the trigger's text names the tag even if the object
    // is then turned down.
    if (trigger)
        setStoreValue(trigger, getTagName(tagId));
    if (m_excludedIds.hasText())
        m_excludedIds.collectMatches(getOwner());
    // update leaves early for a watch, so the variable has to be read here.
    resolveVariable();
    m_queuedEventObjects.clear();
    // objectTest may have queued the object before selects turns it down, so the queue is cleared
    // again on failure.
    if (!objectTest(object, false) || !selects(object)) {
        m_queuedEventObjects.clear();
        return;
    }
    if (triggerLoggingEnabled) {
        core::stringc line = "tag ";
        line += getTagName(tagId);
        line += " on ";
        line += object->getName();
        log(line.c_str());
    }
    // Has to stay the last step: the firing may destroy this condition.
    fireQueued();
}

// Gives 1 for the list of added tags, -1 for that of removed tags and 0 for neither.
s32 ObjectAttributeCondition::getWatchList() const
{
    if (holds(addedWatchers, this))
        return 1;
    return holds(removedWatchers, this) ? -1 : 0;
}

void ObjectAttributeCondition::leaveWatchLists()
{
    // Leaving both lists needs no knowledge of which one was joined, even after the compare action
    // has changed.
    removeFrom(addedWatchers, this);
    removeFrom(removedWatchers, this);
}

void ObjectAttributeCondition::joinWatchList()
{
    // Outside run mode no condition registers, so tag changes made there fire nothing.
    if (!m_tagWatch || !runMode())
        return;
    if (m_compareAction != ACA_CONTAINS && m_compareAction != ACA_DOES_NOT_CONTAIN)
        return;
    WatchList& list = watchList(m_compareAction == ACA_CONTAINS);
    if (!holds(list, this))
        list.entries.push_back(this);
}

u32 ObjectAttributeCondition::watcherCount(bool added)
{
    const WatchList& list = watchList(added);
    // Entries nulled during a walk still take up a place and are not counted.
    return static_cast<u32>(list.entries.size() - std::count(list.entries.begin(), list.entries.end(), nullptr));
}

void ObjectAttributeCondition::notifyWatchers(bool added, SceneObject* object, s32 tagId)
{
    if (!object)
        return;
    WatchList& list = watchList(added);
    // The object may go with a firing too: later watchers then hear nothing.
    SceneObjectHandle held(object);
    // Raised before the first call, so that a watcher leaving from within it is nulled rather than
    // erased.
    ++walkDepth;
    const size_t count = list.entries.size(); // watchers that join meanwhile wait for the next change
    // Goes by index because a joining watcher can make the vector reallocate. The list cannot
    // shrink meanwhile, so the count taken before stays within bounds.
    for (size_t i = 0; i < count && held.get(); ++i)
        if (ObjectAttributeCondition* watcher = list.entries[i])
            watcher->hearTag(held.get(), tagId);
    // An inner walk leaves the nulls in place, as an outer one may still be going over the same
    // list.
    if (--walkDepth == 0)
        compact();
}

void Condition::notifyTagAdded(SceneObject* object, s32 tagId)
{
    ObjectAttributeCondition::notifyWatchers(true, object, tagId);
}

void Condition::notifyTagRemoved(SceneObject* object, s32 tagId)
{
    ObjectAttributeCondition::notifyWatchers(false, object, tagId);
}

// ---- attributes -------------------------------------------------------------------------------------

void ObjectAttributeCondition::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    Condition::serializeAttributes(out, options);
    const bool all = hasWriteFlag(options, io::EARWF_FOR_EDITOR);
    // The list has two literals, so a stray value is brought into range before it is used as an
    // index.
    const s32 action = std::clamp(m_attributeAction, 0, 1);
    out->addEnum("AttributeAction", attributeActionLiterals[action], attributeActionLiterals);
    addObjectSet(out, "CompareObjectIDs", m_compareIds, m_excludedIds, m_applyEventPerObject);
    out->addEnum("CompareAction", attributeCompareLiterals[m_compareAction], attributeCompareLiterals);
    out->addEnum("CompareAttributeCategory", attributeCategoryLiterals[m_attributeCategory], attributeCategoryLiterals);
    if (m_attributeCategory != AC_SCENE_NODE)
        out->addInt("CompareAttributeIndex", m_attributeIndex);
    out->addString("CompareAttributeName", m_attributeName.c_str());
    // Values of the other categories are text, so they need no type and have no range or variable.
    if (m_attributeCategory != AC_SCENE_NODE) {
        out->addString("CompareAttributeValue", m_compareValue.text.c_str());
        return;
    }
    out->addEnum("CompareAttributeType", propertyValueKindNames[m_attributeType], propertyValueKindNames);
    m_compareValue.writeAttribute(out, "CompareAttributeValue", m_attributeType, nullptr);
    // A range has a second end where the other actions may have a variable. An unset variable is
    // written for the editor alone, which keeps it out of level files.
    if (m_compareAction == ACA_IN_RANGE || m_compareAction == ACA_OUTSIDE_RANGE)
        m_compareValueEnd.writeAttribute(out, "CompareAttributeValueEnd", m_attributeType, nullptr);
    else if (m_compareVariable.isSet() || all)
        out->addString("CompareValueVariableID", m_compareVariable.getText());
}

void ObjectAttributeCondition::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    Condition::deserializeAttributes(in, options);
    m_attributeAction = readLiteral(in, "AttributeAction", attributeActionLiterals, m_attributeAction);
    readObjectSet(in, "CompareObjectIDs", m_compareIds, m_excludedIds, m_applyEventPerObject);
    if (in->existsAttribute("CompareAction")) {
        const s32 action = findStringIndex(in->getAttributeAsString("CompareAction").c_str(), attributeCompareLiterals);
        // An unknown literal keeps the former action, because the index has to stay valid for
        // serialization.
        if (action >= 0)
            m_compareAction = action;
        else
            log("unknown CompareAction; the old one stands");
    }

    // The literal, or its number in files that wrote the category as one.
    m_attributeCategory = readLiteral(in, "CompareAttributeCategory", attributeCategoryLiterals, -1);
    if (m_attributeCategory < 0 && in->existsAttribute("CompareAttributeCategory"))
        m_attributeCategory = in->getAttributeAsInt("CompareAttributeCategory");
    // An unknown number falls back to the scene node as well, so the category can index its list
    // of literals.
    if (m_attributeCategory < 0 || m_attributeCategory > AC_ANIMATOR)
        m_attributeCategory = AC_SCENE_NODE;
    m_attributeIndex =
        in->existsAttribute("CompareAttributeIndex") ? in->getAttributeAsInt("CompareAttributeIndex") : 0;
    const core::stringc name =
        in->existsAttribute("CompareAttributeName") ? in->getAttributeAsString("CompareAttributeName") : "";
    // The cached positions belong to the old name. Under an unchanged name they stay useful, so a
    // repeated read does not throw them away.
    if (name != m_attributeName) {
        m_attributeName = name;
        m_indexCache.fill(kIndexNotLookedUp);
        m_descriptorCache.fill(nullptr);
    }
    // The type has to be settled before the values, which are read and checked according to it.
    m_attributeType = static_cast<PropertyValueKind>(
        readLiteral(in, "CompareAttributeType", propertyValueKindNames, static_cast<s32>(m_attributeType)));
    if (m_attributeCategory != AC_SCENE_NODE)
        m_attributeType = PVK_STRING;

    for (auto [attribute, value] : {std::pair{"CompareAttributeValue", &m_compareValue},
                                    std::pair{"CompareAttributeValueEnd", &m_compareValueEnd}}) {
        // Read into a copy, so that an infinite or NaN value is dropped and the old one stands.
        AttributeValue read(*value);
        read.readAttribute(in, attribute, m_attributeType, nullptr);
        if (finiteValue(m_attributeType, read))
            value->copyKind(read, m_attributeType);
        else
            acceptFiniteAttribute(getOwner(), attribute, NAN); // logs with the trigger and the attribute
    }
    m_compareVariable.parse(in->existsAttribute("CompareValueVariableID")
                                ? in->getAttributeAsString("CompareValueVariableID").c_str()
                                : "");

    // Tag mode hangs on this exact name. An empty value gives id 0, so any tag will do.
    m_isTags = m_attributeName == "Tags";
    m_tagId = m_isTags && !m_compareValue.text.empty() ? ::getTagId(m_compareValue.text.c_str()) : 0;
    m_timers.clear();
    m_objectTimers.clear();

    SceneObject* owner = getOwner();
    const bool conditional = owner && isTypeDerived(static_cast<s32>(owner->getType()), SOT_CONDITIONAL_TRIGGER);
    // A watch is not updated per frame, so it cannot wait out a minimum time or answer "Is
    // Condition" anew in each frame. Such conditions, and those of conditional triggers, stay with
    // update.
    m_tagWatch =
        m_applyEventPerObject && m_isTags && !conditional && m_minimumTime == 0.f && m_attributeAction == kOnCondition;
    // A read that ends or changes the watch leaves the list it was in.
    leaveWatchLists();
    // Comes after the leaving, so a change from "Contains" to "Does Not Contain" moves the
    // condition from one list to the other instead of leaving it in both.
    joinWatchList();
}

void registerAttributeCondition()
{
    registerConditionType(CT_OBJECT_ATTRIBUTE,
                          [](SceneObject* o) -> Condition* { return new ObjectAttributeCondition(o); });
}
