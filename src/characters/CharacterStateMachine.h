#pragma once

// A character's state machine: its movement state, or its current behaviour. The states are
// shared, stateless objects; the machine only remembers which one runs for its owner.

class CharacterObject;

class StateInterface
{
public:
    virtual ~StateInterface() = default;
    virtual void enter(CharacterObject* owner) = 0;
    virtual void execute(CharacterObject* /*owner*/) {}
    virtual void exit(CharacterObject* /*owner*/) {}
    virtual bool onMessage(CharacterObject* /*owner*/, int /*message*/) { return false; }
};

class CharacterStateMachine
{
public:
    explicit CharacterStateMachine(CharacterObject* owner) : m_owner(owner) {}
    virtual ~CharacterStateMachine() = default;

    CharacterObject* getOwner() const { return m_owner; }
    StateInterface* getCurrentState() const { return m_current; }
    StateInterface* getPreviousState() const { return m_previous; }
    StateInterface* getDefaultState() const { return m_default; }

private:
    CharacterObject* m_owner;
    StateInterface* m_current = nullptr;
    StateInterface* m_previous = nullptr;
    StateInterface* m_default = nullptr;
};
