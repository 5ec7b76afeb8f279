// The sample user level (demo/Workshop/LanternRoom.zip, made by
// tools/content/make_workshop_content.py) as a player meets it: dropped into the workshop folder
// beside the settings, listed by the workshop screen over the menu's background level with its
// preview on the background's panel, started with Return, played from its own archive, and let
// go again when the game returns to the main menu. WORKSHOP_DEMO_FRAME and WORKSHOP_ROOM_FRAME
// name picture files for a look at the list and at the room.
#include "GlGame.h"
#include "common/TempDir.h"
#include "gui/GUIMenuOptionCycle.h"
#include "gui/GUITextButton.h"
#include "gui/ScreenManager.h"
#include "levels/Workshop.h"
#include "menus/WorkshopScreen.h"
#include "render/EffectHandler.h"
#include "scene/SceneObject.h"

#include <IFileSystem.h>
#include <IGUIEnvironment.h>
#include <ISceneCollisionManager.h>
#include <ISceneManager.h>
#include <ITexture.h>
#include <IrrlichtDevice.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

namespace {


constexpr const char* kSample = "demo/Workshop/LanternRoom.zip";
constexpr const char* kRoomLevel = "Content/Workshop/LanternRoom/LanternRoom_Main.irr";
constexpr const wchar_t* kRoomTitle = L"Lantern Room";

using test::frame;
using test::settledIn;
using test::tap;
using test::updateUntil;


// After the seconds, takes a screenshot of the whole frame (the menus drawn over the view),
// writes it where the variable says, and answers whether a pixel near the scene point answers
// the test (false without a picture or when the point is behind the camera).
bool frameShows(const std::string& folder, double seconds, const char* frameVariable, const irr::core::vector3df& point,
                const std::function<bool(irr::video::SColor)>& test)
{
    test::drawFor(seconds);
    game.getEffectHandler()->requestScreenshot(folder, "WorkshopFrame", ".png");
    for (int i = 0; i < 20 && game.getEffectHandler()->isScreenshotRequested(); ++i)
        frame();
    irr::video::IImage* shot = game.getVideoDriver()->createImageFromFile((folder + "WorkshopFrame.png").c_str());
    if (!shot)
        return false;
    if (const char* path = std::getenv(frameVariable))
        game.getVideoDriver()->writeImageToFile(shot, path);
    irr::scene::ISceneManager* scene = game.getSceneManager();
    const irr::core::position2di at = scene->getSceneCollisionManager()->getScreenCoordinatesFrom3DPosition(point);
    const bool seen = at.X >= 0 && at.Y >= 0 && test::pixelNear(shot, at, test);
    shot->drop();
    return seen;
}

TEST(WorkshopDemoGlTest, TheSampleListsWithItsPreviewStartsAndIsLetGoAtTheMenu)
{
    test::TempDir data;
    const std::filesystem::path settings = data.path() / "Settings";
    const std::filesystem::path workshop = data.path() / "Workshop";
    std::filesystem::create_directories(settings);
    std::filesystem::create_directories(workshop);
    std::filesystem::permissions(workshop, std::filesystem::perms::owner_all);
    ASSERT_TRUE(std::filesystem::copy_file(kSample, workshop / "LanternRoom.zip")) << "run from the repository's root";

    ASSERT_EQ(test::startGlGame(settings.string(), test::glWindowEntries()), 0);
    if (!updateUntil([] { return settledIn(LevelManager::kInitialLevelPath); }, 30.0))
        ASSERT_TRUE(test::enterLevel(LevelManager::kInitialLevelPath));
    LevelManager* levels = game.getLevelManager();
    irr::io::IFileSystem* files = game.getDevice()->getFileSystem();
    const irr::u32 archivesAtMenu = files->getFileArchiveCount();

    // The menu level's panel as loaded: the screen gives it back so when it goes back to the menu.
    SceneObject* loadedPanel = levels->findObjectById(WorkshopScreen::kPreviewObjectId);
    ASSERT_NE(loadedPanel, nullptr);
    ASSERT_GT(loadedPanel->getMaterialCount(), 0u);
    irr::video::ITexture* const loadedTexture = loadedPanel->getMaterial(0).getTexture(0);
    const irr::core::vector3df loadedScale = loadedPanel->getScale();
    auto openWorkshop = [] {
        auto* opened = new WorkshopScreen(nullptr, game.getDevice()->getGUIEnvironment());
        ScreenManager::getInstance()->pushScreen(opened, nullptr);
        opened->drop();
        test::drawFor(1.0);
        return opened;
    };
    WorkshopScreen* screen = openWorkshop();

    ASSERT_EQ(workshopLevels().size(), 1u);
    const WorkshopEntry& entry = workshopLevels()[0];
    EXPECT_EQ(entry.title, kRoomTitle) << "the title from the archive's settings";
    EXPECT_EQ(entry.levelFilePath, L"Content/Workshop/LanternRoom/LanternRoom_Main.irr");
    EXPECT_NE(entry.archive, nullptr) << "mounted by the scan";
    GUIMenuOptionCycle* row = entry.listItem.get();
    ASSERT_NE(row, nullptr) << "the screen shows the entry as a row";
    EXPECT_STREQ(row->getLabel()->getText(), kRoomTitle);

    SceneObject* panel = levels->findObjectById(WorkshopScreen::kPreviewObjectId);
    ASSERT_NE(panel, nullptr) << "the menu level's preview panel";
    ASSERT_GT(panel->getMaterialCount(), 0u);
    irr::video::ITexture* preview = panel->getMaterial(0).getTexture(0);
    ASSERT_NE(preview, nullptr);
    EXPECT_NE(std::string(preview->getName().getPath().c_str()).find("Preview.png"), std::string::npos)
        << preview->getName().getPath().c_str();
    EXPECT_EQ(preview->getOriginalSize(), irr::core::dimension2du(256, 144));
    EXPECT_NEAR(panel->getScale().X, 9.0f * 256 / 144, 1e-3f);
    EXPECT_NEAR(panel->getScale().Y, 9.0f, 1e-3f);
    // The preview's middle is the lantern's warm glow.
    const std::string shots = data.path().string() + "/";
    EXPECT_TRUE(frameShows(shots, 0.5, "WORKSHOP_DEMO_FRAME", panel->getAbsolutePosition(), [](irr::video::SColor c) {
        return c.getRed() > 170 && c.getRed() > c.getBlue() + 50;
    })) << "the preview shows on the panel";

    // Back at the menu the panel is as it was loaded: no stretched blank panel over the menu.
    screen->back(nullptr);
    ASSERT_TRUE(updateUntil(
        [] { return !dynamic_cast<WorkshopScreen*>(ScreenManager::getInstance()->getActiveScreen()); }, 5.0));
    test::drawFor(0.5);
    EXPECT_EQ(panel->getMaterial(0).getTexture(0), loadedTexture);
    EXPECT_EQ(panel->getScale(), loadedScale);
    EXPECT_FALSE(frameShows(shots, 0.2, "WORKSHOP_MENU_FRAME", panel->getAbsolutePosition(), [](irr::video::SColor c) {
        return c.getRed() > 230 && c.getGreen() > 230 && c.getBlue() > 230;
    })) << "no white panel over the menu";
    screen = openWorkshop();
    ASSERT_NE(workshopLevels()[0].listItem.get(), nullptr);
    EXPECT_EQ(panel->getMaterial(0).getTexture(0)->getOriginalSize(), irr::core::dimension2du(256, 144));

    testing::internal::CaptureStdout();
    tap(irr::KEY_RETURN);
    const bool started = updateUntil([] { return settledIn(kRoomLevel); }, 60.0);
    std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(started) << levels->getLevelPath().c_str() << "\n" << printed;
    EXPECT_EQ(levels->getLaunchMode(), 3) << "a user level";
    EXPECT_EQ(getWorkshopLevelTitle(levels->getLevelPath().c_str()), kRoomTitle);
    EXPECT_NE(printed.find(std::string("Maintaining zip archive for level: ") + kRoomLevel), std::string::npos)
        << printed;
    EXPECT_NE(workshopLevels()[0].archive, nullptr) << "the played level's archive stays mounted";
    // The painting on the far wall comes out of the archive: its night sky is blue.
    EXPECT_TRUE(frameShows(shots, 2.0, "WORKSHOP_ROOM_FRAME", irr::core::vector3df(-0.6f, 2.6f, 8.9f),
                           [](irr::video::SColor c) { return c.getBlue() > c.getRed() + 30; }))
        << "the room's painting from the archive";

    levels->queueReturnToMainMenu();
    ASSERT_TRUE(updateUntil([] { return settledIn(LevelManager::kInitialLevelPath); }, 60.0))
        << levels->getLevelPath().c_str();
    for (const WorkshopEntry& left : workshopLevels())
        EXPECT_EQ(left.archive, nullptr) << "unmounted at the menu level";
    EXPECT_EQ(files->getFileArchiveCount(), archivesAtMenu) << "no archive stays mounted";

    test::stopGlGame();
}

} // namespace
