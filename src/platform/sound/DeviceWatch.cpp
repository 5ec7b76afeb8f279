#include "platform/sound/DeviceWatch.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace snd {

namespace {

std::atomic<DeviceChangedFunction> g_changed{nullptr};
std::mutex g_mutex;
OutputDeviceSet g_devices;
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
        std::lock_guard<std::mutex> lock(g_mutex);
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
    std::lock_guard<std::mutex> lock(g_mutex);
    if (changed && !g_installed) {
        g_devices.forget();
        SDL_AddEventWatch(&onSdlEvent, nullptr);
        g_installed = true;
    } else if (!changed && g_installed) {
        SDL_DelEventWatch(&onSdlEvent, nullptr);
        g_installed = false;
    }
}

} // namespace snd
