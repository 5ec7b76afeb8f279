#include "VoiceFixture.h"

#include "core/jobs/WorkerPool.h"

#include <cmath>

#include "CountingNew.h"

using namespace irr;

namespace {

constexpr float kStep = 0.033f;

} // namespace

TEST(VoiceLipSyncLevelTest, FlatAndSilentTracksGiveFiniteLevels)
{
    const struct
    {
        const char* name;
        std::vector<float> track;
        float expected; // at 0.1 s; -1: finite and within [0, 1]; -2: finite
    } cases[] = {
        {"silent", std::vector<float>(40, 0.f), 0.f},
        {"flat", std::vector<float>(40, 0.5f), 0.5f},
        // A peak over silence: the valleys and the peak are 0 before reshaping in places.
        {"spike over silence", {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f}, -1.f},
        // A peak that equals its valleys once smoothed (p0 - a0 and b0 - p0 are 0).
        {"plateaus", {0.5f, 0.5f, 0.5f, 0.9f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.f, 0.f, 0.f, 0.f}, -1.f},
        {"falling from the start", {1.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f}, -1.f},
        {"two samples", {0.f, 0.f}, 0.f},
        // Tracks may hold negative numbers: a peak of 0 (and a mean of the peaks of 0), and
        // a peak level with the valley after it or before it.
        {"peak of zero", {0.f, 0.f, -0.5f}, -2.f},
        {"peak level with its next valley", {0.f, -0.5f, 0.f}, -2.f},
        {"peak level with its previous valley", {0.f, 0.f, 0.f, 0.f, -0.5f}, -2.f},
    };
    for (const auto& c : cases) {
        const float length = static_cast<float>(c.track.size()) * kStep;
        for (float x = 0.f; x < length + 0.1f; x += 0.01f) {
            const float level = lipSyncLevelOf(c.track, x, length);
            ASSERT_TRUE(std::isfinite(level)) << c.name << " at " << x;
            if (c.expected < -1.5f)
                continue;
            ASSERT_GE(level, 0.f) << c.name << " at " << x;
            ASSERT_LE(level, 1.f) << c.name << " at " << x;
        }
        if (c.expected >= 0.f)
            EXPECT_NEAR(lipSyncLevelOf(c.track, 0.1f, length), c.expected, 1e-6f) << c.name;
    }
    EXPECT_EQ(lipSyncLevelOf({}, 0.1f, 1.f), 0.f) << "an empty track";
    EXPECT_EQ(lipSyncLevelOf(std::vector<float>(40, 0.5f), 0.1f, 0.f), 0.f) << "an event without length";
}

TEST(VoiceLipSyncLevelTest, EachSyllableOpensAndClosesTheMouth)
{
    // Two syllables: rise to 0.6 and fall, rise to 0.3 and fall.
    const std::vector<float> track = {0.f, 0.2f, 0.6f, 0.2f, 0.f, 0.f, 0.1f, 0.3f, 0.1f, 0.f, 0.f, 0.f};
    const float length = static_cast<float>(track.size()) * kStep;
    // The peaks are both lifted to at least 0.7 (read a hair past them); the mouth closes fully
    // between them.
    const float firstPeak = lipSyncLevelOf(track, 2 * kStep + 1e-4f, length);
    const float secondPeak = lipSyncLevelOf(track, 7 * kStep + 1e-4f, length);
    const float between = lipSyncLevelOf(track, 4 * kStep + 1e-4f, length);
    EXPECT_GE(firstPeak, 0.69f);
    EXPECT_GE(secondPeak, 0.69f);
    EXPECT_NEAR(between, 0.f, 0.01f);
    EXPECT_NEAR(lipSyncLevelOf(track, 0.f, length), 0.f, 1e-6f);
    EXPECT_EQ(lipSyncLevelOf(track, length, length), 0.f) << "at the end of the line";
}

class VoiceLipSyncTest : public test::VoiceFixture
{};

TEST_F(VoiceLipSyncTest, ALineWithATrackReadsItAndOneWithoutTheSignal)
{
    WorkerPool pool;
    const std::string amplitudes =
        tmp().write("Amplitudes.xml", "<?xml version=\"1.0\"?>\n<attributes>\n"
                                      "<string name=\"Voiceovers/A\" value=\"0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, "
                                      "0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5,\"/>\n</attributes>\n");
    pool.loadVoiceoverAmplitudes(amplitudes);
    ASSERT_NE(pool.getVoiceoverAmplitudes("voiceovers/a"), nullptr);

    SoundObject* tracked = addVoice("Ann", "event:/Voiceovers/A");
    tracked->play();
    EXPECT_NEAR(tracked->getLipSyncLevel(), 0.5f, 1e-4f) << "found without its \"event:/\"";
    // The mouth reads the level every frame while the line runs: the track is looked up once.
    run(0.05f);
    const std::size_t before = countedAllocations();
    const float talking = tracked->getLipSyncLevel();
    EXPECT_EQ(countedAllocations() - before, 0u) << "a steady talking frame";
    EXPECT_NEAR(talking, 0.5f, 1e-4f);
    run(0.5f);
    EXPECT_EQ(tracked->getLipSyncLevel(), 0.f) << "past the track's last sample";

    SoundObject* live = addVoice("Bob", "Voiceovers/B");
    live->play();
    live->getLipSyncLevel(); // the first reading starts the metering
    run(0.2f);
    const float level = live->getLipSyncLevel();
    EXPECT_GT(level, 0.f) << "the signal of a line without a track";
    EXPECT_TRUE(std::isfinite(level));
}
