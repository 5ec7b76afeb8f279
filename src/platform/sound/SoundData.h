#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/sound/SoundTypes.h"

// Immutable data of loaded banks. Once a bank is registered these records never change or
// move until the system is released, so the mixer may read them without a lock.
namespace snd {

constexpr int kMixRate = 48000;
constexpr int kMaxEventParameters = 8;
constexpr int kMaxBuses = 256;

// Decoded sound: interleaved float frames, 1 or 2 channels, at the file's own rate.
struct SampleData
{
    std::string id;
    std::vector<float> samples;
    int channels = 1;
    int sampleRate = kMixRate;
    int64_t frameCount = 0;
};

enum class CurveTarget : int
{
    Volume = 0,  // multiplier
    Pitch = 1,   // multiplier
    LowPass = 2, // cut-off in Hz
    Variant = 3, // index into the event's sounds (floored)
};

// Variant values are indices; beyond 2^24 a float no longer tells neighbouring indices apart,
// so the bank reader saturates variant curve values to +-kMaxVariantValue.
constexpr float kMaxVariantValue = 16777216.f;

// The sound among `count` (at least 1) that a variant value picks: the value floored, and
// values before the first or past the last sound pick that sound.
int variantIndex(float value, size_t count);

// Piecewise-linear map of a parameter value, flat beyond its first and last points.
struct Curve
{
    CurveTarget target = CurveTarget::Volume;
    std::vector<std::pair<float, float>> points; // sorted by x, at least one

    float evaluate(float x) const;
};

struct ParameterDesc
{
    std::string name;
    std::string nameLower;
    float minimum = 0.f;
    float maximum = 1.f;
    float defaultValue = 0.f;
    float seekSpeed = 0.f; // units per second; 0 = changes at once
    std::vector<Curve> curves;
};

struct SoundRef
{
    const SampleData* sample = nullptr;
    bool loop = false;
};

struct BusEffect
{
    std::string busPath;
    int bus = -1;
    float volume = 1.f;
    float lowPass = 24000.f;
};

struct UserPropertyData
{
    std::string name;
    UserPropertyType type = UserPropertyType::Integer;
    int intValue = 0;
    float floatValue = 0.f;
    std::string stringValue;
};

struct EventDesc
{
    std::string path;
    std::string pathLower;
    std::string busPath;
    int bus = 0;
    bool snapshot = false;
    bool is3D = false;
    bool oneshot = true;
    float minDistance = 1.f;
    float maxDistance = 20.f;
    float volume = 1.f;
    float pitch = 1.f;
    float fadeOut = 0.f; // seconds of the fade on a stop that allows it
    int lengthMs = 0;
    std::vector<SoundRef> sounds;
    std::vector<ParameterDesc> parameters;
    std::vector<UserPropertyData> userProperties;
    std::vector<BusEffect> busEffects; // snapshots only
    uint32_t bankIndex = 0;
};

struct BusDecl
{
    std::string path;
    float volume = 1.f;
};

struct VcaDecl
{
    std::string path;
    std::vector<std::string> busPaths;
};

// A bank as parsed, before its buses and events are registered with a system.
struct BankContent
{
    std::string name;
    std::vector<std::unique_ptr<SampleData>> samples;
    std::vector<std::unique_ptr<EventDesc>> events;
    std::vector<BusDecl> buses;
    std::vector<VcaDecl> vcas;
    size_t bytes = 0; // for the memory statistics
};

std::string toLower(const std::string& text);
// Lower-cases text where it stands.
void lowerInPlace(std::string& text);

} // namespace snd
