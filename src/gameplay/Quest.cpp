/*
 * Derives a quest's standing from its parts: which stage is current, how many parts show and
 * whether the condition is met. Nothing is cached, so each call walks the parts again and follows
 * a changed part state at once. The current stage comes first; visibility, marker and condition
 * are all measured against it.
 */
#include "gameplay/Quest.h"

#include <algorithm>
#include <string>

const char* const kQuestStateNames[QS_Count + 1] = {"Inactive",     "Available", "Active",
                                                    "ConditionMet", "Completed", nullptr};

const char* const kLimbNames[] = {"Nose",          "TeethRight",   "TeethLeft",     "UpperArmRight", "UpperArmLeft",
                                  "LowerArmRight", "LowerArmLeft", "UpperLegRight", "UpperLegLeft",  "LowerLegRight",
                                  "LowerLegLeft",  "Head",         "HornRight",     "HornLeft",      "Body",
                                  "Invalid",       nullptr};

const char* getQuestStateName(int state)
{
    // An out-of-range state gives a real name, not null, so buildSaveString can put the result
    // straight into a std::string.
    return state >= 0 && state < QS_Count ? kQuestStateNames[state] : kQuestStateNames[QS_Inactive];
}

// Both build each text whole from its range: the engine string grows by one byte per appended
// character, which makes a long save string or list cost the square of its length.
std::vector<irr::core::stringc> splitNonEmpty(const irr::core::stringc& text, char separator)
{
    std::vector<irr::core::stringc> pieces;
    const char* begin = text.c_str();
    const irr::u32 size = text.size();
    irr::u32 start = 0;
    // i runs one past the last character so that the end of the text closes the final piece:
    // "a;;b" gives "a" and "b".
    for (irr::u32 i = 0; i <= size; ++i) {
        if (i == size || begin[i] == separator) {
            if (i > start)
                pieces.emplace_back(begin + start, i - start);
            start = i + 1;
        }
    }
    return pieces;
}

irr::core::stringc removeBlanks(const char* text)
{
    std::string kept;
    for (const char* c = text ? text : ""; *c; ++c)
        if (*c != ' ')
            kept += *c;
    return irr::core::stringc(kept.c_str(), static_cast<irr::u32>(kept.size()));
}

bool QuestPart::isDone() const
{
    // A creature part in ConditionMet still holds its stage; for the other kinds ConditionMet is
    // enough to move on.
    if (kind == QPK_Creatures)
        return state == QS_Completed;
    return state == QS_ConditionMet || state == QS_Completed;
}

int Quest::getHighestStage() const
{
    int highest = 0;
    for (const QuestPart& part : parts)
        highest = std::max(highest, part.stage);
    return highest;
}

int Quest::getCurrentStage() const
{
    // The lowest of the stages 0 ... highest-1 with a part not done, found in one pass over the
    // parts: a file's stage numbers can be as large as an int, so they are never counted through.
    const int highest = getHighestStage();
    // With stage 0 done and stages 1 and 2 undone, highest is 2 and the result 1; once stage 1 is
    // done the result is 2, whatever the state of its parts.
    int current = highest;
    for (const QuestPart& part : parts)
        if (part.stage >= 0 && part.stage < current && !part.isDone())
            current = part.stage;
    return current;
}

int Quest::countVisibleParts() const
{
    const int stage = getCurrentStage();
    return static_cast<int>(
        std::count_if(parts.begin(), parts.end(), [stage](const QuestPart& p) { return p.stage <= stage; }));
}

int Quest::countMetParts() const
{
    return static_cast<int>(std::count_if(parts.begin(), parts.end(), [](const QuestPart& p) {
        return p.state == QS_ConditionMet || p.state == QS_Completed;
    }));
}

int Quest::countCompletedParts() const
{
    return static_cast<int>(
        std::count_if(parts.begin(), parts.end(), [](const QuestPart& p) { return p.state == QS_Completed; }));
}

const irr::core::stringc* Quest::getCurrentMarker() const
{
    const int stage = getCurrentStage();
    // A part already done can still supply the marker. The pointer leads into parts and is invalid
    // once that vector changes.
    for (const QuestPart& part : parts)
        if (part.stage == stage && !part.marker.empty())
            return &part.marker;
    return nullptr;
}

bool Quest::isConditionMet() const
{
    if (state == QS_Completed)
        return true;
    const int stage = getCurrentStage();
    int met = 0;
    int visible = 0;
    for (const QuestPart& part : parts) {
        if (part.stage > stage)
            continue;
        // Parts of earlier stages count too, and a quest without parts passes as 0 == 0.
        ++visible;
        // A creature part also needs its full count: ConditionMet with 2 of 3 delivered is not
        // met.
        if ((part.state == QS_ConditionMet || part.state == QS_Completed)
            && (part.kind != QPK_Creatures || part.delivered >= part.count))
            ++met;
    }
    return met == visible;
}

bool Quest::sendsActivityEvents() const { return !noMarker && questType != QT_None && group != "TollethMain"; }
