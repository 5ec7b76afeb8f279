#pragma once

// A null-driver device with the game's GUI factory, an initialised InputManager that the
// GUI reaches through its accessor, a ScreenManager and a hand-stepped game clock.

#include "common/FrameClock.h"
#include "gui/GUIElementFactory.h"
#include "gui/GUIScreen.h"
#include "gui/ScreenManager.h"
#include "input/EventKeyCode.h"
#include "input/InputFixture.h"

#include <IGUIEnvironment.h>

#include <memory>

namespace test {

class GUITest : public InputTest
{
protected:
    void SetUp() override
    {
        InputTest::SetUp();
        InputManager::setInstance(m_input.get());
        runState().screenWidth = 1280;
        runState().screenHeight = 720;
        auto* factory = new GUIElementFactory(env(), true);
        factory->drop(); // the environment keeps it
        m_screens = std::make_unique<ScreenManager>(env());
        m_screens->init();
        // As a level that plays has them: a start on the title makes them with the first level.
        m_screens->createLevelScreens();
    }
    void TearDown() override
    {
        m_screens.reset();
        InputManager::setInstance(nullptr);
        InputTest::TearDown();
    }

    // The key event that carries a menu code (1000 to 1007), pressed.
    static irr::SEvent menuKey(irr::u32 code)
    {
        irr::SEvent e{};
        e.EventType = irr::EET_KEY_INPUT_EVENT;
        e.KeyInput.PressedDown = true;
        setEventKeyCode(e.KeyInput, code);
        return e;
    }

    irr::gui::IGUIEnvironment* env() const { return device()->getGUIEnvironment(); }
    irr::gui::IGUIElement* root() const { return env()->getRootGUIElement(); }

    // A screen owned by the GUI root, as an opener makes one before pushing it.
    GUIScreen* makeScreen(const char* name, GUIScreen* related = nullptr)
    {
        auto* screen = new GUIScreen(env(), root(), related, -1, irr::core::recti(0, 0, 100, 100));
        screen->setName(name);
        screen->drop();
        return screen;
    }

    // One game tick of the screens: the clock moves, input is read, the manager and every
    // screen's transition update.
    void screenTick(float delta = kTick)
    {
        m_clock.setFrameDelta(delta);
        beginTick(delta);
        m_screens->update();
        runState().endOfTick.fire();
        endTick();
    }

    FrameClock m_clock;
    std::unique_ptr<ScreenManager> m_screens;
};

} // namespace test
