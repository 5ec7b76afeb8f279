#pragma once

#include "scene/ObjectReference.h"
#include "triggers/Action.h"

#include <irrString.h>

// "Send Event": fires the named game event that "On Event" conditions hear. The name is the
// stored one, or the current text of the variable "SendEventVarObjID" names when it names one.
class SendEventAction : public Action
{
public:
    ACTION_TYPE(SendEventAction);

    void execute(TriggerEventInfo& event) override;
    bool logsItself() const override { return true; }

    const irr::core::stringc& getEventName() const { return m_eventName; }

private:
    irr::core::stringc m_eventName;
    ObjectReference m_eventVariable;
};

// "Unlock Achievement": unlocks an achievement of the achievement list by id. A user-made
// level earns none: the action then only warns (once).
class UnlockAchievementAction : public Action
{
public:
    ACTION_TYPE(UnlockAchievementAction);

    void execute(TriggerEventInfo& event) override;
    bool logsItself() const override { return true; }

    const irr::core::stringc& getAchievementId() const { return m_achievementId; }

private:
    irr::core::stringc m_achievementId;
    bool m_userLevelWarned = false;
};

// "Change Time Scale": slows the whole game down to "TimeScale" (0.05 to 1) while the action
// lives; the action going (its trigger deleted, the level unloaded) restores normal speed.
class ChangeTimeScaleAction : public Action
{
public:
    static constexpr irr::f32 kMinimumScale = 0.05f;

    ACTION_TYPE(ChangeTimeScaleAction);
    ~ChangeTimeScaleAction() override;

    void execute(TriggerEventInfo& event) override;
    bool logsItself() const override { return true; }

    irr::f32 getTimeScale() const { return m_timeScale; }

private:
    irr::f32 m_timeScale = 1.f;
    // Set by a firing: only an action that slowed the game restores it when it goes.
    bool m_applied = false;
};

// The actions that send events, unlock achievements and change the time scale.
void registerGameEventActions();
