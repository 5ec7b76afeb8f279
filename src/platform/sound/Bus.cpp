#include "platform/sound/Bus.h"

#include "platform/sound/ChannelGroup.h"
#include "platform/sound/SoundEngine.h"

#include <cmath>
#include <cstring>

namespace snd {

namespace {

constexpr uint32_t kBusGroupFlag = 0x80000000u;

template <class Fn>
Result withBus(const std::shared_ptr<SoundEngine>& e, uint32_t index, uint32_t gen, Fn fn)
{
    if (!e)
        return Result::ErrInvalidHandle;
    std::lock_guard<std::mutex> lock(e->m_mutex);
    SoundEngine::BusSlot* b = e->busOf(index, gen);
    if (!b)
        return Result::ErrInvalidHandle;
    return fn(*b);
}

} // namespace

bool Bus::isValid() const
{
    return withBus(engine(), m_index, m_generation, [](SoundEngine::BusSlot&) { return Result::Ok; }) == Result::Ok;
}

Result Bus::getPath(char* path, int size, int* retrieved) const
{
    return withBus(engine(), m_index, m_generation, [&](SoundEngine::BusSlot& b) {
        if (retrieved)
            *retrieved = static_cast<int>(b.path.size()) + 1;
        if (!path || size <= 0)
            return Result::ErrInvalidParam;
        size_t n = std::min(b.path.size(), static_cast<size_t>(size - 1));
        std::memcpy(path, b.path.data(), n);
        path[n] = '\0';
        return n < b.path.size() ? Result::ErrTruncated : Result::Ok;
    });
}

Result Bus::getVolume(float* volume) const
{
    if (!volume)
        return Result::ErrInvalidParam;
    return withBus(engine(), m_index, m_generation, [&](SoundEngine::BusSlot& b) {
        *volume = b.volume;
        return Result::Ok;
    });
}

Result Bus::setVolume(float volume)
{
    if (!std::isfinite(volume) || volume < 0.f)
        return Result::ErrInvalidParam;
    return withBus(engine(), m_index, m_generation, [&](SoundEngine::BusSlot& b) {
        b.volume = volume;
        return Result::Ok;
    });
}

Result Bus::getPaused(bool* paused) const
{
    if (!paused)
        return Result::ErrInvalidParam;
    return withBus(engine(), m_index, m_generation, [&](SoundEngine::BusSlot& b) {
        *paused = b.paused;
        return Result::Ok;
    });
}

Result Bus::setPaused(bool paused)
{
    return withBus(engine(), m_index, m_generation, [&](SoundEngine::BusSlot& b) {
        b.paused = paused;
        return Result::Ok;
    });
}

Result Bus::getMute(bool* mute) const
{
    if (!mute)
        return Result::ErrInvalidParam;
    return withBus(engine(), m_index, m_generation, [&](SoundEngine::BusSlot& b) {
        *mute = b.mute;
        return Result::Ok;
    });
}

Result Bus::setMute(bool mute)
{
    return withBus(engine(), m_index, m_generation, [&](SoundEngine::BusSlot& b) {
        b.mute = mute;
        return Result::Ok;
    });
}

Result Bus::getChannelGroup(ChannelGroup* group) const
{
    if (!group)
        return Result::ErrInvalidParam;
    *group = ChannelGroup{};
    auto e = engine();
    return withBus(e, m_index, m_generation, [&](SoundEngine::BusSlot&) {
        *group = e->makeHandle<ChannelGroup>(m_index | kBusGroupFlag, m_generation);
        return Result::Ok;
    });
}

} // namespace snd
