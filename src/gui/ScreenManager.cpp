#include "gui/ScreenManager.h"

#include "core/RunState.h"
#include "core/platform/Platform.h"
#include "input/InputManager.h"

#include <IEventReceiver.h>
#include <IGUIEnvironment.h>

ScreenManager::ScreenManager(irr::gui::IGUIEnvironment* env) : m_environment(env) {}

ScreenManager::~ScreenManager()
{
    // The InputManager outlives the ScreenManager in the shutdown order; check anyway.
    if (m_inputSource && m_inputSource == InputManager::getInstance())
        m_inputSource->engineEvent.removeHandler(this, &ScreenManager::onEngineEvent);
}

void ScreenManager::init()
{
    m_inputSource = InputManager::getInstance();
    if (m_inputSource)
        m_inputSource->engineEvent.addHandler(this, &ScreenManager::onEngineEvent);
}

void ScreenManager::onEngineEvent(const irr::SEvent& event)
{
    if (event.EventType == irr::EET_KEY_INPUT_EVENT && event.KeyInput.Key == irr::KEY_ESCAPE
        && event.KeyInput.PressedDown)
        if (m_services.requestQuit)
            m_services.requestQuit();
}

void ScreenManager::update() {}

void ScreenManager::updateDebugStats() {}

void ScreenManager::render()
{
    if (m_environment && m_uiVisible)
        m_environment->drawAll();
}

void ScreenManager::onRenderSkipped() {}

void ScreenManager::renderLoadingFrame()
{
    if (Platform* platform = Platform::getInstance())
        platform->onLoadingFrame();
}

void ScreenManager::reset()
{
    if (m_environment)
        m_environment->clear();
    runState().screensReset.fire();
}

void ScreenManager::setUIState(int kind, bool value)
{
    if (kind == LoadingSplash)
        m_loadingSplashActive = value;
}

void ScreenManager::onLevelLoading() {}
void ScreenManager::onLevelLoaded() {}
void ScreenManager::onLevelUnloading() {}
void ScreenManager::onLevelUnloaded() {}

bool ScreenManager::isGameBlockedByScreen() const { return m_services.isLevelLoading && m_services.isLevelLoading(); }

bool ScreenManager::doesActiveScreenLetGameRun() const { return false; }
bool ScreenManager::isInputForScreens() const { return false; }
bool ScreenManager::isMenuInputActive() const { return false; }
bool ScreenManager::isCutscenePlaying() const { return false; }
