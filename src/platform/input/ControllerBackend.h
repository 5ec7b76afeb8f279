#pragma once

// What the input code asks of the platform's game controllers. SdlControllers answers from
// SDL2; ScriptedControllers from a state the caller writes (tests, replays). Every call comes
// from the main thread.

#include "platform/input/ControllerTypes.h"

#include <functional>
#include <string>
#include <vector>

namespace hid {

// Receives the layer's log lines ("ERROR: ...", "Warning: ..."); lines go nowhere without one.
void setLogFunction(std::function<void(const std::string&)> log);
void logLine(const std::string& line);

class ControllerBackend
{
public:
    virtual ~ControllerBackend() = default;

    // Takes the platform's pending input; true when controllers came or went since the
    // last call.
    virtual bool pump() = 0;

    // ---- pads (slots 0 to 3) ----
    // False for an empty slot or a pad that went away; the state is then left alone.
    virtual bool readPad(int slot, PadState& out) = 0;
    // Motor speeds 0 to 65535, heavy (left) and light (right); false when nothing received them.
    virtual bool setPadVibration(int slot, uint16_t left, uint16_t right) = 0;
    virtual Battery getPadBattery(int slot) = 0;
    // Empty for an empty slot.
    virtual std::string getPadName(int slot) = 0;

    // ---- joysticks ----
    // The joysticks present now; the positions stay valid until the next call.
    virtual std::vector<JoystickInfo> listJoysticks() = 0;
    // The state of the joystick at a position of the last list; false when it went away.
    virtual bool readJoystick(int position, JoystickSnapshot& out) = 0;

    // ---- touch ----
    // The window size that touch positions are given in, for back ends that report them
    // relative to the screen.
    virtual void setTouchArea(int /*width*/, int /*height*/) {}
    // The engine's X11 window (0: none), for back ends that read its touches themselves.
    virtual void setTouchWindow(unsigned long /*window*/) {}
    // The oldest waiting touch event; false when none waits.
    virtual bool pollTouch(TouchEvent& out) = 0;
};

} // namespace hid
