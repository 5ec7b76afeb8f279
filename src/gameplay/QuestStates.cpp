// Quest and part state changes and everything a change sets off.

#include "core/attributes/TextCodec.h"
#include "core/log/Log.h"
#include "core/platform/Platform.h"
#include "gameplay/QuestManager.h"
#include "levels/SaveManager.h"

#include <algorithm>
#include <cstring>

using namespace irr;

namespace {

// Chosen by updateCharacterStickers from quest type and state: side, main and interview quests
// when available, side and main quests when their condition is met.
constexpr const char* kSideAvailableSticker = "Content/Screens/HUD/SidequestAvailSticker_128x128.xml";
constexpr const char* kQuestAvailableSticker = "Content/Screens/HUD/QuestAvailSticker_128x128.xml";
constexpr const char* kInterviewAvailableSticker = "Content/Screens/HUD/InterviewAvailSticker_128x128.xml";
constexpr const char* kSideCompleteSticker = "Content/Screens/HUD/SidequestCompleteSticker_128x128.xml";
constexpr const char* kQuestCompleteSticker = "Content/Screens/HUD/QuestCompleteSticker_128x128.xml";

AnalyticsField numberField(const char* key, int value) { return AnalyticsField{key, 0, value, ""}; }
// The kind tells the platform how to read the text; numberField uses kind 0 and leaves the text
// empty.
AnalyticsField textField(const char* key, const char* text, int kind = 2) { return AnalyticsField{key, kind, 0, text}; }

} // namespace

// The first resident of the list with exactly that name; null for an empty name.
QuestResident* findLevelObjectByName(const char* name, const std::vector<QuestResident*>& residents)
{
    if (!name || !*name)
        return nullptr;
    // Null entries are tolerated, and when two residents share a name the first in registry order
    // gets the sticker.
    for (QuestResident* resident : residents)
        if (resident && std::strcmp(resident->getName(), name) == 0)
            return resident;
    return nullptr;
}

// The gate at the head of the functions that change quests. It logs only the first refusal of a
// stay in a user-made level, because update asks every tick; the first call outside such a level
// arms the warning again.
bool QuestManager::refusesUserLevel(const char* what)
{
    if (!m_services.isUserLevel || !m_services.isUserLevel()) {
        m_userLevelWarned = false;
        return false;
    }
    if (!m_userLevelWarned)
        logFormat("Warning: a user-made level changes no quest (%s refused).", what);
    m_userLevelWarned = true;
    return true;
}

void QuestManager::queueSave()
{
    if (m_services.queueSave)
        m_services.queueSave();
}

int QuestManager::resolveQuestIndex(const QuestChangeRequest& request) const
{
    // An index wins over a name, and one out of range fails rather than falling back to the name,
    // so a stale index does not change another quest.
    if (request.questIndex >= 0)
        return request.questIndex < getQuestCount() ? request.questIndex : -1;
    return findQuestIndex(request.questName.c_str());
}

// The central path for a quest's state: checks whether the step is allowed, pins and numbers the
// quest, writes the state, then sets off saving, the HUD, activity events, stickers, objectives
// and challenges. The order matters, as the later steps read the state already written.
void QuestManager::setQuestState(const QuestChangeRequest& request)
{
    if (refusesUserLevel("quest state change"))
        return;
    const int index = resolveQuestIndex(request);
    if (index < 0) {
        logConcat("ERROR: Could not find quest name: ", request.questName.c_str());
        return;
    }
    Quest& quest = m_quests[static_cast<size_t>(index)];
    const int target = request.state;
    // A completed quest can only be reset to Inactive, unless the request asks to redisplay it.
    if (quest.state == QS_Completed && target != QS_Inactive && !request.redisplayUI)
        return;
    // The parts are raised with the quest; otherwise the next update would count fewer met parts
    // than there are and take it back to Active. max leaves Completed parts as they are. Parts
    // measured from the inventory or limbs can still fall back when the amount is short.
    if (target == QS_ConditionMet)
        for (QuestPart& part : quest.parts)
            part.state = std::max(part.state, static_cast<int>(QS_ConditionMet));
    // States only move forward: asking for Active on a quest in ConditionMet does nothing.
    // Inactive passes as the reset, and redisplayUI or forcePin let a repeated state through.
    if (quest.state >= target && target != QS_Inactive && !request.redisplayUI && !request.forcePin)
        return;
    // Becoming Active pins the quest, replacing the earlier pin. Quests without a marker are left
    // out even when forcePin is set.
    if (((quest.state != QS_Active && target == QS_Active) || request.forcePin) && !quest.noMarker && m_saves)
        m_saves->setPinnedQuest(quest.name.c_str());
    // Given once, on the first step to Active or beyond, and kept through a reset: with the
    // counter at 4 the quest gets 5, and keeps 5 when it is started again.
    if (quest.activationOrder == 0 && target >= QS_Active)
        quest.activationOrder = ++m_activationCounter;

    // Kept because the events and the log line below need both ends of the change.
    const int previous = quest.state;
    quest.state = target;
    if (target == QS_Inactive) {
        for (QuestPart& part : quest.parts) {
            // All counts go, delivered included, or a restarted quest would begin with creatures
            // fed in its previous run.
            part.progress = 0;
            part.lastProgress = 0;
            part.delivered = 0;
            part.state = QS_Inactive;
        }
        queueSave();
    } else if (target == QS_Completed) {
        // Lets the open feeding screen know that the quest ended there; the state change itself is
        // not delayed.
        if (m_services.isFeedingScreenVisible && m_services.isFeedingScreenVisible())
            holdBackForFeeding();
        queueSave();
    } else if (target == QS_Active) {
        // Steps to Available or ConditionMet queue no save here.
        queueSave();
    }

    // changeSilently suppresses only this announcement; events, stickers and objectives still
    // follow.
    if (!request.changeSilently && m_services.hud)
        m_services.hud->showQuestStateChange(quest);

    if (quest.sendsActivityEvents()) {
        const char* name = quest.name.c_str();
        const char* group = quest.group.c_str();
        // Only the crossing between not started and running counts as a start, so Active to
        // ConditionMet sends nothing. A quest that jumps from Available to Completed sends an end
        // without a start, and resetting a Completed quest sends no event.
        if ((previous == QS_Inactive || previous == QS_Available)
            && (target == QS_Active || target == QS_ConditionMet)) {
            recordAvailable(group, name);
            recordQuestStart(name);
        } else if (previous != QS_Completed && target == QS_Completed) {
            recordAvailable(group, name);
            recordQuestEnd(name, "completed");
            // The new state is already written, so the group check judges this quest by where it
            // is now.
            markGroupUnavailableIfIdle(group);
        } else if ((previous == QS_Active || previous == QS_ConditionMet)
                   && (target == QS_Inactive || target == QS_Available)) {
            recordQuestEnd(name, "abandoned");
            recordUnavailable(name);
            markGroupUnavailableIfIdle(group);
        }
    }

    updateCharacterStickers();
    updateObjectiveDisplay();
    if (m_services.checkChallenges)
        m_services.checkChallenges(1);
    // The title is converted from wide text for the log; the temporary lives until the call
    // returns.
    logFormat("Quest %s (%s) changed to state %s from %s.", quest.name.c_str(),
              text::wideToUtf8(std::wstring_view(quest.title.c_str(), quest.title.size())).c_str(),
              getQuestStateName(target), getQuestStateName(previous));
}

// Finds the quest by index, by name or, with neither given, by the part's name, then changes the
// chosen part in place. The quest's own state is left to the next update, which counts its parts
// again.
void QuestManager::setQuestPartState(const QuestChangeRequest& request)
{
    if (refusesUserLevel("quest part change"))
        return;
    int index = -1;
    if (request.questIndex >= 0) {
        index = request.questIndex < getQuestCount() ? request.questIndex : -1;
    } else if (!request.questName.empty()) {
        index = findQuestIndex(request.questName.c_str());
    } else if (!request.partName.empty()) {
        // Searches from the end, so if quests 2 and 7 both have a part of that name, quest 7 is
        // taken.
        for (size_t i = m_quests.size(); i-- > 0 && index < 0;)
            for (const QuestPart& part : m_quests[i].parts)
                if (part.name == request.partName)
                    index = static_cast<int>(i);
    }
    if (index < 0) {
        logConcat("ERROR: Could not find quest name: ", request.questName.c_str());
        return;
    }
    std::vector<QuestPart>& parts = m_quests[static_cast<size_t>(index)].parts;
    for (size_t i = 0; i < parts.size(); ++i) {
        QuestPart& part = parts[i];
        // partIndex matters only without a part name. With a name the loop does not stop at the
        // first match, so parts sharing it change together.
        const bool chosen =
            request.partName.empty() ? static_cast<int>(i) == request.partIndex : part.name == request.partName;
        if (!chosen)
            continue;
        // For a counter the requested state is ignored and each request is one step, capped at the
        // count: with count 3, progress 2 becomes 3 and the next update sets ConditionMet.
        if (part.kind == QPK_Counter) {
            if (part.progress < part.count)
                ++part.progress;
        } else if (part.state != request.state) {
            part.state = request.state;
            updateObjectiveDisplay();
        }
    }
}

void QuestManager::changeQuest(const QuestChangeRequest& request, bool partChange)
{
    if (partChange)
        setQuestPartState(request);
    else
        setQuestState(request);
}

// Resets the quests that are under way or on offer. Inactive and Completed ones are skipped, so
// finished quests keep their state. Going through setQuestState clears the parts and sends the
// events for each one.
void QuestManager::deactivateAllQuests()
{
    for (size_t i = 0; i < m_quests.size(); ++i) {
        const int state = m_quests[i].state;
        if (state != QS_Available && state != QS_Active && state != QS_ConditionMet)
            continue;
        QuestChangeRequest request;
        request.state = QS_Inactive;
        request.questIndex = static_cast<int>(i);
        setQuestState(request);
    }
}

// Moves the pinned quest forward without playing it: missing items are put in the inventory,
// scans, variables and counters are pushed through setQuestPartState, and a quest with one stage
// and nothing to hand in goes straight to ConditionMet.
void QuestManager::completePinnedQuest()
{
    const core::stringc pinned = m_saves ? m_saves->getPinnedQuest() : core::stringc();
    for (size_t i = 0; i < m_quests.size(); ++i) {
        Quest& quest = m_quests[i];
        if (!quest.isRunning() || quest.name != pinned)
            continue;
        bool complete = true;
        bool laterStages = false;
        const int stage = quest.getCurrentStage();
        for (size_t p = 0; p < quest.parts.size(); ++p) {
            QuestPart& part = quest.parts[p];
            // Taken before the stage check below, so that parts of stages not yet reached are
            // noticed too.
            laterStages = laterStages || part.stage > 0;
            if (part.stage > stage)
                continue;
            if (part.kind == QPK_Creatures || part.kind == QPK_Limbs || part.kind == QPK_HeldItems) {
                // Having the items is not the end of such a part: the quest is left for update to
                // measure, or for the player to deliver.
                complete = false;
                if (!part.requiresList.empty() && m_saves) {
                    const char* item = part.requiresList.front().c_str();
                    // Tops up the first listed item only: with count 5 and 2 held it adds 3, with
                    // 7 held it adds 0 and takes nothing away.
                    const int missing = std::max(0, part.count - m_saves->getInventoryCount(item));
                    m_saves->addInventoryCount(item, missing);
                }
            } else if (part.kind == QPK_Scans || part.kind == QPK_SaveVariable || part.kind == QPK_Counter) {
                QuestChangeRequest request;
                request.state = QS_ConditionMet;
                request.questIndex = static_cast<int>(i);
                request.partIndex = static_cast<int>(p);
                setQuestPartState(request);
            }
        }
        // With later stages, moving the whole quest to ConditionMet would also raise the parts of
        // stages the player has not reached.
        if (laterStages || !complete)
            continue;
        QuestChangeRequest request;
        request.state = QS_ConditionMet;
        request.questIndex = static_cast<int>(i);
        setQuestState(request);
    }
    updateObjectiveDisplay();
    queueSave();
}

// Rebuilds the stickers from scratch: they are first unwanted on every resident, then given again
// by five passes over the quests. Without the first step a resident would keep the sticker of a
// quest that has moved on.
void QuestManager::updateCharacterStickers()
{
    std::vector<QuestResident*> residents;
    if (m_services.listResidents)
        m_services.listResidents(residents);
    for (QuestResident* resident : residents)
        if (resident)
            resident->setQuestStickerWanted(false);
    if (residents.empty())
        return;
    auto give = [&residents](const core::stringc& name, const char* sticker) {
        // A quest whose resident is not in this level is passed over without a log line.
        if (QuestResident* resident = findLevelObjectByName(name.c_str(), residents)) {
            resident->setQuestSticker(sticker);
            resident->setQuestStickerWanted(true);
        }
    };
    // Later passes overwrite earlier ones: complete stickers win over available ones, main
    // quests over side quests.
    for (const Quest& quest : m_quests) {
        if (quest.noMarker)
            continue;
        if (quest.state == QS_Available) {
            give(quest.character, kSideAvailableSticker);
        } else if (quest.state == QS_Active) {
            // A running quest marks the resident its current marker names, which may differ from
            // the one that gave the quest.
            if (const core::stringc* marker = quest.getCurrentMarker())
                give(*marker, kQuestAvailableSticker);
        }
    }
    // Main quests are given again because a side quest later in the catalogue may have overwritten
    // their sticker in the first pass.
    for (const Quest& quest : m_quests) {
        if (quest.noMarker || quest.typeText != "Main")
            continue;
        if (quest.state == QS_Available) {
            give(quest.character, kQuestAvailableSticker);
        } else if (quest.state == QS_Active) {
            if (const core::stringc* marker = quest.getCurrentMarker())
                give(*marker, kQuestAvailableSticker);
        }
    }
    // Runs after both available passes, so a resident offering a main quest and an interview shows
    // the interview; a met condition still overrides it below.
    for (const Quest& quest : m_quests)
        if (!quest.noMarker && quest.state == QS_Available && quest.typeText == "Interview")
            give(quest.character, kInterviewAvailableSticker);
    for (const Quest& quest : m_quests)
        if (!quest.noMarker && quest.state == QS_ConditionMet && quest.typeText != "Main")
            give(quest.character, kSideCompleteSticker);
    for (const Quest& quest : m_quests)
        if (!quest.noMarker && quest.state == QS_ConditionMet && quest.typeText == "Main")
            give(quest.character, kQuestCompleteSticker);
}

void QuestManager::onLevelLoaded()
{
    if (!m_services.isRuntimeActive || !m_services.isRuntimeActive())
        return;
    if (m_services.isMainMenuLevel && m_services.isMainMenuLevel())
        return;
    // Done before the HUD check, so residents get their stickers even when there is no HUD.
    updateCharacterStickers();
    if (!m_services.hud)
        return;
    // A test level only redraws the widgets; quest progress is not evaluated on loading it.
    if (m_services.isTestLevel && m_services.isTestLevel()) {
        m_services.hud->refreshQuestWidgets();
        return;
    }
    update();
    // Needed although update may have done it: update fills the list only on a change, and a fresh
    // level may bring none.
    updateObjectiveDisplay();
}

// Withdraws a group once none of its event-sending quests is running. Callers must have written
// the new quest state first, or the quest just ended would still keep the group busy.
void QuestManager::markGroupUnavailableIfIdle(const char* group)
{
    const bool busy = std::any_of(m_quests.begin(), m_quests.end(), [group](const Quest& quest) {
        return quest.sendsActivityEvents() && quest.isRunning() && quest.group == group;
    });
    if (!busy)
        recordUnavailable(group);
}

void QuestManager::sendEvent(const char* name, const std::vector<AnalyticsField>& fields)
{
    // Without a platform the event is dropped. The fields are passed as a bare array that is valid
    // only during this call.
    if (Platform* platform = Platform::getInstance())
        platform->recordAnalyticsEvent(name, fields.data(), static_cast<int>(fields.size()));
}

void QuestManager::recordQuestStart(const char* name)
{
    // Only activityId varies; the other fields are fixed values sent with every start.
    sendEvent("questStart",
              {textField("zoneId", ""), textField("mapPosition", "0.5,0.5", 1), numberField("difficultySetting", 128),
               textField("primaryActor", "Player"), textField("secondaryActors", "Player,"),
               textField("activityId", name), textField("equippedMechanics", ",")});
}

void QuestManager::recordQuestEnd(const char* name, const char* outcome)
{
    sendEvent("questEnd",
              {textField("zoneId", ""), textField("mapPosition", "0.5,0.5", 1), numberField("difficultySetting", 128),
               numberField("score", 128), textField("primaryActor", "Player"), textField("secondaryActors", "Player,"),
               textField("activityId", name), textField("equippedMechanics", ","), textField("outcome", outcome)});
}

void QuestManager::recordAvailable(const char* group, const char* name)
{
    // Group and quest go out together as a comma list with a closing comma: group "A" and quest
    // "B" give "A,B,". The local string outlives the sendEvent call that uses its text.
    const core::stringc available = core::stringc(group) + "," + name + ",";
    sendEvent("questAvailabilityChange",
              {textField("mode", "delta"), textField("availableActivities", available.c_str()),
               textField("unavailableActivities", ",")});
}

// Takes a quest's name or a group's, as both share one list of activities; a lone comma stands for
// the empty list on the other side.
void QuestManager::recordUnavailable(const char* name)
{
    const core::stringc unavailable = core::stringc(name) + ",";
    sendEvent("questAvailabilityChange", {textField("mode", "delta"), textField("availableActivities", ","),
                                          textField("unavailableActivities", unavailable.c_str())});
}
