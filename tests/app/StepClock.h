#pragma once
// The windowless game on the fixed time step, its sound mixed one step at a time.
#include "GameRun.h"
#include "core/Random.h"
#include "core/RunState.h"
#include "core/Timer.h"
#include "platform/sound/CoreSystem.h"
#include "platform/sound/SoundData.h"
#include "sound/SoundManager.h"

#include <ITimer.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace test {

// The game run on the fixed time step the tests play by (Game::setFixedTimeStep): every
// update moves the game's frame time, the engine's clock that animated meshes play by and the
// UI's clock by a 60th of a second, whatever the machine's speed.
class StepClock final
{
public:
    static constexpr std::int64_t kStepMicroseconds = 16700;
    static constexpr double kStepSeconds = kTestStepSeconds;

    static void install() { game.setFixedTimeStep(kTestStepSeconds); }
};

// The windowless game whose sound has no output of its own: the test mixes it, so that the
// sound's timelines (a line's end, a cue's moment) move with the test's clock and not with a
// mixer thread's.
class SteppedSoundFactory final : public WindowlessFactory
{
public:
    std::unique_ptr<SoundManager> createSoundManager(int mode) override
    {
        auto sound = std::make_unique<SoundManager>(mode);
        sound->setOutputType(snd::OutputType::NoSoundManual);
        return sound;
    }
};

// The windowless game entered into one level and run on the fixed-step clock, its sound mixed
// one step at a time; what the game prints from the level's entry on is kept.
class SteppedLevelGameTest : public testing::Test
{
protected:
    // Starts the game with the settings entries given, seeds the random numbers and enters the
    // level; beforeLevel runs once the game has started. The level counts as entered once its
    // sound banks have loaded too. The factory, when given, must make the manual sound output
    // as SteppedSoundFactory does.
    void enterLevel(const char* level, const std::string& settingsEntries, unsigned seed,
                    const std::function<void()>& beforeLevel = {}, std::unique_ptr<ManagerFactory> factory = nullptr)
    {
        m_level = level;
        const int started = startWindowlessGame(m_settings, settingsEntries,
                                                factory ? std::move(factory) : std::make_unique<SteppedSoundFactory>());
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(started, 0);
        if (beforeLevel)
            beforeLevel();
        game.getGameTimer()->setInterval(0.0f);
        m_clock.install();
        seedRandom(seed);
        testing::internal::CaptureStdout();
        m_capturing = true;
        const int queued = game.getLevelManager()->getLoadingScreen()->queueLevelChange(nullptr, level, true, false);
        const bool entered = queued == 0 && stepUntil([this] { return loaded() && soundReady(); }, 20.0);
        if (!entered)
            printed();
        ASSERT_TRUE(entered) << m_printed;
    }
    void TearDown() override
    {
        printed();
        game.shutdown();
        game.setManagerFactory(nullptr);
        noVrFlag = false;
        setSettingsFolderOverride("");
    }
    // The level has loaded and no change waits.
    bool loaded() const
    {
        LevelManager* levels = game.getLevelManager();
        return levels->getLevelPath() == m_level && !levels->isLoading() && !levels->isLevelChangePending();
    }
    // The game's sound banks have loaded (or it runs silent).
    static bool soundReady()
    {
        SoundManager* sound = game.getSoundManager();
        return !sound || !sound->isAudioInitialised() || sound->areBanksLoaded();
    }
    // Mixes the sound of one step: the step's share of frames at the mixing rate, the remainder
    // carried to the next.
    void mixStep()
    {
        SoundManager* sound = game.getSoundManager();
        if (!sound)
            return;
        m_mixOwed += StepClock::kStepMicroseconds * snd::kMixRate;
        const std::int64_t due = m_mixOwed / 1000000;
        m_mixOwed -= due * 1000000;
        m_mix.assign(static_cast<std::size_t>(due) * 2, 0.0f);
        sound->getCoreSystem().renderOutput(m_mix.data(), static_cast<int>(due));
    }
    // Updates the game one fixed step at a time until done answers true or the game's clock has
    // run the seconds given.
    bool stepUntil(const std::function<bool()>& done, double seconds)
    {
        for (double t = 0.0; t < seconds; t += StepClock::kStepSeconds) {
            mixStep();
            game.update();
            if (done())
                return true;
        }
        return false;
    }
    // As stepUntil, for a wait on a checkpoint being written: while the game writes it in the
    // background each step first waits on the wall clock (a busy machine may take seconds), so
    // that the game's clock does not run out before the writing ends.
    bool stepUntilWritten(const std::function<bool()>& done, double seconds)
    {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        return stepUntil(
            [&] {
                while (game.getLevelManager()->isSavingCheckpoint() && std::chrono::steady_clock::now() < giveUp)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                return done();
            },
            seconds);
    }
    // Whole frames, ticked and drawn (screens that work while they draw keep going), until done
    // answers true or the game's clock has run the seconds given.
    bool playUntil(const std::function<bool()>& done, double seconds)
    {
        for (double t = 0.0; t < seconds; t += StepClock::kStepSeconds) {
            mixStep();
            game.update();
            game.render();
            if (done())
                return true;
        }
        return false;
    }
    // What the game has printed since the level was entered (the capture stops).
    const std::string& printed()
    {
        if (m_capturing) {
            m_printed += testing::internal::GetCapturedStdout();
            m_capturing = false;
        }
        return m_printed;
    }

    TempDir m_settings;
    StepClock m_clock;
    const char* m_level = "";
    bool m_capturing = false;
    std::string m_printed;
    std::int64_t m_mixOwed = 0; // frames owed to the mixer, in millionths of a frame
    std::vector<float> m_mix;
};

} // namespace test
