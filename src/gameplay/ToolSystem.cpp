#include "gameplay/ToolSystem.h"

#include "input/InputActionMap.h"
#include "input/InputManager.h"
#include "triggers/ClassVariables.h"

#include <algorithm>

using namespace irr;

namespace {

struct ToolLists
{
    std::vector<ToolSystem*> all;
    std::vector<ToolSystem*> placeable;
    std::vector<ToolSystem*> cycle;
};

ToolLists& lists()
{
    static ToolLists l;
    return l;
}

template <typename T>
T* at(const std::vector<T*>& list, s32 index)
{
    return index >= 0 && static_cast<size_t>(index) < list.size() ? list[static_cast<size_t>(index)] : nullptr;
}

void removeFrom(std::vector<ToolSystem*>& list, ToolSystem* tool) { std::erase(list, tool); }

InputActionMap* playerActions()
{
    InputManager* input = InputManager::getInstance();
    return input ? input->getActionMap(0, 0) : nullptr;
}

} // namespace

s32 toolKindFromFileName(const c8* fileName)
{
    const core::stringc name = fileName ? fileName : "";
    static const struct
    {
        const c8* text;
        s32 kind;
    } kinds[] = {{"SnapTrap", TK_SNAP_TRAP},   {"SpinBB", TK_SPINDLET_BALL}, {"Tripwire", TK_TRIPWIRE},
                 {"Launchpad", TK_LAUNCH_PAD}, {"Hookshot", TK_HOOKSHOT},    {"Slingshot", TK_SLINGSHOT}};
    for (const auto& row : kinds)
        if (name.find(row.text) >= 0)
            return row.kind;
    return TK_OTHER;
}

ToolSystem::ToolSystem(ClassObject* classObject, bool placeable) : ClassSystem(classObject), m_placeable(placeable)
{
    const core::stringc fileName = classObject ? classObject->getFileName() : core::stringc();
    ToolLists& l = lists();
    l.all.push_back(this);
    for (ToolSystem* other : l.placeable)
        if (ClassObject* otherClass = other->getClassObject(); otherClass && otherClass->getFileName() == fileName)
            m_duplicate = true;
    if (m_placeable)
        l.placeable.push_back(this);
    if (!m_duplicate) {
        m_cycleIndex = static_cast<s32>(l.cycle.size());
        l.cycle.push_back(this);
    }
    m_kind = toolKindFromFileName(fileName.c_str());
    if (classObject)
        classObject->setEnabled(false);
}

ToolSystem::~ToolSystem()
{
    ToolLists& l = lists();
    removeFrom(l.all, this);
    removeFrom(l.placeable, this);
    removeFrom(l.cycle, this);
    // The tools after a removed one move up; their positions follow.
    for (size_t i = 0; i < l.cycle.size(); ++i)
        l.cycle[i]->m_cycleIndex = static_cast<s32>(i);
}

void ToolSystem::update(u32) {}

void ToolSystem::reset() { m_settleTime = 0.f; }

void ToolSystem::onInventoryChanged(const c8*, s32, s32) {}

bool ToolSystem::isAnyHeld() const { return isHeld(); }

ClassObject* ToolSystem::findHeldOfSameKind() const { return getClassObject(); }

bool ToolSystem::isOwned() const { return false; }

bool ToolSystem::isOnFire() const { return false; }

bool ToolSystem::isFrozen() const { return false; }

void ToolSystem::collect() {}

void ToolSystem::pickUp() {}

void ToolSystem::setOutline(video::SColor) {}

void ToolSystem::setHighlighted(bool) {}

void ToolSystem::playHoldSound() {}

void ToolSystem::setPlaceable(bool placeable)
{
    if (placeable == m_placeable)
        return;
    m_placeable = placeable;
    std::vector<ToolSystem*>& list = lists().placeable;
    if (!placeable) {
        removeFrom(list, this);
        return;
    }
    // Keep creation order: the tool goes before every later-made placeable tool.
    const std::vector<ToolSystem*>& all = lists().all;
    const auto mine = std::find(all.begin(), all.end(), this);
    auto position = std::find_if(list.begin(), list.end(),
                                 [&](ToolSystem* other) { return std::find(all.begin(), all.end(), other) > mine; });
    list.insert(position, this);
}

bool ToolSystem::isVariableSet(const c8* name) const
{
    ClassObject* owner = getClassObject();
    return owner && getVariableFloat(owner, name) != 0.f;
}

bool ToolSystem::isTriggerMet(s32 id) const
{
    ClassObject* owner = getClassObject();
    return owner && isTriggerFlagSet(owner, id);
}

bool ToolSystem::isHoldable() const { return m_kind != TK_SLINGSHOT && m_kind != TK_HOOKSHOT; }

bool ToolSystem::isHeld() const { return isHoldable() && isVariableSet("TrapHeld"); }

bool ToolSystem::isActive() const { return !m_duplicate && isVariableSet("TrapActive"); }

bool ToolSystem::isBroken() const { return isVariableSet("IsTrapBroken"); }

bool ToolSystem::isOpen() const { return isVariableSet("IsTrapOpen"); }

bool ToolSystem::isBusy() const { return isTriggerMet(14); }

bool ToolSystem::canFire() const
{
    if (m_duplicate || !isActive() || isBroken() || isHeld())
        return false;
    InputActionMap* actions = playerActions();
    if (!actions)
        return false;
    switch (m_kind) {
    case TK_SPINDLET_BALL: return actions->isActionDown(InputActionMap::FIRE_PRIMARY) && isTriggerMet(1008);
    case TK_TRIPWIRE: return actions->isActionDown(InputActionMap::FIRE_SECONDARY) && isTriggerMet(1008);
    case TK_LAUNCH_PAD: return actions->isActionDown(InputActionMap::FIRE_SECONDARY) && isTriggerMet(1010);
    default: return false;
    }
}

void ToolSystem::markBroken()
{
    if (ClassObject* owner = getClassObject())
        setVariableFloat(owner, "IsTrapBroken", 1.f);
    m_brokenReported = true;
}

const std::vector<ToolSystem*>& getAllTools() { return lists().all; }
const std::vector<ToolSystem*>& getPlaceableTools() { return lists().placeable; }
const std::vector<ToolSystem*>& getToolCycleList() { return lists().cycle; }

ToolSystem* findToolSystem(SceneObject* classObject)
{
    if (!classObject)
        return nullptr;
    for (ToolSystem* tool : lists().all)
        if (static_cast<SceneObject*>(tool->getClassObject()) == classObject)
            return tool;
    return nullptr;
}

ToolSystem* findToolSystemByKind(s32 kind)
{
    for (ToolSystem* tool : lists().all)
        if (tool->getKind() == kind)
            return tool;
    return nullptr;
}

ToolSystem* getPlaceableTool(s32 index) { return at(lists().placeable, index); }

ClassObject* getPlaceableToolObject(s32 index)
{
    ToolSystem* tool = getPlaceableTool(index);
    return tool ? tool->getClassObject() : nullptr;
}

ToolSystem* getToolSystem(s32 index) { return at(lists().cycle, index); }

ClassObject* getToolObject(s32 index)
{
    ToolSystem* tool = getToolSystem(index);
    return tool ? tool->getClassObject() : nullptr;
}

s32 mapToolSlot(s32 slot)
{
    static constexpr s32 map[6] = {1, 5, 3, 2, 4, 0};
    return slot >= 0 && slot < 6 ? map[slot] : -1;
}

s32 unmapToolSlot(s32 slot)
{
    static constexpr s32 map[6] = {5, 0, 3, 2, 4, 1};
    return slot >= 0 && slot < 6 ? map[slot] : -1;
}

void sortToolCycleList() {}
