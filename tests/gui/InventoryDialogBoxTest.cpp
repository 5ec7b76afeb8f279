/*
 * Exercises the item picker from the stored inventory to the reported choice. Attribute keys are
 * definition paths and their values are counts; collectInventoryOptions turns them into options,
 * and the dialog box turns those into tiles in a scroll list. The fixture supplies definitions,
 * inventory and sound through the screen manager's services and records picks and sounds. A box
 * has to be pushed and ticked before it counts as shown, and a closing box also needs ticks to
 * report its pick.
 */
#include "gui/InventoryDialogBox.h"
#include "GUIFixture.h"
#include "content/scene/DefinitionCache.h"
#include "content/texture/DdsImageLoader.h"
#include "core/DeviceAccess.h"
#include "core/attributes/AttributeSet.h"
#include "core/util/ScreenUtils.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIScrollList.h"

#include <ILogger.h>
#include <IrrlichtDevice.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const char* const kCompass = "Content/Definitions/Items/DemoCompass.xml";
const char* const kKey = "Content/Definitions/Items/DemoKey.xml";
const char* const kLamp = "Content/Definitions/DemoLamp.xml"; // a "Decoration" without groups

class InventoryDialogBoxTest : public test::GUITest
{
public:
    // Public because the test bodies, which are derived classes, take its address through this
    // class's name; a protected member would not allow that. The index is -1 when the box closes
    // without a pick.
    void onChosen(const DialogBoxOption* option, DialogBox*) { m_picks.push_back(option->index); }

protected:
    void SetUp() override
    {
        GUITest::SetUp();
        // The tile and sticker textures are DDS files, so the loader has to be registered before a
        // box is built.
        registerDdsImageLoader(device()->getVideoDriver());
        m_screens->getServices().definitions = &m_definitions;
        // The service is a function returning the inventory, so a test can fill m_inventory after
        // setup and still be seen.
        m_screens->getServices().inventory = [this] { return &m_inventory; };
        m_screens->getServices().playSound = [this](int id) { m_sounds.push_back(id); };
    }
    // Fills in just the key. The indexes that the tests later read from their picks are therefore
    // assigned by the box.
    static std::vector<DialogBoxOption> items(const std::vector<const char*>& keys)
    {
        std::vector<DialogBoxOption> options(keys.size());
        for (size_t i = 0; i < keys.size(); ++i)
            options[i].key = keys[i];
        return options;
    }
    InventoryDialogBox* push(InventoryDialogBox* box)
    {
        // The handler is added before the push, so no choice can be missed. The cast makes the
        // object's type match the class of the member pointer. After drop() the box lives through
        // the screen manager, and the returned pointer is good while it stays there.
        box->optionChosenEvent.addHandler(static_cast<InventoryDialogBoxTest*>(this),
                                          &InventoryDialogBoxTest::onChosen);
        m_screens->pushScreen(box, nullptr);
        box->drop();
        return box;
    }
    // One step has two halves: the screens are updated first, then the element tree runs its
    // animators with the current time.
    void ticks(int count)
    {
        for (int i = 0; i < count; ++i) {
            screenTick();
            root()->OnPostRender(runState().getTimeMs());
        }
    }
    static std::vector<std::string> keys(const std::vector<DialogBoxOption>& options)
    {
        std::vector<std::string> result;
        for (const DialogBoxOption& option : options)
            result.push_back(option.key);
        return result;
    }

    DefinitionCache m_definitions;
    AttributeSet m_inventory;
    std::vector<irr::s32> m_picks;
    std::vector<int> m_sounds;
};

TEST_F(InventoryDialogBoxTest, TheGridTakesItsShapeFromTheOptionCount)
{
    struct Case
    {
        int options;
        bool fill;
        int columns, rows, items;
    };
    // Five options still fit in one row. Six switch to four columns and need two rows. Three keep
    // four columns, and with filling on, one padding tile brings the item count to 4.
    const Case cases[] = {{5, false, 5, 1, 5}, {6, false, 4, 2, 6}, {3, true, 4, 1, 4}, {3, false, 4, 1, 3}};
    for (const Case& c : cases) {
        std::vector<const char*> keys(static_cast<size_t>(c.options), kCompass);
        auto* box = push(
            new InventoryDialogBox(nullptr, env(), L"Bag", L"Pick", items(keys), DialogBoxMode::Inventory, c.fill, 0));
        GUIScrollList* list = box->getItemList();
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->getColumns(), c.columns) << c.options;
        EXPECT_EQ(list->getRows(), c.rows) << c.options;
        EXPECT_EQ(list->getItemCount(), c.items) << c.options;
        EXPECT_EQ(box->getOptionElementCount(), c.options) << "padding tiles are no options";
        EXPECT_EQ(box->getTiles()[0]->getRelativePosition().getWidth(), scaleToScreen(160));
        // Removes the box and gives it a tick to go, so the next case starts with an empty stack.
        m_screens->clearAllStacks();
        ticks(1);
    }
    // Round brackets make four copies of the value, one opening sound for each case.
    EXPECT_EQ(m_sounds, std::vector<int>(4, InventoryDialogBox::kOpenSound));
}

TEST_F(InventoryDialogBoxTest, AnItemWithoutDefinitionGetsATileOnlyInTheList)
{
    // The second key has no file behind it and the third points outside the content folder.
    const auto options = items({kCompass, "Content/Definitions/Items/Missing.xml", "../outside.xml"});
    auto* grid = push(new InventoryDialogBox(nullptr, env(), L"", L"", options, DialogBoxMode::Inventory, false, 0));
    EXPECT_EQ(grid->getOptionElementCount(), 1);
    m_screens->clearAllStacks();
    ticks(1);
    // The last argument selects the layout: 0 gave the grid above, 1 gives a list of one column
    // and four rows. The list keeps all three entries, while the grid kept the compass alone.
    auto* list = push(new InventoryDialogBox(nullptr, env(), L"", L"", options, DialogBoxMode::Inventory, false, 1));
    EXPECT_EQ(list->getOptionElementCount(), 3);
    EXPECT_EQ(list->getItemList()->getColumns(), 1);
    EXPECT_EQ(list->getItemList()->getRows(), 4);
}

TEST_F(InventoryDialogBoxTest, ATilePressIsThePickAndBackIsNone)
{
    auto* box = push(new InventoryDialogBox(nullptr, env(), L"", L"", items({kCompass, kKey})));
    ticks(3);
    ASSERT_TRUE(box->isShown());
    box->getTiles()[1]->click();
    // The pick arrives while the box closes, so the ticks come before the check.
    ticks(3);
    EXPECT_EQ(m_picks, std::vector<irr::s32>({1}));
    EXPECT_TRUE(m_screens->getStack(0).empty());

    m_picks.clear();
    box = push(new InventoryDialogBox(nullptr, env(), L"", L"", items({kCompass, kKey})));
    ticks(3);
    box->back(nullptr);
    // Backing out still raises the event once, with index -1.
    ticks(3);
    EXPECT_EQ(m_picks, std::vector<irr::s32>({-1}));

    // Kept open, it reports each press at once.
    m_picks.clear();
    box = push(new InventoryDialogBox(nullptr, env(), L"", L"", items({kCompass, kKey})));
    box->setCloseOnChoice(false);
    ticks(3);
    box->getTiles()[1]->click();
    box->getTiles()[0]->click();
    // No tick passes between the presses and this check, so the events must come straight from
    // click().
    EXPECT_EQ(m_picks, std::vector<irr::s32>({1, 0}));
    EXPECT_TRUE(box->isShown());
}

TEST_F(InventoryDialogBoxTest, TheBackPromptShowsOnlyWhileBackingOutIsAllowed)
{
    auto* box = push(new InventoryDialogBox(nullptr, env(), L"", L"", items({kCompass})));
    irr::gui::IGUIElement* found = nullptr;
    // Walks the whole tree with its own stack, because the prompt may sit at any depth below the
    // box.
    std::vector<irr::gui::IGUIElement*> pending{box};
    while (!pending.empty()) {
        irr::gui::IGUIElement* e = pending.back();
        pending.pop_back();
        if (dynamic_cast<GUIButton*>(e) && std::string(e->getName()) == "BackInstruction")
            found = e;
        for (irr::gui::IGUIElement* child : e->getChildren())
            pending.push_back(child);
    }
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(found->isVisible());
    box->setBackEnabled(false);
    EXPECT_FALSE(found->isVisible());
}

TEST_F(InventoryDialogBoxTest, NewItemsAreMarkedAndTheOthersCountDown)
{
    auto* box = push(new InventoryDialogBox(nullptr, env(), L"", L"", items({kCompass, kKey})));
    AttributeSet counters;
    // The counters use the file name without folder and extension. The compass at 0 counts as new;
    // the key at 2 does not and drops to 1.
    counters.addInt("DemoCompass", 0);
    counters.addInt("DemoKey", 2);
    box->markNewItems(&counters);
    EXPECT_EQ(counters.getAttributeAsInt("DemoKey"), 1);
    // Returns false both for a hidden mark and for a tile without one.
    auto newShown = [](GUIButton* tile) {
        for (irr::gui::IGUIElement* child : tile->getChildren())
            if (std::string(child->getName()) == "New")
                return child->isVisible();
        return false;
    };
    EXPECT_TRUE(newShown(box->getTiles()[0]));
    EXPECT_EQ(box->getTiles()[0]->getTexturePath(), InventoryDialogBox::kNewTileTexture);
    EXPECT_FALSE(newShown(box->getTiles()[1]));
}

TEST_F(InventoryDialogBoxTest, TheInventoryListsCopiesOfTheItemsOfItsCategoriesSorted)
{
    m_inventory.addInt(kKey, 3);
    m_inventory.addInt(kCompass, 60);
    m_inventory.addInt(kLamp, 2);
    m_inventory.addInt("Content/Definitions/Items/Missing.xml", 4);
    // Three keys give three entries, but sixty compasses give one. The four missing items give
    // none, as they have no definition. Sorting puts the compass first, although it was added
    // second.
    EXPECT_EQ(keys(collectInventoryOptions(&m_inventory, "Item", L"", L"")),
              std::vector<std::string>({kCompass, kKey, kKey, kKey}));
    // The categories are separated by commas and a trailing comma does no harm. Two lamps join the
    // four entries above: 1 + 3 + 2 = 6.
    EXPECT_EQ(collectInventoryOptions(&m_inventory, "Item,Decoration,", L"", L"").size(), 6u);
    EXPECT_TRUE(collectInventoryOptions(&m_inventory, "", L"", L"").empty());
    // Groups: one listed and not excluded qualifies; a definition without groups never does.
    EXPECT_EQ(keys(collectInventoryOptions(&m_inventory, "Item,Decoration", L"Keys", L"")),
              std::vector<std::string>({kKey, kKey, kKey}));
    // The compass passes through Tools. Finds is listed as well but also excluded, and exclusion
    // wins.
    EXPECT_EQ(keys(collectInventoryOptions(&m_inventory, "Item", L"Finds,Tools", L"Finds")),
              std::vector<std::string>({kCompass}));
    // A count of zero means the item is gone, even though its key is still stored.
    m_inventory.setAttribute(kKey, 0);
    EXPECT_EQ(keys(collectInventoryOptions(&m_inventory, "Item", L"", L"")), std::vector<std::string>({kCompass}));
}

TEST_F(InventoryDialogBoxTest, ListingStopsOnceAHundredOptionsWereMade)
{
    m_inventory.addInt(kKey, 50);
    m_inventory.addInt(kLamp, 50);
    m_inventory.addInt(kCompass, 3);
    // The stored counts add up to 50 + 50 + 3 = 103, so the limit cuts off three.
    EXPECT_EQ(collectInventoryOptions(&m_inventory, "Item,Decoration", L"", L"").size(), 100u);
    // A box of more than a hundred options lists each key once.
    std::vector<const char*> many(120, kKey);
    many.push_back(kCompass);
    auto* box = push(new InventoryDialogBox(nullptr, env(), L"", L"", items(many)));
    // 121 options exceed the limit and shrink to the two different keys, key and compass.
    EXPECT_EQ(box->getOptionElementCount(), 2);
}

TEST_F(InventoryDialogBoxTest, SaveKeysAndStickerPathsOutsideTheContentAreRefused)
{
    // A definition of ours whose sticker points out of the content folder.
    const std::string name = "BadSticker" + std::to_string(getpid());
    const std::string path = "Content/Definitions/Items/" + name + ".xml";
    {
        // The surrounding block closes the stream, so the text is on disk before the definition is
        // read.
        std::ofstream file(path);
        file << "<?xml version=\"1.0\"?>\n<Definition>\n"
                "\t<Attribute type=\"string\" name=\"Category\" value=\"Item\" />\n"
                "\t<Attribute type=\"path\" name=\"StickerPath\" value=\"/tmp/sticker.dds\" />\n</Definition>\n";
    }
    m_inventory.addInt(path.c_str(), 1);
    m_inventory.addInt("/etc/Content/Definitions/Items/DemoKey.xml", 1);
    // This path would lead to a real item, yet it is refused because of the step upwards. The
    // absolute path before it is refused as well.
    m_inventory.addInt("Content/../Content/Definitions/Items/DemoKey.xml", 1);
    const auto options = collectInventoryOptions(&m_inventory, "Item", L"", L"");
    EXPECT_EQ(keys(options), std::vector<std::string>({path}));
    auto* box = push(new InventoryDialogBox(nullptr, env(), L"", L"", options));
    ASSERT_EQ(box->getOptionElementCount(), 1);
    // The item itself is kept and gets its tile; just the sticker stays without a texture, because
    // its path is absolute.
    for (irr::gui::IGUIElement* child : box->getTiles()[0]->getChildren())
        if (std::string(child->getName()) == "StickerImage")
            EXPECT_EQ(static_cast<GUIImage*>(child)->getTexturePath(), "");
    std::filesystem::remove(path);
}

TEST_F(InventoryDialogBoxTest, ThePickerOverTheSaveIsPushed)
{
    m_inventory.addInt(kCompass, 1);
    // This function pushes the box itself, so the push() helper is not used. The last argument
    // turns on filling: one option plus three padding tiles give four items.
    InventoryDialogBox* box = createInventoryDialogBox("Item", L"", L"", L"Bag", L"", true);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(m_screens->getActiveScreen(), box);
    EXPECT_EQ(box->getOptionElementCount(), 1);
    EXPECT_EQ(box->getItemList()->getItemCount(), 4);
}

TEST_F(InventoryDialogBoxTest, TheDeveloperPickerListsTheDemoItemsAndLogsThePick)
{
    InventoryDialogBox* box = openTestInventoryPicker();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(m_screens->getActiveScreen(), box);
    ASSERT_EQ(box->getOptionElementCount(), 4) << "one compass, three keys";
    ticks(3);
    // The pick is logged through the game device, so it must be set before the click. The log
    // level is lowered because an information message would otherwise be filtered out.
    setGameDevice(device());
    device()->getLogger()->setLogLevel(irr::ELL_INFORMATION);
    // Both streams are captured, so the check does not depend on which one the logger writes to.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // Tile 0 is the compass and tiles 1 to 3 are the keys, so index 3 must log the key's path.
    box->getTiles()[3]->click();
    ticks(3);
    const std::string logged = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    setGameDevice(nullptr);
    EXPECT_NE(logged.find("Inventory picker: chose Content/Definitions/Items/DemoKey.xml"), std::string::npos)
        << logged;
}

TEST_F(InventoryDialogBoxTest, AClueCardSkipsOnItsOwnCommandAndMovesAsideForAPicture)
{
    std::vector<bool> hums;
    // The list is captured by reference and has to outlive the box's last call, which comes when
    // the clue closes.
    m_screens->getServices().setPlayerUiSound = [&hums](bool on) { hums.push_back(on); };
    auto* box = new ClueDialogBox(nullptr, env(), L"A clue", L"Footprints lead to the cellar.");
    box->optionChosenEvent.addHandler(static_cast<InventoryDialogBoxTest*>(this), &InventoryDialogBoxTest::onChosen);
    m_screens->pushScreen(box, nullptr);
    box->drop();
    const irr::s32 left = box->getCard()->getRelativePosition().UpperLeftCorner.X;
    box->setImage("Content/Models/Editor/White.dds");
    // The card moves right by 150 layout units, scaled to the current screen size, to make room
    // for the picture.
    EXPECT_EQ(box->getCard()->getRelativePosition().UpperLeftCorner.X, left + scaleToScreen(150));
    EXPECT_TRUE(box->getPolaroid()->isVisible());
    EXPECT_FALSE(box->getBackInstruction()->isVisible());
    // The card takes many ticks to come up, and the skip prompt stays hidden until then.
    ticks(120);
    ASSERT_TRUE(box->isShown());
    EXPECT_TRUE(box->getBackInstruction()->isVisible()) << "the skip prompt shows once the card is up";
    // Back does not skip a clue; skip does.
    box->OnEvent(menuKey(MenuBack));
    ticks(2);
    EXPECT_TRUE(m_picks.empty());
    // Same route as the back key above, but with the skip command, which does close the clue.
    box->OnEvent(menuKey(1007));
    ticks(120);
    EXPECT_EQ(m_picks, std::vector<irr::s32>({-1}));
    // The sound is switched on once for the clue and off again when it closes.
    EXPECT_EQ(hums, std::vector<bool>({true, false}));
}

} // namespace
