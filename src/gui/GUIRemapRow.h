#pragma once

// The entries of the key-remap screen. A GUIRemapButton heads each action (its name, a leader
// line and an add icon); a GUIRemapRow below it stands for one binding of that action (the
// button's name and a delete icon). Pressing a row makes it wait for the next button the input
// manager records, which then replaces the row's binding.

#include "core/Event.h"
#include "gui/GUIMenuButton.h"

struct InputBinding;
class InputActionMap;
class GUITextButton;
class GUIRemapRow;

class GUIRemapButton : public GUIMenuButton
{
public:
    static constexpr const char* kAddIconPath = "Content/Screens/Buttons/RemapAdd.dds";

    GUIRemapButton(GUIScreen* owner, irr::s32 actionIndex, const wchar_t* actionName, irr::gui::IGUIFont* font,
                   irr::gui::IGUIEnvironment* environment, irr::gui::IGUIElement* parent, irr::s32 id,
                   const irr::core::recti& rectangle);
    ~GUIRemapButton() override;

    // Fired with the button when a new binding row is asked for.
    Event<GUIRemapButton*> addRequested;

    irr::s32 getActionIndex() const { return m_actionIndex; }
    bool isAddingAllowed() const { return m_addingAllowed; }
    GUIButton* getAddIcon() const { return m_addIcon; }
    GUIButton* getLeaderLine() const { return m_leaderLine; }

private:
    friend class GUIRemapRow;
    void onAdd(GUIButton*);
    // A waiting row of the action hides the icon so that only one row waits at a time.
    void setAddingAllowed(bool allowed);

    GUIButton* m_addIcon = nullptr; // children
    GUIButton* m_leaderLine = nullptr;
    irr::s32 m_actionIndex;
    bool m_addingAllowed = true;
};

class GUIRemapRow : public GUIButton
{
public:
    static constexpr const char* kDeleteIconPath = "Content/Screens/Buttons/RemapDelete.dds";
    // Frames without Confirm or the left mouse button before a recording is taken.
    static constexpr irr::s32 kSettleFrames = 6;

    // The binding belongs to player 0's first action map; the row only points at it and lets
    // go of it when the map frees it.
    GUIRemapRow(GUIScreen* owner, GUIRemapButton* remapButton, irr::s32 actionIndex, InputBinding* binding,
                irr::gui::IGUIEnvironment* environment, irr::gui::IGUIElement* parent, irr::s32 id,
                const irr::core::recti& rectangle);
    ~GUIRemapRow() override;

    bool OnEvent(const irr::SEvent& event) override;
    void OnPostRender(irr::u32 timeMs) override;
    void setEnabled(bool enabled) override;
    void onMenuCode(irr::u32 menuCode) override;
    void select() override;
    void deselect() override;

    // Fired with the row when its binding comes into use.
    Event<GUIRemapRow*> bindingChanged;
    // Fired with the row when its delete icon is pressed and the binding may go.
    Event<GUIRemapRow*> deleteRequested;

    // Null once the action map has freed the binding.
    InputBinding* getBinding();
    bool isWaiting() const { return m_waiting; }
    irr::s32 getActionIndex() const { return m_actionIndex; }
    irr::s32 getSettleFrames() const { return m_settleFrames; }
    void setFont(irr::gui::IGUIFont* font);
    GUITextButton* getLabel() const { return m_label; }
    GUIButton* getAddIcon() const { return m_addIcon; }
    GUIButton* getDeleteButton() const { return m_deleteButton; }
    GUIButton* getWaitBackground() const { return m_waitBackground; }
    GUIButton* getHighlight() const { return m_highlight; }

    // The delete icon's action: the binding goes out of use, unless it is the last one of an
    // action the player cannot do without.
    void requestDelete();
    // The name a player reads for a binding's button code: the language's "$Button_<code>"
    // text, else the key's own letter, digit or function-key name, else the code itself.
    static irr::core::stringw displayName(const wchar_t* code);

private:
    void onPressed(GUIButton*);
    void onLabelClicked(GUIButton*);
    void onDeleteClicked(GUIButton*);
    void showButtonName();
    // Confirm or the left mouse button is down: the press that started a wait may still be.
    bool isPressHeld() const;
    // Recording starts again, as the row's waiting says.
    void restartRecording();
    void takeRecording();
    bool isBindingActive();
    GUIRemapButton* remapButton() const { return m_remapButton.get(); }

    GUIElementHandle<GUIRemapButton> m_remapButton;
    GUITextButton* m_label = nullptr; // children
    GUIButton* m_highlight = nullptr;
    GUIButton* m_waitBackground = nullptr;
    GUIButton* m_addIcon = nullptr;
    GUIButton* m_deleteButton = nullptr;
    irr::s32 m_actionIndex;
    irr::s32 m_settleFrames = 0;
    InputBinding* m_binding; // the action map's
    bool m_waiting = false;
};
