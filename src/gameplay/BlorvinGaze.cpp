// Where a resident looks, the skeleton points the feeding screens aim at, and the quest
// sticker's nodes.

#include "gameplay/BlorvinObject.h"

#include "animators/MaterialAnimators.h"
#include "animators/SplineAnimators.h"
#include "camera/CameraManager.h"
#include "characters/CharacterStates.h"
#include "core/Random.h"
#include "core/RunState.h"
#include "gameplay/PlayerObject.h"
#include "gameplay/CreatureMarker.h"
#include "levels/LevelInfo.h"
#include "levels/LevelManager.h"
#include "levels/LevelObjectRegistry.h"
#include "sound/SoundServices.h"

#include <IAnimatedMeshSceneNode.h>
#include <IBoneSceneNode.h>
#include <ICameraSceneNode.h>
#include <ISceneManager.h>
#include <ISkinnedMesh.h>

#include <algorithm>
#include <cstring>

using namespace irr;

namespace {

// The position in this table is the index into m_faceJoints, which bindFaceJoints fills in the
// same order. Moving a name changes which joint an index refers to.
const c8* const kFaceJointNames[BlorvinObject::kFaceJointCount] = {
    "Blorvin_l_UpperLid_AuxSHJnt",
    "Blorvin_r_UpperLid_AuxSHJnt",
    "Blorvin_l_LowerLid_AuxSHJnt",
    "Blorvin_r_LowerLid_AuxSHJnt",
    "Blorvin_UpperJaw_AuxSHJnt",
    "Blorvin_LowerJaw_AuxSHJnt",
    "Blorvin_UpperLip_AuxSHJnt",
    "Blorvin_l_MouthCorner_AuxSHJnt",
    "Blorvin_r_MouthCorner_AuxSHJnt",
    "Blorvin_l_MouthCornerLower_AuxSHJnt",
    "Blorvin_r_MouthCornerLower_AuxSHJnt",
    "Blorvin_LowerLip_AuxSHJnt",
    "Blorvin_l_Eye_01SHJnt",
    "Blorvin_r_Eye_01SHJnt",
};
// Used both to find the joint index and to check the joint's name later; the two uses must stay on
// the same text or resolveJoint would reject the joint.
constexpr const c8* kUpperJawJoint = "Blorvin_UpperJaw_AuxSHJnt";
constexpr const c8* kSpineJoint = "Blorvin_Spine_01SHJnt";

// The sticker's anchor: a plain node of the resident, made at run time, never copied.
class StickerAnchor : public SceneObject
{
public:
    StickerAnchor(scene::ISceneNode* parent, scene::ISceneManager* manager)
        : SceneObject(parent, manager, -1, SOT_SCENE_OBJECT)
    {}
    scene::ISceneNode* clone(scene::ISceneNode*, scene::ISceneManager*) override { return nullptr; }
};

// An exact comparison, as the zero vector stands for "no forced position". A point precisely at
// the world origin therefore cannot be forced as a look position.
bool isZero(const core::vector3df& v) { return v.X == 0.0f && v.Y == 0.0f && v.Z == 0.0f; }

} // namespace

// The type checks are what make the static casts valid here and in the callers, which cast the
// returned node's mesh to a skinned mesh without asking again. A mesh with no joints counts as not
// skinned.
scene::IAnimatedMeshSceneNode* BlorvinObject::skinnedMeshNode() const
{
    scene::ISceneNode* node = getMeshNode();
    if (!node || node->getType() != scene::ESNT_ANIMATED_MESH)
        return nullptr;
    auto* animated = static_cast<scene::IAnimatedMeshSceneNode*>(node);
    scene::IAnimatedMesh* mesh = animated->getMesh();
    if (!mesh || mesh->getMeshType() != scene::EAMT_SKINNED)
        return nullptr;
    return static_cast<scene::ISkinnedMesh*>(mesh)->getJointCount() > 0 ? animated : nullptr;
}

// A negative index, which the mesh gives for an unknown joint name, ends in null, and callers then
// fall back to a position of the resident.
scene::IBoneSceneNode* BlorvinObject::resolveJoint(s32 index, const c8* name) const
{
    scene::IAnimatedMeshSceneNode* node = index >= 0 ? skinnedMeshNode() : nullptr;
    scene::IBoneSceneNode* joint = node ? node->getJointNode(static_cast<u32>(index)) : nullptr;
    // A mesh swapped since the look-up may hold another joint at that index.
    return joint && std::strcmp(joint->getName(), name) == 0 ? joint : nullptr;
}

scene::IBoneSceneNode* BlorvinObject::upperJawJointNode() const
{
    return resolveJoint(m_upperJawJointIndex, kUpperJawJoint);
}

scene::IBoneSceneNode* BlorvinObject::spineJointNode() const { return resolveJoint(m_spineJointIndex, kSpineJoint); }

// Without a skinned mesh the indices keep their earlier values. With one, a joint the mesh lacks
// gets -1.
void BlorvinObject::bindFaceJoints()
{
    scene::IAnimatedMeshSceneNode* node = skinnedMeshNode();
    if (!node)
        return;
    auto* mesh = static_cast<scene::ISkinnedMesh*>(node->getMesh());
    for (s32 face = 0; face < kFaceJointCount; ++face)
        m_faceJoints[static_cast<size_t>(face)] = mesh->getJointNumber(kFaceJointNames[face]);
}

scene::IBoneSceneNode* BlorvinObject::getJointNode(const c8* jointName) const
{
    scene::IAnimatedMeshSceneNode* node = jointName ? skinnedMeshNode() : nullptr;
    return node ? node->getJointNode(jointName) : nullptr;
}

// A missing joint gives the resident's own position, so the caller gets a usable point but cannot
// tell the two cases apart.
core::vector3df BlorvinObject::getJointPosition(const c8* jointName) const
{
    scene::IBoneSceneNode* joint = getJointNode(jointName);
    return joint ? joint->getAbsolutePosition() : getAbsolutePosition();
}

core::matrix4 BlorvinObject::getJointTransform(const c8* jointName) const
{
    scene::IBoneSceneNode* joint = getJointNode(jointName);
    return joint ? joint->getAbsoluteTransformation() : getAbsoluteTransformation();
}

core::vector3df BlorvinObject::getPartAttachPosition(s32 slot) const
{
    core::vector3df position, rotation;
    core::stringc jointName, partName;
    getPartAttachment(slot, position, rotation, jointName, partName);
    core::matrix4 local;
    local.setRotationDegrees(rotation);
    local.setTranslation(position);
    // The local offset is applied first and the joint's transform after it. A joint at (0, 10, 0)
    // without rotation and an offset of (1, 0, 0) give (1, 10, 0).
    return (getJointTransform(jointName.c_str()) * local).getTranslation();
}

core::vector3df BlorvinObject::getUpperFocusPosition() const
{
    scene::IBoneSceneNode* jaw = upperJawJointNode();
    return jaw ? jaw->getAbsolutePosition() : getTopPosition();
}

core::vector3df BlorvinObject::getCenterFocusPosition() const
{
    if (scene::IBoneSceneNode* spine = spineJointNode())
        return spine->getAbsolutePosition();
    // Halfway between foot and top: with heights 0 and 8 the focus lies at 4.
    return (getFootPosition() + getTopPosition()) * 0.5f;
}

CharacterObject* BlorvinObject::findTalkingCharacter() const
{
    LevelManager* levels = levelInfoManager();
    LevelObjectRegistry* registry = levels ? levels->getObjectRegistry() : nullptr;
    if (!registry)
        return nullptr;
    const std::vector<SceneObject*>& characters = registry->getKindList(LevelObjectRegistry::Characters);
    // Searched from the end, so with several characters talking the last one in the list is
    // chosen. The resident itself never counts as its own speaker.
    for (std::size_t i = characters.size(); i-- > 0;) {
        auto* character = static_cast<CharacterObject*>(sceneObjectCast(characters[i], SOT_CHARACTER));
        if (character && character != this && character->isTalking())
            return character;
    }
    return nullptr;
}

void BlorvinObject::setLookAtTarget(SceneObject* target) { m_lookAtTarget.set(target); }

SceneObject* BlorvinObject::getLookAtTarget() const { return m_lookAtTarget.get(); }

// Choices are made in rising order of weight: the closest target, then a speaker if there is none,
// then m_lookAtTarget over both. The later steps correct the position and flags, so their order
// matters, and the timers assume one call per frame.
void BlorvinObject::chooseLookTarget(LookChoice& out)
{
    out = LookChoice();
    const f32 delta = runState().getDeltaTime();
    const bool talking = isTalking();
    PlayerObject* player = runState().getPlayer(0);
    SceneObject* playerObject = player;
    core::vector3df playerPosition;
    scene::ICameraSceneNode* camera = SceneManager ? SceneManager->getActiveCamera() : nullptr;
    if (player) {
        playerPosition = player->getReachPosition();
        out.position = playerPosition;
    } else if (camera) {
        out.position = camera->getAbsolutePosition();
    }

    CharacterObject* speaker = findTalkingCharacter();
    // A speaker who is walking is ignored, and so is any speaker while this resident is being fed.
    if (speaker && (speaker->getStateId() == CS_WALKING || m_isBeingFed))
        speaker = nullptr;
    m_talkingCharacter.set(speaker);

    SceneObject* target = selectClosestTarget();
    const CameraManager* cameras = CameraManager::forPlayer(0);
    // With the free camera on and nobody close, the resident looks at the camera. This return
    // leaves the hold and glance timers untouched. The cast may give null, so the position is set
    // on its own.
    if (cameras && cameras->isFreeCameraOn() && !target && camera) {
        out.position = camera->getAbsolutePosition();
        out.target = dynamic_cast<SceneObject*>(static_cast<scene::ISceneNode*>(camera));
        return;
    }
    if (target && target == playerObject)
        out.atDefault = true;
    if (!target)
        target = m_talkingCharacter.get();
    if (SceneObject* forced = m_lookAtTarget.get())
        target = forced;

    bool holdEvenWhileTalking = false;
    if (target == this || m_lookSuppressed) {
        target = nullptr;
        out.lookAway = true;
        // Capping the hold at half a second lets the previous target go soon after looking is
        // suppressed, even while talking.
        m_lookHoldTimer = std::min(m_lookHoldTimer, 0.5f);
        holdEvenWhileTalking = true;
    }

    const bool forcedPosition = !isZero(m_forcedLookPosition);
    bool idle = !forcedPosition && !target;
    if (idle) {
        // After a target is lost the gaze stays on it until the hold time is used up: with 1.5
        // seconds left it is followed for that long. Talking pauses the countdown unless the look
        // was suppressed.
        if (m_lookHoldTimer > 0.0f && (!talking || holdEvenWhileTalking))
            m_lookHoldTimer -= delta;
        if (m_lookHoldTimer <= 0.0f)
            m_heldLookTarget.reset();
        if (m_heldLookTarget.get() && m_lookHoldTimer > 0.0f) {
            target = m_heldLookTarget.get();
            idle = false;
        } else if (!out.atDefault) {
            const s32 state = getStateId();
            if (state == CS_WALKING || state == CS_EATING)
                out.lookAway = true;
            else
                out.atDefault = true;
        }
    } else {
        m_heldLookTarget.set(target);
        // The hold is drawn anew once it is down to 1.25 seconds or less, so a target that is lost
        // right after this line has at least that much time left.
        if (m_lookHoldTimer <= 1.25f)
            m_lookHoldTimer = randomFloatBetween(1.25f, 2.5f);
    }
    out.target = target;

    if (!out.atDefault && target) {
        if (BlorvinObject* resident = asBlorvin(target)) {
            scene::IBoneSceneNode* jaw = resident->upperJawJointNode();
            out.position = jaw ? jaw->getAbsolutePosition() : resident->getTopPosition();
        } else if (target == playerObject) {
            out.position = playerPosition;
        } else {
            const core::aabbox3df box = target->getTransformedBoundingBox();
            const core::vector3df centre = box.getCenter();
            // Aims at three quarters of the box height, near where a face would be: from 0 to 8
            // the middle is 4, plus a quarter of 8, which gives 6.
            out.position.set(centre.X, (box.MinEdge.Y + box.MaxEdge.Y) * 0.5f + (box.MaxEdge.Y - box.MinEdge.Y) * 0.25f,
                             centre.Z);
        }
    }
    if (forcedPosition) {
        out.position = m_forcedLookPosition;
        out.atDefault = false;
    }
    // A negative product means the point lies behind the head, so the resident looks away instead
    // of turning its head too far.
    if ((out.position - getUpperFocusPosition()).dotProduct(m_headForward) < 0.0f)
        out.lookAway = true;

    const bool hodrick = m_residentIndex == RI_HODRICK && isFeedable();
    const SoundServices& sound = soundServices();
    const bool timeScaled = sound.isTimeScaleOverride && sound.isTimeScaleOverride();
    if (m_sleeping || hodrick || timeScaled) {
        out.lookAway = true;
    } else if (!talking && (out.atDefault || idle)) {
        // A glance comes after 4 to 10 seconds of having nothing special to look at and lasts 0.4
        // seconds. The timer stands still while talking or looking at a real target.
        m_glanceTimer -= delta;
        if (m_glanceTimer < 0.0f) {
            m_glanceTimer = randomFloatBetween(4.0f, 10.0f);
            m_glanceTime = 0.4f;
            m_glanceDirection = randomIntBetween(0, 2);
        }
    }
    // A running glance is finished whatever else was chosen, and it replaces even a forced
    // position. Going 5 units aside for 10 ahead turns the gaze by about 27 degrees; direction 1
    // looks down by the same amount.
    if (m_glanceTime > 0.0f) {
        m_glanceTime -= delta;
        const core::vector3df side = m_headForward.crossProduct(m_headUp);
        const core::vector3df ahead = m_glanceBase + m_headForward * 10.0f;
        if (m_glanceDirection == 0)
            out.position = ahead - side * 5.0f;
        else if (m_glanceDirection == 2)
            out.position = ahead + side * 5.0f;
        else
            out.position = ahead + core::vector3df(0.0f, -5.0f, 0.0f);
    }
}

void BlorvinObject::createQuestSticker()
{
    // A living anchor means the sticker already exists, so repeated calls add no second one. They
    // also skip the joint look-up at the end.
    if (m_stickerAnchor.get() || !SceneManager)
        return;
    auto* anchor = new StickerAnchor(this, SceneManager);
    anchor->setIsDebugObject(true);
    anchor->drop(); // the resident holds it
    anchor->setWorldPosition(getTopPosition() + core::vector3df(0.0f, 2.5f, 0.0f));
    anchor->updateAbsolutePosition();
    m_stickerAnchor.set(anchor);

    BillboardObject* billboard = addStatusBillboard(anchor, SceneManager, core::dimension2df(3.0f, 3.0f));
    m_stickerBillboard.set(billboard);

    // The path begins and ends at the same point, so the looping motion has no jump; it peaks 1.25
    // units above the anchor.
    const std::vector<core::vector3df> bob = {
        {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 1.25f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    auto* spline = new MoveSplineAnimator(0, bob, 1.2f, 0.5f, false, false);
    spline->loop = true;
    spline->setEnabled(true);
    spline->resetOnDisable = true;
    spline->animatePosition = true;
    spline->saveAsDisabled = true;
    billboard->addAnimator(spline);
    spline->drop();

    auto* texture = new TextureAnimator();
    billboard->addAnimator(texture);
    texture->drop(); // the billboard owns it
    // A plain pointer without a reference of its own: it is valid while the billboard keeps this
    // animator.
    m_stickerTextureAnimator = texture;
    texture->setAnimationFile(kQuestStickerPath);

    scene::IAnimatedMeshSceneNode* node = skinnedMeshNode();
    auto* mesh = node ? static_cast<scene::ISkinnedMesh*>(node->getMesh()) : nullptr;
    // These indices serve the two focus positions and the gaze between residents. Without a
    // skinned mesh they become -1, and those callers use the foot and top positions instead.
    m_upperJawJointIndex = mesh ? mesh->getJointNumber(kUpperJawJoint) : -1;
    m_spineJointIndex = mesh ? mesh->getJointNumber(kSpineJoint) : -1;
}
