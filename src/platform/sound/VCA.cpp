#include "platform/sound/VCA.h"

#include "platform/sound/HandleAccess.h"

#include <cmath>

namespace snd {

bool VCA::isValid() const { return isLive(*this); }

Result VCA::getPath(char* path, int size, int* retrieved) const
{
    return withObject(*this, [&](SoundEngine::VcaSlot& v) { return copyPath(v.path, path, size, retrieved); });
}

Result VCA::getVolume(float* volume) const
{
    if (!volume)
        return Result::ErrInvalidParam;
    return withObject(*this, [&](SoundEngine::VcaSlot& v) {
        *volume = v.volume;
        return Result::Ok;
    });
}

Result VCA::setVolume(float volume)
{
    if (!std::isfinite(volume) || volume < 0.f)
        return Result::ErrInvalidParam;
    return withObject(*this, [&](SoundEngine& e, SoundEngine::VcaSlot& v) {
        e.setVcaVolume(v, volume);
        return Result::Ok;
    });
}

} // namespace snd
