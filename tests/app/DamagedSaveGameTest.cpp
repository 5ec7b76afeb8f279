// A damaged second save slot in the running game: the game starts, keeps the unreadable file
// aside, the main menu opens, and the save-slot screen shows the second card as damaged while
// the others keep their own notes.
#include "LoggedWindowlessGame.h"
#include "core/attributes/AttributeSet.h"
#include "core/language/LanguageShortcuts.h"
#include "gui/GUIButton.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIMenuButton.h"
#include "gui/ScreenManager.h"
#include "input/EventKeyCode.h"
#include "levels/SaveManager.h"
#include "menus/GUIMainScreen.h"
#include "menus/MainMenuScreen.h"
#include "menus/SaveSlotScreen.h"
#include "scene/SceneSearch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// Starts the game on a save folder whose second slot holds unreadable bytes, then walks from the
// title through the main menu to the slot cards. It runs once for each kind of damage: plain
// garbage, and a genuine save cut in half. The damaged file has to be in place before the game
// starts. Slots are counted from 0 in the code but from 1 in file names and log texts, so index 1
// is Munchkits2.save and "Save slot 2".
constexpr irr::s32 kEmptyNote = 426;
constexpr irr::s32 kDamagedNote = 1055;

GUIScreen* active() { return game.getScreenManager()->getActiveScreen(); }

template <class T>
T* activeAs()
{
    return dynamic_cast<T*>(active());
}

// The focused entry confirmed with the menu code, as a player does.
void choose(GUIScreen* screen, irr::gui::IGUIElement* entry)
{
    // A fatal assertion leaves only this helper, so the caller wraps the call in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(entry, nullptr);
    screen->setFocusedElement(entry);
    // Time runs both before and after the key event, so the screen can take up the focus and then
    // react to the choice.
    test::runFor(0.1);
    irr::SEvent event{};
    event.EventType = irr::EET_KEY_INPUT_EVENT;
    event.KeyInput.PressedDown = true;
    setEventKeyCode(event.KeyInput, MenuConfirm);
    entry->OnEvent(event);
    test::runFor(0.1);
}

// A real second-slot save, written by a save manager of its own in a scratch folder.
std::string realSecondSlotSave()
{
    // The scratch folder lasts only as long as this function, so the file is read into the
    // returned string before leaving.
    test::TempDir folder;
    SaveManager saves(folder.path().string() + "/");
    saves.init();
    saves.activateSlot(1);
    AttributeSet* save = saves.getCategory(SC_Save);
    save->setAttribute("GameLastSaveDate", L"2026-12-16 04:50");
    save->setAttribute("GameCurrentArea", L"Forest");
    save->setAttribute("AutoSavePath", "Content/Levels/Forest_Inner.irr");
    saves.getCategory(SC_Inventory)->addInt("Content/Definitions/Bugs/Strawberry.xml", 2);
    saves.save();
    return test::TempDir::read(folder.file("Munchkits2.save"));
}

struct Damage
{
    const char* name;
    // A function rather than ready bytes: the table is built during static initialisation, and the
    // real save is made only when a test's set-up asks for it.
    std::string (*bytes)();
};

const Damage kDamages[] = {
    {"GarbageBytes", [] { return std::string("\x9c\x01garbage\xff\xfe not a save"); }},
    {"TruncatedSave",
     [] {
         const std::string whole = realSecondSlotSave();
         // Half of a real save begins like a valid one, so it reaches failures that garbage would
         // not, such as a file that ends too early.
         return whole.substr(0, whole.size() / 2);
     }},
};

class DamagedSaveGameTest : public test::WindowlessGameTest, public testing::WithParamInterface<Damage>
{
protected:
    bool keepsFrontEnd() const override { return true; }
    void SetUp() override
    {
        const std::string bytes = GetParam().bytes();
        // If the real save could not be written or read, its half would be empty and the test
        // would be checking a missing save instead of a damaged one.
        ASSERT_GT(bytes.size(), 8u);
        // The saves lie beside a settings folder put elsewhere.
        m_settings.write("Munchkits2.save", bytes);
        ASSERT_EQ(test::startLoggedWindowlessGame(m_settings), 0);
        game.getGameTimer()->setInterval(0.0f);
        game.update();
    }
};

TEST_P(DamagedSaveGameTest, TheSlotShowsDamagedAndTheMainMenuStillOpens)
{
    SaveManager* saves = game.getLevelManager()->getSaveManager();
    ASSERT_NE(saves, nullptr);
    // Slot 0 is asked too, so that marking every slot as damaged would fail.
    EXPECT_TRUE(saves->isSlotDamaged(1));
    EXPECT_FALSE(saves->isSlotDamaged(0));
    // The unreadable file is kept aside for recovery, never written over.
    bool keptAside = false;
    // Only the extension is looked for, so the test does not depend on the rest of the kept file's
    // name.
    for (const fs::directory_entry& entry : fs::directory_iterator(m_settings.path()))
        keptAside = keptAside || entry.path().extension() == ".damaged";
    EXPECT_TRUE(keptAside);

    const std::string log = test::gameLogFile(m_settings);
    EXPECT_NE(log.find("ERROR: Save slot 2 is damaged"), std::string::npos) << log;

    ASSERT_TRUE(test::runUntil([] { return activeAs<GUIMainScreen>() != nullptr; }, 30.0)) << "the title";
    ASSERT_TRUE(reachesLevel(LevelManager::kInitialLevelPath));
    game.getScreenManager()->openMainMenuScreen(0);
    ASSERT_TRUE(test::runUntil([] { return activeAs<MainMenuScreen>() != nullptr; }, 5.0)) << "the main menu";
    MainMenuScreen* menu = activeAs<MainMenuScreen>();
    ASSERT_TRUE(test::runUntil([menu] { return menu->isShown(); }, 5.0)) << "the menu's intro";
    ASSERT_NO_FATAL_FAILURE(choose(menu, menu->getNewGameEntry()));
    ASSERT_TRUE(test::runUntil([] { return activeAs<SaveSlotScreen>() != nullptr; }, 5.0)) << "the save slots";

    const std::wstring damaged = getStringLiteral(kDamagedNote);
    ASSERT_FALSE(damaged.empty()) << "the note is in the language's texts";
    // With equal texts, the card check below could not tell a damaged slot from an empty one.
    ASSERT_NE(damaged, std::wstring(getStringLiteral(kEmptyNote)));
    SaveSlotScreen* slots = activeAs<SaveSlotScreen>();
    // The loop begins at the second card: index 1 must show the damage note and the later ones the
    // empty note.
    for (int slot = 1; slot < SaveSlotScreen::kSlotCount; ++slot) {
        auto* heading = dynamic_cast<GUIFreeTypeText*>(findGUIElementByName(slots->getSlotButton(slot), "CardHeading"));
        ASSERT_NE(heading, nullptr) << slot;
        EXPECT_EQ(heading->getSourceText(), slot == 1 ? damaged : std::wstring(getStringLiteral(kEmptyNote)))
            << "slot " << slot + 1;
    }
}

// The entry's name becomes the test's suffix, so it may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Saves, DamagedSaveGameTest, testing::ValuesIn(kDamages),
                         [](const testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

} // namespace
