/*
 * Switches one character between states by leaving the old one before entering the new, and steps
 * the current one.
 */
#include "characters/CharacterStateMachine.h"

#include "characters/CharacterObject.h"

void CharacterStateMachine::changeState(StateInterface* state)
{
    if (state != m_current)
        m_previous = m_current;
    // m_current still names the old state while its exit runs.
    if (m_current)
        m_current->exit(m_owner);
    m_current = state;
    if (state)
        state->enter(m_owner);
}

void CharacterStateMachine::update()
{
    if (m_current && m_owner->getPhysicsState() != PS_DYNAMIC)
        m_current->execute(m_owner);
}

void CharacterStateMachine::enterCurrentState()
{
    if (m_current)
        m_current->enter(m_owner);
}
