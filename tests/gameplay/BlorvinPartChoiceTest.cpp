// Which slot a fed creature takes: the candidate steps, the deck, limb locks and tiers, the
// substitutes the feeding screen asks for, and the part queries quests read.
#include "BlorvinFeedingTestAccess.h"
#include "common/NullDeviceTest.h"

#include "core/Random.h"
#include "gameplay/FeedingServices.h"
#include "gameplay/PlayerServices.h"
#include "gameplay/QuestManager.h"
#include "gameplay/ResidentServices.h"

#include <ISceneManager.h>

#include <gtest/gtest.h>

#include <set>

using Access = BlorvinFeedingTestAccess;

namespace {

// Checks which body slot a creature gets by placing the inputs of that choice by hand: the
// unlocked limbs, the parts that already carry a creature, the pending parts and what is left in
// the deck. The fixture sets a bare resident into the null device's scene with its limbs locked
// and a fixed deck order; the tests change that state through the access struct and read the
// answer from public calls. Where several slots may come up, the result is compared with a set.
// Service callbacks are global, so they are reset after each test.
class PartChoiceTest : public test::NullDeviceTest
{
protected:
    void SetUp() override
    {
        NullDeviceTest::SetUp();
        // A fixed seed makes the random draws repeat from run to run, so a failing draw can be
        // reproduced.
        seedRandom(1234);
        m_resident = new BlorvinObject(smgr()->getRootSceneNode(), smgr());
        m_resident->setName("Tavro");
        // The parent node took its own reference in the constructor, so the one from new is given
        // back here. The pointer stays valid only while the resident remains in the scene.
        m_resident->drop();
        Access::limbsLocked(*m_resident) = Access::allLocked().c_str();
        irr::core::array<irr::s32>& order = Access::order(*m_resident);
        order.clear();
        // Slot 1, the right tooth, is left out, so the order holds 14 of the 15 slots. That is
        // also the size a refilled deck has.
        for (irr::s32 slot : {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14})
            order.push_back(slot);
    }
    // The tests leave lambdas in these tables, and one of them captures a local QuestManager by
    // reference; without the reset it would point to a dead object in the next test.
    void TearDown() override
    {
        residentServices() = ResidentServices();
        feedingServices() = FeedingServices();
        playerServices() = PlayerServices();
        NullDeviceTest::TearDown();
    }
    BlorvinObject& r() { return *m_resident; }

    BlorvinObject* m_resident = nullptr;
};

TEST_F(PartChoiceTest, CandidateStepsPickTheExpectedSlot)
{
    struct Case
    {
        const char* name;
        std::initializer_list<irr::s32> unlocked;
        std::initializer_list<irr::s32> pending;
        std::initializer_list<irr::s32> carrying; // carry "Moth"
        bool onlyUnlocked;
        std::set<irr::s32> allowed;
    };
    // The creature being fed is a Beetle and the carried one a Moth, so a carrying slot can still
    // be taken over, only later than an empty one. With onlyUnlocked false the locks no longer
    // hold a slot back.
    const Case cases[] = {
        {"fresh resident, all locked: the body", {}, {}, {}, true, {14}},
        {"only LowerArmLeft open", {6}, {}, {}, true, {6}},
        {"an open lower limb beats an open head part", {6, 0}, {}, {}, true, {6}},
        {"a pending Nose stays a candidate", {0, 2}, {0, 2}, {}, true, {0}},
        {"a pending TeethLeft does not", {0, 2}, {2}, {}, true, {0}},
        {"a carrying open slot falls to step C", {5}, {}, {5}, true, {5}},
        {"RandomPart fills locked lower limbs first", {}, {}, {}, false, {5, 6, 9, 10}},
        {"then locked upper limbs", {}, {}, {5, 6, 9, 10}, false, {3, 4, 7, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Locks, pending parts and creatures are rebuilt for each row, but the deck carries over
        // from the row before. The allowed sets therefore have to hold whatever the deck still
        // contains.
        Access::unlockOnly(r(), c.unlocked);
        Access::pendingParts(r()).clear();
        for (irr::s32 slot : c.pending)
            Access::pendingParts(r()).push_back(slot);
        for (irr::s32 slot = 0; slot < BPS_COUNT; ++slot)
            Access::setCreature(r(), slot, "");
        for (irr::s32 slot : c.carrying)
            Access::setCreature(r(), slot, "Moth");
        // One draw could hit an allowed slot by luck. Twenty make a wrong candidate likely to
        // show, though they do not prove that each allowed slot comes up.
        for (int draw = 0; draw < 20; ++draw)
            EXPECT_TRUE(c.allowed.count(r().choosePartFor("Beetle", c.onlyUnlocked))) << "draw " << draw;
    }
}

TEST_F(PartChoiceTest, DeckPrefersSlotsNotDrawnYetAndRefills)
{
    Access::unlockOnly(r(), {5, 6, 9, 10});
    irr::core::array<irr::s32>& deck = Access::deck(r());
    deck.clear();
    deck.push_back(9);
    deck.push_back(3);
    // The one candidate still in the deck wins; with none left in it a random candidate is
    // taken and the deck keeps what it holds until a draw empties it.
    EXPECT_EQ(r().choosePartFor("Beetle", true), 9);
    ASSERT_EQ(deck.size(), 1u);
    EXPECT_EQ(deck[0], 3);
    EXPECT_NE(r().choosePartFor("Beetle", true), 3);
    EXPECT_EQ(deck.size(), 1u);
    // Slot 3 is the deck's last entry. Drawing it empties the deck, which is refilled from the
    // order within the same call, so 14 entries are there before the next draw.
    Access::unlockOnly(r(), {3});
    EXPECT_EQ(r().choosePartFor("Beetle", true), 3);
    EXPECT_EQ(deck.size(), 14u);
    Access::unlockOnly(r(), {5, 6, 9, 10});

    // Over one cycle of the deck every open slot comes up once before any comes up twice.
    std::multiset<irr::s32> drawn;
    deck = Access::order(r());
    for (int i = 0; i < 4; ++i)
        drawn.insert(r().choosePartFor("Beetle", true));
    // The multiset ignores the order of the draws but counts repeats, so it matches only if each
    // of the four slots came up exactly once.
    EXPECT_EQ(drawn, (std::multiset<irr::s32>{5, 6, 9, 10}));
}

// With no candidate at all the draw covers the choosable slots only: a draw of slot 1 would
// change one tooth alone.
TEST_F(PartChoiceTest, FallbackDrawNeverTakesTheRightToothAlone)
{
    // With each slot carrying the same creature that is being fed, and the limbs still locked by
    // the fixture, no step finds a candidate and the last draw is reached.
    for (irr::s32 slot = 0; slot < BPS_COUNT; ++slot)
        Access::setCreature(r(), slot, "Beetle");
    std::set<irr::s32> seen;
    // With 14 slots to draw from, 3000 draws make it practically impossible to miss one by chance,
    // which is why the full set can be expected below.
    for (int draw = 0; draw < 3000; ++draw)
        seen.insert(r().choosePartFor("Beetle", true));
    EXPECT_EQ(seen.count(BPS_TEETH_RIGHT), 0u);
    EXPECT_EQ(seen, (std::set<irr::s32>{0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));

    // An empty Body gives the Body without drawing.
    Access::setCreature(r(), BPS_BODY, "");
    Access::unlockOnly(r(), {});
    EXPECT_EQ(r().choosePartFor("Beetle", true), BPS_BODY);
}

// The fixture starts with all limbs locked, which is tier 0. The four lower limbs give tier 1, and
// everything but the Body already gives tier 3, so opening the Body changes nothing.
TEST_F(PartChoiceTest, LocksTiersAndTheOwnLegRule)
{
    EXPECT_EQ(r().getUnlockTier(), 0);
    Access::unlockOnly(r(), {5, 6, 9, 10});
    EXPECT_EQ(r().getUnlockTier(), 1);
    Access::unlockOnly(r(), {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13});
    EXPECT_EQ(r().getUnlockTier(), 3);
    Access::unlockOnly(r(), {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14});
    EXPECT_EQ(r().getUnlockTier(), 3);
    // The right tooth still counts as locked with the 14 other slots open, and an invalid slot is
    // answered with false.
    EXPECT_FALSE(r().isLimbUnlocked(BPS_TEETH_RIGHT));
    EXPECT_FALSE(r().isLimbUnlocked(BPS_INVALID));

    Access::limbsLocked(r()) = "";
    r().lockLimb(5);
    // The second call must not add a second entry: the list stays "LowerArmRight;".
    r().lockLimb(5);
    EXPECT_EQ(std::string(Access::limbsLocked(r()).c_str()), "LowerArmRight;");

    // The own lower left leg opens while the feeding screen offers the leg transform.
    Access::unlockOnly(r(), {});
    // The path to the resident's own leg model does not open the slot by itself; both callbacks
    // have to agree as well. The feeding screen stays open when the leg transform is switched off,
    // which shows that the screen alone is not enough.
    Access::part(r(), BPS_LOWER_LEG_LEFT).definitionPath = "Content/Models/Blorvin/Tavro/OwnLeg.obj";
    EXPECT_FALSE(r().isLimbUnlocked(BPS_LOWER_LEG_LEFT));
    feedingServices().isFeedingScreenOpen = [] { return true; };
    feedingServices().isLegTransformAvailable = [] { return true; };
    EXPECT_TRUE(r().isLimbUnlocked(BPS_LOWER_LEG_LEFT));
    EXPECT_TRUE(r().canTransformPart(BPS_LOWER_LEG_LEFT));
    feedingServices().isLegTransformAvailable = [] { return false; };
    EXPECT_FALSE(r().isLimbUnlocked(BPS_LOWER_LEG_LEFT));
    EXPECT_FALSE(r().canTransformPart(BPS_LOWER_LEG_LEFT));
}

TEST_F(PartChoiceTest, CanTransformPartFollowsWhatCarries)
{
    struct Case
    {
        const char* name;
        std::initializer_list<irr::s32> carrying;
        irr::s32 slot;
        bool expected;
    };
    // All limbs are locked, so the answers follow from what is carried. An upper limb looks at the
    // lower limb of its own side: a creature on slot 5 opens slot 3 but not slot 4. The horns need
    // slots 0 and 11 together.
    const Case cases[] = {
        {"a lower arm is open in tier 0", {}, 5, true},
        {"an upper arm waits for tier 1", {}, 3, false},
        {"upper right arm once the lower right arm carries", {5}, 3, true},
        {"upper left arm does not follow the right", {5}, 4, false},
        {"a carrying slot may be fed again", {12}, 12, true},
        {"teeth once two upper limbs carry", {3, 8}, 2, true},
        {"nose once every lower limb carries", {5, 6, 9, 10}, 0, true},
        {"head once the nose carries", {0}, 11, true},
        {"horns need head and nose", {0}, 12, false},
        {"horns with head and nose", {0, 11}, 13, true},
        {"out of range", {}, 15, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Access::unlockOnly(r(), {});
        for (irr::s32 slot = 0; slot < BPS_COUNT; ++slot)
            Access::setCreature(r(), slot, "");
        for (irr::s32 slot : c.carrying)
            Access::setCreature(r(), slot, "Moth");
        EXPECT_EQ(r().canTransformPart(c.slot), c.expected);
    }
    // With tier 0 all open, tier 1 slots are offered next.
    Access::unlockOnly(r(), {5, 6, 9, 10});
    for (irr::s32 slot = 0; slot < BPS_COUNT; ++slot)
        Access::setCreature(r(), slot, "");
    // Slot 4 is an upper arm and is offered although nothing is carried, because the open lower
    // limbs are enough; slot 11, the head, belongs to a later step and is still refused.
    EXPECT_TRUE(r().canTransformPart(4));
    EXPECT_FALSE(r().canTransformPart(11));
}

TEST_F(PartChoiceTest, SubstitutesOfferTheNextFreeNeighbour)
{
    struct Case
    {
        std::initializer_list<irr::s32> carrying;
        irr::s32 slot;
        irr::s32 expected;
    };
    // A lower limb has one neighbour to offer, its upper limb, and gives -1 once that carries.
    // Head and nose try several in turn: slot 11 offers 13, then 12, then 0, then nothing. Slots 3
    // and 14 have no substitute even when all are free, and 15 is out of range.
    const Case cases[] = {
        {{}, 5, 3},        {{3}, 5, -1},
        {{}, 6, 4},        {{}, 9, 7},
        {{7}, 9, -1},      {{}, 10, 8},
        {{}, 11, 13},      {{13}, 11, 12},
        {{12, 13}, 11, 0}, {{0, 12, 13}, 11, -1},
        {{}, 0, 2},        {{2}, 0, 11},
        {{2, 11}, 0, 13},  {{2, 11, 12, 13}, 0, -1},
        {{}, 3, -1},       {{}, 14, -1},
        {{}, 15, -1},
    };
    for (const Case& c : cases) {
        for (irr::s32 slot = 0; slot < BPS_COUNT; ++slot)
            Access::setCreature(r(), slot, "");
        for (irr::s32 slot : c.carrying)
            Access::setCreature(r(), slot, "Moth");
        EXPECT_EQ(r().getSubstitutePart(c.slot), c.expected) << "slot " << c.slot;
    }
}

TEST_F(PartChoiceTest, PartQueriesLeaveTheRightToothOut)
{
    // A creature on the right tooth alone is seen by the query for that slot but not by the
    // totals. With slots 1 and 2 both carrying a Moth, the counts below are therefore 1 and not 2.
    Access::setCreature(r(), 1, "Moth");
    EXPECT_TRUE(r().isPartTransformed(1));
    EXPECT_FALSE(r().hasAnyTransformedPart());
    EXPECT_EQ(r().countPartsWithDefinition("Content/Definitions/Bugs/Moth.xml"), 0);

    Access::setCreature(r(), 2, "Moth");
    Access::part(r(), 2).groups.push_back("Wings");
    Access::part(r(), 1).groups.push_back("Wings");
    EXPECT_TRUE(r().hasAnyTransformedPart());
    EXPECT_EQ(r().countPartsWithDefinition("Content/Definitions/Bugs/Moth.xml"), 1);
    EXPECT_EQ(r().countPartsInGroup("Wings"), 1);
    EXPECT_TRUE(r().isPartInGroup(2, "Wings"));
    EXPECT_FALSE(r().isPartInGroup(2, "wings"));
    EXPECT_FALSE(r().isPartInGroup(15, "Wings"));
    EXPECT_TRUE(r().isPartTransformedTo(2, "Content/Definitions/Bugs/Moth.xml"));
    EXPECT_FALSE(r().isPartTransformed(15));
    EXPECT_FALSE(r().isFullyTransformed());
    for (irr::s32 slot = 0; slot < BPS_COUNT; ++slot)
        if (slot != 1)
            Access::setCreature(r(), slot, "Moth");
    // Emptied after the loop has filled the others, so the resident counts as fully transformed
    // with its right tooth bare.
    Access::setCreature(r(), 1, "");
    EXPECT_TRUE(r().isFullyTransformed());
}

TEST_F(PartChoiceTest, RequestedCreatureAsksTheQuestsOrTheLegScreen)
{
    QuestManager quests(nullptr, nullptr);
    quests.loadFromBytes("<Quests><Quest name=\"Arms\" character=\"Tavro\"><QuestRequirement "
                         "requires=\"Content/Definitions/Bugs/Moth.xml\" parts=\"LowerArmRight\" /></Quest></Quests>",
                         "test");
    // A quest text that failed to load would leave nothing at index 0, so the test stops here
    // before it writes the state.
    ASSERT_EQ(quests.getQuestCount(), 1);
    quests.getQuestAt(0)->state = QS_Active;
    playerServices().getQuestManager = [&quests] { return &quests; };
    // In leg mode the lower left leg is requested and the quest is not consulted: the arm it names
    // gives false. With the mode off the two answers change places.
    feedingServices().isSelectLimbsLegMode = [] { return true; };
    EXPECT_TRUE(r().isCreatureRequestedForPart(BPS_LOWER_LEG_LEFT, "Content/Definitions/Bugs/Moth.xml"));
    EXPECT_FALSE(r().isCreatureRequestedForPart(BPS_LOWER_ARM_RIGHT, "Content/Definitions/Bugs/Moth.xml"));
    feedingServices().isSelectLimbsLegMode = [] { return false; };
    EXPECT_FALSE(r().isCreatureRequestedForPart(BPS_LOWER_LEG_LEFT, "Content/Definitions/Bugs/Moth.xml"));
    EXPECT_TRUE(r().isCreatureRequestedForPart(BPS_LOWER_ARM_RIGHT, "Content/Definitions/Bugs/Moth.xml"));
    // The quest is tied to its character by name, so renaming the same resident is enough to end
    // the request.
    r().setName("Quendle");
    EXPECT_FALSE(r().isCreatureRequestedForPart(BPS_LOWER_ARM_RIGHT, "Content/Definitions/Bugs/Moth.xml"));
}

} // namespace
