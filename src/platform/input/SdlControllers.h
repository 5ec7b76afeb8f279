#pragma once

// Game controllers, joysticks, rumble and touch from SDL2. Controllers that SDL maps as game
// controllers fill the four pad slots in the order they arrive and keep their slot until they
// go; every joystick (pads included) is listed for the joystick code, which leaves the pads
// alone. Pads without rumble of their own are driven through SDL's haptic interface when it
// has them. Touches come from SDL and from the engine's X11 window (XiTouch), in one queue.

#include "platform/input/ControllerBackend.h"
#include "platform/input/XiTouch.h"

#include <deque>

struct _SDL_GameController;
struct _SDL_Joystick;
struct _SDL_Haptic;

namespace hid {

class SdlControllers : public ControllerBackend
{
public:
    // Starts SDL's game controller subsystem; without it (logged) the back end reports no
    // controllers at all.
    SdlControllers();
    ~SdlControllers() override;
    SdlControllers(const SdlControllers&) = delete;
    SdlControllers& operator=(const SdlControllers&) = delete;

    bool isAvailable() const { return m_initialised; }
    // The window size that SDL's normalised touch positions are scaled to.
    void setTouchArea(int width, int height) override;
    // Opens the window's touch screens; 0 closes them.
    void setTouchWindow(unsigned long window) override;
    const XiTouch& getWindowTouch() const { return m_windowTouch; }

    bool pump() override;
    bool readPad(int slot, PadState& out) override;
    bool setPadVibration(int slot, uint16_t left, uint16_t right) override;
    Battery getPadBattery(int slot) override;
    std::string getPadName(int slot) override;
    std::vector<JoystickInfo> listJoysticks() override;
    bool readJoystick(int position, JoystickSnapshot& out) override;
    bool pollTouch(TouchEvent& out) override;

private:
    struct Slot
    {
        _SDL_GameController* controller = nullptr;
        int instance = -1;
        _SDL_Haptic* haptic = nullptr;
        PadState last;
    };

    void openNewPads();
    void closePad(Slot& slot);
    void closeJoysticks();

    bool m_initialised = false;
    bool m_hapticInitialised = false;
    Slot m_slots[kPadSlots];
    std::vector<_SDL_Joystick*> m_joysticks; // the last list, by position
    std::deque<TouchEvent> m_touches;
    XiTouch m_windowTouch;
    int m_touchWidth = 1280, m_touchHeight = 720;
    int m_joystickCount = 0;
};

} // namespace hid
