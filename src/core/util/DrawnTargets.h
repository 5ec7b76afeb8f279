#pragma once

// Render targets whose picture a mesh samples smaller than it was drawn (the journal's pages):
// the side that draws into a target marks each drawing, and the side that samples it makes
// the target's smaller levels again once per drawing, the first time it samples it after.
// Keyed by the texture's address; holds the few targets drawn last and never allocates.

namespace DrawnTargets {

// The target was drawn into: its smaller levels are out of date.
void markDrawn(const void* texture);
// Forgets the target (a new one may take the address of one removed).
void forget(const void* texture);
// Whether the target was ever marked drawn (and not forgotten since).
bool isDrawn(const void* texture);
// True once after each drawing of the target: the caller makes its smaller levels now.
bool takeStale(const void* texture);

} // namespace DrawnTargets
