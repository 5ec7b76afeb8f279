// How a particle object is stored: its bound attributes (the table), the accessor setters that
// also reach a live emitter, and the attributes read and written by name, many only for the
// emitter kind that uses them. Older files use a few legacy names, read but never written.

#include "visuals/ParticleObject.h"

#include "animators/Easing.h"
#include "core/RunState.h"
#include "core/attributes/AttributeSet.h"
#include "scene/AttributeFilter.h"
#include "scene/AttributeWriteFlags.h"
#include "scene/NodeLabels.h"
#include "scene/PropertyBinder.h"
#include "scene/SceneLog.h"
#include "scene/UserLevelPaths.h"
#include "visuals/ParticleEmitters.h"
#include "visuals/ParticleSystemNode.h"

#include <IAttributes.h>
#include <ISceneManager.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace irr;

namespace {

// Tolerance below which a component counts as zero, used for the gravity vector and the start
// rotation pair. Stored values go through text and float conversion, so an exact compare with 0
// could miss a vector meant as none.
constexpr f32 kZero = 0.000001f;

bool isFinite(const core::vector2df& v) { return std::isfinite(v.X) && std::isfinite(v.Y); }

// The two-component counterpart of acceptFiniteAttribute, which the code uses for single floats
// and 3D vectors. A false result means the refusal is already logged, so the caller only has to
// return and leave the old value in place.
bool acceptFinite(ParticleObject* object, const c8* attribute, const core::vector2df& value)
{
    if (isFinite(value))
        return true;
    logRefusedAttribute(object, attribute, "is not a finite number");
    return false;
}

// Each component is tested on its own, not the length: (0, -0.0000005, 0) is near zero, (0,
// -0.001, 0) is not.
bool isNearZero(const core::vector3df& v)
{
    return std::fabs(v.X) <= kZero && std::fabs(v.Y) <= kZero && std::fabs(v.Z) <= kZero;
}

// ---- the bound attributes ------------------------------------------------------------------

ParticleObject* particleOwner(const void* owner) { return propertyOwnerCast<ParticleObject>(owner); }

// Pointer to a member of type T in the settings record. It names a field without naming an object,
// which lets one static table serve every particle object.
template <typename T>
using SettingsMember = T ParticleSettings::*;

// Resolves a descriptor to the address of its field inside the given owner. The record is looked
// up through the owner on each call, so no pointer into a particular object is kept in the table.
template <typename T>
void* settingsFieldAt(const PropertyDescriptor& self, const void* owner)
{
    // The member pointer was stored type-erased by addSettingsField. It must be loaded with the
    // same T it was stored with; both sides get T from the same template argument, which keeps
    // them matched.
    const auto member = property_detail::load<SettingsMember<T>>(self.fieldMember);
    return &(particleOwner(owner)->getSettings().*member);
}

// A field of the object's settings record, read and written in place.
template <typename T>
PropertyDescriptor& addSettingsField(std::vector<PropertyDescriptor>& list, const c8* name, SettingsMember<T> member)
{
    using B = property_detail::Bind<T>;
    // The returned reference points into the vector, so it holds only until the next descriptor is
    // appended, which may move the elements. Finish changing a descriptor before adding another.
    list.emplace_back();
    PropertyDescriptor& d = list.back();
    d.name = name;
    property_detail::store(d.fieldMember, member);
    d.field = &settingsFieldAt<T>;
    d.fieldKind = B::accessor;
    d.valueKind = B::kind;
    return d;
}

// A float field read through a check: a non-finite number keeps the old value.
void setFiniteFloat(const PropertyDescriptor& self, void* owner, const void* in)
{
    // Goes through the descriptor's own field function, so this one setter serves all the checked
    // float fields. It only stores into the record; unlike the accessor setters further down, it
    // does not touch the live emitter.
    const f32 value = *static_cast<const f32*>(in);
    if (acceptFiniteAttribute(particleOwner(owner), self.name, value))
        *static_cast<f32*>(self.field(self, owner)) = value;
}

// Takes the plain in-place field and replaces only its write side with the finite check. Reading
// still goes straight to the field.
void addFloatField(std::vector<PropertyDescriptor>& list, const c8* name, SettingsMember<f32> member)
{
    PropertyDescriptor& d = addSettingsField(list, name, member);
    d.setter = &setFiniteFloat;
    d.setterKind = PAK_FLOAT;
}

// "AnimFilePath": a refused path is logged by the check and the old one stays.
void setAnimFilePath(const PropertyDescriptor& self, void* owner, const void* in)
{
    // The input points at a text pointer, not at the text itself. Null is turned into an empty
    // text first, so the path check and the string assignment below are given a valid pointer.
    const c8* text = *static_cast<const c8* const*>(in);
    if (!text)
        text = "";
    ParticleObject* object = particleOwner(owner);
    const core::stringc label = getSceneNodeLabel(object, true);
    if (isAllowedLevelPath(text, label.c_str(), self.name))
        object->getSettings().animFilePath = text;
}

// The start sizes are (width, height) records; the attribute is a vector2d.
template <bool Max>
void getStartSize(const PropertyDescriptor&, const void* owner, void* out)
{
    // Calls the object's accessors instead of reaching into the record, with Width going to X and
    // Height to Y. The setter below maps them back the same way; swapping one side only would turn
    // sizes around on every save.
    const ParticleObject* object = particleOwner(owner);
    const core::dimension2df& size = Max ? object->getMaxStartSize() : object->getMinStartSize();
    *static_cast<core::vector2df*>(out) = core::vector2df(size.Width, size.Height);
}

// The Max argument picks the accessor at compile time, so each size gets its own plain function
// for the descriptor's pointer. Writing through the object's setter brings the finite check and
// the update of a live emitter with it.
template <bool Max>
void setStartSize(const PropertyDescriptor&, void* owner, const void* in)
{
    const core::vector2df& v = *static_cast<const core::vector2df*>(in);
    ParticleObject* object = particleOwner(owner);
    if (Max)
        object->setMaxStartSize(core::dimension2df(v.X, v.Y));
    else
        object->setMinStartSize(core::dimension2df(v.X, v.Y));
}

// Binds the pair of converters by hand because the accessors deal in dimension2df while the stored
// kind is a vector2d. The value, getter and setter kinds must all say vector2d, since the
// converters cast their untyped pointers to exactly that.
template <bool Max>
void addStartSize(std::vector<PropertyDescriptor>& list, const c8* name)
{
    list.emplace_back();
    PropertyDescriptor& d = list.back();
    d.name = name;
    d.valueKind = PVK_VECTOR2D;
    d.getter = &getStartSize<Max>;
    d.getterKind = PAK_VECTOR2D;
    d.setter = &setStartSize<Max>;
    d.setterKind = PAK_VECTOR2D;
}

// ---- reading by name -----------------------------------------------------------------------

// The literal's position in the list, or -1.
s32 literalIndex(const c8* text, const c8* const* literals)
{
    // A null text is treated as unknown, as strcmp may not be given one. The comparison below is
    // exact and case-sensitive.
    if (!text)
        return -1;
    for (s32 i = 0; literals[i]; ++i)
        if (std::strcmp(text, literals[i]) == 0)
            return i;
    return -1;
}

// Counts entries up to the closing null pointer. Every literal list passed here must end with one,
// or the loop runs past the array.
s32 literalCount(const c8* const* literals)
{
    s32 n = 0;
    while (literals[n])
        ++n;
    return n;
}

// Present: the literal's index (-1 when it is not in the list) or a stored integer in range.
bool readEnum(io::IAttributes* in, const c8* name, const c8* const* literals, s32& out)
{
    // The return value tells a missing attribute from an unusable one: missing gives false and
    // leaves out untouched, while an unknown literal gives true with out set to -1. Callers rely
    // on that difference to choose between keeping, defaulting and clearing.
    const s32 index = in->findAttribute(name);
    if (index < 0)
        return false;
    s32 value = -1;
    // Integers are checked against the list length: with three literals, 2 is accepted and 3 or -4
    // becomes -1. Without the check a stored number could later index outside the list.
    if (in->getAttributeType(index) == io::EAT_INT) {
        value = in->getAttributeAsInt(index);
        if (value < 0 || value >= literalCount(literals))
            value = -1;
    } else {
        // Kept in a local string so that the pointer handed to literalIndex stays valid during the
        // search.
        const core::stringc text = in->getAttributeAsString(index);
        value = literalIndex(text.c_str(), literals);
    }
    out = value;
    return true;
}

// An enumeration kept when its literal is unknown.
void readKnownEnum(io::IAttributes* in, const c8* name, const c8* const* literals, s32& field)
{
    // Leaves the field alone both when the attribute is missing and when its value is unknown. A
    // default therefore has to be set by the caller beforehand, as the sort and scale types do.
    s32 value = -1;
    if (readEnum(in, name, literals, value) && value >= 0)
        field = value;
}

bool readBool(io::IAttributes* in, const c8* name, bool& out)
{
    const s32 index = in->findAttribute(name);
    if (index < 0)
        return false;
    out = in->getAttributeAsBool(index);
    return true;
}

bool readInt(io::IAttributes* in, const c8* name, s32& out)
{
    const s32 index = in->findAttribute(name);
    if (index < 0)
        return false;
    out = in->getAttributeAsInt(index);
    return true;
}

// Milliseconds and counts: a negative number reads 0.
bool readCount(io::IAttributes* in, const c8* name, u32& out)
{
    // Goes through a signed read because the attribute is a signed integer. Casting -1 straight to
    // unsigned would give 4294967295 milliseconds or particles; here it gives 0.
    s32 value = 0;
    if (!readInt(in, name, value))
        return false;
    out = value > 0 ? static_cast<u32>(value) : 0u;
    return true;
}

bool readFloat(ParticleObject* object, io::IAttributes* in, const c8* name, f32& out)
{
    const s32 index = in->findAttribute(name);
    if (index < 0)
        return false;
    // Read into a local first, so a refused number never reaches the caller's field. False covers
    // both the missing and the refused case, and out keeps its old value in both.
    const f32 value = in->getAttributeAsFloat(index);
    if (!acceptFiniteAttribute(object, name, value))
        return false;
    out = value;
    return true;
}

bool readVector3(ParticleObject* object, io::IAttributes* in, const c8* name, core::vector3df& out)
{
    const s32 index = in->findAttribute(name);
    if (index < 0)
        return false;
    // Same pattern as the float read: one bad component refuses the whole vector, so a field never
    // ends up half updated.
    const core::vector3df value = in->getAttributeAsVector3d(index);
    if (!acceptFiniteAttribute(object, name, value))
        return false;
    out = value;
    return true;
}

bool readVector2(ParticleObject* object, io::IAttributes* in, const c8* name, core::vector2df& out)
{
    const s32 index = in->findAttribute(name);
    if (index < 0)
        return false;
    const core::vector2df value = in->getAttributeAsVector2d(index);
    if (!acceptFinite(object, name, value))
        return false;
    out = value;
    return true;
}

bool readSize(ParticleObject* object, io::IAttributes* in, const c8* name, core::dimension2df& out)
{
    // Sizes are stored as a vector2d, X for the width and Y for the height, the same mapping
    // addSize uses when writing.
    core::vector2df v(out.Width, out.Height);
    if (!readVector2(object, in, name, v))
        return false;
    out.set(v.X, v.Y);
    return true;
}

// Present: the whole text, without the conversions a wide read would make.
bool readText(io::IAttributes* in, const c8* name, core::stringc& out)
{
    const s32 index = in->findAttribute(name);
    if (index < 0)
        return false;
    out = in->getAttributeAsString(index);
    return true;
}

void readReference(io::IAttributes* in, const c8* name, ObjectReference& reference)
{
    // A missing attribute leaves the reference as it was; a present one is parsed even when its
    // text is empty.
    core::stringc text;
    if (readText(in, name, text))
        reference.parse(text.c_str());
}

// A field reset to its default when the attribute is missing.
void readFloatOr(ParticleObject* object, io::IAttributes* in, const c8* name, f32& field, f32 missing)
{
    // Only a missing attribute brings the default. One that is present but not finite is refused
    // by readFloat, and the field keeps its previous value instead of the default.
    if (!in->existsAttribute(name))
        field = missing;
    else
        readFloat(object, in, name, field);
}

void readVector3Or(ParticleObject* object, io::IAttributes* in, const c8* name, core::vector3df& field,
                   const core::vector3df& missing)
{
    if (!in->existsAttribute(name))
        field = missing;
    else
        readVector3(object, in, name, field);
}

// ---- writing by name -----------------------------------------------------------------------

void addTextOfKind(io::IAttributes* out, const c8* name, const c8* text, TextKind kind)
{
    // Only the program's own AttributeSet can carry the kind of a text (ids, path, expression).
    // Any other attribute container gets the same text as an ordinary string, so the value
    // survives but its kind does not.
    if (auto* set = dynamic_cast<AttributeSet*>(out))
        set->addText(name, text, kind);
    else
        out->addString(name, text);
}

void addEnumValue(io::IAttributes* out, const c8* name, s32 value, const c8* const* literals)
{
    // The index is checked before it is used on the list, because the emitter type can be -1 after
    // a read that found no known literal. Such a value is written as empty text.
    const bool known = value >= 0 && value < literalCount(literals);
    out->addEnum(name, known ? literals[value] : "", literals);
}

void addSize(io::IAttributes* out, const c8* name, const core::dimension2df& size)
{
    out->addVector2d(name, core::vector2df(size.Width, size.Height));
}

void addCount(io::IAttributes* out, const c8* name, u32 value)
{
    // Attribute integers are signed, so the count is capped at 2147483647. Without the cap,
    // 3000000000 would be written as a negative number and readCount would turn it into 0 on the
    // next read.
    out->addInt(name, static_cast<s32>(std::min<u32>(value, 0x7FFFFFFFu)));
}

} // namespace

// ---- the table -----------------------------------------------------------------------------

const PropertyTable& ParticleObject::properties()
{
    using P = ParticleObject;
    using S = ParticleSettings;
    // Built once, on the first call, and shared by all objects. It starts from a copy of the scene
    // object's descriptors, so those come first and the particle ones follow in the order added
    // here.
    static const PropertyTable table = [] {
        std::vector<PropertyDescriptor> list = SceneObject::properties().descriptors();
        // The binder and the free helper functions append to the same vector, which is why their
        // calls can be mixed below without disturbing the order. It must not be used after the
        // list is moved into the table.
        PropertyBinder<P> t(list);
        addStartSize<false>(list, "MinStartSize");
        addStartSize<true>(list, "MaxStartSize");
        t.add("StartDirection", &P::getStartDirection, &P::setStartDirection);
        addFloatField(list, "DirectionNoise", &S::directionNoise);
        addFloatField(list, "SineAmplitude", &S::sineAmplitude);
        addFloatField(list, "SinePeriod", &S::sinePeriod);
        t.add("ParticlesPerSecond", &P::getParticlesPerSecond, &P::setParticlesPerSecond);
        t.add("ParticlesPerDistance", &P::getParticlesPerDistance, &P::setParticlesPerDistance);
        t.add("MinStartColor", &P::getMinStartColor, &P::setMinStartColor);
        t.add("MaxStartColor", &P::getMaxStartColor, &P::setMaxStartColor);
        t.add("MinLifeTime", &P::getMinLifeTime, &P::setMinLifeTime);
        t.add("MaxLifeTime", &P::getMaxLifeTime, &P::setMaxLifeTime);
        t.add("MaxAngleDegrees", &P::getMaxAngleDegrees, &P::setMaxAngleDegrees);
        t.add("StartRotation", &P::getStartRotation, &P::setStartRotation);
        addSettingsField(list, "BurstSpawn", &S::burstSpawn);
        addFloatField(list, "DepthFade", &S::depthFade);
        {
            // A settings field at first, then turned into a path with a checked setter. The inner
            // block keeps the descriptor reference from being used after the next append, when it
            // may no longer be valid.
            PropertyDescriptor& d = addSettingsField(list, "AnimFilePath", &S::animFilePath);
            d.valueKind = PVK_PATH;
            d.setter = &setAnimFilePath;
            d.setterKind = PAK_TEXT;
        }
        addFloatField(list, "FramesPerSecond", &S::framesPerSecond);
        addSettingsField(list, "Loop", &S::loop);
        addSettingsField(list, "TrailParticleSystemID", &S::trailParticleSystemId);
        addSettingsField(list, "DeathParticleSystemID", &S::deathParticleSystemId);
        addSettingsField(list, "PostRenderParticleSystemID", &S::postRenderParticleSystemId);
        addSettingsField(list, "GlobalParticles", &S::globalParticles);
        addSettingsField(list, "TransformDirection", &S::transformDirection);
        addFloatField(list, "AddNodeVelocity", &S::addNodeVelocity);
        addFloatField(list, "RotationSpeed", &S::rotationSpeed);
        addSettingsField(list, "IgnoreCameraY", &S::ignoreCameraY);
        addSettingsField(list, "RotateToVelocity", &S::rotateToVelocity);
        addFloatField(list, "ScaleVelocityBySize", &S::scaleVelocityBySize);
        return PropertyTable(std::move(list));
    }();
    return table;
}

// ---- the accessor setters --------------------------------------------------------------------

void ParticleObject::setMinStartSize(const core::dimension2df& size)
{
    // Checked as a vector before anything is stored, so the record and the emitter either both
    // take the new size or both keep the old one.
    if (!acceptFinite(this, "MinStartSize", core::vector2df(size.Width, size.Height)))
        return;
    m_settings->minStartSize = size;
    if (m_emitter)
        m_emitter->setMinStartSize(size);
}

void ParticleObject::setMaxStartSize(const core::dimension2df& size)
{
    if (!acceptFinite(this, "MaxStartSize", core::vector2df(size.Width, size.Height)))
        return;
    m_settings->maxStartSize = size;
    if (m_emitter)
        m_emitter->setMaxStartSize(size);
}

void ParticleObject::setStartDirection(const core::vector3df& direction)
{
    if (!acceptFiniteAttribute(this, "StartDirection", direction))
        return;
    m_settings->startDirection = direction;
    // The setting is in units per second while the emitter takes units per millisecond: (0, 30, 0)
    // is passed on as (0, 0.03, 0). The record keeps the per-second value.
    if (m_emitter)
        m_emitter->setDirection(direction * 0.001f);
}

core::dimension2du ParticleObject::getParticlesPerSecond() const
{
    // Width carries the minimum and Height the maximum; the setter accepts them in either order.
    return {m_settings->minParticlesPerSecond, m_settings->maxParticlesPerSecond};
}

void ParticleObject::setParticlesPerSecond(const core::dimension2du& rates)
{
    // Stored in order: a minimum above the maximum would wrap the emitter's rate range.
    m_settings->minParticlesPerSecond = std::min(rates.Width, rates.Height);
    // For example (50, 20) is stored as a minimum of 20 and a maximum of 50.
    m_settings->maxParticlesPerSecond = std::max(rates.Width, rates.Height);
    // While hidden the pair is only stored: showing applies it.
    if (m_emitter && getVisibleFlag()) {
        m_emitter->setMaxParticlesPerSecond(m_settings->maxParticlesPerSecond);
        m_emitter->setMinParticlesPerSecond(m_settings->minParticlesPerSecond);
    }
}

void ParticleObject::setParticlesPerDistance(const core::vector2df& perDistance)
{
    if (!acceptFinite(this, "ParticlesPerDistance", perDistance))
        return;
    // Stored for every emitter kind, but handed on only to a visible point emitter. The
    // static_cast below is unchecked, so it depends on m_emitterType describing the emitter that
    // is really live.
    m_settings->particlesPerDistance = perDistance;
    if (m_emitter && getVisibleFlag() && m_emitterType == PET_POINT)
        static_cast<ParticlePointEmitter*>(m_emitter)->setParticlesPerDistance(perDistance.X, perDistance.Y);
}

void ParticleObject::setMinStartColor(video::SColor color)
{
    m_settings->minStartColor = color;
    if (m_emitter)
        m_emitter->setMinStartColor(color);
}

void ParticleObject::setMaxStartColor(video::SColor color)
{
    m_settings->maxStartColor = color;
    if (m_emitter)
        m_emitter->setMaxStartColor(color);
}

void ParticleObject::setMinLifeTime(s32 ms)
{
    // Zero and negative input both give 0. With a maximum of 2000, setting a minimum of 3000
    // raises both bounds to 3000.
    m_settings->minLifeTime = ms > 0 ? static_cast<u32>(ms) : 0u;
    // Kept ordered as the emitter keeps them: the other bound moves along.
    if (m_settings->maxLifeTime < m_settings->minLifeTime)
        m_settings->maxLifeTime = m_settings->minLifeTime;
    if (m_emitter)
        m_emitter->setMinLifeTime(m_settings->minLifeTime);
}

void ParticleObject::setMaxLifeTime(s32 ms)
{
    // The mirror of the minimum: the bound set last wins and drags the other along. With a minimum
    // of 2000, a new maximum of 1000 lowers both to 1000. Reading a minimum of 3000 and then a
    // maximum of 1000 thus ends at 1000 for both.
    m_settings->maxLifeTime = ms > 0 ? static_cast<u32>(ms) : 0u;
    if (m_settings->minLifeTime > m_settings->maxLifeTime)
        m_settings->minLifeTime = m_settings->maxLifeTime;
    if (m_emitter)
        m_emitter->setMaxLifeTime(m_settings->maxLifeTime);
}

void ParticleObject::setMaxAngleDegrees(s32 degrees)
{
    m_settings->maxAngleDegrees = degrees;
    if (m_emitter)
        m_emitter->setMaxAngleDegrees(degrees);
}

void ParticleObject::setStartRotation(const core::vector2df& rotation)
{
    if (!acceptFinite(this, "StartRotation", rotation))
        return;
    // Stored first, because the shared step below adjusts the stored pair and sends that to the
    // emitter, not the argument.
    m_settings->startRotation = rotation;
    applyStartRotation();
}

// Equal non-zero bounds would give every particle the same whole-number angle range of width 0:
// the maximum is widened by one. The build applies the stored pair the same way.
void ParticleObject::applyStartRotation()
{
    // A reference on purpose: the widened maximum goes back into the record, so it is also what
    // gets saved. (45, 45) becomes (45, 46), (0, 0) stays as it is, and a repeated call changes
    // nothing more.
    core::vector2df& stored = m_settings->startRotation;
    const bool bothZero = std::fabs(stored.X) <= kZero && std::fabs(stored.Y) <= kZero;
    if (!bothZero && stored.X == stored.Y)
        stored.Y = stored.X + 1.0f;
    if (m_emitter)
        m_emitter->setStartRotation(stored.X, stored.Y);
}

// ---- reading ---------------------------------------------------------------------------------

void ParticleObject::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    ParticleSettings& s = *m_settings;
    // Cleared on each read. A saved time is only put back further down, while the game is running.
    m_currentTimer = 0.0f;

    // The scene object's read comes first, since later steps build on its results: the visibility
    // flag decides the desired visibility, and the old fade flag uses the minimum life time.
    readingBaseAttributes = true;
    SceneObject::deserializeAttributes(in, options);
    readingBaseAttributes = false;

    // Starts at -1, so a missing emitter type has the same effect as an unknown one: the old kind
    // is not kept, and makeEmitter has no emitter for it. The blend type below falls back to 0 in
    // both cases instead.
    s32 emitterType = -1;
    readEnum(in, "EmitterType", particleEmitterTypeLiterals, emitterType);
    m_emitterType = emitterType;

    s32 blendType = 0;
    readEnum(in, "BlendType", particleBlendTypeLiterals, blendType);
    m_blendType = blendType < 0 ? 0 : blendType;

    bool legacy = false;
    // Reset first, then the old flag, then the current name. Since the later read wins, a file
    // holding both follows SortType, and one holding neither ends unsorted.
    s.sortType = PST_NONE;
    if (readBool(in, "DepthSort", legacy) && legacy)
        s.sortType = PST_DEPTH;
    readKnownEnum(in, "SortType", particleSortTypeLiterals, s.sortType);

    // The old flag carried no time of its own, so a quarter of the minimum life time is used: 2000
    // ms gives a fade of 500 ms. An explicit FadeOutTime read just below replaces it.
    if (readBool(in, "FadeOut", legacy) && legacy)
        s.fadeOutTime = s.minLifeTime / 4;
    readCount(in, "FadeInTime", s.fadeInTime);
    readCount(in, "FadeOutTime", s.fadeOutTime);

    // The legacy direction is in units per millisecond.
    core::vector3df direction;
    // Converted to the per-second unit of the record: 0.03 becomes 30. It is written to the record
    // directly, and the build at the end of this read brings it to the emitter.
    if (readVector3(this, in, "Direction", direction))
        s.startDirection = direction / 0.001f;

    readKnownEnum(in, "Face", particleFaceLiterals, s.face);
    // Here a stored false counts too and sets PF_NONE, unlike the DepthSort flag, where only true
    // has an effect. If several of the three names are present, the last one read decides.
    if (readBool(in, "FaceNormal", legacy))
        s.face = legacy ? PF_NORMAL : PF_NONE;
    if (readBool(in, "FaceCamera", legacy))
        s.face = legacy ? PF_CAMERA : PF_NONE;

    // Easing is assumed unless the file says otherwise. Only the values of the chosen scale type
    // are read; those of the other types keep what the record already holds.
    s.scaleType = PSCT_EASING;
    if (readBool(in, "ScaleOverTime", legacy) && legacy)
        s.scaleType = PSCT_SIZE_OVER_TIME;
    readKnownEnum(in, "ScaleType", particleScaleTypeLiterals, s.scaleType);
    if (s.scaleType == PSCT_SIZE_OVER_TIME) {
        readSize(this, in, "MaxEndSize", s.maxEndSize);
    } else if (s.scaleType == PSCT_START_END_SCALE) {
        readSize(this, in, "StartScale", s.startScale);
        readSize(this, in, "EndScale", s.endScale);
    } else {
        // The curve attributes use easeTypeLiterals and the type attributes easeCurveLiterals. The
        // writer pairs them the same way, so a change to one side must be made on the other, or
        // saved values will not be recognised.
        readKnownEnum(in, "ScaleInEaseCurve", easeTypeLiterals, s.scaleInEaseCurve);
        readKnownEnum(in, "ScaleInEaseType", easeCurveLiterals, s.scaleInEaseType);
        readCount(in, "ScaleInEaseTime", s.scaleInEaseTime);
        readFloat(this, in, "ScaleInStartSize", s.scaleInStartSize);
        readKnownEnum(in, "ScaleOutEaseCurve", easeTypeLiterals, s.scaleOutEaseCurve);
        readKnownEnum(in, "ScaleOutEaseType", easeCurveLiterals, s.scaleOutEaseType);
        readCount(in, "ScaleOutEaseTime", s.scaleOutEaseTime);
        readFloat(this, in, "ScaleOutEndSize", s.scaleOutEndSize);
    }

    readKnownEnum(in, "ScaleVelocityEaseCurve", easeTypeLiterals, s.scaleVelocityEaseCurve);
    readKnownEnum(in, "ScaleVelocityEaseType", easeCurveLiterals, s.scaleVelocityEaseType);
    readCount(in, "ScaleVelocityEaseTime", s.scaleVelocityEaseTime);
    readFloat(this, in, "ScaleVelocityEndAmount", s.scaleVelocityEndAmount);

    readBool(in, "UsePhysics", m_usePhysics);
    if (m_usePhysics) {
        readFloat(this, in, "Mass", m_mass);
        readFloat(this, in, "Friction", m_friction);
        readFloat(this, in, "Restitution", m_restitution);
        readFloat(this, in, "LinearDamping", m_linearDamping);
        readFloat(this, in, "CollisionRadius", m_collisionRadius);
        readBool(in, "IsFluid", m_isFluid);
        if (m_isFluid) {
            readFloat(this, in, "Viscosity", m_viscosity);
            readFloat(this, in, "Stiffness", m_stiffness);
        }
    }

    // Missing gravity means none, so a value from an earlier read does not linger. The time to
    // full effect is only looked at when at least one axis is above the tolerance.
    readVector3Or(this, in, "Gravity", s.gravity, core::vector3df(0.0f, 0.0f, 0.0f));
    if (!isNearZero(s.gravity))
        readCount(in, "GravityFullEffectMS", s.gravityFullEffectMs);

    // The two separate names are read after the bound ParticlesPerSecond pair and override it,
    // each on its own. That can leave the bounds crossed, for example a new minimum of 80 against
    // a maximum of 50, hence the swap to 50 and 80.
    readCount(in, "MinParticlesPerSecond", s.minParticlesPerSecond);
    readCount(in, "MaxParticlesPerSecond", s.maxParticlesPerSecond);
    // Kept in order, whichever way the names came.
    if (s.minParticlesPerSecond > s.maxParticlesPerSecond)
        std::swap(s.minParticlesPerSecond, s.maxParticlesPerSecond);
    // The life time setters already keep this order, so the swap only matters for a pair that
    // reached the record by another way, such as the writable getSettings().
    if (s.minLifeTime > s.maxLifeTime)
        std::swap(s.minLifeTime, s.maxLifeTime);

    // Shape values are read only for the kinds that use them, and most fall back to a fixed
    // default when missing. These conditions have to match those in serializeAttributes, or a
    // value would be written and never read back.
    const s32 type = m_emitterType;
    if (type == PET_BOX)
        readVector3Or(this, in, "Box", s.box, core::vector3df(3.0f, 3.0f, 3.0f));
    if (type == PET_SPHERE || type == PET_RING)
        readVector3Or(this, in, "Center", s.center, core::vector3df(0.0f, 0.0f, 0.0f));
    if (type == PET_RING || type == PET_CYLINDER || type == PET_SPHERE)
        readFloatOr(this, in, "Radius", s.radius, 5.0f);
    // The spline emitter shares the radius field with the ring, cylinder and sphere, under its own
    // name and with a default of 0.5 instead of 5.
    if (type == PET_SPLINE)
        readFloatOr(this, in, "SpacingDistance", s.radius, 0.5f);
    if (type == PET_RING)
        readFloatOr(this, in, "RingThickness", s.ringThickness, 1.0f);
    if (type == PET_CYLINDER) {
        readVector3Or(this, in, "Normal", s.normal, core::vector3df(0.0f, 1.0f, 0.0f));
        readFloatOr(this, in, "Length", s.length, 10.0f);
        // readBool leaves its target alone when the name is missing, so the default has to be set
        // by hand first.
        s.outlineOnly = false;
        readBool(in, "OutlineOnly", s.outlineOnly);
    }
    if (type == PET_MESH || type == PET_ANIMATED_MESH) {
        // Both mesh sources are accepted for either mesh kind, although the writer stores only the
        // one that belongs to the kind. A path that fails the level path check leaves the old one
        // in place.
        readReference(in, "MeshObjectID", s.meshObjectId);
        core::stringc path;
        if (readText(in, "MeshFilePath", path)) {
            const core::stringc label = getSceneNodeLabel(this, true);
            if (isAllowedLevelPath(path.c_str(), label.c_str(), "MeshFilePath"))
                s.meshFilePath = path;
        }
        readInt(in, "MeshBufferIndex", s.meshBufferIndex);
        readFloat(this, in, "NormalDirectionModifier", s.normalDirectionModifier);
        readBool(in, "UseNormalDirection", s.useNormalDirection);
        readBool(in, "EveryMeshVertex", s.everyMeshVertex);
    }
    if (type == PET_NODE || type == PET_SPLINE) {
        // Emptied first because readText does not touch its target when the name is missing.
        // Without this, ids or tags from an earlier read would stay active.
        m_emitterObjectIdsText = "";
        readText(in, "EmitterObjectIDs", m_emitterObjectIdsText);
        m_requiredTagsText = "";
        readText(in, "RequiredTags", m_requiredTagsText);
        // Older files hold one factor for all three axes.
        const s32 index = in->findAttribute("BoxScale");
        if (index >= 0) {
            // The stored type tells the two forms apart: a single number 2 becomes (2, 2, 2),
            // anything else is read as a vector.
            const io::E_ATTRIBUTE_TYPE kind = in->getAttributeType(index);
            if (kind == io::EAT_FLOAT || kind == io::EAT_INT) {
                const f32 v = in->getAttributeAsFloat(index);
                if (acceptFiniteAttribute(this, "BoxScale", v))
                    s.boxScale.set(v, v, v);
            } else {
                readVector3(this, in, "BoxScale", s.boxScale);
            }
        }
        readFloat(this, in, "BoxBotScale", s.boxBotScale);
        readFloat(this, in, "BoxTopScale", s.boxTopScale);
    }
    if (type == PET_NODE)
        readVector3(this, in, "Offset", s.offset);

    readBool(in, "HasAttractPoint", s.hasAttractPoint);
    readVector3(this, in, "AttractPoint", s.attractPoint);
    readReference(in, "AttractPointID", s.attractPointId);
    readFloat(this, in, "AttractSpeed", s.attractSpeed);
    readVector3(this, in, "PivotRotationSpeed", s.pivotRotationSpeed);
    readVector3(this, in, "PivotRotationPosition", s.pivotRotationPosition);
    readReference(in, "PivotRotationObjectID", s.pivotRotationObjectId);

    // Must be read before the running part below, where a negative saved time is replaced by this
    // duration.
    readFloatOr(this, in, "DurationTimer", m_durationTimer, 0.0f);
    s.prewarm = false;
    readBool(in, "Prewarm", s.prewarm);

    const bool running = runState().runtimeActive;
    bool drawnByParent = false;
    bool savedMaterial = false;
    if (running) {
        bool desired = true;
        // The presence of this name marks a state saved while running, and CurrentTimer is
        // considered only together with it. An object whose own flag is hidden is never wanted
        // visible, whatever was saved.
        if (readBool(in, "DesiredVisible", desired)) {
            m_desiredVisible = desired && getVisibleFlag();
            f32 timer = 0.0f;
            // A negative time stands for the full duration: with a DurationTimer of 5, a
            // CurrentTimer of -1 gives 5, while 2 stays 2.
            if (readFloat(this, in, "CurrentTimer", timer))
                m_currentTimer = timer < 0.0f ? m_durationTimer : timer;
        } else {
            m_desiredVisible = getVisibleFlag();
        }
        // The running node is replaced: the scene manager deletes it after this frame.
        if (m_particleSystemNode) {
            // Material changes made on the running node would be lost with it, so its first
            // material is copied out. This and the drawn-by-parent flag have to be taken before
            // disposeNode, which forgets the pointer.
            if (m_particleSystemNode->getMaterialCount() > 0) {
                m_savedMaterial = m_particleSystemNode->getMaterial(0);
                m_hasSavedMaterial = true;
                savedMaterial = true;
            }
            drawnByParent = m_particleSystemNode->isDrawnByParent();
            disposeNode();
        }
        m_settingsPending = true;
    }

    buildParticleSystem();

    // What was taken from the old node goes onto the new one only now, after the build, so that
    // the build's own material does not overwrite the saved one. The local flag keeps a copy saved
    // by some earlier read from being applied here.
    if (m_particleSystemNode) {
        if (drawnByParent)
            m_particleSystemNode->setDrawnByParent(true);
        if (m_usePhysics)
            enablePhysicsParticles();
        if (savedMaterial && m_particleSystemNode->getMaterialCount() > 0)
            m_particleSystemNode->getMaterial(0) = m_savedMaterial;
    }
    // Comes last because a visibility change starts or stops the emitter, which has to be built by
    // then. Outside a running game the plain flag is used and the desired state plays no part.
    setVisible(running ? m_desiredVisible : getVisibleFlag());
}

// ---- writing ---------------------------------------------------------------------------------

void ParticleObject::chooseAttributesToWrite(AttributeFilter& filter, io::SAttributeReadWriteOptions* options) const
{
    SceneObject::chooseAttributesToWrite(filter, options);
    const bool forEditor = hasWriteFlag(options, io::EARWF_FOR_EDITOR);
    const ParticleSettings& s = *m_settings;
    // Saved files leave out values equal to what is treated as the default: 30 frames per second,
    // looping on, no animation path, camera height not ignored. The editor gets them all, so they
    // can be shown and changed.
    if (!forEditor) {
        if (!s.ignoreCameraY)
            filter.skip("IgnoreCameraY");
        if (s.animFilePath.empty())
            filter.skip("AnimFilePath");
        if (s.framesPerSecond == 30.0f)
            filter.skip("FramesPerSecond");
        if (s.loop)
            filter.skip("Loop");
    }
    // The one attribute also hidden from the editor, as it is only offered for the node emitter.
    // For that kind a zero is still left out of saved files.
    if (m_emitterType != PET_NODE || (!forEditor && s.addNodeVelocity == 0.0f))
        filter.skip("AddNodeVelocity");
}

void ParticleObject::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    SceneObject::serializeAttributes(out, options);

    const ParticleSettings& s = *m_settings;
    // The emitter kind steers which shape values are written, mirroring the read. The older names
    // are not produced here, so loading and saving a file moves it to the current ones.
    const s32 type = m_emitterType;
    addEnumValue(out, "EmitterType", type, particleEmitterTypeLiterals);
    addEnumValue(out, "BlendType", m_blendType, particleBlendTypeLiterals);
    addEnumValue(out, "SortType", s.sortType, particleSortTypeLiterals);
    addCount(out, "FadeInTime", s.fadeInTime);
    addCount(out, "FadeOutTime", s.fadeOutTime);
    addEnumValue(out, "ScaleType", s.scaleType, particleScaleTypeLiterals);
    // The same three-way choice as in reading, so the values of the scale types not in use are not
    // saved.
    if (s.scaleType == PSCT_SIZE_OVER_TIME) {
        addSize(out, "MaxEndSize", s.maxEndSize);
    } else if (s.scaleType == PSCT_START_END_SCALE) {
        addSize(out, "StartScale", s.startScale);
        addSize(out, "EndScale", s.endScale);
    } else {
        addEnumValue(out, "ScaleInEaseCurve", s.scaleInEaseCurve, easeTypeLiterals);
        addEnumValue(out, "ScaleInEaseType", s.scaleInEaseType, easeCurveLiterals);
        addCount(out, "ScaleInEaseTime", s.scaleInEaseTime);
        out->addFloat("ScaleInStartSize", s.scaleInStartSize);
        addEnumValue(out, "ScaleOutEaseCurve", s.scaleOutEaseCurve, easeTypeLiterals);
        addEnumValue(out, "ScaleOutEaseType", s.scaleOutEaseType, easeCurveLiterals);
        addCount(out, "ScaleOutEaseTime", s.scaleOutEaseTime);
        out->addFloat("ScaleOutEndSize", s.scaleOutEndSize);
    }
    out->addVector3d("Gravity", s.gravity);
    addCount(out, "GravityFullEffectMS", s.gravityFullEffectMs);
    addEnumValue(out, "Face", s.face, particleFaceLiterals);
    if (type == PET_BOX)
        out->addVector3d("Box", s.box);
    if (type == PET_SPHERE || type == PET_RING)
        out->addVector3d("Center", s.center);
    if (type == PET_RING || type == PET_CYLINDER || type == PET_SPHERE)
        out->addFloat("Radius", s.radius);
    if (type == PET_SPLINE)
        out->addFloat("SpacingDistance", s.radius);
    if (type == PET_RING)
        out->addFloat("RingThickness", s.ringThickness);
    if (type == PET_CYLINDER) {
        out->addVector3d("Normal", s.normal);
        out->addFloat("Length", s.length);
        out->addBool("OutlineOnly", s.outlineOnly);
    }
    // Each mesh kind stores its own source: an animated mesh the id of an object, a plain mesh the
    // path of a file.
    if (type == PET_ANIMATED_MESH)
        addTextOfKind(out, "MeshObjectID", s.meshObjectId.getText(), TextKind::Ids);
    if (type == PET_MESH)
        addTextOfKind(out, "MeshFilePath", s.meshFilePath.c_str(), TextKind::Path);
    if (type == PET_MESH || type == PET_ANIMATED_MESH) {
        out->addInt("MeshBufferIndex", s.meshBufferIndex);
        out->addFloat("NormalDirectionModifier", s.normalDirectionModifier);
        out->addBool("UseNormalDirection", s.useNormalDirection);
        out->addBool("EveryMeshVertex", s.everyMeshVertex);
    }
    if (type == PET_NODE || type == PET_SPLINE) {
        addTextOfKind(out, "EmitterObjectIDs", m_emitterObjectIdsText.c_str(), TextKind::Expression);
        out->addString("RequiredTags", m_requiredTagsText.c_str());
        out->addVector3d("BoxScale", s.boxScale);
        out->addFloat("BoxBotScale", s.boxBotScale);
        out->addFloat("BoxTopScale", s.boxTopScale);
    }
    if (type == PET_NODE)
        out->addVector3d("Offset", s.offset);
    out->addBool("HasAttractPoint", s.hasAttractPoint);
    // The point, its object and the speed are saved only while attraction is on. Switching it off
    // and saving therefore drops them from the file.
    if (s.hasAttractPoint) {
        addTextOfKind(out, "AttractPointID", s.attractPointId.getText(), TextKind::Ids);
        out->addVector3d("AttractPoint", s.attractPoint);
        out->addFloat("AttractSpeed", s.attractSpeed);
    }
    out->addVector3d("PivotRotationSpeed", s.pivotRotationSpeed);
    addTextOfKind(out, "PivotRotationObjectID", s.pivotRotationObjectId.getText(), TextKind::Ids);
    out->addVector3d("PivotRotationPosition", s.pivotRotationPosition);
    out->addFloat("DurationTimer", m_durationTimer);
    addEnumValue(out, "ScaleVelocityEaseCurve", s.scaleVelocityEaseCurve, easeTypeLiterals);
    addEnumValue(out, "ScaleVelocityEaseType", s.scaleVelocityEaseType, easeCurveLiterals);
    addCount(out, "ScaleVelocityEaseTime", s.scaleVelocityEaseTime);
    out->addFloat("ScaleVelocityEndAmount", s.scaleVelocityEndAmount);
    // A saved file without this name stands for physics off, which is also how a new object
    // starts. The editor always gets the flag so that it can be switched on.
    if (m_usePhysics || hasWriteFlag(options, io::EARWF_FOR_EDITOR))
        out->addBool("UsePhysics", m_usePhysics);
    if (m_usePhysics) {
        out->addFloat("CollisionRadius", m_collisionRadius);
        out->addFloat("LinearDamping", m_linearDamping);
        out->addFloat("Restitution", m_restitution);
        out->addFloat("Friction", m_friction);
        out->addFloat("Mass", m_mass);
        out->addBool("IsFluid", m_isFluid);
        if (m_isFluid) {
            out->addFloat("Viscosity", m_viscosity);
            out->addFloat("Stiffness", m_stiffness);
        }
    }
    // Running state goes only into data saved during play. DesiredVisible must be written whenever
    // CurrentTimer is, as the reader ignores the time without it; a time of 0 can be left out
    // because each read starts from 0.
    if (runState().runtimeActive) {
        out->addBool("DesiredVisible", m_desiredVisible);
        if (m_currentTimer != 0.0f)
            out->addFloat("CurrentTimer", m_currentTimer);
    }
    out->addBool("Prewarm", s.prewarm);
}
