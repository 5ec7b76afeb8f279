// The thanks picture: how it covers screens of other shapes, and the one return to the main
// menu after ten seconds of game time.
#include "menus/ThanksScreen.h"

#include "common/FrameClock.h"
#include "core/DeviceAccess.h"
#include "gui/GUIFixture.h"
#include "levels/LevelEvent.h"
#include "levels/LevelManager.h"

#include <gtest/gtest.h>

using namespace irr;

namespace {

TEST(ThanksScreenCoverTest, FillsTheHeightUpTo16By9AndTheWidthBeyond)
{
    struct Case
    {
        const char* screen;
        s32 width, height;
        core::recti expected;
    } cases[] = {
        // 512 x 288 scaled by 800 / 288 is 1422 wide: 71 cut at each side.
        {"16:10", 1280, 800, core::recti(-71, 0, 1351, 800)},
        {"16:9", 1920, 1080, core::recti(0, 0, 1920, 1080)},
        // Scaled by 2560 / 512 it is 1440 high: 180 cut at the top and the bottom.
        {"21:9", 2560, 1080, core::recti(0, -180, 2560, 1260)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ThanksScreen::coverRect(c.width, c.height, 512, 288), c.expected) << c.screen;
    EXPECT_EQ(ThanksScreen::coverRect(1280, 720, 0, 0), core::recti()) << "a picture without a size draws nothing";
    EXPECT_EQ(ThanksScreen::coverRect(0, 0, 512, 288), core::recti());
}

class ThanksScreenTest : public test::GUITest
{
protected:
    void SetUp() override
    {
        GUITest::SetUp();
        setGameDevice(device());
        levels = std::make_unique<LevelManager>();
        levels->init();
    }
    void TearDown() override
    {
        levels.reset();
        setGameDevice(nullptr);
        GUITest::TearDown();
    }
    std::unique_ptr<LevelManager> levels;
    test::FrameClock clock;
};

TEST_F(ThanksScreenTest, ReturnsToTheMainMenuOnceAfterTenSeconds)
{
    ThanksScreen* screen = ThanksScreen::show(env(), levels.get());
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->getLetsGameRun());
    const std::size_t before = levels->getQueuedLevelEventCount();
    for (int frame = 0; frame < 19; ++frame) {
        clock.setFrameDelta(0.5f);
        screen->OnPostRender(0);
        screen->draw(); // the null driver's picture has no size: nothing is drawn, nothing breaks
    }
    EXPECT_FALSE(levels->hasQueuedLevelEvent(LevelEventType::ReturnToMainMenu)) << "9.5 s shown";
    clock.setFrameDelta(1.0f);
    screen->OnPostRender(0);
    EXPECT_TRUE(levels->hasQueuedLevelEvent(LevelEventType::ClearMenus));
    EXPECT_TRUE(levels->hasQueuedLevelEvent(LevelEventType::ReturnToMainMenu));
    const std::size_t queued = levels->getQueuedLevelEventCount();
    EXPECT_GT(queued, before);
    // Still drawn until the clear-menus event runs: nothing more is queued.
    for (int frame = 0; frame < 30; ++frame) {
        clock.setFrameDelta(1.0f);
        screen->OnPostRender(0);
    }
    EXPECT_EQ(levels->getQueuedLevelEventCount(), queued);
    EXPECT_LT(screen->getTimer(), 0.0f);
}

} // namespace
