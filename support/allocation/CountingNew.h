#pragma once
// Linking the object library game_counting_new replaces the program's operator new and
// delete with ones that count allocations per thread, so a benchmark or test can tell
// whether a piece of work allocated. Only programs that want counting link it.
//
// Under ThreadSanitizer the sanitizer's runtime owns operator new: nothing is replaced, the
// count stays 0 and allocationCountingAvailable() says so.
#include <cstddef>

// Allocations made so far by the calling thread.
std::size_t countedAllocations();

// The largest single allocation the calling thread made since it last called
// resetLargestAllocation (0 where this build cannot count).
std::size_t largestAllocation();
void resetLargestAllocation();

// Whether countedAllocations() counts in this build.
bool allocationCountingAvailable();

// For a test that checks what a piece of work allocates: ends it as skipped, with the reason,
// where this build cannot count.
#define SKIP_WITHOUT_ALLOCATION_COUNTING()                                                                 \
    if (!allocationCountingAvailable())                                                                    \
    GTEST_SKIP() << "allocations are not counted in this build (the sanitizer's runtime owns operator new)"
