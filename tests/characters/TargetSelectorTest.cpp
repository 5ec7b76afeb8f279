// The selector record: its defaults, how a target text splits into candidates and a tag
// filter, and what copies and assignment carry.
#include "CharacterTargetsSupport.h"

#include <gtest/gtest.h>

using namespace irr;
using chartest::EchoedLines;

namespace {

// Checks a target selector first as a bare record, then inside a character's target list, then as
// loaded from a walker's attributes. The text goes in through setTargetText, which fills
// candidateExpression and tagFilter; compileFor then ties the selector to an owner, and the
// character's current targets show what was matched. The two tests that look for targets in the
// scene call registerIds after the last object is added and before they read the targets. One test
// switches the shared runtimeActive flag and has to switch it back, because the run state outlives
// the selector.
class TargetSelectorTest : public chartest::TargetsFixture
{};

TEST_F(TargetSelectorTest, DefaultsAndReset)
{
    TargetSelector s;
    // The same checks run on a new selector and on a reset one, so reset is held to the
    // constructor's values.
    auto expectDefaults = [](const TargetSelector& s) {
        EXPECT_EQ(s.Distance, 0.0f);
        EXPECT_EQ(s.Priority, 0.0f);
        EXPECT_FLOAT_EQ(s.TargetLostScalar, 1.1f);
        EXPECT_EQ(s.StoppingDistance, -1.0f);
        EXPECT_EQ(s.playerMode, TPM_NOT_PLAYER);
        EXPECT_EQ(s.TargetDistanceShape, TDS_SPHERE);
        EXPECT_FALSE(s.RequireLineOfSight);
        EXPECT_FALSE(s.UseBoundingRadius);
        EXPECT_EQ(s.explicitObject.get(), nullptr);
        EXPECT_STREQ(s.getTargetText(), "");
        EXPECT_STREQ(s.candidateExpression.getText(), "");
    };
    expectDefaults(s);
    s = selector("#Food", 5.0f, 3.0f);
    s.TargetLostScalar = 2.0f;
    s.TargetDistanceShape = TDS_CONE;
    // A handle to a real object, so reset has a reference to clear and not just numbers and text.
    s.explicitObject = SceneObjectHandle(addTagged("Food", {1, 0, 0}));
    s.reset();
    expectDefaults(s);
}

// The first "&&" is the cut: "#Creature&&#Hungry&&#Awake" gives "#Creature", and the rest stays
// joined as one filter.
TEST_F(TargetSelectorTest, TargetTextSplitsIntoCandidatesAndTagFilter)
{
    struct Case
    {
        const char* text;
        const char* candidates;
        const char* filter;
    } cases[] = {
        {"12.7", "12.7", ""},
        {"#Food&&#Ripe", "#Food", "#Ripe"},
        {"#Creature&&#Hungry&&#Awake", "#Creature", "#Hungry&&#Awake"},
        // A single "&" removes nothing: every candidate must satisfy the whole text.
        {"#Food&#Ripe", "#Food", "#Food&#Ripe"},
        {"#Food", "#Food", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        TargetSelector s;
        s.setTargetText(c.text);
        EXPECT_STREQ(s.getTargetText(), c.text);
        EXPECT_STREQ(s.candidateExpression.getText(), c.candidates) << c.text;
        EXPECT_STREQ(s.tagFilter.getText(), c.filter) << c.text;
    }

    // While a level is baked only the kept text changes.
    TargetSelector s;
    // Sets a split of its own first, so an unchanged "#Old" can be told from an expression that
    // was emptied.
    s.setTargetText("#Old");
    runState().runtimeActive = false;
    s.setTargetText("#Food&&#Ripe");
    runState().runtimeActive = true;
    EXPECT_STREQ(s.getTargetText(), "#Food&&#Ripe");
    EXPECT_STREQ(s.candidateExpression.getText(), "#Old");
    EXPECT_STREQ(s.tagFilter.getText(), "");
}

// The plain object fails the filter and the one tagged only "Ripe" is no candidate, which leaves
// one match.
TEST_F(TargetSelectorTest, SplitSelectorKeepsOnlyCandidatesTheFilterAccepts)
{
    CharacterObject* bug = addCharacter("Bug");
    SceneObject* plain = addTagged("Food", {2, 0, 0});
    SceneObject* ripe = addTagged("Food,Ripe", {3, 0, 0});
    addTagged("Ripe", {4, 0, 0});
    registerIds();
    std::vector<TargetSelector> list{selector("#Food&&#Ripe", 0.0f)};
    list[0].compileFor(bug, "Target1");
    bug->setTargets(&list);
    ASSERT_EQ(bug->getCurrentTargets().size(), 1u);
    EXPECT_EQ(bug->getCurrentTargets()[0].get(), ripe);
    EXPECT_NE(bug->getCurrentTargets()[0].get(), plain);
}

TEST_F(TargetSelectorTest, CopiesStartTheGraceTimerAfreshAssignmentKeepsIt)
{
    CharacterObject* bug = addCharacter("Bug");
    TargetSelector source = selector("#Food&&#Ripe", 7.0f, 2.0f);
    source.compileFor(bug, "Target1");
    source.sightGraceTimer = 0.6f;
    source.RequireLineOfSight = true;

    const TargetSelector copy(source);
    EXPECT_EQ(copy.sightGraceTimer, 0.0f);
    EXPECT_EQ(copy.Distance, 7.0f);
    EXPECT_TRUE(copy.RequireLineOfSight);
    // The copy's filter stays compiled for the same owner: a list that grows keeps filtering.
    EXPECT_TRUE(copy.tagFilter.isCompiled());
    EXPECT_EQ(copy.tagFilter.getCompiledOwner(), bug);

    TargetSelector destination;
    destination.sightGraceTimer = 0.3f;
    // The source holds 0.6 and the destination 0.3, so a timer that was copied, cleared or kept
    // would each read differently.
    destination = source;
    EXPECT_EQ(destination.sightGraceTimer, 0.3f);
    EXPECT_EQ(destination.Priority, 2.0f);
    EXPECT_STREQ(destination.tagFilter.getText(), "#Ripe");

    TargetSelector& same = destination;
    destination = same;
    EXPECT_EQ(destination.sightGraceTimer, 0.3f);
    EXPECT_STREQ(destination.getTargetText(), "#Food&&#Ripe");

    std::vector<TargetSelector> grown;
    // Without a reserve, twenty pushes outgrow the vector's storage, so the first element is moved
    // to new storage along the way.
    for (int i = 0; i < 20; ++i)
        grown.push_back(source);
    EXPECT_TRUE(grown.front().tagFilter.isCompiled());
}

TEST_F(TargetSelectorTest, UnreadableTargetTextIsLoggedOnceWithObjectAndKeyAndNamesNothing)
{
    addTagged("Food", {2, 0, 0});
    EchoedLines log;
    CharacterObject* bug = addWalker("Bug", {0, 0, 0}, [](io::IAttributes* a) {
        // Nothing follows the "&&", and the readable "#Food" half must not match the object by
        // itself.
        a->addString("Target1", "#Food&&");
        a->addFloat("Target1Distance", 10.0f);
    });
    registerIds();
    const std::string& echoed = log.take();
    EXPECT_EQ(EchoedLines::count(echoed, "\"Target1\""), 1) << echoed;
    EXPECT_NE(echoed.find("Bug"), std::string::npos) << echoed;
    bug->refreshTargets();
    EXPECT_TRUE(bug->getCurrentTargets().empty());
}

} // namespace
