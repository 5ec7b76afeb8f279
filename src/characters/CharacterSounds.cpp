// The character's sounds: footsteps and landings on the ground's material, the sounds of the
// profile animation's frames, the profile's named sounds and voice lines.
#include "characters/CharacterObject.h"

using namespace irr;

void CharacterObject::playLandingSound() { playSurfaceSound("Footsteps", m_footPosition, true); }

snd::EventInstance CharacterObject::playSurfaceSound(const c8* /*soundName*/, const core::vector3df& /*position*/,
                                                     bool /*withMaterial*/)
{
    return {};
}

void CharacterObject::playFootstepSound(s32 /*foot*/, const core::vector3df& /*position*/,
                                        const core::vector3df& /*groundNormal*/, bool /*force*/)
{}

void CharacterObject::playAnimationFrameSounds() {}

void CharacterObject::playProfileSound(const c8* /*soundName*/, bool /*interrupt*/) {}

void CharacterObject::playDefinitionSound(const c8* /*attributeName*/) {}

void CharacterObject::playDefinitionVoice(const c8* /*attributeName*/) {}

void CharacterObject::applySoundParameter(snd::EventInstance /*instance*/) {}

bool CharacterObject::hasProfileSound(const c8* /*soundName*/) { return false; }

bool CharacterObject::groundTakesFootprints() const
{
    switch (getGroundMaterial()) {
    case 1: // Grass
    case 5: // Wood
    case 6: // Rock
    case 9: // Ice
        return false;
    default:
        return true;
    }
}

void CharacterObject::addTalking(bool talking)
{
    if (talking)
        ++m_isTalking;
    else if (m_isTalking > 0)
        --m_isTalking;
}

void CharacterObject::keepSustainedSound(snd::EventInstance instance) { m_sustainedSounds.push_back(instance); }

void CharacterObject::stopSustainedSounds() { m_sustainedSounds.clear(); }
