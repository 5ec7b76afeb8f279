#pragma once

// A cutscene's world on the null driver: the real screen manager with its cutscene bars and
// skip prompt, the real input manager (keys posted as engine events), camera manager 0, a
// level manager whose queue the test reads, a sound manager over the device-free mixer, and a
// hand-stepped frame clock. Log lines are caught; other events go on to the input manager.

#include "camera/CameraManager.h"
#include "camera/CameraObject.h"
#include "camera/CameraServices.h"
#include "core/DeviceAccess.h"
#include "core/RunState.h"
#include "gui/GUICutscene.h"
#include "gui/GUIFixture.h"
#include "levels/LevelEvent.h"
#include "levels/LevelManager.h"
#include "objects/CutsceneObject.h"
#include "scene/SceneObjectFactory.h"
#include "sound/SoundManager.h"
#include "triggers/Action.h"
#include "triggers/ConditionalTrigger.h"
#include "triggers/TriggerEventObject.h"
#include "triggers/TriggerSystem.h"

#include <ILogger.h>
#include <ISceneManager.h>

#include <memory>
#include <string>
#include <vector>

namespace cuttest {

// An action that counts what its event object asks of it.
class RecordingAction : public Action
{
public:
    using Action::Action;
    void execute(TriggerEventInfo&) override { ++executed; }
    void cancel() override { ++cancelled; }
    int executed = 0;
    int cancelled = 0;
};

// The recording action takes the place of "Send Event" in this test program.
constexpr irr::s32 kRecordingAction = AT_SEND_EVENT;

class CutsceneTest : public test::GUITest, public irr::IEventReceiver
{
protected:
    static constexpr float kFrame = 0.05f;

    void SetUp() override
    {
        GUITest::SetUp();
        (new SceneObjectFactory(smgr()))->drop();
        setGameDevice(device());
        device()->getLogger()->setLogLevel(irr::ELL_INFORMATION);
        device()->setEventReceiver(this);
        registerTriggerTypes();
        registerCameraTypes();
        registerActionType(kRecordingAction, [](SceneObject* owner) -> Action* {
            auto* action = new RecordingAction(owner);
            action->setTypeIndex(kRecordingAction);
            return action;
        });
        cameraServices() = CameraServices();
        m_levels = std::make_unique<LevelManager>();
        m_cameras = std::make_unique<CameraManager>(0);
        m_cameras->onLevelLoading();
        m_sound = std::make_unique<SoundManager>(0);
        m_sound->setOutputType(snd::OutputType::NoSoundManual);
        // What the game answers: a cutscene on screen or a level change pending.
        m_input->getContextQueries().isChangingLevel = [this] {
            return m_screens->isCutscenePlaying() || m_levels->isChangingLevel();
        };
    }
    void TearDown() override
    {
        runState().developerOverlay = false;
        smgr()->clear();
        m_cameras->onLevelUnloading();
        m_cameras.reset();
        m_sound.reset();
        m_levels.reset();
        cameraServices() = CameraServices();
        device()->setEventReceiver(m_input.get());
        setGameDevice(nullptr);
        GUITest::TearDown();
    }
    bool OnEvent(const irr::SEvent& event) override
    {
        if (event.EventType == irr::EET_LOG_TEXT_EVENT) {
            m_log.emplace_back(event.LogEvent.Text);
            return true;
        }
        return m_input && m_input->OnEvent(event);
    }

    CutsceneObject* makeCutscene(float duration)
    {
        auto* cutscene = new CutsceneObject(smgr()->getRootSceneNode(), smgr());
        cutscene->drop();
        cutscene->setCutsceneDuration(duration);
        return cutscene;
    }
    TriggerEventObject* addEvent(irr::scene::ISceneNode* cutscene, float delay, irr::s32 action = kRecordingAction)
    {
        auto* event = new TriggerEventObject(cutscene, smgr());
        event->drop();
        event->setEventDelay(delay);
        event->setOnTriggerEvent(action);
        return event;
    }
    static RecordingAction& recorder(TriggerEventObject* event)
    {
        return *static_cast<RecordingAction*>(event->getAction());
    }
    CameraObject* makeCamera(const char* name, irr::s32 id)
    {
        auto* camera = new CameraObject(smgr()->getRootSceneNode(), smgr(), id);
        camera->drop();
        camera->setName(name);
        return camera;
    }

    // One running frame: input, the scene's animation, the cameras, the screens.
    void frame(float dt = kFrame)
    {
        m_clock.setFrameDelta(dt);
        beginTick(dt);
        m_time += static_cast<irr::u32>(dt * 1000.f);
        smgr()->getRootSceneNode()->OnAnimate(m_time);
        m_cameras->update(dt);
        m_screens->update();
        runState().endOfTick.fire();
        endTick();
    }
    // Frames until that many seconds have passed.
    void run(float seconds, float dt = kFrame)
    {
        for (float t = 0.f; t < seconds - 1e-4f; t += dt)
            frame(dt);
    }
    void holdSkip(bool down) { key(irr::KEY_SPACE, down); }

    bool gameplayBlocked() { return !map().isActionUnblocked(InputActionMap::JUMP); }
    bool barsWanted() const { return m_screens->getCutscene()->areBarsWanted(); }
    float prompt() const { return m_screens->getCutscene()->getPlaybackValue(); }

    // The queued transitions as (type, intro) pairs.
    std::vector<std::pair<int, bool>> transitions() const
    {
        std::vector<std::pair<int, bool>> list;
        for (size_t i = 0; i < m_levels->getQueuedLevelEventCount(); ++i)
            if (auto* t = dynamic_cast<const LET_Transition*>(m_levels->getQueuedLevelEvent(i)))
                list.emplace_back(t->getTransition().type, t->getTransition().intro);
        return list;
    }
    bool logged(const std::string& piece) const
    {
        for (const std::string& line : m_log)
            if (line.find(piece) != std::string::npos)
                return true;
        return false;
    }

    std::unique_ptr<LevelManager> m_levels;
    std::unique_ptr<CameraManager> m_cameras;
    std::unique_ptr<SoundManager> m_sound;
    std::vector<std::string> m_log;
    irr::u32 m_time = 1000;
};

} // namespace cuttest
