#pragma once

#include <vector3d.h>

#include <functional>

// What the sound library asks of the libraries above it. The Game fills these at start-up and
// empties them at shutdown; each empty member answers the quiet default written beside it.
struct SoundServices
{
    // Camera 0's active camera: its absolute position and normalised look direction. False
    // (no camera) while empty.
    std::function<bool(irr::core::vector3df& position, irr::core::vector3df& forward)> camera;
    // The strongest occluder on the segment: 0 clear, 1 an "AudioOccluder", 2 a "SuperOccluder"
    // (occlusionLevelOf in AudioOcclusion.h rates the hits of an all-hits ray cast). 0 (no
    // occlusion) while empty.
    std::function<int(const irr::core::vector3df& from, const irr::core::vector3df& to)> occlusionRay;
    // The game world is not showing (pause or menu); false while empty.
    std::function<bool()> isGamePaused;
    // A level change is running; false while empty.
    std::function<bool()> isChangingLevel;
    // Both motor levels (0 to 1) for every input map of player 0; nothing while empty.
    std::function<void(float left, float right)> setRumbleLevels;
    // Player 0 rumbles both motors at strength (0 to 1) for that many seconds; nothing while empty.
    std::function<void(float strength, float seconds)> rumblePlayer;
    // The game is updating (window active, initialising, fading or the focus debug setting);
    // while empty, the opposite of the run state's paused flag.
    std::function<bool()> shouldUpdate;
};

SoundServices& soundServices();
