#pragma once

// What the characters ask of the game above them: the input of the player who walks and the
// developer's slow-clock key. app fills the hooks at start-up and empties them at shutdown; an
// empty hook answers with the neutral value named next to it.

#include <irrTypes.h>
#include <vector3d.h>

#include <functional>

struct CharacterServices
{
    // The value of an action of player 0's action map, the map the walk input reads (empty: 0).
    std::function<irr::f32(irr::s32 action)> playerActionValue;
    // The developer holds the key that slows the characters' clock and freezes their state
    // clocks (empty: never). Only in developer mode.
    std::function<bool()> slowClockKeyHeld;
    // Player 0's current camera: its flat forward direction and whether it looks in first
    // person (empty, or false: no current camera).
    std::function<bool(irr::core::vector3df& flatForward, bool& firstPerson)> playerCamera;
    // A screen transition or the level fade runs (empty: never).
    std::function<bool()> transitionRunning;
};

// The one set of hooks of the program.
CharacterServices& characterServices();
