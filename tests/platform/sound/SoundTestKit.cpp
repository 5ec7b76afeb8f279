/*
 * Builds sound test input in memory and measures what the engine renders from it. Generated float
 * samples are wrapped as WAV bytes, base64-encoded and placed in bank XML, which ManualSystem
 * loads and renders on request; level and peak then read the stereo frames. Log lines take a
 * separate path: a plain callback appends them to one file-wide list under a mutex, and LogCapture
 * installs that callback and searches the list.
 */
#include "SoundTestKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <numbers>

#include "platform/sound/SoundTypes.h"

namespace soundtest {

namespace {

std::mutex g_logMutex;
std::vector<std::string> g_lines;

void capture(const char* line)
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    g_lines.emplace_back(line);
}

// Shifting writes the low byte first whatever the host's byte order: 0x01020304 goes out as 04 03
// 02 01.
void put32(std::string& s, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void put16(std::string& s, uint16_t v)
{
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>(v >> 8));
}

} // namespace

std::string makeWav(const std::vector<float>& samples, int channels, int rate)
{
    std::string s = "RIFF";
    uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 4);
    // The RIFF size leaves out its own 8-byte header: 4 bytes of "WAVE", 24 of the fmt chunk and 8
    // of the data header make 36, plus the samples.
    put32(s, 36 + dataBytes);
    s += "WAVEfmt ";
    put32(s, 16);
    put16(s, 3); // IEEE float
    put16(s, static_cast<uint16_t>(channels));
    put32(s, static_cast<uint32_t>(rate));
    // Bytes per second, then bytes per frame: mono at 48000 gives 192000 and 4.
    put32(s, static_cast<uint32_t>(rate * channels * 4));
    put16(s, static_cast<uint16_t>(channels * 4));
    put16(s, 32);
    s += "data";
    put32(s, dataBytes);
    size_t at = s.size();
    s.resize(at + dataBytes);
    std::memcpy(s.data() + at, samples.data(), dataBytes);
    return s;
}

std::vector<float> constant(float value, int frames) { return std::vector<float>(static_cast<size_t>(frames), value); }

std::vector<float> sine(float frequency, float amplitude, int frames, int rate)
{
    std::vector<float> v(static_cast<size_t>(frames));
    // The phase comes from the frame index in double precision, not from a running sum, so long
    // signals do not drift. A 1000 Hz tone at 48000 reaches its crest at frame 12.
    for (int i = 0; i < frames; ++i)
        v[static_cast<size_t>(i)] =
            amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * frequency * i / rate));
    return v;
}

std::string base64(const std::string& bytes)
{
    static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    // Adding to i avoids the unsigned wrap that size() - 2 would give for inputs under two bytes.
    // Four bytes make one full group and leave one byte, which ends in "==".
    for (; i + 2 < bytes.size(); i += 3) {
        // The casts stop a negative char from spreading its sign bit over the neighbouring bytes.
        uint32_t v = (static_cast<uint8_t>(bytes[i]) << 16) | (static_cast<uint8_t>(bytes[i + 1]) << 8)
                     | static_cast<uint8_t>(bytes[i + 2]);
        out += table[(v >> 18) & 63];
        out += table[(v >> 12) & 63];
        out += table[(v >> 6) & 63];
        out += table[v & 63];
    }
    if (i + 1 == bytes.size()) {
        uint32_t v = static_cast<uint8_t>(bytes[i]) << 16;
        out += table[(v >> 18) & 63];
        out += table[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == bytes.size()) {
        uint32_t v = (static_cast<uint8_t>(bytes[i]) << 16) | (static_cast<uint8_t>(bytes[i + 1]) << 8);
        out += table[(v >> 18) & 63];
        out += table[(v >> 12) & 63];
        out += table[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

std::string sampleXml(const std::string& id, const std::vector<float>& samples, int channels, int rate)
{
    return "<Sample id=\"" + id + "\">" + base64(makeWav(samples, channels, rate)) + "</Sample>\n";
}

std::string bankXml(const std::string& name, const std::string& inner)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SoundBank version=\"1\" name=\"" + name + "\">\n" + inner
           + "</SoundBank>\n";
}

// Clearing the shared list drops what an earlier capture left, since the destructor only unhooks
// the callback.
LogCapture::LogCapture()
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    g_lines.clear();
    snd::setLogFunction(&capture);
}

LogCapture::~LogCapture() { snd::setLogFunction(nullptr); }

const std::vector<std::string>& LogCapture::lines() const { return g_lines; }

bool LogCapture::contains(const std::string& text) const
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    return std::any_of(g_lines.begin(), g_lines.end(),
                       [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

// These checks are EXPECT because gtest's fatal assertions cannot be used in a constructor.
ManualSystem::ManualSystem()
{
    EXPECT_EQ(snd::StudioSystem::create(&studio), snd::Result::Ok);
    EXPECT_EQ(studio.getCoreSystem(&core), snd::Result::Ok);
    EXPECT_EQ(core.setOutput(snd::OutputType::NoSoundManual), snd::Result::Ok);
    EXPECT_EQ(studio.initialize(512, 0, 0, nullptr), snd::Result::Ok);
    // A listener at the origin looking down +z.
    snd::Attributes3D listener;
    studio.setListenerAttributes(0, listener);
}

ManualSystem::~ManualSystem() { studio.release(); }

snd::Result ManualSystem::load(const std::string& bankText)
{
    return studio.loadBankMemory(bankText.data(), bankText.size(), snd::LoadMemoryMode::Copy, 0, nullptr);
}

std::vector<float> ManualSystem::render(double seconds)
{
    // Rounding keeps a product just under a whole number from losing a frame. 0.01 seconds gives
    // 480 frames, so 960 floats.
    int frames = static_cast<int>(std::lround(seconds * 48000.0));
    std::vector<float> out(static_cast<size_t>(frames) * 2);
    EXPECT_EQ(core.renderOutput(out.data(), frames), snd::Result::Ok);
    studio.update();
    return out;
}

// The range counts frames, not floats, and its end is clamped, so the default end means the whole
// buffer. Absolute values keep a wave's halves from cancelling: left samples 0.5 and -0.5 give
// 0.5. An empty range gives 0 instead of dividing by zero.
float level(const std::vector<float>& out, int channel, size_t from, size_t to)
{
    size_t frames = out.size() / 2;
    to = std::min(to, frames);
    if (from >= to)
        return 0.f;
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += std::fabs(out[i * 2 + static_cast<size_t>(channel)]);
    return static_cast<float>(sum / static_cast<double>(to - from));
}

// An empty range skips the loop and gives 0.
float peak(const std::vector<float>& out, int channel, size_t from, size_t to)
{
    size_t frames = out.size() / 2;
    to = std::min(to, frames);
    float p = 0.f;
    for (size_t i = from; i < to; ++i)
        p = std::max(p, std::fabs(out[i * 2 + static_cast<size_t>(channel)]));
    return p;
}

} // namespace soundtest
