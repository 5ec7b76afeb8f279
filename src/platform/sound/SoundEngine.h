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

    // The DSP units attached to one channel group (a bus or an event instance), head first.
    struct DspChain
    {
        int units[kMaxGroupDsps] = {};
        int count = 0;
    };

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
        DspChain dsps;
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
        DspChain dsps;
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

    // --- the whole system (each operation takes the lock itself) ---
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
    Result setSoftwareChannels(int count);
    Result setOutput(OutputType type);
    Result setDriver(int driver);
    Result renderOutput(float* out, int frames);
    Result createDsp(DspType type, DSP* out);
    // Waits for the output device that opens in the background; at once when it is open.
    void finishOpeningOutput();
    // Whether the output plays through a device (false: the silent clock or manual mode).
    bool isUsingDevice();

    // --- what each kind of handle names, or null (caller holds m_mutex) ---
    BankSlot* bankOf(uint32_t index, uint32_t gen);
    const EventDesc* descOf(uint32_t index, uint32_t gen);
    InstanceSlot* instanceOf(uint32_t index, uint32_t gen);
    BusSlot* busOf(uint32_t index, uint32_t gen);
    VcaSlot* vcaOf(uint32_t index, uint32_t gen);
    DspSlot* dspOf(uint32_t index, uint32_t gen);
    DspChain* groupOf(uint32_t index, uint32_t gen);

    // --- operations on one live object: `index` is its slot (caller holds m_mutex) ---
    Result descCreateInstance(uint32_t index, const EventDesc& desc, EventInstance* out);
    Result descReleaseAll(uint32_t index, const EventDesc& desc);
    Result instanceStart(uint32_t index, InstanceSlot& s);
    Result instanceStop(uint32_t index, InstanceSlot& s, StopMode mode);
    Result instanceRelease(uint32_t index, InstanceSlot& s);
    Result groupAddDsp(uint32_t index, DspChain& chain, int position, const DSP& dsp);
    Result groupRemoveDsp(uint32_t index, DspChain& chain, const DSP& dsp);
    Result dspRelease(uint32_t index, DspSlot& d);
    Result dspSpectrum(uint32_t index, DspSlot& d, void** data, unsigned* length);
    void setVcaVolume(VcaSlot& vca, float volume);

    // Channel groups of buses carry this bit in their slot index; those of instances do not.
    static constexpr uint32_t kBusGroupFlag = 0x80000000u;

    static std::shared_ptr<SoundEngine> of(const SoundHandle& h) { return h.m_engine.lock(); }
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
    // The lower-case key of the path last looked up (under m_mutex).
    std::string m_pathKey;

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
    // Made and dropped under m_outputMutex, never under m_mutex: the device's callback renders
    // the mixer, which takes m_mutex.
    std::mutex m_outputMutex;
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
