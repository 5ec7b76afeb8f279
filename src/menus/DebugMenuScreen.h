#pragma once

// The developer's debug page: level browser, a full inventory, random diets, the pinned quest,
// wiping the diets and the triggers a level exposes to it. The page exists only for a
// developer: without the developer overlay it builds no rows (and says so in the log).

#include "menus/OptionPage.h"

class GUIButton;
class SaveManager;

class DebugMenuScreen : public OptionPage
{
public:
    static constexpr irr::s32 kRowWidth = 450;
    // The fixed rows, top to bottom; the exposed triggers follow them.
    static constexpr const wchar_t* kLevelSelectText = L"Level Select";
    static constexpr const wchar_t* kMaxOutInventoryText = L"Max Out Inventory";
    static constexpr const wchar_t* kTransformAllText = L"Transform All Blorvins";
    static constexpr const wchar_t* kCompletePinnedQuestText = L"Complete Pinned Quest";
    static constexpr const wchar_t* kClearFeedingHistoryText = L"Clear Feeding History";
    static constexpr irr::s32 kFixedRowCount = 5;
    // Each resident's random diet: this many creature names, each followed by ";".
    static constexpr irr::s32 kDietLength = 15;
    static constexpr irr::s32 kResidentCount = 12;
    static const char* const kResidentNames[kResidentCount];

    DebugMenuScreen(GUIScreen* parentScreen, irr::gui::IGUIEnvironment* environment, bool isFrontEnd);

    irr::core::stringw titleText() const override { return L"Debug"; }
    void buildContents() override;

    // ---- what the rows do ----
    // The developer tools open their level browser on their next update.
    static void requestLevelBrowser();
    // Every creature, bug, tool and sauce in the inventory, everything scanned, every resident
    // fed every creature once; then a save.
    static void maxOutInventory();
    // Each of the twelve residents gets fifteen creatures of one shuffled walk of the creature
    // list as its diet; then a save. Without any creature nothing changes and nothing is saved.
    static void transformAllBlorvins();
    static void completePinnedQuest();
    static void clearFeedingHistory();
    // Runs every exposed trigger of that name (with no triggering object), saving after each.
    static void runExposedTrigger(const irr::core::stringc& name);

    // The category's integer entry folder + file name is set to value for every file of the
    // folder whose name has four characters or more. The folder is read where it lies: the
    // working directory, which job threads open relative paths against, does not change. A
    // folder outside "Content/" or one that cannot be read changes nothing (a log line).
    static void setFolderEntries(const char* folder, int category, int value);

private:
    void onLevelSelect(GUIButton* button);
    void onMaxOutInventory(GUIButton* button);
    void onTransformAll(GUIButton* button);
    void onCompletePinnedQuest(GUIButton* button);
    void onClearFeedingHistory(GUIButton* button);
    void onExposedTrigger(GUIButton* button);
};
