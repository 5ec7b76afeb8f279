#pragma once

#include <string>
#include <vector>

namespace snd {

// Calls `changed` (on whichever thread SDL delivers events: the one that pumps them) when the
// set of audio output devices changes. SDL's device events stand in for the platform's notice
// of a new default output. Null stops watching; one watcher at a time.
using DeviceChangedFunction = void (*)();
void watchAudioDevices(DeviceChangedFunction changed);

// The output devices last seen. SDL announces every device again whenever its audio starts
// (and reopening the output restarts it), so only a set that differs from the last one seen
// is a change; the first set seen is not.
class OutputDeviceSet
{
public:
    // True when names differ from the set seen before (and there was one); remembers names.
    bool update(std::vector<std::string> names);
    void forget() { m_known = false; }

private:
    std::vector<std::string> m_names;
    bool m_known = false;
};

} // namespace snd
