#include "gameplay/Quest.h"

#include <algorithm>

const char* const kQuestStateNames[QS_Count + 1] = {"Inactive",     "Available", "Active",
                                                    "ConditionMet", "Completed", nullptr};

const char* const kLimbNames[] = {"Nose",          "TeethRight",   "TeethLeft",     "UpperArmRight", "UpperArmLeft",
                                  "LowerArmRight", "LowerArmLeft", "UpperLegRight", "UpperLegLeft",  "LowerLegRight",
                                  "LowerLegLeft",  "Head",         "HornRight",     "HornLeft",      "Body",
                                  "Invalid",       nullptr};

const char* getQuestStateName(int state)
{
    return state >= 0 && state < QS_Count ? kQuestStateNames[state] : kQuestStateNames[QS_Inactive];
}

std::vector<irr::core::stringc> splitNonEmpty(const irr::core::stringc& text, char separator)
{
    std::vector<irr::core::stringc> pieces;
    irr::core::stringc piece;
    for (irr::u32 i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == separator) {
            if (!piece.empty())
                pieces.push_back(piece);
            piece = "";
        } else {
            piece.append(text[i]);
        }
    }
    return pieces;
}

irr::core::stringc removeBlanks(const char* text)
{
    irr::core::stringc out;
    for (const char* c = text ? text : ""; *c; ++c)
        if (*c != ' ')
            out.append(*c);
    return out;
}

bool QuestPart::isDone() const
{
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
    const int highest = getHighestStage();
    for (int stage = 0; stage < highest; ++stage)
        for (const QuestPart& part : parts)
            if (part.stage == stage && !part.isDone())
                return stage;
    return highest;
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
        ++visible;
        if ((part.state == QS_ConditionMet || part.state == QS_Completed)
            && (part.kind != QPK_Creatures || part.delivered >= part.count))
            ++met;
    }
    return met == visible;
}

bool Quest::sendsActivityEvents() const { return !noMarker && questType != QT_None && group != "TollethMain"; }
