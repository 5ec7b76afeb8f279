#include "platform/sound/Bank.h"

#include "platform/sound/Bus.h"
#include "platform/sound/EventDescription.h"
#include "platform/sound/SoundEngine.h"

namespace snd {

bool Bank::isValid() const
{
    auto e = engine();
    if (!e)
        return false;
    std::lock_guard<std::mutex> lock(e->m_mutex);
    return e->bankValid(m_index, m_generation);
}

Result Bank::getPath(char* path, int size, int* retrieved) const
{
    auto e = engine();
    return e ? e->bankGetPath(m_index, m_generation, path, size, retrieved) : Result::ErrInvalidHandle;
}

Result Bank::getEventCount(int* count) const
{
    if (!count)
        return Result::ErrInvalidParam;
    auto e = engine();
    return e ? e->bankEventList(m_index, m_generation, nullptr, 0, count) : Result::ErrInvalidHandle;
}

Result Bank::getEventList(EventDescription* array, int capacity, int* count) const
{
    if (!array || capacity < 0)
        return Result::ErrInvalidParam;
    auto e = engine();
    return e ? e->bankEventList(m_index, m_generation, array, capacity, count) : Result::ErrInvalidHandle;
}

Result Bank::getBusCount(int* count) const
{
    if (!count)
        return Result::ErrInvalidParam;
    auto e = engine();
    return e ? e->bankBusList(m_index, m_generation, nullptr, 0, count) : Result::ErrInvalidHandle;
}

Result Bank::getBusList(Bus* array, int capacity, int* count) const
{
    if (!array || capacity < 0)
        return Result::ErrInvalidParam;
    auto e = engine();
    return e ? e->bankBusList(m_index, m_generation, array, capacity, count) : Result::ErrInvalidHandle;
}

} // namespace snd
