#pragma once

// The touch screen as bindable gestures: a drag on either half of the screen (two virtual
// sticks), short taps on either half and in the centre, a two-finger tap and hold, swipes,
// touching a scene object, and a pause button in the top right corner. Every finger is a
// TouchPoint with a short history of positions, motions and frame times, which the look
// input reads as well. Lifting a second finger releases the left button of the GUI element
// under it.

#include "input/InputDevice.h"
#include "platform/input/ControllerTypes.h"

#include <position2d.h>
#include <rect.h>

#include <functional>
#include <memory>
#include <vector>

namespace irr {
struct SEvent;
namespace gui {
class IGUIElement;
}
namespace video {
class ITexture;
}
} // namespace irr
class InputManager;

struct TouchPoint
{
    static constexpr irr::s32 kHistory = 10;

    irr::s32 id = -1; // -1: free
    irr::s32 kind = 0;
    irr::s32 startX = 0, startY = 0;
    irr::s32 previousX = 0, previousY = 0;
    irr::s32 currentX = 0, currentY = 0;
    irr::s32 lastMotion[2] = {};
    irr::s32 positionHistory[kHistory][2] = {}; // newest first
    irr::s32 motionHistory[kHistory][2] = {};
    irr::f32 frameTimeHistory[kHistory] = {};
    irr::f32 duration = 0.0f;            // seconds since the touch began
    irr::f32 stillTime = 0.0f;           // seconds it stayed near its start, until it first moved away
    irr::u32 startTime = 0, endTime = 0; // milliseconds; endTime is the largest value while active
    irr::s32 state = 0;                  // 2 down this frame, 1 held, 3 lifted this frame, 0 lifted (last frame)
    bool active = false;
    bool pinched = false;
};

class TouchDevice : public InputDevice
{
public:
    enum Code : irr::s32
    {
        LEFT_SIDE_X_POS = 0,
        LEFT_SIDE_X_NEG,
        LEFT_SIDE_Y_POS,
        LEFT_SIDE_Y_NEG,
        LEFT_SIDE_TAP,
        RIGHT_SIDE_X_POS,
        RIGHT_SIDE_X_NEG,
        RIGHT_SIDE_Y_POS,
        RIGHT_SIDE_Y_NEG,
        RIGHT_SIDE_TAP,
        TWO_FINGER_TAP,
        TWO_FINGER_HOLD,
        CENTER_TAP,
        OBJECT_ID,
        AREA,
    };
    static constexpr irr::u32 kNoSwipe = 1008;

    // manager: not owned; it gives the GUI for finger lifts and the screen state for the
    // pause button.
    explicit TouchDevice(InputManager* manager = nullptr);
    ~TouchDevice() override;

    irr::f32 getValue(const InputBinding& binding) override;
    bool wasPressed(const InputBinding& binding) override;
    irr::s32 getDeviceType() override { return 2; }
    irr::core::stringw getName() override { return L"Touch"; }
    irr::core::stringw getDisplayName() override { return L"Touch"; }
    void initButtonNames() override;
    irr::s32 getButtonCount() override { return 0; }
    irr::s32 getPadCount() override { return 1; }
    bool isPadConnected(irr::s32) override { return true; }
    bool hasMultiplePads() override { return false; }
    bool supportsRumble() override { return false; }
    bool isRemappable() override { return false; }
    void drawOverlay() override;
    // code: a menu navigation code 1000 to 1003.
    bool isSwipe(irr::u32 code) const { return m_swipeCode == code; }

    void onTouchEvent(const hid::TouchEvent& event);
    // Mouse events: a left double click is noted. Never consumes an event.
    bool onEvent(const irr::SEvent& event);
    void endFrame(irr::f32 frameDelta);

    irr::s32 countActiveTouches() const;
    // Active touches that are down or held.
    irr::s32 getActiveTouchCount() const;
    TouchPoint* getActiveTouch() const { return m_primary; }
    bool wasPauseTouched() const;
    bool wasDoubleClicked() const { return m_doubleClicked; }
    bool isTwoFingerTap();
    bool isTwoFingerHold() const;
    // The active touch of the kind with the largest id that began left (right) of the screen
    // width times the fraction.
    TouchPoint* findLeftSideTouch(irr::f32 fraction, irr::s32 kind) const;
    TouchPoint* findRightSideTouch(irr::f32 fraction, irr::s32 kind) const;
    TouchPoint* findCenterTouch() const;
    bool isTap(const TouchPoint* touch) const;

    // Screen areas where touches move no virtual stick; the device owns them.
    irr::core::recti* addExclusionRect(const irr::core::recti& rect);
    void removeExclusionRect(irr::core::recti* rect);
    // The deepest visible, enabled element under the point (children first), or null.
    static irr::gui::IGUIElement* findElementAtPoint(irr::gui::IGUIElement* element, irr::core::position2di point);

    // Milliseconds for touch start and end times; unset: the engine timer's real time.
    void setClock(std::function<irr::u32()> clock) { m_clock = std::move(clock); }
    // Whether the screens show the UI (the screen manager sets it; unset: shown). The pause
    // button draws only while it answers true.
    void setUIVisibleQuery(std::function<bool()> query) { m_uiVisibleQuery = std::move(query); }
    static constexpr const char* kPauseTexture = "Content/Screens/HUD/TouchPause.dds";
    // Whether the pause button was drawn in the last drawOverlay.
    bool wasPauseButtonDrawn() const { return m_pauseDrawn; }
    // Whether the HUD has a widget under a point (unset: none).
    void setWidgetQuery(std::function<bool(irr::core::position2di)> query) { m_widgetQuery = std::move(query); }
    // Whether a ray through the point meets the object named by a binding's two ids (unset: never).
    void setObjectQuery(std::function<bool(irr::s32, irr::s32, irr::core::position2di)> query)
    {
        m_objectQuery = std::move(query);
    }

private:
    TouchPoint* takeFreeRecord();
    bool isStill(const TouchPoint& touch) const;
    bool isOverExclusion(const TouchPoint& touch) const;
    bool isPrimaryOnObject(const InputBinding& binding) const;
    irr::f32 dragValue(irr::s32 code) const;
    irr::f32 scaledDistance(const TouchPoint& touch) const;
    irr::u32 now() const;

    InputManager* m_manager; // not owned
    std::vector<std::unique_ptr<TouchPoint>> m_touches;
    std::vector<std::unique_ptr<irr::core::recti>> m_exclusionRects;
    TouchPoint* m_primary = nullptr;
    bool m_touchSeen = false;
    bool m_doubleClicked = false;
    irr::video::ITexture* m_pauseTexture = nullptr; // the driver's; loaded on first use
    bool m_pauseTextureTried = false;               // a missing file is asked for (and logged) once
    bool m_pauseDrawn = false;
    std::function<bool()> m_uiVisibleQuery;
    irr::u32 m_lastEndTime = 0;
    irr::u32 m_timeBetweenEnds = 0xffffffffu;
    irr::core::position2di m_lastEndStart;
    irr::f32 m_twoFingerTime = 0.0f, m_twoFingerTimePrevious = 0.0f;
    bool m_pinchActive = false;
    irr::s32 m_swipeAccumX = 0, m_swipeAccumY = 0;
    irr::u32 m_swipeCode = kNoSwipe;
    std::function<irr::u32()> m_clock;
    std::function<bool(irr::core::position2di)> m_widgetQuery;
    std::function<bool(irr::s32, irr::s32, irr::core::position2di)> m_objectQuery;
};
