#pragma once

// Several physical mice told apart: per mouse, relative motion, buttons, wheel steps and
// disconnection as a stream of small records. A thin core picks the first back end that can
// work here and forwards to it; the back end of this system reads the Linux event devices of
// mice (/dev/input/event*) where the user may read them. Without one, the core reports no
// mice and every poll is empty.

#include <cstdint>

namespace hid {

enum RawMouseEventType : int32_t
{
    RAW_MOUSE_ABSOLUTE = 0,
    RAW_MOUSE_RELATIVE = 1,
    RAW_MOUSE_BUTTON = 2,
    RAW_MOUSE_SCROLL = 3,
    RAW_MOUSE_DISCONNECT = 4,
};

struct RawMouseEvent
{
    int32_t type = 0;
    int32_t device = 0; // the mouse's index in the back end's table
    int32_t item = 0;   // motion: 0 x, 1 y; button: 0 left, 1 right, 2 middle, 3 extra 1, 4 extra 2
    int32_t value = 0;  // motion: the amount; button: 1 down, 0 up; scroll: 1 or -1
    int32_t minimum = 0;
    int32_t maximum = 0;
};

struct RawMouseDriver
{
    const char* name;
    int (*init)(); // the number of mice, or -1 when the back end cannot work here
    void (*quit)();
    const char* (*deviceName)(unsigned index); // null past the last mouse
    int (*poll)(RawMouseEvent* event);         // 1 when an event was delivered
    int (*countMice)();                        // mice attached now, or -1
};

constexpr int kMaxRawMice = 32;

// -1 while a back end is active; otherwise the largest count a back end answered (-1 when
// every back end failed).
int startRawMice();
void stopRawMice();
int pollRawMouseEvent(RawMouseEvent* event);
// The active back end's count of attached mice; -1 without one or when it cannot tell.
int countRawMice();
const char* rawMouseDeviceName(unsigned index);

// The back ends tried by startRawMice, in order; null restores the system's own. The list
// must outlive its use (tests hand in static tables).
void setRawMouseDrivers(const RawMouseDriver* const* drivers, int count);
const RawMouseDriver& evdevMouseDriver();

} // namespace hid
