/*
 * Turns a node each frame so that it faces, or faces away from, a target object. animateNode()
 * picks the target, lets steer() replace its position with the next point of a navigation path,
 * and converts the resulting direction into a world rotation. That rotation is applied at once,
 * eased in over a set time, or limited to an angle per second. The ease progress and its start
 * rotation persist between frames, and disabling the animator resets the progress. A physics body
 * gets the chance to turn itself before the node is written directly.
 */
#include "animators/RotateTowardsAnimator.h"

#include "animators/AnimatorServices.h"
#include "animators/MotionAnimators.h"
#include "core/RunState.h"
#include "core/util/TransformUtils.h"
#include "scene/AttributeFilter.h"
#include "scene/AttributeWriteFlags.h"
#include "scene/PropertyBinder.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectTypes.h"
#include "scene/SceneSearch.h"

#include <IAttributes.h>
#include <ISceneNode.h>
#include <quaternion.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace irr;

namespace {

constexpr f32 kRadToDeg = 180.f / 3.14159265358979f;

// Compares axis by axis, so the tolerance is a box around the point and not a radius.
bool sameWithin(const core::vector3df& a, const core::vector3df& b, f32 tolerance)
{
    return std::fabs(a.X - b.X) <= tolerance && std::fabs(a.Y - b.Y) <= tolerance && std::fabs(a.Z - b.Z) <= tolerance;
}

// Interpolates on quaternions, which avoids the jumps of Euler angles when they wrap. For small
// angles below the threshold slerp falls back to linear blending.
core::vector3df slerpRotation(const core::vector3df& from, const core::vector3df& to, f32 w, f32 threshold)
{
    core::quaternion result;
    result.slerp(rotationToQuaternion(from), rotationToQuaternion(to), w, threshold);
    return quaternionToRotation(result);
}

} // namespace

const PropertyTable& RotateTowardsAnimator::properties()
{
    using R = RotateTowardsAnimator;
    // Built on the first call and shared by all instances; it extends the base class table.
    static const PropertyTable table = makePropertyTable<R>(&Animator::properties(), [](auto& t) {
        t.add("TargetObjectID", &R::targetObjectId).readWhenMissing();
        t.add("LockY", &R::lockY);
        t.add("RotateAway", &R::rotateAway).readWhenMissing();
        t.add("EaseInTime", &R::easeInTime).readWhenMissing();
        t.add("AngleLimitPerSecond", &R::angleLimitPerSecond).readWhenMissing();
        t.add("NavMeshID", &R::navMeshId).readWhenMissing();
        t.add("RequiresTriggerID", &R::requiresTriggerId).readWhenMissing();
    });
    return table;
}

void RotateTowardsAnimator::chooseAttributesToWrite(AttributeFilter& filter,
                                                    io::SAttributeReadWriteOptions* options) const
{
    Animator::chooseAttributesToWrite(filter, options);
    const bool forEditor = hasWriteFlag(options, io::EARWF_FOR_EDITOR);
    // Saved data leaves out values equal to their defaults, while the editor gets them to show.
    if (!forEditor && !lockY)
        filter.skip("LockY");
    if (!forEditor && !rotateAway)
        filter.skip("RotateAway");
    if (!forEditor && easeInTime == 0.f)
        filter.skip("EaseInTime");
    if (!forEditor && angleLimitPerSecond == 0.f)
        filter.skip("AngleLimitPerSecond");
    if (!forEditor && !navMeshId.isSet())
        filter.skip("NavMeshID");
    // The trigger only matters for path finding, so without a mesh it is left out even for the
    // editor.
    if (!navMeshId.isSet() || !(forEditor || requiresTriggerId.isSet()))
        filter.skip("RequiresTriggerID");
}

void RotateTowardsAnimator::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    // Both values must be saved before the base class reads, because that may overwrite them.
    const bool previousLockY = lockY;
    const ObjectReference previousTrigger = requiresTriggerId;
    Animator::deserializeAttributes(in, options);
    if (in && !in->existsAttribute("LockY"))
        lockY = previousLockY;
    // Without a mesh the trigger is not taken from the input, and the earlier one is kept.
    if (in && !navMeshId.isSet())
        requiresTriggerId = previousTrigger;
    for (f32* value : {&easeInTime, &angleLimitPerSecond})
        if (!std::isfinite(*value) || *value < 0.f)
            *value = 0.f;
    // The two ways of limiting the turn never combine.
    if (angleLimitPerSecond != 0.f)
        easeInTime = 0.f;
}

// Returns the point to face. It is the target itself when there is no mesh or path hook, when the
// trigger's condition is not met, or when no path leads away from the start.
core::vector3df RotateTowardsAnimator::steer(scene::ISceneNode* node, const core::vector3df& target,
                                             const core::vector3df& from)
{
    const AnimatorServices& services = animatorServices();
    if (runState().runtimeActive && navMeshId.isSet()) {
        const bool named = navMeshId.hasNamePart() || navMeshId.getClassParts() != 0;
        // References by name or class are resolved again each frame, as their match can change;
        // others only while no mesh is held.
        if (named || !m_navMesh.get()) {
            m_navMesh.set(resolveObjectReferenceQuiet(node, navMeshId, SOT_NAV_MESH));
            // A mesh named by ids alone that is not there now never will be.
            if (!m_navMesh.get() && !named && std::strcmp(navMeshId.getText(), "0") != 0)
                navMeshId.parse("0");
        }
    }
    SceneObject* mesh = m_navMesh.get();
    if (!mesh || !services.nextPathPoint)
        return target;
    if (requiresTriggerId.isSet()) {
        SceneObject* trigger = resolveObjectReferenceQuiet(node, requiresTriggerId, SOT_TRIGGER);
        // A trigger that cannot be found does not block path finding.
        if (trigger && services.isTriggerConditionMet && !services.isTriggerConditionMet(trigger))
            return target;
    }
    const f32 dx = target.X - from.X, dz = target.Z - from.Z;
    // Close means less than 20 in height and less than 6 horizontally (6 squared is 36).
    const bool close = std::fabs(target.Y - from.Y) < 20.f && dx * dx + dz * dz < 36.f;
    core::vector3df next = services.nextPathPoint(mesh, from, target, nullptr, close);
    if (!close) {
        // A start off the mesh's default reach: search wider, a few times at most.
        core::vector3df extents(12.f, 40.f, 12.f);
        // A result equal to the start means no way was found. The extents double after each try,
        // so the fifth one searches (192, 640, 192).
        for (int attempt = 0; attempt < 5 && sameWithin(next, from, 0.000001f); ++attempt, extents *= 2.f)
            next = services.nextPathPoint(mesh, from, target, &extents, false);
    }
    return sameWithin(next, from, 0.000001f) ? target : next;
}

void RotateTowardsAnimator::animateNode(scene::ISceneNode* node, u32 timeMs)
{
    if (!node || !m_enabled) {
        // The next enabling therefore eases in from the beginning. Losing the target does not
        // reset it.
        m_easeElapsed = 0.f;
        Animator::animateNode(node, timeMs);
        return;
    }
    SceneObject* resolved = resolveObjectReferenceQuiet(node, targetObjectId, 0);
    // A target set explicitly wins over the one named by the reference.
    m_currentTarget.set(m_explicitTarget.get() ? m_explicitTarget.get() : resolved);
    SceneObject* target = m_currentTarget.get();
    if (!target || target == node) {
        Animator::animateNode(node, timeMs);
        return;
    }
    const core::vector3df from = node->getAbsolutePosition();
    core::vector3df direction = steer(node, target->getAbsolutePosition(), from) - from;
    if (rotateAway)
        direction = -direction;
    if (lockY)
        direction.Y = 0.f;
    // Less than 0.01 long, there is no reliable direction, so the rotation stays. With lockY this
    // also covers a target straight above or below.
    if (direction.getLengthSQ() <= 0.0001f) {
        Animator::animateNode(node, timeMs);
        return;
    }
    direction.normalize();
    const bool vertical = sameWithin(direction, core::vector3df(0, 1, 0), 0.000001f)
                          || sameWithin(direction, core::vector3df(0, -1, 0), 0.000001f);
    core::vector3df aimDirection = direction;
    // The up vector must not be parallel to the direction, so a vertical aim uses the X axis
    // instead.
    const core::vector3df aim =
        directionToRotation(aimDirection, vertical ? core::vector3df(1, 0, 0) : core::vector3df(0, 1, 0));

    const f32 delta = runState().getDeltaTime();
    core::vector3df rotation = aim;
    if (easeInTime > m_easeElapsed) {
        // The start is fixed when easing begins, while the aim is recalculated each frame, so a
        // moving target is still met at the end.
        if (m_easeElapsed == 0.f)
            m_startRotation = node->getAbsoluteTransformation().getRotationDegrees();
        const f32 s = m_easeElapsed / easeInTime;
        // Smoothstep weight, slow at both ends: a quarter of the time gives about 0.16, half of it
        // gives 0.5.
        rotation = slerpRotation(m_startRotation, aim, 3.f * s * s - 2.f * s * s * s, 0.05f);
        m_easeElapsed += delta;
    } else if (angleLimitPerSecond != 0.f) {
        m_startRotation = node->getAbsoluteTransformation().getRotationDegrees();
        core::matrix4 turn;
        turn.setRotationDegrees(m_startRotation);
        core::vector3df forward(0.f, 0.f, 1.f);
        turn.rotateVect(forward);
        forward.normalize();
        // Rounding can push the product slightly past 1, where acos would return NaN.
        const f32 cosine = std::clamp(forward.dotProduct(direction), -1.f, 1.f);
        const f32 angle = std::acos(cosine) * kRadToDeg;
        // The share of the remaining angle allowed this frame: 0.02 s at 90 degrees per second
        // with 45 left gives 0.04. Within one degree it snaps to the aim, which also avoids
        // dividing by zero.
        const f32 w = angle <= 1.f ? 1.f : std::clamp(delta * angleLimitPerSecond / angle, 0.f, 1.f);
        rotation = slerpRotation(m_startRotation, aim, w, 0.1f);
    }

    const AnimatorServices& services = animatorServices();
    SceneObject* physics = sceneObjectCast(node, SOT_PHYSICS);
    // The direct write is used for nodes that are not physics objects, and when the hook is absent
    // or declines.
    if (!(physics && services.turnBodyTowards && services.turnBodyTowards(physics, rotation))) {
        setWorldRotation(node, rotation);
        // Brings the absolute transforms up to date now, so later readers in this frame do not see
        // the old rotation.
        updateAbsolutePositionTree(node);
    }
    Animator::animateNode(node, timeMs);
}

// The caller receives the initial reference and must drop it, as with other Irrlicht create
// functions.
scene::ISceneNodeAnimator* RotateTowardsAnimator::createClone(scene::ISceneNode*, scene::ISceneManager*)
{
    auto* copy = new RotateTowardsAnimator();
    copyAnimatorAttributes(*this, *copy);
    return copy;
}

scene::ISceneNodeAnimator* createRotateTowardsAnimator(scene::ISceneNode*, scene::ISceneManager*)
{
    return new RotateTowardsAnimator();
}
