#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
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
    // The same, with SDL's audio and the device (a sound server's answer, ALSA's configuration:
    // a tenth of a second or more) started on a thread of its own while the caller goes on.
    // Anything that needs the device opened calls finishOpening first.
    void openInBackground(OutputType type, int driver);
    // Waits until an opening in the background is done; at once when none is under way.
    void finishOpening();
    void close();
    bool usingDevice()
    {
        finishOpening();
        return m_device != 0;
    }

    static int driverCount();

private:
    static void sdlCallback(void* user, uint8_t* stream, int length);
    // Starts SDL's audio subsystem; false (logged) when it cannot run.
    bool startSdlAudio();
    // Opens SDL's device; false (logged) without one.
    bool openDevice(int driver);
    // SDL's audio and its device, or the silent clock when either fails.
    void openSdlOutput(int driver);
    void clockLoop();
    void startClock();

    Mixer& m_mixer;
    uint32_t m_device = 0;
    bool m_sdlAudioInit = false;
    std::thread m_clock;
    // The thread that opens the device in the background, joined by finishOpening.
    std::thread m_opener;
    std::mutex m_openerMutex;
    std::atomic<bool> m_clockRunning{false};
    std::vector<float> m_clockBuffer;
};

} // namespace snd
