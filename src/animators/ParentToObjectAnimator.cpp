/*
 * Makes a node follow another object, a raycast or a motion controller's hand. Each frame
 * animateNode looks up the parent reference again and hands over to the follower chosen by
 * parentAction. The object and controller followers take a target position and rotation in world
 * space and write them through applyPosition and applyWorldRotation, which respect the excluded
 * axes. Those axes are kept as text for the attributes and as flags for the frame work, so
 * updateExcludedAxes must run after the text changes. Switching the animator on through setEnabled
 * places the node at once instead of on the next frame.
 */
#include "animators/ParentToObjectAnimator.h"

#include "animators/AnimatorServices.h"
#include "animators/MotionAnimators.h"
#include "core/DeviceAccess.h"
#include "core/RunState.h"
#include "core/util/TransformUtils.h"
#include "scene/AttributeFilter.h"
#include "scene/AttributeWriteFlags.h"
#include "scene/PropertyBinder.h"
#include "scene/SceneLog.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectTypes.h"
#include "scene/SceneSearch.h"

#include <IAttributes.h>
#include <ISceneNode.h>
#include <ITimer.h>
#include <IrrlichtDevice.h>
#include <quaternion.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace irr;

namespace {

constexpr f32 kRadToDeg = 180.f / 3.14159265358979f;
constexpr f32 kDegToRad = 3.14159265358979f / 180.f;

} // namespace

// Lowercases the caller's text in place, then looks for each letter anywhere in it, ignoring order
// and other characters: "Z, x" becomes "z, x" and excludes X and Z.
void parseExcludedAxes(core::stringc& text, bool (&excluded)[3])
{
    for (u32 i = 0; i < text.size(); ++i)
        if (text[i] >= 'A' && text[i] <= 'Z')
            text[i] = static_cast<c8>(text[i] - 'A' + 'a');
    excluded[0] = text.findFirst('x') >= 0;
    excluded[1] = text.findFirst('y') >= 0;
    excluded[2] = text.findFirst('z') >= 0;
}

// With Y excluded, target (1,2,3) and current (7,8,9) give (1,8,3).
core::vector3df keepExcludedAxes(const core::vector3df& target, const core::vector3df& current,
                                 const bool (&excluded)[3])
{
    return core::vector3df(excluded[0] ? current.X : target.X, excluded[1] ? current.Y : target.Y,
                           excluded[2] ? current.Z : target.Z);
}

// Takes the heading from the turned forward vector rather than from the Y angle, because the same
// orientation can be written with different Euler angles. For (180,0,180) the Y angle is 0, yet
// forward points along -Z and the heading is 180.
core::vector3df headingOnly(const core::vector3df& rotation)
{
    core::matrix4 turn;
    turn.setRotationDegrees(rotation);
    core::vector3df forward(0.f, 0.f, 1.f);
    turn.rotateVect(forward);
    forward.Y = 0.f;
    if (forward.getLengthSQ() <= 1e-12f)
        return core::vector3df(); // straight up or down: no heading to keep
    forward.normalize();
    // atan2 answers -180 to 180; negative headings move up by a full turn, so -90 becomes 270.
    f32 yaw = std::atan2(forward.X, forward.Z) * kRadToDeg;
    if (yaw < 0.f)
        yaw += 360.f;
    return core::vector3df(0.f, yaw, 0.f);
}

const c8* const ParentToObjectAnimator::actionLiterals[] = {"Object", "Raycast", "Controller", nullptr};
const c8* const ParentToObjectAnimator::handLiterals[] = {"Right", "Left", nullptr};

ParentToObjectAnimator::ParentToObjectAnimator(scene::ISceneNode* node) : m_node(node) {}

const PropertyTable& ParentToObjectAnimator::properties()
{
    using P = ParentToObjectAnimator;
    static const PropertyTable table = makePropertyTable<P>(&Animator::properties(), [](auto& t) {
        t.add("ParentAction", &P::parentAction).enumeration(actionLiterals);
        t.add("ParentObjectID", &P::parentObjectId).readWhenMissing();
        t.add("ParentHand", &P::parentHand).enumeration(handLiterals);
        t.add("RaycastMaxDistance", &P::raycastMaxDistance);
        t.add("RaycastRadius", &P::raycastRadius);
        t.add("IgnoreTagExpression", &P::ignoreTagExpression);
        t.add("RaycastStartID", &P::raycastStartId);
        t.add("RaycastEndID", &P::raycastEndId);
        t.add("FindNearestLedge", &P::findNearestLedge);
        t.add("LedgeMaxDistance", &P::ledgeMaxDistance);
        // Goes through the accessors so that the stored cosine follows the angle.
        t.add("MaxSlopeAngle", &P::getMaxSlopeAngle, &P::setMaxSlopeAngle);
        t.add("UsePlayerCameraToCast", &P::usePlayerCameraToCast).readWhenMissing();
        t.add("RaycastMoveToFloor", &P::raycastMoveToFloor);
        t.add("UseParentPosition", &P::useParentPosition).readWhenMissing();
        t.add("ExcludePositionAxes", &P::excludePositionAxes).readWhenMissing();
        t.add("UseMeshCenterPosition", &P::useMeshCenterPosition).readWhenMissing();
        t.add("UseParentRotation", &P::useParentRotation).readWhenMissing();
        t.add("ExcludeRotationAxes", &P::excludeRotationAxes).readWhenMissing();
    });
    return table;
}

// Leaves out settings that have no effect under the current action and switches. The slope limit,
// for one, needs both the raycast action and parent rotation, and the ledge distance needs the
// ledge search as well.
void ParentToObjectAnimator::chooseAttributesToWrite(AttributeFilter& filter,
                                                     io::SAttributeReadWriteOptions* options) const
{
    Animator::chooseAttributesToWrite(filter, options);
    const bool raycast = parentAction == FOLLOW_RAYCAST;
    if (parentAction != FOLLOW_OBJECT)
        filter.skip("ParentObjectID");
    if (parentAction != FOLLOW_CONTROLLER)
        filter.skip("ParentHand");
    if (!raycast)
        for (const c8* name : {"RaycastMaxDistance", "RaycastRadius", "IgnoreTagExpression", "RaycastStartID",
                               "RaycastEndID", "FindNearestLedge", "UsePlayerCameraToCast", "RaycastMoveToFloor"})
            filter.skip(name);
    if (!raycast || !findNearestLedge)
        filter.skip("LedgeMaxDistance");
    if (!raycast || !useParentRotation)
        filter.skip("MaxSlopeAngle");
    if (!useParentPosition) {
        filter.skip("ExcludePositionAxes");
        filter.skip("UseMeshCenterPosition");
    }
    if (!useParentRotation)
        filter.skip("ExcludeRotationAxes");
}

void ParentToObjectAnimator::chooseAttributesToRead(AttributeFilter& filter) const
{
    Animator::chooseAttributesToRead(filter);
    // Read by hand below: they depend on the action just read, or have an older key.
    for (const c8* name : {"IgnoreTagExpression", "RaycastStartID", "RaycastEndID", "FindNearestLedge",
                           "LedgeMaxDistance", "MaxSlopeAngle", "RaycastMoveToFloor"})
        filter.skip(name);
}

void ParentToObjectAnimator::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    // Has to come first: parentAction, read here, decides which of the raycast keys below are
    // looked at.
    Animator::deserializeAttributes(in, options);
    if (!in)
        return;
    // The later key wins when both are present, so "IgnoreTagExpression" overrides "IgnoreTags".
    for (const c8* key : {"IgnoreTags", "IgnoreTagExpression"})
        if (in->existsAttribute(key))
            ignoreTagExpression = in->getAttributeAsString(key);
    if (parentAction == FOLLOW_RAYCAST) {
        raycastStartId.parse(in->getAttributeAsString("RaycastStartID").c_str());
        raycastEndId.parse(in->getAttributeAsString("RaycastEndID").c_str());
        if (in->existsAttribute("RaycastMoveToFloor"))
            raycastMoveToFloor = in->getAttributeAsBool("RaycastMoveToFloor");
        // A missing key switches the ledge search off, unlike "RaycastMoveToFloor" above, where a
        // missing key keeps the present value.
        findNearestLedge = in->existsAttribute("FindNearestLedge") && in->getAttributeAsBool("FindNearestLedge");
        if (findNearestLedge && in->existsAttribute("LedgeMaxDistance"))
            ledgeMaxDistance = in->getAttributeAsFloat("LedgeMaxDistance");
    }
    // The slope limit is written as "MaxSlopeAngle"; older files carry the member's name.
    for (const c8* key : {"m_maxSlopeDegrees", "MaxSlopeAngle"})
        if (in->existsAttribute(key))
            setMaxSlopeAngle(in->getAttributeAsFloat(key));
    // Negative or non-finite distances become 0 before a frame can use them.
    for (f32* value : {&raycastMaxDistance, &raycastRadius, &ledgeMaxDistance})
        if (!std::isfinite(*value) || *value < 0.f)
            *value = 0.f;
    // The axis texts may just have been replaced, so the flags are derived again. The parent is
    // forgotten because its reference may have changed too; the next resolveParent finds it anew.
    updateExcludedAxes();
    m_currentParent.reset();
}

// Keeps the cosine beside the angle, so it needn't be computed on each use: 60 degrees gives 0.5.
// Angles of 0 or less and 180 or more give -1, the lowest value a cosine can take, and a
// non-finite angle counts as 180.
void ParentToObjectAnimator::setMaxSlopeAngle(f32 degrees)
{
    m_maxSlopeAngle = std::isfinite(degrees) ? degrees : 180.f;
    m_maxSlopeCosine = -1.f;
    if (m_maxSlopeAngle > 0.f && m_maxSlopeAngle < 180.f)
        m_maxSlopeCosine = std::cos(m_maxSlopeAngle * kDegToRad);
}

void ParentToObjectAnimator::setExcludePositionAxes(const c8* axes)
{
    excludePositionAxes = axes ? axes : "";
    updateExcludedAxes();
}

void ParentToObjectAnimator::setExcludeRotationAxes(const c8* axes)
{
    excludeRotationAxes = axes ? axes : "";
    updateExcludedAxes();
}

void ParentToObjectAnimator::updateExcludedAxes()
{
    parseExcludedAxes(excludePositionAxes, m_excludePosition);
    parseExcludedAxes(excludeRotationAxes, m_excludeRotation);
}

// Only a change from off to on triggers onEnable; enabling twice does nothing more. m_enabled must
// be set before that call, because onEnable runs animateNode, which leaves at once while the
// animator is disabled.
void ParentToObjectAnimator::setEnabled(bool enabled)
{
    const bool switchedOn = enabled && !m_enabled;
    m_enabled = enabled;
    if (switchedOn)
        onEnable();
}

void ParentToObjectAnimator::onEnable()
{
    if (!m_node)
        return;
    // The parent's absolute transformation is only as fresh as its last update, and followObject
    // reads it. Resolving and updating the parent before OnAnimate keeps the node from being
    // placed by a stale position.
    resolveParent(m_node);
    if (SceneObject* parent = m_currentParent.get())
        updateAbsolutePositionTree(parent);
    IrrlichtDevice* device = getGameDevice();
    // Runs all of the node's animators for the current time, not just this one.
    m_node->OnAnimate(device && device->getTimer() ? device->getTimer()->getTime() : 0);
}

// Runs on every frame, so a parent that is created later or replaced is picked up. An unset
// reference leaves m_currentParent as it is.
void ParentToObjectAnimator::resolveParent(scene::ISceneNode* node)
{
    if (!parentObjectId.isSet())
        return;
    // The quiet lookup suits a search that may fail frame after frame. References with a name or
    // class part are kept after a miss, since a matching object may still appear. Outside the
    // running state even a plain id is kept, so the setting isn't lost; the test for "0" avoids
    // parsing it again each frame.
    m_currentParent.set(resolveObjectReferenceQuiet(node, parentObjectId, 0));
    // A parent named by ids alone that is not there now never will be: stop looking.
    if (runState().runtimeActive && !m_currentParent.get() && !parentObjectId.hasNamePart()
        && parentObjectId.getClassParts() == 0 && std::strcmp(parentObjectId.getText(), "0") != 0)
        parentObjectId.parse("0");
}

void ParentToObjectAnimator::animateNode(scene::ISceneNode* node, u32 timeMs)
{
    if (!m_enabled || !node)
        return;
    resolveParent(node);
    switch (parentAction) {
    case FOLLOW_OBJECT: followObject(node); break;
    case FOLLOW_RAYCAST: followRaycast(node); break;
    case FOLLOW_CONTROLLER: followController(node); break;
    default: break;
    }
    Animator::animateNode(node, timeMs);
}

void ParentToObjectAnimator::applyPosition(scene::ISceneNode* node, const core::vector3df& target,
                                           const core::vector3df& current) const
{
    setWorldPosition(node, keepExcludedAxes(target, current, m_excludePosition));
}

void ParentToObjectAnimator::applyWorldRotation(scene::ISceneNode* node, const core::vector3df& target,
                                                const core::vector3df& current) const
{
    core::vector3df rotation = target;
    // With X and Z both excluded, mixing single angles could turn the node the wrong way, so the
    // target's heading is used with no pitch or roll. The current rotation plays no part in this
    // case.
    if (m_excludeRotation[0] && m_excludeRotation[2]) {
        rotation = headingOnly(target);
    } else {
        rotation = keepExcludedAxes(target, current, m_excludeRotation);
    }
    setWorldRotation(node, rotation);
}

// Steadies a rotation that looks above the horizon by blending it with a level one of the same
// heading. The steeper the look, the more the level one counts.
core::vector3df ParentToObjectAnimator::uprightRotation(const core::vector3df& rotation)
{
    core::matrix4 turn;
    turn.setRotationDegrees(rotation);
    core::vector3df forward(0.f, 0.f, 1.f);
    turn.rotateVect(forward);
    forward.normalize();
    core::vector3df flat(forward.X, 0.f, forward.Z);
    // The angle is measured from straight up, so 90 is level. The clamp guards acos against a Y
    // slightly above 1 from rounding, which would give NaN. Level or downward views, and those
    // with no usable heading, come back unchanged.
    const f32 angle = std::acos(std::clamp(forward.Y, -1.f, 1.f)) * kRadToDeg;
    if (angle >= 90.f || flat.getLengthSQ() < 1e-12f)
        return rotation;
    const core::vector3df upright = directionToRotation(flat, core::vector3df(0.f, 1.f, 0.f));
    // The weight t is the share of the original rotation. At 45 degrees w is 0.5 and t is 0.75;
    // towards 90 degrees t reaches 1, so the result joins the unchanged case without a jump.
    const f32 w = std::clamp(angle / 90.f, 0.f, 1.f);
    const f32 t = w * (2.f - w);
    core::quaternion result;
    result.slerp(rotationToQuaternion(upright), rotationToQuaternion(rotation), t, 0.00001f);
    return quaternionToRotation(result);
}

void ParentToObjectAnimator::followObject(scene::ISceneNode* node)
{
    // Both current values are taken before anything is written, so the rotation step doesn't see
    // the effect of the position step.
    const core::vector3df currentPosition = node->getAbsolutePosition();
    const core::vector3df currentRotation = node->getAbsoluteTransformation().getRotationDegrees();
    SceneObject* parent = m_currentParent.get();
    if (!parent)
        return;
    const AnimatorServices& services = animatorServices();
    // A dynamic body is moved by the simulation, so following is refused. Disabling the animator
    // also keeps the warning from being logged on every frame.
    if (SceneObject* physics = sceneObjectCast(node, SOT_PHYSICS))
        if (services.isDynamicBody && services.isDynamicBody(physics)) {
            logWithObject("Warning: Disabling ParentAnimator on dynamic object. Only Kinematic objects are allowed "
                          "parent animators.",
                          physics);
            setEnabled(false);
            return;
        }
    if (useParentPosition) {
        core::vector3df target = parent->getAbsolutePosition();
        // The mesh's box centre replaces the parent's origin only if the parent is a physics
        // object with a mesh node; otherwise the origin stands.
        if (useMeshCenterPosition && services.getMeshNode)
            if (SceneObject* physicsParent = sceneObjectCast(parent, SOT_PHYSICS))
                if (scene::ISceneNode* mesh = services.getMeshNode(physicsParent))
                    target = mesh->getTransformedBoundingBox().getCenter();
        applyPosition(node, target, currentPosition);
    }
    if (useParentRotation) {
        core::vector3df target = parent->getAbsoluteTransformation().getRotationDegrees();
        if (keepUpright)
            target = uprightRotation(target);
        applyWorldRotation(node, target, currentRotation);
    }
}

void ParentToObjectAnimator::followController(scene::ISceneNode* node)
{
    const core::vector3df currentPosition = node->getAbsolutePosition();
    const core::vector3df currentRotation = node->getAbsoluteTransformation().getRotationDegrees();
    const AnimatorServices& services = animatorServices();
    core::matrix4 pose;
    // Without motion controllers there is no pose, and the node stays where it is.
    const bool tracked = services.getHandPose && services.getHandPose(parentHand, pose);
    // Done before the tracking test, so impacts are taken and felt even on frames without a pose.
    if (SceneObject* physics = sceneObjectCast(node, SOT_PHYSICS))
        if (services.takeStrongestImpact) {
            const f32 impact = services.takeStrongestImpact(physics);
            if (impact > 0.f && services.rumble) {
                // Both values grow with the impact within limits: 200 gives strength 0.5 and the
                // longest time, 0.25 s, while 30 gives the lowest strength, 0.2, for 0.1 s.
                const f32 strength = std::min(std::max(impact / 400.f, 0.2f), 1.f);
                const f32 seconds = std::min(std::max(impact / 300.f, 0.1f), 0.25f);
                // Hand 1 puts the strength in the second argument and the other hand in the third,
                // so just one side rumbles.
                if (parentHand == 1)
                    services.rumble(0, strength, 0.f, seconds);
                else
                    services.rumble(0, 0.f, strength, seconds);
            }
        }
    if (!tracked)
        return;
    if (useParentPosition)
        applyPosition(node, pose.getTranslation(), currentPosition);
    if (useParentRotation)
        applyWorldRotation(node, pose.getRotationDegrees(), currentRotation);
}

scene::ISceneNodeAnimator* ParentToObjectAnimator::createClone(scene::ISceneNode* node, scene::ISceneManager*)
{
    // The clone is bound to the node passed in, not to the source's, because onEnable acts on
    // m_node. It starts without a resolved parent and looks it up itself.
    auto* copy = new ParentToObjectAnimator(node);
    copyAnimatorAttributes(*this, *copy);
    return copy;
}

scene::ISceneNodeAnimator* createParentToObjectAnimator(scene::ISceneNode* node, scene::ISceneManager*)
{
    return new ParentToObjectAnimator(node);
}
