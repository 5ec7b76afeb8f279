// The player's side of the save's inventory: reactions to count changes, the pack limit and
// the pack-full alert with its discard.

#include "gameplay/PlayerObject.h"

#include "content/scene/DefinitionCache.h"
#include "core/attributes/AttributeSet.h"
#include "core/util/FileUtils.h"
#include "gameplay/PackDiscard.h"
#include "gameplay/PlayerAccess.h"
#include "gameplay/PlayerSaveKeys.h"
#include "gameplay/PlayerServices.h"
#include "gameplay/ToolSystem.h"
#include "gui/DialogBox.h"
#include "gui/DiscardConfirmation.h"
#include "gui/GUIScreen.h"
#include "gui/InventoryDialogBox.h"
#include "gui/ScreenManager.h"
#include "levels/CreatureList.h"
#include "levels/LevelInfo.h"
#include "levels/LevelManager.h"
#include "levels/SaveFile.h"
#include "levels/SaveManager.h"
#include "scene/ClassObject.h"
#include "scene/SceneServices.h"
#include "sound/SoundManager.h"

#include <IAttributes.h>
#include <IGUIEnvironment.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>

#include <cmath>
#include <cstring>

using namespace irr;

namespace {

constexpr s32 kDiscardSound = 400;
// At this many creatures the pack no longer asks to let one go, nor keeps its snapshot.
constexpr s32 kPackCountCeiling = 100;

// "$Emoji" + the definition's file name without folder, extension and "_" + " " + its first name.
core::stringw pickupText(const char* path, AttributeSet* definition)
{
    // For "Content/Definitions/Tools/Sauce_SuperSauce.xml" the base name is "Sauce_SuperSauce",
    // and the result is "$EmojiSauceSuperSauce", a space and the definition's first name.
    core::stringw base = getFileBaseName(core::stringw(path));
    core::stringw joined;
    for (u32 i = 0; i < base.size(); ++i)
        if (base[i] != L'_')
            joined.append(base[i]);
    return core::stringw(L"$Emoji") + joined + L" " + definition->getAttributeAsStringW("FirstName");
}

// Searches depth first: a child is compared before its own children, and the first match ends the
// search. The element passed in is not compared itself.
gui::IGUIElement* findNamedBelow(gui::IGUIElement* element, const char* name, const ScreenManager* manager)
{
    if (!element)
        return nullptr;
    for (gui::IGUIElement* child : element->getChildren()) {
        auto* screen = dynamic_cast<GUIScreen*>(child);
        // A screen waiting to be deleted is skipped with everything below it, so that a dialog
        // already closed is not taken for an open one.
        if (screen && manager && manager->isDeferredDelete(screen))
            continue;
        if (std::strcmp(child->getName(), name) == 0)
            return child;
        if (gui::IGUIElement* found = findNamedBelow(child, name, manager))
            return found;
    }
    return nullptr;
}

// The alert's tiles go by definition name and count their marks down in what they are given;
// the snapshot goes by definition path and must still hold the pack as last seen when the alert
// opens again. So the alert gets a copy by name, with 0 for every creature the snapshot lacks.
void markUnseenCreatures(InventoryDialogBox* alert, io::IAttributes* snapshot)
{
    if (!snapshot)
        return;
    DefinitionCache* cache = playerDefinitions();
    AttributeSet seen;
    for (const DialogBoxOption& option : alert->getOptions()) {
        Definition* definition = cache ? cache->get(option.key) : nullptr;
        // Without a definition the option's key stands in for the name.
        const char* name = definition ? definition->name.c_str() : option.key.c_str();
        // Options that share a name add one entry, and the first of them supplies the number.
        if (!seen.existsAttribute(name))
            seen.addInt(name, snapshot->getAttributeAsInt(option.key.c_str()));
    }
    alert->markNewItems(&seen);
}

} // namespace

// Looks through the screen stacks from layer 0 upwards and then through the whole tree under the
// root element, so elements outside the stacks are found too. The result may be any GUI element,
// not just a screen.
gui::IGUIElement* findGuiElementNamed(const char* name)
{
    ScreenManager* manager = ScreenManager::getInstance();
    if (!manager || !name)
        return nullptr;
    for (int layer = 0; layer < ScreenManager::kLayerCount; ++layer)
        for (GUIScreen* screen : manager->getStack(layer)) {
            if (std::strcmp(screen->getName(), name) == 0)
                return screen;
            if (gui::IGUIElement* found = findNamedBelow(screen, name, manager))
                return found;
        }
    gui::IGUIEnvironment* environment = manager->getEnvironment();
    return environment ? findNamedBelow(environment->getRootGUIElement(), name, manager) : nullptr;
}

// ---- the inventory-changed handler ---------------------------------------------------------------

void PlayerObject::onInventoryChanged(const char* path, int change, int oldCount, int newCount)
{
    if (!path)
        return;
    DefinitionCache* cache = playerDefinitions();
    Definition* found = cache ? cache->get(path) : nullptr;
    AttributeSet* definition = found ? found->attributes : nullptr;
    const core::stringc item = path;

    if (item.find("Tools/") >= 0) {
        // A tool just taken appears in the hands (a test level shows it whatever the counts).
        if ((oldCount == 0 && newCount > 0) || m_testLevel) {
            const std::vector<ToolSystem*> placeable = getPlaceableTools();
            for (ToolSystem* tool : placeable)
                if (ClassObject* toolClass = tool->getClassObject();
                    toolClass && toolClass->getDefinitionPath() == item) {
                    toolClass->setVisible(true);
                    holdPlaceable(toolClass);
                }
        }
        // Any count other than 0 marks the item as captured. A return to 0 does not take the mark
        // away here.
        if (newCount != 0)
            if (SaveManager* saveManager = playerSaves())
                saveManager->setCaptured(path);
        for (u32 slot = 0; slot < m_lurePaths.size(); ++slot) {
            if (m_lurePaths[slot] != item)
                continue;
            const PlayerServices& services = playerServices();
            // The counter also appears when the count stays the same, but not when it falls: 3 to
            // 3 shows it, 3 to 2 does not.
            if (definition && services.hasHud && services.hasHud() && newCount >= oldCount
                && services.showPickupCounter) {
                video::ITexture* icon = nullptr;
                const core::stringc iconPath = definition->getAttributeAsString("HudIcon1");
                if (SceneManager && !iconPath.empty() && isAllowedContentPath(iconPath.c_str(), path, "HudIcon1"))
                    icon = SceneManager->getVideoDriver()->getTexture(core::stringw(iconPath).c_str());
                // A definition without a colour gives the value 0, the same default that
                // loadToolDefinitions puts in the slot.
                const video::SColor color =
                    definition->existsAttribute("Color")
                        ? video::SColor(packDefinitionColor(definition->getAttributeAsColorf("Color"), true))
                        : video::SColor(0);
                services.showPickupCounter(icon, pickupText(path, definition).c_str(), color, oldCount, newCount,
                                           definition->getAttributeAsInt("MaxCount"));
            }
            // Done whether or not the HUD showed the counter, so the slot is usable without a HUD.
            if (slot < m_lureUnlocked.size())
                m_lureUnlocked[slot] = 1;
            break;
        }
    }

    if (definition && definition->getAttributeAsString("Category") == "Archive")
        rumble(0.0f, 0.5f, 0.15f, 0.2f);

    const ToolSystem* selected = getSelectedToolSystem();
    if (selected && selected->getKind() == TK_SLINGSHOT) {
        // The count tested is the stored one, from before the update below. A selected slot that
        // was empty thus gives way to the sauce whose count has just changed.
        if (change != 0 && item.find("Sauce_") >= 0 && getLureCount(m_selectedLureSlot) == 0)
            selectLureByName(path);
        if (getToolManagerClass()) {
            // The counts come first, because the model shows its mesh only for a slot with a count
            // above 0.
            readLureCounts();
            refreshLureModel();
        }
    }

    if (item.find("Bugs/") >= 0)
        if (const SceneServices& services = sceneServices(); services.rerunChallengeChecks)
            services.rerunChallengeChecks(0);
}

// ---- small inventory queries -----------------------------------------------------------------

s32 PlayerObject::getPackLimit()
{
    // The keys are created on first use, here or in loadToolDefinitions, whichever runs first.
    if (!m_saveKeys)
        m_saveKeys.reset(new SaveKeys);
    SaveManager* saveManager = playerSaves();
    // The save's value wins; the member is used only when there is no save manager.
    return saveManager ? saveManager->getIntAttribute(SC_Save, m_saveKeys->packLimit) : m_inventoryLimit;
}

void PlayerObject::setInventoryLimit(s32 limit)
{
    if (!m_saveKeys)
        m_saveKeys.reset(new SaveKeys);
    // The limit goes to the save and to the member, so getPackLimit still has a value to return
    // when no save manager exists.
    if (SaveManager* saveManager = playerSaves())
        saveManager->setIntAttribute(SC_Save, m_saveKeys->packLimit, limit);
    m_inventoryLimit = limit;
}

void PlayerObject::getSelectableTools(std::vector<ClassObject*>& list)
{
    list.clear();
    SaveManager* saveManager = playerSaves();
    for (ToolSystem* tool : getToolCycleList()) {
        ClassObject* toolClass = tool->getClassObject();
        if (!toolClass)
            continue;
        const core::stringc path = toolClass->getDefinitionPath();
        // A tool counts as held if the inventory has one or the save marks it selectable. A test
        // level lists every tool class in the cycle, even without a save manager.
        const bool held =
            saveManager
            && (saveManager->getInventoryCount(path.c_str()) > 0 || saveManager->isSelectable(path.c_str()));
        if (held || m_testLevel)
            list.push_back(toolClass);
    }
}

bool PlayerObject::hasInventoryItem(const c8* path) const
{
    SaveManager* saveManager = playerSaves();
    if (!saveManager)
        return false;
    // In a test level every path passes, even null, but only when a save manager exists.
    return (path && saveManager->getInventoryCount(path) >= 1) || m_testLevel;
}

// ---- the pack-full alert -------------------------------------------------------------------------

void PlayerObject::checkPackCapacity()
{
    // Two steps share the same count: opening the alert, then bringing the snapshot up to date.
    // The alert must come first, because it marks creatures as new by comparing with the snapshot
    // from an earlier check.
    SaveManager* saveManager = playerSaves();
    if (!saveManager)
        return;
    // The limit itself still fits: with a limit of 30, a count of 30 opens nothing and 31 opens
    // the alert. From 100 upwards neither step runs.
    const s32 limit = getPackLimit();
    const s32 count = saveManager->getCreatureCount();
    // The alert needs the screens; a game without them (windowless runs) just keeps counting.
    if (count > limit && count < kPackCountCeiling && ScreenManager::getInstance()
        && !findGuiElementNamed(kPackAlertName)) {
        InventoryDialogBox* alert = createInventoryDialogBox("Munchkits", L"", L"Legendary", L"$AlertZorbpackFullTitle",
                                                             L"$AlertZorbpackFullInstruct", false);
        if (alert) {
            // This name is what the search above looks for. Without it each further check would
            // open another alert over the first.
            alert->setName(kPackAlertName);
            // The pack must shrink: no way back, and the alert stays up while a pick is confirmed.
            alert->setBackEnabled(false);
            alert->setCloseOnChoice(false);
            markUnseenCreatures(alert, m_packSnapshot);
            // Shows the count against the limit, for example 31/30.
            alert->setText((core::stringw(count) + L"/" + core::stringw(limit)).c_str());
            alert->optionChosenCallback = Callback<const DialogBoxOption*, DialogBox*>(&confirmDiscard);
        }
    }
    if (count != m_lastCreatureCount && count < kPackCountCeiling) {
        // Remembered so that the snapshot is rebuilt only after the total has changed, not at
        // every check.
        m_lastCreatureCount = count;
        if (!m_packSnapshot)
            return;
        m_packSnapshot->clear();
        DefinitionCache* cache = playerDefinitions();
        Definition* list = cache ? cache->get(kCreatureListPath) : nullptr;
        if (!list || !list->attributes)
            return;
        // Attribute 0 of the list is passed over; the values from 1 on are used as creature
        // definition paths.
        for (u32 i = 1; i < list->attributes->getAttributeCount(); ++i) {
            const core::stringc creature = list->attributes->getAttributeAsString(static_cast<s32>(i));
            const int held = saveManager->getInventoryCount(creature.c_str());
            // Only creatures in the pack are stored. One that is absent reads as 0 later, which is
            // how it comes to be marked as new.
            if (held > 0)
                m_packSnapshot->addInt(creature.c_str(), held);
        }
    }
}

// ---- the discard -----------------------------------------------------------------------------

void discardInventoryItem(const char* definitionPath)
{
    if (!definitionPath)
        return;
    PlayerObject* player = getPlayerObject();
    // The snapshot goes down by one together with the save, so the creature let go is not still
    // counted as seen.
    if (io::IAttributes* snapshot = player ? player->getPackSnapshot() : nullptr)
        snapshot->setAttribute(definitionPath, snapshot->getAttributeAsInt(definitionPath) - 1);
    if (SaveManager* saveManager = playerSaves())
        saveManager->addInventoryCount(definitionPath, -1);
    if (SoundManager* sound = SoundManager::getInstance())
        sound->playSound(kDiscardSound);
}

// Runs when a tile of the alert is picked. It removes nothing itself: it opens the confirmation,
// whose answer goes to applyDiscard.
void confirmDiscard(const DialogBoxOption* entry, DialogBox*)
{
    if (!entry || entry->index < 0)
        return;
    // The confirmation keeps its own copy of the path: the alert's entries go with the alert.
    DefinitionCache* cache = playerDefinitions();
    Definition* definition = cache ? cache->get(entry->key.c_str()) : nullptr;
    // A definition without attributes is treated as none, so the confirmation gets either a
    // complete definition or null, and the path in both cases.
    if (definition && !definition->attributes)
        definition = nullptr;
    if (NoticeDialogBox* box = openDiscardConfirmation(definition, entry->key.c_str()))
        box->optionChosenCallback = Callback<const DialogBoxOption*, DialogBox*>(&applyDiscard);
}

void applyDiscard(const DialogBoxOption* result, DialogBox* confirmation)
{
    // The alert is looked up by name, since no pointer to it is passed along. It may be gone by
    // now, in which case the result is null and nothing is popped.
    gui::IGUIElement* alert = findGuiElementNamed(kPackAlertName);
    // Only the choice with index 0 discards; another choice or a null result leaves the pack as it
    // is.
    if (result && result->index == 0)
        if (const char* path = getDiscardDefinitionPath(confirmation))
            discardInventoryItem(path);
    auto* screen = dynamic_cast<GUIScreen*>(alert);
    // The alert is closed after either answer. If the pack is still over its limit, the next
    // checkPackCapacity opens a new one with current counts.
    if (ScreenManager* manager = ScreenManager::getInstance(); manager && screen)
        manager->popScreen(screen, true);
}
