// The character's sounds: footsteps and landings on the ground's material, the sounds of the
// profile animation's frames, the profile's named sounds and voice lines.
#include "characters/CharacterObject.h"
#include "characters/CharacterProfile.h"
#include "core/Random.h"
#include "core/RunState.h"
#include "navigation/WaypointObject.h"
#include "scene/ClassObject.h"
#include "scene/SceneLog.h"
#include "sound/SoundManager.h"
#include "sound/SoundObject.h"
#include "sound/SoundServices.h"
#include "sound/SubtitleTable.h"

#include <IAnimatedMeshSceneNode.h>
#include <IAttributes.h>

#include <cmath>
#include <cstring>
#include <optional>

using namespace irr;

namespace {

// Surface one-shots wait for the level to settle: the first running ticks after a load are
// full of landings.
constexpr u32 SurfaceSoundTicks = 3;

// A uniform number in [0, 1): 23 random bits as the mantissa of a float in [1, 2), minus 1.
float randomUnit()
{
    const std::uint32_t bits = 0x3F800000u | (randomNext() & 0x7FFFFFu);
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof(value));
    return value - 1.0f;
}

// Frequentness below 0.99 plays only that share of the calls.
bool rollFrequentness(float frequentness) { return frequentness >= 0.99f || randomUnit() <= frequentness; }

bool isSustained(SoundManager& sound, snd::EventInstance instance)
{
    return !(sound.isEventOneShot(instance) && !sound.isEventLengthNegative(instance));
}

} // namespace

// ---- surface sounds -------------------------------------------------------------------------

void CharacterObject::playLandingSound()
{
    if (WaypointObject::getLevelTicks() < SurfaceSoundTicks)
        return;
    playSurfaceSound("Footsteps", m_footPosition, true);
}

void CharacterObject::playFootstepSound(s32 /*foot*/, const core::vector3df& position,
                                        const core::vector3df& /*groundNormal*/, bool /*force*/)
{
    if (WaypointObject::getLevelTicks() < SurfaceSoundTicks)
        return;
    const c8* name = "Footsteps";
    if (m_profile)
        if (const ProfileAnimation* animation = m_profile->findAnimation(m_currentAnimationName.c_str()))
            name = animation->footstepSound.c_str();
    playSurfaceSound(name, position, true);
}

snd::EventInstance CharacterObject::playSurfaceSound(const c8* soundName, const core::vector3df& position,
                                                     bool withMaterial)
{
    SoundManager* sound = SoundManager::getInstance();
    if (!sound || !m_profile || !isAnimateEnabled() || !runState().runtimeActive || !soundName || !*soundName)
        return {};
    const ProfileSound* entry = m_profile->findSound(soundName, getDefinitionPath().c_str());
    if (!entry || !rollFrequentness(entry->frequentness) || entry->path.empty())
        return {};
    snd::EventInstance instance = sound->createEventInstance(entry->path.c_str());
    if (!instance.isValid())
        return {};
    const bool sustained = isSustained(*sound, instance);
    if (!sustained) {
        const float maxDistance = sound->getEventMaxDistance(instance);
        if (WaypointObject::getLevelTicks() < SurfaceSoundTicks
            || (maxDistance != 0.0f && maxDistance < position.getDistanceFrom(sound->getListenerPosition()))) {
            sound->releaseEvent(instance);
            return {};
        }
    }
    SoundManager::setErrorContext(this);
    if (withMaterial)
        sound->setEventParameter(instance, "Material", static_cast<float>(getGroundMaterial()), true);
    const core::vector3df still;
    const core::vector3df forward = getForwardDirection();
    const core::vector3df up = m_controller ? getUpDirection() : core::vector3df(0.0f, 1.0f, 0.0f);
    sound->set3DAttributes(instance, &position, &still, &forward, &up);
    sound->setEventVolume(instance, entry->volume);
    sound->startEvent(instance);
    applySoundParameter(instance);
    if (sustained)
        keepSustainedSound(instance);
    sound->releaseEvent(instance);
    // Heard through a wall at the foot, the step is tested again from higher up.
    float occlusion = 0.0f;
    sound->computeSoundOcclusion(instance, position + up * 0.2f, occlusion);
    if (occlusion > 0.0f)
        sound->computeSoundOcclusion(instance, position + up * 3.0f, occlusion);
    sound->setEventParameter(instance, "Occlusion", occlusion, false);
    SoundManager::setErrorContext(nullptr);
    return instance;
}

// ---- frame sounds ----------------------------------------------------------------------------

void CharacterObject::playAnimationFrameSounds()
{
    if (!m_profile || !isAnimateEnabled())
        return;
    auto* node = dynamic_cast<scene::IAnimatedMeshSceneNode*>(getMeshNode());
    if (!node)
        return;
    const ProfileAnimation* animation = m_profile->findAnimation(m_currentAnimationName.c_str());
    if (!animation || animation->soundFrames.empty())
        return;
    SoundManager* sound = SoundManager::getInstance();
    if (!sound)
        return;
    const s32 c = static_cast<s32>(node->getFrameNr() + 0.5f);
    const s32 p = static_cast<s32>(std::floor(m_currentAnimationFrame + 0.5f));
    const bool sameFrame = m_walkCycleFrame == m_currentAnimationFrame;
    // Read only when a frame fires: a frame without sounds allocates nothing (the engine's
    // empty string allocates, so none is made before then).
    std::optional<core::stringc> definition;
    for (const auto& [name, frames] : animation->soundFrames) {
        for (std::size_t i = 0; i < frames.size(); ++i) {
            const s32 f = frames[i];
            if (!((p < f && f <= c) || (f <= c && p > c) || sameFrame))
                continue;
            if (!definition)
                definition = getDefinitionPath();
            const ProfileSound* entry = m_profile->findSound(name.c_str(), definition->c_str());
            if (!entry || !rollFrequentness(entry->frequentness))
                break;
            if (entry->path.empty())
                continue;
            snd::EventInstance instance = sound->createEventInstance(entry->path.c_str());
            if (!instance.isValid())
                continue;
            SoundManager::setErrorContext(this);
            const core::vector3df position = getAbsolutePosition();
            sound->set3DAttributes(instance, &position);
            sound->setEventVolume(instance, entry->volume);
            sound->startEvent(instance);
            applySoundParameter(instance);
            if (isSustained(*sound, instance))
                keepSustainedSound(instance);
            sound->releaseEvent(instance);
            const core::vector3df up = m_controller ? getUpDirection() : core::vector3df(0.0f, 1.0f, 0.0f);
            sound->updateEventOcclusion(instance, position + up * 0.2f);
            SoundManager::setErrorContext(nullptr);
        }
    }
}

void CharacterObject::keepSustainedSound(snd::EventInstance instance)
{
    SoundManager* sound = SoundManager::getInstance();
    if (!sound)
        return;
    // The same event started again replaces the one kept, and ended ones are forgotten.
    const std::string path = sound->getEventPath(instance);
    std::erase_if(m_sustainedSounds, [&](snd::EventInstance& kept) {
        if (!kept.isValid())
            return true;
        if (path.empty() || sound->getEventPath(kept).find(path) == std::string::npos)
            return false;
        sound->stopEvent(kept, false);
        return true;
    });
    m_sustainedSounds.push_back(instance);
}

void CharacterObject::stopSustainedSounds()
{
    if (SoundManager* sound = SoundManager::getInstance())
        for (snd::EventInstance& kept : m_sustainedSounds)
            if (kept.isValid())
                sound->stopEvent(kept, false);
    m_sustainedSounds.clear();
}

// ---- named sounds and voice lines ------------------------------------------------------------

void CharacterObject::playProfileSound(const c8* soundName, bool interrupt)
{
    if (!m_profile || !isTrulyVisible() || !soundName)
        return;
    const ProfileSound* entry = m_profile->findSound(soundName, getDefinitionPath().c_str());
    if (!entry || !rollFrequentness(entry->frequentness))
        return;
    if (!m_soundsDuringCutscene && soundServices().isChangingLevel && soundServices().isChangingLevel())
        return;
    auto* reaction = dynamic_cast<SoundObject*>(m_reactionSound.get());
    if (entry->path.empty() || !reaction)
        return;
    if (entry->queue)
        interrupt = interrupt && reaction->isPlaying();
    if (SoundManager* sound = SoundManager::getInstance();
        sound && !sound->isVoiceTrackPlaying(reaction->getVoiceoverTrack(), reaction))
        reaction->clearLinkedSounds();
    const bool voiceover = std::strstr(entry->path.c_str(), "/Voiceovers/") != nullptr;
    if (entry->subtitleID < 1 && !voiceover) {
        // A plain reaction plays on the track of the class the character belongs to.
        c8 track[16] = "";
        if (const ClassObject* owner = getEnclosingClassObject())
            std::snprintf(track, sizeof(track), "%d", owner->getID());
        reaction->setVoiceoverTrack(track);
        reaction->setCharacterVoice(false);
    } else {
        // A spoken one is the character's voice: its name is the track, so that a newer line
        // takes the track over from the one speaking.
        reaction->setVoiceoverTrack(getName());
        reaction->setSubtitleType(1);
        reaction->setCharacterVoice(true);
    }
    reaction->setSubtitleId(entry->subtitleID);
    reaction->setHasSubtitle(entry->subtitleID >= 1);
    reaction->setSubtitleFile(speakerFileOf(getName()).c_str());
    if (entry->path != reaction->getEventName())
        reaction->setEventName(entry->path.c_str());
    if (!reaction->isPlaying() || interrupt) {
        reaction->stop(true);
        reaction->setPosition(core::vector3df(0.0f, 0.2f, 0.0f));
        reaction->setVolume(entry->volume * 100.0f);
        reaction->play(0.0f, true);
    } else {
        reaction->setReplayPending(true);
    }
}

core::stringc CharacterObject::speakerFileOf(const c8* name)
{
    // The name comes from the level: one that could leave the subtitle folder names no file.
    const c8* text = name ? name : "";
    if (!*text || std::strpbrk(text, "/\\:") || std::strstr(text, "..")) {
        if (*text && !m_speakerNameWarned) {
            m_speakerNameWarned = true;
            const core::stringc line = core::stringc("Warning: character name \"") + text
                                       + "\" cannot name a subtitle file; its voice has no speaker file.";
            logWithObject(line.c_str(), this, true, ELL_WARNING);
        }
        return {};
    }
    core::stringc file = "Content/Language/English/Subtitles/";
    file += text;
    file += ".xml";
    return file;
}

void CharacterObject::playVoiceLine(const SubtitleEntry* entry)
{
    auto* voice = dynamic_cast<SoundObject*>(m_voiceSound.get());
    if (!voice || !entry)
        return;
    voice->stop(true);
    const bool subtitled = !entry->collection.empty();
    voice->setSubtitleId(subtitled ? entry->id : 0);
    voice->setVoiceoverTrack(getName());
    voice->applyDialogueLine(*entry);
    voice->queueSubtitles("", {});
    // A line of the level's own subtitle file is shown as the level's; any other as the
    // character's (the table's look-ups ask the same question of the voice).
    const SubtitleServices& subtitles = subtitleServices();
    const bool levelLine =
        subtitled && subtitles.getLevelSubtitlePath && subtitles.getLevelSubtitlePath() == entry->collection;
    voice->setSubtitleType(levelLine ? 0 : 1);
    core::vector3df kept;
    if (entry->useTriggerForPosition && soundServices().getDialogueKeptPosition
        && soundServices().getDialogueKeptPosition(kept))
        voice->setPositionOverride(kept);
    else
        voice->clearPositionOverride();
    voice->setEventName(entry->eventName.c_str());
    voice->setVolume(100.0f);
    voice->play(0.0f, true);
}

void CharacterObject::setPendingDialogue(const c8* collection, const std::vector<s32>& ids)
{
    if (auto* voice = dynamic_cast<SoundObject*>(m_voiceSound.get()))
        voice->queueSubtitles(collection, ids);
}

void CharacterObject::playDefinitionVoice(const c8* attributeName)
{
    io::IAttributes* definition = getDefinition();
    if (!definition || !attributeName || definition->findAttribute(attributeName) < 0 || isTalking())
        return;
    SubtitleEntry line;
    line.eventName = definition->getAttributeAsString(attributeName);
    // A missing event holds the track three seconds in all, as any missing line.
    line.duration = 2.0f;
    line.nextDialogueDelay = 1.0f;
    playVoiceLine(&line);
}

// ---- the speaker of voices -------------------------------------------------------------------

bool CharacterObject::setVoiceAnimation(const c8* name, bool restart, f32 rate)
{
    if (!setStateAnimation(1, name, restart))
        return false;
    // The cue's rate goes where the character's animation rate is set: the blend into clips.
    if (rate >= 0.0f)
        setAnimationRate(rate);
    return true;
}

void CharacterObject::setVoiceTarget(SceneObject* target)
{
    // The one target the dialogue gives; the selectors find others again at their next refresh.
    m_currentTargets.clear();
    m_acceptingCount = 0;
    if (target) {
        // Every current target has its accepting selector: a plain one, no offset or priority.
        m_currentTargets.emplace_back(target);
        if (m_acceptingSelectors.empty())
            m_acceptingSelectors.emplace_back();
        else
            m_acceptingSelectors[0] = TargetSelector();
        m_acceptingCount = 1;
    }
    m_bestTarget.set(target);
    m_targetsChanged = true;
}

void CharacterObject::playDefinitionSound(const c8* attributeName)
{
    io::IAttributes* definition = getDefinition();
    SoundManager* sound = SoundManager::getInstance();
    if (!definition || !sound || !attributeName)
        return;
    const core::stringc path = definition->getAttributeAsString(attributeName);
    if (path.empty())
        return;
    const core::vector3df position = getAbsolutePosition();
    snd::EventInstance instance = sound->playEvent(path.c_str(), &position);
    if (instance.isValid())
        applySoundParameter(instance);
}

void CharacterObject::applySoundParameter(snd::EventInstance instance)
{
    auto* reaction = dynamic_cast<SoundObject*>(m_reactionSound.get());
    SoundManager* sound = SoundManager::getInstance();
    if (!reaction || !sound || !instance.isValid() || reaction->getParameterName().empty())
        return;
    sound->setEventParameter(instance, reaction->getParameterName().c_str(), reaction->getVariableValue(), true);
}

bool CharacterObject::hasProfileSound(const c8* soundName)
{
    return m_profile && soundName && *soundName && m_profile->findSound(soundName, getDefinitionPath().c_str());
}

bool CharacterObject::groundTakesFootprints() const
{
    switch (getGroundMaterial()) {
    case 1: // Grass
    case 5: // Wood
    case 6: // Rock
    case 9: // Ice
        return false;
    default: return true;
    }
}

void CharacterObject::addTalking(bool talking)
{
    if (talking)
        ++m_isTalking;
    else if (m_isTalking > 0)
        --m_isTalking;
}
