#pragma once

#include "platform/sound/SoundHandle.h"
#include "platform/sound/SoundTypes.h"

namespace snd {

class ChannelGroup;
class EventDescription;

// One playing (or playable) copy of an event. A released instance plays to its end and is
// then freed; until then its handle still answers.
class EventInstance : public SoundHandle
{
public:
    EventInstance() = default;

    bool isValid() const;
    Result start();
    Result stop(StopMode mode);
    Result release();
    Result getDescription(EventDescription* description) const;
    // `finalVolume` is the volume the mixer applies now, after fades.
    Result getVolume(float* volume, float* finalVolume = nullptr) const;
    Result setVolume(float volume);
    Result set3DAttributes(const Attributes3D& attributes);
    Result get3DAttributes(Attributes3D* attributes) const;
    Result getPaused(bool* paused) const;
    Result setPaused(bool paused);
    Result getTimelinePosition(int* milliseconds) const;
    Result setTimelinePosition(int milliseconds);
    Result getPlaybackState(PlaybackState* state) const;
    Result getChannelGroup(ChannelGroup* group) const;
    // `value` is the value last set; `finalValue` the one in effect after the seek speed.
    Result getParameterByName(const char* name, float* value, float* finalValue = nullptr) const;
    // Values are clamped to the parameter's range; the change moves at the parameter's seek
    // speed unless `ignoreSeekSpeed` is set.
    Result setParameterByName(const char* name, float value, bool ignoreSeekSpeed = false);

    friend bool operator==(const EventInstance& a, const EventInstance& b) { return a.sameAs(b); }

private:
    using SoundHandle::SoundHandle;
    friend class SoundEngine;
};

} // namespace snd
