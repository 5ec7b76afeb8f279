/*
 * Swaps a resident's body parts when it is fed, restored or shuffled, and records the outcome for
 * the save. Feeding queues an entry and starts a timer on the resident; when that timer stops, the
 * oldest entry goes to changePartDefinition, which hands a reference-counted record to a second
 * timer on the body or part node. Immediate changes skip the queue and enter at
 * changePartDefinition. The two teeth slots act as one part: the left leads and the caller repeats
 * the change on the right. While m_deferMeshMerge is set, changes throw no old parts, play no
 * sounds and leave pops finished.
 */
#include "gameplay/BlorvinObject.h"

#include "animators/AnimatorUtils.h"
#include "animators/SplineAnimators.h"
#include "animators/TimedAnimator.h"
#include "core/Random.h"
#include "core/RunState.h"
#include "core/util/FileUtils.h"
#include "gameplay/PlayerServices.h"
#include "gameplay/ResidentState.h"
#include "levels/LevelInfo.h"
#include "levels/LevelManager.h"
#include "levels/SaveManager.h"
#include "scene/SceneLog.h"
#include "scene/SceneServices.h"
#include "sound/SoundManager.h"

#include <IAttributes.h>
#include <ICameraSceneNode.h>
#include <ISceneManager.h>
#include <ITimer.h>
#include <vector2d.h>

#include <cstring>

using namespace irr;

namespace {

// A resident's prints stay three seconds before they fade.
constexpr float kFootprintLifetime = 3.0f;

constexpr s32 kPartSoundId = 202;
constexpr s32 kBodySoundId = 203;
constexpr f32 kDigestSeconds = 1.5f;
constexpr f32 kBodyChangeSeconds = 0.5f;
// The part timer of the rigid head parts fires at once (the pop is their only motion).
constexpr f32 kHeadPartTimerSeconds = 0.0f;

// The string search gives -1 when nothing matches, so a match at position 0 must count too. An
// empty path, as on a cleared part, carries no creature.
bool carriesCreature(const BodyPart& part) { return part.definitionPath.find("Bugs") >= 0; }

bool isUserLevel()
{
    const SceneServices& services = sceneServices();
    return services.isUserLevel && services.isUserLevel();
}

SaveManager* residentSaves()
{
    LevelManager* levels = levelInfoManager();
    return levels ? levels->getSaveManager() : nullptr;
}

// Without an engine timer the time stays 0, so code that compares two readings sees them as the
// same moment.
u32 engineTimeMs()
{
    const ITimer* timer = runState().engineTimer;
    return timer ? timer->getTime() : 0;
}

// A thrown part fades away once a walking character has touched it.
void watchThrownPart(TimedAnimator* watcher)
{
    auto* part = dynamic_cast<PhysicsObject*>(watcher->getOwnerNode());
    if (!part)
        return;
    // A handle may be empty or hold something that is not a character; both give state -1 and are
    // passed over. The first character in state 0 or 10 starts the fade and ends the search, so
    // one pass does not start it twice.
    for (const SceneObjectHandle& handle : part->touchingCharactersList()) {
        auto* character = dynamic_cast<CharacterObject*>(handle.get());
        const s32 state = character ? character->getCurrentStateId() : -1;
        if (state != 0 && state != 10)
            continue;
        // The watcher stops looping here because its job is done. Alpha and visibility both run
        // for one second, and collision goes at once so the fading part no longer blocks anything.
        watcher->setLoop(false);
        animateAttributeFloat(part, 1.0f, "AlphaOverride", 0.0f);
        animateAttributeInt(part, 1.0f, "Visible", 0);
        part->setCollidable(false);
        return;
    }
}

// The record a part timer carried is its transform handler's once the timer stops.
void forgetPayload(TimedAnimator* timer) { timer->userData1 = nullptr; }

// Puts a pop animation back to its start and plays one step of it; toEnd leaves it finished
// (nothing pops).
void restartPop(scene::ISceneNode* node, MoveSplineAnimator* pop, bool toEnd, u32 timeMs)
{
    pop->setSplinePosition(0.0f);
    pop->setEnabled(true);
    pop->animateNode(node, timeMs);
    // Moving the spline position alone would leave the node in the start pose set just above;
    // sampling at 1.0 writes the end pose to the node now.
    if (toEnd) {
        pop->setSplinePosition(1.0f);
        pop->sampleAndApply(node, 1.0f);
    }
}

} // namespace

// ---- feeding ----

void BlorvinObject::feed(const c8* creature, bool withDelay, bool animate)
{
    // Refused text leaves before any counter, lock or queue has changed, so there is nothing to
    // undo.
    if (!acceptPartText(creature, "creature"))
        return;
    cancelFeedingAnimators();
    ++m_pendingFeedCount;
    if (withDelay)
        applyPoopTime();
    // An open choice unlocks a random limb, a chosen slot unlocks that limb. A value that is out
    // of range without being BPS_INVALID unlocks nothing, and the slot from choosePartFor then
    // stands.
    if (m_nextFeedPart == BPS_INVALID)
        unlockRandomLimb();
    else if (m_nextFeedPart >= 0 && m_nextFeedPart < BPS_COUNT)
        unlockLimb(m_nextFeedPart);
    // A preset slot replaces this choice below and is cleared after one use, so the next feeding
    // chooses freely again.
    s32 slot = choosePartFor(creature, true);
    if (m_nextFeedPart != BPS_INVALID) {
        if (m_nextFeedPart >= 0 && m_nextFeedPart < BPS_COUNT)
            slot = m_nextFeedPart;
        m_nextFeedPart = BPS_INVALID;
    }
    // The slot must be listed before queueTransformation: without a delay the change runs inside
    // that call, and changePartDefinition takes the slot off this list. Added afterwards, it would
    // stay pending.
    m_pendingParts.push_back(slot);
    queueTransformation(slot, creature, withDelay ? kDigestSeconds : 0.0f, animate);
}

// The left teeth slot stands for the pair, and onDigestFinished brings the right one along.
// Storing the right slot would change one side alone.
void BlorvinObject::setNextFeedPart(s32 slot) { m_nextFeedPart = slot == BPS_TEETH_RIGHT ? BPS_TEETH_LEFT : slot; }

// The slot and creature travel in m_transformQueue, while the record on the timer carries the
// animate flag and the name for the log. The text is copied into the entry, so the caller's buffer
// need not outlive the call; null becomes an empty text, which clears the part.
void BlorvinObject::queueTransformation(s32 slot, const c8* creature, f32 delay, bool animate)
{
    QueuedTransform entry;
    entry.slot = slot;
    entry.creature = creature ? creature : "";
    m_transformQueue.push_back(entry);

    auto* record = new PartTransform();
    record->source = entry.creature;
    record->animate = animate;
    TimedAnimator* timer = addTimedAnimator(this, delay, kTransformTimerId);
    if (!timer) {
        record->drop();
        return;
    }
    // The animator holds the record's one reference; onDigestFinished drops it.
    timer->userData1 = record;
    // The handler has to be attached before the stop below, since with a delay of zero that stop
    // is what runs onDigestFinished, still inside this call.
    timer->stopped.addHandler(this, &BlorvinObject::onDigestFinished);
    if (delay <= 0.0f)
        timer->stop();
}

// Entries are taken in the order they were queued, whichever timer stopped. The timer's pointer is
// cleared before anything else, so a later payload release cannot drop the same record again.
void BlorvinObject::onDigestFinished(TimedAnimator* timer)
{
    auto* record = timer ? static_cast<PartTransform*>(timer->userData1) : nullptr;
    if (timer)
        timer->userData1 = nullptr;
    if (m_transformQueue.empty()) {
        if (record)
            record->drop();
        return;
    }
    // This is a copy, not a reference, because the erase on the next line removes the element it
    // came from.
    const QueuedTransform entry = m_transformQueue[0];
    m_transformQueue.erase(0);

    // Without a record the timer's own length decides: a delayed feeding animates and an immediate
    // one does not. A record overrides this with the flag given when it was queued.
    bool animate = timer && timer->getDuration() > 0.0f;
    if (record) {
        animate = record->animate;
        core::stringc line = getName();
        line += " finished eating ";
        line += record->source;
        logWithObject(line.c_str(), this, false);
        record->drop();
    }

    const PartChange change = changePartDefinition(entry.slot, entry.creature.c_str(), animate);
    // The right teeth follow with the same creature unless the left ones failed, so the pair
    // cannot end up half changed by a refused definition.
    if (change != PartChange::Failed && entry.slot == BPS_TEETH_LEFT)
        changePartDefinition(BPS_TEETH_RIGHT, entry.creature.c_str(), animate);
    if (change == PartChange::Failed) {
        // No timer will finish this feeding: give its slot back, or every later reaction
        // would wait for it.
        core::stringc line = "Warning: resident ";
        line += getName();
        line += " cannot eat \"";
        line += entry.creature;
        if (entry.slot < 0 || entry.slot >= BPS_COUNT) {
            line += "\": it has no body-part slot ";
            line += entry.slot;
            line += ".";
        } else {
            line += "\": its definition cannot be read.";
        }
        logWithObject(line.c_str(), this, false, ELL_WARNING);
        releaseFeeding(entry.slot);
    } else if (change == PartChange::NoTimer) {
        // The slot has already left m_pendingParts inside changePartDefinition, so just the
        // feeding count is lowered; BPS_INVALID tells releaseFeeding to leave the list alone. An
        // Applied result leaves the count as it is here.
        releaseFeeding(BPS_INVALID);
    }
}

// The count stops at zero even if it is called too often. One matching list entry is removed per
// call: with slots 3, 5, 3 pending, releasing 3 leaves 5, 3.
void BlorvinObject::releaseFeeding(s32 slot)
{
    if (m_pendingFeedCount > 0)
        --m_pendingFeedCount;
    const s32 index = slot == BPS_INVALID ? -1 : m_pendingParts.linear_search(slot);
    if (index >= 0)
        m_pendingParts.erase(static_cast<u32>(index));
}

void BlorvinObject::setPartDefinition(s32 slot, const c8* text, bool animate)
{
    changePartDefinition(slot, text, animate);
}

// Gives back the reference held through userData1 and clears the pointer, which makes a second
// call harmless. A null timer or an empty payload is accepted.
void BlorvinObject::dropTimerPayload(TimedAnimator* timer)
{
    if (timer && timer->userData1) {
        static_cast<PartTransform*>(timer->userData1)->drop();
        timer->userData1 = nullptr;
    }
}

// The two timers looked up here sit on the resident itself. Timers on the part nodes need no
// visit, as changePartDefinition empties their payload before it returns.
void BlorvinObject::releaseFeedingPayloads()
{
    dropTimerPayload(dynamic_cast<TimedAnimator*>(findNodeAnimatorById(this, kTransformTimerId)));
    dropTimerPayload(dynamic_cast<TimedAnimator*>(findNodeAnimatorById(this, kPartTimerId)));
}

// The length given in seconds counts when the timer is made; an existing timer is returned with
// the duration it already has. The handlers are attached in that branch alone, so a reused timer
// does not call them twice.
TimedAnimator* BlorvinObject::findOrMakePartTimer(scene::ISceneNode* node, f32 seconds)
{
    if (auto* timer = dynamic_cast<TimedAnimator*>(findNodeAnimatorById(node, kPartTimerId)))
        return timer;
    auto* timer = new TimedAnimator(node, seconds, kPartTimerId);
    timer->stopped.addHandler(this, &BlorvinObject::onPartTransformFinished);
    // Runs after the transform handler, which has taken the record by then.
    timer->stopped.addHandler(Callback<TimedAnimator*>(&forgetPayload));
    node->addAnimator(timer);
    // The node took its own reference in addAnimator, so the one from new is given back; the
    // returned pointer stays valid as long as the node keeps the animator.
    timer->drop();
    return timer;
}

// Failed means nothing about the part was altered, NoTimer that the path was recorded but no timer
// was used, and Applied that a record was handed to a timer. An empty or null text is valid and
// clears the part. Each failing check stands before the first write to the part, and that order
// must be kept.
BlorvinObject::PartChange BlorvinObject::changePartDefinition(s32 slot, const c8* text, bool animate)
{
    // Slot 15 ("Invalid") and anything else past the records names no part.
    if (slot < 0 || slot >= BPS_COUNT)
        return PartChange::Failed;
    if (!acceptPartText(text, "part"))
        return PartChange::Failed;
    BodyPart& part = m_parts[static_cast<size_t>(slot)];

    // A bare name gets the creature folder and ".xml", so "Abc" becomes the folder followed by
    // "Abc.xml". Anything with a dot in it is taken as a full path and left alone.
    core::stringc path = text ? text : "";
    if (!path.empty() && path.findFirst('.') < 0)
        path = core::stringc(kCreatureDefinitionFolder) + path + ".xml";
    // Read before the flag is overwritten further down: the tossing rules need to know whether the
    // part being replaced was a plain model.
    const bool oldModelFlag = part.isModelPath;
    const bool isModel = path.find(".obj") >= 0;
    if (isModel)
        animate = false;

    core::stringc modelPath = path;
    io::IAttributes* definition = nullptr;
    if (!isModel) {
        modelPath = "";
        if (!path.empty()) {
            const SceneServices& services = sceneServices();
            definition = services.getDefinitionAttributes ? services.getDefinitionAttributes(path.c_str()) : nullptr;
            if (!definition)
                return PartChange::Failed;
            // The file name is built in steps. A folder "F/" and prefix "P" give "F/P" here, and
            // further down the part name "N" and the extension make it "F/PN.obj"; limb slots also
            // pass through getLimbSizeText in between.
            modelPath = definition->getAttributeAsString("CharacterFolder");
            modelPath += definition->getAttributeAsString("CharacterPrefix");
            if (isLimbSlot(slot))
                getLimbSizeText(slot, modelPath);
        }
    }
    part.isModelPath = isModel;
    setPartDefinitionPath(slot, path.c_str());

    core::vector3df position, rotation;
    core::stringc jointName, partName;
    getPartAttachment(slot, position, rotation, jointName, partName);

    const core::stringc textureOverride = definition ? definition->getAttributeAsString("TextureOverride") : "";
    PartChange change = PartChange::NoTimer;
    if (slot == BPS_BODY) {
        // A body with a single material, or none, skips this block: its path is recorded but no
        // record is made, and the result stays NoTimer.
        if (getMaterialCount() > 1) {
            if (AnimatorRoot* pop = findNodeAnimatorById(this, kPopAnimatorId)) {
                pop->setEnabled(false);
                pop->setEnabled(true);
            }
            // Has to be asked before the next line, after which a timer exists in either case. A
            // fresh timer starts with the instant flag cleared, while a reused one keeps it.
            const bool madeNow = !findNodeAnimatorById(this, kPartTimerId);
            TimedAnimator* timer = findOrMakePartTimer(this, kBodyChangeSeconds);
            if (madeNow)
                m_bodyTimerInstant = false;
            // Once zeroed the body's timer stays instant, as a zero duration would.
            if (m_deferMeshMerge || !animate)
                m_bodyTimerInstant = true;
            auto* record = new PartTransform();
            record->body = 1;
            record->modelPath = modelPath;
            record->source = path;
            record->definition = definition;
            record->textureOverride = textureOverride;
            record->animate = animate;
            // An earlier body change may still be waiting on this timer. Its record is released
            // first, because overwriting the pointer would lose that reference for good.
            dropTimerPayload(timer);
            timer->userData1 = record;
            timer->setEnabled(true);
            // An instant change stops the timer now, so the transform handler runs before this
            // method returns. Otherwise the record waits for the timer, half a second when it was
            // made here.
            if (m_bodyTimerInstant || timer->getDuration() <= 0.0f)
                timer->stop();
            change = PartChange::Applied;
        }
    } else if (PhysicsObject* node = part.partObject) {
        if (!m_deferMeshMerge) {
            // The old part is thrown when the resident is set to do so, or when a plain model is
            // replaced on a head with headwear or on the left lower leg of RI_OSWY. A hidden part
            // is not thrown.
            bool toss = m_spawnTransformAsObject;
            if (oldModelFlag
                && ((slot == BPS_HEAD && hasHeadwear()) || (slot == BPS_LOWER_LEG_LEFT && m_residentIndex == RI_OSWY)))
                toss = true;
            PhysicsObject* head = m_parts[BPS_HEAD].partObject;
            if (toss) {
                if (node->isVisible())
                    spawnOldPart(node, slot);
            } else if ((slot == BPS_HORN_RIGHT || slot == BPS_HORN_LEFT) && m_parts[BPS_HEAD].isModelPath
                       && hasHeadwear() && head && head->isVisible()) {
                // New horns push off headwear: the head model is thrown in place of the horn node
                // and then hidden. The hiding comes second because a second horn finds the head
                // invisible and does not throw it again.
                spawnOldPart(head, slot);
                head->setVisible(false);
            }
        }
        node->setPosition(position);
        node->setRotation(rotation);
        if (!modelPath.empty() && !isModel) {
            modelPath += partName;
            modelPath += ".obj";
        }
        // During a restore the pop is put straight at its end, so loaded parts appear at rest;
        // otherwise it starts over from the first step.
        if (auto* pop = dynamic_cast<MoveSplineAnimator*>(findNodeAnimatorById(node, kPopAnimatorId)))
            restartPop(node, pop, m_deferMeshMerge, engineTimeMs());
        node->setVisible(true);
        // The node's new position, rotation and pop step must reach its absolute transform before
        // the children are updated, since theirs are computed from it.
        node->updateAbsolutePosition();
        updateSubtreePositions(node);
        // The old mesh name is cleared before the timer is stopped, so the transform handler
        // starts from a node without a mesh name. With an empty path the record's model path is
        // empty too.
        node->setMeshFileName("");

        auto* record = new PartTransform();
        record->modelPath = modelPath;
        record->source = path;
        record->definition = definition;
        record->textureOverride = textureOverride;
        record->animate = animate;
        // A head is treated as transparent whatever its definition says. Other parts ask the
        // definition, and a cleared part or a plain model, having none, answers no.
        record->hasTransparency =
            slot == BPS_HEAD || (definition && definition->getAttributeAsBool("InventoryHasTransparency"));
        if (modelPath.find("VirnaFlowerCrown") >= 0) {
            record->backfaceCulling = false;
            record->rimShading = 0.0f;
        }
        const bool rigid = slot == BPS_HEAD || slot == BPS_HORN_RIGHT || slot == BPS_HORN_LEFT;
        TimedAnimator* timer = findOrMakePartTimer(node, rigid ? kHeadPartTimerSeconds : kBodyChangeSeconds);
        dropTimerPayload(timer);
        timer->userData1 = record;
        // A reused timer was stopped by the previous change, so it is enabled before being stopped
        // again. The stop comes at once for these parts, even when the timer was made with half a
        // second.
        timer->setEnabled(true);
        timer->stop();
        // The transform handler took the record during the stop.
        timer->userData1 = nullptr;
        change = PartChange::Applied;
    }

    // Sounds; the second slot of a pair falls in the same millisecond and stays silent.
    const u32 now = engineTimeMs();
    // Clearing a part, restoring, and the first ten frames after loading are silent. The time is
    // stored below even when no sound was played, so it marks the last change that could be heard
    // rather than the last sound.
    if (!m_deferMeshMerge && !path.empty() && m_framesSinceLoad > 10 && now != m_lastFeedingSoundTime) {
        SoundManager* sound = SoundManager::getInstance();
        if (slot == BPS_BODY) {
            if (m_playTransformSound && sound)
                sound->playSound(kBodySoundId);
            if (animate)
                playDefinitionVoice("SndFeedingScreen_FullyTransformed");
        } else if (slot != BPS_TEETH_RIGHT) {
            if (m_playTransformSound && sound)
                sound->playSound(kPartSoundId);
            if (animate)
                playDefinitionVoice("SndFeedingScreen_AdmiringLimb");
        }
        m_lastFeedingSoundTime = now;
    }

    // This runs for every change that did not fail, including those without a timer, which is why
    // onDigestFinished must not release the slot a second time in that case.
    const s32 pendingIndex = m_pendingParts.linear_search(slot);
    if (pendingIndex >= 0)
        m_pendingParts.erase(static_cast<u32>(pendingIndex));
    return change;
}

// Works from the parent down, because a child's absolute transform is built on its parent's. In
// the opposite order grandchildren would be placed with last frame's values.
void BlorvinObject::updateSubtreePositions(scene::ISceneNode* node)
{
    for (scene::ISceneNode* child : node->getChildren()) {
        child->updateAbsolutePosition();
        updateSubtreePositions(child);
    }
}

void BlorvinObject::setPartDefinitionPath(s32 slot, const c8* path)
{
    if (slot < 0 || slot >= BPS_COUNT)
        return;
    BodyPart& part = m_parts[static_cast<size_t>(slot)];
    const c8* text = path ? path : "";
    // An unchanged path keeps the groups already read, so repeating a change costs no definition
    // look-up.
    if (part.definitionPath == text)
        return;
    part.definitionPath = text;
    part.groups.clear();
    // A model shown as it is has no definition to read groups from.
    const SceneServices& services = sceneServices();
    const bool isModel = part.definitionPath.find(".obj") >= 0;
    io::IAttributes* definition =
        *text && !isModel && services.getDefinitionAttributes ? services.getDefinitionAttributes(text) : nullptr;
    if (!definition)
        return;
    const core::stringc groups = definition->getAttributeAsString("Groups");
    const c8* begin = groups.c_str();
    // The loop runs onto the closing zero so that the last group, which has no comma after it, is
    // stored too. Empty pieces are dropped: "a,,b" gives "a" and "b", and an empty text gives no
    // group.
    for (const c8* c = begin;; ++c) {
        if (*c == ',' || *c == 0) {
            if (c > begin)
                part.groups.push_back(core::stringc(begin, static_cast<u32>(c - begin)));
            if (*c == 0)
                break;
            begin = c + 1;
        }
    }
}

// Changes a part at once, past the queue and without raising the pending count. The limb is
// unlocked before the part changes, and the teeth pair is completed here because no
// onDigestFinished call does it.
void BlorvinObject::transformWith(const c8* creature)
{
    if (!creature || !*creature || !acceptPartText(creature, "creature"))
        return;
    const s32 slot = choosePartFor(creature, false);
    unlockLimb(slot);
    setPartDefinition(slot, creature, false);
    if (slot == BPS_TEETH_LEFT)
        setPartDefinition(BPS_TEETH_RIGHT, creature, false);
}

void BlorvinObject::loseOnePart()
{
    // The array is the order in which parts are given up; the first slot that carries a creature
    // goes and the rest stay. The right teeth are skipped because clearing the left clears both.
    static constexpr s32 kOrder[] = {14, 11, 12, 13, 0, 1, 2, 7, 8, 3, 4, 9, 10, 5, 6};
    for (s32 slot : kOrder) {
        if (slot == BPS_TEETH_RIGHT || (slot == BPS_LOWER_LEG_LEFT && m_residentIndex == RI_OSWY))
            continue;
        if (carriesCreature(m_parts[static_cast<size_t>(slot)])) {
            // An empty creature with no delay passes through the queue within this call, which
            // removes the part without animation.
            queueTransformation(slot, "", 0.0f, false);
            return;
        }
    }
}

void BlorvinObject::randomiseFromHistory(bool onlySome)
{
    cancelFeedingAnimators();
    core::array<core::stringc> names;
    u32 refused = 0;
    // The refused count decides whether the list is walked a second time for warnings; a clean
    // history skips that walk.
    residentstate::parseNameList(m_bugsHistoryList.c_str(), names, &refused);
    if (refused > 0) {
        // Name the first few pieces passed over; a damaged list must not flood the log.
        u32 named = 0;
        residentstate::forEachEntry(m_bugsHistoryList.c_str(), [&](const c8* begin, u32 length) {
            if (length <= residentstate::kMaxStemLength && residentstate::isPlainStem(begin, length))
                return true;
            const core::stringc piece(begin,
                                      length < residentstate::kMaxStemLength ? length : residentstate::kMaxStemLength);
            core::stringc line = "Warning: resident ";
            line += getName();
            line += " skips the history entry \"";
            line += piece;
            line += "\": it is not a plain creature name.";
            logWithObject(line.c_str(), this, false, ELL_WARNING);
            // Returning false ends the walk, so at most four entries are reported: the counter
            // gives 1, 2 and 3 to go on, and 4 to stop.
            return ++named < 4;
        });
    }
    const SceneServices& services = sceneServices();
    // Names whose definition cannot be read are removed from the back, so an erase shifts entries
    // that were already checked. Going forwards would skip the entry after each removal.
    for (u32 i = names.size(); i-- > 0;) {
        const core::stringc path = core::stringc(kCreatureDefinitionFolder) + names[i] + ".xml";
        if (!services.getDefinitionAttributes || !services.getDefinitionAttributes(path.c_str()))
            names.erase(i);
    }
    if (names.empty())
        return;
    const s32 last = static_cast<s32>(names.size()) - 1;
    for (s32 slot = 0; slot < BPS_COUNT; ++slot) {
        // Slots without a creature stay as they are. With onlySome set, the right arm, leg and
        // horn slots are passed over as well and get their look from the left partner below.
        if (slot == BPS_TEETH_RIGHT || !carriesCreature(m_parts[static_cast<size_t>(slot)]))
            continue;
        if (onlySome
            && (slot == BPS_UPPER_ARM_RIGHT || slot == BPS_LOWER_ARM_RIGHT || slot == BPS_UPPER_LEG_RIGHT
                || slot == BPS_LOWER_LEG_RIGHT || slot == BPS_HORN_RIGHT))
            continue;
        const core::stringc& name = names[static_cast<u32>(randomIntBetween(0, last))];
        setPartDefinition(slot, name.c_str(), false);
        if (slot == BPS_TEETH_LEFT) {
            setPartDefinition(BPS_TEETH_RIGHT, name.c_str(), false);
            continue;
        }
        if (!onlySome)
            continue;
        // The right-hand partner follows when its limb is open.
        s32 partner = -1;
        switch (slot) {
        case BPS_UPPER_ARM_LEFT: partner = BPS_UPPER_ARM_RIGHT; break;
        case BPS_LOWER_ARM_LEFT: partner = BPS_LOWER_ARM_RIGHT; break;
        case BPS_UPPER_LEG_LEFT: partner = BPS_UPPER_LEG_RIGHT; break;
        case BPS_LOWER_LEG_LEFT: partner = BPS_LOWER_LEG_RIGHT; break;
        case BPS_HORN_LEFT: partner = BPS_HORN_RIGHT; break;
        default: break;
        }
        // The partner takes the same creature as the left side even if it carried none before,
        // provided its limb is unlocked. A locked partner is left unchanged.
        if (partner >= 0 && isLimbUnlocked(partner))
            setPartDefinition(partner, name.c_str(), false);
    }
}

// Rebuilds the parts from the saved text. Saving is switched off first, so the half-built states
// in between are not written over the save being read.
void BlorvinObject::restoreTransforms()
{
    if (m_savedTransform.empty())
        return;
    residentstate::SavedTransform saved;
    residentstate::parseSavedTransform(m_savedTransform.c_str(), saved);
    SaveManager* saves = residentSaves();
    const bool savingWas = saves && saves->isSavingEnabled();
    if (saves)
        saves->setSavingEnabled(false);
    // Must be set before the first part changes and cleared after the last: it keeps a load from
    // throwing parts, playing sounds or animating pops, and makes the body timer instant.
    m_deferMeshMerge = true;
    for (s32 slot = 0; slot < BPS_COUNT; ++slot) {
        if (slot == BPS_TEETH_RIGHT)
            continue;
        const residentstate::EntryKind kind = saved.kinds[static_cast<size_t>(slot)];
        if (kind == residentstate::EntryKind::Refused) {
            // Called for what it does with a refused text; the answer does not matter, as the slot
            // is skipped in either case.
            acceptPartText(saved.stems[static_cast<size_t>(slot)].c_str(), "saved part");
            continue;
        }
        if (kind != residentstate::EntryKind::Stem)
            continue;
        const core::stringc& stem = saved.stems[static_cast<size_t>(slot)];
        // The saved name is kept even if the file check below fails, so the attribute text still
        // holds it although the part itself is not changed.
        m_parts[static_cast<size_t>(slot)].attributeText = stem;
        const core::stringc path = core::stringc(kCreatureDefinitionFolder) + stem + ".xml";
        if (!fileExists(path.c_str()))
            continue;
        setPartDefinition(slot, path.c_str(), true);
        if (slot == BPS_TEETH_LEFT)
            setPartDefinition(BPS_TEETH_RIGHT, path.c_str(), true);
    }
    m_deferMeshMerge = false;
    PhysicsObject* head = m_parts[BPS_HEAD].partObject;
    // New horns hide headwear when they are put on in play, but not during a restore, so the same
    // state is set here once all slots are known.
    if (hasHeadwear() && head && !carriesCreature(m_parts[BPS_HEAD])
        && (!m_parts[BPS_HORN_RIGHT].definitionPath.empty() || !m_parts[BPS_HORN_LEFT].definitionPath.empty()))
        head->setVisible(false);
    // A part that carries a creature must not stay locked, whatever the locked-limbs text says.
    // The loop runs after the restore, when the final paths are in place.
    for (s32 slot = 0; slot < BPS_COUNT; ++slot)
        if (carriesCreature(m_parts[static_cast<size_t>(slot)]))
            unlockLimb(slot);
    // Saving comes back as it was: a save switched off by someone else stays off.
    if (saves && savingWas)
        saves->setSavingEnabled(true);
}

// Writes one entry per slot in slot order, with " ;" for an empty one, so the position tells the
// slot. Parts Ant, none and Bee give "Ant; ;Bee;". The right teeth have no entry, and
// restoreTransforms skips them likewise.
void BlorvinObject::recordFeedingState()
{
    countTransformedParts();
    core::stringc transform;
    core::stringc fed;
    for (s32 slot = 0; slot < BPS_COUNT; ++slot) {
        if (slot == BPS_TEETH_RIGHT)
            continue;
        BodyPart& part = m_parts[static_cast<size_t>(slot)];
        if (part.definitionPath.empty()) {
            part.attributeText = "";
            transform += " ;";
            continue;
        }
        const core::stringc stem = residentstate::fileStem(part.definitionPath.c_str());
        part.attributeText = stem;
        transform += stem;
        transform += ";";
        if (part.definitionPath.find("/Bugs/") >= 0) {
            fed += stem;
            fed += ";";
            // The fed list is rebuilt on each call, while the history grows and keeps creatures
            // the resident no longer carries. Names shorter than two characters and names already
            // listed are not added.
            if (stem.size() >= 2 && !residentstate::listHasEntry(m_bugsHistoryList.c_str(), stem.c_str())) {
                m_bugsHistoryList += stem;
                m_bugsHistoryList += ";";
            }
        }
    }
    m_savedTransform = transform;
    m_bugsFedList = fed;

    // A user-made level keeps its residents out of the player's save and the challenges.
    if (isUserLevel())
        return;
    const core::stringc name = getPathSafeName();
    SaveManager* saves = residentSaves();
    if (saves && !name.empty()) {
        core::stringc stored;
        saves->getBlorvinString(name.c_str(), stored);
        // The stored text is compared first, so an unchanged state causes no write for the
        // transform or the history. The locked limbs are written without such a check.
        if (stored != m_savedTransform)
            saves->setBlorvinString(name.c_str(), m_savedTransform.c_str());
        stored = "";
        saves->getBlorvinHistory(name.c_str(), stored);
        if (stored != m_bugsHistoryList)
            saves->setBlorvinHistory(name.c_str(), m_bugsHistoryList.c_str());
        saves->setStringAttribute(SC_BlorvinLimbs, name.c_str(), "UnlockedLimbs", m_limbsLocked.c_str());
    }
    if (const SceneServices& services = sceneServices(); services.rerunChallengeChecks)
        services.rerunChallengeChecks(2);
}

void BlorvinObject::setLimbsLocked(const c8* text)
{
    const c8* value = text ? text : "";
    if (m_limbsLocked == value)
        return;
    // A text that is too long is refused as a whole and the old value stays. Cutting it could
    // leave half a slot name in the list.
    if (!residentstate::isLockedLimbsTextAcceptable(value)) {
        core::stringc line = "Warning: resident ";
        line += getName();
        line += " refuses a locked-limbs text of more than ";
        line += static_cast<s32>(residentstate::kMaxLockedLimbsLength);
        line += " characters.";
        logWithObject(line.c_str(), this, false, ELL_WARNING);
        return;
    }
    m_limbsLocked = value;
    // Nothing is recorded while attributes are being read or parts restored, since the other
    // fields that go into the save may not be filled in yet.
    if (!isReadingAttributes() && !m_deferMeshMerge)
        recordFeedingState();
}

// Removes each occurrence of the slot's name and semicolon, so duplicates go too. From "A;B;C;"
// with entry "B;", found at 2, the pieces "A;" and "C;" are joined. The text is edited directly,
// so no save is triggered here.
void BlorvinObject::unlockLimb(s32 slot)
{
    if (slot < 0 || slot >= BPS_COUNT)
        return;
    core::stringc entry = bodyPartSlotNames[slot];
    entry += ";";
    for (s32 at = m_limbsLocked.find(entry.c_str()); at >= 0; at = m_limbsLocked.find(entry.c_str()))
        m_limbsLocked = m_limbsLocked.subString(0, static_cast<u32>(at))
                        + m_limbsLocked.subString(static_cast<u32>(at) + entry.size(), m_limbsLocked.size());
}

// Picks among the limbs that are locked and open to the current tier. If there are none nothing
// happens, and with a single candidate no random number is drawn.
void BlorvinObject::unlockRandomLimb()
{
    const s32 tier = getUnlockTier();
    std::array<s32, BPS_COUNT> candidates{};
    u32 count = 0;
    for (s32 slot = 0; slot < BPS_COUNT; ++slot)
        if (slot != BPS_TEETH_RIGHT && isSlotEligibleInTier(slot, tier) && !isLimbUnlocked(slot))
            candidates[count++] = slot;
    if (count == 0)
        return;
    u32 pick = 0;
    if (count > 1) {
        // f in [1, 2) from 23 mantissa bits, less one.
        const f32 u = static_cast<f32>(randomNext() & 0x7fffffu) / 8388608.0f;
        // With five candidates and u = 0.5 the product 2.5 is cut to index 2. The check below
        // guards the upper end, where rounding in the float product could reach count itself.
        pick = static_cast<u32>(static_cast<f32>(count) * u);
        if (pick >= count)
            pick = count - 1;
    }
    unlockLimb(candidates[pick]);
}

void BlorvinObject::spawnOldPart(PhysicsObject* node, s32 slot)
{
    scene::ISceneManager* manager = getSceneManager();
    if (!node || !manager)
        return;
    // The matrix is read by reference, so it has to be brought up to date before the copy is
    // placed with it.
    node->updateAbsolutePosition();
    const core::matrix4& world = node->getAbsoluteTransformation();
    auto* copy = dynamic_cast<PhysicsObject*>(node->clone(manager->getRootSceneNode(), manager));
    if (!copy)
        return;
    copy->removeAnimators();
    // The copy hangs under the scene root, where the old position relative to a joint means
    // nothing; world position and rotation keep it where the part was seen.
    copy->setPosition(world.getTranslation());
    copy->setRotation(world.getRotationDegrees());
    copy->updateAbsolutePosition();
    if (core::stringc(copy->getMeshFileName()).find("KelpinHat") >= 0)
        copy->setMeshFileName("Content/Models/Blorvin/Accessories/KelpinHat02.obj");
    copy->setCollisionAlignment(CA_ALIGN_COLLISION_TO_MESH);
    copy->setBoundType(BT_BOX);
    copy->setPhysicsState(PS_DYNAMIC);
    // Alignment, bounds, physics state and a possible mesh swap come before this call, so that the
    // body is built from the final settings.
    copy->rebuildPhysicsBody();
    copy->setCollidable(true);
    copy->setCollisionReportMode(2);

    TimedAnimator* watcher = addTimedAnimator(copy, 1.0f, -1);
    if (watcher) {
        watcher->setLoop(true);
        watcher->stepCallback = Callback<TimedAnimator*>(&watchThrownPart);
    }

    core::vector3df impulse;
    // An arm, leg or body part is pushed level, with strength 20, away from the resident's origin.
    // Heads, horns and parts thrown for other reasons fly backwards and up: facing (0, 0, 1) gives
    // (0, 100, -100).
    if (m_spawnTransformAsObject && slot != BPS_HEAD && slot != BPS_HORN_RIGHT && slot != BPS_HORN_LEFT) {
        core::vector3df away = copy->getAbsolutePosition() - getAbsolutePosition();
        away.Y = 0.0f;
        impulse = away.normalize() * 20.0f;
    } else {
        const core::vector3df forward = getForwardDirection();
        impulse.set(-100.0f * forward.X, 100.0f - 100.0f * forward.Y, -100.0f * forward.Z);
    }
    copy->applyForce(impulse, core::vector3df(), 1);
    // The root holds the copy (clone hands no reference back); a handle forgets it when it goes.
    m_thrownParts.emplace_back(copy);
}

void BlorvinObject::applyPoopTime()
{
    LevelInfo* info = LevelInfo::getCurrent();
    io::IAttributes* definition = getDefinition();
    SaveManager* saves = residentSaves();
    if (!info || !definition || !saves || isUserLevel())
        return;
    const s32 minute = info->getRunningTimeInMinutes() % 1440;
    // The running time is reduced to the minute of the day, so 1500 minutes become 60. Past the
    // PoopTime minute nothing is stored.
    if (minute >= static_cast<s32>(definition->getAttributeAsFloat("PoopTime")))
        return;
    const core::stringc name = getPathSafeName();
    if (name.empty())
        return;
    SaveAttributeName key((name + "SkipDays").c_str());
    const s32 skipDays = saves->getIntAttribute(SC_Variables, key);
    // Zero becomes 1 and any other value is written back unchanged, so several feedings on one day
    // do not add up.
    saves->setIntAttribute(SC_Variables, key, skipDays == 0 ? 1 : skipDays);
}

// The teeth pair counts once, through its left slot, so a full set of teeth does not add two to
// m_bugsFed.
void BlorvinObject::countTransformedParts()
{
    s32 count = 0;
    for (s32 slot = 0; slot < BPS_COUNT; ++slot)
        if (slot != BPS_TEETH_RIGHT && carriesCreature(m_parts[static_cast<size_t>(slot)]))
            ++count;
    m_bugsFed = count;
}

void BlorvinObject::lockUntransformedLimbs()
{
    for (s32 slot = 0; slot < BPS_COUNT; ++slot)
        if (slot != BPS_TEETH_RIGHT && !carriesCreature(m_parts[static_cast<size_t>(slot)]))
            lockLimb(slot);
}

bool BlorvinObject::playReaction(const c8* animation)
{
    if (!animation || !*animation)
        return false;
    // State 9 is entered after its animation was accepted. If it is refused the character keeps
    // its current state, and the result tells the caller so.
    const bool accepted = setStateAnimation(9, animation, false);
    if (accepted)
        changeState(9);
    return accepted;
}

void BlorvinObject::playFootstepSound(s32 foot, const core::vector3df& position, const core::vector3df& groundNormal,
                                      bool force)
{
    const PlayerServices& services = playerServices();
    scene::ISceneManager* manager = getSceneManager();
    scene::ICameraSceneNode* camera = manager ? manager->getActiveCamera() : nullptr;
    // Each condition must hold for a print: a decal service, a texture path, suitable ground,
    // footsteps switched on, and a camera closer than 100 units, compared as 10000 squared to
    // avoid a root. The base call at the end runs even when no print is made.
    if (services.addDecal && !getFootstepDecalPath().empty() && groundTakesFootprints() && m_drawFootsteps && camera
        && camera->getAbsolutePosition().getDistanceFromSQ(position) < 10000.0f) {
        core::vector3df facing(0.0f, 0.0f, 1.0f);
        core::matrix4 turn;
        turn.setRotationDegrees(getAbsoluteTransformation().getRotationDegrees());
        turn.rotateVect(facing);
        // The facing direction is turned around and measured in the ground plane. An unturned
        // resident faces (0, 0, 1), which gives an angle of 90 and a decal rotation of 360 - 90 -
        // 90 = 180.
        const f32 yaw = static_cast<f32>(core::vector2df(-facing.X, -facing.Z).getAngle());
        const f32 rotation = 360.0f - yaw - 90.0f;
        // Foot 1 is the left and foot 0 the right. A lower leg with any definition set leaves the
        // small print, so the two feet can leave different ones.
        const bool smallFoot = (foot == 1 && !m_parts[BPS_LOWER_LEG_LEFT].definitionPath.empty())
                               || (foot == 0 && !m_parts[BPS_LOWER_LEG_RIGHT].definitionPath.empty());
        const c8* small = m_smallFootstepTexture.empty() ? kSmallFootstepTexture : m_smallFootstepTexture.c_str();
        const c8* texture = smallFoot ? small : getFootstepDecalPath().c_str();
        const f32 scale = getFootstepDecalScale();
        services.addDecal(texture, position, groundNormal, core::vector3df(scale, scale, scale), rotation,
                          kFootprintLifetime);
    }
    CharacterObject::playFootstepSound(foot, position, groundNormal, force);
}
