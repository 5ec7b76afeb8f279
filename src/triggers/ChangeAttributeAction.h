#pragma once

#include "scene/AttributeValue.h"
#include "scene/ObjectReference.h"
#include "scene/SceneObjectHandle.h"
#include "triggers/Action.h"
#include "triggers/Expression.h"

#include <irrString.h>

#include <cstddef>
#include <vector>

namespace irr::io {
class IAttributes;
}

enum ChangeAttributeMode : irr::s32
{
    CA_SET = 0,
    CA_INTERPOLATE,
    CA_ADD,
    CA_SUBTRACT,
    CA_PREPEND,
};

enum ChangeAttributeCategory : irr::s32
{
    CC_SCENE_NODE = 0,
    CC_MATERIAL,
    CC_ANIMATOR,
};

enum ChangeAttributeSource : irr::s32
{
    CS_LITERAL = 0,
    CS_VARIABLE,
    CS_CLASS_DEFINITION,
    CS_OBJECT_DEFINITION,
    CS_RANDOM_DEFINITION,
};

extern const irr::c8* const changeAttributeModeLiterals[];
extern const irr::c8* const changeAttributeSourceLiterals[];

// "Change Attribute": writes one attribute of every target (a bound property, a material field
// or a field of the animators with one id) from a literal, a variable or a definition, by
// setting, adding, subtracting, prepending or tweening to it. Nothing is undone on the
// falling edge.
class ChangeAttributeAction : public Action
{
public:
    ACTION_TYPE(ChangeAttributeAction);

    void execute(TriggerEventInfo& event) override;
    bool logsItself() const override { return true; }

    const AttributeValue& getValue() const { return m_value; }
    irr::s32 getEaseCurve() const { return m_easeCurve; }
    irr::s32 getValueSource() const { return m_valueSource; }
    // How many targets the last firing found.
    std::size_t getTargetCount() const { return m_targetCount; }

private:
    void collectTargets(const TriggerEventInfo& event, SceneObject* context, std::vector<SceneObject*>& out);
    void walkTargets(const std::vector<SceneObjectHandle>& targets, TriggerEventInfo& event, SceneObject* context);
    void refreshValue(const TriggerEventInfo& event, SceneObject* context);
    void takeDefinitionAttribute(irr::io::IAttributes* definition, irr::s32 index);
    void drawRandomDefinition();
    void applyToTarget(SceneObject* target, const TriggerEventInfo& event);
    void logTarget(SceneObject* target) const;

    Expression m_objectIds;
    irr::core::stringc m_attributeName;
    irr::s32 m_category = CC_SCENE_NODE;
    irr::s32 m_attributeIndex = 0;
    irr::s32 m_attributeType = PVK_FLOAT;
    ObjectReference m_sourceVariable;
    // The attribute name of the two definition sources, or the random source's definition path.
    irr::core::stringc m_definitionAttribute;
    AttributeValue m_value;
    irr::s32 m_mode = CA_SET;
    irr::s32 m_valueSource = CS_LITERAL;
    irr::s32 m_easeCurve = 0;
    irr::s32 m_easeType = 0;
    irr::f32 m_interpolationDuration = 1.f;
    irr::core::stringc m_perObjectTransform;
    irr::core::stringc m_perObjectLog;
    bool m_perObjectVisibleOnly = false;
    bool m_skipEventObject = false;
    std::size_t m_targetCount = 0;
    SceneObjectHandle m_firstTarget; // the last firing's first target, which a change may delete
};

void registerChangeAttributeAction();
