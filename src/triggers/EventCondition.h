#pragma once

#include "triggers/Condition.h"

#include <irrString.h>

struct NamedEvent;

// "On Event": met for one update after a named game event of its name was sent (several
// between two updates count once). With "ResolveImmediately" the trigger fires inside the
// sending call instead and stays met, so its next update sees no rising edge.
class EventCondition : public Condition
{
public:
    explicit EventCondition(SceneObject* owner);
    ~EventCondition() override;

    void update() override;
    void serializeAttributes(irr::io::IAttributes* out, irr::io::SAttributeReadWriteOptions* options) const override;
    void deserializeAttributes(irr::io::IAttributes* in, irr::io::SAttributeReadWriteOptions* options) override;
    Condition* clone(SceneObject* newOwner) const override;

    const irr::core::stringc& getEventName() const { return m_eventName; }
    void setEventName(const irr::c8* name) { m_eventName = name ? name : ""; }
    bool getResolveImmediately() const { return m_resolveImmediately; }
    void setResolveImmediately(bool resolve) { m_resolveImmediately = resolve; }
    bool isListening() const { return m_listening; }

    void onNamedEvent(const NamedEvent& event);

private:
    irr::core::stringc m_eventName;
    bool m_received = false;
    bool m_resolveImmediately = false;
    // The handler joined the named-event Event (conditions made while the game runs only);
    // it leaves with the condition whatever the run flag says by then.
    bool m_listening = false;
};

// The condition that hears the game's named events.
void registerEventCondition();
