#pragma once

// The limb selection: which body part of the resident a creature replaces. Pushed over the
// feeding screen in select mode (a chosen creature waits for its limb; confirming takes it
// from the inventory, cancelling gives it back) or from the experiment screen (every
// confirmed limb changes at once, free). It shows no menu of its own: the feeding screen
// draws the body-part markers while it is shown.

#include "menus/ResidentMenuScreen.h"

#include <irrString.h>

#include <array>
#include <functional>
#include <string>

class BlorvinObject;
class FeedingScreen;
class GUIButton;
namespace irr::io {
class IAttributes;
}

class ChangeLimbsScreen : public ResidentMenuScreen
{
public:
    static constexpr int kLegOnlySlot = 10; // the left lower leg: the quest's tutorial step
    static constexpr float kSeconds = 0.1f;
    static constexpr float kConfirmOutroSeconds = 1.0f;
    static constexpr int kSlotCount = 15;
    static constexpr int kRowCount = 7;

    // What the marker moves read of each slot: whether it may be chosen and its marker's x on
    // the screen.
    struct MarkerLayout
    {
        std::array<bool, kSlotCount> selectable{};
        std::array<int, kSlotCount> x{};
    };
    // What the first hovered part is chosen from.
    struct PartFacts
    {
        std::array<bool, kSlotCount> requested{}; // a quest asks for the creature there
        std::array<bool, kSlotCount> selectable{};
        std::array<bool, kSlotCount> transformed{}; // the slot carries a creature part
    };

    // creatureDefinition: the creature's definition path ("" for none).
    ChangeLimbsScreen(GUIScreen* parent, irr::gui::IGUIEnvironment* environment, BlorvinObject* resident,
                      const char* creatureDefinition, bool flag);
    ~ChangeLimbsScreen() override;

    // The open limb selection, or null.
    static ChangeLimbsScreen* getInstance();

    bool OnEvent(const irr::SEvent& event) override;
    void update() override;
    void open() override;
    void buildContents();

    bool isPartSelectable(int slot);
    // A quest asks for this screen's creature on the slot (in leg-only mode: the left lower leg).
    bool isRequested(int slot);
    void confirm();
    void cancel();
    void navigate();
    void setRowFromPart(int slot);

    void setSelectMode(bool select) { m_selectMode = select; }
    bool isSelectMode() const { return m_selectMode; }
    bool isLegOnlyMode() const { return m_legOnlyMode; }
    int getCurrentRow() const { return m_currentRow; }
    const std::string& getCreaturePath() const { return m_creaturePath; }
    const irr::core::stringw& getIconText() const { return m_iconText; }

    // Marker rows (0 at the feet, 6 at the head); the horns and the body lie in two rows.
    static int partRow(int slot, int direction);
    static bool isPartInRow(int slot, int row);
    // The row a slot is counted in (the horns 5, the body 3); -1 for no slot.
    static int rowOf(int slot);
    // Up (+1) or down (-1) from the hovered slot: the first row that way (skipping the row
    // partRow names for the hovered slot and that direction) with a selectable slot, and there
    // the slot horizontally nearest to the hovered marker (the lower slot on a tie). The
    // hovered slot when none lies that way.
    static int findVerticalNeighbour(int hovered, int direction, const MarkerLayout& layout);
    // Left (-1) or right (+1) within the row: the nearest selectable slot strictly on that side
    // of the hovered marker (the lower slot on a tie), else the hovered slot.
    static int findHorizontalNeighbour(int hovered, int row, int direction, const MarkerLayout& layout);
    // The first hovered part: a requested slot, else a selectable one without a creature part,
    // else (residentChoice given, the resident fully transformed) the resident's own choice,
    // else the first selectable slot; -1 when nothing is selectable.
    static int chooseInitialPart(const PartFacts& facts, const std::function<int()>& residentChoice);
    // The leg-only rule from Player.xml's limb-selection quest (its state above 1 and below 4).
    static bool readLegOnlyMode();

protected:
    // A click on the back prompt cancels as "Menu Back" does (the key itself is read in update).
    void back(irr::gui::IGUIElement* button) override;
    // Each slot's selectability and marker x from the feeding screen (all unselectable without).
    MarkerLayout readMarkerLayout();
    PartFacts readPartFacts();
    void onPlaceholder(GUIButton* option);

    int m_currentRow = -1;
    bool m_upPressed = false, m_downPressed = false, m_leftPressed = false, m_rightPressed = false;
    bool m_selectMode = false;
    bool m_legOnlyMode = false;
    std::string m_creaturePath;
    irr::core::stringw m_iconText;
};
