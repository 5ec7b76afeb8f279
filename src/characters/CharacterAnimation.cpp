// The character's look: its animation profile, the state animations and their speed, and the
// two secondary meshes kept in step with the main one.

#include "characters/CharacterObject.h"

#include "characters/BehaviorSettings.h"
#include "characters/CharacterBehaviorObject.h"
#include "characters/CharacterProfile.h"
#include "characters/CharacterProfileCache.h"
#include "characters/CharacterStateMachine.h"
#include "characters/CharacterStates.h"
#include "core/Random.h"
#include "core/RunState.h"
#include "core/Timer.h"
#include "core/util/FileUtils.h"
#include "scene/AnimatedMeshSceneNode.h"
#include "scene/SceneLog.h"
#include "scene/UserLevelPaths.h"

#include <IAnimatedMeshSceneNode.h>
#include <IBoneSceneNode.h>
#include <ISceneManager.h>
#include <ISkinnedMesh.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace irr;

namespace {

scene::IAnimatedMeshSceneNode* asAnimated(scene::ISceneNode* node)
{
    // The node's own type id decides the cast; null and nodes of other types give null, so callers
    // can pass getMeshNode() unchecked.
    return node && node->getType() == scene::ESNT_ANIMATED_MESH ? static_cast<scene::IAnimatedMeshSceneNode*>(node)
                                                                : nullptr;
}

scene::ISkinnedMesh* skinnedOf(scene::IAnimatedMeshSceneNode* node)
{
    scene::IAnimatedMesh* mesh = node ? node->getMesh() : nullptr;
    return mesh && mesh->getMeshType() == scene::EAMT_SKINNED ? static_cast<scene::ISkinnedMesh*>(mesh) : nullptr;
}

// Whether the comma-separated list names the joint (blanks around names ignored).
bool listNames(const core::stringc& list, const c8* name)
{
    const std::size_t length = std::strlen(name);
    const c8* at = list.c_str();
    // Each pass takes one name. In "Hip, Knee ,Foot" the second pass skips the blank, finds the
    // comma and steps back over the blank before it, which leaves the four letters of Knee.
    while (*at) {
        while (*at == ' ' || *at == '\t')
            ++at;
        const c8* end = at;
        while (*end && *end != ',')
            ++end;
        const c8* last = end;
        while (last > at && (last[-1] == ' ' || last[-1] == '\t'))
            --last;
        // Comparing lengths first keeps "Leg" from matching "Leg_Left"; an empty name matches
        // nothing, not even an empty entry between two commas.
        if (static_cast<std::size_t>(last - at) == length && length > 0 && std::strncmp(at, name, length) == 0)
            return true;
        at = *end ? end + 1 : end;
    }
    return false;
}

// The game's frame, or -1 outside a run (no frame to compare: every update runs).
std::int64_t currentFrameStamp()
{
    const Timer* timer = runState().gameTimer;
    return timer ? timer->getAccumulatedTicks() : -1;
}

// Copies the pose relative to the parent only. Absolute positions stay old until
// updateAbsolutePosition runs, which the sync methods do for the body's joints.
void copyPose(scene::IBoneSceneNode* from, scene::IBoneSceneNode* to)
{
    to->setPosition(from->getPosition());
    to->setRotation(from->getRotation());
    to->setScale(from->getScale());
}

} // namespace

// ---- the profile -------------------------------------------------------------------------------

void CharacterObject::setProfileName(const c8* path)
{
    const c8* text = path ? path : "";
    if (!isAllowedLevelPath(text, getName(), "ProfileName"))
        return;
    setProfile(text);
    // The level keeps the name it gave, even for a profile that did not load.
    m_profileName = text;
}

void CharacterObject::setProfile(const c8* path)
{
    const c8* text = path ? path : "";
    if (!isAllowedLevelPath(text, getName(), "ProfileName"))
        return;
    // A new profile has other feet, idle animations and locked joints.
    dropFootJoints();
    m_idleAnimNames.clear();
    forgetJointPairs();
    // The path is kept whatever comes of the load. m_profileName changes further down only for an
    // empty or a loaded profile, which is why setProfileName sets it again afterwards.
    m_profilePath = text;
    if (!*text) {
        // No profile named: the one beside the mesh is taken by the attribute reader.
        m_profileName = "";
        m_profile.reset();
        return;
    }
    m_profile = getCharacterProfile(text);
    if (!m_profile || !m_profile->isLoaded())
        return;
    // The merge comes first, so that the node's mesh and the idle list are made from the profile
    // as it stands afterwards.
    m_profile->mergeCustomAnimations(SceneManager);
    if (scene::IAnimatedMeshSceneNode* node = asAnimated(getMeshNode()))
        m_profile->finalizeNodeMesh(node);
    m_profileName = text;
    buildIdleList();
    refresh();
}

void CharacterObject::buildIdleList()
{
    m_idleAnimNames.clear();
    const CharacterProfile* profile = m_profile.get();
    if (!profile)
        return;
    const c8* idle = characterStateLiterals[CS_IDLE];
    for (s32 i = 0;; ++i) {
        const ProfileAnimation* animation = profile->getAnimationByIndex(i);
        if (!animation)
            break;
        if (animation->state != idle)
            continue;
        // Only the head of a chain: an animation another one leads to comes by that chain.
        bool followsAnother = false;
        // The search covers animations of every state, the candidate itself included. If A leads
        // to B and both are idle, only A is listed; two that lead to each other are both left out.
        for (s32 j = 0; !followsAnother; ++j) {
            const ProfileAnimation* other = profile->getAnimationByIndex(j);
            if (!other)
                break;
            followsAnother = other->nextAnimation == animation->name;
        }
        if (!followsAnother)
            m_idleAnimNames.push_back(animation->name);
    }
}

const ProfileAnimation* CharacterObject::findProfileAnimation(const c8* name) const
{
    return m_profile && name ? m_profile->findAnimation(name) : nullptr;
}

// The result says only that a profile is held, not that it knows the name; without a profile the
// range is that of a default ProfileFrameRange.
bool CharacterObject::getProfileFrameRange(const c8* name, s32& start, s32& end) const
{
    const ProfileFrameRange range = m_profile ? m_profile->getAnimationFrameRange(name) : ProfileFrameRange{};
    start = range.start;
    end = range.end;
    return m_profile != nullptr;
}

const c8* const* CharacterObject::getProfileAnimationNames() const
{
    return m_profile ? m_profile->getAnimationNames() : nullptr;
}

const core::stringc& CharacterObject::getNextAnimation(const core::stringc& animationName) const
{
    static const core::stringc none;
    const ProfileAnimation* animation = findProfileAnimation(animationName.c_str());
    return animation ? animation->nextAnimation : none;
}

// ---- state animations ---------------------------------------------------------------------------

const ProfileAnimation* CharacterObject::playStateAnimation(CharacterStateBase* state, const core::stringc& name,
                                                            bool looped)
{
    // Both early returns come before any change, so an unknown name leaves the running animation
    // as it was.
    if (!m_profile)
        return nullptr;
    const ProfileAnimation* animation = findProfileAnimation(name.c_str());
    if (!animation)
        return nullptr;
    // An animation that leads to another plays once, so that its end starts the next.
    const bool loop = looped && animation->nextAnimation.empty();
    setMeshControlled(animation->collisionFollowsAnimation != 0);
    // Stored before the speed is set below, because updateAnimationSpeed finds the animation's
    // overrideFPS by this name.
    m_currentAnimationName = name;
    const f32 blend = getPreviousStateId() == CS_REACTING ? 0.5f : animation->blendTime;

    if (scene::IAnimatedMeshSceneNode* node = asAnimated(getMeshNode())) {
        node->setAnimationEndCallback(state);
        setTransitionTime(blend);
        // An end frame of 0 counts as no range: the node keeps its frames and speed, while loop
        // mode, legs and sound are still handled.
        if (animation->endFrame != 0) {
            const CharacterBehaviorObject* behavior = getRunningBehavior();
            const bool randomStart = behavior && behavior->getSettings().RandomizeStartFrame;
            // A loop that already plays this range keeps its phase.
            const bool keepPhase = loop && animation->startFrame == node->getStartFrame()
                                   && animation->endFrame == node->getEndFrame() && !randomStart;
            // With a loop of frames 10 to 40 shown at frame 27, entering the same state again
            // stays at 27. A one-shot, another range or a random start sets the frame anew.
            if (!keepPhase) {
                setStartFrame(animation->startFrame);
                setEndFrame(animation->endFrame);
                setCurrentFrame(randomStart && loop ? randomIntBetween(animation->startFrame, animation->endFrame)
                                                    : animation->startFrame);
            }
            updateAnimationSpeed(getAnimFps());
        }
        setLoopMode(loop);
        if (scene::IAnimatedMeshSceneNode* legs = getLegsMeshNode()) {
            // The legs copy range, frame and speed from the body's node after it is set up, so
            // both run in step; the range goes before the frame, which has to lie within it.
            legs->setTransitionTime(blend);
            legs->setFrameLoop(node->getStartFrame(), node->getEndFrame());
            legs->setCurrentFrame(node->getFrameNr());
            legs->setAnimationSpeed(node->getAnimationSpeed());
            legs->setLoopMode(loop);
        }
        stopBlending();
        // 2 stands for no turn: playLegsTurnAnimation treats only 0 and 1 as turning.
        m_turnDirection = 2;
        refresh();
    } else {
        // Without an animated node the counters take the clip's first frame; advanceWalkCycle
        // counts on from there while there is no mesh node.
        m_currentAnimationFrame = static_cast<f32>(animation->startFrame);
        m_walkCycleFrame = static_cast<f32>(animation->startFrame);
    }
    if (!animation->sound.empty())
        playSurfaceSound(animation->sound.c_str(), getAbsolutePosition(), true);
    return animation;
}

// Stores the name in the slot for its kind, then enters the current state again if that state
// shows the slot and the name changed, or if a restart is asked for. Without a loaded profile any
// non-empty name is accepted; a loaded one has to know it. The callback hears of each accepted
// name, even for a kind that has no slot here.
bool CharacterObject::setStateAnimation(s32 kind, const c8* name, bool restart)
{
    // A copy: the name may be one of the character's own.
    const core::stringc wanted = name ? name : "";
    if (wanted.empty() || (m_profile && m_profile->isLoaded() && !findProfileAnimation(wanted.c_str())))
        return false;
    const s32 state = getStateId();
    bool changed = false, playing = false;
    switch (kind) {
    case 0:
        // Compared with the name in effect before the slot is overwritten, ignoring case: going
        // from "Walk" to "walk" restarts nothing, going from "Walk" to "Run" restarts a walking
        // character.
        changed = !wanted.equals_ignore_case(getStateAnimationName(CS_WALKING));
        playing =
            state == CS_WALKING || state == CS_PLAYER_WALKING || state == CS_PLAYER_JUMPING || state == CS_JUMPING;
        m_walkingAnimName = wanted;
        break;
    case 1:
        changed = !wanted.equals_ignore_case(getStateAnimationName(CS_STOPPED));
        playing = state == CS_STOPPED || state == CS_PLAYER_STOPPED || state == CS_STOPPED_TEMPORARY;
        m_stoppedAnimName = wanted;
        break;
    case 4: m_reactingAnimName = wanted; break;
    case 6:
        changed = wanted != getStateAnimationName(CS_FLYING);
        playing = state == CS_FLYING || state == CS_FLYING_STOPPED || state == CS_FLYING_STOPPED_TEMP;
        m_flyingAnimName = wanted;
        break;
    // These two kinds share a slot and enter the current state again each time, even with the same
    // name.
    case 9:
    case 13:
        m_explicitAnimName = wanted;
        changed = playing = true;
        break;
    default: break;
    }
    if ((restart || (changed && playing)) && m_movementMachine->getCurrentState())
        m_movementMachine->enterCurrentState();
    if (m_stateAnimationCallback)
        m_stateAnimationCallback(kind, wanted.c_str());
    return true;
}

void CharacterObject::setMovementAnimation(s32 kind, const c8* name)
{
    if (!name || !*name || (kind != 0 && kind != 1))
        return;
    if (m_profile && m_profile->isLoaded() && !findProfileAnimation(name))
        return;
    // Kind 1 is the left slot and kind 0 the right one. The old content has to be compared with
    // the walking animation before it is replaced.
    core::stringc& slot = kind == 1 ? m_strafeLeftAnimName : m_strafeRightAnimName;
    const s32 state = getStateId();
    // The walking state plays the strafe animation now: it starts the new one.
    const bool playing = (state < 0 || state == CS_WALKING) && slot == getStateAnimationName(CS_WALKING);
    slot = name;
    if (playing && m_movementMachine->getCurrentState())
        m_movementMachine->enterCurrentState();
}

// Outside the walking states the base speed is used; in them it is replaced by one worked out from
// the walk speed. The result is then multiplied by a non-zero overrideFPS and given to the node
// and its followers.
void CharacterObject::updateAnimationSpeed(float baseSpeed)
{
    m_animationRate = 0.0f;
    f32 speed = baseSpeed;
    const s32 state = getStateId();
    if (state == CS_WALKING || state == CS_PLAYER_WALKING) {
        // Wide figures take longer strides: the rate falls with the width above 7 units.
        const f32 width = m_controllerExtents.X;
        // With walk speed 10 and width 14 the divisor is 14 * 0.5 / 3.5 = 2, so the rate is 5; up
        // to width 7 the divisor stays 1.
        f32 rate = m_walkSpeed / std::max(1.0f, width * 0.5f / 3.5f);
        if (m_playerControlled)
            rate *= getInputMagnitude();
        m_animationRate = rate;
        // Below the reference speed the factor grows: rate 5 against a reference of 15 gives 5 *
        // (4.5 + 5) = 47.5. From the reference speed up it stays 4.5.
        speed = rate * (4.5f + std::max(0.0f, (m_referenceSpeed - rate) * 0.5f));
    }
    if (const ProfileAnimation* animation = findProfileAnimation(m_currentAnimationName.c_str()))
        if (animation->overrideFPS != 0.0f)
            speed *= animation->overrideFPS;
    if (!std::isfinite(speed))
        return;
    // Only the nodes: AnimFps stays the base the next update starts from.
    for (PhysicsObject* at = this; at; at = at->getAnimationFollower()) {
        // The first follower without an animated mesh ends the chain, so those behind it keep
        // their speed.
        scene::IAnimatedMeshSceneNode* node = asAnimated(at->getMeshNode());
        if (!node)
            break;
        node->setAnimationSpeed(speed);
    }
}

void CharacterObject::setWalkSpeed(float speed)
{
    if (!acceptFiniteAttribute(this, "WalkSpeed", speed))
        return;
    m_walkSpeed = std::fabs(speed);
    updateAnimationSpeed(getAnimFps());
}

void CharacterObject::setAnimationRate(f32 seconds)
{
    // Read before the base class stores the new value, since only a real change starts a new blend
    // below.
    const f32 previous = getAnimationRateSeconds();
    PhysicsObject::setAnimationRate(seconds);
    if (!std::isfinite(seconds))
        return;
    for (scene::IAnimatedMeshSceneNode* node : {getLegsMeshNode(), getBlendMeshNode()}) {
        if (!node)
            continue;
        node->setTransitionTime(seconds);
        // The new blend starts from the pose shown now.
        if (seconds != previous)
            node->setCurrentFrame(node->getFrameNr());
    }
}

bool CharacterObject::hasLockedBones() const
{
    const ProfileAnimation* animation = findProfileAnimation(m_currentAnimationName.c_str());
    return animation && !animation->lockedBones.empty();
}

void CharacterObject::stopAnimationSound(const c8* soundName)
{
    if (!m_profile || !soundName || !*soundName)
        return;
    const core::stringc definition = getDefinitionPath();
    const ProfileSound* sound = m_profile->findSound(soundName, definition.c_str());
    if (!sound || sound->path.empty())
        return;
    stopSoundsContaining(sound->path.c_str());
}

// ---- the skeleton and the secondary meshes ---------------------------------------------------------

void CharacterObject::animateSkeleton(bool force)
{
    const std::int64_t stamp = currentFrameStamp();
    // Once a pose is made, further calls in the same game frame skip the work, unless they force
    // it or there is no game timer to give a stamp.
    if (force || stamp < 0 || stamp != m_skeletonStamp) {
        refreshSecondaryMeshes();
        m_skeletonDelay += runState().getDeltaTime();
        // A negative value holds the pose: from -0.25 with 0.1 s a pass it becomes -0.15, -0.05
        // and then 0.05, when the joints move again.
        if (m_skeletonDelay >= 0.0f) {
            // Only the sign counts: a hold set later starts from zero.
            m_skeletonDelay = 0.0f;
            // The order layers the pose: the clip first, bone controllers on top of it, then the
            // exchange with legs and overlay, then face, mouth and eyelids. The skinning matrices
            // come last, so that they take in all these changes.
            animateJoints();
            if (hasBoneControllers())
                runBoneControllers();
            syncLegsMesh();
            syncBlendMesh();
            updateFaceJoints();
            updateMouthJoints();
            updateEyelidJoints();
            updateSkinningMatrices();
            m_skeletonStamp = stamp;
        }
    }
    // Listeners are told on every call, also when the pose was kept or held.
    skeletonAnimated.fire(this);
}

scene::IAnimatedMeshSceneNode* CharacterObject::getLegsMeshNode() const { return m_legsNode.get(this); }

scene::IAnimatedMeshSceneNode* CharacterObject::getBlendMeshNode() const { return m_blendNode.get(this); }

void CharacterObject::forgetJointPairs()
{
    m_legsPairs.clear();
    m_blendPairs.clear();
    m_jointsToRefresh.clear();
}

bool CharacterObject::prepareJointPairs(JointPairs& pairs, scene::IAnimatedMeshSceneNode* main,
                                        scene::IAnimatedMeshSceneNode* secondary, bool legs)
{
    scene::ISkinnedMesh* mainMesh = skinnedOf(main);
    scene::ISkinnedMesh* otherMesh = skinnedOf(secondary);
    // Pairs are joint indices of these two meshes: any change of node, mesh or profile
    // (locked joints) builds them again.
    if (!pairs.builtFor(main, mainMesh, secondary, otherMesh, m_profile.get()))
        pairs.clear();
    // A kept list is used as it is. The (-1, -1) entry of syncBlendMesh also ends here, which
    // spares the search for two meshes with nothing in common.
    if (!pairs.pairs.empty())
        return true;
    pairs.mainNode = main;
    pairs.mainMesh = mainMesh;
    pairs.secondaryNode = secondary;
    pairs.secondaryMesh = otherMesh;
    pairs.profile = m_profile.get();
    if (!mainMesh || !otherMesh)
        return false;
    // Locked bones do not matter for the legs. For the overlay, a joint locked by the current
    // animation gets no pair, so the overlay does not move it.
    const ProfileAnimation* animation = legs ? nullptr : findProfileAnimation(m_currentAnimationName.c_str());
    const core::array<scene::ISkinnedMesh::SJoint*>& mainJoints = mainMesh->getAllJoints();
    const core::array<scene::ISkinnedMesh::SJoint*>& otherJoints = otherMesh->getAllJoints();
    for (u32 o = 0; o < otherJoints.size(); ++o) {
        const core::stringc& name = otherJoints[o]->Name;
        if (legs && !strstr(name.c_str(), "Leg") && !strstr(name.c_str(), "ROOT"))
            continue;
        if (animation && listNames(animation->lockedBones, name.c_str()))
            continue;
        for (u32 m = 0; m < mainJoints.size(); ++m) {
            if (mainJoints[m]->Name != name)
                continue;
            const s32 mainIndex = static_cast<s32>(m);
            // A body joint is paired once. When two secondary joints share its name the first
            // keeps it: body joint 3 matching 5 and later 8 gives just (3, 5).
            const bool listed = std::any_of(pairs.pairs.begin(), pairs.pairs.end(),
                                            [&](const std::pair<s32, s32>& p) { return p.first == mainIndex; });
            if (!listed)
                pairs.pairs.emplace_back(mainIndex, static_cast<s32>(o));
        }
    }
    return !pairs.pairs.empty();
}

// Callers clear m_jointsToRefresh first. Only copies to the body add to it, so after a copy to the
// secondary mesh the callers' refresh loop has nothing to do.
void CharacterObject::copyJointPoses(scene::IAnimatedMeshSceneNode* main, scene::IAnimatedMeshSceneNode* secondary,
                                     const JointPairs& pairs, bool toMain)
{
    for (const std::pair<s32, s32>& pair : pairs.pairs) {
        if (pair.second < 0)
            continue;
        scene::IBoneSceneNode* mainJoint = main->getJointNode(static_cast<u32>(pair.first));
        scene::IBoneSceneNode* otherJoint = secondary->getJointNode(static_cast<u32>(pair.second));
        if (!mainJoint || !otherJoint)
            continue;
        if (toMain) {
            copyPose(otherJoint, mainJoint);
            m_jointsToRefresh.push_back(pair.first);
        } else {
            copyPose(mainJoint, otherJoint);
        }
    }
}

void CharacterObject::syncLegsMesh()
{
    scene::IAnimatedMeshSceneNode* legs = getLegsMeshNode();
    if (!legs || !legs->getMesh())
        return;
    scene::IAnimatedMeshSceneNode* main = asAnimated(getMeshNode());
    if (!main)
        return;
    if (!prepareJointPairs(m_legsPairs, main, legs, true)) {
        // Legs that share no leg or root joint with the body can never follow it.
        if (SceneManager)
            SceneManager->addToDeletionQueue(legs);
        // The deletion queue takes effect later, so the reference is given up now.
        // refreshSecondaryMeshes makes new legs only after a change of node, mesh or profile, so
        // this is not repeated each frame.
        m_legsNode.reset();
        m_legsPairs.clear();
        return;
    }
    m_jointsToRefresh.clear();
    const s32 state = getStateId();
    // The range test relies on the standing states lying between CS_STOPPED and CS_IDLE in the
    // enum.
    if (state >= CS_STOPPED && state <= CS_IDLE) {
        // Standing: the body's legs take the legs mesh's pose, which its own draw keeps.
        legs->setJointMode(scene::EJUOR_NONE);
        legs->animateJoints(false);
        // The body is drawn from its joints, so that the legs' pose shows.
        main->setJointMode(scene::EJUOR_CONTROL);
        copyJointPoses(main, legs, m_legsPairs, true);
    } else {
        copyJointPoses(main, legs, m_legsPairs, false);
    }
    for (s32 index : m_jointsToRefresh)
        if (scene::IBoneSceneNode* joint = main->getJointNode(static_cast<u32>(index)))
            joint->updateAbsolutePosition();
}

void CharacterObject::syncBlendMesh()
{
    scene::IAnimatedMeshSceneNode* overlay = getBlendMeshNode();
    // Speed 0 marks an overlay that plays nothing; makeSecondaryMeshes starts it that way.
    if (!overlay || overlay->getAnimationSpeed() == 0.0f || !overlay->getMesh())
        return;
    scene::IAnimatedMeshSceneNode* main = asAnimated(getMeshNode());
    if (!main)
        return;
    if (!prepareJointPairs(m_blendPairs, main, overlay, false))
        m_blendPairs.pairs.emplace_back(-1, -1); // nothing shared: not searched again
    m_jointsToRefresh.clear();
    if (m_blendPairs.pairs.front().second < 0)
        return;
    overlay->setJointMode(scene::EJUOR_NONE);
    overlay->animateJoints(false);
    main->setJointMode(scene::EJUOR_CONTROL);
    // This runs after the legs in animateSkeleton, so on a body joint that both write, the
    // overlay's pose stays.
    copyJointPoses(main, overlay, m_blendPairs, true);
    for (s32 index : m_jointsToRefresh)
        if (scene::IBoneSceneNode* joint = main->getJointNode(static_cast<u32>(index)))
            joint->updateAbsolutePosition();
}

void CharacterObject::playLegsTurnAnimation()
{
    scene::IAnimatedMeshSceneNode* legs = getLegsMeshNode();
    scene::IAnimatedMeshSceneNode* main = asAnimated(getMeshNode());
    if (!legs || !main || !m_profile)
        return;
    const bool turning = m_turnDirection == 0 || m_turnDirection == 1;
    const core::stringc& name = m_turnDirection == 1   ? m_turnClockwiseAnimName
                                : m_turnDirection == 0 ? m_turnCounterClockwiseAnimName
                                                       : m_currentAnimationName;
    const ProfileAnimation* animation = findProfileAnimation(name.c_str());
    if (!animation)
        return;
    legs->setTransitionTime(0.25f);
    legs->setFrameLoop(animation->startFrame, animation->endFrame);
    // A turn loops from its first frame. Otherwise the legs return to the body's current clip and
    // take its frame and loop mode, so that both run in step again.
    if (turning) {
        legs->setLoopMode(true);
        legs->setCurrentFrame(static_cast<f32>(animation->startFrame));
    } else {
        legs->setLoopMode(main->getLoopMode());
        legs->setCurrentFrame(main->getFrameNr());
    }
    legs->setAnimationSpeed(main->getAnimationSpeed());
}

namespace {

// The blend node's end: the character it belongs to chains its overlay animations.
class BlendEndCallback final : public scene::IAnimationEndCallBack
{
public:
    void OnAnimationEnd(scene::IAnimatedMeshSceneNode* node) override
    {
        // The blend node is a child of its character, so the owner is found through the parent and
        // the callback needs no data of its own.
        if (CharacterObject* character = CharacterObject::findCharacterOf(node ? node->getParent() : nullptr))
            character->onAnimationEnd(node);
    }
};

BlendEndCallback& blendEndCallback()
{
    // Irrlicht counts references to callbacks. The static keeps the count it was made with, so
    // nodes that grab and drop it never bring it to zero.
    static BlendEndCallback callback;
    return callback;
}

} // namespace

void CharacterObject::makeSecondaryMeshes()
{
    scene::IAnimatedMeshSceneNode* main = asAnimated(getMeshNode());
    // The clockwise turn stands for both: a profile without it gets neither node, even if it has
    // the other turn.
    const bool wanted = runState().runtimeActive && main && main->getMesh() && m_profile
                        && findProfileAnimation(m_turnClockwiseAnimName.c_str());
    SecondaryNode* nodes[2] = {&m_legsNode, &m_blendNode};
    const c8* names[2] = {"LegsMeshNode", "BlendMeshNode"};
    for (int i = 0; i < 2; ++i) {
        scene::IAnimatedMeshSceneNode* node = nodes[i]->get(this);
        if (!wanted) {
            // A profile without turning animations has no use for them.
            if (node && SceneManager)
                SceneManager->addToDeletionQueue(node);
            nodes[i]->reset();
            continue;
        }
        if (node) {
            if (node->getMesh() != main->getMesh())
                node->setMesh(main->getMesh());
        } else {
            // The new node hangs under this character, whose hold on its child outlasts the drop;
            // set then adds the slot's own hold.
            node = new AnimatedMeshSceneNode(main->getMesh(), this, SceneManager, -1);
            node->drop(); // the character holds it
            nodes[i]->set(node);
            // The overlay lies over the body only once an overlay clip plays.
            if (i == 1)
                node->setAnimationSpeed(0.0f);
        }
        node->setIsDebugObject(true);
        node->setName(names[i]);
        node->setVisible(false);
        if (i == 1)
            node->setAnimationEndCallback(&blendEndCallback());
    }
    forgetJointPairs();
    // Noted also when no nodes are wanted, otherwise refreshSecondaryMeshes would come here on
    // every pass.
    m_secondaryForNode = main;
    m_secondaryForMesh = main ? main->getMesh() : nullptr;
    m_secondaryForProfile = m_profile.get();
}

void CharacterObject::refreshSecondaryMeshes()
{
    scene::IAnimatedMeshSceneNode* main = asAnimated(getMeshNode());
    if (main == m_secondaryForNode && (main ? main->getMesh() : nullptr) == m_secondaryForMesh
        && m_profile.get() == m_secondaryForProfile)
        return;
    // Taken before makeSecondaryMeshes overwrites m_secondaryForNode. A new mesh on the same node
    // does not restart the clip below.
    const bool newNode = main != m_secondaryForNode;
    // A mesh that came after the profile shows the profile's merged clips.
    if (main && m_profile && m_profile->isLoaded())
        m_profile->finalizeNodeMesh(main);
    makeSecondaryMeshes();
    // A new mesh starts with every joint interpolated.
    applyJointInterpolation();
    // A level reads the mesh after the states: the state entered before the node existed
    // starts its clip on the node now.
    CharacterStateBase* state = getMovementState();
    if (newNode && main && state && !m_currentAnimationName.empty()) {
        // A copy, because playStateAnimation assigns to m_currentAnimationName and its parameter
        // would otherwise refer to that same field.
        const core::stringc name = m_currentAnimationName;
        playStateAnimation(state, name, state->isAnimationLooped());
    }
}

void CharacterObject::SecondaryNode::set(scene::IAnimatedMeshSceneNode* node)
{
    if (node == m_node)
        return;
    // The new node is grabbed before the old one is dropped, so a node kept alive only through the
    // old one survives the change. Null just releases the old one.
    if (node)
        node->grab();
    if (m_node)
        m_node->drop();
    m_node = node;
}

scene::IAnimatedMeshSceneNode* CharacterObject::SecondaryNode::get(const scene::ISceneNode* owner) const
{
    // The slot's own hold keeps the node valid for this test even after it has left the scene. A
    // node removed from the owner, or hanging under another one, reads as null.
    return m_node && m_node->getParent() == owner ? m_node : nullptr;
}
