#pragma once

#include <map>

// One rule of the character suspicion table.
struct CharacterSuspicionRule
{
    int characterType = -1;
    int suspicionType = -1;
    float amount = 0.0f;
    float speedThreshold = 0.0f;
    float repeatInterval = 0.0f;
};

// Two levels of the player's state on a scale of 0 to 100: the first at 100 restarts the level
// from its checkpoint, the second at 100 or above holds back checkpoint saves. The character
// suspicion table beside it is process-wide, read once at start-up.
class PlayerStatus
{
public:
    static constexpr const char* kConfigPath = "Content/Config/PlayerStatus.xml";

    void reset();
    // Clamps both levels into 0..100.
    void update();

    float primaryLevel = 0.0f;
    float secondaryLevel = 0.0f;

    // 0 after reading the file, -1 when it cannot be opened (the table stays empty).
    static int loadSuspicionTable(const char* path = kConfigPath);
    static void freeSuspicionTable();
    static bool isSuspicionTableLoaded();
    // Null when the pair has no rule.
    static const CharacterSuspicionRule* findRule(int characterType, int suspicionType);
    static const std::map<int, std::map<int, CharacterSuspicionRule>>& getSuspicionTable();
};
