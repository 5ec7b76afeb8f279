/*
 * Writes one attribute of every target a firing finds. execute collects the targets, notes their
 * count and the first of them, and hands them as handles to walkTargets, which either starts a
 * tween on each or changes each at once through applyToTarget. Before each target, refreshValue
 * brings m_value up to date from the variable or definition; a literal stays as
 * deserializeAttributes read it. m_value holds several forms of the same value side by side, and
 * an empty text in it tells later steps to use the typed forms or an object instead.
 */
#include "triggers/ChangeAttributeAction.h"

#include "animators/AnimatorRoot.h"
#include "animators/AnimatorUtils.h"
#include "animators/AttributeAnimator.h"
#include "animators/Easing.h"
#include "animators/MaterialAttributes.h"
#include "core/Random.h"
#include "core/attributes/AttributeSet.h"
#include "core/log/Log.h"
#include "core/util/FileUtils.h"
#include "core/util/ScratchLease.h"
#include "core/util/TextUtils.h"
#include "scene/AttributeWriteFlags.h"
#include "scene/NodeLabels.h"
#include "scene/SceneLog.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectTypes.h"
#include "scene/SceneServices.h"
#include "scene/UserLevelPaths.h"
#include "scene/VariableObject.h"
#include "triggers/AttributeArithmetic.h"
#include "triggers/TextNumbers.h"
#include "triggers/TriggerEventInfo.h"
#include "triggers/TriggerObject.h"
#include "triggers/ValueActions.h"

#include <IAttributes.h>
#include <ISceneManager.h>
#include <ISceneNodeAnimator.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>

using namespace irr;

// The position of each literal is the value of its enumerator, "Add" at 2 being CA_ADD, and m_mode
// is written and read as that index. The order must follow ChangeAttributeMode, and the null ends
// the table.
const c8* const changeAttributeModeLiterals[] = {"Set Value", "Interpolate Value", "Add",
                                                 "Subtract",  "Prepend",           nullptr};
// Indexed by ChangeAttributeSource in the same way, so "VariableObject" at 1 is CS_VARIABLE.
const c8* const changeAttributeSourceLiterals[] = {"Literal Value",         "VariableObject",    "Class Definition",
                                                   "Per Object Definition", "Random Definition", nullptr};

namespace {

const c8* const categoryLiterals[] = {"SceneNode", "Material", "Animator", nullptr};

// Leaves no form of an earlier value behind before one attribute is taken over. The emptied text
// matters by itself: logTarget then prints by type, and applyToTarget looks for an object to refer
// to.
void clearValue(AttributeValue& value)
{
    value.integer = 0;
    value.number = 0.f;
    value.flag = false;
    value.text = "";
    value.wideText = L"";
    value.vector2.set(0.f, 0.f);
    value.vector3.set(0.f, 0.f, 0.f);
    value.colour = video::SColorf(0.f, 0.f, 0.f, 1.f);
    value.packedColour = video::SColor(0);
}

// The forms of a kind read from its text as a level file spells it ("1, 0.5, 0", "ff808080").
void readValueText(AttributeValue& value, const c8* text, PropertyValueKind kind)
{
    // A throwaway set does the parsing. The attribute is first added with its type, because that
    // type decides how setValueText reads the text; a kind without a case of its own is read as a
    // string. The set is dropped once the value has been taken out.
    AttributeSet* set = createAttributeSet();
    switch (kind) {
    case PVK_INT: set->addInt("v", 0); break;
    case PVK_FLOAT: set->addFloat("v", 0.f); break;
    case PVK_BOOL: set->addBool("v", false); break;
    case PVK_COLOR: set->addColor("v", video::SColor(0)); break;
    case PVK_COLORF: set->addColorf("v", video::SColorf()); break;
    case PVK_VECTOR3D: set->addVector3d("v", core::vector3df()); break;
    case PVK_VECTOR2D: set->addVector2d("v", core::vector2df()); break;
    default: set->addString("v", ""); break;
    }
    set->setValueText(0, text);
    value.readAttribute(set, "v", kind, nullptr);
    fillOtherValueForms(value, kind);
    set->drop();
}

// The cast is needed because isdigit is undefined for negative values, which a plain char above
// 127 may be.
bool isDigit(c8 c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

} // namespace

ChangeAttributeAction::ChangeAttributeAction(SceneObject* owner) : Action(owner) { m_typeIndex = AT_CHANGE_ATTRIBUTE; }

// Gathers targets in two steps: first the objects the ids match, then those that the event's
// object leads to. The second step adds to the first and is left out when the action skips the
// event's object.
void ChangeAttributeAction::collectTargets(const TriggerEventInfo& event, SceneObject* context,
                                           std::vector<SceneObject*>& out)
{
    m_objectIds.collectMatches(context, out);
    // When the ids are a single plain value that names a variable holding a list, the objects in
    // that list replace the matches collected so far.
    if (m_objectIds.hasText() && m_objectIds.isPlainValue())
        if (VariableObject* list = findVariableByName(m_objectIds.getText(), context))
            if (list->getAllowMultiple())
                out = list->getObjectList();
    // With ids given, a definition source leaves the event's object out of the targets. For
    // CS_OBJECT_DEFINITION that object is where refreshValue reads the value, while the ids say
    // who receives it.
    const bool definitionSource = m_valueSource == CS_CLASS_DEFINITION || m_valueSource == CS_OBJECT_DEFINITION;
    if (event.triggeringObject && !m_skipEventObject && !(definitionSource && m_objectIds.hasText()))
        collectEventTargets(m_perObjectTransform.c_str(), event.triggeringObject, out, m_perObjectVisibleOnly);
}

namespace {

// What one firing works on: a change may fire this action (or another) again before the firing
// ends, so each firing under way leases its own lists. The targets are held by handle for the
// walk: a target may go while another is changed (a script reacting to the change).
struct ChangeScratch
{
    // Plain pointers, used only while collecting; execute empties the list before the first change
    // can delete an object.
    std::vector<SceneObject*> found;
    std::vector<SceneObjectHandle> targets;
};

} // namespace

void ChangeAttributeAction::execute(TriggerEventInfo& event)
{
    ScratchLease<ChangeScratch> lease;
    ChangeScratch& scratch = lease.get();
    SceneObject* context = getContextObject(event);
    collectTargets(event, context, scratch.found);
    std::vector<SceneObjectHandle>& targets = scratch.targets;
    targets.clear();
    for (SceneObject* found : scratch.found)
        targets.emplace_back(found);
    // Both are stored before the walk, since applyToTarget may need the first target as the value
    // itself.
    m_targetCount = scratch.found.size();
    m_firstTarget.set(scratch.found.empty() ? nullptr : scratch.found.front());
    scratch.found.clear();
    walkTargets(targets, event, context);
    // Released now, not when a later firing at this depth refills them.
    targets.clear();
}

// The interpolating mode only starts tweens and returns; the other modes write at once. A handle
// whose object has gone since collecting yields null and is passed over.
void ChangeAttributeAction::walkTargets(const std::vector<SceneObjectHandle>& targets, TriggerEventInfo& event,
                                        SceneObject* context)
{
    if (m_mode == CA_INTERPOLATE) {
        for (const SceneObjectHandle& handle : targets) {
            SceneObject* target = handle.get();
            if (!target)
                continue;
            // Refreshed for each target and not once per firing, so a random source draws anew for
            // each and a variable altered by an earlier change is read with its new value.
            refreshValue(event, context);
            AttributeAnimator* tween =
                animateAttributeTo(target, m_interpolationDuration, m_attributeName.c_str(), m_category, &m_value);
            if (!tween)
                continue;
            if (m_attributeType == PVK_VECTOR3D)
                tween->updateRotationFlag();
            tween->setEasing(m_easeCurve, m_easeType);
        }
        return;
    }

    TriggerObject* trigger = getTrigger();
    // With two or more targets the log lines are gathered in m_perObjectLog and written as one
    // text after the walk. A single target, or an action without a trigger, logs directly.
    const bool gather = targets.size() > 1 && trigger;
    if (gather)
        trigger->setLogCollection(&m_perObjectLog);
    for (const SceneObjectHandle& handle : targets) {
        if (SceneObject* target = handle.get()) {
            refreshValue(event, context);
            applyToTarget(target, event);
        }
    }
    // The collection is detached before the gathered text is written, and the text is emptied so
    // that the next firing starts with none.
    if (gather)
        trigger->setLogCollection(nullptr);
    if (!m_perObjectLog.empty()) {
        logText(m_perObjectLog.c_str());
        m_perObjectLog = "";
    }
}

// Brings m_value up to date from its source. A variable reference comes first, then a definition;
// with neither, the literal stays. Where the source itself cannot be found, the method returns
// early and the last value is used again.
void ChangeAttributeAction::refreshValue(const TriggerEventInfo& event, SceneObject* context)
{
    if (m_sourceVariable.isSet()) {
        auto* variable = dynamic_cast<VariableObject*>(resolveObjectReference(context, m_sourceVariable, SOT_VARIABLE));
        if (!variable)
            return;
        m_value.number = variable->getValue();
        // Truncates toward zero, so 2.9 becomes 2.
        m_value.integer = static_cast<s32>(m_value.number);
        m_value.wideText = variable->getValueText();
        m_value.text = core::stringc(m_value.wideText.c_str());
        m_value.colour = variable->getColorValue();
        // Rounds to the nearest step: 0.5 gives 127.5 + 0.5 = 128, and 1 gives 255.
        const auto channel = [](f32 c) { return static_cast<u32>(std::floor(c * 255.f + 0.5f)) & 0xff; };
        m_value.packedColour.set(channel(m_value.colour.a), channel(m_value.colour.r), channel(m_value.colour.g),
                                 channel(m_value.colour.b));
        m_value.vector3 = variable->getVector3Value();
        return;
    }
    if (m_definitionAttribute.empty())
        return;
    if (m_valueSource == CS_RANDOM_DEFINITION) {
        drawRandomDefinition();
        return;
    }
    SceneObject* holder = nullptr;
    if (m_valueSource == CS_CLASS_DEFINITION)
        holder = getOwner();
    else if (m_valueSource == CS_OBJECT_DEFINITION)
        holder = event.triggeringObject;
    else
        return;
    io::IAttributes* definition = holder ? holder->getDefinitionAttributes() : nullptr;
    if (!definition)
        return;
    // A name the definition lacks gives index -1, which takeDefinitionAttribute turns into a
    // cleared value.
    takeDefinitionAttribute(definition, definition->findAttribute(m_definitionAttribute.c_str()));
}

// Picks one entry by weight and takes its value. Entry 0 is no candidate, so both loops start at 1
// and must stay alike. With entries named "3", "Bar" and "2" the weights are 3, 1 and 2 and the
// total is 6. A draw of 4 is not below 3 and becomes 1, is not below 1 and becomes 0, and is below
// 2, so the third candidate is taken.
void ChangeAttributeAction::drawRandomDefinition()
{
    const SceneServices& services = sceneServices();
    io::IAttributes* definition =
        services.getDefinitionAttributes ? services.getDefinitionAttributes(m_definitionAttribute.c_str()) : nullptr;
    if (!definition)
        return;
    // A name of digits weighs that many entries, any other name one; the entries are counted,
    // never listed, so a name like "4000000000" neither fills memory nor wraps the total.
    const s32 count = static_cast<s32>(definition->getAttributeCount());
    auto weightOf = [definition](s32 index) -> u32 {
        const c8* name = definition->getAttributeName(index);
        return name && isDigit(name[0]) ? parseDecimalText(name) : 1u;
    };
    u32 total = 0;
    // The sum is made in 64 bits and capped at INT_MAX because the draw takes signed bounds, which
    // total - 1 has to fit.
    for (s32 i = 1; i < count; ++i)
        total = static_cast<u32>(std::min<u64>(u64{total} + weightOf(i), INT_MAX));
    if (total == 0)
        return; // no candidate: the value stays as it was
    u32 draw = static_cast<u32>(randomIntBetween(0, static_cast<s32>(total - 1)));
    for (s32 i = 1; i < count; ++i) {
        const u32 weight = weightOf(i);
        if (draw < weight) {
            takeDefinitionAttribute(definition, i);
            return;
        }
        draw -= weight;
    }
}

// Fills only the forms that suit the attribute's own type, after clearing the rest. A negative
// index therefore leaves zeros and blanks, unlike the early returns in refreshValue, which keep
// the old value.
void ChangeAttributeAction::takeDefinitionAttribute(io::IAttributes* definition, s32 index)
{
    clearValue(m_value);
    if (index < 0)
        return;
    switch (definition->getAttributeType(index)) {
    case io::EAT_INT:
    case io::EAT_FLOAT:
    case io::EAT_BOOL:
        m_value.number = definition->getAttributeAsFloat(index);
        m_value.integer = static_cast<s32>(m_value.number);
        // The flag follows the truncated integer, so a float of 0.5 gives 0 and false.
        m_value.flag = m_value.integer != 0;
        break;
    case io::EAT_COLOR: m_value.packedColour = definition->getAttributeAsColor(index); break;
    case io::EAT_COLORF:
        m_value.colour = definition->getAttributeAsColorf(index);
        m_value.packedColour = m_value.colour.toSColor();
        break;
    case io::EAT_VECTOR3D: m_value.vector3 = definition->getAttributeAsVector3d(index); break;
    default:
        m_value.text = definition->getAttributeAsString(index);
        m_value.wideText = core::stringw(m_value.text.c_str());
        m_value.reference.parse(m_value.text.c_str());
        break;
    }
}

// Shows the text form when there is one, otherwise the form for the attribute's type. A blank text
// kind shows as "{Blank}"; colours and vectors without text show the name alone. The switch is
// tested first so that no strings are built while logging is off.
void ChangeAttributeAction::logTarget(SceneObject* target) const
{
    if (!triggerLoggingEnabled)
        return;
    core::stringc detail;
    appendSceneNodeLabel(detail, target, true);
    core::stringc message = m_attributeName;
    message += ": ";
    if (!m_value.text.empty()) {
        message += m_value.text;
    } else {
        switch (m_attributeType) {
        case PVK_BOOL: message += m_value.flag ? "True" : "False"; break;
        case PVK_INT: message += m_value.integer; break;
        case PVK_FLOAT: formatFloat(message, m_value.number, "%0.6f", true); break;
        case PVK_STRING:
        case PVK_EXPRESSION:
        case PVK_IDS: message += "{Blank}"; break;
        default: break;
        }
    }
    logExecution(message.c_str(), detail.c_str());
}

// Writes the current value to one target. Materials and animators have their own branches that
// return; everything after the switch deals with a bound property of the scene node.
void ChangeAttributeAction::applyToTarget(SceneObject* target, const TriggerEventInfo& event)
{
    switch (m_category) {
    case CC_MATERIAL: {
        logTarget(target);
        scene::ISceneManager* manager = target->getSceneManager();
        // A copy, because the text is reread in the kind of this material field and m_value has to
        // stay as it is for the next target. With an empty text the typed forms are used as they
        // stand.
        AttributeValue value = m_value;
        if (!value.text.empty())
            readValueText(value, value.text.c_str(), getMaterialAttributeKind(m_attributeName.c_str()));
        if (target->getMaterialCount() > 0)
            writeMaterialAttribute(target, m_attributeName.c_str(), m_attributeIndex, value,
                                   manager ? manager->getVideoDriver() : nullptr);
        return;
    }
    case CC_ANIMATOR: {
        logTarget(target);
        AttributeSet* set = nullptr;
        // A copy: an animator may be removed while its attributes are read back.
        const core::list<scene::ISceneNodeAnimator*> animators = target->getAnimators();
        for (scene::ISceneNodeAnimator* animator : animators) {
            AnimatorRoot* root = animatorRootCast(animator);
            if (!root || root->getID() != m_attributeIndex)
                continue;
            // Created at the first animator whose id matches, then reused. Several animators may
            // share the id, so the set is cleared each time to keep one animator's fields out of
            // the next.
            if (!set)
                set = createAttributeSet();
            set->clear();
            animator->serializeAttributes(set);
            // The animator's fields are all read out, the named one is replaced by the text, and
            // the whole set is read back in. A field the animator did not write is added as a
            // string, so it still reaches deserializeAttributes.
            const s32 index = set->findAttribute(m_attributeName.c_str());
            if (index < 0)
                set->addString(m_attributeName.c_str(), m_value.text.c_str());
            else
                set->setAttribute(index, m_value.text.c_str());
            animator->deserializeAttributes(set);
        }
        if (set)
            set->drop();
        return;
    }
    default: break;
    }

    // Animators on this attribute are removed first, since one still running could write over the
    // new value. This happens even when the target turns out to have no such property.
    removeAttributeAnimators(target, m_attributeName.c_str(), false);
    const PropertyRef property = getAttributeByReference(target, m_attributeName.c_str(), CC_SCENE_NODE);
    if (!property)
        return;
    logTarget(target);
    // Chooses the object an attribute of a reference kind will point to. A blank text takes the
    // event's other object if there is one, else the first target. A text equal to the ids also
    // means the first target: with ids "5" and value "5" the object already found is used. Any
    // other text is parsed, as is the case where the first target has been deleted.
    if (m_value.text.empty() && event.otherObject)
        m_value.reference.setObject(event.otherObject);
    else if (m_firstTarget.get() && (m_value.text.empty() || m_value.text == m_objectIds.getText()))
        m_value.reference.setObject(m_firstTarget.get());
    else
        m_value.reference.parse(m_value.text.c_str());
    const auto kind = static_cast<PropertyValueKind>(m_attributeType);
    // Only scene node properties reach this choice, so material and animator fields are set
    // whatever the mode. Interpolating never gets here, because walkTargets returns before calling
    // this method.
    switch (m_mode) {
    case CA_ADD: addToProperty(m_value, property, kind); break;
    case CA_SUBTRACT: subtractFromProperty(m_value, property, kind); break;
    case CA_PREPEND: prependAttributeValue(m_value, property, kind); break;
    default: m_value.writeProperty(property, kind); break;
    }
}

// Writes the fields that the chosen category, source and mode use, and leaves out the rest.
void ChangeAttributeAction::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    Action::serializeAttributes(out, options);
    const bool editor = hasWriteFlag(options, io::EARWF_FOR_EDITOR);
    // The system's own set can mark a text as an expression, ids or a path; other sets get the
    // same text as a plain string.
    auto* set = dynamic_cast<AttributeSet*>(out);
    if (set)
        set->addExpression("ObjectIDs", m_objectIds.getText());
    else
        out->addString("ObjectIDs", m_objectIds.getText());
    out->addEnum("ChangeAttributeAction", m_mode, changeAttributeModeLiterals);
    out->addEnum("AttributeCategory", m_category, categoryLiterals);
    if (m_category != CC_SCENE_NODE)
        out->addInt("AttributeIndex", m_attributeIndex);
    out->addString("AttributeName", m_attributeName.c_str());
    if (m_category == CC_SCENE_NODE) {
        out->addEnum("AttributeType", m_attributeType, propertyValueKindNames);
        out->addEnum("ValueSource", m_valueSource, changeAttributeSourceLiterals);
        if (m_valueSource == CS_LITERAL)
            m_value.writeAttribute(out, "AttributeValue", static_cast<PropertyValueKind>(m_attributeType), nullptr);
    } else {
        out->addEnum("ValueSource", m_valueSource, changeAttributeSourceLiterals);
        if (m_valueSource == CS_LITERAL)
            out->addString("AttributeValue", m_value.text.c_str());
    }
    if (m_valueSource == CS_VARIABLE) {
        if (set)
            set->addIds("SourceVariableID", m_sourceVariable.getText());
        else
            out->addString("SourceVariableID", m_sourceVariable.getText());
    }
    if (m_valueSource == CS_CLASS_DEFINITION || m_valueSource == CS_OBJECT_DEFINITION)
        out->addString("DefinitionAttribute", m_definitionAttribute.c_str());
    if (m_valueSource == CS_RANDOM_DEFINITION) {
        if (set)
            set->addPath("DefinitionPath", m_definitionAttribute.c_str());
        else
            out->addString("DefinitionPath", m_definitionAttribute.c_str());
    }
    if (m_mode == CA_INTERPOLATE) {
        out->addFloat("InterpolationDuration", m_interpolationDuration);
        // The animators' literal tables carry each other's names: the curve names are in
        // easeTypeLiterals.
        out->addEnum("EaseCurve", m_easeCurve, easeTypeLiterals);
        out->addEnum("EaseType", m_easeType, easeCurveLiterals);
    }
    // The per-object fields are written only under a trigger that applies its event per object. An
    // editor also gets the ones still at their defaults, so that they can be shown.
    TriggerObject* trigger = getTrigger();
    if (trigger && trigger->isApplyEventPerObject()) {
        if (m_objectIds.hasText() && (editor || m_skipEventObject))
            out->addBool("SkipApplyEventPerObject", m_skipEventObject);
        if (editor || !m_perObjectTransform.empty())
            out->addString("ApplyEventPerObjectTransform", m_perObjectTransform.c_str());
        if (!m_perObjectTransform.empty())
            out->addBool("ApplyEventPerObjectVisibleOnly", m_perObjectVisibleOnly);
    }
}

// Most fields keep their value when the attribute is absent. The order matters: category and type
// have to be known before the value is read, the source before the definition path, and the ids
// before the skip switch at the end.
void ChangeAttributeAction::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    Action::deserializeAttributes(in, options);
    if (in->existsAttribute("ObjectIDs"))
        m_objectIds.setText(in->getAttributeAsString("ObjectIDs").c_str());
    m_mode = readEnumAttribute(in, "ChangeAttributeAction", changeAttributeModeLiterals, m_mode);
    // Unlike the mode, a missing or unknown category does not keep the old one but falls back to
    // the scene node.
    const s32 category = in->existsAttribute("AttributeCategory")
                             ? findLiteralIndex(in->getAttributeAsString("AttributeCategory").c_str(), categoryLiterals)
                             : -1;
    m_category = category < 0 ? CC_SCENE_NODE : category;
    if (in->existsAttribute("AttributeIndex"))
        m_attributeIndex = in->getAttributeAsInt("AttributeIndex");
    m_attributeName = in->getAttributeAsString("AttributeName");
    if (in->existsAttribute("AttributeType")) {
        const s32 kind = findStringIndex(in->getAttributeAsString("AttributeType").c_str(), propertyValueKindNames);
        m_attributeType = kind < 0 || kind >= PVK_END ? PVK_FLOAT : kind;
    }
    m_valueSource = readEnumAttribute(in, "ValueSource", changeAttributeSourceLiterals, m_valueSource);
    // An animator field is set through its text, so the kind is a string whatever AttributeType
    // said.
    if (m_category == CC_ANIMATOR)
        m_attributeType = PVK_STRING;
    if (in->existsAttribute("AttributeValue")) {
        const auto kind = static_cast<PropertyValueKind>(m_attributeType);
        const bool storedAsText = in->getAttributeType("AttributeValue") == io::EAT_STRING;
        if (m_category == CC_SCENE_NODE && storedAsText) {
            // A value kept as text (a hand-written file, a changed type) is read as the kind spells it.
            const core::stringc text = in->getAttributeAsString("AttributeValue");
            readValueText(m_value, text.c_str(), kind);
        } else if (m_category == CC_SCENE_NODE) {
            m_value.readAttribute(in, "AttributeValue", kind, nullptr);
            fillOtherValueForms(m_value, kind);
        } else {
            // Materials and animators keep the value as its text and read it by the field's
            // own kind when applied.
            m_value.text = in->getAttributeAsString("AttributeValue");
            m_value.wideText = core::stringw(m_value.text.c_str());
        }
    }
    // Read as a reference now, as a firing reads it, so that firing finds it parsed.
    if (m_category == CC_SCENE_NODE)
        m_value.reference.parse(m_value.text.c_str());
    // An absent attribute parses as empty and so clears an earlier variable. A reference that is
    // set overrides the source read above, in agreement with refreshValue, which looks at the
    // variable first.
    m_sourceVariable.parse(
        in->existsAttribute("SourceVariableID") ? in->getAttributeAsString("SourceVariableID").c_str() : "");
    if (m_sourceVariable.isSet())
        m_valueSource = CS_VARIABLE;
    if (in->existsAttribute("DefinitionAttribute"))
        m_definitionAttribute = in->getAttributeAsString("DefinitionAttribute");
    if (m_valueSource == CS_RANDOM_DEFINITION && in->existsAttribute("DefinitionPath")) {
        m_definitionAttribute = in->getAttributeAsString("DefinitionPath");
        core::stringc label;
        appendSceneNodeLabel(label, getOwner(), true);
        // A path that is refused is blanked, and refreshValue then stops at the empty name and
        // leaves the value alone.
        if (!isAllowedLevelPath(m_definitionAttribute.c_str(), label.c_str(), "DefinitionPath"))
            m_definitionAttribute = "";
        else if (!m_definitionAttribute.empty() && sceneServices().getDefinitionAttributes)
            sceneServices().getDefinitionAttributes(m_definitionAttribute.c_str()); // into the cache now
    }
    if (m_mode == CA_INTERPOLATE) {
        if (in->existsAttribute("InterpolationDuration"))
            m_interpolationDuration = in->getAttributeAsFloat("InterpolationDuration");
        if (in->existsAttribute("EaseCurve")) {
            const s32 curve = findLiteralIndex(in->getAttributeAsString("EaseCurve").c_str(), easeTypeLiterals);
            m_easeCurve = curve < 0 ? EASE_NONE : curve;
        }
        // A plain switch for the curve: true gives EASE_CUBIC, false EASE_NONE. It is read after
        // EaseCurve and so wins when both are present; serializeAttributes does not write it.
        if (in->existsAttribute("EaseInOut"))
            m_easeCurve = in->getAttributeAsBool("EaseInOut") ? EASE_CUBIC : EASE_NONE;
        if (in->existsAttribute("EaseType")) {
            const s32 type = findLiteralIndex(in->getAttributeAsString("EaseType").c_str(), easeCurveLiterals);
            m_easeType = type < 0 ? EASE_IN_OUT : type;
        }
    }
    if (in->existsAttribute("ApplyEventPerObjectTransform")) {
        m_perObjectTransform = in->getAttributeAsString("ApplyEventPerObjectTransform");
        if (in->existsAttribute("ApplyEventPerObjectVisibleOnly"))
            m_perObjectVisibleOnly = in->getAttributeAsBool("ApplyEventPerObjectVisibleOnly");
    }
    // The skip switch is taken only with ids set and a trigger that applies per object, the same
    // conditions under which it is written. Otherwise the flag keeps its value.
    TriggerObject* trigger = getTrigger();
    if (m_objectIds.hasText() && trigger && trigger->isApplyEventPerObject()
        && in->existsAttribute("SkipApplyEventPerObject"))
        m_skipEventObject = in->getAttributeAsBool("SkipApplyEventPerObject");
}

// Ties the type index that the constructor sets to a factory that makes the action for a given
// owner.
void registerChangeAttributeAction()
{
    registerActionType(AT_CHANGE_ATTRIBUTE,
                       [](SceneObject* owner) -> Action* { return new ChangeAttributeAction(owner); });
}
