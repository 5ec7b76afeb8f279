/*
 * Controls one instance of an event: playback, volume, position in space, timeline and parameters.
 * Starting, stopping and releasing are passed to SoundEngine methods, while the other setters
 * write their request into the engine's InstanceSlot. Some values exist twice in that slot, as the
 * one requested and the one in effect, and the getters for volume and parameters can return both.
 * Parameters are found by name in the instance's event description, and the index found there also
 * selects the entry in the slot's parameter arrays.
 */
#include "platform/sound/EventInstance.h"

#include "platform/sound/ChannelGroup.h"
#include "platform/sound/EventDescription.h"
#include "platform/sound/HandleAccess.h"

#include <algorithm>
#include <cmath>

namespace snd {

namespace {

// One NaN or infinite component makes the whole vector unusable.
bool finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Returns the index of the named parameter, or -1 for a null name or no match. The name is lowered
// and compared with the stored nameLower, so "Speed" and "speed" find the same parameter.
int findParameter(const EventDesc& desc, const char* name)
{
    if (!name)
        return -1;
    std::string key = toLower(name);
    for (size_t i = 0; i < desc.parameters.size(); ++i)
        if (desc.parameters[i].nameLower == key)
            return static_cast<int>(i);
    return -1;
}

} // namespace

bool EventInstance::isValid() const { return isLive(*this); }

Result EventInstance::start()
{
    // A voice starts on a running output: a device still opening is waited for first.
    if (std::shared_ptr<SoundEngine> engine = SoundEngine::of(*this))
        engine->finishOpeningOutput();
    return call(*this, &SoundEngine::instanceStart);
}

Result EventInstance::stop(StopMode mode) { return call(*this, &SoundEngine::instanceStop, mode); }

Result EventInstance::release() { return call(*this, &SoundEngine::instanceRelease); }

Result EventInstance::getDescription(EventDescription* description) const
{
    if (!description)
        return Result::ErrInvalidParam;
    clearHandle(description);
    // The slot remembers the index of its description, and description handles are made with the
    // fixed generation 1.
    return withObject(*this, [&](SoundEngine& e, SoundEngine::InstanceSlot& s) {
        *description = e.makeHandle<EventDescription>(s.descIndex, 1);
        return Result::Ok;
    });
}

Result EventInstance::getVolume(float* volume, float* finalVolume) const
{
    // Both pointers are optional: `volume` receives what setVolume stored, `finalVolume` the
    // separate value held in the slot, which setVolume does not touch.
    return withObject(*this, [&](SoundEngine::InstanceSlot& s) {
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
    return withObject(*this, [&](SoundEngine::InstanceSlot& s) {
        s.volume = volume;
        return Result::Ok;
    });
}

Result EventInstance::set3DAttributes(const Attributes3D& attributes)
{
    // All four vectors are tested before anything is stored, so a bad one leaves the previous
    // attributes whole.
    if (!finite(attributes.position) || !finite(attributes.velocity) || !finite(attributes.forward)
        || !finite(attributes.up))
        return Result::ErrInvalidParam;
    return withObject(*this, [&](SoundEngine::InstanceSlot& s) {
        s.attributes = attributes;
        return Result::Ok;
    });
}

Result EventInstance::get3DAttributes(Attributes3D* attributes) const
{
    if (!attributes)
        return Result::ErrInvalidParam;
    return withObject(*this, [&](SoundEngine::InstanceSlot& s) {
        *attributes = s.attributes;
        return Result::Ok;
    });
}

Result EventInstance::getPaused(bool* paused) const
{
    if (!paused)
        return Result::ErrInvalidParam;
    return withObject(*this, [&](SoundEngine::InstanceSlot& s) {
        *paused = s.paused;
        return Result::Ok;
    });
}

Result EventInstance::setPaused(bool paused)
{
    return withObject(*this, [&](SoundEngine::InstanceSlot& s) {
        s.paused = paused;
        return Result::Ok;
    });
}

Result EventInstance::getTimelinePosition(int* milliseconds) const
{
    if (!milliseconds)
        return Result::ErrInvalidParam;
    return withObject(*this, [&](SoundEngine::InstanceSlot& s) {
        *milliseconds = s.positionMs;
        return Result::Ok;
    });
}

Result EventInstance::setTimelinePosition(int milliseconds)
{
    return withObject(*this, [&](SoundEngine::InstanceSlot& s) {
        if (milliseconds < 0)
            return Result::ErrInvalidParam;
        // The serial changes with every accepted seek, so a second seek to the same time can still
        // be told from the first, which seekMs alone would not show.
        ++s.seekSerial;
        s.seekMs = milliseconds;
        // Updated at once so that getTimelinePosition reports the new time straight after the
        // call.
        s.positionMs = milliseconds;
        return Result::Ok;
    });
}

Result EventInstance::getPlaybackState(PlaybackState* state) const
{
    if (!state)
        return Result::ErrInvalidParam;
    return withObject(*this, [&](SoundEngine::InstanceSlot& s) {
        *state = s.state;
        return Result::Ok;
    });
}

Result EventInstance::getChannelGroup(ChannelGroup* group) const
{
    if (!group)
        return Result::ErrInvalidParam;
    clearHandle(group);
    // The group shares the instance's index and generation and is not a separate object. A bus
    // adds a flag bit to the index; its absence marks the group of an instance.
    return withObject(*this, [&](SoundEngine& e, SoundEngine::InstanceSlot&) {
        *group = e.makeHandle<ChannelGroup>(m_index, m_generation);
        return Result::Ok;
    });
}

Result EventInstance::getParameterByName(const char* name, float* value, float* finalValue) const
{
    return withObject(*this, [&](SoundEngine::InstanceSlot& s) {
        int p = findParameter(*s.desc, name);
        if (p < 0)
            return Result::ErrParameterNotFound;
        // `value` is the target that was asked for and `finalValue` the current one; they can
        // differ after a set that did not jump.
        if (value)
            *value = s.paramTarget[p];
        if (finalValue)
            *finalValue = s.paramValue[p];
        return Result::Ok;
    });
}

Result EventInstance::setParameterByName(const char* name, float value, bool ignoreSeekSpeed)
{
    return withObject(*this, [&](SoundEngine::InstanceSlot& s) {
        int p = findParameter(*s.desc, name);
        if (p < 0)
            return Result::ErrParameterNotFound;
        // This must come before the clamp, since NaN fails both comparisons in std::clamp and
        // would come out unchanged.
        if (!std::isfinite(value))
            return Result::ErrInvalidParam;
        const ParameterDesc& param = s.desc->parameters[static_cast<size_t>(p)];
        // Values out of range are limited without an error: with a range of 0 to 1, a request for
        // 1.5 stores 1 and still returns Ok.
        s.paramTarget[p] = std::clamp(value, param.minimum, param.maximum);
        // On an active instance without ignoreSeekSpeed just the target changes, and paramValue
        // keeps its old value when this call returns. Otherwise the value takes the clamped
        // target, not the raw argument, and paramJump marks the jump.
        if (ignoreSeekSpeed || !s.active) {
            // Not yet playing: the value is in effect from the start.
            s.paramJump[p] = true;
            s.paramValue[p] = s.paramTarget[p];
        }
        return Result::Ok;
    });
}

} // namespace snd
