#pragma once

#include <array>
#include <atomic>
#include <complex>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/sound/SoundData.h"
#include "platform/sound/SoundHandle.h"
#include "platform/sound/SoundTypes.h"

namespace snd {

class AudioOutput;
class Bank;
class Bus;
class ChannelGroup;
class CoreSystem;
class DSP;
class EventDescription;
class EventInstance;
class Mixer;
class StudioSystem;
class VCA;

constexpr int kMaxInstances = 65536;
constexpr int kInstanceChunk = 1024;
constexpr int kMaxGroupDsps = 4;
constexpr int kMaxFftWindow = 4096;

// The state behind every handle of one studio system. Public operations lock m_mutex for
// their whole (short) body; the mixer takes the same lock only to copy its inputs at the start
// of a block and to publish its results at the end, and mixes without it.
class SoundEngine : public std::enable_shared_from_this<SoundEngine>
{
public:
    SoundEngine();
    ~SoundEngine();

    struct InstanceSlot
    {
        uint32_t generation = 0;
        bool alive = false;
        bool released = false;
        const EventDesc* desc = nullptr;
        uint32_t descIndex = 0;
        float volume = 1.f;
        bool paused = false;
        Attributes3D attributes;
        float paramTarget[kMaxEventParameters] = {};
        bool paramJump[kMaxEventParameters] = {};
        uint32_t startSerial = 0;   // bumped by start: the mixer restarts the voice
        uint32_t controlSerial = 0; // bumped by start and immediate stop: stale results are dropped
        uint32_t seekSerial = 0;
        int seekMs = 0;
        bool stopFade = false;
        // Published by the mixer.
        PlaybackState state = PlaybackState::Stopped;
        int positionMs = 0;
        float paramValue[kMaxEventParameters] = {};
        float finalVolume = 0.f;
        bool active = false; // in m_active: the mixer runs it
        int dsps[kMaxGroupDsps] = {};
        int dspCount = 0;
    };

    struct BusSlot
    {
        std::string path;
        std::string pathLower;
        int parent = -1;
        float volume = 1.f;
        float vcaGain = 1.f;
        bool paused = false;
        bool mute = false;
        uint32_t bankIndex = 0;
        int dsps[kMaxGroupDsps] = {};
        int dspCount = 0;
    };

    struct VcaSlot
    {
        std::string path;
        std::string pathLower;
        float volume = 1.f;
        std::vector<int> buses;
    };

    struct DspSlot
    {
        uint32_t generation = 0;
        bool alive = false;
        DspType type = DspType::Fft;
        int refs = 0; // creator's reference plus one per channel group holding it
        bool creatorRef = false;
        bool meterIn = false;
        bool meterOut = false;
        int window = 2048;
        std::vector<float> ring; // kMaxFftWindow stereo frames, written by the mixer's publish step
        int ringPos = 0;
        uint64_t fedBlock = 0; // the mixer block that last wrote the ring
        std::vector<float> linear;
        std::vector<float> spectrum[kMaxSpectrumChannels];
        std::vector<std::complex<float>> scratch;
        DspParameterFft fft;
    };

    struct BankSlot
    {
        std::string path;
        std::unique_ptr<BankContent> content;
        std::vector<uint32_t> events; // indices into m_descs
        std::vector<int> buses;
    };

    // --- studio system ---
    Result initialize(int maxChannels, unsigned studioFlags, unsigned coreFlags);
    Result update();
    void shutdown();
    Result loadBank(const char* data, size_t length, const std::string& label, Bank* bank);
    Result getEvent(const char* path, EventDescription* out);
    Result getBus(const char* path, Bus* out);
    Result getVCA(const char* path, VCA* out);
    Result getBankCount(int* count);
    Result getBankList(Bank* array, int capacity, int* count);
    Result setListener(int listener, const Attributes3D& attributes);
    Result getListener(int listener, Attributes3D* attributes);

    // --- banks ---
    Result bankGetPath(uint32_t index, uint32_t gen, char* path, int size, int* retrieved);
    Result bankEventList(uint32_t index, uint32_t gen, EventDescription* array, int capacity, int* count);
    Result bankBusList(uint32_t index, uint32_t gen, Bus* array, int capacity, int* count);
    bool bankValid(uint32_t index, uint32_t gen);

    // --- event descriptions ---
    const EventDesc* descOf(uint32_t index, uint32_t gen); // caller holds m_mutex
    Result descCreateInstance(uint32_t index, uint32_t gen, EventInstance* out);
    Result descReleaseAll(uint32_t index, uint32_t gen);
    Result descInstanceCount(uint32_t index, uint32_t gen, int* count);
    Result descSampleData(uint32_t index, uint32_t gen, bool load);

    // --- instances ---
    InstanceSlot* instanceOf(uint32_t index, uint32_t gen); // caller holds m_mutex
    Result instanceStart(uint32_t index, uint32_t gen);
    Result instanceStop(uint32_t index, uint32_t gen, StopMode mode);
    Result instanceRelease(uint32_t index, uint32_t gen);
    Result instanceDescription(uint32_t index, uint32_t gen, EventDescription* out);
    Result instanceSetParameter(uint32_t index, uint32_t gen, const char* name, float value, bool jump);
    Result instanceGetParameter(uint32_t index, uint32_t gen, const char* name, float* value, float* finalValue);
    Result instanceSetTimeline(uint32_t index, uint32_t gen, int ms);

    // --- buses and VCAs ---
    BusSlot* busOf(uint32_t index, uint32_t gen); // caller holds m_mutex
    VcaSlot* vcaOf(uint32_t index, uint32_t gen); // caller holds m_mutex
    void setVcaVolume(VcaSlot& vca, float volume); // caller holds m_mutex

    // --- channel groups and DSP ---
    Result groupDsps(uint32_t index, uint32_t gen, int*& dsps, int*& count); // caller holds m_mutex
    Result groupAddDsp(uint32_t index, uint32_t gen, int position, uint32_t dspIndex, uint32_t dspGen);
    Result groupRemoveDsp(uint32_t index, uint32_t gen, uint32_t dspIndex, uint32_t dspGen);
    Result createDsp(DspType type, DSP* out);
    DspSlot* dspOf(uint32_t index, uint32_t gen); // caller holds m_mutex
    Result dspRelease(uint32_t index, uint32_t gen);
    Result dspSpectrum(uint32_t index, uint32_t gen, void** data, unsigned* length);

    // --- core ---
    Result setSoftwareChannels(int count);
    Result setOutput(OutputType type);
    Result setDriver(int driver);
    Result renderOutput(float* out, int frames);

    static uint32_t indexOf(const SoundHandle& h) { return h.m_index; }
    static uint32_t generationOf(const SoundHandle& h) { return h.m_generation; }
    bool owns(const SoundHandle& h) const { return h.m_engine.lock().get() == this; }

    template <class H>
    H makeHandle(uint32_t index, uint32_t gen)
    {
        H h;
        h.m_engine = weak_from_this();
        h.m_index = index;
        h.m_generation = gen;
        return h;
    }

    std::mutex m_mutex;

    // Everything below is guarded by m_mutex.
    bool m_initialized = false;
    int m_maxChannels = 512;
    int m_softwareChannels = 256;
    OutputType m_outputType = OutputType::AutoDetect;
    int m_driver = 0;
    Attributes3D m_listener;
    std::vector<std::unique_ptr<BankSlot>> m_banks;
    std::vector<const EventDesc*> m_descPtrs;
    std::unordered_map<std::string, uint32_t> m_descByPath;
    std::vector<BusSlot> m_buses;
    std::unordered_map<std::string, int> m_busByPath;
    std::vector<VcaSlot> m_vcas;
    std::unordered_map<std::string, int> m_vcaByPath;
    std::vector<InstanceSlot> m_instances;
    std::vector<uint32_t> m_freeInstances;
    std::vector<uint32_t> m_active;
    std::vector<int> m_descInstanceCounts;
    std::vector<DspSlot> m_dsps;
    uint64_t m_publishedBlocks = 0;
    std::vector<uint32_t> m_freeDsps;

    std::unique_ptr<Mixer> m_mixer;
    std::unique_ptr<AudioOutput> m_output;

private:
    void freeInstance(uint32_t index);
    void deactivate(uint32_t index);
    void dropDspRef(int dspIndex);
    int ensureBus(const std::string& path, uint32_t bankIndex, bool& created);
    void recomputeVcaGains();
    Result startOutput();
    void stopOutput();
};

// The live systems by handle; release removes the system so its handles go invalid.
std::shared_ptr<SoundEngine> registerEngine();
void unregisterEngine(const std::shared_ptr<SoundEngine>& engine);

} // namespace snd
