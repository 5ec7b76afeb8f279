#pragma once

// The item pickers: a grid of sticker tiles (or a one-column list) built from options whose
// keys name item definitions, and the clue card. createInventoryDialogBox fills a picker
// from the inventory the save holds.

#include "gui/DialogBox.h"

#include <string>
#include <vector>

class AttributeSet;
class GUIScrollList;

class InventoryDialogBox : public NoticeDialogBox
{
public:
    static constexpr irr::s32 kMaxItems = 100;
    static constexpr irr::s32 kOpenSound = 40;
    static constexpr const char* kTileTexture = "Content/Screens/Inventory/ContainerBasic.dds";
    static constexpr const char* kNewTileTexture = "Content/Screens/Inventory/ContainerNew.dds";
    static constexpr const char* kListTileTexture = "Content/Screens/Inventory/TitleSwatch.dds";
    static constexpr const char* kBackgroundTexture = "Content/Screens/Inventory/InventoryBackground.dds";

    // listMode 0 is the sticker grid, 1 the one-column text list.
    InventoryDialogBox(GUIScreen* parent, irr::gui::IGUIEnvironment* environment, const wchar_t* title,
                       const wchar_t* subText, const std::vector<DialogBoxOption>& options,
                       DialogBoxMode mode = DialogBoxMode::Inventory, bool fillEmptySlots = false,
                       irr::s32 listMode = 0);

    void setBackEnabled(bool enabled) override;
    irr::gui::IGUIElement* getOptionElement(irr::s32 index) const override;
    irr::s32 getOptionElementCount() const override;

    // Items whose counter in the set (named like the tile) is 0 show as new; the others'
    // counters go down by one.
    void markNewItems(AttributeSet* counters);
    void setBackInstructionText(const wchar_t* text);

    GUIScrollList* getItemList() const { return m_itemList; }
    irr::s32 getListMode() const { return m_listMode; }
    // The tiles of the options, in order (the empty padding tiles are not among them).
    const std::vector<GUIButton*>& getTiles() const { return m_tiles; }

protected:
    void buildInventoryLayout();
    GUIButton* makeTile(const DialogBoxOption& option, const AttributeSet* definition, const char* name);
    void onTilePressed(GUIButton* tile);
    void onBackInstruction(GUIButton*) { back(nullptr); }

    GUIScrollList* m_itemList = nullptr; // children of the box (or of the holder)
    GUIImage* m_boxHolder = nullptr;
    GUIFreeTypeText* m_backInstruction = nullptr;
    GUIButton* m_backPrompt = nullptr;
    std::vector<GUIButton*> m_tiles;
    irr::s32 m_listMode;
    bool m_fillEmptySlots;
};

// The polaroid-style clue card: a title swatch, the clue's text, a picture once one is set and
// a skip prompt that fades in when the card is up.
class ClueDialogBox : public NoticeDialogBox
{
public:
    static constexpr const char* kCardTexture = "Content/Screens/Clue/ClueDialogue.dds";
    static constexpr const char* kSwatchTexture = "Content/Screens/Clue/Swatch.dds";
    static constexpr const char* kPolaroidTexture = "Content/Screens/NewZorb/Polaroid.dds";
    static constexpr const char* kPaperClipTexture = "Content/Screens/Interview/PaperClip.dds";

    ClueDialogBox(GUIScreen* parent, irr::gui::IGUIEnvironment* environment, const wchar_t* title, const wchar_t* body);

    void onClosed() override;
    void onIntroFinished() override;
    // The picture on the polaroid; with one the card moves aside for the photo.
    void setImage(const std::string& texturePath);
    using NoticeDialogBox::setImage;

    GUIImage* getCard() const { return m_card; }
    GUIImage* getPolaroid() const { return m_polaroid; }
    GUIFreeTypeText* getBackInstruction() const { return m_backInstruction; }

private:
    void buildClueLayout();

    GUIImage* m_card = nullptr; // children of the box (or of each other)
    GUIImage* m_polaroid = nullptr;
    GUIImage* m_picture = nullptr;
    GUIFreeTypeText* m_backInstruction = nullptr;
};

// Splits the lists at ','; lists every item of the inventory (definition path to count) whose
// definition's "Category" is one of categories and, with a group list, one of whose "Groups"
// is listed and not excluded: a copy per item held (one above 50), at most about 100, sorted.
std::vector<DialogBoxOption> collectInventoryOptions(const AttributeSet* inventory, const std::string& categories,
                                                     const std::wstring& groups, const std::wstring& excludedGroups);
// The picker over the save's inventory, pushed on the ScreenManager; null without one.
InventoryDialogBox* createInventoryDialogBox(const std::string& categories, const std::wstring& groups,
                                             const std::wstring& excludedGroups, const wchar_t* title,
                                             const wchar_t* subText, bool fillEmptySlots);

// The developer key's picker over two demo items, which logs the pick. Its title and line
// are language texts kTestPickerTitle and the one after it.
constexpr irr::s32 kTestPickerTitle = 160;
InventoryDialogBox* openTestInventoryPicker();
