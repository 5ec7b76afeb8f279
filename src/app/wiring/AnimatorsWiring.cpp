// The animators' services: what texture, colour, frame, force, path and bone animators ask
// of the content pipeline, the physics objects, the input and the navigation meshes.
#include "animators/AnimatorServices.h"
#include "animators/SplineAnimators.h"
#include "app/Game.h"
#include "app/PlacementQueries.h"
#include "app/wiring/Wiring.h"
#include "characters/CharacterObject.h"
#include "characters/CharacterProfile.h"
#include "content/texture/TextureAnimation.h"
#include "content/texture/TextureLayerRecords.h"
#include "input/InputActionMap.h"
#include "input/InputManager.h"
#include "input/RumbleController.h"
#include "levels/LevelManager.h"
#include "navigation/NavMeshObject.h"
#include "objects/BillboardObject.h"
#include "objects/LightObject.h"
#include "physics/PhysicsConversions.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsObject.h"
#include "triggers/TriggerObject.h"
#include "visuals/ParticleObject.h"

#include <IAnimatedMeshSceneNode.h>
#include <IBoneSceneNode.h>
#include <ISkinnedMesh.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

// The content pipeline's texture animations, as the animators play them.
class TextureFrames final : public TextureFrameSource
{
public:
    void load(const irr::c8* path) override { m_animation.loadCached(path); }
    void setFrameTime(float seconds) override { m_animation.setFrameTime(seconds); }
    void setFrameRange(irr::s32 first, irr::s32 last) override { m_animation.setFrameRange(first, last); }
    void setReversed(bool reversed) override { m_animation.setReversed(reversed); }
    void setLooping(bool looping) override { m_animation.setLooping(looping); }
    void play() override { m_animation.play(); }
    void stop() override { m_animation.stop(); }
    void rewind() override { m_animation.rewind(); }
    void update(float seconds) override { m_animation.update(seconds); }
    irr::video::ITexture* getCurrentTexture() const override { return m_animation.getCurrentTexture(); }
    irr::core::rectf getCurrentUVRect() const override { return m_animation.getCurrentUVRect(); }

private:
    // Held by value, and createTextureFrames makes a new object per call, so each user has its own
    // frame time, range, direction and position.
    TextureAnimation m_animation;
};

// A plain function, because the level manager's beforeCheckpoint event is given a function
// pointer. It passes that event on to the animators' own one, so they need not know the level
// manager.
void forwardCheckpointSaving() { checkpointSavingEvent().fire(); }

// A bone animator's hook on a physics object's skeleton Event (Events take member callbacks).
struct SkeletonHook
{
    // Never empty in a hook that is registered: hookSkeleton refuses an empty handler, and calling
    // one would throw.
    std::function<void()> handler;
    // The object that fired is dropped, so a handler that needs it must have captured it.
    void onSkeleton(PhysicsObject*) { handler(); }
};

// Accepts null, so callers can pass a dynamic_cast result straight in. The type check is what
// makes the static_cast valid; a missing node or a node of another type gives null.
irr::scene::IAnimatedMeshSceneNode* animatedMeshOf(PhysicsObject* physics)
{
    irr::scene::ISceneNode* node = physics ? physics->getMeshNode() : nullptr;
    return node && node->getType() == irr::scene::ESNT_ANIMATED_MESH
               ? static_cast<irr::scene::IAnimatedMeshSceneNode*>(node)
               : nullptr;
}

} // namespace

// Most services take a plain SceneObject and cast it to the type they need; a null or unsuitable
// object gets a neutral answer such as false, null or zero, or the call does nothing. Several
// lambdas capture this, so they must not be called once the Game is gone. The managers have to
// exist before this runs: the level manager is used unchecked at the end, and without a physics
// manager the placement queries are not connected at all.
void Game::connectAnimatorServices()
{
    AnimatorServices& animators = animatorServices();
    animators.createTextureFrames = [] { return std::make_unique<TextureFrames>(); };
    // A light's colour is its record's diffuse colour; the alpha stays the back-lighting switch.
    animators.getLightColour = [](SceneObject* object, irr::video::SColorf& colour) {
        auto* lamp = dynamic_cast<light*>(object);
        if (!lamp)
            return false;
        // Written only for a light; on false the caller's colour keeps its old value.
        colour = lamp->getDiffuseColor();
        return true;
    };
    animators.setLightColour = [](SceneObject* object, const irr::video::SColorf& colour) {
        // Only red, green and blue come from the caller. A light with alpha 1 given a colour with
        // alpha 0.3 still has alpha 1 afterwards.
        if (auto* lamp = dynamic_cast<light*>(object))
            lamp->setDiffuseColor(irr::video::SColorf(colour.r, colour.g, colour.b, lamp->getDiffuseColor().a));
    };
    animators.getCharacterClipRange = [](SceneObject* object, const irr::c8* clip, irr::s32& start, irr::s32& end) {
        auto* character = dynamic_cast<CharacterObject*>(object);
        const CharacterProfile* profile = character ? character->getProfile().get() : nullptr;
        // An object that is no character, or a character without a profile, leaves start and end
        // as they were.
        if (!profile)
            return false;
        const ProfileFrameRange range = profile->getAnimationFrameRange(clip);
        start = range.start;
        end = range.end;
        return true;
    };
    animators.queuePhysicsForce = [this](SceneObject* object, const irr::core::vector3df& force, irr::s32 mode) {
        auto* physics = dynamic_cast<PhysicsObject*>(object);
        px::PxRigidDynamic* body = physics ? physics->getRigidDynamic() : nullptr;
        // Having a rigid body is not enough: the object's state must be dynamic as well. False
        // tells the caller that nothing was queued.
        if (!body || !m_physicsManager || physics->getPhysicsState() != PS_DYNAMIC)
            return false;
        // The force is queued with the manager rather than applied to the body here. The mode is
        // passed on as a bare number, so the caller and queueForce must agree on its values.
        m_physicsManager->queueForce(convertVec3(force), mode, body, true);
        return true;
    };
    animators.turnBodyTowards = [](SceneObject* object, const irr::core::vector3df& rotation) {
        auto* physics = dynamic_cast<PhysicsObject*>(object);
        if (!physics || physics->getPhysicsState() != PS_DYNAMIC)
            return false;
        physics->rotateTowards(rotation);
        return true;
    };
    animators.isTriggerConditionMet = [](SceneObject* object) {
        auto* trigger = dynamic_cast<TriggerObject*>(object);
        // Anything that is not a trigger, null included, counts as met, so only a real trigger can
        // hold an animator back.
        return !trigger || trigger->isConditionMet();
    };
    animators.nextPathPoint = [](SceneObject* object, const irr::core::vector3df& from, const irr::core::vector3df& to,
                                 const irr::core::vector3df* extents, bool close) {
        auto* mesh = dynamic_cast<NavMeshObject*>(object);
        // With no navigation mesh the next point is the starting point, so a follower stays where
        // it is instead of heading straight for the target.
        if (!mesh)
            return from;
        // Null extents choose the findPath overload that takes none, so the search size is then
        // left to the mesh.
        return extents ? mesh->findPath(from, to, close, *extents) : mesh->findPath(from, to, close);
    };
    animators.isDynamicBody = [](SceneObject* object) {
        auto* physics = dynamic_cast<PhysicsObject*>(object);
        px::PxRigidDynamic* body = physics ? physics->getRigidDynamic() : nullptr;
        // A kinematic body is a PxRigidDynamic too, but it moves by its set targets and does not
        // respond to forces, so it is ruled out separately.
        return body && physics->getPhysicsState() == PS_DYNAMIC && !body->isKinematic();
    };
    animators.getMeshNode = [](SceneObject* object) -> irr::scene::ISceneNode* {
        auto* physics = dynamic_cast<PhysicsObject*>(object);
        return physics ? physics->getMeshNode() : nullptr;
    };
    // The physics clears the strongest impact every tick, so each reading is this tick's own.
    animators.takeStrongestImpact = [](SceneObject* object) {
        auto* physics = dynamic_cast<PhysicsObject*>(object);
        if (!physics)
            return 0.0f;
        // Reading has a side effect: the object is switched to report mode 2 at each call, and
        // nothing here puts the earlier mode back.
        physics->setCollisionReportMode(2);
        return physics->getMaxImpactThisTick();
    };
    animators.rumble = [this](irr::s32 pad, irr::f32 left, irr::f32 right, irr::f32 seconds) {
        // The pad comes first in the service but last in addRequest, after the strengths and the
        // time. Without an input manager or a rumble controller the request is dropped.
        if (m_inputManager && m_inputManager->getRumble())
            m_inputManager->getRumble()->addRequest(left, right, seconds, 0.0f, pad);
    };
    // Player 0's tracked hands. An untracked hand answers nothing: its stand-in pose lies far
    // below the world and would pull what follows it there. On a desktop without motion
    // controllers no hand is tracked.
    animators.getHandPose = [this](irr::s32 hand, irr::core::matrix4& pose) {
        InputActionMap* map = m_inputManager ? m_inputManager->getActionMap(0, 0) : nullptr;
        // The range is checked while the hand is still signed; cast first, -1 would become
        // 4294967295. Hands are 0 and 1, and on false the pose is left untouched.
        if (!map || hand < 0 || hand > 1 || !map->isHandTracked(static_cast<irr::u32>(hand)))
            return false;
        pose = map->getHandPose(static_cast<irr::u32>(hand));
        return true;
    };
    animators.getSkinningJointCount = [](SceneObject* object) {
        auto* physics = dynamic_cast<PhysicsObject*>(object);
        // Zero for an object without physics, so a loop over its joints simply does not run.
        return physics ? physics->getSkinningJointCount() : 0u;
    };
    animators.findJoint = [](SceneObject* object, const irr::c8* name) {
        irr::scene::IAnimatedMeshSceneNode* mesh = animatedMeshOf(dynamic_cast<PhysicsObject*>(object));
        // -1 stands for an object with no animated mesh. The result is therefore signed and must
        // be tested before it is used as a joint number, which getJointWorldMatrix takes unsigned.
        return mesh ? PhysicsObject::findMeshJointIndex(mesh->getMesh(), name) : -1;
    };
    animators.getJointWorldMatrix = [](SceneObject* object, irr::u32 joint, irr::core::matrix4& world) {
        auto* physics = dynamic_cast<PhysicsObject*>(object);
        if (!physics)
            return false;
        // There are two sources for a joint's pose. An object with skinning matrices answers from
        // them; otherwise the bone node of its animated mesh does.
        if (physics->getSkinningMatrices()) {
            world = physics->getJointMatrix(joint);
            return true;
        }
        irr::scene::IAnimatedMeshSceneNode* mesh = animatedMeshOf(physics);
        // A mesh with 20 joints accepts 0 to 19; 20 gives a null bone and the answer false.
        irr::scene::IBoneSceneNode* bone = mesh && joint < mesh->getJointCount() ? mesh->getJointNode(joint) : nullptr;
        if (!bone)
            return false;
        // This is the transformation from the bone's last update; nothing is recalculated here.
        world = bone->getAbsoluteTransformation();
        return true;
    };
    // attachToMeshBone: the editor's joint choice, and what a resident wears.
    animators.getJointNames = [](SceneObject* object, std::vector<irr::core::stringc>& names) {
        irr::scene::IAnimatedMeshSceneNode* node = animatedMeshOf(dynamic_cast<PhysicsObject*>(object));
        irr::scene::IAnimatedMesh* mesh = node ? node->getMesh() : nullptr;
        // Only a skinned mesh has joint names, and this check is what allows the static_cast
        // below.
        if (!mesh || mesh->getMeshType() != irr::scene::EAMT_SKINNED)
            return false;
        auto* skinned = static_cast<irr::scene::ISkinnedMesh*>(mesh);
        // Names are appended in joint order and the vector is not cleared. Starting from an empty
        // vector, the position of a name is its joint number.
        for (irr::u32 i = 0; i < skinned->getJointCount(); ++i)
            names.push_back(skinned->getJointName(i));
        return !names.empty();
    };
    animators.attachMeshNode = [](SceneObject* parent, SceneObject* attached) {
        auto* wearer = dynamic_cast<PhysicsObject*>(parent);
        auto* worn = dynamic_cast<PhysicsObject*>(attached);
        // Both sides must be physics objects, since the wearer is told of the other's mesh node;
        // otherwise nothing happens.
        if (wearer && worn)
            wearer->onMeshNodeAttached(worn->getMeshNode());
    };
    animators.hookSkeleton = [](SceneObject* object, std::function<void()> handler) -> void* {
        auto* physics = dynamic_cast<PhysicsObject*>(object);
        if (!physics || !handler)
            return nullptr;
        // The hook lives on the heap because the event needs an object to call for as long as it
        // is registered. The caller gets it as an opaque token and owes it back to unhookSkeleton,
        // which frees it. A null token means that nothing was hooked.
        auto* hook = new SkeletonHook{std::move(handler)};
        physics->skeletonAnimated.addHandler(hook, &SkeletonHook::onSkeleton);
        return hook;
    };
    animators.unhookSkeleton = [](SceneObject* object, void* token) {
        auto* hook = static_cast<SkeletonHook*>(token);
        // Removal comes before the delete, because the event would otherwise still call a freed
        // hook. When the object is null or has no physics, the hook is only freed.
        if (auto* physics = dynamic_cast<PhysicsObject*>(object))
            physics->skeletonAnimated.removeHandler(hook, &SkeletonHook::onSkeleton);
        delete hook;
    };
    // controlMeshBone
    animators.runBoneControllers = [](SceneObject* object) {
        // This service only switches the flag on; none of the services here clears it.
        if (auto* physics = dynamic_cast<PhysicsObject*>(object))
            physics->setHasBoneControllers(true);
    };
    animators.updateSkinningMatrices = [](SceneObject* object) {
        if (auto* physics = dynamic_cast<PhysicsObject*>(object))
            physics->updateSkinningMatrices();
    };
    // A colour animator's alpha makes a physics object draw transparent; frame animators
    // reach its animated mesh and name the animators it starts when the animation ends.
    animators.getAlphaOverride = [](SceneObject* object, irr::f32& alpha) {
        auto* physics = dynamic_cast<PhysicsObject*>(object);
        // False means that the object has no alpha to override, and the caller's value is left as
        // it was.
        if (!physics)
            return false;
        alpha = physics->getAlphaOverride();
        return true;
    };
    animators.setAlphaOverride = [](SceneObject* object, irr::f32 alpha) {
        if (auto* physics = dynamic_cast<PhysicsObject*>(object))
            physics->setAlphaOverride(alpha);
    };
    animators.getAnimatedMeshNode = [](SceneObject* object) {
        return animatedMeshOf(dynamic_cast<PhysicsObject*>(object));
    };
    // A cached mesh keeps the exact texture transform of each buffer beside the material; the
    // shaders draw from it, so the animators change it there.
    animators.getTextureTransform = [](irr::scene::ISceneNode* node, irr::u32 material, TextureTransform& out) {
        // The record is found by node and material number. When there is none the caller gets
        // false and out is not written.
        const MaterialSideRecord* record = findSideRecord(node, material);
        if (!record)
            return false;
        out.scale = record->textureScale;
        out.rotation = record->textureRotation;
        out.translation = record->textureTranslation;
        return true;
    };
    animators.setTextureTransform = [](irr::scene::ISceneNode* node, irr::u32 material,
                                       const TextureTransform& transform) {
        MaterialSideRecord* record = findSideRecord(node, material);
        if (!record)
            return false;
        // Writes the same three fields that getTextureTransform reads, so a transform read and set
        // again changes nothing. A field added to one must be added to the other.
        record->textureScale = transform.scale;
        record->textureRotation = transform.rotation;
        record->textureTranslation = transform.translation;
        return true;
    };
    // A texture animator's frame lands on the object's private copy of its mesh, mapped from
    // the coordinates recorded before the first frame.
    animators.applyTextureRect = [](SceneObject* object, const irr::core::rectf& frame,
                                    const std::vector<irr::core::vector2df>& recorded) {
        irr::scene::IAnimatedMeshSceneNode* node = animatedMeshOf(dynamic_cast<PhysicsObject*>(object));
        irr::scene::IAnimatedMesh* mesh = node ? node->getMesh() : nullptr;
        // A frame is refused only when width and height are both zero. One zero side passes, and
        // the coordinates then collapse onto a line.
        if (!mesh || mesh->getMeshBufferCount() == 0 || recorded.empty()
            || (frame.getWidth() == 0.0f && frame.getHeight() == 0.0f))
            return;
        // Only the first buffer is mapped; further buffers of the mesh keep their coordinates.
        irr::scene::IMeshBuffer* buffer = mesh->getMeshBuffer(0);
        // The shorter of the two lengths limits the loop, so neither the buffer nor the recorded
        // list is read past its end.
        const irr::u32 count = std::min<irr::u32>(buffer->getVertexCount(), static_cast<irr::u32>(recorded.size()));
        const irr::core::vector2df size(frame.getWidth(), frame.getHeight());
        for (irr::u32 i = 0; i < count; ++i)
            buffer->getTCoords(i) = frame.UpperLeftCorner + recorded[i] * size;
        // Tells the driver that the vertices changed; a copy held in a hardware buffer would
        // otherwise keep showing the previous frame.
        buffer->setDirty(irr::scene::EBT_VERTEX);
    };
    // Colour animators shade both rows of a billboard; texture animators show their frame
    // through its texture coordinates.
    animators.setBillboardColours = [](SceneObject* object, irr::video::SColor colour) {
        if (auto* billboard = dynamic_cast<BillboardObject*>(object))
            billboard->setColors(colour, colour);
    };
    animators.setBillboardUVRect = [](SceneObject* object, const irr::core::rectf& frame) {
        if (auto* billboard = dynamic_cast<BillboardObject*>(object))
            billboard->setUVRect(frame);
    };
    animators.setParticleUVRect = [](SceneObject* object, const irr::core::rectf& frame) {
        // The rectangle is passed as left, top, right, bottom.
        if (auto* particles = dynamic_cast<ParticleObject*>(object))
            particles->setUVRect(frame.UpperLeftCorner.X, frame.UpperLeftCorner.Y, frame.LowerRightCorner.X,
                                 frame.LowerRightCorner.Y);
    };
    animators.setFrameAnimatorId = [](SceneObject* object, irr::s32 animatorId) {
        if (auto* physics = dynamic_cast<PhysicsObject*>(object))
            physics->setFrameAnimatorId(animatorId);
    };
    animators.setPendingAnimator = [](SceneObject* object, irr::s32 animatorId) {
        if (auto* physics = dynamic_cast<PhysicsObject*>(object))
            physics->setPendingAnimator(animatorId);
    };
    // Raycast placement asks the physics; the picker and player 0 are looked up at each step.
    if (m_physicsManager)
        connectPlacementQueries(m_physicsManager.get());
    // Path animators keep the progress a checkpoint restores.
    m_levelManager->beforeCheckpoint.addHandler(Callback<>(&forwardCheckpointSaving));
}
