// How a character chooses, judges and aims at its targets: gathering candidates through its
// selectors, the validity test (range and shape, tag filter, sight, reachability), the best
// target, the aimed point, the look direction, the stopping distance and the wander turn.
#include "characters/CharacterBehaviorObject.h"
#include "characters/CharacterObject.h"
#include "characters/CharacterStates.h"
#include "core/Random.h"
#include "core/RunState.h"
#include "navigation/NavMeshObject.h"
#include "navigation/WaypointObject.h"
#include "physics/PhysicsConversions.h"
#include "physics/PhysicsFilter.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsSoundHooks.h"
#include "physics/PhysicsUserData.h"
#include "platform/physics/PxExtensions.h"
#include "platform/physics/PxGeometryQuery.h"
#include "platform/physics/PxRigidActor.h"
#include "platform/physics/PxShape.h"
#include "scene/ClassObject.h"
#include "scene/SceneObjectTypes.h"
#include "scene/VariableObject.h"

#include <quaternion.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

using namespace irr;
using core::vector3df;

namespace {

// These must stay equal to the values m_pathBehavior takes; the steering code uses the same 4 for
// seeking and 7 for fleeing.
constexpr s32 kPathFlee = 7, kPathFleeToWaypoint = 8, kPathFleeToRadius = 9, kPathSeek = 4;
constexpr s32 kFacingMovementDirection = 1; // RotationFacing "Movement Direction"
// The vertical half-range of a "Disc" selector, before the former-target scale.
constexpr f32 kDiscHalfHeight = 9.0f;
// Cosine of the "Cone" selector's half-angle (45 degrees).
constexpr f32 kConeCosine = 0.707f;
// A former target may stay out of sight this long before it is lost.
constexpr f32 kSightGraceSeconds = 1.0f;

TagRef& navOverrideTag()
{
    static TagRef tag("NavOverride");
    return tag;
}
TagRef& sauceDummyTag()
{
    static TagRef tag("SauceDummy");
    return tag;
}
TagRef& playerTag()
{
    static TagRef tag("Player");
    return tag;
}

bool hasNamedTag(SceneObject* object, TagRef& tag)
{
    // A negative id means that the tag has no usable id, so no object is taken to carry it.
    const s32 id = tag.get(tag.name.c_str());
    return id >= 0 && object->hasTag(id);
}

// Whether a physics candidate takes part in the level now: visible or without a body, its
// class instance shown, and a character also collidable.
bool isPhysicsCandidateActive(PhysicsObject* physics)
{
    // A hidden object is refused only if it has a body; one that is hidden and has no body can
    // still serve as a target.
    if (!physics->isVisible() && physics->getActor())
        return false;
    if (const ClassObject* owner = physics->getEnclosingClassObject(); owner && !owner->isClassShown())
        return false;
    if (physics->isCharacter() && !physics->hasSimulationShape())
        return false;
    return true;
}

// Puts an obstacle lifted for a reachability test back however the test ends.
class LiftedObstacle
{
public:
    // Lifts the obstacle only if the mesh holds one for this object. Otherwise, or with a null
    // mesh, m_mesh becomes null and the destructor does nothing, so an obstacle that was not there
    // before is not added.
    LiftedObstacle(NavMeshObject* mesh, SceneObject* object) : m_mesh(mesh), m_object(object)
    {
        if (m_mesh && m_mesh->hasObstacle(m_object))
            m_mesh->updateObstacle(m_object, false);
        else
            m_mesh = nullptr;
    }
    ~LiftedObstacle()
    {
        if (m_mesh)
            m_mesh->updateObstacle(m_object, true);
    }
    // A copy would put the same obstacle back twice, so copying is ruled out.
    LiftedObstacle(const LiftedObstacle&) = delete;
    LiftedObstacle& operator=(const LiftedObstacle&) = delete;

private:
    NavMeshObject* m_mesh;
    SceneObject* m_object;
};

// Whether the character sees the candidate from its eye: the shared filter, static and
// dynamic shapes, the character ignored, raycast-only objects skipped; dynamic bodies and
// characters never block.
bool isCandidateVisible(CharacterObject* character, PhysicsObject* candidate, const vector3df& eye,
                        const vector3df& target)
{
    PhysicsManager* physics = objectPhysicsManager();
    vector3df direction = target - eye;
    const f32 length = direction.getLength();
    // Without physics, or with the eye exactly on the target point, there is no ray to cast and
    // the candidate counts as seen. The negated comparison also catches a NaN length.
    if (!physics || !(length > 0.0f))
        return true;
    direction /= length;
    // The ray runs a tenth past the aimed point, 22 units for a target 20 away, so that a surface
    // lying at or just behind the point is still hit.
    const f32 reach = length * 1.1f;
    px::PxRaycastHit blocking;
    bool hit = false;
    {
        QueryFilterScope scope(character, eye, direction, reach);
        if (!scope.isValid())
            return true; // a query inside another: no answer, so nothing is taken from the target
        PhysicsQueryFilter& filter = scope.filter();
        // The filter object outlives this call, so its three switches are saved here and restored
        // after the raycast; otherwise later queries would inherit the sight rules.
        const bool rejectedBefore = filter.rejectRaycastOnly;
        const bool dynamicBefore = filter.acceptDynamic, charactersBefore = filter.acceptCharacters;
        filter.rejectRaycastOnly = true;
        filter.acceptDynamic = false;
        filter.acceptCharacters = false;
        // The prefilter flag is what makes PhysX ask the filter about each shape; without it the
        // switches set above would have no effect.
        const px::PxQueryFilterData data(px::PxFilterData(0, 0, 0, 0), px::PxQueryFlag::eSTATIC
                                                                         | px::PxQueryFlag::eDYNAMIC
                                                                         | px::PxQueryFlag::ePREFILTER);
        hit = physics->raycast(convertVec3(eye), convertVec3(direction), reach, px::PxHitFlag::eDEFAULT, blocking,
                               data, &filter);
        filter.rejectRaycastOnly = rejectedBefore;
        filter.acceptDynamic = dynamicBefore;
        filter.acceptCharacters = charactersBefore;
    }
    if (!hit)
        return true;
    PhysicsUserData* record = physicsRecordOf(blocking.shape);
    SceneObject* blocker = record ? record->physicsObject : nullptr;
    if (blocker == candidate)
        return true;
    // Parts of one class instance do not hide each other: a ray to one part that stops at another
    // still counts as seeing it.
    if (blocker && candidate->getEnclosingClassObject()
        && blocker->getEnclosingClassObject() == candidate->getEnclosingClassObject())
        return true;
    // The blocking hit may be the candidate's own surface seen through another shape.
    px::PxRigidActor* actor = candidate->getActor();
    if (!actor || actor->getNbShapes() == 0)
        return false;
    px::PxShape* shape = nullptr;
    actor->getShapes(&shape, 1);
    if (!shape)
        return false;
    // Casts the same ray against the candidate's first shape alone and compares distances. A
    // blocking hit at 9.8 with the own surface at 10 is within 0.4 and counts as seen; a hit at 9
    // hides the candidate.
    px::PxRaycastHit own;
    const px::PxTransform pose = px::PxShapeExt::getGlobalPose(*shape, *actor);
    if (px::PxGeometryQuery::raycast(convertVec3(eye), convertVec3(direction), shape->getGeometry().any(), pose, reach,
                                     px::PxHitFlag::eDEFAULT, 1, &own)
        == 0)
        return false;
    return std::fabs(own.distance - blocking.distance) < 0.4f;
}

// Player 0, as the gameplay above tells it; none while the hook is empty or names no character.
CharacterObject* findPlayerZero()
{
    const PhysicsGameplayHooks& hooks = physicsGameplayHooks();
    return hooks.firstPlayer ? dynamic_cast<CharacterObject*>(hooks.firstPlayer()) : nullptr;
}

} // namespace

// Runs its tests from cheap to costly, ending with the ray and the path search, and stops at the
// first failure. wasTarget makes it more lenient through the lost scalar and the sight grace, so a
// target near the limit does not flicker in and out. The navigation test runs only when the caller
// asks for it.
bool TargetSelector::isTargetValid(CharacterObject* character, SceneObject* candidate,
                                   const std::vector<SceneObject*>* excluded, bool checkNavigation, bool wasTarget,
                                   bool liftCandidateObstacle)
{
    // The cheap tests first: exclusions, activity, range and shape, the tag filter.
    if (!candidate || !character)
        return false;
    if (excluded)
        for (SceneObject* object : *excluded)
            if (auto* variable = dynamic_cast<VariableObject*>(object); variable && variable->containsObject(candidate))
                return false;
    const vector3df C = character->getAbsolutePosition();
    auto* physics = dynamic_cast<PhysicsObject*>(candidate);
    if (physics && !isPhysicsCandidateActive(physics))
        return false;
    if (candidate == character || candidate == character->getParent())
        return false;

    // Characters, waypoints and objects without physics are measured at their position, other
    // physics objects at the centre of their box, since their origin may lie far from their
    // middle.
    const bool pointLike = !physics || physics->isCharacter() || dynamic_cast<WaypointObject*>(candidate);
    const core::aabbox3df box = candidate->getTransformedBoundingBox();
    vector3df T = pointLike ? candidate->getAbsolutePosition() : box.getCenter();
    T += TargetOffset;
    f32 d = T.getDistanceFrom(C);
    // Half the box diagonal is taken off, so the distance is measured roughly to the surface: a
    // diagonal of 10 brings the object 5 nearer. The result may be negative, which still passes
    // the range test.
    if (UseBoundingRadius)
        d -= box.getExtent().getLength() * 0.5f;

    // A former target is judged with a scaled range. With a Distance of 20 and a scalar of 1.5 it
    // is acquired below 20 and kept below 30. The disc's half height grows in the same way, from 9
    // to 13.5.
    const f32 scale = wasTarget ? TargetLostScalar : 1.0f;
    const f32 range = Distance * scale;
    // A Distance of 0 means no limit, and the disc and cone shapes are then not tested either.
    if (range > 0.0f) {
        if (!(d < range))
            return false;
        if (TargetDistanceShape == TDS_DISC && std::fabs(T.Y - C.Y) > kDiscHalfHeight * scale)
            return false;
        if (TargetDistanceShape == TDS_CONE) {
            vector3df toTarget = T - C;
            // A candidate at the character's own position has no direction and passes the cone;
            // normalising comes first because the cosine test needs unit length.
            if (toTarget.getLengthSQ() > 0.0f && toTarget.normalize().dotProduct(character->getForwardDirection())
                                                     < kConeCosine)
                return false;
        }
    }
    if (tagFilter.hasText() && !tagFilter.acceptObject(candidate))
        return false;

    // Line of sight, with a grace for a former target that just went behind something.
    if (RequireLineOfSight) {
        const bool zeroOffset = std::fabs(TargetOffset.X) <= 1e-6f && std::fabs(TargetOffset.Y) <= 1e-6f
                                && std::fabs(TargetOffset.Z) <= 1e-6f;
        bool visible = true;
        // The ray is cast only for physics objects aimed at without an offset. With an offset, or
        // for a candidate that has no physics, the sight test passes.
        if (zeroOffset && physics)
            visible = isCandidateVisible(character, physics, character->getEyePosition(), T);
        if (visible) {
            sightGraceTimer = 0.0f;
        } else if (wasTarget && sightGraceTimer < kSightGraceSeconds) {
            // The grace is counted in the selector's timer. In steps of 0.25 seconds a hidden
            // former target passes four times, at 0, 0.25, 0.5 and 0.75; the next test finds 1.0,
            // fails and resets the timer.
            sightGraceTimer += runState().getDeltaTime();
            visible = true;
        } else if (wasTarget) {
            sightGraceTimer = 0.0f;
        }
        if (!visible)
            return false;
    }

    // Reachability matters only to a character bound to the mesh, and a candidate tagged
    // NavOverride is exempt from it. From here on F and G are the horizontal and vertical extents
    // of the search around the point T.
    if (!checkNavigation || !character->isNavConstrained() || hasNamedTag(candidate, navOverrideTag()))
        return true;
    auto* mesh = dynamic_cast<NavMeshObject*>(character->getNavMesh());
    if (!mesh)
        return true;
    f32 F = mesh->getAgentRadius() * 1.5f;
    f32 G = 4.0f;
    if (auto* other = dynamic_cast<CharacterObject*>(candidate)) {
        T = other->getFootPosition();
        // The candidate may have cut itself out of the mesh while standing still, which would make
        // its own place unreachable. The obstacle is lifted for this one search, and the
        // destructor puts it back after the result has been computed.
        LiftedObstacle lifted(liftCandidateObstacle ? mesh : nullptr, candidate);
        return mesh->isReachable(character->getFootPosition(), T, vector3df(F, G, F));
    }
    if (auto* waypoint = dynamic_cast<WaypointObject*>(candidate)) {
        if (waypoint->getIgnoreNavMesh())
            return true;
        F = waypoint->getRadius();
        // A waypoint of height 20 is searched 10 units up and down; one of height 8 gets the
        // minimum of 6.
        G = std::max(6.0f, waypoint->getHeight() * 0.5f);
    } else {
        const f32 boxHeight = box.getExtent().Y;
        const PhysicsUserData* record = physics ? physics->getPhysicsUserData() : nullptr;
        // Only a body that is not a character stands for its own height.
        const bool tallBody = physics && boxHeight > 4.0f && !(record && record->characterObject);
        // A box 7 units high gives G = 7; a low object or one with a character record gets 4. The
        // decal case below replaces this value.
        G = tallBody ? boxHeight : 4.0f;
        f32 pullIn;
        if (candidate->getTypeId() == SOT_DECAL) {
            F = 3.0f;
            G = 6.0f;
            pullIn = 3.0f;
        } else {
            const vector3df extent = box.getExtent();
            pullIn = std::sqrt(extent.X * extent.X + extent.Z * extent.Z) * 0.5f;
            // An ordinary object is approached at the bottom of its box, which is nearer to the
            // walkable surface than its centre.
            T.Y = box.MinEdge.Y;
        }
        if (!hasNamedTag(candidate, sauceDummyTag())) {
            // The middle of a solid object is usually off the mesh, so the point is drawn
            // horizontally towards the character by the object's radius: 10 units away with a pull
            // of 3 gives 7. The pull is capped at the distance, so the point cannot pass the
            // character.
            vector3df across(T.X - C.X, 0.0f, T.Z - C.Z);
            const f32 length = across.getLength();
            if (length > 0.0f)
                T -= across * (std::min(pullIn, length) / length);
        }
    }
    return mesh->isReachable(character->getFootPosition(), T, vector3df(F, G, F));
}

// Adds the valid candidates of one selector to m_currentTargets, without duplicates. It works in
// two ways: during refreshTargets it stores only pointers to the selectors, to be copied at the
// end; on a direct call it copies each selector at once. In both, slot i of the selectors belongs
// to target i.
void CharacterObject::gatherTargets(TargetSelector& selector, const std::vector<SceneObject*>* excluded)
{
    if (selector.isCandidateTextMalformed())
        return;
    selector.candidateExpression.collectMatches(this);
    // The candidate list: the expression's matches, the explicit object, the player.
    std::vector<SceneObject*>& candidates = m_gatherScratch;
    // The scratch list is a member so that its memory is reused; it is filled anew on each call.
    candidates.assign(selector.candidateExpression.getMatches().begin(),
                      selector.candidateExpression.getMatches().end());
    if (SceneObject* object = selector.explicitObject.get())
        candidates.push_back(object);
    if (selector.Distance < 0.0f)
        return;
    if (selector.playerMode == TPM_NOT_PLAYER) {
        if (candidates.empty())
            return;
    } else {
        notePlayer(findPlayerZero());
        CharacterObject* player = findSelectorPlayer(selector.playerMode);
        if (!player)
            return;
        candidates.push_back(player);
    }
    m_targetsChanged = true;
    for (SceneObject* candidate : candidates) {
        auto same = [candidate](const SceneObjectHandle& handle) { return handle.get() == candidate; };
        const auto current = std::find_if(m_currentTargets.begin(), m_currentTargets.end(), same);
        // The previous targets decide whether a candidate gets the lenient limits, so the swap
        // into m_previousTargets must come before the gathering.
        const bool wasTarget = std::any_of(m_previousTargets.begin(), m_previousTargets.end(), same);
        if (!selector.isTargetValid(this, candidate, excluded, false, wasTarget, false))
            continue;
        if (current != m_currentTargets.end()) {
            const std::size_t slot = current - m_currentTargets.begin();
            const TargetSelector& holder =
                m_refreshingTargets ? *m_acceptingSources[slot] : m_acceptingSelectors[slot];
            // A target found by two selectors keeps one entry, held by the higher priority or, at
            // equal priority, by the greater Distance. A selector with priority 2 and Distance 10
            // therefore wins over one with priority 1 and Distance 50.
            if (selector.Priority > holder.Priority
                || (selector.Priority == holder.Priority && selector.Distance > holder.Distance)) {
                if (m_refreshingTargets)
                    m_acceptingSources[slot] = &selector;
                else
                    m_acceptingSelectors[slot] = selector;
            }
            continue;
        }
        const std::size_t slot = m_currentTargets.size();
        m_currentTargets.emplace_back(candidate);
        if (m_refreshingTargets)
            m_acceptingSources.push_back(&selector);
        else if (slot < m_acceptingSelectors.size())
            m_acceptingSelectors[slot] = selector;
        else
            m_acceptingSelectors.push_back(selector);
        const f32 d = wasTarget ? selector.Distance * selector.TargetLostScalar : selector.Distance;
        // A look range of 0 means unlimited, and once reached it stays so for this refresh. From a
        // look distance of 20, a selector of 30 widens it to 30, one of 10 changes nothing and one
        // of 0 removes the limit.
        if (m_targetLookRange != 0.0f && (d > m_targetLookRange || d == 0.0f))
            m_targetLookRange = d;
    }
    if (!m_refreshingTargets)
        m_acceptingCount = m_currentTargets.size();
}

// Returns the index of the nearest live target, or -1 if there is none. With byPriority the
// highest priority wins first and distance only decides between equals; on a full tie the earlier
// entry stays. Squared distances are enough for comparing.
int CharacterObject::bestTargetIndex(bool byPriority)
{
    const vector3df here = getAbsolutePosition();
    int best = -1;
    f32 bestDistance = FLT_MAX, bestPriority = 0.0f;
    for (std::size_t i = 0; i < m_currentTargets.size(); ++i) {
        SceneObject* target = m_currentTargets[i].get();
        if (!target)
            continue;
        const f32 priority = byPriority ? m_acceptingSelectors[i].Priority : 0.0f;
        const f32 distance = target->getAbsolutePosition().getDistanceFromSQ(here);
        if (best < 0 || priority > bestPriority || (distance < bestDistance && !(priority < bestPriority))) {
            best = static_cast<int>(i);
            bestDistance = distance;
            bestPriority = priority;
        }
    }
    return best;
}

// Despite the name, priority comes before distance. The choice is also stored in m_bestTarget,
// which refreshTargets compares to notice a change; selectorOut is left untouched when there is no
// target.
SceneObject* CharacterObject::selectClosestTarget(TargetSelector* selectorOut)
{
    const int best = bestTargetIndex(true);
    if (best < 0) {
        m_bestTarget = SceneObjectHandle();
        return nullptr;
    }
    m_bestTarget = m_currentTargets[best];
    if (selectorOut)
        *selectorOut = m_acceptingSelectors[best];
    return m_bestTarget.get();
}

// Uses the nearest target whatever its priority, unlike selectClosestTarget, and adds the offset
// of the selector that accepted it. It returns the world origin when there is no target, so
// callers need to check for targets first.
vector3df CharacterObject::getTargetPosition()
{
    const int best = bestTargetIndex(false);
    if (best < 0)
        return vector3df(0, 0, 0);
    std::size_t live = 0;
    for (const SceneObjectHandle& handle : m_currentTargets)
        live += handle.get() != nullptr;
    const bool fleeing =
        m_pathBehavior == kPathFlee || m_pathBehavior == kPathFleeToWaypoint || m_pathBehavior == kPathFleeToRadius;
    if (live < 2 || !fleeing)
        return m_currentTargets[best].get()->getAbsolutePosition() + m_acceptingSelectors[best].TargetOffset;
    // Fleeing from several: each target weighs 1 - d/sum, so the nearer ones pull the point
    // more. The weights add up to n - 1: dividing by that keeps the point a weighted mean,
    // wherever the world's origin lies. All at distance 0 weigh alike.
    const vector3df here = getAbsolutePosition();
    f32 sum = 0.0f;
    for (const SceneObjectHandle& handle : m_currentTargets)
        if (SceneObject* target = handle.get())
            sum += target->getAbsolutePosition().getDistanceFrom(here);
    vector3df point;
    for (const SceneObjectHandle& handle : m_currentTargets) {
        SceneObject* target = handle.get();
        if (!target)
            continue;
        const vector3df position = target->getAbsolutePosition();
        // Targets at distances 2 and 6 have a sum of 8 and weigh 0.75 and 0.25. The weights add up
        // to 1, which is the number of live targets minus one.
        const f32 weight = sum > 0.0f ? 1.0f - position.getDistanceFrom(here) / sum : 1.0f;
        point += position * weight;
    }
    const f32 total = sum > 0.0f ? static_cast<f32>(live - 1) : static_cast<f32>(live);
    return point / total;
}

// Returns a unit vector at right angles to the up direction, or zero for no wish to look anywhere.
// An explicit direction goes first and is returned as it was set, neither normalised nor
// flattened.
vector3df CharacterObject::getLookDirection() const
{
    if (m_explicitLookDirection.getLengthSQ() > 0.0f)
        return m_explicitLookDirection;
    if (m_rotationFacing == kFacingMovementDirection || !hasCurrentTargets())
        return vector3df(0, 0, 0);
    // The look range and its lost flag are bookkeeping of the look, kept across calls.
    auto* self = const_cast<CharacterObject*>(this);
    vector3df v = self->getTargetPosition() - getAbsolutePosition();
    const f32 r = m_targetLookRange;
    // A negative range turns looking at targets off; a range of 0 skips the distance tests.
    if (r < 0.0f) {
        self->m_lookLost = true;
        return vector3df(0, 0, 0);
    }
    if (r > 0.0f) {
        const f32 lengthSQ = v.getLengthSQ();
        const int best = self->bestTargetIndex(true);
        const bool bestIsPlayer = best >= 0 && m_currentTargets[best].get()
                                  && m_currentTargets[best].get()->getTypeId() == SOT_PLAYER;
        // The gap between losing and regaining stops the head from flickering at the limit. With a
        // range of 10, a player is lost beyond about 10.49, as the factor applies to the square,
        // and regained at 10 or less. Another kind of target is not lost by distance here, but
        // once the look is lost it too must come within 10.
        if ((bestIsPlayer && lengthSQ > 1.1f * r * r) || (lengthSQ > r * r && m_lookLost)) {
            self->m_lookLost = true;
            return vector3df(0, 0, 0);
        }
    }
    self->m_lookLost = false;
    if (v.getLengthSQ() == 0.0f)
        return vector3df(0, 0, 0);
    v.normalize();
    const vector3df up = getUpDirection();
    // Removes the part along the up direction, so the character turns but does not tilt. A target
    // straight above or below leaves almost nothing, which the next test turns into zero rather
    // than a random heading.
    v -= up * v.dotProduct(up);
    if (v.getLengthSQ() < 1e-12f)
        return vector3df(0, 0, 0);
    return v.normalize();
}

bool CharacterObject::hasCurrentTargets() const
{
    // A target taken out of the level since the last refresh no longer counts.
    return std::any_of(m_currentTargets.begin(), m_currentTargets.end(),
                       [](const SceneObjectHandle& handle) { return handle.get() != nullptr; });
}

float CharacterObject::getStoppingDistance()
{
    // The selector of the best target may set its own stopping distance, 0 included; a negative
    // value means that the character's own distance applies.
    const int best = bestTargetIndex(true);
    if (best >= 0 && m_acceptingSelectors[best].StoppingDistance >= 0.0f)
        return m_acceptingSelectors[best].StoppingDistance;
    return m_stoppingDistance;
}

void CharacterObject::copyTargetSelectors(std::vector<TargetSelector>& out) const
{
    out.clear();
    for (const TargetSelector& selector : m_targetSelectors)
        out.push_back(selector);
}

// Opens a refresh made of direct gatherTargets calls. The old targets move to m_previousTargets
// for the wasTarget test, and the selector entries stay in place to be overwritten slot by slot.
void CharacterObject::beginTargetRefresh()
{
    m_previousTargets.swap(m_currentTargets);
    m_currentTargets.clear();
    m_acceptingCount = 0;
}

CharacterObject* CharacterObject::findSelectorPlayer(s32 playerMode)
{
    CharacterObject* player = findPlayerZero();
    if (playerMode == TPM_NOT_PLAYER || !player || !hasNamedTag(player, playerTag()))
        return nullptr;
    const f32 speed = player->getCharacterVelocity().getLength();
    // Running means moving at walk speed, with a small tolerance for rounding, and faster than 1.
    // At a walk speed of 5, a player moving at 5 runs and one moving at 3 walks. A player standing
    // upright and still also counts as walking, while a crouching one can match the running mode
    // as well.
    const bool running = speed > 1.0f && speed >= player->getWalkSpeed() - 1e-3f;
    const bool crouching = player->m_crouching;
    const bool accepted = playerMode == TPM_WALKING   ? !running && !crouching
                          : playerMode == TPM_RUNNING ? running
                                                      : crouching;
    return accepted ? player : nullptr;
}

// A null player does not take the early return, so the reference is cleared even if none was noted
// before.
void CharacterObject::notePlayer(SceneObject* player)
{
    // The reference is rewritten only when player 0 changes: writing it builds its text.
    if (m_playerSeen.get() == player && player)
        return;
    m_playerSeen = SceneObjectHandle(player);
    if (player)
        m_playerReference.setObject(player);
    else
        m_playerReference.clear();
}

bool CharacterObject::isAhead(SceneObject* object)
{
    if (!object || !m_controller)
        return false;
    const vector3df v = object->getAbsolutePosition() - getControllerPosition();
    const f32 b = v.getLength();
    // At distance 0 there is no direction to be ahead in.
    if (!(b > 0.0f) || !(b < m_stoppingDistance))
        return false;
    const vector3df flat(v.X / b, 0.0f, v.Z / b);
    // The limit grows with distance, so the accepted angle narrows: at 1 unit the flattened
    // direction must exceed 0.14 along the forward direction, at 5 units 0.7.
    return flat.dotProduct(getForwardDirection()) > 0.14f * b;
}

bool CharacterObject::checkPlayerAhead()
{
    m_playerAhead = isAhead(findPlayerZero());
    return m_playerAhead;
}

// Flying and player-controlled characters are free of the mesh even when they have one. Steering
// uses this to refuse partial paths, and target selection uses it to decide whether reachability
// is tested.
bool CharacterObject::isNavConstrained() const
{
    return m_constrainedByNavMesh && m_navMesh.get() && !isFlying() && !m_playerControlled;
}

bool CharacterObject::isOverNavMesh()
{
    auto* mesh = dynamic_cast<NavMeshObject*>(m_navMesh.get());
    // The test makes sense only while the character is roughly upright: 0.3 allows a tilt of about
    // 72 degrees.
    if (!mesh || getUpDirection().dotProduct(vector3df(0, 1, 0)) <= 0.3f)
        return false;
    const f32 height = m_controllerExtents.Y;
    vector3df point = getFootPosition();
    // The search point lies half a height below the feet, so a mesh slightly under the character
    // is found. When flying, the point drops 500 further and the vertical range becomes 1000, to
    // find ground far below.
    point.Y -= height * 0.5f;
    f32 vertical = height;
    if (isFlying()) {
        point.Y -= 500.0f;
        vertical = 1000.0f;
    }
    const f32 horizontal = std::max(mesh->getAgentRadius(), m_controllerExtents.X * 0.5f);
    return mesh->isPointOnNavMesh(point, horizontal, vertical, FLT_MAX);
}

bool CharacterObject::isSeekingNavPath()
{
    if (m_pathBehavior != kPathSeek)
        return false;
    WaypointObject* path = getPathWaypoint();
    if (!path)
        return false;
    if (path->getUseNavGraph())
        return true;
    // A path also counts as a navigation path when its waypoint hangs two levels below a mesh
    // object in the scene tree; either parent may be missing.
    scene::ISceneNode* parent = path->getParent();
    scene::ISceneNode* grand = parent ? parent->getParent() : nullptr;
    return dynamic_cast<NavMeshObject*>(grand) != nullptr;
}

vector3df CharacterObject::getEyePosition() const
{
    const f32 width = m_controllerExtents.X, height = m_controllerExtents.Y;
    // A capsule's rounded ends add up to one width, so that is taken off first and half of it is
    // put back below. A capsule 10 high and 4 wide has a body of 6 and its eye 3 + 2 = 5 above the
    // position. The clamp keeps a capsule wider than it is high from giving a negative body.
    const f32 body = std::max(0.0f, m_controllerShape == CCS_CAPSULE ? height - width : height);
    return getAbsolutePosition() + getUpDirection() * (body * 0.5f + width * 0.5f);
}

namespace {

vector3df rotatedAbout(const vector3df& v, vector3df axis, f32 degrees)
{
    // Without an axis there is nothing to turn about, and the vector comes back unchanged.
    if (axis.getLengthSQ() == 0.0f)
        return v;
    axis.normalize();
    core::quaternion q;
    q.fromAngleAxis(degrees * core::DEGTORAD, axis);
    return q * v;
}

} // namespace

// Picks the next wander direction and the time until the following one. direction is both input
// and output: zero asks for a fresh start, anything else is turned further. The axis member is
// kept between calls, so a character limited to one axis goes on turning about the same one.
// limits holds the turn in degrees about side, up and forward.
float CharacterObject::WanderState::nextDirection(vector3df& direction, const vector3df& forward,
                                                  const vector3df& up, vector3df limits)
{
    if (limits.X <= 0.0f)
        limits.X = 0.0f;
    if (limits.Y <= 0.0f)
        limits.Y = 0.0f;
    if (limits.Z <= 0.0f)
        limits.Z = 0.0f;
    vector3df side = forward.crossProduct(up);
    if (side.getLengthSQ() > 0.0f)
        side.normalize();
    const int free = (limits.X != 0.0f) + (limits.Y != 0.0f) + (limits.Z != 0.0f);
    if (direction.getLengthSQ() == 0.0f) {
        // With a single free axis, the start direction is chosen at right angles to it; a
        // direction along the axis would not change when turned.
        if (free == 1) {
            if (limits.X != 0.0f) {
                direction = up;
                axis = side;
                axisLimit = limits.X;
            } else if (limits.Y != 0.0f) {
                direction = forward;
                axis = up;
                axisLimit = limits.Y;
            } else {
                direction = side;
                axis = forward;
                axisLimit = limits.Z;
            }
        } else {
            // With several free axes, or none, the start is random in all three components, and
            // the cleared axis sends the code to the free turn below.
            direction = vector3df(randomFloatBetween(-1.0f, 1.0f), randomFloatBetween(-1.0f, 1.0f),
                                  randomFloatBetween(-1.0f, 1.0f));
            axis = vector3df(0, 0, 0);
        }
    }
    if (direction.getLengthSQ() > 0.0f && axis.getLengthSQ() == 0.0f) {
        if (limits.Y != 0.0f) {
            const f32 along = vector3df(direction).normalize().dotProduct(up);
            // A direction within about 8 degrees of up or down would hardly change when turned
            // about up, so it is replaced by forward first.
            if (along > 0.99f || along < -0.99f)
                direction = forward;
            // Half the drawn angle is used, so a limit of 90 turns by at most 45 degrees to either
            // side.
            direction = rotatedAbout(direction, up, randomFloatBetween(-limits.Y, limits.Y) * 0.5f);
        }
        if (limits.X != 0.0f)
            direction = rotatedAbout(direction, side, randomFloatBetween(-limits.X, limits.X) * 0.5f);
        if (limits.Z != 0.0f)
            direction = rotatedAbout(direction, forward, randomFloatBetween(-limits.Z, limits.Z) * 0.5f);
    } else if (axis.getLengthSQ() > 0.0f) {
        const vector3df unitAxis = vector3df(axis).normalize();
        // Takes out any part along the axis before turning, so that the direction stays in the
        // plane of its single free axis from call to call.
        direction -= unitAxis * direction.dotProduct(unitAxis);
        direction = rotatedAbout(direction, unitAxis, randomFloatBetween(-axisLimit, axisLimit) * 0.5f);
    }
    if (direction.getLengthSQ() > 0.0f)
        direction.normalize();
    nextChange = randomFloatBetween(timeRange.X, timeRange.Y);
    elapsed = 0.0f;
    return nextChange;
}

namespace {

// Whether a list holds a selector that can name anything: a player or explicit one with a
// range, or one with a text that is not a disabled reference.
bool isUsableSelector(const TargetSelector& selector)
{
    const core::stringc text = selector.getTargetText();
    if ((selector.playerMode != TPM_NOT_PLAYER || selector.explicitObject.get()) && selector.Distance >= 0.0f)
        return true;
    return !text.empty() && text.findFirst('-') < 0;
}

// Stricter than isUsableSelector: a negative Distance and the text "0" are dropped here. A list
// holding just a text selector "0" therefore counts as usable but leaves the character with no
// selectors, which clears its targets.
bool isKeptSelector(const TargetSelector& selector)
{
    if (selector.Distance < 0.0f)
        return false;
    if (selector.playerMode != TPM_NOT_PLAYER || selector.explicitObject.get())
        return true;
    const core::stringc text = selector.getTargetText();
    return !text.empty() && text.findFirst('-') < 0 && text != "0";
}

} // namespace

// Null clears the selectors. A list without a usable selector leaves the present ones in place,
// and passing the character's own list only refreshes. That last case must not reach the clear,
// which would empty the list while it is being read. The refresh at the end runs in each case.
void CharacterObject::setTargets(const std::vector<TargetSelector>* list)
{
    notePlayer(findPlayerZero());
    if (list != &m_targetSelectors)
        m_targetsDirty = true;
    if (!list) {
        m_targetSelectors.clear();
    } else if (list != &m_targetSelectors && std::any_of(list->begin(), list->end(), isUsableSelector)) {
        m_targetSelectors.clear();
        for (const TargetSelector& selector : *list)
            if (isKeptSelector(selector))
                m_targetSelectors.push_back(selector);
    }
    refreshTargets();
}

bool CharacterObject::consumeTargetsDirty()
{
    // Stays true while there are selectors, as their matches can change each tick. The flag adds
    // one more true after setTargets has removed the last selector, so that the change is still
    // noticed.
    const bool dirty = m_targetsDirty || !m_targetSelectors.empty();
    m_targetsDirty = false;
    return dirty;
}

// Rebuilds the current targets from the selectors, then picks the best and reports a change. The
// order matters: the old targets are swapped out before gathering, and the winning selectors are
// copied before selectClosestTarget, which reads their priorities.
void CharacterObject::refreshTargets()
{
    // Each refresh looks as far as LookDistance; accepted selectors widen it.
    m_targetLookRange = m_lookDistance;
    SceneObject* closestBefore = m_bestTarget.get();
    m_previousTargets.swap(m_currentTargets);
    m_currentTargets.clear();
    // Holds pointers into m_targetSelectors, so that list must not change until the copying below
    // is done.
    m_acceptingSources.clear();
    m_refreshingTargets = true;
    for (TargetSelector& selector : m_targetSelectors) {
        const std::vector<SceneObject*>* excluded = nullptr;
        if (selector.excludedExpression.hasText()) {
            selector.excludedExpression.collectMatches(this);
            excluded = &selector.excludedExpression.getMatches();
        }
        gatherTargets(selector, excluded);
    }
    m_refreshingTargets = false;
    // Each target's winning selector is copied once, into the entry the last refresh left in
    // that place: a steady refresh copies each selector over itself and allocates nothing.
    // The entries past the count are kept for the next refresh: a target that comes back into
    // range reuses its place instead of building a selector anew.
    for (std::size_t slot = 0; slot < m_acceptingSources.size(); ++slot) {
        if (slot < m_acceptingSelectors.size())
            m_acceptingSelectors[slot] = *m_acceptingSources[slot];
        else
            m_acceptingSelectors.push_back(*m_acceptingSources[slot]);
    }
    m_acceptingCount = m_currentTargets.size();
    SceneObject* closest = selectClosestTarget();
    if (closest != closestBefore)
        onClosestTargetChanged(closest);

    // Seeking through a waypoint network starts at the waypoint nearest the character.
    WaypointObject* path = getFollowedPathWaypoint();
    WaypointObject* current = getCurrentWaypoint();
    // Applies only while the character has a target, no saved waypoint, and has not yet moved on
    // from the path's own waypoint; otherwise each refresh would throw it back to the nearest one.
    if (isSeekingNavPath() && !m_savedWaypoint.get() && closest && path && (!current || current == path)) {
        // The mesh is handed to the search only when the character stands over it; elsewhere the
        // nearest waypoint is looked for without one.
        NavMeshObject* mesh = isOverNavMesh() ? dynamic_cast<NavMeshObject*>(m_navMesh.get()) : nullptr;
        if (WaypointObject* nearest = path->findNearestWaypoint(this, nullptr, mesh)) {
            // The path, previous and current waypoints are all set before chooseNextWaypoint, so
            // that the next step is chosen from the nearest waypoint and not from the old start.
            m_pathWaypoint = SceneObjectHandle(nearest);
            m_previousWaypoint = SceneObjectHandle(nearest);
            m_currentWaypoint = SceneObjectHandle(nearest);
            m_savedWaypoint = SceneObjectHandle();
            m_pathBehaviorOverride = 13;
            chooseNextWaypoint();
        }
    }
}

void CharacterObject::onClosestTargetChanged(SceneObject* closest)
{
    // A character without a running behaviour has nowhere to store the change. closest may be null
    // here, when the last target was lost.
    if (CharacterBehaviorObject* behavior = getRunningBehavior())
        behavior->storeTargetVariables(closest, false);
}
