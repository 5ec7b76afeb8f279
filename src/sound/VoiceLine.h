#pragma once

#include <irrString.h>
#include <irrTypes.h>

#include "sound/SubtitleEntry.h"

#include <vector>

// One line of a conversation as the dialogue display and the characters hand it to a voice.
struct VoiceLine
{
    // The subtitle file the line comes from (empty: the line has no subtitle), and its id there.
    irr::core::stringc subtitleKey;
    irr::s32 id = 0;
    // The character the line is written for, and its text.
    irr::core::stringc characterName;
    irr::core::stringc text;
    // Seconds between this line's end and the next one's start; negative overlaps them.
    irr::f32 timing = 1.f;
    DialogueCueLists cues;
    // Spoken from the dialogue screen's kept position instead of the speaker's.
    bool positional = false;
    bool hasText = true;
    // The line lets the player move while it is shown, so a conversation never waits on it.
    bool enableControls = false;
    irr::core::stringc eventPath;
};
