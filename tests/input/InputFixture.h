#pragma once

// An initialised InputManager on a null-driver device with its settings folder in a
// temporary folder, and a frame stepper that feeds it synthetic engine events.

#include "common/NullDeviceTest.h"
#include "core/RunState.h"
#include "core/SettingsFolder.h"
#include "input/InputActionMap.h"
#include "input/InputManager.h"
#include "input/devices/KeyboardDevice.h"
#include "input/devices/MouseDevice.h"
#include "platform/input/RawMice.h"
#include "platform/input/ScriptedControllers.h"

#include <IEventReceiver.h>
#include <IrrlichtDevice.h>

#include <memory>

namespace test {

// The window's focus as the tests want it.
struct Focus
{
    bool focused = true;
};

class InputTest : public NullDeviceTest
{
protected:
    static constexpr float kTick = 1.0f / 60.0f;
    static constexpr const hid::RawMouseDriver* kNoRawMice[1] = {nullptr};

    void SetUp() override
    {
        NullDeviceTest::SetUp();
        setSettingsFolderOverride(tmp().file("Settings"));
        runState().runtimeActive = true;
        // No separate mice unless a test brings its own: the machine's are not the test's.
        hid::setRawMouseDrivers(kNoRawMice, 0);
        start();
    }

    void TearDown() override
    {
        stop();
        hid::setRawMouseDrivers(nullptr, 0);
        runState().runtimeActive = false;
        setSettingsFolderOverride("");
        NullDeviceTest::TearDown();
    }

    // A fresh manager, as after a restart of the game.
    void start()
    {
        m_input = std::make_unique<InputManager>();
        m_input->getContextQueries().isWindowFocused = [this] { return m_focus->focused; };
        device()->setEventReceiver(m_input.get());
        auto controllers = std::make_unique<hid::ScriptedControllers>();
        m_controllers = controllers.get();
        m_input->init(device(), std::move(controllers));
        m_input->reset();
    }
    void stop()
    {
        device()->setEventReceiver(nullptr);
        m_input.reset();
    }
    void restart()
    {
        stop();
        start();
    }

    InputActionMap& map() { return *m_input->getActionMap(0, 0); }
    KeyboardDevice& keyboard() { return *m_input->getKeyboard(); }
    MouseDevice& mouse() { return *m_input->getMouse(); }

    void post(const irr::SEvent& event) { device()->postEventFromUser(event); }
    void key(irr::EKEY_CODE code, bool down)
    {
        irr::SEvent event{};
        event.EventType = irr::EET_KEY_INPUT_EVENT;
        event.KeyInput.Key = code;
        event.KeyInput.PressedDown = down;
        post(event);
    }
    void mouseEvent(irr::EMOUSE_INPUT_EVENT kind, float wheel = 0.0f, irr::u32 buttons = 0)
    {
        irr::SEvent event{};
        event.EventType = irr::EET_MOUSE_INPUT_EVENT;
        event.MouseInput.Event = kind;
        event.MouseInput.Wheel = wheel;
        event.MouseInput.ButtonStates = buttons;
        post(event);
    }
    // Moves the system cursor and tells the manager, as the window system would.
    void moveCursor(int x, int y)
    {
        device()->getCursorControl()->setPosition(x, y);
        irr::SEvent event{};
        event.EventType = irr::EET_MOUSE_INPUT_EVENT;
        event.MouseInput.Event = irr::EMIE_MOUSE_MOVED;
        event.MouseInput.X = x;
        event.MouseInput.Y = y;
        post(event);
    }

    // A game tick: events posted before it are seen by the queries after it.
    void beginTick(float delta = kTick) { m_input->update(delta); }
    // The end of the rendered frame.
    void endTick() { m_input->endFrame(); }
    void tick(float delta = kTick)
    {
        beginTick(delta);
        endTick();
    }

    std::unique_ptr<InputManager> m_input;
    hid::ScriptedControllers* m_controllers = nullptr; // the manager's
    Focus m_window;
    Focus* m_focus = &m_window;
};

} // namespace test
