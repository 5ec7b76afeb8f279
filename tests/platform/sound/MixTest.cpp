/*
 * Checks how distance, panning, buses, VCAs, snapshots and the channel budget shape the level that
 * reaches the output. The bank's sample is a constant 0.5, so a measured level is simply 0.5 times
 * the gains on the way. Fixture tests start a sound with play, change something, and read both
 * channels with steady, which first lets the gains settle. The budget and determinism tests build
 * their own systems, the first because its setting must come before initialisation, the second to
 * compare two fresh runs.
 */
#include <gtest/gtest.h>

#include "SoundTestKit.h"
#include "platform/sound/Bus.h"
#include "platform/sound/EventDescription.h"
#include "platform/sound/EventInstance.h"
#include "platform/sound/VCA.h"

using namespace soundtest;
using snd::Result;

namespace {

// The buses are nested, so a voice on Foley passes through Foley, sounds and the master, and each
// VCA scales the bus assigned to it. A looped constant has no waveform of its own to disturb the
// measured level.
std::string mixBank()
{
    return bankXml(
        "Mix",
        "<Bus path=\"bus:/sounds\" volume=\"1\"/>"
        "<Bus path=\"bus:/sounds/Foley\"/>"
        "<VCA path=\"vca:/sounds\"><Assign bus=\"bus:/sounds\"/></VCA>"
        "<VCA path=\"vca:/Master\"><Assign bus=\"bus:/\"/></VCA>"
            + sampleXml("dc", constant(0.5f, 4800))
            + "<Event path=\"event:/Point\" 3d=\"1\" minDistance=\"1\" maxDistance=\"10\" bus=\"bus:/sounds/Foley\">"
              "<Sound sample=\"dc\" loop=\"1\"/></Event>"
              "<Event path=\"event:/Flat\" bus=\"bus:/sounds/Foley\"><Sound sample=\"dc\" loop=\"1\"/></Event>"
              "<Snapshot path=\"snapshot:/Quiet\" fadeOut=\"0\"><BusEffect bus=\"bus:/sounds\" "
              "volume=\"0.5\"/></Snapshot>");
}

class SoundMix : public ::testing::Test
{
protected:
    // A fatal failure here makes gtest skip the test body, so the tests can rely on the bank being
    // loaded.
    void SetUp() override { ASSERT_EQ(m_sys.load(mixBank()), Result::Ok); }

    // The position is set before the start, so the first render already uses it. The instance is
    // not released here; a caller may drop the handle and the loop plays on.
    snd::EventInstance play(const char* path, snd::Vector3 at = {})
    {
        snd::EventDescription d;
        EXPECT_EQ(m_sys.studio.getEvent(path, &d), Result::Ok);
        snd::EventInstance inst;
        EXPECT_EQ(d.createInstance(&inst), Result::Ok);
        snd::Attributes3D a;
        a.position = at;
        inst.set3DAttributes(a);
        inst.start();
        return inst;
    }

    // Steady level of the next 20 ms, both channels.
    std::pair<float, float> steady()
    {
        m_sys.render(0.02); // let gain ramps settle
        auto out = m_sys.render(0.02);
        return {level(out, 0), level(out, 1)};
    }

    // gtest builds a new fixture object for each test, so volumes, pauses and listener settings do
    // not carry over.
    ManualSystem m_sys;
};

} // namespace

TEST_F(SoundMix, DistanceAttenuatesUpToTheMaximumDistance)
{
    struct Case
    {
        float distance;
        float expected; // per channel, straight ahead
    };
    // The event's range is 1 to 10. At distance 4 the inverse distance gives 1/4 and the taper (10
    // - 4) / (10 - 1) = 6/9, so 0.5 becomes about 0.083. Keep the rows in order of growing
    // distance, since the loop also checks that the level does not rise.
    const Case cases[] = {
        {0.f, 0.5f},
        {0.5f, 0.5f},                            // inside the minimum distance
        {4.f, 0.5f * (1.f / 4.f) * (6.f / 9.f)}, // tapered inverse distance
        {9.f, 0.5f * (1.f / 9.f) * (1.f / 9.f)},
        {10.f, 0.f},
        {50.f, 0.f},
    };
    // Starts above the loudest possible level, 0.5, so the first row passes the comparison.
    float previous = 1.f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        auto inst = play("event:/Point", {0.f, 0.f, c.distance});
        auto [l, r] = steady();
        EXPECT_NEAR(l, c.expected, 1e-4f);
        EXPECT_NEAR(r, c.expected, 1e-4f);
        EXPECT_LE(l, previous);
        previous = l;
        // Cut before the next row starts, or the two voices would add up.
        inst.stop(snd::StopMode::Immediate);
        inst.release();
    }
}

TEST_F(SoundMix, PansToTheSideOfTheSoundAndFollowsTheListener)
{
    auto inst = play("event:/Point", {3.f, 0.f, 0.f}); // right of a listener looking down +z
    auto [l, r] = steady();
    EXPECT_GT(r, 0.05f);
    // A sound fully to one side leaves less than a hundredth of its level in the far ear.
    EXPECT_LT(l, r * 0.01f);

    snd::Attributes3D a;
    a.position = {-3.f, 0.f, 0.f};
    inst.set3DAttributes(a);
    std::tie(l, r) = steady();
    EXPECT_GT(l, 0.05f);
    EXPECT_LT(r, l * 0.01f);

    // Turn the listener around: the same sound is now on its right.
    snd::Attributes3D listener;
    listener.forward = {0.f, 0.f, -1.f};
    m_sys.studio.setListenerAttributes(0, listener);
    std::tie(l, r) = steady();
    EXPECT_GT(r, 0.05f);
    EXPECT_LT(l, r * 0.01f);

    // Half-way to the side: both ears, the near one louder.
    a.position = {-2.f, 0.f, -2.f};
    // Looking down +z again, the listener has the sound at (-2, 0, -2) behind it on the left, at
    // 45 degrees.
    listener.forward = {0.f, 0.f, 1.f};
    m_sys.studio.setListenerAttributes(0, listener);
    inst.set3DAttributes(a);
    std::tie(l, r) = steady();
    EXPECT_GT(l, r);
    // The lower bound tells this case from the full side, where the far ear gets almost nothing.
    EXPECT_GT(r, 0.2f * l);

    EXPECT_EQ(m_sys.studio.setListenerAttributes(1, listener), Result::ErrInvalidParam);
}

TEST_F(SoundMix, TwoDimensionalEventsIgnorePosition)
{
    // 100 is ten times the distance at which the 3D event falls silent, so an attenuation applied
    // by mistake would show.
    auto inst = play("event:/Flat", {100.f, 0.f, 0.f});
    auto [l, r] = steady();
    EXPECT_NEAR(l, 0.5f, 1e-4f);
    EXPECT_NEAR(r, 0.5f, 1e-4f);
}

TEST_F(SoundMix, BusAndVcaVolumesMultiply)
{
    play("event:/Flat");
    snd::Bus sounds, foley, master;
    ASSERT_EQ(m_sys.studio.getBus("bus:/sounds", &sounds), Result::Ok);
    ASSERT_EQ(m_sys.studio.getBus("bus:/sounds/Foley", &foley), Result::Ok);
    ASSERT_EQ(m_sys.studio.getBus("bus:/", &master), Result::Ok);
    snd::VCA vcaSounds, vcaMaster;
    ASSERT_EQ(m_sys.studio.getVCA("vca:/sounds", &vcaSounds), Result::Ok);
    ASSERT_EQ(m_sys.studio.getVCA("vca:/Master", &vcaMaster), Result::Ok);

    struct Case
    {
        float foley, sounds, vca, master, vcaMaster;
    };
    // Each row sets all five volumes, so nothing is left over from the row before. The fifth gives
    // 0.5 x 0.5 x 0.5 x 0.5 = 0.0625.
    const Case cases[] = {
        {1.f, 1.f, 1.f, 1.f, 1.f},    {0.5f, 1.f, 1.f, 1.f, 1.f},   {0.5f, 0.5f, 1.f, 1.f, 1.f},
        {0.5f, 0.5f, 0.5f, 1.f, 1.f}, {1.f, 1.f, 0.5f, 0.5f, 0.5f}, {1.f, 1.f, 0.f, 1.f, 1.f},
    };
    for (const Case& c : cases) {
        foley.setVolume(c.foley);
        sounds.setVolume(c.sounds);
        vcaSounds.setVolume(c.vca);
        master.setVolume(c.master);
        vcaMaster.setVolume(c.vcaMaster);
        auto [l, r] = steady();
        float expected = 0.5f * c.foley * c.sounds * c.vca * c.master * c.vcaMaster;
        EXPECT_NEAR(l, expected, 1e-4f);
        EXPECT_NEAR(r, expected, 1e-4f);
    }
    float v = 0.f;
    vcaSounds.getVolume(&v);
    // Depends on the last row, which leaves this VCA at zero.
    EXPECT_EQ(v, 0.f);
    EXPECT_EQ(vcaSounds.setVolume(-1.f), Result::ErrInvalidParam);
}

TEST_F(SoundMix, BusPauseFreezesAndMuteSilencesButKeepsTime)
{
    auto inst = play("event:/Flat");
    m_sys.render(0.05);
    snd::Bus sounds;
    m_sys.studio.getBus("bus:/sounds", &sounds);

    int before = 0, after = 0;
    inst.getTimelinePosition(&before);
    ASSERT_EQ(sounds.setPaused(true), Result::Ok);
    auto [l, r] = steady();
    EXPECT_LT(l, 1e-6f);
    inst.getTimelinePosition(&after);
    // 512 frames at 48000 Hz last 10.7 ms, hence the tolerance of 11.
    EXPECT_NEAR(after, before, 11); // at most the block that was ramping out
    sounds.setPaused(false);

    sounds.setMute(true);
    inst.getTimelinePosition(&before);
    std::tie(l, r) = steady();
    EXPECT_LT(l, 1e-6f);
    inst.getTimelinePosition(&after);
    // Compared for difference, not for growth: steady renders 40 ms of a 100 ms loop, so the
    // position may wrap to a smaller value but cannot return to the same one.
    EXPECT_NE(after, before); // a muted bus keeps its voices running
    bool mute = false;
    sounds.getMute(&mute);
    EXPECT_TRUE(mute);
    sounds.setMute(false);
    std::tie(l, r) = steady();
    EXPECT_NEAR(l, 0.5f, 1e-4f);
}

TEST_F(SoundMix, SnapshotShapesItsBusWhilePlaying)
{
    play("event:/Flat");
    snd::EventDescription d;
    // Snapshots are looked up, started and stopped through the same calls as events.
    ASSERT_EQ(m_sys.studio.getEvent("snapshot:/Quiet", &d), Result::Ok);
    bool snapshot = false;
    d.isSnapshot(&snapshot);
    EXPECT_TRUE(snapshot);
    snd::EventInstance snap;
    d.createInstance(&snap);
    snap.start();
    auto [l, r] = steady();
    // The snapshot halves bus:/sounds, the parent of the bus the voice plays on: 0.5 x 0.5.
    EXPECT_NEAR(l, 0.25f, 1e-4f);
    snd::PlaybackState s;
    snap.getPlaybackState(&s);
    EXPECT_EQ(s, snd::PlaybackState::Playing);
    // The snapshot's fade-out time is 0, so the bus is back at full level once the gains settle.
    snap.stop(snd::StopMode::AllowFadeOut);
    std::tie(l, r) = steady();
    EXPECT_NEAR(l, 0.5f, 1e-4f);
}

TEST_F(SoundMix, ChannelBudgetKeepsTheLoudestVoices)
{
    // Three voices, two channels: the quietest is silent but keeps time.
    snd::CoreSystem core;
    // The budget is set before initialisation, so make a fresh system for it.
    snd::StudioSystem studio;
    ASSERT_EQ(snd::StudioSystem::create(&studio), Result::Ok);
    studio.getCoreSystem(&core);
    ASSERT_EQ(core.setSoftwareChannels(2), Result::Ok);
    core.setOutput(snd::OutputType::NoSoundManual);
    ASSERT_EQ(studio.initialize(64, 0, 0, nullptr), Result::Ok);
    EXPECT_EQ(core.setSoftwareChannels(4), Result::ErrAlreadyInitialized);
    std::string bank = mixBank();
    ASSERT_EQ(studio.loadBankMemory(bank.data(), bank.size(), snd::LoadMemoryMode::Copy, 0, nullptr), Result::Ok);
    snd::EventDescription d;
    studio.getEvent("event:/Flat", &d);
    snd::EventInstance voices[3];
    // The quietest voice is neither the first nor the last started, so the order of starting
    // cannot explain the result.
    const float volumes[3] = {1.f, 0.1f, 0.5f};
    for (int i = 0; i < 3; ++i) {
        d.createInstance(&voices[i]);
        voices[i].setVolume(volumes[i]);
        voices[i].start();
    }
    std::vector<float> out(2400 * 2);
    core.renderOutput(out.data(), 2400);
    // Overwrites the first render, in which the gains may still be ramping.
    core.renderOutput(out.data(), 2400);
    // Voices at 1 and 0.5 give 0.75; the third would raise it to 0.8.
    EXPECT_NEAR(level(out, 0), 0.5f * 1.5f, 1e-4f);
    int position = 0;
    voices[1].getTimelinePosition(&position);
    EXPECT_NEAR(position, 0, 100); // 100 ms loop, 100 ms rendered: wrapped to about 0
    snd::PlaybackState s;
    voices[1].getPlaybackState(&s);
    EXPECT_EQ(s, snd::PlaybackState::Playing);
    studio.release();
}

TEST(SoundMixDeterminism, DeviceFreeRendersRepeatExactly)
{
    // Builds a whole new system on each call, so the second run inherits nothing from the first.
    auto run = [] {
        ManualSystem sys;
        EXPECT_EQ(sys.studio.loadBankFile("Content/Sound/Demo.bank", 0, nullptr), Result::Ok);
        std::vector<float> all;
        for (int step = 0; step < 6; ++step) {
            for (const char* path : {"event:/Foley/Footstep", "event:/Ambience/Wind"}) {
                snd::EventDescription d;
                sys.studio.getEvent(path, &d);
                snd::EventInstance inst;
                d.createInstance(&inst);
                snd::Attributes3D a;
                a.position = {static_cast<float>(step) - 3.f, 0.f, 2.f};
                inst.set3DAttributes(a);
                inst.setParameterByName("Occlusion", static_cast<float>(step % 3));
                inst.start();
                // Releasing a playing instance does not cut it off, so sounds from earlier steps
                // can overlap later ones.
                inst.release();
            }
            auto out = sys.render(0.1);
            all.insert(all.end(), out.begin(), out.end());
        }
        return all;
    };
    auto first = run();
    auto second = run();
    ASSERT_EQ(first.size(), second.size());
    // Compared bit for bit, without a tolerance, so the smallest difference between the runs
    // fails.
    EXPECT_TRUE(first == second);
    // Two silent runs would be equal as well; this rules them out.
    EXPECT_GT(peak(first, 0), 0.01f);
}
