/*
 * Answers queries on a loaded bank by resolving the handle to its slot in the engine, then copying
 * out the path or making handles from the stored ids. Counts and lists share one helper: a count
 * passes it a null array, a list passes the caller's. The count and list calls check their
 * arguments before they resolve the handle, so a bad argument is reported ahead of a dead handle.
 */
#include "platform/sound/Bank.h"

#include "platform/sound/Bus.h"
#include "platform/sound/EventDescription.h"
#include "platform/sound/HandleAccess.h"

namespace snd {

namespace {

// Fills up to `capacity` handles; without an array only the count is answered.
template <class H, class Id>
Result list(SoundEngine& e, const std::vector<Id>& ids, H* array, int capacity, int* count)
{
    int n = 0;
    if (array && capacity > 0)
        for (; n < capacity && n < static_cast<int>(ids.size()); ++n)
            array[n] = e.makeHandle<H>(static_cast<uint32_t>(ids[static_cast<size_t>(n)]), 1);
    // With an array the answer is the handles written: three ids and a capacity of 2 give 2, so
    // only the separate count call shows that a list was cut.
    if (count)
        *count = array ? n : static_cast<int>(ids.size());
    return Result::Ok;
}

} // namespace

bool Bank::isValid() const { return isLive(*this); }

Result Bank::getPath(char* path, int size, int* retrieved) const
{
    return withObject(*this, [&](SoundEngine::BankSlot& b) { return copyPath(b.path, path, size, retrieved); });
}

Result Bank::getEventCount(int* count) const
{
    if (!count)
        return Result::ErrInvalidParam;
    return withObject(*this, [&](SoundEngine& e, SoundEngine::BankSlot& b) {
        return list<EventDescription>(e, b.events, nullptr, 0, count);
    });
}

Result Bank::getEventList(EventDescription* array, int capacity, int* count) const
{
    if (!array || capacity < 0)
        return Result::ErrInvalidParam;
    return withObject(
        *this, [&](SoundEngine& e, SoundEngine::BankSlot& b) { return list(e, b.events, array, capacity, count); });
}

Result Bank::getBusCount(int* count) const
{
    if (!count)
        return Result::ErrInvalidParam;
    return withObject(
        *this, [&](SoundEngine& e, SoundEngine::BankSlot& b) { return list<Bus>(e, b.buses, nullptr, 0, count); });
}

Result Bank::getBusList(Bus* array, int capacity, int* count) const
{
    if (!array || capacity < 0)
        return Result::ErrInvalidParam;
    return withObject(
        *this, [&](SoundEngine& e, SoundEngine::BankSlot& b) { return list(e, b.buses, array, capacity, count); });
}

} // namespace snd
