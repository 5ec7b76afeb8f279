#include "platform/sound/VCA.h"

#include "platform/sound/SoundEngine.h"

#include <cmath>
#include <cstring>

namespace snd {

namespace {

template <class Fn>
Result withVca(const std::shared_ptr<SoundEngine>& e, uint32_t index, uint32_t gen, Fn fn)
{
    if (!e)
        return Result::ErrInvalidHandle;
    std::lock_guard<std::mutex> lock(e->m_mutex);
    SoundEngine::VcaSlot* v = e->vcaOf(index, gen);
    if (!v)
        return Result::ErrInvalidHandle;
    return fn(*e, *v);
}

} // namespace

bool VCA::isValid() const
{
    return withVca(engine(), m_index, m_generation, [](SoundEngine&, SoundEngine::VcaSlot&) { return Result::Ok; }) ==
           Result::Ok;
}

Result VCA::getPath(char* path, int size, int* retrieved) const
{
    return withVca(engine(), m_index, m_generation, [&](SoundEngine&, SoundEngine::VcaSlot& v) {
        if (retrieved)
            *retrieved = static_cast<int>(v.path.size()) + 1;
        if (!path || size <= 0)
            return Result::ErrInvalidParam;
        size_t n = std::min(v.path.size(), static_cast<size_t>(size - 1));
        std::memcpy(path, v.path.data(), n);
        path[n] = '\0';
        return n < v.path.size() ? Result::ErrTruncated : Result::Ok;
    });
}

Result VCA::getVolume(float* volume) const
{
    if (!volume)
        return Result::ErrInvalidParam;
    return withVca(engine(), m_index, m_generation, [&](SoundEngine&, SoundEngine::VcaSlot& v) {
        *volume = v.volume;
        return Result::Ok;
    });
}

Result VCA::setVolume(float volume)
{
    if (!std::isfinite(volume) || volume < 0.f)
        return Result::ErrInvalidParam;
    return withVca(engine(), m_index, m_generation, [&](SoundEngine& e, SoundEngine::VcaSlot& v) {
        e.setVcaVolume(v, volume);
        return Result::Ok;
    });
}

} // namespace snd
