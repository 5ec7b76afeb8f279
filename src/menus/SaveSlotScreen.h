#pragma once

// The four save slots as cards, to start a new game in one (mode 0) or to load one (mode 1).
// Choosing a slot plays the outro and queues the level change; the screen stays open until the
// queued clear-menus event removes it. On a platform that keeps stored copies of the saves the
// load mode also transfers between the local slots and those copies, on worker queue 3.

#include "gui/GUIScreen.h"

#include <SColor.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <memory>
#include <string>

class DialogBox;
class GUIButton;
class GUIFreeTypeText;
class NoticeDialogBox;
struct DialogBoxOption;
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
    GUIButton* getSlotButton(int slot) const
    {
        return slot >= 0 && slot < kSlotCount ? m_slotButtons[static_cast<std::size_t>(slot)].get() : nullptr;
    }
    bool hasStoredSaves() const { return m_hasStoredSaves; }
    GUIScreen* getDownloadPopup() const;
    GUIScreen* getUploadPopup() const;
    void back(irr::gui::IGUIElement* button) override;
    // The back key also works while the intro runs (the outro then plays from there).
    bool OnEvent(const irr::SEvent& event) override;
    // The title, the cards and the toggle prompt in the new language.
    void onLanguageChanged() override;
    // The toggle prompt: reads the stored saves, then offers the transfer chooser.
    void onAction(irr::gui::IGUIElement* button) override;
    // The slot of the focused card, -1 when no card has the focus.
    int getFocusedSlot() const;
    float getPopupTimer() const { return m_popupTimer; }
    // Stored save texts above this size are refused.
    static constexpr std::size_t kMaxStoredSaveBytes = 4u << 20;
    // What a transfer job does on the worker: reads the four stored slots into the request's
    // texts, or writes texts[0] to the stored slot target; then stores the result. Only the
    // request is touched.
    static void runDownload(StoredSaveRequest& request);
    static void runUpload(StoredSaveRequest& request);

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
    std::array<GUIElementHandle<GUIButton>, kSlotCount> m_slotButtons; // children of the screen
    bool m_hasStoredSaves = false;
    float m_popupTimer = 0.0f;
    // S: the popups are held by handle; the requests are shared with their jobs.
    std::shared_ptr<StoredSaveRequest> m_download;
    std::shared_ptr<StoredSaveRequest> m_upload;
    GUIElementHandle<GUIScreen> m_downloadPopup;
    GUIElementHandle<GUIScreen> m_uploadPopup;
    GUIFreeTypeText* m_title = nullptr; // child of the screen
    // The stored saves the chooser offers, as read, and whether each may be imported.
    std::array<std::string, kSlotCount> m_storedTexts;
    std::array<bool, kSlotCount> m_storedImportable{};
    int m_transferSlot = -1; // the local slot of the open chooser
    bool m_transferExport = false;
    int m_pendingSlot = -1;                             // the slot the overwrite question asks about
    std::shared_ptr<StoredSaveRequest> m_pendingUpload; // waits for the overwrite answer

    void buildLayout();
    void selectStartingFocus();
    GUIScreen* openWaitingPopup();
    void closePopup(GUIElementHandle<GUIScreen>& popup);
    void showNotice(irr::s32 textId);
    NoticeDialogBox* askQuestion(irr::s32 textId);
    void openTransferChooser();
    void onOverwriteAnswered(const DialogBoxOption* option, DialogBox* box);
    void onTransferChosen(const DialogBoxOption* option, DialogBox* box);
    void onUploadAnswered(const DialogBoxOption* option, DialogBox* box);
    void importStoredSave(int stored, int slot);
    void exportSlot(int slot, int stored);
    void startUpload(std::shared_ptr<StoredSaveRequest> request);
    void closeToLevel(int slot);
    void onSlotPressed(GUIButton* button);
    void onSlotFocused(GUIButton* button);
};
