/*
 * Holds the installed applier in an atomic pointer, null until one is set.
 */
#include "core/platform/AchievementSync.h"

#include <atomic>

namespace {
std::atomic<AchievementStateApplier> installedApplier{nullptr};
}

void setAchievementStateApplier(AchievementStateApplier applier) { installedApplier = applier; }

AchievementStateApplier getAchievementStateApplier() { return installedApplier.load(); }
