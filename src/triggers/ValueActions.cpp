/*
 * Implements two scripted actions, one that changes level variables and one that changes
 * attributes in a category of the save, with the reading and writing of their settings. A variable
 * change first gathers its targets, then resolves the operand once, and then applies it to each
 * target in the form that the target's type needs. A save change holds saving off while it edits
 * one or more named attributes and then puts the switch back. Enum settings are stored as literal
 * text whose position in a table is the value the code works with.
 */
#include "triggers/ValueActions.h"

#include "core/Random.h"
#include "core/log/Log.h"
#include "core/util/TextUtils.h"
#include "scene/SceneLog.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectTypes.h"
#include "scene/SceneServices.h"
#include "scene/VariableObject.h"
#include "triggers/TextNumbers.h"
#include "triggers/TriggerEventInfo.h"
#include "triggers/TriggerObject.h"
#include "triggers/TriggerServices.h"

#include <IAttributes.h>

#include <cmath>

using namespace irr;

// Positions in this table are the VA_ values: readEnumAttribute returns the index and addEnum
// writes by it. A new entry must therefore go in at the same place in the enum.
const c8* const variableActionLiterals[] = {"Set Value", "Add", "Subtract", "Multiply", "Divide", "Randomize", nullptr};
// Indexed by the VS_ values. The first two entries must stay the same as those of
// arithmeticSourceLiterals, because serialization picks the text from this table even when it
// offers the shorter one.
const c8* const variableValueSourceLiterals[] = {"Literal Value",  "VariableObject",     "Object Attribute",
                                                 "ClassObject ID", "Top ClassObject ID", nullptr};

// Shares the VA_ values with variableActionLiterals, so the entries must keep the same order;
// Randomize is left out, and applyToAttribute has no case for it.
const c8* const gameAttributeActionLiterals[] = {"Set Value", "Add", "Subtract", "Multiply", "Divide", nullptr};
const c8* const gameAttributeTypeLiterals[] = {"int", "float", "string", nullptr};

namespace {

// Multiply and Divide offer only these sources.
const c8* const arithmeticSourceLiterals[] = {"Literal Value", "VariableObject", nullptr};

// Null options count as a write that is not for the editor, so settings at their default may be
// left out.
bool forEditor(io::SAttributeReadWriteOptions* options) { return options && (options->Flags & io::EARWF_FOR_EDITOR); }

} // namespace

// An absent attribute keeps the fallback, but a text that is not in the table gives 0, not the
// fallback. An unknown "VariableAction", for example, becomes "Set Value".
s32 readEnumAttribute(io::IAttributes* in, const c8* name, const c8* const* literals, s32 fallback)
{
    if (!in->existsAttribute(name))
        return fallback;
    const s32 index = findLiteralIndex(in->getAttributeAsString(name).c_str(), literals);
    return index < 0 ? 0 : index;
}

// The kind names the form that has just been read, and the related forms are derived from it so
// that a target of another type can take the value. A float of 2.7 also becomes integer 2 and a
// set flag; a bool that is set becomes 1 in both number forms.
void fillOtherValueForms(AttributeValue& value, PropertyValueKind kind)
{
    switch (kind) {
    case PVK_INT:
        value.number = static_cast<f32>(value.integer);
        value.flag = value.integer != 0;
        break;
    case PVK_FLOAT:
        value.integer = static_cast<s32>(value.number);
        value.flag = value.number != 0.f; // a NaN counts as set
        break;
    case PVK_STRING:
    case PVK_EXPRESSION:
    case PVK_IDS: value.wideText = value.text.c_str(); break;
    case PVK_BOOL:
        value.number = value.flag ? 1.f : 0.f;
        value.integer = value.flag ? 1 : 0;
        break;
    case PVK_COLOR: value.colour = video::SColorf(value.packedColour); break;
    case PVK_COLORF: value.packedColour = value.colour.toSColor(); break;
    // Going to two dimensions drops Z, and coming from two dimensions sets it to 0.
    case PVK_VECTOR3D: value.vector2.set(value.vector3.X, value.vector3.Y); break;
    case PVK_VECTOR2D: value.vector3.set(value.vector2.X, value.vector2.Y, 0.f); break;
    default: break;
    }
}

namespace {

// The "@" reference text of the object, empty for none.
core::stringc referenceTextOf(SceneObject* object)
{
    if (!object)
        return {};
    ObjectReference reference;
    reference.setObject(object);
    return reference.getTextString();
}

// Removes every occurrence of part; an empty part removes nothing.
template <typename T>
void removeEvery(core::string<T>& text, const T* part)
{
    const core::string<T> p(part);
    if (p.empty())
        return;
    // The search goes on from the place of the cut, and the text around it stays as it is: taking
    // "1" out of "1,2,1" leaves ",2,".
    for (s32 at = text.find(p.c_str()); at >= 0; at = text.find(p.c_str(), at))
        text = text.subString(0, at) + text.subString(at + p.size(), text.size());
}

} // namespace

ChangeVariableAction::ChangeVariableAction(SceneObject* owner) : ValueAction(owner)
{
    m_typeIndex = AT_CHANGE_VARIABLE;
}

// Looks up the class object that holds the owner. For the outermost one it repeats the lookup from
// each result until there is none and keeps the last hit, so the hook must answer null at the top
// for the loop to end. Without an owner, a hook or a class object the text is empty.
core::stringc ChangeVariableAction::classObjectText(bool outermost) const
{
    SceneObject* owner = getOwner();
    const auto& find = sceneServices().findOwningClassObject;
    if (!owner || !find)
        return {};
    SceneObject* found = find(owner);
    for (SceneObject* outer = found; outermost && outer; outer = find(outer))
        found = outer;
    return referenceTextOf(found);
}

// Used when saving, to choose the form of the literal. No event exists at that point, so the
// lookup starts from the owner and not from an event's context object.
SceneObject* ChangeVariableAction::variableValueTarget() const
{
    if (!m_objectIds.hasText() || !getOwner())
        return nullptr;
    ObjectReference reference(m_objectIds.getText());
    return resolveObjectReferenceQuiet(getOwner(), reference, SOT_VARIABLE);
}

// Targets are settled before operands, and operands before any variable is written. All targets of
// one firing thus work with the same resolved source, reference and attribute value.
void ChangeVariableAction::execute(TriggerEventInfo& event)
{
    m_targets.clear();
    SceneObject* context = getContextObject(event);
    if (event.triggeringObject) {
        // One scratch list for every Change Variable action: firings run on the main thread.
        static std::vector<SceneObject*> scratch;
        scratch.clear();
        collectEventTargets(m_perObjectTransform.c_str(), event.triggeringObject, scratch, m_perObjectVisibleOnly);
        // Only the first collected object is considered. If it is no variable, the event supplies
        // no target, even if a later one in the list is a variable.
        if (!scratch.empty())
            if (auto* variable = dynamic_cast<VariableObject*>(scratch.front()))
                m_targets.push_back(variable);
    }
    if (m_objectIds.hasText()) {
        m_objectIds.collectMatches(context);
        // The first variable found through ObjectIDs displaces the target taken from the event,
        // which therefore counts only when ObjectIDs yields no variable. Matches that are not
        // variables are skipped before the ChangeMultiple test, so with it off the change still
        // reaches the first real variable.
        bool first = true;
        for (SceneObject* match : m_objectIds.getMatches()) {
            auto* variable = dynamic_cast<VariableObject*>(match);
            if (!variable)
                continue;
            if (first)
                m_targets.clear();
            first = false;
            m_targets.push_back(variable);
            if (!m_changeMultiple)
                break;
        }
    }
    // A reference without a name part is looked up once and the result is kept, even when nothing
    // was found; reading the settings again clears the flag. A reference with a name part is
    // looked up at every firing, since the name can lead to another object depending on the
    // context.
    auto resolveVariable = [context](ObjectReference& reference, SceneObjectHandle& cache, bool& resolved) {
        if (reference.isSet() && (!resolved || reference.hasNamePart())) {
            cache.set(resolveObjectReference(context, reference, SOT_VARIABLE));
            resolved = true;
        }
    };
    // For "Object Attribute" the same reference names the object that carries the attribute, which
    // need not be a variable, so it must not go through the variable lookup.
    if (m_valueSource != VS_OBJECT_ATTRIBUTE)
        resolveVariable(m_sourceReference, m_sourceVariable, m_sourceResolved);
    resolveVariable(m_secondReference, m_secondVariable, m_secondResolved);

    // Cleared at every firing so that a value read earlier is not used again when the object or
    // its attribute can no longer be found. In that case the targets fall back to the literal
    // value.
    m_valueAttributeFound = false;
    if (m_valueSource == VS_OBJECT_ATTRIBUTE && m_sourceReference.isSet()) {
        if (SceneObject* object = resolveObjectReference(context, m_sourceReference, 0)) {
            const PropertyRef property = object->getAttribute(m_valueAttributeName.c_str());
            if (property) {
                m_sourceAttributeValue.readProperty(property, property.valueKind());
                fillOtherValueForms(m_sourceAttributeValue, property.valueKind());
                m_valueAttributeFound = true;
            }
        }
    }
    m_logText = "";
    for (VariableObject* variable : m_targets)
        applyToVariable(variable, event);
    logExecution(m_logText.c_str(), nullptr);
}

// Switches on the type of the target, not on that of the source. Within each type the literal
// comes first and is replaced by whatever else was found, so the order of these assignments
// decides which source wins.
void ChangeVariableAction::applyToVariable(VariableObject* variable, const TriggerEventInfo& event)
{
    // The cast needs the handle to hold nothing but a VariableObject; execute fills it by a lookup
    // for SOT_VARIABLE. For an object attribute the handle is ignored, as it is not refreshed for
    // that source.
    auto* source =
        m_valueSource == VS_OBJECT_ATTRIBUTE ? nullptr : static_cast<VariableObject*>(m_sourceVariable.get());
    if (triggerLoggingEnabled) {
        m_logText += variable->getName();
        m_logText += "_";
        m_logText += referenceTextOf(variable);
        m_logText += " New Value: ";
    }
    switch (variable->getVariableType()) {
    case VT_STRING: {
        core::stringw value = m_variableValue.wideText;
        if (source)
            value = source->getValueText();
        if (m_valueAttributeFound)
            value = m_sourceAttributeValue.wideText;
        if (m_valueSource == VS_CLASS_OBJECT_ID || m_valueSource == VS_TOP_CLASS_OBJECT_ID)
            value = classObjectText(m_valueSource == VS_TOP_CLASS_OBJECT_ID).c_str();
        core::stringw text;
        // The separator follows the added value, so the text ends with it: adding "red" and then
        // "blue" with "," to an empty variable gives "red,blue,". Actions other than Add and
        // Subtract replace the text, Multiply, Divide and Randomize included.
        if (m_variableAction == VA_ADD) {
            text = variable->getValueText();
            text += value;
            text += m_separatorValue;
        } else if (m_variableAction == VA_SUBTRACT) {
            text = variable->getValueText();
            removeEvery(text, value.c_str());
        } else {
            text = value;
        }
        variable->setValueFromText(text.c_str());
        m_logText += core::stringc(text.c_str());
        break;
    }
    case VT_OBJECT_ID: {
        core::stringc value = m_variableValue.text;
        if (source) {
            // A source that holds a single object is resolved from the source's own place in the
            // level and handed on as a fresh reference text. A source that allows several objects,
            // or is of another type, passes its text on as it stands.
            if (source->getVariableType() == VT_OBJECT_ID && !source->getAllowMultiple()) {
                // A changed source must be brought up to date first, because the next line reads
                // its value reference directly.
                if (source->isChanged())
                    source->updateComputedValue();
                SceneObject* object = resolveObjectReferenceQuiet(source, source->getValueReference(), 0);
                value = referenceTextOf(object);
            } else {
                value = core::stringc(source->getValueText());
            }
        }
        if (m_valueSource == VS_CLASS_OBJECT_ID || m_valueSource == VS_TOP_CLASS_OBJECT_ID)
            value = classObjectText(m_valueSource == VS_TOP_CLASS_OBJECT_ID);
        if (m_valueAttributeFound)
            value = m_sourceAttributeValue.text;
        // Here "-1" and "0" stand for no object and are dropped before the new id goes in. With
        // multiple ids allowed, adding "15" to "12" gives "12,15", while adding it to "-1" gives
        // just "15".
        if (m_variableAction == VA_ADD) {
            core::stringc current(variable->getValueText());
            removeEvery(current, "-1");
            if (current == "0")
                current = "";
            if (!current.empty() && variable->getAllowMultiple())
                current += ",";
            TriggerObject* trigger = getTrigger();
            SceneObject* triggering = event.triggeringObject;
            // An empty literal in a trigger that applies its event per object means the object
            // that set it off. Ids of -1 and 0 are passed over, since they identify no object in
            // these lists.
            if (m_valueSource == VS_LITERAL && value.empty() && trigger && trigger->isApplyEventPerObject()
                && triggering && triggering->getID() != -1 && triggering->getID() != 0) {
                if (current == "0,")
                    current = "";
                value = referenceTextOf(triggering);
            }
            if (current.find(value.c_str()) < 0 || !variable->getAllowMultiple()) {
                current += value;
                variable->setValueText(current.c_str());
                // The log then shows the whole list after the change, not just the id that was
                // added.
                value = current;
            }
        } else if (m_variableAction == VA_SUBTRACT) {
            variable->removeObjectFromList(value.c_str());
        } else {
            variable->setValueText(value.c_str());
        }
        m_logText += value;
        break;
    }
    case VT_COLOR: {
        video::SColorf colour = variable->getColorValue();
        // Colours know only Set. With any other action the variable is given its own present value
        // back. The vector case below follows the same rule.
        if (m_variableAction == VA_SET) {
            colour = source ? source->getColorValue() : m_variableValue.colour;
            if (m_valueAttributeFound)
                colour = m_sourceAttributeValue.colour;
        }
        variable->setColorValue(colour);
        break;
    }
    case VT_VECTOR3: {
        core::vector3df vector = variable->getVector3Value();
        if (m_variableAction == VA_SET) {
            vector = source ? source->getVector3Value() : m_variableValue.vector3;
            if (m_valueAttributeFound)
                vector = m_sourceAttributeValue.vector3;
        }
        variable->setVector3Value(vector);
        break;
    }
    default: {
        f32 operand = source ? source->getValue() : m_variableValue.number;
        if (m_valueAttributeFound)
            operand = m_sourceAttributeValue.number;
        const f32 current = variable->getValue();
        // Starting from the operand makes Set the default case, so it needs no case of its own in
        // the switch.
        f32 result = operand;
        switch (m_variableAction) {
        case VA_ADD: result = current + operand; break;
        case VA_SUBTRACT: result = current - operand; break;
        case VA_MULTIPLY: result = current * operand; break;
        // A divisor of 0 counts as 1 and leaves the variable at its value: 10 divided by 0 stays
        // 10.
        case VA_DIVIDE: result = current / (operand == 0.f ? 1.f : operand); break;
        case VA_RANDOMIZE: {
            // Both variables are needed as bounds. If either is missing, the two ends of
            // VariableRange are used instead, never a mix of the two.
            auto* low = static_cast<VariableObject*>(m_sourceVariable.get());
            auto* high = static_cast<VariableObject*>(m_secondVariable.get());
            result = low && high ? randomFloatBetween(low->getValue(), high->getValue())
                                 : randomFloatBetween(m_variableRange.X, m_variableRange.Y);
            // Cuts towards zero: 3.9 becomes 3 and -1.5 becomes -1. Of a range from 1 to 3.9 an
            // integer variable can thus get 1, 2 or 3.
            if (variable->getVariableType() == VT_INTEGER)
                result = std::trunc(result);
            break;
        }
        default: break;
        }
        variable->setValue(result);
        formatFloat(m_logText, result, "%0.6f", true);
        break;
    }
    }
}

void ChangeVariableAction::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    Action::serializeAttributes(out, options);
    const bool editor = forEditor(options);
    out->addString("ObjectIDs", m_objectIds.getText());
    if (editor || m_changeMultiple)
        out->addBool("ChangeMultiple", m_changeMultiple);
    out->addEnum("VariableAction", m_variableAction, variableActionLiterals);
    // Randomize has no value source. It writes its range and its two bounding variables and ends
    // here, so nothing below applies to it.
    if (m_variableAction == VA_RANDOMIZE) {
        out->addVector2d("VariableRange", m_variableRange);
        out->addString("VariableObjectID", m_sourceReference.getText());
        out->addString("VariableObjectID2", m_secondReference.getText());
        return;
    }
    const bool arithmetic = m_variableAction == VA_MULTIPLY || m_variableAction == VA_DIVIDE;
    // Multiply and Divide can only be written with a literal or a variable as source. A Multiply
    // set to "Object Attribute" goes out as "Literal Value", while the member itself keeps its
    // setting.
    const s32 source = arithmetic && m_valueSource > VS_VARIABLE ? VS_LITERAL : m_valueSource;
    out->addEnum("ValueSource", variableValueSourceLiterals[source],
                 arithmetic ? arithmeticSourceLiterals : variableValueSourceLiterals);
    if (source == VS_LITERAL) {
        // The literal takes the form of the variable it is for.
        auto* target = dynamic_cast<VariableObject*>(variableValueTarget());
        // Without a target variable the type is -1, which matches no special form, so the literal
        // is written as wide text.
        const s32 type = target ? target->getVariableType() : -1;
        if (type == VT_COLOR)
            out->addColorf("VariableValue", m_variableValue.colour);
        else if (type == VT_VECTOR3)
            out->addVector3d("VariableValue", m_variableValue.vector3);
        else if (type == VT_OBJECT_ID)
            out->addString("VariableValue", m_variableValue.text.c_str());
        else
            out->addString("VariableValue", m_variableValue.wideText.c_str());
    } else if (source == VS_VARIABLE) {
        out->addString("VariableObjectID", m_sourceReference.getText());
    } else if (source == VS_OBJECT_ATTRIBUTE) {
        out->addString("ValueSourceID", m_sourceReference.getText());
        out->addString("ValueAttributeName", m_valueAttributeName.c_str());
    }
    // Matches the test in deserializeAttributes, which takes a separator only for Add with a
    // source other than the literal. The two conditions must change together.
    if (m_variableAction == VA_ADD && source != VS_LITERAL)
        out->addString("SeparatorValue", m_separatorValue.c_str());
    TriggerObject* trigger = getTrigger();
    // The transform is only written while the owning trigger applies its event per object. A file
    // gets it only when it is set, but the editor gets it even when empty so that it can be filled
    // in.
    if (trigger && trigger->isApplyEventPerObject() && (editor || !m_perObjectTransform.empty())) {
        out->addString("ApplyEventPerObjectTransform", m_perObjectTransform.c_str());
        if (!m_perObjectTransform.empty())
            out->addBool("ApplyEventPerObjectVisibleOnly", m_perObjectVisibleOnly);
    }
}

// Most settings keep their present value when their attribute is absent, so a partial set of
// attributes changes only what it names. The two variable references are the exception and are
// emptied.
void ChangeVariableAction::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    Action::deserializeAttributes(in, options);
    if (in->existsAttribute("ObjectID"))
        m_objectIds.setText(in->getAttributeAsString("ObjectID").c_str());
    // Read after "ObjectID", so the list wins when both are present.
    if (in->existsAttribute("ObjectIDs"))
        m_objectIds.setText(in->getAttributeAsString("ObjectIDs").c_str());
    if (in->existsAttribute("ChangeMultiple"))
        m_changeMultiple = in->getAttributeAsBool("ChangeMultiple");
    m_variableAction = readEnumAttribute(in, "VariableAction", variableActionLiterals, m_variableAction);
    // Remembered separately because the value source alone cannot tell a missing attribute from
    // one that says "Literal Value".
    const bool hasSource = in->existsAttribute("ValueSource");
    m_valueSource = readEnumAttribute(in, "ValueSource", variableValueSourceLiterals, m_valueSource);
    // The type of the target is not known while reading, so the one attribute is taken in every
    // form that applyToVariable may ask for. The attribute getters do the conversion.
    if (in->existsAttribute("VariableValue")) {
        const core::stringw wide = in->getAttributeAsStringW("VariableValue");
        m_variableValue.wideText = wide;
        m_variableValue.text = core::stringc(wide.c_str());
        m_variableValue.number = in->getAttributeAsFloat("VariableValue");
        m_variableValue.colour = in->getAttributeAsColorf("VariableValue");
        m_variableValue.vector3 = in->getAttributeAsVector3d("VariableValue");
    }
    // Clearing the resolved flag makes the next firing look the reference up again, even if its
    // text is unchanged.
    auto readReference = [in](const c8* name, ObjectReference& reference, bool& resolved) {
        reference.parse(in->existsAttribute(name) ? in->getAttributeAsString(name).c_str() : "");
        resolved = false;
    };
    readReference("VariableObjectID", m_sourceReference, m_sourceResolved);
    readReference("VariableObjectID2", m_secondReference, m_secondResolved);
    // Needed besides the flags: execute skips an empty reference, so a handle left filled would go
    // on supplying the old variable after its reference was removed.
    m_sourceVariable.reset();
    m_secondVariable.reset();
    if (m_valueSource != VS_LITERAL && m_variableAction == VA_ADD && in->existsAttribute("SeparatorValue"))
        m_separatorValue = in->getAttributeAsStringW("SeparatorValue");
    // Files written before the value source existed name only the source variable.
    if (!hasSource && m_sourceReference.isSet())
        m_valueSource = VS_VARIABLE;
    if (in->existsAttribute("VariableRange"))
        m_variableRange = in->getAttributeAsVector2d("VariableRange");
    if (in->existsAttribute("ApplyEventPerObjectTransform"))
        m_perObjectTransform = in->getAttributeAsString("ApplyEventPerObjectTransform");
    if (in->existsAttribute("ApplyEventPerObjectVisibleOnly"))
        m_perObjectVisibleOnly = in->getAttributeAsBool("ApplyEventPerObjectVisibleOnly");
    // Must stay below the reading of "VariableObjectID". Both fill the same reference, and that
    // step empties it when its own attribute is absent, as it is in what this action writes for an
    // object attribute.
    if (m_valueSource == VS_OBJECT_ATTRIBUTE) {
        if (in->existsAttribute("ValueSourceID"))
            m_sourceReference.parse(in->getAttributeAsString("ValueSourceID").c_str());
        if (in->existsAttribute("ValueAttributeName"))
            m_valueAttributeName = in->getAttributeAsString("ValueAttributeName");
    }
}

ChangeGameAttributeAction::ChangeGameAttributeAction(SceneObject* owner) : ValueAction(owner)
{
    m_typeIndex = AT_CHANGE_GAME_ATTRIBUTE;
}

// Nothing may return between switching saving off and the last statement, or saving would stay
// off. The exit for user-made levels comes before the switch for that reason.
void ChangeGameAttributeAction::execute(TriggerEventInfo& event)
{
    SceneServices& scene = sceneServices();
    if (scene.isUserLevel && scene.isUserLevel()) {
        // The flag keeps the warning to one per action object, however often the action fires.
        if (!m_warnedUserLevel)
            logWithObject("Warning: Change Game Attribute writes nothing in a user-made level", getLogObject(), false);
        m_warnedUserLevel = true;
        return;
    }
    // Saving is held off while the values change; the switch goes back to what it was, so a
    // save that another system turned off stays off.
    TriggerServices& services = triggerServices();
    // Without the hook saving is taken to be on, so the value put back at the end is then true.
    const bool wasSaving = !services.isSavingEnabled || services.isSavingEnabled();
    if (services.setSavingEnabled)
        services.setSavingEnabled(false);

    // The name read from the variable replaces the action's own, so it is also what
    // serializeAttributes writes later. If the variable is not found, the last name stays in use.
    if (m_nameSource.isSet())
        if (auto* variable = dynamic_cast<VariableObject*>(
                resolveObjectReference(getContextObject(event), m_nameSource, SOT_VARIABLE)))
            m_attributeName = core::stringc(variable->getValueText());
    m_logText = m_attributeName;
    m_logText += " - ";
    // A category outside SAVE_STATS to SAVE_STORE, or a missing hook, gives no set. The action
    // then changes and logs nothing but still restores the saving switch.
    io::IAttributes* set = m_category >= SAVE_STATS && m_category <= SAVE_STORE && scene.getSaveCategory
                               ? scene.getSaveCategory(m_category)
                               : nullptr;
    if (set) {
        if (m_attributeName.findFirst(',') < 0) {
            applyToAttribute(set, m_attributeName.c_str());
        } else {
            // A copy: a name taken from a variable may change the text while it is walked.
            const core::stringc names = m_attributeName;
            forEachCommaPiece(names, [&](const c8* name) {
                applyToAttribute(set, name);
                m_logText += "; ";
            });
        }
        // Runs once after all names are done, so the checks see the complete change and not a
        // half-changed set. It asks for the achievements whatever category was written.
        if (scene.rerunChallengeChecks)
            scene.rerunChallengeChecks(SAVE_ACHIEVEMENTS);
        logExecution(m_logText.c_str(), nullptr);
    }
    if (services.setSavingEnabled)
        services.setSavingEnabled(wasSaving);
}

// Called once for each name. Text is simply replaced, whatever the action says; numbers are read,
// combined with the operand and written back in the chosen type.
void ChangeGameAttributeAction::applyToAttribute(io::IAttributes* set, const c8* name)
{
    if (m_attributeType == GA_STRING) {
        if (set->existsAttribute(name))
            set->setAttribute(name, m_textValue.c_str());
        else
            set->addString(name, m_textValue.c_str());
        m_logText += m_textValue;
        return;
    }
    // A missing number is created as 0 first, so adding 5 to it gives 5 and multiplying it gives
    // 0. The attribute is created even if the action then only sets it.
    if (!set->existsAttribute(name)) {
        if (m_attributeType == GA_INT)
            set->addInt(name, 0);
        else
            set->addFloat(name, 0.f);
    }
    // Integers pass through f32 too, which holds whole numbers exactly only up to 16777216.
    const f32 current = set->getAttributeAsFloat(name);
    f32 result = m_numberValue;
    switch (m_attributeAction) {
    case VA_ADD: result = current + m_numberValue; break;
    case VA_SUBTRACT: result = current - m_numberValue; break;
    case VA_MULTIPLY: result = current * m_numberValue; break;
    case VA_DIVIDE:
        // A divisor of 0 becomes 1 for good, also in what the action saves.
        if (m_numberValue == 0.f)
            m_numberValue = 1.f;
        result = current / m_numberValue;
        break;
    default: break;
    }
    // The cast drops the fraction: 7 divided by 2 is stored as 3, while the log line is given the
    // uncut 3.5.
    if (m_attributeType == GA_INT)
        set->setAttribute(name, static_cast<s32>(result));
    else
        set->setAttribute(name, result);
    formatFloat(m_logText, result, "%0.6f", false);
}

void ChangeGameAttributeAction::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    Action::serializeAttributes(out, options);
    // A category out of range is written as SAVE_SAVE, so a file always holds a valid literal,
    // although execute does nothing for such a category.
    const s32 category = m_category >= SAVE_STATS && m_category <= SAVE_STORE ? m_category : SAVE_SAVE;
    out->addEnum("SaveAttributeCategory", category, saveCategoryLiterals);
    out->addEnum("SaveAttributeType", m_attributeType, gameAttributeTypeLiterals);
    out->addEnum("SaveAttributeAction", m_attributeAction, gameAttributeActionLiterals);
    out->addString("SaveAttributeName", m_attributeName.c_str());
    if (forEditor(options) || m_nameSource.isSet())
        out->addString("SaveAttributeNameVarSrc", m_nameSource.getText());
    // Text and number share one attribute name, and the type written above tells the reader which
    // of the two it is.
    if (m_attributeType == GA_STRING)
        out->addString("SaveAttributeValue", m_textValue.c_str());
    else
        out->addFloat("SaveAttributeValue", m_numberValue);
}

void ChangeGameAttributeAction::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    Action::deserializeAttributes(in, options);
    if (in->existsAttribute("SaveAttributeCategory")) {
        const s32 index =
            findStringIndex(in->getAttributeAsString("SaveAttributeCategory").c_str(), saveCategoryLiterals);
        m_category = index < 0 ? SAVE_SAVE : index;
    }
    // An unknown type becomes a string, unlike readEnumAttribute, which would fall back to the
    // first entry, "int".
    auto readType = [this, in](const c8* name) {
        if (!in->existsAttribute(name))
            return;
        const s32 index = findStringIndex(in->getAttributeAsString(name).c_str(), gameAttributeTypeLiterals);
        m_attributeType = index < 0 ? GA_STRING : index;
    };
    // Chooses the member by the type, so readType must have run before it in the same round.
    auto readValue = [this, in](const c8* name) {
        if (!in->existsAttribute(name))
            return;
        if (m_attributeType == GA_STRING)
            m_textValue = in->getAttributeAsString(name);
        else
            m_numberValue = in->getAttributeAsFloat(name);
    };
    // The older names first, then the current ones.
    static const c8* const older[] = {"AttributeType", "AttributeAction", "AttributeName", "AttributeValue"};
    static const c8* const current[] = {"SaveAttributeType", "SaveAttributeAction", "SaveAttributeName",
                                        "SaveAttributeValue"};
    // Each round overrides only what it finds. With "AttributeValue" 5 and "SaveAttributeValue" 8
    // the result is 8; with only the first of them the second round leaves the 5 alone.
    for (const c8* const* names : {older, current}) {
        readType(names[0]);
        m_attributeAction = readEnumAttribute(in, names[1], gameAttributeActionLiterals, m_attributeAction);
        if (in->existsAttribute(names[2]))
            m_attributeName = in->getAttributeAsString(names[2]);
        readValue(names[3]);
    }
    if (in->existsAttribute("SaveAttributeNameVarSrc"))
        m_nameSource.parse(in->getAttributeAsString("SaveAttributeNameVarSrc").c_str());
    // Text cannot be calculated with, so Set replaces whatever action was read. This has to wait
    // until both rounds are over, since the second can still change the type or the action.
    if (m_attributeType == GA_STRING)
        m_attributeAction = VA_SET;
}

// Each factory is entered under the same AT_ value that the constructor of its class stores in
// m_typeIndex; the two must agree.
void registerValueActions()
{
    registerActionType(AT_CHANGE_GAME_ATTRIBUTE,
                       [](SceneObject* owner) -> Action* { return new ChangeGameAttributeAction(owner); });
    registerActionType(AT_CHANGE_VARIABLE,
                       [](SceneObject* owner) -> Action* { return new ChangeVariableAction(owner); });
}
