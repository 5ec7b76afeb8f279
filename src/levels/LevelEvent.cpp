/*
 * Carries out queued level changes through the level manager, its hooks, serializer and loading
 * screen. The owner calls update() until it returns true: it runs execute() once isReady() allows
 * it and then asks isDone(), so a quick event finishes within one call while a checkpoint write or
 * a fade is polled over later ones. Each execute() has to set m_executed itself, or update() would
 * run it again on the next call. An unset hook or an absent serializer or screen is skipped.
 */
#include "levels/LevelEvent.h"

#include "content/scene/LevelSerializer.h"
#include "core/log/Log.h"
#include "levels/LevelManager.h"
#include "levels/LoadingScreen.h"
#include "levels/PlayerStatus.h"

#include <string>

const char* getLevelEventTypeName(LevelEventType type)
{
    // Indexed by the enum's value, so the order has to follow LevelEventType: 7 gives
    // "LET_Transition", and 11 lies past the end.
    static const char* const kNames[] = {
        "LET_LoadLevel",        "LET_UnloadLevel",      "LET_RestartLevel", "LET_RestartFromCheckpoint",
        "LET_SaveCheckpoint",   "LET_ClearCheckpoint",  "LET_ClearMenus",   "LET_Transition",
        "LET_ShowThanksScreen", "LET_ReturnToMainMenu", "LET_Callback"};
    const int index = static_cast<int>(type);
    return index >= 0 && index < static_cast<int>(std::size(kNames)) ? kNames[index] : "LET_Unknown";
}

bool LevelEvent::update()
{
    if (!m_executed && isReady())
        execute();
    if (isDone())
        m_finished = true;
    return m_finished;
}

void LevelEvent::logEvent(const char* text) { logConcat("Level Event: ", text); }

void LET_LoadLevel::execute()
{
    m_executed = true;
    logEvent("Loading Level.");
    m_manager.loadLevel(m_path.c_str(), m_fromCheckpoint, m_discardCheckpoint, false);
}

bool LET_UnloadLevel::isReady()
{
    const LevelHooks& hooks = m_manager.hooks();
    // An unset hook counts as no step running, so the unload is then ready at once.
    return !(hooks.isPhysicsSimulating && hooks.isPhysicsSimulating());
}

void LET_UnloadLevel::execute()
{
    m_executed = true;
    logEvent("Unloading Level.");
    m_manager.unloadLevel(m_full);
}

void LET_RestartLevel::execute()
{
    m_executed = true;
    logEvent("Restarting Level.");
    m_manager.restartLevel(true);
}

void LET_RestartFromCheckpoint::execute()
{
    m_executed = true;
    logEvent("Resarting Level From Checkpoint.");
    m_manager.restartLevel(false);
    if (m_manager.hooks().playSound)
        m_manager.hooks().playSound(101);
}

LET_SaveCheckpoint::LET_SaveCheckpoint(LevelManager& manager, SceneObject* checkpoint)
    : LevelEvent(manager), m_checkpoint(checkpoint)
{}

void LET_SaveCheckpoint::execute()
{
    logEvent("Saving Checkpoint.");
    // Marked first: a write that finishes later is waited for, never started twice.
    m_executed = true;
    if (LevelSerializer* serializer = m_manager.getSerializer())
        serializer->setCheckpoint(m_checkpoint.get());
}

bool LET_SaveCheckpoint::isDone() { return m_executed && !m_manager.isSavingCheckpoint(); }

void LET_ClearCheckpoint::execute()
{
    m_executed = true;
    logEvent("Clearing Checkpoint.");
    if (LevelSerializer* serializer = m_manager.getSerializer())
        serializer->clearCheckpoint();
}

void LET_ClearMenus::execute()
{
    m_executed = true;
    logEvent("Clearing Menus.");
    if (m_manager.hooks().clearMenus)
        m_manager.hooks().clearMenus();
}

void LET_Transition::execute()
{
    // Set before the screen is looked up, so that the event can still end without one: isDone()
    // returns false as long as this is unset.
    m_executed = true;
    LoadingScreen* screen = m_manager.getLoadingScreen();
    if (!screen)
        return;
    screen->setTransition(m_transition);
    if (m_transition.intro) {
        logEvent("Transition Intro.");
        screen->startIntro();
    } else {
        logEvent("Transition Outro.");
        screen->startOutro();
    }
}

bool LET_Transition::isDone()
{
    if (!m_executed)
        return false;
    LoadingScreen* screen = m_manager.getLoadingScreen();
    // Without a screen there is no fade to wait for; false here would hold the events behind this
    // one for good.
    if (!screen)
        return true;
    return m_transition.intro ? !screen->isFadingIn() : !screen->isHoldingOrFadingOut();
}

void LET_ShowThanksScreen::execute()
{
    m_executed = true;
    if (m_manager.hooks().showThanksScreen)
        m_manager.hooks().showThanksScreen();
}

void LET_ReturnToMainMenu::execute()
{
    m_executed = true;
    logEvent("Return to Main Menu.");
    const LevelHooks& hooks = m_manager.hooks();
    if (hooks.clearMenus)
        hooks.clearMenus();
    if (hooks.openMainMenu)
        hooks.openMainMenu(m_manager.getLaunchMode());
    if (PlayerStatus* status = m_manager.getPlayerStatus())
        status->reset();
    m_manager.endMenuReturn();
}

void LET_Callback::execute()
{
    m_executed = true;
    // Calling an empty std::function throws std::bad_function_call; it is skipped instead, and the
    // event still counts as done.
    if (m_callable)
        m_callable();
}
