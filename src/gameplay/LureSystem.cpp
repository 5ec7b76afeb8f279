#include "gameplay/LureSystem.h"

#include <algorithm>

using namespace irr;

namespace {

std::vector<LureSystem*>& lureList()
{
    static std::vector<LureSystem*> list;
    return list;
}

} // namespace

LureSystem::LureSystem(ClassObject* classObject) : ClassSystem(classObject) { lureList().push_back(this); }

LureSystem::~LureSystem() { std::erase(lureList(), this); }

void LureSystem::update(u32) { updateInteraction(); }

void LureSystem::updateInteraction() {}

void LureSystem::updateAll() {}

bool LureSystem::hasDestroyedObject() const { return false; }

void LureSystem::runPickupTrigger() {}

void LureSystem::onCollected() {}

void LureSystem::onPickupTrigger() {}

LureSystem* findLureSystem(SceneObject* classObject)
{
    for (LureSystem* lure : lureList())
        if (classObject && static_cast<SceneObject*>(lure->getClassObject()) == classObject)
            return lure;
    return nullptr;
}

const std::vector<LureSystem*>& getAllLureSystems() { return lureList(); }
