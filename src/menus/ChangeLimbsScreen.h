#pragma once

// The limb selection: which body part of the resident a creature replaces. Pushed over the
// feeding screen in select mode (a chosen creature waits for its limb; confirming takes it
// from the inventory, cancelling gives it back) or from the experiment screen (every
// confirmed limb changes at once, free). It shows no menu of its own: the feeding screen
// draws the body-part markers while it is shown.

#include "gui/GUIMenuScreen.h"
#include "scene/SceneObjectHandle.h"

#include <irrString.h>

#include <string>

class BlorvinObject;
class FeedingScreen;
class GUIButton;
namespace irr::io {
class IAttributes;
}

class ChangeLimbsScreen : public GUIMenuScreen
{
public:
    static constexpr int kLegOnlySlot = 10; // the left lower leg: the quest's tutorial step
    static constexpr float kSeconds = 0.1f;

    // creatureDefinition: the creature's definition path ("" for none).
    ChangeLimbsScreen(GUIScreen* parent, irr::gui::IGUIEnvironment* environment, BlorvinObject* resident,
                      const char* creatureDefinition, bool flag);
    ~ChangeLimbsScreen() override;

    // The open limb selection, or null.
    static ChangeLimbsScreen* getInstance();

    bool OnEvent(const irr::SEvent& event) override;
    void draw() override;
    void OnPostRender(irr::u32 timeMs) override;
    void update() override;
    void close() override;
    void goBack();
    void requestBack() override;
    void open() override;
    void buildContents();

    bool isPartSelectable(int slot);
    void confirm();
    void cancel();
    void navigate();
    void setRowFromPart(int slot);

    void setSelectMode(bool select) { m_selectMode = select; }
    bool isSelectMode() const { return m_selectMode; }
    bool isLegOnlyMode() const { return m_legOnlyMode; }
    int getCurrentRow() const { return m_currentRow; }
    BlorvinObject* getResident() const;
    const std::string& getCreaturePath() const { return m_creaturePath; }
    const irr::core::stringw& getIconText() const { return m_iconText; }

    // Marker rows (0 at the feet, 6 at the head); the horns and the body lie in two rows.
    static int partRow(int slot, int direction);
    static bool isPartInRow(int slot, int row);

protected:
    int m_currentRow = -1;
    bool m_upPressed = false, m_downPressed = false, m_leftPressed = false, m_rightPressed = false;
    bool m_selectMode = false;
    bool m_legOnlyMode = false;
    bool m_backRequested = false;
    SceneObjectHandle m_resident;
    std::string m_creaturePath;
    irr::core::stringw m_iconText;
};
