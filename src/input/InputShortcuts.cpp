/*
 * Passes two questions on to the InputManager singleton and falls back to an empty name or false
 * when the manager or its joystick device is absent.
 */
#include "input/InputShortcuts.h"

#include "input/InputManager.h"
#include "input/devices/JoystickDevice.h"

#include <string>

const char* getConnectedJoystickName(irr::s32 n)
{
    static std::string name;
    InputManager* input = InputManager::getInstance();
    JoystickDevice* joystick = input ? input->getJoystick() : nullptr;
    name = joystick ? joystick->getJoystickName(n) : std::string();
    return name.c_str();
}

bool keyPressedThisFrame(irr::u8 key)
{
    InputManager* input = InputManager::getInstance();
    return input && input->wasKeyPressed(key);
}
