#pragma once

// The event-device back end of the raw mice, split so that its translation can be checked
// without devices.

#include "platform/input/RawMice.h"

struct input_event;

namespace hid {

// The raw record one kernel event of a mouse makes; false when it makes none.
bool translateEvdevEvent(const input_event& event, int32_t device, RawMouseEvent& out);

// Where the back end looks for event devices; empty restores /dev/input.
void setEvdevFolder(const char* folder);

} // namespace hid
