/*
 * Carries out three trigger actions: running other triggers, event objects and cutscenes,
 * resetting triggers, and asking a checkpoint to save. Each finds its targets when it fires, from
 * an expression or an object reference resolved against the event's context object. A run firing
 * collects candidates, narrows them to one pick for Random or Shuffle, copies them into handles,
 * runs them in turn and logs the gathered text at the end. The shuffle deck, its cursor and the
 * last pick outlive a firing, while the working lists belong to one firing only.
 */
#include "objects/TriggerControlActions.h"

#include "core/Random.h"
#include "core/Shuffle.h"
#include "core/attributes/AttributeSet.h"
#include "core/util/ScratchLease.h"
#include "objects/CheckpointObject.h"
#include "objects/CutsceneObject.h"
#include "scene/AttributeWriteFlags.h"
#include "scene/NodeLabels.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectTypes.h"
#include "scene/VariableObject.h"
#include "triggers/AttributeReading.h"
#include "triggers/Condition.h"
#include "triggers/TriggerEventInfo.h"
#include "triggers/TriggerEventObject.h"
#include "triggers/TriggerObject.h"
#include "triggers/ValueActions.h"

#include <IAttributes.h>

#include <algorithm>
#include <cstddef>
#include <utility>

using namespace irr;

// The order follows RunTriggerType, so an enum value indexes its own name: 1 is "Random". The
// closing null marks the end of the list.
const c8* const runTriggerTypeLiterals[] = {"Default", "Random", "Shuffle", nullptr};

namespace {

// The expression text from "ObjectID" (the older name), then "ObjectIDs".
void readTargetExpression(io::IAttributes* in, Expression& expression)
{
    // With both names present the second read replaces the text of the first, so "ObjectIDs" wins.
    // With neither, the expression is left as it was.
    for (const c8* name : {"ObjectID", "ObjectIDs"})
        if (in->existsAttribute(name)) {
            expression.setText(in->getAttributeAsString(name).c_str());
            expression.compile();
        }
}

bool isPhysicsObject(SceneObject* object)
{
    return object && isTypeDerived(static_cast<s32>(object->getType()), SOT_PHYSICS);
}

} // namespace

// ---- Run Trigger ----------------------------------------------------------------------------------

// What one firing works on. A target may run this action (or another Run Trigger) again before
// the firing ends, so every firing under way has its own; they come from a pool by nesting
// depth, whose vectors keep their storage, so a steady firing allocates nothing. The run list
// and the list variable's objects are handles: a target may destroy another target.
struct RunTriggerAction::Scratch
{
    // Bare pointers, used only until the run list is filled: no target has run yet at that point.
    std::vector<SceneObject*> candidates;
    std::vector<SceneObject*> perObject;
    // Targets in running order. Its size also tells runTarget whether log lines are to be
    // gathered.
    std::vector<SceneObjectHandle> run;
    // A snapshot of the list variable, refilled for each trigger run with a list, so a target that
    // changes the variable does not disturb the loop over it.
    std::vector<SceneObjectHandle> listObjects;
    // Target triggers write here through a pointer that runTarget hands out and takes back.
    core::stringc collectedLog;
};

RunTriggerAction::RunTriggerAction(SceneObject* owner) : Action(owner) { m_typeIndex = AT_RUN_TRIGGER; }

void RunTriggerAction::execute(TriggerEventInfo& event)
{
    ScratchLease<Scratch> lease;
    Scratch& scratch = lease.get();
    SceneObject* context = getContextObject(event);
    // The firing's own objects are held: a target may destroy them while it runs.
    const SceneObjectHandle contextHandle(context);
    const SceneObjectHandle triggering(event.triggeringObject);

    // Random and Shuffle hide the event objects they did not pick: those stay candidates.
    if (m_runTriggerType != RTT_DEFAULT && m_targetExpression.hasText() && !m_targetExpression.isPlainValue()
        && !m_targetExpression.getTree()) {
        // Set before compiling, because the context is handed to compileFor. An expression that
        // already has a tree skips this block and is not compiled again here.
        m_targetExpression.getContext().includeHidden = true;
        m_targetExpression.compileFor(context, &m_targetExpression.getContext());
    }
    m_targetExpression.collectMatches(context);
    // Copied out of the expression, since triggers may be appended below and a nested firing of
    // this same action collects its matches anew.
    scratch.candidates.assign(m_targetExpression.getMatches().begin(), m_targetExpression.getMatches().end());
    TriggerObject* trigger = getTrigger();
    // A second source of targets: triggers reached from the triggering object by the transform
    // text. They are added without a check for duplicates, so a trigger found both ways stands in
    // the list twice and, by Default, runs twice.
    if (event.triggeringObject && trigger && trigger->isApplyEventPerObject()) {
        scratch.perObject.clear();
        collectEventTargets(m_perObjectTransform.c_str(), event.triggeringObject, scratch.perObject,
                            m_perObjectVisibleOnly);
        for (SceneObject* object : scratch.perObject)
            if (dynamic_cast<TriggerObject*>(object))
                scratch.candidates.push_back(object);
    }

    // The pooled storage may still hold the entries of an earlier firing.
    scratch.run.clear();
    // Only the pick goes on to run. Without candidates m_chosenTargets is empty, and so is the run
    // list.
    if (m_runTriggerType == RTT_RANDOM || m_runTriggerType == RTT_SHUFFLE) {
        choose(scratch.candidates);
        for (const SceneObjectHandle& chosen : m_chosenTargets)
            scratch.run.emplace_back(chosen.get());
    } else {
        for (SceneObject* candidate : scratch.candidates)
            scratch.run.emplace_back(candidate);
    }

    scratch.collectedLog = "";
    const std::size_t count = scratch.run.size();
    for (std::size_t i = 0; i < count; ++i) {
        // An object an earlier target destroyed reads null and is skipped.
        if (SceneObject* target = scratch.run[i].get())
            runTarget(target, scratch, contextHandle.get(), triggering.get());
    }
    // The gathered lines reach the log as one text after the last target has run. A single target
    // without a list gathers nothing here, as its line is logged directly.
    if (!scratch.collectedLog.empty()) {
        logText(scratch.collectedLog.c_str());
        scratch.collectedLog = "";
    }
}

// Leaves at most one entry in m_chosenTargets. Random draws afresh each time; Shuffle deals from a
// deck kept between firings. With candidates A, B, C and a deck shuffled to B, A, C, three firings
// pick B, A, C; the fourth finds the cursor at 3, sets it to 0 and shuffles again.
void RunTriggerAction::choose(const std::vector<SceneObject*>& candidates)
{
    // Cleared ahead of the empty check, so a firing without candidates does not run the previous
    // pick again.
    m_chosenTargets.clear();
    const std::size_t n = candidates.size();
    if (n == 0)
        return;
    // All candidate event objects are hidden first, and runTarget shows the picked one again, so
    // at most one of them stays visible. Triggers and cutscenes keep their visibility.
    for (SceneObject* candidate : candidates)
        if (dynamic_cast<TriggerEventObject*>(candidate))
            candidate->setVisible(false);
    SceneObject* picked = nullptr;
    if (m_runTriggerType == RTT_RANDOM) {
        // Earlier picks have no influence here, so the same target may come up twice running.
        picked = candidates[static_cast<std::size_t>(randomIntBetween(0, static_cast<int>(n) - 1))];
    } else {
        // The deck holds handles: an entry whose object went makes the deck rebuild, as does
        // another number of candidates. A rebuilt deck starts a new pass, so it is shuffled
        // before it is used.
        const bool gone = std::any_of(m_shuffleDeck.begin(), m_shuffleDeck.end(),
                                      [](const SceneObjectHandle& entry) { return !entry.get(); });
        if (gone || m_shuffleDeck.size() != n) {
            m_shuffleDeck.clear();
            for (SceneObject* candidate : candidates)
                m_shuffleDeck.emplace_back(candidate);
            // Zero sends the new deck through the shuffle below; any other value would deal it in
            // candidate order.
            m_shuffleCursor = 0;
        }
        // After the last entry the cursor equals the deck's size; going back to 0 opens the next
        // pass.
        if (m_shuffleCursor >= m_shuffleDeck.size())
            m_shuffleCursor = 0;
        if (m_shuffleCursor == 0) {
            SceneObject* previous = m_lastPicked.get();
            shuffleItems(m_shuffleDeck.data(), m_shuffleDeck.size());
            // A pass that would open with the last pick trades its first entry for a random later
            // one. With n = 3, last pick C and a shuffle of C, A, B, the swap gives A, C, B or B,
            // A, C. A lone candidate has nothing to trade with and simply repeats.
            if (n > 1 && previous && m_shuffleDeck.front().get() == previous)
                std::swap(m_shuffleDeck.front(),
                          m_shuffleDeck[static_cast<std::size_t>(randomIntBetween(1, static_cast<int>(n) - 1))]);
        }
        // The cursor names the next entry to deal. This entry is not null, because a deck with a
        // dead entry was rebuilt above.
        picked = m_shuffleDeck[m_shuffleCursor++].get();
    }
    m_lastPicked.set(picked);
    m_chosenTargets.emplace_back(picked);
}

// Builds the event a target is fired with. The sources are tried in rising order of strength: the
// triggering object, the list entry, then the physics reference. A later source replaces an
// earlier one even when it yields null, and without an object the record keeps its initial values.
void RunTriggerAction::fillRecord(TriggerEventInfo& record, SceneObject* triggering, SceneObject* listEntry,
                                  SceneObject* context) const
{
    SceneObject* object = nullptr;
    if (m_passThroughTriggeringObject)
        object = triggering;
    // A list entry that is not a physics object clears the triggering object taken above instead
    // of leaving it in place, so the target is not told of an object unrelated to the entry.
    if (m_sendAsApplyPerObject && listEntry)
        object = isPhysicsObject(listEntry) ? listEntry : nullptr;
    if (m_physicsObjectReference.isSet())
        object = resolveObjectReference(context, m_physicsObjectReference, SOT_PHYSICS);
    if (object) {
        record.triggeringObject = object;
        record.position = object->getAbsolutePosition();
        record.normal.set(0.f, 1.f, 0.f);
    }
}

// Acts by the target's kind: a trigger gets one event per list entry, or a single event without a
// list; an event object is shown and run; a cutscene is started. Other objects are passed over
// silently.
void RunTriggerAction::runTarget(SceneObject* target, Scratch& scratch, SceneObject* context, SceneObject* triggering)
{
    const std::size_t count = scratch.run.size();
    if (auto* targetTrigger = dynamic_cast<TriggerObject*>(target)) {
        // targetTrigger is a bare pointer and dangles once the target is destroyed, so after a run
        // this handle is asked before the pointer is used again.
        const SceneObjectHandle held(target);
        if (count > 1)
            targetTrigger->setLogCollection(&scratch.collectedLog);
        // A reference that resolves to nothing, or to something other than a variable, counts as
        // no list, and the target then runs once.
        auto* list =
            m_listVariableReference.isSet()
                ? dynamic_cast<VariableObject*>(resolveObjectReference(context, m_listVariableReference, SOT_VARIABLE))
                : nullptr;
        // Held as a handle, because the run for one entry may destroy the variable before the next
        // entry is stored.
        const SceneObjectHandle store(m_storeVariableReference.isSet()
                                          ? resolveObjectReference(context, m_storeVariableReference, SOT_VARIABLE)
                                          : nullptr);
        // One run of the target, with a list entry or null. Each run gets a new record, so nothing
        // carries over from the event of the entry before.
        auto runFor = [&](SceneObject* entry) {
            TriggerEventInfo record;
            fillRecord(record, triggering, entry, context);
            targetTrigger->runTriggerEvent(record);
            // The target may have destroyed itself.
            if (m_setConditionMet && held.get())
                targetTrigger->latchConditionMet();
        };
        if (list) {
            scratch.listObjects.clear();
            for (SceneObject* entry : list->getObjectList())
                scratch.listObjects.emplace_back(entry);
            // An empty list gives no run at all, unlike a missing list, which gives one.
            const std::size_t entries = scratch.listObjects.size();
            for (std::size_t i = 0; i < entries && held.get(); ++i) {
                SceneObject* entry = scratch.listObjects[i].get();
                // A list of one is logged directly. From two entries on the target's lines are
                // gathered, even when it is the only target.
                if (entries < 2)
                    logExecution("Run", nullptr);
                else
                    targetTrigger->setLogCollection(&scratch.collectedLog);
                // Stored before the run, so the target can read from the variable which object it
                // runs for. With a store variable an entry that has gone is skipped; without one
                // the target still runs, with a null entry.
                if (auto* storeVariable = dynamic_cast<VariableObject*>(store.get())) {
                    if (!entry)
                        continue;
                    storeVariable->setObjectValue(entry);
                }
                runFor(entry);
            }
        } else {
            if (count == 1)
                logExecution("Run", nullptr);
            runFor(nullptr);
        }
        // The text belongs to the leased Scratch, so a target that lives on must not keep the
        // pointer after this firing.
        if (held.get())
            targetTrigger->setLogCollection(nullptr);
    } else if (auto* eventObject = dynamic_cast<TriggerEventObject*>(target)) {
        logExecution("Run", nullptr);
        TriggerEventInfo record;
        // No list entry is passed: the list variable has no part in running an event object.
        fillRecord(record, m_passThroughTriggeringObject ? triggering : nullptr, nullptr, context);
        // Shown before it runs, because choose has hidden it if it is a Random or Shuffle pick.
        eventObject->setVisible(true);
        eventObject->runEvent(record);
    } else if (auto* cutscene = dynamic_cast<CutsceneObject*>(target)) {
        logExecution("Run", nullptr);
        cutscene->start();
    }
}

// Outside the editor, optional values at their defaults are left out. A value left out must
// therefore equal the one a new action starts with, so these tests and the initial values in the
// class have to change together.
void RunTriggerAction::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    Action::serializeAttributes(out, options);
    const bool editor = hasWriteFlag(options, io::EARWF_FOR_EDITOR);
    if (editor || m_runTriggerType != RTT_DEFAULT)
        out->addEnum("RunTriggerType", m_runTriggerType, runTriggerTypeLiterals);
    addTextOfKind(out, "ObjectIDs", m_targetExpression.getText(), TextKind::Expression);
    if (editor || m_setConditionMet)
        out->addBool("SetConditionMet", m_setConditionMet);
    if (editor || m_physicsObjectReference.isSet())
        addTextOfKind(out, "PhysicsObjectID", m_physicsObjectReference.getText(), TextKind::Ids);
    if (editor || m_listVariableReference.isSet())
        addTextOfKind(out, "ObjectIDListVarID", m_listVariableReference.getText(), TextKind::Ids);
    // Without a list variable this flag has no effect, so it is not written. Outside the editor
    // only false is written, true being the initial value.
    if (m_listVariableReference.isSet() && (editor || !m_sendAsApplyPerObject))
        out->addBool("SendAsApplyPerObject", m_sendAsApplyPerObject);
    if (editor || m_passThroughTriggeringObject)
        out->addBool("PassThroughTriggeringObject", m_passThroughTriggeringObject);
    if (editor || m_storeVariableReference.isSet())
        addTextOfKind(out, "TriggeredObjectStoreVarID", m_storeVariableReference.getText(), TextKind::Ids);
    TriggerObject* trigger = getTrigger();
    // These settings count only while the owning trigger applies its event per object, the same
    // test execute makes. The editor gets the transform even when empty, but the flag only along
    // with a transform.
    if (trigger && trigger->isApplyEventPerObject() && (editor || !m_perObjectTransform.empty())) {
        out->addString("ApplyEventPerObjectTransform", m_perObjectTransform.c_str());
        if (!m_perObjectTransform.empty())
            out->addBool("ApplyEventPerObjectVisibleOnly", m_perObjectVisibleOnly);
    }
}

void RunTriggerAction::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    Action::deserializeAttributes(in, options);
    m_runTriggerType = readEnumAttribute(in, "RunTriggerType", runTriggerTypeLiterals, m_runTriggerType);
    readTargetExpression(in, m_targetExpression);
    readBool(in, "SetConditionMet", m_setConditionMet);
    readReference(in, "PhysicsObjectID", m_physicsObjectReference);
    readReference(in, "ObjectIDListVarID", m_listVariableReference);
    readBool(in, "SendAsApplyPerObject", m_sendAsApplyPerObject);
    readBool(in, "PassThroughTriggeringObject", m_passThroughTriggeringObject);
    readReference(in, "TriggeredObjectStoreVarID", m_storeVariableReference);
    // The flag is read only together with the transform, just as it is written only together with
    // one.
    if (in->existsAttribute("ApplyEventPerObjectTransform")) {
        m_perObjectTransform = in->getAttributeAsString("ApplyEventPerObjectTransform");
        readBool(in, "ApplyEventPerObjectVisibleOnly", m_perObjectVisibleOnly);
    }
}

// ---- Reset Trigger --------------------------------------------------------------------------------

ResetTriggerAction::ResetTriggerAction(SceneObject* owner) : Action(owner) { m_typeIndex = AT_RESET_TRIGGER; }

// Resets the matches that are triggers and skips the others. The action's own trigger is reset
// only when the expression has no text; a text that matches nothing resets nothing.
void ResetTriggerAction::execute(TriggerEventInfo& event)
{
    TriggerObject* own = getTrigger();
    if (m_targetExpression.hasText()) {
        m_targetExpression.collectMatches(getContextObject(event));
        // Resetting runs no script, so the matches stay as collected while the loop runs.
        const std::vector<SceneObject*>& matches = m_targetExpression.getMatches();
        // Lines are gathered through the action's own trigger, not through the target as Run
        // Trigger does, so this needs an owner as well as two or more matches.
        const bool gather = own && matches.size() > 1;
        for (SceneObject* match : matches) {
            auto* target = dynamic_cast<TriggerObject*>(match);
            if (!target)
                continue;
            if (gather)
                own->setLogCollection(&m_collectedLog);
            logExecution("Reset Trigger", getSceneNodeLabel(target, false).c_str());
            target->resetTrigger(m_ignoreExistingCollisions);
            // Taken back in each round, so the trigger does not keep pointing at m_collectedLog
            // when the loop ends or the next match is skipped.
            if (own)
                own->setLogCollection(nullptr);
        }
        // The text is a member and outlives the firing, so without emptying it the next one would
        // log these lines again.
        if (!m_collectedLog.empty()) {
            logText(m_collectedLog.c_str());
            m_collectedLog = "";
        }
    } else if (own) {
        logExecution("Reset Trigger Self", nullptr);
        own->resetTrigger(m_ignoreExistingCollisions);
    }
}

void ResetTriggerAction::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    Action::serializeAttributes(out, options);
    addTextOfKind(out, "ObjectIDs", m_targetExpression.getText(), TextKind::Ids);
    out->addBool("IgnoreExistingCollisions", m_ignoreExistingCollisions);
}

void ResetTriggerAction::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    Action::deserializeAttributes(in, options);
    readTargetExpression(in, m_targetExpression);
    readBool(in, "IgnoreExistingCollisions", m_ignoreExistingCollisions);
}

// ---- Level CheckPoint -----------------------------------------------------------------------------

LevelCheckPointAction::LevelCheckPointAction(SceneObject* owner) : Action(owner) { m_typeIndex = AT_LEVEL_CHECKPOINT; }

// The log line is written even when no checkpoint is named or found; in those cases nothing more
// happens.
void LevelCheckPointAction::execute(TriggerEventInfo& event)
{
    logExecution("Level Checkpoint", nullptr);
    if (!m_checkpointReference.isSet())
        return;
    auto* checkpoint = dynamic_cast<CheckpointObject*>(
        resolveObjectReference(getContextObject(event), m_checkpointReference, SOT_CHECKPOINT));
    if (checkpoint)
        checkpoint->requestSave();
}

void LevelCheckPointAction::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    Action::serializeAttributes(out, options);
    addTextOfKind(out, "ObjectID", m_checkpointReference.getText(), TextKind::Ids);
}

void LevelCheckPointAction::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    Action::deserializeAttributes(in, options);
    readReference(in, "ObjectID", m_checkpointReference);
}

void registerTriggerControlActions()
{
    // Each type index must be the one that the constructor of the same class puts into
    // m_typeIndex.
    registerActionType(AT_RUN_TRIGGER, [](SceneObject* owner) -> Action* { return new RunTriggerAction(owner); });
    registerActionType(AT_RESET_TRIGGER, [](SceneObject* owner) -> Action* { return new ResetTriggerAction(owner); });
    registerActionType(AT_LEVEL_CHECKPOINT,
                       [](SceneObject* owner) -> Action* { return new LevelCheckPointAction(owner); });
}
