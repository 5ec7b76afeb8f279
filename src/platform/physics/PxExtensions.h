#pragma once
// Helpers over rigid bodies and shapes: mass from shapes, forces at points, shape poses.
#include "platform/physics/PxRigidActor.h"

namespace px {

class PxRigidBodyExt
{
public:
    // Mass, centre of mass and inertia from the simulation shapes at the given density.
    static bool updateMassAndInertia(PxRigidBody& body, PxReal density, const PxVec3* massLocalPose = nullptr,
                                     bool includeNonSimShapes = false);
    // The same, scaled so that the total mass is the given one.
    static bool setMassAndUpdateInertia(PxRigidBody& body, PxReal mass, const PxVec3* massLocalPose = nullptr,
                                        bool includeNonSimShapes = false);
    static void addForceAtPos(PxRigidBody& body, const PxVec3& force, const PxVec3& pos,
                              PxForceMode::Enum mode = PxForceMode::eFORCE, bool wakeup = true);
    static void addForceAtLocalPos(PxRigidBody& body, const PxVec3& force, const PxVec3& pos,
                                   PxForceMode::Enum mode = PxForceMode::eFORCE, bool wakeup = true);
    static PxVec3 getVelocityAtPos(const PxRigidBody& body, const PxVec3& pos);
};

class PxShapeExt
{
public:
    static PxTransform getGlobalPose(const PxShape& shape, const PxRigidActor& actor);
    static PxBounds3 getWorldBounds(const PxShape& shape, const PxRigidActor& actor, PxReal inflation = 1.01f);
};

class PxFoundation;
class PxPhysics;
// Kept for the start-up order the callers follow; the extensions need no set-up here.
bool PxInitExtensions(PxPhysics& physics);
void PxCloseExtensions();

} // namespace px
