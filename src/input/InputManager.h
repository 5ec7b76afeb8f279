#pragma once

// The one object through which the game receives input. It takes the engine device's input
// events (from the device's EventRouter), owns one device of each kind and every player's
// action maps, runs their tick and end of frame in a fixed order, turns the menu actions into
// the navigation key codes 1000 to 1007 for the GUI and captures bindings for the key-remap
// screen.

#include "core/Event.h"

#include <IEventReceiver.h>
#include <irrTypes.h>

#include <functional>
#include <memory>
#include <vector>

#include "input/InputDevice.h"

namespace irr {
class IrrlichtDevice;
namespace gui { class ICursorControl; class IGUIElement; }
}

class InputActionMap;
class KeyboardDevice;
class MouseDevice;
class TouchDevice;
class GamepadDevice;
class JoystickDevice;
class MotionControllerDevice;

// The menu navigation codes, sent to the GUI as key codes.
enum MenuNavigationCode : irr::u32
{
    MENU_NAV_UP = 1000,
    MENU_NAV_DOWN,
    MENU_NAV_LEFT,
    MENU_NAV_RIGHT,
    MENU_NAV_CONFIRM,
    MENU_NAV_BACK,
    MENU_NAV_TOGGLE,
    MENU_NAV_SKIP,
};

// What the input asks of the game around it. Each answer that is not set counts as the
// neutral one (allowed, not blocked, nothing open or loading, the window focused).
struct InputContextQueries
{
    // The window has the keyboard focus.
    std::function<bool()> isWindowFocused;
    // A screen or the HUD menu blocks the game (the world may still run behind it).
    std::function<bool()> isGameBlocked;
    // A screen of the stack blocks the game.
    std::function<bool()> isScreenBlockingGame;
    // A menu takes the input over the game.
    std::function<bool()> isMenuCoveringGame;
    // A cutscene plays or a level change is pending.
    std::function<bool()> isChangingLevel;
    // A level is loading.
    std::function<bool()> isLevelLoading;
    // A level is loading or unloading, or the level fade covers the screen fully.
    std::function<bool()> isLevelBusy;
    // Player 0's object lets the action act now (true without a player object).
    std::function<bool(irr::s32 action)> isPlayerActionAllowed;
    // The HUD's aim cursor limits the actions to the aiming ones.
    std::function<bool()> isAimCursorBlocked;
    // A dialogue choice box or a tool screen is open and the journal is not in its mode 1:
    // the keyboard's pause key then closes menus instead of pausing.
    std::function<bool()> isPauseKeyClosingMenus;
    // The current level asks for the system cursor to stay visible and free (its level
    // information has HideMouseCursor off).
    std::function<bool()> levelKeepsCursor;
    // The element that receives the menu navigation keys: the focused element of the active
    // screen, or that screen. Unset: the GUI environment's focused element.
    std::function<irr::gui::IGUIElement*()> menuKeyTarget;
};

class InputManager : public irr::IEventReceiver
{
public:
    InputManager();
    ~InputManager() override;
    InputManager(const InputManager&) = delete;
    InputManager& operator=(const InputManager&) = delete;

    // The InputManager of the running game, set by the Game; null outside a run.
    static InputManager* getInstance();
    static void setInstance(InputManager* manager);

    // Creates the devices and the first maps. Cannot fail.
    void init(irr::IrrlichtDevice* device);
    // Once per game tick while a frame is due, with the frame delta of the run state.
    void update();
    void update(irr::f32 frameDelta);
    // After each rendered frame.
    void endFrame();
    // On regaining the window focus: button states and menu timers start again.
    void resetInputState();
    // Every map's reset, then resetInputState.
    void reset();

    bool OnEvent(const irr::SEvent& event) override;
    // The action names of player 0's first map; the array is overwritten by each call.
    virtual const char* const* getActionNames();

    // Fired when player 0's current input device changes (button prompts refresh on it).
    Event<> deviceChanged;
    // Every engine event while no level is loading; a handler may stop the rest.
    Event<const irr::SEvent&> engineEvent;

    bool isInitialised() const { return initialised; }
    InputContextQueries& getContextQueries() { return contextQueries; }
    const InputContextQueries& getContextQueries() const { return contextQueries; }
    irr::IrrlichtDevice* getDevice() const { return device; }
    // The frame delta of the current tick, in seconds.
    irr::f32 getFrameDelta() const { return frameDelta; }

    // ---- maps ----
    // The default map for a player or index without an entry (after initialisation).
    InputActionMap* getActionMap(irr::s32 mapIndex, irr::s32 player);
    // 1 for a player without an entry.
    irr::u32 getActionMapCount(irr::s32 player) const;
    // 0 for a player without an entry.
    irr::u32 getActionMapCountOrZero(irr::s32 player) const;
    irr::u32 getTotalMapCount() const;
    // Answers the map now held, or null (the map goes) for a negative player.
    InputActionMap* addActionMap(std::unique_ptr<InputActionMap> map, irr::s32 player);
    InputActionMap* getDefaultMap() const { return defaultMap.get(); }

    // ---- keyboard by key code ----
    bool isKeyDown(irr::u32 key) const;
    bool wasKeyPressed(irr::u32 key) const;
    bool wasKeyReleased(irr::u32 key) const;
    bool isKeyUp(irr::u32 key) const;

    // ---- menu navigation ----
    bool isMenuNavigationPressed(irr::u32 code);
    bool isMenuNavigationHeld(irr::u32 code);
    bool platformWantsMenuInput() const;
    // Hands the queued codes to the GUI as key events.
    void sendQueuedGuiKeys();
    const std::vector<irr::u32>& getQueuedMenuKeys() const { return queuedMenuKeys; }

    bool wasPausePressed();
    bool isCameraTurnAllowed();
    bool arePlayerControlsLocked();

    // ---- binding capture for the key-remap screen ----
    void setCaptureMode(bool on);
    bool getLastBinding(InputBinding& out) const;

    // ---- devices ----
    MouseDevice* getMouse() const { return mouse.get(); }
    KeyboardDevice* getKeyboard() const { return keyboard.get(); }
    TouchDevice* getTouch() const { return touch.get(); }
    GamepadDevice* getGamepad() const { return gamepad.get(); }
    JoystickDevice* getJoystick() const { return joystick.get(); }
    MotionControllerDevice* getMotionController() const { return motionController.get(); }
    irr::gui::ICursorControl* getCursorControl() const { return cursorControl; }

    // The mouse events of the current frame (at most 100), for the GUI's replay.
    const std::vector<irr::SEvent>& getMouseEvents() const { return mouseEvents; }

private:
    void updateMenuNavigation(irr::f32 delta);
    void detectDeviceChange();
    void updateBindingCapture();
    bool anyPlayerZeroMap(bool (InputActionMap::*query)(irr::u32), irr::u32 code);

    irr::IrrlichtDevice* device = nullptr;              // not grabbed: it owns us as receiver
    irr::gui::ICursorControl* cursorControl = nullptr;  // the device's
    std::vector<std::vector<std::unique_ptr<InputActionMap>>> playerMaps;
    std::unique_ptr<InputActionMap> defaultMap;
    std::unique_ptr<MouseDevice> mouse;
    std::unique_ptr<KeyboardDevice> keyboard;
    std::unique_ptr<TouchDevice> touch;
    std::unique_ptr<GamepadDevice> gamepad;
    std::unique_ptr<JoystickDevice> joystick;
    std::unique_ptr<MotionControllerDevice> motionController;

    irr::f32 menuHoldTime[8] = {};
    irr::f32 menuRepeatTime[8] = {};
    std::vector<irr::u32> queuedMenuKeys;
    InputDevice* lastDevice = nullptr;
    irr::s32 lastScheme = 0;
    std::vector<irr::SEvent> mouseEvents;
    irr::f32 frameDelta = 0.0f;
    InputContextQueries contextQueries;
    std::vector<const char*> actionNamesCopy;

    bool initialised = false;
    bool captureMode = false;
    irr::s32 captureDelay = 0;
    bool bindingCaptured = false;
    InputBinding capturedBinding;
};
