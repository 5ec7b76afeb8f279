// Sound banks as the game loads them: any bytes either load or fail with nothing registered,
// every event a bank brings can be found by its own path, and whatever loads can play.
#include "platform/sound/BankParser.h"
#include "platform/sound/SoundSdk.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void quiet(const char*) {}

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Starts each event of the bank (a bounded number) at its parameters' defaults and mixes one
// block, so that the curves and the sounds the bank declared are used as the mixer uses them.
void play(snd::StudioSystem& studio, snd::CoreSystem& core, const snd::Bank& bank)
{
    constexpr int kMaxEvents = 32;
    std::vector<snd::EventDescription> events(kMaxEvents);
    int count = 0;
    check(bank.getEventList(events.data(), kMaxEvents, &count) == snd::Result::Ok);
    check(count >= 0 && count <= kMaxEvents);
    std::vector<snd::EventInstance> instances;
    for (int i = 0; i < count; ++i) {
        char path[512];
        int needed = 0;
        snd::Result named = events[static_cast<size_t>(i)].getPath(path, sizeof path, &needed);
        check(named == snd::Result::Ok || named == snd::Result::ErrTruncated);
        if (named == snd::Result::Ok) {
            snd::EventDescription found;
            check(studio.getEvent(path, &found) == snd::Result::Ok);
            check(found == events[static_cast<size_t>(i)]);
        }
        snd::EventInstance instance;
        check(events[static_cast<size_t>(i)].createInstance(&instance) == snd::Result::Ok);
        check(instance.start() == snd::Result::Ok);
        instances.push_back(instance);
    }
    std::vector<float> out(512 * 2);
    check(core.renderOutput(out.data(), 512) == snd::Result::Ok);
    for (snd::EventInstance& instance : instances) {
        check(instance.stop(snd::StopMode::Immediate) == snd::Result::Ok);
        instance.release();
    }
    check(studio.update() == snd::Result::Ok);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    snd::setLogFunction(&quiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Most inputs fail in the decoder, which needs no system (making one costs most of the
    // time of a run): only bytes that decode are loaded into a system and played.
    {
        snd::BankContent content;
        std::string error;
        std::vector<std::string> warnings;
        if (snd::parseBank(reinterpret_cast<const char*>(data), size, content, error, warnings) != snd::Result::Ok) {
            check(!error.empty() && content.events.empty() && content.samples.empty());
            return 0;
        }
    }
    snd::StudioSystem studio;
    check(snd::StudioSystem::create(&studio) == snd::Result::Ok);
    snd::CoreSystem core;
    check(studio.getCoreSystem(&core) == snd::Result::Ok);
    check(core.setOutput(snd::OutputType::NoSoundManual) == snd::Result::Ok);
    check(studio.initialize(64, 0, 0, nullptr) == snd::Result::Ok);

    snd::Bank bank;
    const snd::Result loaded =
        studio.loadBankMemory(reinterpret_cast<const char*>(data), size, snd::LoadMemoryMode::Copy, 0, &bank);
    int banks = -1;
    check(studio.getBankCount(&banks) == snd::Result::Ok);
    if (loaded == snd::Result::Ok) {
        check(bank.isValid() && banks == 1);
        play(studio, core, bank);
    } else {
        check(!bank && banks == 0);
    }
    check(studio.release() == snd::Result::Ok);
    return 0;
}
