#include "platform/sound/StudioSystem.h"

#include "platform/sound/Bank.h"
#include "platform/sound/BankParser.h"
#include "platform/sound/Bus.h"
#include "platform/sound/CoreSystem.h"
#include "platform/sound/EventDescription.h"
#include "platform/sound/SoundEngine.h"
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
    if ((headerVersion >> 16) != (kHeaderVersion >> 16))
        return Result::ErrHeaderMismatch;
    auto engine = registerEngine();
    *system = engine->makeHandle<StudioSystem>(0, 1);
    return Result::Ok;
}

bool StudioSystem::isValid() const
{
    return static_cast<bool>(engine());
}

Result StudioSystem::getCoreSystem(CoreSystem* core) const
{
    if (!core)
        return Result::ErrInvalidParam;
    auto e = engine();
    if (!e)
        return Result::ErrInvalidHandle;
    *core = e->makeHandle<CoreSystem>(0, 1);
    return Result::Ok;
}

Result StudioSystem::initialize(int maxChannels, unsigned studioFlags, unsigned coreFlags, void* /*extraDriverData*/)
{
    auto e = engine();
    return e ? e->initialize(maxChannels, studioFlags, coreFlags) : Result::ErrInvalidHandle;
}

Result StudioSystem::update()
{
    auto e = engine();
    return e ? e->update() : Result::ErrInvalidHandle;
}

Result StudioSystem::release()
{
    auto e = engine();
    if (!e)
        return Result::ErrInvalidHandle;
    e->shutdown();
    unregisterEngine(e);
    return Result::Ok;
}

Result StudioSystem::loadBankFile(const char* path, unsigned /*flags*/, Bank* bank)
{
    if (bank)
        *bank = Bank{};
    auto e = engine();
    if (!e)
        return Result::ErrInvalidHandle;
    if (!path)
        return Result::ErrInvalidParam;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        logLine(std::string("ERROR: sound bank \"") + path + "\": file not found");
        return Result::ErrFileNotFound;
    }
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        logLine(std::string("ERROR: sound bank \"") + path + "\": cannot be opened");
        return Result::ErrFileNotFound;
    }
    std::streamoff size = in.tellg();
    if (size < 0 || static_cast<unsigned long long>(size) > kMaxBankBytes) {
        logLine(std::string("ERROR: sound bank \"") + path + "\": larger than the 256 MB limit");
        return Result::ErrFileBad;
    }
    std::vector<char> bytes(static_cast<size_t>(size));
    in.seekg(0);
    if (size > 0 && !in.read(bytes.data(), size)) {
        logLine(std::string("ERROR: sound bank \"") + path + "\": read failed");
        return Result::ErrFileBad;
    }
    return e->loadBank(bytes.data(), bytes.size(), path, bank);
}

Result StudioSystem::loadBankMemory(const char* buffer, size_t length, LoadMemoryMode /*mode*/, unsigned /*flags*/, Bank* bank)
{
    if (bank)
        *bank = Bank{};
    auto e = engine();
    if (!e)
        return Result::ErrInvalidHandle;
    if (!buffer && length > 0)
        return Result::ErrInvalidParam;
    return e->loadBank(buffer, length, "(memory)", bank);
}

Result StudioSystem::getEvent(const char* path, EventDescription* description) const
{
    auto e = engine();
    if (!e) {
        if (description)
            *description = EventDescription{};
        return Result::ErrInvalidHandle;
    }
    return e->getEvent(path, description);
}

Result StudioSystem::getBus(const char* path, Bus* bus) const
{
    auto e = engine();
    if (!e) {
        if (bus)
            *bus = Bus{};
        return Result::ErrInvalidHandle;
    }
    return e->getBus(path, bus);
}

Result StudioSystem::getVCA(const char* path, VCA* vca) const
{
    auto e = engine();
    if (!e) {
        if (vca)
            *vca = VCA{};
        return Result::ErrInvalidHandle;
    }
    return e->getVCA(path, vca);
}

Result StudioSystem::getBankCount(int* count) const
{
    auto e = engine();
    return e ? e->getBankCount(count) : Result::ErrInvalidHandle;
}

Result StudioSystem::getBankList(Bank* array, int capacity, int* count) const
{
    auto e = engine();
    return e ? e->getBankList(array, capacity, count) : Result::ErrInvalidHandle;
}

Result StudioSystem::setListenerAttributes(int listener, const Attributes3D& attributes)
{
    auto e = engine();
    return e ? e->setListener(listener, attributes) : Result::ErrInvalidHandle;
}

Result StudioSystem::getListenerAttributes(int listener, Attributes3D* attributes) const
{
    auto e = engine();
    return e ? e->getListener(listener, attributes) : Result::ErrInvalidHandle;
}

} // namespace snd
