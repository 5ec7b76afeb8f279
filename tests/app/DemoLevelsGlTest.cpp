// Every demo level in the real game: started from the command line as a developer starts it,
// with every loader the start-up registers, it must bring its own LevelInfo and every mesh it
// names, and fill a good part of the frame with what it is for.
#include "CoveredView.h"
#include "StartedConfig.h"
#include "TestStep.h"
#include "app/Game.h"
#include "common/TempDir.h"
#include "core/RunState.h"
#include "core/SettingsFolder.h"
#include "levels/LevelList.h"
#include "levels/LevelManager.h"
#include "levels/LoadingScreen.h"

#include <IImage.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

using test::coveredPart;

// The least part of the view a level must cover. An empty level leaves the cleared colour.
constexpr double kCoveredFloor = 0.15;

const char* const kDemoLevels[] = {
    "Content/Levels/Church_DemoControls.irr",
    "Content/Levels/Demo.irr",         "Content/Levels/PhysicsDemo.irr",   "Content/Levels/NavDemo.irr",
    "Content/Levels/CameraDemo.irr",   "Content/Levels/LogicDemo.irr",     "Content/Levels/ObjectsDemo.irr",
    "Content/Levels/WaterDemo.irr",    "Content/Levels/AnimatorsDemo.irr", "Content/Levels/CharacterDemo.irr",
    "Content/Levels/PlayerDemo.irr",   "Content/Levels/ToolDemo.irr",      "Content/Levels/ShelterDemo.irr",
    "Content/Levels/CreatureDemo.irr", "Content/Levels/ResidentDemo.irr",  "Content/Levels/LogicThreeDemo.irr",
    "Content/Levels/LogicFourDemo.irr",
    "Content/Levels/LogicFiveDemo.irr",
    "Content/Levels/ObjectsTwoDemo.irr",
    "Content/Levels/ChatterGreen.irr",
    "Content/Levels/JournalDemo.irr",
    "Content/Levels/Forest_Inner.irr",
    "Content/Levels/Camp.irr",
    "Content/Levels/ParticlesDemo.irr",
    "Content/Levels/MeadowDemo.irr",
};

// Runs the game in one level until it has shown it for a while, then looks at the drawn view
// every few ticks and keeps the fullest. The view is read where the game has just drawn it, not
// from the window, which another test's window may cover. A busy machine may draw a frame late,
// so one look alone could miss what the level draws; a level that draws nothing never passes.
struct FrameGrab
{
    std::string level;
    int ticks = 0;
    int shown = 0;
    int drawn = 0;
    bool arrived = false;
    int looks = 0;
    bool lookWanted = false;
    bool done = false;
    irr::core::dimension2du size;
    std::vector<irr::video::SColor> pixels;

    void onTick()
    {
        // The program's own start-up, on the tests' fixed time step from its first tick: every
        // update is drawn, however slow the machine, and the game never sleeps for its clock.
        if (ticks == 0)
            game.setFixedTimeStep(test::kTestStepSeconds);
        ++ticks;
        LevelManager* levels = game.getLevelManager();
        if (!levels || ticks > 2000) {
            game.requestQuit();
            return;
        }
        LoadingScreen* loading = levels->getLoadingScreen();
        if (level != levels->getLevelPath().c_str() || levels->isLevelChangePending()
            || (loading && loading->isTransitionActive()))
            return;
        arrived = true;
        ++shown;
        if (done) {
            saveForALook();
            game.requestQuit();
            return;
        }
        // A busy machine skips drawing to keep the ticks on time: count drawn frames too.
        if (shown >= 30 && drawn >= 20 && shown % 5 == 0)
            lookWanted = true;
    }

    void onView()
    {
        if (!arrived)
            return;
        ++drawn;
        if (!lookWanted || done)
            return;
        lookWanted = false;
        std::vector<irr::video::SColor> frame = viewFrame();
        if (pixels.empty() || coveredPart(frame) > coveredPart(pixels))
            pixels = std::move(frame);
        done = coveredPart(pixels) > kCoveredFloor || ++looks >= 40;
    }

    // The view as drawn, read from the target it was drawn into.
    std::vector<irr::video::SColor> viewFrame()
    {
        std::vector<irr::video::SColor> frame;
        irr::video::IImage* image = game.getVideoDriver()->createScreenShot();
        if (!image)
            return frame;
        size = image->getDimension();
        for (irr::u32 y = 0; y < size.Height; ++y)
            for (irr::u32 x = 0; x < size.Width; ++x)
                frame.push_back(image->getPixel(x, y));
        image->drop();
        return frame;
    }

    void saveForALook()
    {
        // For a look at what the level shows: DEMO_FRAME_DIR names a folder for the frames.
        if (const char* folder = std::getenv("DEMO_FRAME_DIR"); folder && !pixels.empty()) {
            irr::video::IVideoDriver* driver = game.getVideoDriver();
            irr::video::IImage* copy = driver->createImage(irr::video::ECF_A8R8G8B8, size);
            for (irr::u32 i = 0; i < pixels.size(); ++i)
                copy->setPixel(i % size.Width, i / size.Width, pixels[i]);
            std::string name = level.substr(level.find_last_of('/') + 1);
            name = std::string(folder) + "/" + name.substr(0, name.find('.')) + ".png";
            driver->writeImageToFile(copy, name.c_str());
            copy->drop();
        }
    }
};

class DemoLevelsGlTest : public testing::TestWithParam<const char*>
{};

TEST_P(DemoLevelsGlTest, ShowsWhatItIsForWithItsOwnLevelInfoAndMeshes)
{
    const char* const path = GetParam();
    test::TempDir tmp;
    setSettingsFolderOverride(tmp.path().string());
    // A small window keeps the software renderer quick.
    test::writeStartedConfig(tmp, test::kWindowedEntries
                                      + "<int name=\"Graphics_ScreenWidth\" value=\"640\" />\n"
                                        "<int name=\"Graphics_ScreenHeight\" value=\"360\" />\n");

    FrameGrab grab;
    grab.level = path;
    runState().tick.addHandler(&grab, &FrameGrab::onTick);
    runState().viewRendered.addHandler(&grab, &FrameGrab::onView);
    const char* argv[] = {"game", "-developer", "1", "-level", path};
    testing::internal::CaptureStdout();
    const int result = gameMain(5, argv);
    const std::string log = testing::internal::GetCapturedStdout();
    runState().tick.clear();
    runState().viewRendered.clear();
    setSettingsFolderOverride("");

    EXPECT_EQ(result, 0);
    ASSERT_TRUE(grab.arrived) << "the game never showed " << path << "\n" << log;
    for (const char* fault : {"Could not find LevelInfo", "Could not load mesh", "it gets no collision body"})
        EXPECT_EQ(log.find(fault), std::string::npos) << path << ": " << fault << "\n" << log;
    ASSERT_FALSE(grab.pixels.empty()) << "no frame was kept";
    EXPECT_GT(coveredPart(grab.pixels), kCoveredFloor) << path << " leaves the frame mostly empty";
}

INSTANTIATE_TEST_SUITE_P(Levels, DemoLevelsGlTest, testing::ValuesIn(kDemoLevels),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             name = name.substr(name.find_last_of('/') + 1);
                             return name.substr(0, name.find('.'));
                         });

// The level select offers exactly the levels above, so that a new demo level gets its run.
TEST(DemoLevelListTest, TheLevelSelectListsEveryDemoLevelAndNothingElse)
{
    loadLevelList();
    std::set<std::string> listed;
    for (const LevelEntry& entry : getLevelList())
        if (!entry.isHidden)
            listed.insert(entry.path.c_str());
    std::set<std::string> demos;
    for (const char* demo : kDemoLevels)
        demos.insert(demo);
    EXPECT_EQ(listed, demos);
}

} // namespace
