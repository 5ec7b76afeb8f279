// The character's side of its behaviours: naming them, the default one, the running one.

#include "characters/CharacterBehaviorObject.h"
#include "characters/CharacterObject.h"
#include "characters/CharacterStateMachine.h"

#include <cstdlib>

using namespace irr;

namespace {

CharacterBehaviorObject* findBehaviorBelow(scene::ISceneNode* node, const core::stringc& name)
{
    for (scene::ISceneNode* child : node->getChildren()) {
        if (auto* behavior = dynamic_cast<CharacterBehaviorObject*>(child); behavior && name == behavior->getName())
            return behavior;
        if (CharacterBehaviorObject* below = findBehaviorBelow(child, name))
            return below;
    }
    return nullptr;
}

bool isPlainName(const ObjectReference& reference)
{
    if (reference.getPartCount() != 1 || !reference.hasNamePart())
        return false;
    const c8* text = reference.getText();
    char* end = nullptr;
    std::strtod(text, &end);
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
    const core::stringc name(text);
    if (name == "[Previous]")
        return CharacterBehaviorObject::ofState(m_behaviorMachine->getPreviousState());
    if (name == "[Default]")
        return CharacterBehaviorObject::ofState(m_behaviorMachine->getDefaultState());
    ObjectReference reference(text);
    if (isPlainName(reference))
        return findBehaviorBelow(this, name);
    return dynamic_cast<CharacterBehaviorObject*>(reference.resolve(this, SOT_CHARACTER_BEHAVIOR));
}

void CharacterObject::setDefaultBehavior(const c8* text)
{
    CharacterBehaviorObject* behavior = resolveBehavior(text);
    if (!behavior)
        return;
    m_defaultBehavior.parse(text);
    m_behaviorMachine->setDefaultState(behavior->getState());
}
