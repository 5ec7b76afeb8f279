#pragma once

// Uniform random permutations (Fisher-Yates) drawn from the process's one generator.

#include "core/Random.h"

#include <irrArray.h>
#include <irrString.h>

#include <cstddef>
#include <utility>

template <typename T>
void shuffleItems(T* items, std::size_t count)
{
    for (std::size_t i = count; i > 1; --i) {
        const auto j = static_cast<std::size_t>(randomIntBetween(0, static_cast<int>(i) - 1));
        std::swap(items[i - 1], items[j]);
    }
}

inline void shuffleStringArray(irr::core::array<irr::core::stringc>& items)
{
    if (!items.empty())
        shuffleItems(items.pointer(), items.size());
}

// Reorders slot numbers (or any 32-bit values) in place, every order equally likely.
inline void shufflePermutation(irr::core::array<irr::s32>& items)
{
    if (!items.empty())
        shuffleItems(items.pointer(), items.size());
}
