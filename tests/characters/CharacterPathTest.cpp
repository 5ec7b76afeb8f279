// The waypoint cursor: the next waypoint on loops, back-and-forth and one-way paths, arrival,
// the spline time's wraps, guarding a segment, attaching at an index and being sent to a
// waypoint by reference.
#include "CharacterTargetsSupport.h"

#include "characters/CharacterStates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace irr;
using chartest::EchoedLines;
using core::vector3df;

namespace {

class CharacterPathTest : public chartest::TargetsFixture
{
protected:
    // A bug on the path 100 (waypoints 101, 102, 103 along x) with the path behaviour given.
    CharacterObject* walker(const char* behavior, const vector3df& at = {0, 0, 0}, s32 waypointIndex = 0)
    {
        return addWalker("Bug", at, [&](io::IAttributes* a) {
            a->addEnum("PathBehavior", behavior, pathBehaviorLiterals);
            a->addString("ParentWaypointID", "100");
            // Index 0 stands for no attribute at all, so the character loads without a waypoint
            // index.
            if (waypointIndex)
                a->addInt("WaypointIndex", waypointIndex);
        });
    }
    std::vector<WaypointObject*> threePoints() { return path(100, {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}}); }
    // walker, attached to its path once the ids are known.
    CharacterObject* attached(const char* behavior, const vector3df& at = {0, 0, 0}, s32 waypointIndex = 0)
    {
        CharacterObject* bug = walker(behavior, at, waypointIndex);
        // The character knows its path only by the id in its attributes, so the ids have to be
        // registered before it can attach.
        registerIds();
        bug->attachToPath(false);
        return bug;
    }
};

TEST_F(CharacterPathTest, CursorWalksLoopsBackAndForthAndOneWay)
{
    struct Case
    {
        const char* behavior;
        const char* currents; // the current waypoint after attaching and after each arrival
        // One letter for each step of the string above, t when going back. On the path there and
        // back the flag is still f at C and turns to t with the next arrival, so it changes on
        // leaving an end, not on reaching it.
        const char* goingBack;
    } cases[] = {
        {"Loop", "ABCABC", "ffffff"},
        {"Back Forth", "ABCBABC", "fffttff"},
        {"One Way", "ABC-", "ffff"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behavior);
        const std::vector<WaypointObject*> p = threePoints();
        CharacterObject* bug = attached(c.behavior);
        // Turns a waypoint into the letter used in the table; the dash means there is no current
        // waypoint, as after the end of a one-way path.
        auto name = [&](WaypointObject* w) { return w == p[0] ? 'A' : w == p[1] ? 'B' : w == p[2] ? 'C' : '-'; };
        std::string currents, goingBack;
        // The first letter is the state right after attaching, so the first round makes no
        // arrival.
        for (std::size_t i = 0; i < std::strlen(c.currents); ++i) {
            if (i)
                bug->reachWaypoint();
            currents += name(bug->getCurrentWaypoint());
            goingBack += bug->isGoingBack() ? 't' : 'f';
        }
        EXPECT_EQ(currents, c.currents);
        EXPECT_EQ(goingBack, c.goingBack);
        bug->remove();
        // Removing the parent takes its waypoints with it. The next case builds its path with the
        // same ids, so the old one has to be gone.
        p[0]->getParent()->remove();
    }
}

TEST_F(CharacterPathTest, NextWaypointAtTheEndsAndForBehavioursWithoutAPath)
{
    const std::vector<WaypointObject*> p = threePoints();
    CharacterObject* bug = attached("One Way");
    // The bug starts at A, so one arrival puts it on B, with a waypoint on either side.
    bug->reachWaypoint(); // at B
    // Turned round at B, one way ends at the first waypoint.
    bug->reverseDirection(true);
    EXPECT_TRUE(bug->getReversePath());
    EXPECT_EQ(bug->getCurrentWaypoint(), p[0]);
    EXPECT_EQ(bug->getNextWaypoint(), nullptr);

    for (const s32 behavior : {7, 11}) { // Flee, Direction
        bug->setPathBehavior(behavior);
        EXPECT_EQ(bug->getNextWaypoint(), nullptr) << behavior;
    }
    // "No Change" leaves everything; the same behaviour again re-evaluates the cursor.
    bug->setPathBehavior(12);
    EXPECT_EQ(bug->getPathBehavior(), 11);
    bug->setPathBehavior(1);
    EXPECT_EQ(bug->getPathBehavior(), 1);
    // The cursor is still on A and the way is still reversed, so the waypoint before A on a loop
    // is the last one, C.
    EXPECT_EQ(bug->getNextWaypoint(), p[2]) << "still going back: round the loop to its end";

    // A loop of one waypoint has nowhere to go.
    const std::vector<WaypointObject*> single = path(200, {{0, 0, 40}});
    CharacterObject* lone = addWalker("Lone", {0, 0, 40}, [](io::IAttributes* a) {
        a->addEnum("PathBehavior", "Loop", pathBehaviorLiterals);
        a->addString("ParentWaypointID", "200");
    });
    registerIds();
    lone->attachToPath(false);
    EXPECT_EQ(lone->getCurrentWaypoint(), single[0]);
    EXPECT_EQ(lone->getNextWaypoint(), nullptr);

    // Reversing while baking, or with false, changes nothing at all.
    runState().runtimeActive = false;
    // Asked for while the game is not running, so the call has to be ignored although its argument
    // is true.
    lone->reverseDirection(true);
    // Switched back before the second call, so that only the false argument can keep that one from
    // reversing.
    runState().runtimeActive = true;
    lone->reverseDirection(false);
    EXPECT_FALSE(lone->getReversePath());
    EXPECT_FALSE(lone->isGoingBack());
}

TEST_F(CharacterPathTest, SplineTimeWrapsByBehaviour)
{
    struct Case
    {
        const char* behavior;
        bool wrap;
        float expected;
    } cases[] = {{"Loop", true, 0.05f}, {"One Way", true, 1.0f}, {"Back Forth", true, 1.0f}, {"Loop", false, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behavior);
        const std::vector<WaypointObject*> p = threePoints();
        CharacterObject* bug = attached(c.behavior);
        const float length = bug->getPathLength();
        ASSERT_GT(length, 0.0f);
        float time = 0.95f;
        vector3df point;
        // The frame time is chosen so that walk speed times time is a tenth of the path. The path
        // time goes from 0.95 to 1.05, which a loop with wrapping turns into 0.05; all the other
        // cases stop at 1.
        bug->advanceAlongPath(time, point, 0.1f * length / bug->getWalkSpeed(), c.wrap);
        EXPECT_NEAR(time, c.expected, 1e-4f);
        // The point handed back has to belong to the time after the wrap or the stop, not to the
        // time before it.
        EXPECT_EQ(point, p[0]->getPositionAtTime(time));
        bug->remove();
        p[0]->getParent()->remove();
    }

    // At the end, heading for a waypoint at that time: nothing moves.
    const std::vector<WaypointObject*> p = threePoints();
    // Index 2 puts the cursor on C, the end of the path, whose time is 1.
    CharacterObject* bug = attached("Loop", {20, 0, 0}, 2);
    ASSERT_EQ(bug->getCurrentWaypoint(), p[2]);
    ASSERT_EQ(p[2]->getTime(), 1.0f);
    float time = 1.0f;
    // A place far from the path, so that any write to the point would show.
    vector3df point(9, 9, 9);
    bug->advanceAlongPath(time, point, 0.5f, true);
    EXPECT_EQ(time, 1.0f);
    EXPECT_EQ(point, vector3df(9, 9, 9));
}

// Indices count from 0, so 2 is the third waypoint, C, and the loop leads on from there to A.
// Index 5 runs off the chain of three, and the cursor stays empty because nothing was set before.
TEST_F(CharacterPathTest, AttachingAtAWaypointIndex)
{
    const std::vector<WaypointObject*> p = threePoints();
    CharacterObject* atC = walker("Loop", {}, 2);
    CharacterObject* beyond = walker("Loop", {}, 5);
    registerIds();
    atC->attachToPath(false);
    beyond->attachToPath(false);
    EXPECT_EQ(atC->getCurrentWaypoint(), p[2]);
    EXPECT_EQ(atC->getNextWaypoint(), p[0]);
    EXPECT_EQ(beyond->getCurrentWaypoint(), nullptr) << "a chain too short keeps the current waypoint";
}

TEST_F(CharacterPathTest, ProtectStandsOnTheSegmentNearestTheTarget)
{
    struct Case
    {
        // How far the guard stands along x from its guard point at x 5. It is also 2 above the
        // segment, so a distance that included height would exceed 2 in every case and 0.6 could
        // not count as arrived.
        float away;
        s32 stateBefore, stateAfter;
        bool pointMoved;
    } cases[] = {
        {0.6f, CS_WALKING, CS_STOPPED, false},
        {0.8f, CS_WALKING, CS_WALKING, true},
        {1.2f, CS_STOPPED, CS_WALKING, true},
    };
    // Earlier rounds leave their objects in the scene, so every round gets ids of its own, 100,
    // 110 and 120, and a tag of its own. A guard then cannot pick up an older path or prey.
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.away);
        const std::vector<WaypointObject*> p = path(100 + 10 * round, {{0, 0, 0}, {10, 0, 0}});
        const std::string tag = "Prey" + std::to_string(round);
        addTagged(tag.c_str(), {5, 3, 10});
        // The round moves on here, after the path and the tag have used the old number, so all
        // three belong together.
        const std::string id = std::to_string(100 + 10 * round++);
        CharacterObject* guard = addWalker("Guard", {5 + c.away, 2, 0}, [&](io::IAttributes* a) {
            a->addEnum("PathBehavior", "Protect", pathBehaviorLiterals);
            a->addString("ParentWaypointID", id.c_str());
        });
        registerIds();
        std::vector<TargetSelector> list{selector(("#" + tag).c_str(), 0.0f)};
        guard->setTargets(&list);
        guard->attachToPath(false);
        guard->setState(c.stateBefore, false);
        ASSERT_EQ(guard->getStateId(), c.stateBefore);
        // A mark that no step would produce: if it is still there afterwards, the step left the
        // path point alone.
        guard->setPathPoint(vector3df(-1, -1, -1));
        guard->protectStep();
        EXPECT_EQ(guard->getStateId(), c.stateAfter);
        // The prey at (5, 3, 10) is nearest to the segment from x 0 to x 10 at (5, 0, 0). A guard
        // that is close enough stops and its point is not written.
        if (c.pointMoved)
            EXPECT_EQ(guard->getPathPoint(), vector3df(5, 0, 0));
        else
            EXPECT_EQ(guard->getPathPoint(), vector3df(-1, -1, -1));
    }

    // Both guard points in one place: the guard point is that place, never NaN.
    path(300, {{4, 0, 4}, {4, 0, 4}});
    addTagged("Bait", {0, 0, 0});
    CharacterObject* guard = addWalker("Guard", {9, 2, 9}, [](io::IAttributes* a) {
        a->addEnum("PathBehavior", "Protect", pathBehaviorLiterals);
        a->addString("ParentWaypointID", "300");
    });
    registerIds();
    std::vector<TargetSelector> list{selector("#Bait", 0.0f)};
    guard->setTargets(&list);
    guard->attachToPath(false);
    guard->setState(CS_STOPPED, false);
    guard->protectStep();
    EXPECT_EQ(guard->getPathPoint(), vector3df(4, 0, 4));
}

TEST_F(CharacterPathTest, SentToAWaypointByReference)
{
    const std::vector<WaypointObject*> p = threePoints();
    // The far spot is made first, so taking the first object with the tag would choose wrongly.
    // From the bug at x 25 the spots are 35 and 5 away.
    WaypointObject* farSpot = waypoint(nullptr, 400, {60, 0, 0});
    WaypointObject* nearSpot = waypoint(nullptr, 401, {30, 0, 0});
    farSpot->setTags("Spot");
    nearSpot->setTags("Spot");
    CharacterObject* bug = attached("Loop", {25, 0, 0});
    // References that name nothing usable: the call must report false and leave the cursor on A.
    for (const char* text : {"", "-", "12-"}) {
        EXPECT_FALSE(bug->setTargetWaypoint(ObjectReference(text), false)) << text;
        EXPECT_EQ(bug->getCurrentWaypoint(), p[0]) << text;
    }
    EXPECT_TRUE(bug->setTargetWaypoint(ObjectReference("#Spot"), false));
    EXPECT_EQ(bug->getCurrentWaypoint(), nearSpot);
}

TEST_F(CharacterPathTest, ArrivalIsLoggedAndRunsAtTheNextPreTick)
{
    const std::vector<WaypointObject*> p = threePoints();
    CharacterObject* bug = attached("Loop");
    triggerLoggingEnabled = true;
    EchoedLines log;
    // The arrival moves the cursor and writes the log line at once, but its events only join the
    // queue.
    bug->reachWaypoint();
    const std::string& echoed = log.take();
    EXPECT_NE(echoed.find("[Trigger] [Reach Waypoint] - Bug - 100"), std::string::npos) << echoed;
    EXPECT_EQ(bug->getPreviousWaypoint(), p[0]);
    EXPECT_EQ(bug->getQueuedArrivalCount(), 1u);
    // The waypoint goes before the arrival runs: nothing is left pointing at it.
    p[0]->remove();
    runState().preTick.fire(); // the Game fires it once a tick, before the physics step
    EXPECT_EQ(bug->getQueuedArrivalCount(), 0u);
    EXPECT_EQ(bug->getPreviousWaypoint(), nullptr);
}

} // namespace

namespace {

TEST_F(CharacterPathTest, AskingForThePathBeforeItsIdsExistReportsNothing)
{
    EchoedLines log;
    CharacterObject* bug = walker("Loop");
    // Neither the path nor its ids exist yet, so the answer is null.
    EXPECT_EQ(bug->getPathWaypoint(), nullptr);
    // A miss this early is normal while a level loads, so nothing may be reported.
    EXPECT_EQ(log.take().find("Could not find"), std::string::npos);
    const std::vector<WaypointObject*> p = threePoints();
    // The path is made after the bug and becomes known by its id only here. The second request has
    // to look it up again instead of repeating the earlier null.
    registerIds();
    EXPECT_EQ(bug->getPathWaypoint(), p[0]->getParent()) << "the miss is not remembered";
}

} // namespace

namespace {

using CharacterFleeToRadiusTest = chartest::TargetsFixture;

// Fleeing inside an area: to the far side of the area's circle from the target, and there the
// goal is reached.
TEST_F(CharacterFleeToRadiusTest, TheFleerRunsToTheFarSideOfTheAreaAndStopsThere)
{
    // The area is a single waypoint that gets a radius and a height from its attributes.
    WaypointObject* area = path(200, {{0, 1, 0}})[0];
    io::IAttributes* size = device()->getFileSystem()->createEmptyAttributes(driver());
    size->addFloat("Radius", 10.0f);
    size->addFloat("Height", 6.0f);
    area->deserializeAttributes(size);
    size->drop();
    WaypointObject* bait = waypoint(nullptr, 300, {5, 1, 0});

    // The bait is at x 5 and the area's centre at x 0, so the far side of the circle with radius
    // 10 is x -10. From x 2 the way there is -X; the second fleer already stands on it and has to
    // be given a zero move.
    struct Case
    {
        vector3df at;
        vector3df expected; // direction, or zero when arrived
    } cases[] = {{{2, 1, 0}, {-1, 0, 0}}, {{-10, 1, 0}, {0, 0, 0}}};
    for (const Case& c : cases) {
        CharacterObject* fleer = addWalker("Fleer", c.at, [](io::IAttributes* a) {
            a->addEnum("PathBehavior", "Flee to Radius", pathBehaviorLiterals);
            a->addString("ParentWaypointID", "200");
        });
        registerIds();
        fleer->attachToPath(false);
        ASSERT_NE(fleer->getCurrentWaypoint(), nullptr);
        std::vector<TargetSelector> list(1);
        // Names the bait directly, so the choice of target needs no tag.
        list[0].explicitObject = SceneObjectHandle(bait);
        fleer->targetSelectors() = list;
        fleer->setTargets(&fleer->targetSelectors());
        ASSERT_EQ(fleer->selectClosestTarget(), bait);

        // Starts away from zero, so the arrived case passes only if the planner really writes a
        // zero.
        vector3df desired(9, 9, 9);
        fleer->planMovement(desired, false);
        if (c.expected == vector3df(0, 0, 0)) {
            EXPECT_EQ(desired, vector3df(0, 0, 0)) << "arrived at the area's far edge";
        } else {
            // Only the direction along the ground is compared; a planned move may have some height
            // in it.
            const vector3df flat = vector3df(desired.X, 0, desired.Z).normalize();
            EXPECT_GT(flat.dotProduct(c.expected), 0.99f) << desired.X << " " << desired.Y << " " << desired.Z;
        }
        fleer->remove();
    }
}

} // namespace

namespace {

using CharacterSmoothPathTest = chartest::TargetsFixture;

// On a smooth path the walker follows the point that runs ahead of it along the curve.
TEST_F(CharacterSmoothPathTest, TheWalkerFollowsThePointRunningAheadAlongTheCurve)
{
    WaypointObject* parent = nullptr;
    std::vector<WaypointObject*> points = path(400, {{0, 1, 0}, {10, 1, 6}, {20, 1, 0}}, &parent);
    // Each waypoint has to lose its linear interpolation and be initialized again before the
    // walker attaches, or the path would not count as smooth.
    for (WaypointObject* w : points) {
        io::IAttributes* a = device()->getFileSystem()->createEmptyAttributes(driver());
        a->addBool("UseLinearInterpolation", false);
        w->deserializeAttributes(a);
        a->drop();
        w->initialize();
    }
    CharacterObject* walker = addWalker("Smooth", {0, 1, 0}, [](io::IAttributes* a) {
        a->addEnum("PathBehavior", "One Way", pathBehaviorLiterals);
        a->addString("ParentWaypointID", "400");
    });
    registerIds();
    walker->attachToPath(false);
    // On a straight path the rest of the test would say nothing about the curve, so it stops here.
    ASSERT_TRUE(walker->isPathSmooth());

    m_clock.setFrameDelta(1.0f / 60.0f);
    // The furthest the walker may go in one frame, its walk speed times the frame time.
    const float step = walker->getWalkSpeed() * walker->getCharacterFrameDelta();
    float furthestZ = 0.0f;
    vector3df at = walker->getControllerPosition();
    // The test moves the walker itself, from plan to plan, until it is within 1.5 of the last
    // waypoint. 900 frames at 60 a second are 15 seconds, the limit for a walker that never gets
    // there.
    for (int frame = 0; frame < 900 && at.getDistanceFrom(points[2]->getAbsolutePosition()) > 1.5f; ++frame) {
        vector3df desired;
        walker->planMovement(desired, false);
        desired.Y = 0.0f;
        // Only a longer plan is cut down. Setting the length every time would stretch a short one
        // and carry the walker past the point it follows.
        if (desired.getLength() > step)
            desired.setLength(step);
        at += desired;
        // No physics step runs here, so the controller and the node are both moved by hand. The
        // absolute position is then refreshed, since setting the position alone does not do that.
        walker->setControllerPosition(at);
        walker->setPosition(at);
        walker->updateAbsolutePosition();
        furthestZ = std::max(furthestZ, at.Z);
    }
    EXPECT_LT(at.getDistanceFrom(points[2]->getAbsolutePosition()), 1.5f) << at.X << " " << at.Z;
    // The first and last waypoints lie at z 0 and the middle one at z 6, so a walker that cut
    // straight across would never get near 4.
    EXPECT_GT(furthestZ, 4.0f) << "went round by the middle point";
    EXPECT_GT(walker->getInterpolatedPathTime(), 0.5f);
}

// Run by its states, a guard that has come to a stand on its segment walks out again as soon as
// its target draws it along the segment.
TEST_F(CharacterPathTest, AStandingGuardWalksOutWhenItsTargetMoves)
{
    staticWall({5, -0.5f, 0}, {40, 1, 40});
    path(100, {{0, 0, 0}, {10, 0, 0}});
    SceneObject* prey = addTagged("Prey", {5, 3, 10});
    CharacterObject* guard = addWalker("Guard", {5, 1.2f, 0}, [](io::IAttributes* a) {
        a->addEnum("PathBehavior", "Protect", pathBehaviorLiterals);
        a->addString("ParentWaypointID", "100");
    });
    registerIds();
    std::vector<TargetSelector> list{selector("#Prey", 0.0f)};
    guard->setTargets(&list);
    guard->attachToPath(false);
    // Plays whole frames: the fixture's frame goes first and the character's own update follows,
    // so its states decide what it does and protectStep is not called by hand.
    auto run = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            frame(1.0f / 60.0f);
            guard->updateCharacter();
        }
    };
    // Ten frames bring the guard to a stand, and the thirty after them show that it does not start
    // walking again while the prey keeps still.
    run(10);
    ASSERT_EQ(guard->getStateId(), CS_STOPPED) << "on its guard point it stands";
    run(30);
    ASSERT_EQ(guard->getStateId(), CS_STOPPED);

    prey->setPosition(vector3df(9, 3, 10));
    // Setting the position changes only the relative one, so the absolute position has to be
    // refreshed for the guard to see the move.
    prey->updateAbsolutePosition();
    // One frame has to be enough: the guard point moves to x 9, 4 away from the guard, and the
    // standing guard must set out without any wait.
    run(1);
    EXPECT_EQ(guard->getStateId(), CS_WALKING);
    EXPECT_EQ(guard->getPathPoint(), vector3df(9, 0, 0));
}

} // namespace
