/*
 * Turns SDL's controllers, joysticks and fingers into the engine's pad states, snapshots and touch
 * events. Each pump gathers touches into one bounded queue, lets SDL refresh its device state, and
 * refills the pad slots when devices changed; the read methods then query the open handles. Pads
 * are held in slots by SDL instance id, while joysticks are held by position in the last list, so
 * listJoysticks has to run before readJoystick can find anything. If SDL's controller subsystem
 * did not start, slots and joysticks stay empty, but touches from the X11 window still flow.
 */
#include "platform/input/SdlControllers.h"

#include "platform/sdl/SdlSubsystems.h"

#include <SDL.h>

#include <algorithm>

namespace hid {

namespace {

// Rumble is sent again every tick while it lasts; the timeout only stops a pad whose game
// stopped talking to it.
constexpr Uint32 kRumbleTimeoutMs = 1000;

// SDL's vertical axes grow downwards and the pad state's grow upwards. Negating -32768 would give
// 32768, one more than an int16_t holds, so that value becomes 32767.
int16_t flipAxis(Sint16 value) { return value == -32768 ? 32767 : static_cast<int16_t>(-value); }

// SDL triggers run from 0 to 32767, and dropping seven bits maps that onto a byte: 32767 gives
// 255, 128 gives 1, and 127 still gives 0. Negative values count as released.
uint8_t triggerByte(Sint16 value) { return value <= 0 ? 0 : static_cast<uint8_t>(value >> 7); }

// Angles run clockwise from up in hundredths of a degree, so right is 9000. Centred and any
// combination that is not one of the eight directions give kHatCentred, which keeps "up" (0)
// distinct from "not pressed".
uint16_t hatHundredths(Uint8 hat)
{
    switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return kHatCentred;
    }
}

struct ButtonBit
{
    SDL_GameControllerButton button;
    uint16_t bit;
};

// readPad walks this table and ORs together the bits of the held buttons. A button without a row
// here, such as the guide button, does not reach the pad state.
const ButtonBit kButtonBits[] = {
    {SDL_CONTROLLER_BUTTON_DPAD_UP, PAD_DPAD_UP},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, PAD_DPAD_DOWN},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, PAD_DPAD_LEFT},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, PAD_DPAD_RIGHT},
    {SDL_CONTROLLER_BUTTON_START, PAD_START},
    {SDL_CONTROLLER_BUTTON_BACK, PAD_BACK},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, PAD_LEFT_THUMB},
    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, PAD_RIGHT_THUMB},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, PAD_LEFT_SHOULDER},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, PAD_RIGHT_SHOULDER},
    {SDL_CONTROLLER_BUTTON_A, PAD_A},
    {SDL_CONTROLLER_BUTTON_B, PAD_B},
    {SDL_CONTROLLER_BUTTON_X, PAD_X},
    {SDL_CONTROLLER_BUTTON_Y, PAD_Y},
};

bool validSlot(int slot) { return slot >= 0 && slot < kPadSlots; }

// Touches beyond this wait in no queue: a long pause without ticks drops them.
constexpr std::size_t kMaxTouches = 1024;

} // namespace

SdlControllers::SdlControllers()
{
    // SDL's event subsystem would otherwise turn Ctrl+C into a quit event nobody reads.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // On failure m_initialised stays false, which makes pump and listJoysticks stop early and
    // tells the destructor that there is nothing to shut down.
    if (!sdl::startSubsystems(SDL_INIT_GAMECONTROLLER)) {
        logLine(std::string("Warning: game controllers unavailable: ") + SDL_GetError());
        return;
    }
    m_initialised = true;
    // Haptic devices only serve pads without rumble of their own; their absence is normal.
    m_hapticInitialised = sdl::startSubsystems(SDL_INIT_HAPTIC);
    SDL_GameControllerEventState(SDL_ENABLE);
    // The starting count for the comparison in pump, so that only later arrivals and departures
    // differ from it. Pads already plugged in are opened right away, without waiting for an event.
    m_joystickCount = SDL_NumJoysticks();
    openNewPads();
}

SdlControllers::~SdlControllers()
{
    if (!m_initialised)
        return;
    // Handles have to be closed while their subsystems still run, so the subsystems are stopped
    // last. The X11 touch connection is closed by its own destructor, also on the early return
    // above.
    for (Slot& slot : m_slots)
        closePad(slot);
    closeJoysticks();
    if (m_hapticInitialised)
        sdl::stopSubsystems(SDL_INIT_HAPTIC);
    sdl::stopSubsystems(SDL_INIT_GAMECONTROLLER);
}

// Both touch sources get the same area, so their events share one coordinate range. A zero or
// negative size, as a minimised window might give, is raised to 1.
void SdlControllers::setTouchArea(int width, int height)
{
    m_touchWidth = std::max(width, 1);
    m_touchHeight = std::max(height, 1);
    m_windowTouch.setTouchArea(m_touchWidth, m_touchHeight);
}

void SdlControllers::setTouchWindow(unsigned long window)
{
    if (window)
        m_windowTouch.open(window);
    else
        m_windowTouch.close();
}

// The haptic device was opened from the controller's joystick, so it goes first. Resetting the
// slot marks it free and forgets the last state, so the next pad starts with a fresh packet
// number.
void SdlControllers::closePad(Slot& slot)
{
    if (slot.haptic)
        SDL_HapticClose(slot.haptic);
    if (slot.controller)
        SDL_GameControllerClose(slot.controller);
    slot = Slot();
}

void SdlControllers::closeJoysticks()
{
    for (SDL_Joystick* joystick : m_joysticks)
        if (joystick)
            SDL_JoystickClose(joystick);
    m_joysticks.clear();
}

// Frees the slots of departed pads first, so that a pad arriving in the same round can take one.
// Pads that stay keep their slot number, since nothing is moved to fill gaps.
void SdlControllers::openNewPads()
{
    for (Slot& slot : m_slots)
        if (slot.controller && !SDL_GameControllerGetAttached(slot.controller))
            closePad(slot);
    const int count = SDL_NumJoysticks();
    for (int device = 0; device < count; ++device) {
        if (!SDL_IsGameController(device))
            continue;
        // Device indices shift as devices come and go, but an instance id stays with a device
        // while it is connected, so it is what tells a served pad from a new one. SDL's failure
        // value -1 equals the id of an empty slot, so such a device is skipped while a slot is
        // free.
        const int instance = SDL_JoystickGetDeviceInstanceID(device);
        const bool known =
            std::any_of(std::begin(m_slots), std::end(m_slots), [&](const Slot& s) { return s.instance == instance; });
        if (known)
            continue;
        Slot* free = std::find_if(std::begin(m_slots), std::end(m_slots), [](const Slot& s) { return !s.controller; });
        if (free == std::end(m_slots))
            return; // four pads are served; the rest wait for a free slot
        SDL_GameController* controller = SDL_GameControllerOpen(device);
        if (!controller) {
            logLine(std::string("Warning: cannot open game controller ") + std::to_string(device) + ": "
                    + SDL_GetError());
            // A pad that fails to open takes no slot and is tried again at the next device change.
            continue;
        }
        free->controller = controller;
        free->instance = instance;
        if (m_hapticInitialised && !SDL_GameControllerHasRumble(controller)) {
            SDL_Joystick* joystick = SDL_GameControllerGetJoystick(controller);
            if (SDL_JoystickIsHaptic(joystick) == SDL_TRUE) {
                free->haptic = SDL_HapticOpenFromJoystick(joystick);
                // A haptic device that cannot play simple rumble is of no use to setPadVibration,
                // so it is dropped and the pad carries on without vibration.
                if (free->haptic && SDL_HapticRumbleInit(free->haptic) != 0) {
                    SDL_HapticClose(free->haptic);
                    free->haptic = nullptr;
                }
            }
        }
    }
}

// Call this before the read methods in a tick, as they see the device state that SDL_PumpEvents
// leaves behind. A true result also means that positions from an earlier listJoysticks may no
// longer match the devices.
bool SdlControllers::pump()
{
    // Runs ahead of the check below because the X11 connection does not depend on SDL. Window
    // touches therefore precede SDL's in the queue within one pump.
    m_windowTouch.pump(m_touches, kMaxTouches);
    if (!m_initialised)
        return false;
    SDL_PumpEvents();
    bool changed = false;
    SDL_Event events[64];
    // Takes batches of 64 until the range is empty, so 150 waiting events need three full or
    // partial reads and a fourth that returns 0. Axis and button events in the range are removed
    // and ignored, since the state is polled instead.
    for (;;) {
        // Only the controller, joystick and touch events are taken; others stay for their owners.
        const int count = SDL_PeepEvents(events, 64, SDL_GETEVENT, SDL_JOYAXISMOTION, SDL_MULTIGESTURE);
        if (count <= 0)
            break;
        for (int i = 0; i < count; ++i) {
            const SDL_Event& event = events[i];
            switch (event.type) {
            case SDL_JOYDEVICEADDED:
            case SDL_JOYDEVICEREMOVED:
            case SDL_CONTROLLERDEVICEADDED:
            case SDL_CONTROLLERDEVICEREMOVED:
            case SDL_CONTROLLERDEVICEREMAPPED: changed = true; break;
            case SDL_FINGERDOWN:
            case SDL_FINGERUP:
            case SDL_FINGERMOTION: {
                TouchEvent touch;
                // SDL gives finger positions as fractions of the window: 0.5 across a 1280 wide
                // area becomes 640.
                touch.x = static_cast<int32_t>(event.tfinger.x * static_cast<float>(m_touchWidth));
                touch.y = static_cast<int32_t>(event.tfinger.y * static_cast<float>(m_touchHeight));
                // Finger ids are 64-bit; within one touch they only need to stay distinct.
                touch.id = static_cast<int32_t>(event.tfinger.fingerId & 0x7fffffff);
                touch.flags = event.type == SDL_FINGERDOWN ? TOUCH_DOWN : (event.type == SDL_FINGERUP ? TOUCH_UP : 0);
                // When the queue is full the newest touch is dropped and the older ones keep their
                // order.
                if (m_touches.size() < kMaxTouches)
                    m_touches.push_back(touch);
                break;
            }
            default: break;
            }
        }
    }
    // Events are lost while the queue is full (a long pause without ticks): the joystick
    // count tells of a change as well.
    const int joysticks = SDL_NumJoysticks();
    if (joysticks != m_joystickCount) {
        m_joystickCount = joysticks;
        changed = true;
    }
    if (changed)
        openNewPads();
    return changed;
}

// Builds the state afresh from SDL and compares it with the previous read to decide on the packet
// number. On false, out is left as it was.
bool SdlControllers::readPad(int slot, PadState& out)
{
    if (!validSlot(slot) || !m_slots[slot].controller)
        return false;
    Slot& pad = m_slots[slot];
    if (!SDL_GameControllerGetAttached(pad.controller))
        return false;
    PadState state;
    for (const ButtonBit& entry : kButtonBits)
        if (SDL_GameControllerGetButton(pad.controller, entry.button))
            state.buttons |= entry.bit;
    state.leftTrigger = triggerByte(SDL_GameControllerGetAxis(pad.controller, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
    state.rightTrigger = triggerByte(SDL_GameControllerGetAxis(pad.controller, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
    state.leftX = SDL_GameControllerGetAxis(pad.controller, SDL_CONTROLLER_AXIS_LEFTX);
    state.leftY = flipAxis(SDL_GameControllerGetAxis(pad.controller, SDL_CONTROLLER_AXIS_LEFTY));
    state.rightX = SDL_GameControllerGetAxis(pad.controller, SDL_CONTROLLER_AXIS_RIGHTX);
    state.rightY = flipAxis(SDL_GameControllerGetAxis(pad.controller, SDL_CONTROLLER_AXIS_RIGHTY));
    // The number moves only when something differs: pressing A after packet 7 gives 8, and reading
    // again with A still held gives 8 again. All changes between two reads count as one step.
    state.packet = pad.last.packet;
    const bool same = state.buttons == pad.last.buttons && state.leftTrigger == pad.last.leftTrigger
                      && state.rightTrigger == pad.last.rightTrigger && state.leftX == pad.last.leftX
                      && state.leftY == pad.last.leftY && state.rightX == pad.last.rightX
                      && state.rightY == pad.last.rightY;
    if (!same)
        ++state.packet;
    pad.last = state;
    out = state;
    return true;
}

// Tries the pad's own rumble first and falls back to the haptic device if openNewPads found one.
// False means that neither took the request.
bool SdlControllers::setPadVibration(int slot, uint16_t left, uint16_t right)
{
    if (!validSlot(slot) || !m_slots[slot].controller)
        return false;
    Slot& pad = m_slots[slot];
    // SDL returns 0 on success. Each call replaces the running rumble and restarts its timeout;
    // two zero motors stop it.
    if (SDL_GameControllerRumble(pad.controller, left, right, left || right ? kRumbleTimeoutMs : 0) == 0)
        return true;
    if (!pad.haptic)
        return false;
    if (left == 0 && right == 0)
        return SDL_HapticRumbleStop(pad.haptic) == 0;
    // Simple haptic rumble has a single strength from 0 to 1, so the stronger motor wins: left
    // 16384 and right 32768 play at about 0.5.
    const float strength = static_cast<float>(std::max(left, right)) / 65535.0f;
    return SDL_HapticRumblePlay(pad.haptic, strength, kRumbleTimeoutMs) == 0;
}

Battery SdlControllers::getPadBattery(int slot)
{
    if (!validSlot(slot) || !m_slots[slot].controller)
        return Battery::Unknown;
    switch (SDL_JoystickCurrentPowerLevel(SDL_GameControllerGetJoystick(m_slots[slot].controller))) {
    case SDL_JOYSTICK_POWER_EMPTY: return Battery::Empty;
    case SDL_JOYSTICK_POWER_LOW: return Battery::Low;
    case SDL_JOYSTICK_POWER_MEDIUM: return Battery::Medium;
    case SDL_JOYSTICK_POWER_FULL: return Battery::Full;
    case SDL_JOYSTICK_POWER_WIRED: return Battery::Wired;
    default: return Battery::Unknown;
    }
}

std::string SdlControllers::getPadName(int slot)
{
    if (!validSlot(slot) || !m_slots[slot].controller)
        return std::string();
    const char* name = SDL_GameControllerName(m_slots[slot].controller);
    // SDL may have no name for a pad, and building a std::string from a null pointer is undefined.
    return name ? name : "";
}

// Rebuilds the open joystick handles along with the list, so positions from an earlier list end
// here. SDL counts opens per device, so closing a pad's joystick handle leaves the controller in
// its slot open.
std::vector<JoystickInfo> SdlControllers::listJoysticks()
{
    std::vector<JoystickInfo> list;
    if (!m_initialised)
        return list;
    closeJoysticks();
    // Numbers are stored in a byte, so the list is capped to keep them from wrapping.
    const int count = std::min(SDL_NumJoysticks(), 255);
    for (int device = 0; device < count; ++device) {
        SDL_Joystick* joystick = SDL_JoystickOpen(device);
        if (!joystick) {
            logLine(std::string("Warning: cannot open joystick ") + std::to_string(device) + ": " + SDL_GetError());
            continue;
        }
        JoystickInfo info;
        // Counts opened joysticks, not SDL's device index: if device 1 of three fails to open,
        // device 2 gets number 1. This keeps the number equal to the index in m_joysticks that
        // readJoystick uses.
        info.number = static_cast<uint8_t>(m_joysticks.size());
        const char* name = SDL_JoystickName(joystick);
        info.name = name ? name : "";
        info.buttons = static_cast<uint32_t>(std::max(SDL_JoystickNumButtons(joystick), 0));
        info.axes = static_cast<uint32_t>(std::max(SDL_JoystickNumAxes(joystick), 0));
        // Vendor in the low half, product in the high half: vendor 0x1234 with product 0x5678
        // gives 0x56781234.
        info.productId = static_cast<uint32_t>(SDL_JoystickGetVendor(joystick))
                         | (static_cast<uint32_t>(SDL_JoystickGetProduct(joystick)) << 16);
        info.gameController = SDL_IsGameController(device) == SDL_TRUE;
        m_joysticks.push_back(joystick);
        list.push_back(info);
    }
    return list;
}

bool SdlControllers::readJoystick(int position, JoystickSnapshot& out)
{
    if (position < 0 || position >= static_cast<int>(m_joysticks.size()))
        return false;
    SDL_Joystick* joystick = m_joysticks[position];
    if (!SDL_JoystickGetAttached(joystick))
        return false;
    JoystickSnapshot snapshot;
    snapshot.number = static_cast<uint8_t>(position);
    // Buttons share one 32-bit mask, and shifting by 32 or more would be undefined, so buttons
    // past the 32nd are ignored. The axes are capped in the same way to stay within the snapshot's
    // array.
    const int buttons = std::min(SDL_JoystickNumButtons(joystick), 32);
    for (int b = 0; b < buttons; ++b)
        if (SDL_JoystickGetButton(joystick, b))
            snapshot.buttons |= 1u << b;
    const int axes = std::min(SDL_JoystickNumAxes(joystick), kJoystickAxes);
    for (int a = 0; a < axes; ++a)
        snapshot.axes[a] = SDL_JoystickGetAxis(joystick, a);
    // Only the first hat is read; a joystick without one keeps the snapshot's default.
    if (SDL_JoystickNumHats(joystick) > 0)
        snapshot.hat = hatHundredths(SDL_JoystickGetHat(joystick, 0));
    out = snapshot;
    return true;
}

bool SdlControllers::pollTouch(TouchEvent& out)
{
    if (m_touches.empty())
        return false;
    out = m_touches.front();
    m_touches.pop_front();
    return true;
}

} // namespace hid
