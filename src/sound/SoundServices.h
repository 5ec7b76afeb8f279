#pragma once

#include <irrString.h>
#include <vector3d.h>

#include <functional>

namespace irr::scene {
class ISceneNode;
}
class SoundObject;
class VoiceSpeaker;
struct SubtitleEntry;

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

    // ---- voices
    // The level's character carrying that name, as a speaker; null while empty.
    std::function<VoiceSpeaker*(const irr::c8* name)> findCharacterByName;
    // Resolves the reference relative to the context to a trigger and runs it under the
    // triggers' depth guard; false when it names no trigger (and while empty).
    std::function<bool(irr::scene::ISceneNode* context, const irr::c8* reference)> runTrigger;
    // Player 0 exists; false while empty (every voice is then within earshot).
    std::function<bool()> hasPlayer;
    // The developer's time-scale override is on (voices fast-forward); false while empty.
    std::function<bool()> isTimeScaleOverride;
    // A menu covers the game; false while empty.
    std::function<bool()> isMenuCovering;

    // ---- the dialogue screen (the lines themselves come from the subtitle table)
    // Starts the subtitle line id of the voice, heard or not; nothing while empty.
    std::function<void(SoundObject* voice, irr::s32 id, bool audible)> startDialogueLine;
    // Ends the shown line; nothing while empty.
    std::function<void()> endDialogueLine;
    // The id of the line on show (0 for none); 0 while empty.
    std::function<irr::s32()> getShownLineId;
    // The collection of the line on show; empty while empty.
    std::function<irr::core::stringc()> getCurrentSubtitleFile;
    // The entry's character speaks it (the screen finds the character by the entry's name); the
    // position object places a line that uses the trigger for its position. Nothing while empty.
    std::function<void(const SubtitleEntry* entry, irr::scene::ISceneNode* positionObject)> startLineOnSpeaker;
    // The "Game_DialogueText" setting; 0 while empty.
    std::function<int()> getDialogueTextSetting;
    // The position the dialogue screen keeps for positional lines; false (none) while empty.
    std::function<bool(irr::core::vector3df& position)> getDialogueKeptPosition;
    // The open choice box offers an option of the line id of the collection; false (no box)
    // while empty.
    std::function<bool(const irr::c8* collection, irr::s32 id)> hasChoiceFor;
    // Marks that option of the open choice box used (the box takes it out); nothing while empty.
    std::function<void(const irr::c8* collection, irr::s32 id, irr::s32 optionIndex)> markOptionUsed;
    // The line is on show or queued on the screen; false while empty.
    std::function<bool(const irr::c8* collection, irr::s32 id)> isLineActive;
};

SoundServices& soundServices();
