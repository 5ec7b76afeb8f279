#pragma once
// What the player asks of the HUD, kept until the HUD exists to take it: the crosshair wanted
// this frame, the cards and counters announced, the lure counter and slot icons. The running
// game fills it through the player's HUD hooks; tests and the HUD to come read it.

#include "core/Event.h"

#include <irrTypes.h>

#include <memory>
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
    struct PickupCounter
    {
        std::string iconPath;
        std::wstring text;
        irr::u32 color = 0;
        int oldCount = 0;
        int newCount = 0;
        int maxCount = 0;
    };

    // This frame's crosshair: the highest kind asked for, except that kind 7 gives way to any
    // kind above 2; -1 asks for nothing. 0 when nothing was asked.
    int cursorKind = 0;
    // The texture that replaces the crosshair image this frame ("" for none).
    std::string cursorTarget;
    CaptureCard lastCaptureCard;
    int captureCards = 0;
    PickupCounter lastPickupCounter;
    int pickupCounters = 0;
    int lureCount = 0;
    // Texture names by lure slot ("" for a slot without an icon).
    std::vector<std::string> lureSlotIcons;
    // The interaction prompt: resident name, kind, normal button texts, shown and allowed.
    std::wstring instructionName;
    int instructionKind = 0;
    bool instructionNormal = true;
    bool promptShown = true;
    bool promptAllowed = true;
    // The held tool's icon beside the crosshair ("" for none).
    std::string crosshairToolIcon;
    // The exit's target level name.
    std::wstring promptText;
    // The last tool-select sound asked for (its tool kind, -1 putting away) and how many.
    int lastToolSelectSound = 0;
    int toolSelectSounds = 0;

    void requestCursor(int kind);
    void setLureSlotIcon(int index, const char* texturePath);
    // A new frame: the crosshair requests start again.
    void beginFrame();
    // Everything back to the state of a new game.
    void clear();

    // The frame handler, on the run state's tick while the game runs.
    std::unique_ptr<OwnerLinkList> frameLinks;
};

// The one record of the running game.
HudRequestRecord& hudRequestRecord();
