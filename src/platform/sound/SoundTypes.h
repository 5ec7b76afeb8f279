#pragma once

#include <cstdint>

// Public value types of the sound-event layer: result codes, states, 3D attributes and
// the records that queries hand back. Everything lives in namespace snd.
namespace snd {

// Version that callers pass to StudioSystem::create; only the major part must match.
constexpr unsigned kHeaderVersion = 0x00020003;

enum class Result : int
{
    Ok = 0,
    ErrInvalidParam = 1,
    ErrInvalidHandle = 2,
    ErrNotInitialized = 3,
    ErrAlreadyInitialized = 4,
    ErrFileNotFound = 5,
    ErrFileBad = 6,
    ErrFormat = 7,
    ErrMemory = 8,
    ErrOutputInit = 9,
    ErrHeaderMismatch = 10,
    ErrTruncated = 11,
    ErrBankAlreadyLoaded = 12,
    ErrBusNotFound = 13,
    ErrVcaNotFound = 14,
    ErrParameterNotFound = 15,
    ErrTooMany = 16,
    ErrUnsupported = 17,
    ErrDspNotFound = 18,
    ErrEventNotFound = 74,
};

inline int toInt(Result r) { return static_cast<int>(r); }

// Text of a result code; unknown codes give a generic text, never null.
const char* errorString(Result result);
const char* errorString(int result);

// Where the layer's log lines go (one line per call, no trailing newline). The default
// writes to stderr; the game routes the lines into its own log. Null restores the default.
using LogFunction = void (*)(const char* line);
void setLogFunction(LogFunction fn);

// Bytes the layer holds for banks, sample data, instances and buffers.
Result memoryGetStats(int* currentAllocated, int* maxAllocated, bool blocking);

enum class PlaybackState : int
{
    Stopped = 0,
    Starting = 1,
    Playing = 2,
    Sustaining = 3,
    Stopping = 4,
};

enum class StopMode : int
{
    AllowFadeOut = 0,
    Immediate = 1,
};

enum class OutputType : int
{
    AutoDetect = 0,   // SDL audio; without a device, a silent real-time clock
    NoSound = 1,      // no device, a silent real-time clock drives the mixer
    NoSoundManual = 2 // no device and no clock: the caller renders with CoreSystem::renderOutput
};

enum class DspType : int
{
    Unknown = 0,
    Fft = 1,
};

// Parameter indices of the FFT unit.
enum DspFftParam : int
{
    DspFftWindowSize = 0,  // int, power of two 128..4096, default 2048
    DspFftSpectrumData = 1 // data: DspParameterFft
};

constexpr int kMaxSpectrumChannels = 2;

// Magnitude spectrum of the last window: `length` bins per channel, bin k at
// k * sampleRate / length Hz; a full-scale sine reads about 1.0 at its peak bin.
struct DspParameterFft
{
    int length = 0;
    int numChannels = 0;
    float* spectrum[kMaxSpectrumChannels] = {nullptr, nullptr};
};

struct Vector3
{
    float x = 0.f, y = 0.f, z = 0.f;
};

// World units and axes of the engine: y up, left-handed (x right when z is forward).
struct Attributes3D
{
    Vector3 position;
    Vector3 velocity;
    Vector3 forward{0.f, 0.f, 1.f};
    Vector3 up{0.f, 1.f, 0.f};
};

enum class UserPropertyType : int
{
    Integer = 0,
    Boolean = 1,
    Float = 2,
    String = 3,
};

// Texts point into the loaded bank and stay valid while the studio system lives.
struct UserProperty
{
    const char* name = nullptr;
    UserPropertyType type = UserPropertyType::Integer;
    int intValue = 0;
    bool boolValue = false;
    float floatValue = 0.f;
    const char* stringValue = nullptr;
};

// Flags of StudioSystem::initialize: accepted for the caller's bookkeeping; the mixer always
// virtualises silent voices and filters per voice.
constexpr unsigned kInitNormal = 0;

} // namespace snd
