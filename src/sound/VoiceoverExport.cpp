/*
 * Plays the voice-over events of the sound manager, records how loud each one is over its
 * timeline, and saves the curves as text attributes keyed by event path. exportVoiceoverAmplitudes
 * filters and sorts the paths, starts them in batches, lets measureBatch poll a whole batch at
 * once, then turns each track's readings into evenly spaced values through resampleAmplitudes.
 * Measuring runs in real time, so a batch takes about as long as its longest event. The calling
 * thread is blocked throughout and drives the sound manager's update itself.
 */
#include "sound/VoiceoverExport.h"

#include "core/Timer.h"
#include "core/attributes/AttributeSet.h"
#include "core/attributes/AttributeXml.h"
#include "core/log/Log.h"
#include "sound/SoundManager.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

// Seconds per polling pass. It has to stay at or below about half of kOutputStep:
// resampleAmplitudes emits at most one value per reading, so slower polling could make the output
// fall behind the timeline.
constexpr float kSampleInterval = 0.0167f;
constexpr float kOutputStep = 0.033f;
constexpr size_t kBatchSize = 16;

struct Track
{
    std::string name;
    snd::EventInstance instance;
    float length = 0.f;
    // Set when the event overran its length; its readings are then dropped and the export counts
    // it as skipped.
    bool cut = false;
    // Parallel to timeline: entry i of both comes from the same pass, so they must be filled and
    // cleared together.
    std::vector<float> loudness;
    std::vector<float> timeline;
};

bool isExported(SoundManager& sound, const std::string& name)
{
    // Tested first because these paths also contain "Voiceovers" and would pass the next test.
    if (name.find("Voiceovers/Callbacks/") != std::string::npos)
        return false;
    if (name.find("Voiceovers") == std::string::npos && name.find("PimseyBanjo") == std::string::npos)
        return false;
    return !sound.hasEventUserProperty(name.c_str(), "MultiInstrument");
}

void measureBatch(SoundManager& sound, std::vector<Track>& batch, const TimerClock& clock,
                  const std::function<void(float)>& wait)
{
    // Another pass follows only if some track was still playing and within its limit in this one,
    // so the loop ends once all have stopped or been cut.
    for (bool running = true; running;) {
        const std::int64_t start = clock.counter();
        running = false;
        for (Track& track : batch) {
            if (track.cut || !sound.isEventPlaying(track.instance))
                continue;
            track.loudness.push_back(sound.getEventLevelSum(track.instance));
            track.timeline.push_back(sound.getEventTimelinePosition(track.instance));
            // Time is counted in readings, with two seconds of grace: a 3 second event is cut at
            // its 300th reading, since 300 * 0.0167 = 5.01 exceeds 5. Without this a looping event
            // would hold the batch forever.
            if (static_cast<float>(track.loudness.size()) * kSampleInterval > track.length + 2.f) {
                logFormat("Event continued past designated length: %s", track.name.c_str());
                sound.stopEvent(track.instance, true);
                track.cut = true;
                track.loudness.clear();
                track.timeline.clear();
            } else {
                running = true;
            }
        }
        sound.update();
        // Sleeps rather than spins: the mixer needs the processor more than this loop does.
        for (;;) {
            const float elapsed = static_cast<float>(clock.counter() - start)
                                  / static_cast<float>(std::max<std::int64_t>(1, clock.frequency()));
            if (elapsed >= kSampleInterval)
                break;
            // The clock is read again after every wait, so a wait that returns early is harmless,
            // but a substituted clock must advance or this never ends.
            wait(kSampleInterval - elapsed);
        }
    }
}

std::string amplitudeText(const Track& track)
{
    std::vector<float> samples;
    resampleAmplitudes(track.loudness, track.timeline, kOutputStep, samples);
    std::string text;
    char number[32];
    for (float sample : samples) {
        // Every value ends in a comma, the last included: 0.5 becomes "0.5000,". No samples give
        // an empty text, which the caller treats as skipped.
        std::snprintf(number, sizeof number, "%0.4f,", static_cast<double>(sample));
        text += number;
    }
    return text;
}

} // namespace

// Walks the readings with an output time t that grows by step per emitted value. Fewer than two
// readings, a step that is not positive, or a timeline that never passes 0 leaves out empty.
void resampleAmplitudes(const std::vector<float>& values, const std::vector<float>& times, float step,
                        std::vector<float>& out)
{
    out.clear();
    const size_t count = std::min(values.size(), times.size());
    if (count < 2 || step <= 0.f)
        return;
    // Skip the samples taken before the timeline started moving, keeping the last of them.
    size_t a = 1;
    for (size_t c = 1; c < count; ++c)
        if (times[c] > 0.f) {
            a = c - 1;
            break;
        }
    float t = 0.f;
    for (; a < count; ++a) {
        const float b = times[a];
        // Waits for the first reading later than t; each reading yields one value at most.
        if (!(b > t))
            continue;
        size_t i = a;
        float c = values[a];
        float d = b;
        // Goes back to a reading at least one step older than t, or to the first one. With
        // readings every 0.0167 and t = 0.066, the reading at 0.0668 is paired with the one at
        // 0.0167, because 0.0334 is only 0.0326 behind.
        while (i > 0 && t - d < step) {
            --i;
            c = values[i];
            d = times[i];
        }
        // Equal times (or no earlier sample) give no slope: the later value stands.
        out.push_back(b > d ? (b - t) / (b - d) * (values[a] - c) + c : values[a]);
        t += step;
    }
}

ToolCounts exportVoiceoverAmplitudes(SoundManager& sound, const std::string& outputPath,
                                     const VoiceoverExportClock& clockSeam)
{
    ToolCounts counts;
    if (WorkerPool* pool = WorkerPool::getInstance())
        pool->flushAll();
    const TimerClock& clock = clockSeam.clock ? *clockSeam.clock : steadyTimerClock();
    const std::function<void(float)> wait = clockSeam.wait ? clockSeam.wait : [](float seconds) {
        std::this_thread::sleep_for(std::chrono::duration<float>(seconds));
    };

    std::vector<std::string> all;
    sound.listEventPaths(all);
    std::vector<std::string> names;
    for (const std::string& name : all)
        if (isExported(sound, name))
            names.push_back(name);
    std::sort(names.begin(), names.end());
    // Needs the sort before it; each path is then played and written once.
    names.erase(std::unique(names.begin(), names.end()), names.end());

    AttributeSet* attributes = createAttributeSet();
    bool saved = true;
    std::vector<Track> batch;
    const irr::core::vector3df origin;
    for (size_t n = 0; n < names.size(); ++n) {
        Track track;
        track.name = names[n];
        track.instance = sound.playEvent(track.name.c_str(), &origin);
        if (!track.instance.isValid()) {
            logFormat("ERROR: Could not play the voice-over event %s for its amplitudes", track.name.c_str());
            ++counts.failed;
        } else {
            sound.getEventLevelSum(track.instance); // the first reading sets the meter up
            track.length = sound.getEventLengthByName(track.name.c_str());
            track.loudness.reserve(2000);
            track.timeline.reserve(2000);
            batch.push_back(std::move(track));
        }
        // Measures when 16 tracks are playing or the names run out: 20 playable names give batches
        // of 16 and 4. Events that failed to start take no place in a batch.
        if (batch.size() < kBatchSize && n + 1 < names.size())
            continue;
        measureBatch(sound, batch, clock, wait);
        for (Track& measured : batch) {
            const std::string text = measured.cut ? std::string() : amplitudeText(measured);
            if (text.empty()) {
                ++counts.skipped;
            } else {
                attributes->addString(measured.name.c_str(), text.c_str());
                ++counts.written;
            }
            // Cut tracks were only stopped, so they too are released here.
            sound.stopAndReleaseEvent(measured.instance, true);
        }
        batch.clear();
        // Written after each batch, so that a long export interrupted keeps what it measured.
        saved = saveAttributeFile(outputPath, *attributes);
    }
    // With no names the loop never saves, so this still writes a file; its result alone decides
    // success.
    saved = saveAttributeFile(outputPath, *attributes);
    attributes->drop();
    if (!saved) {
        ++counts.failed;
        return counts;
    }
    logMessage("Voiceover Amplitude Output Complete");
    logMessage(outputPath.c_str());
    return counts;
}
