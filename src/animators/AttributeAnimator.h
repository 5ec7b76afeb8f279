#pragma once

#include "animators/Animator.h"
#include "scene/AttributeValue.h"
#include "scene/PropertyDescriptor.h"

#include <vector2d.h>

// Drives one attribute of a scene object, or one field of a node's materials, from a start
// value to an end value over a time, with easing, looping, ping-pong and a speed variable;
// or, on a variable range, follows a variable's value instead of time.
class AttributeAnimator : public Animator
{
public:
    enum Category : irr::s32
    {
        CATEGORY_SCENE_NODE = 0,
        CATEGORY_MATERIAL = 1,
        CATEGORY_ANIMATOR = 2,
    };
    static const irr::c8* const categoryLiterals[];
    // The id code tweens carry, so that removing them leaves a level's own animators alone.
    static constexpr irr::s32 kScriptTweenId = -1400;

    explicit AttributeAnimator(irr::scene::ISceneNode* node);

    void animateNode(irr::scene::ISceneNode* node, irr::u32 timeMs) override;
    ANIMATOR_TYPE(1007);
    bool hasFinished() const override { return m_finished; }
    void serializeAttributes(irr::io::IAttributes* out,
                             irr::io::SAttributeReadWriteOptions* options = 0) const override;
    void deserializeAttributes(irr::io::IAttributes* in, irr::io::SAttributeReadWriteOptions* options = 0) override;
    void setEnabled(bool enabled) override;

    // Binds the attribute of that name on the target and captures its value as start and end.
    void setAttributeName(const irr::c8* name);
    const irr::c8* getAttributeName() const { return m_attributeName.c_str(); }
    void setAttributeCategory(irr::s32 category) { m_category = category; }
    irr::s32 getAttributeCategory() const { return m_category; }
    void setMaterialIndex(irr::s32 index) { m_materialIndex = index; }
    // Re-binds the descriptor on the node and takes its kind.
    void bindProperty(irr::scene::ISceneNode* node);
    void updateRotationFlag();
    // Reads the attribute's current value into start and end.
    void captureCurrentValue();

    PropertyValueKind getValueKind() const { return m_kind; }
    AttributeValue& startValue() { return m_start; }
    AttributeValue& endValue() { return m_end; }
    const AttributeValue& lastValue() const { return m_last; }
    // An outside value copied (for this animator's kind) into the end value at every step
    // before the interpolation, so the animation glides towards a moving target. Null: none.
    // The pointed-to value must outlive the animator (the caller owns it).
    void setEndValueSource(const AttributeValue* value) { m_endValueSource = value; }
    const AttributeValue* endValueSource() const { return m_endValueSource; }
    void setTimeToComplete(irr::f32 seconds) { m_timeToComplete = seconds; }
    void setSpawnTime(irr::f32 progress) { m_spawnTime = progress; }
    void setLoop(bool loop) { m_loop = loop; }
    void setPingPong(bool pingPong) { m_pingPong = pingPong; }
    void setResetOnDisable(bool reset) { m_resetOnDisable = reset; }
    void setEasing(irr::s32 shape, irr::s32 end)
    {
        m_easeShape = shape;
        m_easeEnd = end;
    }
    void setStartDelay(irr::f32 seconds) { m_startDelay = seconds; }
    void setVariableRange(const irr::c8* variable, irr::f32 low, irr::f32 high);
    irr::f32 getTime() const { return m_time; }

private:
    void readCurrent(irr::scene::ISceneNode* node, AttributeValue& into);
    void writeValue(irr::scene::ISceneNode* node, const AttributeValue& value);
    PropertyValueKind writtenKind() const;

    irr::f32 m_time = 0.f;
    bool m_previousEnabledStep = false;
    irr::core::stringc m_attributeName;
    PropertyRef m_property;
    irr::s32 m_category = CATEGORY_SCENE_NODE;
    irr::s32 m_materialIndex = 0;
    PropertyValueKind m_kind = PVK_FLOAT;
    irr::scene::ISceneNode* m_target; // the node this animator is attached to (not grabbed)
    AttributeValue m_start;
    AttributeValue m_end;
    AttributeValue m_last;
    AttributeValue m_working;
    ObjectReference m_overrideObject;
    ObjectReference m_startSource;
    ObjectReference m_endSource;
    const AttributeValue* m_endValueSource = nullptr; // owned by the creating code
    ObjectReference m_rangeSource;
    irr::core::vector2df m_range{0.f, 1.f};
    irr::s32 m_easeShape = 0;
    irr::s32 m_easeEnd = 0;
    irr::f32 m_direction = 1.f;
    irr::f32 m_spawnTime = 0.f;
    irr::f32 m_timeToComplete = 1.f;
    irr::f32 m_delayClock = 0.f;
    irr::f32 m_startDelay = 0.f;
    bool m_finished = false;
    bool m_loop = false;
    bool m_pingPong = false;
    bool m_useSlerp = false;
    bool m_resetOnDisable = true;
    bool m_capturePending = true;
    bool m_startFromCurrent = false;
    bool m_animateOnRange = false;
};
