/*
 * Steps a trigger from its condition to its firing: contact reports fill the lists, the condition
 * object reads them, timers delay or lock its answer, and the rising edge of the met flag runs the
 * action and then the event children. The falling edge undoes what asked to be undone. OnAnimate
 * drives this through stepRunning, which rolls the met flag into last frame's flag before
 * updateTrigger compares the two, so code that changes the flag from outside has to go through
 * setConditionMet or latchConditionMet. A pending firstUpdate has to run before the first update,
 * because it compiles the start expression, starts the condition and builds the bound shape.
 * Contacts that arrive while the trigger is inactive wait in a list of their own until setActive
 * lets them in.
 */
#include "triggers/TriggerObject.h"

#include "core/EditorGeometry.h"
#include "core/RunState.h"
#include "core/attributes/AttributeSet.h"
#include "core/log/Log.h"
#include "core/util/IndexedList.h"
#include "physics/PhysicsConversions.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsServices.h"
#include "physics/PhysicsUserData.h"
#include "platform/physics/PxQuery.h"
#include "platform/physics/PxRigidActor.h"
#include "platform/physics/PxShape.h"
#include "scene/AnchorSceneNode.h"
#include "scene/AttributeFilter.h"
#include "scene/AttributeWriteFlags.h"
#include "scene/NodeLabels.h"
#include "scene/ObjectRegistry.h"
#include "scene/PropertyBinder.h"
#include "scene/SceneLog.h"
#include "scene/SceneObjectClone.h"
#include "scene/SceneServices.h"
#include "scene/VariableObject.h"
#include "triggers/Action.h"
#include "triggers/AttributeReading.h"
#include "triggers/Condition.h"
#include "triggers/ConditionalTrigger.h"
#include "triggers/PresenceConditions.h"
#include "triggers/TriggerBody.h"
#include "triggers/TriggerEventObject.h"
#include "triggers/TriggerServices.h"
#include "triggers/TriggerSystem.h"

#include <IAttributes.h>
#include <ISceneCollisionManager.h>
#include <ISceneManager.h>
#include <ITriangleSelector.h>

#include <algorithm>
#include <cstring>
#include <functional>

using namespace irr;

// The position of a name is the stored bound type: writeBound indexes the table with it and
// readEnum turns the name back into it, so the order must not change. The closing null ends
// readEnum's search.
const c8* const triggerBoundTypeLiterals[] = {"Box", "Sphere", "Cylinder", "Capsule", "Convex", nullptr};
// The index is the value kept in m_reweightCondTriggers. Entry 1, "Equal", is the one for which
// reweightConditionalChildren deals out weights.
const c8* const reweightLiterals[] = {"None", "Equal", "Proportional", nullptr};

namespace {

// Constant-time in and out: a level of thousands of triggers loads and unloads in linear time.
IndexedList<TriggerObject>& triggerList()
{
    // Built on first use, so the list exists before the first trigger enters it, whatever order
    // static objects are initialised in.
    static IndexedList<TriggerObject> list;
    return list;
}

bool runMode() { return runState().runtimeActive; }

// The literal's index when the set has the attribute; false when it is missing. A literal
// that is not in the table gives -1.
bool readEnum(io::IAttributes* in, const c8* name, const c8* const* literals, s32& out)
{
    if (!in->existsAttribute(name))
        return false;
    const core::stringc literal = in->getAttributeAsString(name);
    // Cleared before the search because the caller reuses one index variable for several tables.
    // Callers have to handle the negative result before they index a table with it.
    out = -1;
    for (s32 i = 0; literals[i]; ++i)
        if (literal == literals[i])
            out = i;
    return true;
}

bool readText(io::IAttributes* in, const c8* name, core::stringc& out)
{
    // On false the output keeps its older text. deserializeAttributes reads several attributes
    // through one string, so it may use the text only when this returned true.
    if (!in->existsAttribute(name))
        return false;
    out = in->getAttributeAsString(name);
    return true;
}

TriggerContactList::iterator findContact(TriggerContactList& list, SceneObject* object, const void* otherShape)
{
    // The shape decides first and the object is the fallback, so a contact that was recorded under
    // another shape, or is reported without one, is still found. A null object would match an
    // entry whose object has been deleted, since its handle then reads as null.
    if (otherShape) {
        auto byShape =
            std::find_if(list.begin(), list.end(), [&](const TriggerContact& c) { return c.otherShape == otherShape; });
        if (byShape != list.end())
            return byShape;
    }
    return std::find_if(list.begin(), list.end(), [&](const TriggerContact& c) { return c.object.get() == object; });
}

// The bound's kind and the measures that kind uses.
void writeBound(io::IAttributes* out, s32 type, f32 radius, f32 height, const core::stringc& meshFile)
{
    // The type indexes the table unchecked, so it must be one of the five bounds. A cylinder
    // writes both Radius and Height, a sphere Radius alone, and a box neither.
    out->addEnum("BoundType", triggerBoundTypeLiterals[type], triggerBoundTypeLiterals);
    if (type == TBT_SPHERE || type == TBT_CYLINDER || type == TBT_CAPSULE)
        out->addFloat("Radius", radius);
    if (type == TBT_CYLINDER || type == TBT_CAPSULE)
        out->addFloat("Height", height);
    if (type == TBT_CONVEX)
        out->addString("ColMeshFileName", meshFile.c_str());
}

} // namespace

irr::scene::ISceneNode* createTriggerObject(scene::ISceneNode* parent, scene::ISceneManager* manager)
{
    return new TriggerObject(parent, manager, -1, SOT_TRIGGER);
}

// ---- life ---------------------------------------------------------------------------------------

TriggerObject::TriggerObject(scene::ISceneNode* parent, scene::ISceneManager* manager, s32 id, s32 typeId)
    : SceneObject(parent, manager, id, typeId)
{
    // Both are made from the default types here, so attributes can be read into them;
    // deserializeAttributes replaces them only when the set names another type.
    m_condition.reset(createCondition(m_triggerCondition, this));
    m_action.reset(createAction(m_onTriggerEvent, this));
    m_requiredTags.getContext().tagNames = true;
    m_classTagExpression.getContext().tagNames = true;
    if (runMode()) {
        // A trigger made while the runtime is not active stays out of the list, so getTriggers
        // does not return it even if the runtime starts later.
        triggerList().add(this);
        m_registered = true;
    }
    buildDebugMesh();
}

TriggerObject::~TriggerObject()
{
    // Whatever the run flag says by now: a trigger that entered the list always leaves it.
    if (m_registered)
        triggerList().remove(this);
    releaseDebugMesh(false); // the child list lets go of the nodes with the node
}

// The body is made late, in firstUpdate when the condition uses the bound, so a null body is a
// normal state here and in the other accessors.
bool TriggerObject::hasPhysicsShape() const { return m_body && m_body->exists(); }

px::PxRigidDynamic* TriggerObject::getShapeActor() const { return m_body ? m_body->getActor() : nullptr; }

void TriggerObject::rebuildShape()
{
    // These contacts belong to overlaps with the old bound. Left in place, an object outside the
    // new bound would go on counting as inside.
    m_contacts.clear();
    m_previousContacts.clear();
    m_skinContacts.clear();
    m_previousSkinContacts.clear();
    m_pendingContacts.clear();
    m_contactsChanged = true;
    buildDebugMesh();
    // Without a body only the debug mesh is renewed; firstUpdate later builds the physics shape
    // from the same members.
    if (!m_body)
        return;
    // Brings the absolute transform up to date, so the body is not built while the node still
    // holds an outdated placement.
    updateAbsolutePosition();
    m_body->build(m_boundType, m_radius, m_height, m_allowStaticObjects, m_colMeshFileName, m_createSkin);
}

bool TriggerObject::isSkinActor(const void* actor) const { return m_body && m_body->isSkinActor(actor); }

const std::vector<TriggerObject*>& TriggerObject::getTriggers() { return triggerList().items(); }

const PropertyTable& TriggerObject::properties()
{
    // Built once and shared by the triggers, with the SceneObject table as its base. The
    // attributes of the condition and the action are not in it, since they vary with the chosen
    // types; getAttribute looks those up separately.
    static const PropertyTable table = makePropertyTable<TriggerObject>(&SceneObject::properties(), [](auto& t) {
        t.add("PauseOnTrigger", &TriggerObject::m_pauseOnTrigger);
        t.add("TriggerStartExpression", &TriggerObject::getStartExpressionText, &TriggerObject::setStartExpressionText)
            .as(PVK_EXPRESSION);
        t.add("CheckOverlapObjects", &TriggerObject::getCheckOverlapObjects, &TriggerObject::setCheckOverlapObjects);
        t.add("StoreValue", &TriggerObject::m_storeValue);
    });
    return table;
}

void TriggerObject::replaceCondition(s32 type)
{
    m_triggerCondition = type;
    // A condition of the wanted type is kept together with its settings, so setting the same type
    // again loses nothing. Another type destroys the old object, and pointers or property
    // references into it end there.
    if (m_condition && m_condition->getTypeIndex() == type)
        return;
    m_condition.reset(createCondition(type, this));
}

void TriggerObject::replaceAction(s32 type)
{
    m_onTriggerEvent = type;
    // The same rule as in replaceCondition: the current action survives with its settings unless
    // the type really changes.
    if (m_action && m_action->getTypeIndex() == type)
        return;
    m_action.reset(createAction(type, this));
}

void TriggerObject::setTriggerCondition(s32 type) { replaceCondition(type); }
void TriggerObject::setOnTriggerEvent(s32 type) { replaceAction(type); }

// ---- attributes ----------------------------------------------------------------------------------

void TriggerObject::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    // The tests against this flag below share one meaning: the editor must see an attribute even
    // at its default, while a file leaves it out.
    const bool forEditor = hasWriteFlag(options, io::EARWF_FOR_EDITOR);
    const bool running = runMode();
    AttributeFilter filter;
    chooseAttributesToWrite(filter, options);
    // These two go out only to an editor that is looking at a running trigger.
    if (!(running && forEditor)) {
        filter.skip("PauseOnTrigger");
        filter.skip("StoreValue");
    }
    filter.skip("CheckOverlapObjects");
    if (m_startExpression.getText()[0] == 0 && !forEditor)
        filter.skip("TriggerStartExpression");
    writeAttributes(out, filter, options);

    // The bound is written only for a condition that uses it, so a bound set up under another kind
    // of condition is not kept by a save.
    const bool shape = m_condition && m_condition->usesBoundShape();
    if (shape) {
        writeBound(out, m_boundType, m_radius, m_height, m_colMeshFileName);
    }
    if (m_supressLogOutput || forEditor)
        out->addBool("SupressLogOutput", m_supressLogOutput);
    if (m_activeInEditorOnly || forEditor)
        out->addBool("ActiveInEditorOnly", m_activeInEditorOnly);
    if (m_exposeInDebugMenu || forEditor)
        out->addBool("ExposeInDebugMenu", m_exposeInDebugMenu);

    // A type outside the table would index past its end, so a fixed entry is written in its place;
    // the member itself keeps its value.
    const s32 conditionIndex = m_triggerCondition >= 0 && m_triggerCondition < CT_COUNT ? m_triggerCondition : 1;
    out->addEnum("TriggerCondition", conditionTypeLiterals[conditionIndex], conditionTypeLiterals);
    if (m_condition) {
        const s32 type = m_condition->getTypeIndex();
        const bool tagsApply = shape || type == CT_OBJECT_DISTANCE || type == CT_OBJECT_COLLISION
                               || type == CT_OBJECT_ATTRIBUTE || type == CT_OBJECT_PICKED;
        if (tagsApply && (m_requiredTags.hasText() || forEditor))
            addExpressionText(out, "RequiredTags", m_requiredTags.getText());
        if (tagsApply && (type == CT_OBJECT_INSIDE || type == CT_OBJECT_OUTSIDE)
            && (m_surfaceRaycast.getTextString().size() > 0 || forEditor))
            addIdsText(out, "SurfaceRaycastID", m_surfaceRaycast.getText());
        if (shape && (m_allowStaticObjects || forEditor))
            out->addBool("AllowStaticObjects", m_allowStaticObjects);
        m_condition->serializeAttributes(out, options);
    }
    if (m_classTagExpression.hasText() || forEditor)
        addExpressionText(out, "ClassTagExpression", m_classTagExpression.getText());
    if (m_triggeredObjectStoreVar.getTextString().size() > 0 || forEditor)
        addIdsText(out, "TriggeredObjectStoreVarID", m_triggeredObjectStoreVar.getText());
    if (m_triggeredClassStoreVar.getTextString().size() > 0 || forEditor)
        addIdsText(out, "TriggeredClassStoreVarID", m_triggeredClassStoreVar.getText());
    if (m_minimumTimeUntilMet != 0.f || forEditor)
        out->addFloat("MinimumTimeUntilMet", m_minimumTimeUntilMet);
    // The flag says what happens to a wait under way, so with no wait it is left out even for the
    // editor.
    if (m_minimumTimeUntilMet > 0.f)
        out->addBool("ResetTimerIfUnmet", m_resetTimerIfUnmet);
    if (m_limitTimePerRetrigger != 0.f || forEditor)
        out->addFloat("LimitTimePerRetrigger", m_limitTimePerRetrigger);

    const s32 actionIndex = m_onTriggerEvent >= 0 && m_onTriggerEvent < AT_COUNT ? m_onTriggerEvent : 0;
    out->addEnum("OnTriggerEvent", actionTypeLiterals[actionIndex], actionTypeLiterals);
    if (m_action)
        m_action->serializeAttributes(out, options);
    out->addBool("OnceCondMetAlwaysMet", m_onceCondMetAlwaysMet);
    if (shape) {
        out->addBool("CreateSkin", m_createSkin);
        out->addBool("GetAccurateContacts", m_getAccurateContacts);
    }
    // Looks at direct children only, like reweightConditionalChildren: a conditional trigger
    // inside a folder does not bring the attribute up.
    if (m_typeId == SOT_TRIGGER || m_typeId == SOT_CONDITIONAL_TRIGGER) {
        bool conditionalChild = false;
        for (scene::ISceneNode* child : Children)
            conditionalChild = conditionalChild || sceneObjectCast(child, SOT_CONDITIONAL_TRIGGER);
        if (conditionalChild)
            out->addEnum("ReweightCondTriggers", reweightLiterals[m_reweightCondTriggers], reweightLiterals);
    }
    // With a skin the per-object limits are not written, not even for the editor.
    if (!m_createSkin) {
        if (m_limitPerObjectCount > 0 || forEditor)
            out->addInt("LimitPerObjectCount", m_limitPerObjectCount);
        if (m_limitPerObjectDuration > 0.f || forEditor)
            out->addFloat("LimitPerObjectDuration", m_limitPerObjectDuration);
    }
    if (running) {
        const bool immediate = m_triggerCondition == CT_IMMEDIATELY;
        // A non-latching "Immediately" trigger is saved to a file as unmet. Saved as met, it would
        // load with both flags true, show no rising edge and not fire again after the load.
        const bool met = immediate && !m_onceCondMetAlwaysMet && !forEditor ? false : m_conditionMet;
        out->addBool("ConditionMet", met);
        out->addBool("IsActive", m_isActive);
        out->addFloat("PreCondTimer", m_preCondTimer);
        if (m_limitTimePerRetrigger != 0.f)
            out->addFloat("LimitTimePerRetriggerTimer", m_retriggerTimer);
        if (forEditor) {
            core::stringc list;
            for (const TriggerContact& contact : m_contacts) {
                SceneObject* object = contact.object.get();
                // Deleted objects and those with id 0 or -1 get no entry. The comma goes in only
                // before a later entry, so the text neither starts nor ends with one.
                if (!object || object->getID() == 0 || object->getID() == -1)
                    continue;
                ObjectReference reference;
                reference.setObject(object);
                if (!list.empty())
                    list += ",";
                list += reference.getText();
            }
            out->addString("ActiveCollisionList", list.c_str());
        }
    }
}

void TriggerObject::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    // Done before the base class reads, so that a value in the set can still override this
    // default.
    setVisible(true);
    SceneObject::deserializeAttributes(in, options);

    s32 index = 0;
    // An unknown name falls back to the box, while a missing attribute keeps the current bound.
    if (readEnum(in, "BoundType", triggerBoundTypeLiterals, index))
        m_boundType = index >= 0 ? index : TBT_BOX;
    readText(in, "ColMeshFileName", m_colMeshFileName);
    readFloatAttribute("Radius", in, m_radius);
    readFloatAttribute("Height", in, m_height);
    readBoolAttribute("ActiveInEditorOnly", in, m_activeInEditorOnly);
    readBoolAttribute("ExposeInDebugMenu", in, m_exposeInDebugMenu);
    if (readEnum(in, "TriggerCondition", conditionTypeLiterals, index)) {
        if (index < 0) {
            logWithObject((core::stringc("Warning: unknown TriggerCondition \"")
                           + in->getAttributeAsString("TriggerCondition") + "\"; the trigger fires as \"Immediately\".")
                              .c_str(),
                          this);
            index = CT_IMMEDIATELY;
        }
        replaceCondition(index);
    }
    // Has to follow replaceCondition: read earlier, the attributes would land in an object that is
    // about to be destroyed.
    if (m_condition)
        m_condition->deserializeAttributes(in, options);

    readFloatAttribute("MinimumTimeUntilMet", in, m_minimumTimeUntilMet);
    readBoolAttribute("ResetTimerIfUnmet", in, m_resetTimerIfUnmet);
    readFloatAttribute("LimitTimePerRetrigger", in, m_limitTimePerRetrigger);
    readBoolAttribute("OnceCondMetAlwaysMet", in, m_onceCondMetAlwaysMet);
    if (readEnum(in, "ReweightCondTriggers", reweightLiterals, index))
        m_reweightCondTriggers = index >= 0 ? index : 0;
    core::stringc text;
    if (readText(in, "TriggeredObjectStoreVarID", text))
        m_triggeredObjectStoreVar.parse(text.c_str());
    if (readText(in, "TriggeredClassStoreVarID", text))
        m_triggeredClassStoreVar.parse(text.c_str());
    if (readText(in, "SurfaceRaycastID", text))
        m_surfaceRaycast.parse(text.c_str());
    bool metRead = false;
    // The local keeps the value and not just its presence: further down, only a flag that was read
    // as true spares the trigger its reset.
    if (readBoolAttribute("ConditionMet", in, metRead))
        m_conditionMet = m_metLastFrame = metRead;
    readFloatAttribute("PreCondTimer", in, m_preCondTimer);
    readBoolAttribute("IsActive", in, m_isActive);
    readBoolAttribute("CreateSkin", in, m_createSkin);
    readBoolAttribute("GetAccurateContacts", in, m_getAccurateContacts);
    readIntAttribute("LimitPerObjectCount", in, m_limitPerObjectCount);
    readFloatAttribute("LimitPerObjectDuration", in, m_limitPerObjectDuration);
    // Only noted here. replaceAction runs further down, and the action's own attributes are read
    // after that, for the same reason as with the condition.
    s32 actionType = m_onTriggerEvent;
    if (readEnum(in, "OnTriggerEvent", actionTypeLiterals, index)) {
        if (index < 0)
            logWithObject((core::stringc("Warning: unknown OnTriggerEvent \"")
                           + in->getAttributeAsString("OnTriggerEvent") + "\"; the trigger does nothing when it fires.")
                              .c_str(),
                          this);
        actionType = index >= 0 ? index : AT_NOTHING;
    }
    if (readText(in, "RequiredTags", text)) {
        m_requiredTags.setText(text.c_str());
        m_requiredTags.compileFor(this, nullptr);
    }
    readBoolAttribute("AllowStaticObjects", in, m_allowStaticObjects);
    // A condition that counts only static objects needs them among the contacts.
    if (auto* inside = dynamic_cast<ObjectInsideCondition*>(m_condition.get()); inside && inside->getOnlyStatic())
        m_allowStaticObjects = true;
    // Accurate contacts are never kept from a file.
    m_getAccurateContacts = false;
    // Unlike the flags read above, this one is cleared when the set does not have it.
    m_supressLogOutput = in->existsAttribute("SupressLogOutput") && in->getAttributeAsBool("SupressLogOutput");
    replaceAction(actionType);
    if (readText(in, "ClassTagExpression", text)) {
        m_classTagExpression.setText(text.c_str());
        m_classTagExpression.compileFor(this, nullptr);
    }
    if (m_action)
        m_action->deserializeAttributes(in, options);
    m_contacts.clear();
    m_skinContacts.clear();
    m_previousContacts.clear();
    m_previousSkinContacts.clear();
    buildDebugMesh();

    if (runMode()) {
        // A trigger loaded as met carries on from there. With the flag missing or false it starts
        // over, and firstUpdate runs at its next step. An editor write leaves a running trigger's
        // state alone.
        if (!hasWriteFlag(options, io::EARWF_FOR_EDITOR) && !metRead) {
            resetTrigger(true);
            m_firstUpdatePending = true;
        }
        // Fires from within the load and does not wait for stepRunning; by this point the action
        // exists and has its attributes.
        if (m_triggerCondition == CT_LEVEL_DESERIALIZATION)
            runTrigger();
    }
}

PropertyRef TriggerObject::getAttribute(const c8* name)
{
    // The condition is asked first, then the action, then the trigger's own table, so on equal
    // names the condition wins. The returned reference points into that object and must not
    // outlive a replaceCondition or replaceAction.
    if (m_condition)
        if (const PropertyDescriptor* d = m_condition->getPropertyTable().find(name))
            return PropertyRef(d, m_condition.get());
    if (m_action)
        if (const PropertyDescriptor* d = m_action->getPropertyTable().find(name))
            return PropertyRef(d, m_action.get());
    return SceneObject::getAttribute(name);
}

void TriggerObject::getAttributeNames(core::array<const c8*>& names) const
{
    SceneObject::getAttributeNames(names);
    // The base list may already end in a null. It comes off before more names are appended,
    // because a reader that stops at the first null would miss them; a new null closes the list.
    if (!names.empty() && !names.getLast())
        names.erase(names.size() - 1);
    for (const PropertyTable* table :
         {m_condition ? &m_condition->getPropertyTable() : nullptr, m_action ? &m_action->getPropertyTable() : nullptr})
        if (table)
            for (const PropertyDescriptor& d : *table)
                names.push_back(d.name);
    names.push_back(nullptr);
}

s32 TriggerObject::getEditorState() const
{
    if (!IsVisible)
        return 2;
    return m_conditionMet ? 1 : 0;
}

void TriggerObject::resetToLoadedState()
{
    SceneObject::resetToLoadedState();
    // Delayed events and branch windows under way belong to the state being left.
    resetChildren();
    if (m_action)
        m_action->abandon();
}

// ---- cloning ------------------------------------------------------------------------------------

void TriggerObject::copyTriggerSettings(const TriggerObject& from)
{
    // Settings only: timers, met flags and contact lists are not copied, so a clone starts with a
    // run state of its own. The two types come first because the last lines fall back on them when
    // there is no object to clone.
    m_triggerCondition = from.m_triggerCondition;
    m_onTriggerEvent = from.m_onTriggerEvent;
    m_onceCondMetAlwaysMet = from.m_onceCondMetAlwaysMet;
    m_resetTimerIfUnmet = from.m_resetTimerIfUnmet;
    // Only the text is taken. firstUpdate compiles it for the copy, because compileFor is given
    // the trigger it works for.
    m_startExpression.setText(from.m_startExpression.getText());
    m_minimumTimeUntilMet = from.m_minimumTimeUntilMet;
    m_createSkin = from.m_createSkin;
    m_getAccurateContacts = from.m_getAccurateContacts;
    m_exposeInDebugMenu = from.m_exposeInDebugMenu;
    m_boundType = from.m_boundType;
    m_colMeshFileName = from.m_colMeshFileName;
    m_radius = from.m_radius;
    m_height = from.m_height;
    m_limitPerObjectCount = from.m_limitPerObjectCount;
    m_limitPerObjectDuration = from.m_limitPerObjectDuration;
    m_limitTimePerRetrigger = from.m_limitTimePerRetrigger;
    m_reweightCondTriggers = from.m_reweightCondTriggers;
    m_triggeredObjectStoreVar = from.m_triggeredObjectStoreVar;
    m_triggeredClassStoreVar = from.m_triggeredClassStoreVar;
    m_surfaceRaycast = from.m_surfaceRaycast;
    m_requiredTags.setText(from.m_requiredTags.getText());
    m_classTagExpression.setText(from.m_classTagExpression.getText());
    // The clone is handed this trigger as its owner; sharing or moving the source's object would
    // leave it bound to the other trigger.
    m_condition.reset(from.m_condition ? from.m_condition->clone(this) : createCondition(m_triggerCondition, this));
    m_action.reset(from.m_action ? from.m_action->clone(this) : createAction(m_onTriggerEvent, this));
}

void TriggerObject::makeVolumeScale()
{
    const core::vector3df wanted(10.f, 10.f, 10.f);
    // The tolerance keeps rounding in a stored scale from causing a new transform update on each
    // call.
    if (!getScale().equals(wanted, 1e-6f)) {
        setScale(wanted);
        updateAbsolutePosition();
    }
}

void TriggerObject::writeVolumeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    // Writes the node's attributes, the bound and the action. The condition, its tags, the timers
    // and the limits stay out.
    AttributeFilter filter;
    chooseAttributesToWrite(filter, options);
    filter.skip("PauseOnTrigger");
    filter.skip("StoreValue");
    filter.skip("CheckOverlapObjects");
    filter.skip("TriggerStartExpression");
    writeAttributes(out, filter, options);
    writeBound(out, m_boundType, m_radius, m_height, m_colMeshFileName);
    if (m_action) {
        // This changes the live action and not just the written text, even though the method is
        // const: the action goes on undoing itself on a revert afterwards.
        m_action->setUndoOnRevert(true);
        m_action->serializeAttributes(out, options);
    }
}

void TriggerObject::copyVolumeSettings(const TriggerObject& from)
{
    // Taken out first because copyTriggerSettings replaces m_condition and would destroy it. It
    // goes back afterwards; a trigger that had no condition keeps the copied one.
    std::unique_ptr<Condition> condition = std::move(m_condition);
    copyTriggerSettings(from);
    if (condition)
        m_condition = std::move(condition);
}

scene::ISceneNode* TriggerObject::clone(scene::ISceneNode* newParent, scene::ISceneManager* newManager)
{
    return cloneAs(
        *this, newParent, newManager,
        [this](TriggerObject& copy) {
            // The settings go first, because the debug mesh renewed after them is shaped by the
            // bound they bring.
            copy.copyTriggerSettings(*this);
            copy.renewDebugMesh();
        },
        m_typeId);
}

// ---- the update -----------------------------------------------------------------------------------

namespace {

// The children that need the scene graph's animation pass on their own: an event object only
// when its action updates every frame (a delayed one asks while it waits), a branch only with a
// time window; folders and branches are looked into.
s32 countAnimatingChildren(scene::ISceneNode* node)
{
    s32 count = 0;
    for (scene::ISceneNode* child : node->getChildren()) {
        // The trigger's own debug nodes would otherwise count as animating and force the walk over
        // its children in every frame.
        if (child->isDebugObject())
            continue;
        switch (static_cast<s32>(child->getType())) {
        case SOT_TRIGGER_EVENT: {
            const Action* action = static_cast<TriggerEventObject*>(child)->getAction();
            count += action && action->updatesPerFrame() ? 1 : 0;
            break;
        }
        case SOT_CONDITIONAL_TRIGGER:
            // A branch can add to the count twice over: one with a time window that holds one
            // event object updating per frame gives 2. The caller uses the total, and above zero
            // means that the children are animated.
            count += static_cast<ConditionalTrigger*>(child)->getTimeSpanEnd() != 0.f ? 1 : 0;
            count += countAnimatingChildren(child);
            break;
        case SOT_SCENE_OBJECT: count += countAnimatingChildren(child); break;
        // Other node types count as one and are not looked into, since one request is enough to
        // animate the whole subtree.
        default: ++count; break;
        }
    }
    return count;
}

} // namespace

void TriggerObject::OnAnimate(u32 timeMs)
{
    // A pass that only renders must not advance the trigger, or its timers would run more than
    // once for one frame.
    if (runState().renderOnlyPass)
        return;
    if (m_enclosingClass && sceneServices().isClassShown && !sceneServices().isClassShown(m_enclosingClass))
        return;
    if (!IsVisible)
        return;
    // A trigger that another object steps skips only the step here; its action, body and debug
    // mesh are still updated below. Stepping comes first, so an action fired in this frame gets
    // its first update in the same frame.
    if (runMode() && !m_steppedBy.get())
        stepRunning();
    if (m_action)
        m_action->update();
    if (m_body)
        m_body->followNode();
    updateDebugMesh();
    // Walking the children costs time in a level with many triggers, so it happens only while at
    // least one request is held: those counted by firstUpdate and those of waiting delayed events.
    if (m_animatingChildren > 0)
        SceneObject::OnAnimate(timeMs);
    else
        animateWithoutChildren(timeMs);
}

void TriggerObject::stepRunning()
{
    // The met flag rolls into last frame's flag unless it was set from outside, in which case the
    // setter has saved the older value already. Say it was false and setConditionMet(true) came
    // between two steps: rolling again would make both flags true and the firing would be lost.
    if (m_firstUpdatePending)
        firstUpdate();
    else if (!m_metSetOutside)
        m_metLastFrame = m_conditionMet;
    m_metSetOutside = false;
    updateTrigger();
}

void TriggerObject::OnRegisterSceneNode()
{
    // The anchor registers its mesh for the transparent pass; nothing else below the trigger
    // is drawn. A pass that turned editor geometry off (an offscreen view) shows none.
    if (IsVisible && editorGeometryVisible && m_debugAnchor && m_debugAnchor->getParent() == this)
        m_debugAnchor->OnRegisterSceneNode();
}

void TriggerObject::setConditionMet(bool met)
{
    // Only the first call between two steps saves the older value. After true and then false on an
    // unmet trigger both flags are false, so nothing fires; saving again at the second call would
    // produce a falling edge that no step ever saw rise.
    if (!m_metSetOutside)
        m_metLastFrame = m_conditionMet;
    m_conditionMet = met;
    m_metSetOutside = true;
}

void TriggerObject::latchConditionMet()
{
    // With both flags true there is no rising edge, so the trigger counts as met without firing.
    m_conditionMet = true;
    m_metLastFrame = true;
    m_metSetOutside = true;
}

void TriggerObject::firstUpdate()
{
    m_startExpression.compileFor(this, &m_startExpression.getContext());
    // A start expression keeps the trigger inactive until refreshActivity finds it true. With
    // none, the trigger becomes active at its first step.
    if (m_startExpression.getTree()) {
        m_isActive = false;
        m_waitingForStart = true;
    }
    // Gathers whether anything here wants the falling edge, so that updateTrigger can test one
    // flag and need not search the children at each fall.
    m_revertOnFall = m_action && m_action->getUndoOnRevert();
    if (m_condition)
        m_condition->start();
    m_surfaceObject.reset();
    if (m_condition && m_surfaceRaycast.isSet()) {
        SceneObject* surface = resolveObjectReference(this, m_surfaceRaycast, SOT_PHYSICS);
        // If the reference leads to no physics object the handle stays empty, and
        // passesSurfaceTest then lets objects pass.
        if (dynamic_cast<PhysicsObject*>(surface))
            m_surfaceObject.set(surface);
    }
    // The bound shape joins the physics scene once per run; the conditions that read contacts
    // ask for it.
    if (m_condition && m_condition->usesBoundShape() && !hasPhysicsShape()) {
        if (!m_body)
            m_body = std::make_unique<TriggerBody>(this);
        m_body->build(m_boundType, m_radius, m_height, m_allowStaticObjects, m_colMeshFileName, m_createSkin);
    }
    // Requests that delayed events hold already stay; only the children's share is counted anew.
    const s32 children = countAnimatingChildren(this);
    // Takes the children's earlier share out and puts the new one in. With 3 requests held, 2 of
    // them from children, and a new count of 4, the result is 3 - 2 + 4 = 5, which keeps the one
    // request of a delayed event.
    m_animatingChildren = std::max(m_animatingChildren - m_childAnimations, 0) + children;
    m_childAnimations = children;
    // A delayed event that undoes itself needs the falling edge as much as the trigger's action.
    std::function<void(scene::ISceneNode*)> findUndo = [&](scene::ISceneNode* node) {
        for (scene::ISceneNode* child : node->getChildren()) {
            const s32 type = static_cast<s32>(child->getType());
            // Folders are followed but branches are not, which matches reverseChildren: it does
            // not reverse what a branch ran.
            if (type == SOT_TRIGGER_EVENT) {
                Action* action = static_cast<TriggerEventObject*>(child)->getAction();
                m_revertOnFall = m_revertOnFall || (action && action->getUndoOnRevert());
            } else if (type == SOT_SCENE_OBJECT) {
                findUndo(child);
            }
        }
    };
    findUndo(this);
    // Decided once per first update: with no children and no action a rising edge has nothing to
    // run.
    m_hasWork = hasSceneObjectChildren() || m_onTriggerEvent != AT_NOTHING;
    m_tickInactiveCondition = m_triggerCondition == CT_OBJECT_INSIDE || m_triggerCondition == CT_OBJECT_COLLISION
                              || m_triggerCondition == CT_OBJECT_PICKED;
    m_firstUpdatePending = false;
}

void TriggerObject::refreshActivity()
{
    bool active = true;
    // The lock holds only while the trigger is unmet, so one that is still met stays active and
    // its condition goes on being read. It also outranks the start expression. With neither a lock
    // nor an expression, the trigger is active.
    if (!m_conditionMet && m_limitTimePerRetrigger != 0.f && m_retriggerTimer > 0.f)
        active = false; // the retrigger lock
    else if (m_startExpression.hasText())
        active = m_startExpression.evaluate(this);
    // Goes through setActive and not a plain assignment, because the change to active is what
    // brings the waiting contacts in.
    setActive(active);
}

void TriggerObject::updateTrigger()
{
    refreshActivity();
    // Done before the evaluation, so the branches have their weights when this step fires.
    if (m_reweightCondTriggers != 0)
        reweightConditionalChildren();
    // Steps happen only in run mode, so this flag keeps the trigger inactive for the whole run.
    if (m_activeInEditorOnly)
        m_isActive = false;
    if (m_isActive) {
        // The order matters: the condition gives its raw answer first, and the timers may then
        // withdraw it before the edge test below looks at it.
        evaluate();
        runTimers();
        if (m_conditionMet && !m_metLastFrame) {
            // Leaves before runTriggerEvent, so such a trigger starts no retrigger lock and stores
            // no triggering object.
            if (!m_hasWork)
                return;
            TriggerEventInfo event;
            const TriggerContactList& contacts = getContactList();
            if (!contacts.empty()) {
                event.position = contacts.front().position;
                event.normal = contacts.front().normal;
            }
            event.position = m_lastContactPosition;
            // A condition that applies its event per object is not fired from here, and the
            // reverts below leave it out as well: one edge of the shared flag says nothing about
            // single objects.
            if (!isApplyEventPerObject())
                runTriggerEvent(event);
            return;
        }
        if (m_conditionMet)
            return;
        if (m_metLastFrame && m_revertOnFall) {
            TriggerEventInfo event;
            if (!isApplyEventPerObject())
                revertEvent(event);
        }
        return;
    }
    // Going inactive counts as unmet, which gives the falling edge tested below. A latched trigger
    // keeps its met flag instead, and its timers stand still.
    if (!m_onceCondMetAlwaysMet) {
        m_conditionMet = false;
        runTimers();
    }
    if (m_revertOnFall && m_metLastFrame && !m_conditionMet) {
        TriggerEventInfo event;
        if (!isApplyEventPerObject())
            revertEvent(event);
    }
    // Some conditions are told that the trigger is inactive, as their update is not called from
    // evaluate meanwhile.
    if (m_tickInactiveCondition && m_condition)
        m_condition->onTriggerInactive();
}

void TriggerObject::evaluate()
{
    if (m_conditionMet && m_onceCondMetAlwaysMet)
        return; // latched
    // Conditions are not read until the shared update counter has reached its start value. The
    // member remembers that this has happened, so the counter is not asked again.
    if (!m_evaluationEnabled) {
        if (getTriggerUpdateCounter() < kTriggerStartUpdate)
            return;
        m_evaluationEnabled = true;
    }
    if (!m_condition)
        return;
    // Comes before the condition's update, which may read the skin list and must find in it the
    // objects inside the inner shape.
    if (m_createSkin)
        addShapeContactsToSkin();
    m_condition->update();
    // The met flag of a manual trigger belongs to setConditionMet and its callers; taking the
    // condition's answer here would overwrite what they set.
    if (m_triggerCondition == CT_MANUAL_ACTIVATION_ONLY)
        return;
    m_conditionMet = m_condition->isMet();
    // Temporary contacts come from checkOverlapObjects, and no leave report will take them out.
    // They stay until the condition has read them once and go here.
    if (m_contactsChanged) {
        std::erase_if(m_contacts, [](const TriggerContact& c) { return c.temporary; });
        if (m_createSkin)
            std::erase_if(m_skinContacts, [](const TriggerContact& c) { return c.temporary; });
        m_contactsChanged = false;
    }
    // Copied last, so that during the next update the two lists differ by what has arrived or left
    // since this one.
    m_previousContacts = m_contacts;
    if (m_createSkin)
        m_previousSkinContacts = m_skinContacts;
}

void TriggerObject::runTimers()
{
    const f32 frame = runState().getDeltaTime();
    if (m_limitTimePerRetrigger > 0.f && m_retriggerTimer != 0.f) {
        // With a limit of 2 seconds and frames of 0.5, the timer goes 1.5, 1.0, 0.5, 0 after a
        // firing. At zero the met flag is cleared, so a condition that still holds gives a new
        // rising edge at the next step and the trigger fires again.
        m_retriggerTimer = std::clamp(m_retriggerTimer - frame, 0.f, m_limitTimePerRetrigger);
        if (m_retriggerTimer <= 0.f)
            m_conditionMet = false;
    }
    if (m_minimumTimeUntilMet == 0.f)
        return;
    // Whether the condition itself held: the wait below clears the met flag while it runs,
    // and that must not count as unmet, or "ResetTimerIfUnmet" would restart the wait forever.
    const bool held = m_conditionMet;
    // Withholds the met flag until the condition has held long enough. With a minimum of 1 second
    // and frames of 0.4, the timer reads 0.4, 0.8 and then 1.0, capped, with the flag cleared each
    // time; the fourth step lets it through and the trigger fires.
    if (m_conditionMet && m_minimumTimeUntilMet > m_preCondTimer) {
        m_conditionMet = false;
        m_preCondTimer = std::min(m_preCondTimer + frame, m_minimumTimeUntilMet);
    }
    // Without this option the time adds up over interruptions, so a condition that comes and goes
    // is met in the end.
    if (!held && m_resetTimerIfUnmet)
        m_preCondTimer = 0.f;
    // When a met trigger falls, the finished wait starts again from zero, even without
    // "ResetTimerIfUnmet". Otherwise the next time the condition held it would fire with no wait.
    if (m_preCondTimer >= m_minimumTimeUntilMet && m_metLastFrame && !m_conditionMet)
        m_preCondTimer = 0.f;
}

// ---- firing ---------------------------------------------------------------------------------------

void TriggerObject::runTriggerEvent(TriggerEventInfo& event)
{
    // An action may set off further triggers, this one included. A refused firing is dropped
    // whole: it starts no lock, stores no object and runs no children.
    TriggerDepthGuard depth(this);
    if (depth.refused())
        return;
    // Each firing puts the retrigger timer at its full length; a limit of zero leaves the lock
    // off.
    m_retriggerTimer = m_limitTimePerRetrigger;
    // An object given by the caller wins. Only without one is the condition asked, and then a
    // physics object's position replaces the one in the event.
    SceneObject* subject = event.triggeringObject;
    if (!subject && m_condition) {
        subject = m_condition->getTriggeringObject();
        if (subject && isTypeDerived(subject->getType(), SOT_PHYSICS))
            event.position = subject->getAbsolutePosition();
    }
    if (subject && (!isApplyEventPerObject() || !m_conditionMet))
        storeTriggeringObject(subject);

    // This also implies that there is an action, which is why the logging calls below do not test
    // for null.
    const bool logFiring = m_action && !m_action->logsItself();
    if (m_classTagExpression.hasText()) {
        // Ids in the action resolve inside each class instance, quietly; the previous mode
        // comes back however this returns.
        ClassLocalLookup classLocal;
        QuietLookup quiet;
        std::vector<SceneObject*> classes;
        if (triggerServices().forEachClassObject)
            triggerServices().forEachClassObject([&](SceneObject* cls) { classes.push_back(cls); });
        // The actions run in the loop may delete or create classes. The list is therefore complete
        // before the first action runs and is held by handles, so a class deleted on the way reads
        // as null and is skipped.
        std::vector<SceneObjectHandle> held(classes.begin(), classes.end());
        for (const SceneObjectHandle& handle : held) {
            SceneObject* cls = handle.get();
            if (!cls || !m_classTagExpression.evaluateObject(cls))
                continue;
            const core::list<scene::ISceneNode*>& children = cls->getChildren();
            if (!children.empty())
                event.contextObject = isSceneObjectType(*children.begin());
            if (logFiring)
                m_action->logExecution(nullptr, nullptr);
            if (m_action)
                m_action->execute(event);
            runChildren(event);
        }
        return;
    }
    if (logFiring)
        m_action->logExecution(nullptr, nullptr);
    // The action runs before the children, so they see what it changed; listeners on the signal
    // hear of the firing last.
    if (m_action)
        m_action->execute(event);
    runChildren(event);
    fired.fire();
}

void TriggerObject::runTrigger()
{
    // Fires at once, whatever the condition, the active flag or the timers say. The event is
    // empty, so the condition is asked for the triggering object.
    TriggerEventInfo event;
    runTriggerEvent(event);
}

void TriggerObject::revertEvent(TriggerEventInfo& event)
{
    TriggerDepthGuard depth(this);
    if (depth.refused())
        return;
    // Only an action marked for undo is reversed. The children are visited either way, because one
    // of them may be marked when the trigger's action is not.
    if (m_action && m_action->getUndoOnRevert())
        m_action->reverse(event);
    reverseChildren(event);
}

// ---- child runner -----------------------------------------------------------------------------------

namespace {

template <typename Visit>
void forEachRunnableChild(scene::ISceneNode* node, const Visit& visit)
{
    // Folders are transparent and visited in place, so order holds across them. A branch is handed
    // over as one child and not entered: what is below it is its own business. Other node types
    // are passed over.
    for (scene::ISceneNode* child : node->getChildren()) {
        const s32 type = static_cast<s32>(child->getType());
        if (type == SOT_SCENE_OBJECT)
            forEachRunnableChild(child, visit);
        else if (type == SOT_TRIGGER_EVENT || type == SOT_CONDITIONAL_TRIGGER)
            visit(child, type);
    }
}

void resetChild(scene::ISceneNode* child)
{
    const s32 type = static_cast<s32>(child->getType());
    // Needed for stopAndResetChildrenAfter, which hands over direct children that may be folders.
    // The general walk has opened the folders already.
    if (type == SOT_SCENE_OBJECT)
        forEachRunnableChild(child, [](scene::ISceneNode* c, s32) { resetChild(c); });
    else if (type == SOT_TRIGGER_EVENT)
        static_cast<TriggerEventObject*>(child)->cancelPending();
    else if (type == SOT_CONDITIONAL_TRIGGER)
        static_cast<ConditionalTrigger*>(child)->resetTimer();
}

} // namespace

bool TriggerObject::runChildrenOf(scene::ISceneNode* node, TriggerEventInfo& event)
{
    // The walk is given the address of the stop flag, so a child that calls stopAndResetChildren
    // on this trigger while it runs ends the walk.
    return runEventChildren(node, event, &m_stopChildren);
}

void TriggerObject::runChildren(TriggerEventInfo& event)
{
    // Cleared for each firing; a stop left over from an earlier one would end this walk early.
    m_stopChildren = false;
    runChildrenOf(this, event);
}

void TriggerObject::reverseChildren(TriggerEventInfo& event)
{
    forEachRunnableChild(this, [&event](scene::ISceneNode* child, s32 type) {
        // Conditional triggers are skipped, so what their branches ran is not undone here.
        if (type != SOT_TRIGGER_EVENT)
            return;
        auto* eventObject = static_cast<TriggerEventObject*>(child);
        if (eventObject->getAction() && eventObject->getAction()->getUndoOnRevert())
            eventObject->reverseEvent(event);
    });
}

void TriggerObject::resetChildren() { resetEventGroup(this); }

Action* TriggerObject::findEventAction(s32 typeIndex)
{
    // The trigger's own action comes first, then the children in order, and the first match is
    // returned. The trigger or the child keeps ownership, so the pointer is good only until that
    // action is replaced.
    if (m_action && m_action->getTypeIndex() == typeIndex)
        return m_action.get();
    auto eventAction = [typeIndex](scene::ISceneNode* node) -> Action* {
        Action* action = static_cast<TriggerEventObject*>(node)->getAction();
        return action && action->getTypeIndex() == typeIndex ? action : nullptr;
    };
    // Weights are dealt anew as in updateTrigger, so the branches are judged here with up-to-date
    // settings.
    if (m_reweightCondTriggers != 0)
        reweightConditionalChildren();
    for (scene::ISceneNode* child : getChildren()) {
        const s32 type = static_cast<s32>(child->getType());
        if (type == SOT_TRIGGER_EVENT) {
            if (Action* action = eventAction(child))
                return action;
        } else if (type == SOT_CONDITIONAL_TRIGGER) {
            auto* branch = static_cast<TriggerObject*>(child);
            // The branch's stored flag may date from an earlier step, so it is worked out again
            // before the branch is skipped or searched. Only its direct event objects are looked
            // at.
            branch->refreshActivity();
            if (!branch->isActive())
                continue;
            for (scene::ISceneNode* leaf : child->getChildren())
                if (static_cast<s32>(leaf->getType()) == SOT_TRIGGER_EVENT)
                    if (Action* action = eventAction(leaf))
                        return action;
        }
    }
    return nullptr;
}

void resetEventGroup(scene::ISceneNode* group)
{
    if (group)
        forEachRunnableChild(group, [](scene::ISceneNode* child, s32) { resetChild(child); });
}

void TriggerObject::stopAndResetChildren()
{
    // The flag ends a walk in progress, and the reset then clears what earlier children left
    // waiting. A delayed event needs both, because it outlives the walk that queued it.
    m_stopChildren = true;
    resetChildren();
}

void TriggerObject::notifyCancel()
{
    // The children are stopped first, so none of them is started by the walk after the action has
    // been cancelled.
    stopAndResetChildren();
    if (m_action)
        m_action->cancel();
}

void TriggerObject::stopAndResetChildrenAfter(scene::ISceneNode* after)
{
    m_stopChildren = true;
    bool seen = false;
    // The test comes before the update of the flag, so the given child is not reset, only those
    // behind it. The comparison covers direct children: with a node from inside a folder nothing
    // is reset, though the walk is still stopped.
    for (scene::ISceneNode* child : Children) {
        if (seen)
            resetChild(child);
        seen = seen || child == after;
    }
}

void TriggerObject::completeChildren()
{
    // Waiting events are run here, not dropped as in resetChildren. The walk hands over just two
    // types, so the other case is a conditional trigger.
    forEachRunnableChild(this, [](scene::ISceneNode* child, s32 type) {
        if (type == SOT_TRIGGER_EVENT)
            static_cast<TriggerEventObject*>(child)->completePending();
        else
            static_cast<ConditionalTrigger*>(child)->completeNow();
    });
}

void TriggerObject::reweightConditionalChildren()
{
    // A branch that is already met, hidden or inactive takes no share of the chances.
    auto eligible = [](ConditionalTrigger* c) { return !c->isConditionMet() && c->isVisible() && c->isActive(); };
    s32 n = 0;
    for (scene::ISceneNode* child : Children)
        if (static_cast<s32>(child->getType()) == SOT_CONDITIONAL_TRIGGER)
            n += eligible(static_cast<ConditionalTrigger*>(child)) ? 1 : 0;
    if (m_reweightCondTriggers != 1)
        return; // "Proportional" assigns no weights
    s32 remaining = n;
    for (scene::ISceneNode* child : Children) {
        if (static_cast<s32>(child->getType()) != SOT_CONDITIONAL_TRIGGER)
            continue;
        auto* branch = static_cast<ConditionalTrigger*>(child);
        branch->refreshBranchActivity();
        if (eligible(branch) && remaining > 0) {
            // Three eligible branches get 1/3, 1/2 and 1. Tried in order until one passes, each is
            // picked equally often: 1/3, then 2/3 of the time 1/2, then whatever is left. The test
            // on the remaining count keeps the divisor above zero.
            branch->setRandomness(1.f / static_cast<f32>(remaining));
            --remaining;
        } else {
            branch->setRandomness(0.f);
        }
    }
}

void TriggerObject::storeTriggeringObject(SceneObject* object)
{
    auto findStore = [this](ObjectReference& reference) -> VariableObject* {
        if (!reference.isSet())
            return nullptr;
        if (VariableObject* variable = reference.findVariable(this))
            return variable;
        // The lookup works on a copy, so the stored setting stays as it was written, and it is
        // quiet because a variable that cannot be found is simply not set.
        ObjectReference copy(reference);
        QuietLookup quiet;
        return static_cast<VariableObject*>(resolveObjectReference(this, copy, SOT_VARIABLE));
    };
    if (VariableObject* variable = findStore(m_triggeredObjectStoreVar))
        variable->setObjectValue(object);
    if (VariableObject* variable = findStore(m_triggeredClassStoreVar)) {
        // An object outside a class stands for itself. The object must not be null here;
        // runTriggerEvent checks that before it calls.
        SceneObject* cls = object->getEnclosingClass();
        ObjectReference reference;
        reference.setObject(cls ? cls : object);
        variable->setObjectReferenceValue(reference);
    }
}

void TriggerObject::resetTrigger(bool refreshContacts)
{
    // Assigned directly, without setActive, so that the next step sees a change to active and
    // takes in the contacts that have waited.
    m_isActive = false;
    m_conditionMet = false;
    m_metLastFrame = false;
    m_preCondTimer = 0.f;
    m_retriggerTimer = 0.f;
    m_objectCounts.clear();
    m_objectTimes.clear();
    m_previousContacts.clear();
    m_previousSkinContacts.clear();
    // Keeps the objects already inside as known from before, so a comparison of the two lists
    // shows no newcomers. Without it the previous list is empty and they look as if they had just
    // entered.
    if (refreshContacts) {
        m_previousContacts = m_contacts;
        if (m_createSkin)
            m_previousSkinContacts = m_skinContacts;
    }
    if (m_condition)
        m_condition->reset();
}

// ---- state ------------------------------------------------------------------------------------------

void TriggerObject::setActive(bool active)
{
    // Only the change from inactive to active takes the waiting contacts in, and they pass the
    // limits and exclusions at that moment, not when they were reported.
    if (active && !m_isActive)
        moveContactsToList(m_contacts, m_pendingContacts);
    m_isActive = active;
}

void TriggerObject::holdTimers(bool hold)
{
    // Holds nest: two holds need two releases. A surplus release is ignored, so the count cannot
    // go below zero.
    if (hold)
        ++m_holdCount;
    else if (m_holdCount > 0)
        --m_holdCount;
}

void TriggerObject::advanceTimers(f32 seconds)
{
    // May push the timer past the minimum; runTimers then treats the wait as over. The retrigger
    // lock is not moved forward.
    if (m_minimumTimeUntilMet != 0.f)
        m_preCondTimer += seconds;
    if (m_condition)
        m_condition->advanceTimers(seconds);
}

void TriggerObject::setLogCollection(core::stringc* collection)
{
    // The first collector stays in place until a null clears it, so a nested collection cannot
    // take the log away from the outer one.
    if (!m_logCollection || !collection)
        m_logCollection = collection;
}

bool TriggerObject::isApplyEventPerObject() const { return m_condition && m_condition->applyEventPerObject(); }

// ---- contacts ---------------------------------------------------------------------------------------

const TriggerContactList& TriggerObject::getContactList() const
{
    // This gives the trigger some play at its edge: an unmet trigger looks at the inner shape, a
    // met one at the skin around it. An object has to enter the inner shape to count, and has to
    // leave the skin to stop counting, so it does not flicker on the border.
    return m_createSkin && m_conditionMet ? m_skinContacts : m_contacts;
}

const TriggerContactList& TriggerObject::getPreviousContactList() const
{
    return m_createSkin && m_conditionMet ? m_previousSkinContacts : m_previousContacts;
}

TriggerContact* TriggerObject::addContact(SceneObject* object, const core::vector3df& position, bool skin,
                                          const void* otherShape)
{
    if (!object)
        return nullptr;
    m_lastContactPosition = position;
    // A skin report for a trigger without a skin goes to the main list.
    TriggerContactList& list = m_createSkin && skin ? m_skinContacts : m_contacts;
    // An object made of several shapes is one contact, whichever shape was reported first.
    const bool known = std::any_of(list.begin(), list.end(), [&](const TriggerContact& c) {
        return (otherShape && c.otherShape == otherShape) || c.object.get() == object;
    });
    if (known)
        return nullptr;
    TriggerContact contact;
    contact.object.set(object);
    contact.otherShape = otherShape;
    contact.position = position;
    // Parked without testing limits or exclusions; moveContactsToList does that when the trigger
    // becomes active. The returned pointer is good only until that list changes.
    if (!m_isActive) {
        m_pendingContacts.push_back(contact);
        return &m_pendingContacts.back();
    }
    // passesObjectLimits also counts the entry, so it must run once per new contact, and after the
    // test for known ones. Earlier, each repeated report of an object inside would use up its
    // allowance.
    if (!passesObjectLimits(object) || !m_condition || m_condition->excludesObject(object))
        return nullptr;
    list.push_back(contact);
    // Each tick copies the list into the previous one: that one grows along with it here, not
    // at a later tick's copy.
    TriggerContactList& previous = &list == &m_skinContacts ? m_previousSkinContacts : m_previousContacts;
    if (previous.capacity() < list.capacity())
        previous.reserve(list.capacity());
    return &list.back();
}

void TriggerObject::removeContact(SceneObject* object, bool skin, const void* otherShape)
{
    auto removeFrom = [&](TriggerContactList& list) {
        auto it = findContact(list, object, otherShape);
        if (it != list.end())
            list.erase(it);
    };
    removeFrom(m_createSkin && skin ? m_skinContacts : m_contacts);
    // An object that left before the trigger became active must go from the waiting list too, or
    // it would be taken in on activation though it is no longer there.
    if (!m_isActive)
        removeFrom(m_pendingContacts);
}

void TriggerObject::collectInsideObjects(std::vector<SceneObject*>& out) const
{
    out.clear();
    // Conditions of other kinds keep no inside objects, so the caller gets an empty list and never
    // its old content.
    if (auto* inside = dynamic_cast<const ObjectInsideCondition*>(m_condition.get()))
        for (SceneObject* object : inside->getInsideObjects())
            if (object)
                out.push_back(object);
}

void TriggerObject::removeInsideObject(SceneObject* object)
{
    // A null would match contacts whose object has been deleted and take out an unrelated entry.
    if (!object)
        return;
    forgetObject(object);
}

void TriggerObject::addShapeContactsToSkin()
{
    // What is inside the shape is inside the skin around it, whatever order the reports came in
    // (and whatever arrived while the trigger waited to become active).
    for (const TriggerContact& contact : m_contacts) {
        SceneObject* object = contact.object.get();
        if (!object || contact.temporary)
            continue;
        // Compares by object and not by shape, because the same object may have been reported for
        // the skin through another of its shapes.
        const bool known = std::any_of(m_skinContacts.begin(), m_skinContacts.end(),
                                       [&](const TriggerContact& c) { return c.object.get() == object; });
        if (!known)
            m_skinContacts.push_back(contact);
    }
}

void TriggerObject::forgetObject(SceneObject* object)
{
    // The previous lists are included as well: an entry left there would look like an object that
    // has just gone. The inside condition keeps a list of its own and is told separately.
    for (TriggerContactList* list :
         {&m_contacts, &m_previousContacts, &m_skinContacts, &m_previousSkinContacts, &m_pendingContacts}) {
        auto it = findContact(*list, object, nullptr);
        if (it != list->end())
            list->erase(it);
    }
    if (auto* inside = dynamic_cast<ObjectInsideCondition*>(m_condition.get()))
        inside->forgetInsideObject(object);
}

namespace {

// The overlap check's hit callback: lists each physics object the query touches once, and
// nothing else (shapes without an owner, character controllers, triggers).
class OverlapCollector final : public px::PxQueryFilterCallback
{
public:
    // Before the shapes are tested: only physics objects' shapes are worth testing.
    px::PxQueryHitType::Enum preFilter(const px::PxFilterData&, const px::PxShape* shape, const px::PxRigidActor*,
                                       px::PxHitFlags&) override
    {
        return objectOf(shape) ? px::PxQueryHitType::eTOUCH : px::PxQueryHitType::eNONE;
    }
    // A shape that overlaps: its object is listed here, and the query keeps no hit, so more
    // objects than its hit buffer holds are all found.
    px::PxQueryHitType::Enum postFilter(const px::PxFilterData&, const px::PxQueryHit& hit) override
    {
        SceneObject* object = objectOf(hit.shape);
        if (object && std::find(found.begin(), found.end(), object) == found.end())
            found.push_back(object);
        return px::PxQueryHitType::eNONE;
    }
    static SceneObject* objectOf(const px::PxShape* shape)
    {
        PhysicsUserData* record = shape ? physicsRecordOf(shape) : nullptr;
        return record ? record->physicsObject : nullptr;
    }

    std::vector<SceneObject*> found; // used at once, kept for its capacity
};

OverlapCollector& overlapCollector()
{
    static OverlapCollector collector;
    return collector;
}

} // namespace

s32 TriggerObject::checkOverlapObjects()
{
    PhysicsManager* physics = objectPhysicsManager();
    px::PxRigidDynamic* actor = m_body ? m_body->getActor() : nullptr;
    // Works only for the inside condition with a built shape. In the other cases the answer is 0,
    // the same as when nothing new overlaps.
    if (m_triggerCondition != CT_OBJECT_INSIDE || !m_condition || !physics || !actor || actor->getNbShapes() == 0)
        return 0;
    updateAbsolutePosition();
    const core::matrix4& transform = getAbsoluteTransformation();
    const px::PxTransform pose(convertVec3(getAbsolutePosition()), rotationToPxQuat(transform.getRotationDegrees()));
    // A transform that is not finite or has a broken rotation must not reach the query.
    if (!pose.isValid())
        return 0;
    // The first shape alone is tested, even if the actor has more.
    const px::PxGeometryHolder geometry = actor->shapes()[0]->getGeometry();
    // The 14 is made of dynamic 2, pre-filter 4 and post-filter 8, and the collector depends on
    // both filters being on; 15 adds static 1.
    const u32 flags = m_allowStaticObjects ? 15u : 14u; // dynamic bodies, filtered; statics when allowed
    OverlapCollector& collector = overlapCollector();
    // A condition update below may run scripts that check again: this pass keeps its own list.
    std::vector<SceneObject*> found;
    collector.found.clear();
    physics->overlapAll(geometry.any(), pose,
                        px::PxQueryFilterData(px::PxFilterData(), px::PxQueryFlags(static_cast<px::PxU16>(flags))),
                        &collector);
    found.swap(collector.found);
    TriggerContactList& list = m_createSkin && m_conditionMet ? m_skinContacts : m_contacts;
    s32 added = 0;
    for (SceneObject* object : found) {
        // An object that is a contact already counts once.
        const bool known = std::any_of(list.begin(), list.end(),
                                       [object](const TriggerContact& c) { return c.object.get() == object; });
        if (known || m_condition->excludesObject(object))
            continue;
        TriggerContact contact;
        contact.object.set(object);
        contact.position = object->getAbsolutePosition();
        // The mark lets evaluate drop the entry after one reading. These contacts also use up
        // nothing of the per-object limits, which are not asked here.
        contact.temporary = true;
        list.push_back(contact);
        ++added;
    }
    found.clear();
    collector.found.swap(found); // the capacity goes back for the next check
    if (added > 0) {
        m_contactsChanged = true;
        // The condition takes the new objects in at once, so a caller need not wait for the next
        // step. The trigger's met flag is not written here; evaluate does that.
        m_condition->update();
    }
    return added;
}

void TriggerObject::moveContactsToList(TriggerContactList& list, TriggerContactList& from)
{
    for (TriggerContact& contact : from) {
        SceneObject* object = contact.object.get();
        // An object deleted while it waited is skipped, and the limits count the entry now. A
        // refused contact is lost too, because the source list is emptied as a whole.
        if (object && passesObjectLimits(object) && m_condition && !m_condition->excludesObject(object))
            list.push_back(contact);
    }
    from.clear();
}

bool TriggerObject::passesObjectLimits(SceneObject* object)
{
    // Entries of deleted objects are thrown out on each call, so the two lists do not grow with
    // every object that ever passed through.
    std::erase_if(m_objectCounts, [](const auto& entry) { return !entry.first.get(); });
    std::erase_if(m_objectTimes, [](const auto& entry) { return !entry.first.get(); });
    bool result = true;
    if (m_limitPerObjectCount > 0) {
        auto it = std::find_if(m_objectCounts.begin(), m_objectCounts.end(),
                               [&](const auto& entry) { return entry.first.get() == object; });
        if (it == m_objectCounts.end()) {
            m_objectCounts.emplace_back(SceneObjectHandle(object), 1);
            result = 1 <= m_limitPerObjectCount;
        } else {
            // Asking is counting: with a limit of 2, the first and second entries of an object
            // pass and the third is refused.
            result = ++it->second <= m_limitPerObjectCount;
        }
    }
    if (m_limitPerObjectDuration > 0.f) {
        const u32 now = runState().getTimeMs();
        auto it = std::find_if(m_objectTimes.begin(), m_objectTimes.end(),
                               [&](const auto& entry) { return entry.first.get() == object; });
        const u32 span = static_cast<u32>(m_limitPerObjectDuration * 1000.f);
        // With 1.5 seconds the span is 1500 ms: an object accepted at 10000 is refused until 11499
        // and accepted again at 11500. A refusal does not restart the span. The comparison before
        // the subtraction covers a clock that has gone back, where the unsigned difference would
        // be huge.
        if (it != m_objectTimes.end() && now >= it->second && now - it->second < span)
            return false;
        if (it != m_objectTimes.end())
            it->second = now;
        else
            m_objectTimes.emplace_back(SceneObjectHandle(object), now);
    }
    return result;
}

bool TriggerObject::passesSurfaceTest(SceneObject* object)
{
    auto* surface = dynamic_cast<PhysicsObject*>(m_surfaceObject.get());
    auto* physical = dynamic_cast<PhysicsObject*>(object);
    // With no surface to test against, or an object that is not physical, there is nothing to
    // refuse.
    if (!surface || !physical || !SceneManager)
        return true;
    core::vector3df foot = physical->getAbsolutePosition();
    core::vector3df characterFoot;
    const TriggerServices& services = triggerServices();
    // A character's own foot point gives a better height than its box. Only the height is taken
    // from it; sideways the test stays at the object's position.
    if (services.getFootPoint && services.getFootPoint(physical, characterFoot))
        foot.Y = characterFoot.Y;
    else
        foot.Y = physical->getTransformedBoundingBox().MinEdge.Y;
    // The selector is made on first need and then kept by the surface. If there is still none
    // afterwards, the object fails the test.
    if (!surface->getTriangleSelector())
        surface->updateTriangleSelector();
    scene::ITriangleSelector* selector = surface->getTriangleSelector();
    scene::ISceneCollisionManager* collisions = SceneManager->getSceneCollisionManager();
    if (!selector || !collisions)
        return false;
    // Waves reach higher than a pond's surface: an ocean is searched further up.
    const f32 reach = surface->getMaterialOverride() == MO_OCEAN ? 50.f : 10.f;
    // Looks upwards from the foot, so an object passes when the surface lies above its foot and
    // within reach. With the foot at height 2 and a reach of 10, a surface at 8 counts, while one
    // at 13 or one at 1 does not.
    const core::line3df segment(foot, foot + core::vector3df(0.f, reach, 0.f));
    core::vector3df point;
    core::triangle3df triangle;
    scene::ISceneNode* node = nullptr;
    return collisions->getCollisionPoint(segment, selector, point, triangle, node);
}

bool TriggerObject::passesRequiredTags(SceneObject* object)
{
    // Tested before the object: without tags even a null passes, while with tags a null fails.
    if (!m_requiredTags.hasText())
        return true;
    if (!object)
        return false;
    return m_requiredTags.evaluateObject(object);
}
