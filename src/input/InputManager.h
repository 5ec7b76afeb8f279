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
namespace gui {
class ICursorControl;
class IGUIElement;
} // namespace gui
} // namespace irr

namespace hid {
class ControllerBackend;
struct TouchEvent;
} // namespace hid

class InputActionMap;
class RumbleController;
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

    // The engine's user event that tells of controllers or mice coming or going.
    static constexpr irr::s32 kDeviceChangeEvent = 537;

    // Creates the devices and the first maps, with SDL's controllers. Cannot fail.
    void init(irr::IrrlichtDevice* device);
    // The same with another source of pads, joysticks and touches (null: none).
    void init(irr::IrrlichtDevice* device, std::unique_ptr<hid::ControllerBackend> controllers);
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
    // A touch from the controller layer (or a test): the touch device takes it and the
    // pointer input of player 0 turns to touch.
    void onTouchEvent(const hid::TouchEvent& event);
    // The action names of player 0's first map; the array is overwritten by each call.
    virtual const char* const* getActionNames();

    // Fired when player 0's current input device changes (button prompts refresh on it).
    Event<> deviceChanged;
    // Every engine event while no level is loading; a handler may stop the rest.
    Event<const irr::SEvent&> engineEvent;

    bool isInitialised() const { return m_initialised; }
    InputContextQueries& getContextQueries() { return m_contextQueries; }
    const InputContextQueries& getContextQueries() const { return m_contextQueries; }
    irr::IrrlichtDevice* getDevice() const { return m_device; }
    // The frame delta of the current tick, in seconds.
    irr::f32 getFrameDelta() const { return m_frameDelta; }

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
    InputActionMap* getDefaultMap() const { return m_defaultMap.get(); }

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
    const std::vector<irr::u32>& getQueuedMenuKeys() const { return m_queuedMenuKeys; }

    bool wasPausePressed();
    bool isCameraTurnAllowed();
    // Player 0's first map allows action 3 now (the HUD's crosshair shows only then; the
    // camera-turn actions go with it while a cutscene or a screen holds the game).
    bool isMenuToggleAllowed();
    bool arePlayerControlsLocked();

    // ---- rumble ----
    // Passed on to every map of player 0.
    void setRumble(irr::f32 left, irr::f32 right, irr::f32 duration, irr::f32 delay);
    void setRumbleLevels(irr::f32 left, irr::f32 right);
    // Both motors of every pad stop, on the gamepad and on the platform.
    void stopAllRumble();
    RumbleController* getRumble() const { return m_rumble.get(); }

    // ---- binding capture for the key-remap screen ----
    void setCaptureMode(bool on);
    bool getLastBinding(InputBinding& out) const;

    // ---- devices ----
    MouseDevice* getMouse() const { return m_mouse.get(); }
    KeyboardDevice* getKeyboard() const { return m_keyboard.get(); }
    TouchDevice* getTouch() const { return m_touch.get(); }
    // An adaptive-trigger effect for a gamepad trigger (its button code), a mode and three
    // numbers. No pad driven here has adaptive triggers: the records are taken and dropped.
    void setTriggerEffect(irr::s32 /*trigger*/, irr::s32 /*mode*/, irr::s32 /*first*/, irr::s32 /*second*/,
                          irr::s32 /*third*/)
    {}
    GamepadDevice* getGamepad() const { return m_gamepad.get(); }
    JoystickDevice* getJoystick() const { return m_joystick.get(); }
    MotionControllerDevice* getMotionController() const { return m_motionController.get(); }
    irr::gui::ICursorControl* getCursorControl() const { return m_cursorControl; }
    hid::ControllerBackend* getControllers() const { return m_controllers.get(); }

    // The mouse events of the current frame (at most 100), for the GUI's replay.
    const std::vector<irr::SEvent>& getMouseEvents() const { return m_mouseEvents; }

private:
    void updateMenuNavigation(irr::f32 delta);
    // Takes the controller layer's input; a device change goes out as the engine's user event.
    void pumpControllers();
    // The mouse copies of a touch that stands for the mouse, so that the GUI is clicked by it.
    void postMouseCopies(const hid::TouchEvent& touch);
    bool isStickDirectionHeld(irr::u32 k);
    bool wasStickDirectionPressed(irr::u32 k);
    void detectDeviceChange();
    void updateBindingCapture();
    bool anyPlayerZeroMap(bool (InputActionMap::*query)(irr::u32), irr::u32 code);

    irr::IrrlichtDevice* m_device = nullptr;             // not grabbed: it owns us as receiver
    irr::gui::ICursorControl* m_cursorControl = nullptr; // the device's
    std::vector<std::vector<std::unique_ptr<InputActionMap>>> m_playerMaps;
    std::unique_ptr<InputActionMap> m_defaultMap;
    std::unique_ptr<hid::ControllerBackend> m_controllers;
    std::unique_ptr<MouseDevice> m_mouse;
    std::unique_ptr<KeyboardDevice> m_keyboard;
    std::unique_ptr<TouchDevice> m_touch;
    std::unique_ptr<GamepadDevice> m_gamepad;
    std::unique_ptr<JoystickDevice> m_joystick;
    std::unique_ptr<MotionControllerDevice> m_motionController;
    std::unique_ptr<RumbleController> m_rumble;

    irr::f32 m_menuHoldTime[8] = {};
    irr::f32 m_menuRepeatTime[8] = {};
    std::vector<irr::u32> m_queuedMenuKeys;
    InputDevice* m_lastDevice = nullptr;
    irr::s32 m_lastScheme = 0;
    std::vector<irr::SEvent> m_mouseEvents;
    irr::f32 m_frameDelta = 0.0f;
    // Ticks counted to tell the mouse events that a touch made from real ones.
    irr::s64 m_tickCount = 0;
    irr::s64 m_lastTouchTick = -1;
    InputContextQueries m_contextQueries;
    std::vector<const char*> m_actionNamesCopy;

    bool m_initialised = false;
    bool m_captureMode = false;
    irr::s32 m_captureDelay = 0;
    bool m_bindingCaptured = false;
    InputBinding m_capturedBinding;
};
