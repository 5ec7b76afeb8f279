// The player's equipment: the tool classes and lure slots found at each level load, and the
// selection of a tool and of a lure slot.

#include "gameplay/PlayerObject.h"

#include "animators/ParentToObjectAnimator.h"
#include "animators/RotateTowardsAnimator.h"
#include "characters/CharacterProfile.h"
#include "characters/CharacterStates.h"
#include "content/scene/DefinitionCache.h"
#include "core/attributes/AttributeSet.h"
#include "core/util/FileUtils.h"
#include "core/util/MathUtils.h"
#include "gameplay/PlayerAccess.h"
#include "gameplay/PlayerSaveKeys.h"
#include "gameplay/PlayerServices.h"
#include "gameplay/ToolSystem.h"
#include "levels/LevelInfo.h"
#include "levels/LevelManager.h"
#include "levels/SaveManager.h"
#include "physics/PhysicsObject.h"
#include "scene/ClassObject.h"
#include "scene/SceneObjectTypes.h"
#include "scene/VariableObject.h"
#include "sound/SoundManager.h"
#include "triggers/Action.h"
#include "triggers/ClassVariables.h"
#include "triggers/TriggerEventObject.h"

#include <IFileSystem.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>

#include <algorithm>
#include <cmath>

using namespace irr;

namespace {

constexpr s32 kMaxEquipmentEntries = 100;
constexpr s32 kCycleSound = 52;
constexpr const char* kSuperSaucePath = "Content/Definitions/Tools/Sauce_SuperSauce.xml";
constexpr u32 kDefaultLureColor = 0xFF62A7CFu; // alpha 255, red 98, green 167, blue 207
constexpr s32 kLoadedLureId = 610;
constexpr const char* kRockLurePath = "Content/Levels/Tools/Rock.irr";
constexpr f32 kPutAwayBlend = 0.4f;

// "Name1", "Name2", ... up to the first empty or missing one.
void readNumberedPaths(io::IAttributes* source, const c8* prefix, core::array<core::stringc>& out)
{
    for (s32 n = 1; n <= kMaxEquipmentEntries; ++n) {
        const core::stringc name = core::stringc(prefix) + core::stringc(n);
        if (!source->existsAttribute(name.c_str()))
            return;
        const core::stringc text = source->getAttributeAsString(name.c_str());
        if (text.empty())
            return;
        out.push_back(text);
    }
}

// Every trigger event below the node, nested classes included.
void prepareTriggerActions(scene::ISceneNode* node)
{
    for (scene::ISceneNode* child : node->getChildren()) {
        if (SceneObject* event = sceneObjectCast(child, SOT_TRIGGER_EVENT))
            if (Action* action = static_cast<TriggerEventObject*>(event)->getAction())
                action->prepare();
        prepareTriggerActions(child);
    }
}

// A missing tool, definition or attribute counts as false.
bool definitionFlag(ClassObject* tool, const c8* name)
{
    io::IAttributes* definition = tool ? tool->getDefinitionAttributes() : nullptr;
    return definition && definition->existsAttribute(name) && definition->getAttributeAsBool(name);
}

} // namespace

// ---- finding the equipment ----------------------------------------------------------------------

void PlayerObject::findToolClasses()
{
    // Each kind keeps the last class that matches it; a kind without a match keeps its value.
    for (ClassObject* classObject : ClassObject::getLiveClasses()) {
        // The order of the tests matters: "Levels/Class_ToolManager" also contains "ToolManager",
        // so the longer text must be tried first or the main manager would land in the fallback
        // handle. find gives -1 for no match, so a match at position 0 counts.
        const core::stringc& path = classObject->getFileName();
        if (path.find("Levels/Class_ToolManager") >= 0)
            m_toolManagerClass.set(classObject);
        else if (path.find("ToolManager") >= 0)
            m_fallbackToolManagerClass.set(classObject);
        else if (path.find("LureSystem") >= 0)
            m_lureSystemClass.set(classObject);
        else if (path.find("ZorbsScope") >= 0)
            m_scopeClass.set(classObject);
    }
}

// Works in two halves: it rebuilds the lure tables, one row per slot, and then creates a class
// object for each tool path that the level does not already supply.
void PlayerObject::loadToolDefinitions()
{
    ClassObject* toolManager = getToolManagerClass();
    io::IAttributes* data = getDefinitionAttributes();
    const core::stringc dataPath = getDefinitionPath();
    core::array<core::stringc> toolPaths;
    m_lurePaths.clear();
    if (toolManager && data) {
        readNumberedPaths(data, "ToolPath", toolPaths);
        readNumberedPaths(data, "LurePath", m_lurePaths);
    }
    LevelManager* levels = levelInfoManager();
    // A level whose path contains "FinalBattle" gets exactly one slot, whatever the player
    // definition lists. The test follows the reading, so it also applies when there was no tool
    // manager to read for.
    if (levels && levels->getLevelPath().find("FinalBattle") >= 0) {
        m_lurePaths.clear();
        m_lurePaths.push_back(kSuperSaucePath);
    }

    // The lure tables are parallel and share the slot as index, so they are emptied together and
    // refilled row by row below.
    m_lureDefinitions.clear();
    m_lureCounts.clear();
    m_lureUnlocked.clear();
    m_lureCountVariables.clear();
    m_lurePreviewPaths.clear();
    m_lureHudIcons.clear();
    m_lureColors.clear();
    if (!m_saveKeys)
        m_saveKeys.reset(new SaveKeys);
    m_saveKeys->lureSaveNames.clear();

    DefinitionCache* cache = playerDefinitions();
    SaveManager* saveManager = playerSaves();
    video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : nullptr;
    for (u32 i = 0; i < m_lurePaths.size(); ++i) {
        // The whole row is added with defaults first. The early continues below can then leave a
        // slot half filled without shifting the slots after it.
        m_lureDefinitions.push_back(nullptr);
        m_lureCounts.push_back(0);
        m_lureUnlocked.push_back(0);
        m_lureCountVariables.push_back("");
        m_lurePreviewPaths.push_back("");
        m_lureHudIcons.push_back(nullptr);
        m_lureColors.push_back(video::SColor(0));
        m_saveKeys->lureSaveNames.emplace_back("");

        // Attribute numbers start at 1, so slot 0 is checked under the name LurePath1.
        const core::stringc name = core::stringc("LurePath") + core::stringc(i + 1);
        if (!isAllowedContentPath(m_lurePaths[i].c_str(), dataPath.c_str(), name.c_str())) {
            // The slot stays, empty: nothing of the refused path is read or saved.
            m_lurePaths[i] = "";
            continue;
        }
        Definition* definition = cache ? cache->getByName(m_lurePaths[i].c_str()) : nullptr;
        // A slot without a definition keeps its path and the defaults in the other tables.
        if (!definition || !definition->attributes)
            continue;
        AttributeSet* attributes = definition->attributes;
        m_lureDefinitions[i] = definition;
        core::stringc preview = attributes->getAttributeAsString(m_toolPreviewAttribute.c_str());
        if (isAllowedContentPath(preview.c_str(), definition->path.c_str(), m_toolPreviewAttribute.c_str()))
            m_lurePreviewPaths[i] = preview;
        m_lureCountVariables[i] = attributes->getAttributeAsString("PlayerCountVariable");
        const core::stringc icon = attributes->getAttributeAsString("HudIcon1");
        if (driver && !icon.empty() && isAllowedContentPath(icon.c_str(), definition->path.c_str(), "HudIcon1"))
            m_lureHudIcons[i] = driver->getTexture(core::stringw(icon).c_str());
        if (attributes->existsAttribute("Color"))
            m_lureColors[i] = video::SColor(packDefinitionColor(attributes->getAttributeAsColorf("Color"), true));
        // Being captured in the save is what unlocks a slot here; onInventoryChanged unlocks one
        // later when its item's count changes.
        m_lureUnlocked[i] = saveManager && saveManager->isCaptured(m_lurePaths[i].c_str()) ? 1 : 0;
        m_saveKeys->lureSaveNames[i].name = m_lurePaths[i];
        // The carried count lives in a variable of the tool manager class, named by the lure's
        // definition. Without the manager, the name or the variable, the count stays 0.
        if (toolManager && !m_lureCountVariables[i].empty())
            if (VariableObject* variable = toolManager->findVariable(m_lureCountVariables[i].c_str()))
                m_lureCounts[i] = saturateToS32(variable->getValue());
    }

    // The lure tables are complete at this point; only the creation of tools needs the manager and
    // the definition.
    if (!toolManager || !data)
        return;
    // Classes already in the level stand for their entries: equal entries need equal numbers
    // of classes.
    std::vector<ClassObject*> present = ClassObject::getLiveClasses();
    scene::ISceneManager* manager = SceneManager;
    io::IFileSystem* files = manager ? manager->getFileSystem() : nullptr;
    if (!files)
        return;
    // The absolute position is a stored value, so it is brought up to date before it is read as
    // the origin for the new tools.
    updateAbsolutePosition();
    const core::vector3df origin = getAbsolutePosition();
    for (u32 i = 0; i < toolPaths.size(); ++i) {
        const core::stringc name = core::stringc("ToolPath") + core::stringc(i + 1);
        if (!isAllowedContentPath(toolPaths[i].c_str(), dataPath.c_str(), name.c_str()))
            continue;
        auto found = std::find_if(present.begin(), present.end(),
                                  [&](ClassObject* cls) { return cls->getFileName() == toolPaths[i]; });
        // Each match is used up. With two equal entries and one such class in the level, the first
        // entry takes the class and the second finds none and creates its own.
        if (found != present.end()) {
            present.erase(found);
            continue;
        }
        auto* tool = new ClassObject(manager->getRootSceneNode(), manager, -1);
        // New tools are stacked 10 units apart above the player by list index: the third entry (i
        // = 2) stands 20 units up, even if an earlier entry was skipped.
        tool->setPosition(origin + core::vector3df(0.0f, 10.0f * static_cast<f32>(i), 0.0f));
        tool->setIsDebugObject(true);
        io::IAttributes* attributes = files->createEmptyAttributes(manager->getVideoDriver());
        // The tool's own values are written out first, then two of them are replaced and the set
        // is read back, so the other attributes return as they were.
        tool->serializeAttributes(attributes);
        attributes->setAttribute("SubLevelFileName", toolPaths[i].c_str());
        attributes->setAttribute("AllowOutliers", false);
        tool->deserializeAttributes(attributes);
        attributes->drop();
        tool->rebuildRegistry();
        // Only classes created here are added, not those found in the level; resetPlaceableTools
        // tells the two apart by this list.
        m_toolClasses.emplace_back();
        m_toolClasses.back().set(tool);
        // The root scene node holds its own reference to the child, so the one from new is given
        // up here.
        tool->drop();
    }
}

// Puts the placeable tools away and then disables the player's own class and both tool manager
// classes. Tools listed in m_toolClasses are also prepared and reset; a tool from the level is
// only put away.
void PlayerObject::resetPlaceableTools()
{
    sortToolCycleList();
    const std::vector<ToolSystem*> placeable = getPlaceableTools();
    for (ToolSystem* tool : placeable) {
        ClassObject* toolClass = tool->getClassObject();
        if (!toolClass)
            continue;
        const bool own =
            std::any_of(m_toolClasses.begin(), m_toolClasses.end(),
                        [toolClass](const SceneObjectHandle& handle) { return handle.get() == toolClass; });
        if (own) {
            prepareTriggerActions(toolClass);
            tool->reset();
            // Follows the reset, so the held and hidden state set here is the one that remains.
            holdPlaceable(toolClass);
        } else if (tool->isOwned() && !m_testLevel) {
            // A level tool that is not owned stays as the level placed it, and in a test level so
            // does an owned one.
            holdPlaceable(toolClass);
        }
    }
    // Their contents come from their own files again at the next load.
    if (ClassObject* own = getPlayerClass())
        own->setEnabled(false);
    if (ClassObject* tools = getToolManagerClass())
        tools->setEnabled(false);
    if (auto* fallback = static_cast<ClassObject*>(sceneObjectCast(m_fallbackToolManagerClass.get(), SOT_CLASS)))
        fallback->setEnabled(false);
}

// ---- lure-slot queries --------------------------------------------------------------------------

namespace {

// The range test for the slot lookups below. The sign is checked before the cast to unsigned; slot
// 3 of size 3 fails, and an empty table accepts no slot.
bool validSlot(s32 slot, u32 size) { return slot >= 0 && static_cast<u32>(slot) < size; }

} // namespace

s32 PlayerObject::getLureCount(s32 slot) const { return validSlot(slot, m_lureCounts.size()) ? m_lureCounts[slot] : 0; }

video::ITexture* PlayerObject::getLureSlotIcon(s32 slot) const
{
    return validSlot(slot, m_lureHudIcons.size()) ? m_lureHudIcons[slot] : nullptr;
}

// Reads the colour from the definition at each call instead of using m_lureColors, which was
// packed with the other value of the flag. The two results are therefore not interchangeable.
u32 PlayerObject::getLureColor(s32 slot) const
{
    if (!validSlot(slot, m_lureDefinitions.size()) || !m_lureDefinitions[slot] || !m_lureDefinitions[slot]->attributes)
        return kDefaultLureColor;
    return packDefinitionColor(m_lureDefinitions[slot]->attributes->getAttributeAsColorf("Color"), false);
}

const wchar_t* PlayerObject::getLureName(s32 slot) const
{
    // One shared text, valid until the next call.
    static core::stringw name;
    // Cleared first, so that a bad slot or a missing definition gives an empty text and not the
    // name from the call before.
    name = L"";
    if (validSlot(slot, m_lureDefinitions.size()) && m_lureDefinitions[slot] && m_lureDefinitions[slot]->attributes)
        name = m_lureDefinitions[slot]->attributes->getAttributeAsStringW("FirstName");
    return name.c_str();
}

video::ITexture* PlayerObject::getSelectedLureIcon() const
{
    // selectLureSlot stores its argument without a range check, so the selected slot is tested
    // here before it is used as an index.
    const s32 slot = m_selectedLureSlot;
    if (!validSlot(slot, m_lureHudIcons.size()) || !validSlot(slot, m_lureCounts.size()))
        return nullptr;
    // An unlocked slot shows its icon even with none carried; a locked one shows it only while its
    // count is not 0.
    if (isLureSlotUnlocked(slot) || m_lureCounts[slot] != 0)
        return m_lureHudIcons[slot];
    return nullptr;
}

// This query can write to the save: a lure that is carried but not yet captured is marked
// captured, so the slot still counts as owned after the last one is used.
bool PlayerObject::isLureSlotOwned(s32 slot)
{
    if (!m_saveKeys || !validSlot(slot, static_cast<u32>(m_saveKeys->lureSaveNames.size())))
        return false;
    const core::stringc& name = m_saveKeys->lureSaveNames[slot].name;
    SaveManager* saveManager = playerSaves();
    if (name.empty() || !saveManager)
        return false;
    if (saveManager->isCaptured(name.c_str()))
        return true;
    if (getLureCount(slot) == 0)
        return false;
    saveManager->setCaptured(name.c_str());
    return true;
}

// Steps from the selected slot to the next owned one and selects it. With 4 slots, start 2,
// direction 1 and wrap on, it tries 3, 0 and 1, and gives up on meeting 2 again.
void PlayerObject::cycleLureSlot(s32 direction, bool wrap)
{
    const s32 count = static_cast<s32>(m_lureCounts.size());
    if (count == 0 || direction == 0)
        return;
    const s32 step = direction > 0 ? 1 : -1;
    const s32 start = m_selectedLureSlot;
    s32 slot = start;
    // One pass over the slots at most: a start outside them is never met again.
    for (s32 visited = 0; visited < count; ++visited) {
        slot += step;
        if (slot >= count || slot < 0) {
            if (!wrap)
                return;
            // Leaving by the upper end continues at slot 0, leaving by the lower end at the last
            // slot.
            slot = slot >= count ? 0 : count - 1;
        }
        // Back at the start means no other slot is owned, so the selection stays and no sound
        // plays. With a single slot this happens on the first step.
        if (slot == start)
            return;
        if (isLureSlotOwned(slot)) {
            selectLureSlot(slot);
            playPlayerUiSound(kCycleSound);
            return;
        }
    }
}

const core::stringc& PlayerObject::getLurePath(s32 slot) const
{
    // The function returns a reference, so the empty result must be an object that outlives the
    // call.
    static const core::stringc empty;
    return validSlot(slot, m_lurePaths.size()) ? m_lurePaths[slot] : empty;
}

bool PlayerObject::isLureSlotUnlocked(s32 slot) const
{
    return validSlot(slot, m_lureUnlocked.size()) && m_lureUnlocked[slot] != 0;
}

// ---- tool selection -----------------------------------------------------------------------------

void PlayerObject::equipTool(ClassObject* tool)
{
    ClassObject* toolManager = getToolManagerClass();
    // The class variable is required: without it the function leaves before it changes anything,
    // so the handle and the variable cannot disagree.
    VariableObject* selectedVariable = toolManager ? toolManager->findVariable("SelectedTool") : nullptr;
    if (!selectedVariable)
        return;
    // Done while the old selection still stands, because m_selectedTool is overwritten below.
    if (ToolSystem* current = getSelectedToolSystem())
        current->setHighlighted(false);
    // Every tool in the cycle is switched off here, and the new one alone is switched on at the
    // end, so at most one of them stays active.
    for (ToolSystem* cycled : getToolCycleList())
        setVariableFloat(cycled->getClassObject(), "TrapActive", 0.0f);

    ClassObject* selected = getSelectedTool();
    // False when the same tool is chosen again and also when nothing was selected before. In both
    // cases the previous tool, the arms and the crosshair are left alone.
    const bool changed = tool != selected && selected;
    if (changed)
        m_previousTool.set(selected);
    m_selectedTool.set(tool);
    ToolSystem* system = findToolSystem(tool);
    if (!system || !system->isHeld())
        m_placing = false;

    // The object form gives a tool made at level load (it has no id yet) one, so that the
    // reference names it and the next tick's read of the variable finds it again.
    selectedVariable->setObjectValue(tool);

    const PlayerServices& services = playerServices();
    if (changed) {
        // A change to something without a tool system, such as a null tool, puts the hands away
        // with a blend of 0.4.
        if (!system) {
            setArmsState(0);
            playArmsIdle(kPutAwayBlend);
        } else if (tool != m_previousTool.get() && services.hasHud && services.hasHud() && services.setCrosshairToolIcon) {
            ToolSystem* held = getToolSystem(getHeldToolIndex());
            // Without a held tool the icon is null.
            services.setCrosshairToolIcon(held ? held->getSlotIcon() : nullptr);
        }
    }
    // What follows configures the new tool's aiming, which depends on its kind.
    if (!system)
        return;
    system->setHighlighted(true);
    if (ParentToObjectAnimator* aim = m_aimFollower) {
        const s32 kind = system->getKind();
        const bool placed = kind == TK_SNAP_TRAP || kind == TK_LAUNCH_PAD || kind == TK_TRIPWIRE;
        aim->raycastMaxDistance = kind == TK_LAUNCH_PAD ? 24.0f : 20.0f;
        aim->raycastRadius = kind == TK_LAUNCH_PAD ? 6.5f : 2.5f;
        // Exactly one source of rotation is used: placed kinds take the parent's rotation and the
        // rotator is off, while other kinds leave rotation to the rotator.
        aim->useParentRotation = placed;
        if (m_aimRotator)
            m_aimRotator->setEnabled(!placed);
        aim->raycastMoveToFloor = kind != TK_TRIPWIRE;
        // The limits read as tripwire 180, the other two placed kinds 45, everything else 60.
        aim->setMaxSlopeAngle(kind == TK_TRIPWIRE ? 180.0f : placed ? 45.0f : 60.0f);
        const bool tripwire = kind == TK_TRIPWIRE;
        // The follower is shared by all tools, so these three expressions are written for every
        // kind. Otherwise a tripwire's filters would carry over to the tool chosen after it.
        aim->ignoreTagExpression = tripwire ? m_placementTags.c_str() : "";
        aim->validHitExpression = tripwire ? m_noAttachTags.c_str() : "";
        aim->uprightAttachExpression = tripwire ? "AttachUpright" : "";
        // Pads and wires rest where the ray meets; everything else settles into the ground,
        // and a wire also drops to the floor under it.
        aim->settleInGeometry = !(kind == TK_LAUNCH_PAD || tripwire);
        if (tripwire)
            aim->dropToFloor = true;
    }
    setVariableFloat(tool, "TrapActive", 1.0f);
}

void PlayerObject::playArmsIdle(f32 blendSeconds)
{
    // The shared profile entry's blend is replaced for this one change only.
    auto* rig = static_cast<CharacterObject*>(sceneObjectCast(m_armsRig.get(), SOT_CHARACTER));
    auto* idle = rig ? const_cast<ProfileAnimation*>(rig->findProfileAnimation("Idle")) : nullptr;
    // The profile entry is shared, so its own blend time is kept here and put back after the
    // change; otherwise every later idle would use the temporary one.
    const f32 kept = idle ? idle->blendTime : 0.0f;
    if (idle)
        idle->blendTime = blendSeconds;
    setArmsAnimation(CS_STOPPED, "Idle");
    if (idle)
        idle->blendTime = kept;
}

void PlayerObject::equipToolByIndex(s32 index) { equipTool(getToolObject(index)); }

// The match is exact and respects case, unlike selectLureByName. The first match wins, and without
// one the selection does not change.
void PlayerObject::equipToolByName(const c8* classPath)
{
    const core::stringc path = classPath ? classPath : "";
    for (ToolSystem* tool : getToolCycleList())
        if (ClassObject* toolClass = tool->getClassObject(); toolClass && toolClass->getFileName() == path) {
            equipTool(toolClass);
            return;
        }
}

// The put-away state of a placeable tool: marked as held, not active, without collision and not
// drawn. Other tools are left untouched.
void PlayerObject::holdPlaceable(ClassObject* tool)
{
    // This also turns away a null tool, which the calls below would dereference.
    if (!definitionFlag(tool, "Placeable"))
        return;
    setVariableFloat(tool, "TrapHeld", 1.0f);
    setVariableFloat(tool, "TrapActive", 0.0f);
    tool->setClassCollision(false);
    tool->setClassShown(false);
    tool->setVisible(false);
}

void PlayerObject::selectLureSlot(s32 slot)
{
    if (slot == m_selectedLureSlot)
        return;
    // Stored before the refresh, because refreshLureModel takes the slot from this member and not
    // from an argument.
    m_selectedLureSlot = slot;
    refreshLureModel();
    const PlayerServices& services = playerServices();
    if (!services.hasHud || !services.hasHud() || !validSlot(slot, m_lureCounts.size()))
        return;
    if (services.setLureCount)
        services.setLureCount(m_lureCounts[slot]);
    if (services.setLureSlotIcon) {
        // An unlocked slot keeps its icon at count 0, so the HUD can show an empty lure; a locked
        // and empty slot shows none.
        const bool shown = isLureSlotUnlocked(slot) || m_lureCounts[slot] > 0;
        services.setLureSlotIcon(shown ? getLureSlotIcon(slot) : nullptr, 0);
    }
}

// Finds the first slot with this path, ignoring case, and selects it. Slots whose path was refused
// hold an empty path and are skipped; an unknown path changes nothing.
void PlayerObject::selectLureByName(const c8* definitionPath)
{
    if (!definitionPath)
        return;
    const core::stringc wanted = definitionPath;
    for (u32 i = 0; i < m_lurePaths.size(); ++i)
        if (!m_lurePaths[i].empty() && m_lurePaths[i].equals_ignore_case(wanted)) {
            // No HUD update: the caller refreshes the counter itself.
            if (static_cast<s32>(i) != m_selectedLureSlot) {
                m_selectedLureSlot = static_cast<s32>(i);
                refreshLureModel();
            }
            return;
        }
}

// Makes the lure model in the tool manager match the selected slot: its mesh, scale and textures.
// Call it after the slot or its count changes.
void PlayerObject::refreshLureModel()
{
    ClassObject* toolManager = getToolManagerClass();
    if (!toolManager)
        return;
    auto* loaded = static_cast<PhysicsObject*>(sceneObjectCast(toolManager->findChildById(kLoadedLureId, 0), SOT_PHYSICS));
    if (!loaded)
        return;
    // The full size is restored first, since a rock shown before would have left the model at half
    // size.
    loaded->setScale(core::vector3df(1.0f, 1.0f, 1.0f));
    const s32 slot = m_selectedLureSlot;
    if (validSlot(slot, m_lurePaths.size())) {
        const bool stocked = validSlot(slot, m_lureCounts.size()) && m_lureCounts[slot] > 0;
        // With none carried the mesh name is empty, so no preview mesh is set.
        loaded->setMeshFileName(stocked && validSlot(slot, m_lurePreviewPaths.size()) ? m_lurePreviewPaths[slot].c_str()
                                                                                     : "");
        // Updated even when the count is 0. For a slot outside the table the last path remains,
        // and the rock test below uses that.
        m_selectedLurePath = m_lurePaths[slot];
    }
    // A rock sits in the sling at half size.
    if (m_selectedLurePath == kRockLurePath)
        loaded->setScale(core::vector3df(0.5f, 0.5f, 0.5f));
    loaded->reloadMaterialTexturesDefault();
}

// Copies the counts from the tool manager's variables into the slots. A slot without a variable
// name, or whose variable is not found, keeps its last count.
void PlayerObject::readLureCounts()
{
    ClassObject* toolManager = getToolManagerClass();
    if (!toolManager)
        return;
    for (u32 i = 0; i < m_lureCounts.size() && i < m_lureCountVariables.size(); ++i) {
        if (m_lureCountVariables[i].empty())
            continue;
        if (VariableObject* variable = toolManager->findVariable(m_lureCountVariables[i].c_str()))
            m_lureCounts[i] = saturateToS32(variable->getValue());
    }
}
