/*
 * Checks the measuring of voice lines into an amplitude file, from the resampling of single tracks
 * to a whole export. The export is given a clock whose wait function renders audio and advances
 * the time by the same amount, so lines lasting seconds are measured without waiting in real time.
 * The written file is then read twice, as plain attributes and through WorkerPool, and both must
 * agree.
 */
#include "sound/VoiceoverExport.h"

#include "SoundFixture.h"
#include "common/TempDir.h"
#include "core/Timer.h"
#include "core/attributes/AttributeSet.h"
#include "core/attributes/AttributeXml.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

TEST(ResampleAmplitudesTest, EvenStepsBetweenMeasuredPoints)
{
    struct Case
    {
        const char* name;
        std::vector<float> values;
        std::vector<float> times;
        std::vector<float> expected;
    };
    const Case cases[] = {
        {"a single sample gives nothing", {0.5f}, {0.1f}, {}},
        {"an empty track gives nothing", {}, {}, {}},
        {"a rising line is sampled on it", {0.f, 1.f, 2.f}, {0.f, 0.1f, 0.2f}, {1.f, 1.67f}},
        {"equal times give the later value, not a division by zero", {1.f, 3.f}, {0.2f, 0.2f}, {1.f, 3.f}},
    };
    for (const Case& c : cases) {
        // Starts with a stray value, so the cases that give nothing also prove that old contents
        // are cleared.
        std::vector<float> out{9.f};
        resampleAmplitudes(c.values, c.times, 0.033f, out);
        ASSERT_EQ(out.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < out.size(); ++i) {
            // Checked apart from the value, so a division by zero shows up as such and not just as
            // a wrong sample.
            EXPECT_TRUE(std::isfinite(out[i])) << c.name;
            EXPECT_NEAR(out[i], c.expected[i], 0.01f) << c.name << " sample " << i;
        }
    }
}

// The clock the export waits on: each wait mixes that much audio and moves time on by it.
class MixingClock final : public TimerClock
{
public:
    std::int64_t counter() const override { return m_ticks; }
    // A million ticks a second makes one tick a microsecond.
    std::int64_t frequency() const override { return 1000000; }
    std::int64_t m_ticks = 0;
};

class VoiceoverExportTest : public test::SoundFixture
{
protected:
    // The returned clock points at m_mixing and its wait function captures the fixture, so it must
    // not outlive the test.
    VoiceoverExportClock mixingClock()
    {
        VoiceoverExportClock seam;
        seam.clock = &m_mixing;
        seam.wait = [this](float seconds) {
            // Rounds up and mixes at least one frame, so even a wait of 0 moves time on. A wait of
            // 0.0167 s is 801.6 frames and becomes 802.
            const int frames = std::max(1, static_cast<int>(std::ceil(seconds * 48000.f)));
            // Two floats for each frame, one per channel.
            std::vector<float> buffer(static_cast<size_t>(frames) * 2);
            m_sound->getCoreSystem().renderOutput(buffer.data(), frames);
            // 802 frames give 16708 whole microseconds, and the added 1 covers the fraction that
            // the division drops, so the clock never falls behind the audio. The cast comes before
            // the multiplication because more than 2147 frames, about 45 ms, would overflow 32
            // bits.
            m_mixing.m_ticks += static_cast<std::int64_t>(frames) * 1000000 / 48000 + 1;
            ++m_waits;
        };
        return seam;
    }
    MixingClock m_mixing;
    int m_waits = 0;
    test::TempDir m_tmp;
};

TEST_F(VoiceoverExportTest, TheDemoLinesAreMeasuredAndTheSkippedOnesLeftOut)
{
    SoundManager& sound = makeSound();
    const std::string output = m_tmp.file("VoiceoverAmplitudes.xml");
    const ToolCounts counts = exportVoiceoverAmplitudes(sound, output, mixingClock());
    EXPECT_EQ(counts.written, 6);
    EXPECT_EQ(counts.failed, 0);
    EXPECT_GT(m_waits, 100) << "the line lasts seconds, sampled every 0.0167 s";

    AttributeSet* read = loadAttributeFile(output);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->getAttributeCount(), 6u);
    for (const char* line :
         {"Voiceovers/Pimsey/Greeting", "Voiceovers/Tavro/Welcome", "Voiceovers/Trotter/MindTheBoards",
          "Voiceovers/Keeper/StepLightly", "Voiceovers/Wembick/AdmiringLimb", "Voiceovers/Wembick/FullyTransformed"}) {
        const std::string text = read->getAttributeAsString(line).c_str();
        ASSERT_FALSE(text.empty()) << line;
        // Each sample is followed by a comma, the last one too. The count of commas further down
        // relies on this to give the number of samples.
        EXPECT_EQ(text.back(), ',') << line;
        // Speech is loud somewhere along the line.
        EXPECT_NE(text.find_first_of("123456789"), std::string::npos) << text;
    }
    // The game's table reads the same samples back, under the lower-cased path.
    {
        WorkerPool pool;
        pool.loadVoiceoverAmplitudes(output);
        const std::string text = read->getAttributeAsString("Voiceovers/Tavro/Welcome").c_str();
        const std::vector<float>* track = pool.getVoiceoverAmplitudes("voiceovers/tavro/welcome");
        ASSERT_NE(track, nullptr);
        ASSERT_EQ(track->size(), static_cast<size_t>(std::count(text.begin(), text.end(), ',')));
        char formatted[32];
        // The last sample is compared as text with four decimals, the precision of the file, so
        // rounding in the float does not matter.
        std::snprintf(formatted, sizeof formatted, "%0.4f,", track->back());
        EXPECT_TRUE(text.ends_with(formatted)) << formatted;
    }
    // These three must be absent from the file, not present with an empty track.
    EXPECT_FALSE(read->existsAttribute("Voiceovers/Callbacks/Greeting"));
    EXPECT_FALSE(read->existsAttribute("Voiceovers/Pimsey/Chorus"));
    EXPECT_FALSE(read->existsAttribute("VO/Hello"));
    read->drop();
    EXPECT_EQ(countLog("Voiceover Amplitude Output Complete"), 1);
}

TEST_F(VoiceoverExportTest, AFileThatCannotBeWrittenIsAFailure)
{
    SoundManager& sound = makeSound();
    // The folders in this path are never created, so opening the file for writing fails.
    const std::string output = m_tmp.file("missing/folder/VoiceoverAmplitudes.xml");
    const ToolCounts counts = exportVoiceoverAmplitudes(sound, output, mixingClock());
    // The failure is counted once for the file, not once for each line measured.
    EXPECT_EQ(counts.failed, 1);
    EXPECT_EQ(countLog("Voiceover Amplitude Output Complete"), 0);
    EXPECT_GE(countLog("missing/folder/VoiceoverAmplitudes.xml"), 1);
}

} // namespace
