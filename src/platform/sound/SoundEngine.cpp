/*
 * Keeps the tables of loaded banks, events, buses, VCAs, event instances and DSP units, and hands
 * out handles made of an index and a generation. loadBank fills the tables, path look-ups turn
 * names into handles, and the ...Of functions turn a handle back into a slot or null. Starting an
 * instance puts it on the active list; stopping, releasing or update() takes it back to the free
 * list. m_mutex guards the tables and m_outputMutex the output object, and no function here takes
 * one while it holds the other. The functions that touch tables without locking need a caller that
 * holds m_mutex.
 */
#include "platform/sound/SoundEngine.h"

#include "platform/sound/AudioOutput.h"
#include "platform/sound/Bank.h"
#include "platform/sound/BankParser.h"
#include "platform/sound/Bus.h"
#include "platform/sound/DSP.h"
#include "platform/sound/EventDescription.h"
#include "platform/sound/EventInstance.h"
#include "platform/sound/Fft.h"
#include "platform/sound/HandleAccess.h"
#include "platform/sound/Mixer.h"
#include "platform/sound/SoundLog.h"
#include "platform/sound/VCA.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_set>

namespace snd {

namespace {

// Guards g_registry only; the tables of each engine have their own mutex.
std::mutex g_registryMutex;
std::vector<std::shared_ptr<SoundEngine>> g_registry;

// Upper limit for both the channels asked for in initialize() and the length of the active list.
// The constructor reserves this much, so starting a voice does not reallocate the list.
constexpr size_t kMaxActive = 4096;
constexpr long long kInstanceBytes = static_cast<long long>(sizeof(SoundEngine::InstanceSlot));

// The root is its own parent, so a caller walking upwards has to stop at "bus:/" itself.
std::string parentPath(const std::string& path)
{
    // "bus:/a/b" -> "bus:/a"; "bus:/a" -> "bus:/".
    size_t slash = path.find_last_of('/');
    // In "bus:/a" the last slash is at index 4, so anything below 5 means the parent is the root.
    // In "bus:/a/b" it is at 6, and the first 6 characters give "bus:/a".
    if (slash == std::string::npos || slash < 5)
        return "bus:/";
    if (slash == 4)
        return "bus:/";
    return path.substr(0, slash);
}

std::string normaliseBusPath(std::string path)
{
    // The 5 characters of "bus:/" are kept, so "bus:/a//" becomes "bus:/a" but the root does not
    // lose its slash.
    while (path.size() > 5 && path.back() == '/')
        path.pop_back();
    return path;
}

// The path look-ups of the studio system: one per kind of named object.
template <class H, class Map, class Key>
Result findByPath(SoundEngine& e, const char* path, H* out, const Map& byPath, Key key, Result notFound)
{
    if (!path || !out)
        return Result::ErrInvalidParam;
    // The lock also covers m_pathKey, which all look-ups share. The map arrives by reference
    // before the lock is taken, but it is read only after this point.
    std::lock_guard<std::mutex> lock(e.m_mutex);
    if (!e.m_initialized)
        return Result::ErrNotInitialized;
    // The key is made in a string the engine keeps, so a lookup by a known path allocates
    // nothing once the longest path has been asked for.
    key(path, e.m_pathKey);
    auto it = byPath.find(e.m_pathKey);
    // Events, buses and VCAs are not removed one by one, so their handles use the fixed generation
    // 1, which descOf, busOf and vcaOf check.
    if (it == byPath.end())
        return notFound;
    *out = e.makeHandle<H>(static_cast<uint32_t>(it->second), 1);
    return Result::Ok;
}

void lowerKey(const char* path, std::string& key)
{
    key.assign(path);
    lowerInPlace(key);
}

void busKey(const char* path, std::string& key) { key = toLower(normaliseBusPath(path)); }

} // namespace

// Copies text with its terminator into a caller's buffer. A null buffer with size 0 only asks for
// the length. For "bus:/a" retrieved is 7; a buffer of 7 takes it whole, while one of 4 gets "bus"
// and ErrTruncated.
Result copyPath(const std::string& text, char* out, int size, int* retrieved)
{
    if (retrieved)
        *retrieved = static_cast<int>(text.size()) + 1;
    if (!out)
        return size == 0 ? Result::Ok : Result::ErrInvalidParam;
    if (size <= 0)
        return Result::ErrInvalidParam;
    size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
    return n < text.size() ? Result::ErrTruncated : Result::Ok;
}

std::shared_ptr<SoundEngine> registerEngine()
{
    // The engine is built before the lock is taken, so other threads can use the registry
    // meanwhile.
    auto engine = std::make_shared<SoundEngine>();
    std::lock_guard<std::mutex> lock(g_registryMutex);
    g_registry.push_back(engine);
    return engine;
}

// Drops the registry's reference only. The engine is destroyed when the last shared_ptr to it
// goes, which cannot be inside this lock while the caller still holds its own.
void unregisterEngine(const std::shared_ptr<SoundEngine>& engine)
{
    std::lock_guard<std::mutex> lock(g_registryMutex);
    g_registry.erase(std::remove(g_registry.begin(), g_registry.end(), engine), g_registry.end());
}

SoundEngine::SoundEngine()
{
    m_mixer = std::make_unique<Mixer>(*this);
    // ensureBus refuses to go past kMaxBuses, so with this reserve the slots never move and
    // pointers from busOf stay good as banks add buses.
    m_buses.reserve(kMaxBuses);
    m_active.reserve(kMaxActive);
    bool created = false;
    // The root takes index 0 before any bank loads. It ends the recursion in ensureBus and the
    // upward walk in loadBank.
    ensureBus("bus:/", 0, created);
    // Counts the mixer's bus buffers: 256 * 512 * 2 floats of 4 bytes are 1,048,576 bytes. The
    // destructor subtracts the same amount.
    memoryAdd(static_cast<long long>(kMaxBuses) * Mixer::kBlockFrames * 2 * sizeof(float));
}

SoundEngine::~SoundEngine()
{
    shutdown();
    memoryRemove(static_cast<long long>(kMaxBuses) * Mixer::kBlockFrames * 2 * sizeof(float));
}

// May run more than once, since the destructor calls it too: a second run finds empty tables and
// subtracts nothing from the memory count. Buses and VCAs stay registered.
void SoundEngine::shutdown()
{
    // The output goes first, and before m_mutex is taken: rendering needs that lock, and it reads
    // the bank records freed below without it.
    stopOutput();
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& bank : m_banks)
        if (bank->content)
            memoryRemove(static_cast<long long>(bank->content->bytes));
    // Every slot in the pool was counted once when it was added, whether or not it is in use now.
    memoryRemove(kInstanceBytes * static_cast<long long>(m_instances.size()));
    m_banks.clear();
    m_descPtrs.clear();
    m_descByPath.clear();
    m_instances.clear();
    m_freeInstances.clear();
    m_active.clear();
    m_dsps.clear();
    m_initialized = false;
}

// Replaces any running output. It takes both mutexes in turn, so it must be called with neither
// held. Ok means that opening has begun, not that a device was found.
Result SoundEngine::startOutput()
{
    stopOutput();
    OutputType type;
    int driver;
    {
        // The settings are copied so that the lock is free again before the output is built and
        // opened.
        std::lock_guard<std::mutex> lock(m_mutex);
        type = m_outputType;
        driver = m_driver;
    }
    auto output = std::make_unique<AudioOutput>(*m_mixer);
    // The rest of the start goes on while SDL's audio and the device open; the first voice to
    // start waits for them (finishOpeningOutput), so no voice starts before the output runs.
    output->openInBackground(type, driver);
    std::lock_guard<std::mutex> lock(m_outputMutex);
    m_output = std::move(output);
    return Result::Ok;
}

void SoundEngine::finishOpeningOutput()
{
    // Held until opening has finished, so stopOutput cannot destroy the output during the wait.
    std::lock_guard<std::mutex> lock(m_outputMutex);
    if (m_output)
        m_output->finishOpening();
}

bool SoundEngine::isUsingDevice()
{
    std::lock_guard<std::mutex> lock(m_outputMutex);
    return m_output && m_output->usingDevice();
}

void SoundEngine::stopOutput()
{
    std::lock_guard<std::mutex> lock(m_outputMutex);
    if (m_output) {
        m_output->close();
        m_output.reset();
    }
}

Result SoundEngine::initialize(int maxChannels, unsigned /*studioFlags*/, unsigned /*coreFlags*/)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A second call changes nothing; shutdown() has to clear the flag first.
        if (m_initialized)
            return Result::ErrAlreadyInitialized;
        if (maxChannels <= 0 || maxChannels > static_cast<int>(kMaxActive))
            return Result::ErrInvalidParam;
        m_maxChannels = maxChannels;
        m_initialized = true;
    }
    // Called after the block above has released m_mutex, because startOutput locks it again and a
    // std::mutex must not be locked twice by one thread.
    return startOutput();
}

Result SoundEngine::update()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_initialized)
        return Result::ErrNotInitialized;
    // Picks up instances that were released while still sounding. instanceRelease could not free
    // them then, and a stop with a fade leaves them in Stopping, so they wait here until they are
    // stopped and off the active list.
    for (uint32_t i = 0; i < m_instances.size(); ++i) {
        InstanceSlot& s = m_instances[i];
        if (s.alive && s.released && !s.active && s.state == PlaybackState::Stopped)
            freeInstance(i);
    }
    return Result::Ok;
}

// Finds or adds a bus, adding missing ancestors first, so a parent's index is always lower than
// its child's. With only the root present, "bus:/a/b" adds "bus:/a" as 1 and itself as 2. Returns
// -1 when the table is full. `created` speaks only of the path asked for, not of ancestors added
// on the way.
int SoundEngine::ensureBus(const std::string& rawPath, uint32_t bankIndex, bool& created)
{
    std::string path = normaliseBusPath(rawPath);
    std::string key = toLower(path);
    created = false;
    auto it = m_busByPath.find(key);
    if (it != m_busByPath.end())
        return it->second;
    int parent = -1;
    if (key != "bus:/") {
        bool parentCreated = false;
        parent = ensureBus(parentPath(path), bankIndex, parentCreated);
        if (parent < 0)
            return -1;
    }
    if (m_buses.size() >= static_cast<size_t>(kMaxBuses))
        return -1;
    BusSlot bus;
    bus.path = path;
    bus.pathLower = key;
    bus.parent = parent;
    // An existing bus returned earlier, so a bus keeps the index of the bank that first brought it
    // in.
    bus.bankIndex = bankIndex;
    m_buses.push_back(bus);
    int index = static_cast<int>(m_buses.size()) - 1;
    m_busByPath[key] = index;
    created = true;
    return index;
}

// A bus in several VCAs gets the product of their volumes: two at 0.5 give 0.25. Starting again
// from 1 lets a VCA come back from volume 0, which scaling the old product could not do.
void SoundEngine::recomputeVcaGains()
{
    for (BusSlot& b : m_buses)
        b.vcaGain = 1.f;
    for (const VcaSlot& v : m_vcas)
        for (int b : v.buses)
            m_buses[static_cast<size_t>(b)].vcaGain *= v.volume;
}

void SoundEngine::setVcaVolume(VcaSlot& vca, float volume)
{
    vca.volume = volume;
    recomputeVcaGains();
}

// Works in two locked steps with the decoding between them. All checks that can refuse the bank
// come before the first change to the tables, so a refused bank leaves nothing behind.
Result SoundEngine::loadBank(const char* data, size_t length, const std::string& label, Bank* bankOut)
{
    // Cleared first, so each failure below leaves an empty handle.
    if (bankOut)
        *bankOut = Bank{};
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_initialized)
            return Result::ErrNotInitialized;
    }
    // Parsing and decoding run without the lock, so a worker thread can load while the
    // main thread and the mixer go on.
    auto content = std::make_unique<BankContent>();
    std::string error;
    std::vector<std::string> warnings;
    Result r = parseBank(data, length, *content, error, warnings);
    for (const std::string& warning : warnings)
        logLine("Warning: sound bank \"" + label + "\": " + warning);
    if (r != Result::Ok) {
        logLine("ERROR: sound bank \"" + label + "\": " + error);
        return r;
    }

    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_initialized)
        return Result::ErrNotInitialized; // released while this bank was being decoded
    // The name is known only once the bank is parsed, and another thread may have loaded the same
    // bank meanwhile, so this check belongs under the second lock.
    for (const auto& b : m_banks)
        if (b->content && b->content->name == content->name) {
            logLine("ERROR: sound bank \"" + label + "\": a bank named \"" + content->name + "\" is already loaded");
            return Result::ErrBankAlreadyLoaded;
        }
    // Count the buses this bank would add so that nothing is registered when they do not fit.
    // The count stops at the first bus too many: a path of a million levels costs no more.
    {
        // With 254 buses registered, room is 2. A new "bus:/a/b/c" puts three keys in the set,
        // which ends the walk and refuses the bank.
        const size_t room = static_cast<size_t>(kMaxBuses) - std::min(m_buses.size(), static_cast<size_t>(kMaxBuses));
        std::unordered_set<std::string> wanted;
        auto want = [&](const std::string& path) {
            for (std::string p = normaliseBusPath(path); wanted.size() <= room; p = normaliseBusPath(parentPath(p))) {
                std::string key = toLower(p);
                // A bus already registered or already counted has its ancestors registered or
                // counted as well, so the walk can end there.
                if (m_busByPath.count(key) || !wanted.insert(key).second || key == "bus:/")
                    return;
            }
        };
        for (const BusDecl& b : content->buses)
            want(b.path);
        for (const VcaDecl& v : content->vcas)
            for (const std::string& p : v.busPaths)
                want(p);
        for (const auto& e : content->events) {
            want(e->busPath);
            for (const BusEffect& fx : e->busEffects)
                want(fx.busPath);
        }
        if (wanted.size() > room) {
            logLine("ERROR: sound bank \"" + label + "\": more than 256 buses in all");
            return Result::ErrTooMany;
        }
    }

    // The index this bank will have after the push_back at the end. Buses and events record it
    // before then, which holds because the lock is kept throughout.
    uint32_t bankIndex = static_cast<uint32_t>(m_banks.size());
    auto slot = std::make_unique<BankSlot>();
    slot->path = label;
    for (const BusDecl& decl : content->buses) {
        bool created = false;
        int b = ensureBus(decl.path, bankIndex, created);
        // Only a bus new to the engine takes the declared volume, so a later bank does not change
        // the level of a bus that exists.
        if (created)
            m_buses[static_cast<size_t>(b)].volume = decl.volume;
        if (std::find(slot->buses.begin(), slot->buses.end(), b) == slot->buses.end())
            slot->buses.push_back(b);
    }
    for (const VcaDecl& decl : content->vcas) {
        std::string key = toLower(decl.path);
        int v;
        // Banks that name the same VCA share one slot, and their bus lists are merged.
        auto it = m_vcaByPath.find(key);
        if (it == m_vcaByPath.end()) {
            VcaSlot vca;
            vca.path = decl.path;
            vca.pathLower = key;
            m_vcas.push_back(vca);
            v = static_cast<int>(m_vcas.size()) - 1;
            m_vcaByPath[key] = v;
        } else {
            v = it->second;
        }
        for (const std::string& p : decl.busPaths) {
            bool created = false;
            int b = ensureBus(p, bankIndex, created);
            auto& list = m_vcas[static_cast<size_t>(v)].buses;
            // A bus listed twice would have the volume applied twice: 0.5 would act as 0.25.
            if (std::find(list.begin(), list.end(), b) == list.end())
                list.push_back(b);
        }
    }
    recomputeVcaGains();
    for (auto& e : content->events) {
        bool created = false;
        e->bus = ensureBus(e->busPath, bankIndex, created);
        for (BusEffect& fx : e->busEffects)
            fx.bus = ensureBus(fx.busPath, bankIndex, created);
        e->bankIndex = bankIndex;
        // The first bank to define a path keeps it. The skipped event stays in its bank's content
        // but gets no index, so neither a look-up nor the bank's event list reaches it.
        if (m_descByPath.count(e->pathLower)) {
            logLine("Warning: sound bank \"" + label + "\": " + e->path
                    + " is already loaded from another bank; skipped");
            continue;
        }
        uint32_t index = static_cast<uint32_t>(m_descPtrs.size());
        // The raw pointer stays good when content moves into the slot below, because each
        // EventDesc is a heap object of its own. The three pushes and the map entry keep
        // descriptor and instance count under one index.
        m_descPtrs.push_back(e.get());
        m_descInstanceCounts.push_back(0);
        m_descByPath[e->pathLower] = index;
        slot->events.push_back(index);
    }
    // Has to come before the move, which leaves content null.
    memoryAdd(static_cast<long long>(content->bytes));
    slot->content = std::move(content);
    m_banks.push_back(std::move(slot));
    if (bankOut)
        *bankOut = makeHandle<Bank>(bankIndex, 1);
    return Result::Ok;
}

SoundEngine::BankSlot* SoundEngine::bankOf(uint32_t index, uint32_t gen)
{
    return gen == 1 && index < m_banks.size() ? m_banks[index].get() : nullptr;
}

Result SoundEngine::getEvent(const char* path, EventDescription* out)
{
    return findByPath(*this, path, out, m_descByPath, lowerKey, Result::ErrEventNotFound);
}

Result SoundEngine::getBus(const char* path, Bus* out)
{
    return findByPath(*this, path, out, m_busByPath, busKey, Result::ErrBusNotFound);
}

Result SoundEngine::getVCA(const char* path, VCA* out)
{
    return findByPath(*this, path, out, m_vcaByPath, lowerKey, Result::ErrVcaNotFound);
}

Result SoundEngine::getBankCount(int* count)
{
    if (!count)
        return Result::ErrInvalidParam;
    std::lock_guard<std::mutex> lock(m_mutex);
    *count = static_cast<int>(m_banks.size());
    return Result::Ok;
}

// Without an array, count receives the number of banks; with one, the number of handles written.
// Three banks and a capacity of 2 give 2.
Result SoundEngine::getBankList(Bank* array, int capacity, int* count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    int n = 0;
    if (array)
        for (; n < capacity && n < static_cast<int>(m_banks.size()); ++n)
            array[n] = makeHandle<Bank>(static_cast<uint32_t>(n), 1);
    if (count)
        *count = array ? n : static_cast<int>(m_banks.size());
    return Result::Ok;
}

Result SoundEngine::setListener(int listener, const Attributes3D& attributes)
{
    if (listener != 0)
        return Result::ErrInvalidParam;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_listener = attributes;
    return Result::Ok;
}

Result SoundEngine::getListener(int listener, Attributes3D* attributes)
{
    if (listener != 0 || !attributes)
        return Result::ErrInvalidParam;
    std::lock_guard<std::mutex> lock(m_mutex);
    *attributes = m_listener;
    return Result::Ok;
}

const EventDesc* SoundEngine::descOf(uint32_t index, uint32_t gen)
{
    return gen == 1 && index < m_descPtrs.size() ? m_descPtrs[index] : nullptr;
}

// A slot is used again for later instances, so the index alone proves nothing: the generation must
// match too. A handle to a freed or reused slot gives null.
SoundEngine::InstanceSlot* SoundEngine::instanceOf(uint32_t index, uint32_t gen)
{
    if (index >= m_instances.size())
        return nullptr;
    InstanceSlot& s = m_instances[index];
    return s.alive && s.generation == gen ? &s : nullptr;
}

SoundEngine::BusSlot* SoundEngine::busOf(uint32_t index, uint32_t gen)
{
    return gen == 1 && index < m_buses.size() ? &m_buses[index] : nullptr;
}

SoundEngine::VcaSlot* SoundEngine::vcaOf(uint32_t index, uint32_t gen)
{
    return gen == 1 && index < m_vcas.size() ? &m_vcas[index] : nullptr;
}

SoundEngine::DspSlot* SoundEngine::dspOf(uint32_t index, uint32_t gen)
{
    if (index >= m_dsps.size())
        return nullptr;
    DspSlot& d = m_dsps[index];
    return d.alive && d.generation == gen ? &d : nullptr;
}

// DSP chains hang on both buses and instances. One flag bit in the index says which table is meant
// and is masked off before the bus look-up.
SoundEngine::DspChain* SoundEngine::groupOf(uint32_t index, uint32_t gen)
{
    if (index & kBusGroupFlag) {
        BusSlot* bus = busOf(index & ~kBusGroupFlag, gen);
        return bus ? &bus->dsps : nullptr;
    }
    InstanceSlot* s = instanceOf(index, gen);
    return s ? &s->dsps : nullptr;
}

// Takes a free slot if there is one and otherwise grows the pool.
Result SoundEngine::descCreateInstance(uint32_t index, const EventDesc& desc, EventInstance* out)
{
    uint32_t slotIndex;
    if (!m_freeInstances.empty()) {
        slotIndex = m_freeInstances.back();
        m_freeInstances.pop_back();
    } else {
        if (m_instances.size() >= static_cast<size_t>(kMaxInstances)) {
            logLine("ERROR: sound: more than 65536 event instances exist; " + desc.path + " not created");
            return Result::ErrTooMany;
        }
        m_instances.emplace_back();
        memoryAdd(kInstanceBytes);
        slotIndex = static_cast<uint32_t>(m_instances.size()) - 1;
        // The mixer keeps its voices by the same index, so its storage has to grow before this
        // slot can be started.
        m_mixer->ensureVoiceCapacity(slotIndex + 1);
    }
    InstanceSlot& s = m_instances[slotIndex];
    // A slot last used with generation 3 comes back with 4, so old handles stop matching. The
    // number is read before the reset below wipes it, and 0 is skipped on wrap-around.
    uint32_t generation = s.generation + 1;
    if (generation == 0)
        generation = 1;
    s = InstanceSlot{};
    s.generation = generation;
    s.alive = true;
    s.desc = &desc;
    s.descIndex = index;
    // Until the caller sets a position, the instance sits at the listener rather than at the
    // origin.
    s.attributes.position = m_listener.position;
    for (size_t i = 0; i < desc.parameters.size(); ++i)
        s.paramTarget[i] = s.paramValue[i] = desc.parameters[i].defaultValue;
    ++m_descInstanceCounts[index];
    *out = makeHandle<EventInstance>(slotIndex, generation);
    return Result::Ok;
}

// Does nothing for an inactive instance, so callers need not check. The last entry fills the gap,
// so order is not kept: removing 4 from {4, 7, 9} leaves {9, 7}.
void SoundEngine::deactivate(uint32_t index)
{
    InstanceSlot& s = m_instances[index];
    if (!s.active)
        return;
    s.active = false;
    auto it = std::find(m_active.begin(), m_active.end(), index);
    if (it != m_active.end()) {
        *it = m_active.back();
        m_active.pop_back();
    }
}

// Must run once for each live instance: a second run would lower the count again and put the slot
// on the free list twice. The generation stays in the slot for the next creation to raise.
void SoundEngine::freeInstance(uint32_t index)
{
    InstanceSlot& s = m_instances[index];
    deactivate(index);
    // Each chain entry owns a reference, so a unit whose creator has let go ends here with its
    // last chain.
    for (int k = 0; k < s.dsps.count; ++k)
        dropDspRef(s.dsps.units[k]);
    s.dsps.count = 0;
    if (s.descIndex < m_descInstanceCounts.size())
        --m_descInstanceCounts[s.descIndex];
    s.alive = false;
    s.desc = nullptr;
    m_freeInstances.push_back(index);
}

Result SoundEngine::descReleaseAll(uint32_t index, const EventDesc& /*desc*/)
{
    for (uint32_t i = 0; i < m_instances.size(); ++i) {
        InstanceSlot& s = m_instances[i];
        if (s.alive && s.descIndex == index) {
            s.state = PlaybackState::Stopped;
            // The mixer's jobs carry a copy of this serial, so raising it marks the copied state
            // as out of date.
            ++s.controlSerial;
            freeInstance(i);
        }
    }
    return Result::Ok;
}

Result SoundEngine::instanceStart(uint32_t index, InstanceSlot& s)
{
    // An instance that is already active keeps its one entry, so a restart works even when the
    // list is full. A refused start leaves the instance as it was.
    if (!s.active) {
        if (m_active.size() >= kMaxActive) {
            logLine("ERROR: sound: more than 4096 voices playing; " + s.desc->path + " not started");
            return Result::ErrTooMany;
        }
        m_active.push_back(index);
        s.active = true;
    }
    // Raised on every start, so a restart shows even when the state was already Starting.
    ++s.startSerial;
    ++s.controlSerial;
    // A start during a fade-out cancels the fade.
    s.stopFade = false;
    s.state = PlaybackState::Starting;
    s.positionMs = 0;
    return Result::Ok;
}

Result SoundEngine::instanceStop(uint32_t index, InstanceSlot& s, StopMode mode)
{
    if (s.state == PlaybackState::Stopped)
        return Result::Ok;
    // A fading instance stays on the active list so that the mixer can go on playing it. An
    // immediate stop during the fade falls through and ends it at once.
    if (mode == StopMode::AllowFadeOut && s.desc->fadeOut > 0.f) {
        s.stopFade = true;
        s.state = PlaybackState::Stopping;
        return Result::Ok;
    }
    ++s.controlSerial;
    s.state = PlaybackState::Stopped;
    deactivate(index);
    // A released instance has no later call to free it, so its slot goes now, and s must not be
    // used as a live instance after this.
    if (s.released)
        freeInstance(index);
    return Result::Ok;
}

// A playing instance is only marked and plays on; instanceStop or update() frees it later.
Result SoundEngine::instanceRelease(uint32_t index, InstanceSlot& s)
{
    s.released = true;
    if (!s.active && s.state == PlaybackState::Stopped)
        freeInstance(index);
    return Result::Ok;
}

Result SoundEngine::groupAddDsp(uint32_t /*index*/, DspChain& chain, int position, const DSP& unit)
{
    const uint32_t dspIndex = indexOf(unit);
    // The owner is checked first, because a handle from another engine could match an index and
    // generation here by chance.
    DspSlot* dsp = owns(unit) ? dspOf(dspIndex, generationOf(unit)) : nullptr;
    if (!dsp)
        return Result::ErrInvalidHandle;
    for (int k = 0; k < chain.count; ++k)
        if (chain.units[k] == static_cast<int>(dspIndex))
            return Result::ErrInvalidParam; // already in this chain
    if (chain.count >= kMaxGroupDsps)
        return Result::ErrTooMany;
    // Positions out of range go to the nearest end. Putting unit 3 at 1 in {5, 8} first shifts 8
    // up, then gives {5, 3, 8}.
    int at = std::clamp(position, 0, chain.count);
    for (int k = chain.count; k > at; --k)
        chain.units[k] = chain.units[k - 1];
    chain.units[at] = static_cast<int>(dspIndex);
    ++chain.count;
    // The chain's own reference keeps the unit alive after its creator releases it.
    ++dsp->refs;
    return Result::Ok;
}

Result SoundEngine::groupRemoveDsp(uint32_t /*index*/, DspChain& chain, const DSP& unit)
{
    const uint32_t dspIndex = indexOf(unit);
    if (!owns(unit) || !dspOf(dspIndex, generationOf(unit)))
        return Result::ErrInvalidHandle;
    for (int k = 0; k < chain.count; ++k) {
        if (chain.units[k] == static_cast<int>(dspIndex)) {
            // Closes the gap so that the units stay packed and in order: taking 3 out of {5, 3, 8}
            // leaves {5, 8}.
            for (int m = k; m + 1 < chain.count; ++m)
                chain.units[m] = chain.units[m + 1];
            --chain.count;
            // May free the unit, so it comes after the chain has stopped naming it.
            dropDspRef(static_cast<int>(dspIndex));
            return Result::Ok;
        }
    }
    return Result::ErrDspNotFound;
}

Result SoundEngine::createDsp(DspType type, DSP* out)
{
    if (!out)
        return Result::ErrInvalidParam;
    if (type != DspType::Fft)
        return Result::ErrUnsupported;
    std::lock_guard<std::mutex> lock(m_mutex);
    uint32_t index;
    if (!m_freeDsps.empty()) {
        index = m_freeDsps.back();
        m_freeDsps.pop_back();
    } else {
        m_dsps.emplace_back();
        index = static_cast<uint32_t>(m_dsps.size()) - 1;
    }
    DspSlot& d = m_dsps[index];
    uint32_t generation = d.generation + 1;
    if (generation == 0)
        generation = 1;
    d = DspSlot{};
    d.generation = generation;
    d.alive = true;
    d.type = type;
    // This first reference is the creator's, and creatorRef records that it is still held. A unit
    // in two chains then has 3.
    d.refs = 1;
    d.creatorRef = true;
    // Interleaved stereo, filled with zeros, so a spectrum read before any sound arrives is that
    // of silence.
    d.ring.assign(static_cast<size_t>(kMaxFftWindow) * 2, 0.f);
    *out = makeHandle<DSP>(index, generation);
    return Result::Ok;
}

void SoundEngine::dropDspRef(int dspIndex)
{
    if (dspIndex < 0 || static_cast<size_t>(dspIndex) >= m_dsps.size())
        return;
    DspSlot& d = m_dsps[static_cast<size_t>(dspIndex)];
    // The count falls only for a live unit, and only the last reference goes on to free the
    // buffers and the slot.
    if (!d.alive || --d.refs > 0)
        return;
    d.alive = false;
    d.ring.clear();
    d.ring.shrink_to_fit();
    for (auto& s : d.spectrum)
        s.clear();
    m_freeDsps.push_back(static_cast<uint32_t>(dspIndex));
}

Result SoundEngine::dspRelease(uint32_t index, DspSlot& d)
{
    // Lets the creator release once only. A second release would otherwise take a reference that
    // belongs to a chain.
    if (!d.creatorRef)
        return Result::ErrInvalidHandle;
    d.creatorRef = false;
    dropDspRef(static_cast<int>(index));
    return Result::Ok;
}

// Computes the spectrum on demand from the latest window. The result points into the slot's own
// buffers, so the next call for the same unit overwrites it.
Result SoundEngine::dspSpectrum(uint32_t /*index*/, DspSlot& d, void** data, unsigned* length)
{
    const int n = d.window;
    d.linear.resize(static_cast<size_t>(n));
    for (int c = 0; c < kMaxSpectrumChannels; ++c) {
        d.spectrum[c].resize(static_cast<size_t>(n));
        // Oldest to newest frame of the last window.
        int start = (d.ringPos - n + kMaxFftWindow) % kMaxFftWindow;
        // Indices wrap round the ring. With a ring of 8 frames, ringPos 2 and a window of 4, start
        // is 6 and frames 6, 7, 0 and 1 are read; adding the ring size kept the remainder from
        // going negative. The factor 2 plus c picks one channel.
        for (int i = 0; i < n; ++i)
            d.linear[static_cast<size_t>(i)] = d.ring[static_cast<size_t>((start + i) % kMaxFftWindow) * 2 + c];
        magnitudeSpectrum(d.linear.data(), n, d.scratch, d.spectrum[c].data());
        d.fft.spectrum[c] = d.spectrum[c].data();
    }
    d.fft.length = n;
    d.fft.numChannels = kMaxSpectrumChannels;
    *data = &d.fft;
    if (length)
        *length = sizeof(DspParameterFft);
    return Result::Ok;
}

Result SoundEngine::setSoftwareChannels(int count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The count can be set only before initialize(); 0 is accepted.
    if (m_initialized)
        return Result::ErrAlreadyInitialized;
    if (count < 0 || count > static_cast<int>(kMaxActive))
        return Result::ErrInvalidParam;
    m_softwareChannels = count;
    return Result::Ok;
}

Result SoundEngine::setOutput(OutputType type)
{
    bool running;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_outputType = type;
        running = m_initialized;
    }
    // A live change reopens the output; voices keep their state in the mixer.
    return running ? startOutput() : Result::Ok;
}

Result SoundEngine::setDriver(int driver)
{
    if (driver < 0)
        return Result::ErrInvalidParam;
    bool running;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_driver = driver;
        // The driver number matters at once only under AutoDetect. With another output type it is
        // stored for the next start.
        running = m_initialized && m_outputType == OutputType::AutoDetect;
    }
    return running ? startOutput() : Result::Ok;
}

Result SoundEngine::renderOutput(float* out, int frames)
{
    if (!out || frames < 0)
        return Result::ErrInvalidParam;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_initialized)
            return Result::ErrNotInitialized;
        if (m_outputType != OutputType::NoSoundManual)
            return Result::ErrUnsupported;
    }
    // Called with m_mutex free, since render() takes the engine lock itself.
    m_mixer->render(out, frames);
    return Result::Ok;
}

} // namespace snd
