// The running evaluation of quest parts, once per running tick, and the feeding screens' hooks.

#include "content/scene/DefinitionCache.h"
#include "core/attributes/AttributeSet.h"
#include "gameplay/QuestManager.h"
#include "levels/SaveManager.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

using namespace irr;

namespace {

// Compares whole entries with exact case, so a creature path or group has to be spelled as the
// quest part lists it.
bool listHas(const std::vector<core::stringc>& list, const char* text)
{
    return std::any_of(list.begin(), list.end(), [text](const core::stringc& entry) { return entry == text; });
}

// Gives the slot index the resident's limb calls expect, or -1 for a name outside kLimbNames,
// which the caller must skip.
int limbSlotOf(const core::stringc& name)
{
    for (int slot = 0; slot < kLimbSlotCount; ++slot)
        if (name == kLimbNames[slot])
            return slot;
    return -1;
}

int countDoneParts(const Quest& quest)
{
    return static_cast<int>(
        std::count_if(quest.parts.begin(), quest.parts.end(), [](const QuestPart& p) { return p.isDone(); }));
}

// Sums counts without overflowing on whatever the save holds.
int addSaturated(int a, int b)
{
    // The sum is made in 64 bits and then clamped: INT32_MAX plus 1 stays INT32_MAX instead of
    // wrapping to a negative count that would undo a part.
    return static_cast<int>(std::clamp<std::int64_t>(static_cast<std::int64_t>(a) + b, INT32_MIN, INT32_MAX));
}

// Counts, scans, save variables and quest lists: met once the count is reached, never back.
bool moveCountedPart(QuestPart& part, int value)
{
    // Compared before progress is overwritten, so a value that moves without reaching the count
    // still refreshes the objective list.
    bool changed = value != part.progress;
    part.lastProgress = part.progress;
    part.progress = value;
    // Only the upward step exists. With count 3, a value going from 2 to 3 makes the part
    // ConditionMet; if it later falls to 1, progress shows 1 but the state stays.
    if (part.progress >= part.count && part.state <= QS_Active) {
        part.state = QS_ConditionMet;
        changed = true;
    }
    return changed;
}

} // namespace

// Each key's last position is remembered as a hint and checked against the live set before use, so
// a set that was reloaded, shrunk or reordered costs one new search rather than a wrong value. A
// null save manager, an empty key or a missing category reads as 0.
int QuestManager::readSaveInt(int category, const core::stringc& key)
{
    AttributeSet* set = m_saves && !key.empty() ? m_saves->getCategory(category) : nullptr;
    if (!set)
        return 0;
    // Categories other than inventory and scanned share the third map, which is sound only while
    // SC_Variables is the one such category passed in.
    const size_t cache = category == SC_Inventory ? 0 : category == SC_Scanned ? 1 : 2;
    auto& positions = m_savePositions[cache];
    // The lookup goes through a string_view, so a std::string is built only the first time a key
    // is seen.
    auto found = positions.find(std::string_view(key.c_str(), key.size()));
    if (found == positions.end())
        found = positions.emplace(key.c_str(), -1).first;
    s32& position = found->second;
    const s32 count = static_cast<s32>(set->getAttributeCount());
    // The name comparison is what makes the hint valid: an index still in range may belong to
    // another attribute by now. A key that was not found keeps a negative position and is searched
    // for again on the next read, so it is picked up once it appears.
    if (position < 0 || position >= count || key != set->getAttributeName(position))
        position = set->findAttribute(key.c_str());
    return position >= 0 ? set->getAttributeAsInt(position) : 0;
}

// Adds up the inventory counts of the listed items, so different items together can fill one
// count: 2 of one and 3 of another give 5. Parts that name limbs get 0, because carrying a
// creature does not change a limb.
int QuestManager::heldAmount(const QuestPart& part)
{
    if (!part.limbs.empty() || !m_saves)
        return 0;
    int sum = 0;
    for (const core::stringc& item : part.requiresList)
        sum = addSaturated(sum, readSaveInt(SC_Inventory, item));
    return sum;
}

bool QuestManager::holdBackForFeeding()
{
    // The quest is about to be finished on the feeding screen: tell that screen once.
    if (m_services.getFeedingQuestProgress && m_services.getFeedingQuestProgress())
        return false;
    updateObjectiveDisplay();
    if (m_services.setFeedingQuestProgress)
        m_services.setFeedingQuestProgress();
    // True means the flag was raised by this call, false that it was already up. Without the
    // getter service the flag can't be read, so the display and setter run on each call.
    return true;
}

// Runs in two steps per quest: the parts are measured first, then the quest's own state is derived
// from how many are met or completed. Quest changes go through setQuestState, so events, stickers
// and saving follow from there. The objective list is rebuilt once at the end if something changed
// in any quest.
void QuestManager::update()
{
    if (refusesUserLevel("quest progress"))
        return;
    bool changed = false;
    for (size_t index = 0; index < m_quests.size(); ++index) {
        Quest& quest = m_quests[index];
        if (!quest.isRunning() || quest.parts.empty())
            continue;
        bool playPartSound = false;
        for (QuestPart& part : quest.parts) {
            // Kept so that the sound below marks the step out of Active, not a part that was met
            // on an earlier tick.
            const int before = part.state;
            switch (part.kind) {
            // The update call stands left of the || on purpose: the other way round, one change
            // would short-circuit the evaluation of the parts after it.
            case QPK_Creatures: changed = updateFeedPart(part, quest) || changed; break;
            case QPK_Limbs: changed = updateLimbPart(part, quest) || changed; break;
            case QPK_HeldItems: changed = updateItemPart(part) || changed; break;
            case QPK_Scans:
            case QPK_SaveVariable: changed = updateCountPart(part) || changed; break;
            case QPK_QuestList: changed = updateQuestListPart(part) || changed; break;
            case QPK_Counter: {
                // Counter progress is raised elsewhere, for example by setQuestPartState, so the
                // difference to lastProgress is how this loop notices it.
                const bool progressed = part.progress != part.lastProgress;
                part.lastProgress = part.progress;
                if (part.progress >= part.count && part.state < QS_ConditionMet) {
                    part.state = QS_ConditionMet;
                    changed = true;
                } else if (progressed) {
                    changed = true;
                }
                break;
            }
            default: break;
            }
            // Counters and save variables are handed in by moving on to the next stage.
            if ((part.kind == QPK_SaveVariable || part.kind == QPK_Counter) && part.state == QS_ConditionMet
                && part.stage < quest.getCurrentStage())
                part.state = QS_Completed;
            // Parts of later stages may be met early, but make no sound then.
            if (changed && before == QS_Active && part.state >= QS_ConditionMet
                && part.stage <= quest.getCurrentStage())
                playPartSound = true;
        }

        // Counted after the whole part loop, since the quest's state depends on the final state of
        // its parts in this tick.
        const int met = quest.countMetParts();
        const int completed = quest.countCompletedParts();
        const int total = static_cast<int>(quest.parts.size());
        // A request holds texts: made only for a change, as a steady tick allocates nothing.
        auto changeTo = [this, index](int state) {
            QuestChangeRequest request;
            request.questIndex = static_cast<int>(index);
            request.state = state;
            setQuestState(request);
        };
        // Completion is tested first because it outranks ConditionMet. The test for more than zero
        // keeps an empty count from passing as complete.
        if (completed > 0 && completed == total) {
            changeTo(QS_Completed);
        } else if (met > 0 && met == total && quest.state != QS_ConditionMet) {
            changeTo(QS_ConditionMet);
        } else if (met < total && quest.state == QS_ConditionMet) {
            // Items were given away again: quietly back to running.
            quest.state = QS_Active;
            // setQuestState ignores a step from ConditionMet down to Active, so the state is
            // written directly above, and the stickers that function would have refreshed are
            // refreshed here.
            updateCharacterStickers();
        } else if (playPartSound && m_services.isUIVisible && m_services.isUIVisible() && m_services.playSound) {
            m_services.playSound(kPartSoundId);
        }
    }
    if (changed)
        updateObjectiveDisplay();
}

void QuestManager::refresh()
{
    // update rebuilds the objective list only on a change; the second call covers the ticks
    // without one.
    update();
    updateObjectiveDisplay();
}

// Tracks two amounts: progress is what the player holds now and may fall, delivered is what was
// fed and is raised by updateCharacterQuests. Up to ConditionMet the state is recomputed on every
// call, so it can fall back to Active; Completed is left alone.
bool QuestManager::updateFeedPart(QuestPart& part, Quest& quest)
{
    const int held = heldAmount(part);
    bool changed = held != part.progress;
    part.lastProgress = part.progress;
    part.progress = held;
    if (part.state <= QS_ConditionMet) {
        // Held creatures only count on the quest's last stage; before it only deliveries do.
        const bool met =
            (part.stage >= quest.getHighestStage() && part.progress >= part.count) || part.delivered >= part.count;
        // With count 2 on the last stage, holding 2 gives ConditionMet, and dropping to 1 with
        // nothing delivered gives Active again.
        const int state = met ? QS_ConditionMet : QS_Active;
        changed = changed || state != part.state;
        part.state = state;
    }
    if (part.delivered < part.count || part.state == QS_Completed)
        return changed;
    const bool feedingVisible = m_services.isFeedingScreenVisible && m_services.isFeedingScreenVisible();
    // Completes the part once enough was delivered, unless it is the last open one while the
    // feeding screen is up. With 3 visible parts and 2 done, 2 + 1 equals 3, so the part waits and
    // the screen is told; it completes on a later tick when the screen has closed.
    if (countDoneParts(quest) + 1 != quest.countVisibleParts() || !feedingVisible) {
        part.state = QS_Completed;
        return true;
    }
    holdBackForFeeding();
    return changed;
}

// Counts the resident's matching limbs into delivered, not progress, and moves the part by that
// sum. The resident has to be in the level: without it the part keeps its state and count.
bool QuestManager::updateLimbPart(QuestPart& part, Quest& quest)
{
    QuestResident* resident =
        m_services.findCharacterByName ? m_services.findCharacterByName(quest.character.c_str()) : nullptr;
    if (!resident)
        return false;
    int sum = 0;
    if (part.allParts) {
        // Overrides the count of the quest part, as every limb slot has to match.
        part.count = kLimbSlotCount;
        for (int slot = 0; slot < kLimbSlotCount; ++slot) {
            // With no list, any transformation of the slot counts. With one, each matching entry
            // adds 1, so the entries should exclude each other.
            if (part.requiresList.empty()) {
                sum += resident->isPartTransformed(slot) ? 1 : 0;
                continue;
            }
            for (const core::stringc& entry : part.requiresList)
                sum += resident->isPartTransformedTo(slot, entry.c_str()) ? 1 : 0;
        }
    } else {
        for (const core::stringc& limb : part.limbs) {
            // "Any" asks for a number of limbs wherever they are, so the resident counts over its
            // whole body instead of one slot.
            if (limb == "Any") {
                for (const core::stringc& entry : part.requiresList)
                    sum = addSaturated(sum, part.groupNames ? resident->countPartsInGroup(entry.c_str())
                                                            : resident->countPartsWithDefinition(entry.c_str()));
                continue;
            }
            const int slot = limbSlotOf(limb);
            if (slot < 0)
                continue;
            for (const core::stringc& entry : part.requiresList)
                sum += (part.groupNames ? resident->isPartInGroup(slot, entry.c_str())
                                        : resident->isPartTransformedTo(slot, entry.c_str()))
                           ? 1
                           : 0;
        }
    }
    bool changed = sum != part.delivered;
    part.delivered = sum;
    if (part.state > QS_Active && sum < part.count) {
        part.state = QS_Active; // a limb taken off undoes the part, even a completed one
        changed = true;
    } else if (part.state == QS_Active && sum >= part.count) {
        part.state = QS_ConditionMet;
        changed = true;
    }
    if (sum < part.count || part.state == QS_Completed)
        return changed;
    // A met limb part completes as soon as the feeding screen is not visible; while it is, the
    // part waits in ConditionMet so that the player can still change the limb.
    if (!m_services.isFeedingScreenVisible || !m_services.isFeedingScreenVisible()) {
        part.state = QS_Completed;
        return true;
    }
    if (countDoneParts(quest) == quest.countVisibleParts())
        holdBackForFeeding();
    return changed;
}

// Follows the inventory both ways between Active and ConditionMet: with count 5, holding 5 meets
// the part and holding 4 reopens it. A Completed part is not reopened when its items are gone.
bool QuestManager::updateItemPart(QuestPart& part)
{
    const int held = heldAmount(part);
    bool changed = held != part.progress;
    part.lastProgress = part.progress;
    part.progress = held;
    if (part.progress < part.count && part.state == QS_ConditionMet) {
        part.state = QS_Active;
        changed = true;
    } else if (part.progress >= part.count && part.state < QS_ConditionMet) {
        part.state = QS_ConditionMet;
        changed = true;
    }
    return changed;
}

bool QuestManager::updateCountPart(QuestPart& part)
{
    int value = 0;
    if (part.kind == QPK_Scans) {
        // A scan counts once however often it was made: saved values 4, 0 and 1 give 2.
        for (const core::stringc& scan : part.scans)
            value += readSaveInt(SC_Scanned, scan) > 0 ? 1 : 0;
    } else {
        value = readSaveInt(SC_Variables, part.saveAttribute);
    }
    return moveCountedPart(part, value);
}

bool QuestManager::updateQuestListPart(QuestPart& part)
{
    int value = 0;
    for (const core::stringc& name : part.requiresList) {
        const int index = findQuestIndex(name.c_str());
        // A name no quest has adds 0, so a misspelt entry leaves the part short of its count. As
        // moveCountedPart does not step back, resetting a listed quest later does not undo a met
        // part.
        value += index >= 0 && m_quests[static_cast<size_t>(index)].state == QS_Completed ? 1 : 0;
    }
    return moveCountedPart(part, value);
}

// Records one creature fed to the resident, then evaluates at once through refresh. One delivery
// counts for every matching part of every running quest of that resident, later stages included.
void QuestManager::updateCharacterQuests(const char* residentName, const char* creaturePath)
{
    if (refusesUserLevel("creature delivery"))
        return;
    for (Quest& quest : m_quests) {
        if (!quest.isRunning() || quest.character != residentName)
            continue;
        for (QuestPart& part : quest.parts)
            if (part.kind == QPK_Creatures && listHas(part.requiresList, creaturePath))
                part.delivered = addSaturated(part.delivered, 1);
    }
    refresh();
}

// Tells whether feeding this creature to this limb would serve a running quest of the resident.
// Three ways lead to yes: the part lists the exact path, it wants all limbs changed by whatever
// creature, or it lists a group the creature belongs to.
bool QuestManager::isCreatureRequested(int slot, const char* residentName, const char* creaturePath)
{
    if (!residentName || !creaturePath)
        return false;
    // A slot outside the range can still match through "Any" or "All".
    const char* limbName = slot >= 0 && slot < kLimbSlotCount ? kLimbNames[slot] : "";
    const core::stringc path = creaturePath;
    for (const Quest& quest : m_quests) {
        if (!quest.isRunning() || quest.character != residentName)
            continue;
        const int stage = quest.getCurrentStage();
        for (const QuestPart& part : quest.parts) {
            if (part.stage > stage)
                continue;
            if (listHas(part.requiresList, creaturePath)
                && (listHas(part.limbs, limbName) || listHas(part.limbs, "Any") || listHas(part.limbs, "All")))
                return true;
            if (part.kind != QPK_Limbs)
                continue;
            // The part accepts every creature here, recognised by "Bugs/" in its path, since
            // irrlicht's find returns -1 when the text is missing.
            if (part.allParts && part.requiresList.empty() && path.find("Bugs/") >= 0)
                return true;
            if (!part.groupNames || !(listHas(part.limbs, limbName) || listHas(part.limbs, "Any")) || !m_definitions)
                continue;
            Definition* definition = m_definitions->getByName(creaturePath);
            if (!definition)
                continue;
            // For group parts requiresList holds group names, so the creature's own comma list is
            // compared with it; one shared group is enough.
            for (const core::stringc& group :
                 splitCommaList(definition->attributes->getAttributeAsString("Groups").c_str()))
                if (listHas(part.requiresList, group.c_str()))
                    return true;
        }
    }
    return false;
}
