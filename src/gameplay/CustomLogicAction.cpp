/*
 * Runs one of a fixed set of special-purpose routines each time its trigger fires, chosen by
 * m_routine. execute() finds the context object, hands it to the routine that needs it and logs
 * the firing afterwards. Most routines finish at once; a fake collision is queued and delivered
 * later from the pre-tick event, to which the action stays subscribed while records wait. Routines
 * that change the save or the quests first ask refusesUserLevel(). The attribute methods read and
 * write just the settings of the chosen routine, and several routines share the same members.
 */
#include "gameplay/CustomLogicAction.h"

#include "characters/CharacterObject.h"
#include "core/Random.h"
#include "core/RunState.h"
#include "core/attributes/AttributeSet.h"
#include "core/log/Log.h"
#include "core/util/FileUtils.h"
#include "core/util/TransformUtils.h"
#include "gameplay/BlorvinObject.h"
#include "gameplay/PlayerObject.h"
#include "gameplay/PlayerServices.h"
#include "gameplay/QuestManager.h"
#include "levels/LevelInfo.h"
#include "levels/LevelManager.h"
#include "levels/LevelObjectRegistry.h"
#include "levels/SaveFile.h"
#include "levels/SaveManager.h"
#include "objects/NodePickObject.h"
#include "objects/PickRay.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsServices.h"
#include "scene/ClassObject.h"
#include "scene/NodeLabels.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectTypes.h"
#include "scene/SceneSearch.h"
#include "scene/Tags.h"
#include "scene/UserLevelPaths.h"
#include "scene/VariableObject.h"
#include "triggers/AttributeReading.h"
#include "triggers/Expression.h"
#include "triggers/TriggerEventInfo.h"
#include "triggers/TriggerEventObject.h"
#include "triggers/TriggerObject.h"
#include "triggers/ValueActions.h"
#include "visuals/DecalManager.h"
#include "visuals/DecalObject.h"
#include "visuals/GrassObject.h"

#include <IAttributes.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>
#include <matrix4.h>

#include <algorithm>
#include <cmath>

using namespace irr;

// Indexed by the routine number, both for the enum attribute and for the routine names in
// warnings, so the order must match the CL_ constants. The closing null ends the list for addEnum.
const c8* const customLogicLiterals[] = {"Suspend game saving.",
                                         "Store/Load game save.",
                                         "Apply lure flavor to traps.",
                                         "Stretch trigger between points.",
                                         "Force player to pickup item.",
                                         "Force player to select tool.",
                                         "Cast conal ray.",
                                         "Forward minimum until met timer on trigger.",
                                         "Spawn sauce decal.",
                                         "Fake collision event.",
                                         "Feed blorvin from save variable list.",
                                         "Respawn ClassObject",
                                         "Make active quests inactive.",
                                         "Transform bug ClassObject.",
                                         "Cycle donated barn munchkits.",
                                         "Find and set overworld variables from LevelInfo.",
                                         nullptr};

namespace {

// A fake collision hits harder than any touch threshold.
constexpr f32 kFakeImpactForce = 1000000.f;
// Goes into the fake contact's force vector as a straight upward push.
constexpr f32 kFakeImpulse = 1000.f;
// Upper limits that checkConeSettings() puts on the cone settings a level file asks for.
constexpr s32 kMaxSphereIntervals = 64;
constexpr f32 kMaxConeDegrees = 170.f;
// The second fake delivery comes this many ticks after the first.
constexpr s32 kSecondDeliveryDelay = 5;

// Null when there is no level manager; callers then do nothing.
SaveManager* currentSaves()
{
    LevelManager* levels = levelInfoManager();
    return levels ? levels->getSaveManager() : nullptr;
}

// The hook may be empty, so it is tested before the call; the result can be null as well.
QuestManager* currentQuests()
{
    const PlayerServices& services = playerServices();
    return services.getQuestManager ? services.getQuestManager() : nullptr;
}

// The object itself when it is a class instance, else the instance that encloses it.
ClassObject* classAtOrAbove(SceneObject* object)
{
    if (!object)
        return nullptr;
    if (auto* classObject = dynamic_cast<ClassObject*>(object))
        return classObject;
    return object->getEnclosingClassObject();
}

// The object a pick-up or tool routine acts on: the reference when it names something, else
// the event's triggering object.
SceneObject* referencedOrTriggering(SceneObject* context, ObjectReference& reference, const TriggerEventInfo& event)
{
    // A reference that is set but resolves to nothing gives null. It does not fall back to the
    // triggering object, which would make the routine act on something the level did not name.
    if (reference.isSet() && !reference.isNone())
        return context ? resolveObjectReference(context, reference, 0) : nullptr;
    return event.triggeringObject;
}

} // namespace

// The type index is the number under which registerCustomLogicAction() registers the class. The
// sauce source starts at the same fixed reference that spawnSauceDecal() insists on.
CustomLogicAction::CustomLogicAction(SceneObject* owner) : Action(owner)
{
    m_typeIndex = AT_CUSTOM_LOGIC;
    m_sauceSource.parse("7001");
}

// Leaves the pre-tick event, which would otherwise keep calling a deleted action if a fake
// collision was still waiting.
CustomLogicAction::~CustomLogicAction() { setTickHandler(false); }

void CustomLogicAction::execute(TriggerEventInfo& event)
{
    // Cleared first so that text from an earlier firing is not logged again; applyLureFlavor()
    // fills it when it picks a tag.
    m_firingLog = "";
    SceneObject* context = getContextObject(event);
    switch (m_routine) {
    case CL_SUSPEND_SAVING: suspendSaving(); break;
    case CL_STORE_LOAD_SAVE: storeOrLoadSave(); break;
    case CL_APPLY_LURE_FLAVOR: applyLureFlavor(context); break;
    case CL_STRETCH_TRIGGER: stretchTrigger(context); break;
    case CL_FORCE_PICKUP: forcePickup(context, event); break;
    case CL_FORCE_SELECT_TOOL: forceSelectTool(context, event); break;
    case CL_CAST_CONAL_RAY: castConalRay(context); break;
    case CL_FORWARD_TRIGGER_TIMER: forwardTriggerTimer(context); break;
    case CL_SPAWN_SAUCE_DECAL: spawnSauceDecal(); break;
    case CL_FAKE_COLLISION: fakeCollision(context); break;
    case CL_FEED_RESIDENT_FROM_SAVE: feedResidentFromSave(); break;
    case CL_RESPAWN_CLASS: respawnClass(context); break;
    case CL_RESET_ACTIVE_QUESTS: resetActiveQuests(); break;
    case CL_TRANSFORM_CREATURE_CLASS: transformClassObject(context); break;
    case CL_CYCLE_BARN_CREATURES: cycleBarnCreatures(); break;
    case CL_SET_OVERWORLD_VARIABLES: setOverworldVariables(); break;
    default: break;
    }
    // Logged after the routine has run, because the routine may have written the text.
    logExecution(m_firingLog.c_str(), nullptr);
}

// Answers true when the current level is user-made, and the caller then returns without touching
// the save or quests. The warning is given once per run of refusals: the flag stays set while user
// levels go on being refused, and a call made outside a user level clears it, so the next refusal
// warns again.
bool CustomLogicAction::refusesUserLevel(const c8* routine)
{
    LevelManager* levels = levelInfoManager();
    if (!levels || !levels->isUserLevel()) {
        m_userLevelWarned = false;
        return false;
    }
    if (!m_userLevelWarned)
        logFormat("Warning: \"%s\": a user-made level changes no save or quest; \"%s\" does nothing.",
                  getOwner() ? getSceneNodeLabel(getOwner(), false).c_str() : "Custom Logic", routine);
    m_userLevelWarned = true;
    return true;
}

// ---- save and quest routines ---------------------------------------------------------------------

void CustomLogicAction::suspendSaving()
{
    // True allows saving and false suspends it. m_flag also serves as the store or load switch of
    // storeOrLoadSave(); the chosen routine decides which meaning applies.
    if (SaveManager* saves = currentSaves())
        saves->setSavingAllowed(m_flag);
}

void CustomLogicAction::storeOrLoadSave()
{
    if (refusesUserLevel(customLogicLiterals[CL_STORE_LOAD_SAVE]))
        return;
    SaveManager* saves = currentSaves();
    if (!saves)
        return;
    // True stores the current state and false brings the stored state back.
    if (m_flag)
        saves->storeState();
    else
        saves->restoreState();
}

// Feeds the paths listed in the save to the resident one by one, then empties the list and queues
// a save, so that the same entries are not fed again at the next firing.
void CustomLogicAction::feedResidentFromSave()
{
    if (refusesUserLevel(customLogicLiterals[CL_FEED_RESIDENT_FROM_SAVE]))
        return;
    LevelManager* levels = levelInfoManager();
    SaveManager* saves = levels ? levels->getSaveManager() : nullptr;
    if (!saves)
        return;
    core::stringc list;
    saves->getStringAttribute(SC_Variables, "PurgeBoxList", nullptr, list);
    bool hadParts = false;
    s32 start = 0;
    const s32 length = static_cast<s32>(list.size());
    // Splits at commas and skips empty pieces. For "a,,b" the length is 4: the first pass takes
    // "a" (0 to 1), the second finds end equal to start at 2 and takes nothing, the third finds no
    // comma, ends at 4 and takes "b". An empty list makes one pass without a part.
    while (start <= length) {
        s32 end = list.findNext(',', static_cast<u32>(start));
        if (end < 0)
            end = length;
        if (end > start) {
            const core::stringc part = list.subString(static_cast<u32>(start), end - start);
            // Set before the path check, so a list holding nothing but refused paths is still
            // emptied below instead of being refused again at each firing.
            hadParts = true;
            logConcat("Processing purge box: ", part.c_str(), ELL_INFORMATION);
            // The save is the player's file: a part outside the content folders is refused.
            if (isAllowedContentPath(part.c_str(), "the save's \"PurgeBoxList\"", "PurgeBoxList")) {
                LevelObjectRegistry* registry = levels->getObjectRegistry();
                SceneObject* found = registry ? registry->findCharacterByName("Virna") : nullptr;
                if (auto* resident = dynamic_cast<BlorvinObject*>(found))
                    resident->transformWith(part.c_str());
            }
        }
        start = end + 1;
    }
    // Nothing was listed, so there is no change to save.
    if (!hadParts)
        return;
    saves->setStringAttribute(SC_Variables, "PurgeBoxList", nullptr, "");
    levels->queueSave();
    // The manager and its challenge hook are both optional.
    if (QuestManager* quests = currentQuests())
        if (quests->services().checkChallenges)
            quests->services().checkChallenges(2);
}

void CustomLogicAction::resetActiveQuests()
{
    if (refusesUserLevel(customLogicLiterals[CL_RESET_ACTIVE_QUESTS]))
        return;
    if (QuestManager* quests = currentQuests())
        quests->deactivateAllQuests();
}

// ---- player routines -----------------------------------------------------------------------------

void CustomLogicAction::forcePickup(SceneObject* context, const TriggerEventInfo& event)
{
    PlayerObject* player = runState().getPlayer(0);
    if (!player)
        return;
    // Accepts an object inside a class instance too: the player picks up the whole instance that
    // encloses it.
    if (ClassObject* item = classAtOrAbove(referencedOrTriggering(context, m_objectRef, event)))
        player->pickUp(item);
}

void CustomLogicAction::forceSelectTool(SceneObject* context, const TriggerEventInfo& event)
{
    PlayerObject* player = runState().getPlayer(0);
    if (!player)
        return;
    // A tool path wins over the reference. The reference, or the triggering object in its place,
    // is used only when the path is empty.
    if (!m_toolClassPath.empty()) {
        player->equipToolByName(m_toolClassPath.c_str());
        return;
    }
    // Unlike forcePickup(), this passes a null result on to the player.
    player->equipTool(classAtOrAbove(referencedOrTriggering(context, m_objectRef, event)));
}

// ---- object routines -----------------------------------------------------------------------------

void CustomLogicAction::forwardTriggerTimer(SceneObject* context)
{
    if (!context)
        return;
    // The search is restricted to SOT_TRIGGER, which the static cast relies on.
    if (auto* trigger = static_cast<TriggerObject*>(resolveObjectReference(context, m_triggerRef, SOT_TRIGGER)))
        trigger->advanceTimers(m_timeToAdd);
}

void CustomLogicAction::respawnClass(SceneObject* context)
{
    if (!context)
        return;
    auto* classObject = dynamic_cast<ClassObject*>(resolveObjectReference(context, m_classRef, SOT_CLASS));
    if (!classObject)
        return;
    // Visibility, the shown state and collision are separate switches, so all three are turned
    // back on before the class is loaded; leaving one out could bring the object back unseen or
    // without collision.
    classObject->setVisible(true);
    classObject->setClassShown(true);
    classObject->setClassCollision(true);
    classObject->loadClass();
}

// Runs the change-variable actions found under the level info node that refer to the overworld
// class instance. The events are gathered first, then the instance is found by its file name, its
// objects are registered, and finally the matching actions are executed.
void CustomLogicAction::setOverworldVariables()
{
    scene::ISceneManager* manager = getSceneManager();
    if (!manager)
        return;
    scene::ISceneNode* info = findSceneNodeByType(manager->getRootSceneNode(), SOT_LEVEL_INFO);
    if (!info)
        return;
    SceneNodeArray events;
    collectSceneNodesOfType(SOT_TRIGGER_EVENT, events, info);
    SceneNodeArray classes;
    collectSceneNodesOfType(SOT_CLASS, classes, manager->getRootSceneNode());
    ClassObject* overworld = nullptr;
    // Stops at the first match.
    for (u32 i = 0; i < classes.size() && !overworld; ++i) {
        auto* candidate = dynamic_cast<ClassObject*>(classes[i]);
        // The missing first letter lets the search match the name with a capital or a small "o";
        // the dot ties the match to the end of the base name.
        if (candidate && candidate->getFileName().find("verworld.") >= 0)
            overworld = candidate;
    }
    if (!overworld)
        return;
    // The text that a reference through the instance starts with: an instance with ID 42 gives
    // "42.".
    core::stringc key;
    key += overworld->getID();
    key += ".";
    // Registration comes before the actions below, because their references go through this
    // instance's ID to the objects inside it.
    if (LevelManager* levels = levelInfoManager()) {
        levels->registerObjectTree(overworld, true);
        levels->registerObjectIdsRecursive(overworld);
    }
    overworld->rebuildRegistry();
    for (u32 i = 0; i < events.size(); ++i) {
        auto* eventObject = static_cast<TriggerEventObject*>(events[i]);
        Action* action = eventObject->getAction();
        if (!action || action->getTypeIndex() != AT_CHANGE_VARIABLE)
            continue;
        // An action placed directly under a conditional trigger is left out, as running it here
        // would go around that trigger's condition.
        scene::ISceneNode* parent = eventObject->getParent();
        if (parent && static_cast<s32>(parent->getType()) == SOT_CONDITIONAL_TRIGGER)
            continue;
        auto* change = dynamic_cast<ChangeVariableAction*>(action);
        // Only actions whose object text mentions the instance are run; other variable changes
        // under the level info are left to their own triggers.
        if (!change || core::stringc(change->getObjectIdsText()).find(key.c_str()) < 0)
            continue;
        // Each action gets a fresh event, so nothing one of them leaves in it can reach the next.
        TriggerEventInfo fresh(nullptr);
        action->execute(fresh);
    }
}

// ---- world routines ------------------------------------------------------------------------------

void CustomLogicAction::applyLureFlavor(SceneObject* context)
{
    // Finds which tag of m_lureTagList is carried by the most objects in the list variable, then
    // puts that tag on the target objects. The steps are splitting the list, counting, breaking a
    // tie, and tagging.
    std::vector<SceneObject*> targets;
    collectExpressionMatches(context ? context : getOwner(), m_tagTargets.c_str(), targets);
    if (!context)
        return;
    auto* variable = static_cast<VariableObject*>(resolveObjectReference(context, m_lureVariable, SOT_VARIABLE));
    if (!variable)
        return;

    // Changes the stored list itself, so a later save of the attributes writes it without blanks.
    // "Sweet, Sour" becomes "Sweet,Sour"; a blank inside a name goes as well.
    m_lureTagList.remove(' ');
    m_lureTagList.remove('\t');
    std::vector<core::stringc> names;
    s32 start = 0;
    const s32 length = static_cast<s32>(m_lureTagList.size());
    while (start <= length) {
        s32 end = m_lureTagList.findNext(',', static_cast<u32>(start));
        if (end < 0)
            end = length;
        // Empty pieces, as left by a doubled or trailing comma, add no name.
        if (end > start)
            names.push_back(m_lureTagList.subString(static_cast<u32>(start), end - start));
        start = end + 1;
    }
    const std::vector<s32> ids = parseTagList(m_lureTagList.c_str(), false);
    // names[i] and ids[i] are used as the same tag below, so the split above and parseTagList must
    // give the same tags in the same order. The smaller size keeps both lists within bounds.
    const std::size_t candidates = std::min(names.size(), ids.size());
    if (candidates == 0)
        return;

    // One count per candidate. An object with several of the tags counts for each: objects tagged
    // Sweet, Sweet and Sour, and Sour give 2 for both, which is a tie.
    std::vector<s32> counts(candidates, 0);
    // The list is brought up to date first, so that the count covers what the variable refers to
    // now.
    variable->refreshObjectList();
    for (SceneObject* object : variable->getObjectList()) {
        if (!object)
            continue;
        for (std::size_t i = 0; i < candidates; ++i)
            if (object->hasTag(ids[i]))
                ++counts[i];
    }
    std::size_t best = 0;
    // The strict comparison keeps the earliest of equal counts; ties are dealt with separately
    // below.
    for (std::size_t i = 1; i < candidates; ++i)
        if (counts[i] > counts[best])
            best = i;
    // No object carries a candidate tag, so there is no flavor to apply.
    if (counts[best] < 1)
        return;

    // Holds at least the best candidate itself, so two or more entries mean a real tie.
    std::vector<std::size_t> tied;
    for (std::size_t i = 0; i < candidates; ++i)
        if (counts[i] == counts[best])
            tied.push_back(i);
    bool tie = false;
    std::size_t chosen = best;
    if (tied.size() >= 2) {
        // A float in [0, 1) from the generator's low 23 bits.
        const f32 unit = static_cast<f32>(randomNext() & 0x7FFFFFu) / 8388608.f;
        // Scales the random number to an index: with three tied and 0.5 drawn, 1.5 is cut to index
        // 1. The min keeps the index within the list whatever the rounding.
        const std::size_t pick =
            std::min(static_cast<std::size_t>(static_cast<f32>(tied.size()) * unit), tied.size() - 1);
        chosen = tied[pick];
        tie = true;
    }
    core::stringc tagName = names[chosen];
    s32 tagId = ids[chosen];
    // On a tie this replaces the drawn tag altogether, though the draw has still used up a random
    // number.
    if (tie && m_useStinkyTag) {
        tagName = "Stinky";
        tagId = getTagId("Stinky");
    }
    m_firingLog = "Applied tag: ";
    m_firingLog += tagName;
    for (SceneObject* target : targets) {
        // A target that already has the tag is skipped, so repeated firings do not pile up copies
        // of it.
        if (!target || target->hasTag(tagId))
            continue;
        // The new tag goes in front and the old ones are kept: "Sweet" on an object tagged "Trap"
        // gives "Sweet,Trap".
        core::stringc text = tagName;
        text += ",";
        text += target->getTags();
        target->setTags(text.c_str());
    }
}

void CustomLogicAction::stretchTrigger(SceneObject* context)
{
    // Lays the trigger's X axis along the line from the first point to the second, sets its X
    // scale to their distance and centres it between them. For points at (0, 0, 0) and (10, 0, 0)
    // the X scale becomes 10, the position (5, 0, 0) and the rotation zero.
    if (!context)
        return;
    SceneObject* first = resolveObjectReference(context, m_point1, 0);
    SceneObject* second = resolveObjectReference(context, m_point2, 0);
    auto* trigger = static_cast<TriggerObject*>(resolveObjectReference(context, m_triggerRef, SOT_TRIGGER));
    if (!first || !second || !trigger)
        return;
    // Taken by value: it must keep the old transform for the comparison at the end, after the
    // trigger has moved.
    const core::matrix4 before = trigger->getAbsoluteTransformation();
    // Absolute positions are cached by the scene graph and may lag behind a move made this frame,
    // so both are refreshed before being read.
    updateAbsolutePositionTree(first);
    updateAbsolutePositionTree(second);
    const core::vector3df a = first->getAbsolutePosition();
    const core::vector3df b = second->getAbsolutePosition();
    const core::vector3df span = b - a;
    const f32 distance = span.getLength();
    // Two points in one place give no direction and no length: the trigger stays as it is.
    if (!(distance > 0.f) || !std::isfinite(distance))
        return;
    const core::vector3df axisX = span / distance;
    const core::vector3df up(0.f, 1.f, 0.f);
    core::vector3df axisZ = axisX.crossProduct(up);
    // One point straight above the other: the cross product with up has no length, so the
    // trigger keeps its rotation and only stretches and moves.
    const bool keepRotation = axisZ.getLengthSQ() < 1e-12f;
    // The three axes are built at right angles to each other. X follows the span, Z is X crossed
    // with up and so stays level, and Y is Z crossed with X. For X = (1, 0, 0) this gives Z = (0,
    // 0, 1) and Y = (0, 1, 0), which is no rotation.
    core::vector3df rotation;
    if (!keepRotation) {
        axisZ.normalize();
        const core::vector3df axisY = axisZ.crossProduct(axisX).normalize();
        // The axes fill elements 0 to 2, 4 to 6 and 8 to 10; the rest keep the identity values the
        // matrix starts with.
        core::matrix4 basis;
        basis[0] = axisX.X;
        basis[1] = axisX.Y;
        basis[2] = axisX.Z;
        basis[4] = axisY.X;
        basis[5] = axisY.Y;
        basis[6] = axisY.Z;
        basis[8] = axisZ.X;
        basis[9] = axisZ.Y;
        basis[10] = axisZ.Z;
        rotation = basis.getRotationDegrees();
    }
    // Height and depth keep their scale; only the length follows the points.
    const core::vector3df scale = trigger->getScale();
    trigger->setScale(core::vector3df(distance, scale.Y, scale.Z));
    trigger->setWorldPosition((a + b) * 0.5f);
    updateAbsolutePositionTree(trigger);
    if (!keepRotation) {
        trigger->setWorldRotation(rotation);
        updateAbsolutePositionTree(trigger);
    }
    // The matrices are compared exactly, and the shape is rebuilt and the trigger reset only if
    // something moved. Without the test, firing again with the points at rest would reset the
    // trigger each time.
    const core::matrix4& after = trigger->getAbsoluteTransformation();
    bool changed = false;
    for (u32 i = 0; i < 16 && !changed; ++i)
        changed = after[i] != before[i];
    if (changed) {
        trigger->rebuildShape();
        trigger->resetTrigger(false);
    }
}

void CustomLogicAction::castConalRay(SceneObject* context)
{
    // Casts from the node picker's current ray but with this action's own length. It stores the
    // object hit in a variable and moves a chosen object to the hit; either of the two may be left
    // unset.
    NodePickObject* picker = NodePickObject::current();
    if (!picker || !context)
        return;
    const core::vector3df start = picker->getRayStart();
    core::vector3df direction = picker->getRayEnd() - start;
    // A ray of no length stays a zero vector, and the end then falls on the start.
    if (direction.getLengthSQ() > 0.f)
        direction.normalize();
    const core::vector3df end = start + direction * m_raycastDistance;

    // ConeDistanceCap becomes the step length and SphereIntervals the ray count. The ray keeps
    // pointers to the cone and the expression, so both must live until castCone() has returned.
    PickConeParameters cone;
    cone.spreadDegrees = m_coneDegrees;
    cone.stepLength = m_coneDistanceCap;
    cone.rayCount = m_sphereIntervals;
    Expression exclude;
    exclude.setText("!HookIgnore");
    exclude.compile();
    PickRay ray;
    ray.start = start;
    ray.end = end;
    ray.cone = &cone;
    ray.exclude = &exclude;
    PickHit hit;
    // A miss is reduced to one form, no object and a zero position, which the steps below test
    // for.
    if (!ray.castCone(hit)) {
        hit.object = nullptr;
        hit.position = core::vector3df(0.f, 0.f, 0.f);
    }

    // Written on a miss too, with null, so the variable does not go on naming an earlier hit.
    if (auto* store = static_cast<VariableObject*>(resolveObjectReference(context, m_hitStoreVariable, SOT_VARIABLE)))
        store->setObjectValue(hit.object);
    SceneObject* target = resolveObjectReference(context, m_moveToHit, 0);
    if (!target)
        return;

    // A zero position stands for a miss, and the object is then moved to the far end of the ray.
    core::vector3df place = hit.position;
    if (place == core::vector3df(0.f, 0.f, 0.f))
        place = end;
    auto* physics = dynamic_cast<PhysicsObject*>(hit.object);
    scene::ISceneNode* mesh = physics ? physics->getMeshNode() : nullptr;
    // For a hookable object, or a character not tagged "HookIgnore", the target snaps to the
    // centre of its mesh instead of the point touched, provided that centre lies within the cone.
    // Otherwise the point of contact stands.
    if (mesh) {
        const bool hookable = physics->hasTag(getTagId("Hookable"));
        const bool character = dynamic_cast<CharacterObject*>(physics) && !physics->hasTag(getTagId("HookIgnore"));
        if (hookable || character) {
            const core::vector3df centre = mesh->getTransformedBoundingBox().getCenter();
            if (isWithinAimCone(start, direction, centre, m_coneDegrees))
                place = centre;
        }
    }
    target->setWorldPosition(place);
    updateAbsolutePositionTree(target);
}

// Measures the angle between the aim and the direction to the point, so coneDegrees counts from
// the axis to the edge and not across the whole cone. A point 10 ahead and 10 to the side lies at
// 45 degrees: inside a cone of 50, outside one of 40. The aim must have unit length or be zero. A
// point on the start itself has no direction, and its dot product of 0 reads as about 90 degrees.
bool CustomLogicAction::isWithinAimCone(const core::vector3df& start, const core::vector3df& aim,
                                        const core::vector3df& point, f32 coneDegrees)
{
    core::vector3df toPoint = point - start;
    if (toPoint.getLengthSQ() > 0.f)
        toPoint.normalize();
    // Rounding can push the dot product of two unit vectors past 1, where acos has no value.
    const f64 cosine = std::clamp<f64>(aim.dotProduct(toPoint), -1.0, 1.0);
    // acos answers in radians; the factor is 180 divided by pi.
    return std::acos(cosine) * 57.295776 <= coneDegrees;
}

void CustomLogicAction::spawnSauceDecal()
{
    // References resolve from the owner here, not from the firing's context object.
    SceneObject* owner = getOwner();
    if (!owner)
        return;
    // Puts the fixed source back if the reference has come to hold other text.
    if (!m_sauceSource.isSet() || core::stringc(m_sauceSource.getText()) != "7001")
        m_sauceSource.parse("7001");
    auto* source = dynamic_cast<PhysicsObject*>(resolveObjectReference(owner, m_sauceSource, SOT_PHYSICS));
    // Sauce in water leaves no splat.
    if (!source || source->hasTag(getTagId("InWater")))
        return;

    // The sauce's class may tint the splat and tag it.
    core::stringc tags = "Decal, ";
    video::SColorf colour(1.f, 1.f, 1.f, 1.f);
    SceneObject* sauceClass = source->getEnclosingClass();
    // The definition is asked for only when the source sits inside a class; otherwise the splat
    // stays white with the plain tag.
    if (io::IAttributes* definition = sauceClass ? source->getDefinitionAttributes() : nullptr) {
        if (definition->existsAttribute("Color"))
            colour = definition->getAttributeAsColorf("Color");
        // A SplatTag of "Sticky" makes the full text "Decal, Sticky".
        if (definition->existsAttribute("SplatTag"))
            tags += definition->getAttributeAsString("SplatTag");
    }

    const CollisionInfo& contact = source->getLastContact();
    core::vector3df normal = contact.normal;
    if (normal.getLengthSQ() > 0.f)
        normal.normalize();
    // Lifted 0.1 off the surface along its normal, so that the splat does not start exactly in the
    // plane it lands on.
    core::vector3df position = contact.position + normal * 0.1f;
    auto* target = dynamic_cast<PhysicsObject*>(source->getLastContactObject());
    const f32 rotation = randomFloatBetween(0.f, 360.f);
    // X is the lower and Y the upper end of the size range; the one size serves for all three
    // dimensions.
    const f32 size = randomFloatBetween(m_decalSizeRange.X, m_decalSizeRange.Y);
    if (auto* player = dynamic_cast<PlayerObject*>(target)) {
        // On the player the splat lands on the ground just ahead.
        core::vector3df forward = player->getForwardDirection();
        if (forward.getLengthSQ() > 0.f)
            forward.normalize();
        // Facing (0, 0, 1) gives an offset of (0, 0.05, 2). The normal is set straight up to
        // match, replacing that of the contact with the player's body.
        position = player->getPosition() + core::vector3df(2.f * forward.X, 0.05f + 2.f * forward.Y, 2.f * forward.Z);
        normal.set(0.f, 1.f, 0.f);
    }
    // Clamping comes first because a value above 1 would spill into the neighbouring channel once
    // shifted. The product is cut, not rounded: 0.5 gives 127, so opaque half red packs to
    // 0xFF7F0000.
    auto channel = [](f32 value) { return static_cast<u32>(std::clamp(value, 0.f, 1.f) * 255.f); };
    const u32 argb = channel(colour.a) << 24 | channel(colour.r) << 16 | channel(colour.g) << 8 | channel(colour.b);

    DecalManager* decals = decalManager();
    if (!decals)
        return;
    scene::ISceneManager* manager = owner->getSceneManager();
    video::IVideoDriver* driver = manager ? manager->getVideoDriver() : nullptr;
    video::ITexture* normalMap = driver ? driver->getTexture(kSauceSplatNormalTexture) : nullptr;
    // Read from the object hit, and applied to the riding splat as well as the first.
    const bool cutout = target && target->getHasTransparency();
    // The setup both splats share. It captures the local variables by reference, so it may be used
    // only within this call.
    auto finish = [&](DecalObject* decal) {
        // An ID is given only when the decal does not already have one in the spawned range.
        if (LevelManager* levels = levelInfoManager(); levels && decal->getID() < kSpawnedDecalFirstId)
            levels->addSpawnedObject(decal, kSpawnedDecalFirstId);
        decal->getMaterial(0).TextureLayer[1].Texture = normalMap;
        decal->setTags(tags.c_str());
        decal->updateAbsolutePosition();
        decal->setLinkedNode(sauceClass);
        if (cutout)
            decal->setCutout(true);
    };

    DecalObject* splat = decals->addDecal(kSauceSplatTexture, position, argb, core::vector3df(size, size, size), normal,
                                          rotation, nullptr, m_decalDuration, 0.f, true, false);
    if (!splat)
        return;
    finish(splat);
    SceneNodeArray grass;
    collectSceneNodesOfType(SOT_GRASS, grass, manager->getRootSceneNode());
    // Grass near the splat takes its colour over a quarter of the size; the field also receives
    // the decal the colour belongs to.
    for (u32 i = 0; i < grass.size(); ++i)
        if (SceneObject* field = sceneObjectCast(grass[i], SOT_GRASS))
            static_cast<GrassObject*>(field)->addColourSplat(position, argb, size * 0.25f, splat);

    // A moving object the sauce hit takes a splat of its own that rides along with it.
    if (!target || target->getPhysicsState() == PS_STATIC || !target->isDecalReceiver()
        || target->getSkinningJointCount() > 0)
        return;
    // The static selector is switched off only while the riding splat is projected. Nothing
    // between here and the call that turns it back on may return early, or later decals would be
    // cast without it.
    decals->useStaticSelector(false);
    target->setDecalReceiver(true);
    DecalObject* riding = decals->addDecal(kSauceSplatTexture, position, argb, core::vector3df(size, size, size),
                                           normal, rotation, nullptr, m_decalDuration, 0.f, true, false);
    if (riding) {
        finish(riding);
        // setParent keeps the relative transform, which would throw the splat to another place
        // under its new parent. The world transform is therefore taken before the change and put
        // back after it.
        const core::matrix4 world = riding->getAbsoluteTransformation();
        riding->setParent(target);
        setWorldTransform(riding, world);
        riding->updateAbsolutePosition();
    }
    target->setDecalReceiver(false);
    decals->useStaticSelector(true);
}

void CustomLogicAction::fakeCollision(SceneObject* context)
{
    if (!context)
        return;
    auto* first = dynamic_cast<PhysicsObject*>(resolveObjectReference(context, m_collision1, SOT_PHYSICS));
    auto* second = dynamic_cast<PhysicsObject*>(resolveObjectReference(context, m_collision2, SOT_PHYSICS));
    if (!first || !second)
        return;
    // Subscribes first, then queues two records. onPreTick() counts down before it tests: the
    // record at 0 drops to -1 and is delivered at the next pre-tick, while the one at 5 waits
    // through five more and goes out on the sixth.
    setTickHandler(true);
    for (s32 ticks : {0, kSecondDeliveryDelay}) {
        m_pendingCollisions.emplace_back();
        PendingCollision& record = m_pendingCollisions.back();
        // Held by handle, because either object may be deleted while the record waits.
        record.first.set(first);
        record.second.set(second);
        record.ticksLeft = ticks;
    }
}

// Does nothing when the state already matches, so firing twice does not subscribe twice and the
// destructor can call it at any time.
void CustomLogicAction::setTickHandler(bool on)
{
    if (on == m_tickHandlerRegistered)
        return;
    if (on)
        runState().preTick.addHandler(this, &CustomLogicAction::onPreTick);
    else
        runState().preTick.removeHandler(this, &CustomLogicAction::onPreTick);
    m_tickHandlerRegistered = on;
}

void CustomLogicAction::onPreTick()
{
    // Records that still wait are moved towards the front in their order; kept counts them, and
    // the rest of the vector is cut off at the end.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_pendingCollisions.size(); ++i) {
        PendingCollision& record = m_pendingCollisions[i];
        if (--record.ticksLeft >= 0) {
            if (kept != i)
                m_pendingCollisions[kept] = record;
            ++kept;
            continue;
        }
        // Either object may have gone while the record waited: then nothing is delivered.
        auto* first = dynamic_cast<PhysicsObject*>(record.first.get());
        auto* second = dynamic_cast<PhysicsObject*>(record.second.get());
        if (!first || !second)
            continue;
        // The contact is placed at the first object with a normal straight up, and both objects
        // receive the same data; the normal is not turned round for the second.
        CollisionInfo info;
        info.position = first->getAbsolutePosition();
        info.normal = core::vector3df(0.f, 1.f, 0.f);
        info.force = core::vector3df(0.f, kFakeImpulse, 0.f);
        info.strength = kFakeImpactForce;
        info.touching = true;
        first->dispatchContactEvent(second, info);
        // The first object's handling may have removed the second.
        if (auto* still = dynamic_cast<PhysicsObject*>(record.second.get()))
            if (SceneObject* firstStill = record.first.get())
                still->dispatchContactEvent(firstStill, info);
    }
    m_pendingCollisions.resize(kept);
    // With nothing waiting there is no need to be called each tick; the next fake collision
    // subscribes again.
    if (m_pendingCollisions.empty())
        setTickHandler(false);
}

// ---- attributes ----------------------------------------------------------------------------------

void CustomLogicAction::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    // The base class writes its part first, then the routine's name, then only the settings of
    // that routine. Values loaded for another routine are therefore not saved. Routines without
    // settings fall to the default case.
    Action::serializeAttributes(out, options);
    out->addEnum("CustomLogic", m_routine, customLogicLiterals);
    switch (m_routine) {
    case CL_SUSPEND_SAVING: out->addBool("SavingEnabled", m_flag); break;
    case CL_STORE_LOAD_SAVE: out->addBool("StoreSave", m_flag); break;
    case CL_APPLY_LURE_FLAVOR:
        addIdsText(out, "LureVariableListID", m_lureVariable.getText());
        out->addString("LureTagList", m_lureTagList.c_str());
        addExpressionText(out, "ApplyTagObjectIDs", m_tagTargets.c_str());
        out->addBool("UseStinkyTag", m_useStinkyTag);
        break;
    case CL_STRETCH_TRIGGER:
        addIdsText(out, "PointObjectID1", m_point1.getText());
        addIdsText(out, "PointObjectID2", m_point2.getText());
        addIdsText(out, "TriggerObjectID", m_triggerRef.getText());
        break;
    case CL_FORCE_PICKUP: addIdsText(out, "PickupObjectID", m_objectRef.getText()); break;
    case CL_FORCE_SELECT_TOOL:
        addIdsText(out, "ToolClassID", m_objectRef.getText());
        addPathText(out, "ToolClassPath", m_toolClassPath.c_str());
        break;
    case CL_CAST_CONAL_RAY:
        out->addFloat("RaycastDistance", m_raycastDistance);
        addIdsText(out, "HitStoreVarID", m_hitStoreVariable.getText());
        addIdsText(out, "MoveToHitID", m_moveToHit.getText());
        out->addFloat("ConeDegrees", m_coneDegrees);
        out->addFloat("ConeDistanceCap", m_coneDistanceCap);
        out->addInt("SphereIntervals", m_sphereIntervals);
        break;
    case CL_FORWARD_TRIGGER_TIMER:
        addIdsText(out, "TriggerObjectID", m_triggerRef.getText());
        out->addFloat("TimeToAdd", m_timeToAdd);
        break;
    case CL_SPAWN_SAUCE_DECAL:
        out->addFloat("DecalDuration", m_decalDuration);
        out->addVector2d("DecalSizeRange", m_decalSizeRange);
        break;
    case CL_FAKE_COLLISION:
        addIdsText(out, "CollisionObjectID1", m_collision1.getText());
        addIdsText(out, "CollisionObjectID2", m_collision2.getText());
        break;
    case CL_RESPAWN_CLASS: addIdsText(out, "ClassObjectID", m_classRef.getText()); break;
    case CL_TRANSFORM_CREATURE_CLASS:
        // The same attribute name maps to a different member here than under CL_RESPAWN_CLASS:
        // this one is an expression held as text, the other a single reference. The variable's
        // reference likewise borrows m_triggerRef. deserializeAttributes() must keep the same
        // pairing.
        addIdsText(out, "ClassObjectID", m_tagTargets.c_str());
        addIdsText(out, "DefNameVarObjID", m_triggerRef.getText());
        break;
    default: break;
    }
}

void CustomLogicAction::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    Action::deserializeAttributes(in, options);
    // Read before the switch, as the routine decides which attributes are looked for.
    readEnumLiteral(in, "CustomLogic", customLogicLiterals, m_routine);
    SceneObject* owner = getOwner();
    switch (m_routine) {
    case CL_SUSPEND_SAVING:
        // An absent attribute leaves the member as it was, here and in the tests like it below.
        if (in->existsAttribute("SavingEnabled"))
            m_flag = in->getAttributeAsBool("SavingEnabled");
        break;
    case CL_STORE_LOAD_SAVE:
        if (in->existsAttribute("StoreSave"))
            m_flag = in->getAttributeAsBool("StoreSave");
        break;
    case CL_APPLY_LURE_FLAVOR:
        readReference(in, "LureVariableListID", m_lureVariable);
        if (in->existsAttribute("LureTagList"))
            m_lureTagList = in->getAttributeAsString("LureTagList");
        if (in->existsAttribute("ApplyTagObjectIDs"))
            m_tagTargets = in->getAttributeAsString("ApplyTagObjectIDs");
        if (in->existsAttribute("UseStinkyTag"))
            m_useStinkyTag = in->getAttributeAsBool("UseStinkyTag");
        break;
    case CL_STRETCH_TRIGGER:
        readReference(in, "PointObjectID1", m_point1);
        readReference(in, "PointObjectID2", m_point2);
        readReference(in, "TriggerObjectID", m_triggerRef);
        break;
    case CL_FORCE_PICKUP: readReference(in, "PickupObjectID", m_objectRef); break;
    case CL_FORCE_SELECT_TOOL:
        readReference(in, "ToolClassID", m_objectRef);
        if (in->existsAttribute("ToolClassPath")) {
            m_toolClassPath = in->getAttributeAsString("ToolClassPath");
            const core::stringc label = owner ? getSceneNodeLabel(owner, false) : core::stringc("Custom Logic");
            // A refused path is emptied, and forceSelectTool() then goes by the reference instead.
            if (!isAllowedLevelPath(m_toolClassPath.c_str(), label.c_str(), "ToolClassPath"))
                m_toolClassPath = "";
        }
        break;
    case CL_CAST_CONAL_RAY:
        readFiniteFloat(in, "RaycastDistance", owner, m_raycastDistance);
        readFiniteFloat(in, "ConeDegrees", owner, m_coneDegrees);
        readFiniteFloat(in, "ConeDistanceCap", owner, m_coneDistanceCap);
        if (in->existsAttribute("SphereIntervals"))
            m_sphereIntervals = in->getAttributeAsInt("SphereIntervals");
        // Runs once all four numbers are in, so they are corrected together and reported in one
        // warning.
        checkConeSettings();
        readReference(in, "HitStoreVarID", m_hitStoreVariable);
        readReference(in, "MoveToHitID", m_moveToHit);
        break;
    case CL_FORWARD_TRIGGER_TIMER:
        readReference(in, "TriggerObjectID", m_triggerRef);
        readFiniteFloat(in, "TimeToAdd", owner, m_timeToAdd);
        break;
    case CL_SPAWN_SAUCE_DECAL:
        // Both names fill the same member. DecalDuration is read second so that it wins when both
        // are present, and it is the one name written back.
        readFiniteFloat(in, "DecalLength", owner, m_decalDuration);
        readFiniteFloat(in, "DecalDuration", owner, m_decalDuration);
        if (in->existsAttribute("DecalSizeRange")) {
            const core::vector2df range = in->getAttributeAsVector2d("DecalSizeRange");
            // A zero range keeps the default sizes.
            if (std::isfinite(range.X) && std::isfinite(range.Y) && range.X * range.X + range.Y * range.Y > 0.f)
                m_decalSizeRange = range;
        }
        break;
    case CL_FAKE_COLLISION:
        readReference(in, "CollisionObjectID1", m_collision1);
        readReference(in, "CollisionObjectID2", m_collision2);
        break;
    case CL_RESPAWN_CLASS: readReference(in, "ClassObjectID", m_classRef); break;
    case CL_TRANSFORM_CREATURE_CLASS:
        if (in->existsAttribute("ClassObjectID"))
            m_tagTargets = in->getAttributeAsString("ClassObjectID");
        readReference(in, "DefNameVarObjID", m_triggerRef);
        break;
    default: break;
    }
}

void CustomLogicAction::checkConeSettings()
{
    // Every sample step is a sphere sweep through the physics scene: a level may not ask for
    // an unbounded number of them, nor for a cone that opens backwards.
    const s32 intervals = std::clamp<s32>(m_sphereIntervals, 1, kMaxSphereIntervals);
    // A level asking for 500 intervals, 200 degrees and a distance of -5 ends up with 64, 170 and
    // 0. Intervals have a lower limit of 1, so at least one ray remains.
    const f32 degrees = std::clamp(m_coneDegrees, 0.f, kMaxConeDegrees);
    const f32 distance = std::max(m_raycastDistance, 0.f);
    const f32 cap = std::max(m_coneDistanceCap, 0.f);
    // Warns only when a value had to change; the message reports the corrected values, not those
    // asked for.
    if (intervals != m_sphereIntervals || degrees != m_coneDegrees || distance != m_raycastDistance
        || cap != m_coneDistanceCap) {
        SceneObject* owner = getOwner();
        logFormat("Warning: \"%s\": Custom Logic's cone settings were brought into range (SphereIntervals %d, "
                  "ConeDegrees %g, RaycastDistance %g, ConeDistanceCap %g).",
                  owner ? getSceneNodeLabel(owner, false).c_str() : "Custom Logic", intervals, degrees, distance, cap);
    }
    m_sphereIntervals = intervals;
    m_coneDegrees = degrees;
    m_raycastDistance = distance;
    m_coneDistanceCap = cap;
}

void registerCustomLogicAction()
{
    // Lets the action be created by its type number, with the owner passed on to the constructor.
    // It has to run before a level that uses this action is loaded.
    registerActionType(AT_CUSTOM_LOGIC, [](SceneObject* owner) -> Action* { return new CustomLogicAction(owner); });
}
