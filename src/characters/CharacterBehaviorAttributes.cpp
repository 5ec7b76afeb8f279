/*
 * Binds, writes, reads and clones the settings of a character behaviour: when it starts, when it
 * ends and what it changes on the character meanwhile. Start values are members of the behaviour,
 * end values sit in m_endSettings, which exists only once an end condition has called for it, and
 * the rest is forwarded to m_settings. Writing leaves out what the chosen conditions do not use,
 * and reading takes the same keys back, each condition before the values that depend on it.
 * clone() relies on that match, since it copies the settings by writing them to a temporary set
 * and reading them into the copy.
 */
#include "characters/BehaviorSettings.h"
#include "characters/CharacterBehaviorObject.h"
#include "characters/CharacterObject.h"
#include "core/RunState.h"
#include "core/attributes/AttributeSet.h"
#include "scene/AttributeFilter.h"
#include "scene/AttributeWriteFlags.h"
#include "scene/NodeLabels.h"
#include "scene/PropertyBinder.h"
#include "scene/SceneLog.h"
#include "scene/SceneServices.h"
#include "scene/VariableObject.h"
#include "triggers/Condition.h"
#include "triggers/Expression.h"

#include <IAttributes.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>

using namespace irr;

namespace {

// The project's own attribute set keeps what kind of text it is given; with another writer the
// kind is dropped and a plain string is written. Null text is written as empty.
void addText(io::IAttributes* out, const c8* name, const c8* text, TextKind kind)
{
    if (auto* own = dynamic_cast<AttributeSet*>(out))
        own->addText(name, text ? text : "", kind);
    else
        out->addString(name, text ? text : "");
}

// In the order of the BAS slots. The list is used to keep these names out of the registered write,
// so a new slot needs its key here as well.
const c8* const kAnimationKeys[BAS_COUNT] = {"WalkingAnimName", "StoppedAnimName",    "ReactingAnimName",
                                             "FlyingAnimName",  "StrafeLeftAnimName", "StrafeRightAnimName"};

std::unique_ptr<Expression> makeBoundExpression()
{
    // Compiled against its own context once, never on demand.
    auto expression = std::make_unique<PrecompiledExpression>();
    // Has to be set before the expression is compiled, because readBoundExpression compiles
    // against this same context.
    expression->getContext().tagNames = true;
    return expression;
}

// A file's text for an expression: read where the key is there (an empty text only when all is
// written), into the expression, which make creates where there is none yet. The expression to
// compile, or null when nothing was read.
template <typename Make>
Expression* readFileText(io::IAttributes* in, const c8* key, bool writeAll, std::unique_ptr<Expression>& expression,
                         Make&& make)
{
    if (!in->existsAttribute(key))
        return nullptr;
    const core::stringc text = in->getAttributeAsString(key);
    // An empty text is passed over and an expression that already exists keeps its old text,
    // unless everything was written and the empty text is therefore meant.
    if (text.empty() && !writeAll)
        return nullptr;
    // An existing expression is reused with new text, so whoever holds a pointer to it is not left
    // with a deleted object, and its context is kept.
    if (!expression)
        expression = make();
    expression->setText(text.c_str());
    return expression.get();
}

} // namespace

// ---- the bound attributes --------------------------------------------------------------------

const PropertyTable& CharacterBehaviorObject::properties()
{
    using S = CharacterBehaviorObject;
    // Declared before the table so that it is constructed first. Nothing uses it by name, which is
    // why it is cast to void below.
    static const PropertyCategory category("3- Character Ex");
    static const PropertyTable table = makePropertyTable<S>(&SceneObject::properties(), [](auto& t) {
        t.add("TimeUntilStart", &S::getTimeUntilStart, &S::setTimeUntilStart);
        t.add("CheckTargetEveryFrame", &S::m_checkTargetEveryFrame);
        t.add("TimeUntilMet", &S::getTimeUntilMet, &S::setTimeUntilMet);
        t.add("RevertToDefaultOnTargetLost", &S::m_revertToDefaultOnTargetLost);
        t.add("RotationFacing", &S::getRotationFacingAttribute, &S::setRotationFacingAttribute)
            .enumeration(rotationFacingLiterals);
        // The tags, like the facing, footsteps and animation names, live in the settings block.
        // The accessors forward to it, so these entries cannot name a field of this class
        // directly.
        t.add("AddTags", &S::getAddTags, &S::setAddTags);
        t.add("RemoveTags", &S::getRemoveTags, &S::setRemoveTags);
        t.add("FootstepPoof", &S::getFootstepPoof, &S::setFootstepPoof);
        // The table's accessors take no slot argument, so each slot gets its own pair of functions
        // through the template parameter.
        t.add("WalkingAnimName", &S::getAnimationNameAttribute<BAS_WALKING>,
              &S::setAnimationNameAttribute<BAS_WALKING>);
        t.add("StoppedAnimName", &S::getAnimationNameAttribute<BAS_STOPPED>,
              &S::setAnimationNameAttribute<BAS_STOPPED>);
        t.add("ReactingAnimName", &S::getAnimationNameAttribute<BAS_REACTING>,
              &S::setAnimationNameAttribute<BAS_REACTING>);
        t.add("FlyingAnimName", &S::getAnimationNameAttribute<BAS_FLYING>, &S::setAnimationNameAttribute<BAS_FLYING>);
        t.add("StrafeLeftAnimName", &S::getAnimationNameAttribute<BAS_STRAFE_LEFT>,
              &S::setAnimationNameAttribute<BAS_STRAFE_LEFT>);
        t.add("StrafeRightAnimName", &S::getAnimationNameAttribute<BAS_STRAFE_RIGHT>,
              &S::setAnimationNameAttribute<BAS_STRAFE_RIGHT>);
    });
    (void)category;
    return table;
}

// A refused value keeps the delay that is running. A full read sets this field again from the
// minimum and maximum.
void CharacterBehaviorObject::setTimeUntilStart(f32 seconds)
{
    if (acceptFiniteAttribute(this, "TimeUntilStart", seconds))
        m_timeUntilStart = seconds;
}

void CharacterBehaviorObject::setTimeUntilMet(f32 seconds)
{
    if (acceptFiniteAttribute(this, "TimeUntilMet", seconds))
        m_timeUntilMet = seconds;
}

// This and the accessors below use m_settings without a test, so it has to exist before any
// attribute is read or written.
s32 CharacterBehaviorObject::getRotationFacingAttribute() const { return m_settings->RotationFacing; }

void CharacterBehaviorObject::setRotationFacingAttribute(s32 facing) { m_settings->setRotationFacing(facing); }

const c8* CharacterBehaviorObject::getAddTags() const { return m_settings->AddTags.c_str(); }

void CharacterBehaviorObject::setAddTags(const c8* text) { m_settings->AddTags = text ? text : ""; }

const c8* CharacterBehaviorObject::getRemoveTags() const { return m_settings->RemoveTags.c_str(); }

void CharacterBehaviorObject::setRemoveTags(const c8* text) { m_settings->RemoveTags = text ? text : ""; }

bool CharacterBehaviorObject::getFootstepPoof() const { return m_settings->FootstepPoof; }

void CharacterBehaviorObject::setFootstepPoof(bool poof) { m_settings->FootstepPoof = poof; }

template <int Slot>
const c8* CharacterBehaviorObject::getAnimationNameAttribute() const
{
    return m_settings->animationNames[Slot].c_str();
}

template <int Slot>
void CharacterBehaviorObject::setAnimationNameAttribute(const c8* name)
{
    m_settings->animationNames[Slot] = name ? name : "";
}

// ---- writing ---------------------------------------------------------------------------------

void CharacterBehaviorObject::chooseAttributesToWrite(AttributeFilter& filter,
                                                      io::SAttributeReadWriteOptions* options) const
{
    // The base class chooses first, and this class then adds its own omissions. Values left out
    // are those at their usual setting, unless everything is to be written, and those that have no
    // meaning for the present conditions.
    SceneObject::chooseAttributesToWrite(filter, options);
    const bool writeAll = hasWriteFlag(options, EARWF_WRITE_ALL);
    // The settings block writes the animation names itself.
    for (const c8* key : kAnimationKeys)
        filter.skip(key);
    // True is the usual value and is left out. With an end on a lost target the key is left out
    // even when everything is written.
    if ((m_revertToDefaultOnTargetLost && !writeAll) || m_endCondition == BEC_TARGET_LOST)
        filter.skip("RevertToDefaultOnTargetLost");
    if (m_settings->AddTags.empty() && !writeAll)
        filter.skip("AddTags");
    if (m_settings->RemoveTags.empty() && !writeAll)
        filter.skip("RemoveTags");
    if (!m_settings->FootstepPoof && !writeAll)
        filter.skip("FootstepPoof");
    // Checking every frame only concerns starts that depend on a target's distance. For other
    // starts the key is skipped in every case; for these two it is skipped when false, unless
    // everything is written.
    const bool staggered = m_startCondition == BSC_TARGET_DISTANCE || m_startCondition == BSC_NO_TARGET_DISTANCE;
    if (!staggered || (!m_checkTargetEveryFrame && !writeAll))
        filter.skip("CheckTargetEveryFrame");
}

void CharacterBehaviorObject::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    const bool writeAll = hasWriteFlag(options, EARWF_WRITE_ALL);
    SceneObject::serializeAttributes(out, options);
    // A missing expression appears as empty text only when everything is written. The reader
    // applies the same condition to empty text, so both sides have to change together.
    auto writeExpression = [&](const c8* key, const Expression* expression) {
        if (expression)
            addText(out, key, expression->getText(), TextKind::Expression);
        else if (writeAll)
            addText(out, key, "", TextKind::Expression);
    };
    // The condition indexes the literal table directly. That works because the reader turns an
    // unknown text into 0 and not into -1.
    out->addEnum("StartCondition", behaviorStartConditionLiterals[m_startCondition], behaviorStartConditionLiterals);
    writeExpression("StartExpression", m_startExpression.get());
    writeExpression("StartRequiredTags", m_startRequiredTags.get());
    if (m_startCondition != BSC_MANUAL_ACTIVATION) {
        out->addFloat("MinimumTimeUntilStart", m_minimumTimeUntilStart);
        // With a minimum of 0 only the minimum is written; the maximum and the reset flag go with
        // a real delay.
        if (m_minimumTimeUntilStart > 0.0f) {
            out->addFloat("MaximumTimeUntilStart", m_maximumTimeUntilStart);
            out->addBool("ResetStartTimerIfUnmet", m_resetStartTimerIfUnmet);
        }
    }
    if (m_startCondition == BSC_HIT_GROUND)
        writeExpression("StartGroundTags", m_startGroundTags.get());
    // The condition writes its own keys into the same list, with the prefix it was given when it
    // was read, which keeps it apart from the one for the end.
    if (m_startCondition == BSC_ON_VARIABLE_CONDITION && m_startVariableCondition)
        m_startVariableCondition->serializeAttributes(out, options);
    if (m_targetObjectStoreVarId.isSet() || writeAll)
        addText(out, "TargetObjectStoreVarID", m_targetObjectStoreVarId.getText(), TextKind::Ids);
    if (m_targetClassStoreVarId.isSet() || writeAll)
        addText(out, "TargetClassStoreVarID", m_targetClassStoreVarId.getText(), TextKind::Ids);
    out->addEnum("EndCondition", behaviorEndConditionLiterals[m_endCondition], behaviorEndConditionLiterals);
    // May be null while there is no end condition or none has been read yet, so each use below
    // tests it.
    const BehaviorEndSettings* end = m_endSettings.get();
    if (m_endCondition > BEC_NONE && end)
        out->addFloat("Timer", end->Timer);
    if (m_endCondition != BEC_NONE) {
        // Passing null is intended: the helper then writes nothing, or an empty text when
        // everything is written.
        writeExpression("EndExpression", end ? end->endExpression.get() : nullptr);
        writeExpression("EndRequiredTags", end ? end->endRequiredTags.get() : nullptr);
    }
    if (m_endCondition == BEC_HIT_GROUND)
        writeExpression("EndGroundTags", end ? end->endGroundTags.get() : nullptr);
    if (m_endCondition == BEC_ON_VARIABLE_CONDITION && end && end->endVariableCondition)
        end->endVariableCondition->serializeAttributes(out, options);
    if (m_endCondition != BEC_NONE) {
        addText(out, "NextBehavior", m_nextBehavior.getText(), TextKind::Ids);
        // The end delay's range goes with the end settings, or a behaviour read back would
        // lose it and switch at once.
        if (end) {
            out->addFloat("MinimumTimeUntilMet", end->MinimumTimeUntilMet);
            out->addFloat("MaximumTimeUntilMet", end->MaximumTimeUntilMet);
            out->addBool("ResetTimerIfUnmet", end->ResetTimerIfUnmet);
        }
    }
    // Progress, not configuration: a running game stores how far the start has come, while a level
    // written outside of play carries neither key.
    if (runState().runtimeActive) {
        out->addFloat("PreCondTimer", m_preCondTimer);
        out->addBool("ConditionMet", m_conditionMet);
    }
    // The block writes the animation names too, which the filter therefore skipped for the
    // registered keys.
    m_settings->serializeAttributes(out, options, ObjectReference());
    out->addBool("LockOntoFirstTarget", m_lockOntoFirstTarget);
}

// ---- reading ---------------------------------------------------------------------------------

bool CharacterBehaviorObject::readDelay(io::IAttributes* in, const c8* key, f32& out)
{
    // Leaves the target untouched when the key is absent or the number is refused, so the value
    // already there serves as the default. The result tells whether something was read.
    if (!in->existsAttribute(key))
        return false;
    const f32 value = in->getAttributeAsFloat(key);
    if (!acceptFiniteAttribute(this, key, value))
        return false;
    out = value;
    return true;
}

void CharacterBehaviorObject::readExpression(io::IAttributes* in, const c8* key, bool writeAll,
                                             std::unique_ptr<Expression>& expression)
{
    // Compiles only when new text was read; otherwise the expression stays as it was compiled
    // before.
    if (Expression* read = readFileText(in, key, writeAll, expression, [] { return std::make_unique<Expression>(); }))
        read->compile();
}

void CharacterBehaviorObject::readBoundExpression(io::IAttributes* in, const c8* key, bool writeAll,
                                                  std::unique_ptr<Expression>& expression)
{
    // Differs from the plain version in what it creates and how it compiles: the tags are compiled
    // for this behaviour, against the context that belongs to the expression.
    if (Expression* read = readFileText(in, key, writeAll, expression, makeBoundExpression))
        read->compileFor(this, &read->getContext());
}

void CharacterBehaviorObject::readCondition(io::IAttributes* in, io::SAttributeReadWriteOptions* options,
                                            std::unique_ptr<Condition>& condition, const c8* prefix)
{
    // The former condition is replaced and not updated, so no value of it survives into the new
    // one.
    condition.reset(createCondition(CT_VARIABLE_CONDITION, this));
    if (!condition)
        return;
    // Has to come before the read: start and end conditions take their keys from the same list,
    // and the prefix tells them apart.
    condition->setNamePrefix(prefix);
    condition->deserializeAttributes(in, options);
}

void CharacterBehaviorObject::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    // Reads the behaviour in steps, with the base class first. Running it again on the same object
    // is allowed: absent keys mostly keep their values, and the state variable is reused.
    if (!in)
        return;
    const bool writeAll = hasWriteFlag(options, EARWF_WRITE_ALL);
    // 1.
    SceneObject::deserializeAttributes(in, options);
    // An unknown condition literal never starts or ends anything by itself.
    auto readCondition = [&](const c8* key, const c8* const* literals) -> s32 {
        // This lambda hides the member function of the same name, which is why the member is
        // called through this-> below.
        const s32 value = in->getAttributeAsEnumeration(key, literals);
        if (value >= 0)
            return value;
        core::stringc text("Warning: unknown value of ");
        text += key;
        text += " read as ";
        text += literals[0];
        text += " on ";
        text += getSceneNodeLabel(this, true);
        logWithObject(text.c_str(), this, false, ELL_WARNING);
        return 0;
    };
    // 2.
    if (in->existsAttribute("StartCondition")) {
        // Dropping the old variable condition at once keeps it from lingering when the new start
        // is of another kind. Without a StartCondition key, both the kind and its condition stay.
        m_startCondition = readCondition("StartCondition", behaviorStartConditionLiterals);
        m_startVariableCondition.reset();
        if (m_startCondition == BSC_ON_VARIABLE_CONDITION)
            this->readCondition(in, options, m_startVariableCondition, "Start");
    }
    // 3.
    readExpression(in, "StartExpression", writeAll, m_startExpression);
    readBoundExpression(in, "StartRequiredTags", writeAll, m_startRequiredTags);
    readBoundExpression(in, "StartGroundTags", writeAll, m_startGroundTags);
    // 4.
    if (in->existsAttribute("TargetObjectStoreVarID")) {
        // A new reference makes the variable held for the old one wrong, so it is released
        // together with the change; the class variable below is handled in the same way.
        m_targetObjectStoreVarId.parse(in->getAttributeAsString("TargetObjectStoreVarID").c_str());
        m_storeVariable.reset();
    }
    if (in->existsAttribute("TargetClassStoreVarID")) {
        m_targetClassStoreVarId.parse(in->getAttributeAsString("TargetClassStoreVarID").c_str());
        m_classStoreVariable.reset();
    }
    // 5.
    if (in->existsAttribute("EndCondition"))
        m_endCondition = readCondition("EndCondition", behaviorEndConditionLiterals);
    // Must precede the end keys, which have nowhere to go without this block. Once made it stays,
    // even if a later read sets the end condition back to none.
    if (m_endCondition != BEC_NONE && !m_endSettings)
        m_endSettings = std::make_unique<BehaviorEndSettings>();
    if (BehaviorEndSettings* end = m_endSettings.get()) {
        // Reset on every read, whether or not EndCondition was in the list, and made again only
        // when the end depends on a variable.
        end->endVariableCondition.reset();
        if (m_endCondition == BEC_ON_VARIABLE_CONDITION)
            this->readCondition(in, options, end->endVariableCondition, "End");
        readBoundExpression(in, "EndGroundTags", writeAll, end->endGroundTags);
        readDelay(in, "Timer", end->Timer);
        readExpression(in, "EndExpression", writeAll, end->endExpression);
        readBoundExpression(in, "EndRequiredTags", writeAll, end->endRequiredTags);
        if (in->existsAttribute("NextBehavior"))
            m_nextBehavior.parse(in->getAttributeAsString("NextBehavior").c_str());
        readDelay(in, "MinimumTimeUntilMet", end->MinimumTimeUntilMet);
        readDelay(in, "MaximumTimeUntilMet", end->MaximumTimeUntilMet);
        // The delay comes from the range, so it is worked out after both bounds have been read.
        // Step 6 does the same for the start.
        m_timeUntilMet = drawDelay(end->MinimumTimeUntilMet, end->MaximumTimeUntilMet, end->MinimumTimeUntilMet);
        if (in->existsAttribute("ResetTimerIfUnmet"))
            end->ResetTimerIfUnmet = in->getAttributeAsBool("ResetTimerIfUnmet");
    }
    // 6.
    readDelay(in, "MinimumTimeUntilStart", m_minimumTimeUntilStart);
    readDelay(in, "MaximumTimeUntilStart", m_maximumTimeUntilStart);
    m_timeUntilStart = drawDelay(m_minimumTimeUntilStart, m_maximumTimeUntilStart, m_minimumTimeUntilStart);
    if (in->existsAttribute("ResetStartTimerIfUnmet"))
        m_resetStartTimerIfUnmet = in->getAttributeAsBool("ResetStartTimerIfUnmet");
    if (in->existsAttribute("ConditionMet"))
        m_conditionMet = in->getAttributeAsBool("ConditionMet");
    readDelay(in, "PreCondTimer", m_preCondTimer);
    // 7.
    m_settings->deserializeAttributes(in, options);
    // The result is not used: the driver keeps a loaded texture in its cache, so asking now avoids
    // loading it when the emoji is first shown. Without a scene manager or driver this is skipped.
    if (!m_settings->EmojiPath.empty() && SceneManager && SceneManager->getVideoDriver())
        SceneManager->getVideoDriver()->getTexture(m_settings->EmojiPath.c_str());
    // 8.
    if (in->existsAttribute("LockOntoFirstTarget"))
        m_lockOntoFirstTarget = in->getAttributeAsBool("LockOntoFirstTarget");
    // Warns only when the key is present and false, and once for each object, so that reading
    // again does not repeat the message.
    if (m_lockOntoFirstTarget && in->existsAttribute("FirstTargetDistance")
        && !in->getAttributeAsBool("FirstTargetDistance") && !m_firstTargetDistanceLogged) {
        // A lost-target scalar of 0 would make a former target's range unlimited: the
        // selectors keep theirs.
        m_firstTargetDistanceLogged = true;
        core::stringc text("Warning: FirstTargetDistance false leaves the targets' TargetLostScalar as it is on ");
        text += getSceneNodeLabel(this, true);
        logWithObject(text.c_str(), this, false, ELL_WARNING);
    }
    // 9.
    makeStateVariable();
    // Done on every read, also for a variable that existed before: it takes the behaviour's
    // current name and starts with an empty value.
    if (VariableObject* variable = getStateVariable()) {
        variable->setName(getName());
        variable->setValueText("");
    }
}

void CharacterBehaviorObject::makeStateVariable()
{
    // One variable for each behaviour: a second read finds the handle set and returns, so no
    // further child is added.
    if (m_stateVariable.get())
        return;
    auto* variable = new VariableObject(this, SceneManager, FirstStateVariableId);
    // Made by the behaviour while it runs: never saved, and dropped by a clone.
    variable->setIsDebugObject(true);
    // The service is optional; without it the variable exists as a child but is not registered.
    if (sceneServices().registerSpawnedObject)
        sceneServices().registerSpawnedObject(variable);
    m_stateVariable.set(variable);
    variable->drop(); // the child list holds it
}

// ---- cloning ---------------------------------------------------------------------------------

scene::ISceneNode* CharacterBehaviorObject::clone(scene::ISceneNode* newParent, scene::ISceneManager* newManager)
{
    // A null parent or manager means the source's own, so a plain clone becomes a sibling of the
    // source.
    scene::ISceneNode* parent = newParent ? newParent : Parent;
    scene::ISceneManager* manager = newManager ? newManager : SceneManager;
    auto* copy = new CharacterBehaviorObject(parent, manager, ID, SOT_CHARACTER_BEHAVIOR);
    // Only the level baker gives clones ids of their own; a running game keeps the source's.
    s32 registered = 0;
    if (!runState().runtimeActive)
        registered = registerObjectId(copy, -1);
    // Children are copied in order: the source's state variable's copy stands where it stood.
    s32 stateIndex = -1, index = 0;
    // Finds the position of the state variable among the children, for instance 2 when it is the
    // third. Without one the index stays -1 and matches nothing below.
    for (scene::ISceneNode* child : getChildren()) {
        if (child == m_stateVariable.get())
            stateIndex = index;
        ++index;
    }
    copy->cloneMembers(this, manager);
    // The copied state variable belongs to the source: the clone makes its own.
    index = 0;
    for (scene::ISceneNode* child : copy->getChildren()) {
        // The loop has to end right after the removal, because remove() takes the child out of the
        // list being walked. The cast makes sure that only a variable is removed at that position.
        if (index++ == stateIndex) {
            if (dynamic_cast<VariableObject*>(child))
                child->remove();
            break;
        }
    }
    // Must come before the read below, which makes the clone's own state variable. That one is a
    // debug object too and would be removed again if the order were reversed.
    copy->removeDebugChildren();
    AttributeSet* set = createAttributeSet(manager ? manager->getVideoDriver() : nullptr);
    // Conditions, expressions and settings are copied by writing and reading back, so the clone
    // owns separate objects. A new attribute has to be handled on both sides or clones will lack
    // it.
    serializeAttributes(set, nullptr);
    copy->deserializeAttributes(set, nullptr);
    set->drop();
    // Set last, because cloneMembers copies the source's id and nothing from the round trip should
    // replace the new one. Zero means that no id was registered.
    if (registered > 0)
        copy->setID(registered);
    // With a parent, its child list holds the copy and the creating reference is given up. Without
    // one that reference stays, and the caller has to drop it.
    if (parent)
        copy->drop();
    return copy;
}
