#pragma once

// The player-status progress component; its character-suspicion table is process-wide.
class PlayerStatus
{
public:
    static void loadSuspicionTable();
    static void freeSuspicionTable();
    static bool isSuspicionTableLoaded();
};
