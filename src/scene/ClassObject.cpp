/*
 * Runs one instance of a class: a sub-level placed in a scene with an id registry of its own, so
 * that several instances can hold objects with the same ids. Loading fills the subtree first and
 * the registry after it; overrides then find their targets through that registry. The first game
 * frame after loading starts the instance's system and gathers its nested classes, lights and
 * held-object variables. Look-ups begin inside the instance and go outwards unless that is
 * switched off. Physics, sounds, class systems and joints are reached through sceneServices()
 * hooks, which may be null and are tested before use.
 */
#include "scene/ClassObject.h"

#include "core/RunState.h"
#include "core/attributes/AttributeSet.h"
#include "core/attributes/TextCodec.h"
#include "scene/AttributeFilter.h"
#include "scene/AttributeWriteFlags.h"
#include "scene/PropertyBinder.h"
#include "scene/SceneSearch.h"
#include "scene/SceneServices.h"

#include <IAttributes.h>
#include <ISceneManager.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace irr;

namespace {

// afterLoad gives this id to an instance that has none before it registers the instance as
// spawned.
constexpr s32 kFirstFreeClassId = 616100;
constexpr s32 kFirstHeldByClassId = 482000;
// getDataObject searches by this id alone, so a class's data object has to carry it.
constexpr s32 kDataObjectId = 9100;

// These are plain pointers that own nothing; the destructor takes each one out again.
std::vector<ClassObject*> liveClasses; // joined while running

// Each thread has its own switch, so narrowing a search on one thread leaves the others alone.
thread_local bool outwardSearchFlag = true;

// Confines look-ups to the instance for one scope. The old setting is read before it is changed
// and is put back at the end, rather than simply setting true, so that scopes can nest. The
// QuietLookup lasts for the same span.
struct InClassOnly
{
    InClassOnly() : previous(ClassObject::outwardSearch()) { ClassObject::setOutwardSearch(false); }
    ~InClassOnly() { ClassObject::setOutwardSearch(previous); }
    InClassOnly(const InClassOnly&) = delete;
    InClassOnly& operator=(const InClassOnly&) = delete;
    bool previous;
    QuietLookup quiet;
};

// The service's answer comes first and the object's own enclosing class second. The result is null
// when neither gives a ClassObject. The object itself must not be null, since the fallback calls
// it.
ClassObject* enclosingClassOf(SceneObject* object)
{
    const SceneServices& services = sceneServices();
    SceneObject* cls = services.findOwningClassObject ? services.findOwningClassObject(object) : nullptr;
    if (!cls)
        cls = object->getEnclosingClass();
    return dynamic_cast<ClassObject*>(cls);
}

// Looks at the parents only, so a class does not count as nested in itself.
bool isNested(scene::ISceneNode* node)
{
    for (scene::ISceneNode* up = node->getParent(); up; up = up->getParent())
        if (sceneObjectCast(up, SOT_CLASS))
            return true;
    return false;
}

// An AttributeSet can mark the text as ids; other tables, and texts that are not ids, get a plain
// string.
void writeCommandAttribute(io::IAttributes* out, const c8* name, const c8* text, bool asIds)
{
    auto* set = dynamic_cast<AttributeSet*>(out);
    if (set && asIds)
        set->addIds(name, text);
    else
        out->addString(name, text);
}

} // namespace

// Under Irrlicht's reference counting the result carries the count from new, which the caller has
// to drop when done.
scene::ISceneNode* createClassObject(scene::ISceneNode* parent, scene::ISceneManager* manager)
{
    return new ClassObject(parent, manager, -1);
}

ClassSystem::ClassSystem(ClassObject* classObject) { m_classObject.set(classObject); }

// The static cast relies on the handle holding nothing but a ClassObject, as the constructor sets
// it.
ClassObject* ClassSystem::getClassObject() const { return static_cast<ClassObject*>(m_classObject.get()); }

ClassObject::ClassObject(scene::ISceneNode* parent, scene::ISceneManager* manager, s32 id)
    : SubLevelObject(parent, manager, id, SOT_CLASS)
{
    m_allowOutliers = false;
    setAutomaticCulling(scene::EAC_OFF);
    // Three blank rows exist before any attributes are read; applyOverrides passes over rows whose
    // reference is not set.
    m_variableOverrides.resize(3);
    m_attributeOverrides.resize(3);
    m_registry.setQuietMissingIds(true);
    // Decided once, at construction: an instance made while the game is not running never joins,
    // and findClassObjectByName will not find it later.
    if (runState().runtimeActive)
        liveClasses.push_back(this);
}

ClassObject::~ClassObject()
{
    // An instance that never joined is simply not found here, so no flag is needed.
    liveClasses.erase(std::remove(liveClasses.begin(), liveClasses.end(), this), liveClasses.end());
}

const PropertyTable& ClassObject::properties()
{
    using C = ClassObject;
    // Built on the first call and chained to the base class's table. Some setters are commands:
    // writing 0 to ClassTempJointCount or a tag text to RemoveTempJointsTagged releases joints
    // instead of storing a value.
    static const PropertyTable table = makePropertyTable<C>(&SubLevelObject::properties(), [](auto& t) {
        t.add("ClassCollision", &C::getClassCollision, &C::setClassCollision);
        t.add("ClassTempJointCount", &C::getTempJointCount, &C::setTempJointCountCommand);
        t.add("RemoveTempJointsTagged", &C::getRemoveTempJointsTagged, &C::setRemoveTempJointsTagged)
            .as(PVK_EXPRESSION);
        t.add("TempJointTags", &C::getTempJointTags, &C::setTempJointTags);
        t.add("DefinitionOverridePath", &C::getDefinitionOverridePath, &C::setDefinitionOverridePath).as(PVK_PATH);
    });
    return table;
}

bool ClassObject::outwardSearch() { return outwardSearchFlag; }
void ClassObject::setOutwardSearch(bool outward) { outwardSearchFlag = outward; }

ClassObject* ClassObject::findClassObjectByName(const c8* fileName)
{
    // The names must match exactly. When several instances share a file, the one created first is
    // returned; a null name is searched for as an empty one.
    const core::stringc name = fileName ? fileName : "";
    for (ClassObject* cls : liveClasses)
        if (cls->getFileName() == name)
            return cls;
    return nullptr;
}

const std::vector<ClassObject*>& ClassObject::getLiveClasses() { return liveClasses; }

// Also false for a null object, for one that is not a ClassObject, and while the game is not
// running, because findVariable returns nothing then.
bool hasVariable(SceneObject* classObject, const c8* name)
{
    auto* cls = dynamic_cast<ClassObject*>(classObject);
    return cls && cls->findVariable(name) != nullptr;
}

// ---- look-ups ---------------------------------------------------------------------------------

SceneObject* ClassObject::findChildById(s32 id, s32 typeId)
{
    // Both values mean "no id", as in afterLoad, and must not match some object that has yet to
    // get one.
    if (id == 0 || id == -1)
        return nullptr;
    // A miss is normal here, since the caller may go on to search further out.
    QuietLookup quiet;
    return m_registry.findObjectById(id, typeId, this);
}

SceneObject* ClassObject::findObject(ObjectReference& reference, s32 typeId)
{
    // Local: a look-up can re-enter through variables and enclosing classes.
    core::array<s32> ids;
    // A single id is looked up in this instance, then in the enclosing classes, then in the level.
    // A longer path names classes on the way down: 5, 7, 9 means object 9 in class 7 in class 5.
    reference.getIdPath(this, ids);
    if (ids.empty())
        return nullptr;
    ObjectRegistry* level = getLevelRegistry();
    if (ids.size() == 1) {
        // A rooted reference skips the instance and its enclosing classes and goes straight to the
        // level, so with the outward search off a rooted single id finds nothing.
        if (!reference.isRooted()) {
            if (SceneObject* found = findChildById(ids[0], typeId))
                return found;
            // Goes from the innermost class outwards, so the nearest object with the id hides
            // those further out.
            if (outwardSearchFlag)
                for (ClassObject* outer = enclosingClassOf(this); outer; outer = enclosingClassOf(outer))
                    if (SceneObject* found = outer->findChildById(ids[0], typeId))
                        return found;
        }
        // Unlike the steps before it, this last look-up is not held quiet here.
        if (outwardSearchFlag && level)
            return level->findObjectById(ids[0], typeId, this);
        return nullptr;
    }
    // The first id of a path has to name a class, either in this instance or in the level's
    // registry.
    SceneObject* first = findChildById(ids[0], SOT_CLASS);
    if (!first && level) {
        QuietLookup quiet;
        first = level->findObjectById(ids[0], SOT_CLASS, this);
    }
    auto* cls = dynamic_cast<ClassObject*>(first);
    // Takes the ids between first and last and stops as soon as one is not a class. For 5, 7, 9 it
    // runs once, for 7, and leaves 9 to the return.
    for (u32 i = 1; cls && i + 1 < ids.size(); ++i)
        cls = dynamic_cast<ClassObject*>(cls->findChildById(ids[i], SOT_CLASS));
    // The wanted type is not passed on for the last id, so a caller that needs one checks the
    // result, as applyOverrides does with its cast.
    return cls ? cls->findChildById(ids[ids.size() - 1], 0) : nullptr;
}

SceneObject* ClassObject::findObjectInClass(ObjectReference& reference)
{
    // Also keeps a miss quiet, since the guard contains a QuietLookup.
    InClassOnly inClass;
    return findObject(reference, 0);
}

VariableObject* ClassObject::findVariable(const c8* name)
{
    // Outside the running game the answer is null even when the instance has a variable of that
    // name.
    if (!runState().runtimeActive || !name)
        return nullptr;
    // Compared in place: gameplay asks for variables by name on every tick.
    for (SceneObject* object : m_registry.getVariables())
        if (object && std::strcmp(object->getName(), name) == 0)
            return dynamic_cast<VariableObject*>(object);
    // Variables join the list at their first update, which comes after the instance's own on
    // the first frame; the members collected at load time answer until then.
    for (SceneObject* object : m_registry.getObjects())
        if (auto* variable = dynamic_cast<VariableObject*>(object))
            if (std::strcmp(variable->getName(), name) == 0)
                return variable;
    return nullptr;
}

SceneObject* ClassObject::getDataObject()
{
    // While running, the first hit is reused for as long as the handle still has an object;
    // otherwise each call searches again.
    if (runState().runtimeActive && m_dataObject.get())
        return m_dataObject.get();
    ObjectReference reference;
    reference.setSingleId(kDataObjectId);
    {
        // Without the guard, a class that has no data object would get the one of the class around
        // it.
        InClassOnly inClass;
        m_dataObject.set(findObject(reference, SOT_DATA));
    }
    return m_dataObject.get();
}

// ---- loading ----------------------------------------------------------------------------------

bool ClassObject::loadSubLevel()
{
    const SceneServices& services = sceneServices();
    if (services.setOwningClassObject && services.findOwningClassObject)
        services.setOwningClassObject(this, enclosingClassOf(this));
    // Comes before the file is read, so a spawned instance already has its id when its objects
    // arrive.
    afterLoad();
    const bool loaded = SubLevelObject::loadSubLevel();
    // Has to follow the load, because collecting walks the subtree as it stands now.
    m_registry.collectObjects(this);
    // A path set before loading had no data object to go to; the setter only stored it.
    if (runState().runtimeActive)
        applyDefinitionOverridePath();
    return loaded;
}

void ClassObject::afterLoad()
{
    const SceneServices& services = sceneServices();
    // An instance that came with an id keeps it, so references to it stay valid.
    if (runState().runtimeActive && (ID == 0 || ID == -1) && services.registerSpawnedObject) {
        setID(kFirstFreeClassId);
        services.registerSpawnedObject(this);
    }
    // The class's own id space is filled once its objects are in.
    m_registry.rebuildIds(this);
}

void ClassObject::loadIfNeeded()
{
    if (m_loaded)
        return;
    loadSubLevel();
    // The rebuild inside loadSubLevel ran before the objects were there, so the id space is filled
    // again now.
    m_registry.rebuildIds(this);
}

void ClassObject::loadClass()
{
    // Brings the instance back to its starting state. An empty one is loaded from its file, and a
    // filled one that stores attributes is reset in place. A filled one that does not store them
    // keeps its objects as they are.
    if (getChildren().empty()) {
        // The lists could still name objects from an earlier load.
        m_registry.clearObjectLists();
        loadSubLevel();
        m_registry.rebuildIds(this);
        updateAbsolutePosition();
    } else if (m_shouldStoreAttributes) {
        // The children are reset with the instance at unit scale, so its own transform is saved
        // here and put back afterwards.
        const core::vector3df scale = getScale();
        const core::vector3df rotation = getRotation();
        const core::vector3df position = getPosition();
        setScale(core::vector3df(1.f, 1.f, 1.f));
        updateAbsolutePosition();
        // Loops over a copy of the child list, so a reset that adds or removes children cannot
        // disturb the loop.
        for (scene::ISceneNode* child : core::list<scene::ISceneNode*>(getChildren()))
            resetSubtreeToLoadedState(child);
        setScale(scale);
        setPosition(position);
        setRotation(rotation);
        updateAbsolutePosition();
    }
    // This calls the system's own reset; the pointer is kept, and the system starts over instead
    // of being replaced.
    if (m_classSystem)
        m_classSystem->reset();
    if (!m_classCollision) {
        m_classCollision = true;
        if (runState().runtimeActive)
            reapplyClassCollision();
    }
    m_classShown = true;
    m_registry.collectObjects(this);
    // Comes after the load or reset, which would overwrite the values, and after collecting, so
    // that the targets can be found.
    applyOverrides();
    if (runState().runtimeActive && m_loaded)
        applyDefinitionOverridePath();
}

void ClassObject::finishSetup()
{
    // Does the bookkeeping for contents that are already in the subtree: owner, id space, object
    // lists and collision. No file is read.
    const SceneServices& services = sceneServices();
    if (services.setOwningClassObject)
        services.setOwningClassObject(this, enclosingClassOf(this));
    m_registry.rebuildIds(this);
    m_registry.collectObjects(this);
    onLevelLoaded();
}

void ClassObject::loadContent()
{
    if (m_loaded)
        return;
    // The class's objects keep the ids of its file: they register in its own id space.
    loadIfNeeded();
    m_registry.collectObjects(this);
}

void ClassObject::setSpawnOverrides(const std::vector<VariableOverride>& rows, const ObjectReference& behaviorCharacter,
                                    const c8* behaviorValue, const c8* defaultBehaviorValue)
{
    // Only stores the rows; they take effect at the next applyOverrides, such as the one in
    // startSystems.
    copyOverrides(rows, behaviorCharacter, behaviorValue, defaultBehaviorValue);
}

void ClassObject::applyDefinitionOverridePath()
{
    // Empty means no override, so clearing the path later does not bring back the one the data
    // object had before.
    if (m_definitionOverridePath.empty())
        return;
    SceneObject* data = sceneObjectCast(findSceneNodeByType(this, SOT_DATA), SOT_DATA);
    if (!data)
        return;
    if (PropertyRef path = data->getAttribute("DefinitionPath"))
        path.setString(m_definitionOverridePath.c_str());
}

void ClassObject::setDefinitionOverridePath(const c8* path)
{
    m_definitionOverridePath = path ? path : "";
    // Before loading there is no data object to write to; loadSubLevel applies the stored path
    // then.
    if (runState().runtimeActive && m_loaded)
        applyDefinitionOverridePath();
}

// ---- overrides --------------------------------------------------------------------------------

void ClassObject::applyOverrides()
{
    // Variable rows go first, then attribute rows, then the behaviour. Where a variable row and an
    // attribute row touch the same object, the attribute row has the last word. Rows without a
    // reference, or whose target is not found, are passed over.
    for (VariableOverride& row : m_variableOverrides) {
        if (row.reference.isNone() || !row.reference.isSet())
            continue;
        if (auto* variable = dynamic_cast<VariableObject*>(findObject(row.reference, SOT_VARIABLE)))
            variable->setValueFromText(row.value.c_str());
    }
    for (AttributeOverride& row : m_attributeOverrides) {
        if (row.reference.isNone() || !row.reference.isSet())
            continue;
        // Local: applying one override can load a class whose overrides apply in turn.
        AttributeValue value;
        // Parsed for every kind at once, because the kind is known only when the target's property
        // has been found.
        value.setFromText(row.value.c_str());
        SceneObject* target = findObject(row.reference, 0);
        if (!target)
            continue;
        const core::stringc name = text::toStringC(row.attributeName.c_str());
        PropertyRef property = getAttributeByReference(target, name.c_str(), 0);
        if (!property)
            continue;
        // An enumeration named by its literal rather than its position.
        if (property.valueKind() == PVK_ENUM && !(value.text.size() && value.text[0] >= '0' && value.text[0] <= '9'))
            property.setString(value.text.c_str());
        else
            value.writeProperty(property, property.valueKind());
    }
    if (!m_behaviorCharacter.isNone() && m_behaviorCharacter.isSet()) {
        const SceneServices& services = sceneServices();
        SceneObject* character = findObject(m_behaviorCharacter, SOT_CHARACTER);
        if (character && services.applyBehaviorOverride)
            services.applyBehaviorOverride(character, m_defaultBehaviorOverrideValue.c_str(),
                                           m_behaviorOverrideValue.c_str());
    }
}

void ClassObject::copyOverrides(const std::vector<VariableOverride>& rows, const ObjectReference& behaviorCharacter,
                                const c8* behaviorValue, const c8* defaultBehaviorValue)
{
    // The list grows but never shrinks: copying one row over three replaces the first and leaves
    // the other two.
    if (m_variableOverrides.size() < rows.size())
        m_variableOverrides.resize(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        m_variableOverrides[i].reference.parse(rows[i].reference.getText());
        m_variableOverrides[i].value = rows[i].value;
        m_variableOverrides[i].variableType = rows[i].variableType;
    }
    m_behaviorCharacter.parse(behaviorCharacter.getText());
    m_behaviorOverrideValue = behaviorValue ? behaviorValue : "";
    m_defaultBehaviorOverrideValue = defaultBehaviorValue ? defaultBehaviorValue : "";
}

void ClassObject::chooseAttributesToWrite(AttributeFilter& filter, io::SAttributeReadWriteOptions* options) const
{
    SubLevelObject::chooseAttributesToWrite(filter, options);
    const bool forEditor = hasWriteFlag(options, io::EARWF_FOR_EDITOR);
    // The count is shown in the editor while the game runs and is left out everywhere else.
    if (!(runState().runtimeActive && forEditor))
        filter.skip("ClassTempJointCount");
    if (!forEditor) {
        // Files leave the defaults out.
        if (m_classCollision)
            filter.skip("ClassCollision");
        // This is a command and not a state, so files leave it out whatever its getter returns.
        filter.skip("RemoveTempJointsTagged");
        if (m_tempJointTagsText.empty())
            filter.skip("TempJointTags");
        if (m_definitionOverridePath.empty())
            filter.skip("DefinitionOverridePath");
    }
}

void ClassObject::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    const bool forEditor = hasWriteFlag(options, io::EARWF_FOR_EDITOR);
    SubLevelObject::serializeAttributes(out, options);
    // Shown for information while running; deserializeAttributes does not read it back.
    if (runState().runtimeActive && forEditor)
        out->addString("TempInventory", getTempInventoryText().c_str());

    // The longest name built here has 22 letters; with up to 11 characters for the number and the
    // closing zero that makes 34, so 48 is enough.
    char name[48];
    out->addInt("VariableOverrideCount", m_variableOverrideCount);
    for (s32 n = 1; n <= m_variableOverrideCount; ++n) {
        static const VariableOverride blank;
        // Rows are numbered from 1 but stored from 0. A count larger than the list yields blank
        // rows, which the editor shows as empty fields.
        const VariableOverride& row =
            static_cast<size_t>(n - 1) < m_variableOverrides.size() ? m_variableOverrides[n - 1] : blank;
        const bool names = row.reference.isSet() && !row.reference.isNone();
        std::snprintf(name, sizeof(name), "VariableOverrideID%d", n);
        if (names || forEditor)
            writeCommandAttribute(out, name, row.reference.getText(), true);
        std::snprintf(name, sizeof(name), "VariableOverrideValue%d", n);
        if (!row.value.empty() || forEditor) {
            // The value of an object variable is itself a reference, so it is written as ids like
            // the row's own reference.
            if (row.variableType == VT_OBJECT_ID)
                writeCommandAttribute(out, name, text::toStringC(row.value.c_str()).c_str(), true);
            else
                out->addString(name, row.value.c_str());
        }
    }
    out->addInt("AttributeOverrideCount", m_attributeOverrideCount);
    for (s32 n = 1; n <= m_attributeOverrideCount; ++n) {
        // Unlike the variable rows, attribute rows are not padded with blanks; the list ends with
        // the stored rows.
        if (static_cast<size_t>(n - 1) >= m_attributeOverrides.size())
            break;
        const AttributeOverride& row = m_attributeOverrides[n - 1];
        const bool names = row.reference.isSet() && !row.reference.isNone();
        std::snprintf(name, sizeof(name), "AttributeOverrideID%d", n);
        if (names || forEditor)
            writeCommandAttribute(out, name, row.reference.getText(), true);
        // The first row without an object ends the list. For the editor its empty id field has
        // just been written, which leaves one place to enter a new row.
        if (!names)
            break;
        if (row.value.empty() && !forEditor)
            continue;
        PropertyValueKind kind = PVK_STRING;
        SceneObject* target = nullptr;
        const core::stringc attributeName = text::toStringC(row.attributeName.c_str());
        if (forEditor) {
            // Works on a copy, because findObject takes a reference it may change and this method
            // is const. The target is looked up for the editor alone; other writes keep the kind
            // at string.
            ObjectReference reference(row.reference.getText());
            target = const_cast<ClassObject*>(this)->findObject(reference, 0);
            if (target)
                if (PropertyRef property = getAttributeByReference(target, attributeName.c_str(), 0))
                    kind = property.valueKind();
        }
        std::snprintf(name, sizeof(name), "AttributeOverrideName%d", n);
        writeAttributeNameChoice(out, name, target, attributeName.c_str(), forEditor && target);
        std::snprintf(name, sizeof(name), "AttributeOverrideValue%d", n);
        auto* set = dynamic_cast<AttributeSet*>(out);
        // Ids and expressions go out in the narrow form that deserializeAttributes stored beside
        // the wide one; everything else is written wide.
        if (kind == PVK_IDS)
            writeCommandAttribute(out, name, row.narrowValue.c_str(), true);
        else if (kind == PVK_EXPRESSION && set)
            set->addExpression(name, row.narrowValue.c_str());
        else
            out->addString(name, row.value.c_str());
    }
    const bool behaviour = !m_behaviorCharacter.isNone() && m_behaviorCharacter.isSet();
    // The editor gets all three fields even when they are blank, while other writes need both a
    // character and an override value.
    if ((behaviour && !m_behaviorOverrideValue.empty()) || forEditor) {
        writeCommandAttribute(out, "BehaviorCharacterID", m_behaviorCharacter.getText(), true);
        writeCommandAttribute(out, "BehaviorOverrideValue", m_behaviorOverrideValue.c_str(), true);
        writeCommandAttribute(out, "DefaultBehaviorOverrideValue", m_defaultBehaviorOverrideValue.c_str(), true);
    }
}

void ClassObject::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    // Taken from the enclosing class first, so a nested instance follows it unless its own
    // attributes say otherwise.
    if (auto* outer = dynamic_cast<ClassObject*>(enclosingClassOf(this)))
        m_shouldStoreAttributes = outer->m_shouldStoreAttributes;
    if (in->existsAttribute("ShouldStoreAttributes"))
        m_shouldStoreAttributes = in->getAttributeAsBool("ShouldStoreAttributes");
    SubLevelObject::deserializeAttributes(in, options);
    if (in->existsAttribute("VariableOverrideCount"))
        m_variableOverrideCount = in->getAttributeAsInt("VariableOverrideCount");
    if (in->existsAttribute("AttributeOverrideCount"))
        m_attributeOverrideCount = in->getAttributeAsInt("AttributeOverrideCount");
    // A damaged file must not make the rows loop for ever.
    m_variableOverrideCount = std::clamp(m_variableOverrideCount, 0, 1000);
    m_attributeOverrideCount = std::clamp(m_attributeOverrideCount, 0, 1000);

    char name[48];
    // Counts the rows that name an object and is also the slot to read into, so a row without one
    // is overwritten by the next. If rows 1 and 3 are set and 2 is blank, they land in slots 0 and
    // 1 and kept ends at 2.
    size_t kept = 0;
    for (s32 n = 1; n <= m_variableOverrideCount; ++n) {
        if (m_variableOverrides.size() <= kept)
            m_variableOverrides.resize(kept + 1);
        VariableOverride& row = m_variableOverrides[kept];
        std::snprintf(name, sizeof(name), "VariableOverrideID%d", n);
        row.reference.parse(in->getAttributeAsString(name).c_str());
        std::snprintf(name, sizeof(name), "VariableOverrideValue%d", n);
        row.value = in->getAttributeAsStringW(name);
        if (row.reference.isSet() && !row.reference.isNone())
            ++kept;
    }
    // Closes the list with one blank row: with kept at 2 the list gets 3 rows and the count
    // becomes 3. A count of 0 leaves the existing rows untouched.
    if (m_variableOverrideCount > 0) {
        m_variableOverrides.resize(kept + 1);
        if (kept == m_variableOverrides.size() - 1) {
            // The slot may still hold the value of a row that named no object.
            m_variableOverrides[kept].reference.clear();
            m_variableOverrides[kept].value = L"";
        }
        m_variableOverrideCount = static_cast<s32>(kept + 1);
    }
    // The attribute rows are packed the same way and also end with a blank one, which
    // serializeAttributes uses as its stop.
    kept = 0;
    for (s32 n = 1; n <= m_attributeOverrideCount; ++n) {
        if (m_attributeOverrides.size() <= kept)
            m_attributeOverrides.resize(kept + 1);
        AttributeOverride& row = m_attributeOverrides[kept];
        std::snprintf(name, sizeof(name), "AttributeOverrideID%d", n);
        row.reference.parse(in->getAttributeAsString(name).c_str());
        std::snprintf(name, sizeof(name), "AttributeOverrideName%d", n);
        row.attributeName = in->getAttributeAsStringW(name);
        std::snprintf(name, sizeof(name), "AttributeOverrideValue%d", n);
        row.value = in->getAttributeAsStringW(name);
        row.narrowValue = text::toStringC(row.value.c_str());
        if (row.reference.isSet() && !row.reference.isNone())
            ++kept;
    }
    if (m_attributeOverrideCount > 0) {
        m_attributeOverrides.resize(kept + 1);
        AttributeOverride& last = m_attributeOverrides[kept];
        last.reference.clear();
        last.attributeName = L"";
        last.value = L"";
        last.narrowValue = "";
        m_attributeOverrideCount = static_cast<s32>(kept + 1);
    }
    if (in->existsAttribute("BehaviorCharacterID"))
        m_behaviorCharacter.parse(in->getAttributeAsString("BehaviorCharacterID").c_str());
    if (in->existsAttribute("BehaviorOverrideValue"))
        m_behaviorOverrideValue = in->getAttributeAsString("BehaviorOverrideValue");
    // Without a stored default, the override value serves as its own default.
    if (in->existsAttribute("DefaultBehaviorOverrideValue"))
        m_defaultBehaviorOverrideValue = in->getAttributeAsString("DefaultBehaviorOverrideValue");
    else
        m_defaultBehaviorOverrideValue = m_behaviorOverrideValue;
}

// ---- systems, update, visibility ---------------------------------------------------------------

void ClassObject::startSystems()
{
    // Set before any other work, so that a further OnAnimate cannot start the systems a second
    // time.
    m_systemsStarted = true;
    const SceneServices& services = sceneServices();
    SceneObject* data = getDataObject();
    io::IAttributes* definition = nullptr;
    if (data && services.getDefinitionAttributes)
        definition = services.getDefinitionAttributes(data->getDefinitionPath().c_str());
    // When the service makes nothing for a kind, the system already in place stays.
    auto create = [&](const c8* kind, bool placeable) {
        if (!services.createClassSystem)
            return;
        // Each new system replaces the one before it, which is released here.
        if (ClassSystem* system = services.createClassSystem(kind, this, placeable))
            m_classSystem.reset(system);
    };
    if (definition) {
        const core::stringc tags = definition->getAttributeAsString("ClassObjectTags");
        // Texts of fewer than two characters count as no tags, and the instance keeps its own.
        if (tags.size() >= 2)
            setTags(tags.c_str());
        const core::stringc category = definition->getAttributeAsString("Category");
        if (category == "Tool")
            create("Tool", definition->getAttributeAsBool("Placeable"));
        else if (category == "Lure" || category == "Sauce")
            create("Lure", false);
    }
    // Irrlicht's find returns -1 on a miss, hence the test against 0. These checks follow the
    // category, so the last match wins: a "Tool" whose file name contains "Player" ends up with
    // the Player system.
    if (m_subLevelFileName.find("TimeManager") >= 0)
        create("TimeManager", false);
    if (m_subLevelFileName.find("/FlavorAndElementsSystem") >= 0)
        create("FlavorAndElementsSystem", false);
    if (m_subLevelFileName.find("Player") >= 0)
        create("Player", false);

    // OnRegisterSceneNode uses both lists while the class is not shown. The search can return the
    // instance itself, which must be left out or it would register itself without end.
    m_nestedClasses.clear();
    m_classLights.clear();
    SceneNodeArray nodes;
    collectSceneNodesOfType(SOT_CLASS, nodes, this);
    for (u32 i = 0; i < nodes.size(); ++i)
        if (scene::ISceneNode* node = nodes[i]; node != this)
            if (SceneObject* cls = sceneObjectCast(node, SOT_CLASS))
                m_nestedClasses.emplace_back(cls);
    nodes.clear();
    collectSceneNodesOfType(SOT_LIGHT, nodes, this);
    for (u32 i = 0; i < nodes.size(); ++i)
        if (SceneObject* light = isSceneObjectType(nodes[i]))
            m_classLights.emplace_back(light);
    // Repeats the hiding now that the contents are loaded, so that their collision and sounds are
    // switched off too.
    if (!IsVisible)
        setVisible(false);
    applyOverrides();
    findHeldVariables(true);
}

void ClassObject::OnAnimate(u32 timeMs)
{
    // Drawing a view animates the scene again: the class's system steps once per game frame
    // (a press read twice would act twice).
    const bool gameFrame = !runState().renderOnlyPass;
    // Waits for the first game frame after loading, and the flag keeps it to one run.
    if (gameFrame && runState().runtimeActive && m_loaded && !m_systemsStarted)
        startSystems();
    if (gameFrame && m_classSystem)
        m_classSystem->update(timeMs);
    // The system steps once before the base update and once after it, so postUpdate works on what
    // that update left behind.
    SubLevelObject::OnAnimate(timeMs);
    if (gameFrame && m_classSystem)
        m_classSystem->postUpdate(timeMs);
    keepHeldObjectsInStep();
}

void ClassObject::OnRegisterSceneNode()
{
    if (m_classShown) {
        SubLevelObject::OnRegisterSceneNode();
        return;
    }
    // A class that is not shown draws nothing of its own, but its nested classes and lights still
    // register. Each handle is tested because its object may be gone since startSystems.
    for (const SceneObjectHandle& cls : m_nestedClasses)
        if (cls.get())
            cls.get()->OnRegisterSceneNode();
    for (const SceneObjectHandle& light : m_classLights)
        if (light.get())
            light.get()->OnRegisterSceneNode();
}

void ClassObject::setVisible(bool visible)
{
    SceneObject::setVisible(visible);
    // Hiding takes the collision and sounds of the contents with it. The stored collision flag
    // follows visibility only while running, so hiding an instance outside the game does not alter
    // what is saved.
    setSubtreeCollision(this, visible);
    if (runState().runtimeActive && visible != m_classCollision) {
        m_classCollision = visible;
        reapplyClassCollision();
    }
    if (!visible)
        stopSubtreeSounds(this);
    m_savedVisible = visible;
}

void ClassObject::refreshCollision() { setSubtreeCollision(this, IsVisible); }

void ClassObject::onLevelLoaded()
{
    // Brings the physics objects in line with the instance's visibility once they are all there.
    if (runState().runtimeActive)
        setSubtreeCollision(this, IsVisible);
}

void ClassObject::setSubtreeCollision(scene::ISceneNode* node, bool visible)
{
    const SceneServices& services = sceneServices();
    // A physics object collides only when both the class and the object itself are visible.
    if (SceneObject* physics = sceneObjectCast(node, SOT_PHYSICS))
        if (services.setPhysicsCollision)
            services.setPhysicsCollision(physics, visible && physics->getVisibleFlag(), false);
    // Stops at nested classes, which handle their own contents. The starting node is not tested,
    // so a class can pass itself.
    for (scene::ISceneNode* child : node->getChildren())
        if (!sceneObjectCast(child, SOT_CLASS))
            setSubtreeCollision(child, visible);
}

void ClassObject::forEachOwnPhysicsObject(scene::ISceneNode* node, const std::function<void(SceneObject*)>& visit)
{
    // Starts with the children and never visits the node it is given. A nested class is skipped
    // with everything below it.
    for (scene::ISceneNode* child : node->getChildren()) {
        if (sceneObjectCast(child, SOT_CLASS))
            continue;
        if (SceneObject* physics = sceneObjectCast(child, SOT_PHYSICS))
            visit(physics);
        forEachOwnPhysicsObject(child, visit);
    }
}

void ClassObject::reapplyClassCollision()
{
    // The new m_classCollision has to be stored before this call, as the callers here do, because
    // it is not passed to the hook.
    const SceneServices& services = sceneServices();
    if (!services.setPhysicsCollision)
        return;
    forEachOwnPhysicsObject(this, [&](SceneObject* physics) { services.setPhysicsCollision(physics, true, true); });
}

void ClassObject::setClassCollision(bool collision)
{
    if (collision == m_classCollision)
        return;
    m_classCollision = collision;
    if (runState().runtimeActive)
        reapplyClassCollision();
}

void ClassObject::stopSubtreeSounds(scene::ISceneNode* node)
{
    const SceneServices& services = sceneServices();
    if (!services.stopObjectSounds)
        return;
    // Nested classes keep their sounds, since the walk leaves out their whole subtree.
    for (scene::ISceneNode* child : node->getChildren()) {
        if (sceneObjectCast(child, SOT_CLASS))
            continue;
        if (SceneObject* object = isSceneObjectType(child))
            services.stopObjectSounds(object);
        stopSubtreeSounds(child);
    }
}

s32 ClassObject::getEditorState() const
{
    // A missing file name outweighs the enabled state: 4 when visible, 5 when hidden. With a file,
    // enabled gives 0 or 2 and disabled gives 1 or 3, the lower number being the visible one.
    if (m_subLevelFileName.empty())
        return IsVisible ? 4 : 5;
    if (m_isEnabled)
        return IsVisible ? 0 : 2;
    return IsVisible ? 1 : 3;
}

// ---- held objects -----------------------------------------------------------------------------

VariableObject* ClassObject::getHeldObjectVariable() const
{
    return dynamic_cast<VariableObject*>(m_heldObjectVariable.get());
}
VariableObject* ClassObject::getHeldByClassVariable() const
{
    return dynamic_cast<VariableObject*>(m_heldByClassVariable.get());
}
ClassObject* ClassObject::getHeldObjectClass() const { return dynamic_cast<ClassObject*>(m_heldObjectClass.get()); }
ClassObject* ClassObject::getHoldingClass() const { return dynamic_cast<ClassObject*>(m_holdingClass.get()); }

void ClassObject::findHeldVariables(bool skipWhenNested)
{
    // At start-up a nested class gets no held variables of its own.
    if (skipWhenNested && isNested(this))
        return;
    // HeldObject is only looked up, while a missing HeldByClass is created below when the game is
    // running.
    if (!m_heldObjectVariable.get())
        if (VariableObject* held = findVariable("HeldObject")) {
            m_heldObjectVariable.set(held);
            held->setTags("HeldObject");
        }
    if (m_heldByClassVariable.get())
        return;
    VariableObject* heldBy = findVariable("HeldByClass");
    if (!heldBy && runState().runtimeActive) {
        heldBy = new VariableObject(this, SceneManager, -1);
        heldBy->drop(); // the instance holds it
        heldBy->setValueText("");
        heldBy->setIsDebugObject(true);
        // The id is set before registering; clone recognises the variable by its id together with
        // its name.
        heldBy->setID(kFirstHeldByClassId);
        if (sceneServices().registerSpawnedObject)
            sceneServices().registerSpawnedObject(heldBy);
        heldBy->setName("HeldByClass");
        heldBy->setTags("HeldByClass");
        // Entered by hand, because the objects were collected at load time, before this variable
        // existed.
        m_registry.addObject(heldBy);
    }
    m_heldByClassVariable.set(heldBy);
}

// Keeps both ends of a hold in agreement. If A's HeldObject points at something in B, then B is
// remembered here and B's HeldByClass is set to A. When either variable turns false, the partner's
// is set to "0" and the link is dropped. Only recent changes are acted on.
void ClassObject::keepHeldObjectsInStep()
{
    if (VariableObject* held = getHeldObjectVariable(); held && held->hasChangedRecently()) {
        if (held->isTrue()) {
            held->refreshObjectList();
            const std::vector<SceneObject*> objects = held->getObjectList();
            if (!objects.empty()) {
                // Only the first object counts, and the class around it is what is held. In the
                // other direction below, the listed object must itself be the class.
                ClassObject* cls = enclosingClassOf(objects[0]);
                m_heldObjectClass.set(cls);
                if (VariableObject* other = cls ? cls->getHeldByClassVariable() : nullptr)
                    other->setObjectValue(this);
            }
        } else {
            // Has to come before the reset below, since the link is the way to the other side.
            if (ClassObject* cls = getHeldObjectClass())
                if (VariableObject* other = cls->getHeldByClassVariable())
                    other->setValueText("0");
            m_heldObjectClass.reset();
        }
    }
    if (VariableObject* heldBy = getHeldByClassVariable(); heldBy && heldBy->hasChangedRecently()) {
        if (heldBy->isTrue()) {
            // Refreshed first, so the list matches the value that has just changed.
            heldBy->refreshObjectList();
            const std::vector<SceneObject*> objects = heldBy->getObjectList();
            if (!objects.empty())
                m_holdingClass.set(dynamic_cast<ClassObject*>(objects[0]));
        } else {
            if (ClassObject* holder = getHoldingClass())
                if (VariableObject* other = holder->getHeldObjectVariable())
                    other->setValueText("0");
            m_holdingClass.reset();
        }
    }
}

// ---- temporary joints and inventory -----------------------------------------------------------

void ClassObject::changeTempJointCount(s32 delta) { m_tempJointCount = std::max(0, m_tempJointCount + delta); }

void ClassObject::setTempJointCountCommand(s32 count)
{
    // Only 0 means something: release every temporary joint. The count itself is the
    // physics objects' to keep.
    if (count != 0 || !runState().runtimeActive || m_tempJointCount == 0)
        return;
    if (sceneServices().releaseTempJoints)
        sceneServices().releaseTempJoints(this, nullptr);
}

void ClassObject::setRemoveTempJointsTagged(const c8* text)
{
    // An empty text does nothing, so it cannot be mistaken for the release of all joints, which
    // setTempJointCountCommand asks for with null.
    if (!text || !*text || !runState().runtimeActive || m_tempJointCount == 0)
        return;
    if (sceneServices().releaseTempJoints)
        sceneServices().releaseTempJoints(this, text);
}

const c8* ClassObject::getTempJointTags()
{
    // The text is rebuilt on each call, and the returned pointer is good until the next one.
    // chooseAttributesToWrite looks at what the last call left here.
    m_tempJointTagsText = "";
    if (runState().runtimeActive && m_tempJointCount != 0 && sceneServices().getTempJointTags)
        sceneServices().getTempJointTags(this, m_tempJointTagsText);
    return m_tempJointTagsText.c_str();
}

s32 ClassObject::getTempInventoryCount(const c8* item) const
{
    // A null name and an unknown item both give 0.
    for (const auto& [name, count] : m_tempInventory)
        if (item && name == item)
            return count;
    return 0;
}

void ClassObject::setTempInventoryCount(const c8* item, s32 count)
{
    if (!item)
        return;
    for (auto& [name, value] : m_tempInventory)
        if (name == item) {
            value = count;
            return;
        }
    // An unknown item is appended, and an item whose count falls to 0 keeps its entry.
    m_tempInventory.emplace_back(item, count);
}

void ClassObject::addToTempInventory(const c8* item, s32 delta)
{
    if (!item)
        return;
    const s32 count = getTempInventoryCount(item) + delta;
    // The system hears the count before it is cut off at 0 and before it is stored. With 2 held
    // and a delta of -5 it is told -3, and then 0 is stored.
    if (m_classSystem)
        m_classSystem->onInventoryChanged(item, delta, count);
    setTempInventoryCount(item, std::max(count, 0));
}

core::stringc ClassObject::getTempInventoryText() const
{
    core::stringc out;
    for (const auto& [path, count] : m_tempInventory) {
        // Shortens the path to the bare name: "items/Rope.xml" with a count of 3 becomes "Rope 3;
        // ". Only the last dot and what follows it go, so "a.b.xml" becomes "a.b".
        std::string name = path;
        const size_t slash = name.find_last_of("/\\");
        if (slash != std::string::npos)
            name.erase(0, slash + 1);
        const size_t dot = name.find_last_of('.');
        if (dot != std::string::npos)
            name.erase(dot);
        out += name.c_str();
        out += " ";
        out += count;
        out += "; ";
    }
    return out;
}

// ---- copies -----------------------------------------------------------------------------------

scene::ISceneNode* ClassObject::clone(scene::ISceneNode* newParent, scene::ISceneManager* newManager)
{
    scene::ISceneNode* parent = newParent ? newParent : Parent;
    scene::ISceneManager* manager = newManager ? newManager : SceneManager;
    auto* copy = new ClassObject(parent, manager, ID);
    s32 uniqueId = 0;
    // Outside the running game the copy needs an id of its own; 0 means that none was handed out.
    if (!runState().runtimeActive && sceneServices().registerObjectId)
        uniqueId = sceneServices().registerObjectId(copy, -1);
    if (m_isEnabled) {
        // The contents come from the file; only the animators are the instance's own.
        for (scene::ISceneNodeAnimator* animator : Animators)
            if (scene::ISceneNodeAnimator* animatorCopy = animator->createClone(copy, manager)) {
                copy->addAnimator(animatorCopy);
                animatorCopy->drop();
            }
    } else {
        copy->cloneMembers(this, manager);
        // The copied HeldByClass variable is taken out, so the copy does not carry the original's.
        // The loop runs over a copy of the list because remove changes the children.
        if (VariableObject* heldBy = getHeldByClassVariable())
            for (scene::ISceneNode* child : core::list<scene::ISceneNode*>(copy->getChildren()))
                if (child->getID() == heldBy->getID() && core::stringc(child->getName()) == "HeldByClass")
                    child->remove();
    }
    copyAttributesThroughSet(*this, *copy);
    // Set after the attributes are copied, so the new id has the last word.
    if (uniqueId != 0)
        copy->setID(uniqueId);
    // With a parent, the parent's hold keeps the copy alive and the count from new is given up.
    // Without one, that count passes to the caller.
    if (parent)
        copy->drop();
    return copy;
}
