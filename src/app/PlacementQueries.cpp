/*
 * Fills the placement entries of the animator services with lambdas that turn engine vectors and
 * boxes into physics queries and turn the hits back. A placement step runs between
 * beginPlacementQueries and endPlacementQueries: the first stores the player to ignore and opens
 * the shared query filter, the second undoes both. The sweep and the overlap read that stored
 * player, while the cast takes the object to ignore as an argument. The lambdas hold the physics
 * manager as a plain pointer, so the services must be disconnected before it is destroyed.
 */
#include "app/PlacementQueries.h"

#include "animators/AnimatorServices.h"
#include "camera/CameraManager.h"
#include "camera/CameraObject.h"
#include "core/RunState.h"
#include "gameplay/PlayerObject.h"
#include "objects/NodePickObject.h"
#include "physics/PhysicsConversions.h"
#include "physics/PhysicsFilter.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsServices.h"
#include "platform/physics/PxGeometry.h"
#include "platform/physics/PxShape.h"
#include "triggers/Expression.h"

#include <ICameraSceneNode.h>

#include <string>

namespace {

// Player 0, ignored by every query of one placement step.
SceneObject* g_stepIgnore = nullptr;

// Changes the default filter itself, so any other query that reads it sees the switches until they
// are turned off. Turning off writes false to all three; earlier values are not remembered.
void setPlacementSwitches(bool on)
{
    PhysicsQueryFilter& filter = getDefaultQueryFilter();
    filter.acceptDynamic = on;
    filter.acceptCharacters = on;
    filter.rejectRaycastOnly = on;
}

// Null objects and null or empty text match nothing, so an empty exclusion excludes nobody. The
// Expression is built anew for each test and no state carries over.
bool objectMatches(SceneObject* object, const irr::c8* text)
{
    if (!object || !text || !*text)
        return false;
    Expression expression;
    expression.setText(text);
    return expression.acceptObject(object);
}

// The object is looked up by shape first and by actor only when the shape names none. Actor, shape
// and face index are kept so that testPlacementHit can rebuild the native hit; the pointers are
// good only while the actor and shape exist.
PlacementHit toPlacementHit(const px::PxLocationHit& hit)
{
    PlacementHit out;
    out.point = convertVec3(hit.position);
    out.normal = convertVec3(hit.normal);
    out.hasActor = hit.actor != nullptr;
    out.object = PhysicsManager::getPhysicsObject(hit.shape);
    if (!out.object)
        out.object = PhysicsManager::getPhysicsObject(hit.actor);
    if (hit.shape) {
        const px::PxGeometryType::Enum type = hit.shape->getGeometryType();
        // Only these four primitives count as simple; a triangle mesh, a convex mesh or a height
        // field does not.
        out.simpleShape = type == px::PxGeometryType::eSPHERE || type == px::PxGeometryType::ePLANE
                          || type == px::PxGeometryType::eCAPSULE || type == px::PxGeometryType::eBOX;
    }
    out.actor = hit.actor;
    out.shape = hit.shape;
    out.faceIndex = hit.faceIndex;
    return out;
}

// Carries only centre and rotation. The size goes separately into the box geometry, as half
// extents: a box 2 wide has 1 there.
px::PxTransform boxPose(const PlacementBox& box)
{
    return px::PxTransform(convertVec3(box.center), rotationToPxQuat(box.rotation));
}

} // namespace

// The pointer is captured without a check and used at each query, so it must not be null.
void connectPlacementQueries(PhysicsManager* physics)
{
    AnimatorServices& s = animatorServices();
    // The picker's ray and hovered point, and player 0: its camera's eye and target, its
    // controller's position and its radius (each left empty when missing).
    s.getPlacementView = [](PlacementView& view) {
        const NodePickObject* picker = NodePickObject::current();
        // Without a picker the view stays untouched; without player 0 the call still succeeds,
        // with the picker's part filled.
        if (!picker)
            return false;
        view.rayStart = picker->getRayStart();
        view.rayEnd = picker->getRayEnd();
        view.hovered = picker->getHoveredObject();
        view.hoveredPoint = picker->getPickPosition();
        if (PlayerObject* player = runState().getPlayer(0)) {
            view.player = player;
            auto* camera = dynamic_cast<CameraObject*>(player->getCameraObject());
            if (irr::scene::ICameraSceneNode* node = camera ? camera->getCameraNode() : nullptr) {
                view.hasCamera = true;
                view.cameraPosition = node->getAbsolutePosition();
                view.cameraTarget = node->getTarget();
            }
            if (player->hasController()) {
                view.hasController = true;
                view.controllerPosition = player->getControllerPosition();
            }
            view.playerRadius = player->getRadius();
        }
        if (const CameraManager* cameras = CameraManager::forPlayer(0)) {
            const irr::core::vector3df forward = cameras->getForwardFlat();
            // A zero vector gives no direction, so the view then keeps the forward it came with.
            if (forward.getLengthSQ() > 0.f)
                view.forwardFlat = forward;
        }
        return true;
    };
    s.beginPlacementQueries = [](SceneObject* player) {
        // Steps do not nest: there is one stored player and no counter, so the first end closes
        // the step for everyone.
        g_stepIgnore = player;
        setPlacementSwitches(true);
    };
    s.endPlacementQueries = [] {
        g_stepIgnore = nullptr;
        setPlacementSwitches(false);
    };
    s.placementCast = [physics](const irr::core::vector3df& origin, const irr::core::vector3df& direction,
                                irr::f32 distance, SceneObject* ignore, const irr::c8* ignoreExpression,
                                PlacementHit& out) {
        std::function<bool(SceneObject*)> exclude;
        // The text is copied into the lambda, which then does not depend on the caller's pointer.
        // With no expression the function stays empty.
        if (ignoreExpression && *ignoreExpression)
            exclude = [text = std::string(ignoreExpression)](SceneObject* o) { return objectMatches(o, text.c_str()); };
        px::PxRaycastHit hit;
        if (!physics->raycastFiltered(origin, direction, distance, px::PxQueryFlag::eSTATIC | px::PxQueryFlag::eDYNAMIC,
                                      hit, ignore, exclude))
            return false;
        out = toPlacementHit(hit);
        return true;
    };
    s.placementSweep = [physics](const PlacementBox& box, const irr::core::vector3df& direction, irr::f32 distance,
                                 bool minimumTranslation, PlacementSweep& out) {
        irr::core::vector3df dir = direction;
        if (dir.getLengthSQ() == 0.f)
            return false;
        // The sweep needs a unit direction, and a zero vector has none, hence the exit above. (0,
        // -3, 0) becomes (0, -1, 0); the reach comes from distance alone.
        dir.normalize();
        // The scope has to outlive the sweep, which is given a pointer to its filter.
        QueryFilterScope scope(g_stepIgnore, box.center, dir, distance);
        if (!scope.isValid())
            return false;
        px::PxHitFlags flags = px::PxHitFlag::eDEFAULT;
        // With this flag a box that already overlaps at the start reports how to push it out: the
        // normal gives the way and the distance is zero or negative.
        if (minimumTranslation)
            flags |= px::PxHitFlag::eMTD;
        // Without ePREFILTER the physics would not call the filter before accepting a shape, and
        // the ignored player could be hit.
        const px::PxQueryFilterData data(px::PxFilterData(0, 0, 0, 0), px::PxQueryFlag::eSTATIC
                                                                           | px::PxQueryFlag::eDYNAMIC
                                                                           | px::PxQueryFlag::ePREFILTER);
        px::PxSweepHit hit;
        if (!physics->sweep(px::PxBoxGeometry(convertVec3(box.halfExtents)), boxPose(box), convertVec3(dir), distance,
                            flags, hit, data, &scope.filter()))
            return false;
        out.hit = true;
        out.distance = hit.distance;
        out.normal = convertVec3(hit.normal);
        return true;
    };
    s.placementOverlap = [physics](const PlacementBox& box) {
        // An overlap has no direction of travel; the downward vector and zero distance only fill
        // the scope's parameters.
        QueryFilterScope scope(g_stepIgnore, box.center, irr::core::vector3df(0.f, -1.f, 0.f), 0.f);
        if (!scope.isValid())
            return false;
        const px::PxQueryFilterData data(px::PxFilterData(0, 0, 0, 0), px::PxQueryFlag::eSTATIC
                                                                           | px::PxQueryFlag::eDYNAMIC
                                                                           | px::PxQueryFlag::ePREFILTER);
        px::PxOverlapHit hit;
        return physics->overlapAny(px::PxBoxGeometry(convertVec3(box.halfExtents)), boxPose(box), hit, data,
                                   &scope.filter());
    };
    s.testPlacementHit = [physics](const PlacementHit& hit, const irr::c8* expression) {
        // Only these three fields are restored; the point and normal do not reach the expression
        // test.
        px::PxQueryHit native;
        native.actor = static_cast<px::PxRigidActor*>(hit.actor);
        native.shape = static_cast<px::PxShape*>(hit.shape);
        native.faceIndex = hit.faceIndex;
        return physics->testHitExpression(native, expression);
    };
    s.objectMatches = &objectMatches;
    // Evaluated at each call, so it follows a scene that appears or goes after the services were
    // connected.
    s.physicsQueriesSuspended = [physics] { return !physics->getScene() || physicsServices().quitting(); };
}

// Empties the same nine entries that connectPlacementQueries fills. A service added there has to
// be cleared here too, or it would keep a pointer to a physics manager that is gone.
void disconnectPlacementQueries()
{
    AnimatorServices& s = animatorServices();
    s.getPlacementView = nullptr;
    s.beginPlacementQueries = nullptr;
    s.endPlacementQueries = nullptr;
    s.placementCast = nullptr;
    s.placementSweep = nullptr;
    s.placementOverlap = nullptr;
    s.testPlacementHit = nullptr;
    s.objectMatches = nullptr;
    s.physicsQueriesSuspended = nullptr;
}
