// The behaviour registry: built on first use and by the set-up, names in order for the
// attributes that choose a behaviour, duplicates refused, the machine's previous and default
// behaviours by their bracketed names, and the default behaviour entered at set-up.
#include "BehaviorTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace irr;
using chartest::EchoedLines;

namespace {

class CharacterRegistryTest : public chartest::BehaviorFixture
{};

TEST_F(CharacterRegistryTest, BuiltOnFirstUseWithNamesInOrderAndDuplicatesRefused)
{
    CharacterObject* bug = addCharacter("Bug");
    CharacterBehaviorObject* patrol = addBehavior(bug, "Patrol");
    auto* group = new SceneObject(bug, smgr(), -1);
    group->drop();
    CharacterBehaviorObject* chase = addBehavior(group, "Chase");
    addBehavior(bug, "Flee");
    CharacterBehaviorObject* second = addBehavior(group, "Patrol");

    EchoedLines log;
    EXPECT_EQ(bug->findBehavior("Chase"), chase);
    const std::string& echoed = log.take();
    EXPECT_EQ(EchoedLines::count(echoed, "Error: Behavior has duplicate name."), 1) << echoed;
    EXPECT_EQ(bug->findBehavior("Patrol"), patrol) << "the first one found keeps the name";
    EXPECT_NE(bug->findBehavior("Patrol"), second);
    EXPECT_EQ(bug->getRegisteredBehaviorCount(), 3u);
    EXPECT_EQ(bug->findBehavior("Nobody"), nullptr);

    // Depth first, in child order: Patrol, then the group's Chase, then Flee.
    std::vector<std::string> names;
    for (const c8* const* n = bug->getBehaviorNameLiterals(); *n; ++n)
        names.push_back(*n);
    EXPECT_EQ(names, (std::vector<std::string>{"", "[Previous]", "[Default]", "Patrol", "Chase", "Flee"}));

    // A behaviour taken out of the level is no longer found.
    chase->remove();
    EXPECT_EQ(bug->findBehavior("Chase"), nullptr);
}

TEST_F(CharacterRegistryTest, BracketedNamesAreTheMachinesPreviousAndDefault)
{
    CharacterObject* bug = addCharacter("Bug");
    CharacterBehaviorObject* patrol = addBehavior(bug, "Patrol");
    CharacterBehaviorObject* chase = addBehavior(bug, "Chase");
    EXPECT_EQ(bug->findBehavior("[Default]"), nullptr);
    bug->setDefaultBehavior("Patrol");
    EXPECT_EQ(bug->findBehavior("[Default]"), patrol);
    EXPECT_EQ(bug->getDefaultBehavior(), patrol);
    bug->setBehavior(patrol);
    bug->setBehavior(chase);
    EXPECT_EQ(bug->getCurrentBehavior(), chase);
    EXPECT_EQ(bug->findBehavior("[Previous]"), patrol);
}

TEST_F(CharacterRegistryTest, SetUpEntersTheDefaultBehaviour)
{
    CharacterObject* bug = loadCharacter([](io::IAttributes* a) {
        a->addString("Name", "Bug");
        a->addString("DefaultBehavior", "Guard");
    });
    addBehavior(bug, "Wander");
    CharacterBehaviorObject* guard = addBehavior(bug, "Guard");
    EXPECT_EQ(bug->getRegisteredBehaviorCount(), 0u);
    frame(0.02f);
    EXPECT_EQ(bug->getRegisteredBehaviorCount(), 2u);
    EXPECT_EQ(bug->getCurrentBehavior(), guard);
    EXPECT_EQ(bug->getDefaultBehavior(), guard);
    EXPECT_EQ(bug->findBehavior("[Previous]"), guard);
}

} // namespace
