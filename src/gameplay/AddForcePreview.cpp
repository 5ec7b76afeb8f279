// The Add Force throw preview: samples the flight of a body launched with the push, cuts the
// path where it meets geometry or the target, draws it as a laser line and places the end marker.
#include "gameplay/AddForceAction.h"

#include "animators/ParentToObjectAnimator.h"
#include "camera/CameraManager.h"
#include "core/RunState.h"
#include "gameplay/PlayerObject.h"
#include "physics/PhysicsFilter.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsObject.h"
#include "render/EffectHandler.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectTypes.h"
#include "scene/SceneSearch.h"
#include "scene/VariableObject.h"
#include "triggers/TriggerObject.h"
#include "visuals/LaserLine.h"

#include <ICameraSceneNode.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>

#include <cmath>

using namespace irr;
using core::vector3df;

namespace {

// Radius of the sphere around the target point that counts as reaching it. A path that passes
// within this distance ends on the target, even if no sample lies on it.
constexpr f32 kTargetRadius = 2.f;
constexpr f32 kSightDistance = 1000.f;
constexpr f32 kSegmentBackOff = 0.1f;

// Casts that also hit dynamic bodies and characters, while alive.
class PreviewFilterScope
{
public:
    // The initialiser list reads the current flags before the body overwrites them. The filter is
    // the shared default one, so the change reaches every query that uses it until the scope ends;
    // keep the scope around the cast alone.
    PreviewFilterScope()
        : m_dynamic(getDefaultQueryFilter().acceptDynamic), m_characters(getDefaultQueryFilter().acceptCharacters)
    {
        getDefaultQueryFilter().acceptDynamic = true;
        getDefaultQueryFilter().acceptCharacters = true;
    }
    ~PreviewFilterScope()
    {
        getDefaultQueryFilter().acceptDynamic = m_dynamic;
        getDefaultQueryFilter().acceptCharacters = m_characters;
    }
    // A copy would write the saved flags back a second time, possibly over a value set in between.
    PreviewFilterScope(const PreviewFilterScope&) = delete;
    PreviewFilterScope& operator=(const PreviewFilterScope&) = delete;

private:
    bool m_dynamic;
    bool m_characters;
};

} // namespace

// A preview whose holder is hidden samples nothing, so its end point is stale: it is not shown.
bool AddForceAction::isPreviewShown() const
{
    // The same three conditions let updatePreview() sample, so a preview reported as shown is one
    // that is being sampled. Change both together.
    return runState().runtimeActive && m_visualizeTrajectory && previewVisible();
}

f32 AddForceAction::getPreviewEndDistance() const
{
    // Measured from the owner, not from the trigger where the path starts. Without an owner the
    // result is a fixed large distance.
    SceneObject* owner = getOwner();
    return owner ? owner->getAbsolutePosition().getDistanceFrom(m_previewEnd) : 10000.f;
}

u32 AddForceAction::getMaterialCount() const
{
    // A Target push offers its material even while the preview is inactive; the other sources do
    // so only while it is active. Hiding the line withdraws the material in both cases.
    return m_showTrajectoryLine && (m_forceSource == FS_TARGET || m_previewActive) ? 1 : 0;
}

video::SMaterial& AddForceAction::getMaterial(u32 index)
{
    if (index != 0 || getMaterialCount() == 0)
        return Action::getMaterial(index);
    // The material is copied from the line when the line is made, so the line must exist before a
    // reference to the copy is handed out.
    ensurePreviewLine();
    return m_previewMaterial;
}

const core::aabbox3df& AddForceAction::getBoundingBox() const
{
    // A random push inside a cone keeps the base box even with an active preview, and so does a
    // preview that has no points yet.
    if (m_previewActive && m_forceSource != FS_RANGE && !m_previewPoints.empty())
        return m_previewBox;
    return Action::getBoundingBox();
}

void AddForceAction::ensurePreviewLine()
{
    if (m_previewLine)
        return;
    // Made on first need and then kept. The material is copied only here, so later edits to
    // m_previewMaterial survive further calls; onRenderPass() hands them back to the line.
    m_previewLine = std::make_unique<LaserLine>(kPreviewSamples);
    m_previewMaterial = m_previewLine->getMaterial();
}

void AddForceAction::setRenderHookRegistered(bool registered)
{
    if (registered) {
        EffectHandler* handler = objectEffectHandler();
        // A second registration is ignored, so the handler is not added twice. With no effect
        // handler the flag stays false, and a later call can try again.
        if (m_renderHookRegistered || !handler)
            return;
        m_renderLinks = std::make_unique<OwnerLinkList>();
        handler->renderPassEnd.addHandler(Event<int>::CallbackType(this, &AddForceAction::onRenderPass),
                                          m_renderLinks.get());
        m_hookedHandler = handler;
        m_renderHookRegistered = true;
        return;
    }
    if (!m_renderHookRegistered)
        return;
    // The links remove the handler from a handler that still lives; one that went took its
    // handlers with it.
    m_renderLinks.reset();
    m_hookedHandler = nullptr;
    m_renderHookRegistered = false;
}

bool AddForceAction::previewVisible() const
{
    // The event object decides alone when there is one, and the trigger is asked only without it.
    // With neither, the preview counts as hidden.
    if (SceneObject* eventObject = getEventObject())
        return eventObject->isVisible();
    TriggerObject* trigger = getTrigger();
    return trigger && trigger->isVisible();
}

bool AddForceAction::isCarried(SceneObject* target) const
{
    for (scene::ISceneNodeAnimator* animator : target->getAnimators()) {
        // The type is checked before the static_cast below, which does no check of its own.
        if (static_cast<s32>(animator->getType()) != 1008)
            continue;
        auto* parent = static_cast<ParentToObjectAnimator*>(animator);
        // Only a running animator that follows the raycast counts as carrying. sampleTrajectory()
        // then skips the sphere test, so a carried target does not cut the path short.
        if (parent->isEnabled() && !parent->hasFinished()
            && parent->parentAction == ParentToObjectAnimator::FOLLOW_RAYCAST)
            return true;
    }
    return false;
}

vector3df AddForceAction::predictLaunchVelocity(f32& damping)
{
    // Fills m_targets as a real push would, so that the first body's mass and damping can be read
    // below. The list is emptied again before returning, so nothing is left over for a later
    // application.
    collectTargets(m_frameEvent);
    refreshOwnerRotation();
    vector3df v = m_linearForce;
    if (m_forceSource == FS_RANGE) {
        sampleLinearCone(v, true);
        // The angular sample is thrown away: only the linear push shapes the previewed path.
        vector3df dropped = m_angularForce;
        sampleAngular(dropped);
    }
    TriggerObject* trigger = getTrigger();
    if (m_forceSource == FS_TARGET && m_target.get()) {
        // The solver also switches the linear mode to Velocity Change, so it has to run before the
        // mode is tested for the division by the step.
        solveTargetVelocity(v, trigger ? trigger->getAbsolutePosition() : vector3df(), false);
    } else {
        rotateToOwner(v);
        if (m_applyLocally && m_forceSource != FS_TARGET && !m_repelObjects)
            v += m_globalLinearForce;
        if (auto* variable = static_cast<VariableObject*>(m_multiplierVariable.get()))
            v *= variable->getValue();
    }
    PhysicsManager* physics = objectPhysicsManager();
    const f32 step = physics ? physics->getStepLength() : globalPhysicsStep;
    // sampleTrajectory() multiplies by the step length to get the launch speed, so a push that
    // already is a velocity is divided by it here. With a step of 0.02, a speed of 10 becomes 500,
    // and 500 * 0.02 gives 10 again.
    if (m_linearForceMode == FM_VELOCITY_CHANGE && step > 0.f)
        v /= step;
    if (m_forceSource != FS_TARGET && !m_targets.empty()) {
        SceneObject* first = m_targets.front().get();
        if (first && isTypeDerived(first->getTypeId(), SOT_PHYSICS))
            if (auto* body = dynamic_cast<PhysicsObject*>(first)) {
                // A force becomes an acceleration through the mass; a body without positive mass
                // keeps the undivided value. Only the first collected target is looked at, so one
                // path stands for all of them.
                if (m_linearForceMode == FM_FORCE && body->getMass() > 0.f)
                    v /= body->getMass();
                damping = body->getLinearDamping();
            }
    }
    m_targets.clear();
    return v;
}

bool AddForceAction::castChord(const vector3df& from, const vector3df& to, vector3df& end, bool& invalid)
{
    PhysicsManager* physics = objectPhysicsManager();
    const vector3df chord = to - from;
    const f32 length = chord.getLength();
    // Written as a negated comparison so that a NaN length is refused along with zero. On every
    // false return, end and invalid are left untouched.
    if (!physics || !(length > 0.f))
        return false;
    // The ignore expression is compiled on the first cast that needs it; later casts find the tree
    // and skip this.
    if (m_ignoreTags.hasText() && !m_ignoreTags.getTree())
        m_ignoreTags.compileFor(getOwner(), &m_ignoreTags.getContext());
    px::PxRaycastHit hit;
    bool found = false;
    {
        // The block ends the widened filter right after the cast, so the expression test on the
        // hit below runs with the usual settings.
        PreviewFilterScope scope;
        if (m_ignoreTags.hasText())
            found = physics->raycastFiltered(from, chord, length, px::PxQueryFlags(3), hit, nullptr, m_ignoreTest);
        else
            found = physics->raycastFiltered(from, chord, length, px::PxQueryFlags(3), hit, nullptr);
    }
    if (!found)
        return false;
    end = vector3df(hit.position.x, hit.position.y, hit.position.z);
    invalid = physics->testHitExpression(hit, m_invalidTags.getText());
    return true;
}

void AddForceAction::sampleTrajectory(const vector3df& v, f32 k, bool& invalid)
{
    TriggerObject* trigger = getTrigger();
    const vector3df p0 = trigger ? trigger->getAbsolutePosition() : vector3df();
    SceneObject* target = m_target.get();
    vector3df tp;
    bool carried = false;
    if (target) {
        tp = targetPoint(target);
        carried = isCarried(target);
    }
    PhysicsManager* physics = objectPhysicsManager();
    const vector3df g = physics ? physics->getGravity() : vector3df();
    const f32 h = physics ? physics->getStepLength() : globalPhysicsStep;
    // Each sample covers two physics steps, so the path reaches twice as far in time for the same
    // number of points.
    const f32 dt = 2.f * h;
    f32 t = 0.f;
    vector3df prev;
    m_previewPoints.push_back(p0);
    m_previewHit = false;
    vector3df pos = p0;
    vector3df chordStart = p0;
    u32 lastCheck = 0;
    u32 count = kPreviewSamples;
    for (u32 i = 1; i < kPreviewSamples && !m_previewHit; ++i) {
        // Displacement over dt under constant gravity: g*dt*dt/2 plus the speed at time t, times
        // dt. With h = 0.02, v.Y = 500 and g.Y = -10, the launch speed is 10 and dt is 0.04, so
        // the first step rises 0.4 - 0.008 = 0.392.
        vector3df s = g * (0.5f * dt * dt) + (v * h + g * t) * dt;
        const vector3df damp = prev * k;
        // Damping takes a share of the previous step off this one. Where that share is at least as
        // long as the step, the step becomes zero, so damping cannot throw the path backwards.
        if (s.getLengthSQ() <= damp.getLengthSQ())
            s = vector3df();
        else
            s -= damp;
        prev = s;
        pos += s;
        m_previewPoints.push_back(pos);
        // One cast covers ten samples, from the last clear check to here, which keeps the number
        // of casts per update low. The finer search runs only once a chord has met something.
        if (i % 10 == 0) {
            vector3df hitAt;
            bool hitInvalid = false;
            m_previewHit = castChord(chordStart, pos, hitAt, hitInvalid);
            m_previewEnd = m_previewHit ? hitAt : vector3df();
            if (m_previewHit)
                invalid = hitInvalid;
            f32 distance = 0.f;
            const f32 chordLength = chordStart.getDistanceFrom(pos);
            // Only a chord that itself reaches the sphere ends on the target, not one whose
            // line passes near it far beyond.
            bool reachesTarget =
                target && !carried && intersectLineSphere(chordStart, pos, tp, kTargetRadius, distance);
            // The line test also accepts spheres behind the start or beyond the end. The centre's
            // projection lies midway between entry and exit, so exit = 2 * along - entry: entry 3
            // and projection 4.5 give exit 6. The chord reaches the sphere if entry is not past
            // its end and exit not behind its start; entry -1 with exit 2 means it starts inside.
            if (reachesTarget) {
                const f32 along = (pos - chordStart).normalize().dotProduct(tp - chordStart);
                const f32 exit = 2.f * along - distance;
                reachesTarget = distance <= chordLength && exit >= 0.f;
                // A wall the chord meets before the sphere stops the throw there.
                if (m_previewHit && chordStart.getDistanceFrom(hitAt) < distance)
                    reachesTarget = false;
            }
            if (reachesTarget) {
                m_previewEnd = tp;
                m_previewHit = true;
                // The chord may meet the sphere after the curve has already passed the target, so
                // the search also goes back over the stretch before this one. With i = 30 and
                // lastCheck = 20 it covers samples 30 down to 11.
                const u32 backOff = lastCheck > 9 ? 10 : 0;
                count = i;
                const s32 lowest = std::max<s32>(1, static_cast<s32>(lastCheck) - static_cast<s32>(backOff) + 1);
                for (s32 j = static_cast<s32>(i); j >= lowest; --j)
                    if ((m_previewPoints[j] - m_previewPoints[j - 1]).dotProduct(m_previewEnd - m_previewPoints[j])
                        < 0.f)
                        count = static_cast<u32>(j);
            } else if (m_previewHit) {
                count = i;
                // The chord cuts across the curve, so its hit is only a first estimate. Each
                // segment of the stretch is cast in flight order and the first hit replaces it; if
                // none hits, the chord's end point and count = i stand.
                for (u32 c = lastCheck; c < i; ++c) {
                    vector3df segmentHit;
                    bool segmentInvalid = false;
                    // Cast from a little behind the sample: a ray that starts within the collision
                    // margin of a surface does not see it.
                    const vector3df from = m_previewPoints[c];
                    const vector3df back = (from - m_previewPoints[c + 1]).normalize() * kSegmentBackOff;
                    if (castChord(from + back, m_previewPoints[c + 1], segmentHit, segmentInvalid)) {
                        m_previewEnd = segmentHit;
                        invalid = segmentInvalid;
                        count = c;
                        break;
                    }
                }
            } else {
                // Only a clear check moves the start forward, so consecutive chords join without a
                // gap.
                chordStart = pos;
                lastCheck = i;
            }
        }
        t += dt;
    }
    if (!m_previewHit)
        return;
    // Samples from count on are dropped and the last one kept is moved onto the end point. With
    // count = 14, samples 0 to 13 remain and number 13 becomes the end. A hit in the very first
    // segment gives count 0 and an empty path, hence the test before the write.
    m_previewPoints.set_used(count);
    if (count > 0)
        m_previewPoints[count - 1] = m_previewEnd;

    // An end hidden from the camera by something well in front of it is not shown.
    CameraManager* cameras = CameraManager::forPlayer(0);
    if (cameras && cameras->getMainCameraNode() && physics) {
        vector3df c;
        cameras->getPosition(c);
        const vector3df direction = m_previewEnd - c;
        if (direction.getLengthSQ() > 0.f) {
            px::PxRaycastHit hit;
            bool found = false;
            {
                PreviewFilterScope scope;
                // The camera sits in or at the player's own body: it does not hide the end.
                found = physics->raycastFiltered(c, direction, kSightDistance, px::PxQueryFlags(3), hit,
                                                 runState().getPlayer(0));
            }
            const vector3df at(hit.position.x, hit.position.y, hit.position.z);
            // For an end 10 away, a hit at 6 hides it: 4 apart and on the camera's side. A hit at
            // 9.5 is close enough to be the end's own surface, and one at 15 lies behind. Only the
            // flag is cleared, so the end marker disappears while the shortened path stays.
            if (found && at.getDistanceFrom(m_previewEnd) > 1.f && (at - m_previewEnd).dotProduct(direction) < 0.f)
                m_previewHit = false;
        }
    }
}

void AddForceAction::placeEndObject()
{
    // The reference is looked up once. The flag is set before the search, so a marker that is not
    // found is not searched for again every frame.
    if (!m_endObject.get() && !m_endObjectSought && m_endObjectReference.isSet()) {
        m_endObjectSought = true;
        m_endObject.set(resolveObjectReferenceQuiet(getOwner(), m_endObjectReference, 0));
    }
    SceneObject* marker = m_endObject.get();
    if (!marker)
        return;
    if (m_previewHit) {
        marker->setVisible(true);
        marker->setWorldPosition(m_previewEnd);
        // Brings the absolute positions of the marker and its children up to date at once, after
        // the move.
        updateAbsolutePositionTree(marker);
    } else {
        marker->setVisible(false);
    }
}

void AddForceAction::updatePreview()
{
    // The waiting push has to come first: it uses m_targets, which predictLaunchVelocity() refills
    // and empties for its own purpose. It also runs when no preview is shown, being above that
    // test.
    if (m_pendingApply) {
        refreshOwnerRotation();
        for (std::size_t i = 0; i < m_targets.size(); ++i)
            applyToObject(m_targets[i].get(), m_frameEvent);
        m_pendingApply = false;
        m_targets.clear();
        m_pendingTargets.clear();
    }
    if (!runState().runtimeActive || !m_visualizeTrajectory || !previewVisible())
        return;
    ensurePreviewLine();
    bool invalid = false;
    m_previewPoints.set_used(0);
    f32 damping = 0.f;
    const vector3df v = predictLaunchVelocity(damping);
    // A push of practically zero has no path to sample; the points stay empty after the reset
    // above.
    if (!(std::fabs(v.X) <= 0.000001f && std::fabs(v.Y) <= 0.000001f && std::fabs(v.Z) <= 0.000001f)) {
        sampleTrajectory(v, damping, invalid);
        m_trajectoryInvalid = invalid;
        if (SceneObject* owner = getOwner()) {
            core::matrix4 inverse;
            // The box handed to the scene is in the owner's space while the line's box is in world
            // space. It comes from the last time the line was drawn, so it trails the new samples.
            // A transformation that has no inverse, such as one with zero scale, keeps the former
            // box.
            if (owner->getAbsoluteTransformation().getInverse(inverse)) {
                m_previewBox = m_lineWorldBox;
                inverse.transformBoxEx(m_previewBox);
            }
        }
    }
    placeEndObject();
}

void AddForceAction::onRenderPass(int pass)
{
    EffectHandler* handler = objectEffectHandler();
    SceneObject* owner = getOwner();
    if (!m_previewActive || !handler || handler->getPassState() != EffectHandler::MainPass
        || pass != scene::ESNRP_TRANSPARENT_EFFECT || !owner || !owner->isTrulyVisible())
        return;
    // Set before the remaining tests, so the flag is raised even when this call then draws
    // nothing.
    handler->setOverlayDrawn(true);
    if (handler->isRenderingOffscreen() || !previewVisible())
        return;
    if (m_previewPoints.empty() || !m_showTrajectoryLine || !m_previewLine)
        return;
    // The holder hands the preview material out through its material queries, where animators
    // and attribute changes edit it: the line draws with it as it is now.
    m_previewLine->setMaterial(m_previewMaterial);
    // The points are already world positions, so the box read back from the mesh buffer is a world
    // box too. It is kept for updatePreview() to convert.
    m_previewLine->setPoints(m_previewPoints);
    m_lineWorldBox = m_previewLine->getMeshBuffer()->getBoundingBox();
    m_previewBox = m_lineWorldBox;
    m_previewLine->render();
}
