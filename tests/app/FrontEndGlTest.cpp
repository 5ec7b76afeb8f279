// The front end as a player meets it, on the real start-up (no level named): the title screen's
// prompt, the main menu fading the background's title card in, a new game in an empty slot, the
// slot's card after a return to the menu, Continue after the game restarts, the credits, the
// sample user level and the thanks picture that hands back to the menu. Every choice is a key
// pressed on the focused entry. FRONTEND_FRAME and FRONTEND_SLOTS_FRAME name picture files for a
// look at the menu and at the load screen's cards.
#include "GlGame.h"
#include "MenuDrive.h"
#include "common/TempDir.h"
#include "gui/GUIButton.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIMenuButton.h"
#include "gui/GUIMenuOptionCycle.h"
#include "gui/ScreenManager.h"
#include "levels/LevelList.h"
#include "levels/SaveManager.h"
#include "levels/Workshop.h"
#include "menus/CreditsScreen.h"
#include "menus/GUIMainScreen.h"
#include "menus/MainMenuScreen.h"
#include "menus/SaveSlotScreen.h"
#include "menus/ThanksScreen.h"
#include "menus/WorkshopScreen.h"
#include "objects/BillboardObject.h"
#include "render/EffectHandler.h"
#include "scene/SceneSearch.h"

#include <IGUIEnvironment.h>
#include <ITexture.h>
#include <IrrlichtDevice.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// Both paths are relative: the archive is found from the working directory, and the level path is
// what the game is expected to have settled in once the archive's level runs.
constexpr const char* kSample = "demo/Workshop/LanternRoom.zip";
constexpr const char* kRoomLevel = "Content/Workshop/LanternRoom/LanternRoom_Main.irr";

using test::active;
using test::activeAs;
using test::choose;
using test::frame;
using test::promptShown;
using test::settledIn;
using test::tap;
using test::updateUntil;
using test::wait;

void keepFrame(const std::string& folder, const char* variable) { test::keepFrame(folder, variable, "FrontEndFrame"); }

// The alpha the root screen gave the background's title card (-1 without the card).
int titleCardAlpha()
{
    // The cast gives null both for a missing object and for one of another type, and either ends
    // as -1. That keeps "no card" apart from 0, a card that has faded out fully, so a wait for 0
    // cannot pass just because the card is missing.
    auto* card = dynamic_cast<BillboardObject*>(game.getLevelManager()->findObjectById(GUIMainScreen::kBillboardId));
    return card && card->getMaterialCount() > 0 ? card->getMaterial(0).DiffuseColor.getAlpha() : -1;
}

// Starts the game on the settings folder and takes the title screen's prompt to the main menu.
// The tests read the game's state, not its pictures: a small window draws fast.
void startAtMainMenu(const std::filesystem::path& settings)
{
    // A failed ASSERT leaves only this function, not the test that called it, so callers wrap the
    // call in ASSERT_NO_FATAL_FAILURE to stop there as well.
    ASSERT_EQ(test::startGlGame(settings.string(), test::glWindowEntries(640, 360)), 0);
    ASSERT_TRUE(updateUntil([] { return settledIn(LevelManager::kInitialLevelPath); }, 60.0))
        << game.getLevelManager()->getLevelPath().c_str();
    ASSERT_NE(activeAs<GUIMainScreen>(), nullptr) << "the real start-up opens the title screen";
    ASSERT_TRUE(updateUntil(promptShown, 10.0)) << "the start prompt shows once no fade runs";
    EXPECT_STRNE(activeAs<GUIMainScreen>()->getPromptText()->getText(), L"");
    // No menu may exist before the key is pressed; the one found afterwards then comes from the
    // confirm.
    EXPECT_EQ(MainMenuScreen::getInstance(), nullptr);
    tap(irr::KEY_RETURN);
    // The instance is tested before the comparison, which alone would also hold if both sides were
    // null.
    ASSERT_TRUE(
        updateUntil([] { return MainMenuScreen::getInstance() && active() == MainMenuScreen::getInstance(); }, 5.0))
        << "confirm opens the main menu";
}

class FrontEndGlTest : public test::MenuGlTest
{};

// One profile goes through two runs of the game: slot 0 is started, played, saved, seen on its
// card and then resumed. Each stage builds on the state the one before it left, so the order
// matters.
TEST_F(FrontEndGlTest, NewGameThenItsCardThenContinueAfterARestart)
{
    ASSERT_NO_FATAL_FAILURE(startAtMainMenu(m_settings));
    EXPECT_FALSE(activeAs<MainMenuScreen>() && promptShown()) << "the prompt hides under the menu";
    // 255 is fully opaque. Waiting for it first also means that the picture kept below is taken
    // after the fade.
    EXPECT_TRUE(updateUntil([] { return titleCardAlpha() == 255; }, 2.0))
        << "the title card fades in with the menu: " << titleCardAlpha();
    keepFrame(m_shots, "FRONTEND_FRAME");

    LevelManager* levels = game.getLevelManager();
    SaveManager* saves = levels->getSaveManager();
    // Copied into a string of the test's own, because the path is still compared after the game
    // has been stopped and started again.
    const std::string first = getFirstLevelPath().c_str();
    ASSERT_FALSE(first.empty());

    MainMenuScreen* menu = MainMenuScreen::getInstance();
    ASSERT_NO_FATAL_FAILURE(choose(menu, menu->getNewGameEntry()));
    ASSERT_TRUE(
        updateUntil([] { return SaveSlotScreen::getInstance() && active() == SaveSlotScreen::getInstance(); }, 5.0));
    SaveSlotScreen* slots = SaveSlotScreen::getInstance();
    EXPECT_EQ(slots->getMode(), SaveSlotScreen::NewGame);
    // The same pointer as before, so the menu was kept and not closed and built anew.
    EXPECT_EQ(MainMenuScreen::getInstance(), menu) << "the menu stays under the screens it opens";
    EXPECT_TRUE(updateUntil([] { return titleCardAlpha() == 0; }, 2.0)) << "the card fades out: " << titleCardAlpha();

    ASSERT_NO_FATAL_FAILURE(choose(slots, slots->getSlotButton(0)));
    ASSERT_TRUE(updateUntil([&] { return settledIn(first); }, 60.0)) << levels->getLevelPath().c_str();
    EXPECT_EQ(saves->getActiveSlot(), 0);
    // The level change ends the life of both screens, so menu and slots must be fetched again
    // before their next use.
    EXPECT_EQ(SaveSlotScreen::getInstance(), nullptr) << "the level change cleared the menus";
    EXPECT_EQ(MainMenuScreen::getInstance(), nullptr);
    // The courtyard has no player, so no play time runs there: a few seconds with the player in
    // the meadow, then a save that records them (the slot still resumes in the courtyard).
    const char* meadow = "Content/Levels/PlayerDemo.irr";
    // The call only queues the change, and 0 means it was accepted. The level itself is loaded
    // during the updates that follow, hence the wait for it.
    ASSERT_EQ(levels->getLoadingScreen()->queueLevelChange(nullptr, meadow, true, false), 0);
    ASSERT_TRUE(updateUntil([&] { return settledIn(meadow); }, 60.0)) << levels->getLevelPath().c_str();
    wait(3.0);
    ASSERT_TRUE(saves->save());

    levels->queueReturnToMainMenu();
    ASSERT_TRUE(
        updateUntil([] { return settledIn(LevelManager::kInitialLevelPath) && MainMenuScreen::getInstance(); }, 60.0))
        << levels->getLevelPath().c_str();
    SaveSlotSummary summary;
    saves->getSlotSummary(0, summary);
    ASSERT_TRUE(summary.holdsSave()) << "the played slot holds a save";
    // The save was made in the meadow, yet the slot names the first level: the detour did not move
    // the point where the game resumes.
    EXPECT_EQ(std::string(summary.autoSavePath.c_str()), first);

    menu = MainMenuScreen::getInstance();
    // The menu can exist before it is the active screen. This gives it time to come to the front
    // before keys are sent to it.
    updateUntil([&] { return active() == menu; }, 5.0);
    ASSERT_NO_FATAL_FAILURE(choose(menu, menu->getLoadEntry()));
    ASSERT_TRUE(
        updateUntil([] { return SaveSlotScreen::getInstance() && active() == SaveSlotScreen::getInstance(); }, 5.0));
    slots = SaveSlotScreen::getInstance();
    // New game and Load share one screen class; the mode is what tells them apart.
    EXPECT_EQ(slots->getMode(), SaveSlotScreen::Load);
    GUIButton* card = slots->getSlotButton(0);
    ASSERT_NE(card, nullptr);
    // The picture is named after the level file without folder and extension: a first level
    // "Content/Levels/PlayerDemo.irr" would give "Content/Screens/Journal/Levels/PlayerDemo.dds".
    const std::string picture =
        "Content/Screens/Journal/Levels/" + std::filesystem::path(first).stem().string() + ".dds";
    ASSERT_NE(card->getImage(), nullptr);
    // Searched for as a part of the texture's path, so a folder in front of the relative path does
    // not matter.
    EXPECT_NE(std::string(card->getImage()->getName().getPath().c_str()).find(picture), std::string::npos)
        << card->getImage()->getName().getPath().c_str();
    auto* time = dynamic_cast<GUIFreeTypeText*>(findGUIElementByName(card, "timeNumber"));
    ASSERT_NE(time, nullptr) << "a card with a save shows its play time";
    // Only the presence of a time is tested, not its value, which depends on how long the run
    // took.
    EXPECT_STRNE(time->getText(), L"");
    EXPECT_STRNE(time->getText(), L"N/A");
    bool dateShown = false;
    // A std::function, because the search calls itself by name. It captures by reference and only
    // ever sets the flag, so one match anywhere under the card is enough.
    std::function<void(irr::gui::IGUIElement*)> findDate = [&](irr::gui::IGUIElement* element) {
        for (irr::gui::IGUIElement* child : element->getChildren()) {
            if (auto* text = dynamic_cast<GUIFreeTypeText*>(child); text && summary.lastSaveDate == text->getText())
                dateShown = true;
            // Goes down into each child, whether it is a text or not, since the date may sit
            // inside a nested element.
            findDate(child);
        }
    };
    findDate(card);
    EXPECT_TRUE(dateShown) << "the card shows the last save's date";
    wait(1.0);
    keepFrame(m_shots, "FRONTEND_SLOTS_FRAME");

    // The same profile after the game stopped and started again: Continue resumes the save.
    test::stopGlGame();
    // The same settings folder carries the save over. Pointers from the first run are not used
    // again: menu and levels are fetched anew, and the save manager is asked for through the new
    // levels.
    ASSERT_NO_FATAL_FAILURE(startAtMainMenu(m_settings));
    menu = MainMenuScreen::getInstance();
    ASSERT_NO_FATAL_FAILURE(choose(menu, menu->getContinueEntry()));
    levels = game.getLevelManager();
    ASSERT_TRUE(updateUntil([&] { return settledIn(first); }, 60.0)) << levels->getLevelPath().c_str();
    // Continue was not told a slot, so slot 0 here was picked from the stored profile.
    EXPECT_EQ(levels->getSaveManager()->getActiveSlot(), 0);
    EXPECT_EQ(MainMenuScreen::getInstance(), nullptr);
}

TEST_F(FrontEndGlTest, TheCreditsRollFromTheMenu)
{
    ASSERT_NO_FATAL_FAILURE(startAtMainMenu(m_settings));
    MainMenuScreen* menu = MainMenuScreen::getInstance();
    ASSERT_NO_FATAL_FAILURE(choose(menu, menu->getCreditsEntry()));
    ASSERT_TRUE(updateUntil([] { return activeAs<CreditsScreen>() != nullptr; }, 5.0));
    CreditsScreen* credits = activeAs<CreditsScreen>();
    EXPECT_GT(credits->getTotalHeight(), 0) << "the shipped credits were read";
    // Read once the screen is active, as the starting point for the comparison after two seconds.
    // Either direction of movement passes.
    const float startY = credits->getScrollY();
    wait(2.0);
    EXPECT_NE(credits->getScrollY(), startY) << "the column moves";
    EXPECT_EQ(MainMenuScreen::getInstance(), menu);
}

// The headings come in the language the player chose; the names stay as written.
TEST_F(FrontEndGlTest, TheCreditsHeadingsFollowTheLanguage)
{
    struct Case
    {
        // The first heading is compared with the first title text, while the thanks line is looked
        // for among the names, where it is translated too.
        const char* language;
        const wchar_t* firstHeading;
        const wchar_t* thanks;
    };
    const Case cases[] = {{"English", L"Made by", L"Everyone who played"},
                          {"Russian", L"Авторы игры", L"Всем, кто играл"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // The language is part of the start-up entries, so each case needs its own start of the
        // game. startAtMainMenu passes only the window entries, which is why its steps are
        // repeated here.
        ASSERT_EQ(test::startGlGame(m_settings.string(), test::glWindowEntries(640, 360)
                                                             + "<string name=\"Game_Language\" value=\"" + c.language
                                                             + "\" />\n<string name=\"Game_Client_Language\" value=\"\" />\n"),
                  0);
        ASSERT_TRUE(updateUntil([] { return settledIn(LevelManager::kInitialLevelPath); }, 60.0));
        ASSERT_TRUE(updateUntil(promptShown, 10.0));
        tap(irr::KEY_RETURN);
        ASSERT_TRUE(updateUntil(
            [] { return MainMenuScreen::getInstance() && active() == MainMenuScreen::getInstance(); }, 5.0));
        MainMenuScreen* menu = MainMenuScreen::getInstance();
        ASSERT_NO_FATAL_FAILURE(choose(menu, menu->getCreditsEntry()));
        ASSERT_TRUE(updateUntil([] { return activeAs<CreditsScreen>() != nullptr; }, 5.0));
        std::vector<std::wstring> headings;
        std::vector<std::wstring> names;
        // Looks at the direct children only and sorts them by element name. Their order is kept,
        // so headings.front() is the first heading among the children.
        for (irr::gui::IGUIElement* child : activeAs<CreditsScreen>()->getContent()->getChildren())
            if (auto* text = dynamic_cast<GUIFreeTypeText*>(child)) {
                if (std::string(child->getName()) == "TitleText")
                    headings.push_back(text->getText());
                else if (std::string(child->getName()) == "NamesText")
                    names.push_back(text->getText());
            }
        ASSERT_FALSE(headings.empty());
        EXPECT_EQ(headings.front(), c.firstHeading);
        // A leading '$' marks a text key that was not replaced by its translation. Indexing 0 is
        // defined even for an empty string, where it gives the terminator.
        for (const std::wstring& heading : headings)
            EXPECT_NE(heading[0], L'$') << "a heading shows its text, not its key";
        EXPECT_NE(std::find(names.begin(), names.end(), std::wstring(c.thanks)), names.end());
        // Stops this case's game so that the next language begins with a fresh start.
        test::stopGlGame();
    }
}

TEST_F(FrontEndGlTest, UserLevelsStartTheSampleAndTheThanksPictureHandsBackToTheMenu)
{
    // The archive has to lie in the folder before the game starts, as the menu gets its "User
    // levels" entry only when one is there.
    const std::filesystem::path workshop = m_data.path() / "Workshop";
    std::filesystem::create_directories(workshop);
    // Replaces the whole mode by default: on POSIX systems the owner gets full access, group and
    // others none.
    std::filesystem::permissions(workshop, std::filesystem::perms::owner_all);
    ASSERT_TRUE(std::filesystem::copy_file(kSample, workshop / "LanternRoom.zip")) << "run from the repository's root";

    ASSERT_NO_FATAL_FAILURE(startAtMainMenu(m_settings));
    MainMenuScreen* menu = MainMenuScreen::getInstance();
    // The second argument makes the search go into nested elements; without a match the result is
    // null.
    auto* entry = menu->getElementFromId(MainMenuScreen::kUserLevelsId, true);
    ASSERT_NE(entry, nullptr) << "an archive in the workshop folder adds \"User levels\"";
    ASSERT_NO_FATAL_FAILURE(choose(menu, entry));
    ASSERT_TRUE(updateUntil([] { return activeAs<WorkshopScreen>() != nullptr; }, 5.0));
    wait(1.0);
    // Exactly one level is listed, so the confirm key below needs no move to another entry first.
    ASSERT_EQ(workshopLevels().size(), 1u);
    tap(irr::KEY_RETURN);
    LevelManager* levels = game.getLevelManager();
    ASSERT_TRUE(updateUntil([] { return settledIn(kRoomLevel); }, 60.0)) << levels->getLevelPath().c_str();
    EXPECT_EQ(MainMenuScreen::getInstance(), nullptr);

    // The end of the game: the thanks picture, then the menu by itself after ten seconds.
    levels->queueShowThanksScreen();
    ASSERT_TRUE(updateUntil([] { return activeAs<ThanksScreen>() != nullptr; }, 5.0));
    // This wait is meant to run out: 8 seconds without a queued change, 2 short of the picture's
    // ten, which leaves room for the time already spent when the screen was noticed.
    EXPECT_FALSE(updateUntil([&] { return levels->isLevelChangePending(); }, 8.0)) << "shown for ten seconds";
    ASSERT_TRUE(updateUntil(
        [&] {
            // The empty queue matters as well as the level and the menu: a change still waiting
            // could replace the menu just found.
            return settledIn(LevelManager::kInitialLevelPath) && levels->getQueuedLevelEventCount() == 0
                   && MainMenuScreen::getInstance() != nullptr;
        },
        60.0))
        << levels->getLevelPath().c_str();
    EXPECT_EQ(activeAs<ThanksScreen>(), nullptr);
    // The card is back at full strength, so the menu reached this way brings it in just as it did
    // after the title screen.
    EXPECT_TRUE(updateUntil([] { return titleCardAlpha() == 255; }, 3.0)) << titleCardAlpha();
}

} // namespace
