/*
 * Places a camera's engine node for six ways of filming: standing still, keeping a fixed angle to
 * a target, running along a spline, framing a player against a locked object, mixing child cameras
 * by nearness, and orbiting under player control. createCameraModeHandler() picks the handler, and
 * its update() then moves the node of the camera passed in. The spline mode works in two steps:
 * beginFrame() moves the parameter along the path and update() turns that parameter into a
 * position. Object lock and blend volume write a desired position on the camera and share one
 * easing helper. Several modes behave differently, or do nothing, while runState().runtimeActive
 * is false.
 */
#include "camera/CameraModes.h"

#include "camera/CameraManager.h"
#include "camera/CameraObject.h"
#include "camera/CameraPoints.h"
#include "camera/CameraServices.h"
#include "camera/CameraUtil.h"
#include "core/RunState.h"
#include "core/attributes/AttributeSet.h"
#include "core/util/TransformUtils.h"
#include "input/InputActionMap.h"
#include "input/InputManager.h"
#include "input/devices/MouseDevice.h"

#include <IAttributes.h>
#include <ICameraSceneNode.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>
#include <quaternion.h>

#include <algorithm>
#include <cmath>

using namespace irr;
using namespace camera_util;

// The index of a name is the value that m_evaluation holds, so the order must match the evaluation
// constants. The closing null ends the list for the attribute reader and writer.
const c8* const splineEvaluationLiterals[] = {"Player", "Player + Object Average", "Player, Object Max", "Object",
                                              nullptr};

namespace {

// The points of a type below a camera whose nearest camera (the point itself included) is it,
// in scene order.
template <typename Point>
void collectPoints(scene::ISceneNode* node, CameraObject* camera, s32 type, std::vector<Point*>& out)
{
    for (scene::ISceneNode* child : node->getChildren()) {
        // The walk also goes below nested cameras, so the owner test is what keeps their points
        // out. The cast relies on the caller passing the type constant that belongs to Point.
        if (SceneObject* object = sceneObjectCast(child, type); object && findOwningCamera(child) == camera)
            out.push_back(static_cast<Point*>(object));
        // A node is tested before its children, which gives the scene order that pairing by index
        // depends on.
        collectPoints(child, camera, type, out);
    }
}

void collectChildCameras(scene::ISceneNode* node, CameraObject* camera, std::vector<CameraObject*>& out)
{
    for (scene::ISceneNode* child : node->getChildren()) {
        // The owner search starts at the parent, because a search from the child camera itself
        // could find that camera. Cameras nested below another child camera are left to that one.
        if (SceneObject* object = sceneObjectCast(child, SOT_CAMERA);
            object && object != camera && findOwningCamera(child->getParent()) == camera)
            out.push_back(static_cast<CameraObject*>(object));
        collectChildCameras(child, camera, out);
    }
}

// A usable list has at least two points, starts at exactly 0, ends at exactly 1 and does not step
// back in time. Times 0, 0.5, 0.5, 1 pass; 0, 0.7, 0.5, 1 do not.
template <typename Point>
bool pointsValid(const std::vector<Point*>& points)
{
    if (points.size() < 2 || points.front()->getTime() != 0.0f || points.back()->getTime() != 1.0f)
        return false;
    for (std::size_t i = 0; i + 1 < points.size(); ++i)
        if (points[i]->getTime() > points[i + 1]->getTime())
            return false;
    return true;
}

// Inner points get half the vector between their neighbours. With four or more points the ends are
// extrapolated so that the end tangent and its neighbour's average to the step between them;
// shorter lists get zero end tangents. For points at 0, 2, 6 and 8 on a line the first tangent is
// 1.5 * 2 - 0.5 * 4 = 1, the second 3, and their average 2 is the first step.
template <typename Point>
void setTangents(const std::vector<Point*>& points)
{
    const std::size_t n = points.size();
    auto p = [&points](std::size_t i) { return points[i]->getAbsolutePosition(); };
    for (std::size_t i = 0; i < n; ++i) {
        if (i == 0 || i == n - 1) {
            if (n < 4)
                points[i]->setTangent(core::vector3df());
            else if (i == 0)
                points[i]->setTangent((p(1) - p(0)) * 1.5f - (p(2) - p(1)) * 0.5f);
            else
                points[i]->setTangent((p(n - 1) - p(n - 2)) * 1.5f - (p(n - 2) - p(n - 3)) * 0.5f);
        } else {
            points[i]->setTangent((p(i + 1) - p(i - 1)) * 0.5f);
        }
    }
}

// The segment of a parameter: the index before the first point whose time is not below t,
// and the position s within it. False when t lies above every time.
template <typename Point>
bool findSegment(const std::vector<Point*>& points, f32 t, std::size_t& index, f32& s)
{
    // Starting at 1 puts a t below the first time into the first segment, where s clamps to 0.
    // With times 0, 0.5, 1, a t of 0.75 gives index 1 and s 0.5, while exactly 0.5 gives index 0
    // and s 1.
    std::size_t next = 1;
    while (next < points.size() && t > points[next]->getTime())
        ++next;
    // index and s stay unset here, so callers must test the result before using them.
    if (next >= points.size())
        return false;
    index = next - 1;
    const f32 span = points[next]->getTime() - points[index]->getTime();
    // A span of 0 can occur only in the first segment, when the first two points share a time; s
    // then stays 0 instead of dividing by zero.
    s = span != 0.0f ? core::clamp((t - points[index]->getTime()) / span, 0.0f, 1.0f) : 0.0f;
    return true;
}

// The position at t along the points: the origin for none or past the last time, the one
// point's own position, else segmentAt(index, s) within the segment of t.
template <typename Point, typename SegmentAt>
core::vector3df positionAlong(const std::vector<Point*>& points, f32 t, SegmentAt segmentAt)
{
    if (points.empty())
        return {};
    if (points.size() == 1)
        return points.front()->getAbsolutePosition();
    std::size_t i;
    f32 s;
    if (!findSegment(points, t, i, s))
        return {};
    return segmentAt(i, s);
}

// The cubic Hermite weights at s: h00 and h01 for the two end positions, h10 and h11 for the two
// end tangents. At 0 only h00 counts and at 1 only h01; at 0.5 they are 0.5, 0.5, 0.125 and
// -0.125.
struct Hermite
{
    f32 h00, h01, h10, h11;
    explicit Hermite(f32 s)
    {
        const f32 s2 = s * s, s3 = s2 * s;
        h01 = 3.0f * s2 - 2.0f * s3;
        // Derived from h01 so that the two position weights add up to one.
        h00 = 1.0f - h01;
        h10 = s3 - 2.0f * s2 + s;
        h11 = s3 - s2;
    }
};

// Null while player 0 has no manager, so callers have to test it.
CameraManager* playerManager() { return CameraManager::forPlayer(0); }

// The modes that aim at a desired position ease the camera a damped step toward it per frame.
void easeTowardDesired(CameraObject* camera)
{
    const core::vector3df& desired = camera->desiredPosition();
    core::vector3df& current = camera->currentPosition();
    // Each call covers a share of the gap that is left: at a rate of 0.2, a gap of 10 shrinks by
    // 2, then by 1.6. The current position advances even without a node, so a node that appears
    // later picks it up from there.
    current += (desired - current) * camera->getFiveRate();
    if (scene::ICameraSceneNode* node = camera->getCameraNode()) {
        node->setPosition(current);
        node->updateAbsolutePosition();
    }
}

// The debug views draw unlit thick lines in world space.
void beginDebugLines(video::IVideoDriver* driver)
{
    video::SMaterial material;
    material.Lighting = false;
    material.Thickness = 3.0f;
    driver->setMaterial(material);
    // The points handed to the lines are absolute, so a world matrix left from an earlier draw
    // would shift them.
    driver->setTransform(video::ETS_WORLD, core::IdentityMatrix);
}

} // namespace

// A mode without a case of its own gets the stationary handler, so the result is not null. The
// caller owns it.
std::unique_ptr<CameraModeHandler> createCameraModeHandler(CameraMode mode, CameraObject* camera)
{
    switch (mode) {
    case CM_FIXED_ANGLE: return std::make_unique<FixedAngleCameraMode>(camera);
    case CM_SPLINE: return std::make_unique<SplineCameraMode>(camera);
    case CM_OBJECT_LOCK: return std::make_unique<ObjectLockCameraMode>(camera);
    case CM_BLEND_VOLUME: return std::make_unique<BlendVolumeCameraMode>(camera);
    case CM_THIRD_PERSON: return std::make_unique<ThirdPersonCameraMode>(camera);
    default: return std::make_unique<StationaryCameraMode>(camera);
    }
}

// Angles are in degrees and the result has the length of distance. For distance 5, yaw 0 and pitch
// 0 give (5, 0, 0), yaw 90 gives (0, 0, -5), and pitch 90 gives (0, 5, 0) whatever the yaw.
core::vector3df orbitOffset(float distance, float yaw, float pitch)
{
    const f32 p = pitch * core::DEGTORAD, y = -yaw * core::DEGTORAD;
    return core::vector3df(distance * std::cos(p) * std::cos(y), distance * std::sin(p),
                           distance * std::cos(p) * std::sin(y));
}

// Perpendicular to orbitOffset() for the same angles. Pitch 0 gives (0, 1, 0); pitch 90 with yaw 0
// gives (-1, 0, 0), so the view keeps a usable up vector straight above the target, where the
// world's up would be parallel to the line of sight.
core::vector3df orbitUpVector(float yaw, float pitch)
{
    const f32 p = pitch * core::DEGTORAD, y = (180.0f - yaw) * core::DEGTORAD;
    return core::vector3df(std::sin(p) * std::cos(y), std::cos(p), std::sin(p) * std::sin(y));
}

// ---- Stationary

void StationaryCameraMode::update(CameraObject* camera)
{
    // The object's absolute position has to be refreshed before it is copied, or the node would
    // trail behind a camera that has just been moved.
    camera->updateAbsolutePosition();
    if (scene::ICameraSceneNode* node = camera->getCameraNode()) {
        node->setPosition(camera->getAbsolutePosition());
        node->updateAbsolutePosition();
    }
}

bool StationaryCameraMode::updatesTargetFirst() const { return !runState().runtimeActive; }

// ---- FixedAngle

void FixedAngleCameraMode::update(CameraObject* camera)
{
    // The view direction comes from the camera object's rotation, and the node is set back from
    // the target along it. With one player the distance is the camera's own; with more it grows
    // until they fit.
    scene::ICameraSceneNode* node = camera->getCameraNode();
    if (node) {
        if (!runState().runtimeActive) {
            node->setPosition(camera->getAbsolutePosition());
        } else {
            const core::vector3df d = forwardOf(camera->getAbsoluteRotation());
            CameraManager* manager = playerManager();
            const int players = cameraPlayerCount();
            if (players <= 1 || !manager) {
                node->setPosition(camera->getTargetPosition() - d * camera->getDistance());
            } else {
                m_requiredDistance = camera->getDistance();
                // Players are measured from the target goal along the axes of the current view:
                // sideways and upward for the spread, forward for the depth.
                const core::vector3df goal = camera->getTargetGoal();
                const core::vector3df right = manager->getRightFlat();
                const core::vector3df up = manager->getUpVector();
                const core::vector3df forward = manager->getForwardFlat();
                f32 spread = 0.0f, ahead = 0.0f;
                for (int i = 0; i < players; ++i) {
                    const core::vector3df rel = cameraPlayer(i)->getAbsolutePosition() - goal;
                    // Height counts double: a player 3 units above the goal asks for as much room
                    // as one 6 units to the side.
                    spread = std::max(spread, std::max(std::fabs(static_cast<f32>(rel.dotProduct(right))),
                                                       2.0f * std::fabs(static_cast<f32>(rel.dotProduct(up)))));
                    const f32 along = static_cast<f32>(rel.dotProduct(forward));
                    // Only players ahead of the goal add depth, with a margin of a fifth: 5 units
                    // ahead count as 6. Those behind it are ignored here.
                    if (along > 0.0f)
                        ahead = std::max(ahead, 1.2f * along);
                }
                const f32 halfFov = std::tan(node->getFOV() * 0.5f);
                // The distance at which the spread fits the view. A spread of 8, an aspect ratio
                // of 1.6 and a half-angle tangent of 0.5 give 16 / 1.6 / 0.5 = 20. A tangent of 0
                // gives no demand instead of a division by zero.
                const f32 fit = halfFov > 0.0f ? 2.0f * spread / getScreenAspectRatio() / halfFov : 0.0f;
                m_requiredDistance = std::max(camera->getDistance(), fit);
                // The result is the largest of the camera's distance, the fit, and the depth added
                // to the camera's distance. With distance 10, fit 20 and depth 6 it stays 20,
                // since 16 is less.
                if (ahead + camera->getDistance() > m_requiredDistance)
                    m_requiredDistance = ahead + camera->getDistance();
                // The camera comes closer ten times slower than it backs off.
                const f32 speed = camera->getDampingSpeed() * (m_currentDistance > m_requiredDistance ? 0.1f : 1.0f);
                // The clamp to 1 keeps a long frame from overshooting. A frame of 0.02 s at speed
                // 1 closes a tenth of the gap when backing off and a hundredth when coming closer.
                const f32 rate = core::clamp(frameDelta() * 5.0f * speed, 0.0f, 1.0f);
                m_currentDistance += (m_requiredDistance - m_currentDistance) * rate;
                node->setPosition(camera->getTargetPosition() - d * m_currentDistance);
            }
        }
        node->updateAbsolutePosition();
    }
    // This mode works back from a target, so the default target mode is replaced by the player.
    // That happens without a node and outside the running game too.
    if (camera->getCameraTargetMode() == CTM_DEFAULT)
        camera->setCameraTargetModeValue(CTM_PLAYER);
}

// ---- Spline

void SplineCameraMode::gather()
{
    // Collects both lists afresh, so points added, moved or removed since the last call are taken
    // into account. Absolute positions are refreshed before the tangents, which are built from
    // them; if either list is invalid, the points keep the tangents they had.
    m_pathPoints.clear();
    m_splinePoints.clear();
    collectPoints(m_camera, m_camera, SOT_CAMERA_PATH, m_pathPoints);
    collectPoints(m_camera, m_camera, SOT_CAMERA_SPLINE, m_splinePoints);
    for (CameraPathObject* point : m_pathPoints)
        point->updateAbsolutePosition();
    for (CameraSplineObject* point : m_splinePoints)
        point->updateAbsolutePosition();
    m_valid = pointsValid(m_pathPoints) && pointsValid(m_splinePoints);
    if (m_valid) {
        setTangents(m_pathPoints);
        setTangents(m_splinePoints);
    }
}

void SplineCameraMode::retime()
{
    // Gives the inner path points times in proportion to their arc length, so that equal steps of
    // the parameter cover about equal distances. It first spaces the times evenly, samples the
    // curve, then turns the measured lengths into times: a point 30 units into a path of 100 gets
    // 0.3. The times are written to the point objects themselves. With fewer than two points the
    // samples and the length stay as they were.
    if (m_pathPoints.size() < 2)
        return;
    const std::size_t count = m_pathPoints.size();
    // Even times give the segments about the same number of samples, whatever times the points had
    // before. Five points get 0.25, 0.5 and 0.75 between the ends.
    for (std::size_t i = 1; i + 1 < count; ++i)
        m_pathPoints[i]->setTime(static_cast<f32>(i) / static_cast<f32>(count - 1));
    gather();
    f32 total = 0.0f;
    core::vector3df previous = m_pathPoints.front()->getAbsolutePosition();
    for (int i = 0; i < SampleCount; ++i) {
        // For the last sample this is exactly 1, so findSegment() still finds the last segment
        // when the last point's time is 1.
        const f32 a = static_cast<f32>(i) / static_cast<f32>(SampleCount - 1);
        m_pathSamples[i] = evaluatePath(a);
        total += static_cast<f32>(m_pathSamples[i].getDistanceFrom(previous));
        previous = m_pathSamples[i];
        // Points still ahead of the sample have their length overwritten again and again; the
        // value that remains is the length at the last sample before the point.
        for (std::size_t k = 1; k + 1 < count; ++k)
            if (m_pathPoints[k]->getTime() > a)
                m_pathPoints[k]->setArcLength(total);
    }
    // The ends are set to the exact constants because pointsValid() compares them without
    // tolerance.
    m_pathPoints.front()->setTime(0.0f);
    // A path without length gives its inner points time 0, which avoids the division and keeps the
    // times in order.
    for (std::size_t k = 1; k + 1 < count; ++k)
        m_pathPoints[k]->setTime(total > 0.0f ? m_pathPoints[k]->getArcLength() / total : 0.0f);
    m_pathPoints.back()->setTime(1.0f);
    // The times have changed, so validity has to be worked out again.
    gather();
    m_pathLength = 0.0f;
    // The sum of the straight pieces between samples, so at most the length of the curve.
    // beginFrame() uses it to convert between world units and the parameter.
    for (int i = 1; i < SampleCount; ++i)
        m_pathLength += static_cast<f32>(m_pathSamples[i].getDistanceFrom(m_pathSamples[i - 1]));
}

void SplineCameraMode::rebuild()
{
    // retime() works on the lists that gather() fills, so the order matters. beginFrame() calls
    // this only while the game is not running; in game it just gathers, and the samples and length
    // of the last rebuild stay in use.
    gather();
    retime();
}

core::vector3df SplineCameraMode::evaluatePath(float t) const
{
    return positionAlong(m_pathPoints, t, [this](std::size_t i, f32 s) {
        // s runs from 0 to 1 in each segment whatever its share of time, so the tangents are used
        // without scaling.
        const Hermite h(s);
        return m_pathPoints[i]->getAbsolutePosition() * h.h00 + m_pathPoints[i + 1]->getAbsolutePosition() * h.h01
               + m_pathPoints[i]->getTangent() * h.h10 + m_pathPoints[i + 1]->getTangent() * h.h11;
    });
}

core::vector3df SplineCameraMode::evaluateSpline(float t) const
{
    return positionAlong(m_splinePoints, t, [this](std::size_t i, f32 s) {
        const core::vector3df p0 = m_splinePoints[i]->getAbsolutePosition();
        const core::vector3df p1 = m_splinePoints[i + 1]->getAbsolutePosition();
        // Two points make a straight line at even speed. The Hermite form would ease in and out
        // here: at s 0.25 it would have covered only about 0.16 of the way.
        if (m_splinePoints.size() == 2)
            return p0 + (p1 - p0) * s;
        // Two points in one place hold the camera still; their tangents would otherwise swing it
        // out and back.
        if (p0.equals(p1, 0.000001f))
            return p0;
        const Hermite h(s);
        return p0 * h.h00 + p1 * h.h01 + m_splinePoints[i]->getTangent() * h.h10
               + m_splinePoints[i + 1]->getTangent() * h.h11;
    });
}

core::vector3df SplineCameraMode::splineRotation(float t) const
{
    if (m_splinePoints.empty())
        return {};
    if (m_splinePoints.size() == 1)
        return m_splinePoints.front()->getAbsoluteRotation();
    std::size_t i;
    f32 s;
    // Past the last time the last rotation holds, unlike the positions, which fall back to the
    // origin.
    if (!findSegment(m_splinePoints, t, i, s))
        return m_splinePoints.back()->getAbsoluteRotation();
    const core::quaternion a = rotationToQuaternion(m_splinePoints[i]->getAbsoluteRotation());
    const core::quaternion b = rotationToQuaternion(m_splinePoints[i + 1]->getAbsoluteRotation());
    core::quaternion q;
    // Turning through quaternions takes the short way round: from 350 to 10 degrees the view
    // passes 0, not 180. Below the threshold of 0.05 the two rotations are mixed linearly.
    q.slerp(a, b, s, 0.05f);
    return quaternionToRotation(q);
}

float SplineCameraMode::closestParameter(const core::vector3df& x) const
{
    // Finds where along the path a world position lies, from 0 to 1. Two points are solved by
    // projection onto the line; longer paths take the nearest stored sample and refine towards one
    // of its neighbours. The samples must have been filled by retime() before.
    if (m_pathPoints.size() < 2)
        return 0.0f;
    if (m_pathPoints.size() == 2) {
        const core::vector3df p0 = m_pathPoints[0]->getAbsolutePosition();
        const core::vector3df segment = m_pathPoints[1]->getAbsolutePosition() - p0;
        const f32 lengthSq = static_cast<f32>(segment.getLengthSQ());
        // Two points in the same place give no direction to project on and would divide by zero.
        if (lengthSq <= 0.0f)
            return 0.0f;
        // For a line from 0 to 10 on X and a position at X 4, this is 40 / 100 = 0.4. Positions
        // beyond either end are held at 0 or 1.
        const f32 t = static_cast<f32>((x - p0).dotProduct(segment)) / lengthSq;
        return t <= 0.0f ? 0.0f : std::min(t, 1.0f);
    }
    int k = 0;
    f32 best = static_cast<f32>(m_pathSamples[0].getDistanceFromSQ(x));
    for (int i = 1; i < SampleCount; ++i) {
        const f32 d = static_cast<f32>(m_pathSamples[i].getDistanceFromSQ(x));
        // The strict comparison lets the earlier sample win a tie, as where a path crosses itself.
        if (d < best) {
            best = d;
            k = i;
        }
    }
    // Returning at both end samples also keeps k - 1 and k + 1 below within the array.
    if (k == 0)
        return 0.0f;
    if (k == SampleCount - 1)
        return 1.0f;
    const f32 step = 1.0f / static_cast<f32>(SampleCount - 1);
    // The side of the nearest sample on which the position lies decides which neighbour to refine
    // towards.
    const bool forward = (x - m_pathSamples[k]).dotProduct(m_pathSamples[k + 1] - m_pathSamples[k]) > 0.0f;
    const int j = forward ? k + 1 : k - 1;
    const core::vector3df segment = m_pathSamples[j] - m_pathSamples[k];
    const f32 length = static_cast<f32>(segment.getLength());
    f32 f = 0.0f;
    // The dot product is divided by the length twice: once for the distance along the piece, once
    // more for its fraction. On a piece of length 2, a position 0.5 along gives 1 / 2 / 2 = 0.25,
    // a quarter of a step away from sample k.
    if (length > 0.0f)
        f = std::min(std::fabs(static_cast<f32>((x - m_pathSamples[k]).dotProduct(segment))) / length / length, 1.0f);
    const f32 at = static_cast<f32>(k) * step;
    return (1.0f - f) * at + f * (at + (forward ? step : -step));
}

float SplineCameraMode::distanceAt(float u) const
{
    // Path and spline points are paired by index, so unequal counts have no distance to offer and
    // a fixed 10 is used, as it is for a u past the last path time.
    if (m_pathPoints.empty() || m_pathPoints.size() != m_splinePoints.size())
        return 10.0f;
    if (m_pathPoints.size() == 1)
        return static_cast<f32>(
            m_splinePoints[0]->getAbsolutePosition().getDistanceFrom(m_pathPoints[0]->getAbsolutePosition()));
    std::size_t i;
    f32 s;
    if (!findSegment(m_pathPoints, u, i, s))
        return 10.0f;
    auto d = [this](std::size_t k) {
        return static_cast<f32>(
            m_splinePoints[k]->getAbsolutePosition().getDistanceFrom(m_pathPoints[k]->getAbsolutePosition()));
    };
    const Hermite h(s);
    // Blends the distances of the two neighbouring pairs with the same weights as the curves,
    // using the lengths of the spline tangents. Halfway between distances 4 and 8, with equal
    // tangent lengths, the tangent terms cancel and the result is 6.
    return (1.0f - h.h01) * d(i) + h.h01 * d(i + 1)
           + h.h10 * static_cast<f32>(m_splinePoints[i]->getTangent().getLength())
           + h.h11 * static_cast<f32>(m_splinePoints[i + 1]->getTangent().getLength());
}

float SplineCameraMode::evaluationTarget()
{
    // Chooses the path parameter the camera should head for. Where the evaluation needs the object
    // and it is missing, the player alone decides; without a player its position counts as the
    // origin.
    SceneObject* player = cameraPlayer(0);
    SceneObject* object = m_evalObject.get();
    const core::vector3df playerPosition = player ? player->getAbsolutePosition() : core::vector3df();
    switch (m_evaluation) {
    case PlayerObjectAverage:
        if (object) {
            // The two positions are mixed before the path is searched. Without a player the object
            // takes its place, so the ratio has no effect.
            const core::vector3df from = player ? playerPosition : object->getAbsolutePosition();
            return closestParameter(from * (1.0f - m_evalRatio) + object->getAbsolutePosition() * m_evalRatio);
        }
        return closestParameter(playerPosition);
    case PlayerObjectMax: {
        const f32 r = closestParameter(playerPosition);
        if (!object)
            return r;
        // Here the parameters are mixed, not the positions, and the result is not allowed to fall
        // behind the player's own. With ratio 0.5 and the player at 0.4, an object at 0.8 gives
        // 0.6, while one at 0.2 would give 0.3 and is raised to 0.4.
        const f32 e = core::clamp(closestParameter(object->getAbsolutePosition()) + m_evalOffset, 0.0f, 1.0f);
        return std::max(m_evalRatio * e + (1.0f - m_evalRatio) * r, r);
    }
    case Object: return closestParameter(object ? object->getAbsolutePosition() : playerPosition);
    default: return closestParameter(playerPosition);
    }
}

void SplineCameraMode::beginFrame()
{
    // Tried again on each call while the handle is empty, so an object that appears later is still
    // found.
    if (namesSomething(m_evalObjectRef) && !m_evalObject.get())
        m_evalObject.set(m_camera->resolveReference(m_evalObjectRef, 0));
    // Outside the running game the points may be edited at any time, so the path is retimed here
    // and the parameter stays where it is.
    if (!runState().runtimeActive) {
        rebuild();
        return;
    }
    gather();
    // Dividing by the length makes the damping act in world units: damping 20 on a path of 100
    // gives 0.2, so a longer path takes smaller parameter steps. Lengths up to 1 use the plain
    // rate of 1.
    const f32 rate = m_pathLength > 1.0f ? m_damping / m_pathLength : 1.0f;
    m_goalParameter = evaluationTarget();
    CameraManager* manager = playerManager();
    // During a blend with TransitionUseEndpoints set, the parameter is held still, though the goal
    // has been brought up to date.
    if (!(manager && manager->isBlending() && m_transitionUseEndpoints)) {
        const f32 dt = frameDelta();
        if (m_pathLength > 0.0f) {
            // Three world units expressed as a negative parameter: -0.05 on a path of 60. The lag
            // offset stays between this and 0.
            const f32 limit = -3.0f / m_pathLength;
            // The step grows with the offset, from the normal speed at 0 to twice that at the
            // limit.
            const f32 speed = m_camera->getDampingSpeed() * (1.0f + m_lagOffset / limit);
            const f32 f = core::clamp(core::clamp(dt * 5.0f * speed, 0.0f, 1.0f) * rate, 0.0f, 1.0f);
            const f32 delta = (m_goalParameter - m_currentParameter) * f;
            // Moving back along the path pushes the offset towards the limit and moving forward
            // brings it back to 0. update() adds it to the parameter, so on the way back the view
            // runs up to three units ahead of it.
            m_lagOffset = core::clamp(m_lagOffset + delta, limit, 0.0f);
            // Near the start the offset may reach back by at most half the parameter: at 0.04 it
            // is held at -0.02 or above.
            if (m_currentParameter / 2.0f < 3.0f / m_pathLength)
                m_lagOffset = std::max(m_lagOffset, -std::max(0.0f, m_currentParameter / 2.0f));
            m_currentParameter = core::clamp(m_currentParameter + delta, 0.0f, 1.0f);
        } else {
            // A path without length has nothing to lag along.
            m_lagOffset = 0.0f;
            const f32 f = core::clamp(dt * 5.0f * m_camera->getDampingSpeed() * rate, 0.0f, 1.0f);
            m_currentParameter =
                core::clamp(m_currentParameter + (m_goalParameter - m_currentParameter) * f, 0.0f, 1.0f);
        }
    }
    // Coming last, this also overrides the hold during a blend. The lag offset is left as it is.
    if (m_camera->getDisableDamping())
        m_currentParameter = m_goalParameter;
}

void SplineCameraMode::update(CameraObject* camera)
{
    if (!runState().runtimeActive)
        return;
    scene::ICameraSceneNode* node = camera->getCameraNode();
    if (!node)
        return;
    // A sum slightly below 0 does no harm, since findSegment() clamps it to the start.
    const f32 u = m_currentParameter + m_lagOffset;
    if (!m_useAsFixedAngle) {
        node->setPosition(evaluateSpline(u));
    } else {
        const core::vector3df dir = normalised(forwardOf(splineRotation(u)));
        // The position is worked back from the node's target, so the target must be set before
        // this runs. The rotation at u gives the direction, and the gap between the paired points
        // gives the distance.
        node->setPosition(node->getTarget() - dir * distanceAt(u));
    }
    node->updateAbsolutePosition();
}

void SplineCameraMode::reset()
{
    // Jumps to the goal that the last beginFrame() worked out; no new goal is evaluated here.
    m_currentParameter = m_goalParameter;
    m_lagOffset = 0.0f;
}

void SplineCameraMode::renderDebug()
{
    // Gathers for itself, so the drawing does not depend on beginFrame() having run.
    gather();
    scene::ISceneManager* smgr = m_camera->getSceneManager();
    video::IVideoDriver* driver = smgr ? smgr->getVideoDriver() : nullptr;
    if (!m_valid || !driver)
        return;
    beginDebugLines(driver);
    // Both curves are drawn as 100 short lines, the spline in white and the path in yellow.
    for (int i = 0; i < 100; ++i) {
        const f32 a = static_cast<f32>(i) * 0.01f, b = a + 0.01f;
        driver->draw3DLine(evaluateSpline(a), evaluateSpline(b), video::SColor(255, 255, 255, 255));
        driver->draw3DLine(evaluatePath(a), evaluatePath(b), video::SColor(255, 255, 255, 0));
    }
    // A cyan line joins a spline point to the place on the path with the same time, which shows
    // how the two curves run together.
    for (CameraSplineObject* point : m_splinePoints)
        driver->draw3DLine(point->getAbsolutePosition(), evaluatePath(point->getTime()),
                           video::SColor(255, 0, 255, 255));
}

void SplineCameraMode::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions*) const
{
    out->addFloat("SplineDamping", m_damping);
    out->addBool("TransitionUseEndpoints", m_transitionUseEndpoints);
    out->addEnum("SplineEvaluation", m_evaluation, splineEvaluationLiterals);
    // The attributes from here on are written only under conditions. The reader skips what is
    // absent and keeps the value it has.
    if (m_camera->getCameraTargetMode() != CTM_DEFAULT)
        out->addBool("UseAsFixedAngle", m_useAsFixedAngle);
    if (m_evaluation != Player)
        writeIds(out, "SplineEvalObjectID", m_evalObjectRef.getText());
    // The Object evaluation does not use the ratio, and only the Max evaluation uses the offset.
    if (m_evaluation != Object)
        out->addFloat("SplineEvalRatio", m_evalRatio);
    if (m_evaluation == PlayerObjectMax)
        out->addFloat("SplineEvalOffset", m_evalOffset);
}

void SplineCameraMode::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions*)
{
    // The rebuild depends on the child points alone, so none of the values read below need to be
    // in place first.
    if (!runState().runtimeActive)
        rebuild();
    if (in->existsAttribute("SplineDamping"))
        m_damping = in->getAttributeAsFloat("SplineDamping");
    if (in->existsAttribute("TransitionUseEndpoints"))
        m_transitionUseEndpoints = in->getAttributeAsBool("TransitionUseEndpoints");
    if (in->existsAttribute("SplineEvaluation")) {
        const s32 value = in->getAttributeAsEnumeration("SplineEvaluation", splineEvaluationLiterals);
        // A name that is not in the list comes back as -1 and falls back to Player.
        m_evaluation = value >= Player && value <= Object ? value : Player;
    }
    if (in->existsAttribute("UseAsFixedAngle"))
        m_useAsFixedAngle = in->getAttributeAsBool("UseAsFixedAngle");
    if (in->existsAttribute("SplineEvalObjectID"))
        m_evalObjectRef.parse(in->getAttributeAsString("SplineEvalObjectID").c_str());
    if (in->existsAttribute("SplineEvalRatio"))
        m_evalRatio = in->getAttributeAsFloat("SplineEvalRatio");
    if (in->existsAttribute("SplineEvalOffset"))
        m_evalOffset = in->getAttributeAsFloat("SplineEvalOffset");
}

// ---- Object Lock

void ObjectLockCameraMode::update(CameraObject* camera)
{
    // Puts the camera behind the player on the level line from the locked object, so that both lie
    // ahead of it. The named player is looked up on each update, and player 0 stands in when the
    // lookup finds nothing.
    if (namesSomething(m_playerObjectRef)) {
        m_playerObject.set(camera->resolveReference(m_playerObjectRef, 0));
        // In game a reference that leads nowhere is replaced by "0". Outside the game its text is
        // kept, because serializeAttributes() writes that text out.
        if (!m_playerObject.get() && runState().runtimeActive)
            m_playerObjectRef.parse("0");
    }
    SceneObject* player = m_playerObject.get() ? m_playerObject.get() : cameraPlayer(0);
    if (!player)
        return;
    const core::vector3df p = player->getAbsolutePosition();
    SceneObject* locked = namesSomething(m_lockObjectRef) ? camera->resolveReference(m_lockObjectRef, 0) : nullptr;
    // With no locked object the origin takes its place.
    const core::vector3df o = locked ? locked->getAbsolutePosition() : core::vector3df();
    // Height is left out, so an object far above or below the player does not tilt the line or
    // shorten the distance.
    const core::vector3df dir = normalised(core::vector3df(o.X - p.X, 0, o.Z - p.Z));
    core::quaternion turn;
    // Turns the Z axis onto the line to the object, so that the shoulder offset's X moves the
    // camera sideways as seen along that line.
    turn.rotationFromTo(core::vector3df(0, 0, 1), dir);
    const core::vector3df& shoulder = camera->getShoulderOffset();
    const core::vector3df side = turn * core::vector3df(shoulder.X, 0, 0);
    core::vector3df& desired = camera->desiredPosition();
    // With the player at the origin, the object at Z 10, distance 4 and a shoulder Z of 1, the
    // camera wants to stand at Z -5.
    const core::vector3df flat = p + side - dir * (camera->getDistance() + shoulder.Z);
    desired.X = flat.X;
    desired.Z = flat.Z;
    // Height follows either the player or the locked object; following the object keeps the camera
    // level while the player jumps.
    desired.Y = (m_followPlayerBodyY ? p.Y : o.Y) + m_height + shoulder.Y;
    easeTowardDesired(camera);
}

void ObjectLockCameraMode::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions*) const
{
    out->addFloat("ObjectLockHeight", m_height);
    out->addBool("FollowPlayerBodyY", m_followPlayerBodyY);
    writeIds(out, "ObjectLockID", m_lockObjectRef.getText());
    writeIds(out, "PlayerObjectID", m_playerObjectRef.getText());
    // The damping speed belongs to the camera, not to this mode; it is read from there and put
    // back there on loading.
    out->addFloat("DampingSpeed", m_camera->getDampingSpeed());
}

void ObjectLockCameraMode::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions*)
{
    if (in->existsAttribute("ObjectLockHeight"))
        m_height = in->getAttributeAsFloat("ObjectLockHeight");
    if (in->existsAttribute("FollowPlayerBodyY"))
        m_followPlayerBodyY = in->getAttributeAsBool("FollowPlayerBodyY");
    if (in->existsAttribute("ObjectLockID"))
        m_lockObjectRef.parse(in->getAttributeAsString("ObjectLockID").c_str());
    if (in->existsAttribute("PlayerObjectID"))
        m_playerObjectRef.parse(in->getAttributeAsString("PlayerObjectID").c_str());
    if (in->existsAttribute("DampingSpeed"))
        m_camera->setDampingSpeed(in->getAttributeAsFloat("DampingSpeed"));
}

// ---- Blend Volume

void BlendVolumeCameraMode::collect()
{
    // Camera and point are paired by index, the first camera with the first point and so on, both
    // in scene order. Reordering nodes below the volume therefore changes the pairs.
    m_childCameras.clear();
    m_childPoints.clear();
    collectChildCameras(m_camera, m_camera, m_childCameras);
    collectPoints(m_camera, m_camera, SOT_CAMERA_PATH, m_childPoints);
}

void BlendVolumeCameraMode::update(CameraObject* camera)
{
    SceneObject* player = cameraPlayer(0);
    if (!player)
        return;
    collect();
    // Without a point for each camera there are no pairs to weigh, so the node and the last
    // weights stay as they are.
    if (m_childCameras.size() != m_childPoints.size() || m_childCameras.empty())
        return;
    const core::vector3df at = player->getAbsolutePosition();
    m_sorted.clear();
    for (std::size_t i = 0; i < m_childPoints.size(); ++i)
        m_sorted.emplace_back(m_childCameras[i],
                              static_cast<f32>(m_childPoints[i]->getAbsolutePosition().getDistanceFromSQ(at)));
    // The stable sort keeps cameras at equal distance in scene order, so the result does not
    // depend on the sorting.
    std::stable_sort(m_sorted.begin(), m_sorted.end(),
                     [](const auto& a, const auto& b) { return a.second < b.second; });
    const f32 nearest = m_sorted.front().second;
    std::vector<f32> weights(m_sorted.size(), 0.0f);
    f32 sum = 0.0f;
    if (nearest <= 0.0f) {
        // Standing on a point: that camera alone.
        weights[0] = 1.0f;
        sum = 1.0f;
    } else {
        for (std::size_t i = 0; i < m_sorted.size(); ++i) {
            // Weights fall with the square of the distance, scaled so that the nearest camera
            // keeps its own blend weight. Squared distances 4 and 16 with blend weights of 1 give
            // 1 and 0.25, which become 0.8 and 0.2 once divided by their sum.
            weights[i] = m_sorted[i].first->getBlendWeight() * nearest / m_sorted[i].second;
            sum += weights[i];
        }
    }
    // Reached when the blend weights add up to nothing; dividing by the sum would spoil the
    // position.
    if (sum <= 0.0f)
        return;
    core::vector3df desired, target;
    m_weights.assign(m_childCameras.size(), 0.0f);
    for (std::size_t i = 0; i < m_sorted.size(); ++i) {
        const f32 w = weights[i] / sum;
        scene::ICameraSceneNode* node = m_sorted[i].first->getCameraNode();
        if (!node)
            continue;
        desired += node->getAbsolutePosition() * w;
        target += node->getTarget() * w;
        // The loop runs in order of distance, but m_weights is kept in the order of
        // m_childCameras, so the index has to be looked up.
        const auto index =
            std::find(m_childCameras.begin(), m_childCameras.end(), m_sorted[i].first) - m_childCameras.begin();
        m_weights[static_cast<std::size_t>(index)] = w;
    }
    camera->desiredPosition() = desired;
    // The target is taken over at once, while the position below is eased.
    m_blendedTarget = target;
    easeTowardDesired(camera);
}

void BlendVolumeCameraMode::renderDebug()
{
    // Collects for itself so that the pairs can be drawn without an update. A line from each point
    // to its camera shows which belong together.
    collect();
    scene::ISceneManager* smgr = m_camera->getSceneManager();
    video::IVideoDriver* driver = smgr ? smgr->getVideoDriver() : nullptr;
    if (!driver || m_childCameras.size() != m_childPoints.size())
        return;
    beginDebugLines(driver);
    for (std::size_t i = 0; i < m_childPoints.size(); ++i)
        driver->draw3DLine(m_childPoints[i]->getAbsolutePosition(), m_childCameras[i]->getAbsolutePosition(),
                           video::SColor(255, 255, 255, 0));
}

// ---- Third Person

void ThirdPersonCameraMode::update(CameraObject* camera)
{
    // Reads zoom and turning from the player, eases the camera towards its place on the orbit
    // around the target, pulls it in front of whatever blocks the view, and copies the outcome
    // from the node back to the camera object.
    CameraManager* manager = playerManager();
    if (!manager)
        return;
    // Done before the test for the running game, so it holds outside the game as well.
    camera->setPlayerControlDisabled(true);
    if (!runState().runtimeActive)
        return;
    scene::ICameraSceneNode* node = camera->getCameraNode();
    if (!node)
        return;
    const f32 dt = frameDelta();
    InputActionMap* map = manager->getActionMap();
    // Without an action map no action counts as held, so the camera keeps its zoom and, unless the
    // mouse steers it, its angles.
    auto down = [map](s32 action) { return map && map->isActionDownInGame(action); };

    f32 step = 0.0f;
    if (down(InputActionMap::CAMERA_ZOOM_IN)) {
        // m_obstructed still describes the last update. Zooming in then starts from the distance
        // actually seen: with a zoom of 10 and the camera held at 4, it starts from 4 instead of
        // first working off the hidden 6 units.
        if (m_obstructed) {
            m_smoothedPosition = node->getPosition();
            m_zoom = m_obstructedDistance;
        }
        step = -dt;
    }
    // Zooming out wins when both are held, as it overwrites the step.
    if (down(InputActionMap::CAMERA_ZOOM_OUT))
        step = dt;
    const f32 previousZoom = m_zoom;
    if (m_zoom > m_zoomRange.Y)
        m_zoom = m_zoomRange.Y;
    else
        m_zoom = core::clamp(m_zoom + step * m_zoomSpeed, m_zoomRange.X, m_zoomRange.Y);
    // A range reaching below 0 could let the zoom turn negative, which would put the camera on the
    // opposite side of the target.
    if (m_zoom < 0.0f)
        m_zoom = previousZoom;

    // The orbit is centred on the node's target, so whatever aims the camera has to set it before
    // this runs.
    m_target = node->getTarget();
    f32 yawStep = 0.0f, pitchStep = 0.0f;
    InputManager* input = manager->getInputManager() ? manager->getInputManager() : InputManager::getInstance();
    MouseDevice* mouse = input ? input->getMouse() : nullptr;
    if (m_mouseControlled) {
        if (mouse) {
            // Mouse motion is an amount and not a speed, so it is not scaled by the frame time. A
            // motion of 50 at rotate speed 100 turns 5 degrees, unless the cap per update is
            // lower. Pitch has no such cap, just the limits on the angle below.
            yawStep = core::clamp(mouse->getMotionX() * m_rotateSpeed * 0.001f, -m_maxMouseYawStep, m_maxMouseYawStep);
            pitchStep = mouse->getMotionY() * m_rotateSpeed * m_mousePitchFactor * 0.001f;
        }
    } else {
        // Held keys turn at m_rotateSpeed degrees per second. Left wins over right and up over
        // down when both are held.
        if (down(InputActionMap::CAMERA_LEFT))
            yawStep = -dt * m_rotateSpeed;
        else if (down(InputActionMap::CAMERA_RIGHT))
            yawStep = dt * m_rotateSpeed;
        if (down(InputActionMap::CAMERA_UP))
            pitchStep = -dt * m_rotateSpeed;
        else if (down(InputActionMap::CAMERA_DOWN))
            pitchStep = dt * m_rotateSpeed;
    }
    // The yaw may grow past 360, since orbitOffset() and orbitUpVector() use it only in sines and
    // cosines.
    m_yaw += yawStep;
    m_pitch = core::clamp(m_pitch + pitchStep, m_minVerticalAngle, m_maxVerticalAngle);

    const core::vector3df orbit = m_target + orbitOffset(m_zoom, m_yaw, m_pitch);
    m_smoothedPosition += (orbit - m_smoothedPosition) * core::clamp(camera->getDampingFactor() * 1.5f, 0.0f, 1.0f);

    m_obstructed = false;
    // An obstacle changes this copy and not m_smoothedPosition, so the camera returns to its orbit
    // once the view is clear.
    core::vector3df position = m_smoothedPosition;
    core::vector3df hit;
    // The ray can fade the objects it passes, so it is cast last, and only while this camera is
    // the current one and no blend is running.
    if (!manager->isBlending() && manager->getCurrentCameraObject() == camera
        && manager->castCameraRay(m_target, m_smoothedPosition, hit)) {
        // One unit from the hit towards the target keeps the camera off the surface. With the hit
        // 7 units from the target, the camera stands at 6, and that is the distance remembered for
        // zooming in.
        position = hit + normalised(m_target - m_smoothedPosition);
        m_obstructed = true;
        m_obstructedDistance = static_cast<f32>(position.getDistanceFrom(m_target));
    }
    node->setPosition(position);
    node->setTarget(m_target);
    node->setUpVector(orbitUpVector(m_yaw, m_pitch));
    node->updateAbsolutePosition();
    // The camera object follows its node here, so that readers of its position and rotation get
    // the view as it was placed. Its absolute position is refreshed last, after both have been
    // written.
    camera->setWorldPosition(node->getAbsolutePosition());
    camera->setWorldRotation(normalised(node->getTarget() - node->getAbsolutePosition()).getHorizontalAngle());
    camera->updateAbsolutePosition();
}

void ThirdPersonCameraMode::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions*) const
{
    out->addFloat("MaxVerticalAngle", m_maxVerticalAngle);
    out->addFloat("MinVerticalAngle", m_minVerticalAngle);
    out->addFloat("RotateSpeed", m_rotateSpeed);
    out->addBool("MouseControlled", m_mouseControlled);
    out->addVector2d("ZoomRange", m_zoomRange);
    // The current zoom is saved as the default, including any zooming done by the player.
    out->addFloat("DefaultZoom", m_zoom);
}

void ThirdPersonCameraMode::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions*)
{
    if (in->existsAttribute("MaxVerticalAngle"))
        m_maxVerticalAngle = in->getAttributeAsFloat("MaxVerticalAngle");
    if (in->existsAttribute("MinVerticalAngle"))
        m_minVerticalAngle = in->getAttributeAsFloat("MinVerticalAngle");
    if (in->existsAttribute("RotateSpeed"))
        m_rotateSpeed = in->getAttributeAsFloat("RotateSpeed");
    if (in->existsAttribute("MouseControlled"))
        m_mouseControlled = in->getAttributeAsBool("MouseControlled");
    if (in->existsAttribute("ZoomRange"))
        m_zoomRange = in->getAttributeAsVector2d("ZoomRange");
    // Taken as read; update() brings it into the zoom range.
    if (in->existsAttribute("DefaultZoom"))
        m_zoom = in->getAttributeAsFloat("DefaultZoom");
}
