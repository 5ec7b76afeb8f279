// Judging and choosing targets: range shapes, the sight grace behind a real wall, reachability
// on the navigation demo mesh, the best target, the flee point, the stopping distance and the
// look ahead, with targets that disappear under the character.
#include "CharacterTargetsSupport.h"

#include "physics/PhysicsSoundHooks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace irr;
using core::vector3df;
using chartest::EchoedLines;

namespace {

class CharacterTargetsTest : public chartest::TargetsFixture
{};

TEST_F(CharacterTargetsTest, DiscRangeLimitsHeightAndWidensItForFormerTargets)
{
    CharacterObject* bug = addCharacter("Bug");
    struct Case
    {
        float above;
        bool wasTarget;
        bool valid;
    } cases[] = {
        {8.0f, false, true}, {10.0f, false, false}, {9.5f, false, false}, {9.5f, true, true}, {10.0f, true, false},
    };
    TargetSelector disc = selector("#Food", 20.0f);
    disc.TargetDistanceShape = TDS_DISC;
    for (const Case& c : cases) {
        SceneObject* food = addTagged("Food", {3, c.above, 0});
        EXPECT_EQ(disc.isTargetValid(bug, food, nullptr, false, c.wasTarget, false), c.valid)
            << c.above << (c.wasTarget ? " former" : " new");
        food->remove();
    }
    // A sphere of the same range takes the higher one; beyond the range nothing helps.
    TargetSelector sphere = selector("#Food", 20.0f);
    EXPECT_TRUE(sphere.isTargetValid(bug, addTagged("Food", {3, 10, 0}), nullptr, false, false, false));
    EXPECT_FALSE(sphere.isTargetValid(bug, addTagged("Food", {21, 0, 0}), nullptr, false, false, false));
    EXPECT_TRUE(sphere.isTargetValid(bug, addTagged("Food", {21, 0, 0}), nullptr, false, true, false))
        << "21 < 20 x 1.1 for a former target";
    // A cone looks 45 degrees either side of forward (-Z).
    TargetSelector cone = selector("#Food", 20.0f);
    cone.TargetDistanceShape = TDS_CONE;
    EXPECT_TRUE(cone.isTargetValid(bug, addTagged("Food", {1, 0, -5}), nullptr, false, false, false));
    EXPECT_FALSE(cone.isTargetValid(bug, addTagged("Food", {5, 0, -1}), nullptr, false, false, false));
}

TEST_F(CharacterTargetsTest, DisabledSelectorYieldsNothingAndOwnFamilyIsNoTarget)
{
    CharacterObject* bug = addCharacter("Bug");
    addTagged("Food", {2, 0, 0});
    registerIds();
    std::vector<TargetSelector> list{selector("#Food", -1.0f)};
    bug->targetSelectors() = list;
    bug->refreshTargets();
    EXPECT_TRUE(bug->getCurrentTargets().empty());
    TargetSelector any = selector("#Food", 0.0f);
    EXPECT_FALSE(any.isTargetValid(bug, bug, nullptr, false, false, false));
    EXPECT_FALSE(any.isTargetValid(bug, nullptr, nullptr, false, false, false));
}

TEST_F(CharacterTargetsTest, FormerTargetBehindAWallStaysForOneSecondOfFrameTime)
{
    CharacterObject* bug = addCharacter("Bug", {0, 1, 0});
    PhysicsObject* box = dynamicBox({10, 1, 0});
    PhysicsObject* wall = staticWall({5, 1, 0}, {1, 6, 6});
    animate(1);
    frame(0.25f);
    TargetSelector sight = selector("", 30.0f);
    sight.RequireLineOfSight = true;

    // A new candidate behind the wall is not seen at all.
    EXPECT_FALSE(sight.isTargetValid(bug, box, nullptr, false, false, false));
    // A former one: four frames of 0.25 s of grace, then it is lost and the timer starts over.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(sight.isTargetValid(bug, box, nullptr, false, true, false)) << "frame " << i;
    EXPECT_FALSE(sight.isTargetValid(bug, box, nullptr, false, true, false));
    EXPECT_EQ(sight.sightGraceTimer, 0.0f);

    // Out from behind the wall it is seen again; a dynamic body in the way never blocks.
    wall->remove();
    animate(1);
    dynamicBox({5, 1, 0});
    animate(1);
    EXPECT_TRUE(sight.isTargetValid(bug, box, nullptr, false, false, false));
}

TEST_F(CharacterTargetsTest, ReachabilityOnTheDemoMeshAndTheNavOverrideTag)
{
    NavMeshObject* nav = demoNavMesh();
    ASSERT_NE(nav->getNavMesh(), nullptr);
    CharacterObject* bug = addCharacter("Bug", {5, 1, 5});
    registerIds();
    bug->setNavMesh("900");
    for (int i = 0; i < 3; ++i)
        frame(0.02f);
    ASSERT_TRUE(bug->isNavConstrained());

    TargetSelector any = selector("", 0.0f);
    struct Case
    {
        const char* what;
        const char* tags;
        vector3df at;
        bool reachable;
    } cases[] = {
        {"round the wall", "Food", {25, 0, 10}, true},
        {"on the island", "Food", {74, 0, 10}, false},
        {"on the island, overridden", "Food,NavOverride", {74, 0, 10}, true},
    };
    for (const Case& c : cases) {
        SceneObject* food = addTagged(c.tags, c.at);
        EXPECT_EQ(any.isTargetValid(bug, food, nullptr, true, false, false), c.reachable) << c.what;
        // Without the navigation check the range alone decides.
        EXPECT_TRUE(any.isTargetValid(bug, food, nullptr, false, false, false)) << c.what;
    }

    // Another character's own hole in the mesh is lifted for the test and put back.
    CharacterObject* other = addCharacter("Other", {25, 1, 10});
    for (int i = 0; i < 3; ++i)
        frame(0.02f);
    other->setNavMesh("900");
    nav->updateObstacle(other, true);
    const bool had = nav->hasObstacle(other);
    EXPECT_TRUE(any.isTargetValid(bug, other, nullptr, true, false, true));
    EXPECT_EQ(nav->hasObstacle(other), had);
}

TEST_F(CharacterTargetsTest, BestTargetByPriorityThenDistance)
{
    CharacterObject* bug = addCharacter("Bug");
    SceneObject* near = addTagged("Near", {2, 0, 0});
    SceneObject* far = addTagged("Far", {8, 0, 0});
    registerIds();
    struct Case
    {
        float nearPriority, farPriority;
        SceneObject* best;
    } cases[] = {{0, 0, near}, {0, 5, far}, {5, 0, near}};
    for (const Case& c : cases) {
        std::vector<TargetSelector> list{selector("#Near", 0.0f, c.nearPriority),
                                         selector("#Far", 0.0f, c.farPriority)};
        list[0].StoppingDistance = 1.5f;
        bug->setTargets(&list);
        TargetSelector chosen;
        EXPECT_EQ(bug->selectClosestTarget(&chosen), c.best);
        EXPECT_EQ(bug->getStoppingDistance(), c.best == near ? 1.5f : bug->getOwnStoppingDistance());
    }
    // A target removed from the level drops out: its handle answers null.
    far->remove();
    EXPECT_EQ(bug->selectClosestTarget(), near);
    near->remove();
    EXPECT_FALSE(bug->hasCurrentTargets());
    EXPECT_EQ(bug->selectClosestTarget(), nullptr);
    EXPECT_EQ(bug->getTargetPosition(), vector3df(0, 0, 0));
}

TEST_F(CharacterTargetsTest, FleePointIsAWeightedMeanWhereverTheWorldOriginLies)
{
    struct Case
    {
        const char* what;
        vector3df origin;
        std::vector<vector3df> targets; // relative to the character
    } cases[] = {
        {"three at the origin", {0, 0, 0}, {{3, 0, 0}, {0, 0, 4}, {-6, 0, 0}}},
        {"three far out", {1000, 0, -2000}, {{3, 0, 0}, {0, 0, 4}, {-6, 0, 0}}},
        {"all on the character", {50, 0, 50}, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string tag = "Threat" + std::to_string(round++);
        CharacterObject* bug = addWalker("Bug", c.origin, [](io::IAttributes* a) {
            a->addEnum("PathBehavior", "Flee", pathBehaviorLiterals);
        });
        std::vector<SceneObject*> threats;
        for (const vector3df& t : c.targets)
            threats.push_back(addTagged(tag.c_str(), c.origin + t));
        registerIds();
        std::vector<TargetSelector> list{selector(("#" + tag).c_str(), 0.0f)};
        bug->setTargets(&list);
        ASSERT_EQ(bug->getCurrentTargets().size(), 3u);
        float sum = 0.0f;
        for (const vector3df& t : c.targets)
            sum += t.getLength();
        vector3df expected;
        for (const vector3df& t : c.targets)
            expected += t * (sum > 0.0f ? (1.0f - t.getLength() / sum) / 2.0f : 1.0f / 3.0f);
        const vector3df got = bug->getTargetPosition() - c.origin;
        EXPECT_NEAR(got.X, expected.X, 1e-3f);
        EXPECT_NEAR(got.Y, expected.Y, 1e-3f);
        EXPECT_NEAR(got.Z, expected.Z, 1e-3f);
        bug->remove();
        for (SceneObject* t : threats)
            t->remove();
    }
}

TEST_F(CharacterTargetsTest, AheadNarrowsWithDistanceAndIsNeverNaNAtZero)
{
    CharacterObject* bug = addCharacter("Bug", {0, 1, 0});
    for (int i = 0; i < 3; ++i)
        frame(0.02f);
    ASSERT_TRUE(bug->hasController());
    const vector3df at = bug->getControllerPosition();
    struct Case
    {
        vector3df offset;
        bool ahead;
    } cases[] = {
        {{0, 0, -3}, true},   // straight ahead (forward is -Z)
        {{0, 0, 3}, false},   // behind
        {{2, 0, -2}, true},   // 45 degrees off at 2.8: still inside
        {{3, 0, -1}, false},  // 72 degrees off at 3.2: the cone has narrowed below that
        {{0, 0, -8}, false},  // beyond the stopping distance
        {{0, 0, 0}, false},   // on the controller: no direction, no NaN
    };
    for (const Case& c : cases) {
        SceneObject* object = addTagged("Thing", at + c.offset);
        EXPECT_EQ(bug->isAhead(object), c.ahead) << c.offset.X << "," << c.offset.Z;
        object->remove();
    }
    EXPECT_FALSE(bug->isAhead(nullptr));
}

} // namespace

namespace {

TEST_F(CharacterTargetsTest, NonFiniteRangesAreRefusedAndLogged)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* key;
        float value;
    } cases[] = {
        {"LookDistance", nan}, {"LookDistance", inf}, {"Target1Distance", -inf},
        {"PlayerWalkDistance", nan}, {"StoppingDistance", inf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EchoedLines log;
        CharacterObject* bug = addWalker("Bug", {0, 0, 0}, [&](io::IAttributes* a) {
            a->addString("Target1", "#Food");
            a->addFloat(c.key, c.value);
        });
        const std::string& echoed = log.take();
        EXPECT_NE(echoed.find(std::string("\"") + c.key + "\""), std::string::npos) << echoed;
        EXPECT_NE(echoed.find("Bug"), std::string::npos) << echoed;
        for (const TargetSelector& s : bug->getTargetSelectors())
            EXPECT_TRUE(std::isfinite(s.Distance));
        EXPECT_TRUE(std::isfinite(bug->getOwnStoppingDistance()));
        bug->remove();
    }
}

} // namespace

namespace {

TEST_F(CharacterTargetsTest, LookDirectionFlatTowardsTheTargetWithinTheLookRange)
{
    CharacterObject* bug = addWalker("Bug", {0, 0, 0}, [](io::IAttributes* a) {
        a->addEnum("RotationFacing", "Look Target", rotationFacingLiterals);
    });
    addTagged("Food", {3, 4, 4});
    registerIds();
    std::vector<TargetSelector> list{selector("#Food", 0.0f)};
    bug->setTargets(&list);
    ASSERT_TRUE(bug->hasCurrentTargets());

    struct Case
    {
        float range;
        bool lostBefore;
        core::vector3df expected;
        bool lostAfter;
    } cases[] = {
        {0.0f, true, {0.6f, 0.0f, 0.8f}, false},   // no range: no distance test, the up part removed
        {10.0f, true, {0.6f, 0.0f, 0.8f}, false},  // inside the range
        {5.0f, false, {0.6f, 0.0f, 0.8f}, false},  // just outside, but not lost before: still looks
        {5.0f, true, {0, 0, 0}, true},             // outside while lost: stays lost
        {-1.0f, false, {0, 0, 0}, true},           // a negative range never looks
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range);
        bug->setTargetLookRange(c.range);
        if (c.lostBefore) {
            bug->setTargetLookRange(-1.0f);
            bug->getLookDirection();
            bug->setTargetLookRange(c.range);
        }
        const core::vector3df look = bug->getLookDirection();
        EXPECT_NEAR(look.X, c.expected.X, 1e-4f);
        EXPECT_NEAR(look.Y, c.expected.Y, 1e-4f);
        EXPECT_NEAR(look.Z, c.expected.Z, 1e-4f);
        EXPECT_EQ(bug->isLookLost(), c.lostAfter);
    }
    // An explicit direction wins over the targets.
    bug->setExplicitLookDirection({0, 0, -1});
    EXPECT_EQ(bug->getLookDirection(), core::vector3df(0, 0, -1));
}

TEST_F(CharacterTargetsTest, WanderTurnsWithinItsLimitsAndKeepsAnAxisForOneFreeAngle)
{
    seedRandom(11);
    CharacterObject::WanderState wander;
    wander.timeRange = core::vector2df(0.5f, 1.5f);
    const core::vector3df forward(0, 0, -1), up(0, 1, 0);
    // Only the yaw is free: the walk stays level and each turn is at most half the limit.
    core::vector3df direction;
    const float first = wander.nextDirection(direction, forward, up, {0, 40, 0});
    EXPECT_GE(first, 0.5f);
    EXPECT_LT(first, 1.5f);
    EXPECT_EQ(wander.axis, up);
    for (int i = 0; i < 50; ++i) {
        const core::vector3df before = direction;
        wander.nextDirection(direction, forward, up, {0, 40, 0});
        EXPECT_NEAR(direction.getLength(), 1.0f, 1e-4f);
        EXPECT_NEAR(direction.Y, 0.0f, 1e-4f);
        EXPECT_GE(direction.dotProduct(before), std::cos(20.0f * core::DEGTORAD) - 1e-4f);
    }
    // Several free angles: a random start, no axis, still a unit direction.
    CharacterObject::WanderState free;
    core::vector3df any;
    free.nextDirection(any, forward, up, {30, 30, -5});
    EXPECT_EQ(free.axis, core::vector3df(0, 0, 0));
    EXPECT_NEAR(any.getLength(), 1.0f, 1e-4f);
}

} // namespace

namespace {

// Player 0 is the character the gameplay names; a character of the player type that is not
// player 0 is met by no player selector.
TEST_F(CharacterTargetsTest, PlayerSelectorsMeetTheTaggedPlayerByHowItMoves)
{
    CharacterObject* bug = addCharacter("Bug");
    auto* player = new CharacterObject(smgr()->getRootSceneNode(), smgr(), -1, SOT_PLAYER);
    player->drop();
    SceneObject* playerZero = nullptr;
    physicsGameplayHooks().firstPlayer = [&playerZero] { return playerZero; };
    io::IAttributes* a = device()->getFileSystem()->createEmptyAttributes(driver());
    m_attributes.push_back(a);
    a->addString("Name", "Player");
    a->addVector3d("Position", {3, 0, 0});
    player->deserializeAttributes(a);
    for (int i = 0; i < 3; ++i)
        frame(0.02f);
    ASSERT_TRUE(player->hasSimulationShape()) << "a character takes part once its controller is made";
    struct Case
    {
        s32 mode;
        const char* tags;
        bool found;
    } cases[] = {
        {TPM_WALKING, "Player", true},
        {TPM_RUNNING, "Player", false},
        {TPM_CROUCHING, "Player", false},
        {TPM_WALKING, "", false}, // untagged: no player at all
    };
    for (bool named : {false, true}) {
        playerZero = named ? player : nullptr;
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.mode << (named ? " player 0" : " not player 0"));
            player->setTags(c.tags);
            TargetSelector walking;
            walking.playerMode = c.mode;
            walking.Distance = 10.0f;
            std::vector<TargetSelector> list{walking};
            bug->setTargets(&list);
            EXPECT_EQ(bug->selectClosestTarget() == player, named && c.found);
        }
    }
    physicsGameplayHooks().firstPlayer = nullptr;
}

} // namespace

#include "CountingNew.h"

namespace {

TEST_F(CharacterTargetsTest, ASteadyRefreshAllocatesNothing)
{
    CharacterObject* bug = addCharacter("Bug");
    addTagged("Food", {3, 0, 0});
    addTagged("Food,Ripe", {0, 0, 4});
    registerIds();
    std::vector<TargetSelector> list{selector("#Food&&#Ripe", 20.0f), selector("#Food", 10.0f, 1.0f)};
    for (TargetSelector& s : list)
        s.compileFor(bug, "Target1");
    bug->setTargets(&list);
    bug->refreshTargets();
    ASSERT_EQ(bug->getCurrentTargets().size(), 2u);
    SKIP_WITHOUT_ALLOCATION_COUNTING();
    const std::size_t before = countedAllocations();
    for (int i = 0; i < 10; ++i) {
        bug->refreshTargets();
        bug->getTargetPosition();
        bug->getStoppingDistance();
    }
    EXPECT_EQ(countedAllocations() - before, 0u);
    EXPECT_EQ(bug->getCurrentTargets().size(), 2u);
    EXPECT_EQ(bug->getAcceptingSelectors().size(), 2u);
    // The ripe one is accepted by both selectors: the higher priority holds it.
    for (const TargetSelector& accepted : bug->getAcceptingSelectors())
        EXPECT_EQ(accepted.Priority, 1.0f);
}

TEST_F(CharacterTargetsTest, ATargetComingAndGoingAllocatesNothingOnceSeen)
{
    CharacterObject* bug = addCharacter("Bug");
    addTagged("Food", {3, 0, 0});
    SceneObject* roaming = addTagged("Food", {0, 0, 4});
    registerIds();
    std::vector<TargetSelector> list{selector("#Food", 10.0f)};
    for (TargetSelector& s : list)
        s.compileFor(bug, "Target1");
    bug->setTargets(&list);
    // Once in range and once out of it, as a crowd's targets come and go all the time.
    auto moveTo = [&](const irr::core::vector3df& at) {
        roaming->setPosition(at);
        roaming->updateAbsolutePosition();
        bug->refreshTargets();
    };
    moveTo({0, 0, 4});
    moveTo({0, 0, 40});
    SKIP_WITHOUT_ALLOCATION_COUNTING();
    const std::size_t before = countedAllocations();
    for (int i = 0; i < 10; ++i) {
        moveTo({0, 0, 4});
        EXPECT_EQ(bug->getAcceptingSelectors().size(), 2u);
        moveTo({0, 0, 40});
        EXPECT_EQ(bug->getAcceptingSelectors().size(), 1u);
    }
    EXPECT_EQ(countedAllocations() - before, 0u);
}

} // namespace

namespace {

TEST_F(CharacterTargetsTest, EachUpdateRegathersWhileThereAreSelectors)
{
    CharacterObject* bug = addWalker("Bug", {0, 0, 0}, [](io::IAttributes* a) { a->addFloat("LookDistance", 30.0f); });
    SceneObject* prey = addTagged("Prey", {5, 0, 0});
    registerIds();
    std::vector<TargetSelector> list{selector("#Prey", 15.0f)};
    bug->setTargets(&list);
    ASSERT_EQ(bug->selectClosestTarget(), prey);
    EXPECT_EQ(bug->getTargetLookRange(), 30.0f) << "a refresh starts from LookDistance";

    // The bait runs off: a refresh on the next update loses it (15 x 1.1 for a former target).
    prey->setPosition({17, 0, 0});
    prey->updateAbsolutePosition();
    ASSERT_TRUE(bug->consumeTargetsDirty());
    bug->refreshTargets();
    EXPECT_TRUE(bug->getCurrentTargets().empty());
    EXPECT_TRUE(bug->consumeTargetsDirty()) << "nothing in range, but the selectors still look";

    // Without selectors one last refresh clears the targets, then nothing more is asked.
    bug->setTargets(nullptr);
    EXPECT_TRUE(bug->consumeTargetsDirty());
    EXPECT_FALSE(bug->consumeTargetsDirty());
}

} // namespace
