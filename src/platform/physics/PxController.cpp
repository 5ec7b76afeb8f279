/*
 * Moves kinematic characters through a scene by collide and slide, and manages their lifetime. A
 * move works on a scratch position: it follows the ridden actor, then goes up, sideways and down,
 * sweeping the shape grown by the contact offset against the scene and the manager's other
 * controllers. Only at the end are the stored position, the state and the actor's kinematic target
 * written. The manager registers with its scene, owns the controllers it creates, and pushes
 * overlapping ones apart on request. Size changes rebuild the actor's shape, whereas position
 * changes just teleport it.
 */
#include "platform/physics/PxController.h"

#include "platform/physics/PxExtensions.h"
#include "platform/physics/PxFoundation.h"
#include "platform/physics/PxGeometryQuery.h"
#include "platform/physics/PxPhysics.h"
#include "platform/physics/PxQueryCore.h"
#include "platform/physics/PxScene.h"
#include "platform/physics/PxSceneInternals.h"

#include <algorithm>
#include <array>

namespace px {

namespace {
// Upper bound on sweeps in one slide pass; push-outs from deep overlaps use up iterations too, so
// a corner cannot keep the loop going.
constexpr int kMaxIterations = 6;
void* markerValue() { return reinterpret_cast<void*>(kControllerShapeMarker); }

// Lets the controller's sweeps skip its own actor and every controller actor (controllers meet
// controllers through their own shapes), then asks the user's filter.
class MoveFilter : public PxQueryFilterCallback
{
public:
    MoveFilter(const PxControllerManager& m, PxQueryFilterCallback* user, PxQueryFlags flags)
        : m_manager(m), m_user(user), m_flags(flags)
    {}
    PxQueryHitType::Enum preFilter(const PxFilterData& fd, const PxShape* shape, const PxRigidActor* actor,
                                   PxHitFlags& hf) override
    {
        // This covers the moving controller's own actor as well, which would otherwise block every
        // sweep from the start.
        if (m_manager.controllerOfActor(actor))
            return PxQueryHitType::eNONE;
        if (shape->getFlags().isSet(PxShapeFlag::eTRIGGER_SHAPE))
            return PxQueryHitType::eNONE;
        if (m_user && m_flags.isSet(PxQueryFlag::ePREFILTER)) {
            const PxQueryHitType::Enum t = m_user->preFilter(fd, shape, actor, hf);
            // A user's touch answer becomes a block: a move has only stop or pass, and reads
            // nothing but the blocking hit.
            return t == PxQueryHitType::eNONE ? t : PxQueryHitType::eBLOCK;
        }
        return PxQueryHitType::eBLOCK;
    }
    PxQueryHitType::Enum postFilter(const PxFilterData& fd, const PxQueryHit& hit) override
    {
        // Resting contacts the move leaves behind are not obstacles.
        const auto& lh = static_cast<const PxLocationHit&>(hit);
        // A hit already in contact counts only when the motion heads into the surface by more than
        // a tenth of its length. Walking along a floor gives a dot product of 0 and is ignored,
        // while moving straight down on it gives -1 and blocks.
        if (lh.distance <= 0 && lh.normal.dot(dir) > -0.1f)
            return PxQueryHitType::eNONE;
        if (m_user && m_flags.isSet(PxQueryFlag::ePOSTFILTER))
            return m_user->postFilter(fd, hit) == PxQueryHitType::eNONE ? PxQueryHitType::eNONE
                                                                        : PxQueryHitType::eBLOCK;
        return PxQueryHitType::eBLOCK;
    }

    // Unit direction of the current sweep; it must be set before each scene query, because
    // postFilter compares hit normals with it.
    PxVec3 dir;

private:
    const PxControllerManager& m_manager;
    PxQueryFilterCallback* m_user;
    // The user's own flags. The query itself runs with both filter stages on, so these decide
    // whether the user's callback is asked as well.
    PxQueryFlags m_flags;
};

PxVec3 toV(const PxExtendedVec3& v) { return toVec3(v); }
} // namespace

bool PxControllerDesc::isValid() const
{
    // The comparisons are written so that a NaN fails them. The up direction must already be unit
    // length to within 0.001, and a slope limit of 0 is valid: it turns the slope test off.
    return upDirection.isFinite() && std::fabs(upDirection.magnitude() - 1) < 1e-3f && contactOffset > 0
           && std::isfinite(contactOffset) && stepOffset >= 0 && std::isfinite(stepOffset) && slopeLimit >= 0
           && std::isfinite(position.x) && std::isfinite(position.y) && std::isfinite(position.z);
}

bool PxCapsuleControllerDesc::isValid() const
{
    // The size is checked with the contact offset added, since that is the largest geometry the
    // sweeps will ask for.
    return PxControllerDesc::isValid() && radius > 0
           && isGeometryValid(PxCapsuleGeometry(radius + contactOffset, height * 0.5f));
}

bool PxBoxControllerDesc::isValid() const
{
    return PxControllerDesc::isValid() && halfHeight > 0 && halfSideExtent > 0 && halfForwardExtent > 0
           && isGeometryValid(PxBoxGeometry(halfHeight + contactOffset, halfSideExtent + contactOffset,
                                            halfForwardExtent + contactOffset));
}

// One move: the passes share the filters, the flags and the hit reporting.
struct PxController::Move
{
    PxController& c;
    const PxControllerFilters& filters;
    MoveFilter filter;
    // Working centre of the shape. The controller's stored position stays at its old value until
    // the move ends, so callbacks that read it see where the move began.
    PxVec3 pos;
    // Cleared at the start of each attempt, so contacts of a rejected step attempt leave no flags
    // behind.
    PxControllerCollisionFlags flags;
    PxShape* groundShape = nullptr;
    PxRigidActor* groundActor = nullptr;
    PxController* groundController = nullptr;
    PxVec3 groundNormal;
    // What this move has reported already; a move meets only a few things, so a fixed list
    // keeps it from allocating (past its end a thing may be reported twice).
    std::array<const void*, 32> reported{};
    std::size_t reportedCount = 0;

    Move(PxController& ctl, const PxControllerFilters& f)
        : c(ctl), filters(f), filter(ctl.m_manager, f.mFilterCallback, f.mFilterFlags), pos(toV(ctl.m_position))
    {}

    // A contact is either with a scene shape (shape, actor and face set) or with another
    // controller (only other set). A negative distance is the overlap depth at the start of the
    // sweep.
    struct Hit
    {
        PxReal distance = PX_MAX_F32;
        PxVec3 normal, point;
        PxShape* shape = nullptr;
        PxRigidActor* actor = nullptr;
        PxController* other = nullptr;
        PxU32 face = 0xffffffffu;
    };

    // Finds the nearest obstacle from pos along the unit vector dir, in the scene first and then
    // among the other controllers. The caller must pass a fresh Hit, because its starting maximum
    // distance is what the controller hits are compared with.
    bool sweep(const PxVec3& dir, PxReal dist, Hit& out)
    {
        filter.dir = dir;
        // Sweeping the grown shape stops the real one a contact offset short of obstacles.
        // Overlaps no deeper than that offset therefore touch only the shell.
        const PxGeometryHolder g = c.queryGeometry(c.m_desc.contactOffset);
        const PxTransform pose(pos, c.shapePose().q);
        PxQueryFilterData fd;
        // The caller chooses between static and dynamic objects, but both filter stages are forced
        // on, since the rules in MoveFilter have to run even without a user callback.
        fd.flags = (filters.mFilterFlags & (PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC)) | PxQueryFlag::ePREFILTER
                   | PxQueryFlag::ePOSTFILTER;
        if (filters.mFilterData)
            fd.data = *filters.mFilterData;
        PxSweepBuffer buf;
        bool any = false;
        if (c.getScene()->sweep(g.any(), pose, dir, dist, buf, PxHitFlag::eDEFAULT | PxHitFlag::eMTD, fd, &filter)) {
            out.distance = buf.block.distance;
            out.normal = buf.block.normal;
            out.point = buf.block.position;
            out.shape = buf.block.shape;
            out.actor = buf.block.actor;
            out.face = buf.block.faceIndex;
            any = true;
        }
        for (PxU32 i = 0; i < c.m_manager.getNbControllers(); ++i) {
            PxController* o = c.m_manager.getController(i);
            if (o == &c)
                continue;
            if (filters.mCCTFilterCallback && !filters.mCCTFilterCallback->filter(c, *o))
                continue;
            PxSweepHit h;
            // The other controller is taken at its true size, so the gap between two controllers
            // is one contact offset, not two. These sweeps bypass MoveFilter, which is why its
            // resting-contact test is repeated here.
            if (PxGeometryQuery::sweep(dir, dist, g.any(), pose, o->queryGeometry(0).any(), o->shapePose(), h,
                                       PxHitFlag::eDEFAULT | PxHitFlag::eMTD)
                && h.distance < out.distance && !(h.distance <= 0 && h.normal.dot(dir) > -0.1f)) {
                // Clears the shape, actor and face of a farther scene hit, so that the result
                // names one kind of obstacle only.
                out = Hit();
                out.distance = h.distance;
                out.normal = h.normal;
                out.point = h.position;
                out.other = o;
                any = true;
            }
        }
        return any;
    }

    void report(const Hit& h, const PxVec3& dir, PxReal length)
    {
        PxUserControllerHitReport* r = c.m_desc.reportCallback;
        if (!r)
            return;
        // Each obstacle is reported once per move, keyed by controller or shape. The list outlives
        // both step attempts, so the second attempt does not repeat what the first one told the
        // user.
        const void* key = h.other ? static_cast<const void*>(h.other) : h.shape;
        const auto end = reported.begin() + reportedCount;
        if (std::find(reported.begin(), end, key) != end)
            return;
        if (reportedCount < reported.size())
            reported[reportedCount++] = key;
        if (h.other) {
            PxControllersHit hit;
            hit.controller = &c;
            hit.other = h.other;
            hit.worldPos = toExtended(h.point);
            hit.worldNormal = h.normal;
            hit.dir = dir;
            hit.length = length;
            r->onControllerHit(hit);
        } else {
            PxControllerShapeHit hit;
            hit.controller = &c;
            hit.shape = h.shape;
            hit.actor = h.actor;
            hit.worldPos = toExtended(h.point);
            hit.worldNormal = h.normal;
            hit.dir = dir;
            hit.length = length;
            hit.triangleIndex = h.face;
            r->onShapeHit(hit);
        }
    }

    // Moves along motion until the first contact (pushing out of any overlap first).
    bool moveToContact(const PxVec3& motion, Hit& out)
    {
        const PxReal len = motion.magnitude();
        if (len < 1e-6f)
            return false;
        const PxVec3 dir = motion / len;
        // Up to three sweeps, because each push out of a deep overlap needs a new one from the
        // corrected place. If all three end in a push, the result is false and out stays
        // untouched.
        for (int i = 0; i < 3; ++i) {
            Hit h;
            if (!sweep(dir, len, h)) {
                pos += motion;
                return false;
            }
            report(h, dir, len);
            // Deeper than the shell means the real shape overlaps. With an offset of 0.1 and a
            // distance of -0.3, the shape moves 0.3001 along the normal and the whole motion is
            // tried again.
            if (h.distance < -c.m_desc.contactOffset) {
                // Deep inside something: push out along the separating direction first.
                pos += h.normal * (-h.distance + 1e-4f);
                continue;
            }
            // Touching within the contact offset counts as touching here.
            pos += dir * std::max(h.distance, 0.0f);
            out = h;
            return true;
        }
        return false;
    }

    // The normal of the surface under a contact: contacts on edges and corners have normals
    // that say nothing about the slope, so the face just inside the contact is probed.
    PxVec3 surfaceNormal(const Hit& h) const
    {
        // Contacts with other controllers carry no shape to probe and keep their sweep normal.
        if (!h.shape || !h.actor)
            return h.normal;
        // The horizontal part of the reversed normal leads from the contact in over the surface
        // that was touched.
        PxVec3 inward = -(h.normal - c.m_up * h.normal.dot(c.m_up));
        inward.normalize();
        // The ray starts 0.05 above the contact and runs 0.2 down, so it finds faces as far as
        // 0.15 below it. A miss or a hit at zero distance falls back to the contact's own normal.
        const PxVec3 origin = h.point + inward * 0.01f + c.m_up * 0.05f;
        PxRaycastHit r;
        const PxTransform pose = h.actor->getGlobalPose() * h.shape->getLocalPose();
        // The shape's own Bullet form: building one per probe would copy whole height fields.
        const bt::ShapeAt at{h.shape->btShape(), bt::toBt(pose * h.shape->btOffset())};
        if (detail::raycastAt(origin, -c.m_up, h.shape->getGeometry().any(), pose, at, 0.2f, PxHitFlag::eDEFAULT, r)
            && r.distance > 0)
            return r.normal;
        return h.normal;
    }

    // Whether the point lies no higher than the bottom of the controller's shape (not counting
    // the contact offset round it).
    bool belowShape(const PxVec3& point) const
    {
        return point.dot(c.m_up) <= pos.dot(c.m_up) - c.getHalfHeightAlongUp() + 1e-4f;
    }

    // slopeLimit is the cosine of the steepest walkable angle: 0.707 allows about 45 degrees. Zero
    // or less makes every surface walkable.
    bool walkable(const PxVec3& n) const { return c.m_desc.slopeLimit <= 0 || n.dot(c.m_up) >= c.m_desc.slopeLimit; }

    // Collide and slide along motion; returns the flags of what was hit. lastHit gets the
    // final contact of the pass.
    bool slide(PxVec3 motion, bool sidePass, Hit* lastHit)
    {
        bool hitSomething = false;
        for (int i = 0; i < kMaxIterations; ++i) {
            const PxReal len = motion.magnitude();
            if (len < 1e-6f)
                break;
            const PxVec3 dir = motion / len;
            Hit h;
            if (!sweep(dir, len, h)) {
                pos += motion;
                break;
            }
            hitSomething = true;
            if (lastHit)
                *lastHit = h;
            report(h, dir, len);
            // The motion is kept whole here, since the push is a correction and not part of the
            // requested travel.
            if (h.distance < -c.m_desc.contactOffset) {
                // Started deep inside something: push out along the separating direction.
                pos += h.normal * (-h.distance + 1e-4f);
                continue;
            }
            pos += dir * std::max(h.distance, 0.0f);
            PxVec3 rest = motion - dir * std::max(h.distance, 0.0f);
            PxVec3 n = h.normal;
            // A contact below the bottom of the shape itself touches only its contact shell: the
            // edge of a flush or hairline-raised piece of ground next to the one stood on (the
            // shell rests anywhere within its thickness). The shell rides up over it.
            const bool underFoot = sidePass && n.dot(c.m_up) > 1e-3f && belowShape(h.point);
            if (sidePass && !underFoot && !walkable(n)) {
                // Steep surfaces block like walls: no climbing up them sideways.
                n -= c.m_up * n.dot(c.m_up);
                if (n.normalize() < 1e-6f)
                    break;
            }
            // Drops the part of the remainder that goes into the surface. A remainder of (0.6, 0,
            // 0.8) against a wall with normal (-1, 0, 0) becomes (0, 0, 0.8).
            motion = rest - n * rest.dot(n);
            // A face met sideways must not turn forward motion into height. Climbing comes from
            // the lift of the up pass, which the down pass then settles.
            if (sidePass && !underFoot)
                motion -= c.m_up * std::max(0.0f, motion.dot(c.m_up));
        }
        return hitSomething;
    }
};

PxControllerCollisionFlags PxController::move(const PxVec3& disp, PxReal, PxReal, const PxControllerFilters& filters,
                                              const void*)
{
    // Leaves before anything is changed, so the position, the state and the ride stay as they
    // were.
    if (!disp.isFinite()) {
        PX_REPORT(eINVALID_PARAMETER, "PxController::move: displacement is not finite");
        return {};
    }
    Move m(*this, filters);
    // Taken before the ride, so the deltaXP reported at the end includes the carried motion.
    const PxVec3 start = m.pos;
    // Riding: follow the motion of what the controller stood on since the last move.
    if (m_rideActor && m_rideActor->getScene()) {
        // m_rideLocal is the foot point in the ridden actor's frame from the last move.
        // Transforming it by the actor's present pose gives the place where the foot has been
        // carried, by translation or rotation.
        const PxVec3 foot = m_rideActor->getGlobalPose().transform(m_rideLocal);
        const PxVec3 now = m.pos - m_up * getHalfHeightAlongUp();
        PxVec3 delta = foot - now;
        // A jump of 10 units or more is not followed. Shorter ones go through slide, so walls
        // still stop a carried controller.
        if (delta.magnitude() < 10.0f)
            m.slide(delta, false, nullptr);
    }
    const PxReal vertical = disp.dot(m_up);
    const PxVec3 side = disp - m_up * vertical;
    const bool moveSide = side.magnitudeSquared() > 1e-12f;
    // Measured after the ride, so height gained on a rising platform does not count as a step.
    const PxReal startHeight = m.pos.dot(m_up);
    const PxVec3 afterRide = m.pos;
    Move::Hit ground;
    bool grounded = false;
    PxReal lifted = 0;
    // First with the step offset; when that lands higher than a step may be (or on a slope too
    // steep to walk up), again without it.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Only sideways motion needs a lift, and the second attempt has none. That also ends the
        // loop, because a retry requires a lift.
        const PxReal lift = moveSide && attempt == 0 ? m_desc.stepOffset : 0.0f;
        m.pos = afterRide;
        m.flags = PxControllerCollisionFlags();
        // Up pass.
        const PxReal upDist = std::max(vertical, 0.0f) + lift;
        lifted = 0;
        if (upDist > 0) {
            const PxVec3 before = m.pos;
            Move::Hit h;
            if (m.slide(m_up * upDist, false, &h) && vertical > 0)
                m.flags |= PxControllerCollisionFlag::eCOLLISION_UP;
            // Only the height really gained by the lift is taken back later. With a step offset of
            // 0.5 and 0.2 of headroom it is 0.2. With an upward move of 0.3 and free space the
            // shape rises 0.8, of which 0.5 is undone.
            lifted = std::min(lift, (m.pos - before).dot(m_up));
        }
        // Side pass.
        if (moveSide && m.slide(side, true, nullptr))
            m.flags |= PxControllerCollisionFlag::eCOLLISION_SIDES;
        // Down pass: back down by the lift and the downward part of the move.
        const PxReal downDist = std::max(-vertical, 0.0f) + lifted;
        ground = Move::Hit();
        grounded = downDist > 0 && m.moveToContact(-m_up * downDist, ground);
        // The sweep may have met an edge, whose normal would make a flat step look too steep in
        // the tests below.
        if (grounded)
            ground.normal = m.surfaceNormal(ground);
        if (lift > 0 && grounded) {
            // How far above the starting foot the controller now stands: its own rise, or the
            // height of the contact under it, whichever is more.
            const PxReal startFoot = startHeight - getHalfHeightAlongUp() - m_desc.contactOffset;
            // Requested upward motion is subtracted, since it is not a step. With the starting
            // foot at 0 and a contact at 0.6, a step offset of 0.5 is exceeded and the move is
            // redone without lift.
            const PxReal rise =
                std::max(m.pos.dot(m_up) - startHeight, ground.point.dot(m_up) - startFoot) - std::max(vertical, 0.0f);
            const bool tooHigh = rise > m_desc.stepOffset + 1e-3f;
            // Landing on a steep surface is refused only when it gained height; staying level or
            // going down on one is accepted.
            const bool steepClimb = !m.walkable(ground.normal) && rise > 1e-3f;
            if (tooHigh || steepClimb)
                continue;
        }
        break;
    }
    if (grounded) {
        m.flags |= PxControllerCollisionFlag::eCOLLISION_DOWN;
        PxControllerBehaviorFlags behaviour;
        // Without a behaviour callback no flags are set, so the controller neither rides on
        // anything nor slides on walkable ground.
        if (m_desc.behaviorCallback) {
            if (ground.other)
                behaviour = m_desc.behaviorCallback->getBehaviorFlags(*ground.other);
            else if (ground.shape)
                behaviour = m_desc.behaviorCallback->getBehaviorFlags(*ground.shape, *ground.actor);
        }
        const bool steep = !m.walkable(ground.normal);
        if ((steep && m_desc.nonWalkableMode == PxControllerNonWalkableMode::ePREVENT_CLIMBING_AND_FORCE_SLIDING)
            || behaviour.isSet(PxControllerBehaviorFlag::eCCT_SLIDE)) {
            // Slide down the slope by the part of the downward motion that the surface turns.
            PxVec3 along = -m_up * std::max(-vertical, m_desc.contactOffset);
            along -= ground.normal * along.dot(ground.normal);
            m.slide(along, false, nullptr);
        }
        m.groundShape = ground.shape;
        m.groundActor = ground.actor;
        m.groundController = ground.other;
        m.groundNormal = ground.normal;
        // ground.actor is null when standing on another controller, so controllers do not ride on
        // each other.
        m_rideActor = behaviour.isSet(PxControllerBehaviorFlag::eCCT_CAN_RIDE_ON_OBJECT) ? ground.actor : nullptr;
    } else {
        m_rideActor = nullptr;
    }
    m_position = toExtended(m.pos);
    // Uses the bottom of the shape without the contact offset, the same point the next move
    // compares with. It has to be taken after every pass has finished.
    if (m_rideActor)
        m_rideLocal = m_rideActor->getGlobalPose().transformInv(m.pos - m_up * getHalfHeightAlongUp());
    m_state.deltaXP = m.pos - start;
    m_state.touchedShape = m.groundShape;
    m_state.touchedActor = m.groundActor;
    m_state.collisionFlags = m.flags;
    m_state.standOnAnotherCCT = m.groundController != nullptr;
    m_state.isMovingUp = vertical > 0;
    // shapePose reads m_position, so the target can be set only after the new position is stored.
    m_actor->setKinematicTarget(shapePose());
    return m.flags;
}

// ---------------------------------------------------------------------------------------------
PxController::PxController(PxControllerManager& manager, const PxControllerDesc& desc)
    : m_manager(manager), m_type(desc.getType()), m_position(desc.position), m_up(desc.upDirection.getNormalized()),
      m_userData(desc.userData)
{
    // Only the part common to all controllers is copied; the derived classes keep their sizes in
    // fields of their own.
    static_cast<PxControllerDesc&>(m_desc) = desc;
}

PxController::~PxController()
{
    if (m_actor)
        m_actor->release();
}

void PxController::release()
{
    // The manager must drop its pointer before the object goes. purgeControllers also relies on
    // this to shrink the list.
    m_manager.forget(this);
    delete this;
}

PxScene* PxController::getScene() const { return &m_manager.getScene(); }

PxTransform PxController::shapePose() const
{
    // Capsules lie along their local X axis and the box keeps its height on X, so X is turned onto
    // the up direction.
    return PxTransform(toV(m_position), PxQuat::fromTo(PxVec3(1, 0, 0), m_up));
}

void PxController::updateActorShape()
{
    // Creates the kinematic actor on the first call and replaces its shape on later ones, so the
    // actor keeps its identity through size changes.
    PxPhysics* physics = PxGetPhysics();
    if (!m_actor) {
        m_actor = physics->createRigidDynamic(shapePose());
        m_actor->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, true);
    } else {
        while (m_actor->getNbShapes()) {
            PxShape* s;
            m_actor->getShapes(&s, 1);
            m_actor->detachShape(*s);
        }
    }
    PxMaterial* mat = m_desc.material;
    PxMaterial* fallback = nullptr;
    if (!mat)
        mat = fallback = physics->createMaterial(0.5f, 0.5f, 0);
    // The actor gets the true size. The contact offset exists only in the sweeps of a move.
    const PxGeometryHolder g = queryGeometry(0);
    if (PxShape* s = m_actor->createShape(g.any(), *mat))
        s->userData = markerValue();
    // Gives up the reference held here, and only after the shape has been made with the material.
    if (fallback)
        fallback->release();
    PxRigidBodyExt::updateMassAndInertia(*m_actor, m_desc.density);
    if (!m_actor->getScene())
        m_manager.getScene().addActor(*m_actor);
    m_actor->setGlobalPose(shapePose());
}

bool PxController::setPosition(const PxExtendedVec3& p)
{
    // A teleport: nothing is swept. The ride is dropped, or the next move would drag the
    // controller back to its old support.
    m_position = p;
    m_rideActor = nullptr;
    m_actor->setGlobalPose(shapePose());
    return true;
}

PxExtendedVec3 PxController::getFootPosition() const
{
    // The foot includes the contact offset, so it lies on the ground the shell rests on. With the
    // centre at 2, a half height of 1 and an offset of 0.1 it is at 0.9.
    const PxVec3 f = toV(m_position) - m_up * (getHalfHeightAlongUp() + m_desc.contactOffset);
    return toExtended(f);
}

bool PxController::setFootPosition(const PxExtendedVec3& p)
{
    return setPosition(toExtended(toV(p) + m_up * (getHalfHeightAlongUp() + m_desc.contactOffset)));
}

void PxController::setUpDirection(const PxVec3& up)
{
    // A zero or non-finite vector leaves the old direction in place. Otherwise the shape turns
    // about its centre, so the foot moves.
    if (up.isZero() || !up.isFinite())
        return;
    m_up = up.getNormalized();
    m_actor->setGlobalPose(shapePose());
}

PxCapsuleController::PxCapsuleController(PxControllerManager& m, const PxCapsuleControllerDesc& d)
    : PxController(m, d), m_radius(d.radius), m_height(d.height), m_climbing(d.climbingMode)
{
    // Done here and not in the base constructor, because building the shape calls this class's
    // queryGeometry, which needs the radius and height to be set.
    updateActorShape();
}

bool PxCapsuleController::setRadius(PxReal r)
{
    // The negated test also refuses NaN. A refused size leaves the controller unchanged.
    if (!(r > 0) || !isGeometryValid(PxCapsuleGeometry(r + m_desc.contactOffset, m_height * 0.5f)))
        return false;
    m_radius = r;
    updateActorShape();
    return true;
}

bool PxCapsuleController::setHeight(PxReal h)
{
    if (!isGeometryValid(PxCapsuleGeometry(m_radius + m_desc.contactOffset, h * 0.5f)))
        return false;
    // The centre stays put, so the foot shifts with the height; resize is the call that holds the
    // foot still.
    m_height = h;
    updateActorShape();
    return true;
}

void PxCapsuleController::resize(PxReal height)
{
    // Keeps the foot where it is.
    const PxExtendedVec3 foot = getFootPosition();
    setHeight(height);
    setFootPosition(foot);
}

PxGeometryHolder PxCapsuleController::queryGeometry(PxReal inflation) const
{
    return PxCapsuleGeometry(m_radius + inflation, std::max(m_height * 0.5f, 0.0f));
}

PxBoxController::PxBoxController(PxControllerManager& m, const PxBoxControllerDesc& d)
    : PxController(m, d), m_halfHeight(d.halfHeight), m_halfSide(d.halfSideExtent), m_halfForward(d.halfForwardExtent)
{
    updateActorShape();
}

bool PxBoxController::setHalfHeight(PxReal v)
{
    // All three extents are checked together with the contact offset added, as in the
    // description's own check.
    if (!(v > 0)
        || !isGeometryValid(PxBoxGeometry(PxVec3(v, m_halfSide, m_halfForward) + PxVec3(m_desc.contactOffset))))
        return false;
    m_halfHeight = v;
    updateActorShape();
    return true;
}
bool PxBoxController::setHalfSideExtent(PxReal v)
{
    if (!(v > 0)
        || !isGeometryValid(PxBoxGeometry(PxVec3(m_halfHeight, v, m_halfForward) + PxVec3(m_desc.contactOffset))))
        return false;
    m_halfSide = v;
    updateActorShape();
    return true;
}
bool PxBoxController::setHalfForwardExtent(PxReal v)
{
    if (!(v > 0) || !isGeometryValid(PxBoxGeometry(PxVec3(m_halfHeight, m_halfSide, v) + PxVec3(m_desc.contactOffset))))
        return false;
    m_halfForward = v;
    updateActorShape();
    return true;
}

void PxBoxController::resize(PxReal height)
{
    const PxExtendedVec3 foot = getFootPosition();
    // The argument is the full height of the box: 2 gives a half height of 1.
    setHalfHeight(height * 0.5f);
    setFootPosition(foot);
}

PxGeometryHolder PxBoxController::queryGeometry(PxReal inflation) const
{
    return PxBoxGeometry(m_halfHeight + inflation, m_halfSide + inflation, m_halfForward + inflation);
}

// ---------------------------------------------------------------------------------------------
PxControllerManager::PxControllerManager(PxScene& scene) : m_scene(scene)
{
    scene.internals().controllerManagers.push_back(this);
}

PxControllerManager::~PxControllerManager()
{
    // Controllers go first, while the manager they call back into is still whole.
    purgeControllers();
    auto& list = m_scene.internals().controllerManagers;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void PxControllerManager::release() { delete this; }

void PxControllerManager::purgeControllers()
{
    // Ends because release takes the controller out of this list through forget.
    while (!m_controllers.empty())
        m_controllers.back()->release();
}

PxController* PxControllerManager::createController(const PxControllerDesc& desc)
{
    if (!desc.isValid()) {
        PX_REPORT(eINVALID_PARAMETER, "createController: invalid controller description");
        return nullptr;
    }
    // The type tag alone decides the downcast, so it must match the real class of the description;
    // anything but a capsule is built as a box.
    PxController* c = desc.getType() == PxControllerShapeType::eCAPSULE
                          ? static_cast<PxController*>(
                              new PxCapsuleController(*this, static_cast<const PxCapsuleControllerDesc&>(desc)))
                          : new PxBoxController(*this, static_cast<const PxBoxControllerDesc&>(desc));
    m_controllers.push_back(c);
    return c;
}

void PxControllerManager::forget(PxController* c)
{
    m_controllers.erase(std::remove(m_controllers.begin(), m_controllers.end(), c), m_controllers.end());
}

PxController* PxControllerManager::controllerOfActor(const PxActor* a) const
{
    // A linear search, run for each shape a move's sweep offers to the filter.
    for (PxController* c : m_controllers)
        if (c->getActor() == a)
            return c;
    return nullptr;
}

void PxControllerManager::computeInteractions(PxReal, PxControllerFilterCallback* cb)
{
    // Starting j after i visits each pair once, so the filter is asked once per pair and no
    // controller meets itself.
    for (std::size_t i = 0; i < m_controllers.size(); ++i)
        for (std::size_t j = i + 1; j < m_controllers.size(); ++j) {
            PxController* a = m_controllers[i];
            PxController* b = m_controllers[j];
            if (cb && !cb->filter(*a, *b))
                continue;
            PxVec3 dir;
            PxReal depth = 0;
            if (!PxGeometryQuery::computePenetration(dir, depth, a->queryGeometry(0).any(), a->shapePose(),
                                                     b->queryGeometry(0).any(), b->shapePose()))
                continue;
            // Both sides are told before either is moved, so the reported point is the midpoint of
            // the overlapping positions. The normal points from the other controller towards the
            // one being told.
            for (int k = 0; k < 2; ++k) {
                PxController* self = k == 0 ? a : b;
                PxController* other = k == 0 ? b : a;
                if (!self->reportCallback())
                    continue;
                PxControllersHit hit;
                hit.controller = self;
                hit.other = other;
                hit.worldNormal = k == 0 ? dir : -dir;
                hit.dir = -hit.worldNormal;
                hit.worldPos = toExtended((toVec3(a->getPosition()) + toVec3(b->getPosition())) * 0.5f);
                hit.length = depth;
                self->reportCallback()->onControllerHit(hit);
            }
            // Each gives way by half, sideways only.
            const PxVec3 up = a->getUpDirection();
            PxVec3 push = dir - up * dir.dot(up);
            // Controllers separated straight up or down have no sideways direction; they have been
            // reported but are not moved.
            if (push.normalize() < 1e-6f)
                continue;
            // With a depth of 0.2 each one moves 0.1001, and the small excess keeps them from
            // still touching. dir points from b towards a, hence the opposite signs.
            const PxVec3 half = push * (depth * 0.5f + 1e-4f);
            a->setPosition(toExtended(toVec3(a->getPosition()) + half));
            b->setPosition(toExtended(toVec3(b->getPosition()) - half));
        }
}

// The caller owns the manager and ends it with release, which also releases its controllers.
PxControllerManager* PxCreateControllerManager(PxScene& scene, bool) { return new PxControllerManager(scene); }

} // namespace px
