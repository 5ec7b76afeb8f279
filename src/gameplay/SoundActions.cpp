/*
 * Runs, saves and loads the trigger actions for sounds, dialogue, music and rumble. A firing
 * enters at execute(), which keeps its targets as handles and calls runOnce() per target, or once
 * for actions that need none. runOnce() settles the material and then switches on m_soundAction.
 * reverse(), cancel() and update() work from the kept handles, not from a new search. The actions
 * share m_eventText (event, parameter or character sound name, or track filter) and m_subtitleText
 * (subtitle file, character name or variable ID), so m_soundAction must be known before these are
 * read.
 */
#include "gameplay/SoundActions.h"

#include "animators/Easing.h"
#include "camera/CameraManager.h"
#include "characters/CharacterObject.h"
#include "core/RunState.h"
#include "core/attributes/TextCodec.h"
#include "core/util/FileUtils.h"
#include "core/util/TextUtils.h"
#include "gameplay/PlayerObject.h"
#include "input/RumbleController.h"
#include "physics/PhysicsObject.h"
#include "scene/AttributeWriteFlags.h"
#include "scene/NodeLabels.h"
#include "scene/SceneLog.h"
#include "scene/SceneObjectTypes.h"
#include "scene/SceneSearch.h"
#include "scene/UserLevelPaths.h"
#include "sound/SoundManager.h"
#include "sound/SoundObject.h"
#include "sound/SoundServices.h"
#include "sound/SubtitleTable.h"
#include "triggers/AttributeReading.h"
#include "triggers/TextNumbers.h"
#include "triggers/TriggerEventInfo.h"
#include "triggers/TriggerObject.h"

#include <IAttributes.h>
#include <ISceneManager.h>

#include <cmath>
#include <cstring>

using namespace irr;

// A label's position is the number held in m_soundAction and compared with the SA_ constants, so
// the order here must match theirs. The null ends the list.
const c8* const soundActionLiterals[] = {"Play",
                                         "Play Event",
                                         "Play Dialogue",
                                         "Play Quest Dialogue",
                                         "Play Chat Dialogue",
                                         "Stop",
                                         "Stop Conversation",
                                         "Stop All Conversations",
                                         "Fade Out",
                                         "Pause",
                                         "Change Variable",
                                         "Play Character",
                                         "Rumble Controller",
                                         nullptr};
// Position 0 starts music and position 1 sets a parameter; ChangeMusicAction tests these numbers
// directly.
const c8* const musicActionLiterals[] = {"Set Background Music", "Set Parameter", nullptr};

namespace {

// The position is the number sent to sounds as "Material". "None" is 0, which playEvent() treats
// as no material to set.
const c8* const actionSoundMaterialLiterals[] = {"None", "Grass", "Dirt",   "Water", "Sand",    "Wood",
                                                 "Rock", "Snow",  "Sticky", "Ice",   "Default", nullptr};
const c8* const rumbleCurveLiterals[] = {"None",   "Back", "Bounce", "Circle", "Cubic", "Elastic", "Exponent",
                                         "Linear", "Quad", "Quart",  "Quint",  "Sine",  nullptr};
const c8* const rumbleTypeLiterals[] = {"Ease In/Out", "Ease In", "Ease Out", nullptr};

// A material change of "Default" is taken at most once per this many milliseconds.
constexpr u32 kMaterialChangeMs = 100;
// Events shorter than this get an occlusion at the moment they start.
constexpr f32 kOcclusionMaxLength = 3.f;

bool forEditor(io::SAttributeReadWriteOptions* options) { return hasWriteFlag(options, io::EARWF_FOR_EDITOR); }

// The rumble's curve: the parameter carries the shape times 4 plus the eased end.
f32 easeRumble(f32 t, f32 param)
{
    // "Elastic" is curve 5 and "Ease Out" is type 2, so runRumble() packs 5 * 4 + 2 = 22; here 22
    // / 4 gives back 5 and 22 % 4 gives 2. The packing holds as long as there are at most four
    // ease types.
    const s32 packed = static_cast<s32>(param);
    return applyEasing(t, packed / 4, packed % 4);
}

bool isConditionalTrigger(SceneObject* object)
{
    // A null object answers false, so callers can pass an owner or trigger without testing it
    // first.
    return object && static_cast<s32>(object->getType()) == SOT_CONDITIONAL_TRIGGER;
}

} // namespace

// ---- PlaySoundAction -----------------------------------------------------------------------------

PlaySoundAction::PlaySoundAction(SceneObject* owner) : Action(owner)
{
    m_typeIndex = AT_PLAY_SOUND;
    m_canUndo = true;
    m_undoOnRevert = true;
    // Updates are on from construction; deserializeAttributes() narrows them to actions that pause
    // their trigger.
    m_updatesPerFrame = true;
}

// An action destroyed while its sound still plays must let the trigger go, or nothing would end
// the hold it placed on the timers.
PlaySoundAction::~PlaySoundAction() { releasePause(); }

// Ends the hold that update() placed on a trigger. m_pausingTrigger pairs one holdTimers(false)
// with one holdTimers(true), so calling this again, or with no hold in place, does nothing.
void PlaySoundAction::releasePause()
{
    if (!m_pausingTrigger)
        return;
    // Cleared before the trigger is called, so a call that comes back here returns at once.
    m_pausingTrigger = false;
    // The cast relies on update(), which stores nothing but a TriggerObject in this handle. A null
    // handle is skipped.
    if (auto* trigger = static_cast<TriggerObject*>(m_pausedTrigger.get()))
        trigger->holdTimers(false);
    m_pausedTrigger.reset();
}

// Makes the action forget its last firing without touching the sounds themselves. The trigger is
// released first, because with no matches left there is no sound whose end could do it.
void PlaySoundAction::abandon()
{
    releasePause();
    // The last firing's targets are no longer this action's to stop, reverse or wait on.
    for (SceneObjectHandle& match : m_matches)
        match.reset();
    // With a count of 0 the loops in reverse() and cancel() do not run and update() takes its
    // early exit. The array keeps its size for the next firing.
    m_matchCount = 0;
}

// Copies the expression's matches into handles. The copy is needed because getLabel() and
// firstTargetSound() collect into the same expression and so replace its list, while the last
// firing's targets must stay known.
void PlaySoundAction::keepMatches()
{
    const std::vector<SceneObject*>& found = m_targetExpression.getMatches();
    // The array grows but never shrinks. After a firing with five targets, one with three sets
    // handles 3 and 4 to null and m_matchCount to 3.
    if (m_matches.size() < found.size())
        m_matches.resize(found.size());
    for (size_t i = 0; i < m_matches.size(); ++i)
        m_matches[i].set(i < found.size() ? found[i] : nullptr);
    m_matchCount = static_cast<u32>(found.size());
}

// Resolves the targets as seen from the owner. execute() resolves them from the firing's context
// object instead, so the two lists can differ.
void PlaySoundAction::collectOwnerMatches() { m_targetExpression.collectMatches(getOwner()); }

// Gives the first match that is a sound, passing over other objects, or null. It refreshes the
// expression's list but leaves m_matches alone, so asking for a subtitle does not change what
// reverse() acts on.
SoundObject* PlaySoundAction::firstTargetSound()
{
    collectOwnerMatches();
    for (SceneObject* match : m_targetExpression.getMatches())
        if (auto* sound = dynamic_cast<SoundObject*>(match))
            return sound;
    return nullptr;
}

s32 PlaySoundAction::getSubtitleId()
{
    // For Play the line belongs to the target sound, so its id comes before the action's own. The
    // saved id answers for the other actions, and for Play when no target is a sound.
    if (m_soundAction == SA_PLAY)
        if (SoundObject* sound = firstTargetSound())
            return sound->getSubtitleId();
    return m_subtitleId;
}

core::stringc PlaySoundAction::getSubtitleSource()
{
    // Follows the same choice as getSubtitleId(), so that file and id come from the same place.
    if (m_soundAction == SA_PLAY)
        if (SoundObject* sound = firstTargetSound())
            return sound->getSubtitleFile();
    return m_subtitleText;
}

// Joins subtitle text and event name for each target sound, every part followed by a space, so the
// result ends in a space. With no sound among the targets it is empty.
core::stringc PlaySoundAction::getLabel() const
{
    m_targetExpression.collectMatches(getOwner());
    core::stringc label;
    for (SceneObject* match : m_targetExpression.getMatches()) {
        auto* sound = dynamic_cast<SoundObject*>(match);
        if (!sound)
            continue;
        sound->appendSubtitleText(label);
        label += " ";
        label += sound->getEventName();
        label += " ";
    }
    return label;
}

// Holds a conditional trigger's timers while a target sound plays. The hold begins in the first
// update that finds a target playing, not in execute(). For a single target it ends in the first
// update that finds the sound no longer playing.
void PlaySoundAction::update()
{
    TriggerObject* trigger = getTrigger();
    // Any of these conditions can change while a hold is in place, so the early exit releases it
    // too. releasePause() costs nothing when there is no hold.
    if (!m_pauseTriggerWhilePlaying || !isConditionalTrigger(trigger) || m_matchCount == 0) {
        releasePause();
        return;
    }
    bool anyLeft = false;
    for (u32 i = 0; i < m_matchCount && i < m_matches.size(); ++i) {
        auto* sound = dynamic_cast<SoundObject*>(m_matches[i].get());
        if (!sound)
            continue;
        anyLeft = true;
        if (!m_pausingTrigger && sound->isPlaying()) {
            trigger->holdTimers(true);
            // Remembers the trigger that was really held, so the release reaches that one whatever
            // getTrigger() returns later.
            m_pausedTrigger.set(trigger);
            m_pausingTrigger = true;
        } else if (m_pausingTrigger && !sound->isPlaying()) {
            releasePause();
        }
    }
    // Every target is gone: its sound can no longer end the pause.
    if (!anyLeft)
        releasePause();
}

// Chooses between one run without a target and one run per target. The actions in the switch find
// their own place, line, sounds or player, so an empty target list does not stop them; the rest do
// nothing without a match.
void PlaySoundAction::execute(TriggerEventInfo& event)
{
    switch (m_soundAction) {
    case SA_PLAY_EVENT:
    case SA_PLAY_DIALOGUE:
    case SA_PLAY_QUEST_DIALOGUE:
    case SA_STOP_ALL_CONVERSATIONS:
    case SA_RUMBLE_CONTROLLER: runOnce(event, nullptr, nullptr); return;
    default: break;
    }
    m_targetExpression.collectMatches(getContextObject(event));
    // Must come before the loop: a script started by one target can make the expression collect
    // again, which would change its list during the walk.
    keepMatches();
    // Running a target may run scripts that destroy others: each is read through its handle.
    for (u32 i = 0; i < m_matchCount && i < m_matches.size(); ++i) {
        SceneObject* match = m_matches[i].get();
        if (!match)
            continue;
        auto* sound = dynamic_cast<SoundObject*>(match);
        auto* character = dynamic_cast<CharacterObject*>(match);
        // A character stands in for its voice, so Play, Stop or Pause aimed at a character acts on
        // that sound. Without a voice the sound stays null and runOnce() skips the sound calls.
        if (character && !sound)
            sound = dynamic_cast<SoundObject*>(character->getVoiceSound());
        runOnce(event, sound, character);
    }
}

// Finds the material of a contact, 0 meaning none. The other object's override comes first, then
// the triggering object's, and last the terrain layer under the other object. Without a physics
// object as trigger or without a second object there is no contact to judge.
s32 PlaySoundAction::detectSurfaceMaterial(const TriggerEventInfo& event) const
{
    auto* triggering = dynamic_cast<PhysicsObject*>(event.triggeringObject);
    SceneObject* second = event.otherObject;
    if (!triggering || !second)
        return 0;
    auto* secondPhysics = dynamic_cast<PhysicsObject*>(second);
    const s32 secondMaterial = secondPhysics ? secondPhysics->getSoundMaterialOverride() : 0;
    if (secondMaterial != 0)
        return secondMaterial;
    const s32 triggeringMaterial = triggering->getSoundMaterialOverride();
    if (triggeringMaterial != 0)
        return triggeringMaterial;
    const MaterialOverride look = triggering->getMaterialOverride();
    // Layers are looked up just for static terrain; any other object without an override gives 0.
    if (triggering->getPhysicsState() != PS_STATIC || (look != MO_TERRAIN && look != MO_TERRAIN_HEIGHT))
        return 0;
    core::vector3df point = second->getAbsolutePosition();
    // The probe sits at the other object's position but slightly above the bottom of its box: a
    // box that starts at Y = 3 is probed at 3.2. This keeps the point near the ground even when
    // the object's origin is higher up.
    point.Y = second->getTransformedBoundingBox().MinEdge.Y + 0.2f;
    const int layer = triggering->findMeshLayerAt(point, 1.0f);
    return layer < 0 ? 0 : triggering->getSoundMaterial(layer);
}

// Carries out the action for one target. Sound and character may both be null, so the cases that
// use them test first. The material is settled before the switch because Play, Play Event and
// Change Variable read it.
void PlaySoundAction::runOnce(const TriggerEventInfo& event, SoundObject* sound, CharacterObject* character)
{
    if (m_soundMaterial == kSoundMaterialFromSurface) {
        const s32 detected = detectSurfaceMaterial(event);
        const u32 now = runState().getTimeMs();
        // After a change at 1000 ms, a different material at 1080 is ignored and one at 1101 is
        // taken. This stops the value from flickering where two surfaces meet. The first change
        // has no earlier time to compare with, so m_materialChanged lets it through. The unsigned
        // difference stays right when the clock wraps.
        if (detected != m_currentMaterial && (!m_materialChanged || now - m_lastMaterialChange > kMaterialChangeMs)) {
            m_currentMaterial = detected;
            m_lastMaterialChange = now;
            m_materialChanged = true;
        }
    } else {
        m_currentMaterial = m_soundMaterial;
    }
    const f32 material = static_cast<f32>(m_currentMaterial);
    switch (m_soundAction) {
    case SA_PLAY:
        logExecution("Play Sound", nullptr);
        if (sound) {
            sound->play(m_fadeInDuration);
            sound->setParameter("Material", material);
        }
        break;
    case SA_PLAY_EVENT:
        logExecution("Play Sound Event", nullptr);
        playEvent(event);
        break;
    case SA_PLAY_DIALOGUE:
        logExecution("Play Dialogue", nullptr);
        playDialogue();
        break;
    case SA_PLAY_QUEST_DIALOGUE:
    case SA_PLAY_CHAT_DIALOGUE: playCharacterDialogue(); break;
    case SA_STOP:
        logExecution("Stop Sound", nullptr);
        if (sound)
            sound->stop(false);
        break;
    case SA_STOP_CONVERSATION:
        logExecution("Stop Conversation", nullptr);
        if (sound)
            sound->stopConversation();
        break;
    case SA_STOP_ALL_CONVERSATIONS:
        logExecution("Stop All Conversations", nullptr);
        stopAllConversations();
        break;
    case SA_FADE_OUT:
        logExecution("Fade Out Sound", nullptr);
        if (sound)
            sound->fadeOut(m_fadeOutDuration);
        break;
    case SA_PAUSE:
        logExecution("Pause Sound", nullptr);
        if (sound)
            sound->pause();
        break;
    case SA_CHANGE_VARIABLE:
        logExecution("Change Variable", nullptr);
        if (sound) {
            // Here m_eventText is the parameter's name and m_subtitleText the variable's ID. A
            // variable takes precedence, and the fixed value is used when no ID is given.
            if (!m_subtitleText.empty())
                sound->setParameterFromVariable(m_eventText.c_str(), m_subtitleText.c_str(), m_parameterSetContinuous);
            else
                sound->setParameter(m_eventText.c_str(), m_parameterValue);
            sound->setParameter("Material", material);
        }
        break;
    case SA_PLAY_CHARACTER:
        logExecution("Play Character Sound", nullptr);
        // Uses the character itself, not its voice sound, so a target that is just a sound is
        // passed over.
        if (character)
            character->playProfileSound(m_eventText.c_str(), false);
        break;
    case SA_RUMBLE_CONTROLLER:
        logExecution("Rumble Controller", nullptr);
        runRumble();
        break;
    default: break;
    }
}

// Starts a named event at a place: the first target, else the triggering object, else the owner's
// position, else the origin. The name may be answered by a character's profile or replaced by the
// place's definition before it reaches the sound manager.
void PlaySoundAction::playEvent(const TriggerEventInfo& event)
{
    if (m_eventText.empty())
        return;
    SceneObject* place = event.triggeringObject;
    collectOwnerMatches();
    if (SceneObject* first = m_targetExpression.firstMatch())
        place = first;
    const c8* name = m_eventText.c_str();
    // A name containing "GameAudio/" is taken as it stands and skips both the profile and the
    // definition lookup.
    const bool gameAudio = std::strstr(name, "GameAudio/") != nullptr;
    if (!gameAudio)
        if (auto* character = dynamic_cast<CharacterObject*>(place))
            if (character->hasProfileSound(name)) {
                // The profile's sound replaces the event entirely, so the material and occlusion
                // steps below do not apply to it.
                character->playSurfaceSound(name, character->getAbsolutePosition(), true);
                return;
            }
    // A definition may name the event under the given attribute name.
    core::stringc definedName;
    // From here name may point into definedName, which is why that string is declared outside the
    // if: it must live until the event has been created.
    if (!gameAudio && place)
        if (io::IAttributes* definition = place->getDefinitionAttributes())
            if (definition->existsAttribute(name)) {
                definedName = definition->getAttributeAsString(name);
                name = definedName.c_str();
            }
    SoundManager* manager = SoundManager::getInstance();
    // The definition can hold an empty text for this name, so the name is tested again here.
    if (!manager || !*name)
        return;
    const core::vector3df position =
        place ? place->getAbsolutePosition() : (getOwner() ? getOwner()->getAbsolutePosition() : core::vector3df());
    snd::EventInstance instance;
    // With a material the event is created and started in separate steps, so that "Material" is
    // set before the first sound is heard. Without one, playEvent() does it all in one call.
    if (m_currentMaterial > 0) {
        instance = manager->createEventInstance(name);
        if (instance.isValid()) {
            const core::vector3df still;
            const core::vector3df up(0.f, 1.f, 0.f);
            CameraManager* camera = CameraManager::forPlayer(0);
            const core::vector3df forward = camera ? camera->getForward() : core::vector3df(0.f, 0.f, 1.f);
            manager->set3DAttributes(instance, &position, &still, &forward, &up);
            manager->setEventParameter(instance, "Material", static_cast<f32>(m_currentMaterial), true);
            manager->startEvent(instance);
            // Released only after the start; the instance is still used below for the occlusion.
            manager->releaseEvent(instance);
        }
    } else {
        instance = manager->playEvent(name, &position);
    }
    // Occlusion is measured once, at the start, and not followed afterwards, so it is kept to
    // short one-shot events placed in the world. A negative length is tested apart because it
    // would pass the "shorter than" test.
    if (!instance.isValid() || !manager->isEvent3D(instance) || !manager->isEventOneShot(instance)
        || manager->isEventLengthNegative(instance) || manager->getEventLength(instance) >= kOcclusionMaxLength)
        return;
    // Heard through a wall at the ground, the event is tested again from higher up.
    f32 occlusion = 0.f;
    // An event that is clear at 0.2 above its position keeps 0 and skips the second test, 3 above
    // it.
    manager->computeSoundOcclusion(instance, position + core::vector3df(0.f, 0.2f, 0.f), occlusion);
    if (occlusion > 0.f)
        manager->computeSoundOcclusion(instance, position + core::vector3df(0.f, 3.f, 0.f), occlusion);
    manager->setEventParameter(instance, "Occlusion", occlusion, false);
}

void PlaySoundAction::playDialogue()
{
    // The line of the file and id starts on its character, placed by this trigger when it
    // uses the trigger for its position.
    const SoundServices& services = soundServices();
    // An unknown file or id, or a start-up that left the hook empty, leaves the action without
    // effect.
    if (const SubtitleEntry* entry = findSubtitle(m_subtitleText.c_str(), m_subtitleId))
        if (services.startLineOnSpeaker)
            services.startLineOnSpeaker(entry, getOwner());
}

// Serves both Play Quest Dialogue and Play Chat Dialogue, with m_soundAction telling the lookup
// which kind of line is wanted. Here m_subtitleText is a character's name, not a file. The null
// passed in place of the owner is what sets this apart from playDialogue().
void PlaySoundAction::playCharacterDialogue()
{
    // The named character's quest (or chat) line for the quests' states, without context.
    if (m_subtitleText.empty())
        return;
    const core::stringw character = text::toStringW(m_subtitleText.c_str());
    const SubtitleEntry* entry =
        findQuestOrChatLine(character.c_str(), m_soundAction == SA_PLAY_QUEST_DIALOGUE, m_playerChoiceOnly);
    const SoundServices& services = soundServices();
    if (entry && services.startLineOnSpeaker)
        services.startLineOnSpeaker(entry, nullptr);
}

// Walks the whole scene from its root and stops the conversation of each sound whose voiceover
// track is listed in m_eventText, or of all sounds when the list names none.
void PlaySoundAction::stopAllConversations()
{
    scene::ISceneManager* manager = getSceneManager();
    if (!manager)
        return;
    // A copy: a stopped conversation may run scripts that read this action again.
    m_filter = m_eventText;
    bool all = true; // no named track (an empty list, or commas only): every sound
    for (u32 i = 0; i < m_filter.size() && all; ++i)
        all = m_filter[i] == ',';
    forEachSceneNode(
        [this, all](scene::ISceneNode* node, int) {
            // The type test is what makes the static_cast below valid, as the walk also meets
            // other kinds of node.
            if (static_cast<s32>(node->getType()) != SOT_SOUND)
                return;
            auto* sound = static_cast<SoundObject*>(node);
            bool listed = all;
            if (!all) {
                // Each piece of the comma list must equal the track exactly: "A,B" never stops "AB".
                const c8* track = sound->getVoiceoverTrack();
                const size_t length = std::strlen(track);
                const c8* piece = m_filter.c_str();
                while (*piece && !listed) {
                    const c8* end = std::strchr(piece, ',');
                    const size_t size = end ? static_cast<size_t>(end - piece) : std::strlen(piece);
                    // For track "B" the list "A,,B" gives the pieces "A", "" and "B", and the last
                    // one matches. The size test keeps a gap in the list from matching sounds with
                    // an empty track. Spaces count: "A, B" holds the piece " B", which does not
                    // equal "B".
                    listed = size > 0 && size == length && std::strncmp(piece, track, size) == 0;
                    piece = end ? end + 1 : piece + size;
                }
            }
            if (listed)
                sound->stopConversation();
        },
        0, manager->getRootSceneNode());
}

// Builds a request from the saved settings and queues it on the player. m_rumble stays null until
// attributes have been read for a rumble action, so both pointers are tested.
void PlaySoundAction::runRumble()
{
    PlayerObject* player = getPlayerObject();
    if (!player || !m_rumble)
        return;
    RumbleRequest request;
    request.startLeft = m_rumble->leftStart;
    request.endLeft = m_rumble->leftEnd;
    request.startRight = m_rumble->rightStart;
    request.endRight = m_rumble->rightEnd;
    request.duration = m_rumble->duration;
    request.delay = m_rumble->delay;
    request.easing = &easeRumble;
    // easeRumble() unpacks this number again; the two must change together.
    request.easingParam = static_cast<f32>(m_rumble->easeCurve * 4 + m_rumble->easeType);
    player->queueRumble(&request);
}

// Undoes the last firing through its handles, so targets that are gone by now are skipped and
// newly matching ones are left alone. Stop and Pause are both undone with play(), which is called
// without the fade-in time. Actions other than these three have no reverse.
void PlaySoundAction::reverse(TriggerEventInfo& /*event*/)
{
    for (u32 i = 0; i < m_matchCount && i < m_matches.size(); ++i) {
        auto* sound = dynamic_cast<SoundObject*>(m_matches[i].get());
        if (!sound)
            continue;
        switch (m_soundAction) {
        case SA_PLAY:
            logExecution("Reverse Play Sound (Pause)", nullptr);
            sound->stop(false);
            break;
        case SA_STOP:
            logExecution("Reverse Stop Sound (Play)", nullptr);
            sound->play();
            break;
        case SA_PAUSE:
            logExecution("Reverse Pause Sound (Play)", nullptr);
            sound->play();
            break;
        default: break;
        }
    }
}

// Only Play starts target sounds that a cancelled firing should end. The other actions leave
// nothing here to stop.
void PlaySoundAction::cancel()
{
    if (m_soundAction != SA_PLAY)
        return;
    for (u32 i = 0; i < m_matchCount && i < m_matches.size(); ++i)
        if (auto* sound = dynamic_cast<SoundObject*>(m_matches[i].get()))
            sound->stop(false);
}

// Reads one number with two rules for a missing attribute: always sets the field to 0, otherwise
// the old value stays. A present value that acceptFiniteAttribute() refuses leaves the field as it
// was in both cases.
void PlaySoundAction::readFloat(io::IAttributes* in, const c8* name, f32& field, bool always)
{
    if (!in->existsAttribute(name)) {
        if (always)
            field = 0.f;
        return;
    }
    const f32 value = in->getAttributeAsFloat(name);
    if (acceptFiniteAttribute(getLogObject(), name, value))
        field = value;
}

// Writes the id as a pick list for the editor and as a plain number otherwise. The number is also
// the fallback when the path is shorter than two characters or its file offers no lines, so
// "SubtitleID" is written in either case.
void writeSubtitleIdAttribute(io::IAttributes* out, const core::stringc& subtitlePath, s32 subtitleId, bool forEditor)
{
    if (!out)
        return;
    if (forEditor && subtitlePath.size() >= 2) {
        // An editor-time write: the list lives only for this call (addEnum copies the labels).
        SubtitleIdList choices;
        s32 index = 0;
        // Also sets index to the entry that the editor should show as chosen.
        const c8* const* labels = choices.buildSubtitleIdList(subtitlePath.c_str(), subtitleId, index);
        // "0" and at least one line before the null end.
        if (choices.size() >= 3) {
            out->addEnum("SubtitleID", index, labels);
            return;
        }
    }
    out->addInt("SubtitleID", subtitleId);
}

// Accepts both forms that writeSubtitleIdAttribute() produces. For a list the chosen label is read
// as text and its number parsed, because the position in the list is not the id. Negative ids
// become 0.
s32 readSubtitleIdAttribute(io::IAttributes* in)
{
    if (!in)
        return 0;
    const s32 id = in->getAttributeType("SubtitleID") == io::EAT_ENUM
                       ? static_cast<s32>(parseDecimalText(in->getAttributeAsString("SubtitleID").c_str()))
                       : in->getAttributeAsInt("SubtitleID");
    return id < 0 ? 0 : id;
}

// Writes the shared fields under names that depend on the action: m_eventText is "SoundEventName"
// for one and "ParameterName" for another. deserializeAttributes() has to look for the same names,
// so a change here needs its partner there.
void PlaySoundAction::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    Action::serializeAttributes(out, options);
    const bool editor = forEditor(options);
    out->addEnum("SoundAction", m_soundAction, soundActionLiterals);
    const c8* ids = m_targetExpression.getText();
    const bool haveIds = *ids != 0;
    switch (m_soundAction) {
    case SA_PLAY_EVENT:
        out->addString("SoundEventName", m_eventText.c_str());
        // An empty target text is left out of saved files, but the editor still gets the attribute
        // so that there is a field to fill in.
        if (haveIds || editor)
            out->addString("SoundPositionID", ids);
        break;
    case SA_PLAY_DIALOGUE:
        out->addString("SubtitlePath", m_subtitleText.c_str());
        writeSubtitleIdAttribute(out, m_subtitleText, m_subtitleId, editor);
        break;
    case SA_PLAY_QUEST_DIALOGUE:
        out->addString("CharacterName", m_subtitleText.c_str());
        out->addBool("PlayerChoiceOnly", m_playerChoiceOnly);
        break;
    case SA_STOP_ALL_CONVERSATIONS: out->addString("VoiceoverTrackFilter", m_eventText.c_str()); break;
    case SA_PLAY_CHARACTER:
        if (!m_eventText.empty() || editor)
            out->addString("CharacterSoundName", m_eventText.c_str());
        if (haveIds || editor)
            out->addString("CharacterObjectID", ids);
        break;
    case SA_RUMBLE_CONTROLLER:
        // The settings are missing until a rumble action has been read, and then no rumble
        // attributes are written.
        if (m_rumble) {
            out->addFloat("LeftStart", m_rumble->leftStart);
            out->addFloat("LeftEnd", m_rumble->leftEnd);
            out->addFloat("RightStart", m_rumble->rightStart);
            out->addFloat("RightEnd", m_rumble->rightEnd);
            out->addFloat("Duration", m_rumble->duration);
            out->addFloat("Delay", m_rumble->delay);
            out->addEnum("EaseCurve", m_rumble->easeCurve, rumbleCurveLiterals);
            out->addEnum("EaseType", m_rumble->easeType, rumbleTypeLiterals);
            out->addBool("Preview", m_rumble->preview);
        }
        break;
    default:
        if (haveIds || editor)
            out->addString("ObjectIDs", ids);
        // Read back from "SubtitlePath": the character whose line starts.
        if (m_soundAction == SA_PLAY_CHAT_DIALOGUE)
            out->addString("SubtitlePath", m_subtitleText.c_str());
        if (m_soundAction == SA_PLAY)
            out->addFloat("FadeInDuration", m_fadeInDuration);
        if (m_soundAction == SA_FADE_OUT)
            out->addFloat("FadeOutDuration", m_fadeOutDuration);
        if (m_soundAction == SA_CHANGE_VARIABLE) {
            out->addString("ParameterName", m_eventText.c_str());
            out->addString("ParameterVariableID", m_subtitleText.c_str());
            // The two forms exclude each other as in runOnce(): with a variable the fixed value is
            // not written, and without one the continuous flag is not.
            if (!m_subtitleText.empty())
                out->addBool("ParameterSetContinuous", m_parameterSetContinuous);
            else
                out->addFloat("ParameterValue", m_parameterValue);
        }
        if (isConditionalTrigger(getOwner()) && haveIds)
            out->addBool("PauseTriggerWhilePlaying", m_pauseTriggerWhilePlaying);
        break;
    }
    // Written for the actions that make use of the material. "None" is left out of saved files but
    // shown in the editor.
    if ((m_soundAction == SA_PLAY || m_soundAction == SA_PLAY_EVENT || m_soundAction == SA_CHANGE_VARIABLE)
        && (m_soundMaterial != 0 || editor))
        out->addEnum("SoundMaterial", m_soundMaterial, actionSoundMaterialLiterals);
}

// Reads the attributes in an order that matters: targets, then the action, then the texts whose
// meaning depends on the action. Some fields keep their old value when an attribute is missing and
// others are replaced, so reading over an existing action is not the same as starting afresh.
void PlaySoundAction::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    Action::deserializeAttributes(in, options);
    // All three names fill the same target text. Should several be present, the last one in this
    // list wins. The expression is compiled again at once, for the owner.
    for (const c8* name : {"ObjectIDs", "SoundPositionID", "CharacterObjectID"})
        if (in->existsAttribute(name)) {
            m_targetExpression.setText(in->getAttributeAsString(name).c_str());
            m_targetExpression.compileFor(getOwner(), nullptr);
        }
    // Two names are accepted for the action, and "SoundAction" wins when both are present. With
    // neither, the present action stays.
    if (in->existsAttribute("SoundAction"))
        m_soundAction = readLiteralIndex(in, "SoundAction", soundActionLiterals, 0);
    else if (in->existsAttribute("PlaySound"))
        m_soundAction = readLiteralIndex(in, "PlaySound", soundActionLiterals, 0);
    if (in->existsAttribute("PauseTriggerWhilePlaying"))
        m_pauseTriggerWhilePlaying = in->getAttributeAsBool("PauseTriggerWhilePlaying");
    m_updatesPerFrame = m_pauseTriggerWhilePlaying;
    // Turning the setting off also turns off the updates that would have ended a running hold, so
    // it has to be ended here.
    if (!m_pauseTriggerWhilePlaying)
        releasePause();
    m_soundMaterial = readLiteralIndex(in, "SoundMaterial", actionSoundMaterialLiterals, m_soundMaterial);
    // Unlike the other numbers, a missing fade-in becomes 0, so no earlier fade survives a new
    // read.
    readFloat(in, "FadeInDuration", m_fadeInDuration, true);
    // Subtitle files follow the content-path rule; a refused one keeps the old text.
    const core::stringc subtitle = in->getAttributeAsString("SubtitlePath");
    if (m_soundAction == SA_PLAY_CHAT_DIALOGUE) {
        m_subtitleText = subtitle; // a character's name here
    } else {
        const core::stringc label = getSceneNodeLabel(getLogObject(), false);
        if (isAllowedLevelPath(subtitle.c_str(), label.c_str(), "SubtitlePath"))
            m_subtitleText = subtitle;
    }
    // Runs after the subtitle path was read, so Change Variable and Play Quest Dialogue can
    // replace m_subtitleText with their own meaning of it.
    switch (m_soundAction) {
    case SA_CHANGE_VARIABLE:
        if (in->existsAttribute("SndVariableName"))
            m_eventText = in->getAttributeAsString("SndVariableName");
        // Read after "SndVariableName" so that this name wins when both are present; the two value
        // attributes below follow the same order.
        if (in->existsAttribute("ParameterName"))
            m_eventText = in->getAttributeAsString("ParameterName");
        readFloat(in, "SndVariableValue", m_parameterValue, false);
        readFloat(in, "ParameterValue", m_parameterValue, false);
        m_subtitleText = in->getAttributeAsString("ParameterVariableID");
        m_parameterSetContinuous = in->getAttributeAsBool("ParameterSetContinuous");
        break;
    case SA_PLAY_QUEST_DIALOGUE:
        m_subtitleText = in->getAttributeAsString("CharacterName");
        m_playerChoiceOnly = in->getAttributeAsBool("PlayerChoiceOnly");
        break;
    case SA_PLAY_EVENT: m_eventText = in->getAttributeAsString("SoundEventName"); break;
    case SA_STOP_ALL_CONVERSATIONS: m_eventText = in->getAttributeAsString("VoiceoverTrackFilter"); break;
    case SA_PLAY_CHARACTER: m_eventText = in->getAttributeAsString("CharacterSoundName"); break;
    case SA_FADE_OUT: readFloat(in, "FadeOutDuration", m_fadeOutDuration, false); break;
    case SA_RUMBLE_CONTROLLER:
        // Existing settings are kept and not rebuilt, so a number that is missing or refused below
        // keeps its earlier value.
        if (!m_rumble)
            m_rumble = std::make_unique<RumbleSettings>();
        // "LeftStart" stands for the whole group: without it none of the rumble settings are read,
        // even if others are present.
        if (in->existsAttribute("LeftStart")) {
            readFloat(in, "LeftStart", m_rumble->leftStart, false);
            readFloat(in, "LeftEnd", m_rumble->leftEnd, false);
            readFloat(in, "RightStart", m_rumble->rightStart, false);
            readFloat(in, "RightEnd", m_rumble->rightEnd, false);
            readFloat(in, "Duration", m_rumble->duration, false);
            readFloat(in, "Delay", m_rumble->delay, false);
            m_rumble->easeCurve = readLiteralIndex(in, "EaseCurve", rumbleCurveLiterals, m_rumble->easeCurve);
            m_rumble->easeType = readLiteralIndex(in, "EaseType", rumbleTypeLiterals, m_rumble->easeType);
            m_rumble->preview = in->getAttributeAsBool("Preview");
            if (m_rumble->preview) {
                // The designer's preview: one rumble now, and the flag does not stay set.
                runRumble();
                m_rumble->preview = false;
            }
        }
        break;
    default: break;
    }
    // The editor offers the lines as labels that start with their id.
    const s32 id = forEditor(options)
                       ? static_cast<s32>(parseDecimalText(in->getAttributeAsString("SubtitleID").c_str()))
                       : readSubtitleIdAttribute(in);
    // The editor branch parses the label itself and does not pass through the clamp in
    // readSubtitleIdAttribute(), so negative ids are cut to 0 here as well.
    m_subtitleId = id < 0 ? 0 : id;
}

// ---- ChangeMusicAction ---------------------------------------------------------------------------

ChangeMusicAction::ChangeMusicAction(SceneObject* owner) : Action(owner) { m_typeIndex = AT_CHANGE_MUSIC; }

// Either changes the music or sets a parameter on it, depending on m_musicAction. Without a sound
// manager it does no more than log.
void ChangeMusicAction::execute(TriggerEventInfo& /*event*/)
{
    logExecution("Change Music", nullptr);
    SoundManager* manager = SoundManager::getInstance();
    if (!manager)
        return;
    // A name of fewer than two characters counts as none. For the event this passes null to
    // playMusic(), so the call is still made; for the parameter nothing happens.
    if (m_musicAction == 0)
        manager->playMusic(m_musicEventName.size() < 2 ? nullptr : m_musicEventName.c_str(), m_isOneShot,
                           m_transitionTime);
    else if (m_musicParameterName.size() >= 2)
        manager->setMusicParameter(m_musicParameterName.c_str(), m_musicParameterValue);
}

// Saves just the half that belongs to the chosen action, so the other half's values are not in the
// written text.
void ChangeMusicAction::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    Action::serializeAttributes(out, options);
    out->addEnum("MusicAction", m_musicAction, musicActionLiterals);
    if (m_musicAction == 1) {
        out->addString("MusicParameterName", m_musicParameterName.c_str());
        out->addFloat("MusicParameterValue", m_musicParameterValue);
    } else {
        out->addString("MusicEventName", m_musicEventName.c_str());
        out->addFloat("TransitionTime", m_transitionTime);
        out->addBool("IsOneShot", m_isOneShot);
    }
}

void ChangeMusicAction::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    Action::deserializeAttributes(in, options);
    if (in->existsAttribute("MusicEventName"))
        m_musicEventName = in->getAttributeAsString("MusicEventName");
    if (in->existsAttribute("MusicParameterName"))
        m_musicParameterName = in->getAttributeAsString("MusicParameterName");
    SceneObject* logObject = getLogObject();
    // Pairs each attribute name with its field so that both numbers get the same check. A missing
    // or refused value leaves its field unchanged.
    for (auto [name, field] : {std::pair<const c8*, f32*>{"MusicParameterValue", &m_musicParameterValue},
                               std::pair<const c8*, f32*>{"TransitionTime", &m_transitionTime}})
        if (in->existsAttribute(name)) {
            const f32 value = in->getAttributeAsFloat(name);
            if (acceptFiniteAttribute(logObject, name, value))
                *field = value;
        }
    // Without an explicit action, a parameter name is enough to mean "Set Parameter". This must
    // come after the name has been read.
    if (in->existsAttribute("MusicAction"))
        m_musicAction = readLiteralIndex(in, "MusicAction", musicActionLiterals, 0);
    else if (!m_musicParameterName.empty())
        m_musicAction = 1;
    // "SetAsFallback" is the opposite of one-shot: true here gives m_isOneShot = false.
    // "IsOneShot" is read afterwards and wins when both are present.
    if (in->existsAttribute("SetAsFallback"))
        m_isOneShot = !in->getAttributeAsBool("SetAsFallback");
    if (in->existsAttribute("IsOneShot"))
        m_isOneShot = in->getAttributeAsBool("IsOneShot");
}

// Ties each type number to a function that builds the action. The numbers are the same ones the
// constructors store in m_typeIndex, and the new object is handed over to whoever calls the
// function.
void registerSoundActions()
{
    registerActionType(AT_PLAY_SOUND, [](SceneObject* owner) -> Action* { return new PlaySoundAction(owner); });
    registerActionType(AT_CHANGE_MUSIC, [](SceneObject* owner) -> Action* { return new ChangeMusicAction(owner); });
}
