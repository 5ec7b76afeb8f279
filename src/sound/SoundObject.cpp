#include "sound/SoundObject.h"

#include "core/Random.h"
#include "core/RunState.h"
#include "scene/AttributeFilter.h"
#include "scene/AttributeWriteFlags.h"
#include "scene/PropertyBinder.h"
#include "scene/SceneServices.h"
#include "scene/Tags.h"
#include "scene/VariableObject.h"
#include "sound/SoundManager.h"
#include "sound/SoundServices.h"

#include <IAttributes.h>
#include <ISceneManager.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace irr;

const c8* const soundTriggerLiterals[] = {"None", "On Level Start", nullptr};
const c8* const subtitleTypeLiterals[] = {"Level", "Character", nullptr};

namespace {

SoundManager* manager() { return SoundManager::getInstance(); }

bool runMode() { return runState().runtimeActive; }

// Occlusion rays run at most this often per sound.
constexpr u32 kOcclusionIntervalMs = 500;
// An "On Level Start" sound starts in the frame after this many running frames.
constexpr s32 kLevelStartFrames = 30;

} // namespace

SoundObject::SoundObject(scene::ISceneNode* parent, scene::ISceneManager* smgr, s32 id)
    : SceneObject(parent, smgr, id, SOT_SOUND)
{}

SoundObject::~SoundObject()
{
    SoundManager* sound = manager();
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
    static const PropertyTable table = makePropertyTable<S>(&SceneObject::properties(), [](auto& t) {
        t.add("EventName", &S::m_eventName);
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
    if (!newParent)
        newParent = Parent;
    if (!newManager)
        newManager = SceneManager;
    auto* copy = new SoundObject(newParent, newManager, -1);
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
    if (!m_looping)
        filter.skip("LoopTimerRange");
    if (m_musicFadeRadius.X == 0.f && m_musicFadeRadius.Y == 0.f)
        filter.skip("MusicFadeVolume");
    if (!m_hasSubtitle) {
        filter.skip("SubtitleID");
        filter.skip("SubtitleType");
    }
    if (!runMode())
        filter.skip("IsActive");
}

void SoundObject::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    SceneObject::serializeAttributes(out, options);
    const bool forEditor = hasWriteFlag(options, io::EARWF_FOR_EDITOR);
    if (m_moveToClosestObject) {
        out->addString("MoveToClosestObjectIDs", m_closestIds.c_str());
        out->addString("MoveToClosestObjectTags", m_closestTags.c_str());
    }
    if (runMode() && !forEditor) {
        if (m_started && !(manager() && manager()->isEventPaused(m_eventInstance))) {
            out->addBool("IsPlaying", true);
            if (m_loopingEvent)
                out->addBool("FMODLoop", true);
        }
    } else if (forEditor) {
        out->addBool("PreviewInEditor", false);
        if (m_eventName.size() >= 2 && manager())
            if (const f32 length = manager()->getEventLengthByName(m_eventName.c_str()); length > 0.f)
                out->addFloat("SoundLength", length);
    }
}

void SoundObject::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    SceneObject::deserializeAttributes(in, options);
    if (m_moveToClosestObject) {
        m_closestIds = in->getAttributeAsString("MoveToClosestObjectIDs");
        m_closestTags = in->getAttributeAsString("MoveToClosestObjectTags");
    }
    if (m_subtitleId < 0)
        m_subtitleId = 0;
    if (in->existsAttribute("IsPlaying")) {
        if (!in->getAttributeAsBool("IsPlaying") && m_soundTrigger == STM_ON_LEVEL_START)
            m_soundTrigger = STM_NONE;
        // A looping sound that played when the checkpoint was written starts again.
        if (in->existsAttribute("FMODLoop"))
            m_soundTrigger = STM_ON_LEVEL_START;
    }
    if (m_looping)
        drawLoopInterval();
    m_snapshot = std::strncmp(m_eventName.c_str(), "snapshot", 8) == 0;
}

void SoundObject::drawLoopInterval() { m_loopInterval = randomFloatBetween(m_loopTimerRange.X, m_loopTimerRange.Y); }

void SoundObject::setRumbleAmount(f32 amount) { m_rumbleAmount = amount; }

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
    if (remember)
        m_parameterName = name ? name : "";
    m_parameterVariable.parse(reference ? reference : "");
    if (auto* variable = static_cast<VariableObject*>(m_parameterVariable.resolve(this, SOT_VARIABLE)))
        setParameter(name, variable->getValue());
}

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
    return std::any_of(tags.begin(), tags.end(), [object](s32 tag) { return object->hasTag(tag); });
}

void SoundObject::setMoveToClosestObject(bool move, const c8* ids, const c8* tags)
{
    m_moveToClosestObject = move;
    m_closestIds = ids ? ids : "";
    m_closestTags = tags ? tags : "";
}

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
        const f32 distance = position.getDistanceFromSQ(listener);
        if (haveFirst && position.equals(first))
            continue;
        if (!haveFirst || distance < firstDistance) {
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
    core::vector3df target = listener + core::vector3df(0.f, 10000.f, 0.f);
    if (haveSecond)
        target = core::line3df(first, second).getClosestPoint(listener);
    else if (haveFirst)
        target = first;
    const core::vector3df current = getAbsolutePosition();
    if (target.equals(current, 1e-6f))
        return;
    core::vector3df local = target;
    if (Parent) {
        core::matrix4 toParent;
        if (Parent->getAbsoluteTransformation().getInverse(toParent))
            toParent.transformVect(local);
    }
    setPosition(local);
    updateAbsolutePosition();
}

void SoundObject::stopWithClass()
{
    if (m_isScatterShot || m_loopingEvent)
        stop(false);
}

// ---- playback --------------------------------------------------------------------------------

bool SoundObject::isPlaying() const
{
    SoundManager* sound = manager();
    return m_started && m_eventInstance.isValid()
           && (m_pauseCount > 0 || (sound && sound->isEventPlaying(m_eventInstance)));
}

void SoundObject::play(f32 fadeIn)
{
    SceneObject* enclosing = getEnclosingClass();
    if (enclosing && !enclosing->isTrulyVisible())
        return;
    startEvent();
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

void SoundObject::startEvent()
{
    SoundManager* sound = manager();
    if (m_pauseCount > 0 && --m_pauseCount > 0)
        return;
    if (sound && m_eventInstance.isValid() && sound->isEventPaused(m_eventInstance)) {
        sound->setEventPaused(m_eventInstance, false);
        m_started = true;
        m_paused = false;
        return;
    }
    if (!sound)
        return;
    if (m_eventInstance.isValid() && m_loopingEvent)
        sound->stopEvent(m_eventInstance, false);
    if (m_eventName.size() >= 2) {
        // The previous one-shot plays out on its own; replays of a looping emitter overlap.
        sound->releaseEvent(m_eventInstance);
        SoundManager::setErrorContext(this);
        m_eventInstance = sound->createEventInstance(m_eventName.c_str());
        m_currentVolume = m_volume * 0.01f;
        sound->setEventVolume(m_eventInstance, m_currentVolume);
    }
    updateAbsolutePosition();
    update3D(true);
    updateOcclusion(true);
    SoundManager::setErrorContext(this);
    if (!sound->startEvent(m_eventInstance))
        return;
    m_oneShotEvent = sound->isEventOneShot(m_eventInstance);
    m_loopingEvent = !m_oneShotEvent || sound->isEventLengthNegative(m_eventInstance);
    m_fadingOut = false;
    m_started = true;
    update3D(true);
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
    const f32 t = std::min(std::max((d - 5.f) / 25.f, 0.f), 1.f);
    soundServices().rumblePlayer((1.f - t) * m_rumbleAmount, sound->getEventLength(m_eventInstance) * 0.5f);
}

void SoundObject::pause(bool)
{
    if (m_snapshot)
        return;
    SoundManager* sound = manager();
    if (sound && m_eventInstance.isValid()) {
        if (m_started && !m_loopingEvent && !m_looping && !sound->isEventPlaying(m_eventInstance)
            && !sound->isEventPaused(m_eventInstance))
            m_started = false; // it has ended
        if (m_started && !sound->isEventPaused(m_eventInstance)) {
            sound->setEventPaused(m_eventInstance, true);
            m_paused = true;
        }
    }
    ++m_pauseCount;
}

void SoundObject::resume()
{
    if (m_pauseCount <= 0)
        return;
    if (--m_pauseCount > 0 || !m_eventInstance.isValid())
        return;
    SoundManager* sound = manager();
    if (sound && sound->isEventPaused(m_eventInstance)) {
        sound->setEventPaused(m_eventInstance, false);
        m_paused = false;
    }
}

void SoundObject::stop(bool immediate)
{
    m_started = false;
    m_loopingEvent = false;
    m_pauseCount = 0;
    if (m_eventInstance.isValid()) {
        if (SoundManager* sound = manager()) {
            if (immediate)
                sound->stopAndReleaseEvent(m_eventInstance, true);
            else
                sound->stopEvent(m_eventInstance, false);
        }
        m_eventInstance = {};
    }
    if (runMode() && m_soundTrigger == STM_ON_LEVEL_START)
        m_soundTrigger = STM_NONE;
}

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
    if (runMode() && IsVisible) {
        const f32 dt = runState().getDeltaTime();
        if (m_levelStartCounter >= 0) {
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
    }
    SceneObject::OnAnimate(timeMs);
}

void SoundObject::updateFades(f32 dt)
{
    if (!m_fadingIn && !m_fadingOut)
        return;
    SoundManager* sound = manager();
    m_fadeElapsed += dt;
    const bool done = m_fadeDuration <= 0.f || m_fadeElapsed >= m_fadeDuration;
    const f32 t = done ? 1.f : m_fadeElapsed / m_fadeDuration;
    const f32 value = m_fadeStart + (m_fadeTarget - m_fadeStart) * t;
    if (m_started && sound)
        sound->setEventVolume(m_eventInstance, m_volume * 0.01f * value);
    if (!done)
        return;
    if (m_fadingIn) {
        m_fadingIn = false;
        if (sound)
            sound->setEventVolume(m_eventInstance, m_volume * 0.01f);
    } else {
        m_fadingOut = false;
        stop(false);
    }
}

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
    moveToClosestObject();
    const core::vector3df& position = getAbsolutePosition();
    if (m_lastPosition.X == 0.f)
        m_lastPosition = position;
    const f32 dt = runState().getDeltaTime();
    const core::vector3df velocity = dt != 0.f ? (position - m_lastPosition) / dt : core::vector3df();
    if (!m_update3D) {
        const core::vector3df forward(0.f, 0.f, 1.f), up(0.f, 1.f, 0.f);
        sound->set3DAttributes(m_eventInstance, &cameraPosition, &velocity, &forward, &up);
    } else if (forced || m_started) {
        const core::matrix4& transform = getAbsoluteTransformation();
        core::vector3df where = position, forward(0.f, 0.f, 1.f), up(0.f, 1.f, 0.f);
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
    const f32 t = span > 0.f ? std::min(std::max((d - inner) / span, 0.f), 1.f) : (d > inner ? 1.f : 0.f);
    if (1.f - t > 0.f)
        sound->lowerMusicVolumeCap((1.f - t) * m_musicFadeVolume + t);
}

void SoundObject::updateLoopRumble()
{
    SoundManager* sound = manager();
    if (!sound || m_rumbleAmount == 0.f || !m_started || !m_loopingEvent || !soundServices().setRumbleLevels)
        return;
    const f32 level = sound->getEventLevelSum(m_eventInstance) * m_rumbleAmount;
    soundServices().setRumbleLevels(level, level);
}

void SoundObject::updateOcclusion(bool forced)
{
    SoundManager* sound = manager();
    if (!sound || !m_eventInstance.isValid())
        return;
    const u32 now = runState().getTimeMs();
    const bool due = !m_occlusionComputed || now - m_lastOcclusionTime > kOcclusionIntervalMs;
    if (forced) {
        if (due) {
            sound->computeSoundOcclusion(m_eventInstance, getAbsolutePosition(), m_occlusion);
            m_lastOcclusionTime = now;
            m_occlusionComputed = true;
        }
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
