#pragma once

// The mouse: the system cursor of the game window (shown, hidden, kept inside the window and
// recentred for mouse look) and the buttons, motion and wheel as bindable inputs. Record 0
// is the system cursor; records for separate physical mice (the raw mouse input) follow it
// as their events come. Without raw mice the system cursor stands alone as pad 0.

#include "input/InputDevice.h"

#include <position2d.h>

#include <memory>

namespace irr {
struct SEvent;
class IrrlichtDevice;
namespace gui {
class ICursorControl;
}
} // namespace irr
class InputManager;

struct MouseState
{
    static constexpr irr::s32 kButtonCount = 255;

    // Fills every field but the restore position from the cursor position (null: no cursor).
    void reset(const irr::core::position2di* cursor, irr::s32 screenWidth, irr::s32 screenHeight);

    ButtonState buttons[kButtonCount];
    // A button that went up before any tick read its press: it stays Pressed for that tick
    // and is Released after it, so a click shorter than a frame still counts once.
    bool releasePending[kButtonCount] = {};
    irr::s32 cursorX = 0, cursorY = 0;
    irr::s32 previousX = 0, previousY = 0;
    irr::f32 motionX = 0.0f, motionY = 0.0f;
    irr::f32 wheel = 0.0f;       // steps since the last end of frame
    irr::f32 wheelTarget = 0.0f; // accumulated steps times 40
    irr::f32 wheelSmoothed = 0.0f;
    irr::f32 wheelSmoothedDelta = 0.0f;
    irr::s32 restoreX = 0, restoreY = 0; // restoreX of -10 or less: nothing to restore
    irr::f32 idleTime = 100.0f;
    irr::f32 middleHoldTime = 0.0f;
    bool middleHold = false;
    bool middleHoldPrevious = false;
    bool connected = false;
};

class MouseDevice : public InputDevice
{
public:
    enum Code : irr::s32
    {
        LEFT = 1,
        RIGHT = 2,
        MIDDLE = 4,
        XBUTTON1 = 5,
        XBUTTON2 = 6,
        X_POS = 255,
        X_NEG,
        Y_POS,
        Y_NEG,
        X,
        Y,
        WHEEL,
        WHEEL_SMOOTHED,
        WHEEL_POS,
        WHEEL_NEG,
        MIDDLE_HOLD,
        CODE_COUNT
    };

    explicit MouseDevice(InputManager* manager);
    ~MouseDevice() override;

    irr::f32 getValue(const InputBinding& binding) override;
    bool wasPressed(const InputBinding& binding) override;
    bool captureBinding(InputBinding& out) override;
    irr::s32 getDeviceType() override { return 2; }
    irr::core::stringw getName() override { return L"Mouse"; }
    void initButtonNames() override;
    irr::s32 getButtonCount() override { return CODE_COUNT; }
    irr::s32 getStandardButtonIndex(irr::s32) override { return 0; }
    irr::s32 getPadCount() override;
    bool isPadConnected(irr::s32 pad) override;
    bool hasMultiplePads() override { return m_severalMice; }
    bool supportsRumble() override { return false; }
    bool isRemappable() override { return m_severalMice; }
    bool canSwitchDevice(const InputBinding&) override { return true; }
    void drawOverlay() override {}

    // Never consumes an event.
    bool onEvent(const irr::SEvent& event);
    void update(irr::f32 frameDelta);
    void endFrame();
    // Resets every record, frees the cursor and takes the device's cursor control.
    void reset(irr::IrrlichtDevice* device);
    // Another cursor control than the device's (tests count its questions), until the next
    // reset; not grabbed.
    void setCursorControl(irr::gui::ICursorControl* cursor);
    void resetMice();
    // The platform's device-change notice: separate mice are counted again.
    void onDeviceChange();
    bool isRawMouseEnabled() const { return m_rawMouseEnabled; }
    // Mice the raw input reported at its last start.
    irr::s32 getRawMouseCount() const { return m_rawMouseCount; }
    void setMouseInputActive(bool active) { m_mouseInputActive = active; }
    void setKeyboardMouseActive(bool active) { m_keyboardMouseActive = active; }
    bool isMouseInputActive() const { return m_mouseInputActive; }

    MouseState* getMouseState(irr::s32 index);
    bool isLeftButtonDown() const;
    bool wasLeftButtonPressed() const;
    bool wasLeftButtonReleased() const;
    bool isLeftButtonUp() const;
    bool isRightButtonDown() const;
    bool wasRightButtonPressed() const;
    bool isMiddleButtonDown() const;
    irr::s32 getCursorX() const { return m_states[0]->cursorX; }
    irr::s32 getCursorY() const { return m_states[0]->cursorY; }
    irr::core::position2di getCursorPosition() const { return {m_states[0]->cursorX, m_states[0]->cursorY}; }
    irr::core::position2di getPosition() const { return getCursorPosition(); }
    irr::core::position2di getPreviousPosition() const { return {m_states[0]->previousX, m_states[0]->previousY}; }
    irr::f32 getWheel() const { return m_states[0]->wheel; }
    // 0 while the window is unfocused and the game keeps updating without focus.
    irr::f32 getMotionX() const;
    irr::f32 getMotionY() const;
    irr::f32 getMotionSum() const;
    bool isMouseInUse() const;
    bool isPlayerMouse() const;
    // Raise (true) or lower (false) the count of open cursor requests, never below 0.
    void requestCursor(bool open);
    irr::s32 getCaptureRequests() const { return m_captureRequests; }
    void centerCursor();
    void setCursorPosition(irr::core::position2di position);
    void restoreCursorPosition();
    bool isCursorClipped() const { return m_cursorClipped; }

private:
    const MouseState& selectState(const InputBinding& binding) const;
    void clipCursor(bool on);
    void keepCursorInsideClip();
    void updateWheelAndHold();
    void restartRawMice();
    bool hasRawRecords() const;
    void pollRawMice();
    bool motionSuppressed() const;
    // The window has the focus (the input context says so; true when it does not ask).
    bool isWindowFocused() const;
    irr::core::dimension2du screenSize() const;
    // The system cursor's position. Each question to the window system is a round trip to the
    // X server, so it is asked once per frame and the device remembers where it puts the
    // cursor itself. Needs a cursor control.
    irr::core::position2di readCursor();
    void moveCursor(irr::core::position2di to);

    InputManager* m_manager;                             // not owned; owns this device
    irr::IrrlichtDevice* m_device = nullptr;             // the engine device, set by reset
    irr::gui::ICursorControl* m_cursorControl = nullptr; // the device's; not grabbed
    std::vector<std::unique_ptr<MouseState>> m_states;
    irr::core::position2di m_cursorAt; // the cursor's position this frame, while m_cursorKnown
    bool m_cursorKnown = false;
    bool m_frameUpdated = false;
    irr::s32 m_captureRequests = 0;
    bool m_cursorClipped = false;
    bool m_mouseInputActive = true;
    bool m_keyboardMouseActive = true;
    // Separate physical mice; without a source of such input the system cursor stands alone.
    bool m_rawMouseEnabled = false;
    irr::s32 m_rawMouseCount = 0;
    bool m_severalMice = false;
    bool m_perPlayerMice = false;
    bool m_fullscreenMode = false;
    bool m_ctrlClickActive = false;
};
