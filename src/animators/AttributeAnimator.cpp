/*
 * Moves one attribute of a scene object, or one material field, between a start and an end value.
 * Each step binds the attribute, waits out the start delay, advances a progress from 0 to 1 or
 * takes it from a variable's place in a range, then eases it, interpolates and writes the result.
 * Start and end may be refreshed from variables just before the interpolation. The value's kind
 * decides how it is read, mixed and written, so binding comes before any of these, in loading too.
 * The stored progress stays linear, as easing affects only the interpolated value.
 */
#include "animators/AttributeAnimator.h"

#include "animators/AnimatorTypes.h"
#include "animators/Easing.h"
#include "animators/MaterialAttributes.h"
#include "core/DeviceAccess.h"
#include "core/RunState.h"
#include "core/attributes/AttributeSet.h"
#include "scene/AttributeWriteFlags.h"
#include "scene/SceneObject.h"
#include "scene/VariableObject.h"

#include <IAttributes.h>
#include <ISceneNode.h>
#include <IrrlichtDevice.h>

#include <cmath>

using namespace irr;

const c8* const AttributeAnimator::categoryLiterals[] = {"SceneNode", "Material", "Animator", nullptr};

namespace {

// A variable's value in the members an attribute value of any kind reads.
void takeVariableValue(VariableObject* variable, AttributeValue& into, PropertyValueKind kind)
{
    // Only the member that belongs to the kind is filled. Integers drop the fraction, so 2.9 gives
    // 2; kinds without a case go through the variable's text.
    switch (kind) {
    case PVK_INT:
    case PVK_ENUM: into.integer = static_cast<s32>(variable->getValue()); break;
    case PVK_FLOAT: into.number = variable->getValue(); break;
    case PVK_BOOL: into.flag = variable->isTrue(); break;
    case PVK_COLORF: into.colour = variable->getColorValue(); break;
    case PVK_COLOR: into.packedColour = variable->getColorValue().toSColor(); break;
    case PVK_VECTOR3D: into.vector3 = variable->getVector3Value(); break;
    case PVK_VECTOR2D: into.vector2.set(variable->getVector3Value().X, variable->getVector3Value().Y); break;
    default: into.setFromText(variable->getValueText()); break;
    }
}

bool has(io::IAttributes* in, const c8* name) { return in->existsAttribute(name); }

s32 enumIndex(io::IAttributes* in, const c8* name, const c8* const* literals)
{
    const s32 value = in->getAttributeAsEnumeration(name, literals);
    return value < 0 ? 0 : value;
}

void addIds(io::IAttributes* out, const c8* name, const c8* text)
{
    if (auto* own = dynamic_cast<AttributeSet*>(out))
        own->addIds(name, text);
    else
        out->addString(name, text);
}

} // namespace

scene::ISceneNodeAnimator* createAttributeAnimator(scene::ISceneNode* node, scene::ISceneManager*)
{
    return new AttributeAnimator(node);
}

AttributeAnimator::AttributeAnimator(scene::ISceneNode* node) : m_target(node)
{
    m_speedReferenceSupported = true;
    SceneObject* object = isSceneObjectType(node);
    // Starts bound to the object's first attribute, so kind, start and end agree before a name is
    // set.
    if (object && object->getAttributeCount() > 0) {
        m_attributeName = object->getAttributeAt(0).name;
        bindProperty(node);
        captureCurrentValue();
    }
}

void AttributeAnimator::setEnabled(bool enabled)
{
    m_enabled = enabled;
    // Rewinding here makes the next enabling begin at the spawn time; without the flag, a run-time
    // animator goes on from where it stopped.
    if (!enabled && m_resetOnDisable) {
        m_time = m_spawnTime;
        m_direction = 1.f;
    }
}

void AttributeAnimator::bindProperty(scene::ISceneNode* node)
{
    // Cleared first, so an attribute the node lacks leaves an empty reference, which animateNode
    // and writeValue test. m_kind then keeps its earlier value.
    m_property = PropertyRef();
    if (m_category == CATEGORY_SCENE_NODE) {
        if (SceneObject* object = isSceneObjectType(node))
            m_property = object->getAttribute(m_attributeName.c_str());
        if (m_property)
            m_kind = m_property.valueKind();
    } else if (m_category == CATEGORY_MATERIAL && !m_attributeName.empty()) {
        m_kind = getMaterialAttributeKind(m_attributeName.c_str());
    }
}

void AttributeAnimator::updateRotationFlag() { m_useSlerp = m_attributeName.find("Rotation") >= 0; }

void AttributeAnimator::setAttributeName(const c8* name)
{
    m_attributeName = name ? name : "";
    bindProperty(m_target);
    m_startFromCurrent = true;
    captureCurrentValue();
}

void AttributeAnimator::captureCurrentValue()
{
    readCurrent(m_target, m_start);
    // End equals start until the caller changes it, so an end value has to be set after
    // setAttributeName, which would overwrite it.
    m_end = m_start;
}

void AttributeAnimator::setVariableRange(const c8* variable, f32 low, f32 high)
{
    m_rangeSource.parse(variable ? variable : "");
    m_range.set(low, high);
    m_animateOnRange = true;
}

void AttributeAnimator::readCurrent(scene::ISceneNode* node, AttributeValue& into)
{
    if (m_category == CATEGORY_SCENE_NODE)
        into.readProperty(m_property, m_kind);
    else if (m_category == CATEGORY_MATERIAL)
        readMaterialAttribute(node, m_attributeName.c_str(), m_materialIndex, into);
}

void AttributeAnimator::writeValue(scene::ISceneNode* node, const AttributeValue& value)
{
    if (m_property) {
        value.writeProperty(m_property, m_kind);
    } else if (m_category == CATEGORY_MATERIAL) {
        IrrlichtDevice* device = getGameDevice();
        writeMaterialAttribute(node, m_attributeName.c_str(), m_materialIndex, value,
                               device ? device->getVideoDriver() : nullptr);
    }
}

void AttributeAnimator::animateNode(scene::ISceneNode* node, u32 timeMs)
{
    if (m_removalPending) {
        Animator::animateNode(node, timeMs); // carries the removal out
        return;
    }
    // Variable references are resolved from the node the animator sits on, even when the override
    // sends the writing to another node.
    SceneObject* context = isSceneObjectType(node);
    if (m_overrideObject.isSet())
        node = context ? m_overrideObject.resolve(context, 0) : nullptr;
    if (!node) {
        m_previousEnabled = m_enabled;
        return;
    }
    if (m_category == CATEGORY_SCENE_NODE || m_category == CATEGORY_MATERIAL)
        bindProperty(node);
    if (m_category == CATEGORY_SCENE_NODE && !m_property)
        return;
    m_target = node;
    if (m_capturePending) {
        readCurrent(node, m_last);
        m_capturePending = false;
    }
    if (!m_enabled && m_resetOnDisable) {
        m_time = m_spawnTime;
        m_direction = 1.f;
    }
    if (runState().runtimeActive) {
        if (!m_enabled) {
            // Zeroed so that the start delay counts in full after the next enabling.
            m_delayClock = 0.f;
            m_previousEnabled = false;
            return;
        }
    } else if (!m_enabled) {
        m_time = m_spawnTime;
        m_direction = 1.f;
        // Outside run time, switching off puts the start value back once: the next disabled step
        // finds m_previousEnabled false.
        if (m_previousEnabled)
            writeValue(node, m_start);
        m_last.copyKind(m_start, m_kind);
        m_previousEnabled = m_enabled;
        return;
    }
    if (m_startDelay != 0.f) {
        // With a delay of 0.1 s and steps of 0.04 s, the clock reaches 0.04, 0.08 and 0.12 while
        // waiting, and the fourth step animates.
        if (m_startDelay > m_delayClock) {
            m_delayClock += runState().getDeltaTime();
            return;
        }
        m_delayClock += runState().getDeltaTime();
    }
    // Read after the delay, so the run starts from what the attribute holds now. A progress that
    // begins above 0 skips this and uses the stored start.
    if (m_time == 0.f && m_startFromCurrent)
        readCurrent(node, m_start);

    const f32 duration = m_timeToComplete == 0.f ? 1.f : m_timeToComplete;
    f32 step = getScaledDelta(node) / duration;
    // The cap keeps a long frame from jumping to the end: 0.3 s of a 0.5 s run would be 0.6 and
    // becomes 0.45. It also keeps the overshoot below 1, so a single wrap or reflection is enough.
    step = step < 0.f ? 0.f : (step > 0.45f ? 0.45f : step);
    m_time += m_reversed ? -step * m_direction : step * m_direction;
    if (m_loop && !m_pingPong) {
        if (m_time < 0.f)
            m_time += 1.f;
        else if (m_time > 1.f)
            m_time -= 1.f;
    } else if (m_pingPong && m_loop) {
        if (m_time < 0.f) {
            m_time = -m_time;
            m_direction = -m_direction;
        } else if (m_time > 1.f) {
            // Reflects the overshoot: 0.8 plus 0.45 is 1.25, which turns into 0.75 moving back.
            // The plain loop above would give 0.25.
            m_time = 2.f - m_time;
            m_direction = -m_direction;
        }
    } else if (m_pingPong && m_time > 1.f) {
        // Without looping it turns once at 1, runs back and is held at 0 by the clamp below.
        m_time = 2.f - m_time;
        m_direction = -m_direction;
    }
    if (m_animateOnRange && context) {
        auto* variable = static_cast<VariableObject*>(m_rangeSource.resolve(context, SOT_VARIABLE));
        if (!variable)
            return;
        const f32 v = variable->getValue();
        // Outside the range nothing is written and the attribute keeps its value. Inside, the
        // position becomes the progress: 15 in a range of 10 to 30 gives 5 / 20 = 0.25.
        if (v < m_range.X || v > m_range.Y)
            return;
        const f32 width = m_range.Y - m_range.X;
        m_time = (v - m_range.X) / (width == 0.f ? 1.f : width);
    }
    m_time = m_time < 0.f ? 0.f : (m_time > 1.f ? 1.f : m_time);
    // Rounding can leave the sum just short of 1; the finish test below compares exactly, so it is
    // snapped.
    if (std::fabs(m_time - 1.f) <= 0.000001f)
        m_time = 1.f;
    // The divisor of 1 above only avoids a division by zero; a zero duration means the end value
    // at once.
    if (!m_animateOnRange && m_timeToComplete == 0.f)
        m_time = 1.f;
    const f32 eased = m_easeShape != 0 ? applyEasing(m_time, m_easeShape, m_easeEnd) : m_time;

    if (m_startSource.isSet() && context)
        if (auto* v = dynamic_cast<VariableObject*>(m_startSource.resolve(context, SOT_VARIABLE)))
            takeVariableValue(v, m_start, m_kind);
    if (m_endSource.isSet() && context)
        if (auto* v = dynamic_cast<VariableObject*>(m_endSource.resolve(context, SOT_VARIABLE)))
            takeVariableValue(v, m_end, m_kind);
    // Copied last, so it wins over EndValueID.
    if (m_endValueSource)
        m_end.copyKind(*m_endValueSource, m_kind);

    // Component-wise interpolation from 350 to 10 degrees would pass 180 halfway, so rotations
    // take their own path.
    if (m_useSlerp && m_kind == PVK_VECTOR3D)
        m_working.slerpRotation(m_start, m_end, eased);
    else
        m_working.lerp(m_kind, m_start, m_end, eased);
    writeValue(node, m_working);
    m_previousEnabled = m_enabled;
    m_last.copyKind(m_working, m_kind);
    // Looping and ping-pong never finish. Progress driven by a variable does, once the value
    // reaches the upper bound.
    if (!m_loop && !m_pingPong && m_time == 1.f) {
        m_finished = true;
        if (m_removeWhenFinished)
            m_removalPending = true;
    }
    Animator::animateNode(node, timeMs);
}

PropertyValueKind AttributeAnimator::writtenKind() const
{
    // setAttributeCategory does not bind again, so m_kind may still belong to the earlier
    // category.
    if (m_category == CATEGORY_MATERIAL && !m_attributeName.empty())
        return getMaterialAttributeKind(m_attributeName.c_str());
    return m_kind;
}

void AttributeAnimator::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    Animator::serializeAttributes(out, options);
    addIds(out, "OverrideObjectID", m_overrideObject.getText());
    out->addEnum("AttributeCategory", m_category, categoryLiterals);
    if (m_category != CATEGORY_SCENE_NODE)
        out->addInt("AttributeIndex", m_materialIndex);
    const PropertyValueKind kind = writtenKind();
    const c8* const* literals = m_property ? m_property.descriptor()->enumLiterals : nullptr;
    out->addString("AttributeName", m_attributeName.c_str());
    out->addEnum("AttributeType", kind, propertyValueKindNames);
    out->addBool("StartFromOriginalValue", m_startFromCurrent);
    // Left out when a variable or the attribute's current value supplies the start.
    if (!m_startSource.isSet() && !m_startFromCurrent)
        m_start.writeAttribute(out, "StartValue", kind, literals);
    if (!m_endSource.isSet())
        m_end.writeAttribute(out, "EndValue", kind, literals);
    addIds(out, "StartValueID", m_startSource.getText());
    addIds(out, "EndValueID", m_endSource.getText());
    if (!m_animateOnRange) {
        if (runState().runtimeActive)
            out->addFloat("CurrentTime", m_time);
        out->addFloat("SpawnTime", m_spawnTime);
        out->addFloat("TimeToComplete", m_timeToComplete);
        out->addBool("Loop", m_loop);
        out->addBool("PingPong", m_pingPong);
    }
    // The two easing keys hold each other's lists: level files rely on the pairing.
    out->addEnum("EaseCurve", m_easeShape, easeTypeLiterals);
    out->addEnum("EaseType", m_easeEnd, easeCurveLiterals);
    out->addBool("ResetOnDisable", m_resetOnDisable);
    out->addBool("AnimateOnVariableRange", m_animateOnRange);
    if (m_animateOnRange) {
        addIds(out, "VariableRangeID", m_rangeSource.getText());
        out->addVector2d("VariableRangeValue", m_range);
    }
    if (kind == PVK_VECTOR3D)
        out->addBool("UseSlerp", m_useSlerp);
}

void AttributeAnimator::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    Animator::deserializeAttributes(in, options);
    if (has(in, "SpawnTime"))
        m_spawnTime = in->getAttributeAsFloat("SpawnTime");
    if (has(in, "EaseCurve"))
        m_easeShape = enumIndex(in, "EaseCurve", easeTypeLiterals);
    if (has(in, "EaseInOut"))
        m_easeShape = in->getAttributeAsBool("EaseInOut") ? EASE_CUBIC : EASE_NONE;
    if (has(in, "EaseType"))
        m_easeEnd = enumIndex(in, "EaseType", easeCurveLiterals);
    if (has(in, "OverrideObjectID")) {
        m_overrideObject.parse(in->getAttributeAsString("OverrideObjectID").c_str());
        if (m_overrideObject.isSet())
            m_target = nullptr; // resolved on every step
    }
    if (has(in, "AttributeCategory"))
        m_category = enumIndex(in, "AttributeCategory", categoryLiterals);
    const core::stringc oldName = m_attributeName;
    if (has(in, "AttributeName"))
        m_attributeName = in->getAttributeAsString("AttributeName");
    if (has(in, "AttributeType")) {
        const s32 kind = in->getAttributeAsEnumeration("AttributeType", propertyValueKindNames);
        if (kind >= 0 && kind < PVK_END)
            m_kind = static_cast<PropertyValueKind>(kind);
    }
    if (has(in, "AttributeIndex"))
        m_materialIndex = in->getAttributeAsInt("AttributeIndex");
    // Category, name and index have to be in place before binding, and binding before the values,
    // as their kind decides how they are read. The kind from AttributeType survives only when
    // binding does not supply one.
    bindProperty(m_target);
    if (has(in, "StartFromOriginalValue"))
        m_startFromCurrent = in->getAttributeAsBool("StartFromOriginalValue");
    const c8* const* literals = m_property ? m_property.descriptor()->enumLiterals : nullptr;
    if (has(in, "StartValue"))
        m_start.readAttribute(in, "StartValue", m_kind, literals);
    if (has(in, "EndValue"))
        m_end.readAttribute(in, "EndValue", m_kind, literals);
    // In the editor, choosing another attribute leaves start and end values that belong to the old
    // one, so both are taken from the new attribute.
    if (hasWriteFlag(options, io::EARWF_FOR_EDITOR) && !oldName.empty() && !oldName.equals_ignore_case(m_attributeName))
        captureCurrentValue();
    if (has(in, "StartValueID"))
        m_startSource.parse(in->getAttributeAsString("StartValueID").c_str());
    if (has(in, "EndValueID"))
        m_endSource.parse(in->getAttributeAsString("EndValueID").c_str());
    // Milliseconds: 2500 becomes 2.5 s. TimeToComplete overrides it when both exist.
    if (has(in, "TimeForWay"))
        m_timeToComplete = static_cast<f32>(in->getAttributeAsInt("TimeForWay")) * 0.001f;
    if (has(in, "TimeToComplete"))
        m_timeToComplete = in->getAttributeAsFloat("TimeToComplete");
    // NaN, infinity and negative durations fall back to 1 s; 0 is kept and means an instant
    // change.
    if (!std::isfinite(m_timeToComplete) || m_timeToComplete < 0.f)
        m_timeToComplete = 1.f;
    if (has(in, "Loop"))
        m_loop = in->getAttributeAsBool("Loop");
    if (has(in, "PingPong"))
        m_pingPong = in->getAttributeAsBool("PingPong");
    if (has(in, "ResetOnDisable"))
        m_resetOnDisable = in->getAttributeAsBool("ResetOnDisable");
    if (has(in, "AnimateOnVariableRange"))
        m_animateOnRange = in->getAttributeAsBool("AnimateOnVariableRange");
    if (has(in, "VariableRangeID"))
        m_rangeSource.parse(in->getAttributeAsString("VariableRangeID").c_str());
    if (has(in, "VariableRangeValue"))
        m_range = in->getAttributeAsVector2d("VariableRangeValue");
    if (runState().runtimeActive)
        m_previousEnabled = m_enabled;
    if (has(in, "UseSlerp"))
        m_useSlerp = in->getAttributeAsBool("UseSlerp");
    else
        updateRotationFlag();
    if (!std::isfinite(m_spawnTime))
        m_spawnTime = 0.f;
    m_time = m_spawnTime;
}

scene::ISceneNodeAnimator* AttributeAnimator::createClone(scene::ISceneNode* node, scene::ISceneManager*)
{
    // The settings travel through a temporary attribute set, so the copy starts at the spawn time,
    // not at this animator's current progress.
    auto* copy = new AttributeAnimator(m_target ? m_target : node);
    AttributeSet* set = createAttributeSet();
    serializeAttributes(set);
    copy->deserializeAttributes(set);
    set->drop();
    copy->m_endValueSource = m_endValueSource; // a pointer, never written to files
    return copy;
}
