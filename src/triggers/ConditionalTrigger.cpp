/*
 * Evaluates a branch when its parent asks: runEvent either runs one update at once or starts a
 * window timer, which OnAnimate advances, checking the condition from the window's start until its
 * end has passed. A negative m_timer means that no window is running; zero or more is the time
 * elapsed in one. Both routes, like completeNow, go through updateAndBreak, so a met condition can
 * also stop what the host above still runs. The chance is rolled once per firing and that result
 * holds for the whole window.
 */
#include "triggers/ConditionalTrigger.h"

#include "core/Random.h"
#include "core/RunState.h"
#include "scene/AttributeWriteFlags.h"
#include "scene/PropertyDescriptor.h"
#include "scene/SceneObjectClone.h"
#include "scene/SceneObjectTypes.h"
#include "scene/SceneSearch.h"
#include "scene/SceneServices.h"
#include "triggers/Condition.h"

#include <IAttributes.h>

#include <cmath>

using namespace irr;

namespace {

bool runMode() { return runState().runtimeActive; }
bool nearZero(f32 v) { return std::fabs(v) <= 1e-6f; }

} // namespace

ConditionalTrigger::ConditionalTrigger(scene::ISceneNode* parent, scene::ISceneManager* manager, s32 id)
    : TriggerObject(parent, manager, id, SOT_CONDITIONAL_TRIGGER)
{
    setTriggerCondition(CT_IMMEDIATELY);
    m_evaluationEnabled = true;
}

void ConditionalTrigger::runEvent(TriggerEventInfo& event)
{
    if (m_firstUpdatePending)
        firstUpdate();
    // Both flags start clear, so the previous firing's result does not carry over; with the latch
    // they persist.
    if (!m_onceCondMetAlwaysMet) {
        m_conditionMet = false;
        m_metLastFrame = false;
    }
    // The parent's object of this firing, or none: an object of an earlier firing is no answer.
    if (m_useObjectFromParent && m_condition)
        m_condition->setObjectFromParent(event.triggeringObject);
    m_rollFailed = false;
    // A sure branch draws nothing, so seeded sequences elsewhere do not shift.
    if (std::fabs(m_randomness - 1.f) > 1e-6f)
        m_rollFailed = randomFloatBetween(0.f, 1.f) > m_randomness;
    // A span of 0 to 0, with no time left from an earlier window, is answered inside this call and
    // starts no timer.
    if (nearZero(m_timeSpanStart) && nearZero(m_timeSpanEnd) && m_preCondTimer == 0.f) {
        if (!m_rollFailed)
            updateAndBreak();
        if (m_conditionMet && m_onceCondMetAlwaysMet)
            m_metLastFrame = true;
        return;
    }
    // Starts the window, or starts it again if one is still running; the checks themselves happen
    // in OnAnimate.
    m_timer = 0.f;
    if (m_conditionMet && !m_onceCondMetAlwaysMet)
        m_conditionMet = false;
}

void ConditionalTrigger::updateAndBreak()
{
    // The qualified call is needed: this class overrides updateTrigger to do nothing, so a plain
    // call would evaluate nothing.
    TriggerObject::updateTrigger();
    // Has to follow the update, since the check reads the m_conditionMet that the update leaves.
    breakCheck();
}

void ConditionalTrigger::breakCheck()
{
    if (!m_breakIfTrue || !IsVisible || !m_conditionMet)
        return;
    bool found = true;
    // Starting at Parent keeps the search from finding this branch itself. The order of the tests
    // sets the priority: a conditional ancestor is asked first, and is told which child made the
    // break.
    if (scene::ISceneNode* n = findAncestorOrSelfOfExactType(Parent, SOT_CONDITIONAL_TRIGGER))
        static_cast<ConditionalTrigger*>(n)->stopAndResetChildrenAfter(this);
    else if (scene::ISceneNode* t = findAncestorOrSelfOfExactType(Parent, SOT_TRIGGER))
        static_cast<TriggerObject*>(t)->stopAndResetChildren();
    else if (scene::ISceneNode* w = findAncestorOrSelfOfExactType(Parent, SOT_WAYPOINT)) {
        if (auto* host = dynamic_cast<ChildRunnerHost*>(w))
            host->stopAndResetChildren();
    } else if (scene::ISceneNode* b = findAncestorOrSelfOfExactType(Parent, SOT_CHARACTER_BEHAVIOR)) {
        if (auto* host = dynamic_cast<ChildRunnerHost*>(b))
            host->stopAndResetChildren();
    } else {
        found = false;
    }
    if (found)
        m_timer = -1.f;
}

void ConditionalTrigger::OnAnimate(u32 timeMs)
{
    // m_inWindowStep keeps a nested OnAnimate, reached from within the update, from advancing the
    // same window again.
    if (IsVisible && m_timer >= 0.f && m_holdCount == 0 && !m_inWindowStep && !runState().renderOnlyPass) {
        m_inWindowStep = true;
        m_timer += runState().getDeltaTime();
        m_preCondTimer = m_timer;
        // With a span of 1 to 3 and a minimum of 0.5, checks begin once the timer is past 1.5, and
        // the first frame past 3.5 makes the last one. A long frame that jumps over the whole
        // window still gets one check.
        if (m_timer > m_timeSpanStart + m_minimumTimeUntilMet) {
            if (!m_rollFailed)
                updateAndBreak();
            if (m_timer > m_timeSpanEnd + m_minimumTimeUntilMet) {
                m_timer = -1.f;
                m_preCondTimer = 0.f;
            }
        }
        m_inWindowStep = false;
    }
    TriggerObject::OnAnimate(timeMs);
}

// Stops the window without a last evaluation, unlike completeNow; a latched condition keeps its
// met state.
void ConditionalTrigger::resetTimer()
{
    m_timer = -1.f;
    if (!m_onceCondMetAlwaysMet) {
        m_conditionMet = false;
        m_metLastFrame = false;
    }
}

void ConditionalTrigger::completeNow()
{
    if (m_timer < 0.f)
        return;
    if (m_timer < m_timeSpanStart)
        m_timer = m_timeSpanStart;
    if (!m_rollFailed)
        updateAndBreak();
    m_timer = -1.f;
    m_preCondTimer = 0.f;
}

void ConditionalTrigger::raiseTimeSpan(f32 seconds)
{
    if (m_timer >= 0.f && m_timer < seconds)
        m_timer = seconds;
}

// Passed on to a parent trigger, so its count includes what animates below this branch.
// removeAnimatingChild has to mirror this, or the two counts drift apart.
void ConditionalTrigger::addAnimatingChild()
{
    TriggerObject::addAnimatingChild();
    if (Parent && isTypeDerived(static_cast<s32>(Parent->getType()), SOT_TRIGGER))
        static_cast<TriggerObject*>(Parent)->addAnimatingChild();
}

void ConditionalTrigger::removeAnimatingChild()
{
    TriggerObject::removeAnimatingChild();
    if (Parent && isTypeDerived(static_cast<s32>(Parent->getType()), SOT_TRIGGER))
        static_cast<TriggerObject*>(Parent)->removeAnimatingChild();
}

void ConditionalTrigger::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    TriggerObject::serializeAttributes(out, options);
    out->addVector2d("TimeSpan", core::vector2df(m_timeSpanStart, m_timeSpanEnd));
    out->addBool("BreakIfTrue", m_breakIfTrue);
    out->addFloat("Randomness", m_randomness);
    // The timer is run state: it is written only during a run and with a window open.
    if (runMode() && m_timer >= 0.f)
        out->addFloat("Timer", m_timer);
    if (m_triggerCondition == CT_OBJECT_ATTRIBUTE)
        out->addBool("UseObjectFromParent", m_useObjectFromParent);
}

void ConditionalTrigger::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    TriggerObject::deserializeAttributes(in, options);
    if (in->existsAttribute("TimeSpan")) {
        const core::vector2df span = in->getAttributeAsVector2d("TimeSpan");
        m_timeSpanStart = span.X;
        m_timeSpanEnd = span.Y;
    }
    // A missing attribute gives false here, not the member's initial true.
    m_breakIfTrue = in->existsAttribute("BreakIfTrue") && in->getAttributeAsBool("BreakIfTrue");
    readFloatAttribute("Randomness", in, m_randomness);
    readFloatAttribute("Timer", in, m_timer);
    m_useObjectFromParent = in->existsAttribute("UseObjectFromParent") && in->getAttributeAsBool("UseObjectFromParent");
}

scene::ISceneNode* ConditionalTrigger::clone(scene::ISceneNode* newParent, scene::ISceneManager* newManager)
{
    return cloneAs(*this, newParent, newManager, [this](ConditionalTrigger& copy) {
        copy.copyTriggerSettings(*this);
        copy.renewDebugMesh();
        // A window that is running continues in the copy from the same elapsed time.
        copy.m_timer = m_timer;
        copy.m_timeSpanStart = m_timeSpanStart;
        copy.m_timeSpanEnd = m_timeSpanEnd;
        copy.m_breakIfTrue = m_breakIfTrue;
        copy.m_randomness = m_randomness;
        copy.m_useObjectFromParent = m_useObjectFromParent;
    });
}

scene::ISceneNode* createConditionalTrigger(scene::ISceneNode* parent, scene::ISceneManager* manager)
{
    return new ConditionalTrigger(parent, manager);
}
