#pragma once

#include "scene/AttributeValue.h"
#include "scene/ObjectReference.h"
#include "scene/SceneObjectHandle.h"
#include "triggers/Action.h"
#include "triggers/Expression.h"

#include <irrString.h>
#include <vector2d.h>

#include <vector>

class VariableObject;

enum VariableActionMode : irr::s32
{
    VA_SET = 0,
    VA_ADD,
    VA_SUBTRACT,
    VA_MULTIPLY,
    VA_DIVIDE,
    VA_RANDOMIZE,
};

enum VariableValueSource : irr::s32
{
    VS_LITERAL = 0,
    VS_VARIABLE,
    VS_OBJECT_ATTRIBUTE,
    VS_CLASS_OBJECT_ID,
    VS_TOP_CLASS_OBJECT_ID,
};

extern const irr::c8* const variableActionLiterals[];
extern const irr::c8* const variableValueSourceLiterals[];

// The base of the actions below: each writes its own log line, which it builds while it writes
// the values and keeps until the next firing.
class ValueAction : public Action
{
public:
    using Action::Action;

    bool logsItself() const override { return true; }
    const irr::c8* getLogText() const { return m_logText.c_str(); }

protected:
    irr::core::stringc m_logText;
};

// "Change Variable": writes the level's variables that "ObjectIDs" names (or the per-object
// target) from a literal, another variable, an object's attribute or the owner's class
// instance. Nothing is undone on the falling edge.
class ChangeVariableAction : public ValueAction
{
public:
    ACTION_TYPE(ChangeVariableAction);

    void execute(TriggerEventInfo& event) override;

    // The "ObjectIDs" text: the variables it changes.
    const irr::c8* getObjectIdsText() const { return m_objectIds.getText(); }

private:
    void applyToVariable(VariableObject* variable, const TriggerEventInfo& event);
    irr::core::stringc classObjectText(bool outermost) const;
    SceneObject* variableValueTarget() const;

    Expression m_objectIds;
    irr::s32 m_variableAction = VA_SET;
    AttributeValue m_variableValue;
    SceneObjectHandle m_sourceVariable; // null when unresolved
    bool m_sourceResolved = false;
    ObjectReference m_sourceReference;
    SceneObjectHandle m_secondVariable;
    bool m_secondResolved = false;
    ObjectReference m_secondReference;
    irr::s32 m_valueSource = VS_LITERAL;
    irr::core::stringc m_valueAttributeName;
    bool m_valueAttributeFound = false;
    irr::core::vector2df m_variableRange{0.f, 1.f};
    irr::core::stringw m_separatorValue;
    irr::core::stringc m_perObjectTransform;
    bool m_perObjectVisibleOnly = false;
    std::vector<VariableObject*> m_targets;
    bool m_changeMultiple = false;
    AttributeValue m_sourceAttributeValue;
};

enum GameAttributeType : irr::s32
{
    GA_INT = 0,
    GA_FLOAT,
    GA_STRING,
};

extern const irr::c8* const gameAttributeActionLiterals[];
extern const irr::c8* const gameAttributeTypeLiterals[];

// "Change Game Attribute": writes one or more named attributes (comma-separated) of a save
// category in the active slot. Levels that players made write nothing.
class ChangeGameAttributeAction : public ValueAction
{
public:
    ACTION_TYPE(ChangeGameAttributeAction);

    void execute(TriggerEventInfo& event) override;

private:
    void applyToAttribute(irr::io::IAttributes* set, const irr::c8* name);

    irr::s32 m_category = 1;
    irr::s32 m_attributeAction = VA_SET;
    irr::core::stringc m_attributeName;
    irr::core::stringc m_textValue;
    irr::s32 m_attributeType = GA_STRING;
    ObjectReference m_nameSource;
    irr::f32 m_numberValue = 0.f;
    bool m_warnedUserLevel = false;
};

// An enum attribute's index by its literal: fallback when the set lacks it, 0 for an unknown
// literal.
irr::s32 readEnumAttribute(irr::io::IAttributes* in, const irr::c8* name, const irr::c8* const* literals,
                           irr::s32 fallback);
// After a value has been read by its kind, its other forms (number, integer, flag, wide text,
// colours, vectors) follow from it.
void fillOtherValueForms(AttributeValue& value, PropertyValueKind kind);

// Enters the value actions into the action factory.
void registerValueActions();
