#pragma once

// A level object with a collision body. Outside run mode (the editor, baking) it has no
// body; in run mode the body is built while its attributes are read, from its bound type,
// sizes, mass and physics state, and a dynamic body moves the node after every step.
// The body belongs to the physics manager set with setObjectPhysicsManager; its release is
// always left to the manager's deferred list, so an object may die during a running step.

#include "core/Event.h"
#include "physics/PhysicsServices.h"
#include "physics/PhysicsUserData.h"
#include "render/ShaderOwner.h"
#include "scene/ObjectReference.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectHandle.h"
#include "scene/SceneObjectType.h"

#include <SColor.h>
#include <SMaterialLayer.h>
#include <aabbox3d.h>
#include <matrix4.h>
#include <rect.h>
#include <vector2d.h>
#include <vector3d.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class PhysicsManager;
class AttachedJoint;
class WorkerJob;
struct CollisionInfo;

namespace px {
struct PxTransform;
class PxJoint;
class PxCloth;
class PxRigidActor;
class PxRigidDynamic;
class PxShape;
struct PxQuat;
} // namespace px
namespace irr::scene {
class IAnimationEndCallBack;
class IAnimatedMesh;
class IAnimatedMeshSceneNode;
class IMesh;
class IMeshBuffer;
class ISkinnedMesh;
class ITriangleSelector;
} // namespace irr::scene

enum PhysicsState : irr::s32
{
    PS_STATIC = 0,
    PS_KINEMATIC = 1,
    PS_DYNAMIC = 2,
};

enum BoundType : irr::s32
{
    BT_BOX = 0,
    BT_SPHERE = 1,
    BT_CYLINDER = 2,
    BT_CAPSULE = 3,
    BT_CONVEX = 4,
    BT_MESH = 5,
    BT_CLOTH = 6,
    BT_NONE = 7,
};

enum CollideMode : irr::s32
{
    CM_IGNORE_COLLISION = 0,
    CM_COLLIDE_ONLY = 1,
};

enum CollisionAlignment : irr::s32
{
    CA_DEFAULT = 0,
    CA_ALIGN_MESH_TO_CENTER = 1,
    CA_ALIGN_COLLISION_TO_MESH = 2,
};

enum MaterialOverride : irr::s32
{
    MO_DEFAULT = 0,
    MO_LIGHT_MAP = 1,
    MO_TERRAIN = 2,
    MO_TERRAIN_HEIGHT = 3,
    MO_WIND = 4,
    MO_RIVER = 5,
    MO_OCEAN = 6,
    MO_FUR = 7,
    MO_REFLECTIVE = 8,
    MO_VERTEX_COLOR = 9,
    MO_OFFSCREEN_RENDER = 10,
    MO_FROZEN = 11,
};

enum CharacterVisionBlock : irr::s32
{
    CVB_DEFAULT = 0,
    CVB_BLOCKS_VISION = 1,
    CVB_ALLOWS_VISION = 2,
};

// Both rules other than No make a reset rule fire.
enum ResetRule : irr::s32
{
    RR_NO = 0,
    RR_RESPAWN = 1,
    RR_JUMP_TO_POSITION = 2,
};

extern const irr::c8* const physicsStateLiterals[];
extern const irr::c8* const boundTypeLiterals[];
extern const irr::c8* const collideModeLiterals[];

// The contact query of the collision conditions (collectContacts).
struct ContactQuery
{
    bool touchingLists = false; // the touching lists, else the lists of this tick
    int mode = 2;               // 0 the first list of the pair, 1 the second, 2 both
    std::vector<SceneObject*> candidates;
    // Whether an object passes the tag expression (empty: every object).
    std::function<bool(SceneObject*)> accepts;
    // The expression names a surface material: each object is asked with the tag of its
    // material where it is touched ("MaterialWood", ...) lent to it for the test.
    bool lendSurfaceMaterial = false;
    std::vector<SceneObject*> excluded;
    float minimumImpact = 0.0f;
    bool bySpeed = false; // compare the contact speed, else the impact
    std::vector<SceneObject*>* output = nullptr;
};
extern const irr::c8* const collisionAlignmentLiterals[];
extern const irr::c8* const materialOverrideLiterals[];
extern const irr::c8* const characterVisionBlockLiterals[];
extern const irr::c8* const resetRuleLiterals[];
extern const irr::c8* const soundMaterialLiterals[];

class EffectHandler;

class PhysicsObject : public SceneObject, public ShaderOwner
{
public:
    // Sizes the bound falls back to when Radius or Height is 0 (a 5 x 10 x 5 box).
    static constexpr float DefaultRadius = 2.5f;
    static constexpr float DefaultHeight = 10.0f;
    // Bodies thinner than this are small (a sphere or capsule below half of it).
    static constexpr float SmallExtent = 0.3f;

    PhysicsObject(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager, irr::s32 id = -1,
                  irr::s32 typeId = SOT_PHYSICS);
    ~PhysicsObject() override;

    SCENE_OBJECT_CLASS(SOT_PHYSICS);
    void OnAnimate(irr::u32 timeMs) override;

    // ---- the body ----
    // Run mode and a bound other than None only: releases the old body and builds a new one
    // at the object's absolute pose. Otherwise the old body stays.
    void rebuildPhysicsBody();
    // The body's pose becomes the node's, so that a checkpoint written between two ticks
    // holds where the body is, not where it was at the last tick.
    void storePhysicsState() override;
    // Hands the body to the manager's deferred list; its user data is cleared at once.
    void releaseActor();
    px::PxRigidActor* getActor() const { return m_actor; }
    // Counts as present in the world: visible (or without a body), in a class instance that
    // is shown.
    bool isActive() const;
    // Can take decals: visible with a mesh node, a body and a bound, not River or Ocean, in a
    // shown class instance, with its parents visible.
    bool isDecalReceiver() const;
    // Registers the mesh node with the decal system once (true), or takes it back (false).
    void setDecalReceiver(bool on);
    bool isRegisteredDecalReceiver() const { return m_decalReceiver; }
    px::PxRigidDynamic* getRigidDynamic() const;
    PhysicsUserData* getPhysicsUserData() const { return m_userData.get(); }
    // The radius and height the body uses: 0 means the default; negative sizes become 0.
    void getShapeSize(float& radius, float& height) const;
    bool isSmallBody() const { return m_smallBody; }
    // Moves the node to a dynamic body's pose and remembers where the node was.
    void syncNodeFromBody();
    // The unit cylinder (radius 1, height 1, centred) a Cylinder bound is scaled from.
    static constexpr const irr::c8* CylinderMeshPath = "Content/Models/Editor/Cylinder.obj";
    // The child named "MeshNode" (a mesh or animated mesh node), or null.
    irr::scene::ISceneNode* getMeshNode() const;
    // Places the mesh node and the placeholder relative to the body: centred on the mesh's
    // box for AlignMeshToCenter, and for a Box bound unless the alignment says otherwise.
    virtual void alignCollision();
    void centerMesh(bool centred);
    // Outside run mode the node that shows the bound (no body exists there); null in run mode.
    irr::scene::ISceneNode* getPlaceholderNode() const { return m_placeholder; }
    // Keeps the placeholder on the bound's pose and size, shown when nothing else shows it.
    void updatePlaceholderNode();
    // Cloth bound: the cloth, in world space, and the particles held by other objects' shapes.
    px::PxCloth* getCloth() const { return m_cloth; }
    // Holds every free particle of the cloth that lies inside one of the other's shapes.
    void pinClothTo(PhysicsObject* other);
    std::size_t getClothPinCount() const { return m_clothPins.size(); }
    // Each frame: held particles follow their shapes (one jerked more than ClothTearDistance
    // away in a frame tears off), and the mesh node's mesh follows the particles.
    void updateCloth();
    static constexpr float ClothTearDistance = 1.0f;
    // Lets every held particle go.
    void releaseClothPins();
    // A hand on the cloth: the grab body, a small body outside the simulation's contacts and
    // the scene queries, moves to the point and holds the free particles within ClothGrabRadius
    // of it (the nearest free one when none is that near); they follow it until
    // unpinClothParticles, or until the hand pulls one ClothGrabStretch times as far from a
    // particle another object holds as it was at the grab: then the cloth slips from the hand
    // (no grab pin is left), rather than stretching without end. Returns the grab body for a
    // joint to drag, or null without a cloth or a free particle.
    px::PxRigidDynamic* grabCloth(const irr::core::vector3df& point);
    // Lets the particles the grab holds go.
    void unpinClothParticles();
    px::PxRigidDynamic* getClothGrabBody() const { return m_clothGrabBody; }
    std::size_t getClothGrabPinCount() const;
    static constexpr float ClothGrabRadius = 0.25f;
    static constexpr float ClothGrabStretch = 1.5f;
    // On the first animated frame: the cloth is pinned to the physics objects beside it.
    virtual void completeSetup();
    bool isSetupPending() const { return m_setupPending; }
    // Work for this object on the content queue; while it is pending the object flushes the
    // queue before it changes or dies, so the job never sees a freed object. The job's
    // reference passes to the queue.
    void postWorkerJob(WorkerJob* job);
    bool isJobPending() const { return m_jobPending; }
    // Every object made in run mode, until it dies (preloading and the pickable-object
    // searches walk it).
    static const std::vector<PhysicsObject*>& runModeObjects();
    // The mesh node's materials; without a mesh node none, and the engine's identity material.
    irr::video::SMaterial& getMaterial(irr::u32 index) override;
    irr::u32 getMaterialCount() const override;
    irr::s32 getEditorState() const override { return IsVisible ? 0 : 1; }

    // ---- motion ----
    // Kinematic or dynamic for a body that is not static (a static object is left alone).
    // The state is written at once; the body switches at once when asked, else on the next
    // physics tick (OnAnimate).
    virtual void setKinematic(bool kinematic, bool atOnce);
    // Switches a dynamic body between kinematic and dynamic now. Turning dynamic gives it the
    // velocity of its last kinematic move (none for a frame delta of 0).
    virtual void setDynamicState(bool kinematic);
    bool isStateSwitchPending() const { return m_pendingStateSwitch > 0; }
    // The once-a-tick work of a body: the waiting switch, the node following a dynamic body,
    // a kinematic body following the node, the speed limit.
    void physicsTick(float frameDelta);
    // Bodies faster than this are slowed to it (a small body to SmallBodySpeedLimit); the
    // limit itself is kept a little below, so that the body is under it afterwards.
    static constexpr float SpeedLimit = 150.0f;
    static constexpr float SmallBodySpeedLimit = 17.9f;
    static constexpr float SpeedLimitMargin = 0.99f;
    void liftSpeedLimit(float seconds) { m_speedLimitTimer = seconds; }
    void setZeroVelocityOnDynamic(bool zero) { m_zeroVelocityOnDynamic = zero; }
    // setKinematic (not at once) on the root of the physics tree.
    void setKinematicOnRoot(bool kinematic);
    bool stateBecame(PhysicsState state) const { return m_stateThisTick == state && m_stateLastTick != state; }
    virtual irr::core::vector3df getLinearVelocity() const;
    // Only a free dynamic body takes a velocity; it is woken.
    virtual void setLinearVelocity(const irr::core::vector3df& velocity);
    void setAngularVelocity(const irr::core::vector3df& velocity);
    void copyVelocityFrom(PhysicsObject* other);
    void wakeUp();
    // A force and a torque (modes: 0 force, 1 impulse, 2 velocity change, 3 acceleration)
    // for the next step, on a free dynamic body only. liftLimit lifts the 150 speed limit for
    // ten seconds.
    virtual void applyForce(const irr::core::vector3df& force, const irr::core::vector3df& torque, int forceMode = 0,
                            int torqueMode = 0, bool persistent = false, bool liftLimit = false);
    // Turns a free dynamic body towards the rotation (degrees) within the next step.
    void rotateTowards(const irr::core::vector3df& rotationDegrees);
    // Moves the object at once; a static body refuses with a log line, a physics child does
    // nothing (its root moves it).
    virtual void teleport(const irr::core::vector3df& position);
    virtual void teleportRotation(const irr::core::vector3df& rotationDegrees);
    // One step of a scripted move that takes the seconds given: a body teleports. Characters
    // keep the duration and, with resolveCollisions, walk their controller to the position,
    // stopping at what it meets and falling meanwhile when applyGravity is set.
    virtual void teleportMoving(const irr::core::vector3df& position, float /*duration*/, bool /*resolveCollisions*/,
                                bool /*applyGravity*/)
    {
        teleport(position);
    }
    // Either or both of a new position and rotation, at once.
    void teleportPose(const irr::core::vector3df* position, const irr::core::vector3df* rotationDegrees);
    // After a scripted move of the object or one above it: the node's transform, and a
    // kinematic body of its own on the node's pose now rather than at the next tick.
    void refreshAfterMove();
    // For a kinematic body: the node's position becomes the body's last known one, so that a
    // body that jumped does not take the jump as its velocity when it turns dynamic.
    void storePhysicsPosition();
    // Teleports the object and everything joined to it, keeping their poses relative to it.
    void teleportGroup(const irr::core::vector3df* position, const irr::core::vector3df* rotationDegrees);
    // A kinematic body follows its node when the node moved.
    void updateKinematicTarget();
    // For a kinematic object: stays where it is in the world while following, or no longer
    // following, its scene parent's moves.
    void setFollowParent(bool follow);
    // Whether the node ignores its scene parent's transformation (a free body in world space).
    void setPropagatedFlag(bool ignoreParent);
    bool getPropagatedFlag() const { return m_ignoreParentTransform; }
    irr::core::vector3df getPhysicsPosition() const;
    // The position recorded at the last pose change: a switch to Dynamic measures the body's
    // starting velocity from it.
    const irr::core::vector3df& getRecordedPosition() const { return m_lastPosition; }
    void setRecordedPosition(const irr::core::vector3df& position) { m_lastPosition = position; }
    irr::core::vector3df getPhysicsRotation() const;

    // ---- parenting ----
    // In run mode a physics object (or a physics-parented object) as the new scene parent
    // makes a physics parent; otherwise the object keeps its world pose across the move.
    void setParent(irr::scene::ISceneNode* newParent) override;
    // The object's shapes join the new parent's body (null: the object gets its own body
    // again). An object already parented keeps its parent; the object itself or one of its
    // physics descendants is refused with a log line.
    virtual void setPhysicsParentObject(PhysicsObject* parent);
    PhysicsObject* getPhysicsParent() const;
    // The top of the object's physics tree: the object that owns the shared body.
    PhysicsObject* getPhysicsRoot();
    const ObjectReference& getPhysicsParentId() const { return m_physicsParentId; }
    void setPhysicsParentId(const ObjectReference& reference);
    // Rebuilds the user data's parent link and children list from the scene.
    void linkPhysicsChildren();
    void updateAbsolutePosition() override;
    const irr::core::matrix4& getParentAbsoluteTransformation() const override;
    void setAbsoluteTransformDirty() override;

    // ---- joints ----
    // The joints attached to the object; a joint removes itself before it goes away.
    void addJoint(AttachedJoint* joint);
    void removeJoint(AttachedJoint* joint);
    const std::vector<AttachedJoint*>& getJoints() const { return m_joints; }
    // The objects joined to this one through active joints, this one included.
    std::vector<PhysicsObject*> getJointGroup() const;
    // On: switches back on each attached joint that is off or broken. Off: takes every
    // attached joint down (a joint taken down leaves the objects' lists).
    void setJointsEnabled(bool enabled);

    // ---- settings (attributes) ----
    BoundType getBoundType() const { return m_boundType; }
    void setBoundType(BoundType type);
    PhysicsState getPhysicsState() const;
    // Writes the current and the requested state; the body follows at its next rebuild.
    void setPhysicsState(PhysicsState state);
    irr::f32 getRadius() const { return m_radius; }
    void setRadius(irr::f32 radius);
    irr::f32 getHeight() const { return m_height; }
    void setHeight(irr::f32 height);
    const irr::core::vector3df& getBoxExtents() const { return m_boxExtents; }
    void setBoxExtents(const irr::core::vector3df& extents);
    irr::f32 getMass() const { return m_mass; }
    void setMass(irr::f32 mass);
    irr::f32 getFriction() const { return m_friction; }
    void setFriction(irr::f32 friction);
    irr::f32 getRestitution() const { return m_restitution; }
    void setRestitution(irr::f32 restitution);
    void setLinearDamping(irr::f32 damping);
    void setAngularDamping(irr::f32 damping);
    void setMaxAngularVelocity(irr::f32 velocity);
    const irr::core::vector3df& getLocalOffset() const { return m_localOffset; }
    void setLocalOffset(const irr::core::vector3df& offset);
    // The collide switches: a change re-applies the collision filter to the body.
    void setCollideOnlyPlayer(bool on);
    void setCollideOnlyTriggers(bool on);
    void setIgnorePlayerCollision(bool on);
    void setRaycastOnlyCollision(bool on);
    bool getIgnoreRaycastCollision() const { return m_ignoreRaycastCollision; }
    // A content path (refused and logged when it leaves Content/); in run mode a change
    // outside attribute reading rebuilds the body.
    const irr::c8* getColMeshFileName() const { return m_colMeshFileName.c_str(); }
    void setColMeshFileName(const irr::c8* path);
    CollisionAlignment getCollisionAlignment() const { return static_cast<CollisionAlignment>(m_collisionAlignment); }
    void setCollisionAlignment(CollisionAlignment alignment);
    bool getIsPickable() const { return m_isPickable; }
    bool getTurnDynamicOnTouch() const { return m_turnDynamicOnTouch; }
    void setTurnDynamicOnTouch(bool on) { m_turnDynamicOnTouch = on; }
    void setIsPickable(bool on) { m_isPickable = on; }
    // The object's own definition: remembered from the level's definition cache.
    const irr::c8* getOwnDefinitionPath() const { return m_definitionPath.c_str(); }
    void setDefinitionPath(const irr::c8* path);
    irr::core::stringc getDefinitionPath() override;
    irr::io::IAttributes* getDefinitionAttributes() override;
    const irr::c8* getMeshFileName() const { return m_meshFileName.c_str(); }
    void setMeshFileName(const irr::c8* path);
    MaterialOverride getMaterialOverride() const { return static_cast<MaterialOverride>(m_materialOverride); }
    void setMaterialOverride(MaterialOverride value);
    CharacterVisionBlock getCharacterVisionBlock() const
    {
        return static_cast<CharacterVisionBlock>(m_characterVisionBlock);
    }
    void setCharacterVisionBlock(CharacterVisionBlock value);
    const irr::c8* getReflectMapPath() const { return m_render.reflectMapPath.c_str(); }
    const irr::c8* getWaterFoamPath() const { return m_render.waterFoamPath.c_str(); }
    bool getCastShadow() const { return m_render.castShadow; }
    // The largest of the bounding box's extents times the scale, as last loaded.
    irr::f32 getLargestExtent() const { return m_render.largestExtent; }
    ResetRule getResetRule(int index) const;
    const irr::core::vector3df& getRespawnCheckpointPosition() const { return m_reset.checkpointPosition; }
    bool isCheckpointPoseLoaded() const { return m_reset.checkpointPoseLoaded; }
    // Characters (the character object type and those derived from it) keep no reset rules
    // and turn nothing dynamic on touch.
    virtual bool isCharacter() const { return isTypeDerived(getTypeId(), SOT_CHARACTER); }
    // A character's work after each completed physics step (the physics manager runs it for
    // every character but the player); nothing for other objects.
    virtual void updateCharacter() {}
    // The ripple emitter of an object in water; only characters make one.
    virtual void createWaterRipples() {}
    // What a teleport hands the player's camera; only characters keep it.
    virtual void setTeleportCameraValue(float /*value*/) {}
    // Copies what a copy of the object takes over (not its definition, highlight, collide
    // list, parenting or joints), the material override last.
    void copyPropertiesTo(PhysicsObject& target) const;
    void cloneSceneNodes(PhysicsObject& target) const;

    // ---- look, skinning and instancing ----
    // Loads the mesh into a fresh "MeshNode" child (none for a name shorter than two
    // characters or a mesh that does not load), finds its textures and sets its materials up.
    bool loadMesh(const irr::c8* path);
    // Loads the mesh a level named now rather than on the first animated frame (the level's
    // instancing pass compares meshes before any frame).
    void loadPendingMesh() { completeLookSetup(); }
    // Runs the texture naming rules on every material of the mesh node (see
    // loadMaterialTextures); the plain form asks for the diffuse texture of the mesh's name.
    void reloadMaterialTextures(const irr::c8* overrideName, bool force);
    void reloadMaterialTexturesDefault() { reloadMaterialTextures("", false); }
    // Recomputes each material's shader flag word; only a changed word (or force) asks the
    // shader manager for a material type.
    void updateMaterials(bool force);
    irr::u32 computeFlagWord(irr::u32 material) const;
    // The flag word last computed for a material; -1 when none was.
    irr::s32 getMaterialFlagWord(irr::u32 material) const;
    // How often updateMaterials asked for a material type.
    irr::u32 getMaterialTypeLookups() const { return m_look.typeLookups; }
    // Joints of the mesh that the shader would skin (0 for a mesh without a skeleton).
    irr::u32 getSkinningJointCount() const { return m_look.jointCount; }
    // AlphaOverride times the camera fade, exactly 1 when within 0.000001 of it.
    irr::f32 getEffectiveAlpha() const { return m_look.effectiveAlpha; }
    irr::f32 getAlphaOverride() const { return m_render.alphaOverride; }
    void setAlphaOverride(irr::f32 alpha);
    irr::f32 getFadeFactor() const { return m_look.fadeFactor; }
    void setFadeFactor(irr::f32 factor);
    irr::f32 getUseRimShading() const { return m_render.useRimShading; }
    void setUseRimShading(irr::f32 value) { m_render.useRimShading = value; }
    bool getHasTransparency() const { return m_render.hasTransparency; }
    void setHasTransparency(bool on);
    bool getUseTransparencyRef() const { return m_render.useTransparencyRef; }
    void setUseTransparencyRef(bool on);
    // HasTransparency from the textures' files and AlphaOverride.
    void updateHasTransparency();
    bool getIsHighlighted() const { return m_render.isHighlighted; }
    void setIsHighlighted(bool on);
    irr::video::SColor getHighlightColorSetting() const { return m_render.highlightColor; }
    void setHighlightColor(irr::video::SColor colour);
    // The colour the outline is drawn in; its red, green and blue switch the outline on.
    irr::video::SColor getEffectiveHighlightColor() const { return m_look.highlightColor; }
    irr::u32 getOutlineFlags() const { return m_look.highlightColor.color & 0x00FFFFFF; }
    // The outline drawn around the object (alpha 0: none).
    irr::video::SColor getOutlineColor() const { return m_render.outlineColor; }
    void setOutlineColor(irr::video::SColor colour) { m_render.outlineColor = colour; }
    // The scope's faint highlight: on is highlight mode 1 with the tint 0x10101010, off mode 0
    // with no tint. Unchanged values cost nothing.
    void setScopeHighlight(bool on)
    {
        setIsHighlighted(on);
        setHighlightColor(irr::video::SColor(on ? 0x10101010u : 0u));
    }
    // VertexColor: vertex alpha fades out above VertexFadeHeightStart (a fraction of each
    // buffer's height), and materials without a texture draw white.
    void applyOverrideTextures();

    // Hands the mesh node to the scene manager and its buffers to the effect handler's depth
    // and shadow lists; a hidden object registers nothing.
    void OnRegisterSceneNode() override;
    float effectiveAlpha() const override { return m_look.effectiveAlpha; }
    irr::video::SColor highlightColor() const override { return m_look.highlightColor; }
    bool receivesShadows() const override { return m_render.receiveShadow; }
    int boundType() const override { return m_boundType; }

private:
    void attachMesh(irr::scene::IAnimatedMesh* mesh);
    void removeLookMeshNode();
    void applyMaterialDefaults();
    void refreshHighlightColor();
    void recomputeEffectiveAlpha();
    void completeLookSetup();
    // Per frame: the mesh a level named, and the culling of a skinned mesh node.
    void updateLook();
    struct LookState
    {
        std::vector<irr::s32> flagWords, materialTypes; // one per material of the mesh node
        irr::f32 effectiveAlpha = 1.0f, fadeFactor = 1.0f;
        irr::video::SColor highlightColor{0};
        irr::u32 typeLookups = 0, jointCount = 0;
        // Frames a skinned mesh node has been visible with its culling off; -1: not counting.
        irr::s32 visibleFrames = -1;
        bool cameraFadeActive = false, meshLoadPending = false, wasVisible = false;
    };
    LookState m_look;

    // Look and render registration
public:
    // Texture layers 4 to 15 of a material live beside the engine's four, one record per
    // material of the mesh node; layers 0 to 3 are the material's own.
    static constexpr irr::u32 MaterialLayerCount = 16;
    irr::video::ITexture* getLayerTexture(irr::u32 material, irr::u32 layer) const;
    // The layer's settings (null for a layer above 15 or a material the node lacks).
    irr::video::SMaterialLayer* getMaterialLayer(irr::u32 material, irr::u32 layer);
    void setLayerTexture(irr::u32 material, irr::u32 layer, irr::video::ITexture* texture);
    // The full material pass after a load: defaults, shadow map, fur flow, water, fog and
    // offscreen layers, splat map.
    void applyMaterialSettings();
    void applyShadowMapLayer();
    void applyFlowMaterial();
    // Wind: a tangent copy of the mesh whose first buffer's colours carry the sway weight.
    void prepareWindMesh();
    // A changed graphics setting re-applies what depends on it.
    void onSettingChanged(const irr::c8* key, const irr::c8* value) override;
    // Collidable objects only: fades AlphaOverride to 0 and hides the object over the time,
    // no longer colliding.
    void fadeAway(irr::f32 seconds);
    // The camera fade moves toward its target by three times the difference per second.
    void updateCameraFade(irr::f32 frameDelta);
    bool isCameraFadeActive() const { return m_look.cameraFadeActive; }
    // The object's own lights (index = slot, null = none), each held by a reference; the
    // object shader takes its lights from them while own lighting is on.
    void setOwnLight(irr::scene::ISceneNode* light, irr::u32 index);
    const std::vector<irr::scene::ISceneNode*>& getOwnLights() const { return m_view.ownLights; }
    // The lights that this frame light only this object, and those kept off it: each light
    // adds itself (once, held by a reference) while it registers for the frame, and the
    // light manager empties both lists after the frame's main draw.
    void addIncludedLight(irr::scene::ISceneNode* light);
    void addExcludedLight(irr::scene::ISceneNode* light);
    bool hasIncludedLight(const irr::scene::ISceneNode* light) const;
    bool hasExcludedLight(const irr::scene::ISceneNode* light) const;
    const std::vector<irr::scene::ISceneNode*>& getIncludedLights() const { return m_view.includedLights; }
    const std::vector<irr::scene::ISceneNode*>& getExcludedLights() const { return m_view.excludedLights; }
    void clearLightLists();
    // Sets own lighting for the object and every physics object below it.
    void setOwnLightingInSubtree(bool on);
    bool hasOwnLighting() const override { return m_view.ownLighting; }
    const std::vector<irr::scene::ISceneNode*>* ownLights() const override { return &m_view.ownLights; }
    // Wind foliage standing on its own: no body and no physics object above it.
    bool isGrassFoliage() const;
    // Per frame for grass foliage: the points where objects and characters flatten it.
    void updateFlattenPoints();
    int flattenPoints(float out[4][4]) const override;
    irr::f32 getFlattenFactor() const { return m_view.flattenFactor; }
    // The mesh node's triangle selector, a box selector for a placeholder, else none.
    void updateTriangleSelector();
    // The nearest mesh triangle along the direction (a zero direction aims at the box's
    // centre) within 3 units either side of the point; false without a hit or a mesh node.
    bool intersectMesh(const irr::core::vector3df& point, irr::core::vector3df& hit, irr::f32& distance,
                       irr::core::vector3df& direction);
    void wrapTextureCoordinates(const irr::core::rectf& range);
    // The box of the mesh node (re-centred for a Box bound), widened by CustomBounds when
    // that has a volume; without a mesh node the scene object's box (None: a unit box).
    void updateBoundingBox();
    void applyCustomBounds();
    const irr::core::aabbox3df& getBoundingBox() const override;

    // What the last registration decided and drew, and the overlay state.
    bool isMainPassHidden() const { return m_view.mainPassHidden; }
    void setMainPassHidden(bool hidden) { m_view.mainPassHidden = hidden; }
    int overlayMode() const override { return m_view.overlayMode; }
    float overlayPulse() const override { return m_view.overlayPulse; }
    void setOverlayMode(int mode) { m_view.overlayMode = mode; }
    bool isMultipassLighting() const { return m_view.multipassLighting; }
    // The first light of each extra lighting pass drawn last (3, 6, ...).
    const std::vector<int>& getExtraPassFirstLights() const { return m_view.extraPassFirstLights; }
    // The light manager calls it after the mesh node is drawn: overlays, extra lighting passes.
    void onMeshPostRender(irr::scene::ISceneNode* node) override;
    // The glow of a highlighted object whose overlay grows (mode 2), in the transparent pass.
    void render() override;
    void drawSilhouette(irr::scene::ISceneNode* meshNode);
    // The outline, drawn against the views' depth, is all the object draws in that step.
    bool drawScreenTexture() override;
    void setVisible(bool visible) override;
    // A Reflective object draws the scene mirrored in its plane into its reflection target.
    void renderOffscreenView() override;
    void renderPlanarReflection();
    void applyReflectionTextures(bool on);
    irr::video::ITexture* getReflectionTarget() const { return m_view.reflection.target; }
    bool isReflectionValid() const { return m_view.reflection.valid; }
    const irr::core::matrix4* reflectionMatrix() const override
    {
        return m_view.reflection.valid ? &m_view.reflection.view : nullptr;
    }
    unsigned reflectionTextureName() const override { return m_view.reflectionTextureName; }
    // Where the last reflection was seen from.
    const irr::core::vector3df& getReflectionEye() const { return m_view.reflection.eye; }

private:
    void registerMeshNode(irr::scene::ISceneNode* meshNode, bool drawable, bool& registered);
    void drawOverlayPass(irr::scene::ISceneNode* node, int mode);
    void drawExtraLightingPasses(irr::scene::ISceneNode* node);
    void applyWaterLayers();
    void applyFogAndOffscreenLayers();
    void applySplatLayer();
    void applySauceLayers();
    void refreshMarkerColour();
    void releaseReflectionTarget();
    irr::video::ITexture* loadLookTexture(const irr::core::stringc& path, const irr::c8* attribute);
    struct SilhouetteGroup
    {
        std::vector<irr::u32> vertices;
    };
    struct SilhouetteEntry
    {
        irr::u32 vertexCount = 0;
        std::vector<SilhouetteGroup> groups;
    };
    struct ReflectionState
    {
        irr::core::matrix4 view;
        irr::video::ITexture* target = nullptr; // from the effect handler's pool
        irr::core::vector3df eye;
        bool valid = false;
    };
    struct HeldTexture
    {
        irr::video::ITexture* texture = nullptr;
        bool looked = false;
    };
    struct ViewState
    {
        std::vector<std::array<irr::video::SMaterialLayer, MaterialLayerCount - 4>> layers;
        std::vector<irr::scene::ISceneNode*> ownLights; // each grabbed
        // This frame's including and excluding lights; each grabbed, capacity kept.
        std::vector<irr::scene::ISceneNode*> includedLights, excludedLights;
        std::vector<SilhouetteEntry> silhouetteCache;
        std::vector<int> extraPassFirstLights;
        // Scratch of the frame's drawing, kept so that a steady frame allocates nothing: the
        // flag words and buffers handed to the effect handler, the normals the silhouette
        // bends, the materials the extra lighting passes put back, and the material of an
        // overlay or silhouette draw (its texture matrices live on with it).
        std::vector<irr::u32> drawFlags;
        std::vector<irr::scene::IMeshBuffer*> drawBuffers;
        std::vector<irr::core::vector3df> keptNormals;
        std::vector<irr::video::SMaterial> keptMaterials;
        irr::video::SMaterial drawMaterial;
        // The editor's textures the drawing uses: looked up once (a look-up by path builds
        // strings), then held.
        HeldTexture clearTexture, whiteTexture, gradientTexture;
        irr::f32 flattenPoints[4][4] = {};
        int flattenCount = 0;
        irr::f32 flattenFactor = 1.0f, flattenBlend = 1.0f, overlayPulse = 0.0f;
        int overlayMode = 0, overlayMaterialType = 0;
        unsigned reflectionTextureName = 0; // the target's GL name, read while it is bound
        bool ownLighting = false, mainPassHidden = false, multipassLighting = false;
        ReflectionState reflection;
        irr::core::aabbox3df boundingBox{0, 0, 0, 0, 0, 0};
        bool hasBoundingBox = false;
    };
    // Gives back the reflection target and the own lights when the object goes.
    struct ViewGuard
    {
        PhysicsObject* owner;
        ~ViewGuard();
    };
    friend struct ViewGuard;
    ViewState m_view;
    ViewGuard m_viewGuard{this};

public:
    // ---- contacts ----
    // A contact the physics manager delivers: a touch is handled, an ended one forgotten.
    void dispatchContactEvent(SceneObject* other, const CollisionInfo& info);
    // A touch hard enough turns a kinematic object that turns dynamic on touch (this one, else
    // the other) dynamic on the next physics tick, pushed away from the touch.
    virtual void onCollision(SceneObject* other, const CollisionInfo& info);
    // Reporting is off (3) until the first contact or a condition switches it on; from then
    // the per-tick lists are emptied at every running tick.
    void setCollisionReportMode(int mode);
    // Empties the per-tick lists at every running tick from now on, with room made for a few
    // contacts: a body made at run time is ready before it first touches anything, so that its
    // landing allocates nothing (reporting stays as it was).
    void clearContactsEachTick();
    int getCollisionReportMode() const { return m_contactReportMode; }
    virtual void clearContacts();
    void removeContactWith(SceneObject* other);
    void forgetCharacterContact(SceneObject* character);
    // The objects touched this tick, and those touching now (destroyed ones drop out).
    std::vector<SceneObject*> getContactsThisTick() const;
    std::vector<SceneObject*> getTouching() const;
    std::vector<SceneObject*> getTouchingCharacters() const;
    // The same lists as they are kept, for per-tick walks that must not copy them; entries
    // whose object is gone read null.
    const std::vector<SceneObjectHandle>& contactsThisTickList() const { return m_contactsThisTick; }
    const std::vector<SceneObjectHandle>& touchingList() const { return m_touching; }
    const std::vector<SceneObjectHandle>& touchingCharactersList() const { return m_touchingCharacters; }
    bool isTouching(SceneObject* other) const;
    float getMaxImpactThisTick() const { return m_maxImpactThisTick; }
    // The other object of the latest contact (null once it is destroyed) and its record.
    SceneObject* getLastContactObject() const { return m_lastContactObject.get(); }
    const CollisionInfo& getLastContact() const { return m_lastContact; }
    // Hands a contact over as this object's latest (a collision condition gives a target's
    // contact to the collider it found).
    void setLastContact(SceneObject* other, const CollisionInfo& info);
    // The first listed object that passes the query, every passing one appended to the
    // query's output (once); null for none.
    SceneObject* collectContacts(const ContactQuery& query);
    // The query's tag test of a touching object, with its surface material lent when asked.
    bool acceptsWithSurfaceMaterial(const ContactQuery& query, SceneObject* object);
    // Fastens the referenced physics object to this one with a locked joint; the reference
    // "0" releases this object's temporary joints (those whose partner passes the filter
    // when one is given).
    void tempJointWith(const irr::c8* reference, const std::function<bool(SceneObject*)>* filter = nullptr);
    void tempJointWithObject(PhysicsObject* other);
    std::vector<PhysicsObject*> getTempJointPartners() const;
    std::size_t getTempJointCount() const { return m_tempJoints.size(); }

    // ---- collision filtering ----
    // Writes the filter words of the body's shapes from the collide switches and the state,
    // and the dynamic body's damping, speed and gravity settings.
    virtual void applyCollisionFilter();
    // Switches the body's shapes on or off (off also while the collidable counter holds
    // them or they are forced off); dropping the collision drops every touching pair.
    virtual void setCollidable(bool collidable);
    void setIsCollidable(bool collidable) { setCollidable(collidable); }
    void reapplyCollidable() { setCollidable(m_isCollidable); }
    bool getIsCollidable() const;
    virtual bool hasSimulationShape() const;
    // Disable requests count up, enable requests down; the shapes come back at 0.
    void changeCollidableCount(bool enable);
    int getCollidableCounter() const { return m_collidableCounter; }
    void setShapesEnabled(bool enabled);
    void setShapesForcedOff(bool off) { m_shapesForcedOff = off; }
    const irr::c8* getCollideIDsTags() const { return m_collideIdsTags.c_str(); }
    void setCollideIDsTags(const irr::c8* text);
    CollideMode getCollideMode() const { return m_collideMode; }
    void setCollideMode(CollideMode mode);
    // The collide list's answer for a pair: listed objects and objects with a listed tag are
    // ignored, or with "Collide Only" and at least one tag the only ones collided with.
    bool shouldCollideWith(SceneObject* other);
    // Fills the physics layer's pair test with shouldCollideWith.
    static void installCollideHooks();

    // gameplay state, sounds and reset
    // The centre of mass in world space: the body's, else the mesh's box centre, else the
    // node's position.
    irr::core::vector3df getWorldCenterOfMass() const;
    // The first shape of a dynamic body, else null.
    px::PxShape* getFirstShape() const;
    // The fade the camera asks of an object between it and the player (1 = not faded).
    void setCameraFadeTarget(float target) { m_cameraFadeTarget = target; }
    float getCameraFadeTarget() const { return m_cameraFadeTarget; }
    bool isClipObject() const { return m_render.clipObject; }
    bool isClipTransparent() const { return m_render.clipTransparent; }
    // Pickable, shown and not in the middle of a reset.
    bool isPickable() const;
    bool getCollideOnlyPlayer() const { return m_collideOnlyPlayer; }
    bool getCollideOnlyTriggers() const { return m_collideOnlyTriggers; }
    bool getRaycastOnlyCollision() const { return m_raycastOnlyCollision; }
    const irr::c8* getSoundColEvent() const { return m_sound.colEvent.c_str(); }
    const irr::c8* getSoundOnDynamicEvent() const { return m_sound.onDynamicEvent.c_str(); }
    irr::s32 getSoundMaterialOverride() const { return m_sound.materialOverride; }
    // The sound material of a surface layer (0 to 3); a Default entry is looked up from the
    // layer's texture of the first material: Dirt without one, Rock when no entry matches.
    irr::s32 getSoundMaterial(int layer);
    void setSoundMaterialOverride(irr::s32 material) { m_sound.materialOverride = material; }
    irr::s32 getStartFrame() const { return m_render.startFrame; }
    irr::s32 getEndFrame() const { return m_render.endFrame; }
    const irr::core::vector3df& getRespawnCheckpointRotation() const { return m_reset.checkpointRotation; }
    // Collision sound after a touch (other may be null); the one-shot of turning dynamic.
    void playCollisionSound(SceneObject* other, const CollisionInfo& info);
    void playDynamicSound();
    float getCollisionSoundCooldown() const { return m_collisionSoundCooldown; }
    void setCollisionSoundCooldown(float seconds) { m_collisionSoundCooldown = seconds; }
    // The per-frame reset rules; a fired rule shrinks a free dynamic object away for a second
    // and puts it back at its respawn pose.
    void updateResetRules(float frameDelta);
    // The once-a-frame work of sounds and reset rules in run mode.
    void updateGameplay(float frameDelta);
    void beginRespawn();
    // Grows the object in from nothing, as after a respawn (a spawner's recycled copy).
    void startGrowIn() { growIn(); }
    // Puts the object back at its respawn pose; automatic when one of the reset rules (falling
    // below the reset height or the level's floor, straying, resting, being left off screen)
    // started it rather than a script or the game. onObjectReset follows either way.
    void resetObject(bool automatic = false);
    // What a derived type adds to a reset, after the object is back in place.
    virtual void onObjectReset(bool /*automatic*/) {}
    // The respawn pose from the overrides, else the body's or node's pose (after a rebuild).
    void storeResetPose();
    void setRespawnPosition(const irr::core::vector3df& position);
    void setRespawnRotation(const irr::core::vector3df& rotationDegrees);
    float getResetTimer() const { return m_resetTimer; }
    void clearResetTimer() { m_resetTimer = -1.0f; }
    void setResetRulesEnabled(bool enabled) { m_reset.rulesEnabled = enabled; }
    void setPlayerCollided() { m_playerCollided = true; }
    // The height below which every object respawns (at or below -10000: none).
    static void setRespawnFloor(float height);
    static float respawnFloor();
    void setClipObject(bool on) { m_render.clipObject = on; }
    // Whether a box of the half extents, standing 0.2 above the object along its own up axis,
    // overlaps anything the query flags and filter let through. The object itself is left out
    // when the filter names no other; the filter's own choice comes back afterwards.
    bool isBlockedAbove(irr::u16 queryFlags, class PhysicsQueryFilter* filter, const irr::core::vector3df& halfExtents);
    // The animators (by id) to switch on again when the mesh animation ends; -1 for none.
    void setPendingAnimator(irr::s32 animatorId) { m_pendingAnimatorId = animatorId; }
    irr::s32 getPendingAnimator() const { return m_pendingAnimatorId; }
    // The frame animator that last set the mesh's clip; -1 for none.
    void setFrameAnimatorId(irr::s32 animatorId) { m_frameAnimatorId = animatorId; }
    irr::s32 getFrameAnimatorId() const { return m_frameAnimatorId; }
    void applyPendingAnimator();
    irr::f32 getLinearDamping() const { return m_linearDamping; }
    irr::f32 getAngularDamping() const { return m_angularDamping; }

protected:
    // The body's own shapes; a character adds its controller beside them.
    virtual void createCollisionShapes(const px::PxQuat& rotation);

private:
    void applyBodySettings();

    std::unique_ptr<PhysicsUserData> m_userData;
    px::PxRigidActor* m_actor = nullptr;
    BoundType m_boundType = BT_BOX;
    irr::f32 m_mass = 10.0f;
    irr::f32 m_friction = 0.5f;
    irr::f32 m_restitution = 0.0f;
    irr::f32 m_radius = 1.0f;
    irr::f32 m_height = 2.0f;
    irr::f32 m_linearDamping = 0.0f;
    irr::f32 m_angularDamping = 0.0f;
    irr::f32 m_maxAngularVelocity = 7.0f;
    irr::core::vector3df m_boxExtents;
    irr::core::vector3df m_localOffset;
    bool m_disableGravity = false;
    bool m_collideOnlyPlayer = false;
    bool m_collideOnlyTriggers = false;
    bool m_ignorePlayerCollision = false;
    bool m_ignoreRaycastCollision = false;
    bool m_raycastOnlyCollision = false;
    bool m_charactersCantPush = false;
    bool m_turnDynamicOnTouch = false;
    bool m_touchByPlayerOnly = false;
    irr::f32 m_touchForceRequired = 0.0f;
    irr::core::vector3df m_pendingForce;
    bool m_smallBody = false;
    bool m_readingAttributes = false;
    bool m_zeroVelocityOnDynamic = false;
    int m_pendingStateSwitch = 0;
    float m_speedLimitTimer = 0.0f;
    irr::core::vector3df m_lastPosition;

    // motion, parenting and contacts
    struct ContactImpact
    {
        SceneObjectHandle object;
        float impactSpeed = 0.0f;
        float firstImpact = 0.0f;
    };
    struct TempJoint
    {
        SceneObjectHandle partner;
        px::PxJoint* joint = nullptr;
    };
    // Unlinks the object from everything that points at it before the rest of it goes.
    struct LinkGuard
    {
        PhysicsObject* owner;
        ~LinkGuard();
    };
    friend struct LinkGuard;
    // Hooks of the body's rebuild and release (parenting).
    bool adoptIntoPhysicsParent();
    bool releaseFromPhysicsParent();
    void removeChildShapes(PhysicsObject* child);
    void copyShapesInto(px::PxRigidActor* source, PhysicsObject* root);
    PhysicsObject* findPhysicsAncestor() const;
    bool isPhysicsDescendant(const PhysicsObject* object) const;
    void forEachPhysicsChild(const std::function<void(PhysicsObject*)>& visit);
    // After the body was made again: the joints that were on are made again on it.
    void refreshJoints();
    // Gives the node the world transformation through its parent transformation.
    void placeInWorld(const irr::core::matrix4& world);
    void syncNodeTo(const px::PxTransform& pose);
    void unlinkEverything();
    void rebuildCollideTagIds();
    bool collideListNames(SceneObject* other);
    void resolveCollideList();
    void recordContact(SceneObject* other, const CollisionInfo& info);
    ContactImpact* impactOf(SceneObject* other);
    const ContactImpact* impactOf(SceneObject* other) const;
    void releaseTempJoint(std::size_t index);
    bool isConnectedTo(PhysicsObject* other, std::vector<const PhysicsObject*>& visited) const;
    bool hasDynamicAwakeBody() const;

    SceneObjectHandle m_physicsParent;
    ObjectReference m_physicsParentId;
    bool m_ignoreParentTransform = false;
    bool m_transformDirty = true;
    bool m_poseChanged = false;
    PhysicsState m_stateThisTick = PS_STATIC;
    PhysicsState m_stateLastTick = PS_STATIC;
    mutable irr::core::matrix4 m_parentTransform;
    std::vector<AttachedJoint*> m_joints;
    std::vector<SceneObjectHandle> m_jointGroup;
    std::vector<SceneObjectHandle> m_contactsThisTick;
    std::vector<SceneObjectHandle> m_newContactsThisTick;
    std::vector<SceneObjectHandle> m_touching;
    std::vector<SceneObjectHandle> m_touchingCharacters;
    std::vector<SceneObjectHandle> m_characterContacts;
    std::vector<ContactImpact> m_impacts;
    float m_maxImpactThisTick = 0.0f;
    SceneObjectHandle m_lastContactObject;
    CollisionInfo m_lastContact;
    int m_contactReportMode = 3;
    bool m_clearingContacts = false; // clearContacts is a running-tick handler
    std::vector<TempJoint> m_tempJoints;
    bool m_isCollidable = true;
    int m_collidableCounter = 0;
    bool m_shapesForcedOff = false;
    irr::core::stringc m_collideIdsTags;
    std::vector<irr::s32> m_collideTagIds;
    std::vector<ObjectReference> m_collideReferences;
    std::vector<SceneObjectHandle> m_collideObjects;
    CollideMode m_collideMode = CM_IGNORE_COLLISION;
    LinkGuard m_linkGuard{this}; // last, so that it runs first

    // body and attributes
    struct RenderSettings
    {
        irr::core::stringc useAnimationFrom, splatMapPath, sauceMapPath, sauceMapPath2, windMapPath, reflectMapPath,
            waterFoamPath, furFlowMapPath;
        irr::video::SColorf furMinimumColor{0.65f, 0.65f, 0.65f, 1.0f};
        irr::video::SColorf sauceColor{0.0f, 0.0f, 0.0f, 1.0f};
        irr::video::SColor highlightColor{255, 0, 0, 0};
        irr::video::SColor outlineColor{0};
        irr::core::aabbox3df customBounds{0, 0, 0, 0, 0, 0};
        irr::core::vector2df windIntensity{0.0f, 1.0f};
        irr::f32 animFps = 30.0f, transitionSpeed = 1.0f, vertexFadeHeightStart = 1.0f;
        irr::f32 splatBaseDistanceScale = 200.0f, splatBaseTextureScale = 0.25f;
        irr::f32 alphaOverride = 1.0f, useRimShading = 1.0f, largestExtent = 1000.0f;
        irr::s32 spawnFrame = 0, startFrame = -1, endFrame = -1;
        bool visibleInSublevelOnly = false, recalculateBounds = false, isHighlighted = false, drawSheen = false;
        bool hasTransparency = false, useTransparencyRef = false, castShadow = true, receiveShadow = true;
        bool clipObject = true, clipTransparent = true, renderTopLayer = false;
    };
    struct SoundSettings
    {
        irr::core::stringc colEvent, onDynamicEvent;
        // Sound materials by index of soundMaterialLiterals ("Default" is 10).
        irr::s32 material1 = 10, material2 = 10, material3 = 10, material4 = 10;
        irr::s32 materialOverride = 0;
    };
    struct ResetSettings
    {
        irr::s32 ifHeight = RR_NO, ifDistFromSpawn = RR_NO, ifPlayerCollide = RR_NO, ifDistFromPlayer = RR_NO,
                 ifAtRest = RR_NO, ifOffscreen = RR_NO;
        irr::f32 height = -100.0f, distanceFromSpawn = 10.0f, distanceFromPlayer = 10.0f, secondsAwayFromPlayer = 0.0f,
                 secondsAtRest = 0.0f, secondsOffscreen = 0.0f;
        bool asKinematic = false, turnClassInvisible = false, checkpointPoseLoaded = false, rulesEnabled = true;
        irr::core::vector3df overridePosition, overrideRotation, checkpointPosition, checkpointRotation;
        ObjectReference overridePosId;
    };
    // A cloth particle held by a shape of another object, at a point fixed in the shape.
    // A pin of the grab has no owner: the grab body holds it, and it never tears.
    struct ClothPin
    {
        irr::u32 particle = 0;
        SceneObjectHandle owner;
        irr::u32 shape = 0;
        irr::core::vector3df local;
        bool grab = false;
    };

    void createClothBody(irr::scene::IMesh* mesh);
    void releaseCloth();
    // The mesh the Convex, Mesh and Cloth bounds are made from: the collision mesh file when
    // one is named, else the mesh node's mesh. Null (and one log line) when there is none.
    irr::scene::IMesh* sourceMesh(bool log);
    bool anyResetRuleJumps() const;
    bool meshNodeAnimated() const;
    void applyOlderKeys(irr::io::IAttributes* in);
    void flushPendingJob();
    // The write conditions of the body's, look's, sound's and reset settings.
    void chooseSettingsToWrite(AttributeFilter& filter, bool forEditor) const;
    void setMaterialOverrideIndex(irr::s32 value) { setMaterialOverride(static_cast<MaterialOverride>(value)); }

    irr::core::stringc m_colMeshFileName;
    irr::core::stringc m_meshFileName;
    irr::core::stringc m_definitionPath;
    irr::io::IAttributes* m_definition = nullptr; // grabbed
    irr::core::stringc m_obstacleNavMesh;
    ObjectReference m_centerMassObjectId;
    irr::s32 m_collisionAlignment = CA_DEFAULT;
    irr::s32 m_materialOverride = MO_DEFAULT;
    bool m_decalReceiver = false; // the mesh node is registered with the decal system
    irr::s32 m_characterVisionBlock = CVB_DEFAULT;
    bool m_isPickable = false;
    bool m_setupPending = true;
    bool m_jobPending = false;
    // A level file brings the mesh node after the object's attributes: a body read without
    // the mesh node it depends on waits for the first animated frame, and only then is its
    // lack of a mesh told.
    bool m_inRunModeList = false;
    bool m_readingBody = false;
    bool m_bodyWaitsForMeshNode = false;
    // Sets the start (or end) of the frame loop here and down the animation follower chain.
    void setLoopEnd(irr::s32 frame, bool start);
    RenderSettings m_render;
    SoundSettings m_sound;
    ResetSettings m_reset;
    irr::scene::ISceneNode* m_placeholder = nullptr; // grabbed; outside run mode only
    bool m_placeholderStale = true;                  // its mesh no longer matches the bound
    px::PxCloth* m_cloth = nullptr;
    irr::scene::IMesh* m_clothMesh = nullptr; // grabbed; the copy the cloth deforms
    std::vector<ClothPin> m_clothPins;
    px::PxRigidDynamic* m_clothGrabBody = nullptr; // made at the first grab, with the cloth's lifetime
    // How far each particle of the grab may go from each particle other objects hold.
    struct ClothTether
    {
        irr::u32 held = 0;
        irr::u32 anchor = 0;
        float reach = 0.0f;
    };
    std::vector<ClothTether> m_clothGrabTethers;

    // gameplay state, sounds and reset
    float m_cameraFadeTarget = 1.0f;
    // A new object stays silent for its first second.
    float m_collisionSoundCooldown = 1.0f;
    float m_resetTimer = -1.0f;
    float m_graceTimer = 0.0f;
    float m_heightTimer = 0.0f;
    float m_awayTimer = 0.0f;
    float m_restTimer = 0.0f;
    bool m_playerCollided = false;
    irr::s32 m_pendingAnimatorId = -1;
    irr::s32 m_frameAnimatorId = -1;

    // Gameplay: tags, sauces, liquids, respawn, sounds
public:
    // Sauce tags colour and shade the object (when it has a sauce map); status tags start the
    // sounds its class's data object names; "InWater" shows the water ripples.
    void onTagAdded(irr::s32 tagId) override;
    void onTagRemoved(irr::s32 tagId) override;
    // The sauce reaches every physics object below; only this object plays the sound.
    void applySauce(const irr::video::SColorf& colour, bool playSound);
    void removeSauce(bool playSound);
    // The sauce shading of the materials, passed on to the physics objects below.
    virtual void setAltShaderVariant(bool on);
    bool getAltShaderVariant() const { return m_altShaderVariant; }
    // Another object takes this one's sauce maps, their textures and the sauce colour.
    void copySauceTo(PhysicsObject& target) const;
    const irr::video::SColorf& getSauceColor() const { return m_render.sauceColor; }
    irr::video::SColorf sauceColor() const override { return m_render.sauceColor; }
    // Plays the event named by the class data's key; a kept one stays with the object (once
    // per event, and only with the tag named by the key + "_RequiredTag" when there is one).
    void playTagSound(const irr::c8* key, bool kept);
    // Stops the kept sounds containing the stop key's event name, plays the play key's event.
    void playUntagSounds(const irr::c8* stopKey, const irr::c8* playKey);
    // What the visibility override owes the gameplay state, on every call: the kept sounds
    // stop; a real change outside attribute reading also drops the sound material override,
    // and while the object is in water the ripples follow it.
    void onVisibilitySet(bool visible, bool changed);
    // The water ripples a character shows while in water; not owned.
    void setWaterRipples(irr::scene::ISceneNode* ripples) { m_waterRipples = ripples; }
    irr::scene::ISceneNode* getWaterRipples() const { return m_waterRipples; }

    // Kept sounds follow the object, pause in nested pairs and stop with it.
    void setSoundsPaused(bool pause);
    int getSoundPauseCount() const { return m_soundPauseCount; }
    virtual void stopSounds();
    // Stops (and forgets) the kept sounds whose event path contains the text; an empty text
    // matches nothing.
    void stopSoundsContaining(const irr::c8* text);
    bool hasSoundContaining(const irr::c8* text) const;
    std::size_t getKeptSoundCount() const { return m_keptSounds.size(); }
    // The layer (0 to 3) of a static terrain object that a contact touched; 0 for anything
    // else. Remembered per terrain until the contact lists are next emptied. A query whose tag
    // text asks for no material gets 0 and nothing is remembered.
    int getContactMaterialIndex(PhysicsObject* other, const CollisionInfo* contact, const irr::c8* queryTags);
    // The surface layer (0 to 3) of this body's triangle mesh (its first shape) that a sphere of
    // the radius at the point overlaps; -1 when it overlaps none or the body has no mesh.
    int findMeshLayerAt(const irr::core::vector3df& point, float radius) const;
    std::size_t getTerrainMaterialCacheSize() const { return m_terrainMaterialCache.size(); }
    // The tag under which contact queries name a sound material ("MaterialGrass" for 1 up to
    // "MaterialIce" for 9); 0 for None, Default and anything else.
    static irr::s32 soundMaterialTag(irr::s32 material);
    // Asks `accepts(object)` with the tag lent to the object for the question only (0 lends
    // nothing; a tag it already has stays).
    template <class Accepts>
    static bool acceptsWithLentTag(SceneObject* object, irr::s32 tag, Accepts&& accepts)
    {
        const bool lend = tag != 0 && !object->hasTag(tag);
        if (lend)
            object->appendTagId(tag);
        const bool accepted = accepts(object);
        if (lend)
            object->removeTagId(tag);
        return accepted;
    }

    // A River or Ocean object, or one tagged "Lava", makes (once) the pair of triggers that
    // tag what enters and leaves it; later readings only configure them again.
    void createLiquidTriggers();
    SceneObject* getLiquidTrigger(bool inside) const;
    // The liquid objects of the level (destroyed ones drop out).
    static std::vector<PhysicsObject*> liquidObjects();

    // The scale animator (id RespawnMarkerId) that shrinks the object away and grows it back.
    static constexpr irr::s32 RespawnMarkerId = 99999999;
    irr::scene::ISceneNodeAnimator* getRespawnMarker() const;
    // Back to the loaded state, at the respawn overrides set while running.
    void resetToLoadedState() override;
    // What holds the object (a bone, a hand; 0 for nothing): reset rules and character pushes
    // leave a held object alone.
    void setAttachment(irr::s32 attachment) { m_attachment = attachment; }
    bool hasAttachment() const { return m_attachment != 0; }
    // Moved by hand since the last step (characters do not push it meanwhile).
    bool isPoseChanged() const { return m_poseChanged; }
    // Drawn whatever the culling says (the player's held tool, a cut-scene prop).
    void setAlwaysVisible(bool on) { m_alwaysVisible = on; }
    bool isAlwaysVisible() const { return m_alwaysVisible; }
    // The one handler every mesh node of a physics object is given: at the end of its mesh
    // animation the nearest physics object above the node starts its pending animators.
    static irr::scene::IAnimationEndCallBack* animationEndHandler();

private:
    void growIn();
    // The pose part of resetObject.
    void putBackAtResetPose();
    void startRespawnMarker(const irr::core::vector3df& first, const irr::core::vector3df& middle,
                            const irr::core::vector3df& last);
    bool fireDistanceFromPlayer(const irr::core::vector3df& position, float frameDelta);
    bool fireOffscreen(float frameDelta);
    void updateKeptSounds();
    irr::s32 readClassSoundKey(const irr::c8* key, irr::core::stringc& value);
    // The end of every reading of the attributes: the liquid triggers, and the sauce of a
    // sauce tag the level gave (the tags are read before the sauce map).
    void finishReadingGameplay();

    bool m_altShaderVariant = false;
    irr::s32 m_attachment = 0;
    bool m_alwaysVisible = false;
    irr::scene::ISceneNode* m_waterRipples = nullptr; // not owned
    std::vector<std::uint64_t> m_keptSounds;          // the sound hooks' instance ids
    int m_soundPauseCount = 0;
    struct TerrainLayer
    {
        SceneObjectHandle terrain;
        int layer = 0;
    };
    std::vector<TerrainLayer> m_terrainMaterialCache;
    SceneObjectHandle m_liquidInsideTrigger, m_liquidInsideEvent, m_liquidOutsideTrigger, m_liquidOutsideEvent;
    float m_offscreenTimer = 0.0f;
    // The scale the object had before it shrank away, which it grows back to.
    irr::core::vector3df m_respawnScale{1.0f, 1.0f, 1.0f};
    bool m_shrinking = false;
    bool m_hasLoadedPositionOverride = false, m_hasLoadedRotationOverride = false;
    irr::core::vector3df m_loadedPositionOverride, m_loadedRotationOverride;
    // Animation, skinning and instancing
public:
    // ---- animation ----
    // Each frame setting applies to the object, then to its follower, its follower's follower
    // and so on (a view model playing what its character plays). Without a mesh node only
    // the attribute is stored.
    void setAnimFps(irr::f32 fps);
    irr::f32 getAnimFps() const { return m_render.animFps; }
    void setStartFrame(irr::s32 frame);
    void setEndFrame(irr::s32 frame);
    void setSpawnFrame(irr::s32 frame) { m_render.spawnFrame = frame; }
    irr::s32 getSpawnFrame() const { return m_render.spawnFrame; }
    void setCurrentFrame(irr::s32 frame);
    // The mesh node's frame, else StartFrame.
    irr::f32 getCurrentFrame() const;
    void setLoopMode(bool loop);
    // A longer blend than the last one restarts the blend from the current pose.
    virtual void setAnimationRate(irr::f32 seconds);
    irr::f32 getAnimationRateSeconds() const { return m_anim.transitionTime; }
    irr::f32 getTransitionSpeed() const { return m_render.transitionSpeed; }
    void setTransitionSpeed(irr::f32 seconds);
    // Not owned; cleared when the follower goes. A chain that leads back to this object is
    // refused.
    void setAnimationFollower(PhysicsObject* follower);
    PhysicsObject* getAnimationFollower() const;
    // Where a skinned mesh takes its clips from (a content path; empty or one character:
    // MeshFileName). With 1 to 69 joints the mesh is skinned by the shader, above that by the
    // engine, with one error line.
    void setUseAnimationFrom(const irr::c8* path);
    const irr::c8* getUseAnimationFrom() const { return m_render.useAnimationFrom.c_str(); }
    irr::scene::IAnimatedMesh* getAnimationMesh() const { return m_anim.animationMesh; }
    // After a mesh load: clips, speed, frame loop, spawn frame and blend time.
    void setUpAnimation();
    // The animation part of a reset: speed, loop and the spawn frame (a random frame of the
    // loop when SpawnFrame is negative), posed at once; a skinned node is drawn unculled again
    // until it has been seen for a while.
    void resetAnimation();
    // Around a mesh reload: the node's position and frame loop.
    void saveMeshNodeState();
    void restoreMeshNodeState();
    // Poses the joints for the frame, computes the shader's matrices and fires
    // skeletonAnimated (the bone animators hook onto it). Classes that update their skeleton
    // at most once a frame do it again when force is set (set-up and resets pose at once).
    virtual void animateSkeleton(bool force = false);
    void animateJoints();
    void updateSkinningMatrices();
    bool isGpuSkinned() const;
    // Rows of the joint matrices (12 floats per joint) and the joints' world matrices.
    const float* getSkinningMatrices() const { return m_anim.matrices3x4.get(); }
    const irr::core::matrix4& getJointMatrix(irr::u32 index) const;
    irr::core::vector3df getSkinningJointPosition(irr::u32 index) const;
    irr::core::vector3df getSkinningJointRotation(irr::u32 index) const;
    // The joint of the mesh with that name; -1 without a mesh or a match.
    static irr::s32 findMeshJointIndex(irr::scene::IAnimatedMesh* mesh, const irr::c8* name);
    // controlMeshBone
    // While set, every skeleton update lets the object's controlMeshBone animators pose the
    // joints after the animation did, before the skinning matrices are taken.
    void setHasBoneControllers(bool on) { m_anim.hasBoneControllers = on; }
    bool hasBoneControllers() const { return m_anim.hasBoneControllers; }
    void runBoneControllers();
    Event<PhysicsObject*> skeletonAnimated;
    // attachToMeshBone: a mesh node glued to one of this object's joints. Residents keep a
    // list of what they wear; other objects need nothing.
    virtual void onMeshNodeAttached(irr::scene::ISceneNode* /*meshNode*/) {}
    // Makes the animated node that shows the object's mesh, a child of the object (the
    // engine's node; characters take the game's own, which holds single joints on their keys).
    virtual irr::scene::IAnimatedMeshSceneNode* makeMeshNode(irr::scene::IAnimatedMesh* mesh);
    // Shows another skinned mesh of the same skeleton in the mesh node (a body with parts
    // merged in, and back): the node keeps its frame loop, frame, speed, loop mode and
    // materials, and the mesh takes the object's clips and skinning. False without a mesh node.
    bool swapSkinnedMesh(irr::scene::ISkinnedMesh* mesh);
    const float* skinningMatrices(irr::u32& count) const override;
    // A hidden, private copy of the skinned mesh that follows the animation on a worker job
    // and answers collision queries with the posed triangles (characters). The copy is the
    // job's own: the mesh being drawn is never touched off the main thread.
    bool createSkinnedTriangleSelector();
    irr::scene::ITriangleSelector* getSkinnedSelector() const;
    irr::scene::ISceneNode* getSkinnedSelectorNode() const { return m_anim.selectorNode; }
    // Posts the selector job (the pre-tick hook); false when there is nothing to post.
    bool postSkinnedSelectorJob();

    // ---- instancing ----
    // One owner draws itself and up to 68 other objects showing its mesh in one draw call,
    // from a merged mesh built on its first animated frame.
    static constexpr irr::u32 MaxInstanceCopies = 69;
    static constexpr irr::u32 MaxInstanceVertices = 60000;
    // A user announced before the merge happened makes the next animated frame merge.
    void addInstanceUser()
    {
        ++m_instancing.userCount;
        m_instancing.buildDone = m_instancedMeshNode != nullptr;
    }
    irr::s32 getInstanceUserCount() const { return m_instancing.userCount; }
    void addInstance(PhysicsObject* object);
    // An instance shown by another kind of node (its texture pan shifts its copy's texture).
    void addInstancedObject(irr::scene::ISceneNode* node, PhysicsObject* object, const irr::core::vector2df& pan);
    void removeInstance(PhysicsObject* object);
    // Whether one more instance would not fit the merged mesh.
    bool exceedsInstanceBudget();
    void buildInstancedMeshNode();
    irr::u32 getInstanceCount() const { return static_cast<irr::u32>(m_instancing.instances.size()); }
    PhysicsObject* getInstanceNode(irr::u32 index) const;
    const irr::core::vector3df& getInstanceCentroid() const { return m_instancing.centroid; }
    void resetInstanceDrawCount();
    void updateInstanceDrawCount();
    // Copies the draw call shows this frame (after updateInstanceDrawCount).
    irr::u32 getInstanceDrawCount() const { return m_instancing.drawCount; }
    // Whether the level's instancing pass may pair the object (set unless a system clears it).
    bool allowsInstancing() const { return m_instancing.allowed; }
    void setAllowsInstancing(bool allowed) { m_instancing.allowed = allowed; }
    void setInstancingValue(irr::s32 value) { m_instancing.instancingValue = value; }
    irr::s32 getInstancingValue() const { return m_instancing.instancingValue; }
    PhysicsObject* getInstancingOwner() const;
    bool isInstance() const { return m_isInstance; }
    bool isInstanceDrawable() const { return m_instanceDrawable; }
    // Whether the owner's merged mesh draws this instance now (else it draws itself).
    bool isDrawnByOwner() const { return drawnByOwner(); }
    bool isInstanceCulled() const { return m_instanceCulled; }
    irr::scene::ISceneNode* getInstancedMeshNode() const { return m_instancedMeshNode; }
    irr::u32 getInstancesBuilt() const { return m_instancing.instancesBuilt; }
    bool isInstancingMoving() const { return m_instancing.moving; }
    irr::u32 getInstancingFlagWord() const { return m_instancing.flagWord; }
    irr::scene::IMeshBuffer* getInstanceDrawBuffer() const { return m_instancing.drawBuffer; }
    // The per-frame work of skinning and instancing, from the object's animation.
    void updateAnimationAndInstancing(float frameDelta);
    bool hasInstances() const override;
    irr::u32 writeInstanceMatrices(float* out, irr::u32 max) const override;
    bool isInstanceMember() const override { return m_isInstance; }
    irr::u32 instanceCount() const override { return getInstanceCount(); }
    bool hasInstancedNode() const override { return m_instancedMeshNode != nullptr; }

private:
    struct AnimationState
    {
        irr::scene::IAnimatedMesh* animationMesh = nullptr; // grabbed; the clips' mesh
        irr::scene::IAnimatedMesh* setUpFor = nullptr;      // the mesh the node was set up for
        SceneObjectHandle follower;
        irr::f32 transitionTime = 0.0f;
        irr::core::vector3df savedMeshPosition;
        irr::s32 savedStartFrame = 0, savedEndFrame = 0;
        bool savedLoopValid = false, hasBoneControllers = false;
        // 69 x 12 floats and 69 world matrices, made the first time the shader skins.
        std::unique_ptr<float[]> matrices3x4;
        std::vector<irr::core::matrix4> worldMatrices;
        irr::scene::ISceneNode* selectorNode = nullptr;    // grabbed; outside the scene graph
        irr::scene::ISkinnedMesh* selectorMesh = nullptr;  // grabbed; the job's private copy
        irr::scene::ITriangleSelector* selector = nullptr; // grabbed; a SkinnedTriangleSelector
    };
    struct InstanceEntry
    {
        irr::scene::ISceneNode* node = nullptr; // the showing node, or null; held by the scene
        SceneObjectHandle object;
        irr::core::vector2df pan;
        float sortKey = 0.0f;
    };
    struct InstancingState
    {
        irr::scene::IAnimatedMesh* instancedMesh = nullptr; // grabbed
        std::vector<InstanceEntry> instances;
        irr::core::vector3df centroid;
        float refreshTimer = 0.0f;
        irr::s32 userCount = 0;
        bool moving = true, buildDone = false;
        irr::u32 flagWord = 0;
        irr::scene::IMeshBuffer* drawBuffer = nullptr; // buffer 0 of instancedMesh
        float instanceRadius = 0.0f;
        irr::s32 instancingValue = 1;
        bool allowed = true;
        irr::u32 instancesBuilt = 0, drawCount = 0;
        irr::u32 copyVertices = 0, copyIndices = 0;
        // Per copy: the transform baked into its vertices (identity for a moving set).
        std::vector<irr::core::matrix4> bakedInverse;
        // Per drawn slot: which copy's object it shows this frame (rebuilt each draw).
        std::vector<PhysicsObject*> drawnObjects;
    };
    // When the object dies: leaves its owner (an instance), lets every instance go (an owner)
    // and drops what its skinning and instancing hold. A member, so that it runs after the
    // destructor has flushed the selector job.
    struct InstancingGuard
    {
        PhysicsObject* owner;
        ~InstancingGuard();
    };
    friend struct InstancingGuard;
    void releaseInstances();
    void removeInstanceEntry(PhysicsObject* object, bool refresh);
    void recountInstanceEntries();
    void updateInstanceBox();
    void refreshInstanceColours();
    void updateInstancingMaterials();
    irr::scene::IAnimatedMeshSceneNode* animatedMeshNode() const;
    void computeAllFramesBox();
    // The object is drawn by an owner: its mesh node only records the culling result.
    bool registerInstancing(irr::scene::ISceneNode* meshNode);
    bool drawnByOwner() const;
    void onSelectorPreTick() { postSkinnedSelectorJob(); }

    AnimationState m_anim;
    InstancingState m_instancing;
    irr::scene::ISceneNode* m_instancedMeshNode = nullptr; // the ignore node holds it
    irr::scene::ISceneNode* m_ignoreNode = nullptr;        // a child of the object
    SceneObjectHandle m_instancingOwner;
    bool m_isInstance = false;
    bool m_instanceDrawable = false;
    bool m_instanceCulled = false;
    irr::u32 m_instanceEntryCount = 0;
    irr::u32 m_instanceColour = 0x000000FF; // the colour last copied into the merged mesh
    InstancingGuard m_instancingGuard{this};
};

// The manager whose scene the physics objects build their bodies in (null: no bodies).
// The Game sets it at start-up; a manager clears it when it dies.
void setObjectPhysicsManager(PhysicsManager* manager);
PhysicsManager* objectPhysicsManager();

irr::scene::ISceneNode* createPhysicsObject(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager);
// Registers the class with the scene-object factory and hands it the manager.
void registerPhysicsTypes(PhysicsManager* manager);
// The effect handler the physics objects register their drawing with (null: none). The Game
// sets it at start-up and clears it before the handler goes.
void setObjectEffectHandler(EffectHandler* handler);
EffectHandler* objectEffectHandler();

// The decal system's side of receiver registration, filled by the decal manager's owner (the
// library above). Empty: no decal system, nothing registers.
struct DecalReceiverHooks
{
    // False when the manager took nothing (no level prepared): the object stays unregistered.
    std::function<bool(irr::scene::ISceneNode* meshNode)> add;
    std::function<void(irr::scene::ISceneNode* meshNode)> remove;
};
DecalReceiverHooks& decalReceiverHooks();
