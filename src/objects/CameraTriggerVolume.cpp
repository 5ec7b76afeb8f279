/*
 * A trigger volume that sets the camera while a chosen object is inside it, and that can vary the
 * camera change by the volume the view came from. The constructor installs the condition and the
 * action; loading then fills a list of entries keyed by the object id of the previous volume. The
 * transition queries look the previous trigger up in that list, and the speed query falls back on
 * the action's own property. Saving and cloning carry the same list along.
 */
#include "objects/CameraTriggerVolume.h"

#include "objects/ObjectTypes.h"
#include "scene/AttributeWriteFlags.h"
#include "scene/PropertyDescriptor.h"
#include "scene/SceneLog.h"
#include "scene/SceneObjectClone.h"
#include "scene/SceneObjectTypes.h"
#include "triggers/Action.h"
#include "triggers/Condition.h"
#include "triggers/PresenceConditions.h"

#include <IAttributes.h>
#include <ISceneManager.h>

#include <cmath>
#include <cstdio>

using namespace irr;

namespace {

// Taking the array by reference keeps its size in the type, so sizeof gives 32 here and not the
// size of a pointer.
void numbered(c8 (&buffer)[32], const c8* name, s32 n) { std::snprintf(buffer, sizeof(buffer), "%s%d", name, n); }
} // namespace

CameraTriggerVolume::CameraTriggerVolume(scene::ISceneNode* parent, scene::ISceneManager* manager, s32 id)
    : TriggerObject(parent, manager, id, SOT_CAMERA_TRIGGER_VOLUME)
{
    replaceCondition(CT_OBJECT_INSIDE);
    if (auto* inside = dynamic_cast<ObjectInsideCondition*>(m_condition.get()))
        inside->setObjectIds("999"); // the player
    replaceAction(AT_SET_CAMERA);
    // Leaving the volume gives the view back: the volume always writes its action so.
    if (m_action)
        m_action->setUndoOnRevert(true);
    m_createSkin = true;
    makeVolumeScale();
}

void CameraTriggerVolume::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    // The base reads first, so the undo default below lands on the action that is in place after
    // loading.
    TriggerObject::deserializeAttributes(in, options);
    // A file that leaves the switch out (written by hand) gets the volume's own: back on leaving.
    if (m_action && !in->existsAttribute("UndoOnTriggerRevert"))
        m_action->setUndoOnRevert(true);
    // Clearing first makes a second load replace the list instead of appending to it.
    m_entries.clear();
    if (in->existsAttribute("AllowManualCamera"))
        m_allowManualCamera = in->getAttributeAsBool("AllowManualCamera");
    c8 name[32];
    // Numbering starts at 1 and the first missing number ends the list, while an id of 0 only
    // drops its own row. Ids 5, 0, 7 load as two entries, which are saved again as numbers 1 and
    // 2.
    for (s32 n = 1; n <= kMaxEntries; ++n) {
        numbered(name, "PrevCamVolume", n);
        if (!in->existsAttribute(name))
            break;
        Entry entry;
        entry.previousVolume = in->getAttributeAsInt(name);
        if (entry.previousVolume == 0)
            continue;
        numbered(name, "TransitionSpeed", n);
        if (in->existsAttribute(name)) {
            const f32 speed = in->getAttributeAsFloat(name);
            // A refused speed leaves the entry with its default one.
            if (acceptFiniteAttribute(this, name, speed))
                entry.transitionSpeed = speed;
        }
        numbered(name, "UseCrossfade", n);
        entry.useCrossfade = in->existsAttribute(name) && in->getAttributeAsBool(name);
        m_entries.push_back(entry);
    }
}

void CameraTriggerVolume::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    writeVolumeAttributes(out, options);
    out->addBool("AllowManualCamera", m_allowManualCamera);
    const bool forEditor = hasWriteFlag(options, io::EARWF_FOR_EDITOR);
    // The editor gets one extra row with default values to fill in: two entries give rows 1 to 3.
    const s32 count = static_cast<s32>(m_entries.size()) + (forEditor ? 1 : 0);
    c8 name[32];
    for (s32 i = 0; i < count; ++i) {
        const Entry entry = i < static_cast<s32>(m_entries.size()) ? m_entries[i] : Entry{};
        numbered(name, "PrevCamVolume", i + 1);
        out->addInt(name, entry.previousVolume);
        numbered(name, "TransitionSpeed", i + 1);
        out->addFloat(name, entry.transitionSpeed);
        numbered(name, "UseCrossfade", i + 1);
        out->addBool(name, entry.useCrossfade);
    }
}

// The result points into m_entries, so it holds only until that list changes. With duplicate ids
// the first entry wins.
const CameraTriggerVolume::Entry* CameraTriggerVolume::findEntry(CameraTrigger* previous) const
{
    SceneObject* object = previous ? previous->getTriggerObject() : nullptr;
    if (!object)
        return nullptr;
    const s32 id = object->getID();
    for (const Entry& entry : m_entries)
        if (entry.previousVolume == id)
            return &entry;
    return nullptr;
}

float CameraTriggerVolume::getTransitionSpeed(CameraTrigger* previous)
{
    // A matching entry decides even if its file gave no speed; the action is asked only when no
    // entry matches.
    if (const Entry* entry = findEntry(previous))
        return entry->transitionSpeed;
    if (m_action && m_action->getTypeIndex() == AT_SET_CAMERA)
        if (const PropertyDescriptor* d = m_action->getPropertyTable().find("CamTransitionSpeed")) {
            f32 speed = -1.f;
            if (PropertyRef(d, m_action.get()).get(speed))
                return speed;
        }
    return -1.f;
}

bool CameraTriggerVolume::getUseCrossfade(CameraTrigger* previous)
{
    // Without a matching entry the answer is false; the action is not consulted here.
    const Entry* entry = findEntry(previous);
    return entry && entry->useCrossfade;
}

scene::ISceneNode* CameraTriggerVolume::clone(scene::ISceneNode* newParent, scene::ISceneManager* newManager)
{
    return cloneAs(*this, newParent, newManager, [this](CameraTriggerVolume& copy) {
        copy.copyVolumeSettings(*this);
        copy.m_entries = m_entries;
        copy.m_allowManualCamera = m_allowManualCamera;
        copy.renewDebugMesh();
    });
}

scene::ISceneNode* createCameraTriggerVolume(scene::ISceneNode* parent, scene::ISceneManager* manager)
{
    return new CameraTriggerVolume(parent, manager);
}

void registerCameraTriggerVolumeType()
{
    registerSceneObjectClass(SOT_CAMERA_TRIGGER_VOLUME, &createCameraTriggerVolume);
}
