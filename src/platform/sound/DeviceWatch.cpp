#include "platform/sound/DeviceWatch.h"

#include <SDL.h>

#include <atomic>

namespace snd {

namespace {

std::atomic<DeviceChangedFunction> g_changed{nullptr};
bool g_installed = false;

int onSdlEvent(void*, SDL_Event* event)
{
    if (!isOutputDeviceEvent(event->type, event->adevice.iscapture != 0))
        return 0;
    if (DeviceChangedFunction fn = g_changed.load())
        fn();
    return 0;
}

} // namespace

bool isOutputDeviceEvent(unsigned eventType, bool capture)
{
    return !capture && (eventType == SDL_AUDIODEVICEADDED || eventType == SDL_AUDIODEVICEREMOVED);
}

void watchAudioDevices(DeviceChangedFunction changed)
{
    g_changed.store(changed);
    if (changed && !g_installed) {
        SDL_AddEventWatch(&onSdlEvent, nullptr);
        g_installed = true;
    } else if (!changed && g_installed) {
        SDL_DelEventWatch(&onSdlEvent, nullptr);
        g_installed = false;
    }
}

} // namespace snd
