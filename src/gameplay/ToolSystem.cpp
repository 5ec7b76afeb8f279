/*
 * Runs the tools of a level: reads each one's definition, answers questions about its state and
 * keeps shared lists of the tools that exist. The constructor enters a tool into the lists and
 * hooks it to the running tick; the destructor undoes both. States such as held, active or broken
 * live in variable and trigger objects inside the tool's class, and the queries find them by name
 * or id through one cache, which reset() empties. The free functions at the end search the lists,
 * and sortToolCycleList() orders the cycle by kind and renumbers it.
 */
#include "gameplay/ToolSystem.h"

#include "core/Event.h"
#include "core/RunState.h"
#include "core/jobs/WorkerPool.h"
#include "core/util/FileUtils.h"
#include "gameplay/PlayerObject.h"
#include "gui/TimerSticker.h"
#include "input/InputActionMap.h"
#include "input/InputManager.h"
#include "levels/LevelInfo.h"
#include "levels/LevelManager.h"
#include "levels/SaveManager.h"
#include "physics/PhysicsObject.h"
#include "scene/SceneObjectTypes.h"
#include "scene/SceneSearch.h"
#include "scene/SceneServices.h"
#include "scene/Tags.h"
#include "scene/VariableObject.h"
#include "sound/SoundManager.h"
#include "sound/SoundObject.h"
#include "triggers/ClassVariables.h"
#include "triggers/TriggerObject.h"

#include <IAttributes.h>
#include <IFileSystem.h>
#include <ISceneManager.h>
#include <ISceneNode.h>
#include <IVideoDriver.h>

#include <algorithm>

using namespace irr;

namespace {

// The pointers are not owned; each tool removes itself in its destructor. The first list is in
// creation order, which setPlaceable() relies on. The cycle leaves out duplicates, and a tool's
// place in it is its m_cycleIndex.
struct ToolLists
{
    std::vector<ToolSystem*> all;
    std::vector<ToolSystem*> placeable;
    std::vector<ToolSystem*> cycle;
};

// A local static is built on first use, so the lists are ready however early the first tool is
// made.
ToolLists& lists()
{
    static ToolLists l;
    return l;
}

// An index below zero or past the end gives null, so the -1 that mapToolSlot() returns for a bad
// slot can be passed on.
template <typename T>
T* at(const std::vector<T*>& list, s32 index)
{
    return index >= 0 && static_cast<size_t>(index) < list.size() ? list[static_cast<size_t>(index)] : nullptr;
}

// Does nothing when the tool is not in the list, so the destructor can call it for all three lists
// without asking where the tool was entered.
void removeFrom(std::vector<ToolSystem*>& list, ToolSystem* tool) { std::erase(list, tool); }

InputActionMap* playerActions()
{
    InputManager* input = InputManager::getInstance();
    return input ? input->getActionMap(0, 0) : nullptr;
}

} // namespace

// Looks for each text anywhere in the name and takes the first row that matches, so "Tripwire_02"
// gives TK_TRIPWIRE. A null name is treated as empty and gives TK_OTHER.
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

// The steps depend on each other: the level flags come before the definition, the definition
// before the lists, and the kind before the snap trap's own setup.
ToolSystem::ToolSystem(ClassObject* classObject, bool placeable) : ClassSystem(classObject), m_placeable(placeable)
{
    std::vector<SceneObject*> found;
    collectOwnObjects(SOT_PHYSICS, found);
    m_toolTag = getTagId("Tool");
    m_heldTag = getTagId("Held");
    m_onFireTag = getTagId("OnFire");
    m_frozenTag = getTagId("Frozen");
    for (SceneObject* part : found) {
        m_parts.emplace_back(part);
        // Kept apart because partsCarryTag() asks only the parts tagged as the tool, not each
        // physics object in its class.
        if (part->hasTag(m_toolTag))
            m_toolParts.emplace_back(part);
    }
    found.clear();
    collectOwnObjects(SOT_JOINT, found);
    for (SceneObject* joint : found)
        m_jointObjects.emplace_back(joint);

    m_player.set(getPlayerObject());
    m_actions = playerActions();
    // m_finalBattle must be known before loadDefinition(), which chooses the preview path by it,
    // and before the break duration is set.
    if (LevelManager* levels = levelInfoManager()) {
        m_testLevel = levels->isTestLevel();
        m_finalBattle = levels->getLevelPath().find("FinalBattle") >= 0;
    }
    // The break lasts as long as the level's breaks do from the first one on.
    m_breakDuration = m_finalBattle ? 2.f : 3.f;
    const core::stringc fileName = classObject ? classObject->getFileName() : core::stringc();
    ToolLists& l = lists();
    l.all.push_back(this);

    // May replace the placeable flag passed to the constructor, so it has to run before that flag
    // decides on the placeable list below.
    loadDefinition();

    // Compares with the placeable tools made earlier from the same class file. This tool is not in
    // the list yet; if it were, it would match itself and count as a duplicate.
    for (ToolSystem* other : l.placeable)
        if (ClassObject* otherClass = other->getClassObject(); otherClass && otherClass->getFileName() == fileName)
            m_duplicate = true;
    if (m_placeable)
        l.placeable.push_back(this);
    // The index is the list's size before the push: with three tools in the cycle, this one gets
    // 3. A duplicate gets no place in the cycle and so no index here.
    if (!m_duplicate) {
        m_cycleIndex = static_cast<s32>(l.cycle.size());
        l.cycle.push_back(this);
    }
    m_kind = toolKindFromFileName(fileName.c_str());
    for (s32 i = 0; i < 6; ++i) {
        static const c8* const names[6] = {"Cycle Trap 1", "Cycle Trap 2", "Cycle Trap 3",
                                           "Cycle Trap 4", "Cycle Trap 5", "Cycle Trap 6"};
        m_cycleActions[i] = m_actions ? m_actions->findAction(names[i]) : -1;
    }
    // The escape countdown of a caught creature ticks at the listener; its text element is
    // made when the countdown first shows.
    m_sticker = std::make_unique<TimerSticker>();
    m_sticker->firstSoundPath = kTickSound;

    // Snap traps colour their body part by its vertices.
    if (m_kind == TK_SNAP_TRAP && classObject)
        if (auto* part = static_cast<PhysicsObject*>(
                sceneObjectCast(classObject->findChildById(kSnapTrapVertexColorPart, SOT_PHYSICS), SOT_PHYSICS));
            part && part->getMeshNode()) {
            part->setMaterialOverride(static_cast<MaterialOverride>(9));
            part->applyOverrideTextures();
        }
    if (classObject)
        classObject->setEnabled(false);

    // Comes last, so onRunningTick() is hooked up only after the fields it reads are set. The
    // links tie the handler to this tool.
    m_handlerLinks = std::make_unique<OwnerLinkList>();
    runState().runningTick.addHandler(Callback<>(this, &ToolSystem::onRunningTick), m_handlerLinks.get());
}

// The tick handler's links go first, before the tool leaves the lists and its members are
// destroyed.
ToolSystem::~ToolSystem()
{
    m_handlerLinks.reset();
    ToolLists& l = lists();
    removeFrom(l.all, this);
    removeFrom(l.placeable, this);
    removeFrom(l.cycle, this);
    // The tools after a removed one move up; their positions follow.
    for (size_t i = 0; i < l.cycle.size(); ++i)
        l.cycle[i]->m_cycleIndex = static_cast<s32>(i);
}

void ToolSystem::loadDefinition()
{
    ClassObject* owner = getClassObject();
    if (!owner)
        return;
    // Set before any texture is loaded, because the path check takes the definition's path along
    // with the path it tests.
    m_definitionPath = owner->getDefinitionPath();
    if (io::IAttributes* definition = owner->getDefinitionAttributes()) {
        // With any other category the constructor's placeable flag stands and the HUD icons and
        // the preview path are not read. The two stickers below have fixed paths and are loaded
        // regardless.
        if (definition->getAttributeAsString("Category") == "Tool") {
            m_placeable = definition->getAttributeAsBool("Placeable");
            m_hudIcon1 = loadTexture(definition->getAttributeAsString("HudIcon1").c_str(), "HudIcon1");
            m_hudIcon2 = loadTexture(definition->getAttributeAsString("HudIcon2").c_str(), "HudIcon2");
            const c8* previewKey = m_finalBattle ? "BattleToolPreviewPath" : "ToolPreviewPath";
            const core::stringc preview = definition->getAttributeAsString(previewKey);
            if (isAllowedContentPath(preview.c_str(), m_definitionPath.c_str(), previewKey))
                m_previewPath = preview;
        }
    }
    m_brokenSticker = loadTexture(kBrokenStickerPath, "BrokenSticker");
    m_indicatorSticker = loadTexture(kIndicatorStickerPath, "IndicatorSticker");
}

// Returns null for an empty or refused path, a missing driver or a missing file. Callers store the
// result as it is, so drawing code has to expect null icons.
video::ITexture* ToolSystem::loadTexture(const c8* path, const c8* attributeName) const
{
    if (!path || !*path)
        return nullptr;
    // A refused path is logged with the definition and the attribute; the slot stays empty.
    if (!isAllowedContentPath(path, m_definitionPath.c_str(), attributeName))
        return nullptr;
    ClassObject* owner = getClassObject();
    scene::ISceneManager* manager = owner ? owner->getSceneManager() : nullptr;
    video::IVideoDriver* driver = manager ? manager->getVideoDriver() : nullptr;
    if (!driver)
        return nullptr;
    // A texture the driver already holds is returned before the disk is asked, so it needs no file
    // of its own there.
    if (video::ITexture* known = driver->findTexture(path))
        return known;
    io::IFileSystem* files = manager->getFileSystem();
    if (files && !files->existFile(path))
        return nullptr;
    return driver->getTexture(path);
}

// Appends to out without clearing it, so a caller that reuses a vector must empty it first, as the
// constructor does between parts and joints. Type 0 takes scene objects of every type; the owner
// itself is left out.
void ToolSystem::collectOwnObjects(s32 type, std::vector<SceneObject*>& out) const
{
    ClassObject* owner = getClassObject();
    if (!owner)
        return;
    SceneNodeArray nodes;
    collectSceneNodesOfTypeInOwnClass(type ? type : static_cast<s32>(scene::ESNT_ANY), nodes, owner);
    for (u32 i = 0; i < nodes.size(); ++i)
        if (SceneObject* object = type ? sceneObjectCast(nodes[i], type) : isSceneObjectType(nodes[i]);
            object && object != owner)
            out.push_back(object);
}

// The type check comes before the static_cast, so an object of another type gives null instead of
// a wrong pointer. Callers must handle null.
PlayerObject* ToolSystem::player() const
{
    return static_cast<PlayerObject*>(sceneObjectCast(m_player.get(), SOT_PLAYER));
}

// Lookups after this search the class again and refill the cache one object at a time. The tool
// keeps its places in the shared lists.
void ToolSystem::reset()
{
    m_settleTime = 0.f;
    m_jointObjects.clear();
    m_prefabObjects.clear(); // the reloaded class has new objects
}

// Acts only on a gain of exactly one; a delta of 2 or -1 is ignored. It first requests the
// creature's profile, then plays the capture sound and clears the mesh of the part that showed the
// creature.
void ToolSystem::onInventoryChanged(const c8* item, s32 delta, s32)
{
    if (delta != 1 || !item)
        return;
    const SceneServices& services = sceneServices();
    io::IAttributes* definition = services.getDefinitionAttributes ? services.getDefinitionAttributes(item) : nullptr;
    if (!definition)
        return;
    // The taken creature will soon be shown with its own animations: its profile is read now,
    // while the catch plays, not on the frame that shows it.
    const core::stringc profile = definition->getAttributeAsString("CharacterProfilePath");
    if (!profile.empty())
        if (WorkerPool* pool = WorkerPool::getInstance())
            pool->getCharacterProfile(profile.c_str());
    ClassObject* owner = getClassObject();
    if (!owner)
        return;
    // An item without an inventory mesh stops here, after its profile was requested; the part
    // keeps its mesh and no sound plays.
    if (definition->getAttributeAsString("InventoryMeshPath").empty())
        return;
    auto* part =
        static_cast<PhysicsObject*>(sceneObjectCast(owner->findChildById(kTakenItemPart, SOT_PHYSICS), SOT_PHYSICS));
    if (!part)
        return;
    if (auto* sound =
            static_cast<SoundObject*>(sceneObjectCast(owner->findChildById(kTakenItemSound, SOT_SOUND), SOT_SOUND))) {
        sound->setEventName(definition->getAttributeAsString("CaptureSoundEvent").c_str());
        sound->play();
    }
    part->setMeshFileName("");
}

// Tripwires answer as a group: with two in the level and one of them held, both return true. Tools
// of other kinds answer for themselves.
bool ToolSystem::isAnyHeld() const
{
    if (!isHoldable())
        return false;
    if (m_kind == TK_TRIPWIRE) {
        for (ToolSystem* tool : lists().all)
            if (tool->m_kind == TK_TRIPWIRE && tool->isHeld())
                return true;
        return false;
    }
    return isHeld();
}

// Falls back to this tool's own class object when no placeable tool of the kind is held, so a
// result alone does not mean that something is held.
ClassObject* ToolSystem::findHeldOfSameKind() const
{
    if (isHoldable())
        for (ToolSystem* tool : lists().placeable)
            if (tool->m_kind == m_kind && tool->isHeld())
                return tool->getClassObject();
    return getClassObject();
}

// In a test level each tool counts as owned. Elsewhere the save must hold at least one under the
// definition path, and a missing save manager or path means not owned.
bool ToolSystem::isOwned() const
{
    if (m_testLevel)
        return true;
    LevelManager* levels = levelInfoManager();
    SaveManager* saves = levels ? levels->getSaveManager() : nullptr;
    return saves && !m_definitionPath.empty() && saves->getInventoryCount(m_definitionPath.c_str()) > 0;
}

// One tagged part is enough. Parts whose handle no longer gives an object are skipped.
bool ToolSystem::partsCarryTag(s32 tagId) const
{
    for (const SceneObjectHandle& part : m_toolParts)
        if (SceneObject* object = part.get(); object && object->hasTag(tagId))
            return true;
    return false;
}

bool ToolSystem::isOnFire() const { return partsCarryTag(m_onFireTag); }

bool ToolSystem::isFrozen() const { return partsCarryTag(m_frozenTag); }

void ToolSystem::setOutline(video::SColor color)
{
    ClassObject* owner = getClassObject();
    if (!owner)
        return;
    PlayerObject* holder = player();
    // A fully transparent colour asks to remove the outline, but the tool the player has selected
    // falls back to its highlight instead.
    if (color.getAlpha() == 0 && holder && holder->getSelectedTool() == owner)
        color = video::SColor(kHighlightColor);
    std::vector<SceneObject*> parts;
    collectOwnObjects(SOT_PHYSICS, parts);
    for (SceneObject* part : parts)
        if (part->hasTag(m_toolTag))
            static_cast<PhysicsObject*>(part)->setHighlightColor(color);
}

// Unlike setOutline(), this ignores the player's selection: false writes colour 0, fully
// transparent, even on the selected tool.
void ToolSystem::setHighlighted(bool highlighted)
{
    ClassObject* owner = getClassObject();
    if (!owner)
        return;
    std::vector<SceneObject*> parts;
    collectOwnObjects(SOT_PHYSICS, parts);
    for (SceneObject* part : parts)
        if (part->hasTag(m_toolTag))
            static_cast<PhysicsObject*>(part)->setHighlightColor(video::SColor(highlighted ? kHighlightColor : 0));
}

// Stays silent when the class object, its definition, the sound manager or the attribute is
// missing. The position goes on as given, null included.
void ToolSystem::playDefinitionSound(const c8* attributeName, const core::vector3df* position) const
{
    ClassObject* owner = getClassObject();
    io::IAttributes* definition = owner ? owner->getDefinitionAttributes() : nullptr;
    SoundManager* sound = SoundManager::getInstance();
    if (!definition || !sound)
        return;
    const core::stringc name = definition->getAttributeAsString(attributeName);
    if (!name.empty())
        sound->playEvent(name.c_str(), position);
}

void ToolSystem::playHoldSound() { playDefinitionSound("SoundToolHold", nullptr); }

void ToolSystem::setPlaceable(bool placeable)
{
    // Also keeps the tool from being entered twice, since the flag and the place in the list
    // change together.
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
    // With A, B, C and D made in that order and A and D placeable, adding C finds D as the first
    // later tool and gives A, C, D. If no later tool is found, this appends.
    list.insert(position, this);
}

// Looks in the cache first and searches the class only once per id. A failed search is stored too,
// so an object added later is not found until reset(). The type is not part of the key; it is
// checked on each return.
SceneObject* ToolSystem::prefabObject(s32 id, s32 type) const
{
    // The cache is shared with variable(), whose entries carry a name; the empty name marks those
    // stored by id.
    for (const CachedObject& cached : m_prefabObjects)
        if (cached.id == id && cached.name.empty())
            return sceneObjectCast(cached.object.get(), type);
    ClassObject* owner = getClassObject();
    if (!owner)
        return nullptr;
    CachedObject cached;
    cached.id = id;
    cached.object.set(owner->findChildById(id, 0));
    m_prefabObjects.push_back(cached);
    return sceneObjectCast(m_prefabObjects.back().object.get(), type);
}

// Works like prefabObject() but with the name as key. A name that is not found is remembered as
// well, until reset().
VariableObject* ToolSystem::variable(const c8* name) const
{
    for (const CachedObject& cached : m_prefabObjects)
        if (!cached.name.empty() && cached.name == name)
            return static_cast<VariableObject*>(sceneObjectCast(cached.object.get(), SOT_VARIABLE));
    ClassObject* owner = getClassObject();
    if (!owner)
        return nullptr;
    CachedObject cached;
    cached.name = name;
    cached.object.set(findVariableObject(owner, name));
    m_prefabObjects.push_back(cached);
    return static_cast<VariableObject*>(sceneObjectCast(m_prefabObjects.back().object.get(), SOT_VARIABLE));
}

f32 ToolSystem::objectFloat(s32 id) const
{
    return readVariableFloat(static_cast<VariableObject*>(prefabObject(id, SOT_VARIABLE)));
}

// Any value other than zero counts as set.
bool ToolSystem::isVariableSet(const c8* name) const { return readVariableFloat(variable(name)) != 0.f; }

// A trigger that the class does not have counts as not met, so the queries built on this answer
// false for it.
bool ToolSystem::isTriggerMet(s32 id) const
{
    auto* trigger = static_cast<TriggerObject*>(prefabObject(id, SOT_TRIGGER));
    return trigger && trigger->isConditionMet();
}

void ToolSystem::runTrigger(s32 id) const
{
    if (auto* trigger = static_cast<TriggerObject*>(prefabObject(id, SOT_TRIGGER)))
        trigger->runTrigger();
}

// Slingshots and hookshots are never reported as held, whatever their "TrapHeld" says, because
// isHeld() asks here first. TK_OTHER counts as holdable.
bool ToolSystem::isHoldable() const { return m_kind != TK_SLINGSHOT && m_kind != TK_HOOKSHOT; }

bool ToolSystem::isHeld() const { return isHoldable() && isVariableSet("TrapHeld"); }

// A duplicate is never active, even with its variable set, which also keeps it from firing or
// being armed.
bool ToolSystem::isActive() const { return !m_duplicate && isVariableSet("TrapActive"); }

bool ToolSystem::isBroken() const { return isVariableSet("IsTrapBroken"); }

bool ToolSystem::isOpen() const { return isVariableSet("IsTrapOpen"); }

bool ToolSystem::isBusy() const { return isTriggerMet(14); }

// Needs a tool in play, its button down and its trigger met. The ball fires with the primary
// button, the tripwire and launch pad with the secondary; other kinds, such as the snap trap,
// always get false here.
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

// Records the break twice: in the class's variable, which isBroken() reads, and in the tool's own
// flag, which holds even if the class lacks that variable.
void ToolSystem::markBroken()
{
    setVariable("IsTrapBroken", 1.f);
    m_brokenReported = true;
}

bool ToolSystem::isTripwireArmed() const
{
    return m_kind == TK_TRIPWIRE && !m_duplicate && isActive() && !isBroken() && !isHeld() && isTriggerMet(7);
}

// Not the opposite of isTripwireArmed(): tools of other kinds and wires that are out of play count
// as idle, and for the rest a separate trigger decides.
bool ToolSystem::isTripwireIdle() const
{
    if (m_kind != TK_TRIPWIRE || m_duplicate || !isActive() || isBroken() || isHeld())
        return true;
    return isTriggerMet(1014);
}

bool ToolSystem::isDestroyable() const { return objectFloat(kDestroyableObjectId) != 0.f; }

// Goes only by the tool's own flags, while getStatusIcon() also reads "IsTrapBroken".
video::ITexture* ToolSystem::getBrokenIcon() const
{
    return m_breakingStarted || m_brokenReported ? m_brokenSticker : nullptr;
}

video::SColor ToolSystem::getStickerColor() const
{
    return m_sticker ? TimerSticker::stageColor(m_sticker->getStage()) : video::SColor(255, 255, 255, 255);
}

// Const because it changes the variable object and not the tool. A name the class does not have is
// ignored.
void ToolSystem::setVariable(const c8* name, f32 value) const
{
    if (VariableObject* found = variable(name))
        found->setValue(value);
}

// These return the live lists, not copies. Making or destroying a tool, or changing its placeable
// flag, during a loop over them can invalidate the iterators.
const std::vector<ToolSystem*>& getAllTools() { return lists().all; }
const std::vector<ToolSystem*>& getPlaceableTools() { return lists().placeable; }
const std::vector<ToolSystem*>& getToolCycleList() { return lists().cycle; }

ToolSystem* findToolSystem(SceneObject* classObject)
{
    // Without this test, null would match a tool whose own class object is null.
    if (!classObject)
        return nullptr;
    for (ToolSystem* tool : lists().all)
        if (static_cast<SceneObject*>(tool->getClassObject()) == classObject)
            return tool;
    return nullptr;
}

// Searches in creation order, so with several tools of a kind the first one made is returned.
ToolSystem* findToolSystemByKind(s32 kind)
{
    for (ToolSystem* tool : lists().all)
        if (tool->getKind() == kind)
            return tool;
    return nullptr;
}

// Counts in the placeable list, while getToolSystem() counts in the cycle, so an index for one
// must not be used with the other.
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

// Slot 0 becomes 1 and slot 5 becomes 0; a slot outside 0 to 5 gives -1. unmapToolSlot() holds the
// exact inverse, so both tables must be changed together.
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

// Makes one pass over the list per kind, so tools of the same kind keep their order. The kinds are
// sorted by their enum values, from TK_SNAP_TRAP to TK_TRIPWIRE.
void sortToolCycleList()
{
    ToolLists& l = lists();
    std::vector<ToolSystem*> sorted;
    sorted.reserve(l.cycle.size());
    for (s32 kind = TK_SNAP_TRAP; kind <= TK_TRIPWIRE; ++kind)
        for (ToolSystem* tool : l.cycle)
            if (tool->getKind() == kind)
                sorted.push_back(tool);
    // Picks up the kinds outside that range; without this pass they would drop out of the cycle at
    // the swap.
    for (ToolSystem* tool : l.cycle)
        if (tool->getKind() < TK_SNAP_TRAP || tool->getKind() > TK_TRIPWIRE)
            sorted.push_back(tool);
    l.cycle.swap(sorted);

    // A tripwire placed before the launch pad among their siblings moves to just after it.
    ToolSystem* pad = findToolSystemByKind(TK_LAUNCH_PAD);
    ToolSystem* wire = findToolSystemByKind(TK_TRIPWIRE);
    ClassObject* padClass = pad ? pad->getClassObject() : nullptr;
    ClassObject* wireClass = wire ? wire->getClassObject() : nullptr;
    if (padClass && wireClass && wireClass->getParent() && wireClass->getParent() == padClass->getParent()) {
        // Both indexes are taken before the move. With the wire at 1 and the pad at 3, removing
        // the wire shifts the pad to 2, so index 3 is the place right after it. A negative wire
        // index skips the move.
        const int wireIndex = getChildIndex(wireClass);
        const int padIndex = getChildIndex(padClass);
        if (wireIndex >= 0 && wireIndex < padIndex)
            wireClass->setParentAt(wireClass->getParent(), padIndex);
    }
    // updateIndicator() places a tool's slot by its index, so the indexes must match the new
    // order.
    for (size_t i = 0; i < l.cycle.size(); ++i)
        l.cycle[i]->setCycleIndex(static_cast<s32>(i));
}
