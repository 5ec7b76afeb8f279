#include "input/InputManager.h"

#include "core/RunState.h"
#include "core/Settings.h"
#include "core/platform/Platform.h"
#include "input/EventKeyCode.h"
#include "input/InputActionMap.h"
#include "input/devices/GamepadDevice.h"
#include "input/devices/JoystickDevice.h"
#include "input/devices/KeyboardDevice.h"
#include "input/devices/MotionControllerDevice.h"
#include "input/devices/MouseDevice.h"
#include "input/devices/TouchDevice.h"

#include <IGUIElement.h>
#include <IGUIEnvironment.h>
#include <IrrlichtDevice.h>

#include <cmath>

namespace {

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
    if (currentInputManager == this)
        currentInputManager = nullptr;
    // The maps hold bindings that point at the devices: they go first.
    playerMaps.clear();
    defaultMap.reset();
    mouse.reset();
    keyboard.reset();
    gamepad.reset();
    touch.reset();
    joystick.reset();
    motionController.reset();
}

void InputManager::init(irr::IrrlichtDevice* engineDevice)
{
    device = engineDevice;
    cursorControl = device ? device->getCursorControl() : nullptr;

    mouse = std::make_unique<MouseDevice>(this);
    mouse->initButtonNames();
    keyboard = std::make_unique<KeyboardDevice>();
    keyboard->initButtonNames();
    keyboard->setPairedDevice(mouse.get());
    mouse->setPairedDevice(keyboard.get());

    touch = std::make_unique<TouchDevice>();
    touch->initButtonNames();
    gamepad = std::make_unique<GamepadDevice>();
    gamepad->initButtonNames();
    joystick = std::make_unique<JoystickDevice>();
    joystick->initButtonNames();
    motionController = std::make_unique<MotionControllerDevice>();
    motionController->initButtonNames();

    for (irr::u32 k = 0; k < 8; ++k)
        menuHoldTime[k] = menuRepeatTime[k] = 0.0f;

    defaultMap = std::make_unique<InputActionMap>(this, 0, 0, 0);
    InputActionMap* first = addActionMap(std::make_unique<InputActionMap>(this, 0, 0, 0), 0);

    lastDevice = first->getCurrentDevice();
    lastScheme = first->getDeviceScheme(lastDevice);
    initialised = true;
}

void InputManager::update() { update(runState().getDeltaTime()); }

void InputManager::update(irr::f32 delta)
{
    if (!initialised)
        return;
    frameDelta = delta;

    if (Platform* platform = Platform::getInstance())
        platform->updateInput();

    mouse->update(delta);
    keyboard->update();

    for (auto& maps : playerMaps)
        for (auto& map : maps)
            map->update();

    bool keyboardMouse = false;
    if (!playerMaps.empty())
        for (auto& map : playerMaps[0])
            keyboardMouse = keyboardMouse || map->isUsingKeyboardMouse();
    mouse->setKeyboardMouseActive(keyboardMouse);

    updateMenuNavigation(delta < 0.0f ? 0.0f : (delta > kMenuMaxDelta ? kMenuMaxDelta : delta));

    if (runState().runtimeActive)
        detectDeviceChange();
    updateBindingCapture();
}

void InputManager::detectDeviceChange()
{
    InputActionMap* map = getActionMap(0, 0);
    InputDevice* current = map->getCurrentDevice();
    const irr::s32 scheme = map->getDeviceScheme(current);
    const bool deviceSwitched = current && current != lastDevice && current->getPairedDevice() != lastDevice;
    if (deviceSwitched || scheme != lastScheme) {
        InputDevice* previous = lastDevice;
        lastDevice = current;
        lastScheme = scheme;
        if (previous)
            deviceChanged.fire();
    }
}

void InputManager::updateBindingCapture()
{
    if (!captureMode || bindingCaptured)
        return;
    if (captureDelay < 5)
        ++captureDelay;
    if (captureDelay < 5)
        return;
    // Every device is asked; the last one in list order that took a binding wins.
    bool captured = false;
    for (irr::u32 i = 0; i < getInputDeviceCount(); ++i) {
        InputDevice* candidate = getInputDevice(i);
        if (!candidate->isRemappable())
            continue;
        InputBinding binding;
        bool took = candidate->captureBinding(binding);
        if (!took && candidate->getPairedDevice())
            took = candidate->getPairedDevice()->captureBinding(binding);
        if (took) {
            capturedBinding = binding;
            captured = true;
        }
    }
    if (captured) {
        captureDelay = 0;
        bindingCaptured = true;
    }
}

void InputManager::endFrame()
{
    if (!initialised)
        return;
    mouseEvents.clear();
    for (auto& maps : playerMaps)
        for (auto& map : maps)
            map->endFrame(frameDelta);
    mouse->endFrame();
    keyboard->endFrame();
    if (Platform* platform = Platform::getInstance())
        platform->endInputFrame();
}

void InputManager::resetInputState()
{
    if (keyboard)
        keyboard->reset();
    if (mouse)
        mouse->reset(device);
    for (irr::u32 k = 0; k < 8; ++k)
        menuHoldTime[k] = menuRepeatTime[k] = 0.0f;
}

void InputManager::reset()
{
    for (auto& maps : playerMaps)
        for (auto& map : maps)
            map->reset();
    resetInputState();
}

const char* const* InputManager::getActionNames()
{
    InputActionMap* map = !playerMaps.empty() && !playerMaps[0].empty() ? playerMaps[0][0].get() : defaultMap.get();
    actionNamesCopy.clear();
    if (map)
        for (const char* const* name = map->getActionNames(); *name; ++name)
            actionNamesCopy.push_back(*name);
    actionNamesCopy.push_back(nullptr);
    return actionNamesCopy.data();
}

bool InputManager::OnEvent(const irr::SEvent& event)
{
    if (!initialised)
        return false;

    if (!contextQueries.isLevelLoading || !contextQueries.isLevelLoading())
        engineEvent.fire(event);

    InputActionMap* first = getActionMap(0, 0);
    if (event.EventType == irr::EET_MOUSE_INPUT_EVENT) {
        if (mouseEvents.size() < kMaxMouseEvents)
            mouseEvents.push_back(event);
        const irr::EMOUSE_INPUT_EVENT kind = event.MouseInput.Event;
        const bool press = kind == irr::EMIE_LMOUSE_PRESSED_DOWN || kind == irr::EMIE_RMOUSE_PRESSED_DOWN
                        || kind == irr::EMIE_MMOUSE_PRESSED_DOWN;
        // The engine delivers no touch input, so no mouse event can stem from a touch.
        if (press || (event.MouseInput.ButtonStates & (irr::EMBSM_EXTRA1 | irr::EMBSM_EXTRA2)) != 0) {
            mouse->setMouseInputActive(true);
            first->setTouchMode(false);
        }
    } else if (event.EventType == irr::EET_KEY_INPUT_EVENT) {
        mouse->setMouseInputActive(true);
        first->setTouchMode(false);
    }

    bool consumed = mouse->onEvent(event);
    consumed = keyboard->onEvent(event) || consumed;
    return consumed;
}

InputActionMap* InputManager::getActionMap(irr::s32 mapIndex, irr::s32 player)
{
    if (player < 0 || player >= static_cast<irr::s32>(playerMaps.size()))
        return defaultMap.get();
    auto& maps = playerMaps[player];
    if (mapIndex < 0 || mapIndex >= static_cast<irr::s32>(maps.size()))
        return defaultMap.get();
    return maps[mapIndex].get();
}

irr::u32 InputManager::getActionMapCount(irr::s32 player) const
{
    if (player < 0 || player >= static_cast<irr::s32>(playerMaps.size()))
        return 1;
    return static_cast<irr::u32>(playerMaps[player].size());
}

irr::u32 InputManager::getActionMapCountOrZero(irr::s32 player) const
{
    if (player < 0 || player >= static_cast<irr::s32>(playerMaps.size()))
        return 0;
    return static_cast<irr::u32>(playerMaps[player].size());
}

irr::u32 InputManager::getTotalMapCount() const
{
    irr::u32 count = 0;
    for (const auto& maps : playerMaps)
        count += static_cast<irr::u32>(maps.size());
    return count;
}

InputActionMap* InputManager::addActionMap(std::unique_ptr<InputActionMap> map, irr::s32 player)
{
    if (!map || player < 0)
        return nullptr;
    if (static_cast<irr::s32>(playerMaps.size()) <= player)
        playerMaps.resize(player + 1);
    return playerMaps[player].emplace_back(std::move(map)).get();
}

bool InputManager::isKeyDown(irr::u32 key) const { return keyboard && keyboard->isKeyDown(key); }
bool InputManager::wasKeyPressed(irr::u32 key) const { return keyboard && keyboard->wasKeyPressed(key); }
bool InputManager::wasKeyReleased(irr::u32 key) const { return keyboard && keyboard->wasKeyReleased(key); }
bool InputManager::isKeyUp(irr::u32 key) const
{
    if (!keyboard)
        return true;
    const ButtonState state = keyboard->getKeyState(key);
    return state == ButtonState::Up || state == ButtonState::Released;
}

bool InputManager::platformWantsMenuInput() const
{
    Platform* platform = Platform::getInstance();
    return platform && platform->wantsMenuInput();
}

bool InputManager::anyPlayerZeroMap(bool (InputActionMap::*query)(irr::u32), irr::u32 code)
{
    if (playerMaps.empty() || playerMaps[0].empty())
        return (defaultMap.get()->*query)(code);
    bool any = false;
    for (auto& map : playerMaps[0])
        any = ((*map).*query)(code) || any;
    return any;
}

bool InputManager::isMenuNavigationPressed(irr::u32 code)
{
    if (!initialised || platformWantsMenuInput())
        return false;
    if (code >= MENU_NAV_UP && code <= MENU_NAV_RIGHT) {
        const irr::u32 k = code - MENU_NAV_UP;
        if (keyboard->wasKeyPressed(kDirectionKeys[k][0]) || keyboard->wasKeyPressed(kDirectionKeys[k][1]))
            return true;
        // The pad's cross and the joystick's hat, on pad 0.
        if (gamepad->wasPressed(InputBinding(gamepad.get(), 0, static_cast<irr::s32>(k))))
            return true;
        if (!joystickInputIgnored && joystick->wasPressed(InputBinding(joystick.get(), 0, 50 + static_cast<irr::s32>(k))))
            return true;
        return false;
    }
    if (code == MENU_NAV_CONFIRM) {
        if (keyboard->wasKeyPressed(irr::KEY_RETURN) || keyboard->wasKeyPressed(irr::KEY_SPACE))
            return true;
        for (auto& maps : playerMaps)
            for (auto& map : maps)
                if (map->wasMenuConfirmPressed())
                    return true;
        return false;
    }
    if (code == MENU_NAV_BACK) {
        const bool backAllowed = playerMaps.empty() || playerMaps[0].empty()
                              || playerMaps[0][0]->isActionEnabled(InputActionMap::MENU_BACK);
        if (backAllowed && (keyboard->wasKeyPressed(irr::KEY_ESCAPE) || keyboard->wasKeyPressed(irr::KEY_BACK)
                            || mouse->wasRightButtonPressed()))
            return true;
        for (auto& maps : playerMaps)
            for (auto& map : maps)
                if (map->wasMenuBackPressed())
                    return true;
        return false;
    }
    return false;
}

bool InputManager::isMenuNavigationHeld(irr::u32 code)
{
    if (!initialised || platformWantsMenuInput())
        return false;
    if (code < MENU_NAV_UP || code > MENU_NAV_RIGHT)
        return false;
    const irr::u32 k = code - MENU_NAV_UP;
    if (keyboard->isKeyDown(kDirectionKeys[k][0]) || keyboard->isKeyDown(kDirectionKeys[k][1]))
        return true;
    if (gamepad->isHeld(InputBinding(gamepad.get(), 0, static_cast<irr::s32>(k))))
        return true;
    return !joystickInputIgnored && joystick->isHeld(InputBinding(joystick.get(), 0, 50 + static_cast<irr::s32>(k)));
}

void InputManager::updateMenuNavigation(irr::f32 delta)
{
    queuedMenuKeys.clear();
    for (irr::u32 code = MENU_NAV_UP; code <= MENU_NAV_SKIP; ++code) {
        const irr::u32 k = code - MENU_NAV_UP;
        const bool pressed = anyPlayerZeroMap(&InputActionMap::wasMenuCodePressed, code);
        // Confirm, back, toggle and skip never repeat.
        const bool held = code < MENU_NAV_CONFIRM && anyPlayerZeroMap(&InputActionMap::isMenuCodeDown, code);
        bool repeating = false;
        if (!held) {
            menuHoldTime[k] = 0.0f;
            menuRepeatTime[k] = 0.0f;
            if (!pressed)
                continue;
        } else {
            menuHoldTime[k] += delta;
            if (menuHoldTime[k] >= kMenuRepeatDelay) {
                menuRepeatTime[k] += delta;
                if (menuRepeatTime[k] >= kMenuRepeatInterval) {
                    irr::f32 rest = menuRepeatTime[k] - kMenuRepeatInterval;
                    menuRepeatTime[k] = rest < 0.0f ? 0.0f : (rest > kMenuRepeatInterval ? kMenuRepeatInterval : rest);
                    repeating = true;
                }
            }
            if (!repeating && !pressed)
                continue;
        }

        // A diagonal goes the way of its stronger axis.
        bool send = true;
        const irr::f32 horizontal = std::fabs(gamepad->getValue(InputBinding(gamepad.get(), 0, 24)));
        const irr::f32 vertical = std::fabs(gamepad->getValue(InputBinding(gamepad.get(), 0, 25)));
        if (code == MENU_NAV_UP || code == MENU_NAV_DOWN) {
            if (isMenuNavigationHeld(MENU_NAV_LEFT) || isMenuNavigationHeld(MENU_NAV_RIGHT))
                send = vertical > horizontal;
        } else if (code == MENU_NAV_LEFT || code == MENU_NAV_RIGHT) {
            if (!platformWantsMenuInput() && (isMenuNavigationHeld(MENU_NAV_UP) || isMenuNavigationHeld(MENU_NAV_DOWN)))
                send = horizontal > vertical;
        }
        if (send)
            queuedMenuKeys.push_back(code);
    }
    sendQueuedGuiKeys();
}

void InputManager::sendQueuedGuiKeys()
{
    if (queuedMenuKeys.empty())
        return;
    irr::gui::IGUIElement* target = nullptr;
    if (contextQueries.menuKeyTarget)
        target = contextQueries.menuKeyTarget();
    else if (device && device->getGUIEnvironment())
        target = device->getGUIEnvironment()->getFocus();
    if (!target)
        return;
    for (irr::u32 code : queuedMenuKeys) {
        irr::SEvent key{};
        key.EventType = irr::EET_KEY_INPUT_EVENT;
        setEventKeyCode(key.KeyInput, code);
        key.KeyInput.PressedDown = true;
        target->OnEvent(key);
    }
}

bool InputManager::wasPausePressed()
{
    if (playerMaps.empty())
        return false;
    bool any = false;
    for (auto& map : playerMaps[0])
        any = map->wasPausePressed() || any;
    return any;
}

bool InputManager::isCameraTurnAllowed()
{
    return getActionMap(0, 0)->isActionAllowed(InputActionMap::FPS_CAMERA_LEFT);
}

bool InputManager::arePlayerControlsLocked()
{
    if (playerMaps.empty() || playerMaps[0].empty())
        return false;
    return !playerMaps[0][0]->isActionAllowed(InputActionMap::FPS_CAMERA_UP);
}

void InputManager::setCaptureMode(bool on)
{
    if (on == captureMode)
        return;
    captureMode = on;
    bindingCaptured = false;
    captureDelay = 0;
}

bool InputManager::getLastBinding(InputBinding& out) const
{
    if (!bindingCaptured)
        return false;
    out = capturedBinding;
    return true;
}
