#pragma once

// The player's progress in four save slots of eighteen categories each. Every slot keeps a live
// copy that the game reads and writes and a saved copy equal to what is on disk; leaving a
// level drops what was not saved. Saves are written by a job on worker queue 0 that carries
// everything it writes (bytes, paths, backup folder) from the moment it was posted.

#include "core/Event.h"
#include "levels/SaveFile.h"

#include <irrString.h>

#include <array>
#include <atomic>
#include <memory>
#include <string>

class AttributeSet;
class LevelManager;

// A key of the integer and float accessors; remembers where it was found.
struct SaveAttributeName
{
    explicit SaveAttributeName(const char* key) : name(key) {}
    irr::core::stringc name;
    irr::s32 position = -1;
};

// What a save-slot card shows of a slot's Save category; the slot holds a save when
// lastSaveDate is not empty.
struct SaveSlotSummary
{
    irr::core::stringw lastSaveDate; // "GameLastSaveDate"
    irr::core::stringw saveTime;     // its second blank-separated word
    irr::core::stringw saveDay;      // its first word
    irr::core::stringw areaName;     // "GameCurrentArea"
    float playTime = 0.0f;           // "TotalGameTimeInSeconds"
    int residentsReturned = 0;       // "BlorvinsReturned"
    int creaturesRecorded = 0;       // "MunchkitPediaCount"
    irr::core::stringc autoSavePath; // "AutoSavePath"
    int playerColorIndex = 0;        // "PlayerColorIndex"

    bool holdsSave() const { return !lastSaveDate.empty(); }
};

struct SaveSlot
{
    SaveSlot();
    ~SaveSlot();
    SaveSlot(const SaveSlot&) = delete;
    SaveSlot& operator=(const SaveSlot&) = delete;

    std::array<AttributeSet*, kSaveCategoryCount> saved{}; // one reference each
    std::array<AttributeSet*, kSaveCategoryCount> live{};
    std::string savePath;
    std::string checkpointPath;
    std::string fileName;
    int slotIndex = 0;
    // The file on disk could not be read; it was moved aside to savePath + ".<date>.damaged".
    bool damaged = false;
};

class SaveManager
{
public:
    static constexpr int kSlotCount = 4;
    static constexpr const char* kSaveFileName = "Munchkits.save";
    static constexpr const char* kCheckpointFileName = "AutoCheckpoint.irrblvl";

    // folder: where the save files go ("" = findSaveFolder()).
    explicit SaveManager(const std::string& folder = "");
    virtual ~SaveManager();
    SaveManager(const SaveManager&) = delete;
    SaveManager& operator=(const SaveManager&) = delete;

    // "$XDG_DATA_HOME/Munchkits/" (else "~/.local/share/Munchkits/"), ending in "/"; empty
    // without a home folder.
    static std::string findSaveFolder();

    // Builds the paths, reads the four save files and activates the slot used last.
    virtual void init();
    // At least one save file was read by init.
    bool wasAnySaveRead() const { return m_anySaveRead; }
    const std::string& getSaveFolder() const { return m_folder; }

    // ---- slots ----
    void setActiveSlot(int slot);
    void activateSlot(int slot);
    void selectSlot(int slot);
    int getActiveSlot() const { return m_activeSlot; }
    const SaveSlot& getSlot(int slot) const { return m_slots[slot]; }
    bool isSlotDamaged(int slot) const { return slot >= 0 && slot < kSlotCount && m_slots[slot].damaged; }
    // The newest backup of the slot's file; empty when there is none.
    std::string findBackup(int slot) const;
    // Reads the newest backup into the slot (both copies) and saves it when it is active.
    bool restoreBackup(int slot);
    AttributeSet* getCategory(int category) const;
    void revertToSaved();
    void resetAllSlots();
    void clearProgress();
    // New game: the active slot's progress cleared. The save stays a fresh new game until a
    // resident's feeding is first recorded in it or another save replaces it.
    void startNewGame();
    bool isFreshNewGame() const { return m_freshNewGame; }
    void clearBlorvinCategory();
    // A number that changes whenever the active slot's live data is replaced.
    irr::u32 getGeneration() const { return m_generation; }

    // ---- saving ----
    // false stops every further save.
    virtual void setSavingEnabled(bool enabled) { m_savingEnabled = enabled; }
    bool isSavingEnabled() const { return m_savingEnabled; }
    void setSavingAllowed(bool allowed) { m_savingAllowed = allowed; }
    bool isSavingAllowed() const { return m_savingAllowed; }
    void setSaveJobsEnabled(bool enabled) { m_saveJobsEnabled = enabled; }
    bool areSaveJobsEnabled() const { return m_saveJobsEnabled; }
    void requestBackup() { m_backupRequested = true; }
    // The checkpoint scene the next save writes before the save file; flag is cleared once
    // the checkpoint file is written (or the save did not happen).
    void setPendingCheckpoint(std::string bytes, std::shared_ptr<std::atomic<bool>> flag);
    bool hasPendingCheckpoint() const { return m_checkpointPending; }
    // Saves the active slot. False when saving is off, the save is too large or (written at
    // once) the file could not be written; a posted job reports through lastSaveSucceeded.
    bool save();
    bool enableAndSave();
    // The save XML of the active slot's live categories.
    std::string writeSaveXml() const;
    // The outcome of the last save written, by a job or at once (true before any).
    bool lastSaveSucceeded() const { return m_lastSaveOk->load(); }
    int getLastSaveSize() const { return m_lastSaveSize; }

    // ---- stored state ----
    bool serializeState(std::string& text);
    void storeState();
    bool loadFromBuffer(int slot, const char* text, bool requireCamp);
    // Reads a save text into a record of its own (no slot of this manager changes): false when
    // the text does not decode (the record is then empty) or its AutoSavePath names no
    // ".irr" level.
    bool loadFromBuffer(SaveSlot& record, const char* text) const;
    bool loadActiveSlotFromBuffer(const char* text) { return loadFromBuffer(m_activeSlot, text, false); }
    void restoreState();

    // ---- progress accessors (active slot, live copy) ----
    int getIntAttribute(int category, SaveAttributeName& key);
    float getFloatAttribute(int category, SaveAttributeName& key);
    void setIntAttribute(int category, SaveAttributeName& key, int value);
    void getStringAttribute(int category, const char* name, const char* suffix, irr::core::stringc& out);
    void setStringAttribute(int category, const char* name, const char* suffix, const char* value);
    bool isCaptured(const char* key) const { return readInt(SC_Captured, key) > 0; }
    bool isScanned(const char* key) const { return readInt(SC_Scanned, key) > 0; }
    bool isSensed(const char* key) const { return readInt(SC_Sensed, key) > 0; }
    bool isSelectable(const char* key) const { return readInt(SC_Selectable, key) > 0; }
    bool hasNewInfo(const char* key) const;
    void setCaptured(const char* key);
    void setScanned(const char* key, bool flag);
    void setSensed(const char* key);
    void setNewInfo(const char* key, bool flag);
    int getInventoryCount(const char* key) const;
    void setInventoryCount(const char* key, int count);
    void addInventoryCount(const char* key, int delta);
    int countInventoryByCategory(const char* category) const;
    bool hasScannedOfCategory(const char* category) const;
    void updateInventoryCounts();
    int getCreatureCount() const { return m_creatureCount; }
    int getToolCount() const { return m_toolCount; }
    void getBlorvinString(const char* name, irr::core::stringc& out) const;
    void setBlorvinString(const char* name, const char* value);
    void getBlorvinHistory(const char* name, irr::core::stringc& out) const;
    void setBlorvinHistory(const char* name, const char* value);
    irr::core::stringc getPinnedQuest() const;
    // The same without a copy: valid until the save's texts change ("" for none).
    const char* getPinnedQuestText() const;
    void setPinnedQuest(const char* text);
    bool isDialogueLinePlayed(const char* conversation, int line) const;
    void markDialogueLinePlayed(const char* conversation, int line, bool played);
    // While a user-made level is played the slot's resume point (AutoSaveExists, AutoSavePath,
    // AutoSaveTime and the area shown with it) is kept as it was: the setters below change nothing.
    bool isResumePointKept() const;
    irr::core::stringc getAutoSavePath() const;
    void setAutoSavePath(const char* path);
    void setAutoSavePathAndTime(const char* path);
    void setLastSaveDate();
    bool hasAutoSave() const;
    void setAutoSaveExists(bool flag);
    float getAutoSaveTime() const;
    void setAutoSaveTime(float seconds);
    bool hasAnyAutoSave() const;
    void getSlotSummary(int slot, SaveSlotSummary& out) const;
    static void getSlotSummary(const SaveSlot& record, SaveSlotSummary& out);
    static std::string formatSaveDate();
    void setSaveDateIfMissing();
    const irr::core::stringc& getCheckpointPath() const { return m_checkpointPathText; }
    void syncChallengeStats() {}

    void setLevelManager(LevelManager* levelManager) { m_levelManager = levelManager; }
    LevelManager* getLevelManager() const { return m_levelManager; }

    Event<> beforeSave;
    Event<> slotLoaded;
    Event<> progressCleared;
    Event<const char*, int, int, int> inventoryChanged;

protected:
    void buildPaths(SaveSlot& slot, int index);
    static void ensureCategories(SaveSlot& slot);
    static void copyLiveToSaved(SaveSlot& slot);
    // A save text's categories into the scratch record's live sets; false when it does not decode.
    static bool decodeInto(SaveSlot& scratch, const char* text);
    bool readSlotFile(SaveSlot& slot);
    bool writeBlocking(const std::string& xml);
    bool postSaveJob(std::string xml);
    std::string backupPathFor(const SaveSlot& slot) const;
    int readInt(int category, const char* key) const;
    AttributeSet* liveSet(int category) const;
    void replaced();
    void fillSceneServices();

    std::string m_folder;
    SaveSlot m_slots[kSlotCount];
    int m_activeSlot = 0;
    irr::core::stringc m_checkpointPathText;
    LevelManager* m_levelManager = nullptr;
    bool m_anySaveRead = false;
    bool m_savingEnabled = true;
    bool m_savingAllowed = true;
    bool m_saveJobsEnabled = true;
    bool m_checkpointPending = false;
    bool m_backupRequested = false;
    bool m_servicesFilled = false;
    std::string m_checkpointBytes;
    std::shared_ptr<std::atomic<bool>> m_checkpointFlag;
    std::shared_ptr<std::atomic<bool>> m_lastSaveOk;
    int m_lastSaveSize = 0;
    int m_creatureCount = 0;
    int m_toolCount = 0;
    irr::u32 m_generation = 1;
    bool m_freshNewGame = false;
};
