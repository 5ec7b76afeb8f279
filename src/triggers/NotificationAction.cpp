/*
 * Passes a named notification to the show and hide hooks of TriggerServices. The action holds only
 * its settings and doesn't track whether the panel is visible. An empty name or an unset hook
 * makes execute() and cancel() do nothing.
 */
#include "triggers/NotificationAction.h"

#include "triggers/AttributeReading.h"
#include "triggers/TriggerServices.h"

#include <IAttributes.h>

using namespace irr;

// These three tables are indexed by the stored numbers, so reordering a text changes what a saved
// value means: the default start, 1 and 0, reads "Center" and "Top".
const c8* const notificationActionLiterals[] = {"Show Notification", "Hide Notification", nullptr};
const c8* const notificationAlignHorizLiterals[] = {"Left", "Center", "Right", nullptr};
const c8* const notificationAlignVertLiterals[] = {"Top", "Center", "Bottom", nullptr};

ChangeNotificationAction::ChangeNotificationAction(SceneObject* owner) : Action(owner)
{
    m_typeIndex = AT_CHANGE_NOTIFICATION;
}

// Any mode other than ShowNotification hides. The false passed there sets an ordinary hide apart
// from the one made by cancel().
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

// Doesn't look at m_mode, so cancelling an action set to "Hide Notification" calls the hook too.
// The true asks for the panel to end at once.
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
    // Hiding uses neither duration nor alignment, so those attributes are left out of the saved
    // data.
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
    readEnumLiteral(in, "NotificationAction", notificationActionLiterals, m_mode);
    // Without this attribute the current name stays; an empty one that is present does replace it
    // and so disables the action.
    if (in->existsAttribute("NotificationName"))
        m_name = in->getAttributeAsString("NotificationName");
    readFiniteFloat(in, "NotificationDuration", getOwner(), m_duration);
    readEnumLiteral(in, "StartAlignHoriz", notificationAlignHorizLiterals, m_startAlignHoriz);
    readEnumLiteral(in, "StartAlignVert", notificationAlignVertLiterals, m_startAlignVert);
    readEnumLiteral(in, "EndAlignHoriz", notificationAlignHorizLiterals, m_endAlignHoriz);
    readEnumLiteral(in, "EndAlignVert", notificationAlignVertLiterals, m_endAlignVert);
}

// Has to run before actions of this type can be created through the registry.
void registerNotificationAction()
{
    registerActionType(AT_CHANGE_NOTIFICATION,
                       [](SceneObject* owner) -> Action* { return new ChangeNotificationAction(owner); });
}
