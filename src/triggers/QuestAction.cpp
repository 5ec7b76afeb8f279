/*
 * Changes the state of one quest, or of each quest in a comma-separated list, by passing a
 * QuestChange to whichever service is installed for it. execute first turns down an unknown state
 * and user-made levels, then calls changeQuest per name, which chooses between the service for
 * whole quests and the one for a quest's requirement. The state is an index into one table of
 * names, used alike for reading, writing and choosing, with a negative value for unknown.
 */
#include "triggers/QuestAction.h"

#include "core/util/TextUtils.h"
#include "scene/AttributeWriteFlags.h"
#include "scene/SceneLog.h"
#include "scene/SceneObject.h"
#include "scene/SceneServices.h"
#include "triggers/TextNumbers.h"
#include "triggers/TriggerServices.h"

#include <IAttributes.h>

#include <vector>

using namespace irr;

// The order matters: a name's position is the state number handed to the services. The null ends
// the table for lookups and for addEnum.
const c8* const questStateLiterals[] = {"Inactive", "Available", "Active", "ConditionMet", "Completed", nullptr};

namespace {

// Must stay the position of "ConditionMet" in the table above, counted from 0.
constexpr s32 kConditionMet = 3;

} // namespace

void writeQuestNameAttribute(io::IAttributes* out, const c8* attributeName, const core::stringc& questName,
                             bool forEditor)
{
    std::vector<core::stringc> names;
    if (forEditor && triggerServices().listQuestNames)
        triggerServices().listQuestNames(names);
    // Covers three cases alike: not writing for the editor, no service to list names, and a
    // service that listed none. The name is then written as plain text.
    if (names.empty()) {
        out->addString(attributeName, questName.c_str());
        return;
    }
    // Points into the strings of names, which must therefore stay unchanged until addEnum has
    // returned.
    std::vector<const c8*> literals;
    s32 selected = 0;
    for (const core::stringc& name : names) {
        // Taken before the push, so the size is the position this name is about to get: 2 for the
        // third.
        if (name == questName)
            selected = static_cast<s32>(literals.size());
        literals.push_back(name.c_str());
    }
    literals.push_back(nullptr);
    out->addEnum(attributeName, selected, literals.data());
}

ChangeQuestAction::ChangeQuestAction(SceneObject* owner) : Action(owner) { m_typeIndex = AT_CHANGE_QUEST; }

void ChangeQuestAction::execute(TriggerEventInfo& /*event*/)
{
    // Both warnings share one flag, so a trigger that fires often logs a single line until the
    // attributes are read again.
    auto warnOnce = [this](const c8* text) {
        if (!m_warned)
            logWithObject(text, getLogObject(), true, ELL_WARNING);
        m_warned = true;
    };
    if (m_questState < 0) {
        warnOnce("Warning: Change Quest names no known \"QuestState\"; no quest changes");
        return;
    }
    const SceneServices& scene = sceneServices();
    if (scene.isUserLevel && scene.isUserLevel()) {
        warnOnce("Warning: Change Quest changes no quest in a user-made level");
        return;
    }
    // The list takes precedence; the single name is used only when the list is empty.
    if (m_questNameList.empty()) {
        changeQuest(m_questName.c_str());
        return;
    }
    // A copy: a quest change may run scripts that read this action again.
    const core::stringc list = m_questNameList;
    forEachCommaPiece(list, [this](const c8* name) { changeQuest(name); });
}

void ChangeQuestAction::changeQuest(const c8* name) const
{
    const TriggerServices& services = triggerServices();
    QuestChange change;
    change.state = m_questState;
    change.questName = name;
    change.changeSilently = m_changeSilently;
    change.redisplayUI = m_redisplayUI;
    change.forcePin = m_forcePin;
    // Only this state concerns a requirement within the quest, so only here are its name and index
    // filled in. If the service needed is not installed, nothing happens.
    if (m_questState == kConditionMet) {
        change.partName = m_requirementName;
        change.partIndex = m_requirementIndex;
        if (services.setQuestPartState)
            services.setQuestPartState(change);
    } else if (services.setQuestState) {
        services.setQuestState(change);
    }
}

void ChangeQuestAction::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    Action::serializeAttributes(out, options);
    const bool editor = hasWriteFlag(options, io::EARWF_FOR_EDITOR);
    // Follows the precedence in execute: with a list set, the single name has no effect and is not
    // written.
    if (m_questNameList.empty())
        writeQuestNameAttribute(out, "QuestName", m_questName, editor);
    if (!m_questNameList.empty() || editor)
        out->addString("QuestNameList", m_questNameList.c_str());
    // An unknown state stays unknown: nothing is written for it, so a copy changes nothing too.
    if (m_questState >= 0)
        out->addEnum("QuestState", m_questState, questStateLiterals);
    out->addString("QuestRequirementName", m_requirementName.c_str());
    // The index is written only when no name identifies the requirement.
    if (m_requirementName.empty())
        out->addInt("QuestRequirementIndex", m_requirementIndex);
    out->addBool("ChangeSilently", m_changeSilently);
    out->addBool("RedisplayUI", m_redisplayUI);
    out->addBool("ForcePin", m_forcePin);
}

void ChangeQuestAction::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    Action::deserializeAttributes(in, options);
    // Read without checking for existence, so an absent attribute resets its field to empty, 0 or
    // false.
    m_questName = in->getAttributeAsString("QuestName");
    m_questNameList = in->getAttributeAsString("QuestNameList");
    // A missing state becomes -1, which execute refuses; "Active" becomes 2.
    m_questState = in->existsAttribute("QuestState")
                       ? findStringIndex(in->getAttributeAsString("QuestState").c_str(), questStateLiterals)
                       : -1;
    m_requirementName = in->getAttributeAsString("QuestRequirementName");
    m_requirementIndex = in->getAttributeAsInt("QuestRequirementIndex");
    m_changeSilently = in->getAttributeAsBool("ChangeSilently");
    m_redisplayUI = in->getAttributeAsBool("RedisplayUI");
    m_forcePin = in->getAttributeAsBool("ForcePin");
    // New settings may have a new problem, so they get a warning of their own.
    m_warned = false;
}

void registerQuestAction()
{
    registerActionType(AT_CHANGE_QUEST, [](SceneObject* owner) -> Action* { return new ChangeQuestAction(owner); });
}
