#pragma once

// Input questions for code that does not hold the InputManager. Without an InputManager
// (tools, tests, before start-up) they answer "nothing".

#include <irrTypes.h>

// The name of the n-th joystick that the pad slots serve; "" when there is none. The text
// stays valid until the next call (main thread only).
const char* getConnectedJoystickName(irr::s32 n);
// The key went down in this frame.
bool keyPressedThisFrame(irr::u8 key);
