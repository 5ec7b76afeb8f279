#pragma once

#include <irrString.h>
#include <irrTypes.h>

#include <array>
#include <vector>

// One cue of a dialogue line: at `time` seconds into the line, the character called `name`
// gets `value` (an emotion, an animation, a target, a look-at target, or a trigger to run).
struct DialogueSetting
{
    irr::core::stringc name;
    irr::core::stringc value;
    irr::f32 time = 0.f;
    // The animation rate of an animation cue; negative leaves the rate alone.
    irr::f32 rate = -1.f;
    bool fired = false;
};

using DialogueCueList = std::vector<DialogueSetting>;

// The five cue lists of a line, fired in this order.
enum DialogueCueKind : irr::u32
{
    DCK_EMOTION = 0,
    DCK_ANIMATION,
    DCK_TARGET,
    DCK_LOOK_AT,
    DCK_TRIGGER,
    DCK_COUNT
};
// "setEmotion", "setAnimation", "setTarget", "setLookAt", "setTrigger".
extern const irr::c8* const dialogueCueNames[DCK_COUNT];

using DialogueCueLists = std::array<DialogueCueList, DCK_COUNT>;

// One line of a conversation as the dialogue display and the characters hand it to a voice.
struct DialogueLine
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
