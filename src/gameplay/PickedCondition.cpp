/*
 * Tests each update whether objects are picked, dropped, in view or hit by a ray, and can fire the
 * owning trigger for those that are. Deserializing fills in the settings, start compiles the two
 * id sets, and update gathers candidates, runs the test of the chosen pick action on each, then
 * lets reach and HUD progress veto the hit. Picked state comes from the level's NodePickObject and
 * button state from player zero's action map. The held object and the candidate list are members
 * that carry over between updates, so update must leave both consistent for its next or nested
 * run.
 */
#include "gameplay/PickedCondition.h"

#include "camera/CameraManager.h"
#include "characters/CharacterObject.h"
#include "core/RunState.h"
#include "gameplay/PlayerObject.h"
#include "gameplay/PlayerServices.h"
#include "input/InputActionMap.h"
#include "input/InputManager.h"
#include "levels/LevelInfo.h"
#include "levels/LevelManager.h"
#include "objects/NodePickObject.h"
#include "objects/PickRay.h"
#include "physics/PhysicsConversions.h"
#include "physics/PhysicsObject.h"
#include "platform/physics/PxRigidActor.h"
#include "scene/AttributeWriteFlags.h"
#include "scene/PropertyBinder.h"
#include "scene/SceneLog.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectTypes.h"
#include "triggers/AttributeReading.h"
#include "triggers/TriggerEventInfo.h"
#include "triggers/TriggerObject.h"

#include <IAttributes.h>
#include <ICameraSceneNode.h>
#include <ISceneCollisionManager.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>

#include <algorithm>
#include <cmath>

using namespace irr;
using core::vector3df;

// The position in this list is the stored pick action: serializing indexes the list with
// m_pickAction and readLiteral stores the index found. Reordering it without the matching values
// would change what saved names mean. The closing null ends readLiteral's search.
const c8* const pickActionLiterals[] = {"On Picked",  "Is Picked",     "On Dropped", "Is Dropped",
                                        "Is In View", "Is In Raycast", nullptr};
// Stored cursor kinds are the position here plus 2: "Talk" at position 3 is read as 5 and written
// back from 5 - 2 = 3.
const c8* const pickCursorStyleLiterals[] = {"No Change", "Default", "Pick Up (Disabled)", "Talk", "Pick Up",
                                             "Grappler",  nullptr};

namespace {

constexpr f32 kDegreesPerRadian = 57.295776f;
// The number of names in pickCursorStyleLiterals without the closing null; it bounds the index
// when a style is written, so it has to grow with that list.
constexpr s32 kCursorStyleCount = 6;

// A linear search by address; the object is compared and not dereferenced.
bool contains(const std::vector<SceneObject*>& list, const SceneObject* object)
{
    return std::find(list.begin(), list.end(), object) != list.end();
}

// The angle between two unit directions in degrees. Rounding can carry their dot product just
// past 1 (an object dead ahead), where the arc cosine has no answer: it is kept in range.
f32 angleDegrees(const vector3df& a, const vector3df& b)
{
    const f32 dot = std::clamp(a.dotProduct(b), -1.f, 1.f);
    return std::acos(dot) * kDegreesPerRadian;
}

// A zero vector comes back unchanged. In angleDegrees it gives a dot product of 0, so it counts as
// 90 degrees away from everything.
vector3df unit(vector3df v) { return v.getLengthSQ() > 0.f ? v.normalize() : v; }

// The level's picker: the one the level manager keeps, else the last one made.
NodePickObject* activePicker()
{
    if (LevelManager* levels = levelInfoManager())
        if (auto* picker = static_cast<NodePickObject*>(sceneObjectCast(levels->getNodePickObject(), SOT_NODE_PICK)))
            return picker;
    return NodePickObject::current();
}

// Null without an input manager, so callers check it before asking for buttons or action names.
InputActionMap* playerZeroActions()
{
    InputManager* input = InputManager::getInstance();
    return input ? input->getActionMap(0, 0) : nullptr;
}

// Null both for a null object and for one whose type does not derive from the physics type, so
// candidates that are plain scene objects reach update's picker calls as null.
PhysicsObject* asPhysics(SceneObject* object)
{
    return object && isTypeDerived(object->getTypeId(), SOT_PHYSICS) ? static_cast<PhysicsObject*>(object) : nullptr;
}

// The bodies whose centre of mass a ray aims at rather than their origin.
bool aimsAtCenterOfMass(s32 type)
{
    // The last test is a range over type ids, so it depends on the ids from SOT_PLAYER to
    // SOT_CHARACTER staying contiguous and all being physics objects: raycastTest does a static
    // cast to PhysicsObject on the strength of this answer.
    return type == SOT_PHYSICS || type == SOT_ADVANCED_PHYSICS || (type >= SOT_PLAYER && type <= SOT_CHARACTER);
}

} // namespace

ObjectPickedCondition::ObjectPickedCondition(SceneObject* owner) : Condition(owner)
{
    m_typeIndex = CT_OBJECT_PICKED;
    m_raycastRequiredTags.getContext().tagNames = true;
}

const PropertyTable& ObjectPickedCondition::properties()
{
    using P = ObjectPickedCondition;
    // Built on the first call and shared by all conditions of this type afterwards.
    static const PropertyTable table = makePropertyTable<P>(nullptr, [](auto& t) {
        t.add("MinPickDistance", &P::m_minPickDistance, &P::setMinPickDistance);
        t.add("MaxPickDistance", &P::m_maxPickDistance, &P::setMaxPickDistance);
    });
    return table;
}

void ObjectPickedCondition::setMinPickDistance(f32 distance)
{
    // A value that acceptFiniteAttribute turns down leaves the old distance standing. In the reach
    // and view tests a distance of 0 means that this limit is off.
    if (acceptFiniteAttribute(getOwner(), "MinPickDistance", distance))
        m_minPickDistance = distance;
}

void ObjectPickedCondition::setMaxPickDistance(f32 distance)
{
    if (acceptFiniteAttribute(getOwner(), "MaxPickDistance", distance))
        m_maxPickDistance = distance;
}

void ObjectPickedCondition::start()
{
    // Both sets are compiled for the owner here, each with its own context; update afterwards only
    // collects their matches.
    m_objectIds.compileFor(getOwner(), &m_objectIds.getContext());
    m_excludedIds.compileFor(getOwner(), &m_excludedIds.getContext());
}

// Measures from the player's eye to the point the picker reports, not to a candidate's origin, so
// the answer is the same for every candidate of one update. Without a player, or with both limits
// at 0, everything is in reach.
bool ObjectPickedCondition::inReach(const NodePickObject& picker) const
{
    PlayerObject* player = getPlayerObject();
    if (!player || (m_minPickDistance == 0.f && m_maxPickDistance == 0.f))
        return true;
    const vector3df q = picker.getPickPosition();
    const vector3df v = player->getEyePosition();
    f32 d2 = v.getDistanceFromSQ(q);
    if (m_maxPickDistance != 0.f) {
        // Distances are compared squared, which spares a square root. With a maximum of 5 and a
        // pick point 3 and 4 across and 2 below the eye, the sphere rejects it (29 > 25) while the
        // cylinder accepts it (25 is not above 25).
        const f32 m2 = m_maxPickDistance * m_maxPickDistance;
        if (!m_useThrowDistanceCylinder) {
            if (d2 > m2)
                return false;
        } else {
            // A cylinder round the eye: the reach counts across, and up; a point below passes.
            const f32 dx = q.X - v.X, dz = q.Z - v.Z, dy = q.Y - v.Y;
            // Overwriting d2 makes the minimum below count across as well; when no maximum is set
            // this branch is skipped and the minimum uses the straight distance.
            d2 = dx * dx + dz * dz;
            if (d2 > m2 || (dy > 0.f && dy * dy > m2))
                return false;
        }
    }
    return !(m_minPickDistance != 0.f && d2 < m_minPickDistance * m_minPickDistance);
}

// Distance is checked first, then one of two view tests: the vision cone when its angle is set,
// otherwise where the bounding box lands on the screen. Unlike inReach, the distance is to the
// object itself and always straight.
bool ObjectPickedCondition::viewTest(SceneObject* object) const
{
    PlayerObject* player = getPlayerObject();
    if (!player || !object)
        return false;
    const vector3df v = player->getEyePosition();
    vector3df p = object->getAbsolutePosition();
    // These objects are judged by their top position instead of their origin, for the distance and
    // the cone alike; the screen test uses the bounding box regardless.
    if (isTypeDerived(object->getTypeId(), SOT_BLORVIN))
        if (auto* character = dynamic_cast<CharacterObject*>(object))
            p = character->getTopPosition();
    const f32 d2 = v.getDistanceFromSQ(p);
    if (m_maxPickDistance != 0.f && d2 > m_maxPickDistance * m_maxPickDistance)
        return false;
    if (m_minPickDistance != 0.f && d2 < m_minPickDistance * m_minPickDistance)
        return false;

    // The angle is measured from the camera's forward axis to one side, so a setting of 45 accepts
    // a cone 90 degrees wide.
    if (m_visionConeAngle != 0.f) {
        const CameraManager* cameras = CameraManager::forPlayer(0);
        if (!cameras)
            return false;
        const vector3df f = cameras->getForward();
        const vector3df d = unit(p - v);
        if (m_visionConeAngleY == 0.f)
            return angleDegrees(f, d) < m_visionConeAngle;
        const vector3df r = cameras->getRight();
        const vector3df u = cameras->getUpVector();
        // Removing the part along the camera's right leaves only the vertical deviation, and
        // removing the part along up leaves only the horizontal one, so each gets its own limit.
        // Looking along Z at a direction of (0.6, 0, 0.8), the vertical angle is 0 and the
        // horizontal one about 37 degrees.
        const vector3df dv = unit(d - r * d.dotProduct(r));
        const vector3df dh = unit(d - u * d.dotProduct(u));
        const vector3df fh = unit(f - u * f.dotProduct(u));
        return angleDegrees(fh, dh) < m_visionConeAngle && angleDegrees(f, dv) < m_visionConeAngleY;
    }

    // On screen: a corner in the central half of the screen, or most of the box in view.
    scene::ISceneManager* manager = object->getSceneManager();
    scene::ICameraSceneNode* camera = manager ? manager->getActiveCamera() : nullptr;
    scene::ISceneCollisionManager* collision = manager ? manager->getSceneCollisionManager() : nullptr;
    if (!camera || !collision || !manager->getVideoDriver())
        return false;
    const core::dimension2du size = manager->getVideoDriver()->getCurrentRenderTargetSize();
    const s32 w = static_cast<s32>(size.Width), h = static_cast<s32>(size.Height);
    vector3df corners[8];
    object->getTransformedBoundingBox().getEdges(corners);
    s32 onScreen = 0;
    for (const vector3df& corner : corners) {
        const core::position2di s = collision->getScreenCoordinatesFrom3DPosition(corner, camera);
        // On a 1920 by 1080 target this is X from 480 to 1440 and Y from 270 to 810; a single
        // corner inside is enough.
        if (w / 2 - w / 4 <= s.X && s.X <= w / 2 + w / 4 && h / 2 - h / 4 <= s.Y && s.Y <= h / 2 + h / 4)
            return true;
        if (1 < s.X && s.X < w && 1 < s.Y && s.Y < h)
            ++onScreen;
    }
    // At least six of the eight box corners must lie on the screen when none of them is in the
    // central part.
    return onScreen > 5;
}

// Succeeds only when the object itself is what the ray reports, so another object reported in its
// place means failure. It also fails when the start object cannot be resolved.
bool ObjectPickedCondition::raycastTest(SceneObject* object)
{
    SceneObject* start = m_startObject.resolve(getOwner(), 0);
    if (!start || !object)
        return false;
    const vector3df from = start->getAbsolutePosition();
    vector3df a = from;
    vector3df b = object->getAbsolutePosition();
    if (m_minPickDistance != 0.f || m_maxPickDistance != 0.f) {
        const f32 d = (b - a).getLength();
        const vector3df n = unit(b - a);
        // The start moves forward only when the target is more than twice the minimum away, which
        // keeps it well short of the target. With a minimum of 1, a target at 5 is cast at from 1,
        // while one at 1.5 is cast at from the start object's own position.
        if (d > 2.f * m_minPickDistance)
            a += n * m_minPickDistance;
        if (m_maxPickDistance != 0.f && d > m_maxPickDistance)
            b = from + n * m_maxPickDistance;
    }
    if (aimsAtCenterOfMass(object->getTypeId()))
        b = static_cast<PhysicsObject*>(object)->getWorldCenterOfMass();
    PickRay ray;
    ray.start = a;
    // The ray runs on past the aim point by its own length, since a surface may lie behind the
    // object's origin: from 0 towards 10 it ends at 20.
    ray.end = b + (b - a);
    ray.require = m_raycastRequiredTags.hasText() ? &m_raycastRequiredTags : nullptr;
    // The start object does not hide what it looks at from inside its own body.
    ray.ignore = start;
    PickHit hit;
    return ray.cast(hit) && hit.object == object;
}

// Fires the trigger for one object and passes on fireTrigger's answer; update stops at once on
// false. With no trigger there is nothing to fire, and true lets the loop go on.
bool ObjectPickedCondition::fireFor(SceneObject* object)
{
    TriggerObject* trigger = getTrigger();
    if (!trigger)
        return true;
    TriggerEventInfo event(object);
    if (PhysicsObject* body = asPhysics(object)) {
        // A dynamic body's position is read from the physics actor's pose, other bodies' from the
        // scene node. For an object that is not physical the event keeps the position it was
        // constructed with.
        if (const px::PxRigidDynamic* dynamic = body->getRigidDynamic())
            event.position = convertVec3(dynamic->getGlobalPose().p);
        else
            event.position = body->getAbsolutePosition();
    }
    event.normal.set(0.f, 1.f, 0.f);
    event.delayTimer = -1.f;
    return fireTrigger(*trigger, event);
}

// Runs in a fixed order: collect matches, read the button, choose candidates, test each one,
// publish. m_met is written at the end, so scripts run by a firing still find the previous result
// in it.
void ObjectPickedCondition::update()
{
    SceneObject* owner = getOwner();
    m_objectIds.collectMatches(owner);
    m_excludedIds.collectMatches(owner);
    m_previousInteractDown = m_interactDown;

    InputActionMap* actions = playerZeroActions();
    bool pressed = false;
    if (m_interactRequired && actions) {
        m_interactDown = actions->isActionDown(m_actionIndex);
        pressed = actions->wasActionPressed(m_actionIndex);
    }
    NodePickObject* picker = activePicker();
    // Without a picker no action can be met, not even the view and ray tests, which do not ask it
    // anything themselves.
    if (!picker) {
        setTriggeringObject(nullptr);
        m_met = false;
        return;
    }

    bool met = false;
    // A copy by handle: a firing may run scripts that collect again, delete a candidate, or
    // update this condition again (which then copies into a list of its own).
    std::vector<SceneObjectHandle> nestedCandidates;
    const bool nested = m_candidatesInUse;
    std::vector<SceneObjectHandle>& candidates = nested ? nestedCandidates : m_candidates;
    candidates.clear();
    if (!m_objectIds.hasText()) {
        // The object under the picker; once the aim has left everything, the one the leniency
        // still holds, or the leniency would never outlast the aim.
        SceneObject* hovered = picker->getHoveredObject();
        if (!hovered && m_pickAction == PA_IS_PICKED && m_leniencyDuration != 0.f)
            hovered = m_heldObject.get();
        if (hovered)
            candidates.emplace_back(hovered);
        // With no ids given, "Is Dropped" holds even when nothing is under the picker.
        met = m_pickAction == PA_IS_DROPPED;
    } else {
        for (SceneObject* match : m_objectIds.getMatches())
            candidates.emplace_back(match);
    }
    m_candidatesInUse = true;

    TriggerObject* trigger = getTrigger();
    const f32 frameTime = runState().getDeltaTime();
    for (const SceneObjectHandle& handle : candidates) {
        // The handle, visibility, exclusions and tags are looked at when the candidate's turn
        // comes, because a firing for an earlier one may have changed them.
        SceneObject* o = handle.get();
        if (!o || !o->isVisible() || contains(m_excludedIds.getMatches(), o)
            || (trigger && !trigger->passesRequiredTags(o)))
            continue;
        PhysicsObject* s = asPhysics(o);
        const bool picked = picker->isPicked(s, false);
        bool hit = false;
        switch (m_pickAction) {
        // With interaction required, the press must come in this update while the object is
        // picked; otherwise the picker's own moment of picking counts.
        case PA_ON_PICKED: hit = m_interactRequired ? pressed && picked : picker->wasJustPicked(s, false); break;
        case PA_IS_PICKED:
            if (m_interactRequired) {
                hit = m_interactDown && picked;
            } else if (picked) {
                hit = true;
                // Only this branch, without an interaction, records the held object, so the
                // leniency below has nothing new to hold when a button is required.
                m_heldObject.set(s);
            }
            break;
        case PA_ON_DROPPED: hit = picker->wasJustReleased(s, false); break;
        case PA_IS_DROPPED: hit = picker->isNotPicked(s, false); break;
        case PA_IS_IN_VIEW: hit = viewTest(o); break;
        case PA_IS_IN_RAYCAST: hit = raycastTest(o); break;
        default: break;
        }

        s32 cursor = kCursorNone;
        if (m_interactRequired && picked && (m_pickAction == PA_ON_PICKED || m_pickAction == PA_IS_PICKED))
            cursor = m_cursorKind;

        // The leniency keeps the held object picked a while after the aim leaves it; its clock
        // runs once per update, on that object alone.
        if (m_leniencyDuration != 0.f && m_pickAction == PA_IS_PICKED && s && s == m_heldObject.get()) {
            if (m_leniencyTime < m_leniencyDuration) {
                m_leniencyTime += frameTime;
                hit = true;
            } else {
                // The hit stays as the switch left it: an object still under the aim remains
                // picked and is held anew next update, while one the aim has left is dropped now.
                m_heldObject.reset();
                m_leniencyTime = 0.f;
            }
        }

        // The view test has already applied its own distance limits, and objects that are not
        // physical are exempt from the reach.
        const bool inRange = m_pickAction == PA_IS_IN_VIEW || !s || inReach(*picker);
        if (cursor > kCursorNoChange && actions && !actions->isActionEnabled(kInteractAction))
            cursor = kCursorPlain;
        // With interaction required this also runs without a hit, so the cursor already turns
        // plain when the player aims from too far away, before any button is pressed.
        if (!inRange && (m_interactRequired || hit)) {
            if (cursor > kCursorNoChange)
                cursor = kCursorPlain;
            hit = false;
        }
        if (cursor != kCursorNone && playerServices().requestCursor)
            playerServices().requestCursor(cursor);

        // Stays false when the HUD service is not installed, and then "On Picked" with interaction
        // required is not met.
        const bool interactionShown =
            playerServices().getHudCursorProgress && playerServices().getHudCursorProgress() != 0.f;
        if (hit && (m_pickAction != PA_ON_PICKED || !m_interactRequired || interactionShown)) {
            met = true;
            // Set before firing, so the trigger's scripts can see it. When several candidates hit,
            // the last one remains the triggering object.
            setTriggeringObject(s);
            if (m_applyEventPerObject && !fireFor(o))
                return;
        }
    }
    // Restores the value found on entry instead of clearing it: after a nested update the outer
    // loop is still walking m_candidates, and a further nested one must not refill it.
    m_candidatesInUse = nested;
    if (!met)
        setTriggeringObject(nullptr);
    m_met = met;
}

// Writes the settings that matter to the current pick action, so the action comes first and
// decides the rest; for example, the button and cursor settings are left out for view and ray
// tests.
void ObjectPickedCondition::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    Condition::serializeAttributes(out, options);
    const bool all = hasWriteFlag(options, io::EARWF_FOR_EDITOR);
    addObjectSet(out, "PhysicsObjectIDs", m_objectIds, m_excludedIds, m_applyEventPerObject);
    out->addEnum("PickAction", pickActionLiterals[m_pickAction], pickActionLiterals);
    const bool viewOrRay = m_pickAction == PA_IS_IN_VIEW || m_pickAction == PA_IS_IN_RAYCAST;
    if (!viewOrRay) {
        out->addBool("InteractRequired", m_interactRequired);
        if (m_interactRequired) {
            InputActionMap* actions = playerZeroActions();
            if (actions && actions->getActionCount() > 0) {
                core::array<core::stringc> names;
                for (s32 i = 0; i < actions->getActionCount(); ++i)
                    names.push_back(actions->getActionName(i));
                const s32 index = findNameIndexNoCase(m_playerActionName.c_str(), names);
                out->addEnum("PlayerActionName", index < 0 ? 0 : index, actions->getActionNames());
            } else {
                // Without an action map to list the names, the name itself is kept.
                out->addString("PlayerActionName", m_playerActionName.c_str());
            }
            // Kinds below the first style are written as "No Change" and kinds past the last as
            // "Grappler", so the index stays inside the list.
            const s32 style = std::clamp(m_cursorKind - 2, 0, kCursorStyleCount - 1);
            out->addEnum("CursorStyle", style, pickCursorStyleLiterals);
        }
    }
    if (m_pickAction == PA_IS_IN_VIEW) {
        out->addFloat("VisionConeAngle", m_visionConeAngle);
        out->addFloat("VisionConeAngleY", m_visionConeAngleY);
    }
    if (m_pickAction != PA_IS_IN_RAYCAST)
        out->addBool("UseThrowDistanceCylinder", m_useThrowDistanceCylinder);
    if (m_pickAction == PA_IS_PICKED)
        out->addFloat("LeniencyDuration", m_leniencyDuration);
    if (m_pickAction == PA_IS_IN_RAYCAST) {
        out->addString("StartObjectID", m_startObject.getText());
        // Empty tags are written only for the editor, which needs to show the field.
        if (m_raycastRequiredTags.hasText() || all)
            out->addString("RaycastRequiredTags", m_raycastRequiredTags.getText());
    }
}

// Turns a stored name into its list position plus the offset. The match is exact, including case;
// an absent attribute changes nothing, and an unknown name leaves the value alone and logs a
// warning.
void ObjectPickedCondition::readLiteral(io::IAttributes* in, const c8* name, const c8* const* literals, s32 offset,
                                        s32& value)
{
    if (!in->existsAttribute(name))
        return;
    const core::stringc text = in->getAttributeAsString(name);
    for (s32 i = 0; literals[i]; ++i)
        if (text == literals[i]) {
            value = i + offset;
            return;
        }
    core::stringc line("Warning: unknown \"");
    line += name;
    line += "\" \"";
    line += text;
    line += "\"; the old value stands.";
    logWithObject(line.c_str(), getOwner(), true, ELL_WARNING);
}

// Absent attributes mostly leave the current value in place, so reading over a configured
// condition changes only what is given; LeniencyDuration is the exception.
void ObjectPickedCondition::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    Condition::deserializeAttributes(in, options);
    readObjectSet(in, "PhysicsObjectIDs", m_objectIds, m_excludedIds, m_applyEventPerObject);
    readLiteral(in, "PickAction", pickActionLiterals, 0, m_pickAction);
    readLiteral(in, "CursorStyle", pickCursorStyleLiterals, 2, m_cursorKind);
    readBoolAttribute("UseThrowDistanceCylinder", in, m_useThrowDistanceCylinder);
    // The older name first, so that the current one wins.
    readBoolAttribute("SelectionRequired", in, m_interactRequired);
    readBoolAttribute("InteractRequired", in, m_interactRequired);
    readFiniteFloat(in, "VisionConeAngle", getOwner(), m_visionConeAngle);
    readFiniteFloat(in, "VisionConeAngleY", getOwner(), m_visionConeAngleY);
    if (in->existsAttribute("StartObjectID"))
        m_startObject.parse(in->getAttributeAsString("StartObjectID").c_str());
    if (in->existsAttribute("RaycastRequiredTags")) {
        m_raycastRequiredTags.setText(in->getAttributeAsString("RaycastRequiredTags").c_str());
        // Compiled straight after the text changes, because start compiles only the two id sets.
        m_raycastRequiredTags.compileFor(getOwner(), nullptr);
    }
    if (in->existsAttribute("PlayerActionName"))
        m_playerActionName = in->getAttributeAsString("PlayerActionName");
    InputActionMap* actions = playerZeroActions();
    // The name is turned into an index here and update uses only the index, so the name must be
    // read first. The index is -1 when there is no action map.
    m_actionIndex = actions ? actions->findAction(m_playerActionName.c_str()) : -1;
    // Has to follow the reading of both the style and the interaction flag: without interaction, a
    // style that was just read is discarded.
    if (!m_interactRequired)
        m_cursorKind = kCursorNoChange;
    if (in->existsAttribute("LeniencyDuration"))
        readFiniteFloat(in, "LeniencyDuration", getOwner(), m_leniencyDuration);
    else
        m_leniencyDuration = 0.f;
}

void registerPickedCondition()
{
    // The factory returns a bare new object, so whoever calls it takes over ownership.
    registerConditionType(CT_OBJECT_PICKED, [](SceneObject* o) -> Condition* { return new ObjectPickedCondition(o); });
}
