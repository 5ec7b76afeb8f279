// The developer's debug page in the whole windowless game, over the menu level: with developer
// mode and the overlay on, "Max Out Inventory" fills the current save slot on disk, and the row
// of the level's exposed trigger runs it and saves what it changed.
#include "GameRun.h"
#include "app/Game.h"
#include "common/TempDir.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/attributes/AttributeSet.h"
#include "core/jobs/WorkerPool.h"
#include "gui/GUIMenuButton.h"
#include "gui/ScreenManager.h"
#include "levels/SaveFile.h"
#include "levels/SaveManager.h"
#include "menus/DebugMenuScreen.h"
#include "triggers/TriggerObject.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

namespace {

constexpr const char* kMoonBell = "Ring The Moon Bell";

class DebugMenuGameTest : public test::WindowlessGameTest
{
protected:
    void TearDown() override
    {
        runState().developerOverlay = false;
        test::WindowlessGameTest::TearDown();
    }
    // The active slot's file as it lies on disk, decoded into its categories.
    struct SavedSlot
    {
        std::array<std::unique_ptr<AttributeSet>, kSaveCategoryCount> sets;
        bool read = false;
        int getInt(int category, const char* key) const
        {
            AttributeSet* set = sets[category].get();
            return set->existsAttribute(key) ? set->getAttributeAsInt(key) : -1;
        }
    };
    static SavedSlot readSavedSlot()
    {
        if (WorkerPool* pool = WorkerPool::getInstance())
            pool->flushQueue0();
        SaveManager* saves = game.getSaveManager();
        const std::string path = saves->getSlot(saves->getActiveSlot()).savePath;
        SavedSlot slot;
        AttributeSet* raw[kSaveCategoryCount];
        for (int i = 0; i < kSaveCategoryCount; ++i) {
            slot.sets[i] = std::make_unique<AttributeSet>();
            raw[i] = slot.sets[i].get();
        }
        const std::string bytes = test::TempDir::read(path);
        slot.read = !bytes.empty() && decodeSaveXml(bytes, raw, path.c_str());
        return slot;
    }
};

TEST_F(DebugMenuGameTest, MaxOutInventoryAndTheExposedTriggerReachTheSavedSlot)
{
    Settings::getInstance()->setBool("Debug_DeveloperTools", true);
    ASSERT_NE(game.getLevelManager()->getDeveloperTools(), nullptr);
    runState().developerOverlay = true;
    ASSERT_TRUE(runState().runtimeActive) << "the menu level runs";

    ScreenManager* screens = game.getScreenManager();
    auto* page = new DebugMenuScreen(nullptr, game.getDevice()->getGUIEnvironment(), false);
    screens->pushScreen(page, nullptr);
    page->drop();
    ASSERT_TRUE(test::runUntil([page] { return page->isShown(); }, 5.0));

    // The level's one exposed trigger follows the fixed rows.
    ASSERT_EQ(page->getRowCount(), DebugMenuScreen::kFixedRowCount + 1);
    auto* bell = dynamic_cast<GUIMenuButton*>(page->getRow(DebugMenuScreen::kFixedRowCount));
    ASSERT_NE(bell, nullptr);
    EXPECT_STREQ(bell->getName(), kMoonBell);

    dynamic_cast<GUIMenuButton*>(page->getRow(1))->click();
    SavedSlot saved = readSavedSlot();
    ASSERT_TRUE(saved.read);
    EXPECT_EQ(saved.getInt(SC_Inventory, "Content/Definitions/Bugs/Strawberry.xml"), 99);
    EXPECT_EQ(saved.getInt(SC_Inventory, "Content/Definitions/Tools/Journal.xml"), 1);
    EXPECT_EQ(saved.getInt(SC_Scanned, "Content/Definitions/Levels/Camp.xml"), 1);
    EXPECT_EQ(saved.getInt(SC_Captured, "Content/Definitions/Tools/Slingshot.xml"), 1);

    EXPECT_EQ(saved.getInt(SC_Save, "MoonBellRings"), -1) << "not rung yet";
    bell->click();
    saved = readSavedSlot();
    ASSERT_TRUE(saved.read);
    EXPECT_EQ(saved.getInt(SC_Save, "MoonBellRings"), 1);
}

} // namespace
