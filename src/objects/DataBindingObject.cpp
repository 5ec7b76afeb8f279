/*
 * Copies one named attribute of a source object onto a named attribute of a destination object
 * while the scene animates, running the value through a chain of transform steps on the way. The
 * setters and the loading code only raise m_needsSetup; the next OnAnimate then runs setup, which
 * finds both objects and records the index and type of each attribute. After that, update moves
 * the value directly when both properties exist and their kinds agree. Otherwise applyFallback
 * takes a slower route, writing the source out to an attribute set, transforming a scratch copy
 * and applying it to a few known destination attributes. Both routes run the same chain in order.
 */
#include "objects/DataBindingObject.h"

#include "core/RunState.h"
#include "core/attributes/AttributeSet.h"
#include "core/util/MathUtils.h"
#include "objects/LightObject.h"
#include "objects/ObjectTypes.h"
#include "objects/TextObject.h"
#include "scene/PropertyBinder.h"
#include "scene/SceneLog.h"
#include "scene/SceneObjectClone.h"
#include "scene/VariableObject.h"

#include <IAttributes.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>
#include <matrix4.h>
#include <quaternion.h>

#include <cmath>
#include <cstring>

using namespace irr;

namespace {

constexpr const c8* kSource = "Source";

scene::ISceneNode* createDataBindingObject(scene::ISceneNode* parent, scene::ISceneManager* manager)
{
    return new DataBindingObject(parent, manager, -1);
}

// The caller holds a reference to the returned set and must drop it: setup does so before it ends,
// the destructor does so for the two long-lived sets.
io::IAttributes* newAttributeSet(scene::ISceneManager* manager)
{
    return createAttributeSet(manager ? manager->getVideoDriver() : nullptr);
}

// Every attribute as the editor sees it: nothing left out for being at its default.
io::SAttributeReadWriteOptions editorOptions()
{
    io::SAttributeReadWriteOptions options;
    options.Flags = io::EARWF_FOR_EDITOR;
    return options;
}

// Whether a wide-text attribute already shows the text (UTF-8). Only plain ASCII is compared;
// anything else counts as different and is written.
bool holdsText(const PropertyRef& property, const core::stringc& text)
{
    // Missing text counts as different, so the caller goes on to write.
    const wchar_t* current = property.getStringW();
    if (!current)
        return false;
    // Both texts are walked in step. If the current text is shorter, its terminator differs from
    // the next byte and the loop leaves before reading past it: "abc" against a shown "ab" fails
    // at 'c'.
    const c8* c = text.c_str();
    for (; *c; ++c, ++current) {
        // Going through unsigned char keeps bytes from 0x80 up positive where plain char is
        // signed; otherwise the range test below would miss them.
        const auto byte = static_cast<unsigned char>(*c);
        if (byte >= 0x80 || static_cast<wchar_t>(byte) != *current)
            return false;
    }
    // The new text has ended, so they match only if the current one ends here too: "ab" against a
    // shown "abc" stops at 'c' and counts as different.
    return *current == L'\0';
}

} // namespace

void registerDataBindingType() { registerSceneObjectClass(SOT_DATA_BINDING, &createDataBindingObject); }

DataBindingObject::DataBindingObject(scene::ISceneNode* parent, scene::ISceneManager* manager, s32 id)
    : SceneObject(parent, manager, id, SOT_DATA_BINDING)
{
    // These two sets live as long as the object, so the fallback path can clear and refill them
    // each tick instead of creating new ones.
    m_scratch = newAttributeSet(manager);
    m_sourceAttributes = newAttributeSet(manager);
    resetChain();
}

DataBindingObject::~DataBindingObject()
{
    // The steps were given this object as their owner, so they go first, while the rest of it is
    // still intact.
    m_transforms.clear();
    if (m_scratch)
        m_scratch->drop();
    if (m_sourceAttributes)
        m_sourceAttributes->drop();
}

const PropertyTable& DataBindingObject::properties()
{
    using C = DataBindingObject;
    // Built once, on the first call, on top of the base class's table. Each entry pairs a field
    // with the setter that also raises m_needsSetup.
    static const PropertyTable table = makePropertyTable<C>(&SceneObject::properties(), [](auto& t) {
        t.add("SourceID", &C::m_sourceId, &C::setSourceId);
        t.add("SourceName", &C::m_sourceName, &C::setSourceName);
        t.add("DestinationID", &C::m_destinationId, &C::setDestinationId);
        t.add("DestinationName", &C::m_destinationName, &C::setDestinationName);
    });
    return table;
}

const core::aabbox3d<f32>& DataBindingObject::getBoundingBox() const
{
    static const core::aabbox3d<f32> box(-1.f, -1.f, -1.f, 1.f, 1.f, 1.f);
    return box;
}

// A new name or object asks for the set-up again: the attributes' kinds may differ.
void DataBindingObject::setSourceName(const c8* name)
{
    // Null is stored as an empty name.
    m_sourceName = name ? name : "";
    m_needsSetup = true;
}

void DataBindingObject::setDestinationName(const c8* name)
{
    m_destinationName = name ? name : "";
    m_needsSetup = true;
}

void DataBindingObject::setSourceId(const ObjectReference& reference)
{
    // The held object must be let go here: setup and update look up only references that are set,
    // so clearing the reference would otherwise leave the old object bound.
    m_sourceId.parse(reference.getText());
    m_sourceObject.reset();
    m_needsSetup = true;
}

void DataBindingObject::setDestinationId(const ObjectReference& reference)
{
    m_destinationId.parse(reference.getText());
    m_destinationObject.reset();
    m_needsSetup = true;
}

// Leaves a chain of one closing "None" step at index 0. insertTransform counts on this, since it
// replaces the last step and cannot work on an empty chain.
void DataBindingObject::resetChain()
{
    m_transforms.clear();
    m_transforms.push_back(DataBindingTransform::create(0, DBT_NONE));
    m_transforms.back()->setOwner(this);
}

// Puts a step at the end of the chain, in the place of the closing one. With two steps held, the
// index is 2 - 1 = 1: the new step takes place 1 and a fresh "None" goes to place 2. The chain
// owns the returned step, so the pointer is good only until the chain is cleared.
DataBindingTransform* DataBindingObject::insertTransform(s32 type)
{
    // The closing "None" moves up one place; every step keeps its position as its index.
    const s32 index = static_cast<s32>(m_transforms.size()) - 1;
    m_transforms.back() = DataBindingTransform::create(index, type);
    m_transforms.back()->setOwner(this);
    // Taken before the push below, which may move the vector's storage; the step itself stays
    // where it is, so the pointer holds.
    DataBindingTransform* inserted = m_transforms.back().get();
    // A "None" or a type out of range gets no further closing step and stays last itself.
    if (type > DBT_NONE && type < DBT_COUNT) {
        m_transforms.push_back(DataBindingTransform::create(index + 1, DBT_NONE));
        m_transforms.back()->setOwner(this);
    }
    return inserted;
}

// ---- engine node operations

void DataBindingObject::OnAnimate(u32 timeMs)
{
    // Drawing animates the scene again; the value moved in the tick.
    if (runState().renderOnlyPass)
        return;
    // Runs even while the binding is hidden or the runtime is inactive, so the attribute types are
    // already known when update starts.
    if (m_needsSetup)
        setup();
    // Hiding the object pauses the binding, and showing it resumes it.
    if (runState().runtimeActive && IsVisible)
        update();
    SceneObject::OnAnimate(timeMs);
}

scene::ISceneNode* DataBindingObject::clone(scene::ISceneNode* newParent, scene::ISceneManager* newManager)
{
    // Only the reference texts are copied, not the objects found for them, so the copy does its
    // own look-ups.
    return cloneAs(*this, newParent, newManager, [this](DataBindingObject& copy) {
        copy.m_sourceId.parse(m_sourceId.getText());
        copy.m_destinationId.parse(m_destinationId.getText());
        copy.m_sourceName = m_sourceName;
        copy.m_destinationName = m_destinationName;
        // Removes what the copy's constructor put there; its "None" would otherwise stand in front
        // of the copied steps.
        copy.m_transforms.clear();
        for (const auto& step : m_transforms) {
            copy.m_transforms.push_back(step->copy());
            // Without this the step would not have the copy as its owner.
            copy.m_transforms.back()->setOwner(&copy);
        }
    });
}

void DataBindingObject::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    SceneObject::serializeAttributes(out, options);
    for (const auto& step : m_transforms)
        step->writeAttributes(out, options);
}

void DataBindingObject::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    SceneObject::deserializeAttributes(in, options);
    // A set without a chain (one attribute changed by level logic) leaves the chain alone.
    if (!in->existsAttribute("TransformType0"))
        return;
    m_transforms.clear();
    char name[32];
    // Reads steps until one reports DBT_NONE, which is the loop's only end. If the set holds
    // TransformType0 but no TransformType1, the second pass asks create for type -1, so create has
    // to answer that with a closing step.
    for (s32 i = 0;; ++i) {
        std::snprintf(name, sizeof name, "TransformType%d", i);
        s32 type = -1;
        if (in->existsAttribute(name)) {
            const core::stringc literal = in->getAttributeAsString(name);
            // The literal's place in the null-terminated table is the type; a literal not in the
            // table leaves -1.
            for (s32 k = 0; dataBindingTransformLiterals[k]; ++k)
                if (literal == dataBindingTransformLiterals[k])
                    type = k;
        }
        std::unique_ptr<DataBindingTransform> step = DataBindingTransform::create(i, type);
        step->setOwner(this);
        step->readAttributes(in, options);
        // Read before the move below, which leaves the pointer empty.
        const bool last = step->getType() == DBT_NONE;
        m_transforms.push_back(std::move(step));
        if (last)
            break;
    }
    m_needsSetup = true;
}

// ---- the binding

SceneObject* DataBindingObject::resolve(ObjectReference& reference, bool report)
{
    // The set-up reports a reference that finds nothing (once per id); the ticks after it ask
    // again quietly until it does.
    SceneObject* object =
        report ? resolveObjectReference(this, reference, 0) : resolveObjectReferenceQuiet(this, reference, 0);
    // A node that is found but is not a scene object counts as not found.
    return object && isSceneObjectType(object) ? object : nullptr;
}

SceneObject* DataBindingObject::resolveSource(bool report)
{
    SceneObject* source = resolve(m_sourceId, report);
    // A variable that reads an attribute of an object stands for that object. Every look-up
    // follows it, so that finding the variable again is no change of source.
    auto* variable = dynamic_cast<VariableObject*>(source);
    if (!variable || variable->getVariableObjectType() != VOT_OBJECT_ATTRIBUTE)
        return source;
    ObjectReference& target = variable->getObjectIdReference();
    // A variable with no target yields no source at all, rather than its own value.
    if (!target.isSet())
        return nullptr;
    // Quiet even when a report was asked for: the report covers the binding's own reference, not
    // the variable's.
    SceneObject* object = resolveObjectReferenceQuiet(variable, target, 0);
    return object && isSceneObjectType(object) ? object : nullptr;
}

// Finds both objects and records where the named attributes sit and what types they have. The flag
// is lowered even if something was not found; update raises it again once either object changes.
void DataBindingObject::setup()
{
    if (!m_needsSetup)
        return;
    if (m_sourceId.isSet())
        m_sourceObject.set(resolveSource(true));
    if (m_destinationId.isSet())
        m_destinationObject.set(resolve(m_destinationId, true));

    // Reset first, so that a missing object or attribute leaves -1. The fallback does nothing
    // without both indices, and update then takes the value kind from the property itself.
    m_sourceIndex = m_destinationIndex = -1;
    m_sourceType = m_destinationType = -1;
    SceneObject* source = m_sourceObject.get();
    SceneObject* destination = m_destinationObject.get();
    if (source && destination) {
        // With ordinary options an attribute at its default could be left out, and the search by
        // name would miss it.
        io::SAttributeReadWriteOptions options = editorOptions();
        io::IAttributes* sourceSet = newAttributeSet(SceneManager);
        io::IAttributes* destinationSet = newAttributeSet(SceneManager);
        source->serializeAttributes(sourceSet, &options);
        destination->serializeAttributes(destinationSet, &options);
        m_sourceIndex = sourceSet->findAttribute(m_sourceName.c_str());
        if (m_sourceIndex >= 0)
            m_sourceType = sourceSet->getAttributeType(m_sourceIndex);
        m_destinationIndex = destinationSet->findAttribute(m_destinationName.c_str());
        if (m_destinationIndex >= 0)
            m_destinationType = destinationSet->getAttributeType(m_destinationIndex);
        sourceSet->drop();
        destinationSet->drop();
    }
    m_needsSetup = false;
}

void DataBindingObject::update()
{
    // A reference by name may name another object from one tick to the next; one that found
    // nothing is asked again.
    if (m_sourceId.isSet() && (!m_sourceObject.get() || m_sourceId.hasNamePart()))
        m_sourceObject.set(resolveSource(false));
    if (m_destinationId.isSet() && (!m_destinationObject.get() || m_destinationId.hasNamePart()))
        m_destinationObject.set(resolve(m_destinationId, false));

    // Another object may hold the same attribute name with another type, so a change on either
    // side repeats the set-up. On the first tick the remembered objects are still empty, so
    // finding either one counts as a change.
    if (m_sourceObject.get() != m_lastSource.get() || m_destinationObject.get() != m_lastDestination.get()) {
        m_needsSetup = true;
        setup();
        // Remembered after the set-up, which looks both references up again and may have changed
        // the result.
        m_lastSource.set(m_sourceObject.get());
        m_lastDestination.set(m_destinationObject.get());
    }

    SceneObject* source = m_sourceObject.get();
    SceneObject* destination = m_destinationObject.get();
    if (!source || !destination)
        return;

    const PropertyRef from = source->getAttribute(m_sourceName.c_str());
    const PropertyRef to = destination->getAttribute(m_destinationName.c_str());
    if (from && to) {
        // The recorded attribute type is used directly as a value kind, so the two enumerations
        // must number the types used here alike.
        PropertyValueKind kind = m_sourceType >= 0 ? static_cast<PropertyValueKind>(m_sourceType) : from.valueKind();
        m_value.readProperty(from, kind);
        for (const auto& step : m_transforms)
            step->applyToValue(m_value, kind);
        // Checked after the chain has run. On a mismatch the transformed value is discarded and
        // the fallback starts over from the source.
        if (to.valueKind() == kind) {
            // Writing NaN or infinity would spoil the destination, so it keeps its last good
            // value.
            if (kind == PVK_FLOAT && !std::isfinite(m_value.number)) {
                warnNonFinite();
                return;
            }
            if (kind == PVK_STRING && holdsText(to, m_value.text))
                return; // the same text again: no conversion, no write
            m_value.writeProperty(to, kind);
            return;
        }
    }
    applyFallback();
}

void DataBindingObject::warnNonFinite()
{
    // Once per binding: a source that stays broken would say it every tick.
    if (m_warnedNonFinite)
        return;
    // Nothing in these methods lowers the flag again, so a later change of source or name brings
    // no second warning.
    m_warnedNonFinite = true;
    core::stringc line("Warning: data binding kept the old value of ");
    line += m_destinationName;
    line += ": the value from ";
    line += m_sourceName;
    line += " is not a finite number";
    logWithObject(line.c_str(), this, true, ELL_WARNING);
}

// Copies one attribute into the scratch set under the fixed name kSource, so the steps and
// applyFallbackValue need not know what the source calls it. The caller empties the scratch set
// first.
void DataBindingObject::copyToScratch(io::IAttributes* from, s32 index)
{
    io::IAttributes* to = m_scratch;
    switch (from->getAttributeType(index)) {
    case io::EAT_INT:
    case io::EAT_FLOAT:
        // Both as an integer: the attribute-set path carries whole numbers.
        to->addInt(kSource, saturateToS32(static_cast<double>(from->getAttributeAsFloat(index))));
        break;
    case io::EAT_STRING:
        // Plain text is copied as wide characters; the other text kinds keep their narrow form.
        if (auto* set = dynamic_cast<AttributeSet*>(from); set && set->getTextKind(index) != TextKind::Plain)
            to->addString(kSource, from->getAttributeAsString(index).c_str()); // expression, path, ids
        else
            to->addString(kSource, from->getAttributeAsStringW(index).c_str());
        break;
    case io::EAT_BOOL: to->addBool(kSource, from->getAttributeAsBool(index)); break;
    case io::EAT_ENUM: {
        // The table below only points into these strings, so they must stay alive until addEnum
        // returns.
        core::array<core::stringc> literals;
        from->getAttributeEnumerationLiteralsOfEnumeration(index, literals);
        std::vector<const c8*> table;
        for (u32 i = 0; i < literals.size(); ++i)
            table.push_back(literals[i].c_str());
        // addEnum takes no count and finds the end of the list by this null.
        table.push_back(nullptr);
        to->addEnum(kSource, from->getAttributeAsEnumeration(index), table.data());
        break;
    }
    case io::EAT_COLOR: to->addColor(kSource, from->getAttributeAsColor(index)); break;
    case io::EAT_COLORF: to->addColorf(kSource, from->getAttributeAsColorf(index)); break;
    case io::EAT_VECTOR3D: to->addVector3d(kSource, from->getAttributeAsVector3d(index)); break;
    case io::EAT_POSITION2D: to->addPosition2d(kSource, from->getAttributeAsPosition2d(index)); break;
    case io::EAT_VECTOR2D: to->addVector2d(kSource, from->getAttributeAsVector2d(index)); break;
    case io::EAT_RECT: to->addRect(kSource, from->getAttributeAsRect(index)); break;
    case io::EAT_MATRIX: to->addMatrix(kSource, from->getAttributeAsMatrix(index)); break;
    case io::EAT_QUATERNION: to->addQuaternion(kSource, from->getAttributeAsQuaternion(index)); break;
    case io::EAT_BBOX: to->addBox3d(kSource, from->getAttributeAsBox3d(index)); break;
    case io::EAT_PLANE: to->addPlane3d(kSource, from->getAttributeAsPlane3d(index)); break;
    case io::EAT_TRIANGLE3D: to->addTriangle3d(kSource, from->getAttributeAsTriangle3d(index)); break;
    case io::EAT_LINE2D: to->addLine2d(kSource, from->getAttributeAsLine2d(index)); break;
    case io::EAT_LINE3D: to->addLine3d(kSource, from->getAttributeAsLine3d(index)); break;
    case io::EAT_STRINGWARRAY: to->addArray(kSource, from->getAttributeAsArray(index)); break;
    case io::EAT_TEXTURE: to->addTexture(kSource, from->getAttributeAsTexture(index)); break;
    case io::EAT_USER_POINTER: to->addUserPointer(kSource, from->getAttributeAsUserPointer(index)); break;
    default: break; // float and int lists, binary data and sizes are not carried
    }
}

// Runs when a property is missing on either side or the kinds differ. Both attributes must have
// been found by setup, since their recorded types steer this route.
void DataBindingObject::applyFallback()
{
    if (m_sourceIndex < 0 || m_destinationIndex < 0)
        return;
    SceneObject* source = m_sourceObject.get();
    if (!source || !m_destinationObject.get())
        return;
    io::SAttributeReadWriteOptions options = editorOptions();
    // Writing out adds attributes, so leftovers from an earlier tick have to go first or the
    // search could find an old value.
    m_sourceAttributes->clear();
    source->serializeAttributes(m_sourceAttributes, &options);
    m_scratch->clear();
    // Searched anew in this tick's set; the index from setup serves only as the check at the top.
    const s32 index = m_sourceAttributes->findAttribute(m_sourceName.c_str());
    if (index >= 0)
        copyToScratch(m_sourceAttributes, index);
    // The value now sits in the scratch set, so the full copy of the source need not be held
    // between ticks.
    m_sourceAttributes->clear();
    for (const auto& step : m_transforms)
        step->applyToAttributes(m_scratch, kSource);
    applyFallbackValue(m_destinationType);
}

// Hands the scratch value to the destination through its own setters, for a fixed choice of names
// and object types; other combinations leave it unchanged. The destination is used without a null
// check because applyFallback has already made one.
void DataBindingObject::applyFallbackValue(s32 destinationType)
{
    SceneObject* destination = m_destinationObject.get();
    switch (destinationType) {
    case io::EAT_VECTOR3D: {
        // No conversion is tried: a number or text in the scratch set leaves a vector destination
        // as it was.
        if (m_scratch->getAttributeType(kSource) != io::EAT_VECTOR3D)
            return;
        const core::vector3df vector = m_scratch->getAttributeAsVector3d(kSource);
        // One bad component rejects the whole vector, so (1, NaN, 3) changes neither X nor Z.
        if (!std::isfinite(vector.X) || !std::isfinite(vector.Y) || !std::isfinite(vector.Z)) {
            warnNonFinite();
            return;
        }
        // Of the vector attributes, only these three names are handled; another name is passed
        // over without a message.
        if (m_destinationName == "Position")
            destination->setPosition(vector);
        else if (m_destinationName == "Rotation")
            destination->setRotation(vector);
        else if (m_destinationName == "Scale")
            destination->setScale(vector);
        return;
    }
    case io::EAT_FLOAT: {
        const f32 value = m_scratch->getAttributeAsFloat(kSource);
        if (!std::isfinite(value)) {
            warnNonFinite();
            return;
        }
        // Physics objects take no value this way: their attributes move their bodies.
        if (sceneObjectCast(destination, SOT_PHYSICS))
            return;
        // A light takes the value into its record only: its Radius attribute, cone cosines and
        // attenuation stay as they were.
        if (auto* lamp = dynamic_cast<light*>(sceneObjectCast(destination, SOT_LIGHT))) {
            video::SLight& record = lamp->getLightData();
            if (m_destinationName == "Radius")
                record.Radius = value;
            else if (m_destinationName == "OuterCone")
                record.OuterCone = value;
            else if (m_destinationName == "InnerCone")
                record.InnerCone = value;
            else if (m_destinationName == "Falloff")
                record.Falloff = value;
            // A light ends here even if the name matched none of the four.
            return;
        }
        if (auto* variable = dynamic_cast<VariableObject*>(sceneObjectCast(destination, SOT_VARIABLE)))
            variable->setValue(value);
        return;
    }
    case io::EAT_INT: (void)m_scratch->getAttributeAsInt(kSource); return;
    case io::EAT_BOOL: {
        core::stringc line("ERROR: !!!!!! Have Dorvik add databinding potential for the property ");
        line += m_sourceName;
        logWithObject(line.c_str(), this, true, ELL_INFORMATION);
        setVisible(false); // stops the binding
        return;
    }
    case io::EAT_STRING:
        m_fallbackText = m_scratch->getAttributeAsStringW(kSource);
        // Only the "Text" attribute of a text object takes the string.
        if (m_destinationName == "Text")
            if (auto* text = dynamic_cast<TextObject*>(sceneObjectCast(destination, SOT_TEXT)))
                text->setText(m_fallbackText);
        return;
    default: return;
    }
}
