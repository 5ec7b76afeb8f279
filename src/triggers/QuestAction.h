#pragma once

#include "triggers/Action.h"

#include <irrString.h>

extern const irr::c8* const questStateLiterals[];

// Writes a quest's name: for the editor, as a choice over the quest manager's names (the
// exactly equal one, else the first); otherwise, or while the manager knows no quests, as text.
void writeQuestNameAttribute(irr::io::IAttributes* out, const irr::c8* attributeName,
                             const irr::core::stringc& questName, bool forEditor);

// "Change Quest": moves one quest, or each quest of a comma list, to a state, or marks a part
// of it met (ConditionMet), through the quest manager's hooks in TriggerServices. Levels that
// players made change no quest.
class ChangeQuestAction : public Action
{
public:
    ACTION_TYPE(ChangeQuestAction);

    void execute(TriggerEventInfo& event) override;
    irr::core::stringc getLabel() const override { return m_questName; }

    irr::s32 getQuestState() const { return m_questState; }

private:
    void changeQuest(const irr::c8* name) const;

    irr::core::stringc m_questName;
    irr::core::stringc m_questNameList;
    irr::s32 m_questState = 4; // Completed; -1 when the level named no known state
    irr::core::stringc m_requirementName;
    irr::s32 m_requirementIndex = 0;
    bool m_changeSilently = false;
    bool m_redisplayUI = false;
    bool m_forcePin = false;
    bool m_warned = false;
};

void registerQuestAction();
