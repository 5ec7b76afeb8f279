#pragma once

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "platform/sound/SoundTypes.h"

namespace snd {

class Mixer;

// Drives the mixer: an SDL2 audio device, or, without one, a thread that renders at real-time
// pace into nowhere so that timelines still advance. Manual mode drives nothing.
class AudioOutput
{
public:
    explicit AudioOutput(Mixer& mixer);
    ~AudioOutput();

    // Never fails for lack of a device: it falls back to the silent clock and logs why.
    void open(OutputType type, int driver);
    void close();
    bool usingDevice() const { return m_device != 0; }

    static int driverCount();

private:
    static void sdlCallback(void* user, uint8_t* stream, int length);
    void clockLoop();
    void startClock();

    Mixer& m_mixer;
    uint32_t m_device = 0;
    bool m_sdlAudioInit = false;
    std::thread m_clock;
    std::atomic<bool> m_clockRunning{false};
    std::vector<float> m_clockBuffer;
};

} // namespace snd
