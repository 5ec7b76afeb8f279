/*
 * Binds a character's settings to named attribute keys and reads a whole character from an
 * attribute list. The literal tables turn texts into indices, properties() ties keys to fields or
 * accessors, and deserializeAttributes runs the read in a fixed order: controller size, registered
 * keys, target selectors, sounds, mesh placement, profile and finally the movement states. Later
 * steps use what earlier ones stored, above all m_controllerExtents, m_controllerShape and
 * m_startState. While a read runs, m_readingCharacter is set, and the extents and nav mesh setters
 * behave differently because of it. Setters guarded by acceptFiniteAttribute keep the old value
 * when a new one is refused.
 */
#include "characters/CharacterObject.h"

#include "characters/CharacterMotor.h"
#include "characters/CharacterStateMachine.h"
#include "characters/PlayerDistanceKeys.h"
#include "core/RunState.h"
#include "core/util/FileUtils.h"
#include "scene/ClassObject.h"
#include "scene/NodeLabels.h"
#include "scene/ObjectRegistry.h"
#include "scene/PropertyBinder.h"
#include "scene/SceneLog.h"
#include "sound/SoundObject.h"
#include "triggers/Expression.h"

#include <IAttributes.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

using namespace irr;

// A literal's position is the value stored and passed to the setters, so "Look Target" is 2 and
// "No Change" is 4. Inserting or reordering entries changes the meaning of stored numbers and of
// kRotationFacingNoChange. The null ends the list for the lookup, here and in the tables below.
// The character behaviours use this same table.
const c8* const rotationFacingLiterals[] = {"Default", "Movement Direction", "Look Target",
                                            "Strafe",  "No Change",          nullptr};
// The positions must agree with CCS_BOX and CCS_CAPSULE, since setControllerShape compares the
// index with those two directly.
const c8* const controllerShapeLiterals[] = {"Box", "Capsule", nullptr};
const c8* const movementModeLiterals[] = {"Ground", "Air", "Water", "No Change", nullptr};
// Read only through readOwnKeys, which hands the index to setPathBehavior; "One Way" is 0 and "No
// Change" is 12.
const c8* const pathBehaviorLiterals[] = {
    "One Way",          "Loop",           "Back Forth", "Protect",   "Seek",      "Seek Path", "Follow", "Flee",
    "Flee to Waypoint", "Flee to Radius", "Wander",     "Direction", "No Change", nullptr};
// These positions are the state ids used with stateForId and changeState. "Player Walking" is 10,
// the id readStates gives a player-controlled character, and "No Change" is 14, which
// kStateNoChange repeats.
const c8* const characterStateLiterals[] = {
    "Walking",        "Stopped",        "Stopped Temporary",   "Idle",   "Reacting",       "Jumping",
    "Flying",         "Flying Stopped", "Flying Stopped Temp", "Eating", "Player Walking", "Player Stopped",
    "Player Jumping", "Animation Only", "No Change",           nullptr};

namespace {

// Both constants are positions of "No Change" in the tables above and must move with it. Setters
// treat that index and anything above it as a request to leave the value alone.
constexpr s32 kRotationFacingNoChange = 4;
constexpr s32 kStateNoChange = 14;
// Pi divided by 180: multiply by it for radians, divide by it for degrees.
constexpr f32 kDegreesToRadians = 0.017453292f;

// Indexed by CharacterAnimationSlot, in step with kAnimationDefaults; a new slot needs an entry in
// both at the same position.
const c8* const kAnimationKeys[CAS_COUNT] = {
    "WalkingAnimName",    "StoppedAnimName",     "ReactingAnimName",      "FlyingAnimName",
    "StrafeLeftAnimName", "StrafeRightAnimName", "TurnClockwiseAnimName", "TurnCounterClockwiseAnimName"};
// Names the reader falls back on when a strafing or turning key is present but empty. An empty
// "StrafeLeftAnimName", for instance, gives "StrafeLeft".
const c8* const kAnimationDefaults[CAS_COUNT] = {"WalkingDefault", "StoppedDefault",      "ReactingDefault",
                                                 "FlyingDefault",  "StrafeLeft",          "StrafeRight",
                                                 "TurnClockwise",  "TurnCounterClockwise"};

bool finite(const core::vector2df& v) { return std::isfinite(v.X) && std::isfinite(v.Y); }

// The enumeration index of a key the reader takes by hand: its literal, or -1 for a text that
// names none.
s32 readEnum(io::IAttributes* in, const c8* key, const c8* const* literals)
{
    return in->getAttributeAsEnumeration(key, literals);
}

} // namespace

// ---- the attribute table ---------------------------------------------------------------------

const PropertyTable& CharacterObject::properties()
{
    using S = CharacterObject;
    // Built once, on the first call, and then shared by the class. The physics object's table is
    // passed in as the base, so its keys remain reachable through this one.
    static const PropertyTable table = makePropertyTable<S>(&PhysicsObject::properties(), [](auto& t) {
        t.add("WalkSpeed", &S::m_walkSpeed, &S::setWalkSpeedAttribute);
        // The enumeration literals let the file hold a text while the setter receives its index,
        // or -1 for a text that is not in the table.
        t.add("RotationFacing", &S::m_rotationFacing, &S::setRotationFacing).enumeration(rotationFacingLiterals);
        t.add("ControllerExtents", &S::getControllerExtentsAttribute, &S::setControllerExtentsAttribute);
        t.add("ControllerShape", &S::m_controllerShape, &S::setControllerShape).enumeration(controllerShapeLiterals);
        t.add("MeshControlled", &S::getMeshControlledAttribute, &S::setMeshControlledAttribute);
        // An entry with a field and no setter puts the value straight into the field. A value that
        // needs a range check or a side effect has to be given a setter instead.
        t.add("GrassReacts", &S::m_grassReacts);
        t.add("FootstepPoof", &S::m_footstepPoof);
        t.add("SoundsDuringCutscene", &S::m_soundsDuringCutscene);
        t.add("DrawFootsteps", &S::m_drawFootsteps);
        // The accessors deal in plain text; the kind added with as() marks that text as ids, and
        // further down as an expression or a path.
        t.add("NavMeshID", &S::getNavMeshId, &S::setNavMesh).as(PVK_IDS);
        t.add("Obstacles", &S::getObstacles, &S::setObstacles).as(PVK_EXPRESSION);
        t.add("CutOutNav", &S::getCutOutNav, &S::setCutOutNav);
        t.add("ConstrainedByNavMesh", &S::m_constrainedByNavMesh);
        // This setter changes the mode through changeMovementMode instead of writing
        // m_movementMode, although the getter side is the bare field.
        t.add("MovementMode", &S::m_movementMode, &S::setMovementModeAttribute).enumeration(movementModeLiterals);
        t.add("StoppingDistance", &S::m_stoppingDistance, &S::setStoppingDistance);
        t.add("StartingDistanceScalar", &S::m_startingDistanceScalar, &S::setStartingDistanceScalar);
        t.add("RotateToFloorNormal", &S::m_rotateToFloorNormal);
        t.add("ClimbLimitAngle", &S::getClimbLimitAngle, &S::setClimbLimitAngle);
        t.add("UprightWhileFlying", &S::m_uprightWhileFlying);
        t.add("LookDistance", &S::m_lookDistance, &S::setLookDistance);
        // TimeRange is read a second time in readOwnKeys, through the same setter.
        t.add("TimeRange", &S::getWanderTimeRange, &S::setWanderTimeRange);
        t.add("MaxAngleChange", &S::getMaxAngleChange, &S::setMaxAngleChange);
        t.add("ProfileName", &S::getProfileName, &S::setProfileName).as(PVK_PATH);
        t.add("MeshOffset", &S::getMeshOffset, &S::setMeshOffset);
        t.add("PreviousBehavior", &S::getPreviousBehavior, &S::setPreviousBehavior).as(PVK_EXPRESSION);
        // The three state entries share one literal table. Their setters differ: the current state
        // is changed, the default one is replaced, and the previous one is left to readStates.
        t.add("CurrentState", &S::getCurrentStateAttribute, &S::setCurrentStateAttribute)
            .enumeration(characterStateLiterals);
        t.add("DefaultState", &S::getDefaultStateAttribute, &S::setDefaultStateAttribute)
            .enumeration(characterStateLiterals);
        t.add("PreviousState", &S::getPreviousStateAttribute, &S::setPreviousStateAttribute)
            .enumeration(characterStateLiterals);
        t.add("IsTalking", &S::m_isTalking);
        t.add("ReversePath", &S::getReversePathAttribute, &S::setReversePathAttribute);
        t.add("ReversePathIfBlocked", &S::m_reversePathIfBlocked);
        t.add("BehaviorLocked", &S::m_behaviorLocked);
    });
    return table;
}

// ---- setters ---------------------------------------------------------------------------------

void CharacterObject::logUnknownLiteral(const c8* attribute) const
{
    // The casts are needed because the label and log helpers take a non-const object, while this
    // method is const so that it can be called from anywhere in the class.
    core::stringc text("Warning: unknown value of ");
    text += attribute;
    text += " ignored on ";
    text += getSceneNodeLabel(const_cast<CharacterObject*>(this), true);
    logWithObject(text.c_str(), const_cast<CharacterObject*>(this), false, ELL_WARNING);
}

void CharacterObject::setWalkSpeedAttribute(f32 speed) { setWalkSpeed(speed); }

void CharacterObject::setRotationFacing(s32 facing)
{
    // The negative test comes first because -1 means an unknown text, which deserves a warning,
    // while "No Change" is a valid choice that is passed over silently.
    if (facing < 0) {
        logUnknownLiteral("RotationFacing");
        return;
    }
    // Without this, "No Change" would be stored as facing 4 and the character's real facing would
    // be lost.
    if (facing >= kRotationFacingNoChange)
        return;
    m_rotationFacing = facing;
}

void CharacterObject::setControllerShape(s32 shape)
{
    // Only the two known shapes are stored. normaliseExtents depends on this field, so a change of
    // shape affects the size the next time extents are normalised; nothing is resized here.
    if (shape != CCS_BOX && shape != CCS_CAPSULE) {
        logUnknownLiteral("ControllerShape");
        return;
    }
    m_controllerShape = shape;
}

void CharacterObject::setMovementModeAttribute(s32 mode)
{
    // An unknown literal reads as -1: like "No Change", it never becomes Ground.
    if (mode < 0) {
        logUnknownLiteral("MovementMode");
        return;
    }
    // An index past the last real mode, as "No Change" is, leaves the character in the mode it
    // has.
    if (mode > CMM_SWIMMING)
        return;
    changeMovementMode(mode);
}

void CharacterObject::setStoppingDistance(f32 distance)
{
    // A refused distance leaves the former one in force; the two setters below follow the same
    // pattern.
    if (acceptFiniteAttribute(this, "StoppingDistance", distance))
        m_stoppingDistance = distance;
}

void CharacterObject::setStartingDistanceScalar(f32 scalar)
{
    if (acceptFiniteAttribute(this, "StartingDistanceScalar", scalar))
        m_startingDistanceScalar = scalar;
}

void CharacterObject::setLookDistance(f32 distance)
{
    if (acceptFiniteAttribute(this, "LookDistance", distance))
        m_lookDistance = distance;
}

// Turns requested extents into a square footprint by taking the wider of X and Z. A box of (1,
// 1.5, 2) becomes (2, 1.5, 2), while a capsule of the same size becomes (2, 2.01, 2). It stores
// nothing, so the setter and the reader can both use it. Callers check that the numbers are finite
// beforehand.
core::vector3df CharacterObject::normaliseExtents(const core::vector3df& extents, s32 shape)
{
    f32 width = std::max(extents.X, extents.Z);
    f32 height = extents.Y;
    // A capsule's rounded ends need room: it is always a little taller than wide.
    if (shape == CCS_CAPSULE && height - width <= 0.0f)
        height = width + 0.01f;
    // Negative sizes end at zero. This follows the capsule rule, so a capsule asked for with all
    // zeros still comes out 0.01 tall, and the result alone no longer shows that no size was
    // given.
    width = std::max(width, 0.0f);
    height = std::max(height, 0.0f);
    return core::vector3df(width, height, width);
}

// Gives the stored extents and not m_controllerExtents: they stay zero when no size was asked for,
// even if the controller itself has one.
core::vector3df CharacterObject::getControllerExtentsAttribute() const { return m_storedExtents; }

void CharacterObject::setControllerExtentsAttribute(core::vector3df extents)
{
    // This is the route for a single attribute change. It acts only in a running game and outside
    // a read; the resizing itself is left to setControllerExtents.
    if (!acceptFiniteAttribute(this, "ControllerExtents", extents))
        return;
    // The reader builds the extents itself from this and the older keys.
    if (m_readingCharacter || !runState().runtimeActive)
        return;
    setControllerExtents(extents);
}

void CharacterObject::setControllerExtents(const core::vector3df& extents)
{
    // Applies a new controller size at once: stores it, resizes the controller and then puts the
    // mesh back on its foot. Unlike a full read, it does not move the node to keep the foot in
    // place.
    if (!acceptFiniteAttribute(this, "ControllerExtents", extents))
        return;
    // Nothing is done for a size already stored, which avoids a needless resize. The second test
    // lets the call through while the controller has no size yet, because zero stored extents
    // would otherwise match a zero request.
    if (extents.equals(m_storedExtents, 0.000001f) && !m_controllerExtents.equals(core::vector3df()))
        return;
    const core::vector3df size = normaliseExtents(extents, m_controllerShape);
    // Zero stands for "not set yet", so the first size is remembered and later ones do not replace
    // it.
    if (m_firstExtents.equals(core::vector3df()))
        m_firstExtents = size;
    m_controllerExtents = size;
    // The test looks at the requested extents and not at size, since a capsule request of zero has
    // already grown to 0.01 in height and would be taken for a real size.
    m_storedExtents = extents.equals(core::vector3df(), 0.000001f) ? core::vector3df() : size;
    // Must match the current extents: the next read compares against it to decide how far to move
    // the node.
    m_halfHeight = size.Y * 0.5f;
    // The controller is resized before the mesh is placed. applyMeshOffset works from
    // m_controllerExtents, so both have to follow the assignment above.
    resizeController();
    applyMeshOffset();
}

bool CharacterObject::getMeshControlledAttribute() const { return getMeshControlled(); }

void CharacterObject::setMeshControlledAttribute(bool controlled) { setMeshControlled(controlled); }

void CharacterObject::setMeshOffset(const core::vector3df& offset)
{
    if (!acceptFiniteAttribute(this, "MeshOffset", offset))
        return;
    // Stored even while there is no mesh, because applyMeshOffset uses it again once there is one.
    m_meshOffset = offset;
    applyMeshOffset();
}

// Places the mesh node from the offset and the controller's size. It starts from m_meshOffset each
// time instead of the mesh's present position, so repeated calls do not add up.
void CharacterObject::applyMeshOffset()
{
    scene::ISceneNode* mesh = getMeshNode();
    // Recorded before the null test, so the field also tells when there is no mesh to place.
    m_placedMeshNode = mesh;
    if (!mesh)
        return;
    core::vector3df at = m_meshOffset;
    if (getBoundType() != BT_NONE) {
        // The mesh stands on the controller's foot: half the height below the centre, in the
        // node's own scale (a flat node counts as unscaled).
        const f32 scaleY = getScale().Y > 0.0f ? getScale().Y : 1.0f;
        // The mesh is a child, so the node's scale multiplies its position; dividing by it first
        // cancels that out. With a height of 2 and a scale of 2 the offset drops by 0.5, which is
        // 1 in the parent's units, half the height.
        at.Y -= m_controllerExtents.Y * 0.5f / scaleY;
    }
    mesh->setPosition(at);
    // The object's box is the mesh node's, placed: it moves with the node.
    updateBoundingBox();
}

f32 CharacterObject::getClimbLimitAngle() const
{
    // The clamp keeps the cosine in the range acos accepts; a value slightly outside would give
    // NaN.
    const f32 c = std::clamp(m_climbLimitCosine, -1.0f, 1.0f);
    return std::acos(c) / kDegreesToRadians;
}

void CharacterObject::setClimbLimitAngle(f32 degrees)
{
    if (!acceptFiniteAttribute(this, "ClimbLimitAngle", degrees))
        return;
    // The limit is kept as a cosine. 60 degrees is stored as 0.5 and reads back as 60, while 120
    // degrees has a cosine of -0.5, is raised to 0 and reads back as 90.
    m_climbLimitCosine = std::clamp(std::cos(degrees * kDegreesToRadians), 0.0f, 1.0f);
}

void CharacterObject::setNavMesh(const c8* reference)
{
    // Null, empty text or a reference with a '-' in it, such as "-1", is ignored, and both the
    // stored reference and the current mesh stay.
    if (!reference || !*reference || std::strchr(reference, '-'))
        return;
    m_navMeshReference.parse(reference);
    // While the level is read the mesh may simply come later in the file: the update after
    // physics looks again, and only a mesh still missing then is reported.
    std::optional<QuietLookup> quiet;
    // The optional lets the guard be made only during a read and yet live to the end of the
    // function, so that it covers the resolve call below. Made inside the if as a plain local, it
    // would end before the lookup.
    if (m_readingCharacter)
        quiet.emplace();
    // The reference was stored before this lookup, so a mesh that cannot be found yet can still be
    // resolved from it later.
    SceneObject* mesh = m_navMeshReference.resolve(this, SOT_NAV_MESH);
    if (mesh && mesh != m_navMesh.get())
        m_navMesh.set(mesh);
}

void CharacterObject::setCutOutNav(bool cut)
{
    // An unchanged value returns early, so the obstacle is only touched when cutting is really
    // switched off.
    if (cut == m_cutOutNav)
        return;
    m_cutOutNav = cut;
    // Switched on, the obstacle comes back when the character next stands.
    if (!cut)
        updateNavObstacle(false);
}

const c8* CharacterObject::getObstacles() const { return m_obstacleExpression->getText(); }

void CharacterObject::setObstacles(const c8* text) { m_obstacleExpression->setText(text ? text : ""); }

void CharacterObject::setRotateSpeed(f32 speed)
{
    // Also derives the turn acceleration from the speed, so m_rotateSpeed should not be written
    // directly without updating both.
    if (!acceptFiniteAttribute(this, "RotateSpeed", speed))
        return;
    m_rotateSpeed = speed;
    const f32 s = std::max(speed, 3.0f);
    // Grows faster than the speed itself: 3 gives 3 * 2 = 6 and 6 gives 6 * 3 = 18. The floor of 3
    // means a speed of 1 also gets 6, so slow turners still gain speed promptly.
    m_turnAcceleration = s * (s / 3.0f + 1.0f);
}

void CharacterObject::setAcceleration(f32 acceleration)
{
    if (acceptFiniteAttribute(this, "Acceleration", acceleration))
        m_acceleration = acceleration;
}

core::vector3df CharacterObject::getJumpVector() const
{
    // Packs three motor values into one attribute that is not a direction: X is the forward speed,
    // Y the launch speed and Z the gravity. setJumpVector unpacks them in the same order.
    return core::vector3df(m_motor->jumpForwardSpeed, m_motor->jumpLaunchSpeed, m_motor->jumpGravity);
}

void CharacterObject::setJumpVector(const core::vector3df& jump)
{
    // Checked as a whole: one bad component refuses all three, so the motor never gets a mix of
    // old and new values from here.
    if (!acceptFiniteAttribute(this, "Jump", jump))
        return;
    m_motor->jumpForwardSpeed = jump.X;
    m_motor->jumpLaunchSpeed = jump.Y;
    m_motor->jumpGravity = jump.Z;
}

void CharacterObject::setWanderTimeRange(core::vector2df range)
{
    // The decision to refuse is already made here. The helper takes the range as a 3D vector with
    // a zero Z, and its result is not needed.
    if (!finite(range)) {
        acceptFiniteAttribute(this, "TimeRange", core::vector3df(range.X, range.Y, 0.0f));
        return;
    }
    // A negative stored bound is fixed by the character's class and stays.
    if (m_wanderTimeRange.X >= 0.0f)
        m_wanderTimeRange.X = range.X;
    // Each bound is judged separately. With stored bounds (-1, 5), a range of (2, 8) leaves (-1,
    // 8).
    if (m_wanderTimeRange.Y >= 0.0f)
        m_wanderTimeRange.Y = range.Y;
}

void CharacterObject::setMaxAngleChange(core::vector3df change)
{
    if (acceptFiniteAttribute(this, "MaxAngleChange", change))
        m_wanderMaxAngleChange = change;
}

void CharacterObject::setPreviousBehavior(const c8* reference)
{
    // The behaviour it names is looked up when behaviours exist; the text is kept for them.
    m_previousBehavior = reference ? reference : "";
}

const c8* CharacterObject::getNoCollideText() const { return m_noCollideExpression->getText(); }

bool CharacterObject::getReversePathAttribute() const { return m_reversePath; }

void CharacterObject::setReversePathAttribute(bool reverse) { reverseDirection(reverse); }

const core::stringc& CharacterObject::getAnimationName(CharacterAnimationSlot slot) const
{
    // The one place that maps a slot to its field; setAnimationName goes through it too. The
    // counter-clockwise turn is the default case, so a new slot without a case of its own would
    // share that field.
    switch (slot) {
    case CAS_WALKING: return m_walkingAnimName;
    case CAS_STOPPED: return m_stoppedAnimName;
    case CAS_REACTING: return m_reactingAnimName;
    case CAS_FLYING: return m_flyingAnimName;
    case CAS_STRAFE_LEFT: return m_strafeLeftAnimName;
    case CAS_STRAFE_RIGHT: return m_strafeRightAnimName;
    case CAS_TURN_CLOCKWISE: return m_turnClockwiseAnimName;
    default: return m_turnCounterClockwiseAnimName;
    }
}

void CharacterObject::setAnimationName(CharacterAnimationSlot slot, const c8* name)
{
    // The cast only removes the const the getter adds; the string is a member of this non-const
    // object. Null is stored as an empty name.
    const_cast<core::stringc&>(getAnimationName(slot)) = name ? name : "";
}

// ---- the state attributes --------------------------------------------------------------------

s32 CharacterObject::getCurrentStateAttribute() const { return currentStateId(); }

void CharacterObject::setCurrentStateAttribute(s32 id)
{
    if (id < 0) {
        logUnknownLiteral("CurrentState");
        return;
    }
    // "No Change" and higher indices cause no transition. This matters because the change below is
    // a real one made through changeState, whereas readStates sets the machine's states directly.
    if (id >= kStateNoChange)
        return;
    changeStateById(id);
}

s32 CharacterObject::getDefaultStateAttribute() const { return defaultStateId(); }

void CharacterObject::setDefaultStateAttribute(s32 id)
{
    // Same rules as for the current state, but only the default is replaced and no transition is
    // made.
    if (id < 0) {
        logUnknownLiteral("DefaultState");
        return;
    }
    if (id < kStateNoChange)
        setDefaultStateById(id);
}

s32 CharacterObject::getPreviousStateAttribute() const { return previousStateId(); }

void CharacterObject::setPreviousStateAttribute(s32 /*id*/)
{
    // The reader sets the previous state itself, after the current one.
}

// ---- reading ---------------------------------------------------------------------------------

void CharacterObject::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    // Reads the whole character. The numbered steps depend on each other, so moving one means
    // checking which fields it uses and which it leaves for those after it. A null list returns
    // before the reading flag is set.
    if (!in)
        return;
    // From here until the flag is cleared, the ControllerExtents setter stores nothing and a nav
    // mesh that cannot be found is looked up quietly.
    m_readingCharacter = true;
    // The keys read before the registered ones are refused by name too.
    if (in->existsAttribute("Name"))
        setName(in->getAttributeAsString("Name").c_str());
    // 1. Who drives the character.
    if (in->existsAttribute("DefaultBehavior"))
        m_defaultBehavior.parse(in->getAttributeAsString("DefaultBehavior").c_str());
    // CanClimb counts only where PlayerControlled is absent. It sets m_rotateToFloorNormal, which
    // the registered RotateToFloorNormal key can still override in step 5.
    if (in->existsAttribute("PlayerControlled"))
        m_playerControlled = in->getAttributeAsBool("PlayerControlled");
    else if (in->existsAttribute("CanClimb"))
        m_rotateToFloorNormal = in->getAttributeAsBool("CanClimb");
    if (in->existsAttribute("Jump"))
        setJumpVector(in->getAttributeAsVector3d("Jump"));
    if (in->existsAttribute("UseWaypoints"))
        m_useWaypoints = in->getAttributeAsBool("UseWaypoints");

    // 2-4. The controller's size: the older half width and height, replaced by the extents.
    // Without size keys the controller keeps the size it has.
    f32 halfWidth = m_controllerExtents.X * 0.5f, height = m_controllerExtents.Y;
    // A refused half width or height leaves the value taken from the present controller, so one
    // bad key does not cost the other dimension.
    if (in->existsAttribute("BoundingHalfWidth")) {
        const f32 value = in->getAttributeAsFloat("BoundingHalfWidth");
        if (acceptFiniteAttribute(this, "BoundingHalfWidth", value))
            halfWidth = value;
    }
    if (in->existsAttribute("BoundingHeight")) {
        const f32 value = in->getAttributeAsFloat("BoundingHeight");
        if (acceptFiniteAttribute(this, "BoundingHeight", value))
            height = value;
    }
    // The shape is read ahead of the registered keys because normaliseExtents below needs it; a
    // capsule may come out taller than the file says.
    if (in->existsAttribute("ControllerShape"))
        setControllerShape(readEnum(in, "ControllerShape", controllerShapeLiterals));
    // The older keys hold half the width but the full height: a half width of 0.5 and a height of
    // 1.8 give (1, 1.8, 1).
    core::vector3df extents(2.0f * halfWidth, height, 2.0f * halfWidth);
    bool extentsGiven = false;
    // When both forms are present the extents win, provided they are finite; otherwise the size
    // built from the older keys stands.
    if (in->existsAttribute("ControllerExtents")) {
        const core::vector3df value = in->getAttributeAsVector3d("ControllerExtents");
        if (acceptFiniteAttribute(this, "ControllerExtents", value)) {
            extents = value;
            extentsGiven = true;
        }
    }
    const core::vector3df size = normaliseExtents(extents, m_controllerShape);
    // Only given extents are copied back in normalised form. From the older keys, a capsule with
    // half width 1 and height 1 gets a controller 2.01 tall, while the loaded height recorded in
    // step 6 stays 1.
    if (extentsGiven) {
        halfWidth = size.X * 0.5f;
        height = size.Y;
    }
    // Set before the registered keys are read, because the MeshOffset setter places the mesh by
    // these extents.
    m_controllerExtents = size;
    if (m_firstExtents.equals(core::vector3df()))
        m_firstExtents = size;
    // A level that gave no size keeps none in its attribute; the controller still has one.
    m_storedExtents = extents.equals(core::vector3df(), 0.000001f) ? core::vector3df() : size;

    // 5. Every registered attribute, the physics object's among them.
    PhysicsObject::deserializeAttributes(in, options);

    // 6.
    m_loadedHalfWidth = halfWidth;
    // Kept apart from m_controllerExtents, as the size as loaded, together with the bound type
    // that the registered step left.
    m_loadedHeight = height;
    m_loadedBoundType = getBoundType();
    if (in->existsAttribute("ParentWaypointID"))
        m_parentWaypointId.parse(in->getAttributeAsString("ParentWaypointID").c_str());
    // A lock belongs to the run that set it, never to a file.
    m_behaviorLocked = false;

    // 7-8.
    readTargetSelectors(in);

    // 9.
    readOwnKeys(in);

    // 10.
    makeSoundChildren();

    // 11. A taller or shorter controller keeps its foot where it was.
    const f32 halfHeight = m_controllerExtents.Y * 0.5f;
    // m_halfHeight still holds the former size here. Growing from 1 to 1.5 lifts the node by 0.5,
    // so the foot stays put. Zero means there was no earlier size, and the position is then taken
    // as it is.
    if (m_halfHeight != 0.0f && halfHeight != m_halfHeight) {
        // A character inside a class moves the class node, so that the other children move with it
        // and their relative positions hold.
        scene::ISceneNode* moved = getEnclosingClass() ? static_cast<scene::ISceneNode*>(getEnclosingClass()) : this;
        moved->setPosition(moved->getPosition() + core::vector3df(0.0f, halfHeight - m_halfHeight, 0.0f));
        // The engine would otherwise refresh the absolute position only on its next update, and
        // steps below would work with the old one.
        moved->updateAbsolutePosition();
    }
    // Updated only after the move, since the difference needs the former value.
    m_halfHeight = halfHeight;

    // 12.
    if (scene::ISceneNode* mesh = getMeshNode()) {
        // Placed again although a setter may have done so already: bound type, scale and offset
        // are final only after the registered step. The mesh's own rotation is cleared along with
        // it.
        applyMeshOffset();
        mesh->setRotation(core::vector3df());
    }

    // 13.
    readAnimationNames(in);
    if (in->existsAttribute("Direction")) {
        const core::vector3df direction = in->getAttributeAsVector3d("Direction");
        if (acceptFiniteAttribute(this, "Direction", direction))
            m_heading = direction;
    }
    if (in->existsAttribute("TargetSplineTime")) {
        const f32 time = in->getAttributeAsFloat("TargetSplineTime");
        if (acceptFiniteAttribute(this, "TargetSplineTime", time))
            m_pathTime = time;
    }

    // 14.
    if (m_profileName.empty())
        applyDerivedProfile();

    // 15.
    if (in->existsAttribute("ApplyGravityToAnimators"))
        m_applyGravityToAnimators = in->getAttributeAsBool("ApplyGravityToAnimators");

    // 16.
    makeSecondaryMeshes();

    // 17. The feet are looked up again for the new mesh and profile.
    m_footJoints.clear();
    // Cleared with the foot joints, so that nothing found out from the former mesh carries over.
    m_verticalDrop = false;

    // 18. The movement states.
    if (in->existsAttribute("StartState")) {
        // Only recorded here. readStates uses it when the list has no CurrentState, so this has to
        // come first; an unknown text or "No Change" keeps the previous start state.
        const s32 start = readEnum(in, "StartState", characterStateLiterals);
        if (start < 0)
            logUnknownLiteral("StartState");
        else if (start < kStateNoChange)
            m_startState = start;
    }
    readStates(in);

    // 19.
    if (runState().runtimeActive && getCharacterVisionBlock() == CVB_DEFAULT)
        setCharacterVisionBlock(CVB_ALLOWS_VISION);

    // 20.
    if (in->existsAttribute("AlwaysFaceLookTarget") && in->getAttributeAsBool("AlwaysFaceLookTarget"))
        m_rotationFacing = 2;

    // Cleared before the current state is entered, so whatever runs on entry meets the setters in
    // their normal mode.
    m_readingCharacter = false;
    m_setupRequested = true;

    // 21.
    enterCurrentState();
}

void CharacterObject::readTargetSelectors(io::IAttributes* in)
{
    // Builds the selector list afresh in a fixed order: LookTargetID, Targets, the numbered
    // entries, the player's ranges and a closing entry. The current targets and accepted selectors
    // are emptied along with it, so that nothing refers to the former list.
    m_targetSelectors.clear();
    m_currentTargets.clear();
    m_acceptingSelectors.clear();
    m_acceptingCount = 0;
    // One working selector: a numbered entry that gives no distance keeps the one before it.
    TargetSelector working;
    // push_back copies the working selector, so later changes to it do not reach entries already
    // in the list. Its text and compiled form are replaced for each entry, while its numbers carry
    // on.
    auto append = [&](const core::stringc& text, const c8* attribute) {
        working.setTargetText(text.c_str());
        working.compileFor(this, attribute);
        m_targetSelectors.push_back(working);
    };
    if (in->existsAttribute("LookTargetID")) {
        const core::stringc text = in->getAttributeAsString("LookTargetID");
        if (!text.empty())
            append(text, "LookTargetID");
    }
    if (in->existsAttribute("Targets")) {
        const core::stringc text = in->getAttributeAsString("Targets");
        if (!text.empty())
            append(text, "Targets");
    }
    c8 key[48];
    // Counting starts at 1 and stops at the first missing number: with Target1, Target2 and
    // Target4 in the list, Target4 is not read.
    for (s32 n = 1;; ++n) {
        std::snprintf(key, sizeof(key), "Target%d", n);
        if (!in->existsAttribute(key))
            break;
        const core::stringc text = in->getAttributeAsString(key);
        // A copy is needed because the buffer is reused below for the keys with suffixes, while
        // append still has to name the entry itself.
        const core::stringc textKey(key);
        // Numbers are read before the text is judged, so an entry that adds no selector can still
        // change the values the following entries inherit.
        for (const TargetSelector::NumberKey& number : TargetSelector::numberKeys) {
            std::snprintf(key, sizeof(key), "Target%d%s", n, number.suffix);
            if (!in->existsAttribute(key))
                continue;
            const f32 value = in->getAttributeAsFloat(key);
            if (acceptFiniteAttribute(this, key, value))
                working.*number.field = value;
        }
        // "[Player]" only marks where the player's distances were written; the empty entry is
        // the list's closing default, which is appended below in any case.
        if (!text.empty() && text != "[Player]")
            append(text, textKey.c_str());
    }
    // The player's ranges, walking, running and crouching.
    for (const PlayerDistanceKey& player : playerDistanceKeys) {
        if (!in->existsAttribute(player.key))
            continue;
        const f32 distance = in->getAttributeAsFloat(player.key);
        if (!acceptFiniteAttribute(this, player.key, distance))
            continue;
        // A fresh selector and not the working one: the player's ranges take nothing from the
        // numbered entries and have no target text, just a mode and a distance.
        TargetSelector selector;
        selector.playerMode = player.mode;
        selector.Distance = distance;
        m_targetSelectors.push_back(selector);
    }
    TargetSelector closing;
    if (in->existsAttribute("PlayerPriority")) {
        const f32 priority = in->getAttributeAsFloat("PlayerPriority");
        if (acceptFiniteAttribute(this, "PlayerPriority", priority))
            closing.Priority = priority;
    }
    // Added whether or not PlayerPriority was given, so the list is never empty after a read and
    // this entry comes last.
    m_targetSelectors.push_back(closing);
    m_targetsChanged = true;
    m_targetsDirty = true;
}

void CharacterObject::readOwnKeys(io::IAttributes* in)
{
    // Reads the keys that are not in the attribute table or need more than a plain set. It runs
    // after the registered step and relies on that, as with the walk speed and the reversal below.
    if (in->existsAttribute("RotateSpeed"))
        setRotateSpeed(in->getAttributeAsFloat("RotateSpeed"));
    if (in->existsAttribute("IsGoingBack")) {
        // A reversal asked for by this very read wins over the stored direction.
        if (m_reversePath)
            m_reversePath = false;
        else
            m_isGoingBack = in->getAttributeAsBool("IsGoingBack");
    }
    if (in->existsAttribute("PathBehavior"))
        setPathBehavior(readEnum(in, "PathBehavior", pathBehaviorLiterals));
    if (in->existsAttribute("TimeRange"))
        setWanderTimeRange(in->getAttributeAsVector2d("TimeRange"));
    // The registered step may have stored a negative speed; -3 becomes 3 here. Only a read does
    // this, not a later change of the attribute.
    m_walkSpeed = std::fabs(m_walkSpeed);
    if (in->existsAttribute("Acceleration"))
        setAcceleration(in->getAttributeAsFloat("Acceleration"));
    if (in->existsAttribute("WaypointIndex"))
        m_waypointIndex = in->getAttributeAsInt("WaypointIndex");
    if (in->existsAttribute("NoCollideKinematicIDs")) {
        // Compiling works on the text just set, so the order matters; without the key, the
        // expression the character already has stays in use.
        m_noCollideExpression->setText(in->getAttributeAsString("NoCollideKinematicIDs").c_str());
        m_noCollideExpression->compile();
    }
    if (in->existsAttribute("StopForPlayer"))
        m_stopForPlayer = in->getAttributeAsBool("StopForPlayer");
}

void CharacterObject::readAnimationNames(io::IAttributes* in)
{
    // An absent key leaves its slot alone. An empty name is treated in three ways: walking and
    // stopped keep the present name, reacting and flying are cleared, and the strafing and turning
    // slots take their default.
    for (s32 slot = 0; slot < CAS_COUNT; ++slot) {
        const c8* key = kAnimationKeys[slot];
        if (!in->existsAttribute(key))
            continue;
        const core::stringc name = in->getAttributeAsString(key);
        switch (slot) {
        case CAS_WALKING:
        case CAS_STOPPED:
            // An empty name keeps the one the character has.
            if (!name.empty())
                setAnimationName(static_cast<CharacterAnimationSlot>(slot), name.c_str());
            break;
        case CAS_REACTING:
        case CAS_FLYING: setAnimationName(static_cast<CharacterAnimationSlot>(slot), name.c_str()); break;
        default:
            setAnimationName(static_cast<CharacterAnimationSlot>(slot),
                             name.empty() ? kAnimationDefaults[slot] : name.c_str());
            break;
        }
    }
    // The animation being played is separate from the slots, and an empty text keeps it.
    if (in->existsAttribute("CurrentAnimName")) {
        const core::stringc name = in->getAttributeAsString("CurrentAnimName");
        if (!name.empty())
            m_currentAnimationName = name;
    }
}

void CharacterObject::makeSoundChildren()
{
    // A second reading finds the children it made the first time.
    const struct
    {
        const c8* name;
        // Points at the member itself, so setting it in the loop fills m_reactionSound or
        // m_voiceSound directly.
        SceneObjectHandle* handle;
    } children[] = {{"ReactionSound", &m_reactionSound}, {"VoiceSound", &m_voiceSound}};
    for (const auto& child : children) {
        if (child.handle->get())
            continue;
        for (scene::ISceneNode* node : getChildren()) {
            // All three tests have to hold before the cast below: the type makes the node a sound
            // object, and the debug flag with the name tells the character's own child from a
            // sound placed in the level.
            if (node->getType() == static_cast<scene::ESCENE_NODE_TYPE>(SOT_SOUND) && node->isDebugObject()
                && core::stringc(node->getName()) == child.name) {
                child.handle->set(static_cast<SceneObject*>(node));
                break;
            }
        }
        if (child.handle->get())
            continue;
        // Created with the character as parent and marked as a debug object, which is also what
        // lets the search above find it on a later read.
        auto* sound = new SoundObject(this, SceneManager, -1);
        sound->setIsDebugObject(true);
        sound->setName(child.name);
        child.handle->set(sound);
        sound->drop(); // the child list holds it
    }
    auto* reaction = dynamic_cast<SoundObject*>(m_reactionSound.get());
    ClassObject* owner = getEnclosingClassObject();
    // Runs on every read, also for a sound that was already there, so the voice-over track follows
    // the id of the enclosing class.
    if (reaction && owner && owner->getID() > 1) {
        c8 track[16];
        std::snprintf(track, sizeof(track), "%d", owner->getID());
        if (const PropertyRef voiceover = reaction->getAttribute("VoiceoverTrack"))
            voiceover.setString(track);
    }
}

void CharacterObject::applyDerivedProfile()
{
    // Derives the profile's path from the mesh file's name; called only when the character has no
    // profile name. Without a mesh there is nothing to derive and the profile stays as it is.
    core::stringc path = getMeshFileName();
    if (path.empty())
        return;
    // "Folder.x/Name.x" names "Folder" + "Profile.xml" twice over, as the profiles were made.
    core::stringc derived;
    for (u32 at = 0; at < path.size();) {
        // The test for a following character keeps the look-ahead inside the string. Each ".x" is
        // replaced and everything else is copied, so "Cat.x" gives "CatProfile.xml".
        if (at + 1 < path.size() && path[at] == '.' && path[at + 1] == 'x') {
            derived += "Profile.xml";
            at += 2;
        } else {
            derived += path[at];
            ++at;
        }
    }
    setProfile(derived.c_str());
}

// ---- the movement states, by id --------------------------------------------------------------

s32 CharacterObject::currentStateId() const { return getCurrentStateId(); }

s32 CharacterObject::defaultStateId() const { return getDefaultStateId(); }

s32 CharacterObject::previousStateId() const { return getPreviousStateId(); }

void CharacterObject::changeStateById(s32 id) { changeState(id); }

void CharacterObject::setDefaultStateById(s32 id) { setDefaultState(id); }

void CharacterObject::changeMovementMode(s32 mode) { setMovementMode(mode); }

void CharacterObject::readStates(io::IAttributes* in)
{
    // The id a key names, -1 for none (absent, "No Change" or logged as unknown).
    auto stateOf = [&](const c8* key) -> StateInterface* {
        // Hands back the state object, or null when the key is absent or its text unknown, and the
        // callers then leave that state of the machine as it was.
        if (!in->existsAttribute(key))
            return nullptr;
        const s32 id = readEnum(in, key, characterStateLiterals);
        if (id < 0) {
            logUnknownLiteral(key);
            return nullptr;
        }
        return stateForId(id);
    };
    // The states are put into the machine directly here. None is entered until the end of the
    // read, when enterCurrentState is called.
    CharacterStateMachine& machine = *m_movementMachine;
    if (StateInterface* previous = stateOf("PreviousState"))
        machine.setPreviousState(previous);
    if (StateInterface* fallback = stateOf("DefaultState"))
        machine.setDefaultState(fallback);
    // The key's presence decides, not its value: a CurrentState with an unknown text keeps the
    // machine's state and does not fall back on the start state.
    if (in->existsAttribute("CurrentState")) {
        if (StateInterface* current = stateOf("CurrentState"))
            machine.setCurrentState(current);
    } else if (StateInterface* start = stateForId(m_startState)) {
        // Starting fresh, all three states become the start state, in place of any previous or
        // default state set just above.
        machine.setCurrentState(start);
        machine.setPreviousState(start);
        machine.setDefaultState(start);
    }
    // Comes last because it overrides whatever the file gave: a player-controlled character begins
    // in "Player Walking", id 10 in characterStateLiterals.
    if (m_playerControlled) {
        if (StateInterface* walking = stateForId(10)) {
            machine.setCurrentState(walking);
            machine.setPreviousState(walking);
            machine.setDefaultState(walking);
        }
    }
}

void CharacterObject::enterCurrentState() { m_movementMachine->enterCurrentState(); }
