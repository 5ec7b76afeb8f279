#include "platform/sound/EventInstance.h"

#include "platform/sound/ChannelGroup.h"
#include "platform/sound/EventDescription.h"
#include "platform/sound/SoundEngine.h"

#include <cmath>

namespace snd {

namespace {

template <class Fn>
Result withInstance(const std::shared_ptr<SoundEngine>& e, uint32_t index, uint32_t gen, Fn fn)
{
    if (!e)
        return Result::ErrInvalidHandle;
    std::lock_guard<std::mutex> lock(e->m_mutex);
    SoundEngine::InstanceSlot* s = e->instanceOf(index, gen);
    if (!s)
        return Result::ErrInvalidHandle;
    return fn(*s);
}

bool finite(const Vector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

bool EventInstance::isValid() const
{
    return withInstance(engine(), m_index, m_generation, [](SoundEngine::InstanceSlot&) { return Result::Ok; }) ==
           Result::Ok;
}

Result EventInstance::start()
{
    auto e = engine();
    return e ? e->instanceStart(m_index, m_generation) : Result::ErrInvalidHandle;
}

Result EventInstance::stop(StopMode mode)
{
    auto e = engine();
    return e ? e->instanceStop(m_index, m_generation, mode) : Result::ErrInvalidHandle;
}

Result EventInstance::release()
{
    auto e = engine();
    return e ? e->instanceRelease(m_index, m_generation) : Result::ErrInvalidHandle;
}

Result EventInstance::getDescription(EventDescription* description) const
{
    auto e = engine();
    if (!e) {
        if (description)
            *description = EventDescription{};
        return Result::ErrInvalidHandle;
    }
    return e->instanceDescription(m_index, m_generation, description);
}

Result EventInstance::getVolume(float* volume, float* finalVolume) const
{
    return withInstance(engine(), m_index, m_generation, [&](SoundEngine::InstanceSlot& s) {
        if (volume)
            *volume = s.volume;
        if (finalVolume)
            *finalVolume = s.finalVolume;
        return Result::Ok;
    });
}

Result EventInstance::setVolume(float volume)
{
    if (!std::isfinite(volume) || volume < 0.f)
        return Result::ErrInvalidParam;
    return withInstance(engine(), m_index, m_generation, [&](SoundEngine::InstanceSlot& s) {
        s.volume = volume;
        return Result::Ok;
    });
}

Result EventInstance::set3DAttributes(const Attributes3D& attributes)
{
    if (!finite(attributes.position) || !finite(attributes.velocity) || !finite(attributes.forward) ||
        !finite(attributes.up))
        return Result::ErrInvalidParam;
    return withInstance(engine(), m_index, m_generation, [&](SoundEngine::InstanceSlot& s) {
        s.attributes = attributes;
        return Result::Ok;
    });
}

Result EventInstance::get3DAttributes(Attributes3D* attributes) const
{
    if (!attributes)
        return Result::ErrInvalidParam;
    return withInstance(engine(), m_index, m_generation, [&](SoundEngine::InstanceSlot& s) {
        *attributes = s.attributes;
        return Result::Ok;
    });
}

Result EventInstance::getPaused(bool* paused) const
{
    if (!paused)
        return Result::ErrInvalidParam;
    return withInstance(engine(), m_index, m_generation, [&](SoundEngine::InstanceSlot& s) {
        *paused = s.paused;
        return Result::Ok;
    });
}

Result EventInstance::setPaused(bool paused)
{
    return withInstance(engine(), m_index, m_generation, [&](SoundEngine::InstanceSlot& s) {
        s.paused = paused;
        return Result::Ok;
    });
}

Result EventInstance::getTimelinePosition(int* milliseconds) const
{
    if (!milliseconds)
        return Result::ErrInvalidParam;
    return withInstance(engine(), m_index, m_generation, [&](SoundEngine::InstanceSlot& s) {
        *milliseconds = s.positionMs;
        return Result::Ok;
    });
}

Result EventInstance::setTimelinePosition(int milliseconds)
{
    auto e = engine();
    return e ? e->instanceSetTimeline(m_index, m_generation, milliseconds) : Result::ErrInvalidHandle;
}

Result EventInstance::getPlaybackState(PlaybackState* state) const
{
    if (!state)
        return Result::ErrInvalidParam;
    return withInstance(engine(), m_index, m_generation, [&](SoundEngine::InstanceSlot& s) {
        *state = s.state;
        return Result::Ok;
    });
}

Result EventInstance::getChannelGroup(ChannelGroup* group) const
{
    if (!group)
        return Result::ErrInvalidParam;
    *group = ChannelGroup{};
    auto e = engine();
    return withInstance(e, m_index, m_generation, [&](SoundEngine::InstanceSlot&) {
        *group = e->makeHandle<ChannelGroup>(m_index, m_generation);
        return Result::Ok;
    });
}

Result EventInstance::getParameterByName(const char* name, float* value, float* finalValue) const
{
    auto e = engine();
    return e ? e->instanceGetParameter(m_index, m_generation, name, value, finalValue) : Result::ErrInvalidHandle;
}

Result EventInstance::setParameterByName(const char* name, float value, bool ignoreSeekSpeed)
{
    auto e = engine();
    return e ? e->instanceSetParameter(m_index, m_generation, name, value, ignoreSeekSpeed) : Result::ErrInvalidHandle;
}

} // namespace snd
