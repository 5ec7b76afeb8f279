#pragma once

// The four save slots as cards, to start a new game in one (mode 0) or to load one (mode 1).
// Choosing a slot plays the outro and queues the level change; the screen stays open until the
// queued clear-menus event removes it. On a platform that keeps stored copies of the saves the
// load mode also transfers between the local slots and those copies, on worker queue 3.

#include "gui/GUIScreen.h"

#include <SColor.h>

#include <array>
#include <atomic>
#include <memory>
#include <string>

class GUIButton;
struct SaveSlotSummary;

// One stored-save request (a read of the four stored slots, or one write): the job fills the
// texts and then stores the result; the screen reads the texts only once it sees a result.
// The job never touches the screen; a screen that gave up on a request simply lets it go.
struct StoredSaveRequest
{
    std::array<std::string, 4> texts; // read: one per stored slot; write: texts[0] is written
    int target = 0;                   // write: the stored slot
    std::atomic<int> result{0};       // 0 pending, 1 failed, 2 succeeded
};

class SaveSlotScreen : public GUIScreen
{
public:
    enum Mode : int
    {
        NewGame = 0,
        Load = 1,
    };
    static constexpr int kSlotCount = 4;
    static constexpr irr::s32 kElementId = 11;
    static constexpr const char* kCardTexture = "Content/Screens/Objects/Box01.dds";
    static constexpr float kTransferTimeoutSeconds = 30.0f;
    static constexpr float kPopupMinimumSeconds = 1.0f;
    static constexpr int kWorkerQueue = 3;

    SaveSlotScreen(int mode, GUIScreen* parentScreen, irr::gui::IGUIEnvironment* environment, bool instant);
    ~SaveSlotScreen() override;

    // The live save-slot screen, null when there is none.
    static SaveSlotScreen* getInstance();

    // ---- S's declarations (SaveSlotScreen.cpp) ----
    void update() override;
    void close() override;
    const irr::c8* getTypeName() const override { return "GUIImage"; }
    void chooseSlot(int slot);
    void startSlot(int slot);
    void updateTogglePrompt(int slot);
    int getMode() const { return m_mode; }
    GUIButton* getSlotButton(int slot) const { return slot >= 0 && slot < kSlotCount ? m_slotButtons[slot] : nullptr; }
    bool hasStoredSaves() const { return m_hasStoredSaves; }
    GUIScreen* getDownloadPopup() const;
    GUIScreen* getUploadPopup() const;

    // ---- K's declarations (SaveSlotCard.cpp) ----
    struct CardColors
    {
        irr::video::SColor base, mid, dark;
    };
    // base with each of red, green and blue lowered by min(smallest, 60) (mid) and
    // min(smallest, 120) (dark); alpha kept.
    static CardColors cardColors(irr::video::SColor base);
    // The card's player colour: the save's PlayerColorIndex when the slot holds a save, else the
    // slot number.
    static irr::video::SColor cardBaseColor(const SaveSlotSummary& summary, int slot);
    // A focused card's values t milliseconds after it took the focus: A eases from 1 to 0.8 and
    // B from 0 to 0.2, reached at 15 s and held.
    static void focusedCardValues(irr::u32 focusedMs, float& a, float& b);
    // The card's play time: hours:minutes:seconds, "N/A" for 0 and for a time that is negative
    // or not a number.
    static irr::core::stringw cardPlayTimeText(float seconds);
    // The picture of a card whose level has none (or of an empty slot).
    static constexpr const char* kEmptyCardPicture = "Content/Models/Editor/TransWhite.dds";
    // (Re)builds the card of a slot button (the slot is its element id).
    void buildCard(GUIButton* button);
    // The button's state changed: the noise effects of the button, its outline and plate.
    void highlightCard(GUIButton* button);
    // Before each draw of the button: its A and B values at device time nowMs.
    void animateCard(GUIButton* button, irr::u32 nowMs);

private:
    int m_mode = NewGame;
    std::array<GUIButton*, kSlotCount> m_slotButtons{}; // children of the screen
    bool m_hasStoredSaves = false;
    float m_popupTimer = 0.0f;
    // S: the popups are held by handle; the requests are shared with their jobs.
    std::shared_ptr<StoredSaveRequest> m_download;
    std::shared_ptr<StoredSaveRequest> m_upload;
};
