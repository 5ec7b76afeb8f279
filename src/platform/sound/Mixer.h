#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/sound/SoundData.h"
#include "platform/sound/SoundEngine.h"

namespace snd {

// The software mixer: 48 kHz stereo, float. render() may run on the audio thread; it allocates
// nothing and holds the engine lock only while it copies inputs and publishes results.
class Mixer
{
public:
    static constexpr int kBlockFrames = 512;
    static constexpr int kMaxMeteredVoices = 64;

    explicit Mixer(SoundEngine& engine);

    // Writes `frames` interleaved stereo frames.
    void render(float* out, int frames);

    // Called with the engine lock held, when the instance pool grows.
    void ensureVoiceCapacity(uint32_t instanceCount);

private:
    struct Voice
    {
        uint32_t ownerGeneration = 0;
        uint32_t startSerial = 0;
        uint32_t seekSerial = 0;
        double position = 0.0;
        int sound = 0;
        float fade = 1.f;
        bool fading = false;
        float filter[2] = {0.f, 0.f};
        float gainL = 0.f;
        float gainR = 0.f;
        bool gainSet = false;
        float param[kMaxEventParameters] = {};
        bool finished = false;
        bool endAfterBlock = false; // the fade-out reaches zero within this block
    };

    struct Job
    {
        uint32_t index = 0;
        uint32_t generation = 0;
        uint32_t controlSerial = 0;
        uint32_t startSerial = 0;
        uint32_t seekSerial = 0;
        int seekMs = 0;
        const EventDesc* desc = nullptr;
        float volume = 1.f;
        bool paused = false;
        bool stopFade = false;
        bool metered = false;
        Attributes3D attributes;
        float paramTarget[kMaxEventParameters] = {};
        bool paramJump[kMaxEventParameters] = {};
        // Results.
        int captureSlot = -1;
        bool began = false;
        bool finished = false;
        int positionMs = 0;
        float finalVolume = 0.f;
        float loudness = 0.f;
        float targetL = 0.f; // gains at the end of this block
        float targetR = 0.f;
        bool audible = false;
    };

    struct BusMix
    {
        int parent = -1;
        float gain = 1.f;
        bool paused = false;
        bool mute = false;
        bool metered = false;
        // Derived each block.
        bool effPaused = false;
        bool effMute = false;
        float snapVolume = 1.f;
        float snapLowPass = 24000.f;
        // Kept across blocks.
        float appliedGain = 1.f;
        bool gainSet = false;
        float filter[2] = {0.f, 0.f};
    };

    void renderBlock(float* out, int frames);
    void collect();
    void publish(int frames);
    Voice& voice(uint32_t index);
    void startVoice(Voice& v, const Job& job);
    void prepareVoice(Job& job, Voice& v, float blockSeconds);
    void mixVoice(Job& job, Voice& v, int frames, float* dest, float* capture);
    void advanceSilently(Job& job, Voice& v, int frames);
    float pitchOf(const Job& job, const Voice& v) const;
    uint32_t random();

    SoundEngine& m_engine;
    std::vector<Job> m_jobs;
    std::array<std::unique_ptr<Voice[]>, kMaxInstances / kInstanceChunk> m_voices;
    std::vector<BusMix> m_bus;
    int m_busCount = 0;
    std::vector<float> m_busBuffers; // kMaxBuses * kBlockFrames * 2
    std::vector<float> m_capture;    // kMaxMeteredVoices * kBlockFrames * 2
    std::vector<float> m_scratch;    // kBlockFrames * 2
    std::vector<std::pair<float, int>> m_rank;
    Attributes3D m_listener;
    int m_softwareChannels = 256;
    uint32_t m_random = 0x12345678u;
};

} // namespace snd
