#pragma once
// What the player asks of the HUD widgets that do not exist yet, kept until they do: the
// capture cards, the lure counter and slot icons, and the tool-select sounds. The running game
// fills it through the player's HUD hooks; tests and the widgets to come read it.

#include <string>
#include <vector>

struct HudRequestRecord
{
    // The lure slots whose icons are kept; a higher index is refused.
    static constexpr int kMaxLureSlots = 64;

    struct CaptureCard
    {
        std::string definitionPath;
        int change = 0;
        int count = 0;
    };

    CaptureCard lastCaptureCard;
    int captureCards = 0;
    int lureCount = 0;
    // Texture names by lure slot ("" for a slot without an icon).
    std::vector<std::string> lureSlotIcons;
    // The last tool-select sound asked for (its tool kind, -1 putting away) and how many.
    int lastToolSelectSound = 0;
    int toolSelectSounds = 0;

    void setLureSlotIcon(int index, const char* texturePath);
    // Everything back to the state of a new game.
    void clear();
};

// The one record of the running game.
HudRequestRecord& hudRequestRecord();
