#pragma once

// How the handle classes reach what they name. Every call on a handle takes the same steps:
// is the system still alive, does the slot still hold the object of that generation, and if
// not, ErrInvalidHandle. They live here once; each kind of handle only says how its object is
// found. Included by the layer's own sources, not by its callers.

#include <mutex>
#include <string>
#include <type_traits>

#include "platform/sound/SoundEngine.h"

namespace snd {

class CoreSystem;
class StudioSystem;

// What a handle of kind H names. `find` runs with the system locked and answers null when the
// handle no longer names a live object.
template <class H>
struct HandleKind;

// The system handles name the system itself; their slot and generation carry nothing.
struct WholeSystem
{
    static SoundEngine* find(SoundEngine& e, uint32_t, uint32_t) { return &e; }
};

template <auto Find>
struct SlotOf
{
    static auto find(SoundEngine& e, uint32_t index, uint32_t gen) { return (e.*Find)(index, gen); }
};

template <>
struct HandleKind<StudioSystem> : WholeSystem
{};
template <>
struct HandleKind<CoreSystem> : WholeSystem
{};
template <>
struct HandleKind<Bank> : SlotOf<&SoundEngine::bankOf>
{};
template <>
struct HandleKind<EventDescription> : SlotOf<&SoundEngine::descOf>
{};
template <>
struct HandleKind<EventInstance> : SlotOf<&SoundEngine::instanceOf>
{};
template <>
struct HandleKind<Bus> : SlotOf<&SoundEngine::busOf>
{};
template <>
struct HandleKind<VCA> : SlotOf<&SoundEngine::vcaOf>
{};
template <>
struct HandleKind<DSP> : SlotOf<&SoundEngine::dspOf>
{};
template <>
struct HandleKind<ChannelGroup> : SlotOf<&SoundEngine::groupOf>
{};

// Runs `fn(object)` or `fn(system, object)` with the system locked while `h` names a live
// object; otherwise answers ErrInvalidHandle and `fn` does not run.
template <class H, class Fn>
Result withObject(const H& h, Fn&& fn)
{
    std::shared_ptr<SoundEngine> e = SoundEngine::of(h);
    if (!e)
        return Result::ErrInvalidHandle;
    std::lock_guard<std::mutex> lock(e->m_mutex);
    auto* object = HandleKind<H>::find(*e, SoundEngine::indexOf(h), SoundEngine::generationOf(h));
    if (!object)
        return Result::ErrInvalidHandle;
    if constexpr (std::is_invocable_v<Fn&, SoundEngine&, decltype(*object)>)
        return fn(*e, *object);
    else
        return fn(*object);
}

template <class H>
bool isLive(const H& h)
{
    return withObject(h, [](auto&) { return Result::Ok; }) == Result::Ok;
}

// An engine operation on the object `h` names, given its slot and the object, under the lock.
template <class H, class Op, class... Args>
Result call(const H& h, Op op, Args&&... args)
{
    return withObject(h, [&](SoundEngine& e, auto& object) {
        return (e.*op)(SoundEngine::indexOf(h), object, std::forward<Args>(args)...);
    });
}

// An operation of the whole system, which takes the lock itself (loading a bank decodes
// without it, and reopening the output must not hold it).
template <class H, class Op, class... Args>
Result callSystem(const H& h, Op op, Args&&... args)
{
    std::shared_ptr<SoundEngine> e = SoundEngine::of(h);
    return e ? ((*e).*op)(std::forward<Args>(args)...) : Result::ErrInvalidHandle;
}

// A call that answers a handle clears it first, so that a failed call never leaves an old one.
template <class H>
void clearHandle(H* out)
{
    if (out)
        *out = H{};
}

// Copies a path for the getPath calls: `retrieved` is the size it needs with its terminator;
// a null buffer of size 0 only asks for that size.
Result copyPath(const std::string& text, char* out, int size, int* retrieved);

} // namespace snd
