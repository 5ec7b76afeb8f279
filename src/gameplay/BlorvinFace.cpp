// The resident's face on top of its skeletal animation: the emotion pose, the jaw that opens
// with the voice and the mouth folds that follow it, blinking eyes that follow the look target
// within a cone, lids that follow the eyes; and the quest sticker over the head.
//
// Every step works on the joint nodes of the skinned mesh node (which is put in control mode
// so that the mesh shows what the joints say) and allocates nothing per frame.

#include "gameplay/BlorvinObject.h"

#include "gameplay/FeedingServices.h"

#include "animators/Easing.h"
#include "animators/MaterialAnimators.h"
#include "characters/CharacterProfile.h"
#include "core/Random.h"
#include "core/RunState.h"
#include "core/Timer.h"
#include "core/util/TransformUtils.h"
#include "gameplay/PlayerObject.h"
#include "gameplay/ResidentServices.h"
#include "objects/BillboardObject.h"
#include "physics/PhysicsServices.h"
#include "scene/ClassObject.h"
#include "scene/VariableObject.h"
#include "sound/SoundObject.h"

#include <IAnimatedMeshSceneNode.h>
#include <IBoneSceneNode.h>
#include <ISceneManager.h>
#include <ISceneNodeAnimator.h>
#include <ISkinnedMesh.h>
#include <IVideoDriver.h>
#include <vector2d.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace irr;

namespace {

// Setting an emotion runs the tween from 0 to 1 over the first duration. Clearing it runs from 1
// to 0 over the second, after the hold unless the feeding screen is open.
constexpr f32 kEmotionBlendIn = 0.4f;
constexpr f32 kEmotionBlendOut = 1.1f;
constexpr f32 kEmotionHold = 1.5f;
// Slots in m_faceJoints: 0 to 3 are the lids, 4 to 11 the other posed joints, 12 and 13 the eyes.
// The pose loop stops at kUpperJawFace + 8 = 12, so an emotion does not write the eyes.
constexpr s32 kFirstEye = 12;
constexpr s32 kUpperJawFace = 4;
// Share of the lid's angle kept at each step of a blink. The blink reads entries key and key + 1
// with key at most 4, so the table needs six entries.
constexpr f32 kLidFactors[6] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f};

f32 clamp01(f32 v) { return std::clamp(v, 0.0f, 1.0f); }
f32 easeInOutQuint(f32 t) { return applyEasing(t, EASE_QUINT, EASE_IN_OUT); }
f32 easeInOutQuad(f32 t) { return applyEasing(t, EASE_QUAD, EASE_IN_OUT); }

// The game's frame, or -1 outside a run.
std::int64_t frameStamp()
{
    // Callers test for a stamp of at least 0 before comparing frames, so the -1 does not make two
    // calls outside a run look like the same frame.
    const Timer* timer = runState().gameTimer;
    return timer ? timer->getAccumulatedTicks() : -1;
}

// A tween that has nothing left to do: its delay passed, and its value at its target or its
// time at its duration.
bool tweenDone(const FloatTween& tween)
{
    return tween.delay == 0.0f && (tween.value == tween.to || tween.elapsed >= tween.duration);
}

// The first key at or after the frame: the keys from frame - 1 upwards first (taken when no more
// than two frames late), else the first of the whole list; null when none.
template <typename Key>
const Key* findKeyAt(const core::array<Key>& keys, s32 frame)
{
    const f32 f = static_cast<f32>(frame);
    // The frame number doubles as a guess at the index, which is quick for lists with about one
    // key per frame. For frame 100 the search starts at index 99; a frame of 0 or less starts at
    // index 0.
    const u32 begin = frame > 0 ? static_cast<u32>(frame - 1) : 0u;
    for (u32 i = begin; i < keys.size(); ++i) {
        if (keys[i].frame >= f) {
            if (keys[i].frame <= f + 2.0f)
                return &keys[i];
            // A first hit more than two frames late means the index guess overshot in a sparse
            // list, so the full scan below decides.
            break;
        }
    }
    for (u32 i = 0; i < keys.size(); ++i)
        if (keys[i].frame >= f)
            return &keys[i];
    return nullptr;
}

// Node rotations are in degrees while the engine's quaternions take and return radians, so both
// helpers convert at the border.
core::quaternion toQuaternion(const core::vector3df& degrees) { return core::quaternion(degrees * core::DEGTORAD); }

core::vector3df toDegrees(const core::quaternion& q)
{
    core::vector3df euler;
    q.toEuler(euler);
    return euler * core::RADTODEG;
}

f32 wrapDegrees(f32 angle)
{
    // fmod keeps the sign and leaves a value strictly between -360 and 360, so one correction is
    // enough to land in -180 to 180: 350 becomes -10 and -190 becomes 170.
    angle = std::fmod(angle, 360.0f);
    if (angle > 180.0f)
        angle -= 360.0f;
    else if (angle < -180.0f)
        angle += 360.0f;
    return angle;
}

bool isFiniteVector(const core::vector3df& v) { return std::isfinite(v.X) && std::isfinite(v.Y) && std::isfinite(v.Z); }

// Brings a joint and the joints above it (up to the mesh node) up to date, the top first.
void updateJointChain(scene::ISceneNode* joint, const scene::ISceneNode* meshNode)
{
    // Ends the recursion at the mesh node and also accepts a null joint, so callers may pass a
    // joint that was not found.
    if (!joint || joint == meshNode)
        return;
    scene::ISceneNode* parent = joint->getParent();
    if (parent && parent != meshNode)
        updateJointChain(parent, meshNode);
    joint->updateAbsolutePosition();
}

// The class wants the sticker: its "QuestAble" variable (the one found at set-up) is non-zero,
// or, without that one, a variable of that name has exactly the value 1.
bool classWantsSticker(ClassObject* owner, SceneObject* cached)
{
    if (auto* variable = static_cast<VariableObject*>(sceneObjectCast(cached, SOT_VARIABLE)))
        return variable->getValue() != 0.0f;
    VariableObject* named = owner->findVariable("QuestAble");
    return named && named->getValue() == 1.0f;
}

} // namespace

// ---- emotion -------------------------------------------------------------------------------

void BlorvinObject::setEmotionAnimName(const c8* name)
{
    const c8* text = name ? name : "";
    // Asking for the current emotion again must not restart its blend, so an equal name returns
    // before the tween is touched.
    if (std::strcmp(text, "Ignore") == 0 || m_emotionAnimName == text)
        return;
    // The blend that ran until now, judged before the new one starts.
    const bool blendUnfinished =
        m_emotionTween.delay != 0.0f
        || (m_emotionTween.value != m_emotionTween.to && m_emotionTween.elapsed < m_emotionTween.duration);
    // While the current name is empty, updateFaceJoints fades out the pose of this previous name,
    // so it has to be stored before the new one replaces it.
    m_previousEmotionAnimName = m_emotionAnimName;
    m_emotionAnimName = text;

    m_emotionTween.elapsed = 0.0f;
    m_emotionTween.delayElapsed = 0.0f;
    m_emotionTween.ease = FloatTween::EaseLinear;
    if (*text) {
        m_emotionTween.from = 0.0f;
        m_emotionTween.to = 1.0f;
        m_emotionTween.value = 0.0f;
        m_emotionTween.duration = kEmotionBlendIn;
        m_emotionTween.delay = 0.0f;
    } else {
        const ResidentServices& services = residentServices();
        // With the feeding screen open a cleared emotion starts to fade at once; otherwise it is
        // held for kEmotionHold first. stepJaw also cancels that hold as soon as the resident
        // speaks.
        const bool feeding = feedingServices().isFeedingScreenOpen && feedingServices().isFeedingScreenOpen();
        m_emotionTween.from = 1.0f;
        m_emotionTween.to = 0.0f;
        m_emotionTween.value = 1.0f;
        m_emotionTween.duration = kEmotionBlendOut;
        m_emotionTween.delay = feeding ? 0.0f : kEmotionHold;
    }
    // The tween's previous value stays that of its last step: an emotion set between the
    // tween's step and the face update (dialogue does) still reads as a drop below 0.8 and blinks.

    m_poseCaptured = *text && m_poseApplied && (!m_previousEmotionAnimName.empty() || blendUnfinished);
    // Going from one emotion to another, or setting one during an unfinished blend, starts from
    // the pose last written, so the face does not jump back to the animation first. A clear, or an
    // emotion set on a resting face, blends with the animated pose instead.
    if (m_poseCaptured)
        m_capturedPose = m_lastPose;
}

// ---- the skeleton hook -----------------------------------------------------------------------

void BlorvinObject::animateSkeleton(bool force)
{
    CharacterObject::animateSkeleton(force);
    // Counts skeleton passes and stops at 5. updateEyelidJoints does nothing until that count is
    // reached.
    if (m_frameHookCount < 5)
        ++m_frameHookCount;
}

// Looks the joints up again when the node's mesh pointer differs from the one last bound, so
// indices of an old mesh are not used on a new one. The pose, mouth and eyelid steps call it
// before they use the indices.
void BlorvinObject::bindFaceJointsIfNeeded()
{
    scene::IAnimatedMeshSceneNode* node = skinnedMeshNode();
    const void* mesh = node ? node->getMesh() : nullptr;
    if (!node || mesh == m_faceJointsMesh)
        return;
    m_faceJointsMesh = mesh;
    // Slots are emptied first because -1 is what the update loops read as "no such joint"; a slot
    // left unfilled by bindFaceJoints is then skipped.
    m_faceJoints.fill(-1);
    bindFaceJoints();
    auto* skinned = static_cast<scene::ISkinnedMesh*>(node->getMesh());
    // The head's joints as the sticker's set-up finds them, for a face that runs without one.
    m_upperJawJointIndex = skinned->getJointNumber("Blorvin_UpperJaw_AuxSHJnt");
    m_spineJointIndex = skinned->getJointNumber("Blorvin_Spine_01SHJnt");
    const core::array<scene::ISkinnedMesh::SJoint*>& joints = skinned->getAllJoints();
    m_upperJawJoints.clear();
    m_lowerJawJoints.clear();
    m_foldJoints.clear();
    for (u32 i = 0; i < joints.size(); ++i) {
        const c8* name = joints[i]->Name.c_str();
        // Matching is by substring, so several joints can land in one jaw list. A name with both
        // words counts as upper jaw.
        if (std::strstr(name, "UpperJaw"))
            m_upperJawJoints.push_back(static_cast<s32>(i));
        else if (std::strstr(name, "LowerJaw"))
            m_lowerJawJoints.push_back(static_cast<s32>(i));
        // This test is separate from the jaw test, so one joint may be in both a jaw list and the
        // fold list. The second value is the fold kind that updateMouthJoints switches on: 0 top,
        // 1 middle, 2 low.
        if (std::strstr(name, "FoldTop"))
            m_foldJoints.emplace_back(static_cast<s32>(i), 0);
        else if (std::strstr(name, "FoldMid"))
            m_foldJoints.emplace_back(static_cast<s32>(i), 1);
        else if (std::strstr(name, "FoldLow"))
            m_foldJoints.emplace_back(static_cast<s32>(i), 2);
    }
    m_touchedJoints.reserve(kFaceJointCount);
    // The joints are the pose from now on: the face writes into them and the mesh follows.
    node->setJointMode(scene::EJUOR_CONTROL);
}

// ---- facial pose -------------------------------------------------------------------------------

void BlorvinObject::updateFaceJoints()
{
    // The override flags are refreshed ahead of the early returns below, because
    // updateEyelidJoints reads m_eyelidOverride even when no emotion is shown.
    const ProfileAnimation* animation = findProfileAnimation(getCurrentAnimationName());
    m_eyelidOverride = animation && animation->eyelidOverride;
    m_lookSuppressed = animation && animation->lookOverride;
    if (isHodrickWhileFeedable())
        m_eyelidOverride = true;

    const bool blendingOut = m_emotionAnimName.empty();
    const core::stringc& shown = blendingOut ? m_previousEmotionAnimName : m_emotionAnimName;
    // Once the fade-out has finished the joints are left to the animation. A pose still held by
    // its delay does not count as finished and keeps being written.
    if (blendingOut && tweenDone(m_emotionTween))
        return;
    // A negative duration marks a mouth tween that has not been set up yet, so this block runs
    // once.
    if (m_mouthTween.duration < 0.0f) {
        m_mouthTween.to = 1.0f;
        m_mouthTween.duration = 0.2f;
        m_mouthTween.ease = FloatTween::EaseLinear;
    }
    const f32 delta = runState().getDeltaTime();
    m_mouthTween.update(delta, animation && animation->mouthOverride);

    scene::IAnimatedMeshSceneNode* node = skinnedMeshNode();
    if (shown.empty() || !node)
        return;
    bindFaceJointsIfNeeded();
    // The lid weight slides toward its target at 2 per unit of time, half a unit for the full way.
    // The min and max stop it at the target instead of overshooting.
    const f32 lidTarget = m_eyelidOverride ? 1.0f : 0.0f;
    if (m_lidOverrideWeight < lidTarget)
        m_lidOverrideWeight = std::min(lidTarget, m_lidOverrideWeight + 2.0f * delta);
    else
        m_lidOverrideWeight = std::max(lidTarget, m_lidOverrideWeight - 2.0f * delta);
    m_lidOverrideWeight = clamp01(m_lidOverrideWeight);

    const CharacterProfile* profile = getProfile().get();
    auto* clips = getAnimationMesh();
    // The mesh type is checked because the cast to ISkinnedMesh below has no check of its own.
    if (!profile || !clips || clips->getMeshType() != scene::EAMT_SKINNED)
        return;
    // An emotion is a single still frame, the first of its named range. Only the blend weight
    // moves over time.
    const s32 frame = profile->getAnimationFrameRange(shown.c_str()).start;
    const core::array<scene::ISkinnedMesh::SJoint*>& clipJoints =
        static_cast<scene::ISkinnedMesh*>(clips)->getAllJoints();

    const f32 h = m_emotionTween.value;
    // An emotion that replaces one already at 0.8 or more triggers a blink: pushing the timer just
    // past its interval makes updateEyelidJoints reset it and start one, unless the lids are
    // overridden.
    if (!blendingOut && h < 0.8f && m_emotionTween.previous >= 0.8f)
        m_blinkTimer = m_blinkInterval + 0.001f;
    const bool lidsHeld = std::fabs(m_lidOverrideWeight - 1.0f) <= 1e-6f;
    const f32 mouth = m_mouthTween.value;

    m_touchedJoints.clear();
    for (s32 face = 0; face < kUpperJawFace + 8; ++face) {
        const s32 index = m_faceJoints[static_cast<size_t>(face)];
        // The same index addresses the node's joints and the clip mesh's joints, so both meshes
        // must share one joint order. An index beyond the clip's list is skipped.
        if (index < 0 || static_cast<u32>(index) >= clipJoints.size())
            continue;
        const bool lid = face <= 3;
        // Sleeping lids stay with the animation, as do lids fully taken by an override while an
        // emotion is shown. During a fade-out they still pass, with a weight near 0.
        if (lid && (m_sleeping || (!blendingOut && lidsHeld)))
            continue;
        scene::IBoneSceneNode* joint = node->getJointNode(static_cast<u32>(index));
        if (!joint)
            continue;
        f32 w;
        // On the way out the doubled value keeps the lids fully posed until h falls below 0.5. The
        // override weight then scales the result down, to nothing at 1.
        if (lid)
            w = easeInOutQuint(clamp01(blendingOut ? 2.0f * h : h)) * (1.0f - m_lidOverrideWeight);
        else {
            // A cubic ease-out that runs ahead of the tween: blending in is complete at h = 0.6,
            // blending out starts at 0.6 and ends at 0.1. For h = 0.3 on the way in, h / 0.6 =
            // 0.5, c = -0.5 and w = 0.875.
            const f32 c = clamp01(blendingOut ? 2.0f * (h - 0.1f) : h / 0.6f) - 1.0f;
            w = 1.0f + c * c * c;
        }
        // Read before anything is written to this joint, since it is both the usual start of the
        // blend and what the mouth returns to.
        const core::quaternion animatedRotation = toQuaternion(joint->getRotation());
        const core::vector3df animatedPosition = joint->getPosition();
        const auto slot = static_cast<size_t>(face);
        const core::quaternion start = m_poseCaptured ? m_capturedPose.rotations[slot] : animatedRotation;
        const core::vector3df startPosition = m_poseCaptured ? m_capturedPose.positions[slot] : animatedPosition;
        core::quaternion rotation = start;
        core::vector3df position = startPosition;
        // A weight of 0 needs no key lookup; the start pose is written as it is. A joint without a
        // matching key likewise keeps its start rotation or position.
        if (w != 0.0f) {
            const scene::ISkinnedMesh::SJoint* clip = clipJoints[static_cast<u32>(index)];
            if (const auto* key = findKeyAt(clip->RotationKeys, frame)) {
                core::quaternion target = key->rotation;
                target.makeInverse(); // the engine keeps key rotations inverted
                rotation.slerp(start, target, w, 0.05f);
            }
            if (const auto* key = findKeyAt(clip->PositionKeys, frame))
                position = startPosition + (key->position - startPosition) * w;
        }
        // These two slots give their rotation back to the animation as the mouth weight grows. At
        // weight 1 inner equals the animated rotation and replaces the emotion's; at 0.5 it is
        // halfway there and mixed in by half.
        if ((face == 4 || face == 5) && mouth != 0.0f) {
            core::quaternion inner;
            inner.slerp(start, animatedRotation, mouth, 0.05f);
            core::quaternion mixed;
            mixed.slerp(rotation, inner, mouth, 0.05f);
            rotation = mixed;
            const core::vector3df innerPosition = animatedPosition + (startPosition - animatedPosition) * mouth;
            position = position + (innerPosition - position) * mouth;
        }
        rotation.normalize();
        const core::vector3df degrees = toDegrees(rotation);
        // A NaN or infinity must not reach the node or the stored pose, where a later capture
        // would spread it. The joint keeps what it had.
        if (!isFiniteVector(degrees) || !isFiniteVector(position))
            continue;
        joint->setRotation(degrees);
        joint->setPosition(position);
        // Kept for setEmotionAnimName, which copies the last pose when a new emotion interrupts
        // this one.
        m_lastPose.rotations[slot] = rotation;
        m_lastPose.positions[slot] = position;
        m_touchedJoints.push_back(index);
    }
    if (m_touchedJoints.empty())
        return;
    m_poseApplied = true;
    // Parents come before their children in the mesh's joint order.
    std::sort(m_touchedJoints.begin(), m_touchedJoints.end());
    // Absolute transforms are refreshed only after the whole pose is written, so a child is
    // computed from its parent's final rotation.
    for (s32 index : m_touchedJoints)
        if (scene::IBoneSceneNode* joint = node->getJointNode(static_cast<u32>(index)))
            updateJointChain(joint, node);
}

// ---- jaw and folds -------------------------------------------------------------------------------

void BlorvinObject::updateMouthJoints()
{
    scene::IAnimatedMeshSceneNode* node = skinnedMeshNode();
    if (!node)
        return;
    bindFaceJointsIfNeeded();
    // The skeleton was already updated in this game frame (a forced second update): no time.
    const std::int64_t stamp = frameStamp();
    const bool again = stamp >= 0 && stamp == m_skeletonStamp;
    // Clamped time drives the jaw's weight and hold, raw time drives how fast it opens. Both are 0
    // on a repeated update, so the pose is written again without moving on.
    const f32 dt = again ? 0.0f : runState().getDeltaTimeClamped();
    const f32 rawDelta = again ? 0.0f : runState().getDeltaTime();
    const ProfileAnimation* animation = findProfileAnimation(getCurrentAnimationName());
    const bool mouthOverride = animation && animation->mouthOverride;

    // The voice counts only while the resident is talking and its sound is a SoundObject. A sound
    // that has stopped playing lets the jaw go, just like silence.
    SoundObject* voice = isTalking() ? dynamic_cast<SoundObject*>(getVoiceSound()) : nullptr;
    if (voice && voice->isPlaying())
        stepJaw(true, voice->getEventLength() > 0.0f && voice->getTimelinePosition() > 0.2f, voice->getLipSyncLevel(),
                dt, rawDelta);
    else
        stepJaw(false, false, 0.0f, dt, rawDelta);
    // At weight 0 neither jaw nor folds are written, which hands the mouth back to the animation.
    const f32 v = easeInOutQuad(m_jawWeight);
    if (v == 0.0f)
        return;

    // The folds are driven by this angle. It stays 0 when the animation overrides the mouth, which
    // puts the folds in their closed shape.
    f32 upperJaw = 0.0f;
    if (!mouthOverride) {
        for (int pass = 0; pass < 2; ++pass) {
            // Fully open means 30 degrees for the upper jaw joints and -10 for the lower ones; an
            // openness of 0.5 gives 15 and -5.
            const f32 goal = pass == 0 ? m_jawOpenness * 30.0f : m_jawOpenness * -10.0f;
            for (s32 index : pass == 0 ? m_upperJawJoints : m_lowerJawJoints) {
                scene::IBoneSceneNode* joint = node->getJointNode(static_cast<u32>(index));
                if (!joint)
                    continue;
                core::vector3df rotation = joint->getRotation();
                // Without the wrap the blend could go the long way round: from 350 to a goal of 15
                // at v = 0.5 it would give 182.5, while from -10 it gives 2.5.
                const f32 x = wrapDegrees(rotation.X);
                rotation.X = x + (goal - x) * v;
                joint->setRotation(rotation);
                updateJointChain(joint, node);
                if (pass == 0)
                    upperJaw = rotation.X;
            }
        }
    }

    // j is the upper jaw's angle as a share of 90 degrees. Scales follow two straight pieces that
    // meet at j = 0.5, where the Z scale is 0.593. A jaw at 30 degrees has j = 1/3, below = 2/3
    // and a Z scale of about 0.729.
    const f32 j = upperJaw / 90.0f;
    const f32 below = 2.0f * j, above = 2.0f * j - 1.0f;
    const bool low = j<0.5f, high = j> 0.5f;
    const f32 sz = low ? 1.0f - 0.407f * below : (high ? 0.593f - 0.407f * above : 0.593f);
    for (const auto& [index, kind] : m_foldJoints) {
        scene::IBoneSceneNode* joint = node->getJointNode(static_cast<u32>(index));
        if (!joint)
            continue;
        f32 x, sy;
        if (kind == 1) {
            // The middle fold turns from 45 to 90 degrees as j goes from 0 to 1, so it stands at
            // 60 for a jaw at 30 degrees.
            x = 45.0f + 45.0f * j;
            sy = low ? 1.0f + 0.067f * below : (high ? 1.067f - 0.01f * above : 1.067f);
        } else {
            x = kind == 0 ? 15.0f + 70.404f * j : 75.0f + 18.849f * j;
            sy = low ? 1.0f + 0.052f * below : (high ? 1.052f - 0.013f * above : 1.052f);
        }
        // The rotation is replaced and not blended with the animation; the jaw weight reaches the
        // folds only through the upper jaw's angle.
        joint->setRotation(core::vector3df(x, 0.0f, 270.0f));
        joint->setScale(core::vector3df(1.0f, sy, sz));
        updateJointChain(joint, node);
    }
}

// Moves two values: m_jawWeight, how far the voice takes the jaw from the animation, and
// m_jawOpenness, which trails the lip-sync level. updateMouthJoints multiplies their effects, so
// silence lowers both.
void BlorvinObject::stepJaw(bool speaking, bool pastOpening, f32 lipSync, f32 dt, f32 rawDelta)
{
    f32 speed;
    if (speaking) {
        // The weight rises at 8 per unit of time while the voice begins and at 16 afterwards, so
        // it needs at most an eighth of a unit to fill.
        speed = pastOpening ? 16.0f : 8.0f;
        // Speech ends the wait before a cleared emotion fades, so the fade can start under the
        // voice.
        m_emotionTween.delay = 0.0f;
        m_jawTarget = std::isfinite(lipSync) ? clamp01(lipSync) : 0.0f;
        // Reloaded while speaking, so short gaps between words do not release the jaw.
        m_jawHold = 0.2f;
        m_jawDirection = 1.0f;
    } else {
        m_jawTarget = 0.0f;
        const FloatTween& tween = m_emotionTween;
        const bool running = tween.elapsed != 0.0f && tween.elapsed < tween.duration && tween.delay == 0.0f;
        // While an emotion blend is running, or its hold is counting, the weight keeps rising even
        // in silence. The mouth is then closed by the openness falling toward 0 and not by
        // releasing the joints.
        if (running || (tween.delay != 0.0f && tween.delayElapsed > 0.0f)) {
            m_jawDirection = 1.0f;
            speed = 2.0f;
        } else {
            m_jawDirection = -1.0f;
            speed = 8.0f;
        }
    }
    // In silence the weight first stays put while the hold lasts, then falls at 2. The hold is
    // tested before and after the subtraction, so the step in which it drops below 0 already
    // releases.
    if (m_jawDirection < 0.0f && m_jawHold > 0.0f)
        speed = 0.0f;
    m_jawHold -= dt;
    if (m_jawDirection < 0.0f && m_jawHold < 0.0f)
        speed = 2.0f;
    m_jawWeight = clamp01(m_jawWeight + m_jawDirection * dt * speed);

    // Closing is twice as fast as opening. Above 0.5 both slow down: at an openness of 0.8 the
    // rate is multiplied by 0.7, at 1 by 0.5.
    f32 rate = m_jawTarget < m_jawOpenness ? 18.0f : 9.0f;
    if (m_jawOpenness > 0.5f)
        rate *= 1.0f - (m_jawOpenness - 0.5f);
    // A share above 1 would overshoot the target after a long frame.
    const f32 step = std::min(rawDelta * rate, 1.0f);
    m_jawOpenness = clamp01(m_jawOpenness + step * (m_jawTarget - m_jawOpenness));
}

// ---- eyes and lids ------------------------------------------------------------------------------

void BlorvinObject::updateEyelidJoints()
{
    if (m_frameHookCount < 5)
        return;
    // The blink: the lids close over the first unit of s, stay closed, open over the fourth.
    s32 key = 0;
    f32 fraction = 0.0f;
    // A blink lasts until the timer reaches 1/6. The smoothstep stretches it over s from 0 to 5:
    // at t = 0.5, s is 2.5, so key is 2 and fraction 0.5, between two closed entries.
    const f32 t = m_blinkTimer * 30.0f / 5.0f;
    // When a blink is not allowed, key and fraction stay 0, which selects the factor 1 and leaves
    // the lid angle whole.
    if (t < 1.0f && m_lidsFree && !m_sleeping && !isHodrickWhileFeedable()) {
        const f32 s = 5.0f * (3.0f * t * t - 2.0f * t * t * t);
        key = std::clamp(static_cast<s32>(std::floor(s)), 0, 4);
        fraction = std::clamp(s - static_cast<f32>(key), 0.0f, 1.0f);
    }

    const u32 frame = static_cast<u32>(frameStamp());
    const ResidentServices& services = residentServices();
    // An unset screen hook counts as not frozen. Freezing only sets the time step to 0: blink and
    // gaze stop, but the joints are still written over the fresh animation.
    const bool frozen =
        (services.isWorldFrozenByScreen && services.isWorldFrozenByScreen()) || !physicsServices().gameplayRuns();
    const bool again = frameStamp() >= 0 && frame == m_lastEyeUpdateFrame;
    const f32 dt = again || frozen ? 0.0f : runState().getDeltaTimeClamped();
    m_lastEyeUpdateFrame = frame;

    // The timer moves after the blink phase was read, so a blink started here shows from the next
    // call. It runs at three quarters of game time.
    m_blinkTimer += 0.75f * dt;
    // Under an eyelid override the timer keeps counting but is not reset, so an overdue blink
    // starts when the override ends.
    if (m_blinkTimer > m_blinkInterval && !m_eyelidOverride) {
        m_blinkTimer = 0.0f;
        const f32 previous = m_blinkInterval;
        m_blinkInterval = randomFloatBetween(2.7f, 4.3f);
        // About one interval in ten is cut short. The test on the previous interval prevents two
        // short ones in a row.
        if (randomFloatBetween(0.0f, 1.0f) <= 0.1f && previous > 0.25f)
            m_blinkInterval = 0.25f; // a double blink
    }

    scene::IAnimatedMeshSceneNode* node = skinnedMeshNode();
    if (!node)
        return;
    bindFaceJointsIfNeeded();
    scene::IBoneSceneNode* eyes[2] = {nullptr, nullptr};
    for (int side = 0; side < 2; ++side) {
        const s32 index = m_faceJoints[static_cast<size_t>(kFirstEye + side)];
        eyes[side] = index >= 0 ? node->getJointNode(static_cast<u32>(index)) : nullptr;
    }
    // The jaw's world matrix is read next, so the chain above the first eye is refreshed first to
    // account for the new pose.
    updateJointChain(eyes[0], node);
    if (scene::IBoneSceneNode* jaw = upperJawJointNode()) {
        // Elements 4 to 6 and 8 to 10 are the joint's Y and Z axes in world space. The head faces
        // along its negative Z. If an axis has no length, the last good directions are kept.
        const core::matrix4& m = jaw->getAbsoluteTransformation();
        core::vector3df z(m[8], m[9], m[10]), y(m[4], m[5], m[6]);
        if (z.getLengthSQ() > 0.0f && y.getLengthSQ() > 0.0f) {
            m_headForward = -z.normalize();
            m_headUp = y.normalize();
        }
    }

    LookChoice choice;
    chooseLookTarget(choice);

    f32 vertical[2] = {0.0f, 0.0f};
    // With an eye joint missing neither eye is turned, and the lids below run with a vertical
    // angle of 0 and their last stored lid angles.
    if (eyes[0] && eyes[1]) {
        m_glanceBase = (eyes[0]->getAbsolutePosition() + eyes[1]->getAbsolutePosition()) * 0.5f;
        // The gaze catches up twice as fast while talking.
        const f32 rate = isTalking() ? 20.0f : 10.0f;
        for (int side = 0; side < 2; ++side) {
            scene::IBoneSceneNode* eye = eyes[side];
            const auto s = static_cast<size_t>(side);
            // The eye looks along its own X axis, so in the local frame built here z is ahead, y
            // runs along the joint's Z and x to the side. The cone test can then use plain
            // components.
            const core::vector3df R = eye->getAbsoluteTransformation().getRotationDegrees();
            const core::vector3df X = R.rotationToDirection(core::vector3df(1.0f, 0.0f, 0.0f));
            const core::vector3df Z = R.rotationToDirection(core::vector3df(0.0f, 0.0f, 1.0f));
            const core::vector3df Y = Z.crossProduct(X);
            core::matrix4 frameMatrix; // its rows are Y, Z and X: local (x, y, z) to world
            frameMatrix[0] = Y.X, frameMatrix[1] = Y.Y, frameMatrix[2] = Y.Z;
            frameMatrix[4] = Z.X, frameMatrix[5] = Z.Y, frameMatrix[6] = Z.Z;
            frameMatrix[8] = X.X, frameMatrix[9] = X.Y, frameMatrix[10] = X.Z;
            core::matrix4 toLocal;
            if (!frameMatrix.getInverse(toLocal))
                toLocal = frameMatrix;

            const core::vector3df forward(0.0f, 0.0f, 1.0f);
            core::vector3df direction = forward;
            if (!choice.lookAway) {
                core::vector3df local = choice.position - eye->getAbsolutePosition();
                toLocal.rotateVect(local);
                // A target on the eye itself has no direction: the eye looks ahead.
                if (local.getLengthSQ() > 1e-12f && isFiniteVector(local))
                    direction = local.normalize();
            }
            // The cone is 50 degrees wide from the centre. Toward one side, opposite for the two
            // eyes, it gains up to 20 as the target rises and loses up to 25 as it moves sideways:
            // Y = 0.2 and X = 0.25 give 50 + 10 - 12.5 = 47.5.
            f32 limit = 50.0f;
            if (!choice.lookAway && ((side == 0 && direction.X > 0.0f) || (side == 1 && direction.X < 0.0f)))
                limit = 50.0f + 20.0f * clamp01(direction.Y / 0.4f) - 25.0f * clamp01(2.0f * std::fabs(direction.X));
            const f32 angle = std::acos(std::clamp(direction.Z, -1.0f, 1.0f)) * core::RADTODEG;
            if (angle > limit && angle > 0.0f) {
                core::quaternion turn;
                turn.rotationFromTo(forward, direction);
                core::quaternion limited;
                // Turns only part of the way, to the cone's edge: a target at 80 degrees with a
                // limit of 50 uses the share 0.625.
                limited.slerp(core::quaternion(), turn, limit / angle, 0.05f);
                direction = limited * forward;
            }
            const core::vector2df lid(direction.Y, direction.Z);
            // Elevation of the gaze in degrees, 0 straight ahead. Y = 0.5 with Z = 0.866 has a
            // trig angle of 60 and gives 30; a negative Y gives a negative angle.
            f32 lidTarget = lid.getLengthSQ() > 1e-12f ? 90.0f - static_cast<f32>(lid.getAngleTrig()) : 0.0f;

            // The stored direction points opposite to the gaze, hence the minus; -X is therefore
            // straight ahead. The aiming step relies on this sign.
            core::vector3df worldTarget = -(Y * direction.X + Z * direction.Y + X * direction.Z);
            const bool farDefault = choice.atDefault && choice.position.getDistanceFrom(getAbsolutePosition()) > 40.0f;
            // Until the reaction is done, or with a default target more than 40 units away, the
            // eyes rest straight ahead instead of straining toward it.
            if (!m_reactionDone || farDefault) {
                worldTarget = -X;
                if (!m_reactionDone)
                    lidTarget = 0.0f;
            }
            // Covers a fixed share of the remaining way: at rate 10 and a step of 0.02 that is a
            // fifth. The cap at 1 prevents overshoot on long frames.
            const f32 follow = std::min(rate * dt, 1.0f);
            m_eyeDirection[s] += (worldTarget - m_eyeDirection[s]) * follow;
            const f32 lidFollow = std::min(10.0f * dt, 1.0f);
            m_eyeLidAngle[s].X += (lidTarget - m_eyeLidAngle[s].X) * lidFollow;
            m_eyeLidAngle[s].Y -= m_eyeLidAngle[s].Y * lidFollow;
            m_eyeLidAngle[s].Z -= m_eyeLidAngle[s].Z * lidFollow;

            // Aiming: a look-at frame along the stored direction, turned so that the eye's own
            // X axis points the other way (the way it looks).
            core::vector3df stored = m_eyeDirection[s];
            // Easing between opposite directions can pass through zero, which has no heading, so
            // straight ahead is used then.
            if (stored.getLengthSQ() < 1e-12f || !isFiniteVector(stored))
                stored = -X;
            // A look-at matrix cannot be built when the direction is parallel to the up axis; the
            // eye then keeps its animated rotation.
            if (stored.crossProduct(Z).getLengthSQ() > 1e-12f) {
                core::matrix4 look;
                look.buildCameraLookAtMatrixLH(core::vector3df(), stored, Z);
                core::matrix4 turn;
                turn.setRotationRadians(core::vector3df(0.0f, core::HALF_PI, core::HALF_PI));
                const core::vector3df worldRotation = (look.getTransposed() * turn).getRotationDegrees();
                if (isFiniteVector(worldRotation)) {
                    ::setWorldRotation(eye, worldRotation);
                    eye->updateAbsolutePosition();
                }
            }
            // Measures the final vertical angle from the eye's local rotation, so the head's own
            // tilt is left out. It is the angle from -Z in the YZ plane, signed by Y: v = (0,
            // 0.26, -0.97) gives about 15. The lids use it below.
            const core::vector3df v = eye->getRotation().rotationToDirection(core::vector3df(1.0f, 0.0f, 0.0f));
            const f32 yz = std::sqrt(v.Y * v.Y + v.Z * v.Z);
            f32 d = yz > 1e-6f ? std::acos(std::clamp(-v.Z / yz, -1.0f, 1.0f)) * core::RADTODEG : 0.0f;
            if (v.Y < 0.0f)
                d = -d;
            vertical[side] = d;
            m_eyeVerticalAngle[s] = d;
        }
    }

    // The lids: all four or none.
    scene::IBoneSceneNode* lids[4] = {};
    // Lids 0 and 1 are the upper ones, 2 and 3 the lower ones, and an odd number belongs to the
    // second eye. One missing joint leaves them all to the animation.
    for (int lid = 0; lid < 4; ++lid) {
        const s32 index = m_faceJoints[static_cast<size_t>(lid)];
        lids[lid] = index >= 0 ? node->getJointNode(static_cast<u32>(index)) : nullptr;
        if (!lids[lid])
            return;
    }
    f32 animatedX[4], newX[4];
    for (int lid = 0; lid < 4; ++lid) {
        const int side = lid % 2;
        const bool upper = lid < 2;
        const f32 x = lids[lid]->getRotation().X;
        const f32 a = m_eyeLidAngle[static_cast<size_t>(side)].X;
        const f32 d = vertical[side];
        f32 angle = x + a;
        if (upper) {
            // The animation may give an angle as -10 or as 350, so each form has its own range.
            // With x = 350 and a = 5 the sum 355 fits 340 to 420; the other range would throw it
            // to 60. An eyelid override lifts the limits.
            if (!m_eyelidOverride)
                angle = x > 180.0f ? std::clamp(angle, 340.0f, 420.0f) : std::clamp(angle, -10.0f, 60.0f);
            // A positive vertical eye angle pushes the upper lid to at least a + 40, reached at 15
            // degrees; 7.5 degrees asks for a + 20. The lower lid mirrors this for negative
            // angles.
            if (!m_sleeping && d > 0.0f && x > 0.0f)
                angle = std::max(angle, a + 40.0f * clamp01(d / 15.0f));
        } else {
            if (!m_eyelidOverride)
                angle = x > 180.0f ? std::clamp(angle, 315.0f, 380.0f) : std::clamp(angle, -40.0f, 180.0f);
            if (!m_sleeping && d < 0.0f && x < 0.0f)
                angle = std::min(angle, a - 40.0f * clamp01(d / -15.0f));
        }
        f32 p = angle * kLidFactors[key], q = angle * kLidFactors[key + 1];
        // For an angle above 180 the closed position is written as 360 instead of 0. A lid at 350
        // then closes through 10 degrees and does not spin back through the whole circle.
        if (p == 0.0f && angle > 180.0f)
            p = 360.0f;
        if (q == 0.0f && angle > 180.0f)
            q = 360.0f;
        animatedX[lid] = x;
        newX[lid] = (1.0f - fraction) * p + fraction * q;
    }
    // When the animation holds both upper lids alike, the two eyes share one angle per lid pair,
    // so different gaze angles do not make them uneven. A larger difference, such as a wink, is
    // kept.
    if (!m_eyelidOverride && !m_sleeping && std::fabs(animatedX[0] - animatedX[1]) <= 0.1f) {
        newX[0] = newX[1] = std::max(newX[0], newX[1]);
        newX[2] = newX[3] = std::min(newX[2], newX[3]);
    }
    for (int lid = 0; lid < 4; ++lid) {
        if (!std::isfinite(newX[lid]))
            continue;
        core::vector3df rotation = lids[lid]->getRotation();
        rotation.X = newX[lid];
        lids[lid]->setRotation(rotation);
        lids[lid]->updateAbsolutePosition();
    }
}

// ---- quest sticker --------------------------------------------------------------------------------

BillboardObject* BlorvinObject::getQuestStickerBillboard() const
{
    // The billboard is handed out only while its anchor exists, so callers need one null test for
    // both.
    return m_stickerAnchor.get() ? static_cast<BillboardObject*>(m_stickerBillboard.get()) : nullptr;
}

void BlorvinObject::updateQuestSticker()
{
    BillboardObject* billboard = getQuestStickerBillboard();
    SceneObject* anchor = m_stickerAnchor.get();
    if (!billboard || !anchor)
        return;
    const ResidentServices& services = residentServices();
    // The player lets stickers show while the big celebration is still ahead.
    const PlayerObject* player = runState().getPlayer(0);
    // An unset gate hook counts as open and a missing player does not close it. A closed gate
    // drops the sticker at once, without the shrinking used in the other cases.
    const bool gate =
        (!services.isStickerGateOpen || services.isStickerGateOpen()) && (!player || player->hasNoMajorCelebration());
    if (!gate)
        m_stickerValue = 0.0f;

    // The order settles the priority: the class can add the wish but only a resident that is not
    // talkable loses it here, and an open dialogue comes last and overrules both.
    bool wanted = m_questStickerWanted;
    if (ClassObject* owner = m_classObject) {
        if (!isTalkable())
            wanted = false;
        else if (classWantsSticker(owner, m_questAbleVar.get()))
            wanted = true;
    }
    if (services.isDialogueShown && services.isDialogueShown())
        wanted = false;
    const bool awake = !m_sleeping;
    const f32 direction = gate && wanted && awake && !isHodrickWhileFeedable() ? 1.0f : -1.0f;
    const std::int64_t frame = frameStamp();
    const bool sameFrame = frame >= 0 && frame == m_stickerFrame;
    m_stickerFrame = frame;
    // Grows or shrinks over half a unit of time. A second call in the same game frame only places
    // the sticker again, so it does not grow twice as fast.
    if (!sameFrame)
        m_stickerValue = clamp01(m_stickerValue + direction * 2.0f * runState().getDeltaTime());

    const f32 v = m_stickerValue;
    billboard->setVisible(v != 0.0f);
    // Smoothstep softens both ends of the growth: a value of 0.25 gives a scale of about 0.156.
    const f32 scale = 3.0f * v * v - 2.0f * v * v * v;
    billboard->setScale(core::vector3df(scale, scale, scale));
    if (v == 0.0f)
        return;

    core::vector3df position;
    if (scene::IBoneSceneNode* jaw = upperJawJointNode())
        position = jaw->getAbsolutePosition() + core::vector3df(0.0f, 4.5f, 0.0f);
    else
        position = getTopPosition() + core::vector3df(0.0f, 2.5f, 0.0f);
    if (scene::IBoneSceneNode* spine = spineJointNode()) {
        const core::matrix4& m = spine->getAbsoluteTransformation();
        core::vector3df up(m[4], m[5], m[6]);
        up.normalize();
        // The absolute value treats an upside-down spine like an upright one; only a body lying on
        // its side gets a small d.
        const f32 d = std::fabs(up.Y);
        PhysicsObject* head = getPartNode(BPS_HEAD);
        scene::ISceneNode* headMesh = head ? head->getMeshNode() : nullptr;
        if (d > 0.5f && headMesh) {
            const f32 top = headMesh->getTransformedBoundingBox().MaxEdge.Y + 1.5f;
            // Between d = 0.5 and 0.7 the height moves from the joint-based one to just above the
            // head's bounding box. With heights 10 and 12 and d = 0.6 the sticker sits at 11.
            position.Y += (top - position.Y) * clamp01((d - 0.5f) / 0.2f);
        }
    }
    anchor->setWorldPosition(position);
}

void BlorvinObject::setQuestSticker(const char* file)
{
    // The sticker is created on first use, so residents that never get one carry no billboard.
    if (!m_stickerAnchor.get())
        createQuestSticker();
    BillboardObject* billboard = getQuestStickerBillboard();
    // The billboard owns the animator: it is used only while the billboard still lists it.
    TextureAnimator* animator = nullptr;
    if (billboard)
        for (scene::ISceneNodeAnimator* own : billboard->getAnimators())
            if (own == m_stickerTextureAnimator)
                animator = static_cast<TextureAnimator*>(own);
    // A null file leaves the current picture as it is.
    if (!billboard || !animator || !file)
        return;
    if (std::strstr(file, ".xml")) {
        animator->setAnimationFile(file);
        animator->setEnabled(true);
        animator->animateNode(billboard, 0); // the first frame shows at once
        return;
    }
    // The animator is stopped before the still picture is set, because a running one would replace
    // the texture again.
    animator->setEnabled(false);
    video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : nullptr;
    billboard->getMaterial(0).setTexture(0, driver ? driver->getTexture(file) : nullptr);
}

// Only records the wish; updateQuestSticker weighs it against the class, the dialogue and sleep on
// its next call.
void BlorvinObject::setQuestStickerWanted(bool wanted) { m_questStickerWanted = wanted; }
