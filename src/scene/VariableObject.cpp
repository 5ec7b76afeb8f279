/*
 * Holds one typed value in the scene graph and keeps its number, text, colour, vector, object
 * reference and object list forms in step. The value may live in memory, in a save set or behind
 * an inventory callback; readers and writers choose the place by the variable's object type,
 * reaching the save through getSaveAttributes and then findSaveAttribute. Loading fixes the type,
 * binds the save category, seeds a default and reads the stored value back, in that order.
 * OnAnimate joins the variable to its class's or the level's registry, which the look-ups by name
 * search, and then turns the changes since the last update into a one-update signal.
 */
#include "scene/VariableObject.h"

#include "core/RunState.h"
#include "scene/NodeLabels.h"

#include "core/attributes/AttributeSet.h"
#include "core/attributes/TextCodec.h"
#include "scene/AttributeFilter.h"
#include "scene/AttributeWriteFlags.h"
#include "scene/ObjectRegistry.h"
#include "scene/PropertyBinder.h"
#include "scene/SceneLog.h"
#include "scene/SceneServices.h"
#include "scene/UserLevelPaths.h"

#include <IAttributes.h>
#include <ISceneManager.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <string>

using namespace irr;

const c8* const variableTypeLiterals[] = {"Float", "Integer", "Object ID", "String", "Color", "Vector3", nullptr};
const c8* const variableObjectTypeLiterals[] = {
    "Default",    "Inventory",      "Object Attribute",   "Save Attribute", "Class Definition",
    "Timer",      "ClosestObject",  "VisibleObjectCount", "RandomObjectID", "RelativeHeight",
    "Expression", "RemoveOverTime", "NavDistance",        nullptr};
const c8* const objectAttributeCategoryLiterals[] = {"SceneNode", "Material", "Animator", nullptr};

// getSaveAttributes indexes this list directly with a save category number, so the order must
// match the SAVE_ constants and SAVE_STORE must stay the last entry before the null.
const c8* const saveCategoryLiterals[] = {
    "Stats",    "Save",          "Variables",    "Achievements", "Inventory",      "Sensed",       "Scanned",
    "Captured", "Selectable",    "NewInfo",      "Blorvin",      "BlorvinHistory", "BlorvinLimbs", "Quests",
    "Dialogue", "BarnInventory", "DecayRunning", "Store",        nullptr};

namespace {

bool runMode() { return runState().runtimeActive; }

// A host that has not installed the callback counts as playing a game level.
bool userLevel() { return sceneServices().isUserLevel && sceneServices().isUserLevel(); }

// The key of a save-bound variable in its category. A user-made level's variables are kept under
// its folder ("Content/Workshop/MyLevel/" + name), so they never overwrite a game variable of the
// same name. The text lives until the next call (main thread; read at once).
const c8* saveKeyOf(const core::stringc& name)
{
    // Both the folder and the service's answer are needed; if either is missing, the plain name is
    // the key, and the returned pointer then lives as long as name does.
    const c8* folder = userLevelFolder();
    if (!folder || !userLevel())
        return name.c_str();
    // One buffer serves every call, so two prefixed keys cannot be held side by side: the second
    // call rewrites the text of the first.
    static std::string key;
    key.assign(folder);
    key += name.c_str();
    return key.c_str();
}

// Folds A to Z by hand, so the answer does not depend on the C locale; any other letter must match
// exactly, accented ones included.
bool equalsNoCase(const wchar_t* a, const wchar_t* b)
{
    for (; *a && *b; ++a, ++b) {
        wchar_t x = *a, y = *b;
        if (x >= L'A' && x <= L'Z')
            x = x - L'A' + L'a';
        if (y >= L'A' && y <= L'Z')
            y = y - L'A' + L'a';
        if (x != y)
            return false;
    }
    // The loop stops where the shorter text ends, so the two are equal when both ended there:
    // "Door" and "Doors" compare 0 with 's' and differ.
    return *a == *b;
}

bool equalsNoCase(const c8* a, const c8* b)
{
    // The casts matter: tolower is undefined for negative values other than EOF, which a plain
    // char above 127 may become.
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

// Six decimals are written whatever the value, so 2.5 becomes "2.500000". The largest f32 has 39
// digits before the point; with sign, point and decimals that is 47 characters, within the buffer
// of 64.
core::stringc formatFloat(f32 value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%0.6f", static_cast<double>(value));
    return buffer;
}

// The rooted reference text of an object ("@" and the ids of its class instances and itself).
core::stringc referenceTextOf(SceneObject* object)
{
    ObjectReference reference;
    reference.setObject(object);
    return reference.getText();
}

// Keeps the order of first appearance. Null is dropped, so a dead handle in the list can never
// match the object looked for. The scan is linear, which makes filling a list quadratic in its
// length.
void addUnique(ObjectHandleList& list, SceneObject* object)
{
    if (!object)
        return;
    for (const SceneObjectHandle& h : list)
        if (h.get() == object)
            return;
    list.emplace_back(object);
}

// The hash is a quick rejection and strcmp decides: the hash is a plain sum, so "ab" and "ba"
// share one.
bool nameMatches(VariableObject* variable, const c8* name, s32 hash)
{
    return variable->getNameHash() == hash && std::strcmp(variable->getName(), name) == 0;
}

// Gives the class where a search by name begins: the context itself when it is a class, else the
// class around it. A node that is no scene object is placed by its nearest class ancestor.
SceneObject* startClassOf(scene::ISceneNode* context)
{
    if (SceneObject* object = isSceneObjectType(context)) {
        if (isTypeDerived(object->getType(), SOT_CLASS))
            return object;
        return object->getEnclosingClass();
    }
    return context ? findSceneObjectAncestor(context, SOT_CLASS) : nullptr;
}

} // namespace

// ---- expressions -----------------------------------------------------------------------------

void VariableExpression::evaluate(SceneObject* context, bool includeHidden)
{
    // The result is rebuilt from nothing on each call, so text that names no object leaves an
    // empty list rather than the previous matches.
    matched.clear();
    // The found objects' storage is kept between calls; a nested call takes a fresh one.
    thread_local std::vector<SceneObject*> kept;
    std::vector<SceneObject*> found;
    found.swap(kept);
    // The vector taken over still holds the pointers of the previous call; clearing drops them but
    // keeps the capacity.
    found.clear();
    if (sceneServices().evaluateExpression) {
        sceneServices().evaluateExpression(text.c_str(), context, includeHidden, found);
    } else {
        // Without the service the text is a plain list of references split at commas, with the
        // terminating zero closing the last part. "12, ,15" gives the parts "12", "" and "15"; the
        // empty one is skipped, and so is a reference that resolves to nothing.
        const c8* start = text.c_str();
        for (const c8* p = start;; ++p) {
            if (*p == ',' || *p == 0) {
                core::stringc part(start, static_cast<u32>(p - start));
                part.trim();
                if (!part.empty()) {
                    ObjectReference reference(part.c_str());
                    if (SceneObject* object = resolveObjectReference(context, reference, 0))
                        found.push_back(object);
                }
                if (*p == 0)
                    break;
                start = p + 1;
            }
        }
    }
    // Both ways of evaluating may find an object twice, for instance when two references name it;
    // it is listed once, at its first position.
    for (SceneObject* object : found)
        addUnique(matched, object);
    // Gives the grown storage back for the next call. If a nested call left its own vector in
    // kept, that one is swapped out here and freed on return.
    found.swap(kept);
}

// ---- life ------------------------------------------------------------------------------------

VariableObject::VariableObject(scene::ISceneNode* parent, scene::ISceneManager* manager, s32 id)
    : SceneObject(parent, manager, id, SOT_VARIABLE)
{}

// The registry holds raw pointers, so a variable that did not take itself out would leave a
// dangling entry for the next look-up by name.
VariableObject::~VariableObject() { leaveRegistry(); }

scene::ISceneNode* createVariableObject(scene::ISceneNode* parent, scene::ISceneManager* manager)
{
    // The caller receives the creation reference and must drop it when done; clone, by contrast,
    // drops it itself when there is a parent.
    return new VariableObject(parent, manager, -1);
}

const PropertyTable& VariableObject::properties()
{
    using V = VariableObject;
    // Built once, on the first call, and chained to the base table so that the inherited
    // properties come along.
    static const PropertyTable table = makePropertyTable<V>(&SceneObject::properties(), [](auto& t) {
        t.add("VariableObjectType", &V::m_variableObjectType).enumeration(variableObjectTypeLiterals);
        t.add("VariableType", &V::m_variableType).enumeration(variableTypeLiterals);
        // The member named here is just the number form. At each access valueFormOf replaces this
        // descriptor with the one that fits the object, because one attribute name covers four
        // member types.
        t.add("VariableValue", &V::m_value, &AttributeValue::number).resolvedBy(&V::valueFormOf);
        t.add("AllowMultiple", &V::m_allowMultiple);
        t.add("IgnoreVisibility", &V::m_ignoreVisibility);
        t.add("KeepValueOnClassReset", &V::m_keepValueOnClassReset);
        t.add("ObjectID", &V::m_objectId);
        t.add("CompareObjectIDs", &V::getCompareExpression, &V::setCompareExpression).as(PVK_EXPRESSION);
        t.add("SecondaryCompareObjectIDs", &V::getSecondaryCompareExpression, &V::setSecondaryCompareExpression)
            .as(PVK_EXPRESSION);
        t.add("TagExpression", &V::getTagExpression, &V::setTagExpression);
        t.add("PrioritizeAwayFromPlayer", &V::m_prioritizeAwayFromPlayer);
        // The source expression of an Expression variable shares the compare text.
        t.add("SourceExpression", &V::getCompareExpression, &V::setCompareExpression).as(PVK_EXPRESSION);
        t.add("SaveCategoryType", &V::m_saveCategoryType).enumeration(saveCategoryLiterals);
        t.add("TimerMultiplier", &V::m_timerMultiplier);
        t.add("RandomizeValue", &V::getRandomizeValue, &V::setRandomizeValue);
    });
    return table;
}

const PropertyTable& VariableObject::valueForms()
{
    using V = VariableObject;
    // Indexed by ValueForm.
    static const PropertyTable forms = makePropertyTable<V>(nullptr, [](auto& t) {
        // The rows share one name and differ in the member they bind. Their position is their
        // meaning, so a row may not be moved or inserted without changing the ValueForm numbers to
        // match.
        t.add("VariableValue", &V::m_value, &AttributeValue::number);
        t.add("VariableValue", &V::m_value, &AttributeValue::wideText);
        t.add("VariableValue", &V::m_value, &AttributeValue::colour);
        t.add("VariableValue", &V::m_value, &AttributeValue::vector3);
    });
    return forms;
}

// Uses the owner's form as a row number without checking it, so m_valueForm must stay between 0
// and 3. Loading sets it through chooseValueForm once the variable type is final.
const PropertyDescriptor& VariableObject::valueFormOf(const PropertyDescriptor&, const void* owner)
{
    return valueForms()[propertyOwnerCast<VariableObject>(owner)->m_valueForm];
}

// ---- registration and look-up ------------------------------------------------------------------

s32 VariableObject::hashName(const c8* name)
{
    if (!name)
        return 0;
    // Sums at most the last 15 characters, so a name of 20 is summed from index 5 on. "Door1"
    // gives 68 + 111 + 111 + 114 + 49 = 453.
    const size_t length = std::strlen(name);
    const size_t first = length > 15 ? length - 15 : 0;
    s32 sum = 0;
    // The signed cast gives the same sum on platforms whose plain char is unsigned; characters
    // above 127 count as negative numbers.
    for (size_t i = first; i < length; ++i)
        sum += static_cast<signed char>(name[i]);
    return sum;
}

s32 VariableObject::getNameHash()
{
    // -1 marks a hash not yet computed. A name that really sums to -1 is merely summed again on
    // every call. deserializeAttributes refreshes the hash after it has read the name.
    if (m_nameHash == -1)
        m_nameHash = hashName(getName());
    return m_nameHash;
}

void VariableObject::joinRegistry()
{
    SceneServices& services = sceneServices();
    // The owning class decides the list: its own registry when there is one, the level's
    // otherwise.
    SceneObject* cls = services.findOwningClassObject ? services.findOwningClassObject(this) : getEnclosingClass();
    ObjectRegistry* registry = cls ? getClassRegistry(cls) : getLevelRegistry();
    if (!registry)
        return;
    std::vector<SceneObject*>& list = registry->getVariables();
    // Joining twice must not list the variable twice, because leaveRegistry takes out a single
    // entry.
    if (std::find(list.begin(), list.end(), this) == list.end())
        list.push_back(this);
    // The chosen place is remembered so that leaving goes to the same registry, even if the
    // variable has been moved to another parent since.
    m_registeredClass.set(cls);
    m_registeredInLevel = cls == nullptr;
}

void VariableObject::leaveRegistry()
{
    ObjectRegistry* registry = nullptr;
    if (SceneObject* cls = m_registeredClass.get())
        registry = getClassRegistry(cls);
    else if (m_registeredInLevel)
        registry = getLevelRegistry();
    // A class instance that is already gone took its variable list with it.
    if (!registry)
        return;
    std::vector<SceneObject*>& list = registry->getVariables();
    auto it = std::find(list.begin(), list.end(), this);
    // The last entry takes the freed place, which avoids shifting the rest but changes the list's
    // order. Nothing may therefore rely on the order or keep an index into it.
    if (it != list.end()) {
        *it = list.back();
        list.pop_back();
    }
}

VariableObject* findVariableByName(const c8* name, scene::ISceneNode* context)
{
    if (!name || !*name)
        return nullptr;
    // Hashed once here, then compared with each candidate's cached hash, so most other names cost
    // no string comparison.
    const s32 hash = VariableObject::hashName(name);
    // Goes from the innermost class outwards, so a variable of an inner class hides one of the
    // same name further out.
    for (SceneObject* cls = startClassOf(context); cls; cls = cls->getEnclosingClass())
        if (ObjectRegistry* registry = getClassRegistry(cls))
            for (SceneObject* entry : registry->getVariables())
                if (nameMatches(static_cast<VariableObject*>(entry), name, hash))
                    return static_cast<VariableObject*>(entry);
    if (ObjectRegistry* level = getLevelRegistry())
        for (SceneObject* entry : level->getVariables()) {
            auto* variable = static_cast<VariableObject*>(entry);
            // At level scope just object ID variables are matched; a level variable of another
            // type is passed over even when its name fits.
            if (variable->getVariableType() == VT_OBJECT_ID && nameMatches(variable, name, hash))
                return variable;
        }
    return nullptr;
}

ObjectReference* findVariableReferenceByName(const c8* name, scene::ISceneNode* context, VariableObject** out)
{
    // Cleared before the first return, so a caller reads null in out after any failed search.
    if (out)
        *out = nullptr;
    if (!name || !*name)
        return nullptr;
    const s32 hash = VariableObject::hashName(name);
    VariableObject* found = nullptr;
    // The same outward walk as findVariableByName, stopping at the first class that has the name.
    for (SceneObject* cls = startClassOf(context); cls && !found; cls = cls->getEnclosingClass()) {
        ObjectRegistry* registry = getClassRegistry(cls);
        if (!registry)
            continue;
        std::vector<SceneObject*>& list = registry->getVariables();
        // An index is used rather than an iterator because the hit is swapped to the front. The
        // order of a class's list thus changes with look-ups, while the level's list below is only
        // read.
        for (size_t i = 0; i < list.size(); ++i) {
            if (!nameMatches(static_cast<VariableObject*>(list[i]), name, hash))
                continue;
            found = static_cast<VariableObject*>(list[i]);
            if (i > 0)
                std::swap(list[0], list[i]); // later look-ups of the name find it first
            break;
        }
    }
    if (!found)
        if (ObjectRegistry* level = getLevelRegistry())
            for (SceneObject* entry : level->getVariables()) {
                auto* variable = static_cast<VariableObject*>(entry);
                if (variable->getVariableType() == VT_OBJECT_ID && nameMatches(variable, name, hash)) {
                    found = variable;
                    break;
                }
            }
    if (!found)
        return nullptr;
    if (out)
        *out = found;
    // The reference belongs to the found variable, so the caller must not delete it or keep it
    // beyond that variable's life.
    return &found->getValueReference();
}

VariableObject* ObjectReference::findVariable(scene::ISceneNode* context)
{
    // The reference's own text is taken as a variable name. Unlike findVariableByName, this search
    // ignores case, looks in the nearest class without going on to the outer ones, and accepts
    // level variables of every type.
    const c8* name = getText();
    if (!*name)
        return nullptr;
    if (SceneObject* cls = startClassOf(context))
        if (ObjectRegistry* registry = getClassRegistry(cls))
            for (SceneObject* entry : registry->getVariables())
                if (equalsNoCase(entry->getName(), name))
                    return static_cast<VariableObject*>(entry);
    if (ObjectRegistry* level = getLevelRegistry())
        for (SceneObject* entry : level->getVariables())
            if (*entry->getName() && equalsNoCase(entry->getName(), name))
                return static_cast<VariableObject*>(entry);
    return nullptr;
}

// ---- the save --------------------------------------------------------------------------------

io::IAttributes* VariableObject::getSaveAttributes()
{
    SceneServices& services = sceneServices();
    if (!services.getSaveCategory)
        return nullptr;
    // The generation tells when the save sets have been replaced. Without that service it stays 0,
    // and the set fetched first is kept until the next deserializeAttributes.
    const u32 generation = services.getSaveGeneration ? services.getSaveGeneration() : 0;
    // A null result is cached too, so a refused or absent category is not asked for again until
    // the generation changes.
    if (m_saveAttributesFetched && generation == m_saveGeneration)
        return m_saveAttributes;
    m_saveAttributesFetched = true;
    m_saveGeneration = generation;
    // The index belonged to the previous set, where the same attribute may have had another
    // position.
    m_saveAttributeIndex = -1;
    m_saveAttributes = nullptr;
    // A level made by a player keeps its values among the variables and touches no other category.
    if (userLevel() && m_boundCategory != SAVE_VARIABLES) {
        // Warns once per load; deserializeAttributes clears the flag, since the category may have
        // changed by then.
        if (!m_warnedUserLevelCategory) {
            m_warnedUserLevelCategory = true;
            char line[256];
            std::snprintf(line, sizeof(line),
                          "Warning: variable \"%s\" of a user-made level cannot use save category \"%s\"", getName(),
                          m_boundCategory >= 0 && m_boundCategory <= SAVE_STORE ? saveCategoryLiterals[m_boundCategory]
                                                                                : "?");
            logWithObject(line, this);
        }
        return nullptr;
    }
    m_saveAttributes = services.getSaveCategory(m_boundCategory);
    return m_saveAttributes;
}

s32 VariableObject::findSaveAttribute(io::IAttributes* set)
{
    // Accepting null lets callers pass the result of getSaveAttributes straight in and test just
    // the index.
    if (!set)
        return -1;
    // The index is only a hint: the set may have been rebuilt under it.
    if (m_saveAttributeIndex >= 0 && static_cast<u32>(m_saveAttributeIndex) < set->getAttributeCount()) {
        // The name at the remembered position is checked before the index is trusted. If attribute
        // 4 was ours and an earlier one has been removed, position 4 now carries another name and
        // the search below runs.
        const c8* name = set->getAttributeName(m_saveAttributeIndex);
        if (name && std::strcmp(saveKeyOf(m_saveAttributeName), name) == 0)
            return m_saveAttributeIndex;
    }
    // May store -1. Callers then add the attribute under the same key, and the next call finds its
    // position.
    m_saveAttributeIndex = set->findAttribute(saveKeyOf(m_saveAttributeName));
    return m_saveAttributeIndex;
}

// A user-made level can still read inventory counts through getValue; only setting them is
// refused.
bool VariableObject::mayWriteInventory() const { return sceneServices().setInventoryCount && !userLevel(); }

void VariableObject::queueSave()
{
    if (sceneServices().queueSave)
        sceneServices().queueSave();
}

void VariableObject::storeTextInSave(const c8* text)
{
    io::IAttributes* set = getSaveAttributes();
    if (!set)
        return;
    // Text is kept wide in the set, whether it replaces an attribute or is added as a new one.
    const core::stringw wide = text::toStringW(text ? text : "");
    const s32 index = findSaveAttribute(set);
    if (index >= 0)
        set->setAttribute(index, wide.c_str());
    else
        set->addString(saveKeyOf(m_saveAttributeName), wide.c_str());
    // Asked for on every store, without comparing old and new text; callers return early when
    // nothing changed.
    queueSave();
}

void VariableObject::setSaveAttributeName(const c8* name)
{
    m_saveAttributeName = name ? name : "";
    // The remembered position was that of the old name. The set itself stays cached, because the
    // category has not changed.
    m_saveAttributeIndex = -1;
}

// ---- reading the value ---------------------------------------------------------------------------

f32 VariableObject::getValue()
{
    if (m_variableObjectType == VOT_SAVE_ATTRIBUTE) {
        io::IAttributes* set = getSaveAttributes();
        const s32 index = findSaveAttribute(set);
        if (index >= 0) {
            // The saved number is copied into the member, which getValue falls back on when the
            // attribute is missing and setValue compares against to detect a change.
            m_value.number = set->getAttributeAsFloat(index);
            return m_value.number;
        }
    } else if (m_variableObjectType == VOT_INVENTORY && sceneServices().getInventoryCount) {
        s32 count = 0;
        // A false answer from the service falls through to the number in memory. A count that was
        // found is returned without being stored in the member.
        if (sceneServices().getInventoryCount(m_saveAttributeName.c_str(), count))
            return static_cast<f32>(count);
    }
    return m_value.number;
}

bool VariableObject::isTrueConst() const
{
    switch (m_variableType) {
    case VT_FLOAT:
    // Numbers are true above zero, so -1 is false just as 0 is.
    case VT_INTEGER: return m_value.number > 0.f;
    case VT_OBJECT_ID: return m_valueReference.isSet();
    case VT_STRING: return !m_value.wideText.empty();
    // Colours and vectors have no truth value and count as false.
    default: return false;
    }
}

bool VariableObject::isTrue()
{
    if (isSaveBound()) {
        if (io::IAttributes* set = getSaveAttributes()) {
            s32 index = findSaveAttribute(set);
            // Asking creates a missing attribute with a zero or empty value of the variable's
            // type, so this query may write to the save set.
            if (index < 0) {
                const c8* key = saveKeyOf(m_saveAttributeName);
                if (m_variableType == VT_INTEGER)
                    set->addInt(key, 0);
                else if (m_variableType == VT_FLOAT)
                    set->addFloat(key, 0.f);
                else
                    set->addString(key, "");
                index = findSaveAttribute(set);
            }
            // Whatever the variable's type, a saved value is judged by its number, not by whether
            // its text is empty as isTrueConst does for strings.
            return index >= 0 && set->getAttributeAsFloat(index) > 0.f;
        }
    }
    return isTrueConst();
}

const wchar_t* VariableObject::getValueText()
{
    if (m_variableObjectType == VOT_SAVE_ATTRIBUTE) {
        io::IAttributes* set = getSaveAttributes();
        const s32 index = findSaveAttribute(set);
        if (index >= 0) {
            if (m_variableType == VT_FLOAT)
                m_value.number = set->getAttributeAsFloat(index);
            else if (m_variableType == VT_INTEGER)
                m_value.number = static_cast<f32>(set->getAttributeAsInt(index));
            else if (m_variableType == VT_OBJECT_ID || m_variableType == VT_STRING)
                m_value.wideText = set->getAttributeAsStringW(index);
        }
    }
    // The wide text is rebuilt from the typed value on each call: an integer variable holding 7.9
    // reads "7", a float holding 2.5 reads "2.500000". A string already is its own text.
    switch (m_variableType) {
    case VT_FLOAT: m_value.wideText = text::toStringW(formatFloat(m_value.number).c_str()); break;
    case VT_INTEGER: m_value.wideText = core::stringw(static_cast<s32>(m_value.number)); break;
    case VT_OBJECT_ID: m_value.wideText = text::toStringW(m_valueExpression.text.c_str()); break;
    case VT_VECTOR3: {
        const core::vector3df& v = m_value.vector3;
        const core::stringc t = formatFloat(v.X) + ", " + formatFloat(v.Y) + ", " + formatFloat(v.Z);
        m_value.wideText = text::toStringW(t.c_str());
        break;
    }
    default: break;
    }
    // Points into the member, so the text must be used or copied before the value is next read as
    // text or set.
    return m_value.wideText.c_str();
}

bool VariableObject::containsObject(SceneObject* object)
{
    // A multiple variable is answered from the cached list, which is as fresh as its last
    // rebuilding; a single one resolves its reference anew.
    if (m_allowMultiple) {
        for (const SceneObjectHandle& h : m_objectList)
            if (h.get() == object)
                return true;
        return false;
    }
    return object && m_valueReference.resolve(this, 0) == object;
}

void VariableObject::refreshObjectList()
{
    m_objectList.clear();
    // Forgetting the assigned list makes a later setObjectListValue with a non-empty list go
    // through instead of being dropped as unchanged.
    m_assignedList.clear();
    m_valueExpression.evaluate(this, m_ignoreVisibility);
    for (const SceneObjectHandle& h : m_valueExpression.matched)
        addUnique(m_objectList, h.get());
}

std::vector<SceneObject*> VariableObject::getObjectList() const
{
    std::vector<SceneObject*> objects;
    // Handles whose object is gone are left out, so the answer may be shorter than the list. The
    // pointers are raw and should not be kept across updates.
    for (const SceneObjectHandle& h : m_objectList)
        if (h.get())
            objects.push_back(h.get());
    return objects;
}

// ---- writing the value ---------------------------------------------------------------------------

void VariableObject::setNumberFromId(s32 id)
{
    const core::array<s32>& ids = m_valueReference.getIds();
    // A reference that already names just this id is left alone. More parts, other ids or a name
    // part mean it names something else, and it is replaced by the single id.
    const bool exactlyThisId =
        m_valueReference.getPartCount() <= 1 && ids.size() == 1 && ids[0] == id && !m_valueReference.hasNamePart();
    if (!exactlyThisId)
        m_valueReference.setSingleId(id);
    // The expression follows the reference in both cases. m_value.number is not touched here;
    // callers set it themselves.
    m_valueExpression.text = m_valueReference.getText();
}

void VariableObject::setValue(f32 x)
{
    // Both limits at zero, within 1e-6, mean no range at all. With limits 0 and 10, a value of 12
    // is stored as 10.
    if (!(std::fabs(m_rangeMin) <= 1e-6f && std::fabs(m_rangeMax) <= 1e-6f)) {
        x = std::max(x, m_rangeMin);
        x = std::min(x, m_rangeMax);
    }
    // Compared with the number in memory, not the saved one, so setting the same value again
    // touches neither the save nor the change flag.
    if (x != m_value.number) {
        m_value.number = x;
        if (m_variableObjectType == VOT_SAVE_ATTRIBUTE) {
            if (io::IAttributes* set = getSaveAttributes()) {
                const s32 index = findSaveAttribute(set);
                if (index >= 0) {
                    const f32 old = set->getAttributeAsFloat(index);
                    if (m_variableType == VT_FLOAT)
                        set->setAttribute(index, x);
                    else if (m_variableType == VT_INTEGER || m_variableType == VT_OBJECT_ID)
                        set->setAttribute(index, static_cast<s32>(x));
                    // A save is queued just when the stored number moved. An integer variable
                    // saved as 3 and set to 3.4 stores 3 again and queues nothing.
                    if (old != set->getAttributeAsFloat(index))
                        queueSave();
                } else {
                    // The first write creates the attribute with the variable's type, which
                    // decides how it is kept from then on.
                    const c8* name = saveKeyOf(m_saveAttributeName);
                    if (m_variableType == VT_INTEGER)
                        set->addInt(name, static_cast<s32>(x));
                    else if (m_variableType == VT_FLOAT)
                        set->addFloat(name, x);
                    else if (m_variableType == VT_OBJECT_ID) {
                        // Our own attribute set can hold ids as such; any other implementation
                        // gets the same number as a string.
                        if (auto* ours = dynamic_cast<AttributeSet*>(set))
                            ours->addIds(name, core::stringc(static_cast<s32>(x)).c_str());
                        else
                            set->addString(name, core::stringc(static_cast<s32>(x)).c_str());
                    }
                    queueSave();
                }
                if (sceneServices().rerunChallengeChecks)
                    sceneServices().rerunChallengeChecks(3);
            }
        } else if (m_variableObjectType == VOT_INVENTORY && mayWriteInventory()) {
            sceneServices().setInventoryCount(m_saveAttributeName.c_str(), static_cast<s32>(x));
        }
        m_changed = true;
    }
    // Done even when the number stayed the same, because the reference may have been set through
    // text in the meantime and must name this id again.
    if (m_variableType == VT_OBJECT_ID) {
        setNumberFromId(static_cast<s32>(m_value.number));
        const core::stringw wide = text::toStringW(m_valueExpression.text.c_str());
        if (wide != m_value.wideText) {
            m_value.wideText = wide;
            m_changed = true;
        }
    }
}

void VariableObject::setValueFromText(const wchar_t* given)
{
    const wchar_t* t = given ? given : L"";
    const bool numeric = m_variableType == VT_FLOAT || m_variableType == VT_INTEGER;
    // Number variables skip this shortcut: their wide text is brought up to date by getValueText,
    // so it may lag behind the number.
    if (!numeric && m_value.wideText == t)
        return;
    const core::stringc narrow = text::toStringC(t);
    // A save-bound variable stores the text whatever its type; its number follows when getValue
    // next reads the attribute.
    if (m_variableObjectType == VOT_SAVE_ATTRIBUTE) {
        storeTextInSave(narrow.c_str());
    } else if (m_variableType == VT_OBJECT_ID) {
        setValueText(narrow.c_str());
    } else if (m_variableType == VT_FLOAT) {
        // A number variable keeps its fraction: "2.75" is 2.75, not 2.
        setValue(std::strtof(narrow.c_str(), nullptr));
    } else if (m_variableType == VT_INTEGER) {
        // strtol stops at the first character that is not part of a number, so "12abc" gives 12
        // and "abc" gives 0.
        setValue(static_cast<f32>(std::strtol(narrow.c_str(), nullptr, 10)));
    }
    // The texts keep the input as given. With a range of 0 to 10, "12" leaves the number at 10 and
    // the wide text at "12" until getValueText rebuilds it.
    m_value.text = narrow;
    m_value.wideText = t;
    m_changed = true;
}

void VariableObject::setValueText(const wchar_t* text)
{
    // Comes first because the text that follows names objects: whatever type the variable had, it
    // is an object ID variable afterwards.
    setObjectKinds();
    setValueText(text::toStringC(text ? text : L"").c_str());
}

void VariableObject::setValueText(const c8* given)
{
    const c8* t = given ? given : "";
    // Compares with the last text given, not the cleaned one, so repeating the same input costs no
    // evaluation.
    if (m_value.text == t)
        return;
    m_changed = true;
    m_value.text = t;
    m_value.wideText = text::toStringW(t);
    if (*t) {
        // Tidies the list before use. ", 12,, 15," loses its leading comma and its blanks to give
        // "12,,15,", then its trailing comma, and the loop merges the pair into "12,15".
        core::stringc work = t;
        if (work[0] == ',')
            work[0] = ' ';
        work.remove(' ');
        if (!work.empty() && work[work.size() - 1] == ',')
            work[work.size() - 1] = ' ';
        work.remove(' ');
        while (work.find(",,") >= 0)
            work.replace(",,", ",");
        core::stringc first;
        // The first entry alone becomes the single reference: "12" out of "12,15". The whole list
        // goes into the expression as "12, 15".
        const s32 comma = work.findFirst(',');
        first = comma < 0 ? work : work.subString(0, static_cast<u32>(comma));
        m_valueReference.parse(first.c_str());
        work.replace(",", ", ");
        m_objectList.clear();
        m_assignedList.clear();
        m_valueExpression.text = work;
        // Evaluated at once, so the object list matches the new text when this returns. References
        // to objects that do not exist yet find nothing and need a later refreshObjectList.
        m_valueExpression.evaluate(this, m_ignoreVisibility);
        for (const SceneObjectHandle& h : m_valueExpression.matched)
            addUnique(m_objectList, h.get());
        // The save receives the cleaned list, while m_value.text keeps the input for the
        // comparison at the top.
        if (m_variableObjectType == VOT_SAVE_ATTRIBUTE)
            storeTextInSave(work.c_str());
    } else {
        // Empty text means no object: expression, matches, reference and both lists are emptied
        // together, and a save-bound variable overwrites its stored text with an empty one.
        m_valueExpression.text = "";
        m_valueExpression.matched.clear();
        m_valueReference.parse("");
        m_objectList.clear();
        m_assignedList.clear();
        if (m_variableObjectType == VOT_SAVE_ATTRIBUTE)
            storeTextInSave("");
    }
}

void VariableObject::setColorValue(const video::SColorf& c)
{
    const video::SColorf& s = m_value.colour;
    // An exact comparison, unlike the tolerance used for vectors: the smallest change of one
    // channel counts.
    if (c.r == s.r && c.g == s.g && c.b == s.b && c.a == s.a)
        return;
    if (m_variableObjectType == VOT_SAVE_ATTRIBUTE)
        if (io::IAttributes* set = getSaveAttributes()) {
            const s32 index = findSaveAttribute(set);
            if (index >= 0)
                set->setAttribute(index, c);
            else
                set->addColorf(saveKeyOf(m_saveAttributeName), c);
        }
    m_value.colour = c;
    // The packed copy takes alpha first and expects channels from 0 to 1. Fractions are cut off,
    // so 1 gives 255 and 0.5 gives 127.
    m_value.packedColour.set(static_cast<u32>(c.a * 255.f), static_cast<u32>(c.r * 255.f),
                             static_cast<u32>(c.g * 255.f), static_cast<u32>(c.b * 255.f));
    m_changed = true;
}

void VariableObject::setVector3Value(const core::vector3df& v)
{
    const core::vector3df& s = m_value.vector3;
    // A move of at most 1e-6 on every axis is ignored. The comparison is with the last accepted
    // vector, so slow drift still gets through once it adds up.
    if (std::fabs(v.X - s.X) <= 1e-6f && std::fabs(v.Y - s.Y) <= 1e-6f && std::fabs(v.Z - s.Z) <= 1e-6f)
        return;
    if (m_variableObjectType == VOT_SAVE_ATTRIBUTE)
        if (io::IAttributes* set = getSaveAttributes()) {
            const s32 index = findSaveAttribute(set);
            if (index >= 0)
                set->setAttribute(index, v);
            else
                set->addVector3d(saveKeyOf(m_saveAttributeName), v);
        }
    m_value.vector3 = v;
    m_changed = true;
}

void VariableObject::setObjectKinds()
{
    m_valueKind = PVK_IDS;
    m_variableType = VT_OBJECT_ID;
}

void VariableObject::setObjectValue(SceneObject* object)
{
    setObjectKinds();
    SceneServices& services = sceneServices();
    // Reference text is built from ids, so an object without one, marked by 0 or -1, gets a unique
    // number first. It is registered afterwards, when its id is final.
    if (object && (object->getID() == 0 || object->getID() == -1)) {
        object->setID(static_cast<irr::s32>(nextUniqueNumber()));
        if (services.registerSpawnedObject)
            services.registerSpawnedObject(object);
    }
    if (object)
        m_valueReference.setObject(object);
    else
        m_valueReference.clear(); // none names nothing, whether or not it was cached
    const core::stringw wide = text::toStringW(m_valueReference.getText());
    // The same reference text means the same value; neither the change flag nor the lists are
    // touched.
    if (equalsNoCase(wide.c_str(), m_value.wideText.c_str()))
        return;
    m_changed = true;
    m_value.text = m_valueReference.getText();
    m_value.wideText = wide;
    m_valueExpression.text = m_valueReference.getText();
    m_objectList.clear();
    if (object)
        m_objectList.emplace_back(object);
    // Recorded as an assignment, so a following setObjectListValue with just this object is
    // recognised as no change.
    m_assignedList = m_objectList;
}

void VariableObject::setObjectIdValue(s32 id)
{
    setObjectKinds();
    // An f32 holds whole numbers exactly up to 16,777,216; the reference set on the next line
    // keeps the full id beyond that.
    m_value.number = static_cast<f32>(id);
    setNumberFromId(id);
    const core::stringw wide = text::toStringW(m_valueReference.getText());
    if (equalsNoCase(wide.c_str(), m_value.wideText.c_str()))
        return;
    m_changed = true;
    m_value.text = m_valueReference.getText();
    m_value.wideText = wide;
    // The object list keeps its contents until something rebuilds it, as refreshObjectList does.
    m_valueExpression.text = m_valueReference.getText();
}

void VariableObject::setObjectReferenceValue(const ObjectReference& reference)
{
    setObjectKinds();
    // Takes over the reference by its text, not by the object it names now, so it is resolved
    // again later in this variable's own context.
    const core::stringw wide = text::toStringW(reference.getText());
    if (equalsNoCase(wide.c_str(), m_value.wideText.c_str()))
        return;
    m_changed = true;
    m_valueReference.parse(reference.getText());
    m_valueExpression.text = reference.getText();
    m_value.text = reference.getText();
    m_value.wideText = wide;
}

void VariableObject::setObjectListValue(const std::vector<SceneObject*>& given)
{
    setObjectKinds();
    std::vector<SceneObject*> list = given;
    // Compares the two lists regardless of order, by sorting copies of their pointers. An assigned
    // object that has since gone reads as null and makes them differ.
    if (list.size() == m_assignedList.size()) {
        std::vector<SceneObject*> assigned;
        for (const SceneObjectHandle& h : m_assignedList)
            assigned.push_back(h.get());
        std::sort(list.begin(), list.end());
        std::sort(assigned.begin(), assigned.end());
        if (list == assigned)
            return;
    }
    // The sort above ordered the copy by address, so the given order is restored: the first object
    // is the one the single reference takes.
    list = given;
    if (list.empty()) {
        m_valueReference.clear();
        m_objectList.clear();
        m_assignedList.clear();
        m_valueExpression.text = "";
        m_valueExpression.matched.clear();
        m_value.text = "";
        m_value.wideText = L"";
        m_changed = true;
        return;
    }
    m_valueReference.setObject(list[0]);
    m_changed = true;
    core::stringc expression;
    // The text ends in ", " after the last object; the comma-splitting fallback of evaluate skips
    // the empty part this leaves.
    for (SceneObject* object : list)
        expression += referenceTextOf(object) + ", ";
    m_valueExpression.text = expression;
    // The matches are filled from the given objects, which saves resolving the text just built
    // from them.
    m_valueExpression.matched.clear();
    for (SceneObject* object : list)
        addUnique(m_valueExpression.matched, object);
    // A variable that allows one object shows the first one as its text, although the expression
    // and the lists hold them all.
    const core::stringc& shown = m_allowMultiple ? m_valueExpression.text : m_valueReference.getTextString();
    m_value.text = shown;
    m_value.wideText = text::toStringW(shown.c_str());
    // This list keeps duplicates, so that the size and content check above recognises the same
    // input again; m_objectList keeps each object once.
    m_assignedList.clear();
    for (SceneObject* object : list)
        m_assignedList.emplace_back(object);
    m_objectList.clear();
    for (SceneObject* object : list)
        addUnique(m_objectList, object);
}

void VariableObject::removeObjectFromList(const c8* referenceText)
{
    ObjectReference reference(referenceText ? referenceText : "");
    SceneObject* removed = resolveObjectReference(this, reference, 0);
    if (!removed)
        return;
    // Evaluated afresh, so the text written back covers what the expression matches now rather
    // than what it matched earlier.
    m_valueExpression.evaluate(this, m_ignoreVisibility);
    core::stringc rest;
    for (const SceneObjectHandle& h : m_valueExpression.matched)
        if (h.get() && h.get() != removed)
            rest += referenceTextOf(h.get()) + ",";
    // The trailing comma is cleaned off by setValueText, which also rebuilds the lists. With
    // nobody left the text is empty, and the variable is cleared.
    setValueText(rest.c_str());
}

void VariableObject::setVariableType(s32 type)
{
    m_variableType = type;
    switch (type) {
    case VT_INTEGER: m_valueKind = PVK_INT; break;
    case VT_OBJECT_ID: m_valueKind = PVK_IDS; break;
    case VT_STRING: m_valueKind = PVK_STRING; break;
    case VT_COLOR: m_valueKind = PVK_COLORF; break;
    case VT_VECTOR3: m_valueKind = PVK_VECTOR3D; break;
    // A type number outside the known ones is treated as a float.
    default: m_valueKind = PVK_FLOAT; break;
    }
}

// ---- update ----------------------------------------------------------------------------------------

void VariableObject::OnAnimate(u32)
{
    // A pass that just draws must not consume the change flags, or code that reads them on the
    // next real update would miss a change.
    if (runState().renderOnlyPass)
        return;
    // Until a variable has joined a registry, the look-ups by name do not see it.
    if (m_needsRegistration) {
        joinRegistry();
        m_needsRegistration = false;
    }
    // A change made since the last update is reported for exactly one update. What the steps below
    // change lands in the cleared flag and is reported by the next one.
    m_changedLastUpdate = m_changed;
    m_changed = false;
    if (runMode()) {
        // The computed value comes first, so decay works on this update's result. Neither step
        // runs outside run mode, so an edited level's values stay put.
        updateComputedValue();
        updateDecay();
    }
}

void VariableObject::updateDecay()
{
    // Decay is for float variables with a rate and a save name; a user-made level has none,
    // because its variables may not touch the set used below.
    if (m_variableType != VT_FLOAT || m_decayRate == 0.f || m_saveAttributeName.empty() || userLevel())
        return;
    const SceneServices& services = sceneServices();
    if (io::IAttributes* running = services.getSaveCategory ? services.getSaveCategory(SAVE_DECAY_RUNNING) : nullptr) {
        // The index is a hint, as in findSaveAttribute: it counts only while the attribute at that
        // position still has our name.
        const bool hinted = m_decayIndex >= 0 && static_cast<u32>(m_decayIndex) < running->getAttributeCount()
                            && m_saveAttributeName == running->getAttributeName(m_decayIndex);
        if (!hinted)
            m_decayIndex = running->findAttribute(m_saveAttributeName.c_str());
        // A stored 0 pauses the decay of this name; a missing entry is created as 1, which lets it
        // run.
        if (m_decayIndex >= 0 && running->getAttributeAsFloat(m_decayIndex) == 0.f)
            return;
        if (m_decayIndex < 0) {
            running->addFloat(m_saveAttributeName.c_str(), 1.f);
            m_decayIndex = running->findAttribute(m_saveAttributeName.c_str());
        }
    }
    // Starts from getValue, so a number changed in the save since the last update is respected.
    // With a rate of -0.5, a delta of 0.02 takes 0.01 off; setValue then applies the range.
    setValue(getValue() + runState().getDeltaTime() * m_decayRate);
}

// ---- attributes ------------------------------------------------------------------------------------

void VariableObject::chooseValueForm()
{
    // Object IDs and strings share the wide text form, and an unknown type falls back to the
    // number. Must run again whenever loading settles on another type.
    switch (m_variableType) {
    case VT_OBJECT_ID:
    case VT_STRING: m_valueForm = VF_WIDE_TEXT; break;
    case VT_COLOR: m_valueForm = VF_COLOUR; break;
    case VT_VECTOR3: m_valueForm = VF_VECTOR3; break;
    default: m_valueForm = VF_NUMBER; break;
    }
}

void VariableObject::readDefaultValue(io::IAttributes* in)
{
    if (in->existsAttribute("DefaultValue")) {
        switch (m_variableType) {
        case VT_FLOAT:
        case VT_INTEGER: m_defaultValue.number = in->getAttributeAsFloat("DefaultValue"); break;
        case VT_OBJECT_ID:
        case VT_STRING: m_defaultValue.text = in->getAttributeAsString("DefaultValue"); break;
        case VT_COLOR: m_defaultValue.colour = in->getAttributeAsColorf("DefaultValue"); break;
        case VT_VECTOR3: m_defaultValue.vector3 = in->getAttributeAsVector3d("DefaultValue"); break;
        default: break;
        }
    }
    // Seeding happens in run mode only, so opening a level for editing adds nothing to the save.
    // An attribute that exists is left as it is.
    io::IAttributes* set = runMode() ? getSaveAttributes() : nullptr;
    if (!set || findSaveAttribute(set) >= 0)
        return;
    // The save is seeded once; from then on it keeps the value.
    const c8* name = saveKeyOf(m_saveAttributeName);
    switch (m_variableType) {
    case VT_FLOAT:
        // A zero default is not written; nor is an empty text further down. Colours and vectors
        // are written whatever their value.
        if (m_defaultValue.number != 0.f)
            set->addFloat(name, m_defaultValue.number);
        break;
    case VT_INTEGER:
        if (m_defaultValue.number != 0.f)
            set->addInt(name, static_cast<s32>(m_defaultValue.number));
        break;
    case VT_OBJECT_ID:
    case VT_STRING:
        if (!m_defaultValue.text.empty())
            set->addString(name, text::toStringW(m_defaultValue.text.c_str()).c_str());
        break;
    case VT_COLOR: set->addColorf(name, m_defaultValue.colour); break;
    case VT_VECTOR3: set->addVector3d(name, m_defaultValue.vector3); break;
    default: break;
    }
}

void VariableObject::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    // The test matches the one in chooseAttributesToRead: the filter covers the property table,
    // this flag the separate read of VariableValue further down.
    const bool keepValue = m_keepValueOnClassReset && m_resettingToLoadedState;
    SceneObject::deserializeAttributes(in, options);

    m_nameHash = hashName(getName());
    // These kinds dictate their result type, whatever the attributes said. setVariableType then
    // brings the value kind into line.
    if (m_variableObjectType == VOT_CLOSEST_OBJECT || m_variableObjectType == VOT_RANDOM_OBJECT_ID)
        m_variableType = VT_OBJECT_ID;
    else if (m_variableObjectType == VOT_NAV_DISTANCE)
        m_variableType = VT_FLOAT;
    setVariableType(m_variableType);

    if (in->existsAttribute("GenerateNameForObject"))
        m_generateNameForObject = in->getAttributeAsBool("GenerateNameForObject");
    if (in->existsAttribute("SaveAttributeName"))
        m_saveAttributeName = in->getAttributeAsString("SaveAttributeName");
    // Read after SaveAttributeName into the same member, so it wins when both are present.
    if (in->existsAttribute("DefinitionPath"))
        m_saveAttributeName = in->getAttributeAsString("DefinitionPath");

    // Replaces whatever name was read above. For level "Town.irr", reference text "@12" and name
    // "Door" the result is "Town__@12_Door", which keeps variables of different levels and
    // instances apart.
    if (m_generateNameForObject) {
        core::stringc level = sceneServices().getLevelFileName ? sceneServices().getLevelFileName() : core::stringc();
        while (level.find(".irr") >= 0)
            level.replace(".irr", "");
        core::stringc name = level + "__" + referenceTextOf(this);
        if (*getName())
            name += core::stringc("_") + getName();
        m_saveAttributeName = name;
    }

    if (m_variableObjectType == VOT_INVENTORY)
        m_saveCategoryType = SAVE_INVENTORY;
    // Name and category may both be new, so index, set and warning flag are reset before
    // getSaveAttributes is called; otherwise it would return the set of the old category.
    m_saveAttributeIndex = -1;
    m_boundCategory = m_saveCategoryType;
    m_saveAttributesFetched = false;
    m_warnedUserLevelCategory = false;
    if (io::IAttributes* set = getSaveAttributes())
        findSaveAttribute(set);

    if (!keepValue && in->existsAttribute("VariableValue")) {
        switch (m_variableType) {
        case VT_FLOAT: m_value.number = in->getAttributeAsFloat("VariableValue"); break;
        case VT_INTEGER: m_value.number = static_cast<f32>(in->getAttributeAsInt("VariableValue")); break;
        case VT_OBJECT_ID:
            if (m_variableObjectType != VOT_RANDOM_OBJECT_ID) {
                core::stringc t = in->getAttributeAsString("VariableValue");
                // Text of two or more characters that starts with '0' is reduced to "0", so "007"
                // and "0, 12" both mean no further ids.
                if (t.size() >= 2 && t[0] == '0')
                    t = "0";
                m_value.text = t;
                m_value.wideText = text::toStringW(t.c_str());
                m_valueReference.parse(t.c_str());
                // The expression is only stored here, not evaluated, so the object list is not
                // filled by loading the value.
                m_valueExpression.text = t;
            }
            break;
        case VT_STRING:
            m_value.wideText = in->getAttributeAsStringW("VariableValue");
            m_value.text = text::toStringC(m_value.wideText.c_str());
            break;
        // Goes through the setter so that the packed colour is filled along with the float one.
        case VT_COLOR: setColorValue(in->getAttributeAsColorf("VariableValue")); break;
        case VT_VECTOR3: setVector3Value(in->getAttributeAsVector3d("VariableValue")); break;
        default: break;
        }
    }

    if (m_variableObjectType == VOT_SAVE_ATTRIBUTE) {
        if (runMode() && m_saveAttributeName.empty())
            logWithObject("ERROR: Save attribute name must be specified for variable object", this);
        readDefaultValue(in);
    }

    // The range is read after the value, and a loaded number is not clamped to it; the limits take
    // effect at the next setValue.
    if (in->existsAttribute("VariableRange")) {
        const core::vector2df range = in->getAttributeAsVector2d("VariableRange");
        m_rangeMin = range.X;
        m_rangeMax = range.Y;
    }

    // Runs after the seeding above, so a stored value, or the default just stored, overrides the
    // one loaded from the attributes.
    if (m_variableObjectType == VOT_SAVE_ATTRIBUTE) {
        io::IAttributes* set = getSaveAttributes();
        const s32 index = findSaveAttribute(set);
        if (index >= 0) {
            m_value.number = set->getAttributeAsFloat(index);
            m_value.wideText = set->getAttributeAsStringW(index);
        }
    } else if (m_variableObjectType == VOT_INVENTORY) {
        // Stays 0 when the service finds nothing, so an unknown item loads as a count of zero.
        s32 count = 0;
        if (sceneServices().getInventoryCount) {
            sceneServices().getInventoryCount(m_saveAttributeName.c_str(), count);
            m_value.number = static_cast<f32>(count);
            m_value.wideText = core::stringw(count);
        }
        m_variableType = VT_INTEGER;
        m_valueKind = PVK_INT;
    }

    // Must follow every change of the type above, including the one for inventory, or the property
    // table would bind the wrong member.
    chooseValueForm();
    readComputedSettings(in);
    // Values arriving with the level are the starting state and no change; attributes applied at
    // any other time are reported as one.
    m_changed = !(sceneServices().isLevelLoading && sceneServices().isLevelLoading());
    m_changedLastUpdate = false;
}

void VariableObject::chooseAttributesToRead(AttributeFilter& filter) const
{
    SceneObject::chooseAttributesToRead(filter);
    // A class reset keeps the value the variable has reached when it is asked to.
    if (m_keepValueOnClassReset && m_resettingToLoadedState)
        filter.skip("VariableValue");
}

void VariableObject::chooseAttributesToWrite(AttributeFilter& filter, io::SAttributeReadWriteOptions* options) const
{
    SceneObject::chooseAttributesToWrite(filter, options);
    const bool forEditor = hasWriteFlag(options, io::EARWF_FOR_EDITOR);
    const s32 kind = m_variableObjectType;
    const bool objectId = m_variableType == VT_OBJECT_ID;
    if (kind != VOT_RANDOM_OBJECT_ID)
        filter.skip("RandomizeValue");
    if (kind != VOT_SAVE_ATTRIBUTE)
        filter.skip("SaveCategoryType");
    if (kind != VOT_CLOSEST_OBJECT && kind != VOT_VISIBLE_OBJECT_COUNT && kind != VOT_RANDOM_OBJECT_ID)
        filter.skip("TagExpression");
    if (!objectId)
        filter.skip("AllowMultiple");
    // A flag that is off is left out of ordinary writing but still shown in the editor, where it
    // can be switched on. KeepValueOnClassReset follows the same rule.
    if (!objectId || !(m_ignoreVisibility || forEditor))
        filter.skip("IgnoreVisibility");
    if (!(m_keepValueOnClassReset || forEditor))
        filter.skip("KeepValueOnClassReset");
    if (kind != VOT_TIMER)
        filter.skip("TimerMultiplier");
    if (kind != VOT_CLOSEST_OBJECT)
        filter.skip("PrioritizeAwayFromPlayer");
    if (kind != VOT_OBJECT_ATTRIBUTE && kind != VOT_CLOSEST_OBJECT && kind != VOT_RELATIVE_HEIGHT
        && kind != VOT_NAV_DISTANCE)
        filter.skip("ObjectID");
    if (kind != VOT_CLOSEST_OBJECT && kind != VOT_VISIBLE_OBJECT_COUNT && kind != VOT_RANDOM_OBJECT_ID
        && kind != VOT_RELATIVE_HEIGHT && kind != VOT_NAV_DISTANCE)
        filter.skip("CompareObjectIDs");
    if (kind != VOT_CLOSEST_OBJECT)
        filter.skip("SecondaryCompareObjectIDs");
    // Shares its text with CompareObjectIDs. The two conditions exclude each other, so the text is
    // written under one name at most.
    if (kind != VOT_EXPRESSION)
        filter.skip("SourceExpression");
    // The value needs a different type and source per variable, so writeSpecialAttribute writes it
    // instead of the table.
    filter.writeItself("VariableValue");
}

void VariableObject::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    const s32 kind = m_variableObjectType;
    SceneObject::serializeAttributes(out, options);

    // Our own set can mark paths and expressions as such; any other implementation receives the
    // same text as plain strings.
    auto* ours = dynamic_cast<AttributeSet*>(out);
    auto addPath = [&](const c8* name, const c8* value) {
        if (ours)
            ours->addPath(name, value);
        else
            out->addString(name, value);
    };
    if (kind == VOT_SAVE_ATTRIBUTE) {
        // For this run of categories the name is written as a path, and the flag for generated
        // names is left out.
        if (m_saveCategoryType >= SAVE_INVENTORY && m_saveCategoryType <= SAVE_CAPTURED) {
            addPath("SaveAttributeName", m_saveAttributeName.c_str());
        } else {
            out->addBool("GenerateNameForObject", m_generateNameForObject);
            out->addString("SaveAttributeName", m_saveAttributeName.c_str());
        }
        // Only the Variables category carries a default; readDefaultValue simply finds none for
        // the others.
        if (m_saveCategoryType == SAVE_VARIABLES) {
            switch (m_variableType) {
            case VT_FLOAT: out->addFloat("DefaultValue", m_defaultValue.number); break;
            case VT_INTEGER: out->addInt("DefaultValue", static_cast<s32>(m_defaultValue.number)); break;
            case VT_OBJECT_ID:
                if (ours)
                    ours->addExpression("DefaultValue", m_defaultValue.text.c_str());
                else
                    out->addString("DefaultValue", m_defaultValue.text.c_str());
                break;
            case VT_STRING: out->addString("DefaultValue", text::toStringW(m_defaultValue.text.c_str()).c_str()); break;
            case VT_COLOR: out->addColorf("DefaultValue", m_defaultValue.colour); break;
            case VT_VECTOR3: out->addVector3d("DefaultValue", m_defaultValue.vector3); break;
            default: break;
            }
        }
    } else if (kind == VOT_INVENTORY) {
        addPath("DefinitionPath", m_saveAttributeName.c_str());
    }
    // Inventory counts and closest objects are not bounded by a range, so none is written for them
    // even when their type is a number.
    if ((m_variableType == VT_FLOAT || m_variableType == VT_INTEGER) && kind != VOT_INVENTORY
        && kind != VOT_CLOSEST_OBJECT)
        out->addVector2d("VariableRange", core::vector2df(m_rangeMin, m_rangeMax));
    writeComputedSettings(out);
}

void VariableObject::writeSpecialAttribute(const c8* name, io::IAttributes* out,
                                           io::SAttributeReadWriteOptions* options) const
{
    if (!out || std::strcmp(name, "VariableValue") != 0)
        return;
    const bool forEditor = hasWriteFlag(options, io::EARWF_FOR_EDITOR);
    auto* ours = dynamic_cast<AttributeSet*>(out);
    // Looking up the save fills the cached set and index, which are not const; the variable's
    // value is left unchanged.
    auto* self = const_cast<VariableObject*>(this);
    if (m_variableObjectType == VOT_SAVE_ATTRIBUTE) {
        // The saved value belongs to the save, so it is shown in the editor but not written into
        // level data.
        if (!forEditor)
            return;
        io::IAttributes* set = self->getSaveAttributes();
        const s32 index = self->findSaveAttribute(set);
        if (index < 0)
            return;
        switch (m_variableType) {
        case VT_INTEGER: out->addInt(name, set->getAttributeAsInt(index)); break;
        case VT_FLOAT: out->addFloat(name, set->getAttributeAsFloat(index)); break;
        case VT_COLOR: out->addColorf(name, set->getAttributeAsColorf(index)); break;
        case VT_VECTOR3: out->addVector3d(name, set->getAttributeAsVector3d(index)); break;
        case VT_OBJECT_ID:
            if (ours)
                ours->addExpression(name, set->getAttributeAsString(index).c_str());
            else
                out->addString(name, set->getAttributeAsString(index).c_str());
            break;
        default: out->addString(name, set->getAttributeAsStringW(index).c_str()); break;
        }
        return;
    }
    if (m_variableObjectType == VOT_INVENTORY) {
        // As with save-bound variables, the count is for display: it needs a running game to ask
        // and is left out of ordinary writing.
        if (forEditor && runMode() && sceneServices().getInventoryCount) {
            s32 count = 0;
            sceneServices().getInventoryCount(m_saveAttributeName.c_str(), count);
            out->addInt(name, count);
        }
        return;
    }
    switch (m_variableType) {
    case VT_FLOAT: out->addFloat(name, m_value.number); break;
    case VT_INTEGER: out->addInt(name, static_cast<s32>(m_value.number)); break;
    case VT_OBJECT_ID:
        // Writes the whole expression, not the single reference, so a variable holding several
        // objects keeps them all.
        if (ours)
            ours->addExpression(name, m_valueExpression.text.c_str());
        else
            out->addString(name, m_valueExpression.text.c_str());
        break;
    case VT_STRING: out->addString(name, m_value.wideText.c_str()); break;
    case VT_COLOR: out->addColorf(name, m_value.colour); break;
    case VT_VECTOR3: out->addVector3d(name, m_value.vector3); break;
    default: break;
    }
}

scene::ISceneNode* VariableObject::clone(scene::ISceneNode* newParent, scene::ISceneManager* newManager)
{
    scene::ISceneNode* parent = newParent ? newParent : Parent;
    scene::ISceneManager* manager = newManager ? newManager : SceneManager;
    auto* copy = new VariableObject(parent, manager, ID);
    s32 uniqueId = 0;
    // Outside run mode the copy needs an id of its own; in run mode, or without the service, no
    // new id is requested.
    if (!runMode() && sceneServices().registerObjectId)
        uniqueId = sceneServices().registerObjectId(copy, -1);
    copyAttributesThroughSet(*this, *copy);
    // Set after the attributes have been copied, so that an id among them cannot replace the new
    // one.
    if (uniqueId != 0)
        copy->setID(uniqueId);
    // Without a parent nothing else holds the copy, so the creation reference stays with the
    // caller.
    if (parent)
        copy->drop(); // the parent holds it
    return copy;
}
