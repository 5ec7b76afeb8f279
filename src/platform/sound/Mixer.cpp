/*
 * Renders the engine's active event instances to interleaved stereo, block by block. Each block
 * copies the engine's state under its mutex, mixes from that copy and from voice state that lasts
 * between blocks, then takes the mutex again to write back states, positions, parameter values and
 * metering data. Snapshots run before voices because they change bus volume and low-pass, voices
 * are ranked before they are mixed, and buses are summed from children into parents until bus 0
 * holds the output. Serial numbers copied with each job show at write-back whether the instance
 * has changed in the meantime.
 */
#include "platform/sound/Mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace snd {

namespace {

// Cap on the instances taken into one block. Room for this many jobs is reserved up front, so
// filling the list does not allocate while the engine is locked.
constexpr int kMaxActiveJobs = 4096;
// Cutoffs from here up skip the filter. The 24000 used below as a starting cutoff lies above it
// and so means "no filter".
constexpr float kBypassCutoff = 20000.f;
constexpr float kSilence = 1e-6f;

// Smoothing factor for the one-pole filter `y += a * (x - y)`: near 0 for a low cutoff, near 1 for
// a high one. A cutoff of a tenth of the mix rate gives 1 - e^-0.628, about 0.47.
float lowPassCoefficient(float cutoff)
{
    return 1.f - std::exp(-2.f * std::numbers::pi_v<float> * cutoff / static_cast<float>(kMixRate));
}

Vector3 cross(const Vector3& a, const Vector3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

float length(const Vector3& a) { return std::sqrt(dot(a, a)); }

// `frames` null writes silence.
void writeRing(SoundEngine::DspSlot& dsp, const float* frames, int count, uint64_t block)
{
    // The first write of a block wins. The closing pass in publish relies on this: it offers
    // silence to each live unit, and those already fed ignore it.
    if (dsp.ring.empty() || dsp.fedBlock == block)
        return;
    dsp.fedBlock = block;
    for (int i = 0; i < count; ++i) {
        dsp.ring[static_cast<size_t>(dsp.ringPos) * 2] = frames ? frames[i * 2] : 0.f;
        dsp.ring[static_cast<size_t>(dsp.ringPos) * 2 + 1] = frames ? frames[i * 2 + 1] : 0.f;
        dsp.ringPos = (dsp.ringPos + 1) % kMaxFftWindow;
    }
}

// `count` and `position` are in frames, not samples. `position` is a copy that the caller must
// read back, while `filter` points at the voice's own state and is updated directly. `capture` may
// be null.
struct KernelArgs
{
    const float* data;
    int64_t count;
    bool loop;
    double position;
    double step;
    int frames;
    float startL, startR, targetL, targetR;
    float a;
    float* filter;
    float* dest;
    float* capture;
};

// Resamples (linear), filters and pans one voice into `dest`, ramping the gains across the
// block. Returns true when a one-shot reached its end; the rest of the block is then silent.
template <bool Stereo, bool KeepStereo, bool Filtered>
bool mixKernel(KernelArgs& k)
{
    const float* data = k.data;
    const double end = static_cast<double>(k.count);
    const float inv = 1.f / static_cast<float>(k.frames);
    const float dl = (k.targetL - k.startL) * inv;
    const float dr = (k.targetR - k.startR) * inv;
    float f0 = k.filter[0], f1 = k.filter[1];
    double pos = k.position;
    bool ended = false;
    int i = 0;
    for (; i < k.frames; ++i) {
        // The index is not checked, so `position` must lie in [0, count) on entry; the end test
        // below restores that after each step.
        int64_t i0 = static_cast<int64_t>(pos);
        float frac = static_cast<float>(pos - static_cast<double>(i0));
        // The frame to interpolate towards. With 100 frames and a position of 99.25, a loop blends
        // into frame 0 and a one-shot repeats frame 99, so neither reads past the data.
        int64_t i1 = i0 + 1 < k.count ? i0 + 1 : (k.loop ? 0 : k.count - 1);
        float l, r;
        if constexpr (Stereo) {
            float l0 = data[i0 * 2], r0 = data[i0 * 2 + 1];
            l = l0 + (data[i1 * 2] - l0) * frac;
            r = r0 + (data[i1 * 2 + 1] - r0) * frac;
            if constexpr (!KeepStereo)
                l = r = 0.5f * (l + r);
        } else {
            float s0 = data[i0];
            l = r = s0 + (data[i1] - s0) * frac;
        }
        if constexpr (Filtered) {
            f0 += k.a * (l - f0);
            if constexpr (KeepStereo) {
                f1 += k.a * (r - f1);
                r = f1;
            } else {
                // Both sides carry the same signal here, so one filter run serves the two.
                f1 = f0;
                r = f0;
            }
            l = f0;
        }
        // Counting from 1 makes the last frame land on the target, where the next block's ramp
        // begins: from 0 to 1 over 4 frames gives 0.25, 0.5, 0.75, 1.
        const float g = static_cast<float>(i + 1);
        const float outL = l * (k.startL + dl * g);
        const float outR = r * (k.startR + dr * g);
        k.dest[i * 2] += outL;
        k.dest[i * 2 + 1] += outR;
        if (k.capture) {
            k.capture[i * 2] = outL;
            k.capture[i * 2 + 1] = outR;
        }
        pos += k.step;
        if (pos >= end) {
            if (k.loop) {
                // One step can be longer than the sound, so a single subtraction would not do:
                // with 10 frames, position 9 and step 16, 25 wraps to 5.
                pos = std::fmod(pos, end);
            } else {
                pos = end;
                ended = true;
                // Counts the frame just written, so that the silence filled in below starts after
                // it.
                ++i;
                break;
            }
        }
    }
    if (ended && k.capture)
        std::fill(k.capture + i * 2, k.capture + k.frames * 2, 0.f);
    k.filter[0] = f0;
    k.filter[1] = f1;
    k.position = pos;
    return ended;
}

} // namespace

// Sizes the buffers for the largest block, bus count and metered voice count once, so that
// rendering need not grow them. The mixer keeps a reference to the engine, which must outlive it.
Mixer::Mixer(SoundEngine& engine) : m_engine(engine)
{
    m_jobs.reserve(kMaxActiveJobs);
    m_bus.resize(kMaxBuses);
    m_busBuffers.assign(static_cast<size_t>(kMaxBuses) * kBlockFrames * 2, 0.f);
    m_capture.assign(static_cast<size_t>(kMaxMeteredVoices) * kBlockFrames * 2, 0.f);
    m_scratch.assign(static_cast<size_t>(kBlockFrames) * 2, 0.f);
    m_rank.reserve(kMaxActiveJobs);
}

// Must cover an instance's index before that instance is rendered, as voice() does not check for a
// missing chunk. Chunks already there are left in place, so growing does not disturb playing
// voices: one instance more than a full chunk just adds a second chunk.
void Mixer::ensureVoiceCapacity(uint32_t instanceCount)
{
    for (uint32_t chunk = 0; chunk * kInstanceChunk < instanceCount && chunk < m_voices.size(); ++chunk)
        if (!m_voices[chunk])
            m_voices[chunk] = std::make_unique<Voice[]>(kInstanceChunk);
}

Mixer::Voice& Mixer::voice(uint32_t index) { return m_voices[index / kInstanceChunk][index % kInstanceChunk]; }

// The state must not be zero, since zero maps to itself and each later draw would be zero too.
uint32_t Mixer::random()
{
    // xorshift32: a fixed seed keeps device-free renders repeatable.
    m_random ^= m_random << 13;
    m_random ^= m_random >> 17;
    m_random ^= m_random << 5;
    return m_random;
}

// Splits the request into blocks of at most kBlockFrames, the size of the work buffers. `out`
// needs room for two floats per frame. Engine state is read anew for each block, so control
// changes take effect at block borders.
void Mixer::render(float* out, int frames)
{
    while (frames > 0) {
        int n = std::min(frames, kBlockFrames);
        renderBlock(out, n);
        out += static_cast<size_t>(n) * 2;
        frames -= n;
    }
}

// Takes everything the block needs from the engine in one go, so that the mixing itself runs
// without the lock and control calls do not wait for it.
void Mixer::collect()
{
    std::lock_guard<std::mutex> lock(m_engine.m_mutex);
    m_listener = m_engine.m_listener;
    m_softwareChannels = m_engine.m_softwareChannels;
    m_busCount = static_cast<int>(std::min<size_t>(m_engine.m_buses.size(), kMaxBuses));
    for (int b = 0; b < m_busCount; ++b) {
        const SoundEngine::BusSlot& src = m_engine.m_buses[static_cast<size_t>(b)];
        BusMix& bm = m_bus[static_cast<size_t>(b)];
        bm.parent = src.parent;
        bm.gain = src.volume * src.vcaGain;
        bm.paused = src.paused;
        bm.mute = src.mute;
        bm.metered = src.dsps.count > 0;
    }
    m_jobs.clear();
    for (uint32_t index : m_engine.m_active) {
        if (m_jobs.size() >= static_cast<size_t>(kMaxActiveJobs))
            break;
        SoundEngine::InstanceSlot& slot = m_engine.m_instances[index];
        Job job;
        job.index = index;
        job.generation = slot.generation;
        job.controlSerial = slot.controlSerial;
        job.startSerial = slot.startSerial;
        job.seekSerial = slot.seekSerial;
        job.seekMs = slot.seekMs;
        job.desc = slot.desc;
        job.volume = slot.volume;
        job.paused = slot.paused;
        job.stopFade = slot.stopFade;
        job.metered = slot.dsps.count > 0;
        job.attributes = slot.attributes;
        for (int i = 0; i < kMaxEventParameters; ++i) {
            job.paramTarget[i] = slot.paramTarget[i];
            job.paramJump[i] = slot.paramJump[i];
            slot.paramJump[i] = false;
        }
        m_jobs.push_back(job);
    }
}

// Resets the voice for a new play. Parameters begin at their targets instead of gliding there, and
// must be set before the sound is chosen, because a variant curve is evaluated on them.
void Mixer::startVoice(Voice& v, const Job& job)
{
    v.startSerial = job.startSerial;
    v.seekSerial = job.seekSerial;
    v.position = 0.0;
    v.fade = 1.f;
    v.fading = false;
    v.filter[0] = v.filter[1] = 0.f;
    v.gainSet = false;
    v.finished = false;
    v.endAfterBlock = false;
    const EventDesc& d = *job.desc;
    for (size_t i = 0; i < d.parameters.size(); ++i)
        v.param[i] = job.paramTarget[i];
    v.sound = 0;
    if (d.sounds.size() > 1) {
        // The first variant curve in parameter order decides; only without one is the choice
        // random. An event with a single sound skips both and keeps index 0.
        bool picked = false;
        for (size_t i = 0; i < d.parameters.size() && !picked; ++i)
            for (const Curve& c : d.parameters[i].curves)
                if (c.target == CurveTarget::Variant) {
                    v.sound = variantIndex(c.evaluate(v.param[i]), d.sounds.size());
                    picked = true;
                    break;
                }
        if (!picked)
            v.sound = static_cast<int>(random() % d.sounds.size());
    }
}

// Multiplies the event's pitch by each pitch curve at the voice's current parameter values, so 1
// with curves at 2 and 0.5 stays 1. A negative curve counts as 0, which holds the play position
// still, and an infinite product ends at the cap of 16.
float Mixer::pitchOf(const Job& job, const Voice& v) const
{
    const EventDesc& d = *job.desc;
    float pitch = d.pitch;
    for (size_t i = 0; i < d.parameters.size(); ++i)
        for (const Curve& c : d.parameters[i].curves)
            if (c.target == CurveTarget::Pitch)
                pitch *= std::max(0.f, c.evaluate(v.param[i]));
    // Factors past the float range multiply to infinity, and one of them times a zero factor
    // to NaN, whose true value is that zero: it would stop the play position from being a
    // frame index at all.
    if (std::isnan(pitch))
        return 0.f;
    return std::clamp(pitch, 0.f, 16.f);
}

// Brings the lasting voice in line with the job, then works out this block's gains. The order
// matters: a new owner forces a start, a start resets the position that a seek may then move, and
// the gains need the updated parameters and fade. It also runs for paused jobs, whose gains are
// still computed.
void Mixer::prepareVoice(Job& job, Voice& v, float blockSeconds)
{
    const EventDesc& d = *job.desc;
    if (v.ownerGeneration != job.generation) {
        v = Voice{};
        v.ownerGeneration = job.generation;
        // The slot now belongs to another instance. A serial one off the job's makes the next test
        // see a new start.
        v.startSerial = job.startSerial - 1;
    }
    if (v.startSerial != job.startSerial) {
        startVoice(v, job);
        job.began = true;
    }
    if (v.seekSerial != job.seekSerial) {
        v.seekSerial = job.seekSerial;
        if (!d.sounds.empty()) {
            const SampleData& s = *d.sounds[static_cast<size_t>(v.sound)].sample;
            // Uses the sound's own rate, not the mix rate: 1500 ms at 48000 Hz is frame 72000. In
            // a sound of 48000 frames that wraps to 24000 when looping and ends a one-shot.
            // Negative times count as 0.
            double frame = static_cast<double>(std::max(job.seekMs, 0)) * 0.001 * s.sampleRate;
            if (frame >= static_cast<double>(s.frameCount)) {
                if (d.sounds[static_cast<size_t>(v.sound)].loop)
                    frame = std::fmod(frame, static_cast<double>(s.frameCount));
                else
                    v.finished = true;
            }
            v.position = frame;
        }
    }
    // Only the instance's own pause holds parameters and fade; a paused bus does not stop them
    // here.
    if (!job.paused) {
        for (size_t i = 0; i < d.parameters.size(); ++i) {
            const ParameterDesc& p = d.parameters[i];
            float target = job.paramTarget[i];
            if (job.paramJump[i] || p.seekSpeed <= 0.f) {
                v.param[i] = target;
            } else {
                float step = p.seekSpeed * blockSeconds;
                float delta = target - v.param[i];
                // Never overshoots: at speed 2 and a block of 0.01 s the value moves by 0.02, or
                // lands exactly on a target nearer than that.
                v.param[i] = std::fabs(delta) <= step ? target : v.param[i] + (delta > 0.f ? step : -step);
            }
        }
        if (job.stopFade && !v.fading) {
            v.fading = true;
            // Without a fade time the voice ends at once. Marking it finished also keeps the
            // division by fadeOut below from running.
            if (d.fadeOut <= 0.f) {
                v.fade = 0.f;
                v.finished = true;
            }
        }
        if (v.fading && !v.finished) {
            v.fade = std::max(0.f, v.fade - blockSeconds / d.fadeOut);
            // Not finished yet: this block still has to ramp the sound from the last gain down to
            // zero, and a finished voice would not be mixed.
            if (v.fade <= 0.f)
                v.endAfterBlock = true;
        }
    }

    float gain = job.volume * d.volume;
    for (size_t i = 0; i < d.parameters.size(); ++i)
        for (const Curve& c : d.parameters[i].curves)
            if (c.target == CurveTarget::Volume)
                gain *= std::max(0.f, c.evaluate(v.param[i]));
    // A level past the float range would fill the bus with infinities and NaN that its filter
    // keeps for good; such a voice is silent instead.
    if (!std::isfinite(gain))
        gain = 0.f;
    // Taken before distance, pan and bus gain, so it reflects only the volumes, the curves and the
    // fade.
    job.finalVolume = gain * v.fade;

    float left = 1.f, right = 1.f;
    if (d.is3D) {
        Vector3 rel{job.attributes.position.x - m_listener.position.x,
                    job.attributes.position.y - m_listener.position.y,
                    job.attributes.position.z - m_listener.position.z};
        float dist = length(rel);
        float attenuation = 1.f;
        // Inverse distance times a linear term that brings the level to exactly 0 at maxDistance.
        // With min 1, max 11 and distance 2 that is 0.5 * 0.9 = 0.45. Testing the maximum first
        // ensures max > min in the division.
        if (dist >= d.maxDistance)
            attenuation = 0.f;
        else if (dist > d.minDistance)
            attenuation = (d.minDistance / dist) * ((d.maxDistance - dist) / (d.maxDistance - d.minDistance));
        // Left-handed axes: right = up x forward.
        Vector3 rightAxis = cross(m_listener.up, m_listener.forward);
        float rightLength = length(rightAxis);
        float pan = 0.f;
        // The pan is the sideways share of the direction: 0 straight ahead or behind, 1 fully
        // right. A source at the listener's position, or a listener whose axes give no right
        // vector, stays centred instead of dividing by almost zero.
        if (dist > 1e-4f && rightLength > 1e-6f)
            pan = std::clamp(dot(rel, rightAxis) / (dist * rightLength), -1.f, 1.f);
        const float halfPi = std::numbers::pi_v<float> * 0.5f;
        // The nearer side keeps its full level and the other falls off along a cosine: pan 0.5
        // leaves about 0.71 on the left, pan 1 leaves nothing.
        left = (pan > 0.f ? std::cos(pan * halfPi) : 1.f) * attenuation;
        right = (pan < 0.f ? std::cos(-pan * halfPi) : 1.f) * attenuation;
    }
    float targetL = gain * v.fade * left;
    float targetR = gain * v.fade * right;
    // A voice that has just started has no earlier gain to ramp from, so it begins at its target;
    // a ramp from zero would blunt its attack.
    if (!v.gainSet) {
        v.gainL = targetL;
        v.gainR = targetR;
        v.gainSet = true;
    }
    // Includes the previous gains, so that a voice dropping to zero in this block still counts as
    // audible and is ramped out instead of cut.
    job.loudness = std::max(std::max(targetL, targetR), std::max(v.gainL, v.gainR));
    // The ramp runs from the gains of the last block to these.
    job.targetL = targetL;
    job.targetR = targetR;
}

// Moves an unheard voice on by a whole block in one step, so that it comes back at the right place
// and one-shots still end. The step must match the one in mixVoice.
void Mixer::advanceSilently(Job& job, Voice& v, int frames)
{
    const EventDesc& d = *job.desc;
    if (v.finished || d.sounds.empty())
        return;
    const SoundRef& ref = d.sounds[static_cast<size_t>(v.sound)];
    const SampleData& s = *ref.sample;
    double step = static_cast<double>(s.sampleRate) / kMixRate * pitchOf(job, v);
    v.position += step * frames;
    double count = static_cast<double>(s.frameCount);
    if (v.position >= count) {
        if (ref.loop)
            v.position = std::fmod(v.position, count);
        else {
            v.position = count;
            v.finished = true;
        }
    }
}

void Mixer::mixVoice(Job& job, Voice& v, int frames, float* dest, float* capture)
{
    const EventDesc& d = *job.desc;
    float targetL = job.targetL, targetR = job.targetR;
    float startL = v.gainL, startR = v.gainR;
    // Stored before the early return, because the next block's ramp starts from these values.
    v.gainL = targetL;
    v.gainR = targetR;
    if (v.finished || d.sounds.empty())
        return;
    const SoundRef& ref = d.sounds[static_cast<size_t>(v.sound)];
    const SampleData& s = *ref.sample;
    const float* data = s.samples.data();
    const int64_t count = s.frameCount;
    const double step = static_cast<double>(s.sampleRate) / kMixRate * pitchOf(job, v);

    // The lowest curve wins, with a floor of 10. With no low-pass curve the value stays above the
    // bypass limit and the unfiltered kernel is used.
    float cutoff = 24000.f;
    for (size_t i = 0; i < d.parameters.size(); ++i)
        for (const Curve& c : d.parameters[i].curves)
            if (c.target == CurveTarget::LowPass)
                cutoff = std::min(cutoff, std::max(10.f, c.evaluate(v.param[i])));
    const bool filtered = cutoff < kBypassCutoff;
    const float a = filtered ? lowPassCoefficient(cutoff) : 1.f;

    const bool stereoSource = s.channels == 2;
    // A positioned event is folded to one channel, so that the two gains alone place it.
    const bool keepStereo = stereoSource && !d.is3D;
    KernelArgs k{data,   count,   ref.loop, v.position, step,     frames, startL,
                 startR, targetL, targetR,  a,          v.filter, dest,   capture};
    bool ended;
    if (stereoSource && keepStereo)
        ended = filtered ? mixKernel<true, true, true>(k) : mixKernel<true, true, false>(k);
    else if (stereoSource)
        ended = filtered ? mixKernel<true, false, true>(k) : mixKernel<true, false, false>(k);
    else
        ended = filtered ? mixKernel<false, false, true>(k) : mixKernel<false, false, false>(k);
    v.position = k.position;
    if (ended)
        v.finished = true;
}

// Needs between 1 and kBlockFrames frames: the work buffers hold one block, and the ramps divide
// by the count.
void Mixer::renderBlock(float* out, int frames)
{
    collect();
    const float blockSeconds = static_cast<float>(frames) / kMixRate;
    const size_t stride = static_cast<size_t>(kBlockFrames) * 2;

    for (int b = 0; b < m_busCount; ++b) {
        BusMix& bm = m_bus[static_cast<size_t>(b)];
        // Reads flags set earlier in this same loop, so a parent must have a lower index than its
        // children.
        const BusMix* parent = bm.parent >= 0 ? &m_bus[static_cast<size_t>(bm.parent)] : nullptr;
        bm.effPaused = bm.paused || (parent && parent->effPaused);
        bm.effMute = bm.mute || (parent && parent->effMute);
        // Snapshot effects are rebuilt from neutral each block, so a bus recovers by itself once a
        // snapshot is gone.
        bm.snapVolume = 1.f;
        bm.snapLowPass = 24000.f;
        std::fill_n(m_busBuffers.begin() + static_cast<ptrdiff_t>(stride * b), frames * 2, 0.f);
    }

    // Snapshots first: they shape the buses the voices are mixed into.
    for (Job& job : m_jobs) {
        if (!job.desc->snapshot)
            continue;
        Voice& v = voice(job.index);
        prepareVoice(job, v, blockSeconds);
        if (job.paused)
            continue;
        // The fade alone sets how strongly a snapshot acts. At intensity 0.5, a bus volume of 0.25
        // becomes 0.625 and a low-pass of 1000 becomes 12500. Several snapshots multiply their
        // volumes, while the lowest cutoff wins.
        float intensity = v.fade;
        for (const BusEffect& e : job.desc->busEffects) {
            if (e.bus < 0 || e.bus >= m_busCount)
                continue;
            BusMix& bm = m_bus[static_cast<size_t>(e.bus)];
            bm.snapVolume *= 1.f + (e.volume - 1.f) * intensity;
            bm.snapLowPass = std::min(bm.snapLowPass, 24000.f + (e.lowPass - 24000.f) * intensity);
        }
        job.positionMs = 0;
        if (v.endAfterBlock)
            v.finished = true;
        job.finished = v.finished;
    }

    // Voices: gains first, then the loudest within the channel budget are mixed.
    m_rank.clear();
    for (size_t j = 0; j < m_jobs.size(); ++j) {
        Job& job = m_jobs[j];
        if (job.desc->snapshot)
            continue;
        Voice& v = voice(job.index);
        prepareVoice(job, v, blockSeconds);
        job.audible = false;
        // An index out of range falls to the nearest existing bus. The inner max keeps the clamp's
        // bounds in order when there are no buses.
        const BusMix& bm = m_bus[static_cast<size_t>(std::clamp(job.desc->bus, 0, std::max(m_busCount - 1, 0)))];
        bool busPaused = m_busCount > 0 && bm.effPaused;
        bool busMuted = m_busCount > 0 && bm.effMute;
        if (job.paused || busPaused) {
            // The mixing pass tests for this negative value, and also puts off the end of a
            // completed fade until the pause is over.
            job.loudness = -1.f; // frozen: no advance, no sound
            continue;
        }
        // A voice that is muted or practically silent takes no channel but still moves on in time.
        job.audible = !busMuted && job.loudness > kSilence;
        if (job.audible)
            m_rank.emplace_back(job.loudness, static_cast<int>(j));
    }
    // Only the split matters, not a full sort: with 40 voices and 32 channels, the 8 quietest lose
    // their place and advance silently. A negative channel count acts as 0.
    if (static_cast<int>(m_rank.size()) > m_softwareChannels) {
        auto nth = m_rank.begin() + std::max(m_softwareChannels, 0);
        std::nth_element(m_rank.begin(), nth, m_rank.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        for (auto it = nth; it != m_rank.end(); ++it)
            m_jobs[static_cast<size_t>(it->second)].audible = false;
    }

    int captureSlots = 0;
    for (Job& job : m_jobs) {
        if (job.desc->snapshot)
            continue;
        Voice& v = voice(job.index);
        float* capture = nullptr;
        // Slots are handed out afresh each block. Metered voices beyond the limit get none, so
        // their units receive silence in publish. The slot is cleared first because a voice that
        // is not mixed writes nothing to it.
        if (job.metered && captureSlots < kMaxMeteredVoices) {
            job.captureSlot = captureSlots++;
            capture = m_capture.data() + stride * static_cast<size_t>(job.captureSlot);
            std::fill_n(capture, frames * 2, 0.f);
        }
        if (job.loudness < 0.f) {
            // Paused: the voice keeps its place and its capture stays silent.
        } else if (job.audible) {
            int bus = std::clamp(job.desc->bus, 0, std::max(m_busCount - 1, 0));
            mixVoice(job, v, frames, m_busBuffers.data() + stride * static_cast<size_t>(bus), capture);
        } else {
            // The gains keep following the targets unheard, so a voice that regains a channel
            // ramps from its recent level and not from an old one.
            v.gainL = job.targetL;
            v.gainR = job.targetR;
            advanceSilently(job, v, frames);
        }
        if (v.endAfterBlock && job.loudness >= 0.f)
            v.finished = true;
        job.finished = v.finished;
        if (!job.desc->sounds.empty()) {
            const SampleData& s = *job.desc->sounds[static_cast<size_t>(v.sound)].sample;
            job.positionMs = static_cast<int>(v.position * 1000.0 / s.sampleRate);
        }
    }

    // Buses from the leaves up: children always come after their parents.
    for (int b = m_busCount - 1; b >= 0; --b) {
        BusMix& bm = m_bus[static_cast<size_t>(b)];
        float* buf = m_busBuffers.data() + stride * static_cast<size_t>(b);
        if (bm.snapLowPass < kBypassCutoff) {
            float a = lowPassCoefficient(bm.snapLowPass);
            for (int i = 0; i < frames; ++i) {
                bm.filter[0] += a * (buf[i * 2] - bm.filter[0]);
                bm.filter[1] += a * (buf[i * 2 + 1] - bm.filter[1]);
                buf[i * 2] = bm.filter[0];
                buf[i * 2 + 1] = bm.filter[1];
            }
        }
        // The bus's own mute is enough here, since a child's sound still passes through its
        // parent's gain.
        float target = bm.mute ? 0.f : bm.gain * bm.snapVolume;
        float start = bm.gainSet ? bm.appliedGain : target;
        bm.appliedGain = target;
        bm.gainSet = true;
        const float inv = 1.f / static_cast<float>(frames);
        for (int i = 0; i < frames; ++i) {
            float g = start + (target - start) * static_cast<float>(i + 1) * inv;
            buf[i * 2] *= g;
            buf[i * 2 + 1] *= g;
        }
        // Added after this bus's filter and gain and before the parent's turn, which the lower
        // index guarantees. Only bus 0 is copied to the output, so a bus must lead to it to be
        // heard.
        if (bm.parent >= 0 && bm.parent < b) {
            float* parent = m_busBuffers.data() + stride * static_cast<size_t>(bm.parent);
            for (int i = 0; i < frames * 2; ++i)
                parent[i] += buf[i];
        }
    }
    if (m_busCount > 0)
        std::memcpy(out, m_busBuffers.data(), sizeof(float) * static_cast<size_t>(frames) * 2);
    else
        std::fill_n(out, frames * 2, 0.f);

    publish(frames);
}

// Writes the block's results back under the lock. The engine may have changed since collect, so
// each part is stored only if what it describes still holds.
void Mixer::publish(int frames)
{
    const size_t stride = static_cast<size_t>(kBlockFrames) * 2;
    std::lock_guard<std::mutex> lock(m_engine.m_mutex);
    const uint64_t block = ++m_engine.m_publishedBlocks;
    for (const Job& job : m_jobs) {
        if (job.index >= m_engine.m_instances.size())
            continue;
        SoundEngine::InstanceSlot& slot = m_engine.m_instances[job.index];
        // The instance was freed, or its slot was given to another one, while the block was mixed.
        if (!slot.alive || slot.generation != job.generation)
            continue;
        const Voice& v = voice(job.index);
        // When the serial has moved since collect, these results describe an outdated state and
        // would overwrite the newer one, so they are dropped.
        bool current = slot.controlSerial == job.controlSerial;
        if (current) {
            slot.finalVolume = job.finalVolume;
            if (job.finished) {
                slot.state = PlaybackState::Stopped;
                slot.active = false;
                auto& active = m_engine.m_active;
                auto it = std::find(active.begin(), active.end(), job.index);
                if (it != active.end()) {
                    *it = active.back();
                    active.pop_back();
                }
            } else {
                slot.state = v.fading ? PlaybackState::Stopping : PlaybackState::Playing;
            }
            // Values from before a restart are not reported, nor is a position from before a newer
            // seek, which would make the timeline seem to jump back.
            if (slot.startSerial == job.startSerial) {
                for (size_t i = 0; i < job.desc->parameters.size(); ++i)
                    slot.paramValue[i] = v.param[i];
                if (slot.seekSerial == job.seekSerial)
                    slot.positionMs = job.desc->snapshot ? 0 : job.positionMs;
            }
        }
        // Outside the serial test, because this sound was mixed whatever has been changed since.
        if (job.captureSlot >= 0) {
            const float* capture = m_capture.data() + stride * static_cast<size_t>(job.captureSlot);
            for (int k = 0; k < slot.dsps.count; ++k)
                if (SoundEngine::DspSlot* dsp = &m_engine.m_dsps[static_cast<size_t>(slot.dsps.units[k])]; dsp->alive)
                    writeRing(*dsp, capture, frames, block);
        }
    }
    // The bus buffers still hold this block after filter and gain, with the children's sound
    // included, so that is what a bus's units receive.
    for (int b = 0; b < m_busCount && b < static_cast<int>(m_engine.m_buses.size()); ++b) {
        const SoundEngine::BusSlot& bus = m_engine.m_buses[static_cast<size_t>(b)];
        for (int k = 0; k < bus.dsps.count; ++k) {
            SoundEngine::DspSlot& dsp = m_engine.m_dsps[static_cast<size_t>(bus.dsps.units[k])];
            if (dsp.alive)
                writeRing(dsp, m_busBuffers.data() + stride * static_cast<size_t>(b), frames, block);
        }
    }
    // Units whose group made no sound this block (an ended or stopped voice) hear silence.
    for (SoundEngine::DspSlot& dsp : m_engine.m_dsps)
        if (dsp.alive)
            writeRing(dsp, nullptr, frames, block);
}

} // namespace snd
