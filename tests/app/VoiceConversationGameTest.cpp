// A conversation in the whole game, started as the program starts, on the character demo: the
// trotter's line of the demo bank, then a second later the keeper's; a cue of the first line
// runs the level's trigger, and the game logs it. Each speaker talks (and moves its mouth along
// the line's recorded amplitudes) exactly while its line plays. The game runs on the fixed-step
// clock and its sound is mixed step by step, so the gap and the lengths are measured in the
// game's own time.
#include "GameRun.h"
#include "StepClock.h"
#include "app/Game.h"
#include "characters/CharacterObject.h"
#include "common/LogLines.h"
#include "scene/VariableObject.h"
#include "sound/SoundObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

constexpr const char* kLevel = "Content/Levels/CharacterDemo.irr";
// The level's "WaveTrigger", which adds one to "WaveCount" each time it runs.
constexpr const char* kWaveTrigger = "240";
constexpr const char* kKeeperLine = "251";

class VoiceConversationGameTest : public test::SteppedLevelGameTest
{
};

TEST_F(VoiceConversationGameTest, TwoLinesOneSecondApartWhoseCueRunsATrigger)
{
    enterLevel(kLevel, "", 1);
    auto* trotterLine = dynamic_cast<SoundObject*>(test::find("TrotterLine"));
    auto* keeperLine = dynamic_cast<SoundObject*>(test::find("KeeperLine"));
    auto* trotter = dynamic_cast<CharacterObject*>(test::find("Trotter"));
    auto* keeper = dynamic_cast<CharacterObject*>(test::find("Keeper"));
    auto* waves = dynamic_cast<VariableObject*>(test::find("WaveCount"));
    ASSERT_TRUE(trotterLine && keeperLine && trotter && keeper && waves);

    // The first line queues the keeper's after a gap of a second and runs the trigger half a
    // second in.
    DialogueCueLists cues;
    DialogueSetting wave;
    wave.value = kWaveTrigger;
    wave.time = 0.5f;
    cues[DCK_TRIGGER].push_back(wave);
    trotterLine->setDialogueCues(cues);
    trotterLine->setNextSoundReference(kKeeperLine);
    trotterLine->setNextLineDelay(1.0f);

    test::CaughtLog log(game.getDevice());
    trotterLine->play();
    // The game's seconds since the first line began; a moment not yet seen is negative.
    double now = 0.0, firstEnded = -1.0, secondStarted = -1.0, secondEnded = -1.0;
    bool trotterTalked = false, keeperTalkedEarly = false, keeperTalked = false, trotterTalkedLate = false;
    float mouth = 0.0f;
    const bool done = stepUntil(
        [&] {
            now += test::StepClock::kStepSeconds;
            if (trotterLine->isPlaying()) {
                trotterTalked = trotterTalked || trotter->isTalking();
                keeperTalkedEarly = keeperTalkedEarly || keeper->isTalking();
                mouth = std::max(mouth, trotterLine->getLipSyncLevel());
            } else if (firstEnded < 0.0) {
                firstEnded = now;
            }
            if (keeperLine->isPlaying()) {
                if (secondStarted < 0.0)
                    secondStarted = now;
                keeperTalked = keeperTalked || keeper->isTalking();
                trotterTalkedLate = trotterTalkedLate || trotter->isTalking();
            } else if (secondStarted >= 0.0) {
                secondEnded = now;
                return true;
            }
            return false;
        },
        15.0);
    stepUntil([] { return false; }, 0.2);

    ASSERT_TRUE(done) << log.text();
    EXPECT_NEAR(secondStarted - firstEnded, 1.0, 0.3) << "the keeper answers a second later";
    EXPECT_GT(secondEnded - secondStarted, 2.0) << "and speaks its whole line";
    EXPECT_TRUE(trotterTalked);
    EXPECT_FALSE(keeperTalkedEarly);
    EXPECT_TRUE(keeperTalked);
    EXPECT_FALSE(trotterTalkedLate);
    EXPECT_FALSE(trotter->isTalking() || keeper->isTalking()) << "nobody talks once the conversation is over";
    EXPECT_GT(mouth, 0.5f) << "the mouth follows the line's amplitude track";

    EXPECT_TRUE(log.contains(std::string("[Dialogue] Set Trigger ") + kWaveTrigger + " run.")) << log.text();
    EXPECT_EQ(waves->getValue(), 1.0f) << "the cue ran the trigger once";
}

} // namespace
