/*
 * Maps the state of mouse, keyboard, touch, gamepad, joystick and motion controller onto numbered
 * actions for one player. Each action has a slot with its bindings, block count and per-frame
 * flags; the queries walk those bindings, drop the ones isBindingAllowed refuses and ask the bound
 * device. Queries are not read-only: strong or fresh input can move m_currentDevice, which then
 * decides icons, inversion and the shared-button test. update() has to run before a frame's
 * queries because it sets the forced presses, and endFrame() after them because it stores the
 * state that release detection compares against.
 */
#include "input/InputActionMap.h"

#include "core/RunState.h"
#include "core/Settings.h"
#include "core/SettingsFolder.h"
#include "core/platform/Platform.h"
#include "input/InputManager.h"
#include "input/RumbleController.h"
#include "input/devices/GamepadDevice.h"
#include "input/devices/JoystickDevice.h"
#include "input/devices/KeyboardDevice.h"
#include "input/devices/MotionControllerDevice.h"
#include "input/devices/MouseDevice.h"
#include "input/devices/TouchDevice.h"

#include <cmath>
#include <cstring>

namespace {

// The position in this table is the action's number, and other code here relies on it: 0 to 20
// stay usable while the aim cursor is blocked, 1 to 11 are the camera actions, and menu codes map
// to 25 to 32. Inserting or reordering a name shifts those ranges. A missing entry would leave a
// null pointer for the constructor to turn into a string.
const char* const kBuiltInActionNames[InputActionMap::BUILT_IN_ACTION_COUNT] = {
    "Pause Game",
    "FPS Camera Up",
    "FPS Camera Down",
    "FPS Camera Left",
    "FPS Camera Right",
    "FPS Camera Zoom",
    "Camera Up",
    "Camera Down",
    "Camera Left",
    "Camera Right",
    "Camera Zoom In",
    "Camera Zoom Out",
    "Walk Forward",
    "Walk Backward",
    "Walk Right",
    "Walk Left",
    "Jump",
    "Crouch",
    "Sprint",
    "Interact",
    "Interact Secondary",
    "Fire Primary",
    "Fire Secondary",
    "Node Pick",
    "Remap Count",
    "Menu Up",
    "Menu Down",
    "Menu Left",
    "Menu Right",
    "Menu Confirm",
    "Menu Back",
    "Menu Toggle",
    "Menu Skip",
};

irr::f32 clampUnit(irr::f32 value) { return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value); }

} // namespace

// Without a manager every device pointer is null, so later code tests devices before using them.
// m_currentDevice is initialised from m_mouse, so m_mouse must be declared before it in the class:
// members initialise in declaration order, not in the order written here.
InputActionMap::InputActionMap(InputManager* manager, irr::s32 playerIndex, irr::s32 mapIndex, irr::s32 gamepadIndex)
    : m_manager(manager), m_mouse(manager ? manager->getMouse() : nullptr),
      m_keyboard(manager ? manager->getKeyboard() : nullptr), m_touch(manager ? manager->getTouch() : nullptr),
      m_gamepad(manager ? manager->getGamepad() : nullptr), m_joystick(manager ? manager->getJoystick() : nullptr),
      m_motionController(manager ? manager->getMotionController() : nullptr), m_gamepadIndex(gamepadIndex),
      m_playerIndex(playerIndex), m_mapIndex(mapIndex), m_currentDevice(m_mouse)
{
    for (irr::s32 i = 0; i < BUILT_IN_ACTION_COUNT; ++i)
        m_names.emplace_back(kBuiltInActionNames[i]);
    // Has to follow the loop above, because it takes pointers into the finished name strings.
    rebuildNamePointers();

    // Without a Settings instance the sensitivities, inversions and the pause option keep the
    // values they had before this block.
    if (Settings* settings = Settings::getInstance()) {
        m_mouseSensitivity = static_cast<irr::s32>(settings->getFloat("Mouse_Sensitivity"));
        m_gamepadSensitivity = settings->getInt("Gamepad_Sensitivity");
        m_joystickSensitivity = settings->getInt("Joystick_Sensitivity");
        m_mouseInvert = settings->getInt("Mouse_ControlInvert");
        m_gamepadInvert = settings->getInt("Gamepad_ControlInvert");
        m_pauseClosesMenus = settings->getBool("Keyboard_PauseClosesMenus");
    }

    // Both hands start untracked, with the same parked pose they get when tracking is lost later.
    for (irr::u32 hand = 0; hand < 2; ++hand)
        loseHandTracking(hand);

    m_remapPath = kRemapFileName;
    getSettingsFolder(m_remapPath);

    loadBindings();
}

InputActionMap::~InputActionMap() = default;

void InputActionMap::setHandPose(irr::u32 hand, const irr::core::matrix4& pose)
{
    // Only the lowest bit of the index is used, so any value lands in one of the two slots: 0 and
    // 2 both reach slot 0.
    m_handPose[hand & 1] = pose;
    m_handTracked[hand & 1] = true;
}

void InputActionMap::loseHandTracking(irr::u32 hand)
{
    // An untracked hand is parked 1000 units down the Y axis instead of keeping its last pose. The
    // identity must come first, since it would wipe a translation set before it.
    irr::core::matrix4& pose = m_handPose[hand & 1];
    pose.makeIdentity();
    pose.setTranslation(irr::core::vector3df(0.0f, -1000.0f, 0.0f));
    m_handTracked[hand & 1] = false;
}

// ---- actions and bindings ----

void InputActionMap::rebuildNamePointers()
{
    // These pointers refer to the text inside m_names and go stale when that list changes, so they
    // must be rebuilt after each change. The closing null lets a reader walk the array without a
    // count.
    m_namePointers.clear();
    for (const std::string& name : m_names)
        m_namePointers.push_back(name.c_str());
    m_namePointers.push_back(nullptr);
}

irr::s32 InputActionMap::getActionCount() const
{
    // An ended list counts one unnamed extra entry, so the count can be one more than the number
    // of names; getActionName answers that index with an empty string.
    return static_cast<irr::s32>(m_names.size()) + (m_nameListEnded ? 1 : 0);
}

irr::core::stringc InputActionMap::getActionName(irr::s32 action) const
{
    if (action < 0 || action >= getActionCount())
        return "INVALID ACTION";
    if (action >= static_cast<irr::s32>(m_names.size()))
        return ""; // the unnamed entry that ends the list
    return m_names[action].c_str();
}

void InputActionMap::getActionName(irr::s32 action, irr::core::stringc& out) const { out = getActionName(action); }

irr::s32 InputActionMap::findAction(const char* name) const
{
    if (!name)
        return -1;
    // Exact, case-sensitive comparison; with duplicate names the lowest number wins.
    for (std::size_t i = 0; i < m_names.size(); ++i)
        if (m_names[i] == name)
            return static_cast<irr::s32>(i);
    return -1;
}

const char* InputActionMap::getActionCategories(irr::s32 action) const
{
    // The pointer refers to the slot's own string, so it holds only until that action's categories
    // change.
    return isValidAction(action) ? m_slots[action].categories.c_str() : "";
}

irr::u32 InputActionMap::getBindingCount(irr::s32 action) const
{
    return isValidAction(action) ? static_cast<irr::u32>(m_slots[action].bindings.size()) : 0;
}

InputBinding* InputActionMap::getBinding(irr::s32 action, irr::u32 i)
{
    if (!isValidAction(action) || m_slots[action].bindings.empty())
        return nullptr;
    auto& bindings = m_slots[action].bindings;
    // An index past the end falls back to the first binding: with two bindings, index 5 returns
    // binding 0. A loop therefore has to stop at getBindingCount, since null comes back only for
    // an invalid action or an empty list.
    return (i < bindings.size() ? bindings[i] : bindings[0]).get();
}

InputBinding* InputActionMap::findBinding(irr::s32 action, InputDevice* device)
{
    if (!isValidAction(action) || !device)
        return nullptr;
    // A device and its paired device count as one here, and list order decides between them: the
    // first binding on either is returned, even if a later one is on the device asked for.
    InputDevice* paired = device->getPairedDevice();
    for (auto& binding : m_slots[action].bindings)
        if (binding->device == device || (paired && binding->device == paired))
            return binding.get();
    return nullptr;
}

InputBinding* InputActionMap::findCurrentDeviceBinding(irr::s32 action) { return findBinding(action, m_currentDevice); }

const char* InputActionMap::getActionButtonIcon(irr::s32 action)
{
    if (!isValidAction(action) || !m_currentDevice)
        return nullptr;
    // The current device is tried first, so its icon wins over one from the paired device
    // regardless of binding order. A binding without an icon is passed over and the search goes
    // on.
    InputDevice* candidates[2] = {m_currentDevice, m_currentDevice->getPairedDevice()};
    for (InputDevice* device : candidates) {
        if (!device)
            continue;
        // Only the bindings on exactly this device: the paired device is asked on its own.
        for (auto& binding : m_slots[action].bindings)
            if (binding->device == device)
                if (const char* icon = device->getButtonIcon(binding->buttonIndex))
                    return icon;
    }
    return nullptr;
}

irr::s32 InputActionMap::getJoystickButtonCode(irr::s32 action)
{
    InputBinding* binding = findBinding(action, m_joystick);
    // An action with no binding gives the same 2 as a binding on any button other than 6 or 7, so
    // the result cannot tell those cases apart.
    if (!binding)
        return 2;
    if (binding->buttonIndex == 6)
        return 1;
    if (binding->buttonIndex == 7)
        return 0;
    return 2;
}

bool InputActionMap::shareButton(irr::s32 a, irr::s32 b)
{
    InputBinding* first = findBinding(a, m_currentDevice);
    InputBinding* second = findBinding(b, m_currentDevice);
    // An action without a binding on the current device or its pair shares nothing, so the answer
    // is false.
    return first && second && first->buttonIndex == second->buttonIndex;
}

irr::f32 InputActionMap::getActionFrameValue(irr::s32 action) const
{
    // This is the running hold time that endFrame adds up, in the units of its frameDelta; it is 0
    // while the action is up.
    return isValidAction(action) ? m_slots[action].holdTime : 0.0f;
}

// ---- state queries ----

bool InputActionMap::isBindingAllowed(const InputBinding* binding) const
{
    if (!binding || !binding->device)
        return false;
    // The scheme filter applies only to devices that have an entry. Without one, bindings of any
    // scheme pass, although getDeviceScheme reports 0 for that device.
    auto scheme = m_deviceSchemes.find(binding->device);
    if (scheme != m_deviceSchemes.end() && binding->schemeIndex != scheme->second)
        return false;
    // Touch mode swaps the mouse for the touch device, while the keyboard stays usable in both
    // modes. A device that matches none of the members is refused.
    InputDevice* device = binding->device;
    if (device == m_mouse)
        return !m_touchMode;
    if (device == m_keyboard)
        return true;
    if (device == m_gamepad)
        return m_gamepad->isPadConnected(m_gamepadIndex);
    if (device == m_joystick)
        return !joystickInputIgnored && m_joystick->isPadConnected(m_joystickIndex);
    if (device == m_touch)
        return m_touchMode;
    if (device == m_motionController)
        return m_motionController->getPadCount() != 0;
    return false;
}

bool InputActionMap::isBlocked(irr::s32 action) const
{
    // An invalid action is not blocked, so isActionUnblocked answers true for it. Callers that
    // need a real action must check validity themselves.
    return isValidAction(action) && m_slots[action].blockCount > 0;
}

bool InputActionMap::isScrollAction(irr::s32 action) const
{
    // The cached scroll numbers are -1 when the action does not exist; the sign test keeps an
    // action of -1 from matching them.
    return action >= 0 && (action == m_scrollUpAction || action == m_scrollDownAction);
}

void InputActionMap::switchTo(InputDevice* device, const InputBinding& binding)
{
    // The device can refuse the switch for this binding. The input still counts for the caller;
    // only the current device stays as it was.
    if (device && device->canSwitchDevice(binding))
        m_currentDevice = device;
}

bool InputActionMap::isActionEnabled(irr::s32 action)
{
    if (!isValidAction(action))
        return false;
    // The context queries are optional callbacks, so each is tested before it is called, and an
    // unset one restricts nothing.
    const InputContextQueries* queries = m_manager ? &m_manager->getContextQueries() : nullptr;
    if (queries && queries->isPlayerActionAllowed && !queries->isPlayerActionAllowed(action))
        return false;
    if (m_disabled || isBlocked(action))
        return false;
    return isActionAllowedInContext(action);
}

bool InputActionMap::isActionAllowed(irr::s32 action)
{
    // Looser than isActionEnabled: it ignores m_disabled and the isPlayerActionAllowed query.
    return isValidAction(action) && !isBlocked(action) && isActionAllowedInContext(action);
}

bool InputActionMap::isActionUnblocked(irr::s32 action) const { return !isBlocked(action); }

bool InputActionMap::isActionAllowedInContext(irr::s32 action)
{
    const InputContextQueries* queries = m_manager ? &m_manager->getContextQueries() : nullptr;
    // Everything below applies only while the aim cursor is blocked. Then it is a list of
    // exceptions: an action not named here is refused.
    if (!queries || !queries->isAimCursorBlocked || !queries->isAimCursorBlocked())
        return true;
    if (action >= 0 && action <= 20)
        return true;
    if (action >= MENU_UP && action <= MENU_SKIP)
        return true;
    // These numbers come from cacheNamedActions and are -1 for actions that were not found, hence
    // the sign test in both loops.
    const irr::s32 aimingActions[] = {
        m_scopeUiAction,    m_journalUiAction,   m_journalLeftAction,   m_journalRightAction, m_lureSelectAction,
        m_toolSelectAction, m_cycleTrapUpAction, m_cycleTrapDownAction, m_scrollUpAction,     m_scrollDownAction};
    for (irr::s32 allowed : aimingActions)
        if (allowed >= 0 && action == allowed)
            return true;
    for (irr::s32 allowed : m_cycleTrapActions)
        if (allowed >= 0 && action == allowed)
            return true;
    // Firing stays allowed unless its button also serves the matching interact action on the
    // current device, where one press would otherwise trigger both. The answer can therefore
    // change when the player switches device.
    if (action == FIRE_PRIMARY)
        return !shareButton(FIRE_PRIMARY, INTERACT);
    if (action == FIRE_SECONDARY)
        return !shareButton(FIRE_SECONDARY, INTERACT_SECONDARY);
    return false;
}

irr::f32 InputActionMap::getActionValue(irr::s32 action, InputDevice* filter)
{
    if (action < 0 || !isActionEnabled(action))
        return 0.0f;
    // The strongest deflection wins whatever its sign: -0.8 beats 0.5 and is returned as -0.8. On
    // a tie the earlier binding stays.
    irr::f32 best = 0.0f;
    for (auto& binding : m_slots[action].bindings) {
        if (!isBindingAllowed(binding.get()) || (filter && binding->device != filter))
            continue;
        const irr::f32 value = binding->device->getValue(*binding);
        if (std::fabs(value) > std::fabs(best)) {
            best = value;
            // Weak readings do not move the current device, so a stick resting slightly off centre
            // at 0.1 gives a value without taking over from the mouse.
            if (std::fabs(value) > 0.5f)
                switchTo(binding->device, *binding);
        }
    }
    return best;
}

bool InputActionMap::isActionDown(irr::s32 action)
{
    if (!isActionEnabled(action))
        return false;
    // A forced press counts as down without any device input, but only after the enabled check, so
    // a blocked action stays inactive even when triggered by code.
    return m_slots[action].forcedDown || getActionValue(action) != 0.0f;
}

bool InputActionMap::isActionDownInGame(irr::s32 action)
{
    const InputContextQueries* queries = m_manager ? &m_manager->getContextQueries() : nullptr;
    if (queries && queries->isGameBlocked && queries->isGameBlocked())
        return false;
    return isActionDown(action);
}

bool InputActionMap::isActionUp(irr::s32 action)
{
    // An action that is forced and blocked at once is neither up nor down: this returns false, and
    // so does isActionDown. A merely blocked or disabled action counts as up.
    if (isValidAction(action) && m_slots[action].forcedDown)
        return false;
    return !isActionDown(action);
}

bool InputActionMap::wasActionPressed(irr::s32 action) { return isActionEnabled(action) && wasBindingPressed(action); }

bool InputActionMap::wasActionReleased(irr::s32 action)
{
    // wasDown dates from the last endFrame. Blocking an action while its button is held reports no
    // release: it is disabled at once, and endFrame then stores it as up.
    return isActionEnabled(action) && !isActionDown(action) && m_slots[action].wasDown;
}

bool InputActionMap::isBindingHeld(irr::s32 action)
{
    if (!isValidAction(action))
        return false;
    // Unlike isActionDown, this ignores blocks, m_disabled and the context, and asks only whether
    // a button is physically held or the action forced.
    if (m_slots[action].forcedDown)
        return true;
    for (auto& binding : m_slots[action].bindings)
        if (isBindingAllowed(binding.get()) && binding->device->isHeld(*binding))
            return true;
    return false;
}

bool InputActionMap::isPauseKeyClosingMenus() const
{
    if (!m_pauseClosesMenus || !m_manager)
        return false;
    const InputContextQueries& queries = m_manager->getContextQueries();
    return queries.isPauseKeyClosingMenus && queries.isPauseKeyClosingMenus();
}

bool InputActionMap::wasBindingPressed(irr::s32 action, InputDevice** reported)
{
    if (!isValidAction(action))
        return false;
    // No block or enabled test happens here; callers that need one ask isActionEnabled first. A
    // forced press returns without writing reported, so callers must set it to null beforehand.
    if (m_slots[action].forcedDown)
        return true;
    const bool pauseRule = isPauseKeyClosingMenus();
    bool result = false;
    // The loop does not stop at the first hit: every pressed binding may switch the device, and
    // reported ends up with the last one in list order.
    for (auto& binding : m_slots[action].bindings) {
        if (!isBindingAllowed(binding.get()) || !binding->device->wasPressed(*binding))
            continue;
        // While a menu-like screen is open the keyboard's pause key closes it instead.
        if (pauseRule && action == PAUSE_GAME && binding->device == m_keyboard)
            continue;
        result = true;
        if (reported)
            *reported = binding->device;
        switchTo(binding->device, *binding);
    }
    // The other half of the pause rule: the keyboard press withheld from PAUSE_GAME above is
    // delivered as MENU_BACK, so one key press never does both.
    if (pauseRule && action == MENU_BACK) {
        for (auto& binding : m_slots[PAUSE_GAME].bindings) {
            if (binding->device != m_keyboard || !isBindingAllowed(binding.get()) || !m_keyboard->wasPressed(*binding))
                continue;
            result = true;
            if (reported)
                *reported = m_keyboard;
            switchTo(m_keyboard, *binding);
        }
    }
    return result;
}

void InputActionMap::markActionTriggered(irr::s32 action)
{
    // Only a request; it takes effect at the next update(), so every query in that frame sees the
    // same state.
    if (isValidAction(action))
        m_slots[action].triggerRequest = true;
}

// ---- menu and pause ----

bool InputActionMap::wasMenuCodePressed(irr::u32 code)
{
    if (!runState().runtimeActive || code < 1000 || code > 1007)
        return false;
    // Codes 1000 to 1007 cover the eight menu actions: 1000 - 975 = 25 is Menu Up and 1007 - 975 =
    // 32 is Menu Skip. The range check above keeps the result inside that block.
    const irr::s32 action = static_cast<irr::s32>(code) - 975;
    InputDevice* reported = nullptr;
    const bool pressed = isActionEnabled(action) && wasBindingPressed(action, &reported);
    // Set directly, without asking canSwitchDevice, so a menu press changes the current device
    // even where switchTo was refused. A forced press reports no device and leaves it alone.
    if (reported)
        m_currentDevice = reported;
    return pressed;
}

bool InputActionMap::isMenuCodeDown(irr::u32 code)
{
    if (!runState().runtimeActive || code < 1000 || code > 1007)
        return false;
    return isActionDown(static_cast<irr::s32>(code) - 975);
}

bool InputActionMap::wasMenuConfirmPressed()
{
    if (!runState().runtimeActive)
        return false;
    InputDevice* reported = nullptr;
    const bool pressed = isActionEnabled(MENU_CONFIRM) && wasBindingPressed(MENU_CONFIRM, &reported);
    if (reported)
        m_currentDevice = reported;
    return pressed;
}

bool InputActionMap::wasMenuBackPressed()
{
    if (!runState().runtimeActive)
        return false;
    InputDevice* reported = nullptr;
    const bool pressed = isActionEnabled(MENU_BACK) && wasBindingPressed(MENU_BACK, &reported);
    if (reported)
        m_currentDevice = reported;
    return pressed;
}

bool InputActionMap::wasMenuSkipPressed()
{
    const InputContextQueries* queries = m_manager ? &m_manager->getContextQueries() : nullptr;
    // Skipping exists only during a level change; without that query, or outside a change, the
    // answer is false.
    if (!runState().runtimeActive || !queries || !queries->isChangingLevel || !queries->isChangingLevel())
        return false;
    if (queries && queries->isPlayerActionAllowed && !queries->isPlayerActionAllowed(MENU_SKIP))
        return false;
    if (m_disabled || isBlocked(MENU_SKIP) || !isActionAllowedInContext(MENU_SKIP))
        return false;
    // In touch mode any finger on the screen skips, with no binding needed.
    if (m_touchMode && m_touch && m_touch->countActiveTouches() > 0)
        return true;
    // Tests the value rather than a fresh press, so input already held when the level change
    // starts counts as well.
    return m_slots[MENU_SKIP].forcedDown || getActionValue(MENU_SKIP) != 0.0f;
}

bool InputActionMap::isLevelBusy() const
{
    const InputContextQueries* queries = m_manager ? &m_manager->getContextQueries() : nullptr;
    return queries && queries->isLevelBusy && queries->isLevelBusy();
}

bool InputActionMap::wasPausePressed()
{
    if (!runState().runtimeActive || isLevelBusy())
        return false;
    // Pause works while actions are blocked: the block counter is not asked.
    if (m_touchMode && m_touch && m_touch->wasPauseTouched())
        return true;
    // The pause rule inside still applies: while it is active the keyboard's pause key does not
    // report a pause here and arrives as MENU_BACK instead.
    return wasBindingPressed(PAUSE_GAME);
}

// ---- current device ----

irr::s32 InputActionMap::getDeviceScheme(InputDevice* device) const
{
    auto it = m_deviceSchemes.find(device);
    return it == m_deviceSchemes.end() ? 0 : it->second;
}

// Once a device has an entry, isBindingAllowed accepts only its bindings of that scheme; before
// that it accepts all of them.
void InputActionMap::setDeviceScheme(InputDevice* device, irr::s32 scheme) { m_deviceSchemes[device] = scheme; }

bool InputActionMap::isUsingKeyboardMouse() const
{
    // The null test matters because absent devices are null too: without it, no current device
    // would compare equal to a missing keyboard or mouse. The queries below do the same.
    return m_currentDevice && (m_currentDevice == m_keyboard || m_currentDevice == m_mouse);
}
bool InputActionMap::isUsingMouse() const { return m_currentDevice && m_currentDevice == m_mouse; }
bool InputActionMap::isUsingTouch() const { return m_currentDevice && m_currentDevice == m_touch; }
bool InputActionMap::isUsingGamepad() const { return m_currentDevice && m_currentDevice == m_gamepad; }
bool InputActionMap::isUsingJoystick() const { return m_currentDevice && m_currentDevice == m_joystick; }
bool InputActionMap::isUsingGamepadOrJoystick() const { return isUsingGamepad() || isUsingJoystick(); }
bool InputActionMap::isPointerInputActive() const { return isUsingMouse() || isUsingTouch(); }

// ---- blocking ----

void InputActionMap::setActionBlocked(irr::s32 action, bool unblock)
{
    // Until clearBlocks or reset has run once, block requests are dropped, and the matching
    // unblocks with them.
    if (!isValidAction(action) || !m_blockCountsReady)
        return;
    // Blocks nest: two blocks need two unblocks before the action works again. An unblock at zero
    // is ignored, so a surplus one cannot cancel a later block.
    irr::s32& count = m_slots[action].blockCount;
    if (!unblock)
        ++count;
    else if (count > 0)
        --count;
}

void InputActionMap::blockActionByName(const char* name, bool unblock) { setActionBlocked(findAction(name), unblock); }

void InputActionMap::setCameraActionsBlocked(bool unblock)
{
    for (irr::s32 action = 1; action <= 11; ++action)
        setActionBlocked(action, unblock);
}

bool InputActionMap::isBlockableAction(irr::s32 action) const
{
    // Pause, menu and scroll actions are left out, so the player can still leave or navigate a
    // screen while gameplay is blocked. The scroll numbers must not change between a block and its
    // unblock, or the counts no longer match.
    return action != PAUSE_GAME && !(action >= MENU_UP && action <= MENU_SKIP) && !isScrollAction(action);
}

void InputActionMap::setGameplayActionsBlocked(bool unblock)
{
    for (irr::s32 action = 0; action < kMaxActions; ++action)
        if (isBlockableAction(action))
            setActionBlocked(action, unblock);
}

void InputActionMap::setActionsBlockedByCategory(const char* category, bool unblock)
{
    if (!category)
        return;
    // A substring match, so a short category also hits longer ones that contain it. Block and
    // unblock have to use the same text to keep the counts even.
    for (irr::s32 action = 0; action < kMaxActions; ++action)
        if (!m_slots[action].categories.empty() && m_slots[action].categories.find(category) != std::string::npos)
            setActionBlocked(action, unblock);
}

void InputActionMap::clearBlocks()
{
    // Drops every outstanding block at once; an unblock that arrives afterwards finds zero and
    // does nothing.
    m_blockCountsReady = true;
    for (ActionSlot& slot : m_slots)
        slot.blockCount = 0;
}

// ---- frame ----

void InputActionMap::update()
{
    // A left click or any motion makes the mouse current straight away, without canSwitchDevice.
    if (m_mouse && (m_mouse->isLeftButtonDown() || m_mouse->getMotionX() != 0.0f || m_mouse->getMotionY() != 0.0f))
        m_currentDevice = m_mouse;
    // The result is dropped on purpose: the call is made for its side effect, which makes the
    // device of a confirm press current. It runs before m_disabled and the forced flags are
    // refreshed, so it still sees the previous values.
    wasMenuConfirmPressed();
    if (m_motionController)
        m_deviceSchemes[m_motionController] = 0;
    followActiveJoystick();
    Platform* platform = Platform::getInstance();
    m_disabled = platform && platform->wantsMenuInput();
    for (ActionSlot& slot : m_slots) {
        // A trigger request lives for one update period: it becomes forcedDown here and is cleared
        // by the following update unless requested again. Copying before clearing is what carries
        // it over.
        slot.forcedDown = slot.triggerRequest;
        slot.triggerRequest = false;
    }
}

void InputActionMap::followActiveJoystick()
{
    // With several maps the players keep the joysticks they were given.
    if (!m_joystick || !m_manager || m_manager->getActionMapCountOrZero(0) != 1)
        return;
    // A negative result keeps the last joystick, so the choice does not jump when no stick is in
    // use.
    const irr::s32 active = m_joystick->findActiveJoystick();
    if (active < 0 || active == m_joystickIndex)
        return;
    m_joystickIndex = active;
    // Each binding stores its own joystick number, so changing m_joystickIndex alone would leave
    // the actions reading the old one.
    for (ActionSlot& slot : m_slots)
        for (auto& binding : slot.bindings)
            if (binding->device == m_joystick)
                binding->deviceIndex = active;
}

void InputActionMap::endFrame(irr::f32 frameDelta)
{
    for (irr::s32 action = 0; action < kMaxActions; ++action) {
        // Because isActionDown includes the enabled check, blocking an action also ends its hold.
        // Three frames of 0.02 give a hold time of 0.06, and the first frame up sets it back to 0.
        const bool down = isActionDown(action);
        ActionSlot& slot = m_slots[action];
        slot.wasDown = down;
        slot.holdTime = down ? slot.holdTime + frameDelta : 0.0f;
    }
}

void InputActionMap::reset()
{
    // Goes further than clearBlocks: held, forced and requested states go too, so a button still
    // held afterwards counts from zero again.
    m_blockCountsReady = true;
    for (ActionSlot& slot : m_slots) {
        slot.blockCount = 0;
        slot.wasDown = false;
        slot.forcedDown = false;
        slot.triggerRequest = false;
        slot.holdTime = 0.0f;
    }
}

// ---- look and orbit ----

irr::f32 InputActionMap::getSensitivityFactor(InputDevice* device, irr::s32 sensitivity) const
{
    const bool stick = device && (device == m_gamepad || device == m_joystick);
    const irr::f32 low = stick ? 0.5f : 0.0625f;
    const irr::f32 high = stick ? 4.0f : 8.0f;
    const irr::f32 s = static_cast<irr::f32>(sensitivity);
    // 50 is neutral. Above it the fourth power keeps the rise gentle at first: 75 gives t = 0.5
    // and a factor of 1 + 7 x 0.0625 = 1.4375 for the mouse, 1.1875 for sticks, while 100 reaches
    // 8 and 4.
    if (s > 50.0f) {
        const irr::f32 t = clampUnit((s - 50.0f) / 50.0f);
        return 1.0f + (high - 1.0f) * t * t * t * t;
    }
    // Below 50 the factor falls in a straight line: 25 gives 0.53125 for the mouse and 0.75 for
    // sticks, and 0 or less gives the low limit.
    if (s < 50.0f) {
        const irr::f32 t = clampUnit(s / 50.0f);
        return 1.0f + (low - 1.0f) * (1.0f - t);
    }
    return 1.0f;
}

irr::f32 InputActionMap::readStick(InputDevice* device, irr::s32 pad, irr::s32 code)
{
    if (!device)
        return 0.0f;
    // Reads the device through a temporary binding, so no action, block or isBindingAllowed test
    // is involved. The look and orbit methods apply blocks to the finished result instead.
    InputBinding binding(device, pad, code);
    return device->getValue(binding);
}

void InputActionMap::readSticks(irr::f32& horizontal, irr::f32& vertical, bool withSensitivity)
{
    const irr::f32 jf = withSensitivity ? getSensitivityFactor(m_joystick, m_joystickSensitivity) : 1.0f;
    const irr::f32 gf = withSensitivity ? getSensitivityFactor(m_gamepad, m_gamepadSensitivity) : 1.0f;
    // Joystick directions come as two separate readings that are subtracted, while the gamepad
    // gives one signed value. Both devices add up, so either one works alone.
    horizontal = (readStick(m_joystick, m_joystickIndex, 36) - readStick(m_joystick, m_joystickIndex, 37)) * jf
                 + readStick(m_gamepad, m_gamepadIndex, 26) * gf;
    vertical = (readStick(m_joystick, m_joystickIndex, 42) - readStick(m_joystick, m_joystickIndex, 43)) * jf
               - readStick(m_gamepad, m_gamepadIndex, 27) * gf;
    // The response grows with the cube of the deflection: fine aim near the centre.
    const irr::f32 m = clampUnit(std::sqrt(horizontal * horizontal + vertical * vertical));
    // With a frame time of 1/60, full deflection gives 1 x 200 / 60 = 3.33, and half deflection
    // 0.5 x 0.25 x 200 / 60 = 0.42, an eighth of it. Without a manager the frame time is 0 and the
    // sticks give nothing.
    const irr::f32 scale = m * m * (m_manager ? m_manager->getFrameDelta() : 0.0f) * 200.0f;
    horizontal *= scale;
    vertical *= scale;
}

void InputActionMap::applyInvert(irr::core::vector2df& pair, irr::s32 invert) const
{
    // 1 flips Y, 2 flips X, 3 flips both, and other values leave the pair alone. In the look and
    // orbit pairs X holds the vertical input and Y the horizontal one.
    if (invert == 1 || invert == 3)
        pair.Y = -pair.Y;
    if (invert == 2 || invert == 3)
        pair.X = -pair.X;
}

irr::core::vector2df& InputActionMap::getLookInput(irr::core::vector2df& out, bool ignoreBlocking)
{
    out.set(0.0f, 0.0f);
    const irr::f32 mf = getSensitivityFactor(m_mouse, m_mouseSensitivity);
    const bool keyboardMouse = isUsingKeyboardMouse();

    // The pointer looks only while it is captured for looking (the first-person camera and the
    // scope hold it hidden in the middle of the window); a free pointer points, it does not turn.
    if (m_mouse && m_mouse->getCaptureRequests() > 0) {
        // Mouse motion is already a distance covered in the frame, so it is not multiplied by the
        // frame time as held keys and sticks are.
        irr::core::vector2df motion(m_mouse->getMotionY() * mf * 0.2f, m_mouse->getMotionX() * mf * 0.2f);
        if (keyboardMouse)
            applyInvert(motion, m_mouseInvert);
        out += motion;
    }

    if (keyboardMouse) {
        // A held key turns 2 x mf per sixtieth of a second, so the view turns as fast on a slow
        // frame rate as on a quick one (a fixed amount per frame would crawl at 10 frames).
        const irr::f32 rate = 2.0f * mf * (m_manager ? m_manager->getFrameDelta() : 0.0f) * 60.0f;
        const irr::f32 h =
            rate * (getActionValue(FPS_CAMERA_RIGHT, m_keyboard) - getActionValue(FPS_CAMERA_LEFT, m_keyboard));
        const irr::f32 v =
            rate * (getActionValue(FPS_CAMERA_DOWN, m_keyboard) - getActionValue(FPS_CAMERA_UP, m_keyboard));
        irr::core::vector2df keys(v, h);
        applyInvert(keys, m_mouseInvert);
        out += keys;
    }

    irr::f32 h = 0.0f, v = 0.0f;
    readSticks(h, v, true);
    // The vertical part is halved, so sticks tilt the view at half the speed at which they turn
    // it.
    irr::core::vector2df sticks(v * 0.5f, h);
    applyInvert(sticks, m_gamepadInvert);
    out += sticks;

    // A found touch overwrites the pair instead of adding to it, so it replaces the mouse, key and
    // stick input above. It also comes after the inversions, which therefore do not affect it.
    readTouchDrag(out);

    if (!ignoreBlocking) {
        // One blocked direction silences its whole axis: with only FPS Camera Up blocked, looking
        // down stops too.
        if (!isActionEnabled(FPS_CAMERA_DOWN) || !isActionEnabled(FPS_CAMERA_UP))
            out.X = 0.0f;
        if (!isActionEnabled(FPS_CAMERA_LEFT) || !isActionEnabled(FPS_CAMERA_RIGHT))
            out.Y = 0.0f;
    }
    return out;
}

irr::core::vector2df& InputActionMap::getOrbitInput(irr::core::vector2df& out, bool ignoreBlocking)
{
    irr::f32 h = 0.0f, v = 0.0f;
    // Orbiting uses the sticks without the sensitivity settings and takes no mouse motion or keys.
    readSticks(h, v, false);
    out.set(v, h);
    readTouchDrag(out);
    // Inversion comes after the touch drag here, so unlike in getLookInput it also turns a drag
    // around.
    applyInvert(out, isUsingKeyboardMouse() ? m_mouseInvert : m_gamepadInvert);
    if (!ignoreBlocking) {
        if (!isActionEnabled(CAMERA_DOWN) || !isActionEnabled(CAMERA_UP))
            out.X = 0.0f;
        if (!isActionEnabled(CAMERA_LEFT) || !isActionEnabled(CAMERA_RIGHT))
            out.Y = 0.0f;
    }
    return out;
}

bool InputActionMap::readTouchDrag(irr::core::vector2df& pair) const
{
    const TouchPoint* touch = m_touch ? m_touch->findRightSideTouch(0.5f, 0) : nullptr;
    if (!touch)
        return false;
    // The motion of the last five frames, each weighed to the length of the newest frame.
    irr::f32 sumX = 0.0f, sumY = 0.0f;
    irr::s32 count = 0;
    const irr::f32 newest = touch->frameTimeHistory[0];
    if (newest != 0.0f) {
        for (irr::s32 i = 0; i < 5 && touch->frameTimeHistory[i] != 0.0f; ++i) {
            // With a newest frame of 0.02, a motion of 3 made in a 0.01 frame weighs 2 and counts
            // as 6. The loop condition stops at a zero time, which also keeps it from dividing by
            // zero.
            const irr::f32 weight = newest / touch->frameTimeHistory[i];
            sumX += static_cast<irr::f32>(touch->motionHistory[i][0]) * weight;
            sumY += static_cast<irr::f32>(touch->motionHistory[i][1]) * weight;
            ++count;
        }
    }
    // The extra 1 keeps an empty history from dividing by zero. Five weighted motions of 6 add up
    // to 30 and give 30 / 6 = 5, which is just enough for m to reach 1.
    const irr::f32 dx = sumX / static_cast<irr::f32>(count + 1);
    const irr::f32 dy = sumY / static_cast<irr::f32>(count + 1);
    const irr::f32 m = clampUnit(std::sqrt(dx * dx + dy * dy) / 5.0f);
    const irr::f32 scale = 24.0f * m * runState().uiScale;
    auto limit = [](irr::f32 v) { return v < -200.0f ? -200.0f : (v > 200.0f ? 200.0f : v); };
    const irr::f32 delta = m_manager ? m_manager->getFrameDelta() : 0.0f;
    // Limited before the frame time is applied, so the cap is a speed and does not depend on the
    // frame rate. The 5 from above at a uiScale of 1 gives 120, or 2 for a frame of 1/60.
    pair.set(limit(dy * scale) * delta, limit(dx * scale) * delta);
    return true;
}

bool InputActionMap::canRumble() const
{
    if (m_gamepad && m_gamepad->isPadConnected(m_gamepadIndex))
        return true;
    // The joystick counts only while its input is not ignored, the same condition isBindingAllowed
    // uses for its bindings.
    return !joystickInputIgnored && m_joystick && m_joystick->isPadConnected(m_joystickIndex);
}

void InputActionMap::setRumble(irr::f32 left, irr::f32 right, irr::f32 duration, irr::f32 delay)
{
    if (RumbleController* rumble = m_manager ? m_manager->getRumble() : nullptr; rumble && canRumble())
        rumble->addRequest(left, right, duration, delay, m_gamepadIndex);
}

void InputActionMap::setRumbleLevels(irr::f32 left, irr::f32 right)
{
    if (RumbleController* rumble = m_manager ? m_manager->getRumble() : nullptr; rumble && canRumble())
        rumble->addLevels(left, right, m_gamepadIndex);
}

void InputActionMap::queueRumble(const RumbleRequest& request)
{
    if (RumbleController* rumble = m_manager ? m_manager->getRumble() : nullptr; rumble && canRumble()) {
        // The caller's request is const, so the pad number goes into a copy; whatever pad the
        // caller filled in is replaced by this map's own.
        RumbleRequest copy = request;
        copy.pad = m_gamepadIndex;
        rumble->queueRequest(copy);
    }
}

void InputActionMap::cacheNamedActions()
{
    // Actions that are not in the list yet become -1 and then match nothing, so this has to run
    // again after names are added or renumbered.
    m_scopeUiAction = findAction("Scope UI");
    m_journalUiAction = findAction("Journal UI");
    m_journalLeftAction = findAction("Journal Left");
    m_journalRightAction = findAction("Journal Right");
    m_scrollUpAction = findAction("Scroll Up");
    m_scrollDownAction = findAction("Scroll Down");
    m_toolSelectAction = findAction("Tool Select");
    m_lureSelectAction = findAction("Lure Select");
    for (irr::s32 i = 0; i < 6; ++i) {
        // The names count from 1 while the array counts from 0: "Cycle Trap 1" goes to index 0 and
        // "Cycle Trap 6" to index 5.
        const std::string name = "Cycle Trap " + std::to_string(i + 1);
        m_cycleTrapActions[i] = findAction(name.c_str());
    }
    m_cycleTrapUpAction = findAction("Cycle Trap Up");
    m_cycleTrapDownAction = findAction("Cycle Trap Down");
}
