/*
 * Implements three trigger actions that act on the whole game rather than on one object: firing a
 * named event, unlocking an achievement and setting the time scale. Each follows the same path:
 * deserializeAttributes fills the members, execute logs itself and then passes the stored value
 * on, and serializeAttributes writes it back under the same attribute names. The achievement and
 * time scale actions reach the game through optional callbacks in TriggerServices, and a callback
 * that is not set makes that step do nothing. registerGameEventActions ties each action type to
 * its class.
 */
#include "triggers/GameEventActions.h"

#include "core/attributes/AttributeSet.h"
#include "core/attributes/TextCodec.h"
#include "scene/NamedEvent.h"
#include "scene/SceneLog.h"
#include "scene/SceneObject.h"
#include "scene/SceneServices.h"
#include "scene/VariableObject.h"
#include "triggers/AttributeReading.h"
#include "triggers/TriggerEventInfo.h"
#include "triggers/TriggerServices.h"

#include <IAttributes.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>

using namespace irr;

namespace {

// The attribute's number; a text that is not wholly a number reads as NaN.
f32 readNumberText(io::IAttributes* in, const c8* name)
{
    const core::stringc text = in->getAttributeAsString(name);
    const c8* begin = text.c_str();
    c8* end = nullptr;
    // strtof stops at the first character it cannot use, so the end pointer tells a number from
    // other text. "0.5 " gives 0.5 because trailing blanks are skipped below, "0.5x" gives NaN
    // because the x is left over, and an empty text gives NaN because nothing was read.
    const f32 value = std::strtof(begin, &end);
    if (end == begin)
        return std::numeric_limits<f32>::quiet_NaN();
    // The cast matters: isspace is undefined for negative values, which a plain char can hold.
    while (*end && std::isspace(static_cast<unsigned char>(*end)))
        ++end;
    return *end ? std::numeric_limits<f32>::quiet_NaN() : value;
}

bool isUserLevel()
{
    const SceneServices& services = sceneServices();
    // With no callback set, the level counts as not user-made.
    return services.isUserLevel && services.isUserLevel();
}

} // namespace

// ---- Send Event -----------------------------------------------------------------------------------

SendEventAction::SendEventAction(SceneObject* owner) : Action(owner) { m_typeIndex = AT_SEND_EVENT; }

void SendEventAction::execute(TriggerEventInfo& event)
{
    logExecution("Send Event", nullptr);
    NamedEvent record;
    // The stored name is the fallback. It stays in the record when no variable is set, or when the
    // reference does not lead to a VariableObject.
    record.name = m_eventName;
    if (m_eventVariable.isSet())
        if (auto* variable =
                dynamic_cast<VariableObject*>(resolveObjectReference(getContextObject(event), m_eventVariable, 0)))
            record.name = text::toStringC(variable->getValueText());
    namedEvent().fire(record);
}

void SendEventAction::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    Action::serializeAttributes(out, options);
    addTextOfKind(out, "SendEventVarObjID", m_eventVariable.getText(), TextKind::Ids);
    // The fixed name is written only when no variable supplies it, so a saved set holds the name
    // or a variable reference, not both in use.
    if (!m_eventVariable.isSet())
        out->addString("SendEventName", m_eventName.c_str());
}

void SendEventAction::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    Action::deserializeAttributes(in, options);
    if (in->existsAttribute("SendEventVarObjID"))
        m_eventVariable.parse(in->getAttributeAsString("SendEventVarObjID").c_str());
    if (in->existsAttribute("SendEventName"))
        m_eventName = in->getAttributeAsString("SendEventName");
}

// ---- Unlock Achievement ---------------------------------------------------------------------------

UnlockAchievementAction::UnlockAchievementAction(SceneObject* owner) : Action(owner)
{
    m_typeIndex = AT_UNLOCK_ACHIEVEMENT;
}

void UnlockAchievementAction::execute(TriggerEventInfo& /*event*/)
{
    logExecution("Unlock Achievement", nullptr);
    if (isUserLevel()) {
        // The flag limits the warning to one per action object, however often the trigger fires.
        if (!m_userLevelWarned) {
            core::stringc line = "Warning: a user-made level unlocks no achievement; \"";
            line += m_achievementId;
            line += "\" stays locked.";
            logWithObject(line.c_str(), getLogObject(), true, ELL_WARNING);
            m_userLevelWarned = true;
        }
        return;
    }
    if (const auto& unlock = triggerServices().unlockAchievement)
        unlock(m_achievementId.c_str());
}

void UnlockAchievementAction::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    Action::serializeAttributes(out, options);
    const TriggerServices& services = triggerServices();
    const c8* const* ids = services.getAchievementIds ? services.getAchievementIds() : nullptr;
    // A list with at least one id is written as an enum with those choices; a missing or empty
    // list falls back to a plain string. Loading reads both forms as a string.
    if (ids && *ids)
        out->addEnum("AchievementID", m_achievementId.c_str(), ids);
    else
        out->addString("AchievementID", m_achievementId.c_str());
    core::stringw name, description;
    if (!m_achievementId.empty() && services.describeAchievement
        && services.describeAchievement(m_achievementId.c_str(), name, description)) {
        // Name and description are written for display only; deserializeAttributes reads back just
        // the id.
        out->addString("AchievementName", name.c_str());
        out->addString("AchievementDesc", description.c_str());
    }
}

void UnlockAchievementAction::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    Action::deserializeAttributes(in, options);
    if (in->existsAttribute("AchievementID"))
        m_achievementId = in->getAttributeAsString("AchievementID");
}

// ---- Change Time Scale ----------------------------------------------------------------------------

ChangeTimeScaleAction::ChangeTimeScaleAction(SceneObject* owner) : Action(owner) { m_typeIndex = AT_CHANGE_TIME_SCALE; }

ChangeTimeScaleAction::~ChangeTimeScaleAction()
{
    // Speed goes back to 1 only if this action's execute has set it; deleting an action that never
    // fired leaves the scale alone.
    if (m_applied)
        if (const auto& setScale = triggerServices().setTimeScale)
            setScale(1.f);
}

void ChangeTimeScaleAction::execute(TriggerEventInfo& /*event*/)
{
    logExecution("Change Time Scale", nullptr);
    if (const auto& setScale = triggerServices().setTimeScale) {
        setScale(m_timeScale);
        // Set only when the callback exists, so the destructor undoes nothing that was not done.
        m_applied = true;
    }
}

void ChangeTimeScaleAction::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    Action::serializeAttributes(out, options);
    out->addFloat("TimeScale", m_timeScale);
}

void ChangeTimeScaleAction::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    Action::deserializeAttributes(in, options);
    if (in->existsAttribute("TimeScale")) {
        const f32 read = readNumberText(in, "TimeScale");
        // Also turns away infinity, which strtof accepts as text and returns on overflow; the
        // clamp below would otherwise make it 1 without a warning.
        if (std::isfinite(read)) {
            m_timeScale = read;
        } else {
            // Not a number: one warning naming the owner, and normal speed.
            logWithObject("Warning: attribute \"TimeScale\" is not a number; it reads 1.", getOwner(), true,
                          ELL_WARNING);
            m_timeScale = 1.f;
        }
    }
    // Runs even when the attribute is absent. A file value of 0.01 becomes 0.05, and 3 becomes 1,
    // so the action can slow the game but not stop it or speed it up.
    m_timeScale = std::clamp(m_timeScale, kMinimumScale, 1.f);
}

void registerGameEventActions()
{
    // Each factory is registered under the same type index that its class's constructor stores in
    // m_typeIndex; the two have to stay in step.
    registerActionType(AT_SEND_EVENT, [](SceneObject* owner) -> Action* { return new SendEventAction(owner); });
    registerActionType(AT_UNLOCK_ACHIEVEMENT,
                       [](SceneObject* owner) -> Action* { return new UnlockAchievementAction(owner); });
    registerActionType(AT_CHANGE_TIME_SCALE,
                       [](SceneObject* owner) -> Action* { return new ChangeTimeScaleAction(owner); });
}
