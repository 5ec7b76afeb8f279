#include "objects/CutsceneObject.h"

#include "camera/CameraManager.h"
#include "camera/CameraObject.h"
#include "core/RunState.h"
#include "core/log/Log.h"
#include "core/util/FileUtils.h"
#include "gui/ScreenManager.h"
#include "input/InputActionMap.h"
#include "input/InputManager.h"
#include "levels/LevelInfo.h"
#include "levels/LevelManager.h"
#include "levels/LoadingScreen.h"
#include "levels/LoadingTransition.h"
#include "objects/ObjectTypes.h"
#include "scene/AttributeFilter.h"
#include "scene/AttributeWriteFlags.h"
#include "scene/NodeLabels.h"
#include "scene/PropertyBinder.h"
#include "scene/SceneObjectClone.h"
#include "scene/UserLevelPaths.h"
#include "sound/SoundManager.h"
#include "sound/SoundObject.h"
#include "triggers/Action.h"
#include "triggers/ConditionalTrigger.h"
#include "triggers/TriggerEventInfo.h"
#include "triggers/TriggerEventObject.h"

#include <Keycodes.h>

#include <cmath>

using namespace irr;

const c8* const cutsceneTransitionLiterals[] = {
    "None",         "Fade",    "Loading",       "CircleWipe",   "CircleWipeInvert", "DirectionalWipe",  "SwirlWipe",
    "GradientMask", "Feeding", "CameraBurning", "CameraFrozen", "CameraWet",        "CameraUnderwater", "CameraSick",
    "CameraSticky", nullptr};

namespace {

// The action type of "End Level": the level ends under the bars, so they stay.
constexpr s32 kEndLevelAction = 28;
// The sound that confirms a skip.
constexpr int kSkipSound = 16;
// The developer key that ends a cutscene at once.
constexpr u32 kAbortKey = KEY_KEY_P;

bool isEventChild(scene::ISceneNode* child)
{
    return isTypeDerived(static_cast<s32>(child->getType()), SOT_TRIGGER_EVENT);
}

bool isConditionalChild(scene::ISceneNode* child, bool derivedToo)
{
    const s32 type = static_cast<s32>(child->getType());
    return derivedToo ? isTypeDerived(type, SOT_CONDITIONAL_TRIGGER) : type == SOT_CONDITIONAL_TRIGGER;
}

LevelManager* levels() { return levelInfoManager(); }

bool isLoadingTransitionActive()
{
    LevelManager* manager = levels();
    LoadingScreen* loading = manager ? manager->getLoadingScreen() : nullptr;
    return loading && loading->isTransitionActive();
}

bool isLevelChangePending()
{
    LevelManager* manager = levels();
    return manager && manager->isChangingLevel();
}

bool isCutsceneScreenPlaying()
{
    ScreenManager* screens = ScreenManager::getInstance();
    return screens && screens->isCutscenePlaying();
}

// The developers' keys act while the developer overlay is on (developer mode, Shift+Pause).
bool isDeveloperMode() { return runState().developerOverlay; }

// Player 0's first input map, where a cutscene blocks and gives back gameplay input.
InputActionMap* firstInputMap()
{
    InputManager* input = InputManager::getInstance();
    return input ? input->getActionMap(0, 0) : nullptr;
}

bool isSkipHeld()
{
    InputManager* input = InputManager::getInstance();
    if (!input)
        return false;
    const u32 count = input->getActionMapCountOrZero(0);
    for (u32 i = 0; i < count; ++i)
        if (InputActionMap* map = input->getActionMap(static_cast<s32>(i), 0); map && map->wasMenuSkipPressed())
            return true;
    return false;
}

void setBars(bool playing, bool immediate)
{
    if (ScreenManager* screens = ScreenManager::getInstance())
        screens->setCutscenePlaying(playing, immediate);
}

void setPrompt(f32 value)
{
    if (ScreenManager* screens = ScreenManager::getInstance())
        screens->setCutsceneProgress(value);
}

void setDuck(f32 level, bool immediate)
{
    if (SoundManager* sound = SoundManager::getInstance())
        sound->setMusicDuckLevel(level, immediate);
}

void queueTransition(s32 type, f32 hold, const c8* texture)
{
    LevelManager* manager = levels();
    if (!manager)
        return;
    LoadingTransition t;
    t.type = type;
    t.fadeInTime = 1.f;
    t.fadeOutTime = 1.f;
    t.holdTime = hold;
    t.setTextureName(0, texture);
    t.intro = true;
    manager->queueTransition(t);
    t.intro = false;
    manager->queueTransition(t);
}

void requestCamera(CameraObject* camera, CameraTrigger* trigger, f32 speed, bool crossfade)
{
    CameraManager* cameras = CameraManager::forPlayer(0);
    if (!cameras || !camera)
        return;
    CameraTransition request;
    request.camera = camera;
    request.sourceTrigger = trigger;
    request.speed = speed;
    request.overrideDuration = -1.f;
    request.crossfade = crossfade;
    request.keepCursor = true;
    cameras->setCamera(request);
}

} // namespace

// ---- life cycle -------------------------------------------------------------------------------

CutsceneObject::CutsceneObject(scene::ISceneNode* parent, scene::ISceneManager* manager, s32 id, s32 typeId)
    : SceneObject(parent, manager, id, typeId)
{
    m_skipFade.finished.addHandler(this, &CutsceneObject::skipToEnd);
}

CutsceneObject::~CutsceneObject()
{
    m_skipFade.finished.removeHandler(this, &CutsceneObject::skipToEnd);
    if (m_idle == 0)
        releaseHeldState();
}

void CutsceneObject::releaseHeldState()
{
    if (CameraManager* cameras = CameraManager::forPlayer(0))
        cameras->setCutsceneActive(false);
    if (m_holdsBars) {
        setBars(false, true);
        setPrompt(0.f);
    }
    if (m_holdsInputBlock)
        if (InputActionMap* map = firstInputMap())
            map->setGameplayActionsBlocked(true);
    if (m_holdsMusicDuck)
        setDuck(1.f, true);
    resumeVoices();
    m_holdsBars = m_holdsInputBlock = m_holdsMusicDuck = false;
}

scene::ISceneNode* CutsceneObject::clone(scene::ISceneNode* newParent, scene::ISceneManager* newManager)
{
    return cloneAs(*this, newParent, newManager, [this](CutsceneObject& copy) {
        copy.m_cutsceneDuration = m_cutsceneDuration;
        copy.m_allowSkipCutscene = m_allowSkipCutscene;
        copy.m_cameraId.parse(m_cameraId.getText());
        copy.m_camTransitionSpeed = m_camTransitionSpeed;
        copy.m_crossfadeCameraIn = m_crossfadeCameraIn;
        copy.m_returnToPreviousCam = m_returnToPreviousCam;
        copy.m_endCameraId.parse(m_endCameraId.getText());
        copy.m_endCamTransitionSpeed = m_endCamTransitionSpeed;
        copy.m_crossfadeCameraOut = m_crossfadeCameraOut;
        copy.m_disableControls = m_disableControls;
        copy.m_musicFadeVolume = m_musicFadeVolume;
        copy.m_pauseActiveConversations = m_pauseActiveConversations;
        copy.m_interruptActiveConversations = m_interruptActiveConversations;
        copy.m_startTransitionType = m_startTransitionType;
        copy.m_startTransitionTexturePath = m_startTransitionTexturePath;
        copy.m_startTransitionHold = m_startTransitionHold;
        copy.m_endTransitionType = m_endTransitionType;
        copy.m_endTransitionTexturePath = m_endTransitionTexturePath;
        copy.m_endTransitionHold = m_endTransitionHold;
        copy.m_transitionBlackBarsIn = m_transitionBlackBarsIn;
        copy.m_transitionBlackBarsOut = m_transitionBlackBarsOut;
    });
}

// ---- attributes -------------------------------------------------------------------------------

const PropertyTable& CutsceneObject::properties()
{
    using C = CutsceneObject;
    static const PropertyTable table = makePropertyTable<C>(&SceneObject::properties(), [](auto& t) {
        t.add("CutsceneDuration", &C::getCutsceneDuration, &C::setCutsceneDuration);
        t.add("AllowSkipCutscene", &C::m_allowSkipCutscene);
        t.add("CameraID", &C::m_cameraId);
        t.add("CamTransitionSpeed", &C::getCamTransitionSpeed, &C::setCamTransitionSpeed);
        t.add("CrossfadeCameraIn", &C::m_crossfadeCameraIn);
        t.add("ReturnToPreviousCam", &C::m_returnToPreviousCam);
        t.add("EndCameraID", &C::m_endCameraId);
        t.add("EndCamTransitionSpeed", &C::getEndCamTransitionSpeed, &C::setEndCamTransitionSpeed);
        t.add("CrossfadeCameraOut", &C::m_crossfadeCameraOut);
        t.add("DisableControls", &C::m_disableControls);
        t.add("MusicFadeVolume", &C::getMusicFadeVolume, &C::setMusicFadeVolume);
        t.add("PauseActiveConversations", &C::m_pauseActiveConversations);
        t.add("InterruptActiveConversations", &C::m_interruptActiveConversations);
        t.add("StartTransitionType", &C::m_startTransitionType).enumeration(cutsceneTransitionLiterals);
        t.add("StartTransitionTexturePath", &C::getStartTransitionTexturePath, &C::setStartTransitionTexturePath);
        t.add("StartTransitionHold", &C::getStartTransitionHold, &C::setStartTransitionHold);
        t.add("EndTransitionType", &C::m_endTransitionType).enumeration(cutsceneTransitionLiterals);
        t.add("EndTransitionTexturePath", &C::getEndTransitionTexturePath, &C::setEndTransitionTexturePath);
        t.add("EndTransitionHold", &C::getEndTransitionHold, &C::setEndTransitionHold);
        t.add("TransitionBlackBarsIn", &C::m_transitionBlackBarsIn);
        t.add("TransitionBlackBarsOut", &C::m_transitionBlackBarsOut);
    });
    return table;
}

void CutsceneObject::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    SceneObject::serializeAttributes(out, options);
}

void CutsceneObject::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    SceneObject::deserializeAttributes(in, options);
}

void CutsceneObject::chooseAttributesToWrite(AttributeFilter& filter, io::SAttributeReadWriteOptions* options) const
{
    SceneObject::chooseAttributesToWrite(filter, options);
    if (m_camTransitionSpeed != 0.f)
        filter.skip("CrossfadeCameraIn");
    if (m_returnToPreviousCam)
        filter.skip("EndCameraID");
    if (m_endCamTransitionSpeed != 0.f)
        filter.skip("CrossfadeCameraOut");
    if (m_pauseActiveConversations)
        filter.skip("InterruptActiveConversations");
    if (hasWriteFlag(options, io::EARWF_FOR_EDITOR))
        return;
    // Defaults are left out.
    const auto skipIf = [&filter](bool isDefault, const c8* name) {
        if (isDefault)
            filter.skip(name);
    };
    skipIf(m_cutsceneDuration == 1.f, "CutsceneDuration");
    skipIf(!m_allowSkipCutscene, "AllowSkipCutscene");
    skipIf(!m_cameraId.isSet(), "CameraID");
    skipIf(m_camTransitionSpeed == 0.f, "CamTransitionSpeed");
    skipIf(!m_crossfadeCameraIn, "CrossfadeCameraIn");
    skipIf(!m_returnToPreviousCam, "ReturnToPreviousCam");
    skipIf(!m_endCameraId.isSet(), "EndCameraID");
    skipIf(m_endCamTransitionSpeed == 0.f, "EndCamTransitionSpeed");
    skipIf(!m_crossfadeCameraOut, "CrossfadeCameraOut");
    skipIf(m_disableControls, "DisableControls");
    skipIf(m_musicFadeVolume == 1.f, "MusicFadeVolume");
    skipIf(!m_pauseActiveConversations, "PauseActiveConversations");
    skipIf(!m_interruptActiveConversations, "InterruptActiveConversations");
    skipIf(m_startTransitionType == 0, "StartTransitionType");
    skipIf(m_startTransitionTexturePath == DefaultTransitionTexture, "StartTransitionTexturePath");
    skipIf(m_startTransitionHold == 0.f, "StartTransitionHold");
    skipIf(m_endTransitionType == 0, "EndTransitionType");
    skipIf(m_endTransitionTexturePath == DefaultTransitionTexture, "EndTransitionTexturePath");
    skipIf(m_endTransitionHold == 0.f, "EndTransitionHold");
    skipIf(m_transitionBlackBarsIn, "TransitionBlackBarsIn");
    skipIf(m_transitionBlackBarsOut, "TransitionBlackBarsOut");
}

bool CutsceneObject::setFinite(f32& field, f32 value, const c8* attribute)
{
    if (!std::isfinite(value)) {
        core::stringc line("Warning: Cutscene ");
        line += getSceneNodeLabel(this, true);
        line += " keeps its ";
        line += attribute;
        line += ": the value is not a number.";
        logMessage(line.c_str());
        return false;
    }
    field = value;
    return true;
}

void CutsceneObject::setTexturePath(core::stringc& field, const c8* path, const c8* attribute)
{
    const c8* text = path ? path : "";
    const core::stringc label = getSceneNodeLabel(this, true);
    // A refused path is logged by the check and the old one stays.
    if (isAllowedLevelPath(text, label.c_str(), attribute))
        field = text;
}

void CutsceneObject::setCutsceneDuration(f32 seconds) { setFinite(m_cutsceneDuration, seconds, "CutsceneDuration"); }
void CutsceneObject::setCamTransitionSpeed(f32 speed) { setFinite(m_camTransitionSpeed, speed, "CamTransitionSpeed"); }
void CutsceneObject::setEndCamTransitionSpeed(f32 speed)
{
    setFinite(m_endCamTransitionSpeed, speed, "EndCamTransitionSpeed");
}
void CutsceneObject::setMusicFadeVolume(f32 volume) { setFinite(m_musicFadeVolume, volume, "MusicFadeVolume"); }
void CutsceneObject::setStartTransitionHold(f32 seconds)
{
    setFinite(m_startTransitionHold, seconds, "StartTransitionHold");
}
void CutsceneObject::setEndTransitionHold(f32 seconds) { setFinite(m_endTransitionHold, seconds, "EndTransitionHold"); }
void CutsceneObject::setStartTransitionTexturePath(const c8* path)
{
    setTexturePath(m_startTransitionTexturePath, path, "StartTransitionTexturePath");
}
void CutsceneObject::setEndTransitionTexturePath(const c8* path)
{
    setTexturePath(m_endTransitionTexturePath, path, "EndTransitionTexturePath");
}

// ---- playing ----------------------------------------------------------------------------------

bool CutsceneObject::hasEndLevelEvent() const
{
    for (scene::ISceneNode* child : Children) {
        if (!isEventChild(child))
            continue;
        const Action* action = static_cast<TriggerEventObject*>(child)->getAction();
        if (action && action->getTypeIndex() == kEndLevelAction)
            return true;
    }
    return false;
}

void CutsceneObject::start()
{
    if (m_idle == 0)
        return;
    playStartTransition();
    m_skipRequested = false;
    if (m_cutsceneDuration > 0.f && m_disableControls) {
        setBars(true, !m_transitionBlackBarsIn);
        m_holdsBars = true;
    }
    if (m_pauseActiveConversations)
        pauseVoices();
    else if (m_interruptActiveConversations)
        stopAllVoices();

    for (scene::ISceneNode* child : Children) {
        TriggerEventInfo event;
        if (isEventChild(child))
            static_cast<TriggerEventObject*>(child)->runEvent(event);
        else if (isConditionalChild(child, false))
            static_cast<ConditionalTrigger*>(child)->runEvent(event);
    }

    m_elapsed = 0.f;
    m_endTransitionStarted = false;
    m_skipping = false;
    if (m_disableControls)
        if (InputActionMap* map = firstInputMap()) {
            map->setGameplayActionsBlocked(false);
            m_holdsInputBlock = true;
        }
    setDuck(m_musicFadeVolume, !m_transitionBlackBarsIn);
    m_holdsMusicDuck = true;

    CameraManager* cameras = CameraManager::forPlayer(0);
    if (m_returnToPreviousCam && cameras) {
        m_previousCamera.set(cameras->getCurrentCameraObject());
        m_previousCameraTrigger.set(cameras->getCurrentCameraTrigger());
    }
    if (m_cameraId.isSet())
        if (SceneObject* camera = m_cameraId.resolve(this, SOT_CAMERA))
            requestCamera(static_cast<CameraObject*>(camera), nullptr, m_camTransitionSpeed, m_crossfadeCameraIn);
    m_idle = 0;
    if (cameras)
        cameras->setCutsceneActive(true);
}

void CutsceneObject::OnAnimate(u32 timeMs)
{
    SceneObject::OnAnimate(timeMs);
    const f32 dt = runState().getDeltaTime();

    if (m_idle == 0 && isDeveloperMode())
        if (InputManager* input = InputManager::getInstance(); input && input->wasKeyPressed(kAbortKey))
            abort();

    if (m_elapsed >= 0.f) {
        if (m_skipRequested && !m_endTransitionStarted) {
            if (SoundManager* sound = SoundManager::getInstance())
                sound->playSound(kSkipSound);
            playEndTransition();
            m_skipFade.value = 0.f;
            m_skipFade.from = 0.f;
            m_skipFade.to = 1.f;
            m_skipFade.duration = 1.f;
            m_skipFade.elapsed = 0.f;
            m_skipFade.delay = 0.f;
            m_skipFade.delayElapsed = 0.f;
            m_skipFade.ease = FloatTween::EaseLinear;
            m_skipRequested = false;
            m_skipping = true;
        }

        const bool skipDown = isSkipHeld();
        if (m_allowSkipCutscene) {
            if (skipDown && (isCutsceneScreenPlaying() || isLevelChangePending()))
                m_skipHoldTime += dt;
            else
                m_skipHoldTime = 0.f;
        } else if (skipDown && m_elapsed > 1.f) {
            m_skipHoldTime = -1.f;
        }

        if (m_allowSkipCutscene) {
            if (!m_endTransitionStarted)
                setPrompt(m_skipHoldTime);
            else if (!m_skipping)
                setPrompt(0.f);
        } else if (m_skipHoldTime != 0.f) {
            m_skipHoldTime = std::min(std::max(m_skipHoldTime + dt, -1.f), 0.f);
            setPrompt(m_skipHoldTime);
        }

        const bool fadeIdle = m_skipFade.duration < 0.f || m_skipFade.elapsed >= m_skipFade.duration;
        if (m_elapsed > 1.f && m_skipHoldTime > 1.f && !isLoadingTransitionActive() && !m_endTransitionStarted
            && m_allowSkipCutscene && fadeIdle && m_elapsed < m_cutsceneDuration - 1.f)
            m_skipRequested = true;

        const f32 before = m_elapsed;
        m_elapsed += dt;
        const f32 endStart = m_cutsceneDuration - 1.f;
        if (before < endStart && m_elapsed >= endStart && !m_endTransitionStarted && !m_skipRequested)
            playEndTransition();
        if (m_elapsed >= m_cutsceneDuration || std::fabs(m_elapsed - m_cutsceneDuration) <= 1e-6f)
            finish();
    }
    m_skipFade.update(dt, true);
}

void CutsceneObject::skipToEnd()
{
    if (m_idle != 0)
        return;
    m_elapsed = m_cutsceneDuration;
    if (!hasEndLevelEvent())
        setBars(false, !m_transitionBlackBarsOut);
    for (scene::ISceneNode* child : Children) {
        if (isEventChild(child)) {
            auto* event = static_cast<TriggerEventObject*>(child);
            if (event->hasPendingEvent()) {
                // Events due within the cutscene are dropped; later ones run on after it.
                if (event->getEventDelay() < m_cutsceneDuration)
                    event->cancelPending();
                else
                    event->setPendingTimers(m_elapsed);
            } else {
                event->cancel();
            }
        } else if (isConditionalChild(child, true)) {
            auto* branch = static_cast<ConditionalTrigger*>(child);
            branch->raiseTimeSpan(m_elapsed);
            if (branch->getTimeSpanStart() < m_cutsceneDuration) {
                branch->resetTimer();
                branch->notifyCancel();
            }
        }
    }
}

void CutsceneObject::abort()
{
    if (m_idle != 0 || isLoadingTransitionActive())
        return;
    m_elapsed = -1.f;
    if (!hasEndLevelEvent())
        setBars(false, !m_transitionBlackBarsOut);
    for (scene::ISceneNode* child : Children) {
        if (isEventChild(child)) {
            auto* event = static_cast<TriggerEventObject*>(child);
            event->cancelPending();
            event->cancel();
        } else if (isConditionalChild(child, false)) {
            static_cast<ConditionalTrigger*>(child)->notifyCancel();
        }
    }
    finish();
}

void CutsceneObject::finish()
{
    if (m_idle != 0)
        return;
    if (!hasEndLevelEvent())
        setBars(false, !m_transitionBlackBarsOut);
    m_holdsBars = false;
    setPrompt(0.f);
    m_elapsed = -1.f;
    // What start blocked is given back, even when DisableControls changed since.
    if (m_holdsInputBlock)
        if (InputActionMap* map = firstInputMap())
            map->setGameplayActionsBlocked(true);
    m_holdsInputBlock = false;
    CameraManager* cameras = CameraManager::forPlayer(0);
    if (cameras)
        cameras->setCutsceneActive(false);
    m_idle = 1;

    if (m_cameraId.isSet() && cameras)
        if (SceneObject* camera = m_cameraId.resolve(this, SOT_CAMERA))
            cameras->popCamera(static_cast<CameraObject*>(camera));
    CameraObject* endCamera = nullptr;
    CameraTrigger* endTrigger = nullptr;
    if (m_endCameraId.isSet()) {
        endCamera = static_cast<CameraObject*>(m_endCameraId.resolve(this, SOT_CAMERA));
    } else if (m_returnToPreviousCam) {
        endCamera = static_cast<CameraObject*>(m_previousCamera.get());
        endTrigger = m_previousCameraTrigger.get();
    }
    if (endCamera)
        requestCamera(endCamera, endTrigger, m_endCamTransitionSpeed, m_crossfadeCameraOut);

    setDuck(1.f, !m_transitionBlackBarsOut);
    m_holdsMusicDuck = false;
    if (m_pauseActiveConversations)
        resumeVoices();
}

void CutsceneObject::playStartTransition()
{
    if (m_startTransitionPlayed)
        return;
    m_startTransitionPlayed = true;
    if (m_startTransitionType != 0)
        queueTransition(m_startTransitionType, m_startTransitionHold, m_startTransitionTexturePath.c_str());
}

void CutsceneObject::playEndTransition()
{
    if (m_endTransitionStarted)
        return;
    m_endTransitionStarted = true;
    if (m_endTransitionType != 0)
        queueTransition(m_endTransitionType, m_endTransitionHold, m_endTransitionTexturePath.c_str());
    else if (m_skipRequested && !hasEndLevelEvent())
        queueTransition(1, 0.f, DefaultTransitionTexture);
}

void CutsceneObject::pauseVoices()
{
    m_pausedVoices.clear();
    SoundManager* sound = SoundManager::getInstance();
    if (!sound)
        return;
    for (const auto& [track, handle] : sound->getRegisteredSoundObjects()) {
        auto* voice = static_cast<SoundObject*>(handle.get());
        if (!voice || !voice->isStarted())
            continue;
        voice->pause();
        m_pausedVoices.emplace_back(voice);
    }
}

void CutsceneObject::resumeVoices()
{
    // Handles: a voice that went away while paused is skipped.
    for (const SceneObjectHandle& handle : m_pausedVoices)
        if (auto* voice = static_cast<SoundObject*>(handle.get()))
            voice->resume();
    m_pausedVoices.clear();
}

scene::ISceneNode* createCutsceneObject(scene::ISceneNode* parent, scene::ISceneManager* manager)
{
    return new CutsceneObject(parent, manager);
}

void registerCutsceneType() { registerSceneObjectClass(SOT_CUTSCENE, &createCutsceneObject); }
