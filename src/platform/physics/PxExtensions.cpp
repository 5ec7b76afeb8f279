/*
 * Derives a rigid body's mass properties from its shapes, and works out forces, velocities and
 * bounds at points or shapes in world space. Both mass entry points check their number and then
 * share one routine, which weighs each shape by volume and density, lets a Bullet compound find
 * the centre of mass and principal inertia, and writes the result to the body. A centre of mass
 * given by the caller is applied last, because that routine writes its own. The other helpers
 * combine the actor's pose with a local pose.
 */
#include "platform/physics/PxExtensions.h"

#include "platform/physics/PxBullet.h"
#include "platform/physics/PxFoundation.h"
#include "platform/physics/PxMeshes.h"

#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <LinearMath/btConvexHullComputer.h>

namespace px {

namespace {

// Volume of the shape's geometry, which computeMass multiplies by density. Types without a case
// here give 0 and so add no mass.
PxReal volumeOf(const PxShape& s)
{
    const PxGeometryHolder g = s.getGeometry();
    switch (g.getType()) {
    case PxGeometryType::eSPHERE: {
        const PxReal r = g.sphere().radius;
        return 4.0f / 3.0f * PxPi * r * r * r;
    }
    case PxGeometryType::eBOX: {
        const PxVec3 h = g.box().halfExtents;
        // Half extents are half of each side, hence the factor 8: (1, 2, 3) gives 48.
        return 8.0f * h.x * h.y * h.z;
    }
    case PxGeometryType::eCAPSULE: {
        const PxReal r = g.capsule().radius, hh = g.capsule().halfHeight;
        // A cylinder of length 2 * hh plus two half spheres: radius 1 and half height 1 give about
        // 6.28 + 4.19 = 10.47.
        return PxPi * r * r * (2.0f * hh) + 4.0f / 3.0f * PxPi * r * r * r;
    }
    case PxGeometryType::eCONVEXMESH: {
        // Sum of the tetrahedra from the hull's centre to each face.
        const auto& c = g.convexMesh();
        std::vector<float> coords;
        PxVec3 centre(0);
        for (PxU32 i = 0; i < c.convexMesh->getNbVertices(); ++i) {
            const PxVec3 p = c.convexMesh->getVertices()[i].multiply(c.scale.scale);
            coords.insert(coords.end(), {p.x, p.y, p.z});
            centre += p;
        }
        // The average of the vertices lies inside their hull, so the tetrahedra built on it fill
        // the hull without overlapping. The max avoids dividing by zero for a mesh with no
        // vertices.
        centre = centre / PxReal(std::max<PxU32>(1, c.convexMesh->getNbVertices()));
        btConvexHullComputer hull;
        hull.compute(coords.data(), 3 * sizeof(float), int(c.convexMesh->getNbVertices()), 0, 0);
        PxReal volume = 0;
        for (int f = 0; f < hull.faces.size(); ++f) {
            const btConvexHullComputer::Edge* first = &hull.edges[hull.faces[f]];
            const PxVec3 a = bt::fromBt(hull.vertices[first->getSourceVertex()]);
            const btConvexHullComputer::Edge* e = first->getNextEdgeOfFace();
            // Fans the face into triangles around its first vertex a. The walk stops at the edge
            // that returns to a, so a face with 4 vertices gives 2 triangles.
            while (e->getTargetVertex() != first->getSourceVertex()) {
                const PxVec3 b = bt::fromBt(hull.vertices[e->getSourceVertex()]);
                const PxVec3 d = bt::fromBt(hull.vertices[e->getTargetVertex()]);
                // A tetrahedron is a sixth of the triple product of its edges; the absolute value
                // makes the winding of the face irrelevant.
                volume += std::fabs((a - centre).dot((b - centre).cross(d - centre))) / 6.0f;
                e = e->getNextEdgeOfFace();
            }
        }
        return volume;
    }
    case PxGeometryType::eTRIANGLEMESH: {
        // Box of the bounds: meshes are rarely the mass-defining shape.
        btVector3 mn, mx;
        s.btShape()->getAabb(btTransform::getIdentity(), mn, mx);
        const btVector3 d = mx - mn;
        return d.x() * d.y() * d.z();
    }
    default: return 0;
    }
}

// Shared by both mass entry points. A targetMass of 0 keeps the mass that density gives; a
// positive one rescales the result to that mass. Returns false only when no shape has volume and
// no target mass was given, after setting mass 1 and a unit inertia.
bool computeMass(PxRigidBody& body, PxReal density, PxReal targetMass, bool includeNonSim)
{
    std::vector<PxShape*> used;
    std::vector<btScalar> masses;
    btCompoundShape compound(false);
    for (PxShape* s : body.shapes()) {
        if (!includeNonSim && !s->getFlags().isSet(PxShapeFlag::eSIMULATION_SHAPE))
            continue;
        const PxReal m = volumeOf(*s) * density;
        if (m <= 0)
            continue;
        used.push_back(s);
        masses.push_back(m);
        // The child must sit where the Bullet shape really is, so the shape's offset is applied
        // inside its local pose. Masses and children are added together because Bullet pairs them
        // by index.
        compound.addChildShape(bt::toBt(s->getLocalPose() * s->btOffset()), s->btShape());
    }
    if (used.empty()) {
        if (targetMass > 0) {
            body.setMass(targetMass);
            body.setMassSpaceInertiaTensor(PxVec3(targetMass));
            body.setCMassLocalPose(PxTransform());
            return true;
        }
        PX_REPORT(eDEBUG_WARNING, "updateMassAndInertia: the body has no shape with volume; mass 1 is used");
        body.setMass(1);
        body.setMassSpaceInertiaTensor(PxVec3(1));
        return false;
    }
    btTransform principal;
    btVector3 inertia;
    compound.calculatePrincipalAxisTransform(masses.data(), principal, inertia);
    PxReal total = 0;
    for (btScalar m : masses)
        total += m;
    // Mass and inertia both grow linearly with density, so one factor corrects both while the
    // centre and axes stay put. With masses 1 and 3 and a target of 8, the scale is 2.
    const PxReal scale = targetMass > 0 ? targetMass / total : 1.0f;
    const PxTransform cmass = bt::fromBt(principal).getNormalized();
    body.setCMassLocalPose(cmass);
    body.setMass(total * scale);
    body.setMassSpaceInertiaTensor(bt::fromBt(inertia) * scale);
    return true;
}

} // namespace

bool PxRigidBodyExt::updateMassAndInertia(PxRigidBody& body, PxReal density, const PxVec3* massLocalPose,
                                          bool includeNonSimShapes)
{
    // Written as a negation so that NaN is refused along with zero and negative values.
    if (!(density > 0)) {
        PX_REPORT(eINVALID_PARAMETER, "updateMassAndInertia: density must be positive");
        return false;
    }
    const bool ok = computeMass(body, density, 0, includeNonSimShapes);
    // Only the position is replaced; the rotation of the principal axes found by computeMass is
    // kept.
    if (ok && massLocalPose)
        body.setCMassLocalPose(PxTransform(*massLocalPose, body.getCMassLocalPose().q));
    return ok;
}

bool PxRigidBodyExt::setMassAndUpdateInertia(PxRigidBody& body, PxReal mass, const PxVec3* massLocalPose,
                                             bool includeNonSimShapes)
{
    if (!(mass > 0)) {
        PX_REPORT(eINVALID_PARAMETER, "setMassAndUpdateInertia: mass must be positive");
        return false;
    }
    // The density of 1 only sets the shapes' masses relative to each other, as the total is scaled
    // to the requested mass.
    const bool ok = computeMass(body, 1.0f, mass, includeNonSimShapes);
    if (ok && massLocalPose)
        body.setCMassLocalPose(PxTransform(*massLocalPose, body.getCMassLocalPose().q));
    return ok;
}

void PxRigidBodyExt::addForceAtPos(PxRigidBody& body, const PxVec3& force, const PxVec3& pos, PxForceMode::Enum mode,
                                   bool wakeup)
{
    const PxTransform com = body.getGlobalPose() * body.getCMassLocalPose();
    // The lever arm runs from the centre of mass in world space, not from the actor's origin. A
    // force of (0, 0, 10) applied 2 units along x gives a torque of (0, -20, 0).
    const PxVec3 torque = (pos - com.p).cross(force);
    body.addForce(force, mode, wakeup);
    body.addTorque(torque,
                   mode == PxForceMode::eVELOCITY_CHANGE ? PxForceMode::eIMPULSE
                   : mode == PxForceMode::eACCELERATION  ? PxForceMode::eFORCE
                                                         : mode,
                   wakeup);
}

// Only the position is local to the actor; the force is passed on unchanged.
void PxRigidBodyExt::addForceAtLocalPos(PxRigidBody& body, const PxVec3& force, const PxVec3& pos,
                                        PxForceMode::Enum mode, bool wakeup)
{
    addForceAtPos(body, force, body.getGlobalPose().transform(pos), mode, wakeup);
}

PxVec3 PxRigidBodyExt::getVelocityAtPos(const PxRigidBody& body, const PxVec3& pos)
{
    const PxTransform com = body.getGlobalPose() * body.getCMassLocalPose();
    // Adds the part due to spin: an angular velocity of (0, 0, 2) at an offset of (3, 0, 0) adds
    // (0, 6, 0).
    return body.getLinearVelocity() + body.getAngularVelocity().cross(pos - com.p);
}

PxTransform PxShapeExt::getGlobalPose(const PxShape& shape, const PxRigidActor& actor)
{
    return actor.getGlobalPose() * shape.getLocalPose();
}

PxBounds3 PxShapeExt::getWorldBounds(const PxShape& shape, const PxRigidActor& actor, PxReal inflation)
{
    PxBounds3 b = bt::worldBounds(shape.getGeometry().any(), getGlobalPose(shape, actor));
    // Scales about the centre, so a half extent of 2 with inflation 1.5 becomes 3. Empty bounds
    // are returned as they are, having no meaningful centre to scale about.
    if (!b.isEmpty() && inflation != 1.0f) {
        const PxVec3 c = b.getCenter(), e = b.getExtents() * inflation;
        b = PxBounds3(c - e, c + e);
    }
    return b;
}

bool PxInitExtensions(PxPhysics&) { return true; }
void PxCloseExtensions() {}

} // namespace px
