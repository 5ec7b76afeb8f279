// How a physics object answers its status tags: the sauces the player sprays colour it and
// switch its materials to the sauce shading, the status tags (fire, frost, stun, wet, stuck)
// start the sounds its class's data object names, and being in water shows the ripples a
// character carries. The event names are data: nothing here names a creature's sound.

#include "core/attributes/AttributeSet.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsObjectInternal.h"
#include "physics/PhysicsSoundHooks.h"
#include "scene/DataObject.h"
#include "scene/Tags.h"

#include <IAttributes.h>

#include <array>

using namespace irr;
using namespace physics_object_detail;

namespace {

// Ties a status tag to the colour it gives. The colour also serves as the sauce's identity when a
// tag is removed, so two entries must not share one.
struct Sauce
{
    TagRef tag;
    video::SColorf colour;
};

// Built on the first call. The order matters to finishReadingGameplay, where a later entry wins
// over an earlier one. It is handed out non-const so that the tag references can be resolved
// through it.
std::array<Sauce, 7>& sauces()
{
    static std::array<Sauce, 7> table{{
        {TagRef("Ketchup"), video::SColorf(0.69f, 0.12f, 0.12f, 1.0f)},
        {TagRef("Chocolate"), video::SColorf(0.33f, 0.22f, 0.12f, 1.0f)},
        {TagRef("HotSauce"), video::SColorf(1.0f, 0.51f, 0.0f, 1.0f)},
        {TagRef("Ranch"), video::SColorf(0.84f, 0.84f, 0.84f, 1.0f)},
        {TagRef("Cheese"), video::SColorf(0.95f, 0.68f, 0.15f, 1.0f)},
        {TagRef("PeanutButter"), video::SColorf(0.75f, 0.5f, 0.26f, 1.0f)},
        {TagRef("SuperSauce"), video::SColorf(0.749f, 0.592f, 0.313f, 1.0f)},
    }};
    return table;
}

const Sauce* sauceOf(s32 tagId)
{
    for (Sauce& sauce : sauces())
        if (sauce.tag.get(sauce.tag.name.c_str()) == tagId)
            return &sauce;
    return nullptr;
}

// Exact comparison is enough for colours that applySauce copied from the table, since nothing is
// computed on the way.
bool sameColour(const video::SColorf& a, const video::SColorf& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

s32 tagIdOf(const c8* name)
{
    // One lazily interned reference per name this file reacts to.
    static TagRef frozen("Frozen"), onFire("OnFire"), stunned("Stunned"), stickable("Stickable"), wet("Wet"),
        inWater("InWater"), launchpad("Launchpad");
    for (TagRef* ref : {&frozen, &onFire, &stunned, &stickable, &wet, &inWater, &launchpad})
        if (ref->name == name)
            return ref->get(name);
    return getTagId(name);
}

constexpr const c8* CharacterFlavoured = "GameAudio/Sfx/Munchkits/EnvironmentEffects/Flavored";
constexpr const c8* ObjectFlavoured = "GameAudio/Sfx/Tools/Sauce/EnvironmentEffects/Flavored";
constexpr const c8* FlavourRemoved = "GameAudio/Sfx/Tools/Sauce/EnvironmentEffects/FlavorRemoved";

void playOnce(const c8* event, const core::vector3df& position)
{
    if (!event || !*event || !physicsSoundHooks().playOneShot)
        return;
    PhysicsSoundRequest request;
    request.event = event;
    request.position = position;
    physicsSoundHooks().playOneShot(request);
}

// Visits direct children only; the methods called reach deeper by visiting their own children in
// turn. A physics object below a child of another kind is not reached.
template <typename Visit>
void visitPhysicsChildren(scene::ISceneNode* node, Visit visit)
{
    for (scene::ISceneNode* child : node->getChildren())
        if (auto* object = dynamic_cast<PhysicsObject*>(child))
            visit(object);
}

} // namespace

// Sauce takes hold only on an object that has a sauce map. The fire and stun sounds are started as
// kept ones, because onTagRemoved has to stop them; the others play once.
void PhysicsObject::onTagAdded(s32 tagId)
{
    if (const Sauce* sauce = sauceOf(tagId); sauce && !m_render.sauceMapPath.empty())
        applySauce(sauce->colour, true);
    if (tagId == tagIdOf("Frozen"))
        playTagSound("OnTagPlaySound_Frozen", false);
    else if (tagId == tagIdOf("OnFire"))
        playTagSound("OnTagPlaySound_OnFire", true);
    else if (tagId == tagIdOf("Stunned"))
        playTagSound("OnTagPlaySound_Stunned", true);
    else if (tagId == tagIdOf("Stickable"))
        playTagSound("OnTagPlaySound_Stuck", false);
    else if (tagId == tagIdOf("Wet"))
        playTagSound("OnTagPlaySound_Wet", false);
    else if (tagId == tagIdOf("InWater") && m_waterRipples)
        m_waterRipples->setVisible(true);
    SceneObject::onTagAdded(tagId);
}

void PhysicsObject::onTagRemoved(s32 tagId)
{
    // The look goes only if it still belongs to this sauce: with Ketchup followed by Cheese,
    // losing the Ketchup tag leaves the cheese colour in place.
    if (const Sauce* sauce = sauceOf(tagId);
        sauce && !m_render.sauceMapPath.empty() && sameColour(m_render.sauceColor, sauce->colour))
        removeSauce(true);
    if (tagId == tagIdOf("OnFire")) {
        playUntagSounds("OnUnTagStopSound_OnFire", "OnUnTagPlaySound_OnFire");
    } else if (tagId == tagIdOf("Stunned")) {
        playUntagSounds("OnUnTagStopSound_Stunned", nullptr);
    } else if (tagId == tagIdOf("Frozen")) {
        // The frost sound is not kept, so this normally finds nothing to stop.
        playUntagSounds("OnUnTagPlaySound_Frozen", nullptr);
    } else if (tagId == tagIdOf("InWater")) {
        setSoundMaterialOverride(0);
        if (m_waterRipples)
            m_waterRipples->setVisible(false);
    }
    SceneObject::onTagRemoved(tagId);
}

// Sounds stop on every call, even if the state stays the same. The rest needs a real change and is
// skipped while attributes are being read.
void PhysicsObject::onVisibilitySet(bool visible, bool changed)
{
    stopSounds();
    if (!changed || isReadingAttributes() || m_readingAttributes)
        return;
    setSoundMaterialOverride(0);
    if (m_waterRipples && hasTag(tagIdOf("InWater")))
        m_waterRipples->setVisible(visible);
}

void PhysicsObject::applySauce(const video::SColorf& colour, bool playSound)
{
    // The colour alone does not prove that the sauce is showing, because removeSauce leaves it
    // stored; only with the variant on is there nothing to do.
    if (sameColour(colour, m_render.sauceColor) && m_altShaderVariant)
        return;
    m_render.sauceColor = colour;
    // Children are coloured silently, so one spray makes one sound however many parts the object
    // has.
    visitPhysicsChildren(this, [&](PhysicsObject* child) { child->applySauce(colour, false); });
    if (playSound && !isReadingAttributes())
        playOnce(isCharacter() ? CharacterFlavoured : ObjectFlavoured, getAbsolutePosition());
    setAltShaderVariant(true);
}

void PhysicsObject::removeSauce(bool playSound)
{
    if (!m_altShaderVariant)
        return;
    visitPhysicsChildren(this, [](PhysicsObject* child) { child->removeSauce(false); });
    // A launch pad keeps its sauce look quiet: it is cleaned every time something lands.
    if (playSound && !isReadingAttributes() && (isCharacter() || !hasTag(tagIdOf("Launchpad"))))
        playOnce(FlavourRemoved, getAbsolutePosition());
    setAltShaderVariant(false);
}

// The flag is set before the rebuild calls, so that they run against the new state. Children
// already switched by applySauce or removeSauce return at once.
void PhysicsObject::setAltShaderVariant(bool on)
{
    if (m_altShaderVariant == on)
        return;
    m_altShaderVariant = on;
    refreshHighlightColor();
    updateMaterials(true);
    applySauceLayers();
    visitPhysicsChildren(this, [on](PhysicsObject* child) { child->setAltShaderVariant(on); });
}

void PhysicsObject::finishReadingGameplay()
{
    createLiquidTriggers();
    // Only a running level: a baked or edited level would write the ripple object out.
    if (runMode())
        createWaterRipples();
    if (m_render.sauceMapPath.empty())
        return;
    const Sauce* carried = nullptr;
    // There is no break, so of several sauces the last in the table wins: Ketchup and Cheese
    // together give Cheese. It is applied silently, as the sauce was there before loading and was
    // not just sprayed.
    for (Sauce& sauce : sauces())
        if (hasTag(sauce.tag.get(sauce.tag.name.c_str())))
            carried = &sauce;
    if (carried)
        applySauce(carried->colour, false);
}

// Returns -1 without a data object or key, 0 if the key is found nowhere and 1 if it is found.
// value is emptied first, so a caller may test it alone; an attribute on the data object counts as
// found even when its text is empty.
s32 PhysicsObject::readClassSoundKey(const c8* key, core::stringc& value)
{
    value = "";
    auto* data = dynamic_cast<DataObject*>(getDataObject());
    if (!data || !key)
        return -1;
    // The data object's own attribute first, else its copy of the definition.
    if (const PropertyRef own = data->getAttribute(key)) {
        value = own.getString();
        return 1;
    }
    io::IAttributes* definition = data->getDefinitionCopy();
    if (!definition || !definition->existsAttribute(key))
        return 0;
    value = definition->getAttributeAsString(key);
    return 1;
}

// A kept sound is not started while one for the same event is held, and can depend on a second
// tag. Hidden objects start nothing.
void PhysicsObject::playTagSound(const c8* key, bool kept)
{
    core::stringc event;
    if (readClassSoundKey(key, event) < 0 || !isVisible() || event.empty())
        return;
    if (!kept) {
        playOnce(event.c_str(), getAbsolutePosition());
        return;
    }
    if (hasSoundContaining(event.c_str()))
        return;
    // The condition sits beside the sound: OnTagPlaySound_OnFire is limited by
    // OnTagPlaySound_OnFire_RequiredTag. An empty or absent value means no condition.
    core::stringc requiredKey(key);
    requiredKey += "_RequiredTag";
    core::stringc required;
    readClassSoundKey(requiredKey.c_str(), required);
    if (!required.empty() && !hasTag(getTagId(required.c_str())))
        return;
    const PhysicsSoundHooks& hooks = physicsSoundHooks();
    if (!hooks.playKept)
        return;
    // An id of 0 means that no sound was started, so there is nothing to keep.
    if (const std::uint64_t id = hooks.playKept(event.c_str(), getAbsolutePosition()))
        m_keptSounds.push_back(id);
}

// Either key may be null to skip its half. The old sound is stopped before the closing one is
// played, so the two do not overlap.
void PhysicsObject::playUntagSounds(const c8* stopKey, const c8* playKey)
{
    if (!getDataObject())
        return;
    core::stringc event;
    if (stopKey && readClassSoundKey(stopKey, event) > 0 && !event.empty())
        stopSoundsContaining(event.c_str());
    if (playKey && readClassSoundKey(playKey, event) > 0 && !event.empty())
        playOnce(event.c_str(), getAbsolutePosition());
}

// Copies the maps and the colour but not m_altShaderVariant, so the target stays in whichever
// variant it was.
void PhysicsObject::copySauceTo(PhysicsObject& target) const
{
    target.m_render.sauceMapPath = m_render.sauceMapPath;
    target.m_render.sauceMapPath2 = m_render.sauceMapPath2;
    target.m_render.sauceColor = m_render.sauceColor;
    target.applySauceLayers();
}
