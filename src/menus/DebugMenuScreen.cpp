/*
 * Fills a developer page with buttons that change the save, the quests and the running level
 * directly. buildContents adds the fixed actions and then a button for each exposed trigger; the
 * click handlers only pass on to the action methods. Each action looks up the managers it needs
 * when it runs and gives up, or leaves out a step, when one is missing. Values are written to the
 * save manager's categories first, and the actions that call save() do so after their changes.
 */
#include "menus/DebugMenuScreen.h"

#include "content/scene/DefinitionCache.h"
#include "core/RunState.h"
#include "core/Shuffle.h"
#include "core/attributes/AttributeSet.h"
#include "core/log/Log.h"
#include "core/util/FileUtils.h"
#include "gameplay/BlorvinObject.h"
#include "gameplay/QuestManager.h"
#include "gui/GUIMenuButton.h"
#include "gui/ScreenManager.h"
#include "levels/CreatureList.h"
#include "levels/DeveloperTools.h"
#include "levels/LevelManager.h"
#include "levels/LevelObjectRegistry.h"
#include "levels/SaveFile.h"
#include "levels/SaveManager.h"
#include "menus/FeedingAccess.h"
#include "scene/SceneObjectHandle.h"
#include "triggers/TriggerEventInfo.h"
#include "triggers/TriggerObject.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

using irr::s32;
using irr::core::stringc;

// These names are the keys under which transformAllBlorvins stores the diets, so their spelling
// has to agree with the save. Their order decides who gets which part of the shuffled list.
const char* const DebugMenuScreen::kResidentNames[kResidentCount] = {"Tavro",  "Quendle", "Marnetta", "Hodrick",
                                                                     "Pimsey", "Lorabel", "Bastock",  "Durvan",
                                                                     "Kelpin", "Virna",   "Oswy",     "Perrinet"};

namespace {

constexpr const char* kResidentListPath = "Content/Definitions/Blorvin.xml";
constexpr const char* kBugsFolder = "Content/Definitions/Bugs/";
constexpr const char* kToolsFolder = "Content/Definitions/Tools/";
constexpr const char* kMeetQuest = "MeetOswy";
constexpr int kFullInventoryLimit = 999999;
constexpr int kFullCount = 99;

// Items the full inventory sets through the inventory (so each item's own maximum holds).
struct ItemCount
{
    const char* path;
    int count;
};
// Applied after the folder steps of maxOutInventory, so for these paths the counts here replace
// the ones set there.
constexpr ItemCount kFullItems[] = {
    {"Content/Definitions/Bugs/Strawberry.xml", 99},
    {"Content/Definitions/Bugs/Pickle.xml", 99},
    {"Content/Definitions/Tools/Journal.xml", 1},
    {"Content/Definitions/Tools/ZorbsScope.xml", 1},
    {"Content/Definitions/Tools/SnapTrap.xml", 1},
    {"Content/Definitions/Tools/SpindletBall.xml", 1},
    {"Content/Definitions/Tools/Tripwire.xml", 1},
    {"Content/Definitions/Tools/Launchpad.xml", 1},
    {"Content/Definitions/Tools/Hookshot.xml", 1},
    {"Content/Definitions/Tools/Slingshot.xml", 1},
    {"Content/Definitions/Tools/Sauce_Cheese.xml", 99},
    {"Content/Definitions/Tools/Sauce_Chocolate.xml", 99},
    {"Content/Definitions/Tools/Sauce_HotSauce.xml", 99},
    {"Content/Definitions/Tools/Sauce_Ketchup.xml", 99},
    {"Content/Definitions/Tools/Sauce_PeanutButter.xml", 99},
    {"Content/Definitions/Tools/Sauce_Ranch.xml", 99},
};
constexpr const char* kLevelDefinitions[] = {
    "Content/Definitions/Levels/Camp.xml",          "Content/Definitions/Levels/Forest_Inner.xml",
    "Content/Definitions/Levels/Forest_Outer.xml",  "Content/Definitions/Levels/Beach_Inner.xml",
    "Content/Definitions/Levels/Beach_Outer.xml",   "Content/Definitions/Levels/Desert_Inner.xml",
    "Content/Definitions/Levels/Desert_Outer.xml",  "Content/Definitions/Levels/Mountain_Inner.xml",
    "Content/Definitions/Levels/Mountain_Outer.xml"};

void setInt(AttributeSet* set, const char* key, int value)
{
    // Overwrites an existing entry and adds a missing one, so a key is not entered twice.
    if (set->existsAttribute(key))
        set->setAttribute(key, value);
    else
        set->addInt(key, value);
}

bool isDeveloperModeOn()
{
    ScreenManager* screens = ScreenManager::getInstance();
    // A missing screen manager or an unset hook counts as developer mode being off.
    return screens && screens->getServices().developerMode && screens->getServices().developerMode();
}

// The creature list's paths; false (warned) when the list definition is missing.
bool listCreatures(DefinitionCache& definitions, irr::core::array<stringc>& out, const char* action)
{
    // Emptied before the check, so after a failure the caller holds no paths from an earlier use.
    out.clear();
    if (!definitions.get(kCreatureListPath)) {
        logFormat("Warning: Debug menu: %s finds no creature list \"%s\"; that step is left out.", action,
                  kCreatureListPath);
        return false;
    }
    listCreatureDefinitions(definitions, out);
    return true;
}

// The exposed triggers of that name, held by handles: running one may delete another.
std::vector<SceneObjectHandle> exposedTriggersNamed(const stringc& name)
{
    // Names need not be unique: all exposed triggers with a matching name are collected.
    std::vector<SceneObjectHandle> found;
    for (TriggerObject* trigger : TriggerObject::getTriggers())
        if (trigger && trigger->isExposedInDebugMenu() && name == trigger->getName())
            found.emplace_back(trigger);
    return found;
}

} // namespace

DebugMenuScreen::DebugMenuScreen(GUIScreen* parentScreen, irr::gui::IGUIEnvironment* environment, bool isFrontEnd)
    : OptionPage(parentScreen, environment, isFrontEnd, 0)
{
    setName("DebugMenuScreen");
    open();
}

void DebugMenuScreen::buildContents()
{
    // Without developer mode the method returns before any row is added, so the actions have no
    // buttons to start them.
    if (!isDeveloperModeOn()) {
        logFormat("Warning: Debug menu: developer mode is off; the page shows nothing.");
        return;
    }
    // The order here is the order on the page. kFixedRowCount has to match the entries: one too
    // many would not compile, and one too few would leave a row with a null text and a null
    // handler.
    const struct
    {
        const wchar_t* text;
        void (DebugMenuScreen::*handler)(GUIButton*);
    } fixedRows[kFixedRowCount] = {
        {kLevelSelectText, &DebugMenuScreen::onLevelSelect},
        {kMaxOutInventoryText, &DebugMenuScreen::onMaxOutInventory},
        {kTransformAllText, &DebugMenuScreen::onTransformAll},
        {kCompletePinnedQuestText, &DebugMenuScreen::onCompletePinnedQuest},
        {kClearFeedingHistoryText, &DebugMenuScreen::onClearFeedingHistory},
    };
    for (const auto& row : fixedRows)
        if (GUIMenuButton* button = addButtonRow(row.text, 0, kRowWidth, "MenuSmall"))
            button->clickedEvent.addHandler(this, row.handler);
    // Triggers are listed only while the runtime is active. They are read once, as the page is
    // built, so a trigger created later has no button here.
    if (!runState().runtimeActive)
        return;
    for (TriggerObject* trigger : TriggerObject::getTriggers()) {
        if (!trigger || !trigger->isExposedInDebugMenu())
            continue;
        const stringc name = trigger->getName();
        const irr::core::stringw label(name.c_str());
        if (GUIMenuButton* button = addButtonRow(label.c_str(), 0, kRowWidth, "MenuSmall")) {
            // The button's name carries the trigger's name to onExposedTrigger, which has nothing
            // else to go by. Triggers that share a name get a button each, and each such button
            // runs them all.
            button->setName(name.c_str());
            button->clickedEvent.addHandler(this, &DebugMenuScreen::onExposedTrigger);
        }
    }
}

void DebugMenuScreen::onLevelSelect(GUIButton*) { requestLevelBrowser(); }
void DebugMenuScreen::onMaxOutInventory(GUIButton*) { maxOutInventory(); }
void DebugMenuScreen::onTransformAll(GUIButton*) { transformAllBlorvins(); }
void DebugMenuScreen::onCompletePinnedQuest(GUIButton*) { completePinnedQuest(); }
void DebugMenuScreen::onClearFeedingHistory(GUIButton*) { clearFeedingHistory(); }

void DebugMenuScreen::onExposedTrigger(GUIButton* button)
{
    // The name is copied into a string of its own before the trigger runs, so it stays valid even
    // if the button does not.
    if (button)
        runExposedTrigger(stringc(button->getName()));
}

// ---- the actions ---------------------------------------------------------------------------------

void DebugMenuScreen::requestLevelBrowser()
{
    LevelManager* levels = feedingLevels();
    DeveloperTools* tools = levels ? levels->getDeveloperTools() : nullptr;
    if (!tools) {
        logFormat("Warning: Debug menu: no developer tools; the level browser stays closed.");
        return;
    }
    tools->requestBrowser();
}

// Gives each file directly in the folder an entry in the save category, with the folder plus the
// file name as its key. The folder has to end in a slash, because the two are simply joined.
void DebugMenuScreen::setFolderEntries(const char* folder, int category, int value)
{
    SaveManager* saves = feedingSaves();
    AttributeSet* set = saves ? saves->getCategory(category) : nullptr;
    if (!folder || !set)
        return;
    const std::string prefix = folder;
    // "Content/Definitions/Bugs/" passes; a path that starts elsewhere or contains ".." is refused
    // before the disk is touched.
    if (prefix.rfind("Content/", 0) != 0 || prefix.find("..") != std::string::npos) {
        logFormat("Warning: Debug menu: the folder \"%s\" is not under Content/; nothing is set.", folder);
        return;
    }
    // Listed where it lies, relative to the working directory, which stays as it is.
    std::error_code error;
    std::vector<std::string> names;
    // The error_code forms report a failure without throwing. Names are only collected here, so a
    // listing that breaks off halfway changes no entry.
    for (std::filesystem::directory_iterator it(std::filesystem::path(prefix), error), end; !error && it != end;
         it.increment(error)) {
        // Has its own error code, so an entry whose type cannot be read is skipped without ending
        // the listing. Subfolders are skipped too.
        std::error_code kindError;
        if (it->is_regular_file(kindError))
            names.push_back(it->path().filename().string());
    }
    if (error) {
        logFormat("Warning: Debug menu: the folder \"%s\" cannot be read (%s); nothing is set.", folder,
                  error.message().c_str());
        return;
    }
    // In name order, as a file list gives them.
    std::sort(names.begin(), names.end());
    // Names shorter than four characters, too short to hold even ".xml", are left out.
    // "Pickle.xml" in the bugs folder becomes the key "Content/Definitions/Bugs/Pickle.xml".
    for (const std::string& name : names)
        if (name.size() >= 4)
            setInt(set, (prefix + name).c_str(), value);
}

// The steps build on each other: the creature pass collects the names that the residents'
// histories need later, and the later inventory steps overwrite counts set by earlier ones.
// Reordering them changes the result.
void DebugMenuScreen::maxOutInventory()
{
    LevelManager* levels = feedingLevels();
    SaveManager* saves = feedingSaves();
    DefinitionCache* definitions = levels ? levels->getDefinitionCache() : nullptr;
    // Both are checked before the first change, so without them the save stays as it was.
    if (!saves || !definitions) {
        logFormat("Warning: Debug menu: Max Out Inventory needs a save and the definitions; nothing changed.");
        return;
    }
    if (runState().getPlayer(0)) {
        SaveAttributeName limit("InventoryLimit");
        saves->setIntAttribute(SC_Save, limit, kFullInventoryLimit);
    }

    // Collects the base names of the catchable creatures, each followed by a semicolon, so A and B
    // give "A;B;". Without a creature list it stays empty, and the histories below are then set to
    // empty.
    stringc allCreatures;
    irr::core::array<stringc> creatures;
    if (listCreatures(*definitions, creatures, "Max Out Inventory")) {
        for (irr::u32 i = 0; i < creatures.size(); ++i) {
            const stringc& path = creatures[i];
            Definition* creature = definitions->get(path);
            if (!creature) {
                logFormat("Warning: Debug menu: the creature definition \"%s\" is missing; it is left out.",
                          path.c_str());
                continue;
            }
            // Marked before the test for uncatchable ones, so those count as scanned but get no
            // capture, no inventory count and no place in the history.
            saves->setScanned(path.c_str(), true);
            if (creature->attributes->existsAttribute("Uncatchable")
                && creature->attributes->getAttributeAsBool("Uncatchable"))
                continue;
            saves->setCaptured(path.c_str());
            saves->setInventoryCount(path.c_str(), kFullCount);
            allCreatures += getFileBaseNameNarrow(path);
            allCreatures += ";";
        }
    }

    setFolderEntries(kBugsFolder, SC_Inventory, kFullCount);
    setFolderEntries(kToolsFolder, SC_Inventory, 1);
    for (const int category : {SC_Scanned, SC_Captured}) {
        setFolderEntries(kBugsFolder, category, 1);
        setFolderEntries(kToolsFolder, category, 1);
    }

    // Bugs and sauces by the handful, every other item once, and a nameless entry not at all.
    if (AttributeSet* inventory = saves->getCategory(SC_Inventory)) {
        // Goes over the whole category, including entries the save already had and the counts set
        // above; here the name alone decides. A path with "Tools/Sauce" in it gets 99,
        // "Content/Definitions/Tools/Hookshot.xml" gets 1.
        for (irr::u32 i = 0; i < inventory->getAttributeCount(); ++i) {
            const std::string name = inventory->getAttributeName(static_cast<s32>(i));
            int count = 1;
            if (name.empty())
                count = 0;
            else if (name.find("/Bugs") != std::string::npos || name.find("Tools/Sauce") != std::string::npos)
                count = kFullCount;
            inventory->setAttribute(static_cast<s32>(i), count);
        }
    }

    // A missing quest manager or quest costs only this step and a warning; the rest still runs.
    if (QuestManager* quests = feedingQuests(); quests && quests->findQuestByName(kMeetQuest)) {
        QuestChangeRequest request;
        request.questName = kMeetQuest;
        request.state = QS_Completed;
        request.changeSilently = true;
        quests->setQuestState(request);
    } else {
        logFormat("Warning: Debug menu: no quest \"%s\" to complete.", kMeetQuest);
    }

    for (const ItemCount& item : kFullItems)
        saves->setInventoryCount(item.path, item.count);

    // Each listed resident is marked as scanned and gets the full creature list as its history,
    // stored under its base name.
    if (definitions->get(kResidentListPath)) {
        irr::core::array<stringc> residents;
        definitions->getStringList(kResidentListPath, residents);
        for (irr::u32 i = 0; i < residents.size(); ++i) {
            saves->setScanned(residents[i].c_str(), true);
            saves->setBlorvinHistory(getFileBaseNameNarrow(residents[i]).c_str(), allCreatures.c_str());
        }
    } else {
        logFormat("Warning: Debug menu: Max Out Inventory finds no resident list \"%s\"; that step is left out.",
                  kResidentListPath);
    }

    for (const char* level : kLevelDefinitions)
        saves->setScanned(level, true);

    // The residents already in the level receive the same history as the save, so the two agree
    // without reloading the level.
    if (LevelObjectRegistry* registry = levels->getObjectRegistry()) {
        // A copy of the list, so the loop is not disturbed if the registry changes while the
        // residents are updated.
        const std::vector<SceneObject*> residents = registry->getKindList(LevelObjectRegistry::Residents);
        for (SceneObject* object : residents) {
            auto* resident = dynamic_cast<BlorvinObject*>(object);
            if (!resident)
                continue;
            resident->setLimbsLocked("");
            resident->setBugsHistoryList(allCreatures.c_str());
        }
    }
    // Written once, after all the steps, rather than after each change.
    saves->save();
}

// Gives each resident in kResidentNames a diet of creature names in random order. Only the save is
// changed; unlike maxOutInventory, this does not touch the residents in the level.
void DebugMenuScreen::transformAllBlorvins()
{
    LevelManager* levels = feedingLevels();
    SaveManager* saves = feedingSaves();
    DefinitionCache* definitions = levels ? levels->getDefinitionCache() : nullptr;
    if (!saves || !definitions) {
        logFormat("Warning: Debug menu: Transform All Blorvins needs a save and the definitions; nothing changed.");
        return;
    }
    irr::core::array<stringc> creatures;
    if (!listCreatures(*definitions, creatures, "Transform All Blorvins"))
        return;
    // An empty list has to stop here: the walk below reads names[0] and divides by the number of
    // names.
    if (creatures.empty()) {
        logFormat("Warning: Debug menu: the creature list \"%s\" names no creature; no diet changes.",
                  kCreatureListPath);
        return;
    }
    irr::core::array<stringc> names;
    names.reallocate(creatures.size());
    for (irr::u32 i = 0; i < creatures.size(); ++i)
        names.push_back(getFileBaseNameNarrow(creatures[i]));
    shuffleStringArray(names);

    // One walk through the shuffled names, resident after resident, wrapping at the end.
    irr::u32 next = 0;
    // next is not reset between residents, so each name is used once before one repeats. If a diet
    // took 3 of 5 names, the first resident would get numbers 0, 1 and 2 and the second 3, 4 and
    // 0.
    for (const char* resident : kResidentNames) {
        stringc diet;
        for (s32 k = 0; k < kDietLength; ++k) {
            diet += names[next];
            diet += ";";
            next = (next + 1) % names.size();
        }
        saves->setBlorvinString(resident, diet.c_str());
    }
    saves->save();
}

void DebugMenuScreen::completePinnedQuest()
{
    if (QuestManager* quests = feedingQuests())
        quests->completePinnedQuest();
    else
        logFormat("Warning: Debug menu: no quests; no pinned quest is completed.");
}

void DebugMenuScreen::clearFeedingHistory()
{
    // Does nothing, and logs nothing, without a save manager. No save() call follows the clearing
    // here.
    if (SaveManager* saves = feedingSaves())
        saves->clearBlorvinCategory();
}

void DebugMenuScreen::runExposedTrigger(const stringc& name)
{
    SaveManager* saves = feedingSaves();
    // The handles are collected before the first trigger runs, so the loop does not depend on the
    // global trigger list, which a trigger may change.
    for (const SceneObjectHandle& handle : exposedTriggersNamed(name)) {
        // Null when an earlier trigger in this loop deleted this one. The cast needs no check of
        // type, because the handles were made from TriggerObject pointers.
        auto* trigger = static_cast<TriggerObject*>(handle.get());
        if (!trigger)
            continue;
        // Each trigger gets a fresh event, so nothing one of them writes into it reaches the next.
        // The save is written after each run, so three triggers of one name save three times.
        TriggerEventInfo event;
        trigger->runTriggerEvent(event);
        if (saves)
            saves->save();
    }
}
