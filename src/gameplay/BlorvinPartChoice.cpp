/*
 * Chooses which body slot a creature is to change and answers what each slot shows, whether it is
 * locked and whether it may change. The shared state is the definition path of each part, where
 * "Bugs" marks a creature part, a text list of locked slots, and a deck of slots not drawn yet.
 * Slots open in cumulative tiers, which choosePartFor combines with locks, pending feedings and
 * present parts before it draws through the deck. canTransformPart adds rules under which a
 * changed part opens its neighbours. The right tooth is left out of choices and counts, since it
 * follows the left one.
 */
#include "gameplay/BlorvinObject.h"

#include "gameplay/FeedingServices.h"

#include "core/Random.h"
#include "core/Shuffle.h"
#include "gameplay/PlayerServices.h"
#include "gameplay/QuestManager.h"
#include "gameplay/ResidentServices.h"

#include <cstring>

using namespace irr;

namespace {

// A uniform fraction in [0, 1) from 23 random mantissa bits.
f32 randomFraction() { return static_cast<f32>(randomNext() & 0x7fffffu) / 8388608.0f; }

// An index among count elements; a single element is taken without drawing.
u32 randomIndex(u32 count)
{
    // A count of 0 also yields 0, so a caller must know that its list has elements before indexing
    // with the result.
    if (count <= 1)
        return 0;
    // For example, a fraction of 0.5 with 5 elements gives 2.5, cut to index 2.
    const u32 index = static_cast<u32>(randomFraction() * static_cast<f32>(count));
    return index < count ? index : count - 1;
}

// The first tier from which a slot may be chosen: lower limbs, upper limbs, head, body.
s32 firstTierOf(s32 slot)
{
    switch (slot) {
    case BPS_LOWER_ARM_RIGHT:
    case BPS_LOWER_ARM_LEFT:
    case BPS_LOWER_LEG_RIGHT:
    case BPS_LOWER_LEG_LEFT: return 0;
    case BPS_UPPER_ARM_RIGHT:
    case BPS_UPPER_ARM_LEFT:
    case BPS_UPPER_LEG_RIGHT:
    case BPS_UPPER_LEG_LEFT: return 1;
    case BPS_BODY: return 3;
    default: return 2;
    }
}

// The search returns -1 when the text is absent, so an empty path counts as carrying no creature.
bool carriesCreature(const BodyPart& part) { return part.definitionPath.find("Bugs") >= 0; }

bool isSlotInRange(s32 slot) { return slot >= 0 && slot < BPS_COUNT; }

// True only while the feeding screen is open and the leg is available. Each callback is tested
// before its call, so an unset one counts as no.
bool legTransformOffered()
{
    const ResidentServices& services = residentServices();
    return feedingServices().isFeedingScreenOpen && feedingServices().isFeedingScreenOpen() && feedingServices().isLegTransformAvailable
           && feedingServices().isLegTransformAvailable();
}

} // namespace

// Tiers are cumulative: tier 1 covers the upper and the lower limbs, and tier 3 covers every slot.
bool BlorvinObject::isSlotEligibleInTier(s32 slot, s32 tier) { return tier >= firstTierOf(slot); }

// A slot is unlocked when its name is missing from m_limbsLocked. The right tooth and slots out of
// range always report locked, so loops that look for locked slots have to skip the right tooth.
bool BlorvinObject::isLimbUnlocked(s32 slot)
{
    if (!isSlotInRange(slot) || slot == BPS_TEETH_RIGHT)
        return false;
    // While the leg transformation is offered, a lower left leg with its own non-creature model
    // counts as unlocked even if it is on the list.
    if (slot == BPS_LOWER_LEG_LEFT) {
        const core::stringc& path = m_parts[BPS_LOWER_LEG_LEFT].definitionPath;
        if (!path.empty() && path.find("Bugs") < 0 && legTransformOffered())
            return true;
    }
    // The semicolon closes the name, so it can't match the start of a longer one. lockLimb must
    // build its entries in the same form.
    core::stringc entry = bodyPartSlotNames[slot];
    entry += ";";
    return m_limbsLocked.find(entry.c_str()) < 0;
}

void BlorvinObject::lockLimb(s32 slot)
{
    if (!isSlotInRange(slot))
        return;
    core::stringc entry = bodyPartSlotNames[slot];
    entry += ";";
    // Locking a slot twice leaves a single entry.
    if (m_limbsLocked.find(entry.c_str()) < 0)
        m_limbsLocked += entry;
}

// Returns the lowest tier that still holds a locked slot, or 3 when at most the body is locked.
// With the lower limbs unlocked and one upper arm locked, tier 0 passes and the result is 1.
// Without the right tooth exception the result could never reach 3.
s32 BlorvinObject::getUnlockTier()
{
    for (s32 tier = 0; tier < 3; ++tier)
        for (s32 slot = 0; slot < BPS_COUNT; ++slot)
            if (slot != BPS_TEETH_RIGHT && isSlotEligibleInTier(slot, tier) && !isLimbUnlocked(slot))
                return tier;
    return 3;
}

// Picks a slot for the creature and takes it out of the deck, so even a call made only to ask
// affects later picks.
s32 BlorvinObject::choosePartFor(const c8* creature, bool onlyUnlocked)
{
    // The creature's definition path, for telling a slot that shows it already.
    core::stringc creaturePath = creature ? creature : "";
    // A bare name without a dot is expanded to a full path, as the parts store paths.
    if (!creaturePath.empty() && creaturePath.findFirst('.') < 0)
        creaturePath = core::stringc(kCreatureDefinitionFolder) + creaturePath + ".xml";

    std::array<bool, BPS_COUNT> carries{}, pending{}, unlocked{}, same{};
    for (s32 slot = 0; slot < BPS_COUNT; ++slot) {
        const BodyPart& part = m_parts[static_cast<size_t>(slot)];
        carries[slot] = carriesCreature(part);
        // The Nose is never held back by a feeding on its way.
        pending[slot] = slot != BPS_NOSE && m_pendingParts.linear_search(slot) >= 0;
        unlocked[slot] = isLimbUnlocked(slot);
        same[slot] = part.definitionPath.equals_ignore_case(creaturePath);
    }
    const bool bodyShowsSomething = !m_parts[BPS_BODY].definitionPath.empty();

    core::array<s32> candidates(BPS_COUNT);
    // Each call refills the shared candidate list, so after a chain of attempts it holds the
    // matches of the last one tried.
    auto collect = [&](auto&& take) {
        candidates.set_used(0);
        for (s32 slot = 0; slot < BPS_COUNT; ++slot)
            if (slot != BPS_TEETH_RIGHT && take(slot))
                candidates.push_back(slot);
        return !candidates.empty();
    };
    // Stops at the first tier with a match. Lower tiers had none by then, so the candidates all
    // belong to that tier.
    auto collectByTier = [&](auto&& take) {
        for (s32 tier = 0; tier <= 3; ++tier)
            if (collect([&](s32 slot) { return isSlotEligibleInTier(slot, tier) && take(slot); }))
                return true;
        return false;
    };
    // The passes run from strict to lax and stop at the first match: locked slots without a
    // creature, then permitted ones without a creature, then those not showing this creature, then
    // any permitted slot. If only an upper arm is locked and onlyUnlocked is false, the first pass
    // picks that arm although the lower limbs are free. The last pass is reached only when
    // onlyUnlocked is set and no slot is unlocked.
    const bool found =
        (!onlyUnlocked && collectByTier([&](s32 s) { return !unlocked[s] && !carries[s] && !pending[s]; }))
        || collectByTier([&](s32 s) { return (unlocked[s] || !onlyUnlocked) && !carries[s] && !pending[s]; })
        || collect([&](s32 s) { return (unlocked[s] || !onlyUnlocked) && !same[s] && !pending[s]; })
        || collect([&](s32 s) { return unlocked[s] || !onlyUnlocked; })
        || (bodyShowsSomething && collect([&](s32 s) { return !same[s] && !pending[s]; }));

    s32 result = BPS_BODY;
    if (found) {
        // The deck prefers slots not drawn yet in this cycle; among those the order is random.
        shufflePermutation(candidates);
        // The size serves as "none found". The list is already shuffled, so its first entry still
        // in the deck is a random one.
        u32 pick = candidates.size();
        for (u32 i = 0; i < candidates.size() && pick == candidates.size(); ++i)
            if (m_partDeck.linear_search(candidates[i]) >= 0)
                pick = i;
        result = candidates[pick < candidates.size() ? pick : randomIndex(candidates.size())];
    } else if (bodyShowsSomething) {
        // Any choosable slot; the right tooth alone is never one (it follows the left).
        const u32 index = randomIndex(BPS_COUNT - 1);
        // Index 1 becomes slot 2 and the last index becomes BPS_COUNT - 1, so the shift steps over
        // slot 1.
        result = index == 0 ? BPS_NOSE : static_cast<s32>(index) + 1;
    }

    const s32 inDeck = m_partDeck.linear_search(result);
    if (inDeck >= 0)
        m_partDeck.erase(static_cast<u32>(inDeck));
    // Refilling right after the last card is drawn means the next call starts with a full deck.
    if (m_partDeck.empty())
        m_partDeck = m_partOrder;
    return result;
}

bool BlorvinObject::canTransformPart(s32 slot)
{
    if (!isSlotInRange(slot))
        return false;
    // At tier 3 the eligibility test below accepts every slot.
    const s32 tier = getUnlockTier();
    auto carries = [this](s32 s) { return carriesCreature(m_parts[static_cast<size_t>(s)]); };

    // An own lower left leg (a model put there by the story) is fed through the leg quest only.
    const core::stringc& legPath = m_parts[BPS_LOWER_LEG_LEFT].definitionPath;
    if (slot == BPS_LOWER_LEG_LEFT && !legPath.empty() && legPath.find("Bugs") < 0) {
        const ResidentServices& services = residentServices();
        if (feedingServices().isFeedingScreenOpen && feedingServices().isFeedingScreenOpen())
            return feedingServices().isLegTransformAvailable && feedingServices().isLegTransformAvailable();
        return true;
    }
    // A slot that already carries a creature may be changed again whatever the tier.
    if (isSlotEligibleInTier(slot, tier) || carries(slot))
        return true;
    // A creature on a lower limb opens the upper limb of the same side ahead of its tier: a
    // changed right lower arm opens the right upper arm, not the left.
    switch (slot) {
    case BPS_UPPER_ARM_RIGHT:
        if (carries(BPS_LOWER_ARM_RIGHT))
            return true;
        break;
    case BPS_UPPER_ARM_LEFT:
        if (carries(BPS_LOWER_ARM_LEFT))
            return true;
        break;
    case BPS_UPPER_LEG_RIGHT:
        if (carries(BPS_LOWER_LEG_RIGHT))
            return true;
        break;
    case BPS_UPPER_LEG_LEFT:
        if (carries(BPS_LOWER_LEG_LEFT))
            return true;
        break;
    default: break;
    }
    if (slot == BPS_NOSE || slot == BPS_TEETH_LEFT) {
        const bool lowerAll = carries(BPS_LOWER_ARM_RIGHT) && carries(BPS_LOWER_ARM_LEFT)
                              && carries(BPS_LOWER_LEG_RIGHT) && carries(BPS_LOWER_LEG_LEFT);
        // Each bool adds 0 or 1, so this counts the changed upper limbs; any two of them are
        // enough.
        const s32 upper = carries(BPS_UPPER_ARM_RIGHT) + carries(BPS_UPPER_ARM_LEFT) + carries(BPS_UPPER_LEG_RIGHT)
                          + carries(BPS_UPPER_LEG_LEFT);
        if (lowerAll || upper >= 2)
            return true;
    }
    if ((slot == BPS_HORN_RIGHT || slot == BPS_HORN_LEFT) && carries(BPS_HEAD) && carries(BPS_NOSE))
        return true;
    if ((slot == BPS_HEAD || slot == BPS_TEETH_LEFT) && carries(BPS_NOSE))
        return true;
    for (s32 other = 0; other < BPS_COUNT; ++other)
        if (isSlotEligibleInTier(other, tier) && !isLimbUnlocked(other))
            return false;
    return isSlotEligibleInTier(slot, tier + 1);
}

// Looks only at which neighbours carry creatures, not at locks or tiers. Upper limbs, horns, teeth
// and the body have no substitute and give -1.
s32 BlorvinObject::getSubstitutePart(s32 slot) const
{
    // The first neighbour in the list that carries no creature part yet, else -1.
    auto firstFree = [this](std::initializer_list<s32> neighbours) {
        for (s32 s : neighbours)
            if (!carriesCreature(m_parts[static_cast<size_t>(s)]))
                return s;
        return -1;
    };
    switch (slot) {
    case BPS_LOWER_ARM_RIGHT: return firstFree({BPS_UPPER_ARM_RIGHT});
    case BPS_LOWER_ARM_LEFT: return firstFree({BPS_UPPER_ARM_LEFT});
    case BPS_LOWER_LEG_RIGHT: return firstFree({BPS_UPPER_LEG_RIGHT});
    case BPS_LOWER_LEG_LEFT: return firstFree({BPS_UPPER_LEG_LEFT});
    case BPS_HEAD: return firstFree({BPS_HORN_LEFT, BPS_HORN_RIGHT, BPS_NOSE});
    case BPS_NOSE:
        // The head parts open up in this order: teeth, head, then the horns.
        return firstFree({BPS_TEETH_LEFT, BPS_HEAD, BPS_HORN_LEFT, BPS_HORN_RIGHT});
    default: return -1;
    }
}

bool BlorvinObject::hasPartDefinition(s32 slot) const
{
    return isSlotInRange(slot) && !m_parts[static_cast<size_t>(slot)].definitionPath.empty();
}

bool BlorvinObject::isPartTransformed(int slot)
{
    return isSlotInRange(slot) && carriesCreature(m_parts[static_cast<size_t>(slot)]);
}

// Needs the full stored path in the same letter case, unlike choosePartFor, which expands bare
// names and ignores case.
bool BlorvinObject::isPartTransformedTo(int slot, const char* definition)
{
    return isSlotInRange(slot) && definition && m_parts[static_cast<size_t>(slot)].definitionPath == definition;
}

bool BlorvinObject::hasAnyTransformedPart() const
{
    for (s32 slot = 0; slot < BPS_COUNT; ++slot)
        if (slot != BPS_TEETH_RIGHT && carriesCreature(m_parts[static_cast<size_t>(slot)]))
            return true;
    return false;
}

bool BlorvinObject::isFullyTransformed() const
{
    for (s32 slot = 0; slot < BPS_COUNT; ++slot)
        if (slot != BPS_TEETH_RIGHT && !carriesCreature(m_parts[static_cast<size_t>(slot)]))
            return false;
    return true;
}

// The teeth count once, through the left one. A null definition ends the loop at once and gives 0.
int BlorvinObject::countPartsWithDefinition(const char* definition)
{
    int count = 0;
    for (s32 slot = 0; definition && slot < BPS_COUNT; ++slot)
        if (slot != BPS_TEETH_RIGHT && m_parts[static_cast<size_t>(slot)].definitionPath == definition)
            ++count;
    return count;
}

int BlorvinObject::countPartsInGroup(const char* group)
{
    int count = 0;
    for (s32 slot = 0; group && slot < BPS_COUNT; ++slot)
        if (slot != BPS_TEETH_RIGHT && isPartInGroup(slot, group))
            ++count;
    return count;
}

// The group name must match exactly. The right tooth may be asked about here, although
// countPartsInGroup skips it.
bool BlorvinObject::isPartInGroup(int slot, const char* group)
{
    if (!isSlotInRange(slot) || !group)
        return false;
    const core::array<core::stringc>& groups = m_parts[static_cast<size_t>(slot)].groups;
    for (u32 i = 0; i < groups.size(); ++i)
        if (groups[i] == group)
            return true;
    return false;
}

bool BlorvinObject::isCreatureRequestedForPart(s32 slot, const c8* creature)
{
    const ResidentServices& services = residentServices();
    // In leg mode the creature and the quests play no part: only the lower left leg is accepted.
    if (feedingServices().isSelectLimbsLegMode && feedingServices().isSelectLimbsLegMode())
        return slot == BPS_LOWER_LEG_LEFT;
    const PlayerServices& player = playerServices();
    QuestManager* quests = player.getQuestManager ? player.getQuestManager() : nullptr;
    // Without a quest manager nothing counts as requested.
    return quests && quests->isCreatureRequested(slot, getName(), creature);
}
