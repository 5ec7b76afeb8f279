/*
 * Follows event instances through their life: starting, looping, seeking, pausing, fading,
 * stopping and being freed, with the sound they make at each stage. The tests create an instance
 * with make, start it, advance time by rendering, then compare its state and timeline position
 * with the samples that came out. Time passes only through render, so positions can be worked out
 * from the rendered seconds, give or take a block. Constant samples let a level be read as a gain.
 * Two tests load special banks with extreme curve values into their own systems.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "SoundTestKit.h"
#include "platform/sound/EventDescription.h"
#include "platform/sound/EventInstance.h"

using namespace soundtest;
using snd::PlaybackState;
using snd::Result;
using snd::StopMode;

namespace {

// 0.25 s one-shot, 0.1 s loop, a loop with a fade-out, a parameter-driven volume, variants.
std::string playbackBank()
{
    return bankXml("Playback",
                   sampleXml("quarter", constant(0.5f, 12000)) + sampleXml("tenth", constant(0.5f, 4800))
                       + sampleXml("low", constant(0.25f, 4800)) + sampleXml("high", constant(0.75f, 4800))
                       + sampleXml("ramp",
                                   [] {
                                       // Each frame stores its own time in seconds, so an output
                                       // value tells where playback is: frame 28800 holds 0.6.
                                       std::vector<float> v(48000);
                                       for (size_t i = 0; i < v.size(); ++i)
                                           v[i] = static_cast<float>(i) / 48000.f;
                                       return v;
                                   }())
                       + sampleXml("fast", sine(6000.f, 0.5f, 48000, 48000))
                       + "<Event path=\"event:/OneShot\"><Sound sample=\"quarter\"/></Event>"
                         "<Event path=\"event:/Loop\"><Sound sample=\"tenth\" loop=\"1\"/></Event>"
                         "<Event path=\"event:/Fading\" fadeOut=\"0.1\"><Sound sample=\"tenth\" loop=\"1\"/></Event>"
                         "<Event path=\"event:/Ramp\"><Sound sample=\"ramp\"/></Event>"
                         "<Event path=\"event:/Level\"><Sound sample=\"tenth\" loop=\"1\"/>"
                         "  <Parameter name=\"Level\" min=\"0\" max=\"1\" default=\"0\" seekSpeed=\"1\">"
                         "    <Curve target=\"volume\" points=\"0 0, 1 1\"/></Parameter></Event>"
                         "<Event path=\"event:/Variants\"><Sound sample=\"low\"/><Sound sample=\"high\"/>"
                         "  <Parameter name=\"Pick\" min=\"0\" max=\"1\" default=\"0\"><Curve "
                         "target=\"variant\"/></Parameter></Event>"
                         "<Event path=\"event:/Muffled\"><Sound sample=\"fast\" loop=\"1\"/>"
                         "  <Parameter name=\"Occlusion\" min=\"0\" max=\"2\" default=\"0\">"
                         "    <Curve target=\"lowpass\" points=\"0 22000, 1 2500, 2 500\"/></Parameter></Event>"
                         "<Event path=\"event:/Slow\" pitch=\"0.5\"><Sound sample=\"quarter\"/></Event>");
}

class SoundPlayback : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(m_sys.load(playbackBank()), Result::Ok); }

    // Returns the instance unstarted, so a test can set parameters or volume before the first
    // sound.
    snd::EventInstance make(const char* path)
    {
        snd::EventDescription d;
        EXPECT_EQ(m_sys.studio.getEvent(path, &d), Result::Ok);
        snd::EventInstance inst;
        EXPECT_EQ(d.createInstance(&inst), Result::Ok);
        return inst;
    }

    // A query that fails is reported by the expectation and leaves the preset value, so the caller
    // never compares an uninitialised one.
    PlaybackState state(const snd::EventInstance& inst)
    {
        PlaybackState s = PlaybackState::Stopped;
        EXPECT_EQ(inst.getPlaybackState(&s), Result::Ok);
        return s;
    }

    int position(const snd::EventInstance& inst)
    {
        // -1 is no valid position, so a failed query cannot pass for a real one.
        int ms = -1;
        EXPECT_EQ(inst.getTimelinePosition(&ms), Result::Ok);
        return ms;
    }

    ManualSystem m_sys;
};

} // namespace

TEST_F(SoundPlayback, OneShotPlaysForItsLengthAndStops)
{
    auto inst = make("event:/OneShot");
    snd::EventDescription d;
    inst.getDescription(&d);
    int length = 0;
    d.getLength(&length);
    // 12000 frames at 48000 Hz.
    EXPECT_EQ(length, 250);
    EXPECT_EQ(state(inst), PlaybackState::Stopped);
    ASSERT_EQ(inst.start(), Result::Ok);
    // The state stays at Starting until a render has moved the voice on.
    EXPECT_EQ(state(inst), PlaybackState::Starting);

    auto out = m_sys.render(0.2);
    EXPECT_EQ(state(inst), PlaybackState::Playing);
    EXPECT_NEAR(level(out, 0), 0.5f, 1e-3f);
    // The tolerance of 11 ms is slightly more than 512 frames, which last 10.7 ms.
    EXPECT_NEAR(position(inst), 200, 11);

    out = m_sys.render(0.1);
    EXPECT_EQ(state(inst), PlaybackState::Stopped);
    // 50 ms are left, so the sound ends near frame 2400. The ranges stop at 2300 and resume at
    // 2500 to keep clear of the exact edge.
    EXPECT_NEAR(level(out, 0, 0, 2300), 0.5f, 1e-3f); // the last 50 ms of sound
    EXPECT_EQ(peak(out, 0, 2500), 0.f);               // then silence
    // After the end the position stays at the length of the sound and does not return to zero.
    EXPECT_EQ(position(inst), 250);
}

TEST_F(SoundPlayback, LoopKeepsPlayingAndItsTimelineWraps)
{
    auto inst = make("event:/Loop");
    inst.start();
    auto out = m_sys.render(0.55);
    EXPECT_EQ(state(inst), PlaybackState::Playing);
    // By frame 24000 the 4800-frame sample has played five times. A gap at the loop point would
    // pull the level down.
    EXPECT_GT(level(out, 0, 24000), 0.49f);
    EXPECT_LT(position(inst), 100);
    // 0.55 s is five loops of 0.1 s and 50 ms of the sixth.
    EXPECT_NEAR(position(inst), 50, 11);
}

TEST_F(SoundPlayback, PitchAndSampleRateConversionStretchTime)
{
    auto inst = make("event:/Slow");
    inst.start();
    m_sys.render(0.4);
    EXPECT_EQ(state(inst), PlaybackState::Playing); // half speed: 0.5 s of sound
    // The position counts time in the sample, not time elapsed: 0.4 s at half speed is 200 ms.
    EXPECT_NEAR(position(inst), 200, 11);
    m_sys.render(0.15);
    // 0.55 s rendered in all, past the stretched length of 0.5 s.
    EXPECT_EQ(state(inst), PlaybackState::Stopped);
}

TEST_F(SoundPlayback, TimelineSeekMovesThePlayPosition)
{
    auto inst = make("event:/Ramp"); // the sample value is its own position in seconds
    inst.start();
    m_sys.render(0.05);
    ASSERT_EQ(inst.setTimelinePosition(600), Result::Ok);
    // The new position can be read at once, before any render.
    EXPECT_EQ(position(inst), 600);
    auto out = m_sys.render(0.05);
    // Output is interleaved stereo, so this is frame 100 of the left channel: 0.6 + 100 / 48000 =
    // 0.602.
    EXPECT_NEAR(out[2 * 100], 0.602f, 0.01f);
    EXPECT_NEAR(position(inst), 650, 11);
    EXPECT_EQ(inst.setTimelinePosition(-5), Result::ErrInvalidParam);
    ASSERT_EQ(inst.setTimelinePosition(5000), Result::Ok); // past the end of a one-shot
    m_sys.render(0.02);
    // A seek past the end is accepted, unlike a negative one, and the next render ends the sound.
    EXPECT_EQ(state(inst), PlaybackState::Stopped);
}

TEST_F(SoundPlayback, PauseFreezesTheInstanceAndResumeContinues)
{
    auto inst = make("event:/OneShot");
    inst.start();
    m_sys.render(0.1);
    ASSERT_EQ(inst.setPaused(true), Result::Ok);
    bool paused = false;
    inst.getPaused(&paused);
    EXPECT_TRUE(paused);
    int at = position(inst);
    auto out = m_sys.render(0.5);
    // Skips the first 512 frames, where the pause may still be ramping the sound out.
    EXPECT_LT(peak(out, 0, 512), 1e-6f);
    // Must match exactly. The 0.5 s rendered is twice the length of the sound, so a running
    // timeline would have reached the end.
    EXPECT_EQ(position(inst), at);
    // Pausing is separate from the playback state: a paused instance still reports Playing.
    EXPECT_EQ(state(inst), PlaybackState::Playing);
    inst.setPaused(false);
    out = m_sys.render(0.1);
    // Leaves out the first 600 frames, where the sound comes back in.
    EXPECT_NEAR(level(out, 0, 600), 0.5f, 1e-3f);
    EXPECT_NEAR(position(inst), at + 100, 11);
}

TEST_F(SoundPlayback, StopFadesOutOrCutsAtOnce)
{
    auto fading = make("event:/Fading");
    fading.start();
    m_sys.render(0.05);
    ASSERT_EQ(fading.stop(StopMode::AllowFadeOut), Result::Ok);
    // With a fade-out time the instance goes to Stopping at once and stays there while the fade is
    // rendered.
    EXPECT_EQ(state(fading), PlaybackState::Stopping);
    auto out = m_sys.render(0.05);
    EXPECT_EQ(state(fading), PlaybackState::Stopping);
    // 50 ms is half of the 0.1 s fade. The first and last 600 of its 2400 frames are compared, and
    // the end must still be audible.
    EXPECT_GT(level(out, 0, 0, 600), level(out, 0, 1800)); // falling
    EXPECT_GT(level(out, 0, 1800), 0.05f);
    out = m_sys.render(0.08);
    EXPECT_EQ(state(fading), PlaybackState::Stopped);
    // The other half of the fade takes about 2400 frames of this render, so from 2600 on there
    // must be true silence.
    EXPECT_EQ(peak(out, 0, 2600), 0.f);

    // Without a fade-out time, allowing it still stops at once.
    auto loop = make("event:/Loop");
    loop.start();
    m_sys.render(0.02);
    loop.stop(StopMode::AllowFadeOut);
    // No render lies between the stop and this check, so the change of state is immediate.
    EXPECT_EQ(state(loop), PlaybackState::Stopped);

    auto cut = make("event:/Fading");
    cut.start();
    m_sys.render(0.05);
    cut.stop(StopMode::Immediate);
    EXPECT_EQ(state(cut), PlaybackState::Stopped);
    out = m_sys.render(0.05);
    // Checked from the first frame: a cut leaves no tail in the next render.
    EXPECT_EQ(peak(out, 0), 0.f);
}

TEST_F(SoundPlayback, ParameterMovesAtItsSeekSpeed)
{
    auto inst = make("event:/Level");
    // The two outputs differ while a parameter is moving: value is the target that was set, final
    // is where the parameter has got to.
    float value = -1.f, final = -1.f;
    ASSERT_EQ(inst.getParameterByName("Level", &value, &final), Result::Ok);
    EXPECT_EQ(value, 0.f);
    inst.start();
    auto out = m_sys.render(0.05);
    // The default of 0 gives volume 0 on the curve, so the instance plays but is silent.
    EXPECT_EQ(peak(out, 0), 0.f);

    ASSERT_EQ(inst.setParameterByName("Level", 1.f), Result::Ok);
    inst.getParameterByName("Level", &value, &final);
    EXPECT_EQ(value, 1.f);
    // Only rendering moves the parameter, so right after the call it still stands at its old
    // value.
    EXPECT_EQ(final, 0.f);
    out = m_sys.render(0.5);
    inst.getParameterByName("Level", &value, &final);
    // A seek speed of 1 per second for 0.5 s.
    EXPECT_NEAR(final, 0.5f, 0.02f);
    EXPECT_NEAR(level(out, 0, 23000, 24000), 0.25f, 0.02f); // volume 0.5 x sample 0.5
    m_sys.render(0.6);
    inst.getParameterByName("Level", &value, &final);
    // Another 0.6 s would carry it to 1.1; it stops exactly at the target.
    EXPECT_EQ(final, 1.f);

    // Values are clamped; skipping the seek speed jumps at once.
    ASSERT_EQ(inst.setParameterByName("level", -3.f, true), Result::Ok);
    // The call above wrote the name in lower case, so names match regardless of case. -3 became
    // the minimum, 0, and the second output may be null.
    inst.getParameterByName("Level", &value, nullptr);
    EXPECT_EQ(value, 0.f);
    out = m_sys.render(0.05);
    // The parameter jumps but the gain may still ramp, so the first 1024 frames are left out.
    EXPECT_LT(level(out, 0, 1024), 1e-6f);

    EXPECT_EQ(inst.setParameterByName("Nope", 1.f), Result::ErrParameterNotFound);
    EXPECT_EQ(inst.getParameterByName("Nope", &value), Result::ErrParameterNotFound);
}

TEST_F(SoundPlayback, VariantParameterChoosesTheSound)
{
    struct Case
    {
        float pick;
        float expected;
    };
    // This variant curve has no points, so the parameter value itself picks the sound: 0 the
    // first, 1 the second.
    for (Case c : {Case{0.f, 0.25f}, Case{1.f, 0.75f}}) {
        auto inst = make("event:/Variants");
        // Set before the start, so that the choice of sound already sees it.
        inst.setParameterByName("Pick", c.pick);
        inst.start();
        auto out = m_sys.render(0.05);
        EXPECT_NEAR(level(out, 0), c.expected, 1e-3f) << c.pick;
        inst.stop(StopMode::Immediate);
        inst.release();
    }
}

TEST(SoundPlaybackRanges, VariantValuesSaturateToTheFirstAndLastSound)
{
    ManualSystem sys;
    // Has to exist before the load, because the warnings are logged while the bank is read.
    LogCapture log;
    ASSERT_EQ(sys.load(bankXml(
                  "Saturated",
                  sampleXml("low", constant(0.25f, 4800)) + sampleXml("high", constant(0.75f, 4800))
                      + "<Event path=\"event:/Pick\"><Sound sample=\"low\"/><Sound sample=\"high\"/>"
                        "  <Parameter name=\"Pick\" min=\"-1\" max=\"1\" default=\"0\">"
                        "    <Curve target=\"variant\" points=\"-1 -3e20, 0 0.5, 1 3e20\"/></Parameter></Event>")),
              Result::Ok);
    EXPECT_TRUE(log.contains("Warning: sound bank \"(memory)\": event:/Pick: parameter Pick: variant value 3e+20 "
                             "saturated to 16777216"));
    EXPECT_TRUE(log.contains("variant value -3e+20 saturated to -16777216"));
    snd::EventDescription d;
    ASSERT_EQ(sys.studio.getEvent("event:/Pick", &d), Result::Ok);
    // At -0.5 the curve lies half-way between the saturated -16777216 and 0.5, still far below
    // zero, so the first sound plays. At 0 the value is 0.5, which also picks the first.
    struct Case
    {
        float pick;
        float expected;
    };
    // Past the last sound plays the last; before the first, the first (never one at random).
    for (Case c : {Case{1.f, 0.75f}, Case{-1.f, 0.25f}, Case{-0.5f, 0.25f}, Case{0.f, 0.25f}}) {
        snd::EventInstance inst;
        ASSERT_EQ(d.createInstance(&inst), Result::Ok);
        inst.setParameterByName("Pick", c.pick);
        inst.start();
        auto out = sys.render(0.05);
        EXPECT_NEAR(level(out, 0), c.expected, 1e-3f) << c.pick;
        inst.stop(StopMode::Immediate);
        inst.release();
    }
}

TEST(SoundPlaybackRanges, CurvesPastTheFloatRangeLeaveTheMixFinite)
{
    ManualSystem sys;
    // Pitch and volume factors that overflow a float: alone (infinity) and times zero (NaN).
    ASSERT_EQ(sys.load(bankXml("Huge", sampleXml("s", constant(0.5f, 48000))
                                           + "<Event path=\"event:/Pitch\"><Sound sample=\"s\"/>"
                                             "  <Parameter name=\"P\" min=\"0\" max=\"1\" default=\"0.5\">"
                                             "    <Curve target=\"pitch\" points=\"0 -3e38, 1 3e38\"/>"
                                             "    <Curve target=\"pitch\" points=\"0 3e38\"/>"
                                             "    <Curve target=\"pitch\" points=\"0 0\"/></Parameter></Event>"
                                             "<Event path=\"event:/Volume\"><Sound sample=\"s\"/>"
                                             "  <Parameter name=\"P\" min=\"0\" max=\"1\" default=\"0\">"
                                             "    <Curve target=\"volume\" points=\"0 3e38\"/>"
                                             "    <Curve target=\"volume\" points=\"0 3e38\"/></Parameter></Event>"
                                             "<Event path=\"event:/Plain\"><Sound sample=\"s\"/></Event>")),
              Result::Ok);
    // Both events rely on their default parameter value, so starting them is enough to reach the
    // overflow.
    auto play = [&](const char* path) {
        snd::EventDescription d;
        EXPECT_EQ(sys.studio.getEvent(path, &d), Result::Ok);
        snd::EventInstance inst;
        EXPECT_EQ(d.createInstance(&inst), Result::Ok);
        inst.start();
        return inst;
    };
    auto pitch = play("event:/Pitch");
    auto volume = play("event:/Volume");
    // The volume factors give 3e38 x 3e38, far above the largest float, about 3.4e38. On the pitch
    // side, even the span of the first curve, 6e38, is above it.
    auto out = sys.render(0.05);
    for (float sample : out)
        ASSERT_TRUE(std::isfinite(sample));
    // The pitch voice holds its first frame (pitch 0); the volume voice is silent.
    EXPECT_NEAR(level(out, 0, 100), 0.5f, 1e-3f);
    // Both are cut so that the next render holds the plain sound alone and its level can be
    // compared with 0.5.
    pitch.stop(StopMode::Immediate);
    volume.stop(StopMode::Immediate);
    // The master bus keeps working for the sounds that follow.
    play("event:/Plain");
    // An infinity or NaN kept in the state of the bus would spoil later blocks too, even with its
    // source gone.
    out = sys.render(0.05);
    EXPECT_NEAR(level(out, 0, 100), 0.5f, 1e-3f);
}

TEST_F(SoundPlayback, LowPassParameterMufflesHighFrequencies)
{
    auto clear = make("event:/Muffled");
    clear.start();
    // Occlusion is at its default of 0 here, which puts the cutoff at 22000 Hz, well above the
    // 6000 Hz tone.
    auto open = m_sys.render(0.1);
    // Stopped so that the clear tone does not mix into the muffled measurement.
    clear.stop(StopMode::Immediate);
    auto muffled = make("event:/Muffled");
    // 2 puts the cutoff at 500 Hz, far below the tone.
    muffled.setParameterByName("Occlusion", 2.f);
    muffled.start();
    auto closed = m_sys.render(0.1);
    EXPECT_GT(level(open, 0, 1000), 0.25f);
    EXPECT_LT(level(closed, 0, 1000), level(open, 0, 1000) * 0.2f);
}

TEST_F(SoundPlayback, ReleasedInstancePlaysToItsEndThenItsHandleFails)
{
    auto inst = make("event:/OneShot");
    inst.start();
    m_sys.render(0.1);
    ASSERT_EQ(inst.release(), Result::Ok);
    // Releasing a playing instance only marks it to be freed at its end; until then the handle
    // works as before.
    EXPECT_TRUE(inst.isValid());
    auto out = m_sys.render(0.1);
    EXPECT_EQ(state(inst), PlaybackState::Playing);
    EXPECT_NEAR(level(out, 0), 0.5f, 1e-3f);
    EXPECT_EQ(inst.setPaused(false), Result::Ok); // still usable meanwhile

    m_sys.render(0.1); // ends, and the update frees it
    // 0.3 s rendered in all, past the 0.25 s of the sound.
    EXPECT_FALSE(inst.isValid());
    PlaybackState s;
    EXPECT_EQ(inst.getPlaybackState(&s), Result::ErrInvalidHandle);
    EXPECT_EQ(inst.start(), Result::ErrInvalidHandle);
    EXPECT_EQ(inst.stop(StopMode::Immediate), Result::ErrInvalidHandle);
    EXPECT_EQ(inst.release(), Result::ErrInvalidHandle);
    int ms;
    EXPECT_EQ(inst.getTimelinePosition(&ms), Result::ErrInvalidHandle);

    // The slot is reused by the next instance; the old handle stays dead.
    auto next = make("event:/OneShot");
    // A reused slot must not bring old handles back to life, or a stale handle would control
    // somebody else's sound.
    EXPECT_TRUE(next.isValid());
    EXPECT_FALSE(inst.isValid());
    EXPECT_FALSE(inst == next);
}

TEST_F(SoundPlayback, ReleasingAStoppedInstanceFreesItAndSoDoesStoppingAReleasedOne)
{
    auto idle = make("event:/Loop");
    idle.release();
    // Nothing is playing, so the release frees the instance at once, without an update.
    EXPECT_FALSE(idle.isValid());

    auto looping = make("event:/Loop");
    looping.start();
    looping.release();
    m_sys.render(0.3);
    EXPECT_TRUE(looping.isValid()); // a released loop keeps playing
    // A loop has no end of its own, so a released one lives until it is stopped, and that stop
    // frees it at once.
    looping.stop(StopMode::Immediate);
    EXPECT_FALSE(looping.isValid());
}

TEST_F(SoundPlayback, ReleaseAllInstancesStopsAndFreesThem)
{
    auto a = make("event:/Loop");
    auto b = make("event:/Loop");
    auto other = make("event:/OneShot");
    a.start();
    b.start();
    other.start();
    m_sys.render(0.02);
    snd::EventDescription d;
    a.getDescription(&d);
    int count = 0;
    d.getInstanceCount(&count);
    // Counts the instances of this event; the one-shot belongs to another description.
    EXPECT_EQ(count, 2);
    ASSERT_EQ(d.releaseAllInstances(), Result::Ok);
    EXPECT_FALSE(a.isValid());
    EXPECT_FALSE(b.isValid());
    // Releasing all instances of one event leaves those of other events alone.
    EXPECT_TRUE(other.isValid());
    d.getInstanceCount(&count);
    EXPECT_EQ(count, 0);
}

TEST_F(SoundPlayback, HandlesOfAReleasedSystemFailHarmlessly)
{
    auto inst = make("event:/Loop");
    snd::EventDescription d;
    inst.getDescription(&d);
    inst.start();
    m_sys.render(0.01);
    ASSERT_EQ(m_sys.studio.release(), Result::Ok);
    // Releasing the system ends everything it owned, playing instances and descriptions included;
    // their handles report an error instead of reaching freed objects.
    EXPECT_FALSE(inst.isValid());
    EXPECT_EQ(inst.start(), Result::ErrInvalidHandle);
    EXPECT_FALSE(d.isValid());
    snd::EventInstance none;
    EXPECT_EQ(d.createInstance(&none), Result::ErrInvalidHandle);
    // A failed creation leaves the output handle empty.
    EXPECT_FALSE(none);
    EXPECT_EQ(m_sys.studio.update(), Result::ErrInvalidHandle);
    EXPECT_EQ(m_sys.studio.release(), Result::ErrInvalidHandle);
    // A default handle is "none" and fails the same way.
    snd::EventInstance empty;
    EXPECT_FALSE(empty);
    EXPECT_EQ(empty.setVolume(1.f), Result::ErrInvalidHandle);
}

TEST_F(SoundPlayback, RestartingAPlayingInstanceBeginsAgain)
{
    auto inst = make("event:/OneShot");
    inst.start();
    m_sys.render(0.2);
    inst.start();
    m_sys.render(0.1);
    // 0.3 s have been rendered since the first start, longer than the sound, so without the
    // restart it would have stopped.
    EXPECT_EQ(state(inst), PlaybackState::Playing);
    // Counted from the second start.
    EXPECT_NEAR(position(inst), 100, 11);
}

TEST_F(SoundPlayback, InstanceVolumeScalesTheOutput)
{
    auto inst = make("event:/Loop");
    ASSERT_EQ(inst.setVolume(0.5f), Result::Ok);
    // The refused value does not replace the 0.5 set before, as the level and the volume read
    // below show.
    EXPECT_EQ(inst.setVolume(-1.f), Result::ErrInvalidParam);
    inst.start();
    auto out = m_sys.render(0.05);
    // Volume 0.5 x sample 0.5.
    EXPECT_NEAR(level(out, 0), 0.25f, 1e-3f);
    float volume = 0.f, final = 0.f;
    inst.getVolume(&volume, &final);
    EXPECT_EQ(volume, 0.5f);
    EXPECT_NEAR(final, 0.5f, 1e-6f);
}
