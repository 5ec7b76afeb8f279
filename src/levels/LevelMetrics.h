#pragma once

// The movement and grab counters of the log's per-level report.
struct LevelStatistics
{
    void reset() { *this = LevelStatistics(); }

    int jumps = 0;
    int grabs = 0;
    int throws = 0;
    float distanceWalked = 0.0f;
};

// The play metrics of the current level.
struct LevelMetricsTag
{
    void resetLevel()
    {
        caughtCount = 0;
        finalDamage = 0.0f;
        totalLevelTime = 0.0f;
    }

    int caughtCount = 0;
    float finalDamage = 0.0f;
    float totalLevelTime = 0.0f; // seconds
    LevelStatistics statistics;
};
