#include "gui/ScreenManager.h"

#include "core/RunState.h"
#include "core/platform/Platform.h"
#include "input/InputManager.h"

#include <IEventReceiver.h>
#include <IGUIEnvironment.h>

ScreenManager::ScreenManager(irr::gui::IGUIEnvironment* env) : environment(env) {}

ScreenManager::~ScreenManager()
{
    // The InputManager outlives the ScreenManager in the shutdown order; check anyway.
    if (inputSource && inputSource == InputManager::getInstance())
        inputSource->engineEvent.removeHandler(this, &ScreenManager::onEngineEvent);
}

void ScreenManager::init()
{
    inputSource = InputManager::getInstance();
    if (inputSource)
        inputSource->engineEvent.addHandler(this, &ScreenManager::onEngineEvent);
}

void ScreenManager::onEngineEvent(const irr::SEvent& event)
{
    if (event.EventType == irr::EET_KEY_INPUT_EVENT && event.KeyInput.Key == irr::KEY_ESCAPE &&
        event.KeyInput.PressedDown)
        if (services.requestQuit)
            services.requestQuit();
}

void ScreenManager::update() {}

void ScreenManager::updateDebugStats() {}

void ScreenManager::render()
{
    if (environment && uiVisible)
        environment->drawAll();
}

void ScreenManager::onRenderSkipped() {}

void ScreenManager::renderLoadingFrame()
{
    if (Platform* platform = Platform::getInstance())
        platform->onLoadingFrame();
}

void ScreenManager::reset()
{
    if (environment)
        environment->clear();
    runState().screensReset.fire();
}

void ScreenManager::setUIState(int kind, bool value)
{
    if (kind == LoadingSplash)
        loadingSplashActive = value;
}

void ScreenManager::onLevelLoading() {}
void ScreenManager::onLevelLoaded() {}
void ScreenManager::onLevelUnloading() {}
void ScreenManager::onLevelUnloaded() {}

bool ScreenManager::isGameBlockedByScreen() const
{
    return services.isLevelLoading && services.isLevelLoading();
}

bool ScreenManager::doesActiveScreenLetGameRun() const { return false; }
bool ScreenManager::isInputForScreens() const { return false; }
bool ScreenManager::isMenuInputActive() const { return false; }
bool ScreenManager::isCutscenePlaying() const { return false; }
