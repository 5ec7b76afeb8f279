/*
 * Evaluates a path through control points that are themselves nodes of this class, giving a
 * position and a rotation for a time. rebuild() lists the points, checks their times and stores a
 * tangent pair on each point; the evaluators then find the segment around a time and blend its two
 * ends. The point at time 0 acts as the head: it refreshes the path while animating, draws it, and
 * its switches decide how the curve is shaped. Evaluation reads absolute positions and stored
 * tangents, so transforms have to be current and rebuild() has to run first, which initialise()
 * takes care of. Rebalancing overwrites the times of the inner points in proportion to distance
 * along the path.
 */
#include "scene/SplineObject.h"

#include "scene/SceneLog.h"

#include "core/RunState.h"
#include "core/log/Log.h"
#include "core/util/MaterialMatrices.h"
#include "scene/AttributeFilter.h"
#include "scene/NodeLabels.h"
#include "scene/PropertyBinder.h"
#include "scene/SceneObjectClone.h"

#include <ISceneManager.h>
#include <IVideoDriver.h>
#include <quaternion.h>

#include <algorithm>
#include <cmath>

using namespace irr;

// The null entry ends the list. The choices name the neighbour that an end point lacks, with the
// path taken as a ring: the point previous to the first one is the last one.
const c8* const endpointEvalLiterals[] = {
    "Stop", "Use Previous Point", "Use Next Point", "Use Point Before Previous", "Use Point After Next", nullptr};

namespace {

constexpr f32 kDegToRad = 0.017453292f;
constexpr f32 kRadToDeg = 57.295776f;

// Cubic Hermite weights: h00 and h01 for the end values, h10 and h11 for the tangents leaving the
// start and entering the end. At u = 0.5 they are 0.5, 0.5, 0.125 and -0.125; at 0 and 1 only one
// end value counts, so the curve passes through its points.
void hermiteWeights(f32 u, f32& h00, f32& h01, f32& h10, f32& h11)
{
    const f32 u2 = u * u;
    const f32 u3 = u2 * u;
    h00 = 2.f * u3 - 3.f * u2 + 1.f;
    h01 = 3.f * u2 - 2.f * u3;
    h10 = u3 - 2.f * u2 + u;
    h11 = u3 - u2;
}

// Appends the splines below the node, not the node itself, parents before children. Nodes of other
// types are entered too. The resulting order is the order of the path.
void collectByType(scene::ISceneNode* node, std::vector<SceneObjectHandle>& out)
{
    for (scene::ISceneNode* child : node->getChildren()) {
        if (static_cast<s32>(child->getType()) == SOT_SPLINE)
            if (SceneObject* object = isSceneObjectType(child))
                out.emplace_back(object);
        collectByType(child, out);
    }
}

// A number the editor or a file sets: a non-finite one is logged and the old value stays.
void setFinite(SplineObject* spline, const c8* name, f32 value, f32& field)
{
    if (acceptFiniteAttribute(spline, name, value))
        field = value;
}

} // namespace

scene::ISceneNode* createSplineObject(scene::ISceneNode* parent, scene::ISceneManager* manager)
{
    return new SplineObject(parent, manager, -1);
}

SplineObject::SplineObject(scene::ISceneNode* parent, scene::ISceneManager* manager, s32 id, s32 typeId)
    : SceneObject(parent, manager, id, typeId), m_samples(100)
{}

const PropertyTable& SplineObject::properties()
{
    using S = SplineObject;
    // Built on the first call and shared by all instances. Entries with a setter pass through its
    // check when written; the others go straight into the field.
    static const PropertyTable table = makePropertyTable<S>(&SceneObject::properties(), [](auto& t) {
        t.add("Time", &S::m_time, &S::setTime);
        t.add("RebalanceTimestep", &S::m_rebalanceTimestep);
        t.add("DivisionCount", &S::m_divisionCount, &S::setDivisionCount);
        t.add("UseTCBControls", &S::m_useTCBControls);
        t.add("UseLinearInterpolation", &S::m_useLinearInterpolation);
        t.add("UseSpeedControls", &S::m_useSpeedControls);
        t.add("EndpointEval", &S::m_endpointEval).enumeration(endpointEvalLiterals);
        t.add("Tension", &S::m_tension, &S::setTension);
        t.add("Continuity", &S::m_continuity, &S::setContinuity);
        t.add("Bias", &S::m_bias, &S::setBias);
    });
    return table;
}

void SplineObject::setTime(f32 time) { setFinite(this, "Time", time, m_time); }

void SplineObject::setTension(f32 v) { setFinite(this, "Tension", v, m_tension); }

void SplineObject::setContinuity(f32 v) { setFinite(this, "Continuity", v, m_continuity); }

void SplineObject::setBias(f32 v) { setFinite(this, "Bias", v, m_bias); }

void SplineObject::setDivisionCount(s32 count)
{
    // The lower limit of 2 keeps the division by count - 1 in rebalanceTimestep() away from zero.
    // A count of 1 becomes 2 and 20000 becomes 10000. The limits also stand as text in the message
    // below, so they have to be changed together.
    const s32 kept = std::clamp(count, kMinDivisions, kMaxDivisions);
    if (kept != count) {
        core::stringc line("Warning: SplineObject ");
        line += getSceneNodeLabel(this, true);
        line += ": DivisionCount ";
        line += count;
        line += " is outside 2 to 10000; ";
        line += kept;
        line += " is used.";
        logMessage(line.c_str());
    }
    m_divisionCount = kept;
}

// ---- points ----------------------------------------------------------------------------------

void SplineObject::collectPoints()
{
    m_points.clear();
    // Plain splines may be nested, so a whole subtree is searched; other type codes are looked up
    // among siblings only.
    if (m_typeId == SOT_SPLINE) {
        bool childIsPoint = false;
        for (scene::ISceneNode* child : Children)
            childIsPoint = childIsPoint || static_cast<s32>(child->getType()) == SOT_SPLINE;
        // A node with spline children starts the search itself, while one without them starts at
        // its parent. A head with children B and C therefore yields head, B, C, and B asked on its
        // own yields the same list.
        scene::ISceneNode* start = childIsPoint || !Parent ? this : Parent;
        if (static_cast<s32>(start->getType()) == SOT_SPLINE)
            if (SceneObject* object = isSceneObjectType(start))
                m_points.emplace_back(object);
        collectByType(start, m_points);
    } else if (Parent) {
        // This node is among its parent's children and so lists itself too. Without a parent the
        // list stays empty.
        for (scene::ISceneNode* child : Parent->getChildren())
            if (SceneObject* object = sceneObjectCast(child, m_typeId))
                m_points.emplace_back(object);
    }
}

SplineObject* SplineObject::getPoint(u32 index) const
{
    // Null for an index past the end or an object that is gone. Callers that use the result
    // unchecked rely on the list having been collected or passed through ensurePoints().
    return index < m_points.size() ? static_cast<SplineObject*>(m_points[index].get()) : nullptr;
}

bool SplineObject::ensurePoints()
{
    // One lost point is enough to collect the list anew, and false reports that this happened.
    // Only the list and its validity are renewed; the tangents stay as they are until rebuild().
    // An empty list counts as intact.
    for (const SceneObjectHandle& point : m_points)
        if (!point.get()) {
            collectPoints();
            updateValidity();
            return false;
        }
    return true;
}

void SplineObject::updateValidity()
{
    // A usable path has two or more points, starts at exactly 0 and never goes back in time. Times
    // 0, 0.5, 0.5, 1 pass; 0, 0.6, 0.5 do not.
    m_valid = m_points.size() >= 2 && getPoint(0)->m_time == 0.f;
    for (u32 i = 1; m_valid && i < m_points.size(); ++i)
        m_valid = getPoint(i)->m_time >= getPoint(i - 1)->m_time;
}

core::vector3df SplineObject::pointPosition(u32 index) const { return getPoint(index)->getAbsolutePosition(); }

core::vector3df SplineObject::pointRotation(u32 index) const
{
    SplineObject* point = getPoint(index);
    scene::ISceneNode* parent = point->getParent();
    // Under an identity parent the stored angles are already absolute. Returning them directly
    // avoids the way through a matrix, which can give different angles for the same orientation.
    if (!parent || parent->getAbsoluteTransformation().isIdentity())
        return point->getRotation();
    return point->getAbsoluteTransformation().getRotationDegrees();
}

f32 SplineObject::getDuration()
{
    if (m_points.empty())
        collectPoints();
    ensurePoints();
    if (m_points.empty())
        return 1.f;
    const f32 last = getPoint(static_cast<u32>(m_points.size() - 1))->m_time;
    // Zero is replaced by 1, as for an empty path, so the result is never zero.
    return last == 0.f ? 1.f : last;
}

// ---- tangents --------------------------------------------------------------------------------

void SplineObject::tcbStep(SplineObject& c, const core::vector3df& previous, const core::vector3df& next) const
{
    // Sets the tangents of c from its two neighbours' positions. The switch for the TCB controls
    // is read from this object, but tension, continuity and bias from c.
    const core::vector3df position = c.getAbsolutePosition();
    const core::vector3df d1 = position - previous;
    const core::vector3df d2 = next - position;
    const f32 m = d1.getLength();
    const f32 o = d2.getLength();
    const f32 w = (m + o) * 0.5f;
    // Both neighbours lie on the point itself: there is no direction, and the divisions by w below
    // would fail.
    if (w == 0.f) {
        c.m_tangentIn = c.m_tangentOut = core::vector3df();
        return;
    }
    // Half the chord between the neighbours, scaled on each side by that side's share of the mean
    // distance. With distances 1 and 3 the mean is 2, so the incoming tangent gets 0.5 and the
    // outgoing one 1.5.
    if (!m_useTCBControls) {
        const core::vector3df h = (next - previous) * 0.5f;
        c.m_tangentIn = h * (m / w);
        c.m_tangentOut = h * (o / w);
        return;
    }
    const f32 t = c.m_tension, k = c.m_continuity, b = c.m_bias;
    // With all three controls at 0, both sums are (d1 + d2) / 2, the same half chord as above.
    // Continuity shifts weight between d1 and d2 in opposite ways for the two tangents, and bias
    // shifts it the same way for both.
    c.m_tangentIn = (d1 * ((1.f - k) * (1.f + b) * 0.5f) + d2 * ((1.f + k) * (1.f - b) * 0.5f)) * ((m / w) * (1.f - t));
    c.m_tangentOut =
        (d1 * ((1.f + k) * (1.f + b) * 0.5f) + d2 * ((1.f - k) * (1.f - b) * 0.5f)) * ((o / w) * (1.f - t));
    // A TCB tangent carries only a direction; a zero vector stays zero.
    c.m_tangentIn.normalize();
    c.m_tangentOut.normalize();
}

void SplineObject::rebuild()
{
    collectPoints();
    updateValidity();
    // An invalid path keeps the tangents of the last valid one.
    if (!m_valid)
        return;
    const u32 n = static_cast<u32>(m_points.size());
    // The mean time between points, against which getPositionAtTime() scales speeds. Times 0, 0.2
    // and 1 give 0.5.
    m_averageStep = (getPoint(n - 1)->m_time - getPoint(0)->m_time) / static_cast<f32>(n - 1);
    // Two points make a straight line that needs no tangents. The end cases below also read a
    // third point.
    if (n == 2) {
        for (u32 i = 0; i < 2; ++i)
            getPoint(i)->m_tangentIn = getPoint(i)->m_tangentOut = core::vector3df();
        return;
    }
    auto P = [this](u32 i) { return pointPosition(i); };
    SplineObject& first = *getPoint(0);
    switch (m_endpointEval) {
    case ENDPOINT_USE_PREVIOUS: tcbStep(first, P(n - 1), P(1)); break;
    // The same point on both sides cancels out: without TCB controls the tangent is zero.
    case ENDPOINT_USE_NEXT: tcbStep(first, P(1), P(1)); break;
    // For a closed path whose last point lies on the first, the point before the last is the true
    // neighbour. With "Use Point After Next" on the last point, both ends are computed from the
    // same two neighbours.
    case ENDPOINT_USE_BEFORE_PREVIOUS: tcbStep(first, P(n - 2), P(1)); break;
    case ENDPOINT_USE_AFTER_NEXT: tcbStep(first, P(2), P(1)); break;
    // Extrapolates the first two chords: lengths 4 and 2 on a straight line give 1.5 * 4 - 0.5 * 2
    // = 5. Equal chords give the chord itself.
    default: first.m_tangentIn = first.m_tangentOut = (P(1) - P(0)) * 1.5f - (P(2) - P(1)) * 0.5f; break;
    }
    for (u32 k = 1; k + 1 < n; ++k)
        tcbStep(*getPoint(k), P(k - 1), P(k + 1));
    SplineObject& last = *getPoint(n - 1);
    // The last point's own setting counts here, so the two ends can differ.
    switch (last.m_endpointEval) {
    case ENDPOINT_USE_PREVIOUS: tcbStep(last, P(n - 2), P(n - 2)); break;
    case ENDPOINT_USE_NEXT: tcbStep(last, P(n - 2), P(0)); break;
    case ENDPOINT_USE_BEFORE_PREVIOUS: tcbStep(last, P(n - 2), P(n - 3)); break;
    case ENDPOINT_USE_AFTER_NEXT: tcbStep(last, P(n - 2), P(1)); break;
    default: last.m_tangentIn = last.m_tangentOut = (P(n - 1) - P(n - 2)) * 1.5f - (P(n - 2) - P(n - 3)) * 0.5f; break;
    }
}

// ---- evaluation ------------------------------------------------------------------------------

bool SplineObject::findSegment(f32 t, u32& segment, f32& u) const
{
    const u32 n = static_cast<u32>(m_points.size());
    // Needs at least two points; segmentAt() checks that before calling.
    if (t > getPoint(n - 1)->m_time)
        return false;
    segment = 0;
    // A time exactly on a point belongs to the segment that ends there. With times 0, 0.25 and 1,
    // t = 0.25 gives segment 0 with u = 1, and t = 0.5 gives segment 1 with u = 0.33.
    while (segment + 2 < n && getPoint(segment + 1)->m_time < t)
        ++segment;
    const f32 t0 = getPoint(segment)->m_time;
    const f32 t1 = getPoint(segment + 1)->m_time;
    // Two points at the same time would divide by zero. The clamp below holds times before the
    // first point at its position.
    u = t1 != t0 ? (t - t0) / (t1 - t0) : 0.f;
    u = u < 0.f ? 0.f : (u > 1.f ? 1.f : u);
    return true;
}

bool SplineObject::segmentAt(f32 t, u32& segment, f32& u, s32& settled)
{
    ensurePoints();
    const u32 n = static_cast<u32>(m_points.size());
    // Where the caller settles when there is no segment: the last point, for a path of one point
    // or a time past the end, or -1 for an empty path.
    settled = static_cast<s32>(n) - 1;
    return n > 1 && findSegment(t, segment, u);
}

core::vector3df SplineObject::getPointAt(f32 t)
{
    u32 i = 0;
    f32 u = 0.f;
    s32 settled = -1;
    if (!segmentAt(t, i, u, settled))
        return settled < 0 ? core::vector3df() : pointPosition(static_cast<u32>(settled));
    const u32 n = static_cast<u32>(m_points.size());
    const core::vector3df a = pointPosition(i);
    const core::vector3df b = pointPosition(i + 1);
    if (n == 2 || m_useLinearInterpolation)
        return a + (b - a) * u;
    // Between coincident points the path rests. The tangents would otherwise swing it out and
    // back.
    if (a.equals(b, 1e-6f))
        return a;
    f32 h00, h01, h10, h11;
    hermiteWeights(u, h00, h01, h10, h11);
    return a * h00 + b * h01 + getPoint(i)->m_tangentOut * h10 + getPoint(i + 1)->m_tangentIn * h11;
}

core::vector3df SplineObject::getPositionAtTime(f32 t)
{
    if (!m_useSpeedControls)
        return getPointAt(t);
    u32 i = 0;
    f32 u = 0.f;
    s32 settled = -1;
    // Past the end (an overshooting ease): the last point, not the origin.
    if (!segmentAt(t, i, u, settled))
        return settled < 0 ? core::vector3df() : pointPosition(static_cast<u32>(settled));
    // Speed controls bend the time, not the path: the two point times are blended with Hermite
    // weights, using the speeds as tangents, and the result goes to getPointAt(). With both speeds
    // 0 on a segment from 0 to 0.5, t = 0.125 has u = 0.25 and becomes 0.078, a slow start.
    const SplineObject& p0 = *getPoint(i);
    const SplineObject& p1 = *getPoint(i + 1);
    // Segments longer than the average step get proportionally stronger speeds.
    const f32 a = m_averageStep != 0.f ? (p1.m_time - p0.m_time) / m_averageStep : 0.f;
    f32 h00, h01, h10, h11;
    hermiteWeights(u, h00, h01, h10, h11);
    return getPointAt(h00 * p0.m_time + h01 * p1.m_time + h10 * p0.m_speedOut * a + h11 * p1.m_speedIn * a);
}

core::vector3df SplineObject::getRotationAtTime(f32 t)
{
    u32 i = 0;
    f32 u = 0.f;
    s32 settled = -1;
    if (!segmentAt(t, i, u, settled))
        return settled < 0 ? core::vector3df() : pointRotation(static_cast<u32>(settled));
    const u32 n = static_cast<u32>(m_points.size());
    const core::quaternion a(pointRotation(i) * kDegToRad);
    const core::quaternion b(pointRotation(i + 1) * kDegToRad);
    core::quaternion q;
    if (m_useLinearInterpolation) {
        // A straight blend of two unit quaternions is shorter than one, hence the normalizing.
        q = a * (1.f - u) + b * u;
        q.normalize();
    } else {
        // The first segment starts turning from rest and the last comes to rest, each with a rate
        // of 1 at its inner end so that it joins the next without a jump. At u = 0.5 they give
        // 0.375 and 0.625. A path with a single segment only eases its start.
        if (m_endpointEval == ENDPOINT_STOP) {
            if (i == 0)
                u = 2.f * u * u - u * u * u;
            else if (i + 2 == n)
                u = -u * u * u + u * u + u;
        }
        q.slerp(a, b, u, 0.05f);
    }
    core::vector3df euler;
    q.toEuler(euler);
    return euler * kRadToDeg;
}

// ---- rebalancing and updates -----------------------------------------------------------------

void SplineObject::rebalanceTimestep()
{
    ensurePoints();
    const u32 n = static_cast<u32>(m_points.size());
    if (n < 2)
        return;
    const f32 duration = getDuration();
    // Inner points are first spread evenly, and the path rebuilt with those times, before
    // distances are measured.
    for (u32 k = 1; k + 1 < n; ++k)
        getPoint(k)->m_time = static_cast<f32>(k) / static_cast<f32>(n - 1);
    rebuild();
    m_samples.resize(static_cast<size_t>(m_divisionCount));
    f32 length = 0.f;
    core::vector3df previous = pointPosition(0);
    for (s32 i = 0; i < m_divisionCount; ++i) {
        const f32 s = static_cast<f32>(i) / static_cast<f32>(m_divisionCount - 1);
        m_samples[static_cast<size_t>(i)] = getPositionAtTime(s);
        length += m_samples[static_cast<size_t>(i)].getDistanceFrom(previous);
        previous = m_samples[static_cast<size_t>(i)];
        // Later samples overwrite the distance until they reach the point's time, so each inner
        // point ends up with the length travelled by the last sample before it.
        for (u32 k = 1; k + 1 < n; ++k)
            if (getPoint(k)->m_time > s)
                getPoint(k)->m_distance = length;
    }
    // Nothing to share out when the points coincide; the even times stay.
    if (length == 0.f)
        return;
    getPoint(0)->m_time = 0.f;
    // Each point's share of the length becomes its share of the duration: reached after 3 of 12
    // units with duration 1, it gets time 0.25.
    for (u32 k = 1; k + 1 < n; ++k)
        getPoint(k)->m_time = getPoint(k)->m_distance / length * duration;
    getPoint(n - 1)->m_time = duration;
    // The average step depends on the new times.
    rebuild();
    m_length = 0.f;
    for (size_t i = 1; i < m_samples.size(); ++i)
        m_length += m_samples[i].getDistanceFrom(m_samples[i - 1]);
}

void SplineObject::initialise()
{
    m_initialised = true;
    if (Parent) {
        // Point positions are read as absolute ones, so the transforms around the path must be
        // current before rebuild(). Starting at the grandparent, where there is one, covers a
        // parent that is itself a point.
        scene::ISceneNode* from = Parent->getParent() ? Parent->getParent() : Parent;
        from->updateAbsolutePosition();
        std::vector<scene::ISceneNode*> stack{from};
        while (!stack.empty()) {
            scene::ISceneNode* node = stack.back();
            stack.pop_back();
            // A node is updated before its children are pushed, because their absolute transform
            // builds on its own.
            node->updateAbsolutePosition();
            for (scene::ISceneNode* child : node->getChildren())
                stack.push_back(child);
        }
    }
    rebuild();
    if (m_rebalanceTimestep)
        rebalanceTimestep();
}

void SplineObject::refresh()
{
    // At run time the path is rebuilt at most twice and then stays fixed; outside it every call
    // rebuilds, so moved points show at once.
    if (runState().runtimeActive) {
        if (m_rebuildCount >= 2)
            return;
        ++m_rebuildCount;
    }
    rebuild();
    if (m_rebalanceTimestep)
        rebalanceTimestep();
}

void SplineObject::OnAnimate(u32 timeMs)
{
    if (runState().renderOnlyPass)
        return;
    if (!m_initialised)
        initialise();
    // Only the head refreshes; the other points are updated through it.
    if (m_time == 0.f)
        refresh();
    // Done before the base call, so that a transform computed there has no scale of the point's
    // own.
    RelativeScale.set(1.f, 1.f, 1.f);
    SceneObject::OnAnimate(timeMs);
}

// ---- drawing ---------------------------------------------------------------------------------

void SplineObject::OnRegisterSceneNode()
{
    // Hiding a point also leaves out the nodes below it.
    if (!IsVisible)
        return;
    if (!runState().runtimeActive && SceneManager && (m_time == 0.f || DebugDataVisible != 0))
        SceneManager->registerNodeForRendering(this, scene::ESNRP_TRANSPARENT_EFFECT);
    for (scene::ISceneNode* child : Children)
        child->OnRegisterSceneNode();
}

void SplineObject::render()
{
    video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : nullptr;
    if (!driver)
        return;
    if (m_time == 0.f)
        drawPath();
    if (DebugDataVisible & 32) {
        driver->setTransform(video::ETS_WORLD, AbsoluteTransformation);
        driver->draw3DBox(m_box, video::SColor(255, 190, 128, 128));
    }
}

void SplineObject::drawPath()
{
    // Times may have changed through setTime() since the last rebuild.
    updateValidity();
    video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : nullptr;
    if (!m_valid || !driver)
        return;
    // Made once, with its texture matrices: the path is drawn every frame.
    static const video::SMaterial material = [] {
        video::SMaterial unlit = defaultMaterialWithMatrices();
        unlit.Lighting = false;
        return unlit;
    }();
    driver->setMaterial(material);
    // The path is computed from absolute positions, so no node transform may be added.
    driver->setTransform(video::ETS_WORLD, core::IdentityMatrix);
    // Capped: a long path is drawn with no more segments than the sampling allows.
    const s32 segments = std::min(std::max(static_cast<s32>(m_length), 100), kMaxDivisions);
    core::vector3df from = getPositionAtTime(0.f);
    for (s32 i = 0; i < segments; ++i) {
        const core::vector3df to = getPositionAtTime(static_cast<f32>(i + 1) / static_cast<f32>(segments));
        driver->draw3DLine(from, to, video::SColor(255, 255, 255, 255));
        from = to;
    }
}

// ---- attributes and copies -------------------------------------------------------------------

void SplineObject::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    // Comes first, because the sample buffer is sized by the count it reads. Clearing the two
    // fields below makes the next animation initialise again and allows two new run-time rebuilds.
    SceneObject::deserializeAttributes(in, options);
    m_samples.resize(static_cast<size_t>(m_divisionCount));
    m_initialised = false;
    m_rebuildCount = 0;
}

void SplineObject::chooseAttributesToWrite(AttributeFilter& filter, io::SAttributeReadWriteOptions* options) const
{
    SceneObject::chooseAttributesToWrite(filter, options);
    // The settings skipped below are written for the head only.
    const bool head = m_time == 0.f;
    if (!head)
        for (const c8* name :
             {"RebalanceTimestep", "DivisionCount", "UseTCBControls", "UseLinearInterpolation", "UseSpeedControls"})
            filter.skip(name);
    bool last = false;
    if (!head) {
        // Finding out whether this is the last point needs a fresh list, which collectPoints()
        // writes into the object. The old list is swapped out and back, so saving leaves the
        // object as it was.
        auto* self = const_cast<SplineObject*>(this);
        std::vector<SceneObjectHandle> saved;
        saved.swap(self->m_points);
        self->collectPoints();
        last = !m_points.empty() && m_points.back().get() == this;
        self->m_points.swap(saved);
    }
    // Inner points have no use for this setting, since rebuild() reads it at the two ends only.
    if (m_endpointEval == ENDPOINT_STOP || !(head || last))
        filter.skip("EndpointEval");
}

scene::ISceneNode* SplineObject::clone(scene::ISceneNode* newParent, scene::ISceneManager* newManager)
{
    // Only settings and times are copied here. Points, tangents and samples are derived data that
    // the copy has to work out from its own surroundings. The type code goes along so that a copy
    // of another spline type finds siblings of that type.
    return cloneAs(
        *this, newParent, newManager,
        [this](SplineObject& copy) {
            copy.m_rebalanceTimestep = m_rebalanceTimestep;
            copy.m_useTCBControls = m_useTCBControls;
            copy.m_useSpeedControls = m_useSpeedControls;
            copy.m_time = m_time;
            copy.m_speedIn = m_speedIn;
            copy.m_speedOut = m_speedOut;
            copy.m_tension = m_tension;
            copy.m_continuity = m_continuity;
            copy.m_bias = m_bias;
            copy.m_endpointEval = m_endpointEval;
            copy.m_divisionCount = m_divisionCount;
            copy.m_useLinearInterpolation = m_useLinearInterpolation;
        },
        m_typeId);
}
