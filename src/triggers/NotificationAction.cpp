#include "triggers/NotificationAction.h"

#include "core/util/TextUtils.h"
#include "triggers/TriggerServices.h"

#include <IAttributes.h>

using namespace irr;

const c8* const notificationActionLiterals[] = {"Show Notification", "Hide Notification", nullptr};
const c8* const notificationAlignHorizLiterals[] = {"Left", "Center", "Right", nullptr};
const c8* const notificationAlignVertLiterals[] = {"Top", "Center", "Bottom", nullptr};

namespace {

// An enumeration read only when present; a literal the table lacks keeps the value.
void readEnum(io::IAttributes* in, const c8* name, const c8* const* literals, s32& value)
{
    if (!in->existsAttribute(name))
        return;
    const s32 index = findStringIndex(in->getAttributeAsString(name).c_str(), literals);
    if (index >= 0)
        value = index;
}

} // namespace

ChangeNotificationAction::ChangeNotificationAction(SceneObject* owner) : Action(owner)
{
    m_typeIndex = AT_CHANGE_NOTIFICATION;
}

void ChangeNotificationAction::execute(TriggerEventInfo& /*event*/)
{
    const TriggerServices& services = triggerServices();
    if (m_mode == ShowNotification) {
        if (!m_name.empty() && services.showNotification)
            services.showNotification(m_name.c_str(), m_duration, m_startAlignHoriz, m_startAlignVert, m_endAlignHoriz,
                                      m_endAlignVert);
    } else if (!m_name.empty() && services.hideNotification) {
        services.hideNotification(m_name.c_str(), false);
    }
}

void ChangeNotificationAction::cancel()
{
    if (!m_name.empty() && triggerServices().hideNotification)
        triggerServices().hideNotification(m_name.c_str(), true);
}

void ChangeNotificationAction::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    Action::serializeAttributes(out, options);
    out->addEnum("NotificationAction", m_mode, notificationActionLiterals);
    out->addString("NotificationName", m_name.c_str());
    if (m_mode != ShowNotification)
        return;
    out->addFloat("NotificationDuration", m_duration);
    out->addEnum("StartAlignHoriz", m_startAlignHoriz, notificationAlignHorizLiterals);
    out->addEnum("StartAlignVert", m_startAlignVert, notificationAlignVertLiterals);
    out->addEnum("EndAlignHoriz", m_endAlignHoriz, notificationAlignHorizLiterals);
    out->addEnum("EndAlignVert", m_endAlignVert, notificationAlignVertLiterals);
}

void ChangeNotificationAction::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    Action::deserializeAttributes(in, options);
    readEnum(in, "NotificationAction", notificationActionLiterals, m_mode);
    if (in->existsAttribute("NotificationName"))
        m_name = in->getAttributeAsString("NotificationName");
    if (in->existsAttribute("NotificationDuration"))
        m_duration = in->getAttributeAsFloat("NotificationDuration");
    readEnum(in, "StartAlignHoriz", notificationAlignHorizLiterals, m_startAlignHoriz);
    readEnum(in, "StartAlignVert", notificationAlignVertLiterals, m_startAlignVert);
    readEnum(in, "EndAlignHoriz", notificationAlignHorizLiterals, m_endAlignHoriz);
    readEnum(in, "EndAlignVert", notificationAlignVertLiterals, m_endAlignVert);
}

Action* ChangeNotificationAction::clone(SceneObject* newOwner) const
{
    auto* copy = new ChangeNotificationAction(newOwner);
    copyAttributesTo(*copy);
    return copy;
}

void registerNotificationAction()
{
    registerActionType(AT_CHANGE_NOTIFICATION,
                       [](SceneObject* owner) -> Action* { return new ChangeNotificationAction(owner); });
}
