/*
 * Gives a creature its life cycle around the base character: set-up after loading, capture and
 * respawn state, cloning, saving, blinking and footsteps. postLoadSetup ties the creature to
 * variables held by its owning class, reads its definition and decides whether it is present or
 * still away after a capture. The times read there and the TimeOfCapture variable settle that
 * choice, and setVisible carries it out and silences the creature. Footsteps turn an animation
 * event into a print, a sound and a dust puff, sharing one dust counter among all creatures.
 */
#include "gameplay/MunchkitsObject.h"

#include "core/Random.h"
#include "core/RunState.h"
#include "core/util/FileUtils.h"
#include "gameplay/GameplayTypes.h"
#include "gameplay/PlayerServices.h"
#include "gui/ScreenManager.h"
#include "levels/LevelInfo.h"
#include "levels/LevelManager.h"
#include "navigation/NavMeshObject.h"
#include "scene/AttributeFilter.h"
#include "scene/AttributeWriteFlags.h"
#include "scene/ClassObject.h"
#include "scene/PropertyBinder.h"
#include "scene/SceneLog.h"
#include "scene/SceneObjectFactory.h"
#include "scene/SceneSearch.h"
#include "scene/Tags.h"
#include "scene/VariableObject.h"
#include "sound/SoundObject.h"
#include "triggers/ClassVariables.h"
#include "triggers/Expression.h"
#include "visuals/ParticleObject.h"
#include "visuals/ParticleSystemNode.h"

#include <IAnimatedMeshSceneNode.h>
#include <IAttributes.h>
#include <IBoneSceneNode.h>
#include <ICameraSceneNode.h>
#include <IFileSystem.h>
#include <ISceneManager.h>
#include <ITimer.h>
#include <IVideoDriver.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

using namespace irr;

namespace {

// A creature's prints stay five seconds before they fade.
constexpr float kFootprintLifetime = 5.0f;

// Indexed by StatusTag, so the order here has to match that enum.
const c8* const kStatusTagNames[MunchkitsObject::StatusTagCount] = {"Hidden",      "CaughtBug", "Stunned", "Vulnerable",
                                                                    "Uncatchable", "Giant",     "Boss",    "Flying"};

// Dust puffs since the last footstep sound of any creature.
s32 g_footstepDust = 0;

} // namespace

// Has to run before the factory can make nodes of this type.
void registerMunchkitsType() { registerSceneObjectClass(SOT_MUNCHKITS, &createMunchkitsObject); }

scene::ISceneNode* createMunchkitsObject(scene::ISceneNode* parent, scene::ISceneManager* manager)
{
    return new MunchkitsObject(parent, manager, -1, SOT_MUNCHKITS);
}

MunchkitsObject* asMunchkits(scene::ISceneNode* node)
{
    return static_cast<MunchkitsObject*>(sceneObjectCast(node, SOT_MUNCHKITS));
}

// The marker is built just while the runtime is active. Elsewhere its nodes may be absent, which
// is why the marker code checks each one for null.
MunchkitsObject::MunchkitsObject(scene::ISceneNode* parent, scene::ISceneManager* manager, s32 id, s32 typeId)
    : CharacterObject(parent, manager, id, typeId), m_shelterExpression(std::make_unique<Expression>()),
      m_spawnGateReference("669")
{
    // Tag names are looked up once here, so hasStatusTag compares plain ids afterwards.
    for (s32 i = 0; i < StatusTagCount; ++i)
        m_statusTags[i] = getTagId(kStatusTagNames[i]);
    m_footstepDecalPath = kFootprintTexture;
    m_footstepDecalScale = kFootprintScale;
    if (runState().runtimeActive)
        m_marker.build(*this);
}

MunchkitsObject::~MunchkitsObject()
{
    // A shown path is switched off, unless the whole level is going anyway.
    LevelManager* levels = levelInfoManager();
    // Without a level manager nothing is switched off either.
    if (levels && !levels->isUnloading() && m_isPathVisible) {
        m_isPathVisible = false;
        hideShownPath();
    }
}

const PropertyTable& MunchkitsObject::properties()
{
    using S = MunchkitsObject;
    // Built on the first call and shared by all creatures, on top of the character's own table.
    // IsPursued can be read, but writes to it are ignored.
    static const PropertyTable table = makePropertyTable<S>(&CharacterObject::properties(), [](auto& t) {
        t.add("QueuedEmojiPath", &S::getQueuedEmojiPath, &S::setQueuedEmojiPath).as(PVK_PATH);
        t.add("ForceRespawn", &S::getForceRespawn, &S::setForceRespawn);
        t.add("IsCaptured", &S::isCaptured, &S::setCaptured);
        t.add("IsPursued", &S::getIsPursued, &S::ignoreBoolWrite);
        t.add("IsPathVisible", &S::isPathVisible, &S::setPathVisible);
        t.add("OnSpawnTriggerID", &S::m_onSpawnTrigger);
        t.add("OnCaptureTriggerID", &S::m_onCaptureTrigger);
        t.add("InvisibleFarAway", &S::m_invisibleFarAway);
    });
    return table;
}

scene::ISceneNode* MunchkitsObject::clone(scene::ISceneNode* newParent, scene::ISceneManager* newManager)
{
    // A missing parent or manager is taken from the original, so newParent stays null just when
    // the original has no parent itself.
    if (!newParent)
        newParent = Parent;
    if (!newManager)
        newManager = SceneManager;
    auto* copy = new MunchkitsObject(newParent, newManager, ID, SOT_MUNCHKITS);
    copyForClone(copy, newParent);
    // The FightPartner variable belongs to the creature that made it: the copy makes its own
    // in its post-load set-up.
    for (scene::ISceneNode* child : copy->getChildren()) {
        auto* variable = dynamic_cast<VariableObject*>(child);
        if (variable && std::strcmp(variable->getName(), "FightPartner") == 0) {
            variable->remove();
            // Removing a child changes the list being walked, so the loop must end here.
            break;
        }
    }
    // The copied reference must not lead back to the original's variable; postLoadSetup fills it
    // in again.
    copy->m_fightPartnerVariable.reset();
    // A parent holds the copy; without one the caller owns the creation reference.
    if (newParent)
        copy->drop();
    return copy;
}

void MunchkitsObject::setVisible(bool visible)
{
    // Acts on the change from visible to hidden; hiding an already hidden creature stops nothing
    // again.
    if (isVisible() && !visible) {
        stopSounds();
        if (auto* reaction = dynamic_cast<SoundObject*>(getReactionSound()))
            reaction->stop(false);
        // The class's sounds stop with the creature (the walk copes with a sound that removes
        // itself when stopped).
        if (ClassObject* owner = getCreatureClass())
            forEachSceneNodeCopy(
                [](scene::ISceneNode* node, int) {
                    if (auto* sound = dynamic_cast<SoundObject*>(node); sound && sound->isPlaying())
                        sound->stop(false);
                },
                owner);
        // A creature that is not showing cannot stay marked as within the net's reach.
        m_netReachable = false;
    }
    CharacterObject::setVisible(visible);
}

void MunchkitsObject::setParentVisible(bool visible)
{
    // The path is taken down when the parent's visibility really changes, not on a repeated call.
    if (!visible && visible != isParentVisible())
        hideShownPath();
    CharacterObject::setParentVisible(visible);
}

void MunchkitsObject::clearContacts()
{
    // Also refreshes the camera distance that scaleMarkerByDistance uses; it is 0 without a
    // camera.
    const scene::ICameraSceneNode* camera = SceneManager ? SceneManager->getActiveCamera() : nullptr;
    m_cameraDistance = camera ? getAbsolutePosition().getDistanceFrom(camera->getAbsolutePosition()) : 0.0f;
    CharacterObject::clearContacts();
}

void MunchkitsObject::completeSetup()
{
    // The physics object's set-up, then the creature's post-load set-up, which runs the
    // character's first.
    PhysicsObject::completeSetup();
    postLoadSetup();
}

// The order matters: the definition is read before the tutorial override, and the spawn time is
// worked out from the final timers before presence is decided.
void MunchkitsObject::postLoadSetup()
{
    CharacterObject::postLoadSetup();
    if (!runState().runtimeActive)
        return;
    LevelManager* levels = levelInfoManager();
    ClassObject* owner = getCreatureClass();

    if (owner) {
        // The owner's variables are gathered before the lookup, so an existing FightPartner is
        // reused instead of a second one being made.
        owner->findHeldVariables(false);
        VariableObject* partner = owner->findVariable("FightPartner");
        if (!partner) {
            partner = new VariableObject(this, SceneManager, -1);
            partner->setValueText("");
            partner->setValueText("0");
            partner->setIsDebugObject(true);
            if (levels)
                levels->addSpawnedObject(partner, kFightPartnerFirstId);
            partner->setName("FightPartner");
            partner->addTags("FightPartner");
            owner->getRegistry().addObject(partner);
            // The parent holds the new variable, so the creation reference can go.
            partner->drop();
        } else {
            partner->addTags("FightPartner");
        }
        m_fightPartnerVariable.set(partner);
    }

    m_closestUnoccupiedShelterVariable.set(findVariableByName("ClosestUnoccupiedShelter", this));
    m_closestShelterVariable.set(findVariableByName("ClosestShelter", this));

    readDefinition();

    m_timeOfCaptureVariable.set(owner ? findVariableObject(owner, "TimeOfCapture") : nullptr);

    // Overrides what the definition gave: with both times negative, the check below treats a
    // caught creature as gone for good.
    if (levels && levels->isTutorialLevel()) {
        m_respawnTimer = -1.0f;
        m_respawnTimeOfDay = -1.0f;
        m_respawnOnlyAfterPoof = true;
    }

    computeSpawnTime();

    if (const LevelInfo* info = LevelInfo::getCurrent()) {
        const s32 minutes = info->getRunningTimeInMinutes();
        // Both times have to be negative; either one at zero or above means this test does not
        // rule out a return.
        const bool neverReturns = m_respawnTimer < 0.0f && m_respawnTimeOfDay < 0.0f;
        const bool caughtForGood = neverReturns && getTimeOfCapture() > 0;
        // A negative spawn time means no wait. With a spawn time of 500 the creature is kept away
        // at minute 480 and is back from minute 500 on.
        const bool notYetBack = m_spawnTime >= 0 && minutes < m_spawnTime;
        if (caughtForGood || notYetBack) {
            setVisible(false);
            m_forceRespawn = false;
            m_isCaptured = true;
            m_netReachable = false;
        } else if (VariableObject* time = getTimeOfCaptureVariable()) {
            // Zero is also what getTimeOfCapture gives for a creature without a capture, so a
            // returned one starts afresh.
            time->setValue(0.0f);
        }
    }

    // A creature still away was hidden above and does not fire its spawn trigger.
    if (isVisible())
        runSpawnTrigger();
}

// Fills in the respawn times and preloads the sticker. Without definition attributes, the existing
// values stay.
void MunchkitsObject::readDefinition()
{
    io::IAttributes* data = getDefinitionAttributes();
    if (!data)
        return;
    // A key that is not a finite number counts as absent (and is reported).
    auto finiteKey = [&](const c8* key, float& out) {
        if (!data->existsAttribute(key))
            return false;
        const float value = data->getAttributeAsFloat(key);
        if (!acceptFiniteAttribute(this, key, value))
            return false;
        out = value;
        return true;
    };
    float value = 0.0f;
    // The timer wins: the time of day is read just when the timer key is absent or refused.
    if (finiteKey("RespawnTimerInSeconds", value))
        m_respawnTimer = value;
    else if (finiteKey("RespawnTimeOfDayInMinutes", value))
        m_respawnTimeOfDay = value;

    // The capture card shows the sticker's large version: loaded now so that it is there.
    std::string sticker = data->getAttributeAsString("StickerPath").c_str();
    if (sticker.empty())
        return;
    // The search resumes 12 characters on, past the inserted text; otherwise it would find the new
    // ending again and never finish. "bee.dds" becomes "bee_256x256.dds".
    for (std::size_t at = sticker.find(".dds"); at != std::string::npos; at = sticker.find(".dds", at + 12))
        sticker.replace(at, 4, "_256x256.dds");
    // A refused path is remembered, so reading the definition again does not check it a second
    // time.
    if (m_refusedStickerPath == sticker.c_str())
        return;
    const core::stringc definition = getDefinitionPath();
    if (!isAllowedContentPath(sticker.c_str(), definition.c_str(), "StickerPath")) {
        m_refusedStickerPath = sticker.c_str();
        return;
    }
    // The result is not kept, because the driver caches textures by name and a later request finds
    // it loaded.
    if (video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : nullptr)
        driver->getTexture(sticker.c_str());
}

// A reset that was not automatic leaves the creature alone. An automatic one poofs it first, then
// hides it, which also stops its sounds.
void MunchkitsObject::onObjectReset(bool automatic)
{
    if (!automatic)
        return;
    logWithObject("Setting bug as poofed because it fell through the world.", this);
    poof();
    setVisible(false);
}

void MunchkitsObject::fitCaptureVolume()
{
    if (!m_captureVolumePending || !runState().runtimeActive)
        return;
    // Cleared before the search, so a creature without a capture volume does not look for one
    // again on each call.
    m_captureVolumePending = false;
    SceneObject* volume = findObjectByIdFromQuiet(this, kCaptureVolumeId, SOT_PHYSICS);
    m_captureVolume.set(volume);
    if (!volume || !SceneManager)
        return;
    const core::vector3df e = getBoundingBox().getExtent() * getAbsoluteTransformation().getScale();
    const core::vector3df& m = getControllerExtents();
    const core::vector3df& o = getMeshOffset();
    // The larger of controller and mesh size is taken per axis, plus twice the mesh offset because
    // the volume is centred and must reach the shifted side. A controller width of 4, a mesh width
    // of 5 and an offset of 0.5 give (5 + 1) * 1.2 = 7.2. Height gets no extra fifth.
    const core::vector3df scale((std::max(m.X, e.X) + 2.0f * std::fabs(o.X)) * 1.2f,
                                std::max(m.Y, e.Y) + 2.0f * std::fabs(o.Y),
                                (std::max(m.Z, e.Z) + 2.0f * std::fabs(o.Z)) * 1.2f);
    // The scale goes in through the volume's own attributes, so its normal loading code handles
    // the new size. The other values are read back as they were written.
    io::IAttributes* set = SceneManager->getFileSystem()->createEmptyAttributes(SceneManager->getVideoDriver());
    volume->serializeAttributes(set);
    if (set->existsAttribute("Scale"))
        set->setAttribute("Scale", scale);
    else
        set->addVector3d("Scale", scale);
    volume->deserializeAttributes(set);
    // The attribute set came from a create call, so its reference is released here.
    set->drop();
}

void MunchkitsObject::chooseAttributesToWrite(AttributeFilter& filter, io::SAttributeReadWriteOptions* options) const
{
    CharacterObject::chooseAttributesToWrite(filter, options);
    // The creature's run-time state never goes into a file, a save included.
    filter.skip("ForceRespawn");
    filter.skip("IsCaptured");
    filter.skip("IsPursued");
    filter.skip("IsPathVisible");
    // False is left out of files, except for the editor.
    if (!m_invisibleFarAway && !hasWriteFlag(options, io::EARWF_FOR_EDITOR))
        filter.skip("InvisibleFarAway");
}

void MunchkitsObject::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    CharacterObject::serializeAttributes(out, options);
}

void MunchkitsObject::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    CharacterObject::deserializeAttributes(in, options);
    // Run-time state from before the load would mislead the marker code: showEmoji compares
    // against this path, and showBehaviorEmoji looks at the current behaviour.
    m_markerPath = "";
    m_currentBehavior.reset();
}

void MunchkitsObject::setWalkSpeed(float speed)
{
    // The boost is kept relative to the walking speed. A negative speed walks at its size,
    // so it scales the boost by its size too (its sign would flip the boost).
    const float walk = m_walkSpeed;
    // Zero and non-finite speeds leave the boost as it is, since they would make the ratio
    // useless. Going from 2 to 4 with a boost of 0.5 gives 0.25, so walk speed times boost stays
    // at 1. The old speed has to be read before the base class replaces it.
    if (std::isfinite(speed) && speed != walk && speed != 0.0f && walk != 0.0f)
        m_flightBoost /= std::fabs(speed) / std::fabs(walk);
    CharacterObject::setWalkSpeed(speed);
}

// The boost is a fraction on top of the walking speed: 0.25 makes it 1.25 times as fast.
float MunchkitsObject::getWalkSpeed() const { return CharacterObject::getWalkSpeed() * (1.0f + m_flightBoost); }

// Plays a blink by scaling the lid joints, then waits a random time before the next. The mesh is
// left alone between blinks.
void MunchkitsObject::updateEyelidJoints()
{
    const s32 frame = static_cast<s32>(m_blinkClock * 30.0f);
    // The clock runs at 30 frames a second and the blink covers frames 0 to 5, a fifth of a
    // second. Frames 1 to 3 are shut, 0 and 4 are open, and 5 wraps to entry 0. At 0.11 seconds
    // the frame is 3, so the lid is shut.
    const s32 lid = frame < 6 ? frame % 5 : -1;

    const ScreenManager* screens = ScreenManager::getInstance();
    // A blocking screen freezes the clock, so a blink in progress holds its pose until the screen
    // goes.
    if (!(screens && screens->isGameBlockedByScreen())) {
        m_blinkClock += getCharacterFrameDelta();
        if (m_blinkClock > m_nextBlinkTime) {
            m_blinkClock = 0.0f;
            m_nextBlinkTime = randomFloatBetween(2.7f, 4.3f);
        }
    }
    if (lid < 0)
        return;
    auto* node = dynamic_cast<scene::IAnimatedMeshSceneNode*>(getMeshNode());
    scene::IAnimatedMesh* mesh = node ? node->getMesh() : nullptr;
    if (!mesh || mesh->getMeshType() != scene::EAMT_SKINNED)
        return;
    // Lids only ever widen here: the mesh's own keys may hold them collapsed.
    static constexpr float kLidOpen[5] = {1.0f, 0.001f, 0.001f, 0.001f, 1.0f};
    // Mirrors the open table, so that one set of lid joints is shown while the other is collapsed.
    static constexpr float kLidClosed[5] = {0.001f, 1.0f, 1.0f, 1.0f, 0.001f};
    const u32 joints = node->getJointCount();
    for (u32 i = 0; i < joints; ++i) {
        scene::IBoneSceneNode* joint = node->getJointNode(i);
        const c8* name = joint ? joint->getName() : nullptr;
        if (!name)
            continue;
        float wanted = -1.0f;
        if (std::strstr(name, "LidOpen_"))
            wanted = kLidOpen[lid];
        else if (std::strstr(name, "LidClosed_"))
            wanted = kLidClosed[lid];
        else
            continue;
        // Compares X alone, as the lids are scaled evenly. A wanted 0.001 therefore leaves a joint
        // that is already wider as it is.
        if (wanted > joint->getScale().X)
            joint->setScale(core::vector3df(wanted, wanted, wanted));
        // Brought up to date even when the scale was left alone.
        joint->updateAbsolutePosition();
    }
}

// Handles one foot event in three parts: a print where the ground allows it, a sound at most once
// per step, and dust where a print was made.
void MunchkitsObject::playFootstepSound(s32 foot, const core::vector3df& position, const core::vector3df& groundNormal,
                                        bool force)
{
    const u32 now = runState().engineTimer ? runState().engineTimer->getTime() : 0;
    const u32 last = m_lastFootstepTime;
    // Drops repeats that come 1 to 50 milliseconds after the last accepted event. With the last at
    // 1000, 1030 is dropped, while 1000 and 1051 pass. A forced event passes too.
    if (now > last && now <= last + 50 && !force)
        return;

    // The print turns with the creature's heading.
    const core::vector3df heading = getAbsoluteTransformation().getRotationDegrees().rotationToDirection();
    const float yaw = static_cast<float>(core::vector2df(-heading.X, -heading.Z).getAngle());
    // A yaw of 90 gives 180, and a yaw above 270 gives a negative angle, such as -30 for 300.
    const float rotation = 360.0f - yaw - 90.0f;

    bool printed = false;
    const core::vector3df footAt = getFootPosition();
    // The foot must be within 100 units of the event, compared as squares, and the ground less
    // than 60 degrees from level. A creature without a navigation mesh passes the next check.
    if (!m_footstepDecalPath.empty() && m_drawFootsteps && groundTakesFootprints()
        && footAt.getDistanceFromSQ(position) < 10000.0f && groundNormal.Y > 0.5f) {
        auto* navMesh = dynamic_cast<NavMeshObject*>(getNavMesh());
        if (!navMesh || navMesh->isOnNavMesh(this)) {
            if (const PlayerServices& services = playerServices(); services.addDecal)
                services.addDecal(m_footstepDecalPath.c_str(), position, groundNormal,
                                  core::vector3df(m_footstepDecalScale, m_footstepDecalScale, m_footstepDecalScale),
                                  rotation, kFootprintLifetime);
            // Set even when no decal service is there, so the dust does not depend on it.
            printed = true;
        }
    }

    // One sound per step: a second event in the same millisecond prints but stays quiet.
    if (now != last && now > last + 50) {
        CharacterObject::playFootstepSound(foot, position, groundNormal, force);
        g_footstepDust = 0;
    }

    if (getFootstepPoof() && printed) {
        // Without a controller the creature counts as upright.
        const float upY = m_controller ? getUpDirection().Y : 1.0f;
        // One aligned to the floor raises dust just while its up direction still points clearly
        // upwards, so not on a steep wall or a ceiling.
        if (!isFloorAligned() || upY > 0.3f) {
            const s32 material = getGroundMaterial();
            const bool dry = material == 1 || material == 2 || material == 4;
            if (SceneObject* dust = findObjectByIdFromQuiet(this, dry ? kDustParticleId : kWetDustParticleId, 0)) {
                // Shown again from the start at the foot; puffs of steps in one millisecond
                // start a millisecond apart.
                dust->setVisible(false);
                dust->setVisible(true);
                dust->setWorldPosition(position);
                // Its particle node too: the step's puff starts at the foot, not where the
                // dust stood before.
                updateAbsolutePositionTree(dust);
                // The shared count staggers the puffs: the first starts at now, the second at now
                // + 1, the third at now + 2.
                if (auto* particles = dynamic_cast<ParticleObject*>(dust))
                    if (ParticleSystemNode* system = particles->getParticleSystemNode())
                        system->setLastEmitTime(now + static_cast<u32>(g_footstepDust));
                ++g_footstepDust;
            }
        }
    }
    // Dropped events returned earlier and do not reach this, so they cannot stretch the quiet
    // period.
    m_lastFootstepTime = now;
}

// The count covers every creature, not just this one.
s32 MunchkitsObject::getFootstepDustCount() { return g_footstepDust; }

void MunchkitsObject::setForceRespawn(bool respawn)
{
    // A request for a visible creature is ignored, and false does not withdraw an earlier request.
    if (respawn && !isVisible())
        m_forceRespawn = true;
}

// Gives 0 when the owning class has no such variable, the same as for a creature not caught.
s32 MunchkitsObject::getTimeOfCapture() const
{
    VariableObject* time = getTimeOfCaptureVariable();
    return time ? clampToMinutes(time->getValue()) : 0;
}

s32 MunchkitsObject::clampToMinutes(float value)
{
    // A save or a script may hold anything: no number is 0, and the rest stays in range.
    if (std::isnan(value))
        return 0;
    // Converting a float outside the s32 range is undefined, and 2147483647 as a float rounds up
    // to 2^31, which is already too large. Infinities are clamped to the limits as well.
    constexpr float kLimit = 2147483520.0f; // the largest float below 2^31
    return static_cast<s32>(std::clamp(value, -kLimit, kLimit));
}

// A zero time counts as no respawn time here, whereas postLoadSetup takes just negative times as
// no return.
bool MunchkitsObject::hasRespawnTime() const { return m_respawnTimeOfDay > 0.0f || m_respawnTimer > 0.0f; }

SceneObject* MunchkitsObject::getClosestUnoccupiedShelter() const
{
    VariableObject* variable = getClosestUnoccupiedShelterVariable();
    if (!variable)
        return nullptr;
    // Resolved on each call, so a change to the variable shows at once.
    return resolveObjectReferenceQuiet(variable, variable->getValueReference(), 0);
}

// A negative id is treated as a tag that is not set, without asking hasTag.
bool MunchkitsObject::hasStatusTag(StatusTag tag) const { return m_statusTags[tag] >= 0 && hasTag(m_statusTags[tag]); }
ClassObject* MunchkitsObject::getCreatureClass() const { return getEnclosingClassObject(); }
// The cast rests on postLoadSetup storing a variable here. It stores null when the creature has no
// owning class, so callers check the result.
VariableObject* MunchkitsObject::getTimeOfCaptureVariable() const
{
    return static_cast<VariableObject*>(m_timeOfCaptureVariable.get());
}
VariableObject* MunchkitsObject::getFightPartnerVariable() const
{
    return static_cast<VariableObject*>(m_fightPartnerVariable.get());
}
VariableObject* MunchkitsObject::getClosestShelterVariable() const
{
    return static_cast<VariableObject*>(m_closestShelterVariable.get());
}
VariableObject* MunchkitsObject::getClosestUnoccupiedShelterVariable() const
{
    return static_cast<VariableObject*>(m_closestUnoccupiedShelterVariable.get());
}
MunchkitsObject* MunchkitsObject::getFightPartner() const { return asMunchkits(m_fightPartner.get()); }
// Null clears the queue, and a second path replaces one still waiting. The path is checked in
// updateMarker, not here.
void MunchkitsObject::setQueuedEmojiPath(const c8* path) { m_queuedEmojiPath = path ? path : ""; }
