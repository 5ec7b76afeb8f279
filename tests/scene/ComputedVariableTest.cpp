/*
 * Steps variable objects that compute their value on update and checks the result after each
 * simulated frame. A typical test adds scene objects with fixed ids, builds a variable from
 * attributes that name those ids as text, registers the objects and then steps the variable. A
 * step sets the frame time and runs OnAnimate, and the result is read back as a number, a truth
 * value or a text such as "@13". Player position, reachability and claimed shelters come from the
 * shared sceneServices() hooks, which the tests replace with lambdas over their own locals.
 */
#include "ObjectRegistryTestLevel.h"

#include "core/Random.h"
#include "core/attributes/AttributeSet.h"
#include "scene/VariableObject.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <set>

using namespace irr;

namespace {

class ComputedVariableTest : public test::TestLevel
{
protected:
    // A variable of the kind, read from attributes as a level file gives them.
    VariableObject* addVariable(s32 id, const c8* kind, const c8* type,
                                std::initializer_list<std::pair<const c8*, const c8*>> texts = {})
    {
        auto* v = new VariableObject(root(), smgr(), id);
        // The parent given to the constructor holds its own reference, so dropping the creation
        // reference leaves the scene as the owner. The returned pointer is only good while the
        // node stays in the scene.
        v->drop();
        AttributeSet* set = createAttributeSet();
        set->addEnum("VariableObjectType", kind, nullptr);
        set->addEnum("VariableType", type, nullptr);
        // Numbers and booleans go in as plain strings too, such as "10" or "true", so the tests
        // rely on their conversion when the variable reads them.
        for (const auto& [name, value] : texts)
            set->addString(name, value);
        v->deserializeAttributes(set);
        set->drop();
        return v;
    }
    SceneObject* addAt(s32 id, const core::vector3df& at)
    {
        SceneObject* o = addObject(nullptr, id);
        o->setPosition(at);
        // No scene update runs between the move and the checks, so the absolute position is
        // refreshed by hand. Without this, getAbsolutePosition would still give the place from
        // before setPosition.
        o->updateAbsolutePosition();
        return o;
    }
    void step(VariableObject* v, float seconds)
    {
        // The frame time has to be in place before OnAnimate runs. The time argument there is a
        // constant 0, so a timer can only advance by this delta.
        setFrameDelta(seconds);
        v->OnAnimate(0);
    }
};

TEST_F(ComputedVariableTest, TimerCountsScaledTimeWhileVisibleAndStopsAtZero)
{
    // Three steps of 0.5 s at multiplier 2 add 3 x 0.5 x 2 = 3.
    VariableObject* up = addVariable(1, "Timer", "Float", {{"TimerMultiplier", "2"}});
    for (int i = 0; i < 3; ++i)
        step(up, 0.5f);
    EXPECT_NEAR(up->getValue(), 3.f, 1e-4f);
    // A timer that kept running while hidden would gain 1 x 2 in the next step and read 5.
    up->setVisible(false);
    step(up, 1.f);
    EXPECT_NEAR(up->getValue(), 3.f, 1e-4f) << "a hidden timer pauses";

    VariableObject* down = addVariable(2, "Timer", "Float", {{"TimerMultiplier", "-1"}});
    // From 2 at -1 per second the timer reaches 0 after two of the five steps. The other three
    // would take it to -3 if it did not stop.
    down->setValue(2.f);
    for (int i = 0; i < 5; ++i)
        step(down, 1.f);
    EXPECT_EQ(down->getValue(), 0.f);
}

TEST_F(ComputedVariableTest, ClosestObjectPicksTheNearestStrictlyInsideItsRadius)
{
    addAt(10, {0, 0, 0});
    addAt(11, {10, 0, 0}); // exactly at the radius: not a candidate
    addAt(12, {0, 0, 7});
    addAt(13, {0, 0, -4});
    // Seen from object 10, the candidates lie at distances 10, 7 and 4. The limit is 10 and the
    // comparison is strict, so 11 drops out, and 13 wins over 12 with 4 against 7.
    VariableObject* v =
        addVariable(1, "ClosestObject", "Object ID",
                    {{"ObjectID", "10"}, {"CompareObjectIDs", "11, 12, 13"}, {"MaxCompareDistance", "10"}});
    registerAll();
    step(v, 0.1f);
    EXPECT_EQ(std::string(v->getNarrowText()), "@13") << "the nearest one, named from the level";
    EXPECT_TRUE(v->isTrue());

    // Without candidates the object stays, unless an empty result is allowed.
    VariableObject* keep = addVariable(2, "ClosestObject", "Object ID",
                                       {{"ObjectID", "10"},
                                        {"CompareObjectIDs", "11"},
                                        {"MaxCompareDistance", "10"},
                                        {"AllowZeroValue", "false"},
                                        {"VariableValue", "12"}});
    // Starts with the same "12" as the variable above but leaves out AllowZeroValue. Its only
    // candidate is again exactly at the radius, so the difference in the results comes from that
    // one attribute.
    VariableObject* clear = addVariable(
        3, "ClosestObject", "Object ID",
        {{"ObjectID", "10"}, {"CompareObjectIDs", "11"}, {"MaxCompareDistance", "10"}, {"VariableValue", "12"}});
    registerAll();
    step(keep, 0.1f);
    step(clear, 0.1f);
    // The starting text is left untouched, which is why it has no "@" as a computed pick does.
    EXPECT_EQ(std::string(keep->getNarrowText()), "12");
    EXPECT_FALSE(clear->isTrue());
}

TEST_F(ComputedVariableTest, ClosestObjectFallsBackToTheNearestWhenNoneIsReachable)
{
    // The reference object has to be of the character type here. Its id is fixed at 10 so that the
    // "ObjectID" attributes below find it.
    struct Character : SceneObject
    {
        Character(scene::ISceneNode* parent, scene::ISceneManager* manager)
            : SceneObject(parent, manager, 10, SOT_CHARACTER)
        {}
        scene::ESCENE_NODE_TYPE getType() const override { return static_cast<scene::ESCENE_NODE_TYPE>(SOT_CHARACTER); }
    };
    auto* character = new Character(root(), smgr());
    character->drop();
    addAt(11, {1, 0, 0});
    addAt(12, {2, 0, 0});
    // Captured by reference in the hook, so changing this set later changes the answers without
    // installing the hook again.
    std::set<s32> reachable = {12};
    // Answers by the target's id alone; the asking object, the distance and the flag are ignored.
    sceneServices().isTargetReachable = [&](SceneObject*, SceneObject* target, f32, bool) {
        return reachable.count(target->getID()) != 0;
    };
    VariableObject* v =
        addVariable(1, "ClosestObject", "Object ID", {{"ObjectID", "10"}, {"CompareObjectIDs", "11, 12"}});
    registerAll();
    step(v, 0.1f);
    EXPECT_EQ(std::string(v->getNarrowText()), "@12") << "the nearest is out of reach";
    // Object 11 is the only candidate, and with the set emptied the hook refuses it. The result
    // must still be 11 and not empty.
    VariableObject* w = addVariable(2, "ClosestObject", "Object ID", {{"ObjectID", "10"}, {"CompareObjectIDs", "11"}});
    reachable.clear();
    registerAll();
    step(w, 0.1f);
    EXPECT_EQ(std::string(w->getNarrowText()), "@11") << "none reachable: the nearest all the same";
}

TEST_F(ComputedVariableTest, ClosestObjectAwayFromThePlayerAvoidsFarCandidatesTowardsIt)
{
    // The reference at the origin, the player 20 along +x.
    addAt(10, {0, 0, 0});
    addAt(11, {100, 0, 0});  // far, straight towards the player
    addAt(12, {0, 0, -120}); // farther, but sideways
    addAt(13, {50, 0, 0});   // towards the player, but within 80
    addAt(14, {0, 0, -60});
    addAt(15, {25, 0, 95});  // far, but hardly towards the player
    addAt(16, {0, 0, 130});
    bool havePlayer = true;
    // The position is written even when the hook returns false, so the return value alone says
    // whether there is a player.
    sceneServices().getPlayerPosition = [&](core::vector3df& at) {
        at.set(20, 0, 0);
        return havePlayer;
    };
    struct Case
    {
        const c8* candidates;
        const c8* expected;
    };
    // In numbers, the first case scores 10000 x 2 x 22.5 = 450000 against 14400, so the farther
    // object wins. The second compares 2500 with 3600. In the third, 25² + 95² = 9650 stays below
    // 130² = 16900, because 25 / 98.2 is only about 0.25.
    const Case cases[] = {
        {"11, 12", "@12"}, // 100² x 2 x (30 / 20 x 15) outscores 120²
        {"13, 14", "@13"}, // no penalty within 80
        {"15, 16", "@15"}, // a dot product of 0.25 is no penalty
    };
    s32 id = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.candidates);
        // A new variable for each case keeps an earlier pick from carrying over. The ids run from
        // 1 to 3 and so stay clear of the scene objects at 10 to 16.
        VariableObject* v =
            addVariable(id++, "ClosestObject", "Object ID",
                        {{"ObjectID", "10"}, {"CompareObjectIDs", c.candidates}, {"PrioritizeAwayFromPlayer", "true"}});
        registerAll();
        step(v, 0.1f);
        EXPECT_EQ(std::string(v->getNarrowText()), c.expected);
    }
    // Plain distance when the preference is off...
    VariableObject* plain =
        addVariable(9, "ClosestObject", "Object ID", {{"ObjectID", "10"}, {"CompareObjectIDs", "11, 12"}});
    registerAll();
    step(plain, 0.1f);
    EXPECT_EQ(std::string(plain->getNarrowText()), "@11");
    // ...and once there was no player 0 to score by, for good.
    havePlayer = false;
    VariableObject* lost = addVariable(
        8, "ClosestObject", "Object ID",
        {{"ObjectID", "10"}, {"CompareObjectIDs", "11, 12"}, {"PrioritizeAwayFromPlayer", "true"}});
    registerAll();
    step(lost, 0.1f);
    EXPECT_EQ(std::string(lost->getNarrowText()), "@11");
    // With the player back, scoring again would give "@12" as in the first case. The unchanged
    // "@11" shows that this variable remembers the failed query.
    havePlayer = true;
    step(lost, 0.1f);
    EXPECT_EQ(std::string(lost->getNarrowText()), "@11");
    // The services outlive this test while the lambda refers to its local havePlayer, so the hook
    // must not stay installed.
    sceneServices().getPlayerPosition = nullptr;
}

// A fleeing creature's shelter search keeps off the shelters that fleeing creatures before it
// hold (1e8 per holder), as the gameplay hook reports them; only when it keeps away from the
// player, and only for a creature.
TEST_F(ComputedVariableTest, ClosestObjectOfAFleeingCreatureKeepsOffClaimedShelters)
{
    // Differs from a plain scene object only in its type, which is what the "no creature" case
    // below turns on. Its id is fixed at 10.
    struct Creature : SceneObject
    {
        Creature(scene::ISceneNode* parent, scene::ISceneManager* manager)
            : SceneObject(parent, manager, 10, SOT_MUNCHKITS)
        {}
        scene::ESCENE_NODE_TYPE getType() const override { return static_cast<scene::ESCENE_NODE_TYPE>(SOT_MUNCHKITS); }
    };
    auto* creature = new Creature(root(), smgr());
    creature->drop();
    // Stands at the origin like the creature, so the distances are the same for both references
    // and only the type can change the outcome.
    addAt(9, {0, 0, 0}); // a reference that is no creature
    SceneObject* near = addAt(11, {0, 0, 10});
    SceneObject* far = addAt(12, {0, 0, -40});
    sceneServices().getPlayerPosition = [](core::vector3df& at) {
        at.set(20, 0, 0);
        return true;
    };
    std::vector<SceneObject*> claimed;
    std::vector<SceneObject*> askedFor;
    // Appends to the list it is given and notes who asked, so a case can check both the pick and
    // whether the hook was consulted.
    sceneServices().collectClaimedShelters = [&](SceneObject* who, std::vector<SceneObject*>& out) {
        askedFor.push_back(who);
        out.insert(out.end(), claimed.begin(), claimed.end());
    };
    struct Case
    {
        const c8* name;
        std::vector<SceneObject*> claimed;
        const c8* reference;
        bool awayFromPlayer;
        const c8* expected;
    };
    // The squared distances are 100 and 1600, and both shelters lie within 80, so the direction to
    // the player adds nothing. One claim on the near one makes it 100 + 1e8 against 1600, and the
    // far one wins. With both claimed, 100 + 1e8 stays below 1600 + 2e8, so a shelter listed twice
    // has to count twice.
    const Case cases[] = {
        {"nothing claimed", {}, "10", true, "@11"},
        {"the near one claimed", {near}, "10", true, "@12"},
        {"both claimed, the far one twice", {near, far, far}, "10", true, "@11"},
        {"not keeping away from the player", {near}, "10", false, "@11"},
        {"no creature", {near}, "9", true, "@11"},
    };
    s32 id = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The hook reads this vector by reference, so it must be filled before the step. The
        // record of askers is emptied with it so that the count below belongs to one case.
        claimed = c.claimed;
        askedFor.clear();
        VariableObject* v = addVariable(id++, "ClosestObject", "Object ID",
                                        {{"ObjectID", c.reference},
                                         {"CompareObjectIDs", "11, 12"},
                                         {"PrioritizeAwayFromPlayer", c.awayFromPlayer ? "true" : "false"}});
        registerAll();
        step(v, 0.1f);
        EXPECT_EQ(std::string(v->getNarrowText()), c.expected);
        // One step asks once, although there are two candidates. For a plain reference, or without
        // the preference, the hook must not be called at all.
        EXPECT_EQ(askedFor.size(), std::string(c.reference) == "10" && c.awayFromPlayer ? 1u : 0u);
    }
    sceneServices().collectClaimedShelters = nullptr;
    sceneServices().getPlayerPosition = nullptr;
}

TEST_F(ComputedVariableTest, RandomObjectPicksOnlyWhenAskedAndFollowsTheSeed)
{
    for (s32 id = 20; id < 30; ++id)
        addAt(id, {static_cast<f32>(id), 0, 0});
    // RandomizeValue starts as false, so the step below may not choose anything although ten
    // candidates are there.
    VariableObject* v =
        addVariable(1, "RandomObjectID", "Object ID",
                    {{"CompareObjectIDs", "20, 21, 22, 23, 24, 25, 26, 27, 28, 29"}, {"RandomizeValue", "false"}});
    registerAll();
    step(v, 0.1f);
    EXPECT_FALSE(v->isTrue()) << "idle until asked";
    // The pick happens inside setRandomizeValue(true) itself: no step follows, yet the text can be
    // read straight away and the request is already cleared.
    auto pickSequence = [&] {
        // Reseeding on each call gives both sequences the same generator state, so they can only
        // differ if a pick draws on something else.
        seedRandom(1234u);
        std::string picks;
        for (int i = 0; i < 6; ++i) {
            v->setRandomizeValue(true);
            EXPECT_FALSE(v->getRandomizeValue()) << "a pick clears the request";
            picks += std::string(v->getNarrowText()) + " ";
        }
        return picks;
    };
    const std::string first = pickSequence();
    EXPECT_EQ(pickSequence(), first) << "the same seed picks the same objects";
    EXPECT_NE(first, "20 20 20 20 20 20 ");
}

TEST_F(ComputedVariableTest, QueryKindsComputeFromTheirCandidates)
{
    SceneObject* reference = addAt(10, {0, 10, 0});
    addAt(11, {0, 12, 0});
    SceneObject* hidden = addAt(12, {3, 0, 4});
    hidden->setVisible(false);
    registerAll();

    // The height is that of the compared object above the reference, 12 - 10 = 2. The other way
    // round it would be -2.
    VariableObject* height =
        addVariable(1, "RelativeHeight", "Float", {{"ObjectID", "10"}, {"CompareObjectIDs", "11"}});
    VariableObject* count = addVariable(2, "VisibleObjectCount", "Integer", {{"CompareObjectIDs", "11, 12"}});
    // Both ids match, and the first one listed is taken. Object 12 is hidden by now, which does
    // not keep an expression from finding it.
    VariableObject* expression = addVariable(3, "Expression", "Object ID", {{"SourceExpression", "12, 11"}});
    // Expected is the straight line between (3, 0, 4) and (0, 10, 0), the root of 9 + 100 + 16,
    // about 11.18.
    VariableObject* distance = addVariable(4, "NavDistance", "Float", {{"ObjectID", "12"}, {"CompareObjectIDs", "10"}});
    VariableObject* noTarget = addVariable(5, "NavDistance", "Float", {{"ObjectID", "10"}});
    for (VariableObject* v : {height, count, expression, distance, noTarget})
        step(v, 0.1f);
    EXPECT_FLOAT_EQ(height->getValue(), 2.f);
    EXPECT_FLOAT_EQ(count->getValue(), 1.f) << "hidden candidates do not count";
    EXPECT_EQ(std::string(expression->getNarrowText()), "@12");
    EXPECT_NEAR(distance->getValue(), reference->getAbsolutePosition().getDistanceFrom(hidden->getAbsolutePosition()),
                1e-4f);
    // With nothing to measure to, the distance is the largest float and not 0, so a "closer than"
    // test on it fails.
    EXPECT_EQ(noTarget->getValue(), FLT_MAX);
}

TEST_F(ComputedVariableTest, RemoveOverTimeDropsAnObjectOneUpdateAfterItsTimeRunsOut)
{
    addAt(11, {0, 0, 0});
    VariableObject* v = addVariable(1, "RemoveOverTime", "Object ID", {{"TimeRequired", "5"}});
    // Set before the list is assigned, so that the variable is already in list mode when the
    // objects arrive.
    v->setAllowMultiple(true);
    registerAll();
    v->setObjectListValue(
        {smgr()->getSceneNodeFromId(11) ? isSceneObjectType(smgr()->getSceneNodeFromId(11)) : nullptr});
    // The first step only starts the clock. If it also counted down, the object would have 4 s
    // left and be gone by the end of the loop. As it is, five steps bring it from 5 to exactly 0,
    // and it goes only in the next step, once the time is below 0.
    step(v, 1.f); // enters with 5 s
    for (int i = 0; i < 5; ++i)
        step(v, 1.f);
    EXPECT_EQ(v->getObjectList().size(), 1u) << "exactly at 0 it stays";
    step(v, 0.1f);
    EXPECT_TRUE(v->getObjectList().empty());
}

} // namespace
