#pragma once

// A character's state machine: its movement state, or its current behaviour. The states are
// shared, stateless objects (every value a state keeps lives in the character); the machine
// only remembers which one runs for its owner, which ran before and which is the default.

class CharacterObject;

// What the movement states and the behaviours have in common; the owner is the character the
// machine belongs to.
class StateInterface
{
public:
    virtual ~StateInterface() = default;
    virtual void enter(CharacterObject* owner) = 0;
    virtual void execute(CharacterObject* /*owner*/) {}
    virtual void exit(CharacterObject* /*owner*/) {}
    // Nothing sends messages; a state answers false.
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
    void setDefaultState(StateInterface* state) { m_default = state; }
    // The reader and the saved state set the three states first, running nothing, and then
    // enter the current one.
    void setPreviousState(StateInterface* state) { m_previous = state; }
    void setCurrentState(StateInterface* state) { m_current = state; }
    void enterCurrentState();

    // Leaves the current state and enters the given one. Changing to the current state
    // restarts it (exit, then enter) and keeps the previous one.
    void changeState(StateInterface* state);
    // The state that is left becomes the previous one, so two reverts in a row swap back.
    void revertToPreviousState() { changeState(m_previous); }
    void revertToDefaultState() { changeState(m_default); }
    // Runs the current state's step, unless the simulation moves the owner (Dynamic).
    void update();

private:
    CharacterObject* m_owner;
    StateInterface* m_current = nullptr;
    StateInterface* m_previous = nullptr;
    StateInterface* m_default = nullptr;
};
