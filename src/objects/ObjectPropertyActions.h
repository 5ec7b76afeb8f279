#pragma once

#include "triggers/Action.h"

#include <irrString.h>

extern const irr::c8* const toggleControlTypeLiterals[];
extern const irr::c8* const triggerEffectLiterals[];

enum ToggleControlType : irr::s32
{
    TCT_GAMEPLAY = 0,
    TCT_BY_CATEGORY,
    TCT_SPECIFIC,
    TCT_RESET,
    TCT_TRIGGER_EFFECTS,
};

// "Player Controls": blocks and unblocks player 0's input actions (every gameplay action, a
// category, or one named action), or clears every block. Disabling raises the actions' block
// counters, enabling lowers them, so two disabling firings need two enabling ones.
//
// The blocks a firing took and no firing of this action gave back are counted; when the action
// is abandoned or destroyed it gives them back, so a level that ends with controls off does
// not lock the next one. A Reset Controls firing anywhere forgets every held block.
class PlayerControlsAction : public Action
{
public:
    explicit PlayerControlsAction(SceneObject* owner);
    ~PlayerControlsAction() override;

    void execute(TriggerEventInfo& event) override;
    void reverse(TriggerEventInfo& event) override;
    void abandon() override;
    void serializeAttributes(irr::io::IAttributes* out, irr::io::SAttributeReadWriteOptions* options) const override;
    void deserializeAttributes(irr::io::IAttributes* in, irr::io::SAttributeReadWriteOptions* options) override;
    Action* clone(SceneObject* newOwner) const override;

    irr::s32 getToggleControlType() const { return m_toggleControlType; }
    irr::s32 getControlIndex() const { return m_controlIndex; }
    // The blocks this action holds now.
    irr::s32 getHeldBlocks() const;

private:
    void apply(bool enable);
    void releaseHeldBlocks();

    irr::s32 m_toggleControlType = TCT_GAMEPLAY;
    bool m_controlEnabled = false;
    irr::core::stringc m_controlCategory;
    irr::core::stringc m_controlName;
    irr::s32 m_controlIndex = 16;
    irr::s32 m_triggerEffect = 0;
    irr::s32 m_param1 = 0;
    irr::s32 m_param2 = 0;
    irr::s32 m_param3 = 0;
    irr::s32 m_heldBlocks = 0;
    irr::u32 m_heldGeneration = 0;
};

// The actions that change objects' properties and the player's controls.
void registerObjectPropertyActions();
