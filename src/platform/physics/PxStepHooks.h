#pragma once
// Internal: where the scene's step calls into joints, cloth, particles and controllers.
#include "platform/physics/PxMath.h"

class btCollisionObject;

namespace px {
struct SceneInternals;
class PxActor;
class PxRigidActor;
class PxJoint;
class PxControllerManager;

namespace stepHooks {
void beforeStep(SceneInternals& in, PxReal dt);
void afterStep(SceneInternals& in, PxReal dt);
bool clothCollidesWith(const btCollisionObject* cloth, const btCollisionObject* other);
void addSpecialActor(SceneInternals& in, PxActor& actor);
void removeSpecialActor(SceneInternals& in, PxActor& actor);
// An actor leaves the scene: joints on it stop acting on it.
void actorRemoved(SceneInternals& in, PxRigidActor& actor);
void releaseJoint(PxJoint& joint);
void releaseControllerManager(PxControllerManager& manager);
} // namespace stepHooks
} // namespace px
