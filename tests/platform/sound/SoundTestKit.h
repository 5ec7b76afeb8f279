#pragma once

#include <string>
#include <vector>

#include "platform/sound/CoreSystem.h"
#include "platform/sound/StudioSystem.h"

namespace soundtest {

// 32-bit float WAV bytes of interleaved frames.
std::string makeWav(const std::vector<float>& samples, int channels, int rate);
std::vector<float> constant(float value, int frames);
std::vector<float> sine(float frequency, float amplitude, int frames, int rate);
std::string base64(const std::string& bytes);
// <Sample id=".."> element holding the WAV bytes.
std::string sampleXml(const std::string& id, const std::vector<float>& samples, int channels = 1, int rate = 48000);
// A complete bank document around the given inner XML.
std::string bankXml(const std::string& name, const std::string& inner);

// Collects the layer's log lines while alive.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    const std::vector<std::string>& lines() const;
    bool contains(const std::string& text) const;
};

// A device-free studio system: rendering advances time only when asked.
class ManualSystem
{
public:
    ManualSystem();
    ~ManualSystem();

    snd::StudioSystem studio;
    snd::CoreSystem core;

    snd::Result load(const std::string& bankText);
    // Renders `seconds` of output and runs one update; returns the interleaved frames.
    std::vector<float> render(double seconds);
};

// Mean absolute level of one channel (0 left, 1 right) over frames [from, to).
float level(const std::vector<float>& out, int channel, size_t from = 0, size_t to = static_cast<size_t>(-1));
float peak(const std::vector<float>& out, int channel, size_t from = 0, size_t to = static_cast<size_t>(-1));

} // namespace soundtest
