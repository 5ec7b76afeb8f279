#include "platform/sound/DeviceWatch.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace snd {

namespace {

std::atomic<DeviceChangedFunction> g_changed{nullptr};
// Guards the device set, which SDL's callback reads under SDL's own event-watch lock: it is
// never held across a call into SDL that takes that lock, or the two would wait on each other.
std::mutex g_devicesMutex;
OutputDeviceSet g_devices;
// Orders installing and removing the watch between callers; the callback never takes it.
std::mutex g_installMutex;
bool g_installed = false;

std::vector<std::string> currentOutputDevices()
{
    std::vector<std::string> names;
    if (!SDL_WasInit(SDL_INIT_AUDIO))
        return names;
    const int count = SDL_GetNumAudioDevices(0);
    for (int i = 0; i < count; ++i) {
        const char* name = SDL_GetAudioDeviceName(i, 0);
        names.emplace_back(name ? name : "");
    }
    return names;
}

int onSdlEvent(void*, SDL_Event* event)
{
    if ((event->type != SDL_AUDIODEVICEADDED && event->type != SDL_AUDIODEVICEREMOVED) || event->adevice.iscapture)
        return 0;
    bool changed = false;
    {
        std::lock_guard<std::mutex> lock(g_devicesMutex);
        changed = g_devices.update(currentOutputDevices());
    }
    if (changed)
        if (DeviceChangedFunction fn = g_changed.load())
            fn();
    return 0;
}

} // namespace

bool OutputDeviceSet::update(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    const bool changed = m_known && names != m_names;
    m_names = std::move(names);
    m_known = true;
    return changed;
}

void watchAudioDevices(DeviceChangedFunction changed)
{
    g_changed.store(changed);
    std::lock_guard<std::mutex> install(g_installMutex);
    if (changed && !g_installed) {
        {
            std::lock_guard<std::mutex> lock(g_devicesMutex);
            g_devices.forget();
        }
        SDL_AddEventWatch(&onSdlEvent, nullptr);
        g_installed = true;
    } else if (!changed && g_installed) {
        SDL_DelEventWatch(&onSdlEvent, nullptr);
        g_installed = false;
    }
}

} // namespace snd
