#pragma once

// The movement states of a character: fourteen shared objects, one per state, that decide each
// tick how the character moves and when it changes state. They hold no per-character data (the
// character keeps the clocks), so every character of every level uses the same instances.

#include "characters/CharacterStateMachine.h"

#include <IAnimatedMeshSceneNode.h>

// Movement state ids; level files and saves name them by the CharacterState literals.
enum CharacterStateId : int
{
    CS_WALKING = 0,
    CS_STOPPED = 1,
    CS_STOPPED_TEMPORARY = 2,
    CS_IDLE = 3,
    CS_REACTING = 4,
    CS_JUMPING = 5,
    CS_FLYING = 6,
    CS_FLYING_STOPPED = 7,
    CS_FLYING_STOPPED_TEMP = 8,
    CS_EATING = 9,
    CS_PLAYER_WALKING = 10,
    CS_PLAYER_STOPPED = 11,
    CS_PLAYER_JUMPING = 12,
    CS_ANIMATION_ONLY = 13,
    CS_NO_CHANGE = 14,
};

// The literals of the CharacterState enumeration, indexed by id, ending with a null.
extern const char* const kCharacterStateNames[];

// The base of every movement state. The steps themselves are the character's (it keeps every
// value they use); a state only chooses which steps run.
class CharacterStateBase : public StateInterface, public irr::scene::IAnimationEndCallBack
{
public:
    void enter(CharacterObject* owner) override;
    void execute(CharacterObject* owner) override;
    void exit(CharacterObject* owner) override;
    bool onMessage(CharacterObject* /*owner*/, int /*message*/) override { return false; }
    virtual int getStateId() const = 0;
    // The loop flag the state's animation starts with.
    virtual bool isAnimationLooped() const { return true; }
    // A stationary character stands still: it may cut itself out of the navigation mesh.
    virtual bool isStationary() const { return true; }
    // The mesh node calls this when a non-looping animation reaches its last frame.
    void OnAnimationEnd(irr::scene::IAnimatedMeshSceneNode* node) override;
    // What the state does when its animation (with the chain its profile names) has ended.
    virtual void onAnimationChainEnded(CharacterObject* owner);

protected:
    CharacterStateBase() = default;
};

#define CHARACTER_STATE_SINGLETON(Name)                                                                                \
public:                                                                                                                \
    static Name* getInstance();                                                                                        \
                                                                                                                       \
protected:                                                                                                             \
    Name() = default;

// The moving states run the character's moving steps: the planner's or the player's move,
// steering, the controller move and the watch on progress.
class WalkingState : public CharacterStateBase
{
    CHARACTER_STATE_SINGLETON(WalkingState)
public:
    int getStateId() const override { return CS_WALKING; }
    bool isStationary() const override { return false; }
    void enter(CharacterObject* owner) override;
    void execute(CharacterObject* owner) override;
};

class StoppedState : public CharacterStateBase
{
    CHARACTER_STATE_SINGLETON(StoppedState)
public:
    int getStateId() const override { return CS_STOPPED; }
    void enter(CharacterObject* owner) override;
    void execute(CharacterObject* owner) override;
};

class StoppedTemporaryState : public CharacterStateBase
{
    CHARACTER_STATE_SINGLETON(StoppedTemporaryState)
public:
    int getStateId() const override { return CS_STOPPED_TEMPORARY; }
    void enter(CharacterObject* owner) override;
    void execute(CharacterObject* owner) override;
};

class IdleState : public CharacterStateBase
{
    CHARACTER_STATE_SINGLETON(IdleState)
public:
    int getStateId() const override { return CS_IDLE; }
    bool isAnimationLooped() const override { return false; }
    void onAnimationChainEnded(CharacterObject* owner) override;
};

class ReactingState : public CharacterStateBase
{
    CHARACTER_STATE_SINGLETON(ReactingState)
public:
    int getStateId() const override { return CS_REACTING; }
    bool isAnimationLooped() const override { return false; }
    void onAnimationChainEnded(CharacterObject* owner) override;
};

class JumpingState : public CharacterStateBase
{
    CHARACTER_STATE_SINGLETON(JumpingState)
public:
    int getStateId() const override { return CS_JUMPING; }
    bool isStationary() const override { return false; }
    void enter(CharacterObject* owner) override;
    void execute(CharacterObject* owner) override;
};

class FlyingState : public WalkingState
{
    CHARACTER_STATE_SINGLETON(FlyingState)
public:
    int getStateId() const override { return CS_FLYING; }
    void execute(CharacterObject* owner) override;
};

class FlyingStoppedState : public CharacterStateBase
{
    CHARACTER_STATE_SINGLETON(FlyingStoppedState)
public:
    int getStateId() const override { return CS_FLYING_STOPPED; }
    void enter(CharacterObject* owner) override;
    void execute(CharacterObject* owner) override;
};

class FlyingStoppedTempState : public CharacterStateBase
{
    CHARACTER_STATE_SINGLETON(FlyingStoppedTempState)
public:
    int getStateId() const override { return CS_FLYING_STOPPED_TEMP; }
    void enter(CharacterObject* owner) override;
    void execute(CharacterObject* owner) override;
};

class EatingState : public CharacterStateBase
{
    CHARACTER_STATE_SINGLETON(EatingState)
public:
    int getStateId() const override { return CS_EATING; }
    void enter(CharacterObject* owner) override;
    void execute(CharacterObject* owner) override;
};

class PlayerWalkingState : public WalkingState
{
    CHARACTER_STATE_SINGLETON(PlayerWalkingState)
public:
    int getStateId() const override { return CS_PLAYER_WALKING; }
    void execute(CharacterObject* owner) override;
};

class PlayerStoppedState : public CharacterStateBase
{
    CHARACTER_STATE_SINGLETON(PlayerStoppedState)
public:
    int getStateId() const override { return CS_PLAYER_STOPPED; }
    void enter(CharacterObject* owner) override;
    void execute(CharacterObject* owner) override;
};

class AnimationOnlyState : public CharacterStateBase
{
    CHARACTER_STATE_SINGLETON(AnimationOnlyState)
public:
    int getStateId() const override { return CS_ANIMATION_ONLY; }
};

// The jump of player-controlled characters, reached only by the character's update: it reports
// itself as Player Walking, and leaving it does nothing.
class PlayerJumpState : public CharacterStateBase
{
    CHARACTER_STATE_SINGLETON(PlayerJumpState)
public:
    int getStateId() const override { return CS_PLAYER_WALKING; }
    bool isStationary() const override { return false; }
    void enter(CharacterObject* owner) override;
    void execute(CharacterObject* owner) override;
    void exit(CharacterObject* /*owner*/) override {}
};

#undef CHARACTER_STATE_SINGLETON

// The state object of an id: ids 1 to 11 and 13 have their own; every other id (Walking's 0,
// the Player Jumping id 12 that has no object, anything out of range) gives Walking.
CharacterStateBase* stateById(int id);
