/*
 * Connects the scene's step and its actor list to cloths, joints and particle systems, which need
 * work of their own around a step. Cloths are prepared before the step; joints and then particle
 * systems follow after it. All state lives in the SceneInternals passed in, whose lists the add
 * and remove functions maintain.
 */
#include "platform/physics/PxStepHooks.h"

#include "platform/physics/PxCloth.h"
#include "platform/physics/PxController.h"
#include "platform/physics/PxJoint.h"
#include "platform/physics/PxParticleBase.h"
#include "platform/physics/PxSceneInternals.h"

#include <algorithm>

namespace px::stepHooks {

void beforeStep(SceneInternals& in, PxReal dt)
{
    for (PxCloth* c : in.cloths)
        c->beforeStep(dt);
}
void afterStep(SceneInternals& in, PxReal dt)
{
    // Loops over a copy, so a joint that changes the scene's list from its afterStep does not
    // invalidate the iteration.
    const std::vector<PxJoint*> joints = in.joints;
    for (PxJoint* j : joints)
        j->afterStep(dt);
    for (PxParticleBase* p : in.particleSystems)
        p->step(in, dt);
}
bool clothCollidesWith(const btCollisionObject* cloth, const btCollisionObject* other)
{
    // The cast is unchecked: the first argument must be the cloth's object, with a PxCloth as its
    // user pointer. A null pointer gives false, as do two cloths.
    auto* c = static_cast<const PxCloth*>(cloth->getUserPointer());
    return c && other->getUserIndex() != kCloth && c->getClothFlags().isSet(PxClothFlag::eSCENE_COLLISION);
}
void addSpecialActor(SceneInternals& in, PxActor& actor)
{
    // The dynamic type picks the route, and an actor that is neither kind is ignored.
    if (auto* c = dynamic_cast<PxCloth*>(&actor))
        c->attach(in);
    else if (auto* p = dynamic_cast<PxParticleBase*>(&actor))
        in.particleSystems.push_back(p);
}
void removeSpecialActor(SceneInternals& in, PxActor& actor)
{
    if (auto* c = dynamic_cast<PxCloth*>(&actor))
        c->detach(in);
    else if (auto* p = dynamic_cast<PxParticleBase*>(&actor))
        in.particleSystems.erase(std::remove(in.particleSystems.begin(), in.particleSystems.end(), p),
                                 in.particleSystems.end());
}
void actorRemoved(SceneInternals& in, PxRigidActor& actor)
{
    // Walks the live list, so actorGone must not add or remove joints in it.
    for (PxJoint* j : in.joints) {
        PxRigidActor *a0, *a1;
        j->getActors(a0, a1);
        if (a0 == &actor || a1 == &actor)
            j->actorGone(actor);
    }
}
void releaseJoint(PxJoint& joint) { joint.release(); }
void releaseControllerManager(PxControllerManager& m) { m.release(); }

} // namespace px::stepHooks
