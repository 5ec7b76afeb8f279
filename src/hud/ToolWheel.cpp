// The tool wheel's rules: the wedge map, the pointer's wedge, the open request, the game hold
// it takes and gives back, and the arrow.
#include "hud/ToolWheel.h"

#include "core/RunState.h"
#include "gui/GUIImage.h"
#include "gui/ScreenManager.h"
#include "hud/GUIHud.h"
#include "hud/HudInternal.h"
#include "input/InputActionMap.h"
#include "input/InputManager.h"
#include "input/devices/MouseDevice.h"
#include "sound/SoundManager.h"

#include <cmath>

using namespace irr;
using namespace hudinternal;

namespace {

// Tool t sits on wedge kToolWedge[t]; the wheel's wedge w shows tool kWedgeTool[w].
constexpr s32 kToolWedge[6] = {1, 5, 3, 2, 4, 0};
constexpr s32 kWedgeTool[6] = {5, 0, 3, 2, 4, 1};

// The stick's reach on screen, in the same reference units as the dead zones and the limit.
constexpr f32 kStickReach = 250.0f;
// Below these lengths the arrow hides (mouse, pad).
constexpr f32 kMouseArrowHide = 50.0f;
constexpr f32 kPadArrowHide = 100.0f;
// The pointer starts this far below the middle when the wheel opens (inside the dead zone).
constexpr s32 kOpenCursorDrop = 30;

bool usingPad(InputActionMap* map) { return map && map->isUsingGamepadOrJoystick(); }

bool isPauseVisible()
{
    const ScreenManager* screens = ScreenManager::getInstance();
    const GUIScreen* pause = screens ? screens->getPauseScreen() : nullptr;
    return pause && pause->isVisible();
}

bool isJournalVisible()
{
    const ScreenManager* screens = ScreenManager::getInstance();
    return screens && screens->isJournalScreenVisible();
}

bool isZero(const core::vector2df& v) { return v.X == 0.0f && v.Y == 0.0f; }

} // namespace

s32 ToolWheel::wedgeToTool(s32 wedge) { return wedge >= 0 && wedge < 6 ? kWedgeTool[wedge] : -1; }

s32 ToolWheel::toolToWedge(s32 tool) { return tool >= 0 && tool < 6 ? kToolWedge[tool] : -1; }

f32 ToolWheel::angleOf(const core::vector2df& direction)
{
    const f64 length = std::sqrt(static_cast<f64>(direction.X) * direction.X + static_cast<f64>(direction.Y) * direction.Y);
    if (length == 0.0 || !std::isfinite(length))
        return 0.0f;
    f64 degrees = std::atan2(direction.Y / length, direction.X / length) * (180.0 / 3.14159265358979323846);
    if (degrees < 0.0)
        degrees += 360.0;
    const f32 angle = static_cast<f32>(degrees);
    return angle >= 360.0f ? 0.0f : angle;
}

s32 ToolWheel::pickWedge(const core::vector2df& direction, bool gamepad, u32 iconMask, s32 wedgeCount, f32 angleOffset)
{
    if (wedgeCount <= 0 || wedgeCount > 32)
        return -1;
    const f32 length = direction.getLength();
    const f32 deadZone = gamepad ? kPadDeadZone : kMouseDeadZone;
    if (!(length > deadZone && length < kReachLimit))
        return -1;
    const f32 step = 360.0f / static_cast<f32>(wedgeCount);
    f32 a = angleOf(direction) + 90.0f + step * 0.5f + step * angleOffset;
    if (a > 360.0f)
        a -= 360.0f;
    if (a < 0.0f)
        a += 360.0f;
    const s32 wedge = static_cast<s32>(a / step);
    if (wedge < 0 || wedge >= wedgeCount || !(iconMask & (1u << wedge)))
        return -1;
    return wedge;
}

bool ToolWheel::isOpenRequested(s32 action)
{
    bool still = false;
    InputActionMap* map = firstActionMap();
    if (map && action >= 0) {
        const bool pressed = map->wasActionPressed(action);
        if (!pressLatch)
            pressLatch = pressed;
        still = pressLatch && map->isActionDown(action);
        if (map->isActionUp(action))
            pressLatch = false;
        if (pressed)
            heldOpen = true;
        else if (map->wasActionReleased(action))
            heldOpen = false;
    }
    if (m_hud.isWheelOpenedByClick()) {
        heldOpen = true;
        still = true;
    }
    if (!m_hud.isToolInputAllowed() || isPauseVisible() || isJournalVisible())
        heldOpen = false;
    PlayerObject* player = localPlayer();
    return heldOpen && still && player && player->isToolSystemEnabled();
}

void ToolWheel::takeHold()
{
    if (m_holdTaken || isPauseVisible() || isGameBlocked())
        return;
    m_holdTaken = true;
    if (SoundManager* sounds = SoundManager::getInstance())
        sounds->pauseGameplaySounds(true);
    if (hudServices().setGameHold)
        hudServices().setGameHold(true);
    if (PlayerObject* player = localPlayer())
        player->setUiSoundPlaying(true);
}

void ToolWheel::releaseHold()
{
    if (!m_holdTaken)
        return;
    m_holdTaken = false;
    if (SoundManager* sounds = SoundManager::getInstance())
        sounds->pauseGameplaySounds(false);
    if (hudServices().setGameHold)
        hudServices().setGameHold(false);
    if (PlayerObject* player = localPlayer())
        player->setUiSoundPlaying(false);
}

void ToolWheel::setOpen(bool open)
{
    justOpened = false;
    if (!open) {
        close();
        return;
    }
    if (backdrop && !backdrop->isVisible()) {
        if (MouseDevice* mouse = firstMouse()) {
            mouse->centerCursor();
            mouse->setCursorPosition(
                core::position2di(runState().screenWidth / 2, runState().screenHeight / 2 + kOpenCursorDrop));
        }
        justOpened = true;
    }
    takeHold();
    if (backdrop)
        backdrop->setVisible(true);
}

void ToolWheel::close()
{
    justOpened = false;
    releaseHold();
    heldOpen = false;
    if (!backdrop || !backdrop->isVisible())
        return;
    backdrop->setVisible(false);
    // A wheel opened by a click would open again on the next tick when shut another way (a
    // confirm press, a pick); a click waiting for the next tick is kept.
    m_hud.setWheelOpenedByClick(false);
}

void ToolWheel::updateArrow(GUIImage* element)
{
    if (!element)
        return;
    const core::vector2df d = pointerDirection(false);
    element->setRotation(angleOf(d) + 90.0f);
    const f32 length = d.getLength();
    const f32 hideBelow = usingPad(firstActionMap()) ? kPadArrowHide : kMouseArrowHide;
    const bool hidden = length < hideBelow || length > kReachLimit;
    element->setColor(video::SColor(hidden ? 0 : 255, 255, 255, 255));
}

core::vector2df ToolWheel::pointerDirection(bool treatJustOpenedAsCentred)
{
    if (treatJustOpenedAsCentred && justOpened)
        return {};
    InputActionMap* map = firstActionMap();
    if (usingPad(map))
        return getWheelStickDirection(map) * -kStickReach;
    MouseDevice* mouse = firstMouse();
    if (!mouse)
        return {};
    // In the UI's reference units, as the icons are placed and as the stick reaches: the dead
    // zone and the limit hold on any screen height.
    const RunState& state = runState();
    const core::position2di at = mouse->getCursorPosition();
    const f32 toReference = state.screenHeight > 0 && state.uiReferenceHeight > 0.0f
                                ? state.uiReferenceHeight / static_cast<f32>(state.screenHeight)
                                : 1.0f;
    return core::vector2df(static_cast<f32>(at.X) - static_cast<f32>(state.screenWidth) * 0.5f,
                           static_cast<f32>(at.Y) - static_cast<f32>(state.screenHeight) * 0.5f)
           * toReference;
}

core::vector2df ToolWheel::getWheelStickDirection(InputActionMap* map)
{
    if (!map)
        return {};
    const auto value = [map](s32 action) { return map->getActionValue(action); };
    const core::vector2df look(value(InputActionMap::FPS_CAMERA_LEFT) - value(InputActionMap::FPS_CAMERA_RIGHT),
                               value(InputActionMap::FPS_CAMERA_UP) - value(InputActionMap::FPS_CAMERA_DOWN));
    const core::vector2df walk(value(InputActionMap::WALK_LEFT) - value(InputActionMap::WALK_RIGHT),
                               value(InputActionMap::WALK_FORWARD) - value(InputActionMap::WALK_BACKWARD));
    if (isZero(m_lookStick) && !isZero(look))
        m_useLookStick = true;
    else if (isZero(m_walkStick) && !isZero(walk))
        m_useLookStick = false;
    m_lookStick = look;
    m_walkStick = walk;
    return m_useLookStick ? look : walk;
}
