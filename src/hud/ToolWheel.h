#pragma once

// The tool wheel's record: six wedges round the middle of the screen that equip a tool by
// pointing, opened while "Tool Select" is held or after a click on the tool panel, holding the
// game while open. The HUD owns one; its elements are children of the HUD built by
// GUIHud::buildToolWheel, and the HUD's per-tick steps drive it.

#include <irrTypes.h>
#include <vector2d.h>

#include <string>

namespace irr::video {
class ITexture;
}
class GUIFreeTypeText;
class GUIHud;
class GUIImage;
class InputActionMap;

class ToolWheel
{
public:
    static constexpr int kWedges = 8; // room for eight, six used
    static constexpr irr::f32 kMouseDeadZone = 75.0f;
    static constexpr irr::f32 kPadDeadZone = 200.0f;
    static constexpr irr::f32 kReachLimit = 300.0f;

    explicit ToolWheel(GUIHud& hud) : m_hud(hud) {}
    ToolWheel(const ToolWheel&) = delete;
    ToolWheel& operator=(const ToolWheel&) = delete;

    // ---- the fixed wedge map (-1 outside 0 to 5) ----
    static irr::s32 wedgeToTool(irr::s32 wedge);
    static irr::s32 toolToWedge(irr::s32 tool);

    // Degrees from +x toward +y (clockwise on screen), 0 to below 360; the zero vector gives 0.
    static irr::f32 angleOf(const irr::core::vector2df& direction);
    // The wedge a pointer direction selects, or -1: the angle + 90 + s/2 + s * angleOffset
    // (s = 360 / wedgeCount), wrapped, over s; only past the dead zone (75, 200 with a pad),
    // below 300 and on a wedge whose bit is set in iconMask.
    static irr::s32 pickWedge(const irr::core::vector2df& direction, bool gamepad, irr::u32 iconMask,
                              irr::s32 wedgeCount = 6, irr::f32 angleOffset = 2.0f);

    // The open request of this tick for the "Tool Select" action index.
    bool isOpenRequested(irr::s32 action);
    // Opens (centring the pointer, holding the game when nothing else does) or closes.
    void setOpen(bool open);
    // Closes at once: gives back the hold this wheel took (once), hides the backdrop and
    // clears the HUD's opened-by-click flag.
    void close();
    // The arrow's pre-draw step: it turns toward the pointer and hides near the centre.
    void updateArrow(GUIImage* arrow);
    // -250 x the chosen stick's (left - right, up - down), or the mouse offset from the screen
    // centre, in the UI's reference units (a screen 1080 high) as the dead zones and the icons
    // are; zero while just opened when centred is asked.
    irr::core::vector2df pointerDirection(bool treatJustOpenedAsCentred);
    // The look or walk stick, whichever started moving last (see the HUD's wheel rules).
    irr::core::vector2df getWheelStickDirection(InputActionMap* map);

    bool isHoldTaken() const { return m_holdTaken; }

    // ---- elements (children of the HUD; null until built) ----
    GUIImage* backdrop = nullptr; // "WheelSelectScreen"
    GUIImage* holder = nullptr;   // "WheelSelectHolder"
    GUIImage* arrow = nullptr;    // "WheelSelectArrow"
    GUIImage* wedges[kWedges] = {};
    GUIImage* icons[kWedges] = {};
    GUIFreeTypeText* counts[kWedges] = {};
    GUIImage* destructIcons[kWedges] = {};
    GUIFreeTypeText* titleText = nullptr;     // "WheelSelectText"
    GUIFreeTypeText* secondaryText = nullptr; // "WheelSecondaryText"
    irr::video::ITexture* solidWedge = nullptr;
    irr::video::ITexture* outlineWedge = nullptr;

    irr::s32 selected = -1;
    irr::s32 mode = 0;
    std::wstring secondaryString;
    irr::s32 wedgeCount = 6;
    irr::s32 usableCount = 6;
    irr::f32 angleOffset = 2.0f;
    bool heldOpen = false;
    bool pressLatch = false;
    bool justOpened = false;

private:
    // Pauses the gameplay sounds, sets the Game's hold and the player's UI sound, unless the
    // pause menu shows, the game is blocked already or this wheel holds it.
    void takeHold();
    // Gives back exactly the hold this wheel took; nothing when it took none.
    void releaseHold();

    GUIHud& m_hud;
    // This wheel paused the gameplay sounds and set the Game's hold; given back once.
    bool m_holdTaken = false;
    // The sticks' last values and the one in use (false: walk stick).
    irr::core::vector2df m_lookStick;
    irr::core::vector2df m_walkStick;
    bool m_useLookStick = false;
};
