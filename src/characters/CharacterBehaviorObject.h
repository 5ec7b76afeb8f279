#pragma once

// One behaviour of a character, placed below it in the level: the settings it applies when it
// starts, a start rule tested while it is not current (condition, expression, required tags,
// delay), an end rule tested while it is (condition, timer, expression, tags, delay) and the
// behaviour that follows, two child groups "Enter" and "Exit" whose event objects fire when it
// is entered and left, and two variables that receive the chosen target and its class. The
// character's behaviour machine holds the behaviour's state part; a child variable tells
// everybody whether the behaviour is current.

#include "characters/CharacterStateMachine.h"
#include "scene/ObjectReference.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectHandle.h"
#include "scene/SceneObjectType.h"
#include "triggers/ConditionalTrigger.h"

#include <irrString.h>

#include <memory>
#include <vector>

class BehaviorSettings;
class CharacterObject;
class Condition;
class Expression;
class VariableObject;
struct TriggerEventInfo;

// StartCondition.
enum BehaviorStartCondition : irr::s32
{
    BSC_MANUAL_ACTIVATION = 0,
    BSC_TARGET_DISTANCE = 1,
    BSC_NO_TARGET_DISTANCE = 2,
    BSC_EXPRESSION = 3,
    BSC_HIT_GROUND = 4,
    BSC_ON_VARIABLE_CONDITION = 5,
};

// EndCondition.
enum BehaviorEndCondition : irr::s32
{
    BEC_NONE = 0,
    BEC_TIMER = 1,
    BEC_REACH_DESTINATION = 2,
    BEC_ANIMATION_END = 3,
    BEC_EXPRESSION = 4,
    BEC_TARGET_LOST = 5,
    BEC_HIT_GROUND = 6,
    BEC_ON_VARIABLE_CONDITION = 7,
};

extern const irr::c8* const behaviorStartConditionLiterals[];
extern const irr::c8* const behaviorEndConditionLiterals[];

// The event objects below one of a behaviour's groups: fired together, cancelled or completed
// together, and asked whether any still waits.
class BehaviorEventGroup
{
public:
    SceneObject* getGroup() const { return m_group.get(); }
    void setGroup(SceneObject* group) { m_group.set(group); }
    // A conditional trigger that breaks sets stop, which ends the firing there.
    void fire(TriggerEventInfo& event, const bool* stop);
    void cancel();
    void complete();
    bool hasPending() const;

private:
    SceneObjectHandle m_group;
};

// The end rule's record, made when a behaviour has an end condition.
struct BehaviorEndSettings
{
    BehaviorEndSettings();
    ~BehaviorEndSettings();
    irr::f32 elapsed = 0.0f;
    irr::f32 Timer = 0.0f;
    std::unique_ptr<Expression> endExpression;
    std::unique_ptr<Expression> endRequiredTags;
    irr::f32 MinimumTimeUntilMet = 0.0f;
    irr::f32 MaximumTimeUntilMet = 0.0f;
    bool ResetTimerIfUnmet = false;
    std::unique_ptr<Expression> endGroundTags;
    std::unique_ptr<Condition> endVariableCondition;
};

class CharacterBehaviorObject : public SceneObject, public ChildRunnerHost, public StateInterface
{
public:
    // Ids of the state variables start here, each behaviour taking the first free one.
    static constexpr irr::s32 FirstStateVariableId = 482000;
    // The frame slots over which target-distance start tests are spread.
    static constexpr irr::s32 StaggerSlots = 12;

    CharacterBehaviorObject(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager, irr::s32 id = -1,
                            irr::s32 typeId = SOT_CHARACTER_BEHAVIOR);
    ~CharacterBehaviorObject() override;
    CharacterBehaviorObject(const CharacterBehaviorObject&) = delete;
    CharacterBehaviorObject& operator=(const CharacterBehaviorObject&) = delete;

    // ---- scene-node operations
    void OnAnimate(irr::u32 timeMs) override;
    void updateAbsolutePosition() override;
    SCENE_OBJECT_CLASS(SOT_CHARACTER_BEHAVIOR);
    irr::s32 getEditorState() const override;

    // A conditional trigger in a group that breaks stops the rest of the group's firing.
    void stopAndResetChildren() override;

    // ---- the behaviour's own operations
    void cancelEnterEvents();
    void completeEnterEvents();
    void completeExitEvents();
    // The behaviour is the state the character's behaviour machine holds: entering it makes
    // it current, leaving it ends it.
    void enter(CharacterObject* owner) override;
    void exit(CharacterObject* owner) override;
    StateInterface* getState() { return this; }
    static CharacterBehaviorObject* ofState(StateInterface* state);
    // Whether the behaviour is its character's current one (its state variable is true).
    bool isCurrent() const;
    bool canStart(bool skipExpressionAndTags);
    bool startNextBehavior();
    bool findStartTarget();
    void onAnimationEnd();
    void onDestinationReached();
    void onTargetCheck(bool noTargets);
    void storeTargetVariables(SceneObject* target, bool entering);
    // Finds the "Enter" and "Exit" groups among the children.
    void resolveEventGroups();
    // One "[Behavior] " line, while trigger logging is on.
    void logBehaviorEvent(const irr::c8* text) const;
    // The "[Behavior] " line's text (without the logging switch).
    irr::core::stringc behaviorEventLine(const irr::c8* text) const;

    CharacterObject* getCharacter() const;
    BehaviorSettings& getSettings() { return *m_settings; }
    const BehaviorSettings& getSettings() const { return *m_settings; }
    VariableObject* getStateVariable() const;
    SceneObject* getEnterGroup() const { return m_enterRunner.getGroup(); }
    SceneObject* getExitGroup() const { return m_exitRunner.getGroup(); }
    BehaviorEndSettings* getEndSettings() const { return m_endSettings.get(); }
    irr::s32 getStaggerSlot() const { return m_staggerSlot; }
    bool isGroupsBusy() const { return m_groupsBusy; }
    bool getConditionMet() const { return m_conditionMet; }
    irr::f32 getPreCondTimer() const { return m_preCondTimer; }
    Condition* getStartVariableCondition() const { return m_startVariableCondition.get(); }

    // ---- bound attributes and fields the triggers and the editor read
    irr::s32 getStartCondition() const { return m_startCondition; }
    void setStartCondition(irr::s32 condition) { m_startCondition = condition; }
    irr::s32 getEndCondition() const { return m_endCondition; }
    void setEndCondition(irr::s32 condition) { m_endCondition = condition; }
    irr::f32 getTimeUntilStart() const { return m_timeUntilStart; }
    void setTimeUntilStart(irr::f32 seconds);
    irr::f32 getTimeUntilMet() const { return m_timeUntilMet; }
    void setTimeUntilMet(irr::f32 seconds);
    bool getCheckTargetEveryFrame() const { return m_checkTargetEveryFrame; }
    bool getRevertToDefaultOnTargetLost() const { return m_revertToDefaultOnTargetLost; }
    bool getLockOntoFirstTarget() const { return m_lockOntoFirstTarget; }
    const ObjectReference& getNextBehavior() const { return m_nextBehavior; }
    void setNextBehavior(const irr::c8* text) { m_nextBehavior.parse(text ? text : ""); }
    irr::s32 getRotationFacingAttribute() const;
    void setRotationFacingAttribute(irr::s32 facing);
    const irr::c8* getAddTags() const;
    void setAddTags(const irr::c8* text);
    const irr::c8* getRemoveTags() const;
    void setRemoveTags(const irr::c8* text);
    bool getFootstepPoof() const;
    void setFootstepPoof(bool poof);
    template <int Slot>
    const irr::c8* getAnimationNameAttribute() const;
    template <int Slot>
    void setAnimationNameAttribute(const irr::c8* name);

    // ---- the stagger shared by every behaviour
    // The counter that names the slot whose behaviours test this running tick (0..11).
    static irr::s32 getStaggerCounter();
    // One running tick: the counter moves on, wrapping after 11.
    static void advanceStagger();
    // Joins the running-tick event of the Game now running (no-op while joined), and leaves
    // it again with that Game; leaving resets the counters, so the next Game starts afresh.
    static void joinStagger();
    static void leaveStagger();
    static bool isStaggerJoined();

private:
    void enterBehavior();
    void exitBehavior();
    void endTest(irr::f32 delta);
    void startCheck(irr::f32 delta);
    void firstUpdate();
    bool groundContactAccepted(Expression* tags) const;
    void makeStateVariable();
    VariableObject* findStoreVariable(ObjectReference& reference, SceneObjectHandle& cache);
    void setTransformFlags(bool enabled);
    // A delay drawn from its range, or its own value (keep) / the minimum (read) without one.
    static irr::f32 drawDelay(irr::f32 minimum, irr::f32 maximum, irr::f32 fallback);
    void readCondition(irr::io::IAttributes* in, irr::io::SAttributeReadWriteOptions* options,
                       std::unique_ptr<Condition>& condition, const irr::c8* prefix);
    void readExpression(irr::io::IAttributes* in, const irr::c8* key, bool writeAll,
                        std::unique_ptr<Expression>& expression);
    // Tag tests on single objects (required and ground tags): bound expressions, compiled
    // against their own context only.
    void readBoundExpression(irr::io::IAttributes* in, const irr::c8* key, bool writeAll,
                             std::unique_ptr<Expression>& expression);
    bool readDelay(irr::io::IAttributes* in, const irr::c8* key, irr::f32& out);

    BehaviorEventGroup m_enterRunner;
    BehaviorEventGroup m_exitRunner;
    irr::s32 m_staggerSlot = -1;
    SceneObjectHandle m_character;
    std::unique_ptr<BehaviorSettings> m_settings;
    bool m_firstUpdate = true;
    bool m_firstSetupDone = false;
    SceneObjectHandle m_stateVariable;
    irr::s32 m_startCondition = BSC_MANUAL_ACTIVATION;
    std::unique_ptr<Expression> m_startExpression;
    std::unique_ptr<Expression> m_startRequiredTags;
    irr::f32 m_timeUntilStart = 0.0f;
    irr::f32 m_minimumTimeUntilStart = 0.0f;
    irr::f32 m_maximumTimeUntilStart = 0.0f;
    bool m_resetStartTimerIfUnmet = false;
    std::unique_ptr<Expression> m_startGroundTags;
    irr::s32 m_endCondition = BEC_NONE;
    irr::f32 m_timeUntilMet = 0.0f;
    std::unique_ptr<BehaviorEndSettings> m_endSettings;
    ObjectReference m_nextBehavior;
    irr::f32 m_preCondTimer = 0.0f;
    bool m_conditionMet = false;
    bool m_groupsBusy = false;
    bool m_transitionGuard = false;
    ObjectReference m_targetObjectStoreVarId;
    SceneObjectHandle m_storeVariable;
    ObjectReference m_targetClassStoreVarId;
    SceneObjectHandle m_classStoreVariable;
    bool m_lockOntoFirstTarget = false;
    bool m_revertToDefaultOnTargetLost = true;
    std::unique_ptr<Condition> m_startVariableCondition;
    bool m_checkTargetEveryFrame = false;
    // A group's conditional trigger asked the group's firing to stop.
    bool m_stopGroup = false;
    // The excluded objects of a start test, kept between tests.
    std::vector<SceneObject*> m_excludedScratch;
    // FirstTargetDistance false was met once (its line is logged once per behaviour).
    bool m_firstTargetDistanceLogged = false;
};

irr::scene::ISceneNode* createCharacterBehaviorObject(irr::scene::ISceneNode* parent,
                                                      irr::scene::ISceneManager* manager);
