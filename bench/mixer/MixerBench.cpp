/*
 * Times how fast the sound system mixes many looping 3D voices with no audio device. A generated
 * tone is wrapped as a WAV, encoded as base64 and placed in an XML sound bank, which the studio
 * system loads from memory. Event instances made from that bank are placed around the listener and
 * started, and the core system then renders them chunk by chunk. The output type is set before the
 * studio is initialized, and the bank is loaded before its event is looked up.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "platform/sound/CoreSystem.h"
#include "platform/sound/EventDescription.h"
#include "platform/sound/EventInstance.h"
#include "platform/sound/StudioSystem.h"

namespace {

// Writes a 44-byte header for mono 32-bit float samples (format tag 3), then the samples. The RIFF
// size leaves out the first 8 bytes: 44,100 samples are 176,400 data bytes, so it is 176,436.
std::string wavBytes(const std::vector<float>& samples, int rate)
{
    // Writes the low byte first, as WAV requires: 0x0102 in two bytes becomes 02 01.
    auto put = [](std::string& s, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    std::string s = "RIFF";
    uint32_t data = static_cast<uint32_t>(samples.size() * 4);
    put(s, 36 + data, 4);
    s += "WAVEfmt ";
    put(s, 16, 4);
    put(s, 3, 2);
    put(s, 1, 2);
    put(s, static_cast<uint32_t>(rate), 4);
    put(s, static_cast<uint32_t>(rate * 4), 4);
    put(s, 4, 2);
    put(s, 32, 2);
    s += "data";
    put(s, data, 4);
    size_t at = s.size();
    s.resize(at + data);
    std::memcpy(s.data() + at, samples.data(), data);
    return s;
}

std::string base64(const std::string& in)
{
    static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < in.size(); i += 3) {
        // The casts to uint8_t matter: a negative char would sign-extend and spoil the table
        // index.
        uint32_t v = (static_cast<uint8_t>(in[i]) << 16) | (static_cast<uint8_t>(in[i + 1]) << 8)
                     | static_cast<uint8_t>(in[i + 2]);
        out += t[v >> 18];
        out += t[(v >> 12) & 63];
        out += t[(v >> 6) & 63];
        out += t[v & 63];
    }
    // One or two bytes are left over. One gives two characters and two padding signs ("M" becomes
    // "TQ=="), two give three characters and one.
    if (i < in.size()) {
        uint32_t v = static_cast<uint8_t>(in[i]) << 16;
        if (i + 1 < in.size())
            v |= static_cast<uint8_t>(in[i + 1]) << 8;
        out += t[v >> 18];
        out += t[(v >> 12) & 63];
        out += i + 1 < in.size() ? t[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// A 1 s tone at 44.1 kHz (so every voice resamples) with an occlusion low-pass parameter.
std::string benchBank()
{
    // One second holds 330 whole periods, so the loop joins without a jump.
    std::vector<float> tone(44100);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.2f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 330.0 * i / 44100.0));
    return "<SoundBank version=\"1\" name=\"Bench\"><Bus path=\"bus:/sounds/World\"/>"
           "<Sample id=\"tone\">"
           + base64(wavBytes(tone, 44100))
           + "</Sample>"
             "<Event path=\"event:/Loop3D\" bus=\"bus:/sounds/World\" 3d=\"1\" minDistance=\"1\" maxDistance=\"200\">"
             "<Sound sample=\"tone\" loop=\"1\"/><Parameter name=\"Occlusion\" min=\"0\" max=\"2\">"
             "<Curve target=\"lowpass\" points=\"0 22000, 1 2500, 2 800\"/></Parameter></Event></SoundBank>";
}

// Ten seconds of 128 simultaneous looping 3D voices, rendered without a device. Reports the
// realtime factor: seconds of audio per second of rendering.
void BM_Mix128Voices3D(benchmark::State& state)
{
    snd::StudioSystem studio;
    snd::StudioSystem::create(&studio);
    snd::CoreSystem core;
    studio.getCoreSystem(&core);
    core.setOutput(snd::OutputType::NoSoundManual);
    studio.initialize(512, 0, 0, nullptr);
    std::string bank = benchBank();
    if (studio.loadBankMemory(bank.data(), bank.size(), snd::LoadMemoryMode::Copy, 0, nullptr) != snd::Result::Ok) {
        state.SkipWithError("bank did not load");
        return;
    }
    snd::EventDescription desc;
    studio.getEvent("event:/Loop3D", &desc);
    std::vector<snd::EventInstance> voices(128);
    for (size_t i = 0; i < voices.size(); ++i) {
        desc.createInstance(&voices[i]);
        snd::Attributes3D a;
        float angle = static_cast<float>(i) * 0.37f;
        // Distances run from 2 to 41, well inside the event's maximum of 200; voice 45 sits at 7.
        float distance = 2.f + static_cast<float>(i % 40);
        a.position = {std::cos(angle) * distance, 0.f, std::sin(angle) * distance};
        voices[i].set3DAttributes(a);
        // Cycles through 0, 1 and 2, the curve's three points, so a third of the voices get each
        // low-pass setting.
        voices[i].setParameterByName("Occlusion", static_cast<float>(i % 3), true);
        voices[i].start();
    }
    snd::Attributes3D listener;
    studio.setListenerAttributes(0, listener);

    constexpr int kSeconds = 10;
    constexpr int kChunk = 1024; // a typical device period
    std::vector<float> out(static_cast<size_t>(kChunk) * 2);
    for (auto _ : state) {
        // 480,000 frames are not a multiple of 1,024, so 469 chunks run, 256 frames past ten
        // seconds.
        for (int rendered = 0; rendered < 48000 * kSeconds; rendered += kChunk) {
            core.renderOutput(out.data(), kChunk);
            benchmark::DoNotOptimize(out.data());
        }
        studio.update();
    }
    // The library divides this by the elapsed time: 3 iterations in 1.5 s give 30 / 1.5 = 20.
    // UseRealTime makes that wall-clock time.
    state.counters["realtime_factor"] = benchmark::Counter(
        static_cast<double>(kSeconds) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    studio.release();
}

} // namespace

BENCHMARK(BM_Mix128Voices3D)->Unit(benchmark::kMillisecond)->UseRealTime();
