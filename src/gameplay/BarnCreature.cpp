// A class instance that holds one creature turned into a display of a donated creature: the
// definition's look, profile, size and walk, its idle and walk animations, wandering, and a
// short timer that sets the lid object onto the creature's lid joints.
#include "animators/TimedAnimator.h"
#include "characters/BehaviorSettings.h"
#include "characters/CharacterBehaviorObject.h"
#include "characters/CharacterProfile.h"
#include "content/scene/DefinitionCache.h"
#include "core/Callback.h"
#include "core/Random.h"
#include "core/attributes/AttributeSet.h"
#include "core/log/Log.h"
#include "core/util/FileUtils.h"
#include "gameplay/CreatureDisplays.h"
#include "gameplay/CustomLogicAction.h"
#include "gameplay/MunchkitsObject.h"
#include "gameplay/PlayerAccess.h"
#include "levels/SaveFile.h"
#include "levels/SaveManager.h"
#include "scene/ClassObject.h"
#include "scene/ObjectReference.h"
#include "scene/SceneObjectTypes.h"
#include "scene/SceneSearch.h"
#include "scene/VariableObject.h"
#include "sound/SoundObject.h"
#include "triggers/Expression.h"

#include <IAnimatedMeshSceneNode.h>
#include <IAttributes.h>
#include <ISkinnedMesh.h>

#include <algorithm>
#include <cstdint>

using namespace irr;

namespace {

constexpr s32 kLidAnimatorId = -100;
constexpr s32 kLidObjectId = 3002;
constexpr f32 kDefaultBarnWalkSpeed = 3.f;
constexpr const c8* kBarnParameter = "IsBarn";
constexpr const c8* kBarnVariableReference = "8002";
// Listed by preference: firstAnimation() returns the first name the profile has, so an animation
// made for the barn wins over the general ones.
constexpr const c8* kIdleNames[] = {"BarnIdle", "Idle", "StoppedDefault", "DefaultIdle", "SurfaceIdle"};
constexpr const c8* kWalkNames[] = {"Walk", "Walking", "WalkingDefault", "DefaultWalk", "SurfaceWalk"};
// Character state kinds of the state animations.
constexpr s32 kWalkingKind = 0;
constexpr s32 kStoppedKind = 1;

core::stringc textAttribute(io::IAttributes* attributes, const c8* name)
{
    // A missing attribute reads as empty text, which the callers treat as "leave this setting
    // alone".
    return attributes->existsAttribute(name) ? attributes->getAttributeAsString(name) : core::stringc();
}

// The first of the names the profile has, else empty.
template <std::size_t N>
core::stringc firstAnimation(const CharacterProfile& profile, const c8* const (&names)[N])
{
    for (const c8* name : names)
        if (profile.findAnimation(name))
            return name;
    return {};
}

// Tries the known names, then the first animation whose name contains "Idle", then the profile's
// default. The result is empty if none of them matches, and the caller then keeps the idle the
// creature has.
core::stringc chooseIdle(const CharacterProfile& profile)
{
    core::stringc idle = firstAnimation(profile, kIdleNames);
    if (!idle.empty())
        return idle;
    // find() gives -1 for no match and 0 for a match at the very start, hence the test against
    // zero.
    for (const auto& entry : profile.getAnimations())
        if (entry.first.find("Idle") >= 0)
            return entry.first;
    // The default animation is known only by pointer, while the state animations are set by name,
    // so its entry is searched for to get the name.
    for (const auto& entry : profile.getAnimations())
        if (entry.second.get() == profile.getDefaultAnimation())
            return entry.first;
    return {};
}

// At the end of the lid timer the lid object sits at the average of the creature's lid joints
// (those with position keys); without such joints it stays where it is.
void placeLid(TimedAnimator* timer)
{
    // The creature is found through the node the timer hangs on. A cancelled timer also ends up
    // here and must not move the lid.
    auto* creature = timer ? dynamic_cast<MunchkitsObject*>(timer->getOwnerNode()) : nullptr;
    if (!creature || timer->isCancelled())
        return;
    ObjectReference lidReference;
    lidReference.parse(core::stringc(kLidObjectId).c_str());
    SceneObject* lid = resolveObjectReferenceQuiet(creature, lidReference, 0);
    scene::ISceneNode* meshNode = creature->getMeshNode();
    // The type tests here and on the mesh below guard the static_casts that follow them.
    if (!lid || !meshNode || meshNode->getType() != scene::ESNT_ANIMATED_MESH)
        return;
    auto* animated = static_cast<scene::IAnimatedMeshSceneNode*>(meshNode);
    scene::IAnimatedMesh* mesh = animated->getMesh();
    if (!mesh || mesh->getMeshType() != scene::EAMT_SKINNED)
        return;
    auto* skinned = static_cast<scene::ISkinnedMesh*>(mesh);
    const core::array<scene::ISkinnedMesh::SJoint*>& joints = skinned->getAllJoints();
    core::vector3df sum;
    u32 count = 0;
    for (u32 i = 0; i < joints.size(); ++i) {
        // The name test is case-sensitive: "LidLeft" counts, "lid" does not. The joint's index is
        // also used to fetch its bone, so skipped joints must still advance i.
        if (!joints[i] || joints[i]->Name.find("Lid") < 0 || joints[i]->PositionKeys.empty())
            continue;
        if (scene::IBoneSceneNode* bone = animated->getJointNode(i)) {
            sum += bone->getAbsolutePosition();
            ++count;
        }
    }
    // The sum and the count grow together, so the division gives the mean: bones at heights 2 and
    // 4 put the lid at 3. A count of zero would divide by zero.
    if (count > 0)
        lid->setWorldPosition(sum / static_cast<f32>(count));
}

} // namespace

// Rebuilds the creature inside the display in a fixed order: profile, mesh and animation source,
// textures, speed and scale, then animations, behaviour and the lid timer. Later steps read what
// earlier ones set, above all the profile. A display that holds no creature, or one without
// definition attributes, is recorded but otherwise left as it is.
void becomeBarnCreature(ClassObject* display, const char* definitionPath, bool keepInScene)
{
    if (!display)
        return;
    recordCreatureDisplay(display, definitionPath, keepInScene);
    auto* creature =
        static_cast<MunchkitsObject*>(sceneObjectCast(findSceneNodeByType(display, SOT_MUNCHKITS), SOT_MUNCHKITS));
    if (!creature || !creature->getDefinitionAttributes())
        return;

    display->setVisible(true);
    display->setDefinitionOverridePath(definitionPath);
    // The display's look is the level's, not the save's.
    display->setShouldStoreAttributes(false);
    display->addTags("DonatedZorbs");
    creature->stopSounds();

    // The new definition's attributes: from the cache by path, else what the creature holds.
    DefinitionCache* definitions = playerDefinitions();
    // A null path, an absent cache and an unknown definition all end in the same fallback, the
    // creature's own attributes, so the pointer below is not null.
    Definition* definition = definitions && definitionPath ? definitions->get(definitionPath) : nullptr;
    io::IAttributes* attributes =
        definition && definition->attributes ? definition->attributes : creature->getDefinitionAttributes();
    const c8* source = definitionPath ? definitionPath : "a barn creature";

    // The profile is set before the animation path and the idle and walk names are chosen, since
    // both are read from it.
    const core::stringc profilePath = textAttribute(attributes, "CharacterProfilePath");
    if (!profilePath.empty())
        creature->setProfile(profilePath.c_str());
    core::stringc animationPath = textAttribute(attributes, "UseAnimMeshPath");
    if (animationPath.empty() && creature->getProfile())
        animationPath = creature->getProfile()->getBaseAnimationPath();
    const core::stringc meshPath = textAttribute(attributes, "InventoryMeshPath");
    // The animation source is changed only together with the mesh: if the mesh path is empty or
    // refused, both stay as they were. Each path is checked separately, so a refused animation
    // path still lets the new mesh through.
    if (!meshPath.empty() && isAllowedContentPath(meshPath.c_str(), source, "InventoryMeshPath")) {
        creature->setMeshFileName(meshPath.c_str());
        if (isAllowedContentPath(animationPath.c_str(), source, "UseAnimationFrom"))
            creature->setUseAnimationFrom(animationPath.c_str());
        scene::ISceneNode* meshNode = creature->getMeshNode();
        // Holds the new mesh to frames 1 to 2 for now; the same range is set on the creature
        // further down.
        if (meshNode && meshNode->getType() == scene::ESNT_ANIMATED_MESH)
            static_cast<scene::IAnimatedMeshSceneNode*>(meshNode)->setFrameLoop(1, 2);
    }
    // The sauce map first, so that the texture reload below takes it in.
    const core::stringc sauceMap = textAttribute(attributes, "SauceMapPath");
    if (!sauceMap.empty() && isAllowedContentPath(sauceMap.c_str(), source, "SauceMapPath"))
        if (PropertyRef sauce = creature->getAttribute("SauceMapPath"))
            sauce.setString(sauceMap.c_str());
    const core::stringc textureOverride = textAttribute(attributes, "TextureOverride");
    if (!textureOverride.empty())
        creature->reloadMaterialTextures(textureOverride.c_str(), true);
    creature->updateHasTransparency();
    const f32 walkSpeed = attributes->existsAttribute("BarnWalkSpeed")
                              ? attributes->getAttributeAsFloat("BarnWalkSpeed")
                              : kDefaultBarnWalkSpeed;
    // The value comes from content data, so NaN or infinity is ignored and the creature keeps its
    // former speed.
    if (std::isfinite(walkSpeed))
        creature->setWalkSpeed(walkSpeed);
    core::vector3df scale(1.f, 1.f, 1.f);
    if (attributes->existsAttribute("Scale"))
        scale = attributes->getAttributeAsVector3d("Scale");
    // Read second so that it wins: a "Scale" of 2 with a "BarnScale" of 0.5 gives 0.5. With
    // neither, the creature goes back to 1, whatever size it had before.
    if (attributes->existsAttribute("BarnScale"))
        scale = attributes->getAttributeAsVector3d("BarnScale");
    // One component that is not finite rejects the whole vector. The mesh offset is applied again
    // only after a new scale has been set.
    if (std::isfinite(scale.X) && std::isfinite(scale.Y) && std::isfinite(scale.Z)) {
        creature->setScale(scale);
        creature->applyMeshOffset();
    }
    // With culling off, both sides of each triangle are drawn, so surfaces seen from behind do not
    // vanish.
    if (scene::ISceneNode* meshNode = creature->getMeshNode())
        meshNode->setMaterialFlag(video::EMF_BACK_FACE_CULLING, false);

    core::stringc idle;
    core::stringc walk;
    if (const std::shared_ptr<CharacterProfile>& profile = creature->getProfile()) {
        idle = chooseIdle(*profile);
        // A profile with "BarnIdle" but no "BarnWalk" gets no walk at all, even if it has an
        // ordinary one, and so stays in place. The general walk names are tried only for profiles
        // with neither barn animation.
        if (profile->findAnimation("BarnWalk"))
            walk = "BarnWalk";
        else if (!profile->findAnimation("BarnIdle"))
            walk = firstAnimation(*profile, kWalkNames);
    }
    if (!idle.empty())
        creature->setStateAnimation(kStoppedKind, idle.c_str(), false);
    // The creature's cries and voice sound as in the barn while the level's barn variable says so.
    for (SceneObject* voice : {creature->getReactionSound(), creature->getVoiceSound()})
        if (auto* sound = static_cast<SoundObject*>(sceneObjectCast(voice, SOT_SOUND)))
            sound->setParameterFromVariable(kBarnParameter, kBarnVariableReference, true);
    if (!walk.empty())
        creature->setStateAnimation(kWalkingKind, walk.c_str(), false);
    // This behaviour keeps animation names in its own settings, so the chosen names are written
    // there as well as into the creature's state animations. Empty choices leave its names alone.
    if (auto* wander = dynamic_cast<CharacterBehaviorObject*>(creature->findBehavior("Wander"))) {
        if (!walk.empty())
            wander->getSettings().animationNames[BAS_WALKING] = walk;
        if (!idle.empty())
            wander->getSettings().animationNames[BAS_STOPPED] = idle;
    }

    creature->setBehavior(creature->findBehavior("InScene"));
    // Only a creature with a walk animation may wander; without one it would move without a
    // matching animation. The caller can also hold it in place with keepInScene.
    if (walk.empty() || keepInScene)
        creature->setBehavior(creature->findBehavior("InScene"));
    else
        creature->setBehavior(creature->findBehavior("Wander"));

    creature->setStartFrame(1);
    creature->setEndFrame(2);
    // The state the creature is in now gets its animation set once more, after the frame range and
    // behaviour have changed. A state without an animation name is left as it is.
    const s32 state = creature->getCurrentStateId();
    const core::stringc current = creature->getStateAnimationName(state);
    if (!current.empty())
        creature->setStateAnimation(state, current.c_str(), true);
    creature->animateSkeleton(true);
    updateAbsolutePositionTree(creature);

    auto* lidTimer = new TimedAnimator(creature, 1.f, kLidAnimatorId);
    // The lid joints are read when the timer stops, not here, so the new mesh and animations have
    // been in place for a while by then. The handler and flags are set before the timer is
    // attached, so it is complete when it starts to run.
    lidTimer->stopped.addHandler(Callback<TimedAnimator*>(&placeLid));
    lidTimer->setRemoveWhenFinished(true);
    lidTimer->setEnabled(true);
    creature->addAnimator(lidTimer);
    // Gives up the reference that new created. The creature's animator list holds its own, so the
    // timer lives on until it is removed there.
    lidTimer->drop();
}

void CustomLogicAction::transformClassObject(SceneObject* context)
{
    std::vector<SceneObject*> matches;
    collectExpressionMatches(context ? context : getOwner(), m_tagTargets.c_str(), matches, true);
    ClassObject* chosen = nullptr;
    for (SceneObject* match : matches) {
        auto* classObject = dynamic_cast<ClassObject*>(match);
        if (!classObject)
            continue;
        // The first hidden display is taken; if all are visible, the last one in the list is
        // reused. With A visible, B hidden and C visible, B is chosen; with only A and C, it is C.
        // A filled display becomes visible, so repeated calls move on to the next hidden one.
        chosen = classObject;
        if (!classObject->isVisible())
            break;
    }
    // The search above can fall back to the owner, but the variable is resolved from the context,
    // so without one nothing is changed.
    if (!context || !chosen)
        return;
    auto* variable = static_cast<VariableObject*>(resolveObjectReference(context, m_triggerRef, SOT_VARIABLE));
    if (!variable)
        return;
    const core::stringc path(variable->getValueText());
    if (!path.empty())
        becomeBarnCreature(chosen, path.c_str(), false);
}

void CustomLogicAction::cycleBarnCreatures()
{
    SaveManager* saves = playerSaves();
    DefinitionCache* definitions = playerDefinitions();
    AttributeSet* barn = saves ? saves->getCategory(SC_BarnInventory) : nullptr;
    if (!barn || !definitions)
        return;
    // Displays are searched for without a context object. The expression, not the class, selects
    // them, so the matches may include objects that are not class objects.
    std::vector<SceneObject*> displays;
    collectExpressionMatches(nullptr, "@#DonateZorbs", displays, true);
    if (displays.empty())
        return;

    // The creatures with their counts; a draw takes one of the remaining copies at random, so
    // each display has the odds of a shuffled list of every copy, and a huge count in an
    // edited save costs nothing.
    struct Entry
    {
        core::stringc name;
        std::uint64_t left;
    };
    std::vector<Entry> entries;
    std::uint64_t total = 0;
    for (u32 i = 0; i < barn->getAttributeCount(); ++i) {
        const core::stringc name = barn->getAttributeName(static_cast<s32>(i));
        const s32 count = barn->getAttributeAsInt(static_cast<s32>(i));
        // Zero and negative counts must go before the cast to unsigned, where -1 would become a
        // huge number of copies. Names without "/Bugs/" are other entries of the category.
        if (count <= 0 || name.find("/Bugs/") < 0)
            continue;
        if (!isAllowedContentPath(name.c_str(), "the save's \"BarnInventory\"", "creature"))
            continue;
        // Names without a definition are dropped before they count towards the total, so no
        // display wastes its draw on one.
        if (!definitions->getByName(name.c_str()))
            continue;
        entries.push_back({name, static_cast<std::uint64_t>(count)});
        // Summed in 64 bits, since a few entries near the 32-bit limit would already overflow a
        // 32-bit total. The total must stay equal to the sum of all left values, as the draw below
        // depends on it.
        total += static_cast<std::uint64_t>(count);
    }
    // Stops when either the displays or the copies run out. With three copies and five displays,
    // the last two keep their present look.
    for (std::size_t i = 0; i < displays.size() && total > 0; ++i) {
        // A draw in [0, total) from the generator's 32 bits and a second word for large totals.
        const std::uint64_t wide = (static_cast<std::uint64_t>(randomNext()) << 32) | randomNext();
        std::uint64_t pick = wide % total;
        Entry* drawn = nullptr;
        for (Entry& entry : entries) {
            // The entries lie end to end on one number line. With 2 and 1 copies left, a pick of 0
            // or 1 takes the first; a pick of 2 becomes 0 after the subtraction and takes the
            // second. An entry with nothing left can never match, since no unsigned pick is below
            // zero.
            if (pick < entry.left) {
                drawn = &entry;
                break;
            }
            pick -= entry.left;
        }
        if (!drawn)
            break;
        // Both go down together to keep the sum true for the next draw. These are local copies, so
        // the counts in the save are not changed.
        --drawn->left;
        --total;
        // A match that is not a class object has still used up its copy by now.
        if (auto* display = dynamic_cast<ClassObject*>(displays[i]))
            becomeBarnCreature(display, drawn->name.c_str(), false);
    }
}
