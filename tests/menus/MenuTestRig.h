#pragma once

// The pieces a menu screen stands on, for any fixture with a device: a current input manager on
// scripted controllers with no raw mice, the GUI element factory with a screen manager, and the
// real mixer without a sound device. Each drop* undoes its make* in the order the screens need.

#include "gui/GUIElementFactory.h"
#include "gui/ScreenManager.h"
#include "input/InputManager.h"
#include "platform/input/RawMice.h"
#include "platform/input/ScriptedControllers.h"
#include "sound/SoundManager.h"

#include <IGUIEnvironment.h>
#include <IrrlichtDevice.h>

#include <memory>
#include <string>

namespace test {

inline std::unique_ptr<InputManager> makeMenuInput(irr::IrrlichtDevice* device)
{
    static constexpr const hid::RawMouseDriver* kNoRawMice[1] = {nullptr};
    hid::setRawMouseDrivers(kNoRawMice, 0);
    auto input = std::make_unique<InputManager>();
    input->init(device, std::make_unique<hid::ScriptedControllers>());
    input->reset();
    InputManager::setInstance(input.get());
    return input;
}

inline void dropMenuInput(std::unique_ptr<InputManager>& input)
{
    InputManager::setInstance(nullptr);
    input.reset();
    hid::setRawMouseDrivers(nullptr, 0);
}

// A key pressed or released, as the window would report it.
inline void sendKey(InputManager& input, irr::EKEY_CODE code, bool down)
{
    irr::SEvent event{};
    event.EventType = irr::EET_KEY_INPUT_EVENT;
    event.KeyInput.Key = code;
    event.KeyInput.PressedDown = down;
    input.OnEvent(event);
}

inline std::unique_ptr<ScreenManager> makeMenuScreens(irr::gui::IGUIEnvironment* env)
{
    (new GUIElementFactory(env, true))->drop();
    auto screens = std::make_unique<ScreenManager>(env);
    screens->init();
    return screens;
}

// Closes whatever the stacks still hold before the manager goes.
inline void dropMenuScreens(std::unique_ptr<ScreenManager>& screens)
{
    screens->clearAllStacks();
    screens->processDeferredDeletes();
    screens.reset();
}

// Banks load at once, from bankFolder when one is given (the game's otherwise).
inline std::unique_ptr<SoundManager> makeSilentMixer(const std::string& bankFolder = {})
{
    auto sound = std::make_unique<SoundManager>(0);
    sound->setOutputType(snd::OutputType::NoSoundManual);
    sound->setLoadBanksAtOnce(true);
    if (!bankFolder.empty())
        sound->setBankFolder(bankFolder);
    sound->initAudio();
    return sound;
}

// The live instances of the event; -1 when the banks lack it, so that a misspelt event never
// passes for a silent one.
inline int eventInstances(SoundManager& sound, const char* event)
{
    snd::EventDescription description;
    int count = -1;
    if (sound.getStudioSystem().getEvent(event, &description) == snd::Result::Ok)
        description.getInstanceCount(&count);
    return count;
}

} // namespace test
