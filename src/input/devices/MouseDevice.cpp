/*
 * Turns window mouse events, the engine's cursor and raw input per mouse into button states,
 * motion and wheel values that bindings can read. The system cursor's record is fed by onEvent and
 * the cursor position, the others by raw events, and selectState decides which one a binding sees.
 * A frame has a fixed order: events come in, update places the cursor and works out the motion,
 * the queries read the result, and endFrame ages the buttons and clears the wheel. Between update
 * and endFrame onEvent takes nothing. Cursor reads share a cached position, so code that moves the
 * cursor must update or drop that cache.
 */
#include "input/devices/MouseDevice.h"

#include "core/RunState.h"
#include "core/Settings.h"
#include "input/InputActionMap.h"
#include "input/InputManager.h"
#include "input/devices/KeyboardDevice.h"
#include "platform/input/RawMice.h"

#include <ICursorControl.h>
#include <IEventReceiver.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>

#include <cmath>

namespace {

// Adjacent string literals are joined at compile time, so the argument has to be a literal.
#define MOUSE_ICON(file) "Content/Screens/Input/KeyboardMouse/Light/" file

struct MouseName
{
    const wchar_t* name;
    irr::s32 code;
    // Null for a code that gets a name but no icon.
    const char* icon;
};

const MouseName kMouseNames[] = {
    {L"MOUSE_LEFT", MouseDevice::LEFT, MOUSE_ICON("Keyboard_White_Mouse_Left.dds")},
    {L"MOUSE_MIDDLE", MouseDevice::MIDDLE, MOUSE_ICON("Keyboard_White_Mouse_Middle.dds")},
    {L"MOUSE_RIGHT", MouseDevice::RIGHT, MOUSE_ICON("Keyboard_White_Mouse_Right.dds")},
    {L"MOUSE_XBUTTON1", MouseDevice::XBUTTON1, nullptr},
    {L"MOUSE_XBUTTON2", MouseDevice::XBUTTON2, nullptr},
    {L"MOUSE_X_POS", MouseDevice::X_POS, MOUSE_ICON("Keyboard_White_Mouse_Simple.dds")},
    {L"MOUSE_X_NEG", MouseDevice::X_NEG, MOUSE_ICON("Keyboard_White_Mouse_Simple.dds")},
    {L"MOUSE_Y_POS", MouseDevice::Y_POS, MOUSE_ICON("Keyboard_White_Mouse_Simple.dds")},
    {L"MOUSE_Y_NEG", MouseDevice::Y_NEG, MOUSE_ICON("Keyboard_White_Mouse_Simple.dds")},
    {L"MOUSE_X", MouseDevice::X, MOUSE_ICON("Keyboard_White_Mouse_Simple.dds")},
    {L"MOUSE_Y", MouseDevice::Y, MOUSE_ICON("Keyboard_White_Mouse_Simple.dds")},
    {L"MOUSE_WHEEL", MouseDevice::WHEEL, MOUSE_ICON("Keyboard_White_Mouse_Middle.dds")},
    {L"MOUSE_WHEEL_SMOOTHED", MouseDevice::WHEEL_SMOOTHED, MOUSE_ICON("Keyboard_White_Mouse_Middle.dds")},
    {L"MOUSE_WHEEL_POS", MouseDevice::WHEEL_POS, MOUSE_ICON("Keyboard_White_Mouse_Middle.dds")},
    {L"MOUSE_WHEEL_NEG", MouseDevice::WHEEL_NEG, MOUSE_ICON("Keyboard_White_Mouse_Middle.dds")},
    {L"MOUSE_MIDDLE_HOLD", MouseDevice::MIDDLE_HOLD, MOUSE_ICON("Keyboard_White_Mouse_Middle.dds")},
};
#undef MOUSE_ICON

// The margin kept between a confined cursor and the window's edge outside fullscreen mode.
constexpr irr::s32 kClipMargin = 40;

// Released does not count as down here, while getValue still reads 1 for it.
bool isDown(ButtonState state) { return state == ButtonState::Held || state == ButtonState::Pressed; }

// Only a button that is Up or Released starts a new press; a further press event on one that is
// already down leads to Held. The code indexes the arrays unchecked, so callers pass codes from 0
// to kButtonCount - 1.
void pressButton(MouseState& mouse, irr::s32 code)
{
    ButtonState& state = mouse.buttons[code];
    if (mouse.releasePending[code]) {
        // Released and pressed again before any tick saw the first press: one press.
        mouse.releasePending[code] = false;
        return;
    }
    state = (state == ButtonState::Up || state == ButtonState::Released) ? ButtonState::Pressed : ButtonState::Held;
}

// A click that starts and ends between two ticks stays Pressed with the pending flag set, so
// wasPressed sees it in the next tick; endFrame then makes it Released and the following endFrame
// Up. A release without a known press leaves the button Up.
void releaseButton(MouseState& mouse, irr::s32 code)
{
    ButtonState& state = mouse.buttons[code];
    if (state == ButtonState::Pressed)
        mouse.releasePending[code] = true; // no tick has seen this press yet: keep it for the next one
    else if (state != ButtonState::Up)
        state = ButtonState::Released;
}

// Calling an empty std::function throws, so a query that was not set answers false instead.
bool ask(const std::function<bool()>& query) { return query && query(); }

// A button bound with a modifier button acts only while the modifier is down; one out of range
// is never down.
bool modifierHeld(const MouseState& state, const InputBinding& binding)
{
    const irr::s32 modifier = binding.modifierButtonIndex;
    // 0 means that the binding has no modifier, so button code 0 cannot serve as one.
    if (modifier == 0)
        return true;
    return modifier > 0 && modifier < MouseState::kButtonCount && state.buttons[modifier] != ButtonState::Up;
}

} // namespace

void MouseState::reset(const irr::core::position2di* cursor, irr::s32 screenWidth, irr::s32 screenHeight)
{
    // This lies above the limit of 5 in isMouseInUse, so after a reset the mouse counts as idle
    // until it moves.
    idleTime = 100.0f;
    middleHoldTime = 0.0f;
    middleHold = false;
    middleHoldPrevious = false;
    for (ButtonState& state : buttons)
        state = ButtonState::Up;
    for (bool& pending : releasePending)
        pending = false;
    // Without a cursor only the idle time, the middle hold and the buttons are reset; position,
    // motion, wheel and restore point keep their values.
    if (!cursor)
        return;
    // Current and previous position start out equal, so the jump to the new position is not taken
    // for motion.
    cursorX = previousX = cursor->X;
    cursorY = previousY = cursor->Y;
    motionX = motionY = 0.0f;
    wheel = wheelTarget = wheelSmoothed = wheelSmoothedDelta = 0.0f;
    // A width of 1280 gives -640, which restoreCursorPosition skips because it is not above -10.
    restoreX = -(screenWidth / 2); // counts as nothing to restore
    restoreY = screenHeight / 2;
}

MouseDevice::MouseDevice(InputManager* manager) : m_manager(manager)
{
    if (Settings* settings = Settings::getInstance())
        m_fullscreenMode = settings->getInt("Graphics_FullscreenMode") != 0;
    restartRawMice();
    auto record = std::make_unique<MouseState>();
    for (ButtonState& state : record->buttons)
        state = ButtonState::Up;
    // Record 0 must exist from here on: onEvent, update and the getters use it without a check,
    // and no method removes records.
    m_states.push_back(std::move(record));
}

MouseDevice::~MouseDevice()
{
    hid::stopRawMice();
    m_rawMouseCount = 0;
    if (m_cursorClipped)
        clipCursor(false);
}

// Stops the raw input before starting it again, so that the count comes from a fresh start. The
// records stay as they are; callers that want them cleared call resetMice afterwards.
void MouseDevice::restartRawMice()
{
    hid::stopRawMice();
    const int count = hid::startRawMice();
    // Raw input exists when a back end works here, even before its first mouse arrives.
    m_rawMouseEnabled = count >= 0;
    // A start result of -1 turns raw input off, 0 leaves it on with no mouse yet, and 2 leaves it
    // on with two.
    m_rawMouseCount = count > 0 ? count : 0;
}

// Drains the queue of raw events into the records from 1 on, then checks whether the number of
// mice has changed. Motion is cleared first, so afterwards it holds the travel of this call alone.
void MouseDevice::pollRawMice()
{
    const irr::core::dimension2du size = screenSize();
    for (const std::unique_ptr<MouseState>& record : m_states)
        record->motionX = record->motionY = 0.0f;
    hid::RawMouseEvent event;
    while (hid::pollRawMouseEvent(&event)) {
        // An event for a device beyond the count of the last start is dropped, which also bounds
        // the number of records.
        if (event.device < 0 || event.device >= m_rawMouseCount)
            continue;
        // Device 0 goes to record 1, because record 0 belongs to the system cursor.
        const std::size_t index = static_cast<std::size_t>(event.device) + 1;
        // Records are created up to the one needed: if device 2 reports first, records 1 to 3
        // appear, and the first two stay unconnected until their own mice move.
        while (m_states.size() <= index) {
            auto record = std::make_unique<MouseState>();
            const irr::core::position2di cursor = m_cursorControl ? readCursor() : irr::core::position2di();
            record->reset(m_cursorControl ? &cursor : nullptr, static_cast<irr::s32>(size.Width),
                          static_cast<irr::s32>(size.Height));
            m_states.push_back(std::move(record));
        }
        MouseState& state = *m_states[index];
        switch (event.type) {
        case hid::RAW_MOUSE_RELATIVE:
            // Only relative motion marks a mouse as connected; a button or wheel event does not.
            state.connected = true;
            if (event.item == 0) {
                state.cursorX += event.value;
                state.motionX += static_cast<irr::f32>(event.value);
            } else if (event.item == 1) {
                state.cursorY += event.value;
                state.motionY += static_cast<irr::f32>(event.value);
            }
            break;
        case hid::RAW_MOUSE_BUTTON: {
            // Raw buttons 0, 1 and 2 are left, right and middle, a different order from the
            // numeric codes 1, 2 and 4.
            static const irr::s32 codes[3] = {LEFT, RIGHT, MIDDLE};
            if (event.item < 0 || event.item > 2)
                break;
            if (event.value == 1)
                pressButton(state, codes[event.item]);
            else if (event.value == 0)
                releaseButton(state, codes[event.item]);
            break;
        }
        case hid::RAW_MOUSE_SCROLL: state.wheel += static_cast<irr::f32>(event.value); break;
        case hid::RAW_MOUSE_DISCONNECT: state.connected = false; break;
        default: break; // absolute motion is the system cursor's business
        }
        const irr::s32 width = static_cast<irr::s32>(size.Width), height = static_cast<irr::s32>(size.Height);
        // Only the position is held to the window, from 0 up to and including its size. The motion
        // keeps its full value, so a mouse pushed against an edge still reports travel.
        state.cursorX = state.cursorX < 0 ? 0 : (state.cursorX > width ? width : state.cursorX);
        state.cursorY = state.cursorY < 0 ? 0 : (state.cursorY > height ? height : state.cursorY);
    }
    if (m_rawMouseEnabled) {
        const int count = hid::countRawMice();
        // A negative count leaves everything alone. A changed one restarts the input and resets
        // all records, which also discards the events just read.
        if (count >= 0 && count != m_rawMouseCount) {
            restartRawMice();
            resetMice();
        }
    }
}

// Restarts even if the count is unchanged, so one mouse swapped for another is picked up; the
// check in pollRawMice sees only a different count.
void MouseDevice::onDeviceChange()
{
    restartRawMice();
    resetMice();
}

void MouseDevice::initButtonNames()
{
    for (const MouseName& entry : kMouseNames) {
        addButtonName(entry.name, entry.code);
        if (entry.icon)
            setButtonIcon(entry.code, entry.icon);
    }
    InputDevice::initButtonNames();
}

// The enabled flag alone is not enough, since the records beyond the first appear only when a raw
// event arrives.
bool MouseDevice::hasRawRecords() const { return m_rawMouseEnabled && m_states.size() > 1; }

irr::s32 MouseDevice::getPadCount() { return hasRawRecords() ? static_cast<irr::s32>(m_states.size()) - 1 : 1; }

bool MouseDevice::isPadConnected(irr::s32 pad)
{
    // Until a raw mouse has reported, the system cursor is the one mouse.
    if (!hasRawRecords())
        return pad == 0;
    // Pads are numbered one below their records: with three records, pads 0 and 1 are valid and
    // read records 1 and 2.
    if (pad < 0 || pad >= static_cast<irr::s32>(m_states.size()) - 1)
        return false;
    return m_states[pad + 1]->connected;
}

// The device index matters only while each player has a mouse of their own; otherwise every
// binding reads the system cursor's record. An index without a record falls back to record 0 too,
// so the result is always a valid reference.
const MouseState& MouseDevice::selectState(const InputBinding& binding) const
{
    const irr::s32 index = m_perPlayerMice ? binding.deviceIndex + 1 : 0;
    if (index < 0 || index >= static_cast<irr::s32>(m_states.size()))
        return *m_states[0];
    return *m_states[index];
}

// Codes below kButtonCount (255) are buttons and the special codes start at exactly 255, so the
// two ranges meet without overlap.
irr::f32 MouseDevice::getValue(const InputBinding& binding)
{
    const MouseState& state = selectState(binding);
    const irr::s32 code = binding.buttonIndex;
    if (code >= 0 && code < MouseState::kButtonCount) {
        if (!modifierHeld(state, binding))
            return 0.0f;
        // Anything but Up reads as 1, so the value stays 1 through the frame of the release.
        return state.buttons[code] != ButtonState::Up ? 1.0f : 0.0f;
    }
    switch (code) {
    // With motionX at -12, X_NEG gives 12, X_POS gives 0 and X gives -12; the y axis and the wheel
    // halves work the same way.
    case X_POS: return state.motionX > 0.0f ? state.motionX : 0.0f;
    case X_NEG: return state.motionX < 0.0f ? -state.motionX : 0.0f;
    case Y_POS: return state.motionY > 0.0f ? state.motionY : 0.0f;
    case Y_NEG: return state.motionY < 0.0f ? -state.motionY : 0.0f;
    case X: return state.motionX;
    case Y: return state.motionY;
    case WHEEL: return state.wheel;
    case WHEEL_SMOOTHED: return state.wheelSmoothedDelta;
    case WHEEL_POS: return state.wheel > 0.0f ? state.wheel : 0.0f;
    case WHEEL_NEG: return state.wheel < 0.0f ? -state.wheel : 0.0f;
    // Reads 1 only in the frame in which the hold is first reached, not for as long as it lasts.
    case MIDDLE_HOLD: return (state.middleHold && !state.middleHoldPrevious) ? 1.0f : 0.0f;
    default: return 0.0f;
    }
}

// Buttons count in the frame of their press, the wheel halves in each frame with wheel steps.
// Motion and the whole wheel axes never count as a press.
bool MouseDevice::wasPressed(const InputBinding& binding)
{
    const MouseState& state = selectState(binding);
    const irr::s32 code = binding.buttonIndex;
    if (code >= 0 && code < MouseState::kButtonCount) {
        if (!modifierHeld(state, binding))
            return false;
        return state.buttons[code] == ButtonState::Pressed;
    }
    switch (code) {
    case WHEEL_POS: return state.wheel > 0.0f;
    case WHEEL_NEG: return state.wheel < 0.0f;
    case MIDDLE_HOLD: return state.middleHold && !state.middleHoldPrevious;
    default: return false;
    }
}

// Finds the input the user is operating now. The first active button, wheel half or middle hold is
// returned at once, while motion is only remembered and used if nothing else is active, so a click
// made with a moving hand binds the click. When nothing qualifies, out is left unchanged.
bool MouseDevice::captureBinding(InputBinding& out)
{
    if (getPadCount() <= 0)
        return false;
    bool haveMotion = false;
    InputBinding motion;
    irr::f32 largest = 0.0f;
    for (irr::s32 code = 0; code < CODE_COUNT; ++code) {
        InputBinding binding(this, 0, code);
        if (code >= X_POS && code <= Y_NEG) {
            const irr::f32 value = std::fabs(getValue(binding));
            // The strongest direction wins, and only above 4: motion of 6 to the right and 9
            // upwards first records X_POS, then replaces it with the upward half.
            if (value > largest) {
                largest = value;
                if (value > 4.0f) {
                    // Screen y grows downwards: moving up is captured as the positive half.
                    if (code == Y_POS)
                        binding.buttonIndex = Y_NEG;
                    else if (code == Y_NEG)
                        binding.buttonIndex = Y_POS;
                    motion = binding;
                    haveMotion = true;
                }
            }
            continue;
        }
        // The whole axes would duplicate the halves, so a capture yields a single direction.
        if (code >= X && code <= WHEEL_SMOOTHED)
            continue;
        if (getValue(binding) != 0.0f) {
            out = binding;
            return true;
        }
    }
    if (haveMotion)
        out = motion;
    return haveMotion;
}

bool MouseDevice::onEvent(const irr::SEvent& event)
{
    // Once update has run, mouse events are ignored until endFrame, so the states stay the same
    // for all readers of the frame.
    if (event.EventType != irr::EET_MOUSE_INPUT_EVENT || m_frameUpdated)
        return false;
    MouseState& state = *m_states[0];
    const irr::EMOUSE_INPUT_EVENT kind = event.MouseInput.Event;
    if (kind == irr::EMIE_MOUSE_MOVED)
        state.idleTime = 0.0f;
    else if (kind == irr::EMIE_MOUSE_WHEEL)
        state.wheel += event.MouseInput.Wheel;

    bool ctrlClick = false;
    if (kind == irr::EMIE_LMOUSE_PRESSED_DOWN) {
        Settings* settings = Settings::getInstance();
        KeyboardDevice* keyboard = m_manager ? m_manager->getKeyboard() : nullptr;
        if (settings && keyboard && settings->getBool("Keyboard_CtrlClickRightClick")
            && (keyboard->isKeyDown(17) || keyboard->isKeyDown(162) || keyboard->isKeyDown(163))) {
            ctrlClick = true;
            // Remembered until the button goes up, so the release ends the right press even if
            // Ctrl was let go first.
            m_ctrlClickActive = true;
        }
    }

    switch (kind) {
    case irr::EMIE_LMOUSE_PRESSED_DOWN: pressButton(state, ctrlClick ? RIGHT : LEFT); break;
    case irr::EMIE_LMOUSE_LEFT_UP:
        if (m_ctrlClickActive) {
            // The release that ends a Ctrl click ends the right press it started.
            releaseButton(state, RIGHT);
            m_ctrlClickActive = false;
        } else {
            releaseButton(state, LEFT);
        }
        break;
    case irr::EMIE_MMOUSE_PRESSED_DOWN: pressButton(state, MIDDLE); break;
    case irr::EMIE_MMOUSE_LEFT_UP: releaseButton(state, MIDDLE); break;
    case irr::EMIE_RMOUSE_PRESSED_DOWN: pressButton(state, RIGHT); break;
    case irr::EMIE_RMOUSE_LEFT_UP: releaseButton(state, RIGHT); break;
    default: break;
    }

    // The extra buttons have no events of their own; they follow the state bits of every
    // mouse event.
    const irr::u32 bits = event.MouseInput.ButtonStates;
    // Ties each state bit to the button code that follows it.
    const struct
    {
        irr::u32 mask;
        irr::s32 code;
    } extras[] = {{irr::EMBSM_EXTRA1, XBUTTON1}, {irr::EMBSM_EXTRA2, XBUTTON2}};
    for (const auto& extra : extras) {
        ButtonState& button = state.buttons[extra.code];
        bool& pending = state.releasePending[extra.code];
        if ((bits & extra.mask) != 0) {
            // The bit stays set in every event while the button is down, so only Up may start a
            // press; otherwise each mouse move would press it again.
            if (button == ButtonState::Up)
                button = ButtonState::Pressed;
            pending = false;
        } else if (button == ButtonState::Held) {
            button = ButtonState::Released;
        } else if (button == ButtonState::Pressed) {
            pending = true;
        }
    }
    return false;
}

// Returns 0 by 0 without a device or driver; callers that divide by the size or build a rectangle
// from it have to check for that.
irr::core::dimension2du MouseDevice::screenSize() const
{
    if (m_device && m_device->getVideoDriver())
        return m_device->getVideoDriver()->getScreenSize();
    return irr::core::dimension2du(0, 0);
}

// Works in stages: read the cursor, decide whether to hide and confine it, apply both, then
// recentre or follow it and derive the motion, and last advance the wheel and the middle hold.
// Without a cursor control none of these stages run.
void MouseDevice::update(irr::f32 frameDelta)
{
    // Set before the early return, so onEvent waits for endFrame even when there is no cursor
    // control.
    m_frameUpdated = true;
    m_cursorKnown = false;
    if (!m_cursorControl)
        return;
    // Taken before anything below moves the cursor, so it shows where the player has brought it.
    const irr::core::position2di start = readCursor();
    if (m_rawMouseEnabled)
        pollRawMice();

    const irr::core::dimension2du size = screenSize();
    const irr::s32 width = static_cast<irr::s32>(size.Width);
    const irr::s32 height = static_cast<irr::s32>(size.Height);
    // A window without size has no middle to hold the cursor in.
    const irr::core::position2df relative =
        width > 0 && height > 0 ? irr::core::position2df(static_cast<irr::f32>(start.X) / static_cast<irr::f32>(width),
                                                         static_cast<irr::f32>(start.Y) / static_cast<irr::f32>(height))
                                : irr::core::position2df(0.5f, 0.5f);
    MouseState& state = *m_states[0];
    state.idleTime += frameDelta;

    const bool focused = isWindowFocused();
    const InputContextQueries* queries = m_manager ? &m_manager->getContextQueries() : nullptr;
    // Without screens (no query) nothing blocks, and the cursor is never confined.
    const bool screens = queries && queries->isScreenBlockingGame;
    const bool blocked = screens && queries->isScreenBlockingGame();
    const bool running = runState().runtimeActive;
    const bool inUse = isMouseInUse();

    // These are starting values; the conditions below override them in turn and the later one
    // wins. An unfocused window therefore undoes what a capture request has just asked for.
    bool hide = !inUse || (running && !blocked && focused);
    bool clip = running && !blocked && focused && !m_perPlayerMice;
    if (blocked && inUse && isPlayerMouse())
        hide = false;
    if (queries && ask(queries->levelKeepsCursor)) {
        hide = false;
        clip = false;
    }
    // An open capture request hides and confines the cursor even where the level would keep it
    // visible, unless the game is blocked or a menu covers it.
    if (m_captureRequests > 0 && running && !(queries && ask(queries->isGameBlocked))
        && !(queries && ask(queries->isMenuCoveringGame))) {
        hide = true;
        clip = true;
    }
    if (runState().updateOnFocusLost && !focused) {
        hide = false;
        clip = false;
    }
    InputActionMap* map = m_manager ? m_manager->getActionMap(0, 0) : nullptr;
    InputDevice* current = map ? map->getCurrentDevice() : nullptr;
    // Comes last, so the cursor is hidden whenever the map's current device is neither the mouse
    // nor its paired device, whatever was decided above. Confinement is not affected.
    if (current != this && current != getPairedDevice())
        hide = true;

    if (running && clip && !m_cursorClipped && screens && !blocked && focused)
        clipCursor(true);
    // In fullscreen mode this never frees the cursor; there it stays confined until reset or the
    // destructor.
    if (m_cursorClipped && !m_fullscreenMode && (!running || blocked || !focused || !clip))
        clipCursor(false);

    // Runs only when the visibility changes. The position is saved on hiding and put back on
    // showing, so the pointer returns to where the player last saw it.
    if (hide && m_cursorControl->isVisible()) {
        const irr::core::position2di position = readCursor();
        state.restoreX = position.X;
        state.restoreY = position.Y;
        m_cursorControl->setVisible(false);
    } else if (!hide && !m_cursorControl->isVisible()) {
        m_cursorControl->setVisible(true);
        restoreCursorPosition();
    }

    // The cursor may drift within the middle fifth of the window before it is recentred: at a
    // width of 1280 that is x from 512 to 768. This saves moving it every frame.
    const bool outsideMiddle = relative.X < 0.4f || relative.X > 0.6f || relative.Y < 0.4f || relative.Y > 0.6f;
    if (clip && hide && focused && m_mouseInputActive && outsideMiddle) {
        const irr::core::position2di before = readCursor();
        const irr::core::position2di middle(width / 2, height / 2);
        moveCursor(middle);
        // The previous position is shifted by the same jump as the cursor, so recentring does not
        // show up as motion. At a width of 1280, with cursorX 640 and the cursor now at 800,
        // previousX becomes 640 + (640 - 800) = 480, and the motion is 640 - 480 = 160, the real
        // travel.
        state.previousX = state.cursorX + (middle.X - before.X);
        state.previousY = state.cursorY + (middle.Y - before.Y);
        state.cursorX = middle.X;
        state.cursorY = middle.Y;
    } else {
        state.previousX = state.cursorX;
        state.previousY = state.cursorY;
        // Has to come before the read below, so that the stored position, and the motion taken
        // from it, is the one inside the rectangle.
        if (m_cursorClipped)
            keepCursorInsideClip();
        const irr::core::position2di position = readCursor();
        state.cursorX = position.X;
        state.cursorY = position.Y;
    }
    state.motionX = static_cast<irr::f32>(state.cursorX - state.previousX);
    state.motionY = static_cast<irr::f32>(state.cursorY - state.previousY);

    // Once raw records exist, the sum of their motions replaces the cursor's own, so window edges
    // no longer limit it. Two mice moving by 3 and -1 give 2.
    if (m_states.size() > 1) {
        irr::f32 sumX = 0.0f, sumY = 0.0f;
        for (std::size_t i = 1; i < m_states.size(); ++i) {
            sumX += m_states[i]->motionX;
            sumY += m_states[i]->motionY;
        }
        state.motionX = sumX;
        state.motionY = sumY;
    }
    updateWheelAndHold();
}

void MouseDevice::clipCursor(bool on)
{
    // The engine's cursor control cannot confine the system cursor; a confined cursor is
    // kept inside the rectangle at every tick instead (and recentred while hidden).
    m_cursorClipped = on;
}

void MouseDevice::keepCursorInsideClip()
{
    const irr::core::dimension2du size = screenSize();
    // In an 800 by 600 window the margin keeps x within 40 to 760 and y within 40 to 560; in
    // fullscreen mode the whole screen is open.
    const irr::s32 margin = m_fullscreenMode ? 0 : kClipMargin;
    irr::s32 left = margin, top = margin;
    irr::s32 right = static_cast<irr::s32>(size.Width) - margin, bottom = static_cast<irr::s32>(size.Height) - margin;
    if (right <= left || bottom <= top)
        return; // a window smaller than its margins has no inside to keep to
    const irr::core::position2di position = readCursor();
    irr::core::position2di inside = position;
    inside.X = inside.X < left ? left : (inside.X > right ? right : inside.X);
    inside.Y = inside.Y < top ? top : (inside.Y > bottom ? bottom : inside.Y);
    // The cursor is moved only if it was outside, which spares a call to the window system in the
    // usual case.
    if (inside != position)
        moveCursor(inside);
}

// Has to run before endFrame, which clears the wheel steps it consumes.
void MouseDevice::updateWheelAndHold()
{
    for (const std::unique_ptr<MouseState>& record : m_states) {
        MouseState& state = *record;
        state.wheelSmoothedDelta = 0.0f;
        state.wheelTarget += state.wheel * 40.0f;
        const irr::f32 gap = state.wheelTarget - state.wheelSmoothed;
        if (std::fabs(gap) > 0.1f) {
            // The delta is the whole remaining gap, while the smoothed value covers only 40
            // percent of it. One step sets the target to 40 and gives 40 in the first frame, then
            // 24, then 14.4, until the gap is 0.1 or less.
            state.wheelSmoothedDelta = gap;
            state.wheelSmoothed += gap * 0.4f;
        }
        // Saved before the hold is updated, so the two differ for just one update when the hold
        // begins.
        state.middleHoldPrevious = state.middleHold;
        // Pressed does not count yet: the time starts after endFrame has turned the press into
        // Held.
        if (state.buttons[MIDDLE] == ButtonState::Held) {
            // The hold is measured in physics steps, so that it takes one second of play.
            state.middleHoldTime += globalPhysicsStep;
            state.middleHold = state.middleHoldTime > 1.0f;
        } else {
            state.middleHold = false;
            state.middleHoldTime = 0.0f;
        }
    }
}

// Ends the frame: onEvent takes events again, the cached cursor position is dropped, and each
// button moves on by one state, so Pressed and Released last one frame each.
void MouseDevice::endFrame()
{
    m_frameUpdated = false;
    m_cursorKnown = false;
    m_severalMice = m_rawMouseEnabled && getConnectedPadCount() > 1;
    // Players get separate mice only if more than one is connected and more than one action map
    // exists. It builds on the flag above, and both change only here, so selectState is consistent
    // within a frame.
    m_perPlayerMice = m_severalMice && m_manager && m_manager->getTotalMapCount() > 1;
    for (const std::unique_ptr<MouseState>& record : m_states) {
        for (irr::s32 code = 0; code < MouseState::kButtonCount; ++code) {
            ButtonState& button = record->buttons[code];
            // A short click goes to Released instead of Held, so its release is also visible for
            // one frame.
            if (button == ButtonState::Pressed)
                button = record->releasePending[code] ? ButtonState::Released : ButtonState::Held;
            else if (button == ButtonState::Released)
                button = ButtonState::Up;
            record->releasePending[code] = false;
        }
        record->wheel = 0.0f;
    }
}

// Puts every record on the current cursor position, or resets only part of it when there is no
// cursor control. It also switches mouse input back on, overriding an earlier
// setMouseInputActive(false).
void MouseDevice::resetMice()
{
    const irr::core::dimension2du size = screenSize();
    const irr::core::position2di cursor = m_cursorControl ? readCursor() : irr::core::position2di();
    for (const std::unique_ptr<MouseState>& record : m_states)
        record->reset(m_cursorControl ? &cursor : nullptr, static_cast<irr::s32>(size.Width),
                      static_cast<irr::s32>(size.Height));
    m_mouseInputActive = true;
}

void MouseDevice::reset(irr::IrrlichtDevice* engineDevice)
{
    // Null keeps the device from the last call, so a reset can be repeated without naming it
    // again.
    if (engineDevice)
        m_device = engineDevice;
    m_cursorControl = m_device ? m_device->getCursorControl() : nullptr;
    // The cached position may come from another cursor control, and resetMice reads the cursor
    // next.
    m_cursorKnown = false;
    resetMice();
    clipCursor(false);
}

// An index out of range gives record 0, so the result is never null. The device owns the record;
// the pointer survives the list growing, because each record is allocated on its own.
MouseState* MouseDevice::getMouseState(irr::s32 index)
{
    if (index < 0 || index >= static_cast<irr::s32>(m_states.size()))
        return m_states[0].get();
    return m_states[index].get();
}

bool MouseDevice::isLeftButtonDown() const { return isDown(m_states[0]->buttons[LEFT]); }
bool MouseDevice::wasLeftButtonPressed() const { return m_states[0]->buttons[LEFT] == ButtonState::Pressed; }
bool MouseDevice::wasLeftButtonReleased() const { return m_states[0]->buttons[LEFT] == ButtonState::Released; }
// The frame of the release already counts as up, which matches isDown.
bool MouseDevice::isLeftButtonUp() const
{
    const ButtonState state = m_states[0]->buttons[LEFT];
    return state == ButtonState::Up || state == ButtonState::Released;
}
bool MouseDevice::isRightButtonDown() const { return isDown(m_states[0]->buttons[RIGHT]); }
bool MouseDevice::wasRightButtonPressed() const { return m_states[0]->buttons[RIGHT] == ButtonState::Pressed; }
bool MouseDevice::isMiddleButtonDown() const { return isDown(m_states[0]->buttons[MIDDLE]); }

// Applies only when the game keeps updating without focus, so that mouse movement over other
// windows does not steer it.
bool MouseDevice::motionSuppressed() const { return runState().updateOnFocusLost && !isWindowFocused(); }

// Without a device there is no window and the answer is false; with one, a missing manager or
// query counts as focused.
bool MouseDevice::isWindowFocused() const
{
    if (!m_device)
        return false;
    const InputContextQueries* queries = m_manager ? &m_manager->getContextQueries() : nullptr;
    return !queries || !queries->isWindowFocused || queries->isWindowFocused();
}
irr::f32 MouseDevice::getMotionX() const { return motionSuppressed() ? 0.0f : m_states[0]->motionX; }
irr::f32 MouseDevice::getMotionY() const { return motionSuppressed() ? 0.0f : m_states[0]->motionY; }
// The wheel is added even while motion is suppressed.
irr::f32 MouseDevice::getMotionSum() const { return getMotionX() + getMotionY() + m_states[0]->wheel; }

// Idle time grows with each update and returns to 0 on a move event, so without the keyboard and
// mouse flag the mouse counts as in use until 5 units of frame time have passed without a move.
bool MouseDevice::isMouseInUse() const { return m_keyboardMouseActive || m_states[0]->idleTime < 5.0f; }

bool MouseDevice::isPlayerMouse() const
{
    InputActionMap* map = m_manager ? m_manager->getActionMap(0, 0) : nullptr;
    if (!map)
        return false;
    InputDevice* current = map->getCurrentDevice();
    // The null check keeps a map without a current device from matching a paired device that is
    // null as well.
    return current == this || (current && current == const_cast<MouseDevice*>(this)->getPairedDevice());
}

// Requests are counted, so several users can hold the cursor at once and it is let go when the
// last one closes. Every true needs its own false.
void MouseDevice::requestCursor(bool open)
{
    if (open)
        ++m_captureRequests;
    else if (m_captureRequests > 0)
        --m_captureRequests;
}

void MouseDevice::setCursorControl(irr::gui::ICursorControl* cursor)
{
    // Null is accepted: update then returns early, and centring and restoring do nothing.
    m_cursorControl = cursor;
    m_cursorKnown = false;
}

// Uses the control without a check, so callers test it first.
irr::core::position2di MouseDevice::readCursor()
{
    if (!m_cursorKnown) {
        m_cursorAt = m_cursorControl->getPosition();
        m_cursorKnown = true;
    }
    return m_cursorAt;
}

// Records the requested position as the current one without asking back, so later reads in the
// frame agree with the move.
void MouseDevice::moveCursor(irr::core::position2di to)
{
    m_cursorControl->setPosition(to);
    m_cursorAt = to;
    m_cursorKnown = true;
}

void MouseDevice::centerCursor()
{
    if (!m_cursorControl)
        return;
    // The window's own middle, which the driver's screen size need not know: asked again.
    m_cursorControl->setPosition(0.5f, 0.5f);
    // The resulting pixel position is not known here, so the next read has to ask for it.
    m_cursorKnown = false;
}

// Only stores the point. The cursor goes there when restoreCursorPosition next runs, for example
// when update shows it again.
void MouseDevice::setCursorPosition(irr::core::position2di position)
{
    m_states[0]->restoreX = position.X;
    m_states[0]->restoreY = position.Y;
}

void MouseDevice::restoreCursorPosition()
{
    MouseState& state = *m_states[0];
    if (!m_cursorControl || state.restoreX <= -10)
        return;
    moveCursor(irr::core::position2di(state.restoreX, state.restoreY));
    // Marks the point as used, so a second call does nothing until a new position is stored.
    state.restoreX = -100;
}
