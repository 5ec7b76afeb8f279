#pragma once

// The menu navigation codes (1000 and up) travel in key events, but the engine's key
// enumeration only spans 0 to 255, and an enumeration object holding a value past its range
// is undefined behaviour to form or to read. Code that may meet such a key writes and reads
// it as its raw integer instead.

#include <IEventReceiver.h>
#include <irrTypes.h>

#include <cstring>

static_assert(sizeof(irr::EKEY_CODE) == sizeof(irr::u32), "key codes are stored as 32-bit integers");

inline irr::u32 eventKeyCode(const irr::SEvent::SKeyInput& input)
{
    irr::u32 code;
    std::memcpy(&code, &input.Key, sizeof code);
    return code;
}

inline void setEventKeyCode(irr::SEvent::SKeyInput& input, irr::u32 code)
{
    std::memcpy(&input.Key, &code, sizeof code);
}
