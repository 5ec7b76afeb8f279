// The character's side of its behaviours: naming them, the default one, the running one.

#include "characters/CharacterBehaviorObject.h"
#include "characters/CharacterObject.h"
#include "characters/CharacterStateMachine.h"

#include <cstdlib>

using namespace irr;

namespace {

// Turns the text that names a behaviour into its object, asking the registry for plain names and a
// scene reference for the rest, and keeps the default behaviour in step with the behaviour
// machine.
bool isPlainName(const ObjectReference& reference)
{
    if (reference.getPartCount() != 1 || !reference.hasNamePart())
        return false;
    const c8* text = reference.getText();
    char* end = nullptr;
    std::strtod(text, &end);
    // strtod leaves end at the start only when no number opens the text: "Patrol" counts as plain,
    // while "12" goes to the reference.
    return end == text;
}

} // namespace

CharacterBehaviorObject* CharacterObject::getRunningBehavior() const
{
    return CharacterBehaviorObject::ofState(m_behaviorMachine->getCurrentState());
}

CharacterBehaviorObject* CharacterObject::resolveBehavior(const c8* text)
{
    if (!text || !*text)
        return nullptr;
    ObjectReference reference(text);
    // A plain name is the registry's ("[Previous]" and "[Default]" included).
    const core::stringc name(text);
    if (isPlainName(reference) || name == "[Previous]" || name == "[Default]")
        return dynamic_cast<CharacterBehaviorObject*>(findBehavior(text));
    return dynamic_cast<CharacterBehaviorObject*>(reference.resolve(this, SOT_CHARACTER_BEHAVIOR));
}

void CharacterObject::setDefaultBehavior(const c8* text)
{
    CharacterBehaviorObject* behavior = resolveBehavior(text);
    // Empty text, or text that resolves to no behaviour, leaves the former default standing in
    // both the reference and the machine.
    if (!behavior)
        return;
    m_defaultBehavior.parse(text);
    m_behaviorMachine->setDefaultState(behavior->getState());
}
