#pragma once

// What the animators ask of the libraries above them: the physics objects, lights and
// billboards they drive and the texture-transform records of meshes. The Game fills the hooks
// it can serve; an empty hook means the kind of object does not exist yet (tests, tools), and
// the animator then treats the node as a plain one.

#include <SColor.h>
#include <irrString.h>
#include <irrTypes.h>
#include <matrix4.h>
#include <rect.h>
#include <vector2d.h>
#include <vector3d.h>

#include <functional>
#include <memory>
#include <vector>

namespace irr {
namespace scene {
class ISceneNode;
class IAnimatedMeshSceneNode;
} // namespace scene
namespace video {
class ITexture;
}
} // namespace irr
class SceneObject;

// The texture transform of one material: scale, rotation (radians) and translation.
struct TextureTransform
{
    irr::core::vector2df scale{1.f, 1.f};
    irr::f32 rotation = 0.f;
    irr::core::vector2df translation{0.f, 0.f};
};

// A flip-book of texture frames (a texture animation file), as the content pipeline plays it.
class TextureFrameSource
{
public:
    virtual ~TextureFrameSource() = default;
    // Fills the frames from the shared cache of animation files.
    virtual void load(const irr::c8* path) = 0;
    virtual void setFrameTime(irr::f32 secondsPerFrame) = 0;
    virtual void setFrameRange(irr::s32 first, irr::s32 last) = 0;
    virtual void setReversed(bool reversed) = 0;
    virtual void setLooping(bool looping) = 0;
    virtual void play() = 0;
    virtual void stop() = 0;
    virtual void rewind() = 0;
    virtual void update(irr::f32 seconds) = 0;
    virtual irr::video::ITexture* getCurrentTexture() const = 0;
    // The current frame's corners in texture coordinates (0 to 1).
    virtual irr::core::rectf getCurrentUVRect() const = 0;
};

// ---- raycast placement (parentToObject's Raycast mode) ----
// Where the viewer looks: the scene's node picker and player 0, filled only when a picker exists.
struct PlacementView
{
    irr::core::vector3df rayStart;
    irr::core::vector3df rayEnd;
    SceneObject* hovered = nullptr;
    irr::core::vector3df hoveredPoint;
    // Player 0 (null without one), its camera, its controller and its radius.
    SceneObject* player = nullptr;
    bool hasCamera = false;
    irr::core::vector3df cameraPosition;
    irr::core::vector3df cameraTarget;
    bool hasController = false;
    irr::core::vector3df controllerPosition;
    irr::f32 playerRadius = 0.f;
    // The camera's forward direction flattened onto the ground.
    irr::core::vector3df forwardFlat{0.f, 0.f, 1.f};
};

struct PlacementHit
{
    irr::core::vector3df point;
    irr::core::vector3df normal{0.f, 1.f, 0.f};
    bool hasActor = false;
    SceneObject* object = nullptr;
    // A sphere, plane, capsule or box (a wall of those pushes a thing sideways).
    bool simpleShape = false;
    // The physics' own record of what was hit, for the hit-expression test.
    void* actor = nullptr;
    void* shape = nullptr;
    irr::u32 faceIndex = 0xffffffffu;
};

// A box at a centre, turned by a rotation (degrees).
struct PlacementBox
{
    irr::core::vector3df center;
    irr::core::vector3df halfExtents;
    irr::core::vector3df rotation;
};

// A sweep result; a minimum-translation sweep that starts inside something reports a negative
// distance (the depth) with the normal that separates the box.
struct PlacementSweep
{
    bool hit = false;
    irr::f32 distance = 0.f;
    irr::core::vector3df normal;
};

struct AnimatorServices
{
    // Texture animation files; null without the content pipeline.
    std::function<std::unique_ptr<TextureFrameSource>()> createTextureFrames;
    // Physics objects: queues a force on a dynamic body (false when the object has none).
    std::function<bool(SceneObject* object, const irr::core::vector3df& force, irr::s32 mode)> queuePhysicsForce;
    // The AlphaOverride that makes a physics object draw transparent (false: none).
    std::function<bool(SceneObject* object, irr::f32& alpha)> getAlphaOverride;
    std::function<void(SceneObject* object, irr::f32 alpha)> setAlphaOverride;
    // The physics object's animated mesh node, or null.
    std::function<irr::scene::IAnimatedMeshSceneNode*(SceneObject* object)> getAnimatedMeshNode;
    // Maps the first buffer of the object's copied mesh into a frame of a texture sheet, from
    // the coordinates the texture animator recorded before the first frame, so frames never
    // compound.
    std::function<void(SceneObject* object, const irr::core::rectf& frame,
                       const std::vector<irr::core::vector2df>& recorded)>
        applyTextureRect;
    // A character's clip by name from its profile: true for a character with a profile, with
    // the clip's frames ((0, 0) when the profile has no such clip); false for anything else.
    std::function<bool(SceneObject* object, const irr::c8* clip, irr::s32& start, irr::s32& end)>
        getCharacterClipRange;
    // The frame animator a physics object runs now, and the one it starts later.
    std::function<void(SceneObject* object, irr::s32 animatorId)> setFrameAnimatorId;
    std::function<void(SceneObject* object, irr::s32 animatorId)> setPendingAnimator;
    // Lights: the diffuse colour of a light object (false: the object has no light).
    std::function<bool(SceneObject* light, irr::video::SColorf& colour)> getLightColour;
    std::function<void(SceneObject* light, const irr::video::SColorf& colour)> setLightColour;
    // Billboards: both vertex colours.
    std::function<void(SceneObject* billboard, irr::video::SColor colour)> setBillboardColours;
    // Billboards: the part of the texture shown (a texture animator's frame).
    std::function<void(SceneObject* billboard, const irr::core::rectf& frame)> setBillboardUVRect;
    // Particle objects: the part of the texture each particle shows (a texture animator's frame).
    std::function<void(SceneObject* particles, const irr::core::rectf& frame)> setParticleUVRect;
    // The texture-transform record the mesh of a node keeps for a material (false: none);
    // without these hooks the transform lives in the material's first texture matrix.
    std::function<bool(irr::scene::ISceneNode* node, irr::u32 material, TextureTransform& out)> getTextureTransform;
    std::function<bool(irr::scene::ISceneNode* node, irr::u32 material, const TextureTransform& transform)>
        setTextureTransform;
    // Turns a dynamic physics body towards a rotation (degrees); false when the object is no
    // dynamic body, and the node is then set directly.
    std::function<bool(SceneObject* object, const irr::core::vector3df& rotation)> turnBodyTowards;
    // The met condition of a trigger object (true for anything else).
    std::function<bool(SceneObject* trigger)> isTriggerConditionMet;
    // The next point of a path over a navigation mesh from one point to another, with the
    // mesh's default search extents when extents is null; close lets a partial path count.
    // Without an answer the start itself.
    std::function<irr::core::vector3df(SceneObject* navMesh, const irr::core::vector3df& from,
                                       const irr::core::vector3df& to, const irr::core::vector3df* extents, bool close)>
        nextPathPoint;
    // A physics object with a dynamic rigid body (a follower must not move it by hand).
    std::function<bool(SceneObject* object)> isDynamicBody;
    // The node that draws a physics object's mesh, or null.
    std::function<irr::scene::ISceneNode*(SceneObject* object)> getMeshNode;
    // Switches a physics object's contact reporting on and gives its strongest impact of this
    // tick (0 for none).
    std::function<irr::f32(SceneObject* object)> takeStrongestImpact;
    // Player 0's tracked hand pose (0 right, 1 left); false without motion controllers.
    std::function<bool(irr::s32 hand, irr::core::matrix4& pose)> getHandPose;
    // Queues a rumble on a pad: the two motor strengths and the duration in seconds.
    std::function<void(irr::s32 pad, irr::f32 left, irr::f32 right, irr::f32 seconds)> rumble;
    // Skinned physics objects: the number of skinning joints (0 for none), the index of a
    // named joint (-1: none) and a joint's world matrix.
    std::function<irr::u32(SceneObject* object)> getSkinningJointCount;
    std::function<irr::s32(SceneObject* object, const irr::c8* jointName)> findJoint;
    std::function<bool(SceneObject* object, irr::u32 joint, irr::core::matrix4& world)> getJointWorldMatrix;
    // Runs the handler after every skeleton update of the object; the token it answers (null:
    // not hooked) goes back to unhookSkeleton, with the object, or with null once the object
    // is gone (its Event went with it, only the hook's own memory is freed then).
    std::function<void*(SceneObject* object, std::function<void()> handler)> hookSkeleton;
    std::function<void(SceneObject* object, void* token)> unhookSkeleton;
    // controlMeshBone
    // Makes the physics object's own skeleton update run its controlMeshBone animators; then
    // its skinning matrices are refreshed after joints were posed by hand. A follower's mesh
    // node reaches the object it follows through attachMeshNode below.
    std::function<void(SceneObject* object)> runBoneControllers;
    std::function<void(SceneObject* object)> updateSkinningMatrices;
    // ---- attachToMeshBone ----
    // The joint names of a skinned physics object's mesh in joint order (false: none).
    std::function<bool(SceneObject* object, std::vector<irr::core::stringc>& names)> getJointNames;
    // Hands the node's mesh node to the parent that a bone animator glues it to.
    std::function<void(SceneObject* parent, SceneObject* attached)> attachMeshNode;
    // ---- raycast placement ----
    // The picker's ray and player 0 (false: no picker, and Raycast mode does nothing).
    std::function<bool(PlacementView& view)> getPlacementView;
    // Sets the shared query filter for one placement step (ignore the player, hit dynamic
    // objects and characters, pass through raycast-only objects) and clears it again.
    std::function<void(SceneObject* player)> beginPlacementQueries;
    std::function<void()> endPlacementQueries;
    // A ray that passes through the ignored object and the objects the expression names.
    std::function<bool(const irr::core::vector3df& origin, const irr::core::vector3df& direction, irr::f32 distance,
                       SceneObject* ignore, const irr::c8* ignoreExpression, PlacementHit& hit)>
        placementCast;
    std::function<bool(const PlacementBox& box, const irr::core::vector3df& direction, irr::f32 distance,
                       bool minimumTranslation, PlacementSweep& result)>
        placementSweep;
    std::function<bool(const PlacementBox& box)> placementOverlap;
    // Whether a hit satisfies a hit expression, and whether an object satisfies an expression.
    std::function<bool(const PlacementHit& hit, const irr::c8* expression)> testPlacementHit;
    std::function<bool(SceneObject* object, const irr::c8* expression)> objectMatches;
    // While the physics answers no queries, placement stops before it settles.
    std::function<bool()> physicsQueriesSuspended;
};

AnimatorServices& animatorServices();
