/*
 * Holds a block of character behaviour settings, reads and writes it as attributes, and applies it
 * to one character. Most fields have a value that means "leave the character as it is", and
 * reading maps unknown literals to it, so apply can push just the settings that were really given.
 * Attributes are read in a fixed order in which some later keys override earlier ones. The target
 * list has a set layout of listed targets, one empty slot and the player's selectors, which the
 * writer depends on to recognise the slot.
 */
#include "characters/BehaviorSettings.h"

#include "characters/CharacterBehaviorObject.h"
#include "characters/CharacterMotor.h"
#include "characters/CharacterObject.h"
#include "characters/CharacterStateMachine.h"
#include "characters/PlayerDistanceKeys.h"
#include "core/attributes/AttributeSet.h"
#include "core/util/FileUtils.h"
#include "scene/AttributeWriteFlags.h"
#include "scene/NodeLabels.h"
#include "scene/SceneLog.h"
#include "scene/VariableObject.h"
#include "sound/SoundObject.h"
#include "triggers/TriggerEventInfo.h"

#include <IAttributes.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace irr;

// A literal's index is what MeshControlled stores and what the writer uses to find the literal
// again, so the order must match the BMC values. The null ends the list.
const c8* const meshControlledLiterals[] = {"False", "True", "No Change", nullptr};

namespace {

// The first three are values of PathBehavior that decide which waypoint keys are written; the
// others are character state ids used by apply.
constexpr s32 kPathFlee = 7;
constexpr s32 kPathFleeToWaypoint = 9;
constexpr s32 kPathDirection = 11;
constexpr s32 kStatePlayerStopped = 11;
constexpr s32 kStateStopped = 1;
constexpr s32 kStateFirstNeverApplied = 10;

// Indexed by the BAS values for both reading and writing, so the order here must follow theirs.
const c8* const kAnimationKeys[BAS_COUNT] = {"WalkingAnimName", "StoppedAnimName",    "ReactingAnimName",
                                             "FlyingAnimName",  "StrafeLeftAnimName", "StrafeRightAnimName"};

// Unset vector parts hold -1. The callers test each part but pass the vector whole: a Jump of (-1,
// 5, -1) counts as set because of its Y.
bool differsFromUnset(f32 value) { return std::fabs(value + 1.0f) > 0.000001f; }

void addText(io::IAttributes* out, const c8* name, const c8* text, TextKind kind)
{
    // The program's own attribute set also records what kind of text this is; other
    // implementations get a plain string. A null text is written as an empty one in both cases.
    if (auto* own = dynamic_cast<AttributeSet*>(out))
        own->addText(name, text ? text : "", kind);
    else
        out->addString(name, text ? text : "");
}

// The selector's texts: the target text, the excluded-variable text and the tag filter.
void setSelectorText(TargetSelector& selector, const c8* text) { selector.setTargetText(text); }
core::stringc selectorText(const TargetSelector& selector) { return selector.getTargetText(); }
void setSelectorExcluded(TargetSelector& selector, const c8* text)
{
    // setText alone is not enough here: the expression is compiled right after each change of its
    // text.
    selector.excludedExpression.setText(text);
    selector.excludedExpression.compile();
}
const c8* selectorExcluded(const TargetSelector& selector) { return selector.excludedExpression.getText(); }
void setSelectorTagFilter(TargetSelector& selector, const c8* text) { selector.tagFilter.setText(text); }
const c8* selectorTagFilter(const TargetSelector& selector) { return selector.tagFilter.getText(); }

} // namespace

BehaviorSettings::BehaviorSettings(SceneObject* owner, CharacterBehaviorObject* behavior)
    : m_owner(owner), m_behavior(behavior)
{}

BehaviorSettings::~BehaviorSettings() = default;

SceneObject* BehaviorSettings::reportObject() const
{
    // Messages name the behaviour object when there is one, otherwise the owner. The result can be
    // null, as both may be missing.
    if (m_behavior)
        return m_behavior;
    return m_owner.get();
}

// ---- setters ---------------------------------------------------------------------------------

void BehaviorSettings::setRotationFacing(s32 facing)
{
    // An unknown literal reads as -1: like "No Change", it leaves the character's facing be.
    RotationFacing = facing < 0 || facing > FacingNoChange ? FacingNoChange : facing;
}

void BehaviorSettings::setLookDistanceText(const c8* text)
{
    const c8* t = text ? text : "";
    char* end = nullptr;
    // strtod gives 0 both for "0" and for a text that is no number, which is why the first
    // character is checked further down: "abc" clears the setting, "0" and "12.5" are stored as
    // text.
    const double value = std::strtod(t, &end);
    // Texts such as "inf" or "1e999" are numbers but not finite. They are reported and the
    // previous look distance stays.
    if (*t && end != t && !std::isfinite(value)) {
        acceptFiniteAttribute(reportObject(), "LookDistance", static_cast<f32>(value));
        return;
    }
    // A text that is no number means no change; "0" itself sets the look range to 0.
    if (value == 0.0 && t[0] != '0')
        LookDistance = "";
    else
        LookDistance = t;
}

// ---- applying --------------------------------------------------------------------------------

CharacterObject* BehaviorSettings::chooseTarget(const TriggerEventInfo& event, CharacterObject* character) const
{
    // The owner wins when it is itself a character, then the character passed in, and last the
    // object that set off the event. If none of them is a character the result is null and apply
    // does nothing.
    if (auto* owner = dynamic_cast<CharacterObject*>(m_owner.get()))
        return owner;
    if (character)
        return character;
    return dynamic_cast<CharacterObject*>(event.triggeringObject);
}

void BehaviorSettings::apply(const TriggerEventInfo& event, SceneObject* context, CharacterObject* character)
{
    CharacterObject* target = chooseTarget(event, character);
    if (!target)
        return;
    SceneObject* behavior = m_behavior;
    // 1.
    if (!AddTags.empty())
        target->addTags(AddTags.c_str());
    // Runs after the adding, so a tag named in both lists ends up removed.
    if (!RemoveTags.empty())
        target->removeTags(RemoveTags.c_str());
    // 2.
    if (MeshControlled == BMC_FALSE || MeshControlled == BMC_TRUE)
        target->setMeshControlled(MeshControlled == BMC_TRUE);
    // 3.
    if (DefaultBehaviorID.isSet())
        target->setDefaultBehavior(DefaultBehaviorID.getText());
    // 4.
    target->setNavMesh(NavMeshID.getText());
    // 5.
    if (PathBehavior >= 0 && PathBehavior < PathNoChange)
        target->setPathBehavior(PathBehavior);
    // 6.
    target->setTargetWaypoint(TargetWaypointID, StartAtClosestWaypoint);
    // 7.
    if (CharacterRotateSpeed != 0.0f)
        target->setRotateSpeed(CharacterRotateSpeed);
    // 8.
    VariableObject* speedVariable = nullptr;
    if (SpeedVariableID.isSet()) {
        ObjectReference reference(SpeedVariableID);
        // The search starts at the event's context object, then the behaviour object, then the
        // context passed in, whichever is found first to be non-null.
        scene::ISceneNode* from = event.contextObject ? event.contextObject : behavior;
        if (!from)
            from = context;
        // The variable itself, by its name or its id.
        auto find = [&reference](scene::ISceneNode* node) -> VariableObject* {
            if (!node)
                return nullptr;
            if (VariableObject* named = reference.findVariable(node))
                return named;
            // Anything else the id resolves to fails the cast and counts as no variable.
            return dynamic_cast<VariableObject*>(reference.resolve(node, SOT_VARIABLE));
        };
        speedVariable = find(from);
        // A second try from the caller's context, skipped when the first search already began
        // there.
        if (!speedVariable && from != context)
            speedVariable = find(context);
    }
    // A variable that is found beats CharacterSpeed, and its value is used even when it is 0. In
    // CharacterSpeed itself, 0 means no change.
    if (speedVariable)
        target->setWalkSpeed(speedVariable->getValue());
    else if (CharacterSpeed != 0.0f && CharacterSpeed != target->getWalkSpeed())
        target->setWalkSpeed(CharacterSpeed);
    // 9.
    if (CharacterAcceleration != 0.0f)
        target->setAcceleration(CharacterAcceleration);
    // 10. An empty list clears the character's selectors; a list without a usable selector
    // leaves them (the character decides which are usable).
    target->setTargets(targets.empty() ? nullptr : &targets);
    // 11.
    SceneObject* lookAt = nullptr;
    if (EyeLookatID.isSet()) {
        ObjectReference reference(EyeLookatID);
        // With neither a context object nor a behaviour object, or with no id set, the look-at
        // target passed on is null.
        scene::ISceneNode* from = event.contextObject ? event.contextObject : behavior;
        lookAt = from ? reference.resolve(from, 0) : nullptr;
    }
    target->setLookAtTarget(lookAt);
    // 12. Names the profile lacks (and empty ones) leave the character's as they are; a
    // changed name restarts the state that plays it.
    const bool restart = RandomizeStartFrame || ForceAnimationStart;
    // State ids paired by position with the first four animation names in the order of
    // kAnimationKeys: state 4, for instance, takes ReactingAnimName. The two strafe names go
    // through setMovementAnimation instead.
    const s32 kinds[4] = {0, 1, 4, 6};
    for (s32 i = 0; i < 4; ++i)
        target->setStateAnimation(kinds[i], animationNames[i].c_str(), restart);
    target->setMovementAnimation(1, animationNames[BAS_STRAFE_LEFT].c_str());
    target->setMovementAnimation(0, animationNames[BAS_STRAFE_RIGHT].c_str());
    // 13.
    if (ChangePlayerControlled) {
        target->setPlayerControlled(PlayerControlled);
        // The same state is entered now and made the default. Step 14 runs later, so a
        // CharacterState from 0 to 9 can still replace the state entered here.
        const s32 state = PlayerControlled ? kStatePlayerStopped : kStateStopped;
        target->changeState(state);
        target->setDefaultState(state);
    }
    // 14. The player's states and "Animation Only" are never entered from here.
    if (CharacterState >= 0 && CharacterState < kStateFirstNeverApplied
        && target->getMovementMachine().getCurrentState() != target->stateForId(CharacterState))
        target->changeState(CharacterState);
    // 15.
    if (MovementMode >= 0 && MovementMode < MovementNoChange)
        target->setMovementMode(MovementMode);
    // 16.
    target->setStopForPlayer(StopForPlayer);
    // 17.
    if (StoppingDistance >= 0.0f)
        target->setStoppingDistance(StoppingDistance);
    // 18.
    if (differsFromUnset(Jump.X) || differsFromUnset(Jump.Y) || differsFromUnset(Jump.Z))
        target->setJumpVector(Jump);
    // 19.
    if (CharacterHeight > 0.0f)
        target->setControllerHeight(CharacterHeight);
    // 20.
    if (differsFromUnset(TimeRange.X) || differsFromUnset(TimeRange.Y)) {
        // Starts from the character's present range so that each end can be changed alone: a
        // present range of (2, 6) and a TimeRange of (-1, 9) give (2, 9).
        core::vector2df range = target->getWanderTimeRange();
        if (TimeRange.X >= 0.0f)
            range.X = TimeRange.X;
        if (TimeRange.Y >= 0.0f)
            range.Y = TimeRange.Y;
        target->setWanderTimeRange(range);
    }
    // 21.
    if (differsFromUnset(MaxAngleChange.X) || differsFromUnset(MaxAngleChange.Y) || differsFromUnset(MaxAngleChange.Z))
        target->setMaxAngleChange(MaxAngleChange);
    // 22.
    if (!LookDistance.empty())
        target->setLookDistance(static_cast<f32>(std::strtod(LookDistance.c_str(), nullptr)));
    // 23.
    if (RotationFacing >= 0 && RotationFacing < FacingNoChange)
        target->setRotationFacing(RotationFacing);
    // 24.
    if (ClimbLimitAngle >= 0.0f)
        target->setClimbLimitAngle(ClimbLimitAngle);
    // 25.
    if (!SoundParameterName.empty() && !SoundParameterVariableID.empty()) {
        // Either sound may be missing or of another type; the cast to SoundObject skips it then.
        for (SceneObject* sound : {target->getReactionSound(), target->getVoiceSound()})
            if (auto* object = dynamic_cast<SoundObject*>(sound))
                object->setParameterFromVariable(SoundParameterName.c_str(), SoundParameterVariableID.c_str(), true);
    }
    // 26.
    target->setFootstepPoof(FootstepPoof);
}

// ---- reading ---------------------------------------------------------------------------------

s32 BehaviorSettings::readEnumeration(io::IAttributes* in, const c8* key, const c8* const* literals, s32 noChange) const
{
    const s32 value = in->getAttributeAsEnumeration(key, literals);
    // A negative index means the text matched no literal. That is logged as a warning and the
    // caller's fallback is returned, so a misspelt value cannot reach apply as an index.
    if (value >= 0)
        return value;
    core::stringc text("Warning: unknown value of ");
    text += key;
    text += " read as No Change on ";
    text += getSceneNodeLabel(reportObject(), true);
    logWithObject(text.c_str(), reportObject(), false, ELL_WARNING);
    return noChange;
}

bool BehaviorSettings::readFloat(io::IAttributes* in, const c8* key, f32& out) const
{
    // A missing key leaves the caller's variable untouched, so defaults and earlier values
    // survive. The readers below count on this.
    if (!in->existsAttribute(key))
        return false;
    const f32 value = in->getAttributeAsFloat(key);
    // A refused value also leaves the variable as it was.
    if (!acceptFiniteAttribute(reportObject(), key, value))
        return false;
    out = value;
    return true;
}

bool BehaviorSettings::readVector(io::IAttributes* in, const c8* key, core::vector3df& out) const
{
    if (!in->existsAttribute(key))
        return false;
    const core::vector3df value = in->getAttributeAsVector3d(key);
    // The vector is taken whole or not at all; one refused part does not leave a half-changed
    // value.
    if (!acceptFiniteAttribute(reportObject(), key, value))
        return false;
    out = value;
    return true;
}

void BehaviorSettings::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* /*options*/)
{
    // With no attributes nothing changes, and the target list is kept too. Otherwise a missing key
    // leaves its field alone, while the target list is rebuilt in full.
    if (!in)
        return;
    // 1.
    if (in->existsAttribute("CharacterState")) {
        const s32 state = in->getAttributeAsEnumeration("CharacterState", characterStateLiterals);
        if (state < 0) {
            logWithObject("ERROR: Character state undefined enum, please reselect from drop-down.", reportObject());
            // Read as "No Change": an unknown state never forces one.
            CharacterState = StateNoChange;
        } else {
            CharacterState = state;
        }
    }
    // 2.
    readFloat(in, "CharacterSpeed", CharacterSpeed);
    if (in->existsAttribute("SpeedVariableID"))
        SpeedVariableID.parse(in->getAttributeAsString("SpeedVariableID").c_str());
    readFloat(in, "CharacterAcceleration", CharacterAcceleration);
    readFloat(in, "CharacterRotateSpeed", CharacterRotateSpeed);
    // 3.
    readTargets(in);
    // 4.
    if (in->existsAttribute("LookDistance"))
        setLookDistanceText(in->getAttributeAsString("LookDistance").c_str());
    // 5.
    if (in->existsAttribute("EyeLookatID"))
        EyeLookatID.parse(in->getAttributeAsString("EyeLookatID").c_str());
    if (in->existsAttribute("TargetWaypointID"))
        TargetWaypointID.parse(in->getAttributeAsString("TargetWaypointID").c_str());
    if (in->existsAttribute("StartAtClosestWaypoint"))
        StartAtClosestWaypoint = in->getAttributeAsBool("StartAtClosestWaypoint");
    // Read after TargetWaypointID into the same field, so ParentWaypointID wins when both are
    // present and ChangeParentWaypoint is true.
    if (in->existsAttribute("ChangeParentWaypoint") && in->getAttributeAsBool("ChangeParentWaypoint")
        && in->existsAttribute("ParentWaypointID"))
        TargetWaypointID.parse(in->getAttributeAsString("ParentWaypointID").c_str());
    // 6.
    if (in->existsAttribute("NavMeshID"))
        NavMeshID.parse(in->getAttributeAsString("NavMeshID").c_str());
    if (in->existsAttribute("PathBehavior"))
        PathBehavior = readEnumeration(in, "PathBehavior", pathBehaviorLiterals, PathNoChange);
    // Must follow the reading of PathBehavior: a false ChangePathBehavior cancels the value just
    // read, while true or a missing key keeps it.
    if (in->existsAttribute("ChangePathBehavior") && !in->getAttributeAsBool("ChangePathBehavior"))
        PathBehavior = PathNoChange;
    if (in->existsAttribute("MovementMode"))
        MovementMode = readEnumeration(in, "MovementMode", movementModeLiterals, MovementNoChange);
    // 7.
    for (s32 i = 0; i < BAS_COUNT; ++i)
        if (in->existsAttribute(kAnimationKeys[i]))
            animationNames[i] = in->getAttributeAsString(kAnimationKeys[i]);
    if (in->existsAttribute("EmojiPath")) {
        const core::stringc path = in->getAttributeAsString("EmojiPath");
        const SceneObject* reporter = reportObject();
        // The path is checked before it is stored, and a refused one leaves the earlier path in
        // place. Without an object to report on, an empty name is passed.
        if (isAllowedContentPath(path.c_str(), reporter ? reporter->getName() : "", "EmojiPath"))
            EmojiPath = path;
    }
    // The attribute is a switch but the field is a time: on becomes 3, off becomes 0. The writer
    // turns it back by testing for 0.
    if (in->existsAttribute("UseEmojiTimer"))
        emojiTime = in->getAttributeAsBool("UseEmojiTimer") ? 3.0f : 0.0f;
    if (in->existsAttribute("StopForPlayer"))
        StopForPlayer = in->getAttributeAsBool("StopForPlayer");
    if (in->existsAttribute("ChangePlayerControlled"))
        ChangePlayerControlled = in->getAttributeAsBool("ChangePlayerControlled");
    if (in->existsAttribute("PlayerControlled"))
        PlayerControlled = in->getAttributeAsBool("PlayerControlled");
    readFloat(in, "StoppingDistance", StoppingDistance);
    readVector(in, "Jump", Jump);
    readFloat(in, "Height", CharacterHeight);
    // Both keys fill one field and this one is read last, so a Height of 1.5 with a
    // CharacterHeight of 2 gives 2. Writing uses CharacterHeight alone.
    readFloat(in, "CharacterHeight", CharacterHeight);
    if (in->existsAttribute("TimeRange")) {
        const core::vector2df range = in->getAttributeAsVector2d("TimeRange");
        // Widened with a zero Z so that the check for vectors can serve for the pair.
        if (acceptFiniteAttribute(reportObject(), "TimeRange", core::vector3df(range.X, range.Y, 0.0f)))
            TimeRange = range;
    }
    readVector(in, "MaxAngleChange", MaxAngleChange);
    // True forces facing 2; false does not undo a facing already set.
    if (in->existsAttribute("AlwaysFaceLookTarget") && in->getAttributeAsBool("AlwaysFaceLookTarget"))
        RotationFacing = 2;
    if (in->existsAttribute("ForceAnimationStart"))
        ForceAnimationStart = in->getAttributeAsBool("ForceAnimationStart");
    if (in->existsAttribute("RandomizeStartFrame"))
        RandomizeStartFrame = in->getAttributeAsBool("RandomizeStartFrame");
    readFloat(in, "ClimbLimitAngle", ClimbLimitAngle);
    if (in->existsAttribute("DefaultBehaviorID"))
        DefaultBehaviorID.parse(in->getAttributeAsString("DefaultBehaviorID").c_str());
    if (in->existsAttribute("MeshControlled"))
        MeshControlled = readEnumeration(in, "MeshControlled", meshControlledLiterals, BMC_NO_CHANGE);
    if (in->existsAttribute("SoundParameterName"))
        SoundParameterName = in->getAttributeAsString("SoundParameterName");
    if (in->existsAttribute("SoundParameterVariableID"))
        SoundParameterVariableID = in->getAttributeAsString("SoundParameterVariableID");
}

void BehaviorSettings::readTargets(io::IAttributes* in)
{
    // The list is rebuilt from nothing. Since the empty slot is appended whatever the attributes
    // hold, the list is not empty after a read, and apply then passes it on and does not clear the
    // character's selectors.
    targets.clear();
    // The values every selector of the block shares.
    TargetSelector working;
    readFloat(in, "TargetLostScalar", working.TargetLostScalar);
    if (in->existsAttribute("TargetDistanceShape")) {
        const s32 shape = readEnumeration(in, "TargetDistanceShape", targetDistanceShapeLiterals, 0);
        working.TargetDistanceShape = shape;
    }
    // A missing switch means false here, unlike most settings of the block, which keep their
    // earlier value.
    working.RequireLineOfSight =
        in->existsAttribute("RequireLineOfSight") && in->getAttributeAsBool("RequireLineOfSight");
    working.TargetOffset = core::vector3df();
    readVector(in, "TargetOffset", working.TargetOffset);
    working.UseBoundingRadius = in->existsAttribute("UseBoundingRadius") && in->getAttributeAsBool("UseBoundingRadius");
    // Copied before any single target is read. The empty slot and the player selectors start from
    // this copy, so they do not inherit the text or numbers of the last listed target.
    const TargetSelector shared = working;
    // Each selector's filter is compiled for the block's holder, naming the attribute it came
    // from when its text does not parse.
    auto append = [this](const TargetSelector& selector, const c8* attribute) {
        targets.push_back(selector);
        // Compiled in place on the list's own element, because push_back has stored a copy of the
        // selector.
        targets.back().compileFor(reportObject(), attribute);
    };

    // These two unnumbered keys come before the numbered targets, each as one selector. An empty
    // text adds none.
    for (const c8* legacy : {"LookTargetID", "Targets"}) {
        if (!in->existsAttribute(legacy))
            continue;
        const core::stringc text = in->getAttributeAsString(legacy);
        if (text.empty())
            continue;
        setSelectorText(working, text.c_str());
        append(working, legacy);
    }
    core::stringc defaultExcluded;
    if (in->existsAttribute("ExcludedVarObjID"))
        defaultExcluded = in->getAttributeAsString("ExcludedVarObjID");

    // Room for the longest key spelled out below: "Target", ten digits, "ExcludedVarObjID" and the
    // closing zero take 33 characters.
    c8 key[48];
    for (s32 n = 1;; ++n) {
        std::snprintf(key, sizeof(key), "Target%d", n);
        // The first missing number ends the list, so numbering must have no gaps: with Target1 and
        // Target3 but no Target2, only the first is read.
        if (!in->existsAttribute(key))
            break;
        setSelectorText(working, in->getAttributeAsString(key).c_str());
        // A numbered target without a value keeps the one of the target before it.
        for (const TargetSelector::NumberKey& number : TargetSelector::numberKeys) {
            std::snprintf(key, sizeof(key), "Target%d%s", n, number.suffix);
            // This works because the working selector is not reset between rounds: a number read
            // for Target1 also serves Target2 and Target3 until one of them brings its own.
            readFloat(in, key, working.*number.field);
        }
        std::snprintf(key, sizeof(key), "Target%dExcludedVarObjID", n);
        // The excluded variable is not carried over from the target before; without its own key a
        // target falls back to the block's default.
        setSelectorExcluded(working,
                            in->existsAttribute(key) ? in->getAttributeAsString(key).c_str() : defaultExcluded.c_str());
        // The buffer has been reused for the longer keys, so the plain name is built again for
        // append to report.
        std::snprintf(key, sizeof(key), "Target%d", n);
        append(working, key);
    }

    // The empty slot for a further target.
    TargetSelector blank = shared;
    setSelectorExcluded(blank, defaultExcluded.c_str());
    append(blank, "Target");

    // The player's walk, run and crouch selectors; Distance -1 leaves one inactive.
    TargetSelector player = shared;
    // Compiled once here; the selectors appended below are copies that differ in distance and
    // player mode.
    setSelectorExcluded(player, defaultExcluded.c_str());
    player.Distance = -1.0f;
    readFloat(in, "PlayerPriority", player.Priority);
    if (in->existsAttribute("PlayerTagExpression"))
        setSelectorTagFilter(player, in->getAttributeAsString("PlayerTagExpression").c_str());
    for (const PlayerDistanceKey& entry : playerDistanceKeys) {
        // Reset in each round, as the selector is reused: if the walk distance is 8 and the run
        // key is missing, the run selector must get -1 and not 8.
        player.Distance = -1.0f;
        readFloat(in, entry.key, player.Distance);
        player.playerMode = entry.mode;
        append(player, "PlayerTagExpression");
    }
}

// ---- writing ---------------------------------------------------------------------------------

void BehaviorSettings::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options,
                                           const ObjectReference& /*reference*/) const
{
    if (!out)
        return;
    const bool writeAll = hasWriteFlag(options, EARWF_WRITE_ALL);
    // An index outside the list, such as -1, is written as the "No Change" literal, so it cannot
    // read past the table. This needs noChange to be a valid index of the table.
    auto clampedLiteral = [](s32 value, s32 noChange, const c8* const* literals) {
        return literals[value >= 0 && value <= noChange ? value : noChange];
    };
    // 1.
    out->addEnum("CharacterState", clampedLiteral(CharacterState, StateNoChange, characterStateLiterals),
                 characterStateLiterals);
    out->addFloat("CharacterSpeed", CharacterSpeed);
    if (SpeedVariableID.isSet() || writeAll)
        addText(out, "SpeedVariableID", SpeedVariableID.getText(), TextKind::Ids);
    out->addFloat("CharacterAcceleration", CharacterAcceleration);
    out->addFloat("CharacterRotateSpeed", CharacterRotateSpeed);
    addText(out, "NavMeshID", NavMeshID.getText(), TextKind::Ids);
    out->addEnum("PathBehavior", clampedLiteral(PathBehavior, PathNoChange, pathBehaviorLiterals),
                 pathBehaviorLiterals);
    out->addEnum("MovementMode", clampedLiteral(MovementMode, MovementNoChange, movementModeLiterals),
                 movementModeLiterals);
    // 2.
    if (PathBehavior != kPathFlee && PathBehavior != kPathDirection) {
        // Path behaviours 7 and 11 write neither waypoint key, and 9 writes the waypoint without
        // the start switch.
        addText(out, "TargetWaypointID", TargetWaypointID.getText(), TextKind::Ids);
        if (PathBehavior != kPathFleeToWaypoint)
            out->addBool("StartAtClosestWaypoint", StartAtClosestWaypoint);
    }
    // 3-5.
    writeTargets(out, writeAll);
    // 6.
    out->addString("LookDistance", LookDistance.c_str());
    addText(out, "EyeLookatID", EyeLookatID.getText(), TextKind::Ids);
    for (s32 i = 0; i < BAS_COUNT; ++i)
        out->addString(kAnimationKeys[i], animationNames[i].c_str());
    addText(out, "DefaultBehaviorID", DefaultBehaviorID.getText(), TextKind::Ids);
    // 7.
    if (!EmojiPath.empty() || writeAll)
        addText(out, "EmojiPath", EmojiPath.c_str(), TextKind::Path);
    // Written when the timer is off; when it is on, the key is left out unless everything is to be
    // written.
    if (emojiTime == 0.0f || writeAll)
        out->addBool("UseEmojiTimer", emojiTime != 0.0f);
    out->addBool("StopForPlayer", StopForPlayer);
    out->addBool("ChangePlayerControlled", ChangePlayerControlled);
    if (ChangePlayerControlled)
        out->addBool("PlayerControlled", PlayerControlled);
    out->addFloat("StoppingDistance", StoppingDistance);
    out->addVector3d("Jump", Jump);
    out->addFloat("CharacterHeight", CharacterHeight);
    out->addVector2d("TimeRange", TimeRange);
    out->addVector3d("MaxAngleChange", MaxAngleChange);
    out->addBool("ForceAnimationStart", ForceAnimationStart);
    if (RandomizeStartFrame || writeAll)
        out->addBool("RandomizeStartFrame", RandomizeStartFrame);
    // A negative angle means unset, the same test apply uses, so it is left out of a normal save.
    if (ClimbLimitAngle >= 0.0f || writeAll)
        out->addFloat("ClimbLimitAngle", ClimbLimitAngle);
    if (MeshControlled != BMC_NO_CHANGE || writeAll)
        out->addEnum("MeshControlled", clampedLiteral(MeshControlled, BMC_NO_CHANGE, meshControlledLiterals),
                     meshControlledLiterals);
    // One without the other has no effect in apply, so an incomplete pair is left out unless
    // everything is written.
    if ((!SoundParameterName.empty() && !SoundParameterVariableID.empty()) || writeAll) {
        out->addString("SoundParameterName", SoundParameterName.c_str());
        out->addString("SoundParameterVariableID", SoundParameterVariableID.c_str());
    }
}

void BehaviorSettings::writeTargets(io::IAttributes* out, bool writeAll) const
{
    c8 key[48];
    s32 written = 0;
    f32 playerPriority = 0.0f;
    core::stringc playerTags;
    const size_t count = targets.size();
    for (size_t i = 0; i < count; ++i) {
        const TargetSelector& selector = targets[i];
        // Player selectors have keys of their own and take no target number. A negative distance
        // marks an inactive one and is normally not written.
        if (selector.playerMode != TPM_NOT_PLAYER) {
            if (selector.Distance >= 0.0f || writeAll) {
                const c8* name = selector.playerMode == TPM_WALKING   ? "PlayerWalkDistance"
                                 : selector.playerMode == TPM_RUNNING ? "PlayerRunDistance"
                                                                      : "PlayerCrouchDistance";
                out->addFloat(name, selector.Distance);
            }
            // The last player selector decides. readTargets gives all of them the same priority
            // and tag filter, so one pair of keys is enough.
            playerPriority = selector.Priority;
            playerTags = selectorTagFilter(selector);
            continue;
        }
        // The empty slot before the three player selectors is written once, so that a file
        // read and written again keeps its targets.
        const bool last = i + 1 == count;
        // Finds the empty slot by its place, four from the end with a player selector next. With
        // two targets the list holds six entries, and the slot is index 2, since 2 + 4 = 6. The
        // index i + 1 is in range because the first test has passed.
        const bool blankSlot = i + 4 == count && targets[i + 1].playerMode != TPM_NOT_PLAYER;
        // Keeps the list from growing with each save. The slot after two targets is written as an
        // empty Target3; read again, that is an ordinary entry before a new slot. It is skipped
        // here, and the new slot becomes Target3 once more.
        if (selectorText(selector).empty() && !last && !blankSlot)
            continue;
        // Counts just the targets written, so skipped ones leave no gap in the numbers, at which
        // reading would stop.
        ++written;
        std::snprintf(key, sizeof(key), "Target%d", written);
        addText(out, key, selectorText(selector).c_str(), TextKind::Expression);
        std::snprintf(key, sizeof(key), "Target%dDistance", written);
        out->addFloat(key, selector.Distance);
        std::snprintf(key, sizeof(key), "Target%dPriority", written);
        out->addFloat(key, selector.Priority);
        std::snprintf(key, sizeof(key), "Target%dStoppingDistance", written);
        out->addFloat(key, selector.StoppingDistance);
    }
    if (playerPriority != 0.0f || writeAll)
        out->addFloat("PlayerPriority", playerPriority);
    if (!playerTags.empty() || writeAll)
        out->addString("PlayerTagExpression", playerTags.c_str());
    // front() below needs at least one selector.
    if (targets.empty())
        return;
    // readTargets copies these values to all selectors from one source, so the first can speak for
    // the whole list.
    const TargetSelector& first = targets.front();
    out->addFloat("TargetLostScalar", first.TargetLostScalar);
    if (first.TargetDistanceShape != 0 || writeAll) {
        // Anything outside 0 to 2 is written as shape 0, which keeps the index within the
        // literals.
        const s32 shape =
            first.TargetDistanceShape >= 0 && first.TargetDistanceShape <= 2 ? first.TargetDistanceShape : 0;
        out->addEnum("TargetDistanceShape", targetDistanceShapeLiterals[shape], targetDistanceShapeLiterals);
    }
    if (first.UseBoundingRadius || writeAll)
        out->addBool("UseBoundingRadius", first.UseBoundingRadius);
    if (first.RequireLineOfSight || writeAll)
        out->addBool("RequireLineOfSight", first.RequireLineOfSight);
    // Compared with a small tolerance, so an offset that is zero but for rounding is left out.
    if (!first.TargetOffset.equals(core::vector3df(), 0.000001f) || writeAll)
        out->addVector3d("TargetOffset", first.TargetOffset);
    out->addString("ExcludedVarObjID", selectorExcluded(first));
}
