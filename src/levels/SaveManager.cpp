/*
 * Keeps the save slots in memory and moves them to and from disk. A slot has live sets, which the
 * accessors read and change, and saved sets, which hold the state of the last load or save and
 * serve revertToSaved. Almost everything acts on the active slot, so init and resetAllSlots switch
 * it for a while to work through them all. save copies live to saved, builds the XML and either
 * writes it at once or gives it to a worker job, along with a pending checkpoint and a requested
 * backup. Replacing a slot's contents raises a generation number that the scene services can read.
 */
#include "levels/SaveManager.h"

#include "content/scene/DefinitionCache.h"
#include "core/Settings.h"
#include "core/SettingsFolder.h"
#include "core/attributes/AttributeSet.h"
#include "core/jobs/WorkerJob.h"
#include "core/jobs/WorkerPool.h"
#include "core/log/Log.h"
#include "core/platform/Platform.h"
#include "core/util/FileUtils.h"
#include "levels/LevelManager.h"
#include "levels/SaveEvents.h"
#include "scene/SceneServices.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <system_error>
#include <vector>

#include <unistd.h>

using namespace irr;

namespace {

// Carries everything a save writes, taken when the save was accepted, so that a slot change
// or a second save before the job runs cannot send the bytes to another file.
class SaveFileJob : public WorkerJob
{
public:
    // A finished copy of the XML: the live sets may go on changing on the main thread while the
    // worker writes.
    std::string xml;
    std::string savePath;
    std::string checkpointBytes;
    std::string checkpointPath;
    // Separate from the bytes, so that an empty checkpoint can still be written.
    bool writeCheckpoint = false;
    std::string backupFolder;
    std::string backupPath;
    // Raised by whoever waits for the checkpoint, and lowered when the job ends. May be null.
    std::shared_ptr<std::atomic<bool>> checkpointFlag;
    // The manager's m_lastSaveOk. Sharing ownership lets the job store its result even after the
    // manager is gone.
    std::shared_ptr<std::atomic<bool>> result;
    // The same result for the completed handler, which sees just the job.
    bool ok = true;
};

bool writeBackup(const std::string& folder, const std::string& path, const std::string& xml)
{
    createDirectories(folder.c_str());
    return writeFileAtomically(path, xml, "save backup");
}

// Runs on a worker, so it touches nothing but the job's own data and the shared atomics. The
// checkpoint is written first, then the save, then the backup.
void runSaveJob(WorkerJob* base)
{
    auto* job = static_cast<SaveFileJob*>(base);
    bool ok = true;
    if (job->writeCheckpoint) {
        logMessage("Worker Job: Checkpoint File");
        ok = writeFileAtomically(job->checkpointPath, job->checkpointBytes, "checkpoint file");
        logMessage("Worker Job: Checkpoint File Complete");
    }
    logMessage("Worker Job: Save File");
    // The write stands to the left of "&& ok", so it happens even after a failed checkpoint; the
    // other way round, one failure would skip the remaining files.
    ok = writeFileAtomically(job->savePath, job->xml, "save file") && ok;
    // An empty path means that no backup was requested or that the slot has no valid date.
    if (!job->backupPath.empty())
        ok = writeBackup(job->backupFolder, job->backupPath, job->xml) && ok;
    logMessage("Worker Job: Save File Complete");
    job->ok = ok;
    job->result->store(ok);
    // Lowered last and whatever the outcome: whoever sees it fall finds the result already stored,
    // and a failed write holds nobody up.
    if (job->checkpointFlag)
        job->checkpointFlag->store(false);
}

// Removes the temporary files that a save killed mid-write left behind in the save folder, the
// settings folder and the backup folders: one copy of the game runs on a data folder, so only
// this process writes there and every other process's temporary is stale.
void removeStaleTemporaries(const std::string& saveFolder)
{
    // writeFileAtomically names its temporary "<file>.<process id>.tmp"; only those are taken,
    // and none of this process's own, which a write under way may still be filling.
    const std::string own = "." + std::to_string(getpid()) + ".tmp";
    // Checks for ".tmp", then walks back over the digits before it. "x.sav.4321.tmp" is taken,
    // unless 4321 is this process; "notes.tmp" has no digits and stays.
    auto isTemporary = [&own](const std::string& name) {
        const std::size_t end = name.size() >= 4 ? name.size() - 4 : std::string::npos;
        if (end == std::string::npos || name.compare(end, 4, ".tmp") != 0)
            return false;
        if (name.size() > own.size() && name.compare(name.size() - own.size(), own.size(), own) == 0)
            return false;
        std::size_t start = end;
        while (start > 0 && name[start - 1] >= '0' && name[start - 1] <= '9')
            --start;
        // Demands at least one digit, a dot before the digits and at least one character before
        // that dot.
        return start < end && start > 1 && name[start - 1] == '.';
    };
    // The folder name is joined without a separator, so saveFolder must end in a slash.
    std::vector<std::filesystem::path> folders = {saveFolder, saveFolder + "Settings"};
    std::error_code error;
    for (std::filesystem::directory_iterator it(saveFolder + "Settings", error), end; !error && it != end;
         it.increment(error))
        if (it->path().filename().string().rfind("SaveBackup", 0) == 0 && it->is_directory(error)) {
            std::error_code inner;
            // Backups lie one level deeper, in a folder per date, so each of those is searched
            // too.
            for (std::filesystem::directory_iterator date(it->path(), inner), last; !inner && date != last;
                 date.increment(inner))
                if (date->is_directory(inner))
                    folders.push_back(date->path());
        }
    for (const std::filesystem::path& folder : folders) {
        std::error_code listing;
        for (std::filesystem::directory_iterator it(folder, listing), end; !listing && it != end;
             it.increment(listing)) {
            // Separate from the error code of the listing, so one file that cannot be removed does
            // not end the search of its folder.
            std::error_code removed;
            if (!isTemporary(it->path().filename().string()) || !it->is_regular_file(removed))
                continue;
            if (std::filesystem::remove(it->path(), removed))
                logFormat("Save File: removed \"%s\", left by a write that never finished.", it->path().c_str());
            else
                logFormat("Warning: could not remove the unfinished write \"%s\": %s", it->path().c_str(),
                          removed.message().c_str());
        }
    }
}

// Slot 0 keeps the plain name and the others get their number, counted from 1, before the dot:
// slot 2 turns "Name.ext" into "Name3.ext". The number goes before every dot, so the name should
// have exactly one.
std::string numbered(const char* name, int slot)
{
    std::string text = name;
    if (slot == 0)
        return text;
    const std::string number = std::to_string(slot + 1);
    std::string out;
    for (char c : text) {
        if (c == '.')
            out += number;
        out += c;
    }
    return out;
}

// Fires one of the settings events, chosen by member pointer. The kind is 1 around the save file
// and 2 around the checkpoint file. On another thread than the main one nothing is fired while a
// worker pool exists, so handlers do not run beside the game.
void fireSettingsEvent(Event<int> Settings::*event, int kind)
{
    if (!isMainThread() && WorkerPool::getInstance())
        return;
    if (Settings* settings = Settings::getInstance())
        (settings->*event).fire(kind);
}

// This and the three setters below overwrite an entry that exists and otherwise add one, where the
// add call decides its type. They do not check the set, so callers must pass one that is not null.
void setInt(AttributeSet* set, const char* key, s32 value)
{
    if (set->existsAttribute(key))
        set->setAttribute(key, value);
    else
        set->addInt(key, value);
}

void setFloat(AttributeSet* set, const char* key, f32 value)
{
    if (set->existsAttribute(key))
        set->setAttribute(key, value);
    else
        set->addFloat(key, value);
}

void setBool(AttributeSet* set, const char* key, bool value)
{
    if (set->existsAttribute(key))
        set->setAttribute(key, value);
    else
        set->addBool(key, value);
}

void setString(AttributeSet* set, const char* key, const char* value)
{
    if (set->existsAttribute(key))
        set->setAttribute(key, value);
    else
        set->addString(key, value);
}

// A null set or a missing key gives an empty string, so callers can search or compare the result
// directly.
core::stringc getString(AttributeSet* set, const char* key)
{
    return set && set->existsAttribute(key) ? set->getAttributeAsString(key) : core::stringc();
}

// Null when there is no level manager, no cache, or no key; callers then treat the item as one
// without limits or category.
Definition* findDefinition(LevelManager* levels, const char* key)
{
    DefinitionCache* cache = levels ? levels->getDefinitionCache() : nullptr;
    return cache && key && *key ? cache->get(key) : nullptr;
}

} // namespace

Event<>& saveFailedEvent()
{
    // Created on the first call, so it is ready whichever part of the program asks for it first.
    static Event<> event;
    return event;
}

SaveSlot::SaveSlot() = default;

// The sets are reference counted and the slot owns the reference that came from new, so it drops
// them rather than deleting them. Scratch slots on the stack clean up the same way.
SaveSlot::~SaveSlot()
{
    for (AttributeSet* set : saved)
        if (set)
            set->drop();
    for (AttributeSet* set : live)
        if (set)
            set->drop();
}

// Paths are built by plain joining, hence the slash at the end. An empty folder stays empty, which
// tells init to look for the default one.
SaveManager::SaveManager(const std::string& folder)
    : m_folder(folder), m_lastSaveOk(std::make_shared<std::atomic<bool>>(true))
{
    if (!m_folder.empty() && m_folder.back() != '/')
        m_folder += '/';
}

SaveManager::~SaveManager()
{
    // The callbacks capture this and would dangle after destruction. The flag keeps a manager that
    // never filled them from clearing those of another.
    if (m_servicesFilled) {
        SceneServices& s = sceneServices();
        s.getSaveCategory = nullptr;
        s.getSaveGeneration = nullptr;
        s.queueSave = nullptr;
        s.rerunChallengeChecks = nullptr;
        s.getInventoryCount = nullptr;
        s.setInventoryCount = nullptr;
    }
    // A checkpoint still waiting here will not be written any more, so whoever waits on its flag
    // is let go.
    if (m_checkpointFlag)
        m_checkpointFlag->store(false);
    // The level manager may have been given another save manager by now, which must stay.
    if (m_levelManager && m_levelManager->getSaveManager() == this)
        m_levelManager->setSaveManager(nullptr);
}

std::string SaveManager::findSaveFolder()
{
    // The settings live in "<data folder>/Munchkits/Settings/"; the saves one folder up. A
    // settings folder put elsewhere (tests) keeps the saves beside the settings.
    std::string folder = findSettingsFolder();
    const std::string settings = "/Settings/";
    // Keeps the first slash of the suffix: "D/Munchkits/Settings/" has 21 characters, and 21 - 10
    // + 1 = 12 leaves "D/Munchkits/".
    if (folder.size() > settings.size()
        && folder.compare(folder.size() - settings.size(), settings.size(), settings) == 0)
        folder.resize(folder.size() - settings.size() + 1);
    return folder;
}

// Has to run before a slot can be saved, since save refuses a slot with an empty path.
void SaveManager::buildPaths(SaveSlot& slot, int index)
{
    slot.slotIndex = index;
    slot.fileName = numbered(kSaveFileName, index);
    slot.savePath = m_folder + slot.fileName;
    slot.checkpointPath = m_folder + numbered(kCheckpointFileName, index);
}

// Creates just the sets that are missing. Existing ones keep their contents and address, so
// pointers handed out by getCategory stay good.
void SaveManager::ensureCategories(SaveSlot& slot)
{
    for (int i = 0; i < kSaveCategoryCount; ++i) {
        if (!slot.live[i])
            slot.live[i] = new AttributeSet();
        if (!slot.saved[i])
            slot.saved[i] = new AttributeSet();
    }
}

// From here on revertToSaved returns to this state.
void SaveManager::copyLiveToSaved(SaveSlot& slot)
{
    for (int i = 0; i < kSaveCategoryCount; ++i)
        if (slot.live[i] && slot.saved[i])
            copyAttributeSet(*slot.live[i], *slot.saved[i]);
}

// Fills the live sets, which must exist already because decoding skips null entries. A missing
// file gives false without marking the slot as damaged.
bool SaveManager::readSlotFile(SaveSlot& slot)
{
    std::error_code error;
    if (!std::filesystem::exists(slot.savePath, error))
        return false;
    std::string bytes;
    bool ok = readWholeFile(slot.savePath, bytes, kMaxSaveXmlBytes, "save file");
    if (ok)
        ok = decodeSaveXml(bytes, slot.live.data(), slot.savePath.c_str());
    if (ok)
        return true;
    // Kept aside, so that the next save of this slot cannot destroy what may still be recovered.
    slot.damaged = true;
    // Dated like the backups, and never over an earlier damaged copy.
    const std::string stem = slot.savePath + "." + formatSaveDate();
    std::string aside = stem + ".damaged";
    // The date goes down to the minute, so a second damaged file in the same minute gets "-2"
    // before ".damaged", the next "-3", and so on.
    for (int n = 2; std::filesystem::exists(aside, error) && n < 1000; ++n)
        aside = stem + "-" + std::to_string(n) + ".damaged";
    std::filesystem::rename(slot.savePath, aside, error);
    logFormat("ERROR: Save slot %d is damaged; its file was moved to \"%s\"%s.", slot.slotIndex + 1, aside.c_str(),
              findBackup(slot.slotIndex).empty() ? "" : " and a backup can be restored");
    return false;
}

void SaveManager::init()
{
    if (m_folder.empty())
        m_folder = findSaveFolder();
    if (!m_folder.empty()) {
        createDirectories(m_folder.c_str());
        removeStaleTemporaries(m_folder);
    } else {
        logMessage("ERROR: There is no home folder to keep save files in; progress will not be saved.");
    }
    // The helpers called in the loop work on the active slot, so it is moved along and put back
    // afterwards.
    const int entry = m_activeSlot;
    bool firstSaveNeeded = false;
    for (int i = 0; i < kSlotCount; ++i) {
        m_activeSlot = i;
        SaveSlot& slot = m_slots[i];
        buildPaths(slot, i);
        fireSettingsEvent(&Settings::beforeLoad, 1);
        // Needed when init runs again: decoding leaves a category alone if the file lacks it, so
        // old values would survive.
        for (AttributeSet* set : slot.live)
            if (set)
                set->clear();
        ensureCategories(slot);
        std::error_code error;
        // Tells a missing file from an unreadable one. Just a missing file in the slot that was
        // active on entry asks for a first save; a damaged one does not.
        const bool present = !m_folder.empty() && std::filesystem::exists(slot.savePath, error);
        if (present && readSlotFile(slot))
            m_anySaveRead = true;
        else if (!present && i == entry)
            firstSaveNeeded = true;
        // Comes before the copy, so that the saved sets hold the date too and a revert does not
        // lose it.
        setSaveDateIfMissing();
        copyLiveToSaved(slot);
        fireSettingsEvent(&Settings::afterLoadOrSave, 1);
    }
    m_activeSlot = entry;
    // The slot used last has the highest SlotAccessID. Starting at -1 lets a slot without an id,
    // counted as 0, be chosen; on a tie the lower index wins, so ids 0, 4, 4 pick index 1.
    int best = -1;
    int candidate = -1;
    for (int i = 0; i < kSlotCount; ++i) {
        AttributeSet* stats = m_slots[i].live[SC_Stats];
        if (!stats)
            continue;
        const int access = stats->existsAttribute("SlotAccessID") ? stats->getAttributeAsInt("SlotAccessID") : 0;
        if (access > best) {
            best = access;
            candidate = i;
        }
    }
    if (candidate >= 0)
        activateSlot(candidate);
    // Counts belong to the active slot, so they are taken after the choice.
    updateInventoryCounts();
    if (firstSaveNeeded && !m_folder.empty())
        save();
    // Filled before the event, so that its handlers find the callbacks in place.
    fillSceneServices();
    slotLoaded.fire();
}

void SaveManager::fillSceneServices()
{
    m_servicesFilled = true;
    SceneServices& s = sceneServices();
    s.getSaveCategory = [this](s32 category) -> io::IAttributes* { return getCategory(category); };
    s.getSaveGeneration = [this] { return m_generation; };
    s.queueSave = [this] {
        if (m_levelManager)
            m_levelManager->queueSave();
    };
    s.rerunChallengeChecks = [](s32) {};
    // False, with count untouched, means that the item has no entry, which differs from an entry
    // of 0.
    s.getInventoryCount = [this](const c8* item, s32& count) {
        AttributeSet* inventory = liveSet(SC_Inventory);
        if (!inventory || !item || !inventory->existsAttribute(item))
            return false;
        count = inventory->getAttributeAsInt(item);
        return true;
    };
    s.setInventoryCount = [this](const c8* item, s32 count) { setInventoryCount(item, count); };
}

// To be called whenever the contents of the active slot are exchanged: the generation number lets
// holders of older data notice. It also ends the fresh new game state, so a caller that wants that
// state must set it afterwards.
void SaveManager::replaced()
{
    ++m_generation;
    m_freshNewGame = false;
}

// Does nothing for the slot that is already active, not even raising the generation; selectSlot
// and activateSlot make up for that where it matters.
void SaveManager::setActiveSlot(int slot)
{
    if (slot < 0 || slot >= kSlotCount || slot == m_activeSlot)
        return;
    m_activeSlot = slot;
    m_checkpointPathText = m_slots[slot].checkpointPath.c_str();
    replaced();
    logFormat("Save File: Active save slot set to %d.", slot);
}

void SaveManager::activateSlot(int slot)
{
    if (slot < 0 || slot >= kSlotCount)
        return;
    setActiveSlot(slot);
    // Repeated because setActiveSlot returns early for the slot already active, as when init picks
    // the slot it began with; the path text must be set then too.
    m_checkpointPathText = m_slots[slot].checkpointPath.c_str();
    AttributeSet* own = m_slots[slot].live[SC_Stats];
    if (!own)
        return;
    // Raises the slot's id above all others, so that the next init picks it. With an own id of 3
    // and others of 5 and 2, c becomes 6 at the 5 and stays there. An id that is already the
    // highest is left alone, and a tie is broken by the >= below.
    int c = own->existsAttribute("SlotAccessID") ? own->getAttributeAsInt("SlotAccessID") : 0;
    for (int i = 0; i < kSlotCount; ++i) {
        AttributeSet* stats = m_slots[i].live[SC_Stats];
        if (i == slot || !stats)
            continue;
        const int e = stats->existsAttribute("SlotAccessID") ? stats->getAttributeAsInt("SlotAccessID") : 0;
        if (e >= c) {
            c = e + 1;
            setInt(own, "SlotAccessID", c);
        }
    }
}

void SaveManager::selectSlot(int slot)
{
    activateSlot(slot);
    // Activating raises the generation just on a change of slot; selecting the same slot again has
    // to count as a replacement as well.
    replaced();
    slotLoaded.fire();
    updateInventoryCounts();
}

// The one way in which the accessors reach a category. Null for an index out of range or a set not
// created yet, so every caller has to check.
AttributeSet* SaveManager::liveSet(int category) const
{
    if (category < 0 || category >= kSaveCategoryCount)
        return nullptr;
    return m_slots[m_activeSlot].live[category];
}

AttributeSet* SaveManager::getCategory(int category) const { return liveSet(category); }

// Undoes the changes since the last load or save in all slots, not just the active one.
void SaveManager::revertToSaved()
{
    for (SaveSlot& slot : m_slots)
        for (int i = 0; i < kSaveCategoryCount; ++i)
            if (slot.live[i] && slot.saved[i])
                copyAttributeSet(*slot.saved[i], *slot.live[i]);
    replaced();
    slotLoaded.fire();
    updateInventoryCounts();
}

void SaveManager::resetAllSlots()
{
    const int entry = m_activeSlot;
    for (int i = 0; i < kSlotCount; ++i) {
        m_activeSlot = i;
        SaveSlot& slot = m_slots[i];
        AttributeSet* stats = slot.live[SC_Stats];
        // Taken before the sets are cleared and written back after. The date names the backup
        // folder, so a reset slot keeps using the same one.
        const core::stringc date = getString(stats, "GameSaveDate");
        for (int c = 0; c < kSaveCategoryCount; ++c) {
            AttributeSet* set = slot.live[c];
            if (!set)
                continue;
            // Inventory entries are set to 0 rather than removed, so the item keys stay in the
            // set.
            if (c == SC_Inventory)
                for (u32 n = 0; n < set->getAttributeCount(); ++n)
                    set->setAttribute(static_cast<s32>(n), 0);
            else
                set->clear();
        }
        if (stats)
            setString(stats, "GameSaveDate", date.c_str());
        progressCleared.fire();
        // Jobs are switched off so that each slot is written before the loop moves on; the earlier
        // setting is put back right after.
        const bool jobs = m_saveJobsEnabled;
        m_saveJobsEnabled = false;
        save();
        m_saveJobsEnabled = jobs;
    }
    m_activeSlot = entry;
    replaced();
    m_creatureCount = 0;
    m_toolCount = 0;
}

// Clears the active slot except for its statistics and achievements. The stored state in the Store
// category goes as well. Handlers of progressCleared run before the save, so what they put into
// the sets is still written.
void SaveManager::clearProgress()
{
    for (int c = 0; c < kSaveCategoryCount; ++c)
        if (c != SC_Stats && c != SC_Achievements)
            if (AttributeSet* set = liveSet(c))
                set->clear();
    m_creatureCount = 0;
    m_toolCount = 0;
    replaced();
    progressCleared.fire();
    save();
}

void SaveManager::startNewGame()
{
    clearProgress();
    // Must follow clearProgress, which resets this flag through replaced.
    m_freshNewGame = true;
}

void SaveManager::clearBlorvinCategory()
{
    if (AttributeSet* set = liveSet(SC_Blorvin))
        set->clear();
    save();
}

// Gives the folder with a closing slash, or an empty string when the slot has no valid date. Slot
// index 1 with the date "20240300905" uses "Settings/SaveBackup2/20240300905/". The date is set
// once per slot, so later backups of the same game replace the earlier one.
std::string SaveManager::backupPathFor(const SaveSlot& slot) const
{
    const core::stringc date = getString(slot.live[SC_Stats], "GameSaveDate");
    if (!isValidSaveDate(date.c_str())) {
        logFormat("Warning: the save date \"%s\" of slot %d is not a date; no backup is written.", date.c_str(),
                  slot.slotIndex + 1);
        return std::string();
    }
    std::string folder = m_folder + "Settings/SaveBackup";
    if (slot.slotIndex > 0)
        folder += std::to_string(slot.slotIndex + 1);
    return folder + "/" + date.c_str() + "/";
}

std::string SaveManager::findBackup(int slot) const
{
    if (slot < 0 || slot >= kSlotCount || m_folder.empty())
        return std::string();
    std::string folder = m_folder + "Settings/SaveBackup";
    if (slot > 0)
        folder += std::to_string(slot + 1);
    std::error_code error;
    std::string best;
    // A missing backup folder sets the error and ends the loop at once, which leaves best empty.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string date = it->path().filename().string();
        // Dates have a fixed width, so text order is time order: "20233640000" comes before
        // "20240010000". A newer folder counts just if it really holds the file of this slot.
        if (!isValidSaveDate(date.c_str()) || date <= best)
            continue;
        if (std::filesystem::is_regular_file(it->path() / m_slots[slot].fileName, error))
            best = date;
    }
    return best.empty() ? best : folder + "/" + best + "/" + m_slots[slot].fileName;
}

// False when there is no backup or it cannot be read; the sets are then unchanged. A category that
// the backup lacks keeps what the slot held.
bool SaveManager::restoreBackup(int slot)
{
    const std::string path = findBackup(slot);
    if (path.empty())
        return false;
    std::string bytes;
    SaveSlot& target = m_slots[slot];
    ensureCategories(target);
    if (!readWholeFile(path, bytes, kMaxSaveXmlBytes, "save backup")
        || !decodeSaveXml(bytes, target.live.data(), path.c_str()))
        return false;
    copyLiveToSaved(target);
    target.damaged = false;
    logFormat("Save File: slot %d restored from \"%s\".", slot + 1, path.c_str());
    // save writes the active slot, so another slot is restored in memory and reaches the disk when
    // it is saved itself.
    if (slot == m_activeSlot) {
        replaced();
        slotLoaded.fire();
        save();
    }
    return true;
}

// Hands over a checkpoint to be written together with the next save. A second call before that
// save replaces the first one. The flag, if given, is lowered once the write is over.
void SaveManager::setPendingCheckpoint(std::string bytes, std::shared_ptr<std::atomic<bool>> flag)
{
    m_checkpointBytes = std::move(bytes);
    m_checkpointFlag = std::move(flag);
    m_checkpointPending = true;
}

std::string SaveManager::writeSaveXml() const { return encodeSaveXml(m_slots[m_activeSlot].live.data()); }

// Saves the active slot. True from the job path means that the save was accepted; whether it
// reached the disk shows later in m_lastSaveOk and saveFailedEvent.
bool SaveManager::save()
{
    if (!m_savingEnabled || !m_savingAllowed) {
        logMessage("Saving Disabled: Returning early.");
        return false;
    }
    if (m_folder.empty() || m_slots[m_activeSlot].savePath.empty()) {
        // Never beside the program: without a save folder there is nowhere to save to.
        logMessage("ERROR: There is no save folder; the save was not written.");
        return false;
    }
    // Fired before anything is copied, so values that handlers put into the live sets still get
    // into this save.
    beforeSave.fire();
    updateInventoryCounts();
    // Setting the same path again renews the area name and the save date beside it. The main menu
    // is no place to resume from, so there they stay as they were.
    if (m_levelManager && !m_levelManager->isMainMenuLevel()) {
        const core::stringc path = getAutoSavePath();
        if (!path.empty())
            setAutoSavePathAndTime(path.c_str());
    }
    SaveSlot& slot = m_slots[m_activeSlot];
    copyLiveToSaved(slot);
    std::string xml = writeSaveXml();
    // Loading applies the same limit, so a larger file could be written but not read back.
    if (xml.size() > kMaxSaveXmlBytes) {
        logFormat("ERROR: The save of slot %d takes %zu bytes, more than the %zu a save may hold; it was not "
                  "written.",
                  m_activeSlot + 1, xml.size(), kMaxSaveXmlBytes);
        m_lastSaveOk->store(false);
        // Releases whoever waits on the flag; the checkpoint itself stays pending for the next
        // save.
        if (m_checkpointPending && m_checkpointFlag)
            m_checkpointFlag->store(false);
        saveFailedEvent().fire();
        return false;
    }
    m_lastSaveSize = static_cast<int>(xml.size());
    Platform* platform = Platform::getInstance();
    // Having no platform object counts as allowing jobs.
    const bool async = m_saveJobsEnabled && (!platform || platform->allowsAsyncSaving());
    if (async && WorkerPool::getInstance())
        return postSaveJob(std::move(xml));
    // Without a pool the save is written here rather than lost.
    return writeBlocking(xml);
}

bool SaveManager::enableAndSave()
{
    m_savingEnabled = true;
    return save();
}

// Writes checkpoint, save and backup in the same order as the job, but on the calling thread, so
// the result is final on return.
bool SaveManager::writeBlocking(const std::string& xml)
{
    logMessage("Saving File (blocking)");
    SaveSlot& slot = m_slots[m_activeSlot];
    bool ok = true;
    if (m_checkpointPending) {
        fireSettingsEvent(&Settings::beforeSave, 2);
        ok = writeFileAtomically(slot.checkpointPath, m_checkpointBytes, "checkpoint file");
        fireSettingsEvent(&Settings::afterLoadOrSave, 2);
        m_checkpointPending = false;
        m_checkpointBytes.clear();
    }
    fireSettingsEvent(&Settings::beforeSave, 1);
    // The write comes first in the expression so that a failed checkpoint does not prevent the
    // save.
    ok = writeFileAtomically(slot.savePath, xml, "save file") && ok;
    // A requested backup belongs to this save, written here or by the save job alike.
    if (m_backupRequested) {
        m_backupRequested = false;
        const std::string folder = backupPathFor(slot);
        // Without a valid date the backup is left out, and that does not count as a failed save.
        if (!folder.empty())
            ok = writeBackup(folder, folder + slot.fileName, xml) && ok;
    }
    fireSettingsEvent(&Settings::afterLoadOrSave, 1);
    m_lastSaveOk->store(ok);
    // Nothing is left to wait for: the level queue must not stall on the checkpoint flag.
    if (m_checkpointFlag) {
        m_checkpointFlag->store(false);
        m_checkpointFlag.reset();
    }
    if (!ok)
        saveFailedEvent().fire();
    return ok;
}

// Moves everything that the write needs into a job. Pending checkpoint, flag and backup request
// are cleared here, so that the next save does not repeat them.
bool SaveManager::postSaveJob(std::string xml)
{
    SaveSlot& slot = m_slots[m_activeSlot];
    auto* job = new SaveFileJob();
    job->xml = std::move(xml);
    job->savePath = slot.savePath;
    job->checkpointPath = slot.checkpointPath;
    job->result = m_lastSaveOk;
    if (m_checkpointPending) {
        job->writeCheckpoint = true;
        job->checkpointBytes = std::move(m_checkpointBytes);
        m_checkpointBytes.clear();
        m_checkpointPending = false;
    }
    job->checkpointFlag = std::move(m_checkpointFlag);
    m_checkpointFlag.reset();
    if (m_backupRequested) {
        m_backupRequested = false;
        // Worked out now rather than on the worker, because it reads the live sets.
        job->backupFolder = backupPathFor(slot);
        if (!job->backupFolder.empty())
            job->backupPath = job->backupFolder + slot.fileName;
    }
    job->work = runSaveJob;
    fireSettingsEvent(&Settings::beforeSave, 1);
    // Captures nothing, so it does not depend on the manager still existing when the job is done.
    job->completed = [](WorkerJob* done) {
        fireSettingsEvent(&Settings::afterLoadOrSave, 1);
        if (!static_cast<SaveFileJob*>(done)->ok)
            saveFailedEvent().fire();
    };
    // The job has to be complete before this call, since a worker may start on it at once.
    WorkerPool::getInstance()->post(job, JobQueueId::Content);
    return true;
}

// ---- stored state -------------------------------------------------------------------------------

bool SaveManager::serializeState(std::string& text) { return encodeSaveState(writeSaveXml(), text); }

// Packs the active slot into one of its own attributes, from which restoreState can bring it back.
void SaveManager::storeState()
{
    logMessage("Save File: Storing current state to save.");
    AttributeSet* store = liveSet(SC_Store);
    if (!store)
        return;
    // Emptied before packing: otherwise the new state would contain the previous one, which
    // contains the one before, and grow each time. If packing fails, the empty text stays and
    // nothing is saved.
    setString(store, "SaveStateData", "");
    std::string text;
    if (!serializeState(text))
        return;
    setString(store, "SaveStateData", text.c_str());
    save();
}

// The result tells whether the path that the slot now holds fits: containing "Camp" if requireCamp
// is set, else ".irr". It does not tell whether the text could be unpacked, since after a failure
// the unchanged slot is judged.
bool SaveManager::loadFromBuffer(int index, const char* text, bool requireCamp)
{
    if (index < 0 || index >= kSlotCount)
        return false;
    SaveSlot& slot = m_slots[index];
    SaveSlot scratch;
    // Read into fresh sets first: a damaged state leaves the slot as it was.
    if (decodeInto(scratch, text)) {
        ensureCategories(slot);
        // All categories are copied, so one that the stored state lacks ends up empty instead of
        // keeping its old contents.
        for (int i = 0; i < kSaveCategoryCount; ++i)
            copyAttributeSet(*scratch.live[i], *slot.live[i]);
        copyLiveToSaved(slot);
        if (index == m_activeSlot)
            replaced();
    } else {
        logMessage("Warning: the stored save state could not be unpacked; the slot is unchanged.");
    }
    const core::stringc path = getString(slot.live[SC_Save], "AutoSavePath");
    return path.find(requireCamp ? "Camp" : ".irr") >= 0;
}

// The variant for a record outside the manager: the generation stays as it is, and unlike the
// variant above it returns false when unpacking fails.
bool SaveManager::loadFromBuffer(SaveSlot& record, const char* text) const
{
    SaveSlot scratch;
    if (!decodeInto(scratch, text)) {
        logMessage("Warning: the stored save state could not be unpacked.");
        return false;
    }
    ensureCategories(record);
    for (int i = 0; i < kSaveCategoryCount; ++i)
        copyAttributeSet(*scratch.live[i], *record.live[i]);
    copyLiveToSaved(record);
    return getString(record.live[SC_Save], "AutoSavePath").find(".irr") >= 0;
}

// The sets are created before decoding because null entries would be skipped and their data lost.
bool SaveManager::decodeInto(SaveSlot& scratch, const char* text)
{
    std::string xml;
    if (!text || !decodeSaveState(text, xml))
        return false;
    ensureCategories(scratch);
    return decodeSaveXml(xml, scratch.live.data(), "SaveStateData");
}

void SaveManager::restoreState()
{
    logMessage("Save File: Recovering saved state.");
    // A copy, because loading the state overwrites the Store category that the text comes from.
    const core::stringc text = getString(liveSet(SC_Store), "SaveStateData");
    std::string xml;
    // Unpacked on trial first: the slot is touched only if the stored path contains "Camp".
    // loadFromBuffer then unpacks the text a second time to apply it.
    if (decodeSaveState(text.c_str(), xml)) {
        SaveSlot scratch;
        ensureCategories(scratch);
        if (decodeSaveXml(xml, scratch.live.data(), "SaveStateData")
            && getString(scratch.live[SC_Save], "AutoSavePath").find("Camp") >= 0
            && loadFromBuffer(m_activeSlot, text.c_str(), true))
            logMessage("Save State restoration success.");
    }
    AttributeSet* saveSet = liveSet(SC_Save);
    AttributeSet* inventory = liveSet(SC_Inventory);
    AttributeSet* quests = liveSet(SC_Quests);
    AttributeSet* variables = liveSet(SC_Variables);
    // The fallback when the slot still does not point to the camp, because the stored state was
    // missing, damaged or from elsewhere. It edits the current progress until it fits the camp
    // level. All four sets are required, so the edit is not left half done.
    if (saveSet && inventory && quests && variables && getString(saveSet, "AutoSavePath").find("Camp") < 0) {
        setString(saveSet, "AutoSavePath", "Content/Levels/Camp.irr");
        setString(saveSet, "GameCurrentArea", "$LevelCamp");
        setString(saveSet, "PinnedQuest", "MajorCelebration1");
        setInt(variables, "DancingBlorvs", 0);
        for (const char* key : {"QuendleDead", "MarnettaDead", "HodrickDead", "PimseyDead", "LorabelDead",
                                "BastockDead", "KelpinDead", "DurvanDead", "VirnaDead", "OswyDead"})
            setInt(saveSet, key, 0);
        for (const char* key : {"Content/Definitions/Tools/SnapTrap.xml", "Content/Definitions/Tools/Slingshot.xml",
                                "Content/Definitions/Tools/SpindletBall.xml", "Content/Definitions/Tools/Launchpad.xml",
                                "Content/Definitions/Tools/Hookshot.xml", "Content/Definitions/Tools/Tripwire.xml"})
            setInt(inventory, key, 1);
        setInt(inventory, "Content/Definitions/Tools/Sauce_SuperSauce.xml", 0);
        for (const char* key :
             {"MajorCelebration", "MajorCelebration1", "MajorCelebration2", "MajorCelebration3", "TheStorm"})
            setString(quests, key, "Inactive;0;2;0;");
        setString(quests, "FindTolleth", "ConditionMet;15;3;0;3;0;");
        setString(quests, "TheHunt", "Inactive;0;2;0;");
        setString(quests, "TheTruth", "Inactive;0;2;0;2;0;2;0;");
        for (const char* key :
             {"FinalBattle_Tavro1", "FinalBattle_Tavro2", "FinalBattle_QuendleLorabel", "FinalBattle_HodrickPimsey",
              "FinalBattle_BastockMarnetta", "FinalBattle_VirnaOswy", "FinalBattle_DurvanKelpin", "FinalBattle_Escape"})
            setString(quests, key, "Inactive;0;2;0;");
    }
    // Called even after loadFromBuffer has done so, since the fallback changes the sets without
    // it.
    replaced();
    slotLoaded.fire();
    save();
}

// ---- progress accessors -------------------------------------------------------------------------

namespace {

// The cached position is only trusted while it still names the key.
bool resolve(AttributeSet* set, SaveAttributeName& key)
{
    const s32 count = static_cast<s32>(set->getAttributeCount());
    // The range is checked before the name is read, because clearing a set or changing the slot
    // can leave the position beyond the end. When the name differs, the search below renews the
    // position, or sets it negative if the key is gone.
    if (key.position >= 0 && key.position < count && key.name == set->getAttributeName(key.position))
        return true;
    key.position = set->findAttribute(key.name.c_str());
    return key.position >= 0;
}

} // namespace

// Reading a missing key adds it with 0, so this changes the set; readInt is the variant that does
// not. The position of the new entry is found by the next call.
int SaveManager::getIntAttribute(int category, SaveAttributeName& key)
{
    AttributeSet* set = liveSet(category);
    if (!set)
        return 0;
    if (resolve(set, key))
        return set->getAttributeAsInt(key.position);
    set->addInt(key.name.c_str(), 0);
    return 0;
}

// Adds a missing key with 0, like the integer variant.
float SaveManager::getFloatAttribute(int category, SaveAttributeName& key)
{
    AttributeSet* set = liveSet(category);
    if (!set)
        return 0.0f;
    if (resolve(set, key))
        return set->getAttributeAsFloat(key.position);
    set->addFloat(key.name.c_str(), 0.0f);
    return 0.0f;
}

void SaveManager::setIntAttribute(int category, SaveAttributeName& key, int value)
{
    AttributeSet* set = liveSet(category);
    if (!set)
        return;
    if (resolve(set, key))
        set->setAttribute(key.position, value);
    else
        set->addInt(key.name.c_str(), value);
}

// The key is name and suffix joined, with null counting as empty. When it is missing, out keeps
// its value, so callers can put a default there first.
void SaveManager::getStringAttribute(int category, const char* name, const char* suffix, core::stringc& out)
{
    AttributeSet* set = liveSet(category);
    const core::stringc key = core::stringc(name ? name : "") + (suffix ? suffix : "");
    if (set && set->existsAttribute(key.c_str()))
        out = set->getAttributeAsString(key.c_str());
}

void SaveManager::setStringAttribute(int category, const char* name, const char* suffix, const char* value)
{
    if (AttributeSet* set = liveSet(category)) {
        const core::stringc key = core::stringc(name ? name : "") + (suffix ? suffix : "");
        setString(set, key.c_str(), value ? value : "");
    }
}

// Leaves the set unchanged when the key is missing and returns 0, so it suits const queries.
int SaveManager::readInt(int category, const char* key) const
{
    AttributeSet* set = liveSet(category);
    return set && key && set->existsAttribute(key) ? set->getAttributeAsInt(key) : 0;
}

bool SaveManager::hasNewInfo(const char* key) const
{
    AttributeSet* set = liveSet(SC_NewInfo);
    return set && key && set->existsAttribute(key) && set->getAttributeAsBool(key);
}

void SaveManager::setCaptured(const char* key)
{
    if (!key)
        return;
    // An item scanned earlier is already known and is not announced as new again.
    if (!liveSet(SC_Scanned) || readInt(SC_Scanned, key) < 1)
        setNewInfo(key, true);
    if (AttributeSet* set = liveSet(SC_Captured))
        setInt(set, key, 1);
}

void SaveManager::setScanned(const char* key, bool flag)
{
    if (!key)
        return;
    // Has to be asked before the value is written below, or the item would already count as
    // scanned. Clearing the flag stores 0, so a later scan announces the item again.
    if (flag && (!liveSet(SC_Scanned) || readInt(SC_Scanned, key) < 1))
        setNewInfo(key, true);
    if (AttributeSet* set = liveSet(SC_Scanned))
        setInt(set, key, flag ? 1 : 0);
}

void SaveManager::setSensed(const char* key)
{
    if (AttributeSet* set = key ? liveSet(SC_Sensed) : nullptr)
        setInt(set, key, 1);
}

void SaveManager::setNewInfo(const char* key, bool flag)
{
    if (AttributeSet* set = key ? liveSet(SC_NewInfo) : nullptr)
        setBool(set, key, flag);
}

int SaveManager::getInventoryCount(const char* key) const { return key && *key ? readInt(SC_Inventory, key) : 0; }

// Stores a count, capped by the item's definition. A positive count also marks the item as
// scanned, and the totals are renewed in every case.
void SaveManager::setInventoryCount(const char* key, int count)
{
    AttributeSet* inventory = liveSet(SC_Inventory);
    if (key && *key && inventory) {
        const int old = readInt(SC_Inventory, key);
        if (Definition* definition = findDefinition(m_levelManager, key)) {
            const int maxCount = definition->attributes->getAttributeAsInt("MaxCount");
            // With a MaxCount of 5, a count of 9 becomes 5 and -2 becomes 0. Without a definition
            // or a positive MaxCount the count is stored as given.
            if (maxCount > 0)
                count = std::min(std::max(count, 0), maxCount);
        }
        if (count != old) {
            setInt(inventory, key, count);
            // Saves are queued when the item runs out or its count becomes 1, not for every change
            // in between.
            if ((count == 0 || count == 1) && m_levelManager)
                m_levelManager->queueSave();
        }
    }
    if (count > 0)
        setScanned(key, true);
    updateInventoryCounts();
}

void SaveManager::addInventoryCount(const char* key, int delta)
{
    AttributeSet* inventory = liveSet(SC_Inventory);
    if (key && *key && inventory) {
        // Counts saturate: a large delta neither wraps nor goes below none.
        const long long sum = static_cast<long long>(readInt(SC_Inventory, key)) + delta;
        // The sum is formed in 64 bits: 2 with a delta of -5 gives 0, and the largest int plus 1
        // stays the largest int.
        int c = static_cast<int>(std::clamp<long long>(sum, 0, std::numeric_limits<int>::max()));
        if (Definition* definition = findDefinition(m_levelManager, key)) {
            const int maxCount = definition->attributes->getAttributeAsInt("MaxCount");
            if (maxCount > 0)
                c = std::min(c, maxCount);
        }
        // Goes by the new count alone, without comparing it with the old one as setInventoryCount
        // does.
        if ((c == 0 || c == 1) && m_levelManager)
            m_levelManager->queueSave();
        setInt(inventory, key, c);
    }
    if (delta > 0)
        setScanned(key, true);
    updateInventoryCounts();
}

// The inventory keys are definition paths, so each entry's category comes from its definition.
// Entries without one are passed over, and without a level manager the sum is 0.
int SaveManager::countInventoryByCategory(const char* category) const
{
    AttributeSet* inventory = liveSet(SC_Inventory);
    if (!inventory || !category)
        return 0;
    int sum = 0;
    for (u32 n = 0; n < inventory->getAttributeCount(); ++n) {
        const char* name = inventory->getAttributeName(static_cast<s32>(n));
        Definition* definition = findDefinition(m_levelManager, name);
        if (definition && getString(definition->attributes, "Category") == category)
            sum += inventory->getAttributeAsInt(static_cast<s32>(n));
    }
    return sum;
}

bool SaveManager::hasScannedOfCategory(const char* category) const
{
    AttributeSet* scanned = liveSet(SC_Scanned);
    if (!scanned || !category)
        return false;
    for (u32 n = 0; n < scanned->getAttributeCount(); ++n) {
        Definition* definition = findDefinition(m_levelManager, scanned->getAttributeName(static_cast<s32>(n)));
        if (definition && getString(definition->attributes, "Category") == category)
            return true;
    }
    return false;
}

// Recounts by walking the whole inventory, so it has to run after each change to it or to the
// active slot. The creature total is also written into the save.
void SaveManager::updateInventoryCounts()
{
    m_creatureCount = countInventoryByCategory("Munchkits");
    m_toolCount = countInventoryByCategory("Tool");
    if (AttributeSet* set = liveSet(SC_Save))
        setInt(set, "CurrentBugCount", m_creatureCount);
}

// A missing entry empties out, unlike getStringAttribute, which leaves it alone.
void SaveManager::getBlorvinString(const char* name, core::stringc& out) const
{
    if (AttributeSet* set = liveSet(SC_Blorvin))
        out = getString(set, name ? name : "");
}

void SaveManager::setBlorvinString(const char* name, const char* value)
{
    if (AttributeSet* set = name ? liveSet(SC_Blorvin) : nullptr) {
        setString(set, name, value ? value : "");
        // Writing such an entry ends the fresh new game state.
        m_freshNewGame = false;
    }
}

void SaveManager::getBlorvinHistory(const char* name, core::stringc& out) const
{
    if (AttributeSet* set = liveSet(SC_BlorvinHistory))
        out = getString(set, name ? name : "");
}

void SaveManager::setBlorvinHistory(const char* name, const char* value)
{
    if (AttributeSet* set = name ? liveSet(SC_BlorvinHistory) : nullptr)
        setString(set, name, value ? value : "");
}

core::stringc SaveManager::getPinnedQuest() const { return getString(liveSet(SC_Save), "PinnedQuest"); }

// The pointer comes from the attribute set itself, so it should not be kept across a change to the
// set; getPinnedQuest returns a string object instead. A missing entry gives "", not null.
const char* SaveManager::getPinnedQuestText() const
{
    AttributeSet* set = liveSet(SC_Save);
    const s32 index = set ? set->findAttribute("PinnedQuest") : -1;
    const char* text = index >= 0 ? set->getStoredText(index) : nullptr;
    return text ? text : "";
}

void SaveManager::setPinnedQuest(const char* text)
{
    if (AttributeSet* set = liveSet(SC_Save))
        setString(set, "PinnedQuest", text ? text : "");
}

bool SaveManager::isDialogueLinePlayed(const char* conversation, int line) const
{
    if (line == 0 || !conversation)
        return false;
    const core::stringc text = getString(liveSet(SC_Dialogue), conversation);
    // The signs on both sides keep numbers apart: "$2," is not found inside "$12,".
    const std::string token = "$" + std::to_string(line) + ",";
    return std::strstr(text.c_str(), token.c_str()) != nullptr;
}

void SaveManager::markDialogueLinePlayed(const char* conversation, int line, bool played)
{
    AttributeSet* set = liveSet(SC_Dialogue);
    if (!set || !conversation)
        return;
    std::string text = getString(set, conversation).c_str();
    const std::string token = "$" + std::to_string(line) + ",";
    if (played) {
        // Appended without a check, so a line played twice is listed twice; the removal below
        // therefore takes out every copy. Unmarking 3 in "$3,$12,$3," leaves "$12,".
        text += token;
    } else {
        for (size_t at = text.find(token); at != std::string::npos; at = text.find(token, at))
            text.erase(at, token.size());
    }
    setString(set, conversation, text.c_str());
}

core::stringc SaveManager::getAutoSavePath() const { return getString(liveSet(SC_Save), "AutoSavePath"); }

// While this is true, the setters below leave the resume point alone, so playing a user level does
// not overwrite it.
bool SaveManager::isResumePointKept() const { return m_levelManager && m_levelManager->isUserLevel(); }

void SaveManager::setAutoSavePath(const char* path)
{
    if (isResumePointKept())
        return;
    if (AttributeSet* set = liveSet(SC_Save))
        setString(set, "AutoSavePath", path ? path : "");
}

// Keeps path, area name and date in step, since the slot summary shows them together.
void SaveManager::setAutoSavePathAndTime(const char* path)
{
    AttributeSet* set = liveSet(SC_Save);
    if (!set || !m_levelManager || isResumePointKept())
        return;
    setString(set, "AutoSavePath", path ? path : "");
    setString(set, "GameCurrentArea", LevelManager::getLevelDisplayName(path).c_str());
    setLastSaveDate();
}

void SaveManager::setLastSaveDate()
{
    Platform* platform = Platform::getInstance();
    AttributeSet* set = liveSet(SC_Save);
    if (platform && set)
        set->existsAttribute("GameLastSaveDate")
            ? set->setAttribute("GameLastSaveDate", platform->getLocalTimeText(true, true, true).c_str())
            : set->addString("GameLastSaveDate", platform->getLocalTimeText(true, true, true).c_str());
}

bool SaveManager::hasAutoSave() const
{
    AttributeSet* set = liveSet(SC_Save);
    return set && set->existsAttribute("AutoSaveExists") && set->getAttributeAsBool("AutoSaveExists");
}

void SaveManager::setAutoSaveExists(bool flag)
{
    AttributeSet* set = liveSet(SC_Save);
    if (!set || isResumePointKept())
        return;
    // Read before the write, so that just a real change causes a save. A missing entry counts as
    // false.
    const bool old = hasAutoSave();
    setBool(set, "AutoSaveExists", flag);
    if (old != flag)
        save();
}

float SaveManager::getAutoSaveTime() const
{
    AttributeSet* set = liveSet(SC_Save);
    return set && set->existsAttribute("AutoSaveTime") ? set->getAttributeAsFloat("AutoSaveTime") : 0.0f;
}

// Saves on every call, even with an unchanged time, so it is not meant for each frame.
void SaveManager::setAutoSaveTime(float seconds)
{
    if (isResumePointKept())
        return;
    if (AttributeSet* set = liveSet(SC_Save)) {
        setFloat(set, "AutoSaveTime", seconds);
        save();
    }
}

// Looks at the live sets of all slots, not just the active one.
bool SaveManager::hasAnyAutoSave() const
{
    for (const SaveSlot& slot : m_slots)
        if (!getString(slot.live[SC_Save], "AutoSavePath").empty())
            return true;
    return false;
}

// An index out of range leaves out untouched; the overload below resets it first, so fields
// without an entry get their defaults.
void SaveManager::getSlotSummary(int slot, SaveSlotSummary& out) const
{
    if (slot < 0 || slot >= kSlotCount)
        return;
    getSlotSummary(m_slots[slot], out);
}

void SaveManager::getSlotSummary(const SaveSlot& record, SaveSlotSummary& out)
{
    out = SaveSlotSummary();
    AttributeSet* set = record.live[SC_Save];
    if (!set)
        return;
    auto wide = [set](const char* key) {
        return set->existsAttribute(key) ? set->getAttributeAsStringW(key) : core::stringw();
    };
    auto integer = [set](const char* key) { return set->existsAttribute(key) ? set->getAttributeAsInt(key) : 0; };
    out.lastSaveDate = wide("GameLastSaveDate");
    // Runs of blanks are one separator.
    core::array<core::stringw> words;
    out.lastSaveDate.split(words, L" ");
    // Without a date there are no words, and day and time stay empty.
    if (words.size() > 0)
        out.saveDay = words[0];
    if (words.size() > 1)
        out.saveTime = words[1];
    out.areaName = wide("GameCurrentArea");
    out.playTime =
        set->existsAttribute("TotalGameTimeInSeconds") ? set->getAttributeAsFloat("TotalGameTimeInSeconds") : 0.0f;
    out.autoSavePath =
        set->existsAttribute("AutoSavePath") ? set->getAttributeAsString("AutoSavePath") : core::stringc();
    out.residentsReturned = integer("BlorvinsReturned");
    out.creaturesRecorded = integer("MunchkitPediaCount");
    out.playerColorIndex = integer("PlayerColorIndex");
}

std::string SaveManager::formatSaveDate()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    // tm_yday counts from 0, so 31 January 2024 at 09:05 gives "20240300905". The zero padding
    // gives the 11 digits that isValidSaveDate demands.
    std::snprintf(text, sizeof(text), "%04d%03d%02d%02d", local.tm_year + 1900, local.tm_yday, local.tm_hour,
                  local.tm_min);
    return text;
}

// Set once and then kept, because the backup folder is named after it: a new date would start a
// new backup folder.
void SaveManager::setSaveDateIfMissing()
{
    AttributeSet* stats = liveSet(SC_Stats);
    if (stats && !stats->existsAttribute("GameSaveDate"))
        stats->addString("GameSaveDate", formatSaveDate().c_str());
}
