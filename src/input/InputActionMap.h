#pragma once

// One player's table of named input actions, each bound to any number of device buttons or
// axes. Gameplay, screens and cameras ask a map whether action n is down, went down or up
// this frame, or how far it is pushed; the map answers from its bindings, filtered by the
// devices the player may use and by blocking. Bindings come from the remapping files.

#include "input/InputDevice.h"

#include <irrString.h>
#include <matrix4.h>
#include <path.h>
#include <vector2d.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

class InputManager;
class RumbleController;
struct RumbleRequest;
class KeyboardDevice;
class MouseDevice;
class TouchDevice;
class GamepadDevice;
class JoystickDevice;
class MotionControllerDevice;

class InputActionMap
{
public:
    static constexpr irr::s32 kMaxActions = 100;
    static constexpr const char* kDefaultFile = "Content/Input/Default.xml";
    static constexpr const char* kRemapFileName = "InputRemapping.xml";

    // The built-in actions; other parts of the game address them by number.
    enum Action : irr::s32
    {
        PAUSE_GAME = 0,
        FPS_CAMERA_UP,
        FPS_CAMERA_DOWN,
        FPS_CAMERA_LEFT,
        FPS_CAMERA_RIGHT,
        FPS_CAMERA_ZOOM,
        CAMERA_UP,
        CAMERA_DOWN,
        CAMERA_LEFT,
        CAMERA_RIGHT,
        CAMERA_ZOOM_IN,
        CAMERA_ZOOM_OUT,
        WALK_FORWARD,
        WALK_BACKWARD,
        WALK_RIGHT,
        WALK_LEFT,
        JUMP,
        CROUCH,
        SPRINT,
        INTERACT,
        INTERACT_SECONDARY,
        FIRE_PRIMARY,
        FIRE_SECONDARY,
        NODE_PICK,
        REMAP_COUNT,
        MENU_UP,
        MENU_DOWN,
        MENU_LEFT,
        MENU_RIGHT,
        MENU_CONFIRM,
        MENU_BACK,
        MENU_TOGGLE,
        MENU_SKIP,
        BUILT_IN_ACTION_COUNT
    };

    // Reads the settings, then the bindings: the user's remapping file when it exists,
    // otherwise the defaults.
    InputActionMap(InputManager* manager, irr::s32 playerIndex, irr::s32 mapIndex, irr::s32 gamepadIndex);
    ~InputActionMap();
    InputActionMap(const InputActionMap&) = delete;
    InputActionMap& operator=(const InputActionMap&) = delete;

    // ---- files ----
    void loadBindings();
    // The defaults define the actions and categories; the file then gives the bindings. An
    // unreadable or damaged file keeps the default bindings.
    void load(const irr::io::path& path);
    // One file into the map; false when it cannot be opened or is not a whole remapping file.
    bool read(const irr::io::path& path);
    // Writes the user's remapping file; false (and a log line) when it cannot be written.
    bool save();
    void resetToDefaults();
    // The last action named so, ignoring ASCII case, or a new one; -1 when the map is full.
    irr::s32 findOrAddAction(const char* name);
    // A copy of the binding appended to the action; null for an action outside the slots.
    InputBinding* addBinding(irr::s32 action, const InputBinding& binding);
    void clearBindings();
    void removeInvalidBindings();
    const irr::io::path& getRemapPath() const { return m_remapPath; }
    irr::s32 getVersion() const { return m_version; }

    // ---- actions and bindings ----
    // The named actions and the one unnamed entry that ends the name list.
    irr::s32 getActionCount() const;
    // Null-terminated: usable as enumeration literals.
    const char* const* getActionNames() const { return m_namePointers.data(); }
    irr::core::stringc getActionName(irr::s32 action) const;
    void getActionName(irr::s32 action, irr::core::stringc& out) const;
    irr::s32 findAction(const char* name) const;
    // Empty when the action has none.
    const char* getActionCategories(irr::s32 action) const;
    irr::u32 getBindingCount(irr::s32 action) const;
    // The i-th binding, the first when i is out of range; null when the action has none.
    InputBinding* getBinding(irr::s32 action, irr::u32 i);
    InputBinding* findBinding(irr::s32 action, InputDevice* device);
    InputBinding* findCurrentDeviceBinding(irr::s32 action);
    const char* getActionButtonIcon(irr::s32 action);
    irr::s32 getJoystickButtonCode(irr::s32 action);
    bool shareButton(irr::s32 a, irr::s32 b);
    irr::f32 getActionFrameValue(irr::s32 action) const;

    // ---- state queries ----
    bool isActionEnabled(irr::s32 action);
    bool isActionAllowed(irr::s32 action);
    bool isActionUnblocked(irr::s32 action) const;
    bool isActionAllowedInContext(irr::s32 action);
    bool isActionDown(irr::s32 action);
    bool isActionDownInGame(irr::s32 action);
    bool isActionUp(irr::s32 action);
    bool wasActionPressed(irr::s32 action);
    bool wasActionReleased(irr::s32 action);
    bool isBindingHeld(irr::s32 action);
    // The strongest allowed binding's value (signed), only of the filter device when given.
    irr::f32 getActionValue(irr::s32 action, InputDevice* filter = nullptr);
    // reported: the device of the last binding that went down.
    bool wasBindingPressed(irr::s32 action, InputDevice** reported = nullptr);
    // The action is down and pressed during the next tick.
    void markActionTriggered(irr::s32 action);

    // ---- menu and pause ----
    bool wasMenuCodePressed(irr::u32 code);
    bool isMenuCodeDown(irr::u32 code);
    bool wasMenuConfirmPressed();
    bool wasMenuBackPressed();
    bool wasMenuSkipPressed();
    bool wasPausePressed();

    // ---- current device ----
    InputDevice* getCurrentDevice() const { return m_currentDevice; }
    void setCurrentDevice(InputDevice* device) { m_currentDevice = device; }
    irr::s32 getDeviceScheme(InputDevice* device) const;
    void setDeviceScheme(InputDevice* device, irr::s32 scheme);
    bool isUsingKeyboardMouse() const;
    bool isUsingMouse() const;
    bool isUsingTouch() const;
    bool isUsingGamepad() const;
    bool isUsingJoystick() const;
    bool isUsingGamepadOrJoystick() const;
    bool isPointerInputActive() const;
    bool isUsingPointerDevice() const { return false; }
    void setTouchMode(bool on) { m_touchMode = on; }
    bool isTouchMode() const { return m_touchMode; }

    // ---- blocking ----
    // Adds one to the action's block count, or takes one away when unblock is set, never
    // below 0.
    void setActionBlocked(irr::s32 action, bool unblock);
    void blockActionByName(const char* name, bool unblock);
    void setCameraActionsBlocked(bool unblock);
    void setGameplayActionsBlocked(bool unblock);
    void setActionsBlockedByCategory(const char* category, bool unblock);
    void clearBlocks();
    bool isBlockableAction(irr::s32 action) const;
    static bool isCameraActionIndex(irr::s32 action) { return action >= 1 && action <= 11; }
    static bool isMovementActionIndex(irr::s32 action) { return action >= 12 && action <= 18; }

    // ---- rumble ----
    // Each reaches the rumble for gamepadIndex only while the gamepad reports that pad
    // connected or, failing that, the joystick its joystickIndex (unless joysticks are ignored).
    void setRumble(irr::f32 left, irr::f32 right, irr::f32 duration, irr::f32 delay);
    void setRumbleLevels(irr::f32 left, irr::f32 right);
    void queueRumble(const RumbleRequest& request);

    // ---- look and orbit ----
    // Both fill the pair (vertical, horizontal) and return it.
    irr::core::vector2df& getLookInput(irr::core::vector2df& out, bool ignoreBlocking);
    irr::core::vector2df& getOrbitInput(irr::core::vector2df& out, bool ignoreBlocking);
    irr::f32 getSensitivityFactor(InputDevice* device, irr::s32 sensitivity) const;

    // ---- settings ----
    // Sensitivities 0 to 100 with 50 neutral; invert 0 none, 1 horizontal, 2 vertical, 3 both.
    void setMouseSensitivity(irr::s32 value) { m_mouseSensitivity = value; }
    void setGamepadSensitivity(irr::s32 value) { m_gamepadSensitivity = value; }
    void setJoystickSensitivity(irr::s32 value) { m_joystickSensitivity = value; }
    void setMouseInvert(irr::s32 value) { m_mouseInvert = value; }
    void setGamepadInvert(irr::s32 value) { m_gamepadInvert = value; }
    void setPauseClosesMenus(bool value) { m_pauseClosesMenus = value; }
    irr::s32 getMouseSensitivity() const { return m_mouseSensitivity; }
    irr::s32 getGamepadSensitivity() const { return m_gamepadSensitivity; }
    irr::s32 getJoystickSensitivity() const { return m_joystickSensitivity; }
    irr::s32 getMouseInvert() const { return m_mouseInvert; }
    irr::s32 getGamepadInvert() const { return m_gamepadInvert; }
    bool getPauseClosesMenus() const { return m_pauseClosesMenus; }

    irr::s32 getPlayerIndex() const { return m_playerIndex; }
    irr::s32 getMapIndex() const { return m_mapIndex; }
    irr::s32 getGamepadIndex() const { return m_gamepadIndex; }
    irr::s32 getJoystickIndex() const { return m_joystickIndex; }
    // One per hand of a motion controller (0 right, 1 left); gameplay picks nodes with them.
    // An untracked hand keeps a pose far below the world, which must never place anything.
    irr::core::matrix4& getHandPose(irr::u32 hand) { return m_handPose[hand & 1]; }
    bool isHandTracked(irr::u32 hand) const { return m_handTracked[hand & 1]; }
    // A tracked controller's pose; losing the tracking puts the hand back below the world.
    void setHandPose(irr::u32 hand, const irr::core::matrix4& pose);
    void loseHandTracking(irr::u32 hand);

    // ---- frame ----
    void update();
    void endFrame(irr::f32 frameDelta);
    void reset();

private:
    struct ActionSlot
    {
        std::vector<std::unique_ptr<InputBinding>> bindings;
        std::string categories;
        irr::s32 blockCount = 0;
        bool wasDown = false;
        bool forcedDown = false;
        bool triggerRequest = false;
        irr::f32 holdTime = 0.0f;
    };

    bool isValidAction(irr::s32 action) const { return action >= 0 && action < kMaxActions; }
    bool isBindingAllowed(const InputBinding* binding) const;
    bool isBlocked(irr::s32 action) const;
    bool isScrollAction(irr::s32 action) const;
    bool isPauseKeyClosingMenus() const;
    bool isLevelBusy() const;
    void switchTo(InputDevice* device, const InputBinding& binding);
    irr::f32 readStick(InputDevice* device, irr::s32 pad, irr::s32 code);
    void readSticks(irr::f32& horizontal, irr::f32& vertical, bool withSensitivity);
    void applyInvert(irr::core::vector2df& pair, irr::s32 invert) const;
    // A drag on the right half of the touch screen; false (pair untouched) without one.
    bool readTouchDrag(irr::core::vector2df& pair) const;
    bool canRumble() const;
    void followActiveJoystick();
    void cacheNamedActions();
    void rebuildNamePointers();
    void appendDefaultMenuBindings();

    InputManager* m_manager; // not owned; owns this map
    MouseDevice* m_mouse;
    KeyboardDevice* m_keyboard;
    TouchDevice* m_touch;
    GamepadDevice* m_gamepad;
    JoystickDevice* m_joystick;
    MotionControllerDevice* m_motionController;

    irr::s32 m_mouseSensitivity = 50;
    irr::s32 m_gamepadSensitivity = 50;
    irr::s32 m_joystickSensitivity = 50;
    irr::s32 m_mouseInvert = 0; // 1 horizontal, 2 vertical, 3 both
    irr::s32 m_gamepadInvert = 0;
    bool m_pauseClosesMenus = true;
    irr::s32 m_gamepadIndex;
    irr::s32 m_joystickIndex = -1;
    bool m_touchMode = false;

    ActionSlot m_slots[kMaxActions];
    std::vector<std::string> m_names;        // the named actions
    std::vector<const char*> m_namePointers; // names, then null
    bool m_nameListEnded = false;            // a file was read: the unnamed entry exists
    bool m_blockCountsReady = false;         // the first reset or clearBlocks made them

    bool m_disabled = false; // the platform overlay has the input
    irr::s32 m_playerIndex;
    irr::s32 m_mapIndex;
    std::map<InputDevice*, irr::s32> m_deviceSchemes;
    InputDevice* m_currentDevice;
    irr::core::matrix4 m_handPose[2];
    bool m_handTracked[2] = {false, false};
    irr::io::path m_remapPath;
    irr::s32 m_version = 0;

    irr::s32 m_scopeUiAction = -1, m_journalUiAction = -1, m_journalLeftAction = -1, m_journalRightAction = -1;
    irr::s32 m_scrollUpAction = -1, m_scrollDownAction = -1, m_toolSelectAction = -1, m_lureSelectAction = -1;
    irr::s32 m_cycleTrapActions[6] = {-1, -1, -1, -1, -1, -1};
    irr::s32 m_cycleTrapUpAction = -1, m_cycleTrapDownAction = -1;
};
