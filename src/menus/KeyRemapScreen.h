#pragma once

// The key-remap page: under a selector of the connected input devices, one heading per action
// of player 0's first action map followed by one row per binding of that action on the chosen
// device. A heading's press adds a binding that waits for the next button; a row re-records or
// deletes its own. Bindings change in the map in place; leaving the page writes the player's
// remapping file.

#include "gui/GUIMenuScreen.h"

#include <vector>

class GUIOptionCycle;
class GUIRemapButton;
class GUIRemapRow;
class InputActionMap;
struct InputBinding;

class KeyRemapScreen : public GUIMenuScreen
{
public:
    static constexpr irr::s32 kMenuWidth = 450;
    static constexpr irr::s32 kOptionHeight = 36;
    static constexpr irr::s32 kRowWidth = 600;
    static constexpr irr::s32 kTitleString = 75;
    static constexpr irr::s32 kSelectorString = 125;
    static constexpr int kBackSound = 8;

    // The controls page makes it and pushes it straight over itself.
    KeyRemapScreen(GUIScreen* parentScreen, irr::gui::IGUIEnvironment* environment, bool isFrontEnd);
    ~KeyRemapScreen() override;

    void OnPostRender(irr::u32 timeMs) override;
    void close() override;
    void back(irr::gui::IGUIElement* button) override;
    // Rebuilds every row for the selected device.
    void open() override;
    virtual void buildContents();
    virtual void linkNavigation();

    // A row waits for a button: the back input then leaves nothing.
    bool isCapturing() const;
    // A new binding of the heading's action on the selected device, not in use yet, and its
    // row right below the heading, already waiting for a button.
    GUIRemapRow* addBindingRow(GUIRemapButton* heading);

    GUIOptionCycle* getDeviceSelector() const { return m_deviceSelector; }
    irr::s32 getSelectedDeviceIndex() const { return m_selectedDevice; }
    irr::s32 getRequestedDeviceIndex() const { return m_requestedDevice; }
    bool isFrontEnd() const { return m_isFrontEnd; }

private:
    void onDeviceChanged(irr::s32 value);
    void onAddBinding(GUIRemapButton* heading);
    void onBindingCaptured(GUIRemapRow* row);
    void onRowDeleted(GUIRemapRow* row);
    GUIRemapRow* makeRow(GUIRemapButton* heading, irr::s32 action, InputBinding* binding);
    // Elements that went out of use inside their own handlers leave the GUI here, a frame later.
    void removeRetired();
    void retire(irr::gui::IGUIElement* element);
    static InputActionMap* actionMap();

    GUIOptionCycle* m_deviceSelector = nullptr;    // a child
    std::vector<irr::gui::IGUIElement*> m_retired; // grabbed until removed
    // Where the back prompt stood before the page first raised it.
    irr::core::recti m_backPromptHome;
    bool m_backPromptPlaced = false;
    irr::s32 m_selectedDevice = -1;
    irr::s32 m_requestedDevice = -1;
    bool m_isFrontEnd;
};
