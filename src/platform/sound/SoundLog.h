#pragma once

#include <string>

namespace snd {

// Writes one line through the function set with setLogFunction.
void logLine(const std::string& line);

// Book-keeping behind memoryGetStats.
void memoryAdd(long long bytes);
void memoryRemove(long long bytes);

} // namespace snd
