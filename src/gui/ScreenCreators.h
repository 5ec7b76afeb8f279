#pragma once

// The screens of the libraries above the GUI that the screen manager, the level events and the
// trigger actions open by kind: the menus library fills the table at start-up. Each entry makes
// its screen and pushes it on the screen manager; an unset entry opens nothing.

#include <functional>

class GUIScreen;

struct ScreenCreators
{
    // The front end's root screen, at the front of the current layer's stack.
    std::function<GUIScreen*()> openTitleScreen;
    // The main menu in a start mode (0 from the root screen's prompt, else the launch mode).
    std::function<GUIScreen*(int startMode)> openMainMenuScreen;
    // The thanks picture at the game's end; it returns to the main menu by itself.
    std::function<GUIScreen*()> openThanksScreen;
    // The credits over the active screen; inGame: opened during play (they neither close nor
    // speed up).
    std::function<GUIScreen*(bool inGame)> openCredits;
    // Makes (does not push) the options menu over parent, in front-end or in-game mode; the
    // caller hands it to transitionTo and drops its reference. Null: none.
    std::function<GUIScreen*(GUIScreen* parent, bool isFrontEnd)> createOptionsScreen;
    // Makes (does not push) the display page of the options over parent, in the same modes.
    std::function<GUIScreen*(GUIScreen* parent, bool isFrontEnd)> createDisplayOptionsScreen;
    // The feeding screen under the screen root, pushed (UI command 8 with true).
    std::function<GUIScreen*()> openFeedingScreen;
    // The feeding screen that exists now, or null.
    std::function<GUIScreen*()> findFeedingScreen;
    // The scope screen on UI layer 1, pushed there; null when one exists already.
    std::function<GUIScreen*()> openScopeScreen;
    // The scope screen that exists now, or null.
    std::function<GUIScreen*()> findScopeScreen;
    // The scope screen lets go of its target: card, focus, last aim, the camera's override, lock.
    std::function<void()> releaseScopeTarget;
};
