/*
 * Plays an event of the sound system at a scene node, either as a plain emitter or, when a
 * voice-over track is set, as a line of a conversation with subtitles, speaker and timed cues.
 * OnAnimate drives it while the level runs: it counts down to the level start, replays looping
 * emitters and updates position, fades, occlusion and voice state. play leads to startEvent
 * directly or through playVoice, which takes over the track in the SoundManager registry, and
 * updateVoice then moves from the playing line through its gap to the next one. m_started,
 * m_pauseCount and m_eventInstance together tell whether a sound plays, so they have to change
 * together. Stopping fires the cues still due, and these can run triggers that stop or remove
 * other voices, which is why handles are kept across such calls.
 */
#include "sound/SoundObject.h"

#include "core/Random.h"
#include "core/RunState.h"
#include "core/attributes/TextCodec.h"
#include "core/jobs/WorkerPool.h"
#include "core/log/Log.h"
#include "scene/AttributeFilter.h"
#include "scene/AttributeWriteFlags.h"
#include "scene/NodeLabels.h"
#include "scene/PropertyBinder.h"
#include "scene/SceneServices.h"
#include "scene/Tags.h"
#include "scene/VariableObject.h"
#include "sound/SoundManager.h"
#include "sound/SoundServices.h"
#include "sound/SubtitleTable.h"
#include "sound/VoiceSpeaker.h"

#include <IAttributes.h>
#include <ISceneManager.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

using namespace irr;

// The null entry ends the list for the attribute system, which finds a literal's number by its
// place here.
const c8* const soundTriggerLiterals[] = {"None", "On Level Start", nullptr};
// The order is relied on elsewhere: startEvent tests for 0 to take the level's subtitle file, and
// deserializeAttributes tests for 1 to build a character's file.
const c8* const subtitleTypeLiterals[] = {"Level", "Character", nullptr};

namespace {

// The id that an editor line label ("<id>- <text>") starts with; 0 for none or out of range.
s32 labelId(const c8* label)
{
    // strtol stops at the first character that is no digit, so "12- Hello" gives 12 and a plain
    // "0" gives 0. The upper bound matters where long has 64 bits, as the cast to s32 would
    // otherwise cut the number.
    const long id = std::strtol(label, nullptr, 10);
    return id > 0 && id <= 0x7fffffffL ? static_cast<s32>(id) : 0;
}

SoundManager* manager() { return SoundManager::getInstance(); }

bool runMode() { return runState().runtimeActive; }

// Occlusion rays run at most this often per sound.
constexpr u32 kOcclusionIntervalMs = 500;
// An "On Level Start" sound starts in the frame after this many running frames.
constexpr s32 kLevelStartFrames = 30;
// The gap after a line whose delay is not a number (the subtitle files' default).
constexpr f32 kDefaultLineDelay = 0.3f;
// A dialogue line without a duration is shown this long.
constexpr f32 kShortestSilentLine = 1.f;

} // namespace

namespace {

// Compares the type tag before the static cast, so an object of another type gives null just as an
// expired handle does.
SoundObject* asSound(SceneObject* object)
{
    return object && object->getType() == static_cast<scene::ESCENE_NODE_TYPE>(SOT_SOUND)
               ? static_cast<SoundObject*>(object)
               : nullptr;
}

// The registered voices, as handles: stopping one may register or destroy another.
std::vector<SceneObjectHandle> registeredVoices(SoundManager& sound)
{
    std::vector<SceneObjectHandle> voices;
    voices.reserve(sound.getRegisteredSoundObjects().size());
    // Entries without a live object are passed over here, yet a handle in the result can still
    // expire during the caller's loop. Callers therefore test it again with asSound.
    for (const auto& entry : sound.getRegisteredSoundObjects())
        if (entry.second.get())
            voices.push_back(entry.second);
    return voices;
}

// Null stands for an empty name, an absent lookup service and an unknown character alike, so
// callers need a single check.
VoiceSpeaker* characterNamed(const c8* name)
{
    const SoundServices& services = soundServices();
    return name && *name && services.findCharacterByName ? services.findCharacterByName(name) : nullptr;
}

// A dialogue line written to the log with the object it concerns.
void logDialogue(const core::stringc& text, scene::ISceneNode* object)
{
    core::stringc line = text;
    if (object) {
        line += "  -->";
        line += getSceneNodeLabel(object, true);
    }
    logMessage(line.c_str());
}

f32 clamp01(f32 value) { return std::min(std::max(value, 0.f), 1.f); }

// a / b, or 0 where b is 0 (flat and silent amplitude tracks).
f32 ratioOrZero(f32 a, f32 b) { return b != 0.f ? a / b : 0.f; }

} // namespace

SoundObject::SoundObject(scene::ISceneNode* parent, scene::ISceneManager* smgr, s32 id)
    : SceneObject(parent, smgr, id, SOT_SOUND)
{}

SoundObject::~SoundObject()
{
    // Has to come while m_enabledSpeaker is still alive, so that a speaker told of this voice by
    // setEnabled(true) also gets the matching false.
    setEnabled(false);
    SoundManager* sound = manager();
    // The second argument asks for an immediate stop. Snapshots are let go gradually, other events
    // are cut at once because their object is going away.
    if (sound && m_eventInstance.isValid())
        sound->stopAndReleaseEvent(m_eventInstance, !m_snapshot);
}

scene::ISceneNode* createSoundObject(scene::ISceneNode* parent, scene::ISceneManager* smgr)
{
    return new SoundObject(parent, smgr, -1);
}

void registerSoundTypes() { registerSceneObjectClass(SOT_SOUND, &createSoundObject); }

const PropertyTable& SoundObject::properties()
{
    using S = SoundObject;
    // Built once, on the first call, on top of the base class's table. The names are the keys in
    // saved levels, so renaming one loses the value stored under the old name.
    static const PropertyTable table = makePropertyTable<S>(&SceneObject::properties(), [](auto& t) {
        t.add("EventName", &S::m_eventName);
        // Bound to the accessors and not to the field, so a new value also reaches an event that
        // is already running.
        t.add("Volume", &S::getVolume, &S::setVolume);
        t.add("Looping", &S::m_looping);
        t.add("LoopTimerRange", &S::m_loopTimerRange);
        t.add("Update3D", &S::m_update3D);
        t.add("PauseRadius", &S::m_pauseRadius);
        t.add("IsScatterShot", &S::m_isScatterShot);
        t.add("SoundTrigger", &S::m_soundTrigger).enumeration(soundTriggerLiterals);
        t.add("RumbleAmount", &S::m_rumbleAmount);
        t.add("MusicFadeRadius", &S::m_musicFadeRadius);
        t.add("MusicFadeVolume", &S::m_musicFadeVolume);
        t.add("MoveToClosestObject", &S::m_moveToClosestObject);
        t.add("HasSubtitle", &S::m_hasSubtitle);
        t.add("SubtitleType", &S::m_subtitleType).enumeration(subtitleTypeLiterals);
        t.add("SubtitleID", &S::m_subtitleId);
        t.add("VoiceoverTrack", &S::m_voiceoverTrack);
        t.add("IsActive", &S::getIsActiveAttribute, &S::setIsActiveAttribute);
    });
    return table;
}

scene::ISceneNode* SoundObject::clone(scene::ISceneNode* newParent, scene::ISceneManager* newManager)
{
    // Null arguments fall back to this node's own parent and manager, so a plain clone becomes a
    // sibling.
    if (!newParent)
        newParent = Parent;
    if (!newManager)
        newManager = SceneManager;
    auto* copy = new SoundObject(newParent, newManager, -1);
    // While a level is edited or baked the copy takes the first free id at or above this one's.
    const s32 id = registerObjectId(copy, ID);
    copy->cloneMembers(this, newManager);
    copy->m_eventName = m_eventName;
    copy->m_soundTrigger = m_soundTrigger;
    copy->m_volume = m_volume;
    copy->m_looping = m_looping;
    copy->m_loopTimerRange = m_loopTimerRange;
    copy->m_update3D = m_update3D;
    copy->m_musicFadeRadius = m_musicFadeRadius;
    copy->m_musicFadeVolume = m_musicFadeVolume;
    copy->m_hasSubtitle = m_hasSubtitle;
    copy->m_subtitleType = m_subtitleType;
    copy->m_subtitleId = m_subtitleId;
    copy->m_voiceoverTrack = m_voiceoverTrack;
    copy->m_nextLineDelay = m_nextLineDelay;
    copy->m_dialogueFlags[1] = m_dialogueFlags[1];
    // Set after cloneMembers, since the engine's member copy brings the source's id along. A
    // result of 0 means no id was assigned, and the copy then keeps what it has.
    if (id != 0)
        copy->setID(id);
    // Without a parent the caller holds the only reference.
    if (newParent)
        copy->drop();
    return copy;
}

// ---- attributes ------------------------------------------------------------------------------

void SoundObject::chooseAttributesToWrite(AttributeFilter& filter, io::SAttributeReadWriteOptions* options) const
{
    SceneObject::chooseAttributesToWrite(filter, options);
    const bool forEditor = hasWriteFlag(options, io::EARWF_FOR_EDITOR);
    // Saved levels leave out values such as a volume of 100 or a flag that is off, while the
    // editor is shown them. A skipped value is restored on load only if a new object starts out
    // with that same value, so these tests and the members' initial values must change together.
    if (!forEditor) {
        if (!m_looping)
            filter.skip("Looping");
        if (m_volume == 100.f)
            filter.skip("Volume");
        if (m_update3D)
            filter.skip("Update3D");
        if (m_soundTrigger == STM_NONE)
            filter.skip("SoundTrigger");
        if (std::fabs(m_musicFadeRadius.X) <= 1e-6f && std::fabs(m_musicFadeRadius.Y) <= 1e-6f)
            filter.skip("MusicFadeRadius");
        if (m_pauseRadius == 0.f)
            filter.skip("PauseRadius");
        if (m_rumbleAmount == 0.f)
            filter.skip("RumbleAmount");
        if (!m_hasSubtitle)
            filter.skip("HasSubtitle");
        if (m_voiceoverTrack.empty())
            filter.skip("VoiceoverTrack");
        if (!m_isScatterShot)
            filter.skip("IsScatterShot");
        if (!m_moveToClosestObject)
            filter.skip("MoveToClosestObject");
    }
    // From here on the tests hold for the editor too: a setting that depends on a switch is left
    // out while the switch is off.
    if (!m_looping)
        filter.skip("LoopTimerRange");
    if (m_musicFadeRadius.X == 0.f && m_musicFadeRadius.Y == 0.f)
        filter.skip("MusicFadeVolume");
    if (!m_hasSubtitle) {
        filter.skip("SubtitleID");
        filter.skip("SubtitleType");
    } else if (forEditor) {
        // The editor offers the lines this object may speak (writeSpecialAttribute).
        filter.writeItself("SubtitleID");
    }
    // The active state belongs to a running level, so it stays out of files written while editing.
    if (!runMode())
        filter.skip("IsActive");
    // A named character gives its voices their track when it reads its own attributes.
    for (scene::ISceneNode* up = Parent; up; up = up->getParent())
        if (up->getType() == static_cast<scene::ESCENE_NODE_TYPE>(SOT_CHARACTER) && up->getName()[0] != 0) {
            // The nearest named character is enough to end the walk. A character without a name
            // does not count, since it could not supply the track, and the voice then keeps its
            // own in the file.
            filter.skip("VoiceoverTrack");
            break;
        }
}

void SoundObject::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    SceneObject::serializeAttributes(out, options);
    const bool forEditor = hasWriteFlag(options, io::EARWF_FOR_EDITOR);
    // These two texts are not in the property table, so they are written by hand here and read
    // back under the same flag in deserializeAttributes.
    if (m_moveToClosestObject) {
        out->addString("MoveToClosestObjectIDs", m_closestIds.c_str());
        out->addString("MoveToClosestObjectTags", m_closestTags.c_str());
    }
    if (runMode() && !forEditor) {
        // A sound paused at the time of writing is not recorded as playing. Without a manager the
        // started flag alone decides.
        if (m_started && !(manager() && manager()->isEventPaused(m_eventInstance))) {
            out->addBool("IsPlaying", true);
            if (m_loopingEvent)
                out->addBool("FMODLoop", true);
        }
    } else if (forEditor) {
        out->addBool("PreviewInEditor", false);
        // A name shorter than two characters counts as no event, the same test that startEvent and
        // getEventLength use. The length is shown just when it is above 0.
        if (m_eventName.size() >= 2 && manager())
            if (const f32 length = manager()->getEventLengthByName(m_eventName.c_str()); length > 0.f)
                out->addFloat("SoundLength", length);
    }
}

void SoundObject::writeSpecialAttribute(const c8* name, io::IAttributes* out,
                                        io::SAttributeReadWriteOptions* /*options*/) const
{
    if (!out || !m_hasSubtitle || !core::stringc(name).equals_ignore_case("SubtitleID"))
        return;
    // An editor-time write: the list lives only for this call (addEnum copies the labels).
    SubtitleIdList choices;
    s32 index = 0;
    const c8* const* labels = choices.buildPlayableSubtitleIdList(this, index);
    // "0" and at least one line before the null end.
    if (choices.size() >= 3)
        out->addEnum(name, index, labels);
    else
        out->addInt(name, m_subtitleId);
}

void SoundObject::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    SceneObject::deserializeAttributes(in, options);
    // Tested after the base class has read the bound properties, because the flag itself is one of
    // them.
    if (m_moveToClosestObject) {
        m_closestIds = in->getAttributeAsString("MoveToClosestObjectIDs");
        m_closestTags = in->getAttributeAsString("MoveToClosestObjectTags");
    }
    // The editor's choice is a label that starts with the line's id (its int is the place
    // in the list, not the id).
    if (in->getAttributeType("SubtitleID") == io::EAT_ENUM)
        m_subtitleId = labelId(in->getAttributeAsString("SubtitleID").c_str());
    // 0 means no line in the rest of the code, so a negative id is brought to it here.
    if (m_subtitleId < 0)
        m_subtitleId = 0;
    if (in->existsAttribute("IsPlaying")) {
        // A sound recorded as not playing has had its start already. Without this reset, loading
        // the checkpoint would play it a second time.
        if (!in->getAttributeAsBool("IsPlaying") && m_soundTrigger == STM_ON_LEVEL_START)
            m_soundTrigger = STM_NONE;
        // A looping sound that played when the checkpoint was written starts again.
        if (in->existsAttribute("FMODLoop"))
            m_soundTrigger = STM_ON_LEVEL_START;
    }
    if (m_looping)
        drawLoopInterval();
    // Tests the first eight characters, so "snapshot:/Quiet" sets the flag. It makes pause leave
    // the sound alone and softens the stop in the destructor.
    m_snapshot = std::strncmp(m_eventName.c_str(), "snapshot", 8) == 0;
    // A character's lines come from the file of the character's name; a track that would
    // leave the folder names no file.
    if (m_subtitleType == 1 && !m_voiceoverTrack.empty()) {
        if (m_voiceoverTrack.findFirstChar("/\\:", 3) < 0 && m_voiceoverTrack.find("..") < 0) {
            // The track "Guard" gives "Content/Language/English/Subtitles/Guard.xml". When the
            // test above fails, m_subtitleFile keeps its earlier value.
            m_subtitleFile = core::stringc("Content/Language/English/Subtitles/") + m_voiceoverTrack + ".xml";
        } else {
            core::stringc line("Warning: ");
            line += getSceneNodeLabel(this, true);
            line += ": the voice-over track \"";
            line += m_voiceoverTrack;
            line += "\" names no subtitle file; its lines have none.";
            logMessage(line.c_str(), ELL_WARNING);
        }
    }
}

// The wait in seconds between two replays of a looping emitter; a range of (3, 5) gives something
// between 3 and 5. It is drawn when the attributes are read and again after each timed replay in
// OnAnimate.
void SoundObject::drawLoopInterval() { m_loopInterval = randomFloatBetween(m_loopTimerRange.X, m_loopTimerRange.Y); }

void SoundObject::setRumbleAmount(f32 amount) { m_rumbleAmount = amount; }

// Volumes are percentages here and factors in the manager: 80 is passed on as 0.8.
void SoundObject::setVolume(f32 percent)
{
    m_volume = percent;
    if (SoundManager* sound = manager())
        sound->setEventVolume(m_eventInstance, percent * 0.01f);
}

void SoundObject::setParameter(const c8* name, f32 value)
{
    if (SoundManager* sound = manager())
        sound->setEventParameter(m_eventInstance, name, value, true);
}

void SoundObject::setParameterFromVariable(const c8* name, const c8* reference, bool remember)
{
    // With remember set, update3D goes on sending the variable's value under this name. Otherwise
    // the value is sent just once, below.
    if (remember)
        m_parameterName = name ? name : "";
    m_parameterVariable.parse(reference ? reference : "");
    // The cast relies on resolve being asked for SOT_VARIABLE objects, so the type argument and
    // the cast must stay in step.
    if (auto* variable = static_cast<VariableObject*>(m_parameterVariable.resolve(this, SOT_VARIABLE)))
        setParameter(name, variable->getValue());
}

// 0 is returned both when no parameter name was remembered and when the variable cannot be found.
f32 SoundObject::getVariableValue()
{
    if (m_parameterName.empty())
        return 0.f;
    auto* variable = static_cast<VariableObject*>(m_parameterVariable.resolve(this, SOT_VARIABLE));
    return variable ? variable->getValue() : 0.f;
}

// The tags text is a tag expression where the level logic is there to read it; else any one
// of the listed tags will do.
bool SoundObject::matchesClosestTags(SceneObject* object, const std::vector<s32>& tags) const
{
    const SceneServices& services = sceneServices();
    if (services.matchesTagExpression)
        return services.matchesTagExpression(m_closestTags.c_str(), object);
    // A text that yields no tags matches nothing here, since any_of over an empty list is false.
    // An empty text does not get this far: moveToClosestObject then skips the tag test.
    return std::any_of(tags.begin(), tags.end(), [object](s32 tag) { return object->hasTag(tag); });
}

// Null texts become empty ones. An empty tag text lifts the tag filter; the ids still choose the
// candidates.
void SoundObject::setMoveToClosestObject(bool move, const c8* ids, const c8* tags)
{
    m_moveToClosestObject = move;
    m_closestIds = ids ? ids : "";
    m_closestTags = tags ? tags : "";
}

// Puts a playing sound on the line between the two matches nearest to the listener, so it glides
// along a row of markers instead of jumping from one to the next. With matches at (0,0,0) and
// (10,0,0) and the listener at (4,0,3), the sound goes to (4,0,0). update3D calls this before it
// reads the position.
void SoundObject::moveToClosestObject()
{
    SoundManager* sound = manager();
    if (!sound || !m_moveToClosestObject || !isPlaying())
        return;
    VariableExpression matches;
    matches.text = m_closestIds;
    matches.evaluate(this, false);
    const std::vector<s32> tags = parseTagList(m_closestTags.c_str(), false);
    const core::vector3df& listener = sound->getListenerPosition();
    // The two nearest distinct positions among the matches.
    bool haveFirst = false, haveSecond = false;
    core::vector3df first, second;
    f32 firstDistance = 0.f, secondDistance = 0.f;
    for (const SceneObjectHandle& handle : matches.matched) {
        SceneObject* object = handle.get();
        if (!object || object == this)
            continue;
        if (!m_closestTags.empty() && !matchesClosestTags(object, tags))
            continue;
        const core::vector3df position = object->getAbsolutePosition();
        // Squared distances order the matches just as well and save the square root.
        const f32 distance = position.getDistanceFromSQ(listener);
        // A second match at the same spot would shrink the line to a point, so it is passed over.
        if (haveFirst && position.equals(first))
            continue;
        if (!haveFirst || distance < firstDistance) {
            // The former nearest becomes the second, and haveSecond takes the old haveFirst so
            // that the first match leaves no false second. Squared distances 9, 4 and 6 in turn
            // give first 9, then first 4 with second 9, then second 6.
            second = first;
            secondDistance = firstDistance;
            haveSecond = haveFirst;
            first = position;
            firstDistance = distance;
            haveFirst = true;
        } else if (!haveSecond || distance < secondDistance) {
            second = position;
            secondDistance = distance;
            haveSecond = true;
        }
    }
    // Used when nothing matches: the sound is sent 10000 units above the listener instead of
    // staying where it last was.
    core::vector3df target = listener + core::vector3df(0.f, 10000.f, 0.f);
    if (haveSecond)
        target = core::line3df(first, second).getClosestPoint(listener);
    else if (haveFirst)
        target = first;
    const core::vector3df current = getAbsolutePosition();
    // Spares the matrix inversion and the node update while the target stands still.
    if (target.equals(current, 1e-6f))
        return;
    // The target is in world space while setPosition expects coordinates relative to the parent,
    // hence the inverse transformation. If the parent's matrix cannot be inverted, the world
    // position is used as it is.
    core::vector3df local = target;
    if (Parent) {
        core::matrix4 toParent;
        if (Parent->getAbsoluteTransformation().getInverse(toParent))
            toParent.transformVect(local);
    }
    setPosition(local);
    // update3D reads the absolute position straight after this call, and the node would otherwise
    // refresh it no sooner than its next animation step.
    updateAbsolutePosition();
}

// Other events are left to play out, while a looping one would go on without end.
void SoundObject::stopWithClass()
{
    if (m_isScatterShot || m_loopingEvent)
        stop(false);
}

// ---- playback --------------------------------------------------------------------------------

bool SoundObject::isPlaying() const
{
    // A paused sound counts as playing, which keeps its track held and its conversation waiting. A
    // line held without a running event does not, although m_started is set; that is how
    // updateVoice comes to count its gap.
    SoundManager* sound = manager();
    return m_started && m_eventInstance.isValid()
           && (m_pauseCount > 0 || (sound && sound->isEventPlaying(m_eventInstance)));
}

void SoundObject::play(f32 fadeIn, bool handover)
{
    m_lipSyncTrackKnown = false; // a new line: its track is looked up again
    // Looked up again just when no live speaker is known, so a speaker found earlier stays in use
    // for later lines.
    if (!getSpeaker() && !m_voiceoverTrack.empty())
        findSpeaker();
    // A sound inside a hidden class does not start, and no fade is set up for it either.
    SceneObject* enclosing = getEnclosingClass();
    if (enclosing && !enclosing->isTrulyVisible())
        return;
    // A sound that plays already needs no claim on the track: startEvent lowers its pause count or
    // starts it over. A voice that is not playing goes through playVoice, which settles who holds
    // the track.
    if (isPlaying() || m_voiceoverTrack.empty())
        startEvent();
    else
        playVoice(handover);
    // Comes after the start because startEvent sets the full volume itself. The event is silenced
    // here and updateFades raises it frame by frame.
    if (fadeIn > 0.f) {
        m_fadingIn = true;
        m_fadingOut = false;
        m_fadeStart = 0.f;
        m_fadeTarget = 1.f;
        m_fadeDuration = fadeIn;
        m_fadeElapsed = 0.f;
        if (SoundManager* sound = manager())
            sound->setEventVolume(m_eventInstance, 0.f);
    }
}

// Continues a paused event or creates and starts a new one, then shows the subtitle line of a
// voice. Plain sounds come straight from play, voices also from playVoice once the track is free.
// The position, volume and occlusion have to be in place before the start, the display and the
// ducking follow it.
void SoundObject::startEvent()
{
    SoundManager* sound = manager();
    // Each call takes back one pause. With a count of 2 it drops to 1 and the sound stays paused;
    // with a count of 1 it reaches 0 and the code goes on to continue the event.
    if (m_pauseCount > 0 && --m_pauseCount > 0)
        return;
    // A paused event goes on from where it stood. Returning here keeps its subtitle line and cues
    // from starting over.
    if (sound && m_eventInstance.isValid() && sound->isEventPaused(m_eventInstance)) {
        sound->setEventPaused(m_eventInstance, false);
        m_started = true;
        m_paused = false;
        return;
    }
    if (!sound)
        return;
    // A voice with a speaker stays silent while it is hidden, even where play let it through
    // because it has no enclosing class.
    if (getSpeaker() && !isTrulyVisible())
        return;
    m_gapTimer = 0.f;
    // The reference is resolved at the start of the line, so a follower created since loading is
    // found. It takes over m_followSubtitles, which keeps a ducked conversation ducked in its next
    // line.
    if (m_nextSoundRef.isSet()) {
        SoundObject* next = asSound(m_nextSoundRef.resolve(this, SOT_SOUND));
        m_linkedSound.set(next);
        if (next)
            next->m_followSubtitles = m_followSubtitles;
    }
    // Releasing a looping event would leave it sounding for good, so it is stopped first, with
    // room to fade.
    if (m_eventInstance.isValid() && m_loopingEvent)
        sound->stopEvent(m_eventInstance, false);
    const bool voice = !m_voiceoverTrack.empty();
    // The voice whose subtitle line is on show, to compare this one with.
    SoundObject* shown = nullptr;
    if (voice)
        for (const SceneObjectHandle& handle : registeredVoices(*sound))
            if (SoundObject* other = asSound(handle.get()); other && other != this && other->isPlaying()
                                                            && other->m_followSubtitles && other->m_hasSubtitle
                                                            && other->m_subtitleAudible) {
                shown = other;
                break;
            }
    if (m_eventName.size() >= 2) {
        // The previous one-shot plays out on its own; replays of a looping emitter overlap.
        sound->releaseEvent(m_eventInstance);
        SoundManager::setErrorContext(this);
        m_eventInstance = sound->createEventInstance(m_eventName.c_str());
        // Kept apart from m_volume because ducking halves it, and getLipSyncLevel divides by it.
        m_currentVolume = m_volume * 0.01f;
        sound->setEventVolume(m_eventInstance, m_currentVolume);
    }
    // Done before the event starts, so its first moment already has the right place and muffling.
    // Both updates are forced, since m_started may still be false and they would otherwise hold
    // back.
    updateAbsolutePosition();
    update3D(true);
    updateOcclusion(true);
    SoundManager::setErrorContext(this);
    const bool startedNow = sound->startEvent(m_eventInstance);
    if (voice) {
        // Whether its line lets the player move, asked once per line (the table is only
        // rebuilt at a level start).
        const SubtitleEntry* own = m_hasSubtitle ? findPlayableSubtitle(m_subtitleId, this) : nullptr;
        m_lineFreesPlayer = own && own->enableControls;
        // A line that blocks the player is not ducked here. Another one gives way if the line on
        // show blocks or is closer to the listener: at 10 units against 5, this one is ducked.
        // duckVoiceChain also clears m_followSubtitles, which the next test reads.
        if (shown && !isBlockingLineForObject(this)) {
            // Two lines at once: only the nearer, or the one that holds the player, stays at full volume.
            const core::vector3df& listener = sound->getListenerPosition();
            if (isBlockingLineForObject(shown)
                || getSoundPosition().getDistanceFromSQ(listener)
                       > shown->getSoundPosition().getDistanceFromSQ(listener))
                duckVoiceChain();
        }
        // A ducked voice speaks at half volume and brings no subtitle: 80 percent becomes 0.4. The
        // flag may also come from the line before it, so the volume is set here again.
        if (!m_followSubtitles) {
            m_currentVolume = m_volume * 0.01f * 0.5f;
            sound->setEventVolume(m_eventInstance, m_currentVolume);
        } else if (m_hasSubtitle) {
            // A level voice's lines are the level's subtitles.
            if (m_subtitleType == 0 && m_subtitleFile.empty() && subtitleServices().getLevelSubtitlePath)
                m_subtitleFile = subtitleServices().getLevelSubtitlePath();
            // Needs the event created above, because the reach is asked from the instance. The
            // display is told of the line even when it is out of earshot.
            m_subtitleAudible = isWithinEarshot();
            if (soundServices().startDialogueLine)
                soundServices().startDialogueLine(this, m_subtitleId, m_subtitleAudible);
        }
    }
    if (!startedNow) {
        if (voice) {
            // A missing line holds its conversation for 3 seconds; a subtitle line without its
            // event stands for a voice as long as the line is shown, then the delay follows.
            m_started = true;
            m_heldSilent = true;
            // updateVoice counts this timer up until it passes m_nextLineDelay. With 2 seconds of
            // silence and a delay of 0.3 it runs from -2 to 0.3, so 2.3 seconds in all; without a
            // silent duration it runs from -2.7 to 0.3, which is 3 seconds.
            m_gapTimer = m_silentLineSeconds > 0.f ? -m_silentLineSeconds : m_nextLineDelay - 3.f;
        }
        return;
    }
    m_heldSilent = false;
    m_oneShotEvent = sound->isEventOneShot(m_eventInstance);
    // An event that is a one-shot by its flag but reports a negative length is treated as looping
    // as well.
    m_loopingEvent = !m_oneShotEvent || sound->isEventLengthNegative(m_eventInstance);
    m_fadingOut = false;
    m_dialogueFlags[0] = false;
    m_replayPending = false;
    setSpeakerTalking(true);
    m_started = true;
    // The second call, now with m_started set, applies the pause radius, so a sound started too
    // far from the camera is paused at once.
    update3D(true);
    // One-shots rumble once from here; looping events get their levels from updateLoopRumble as
    // they play.
    if (m_rumbleAmount != 0.f && !m_loopingEvent)
        startRumble();
}

void SoundObject::startRumble()
{
    core::vector3df cameraPosition, cameraForward;
    SoundManager* sound = manager();
    if (!sound || !soundServices().rumblePlayer
        || !(soundServices().camera && soundServices().camera(cameraPosition, cameraForward)))
        return;
    // Full strength within 5 units, none beyond 30.
    const f32 d = cameraPosition.getDistanceFrom(getAbsolutePosition());
    // At 17.5 units this is (17.5 - 5) / 25 = 0.5, which leaves half of the strength.
    const f32 t = std::min(std::max((d - 5.f) / 25.f, 0.f), 1.f);
    // The rumble lasts half as long as the event.
    soundServices().rumblePlayer((1.f - t) * m_rumbleAmount, sound->getEventLength(m_eventInstance) * 0.5f);
}

void SoundObject::pause(bool endLine)
{
    // Left out before the count is raised, so a snapshot needs no matching resume.
    if (m_snapshot)
        return;
    SoundManager* sound = manager();
    if (sound && m_eventInstance.isValid()) {
        // Without this a one-shot that has run out would look merely paused, and resume would set
        // its speaker talking again. Looping emitters are left out of the test.
        if (m_started && !m_loopingEvent && !m_looping && !sound->isEventPlaying(m_eventInstance)
            && !sound->isEventPaused(m_eventInstance))
            m_started = false; // it has ended
        if (m_started && !sound->isEventPaused(m_eventInstance)) {
            sound->setEventPaused(m_eventInstance, true);
            m_paused = true;
            if (endLine)
                endDialogueLine();
        }
    }
    setSpeakerTalking(false);
    // Counted even when nothing was playing, so pauses from several sources nest: after two pauses
    // the sound stays quiet until the second resume, or until play has been called as often.
    ++m_pauseCount;
}

void SoundObject::resume()
{
    // A resume without a pause is ignored, which keeps the count from going below 0.
    if (m_pauseCount <= 0)
        return;
    if (--m_pauseCount > 0 || !m_eventInstance.isValid())
        return;
    SoundManager* sound = manager();
    if (sound && sound->isEventPaused(m_eventInstance)) {
        sound->setEventPaused(m_eventInstance, false);
        m_paused = false;
    }
    // pause may have found the sound ended and cleared m_started; its speaker then stays silent.
    if (m_started)
        setSpeakerTalking(true);
}

// Forgets pending pauses and hands the event over to stopInstance, which fires the remaining cues.
// The track stays registered, so callers that end a voice follow up with unregisterTrack or
// register another voice in its place.
void SoundObject::stop(bool immediate)
{
    m_started = false;
    m_loopingEvent = false;
    m_pauseCount = 0;
    stopInstance(immediate);
    // A stop that comes during the wait after the level start thus cancels the start, as OnAnimate
    // looks at the trigger just when the wait is over.
    if (runMode() && m_soundTrigger == STM_ON_LEVEL_START)
        m_soundTrigger = STM_NONE;
}

// Only sets up the fade; updateFades carries it out and stops the sound at its end. It replaces a
// running fade-in, and a duration of 0 or less ends the sound at the next update.
void SoundObject::fadeOut(f32 seconds)
{
    m_fadeStart = 1.f;
    m_fadeTarget = 0.f;
    m_fadeDuration = seconds;
    m_fadeElapsed = 0.f;
    m_fadingIn = false;
    m_fadingOut = true;
}

// ---- every frame -----------------------------------------------------------------------------

void SoundObject::OnAnimate(u32 timeMs)
{
    // For a hidden sound the level-start wait, the replay timer, the fades and the voice gaps all
    // stand still and go on when it is shown.
    if (runMode() && IsVisible) {
        const f32 dt = runState().getDeltaTime();
        if (m_levelStartCounter >= 0) {
            // The speaker is looked up at count 30 and the sound starts at 31, so speakers have
            // had those frames to appear. The counter then becomes -1, which ends the wait.
            if (m_levelStartCounter == kLevelStartFrames && !m_voiceoverTrack.empty())
                findSpeaker();
            if (m_levelStartCounter > kLevelStartFrames) {
                if (m_soundTrigger == STM_ON_LEVEL_START)
                    play(0.f);
                m_levelStartCounter = -1;
            } else {
                ++m_levelStartCounter;
            }
        }
        update3D(false);
        updateLoopRumble();
        // The timer runs on whether or not the last replay is still sounding, so replays can
        // overlap when the interval is shorter than the event.
        if (m_looping) {
            m_loopElapsed += dt;
            if (m_loopElapsed > m_loopInterval) {
                play(0.f);
                drawLoopInterval();
                m_loopElapsed = 0.f;
            }
        }
        updateMusicFade();
        updateFades(dt);
        updateOcclusion(false);
        updateVoice(dt);
    }
    SceneObject::OnAnimate(timeMs);
}

void SoundObject::updateFades(f32 dt)
{
    if (!m_fadingIn && !m_fadingOut)
        return;
    SoundManager* sound = manager();
    m_fadeElapsed += dt;
    // A duration of 0 counts as done, which also keeps the division below from dividing by zero.
    const bool done = m_fadeDuration <= 0.f || m_fadeElapsed >= m_fadeDuration;
    // A quarter of the way through a fade-in the value is 0.25, so a sound at 80 percent plays at
    // 0.2.
    const f32 t = done ? 1.f : m_fadeElapsed / m_fadeDuration;
    const f32 value = m_fadeStart + (m_fadeTarget - m_fadeStart) * t;
    if (m_started && sound)
        sound->setEventVolume(m_eventInstance, m_volume * 0.01f * value);
    if (!done)
        return;
    // The end of a fade-in sets the plain volume once more; the end of a fade-out stops the sound
    // and lets the event finish softly.
    if (m_fadingIn) {
        m_fadingIn = false;
        if (sound)
            sound->setEventVolume(m_eventInstance, m_volume * 0.01f);
    } else {
        m_fadingOut = false;
        stop(false);
    }
}

// Sends the event its parameter, position, velocity and direction, then applies the pause radius.
// startEvent calls it twice with forced set, OnAnimate once a frame without. Without a camera just
// the parameter is sent.
void SoundObject::update3D(bool forced)
{
    SoundManager* sound = manager();
    if (!sound || !m_eventInstance.isValid())
        return;
    if (!m_parameterName.empty())
        if (auto* variable = static_cast<VariableObject*>(m_parameterVariable.resolve(this, SOT_VARIABLE)))
            sound->setEventParameter(m_eventInstance, m_parameterName.c_str(), variable->getValue(), true);
    core::vector3df cameraPosition, cameraForward;
    if (!(soundServices().camera && soundServices().camera(cameraPosition, cameraForward)))
        return;
    // May move the node, so it has to come before the position is read.
    moveToClosestObject();
    const core::vector3df& position = getAbsolutePosition();
    // An X of 0 is taken as no earlier position. The velocity then comes out as 0 instead of a
    // leap from the origin.
    if (m_lastPosition.X == 0.f)
        m_lastPosition = position;
    const f32 dt = runState().getDeltaTime();
    const core::vector3df velocity = dt != 0.f ? (position - m_lastPosition) / dt : core::vector3df();
    // The event is placed at the camera with fixed axes, so where the object stands does not
    // matter for it.
    if (!m_update3D) {
        const core::vector3df forward(0.f, 0.f, 1.f), up(0.f, 1.f, 0.f);
        sound->set3DAttributes(m_eventInstance, &cameraPosition, &velocity, &forward, &up);
    } else if (forced || m_started) {
        const core::matrix4& transform = getAbsoluteTransformation();
        core::vector3df where = position, forward(0.f, 0.f, 1.f), up(0.f, 1.f, 0.f);
        // The zero vector means no override. An overriding position faces the camera, while the
        // node's own position uses the node's rotation; the up vector comes from the node in both
        // cases.
        if (m_positionOverride != core::vector3df()) {
            where = m_positionOverride;
            forward = (cameraPosition - m_positionOverride).normalize();
        } else {
            transform.rotateVect(forward);
            forward.normalize();
        }
        transform.rotateVect(up);
        up.normalize();
        sound->set3DAttributes(m_eventInstance, &where, &velocity, &forward, &up);
    }
    m_lastPosition = position;
    if (m_pauseRadius > 0.f && m_started) {
        const bool far = m_lastPosition.getDistanceFromSQ(cameraPosition) > m_pauseRadius * m_pauseRadius;
        // m_pausedByRadius allows one pause on the way out and one resume on the way in. Without
        // it m_pauseCount would climb with every frame spent outside and would mix with pauses
        // from elsewhere.
        if (far && !m_pausedByRadius) {
            pause(true);
            m_pausedByRadius = true;
        } else if (!far && m_pausedByRadius) {
            resume();
            m_pausedByRadius = false;
        }
    }
}

void SoundObject::updateMusicFade()
{
    SoundManager* sound = manager();
    if (!sound || !m_eventInstance.isValid() || m_musicFadeRadius.Y == 0.f || !m_started || m_paused
        || !sound->isEventPlaying(m_eventInstance))
        return;
    const f32 inner = m_musicFadeRadius.X, outer = m_musicFadeRadius.Y;
    const f32 d = sound->getListenerPosition().getDistanceFrom(getAbsolutePosition());
    if (d > outer)
        return;
    const f32 span = outer - inner;
    // When both radii are equal or reversed there is no span to divide by, and the result jumps
    // from 0 to 1 at the inner radius.
    const f32 t = span > 0.f ? std::min(std::max((d - inner) / span, 0.f), 1.f) : (d > inner ? 1.f : 0.f);
    // With radii 10 and 30, a distance of 20 gives t = 0.5, and a fade volume of 0.2 then caps the
    // music at 0.5 * 0.2 + 0.5 = 0.6. At the outer edge the cap would be 1, so nothing is sent.
    if (1.f - t > 0.f)
        sound->lowerMusicVolumeCap((1.f - t) * m_musicFadeVolume + t);
}

void SoundObject::updateLoopRumble()
{
    SoundManager* sound = manager();
    if (!sound || m_rumbleAmount == 0.f || !m_started || !m_loopingEvent || !soundServices().setRumbleLevels)
        return;
    // Follows the loudness of the loop frame by frame, with the same level for both values.
    const f32 level = sound->getEventLevelSum(m_eventInstance) * m_rumbleAmount;
    soundServices().setRumbleLevels(level, level);
}

// The forced path serves startEvent, where m_started may not be set yet; the other runs each frame
// for a sound that plays or is paused. Both share the last result and its time, so a replay soon
// after a start casts no new rays.
void SoundObject::updateOcclusion(bool forced)
{
    SoundManager* sound = manager();
    if (!sound || !m_eventInstance.isValid())
        return;
    const u32 now = runState().getTimeMs();
    // The unsigned difference stays right when the millisecond clock wraps round to 0.
    const bool due = !m_occlusionComputed || now - m_lastOcclusionTime > kOcclusionIntervalMs;
    if (forced) {
        if (due) {
            sound->computeSoundOcclusion(m_eventInstance, getAbsolutePosition(), m_occlusion);
            m_lastOcclusionTime = now;
            m_occlusionComputed = true;
        }
        // Sent even when the old result is reused, because the event instance is new and has no
        // value yet.
        sound->setEventParameter(m_eventInstance, "Occlusion", m_occlusion, false);
        return;
    }
    if (!m_started || !due || !(m_pauseCount > 0 || sound->isEventPlaying(m_eventInstance)))
        return;
    sound->computeSoundOcclusion(m_eventInstance, getAbsolutePosition(), m_occlusion);
    sound->setEventParameter(m_eventInstance, "Occlusion", m_occlusion, false);
    m_lastOcclusionTime = now;
    m_occlusionComputed = true;
}

// ---- voice lines and conversations -------------------------------------------------------------

const c8* const dialogueCueNames[DCK_COUNT] = {"setEmotion", "setAnimation", "setTarget", "setLookAt", "setTrigger"};

// An id of 0 or below also switches the subtitle off, so the two fields cannot disagree after this
// call.
void SoundObject::setSubtitleId(s32 id)
{
    m_subtitleId = id;
    m_hasSubtitle = id > 0;
}

// Only parsed here; startEvent and getConversationChain resolve it when they need the object.
void SoundObject::setNextSoundReference(const c8* reference) { m_nextSoundRef.parse(reference ? reference : ""); }

void SoundObject::setDialogueCues(const DialogueCueLists& cues)
{
    // The copy may carry marks from an earlier playing. Clearing them lets fireCues run the cues
    // again for this line.
    m_cues = cues;
    for (DialogueCueList& list : m_cues)
        for (DialogueSetting& cue : list)
            cue.applied = 0;
}

void SoundObject::applyDialogueLine(const SubtitleEntry& entry)
{
    // The subtitle reader keeps delays finite; a hand-made entry falls back to its default.
    m_nextLineDelay = std::isfinite(entry.nextDialogueDelay) ? entry.nextDialogueDelay : kDefaultLineDelay;
    setDialogueCues(entry.settings);
    // Without its event the line holds for its duration (at least the screen's shortest, 1 s).
    m_silentLineSeconds = std::isfinite(entry.duration) && entry.duration > 0.f ? entry.duration : kShortestSilentLine;
    m_hasText = !entry.text.empty();
    // Kept so that endDialogueLine and isActive can tell this voice's line from one with the same
    // id in another file.
    m_subtitleFile = entry.collection;
}

// Replaces the pending lines and does not add to them. They start from updateVoice when this
// voice's line is over, unless a linked sound comes first.
void SoundObject::queueSubtitles(const c8* collection, const std::vector<s32>& ids)
{
    m_queuedSubtitleCollection = collection ? collection : "";
    m_queuedSubtitleIds = ids;
}

// Asks the live instance first and falls back to the name, so a length is known before the sound
// has started. 0 means unknown.
f32 SoundObject::getEventLength() const
{
    SoundManager* sound = manager();
    if (!sound)
        return 0.f;
    if (m_eventInstance.isValid())
        return sound->getEventLength(m_eventInstance);
    return m_eventName.size() >= 2 ? sound->getEventLengthByName(m_eventName.c_str()) : 0.f;
}

f32 SoundObject::getTimelinePosition() const
{
    SoundManager* sound = manager();
    return sound ? sound->getEventTimelinePosition(m_eventInstance) : 100.f;
}

// An event without 3D placement is heard at the listener, so its distance counts as 0 when
// startEvent compares two voices.
core::vector3df SoundObject::getSoundPosition() const
{
    SoundManager* sound = manager();
    if (sound && m_eventInstance.isValid() && !sound->isEvent3D(m_eventInstance))
        return sound->getListenerPosition();
    if (m_positionOverride != core::vector3df())
        return m_positionOverride;
    return getAbsolutePosition();
}

// ---- speaker ---------------------------------------------------------------------------------

VoiceSpeaker* SoundObject::getSpeaker() const { return dynamic_cast<VoiceSpeaker*>(m_speaker.get()); }

VoiceSpeaker* SoundObject::findSpeaker()
{
    VoiceSpeaker* speaker = dynamic_cast<VoiceSpeaker*>(findSceneObjectAncestor(this, SOT_CHARACTER));
    // A character with the track's name wins over the one this node hangs under, so a line can sit
    // anywhere in the scene.
    if (VoiceSpeaker* named = characterNamed(m_voiceoverTrack.c_str()))
        speaker = named;
    // The handle keeps the scene object and not the speaker interface, because the object is what
    // can go away. getSpeaker casts back and gives null once it has.
    m_speaker.set(speaker ? speaker->getVoiceSpeakerObject() : nullptr);
    return getSpeaker();
}

// The speaker that was told of the voice is remembered in m_enabledSpeaker. m_speaker may change
// in between, and the notice to switch off has to reach the same one.
void SoundObject::setEnabled(bool on)
{
    if (on == m_enabled)
        return;
    m_enabled = on;
    if (on) {
        VoiceSpeaker* speaker = getSpeaker();
        m_enabledSpeaker.set(speaker ? speaker->getVoiceSpeakerObject() : nullptr);
        if (speaker)
            speaker->onVoiceEnabled(true);
        return;
    }
    auto* speaker = dynamic_cast<VoiceSpeaker*>(m_enabledSpeaker.get());
    m_enabledSpeaker.reset();
    if (speaker)
        speaker->onVoiceEnabled(false);
}

// The speaker adds up talking voices, so m_talkingRaised makes sure that one raise is followed by
// at most one lowering, however often stops and pauses call this.
void SoundObject::setSpeakerTalking(bool talking)
{
    if (talking) {
        if (m_talkingRaised)
            return;
        if (VoiceSpeaker* speaker = getSpeaker())
            speaker->addTalking(true);
        m_talkingRaised = true;
    } else if (m_talkingRaised) {
        if (VoiceSpeaker* speaker = getSpeaker())
            speaker->addTalking(false);
        m_talkingRaised = false;
        // A voice that falls silent loses its ducked state, and its next line starts at full
        // volume with its subtitle.
        m_followSubtitles = true;
    }
}

// ---- chains ----------------------------------------------------------------------------------

SoundObject* SoundObject::getLinkedSoundObject() const { return asSound(m_linkedSound.get()); }

void SoundObject::clearLinkedSounds() { m_linkedSound.reset(); }

// Adds the sound at the end of the chain: with A followed by B, linking C to A makes it follow B.
// On the way the follow state is handed from voice to voice.
void SoundObject::linkSoundObject(SoundObject* sound)
{
    if (!sound || sound == this)
        return;
    // Two voices interrupting each other would link a loop: a sound already in this chain, or
    // one whose own chain leads back here, is not linked again.
    SoundObject* end = this;
    for (u32 steps = 0; SoundObject* next = end->getLinkedSoundObject(); ++steps) {
        if (next == sound || steps >= kMaxVoiceChainLength)
            return;
        next->m_followSubtitles = end->m_followSubtitles;
        end = next;
    }
    u32 steps = 0;
    // Refuses a sound whose own chain comes back to this one: if C leads to A, C is not linked
    // behind A.
    for (SoundObject* after = sound->getLinkedSoundObject(); after; after = after->getLinkedSoundObject())
        if (after == this || ++steps > kMaxVoiceChainLength)
            return;
    end->m_linkedSound.set(sound);
}

// Follows the next-sound references set for the lines, not the links made at run time, so it works
// before a line has started. The starting voice is not in the result.
void SoundObject::getConversationChain(std::vector<SoundObject*>& chain)
{
    chain.clear();
    SoundObject* current = this;
    while (current->m_nextSoundRef.isSet()) {
        SoundObject* next = asSound(current->m_nextSoundRef.resolve(this, SOT_SOUND));
        if (!next)
            break;
        chain.push_back(next);
        // A chain longer than the limit is taken for a loop. The walk ends with an error in the
        // log, and the voices gathered so far stay in the result.
        if (chain.size() > kMaxVoiceChainLength) {
            core::stringc line("ERROR: Infinite looping queued conversation detected with SoundObject: ");
            line += getSceneNodeLabel(this, true);
            logMessage(line.c_str(), ELL_ERROR);
            break;
        }
        current = next;
    }
}

// Sets this voice and those linked behind it to half or full volume and makes their subtitles
// follow suit: a volume of 100 becomes 0.5 or 1. The step limit ends the walk if the links form a
// loop.
void SoundObject::setChainVolume(bool ducked)
{
    SoundManager* sound = manager();
    SoundObject* voice = this;
    for (u32 steps = 0; voice && steps <= kMaxVoiceChainLength; ++steps) {
        voice->m_followSubtitles = !ducked;
        voice->m_currentVolume = voice->m_volume * 0.01f * (ducked ? 0.5f : 1.f);
        if (sound)
            sound->setEventVolume(voice->m_eventInstance, voice->m_currentVolume);
        voice = voice->getLinkedSoundObject();
    }
}

void SoundObject::duckVoiceChain() { setChainVolume(true); }

void SoundObject::duckOtherVoices()
{
    SoundManager* sound = manager();
    // A voice that is ducked itself, or has no line, does not push the others down.
    if (!sound || !m_followSubtitles || m_subtitleId == 0)
        return;
    for (const SceneObjectHandle& handle : registeredVoices(*sound))
        if (SoundObject* voice = asSound(handle.get()); voice && voice != this && voice->isPlaying())
            voice->duckVoiceChain();
}

void SoundObject::restoreFirstPlayingVoice()
{
    SoundManager* sound = manager();
    if (!sound || m_subtitleId <= 0 || !m_followSubtitles)
        return;
    for (const SceneObjectHandle& handle : registeredVoices(*sound))
        if (SoundObject* voice = asSound(handle.get()); voice && voice != this && voice->isPlaying()) {
            // Just one voice with its chain is brought back, so that two lines do not compete at
            // full volume again.
            voice->setChainVolume(false);
            return;
        }
}

void SoundObject::unregisterTrack()
{
    SoundManager* sound = manager();
    // Cleared just while this voice is still the holder. Otherwise a voice that has taken the
    // track since would lose its entry, and updateVoice would no longer carry its conversation on.
    if (sound && sound->findRegisteredSoundObject(m_voiceoverTrack.c_str()) == this)
        sound->registerSoundObject(m_voiceoverTrack.c_str(), nullptr);
}

SoundObject* SoundObject::findPlayingVoice()
{
    SoundManager* sound = manager();
    SoundObject* voice = sound ? sound->findRegisteredSoundObject(m_voiceoverTrack.c_str()) : nullptr;
    return voice && voice->isPlaying() ? voice : nullptr;
}

void SoundObject::stopOtherVoices()
{
    SoundManager* sound = manager();
    if (!sound)
        return;
    // The speakers of this conversation: this voice's track and those of its chain.
    std::vector<SoundObject*> chain;
    getConversationChain(chain);
    std::vector<core::stringc> tracks{m_voiceoverTrack};
    for (SoundObject* voice : chain)
        tracks.push_back(voice->m_voiceoverTrack);
    // Track names are compared in lower case, so "Guard" and "guard" are the same speaker.
    for (core::stringc& track : tracks)
        track.make_lower();
    const auto shares = [&tracks](const core::stringc& track) {
        core::stringc lower = track;
        lower.make_lower();
        return std::find(tracks.begin(), tracks.end(), lower) != tracks.end();
    };
    for (const SceneObjectHandle& handle : registeredVoices(*sound)) {
        SoundObject* other = asSound(handle.get());
        if (!other || other == this || !other->m_started || !other->isPlaying())
            continue;
        bool shared = shares(other->m_voiceoverTrack);
        if (!shared) {
            // The vector can be filled anew because the names needed from it are already copied
            // into tracks. A voice on another track is stopped as well when a later line of its
            // conversation belongs to a speaker of this one.
            other->getConversationChain(chain);
            shared = std::any_of(chain.begin(), chain.end(),
                                 [&shares](SoundObject* voice) { return shares(voice->m_voiceoverTrack); });
        }
        if (shared) {
            other->stop(false);
            other->unregisterTrack();
        }
    }
}

// ---- hand-over -------------------------------------------------------------------------------

void SoundObject::playVoice(bool handover)
{
    SoundManager* sound = manager();
    if (!sound)
        return;
    const c8* track = m_voiceoverTrack.c_str();
    SoundObject* holder = sound->findRegisteredSoundObject(track);
    if (!holder) {
        stopOtherVoices();
        startEvent();
        // Registered even if the event failed to start, since updateVoice counts the gap of a
        // silently held line just for the track's holder.
        sound->registerSoundObject(track, this);
        return;
    }
    if (!handover)
        return; // the track's voice speaks on
    if (!m_resumeInterrupted) {
        // The holder's line is given up for good here, and unrelated voices are ducked before the
        // new line starts.
        holder->stop(false);
        stopOtherVoices();
        duckOtherVoices();
        startEvent();
        sound->registerSoundObject(track, this);
        return;
    }
    if (holder->isPlaying()) {
        // The interrupted line plays again once this one has ended.
        SceneObjectHandle keep(holder);
        // Stopping fires the holder's remaining cues, and a trigger among them may remove it from
        // the level. The handle above makes that show as null at the link below.
        holder->stop(false);
        startEvent();
        sound->registerSoundObject(track, this);
        // Comes after startEvent, which may set the link to this line's own follower. The
        // interrupted voice is then added behind it and so speaks last.
        linkSoundObject(asSound(keep.get()));
        return;
    }
    if (holder != this && !holder->m_queuedSubtitleIds.empty()) {
        // The holder was in the gap between two lines. Its pending lines move to this voice so
        // that they are spoken after it and not lost with the stop below.
        m_queuedSubtitleIds = std::move(holder->m_queuedSubtitleIds);
        m_queuedSubtitleCollection = holder->m_queuedSubtitleCollection;
        holder->m_queuedSubtitleIds.clear();
    }
    holder->stop(false);
    startEvent();
    sound->registerSoundObject(track, this);
}

// ---- per frame -------------------------------------------------------------------------------

void SoundObject::updatePlainSound()
{
    SoundManager* sound = manager();
    if (!m_started || !sound)
        return;
    // A paused event counts as still running. One that has ended is released and its handle
    // cleared, so isPlaying and update3D no longer deal with it.
    if (!m_eventInstance.isValid() || (m_pauseCount <= 0 && !sound->isEventPlaying(m_eventInstance))) {
        m_started = false;
        if (m_eventInstance.isValid())
            sound->stopAndReleaseEvent(m_eventInstance, true);
        m_eventInstance = {};
    }
}

// The track's holder waits while paused, fires its cues while playing, and counts the gap once its
// event has ended, after which the next line starts. A voice that is not the holder is simply
// cleaned up when it ends. Voices without a track go to updatePlainSound.
void SoundObject::updateVoice(f32 dt)
{
    SoundManager* sound = manager();
    if (!sound)
        return;
    if (m_voiceoverTrack.empty()) {
        updatePlainSound();
    } else {
        const SoundServices& services = soundServices();
        const bool registered = sound->findRegisteredSoundObject(m_voiceoverTrack.c_str()) == this;
        if (registered && m_pauseCount > 0) {
            // paused: the conversation waits
        } else if (registered && isPlaying()) {
            fireCues(false);
            // With a length of 5 seconds and a delay of -0.5, the next lines start once the
            // position has passed 4.5.
            if (m_nextLineDelay < 0.f && getTimelinePosition() > getEventLength() + m_nextLineDelay) {
                // An overlap: the lines queued behind start before this one ends.
                endDialogueLine();
                // With the flag off, later frames of this branch and the end of this line cannot
                // close the display of the line started next.
                m_hasSubtitle = false;
                playQueuedSubtitles();
            }
        } else if (registered) {
            // The step is held to one second, so a long stall does not swallow the whole gap at
            // once.
            m_gapTimer += std::min(std::max(dt, 0.f), 1.f);
            bool over = m_gapTimer > m_nextLineDelay;
            // With this setting the time alone is not enough: the conversation also waits until no
            // line is on show, unless a menu covers the screen or the line lets the player move.
            if (over && services.getDialogueTextSetting && services.getDialogueTextSetting() == 1)
                over = !(services.getShownLineId && services.getShownLineId() != 0)
                       || (services.isMenuCovering && services.isMenuCovering()) || m_lineFreesPlayer;
            if (over) {
                // A linked sound goes before pending lines, and when there is neither, the
                // conversation ends and another voice gets its volume back.
                if (SoundObject* linked = getLinkedSoundObject()) {
                    SceneObjectHandle next(linked);
                    stop(false);
                    // The track has to be free before the next voice plays. It is played without a
                    // hand-over, and playVoice would turn it away while the old holder is still
                    // registered.
                    unregisterTrack();
                    // The link to an interrupted line is used once; left in place it would call
                    // that line again after the next one.
                    if (m_resumeInterrupted) {
                        m_gapTimer = 0.f;
                        m_linkedSound.reset();
                    }
                    if (SoundObject* voice = asSound(next.get()))
                        voice->play(0.f, false);
                } else if (!m_queuedSubtitleIds.empty()) {
                    stop(false);
                    unregisterTrack();
                    playQueuedSubtitles();
                } else if (!m_loopingEvent) {
                    stop(false);
                    unregisterTrack();
                    restoreFirstPlayingVoice();
                }
            }
            // The track is given up first for the same reason, so that play finds it free.
            if (m_replayPending) {
                stop(false);
                unregisterTrack();
                play(0.f, false);
                m_replayPending = false;
            }
        } else if (m_started && !isPlaying()) {
            stop(false);
            restoreFirstPlayingVoice();
        }
        // Developer fast-forward: a line that has begun ends at once.
        if (m_started && sound->findRegisteredSoundObject(m_voiceoverTrack.c_str()) == this
            && services.isTimeScaleOverride && services.isTimeScaleOverride() && getTimelinePosition() > 0.1f
            && !m_loopingEvent && m_eventInstance.isValid())
            stopInstance(true);
    }
    // Also catches an event that ran out by itself, so the speaker's mouth does not stay in motion
    // through the gap.
    if (m_talkingRaised && !isPlaying())
        setSpeakerTalking(false);
}

// ---- the dialogue display ------------------------------------------------------------------------

void SoundObject::endDialogueLine()
{
    const SoundServices& services = soundServices();
    if (!m_hasSubtitle || m_subtitleId == 0 || !services.getShownLineId || !services.endDialogueLine)
        return;
    // Both the id and the file must match. By the time a voice ends, the display may already show
    // another voice's line, which has to stay.
    if (services.getShownLineId() == m_subtitleId && services.getCurrentSubtitleFile
        && services.getCurrentSubtitleFile() == m_subtitleFile)
        services.endDialogueLine();
}

void SoundObject::playQueuedSubtitles()
{
    // Starting a line may give this voice (or its speaker's) new pending lines: the walk keeps
    // its own copies, and the object stays alive until it is over.
    const std::vector<s32> ids = std::move(m_queuedSubtitleIds);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly before new lines
    // can be queued.
    m_queuedSubtitleIds.clear();
    const core::stringc collection = std::move(m_queuedSubtitleCollection);
    m_queuedSubtitleCollection = "";
    const SoundServices& services = soundServices();
    grab();
    for (s32 id : ids) {
        const SubtitleEntry* entry = findSubtitle(collection.c_str(), id);
        if (!entry)
            continue; // not loaded: skipped
        // The speaker takes the name of the line's character before the line starts on it, so
        // several characters can share one speaker.
        if (m_renameSpeaker)
            if (SceneObject* speaker = m_speaker.get())
                speaker->setName(entry->characterName().c_str());
        if (services.startLineOnSpeaker)
            services.startLineOnSpeaker(entry, this);
    }
    drop();
}

bool SoundObject::isActive() const
{
    if (isPlaying())
        return true;
    const SoundServices& services = soundServices();
    // The line also counts as active while it is still on show after its sound has ended. An empty
    // file name matches nothing, so two unset names are not taken for the same line.
    return m_subtitleId != 0 && services.getShownLineId && services.getShownLineId() == m_subtitleId
           && !m_subtitleFile.empty() && services.getCurrentSubtitleFile
           && services.getCurrentSubtitleFile() == m_subtitleFile;
}

void SoundObject::appendSubtitleText(core::stringc& text)
{
    if (!m_hasSubtitle)
        return;
    if (const SubtitleEntry* entry = findPlayableSubtitle(m_subtitleId, this))
        text += text::toStringC(entry->text.c_str());
}

void SoundObject::stopConversation()
{
    // Sounds with neither a subtitle nor a speaker are no conversation and keep playing.
    if (!m_hasSubtitle && !getSpeaker())
        return;
    stop(false);
    unregisterTrack();
    endDialogueLine();
}

bool SoundObject::isWithinEarshot() const
{
    SoundManager* sound = manager();
    const SoundServices& services = soundServices();
    // What cannot be measured counts as audible: no event, no speaker, no player, a level change
    // or an event without 3D placement. This keeps the subtitle on show.
    if (!sound || !m_eventInstance.isValid() || !getSpeaker())
        return true;
    if ((services.isChangingLevel && services.isChangingLevel()) || !(services.hasPlayer && services.hasPlayer())
        || !sound->isEvent3D(m_eventInstance))
        return true;
    const f32 reach = sound->getEventMaxDistance(m_eventInstance);
    return getSoundPosition().getDistanceFromSQ(sound->getListenerPosition()) <= reach * reach;
}

// ---- cues ------------------------------------------------------------------------------------

void SoundObject::fireCues(bool all)
{
    // A voice that renames its speaker for each line carries out no cues, so the lists are emptied
    // before the walk.
    if (m_renameSpeaker)
        for (DialogueCueList& list : m_cues)
            list.clear();
    if (std::all_of(m_cues.begin(), m_cues.end(), [](const DialogueCueList& list) { return list.empty(); }))
        return;
    const f32 now = getTimelinePosition();
    // A trigger a cue runs may stop this voice (which fires the rest) or take it out of the
    // level: the object stays alive until the walk is over, and each cue is marked first.
    grab();
    // The walk goes by index and reads the size anew at each step, because a trigger may give this
    // voice other cue lists while it runs.
    for (u32 kind = 0; kind < DCK_COUNT; ++kind)
        for (size_t index = 0; index < m_cues[kind].size(); ++index) {
            DialogueSetting& cue = m_cues[kind][index];
            // A cue at 1.5 seconds fires in the first frame whose position has reached 1.5. With
            // all set, when the line is being stopped, the remaining ones fire regardless of their
            // time.
            if (cue.applied || (!all && cue.time > now))
                continue;
            cue.applied = 1;
            // Passed on as a copy, since the element itself may be gone once a trigger has
            // replaced the lists.
            const DialogueSetting fired = cue;
            fireCue(kind, fired);
        }
    drop();
}

void SoundObject::fireCue(u32 kind, const DialogueSetting& cue)
{
    const SoundServices& services = soundServices();
    // Triggers come first because they need no character; the other kinds are dropped when their
    // target names nobody.
    if (kind == DCK_TRIGGER) {
        const bool run = services.runTrigger && services.runTrigger(this, cue.value.c_str());
        core::stringc line("[Dialogue] Set Trigger ");
        line += cue.value;
        line += run ? " run." : " skipped (not found).";
        logDialogue(line, m_speaker.get() ? static_cast<scene::ISceneNode*>(m_speaker.get()) : this);
        return;
    }
    VoiceSpeaker* character = characterNamed(cue.target.c_str());
    if (!character)
        return; // a cue naming nobody is skipped
    SceneObject* characterObject = character->getVoiceSpeakerObject();
    // The object a value names: a character by name first, else a reference from this voice.
    VoiceSpeaker* namedCharacter = characterNamed(cue.value.c_str());
    // A lambda, so the reference is looked up just when no character bears the name. The quiet
    // lookup suits values that need not resolve.
    const auto resolveValue = [this, &cue]() -> SceneObject* {
        if (cue.value.empty())
            return nullptr;
        ObjectReference reference(cue.value);
        return resolveObjectReferenceQuiet(this, reference, 0);
    };
    switch (kind) {
    case DCK_EMOTION: character->setEmotionAnimName(cue.value.c_str()); break;
    case DCK_ANIMATION: {
        core::stringc line("[Dialogue] Set ");
        line += cue.target;
        line += " to animation ";
        line += cue.value;
        line += ".";
        logDialogue(line, characterObject);
        // Profiles have no alternative clips: the stopped clip is set without a restart.
        character->setVoiceAnimation(cue.value.c_str(), false, cue.parameter);
        break;
    }
    case DCK_TARGET: {
        SceneObject* target = namedCharacter ? namedCharacter->getVoiceSpeakerObject() : resolveValue();
        core::stringc line("[Dialogue] Set ");
        line += cue.target;
        line += " to target ";
        line += target ? cue.value : core::stringc("nothing");
        line += ".";
        logDialogue(line, characterObject);
        if (character->isVoicePlayer()) {
            // The player takes its target as reference text and other characters take the object.
            // A character's name is no reference by itself, so it is first turned into the path of
            // its object.
            if (namedCharacter && target) {
                core::stringc path;
                appendObjectReferenceText(target, path);
                character->setVoiceTargetReference(path.c_str());
            } else {
                character->setVoiceTargetReference(cue.value.c_str());
            }
        } else {
            character->setVoiceTarget(target);
        }
        break;
    }
    case DCK_LOOK_AT: {
        SceneObject* target = namedCharacter ? namedCharacter->getVoiceSpeakerObject() : resolveValue();
        core::stringc line("[Dialogue] Set ");
        line += cue.target;
        line += " to look at ";
        if (namedCharacter)
            line += cue.value;
        else if (target)
            line += getSceneNodeLabel(target, true);
        else
            line += "nothing";
        line += ".";
        logDialogue(line, characterObject);
        character->setLookAtTarget(target);
        break;
    }
    default: break;
    }
}

// ---- lip sync --------------------------------------------------------------------------------

f32 SoundObject::getLipSyncLevel()
{
    SoundManager* sound = manager();
    if (!sound)
        return 0.f;
    WorkerPool* pool = WorkerPool::getInstance();
    // The track is looked up once per line and again if the pool or the event name has changed.
    // The pool owns the data, so a pointer kept from an earlier pool must not be used.
    if (!m_lipSyncTrackKnown || m_lipSyncTrackPool != pool || m_lipSyncTrackEvent != m_eventName) {
        m_lipSyncTrack = nullptr;
        if (pool) {
            // Tracks are kept under the event path with or without "event:/".
            m_lipSyncTrack = pool->getVoiceoverAmplitudes(m_eventName);
            // Tries the other spelling: "event:/VO/a" is looked up as "VO/a", 7 being the length
            // of the prefix, and "VO/a" as "event:/VO/a".
            if (!m_lipSyncTrack) {
                core::stringc other;
                if (m_eventName.find("event:/") == 0)
                    other = m_eventName.subString(7, m_eventName.size() - 7);
                else
                    other = core::stringc("event:/") + m_eventName;
                m_lipSyncTrack = pool->getVoiceoverAmplitudes(other);
            }
        }
        // Remembered even when no track was found, which saves both lookups in the following
        // frames.
        m_lipSyncTrackEvent = m_eventName;
        m_lipSyncTrackPool = pool;
        m_lipSyncTrackKnown = true;
    }
    const std::vector<f32>* track = m_lipSyncTrack;
    if (!track) {
        // Dividing by the current volume undoes ducking, so the mouth moves as far for a quiet
        // voice: a level of 0.2 at volume 0.5 gives 0.4. At volume 0 the level is used as it is.
        const f32 level = sound->getEventLevelSum(m_eventInstance);
        return m_currentVolume != 0.f ? level / m_currentVolume : level;
    }
    // Reads 0.12 seconds plus one frame ahead of the sound, so the mouth shape is ready when the
    // sound is heard.
    return lipSyncLevelOf(*track, getTimelinePosition() + 0.12f + runState().getDeltaTime(), getEventLength());
}

f32 lipSyncLevelOf(const std::vector<f32>& a, f32 x, f32 length)
{
    // The time between two samples in seconds. At x = 0.1 the slot is about 3.03, so the result
    // lies just past sample 3.
    constexpr f32 kStep = 0.033f;
    const s32 n = static_cast<s32>(a.size());
    // Written as a negation so that a length that is not a number is refused too. Past the end the
    // mouth is closed.
    if (!(length > 0.f) || !std::isfinite(x) || x / length >= 1.f - 1e-6f)
        return 0.f;
    const f32 slot = x / kStep;
    // Guarantees that sample k + 1 exists for the last line. Tracks of no or one sample always end
    // here.
    if (slot < 0.f || slot >= static_cast<f32>(n - 1))
        return 0.f;
    const s32 k = static_cast<s32>(slot);
    // Smoothing. The scratch lists are kept between calls (main thread only): mouths read
    // this every frame.
    static std::vector<f32> s;
    static std::vector<s32> peaks, valleys;
    s.assign(a.begin(), a.end());
    peaks.clear();
    valleys.clear();
    // Moves each inner sample a tenth of the way to the mean of its neighbours: 1 between two
    // zeros becomes 0.9. It reads the raw track, so one change does not carry into the next.
    for (s32 i = 1; i + 1 < n; ++i)
        s[i] = a[i] + ((a[i - 1] + a[i + 1]) * 0.5f - a[i]) * 0.1f;
    // Peaks and valleys of the raw track.
    s32 candidate = 0;
    // 1 while looking for a peak, -1 for a valley. A turn counts once the track has moved back by
    // 0.17 from the candidate, which filters small ripples. For 0, 0.5, 1, 0.6, 0.3 the candidate
    // trails to index 2, and the last value, 0.7 lower, makes index 2 a peak.
    f32 direction = 1.f;
    for (s32 i = 1; i < n; ++i) {
        const f32 change = (a[i] - a[candidate]) * direction;
        if (change >= 0.f) {
            candidate = i - 1;
        } else if (-change >= 0.17f) {
            (direction > 0.f ? peaks : valleys).push_back(candidate);
            direction = -direction;
            candidate = i - 1;
        }
    }
    // Peaks and valleys alternate and start with a peak, so at most one valley is missing. The
    // last sample then closes the last peak.
    if (valleys.size() < peaks.size())
        valleys.push_back(n - 1);
    f32 mean = 1.f;
    if (!peaks.empty()) {
        f32 sum = 0.f;
        for (s32 peak : peaks)
            sum += a[peak];
        mean = sum / static_cast<f32>(peaks.size());
        // Avoids dividing by zero below; without peaks the mean stays 1.
        if (mean == 0.f)
            mean = 1.f;
    }
    // Each peak opens the mouth fully and its valleys close it, in proportion in between.
    for (size_t j = 0; j < peaks.size() && j < valleys.size(); ++j) {
        // The span of a peak runs from the valley before it, or the first sample, to the valley
        // after it. That earlier valley has already been reshaped by the previous round.
        const s32 A = j == 0 ? 0 : valleys[j - 1];
        const s32 P = peaks[j];
        const s32 B = valleys[j];
        const f32 a0 = s[A], p0 = s[P], b0 = s[B];
        // A valley above 80 percent of its peak keeps its level, so the mouth does not snap shut
        // within one sound. With a peak of 0.5, a valley of 0.45 stays and one of 0.2 becomes 0.
        s[A] = ratioOrZero(a0, p0) > 0.8f ? a0 : 0.f;
        // A peak of average height becomes 0.85, and weak ones are raised to at least 0.7: with a
        // mean of 0.5, a peak of 0.2 gives 0.34 and so 0.7.
        s[P] = std::max(s[P] * 0.85f / mean, 0.7f);
        s[B] = ratioOrZero(b0, p0) > 0.8f ? b0 : 0.f;
        const f32 a1 = s[A], p1 = s[P], b1 = s[B];
        // Maps the old range onto the new one and keeps the shape: with 0 to 0.5 stretched to 0 to
        // 0.85, a sample of 0.25 becomes 0.425. The old end values were saved above, as the ends
        // are already overwritten.
        for (s32 i = A + 1; i < P; ++i)
            s[i] = a1 + (p1 - a1) * clamp01(ratioOrZero(s[i] - a0, p0 - a0));
        for (s32 i = P + 1; i < B; ++i)
            s[i] = p1 + (b1 - p1) * clamp01(ratioOrZero(s[i] - p0, b0 - p0));
    }
    // Blends the two samples around x, so the mouth moves smoothly at frame rates above the
    // track's.
    return s[k] + (s[k + 1] - s[k]) * clamp01((x - static_cast<f32>(k) * kStep) / kStep);
}

// ---- the registry's free operations ------------------------------------------------------------

void stopAllVoices()
{
    SoundManager* sound = SoundManager::getInstance();
    if (!sound)
        return;
    for (const SceneObjectHandle& handle : registeredVoices(*sound))
        if (SoundObject* voice = asSound(handle.get())) {
            // The link is cut first, so no later line is left to follow once the voice is stopped
            // and its track freed.
            voice->resetConversation();
            voice->stop(false);
            sound->registerSoundObject(voice->getVoiceoverTrack(), nullptr);
        }
}

void skipVoiceLines()
{
    SoundManager* sound = SoundManager::getInstance();
    if (!sound)
        return;
    for (const SceneObjectHandle& handle : registeredVoices(*sound)) {
        SoundObject* voice = asSound(handle.get());
        if (!voice || !voice->isStarted())
            continue;
        // A line held without its event ends as well.
        if (!voice->isHoldingSilentLine()
            && (!voice->isOneShotEvent() || voice->isLoopingEvent() || !voice->getEventInstance().isValid()))
            continue;
        // Reached by started one-shot voices with a live event and by lines held in silence;
        // looping voices go on.
        voice->skipLine();
    }
}

void SoundObject::resetConversation()
{
    m_gapTimer = 0.f;
    m_linkedSound.reset();
}

void SoundObject::skipLine()
{
    stopInstance(true);
    // Already at the limit, so the next frame step of updateVoice passes it and the following line
    // starts. The voice stays started and registered, because updateVoice needs both its track and
    // its links to carry on.
    m_gapTimer = m_nextLineDelay;
}

void SoundObject::stopInstance(bool immediate)
{
    if (!m_eventInstance.isValid())
        return;
    // Fired while the voice still has its event, so triggers due later in a line that is cut short
    // still run and the level does not hang on them.
    fireCues(true);
    if (SoundManager* sound = manager()) {
        if (immediate)
            sound->stopAndReleaseEvent(m_eventInstance, true);
        else
            sound->stopEvent(m_eventInstance, false);
    }
    // Cleared in both cases: an event that was stopped softly fades out by itself, and this object
    // no longer controls it.
    m_eventInstance = {};
}
