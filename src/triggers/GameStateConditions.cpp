/*
 * Implements three trigger conditions that test game state: the value of a variable object, the
 * progress of a quest, and an attribute in the saved game. Each update reads the current state
 * through scene objects or service callbacks and leaves the answer in m_met. The variable
 * condition picks its comparison by the variable's type and can also be driven by jumps of the
 * game clock, which run the trigger directly. The quest condition latches most answers once they
 * are reached, so its result depends on earlier updates as well as on the current state. Loading
 * turns literals into indices that the comparisons then switch on.
 */
#include "triggers/GameStateConditions.h"

#include "core/RunState.h"
#include "core/attributes/AttributeSet.h"
#include "core/util/TextUtils.h"
#include "scene/AttributeWriteFlags.h"
#include "scene/SceneServices.h"
#include "scene/VariableObject.h"
#include "triggers/QuestAction.h"
#include "triggers/TriggerObject.h"
#include "triggers/TriggerServices.h"

#include <IAttributes.h>

#include <cmath>
#include <cwchar>
#include <vector>

using namespace irr;

const c8* const conditionEdgeLiterals[] = {"On Condition", "Is Condition", nullptr};
// The position of a literal is the number kept in m_compareAction and tested against the VCA_
// constants, so the order here and in that enum must agree.
const c8* const variableCompareLiterals[] = {"Greater Than",
                                             "Less Than",
                                             "Equal To",
                                             "Not Equal To",
                                             "Greater Than Or Equal",
                                             "Less Than Or Equal",
                                             "Within Range",
                                             "Outside Range",
                                             "Within String",
                                             "Has Value",
                                             "Has No Value",
                                             "Increments Past",
                                             "Changed",
                                             "Unchanged",
                                             nullptr};
// Positions here are compared with VCA_GREATER_THAN, VCA_LESS_THAN and VCA_EQUAL_TO, so these
// three must keep the same places as in the longer table above.
const c8* const saveComparisonLiterals[] = {"Greater Than", "Less Than", "Equal To", nullptr};
const c8* const saveAttributeTypeLiterals[] = {"int", "float", "string", nullptr};
const c8* const questConditionTypeLiterals[] = {"On Condition", "Is Condition", "Is Stage Condition", nullptr};

namespace {

// An absolute tolerance: 1 and 1.0000005 count as equal. From 16 upwards neighbouring floats lie
// further apart than this, so there only identical values are equal.
constexpr f32 kEqualTolerance = 1e-6f;
constexpr s32 kQuestConditionMet = 3;
constexpr s32 kQuestCompleted = 4;
// The attribute whose "Object Attribute" variable mirrors the level's clock.
constexpr const c8* kGameTimeAttribute = "GameTimeDayMinutesFloat";
// Save texts are compared over at most this many characters.
constexpr u32 kSaveTextLimit = 255;

bool runMode() { return runState().runtimeActive; }

// The literal's index when the attribute is there; -1 for a literal outside the table, and
// `missing` when the attribute is absent.
s32 readLiteral(io::IAttributes* in, const c8* name, const c8* const* literals, s32 missing)
{
    if (!in->existsAttribute(name))
        return missing;
    // Callers pass -2 as `missing` to tell an absent attribute, which keeps the old setting, from
    // an unknown literal, which comes back as -1.
    return findStringIndex(in->getAttributeAsString(name).c_str(), literals);
}

bool nearlyEqual(f32 a, f32 b) { return std::fabs(a - b) <= kEqualTolerance; }

bool isRangeAction(s32 action) { return action == VCA_WITHIN_RANGE || action == VCA_OUTSIDE_RANGE; }

// Whether the compare value (and variable) mean anything for the action.
bool usesCompareValue(s32 action)
{
    return action == VCA_INCREMENTS_PAST
           || !(action == VCA_HAS_VALUE || action == VCA_HAS_NO_VALUE || action == VCA_CHANGED
                || action == VCA_UNCHANGED);
}

VariableObject* asVariable(SceneObject* object) { return dynamic_cast<VariableObject*>(object); }

c8 lowerAscii(c8 c) { return c >= 'A' && c <= 'Z' ? static_cast<c8>(c - 'A' + 'a') : c; }

// The stored text is read through a buffer of limit characters; what lies beyond is lost.
bool equalsIgnoringAsciiCase(const c8* stored, const c8* wanted, u32 limit)
{
    u32 i = 0;
    // The loop ends at the limit or at the end of the stored text. A shorter wanted text stops it
    // earlier, since its terminator differs from the stored character, so neither text is read
    // past its end.
    for (; i < limit && stored[i]; ++i)
        if (lowerAscii(stored[i]) != lowerAscii(wanted[i]))
            return false;
    // The wanted text must end where the loop stopped: "Gold" matches "gold", but "gold" does not
    // match "golden". A wanted text longer than the limit never matches.
    return wanted[i] == 0;
}

} // namespace

// ---- variable condition ----------------------------------------------------------------------

VariableCondition::VariableCondition(SceneObject* owner) : Condition(owner) { m_typeIndex = CT_VARIABLE_CONDITION; }

// The registered callback points at this object, so it has to be taken back before the object
// goes.
VariableCondition::~VariableCondition() { removeGameTimeHook(); }

VariableObject* VariableCondition::getVariable() const { return asVariable(m_variable.get()); }

void VariableCondition::resolve()
{
    SceneObject* owner = getOwner();
    m_variableIds.collectMatches(owner);
    // Of several matches only the first is used. If it is not a VariableObject the cast gives
    // null, and evaluate then answers false.
    m_variable.set(asVariable(m_variableIds.firstMatch()));
    // The reference is resolved only when one is set; while no compare variable is held, the
    // comparisons fall back to the literal value from the file.
    if (m_compareVariableRef.isSet())
        m_compareVariable.set(asVariable(m_compareVariableRef.resolve(owner, SOT_VARIABLE)));
    if (m_compareVariableEndRef.isSet())
        m_compareVariableEnd.set(asVariable(m_compareVariableEndRef.resolve(owner, SOT_VARIABLE)));
}

void VariableCondition::update()
{
    // The ids are looked up again on each update, so the condition follows objects that appear or
    // disappear while the level runs.
    resolve();
    VariableObject* variable = getVariable();
    const bool answer = evaluate();
    // "On Condition" asks for a recent change as well as a true comparison. For "Greater Than 5",
    // a variable resting at 7 meets "Is Condition" on each update, but "On Condition" only while
    // its change to 7 still counts as recent.
    if (m_attributeAction == CE_ON_CONDITION)
        m_met = answer && variable && variable->hasChangedRecently();
    else
        m_met = answer;
}

bool VariableCondition::evaluate()
{
    VariableObject* variable = getVariable();
    if (!variable)
        return false;
    bool answer = false;
    // The variable's type decides how the values are compared, so the same action can mean text,
    // object or number equality.
    switch (variable->getVariableType()) {
    case VT_STRING: answer = evaluateText(*variable); break;
    case VT_OBJECT_ID: answer = evaluateObjectId(*variable); break;
    default: answer = evaluateNumber(*variable); break;
    }
    // These two actions do not look at the value, and the typed evaluators answer false for them;
    // the real answer is filled in here for all variable types alike.
    if (m_compareAction == VCA_CHANGED)
        answer = variable->hasChangedRecently();
    else if (m_compareAction == VCA_UNCHANGED)
        answer = !variable->hasChangedRecently();
    return answer;
}

bool VariableCondition::evaluateText(VariableObject& variable)
{
    const wchar_t* text = variable.getValueText();
    VariableObject* other = asVariable(m_compareVariable.get());
    // A compare variable takes precedence over the literal text.
    const wchar_t* compare = other ? other->getValueText() : m_compareValue.wideText.c_str();
    // The C string functions below need real strings, so a null text is treated as empty.
    text = text ? text : L"";
    compare = compare ? compare : L"";
    switch (m_compareAction) {
    case VCA_EQUAL_TO: return std::wcscmp(text, compare) == 0;
    case VCA_NOT_EQUAL_TO: return std::wcscmp(text, compare) != 0;
    // The variable's text is searched for inside the compare text, not the other way round: a
    // variable holding "red" is within "red blue". An empty text is found in any string.
    case VCA_WITHIN_STRING: return std::wcsstr(compare, text) != nullptr;
    case VCA_HAS_VALUE: return *text != 0;
    case VCA_HAS_NO_VALUE: return *text == 0;
    default: return false;
    }
}

bool VariableCondition::evaluateObjectId(VariableObject& variable)
{
    const wchar_t* text = variable.getValueText();
    text = text ? text : L"";
    VariableObject* other = asVariable(m_compareVariable.get());
    auto same = [text](const wchar_t* compare) { return std::wcscmp(text, compare ? compare : L"") == 0; };
    switch (m_compareAction) {
    case VCA_EQUAL_TO:
    case VCA_NOT_EQUAL_TO: {
        bool equal = false;
        if (other) {
            equal = same(other->getValueText());
            // Two different texts can name the same object, so when the texts differ both
            // references are resolved, each seen from its own variable.
            if (!equal && other->getVariableType() == VT_OBJECT_ID) {
                SceneObject* mine = variable.getValueReference().resolve(&variable, 0);
                SceneObject* theirs = other->getValueReference().resolve(other, 0);
                // The null check keeps two references that both lead nowhere from counting as the
                // same object.
                equal = mine && mine == theirs;
            }
        } else {
            equal = same(m_compareValue.wideText.c_str());
        }
        return m_compareAction == VCA_EQUAL_TO ? equal : !equal;
    }
    // Asks whether a reference is set, not whether it leads to an object.
    case VCA_HAS_VALUE: return variable.getValueReference().isSet();
    case VCA_HAS_NO_VALUE: return !variable.getValueReference().isSet();
    default: return false;
    }
}

bool VariableCondition::evaluateNumber(VariableObject& variable)
{
    const f32 x = variable.getValue();
    VariableObject* start = asVariable(m_compareVariable.get());
    VariableObject* end = asVariable(m_compareVariableEnd.get());
    // Each bound is chosen on its own, so a range can run from a variable to a fixed number.
    const f32 c = start ? start->getValue() : m_compareValue.number;
    const f32 d = end ? end->getValue() : m_compareValueEnd.number;
    // A range whose start lies above its end wraps (22 to 6 holds the night).
    auto within = [&] { return c < d ? (c <= x && x <= d) : (x >= c || x <= d); };
    switch (m_compareAction) {
    case VCA_GREATER_THAN: return x > c;
    case VCA_LESS_THAN: return x < c;
    case VCA_EQUAL_TO: return nearlyEqual(x, c);
    case VCA_NOT_EQUAL_TO: return !nearlyEqual(x, c);
    // The tolerance widens the test slightly: 0.9999995 passes as at least 1.
    case VCA_GREATER_THAN_OR_EQUAL: return x >= c || nearlyEqual(x, c);
    case VCA_LESS_THAN_OR_EQUAL: return x <= c || nearlyEqual(x, c);
    // For 8 to 18, 12 is inside. For 22 to 6 the other branch is taken: 23 passes the first test
    // and 3 the second, while 12 passes neither.
    case VCA_WITHIN_RANGE: return within();
    case VCA_OUTSIDE_RANGE: return !within();
    case VCA_HAS_VALUE: return x != 0.f;
    case VCA_HAS_NO_VALUE: return x == 0.f;
    case VCA_INCREMENTS_PAST: {
        // This action has no end value of its own, so the end value's number serves as memory of
        // the last reading, with 0 standing for none yet. With a compare value of 10, readings of
        // 8, 9, 11 and 12 give true only at 11, where 9 < 10 and 10 <= 11.
        f32& previous = m_compareValueEnd.number;
        if (previous == 0.f)
            previous = x;
        const bool passed = previous < c && c <= x;
        // Evaluating changes the state: a second call with the same reading no longer sees the
        // crossing, so the result must be taken from the first.
        previous = x;
        return passed;
    }
    default: return false;
    }
}

void VariableCondition::onGameTimeSet(s32 oldMinute, s32 newMinute)
{
    // Uses the variable found by the last resolve; before the first update there may be none, and
    // the clock change is then ignored.
    VariableObject* variable = getVariable();
    if (!variable || variable->getVariableObjectType() != VOT_OBJECT_ATTRIBUTE)
        return;
    // Computed first, because both the attribute name and the value read below come from this
    // computation.
    variable->updateComputedValue();
    if (variable->computedState().attributeName != kGameTimeAttribute)
        return;
    const f32 value = variable->getValue();
    const f32 compare = m_compareValue.number;
    f32& previous = m_compareValueEnd.number;
    bool passed = false;
    if (newMinute < oldMinute)
        passed = compare > static_cast<f32>(oldMinute); // the clock went past midnight
    else
        passed = compare <= value && compare > previous;
    // Shared with evaluateNumber. With a compare value of 600 and a jump from 540 to 660, the
    // trigger runs here and 660 is stored, so the next update does not count the same crossing
    // again.
    previous = value;
    if (passed)
        if (TriggerObject* trigger = getTrigger())
            trigger->runTrigger();
}

void VariableCondition::updateGameTimeHook()
{
    // The hook is needed only while the game runs and the action watches for a crossing. It is
    // registered or removed only when that need changes, so repeated loading does not register it
    // twice.
    const bool wanted = runMode() && m_compareAction == VCA_INCREMENTS_PAST;
    if (wanted == m_gameTimeHooked)
        return;
    if (!wanted) {
        removeGameTimeHook();
        return;
    }
    const TriggerServices& services = triggerServices();
    if (services.addGameTimeHandler)
        m_gameTimeHooked = services.addGameTimeHandler(
            Callback<s32, s32>(this, &VariableCondition::onGameTimeSet), &m_handlerLinks);
}

void VariableCondition::removeGameTimeHook()
{
    if (!m_gameTimeHooked)
        return;
    m_gameTimeHooked = false;
    const TriggerServices& services = triggerServices();
    // Names the same object and method that were registered.
    if (services.removeGameTimeHandler)
        services.removeGameTimeHandler(Callback<s32, s32>(this, &VariableCondition::onGameTimeSet));
}

void VariableCondition::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    Condition::deserializeAttributes(in, options);
    // An absent attribute keeps the current setting, while an unknown literal falls back to "Is
    // Condition".
    if (const s32 action = readLiteral(in, "AttributeAction", conditionEdgeLiterals, -2); action != -2)
        m_attributeAction = action < 0 ? CE_IS_CONDITION : action;
    const core::stringc ids = prefixedName("VariableID");
    if (in->existsAttribute(ids.c_str()))
        m_variableIds.setText(in->getAttributeAsString(ids.c_str()).c_str());
    // Both names are accepted for the same setting. If a set holds both, "VariableComparison" is
    // read last and wins.
    for (const c8* name : {"CompareAction", "VariableComparison"}) {
        const s32 action = readLiteral(in, prefixedName(name).c_str(), variableCompareLiterals, -2);
        if (action != -2)
            m_compareAction = action < 0 ? VCA_GREATER_THAN : action;
    }
    auto readValue = [&](const c8* plain, AttributeValue& value) {
        const core::stringc name = prefixedName(plain);
        if (!in->existsAttribute(name.c_str()))
            return;
        // Kept as number and as text, because the variable's type, and so the form needed, is
        // known only when the condition is evaluated.
        value.number = in->getAttributeAsFloat(name.c_str());
        value.wideText = in->getAttributeAsStringW(name.c_str());
    };
    auto readReference = [&](const c8* plain, ObjectReference& reference) {
        const core::stringc name = prefixedName(plain);
        if (in->existsAttribute(name.c_str()))
            reference.parse(in->getAttributeAsString(name.c_str()).c_str());
    };
    readValue("CompareValue", m_compareValue);
    readReference("CompareVariableID", m_compareVariableRef);
    // Depends on m_compareAction having been read above. For other actions the end value is left
    // alone, since its number may be holding the last reading of "Increments Past".
    if (isRangeAction(m_compareAction)) {
        readValue("CompareValueEnd", m_compareValueEnd);
        readReference("CompareVariableEndID", m_compareVariableEndRef);
    }
    // Must come after the action is read, because the action decides whether the clock hook is
    // wanted.
    updateGameTimeHook();
}

void VariableCondition::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    Condition::serializeAttributes(out, options);
    out->addEnum("AttributeAction", m_attributeAction, conditionEdgeLiterals);
    out->addString(prefixedName("VariableID").c_str(), m_variableIds.getText());
    out->addEnum(prefixedName("CompareAction").c_str(), m_compareAction, variableCompareLiterals);
    const bool range = isRangeAction(m_compareAction);
    const bool value = usesCompareValue(m_compareAction);
    // The text is written rather than the number, so the value goes back into the file as it was
    // entered.
    if (value)
        out->addString(prefixedName("CompareValue").c_str(), m_compareValue.wideText.c_str());
    if (range)
        out->addString(prefixedName("CompareValueEnd").c_str(), m_compareValueEnd.wideText.c_str());
    if (value)
        out->addString(prefixedName("CompareVariableID").c_str(), m_compareVariableRef.getText());
    if (range)
        out->addString(prefixedName("CompareVariableEndID").c_str(), m_compareVariableEndRef.getText());
}

Condition* VariableCondition::clone(SceneObject* newOwner) const
{
    auto* copy = new VariableCondition(newOwner);
    // Set before the attributes are copied, because the names under which the copy reads them
    // depend on the prefix.
    copy->setNamePrefix(m_namePrefix.c_str());
    copyAttributesTo(copy);
    return copy;
}

// ---- quest condition -------------------------------------------------------------------------

QuestCondition::QuestCondition(SceneObject* owner) : Condition(owner) { m_typeIndex = CT_QUEST_CONDITION; }

void QuestCondition::start()
{
    // Only "On Condition" cares about the state at the start; the other two types may be met from
    // the first update.
    if (!runMode() || m_questType != QCT_ON_CONDITION)
        return;
    bool held = false;
    // A quest already in the state when the level starts is no change the trigger saw.
    if (evaluate(held))
        m_latchedValue = false;
    m_met = false;
}

void QuestCondition::update()
{
    bool held = false;
    const bool answer = evaluate(held);
    // While the answer is held back, m_met keeps its previous value, and the next update asks
    // again.
    if (!held)
        m_met = answer;
}

bool QuestCondition::evaluate(bool& held)
{
    held = false;
    // Once latched, the quest is no longer looked up, so later changes to its state do not alter
    // the answer.
    if (m_latched)
        return m_latchedValue;
    const TriggerServices& services = triggerServices();
    // The index is cached after the first successful lookup; while it is negative, each evaluation
    // tries again.
    if (m_questIndex < 0 && services.findQuestIndex)
        m_questIndex = services.findQuestIndex(m_questName.c_str());
    if (m_questIndex < 0)
        return false;
    if (m_questType == QCT_IS_STAGE_CONDITION) {
        const s32 partState = services.getQuestPartState ? services.getQuestPartState(m_questIndex, m_questStage) : 0;
        // A quest part passes when it has reached the wanted state or gone beyond it.
        if (partState < m_questState)
            return false;
    } else {
        const s32 state = services.getQuestState ? services.getQuestState(m_questIndex) : -1;
        const s32 stage = services.getQuestStage ? services.getQuestStage(m_questIndex) : 0;
        // The state must match exactly, while the stage may be further on. With state 4 and stage
        // 2 wanted, state 4 at stage 3 passes, but state 3 at stage 3 does not.
        if (state != m_questState || stage < m_questStage)
            return false;
        // A completion is not seen while the feeding screen still shows it.
        if (m_questState == kQuestCompleted && services.isFeedingScreenVisible && services.isFeedingScreenVisible()) {
            // Returns before the latch below, so the completion can still be reported once the
            // screen has closed.
            held = true;
            return false;
        }
    }
    // The kQuestConditionMet state is not latched: it is checked afresh each time, and the
    // condition stops being met when the quest leaves it.
    if (m_questState != kQuestConditionMet)
        m_latched = true;
    return true;
}

void QuestCondition::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    Condition::deserializeAttributes(in, options);
    const core::stringc name = in->getAttributeAsString("ConditionQuestName");
    // A cached index belongs to the old name, so a new name forces a new lookup.
    if (name != m_questName)
        m_questIndex = -1;
    m_questName = name;
    m_questStage = in->existsAttribute("ConditionQuestStage") ? in->getAttributeAsInt("ConditionQuestStage") : 0;
    m_questState = readLiteral(in, "ConditionQuestState", questStateLiterals, -1);
    // An unknown type becomes "Is Condition", while an absent one keeps the current type.
    if (const s32 type = readLiteral(in, "ConditionQuestType", questConditionTypeLiterals, -2); type != -2)
        m_questType = type < 0 ? QCT_IS_CONDITION : type;
}

void QuestCondition::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    Condition::serializeAttributes(out, options);
    const TriggerServices& services = triggerServices();
    const bool editor = hasWriteFlag(options, io::EARWF_FOR_EDITOR);
    writeQuestNameAttribute(out, "ConditionQuestName", m_questName, editor);
    out->addEnum("ConditionQuestType", m_questType, questConditionTypeLiterals);
    // An unknown state stays unknown: nothing is written, and a copy reads it as unknown too.
    if (m_questState >= 0)
        out->addEnum("ConditionQuestState", m_questState, questStateLiterals);
    out->addInt("ConditionQuestStage", m_questStage);
    // The live values below are meant for the editor while the game runs; they are not read back
    // by deserializeAttributes.
    if (!editor || !runMode() || !services.findQuestIndex)
        return;
    // What the quest shows now, for the editor's eyes only.
    const s32 index = services.findQuestIndex(m_questName.c_str());
    if (index < 0)
        return;
    auto addState = [out](const c8* name, s32 state) {
        // Only states from 0 to kQuestCompleted are written, so the index stays within the
        // literals and the -1 used for a missing service is left out.
        if (state >= 0 && state <= kQuestCompleted)
            out->addEnum(name, state, questStateLiterals);
    };
    if (m_questType == QCT_IS_CONDITION) {
        addState("CurrentQuestState", services.getQuestState ? services.getQuestState(index) : -1);
        out->addInt("CurrentQuestStage", services.getQuestStage ? services.getQuestStage(index) : 0);
    } else if (m_questType == QCT_IS_STAGE_CONDITION) {
        addState("CurrentQuestStageState",
                 services.getQuestPartState ? services.getQuestPartState(index, m_questStage) : 0);
    }
}

// ---- game save attribute condition -----------------------------------------------------------

GameSaveAttributeCondition::GameSaveAttributeCondition(SceneObject* owner) : Condition(owner)
{
    m_typeIndex = CT_GAME_SAVE_ATTRIBUTE;
}

void GameSaveAttributeCondition::update()
{
    // Cleared first, so a missing category or attribute leaves the condition unmet rather than
    // keeping an old answer.
    m_met = false;
    const SceneServices& services = sceneServices();
    io::IAttributes* set = services.getSaveCategory ? services.getSaveCategory(m_category) : nullptr;
    const c8* name = m_attributeName.c_str();
    if (!set || !set->existsAttribute(name))
        return;
    // The type found in the save picks the comparison, not the type given in the level file.
    switch (set->getAttributeType(name)) {
    case io::EAT_STRING: {
        // A stored text answers only equality, whatever the comparison says. The save's own
        // sets lend their text; others copy it.
        const c8* stored = nullptr;
        // Declared outside the fallback below, because `stored` may point into it until the
        // comparison is done.
        core::stringc copy;
        if (auto* own = dynamic_cast<AttributeSet*>(set))
            stored = own->getStoredText(own->findAttribute(name));
        if (!stored) {
            copy = set->getAttributeAsString(name);
            stored = copy.c_str();
        }
        m_met = equalsIgnoringAsciiCase(stored, m_attributeText.c_str(), kSaveTextLimit);
        return;
    }
    default: break;
    }
    const io::E_ATTRIBUTE_TYPE kind = set->getAttributeType(name);
    // Kinds other than int and float count as 0 in the comparison: with "Less Than 1", such an
    // attribute meets the condition.
    const f32 stored = kind == io::EAT_INT || kind == io::EAT_FLOAT ? set->getAttributeAsFloat(name) : 0.f;
    switch (m_comparison) {
    case VCA_GREATER_THAN: m_met = stored > m_attributeValue; break;
    case VCA_LESS_THAN: m_met = stored < m_attributeValue; break;
    case VCA_EQUAL_TO: m_met = nearlyEqual(stored, m_attributeValue); break;
    default: break;
    }
}

void GameSaveAttributeCondition::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    Condition::deserializeAttributes(in, options);
    // For the category, the type and the comparison, an absent attribute and an unknown literal
    // are treated alike: both are negative, and the current setting stays.
    if (const s32 category = readLiteral(in, "GameAttributeCategory", saveCategoryLiterals, -2); category >= 0)
        m_category = category;
    if (const s32 type = readLiteral(in, "GameAttributeType", saveAttributeTypeLiterals, -2); type >= 0)
        m_attributeType = type;
    if (in->existsAttribute("GameAttributeName"))
        m_attributeName = in->getAttributeAsString("GameAttributeName");
    if (in->existsAttribute("GameAttributeValue")) {
        // The type has to be read before this point, since it decides whether the value goes into
        // the text or the number.
        if (m_attributeType == SAT_STRING)
            m_attributeText = in->getAttributeAsString("GameAttributeValue");
        else
            m_attributeValue = in->getAttributeAsFloat("GameAttributeValue");
    }
    if (const s32 comparison = readLiteral(in, "VariableComparison", saveComparisonLiterals, -2); comparison >= 0)
        m_comparison = comparison;
    // Texts are tested only for equality, so the comparison is forced to match, whatever the file
    // said. Saving then writes "Equal To" for them.
    if (m_attributeType == SAT_STRING)
        m_comparison = VCA_EQUAL_TO;
}

void GameSaveAttributeCondition::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    Condition::serializeAttributes(out, options);
    out->addEnum("GameAttributeCategory", m_category, saveCategoryLiterals);
    out->addEnum("GameAttributeType", m_attributeType, saveAttributeTypeLiterals);
    out->addString("GameAttributeName", m_attributeName.c_str());
    out->addEnum("VariableComparison", m_comparison, saveComparisonLiterals);
    if (m_attributeType == SAT_STRING)
        out->addString("GameAttributeValue", m_attributeText.c_str());
    else
        out->addFloat("GameAttributeValue", m_attributeValue);
}

void registerGameStateConditions()
{
    // Each factory creates the class whose constructor sets the same type index in m_typeIndex;
    // keep the pairs together when adding a condition.
    registerConditionType(CT_VARIABLE_CONDITION,
                          [](SceneObject* o) -> Condition* { return new VariableCondition(o); });
    registerConditionType(CT_QUEST_CONDITION, [](SceneObject* o) -> Condition* { return new QuestCondition(o); });
    registerConditionType(CT_GAME_SAVE_ATTRIBUTE,
                          [](SceneObject* o) -> Condition* { return new GameSaveAttributeCondition(o); });
}
