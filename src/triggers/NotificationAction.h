#pragma once

#include "triggers/Action.h"

#include <irrString.h>

extern const irr::c8* const notificationActionLiterals[];
extern const irr::c8* const notificationAlignHorizLiterals[];
extern const irr::c8* const notificationAlignVertLiterals[];

// "Change Notification": shows a named hint panel for a while, sliding between two screen
// positions, or ends it; cancelling the trigger ends it at once. The screens are reached
// through the notification hooks of TriggerServices.
class ChangeNotificationAction : public Action
{
public:
    enum Mode : irr::s32
    {
        ShowNotification = 0,
        HideNotification = 1,
    };

    ACTION_TYPE(ChangeNotificationAction);

    void execute(TriggerEventInfo& event) override;
    void cancel() override;
    irr::core::stringc getLabel() const override { return m_name; }

    const irr::core::stringc& getNotificationName() const { return m_name; }
    float getDuration() const { return m_duration; }
    irr::s32 getMode() const { return m_mode; }

private:
    irr::core::stringc m_name;
    float m_duration = 10.0f;
    irr::s32 m_startAlignHoriz = 1; // Center
    irr::s32 m_startAlignVert = 0;  // Top
    irr::s32 m_endAlignHoriz = 1;
    irr::s32 m_endAlignVert = 0;
    irr::s32 m_mode = ShowNotification;
};

void registerNotificationAction();
