#pragma once

// Replaces the program's operator new and delete with ones that count the allocations of each
// thread (a per-thread count adds no locked instruction to every allocation). A benchmark lists
// CountingAllocator.cpp among its sources and reads the count around the work it measures.

#include <cstddef>

// The allocations the calling thread has made so far.
std::size_t allocationCount();
