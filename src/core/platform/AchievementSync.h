#pragma once

// How a platform copies its achievement states into the game's Challenges, which live above
// core: the library that owns Challenges installs the function that changes one entry.

class Challenges;

// Sets the entry of id unlocked (when unlocked is true; an unlocked entry stays unlocked) and
// its hidden flag; false when challenges has no entry of that id.
using AchievementStateApplier = bool (*)(Challenges* challenges, const char* id, bool unlocked, bool hidden);

void setAchievementStateApplier(AchievementStateApplier applier);
AchievementStateApplier getAchievementStateApplier();
