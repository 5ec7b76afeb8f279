#pragma once

// What the screens of the HUD library ask of the Game above them. The Game fills these at
// start-up and empties them at shutdown; each empty member answers the quiet default beside it.

#include <functional>

namespace irr::scene {
class ISceneManager;
}
class CameraManager;
class EffectHandler;
class LevelManager;
class QuestManager;
class SaveManager;
class SceneObject;

struct HudServices
{
    // A screen, the tool wheel or a menu holds the game; false while empty.
    std::function<bool()> isGameBlocked;
    // The cutscene bars play or a level change is queued; false while empty.
    std::function<bool()> isChangingLevel;
    // The player object of an index (0 is the local player); null while empty.
    std::function<SceneObject*(int index)> getPlayer;

    // ---- what the HUD asks (empty: false, null or 0) ----
    // The level fade shows, or covers the screen fully.
    std::function<bool()> isFadeVisible;
    std::function<bool()> isFullyFaded;
    // The player's controls are locked (cutscenes, scripted moves).
    std::function<bool()> arePlayerControlsLocked;
    // A menu takes the input over the game.
    std::function<bool()> isMenuCoveringGame;
    // Player index's camera manager.
    std::function<CameraManager*(int index)> getCamera;
    std::function<LevelManager*()> getLevelManager;
    std::function<QuestManager*()> getQuestManager;
    std::function<SaveManager*()> getSaveManager;
    // The mode the journal was opened in (1: the quest panel shows over it); 0 without one.
    std::function<int()> getJournalMode;
    // The ScreenManager has a video-mode change pending (the title card waits).
    std::function<bool()> isVideoModeChangePending;
    // The Game's hold flag, which the open tool wheel sets (isGameBlocked follows it).
    std::function<void(bool held)> setGameHold;
    // The developer tools' time-scale override is on (the clock then always shows).
    std::function<bool()> isDebugTimeScaleActive;

    // ---- what the journal asks (empty: null, 0 or false) ----
    std::function<EffectHandler*()> getEffectHandler;
    std::function<irr::scene::ISceneManager*()> getSceneManager;
    // The Game's fullscreen mode value (2 picks the book's other page bounds).
    std::function<int()> getFullscreenMode;
    // The game is quitting (a level unload then only lets go of the player's objects).
    std::function<bool()> isQuitting;
};

HudServices& hudServices();
