/*
 * Splits engine events by type, submitting log texts and passing on the rest.
 */
#include "core/log/EventRouter.h"

#include "core/log/LogManager.h"

bool EventRouter::OnEvent(const irr::SEvent& event)
{
    if (event.EventType == irr::EET_LOG_TEXT_EVENT) {
        if (LogManager* manager = LogManager::getInstance())
            manager->submitLine(event.LogEvent.Text, event.LogEvent.Level, nullptr);
        return false;
    }
    // Loaded once, so test and call use the same pointer.
    irr::IEventReceiver* receiver = m_input.load();
    return receiver && receiver->OnEvent(event);
}
