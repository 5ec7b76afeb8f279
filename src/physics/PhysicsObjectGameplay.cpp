/*
 * Handles what a physics object does in play besides moving: its sounds, the surface material
 * under a contact, and the way back to its starting pose. updateGameplay drives it each frame: it
 * lowers the sound cooldown, moves the kept sounds and runs the reset rules. A rule that fires on
 * a free dynamic object starts a shrink, and about a second later the object is put back and grows
 * in again; m_resetTimer is negative while none of this is under way. The pose to return to must
 * have been set before, by storeResetPose or the respawn setters. Sound, player and ground queries
 * go through two tables of hooks, whose entries are tested before each call.
 */
#include "physics/PhysicsObject.h"

#include "animators/AnimatorRoot.h"
#include "animators/AnimatorUtils.h"
#include "animators/SplineAnimators.h"
#include "core/Random.h"
#include "physics/PhysicsConversions.h"
#include "physics/PhysicsFilter.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsObjectInternal.h"
#include "physics/PhysicsServices.h"
#include "physics/PhysicsSoundHooks.h"
#include "platform/physics/PxBase.h"
#include "platform/physics/PxGeometry.h"
#include "platform/physics/PxGeometryQuery.h"
#include "platform/physics/PxRigidActor.h"
#include "platform/physics/PxShape.h"
#include "scene/AttributeValue.h"
#include "scene/SceneLog.h"
#include "scene/Tags.h"

#include <IAnimatedMeshSceneNode.h>
#include <IAttributes.h>
#include <ISceneManager.h>
#include <ITexture.h>
#include <ITimer.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

using namespace irr;
using namespace physics_object_detail;

namespace {
// Before any level there is a floor well below the usual ground.
float g_respawnFloor = -300.0f;
// A floor at or below this height switches the floor rule in updateResetRules off.
constexpr float IgnoredFloor = -10000.0f;
// A collision sound never tells a speed above this.
constexpr float MaxSoundVelocity = 320.0f;
constexpr irr::s32 DefaultSoundMaterial = 10;
} // namespace

// Being local to the function, the table is built on the first call, so it can be used whatever
// order the globals of other files are built in.
PhysicsSoundHooks& physicsSoundHooks()
{
    static PhysicsSoundHooks hooks;
    return hooks;
}

PhysicsGameplayHooks& physicsGameplayHooks()
{
    static PhysicsGameplayHooks hooks;
    return hooks;
}

void PhysicsObject::setRespawnFloor(float height) { g_respawnFloor = height; }

float PhysicsObject::respawnFloor() { return g_respawnFloor; }

// The body's local centre of mass is carried into the world by the node's transformation. A static
// actor has no such centre and gives the node's origin; without an actor the middle of the mesh's
// box serves, and failing that the position.
core::vector3df PhysicsObject::getWorldCenterOfMass() const
{
    if (m_actor) {
        core::vector3df centre;
        if (px::PxRigidDynamic* body = getRigidDynamic())
            centre = convertVec3(body->getCMassLocalPose().p);
        getAbsoluteTransformation().transformVect(centre);
        return centre;
    }
    if (scene::ISceneNode* meshNode = getMeshNode())
        return meshNode->getTransformedBoundingBox().getCenter();
    return getAbsolutePosition();
}

px::PxShape* PhysicsObject::getFirstShape() const
{
    px::PxRigidDynamic* body = getRigidDynamic();
    return body && body->getNbShapes() > 0 ? body->shapes()[0] : nullptr;
}

// m_resetTimer is negative except during a respawn, so a shrinking object cannot be picked up.
bool PhysicsObject::isPickable() const { return m_isPickable && IsVisible && m_resetTimer < 0.0f; }

// Plays at most one sound per cooldown, and none for an object without a dynamic body. Speeds up
// to 1 are too slow to be heard, and above 320 the event gets 320.
void PhysicsObject::playCollisionSound(SceneObject* other, const CollisionInfo& info)
{
    const float speed = info.strength;
    if (!m_actor || m_sound.colEvent.empty() || !getRigidDynamic() || speed == 0.0f || !std::isfinite(speed))
        return;
    // The heavier free body of a pair makes the sound; a light one landing on it stays quiet.
    auto* otherObject = dynamic_cast<PhysicsObject*>(other);
    // The test is strict, so with equal masses both objects may sound. A character never silences
    // its partner, however heavy it is.
    if (otherObject && otherObject->getRigidDynamic() && !otherObject->isCharacter()
        && otherObject->getMass() > getMass())
        return;
    if (!(speed > 1.0f) || m_collisionSoundCooldown != 0.0f)
        return;
    PhysicsSoundRequest request;
    request.event = m_sound.colEvent.c_str();
    request.position = getAbsolutePosition();
    request.velocity = std::min(std::max(speed, 0.0f), MaxSoundVelocity);
    // Without another object only the object's own override can name the surface; otherwise
    // "Material" is left as the event has it.
    if (m_sound.materialOverride != 0)
        request.material = m_sound.materialOverride;
    else if (otherObject)
        request.material = otherObject->getSoundMaterial(getContactMaterialIndex(otherObject, &info, nullptr));
    if (physicsSoundHooks().playOneShot)
        physicsSoundHooks().playOneShot(request);
    // The cooldown starts even if no hook played anything, and updateGameplay counts it down. Its
    // random length keeps objects that hit at the same moment from repeating in step.
    m_collisionSoundCooldown = randomFloatBetween(0.1f, 0.2f);
}

// Not held back by the cooldown itself, but starts it, so an impact right after the object turns
// dynamic adds no second sound.
void PhysicsObject::playDynamicSound()
{
    if (m_sound.onDynamicEvent.empty())
        return;
    PhysicsSoundRequest request;
    request.event = m_sound.onDynamicEvent.c_str();
    request.position = getAbsolutePosition();
    if (physicsSoundHooks().playOneShot)
        physicsSoundHooks().playOneShot(request);
    m_collisionSoundCooldown = randomFloatBetween(0.1f, 0.2f);
}

// ---- kept sounds -----------------------------------------------------------------------------

void PhysicsObject::updateKeptSounds()
{
    const PhysicsSoundHooks& hooks = physicsSoundHooks();
    if (m_keptSounds.empty() || !hooks.placeKept)
        return;
    const core::vector3df position = getAbsolutePosition();
    for (std::uint64_t id : m_keptSounds)
        hooks.placeKept(id, position);
}

// Pauses nest: after two calls with true, one call with false leaves the count at 1 and the sounds
// paused, and the next one lets them run.
void PhysicsObject::setSoundsPaused(bool pause)
{
    const PhysicsSoundHooks& hooks = physicsSoundHooks();
    if (pause) {
        ++m_soundPauseCount;
        if (m_soundPauseCount > 0 && hooks.pauseKept)
            for (std::uint64_t id : m_keptSounds)
                hooks.pauseKept(id, true);
        return;
    }
    if (--m_soundPauseCount > 0)
        return;
    // An extra resume would take the count to -1, and the next pause would then reach only 0 and
    // pause nothing.
    m_soundPauseCount = 0;
    if (hooks.pauseKept)
        for (std::uint64_t id : m_keptSounds)
            hooks.pauseKept(id, false);
}

void PhysicsObject::stopSounds()
{
    const PhysicsSoundHooks& hooks = physicsSoundHooks();
    if (hooks.stopKept)
        for (std::uint64_t id : m_keptSounds)
            hooks.stopKept(id);
    m_keptSounds.clear();
    m_keptSounds.shrink_to_fit();
}

namespace {
// Without a hook the path is empty, so no search text is found in it. A text that lies beyond the
// first 255 characters is not found either.
std::string keptPath(std::uint64_t id)
{
    const PhysicsSoundHooks& hooks = physicsSoundHooks();
    std::string path = hooks.keptEventPath ? hooks.keptEventPath(id) : std::string();
    // Event paths are read into a buffer of 256 characters.
    if (path.size() > 255)
        path.resize(255);
    return path;
}
} // namespace

// An empty text would be found in every path and stop everything, so it is refused. The survivors
// are gathered apart and swapped in at the end, which leaves m_keptSounds unchanged during the
// walk and keeps their order.
void PhysicsObject::stopSoundsContaining(const c8* text)
{
    if (!text || !*text)
        return;
    const PhysicsSoundHooks& hooks = physicsSoundHooks();
    std::vector<std::uint64_t> kept;
    for (std::uint64_t id : m_keptSounds) {
        if (keptPath(id).find(text) == std::string::npos) {
            kept.push_back(id);
            continue;
        }
        if (hooks.stopKept)
            hooks.stopKept(id);
    }
    m_keptSounds.swap(kept);
}

bool PhysicsObject::hasSoundContaining(const c8* text) const
{
    if (!text || !*text)
        return false;
    return std::any_of(m_keptSounds.begin(), m_keptSounds.end(),
                       [&](std::uint64_t id) { return keptPath(id).find(text) != std::string::npos; });
}

// The material number is the index into the table: 4 gives "MaterialSand". Entry 0 only fills the
// place, and numbers outside 1 to 9, DefaultSoundMaterial among them, have no tag and give 0.
s32 PhysicsObject::soundMaterialTag(s32 material)
{
    static TagRef tags[] = {TagRef(""),
                            TagRef("MaterialGrass"),
                            TagRef("MaterialDirt"),
                            TagRef("MaterialWater"),
                            TagRef("MaterialSand"),
                            TagRef("MaterialWood"),
                            TagRef("MaterialRock"),
                            TagRef("MaterialSnow"),
                            TagRef("MaterialSticky"),
                            TagRef("MaterialIce")};
    if (material < 1 || material > 9)
        return 0;
    TagRef& tag = tags[material];
    return tag.get(tag.name.c_str());
}

// Finds which of a terrain's four layers is being touched. Anything but a static terrain has a
// single surface and gives 0. With a null queryTags the search is made; a text has to contain
// "Material".
int PhysicsObject::getContactMaterialIndex(PhysicsObject* other, const CollisionInfo* contact, const c8* queryTags)
{
    if (!other)
        return 0;
    const MaterialOverride look = other->getMaterialOverride();
    if ((look != MO_TERRAIN && look != MO_TERRAIN_HEIGHT) || other->getPhysicsState() != PS_STATIC)
        return 0;
    // The first answer for a terrain serves until clearContacts empties the cache, so several
    // contacts with it in one tick share one layer and one mesh query.
    for (const TerrainLayer& entry : m_terrainMaterialCache)
        if (entry.terrain.get() == other)
            return entry.layer;
    if (queryTags && !std::strstr(queryTags, "Material"))
        return 0;
    int answer = -1;
    // A character's contact may come without a normal, which leaves no direction to search in. The
    // ground material is asked for instead and matched against the layers: with ground 4 and
    // layers 2, 4, 4, 6 the answer is 1, the first match.
    if (isCharacter() && contact && isZero(contact->normal) && physicsGameplayHooks().groundMaterial) {
        const int ground = physicsGameplayHooks().groundMaterial(this);
        for (int layer = 0; layer < 4 && answer < 0; ++layer)
            if (ground >= 0 && other->getSoundMaterial(layer) == ground)
                answer = layer;
    }
    if (answer < 0) {
        answer = 0;
        px::PxRigidActor* actor = other->getActor();
        px::PxShape* shape = actor && actor->getNbShapes() > 0 ? actor->shapes()[0] : nullptr;
        px::PxTriangleMeshGeometry mesh;
        // The normal is turned round to point into the surface. Without a contact the direction is
        // zero and the mesh is not searched.
        const px::PxVec3 direction = contact ? -convertVec3(contact->normal) : px::PxVec3(0, 0, 0);
        if (shape && shape->getTriangleMeshGeometry(mesh) && contact && isFinite(contact->position)
            && direction.isFinite() && !direction.isZero()) {
            const px::PxVec3 down = direction.getNormalized();
            const px::PxVec3 point = convertVec3(contact->position);
            const px::PxTransform pose = actor->getGlobalPose() * shape->getLocalPose();
            px::PxSweepHit hit;
            px::PxU32 face = 0xffffffffu;
            if (px::PxGeometryQuery::sweep(down, 0.0f, px::PxSphereGeometry(1.0f), px::PxTransform(point), mesh, pose,
                                           hit))
                face = hit.faceIndex;
            // A sweep that starts inside the surface may name no face: the face under the
            // contact point along the same direction is the one touched.
            px::PxRaycastHit ray;
            // Starts one unit before the contact point and runs two units, so it covers one unit
            // on either side of the surface.
            if (face == 0xffffffffu
                && px::PxGeometryQuery::raycast(point - down, down, mesh, pose, 2.0f, px::PxHitFlag::eDEFAULT, 1, &ray)
                       > 0)
                face = ray.faceIndex;
            if (face != 0xffffffffu)
                if (px::PxMaterial* material = shape->getMaterialFromInternalFaceIndex(face))
                    answer = static_cast<int>(reinterpret_cast<std::intptr_t>(material->userData.get()));
        }
        if (answer < 0 || answer > 3)
            answer = 0;
    }
    // The fallback 0 is kept as well, so a failed search is not repeated within the tick.
    m_terrainMaterialCache.push_back({SceneObjectHandle(other), answer});
    return answer;
}

// Gives -1 when there is no mesh or the sphere does not touch it, otherwise a layer from 0 to 3. A
// touch whose face or layer cannot be told counts as layer 0, which keeps it apart from no touch
// at all.
int PhysicsObject::findMeshLayerAt(const core::vector3df& point, float radius) const
{
    px::PxRigidActor* actor = getActor();
    px::PxShape* shape = actor && actor->getNbShapes() > 0 ? actor->shapes()[0] : nullptr;
    px::PxTriangleMeshGeometry mesh;
    if (!shape || !shape->getTriangleMeshGeometry(mesh) || !isFinite(point) || !(radius > 0.0f))
        return -1;
    const px::PxTransform pose = actor->getGlobalPose() * shape->getLocalPose();
    const px::PxVec3 centre = convertVec3(point);
    const px::PxSphereGeometry sphere(radius);
    if (!px::PxGeometryQuery::overlap(sphere, px::PxTransform(centre), mesh, pose))
        return -1;
    // The overlapped face: the one a zero-length sweep names, else the one straight below or
    // above the centre within the sphere.
    px::PxU32 face = 0xffffffffu;
    px::PxSweepHit hit;
    if (px::PxGeometryQuery::sweep(px::PxVec3(0, -1, 0), 0.0f, sphere, px::PxTransform(centre), mesh, pose, hit))
        face = hit.faceIndex;
    px::PxRaycastHit ray;
    // Runs from the top of the sphere to its bottom: with a radius of 2 around a height of 5, from
    // 7 down to 3.
    if (face == 0xffffffffu
        && px::PxGeometryQuery::raycast(centre + px::PxVec3(0, radius, 0), px::PxVec3(0, -1, 0), mesh, pose,
                                        radius * 2.0f, px::PxHitFlag::eDEFAULT, 1, &ray)
               > 0)
        face = ray.faceIndex;
    int layer = 0;
    if (face != 0xffffffffu)
        if (px::PxMaterial* material = shape->getMaterialFromInternalFaceIndex(face))
            layer = static_cast<int>(reinterpret_cast<std::intptr_t>(material->userData.get()));
    return layer < 0 || layer > 3 ? 0 : layer;
}

// ---- reset and respawn -----------------------------------------------------------------------

void PhysicsObject::updateGameplay(float frameDelta)
{
    // Written as a negation so that NaN is caught too. With 0 the timers stand still for the frame
    // instead of running back or jumping ahead.
    if (!(frameDelta >= 0.0f) || !std::isfinite(frameDelta))
        frameDelta = 0.0f;
    m_collisionSoundCooldown =
        m_collisionSoundCooldown > 0.0f ? std::max(m_collisionSoundCooldown - frameDelta, 0.0f) : 0.0f;
    updateKeptSounds();
    updateResetRules(frameDelta);
}

// Fixes the pose the reset rules return to. An override wins over the current pose, and an
// override of all zeros counts as none given.
void PhysicsObject::storeResetPose()
{
    ResetSettings& r = m_reset;
    // A respawn pose read from a checkpoint save is the one to go back to; a rebuild would
    // otherwise lose it.
    if (r.checkpointPoseLoaded)
        return;
    updateAbsolutePosition();
    // If the parent's transformation is ignored, the node's absolute rotation would mix the
    // parent's in, so the actor's own pose is read.
    if (m_actor && m_ignoreParentTransform)
        r.checkpointRotation = pxQuatToRotation(m_actor->getGlobalPose().q);
    else if (m_actor)
        r.checkpointRotation = getAbsoluteTransformation().getRotationDegrees();
    else
        r.checkpointRotation = getRotation();
    if (!r.overridePosition.equals(core::vector3df(), 0.000001f))
        r.checkpointPosition = r.overridePosition;
    else if (m_actor && getPhysicsState() == PS_DYNAMIC)
        r.checkpointPosition = convertVec3(m_actor->getGlobalPose().p);
    else
        r.checkpointPosition = getAbsolutePosition();
    if (!r.overrideRotation.equals(core::vector3df(), 0.000001f))
        r.checkpointRotation = r.overrideRotation;
}

void PhysicsObject::setRespawnPosition(const core::vector3df& position)
{
    if (!acceptFiniteAttribute(this, "RespawnOverridePosition", position))
        return;
    m_reset.overridePosition = position;
    m_reset.checkpointPosition = position;
    if (runMode() && !m_readingAttributes && !isReadingAttributes()) {
        // What the object returns to when the level resets it: the point in its parent's space.
        core::vector3df local = position;
        if (Parent) {
            core::matrix4 inverse;
            if (Parent->getAbsoluteTransformation().getInverse(inverse))
                inverse.transformVect(local);
        }
        m_loadedPositionOverride = local;
        m_hasLoadedPositionOverride = true;
    }
}

void PhysicsObject::setRespawnRotation(const core::vector3df& rotationDegrees)
{
    if (!acceptFiniteAttribute(this, "RespawnOverrideRotation", rotationDegrees))
        return;
    m_reset.overrideRotation = rotationDegrees;
    m_reset.checkpointRotation = rotationDegrees;
    if (runMode() && !m_readingAttributes && !isReadingAttributes()) {
        // Taken into the parent's space through matrices, because Euler angles cannot simply be
        // subtracted. With a parent turned 90 degrees about Y, a wanted 120 becomes 30.
        core::matrix4 world;
        world.setRotationDegrees(rotationDegrees);
        if (Parent) {
            core::matrix4 inverse;
            if (Parent->getAbsoluteTransformation().getInverse(inverse))
                world = inverse * world;
        }
        m_loadedRotationOverride = world.getRotationDegrees();
        m_hasLoadedRotationOverride = true;
    }
}

// With a distance of 50 and 3 seconds, the rule fires once the frames spent farther than 50 away
// add up to 3, and goes on firing until the player is back within range. That return sets the
// clock to zero.
bool PhysicsObject::fireDistanceFromPlayer(const core::vector3df& position, float frameDelta)
{
    const ResetSettings& r = m_reset;
    SceneObject* player = physicsGameplayHooks().firstPlayer ? physicsGameplayHooks().firstPlayer() : nullptr;
    if (r.ifDistFromPlayer == RR_NO || !player)
        return false;
    // Left behind: the clock runs while the player is farther away than the distance.
    if (position.getDistanceFrom(player->getAbsolutePosition()) > r.distanceFromPlayer) {
        m_awayTimer += frameDelta;
        return m_awayTimer >= r.secondsAwayFromPlayer;
    }
    m_awayTimer = 0.0f;
    return false;
}

// Measures one unbroken stretch during which the mesh is culled. Unlike the clock for the player's
// distance it starts over when it fires, so the next firing needs the full time again.
bool PhysicsObject::fireOffscreen(float frameDelta)
{
    scene::ISceneNode* meshNode = getMeshNode();
    if (m_reset.ifOffscreen == RR_NO || !meshNode)
        return false;
    if (!SceneManager->isCulled(meshNode)) {
        m_offscreenTimer = 0.0f;
        return false;
    }
    m_offscreenTimer += frameDelta;
    if (m_offscreenTimer <= m_reset.secondsOffscreen)
        return false;
    m_offscreenTimer = 0.0f;
    return true;
}

// Every rule is evaluated even after one has fired, because their timers must go on. Only at the
// end does the result start a respawn, continue one, or get dropped during the grace time. A
// hidden object stops here, and a respawn under way waits with it.
void PhysicsObject::updateResetRules(float frameDelta)
{
    ResetSettings& r = m_reset;
    if (!r.rulesEnabled || !isTrulyVisible())
        return;
    // Read again each frame, so the distance rules below measure from where the marker is now.
    if (r.overridePosId.isSet() && !r.overridePosId.isNone())
        if (SceneObject* marker = resolveObjectReferenceQuiet(this, r.overridePosId, 0))
            r.checkpointPosition = marker->getAbsolutePosition();

    const core::vector3df position = getAbsolutePosition();
    bool fired = false;

    const float timeSpeed = runState().engineTimer ? runState().engineTimer->getSpeed() : 1.0f;
    // The common floor counts only at normal or slower time and for objects whose shapes are
    // simulated.
    const bool belowFloor =
        g_respawnFloor > IgnoredFloor && position.Y < g_respawnFloor && timeSpeed <= 1.0f && hasSimulationShape();
    if ((r.ifHeight != RR_NO && position.Y < r.height) || belowFloor) {
        m_heightTimer += frameDelta;
        // The object has to stay below for more than a second without a break. With frames of 0.25
        // the fifth one, at 1.25, fires, and one frame above the limit starts the count again.
        if (m_heightTimer > 1.0f) {
            m_heightTimer = 0.0f;
            const PhysicsGameplayHooks& hooks = physicsGameplayHooks();
            const bool carried =
                getTypeId() == SOT_PLAYER && hooks.playerMovedByAnimator && hooks.playerMovedByAnimator(this);
            fired = !carried;
        }
    } else {
        m_heightTimer = 0.0f;
    }

    // Only an object that left its spawn point goes back to it.
    if (r.ifDistFromSpawn != RR_NO && position.getDistanceFrom(r.checkpointPosition) > r.distanceFromSpawn)
        fired = true;

    if (fireDistanceFromPlayer(position, frameDelta))
        fired = true;

    if (r.ifPlayerCollide != RR_NO && m_playerCollided)
        fired = true;
    // Cleared every frame, rule or no rule, so an old touch cannot fire after the rule is switched
    // on.
    m_playerCollided = false;

    if (r.ifAtRest != RR_NO) {
        px::PxRigidDynamic* body = getRigidDynamic();
        const bool free = body && !body->isKinematic() && getPhysicsState() != PS_KINEMATIC;
        if (free && getLinearVelocity().equals(core::vector3df(), 0.0001f)) {
            // About 1.73, the distance of a point that is off by 1 on each axis. An object resting
            // closer than that to its spawn point counts as home and is not put back over and
            // over.
            if (position.getDistanceFrom(r.checkpointPosition) > std::sqrt(3.0f))
                m_restTimer += frameDelta;
            else
                m_restTimer = 0.0f;
            if (m_restTimer > r.secondsAtRest) {
                m_restTimer = 0.0f;
                fired = true;
            }
        }
    }

    if (fireOffscreen(frameDelta))
        fired = true;

    // putBackAtResetPose gives the members of a joined group a second of grace. Whatever fired
    // during that time is lost rather than kept for later.
    if (m_graceTimer > 0.0f) {
        m_graceTimer -= frameDelta;
        return;
    }
    // A free dynamic object first shrinks: beginRespawn sets m_resetTimer to 0, the next branch
    // counts it past 1 and resets the object, which makes it -1 again. A character skips the wait
    // and is reset at once.
    if (fired && m_resetTimer < 0.0f && !hasAttachment() && getPhysicsState() == PS_DYNAMIC && !isCharacter()) {
        beginRespawn();
    } else if (m_resetTimer >= 0.0f) {
        m_resetTimer += frameDelta;
        if (m_resetTimer > 1.0f)
            resetObject(true);
    } else if (fired && isCharacter()) {
        resetObject(true);
    }
}

// The type and the id must both match, so other spline animators on the node are not taken for the
// marker.
scene::ISceneNodeAnimator* PhysicsObject::getRespawnMarker() const
{
    for (scene::ISceneNodeAnimator* animator : getAnimators())
        if (auto* marker = dynamic_cast<MoveSplineAnimator*>(animator); marker && marker->getID() == RespawnMarkerId)
            return marker;
    return nullptr;
}

// One marker serves both the shrink and the growth and is made on first need. Just the scale is
// animated; the three points are zeros that fill the spline.
void PhysicsObject::startRespawnMarker(const core::vector3df& first, const core::vector3df& middle,
                                       const core::vector3df& last)
{
    auto* marker = static_cast<MoveSplineAnimator*>(getRespawnMarker());
    if (!marker) {
        marker = new MoveSplineAnimator(0, std::vector<core::vector3df>(3), 0.333f, 0.5f, false, false);
        marker->setID(RespawnMarkerId);
        marker->animatePosition = false;
        marker->animateScale = true;
        // Made while running: a save keeps nothing of it. Once done it lets go of the scale,
        // which scripts may animate afterwards.
        marker->saveAsDisabled = true;
        marker->disableOnComplete = true;
        addAnimator(marker);
        // addAnimator takes its own reference, so after this drop the node is the owner and the
        // pointer stays valid.
        marker->drop();
    }
    marker->scales = {first, middle, last};
    marker->points.assign(3, core::vector3df());
    // Back to the start: a disabled marker that resets on disable rewinds on its next step.
    marker->resetOnDisable = true;
    marker->setEnabled(false);
    marker->animateNode(this, 0);
    marker->resetOnDisable = false;
    marker->setEnabled(true);
}

// Objects joined to others are reset at once, without a shrink, because the group moves as one. A
// physics child does nothing here, and a second call during a running respawn has no effect.
void PhysicsObject::beginRespawn()
{
    if (getPhysicsParent())
        return;
    if (getJointGroup().size() > 1) {
        resetObject();
        return;
    }
    if (m_resetTimer >= 0.0f)
        return;
    m_resetTimer = 0.0f;
    if (isCharacter())
        return;
    m_respawnScale = getScale();
    m_shrinking = true;
    // Holds the full size first and then falls to a thousandth. A scale of 0 would leave the
    // node's matrix without an inverse.
    startRespawnMarker(m_respawnScale, m_respawnScale, core::vector3df(0.001f, 0.001f, 0.001f));
}

void PhysicsObject::growIn()
{
    m_resetTimer = -1.0f;
    // After a shrink the node is tiny: it grows back to the scale it had before.
    const core::vector3df scale = m_shrinking ? m_respawnScale : getScale();
    m_shrinking = false;
    setScale(core::vector3df(0.001f, 0.001f, 0.001f));
    startRespawnMarker(core::vector3df(0.001f, 0.001f, 0.001f), scale, scale);
}

void PhysicsObject::resetObject(bool automatic)
{
    putBackAtResetPose();
    onObjectReset(automatic);
}

// Ends the respawn and moves the object to its stored pose in the way its state calls for: a
// kinematic object is teleported, a joined group is moved as a whole, a single body is set and
// stopped, and an object without an actor just moves its node.
void PhysicsObject::putBackAtResetPose()
{
    ResetSettings& r = m_reset;
    m_resetTimer = -1.0f;
    // Read before growIn, which clears m_shrinking; the fade of the class below depends on it.
    const bool markerRan = m_shrinking;
    const std::vector<PhysicsObject*> group = getJointGroup();
    const bool joined = group.size() > 1;
    if (!getPhysicsParent() && !joined && !isCharacter())
        growIn();
    m_shrinking = false;
    if (r.turnClassInvisible) {
        // The whole class goes instead; it fades with the shrink when one ran.
        if (SceneObject* owner = getEnclosingClass()) {
            AttributeValue hidden;
            hidden.flag = false;
            animateAttributeTo(owner, markerRan ? 0.333f : 0.0f, "Visible", 0, &hidden);
        }
        // Here the object is not moved: its pose and velocity stay as they are.
        return;
    }
    if (r.overridePosId.isSet() && !r.overridePosId.isNone())
        if (SceneObject* marker = resolveObjectReferenceQuiet(this, r.overridePosId, 0)) {
            r.checkpointPosition = marker->getAbsolutePosition();
            r.checkpointRotation = marker->getAbsoluteTransformation().getRotationDegrees();
        }
    px::PxRigidDynamic* body = getRigidDynamic();
    if (m_actor && getPhysicsState() == PS_KINEMATIC) {
        teleport(r.checkpointPosition);
        teleportRotation(r.checkpointRotation);
    } else if (m_actor && body && joined) {
        // The joined objects keep their places relative to this one.
        updateAbsolutePosition();
        const px::PxTransform before = m_actor->getGlobalPose();
        const px::PxTransform after(convertVec3(r.checkpointPosition), rotationToPxQuat(r.checkpointRotation));
        // The motion that carries the old pose into the new one, applied alike to each member. If
        // this object goes from x = 5 to x = 0, both unturned, a member at x = 7 ends up at x = 2.
        const px::PxTransform moved = after * before.getInverse();
        for (PhysicsObject* member : group) {
            member->m_graceTimer = 1.0f;
            px::PxRigidDynamic* memberBody = member->getRigidDynamic();
            // Static and kinematic members keep their place, and a physics child moves with its
            // parent's body.
            if (!memberBody || member->getPhysicsState() != PS_DYNAMIC || member->getPhysicsParent())
                continue;
            memberBody->setGlobalPose(moved * memberBody->getGlobalPose());
            // Without this the members would carry on from the new place with the speed they had
            // when the rule fired.
            memberBody->setLinearVelocity(px::PxVec3(0, 0, 0));
            memberBody->setAngularVelocity(px::PxVec3(0, 0, 0));
            member->syncNodeFromBody();
            member->updateAbsolutePosition();
        }
    } else if (m_actor) {
        m_actor->setGlobalPose(
            px::PxTransform(convertVec3(r.checkpointPosition), rotationToPxQuat(r.checkpointRotation)));
        // Velocities and waking apply only to a body that is not kinematic; PhysX rejects them
        // otherwise.
        if (body && !body->isKinematic()) {
            body->setLinearVelocity(px::PxVec3(0, 0, 0));
            body->setAngularVelocity(px::PxVec3(0, 0, 0));
            body->wakeUp();
        }
        syncNodeFromBody();
    } else {
        setWorldPosition(r.checkpointPosition);
        setWorldRotation(r.checkpointRotation);
    }
    if (m_actor && isVisible())
        setShapesEnabled(true);
    updateAbsolutePosition();
    resetAnimation();
    // Comes last, so that an object that was dynamic is placed and stopped as one before it
    // becomes kinematic.
    if (r.asKinematic && getPhysicsState() != PS_KINEMATIC)
        setKinematic(true, false);
}

// Puts the respawn pose into the loaded attributes for the time of the base class's reset and
// writes the level's own values back afterwards. The loaded data thus stays as it was read.
void PhysicsObject::resetToLoadedState()
{
    io::IAttributes* loaded = getLoadedAttributes();
    core::vector3df savedPosition, savedRotation;
    // An attribute is swapped only if it was there from the start, since otherwise there would be
    // no old value to put back.
    const bool position = loaded && m_hasLoadedPositionOverride && loaded->existsAttribute("Position");
    const bool rotation = loaded && m_hasLoadedRotationOverride && loaded->existsAttribute("Rotation");
    if (position) {
        savedPosition = loaded->getAttributeAsVector3d("Position");
        loaded->setAttribute("Position", m_loadedPositionOverride);
    }
    if (rotation) {
        savedRotation = loaded->getAttributeAsVector3d("Rotation");
        loaded->setAttribute("Rotation", m_loadedRotationOverride);
    }
    setKinematic(true, true);
    SceneObject::resetToLoadedState();
    if (position)
        loaded->setAttribute("Position", savedPosition);
    if (rotation)
        loaded->setAttribute("Rotation", savedRotation);
}

// Tests whether a box standing just above the object, turned with it, overlaps something. False
// also comes back when the test cannot be made: no physics scene, or numbers that are not finite.
bool PhysicsObject::isBlockedAbove(u16 queryFlags, PhysicsQueryFilter* filter, const core::vector3df& halfExtents)
{
    PhysicsManager* physics = objectPhysicsManager();
    if (!physics || !physics->getScene() || !isFinite(halfExtents))
        return false;
    updateAbsolutePosition();
    const px::PxQuat rotation = rotationToPxQuat(getAbsoluteTransformation().getRotationDegrees());
    const px::PxVec3 up = rotation.rotate(px::PxVec3(0, 1, 0));
    // Moves along the object's own up direction. With a half height of 1 the centre is 1.2 away,
    // so the box spans 0.2 to 2.2 and leaves a gap above the object's origin.
    const px::PxVec3 centre = convertVec3(getAbsolutePosition()) + up * (halfExtents.Y + 0.2f);
    // PhysX needs a rotation of unit length; one that is off by 0.01 or more is not passed on.
    const bool unitTurn = rotation.isFinite() && std::fabs(std::sqrt(rotation.magnitudeSquared()) - 1.0f) < 0.01f;
    if (!centre.isFinite() || !unitTurn)
        return false;
    px::PxFilterData words;
    if (m_actor && m_actor->getNbShapes() > 0)
        words = m_actor->shapes()[0]->getQueryFilterData();
    const px::PxQueryFilterData filterData(words, px::PxQueryFlags(queryFlags));
    SceneObject* callersChoice = filter ? filter->ignoreObject : nullptr;
    // The object would otherwise be able to block itself. A choice the caller made stays in force,
    // and the field has its old value again when this returns.
    if (filter && !callersChoice)
        filter->ignoreObject = this;
    px::PxOverlapHit hit;
    const bool blocked = physics->overlapAny(px::PxBoxGeometry(convertVec3(halfExtents)),
                                             px::PxTransform(centre, rotation), hit, filterData, filter);
    if (filter)
        filter->ignoreObject = callersChoice;
    return blocked;
}

namespace {
// The callback gets the animated mesh node, which hangs somewhere below the object, so it climbs
// the parents and informs the nearest PhysicsObject, and no other.
class AnimationEndHandler final : public scene::IAnimationEndCallBack
{
public:
    void OnAnimationEnd(scene::IAnimatedMeshSceneNode* node) override
    {
        for (scene::ISceneNode* above = node ? node->getParent() : nullptr; above; above = above->getParent())
            if (auto* object = dynamic_cast<PhysicsObject*>(above)) {
                object->applyPendingAnimator();
                return;
            }
    }
};
} // namespace

scene::IAnimationEndCallBack* PhysicsObject::animationEndHandler()
{
    // Never dropped to zero: the nodes grab it, and it outlives them all.
    static AnimationEndHandler* handler = new AnimationEndHandler();
    return handler;
}

// An id of -1 means that nothing is waiting. It is set again after use, so a request takes effect
// at one animation end and not at the following ones.
void PhysicsObject::applyPendingAnimator()
{
    if (m_pendingAnimatorId == -1)
        return;
    for (scene::ISceneNodeAnimator* animator : getAnimators())
        if (auto* own = dynamic_cast<AnimatorRoot*>(animator); own && own->getID() == m_pendingAnimatorId)
            own->setEnabled(true);
    m_pendingAnimatorId = -1;
}

// A material entered for the layer wins. An entry left at DefaultSoundMaterial is worked out from
// the texture: the layer number is also the texture slot of the first material. No texture gives
// Dirt, a texture without a known surface gives Rock. If material2 is 5, layer 1 gives 5 without a
// look at the texture.
s32 PhysicsObject::getSoundMaterial(int layer)
{
    // These numbers are the same as the table positions in soundMaterialTag.
    constexpr s32 Dirt = 2, Rock = 6;
    const s32 entries[] = {m_sound.material1, m_sound.material2, m_sound.material3, m_sound.material4};
    if (layer < 0 || layer > 3)
        layer = 0;
    if (entries[layer] != DefaultSoundMaterial)
        return entries[layer];
    // The number of texture slots is fixed when Irrlicht is built and may be below four, so the
    // layer is checked against it.
    if (getMaterialCount() == 0 || layer >= static_cast<int>(video::MATERIAL_MAX_TEXTURES))
        return Dirt;
    video::ITexture* texture = getMaterial(0).getTexture(static_cast<u32>(layer));
    if (!texture)
        return Dirt;
    const int surface = physicsSoundHooks().surfaceMaterial
                            ? physicsSoundHooks().surfaceMaterial(texture->getName().getPath().c_str())
                            : -1;
    return surface < 0 ? Rock : surface;
}
