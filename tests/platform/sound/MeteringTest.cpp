/*
 * Attaches spectrum units to the channel group of a bus or an instance, renders tones of known
 * pitch and reads the measured bins back. The bank's sines pass through a unit that addFft puts at
 * index 0 of the group, and spectrum and halfSum then read what it measured. A unit has to be in
 * its group before the render it should measure. The last test covers refused calls and who keeps
 * a unit alive.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "SoundTestKit.h"
#include "platform/sound/Bus.h"
#include "platform/sound/ChannelGroup.h"
#include "platform/sound/DSP.h"
#include "platform/sound/EventDescription.h"
#include "platform/sound/EventInstance.h"

using namespace soundtest;
using snd::Result;

namespace {

// 1500 Hz is a whole multiple of the bin width of a 512-frame window (48000 / 512 = 93.75 Hz,
// times 16), so the tone falls on one bin and not between two.
std::string toneBank()
{
    return bankXml("Tones",
                   "<Bus path=\"bus:/voices\"/>" + sampleXml("tone", sine(1500.f, 0.5f, 48000, 48000))
                       + sampleXml("short", sine(1500.f, 0.5f, 4800, 48000))
                       + "<Event path=\"event:/Tone\" bus=\"bus:/voices\"><Sound sample=\"tone\" loop=\"1\"/></Event>"
                         "<Event path=\"event:/Short\" bus=\"bus:/voices\"><Sound sample=\"short\"/></Event>");
}

// The returned handle still carries the creator's hold on the unit. Callers release it and fetch
// the unit again from the group.
snd::DSP addFft(snd::CoreSystem& core, snd::ChannelGroup& group, int window)
{
    snd::DSP dsp;
    EXPECT_EQ(core.createDSPByType(snd::DspType::Fft, &dsp), Result::Ok);
    EXPECT_EQ(group.addDSP(0, dsp), Result::Ok);
    EXPECT_EQ(dsp.setMeteringEnabled(true, true), Result::Ok);
    EXPECT_EQ(dsp.setParameterInt(snd::DspFftWindowSize, window), Result::Ok);
    return dsp;
}

// The length check guards the cast: another size would mean the data is not this struct.
snd::DspParameterFft* spectrum(snd::DSP& dsp)
{
    void* data = nullptr;
    unsigned length = 0;
    EXPECT_EQ(dsp.getParameterData(snd::DspFftSpectrumData, &data, &length), Result::Ok);
    EXPECT_EQ(length, sizeof(snd::DspParameterFft));
    return static_cast<snd::DspParameterFft*>(data);
}

// The window length counts frames, and only its lower half is summed: 256 bins for 512 frames. A
// sum near zero means silence at all those frequencies.
float halfSum(const snd::DspParameterFft* fft, int channel)
{
    float sum = 0.f;
    for (int i = 0; i < fft->length / 2; ++i)
        sum += fft->spectrum[channel][i];
    return sum;
}

} // namespace

TEST(SoundMetering, FftOfAPureTonePeaksInItsBin)
{
    ManualSystem sys;
    ASSERT_EQ(sys.load(toneBank()), Result::Ok);
    snd::Bus bus;
    sys.studio.getBus("bus:/voices", &bus);
    snd::ChannelGroup group;
    ASSERT_EQ(bus.getChannelGroup(&group), Result::Ok);
    snd::DSP dsp = addFft(sys.core, group, 512);
    ASSERT_EQ(dsp.release(), Result::Ok); // the group keeps the unit
    int count = 0;
    group.getNumDSPs(&count);
    ASSERT_EQ(count, 1);
    snd::DSP held;
    ASSERT_EQ(group.getDSP(0, &held), Result::Ok);
    snd::DspType type = snd::DspType::Unknown;
    held.getType(&type);
    EXPECT_EQ(type, snd::DspType::Fft);

    snd::EventDescription d;
    sys.studio.getEvent("event:/Tone", &d);
    snd::EventInstance inst;
    d.createInstance(&inst);
    inst.start();
    // 0.05 s is 2400 frames, more than four windows of 512, so the latest window holds nothing but
    // tone.
    sys.render(0.05);
    auto* fft = spectrum(held);
    ASSERT_EQ(fft->length, 512);
    ASSERT_EQ(fft->numChannels, 2);
    for (int c = 0; c < 2; ++c) {
        auto* bins = fft->spectrum[c];
        int peakBin = static_cast<int>(std::max_element(bins, bins + 256) - bins);
        EXPECT_EQ(peakBin, 16) << c; // 1500 Hz * 512 / 48000
        // Bins are scaled to amplitude: a sine of 0.5 reads about 0.5 in its bin.
        EXPECT_NEAR(bins[16], 0.5f, 0.05f);
    }
}

TEST(SoundMetering, InstanceGroupLevelsFollowItsOutput)
{
    ManualSystem sys;
    ASSERT_EQ(sys.load(toneBank()), Result::Ok);
    snd::EventDescription d;
    sys.studio.getEvent("event:/Short", &d);
    snd::EventInstance inst;
    d.createInstance(&inst);
    snd::ChannelGroup group;
    ASSERT_EQ(inst.getChannelGroup(&group), Result::Ok);
    snd::DSP dsp = addFft(sys.core, group, 512);
    dsp.release();
    snd::DSP held;
    group.getDSP(0, &held);

    inst.start();
    sys.render(0.05);
    float speaking = halfSum(spectrum(held), 0);
    EXPECT_GT(speaking, 0.4f);
    EXPECT_NEAR(halfSum(spectrum(held), 1), speaking, 1e-4f);
    sys.render(0.1); // the 0.1 s line has ended
    EXPECT_LT(halfSum(spectrum(held), 0), 1e-4f);

    // The unit goes with the instance.
    inst.release();
    sys.studio.update();
    // The creator's hold was given up above, and a handle from getDSP keeps nothing alive.
    EXPECT_FALSE(held.isValid());
}

TEST(SoundMetering, DspErrors)
{
    ManualSystem sys;
    snd::DSP dsp;
    EXPECT_EQ(sys.core.createDSPByType(snd::DspType::Unknown, &dsp), Result::ErrUnsupported);
    ASSERT_EQ(sys.core.createDSPByType(snd::DspType::Fft, &dsp), Result::Ok);
    EXPECT_EQ(dsp.setParameterInt(snd::DspFftWindowSize, 500), Result::ErrInvalidParam);
    EXPECT_EQ(dsp.setParameterInt(snd::DspFftWindowSize, 8192), Result::ErrInvalidParam);
    int window = 0;
    dsp.getParameterInt(snd::DspFftWindowSize, &window);
    // Both refused sizes, 500 and the power of two 8192, leave the default in place.
    EXPECT_EQ(window, 2048);
    snd::Bus master;
    sys.studio.getBus("bus:/", &master);
    snd::ChannelGroup group;
    master.getChannelGroup(&group);
    ASSERT_EQ(group.addDSP(0, dsp), Result::Ok);
    EXPECT_EQ(group.addDSP(0, dsp), Result::ErrInvalidParam);
    ASSERT_EQ(dsp.release(), Result::Ok);
    // The creator's hold can be given up once; a second release fails even though the unit still
    // lives.
    EXPECT_EQ(dsp.release(), Result::ErrInvalidHandle);
    EXPECT_TRUE(dsp.isValid()); // the group still holds it
    ASSERT_EQ(group.removeDSP(dsp), Result::Ok);
    EXPECT_FALSE(dsp.isValid());
    snd::DSP none;
    // The group is empty again, so index 0 is out of range.
    EXPECT_EQ(group.getDSP(0, &none), Result::ErrInvalidParam);
}
