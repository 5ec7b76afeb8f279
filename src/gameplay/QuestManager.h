#pragma once

// The quest catalogue and its progress: reads every quest of the game once from the current
// language's quest file, moves quests and parts between their states, measures part progress
// every running tick, keeps the states in the save slot's "Quests" category and fills the HUD's
// objective list. Main thread only.

#include "gameplay/Quest.h"
#include "gameplay/QuestServices.h"

#include <irrArray.h>
#include <irrString.h>

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class DefinitionCache;
class SaveManager;
struct AnalyticsField;

// The first resident of the list with exactly that name; null for an empty name.
QuestResident* findLevelObjectByName(const char* name, const std::vector<QuestResident*>& residents);

class QuestManager
{
public:
    static constexpr const char* kQuestFilePath = "Content/Language/English/Quests.xml";
    static constexpr int kPartSoundId = 33;

    // saves: handlers go on its three Events (null in tools). definitions: creature groups and
    // names (may be null: groups then resolve to nothing).
    QuestManager(SaveManager* saves, DefinitionCache* definitions);
    ~QuestManager();
    QuestManager(const QuestManager&) = delete;
    QuestManager& operator=(const QuestManager&) = delete;

    QuestServices& services() { return m_services; }

    // ---- the catalogue ----
    // Reads the quest file (a missing one leaves the list empty), then imports the states.
    void load(const char* path);
    // The same from a file's bytes; name names it in log lines.
    void loadFromBytes(std::string_view bytes, const char* name);
    void listQuestNames(irr::core::array<irr::core::stringc>& out) const;
    int findQuestIndex(const char* name) const;
    Quest* findQuestById(int id);
    Quest* findQuestByName(const char* name);
    Quest* getQuestAt(int index);
    int getQuestCount() const { return static_cast<int>(m_quests.size()); }
    int getQuestState(const char* name) const;
    int getQuestStateAt(int index) const;
    int getQuestStageByName(const char* name) const;
    int getQuestStageAt(int index) const;
    int getPartStateByKey(const Quest* quest, int stage) const;
    int getPartStateAt(int index, int stage) const;
    int getPartStateByName(const char* name, int stage) const;
    // Both answer true for a name no quest has.
    bool isQuestCompleted(const char* name) const;
    bool isQuestConditionMet(const char* name) const;
    // Completed quests whose name holds the text ("ToCamp": residents brought back to camp).
    int countCompletedQuestsNamed(const char* namePart) const;
    int countCompletedCampQuests() const { return countCompletedQuestsNamed("ToCamp"); }
    Quest* getPinnedQuest();
    bool isLoaded() const { return m_loaded; }
    int getActivationCounter() const { return m_activationCounter; }

    // ---- state changes ----
    void setQuestState(const QuestChangeRequest& request);
    void setQuestPartState(const QuestChangeRequest& request);
    // The "Change Quest" action's entry: a part change for ConditionMet with a part named or
    // indexed, a quest change otherwise.
    void changeQuest(const QuestChangeRequest& request, bool partChange);
    void deactivateAllQuests();
    void completePinnedQuest();
    void updateCharacterStickers();
    void onLevelLoaded();
    void markGroupUnavailableIfIdle(const char* group);
    void recordQuestStart(const char* name);
    void recordQuestEnd(const char* name, const char* outcome);
    void recordAvailable(const char* group, const char* name);
    void recordUnavailable(const char* name);

    // ---- progress ----
    void update();
    void refresh();
    void updateCharacterQuests(const char* residentName, const char* creaturePath);
    bool isCreatureRequested(int slot, const char* residentName, const char* creaturePath);
    bool updateFeedPart(QuestPart& part, Quest& quest);
    bool updateLimbPart(QuestPart& part, Quest& quest);
    bool updateItemPart(QuestPart& part);
    bool updateCountPart(QuestPart& part);
    bool updateQuestListPart(QuestPart& part);

    // ---- the save and the objective list ----
    void exportToSave();
    void importFromSave();
    // One quest's save string, and reading one back into the quest (run-time fields only).
    static irr::core::stringc buildSaveString(const Quest& quest);
    void applySaveString(Quest& quest, const char* text);
    void updateObjectiveDisplay();
    // Quest is not const: a counter part takes the quest's state when it lags behind.
    void formatPartText(bool plain, Quest& quest, int partIndex, irr::core::stringw& out, bool& partDone,
                        bool& questReady, bool& deliveryReady);
    void setCharacterFilter(const char* name) { m_characterFilter = name ? name : ""; }
    const irr::core::stringc& getCharacterFilter() const { return m_characterFilter; }

private:
    void onBeforeSave();
    void onSlotLoaded();
    void onProgressCleared();
    void readCatalogue(class XmlReader* reader);
    void readPart(class XmlReader& reader, QuestPart& part, const irr::core::array<irr::core::stringc>& creatures);
    int resolveQuestIndex(const QuestChangeRequest& request) const;
    int heldAmount(const QuestPart& part);
    // An integer of the active slot's live category, 0 when missing. Remembers where each key
    // was found: the update reads hundreds of keys every tick from sets of hundreds.
    int readSaveInt(int category, const irr::core::stringc& key);
    bool holdBackForFeeding();
    bool refusesUserLevel(const char* what);
    void sendEvent(const char* name, const std::vector<AnalyticsField>& fields);
    void queueSave();

    std::vector<Quest> m_quests;
    bool m_loaded = false;
    int m_activationCounter = 0;
    irr::core::stringc m_characterFilter;
    SaveManager* m_saves;
    DefinitionCache* m_definitions;
    QuestServices m_services;
    bool m_userLevelWarned = false;
    // Found by the key in place (no copy per tick).
    std::map<std::string, irr::s32, std::less<>> m_savePositions[3]; // inventory, scanned, variables
};
