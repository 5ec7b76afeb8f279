#pragma once

#include <irrTypes.h>

class SceneObject;

// What a voice asks of the character that speaks it. The sound library sits below the
// characters, so a voice knows its speaker only through this; the character implements it.
class VoiceSpeaker
{
public:
    virtual ~VoiceSpeaker() = default;

    // The scene object that speaks (the character itself).
    virtual SceneObject* getVoiceSpeakerObject() = 0;

    // The talking counter: true raises it, false lowers it. A voice holds it up exactly while
    // it plays.
    virtual void addTalking(bool talking) = 0;
    virtual bool isTalking() const = 0;
    // The voice was switched on or off (it tells only changes, so every on is followed by one
    // off). The dialogue switches it on while its choice box waits for the player's pick.
    virtual void onVoiceEnabled(bool enabled) = 0;

    // A dialogue cue's emotion (only residents act on it).
    virtual void setEmotionAnimName(const irr::c8* name) = 0;
    // A dialogue cue's animation: the stopped-state animation, restarted when asked; a rate that
    // is not negative becomes the animation rate. False when the speaker has no such animation.
    virtual bool setVoiceAnimation(const irr::c8* name, bool restart, irr::f32 rate) = 0;
    // The current animation locks bones (the mouth then follows no voice).
    virtual bool hasLockedBones() const = 0;

    // A player takes its dialogue target as reference text, other characters as one object.
    virtual bool isVoicePlayer() const = 0;
    // The single target (none clears it).
    virtual void setVoiceTarget(SceneObject* target) = 0;
    // A player's target, as the text of an object reference.
    virtual void setVoiceTargetReference(const irr::c8* reference) = 0;
    // Where the speaker looks (none clears it; only residents act on it).
    virtual void setLookAtTarget(SceneObject* target) = 0;
};
