#pragma once

#include <irrString.h>
#include <irrTypes.h>

#include <array>
#include <vector>

// One timed action of a spoken line: when the voice's timeline reaches `time` seconds, the
// character called `target` gets `value` (an emotion, an animation for its stopped state, a
// target, a look-at target, or, with an empty target, a trigger reference to run).
struct DialogueSetting
{
    irr::core::stringc target;
    irr::core::stringc value;
    irr::f32 time = 0.f;
    // The animation's rate; negative leaves the rate alone.
    irr::f32 parameter = -1.f;
    // Set once the action has run (a voice's own copy; the subtitle table's stay 0).
    irr::u32 applied = 0;
};

using DialogueCueList = std::vector<DialogueSetting>;

// The five setting lists of a line, applied in this order.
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

// One line of a subtitle file, as the subtitle table holds it. A new entry has every text and
// list empty, every flag false and every number 0; the file reader sets the defaults
// (duration 1.0, nextDialogueDelay 0.3, focusTarget, the grey colour).
struct SubtitleEntry
{
    static constexpr irr::u32 kGrey = 0xff808080;

    irr::core::stringw text, character, speakerText, option0, option1, option2, option3, option4;
    // The collection: the subtitle file's path exactly as the file list names it.
    irr::core::stringc collection;
    irr::core::stringc eventName, faceSpeaker, turnToCharacter, lookAtCharacter, focusTargets, stoppedAnimation,
        emotionStart, emotionEnd;
    bool hasEmotionStart = false, hasEmotionEnd = false;
    irr::core::stringc nextTriggerID, hideOnQuestConditionMet, unHideOnQuestConditionMet,
        allowUnHideOnQuestConditionMet, setQuestRequirement, quest, questState, questStage, chat, chatState,
        chatStage, style;
    irr::f32 duration = 0.f;
    irr::u32 colour = 0;
    irr::s32 id = 0;
    std::vector<irr::s32> nextIds;
    irr::f32 nextDialogueDelay = 0.f;
    irr::s32 indent = 0;
    bool enableControls = false, allowBack = false, isBack = false, freeLine = false, focusTarget = false,
         useTriggerForPosition = false, isEat = false;
    std::vector<irr::s32> hideBeforeShow, afterSelectionHide, afterSelectionUnhide, hideIfRead, clearRead;
    bool hiddenByDefault = false, hidden = false, unskippable = false, isJump = false;
    // setEmotion, setAnimation, setTarget, setLookAt, setTrigger (DialogueCueKind order).
    DialogueCueLists settings;

    // A choice line offers options (option0 is not empty).
    bool isChoiceLine() const { return !option0.empty(); }
    // The line's character as 8-bit text (UTF-8).
    irr::core::stringc characterName() const;
};

// Next-id items that stand for the speaker's quest and chat dialogue.
constexpr irr::s32 kNextIdQuest = -404;
constexpr irr::s32 kNextIdChat = -405;
