#pragma once

#include "scene/SceneObjectType.h"
#include "triggers/TriggerObject.h"

// What a branch's break check asks of a waypoint or a character behaviour that runs trigger
// children: they implement it when they land; until then the check finds nothing to stop there.
class ChildRunnerHost
{
public:
    virtual ~ChildRunnerHost() = default;
    virtual void stopAndResetChildren() = 0;
};

// A branch below another trigger: it does not watch by itself but is asked by its parent's
// firing whether its condition holds now or within a time window, with an optional chance, and
// then fires as any trigger does. "BreakIfTrue" stops the parent's remaining children.
class ConditionalTrigger : public TriggerObject
{
public:
    ConditionalTrigger(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager, irr::s32 id = -1);

    void OnAnimate(irr::u32 timeMs) override;
    irr::scene::ISceneNode* clone(irr::scene::ISceneNode* newParent = 0,
                                  irr::scene::ISceneManager* newManager = 0) override;
    SCENE_OBJECT_FILE_FORM;
    // Evaluated only when the parent asks.
    void updateTrigger() override {}
    void addAnimatingChild() override;
    void removeAnimatingChild() override;

    void runEvent(TriggerEventInfo& event);
    void resetTimer();
    void completeNow();
    // Raises a running timer (0 or more) that is below seconds to it; a stopped one stays.
    void raiseTimeSpan(irr::f32 seconds);
    // The parent's reweighting refreshes the branch's activity before weighing it.
    void refreshBranchActivity() { refreshActivity(); }

    irr::f32 getTimer() const { return m_timer; }
    irr::f32 getRandomness() const { return m_randomness; }
    void setRandomness(irr::f32 chance) { m_randomness = chance; }
    void setTimeSpan(irr::f32 start, irr::f32 end)
    {
        m_timeSpanStart = start;
        m_timeSpanEnd = end;
    }
    irr::f32 getTimeSpanStart() const { return m_timeSpanStart; }
    irr::f32 getTimeSpanEnd() const { return m_timeSpanEnd; }
    bool getBreakIfTrue() const { return m_breakIfTrue; }
    void setBreakIfTrue(bool breakIfTrue) { m_breakIfTrue = breakIfTrue; }
    bool getUseObjectFromParent() const { return m_useObjectFromParent; }

private:
    void updateAndBreak();
    void breakCheck();

    irr::f32 m_timer = -1.f;
    irr::f32 m_timeSpanStart = 0.f;
    irr::f32 m_timeSpanEnd = 0.f;
    irr::f32 m_randomness = 1.f;
    bool m_rollFailed = false;
    bool m_breakIfTrue = true;
    bool m_useObjectFromParent = false;
    bool m_inWindowStep = false;
};

irr::scene::ISceneNode* createConditionalTrigger(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager);
