#pragma once

#include <irrString.h>
#include <irrTypes.h>

#include <cstring>

// Calls fn(first, length) with each name of a comma-separated list, the blanks around it
// removed and empty names skipped. Allocates nothing.
template <typename F>
void forEachListedName(const irr::core::stringc& list, F fn)
{
    const irr::c8* at = list.c_str();
    while (*at) {
        const irr::c8* end = std::strchr(at, ',');
        if (!end)
            end = at + std::strlen(at);
        const irr::c8* first = at;
        const irr::c8* last = end;
        while (first < last && (*first == ' ' || *first == '\t'))
            ++first;
        while (last > first && (last[-1] == ' ' || last[-1] == '\t'))
            --last;
        if (last > first)
            fn(first, static_cast<irr::u32>(last - first));
        at = *end ? end + 1 : end;
    }
}
