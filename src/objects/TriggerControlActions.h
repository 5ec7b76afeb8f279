#pragma once

#include "scene/ObjectReference.h"
#include "scene/SceneObjectHandle.h"
#include "triggers/Action.h"
#include "triggers/Expression.h"

#include <irrString.h>

#include <vector>

extern const irr::c8* const runTriggerTypeLiterals[];

enum RunTriggerType : irr::s32
{
    RTT_DEFAULT = 0,
    RTT_RANDOM,
    RTT_SHUFFLE,
};

// "Run Trigger": fires other triggers (for each object of a list variable when one is given),
// runs trigger event objects and starts cutscenes. Random runs one candidate; Shuffle runs
// every candidate once per pass in a new order, and a pass never opens with the target that
// closed the previous one.
class RunTriggerAction : public Action
{
public:
    ACTION_TYPE(RunTriggerAction);

    void execute(TriggerEventInfo& event) override;

    irr::s32 getRunTriggerType() const { return m_runTriggerType; }
    // The pick of the last Random or Shuffle firing (entries read null once their object went).
    const std::vector<SceneObjectHandle>& getChosenTargets() const { return m_chosenTargets; }
    const std::vector<SceneObjectHandle>& getShuffleDeck() const { return m_shuffleDeck; }
    irr::u32 getShuffleCursor() const { return m_shuffleCursor; }

    // One firing's working lists (see the definition).
    struct Scratch;

private:
    void choose(const std::vector<SceneObject*>& candidates);
    void runTarget(SceneObject* target, Scratch& scratch, SceneObject* context, SceneObject* triggering);
    void fillRecord(TriggerEventInfo& record, SceneObject* triggering, SceneObject* listEntry,
                    SceneObject* context) const;

    Expression m_targetExpression;
    mutable ObjectReference m_physicsObjectReference;
    ObjectReference m_listVariableReference;
    ObjectReference m_storeVariableReference;
    irr::s32 m_runTriggerType = RTT_DEFAULT;
    std::vector<SceneObjectHandle> m_chosenTargets;
    std::vector<SceneObjectHandle> m_shuffleDeck;
    irr::u32 m_shuffleCursor = 0;
    // The target the last Random or Shuffle firing picked: a new pass does not open with it.
    SceneObjectHandle m_lastPicked;
    irr::core::stringc m_perObjectTransform;
    bool m_perObjectVisibleOnly = false;
    bool m_sendAsApplyPerObject = true;
    bool m_passThroughTriggeringObject = false;
    bool m_setConditionMet = false;
};

// "Reset Trigger": puts the named triggers (checkpoints included) back into their initial
// state; with no names, its own trigger.
class ResetTriggerAction : public Action
{
public:
    ACTION_TYPE(ResetTriggerAction);

    void execute(TriggerEventInfo& event) override;

private:
    Expression m_targetExpression;
    irr::core::stringc m_collectedLog;
    bool m_ignoreExistingCollisions = true;
};

// "Level CheckPoint": asks a checkpoint object to save (only its first request counts).
class LevelCheckPointAction : public Action
{
public:
    ACTION_TYPE(LevelCheckPointAction);

    void execute(TriggerEventInfo& event) override;

private:
    ObjectReference m_checkpointReference;
};

// The actions that run and reset other triggers and ask checkpoints to save.
void registerTriggerControlActions();
