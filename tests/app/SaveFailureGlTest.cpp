// Saves that cannot be written, as a player meets them on a real window: a new game started on
// a full disk (a file-size limit of one byte stands in for it: this suite may run as root, for
// whom no folder is read-only) tells the player at the top of the screen and loses nothing, the
// next save writes once there is room; and the temporaries that a save killed mid-write left in
// the save and backup folders are gone after the next start. SAVE_FAILED_FRAME names a picture
// file for a look at the notice.
#include "GlGame.h"
#include "MenuDrive.h"
#include "gui/GUINotification.h"
#include "gui/ScreenManager.h"
#include "levels/LevelList.h"
#include "levels/SaveManager.h"
#include "menus/MainMenuScreen.h"
#include "menus/SaveSlotScreen.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using test::active;
using test::activeAs;
using test::choose;
using test::promptShown;
using test::settledIn;
using test::updateUntil;

// Files larger than a byte cannot be written while this lives; a write past the limit fails
// with EFBIG instead of ending the process.
class FullDisk
{
public:
    FullDisk()
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit tight = m_saved;
        tight.rlim_cur = 1;
        setrlimit(RLIMIT_FSIZE, &tight);
    }
    ~FullDisk()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }

private:
    rlimit m_saved{};
    void (*m_handler)(int) = nullptr;
};

std::string activeNotification()
{
    GUINotification* shown = game.getScreenManager()->getActiveNotification();
    return shown ? shown->getNotificationName() : std::string();
}

class SaveFailureGlTest : public test::MenuGlTest
{
protected:
    void startAtMainMenu()
    {
        ASSERT_EQ(test::startGlGame(m_settings.string(), test::glWindowEntries(640, 360)), 0);
        ASSERT_TRUE(updateUntil([] { return settledIn(LevelManager::kInitialLevelPath); }, 60.0));
        ASSERT_TRUE(updateUntil(promptShown, 10.0));
        test::press(irr::KEY_RETURN);
        ASSERT_TRUE(updateUntil(
            [] { return MainMenuScreen::getInstance() && active() == MainMenuScreen::getInstance(); }, 10.0));
    }
};

TEST_F(SaveFailureGlTest, ANewGameOnAFullDiskSaysSoAndTheNextSaveWrites)
{
    ASSERT_NO_FATAL_FAILURE(startAtMainMenu());
    const std::filesystem::path save = m_data.path() / "Munchkits.save";
    const std::string first = getFirstLevelPath().c_str();
    {
        const FullDisk full;
        MainMenuScreen* menu = MainMenuScreen::getInstance();
        ASSERT_NO_FATAL_FAILURE(choose(menu, menu->getNewGameEntry()));
        ASSERT_TRUE(updateUntil([] { return activeAs<SaveSlotScreen>() != nullptr; }, 10.0));
        SaveSlotScreen* slots = activeAs<SaveSlotScreen>();
        ASSERT_NO_FATAL_FAILURE(choose(slots, slots->getSlotButton(0)));
        ASSERT_TRUE(updateUntil([] { return activeNotification() == "SaveFailed"; }, 60.0))
            << "the player is told: " << activeNotification();
    }
    ASSERT_TRUE(updateUntil([&] { return settledIn(first); }, 60.0)) << "the game goes on";
    GUINotification* notice = game.getScreenManager()->getActiveNotification();
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    test::drawFor(1.5); // slid in
    const irr::core::recti where = notice->getAbsolutePosition();
    EXPECT_GE(where.UpperLeftCorner.Y, 0) << "on the screen";
    EXPECT_LT(where.UpperLeftCorner.Y, 360 / 2) << "at the top";
    test::keepFrame(m_shots, "SAVE_FAILED_FRAME", "SaveFailed");
    for (const auto& entry : std::filesystem::directory_iterator(m_data.path()))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path() << ": a failed write leaves nothing behind";

    // With room again the next save writes what the failed one held.
    SaveManager* saves = game.getSaveManager();
    ASSERT_TRUE(saves->save());
    ASSERT_TRUE(updateUntil([&] { return saves->lastSaveSucceeded() && std::filesystem::exists(save); }, 20.0));
    SaveSlotSummary summary;
    saves->getSlotSummary(0, summary);
    EXPECT_EQ(std::string(summary.autoSavePath.c_str()), first) << "the new game's progress was kept";
}

TEST_F(SaveFailureGlTest, TemporariesOfAnUnfinishedSaveAreGoneAfterTheNextStart)
{
    const std::filesystem::path backup = m_settings / "SaveBackup2" / "20240050907";
    std::filesystem::create_directories(backup);
    const std::filesystem::path stale[] = {m_data.path() / "Munchkits.save.99999.tmp",
                                           m_settings / "Config.xml.4242.tmp", backup / "Munchkits2.save.31337.tmp"};
    const std::filesystem::path kept[] = {m_data.path() / "notes.tmp", backup / "Munchkits2.save",
                                          m_data.path() / "Munchkits.save.tmp"};
    for (const auto& path : stale)
        std::ofstream(path) << "<half a save";
    for (const auto& path : kept)
        std::ofstream(path) << "kept";
    ASSERT_NO_FATAL_FAILURE(startAtMainMenu());
    for (const auto& path : stale)
        EXPECT_FALSE(std::filesystem::exists(path)) << path;
    for (const auto& path : kept)
        EXPECT_TRUE(std::filesystem::exists(path)) << path;
}

} // namespace
