/*
 * Drives the mixer from one of two sources: SDL's audio callback, or a clock thread that renders
 * at the same pace and discards the result when no device can be opened. Opening may run on a
 * background thread, and close joins that thread before it touches what it may have set up.
 * NoSoundManual starts neither source.
 */
#include "platform/sound/AudioOutput.h"

#include "platform/sdl/SdlSubsystems.h"
#include "platform/sound/Mixer.h"
#include "platform/sound/SoundLog.h"

#include <SDL.h>

#include <chrono>

namespace snd {

AudioOutput::AudioOutput(Mixer& mixer) : m_mixer(mixer) {}

AudioOutput::~AudioOutput() { close(); }

int AudioOutput::driverCount()
{
    // Counted while the subsystem runs for this call, whether or not an output keeps it up.
    if (!sdl::startSubsystems(SDL_INIT_AUDIO))
        return 0;
    const int count = SDL_GetNumAudioDevices(0);
    sdl::stopSubsystems(SDL_INIT_AUDIO);
    // SDL reports a negative number when it cannot list the devices, which is treated as none.
    return count < 0 ? 0 : count;
}

void AudioOutput::sdlCallback(void* user, uint8_t* stream, int length)
{
    auto* self = static_cast<AudioOutput*>(user);
    // The length is in bytes and a stereo float frame takes 8, so 4096 bytes make 512 frames.
    self->m_mixer.render(reinterpret_cast<float*>(stream), length / static_cast<int>(sizeof(float) * 2));
}

bool AudioOutput::startSdlAudio()
{
    if (!sdl::startSubsystems(SDL_INIT_AUDIO)) {
        logLine(std::string("Warning: sound output: SDL audio unavailable (") + SDL_GetError()
                + "); running without a device");
        return false;
    }
    m_sdlAudioInit = true;
    return true;
}

bool AudioOutput::openDevice(int driver)
{
    SDL_AudioSpec want{};
    want.freq = kMixRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = Mixer::kBlockFrames;
    want.callback = &AudioOutput::sdlCallback;
    want.userdata = this;
    SDL_AudioSpec have{};
    const char* name = nullptr;
    int devices = SDL_GetNumAudioDevices(0);
    // Driver 0, a negative number or one past the list leaves the name null, which asks SDL for
    // its default device.
    if (driver > 0 && driver < devices)
        name = SDL_GetAudioDeviceName(driver, 0);
    // SDL converts from our fixed format to whatever the device wants.
    const uint32_t device = SDL_OpenAudioDevice(name, 0, &want, &have, 0);
    if (device == 0) {
        logLine(std::string("Warning: sound output: no audio device (") + SDL_GetError()
                + "); running without a device");
        return false;
    }
    m_device = device;
    // SDL opens devices paused; callbacks begin here, after the format and m_device are settled.
    SDL_PauseAudioDevice(m_device, 0);
    return true;
}

void AudioOutput::openSdlOutput(int driver)
{
    if (startSdlAudio()) {
        if (openDevice(driver))
            return;
        // Undoes the successful start, so that close does not stop the subsystem a second time,
        // and then falls through to the clock.
        sdl::stopSubsystems(SDL_INIT_AUDIO);
        m_sdlAudioInit = false;
    }
    startClock();
}

void AudioOutput::open(OutputType type, int driver)
{
    // Ends any earlier output first, so a device and a clock from two opens never render into the
    // mixer together.
    close();
    if (type == OutputType::NoSoundManual)
        return;
    if (type == OutputType::AutoDetect)
        openSdlOutput(driver);
    else
        startClock();
}

void AudioOutput::openInBackground(OutputType type, int driver)
{
    close();
    if (type == OutputType::NoSoundManual)
        return;
    if (type != OutputType::AutoDetect) {
        startClock();
        return;
    }
    std::lock_guard<std::mutex> lock(m_openerMutex);
    // Opening a device can take a while, so it happens off the calling thread. The members it sets
    // are settled once finishOpening has joined it.
    m_opener = std::thread([this, driver] { openSdlOutput(driver); });
}

void AudioOutput::finishOpening()
{
    // The lock lets several threads wait here: one joins, and the next finds nothing left to join.
    // The opener itself does not take this mutex, so joining under it cannot deadlock.
    std::lock_guard<std::mutex> lock(m_openerMutex);
    if (m_opener.joinable())
        m_opener.join();
}

void AudioOutput::startClock()
{
    m_clockBuffer.assign(static_cast<size_t>(Mixer::kBlockFrames) * 2, 0.f);
    // Set before the thread starts, or its loop could see false and end at once.
    m_clockRunning = true;
    m_clock = std::thread([this] { clockLoop(); });
}

void AudioOutput::clockLoop()
{
    using clock = std::chrono::steady_clock;
    const auto blockTime = std::chrono::duration_cast<clock::duration>(
        std::chrono::duration<double>(static_cast<double>(Mixer::kBlockFrames) / kMixRate));
    auto next = clock::now();
    while (m_clockRunning.load()) {
        m_mixer.render(m_clockBuffer.data(), Mixer::kBlockFrames);
        // The deadline advances from the previous deadline, not from now, so rendering and wake-up
        // delays do not add up. If a block lasted 10 ms, a 50 ms delay would be made up by
        // rendering without sleeping, while a 200 ms one would restart the schedule from now.
        next += blockTime;
        auto now = clock::now();
        if (next < now - blockTime * 8)
            next = now; // fell far behind (suspended process): do not race to catch up
        std::this_thread::sleep_until(next);
    }
}

void AudioOutput::close()
{
    // Must come first: the opener may still be writing m_device, m_sdlAudioInit or m_clock.
    finishOpening();
    if (m_device != 0) {
        SDL_CloseAudioDevice(m_device); // waits for a running callback
        m_device = 0;
    }
    // The device is closed by now, as it must be before its subsystem stops.
    if (m_sdlAudioInit) {
        sdl::stopSubsystems(SDL_INIT_AUDIO);
        m_sdlAudioInit = false;
    }
    if (m_clock.joinable()) {
        // The loop sees this after its current sleep, so the join may wait about one block.
        m_clockRunning = false;
        m_clock.join();
    }
}

} // namespace snd
