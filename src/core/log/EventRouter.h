#pragma once

// The engine device's event receiver. A log line goes straight to the LogManager from whatever
// thread writes it and is left unconsumed, so the engine prints it too; every other event
// (window, keyboard, mouse, GUI) goes to the input receiver, on the main thread.

#include <IEventReceiver.h>

#include <atomic>

class EventRouter : public irr::IEventReceiver
{
public:
    // Null: input events go nowhere (start-up, shutdown).
    void setInputReceiver(irr::IEventReceiver* receiver) { m_input = receiver; }
    irr::IEventReceiver* getInputReceiver() const { return m_input; }

    bool OnEvent(const irr::SEvent& event) override;

private:
    // Set on the main thread; job threads only ever reach the log branch.
    std::atomic<irr::IEventReceiver*> m_input{nullptr};
};
