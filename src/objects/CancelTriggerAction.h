#pragma once

#include "scene/SceneObjectHandle.h"
#include "triggers/Action.h"
#include "triggers/Expression.h"

#include <vector>

// "Cancel Trigger": stops what the objects "ObjectIDs" names have under way. A trigger stops
// its pass over its children and resets them (its own action and met state stay); a trigger
// event object cancels its action's work (its delayed events stay queued); a cutscene jumps to
// its end. Anything else is left alone.
class CancelTriggerAction : public Action
{
public:
    ACTION_TYPE(CancelTriggerAction);

    void execute(TriggerEventInfo& event) override;
    bool logsItself() const override { return true; }

private:
    Expression m_targetExpression;
    // The firing's targets, held: stopping one may remove another. Kept for its storage.
    std::vector<SceneObjectHandle> m_targets;
};

void registerCancelTriggerAction();
