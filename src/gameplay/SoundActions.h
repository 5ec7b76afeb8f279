#pragma once

#include "scene/SceneObjectHandle.h"
#include "triggers/Action.h"
#include "triggers/Expression.h"

#include <irrString.h>

#include <memory>
#include <vector>

class CharacterObject;
class SoundObject;

// "SoundAction".
enum SoundActionKind : irr::s32
{
    SA_PLAY = 0,
    SA_PLAY_EVENT,
    SA_PLAY_DIALOGUE,
    SA_PLAY_QUEST_DIALOGUE,
    SA_PLAY_CHAT_DIALOGUE,
    SA_STOP,
    SA_STOP_CONVERSATION,
    SA_STOP_ALL_CONVERSATIONS,
    SA_FADE_OUT,
    SA_PAUSE,
    SA_CHANGE_VARIABLE,
    SA_PLAY_CHARACTER,
    SA_RUMBLE_CONTROLLER,
};
extern const irr::c8* const soundActionLiterals[];
// "SoundMaterial" of the action: the physics sound materials and "Default" (from the surface).
constexpr irr::s32 kSoundMaterialFromSurface = 10;
// "MusicAction".
extern const irr::c8* const musicActionLiterals[];

// A gamepad rumble as a level describes it: strengths at the start and the end, seconds, and
// the curve between them ("EaseCurve" the shape, "EaseType" the end eased).
struct RumbleSettings
{
    irr::f32 leftStart = 0.f, leftEnd = 0.f;
    irr::f32 rightStart = 0.f, rightEnd = 0.f;
    irr::f32 duration = 0.f;
    irr::f32 delay = 0.f;
    irr::s32 easeCurve = 7; // Linear
    irr::s32 easeType = 0;
    bool preview = false;
};

// "Play Sound": the level script's entry to sound. Plays, stops, pauses and fades the sound
// objects that "ObjectIDs" names (a character stands for its voice), plays events at a place
// with the ground material and occlusion filled in, starts dialogue lines, sets event
// parameters, plays character sounds and rumbles player 0's gamepad. With
// "PauseTriggerWhilePlaying" on a conditional trigger it holds the trigger's timers while a
// target plays.
class PlaySoundAction : public Action
{
public:
    ACTION_TYPE(PlaySoundAction);
    ~PlaySoundAction() override;

    void update() override;
    void execute(TriggerEventInfo& event) override;
    void reverse(TriggerEventInfo& event) override;
    void cancel() override;
    void abandon() override;
    irr::core::stringc getLabel() const override;
    bool logsItself() const override { return true; }

    // The line the action speaks, for the dialogue's choice box: for Play, that of the first
    // sound object it names; otherwise its own.
    irr::s32 getSubtitleId();
    irr::core::stringc getSubtitleSource();

    irr::s32 getSoundAction() const { return m_soundAction; }
    irr::s32 getCurrentMaterial() const { return m_currentMaterial; }
    bool isPausingTrigger() const { return m_pausingTrigger; }
    const RumbleSettings* getRumble() const { return m_rumble.get(); }
    irr::f32 getFadeInDuration() const { return m_fadeInDuration; }
    irr::f32 getFadeOutDuration() const { return m_fadeOutDuration; }
    irr::f32 getParameterValue() const { return m_parameterValue; }
    const irr::core::stringc& getSubtitleText() const { return m_subtitleText; }

private:
    void runOnce(const TriggerEventInfo& event, SoundObject* sound, CharacterObject* character);
    irr::s32 detectSurfaceMaterial(const TriggerEventInfo& event) const;
    void playEvent(const TriggerEventInfo& event);
    void playDialogue();
    void playCharacterDialogue();
    void stopAllConversations();
    void runRumble();
    // The matches of the expression for the owner, kept by handle.
    void collectOwnerMatches();
    void keepMatches();
    SoundObject* firstTargetSound();
    void releasePause();
    void readFloat(irr::io::IAttributes* in, const irr::c8* name, irr::f32& field, bool always);

    irr::core::stringc m_subtitleText;
    irr::s32 m_subtitleId = 0;
    irr::s32 m_soundAction = SA_PLAY;
    irr::core::stringc m_eventText;
    irr::f32 m_parameterValue = 0.f;
    irr::f32 m_fadeInDuration = 0.f;
    irr::f32 m_fadeOutDuration = 1.f;
    bool m_pauseTriggerWhilePlaying = false;
    bool m_pausingTrigger = false;
    bool m_playerChoiceOnly = false;
    bool m_parameterSetContinuous = false;
    irr::s32 m_soundMaterial = 0;
    irr::s32 m_currentMaterial = 0;
    irr::u32 m_lastMaterialChange = 0;
    bool m_materialChanged = false;
    // Mutable: the label collects the matches too.
    mutable Expression m_targetExpression;
    std::unique_ptr<RumbleSettings> m_rumble;
    // The matches of the last firing (for reverse, cancel and the pause walk), and the trigger
    // whose timers this action holds.
    std::vector<SceneObjectHandle> m_matches;
    irr::u32 m_matchCount = 0;
    SceneObjectHandle m_pausedTrigger;
    irr::core::stringc m_filter;
};

// "Change Music": sets the background music (once, or as the music that stays) or a music
// parameter.
class ChangeMusicAction : public Action
{
public:
    ACTION_TYPE(ChangeMusicAction);

    void execute(TriggerEventInfo& event) override;
    bool logsItself() const override { return true; }

    irr::s32 getMusicAction() const { return m_musicAction; }
    bool isOneShot() const { return m_isOneShot; }
    irr::f32 getTransitionTime() const { return m_transitionTime; }

private:
    irr::s32 m_musicAction = 0;
    irr::core::stringc m_musicEventName;
    irr::core::stringc m_musicParameterName;
    irr::f32 m_musicParameterValue = 0.f;
    irr::f32 m_transitionTime = 0.f;
    bool m_isOneShot = false;
};

// The actions that play sounds, dialogue and music.
void registerSoundActions();

// Writes "SubtitleID": an int, or for the editor (with a subtitle path of two characters or
// more that holds at least one line) a choice over that file's line labels.
void writeSubtitleIdAttribute(irr::io::IAttributes* out, const irr::core::stringc& subtitlePath, irr::s32 subtitleId,
                              bool forEditor);
// "SubtitleID" as read back: the id a label starts with when the attribute is a choice (its
// int would be the place in the list), else the int; a negative id becomes 0.
irr::s32 readSubtitleIdAttribute(irr::io::IAttributes* in);
