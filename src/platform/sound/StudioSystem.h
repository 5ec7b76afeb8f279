#pragma once

#include <cstddef>

#include "platform/sound/SoundHandle.h"
#include "platform/sound/SoundTypes.h"

namespace snd {

class Bank;
class Bus;
class CoreSystem;
class EventDescription;
class VCA;

enum class LoadMemoryMode : int
{
    Copy = 0,  // the bytes are copied; the caller may free them at once
    Point = 1, // accepted for callers; the layer decodes at load time, so also safe to free
};

// The sound-event system: banks, events, buses, VCAs and the listener over a software mixer.
class StudioSystem : public SoundHandle
{
public:
    StudioSystem() = default;

    static Result create(StudioSystem* system, unsigned headerVersion = kHeaderVersion);

    bool isValid() const;
    Result getCoreSystem(CoreSystem* core) const;
    Result initialize(int maxChannels, unsigned studioFlags, unsigned coreFlags, void* extraDriverData);
    // Frees released instances that have ended. Other calls take effect at once.
    Result update();
    // Closes the output and frees everything; every handle of this system goes invalid.
    Result release();

    // Safe to call from a worker thread while the main thread keeps using the system.
    Result loadBankFile(const char* path, unsigned flags, Bank* bank);
    Result loadBankMemory(const char* buffer, size_t length, LoadMemoryMode mode, unsigned flags, Bank* bank);

    // Paths: "event:/..." and "snapshot:/..." for events, "bus:/..." for buses, "vca:/..." for
    // VCAs; lookups ignore letter case.
    Result getEvent(const char* path, EventDescription* description) const;
    Result getBus(const char* path, Bus* bus) const;
    Result getVCA(const char* path, VCA* vca) const;
    Result getBankCount(int* count) const;
    Result getBankList(Bank* array, int capacity, int* count) const;

    Result setListenerAttributes(int listener, const Attributes3D& attributes);
    Result getListenerAttributes(int listener, Attributes3D* attributes) const;

    friend bool operator==(const StudioSystem& a, const StudioSystem& b) { return a.sameAs(b); }

private:
    using SoundHandle::SoundHandle;
    friend class SoundEngine;
};

} // namespace snd
