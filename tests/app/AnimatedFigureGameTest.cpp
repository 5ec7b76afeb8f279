// The animated figure of the character demo in the whole game, started as the program starts
// and run on a clock of fixed steps: it strolls its path playing the walk clip at a rate that
// follows its speed, its footsteps sound the grass and the boardwalk it treads, it stops, turns
// on the spot with its legs to face the keeper, takes an idle break and hurries off again.
#include "GameRun.h"
#include "StepClock.h"
#include "app/Game.h"
#include "characters/CharacterObject.h"
#include "characters/CharacterProfile.h"
#include "characters/CharacterProfileCache.h"
#include "characters/CharacterStates.h"
#include "common/LogLines.h"
#include "core/Random.h"
#include "levels/LevelManager.h"
#include "levels/LoadingScreen.h"
#include "platform/sound/EventDescription.h"
#include "platform/sound/StudioSystem.h"
#include "sound/SoundManager.h"

#include <IAnimatedMeshSceneNode.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using irr::core::vector3df;

constexpr const char* kLevel = "Content/Levels/CharacterDemo.irr";
constexpr const char* kProfile = "Content/Models/Demo/TrotterProfile.xml";
// The figure's clips, as tools/content/make_animated_figure.py lays them out.
using Range = std::pair<irr::s32, irr::s32>;
const Range kStand{1, 40}, kWalk{41, 80}, kStop{81, 100}, kStretch{101, 150}, kLookAround{151, 200},
    kIdleBreak{201, 240}, kTurnClockwise{241, 264}, kTurnCounterClockwise{265, 288};
// Ground sound materials: the grass, and the boardwalk's planks from x 1 to 9.
constexpr irr::s32 kGrass = 1, kWood = 5;

Range rangeOf(irr::scene::IAnimatedMeshSceneNode* node)
{
    return node ? Range{node->getStartFrame(), node->getEndFrame()} : Range{-1, -1};
}

// Live instances of the footstep event (each footstep starts one; it ends a moment later).
int footstepInstances()
{
    snd::EventDescription step;
    if (game.getSoundManager()->getStudioSystem().getEvent("event:/Foley/Footstep", &step) != snd::Result::Ok)
        return 0;
    int count = 0;
    step.getInstanceCount(&count);
    return count;
}

class AnimatedFigureGameTest : public test::SteppedLevelGameTest
{
protected:
    void SetUp() override
    {
        enterLevel(kLevel, "", 1207, [this] {
            // The profile listing loads the figure's profile before any level wants it.
            m_preloaded = characterProfileCache().contains(kProfile);
            m_log = std::make_unique<test::CaughtLog>(game.getDevice());
        });
    }
    void TearDown() override
    {
        printed();
        m_log.reset();
        SteppedLevelGameTest::TearDown();
    }

    bool m_preloaded = false;
    std::unique_ptr<test::CaughtLog> m_log;
};

// What the figure did, step by step.
struct Watch
{
    double walkedFor = 0.0;
    // The walk clip's playback speed at each walking speed the figure had.
    std::map<float, float> clipSpeedAt;
    float westmost = 1e9f, eastmost = -1e9f;
    int stepsOnGrass = 0, stepsOnWood = 0, stepsWhileIdle = 0;
    std::set<irr::s32> materials;
    bool stopClip = false, standLoop = false;
    // Turning on the spot: the legs play a turn clip while the body stands.
    bool turnedOnTheSpot = false, legsTurned = false;
    // How squarely it faces the keeper, last seen standing (1: straight at it).
    float facingKeeper = -2.0f;
    std::set<Range> idleClips;
    double idleAt = -1.0, restedAt = -1.0, walkingAgainAt = -1.0;
};

TEST_F(AnimatedFigureGameTest, StrollsOverGrassAndPlanksRestsTurnsToTheKeeperAndTakesAnIdleBreak)
{
    auto* trotter = dynamic_cast<CharacterObject*>(test::find("Trotter"));
    irr::scene::ISceneNode* keeper = test::find("Keeper");
    if (!trotter || !keeper)
        printed();
    ASSERT_TRUE(trotter && keeper) << m_printed;

    // The profile of the level's figure, listed for loading at start-up, with its idle chains'
    // first clips.
    EXPECT_TRUE(m_preloaded);
    ASSERT_TRUE(trotter->getProfile() && trotter->getProfile()->isLoaded()) << printed();
    std::vector<std::string> idle;
    for (const irr::core::stringc& name : trotter->getIdleAnimationNames())
        idle.emplace_back(name.c_str());
    std::sort(idle.begin(), idle.end());
    EXPECT_EQ(idle, (std::vector<std::string>{"IdleBreak", "IdleStretch"}))
        << "IdleLookAround follows IdleStretch, so only the chain's first clip is drawn";
    auto* body = dynamic_cast<irr::scene::IAnimatedMeshSceneNode*>(trotter->getMeshNode());
    ASSERT_NE(body, nullptr);

    Watch w;
    double t = 0.0;
    int instances = footstepInstances();
    stepUntil(
        [&] {
            t += test::StepClock::kStepSeconds;
            const vector3df at = trotter->getAbsolutePosition();
            const int now = footstepInstances();
            const int started = std::max(0, now - instances);
            instances = now;
            const Range main = rangeOf(body);
            switch (trotter->getStateId()) {
            case CS_WALKING:
                if (w.restedAt >= 0.0 && w.walkingAgainAt < 0.0)
                    w.walkingAgainAt = t;
                if (main != kWalk)
                    break;
                w.walkedFor += test::StepClock::kStepSeconds;
                w.clipSpeedAt[trotter->getWalkSpeed()] = body->getAnimationSpeed();
                w.westmost = std::min(w.westmost, at.X);
                w.eastmost = std::max(w.eastmost, at.X);
                w.materials.insert(trotter->getGroundMaterial());
                if (trotter->getGroundMaterial() == kWood)
                    w.stepsOnWood += started;
                else if (trotter->getGroundMaterial() == kGrass)
                    w.stepsOnGrass += started;
                break;
            case CS_STOPPED:
                if (w.restedAt < 0.0)
                    w.restedAt = t;
                w.stopClip = w.stopClip || main == kStop;
                w.standLoop = w.standLoop || main == kStand;
                {
                    vector3df forward = trotter->getForwardDirection(), towards = keeper->getAbsolutePosition() - at;
                    forward.Y = towards.Y = 0.0f;
                    w.facingKeeper = forward.normalize().dotProduct(towards.normalize());
                }
                if (trotter->getTurnDirection() != 2) {
                    w.turnedOnTheSpot = true;
                    const Range legs = rangeOf(trotter->getLegsMeshNode());
                    w.legsTurned = w.legsTurned || legs == kTurnClockwise || legs == kTurnCounterClockwise;
                }
                break;
            case CS_IDLE:
                if (w.idleAt < 0.0)
                    w.idleAt = t;
                w.idleClips.insert(main);
                w.stepsWhileIdle += started;
                break;
            default: break;
            }
            // The hurry back over the planks and the grass, and the stroll after it.
            return w.walkingAgainAt > 0.0 && t > w.walkingAgainAt + 7.0;
        },
        50.0);

    // The stroll: the walk loop at the rate its speed gives, along the path over both grounds.
    EXPECT_GT(w.walkedFor, 6.0);
    // The stroll at 2.5 and the hurry at 3.5: the clip's speed follows the walking speed.
    const float width = trotter->getControllerExtents().X;
    for (const float speed : {2.5f, 3.5f}) {
        const float rate = speed / std::max(1.0f, width * 0.5f / 3.5f);
        ASSERT_TRUE(w.clipSpeedAt.count(speed)) << speed;
        EXPECT_NEAR(w.clipSpeedAt[speed], rate * (4.5f + std::max(0.0f, (6.0f - rate) * 0.5f)), 0.01f) << speed;
    }
    EXPECT_GT(w.clipSpeedAt[3.5f], w.clipSpeedAt[2.5f]);
    EXPECT_LT(w.westmost, -8.0f);
    EXPECT_GT(w.eastmost, 6.0f) << "onto the boardwalk";
    EXPECT_TRUE(w.materials.count(kGrass) && w.materials.count(kWood)) << "the ground material follows the ground";
    EXPECT_GT(w.stepsOnGrass, 2);
    EXPECT_GT(w.stepsOnWood, 0);

    // The rest: the stop clip hands over to the standing loop; the figure turns on the spot
    // with its legs until it faces the keeper.
    EXPECT_GT(w.restedAt, 8.0);
    EXPECT_TRUE(w.stopClip && w.standLoop);
    EXPECT_TRUE(w.turnedOnTheSpot);
    EXPECT_TRUE(w.legsTurned) << "the legs node plays a turn clip while the body stands";
    EXPECT_GT(w.facingKeeper, 0.95f);

    // The idle break comes 10 to 20 seconds into the rest, with a clip of the idle list or the
    // one its chain leads to.
    ASSERT_GT(w.idleAt, 0.0) << m_log->text();
    EXPECT_GE(w.idleAt - w.restedAt, 10.0);
    EXPECT_LE(w.idleAt - w.restedAt, 20.5);
    EXPECT_FALSE(w.idleClips.empty());
    for (const Range& clip : w.idleClips)
        EXPECT_TRUE(clip == kStretch || clip == kLookAround || clip == kIdleBreak) << clip.first << "-" << clip.second;
    if (w.idleClips.count(kIdleBreak))
        EXPECT_GT(w.stepsWhileIdle, 0) << "the idle break's stamp is a frame sound";
    if (w.idleClips.count(kStretch))
        EXPECT_TRUE(w.idleClips.count(kLookAround)) << "the stretch leads to looking around";

    // And strolls again when the rest is over.
    EXPECT_GT(w.walkingAgainAt, w.restedAt + 20.0);
    EXPECT_FALSE(m_log->contains("TrotterProfile.xml")) << "its profile loads without a word";
    EXPECT_FALSE(m_log->contains("Material")) << "every footstep event takes the ground material";
}

} // namespace
