/*
 * Routes operator new and delete through malloc and free, counting on the way in; frees leave the
 * count alone, so it tells allocations made, not blocks still live.
 */
#include "CountingAllocator.h"

#include <cstdlib>
#include <new>

namespace {

thread_local std::size_t allocations = 0;

void* countedAllocation(std::size_t size)
{
    // Counted before malloc runs, so a failed attempt counts too.
    ++allocations;
    // malloc(0) may return null, which operator new below would take for exhaustion and throw; a
    // size of 0 therefore asks for 1 byte.
    return std::malloc(size ? size : 1);
}

} // namespace

std::size_t allocationCount() { return allocations; }

// Every allocation of the program (the engine's included) passes through these.
void* operator new(std::size_t size)
{
    if (void* p = countedAllocation(size))
        return p;
    throw std::bad_alloc();
}
// Forwards to the single-object form, so an array counts once, whatever its length.
void* operator new[](std::size_t size) { return operator new(size); }
// Hands malloc's null straight to the caller instead of throwing.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return countedAllocation(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return countedAllocation(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
// The size goes unused, since free needs just the pointer.
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
