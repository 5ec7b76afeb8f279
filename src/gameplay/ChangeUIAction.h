#pragma once

#include "scene/ObjectReference.h"
#include "scene/SceneObjectHandle.h"
#include "triggers/Action.h"

#include <irrString.h>

#include <vector>

namespace irr::gui {
class IGUIElement;
}
class DialogBox;
struct DialogBoxOption;

extern const irr::c8* const uiElementLiterals[];
extern const irr::c8* const uiActionLiterals[];

// "Change UI": opens and closes the journal, scope, feeding and tool-wheel screens, and opens
// the inventory picker and the clue card. A pick in the inventory picker is stored in the
// result variable and runs the select trigger, both found from the firing's context object.
class ChangeUIAction : public Action
{
public:
    enum Element : irr::s32
    {
        FeedingMenu = 0,
        Journal,
        Scope,
        ToolWheel,
        Inventory,
        Notice,
        DisplayText,
        Credits,
        UIElement,
        ElementCount,
    };
    enum Mode : irr::s32
    {
        Show = 0,
        Hide = 1,
        SetText = 2,
    };

    ACTION_TYPE(ChangeUIAction);
    ~ChangeUIAction() override;

    void execute(TriggerEventInfo& event) override;
    void reverse(TriggerEventInfo& event) override;
    bool logsItself() const override { return true; }

    irr::s32 getElement() const { return m_element; }
    irr::s32 getMode() const { return m_mode; }
    const irr::core::stringc& getImagePath() const { return m_imagePath; }
    bool getUseScanned() const { return m_useScanned; }
    // The inventory picker's answer: the item's name, or "Back" without an item.
    void onItemChosen(const DialogBoxOption* option, DialogBox* box);

private:
    void openInventory();
    void openNotice();
    // Drops the pickers that have closed and been let go by the screens.
    void releaseClosedBoxes();

    irr::s32 m_element = Inventory;
    irr::s32 m_mode = Show;
    irr::s32 m_elementId = -1;
    irr::core::stringw m_title;
    irr::core::stringw m_body;
    irr::core::stringc m_imagePath;
    // The context object of the last firing (its references resolve from it); whether it had one.
    SceneObjectHandle m_lastContext;
    bool m_lastHadContext = false;
    irr::core::stringc m_inventoryCategory;
    irr::core::stringw m_inventoryGroupFilter;
    ObjectReference m_resultVariableReference;
    ObjectReference m_onSelectTriggerReference;
    bool m_useScanned = false;
    bool m_allowBack = true;
    // The pickers this action opened, held so that their callbacks are cut when it goes.
    std::vector<DialogBox*> m_boxes;
};

void registerChangeUIAction();
