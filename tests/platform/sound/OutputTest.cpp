#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "SoundTestKit.h"
#include "platform/sound/EventDescription.h"
#include "platform/sound/EventInstance.h"

using snd::Result;

namespace {

// Plays the demo voice line through the real output path (SDL; the dummy driver in tests, a
// sound card where SDL_AUDIODRIVER names one, e.g. SDL_AUDIODRIVER=pulseaudio) and waits until
// the mixer has moved it on, or with `toTheEnd` until the line has finished.
void playsThroughOutput(snd::OutputType type, bool toTheEnd)
{
    snd::StudioSystem studio;
    ASSERT_EQ(snd::StudioSystem::create(&studio), Result::Ok);
    snd::CoreSystem core;
    studio.getCoreSystem(&core);
    ASSERT_EQ(core.setOutput(type), Result::Ok);
    ASSERT_EQ(studio.initialize(512, 0, 0, nullptr), Result::Ok);
    ASSERT_EQ(studio.loadBankFile("Content/Sound/Demo.bank", 0, nullptr), Result::Ok);
    snd::EventDescription d;
    ASSERT_EQ(studio.getEvent("event:/VO/Hello", &d), Result::Ok);
    snd::EventInstance inst;
    d.createInstance(&inst);
    ASSERT_EQ(inst.start(), Result::Ok);
    EXPECT_EQ(core.renderOutput(nullptr, 0), Result::ErrInvalidParam);
    std::vector<float> buffer(1024);
    EXPECT_EQ(core.renderOutput(buffer.data(), 512), Result::ErrUnsupported);

    // Progress, not speed, is checked: the deadline only guards against a hang.
    int position = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (position < 100 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        studio.update();
        inst.getTimelinePosition(&position);
    }
    EXPECT_GE(position, 100);
    if (toTheEnd) {
        snd::PlaybackState state = snd::PlaybackState::Playing;
        while (state != snd::PlaybackState::Stopped && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            studio.update();
            inst.getPlaybackState(&state);
        }
        EXPECT_EQ(state, snd::PlaybackState::Stopped);
        inst.start(); // again, for the device-change check below
    }

    // A device change reopens the output without stopping the voice.
    ASSERT_EQ(core.setOutput(snd::OutputType::AutoDetect), Result::Ok);
    ASSERT_EQ(core.setDriver(0), Result::Ok);
    snd::PlaybackState state;
    inst.getPlaybackState(&state);
    EXPECT_NE(state, snd::PlaybackState::Stopped);
    inst.stop(snd::StopMode::Immediate);
    EXPECT_EQ(studio.release(), Result::Ok);
}

} // namespace

TEST(SoundOutput, PlaysTheDemoBankThroughSdlAudio) { playsThroughOutput(snd::OutputType::AutoDetect, true); }

TEST(SoundOutput, RunsWithoutADevice) { playsThroughOutput(snd::OutputType::NoSound, false); }

// The device opens in the background: a system released, or its output switched, while the
// device may still be opening waits for it and ends or reopens cleanly, every time.
TEST(SoundOutput, ReleasesAndReopensWhileTheDeviceOpens)
{
    for (int round = 0; round < 20; ++round) {
        snd::StudioSystem studio;
        ASSERT_EQ(snd::StudioSystem::create(&studio), Result::Ok);
        snd::CoreSystem core;
        studio.getCoreSystem(&core);
        ASSERT_EQ(studio.initialize(512, 0, 0, nullptr), Result::Ok);
        if (round % 2 == 1) {
            ASSERT_EQ(core.setDriver(0), Result::Ok);
            int drivers = -1;
            EXPECT_EQ(core.getNumDrivers(&drivers), Result::Ok);
            EXPECT_GE(drivers, 1);
        }
        EXPECT_EQ(studio.release(), Result::Ok);
    }
}

TEST(SoundOutput, RejectsAWrongHeaderVersionAndDoubleInitialisation)
{
    snd::StudioSystem studio;
    EXPECT_EQ(snd::StudioSystem::create(&studio, 0x00010000), Result::ErrHeaderMismatch);
    EXPECT_FALSE(studio);
    ASSERT_EQ(snd::StudioSystem::create(&studio, 0x00020003), Result::Ok);
    snd::EventDescription d;
    EXPECT_EQ(studio.getEvent("event:/A", &d), Result::ErrNotInitialized);
    EXPECT_EQ(studio.loadBankFile("Content/Sound/Demo.bank", 0, nullptr), Result::ErrNotInitialized);
    snd::CoreSystem core;
    studio.getCoreSystem(&core);
    core.setOutput(snd::OutputType::NoSoundManual);
    ASSERT_EQ(studio.initialize(512, 0, 0x00020300, nullptr), Result::Ok);
    EXPECT_EQ(studio.initialize(512, 0, 0, nullptr), Result::ErrAlreadyInitialized);
    studio.release();
}
