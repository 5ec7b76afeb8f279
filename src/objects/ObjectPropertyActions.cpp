#include "objects/ObjectPropertyActions.h"

#include "input/InputActionMap.h"
#include "input/InputManager.h"
#include "triggers/AttributeReading.h"
#include "triggers/TriggerEventInfo.h"

#include <IAttributes.h>

using namespace irr;

const c8* const toggleControlTypeLiterals[] = {"Gameplay Controls", "By Category", "Specific Control",
                                               "Reset Controls", "Trigger Effects", nullptr};
const c8* const triggerEffectLiterals[] = {"Feedback", "Weapon", "Vibration", nullptr};

namespace {

// Counts the Reset Controls firings: blocks held from before the last one were cleared by it.
u32 controlsResetGeneration = 0;

InputActionMap* playerActionMap()
{
    InputManager* input = InputManager::getInstance();
    return input ? input->getActionMap(0, 0) : nullptr;
}

// The action's index in the map, its name matched ignoring case as the writer does; -1 when
// the map has no such action.
s32 findControl(InputActionMap* map, const core::stringc& name)
{
    if (!map)
        return -1;
    const s32 exact = map->findAction(name.c_str());
    if (exact >= 0)
        return exact;
    const c8* const* names = map->getActionNames();
    for (s32 i = 0; names[i]; ++i)
        if (name.equals_ignore_case(names[i]))
            return map->findAction(names[i]);
    return -1;
}

void readBool(io::IAttributes* in, const c8* name, bool& value)
{
    if (in->existsAttribute(name))
        value = in->getAttributeAsBool(name);
}

void readInt(io::IAttributes* in, const c8* name, s32& value)
{
    if (in->existsAttribute(name))
        value = in->getAttributeAsInt(name);
}

} // namespace

// ---- Player Controls ------------------------------------------------------------------------------

PlayerControlsAction::PlayerControlsAction(SceneObject* owner) : Action(owner)
{
    m_typeIndex = AT_PLAYER_CONTROLS;
    m_canUndo = true;
}

PlayerControlsAction::~PlayerControlsAction() { releaseHeldBlocks(); }

s32 PlayerControlsAction::getHeldBlocks() const
{
    return m_heldGeneration == controlsResetGeneration ? m_heldBlocks : 0;
}

void PlayerControlsAction::apply(bool enable)
{
    InputActionMap* map = playerActionMap();
    if (!map)
        return;
    switch (m_toggleControlType) {
    case TCT_GAMEPLAY:
        map->setGameplayActionsBlocked(enable);
        break;
    case TCT_BY_CATEGORY:
        map->setActionsBlockedByCategory(m_controlCategory.c_str(), enable);
        break;
    case TCT_SPECIFIC:
        if (m_controlIndex < 0 || m_controlIndex >= map->getActionCount())
            return;
        map->setActionBlocked(m_controlIndex, enable);
        break;
    case TCT_RESET:
        map->clearBlocks();
        ++controlsResetGeneration;
        return;
    case TCT_TRIGGER_EFFECTS:
        // The binding is found; the effect itself has no output in this system.
        if (m_controlIndex >= 0 && m_controlIndex < map->getActionCount())
            (void)map->findBinding(m_controlIndex, map->getCurrentDevice());
        return;
    default:
        return;
    }
    // Only the blocks this action took are counted; an enabling firing with none held lowers
    // another action's counters, which is the level's own balance to keep.
    if (m_heldGeneration != controlsResetGeneration) {
        m_heldGeneration = controlsResetGeneration;
        m_heldBlocks = 0;
    }
    if (!enable)
        ++m_heldBlocks;
    else if (m_heldBlocks > 0)
        --m_heldBlocks;
}

void PlayerControlsAction::releaseHeldBlocks()
{
    const s32 held = getHeldBlocks();
    m_heldBlocks = 0;
    for (s32 i = 0; i < held; ++i)
        apply(true);
    m_heldBlocks = 0;
}

void PlayerControlsAction::execute(TriggerEventInfo& /*event*/)
{
    logExecution("Controls", nullptr);
    apply(m_controlEnabled);
}

void PlayerControlsAction::reverse(TriggerEventInfo& /*event*/)
{
    logExecution("Undo Controls", nullptr);
    if (m_toggleControlType == TCT_GAMEPLAY || m_toggleControlType == TCT_BY_CATEGORY
        || m_toggleControlType == TCT_SPECIFIC)
        apply(!m_controlEnabled);
}

void PlayerControlsAction::abandon() { releaseHeldBlocks(); }

void PlayerControlsAction::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    Action::serializeAttributes(out, options);
    out->addEnum("ToggleControlType", toggleControlTypeLiterals[m_toggleControlType], toggleControlTypeLiterals);
    if (m_toggleControlType == TCT_SPECIFIC || m_toggleControlType == TCT_TRIGGER_EFFECTS) {
        if (InputActionMap* map = playerActionMap(); map && map->getActionCount() > 0) {
            const c8* const* names = map->getActionNames();
            const c8* chosen = names[0];
            for (const c8* const* name = names; *name; ++name)
                if (m_controlName.equals_ignore_case(*name)) {
                    chosen = *name;
                    break;
                }
            if (chosen)
                out->addEnum("ControlName", chosen, names);
        }
    }
    if (m_toggleControlType == TCT_TRIGGER_EFFECTS) {
        out->addEnum("TriggerEffect", triggerEffectLiterals[m_triggerEffect], triggerEffectLiterals);
        out->addInt("Param1", m_param1);
        out->addInt("Param2", m_param2);
        out->addInt("Param3", m_param3);
    }
    if (m_toggleControlType == TCT_BY_CATEGORY)
        out->addString("ControlCategory", m_controlCategory.c_str());
    if (m_toggleControlType != TCT_RESET)
        out->addBool("ControlEnabled", m_controlEnabled);
}

void PlayerControlsAction::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    // Blocks held under the old settings are given back before the new ones are read.
    releaseHeldBlocks();
    Action::deserializeAttributes(in, options);
    readEnumLiteral(in, "ToggleControlType", toggleControlTypeLiterals, m_toggleControlType);
    readBool(in, "ControlEnabled", m_controlEnabled);
    m_controlCategory = in->existsAttribute("ControlCategory") ? in->getAttributeAsString("ControlCategory") : "";
    if (m_toggleControlType == TCT_SPECIFIC && in->existsAttribute("ControlName")) {
        m_controlName = in->getAttributeAsString("ControlName");
        InputActionMap* map = playerActionMap();
        m_controlIndex = findControl(map, m_controlName);
    }
    if (m_toggleControlType == TCT_TRIGGER_EFFECTS) {
        readEnumLiteral(in, "TriggerEffect", triggerEffectLiterals, m_triggerEffect);
        readInt(in, "Param1", m_param1);
        readInt(in, "Param2", m_param2);
        readInt(in, "Param3", m_param3);
    }
}

Action* PlayerControlsAction::clone(SceneObject* newOwner) const
{
    auto* copy = new PlayerControlsAction(newOwner);
    copyAttributesTo(*copy);
    return copy;
}

void registerObjectPropertyActions()
{
    registerActionType(AT_PLAYER_CONTROLS,
                       [](SceneObject* owner) -> Action* { return new PlayerControlsAction(owner); });
}
