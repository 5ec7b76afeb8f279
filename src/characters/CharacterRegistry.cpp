// The behaviour objects a character finds by name among its descendants, and its default
// behaviour.
#include "characters/CharacterBehaviorObject.h"
#include "characters/CharacterObject.h"
#include "characters/CharacterStateMachine.h"
#include "scene/SceneLog.h"
#include "scene/SceneObjectTypes.h"

#include <ISceneNode.h>

using namespace irr;

namespace {

// The behaviour object a state of the behaviour machine belongs to.
SceneObject* behaviorOfState(StateInterface* state) { return CharacterBehaviorObject::ofState(state); }

// Gives null for a null object and for one that is not a CharacterBehaviorObject, so the caller
// tests the result before handing it to the machine.
StateInterface* stateOfBehavior(SceneObject* behavior)
{
    auto* own = dynamic_cast<CharacterBehaviorObject*>(behavior);
    return own ? own->getState() : nullptr;
}

} // namespace

// Walks the subtree depth first, a node before its children. Only a call on the character itself
// empties the lists, so a rebuild has to start there; a call on another node adds to what is
// already registered. The three fixed names come first, which leaves the name list non-empty even
// without behaviours.
void CharacterObject::buildBehaviorRegistry(scene::ISceneNode* node)
{
    if (node == this) {
        m_behaviorNames.clear();
        m_behaviorNames.emplace_back("");
        m_behaviorNames.emplace_back("[Previous]");
        m_behaviorNames.emplace_back("[Default]");
        m_behaviorRegistry.clear();
    }
    if (!node)
        return;
    if (SceneObject* behavior = sceneObjectCast(node, SOT_CHARACTER_BEHAVIOR)) {
        const std::string name = behavior->getName();
        // The first behaviour met under a name keeps it. A later one is reported, is neither
        // prepared nor listed, and cannot be found by name.
        if (m_behaviorRegistry.count(name)) {
            logWithObject("Error: Behavior has duplicate name.", behavior, true, ELL_ERROR);
        } else {
            prepareBehavior(behavior);
            m_behaviorRegistry.emplace(name, SceneObjectHandle(behavior));
            m_behaviorNames.push_back(name);
        }
    }
    for (scene::ISceneNode* child : node->getChildren())
        buildBehaviorRegistry(child);
}

void CharacterObject::prepareBehavior(SceneObject* behavior)
{
    if (auto* own = dynamic_cast<CharacterBehaviorObject*>(behavior))
        own->resolveEventGroups();
}

SceneObject* CharacterObject::findBehavior(const c8* name)
{
    // A character without behaviours has an empty registry after a build too, so each lookup walks
    // its subtree again.
    if (m_behaviorRegistry.empty())
        buildBehaviorRegistry(this);
    const std::string key = name ? name : "";
    // Registered names are tried before the bracketed ones, so a behaviour that is itself named
    // "[Default]" hides the machine's default.
    if (const auto found = m_behaviorRegistry.find(key); found != m_behaviorRegistry.end())
        return found->second.get();
    if (!m_behaviorMachine)
        return nullptr;
    if (key == "[Previous]")
        return behaviorOfState(m_behaviorMachine->getPreviousState());
    if (key == "[Default]")
        return behaviorOfState(m_behaviorMachine->getDefaultState());
    return nullptr;
}

void CharacterObject::applyDefaultBehavior()
{
    if (!*m_defaultBehavior.getText() || !m_behaviorMachine)
        return;
    // A plain name is one of the registry's; anything else names the object itself.
    SceneObject* found = m_defaultBehavior.isSingleName()
                             ? findBehavior(m_defaultBehavior.getText())
                             : sceneObjectCast(m_defaultBehavior.resolve(this, SOT_CHARACTER_BEHAVIOR),
                                               SOT_CHARACTER_BEHAVIOR);
    if (!found)
        return;
    // A behaviour already running is left alone unless the default is still pending; the default
    // and previous states below are set either way.
    if (!m_behaviorMachine->getCurrentState() || m_defaultBehaviorPending)
        setBehavior(found);
    m_defaultBehaviorPending = false;
    // Comes after setBehavior, so the previous state ends up as the default whatever the switch
    // recorded.
    if (StateInterface* state = stateOfBehavior(found)) {
        m_behaviorMachine->setDefaultState(state);
        m_behaviorMachine->setPreviousState(state);
    }
}

SceneObject* CharacterObject::getCurrentBehavior() const
{
    return m_behaviorMachine ? behaviorOfState(m_behaviorMachine->getCurrentState()) : nullptr;
}

SceneObject* CharacterObject::getDefaultBehavior() const
{
    return m_behaviorMachine ? behaviorOfState(m_behaviorMachine->getDefaultState()) : nullptr;
}

const c8* const* CharacterObject::getBehaviorNameLiterals()
{
    if (m_behaviorNames.empty())
        buildBehaviorRegistry(this);
    // Rebuilt on each call: the names may have moved since the last one.
    m_behaviorLiterals.clear();
    for (const std::string& name : m_behaviorNames)
        m_behaviorLiterals.push_back(name.c_str());
    // The null marks the end, as no count is returned: with behaviours A and B the array holds
    // five names and the null. The next call refills the same array, so callers should not keep
    // the pointer.
    m_behaviorLiterals.push_back(nullptr);
    return m_behaviorLiterals.data();
}
