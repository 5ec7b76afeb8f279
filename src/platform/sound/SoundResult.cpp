/*
 * Turns result codes into text, sends log lines to a replaceable function and keeps the byte
 * counts behind the memory statistics. The only state is three file-local atomics, so these calls
 * can come from several threads without a lock. Nothing ties a memoryRemove to an earlier
 * memoryAdd, so callers must pass matching byte counts.
 */
#include "platform/sound/SoundLog.h"
#include "platform/sound/SoundTypes.h"

#include <atomic>
#include <cstdio>

namespace snd {

namespace {

std::atomic<LogFunction> g_logFunction{nullptr};
std::atomic<long long> g_memCurrent{0};
// Highest total reached so far; memoryRemove leaves it alone, so it never falls.
std::atomic<long long> g_memMax{0};

} // namespace

const char* errorString(Result result)
{
    switch (result) {
    case Result::Ok: return "No errors.";
    case Result::ErrInvalidParam: return "An invalid parameter was passed to this function.";
    case Result::ErrInvalidHandle: return "An invalid object handle was used.";
    case Result::ErrNotInitialized: return "The sound system has not been initialized.";
    case Result::ErrAlreadyInitialized: return "The sound system has already been initialized.";
    case Result::ErrFileNotFound: return "File not found.";
    case Result::ErrFileBad: return "Error loading file: the data is corrupt or truncated.";
    case Result::ErrFormat: return "Unsupported file or audio format.";
    case Result::ErrMemory: return "Not enough memory or resources.";
    case Result::ErrOutputInit: return "Error initializing the output device.";
    case Result::ErrHeaderMismatch: return "The version of the caller does not match the sound library.";
    case Result::ErrTruncated:
        return "The retrieved string is too long to fit in the supplied buffer and has been truncated.";
    case Result::ErrBankAlreadyLoaded: return "The specified bank has already been loaded.";
    case Result::ErrBusNotFound: return "The specified bus could not be found.";
    case Result::ErrVcaNotFound: return "The specified VCA could not be found.";
    case Result::ErrParameterNotFound: return "The specified parameter could not be found.";
    case Result::ErrTooMany: return "A fixed limit of the sound system has been reached.";
    case Result::ErrUnsupported: return "The requested operation is not supported.";
    case Result::ErrDspNotFound: return "The specified DSP unit could not be found.";
    case Result::ErrEventNotFound: return "The requested event, parameter, bus or VCA could not be found.";
    }
    // Reached by integers that match no enumerator, such as 20 passed through the int overload.
    return "Unknown error.";
}

const char* errorString(int result) { return errorString(static_cast<Result>(result)); }

void setLogFunction(LogFunction fn) { g_logFunction.store(fn); }

void logLine(const std::string& line)
{
    // One load serves both the null test and the call, so a concurrent setLogFunction(nullptr)
    // cannot slip in between. A function just replaced may still get a last call.
    if (LogFunction fn = g_logFunction.load())
        fn(line.c_str());
    else
        std::fprintf(stderr, "%s\n", line.c_str());
}

void memoryAdd(long long bytes)
{
    // fetch_add returns the total before the addition: with 100 held, adding 50 gives now = 150.
    long long now = g_memCurrent.fetch_add(bytes) + bytes;
    long long seen = g_memMax.load();
    // A failed exchange reloads seen. If now is 150 and another thread has just stored 200, seen
    // becomes 200 and the loop ends with the higher peak kept.
    while (now > seen && !g_memMax.compare_exchange_weak(seen, now)) {
    }
}

void memoryRemove(long long bytes) { g_memCurrent.fetch_sub(bytes); }

Result memoryGetStats(int* currentAllocated, int* maxAllocated, bool /*blocking*/)
{
    // Counts are kept in bytes; they are clamped to int for callers that print them.
    auto clampInt = [](long long v) { return static_cast<int>(v > 0x7fffffffLL ? 0x7fffffffLL : (v < 0 ? 0 : v)); };
    // Either pointer may be null. The two counters are loaded separately, so they need not
    // describe the same moment.
    if (currentAllocated)
        *currentAllocated = clampInt(g_memCurrent.load());
    if (maxAllocated)
        *maxAllocated = clampInt(g_memMax.load());
    return Result::Ok;
}

} // namespace snd
