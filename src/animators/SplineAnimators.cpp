/*
 * Moves a node along a path by advancing a progress between 0 and 1 and turning it into a place on
 * the path. Each animateNode step settles the disabled cases first, scales the frame time into a
 * progress step, lets wrapProgress apply loop and ping-pong, then samples the path. One animator
 * blends its own list of points; the other asks a spline object of the level and writes world
 * coordinates. While the game runs, the saved SpawnTime holds progress rather than the start
 * value, so loading resumes the run.
 */
#include "animators/SplineAnimators.h"

#include "animators/AnimatorTypes.h"
#include "animators/Easing.h"
#include "animators/MotionAnimators.h"
#include "core/RunState.h"
#include "core/attributes/AttributeSet.h"
#include "scene/AttributeWriteFlags.h"
#include "scene/SceneObject.h"
#include "scene/SceneServices.h"
#include "scene/SplineObject.h"

#include <IAttributes.h>
#include <ISceneNode.h>

#include <cmath>
#include <cstdio>

using namespace irr;

namespace {

constexpr f32 kRadToDeg = 57.2957763671875f;
constexpr f32 kDegToRad = 0.017453292f;
constexpr s32 kMaxPathPoints = 99999;

// Brings negative indices into 0..count-1 as well: with 5 entries, -1 gives (-1 + 5) % 5 = 4 and 6
// gives 1. The count must not be zero.
s32 wrapIndex(s32 index, s32 count) { return ((index % count) + count) % count; }

bool has(io::IAttributes* in, const c8* name) { return in->existsAttribute(name); }

bool readBool(io::IAttributes* in, const c8* name) { return has(in, name) && in->getAttributeAsBool(name); }

// A missing key, a NaN and an infinity all read as 0; a NaN would stick in the progress for good.
f32 readFloat(io::IAttributes* in, const c8* name)
{
    const f32 v = has(in, name) ? in->getAttributeAsFloat(name) : 0.f;
    return std::isfinite(v) ? v : 0.f;
}

void numbered(c8 (&buffer)[24], const c8* key, s32 n) { std::snprintf(buffer, sizeof(buffer), "%s%d", key, n); }

void setWorldPosition(scene::ISceneNode* node, const core::vector3df& position)
{
    if (SceneObject* object = isSceneObjectType(node)) {
        object->setWorldPosition(position);
        return;
    }
    // A plain node stores its position relative to its parent, so the world position goes through
    // the inverse of the parent's absolute transformation. Without an inverse, as at zero scale,
    // it is set unconverted.
    core::vector3df local = position;
    if (scene::ISceneNode* parent = node->getParent()) {
        core::matrix4 inverse;
        if (parent->getAbsoluteTransformation().getInverse(inverse))
            inverse.transformVect(local);
    }
    node->setPosition(local);
}

void setWorldRotation(scene::ISceneNode* node, const core::vector3df& rotation)
{
    if (SceneObject* object = isSceneObjectType(node))
        object->setWorldRotation(rotation);
    else
        node->setRotation(rotation);
}

} // namespace

Event<>& checkpointSavingEvent()
{
    static Event<> event;
    return event;
}

// ---- moveSpline ------------------------------------------------------------------------------

MoveSplineAnimator::MoveSplineAnimator(u32 startTime, const std::vector<core::vector3df>& p, f32 time, f32 tight,
                                       bool loopFlag, bool pingPongFlag)
    : points(p), tightness(tight), timeToComplete(time), loop(loopFlag), pingPong(pingPongFlag), m_startTime(startTime)
{
    m_enabledInEditor = false;
    m_speedReferenceSupported = true;
}

// The n points bound n - 1 equal shares of progress. With 5 points, p = 0.6 gives b = 2.4, so i =
// 2 and u = 0.4, between points[2] and points[3]. Position and scale share the blend weights;
// rotation uses slerp.
void MoveSplineAnimator::sampleAndApply(scene::ISceneNode* node, f32 p)
{
    const s32 n = static_cast<s32>(points.size());
    if (n == 0) {
        // An empty path leaves the node where it is.
        if (!loop)
            m_finished = true;
        m_previousEnabled = m_enabled;
        return;
    }
    core::vector3df position = points[0];
    core::vector3df rotation, scale;
    bool haveRotation = !rotations.empty(), haveScale = !scales.empty();
    // One point leaves no segment to travel, so p is ignored and a run without looping is over at
    // once.
    if (n == 1) {
        if (haveRotation)
            rotations[0].toEuler(rotation);
        if (haveScale)
            scale = scales[0];
        rotation *= kRadToDeg;
        if (!loop)
            m_finished = true;
        m_previousEnabled = m_enabled;
    } else {
        // At p = 1 the floor would pick the last point as the segment's start, and its successor
        // wraps to points[0]. Pulled back to 0.99999, 5 points give b = 3.99996, the end of the
        // segment from points[3] to points[4].
        const f32 x = p >= 1.f ? p - 0.00001f : p;
        const f32 b = static_cast<f32>(n - 1) * x;
        const s32 i = static_cast<s32>(std::floor(b));
        const f32 u = b - static_cast<f32>(i);
        f32 h1, h2, h3, h4;
        if (linearMovement) {
            h1 = 1.f - u;
            h2 = u;
            h3 = h4 = 0.f;
        } else {
            // Hermite weights: h1 and h2 blend the two end points, h3 and h4 their tangents. At u
            // = 0.5 they are 0.5, 0.5, 0.125 and -0.125; at u = 0 just h1 is non-zero, so the
            // curve passes through its points.
            const f32 u2 = u * u, u3 = u2 * u;
            h1 = 2.f * u3 - 3.f * u2 + 1.f;
            h2 = 3.f * u2 - 2.f * u3;
            h3 = u3 - 2.f * u2 + u;
            h4 = u3 - u2;
        }
        // A tangent is tightness times the vector between a point's two neighbours, so 0.5 yields
        // a Catmull-Rom curve. Indices wrap by the size of the list passed in, which keeps a scale
        // list of another length in range and gives the path's first and last points a neighbour
        // from the other end.
        auto curve = [&](const std::vector<core::vector3df>& v) {
            const s32 count = static_cast<s32>(v.size());
            const core::vector3df& a = v[static_cast<size_t>(wrapIndex(i - 1, count))];
            const core::vector3df& c0 = v[static_cast<size_t>(wrapIndex(i, count))];
            const core::vector3df& c1 = v[static_cast<size_t>(wrapIndex(i + 1, count))];
            const core::vector3df& d = v[static_cast<size_t>(wrapIndex(i + 2, count))];
            return c0 * h1 + c1 * h2 + (c1 - a) * (tightness * h3) + (d - c0) * (tightness * h4);
        };
        position = curve(points);
        if (haveRotation) {
            const s32 count = static_cast<s32>(rotations.size());
            core::quaternion q;
            q.slerp(rotations[static_cast<size_t>(wrapIndex(i, count))],
                    rotations[static_cast<size_t>(wrapIndex(i + 1, count))], u, 0.01f);
            // toEuler delivers radians, while nodes take degrees.
            q.toEuler(rotation);
            rotation *= kRadToDeg;
        }
        if (haveScale)
            scale = curve(scales);
    }
    if (animatePosition)
        node->setPosition(position);
    if (animateRotation && haveRotation)
        node->setRotation(rotation);
    if (animateScale && haveScale)
        node->setScale(scale);
}

void MoveSplineAnimator::animateNode(scene::ISceneNode* node, u32 timeMs)
{
    // Kept so that deserializeAttributes can move the node when a value changes in the editor.
    m_node = node;
    if (!m_enabled && resetOnDisable) {
        m_progress = spawnTime;
        m_direction = 1.f;
    }
    // Outside the running game a switched-off animator goes back to its start, with or without
    // resetOnDisable. The node is moved just in the first step after the switch, while
    // m_previousEnabled is still set; later steps leave it alone.
    if (!runState().runtimeActive && !m_enabled) {
        m_progress = spawnTime;
        m_direction = 1.f;
        if (!points.empty() && m_previousEnabled && node)
            sampleAndApply(node, m_progress);
        m_previousEnabled = m_enabled;
        return;
    }
    if (!node || !m_enabled) {
        m_previousEnabled = m_enabled;
        return;
    }
    if (timeToComplete == 0.f)
        timeToComplete = 1.f;
    // Share of the path for this frame: 0.016 s of a 4 s run is 0.004. m_direction and m_reversed
    // are separate signs, so a reversed run with direction -1 moves forwards.
    const f32 step = getScaledDelta(node) / timeToComplete * m_direction;
    m_progress += m_reversed ? -step : step;
    wrapProgress(m_progress, m_direction, loop, pingPong);
    sampleAndApply(node, m_progress);
    if (m_progress == 1.f)
        m_finished = true;
    if (disableOnComplete && m_finished) {
        m_enabled = false;
        m_finished = false;
    }
    m_previousEnabled = m_enabled;
    Animator::animateNode(node, timeMs);
}

void MoveSplineAnimator::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    // Replaces the base attributes by three of them: the saved copy is off whatever m_enabled
    // says, and the live animator stays as it is.
    if (saveAsDisabled) {
        out->addInt("ID", m_id);
        out->addBool("Enabled", false);
        out->addBool("Reversed", m_reversed);
    } else {
        Animator::serializeAttributes(out, options);
    }
    out->addFloat("SpawnTime", runState().runtimeActive ? m_progress : spawnTime);
    out->addFloat("TimeToComplete", timeToComplete);
    out->addFloat("Tightness", tightness);
    out->addBool("Loop", loop);
    out->addBool("PingPong", pingPong);
    out->addBool("LinearMovement", linearMovement);
    out->addBool("AnimatePosition", animatePosition);
    out->addBool("AnimateRotation", animateRotation);
    out->addBool("AnimateScale", animateScale);
    out->addBool("ResetOnDisable", resetOnDisable);
    out->addBool("DisableOnComplete", disableOnComplete);
    // The editor gets one empty slot more, through which a point is added.
    const size_t count = points.size() + (hasWriteFlag(options, io::EARWF_FOR_EDITOR) ? 1 : 0);
    c8 key[24];
    // Keys count from 1, so points[0] is saved as Point1. A point without a rotation entry gets
    // zero angles, one without a scale entry gets 1.
    for (size_t n = 0; n < count; ++n) {
        numbered(key, "Point", static_cast<s32>(n + 1));
        out->addVector3d(key, n < points.size() ? points[n] : core::vector3df());
        core::vector3df euler;
        if (n < rotations.size()) {
            rotations[n].toEuler(euler);
            euler *= kRadToDeg;
        }
        numbered(key, "Rotation", static_cast<s32>(n + 1));
        out->addVector3d(key, euler);
        if (animateScale) {
            numbered(key, "Scale", static_cast<s32>(n + 1));
            out->addVector3d(key, n < scales.size() ? scales[n] : core::vector3df(1.f, 1.f, 1.f));
        }
    }
}

void MoveSplineAnimator::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    Animator::deserializeAttributes(in, options);
    spawnTime = readFloat(in, "SpawnTime");
    timeToComplete = readFloat(in, "TimeToComplete");
    if (timeToComplete < 0.f)
        timeToComplete = 0.f;
    // Speed is in paths per second and wins over TimeToComplete: 0.25 becomes 4 seconds. Zero has
    // no such time and leaves the value as read.
    if (has(in, "Speed")) {
        const f32 speed = in->getAttributeAsFloat("Speed");
        if (speed != 0.f && std::isfinite(speed))
            timeToComplete = 1.f / speed;
    }
    tightness = readFloat(in, "Tightness");
    loop = readBool(in, "Loop");
    pingPong = readBool(in, "PingPong");
    linearMovement = readBool(in, "LinearMovement");
    // The other flags drop to false without their key; this one keeps its value, true in a new
    // animator.
    if (has(in, "AnimatePosition"))
        animatePosition = in->getAttributeAsBool("AnimatePosition");
    animateRotation = readBool(in, "AnimateRotation");
    animateScale = readBool(in, "AnimateScale");
    resetOnDisable = readBool(in, "ResetOnDisable");
    disableOnComplete = readBool(in, "DisableOnComplete");
    points.clear();
    rotations.clear();
    scales.clear();
    m_progress = spawnTime < 0.f ? 0.f : (spawnTime > 1.f ? 1.f : spawnTime);
    c8 key[24];
    // The first missing Point key ends the path, so the numbering must have no gaps. Each point
    // adds one entry to all three lists, with defaults for absent keys, which keeps them the same
    // length.
    for (s32 n = 1; n <= kMaxPathPoints; ++n) {
        numbered(key, "Point", n);
        if (!has(in, key))
            break;
        points.push_back(in->getAttributeAsVector3d(key));
        numbered(key, "Rotation", n);
        const core::vector3df degrees = has(in, key) ? in->getAttributeAsVector3d(key) : core::vector3df();
        rotations.emplace_back(degrees * kDegToRad);
        numbered(key, "Scale", n);
        core::vector3df scale = has(in, key) ? in->getAttributeAsVector3d(key) : core::vector3df();
        // A zero scale would collapse the node's transform.
        if (runState().runtimeActive && scale == core::vector3df())
            scale.set(0.000001f, 0.000001f, 0.000001f);
        scales.push_back(scale);
    }
    // Takes back the empty slot that serializeAttributes adds for the editor: 3 points come back
    // as 4 with the last at the origin, and that one is popped. The three lists shrink together,
    // and a path of two points is left alone.
    if (hasWriteFlag(options, io::EARWF_FOR_EDITOR))
        for (int pass = 0; pass < 2; ++pass)
            if (points.size() > 2 && points.back().equals(core::vector3df(), 0.000001f)) {
                points.pop_back();
                rotations.pop_back();
                scales.pop_back();
            }
    // With equal flags, loading does not look like a switch to the next step. In the editor a node
    // that was stepped before moves to the new start at once.
    if (runState().runtimeActive)
        m_previousEnabled = m_enabled;
    else if (m_node && spawnTime != 0.f)
        sampleAndApply(m_node, m_progress);
}

scene::ISceneNodeAnimator* MoveSplineAnimator::createClone(scene::ISceneNode*, scene::ISceneManager*)
{
    auto* copy = new MoveSplineAnimator(m_startTime, points, timeToComplete, tightness, true, false);
    copyAnimatorAttributes(*this, *copy);
    return copy;
}

// ---- animateSpline ---------------------------------------------------------------------------

SplineAnimator::SplineAnimator()
{
    // Counts as enabled before, so a new animator that is off in the editor places its node at the
    // spline's start in its first step, unless attributes were loaded first.
    m_previousEnabled = true;
    m_speedReferenceSupported = true;
    checkpointSavingEvent().addHandler(Callback<>(this, &SplineAnimator::captureCheckpointProgress), &m_handlerLinks);
}

SplineAnimator::~SplineAnimator() = default;

// Easing bends the progress handed in and not m_progress, which goes on evenly. The result is a
// share of the spline's duration: 0.25 of 8 seconds samples second 2.
void SplineAnimator::place(scene::ISceneNode* node, f32 p)
{
    if (!m_spline)
        return;
    const f32 q = easeFunction != EASE_NONE ? applyEasing(p, easeFunction, easeCurve) : p;
    const f32 time = q * m_spline->getDuration();
    if (!m_spline->isValid())
        m_spline->OnAnimate(1); // lets the head rebuild
    setWorldPosition(node, m_spline->getPositionAtTime(time));
    if (affectRotation)
        setWorldRotation(node, m_spline->getRotationAtTime(time));
}

void SplineAnimator::animateNode(scene::ISceneNode* node, u32 timeMs)
{
    if (!node)
        return;
    m_spline = static_cast<SplineObject*>(splineObjectId.resolve(node, SOT_SPLINE));
    if (!m_spline) {
        if (runState().runtimeActive && splineObjectId.isSet()) {
            // Not looked up again every frame: the spline is gone for this level.
            const core::array<s32>& ids = splineObjectId.getParsedIds();
            if (!(ids.size() == 1 && ids[0] == 0))
                splineObjectId.parse("0");
        }
        return;
    }
    if (!m_enabled && resetOnDisable) {
        m_progress = spawnTime;
        m_direction = 1.f;
    }
    // In the editor a switched-off animator rests at progress 0, not at spawnTime, which overrides
    // the reset above. The node is placed there once, in the step after the switch.
    if (!runState().runtimeActive && !m_enabled) {
        m_progress = 0.f;
        m_direction = 1.f;
        if (m_previousEnabled)
            place(node, m_progress);
        m_previousEnabled = m_enabled;
        return;
    }
    // At runtime the node stays where it was, and m_progress is kept too unless resetOnDisable has
    // set it back.
    if (!m_enabled) {
        m_previousEnabled = false;
        return;
    }
    if (timeToComplete == 0.f)
        timeToComplete = 0.0001f;
    // The duration is read from the points' times: a path whose points have not set
    // themselves up yet (a waypoint path before its first frame) does so first.
    if (!m_spline->isValid())
        m_spline->OnAnimate(1);
    f32 d = getScaledDelta(node) * speed;
    // A long frame counts as at most 0.0167 s, about one frame at 60 per second, so a 0.1 s hitch
    // delays the node instead of making it jump. During a checkpoint save the progress stands
    // still.
    if (capToFramerate) {
        f32 raw = getScaledDelta(node);
        raw = raw < 0.f ? 0.f : (raw > 0.0167f ? 0.0167f : raw);
        d = raw * speed;
        const SceneServices& services = sceneServices();
        if (services.isSavingCheckpoint && services.isSavingCheckpoint())
            d = 0.f;
    }
    // timeToComplete is a factor on the spline's own duration here, not seconds: 0.5 on a spline
    // of 8 s gives 4 s, and a frame of 0.016 s then advances the progress by 0.004.
    const f32 duration = timeToComplete * m_spline->getDuration();
    const f32 step = d / duration * m_direction;
    m_progress += m_reversed ? -step : step;
    wrapProgress(m_progress, m_direction, loop, pingPong);
    // Scrubbing overrides the computed progress; a negative scrubTime, the default, means no
    // override.
    if (useScrubTool && scrubTime >= 0.f)
        m_progress = scrubTime;
    place(node, m_progress);
    m_previousEnabled = m_enabled;
    Animator::animateNode(node, timeMs);
}

void SplineAnimator::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    Animator::serializeAttributes(out, options);
    const bool forEditor = hasWriteFlag(options, io::EARWF_FOR_EDITOR);
    out->addString("SplineObjectID", splineObjectId.getText());
    // Writes the value captured by the checkpoint event and not the live progress, so the file
    // matches the moment the event fired.
    out->addFloat("SpawnTime", runState().runtimeActive ? m_checkpointProgress : spawnTime);
    out->addFloat("TimeToComplete", timeToComplete);
    out->addBool("AffectRotation", affectRotation);
    out->addBool("Loop", loop);
    out->addBool("PingPong", pingPong);
    if (forEditor || easeFunction != 0)
        out->addEnum("EaseCurve", easeFunction, easeTypeLiterals);
    if (forEditor || easeCurve != 0)
        out->addEnum("EaseType", easeCurve, easeCurveLiterals);
    out->addBool("ResetOnDisable", resetOnDisable);
    out->addBool("CapToFramerate", capToFramerate);
    out->addBool("UseScrubTool", useScrubTool);
    if (useScrubTool)
        out->addFloat("ScrubTime", scrubTime);
}

void SplineAnimator::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    Animator::deserializeAttributes(in, options);
    spawnTime = readFloat(in, "SpawnTime");
    splineObjectId.parse(has(in, "SplineObjectID") ? in->getAttributeAsString("SplineObjectID").c_str() : "");
    timeToComplete = readFloat(in, "TimeToComplete");
    if (timeToComplete < 0.f)
        timeToComplete = 0.f;
    if (has(in, "Speed")) {
        const f32 v = in->getAttributeAsFloat("Speed");
        speed = std::isfinite(v) ? v : 1.f;
    }
    affectRotation = readBool(in, "AffectRotation");
    loop = readBool(in, "Loop");
    pingPong = readBool(in, "PingPong");
    resetOnDisable = readBool(in, "ResetOnDisable");
    capToFramerate = readBool(in, "CapToFramerate");
    if (has(in, "EaseCurve")) {
        // A literal that is not in the table comes back as -1 and becomes 0.
        const s32 v = in->getAttributeAsEnumeration("EaseCurve", easeTypeLiterals);
        easeFunction = v < 0 ? 0 : v;
    }
    if (has(in, "EaseType")) {
        const s32 v = in->getAttributeAsEnumeration("EaseType", easeCurveLiterals);
        easeCurve = v < 0 ? 0 : v;
    }
    // In the running game the scrub keys are ignored and the members keep their values.
    if (!runState().runtimeActive) {
        useScrubTool = readBool(in, "UseScrubTool");
        if (has(in, "ScrubTime"))
            scrubTime = readFloat(in, "ScrubTime");
    }
    m_previousEnabled = m_enabled;
    // The id may have changed, so the old pointer is dropped; place() does nothing until the next
    // step resolves the new one.
    m_spline = nullptr;
    // Both start equal, so a save before the first checkpoint event still writes the loaded
    // position.
    m_checkpointProgress = m_progress = spawnTime < 0.f ? 0.f : (spawnTime > 1.f ? 1.f : spawnTime);
}

scene::ISceneNodeAnimator* SplineAnimator::createClone(scene::ISceneNode*, scene::ISceneManager*)
{
    auto* copy = new SplineAnimator();
    copyAnimatorAttributes(*this, *copy);
    return copy;
}

// ---- factory ---------------------------------------------------------------------------------

scene::ISceneNodeAnimator* createMoveSplineAnimator(scene::ISceneNode* node, scene::ISceneManager*)
{
    // Two points give a new animator one segment to run, from the node's present position or,
    // without a node, from the origin.
    const std::vector<core::vector3df> path{node ? node->getPosition() : core::vector3df(),
                                            core::vector3df(10.f, 5.f, 10.f)};
    return new MoveSplineAnimator(0, path, 3.f, 0.5f, true, false);
}

scene::ISceneNodeAnimator* createSplineAnimator(scene::ISceneNode*, scene::ISceneManager*)
{
    return new SplineAnimator();
}
