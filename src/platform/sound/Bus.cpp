/*
 * Reads and changes the volume, pause and mute state of a mixing bus through a handle. The methods
 * give withObject a lambda that works on the engine's BusSlot, so the state lives in the engine
 * and copies of a handle share it. Setters just store the value in the slot. Getters with a single
 * output pointer test it before the handle is looked up, so null gives ErrInvalidParam.
 */
#include "platform/sound/Bus.h"

#include "platform/sound/ChannelGroup.h"
#include "platform/sound/HandleAccess.h"

#include <cmath>

namespace snd {

bool Bus::isValid() const { return isLive(*this); }

Result Bus::getPath(char* path, int size, int* retrieved) const
{
    return withObject(*this, [&](SoundEngine::BusSlot& b) { return copyPath(b.path, path, size, retrieved); });
}

Result Bus::getVolume(float* volume) const
{
    if (!volume)
        return Result::ErrInvalidParam;
    return withObject(*this, [&](SoundEngine::BusSlot& b) {
        *volume = b.volume;
        return Result::Ok;
    });
}

Result Bus::setVolume(float volume)
{
    // NaN compares false with `< 0.f`, so only isfinite catches it. Zero passes, and there is no
    // upper limit here.
    if (!std::isfinite(volume) || volume < 0.f)
        return Result::ErrInvalidParam;
    return withObject(*this, [&](SoundEngine::BusSlot& b) {
        b.volume = volume;
        return Result::Ok;
    });
}

Result Bus::getPaused(bool* paused) const
{
    if (!paused)
        return Result::ErrInvalidParam;
    return withObject(*this, [&](SoundEngine::BusSlot& b) {
        *paused = b.paused;
        return Result::Ok;
    });
}

Result Bus::setPaused(bool paused)
{
    return withObject(*this, [&](SoundEngine::BusSlot& b) {
        b.paused = paused;
        return Result::Ok;
    });
}

Result Bus::getMute(bool* mute) const
{
    if (!mute)
        return Result::ErrInvalidParam;
    return withObject(*this, [&](SoundEngine::BusSlot& b) {
        *mute = b.mute;
        return Result::Ok;
    });
}

Result Bus::setMute(bool mute)
{
    return withObject(*this, [&](SoundEngine::BusSlot& b) {
        b.mute = mute;
        return Result::Ok;
    });
}

Result Bus::getChannelGroup(ChannelGroup* group) const
{
    if (!group)
        return Result::ErrInvalidParam;
    clearHandle(group);
    // The group has no index of its own: it reuses the bus's index and generation, and the flag
    // bit tells it from an event instance's group, which carries the plain index.
    return withObject(*this, [&](SoundEngine& e, SoundEngine::BusSlot&) {
        *group = e.makeHandle<ChannelGroup>(m_index | SoundEngine::kBusGroupFlag, m_generation);
        return Result::Ok;
    });
}

} // namespace snd
