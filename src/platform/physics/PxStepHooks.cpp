#include "platform/physics/PxStepHooks.h"

#include "platform/physics/PxController.h"
#include "platform/physics/PxJoint.h"
#include "platform/physics/PxSceneInternals.h"

namespace px::stepHooks {

void beforeStep(SceneInternals&, PxReal) {}
void afterStep(SceneInternals& in, PxReal dt) {
    const std::vector<PxJoint*> joints = in.joints;
    for (PxJoint* j : joints) j->afterStep(dt);
}
bool clothCollidesWith(const btCollisionObject*, const btCollisionObject*) { return false; }
void addSpecialActor(SceneInternals&, PxActor&) {}
void removeSpecialActor(SceneInternals&, PxActor&) {}
void actorRemoved(SceneInternals& in, PxRigidActor& actor) {
    for (PxJoint* j : in.joints) {
        PxRigidActor *a0, *a1;
        j->getActors(a0, a1);
        if (a0 == &actor || a1 == &actor) j->actorGone(actor);
    }
}
void releaseJoint(PxJoint& joint) { joint.release(); }
void releaseControllerManager(PxControllerManager& m) { m.release(); }

} // namespace px::stepHooks
