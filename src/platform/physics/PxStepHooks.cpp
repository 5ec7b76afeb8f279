#include "platform/physics/PxStepHooks.h"

#include "platform/physics/PxSceneInternals.h"

namespace px::stepHooks {

void beforeStep(SceneInternals&, PxReal) {}
void afterStep(SceneInternals&, PxReal) {}
bool clothCollidesWith(const btCollisionObject*, const btCollisionObject*) { return false; }
void addSpecialActor(SceneInternals&, PxActor&) {}
void removeSpecialActor(SceneInternals&, PxActor&) {}
void actorRemoved(SceneInternals&, PxRigidActor&) {}
void releaseJoint(PxJoint&) {}
void releaseControllerManager(PxControllerManager&) {}

} // namespace px::stepHooks
