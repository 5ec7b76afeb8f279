#pragma once

namespace snd {

// Calls `changed` (on whichever thread SDL delivers events: the one that pumps them) when an
// audio output device comes or goes. SDL's device events stand in for the platform's notice of
// a new default output. Null stops watching; one watcher at a time.
using DeviceChangedFunction = void (*)();
void watchAudioDevices(DeviceChangedFunction changed);

// What the watch does with one SDL event type and its capture flag; exposed for tests.
bool isOutputDeviceEvent(unsigned eventType, bool capture);

} // namespace snd
