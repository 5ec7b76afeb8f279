#include "platform/sound/DeviceWatch.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <atomic>

// SDL announces every device again when its audio restarts; only a different set is a change.
TEST(DeviceWatch, OnlyADifferentSetOfOutputsCountsAsAChange)
{
    snd::OutputDeviceSet devices;
    EXPECT_FALSE(devices.update({"Speakers", "HDMI"})) << "the first set seen";
    EXPECT_FALSE(devices.update({"HDMI", "Speakers"})) << "announced again, in another order";
    EXPECT_TRUE(devices.update({"Speakers", "HDMI", "Headset"})) << "plugged in";
    EXPECT_TRUE(devices.update({"Speakers", "HDMI"})) << "pulled out";
    EXPECT_FALSE(devices.update({"Speakers", "HDMI"}));
    devices.forget();
    EXPECT_FALSE(devices.update({}));
}

// SDL calls the watch under its own event-watch lock; starting and stopping the watch call into
// SDL, which takes that lock. Neither side may hold a lock the other takes while it waits, or a
// device event at start-up or shutdown deadlocks. Built with GAME_SANITIZER=thread, this test
// shows locks taken in both orders even when the two never meet.
TEST(DeviceWatch, DeviceEventsWhileTheWatchStartsAndStopsTakeNoLockInTheOtherOrder)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    static std::atomic<int> changes{0};
    SDL_Event added{};
    added.type = SDL_AUDIODEVICEADDED;
    added.adevice.iscapture = 0;
    for (int round = 0; round < 2; ++round) {
        snd::watchAudioDevices([] { ++changes; });
        // Pushing runs the watchers at once, on this thread, under SDL's lock.
        EXPECT_EQ(SDL_PushEvent(&added), 1) << SDL_GetError();
        snd::watchAudioDevices(nullptr);
        EXPECT_EQ(SDL_PushEvent(&added), 1) << SDL_GetError();
    }
    EXPECT_EQ(changes.load(), 0) << "the first set seen (none, audio is not started) is no change";
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}
