/*
 * Turns raw finger events into per-frame gestures that bindings can query. onTouchEvent writes
 * positions and states into pooled records, the queries read them, and endFrame then ages the
 * active records and derives swipes and two-finger timing. That order matters: a fresh press shows
 * as such only until the next endFrame, while a lifted finger stays active for one more frame so
 * that taps can be recognised. The primary touch, the two-finger timers and the swipe sums are
 * shared by these steps. drawOverlay stands apart and draws the pause button.
 */
#include "input/devices/TouchDevice.h"

#include "core/RunState.h"
#include "core/log/Log.h"
#include "core/util/ScreenUtils.h"
#include "input/InputActionMap.h"
#include "input/InputManager.h"
#include "input/devices/JoystickDevice.h"

#include <IEventReceiver.h>
#include <IGUIElement.h>
#include <IGUIEnvironment.h>
#include <ITimer.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>

#include <cmath>
#include <limits>

namespace {

// Compared with a distance already multiplied by the UI scale, so at scale 0.5 a finger may stray
// just under 60 raw pixels and still count as still.
constexpr irr::f32 kStillPixels = 30.0f;
constexpr irr::f32 kTapSeconds = 0.2f;
constexpr irr::f32 kTwoFingerSeconds = 0.35f;
// Stick units per raw pixel: 50 pixels of drag give 1.0, and nothing here caps a longer drag, so
// 100 pixels give 2.0.
constexpr irr::f32 kDragScale = 0.02f;
constexpr irr::s32 kSwipePixels = 200;
constexpr irr::s32 kPinchMotion = 20;

irr::f32 screenScale() { return runState().uiScale; }

// An unset query counts as false, so a condition nobody supplied does not hide the pause button.
bool ask(const std::function<bool()>& query) { return query && query(); }

} // namespace

TouchDevice::TouchDevice(InputManager* manager) : m_manager(manager)
{
    // The records are held by pointer so that m_primary and the pointers handed out by the find
    // methods stay valid when the pool grows and the vector reallocates.
    for (int i = 0; i < 10; ++i)
        m_touches.push_back(std::make_unique<TouchPoint>());
}

TouchDevice::~TouchDevice() = default;

void TouchDevice::initButtonNames()
{
    static const wchar_t* const names[] = {
        L"TOUCH_LEFT_SIDE_X_POS",  L"TOUCH_LEFT_SIDE_X_NEG",  L"TOUCH_LEFT_SIDE_Y_POS",
        L"TOUCH_LEFT_SIDE_Y_NEG",  L"TOUCH_LEFT_SIDE_TAP",    L"TOUCH_RIGHT_SIDE_X_POS",
        L"TOUCH_RIGHT_SIDE_X_NEG", L"TOUCH_RIGHT_SIDE_Y_POS", L"TOUCH_RIGHT_SIDE_Y_NEG",
        L"TOUCH_RIGHT_SIDE_TAP",   L"TOUCH_TWO_FINGER_TAP",   L"TOUCH_TWO_FINGER_HOLD",
        L"TOUCH_CENTER_TAP",       L"TOUCH_OBJECT_ID",        L"TOUCH_AREA",
    };
    // The array index becomes the button code, so the names must keep the order of the Code enum:
    // index 4 belongs to LEFT_SIDE_TAP.
    for (irr::s32 code = 0; code < static_cast<irr::s32>(sizeof(names) / sizeof(names[0])); ++code)
        addButtonName(names[code], code);
    InputDevice::initButtonNames();
}

irr::u32 TouchDevice::now() const
{
    if (m_clock)
        return m_clock();
    return runState().engineTimer ? runState().engineTimer->getRealTime() : 0;
}

TouchPoint* TouchDevice::takeFreeRecord()
{
    // The record that has been free longest is reused; the pool grows only as fingers add up.
    TouchPoint* free = nullptr;
    for (const auto& touch : m_touches)
        if (!touch->active && (!free || touch->endTime < free->endTime))
            free = touch.get();
    return free ? free : m_touches.emplace_back(std::make_unique<TouchPoint>()).get();
}

void TouchDevice::onTouchEvent(const hid::TouchEvent& event)
{
    m_touchSeen = true;
    TouchPoint* touch = nullptr;
    for (const auto& candidate : m_touches)
        if (candidate->active && candidate->id == event.id && (!touch || candidate->startTime < touch->startTime))
            touch = candidate.get();
    if (!touch) {
        touch = takeFreeRecord();
        *touch = TouchPoint();
        touch->id = event.id;
        touch->kind = event.kind;
        touch->active = true;
        touch->startX = touch->previousX = touch->currentX = event.x;
        touch->startY = touch->previousY = touch->currentY = event.y;
        touch->startTime = now();
        touch->endTime = std::numeric_limits<irr::u32>::max();
        touch->state = 0;
    }
    if (!m_primary)
        m_primary = touch;
    if (event.flags & hid::TOUCH_DOWN)
        touch->state = 2;
    else if (event.flags & hid::TOUCH_UP)
        touch->state = 3;

    if ((event.flags & hid::TOUCH_UP) && touch != m_primary && !(event.flags & hid::TOUCH_DOWN)) {
        // A second finger lifted acts as a click release on what lies under it.
        irr::IrrlichtDevice* device = m_manager ? m_manager->getDevice() : nullptr;
        irr::gui::IGUIEnvironment* gui = device ? device->getGUIEnvironment() : nullptr;
        irr::gui::IGUIElement* target =
            gui ? findElementAtPoint(gui->getRootGUIElement(), irr::core::position2di(event.x, event.y)) : nullptr;
        if (target) {
            irr::SEvent release{};
            release.EventType = irr::EET_MOUSE_INPUT_EVENT;
            release.MouseInput.Event = irr::EMIE_LMOUSE_LEFT_UP;
            release.MouseInput.X = event.x;
            release.MouseInput.Y = event.y;
            target->OnEvent(release);
        }
    }

    touch->previousX = touch->currentX;
    touch->previousY = touch->currentY;
    touch->currentX = event.x;
    touch->currentY = event.y;
    // Until the first endFrame has added time, the start follows the finger, so movement within
    // the first frame counts neither as drag nor as motion. A press at x 100 followed by 104 in
    // the same frame starts at 104.
    if (touch->duration == 0.0f) {
        touch->startX = touch->previousX = touch->currentX;
        touch->startY = touch->previousY = touch->currentY;
    }
}

bool TouchDevice::onEvent(const irr::SEvent& event)
{
    if (event.EventType == irr::EET_MOUSE_INPUT_EVENT && event.MouseInput.Event == irr::EMIE_LMOUSE_DOUBLE_CLICK)
        m_doubleClicked = true;
    return false;
}

// Straight-line distance from the start to the present position, not the length of the path: a
// finger that circles back to its start is near again.
irr::f32 TouchDevice::scaledDistance(const TouchPoint& touch) const
{
    const irr::f32 dx = static_cast<irr::f32>(touch.currentX - touch.startX);
    const irr::f32 dy = static_cast<irr::f32>(touch.currentY - touch.startY);
    return std::sqrt(dx * dx + dy * dy) * screenScale();
}

bool TouchDevice::isStill(const TouchPoint& touch) const { return scaledDistance(touch) < kStillPixels; }

void TouchDevice::endFrame(irr::f32 frameDelta)
{
    for (const auto& record : m_touches) {
        TouchPoint& touch = *record;
        if (!touch.active)
            continue;
        // A lifted touch needs two calls to go: the first turns 3 into 0 and leaves it active,
        // which is the one frame isTap accepts, and the second frees it.
        if (touch.state == 2) {
            touch.state = 1;
        } else if (touch.state == 3) {
            touch.state = 0;
        } else if (touch.state == 0) {
            touch.active = false;
            touch.id = -1;
            touch.endTime = now();
            m_timeBetweenEnds = touch.endTime - m_lastEndTime;
            m_lastEndTime = touch.endTime;
            m_lastEndStart.set(touch.startX, touch.startY);
            // Any freed touch clears the primary, since a kept pointer could refer to a record
            // about to be reused; the next touch event sets a new one.
            m_primary = nullptr;
        }
        for (irr::s32 i = TouchPoint::kHistory - 1; i > 0; --i) {
            touch.positionHistory[i][0] = touch.positionHistory[i - 1][0];
            touch.positionHistory[i][1] = touch.positionHistory[i - 1][1];
            touch.motionHistory[i][0] = touch.motionHistory[i - 1][0];
            touch.motionHistory[i][1] = touch.motionHistory[i - 1][1];
            touch.frameTimeHistory[i] = touch.frameTimeHistory[i - 1];
        }
        touch.positionHistory[0][0] = touch.currentX;
        touch.positionHistory[0][1] = touch.currentY;
        touch.lastMotion[0] = touch.currentX - touch.previousX;
        touch.lastMotion[1] = touch.currentY - touch.previousY;
        touch.motionHistory[0][0] = touch.lastMotion[0];
        touch.motionHistory[0][1] = touch.lastMotion[1];
        touch.frameTimeHistory[0] = frameDelta;
        // With previous caught up, a frame that brings no event records zero motion instead of
        // repeating the last step.
        touch.previousX = touch.currentX;
        touch.previousY = touch.currentY;
        if (touch.state != 0) {
            // Both sums start at 0 and grow by the same delta, so exact float equality holds until
            // the first frame away from the start. From then on stillTime lags behind and stays
            // frozen, even if the finger returns.
            if (touch.stillTime == touch.duration && isStill(touch))
                touch.stillTime += frameDelta;
            touch.duration += frameDelta;
        }
    }

    // Two fingers down together, briefly and without moving, make a two-finger tap once lifted.
    m_twoFingerTimePrevious = m_twoFingerTime;
    m_doubleClicked = false;
    m_pinchActive = false;
    TouchPoint* r = m_primary;
    TouchPoint* s = nullptr;
    for (const auto& touch : m_touches)
        if (touch->active && touch.get() != r && (!s || touch->id > s->id))
            s = touch.get();
    auto brief = [this](const TouchPoint* t) { return isStill(*t) && t->duration < kTwoFingerSeconds; };
    if (r && s && brief(r) && brief(s)) {
        m_twoFingerTime += frameDelta;
    } else {
        // A finger that moved or stayed too long zeroes the previous time, which cancels the tap.
        // If one finger has merely gone, the time keeps growing while the other remains. Once both
        // are gone it drops to 0 while the previous value survives for one frame, for instance 0
        // and 0.1, and that is the pattern isTwoFingerTap looks for.
        if ((r && !brief(r)) || (s && !brief(s)))
            m_twoFingerTimePrevious = 0.0f;
        if (m_twoFingerTimePrevious > 0.0f && m_twoFingerTimePrevious < kTwoFingerSeconds && (r || s))
            m_twoFingerTime += frameDelta;
        else
            m_twoFingerTime = 0.0f;
    }

    m_swipeCode = kNoSwipe;
    if (m_primary) {
        m_swipeAccumX += static_cast<irr::s32>(static_cast<irr::f32>(m_primary->lastMotion[0]) * screenScale());
        m_swipeAccumY += static_cast<irr::s32>(static_cast<irr::f32>(m_primary->lastMotion[1]) * screenScale());
        // Vertical is tested first and wins when both sums pass the limit. At scale 1, horizontal
        // steps of 90, 80 and 40 reach 210 and report right; a sum of exactly 200 reports nothing.
        if (m_swipeAccumY > kSwipePixels)
            m_swipeCode = MENU_NAV_DOWN;
        else if (m_swipeAccumY < -kSwipePixels)
            m_swipeCode = MENU_NAV_UP;
        else if (m_swipeAccumX > kSwipePixels)
            m_swipeCode = MENU_NAV_RIGHT;
        else if (m_swipeAccumX < -kSwipePixels)
            m_swipeCode = MENU_NAV_LEFT;
    }
    if (m_swipeCode != kNoSwipe || !m_primary)
        m_swipeAccumX = m_swipeAccumY = 0;
}

irr::s32 TouchDevice::countActiveTouches() const
{
    irr::s32 count = 0;
    for (const auto& touch : m_touches)
        if (touch->active)
            ++count;
    return count;
}

irr::s32 TouchDevice::getActiveTouchCount() const
{
    irr::s32 count = 0;
    for (const auto& touch : m_touches)
        if (touch->active && (touch->state == 1 || touch->state == 2))
            ++count;
    return count;
}

bool TouchDevice::wasPauseTouched() const
{
    const irr::s32 width = runState().screenWidth;
    // Zero duration and state 2 restrict this to the first frame of a press, so holding a finger
    // in the corner does not repeat it.
    for (const auto& touch : m_touches)
        if (touch->active && touch->startY < scaleToScreen(120) && touch->startX > width - scaleToScreen(120)
            && touch->duration == 0.0f && touch->state == 2)
            return true;
    return false;
}

TouchPoint* TouchDevice::findLeftSideTouch(irr::f32 fraction, irr::s32 kind) const
{
    // The side is judged by where the touch began, so a finger dragged over the middle keeps
    // driving the same stick. The strict comparison here and the >= in findRightSideTouch put a
    // start exactly on the line on the right only.
    const irr::f32 limit = static_cast<irr::f32>(runState().screenWidth) * fraction;
    TouchPoint* found = nullptr;
    for (const auto& touch : m_touches)
        if (touch->active && touch->kind == kind && static_cast<irr::f32>(touch->startX) < limit
            && (!found || touch->id > found->id))
            found = touch.get();
    return found;
}

TouchPoint* TouchDevice::findRightSideTouch(irr::f32 fraction, irr::s32 kind) const
{
    const irr::f32 limit = static_cast<irr::f32>(runState().screenWidth) * fraction;
    TouchPoint* found = nullptr;
    for (const auto& touch : m_touches)
        if (touch->active && touch->kind == kind && static_cast<irr::f32>(touch->startX) >= limit
            && (!found || touch->id > found->id))
            found = touch.get();
    return found;
}

TouchPoint* TouchDevice::findCenterTouch() const
{
    const irr::s32 width = runState().screenWidth, height = runState().screenHeight;
    // One reach, derived from the width, serves both axes: at 1280 by 720 it is 128, so starts
    // with x 512 to 768 and y 232 to 488 qualify.
    const irr::s32 reach = width / 10;
    TouchPoint* found = nullptr;
    for (const auto& touch : m_touches)
        if (touch->active && std::abs(touch->startX - width / 2) <= reach
            && std::abs(touch->startY - height / 2) <= reach && (!found || touch->id > found->id))
            found = touch.get();
    return found;
}

bool TouchDevice::isTap(const TouchPoint* touch) const
{
    return touch && touch->active && touch->state == 0 && touch->duration < kTapSeconds && isStill(*touch);
}

bool TouchDevice::isOverExclusion(const TouchPoint& touch) const
{
    // The present position counts, not the start, so a stick falls to zero while its finger is
    // over an excluded area or a widget. Rectangle edges are included.
    const irr::core::position2di point(touch.currentX, touch.currentY);
    for (const auto& rect : m_exclusionRects)
        if (point.X >= rect->UpperLeftCorner.X && point.X <= rect->LowerRightCorner.X
            && point.Y >= rect->UpperLeftCorner.Y && point.Y <= rect->LowerRightCorner.Y)
            return true;
    return m_widgetQuery && m_widgetQuery(point);
}

bool TouchDevice::isTwoFingerTap()
{
    TouchPoint* left = findLeftSideTouch(0.5f, 0);
    TouchPoint* right = findRightSideTouch(0.5f, 0);
    // This query changes state. The pinched marks let a pair of touches report a pinch in one
    // frame only, and m_pinchActive lets further queries in that frame get the same answer until
    // endFrame clears it.
    if (left && right && (m_pinchActive || (!left->pinched && !right->pinched))) {
        const irr::s32 lx = left->lastMotion[0], ly = left->lastMotion[1];
        const irr::s32 rx = right->lastMotion[0], ry = right->lastMotion[1];
        // Opposite horizontal motion counts in either sense, fingers closing or spreading. Left
        // (25, 3) with right (-30, 5) passes; left (25, 40) fails the next test because its motion
        // is mostly vertical.
        const bool apart = (lx > kPinchMotion && rx < -kPinchMotion) || (lx < -kPinchMotion && rx > kPinchMotion);
        if (apart && std::abs(lx) > std::abs(ly) && std::abs(rx) > std::abs(ry)) {
            left->pinched = right->pinched = true;
            m_twoFingerTimePrevious = 0.0f;
            m_pinchActive = true;
            return true;
        }
    }
    return !m_primary && countActiveTouches() == 0 && m_timeBetweenEnds < 2000 && m_twoFingerTime == 0.0f
           && m_twoFingerTimePrevious > 0.0f && m_twoFingerTimePrevious < kTwoFingerSeconds;
}

bool TouchDevice::isTwoFingerHold() const
{
    const TouchPoint* left = findLeftSideTouch(0.5f, 0);
    const TouchPoint* right = findRightSideTouch(0.5f, 0);
    if (!left || !right)
        return false;
    const irr::s64 apart = static_cast<irr::s64>(left->startTime) - static_cast<irr::s64>(right->startTime);
    // It fires in the frame in which the finger that came later has been still for a second,
    // whichever side it is on.
    const TouchPoint* later = left->stillTime < right->stillTime ? left : right;
    return (apart < 0 ? -apart : apart) < 500 && left->stillTime > 1.0f && right->stillTime > 1.0f
           && later->stillTime - later->frameTimeHistory[0] <= 1.0f;
}

irr::f32 TouchDevice::dragValue(irr::s32 code) const
{
    const bool leftSide = code <= LEFT_SIDE_Y_NEG;
    const TouchPoint* touch = leftSide ? findLeftSideTouch(0.5f, 0) : findRightSideTouch(0.5f, 0);
    if (!touch || isOverExclusion(*touch))
        return 0.0f;
    const irr::s32 part = leftSide ? code : code - RIGHT_SIDE_X_POS; // 0 x+, 1 x-, 2 y+, 3 y-
    // Screen y grows downwards; a drag upwards is positive.
    const irr::f32 value = part < 2 ? static_cast<irr::f32>(touch->currentX - touch->startX) * kDragScale
                                    : static_cast<irr::f32>(touch->currentY - touch->startY) * -kDragScale;
    // Each code reports only its own direction, as a non-negative amount: a drag from x 100 to 150
    // gives 1.0 on the positive code and 0 on the negative one.
    if (part % 2 == 0)
        return value > 0.0f ? value : 0.0f;
    return value < 0.0f ? -value : 0.0f;
}

irr::f32 TouchDevice::getValue(const InputBinding& binding)
{
    switch (binding.buttonIndex) {
    case LEFT_SIDE_X_POS:
    case LEFT_SIDE_X_NEG:
    case LEFT_SIDE_Y_POS:
    case LEFT_SIDE_Y_NEG:
    case RIGHT_SIDE_X_POS:
    case RIGHT_SIDE_X_NEG:
    case RIGHT_SIDE_Y_POS:
    case RIGHT_SIDE_Y_NEG: return dragValue(binding.buttonIndex);
    // Stays 1 for as long as the primary touch is on the object, whereas wasPressed also requires
    // the press to be new.
    case OBJECT_ID: return isPrimaryOnObject(binding) ? 1.0f : 0.0f;
    case AREA: return 0.0f;
    default: return wasPressed(binding) ? 1.0f : 0.0f;
    }
}

bool TouchDevice::isPrimaryOnObject(const InputBinding& binding) const
{
    const irr::s32 id = static_cast<irr::s32>(binding.param1);
    return m_primary && id != 0 && m_objectQuery
           && m_objectQuery(id, static_cast<irr::s32>(binding.param2),
                            irr::core::position2di(m_primary->currentX, m_primary->currentY));
}

bool TouchDevice::wasPressed(const InputBinding& binding)
{
    switch (binding.buttonIndex) {
    case LEFT_SIDE_TAP:
    case RIGHT_SIDE_TAP: {
        const TouchPoint* touch =
            binding.buttonIndex == LEFT_SIDE_TAP ? findLeftSideTouch(0.5f, 0) : findRightSideTouch(0.5f, 0);
        // isTap rejects null, so it must come before the dereference. isTwoFingerTap can mark
        // touches as pinched and, being last, runs only for a tap outside the excluded areas.
        return isTap(touch) && !isOverExclusion(*touch) && !isTwoFingerTap();
    }
    case TWO_FINGER_TAP: return isTwoFingerTap();
    case TWO_FINGER_HOLD: return isTwoFingerHold();
    case CENTER_TAP: return isTap(findCenterTouch());
    case OBJECT_ID: return m_primary && m_primary->state == 2 && isPrimaryOnObject(binding);
    default: return false;
    }
}

irr::core::recti* TouchDevice::addExclusionRect(const irr::core::recti& rect)
{
    return m_exclusionRects.emplace_back(std::make_unique<irr::core::recti>(rect)).get();
}

void TouchDevice::removeExclusionRect(irr::core::recti* rect)
{
    for (auto it = m_exclusionRects.begin(); it != m_exclusionRects.end(); ++it)
        if (it->get() == rect) {
            m_exclusionRects.erase(it);
            return;
        }
}

irr::gui::IGUIElement* TouchDevice::findElementAtPoint(irr::gui::IGUIElement* element, irr::core::position2di point)
{
    // A hidden or disabled element takes its whole subtree out of the search.
    if (!element || !element->isVisible() || !element->isEnabled())
        return nullptr;
    const auto& children = element->getChildren();
    // The last child is drawn on top: it is asked first.
    for (auto it = children.getLast(); it != children.end(); --it)
        if (irr::gui::IGUIElement* found = findElementAtPoint(*it, point))
            return found;
    // Children are searched before this test, so a child reaching outside its parent can still be
    // found.
    return element->isPointInside(point) ? element : nullptr;
}

void TouchDevice::drawOverlay()
{
    // Cleared first so that every early return below leaves wasPauseButtonDrawn false.
    m_pauseDrawn = false;
    if (!m_touchSeen || !runState().runtimeActive || !m_manager)
        return;
    if (m_uiVisibleQuery && !m_uiVisibleQuery())
        return;
    const InputContextQueries& queries = m_manager->getContextQueries();
    if (ask(queries.isMenuCoveringGame) || ask(queries.isGameBlocked) || ask(queries.isLevelBusy))
        return;
    InputActionMap* map = m_manager->getActionMap(0, 0);
    // The middle test keeps two null devices from comparing equal and hiding the button.
    if (map && map->getCurrentDevice() && map->getCurrentDevice() == m_manager->getJoystick())
        return;
    irr::IrrlichtDevice* device = m_manager->getDevice();
    irr::video::IVideoDriver* driver = device ? device->getVideoDriver() : nullptr;
    if (!driver)
        return;
    if (!m_pauseTexture && !m_pauseTextureTried) {
        m_pauseTextureTried = true;
        m_pauseTexture = driver->getTexture(kPauseTexture);
        if (!m_pauseTexture)
            logFormat("Warning: touch pause button: texture \"%s\" could not be loaded.", kPauseTexture);
    }
    if (!m_pauseTexture)
        return;
    const irr::s32 w = runState().screenWidth;
    // If scaleToScreen left values unchanged, a width of 1280 would give x 1145 to 1235 and y 45
    // to 135: a 90 pixel square, 45 from the top and right edges.
    const irr::core::recti target(w - scaleToScreen(90) + scaleToScreen(-45), scaleToScreen(45), w + scaleToScreen(-45),
                                  scaleToScreen(90) + scaleToScreen(45));
    const irr::core::dimension2du size = m_pauseTexture->getOriginalSize();
    const irr::core::recti source(0, 0, static_cast<irr::s32>(size.Width), static_cast<irr::s32>(size.Height));
    const irr::video::SColor white(255, 255, 255, 255);
    const irr::video::SColor colours[4] = {white, white, white, white};
    driver->draw2DImage(m_pauseTexture, target, source, nullptr, colours, true);
    m_pauseDrawn = true;
}
