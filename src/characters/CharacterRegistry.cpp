// The behaviour objects a character finds by name among its descendants.
#include "characters/CharacterObject.h"

using namespace irr;

void CharacterObject::buildBehaviorRegistry(scene::ISceneNode* /*node*/) {}

SceneObject* CharacterObject::findBehavior(const c8* /*name*/) { return nullptr; }

void CharacterObject::applyDefaultBehavior() {}

SceneObject* CharacterObject::getCurrentBehavior() const { return nullptr; }

SceneObject* CharacterObject::getDefaultBehavior() const { return nullptr; }

const c8* const* CharacterObject::getBehaviorNameLiterals()
{
    static const c8* const none[] = {"", "[Previous]", "[Default]", nullptr};
    return none;
}
