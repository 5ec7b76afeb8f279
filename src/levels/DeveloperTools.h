#pragma once

// The developers' aids while the game runs, made only in developer mode: Shift+Pause flips the
// developer overlay (off at start); while it is on, hotkeys restart (Shift+F1 with the free
// camera on: with the player where the free camera is), save, return to the main menu, move
// the player to the free camera, switch the physics lines, check for duplicate object
// ids, fast-forward (period), freeze and step (comma), and open the test-command panel (F4) and
// the level browser (F8). The level manager owns the one object and runs it in both its ticks.

#include "gui/GUIElementBase.h"

#include <irrTypes.h>
#include <vector3d.h>

#include <functional>
#include <string>
#include <vector>

class GUIScreen;
class LevelManager;
namespace irr {
struct SEvent;
namespace gui {
class IGUIEditBox;
class IGUIListBox;
class IGUIStaticText;
class IGUIWindow;
} // namespace gui
} // namespace irr

// What the developer tools reach above the level manager; the app fills it while the tools exist.
struct DeveloperServices
{
    // ---- (D's services) ----
    std::function<void()> togglePhysicsDebug;
    std::function<bool()> isTransitioning;
    std::function<bool()> isGamePaused;
    std::function<bool()> isMenuCoveringGame;
    // The Game's third time-scale factor (Game::setTimeScaleFactor(2, factor)).
    std::function<void(float factor)> setTimeScale;
    // Player 0's camera manager has its free camera on.
    std::function<bool()> isFreeCameraActive;
    // The scene's active camera's position and rotation; false without one.
    std::function<bool(irr::core::vector3df& position, irr::core::vector3df& rotation)> activeCameraPose;
    // Teleports player 0 when it is a player object and the runtime is active; false otherwise.
    std::function<bool(const irr::core::vector3df& position, const irr::core::vector3df& rotation)> teleportPlayer;
    std::function<void()> requestCameraInputLock;
    std::function<void()> completePinnedQuest;
    std::function<void()> requestQuit;
    // ---- (P's services) ----
    // Resolves the reference text ("@999.1000") to a trigger, runs it now and marks its condition
    // met (this tick and the last); false when there is none.
    std::function<bool(const std::string& reference)> runTrigger;
    // Lets the character named speak the subtitle line of Subtitles/<character>.xml; false when
    // the line or the character is missing.
    std::function<bool(const std::string& character, int line)> playDialogueLine;
    // The path of the definition named so, or empty.
    std::function<std::string(const std::string& name)> findDefinitionPath;
};
DeveloperServices& developerServices();

class DeveloperTools
{
public:
    static constexpr std::size_t kMaxCommandLength = 1024;

    explicit DeveloperTools(LevelManager& levels);
    ~DeveloperTools();
    DeveloperTools(const DeveloperTools&) = delete;
    DeveloperTools& operator=(const DeveloperTools&) = delete;

    // One tick (the level manager's running and paused ticks alike): the overlay toggle, then,
    // while the overlay is on, the hotkeys and the panels.
    void tick();

    // ---- (D's declarations: DeveloperTools.cpp, DeveloperIds.cpp) ----
    void toggleOverlay();
    void updateHotkeys();
    void updateTimeScale();
    bool isPanelOpen() const;
    void setGameplayInputEnabled(bool enabled);
    // The GUI environment destroyed the panels' elements (the Game's screen reset).
    void forgetGuiElements();
    void onBeforeLoad();
    // A load reset the action maps: the tools' own block counts as lifted.
    void onActionMapsReset();
    // The level designer's duplicate check: one error line per object that shares its id with
    // another in the same scope (a class object's, or the level root's). Returns the number of lines.
    int checkDuplicateIds();
    void requestBrowser() { m_browserRequested = true; }
    bool isFastForwardApplied() const { return m_fastForwardApplied; }
    bool isFrozen() const { return m_frozen; }
    float getFastForwardFactor() const;
    bool isGameplayInputEnabled() const { return m_gameplayInputEnabled; }

    // ---- (P's declarations: DeveloperPanels.cpp) ----
    void updateCommandPanel();
    // The InputManager's engine events: the browser's double click.
    void onGuiEvent(const irr::SEvent& event);
    std::wstring buildLevelPath() const;
    // Runs a command as Enter in the panel does (the panel need not be open).
    void runCommand(const std::wstring& text);
    bool isCommandPanelOpen() const { return m_commandPanel != nullptr; }
    bool isBrowserOpen() const { return m_levelBrowser != nullptr; }
    const std::vector<std::wstring>& getCommandHistory() const { return m_commandHistory; }
    irr::gui::IGUIEditBox* getCommandEditBox() const { return m_commandEditBox; }
    irr::gui::IGUIListBox* getBrowserList() const { return m_browserList; }
    // Chooses the browser's selected level (Enter or a double click) or cancels it.
    void chooseBrowserLevel();
    void cancelBrowser();

private:
    // ---- (P's private declarations go here.) ----
    void openCommandPanel();
    void closeCommandPanel();
    void openBrowser();
    void closeBrowser();
    void queueLevel(const std::string& path);
    // "Content/Levels/" + name + ".irr" when every piece of the name is a plain name; empty
    // (logged) otherwise, and empty for an empty name.
    std::string levelPathFor(const std::wstring& name) const;
    // The browser's engine events, acted on at the next tick (outside the GUI's dispatch).
    bool m_browserChoicePending = false;
    bool m_browserCancelPending = false;

    LevelManager& m_levels;
    // The panels' elements (the engine's: the GUI environment owns them).
    irr::gui::IGUIEditBox* m_commandEditBox = nullptr;
    GUIScreen* m_commandPanel = nullptr;
    irr::gui::IGUIWindow* m_levelFileDialog = nullptr;
    irr::gui::IGUIListBox* m_browserList = nullptr;
    GUIScreen* m_levelBrowser = nullptr;
    std::wstring m_levelFolder = L"Content/Levels/";
    std::vector<std::wstring> m_commandHistory;
    bool m_browserRequested = false;
    bool m_fastForwardApplied = false;
    bool m_frozen = false;
    bool m_fastForwardArmed = true;
    bool m_gameplayInputEnabled = true;
    // ---- (D's private declarations go here.) ----
    // A reset of the action maps wiped our block: it counts as lifted.
    void noticeActionMapsReset();
    bool m_handlerAdded = false;
    // The skin's 3D shadow, face, highlight and light before the tools whitened them (ARGB).
    irr::u32 m_oldSkinColors[4] = {};
    bool m_skinChanged = false;
};
