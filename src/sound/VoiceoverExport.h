#pragma once

#include "core/jobs/WorkerPool.h"

#include <functional>
#include <string>
#include <vector>

class SoundManager;
class TimerClock;

// Evenly spaced samples (step seconds apart) of a measured track: values[i] was measured at
// times[i] seconds. A track of fewer than two samples gives none.
void resampleAmplitudes(const std::vector<float>& values, const std::vector<float>& times, float step,
                        std::vector<float>& out);

// Where the voice-over export reads and waits for time. Tests step both by hand.
struct VoiceoverExportClock
{
    const TimerClock* clock = nullptr; // null: the steady clock
    // Waits that many seconds; the real one sleeps.
    std::function<void(float seconds)> wait;
};

// The voice-over amplitude tool: plays every voice-over event (16 at a time, in real time),
// samples its loudness every 0.0167 seconds and writes the tracks, resampled to 0.033-second
// steps, to the attribute file at outputPath. Main thread.
ToolCounts exportVoiceoverAmplitudes(SoundManager& sound, const std::string& outputPath,
                                     const VoiceoverExportClock& clock = {});
