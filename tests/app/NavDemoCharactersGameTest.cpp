// The figures of the navigation demo level in the whole game, started as the program starts
// and run on a clock of fixed steps: the patroller walks the BugPath loop, chases the swooping
// bait while it is near and goes back to its round once it is lost; the fleer runs from the
// bait; two figures pass each other in the corridor; the follower keeps behind the leader; the
// wanderer roams; reaching a waypoint runs the event under it; the behaviours log their changes
// with "System_LogTriggers"; and a checkpoint restart resumes the patrol.
#include "GameRun.h"
#include "StepClock.h"
#include "app/Game.h"
#include "characters/CharacterObject.h"
#include "characters/CharacterProfile.h"
#include "core/Random.h"
#include "core/RunState.h"
#include "core/Timer.h"
#include "levels/LevelManager.h"
#include "levels/LoadingScreen.h"
#include "navigation/WaypointObject.h"
#include "scene/SceneObject.h"
#include "scene/VariableObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using irr::core::vector3df;

constexpr const char* kLevel = "Content/Levels/NavDemo.irr";
// The steps the level runs on: a game tick of 1/60 s and one physics step each, whatever the
// machine's speed.
constexpr double kStepSeconds = test::StepClock::kStepSeconds;

// The BugPath loop's points, as the level script places them.
const vector3df kBugPoints[] = {{5, 0.5f, 5}, {12, 0.5f, 5}, {12, 0.5f, 18}, {5, 0.5f, 18}, {5, 0.5f, 6}};

float flatDistance(const vector3df& a, const vector3df& b) { return vector3df(a.X - b.X, 0.0f, a.Z - b.Z).getLength(); }

// A waypoint counts as reached within its Radius (3 by default); a figure moves on to the
// next one from there.
constexpr float kReach = 3.2f;

// The loop's point a waypoint is (Bug1 is 0), or -1 for none or another waypoint.
int bugPointOf(const WaypointObject* waypoint)
{
    const std::string name = waypoint ? waypoint->getName() : "";
    return name.size() == 4 && name.compare(0, 3, "Bug") == 0 && name[3] >= '1' && name[3] <= '5' ? name[3] - '1' : -1;
}

// The points of the loop a figure walks to, in the order its path cursor takes them, each
// entered only once the figure stood within reach of the point before.
struct Round
{
    std::vector<int> points;
    bool reachedEach = true;
    void watch(CharacterObject* figure)
    {
        const int point = bugPointOf(figure->getCurrentWaypoint());
        if (point < 0 || (!points.empty() && points.back() == point))
            return;
        if (!points.empty())
            reachedEach =
                reachedEach && flatDistance(figure->getAbsolutePosition(), kBugPoints[points.back()]) < kReach;
        points.push_back(point);
    }
    // Whether each point follows the one before in the loop's order.
    bool inOrder() const
    {
        for (std::size_t i = 1; i < points.size(); ++i)
            if (points[i] != (points[i - 1] + 1) % 5)
                return false;
        return true;
    }
};

class NavDemoCharactersGameTest : public test::SteppedLevelGameTest
{
protected:
    void SetUp() override { enterLevel(kLevel, "<bool name=\"System_LogTriggers\" value=\"true\" />\n", 4049); }
    static CharacterObject* figure(const char* name) { return dynamic_cast<CharacterObject*>(test::find(name)); }
};

TEST_F(NavDemoCharactersGameTest, PatrollerChasesTheBaitThenGoesBackToItsRound)
{
    CharacterObject* patroller = figure("Patroller");
    SceneObject* bait = dynamic_cast<SceneObject*>(test::find("Bait"));
    auto* arrivals = dynamic_cast<VariableObject*>(test::find("BugArrivals"));
    if (!patroller || !bait || !arrivals)
        printed();
    ASSERT_TRUE(patroller && bait && arrivals);

    // The bait lies in the middle of the loop as the level starts, then climbs away.
    double t = 0.0, caughtAt = -1.0, lostAt = -1.0;
    float closest = std::numeric_limits<float>::max();
    Round round;
    stepUntil(
        [&] {
            t += kStepSeconds;
            const float distance = patroller->getAbsolutePosition().getDistanceFrom(bait->getAbsolutePosition());
            closest = std::min(closest, distance);
            if (caughtAt < 0.0 && distance < 4.0f)
                caughtAt = t;
            // Lost: the bait is out of the chase's reach (15, and 10 % more for a former target).
            if (caughtAt >= 0.0 && lostAt < 0.0 && distance > 17.0f)
                lostAt = t;
            if (lostAt >= 0.0)
                round.watch(patroller);
            return round.points.size() >= 4 && arrivals->getValue() >= 1.0f;
        },
        40.0);
    // The behaviours said what they did.
    const std::string& log = printed();

    EXPECT_GE(caughtAt, 0.0) << "the patroller came within 4 of the bait; closest " << closest;
    EXPECT_LT(caughtAt, 10.0);
    EXPECT_GE(lostAt, 0.0) << "and the bait climbed away from it";
    EXPECT_GE(round.points.size(), 4u) << "then the patroller went back to its round";
    EXPECT_TRUE(round.inOrder()) << "in the loop's order";
    EXPECT_TRUE(round.reachedEach) << "reaching each point before the next";
    EXPECT_GE(arrivals->getValue(), 1.0f) << "reaching the third point ran the event under it";

    const std::size_t chase = log.find("[Behavior] Patroller_201 - Chase - Enter");
    EXPECT_NE(chase, std::string::npos) << log.substr(0, 2000);
    EXPECT_NE(log.find("[Behavior] Patroller_201 - Patrol - Enter", chase == std::string::npos ? 0 : chase),
              std::string::npos)
        << "the patrol began again after the chase";
}

TEST_F(NavDemoCharactersGameTest, FiguresFleePassInTheCorridorAndFollowTheLeader)
{
    printed();
    CharacterObject* fleer = figure("Fleer");
    CharacterObject* east = figure("PassEast");
    CharacterObject* west = figure("PassWest");
    CharacterObject* leader = figure("Leader");
    CharacterObject* follower = figure("Follower");
    ASSERT_TRUE(fleer && east && west && leader && follower);

    // The bait starts on the ground in the middle of the loop, 10.5 from the fleer.
    const vector3df baitLow(8.5f, 0.6f, 11.5f);
    const vector3df fleerStart = fleer->getAbsolutePosition();
    float fleerFarthest = 0.0f, followerTravel = 0.0f, leaderGap = 0.0f;
    float closestPass = std::numeric_limits<float>::max();
    bool eastThrough = false, westThrough = false, stayedInCorridor = true;
    vector3df lastFollower = follower->getAbsolutePosition();
    double t = 0.0;
    stepUntil(
        [&] {
            t += kStepSeconds;
            if (t < 6.0)
                fleerFarthest = std::max(fleerFarthest, flatDistance(fleer->getAbsolutePosition(), baitLow));
            // Their ways lie 0.3 apart, less than a figure's width: they must step round each other.
            eastThrough = eastThrough || east->getAbsolutePosition().X > 35.5f;
            westThrough = westThrough || west->getAbsolutePosition().X < 24.5f;
            closestPass = std::min(closestPass, flatDistance(east->getAbsolutePosition(), west->getAbsolutePosition()));
            for (CharacterObject* passer : {east, west}) {
                const vector3df p = passer->getAbsolutePosition();
                if (p.X > 24.0f && p.X < 36.0f)
                    stayedInCorridor = stayedInCorridor && p.Z > 2.9f && p.Z < 7.1f;
            }
            followerTravel += flatDistance(follower->getAbsolutePosition(), lastFollower);
            lastFollower = follower->getAbsolutePosition();
            if (t > 10.0)
                leaderGap =
                    std::max(leaderGap, flatDistance(follower->getAbsolutePosition(), leader->getAbsolutePosition()));
            return false;
        },
        25.0);

    EXPECT_GT(fleerFarthest, flatDistance(fleerStart, baitLow) + 3.0f) << "the fleer ran from the landed bait";
    EXPECT_TRUE(eastThrough) << "PassEast got through the corridor to its far end";
    EXPECT_TRUE(westThrough) << "and PassWest the other way";
    EXPECT_TRUE(stayedInCorridor);
    EXPECT_GT(closestPass, 0.7f) << "side by side, not through each other";
    EXPECT_GT(followerTravel, 10.0f) << "the follower went after the leader";
    EXPECT_LT(leaderGap, 7.0f) << "and kept close behind it";
}

TEST_F(NavDemoCharactersGameTest, WandererRoamsItsCircleBeyondTheGap)
{
    printed();
    CharacterObject* wanderer = figure("Wanderer");
    ASSERT_NE(wanderer, nullptr);
    // It names no profile: the one beside its mesh gives it its walk.
    ASSERT_TRUE(wanderer->getProfile() && wanderer->getProfile()->isLoaded()) << wanderer->getProfilePath().c_str();
    bool walkPlayed = false;
    const vector3df roamMiddle(54.0f, 0.5f, 20.0f);
    // Its heading over each second against the second before; a new way every 1 to 2.5 s.
    float travel = 0.0f, sharpestTurn = 1.0f, farthestFromMiddle = 0.0f;
    double stillFor = 0.0, longestStill = 0.0, t = 0.0, nextLook = 1.0;
    vector3df last = wanderer->getAbsolutePosition(), mark = last, heading;
    stepUntil(
        [&] {
            t += kStepSeconds;
            const vector3df w = wanderer->getAbsolutePosition();
            walkPlayed = walkPlayed || wanderer->getCurrentAnimationName() == std::string("WalkingDefault");
            const float step = flatDistance(w, last);
            travel += step;
            stillFor = step < 0.001f ? stillFor + kStepSeconds : 0.0;
            longestStill = std::max(longestStill, stillFor);
            last = w;
            farthestFromMiddle = std::max(farthestFromMiddle, flatDistance(w, roamMiddle));
            if (t >= nextLook) {
                nextLook += 1.0;
                vector3df way(w.X - mark.X, 0.0f, w.Z - mark.Z);
                mark = w;
                if (way.getLength() > 0.5f) {
                    way.normalize();
                    if (heading.getLength() > 0.5f)
                        sharpestTurn = std::min(sharpestTurn, way.dotProduct(heading));
                    heading = way;
                }
            }
            return false;
        },
        25.0);

    EXPECT_GT(travel, 15.0) << "the wanderer kept going";
    EXPECT_TRUE(walkPlayed) << "walking in its walk cycle";
    EXPECT_LT(longestStill, 5.0) << "never standing for long";
    EXPECT_LT(sharpestTurn, 0.8f) << "and changed its way as it went";
    EXPECT_LT(farthestFromMiddle, 9.0f) << "within its waypoint's circle of 8";
    EXPECT_GT(wanderer->getAbsolutePosition().Y, 0.0f);
}

TEST_F(NavDemoCharactersGameTest, CheckpointRestartResumesThePatrolAtItsWaypoint)
{
    printed();
    // A checkpoint restarts the bait's swoop from its start, so the bait is put away first: the
    // patrol alone is what the restart is to keep.
    SceneObject* bait = dynamic_cast<SceneObject*>(test::find("Bait"));
    ASSERT_NE(bait, nullptr);
    bait->setTags("");
    LevelManager* levels = game.getLevelManager();

    CharacterObject* patroller = figure("Patroller");
    ASSERT_NE(patroller, nullptr);
    // On its round, past the second point and half way to the third.
    ASSERT_TRUE(stepUntil([&] { return bugPointOf(patroller->getCurrentWaypoint()) == 2; }, 15.0));
    stepUntil([] { return false; }, 2.5);
    ASSERT_EQ(bugPointOf(patroller->getCurrentWaypoint()), 2);

    // No checkpoint object exists yet: the level's own checkpoint write and a load from it.
    ASSERT_EQ(levels->saveCheckpoint(nullptr, false), 0);
    // The scene is taken at once; the game goes on while the files are written, for as many
    // steps as the writing takes on a busy machine. So the way to the third point is timed
    // from the moment the scene was taken, through the writing.
    const vector3df saved = patroller->getAbsolutePosition();
    double sinceSave = 0.0, untilThird = -1.0;
    auto timeToThird = [&] {
        sinceSave += kStepSeconds;
        if (untilThird < 0.0 && bugPointOf(patroller->getCurrentWaypoint()) == 3)
            untilThird = sinceSave;
    };
    ASSERT_TRUE(stepUntil(
        [&] {
            timeToThird();
            return !levels->isSavingCheckpoint();
        },
        60.0));
    ASSERT_TRUE(std::filesystem::exists(levels->getCheckpointPath().c_str()));
    ASSERT_TRUE(untilThird >= 0.0
                || stepUntil(
                    [&] {
                        timeToThird();
                        return untilThird >= 0.0;
                    },
                    15.0));

    levels->queueUnloadLevel(false);
    levels->queueLoadLevel(kLevel, true, false);
    ASSERT_TRUE(stepUntil([&] { return loaded() && levels->isLoadedFromCheckpoint(); }, 20.0));
    patroller = figure("Patroller");
    ASSERT_NE(patroller, nullptr);
    EXPECT_LT(flatDistance(patroller->getAbsolutePosition(), saved), 0.5f) << "back where the checkpoint was taken";

    double again = 0.0, toThirdAgain = -1.0;
    Round round;
    stepUntil(
        [&] {
            again += kStepSeconds;
            round.watch(patroller);
            if (toThirdAgain < 0.0 && bugPointOf(patroller->getCurrentWaypoint()) == 3)
                toThirdAgain = again;
            return round.points.size() >= 3;
        },
        20.0);
    ASSERT_FALSE(round.points.empty());
    EXPECT_EQ(round.points[0], 2) << "the restarted patroller heads for the same waypoint";
    EXPECT_TRUE(round.inOrder()) << "and walks on round the loop";
    EXPECT_TRUE(round.reachedEach);
    EXPECT_GE(round.points.size(), 3u);
    EXPECT_NEAR(toThirdAgain, untilThird, 1.0) << "from the same place on its way";
}

} // namespace
