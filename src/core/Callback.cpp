/*
 * Copies, moves, compares and frees type-erased targets, which live either in the Callback's own
 * buffer or in a heap block. allocateFor chooses the place, and reset tells the two apart by
 * address.
 */
#include "core/Callback.h"

#include <cstdlib>
#include <stdexcept>

CallbackBase::CallbackBase(const CallbackBase& other)
{
    if (other.m_target)
        m_target = other.m_target->cloneInto(*this);
}

CallbackBase& CallbackBase::operator=(const CallbackBase& other)
{
    if (this != &other) {
        reset();
        if (other.m_target)
            m_target = other.m_target->cloneInto(*this);
    }
    return *this;
}

CallbackBase& CallbackBase::operator=(CallbackBase&& other) noexcept
{
    if (this != &other)
        moveFrom(other);
    return *this;
}

void CallbackBase::moveFrom(CallbackBase& other) noexcept
{
    if (this == &other)
        return;
    reset();
    if (!other.m_target)
        return;
    if (other.isLocal()) {
        // A local target cannot change address by pointer hand-over: copy it across.
        m_target = other.m_target->cloneInto(*this);
        other.reset();
    } else {
        m_target = other.m_target;
        other.m_target = nullptr;
    }
}

void CallbackBase::reset() noexcept
{
    if (!m_target)
        return;
    // Asked before m_target is cleared, since isLocal reads it; afterwards it would answer false
    // and the inline buffer would be passed to operator delete.
    const bool local = isLocal();
    CallbackTarget* target = m_target;
    m_target = nullptr;
    target->destroy();
    if (!local)
        ::operator delete(static_cast<void*>(target));
}

void* CallbackBase::allocateFor(std::size_t size, std::size_t align)
{
    // With 8-byte pointers and 16-byte member pointers LocalSize is 32: a 32-byte target stays
    // inline, a 40-byte one goes to the heap.
    if (size <= LocalSize && align <= 8)
        return m_local;
    return ::operator new(size);
}

bool CallbackBase::operator==(const CallbackBase& other) const
{
    if (!m_target || !other.m_target)
        return m_target == other.m_target;
    // equals casts its argument to its own type unchecked, so the kinds must match first.
    if (typeid(*m_target) != typeid(*other.m_target))
        return false;
    return m_target->equals(*other.m_target);
}

void CallbackBase::throwUninitialized() { throw std::runtime_error("Invoking uninitialized callback."); }
