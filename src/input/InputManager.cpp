/*
 * Owns the input devices, the players' action maps and the rumble, and drives them through a
 * frame. Engine events enter through OnEvent, which passes them to the touch, mouse and keyboard
 * devices, while controllers and fingers are pumped from the backend in update. After that update
 * refreshes the maps, turns menu actions into GUI keys with repeats, reports a change of the
 * device in use and serves the binding capture. endFrame closes the frame and must follow the code
 * that reads its presses. init has to come first: until it is done, update, endFrame and OnEvent
 * return at once.
 */
#include "input/InputManager.h"

#include "core/RunState.h"
#include "core/Settings.h"
#include "core/log/Log.h"
#include "core/platform/Platform.h"
#include "input/EventKeyCode.h"
#include "input/InputActionMap.h"
#include "input/RumbleController.h"
#include "input/devices/GamepadDevice.h"
#include "input/devices/JoystickDevice.h"
#include "input/devices/KeyboardDevice.h"
#include "input/devices/MotionControllerDevice.h"
#include "input/devices/MouseDevice.h"
#include "input/devices/TouchDevice.h"
#include "platform/input/SdlControllers.h"

#include <IGUIElement.h>
#include <IGUIEnvironment.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>

#include <cmath>

namespace {

// Further mouse events of the same frame are not stored in the list, but the devices still receive
// them.
constexpr std::size_t kMaxMouseEvents = 100;
constexpr irr::f32 kMenuRepeatDelay = 0.25f;    // seconds a direction is held before it repeats
constexpr irr::f32 kMenuRepeatInterval = 0.05f; // seconds between repeats
constexpr irr::f32 kMenuMaxDelta = 0.033f;      // a long frame repeats no faster than a short one

// Keys of the fixed menu directions: letter key and arrow key per code 1000 to 1003.
const irr::u32 kDirectionKeys[4][2] = {
    {irr::KEY_KEY_W, irr::KEY_UP},
    {irr::KEY_KEY_S, irr::KEY_DOWN},
    {irr::KEY_KEY_A, irr::KEY_LEFT},
    {irr::KEY_KEY_D, irr::KEY_RIGHT},
};

InputManager* currentInputManager = nullptr;

} // namespace

InputManager::InputManager() = default;

InputManager* InputManager::getInstance() { return currentInputManager; }
void InputManager::setInstance(InputManager* manager) { currentInputManager = manager; }

InputManager::~InputManager()
{
    // A manager that is not the current one leaves the pointer alone, so destroying an old one
    // does not unset its successor.
    if (currentInputManager == this)
        currentInputManager = nullptr;
    // The rumble drives the gamepad: it goes before the devices.
    m_rumble.reset();
    // The maps hold bindings that point at the devices: they go first.
    m_playerMaps.clear();
    // The fallback map has bindings of its own and must go before the devices as well.
    m_defaultMap.reset();
    m_mouse.reset();
    m_keyboard.reset();
    m_gamepad.reset();
    m_touch.reset();
    m_joystick.reset();
    m_motionController.reset();
    // The gamepad and the joystick were given a plain pointer to this backend, so it outlives
    // them.
    m_controllers.reset();
}

void InputManager::init(irr::IrrlichtDevice* engineDevice)
{
    init(engineDevice, std::make_unique<hid::SdlControllers>());
}

// Takes ownership of the backend, which may be null, as may the engine device. The steps build on
// each other: backend, devices, rumble, then the maps, whose bindings refer to the devices.
void InputManager::init(irr::IrrlichtDevice* engineDevice, std::unique_ptr<hid::ControllerBackend> controllers)
{
    hid::setLogFunction([](const std::string& line) { logMessage(line.c_str()); });
    m_device = engineDevice;
    m_controllers = std::move(controllers);
    m_cursorControl = m_device ? m_device->getCursorControl() : nullptr;
    // SDL reports fingers only on its own windows: the layer reads the engine's window itself.
    irr::video::IVideoDriver* driver = m_device ? m_device->getVideoDriver() : nullptr;
    // The exposed window handle is a union over the drivers, so the OpenGL member is read only
    // when the OpenGL driver is running.
    if (m_controllers && driver && driver->getDriverType() == irr::video::EDT_OPENGL)
        m_controllers->setTouchWindow(driver->getExposedVideoData().OpenGLLinux.X11Window);

    // The order of construction is also the order of the global device list. updateBindingCapture
    // depends on it, because a later device there overrides an earlier one.
    m_mouse = std::make_unique<MouseDevice>(this);
    m_mouse->initButtonNames();
    m_keyboard = std::make_unique<KeyboardDevice>();
    m_keyboard->initButtonNames();
    // The pairing goes both ways, so detectDeviceChange sees keyboard and mouse as one device
    // whichever of them comes first.
    m_keyboard->setPairedDevice(m_mouse.get());
    m_mouse->setPairedDevice(m_keyboard.get());

    m_touch = std::make_unique<TouchDevice>(this);
    m_touch->initButtonNames();
    m_gamepad = std::make_unique<GamepadDevice>(m_controllers.get());
    m_gamepad->initButtonNames();
    m_joystick = std::make_unique<JoystickDevice>(m_controllers.get());
    m_joystick->initButtonNames();
    m_motionController = std::make_unique<MotionControllerDevice>();
    m_motionController->initButtonNames();

    m_rumble = std::make_unique<RumbleController>(this);
    // A stored level of 10 gives strength 1.0, and 5 gives 0.5.
    if (Settings* settings = Settings::getInstance())
        m_rumble->setStrength(static_cast<irr::f32>(settings->getInt("Gamepad_VibrationLevel")) * 0.1f);

    // One pair of timers per menu code, indexed by the code minus MENU_NAV_UP.
    for (irr::u32 k = 0; k < 8; ++k)
        m_menuHoldTime[k] = m_menuRepeatTime[k] = 0.0f;

    // This map belongs to no player: getActionMap hands it out when the player or the map index
    // does not exist. The next line makes player 0's real first map with the same indices.
    m_defaultMap = std::make_unique<InputActionMap>(this, 0, 0, 0);
    InputActionMap* first = addActionMap(std::make_unique<InputActionMap>(this, 0, 0, 0), 0);

    // Starting from the map's present device and scheme keeps the first detectDeviceChange from
    // reporting a change that nobody made.
    m_lastDevice = first->getCurrentDevice();
    m_lastScheme = first->getDeviceScheme(m_lastDevice);
    // Set last, so that an event arriving during init is not passed to devices that are still
    // missing.
    m_initialised = true;
}

void InputManager::update() { update(runState().getDeltaTime()); }

void InputManager::update(irr::f32 delta)
{
    if (!m_initialised)
        return;
    // Kept for later calls that get no time of their own: endFrame, resetInputState and the
    // device-change handling in OnEvent.
    m_frameDelta = delta;
    // Advanced before the controllers are pumped, so that a touch and the mouse copies made from
    // it carry the same tick number.
    ++m_tickCount;

    m_rumble->update(delta);
    if (Platform* platform = Platform::getInstance())
        platform->updateInput();
    // Pumped ahead of the device updates, so that those and the maps work with this tick's
    // controller data and touches.
    pumpControllers();

    m_mouse->update(delta);
    m_keyboard->update();
    m_joystick->update(delta);
    // While a finger is on the screen the mice are put back, after their own update and before the
    // maps read them.
    if (m_touch->countActiveTouches() > 0)
        m_mouse->resetMice();

    for (auto& maps : m_playerMaps)
        for (auto& map : maps)
            map->update();

    // Comes after the maps' update but before the menu navigation, which reads the stick axes
    // directly.
    m_gamepad->update(delta);

    bool keyboardMouse = false;
    if (!m_playerMaps.empty())
        for (auto& map : m_playerMaps[0])
            keyboardMouse = keyboardMouse || map->isUsingKeyboardMouse();
    // One map of player 0 on keyboard or mouse is enough to set this.
    m_mouse->setKeyboardMouseActive(keyboardMouse);

    // Limits the time to 0 to 0.033: a stall of 0.2 seconds counts as 0.033, and a negative time
    // as 0.
    updateMenuNavigation(delta < 0.0f ? 0.0f : (delta > kMenuMaxDelta ? kMenuMaxDelta : delta));

    if (runState().runtimeActive)
        detectDeviceChange();
    updateBindingCapture();
}

// Fetches the backend's news: joystick state, then the waiting touches, then a possible device
// change. Without a backend there is nothing to do.
void InputManager::pumpControllers()
{
    if (!m_controllers)
        return;
    // Set before pump on each tick, so a resized screen takes effect with the touches read next.
    m_controllers->setTouchArea(runState().screenWidth, runState().screenHeight);
    const bool changed = m_controllers->pump();
    m_joystick->poll();
    hid::TouchEvent touch;
    while (m_controllers->pollTouch(touch)) {
        // The touch is handled before its mouse copies are posted. It stamps m_lastTouchTick, by
        // which OnEvent recognises the copies; the other way round they would end touch mode.
        onTouchEvent(touch);
        if (touch.flags & hid::TOUCH_PRIMARY)
            postMouseCopies(touch);
    }
    if (!changed)
        return;
    // Every receiver of the engine's events hears of it, as of a window message.
    irr::SEvent event{};
    // OnEvent answers this event by calling onDeviceChange on the mouse, joystick and gamepad.
    // Without an engine device it is called directly.
    event.EventType = irr::EET_USER_EVENT;
    event.UserEvent.UserData1 = kDeviceChangeEvent;
    if (m_device)
        m_device->postEventFromUser(event);
    else
        OnEvent(event);
}

void InputManager::postMouseCopies(const hid::TouchEvent& touch)
{
    // Made in the tick of the touch, so that they count as its copies and not as mouse use; a
    // move first, as the window system's, so that the GUI knows what lies under the finger.
    irr::SEvent event{};
    event.EventType = irr::EET_MOUSE_INPUT_EVENT;
    event.MouseInput.X = touch.x;
    event.MouseInput.Y = touch.y;
    event.MouseInput.Event = irr::EMIE_MOUSE_MOVED;
    // The button state fits the moment of the move: not yet pressed when the finger lands, still
    // pressed while it slides or lifts.
    event.MouseInput.ButtonStates = (touch.flags & hid::TOUCH_DOWN) ? 0 : irr::EMBSM_LEFT;
    auto post = [this](const irr::SEvent& copy) {
        if (m_device)
            m_device->postEventFromUser(copy);
        else
            OnEvent(copy);
    };
    post(event);
    // A sliding finger ends with the move above. Landing adds a press with the left button set,
    // and lifting a release with no button set.
    if (touch.flags & (hid::TOUCH_DOWN | hid::TOUCH_UP)) {
        const bool down = (touch.flags & hid::TOUCH_DOWN) != 0;
        event.MouseInput.Event = down ? irr::EMIE_LMOUSE_PRESSED_DOWN : irr::EMIE_LMOUSE_LEFT_UP;
        event.MouseInput.ButtonStates = down ? irr::EMBSM_LEFT : 0;
        post(event);
    }
}

void InputManager::onTouchEvent(const hid::TouchEvent& event)
{
    if (!m_initialised)
        return;
    // Marks this tick as one with a touch, so OnEvent does not take mouse events in it for real
    // mouse use.
    m_lastTouchTick = m_tickCount;
    m_mouse->setMouseInputActive(false);
    getActionMap(0, 0)->setTouchMode(true);
    m_touch->onTouchEvent(event);
}

// Compares player 0's first map with what was last reported and fires deviceChanged on a
// difference. Moving from keyboard to mouse is no switch, since they are paired, but moving from
// either to the gamepad is. A different scheme counts even on the same device.
void InputManager::detectDeviceChange()
{
    InputActionMap* map = getActionMap(0, 0);
    InputDevice* current = map->getCurrentDevice();
    const irr::s32 scheme = map->getDeviceScheme(current);
    const bool deviceSwitched = current && current != m_lastDevice && current->getPairedDevice() != m_lastDevice;
    if (deviceSwitched || scheme != m_lastScheme) {
        InputDevice* previous = m_lastDevice;
        // Stored before the event is fired, so a listener already finds the new device in place.
        m_lastDevice = current;
        m_lastScheme = scheme;
        if (previous)
            deviceChanged.fire();
    }
}

void InputManager::updateBindingCapture()
{
    // A captured binding stays until setCaptureMode changes the mode, so a later press cannot
    // replace it.
    if (!m_captureMode || m_bindingCaptured)
        return;
    // Counts 1, 2, 3, 4 on the first four ticks, which are skipped, and reaches 5 on the fifth,
    // when the devices are first asked. The press that switched capture on is thus not taken as
    // the new binding.
    if (m_captureDelay < 5)
        ++m_captureDelay;
    if (m_captureDelay < 5)
        return;
    // Every device is asked; the last one in list order that took a binding wins.
    bool captured = false;
    for (irr::u32 i = 0; i < getInputDeviceCount(); ++i) {
        InputDevice* candidate = getInputDevice(i);
        if (!candidate->isRemappable())
            continue;
        InputBinding binding;
        bool took = candidate->captureBinding(binding);
        // A partner is asked only when the device itself took nothing. The isRemappable test above
        // applies to the candidate and not to its partner.
        if (!took && candidate->getPairedDevice())
            took = candidate->getPairedDevice()->captureBinding(binding);
        if (took) {
            m_capturedBinding = binding;
            captured = true;
        }
    }
    if (captured) {
        m_captureDelay = 0;
        m_bindingCaptured = true;
    }
}

// Ends the frame for maps and devices and drops the stored mouse events. The maps go first, while
// the devices have not yet closed their frame.
void InputManager::endFrame()
{
    if (!m_initialised)
        return;
    m_mouseEvents.clear();
    for (auto& maps : m_playerMaps)
        for (auto& map : maps)
            map->endFrame(m_frameDelta);
    m_mouse->endFrame();
    m_keyboard->endFrame();
    m_joystick->endFrame();
    m_touch->endFrame(m_frameDelta);
    if (Platform* platform = Platform::getInstance())
        platform->endInputFrame();
}

void InputManager::resetInputState()
{
    // The pointers are tested because this may run before init has made the devices.
    if (m_keyboard)
        m_keyboard->reset();
    if (m_mouse)
        m_mouse->reset(m_device);
    if (m_gamepad)
        m_gamepad->update(m_frameDelta);
    for (irr::u32 k = 0; k < 8; ++k)
        m_menuHoldTime[k] = m_menuRepeatTime[k] = 0.0f;
}

void InputManager::reset()
{
    for (auto& maps : m_playerMaps)
        for (auto& map : maps)
            map->reset();
    resetInputState();
}

const char* const* InputManager::getActionNames()
{
    InputActionMap* map =
        !m_playerMaps.empty() && !m_playerMaps[0].empty() ? m_playerMaps[0][0].get() : m_defaultMap.get();
    // Copies the pointers, not the texts, which remain the map's. The returned array is good until
    // the next call, which rebuilds it.
    m_actionNamesCopy.clear();
    if (map)
        for (const char* const* name = map->getActionNames(); *name; ++name)
            m_actionNamesCopy.push_back(*name);
    m_actionNamesCopy.push_back(nullptr);
    return m_actionNamesCopy.data();
}

// Shares the event with listeners, notes which kind of input is in use, then lets the devices take
// it. Returns true when a device consumed it.
bool InputManager::OnEvent(const irr::SEvent& event)
{
    if (!m_initialised)
        return false;

    // Listeners hear nothing while a level loads, but the devices below still follow the event. A
    // query that was not set counts as not loading.
    if (!m_contextQueries.isLevelLoading || !m_contextQueries.isLevelLoading())
        engineEvent.fire(event);

    InputActionMap* first = getActionMap(0, 0);
    if (event.EventType == irr::EET_MOUSE_INPUT_EVENT) {
        if (m_mouseEvents.size() < kMaxMouseEvents)
            m_mouseEvents.push_back(event);
        const irr::EMOUSE_INPUT_EVENT kind = event.MouseInput.Event;
        const bool press = kind == irr::EMIE_LMOUSE_PRESSED_DOWN || kind == irr::EMIE_RMOUSE_PRESSED_DOWN
                           || kind == irr::EMIE_MMOUSE_PRESSED_DOWN;
        // Mouse events of the tick of a touch are the window system's copies of that touch.
        if (m_tickCount != m_lastTouchTick
            && (press || (event.MouseInput.ButtonStates & (irr::EMBSM_EXTRA1 | irr::EMBSM_EXTRA2)) != 0)) {
            // Takes a pressed button, or an extra button being down; merely moving the mouse or
            // turning the wheel does not end touch mode.
            m_mouse->setMouseInputActive(true);
            first->setTouchMode(false);
        }
    } else if (event.EventType == irr::EET_KEY_INPUT_EVENT) {
        m_mouse->setMouseInputActive(true);
        first->setTouchMode(false);
    }

    bool consumed = m_touch->onEvent(event);
    // The call stands left of the ||, so a device sees the event even when an earlier one has
    // consumed it. Swapping the operands would let a key or button go unnoticed.
    consumed = m_mouse->onEvent(event) || consumed;
    consumed = m_keyboard->onEvent(event) || consumed;

    if (event.EventType == irr::EET_USER_EVENT && event.UserEvent.UserData1 == kDeviceChangeEvent) {
        m_mouse->onDeviceChange();
        m_joystick->onDeviceChange();
        m_gamepad->onDeviceChange(m_frameDelta);
    }
    return consumed;
}

// An unknown player or map index gives the fallback map, so after init callers can use the result
// without a null test.
InputActionMap* InputManager::getActionMap(irr::s32 mapIndex, irr::s32 player)
{
    if (player < 0 || player >= static_cast<irr::s32>(m_playerMaps.size()))
        return m_defaultMap.get();
    auto& maps = m_playerMaps[player];
    if (mapIndex < 0 || mapIndex >= static_cast<irr::s32>(maps.size()))
        return m_defaultMap.get();
    return maps[mapIndex].get();
}

irr::u32 InputManager::getActionMapCount(irr::s32 player) const
{
    // Answers 1 for an unknown player, in line with getActionMap, which gives such a player the
    // fallback map. getActionMapCountOrZero answers 0 instead.
    if (player < 0 || player >= static_cast<irr::s32>(m_playerMaps.size()))
        return 1;
    return static_cast<irr::u32>(m_playerMaps[player].size());
}

irr::u32 InputManager::getActionMapCountOrZero(irr::s32 player) const
{
    if (player < 0 || player >= static_cast<irr::s32>(m_playerMaps.size()))
        return 0;
    return static_cast<irr::u32>(m_playerMaps[player].size());
}

irr::u32 InputManager::getTotalMapCount() const
{
    irr::u32 count = 0;
    for (const auto& maps : m_playerMaps)
        count += static_cast<irr::u32>(maps.size());
    return count;
}

// Takes ownership and appends, so the new map's index is the player's former count. A null map or
// negative player gives null, and a map passed with a negative player is destroyed.
InputActionMap* InputManager::addActionMap(std::unique_ptr<InputActionMap> map, irr::s32 player)
{
    if (!map || player < 0)
        return nullptr;
    // Players skipped on the way get empty lists: adding for player 2 first leaves 0 and 1 without
    // maps, which is why other methods test for empty lists.
    if (static_cast<irr::s32>(m_playerMaps.size()) <= player)
        m_playerMaps.resize(player + 1);
    return m_playerMaps[player].emplace_back(std::move(map)).get();
}

bool InputManager::isKeyDown(irr::u32 key) const { return m_keyboard && m_keyboard->isKeyDown(key); }
bool InputManager::wasKeyPressed(irr::u32 key) const { return m_keyboard && m_keyboard->wasKeyPressed(key); }
bool InputManager::wasKeyReleased(irr::u32 key) const { return m_keyboard && m_keyboard->wasKeyReleased(key); }
bool InputManager::isKeyUp(irr::u32 key) const
{
    if (!m_keyboard)
        return true;
    const ButtonState state = m_keyboard->getKeyState(key);
    // A key released this frame already counts as up, while one just pressed does not. Without a
    // keyboard, every key is up.
    return state == ButtonState::Up || state == ButtonState::Released;
}

bool InputManager::platformWantsMenuInput() const
{
    Platform* platform = Platform::getInstance();
    return platform && platform->wantsMenuInput();
}

// Asks the maps of player 0, or the fallback map when there are none, the same query, and is true
// when at least one agrees.
bool InputManager::anyPlayerZeroMap(bool (InputActionMap::*query)(irr::u32), irr::u32 code)
{
    if (m_playerMaps.empty() || m_playerMaps[0].empty())
        return (m_defaultMap.get()->*query)(code);
    bool any = false;
    // The query comes before any, so the remaining maps are still asked after the first yes.
    for (auto& map : m_playerMaps[0])
        any = ((*map).*query)(code) || any;
    return any;
}

// Answers from fixed keys, pad and joystick for the directions, and from fixed keys plus the
// players' maps for confirm and back. Other codes give false, as does any code while the platform
// wants the menu input.
bool InputManager::isMenuNavigationPressed(irr::u32 code)
{
    if (!m_initialised || platformWantsMenuInput())
        return false;
    if (code >= MENU_NAV_UP && code <= MENU_NAV_RIGHT) {
        // k selects the same direction in all sources: for left it is 2, which means the keys A
        // and left arrow, pad button 2, joystick code 52 and the third stick entry.
        const irr::u32 k = code - MENU_NAV_UP;
        if (m_keyboard->wasKeyPressed(kDirectionKeys[k][0]) || m_keyboard->wasKeyPressed(kDirectionKeys[k][1]))
            return true;
        // The pad's cross and left stick, the joystick's hat and dominant axis, all on pad 0.
        if (m_gamepad->wasButtonPressed(static_cast<irr::s32>(k), 0) != 0 || wasStickDirectionPressed(k))
            return true;
        if (!joystickInputIgnored
            && m_joystick->wasPressed(InputBinding(m_joystick.get(), 0, 50 + static_cast<irr::s32>(k))))
            return true;
        return false;
    }
    if (code == MENU_NAV_CONFIRM) {
        if (m_keyboard->wasKeyPressed(irr::KEY_RETURN) || m_keyboard->wasKeyPressed(irr::KEY_SPACE))
            return true;
        for (auto& maps : m_playerMaps)
            for (auto& map : maps)
                if (map->wasMenuConfirmPressed())
                    return true;
        return false;
    }
    if (code == MENU_NAV_BACK) {
        // This gate covers the fixed keys and the right mouse button. The maps below are asked in
        // any case and decide by their own wasMenuBackPressed.
        const bool backAllowed = m_playerMaps.empty() || m_playerMaps[0].empty()
                                 || m_playerMaps[0][0]->isActionEnabled(InputActionMap::MENU_BACK);
        if (backAllowed
            && (m_keyboard->wasKeyPressed(irr::KEY_ESCAPE) || m_keyboard->wasKeyPressed(irr::KEY_BACK)
                || m_mouse->wasRightButtonPressed()))
            return true;
        for (auto& maps : m_playerMaps)
            for (auto& map : maps)
                if (map->wasMenuBackPressed())
                    return true;
        return false;
    }
    return false;
}

// The held counterpart of isMenuNavigationPressed, with the same sources, for the four directions
// only. updateMenuNavigation uses it to recognise a diagonal.
bool InputManager::isMenuNavigationHeld(irr::u32 code)
{
    if (!m_initialised || platformWantsMenuInput())
        return false;
    if (code < MENU_NAV_UP || code > MENU_NAV_RIGHT)
        return false;
    const irr::u32 k = code - MENU_NAV_UP;
    if (m_keyboard->isKeyDown(kDirectionKeys[k][0]) || m_keyboard->isKeyDown(kDirectionKeys[k][1]))
        return true;
    if (m_gamepad->isButtonDown(static_cast<irr::s32>(k), 0))
        return true;
    if (!joystickInputIgnored && m_joystick->isHeld(InputBinding(m_joystick.get(), 0, 50 + static_cast<irr::s32>(k))))
        return true;
    return isStickDirectionHeld(k);
}

namespace {
// Per direction (up, down, left, right): the gamepad's left-stick axis code and the sign that
// points that way (its y points up), and the joystick's whole-axis code and its sign (its y
// points down).
struct StickDirection
{
    irr::s32 padCode, padSign, joystickCode, joystickSign;
};
const StickDirection kStickDirections[4] = {{25, 1, 45, -1}, {25, -1, 45, 1}, {24, -1, 44, -1}, {24, 1, 44, 1}};

// Zero gives 0, which matches no direction, because the signs in the table are all 1 or -1.
irr::s32 signOf(irr::f32 value) { return value > 0.0f ? 1 : (value < 0.0f ? -1 : 0); }
} // namespace

// The pad's answer is itself a sign and is compared directly. The joystick first has to report the
// axis as dominant, then the sign of its value decides: -0.8 on axis 45 is up (k 0) and not down
// (k 1).
bool InputManager::wasStickDirectionPressed(irr::u32 k)
{
    const StickDirection& d = kStickDirections[k];
    if (m_gamepad->wasStickPushed(d.padCode, 0) == d.padSign)
        return true;
    if (joystickInputIgnored || !m_joystick->wasDominantAxisPressed(d.joystickCode, 0))
        return false;
    return signOf(m_joystick->getValue(InputBinding(m_joystick.get(), 0, d.joystickCode))) == d.joystickSign;
}

bool InputManager::isStickDirectionHeld(irr::u32 k)
{
    const StickDirection& d = kStickDirections[k];
    if (m_gamepad->getStickDirection(d.padCode, 0) == d.padSign)
        return true;
    if (joystickInputIgnored || !m_joystick->isDominantAxisHeld(d.joystickCode, 0))
        return false;
    return signOf(m_joystick->getValue(InputBinding(m_joystick.get(), 0, d.joystickCode))) == d.joystickSign;
}

// Decides for each menu code whether it is sent this tick: on a fresh press, or as a repeat while
// a direction is held. The codes are collected first and delivered together at the end.
void InputManager::updateMenuNavigation(irr::f32 delta)
{
    m_queuedMenuKeys.clear();
    for (irr::u32 code = MENU_NAV_UP; code <= MENU_NAV_SKIP; ++code) {
        const irr::u32 k = code - MENU_NAV_UP;
        const bool pressed = anyPlayerZeroMap(&InputActionMap::wasMenuCodePressed, code);
        // Confirm, back, toggle and skip never repeat.
        const bool held = code < MENU_NAV_CONFIRM && anyPlayerZeroMap(&InputActionMap::isMenuCodeDown, code);
        bool repeating = false;
        // Letting go clears both timers, so the next hold waits the full delay again. A press that
        // is no longer held still goes on to be sent once.
        if (!held) {
            m_menuHoldTime[k] = 0.0f;
            m_menuRepeatTime[k] = 0.0f;
            if (!pressed)
                continue;
        } else {
            m_menuHoldTime[k] += delta;
            // With ticks of 0.03 the hold time passes 0.25 on the ninth tick (0.27), which starts
            // the repeat time at 0.03. The tenth makes it 0.06 and sends, leaving 0.01; the
            // twelfth reaches 0.07 and sends again.
            if (m_menuHoldTime[k] >= kMenuRepeatDelay) {
                m_menuRepeatTime[k] += delta;
                if (m_menuRepeatTime[k] >= kMenuRepeatInterval) {
                    // The excess is carried over, so the average rate does not depend on the tick
                    // length. The limit keeps at most one interval in store.
                    irr::f32 rest = m_menuRepeatTime[k] - kMenuRepeatInterval;
                    m_menuRepeatTime[k] =
                        rest < 0.0f ? 0.0f : (rest > kMenuRepeatInterval ? kMenuRepeatInterval : rest);
                    repeating = true;
                }
            }
            if (!repeating && !pressed)
                continue;
        }

        // A diagonal goes the way of its stronger axis.
        bool send = true;
        // With up and left both held and the stick at 0.8 vertically and 0.3 horizontally, up is
        // sent and left is not. Equal strengths send neither.
        const irr::f32 horizontal = std::fabs(m_gamepad->getAxisValue(24, 0, true));
        const irr::f32 vertical = std::fabs(m_gamepad->getAxisValue(25, 0, true));
        if (code == MENU_NAV_UP || code == MENU_NAV_DOWN) {
            if (isMenuNavigationHeld(MENU_NAV_LEFT) || isMenuNavigationHeld(MENU_NAV_RIGHT))
                send = vertical > horizontal;
        } else if (code == MENU_NAV_LEFT || code == MENU_NAV_RIGHT) {
            if (!platformWantsMenuInput() && (isMenuNavigationHeld(MENU_NAV_UP) || isMenuNavigationHeld(MENU_NAV_DOWN)))
                send = horizontal > vertical;
        }
        if (send)
            m_queuedMenuKeys.push_back(code);
    }
    sendQueuedGuiKeys();
}

// Hands the collected codes to one GUI element as key presses. They go straight to the element and
// do not pass through OnEvent here, so the keyboard device never records them.
void InputManager::sendQueuedGuiKeys()
{
    if (m_queuedMenuKeys.empty())
        return;
    irr::gui::IGUIElement* target = nullptr;
    // A target query, once set, replaces the GUI focus entirely: if it returns null the keys are
    // dropped and the focus is not tried.
    if (m_contextQueries.menuKeyTarget)
        target = m_contextQueries.menuKeyTarget();
    else if (m_device && m_device->getGUIEnvironment())
        target = m_device->getGUIEnvironment()->getFocus();
    if (!target)
        return;
    for (irr::u32 code : m_queuedMenuKeys) {
        irr::SEvent key{};
        key.EventType = irr::EET_KEY_INPUT_EVENT;
        setEventKeyCode(key.KeyInput, code);
        key.KeyInput.PressedDown = true;
        target->OnEvent(key);
    }
}

bool InputManager::wasPausePressed()
{
    // No fallback map here: without a map of player 0 the game cannot be paused by input.
    if (m_playerMaps.empty())
        return false;
    bool any = false;
    for (auto& map : m_playerMaps[0])
        any = map->wasPausePressed() || any;
    return any;
}

bool InputManager::isCameraTurnAllowed()
{
    return getActionMap(0, 0)->isActionAllowed(InputActionMap::FPS_CAMERA_LEFT);
}

bool InputManager::isMenuToggleAllowed()
{
    constexpr irr::s32 kMenuToggleAction = 3;
    InputActionMap* map = getActionMap(0, 0);
    return map && map->isActionAllowed(kMenuToggleAction);
}

bool InputManager::arePlayerControlsLocked()
{
    if (m_playerMaps.empty() || m_playerMaps[0].empty())
        return false;
    // One camera action stands for the whole set of controls. Without a map for player 0 they
    // count as unlocked.
    return !m_playerMaps[0][0]->isActionAllowed(InputActionMap::FPS_CAMERA_UP);
}

void InputManager::setRumble(irr::f32 left, irr::f32 right, irr::f32 duration, irr::f32 delay)
{
    if (m_playerMaps.empty())
        return;
    // The request goes through the maps because each one knows its own pad and checks whether it
    // can rumble.
    for (auto& map : m_playerMaps[0])
        map->setRumble(left, right, duration, delay);
}

void InputManager::setRumbleLevels(irr::f32 left, irr::f32 right)
{
    if (m_playerMaps.empty())
        return;
    for (auto& map : m_playerMaps[0])
        map->setRumbleLevels(left, right);
}

void InputManager::stopAllRumble()
{
    // Goes to the rumble controller directly, so it does not depend on the maps' connection check.
    if (m_rumble)
        m_rumble->stopAll();
}

void InputManager::setCaptureMode(bool on)
{
    // Setting the mode it already has changes nothing, so a repeated call neither restarts the
    // delay nor loses a captured binding.
    if (on == m_captureMode)
        return;
    m_captureMode = on;
    // Cleared on switching off too: getLastBinding must be read before capture mode is turned off.
    m_bindingCaptured = false;
    m_captureDelay = 0;
}

bool InputManager::getLastBinding(InputBinding& out) const
{
    // Without a capture, out keeps what the caller had in it.
    if (!m_bindingCaptured)
        return false;
    out = m_capturedBinding;
    return true;
}
