/*
 * Implements the level object that carries a rigid body: its life from construction to release,
 * its named attributes and how they are read, written and cloned, and its per-frame update.
 * Reading attributes goes first through plain setters that mostly just store, then builds the body
 * once at the end, and leaves the rest of the set-up to the next animated frame, when the mesh
 * nodes of the level exist. Setters called later pass their change straight to the live body
 * through the shared physics manager pointer. What gets written depends on run mode, on whether
 * the editor asks, and on which settings apply to the bound type. Worker jobs may read an object,
 * so they are flushed before a frame changes it and before it is destroyed.
 */
#include "physics/PhysicsObject.h"

#include "core/RunState.h"
#include "core/jobs/WorkerJob.h"
#include "core/jobs/WorkerPool.h"
#include "core/util/FileUtils.h"
#include "physics/AdvancedPhysicsObject.h"
#include "physics/PhysicsConversions.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsObjectInternal.h"
#include "physics/PhysicsServices.h"
#include "platform/physics/PxRigidActor.h"
#include "platform/physics/PxShape.h"
#include "scene/AttributeFilter.h"
#include "scene/AttributeWriteFlags.h"
#include "scene/NodeLabels.h"
#include "scene/PropertyBinder.h"
#include "scene/SceneLog.h"
#include "scene/SceneServices.h"
#include "scene/UserLevelPaths.h"

#include <IAnimatedMesh.h>
#include <IAnimatedMeshSceneNode.h>
#include <IAttributes.h>
#include <IFileSystem.h>
#include <ISceneManager.h>

#include <algorithm>
#include <cmath>
#include <utility>

using namespace irr;
using namespace physics_object_detail;

// The literal tables end with a null entry, and an entry's position is the number its setting
// holds, so new names go in at the place their enum value has, not wherever they read best.
const c8* const physicsStateLiterals[] = {"Static", "Kinematic", "Dynamic", nullptr};
const c8* const boundTypeLiterals[] = {"Box",  "Sphere", "Cylinder", "Capsule", "Convex",
                                       "Mesh", "Cloth",  "None",     nullptr};
const c8* const collisionAlignmentLiterals[] = {"Default", "AlignMeshToCenter", "AlignCollisionToMesh", nullptr};
const c8* const materialOverrideLiterals[] = {"Default",         "LightMap", "Terrain", "TerrainHeight", "Wind",
                                              "River",           "Ocean",    "Fur",     "Reflective",    "VertexColor",
                                              "OffscreenRender", "Frozen",   nullptr};
const c8* const characterVisionBlockLiterals[] = {"Default", "Blocks Vision", "Allows Vision", nullptr};
const c8* const resetRuleLiterals[] = {"No", "Respawn", "Jump to Position", nullptr};
// The position matters to code below: "None" is 0 and "Default" is 10, the two numbers
// chooseSettingsToWrite compares against when it leaves sound materials out.
const c8* const soundMaterialLiterals[] = {"None", "Grass", "Dirt",   "Water", "Sand",    "Wood",
                                           "Rock", "Snow",  "Sticky", "Ice",   "Default", nullptr};

namespace {

// Not owned here. It is null until registerPhysicsTypes or setObjectPhysicsManager has run, so the
// methods below test it before use.
PhysicsManager* g_objectPhysics = nullptr;
// Objects built in run mode, in construction order. The constructor adds and the destructor
// removes, so the entries are live objects that the list does not own.
std::vector<PhysicsObject*> g_runModeObjects;

} // namespace

const std::vector<PhysicsObject*>& PhysicsObject::runModeObjects() { return g_runModeObjects; }

void setObjectPhysicsManager(PhysicsManager* manager) { g_objectPhysics = manager; }
PhysicsManager* objectPhysicsManager() { return g_objectPhysics; }

// The id -1 is the engine's value for a node without one. The result still carries its creation
// reference on top of the one the parent takes.
scene::ISceneNode* createPhysicsObject(scene::ISceneNode* parent, scene::ISceneManager* manager)
{
    return new PhysicsObject(parent, manager, -1);
}

// Has to run before a level is loaded: it gives the objects their manager, makes both classes
// known to the scene's factory and installs the route by which contacts reach an object.
void registerPhysicsTypes(PhysicsManager* manager)
{
    setObjectPhysicsManager(manager);
    registerSceneObjectClass(SOT_PHYSICS, &createPhysicsObject);
    registerSceneObjectClass(SOT_ADVANCED_PHYSICS, &createAdvancedPhysicsObject);
    // Contacts are reported for plain scene objects. The cast lets those that are not physics
    // objects, and null, fall through without effect.
    physicsServices().dispatchContact = [](SceneObject* object, SceneObject* other, const CollisionInfo& info) {
        if (auto* physicsObject = dynamic_cast<PhysicsObject*>(object))
            physicsObject->dispatchContactEvent(other, info);
    };
}

// The user data is made with the object itself as its owner, so a body that later points at this
// data leads back here. It must live as long as such a body does, which is why the destructor
// releases the actor while the members still exist.
PhysicsObject::PhysicsObject(scene::ISceneNode* parent, scene::ISceneManager* manager, s32 id, s32 typeId)
    : SceneObject(parent, manager, id, typeId), m_userData(std::make_unique<PhysicsUserData>(this))
{
    // A new object is static until its attributes say otherwise.
    m_userData->physicsState = PS_STATIC;
    // The current and the requested state start equal, so no change of state is outstanding on a
    // new object.
    m_userData->requestedState = PS_STATIC;
    // The editor sees the bound at once; in run mode the body comes with the attributes.
    if (runMode()) {
        g_runModeObjects.push_back(this);
        // Remembers that the object is in the list, so that the destructor does not have to ask
        // for the mode, which may be another one by then.
        m_inRunModeList = true;
    } else {
        updatePlaceholderNode();
    }
}

// The order matters: the job is finished first because it may use anything below, the decal
// registration goes while the mesh node can still be found, and the body goes before the user data
// that describes it.
PhysicsObject::~PhysicsObject()
{
    // A worker job may still read this object: it finishes before anything is freed.
    flushPendingJob();
    if (m_inRunModeList) {
        // A level unloads its objects in the order they were made: the object is near the front.
        const auto it = std::find(g_runModeObjects.begin(), g_runModeObjects.end(), this);
        // Erasing the end iterator is undefined, hence the test even though the flag says the
        // object was added.
        if (it != g_runModeObjects.end())
            g_runModeObjects.erase(it);
    }
    // The decal system must not keep a selector over a mesh that goes with this object.
    setDecalReceiver(false);
    releaseActor();
    // Trigger contacts hold handles, so this only keeps their lists short.
    if (runState().runtimeActive && physicsServices().triggersForget)
        physicsServices().triggersForget(this);
    releaseCloth();
    if (m_placeholder) {
        m_placeholder->drop(); // the child list holds the other reference
        m_placeholder = nullptr;
    }
    // Balances the grab in setDefinitionPath.
    if (m_definition)
        m_definition->drop();
}

// Gives out one shared set of hooks by reference, so assigning to the result installs them for all
// objects. As a local static it is constructed at the first call, which makes it usable during the
// start-up of other translation units.
DecalReceiverHooks& decalReceiverHooks()
{
    static DecalReceiverHooks hooks;
    return hooks;
}

// A receiver needs something to draw on and something to hit: a mesh node and an actor, a bound
// that is not BT_NONE, and visibility of both the object and its parents. An object in no
// enclosing class, or a program without the isClassShown service, passes the last test.
bool PhysicsObject::isDecalReceiver() const
{
    if (!getMeshNode() || !m_actor || m_boundType == BT_NONE || !IsVisible || !isParentVisible())
        return false;
    // The two water materials take no decals even when the object has a body.
    if (m_materialOverride == MO_RIVER || m_materialOverride == MO_OCEAN)
        return false;
    const SceneServices& services = sceneServices();
    return !m_enclosingClass || !services.isClassShown || services.isClassShown(m_enclosingClass);
}

// Safe to repeat: switching on twice registers once, and switching off without a registration does
// nothing. Without an add hook or a mesh node a request to switch on is dropped, not kept for
// later.
void PhysicsObject::setDecalReceiver(bool on)
{
    const DecalReceiverHooks& hooks = decalReceiverHooks();
    scene::ISceneNode* meshNode = getMeshNode();
    if (on) {
        // The first material stands for the whole mesh: when it is drawn from both sides, culling
        // is switched off for the others as well.
        if (m_decalReceiver || !hooks.add || !meshNode)
            return;
        // A mesh drawn from both sides takes decals on both sides.
        if (meshNode->getMaterialCount() > 0 && !meshNode->getMaterial(0).BackfaceCulling)
            for (u32 i = 0; i < meshNode->getMaterialCount(); ++i)
                meshNode->getMaterial(i).BackfaceCulling = false;
        // The hook's answer is stored instead of true, so after a refusal the next call tries
        // again.
        m_decalReceiver = hooks.add(meshNode);
    } else if (m_decalReceiver) {
        // The mesh node can be gone already. The flag is cleared all the same, so that a new mesh
        // node can be registered afterwards.
        if (hooks.remove && meshNode)
            hooks.remove(meshNode);
        m_decalReceiver = false;
    }
}

// Takes over the caller's reference on the job. The job's own completion callback is wrapped, so
// the object knows when nothing of it is in flight any more. The wrapper holds a bare pointer to
// this object, which is why the destructor flushes before it frees anything.
void PhysicsObject::postWorkerJob(WorkerJob* job)
{
    WorkerPool* pool = WorkerPool::getInstance();
    if (!job)
        return;
    // Without a pool the job is not run and its callback is not called. It is released here
    // because the caller has given its reference away.
    if (!pool) {
        job->drop();
        return;
    }
    // Raised before the job is posted, since the job may finish, and lower the flag, before post
    // returns.
    m_jobPending = true;
    WorkerJob::Step finished = std::move(job->finished);
    // The original callback runs first and the flag drops after it, so the object still counts as
    // busy while the callback uses its results.
    job->finished = [this, finished](WorkerJob* done) {
        if (finished)
            finished(done);
        m_jobPending = false;
    };
    pool->post(job, JobQueueId::Content);
}

// Costs nothing but a test when no job is out, so it can stand at the start of each frame and in
// the destructor.
void PhysicsObject::flushPendingJob()
{
    if (!m_jobPending)
        return;
    if (WorkerPool* pool = WorkerPool::getInstance())
        pool->flushQueue0();
    // Lowered here too, for the case that no pool exists any more to complete the job. Otherwise
    // later calls would keep waiting for it.
    m_jobPending = false;
}

// The list of names the object can be read and written by, extending the base class's. An entry
// given as a bare member is written directly, with no check and no side effect. An entry with a
// setter goes through it, so range checks, placeholder updates and live body changes happen there.
const PropertyTable& PhysicsObject::properties()
{
    using S = PhysicsObject;
    using R = RenderSettings;
    using Z = ResetSettings;
    using N = SoundSettings;
    // Built once, at the first call, and shared by all objects of the class. The names are also
    // the keys in level files and are repeated as text in the two methods that choose what to
    // write, so a renamed entry has to be changed there as well.
    static const PropertyTable table = makePropertyTable<S>(&SceneObject::properties(), [](auto& t) {
        t.add("VisibleInSublevelOnly", &S::m_render, &R::visibleInSublevelOnly);
        t.add("RecalculateBounds", &S::m_render, &R::recalculateBounds);
        t.add("CustomBounds", &S::m_render, &R::customBounds);
        t.add("IsPickable", &S::getIsPickable, &S::setIsPickable);
        t.add("DefinitionPath", &S::getOwnDefinitionPath, &S::setDefinitionPath).as(PVK_PATH);
        t.add("IsHighlighted", &S::getIsHighlighted, &S::setIsHighlighted);
        t.add("HighlightColor", &S::getHighlightColorSetting, &S::setHighlightColor);
        t.add("OutlineColor", &S::m_render, &R::outlineColor);
        t.add("DrawSheen", &S::m_render, &R::drawSheen);
        t.add("CharacterVisionBlock", &S::m_characterVisionBlock).enumeration(characterVisionBlockLiterals);
        t.add("MeshFileName", &S::getMeshFileName, &S::setMeshFileName).as(PVK_PATH);
        t.add("UseAnimationFrom", &S::getUseAnimationFrom, &S::setUseAnimationFrom).as(PVK_PATH);
        t.add("AnimFPS", &S::getAnimFps, &S::setAnimFps);
        t.add("SpawnFrame", &S::getSpawnFrame, &S::setSpawnFrame);
        t.add("StartFrame", &S::getStartFrame, &S::setStartFrame);
        t.add("EndFrame", &S::getEndFrame, &S::setEndFrame);
        t.add("TransitionSpeed", &S::getTransitionSpeed, &S::setTransitionSpeed);
        t.add("HasTransparency", &S::getHasTransparency, &S::setHasTransparency);
        t.add("UseTransparencyRef", &S::getUseTransparencyRef, &S::setUseTransparencyRef);
        // Reads the member but writes through an index setter, since changing the material has to
        // do more than store a number.
        t.add("MaterialOverride", &S::m_materialOverride, &S::setMaterialOverrideIndex)
            .enumeration(materialOverrideLiterals);
        t.add("ReflectMapPath", &S::m_render, &R::reflectMapPath);
        t.add("WaterFoamPath", &S::m_render, &R::waterFoamPath);
        t.add("FurFlowMapPath", &S::m_render, &R::furFlowMapPath);
        t.add("FurMinimumColor", &S::m_render, &R::furMinimumColor);
        t.add("WindIntensity", &S::m_render, &R::windIntensity);
        t.add("VertexFadeHeightStart", &S::m_render, &R::vertexFadeHeightStart);
        t.add("AlphaOverride", &S::getAlphaOverride, &S::setAlphaOverride);
        t.add("UseRimShading", &S::m_render, &R::useRimShading);
        t.add("SplatMapPath", &S::m_render, &R::splatMapPath);
        t.add("SplatBaseDistanceScale", &S::m_render, &R::splatBaseDistanceScale);
        t.add("SplatBaseTextureScale", &S::m_render, &R::splatBaseTextureScale);
        t.add("SauceMapPath", &S::m_render, &R::sauceMapPath).as(PVK_PATH);
        t.add("SauceMapPath2", &S::m_render, &R::sauceMapPath2).as(PVK_PATH);
        t.add("SauceColor", &S::m_render, &R::sauceColor);
        t.add("WindMapPath", &S::m_render, &R::windMapPath);
        t.add("CastShadow", &S::m_render, &R::castShadow);
        t.add("ReceiveShadow", &S::m_render, &R::receiveShadow);
        t.add("ClipObject", &S::m_render, &R::clipObject);
        t.add("ClipTransparent", &S::m_render, &R::clipTransparent);
        t.add("RenderTopLayer", &S::m_render, &R::renderTopLayer);
        t.add("BoundType", &S::getBoundType, &S::setBoundType).enumeration(boundTypeLiterals);
        t.add("Height", &S::getHeight, &S::setHeight);
        t.add("Radius", &S::getRadius, &S::setRadius);
        t.add("BoxExtents", &S::getBoxExtents, &S::setBoxExtents);
        t.add("ColMeshFileName", &S::getColMeshFileName, &S::setColMeshFileName).as(PVK_PATH);
        t.add("PhysicsState", &S::getPhysicsState, &S::setPhysicsState).enumeration(physicsStateLiterals);
        t.add("Mass", &S::m_mass, &S::setMass);
        t.add("Friction", &S::m_friction, &S::setFriction);
        t.add("Restitution", &S::m_restitution, &S::setRestitution);
        t.add("LinearDamping", &S::m_linearDamping, &S::setLinearDamping);
        t.add("AngularDamping", &S::m_angularDamping, &S::setAngularDamping);
        t.add("MaxAngularVelocity", &S::m_maxAngularVelocity, &S::setMaxAngularVelocity);
        t.add("DisableGravity", &S::m_disableGravity);
        t.add("LocalOffset", &S::m_localOffset, &S::setLocalOffset);
        t.add("CollisionAlignment", &S::m_collisionAlignment).enumeration(collisionAlignmentLiterals);
        t.add("CollideOnlyPlayer", &S::m_collideOnlyPlayer, &S::setCollideOnlyPlayer);
        t.add("CollideOnlyTriggers", &S::m_collideOnlyTriggers, &S::setCollideOnlyTriggers);
        t.add("IgnorePlayerCollision", &S::m_ignorePlayerCollision, &S::setIgnorePlayerCollision);
        t.add("IgnoreRaycastCollision", &S::m_ignoreRaycastCollision);
        t.add("RaycastOnlyCollision", &S::m_raycastOnlyCollision, &S::setRaycastOnlyCollision);
        t.add("CharactersCantPush", &S::m_charactersCantPush);
        t.add("ObstacleNavMesh", &S::m_obstacleNavMesh);
        t.add("CenterMassObjectID", &S::m_centerMassObjectId);
        t.add("SoundColEvent", &S::m_sound, &N::colEvent);
        t.add("SoundOnDynamicEvent", &S::m_sound, &N::onDynamicEvent);
        t.add("SoundMaterial01", &S::m_sound, &N::material1).enumeration(soundMaterialLiterals);
        t.add("SoundMaterial02", &S::m_sound, &N::material2).enumeration(soundMaterialLiterals);
        t.add("SoundMaterial03", &S::m_sound, &N::material3).enumeration(soundMaterialLiterals);
        t.add("SoundMaterial04", &S::m_sound, &N::material4).enumeration(soundMaterialLiterals);
        t.add("SoundMaterialOverride", &S::m_sound, &N::materialOverride).enumeration(soundMaterialLiterals);
        t.add("ResetIfHeight", &S::m_reset, &Z::ifHeight).enumeration(resetRuleLiterals);
        t.add("ResetHeight", &S::m_reset, &Z::height);
        t.add("ResetIfDistFromSpawn", &S::m_reset, &Z::ifDistFromSpawn).enumeration(resetRuleLiterals);
        t.add("DistanceFromSpawn", &S::m_reset, &Z::distanceFromSpawn);
        t.add("ResetIfPlayerCollide", &S::m_reset, &Z::ifPlayerCollide).enumeration(resetRuleLiterals);
        t.add("ResetIfDistFromPlayer", &S::m_reset, &Z::ifDistFromPlayer).enumeration(resetRuleLiterals);
        t.add("DistanceFromPlayer", &S::m_reset, &Z::distanceFromPlayer);
        t.add("SecondsAwayFromPlayer", &S::m_reset, &Z::secondsAwayFromPlayer);
        t.add("ResetIfAtRest", &S::m_reset, &Z::ifAtRest).enumeration(resetRuleLiterals);
        t.add("SecondsAtRest", &S::m_reset, &Z::secondsAtRest);
        t.add("ResetIfOffscreen", &S::m_reset, &Z::ifOffscreen).enumeration(resetRuleLiterals);
        t.add("SecondsOffscreen", &S::m_reset, &Z::secondsOffscreen);
        t.add("ResetAsKinematic", &S::m_reset, &Z::asKinematic);
        t.add("ResetTurnClassInvisible", &S::m_reset, &Z::turnClassInvisible);
        t.add("RespawnOverridePosition", &S::m_reset, &Z::overridePosition);
        t.add("RespawnOverrideRotation", &S::m_reset, &Z::overrideRotation);
        t.add("RespawnOverridePosID", &S::m_reset, &Z::overridePosId);
        t.add("RespawnCheckpointPosition", &S::m_reset, &Z::checkpointPosition);
        t.add("RespawnCheckpointRotation", &S::m_reset, &Z::checkpointRotation);
        t.add("TurnDynamicOnTouch", &S::m_turnDynamicOnTouch);
        t.add("TouchForceRequired", &S::m_touchForceRequired);
        t.add("TouchByPlayerOnly", &S::m_touchByPlayerOnly);
        t.add("PhysicsParentID", &S::getPhysicsParentId, &S::setPhysicsParentId);
        t.add("IsCollidable", &S::m_isCollidable, &S::setIsCollidable);
        t.add("CollideIDsTags", &S::getCollideIDsTags, &S::setCollideIDsTags);
        t.add("CollideMode", &S::getCollideMode, &S::setCollideMode).enumeration(collideModeLiterals);
    });
    return table;
}

// Makes a copy in one of two ways. In run mode the members are copied directly; in the editor the
// attributes are written out and read back. Both then go through copyPropertiesTo, and in run mode
// the body is built last, once everything it depends on has its final value. A null parent or
// manager means the original's own.
scene::ISceneNode* PhysicsObject::clone(scene::ISceneNode* newParent, scene::ISceneManager* newManager)
{
    if (!newParent)
        newParent = Parent;
    if (!newManager)
        newManager = SceneManager;
    auto* copy = new PhysicsObject(newParent, newManager, ID);
    if (runMode()) {
        copy->cloneMembers(this, newManager);
    } else {
        // The editor's copy reads what this object writes, with copies of its own children
        // (not the debug ones, which each object makes for itself).
        io::IAttributes* set = newManager->getFileSystem()->createEmptyAttributes(newManager->getVideoDriver());
        // The set is filled before the children are copied and read after it, so the copy already
        // has its children when its attributes arrive.
        serializeAttributes(set);
        for (scene::ISceneNode* child : getChildren())
            if (!child->isDebugObject())
                child->clone(copy, newManager);
        copy->deserializeAttributes(set);
        // Balances the creation reference of the temporary set.
        set->drop();
        copy->updatePlaceholderNode();
    }
    copyPropertiesTo(*copy);
    // A clone in a running level stands on its own: no physics parent of the original's.
    if (runMode())
        copy->m_physicsParentId = ObjectReference();
    copy->m_collideMode = m_collideMode;
    // Goes through the setter with the text, so the copy works out its own list from it instead of
    // sharing the original's.
    copy->setCollideIDsTags(m_collideIdsTags.c_str());
    copy->setCollidable(m_isCollidable);
    if (runMode()) {
        cloneSceneNodes(*copy);
        // The copy is a body of its own, not a second owner of this one's.
        copy->rebuildPhysicsBody();
    }
    // A parent holds the copy; without one the caller owns the creation reference.
    if (newParent)
        copy->drop();
    return copy;
}

// Writes the target's members directly instead of through their setters, so no mesh is loaded and
// no live body is changed along the way. The caller has to rebuild the target's body afterwards,
// as clone does in run mode.
void PhysicsObject::copyPropertiesTo(PhysicsObject& target) const
{
    target.m_meshFileName = m_meshFileName;
    target.m_render.useAnimationFrom = m_render.useAnimationFrom;
    target.m_render.splatMapPath = m_render.splatMapPath;
    target.m_render.sauceMapPath = m_render.sauceMapPath;
    target.m_render.sauceMapPath2 = m_render.sauceMapPath2;
    target.m_render.animFps = m_render.animFps;
    target.m_render.spawnFrame = m_render.spawnFrame;
    target.m_render.startFrame = m_render.startFrame;
    target.m_render.endFrame = m_render.endFrame;
    target.m_render.alphaOverride = m_render.alphaOverride;
    target.m_render.windIntensity = m_render.windIntensity;
    target.m_render.furFlowMapPath = m_render.furFlowMapPath;
    target.m_render.furMinimumColor = m_render.furMinimumColor;

    target.m_colMeshFileName = m_colMeshFileName;
    target.m_boundType = m_boundType;
    target.m_boxExtents = m_boxExtents;
    target.m_height = m_height;
    target.m_radius = m_radius;
    target.m_mass = m_mass;
    target.m_friction = m_friction;
    target.m_disableGravity = m_disableGravity;
    target.m_collideOnlyPlayer = m_collideOnlyPlayer;
    target.m_collideOnlyTriggers = m_collideOnlyTriggers;
    target.m_ignorePlayerCollision = m_ignorePlayerCollision;
    target.m_restitution = m_restitution;
    // Carried over as text and parsed again, so the target holds a reference of its own and
    // nothing the source may already have looked up.
    target.m_centerMassObjectId.parse(m_centerMassObjectId.getText());
    target.m_sound = m_sound;
    target.m_touchForceRequired = m_touchForceRequired;
    target.m_userData->physicsState = m_userData->physicsState;
    // Taken from the source's current state, not from its request: a change still outstanding on
    // the source is not repeated on the copy.
    target.m_userData->requestedState = m_userData->physicsState;

    const ResetSettings& r = m_reset;
    ResetSettings& t = target.m_reset;
    t.ifHeight = r.ifHeight;
    t.ifDistFromSpawn = r.ifDistFromSpawn;
    t.ifPlayerCollide = r.ifPlayerCollide;
    t.ifDistFromPlayer = r.ifDistFromPlayer;
    t.ifAtRest = r.ifAtRest;
    t.ifOffscreen = r.ifOffscreen;
    t.height = r.height;
    t.distanceFromSpawn = r.distanceFromSpawn;
    t.distanceFromPlayer = r.distanceFromPlayer;
    t.secondsAwayFromPlayer = r.secondsAwayFromPlayer;
    t.secondsAtRest = r.secondsAtRest;
    t.secondsOffscreen = r.secondsOffscreen;
    t.asKinematic = r.asKinematic;
    t.turnClassInvisible = r.turnClassInvisible;
    t.overridePosition = r.overridePosition;
    t.overrideRotation = r.overrideRotation;
    t.checkpointPosition = r.checkpointPosition;
    t.checkpointRotation = r.checkpointRotation;

    target.setIsDebugObject(isDebugObject());
    target.m_isPickable = m_isPickable;
    target.m_render.castShadow = m_render.castShadow;
    target.m_render.receiveShadow = m_render.receiveShadow;
    target.m_render.hasTransparency = m_render.hasTransparency;
    target.m_render.useRimShading = m_render.useRimShading;
    target.m_render.clipObject = m_render.clipObject;
    target.m_render.clipTransparent = m_render.clipTransparent;
    target.m_turnDynamicOnTouch = m_turnDynamicOnTouch;
    target.m_touchByPlayerOnly = m_touchByPlayerOnly;
    target.m_render.visibleInSublevelOnly = m_render.visibleInSublevelOnly;
    // The material goes through its setter, after the render settings above have been copied, so
    // whatever the setter derives from them sees the new values.
    target.setMaterialOverride(getMaterialOverride());
}

void PhysicsObject::cloneSceneNodes(PhysicsObject& target) const
{
    // The mesh node is found again by its name among the copy's children (getMeshNode);
    // what a copy then sets up on it is the mesh settings' business.
    (void)target;
}

// One frame of the object. A worker job is finished before anything here changes what it may read.
// Then, in run mode, come the left-over set-up, physics, gameplay and cloth, then the base class's
// animation, and last the skeleton.
void PhysicsObject::OnAnimate(u32 timeMs)
{
    // The engine's scene draw animates again; the frame's tick has run already.
    if (runState().renderOnlyPass)
        return;
    flushPendingJob();
    updateLook();
    const bool running = runMode();
    PhysicsManager* physics = objectPhysicsManager();
    // Uses the physics manager's frame delta instead of the engine's clock, so objects move in
    // step with the simulation. Without a manager the delta is 0 and time stands still for them.
    const f32 delta = physics ? physics->getLastFrameDelta() : 0.0f;
    if (running) {
        if (m_setupPending) {
            // Lowered before the call, so a request raised during the set-up survives until the
            // next frame.
            m_setupPending = false;
            completeSetup();
        }
        physicsTick(delta);
        updateGameplay(delta);
        updateCloth();
    }
    updatePlaceholderNode();
    SceneObject::OnAnimate(timeMs);
    // The skeleton is posed from the frame the mesh node has just moved to.
    if (running)
        updateAnimationAndInstancing(delta);
}

// The object has no materials of its own and hands out its mesh node's. For an index out of range,
// or without a mesh node, the result is the engine's one global default material, so callers that
// write should stay below getMaterialCount.
video::SMaterial& PhysicsObject::getMaterial(u32 index)
{
    scene::ISceneNode* meshNode = getMeshNode();
    if (meshNode && index < meshNode->getMaterialCount())
        return meshNode->getMaterial(index);
    return video::IdentityMaterial;
}

u32 PhysicsObject::getMaterialCount() const
{
    scene::ISceneNode* meshNode = getMeshNode();
    return meshNode ? meshNode->getMaterialCount() : 0;
}

// The second half of loading, run once from the first animated frame after the attributes were
// read. It does what needs other nodes of the level: late bodies, cloth pinned to neighbours and
// decal registration.
void PhysicsObject::completeSetup()
{
    // The mesh node a body depends on has come with the rest of the level.
    if (m_bodyWaitsForMeshNode) {
        // Lowered before the rebuild, so a value the rebuild itself gives the flag is not
        // overwritten.
        m_bodyWaitsForMeshNode = false;
        // Convex, mesh and cloth bounds are rebuilt in either case. The other bound types are
        // rebuilt only when the mesh node has really come, since without it nothing has changed
        // for them.
        const bool needsMesh = m_boundType == BT_CONVEX || m_boundType == BT_MESH || m_boundType == BT_CLOTH;
        if (needsMesh || getMeshNode())
            rebuildPhysicsBody();
    }
    // A cloth hangs from the physics objects beside it.
    if (m_cloth && Parent) {
        // Only direct children of the same parent are considered, and the cloth's own object is
        // left out so that it is not pinned to itself.
        for (scene::ISceneNode* sibling : Parent->getChildren())
            if (auto* other = dynamic_cast<PhysicsObject*>(sibling); other && other != this)
                pinClothTo(other);
    }
    // The mesh node comes after the load: a static receiver registers for decals now.
    if (getPhysicsState() == PS_STATIC && isDecalReceiver())
        setDecalReceiver(true);
}

// ---- attributes ------------------------------------------------------------------------------

void PhysicsObject::setBoundType(BoundType type)
{
    // Values outside the enum are ignored. Setting the type it already has does not make the
    // placeholder stale, which spares the editor a rebuild. A live body is not touched here.
    if (type >= BT_BOX && type <= BT_NONE && type != m_boundType) {
        m_boundType = type;
        m_placeholderStale = true;
    }
}

// The path must pass the level path check, otherwise the old one stays. The label is passed along
// so that the check knows which object the path belongs to.
void PhysicsObject::setColMeshFileName(const c8* path)
{
    const core::stringc label = getSceneNodeLabel(this, true);
    if (!path || !isAllowedLevelPath(path, label.c_str(), "ColMeshFileName"))
        return;
    if (m_colMeshFileName == path)
        return;
    m_colMeshFileName = path;
    m_placeholderStale = true;
    // While attributes are being read the rebuild is left to the end of deserializeAttributes.
    // Here the body would be made from settings of which only part has arrived, and then made
    // again.
    if (runMode() && !m_readingAttributes && !isReadingAttributes())
        rebuildPhysicsBody();
}

// Stores the new spelling in any case, but loads only when the path differs by more than upper and
// lower case or no mesh node exists yet. Going from "Tree.x" to "tree.X" with a mesh node in place
// changes just the text.
void PhysicsObject::setMeshFileName(const c8* path)
{
    const core::stringc label = getSceneNodeLabel(this, true);
    if (!path || !isAllowedLevelPath(path, label.c_str(), "MeshFileName"))
        return;
    const bool same = m_meshFileName.equals_ignore_case(path);
    m_meshFileName = path;
    if (same && getMeshNode())
        return;
    // During reading the load is only noted, because settings that affect it may follow later in
    // the same set.
    if (m_readingAttributes || isReadingAttributes())
        m_look.meshLoadPending = true;
    else
        loadMesh(path);
}

// Ignores values outside the enum. The property table writes the member itself, so this check
// applies to callers in code.
void PhysicsObject::setCollisionAlignment(CollisionAlignment alignment)
{
    if (alignment >= CA_DEFAULT && alignment <= CA_ALIGN_COLLISION_TO_MESH)
        m_collisionAlignment = alignment;
}

void PhysicsObject::setCharacterVisionBlock(CharacterVisionBlock value)
{
    if (value >= CVB_DEFAULT && value <= CVB_ALLOWS_VISION)
        m_characterVisionBlock = value;
}

// Replaces the path and the definition it leads to. An empty path, a missing service or an unknown
// definition leaves the pointer null, and the getters below then handle it.
void PhysicsObject::setDefinitionPath(const c8* path)
{
    const core::stringc label = getSceneNodeLabel(this, true);
    if (!path || !isAllowedLevelPath(path, label.c_str(), "DefinitionPath"))
        return;
    m_definitionPath = path;
    // The old definition is released before the lookup, so it does not stay attached when the new
    // path yields nothing.
    if (m_definition) {
        m_definition->drop();
        m_definition = nullptr;
    }
    const SceneServices& services = sceneServices();
    if (!m_definitionPath.empty() && services.getDefinitionAttributes) {
        m_definition = services.getDefinitionAttributes(m_definitionPath.c_str());
        // The object keeps its own reference, dropped at the next change of path or in the
        // destructor.
        if (m_definition)
            m_definition->grab();
    }
}

// The object's own path wins; with none the base class decides.
core::stringc PhysicsObject::getDefinitionPath()
{
    return m_definitionPath.empty() ? SceneObject::getDefinitionPath() : m_definitionPath;
}

// Falls back on the pointer, not on the path: an own path whose definition was not found still
// gives the base class's attributes here, while getDefinitionPath returns the own path.
io::IAttributes* PhysicsObject::getDefinitionAttributes()
{
    return m_definition ? m_definition : SceneObject::getDefinitionAttributes();
}

// Gives the six rules, which are separate members, a common index: 0 height, 1 distance from
// spawn, 2 player contact, 3 distance from the player, 4 at rest, 5 off screen. Other indices read
// as RR_NO. A new rule needs the bound here and in anyResetRuleJumps raised together.
ResetRule PhysicsObject::getResetRule(int index) const
{
    const s32 rules[] = {m_reset.ifHeight,         m_reset.ifDistFromSpawn, m_reset.ifPlayerCollide,
                         m_reset.ifDistFromPlayer, m_reset.ifAtRest,        m_reset.ifOffscreen};
    return index >= 0 && index < 6 ? static_cast<ResetRule>(rules[index]) : RR_NO;
}

// Decides whether the respawn pose attributes mean anything and so whether they are written.
bool PhysicsObject::anyResetRuleJumps() const
{
    for (int i = 0; i < 6; ++i)
        if (getResetRule(i) == RR_JUMP_TO_POSITION)
            return true;
    return false;
}

// A mesh node of the animated class can hold a still mesh, so the frame count has to be above 1 as
// well.
bool PhysicsObject::meshNodeAnimated() const
{
    auto* animated = dynamic_cast<scene::IAnimatedMeshSceneNode*>(getMeshNode());
    return animated && animated->getMesh() && animated->getMesh()->getFrameCount() > 1;
}

PhysicsState PhysicsObject::getPhysicsState() const { return static_cast<PhysicsState>(m_userData->physicsState); }

// With a dynamic body, kinematic and dynamic are switched on that body at once. In the other cases
// just the record changes. Values outside the enum are ignored.
void PhysicsObject::setPhysicsState(PhysicsState state)
{
    if (state < PS_STATIC || state > PS_DYNAMIC)
        return;
    if (getRigidDynamic() && state == PS_KINEMATIC)
        setKinematic(true, true);
    else if (getRigidDynamic() && state == PS_DYNAMIC)
        setKinematic(false, false);
    // Written after setKinematic, so both fields end up at the requested state whatever that call
    // did to them.
    m_userData->physicsState = state;
    m_userData->requestedState = state;
}

// Rejects values that are not finite, and marks the placeholder stale only for a real change.
// setHeight works the same way.
void PhysicsObject::setRadius(f32 radius)
{
    if (acceptFiniteAttribute(this, "Radius", radius) && radius != m_radius) {
        m_radius = radius;
        m_placeholderStale = true;
    }
}

void PhysicsObject::setHeight(f32 height)
{
    if (acceptFiniteAttribute(this, "Height", height) && height != m_height) {
        m_height = height;
        m_placeholderStale = true;
    }
}

void PhysicsObject::setBoxExtents(const core::vector3df& extents)
{
    if (acceptFiniteAttribute(this, "BoxExtents", extents))
        m_boxExtents = extents;
}

void PhysicsObject::setMass(f32 mass)
{
    if (!acceptFiniteAttribute(this, "Mass", mass))
        return;
    // Stored as given, even when it is zero or negative. The body gets 1 in that case, since a
    // dynamic body needs a positive mass: a mass of 0 is kept as 0 here but simulated as 1.
    m_mass = mass;
    // A physics child's body is its root's: the root's mass stands.
    if (PhysicsManager* physics = objectPhysicsManager(); physics && !m_readingAttributes && !getPhysicsParent())
        if (px::PxRigidDynamic* body = getRigidDynamic())
            physics->setMass(body, m_mass > 0.0f ? m_mass : 1.0f);
}

// The manager takes friction and restitution together, so the unchanged restitution is passed
// again. While attributes are read only the member changes, because the body is rebuilt afterwards
// anyway.
void PhysicsObject::setFriction(f32 friction)
{
    if (!acceptFiniteAttribute(this, "Friction", friction))
        return;
    m_friction = friction;
    if (PhysicsManager* physics = objectPhysicsManager(); physics && m_actor && !m_readingAttributes)
        physics->setActorMaterial(m_actor, this, m_friction, m_restitution);
}

void PhysicsObject::setRestitution(f32 restitution)
{
    if (!acceptFiniteAttribute(this, "Restitution", restitution))
        return;
    m_restitution = restitution;
    if (PhysicsManager* physics = objectPhysicsManager(); physics && m_actor && !m_readingAttributes)
        physics->setActorMaterial(m_actor, this, m_friction, m_restitution);
}

// The same pattern serves both dampings and the maximum angular velocity: refuse what is not
// finite, skip an unchanged value, store, then hand all body settings over in one call.
void PhysicsObject::setLinearDamping(f32 damping)
{
    if (!acceptFiniteAttribute(this, "LinearDamping", damping) || damping == m_linearDamping)
        return;
    m_linearDamping = damping;
    applyBodySettings();
}

void PhysicsObject::setAngularDamping(f32 damping)
{
    if (!acceptFiniteAttribute(this, "AngularDamping", damping) || damping == m_angularDamping)
        return;
    m_angularDamping = damping;
    applyBodySettings();
}

void PhysicsObject::setMaxAngularVelocity(f32 velocity)
{
    if (!acceptFiniteAttribute(this, "MaxAngularVelocity", velocity) || velocity == m_maxAngularVelocity)
        return;
    m_maxAngularVelocity = velocity;
    applyBodySettings();
}

void PhysicsObject::setLocalOffset(const core::vector3df& offset)
{
    if (acceptFiniteAttribute(this, "LocalOffset", offset))
        m_localOffset = offset;
}

// Starts from the base class's choice and takes names away for two reasons: a setting that does
// not apply is left out for files and editor alike, and one at its default is left out for files
// only. The reader then relies on the object already having that default.
void PhysicsObject::chooseAttributesToWrite(AttributeFilter& filter, io::SAttributeReadWriteOptions* options) const
{
    SceneObject::chooseAttributesToWrite(filter, options);
    const bool forEditor = hasWriteFlag(options, io::EARWF_FOR_EDITOR);
    chooseSettingsToWrite(filter, forEditor);
    // In run mode the pose goes last (serializeAttributes), after the body's settings.
    if (runMode()) {
        // The names removed here must be the ones serializeAttributes adds by hand, under the same
        // condition, or they would be lost or written twice. For the editor the position and
        // rotation stay in their usual place.
        if (!forEditor) {
            filter.skip("Position");
            filter.skip("Rotation");
        }
        filter.skip("Scale");
    }
    // The dimensions follow the bound type: a capsule or cylinder writes Height and Radius, a
    // sphere Radius alone, a box BoxExtents alone. The remaining types write none of the three.
    if (m_boundType != BT_CYLINDER && m_boundType != BT_CAPSULE)
        filter.skip("Height");
    if (m_boundType != BT_SPHERE && m_boundType != BT_CYLINDER && m_boundType != BT_CAPSULE)
        filter.skip("Radius");
    if (m_boundType != BT_BOX)
        filter.skip("BoxExtents");
    if (m_boundType == BT_NONE) {
        for (const c8* name : {"PhysicsState", "Mass", "Friction", "Restitution", "LinearDamping", "AngularDamping",
                               "MaxAngularVelocity", "DisableGravity", "LocalOffset"})
            filter.skip(name);
    }
    if (!forEditor) {
        if (m_restitution == 0.0f)
            filter.skip("Restitution");
        if (m_linearDamping == 0.0f)
            filter.skip("LinearDamping");
        if (m_angularDamping == 0.0f)
            filter.skip("AngularDamping");
        // Compared exactly against 7, the value treated as the default. If the member's default
        // changes, this number has to change with it, or files would silently pick up the new one.
        if (m_maxAngularVelocity == 7.0f)
            filter.skip("MaxAngularVelocity");
        if (!m_disableGravity)
            filter.skip("DisableGravity");
        if (m_localOffset.getLengthSQ() == 0.0f)
            filter.skip("LocalOffset");
        // Switches that count as off when absent, so just the ones that are on go into a file.
        for (const auto& [name, on] : {std::pair{"CollideOnlyPlayer", m_collideOnlyPlayer},
                                       std::pair{"CollideOnlyTriggers", m_collideOnlyTriggers},
                                       std::pair{"IgnorePlayerCollision", m_ignorePlayerCollision},
                                       std::pair{"IgnoreRaycastCollision", m_ignoreRaycastCollision},
                                       std::pair{"RaycastOnlyCollision", m_raycastOnlyCollision},
                                       std::pair{"CharactersCantPush", m_charactersCantPush}})
            if (!on)
                filter.skip(name);
    }
    const bool character = isCharacter();
    // The two touch settings qualify TurnDynamicOnTouch and are hidden while it is off, for the
    // editor too.
    if (m_boundType == BT_NONE || character || !m_turnDynamicOnTouch) {
        filter.skip("TouchForceRequired");
        filter.skip("TouchByPlayerOnly");
    }
    // The editor still sees the switch when it is off, as it is the way to bring the two settings
    // above back.
    if (m_boundType == BT_NONE || character || (!forEditor && !m_turnDynamicOnTouch))
        filter.skip("TurnDynamicOnTouch");
    // The two player switches exclude each other; only the one that is on is written.
    if (m_ignorePlayerCollision || character)
        filter.skip("CollideOnlyPlayer");
    if (m_collideOnlyPlayer)
        filter.skip("IgnorePlayerCollision");
    if (m_boundType == BT_NONE)
        for (const c8* name : {"CollideOnlyTriggers", "IgnoreRaycastCollision", "RaycastOnlyCollision"})
            filter.skip(name);
}

// Covers the look, sound and reset settings with two helpers: skipIf for what does not apply and
// skipDefault for what need not be stored. A name may go through both, and is written only when
// neither removes it.
void PhysicsObject::chooseSettingsToWrite(AttributeFilter& filter, bool forEditor) const
{
    const bool none = m_boundType == BT_NONE;
    const bool character = isCharacter();
    const MaterialOverride material = getMaterialOverride();
    const bool water = material == MO_RIVER || material == MO_OCEAN;
    const bool terrain = material == MO_TERRAIN || material == MO_TERRAIN_HEIGHT;
    const RenderSettings& r = m_render;
    // Left out when the condition holds.
    auto skipIf = [&filter](bool condition, const c8* name) {
        if (condition)
            filter.skip(name);
    };
    // Left out at the default, except for the editor, which sees every setting that applies.
    auto skipDefault = [&filter, forEditor](bool atDefault, const c8* name) {
        if (atDefault && !forEditor)
            filter.skip(name);
    };
    // Alpha is ignored, so opaque black counts as no colour here. OutlineColor below is compared
    // as a whole value instead, so an opaque black outline, 0xFF000000, is written.
    auto noRgb = [](const video::SColor& c) { return c.getRed() == 0 && c.getGreen() == 0 && c.getBlue() == 0; };
    auto noRgbf = [](const video::SColorf& c) { return c.r == 0.0f && c.g == 0.0f && c.b == 0.0f; };

    skipDefault(!r.visibleInSublevelOnly, "VisibleInSublevelOnly");
    const bool animated = meshNodeAnimated();
    skipIf(!animated, "RecalculateBounds");
    skipDefault(!r.recalculateBounds, "RecalculateBounds");
    const core::vector3df bounds = r.customBounds.getExtent();
    // The sum is half the box's surface and is zero when at least two extents are. A flat box of 2
    // by 3 by 0 gives 6 and is written; a line of 2 by 0 by 0 gives 0 and is left out.
    skipIf(bounds.X * bounds.Y + bounds.Y * bounds.Z + bounds.Z * bounds.X == 0.0f, "CustomBounds");
    // The collidable switch (with the collision filtering) is written in run mode only.
    skipIf(!runMode(), "IsCollidable");
    skipIf(none, "IsPickable");
    skipDefault(!m_isPickable, "IsPickable");
    // The definition matters only for an object that can be picked, so the path is left out with
    // the switch off even if it is set.
    skipIf(none || !m_isPickable, "DefinitionPath");
    skipDefault(m_definitionPath.empty(), "DefinitionPath");
    skipIf(none || character, "IsHighlighted");
    skipDefault(!r.isHighlighted, "IsHighlighted");
    skipIf(none || character, "HighlightColor");
    skipDefault(noRgb(r.highlightColor), "HighlightColor");
    skipDefault(r.outlineColor.color == 0, "OutlineColor");
    skipDefault(!r.drawSheen, "DrawSheen");
    skipIf(none || character, "CharacterVisionBlock");
    skipDefault(m_characterVisionBlock == CVB_DEFAULT, "CharacterVisionBlock");
    skipDefault(r.useAnimationFrom.empty(), "UseAnimationFrom");
    for (const c8* name : {"AnimFPS", "SpawnFrame", "StartFrame", "EndFrame"})
        skipIf(!animated, name);
    // Only skinned meshes blend between animations.
    skipIf(m_look.jointCount == 0, "TransitionSpeed");
    skipDefault(!r.hasTransparency, "HasTransparency");
    skipDefault(!r.useTransparencyRef, "UseTransparencyRef");
    skipDefault(material == MO_DEFAULT, "MaterialOverride");
    skipIf(!water, "ReflectMapPath");
    skipIf(!water, "WaterFoamPath");
    skipIf(material != MO_FUR, "FurFlowMapPath");
    skipIf(material != MO_FUR, "FurMinimumColor");
    skipIf(material != MO_WIND, "WindIntensity");
    skipIf(material != MO_VERTEX_COLOR, "VertexFadeHeightStart");
    skipDefault(r.alphaOverride == 1.0f, "AlphaOverride");
    skipDefault(r.useRimShading == 1.0f, "UseRimShading");
    for (const c8* name : {"SplatMapPath", "SplatBaseDistanceScale", "SplatBaseTextureScale"})
        skipIf(!terrain, name);
    skipDefault(r.sauceMapPath.empty(), "SauceMapPath");
    // The second map depends on the first and applies to characters only: without a first path it
    // is left out whatever it holds.
    skipIf(!character || r.sauceMapPath.empty(), "SauceMapPath2");
    skipDefault(r.sauceMapPath2.empty(), "SauceMapPath2");
    skipDefault(noRgbf(r.sauceColor), "SauceColor");
    skipDefault(r.windMapPath.empty(), "WindMapPath");
    // Shadows and ClipObject are on by default, so here it is the value true that is left out,
    // unlike the switches around them.
    skipDefault(r.castShadow, "CastShadow");
    skipDefault(r.receiveShadow, "ReceiveShadow");
    skipDefault(r.clipObject, "ClipObject");
    skipIf(r.clipObject, "ClipTransparent");
    skipDefault(!r.renderTopLayer, "RenderTopLayer");

    const bool meshBound = m_boundType == BT_CONVEX || m_boundType == BT_MESH || m_boundType == BT_CLOTH;
    // A collision mesh belongs to convex, mesh and cloth bounds. The one exception is a river or
    // ocean without a bound, which keeps its path too.
    skipIf(!meshBound && !(none && water), "ColMeshFileName");
    skipDefault(m_collisionAlignment == CA_DEFAULT, "CollisionAlignment");
    skipDefault(m_obstacleNavMesh.empty(), "ObstacleNavMesh");
    skipIf(none, "CenterMassObjectID");
    skipDefault(m_centerMassObjectId.getTextString().empty(), "CenterMassObjectID");
    const bool isStatic = getPhysicsState() == PS_STATIC;
    skipIf(isStatic, "SoundColEvent");
    skipDefault(m_sound.colEvent.empty(), "SoundColEvent");
    skipIf(isStatic, "SoundOnDynamicEvent");
    skipDefault(m_sound.onDynamicEvent.empty(), "SoundOnDynamicEvent");
    // 10 is the place of "Default" in the sound material names, while the override below has
    // "None", 0, as its default.
    skipDefault(m_sound.material1 == 10, "SoundMaterial01");
    for (const c8* name : {"SoundMaterial02", "SoundMaterial03", "SoundMaterial04"})
        skipIf(!terrain, name);
    skipDefault(m_sound.materialOverride == 0, "SoundMaterialOverride");

    // Reset rules are the object's own; a character's values never go out.
    const ResetSettings& z = m_reset;
    // Ties each rule to the values that only mean something while it is active, with null for
    // unused places. With ResetIfAtRest at RR_NO, a file gets neither the rule nor SecondsAtRest,
    // while the editor still sees the rule but not the seconds.
    const struct
    {
        const c8* rule;
        s32 value;
        const c8* values[2];
    } rules[] = {{"ResetIfHeight", z.ifHeight, {"ResetHeight", nullptr}},
                 {"ResetIfDistFromSpawn", z.ifDistFromSpawn, {"DistanceFromSpawn", nullptr}},
                 {"ResetIfPlayerCollide", z.ifPlayerCollide, {nullptr, nullptr}},
                 {"ResetIfDistFromPlayer", z.ifDistFromPlayer, {"DistanceFromPlayer", "SecondsAwayFromPlayer"}},
                 {"ResetIfAtRest", z.ifAtRest, {"SecondsAtRest", nullptr}},
                 {"ResetIfOffscreen", z.ifOffscreen, {"SecondsOffscreen", nullptr}}};
    for (const auto& rule : rules) {
        skipIf(character, rule.rule);
        skipDefault(rule.value == RR_NO, rule.rule);
        for (const c8* value : rule.values)
            if (value)
                skipIf(character || rule.value == RR_NO, value);
    }
    skipIf(character, "ResetAsKinematic");
    skipDefault(!z.asKinematic, "ResetAsKinematic");
    skipIf(character, "ResetTurnClassInvisible");
    skipDefault(!z.turnClassInvisible, "ResetTurnClassInvisible");
    // The respawn pose serves only rules that jump to a position, so one such rule among the six
    // is enough to write it. The checkpoint pose is progress of a running level and needs run mode
    // as well.
    const bool jumps = anyResetRuleJumps();
    for (const c8* name : {"RespawnOverridePosition", "RespawnOverrideRotation", "RespawnOverridePosID"})
        skipIf(!jumps, name);
    for (const c8* name : {"RespawnCheckpointPosition", "RespawnCheckpointRotation"})
        skipIf(!jumps || !runMode(), name);
}

// In run mode the pose is added by hand after the base class has written the rest, which puts it
// at the end of the set. This is the counterpart of the names chooseAttributesToWrite removes in
// run mode.
void PhysicsObject::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    SceneObject::serializeAttributes(out, options);
    if (!runMode())
        return;
    if (!hasWriteFlag(options, io::EARWF_FOR_EDITOR)) {
        out->addVector3d("Position", getPosition());
        out->addVector3d("Rotation", getRotation());
    }
    out->addVector3d("Scale", getScale());
}

// Runs after the current attributes were read, so an old switch that is on overrides the material
// read by name. It also gives the water materials their default maps, for levels of any age, but
// only where the path is empty.
void PhysicsObject::applyOlderKeys(io::IAttributes* in)
{
    // Older levels named the material by switches; the last one that is on wins.
    const struct
    {
        const c8* key;
        MaterialOverride value;
    } switches[] = {{"IsRiver", MO_RIVER}, {"UseWind", MO_WIND}, {"IsReflective", MO_REFLECTIVE}};
    // With IsRiver and UseWind both on, the river is set first and the wind replaces it. A switch
    // that is present but off changes nothing.
    for (const auto& key : switches)
        if (in->existsAttribute(key.key) && in->getAttributeAsBool(key.key))
            setMaterialOverride(key.value);
    // Read again after the switches, so the default maps match the material they chose.
    const MaterialOverride material = getMaterialOverride();
    if (material == MO_RIVER) {
        if (m_render.reflectMapPath.empty())
            m_render.reflectMapPath = "Content/Models/FX/SceneReflect_Forest.dds";
        if (m_render.waterFoamPath.empty())
            m_render.waterFoamPath = "Content/FX/WaterFoam.dds";
    } else if (material == MO_OCEAN || material == MO_FROZEN) {
        if (m_render.reflectMapPath.empty())
            m_render.reflectMapPath = "Content/Models/FX/SceneReflect_Clouds.dds";
        if (m_render.waterFoamPath.empty())
            m_render.waterFoamPath = "Content/FX/OceanFoam.dds";
    }
    // These two come last and win over the switches above; of the two the splat map wins. A level
    // with IsRiver and UseSplatMap ends as terrain, although the empty water paths have been
    // filled for the river by then.
    if (in->existsAttribute("UseSplatMap") && in->getAttributeAsBool("UseSplatMap"))
        setMaterialOverride(MO_TERRAIN);
    else if (in->existsAttribute("UseLightMap") && in->getAttributeAsBool("UseLightMap"))
        setMaterialOverride(MO_LIGHT_MAP);
}

// Loads an object in a fixed order: defaults, the attributes themselves, old keys, corrections to
// what was read, then the body or the editor's placeholder. The body comes after the corrections
// because it is made from the corrected values.
void PhysicsObject::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    // Settings a writer leaves out at their defaults must not keep an earlier value.
    setScale(core::vector3df(1, 1, 1));
    // These are the values at which chooseSettingsToWrite leaves the attributes out: alpha 1, no
    // transparency, shadows cast, no sauce colour. A default changed in one place must be changed
    // in the other.
    m_render.alphaOverride = 1.0f;
    m_render.hasTransparency = false;
    m_render.castShadow = true;
    m_render.sauceColor = video::SColorf(0, 0, 0, 0);
    setAltShaderVariant(false);
    m_ignorePlayerCollision = false;
    m_ignoreRaycastCollision = false;
    m_raycastOnlyCollision = false;
    setVisible(true);
    // While this is set, setters such as setMass, setFriction and the mesh file names only store,
    // so one read leads to one rebuild instead of one per attribute.
    m_readingAttributes = true;
    SceneObject::deserializeAttributes(in, options);
    m_readingAttributes = false;
    applyOlderKeys(in);
    m_reset.rulesEnabled = true;
    // The combination is only reported; the bound and the state stay as they were read.
    if (m_boundType == BT_MESH && getPhysicsState() != PS_STATIC) {
        core::stringc text("ERROR: Collision type mesh can only be used with static physics state. Attempted with: ");
        text += getSceneNodeLabel(this, true);
        logWithObject(text.c_str(), this, false, ELL_ERROR);
    }
    // A missing or unusable mass becomes 1 for good, so unlike in setMass the member changes too
    // and the corrected value is what gets written later.
    if (m_mass <= 0.0f)
        m_mass = 1.0f;
    if (runMode() && m_characterVisionBlock == CVB_DEFAULT) {
        // What a body that may move lets a character see through.
        auto* parent = dynamic_cast<PhysicsObject*>(Parent);
        // Computed after the state and the touch switch were read. A static crate blocks vision,
        // the same crate with TurnDynamicOnTouch does not, and neither does an object whose parent
        // is a character.
        const bool moves = getPhysicsState() == PS_DYNAMIC || m_turnDynamicOnTouch || (parent && parent->isCharacter());
        m_characterVisionBlock = moves ? CVB_ALLOWS_VISION : CVB_BLOCKS_VISION;
    }
    // The key is present when a running level was saved with a jumping rule. Otherwise the
    // checkpoint starts at the respawn pose from the level, so a jump before the first checkpoint
    // has a target.
    if (runMode() && in->existsAttribute("RespawnCheckpointPosition")) {
        m_reset.checkpointPoseLoaded = true;
    } else {
        m_reset.checkpointPosition = m_reset.overridePosition;
        m_reset.checkpointRotation = m_reset.overrideRotation;
    }
    if (!runMode()) {
        updatePlaceholderNode();
        alignCollision();
    } else {
        // A look that only shows inside a sub-level has no body anywhere else.
        if (m_render.visibleInSublevelOnly && getEnclosingSubLevel())
            m_boundType = BT_NONE;
        // Marks the rebuild as part of a load for as long as it runs. The waiting flag is cleared
        // before it, so that a wait left from an earlier read does not carry over.
        m_readingBody = true;
        m_bodyWaitsForMeshNode = false;
        rebuildPhysicsBody();
        m_readingBody = false;
        // Follows the rebuild because it takes the node's pose from the body that was just made.
        syncNodeFromBody();
    }
    // The object's size for the look: its box's largest extent at its scale.
    const core::vector3df extent = getBoundingBox().getExtent() * getScale();
    // Scale works per axis, so the largest side can change: a box of 1 by 2 by 4 at scale (3, 1,
    // 1) becomes 3 by 2 by 4 and gives 4. A negative scale gives a negative extent on its axis,
    // which then loses to the others.
    m_render.largestExtent = std::max(extent.X, std::max(extent.Y, extent.Z));
    // Hands the rest to completeSetup, which OnAnimate calls in the next run-mode frame, when the
    // nodes read after this one exist too.
    m_setupPending = true;
    finishReadingGameplay();
}
