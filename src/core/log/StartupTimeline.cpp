/*
 * Keeps one process-wide stopwatch and logs a line for each start-up phase as it closes. Beginning
 * takes the first wall and processor readings, entering closes the phase in progress and names the
 * next, and ending closes the last one. The shared state has no lock and the processor time is
 * that of the calling thread, so the calls belong on a single thread.
 */
#include "core/log/StartupTimeline.h"

#include "core/log/Log.h"

#include <chrono>
#include <ctime>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

struct TimelineState
{
    bool running = false;
    Clock::time_point start;
    Clock::time_point phaseStart;
    double phaseCpu = 0.0;
    std::string phase;
};

TimelineState& timeline()
{
    static TimelineState state;
    return state;
}

double threadCpuSeconds()
{
    timespec now{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) != 0)
        return 0.0;
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double seconds(Clock::duration span) { return std::chrono::duration<double>(span).count(); }

// One pair of readings ends this phase and starts the next, so no time falls between them; the
// logging itself counts towards the next phase.
void closePhase(TimelineState& state)
{
    const Clock::time_point now = Clock::now();
    const double cpu = threadCpuSeconds();
    logFormat("Start-up phase: %s: %.3f s (%.3f s CPU), done %.3f s after the start.", state.phase.c_str(),
              seconds(now - state.phaseStart), cpu - state.phaseCpu, seconds(now - state.start));
    state.phaseStart = now;
    state.phaseCpu = cpu;
}

} // namespace

void beginStartupTimeline(const char* phase)
{
    TimelineState& state = timeline();
    state.running = true;
    state.start = Clock::now();
    state.phaseStart = state.start;
    state.phaseCpu = threadCpuSeconds();
    state.phase = phase ? phase : "";
}

void enterStartupPhase(const char* phase)
{
    TimelineState& state = timeline();
    if (!state.running)
        return;
    closePhase(state);
    state.phase = phase ? phase : "";
}

bool isStartupTimelineRunning() { return timeline().running; }

double startupSeconds()
{
    const TimelineState& state = timeline();
    return state.running ? seconds(Clock::now() - state.start) : 0.0;
}

void endStartupTimeline()
{
    TimelineState& state = timeline();
    if (!state.running)
        return;
    closePhase(state);
    state.running = false;
}

void abandonStartupTimeline() { timeline().running = false; }
