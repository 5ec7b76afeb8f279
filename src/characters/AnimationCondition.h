#pragma once

#include "scene/SceneObjectHandle.h"
#include "triggers/Condition.h"
#include "triggers/Expression.h"

#include <irrArray.h>
#include <irrString.h>

class CharacterObject;

// "On Animation": met on the update in which a character's animation reaches one of the listed
// frames (counted from the start of a profile animation, or absolute mesh frames).
class AnimationCondition : public Condition
{
public:
    CONDITION_TYPE(AnimationCondition);

    void update() override;

    CharacterObject* getAnimatedCharacter() const;
    irr::s32 getFrameOffsetStart() const { return m_frameOffsetStart; }

private:
    // The first object the ids name, when it is a character.
    void resolveCharacter();

    Expression m_animatedIds;
    SceneObjectHandle m_animatedCharacter;
    irr::core::stringc m_animationName;
    irr::core::stringc m_animationFrames;
    // The start and end frame of the animation in the character's profile; (0, 0) while not
    // looked up.
    irr::s32 m_frameOffsetStart = 0;
    irr::s32 m_frameOffsetEnd = 0;
    irr::core::array<int> m_frames;
    bool m_useCharacterProfile = false;
};

// Enters the animation condition into the condition factory.
void registerAnimationCondition();
