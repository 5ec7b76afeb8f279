#pragma once

// Touches on the engine's own X11 window, from the X server's input extension (version 2.2
// and later). SDL only reports fingers on windows it made, and the engine's window is not one
// of them: this reads the touch screens' events on a display connection of its own, which
// the engine's loop never sees, and hands them on as the same touch events the SDL path
// makes. Only direct-touch devices (screens) count; a touchpad's fingers stay the mouse's.
// Once a client takes a window's touches the server stops copying them to the engine's mouse:
// the touch it would have copied is marked TOUCH_PRIMARY for the input to copy.

#include "platform/input/ControllerTypes.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

struct _XDisplay;

namespace hid {

// One touch event of the extension, decoded from the server's record.
struct XiTouchRecord
{
    enum Phase
    {
        Begin,
        Update,
        End,
    };
    Phase phase = Begin;
    uint32_t touchId = 0;
    int sourceDevice = 0;    // the physical device the touch came from
    double x = 0.0, y = 0.0; // window pixels; a touch dragged off the window goes outside it
    // The server's pointer emulation follows this touch (it would be the mouse, had we not
    // taken the window's touches).
    bool emulatesPointer = false;
};

// Turns decoded records into touch events in the game's screen size. Pure: the tests drive it
// with scripted records.
class XiTouchTranslator
{
public:
    // The devices whose touches count; the rest are dropped.
    void setTouchScreens(std::vector<int> deviceIds) { m_screens = std::move(deviceIds); }
    const std::vector<int>& getTouchScreens() const { return m_screens; }
    // The window's size in pixels, which the record positions are relative to.
    void setWindowSize(int width, int height);
    // The game's screen size that positions are scaled to, as on the SDL path.
    void setTouchArea(int width, int height);

    // False for a record of a device that is not a touch screen.
    bool translate(const XiTouchRecord& record, TouchEvent& out) const;

private:
    std::vector<int> m_screens;
    int m_windowWidth = 1, m_windowHeight = 1;
    int m_areaWidth = 1280, m_areaHeight = 720;
};

class XiTouch
{
public:
    XiTouch() = default;
    ~XiTouch();
    XiTouch(const XiTouch&) = delete;
    XiTouch& operator=(const XiTouch&) = delete;

    // Listens for touches on the X11 window. False, with one line in the log, when the display
    // cannot be opened, lacks the extension or its version 2.2, or refuses the window; true
    // otherwise, also without a touch screen (one line says so; a screen plugged in later is
    // found then).
    bool open(unsigned long window);
    void close();
    bool isOpen() const { return m_display != nullptr; }
    int countTouchScreens() const { return static_cast<int>(m_translator.getTouchScreens().size()); }

    void setTouchArea(int width, int height) { m_translator.setTouchArea(width, height); }
    // Reads everything the server sent since the last call and appends the touches to out,
    // while it holds fewer than limit events (the rest are dropped).
    void pump(std::deque<TouchEvent>& out, std::size_t limit);

private:
    void findTouchScreens();

    _XDisplay* m_display = nullptr; // our own connection
    unsigned long m_window = 0;
    int m_opcode = 0;
    XiTouchTranslator m_translator;
};

} // namespace hid
