#pragma once
// Linking the object library game_counting_new replaces the program's operator new and
// delete with ones that count allocations per thread, so a benchmark or test can tell
// whether a piece of work allocated. Only programs that want counting link it.
#include <cstddef>

// Allocations made so far by the calling thread.
std::size_t countedAllocations();
