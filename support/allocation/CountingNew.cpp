#include "CountingNew.h"

#include <cstdlib>
#include <new>

#if defined(__SANITIZE_THREAD__)
#define GAME_COUNTING_NEW 0
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define GAME_COUNTING_NEW 0
#endif
#endif
#ifndef GAME_COUNTING_NEW
#define GAME_COUNTING_NEW 1
#endif

#if GAME_COUNTING_NEW

namespace {

// Per thread, so that counting adds no locked instruction to every allocation: the
// counted work runs on the thread that reads the count.
thread_local std::size_t allocations = 0;
thread_local std::size_t largest = 0;

void* countedAllocation(std::size_t size)
{
    ++allocations;
    if (size > largest)
        largest = size;
    return std::malloc(size ? size : 1);
}

} // namespace

std::size_t countedAllocations() { return allocations; }
std::size_t largestAllocation() { return largest; }
void resetLargestAllocation() { largest = 0; }
bool allocationCountingAvailable() { return true; }

// Every allocation of the program (the engine's included) passes through these.
void* operator new(std::size_t size)
{
    if (void* p = countedAllocation(size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return countedAllocation(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return countedAllocation(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

#else

// ThreadSanitizer's runtime defines operator new and delete itself; a second definition does
// not link.
std::size_t countedAllocations() { return 0; }
std::size_t largestAllocation() { return 0; }
void resetLargestAllocation() {}
bool allocationCountingAvailable() { return false; }

#endif
