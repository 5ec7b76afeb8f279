/*
 * Runs a resident's life in a level: it builds the body, loads what the save remembers about it,
 * steps it each frame and answers whether the player may talk to it or feed it. Set-up is tried
 * when the level has loaded and again in each frame step until a mesh node exists and the body is
 * built, so the two entry points share one check. Levels, saves, the player and feeding are
 * reached through service hooks that may be unset, and the helpers turn an unset hook into a plain
 * "no" or null. Names and part texts pass a plain-name check before they become file paths or save
 * keys.
 */
#include "gameplay/BlorvinObject.h"

#include "gameplay/FeedingServices.h"

#include "animators/TimedAnimator.h"
#include "characters/CharacterBehaviorObject.h"
#include "core/RunState.h"
#include "core/Shuffle.h"
#include "core/attributes/AttributeSet.h"
#include "core/log/Log.h"
#include "core/util/FileUtils.h"
#include "gameplay/GameplayTypes.h"
#include "gameplay/PlayerServices.h"
#include "gameplay/ResidentServices.h"
#include "levels/LevelInfo.h"
#include "levels/LevelManager.h"
#include "levels/SaveManager.h"
#include "objects/NodePickObject.h"
#include "scene/ClassObject.h"
#include "scene/DataObject.h"
#include "scene/ObjectReference.h"
#include "scene/SceneLog.h"
#include "scene/SceneObjectFactory.h"
#include "scene/SceneServices.h"
#include "scene/Tags.h"
#include "scene/VariableObject.h"

#include <IAnimatedMeshSceneNode.h>
#include <IAttributes.h>
#include <ISkinnedMesh.h>

#include <cstring>

using namespace irr;

// Indexed by BodyPartSlot, so the order must match the enum. The constructor joins the first
// BPS_COUNT entries into the locked-limb text, which leaves out "Invalid" and the terminator.
const c8* const bodyPartSlotNames[] = {
    "Nose",         "TeethRight",    "TeethLeft",    "UpperArmRight", "UpperArmLeft", "LowerArmRight",
    "LowerArmLeft", "UpperLegRight", "UpperLegLeft", "LowerLegRight", "LowerLegLeft", "Head",
    "HornRight",    "HornLeft",      "Body",         "Invalid",       nullptr};
// The position in the list is the stored size: 0 is "Tall", 1 "Medium", 2 "Small".
const c8* const limbSizeLiterals[] = {"Tall", "Medium", "Small", nullptr};
const c8* const biteTypeLiterals[] = {"Aligned", "Overbite", "Underbite", nullptr};
const c8* const seamPatchNames[12] = {"RArmPatch",        "LArmPatch",        "RUpperElbowPatch", "LUpperElbowPatch",
                                      "RLowerElbowPatch", "LLowerElbowPatch", "RUpperKneePatch",  "LUpperKneePatch",
                                      "RLowerKneePatch",  "LLowerKneePatch",  "RHipPatch",        "LHipPatch"};

namespace {

// The position is the ResidentIndex, so the order must match that enum. The list has to fill all
// RI_NONE entries: a missing name would leave a null pointer that residentIndexForName hands to
// strcmp.
const c8* const kResidentNames[RI_NONE] = {"Tavro",   "Quendle",  "Marnetta", "Hodrick", "Pimsey",
                                           "Lorabel", "Bastock",  "Durvan",   "Kelpin",  "Virna",
                                           "Oswy",    "Perrinet", "Tolleth",  "Grindle", "Player"};

// The unstick rule's tags and what it appends to a non-empty text.
constexpr const c8* kUnstickSuffix = "|| @#Player || @#Blorvin || @#Bug || @#Trap";
constexpr f32 kUnstickSeconds = 5.0f;

// The node's enabled timed animator of the id, or null.
TimedAnimator* findRunningTimer(scene::ISceneNode* node, s32 id)
{
    if (!node)
        return nullptr;
    // Disabled timers can stay on a node between uses, so a matching id alone does not mean that
    // something is running; the enabled flag decides.
    for (scene::ISceneNodeAnimator* animator : node->getAnimators()) {
        auto* timer = dynamic_cast<TimedAnimator*>(animator);
        if (timer && timer->getID() == id && timer->isEnabled())
            return timer;
    }
    return nullptr;
}

// A class variable's switch: false only when the variable exists and holds 0.
bool switchAllows(const SceneObjectHandle& cached, ClassObject* owner, const c8* name)
{
    // The cached handle is tried first. When it is empty or holds no variable, the owner is
    // searched by name, and the result is not stored back, so that search repeats on each call
    // until the handle is set.
    auto* variable = dynamic_cast<VariableObject*>(cached.get());
    if (!variable && owner)
        variable = owner->findVariable(name);
    return !variable || variable->getValue() != 0.0f;
}

// The object itself when it is a class object, else its nearest ClassObject ancestor.
ClassObject* findOwningClass(scene::ISceneNode* node)
{
    // The walk starts at the node itself and compares the exact type id, which is what makes the
    // static_cast valid.
    for (scene::ISceneNode* n = node; n; n = n->getParent())
        if (n->getType() == static_cast<scene::ESCENE_NODE_TYPE>(SOT_CLASS))
            return static_cast<ClassObject*>(n);
    return nullptr;
}

// An unset hook counts as an ordinary level, so saving and sensing go on as usual.
bool isUserLevelRunning() { return sceneServices().isUserLevel && sceneServices().isUserLevel(); }

// Null while there is no level manager, so callers test the result before using it.
SaveManager* residentSaves()
{
    LevelManager* levels = levelInfoManager();
    return levels ? levels->getSaveManager() : nullptr;
}

} // namespace

// Built on the first call and shared by all callers afterwards; hooks set through the reference
// stay set.
ResidentServices& residentServices()
{
    static ResidentServices services;
    return services;
}

s32 residentIndexForName(const c8* name)
{
    if (!name)
        return RI_NONE;
    for (s32 i = 0; i < RI_NONE; ++i)
        if (std::strcmp(name, kResidentNames[i]) == 0)
            return i;
    return RI_NONE;
}

void registerBlorvinType() { registerSceneObjectClass(SOT_BLORVIN, &createBlorvinObject); }

// The returned node still carries its creation reference in addition to the one its parent holds.
scene::ISceneNode* createBlorvinObject(scene::ISceneNode* parent, scene::ISceneManager* manager)
{
    return new BlorvinObject(parent, manager, -1, SOT_BLORVIN);
}

BlorvinObject* asBlorvin(scene::ISceneNode* node)
{
    return static_cast<BlorvinObject*>(sceneObjectCast(node, SOT_BLORVIN));
}

// Path separators, dots and spaces fail, so an accepted text can be put between a folder and an
// extension without changing the folder. "Tavro_2" passes; "Tavro.2" and "../Tavro" do not. The
// explicit ranges keep the answer independent of the locale, and bytes outside ASCII are refused.
bool BlorvinObject::isPlainName(const c8* text)
{
    if (!text || !*text)
        return false;
    for (const c8* c = text; *c; ++c) {
        const bool plain =
            (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') || *c == '_' || *c == '-';
        if (!plain)
            return false;
    }
    return true;
}

// Empty text is accepted, since it stands for the resident's own part. A dot sends the text to the
// content-path rule; anything else must be a plain stem. So "Beetle" passes here, while
// "Bugs/Beetle", which has a slash but no dot, is refused with the warning.
bool BlorvinObject::acceptPartText(const c8* text, const c8* what) const
{
    if (!text || !*text)
        return true;
    // The content-path rule names the resident and the text itself when it refuses one.
    if (std::strchr(text, '.'))
        return isAllowedContentPath(text, getName(), what);
    if (isPlainName(text))
        return true;
    logFormat("Warning: resident %s refuses the %s text \"%s\".", getName(), what ? what : "part", text);
    return false;
}

// A null or empty name gives "" without a log line; the warning is kept for a name that exists but
// cannot be part of a path.
core::stringc BlorvinObject::getPathSafeName() const
{
    const c8* name = getName();
    if (isPlainName(name))
        return core::stringc(name);
    if (name && *name) {
        core::stringc line = "Warning: resident name \"";
        line += name;
        line += "\" is not a plain name; it names no file.";
        logWithObject(line.c_str(), const_cast<BlorvinObject*>(this), false, ELL_WARNING);
    }
    return core::stringc();
}

// ---- construction ----

BlorvinObject::BlorvinObject(scene::ISceneNode* parent, scene::ISceneManager* manager, s32 id, s32 typeId)
    : CharacterObject(parent, manager, id, typeId)
{
    // A value-initialised array would hold 0, which is a valid joint index, so "not found" has to
    // be written as -1.
    m_faceJoints.fill(-1);
    m_footstepDecalPath = kFootstepTexture;
    m_footstepDecalScale = 3.0f;
    m_smallFootstepTexture = kSmallFootstepTexture;
    m_limbsLocked = "";
    // A new resident starts with every slot locked, as "Nose;TeethRight;" and so on up to "Body;".
    // Each entry, the last included, ends with a semicolon.
    for (s32 slot = 0; slot < BPS_COUNT; ++slot) {
        m_limbsLocked += bodyPartSlotNames[slot];
        m_limbsLocked += ";";
    }
    // Slot 1 is left out because the right teeth follow slot 2, which leaves 14 entries: 0 and 2
    // to 14.
    m_partOrder.push_back(BPS_NOSE);
    for (s32 slot = BPS_TEETH_LEFT; slot < BPS_COUNT; ++slot)
        m_partOrder.push_back(slot);
    shufflePermutation(m_partOrder);
    // The base constructor has already linked the parent, so ancestors can be searched here. If
    // none is a class object yet, setUp searches again.
    m_classObject = findOwningClass(this);
    m_referenceSpeed = 12.0f;
    m_mouthTween.to = 1.0f;
    m_mouthTween.duration = 0.2f;
    m_mouthTween.ease = FloatTween::EaseLinear;
}

BlorvinObject::~BlorvinObject()
{
    // The resident's own waiting timers still hold their transformation records.
    releaseFeedingPayloads();
    // Balances the grab in onMeshNodeAttached, one drop for each stored node.
    for (scene::ISceneNode* node : m_attachedMeshNodes)
        node->drop();
}

// A null parent or manager means the original's own. The copy keeps the original's ID, and its own
// body is built later by the usual set-up check, not here.
scene::ISceneNode* BlorvinObject::clone(scene::ISceneNode* newParent, scene::ISceneManager* newManager)
{
    if (!newParent)
        newParent = Parent;
    if (!newManager)
        newManager = SceneManager;
    auto* copy = new BlorvinObject(newParent, newManager, ID, SOT_BLORVIN);
    copyForClone(copy, newParent);
    // The copy is not stuck: it starts from the designer's tags.
    if (m_unstickAppended)
        copy->setCollideIDsTags(m_collideTagsBeforeUnstick.c_str());
    // A parent holds the copy; without one the caller owns the creation reference.
    if (newParent)
        copy->drop();
    return copy;
}

// ---- base operations ----

void BlorvinObject::OnRegisterSceneNode()
{
    updateQuestSticker();
    CharacterObject::OnRegisterSceneNode();
}

// The mesh node may not be there yet when the level reports in; OnAnimate repeats the same check,
// so set-up then happens on a later frame.
void BlorvinObject::onLevelLoaded()
{
    if (getMeshNode() && !isBodyBuilt())
        setUp();
}

// A path from the base wins. Otherwise a resident named "Tavro" gets
// "Content/Definitions/Blorvins/Tavro.xml", and one without a plain name gets the empty path back,
// so callers must expect "".
core::stringc BlorvinObject::getDefinitionPath()
{
    core::stringc path = CharacterObject::getDefinitionPath();
    if (!path.empty())
        return path;
    const core::stringc name = getPathSafeName();
    if (name.empty())
        return path;
    path = kResidentDefinitionFolder;
    path += name;
    path += ".xml";
    return path;
}

void BlorvinObject::onMeshNodeAttached(scene::ISceneNode* meshNode)
{
    if (!meshNode)
        return;
    // A repeated report of the same node must not grab it again, because the destructor drops each
    // list entry once.
    for (scene::ISceneNode* node : m_attachedMeshNodes)
        if (node == meshNode)
            return;
    meshNode->grab();
    m_attachedMeshNodes.push_back(meshNode);
}

void BlorvinObject::refresh()
{
    CharacterObject::refresh();
    const c8* animation = getCurrentAnimationName();
    // "Sleep" also matches inside "Sleeping", so both count as sleeping, but the emotion pose is
    // cleared only by the longer word. A name such as "SleepStart" sets the flag and leaves the
    // emotion alone.
    m_sleeping = std::strstr(animation, "Sleep") != nullptr;
    m_lidsFree = true;
    if (std::strstr(animation, "Sleeping"))
        setEmotionAnimName("");

    // The eyelids are the animation's own when a key of the upper-left lid moves in the range.
    const s32 lid = m_faceJoints[0];
    auto* node = dynamic_cast<scene::IAnimatedMeshSceneNode*>(getMeshNode());
    // Rules out both -1, no joint found, and the root joint 0. This and the later early returns
    // leave m_lidsFree at true, so the face code keeps the lids when nothing can be read from the
    // animation.
    if (lid < 1 || !node)
        return;
    scene::IAnimatedMesh* source = getAnimationMesh() ? getAnimationMesh() : node->getMesh();
    if (!source || source->getMeshType() != scene::EAMT_SKINNED)
        return;
    auto* skinned = static_cast<scene::ISkinnedMesh*>(source);
    // The source can be a separate animation mesh with fewer joints than the one on show, so the
    // index is checked against the mesh about to be read.
    if (static_cast<u32>(lid) >= skinned->getJointCount())
        return;
    const auto& keys = skinned->getAllJoints()[static_cast<u32>(lid)]->RotationKeys;
    const f32 start = static_cast<f32>(node->getStartFrame());
    const f32 end = static_cast<f32>(node->getEndFrame());
    const scene::ISkinnedMesh::SRotationKey* first = nullptr;
    for (u32 k = 0; k < keys.size(); ++k) {
        // The range is half open. With frames 10 to 30 and keys at 10, 20 and 30, the key at 10
        // becomes the reference, 20 is compared with it, and 30 is skipped.
        if (keys[k].frame < start || keys[k].frame >= end)
            continue;
        if (!first) {
            // Keys are compared with the first one in the range, not with their neighbour, so a
            // slow drift still adds up to a difference. A single key in the range proves no
            // movement.
            first = &keys[k];
        } else if (!keys[k].rotation.equals(first->rotation)) {
            m_lidsFree = false;
            return;
        }
    }
}

void BlorvinObject::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    CharacterObject::deserializeAttributes(in, options);
    makeMeshesUnique();
    // A negative size names no literal, so limbs fall back to 1, "Medium", and the bite below to
    // 0, "Aligned". getLimbSizeText would append nothing for a negative size.
    for (s32* size : {&m_upperLegSize, &m_lowerLegSize, &m_upperArmSize, &m_lowerArmSize})
        if (*size < 0)
            *size = 1;
    if (m_biteSize < 0)
        m_biteSize = 0;
    m_nextFeedPart = BPS_INVALID;
    // A name outside the table leaves the earlier index in place instead of resetting it to
    // RI_NONE.
    const s32 index = residentIndexForName(getName());
    if (index != RI_NONE)
        m_residentIndex = index;
    preloadModels();
}

// ---- set-up ----

void BlorvinObject::setUp()
{
    // Removing first lets set-up run again on a resident that already has parts without doubling
    // them.
    removeBodyParts();
    buildBodyParts();
    const bool running = runState().runtimeActive;
    if (running) {
        // The order matters: the remembered texts are loaded before transformations are restored,
        // and counting, patch visibility and the mesh merge come after, when the parts are in
        // place. Outside the running game none of this happens and the resident shows its plain
        // body.
        loadTransformState();
        applyAccessories();
        restoreTransforms();
        countTransformedParts();
        resetLosePartQueue();
        updatePatchVisibility();
        mergePartMeshes();
        createQuestSticker();
        lockUntransformedLimbs();
    }
    m_cursorTarget.set(findObjectByIdFromQuiet(this, kCursorTargetId, SOT_PHYSICS));
    if (!m_classObject)
        m_classObject = findOwningClass(this);
    // A variable missing now leaves the handle empty, which is no refusal: switchAllows looks it
    // up again at each question and treats a missing one as allowed.
    m_feedAbleVar.set(m_classObject ? m_classObject->findVariable("FeedAble") : nullptr);
    m_questAbleVar.set(m_classObject ? m_classObject->findVariable("QuestAble") : nullptr);
    m_talkAbleVar.set(m_classObject ? m_classObject->findVariable("TalkAble") : nullptr);
    if (running)
        m_inSceneBehavior.set(findBehavior("InScene"));
}

void BlorvinObject::loadTransformState()
{
    const c8* name = getName();
    if (SaveManager* saves = residentSaves()) {
        // Cleared before the call so that text from an earlier load cannot pass for saved text.
        // The locked-limb text is not cleared and enters its call with the value it had.
        m_savedTransform = "";
        saves->getBlorvinString(name, m_savedTransform);
        m_bugsHistoryList = "";
        saves->getBlorvinHistory(name, m_bugsHistoryList);
        saves->getStringAttribute(SC_BlorvinLimbs, name, "UnlockedLimbs", m_limbsLocked);
        // With spaces gone, "Nose; Head" and "Nose;Head" become the same list.
        m_limbsLocked.remove(' ');
    }
    // A saved transformation settles the matter for all three texts. The defaults below, history
    // and locked limbs included, apply just to a resident whose saved transformation is empty.
    if (!m_savedTransform.empty())
        return;
    // The data object's values: the definition it copied.
    const auto* data = dynamic_cast<DataObject*>(getDataObject());
    io::IAttributes* values = data ? data->getDefinitionCopy() : nullptr;
    if (!values)
        return;
    // A missing key or an empty value leaves the target as it was, so a definition may give some
    // of the defaults and not others.
    auto readDefault = [values](const c8* key, core::stringc& into) {
        if (!values->existsAttribute(key))
            return;
        const core::stringc text = values->getAttributeAsString(key);
        if (!text.empty())
            into = text;
    };
    readDefault("DefaultTransform", m_savedTransform);
    readDefault("DefaultHistory", m_bugsHistoryList);
    readDefault("DefaultLimbsLocked", m_limbsLocked);
}

void BlorvinObject::resetLosePartQueue()
{
    SaveManager* saves = residentSaves();
    const core::stringc name = getPathSafeName();
    // The name becomes part of a save key, hence the plain-name form, and a user-made level must
    // leave the save untouched.
    if (!saves || name.empty() || isUserLevelRunning())
        return;
    // For "Tavro" the key is "TavroLosePartQueue".
    SaveAttributeName key((name + "LosePartQueue").c_str());
    saves->setIntAttribute(SC_Variables, key, 0);
}

// ---- the frame ----

void BlorvinObject::OnAnimate(u32 timeMs)
{
    // Catches a mesh node that arrived after the level loaded and a body that has been removed
    // since.
    if (getMeshNode() && !isBodyBuilt())
        setUp();

    // A new game forgets what the resident had eaten in the game before. A user-made level
    // records nothing in the save, so what its residents eat is theirs to keep.
    if (!m_bugsFedList.empty() && !isUserLevelRunning()) {
        const SaveManager* saves = residentSaves();
        if (saves && saves->isFreshNewGame()) {
            // Emptying this list also ends the reset: the outer condition fails on the next frame,
            // so the body is not rebuilt every frame while the game still counts as new. The body
            // is rebuilt directly, without the loading steps of setUp.
            m_bugsFedList = "";
            m_savedTransform = "";
            removeBodyParts();
            buildBodyParts();
        }
    }

    // Hovering the cursor target counts as hovering the resident, so both ask for the same cursor.
    if (const NodePickObject* picker = NodePickObject::current()) {
        const SceneObject* hovered = picker->getHoveredObject();
        if (hovered && (hovered == this || hovered == m_cursorTarget.get()) && playerServices().requestCursor)
            playerServices().requestCursor(1);
    }

    if (m_reacting) {
        auto* node = dynamic_cast<scene::IAnimatedMeshSceneNode*>(getMeshNode());
        // A reaction has no timer of its own. It is over once the mesh node plays another frame
        // range than the one recorded at its start, or once there is no animated node.
        if (!node || node->getStartFrame() != m_reactionStartFrame || node->getEndFrame() != m_reactionEndFrame) {
            m_reacting = false;
            m_reactionDone = true;
        }
    }

    m_emotionTween.update(runState().getDeltaTime(), true);
    applyUnstickRule();
    CharacterObject::OnAnimate(timeMs);
    // Stops at 100, so the counter cannot overflow in a long session.
    if (m_framesSinceLoad < 100)
        ++m_framesSinceLoad;

    // Happens once per object, on the first visible frame of the running game. The flag is set in
    // a user-made level too, where the definition is not marked.
    if (!m_sensed && runState().runtimeActive && isVisible()) {
        m_sensed = true;
        if (!isUserLevelRunning())
            markDefinitionSensed();
    }
}

void BlorvinObject::applyUnstickRule()
{
    // While the flag is set the rule just counts time; a blocked resident is tested for below when
    // it is clear. The flag may be set without tags having been appended, and then its expiry
    // leaves the tags alone.
    if (m_planOnObstacleFreeMesh) {
        m_unstickTimer += getCharacterFrameDelta();
        if (m_unstickTimer <= kUnstickSeconds)
            return;
        m_planOnObstacleFreeMesh = false;
        m_unstickTimer = 0.0f;
        if (!m_unstickAppended)
            return;
        m_unstickAppended = false;
        // Only what the rule appended goes: the designer's text, the same tags included, stays.
        // A text replaced in the meantime is the new owner's and stays too.
        const core::stringc current = getCollideIDsTags();
        // Rebuilds which of the two forms was appended from whether the earlier text was empty, so
        // it must be read before that text is cleared below.
        const c8* appended = m_collideTagsBeforeUnstick.empty() ? kUnstickTags : kUnstickSuffix;
        // Length of what stands before the appended tail. "@#Wall" with the 43-character suffix
        // has 49 characters, so keep is 6 and "@#Wall" remains. The signed casts let a text
        // shorter than the tail give a negative number instead of wrapping round.
        const s32 keep = static_cast<s32>(current.size()) - static_cast<s32>(std::strlen(appended));
        if (keep >= 0 && std::strcmp(current.c_str() + keep, appended) == 0)
            setCollideIDsTags(current.subString(0, static_cast<u32>(keep)).c_str());
        m_collideTagsBeforeUnstick = "";
        return;
    }
    if (!isBlocked())
        return;
    // Kept from before the change, because clone uses this text for the copy's tags while the rule
    // is active.
    m_collideTagsBeforeUnstick = getCollideIDsTags();
    core::stringc tags = m_collideTagsBeforeUnstick;
    tags += tags.empty() ? kUnstickTags : kUnstickSuffix;
    setCollideIDsTags(tags.c_str());
    m_unstickAppended = true;
    m_planOnObstacleFreeMesh = true;
}

// ---- interaction ----

bool BlorvinObject::isFeedable() { return !m_classObject || switchAllows(m_feedAbleVar, m_classObject, "FeedAble"); }

bool BlorvinObject::isTalkable()
{
    // Without a class object there is no switch to ask. Either tag then refuses talk whatever the
    // switch says, and so does an "InScene" behaviour that is currently running.
    if (m_classObject && !switchAllows(m_talkAbleVar, m_classObject, "TalkAble"))
        return false;
    static TagRef noTalk("NoTalk"), unreactive("Unreactive");
    if (hasTag(noTalk.get("NoTalk")) || hasTag(unreactive.get("Unreactive")))
        return false;
    auto* inScene = dynamic_cast<CharacterBehaviorObject*>(m_inSceneBehavior.get());
    return !(inScene && inScene->isCurrent());
}

// Without a save manager there is no creature count, so the answer is no.
bool BlorvinObject::canBeFedNow()
{
    const SaveManager* saves = residentSaves();
    return isFeedable() && saves && saves->getCreatureCount() > 0;
}

bool BlorvinObject::canOfferFeeding()
{
    if (canBeFedNow())
        return true;
    bool carriesCreature = false;
    // Stops at the first creature part found. Slot 1 is skipped because it follows slot 2. find
    // gives -1 for no match, so a path that begins with "Bugs", at position 0, counts as well.
    for (s32 slot = 0; slot < BPS_COUNT && !carriesCreature; ++slot)
        carriesCreature =
            slot != BPS_TEETH_RIGHT && m_parts[static_cast<size_t>(slot)].definitionPath.find("Bugs") >= 0;
    return carriesCreature && feedingServices().isExperimentAvailable && feedingServices().isExperimentAvailable();
}

bool BlorvinObject::isUnresponsive() { return m_sleeping || isHodrickWhileFeedable(); }

bool BlorvinObject::isHodrickWhileFeedable() { return m_residentIndex == RI_HODRICK && isFeedable(); }

bool BlorvinObject::isInSceneBehaviorActive()
{
    const SceneObject* behavior = getCurrentBehavior();
    return behavior && std::strcmp(behavior->getName(), "InScene") == 0;
}

bool BlorvinObject::isTalkingBehaviorActive() const
{
    const SceneObject* behavior = getCurrentBehavior();
    return behavior && std::strcmp(behavior->getName(), "Talking") == 0;
}

// The text is rebuilt into a member on each call, so the returned pointer holds until the next
// call or the end of the resident. Without a definition or the attribute it is an empty string,
// not null.
const wchar_t* BlorvinObject::getFirstName()
{
    io::IAttributes* definition = getDefinition();
    m_firstName = definition && definition->existsAttribute("FirstName")
                      ? definition->getAttributeAsStringW("FirstName")
                      : core::stringw();
    return m_firstName.c_str();
}

// Tests the first eight characters: "ReactionHappy" matches, "HeadReaction" does not.
bool BlorvinObject::isReactionAnimationName(const c8* name) { return name && std::strncmp(name, "Reaction", 8) == 0; }

// Two phases count: feedings still waiting for their timers, and the reaction that plays after the
// change.
bool BlorvinObject::isFeedingInProgress() const { return m_reacting || m_pendingFeedCount > 0; }

bool BlorvinObject::isDigesting() const
{
    // The Body slot has no part node; the search answers null for it, so it needs no special case.
    for (const BodyPart& part : m_parts)
        if (findRunningTimer(part.partObject, kPartTimerId))
            return true;
    return false;
}

void BlorvinObject::cancelFeedingAnimators()
{
    if (TimedAnimator* transform = findRunningTimer(this, kTransformTimerId)) {
        logWithObject("Cancel blorvin transform animator.", this, false, ELL_INFORMATION);
        transform->cancel();
    }
    if (TimedAnimator* digest = findRunningTimer(this, kPartTimerId)) {
        logWithObject("Cancel blorvin digesting animator.", this, false, ELL_INFORMATION);
        digest->cancel();
    }
    // Parts digest independently, so several of these timers can be running at once and each is
    // cancelled.
    for (const BodyPart& part : m_parts)
        if (TimedAnimator* timer = findRunningTimer(part.partObject, kPartTimerId))
            timer->cancel();
    recordFeedingState();
    // Ends the reaction by hand instead of waiting for OnAnimate to notice a changed frame range.
    m_reacting = false;
    m_reactionDone = true;
}

void BlorvinObject::getLimbSizeText(s32 slot, core::stringc& out) const
{
    if (!isLimbSlot(slot))
        return;
    // Left and right share one size: slots 3 and 4 are upper arms, 5 and 6 lower arms, 7 and 8
    // upper legs, 9 and 10 lower legs. Slot 7 with an upper leg size of 2 appends "Short".
    const s32 size = slot <= 4   ? m_upperArmSize
                     : slot <= 6 ? m_lowerArmSize
                     : slot <= 8 ? m_upperLegSize
                                 : m_lowerLegSize;
    // Entry 2 reads "Short" here but "Small" in limbSizeLiterals, so the two lists cannot stand in
    // for each other.
    static const c8* const kSizeTexts[] = {"Tall", "Medium", "Short"};
    if (size >= 0 && size < 3)
        out += kSizeTexts[size];
}
