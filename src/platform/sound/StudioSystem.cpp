/*
 * Public entry points of the sound system, which check a few arguments and hand the work to the
 * SoundEngine behind the handle. create registers an engine and gives out a weak handle to it;
 * release shuts that engine down and unregisters it. Bank files are read completely into memory
 * here, then take the same loadBank path as banks passed from memory.
 */
#include "platform/sound/StudioSystem.h"

#include "platform/sound/Bank.h"
#include "platform/sound/BankParser.h"
#include "platform/sound/Bus.h"
#include "platform/sound/CoreSystem.h"
#include "platform/sound/EventDescription.h"
#include "platform/sound/HandleAccess.h"
#include "platform/sound/SoundLog.h"
#include "platform/sound/VCA.h"

#include <filesystem>
#include <fstream>
#include <vector>

namespace snd {

Result StudioSystem::create(StudioSystem* system, unsigned headerVersion)
{
    if (!system)
        return Result::ErrInvalidParam;
    *system = StudioSystem{};
    // Only the upper 16 bits count: 0x00020003 gives 2, so 0x00020001 passes and 0x00030000 fails.
    // The handle was reset first, so a mismatch leaves it as none.
    if ((headerVersion >> 16) != (kHeaderVersion >> 16))
        return Result::ErrHeaderMismatch;
    // The handle holds only a weak pointer, so the registration must keep the engine alive once
    // this local pointer is gone. Generation 1 makes the handle test as non-null.
    auto engine = registerEngine();
    *system = engine->makeHandle<StudioSystem>(0, 1);
    return Result::Ok;
}

bool StudioSystem::isValid() const { return isLive(*this); }

Result StudioSystem::getCoreSystem(CoreSystem* core) const
{
    if (!core)
        return Result::ErrInvalidParam;
    // The core handle refers to the same engine and does not extend its life.
    return withObject(*this, [&](SoundEngine& e) {
        *core = e.makeHandle<CoreSystem>(0, 1);
        return Result::Ok;
    });
}

Result StudioSystem::initialize(int maxChannels, unsigned studioFlags, unsigned coreFlags, void* /*extraDriverData*/)
{
    return callSystem(*this, &SoundEngine::initialize, maxChannels, studioFlags, coreFlags);
}

Result StudioSystem::update() { return callSystem(*this, &SoundEngine::update); }

Result StudioSystem::release()
{
    // This shared pointer keeps the engine alive through both calls below, even after the registry
    // lets go of it.
    auto e = engine();
    if (!e)
        return Result::ErrInvalidHandle;
    e->shutdown();
    unregisterEngine(e);
    return Result::Ok;
}

Result StudioSystem::loadBankFile(const char* path, unsigned /*flags*/, Bank* bank)
{
    clearHandle(bank);
    // Held until return, so the engine object outlives the file read even if another thread calls
    // release meanwhile.
    auto e = engine();
    if (!e)
        return Result::ErrInvalidHandle;
    if (!path)
        return Result::ErrInvalidParam;
    // With an error code the check returns false instead of throwing, so a missing path, a
    // directory and a failed query all end as ErrFileNotFound.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        logLine(std::string("ERROR: sound bank \"") + path + "\": file not found");
        return Result::ErrFileNotFound;
    }
    // Opening at the end lets tellg give the file size; the seek back to 0 must come before the
    // read.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        logLine(std::string("ERROR: sound bank \"") + path + "\": cannot be opened");
        return Result::ErrFileNotFound;
    }
    std::streamoff size = in.tellg();
    // A failed tellg gives -1 and is rejected here too. The test precedes the allocation, so
    // kMaxBankBytes bounds the buffer; a file of exactly that size passes.
    if (size < 0 || static_cast<unsigned long long>(size) > kMaxBankBytes) {
        logLine(std::string("ERROR: sound bank \"") + path + "\": larger than the 256 MB limit");
        return Result::ErrFileBad;
    }
    std::vector<char> bytes(static_cast<size_t>(size));
    in.seekg(0);
    // An empty file skips the read and reaches loadBank with length 0. A file that shrank since
    // tellg makes the read fail.
    if (size > 0 && !in.read(bytes.data(), size)) {
        logLine(std::string("ERROR: sound bank \"") + path + "\": read failed");
        return Result::ErrFileBad;
    }
    // The buffer dies on return, so loadBank must not keep pointers into it. The engine lock is
    // taken only in there, not during the disk read.
    return e->loadBank(bytes.data(), bytes.size(), path, bank);
}

Result StudioSystem::loadBankMemory(const char* buffer, size_t length, LoadMemoryMode /*mode*/, unsigned /*flags*/,
                                    Bank* bank)
{
    clearHandle(bank);
    auto e = engine();
    if (!e)
        return Result::ErrInvalidHandle;
    // A null buffer with length 0 is passed on, leaving loadBank to judge empty input.
    if (!buffer && length > 0)
        return Result::ErrInvalidParam;
    return e->loadBank(buffer, length, "(memory)", bank);
}

Result StudioSystem::getEvent(const char* path, EventDescription* description) const
{
    clearHandle(description);
    return callSystem(*this, &SoundEngine::getEvent, path, description);
}

Result StudioSystem::getBus(const char* path, Bus* bus) const
{
    clearHandle(bus);
    return callSystem(*this, &SoundEngine::getBus, path, bus);
}

Result StudioSystem::getVCA(const char* path, VCA* vca) const
{
    clearHandle(vca);
    return callSystem(*this, &SoundEngine::getVCA, path, vca);
}

Result StudioSystem::getBankCount(int* count) const { return callSystem(*this, &SoundEngine::getBankCount, count); }

// Unlike the single handles of the lookups above, the array is not cleared here.
Result StudioSystem::getBankList(Bank* array, int capacity, int* count) const
{
    return callSystem(*this, &SoundEngine::getBankList, array, capacity, count);
}

// The index goes on unchecked; the engine declares a single m_listener rather than one per index.
Result StudioSystem::setListenerAttributes(int listener, const Attributes3D& attributes)
{
    return callSystem(*this, &SoundEngine::setListener, listener, attributes);
}

Result StudioSystem::getListenerAttributes(int listener, Attributes3D* attributes) const
{
    return callSystem(*this, &SoundEngine::getListener, listener, attributes);
}

} // namespace snd
