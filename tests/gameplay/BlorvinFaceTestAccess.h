/*
 * Gives the tests direct hold of a resident's face and gaze state. Most functions return a
 * reference to the live field, so a test can plant a timer, weight or direction, run one update
 * and read back what it left. The pose flag and the two character handles can only be read. The
 * joint lookups and the jaw step go through the resident's own methods, so the tests run the same
 * code as the game.
 */
#pragma once
// The gaze and face tests' view of a resident's face state.

#include "gameplay/BlorvinObject.h"

// The references point into the resident itself and must not be used after it is gone.
struct BlorvinFaceTestAccess
{
    static irr::s32& frameHooks(BlorvinObject& r) { return r.m_frameHookCount; }
    static irr::f32& blinkTimer(BlorvinObject& r) { return r.m_blinkTimer; }
    static irr::f32& blinkInterval(BlorvinObject& r) { return r.m_blinkInterval; }
    static irr::f32& jawWeight(BlorvinObject& r) { return r.m_jawWeight; }
    static irr::f32& jawOpenness(BlorvinObject& r) { return r.m_jawOpenness; }
    static irr::f32& jawTarget(BlorvinObject& r) { return r.m_jawTarget; }
    static irr::f32& jawHold(BlorvinObject& r) { return r.m_jawHold; }
    static FloatTween& emotionTween(BlorvinObject& r) { return r.m_emotionTween; }
    static irr::f32& lookHoldTimer(BlorvinObject& r) { return r.m_lookHoldTimer; }
    static irr::f32& glanceTimer(BlorvinObject& r) { return r.m_glanceTimer; }
    static irr::f32& glanceTime(BlorvinObject& r) { return r.m_glanceTime; }
    static irr::s32& glanceDirection(BlorvinObject& r) { return r.m_glanceDirection; }
    static irr::core::vector3df& glanceBase(BlorvinObject& r) { return r.m_glanceBase; }
    static irr::core::vector3df& headForward(BlorvinObject& r) { return r.m_headForward; }
    static irr::core::vector3df& headUp(BlorvinObject& r) { return r.m_headUp; }
    static bool& sleeping(BlorvinObject& r) { return r.m_sleeping; }
    static bool& reactionDone(BlorvinObject& r) { return r.m_reactionDone; }
    static SceneObject* heldTarget(BlorvinObject& r) { return r.m_heldLookTarget.get(); }
    static SceneObject* talkingCharacter(BlorvinObject& r) { return r.m_talkingCharacter.get(); }
    static irr::f32& stickerValue(BlorvinObject& r) { return r.m_stickerValue; }
    static bool poseCaptured(BlorvinObject& r) { return r.m_poseCaptured; }
    static void stepJaw(BlorvinObject& r, bool speaking, bool pastOpening, irr::f32 level, irr::f32 dt)
    {
        // The jaw step takes two time values, and the tests give the same one for both, so a
        // difference between them is not covered here.
        r.stepJaw(speaking, pastOpening, level, dt, dt);
    }
    static irr::scene::IBoneSceneNode* upperJaw(BlorvinObject& r) { return r.upperJawJointNode(); }
    static irr::scene::IBoneSceneNode* spine(BlorvinObject& r) { return r.spineJointNode(); }
};
