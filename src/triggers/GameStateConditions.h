#pragma once

#include "core/Event.h"
#include "scene/AttributeValue.h"
#include "scene/ObjectReference.h"
#include "scene/SceneObjectHandle.h"
#include "triggers/Condition.h"
#include "triggers/Expression.h"

#include <irrString.h>

class VariableObject;

// "AttributeAction" of the variable condition and "ConditionQuestType" of the quest condition.
enum ConditionEdge : irr::s32
{
    CE_ON_CONDITION = 0, // only on the update on which the watched state changed
    CE_IS_CONDITION = 1, // whenever the state holds
};

enum VariableCompareAction : irr::s32
{
    VCA_GREATER_THAN = 0,
    VCA_LESS_THAN,
    VCA_EQUAL_TO,
    VCA_NOT_EQUAL_TO,
    VCA_GREATER_THAN_OR_EQUAL,
    VCA_LESS_THAN_OR_EQUAL,
    VCA_WITHIN_RANGE,
    VCA_OUTSIDE_RANGE,
    VCA_WITHIN_STRING,
    VCA_HAS_VALUE,
    VCA_HAS_NO_VALUE,
    VCA_INCREMENTS_PAST,
    VCA_CHANGED,
    VCA_UNCHANGED,
};

enum QuestConditionType : irr::s32
{
    QCT_ON_CONDITION = 0,
    QCT_IS_CONDITION,
    QCT_IS_STAGE_CONDITION,
};

enum SaveAttributeType : irr::s32
{
    SAT_INT = 0,
    SAT_FLOAT,
    SAT_STRING,
};

extern const irr::c8* const conditionEdgeLiterals[];
extern const irr::c8* const variableCompareLiterals[];
extern const irr::c8* const saveComparisonLiterals[];
extern const irr::c8* const saveAttributeTypeLiterals[];
extern const irr::c8* const questConditionTypeLiterals[];

// "On Variable Condition": compares a level variable with a value, another variable or a
// range, or watches it change. Character behaviours use it for their start and end tests,
// with their name prefix before every attribute name but "AttributeAction".
class VariableCondition : public Condition
{
public:
    explicit VariableCondition(SceneObject* owner);
    ~VariableCondition() override;

    void start() override { resolve(); }
    void update() override;
    void serializeAttributes(irr::io::IAttributes* out, irr::io::SAttributeReadWriteOptions* options) const override;
    void deserializeAttributes(irr::io::IAttributes* in, irr::io::SAttributeReadWriteOptions* options) override;
    Condition* clone(SceneObject* newOwner) const override;

    // The answer of the comparison alone, before "On Condition" looks at the change flags.
    bool evaluate();
    // The level's clock was set from one minute of the day to another.
    void onGameTimeSet(irr::s32 oldMinute, irr::s32 newMinute);

    VariableObject* getVariable() const;
    irr::s32 getCompareAction() const { return m_compareAction; }
    irr::s32 getAttributeAction() const { return m_attributeAction; }
    bool hasGameTimeHook() const { return m_gameTimeHooked; }
    // The previous value "Increments Past" compares against.
    irr::f32 getPreviousValue() const { return m_compareValueEnd.number; }

private:
    void resolve();
    bool evaluateText(VariableObject& variable);
    bool evaluateObjectId(VariableObject& variable);
    bool evaluateNumber(VariableObject& variable);
    // Joins or leaves the level's game-time event as the action asks.
    void updateGameTimeHook();
    void removeGameTimeHook();

    Expression m_variableIds;
    SceneObjectHandle m_variable;
    irr::s32 m_attributeAction = CE_IS_CONDITION;
    irr::s32 m_compareAction = VCA_GREATER_THAN;
    AttributeValue m_compareValue;
    AttributeValue m_compareValueEnd;
    ObjectReference m_compareVariableRef;
    ObjectReference m_compareVariableEndRef;
    SceneObjectHandle m_compareVariable;
    SceneObjectHandle m_compareVariableEnd;
    bool m_gameTimeHooked = false;
    OwnerLinkList m_handlerLinks;
};

// "On Quest Condition": the state or stage of a named quest. Once met it stays met for the
// rest of the level (tests for "ConditionMet" excepted), and an "On Condition" test that
// already holds when the trigger starts never becomes met.
class QuestCondition : public Condition
{
public:
    CONDITION_TYPE(QuestCondition);

    void start() override;
    void update() override;

    irr::s32 getQuestState() const { return m_questState; }
    bool isLatched() const { return m_latched; }

private:
    // The answer of one update; false when the feeding screen holds a completed quest back
    // (then `held` is set and the answer is not stored).
    bool evaluate(bool& held);

    irr::s32 m_questType = QCT_IS_CONDITION;
    irr::core::stringc m_questName;
    irr::s32 m_questState = 4;
    irr::s32 m_questStage = 0;
    irr::s32 m_questIndex = -1;
    bool m_latched = false;
    bool m_latchedValue = true;
};

// "On Game Save Attribute": one attribute of the active save slot's category, compared with
// a number, or with a text ignoring case.
class GameSaveAttributeCondition : public Condition
{
public:
    CONDITION_TYPE(GameSaveAttributeCondition);

    void update() override;

private:
    irr::f32 m_attributeValue = 0.f;
    irr::s32 m_comparison = VCA_GREATER_THAN;
    irr::s32 m_category = 1;
    irr::s32 m_attributeType = SAT_STRING;
    irr::core::stringc m_attributeName;
    irr::core::stringc m_attributeText;
};

void registerGameStateConditions();
