/*
 * Connects a resident's state to the attribute system, in both directions. The property table
 * binds attribute names to fields or accessors on top of the CharacterObject table, and the filter
 * then decides which of them a given write keeps. Incoming values do work: a new size rebuilds a
 * built body, a slot text changes that part, and RandomPart and ForceLosePart act as commands.
 * CollideIDsTags takes a detour while the unstick rule has text appended, so that
 * chooseAttributesToWrite and writeSpecialAttribute have to agree on it.
 */
#include "gameplay/BlorvinObject.h"

#include "core/RunState.h"
#include "levels/LevelInfo.h"
#include "levels/LevelManager.h"
#include "scene/AttributeFilter.h"
#include "scene/AttributeWriteFlags.h"
#include "scene/PropertyBinder.h"
#include "scene/SceneServices.h"

#include <IAttributes.h>

#include <cstring>

using namespace irr;

namespace {

// The feeding state that only checkpoints and saves keep.
const c8* const kFeedingStateAttributes[] = {"NextBodyTransform", "BugsFed",          "BugsFedList",
                                             "BugsHistoryList",   "IsBeingFed",       "LimbsLocked",
                                             "PlayTransformSound", "SpawnTransformAsObject"};

} // namespace

const PropertyTable& BlorvinObject::properties()
{
    using S = BlorvinObject;
    // Built once, on the first call, and shared by all residents; it holds member pointers and no
    // values of any one resident.
    static const PropertyTable table = makePropertyTable<S>(&CharacterObject::properties(), [](auto& t) {
        // The five sizes go through setters, because a change has to rebuild the body and not just
        // store a number.
        t.add("UpperLegSize", &S::getUpperLegSize, &S::setUpperLegSize).enumeration(limbSizeLiterals);
        t.add("LowerLegSize", &S::getLowerLegSize, &S::setLowerLegSize).enumeration(limbSizeLiterals);
        t.add("UpperArmSize", &S::getUpperArmSize, &S::setUpperArmSize).enumeration(limbSizeLiterals);
        t.add("LowerArmSize", &S::getLowerArmSize, &S::setLowerArmSize).enumeration(limbSizeLiterals);
        t.add("BiteSize", &S::getBiteSize, &S::setBiteSize).enumeration(biteTypeLiterals);
        t.add("NextBodyTransform", &S::m_nextFeedPart).enumeration(bodyPartSlotNames);
        // Bound straight to the field: loading this value runs no setter and starts no feeding.
        t.add("BugsFed", &S::m_bugsFed);
        t.add("BugsFedList", &S::m_bugsFedList);
        t.add("BugsHistoryList", &S::m_bugsHistoryList);
        t.add("LimbsLocked", &S::getLimbsLockedText, &S::setLimbsLocked);
        t.add("IsBeingFed", &S::m_isBeingFed);
        t.add("PlayTransformSound", &S::m_playTransformSound);
        t.add("SpawnTransformAsObject", &S::m_spawnTransformAsObject);
        t.add("EmotionAnimName", &S::getEmotionAnimNameText, &S::setEmotionAnimName);
        t.add("Nose", &S::getSlotAttributeOf<BPS_NOSE>, &S::setSlotAttributeOf<BPS_NOSE>);
        t.add("TeethRight", &S::getSlotAttributeOf<BPS_TEETH_RIGHT>, &S::setSlotAttributeOf<BPS_TEETH_RIGHT>);
        t.add("TeethLeft", &S::getSlotAttributeOf<BPS_TEETH_LEFT>, &S::setSlotAttributeOf<BPS_TEETH_LEFT>);
        t.add("UpperArmRight", &S::getSlotAttributeOf<BPS_UPPER_ARM_RIGHT>,
              &S::setSlotAttributeOf<BPS_UPPER_ARM_RIGHT>);
        t.add("UpperArmLeft", &S::getSlotAttributeOf<BPS_UPPER_ARM_LEFT>, &S::setSlotAttributeOf<BPS_UPPER_ARM_LEFT>);
        t.add("LowerArmRight", &S::getSlotAttributeOf<BPS_LOWER_ARM_RIGHT>,
              &S::setSlotAttributeOf<BPS_LOWER_ARM_RIGHT>);
        t.add("LowerArmLeft", &S::getSlotAttributeOf<BPS_LOWER_ARM_LEFT>, &S::setSlotAttributeOf<BPS_LOWER_ARM_LEFT>);
        t.add("UpperLegRight", &S::getSlotAttributeOf<BPS_UPPER_LEG_RIGHT>,
              &S::setSlotAttributeOf<BPS_UPPER_LEG_RIGHT>);
        t.add("UpperLegLeft", &S::getSlotAttributeOf<BPS_UPPER_LEG_LEFT>, &S::setSlotAttributeOf<BPS_UPPER_LEG_LEFT>);
        t.add("LowerLegRight", &S::getSlotAttributeOf<BPS_LOWER_LEG_RIGHT>,
              &S::setSlotAttributeOf<BPS_LOWER_LEG_RIGHT>);
        t.add("LowerLegLeft", &S::getSlotAttributeOf<BPS_LOWER_LEG_LEFT>, &S::setSlotAttributeOf<BPS_LOWER_LEG_LEFT>);
        t.add("Head", &S::getSlotAttributeOf<BPS_HEAD>, &S::setSlotAttributeOf<BPS_HEAD>);
        t.add("HornRight", &S::getSlotAttributeOf<BPS_HORN_RIGHT>, &S::setSlotAttributeOf<BPS_HORN_RIGHT>);
        t.add("HornLeft", &S::getSlotAttributeOf<BPS_HORN_LEFT>, &S::setSlotAttributeOf<BPS_HORN_LEFT>);
        t.add("Body", &S::getSlotAttributeOf<BPS_BODY>, &S::setSlotAttributeOf<BPS_BODY>);
        t.add("RandomPart", &S::getRandomPart, &S::setRandomPart);
        t.add("ForceLosePart", &S::getForceLosePart, &S::setForceLosePart);
    });
    return table;
}

void BlorvinObject::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    CharacterObject::serializeAttributes(out, options);
}

void BlorvinObject::chooseAttributesToWrite(AttributeFilter& filter, io::SAttributeReadWriteOptions* options) const
{
    CharacterObject::chooseAttributesToWrite(filter, options);
    // Without the full-state flag the feeding state, slot texts, RandomPart and ForceLosePart are
    // all left out. With it but without a running game, the slot texts and RandomPart are left
    // out. With both, RandomPart alone is.
    const bool fullState = hasWriteFlag(options, EARWF_FULL_STATE);
    if (!fullState)
        for (const c8* name : kFeedingStateAttributes)
            filter.skip(name);
    // The slot texts are run-time state: a level baked without the game running keeps none.
    if (!(fullState && runState().runtimeActive))
        for (s32 slot = 0; slot < BPS_COUNT; ++slot)
            filter.skip(bodyPartSlotNames[slot]);
    // A command and not a state: written out, it would transform the resident again on loading.
    filter.skip("RandomPart");
    if (!fullState)
        filter.skip("ForceLosePart");
    // What the unstick rule appended for a while is never written: a checkpoint, a save or a
    // level written meanwhile keeps the designer's text.
    if (m_unstickAppended)
        filter.writeItself("CollideIDsTags");
}

void BlorvinObject::writeSpecialAttribute(const c8* name, io::IAttributes* out,
                                          io::SAttributeReadWriteOptions* options) const
{
    // Reached for this name through the writeItself call in chooseAttributesToWrite; other names
    // belong to the base class.
    if (std::strcmp(name, "CollideIDsTags") == 0)
        out->addString(name, m_collideTagsBeforeUnstick.c_str());
    else
        CharacterObject::writeSpecialAttribute(name, out, options);
}

namespace {

// Stores a size index; a built body is built again for a new one.
void storeSize(BlorvinObject& resident, s32& field, s32 size)
{
    // An unchanged size must not cost a rebuild, which throws away all part nodes.
    if (field == size)
        return;
    // The field is stored before the rebuild, since getPartAttachment reads it for offsets and
    // model names. The old parts go first because buildBodyParts overwrites the node pointers
    // without releasing anything.
    field = size;
    if (resident.isBodyBuilt()) {
        resident.removeBodyParts();
        resident.buildBodyParts();
    }
}

} // namespace

void BlorvinObject::setUpperLegSize(s32 size) { storeSize(*this, m_upperLegSize, size); }
void BlorvinObject::setLowerLegSize(s32 size) { storeSize(*this, m_lowerLegSize, size); }
void BlorvinObject::setUpperArmSize(s32 size) { storeSize(*this, m_upperArmSize, size); }
void BlorvinObject::setLowerArmSize(s32 size) { storeSize(*this, m_lowerArmSize, size); }
void BlorvinObject::setBiteSize(s32 size) { storeSize(*this, m_biteSize, size); }

const c8* BlorvinObject::getSlotAttribute(s32 slot) const
{
    // The pointer belongs to the slot's own string and is good only until that text changes. A
    // slot out of range gives an empty text, not null.
    return slot >= 0 && slot < BPS_COUNT ? m_parts[static_cast<size_t>(slot)].attributeText.c_str() : "";
}

void BlorvinObject::setSlotAttribute(s32 slot, const c8* text)
{
    // The range test comes first because the slot also indexes the name table passed to
    // acceptPartText.
    if (slot < 0 || slot >= BPS_COUNT || !acceptPartText(text, bodyPartSlotNames[slot]))
        return;
    setPartDefinition(slot, text, false);
    // Teeth change as a pair when the left slot is set; setting the right slot changes the right
    // one alone.
    if (slot == BPS_TEETH_LEFT)
        setPartDefinition(BPS_TEETH_RIGHT, text, false);
}

void BlorvinObject::setRandomPart(const c8* creature)
{
    // An empty text names no creature: nothing to transform with.
    if (!creature || !*creature || !acceptPartText(creature, "RandomPart"))
        return;
    transformWith(creature);
}

void BlorvinObject::setForceLosePart(bool lose)
{
    // True takes one part off each time it is set; false gives nothing back.
    if (!lose)
        return;
    loseOnePart();
    // A user-made level keeps nothing in the save.
    const bool userLevel = sceneServices().isUserLevel && sceneServices().isUserLevel();
    // isUserLevel is a callback that may be unset, in which case the level counts as not user-made
    // and the save is queued.
    if (LevelManager* levels = levelInfoManager(); levels && !userLevel)
        levels->queueSave();
}
