#include "objects/ObjectPropertyActions.h"
#include "input/InputActionMap.h"
#include "input/InputManager.h"
#include "platform/input/RawMice.h"
#include "platform/input/ScriptedControllers.h"
#include "triggers/TriggerEventInfo.h"
#include "triggers/TriggerObject.h"

#include "triggers/TriggerTestLevel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace irr;

namespace {

class ObjectPropertyActionsTest : public test::TriggerTestLevel
{
protected:
    static constexpr const hid::RawMouseDriver* kNoRawMice[1] = {nullptr};

    void SetUp() override
    {
        TriggerTestLevel::SetUp();
        registerObjectPropertyActions();
        hid::setRawMouseDrivers(kNoRawMice, 0);
        m_input = std::make_unique<InputManager>();
        m_input->init(device(), std::make_unique<hid::ScriptedControllers>());
        m_input->reset();
        InputManager::setInstance(m_input.get());
        map()->clearBlocks();
    }
    void TearDown() override
    {
        m_actions.clear();
        InputManager::setInstance(nullptr);
        m_input.reset();
        hid::setRawMouseDrivers(nullptr, 0);
        TriggerTestLevel::TearDown();
    }

    InputActionMap* map() { return m_input->getActionMap(0, 0); }
    s32 jump() { return map()->findAction("Jump"); }
    bool jumpFree() { return map()->isActionUnblocked(jump()); }

    PlayerControlsAction* controls(test::TextAttributes attributes)
    {
        m_actions.push_back(test::actionFromText(AT_PLAYER_CONTROLS, root_object(), attributes));
        return dynamic_cast<PlayerControlsAction*>(m_actions.back().get());
    }
    SceneObject* root_object()
    {
        if (!m_owner)
            m_owner = addObject(nullptr, 900);
        return m_owner;
    }
    static void fire(Action* action)
    {
        TriggerEventInfo event;
        action->execute(event);
    }
    static void undo(Action* action)
    {
        TriggerEventInfo event;
        action->reverse(event);
    }

    std::unique_ptr<InputManager> m_input;
    std::vector<std::unique_ptr<Action>> m_actions;
    SceneObject* m_owner = nullptr;
};

TEST_F(ObjectPropertyActionsTest, TwoDisablingFiringsNeedTwoEnablingOnesAndResetClearsBoth)
{
    PlayerControlsAction* offA = controls({{"ToggleControlType", "Gameplay Controls"}, {"ControlEnabled", "false"}});
    PlayerControlsAction* offB = controls({{"ToggleControlType", "Gameplay Controls"}, {"ControlEnabled", "false"}});
    PlayerControlsAction* on = controls({{"ToggleControlType", "Gameplay Controls"}, {"ControlEnabled", "true"}});
    ASSERT_NE(offA, nullptr);
    ASSERT_TRUE(offA->canUndo());
    fire(offA);
    fire(offB);
    EXPECT_FALSE(jumpFree());
    fire(on);
    EXPECT_FALSE(jumpFree());
    fire(on);
    EXPECT_TRUE(jumpFree());

    // The undo gives a block back as an enabling firing does.
    fire(offA);
    undo(offA);
    EXPECT_TRUE(jumpFree());

    fire(offA);
    fire(offB);
    PlayerControlsAction* reset = controls({{"ToggleControlType", "Reset Controls"}});
    fire(reset);
    EXPECT_TRUE(jumpFree());
    undo(reset); // Reset Controls is not undone
    EXPECT_TRUE(jumpFree());
    // Blocks cleared by the reset are not given back a second time.
    EXPECT_EQ(offA->getHeldBlocks(), 0);
    fire(offB);
    offA->abandon();
    EXPECT_FALSE(jumpFree());
}

TEST_F(ObjectPropertyActionsTest, HeldBlocksAreGivenBackWhenAbandonedOrDestroyed)
{
    PlayerControlsAction* off = controls({{"ToggleControlType", "Gameplay Controls"}, {"ControlEnabled", "false"}});
    fire(off);
    fire(off);
    EXPECT_EQ(off->getHeldBlocks(), 2);
    off->abandon();
    EXPECT_TRUE(jumpFree());
    EXPECT_EQ(off->getHeldBlocks(), 0);

    // A level that ends with controls off: its actions go with it and so do their blocks.
    fire(off);
    m_actions.clear();
    EXPECT_TRUE(jumpFree());

    // Through the trigger that owns it: going back to the loaded state abandons the action.
    auto* trigger = new TriggerObject(root(), smgr(), 77);
    trigger->drop();
    trigger->setOnTriggerEvent(AT_PLAYER_CONTROLS);
    Action* owned = trigger->getAction();
    ASSERT_NE(owned, nullptr);
    fire(owned);
    EXPECT_FALSE(jumpFree());
    trigger->resetToLoadedState();
    EXPECT_TRUE(jumpFree());
    fire(owned);
    trigger->remove();
    EXPECT_TRUE(jumpFree());
}

TEST_F(ObjectPropertyActionsTest, SpecificControlAndCategoryBlockOnlyTheirActions)
{
    PlayerControlsAction* jumpOff =
        controls({{"ToggleControlType", "Specific Control"}, {"ControlName", "jump"}, {"ControlEnabled", "false"}});
    EXPECT_EQ(jumpOff->getControlIndex(), jump());
    fire(jumpOff);
    EXPECT_FALSE(jumpFree());
    EXPECT_TRUE(map()->isActionUnblocked(map()->findAction("Crouch")));
    undo(jumpOff);
    EXPECT_TRUE(jumpFree());

    // An unknown name finds no action: firing changes nothing and holds nothing.
    PlayerControlsAction* unknown =
        controls({{"ToggleControlType", "Specific Control"}, {"ControlName", "Fly"}, {"ControlEnabled", "false"}});
    EXPECT_EQ(unknown->getControlIndex(), -1);
    fire(unknown);
    EXPECT_EQ(unknown->getHeldBlocks(), 0);

    // The attributes written name the control as the map spells it and read back the same.
    test::AttributeSetPtr out(createAttributeSet());
    jumpOff->serializeAttributes(out.get(), nullptr);
    EXPECT_EQ(std::string(out->getAttributeAsString("ControlName").c_str()), "Jump");
    EXPECT_FALSE(out->existsAttribute("ControlCategory"));
    std::unique_ptr<Action> copy(jumpOff->clone(root_object()));
    EXPECT_EQ(dynamic_cast<PlayerControlsAction*>(copy.get())->getControlIndex(), jump());
}

} // namespace
