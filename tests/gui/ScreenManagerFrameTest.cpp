// The screen manager's rendered frame and loading frame: the HUD's visibility, the save and
// load stickers, the overlays' order, the devices' overlays and the HUD's level events.
#include "GUIFixture.h"

#include "core/util/ScreenUtils.h"
#include "gui/GUIImage.h"
#include "gui/GUIDebugStats.h"
#include "gui/HudScreenInterface.h"
#include "input/devices/TouchDevice.h"

#include <IImage.h>
#include <IVideoDriver.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A HUD that records what the manager asks of it.
class RecordingHud : public GUIImage, public HudScreenInterface
{
public:
    RecordingHud(irr::gui::IGUIEnvironment* env, irr::gui::IGUIElement* parent)
        : GUIImage(env, parent, 0, irr::core::recti(0, 0, 10, 10))
    {
    }
    irr::gui::IGUIElement* getElement() override { return this; }
    void resetForLevel() override { calls += "reset;"; }
    void showLevelTitle() override { calls += "title;"; }
    void setToolInputAllowed(bool allowed) override
    {
        toolInput = allowed;
        calls += allowed ? "tools on;" : "tools off;";
    }
    bool isToolInputAllowed() const override { return toolInput; }

    // The calls that change the HUD append their name and a semicolon, so one comparison checks
    // which came and in what order.
    std::string calls;
    bool toolInput = true;
};

// An element that counts its draws.
class CountingElement : public GUIImage
{
public:
    CountingElement(irr::gui::IGUIEnvironment* env, irr::gui::IGUIElement* parent)
        : GUIImage(env, parent, -1, irr::core::recti(0, 0, 10, 10))
    {
    }
    // Counts in place of drawing. The base is not called, so neither the picture nor any children
    // would appear.
    void draw() override { ++draws; }
    int draws = 0;
};

// Feeds the screen manager's hooks from plain fields: a test sets loading, frame time or progress
// and then calls render. The HUD and the objective panel come from the factories in SetUp, and the
// fixture keeps only pointers to them.
class ScreenFrameTest : public test::GUITest
{
protected:
    void SetUp() override
    {
        GUITest::SetUp();
        ScreenServices& services = m_screens->getServices();
        services.createHud = [this](irr::gui::IGUIEnvironment* env, irr::gui::IGUIElement* parent) {
            auto* hud = new RecordingHud(env, parent);
            // The parent keeps the HUD alive after this drop, so m_hud does not own it.
            hud->drop();
            m_hud = hud;
            // RecordingHud has two bases, so the interface's address can differ from the
            // element's; the cast adjusts it.
            return static_cast<HudScreenInterface*>(hud);
        };
        services.createObjectivePanel = [this](irr::gui::IGUIEnvironment* env, irr::gui::IGUIElement* parent) {
            auto* panel = new CountingElement(env, parent);
            panel->drop();
            m_panel = panel;
            return static_cast<irr::gui::IGUIElement*>(panel);
        };
        // These hooks read the fields when they are called, so a change made by a test counts from
        // the next render.
        services.isLevelLoading = [this] { return m_loading; };
        services.frameDelta = [this] { return m_delta; };
        services.loadProgress = [this](float& progress) {
            progress = m_progress;
            return m_hasProgress;
        };
        // The screens of the base fixture were made without these factories, so they have to be
        // made again.
        m_screens->createScreens();
    }

    RecordingHud* m_hud = nullptr;
    CountingElement* m_panel = nullptr;
    bool m_loading = false;
    // Seconds per rendered frame. The save sticker test depends on it, as four frames make its two
    // seconds.
    float m_delta = 0.5f;
    float m_progress = 0.0f;
    // While false, the load sticker can still show but its bar stays hidden.
    bool m_hasProgress = false;
};

TEST_F(ScreenFrameTest, TheHudShowsOnlyWhileTheRuntimeRunsAndNoLevelLoads)
{
    ASSERT_NE(m_hud, nullptr);
    struct Case
    {
        bool runtime, loading, visible;
    };
    // The first case returns at the end, to prove that a HUD hidden in between is shown again.
    for (const Case& c : {Case{true, false, true}, Case{true, true, false}, Case{false, false, false},
                          Case{false, true, false}, Case{true, false, true}}) {
        runState().runtimeActive = c.runtime;
        m_loading = c.loading;
        m_screens->render();
        EXPECT_EQ(m_hud->isVisible(), c.visible) << c.runtime << c.loading;
    }
}

TEST_F(ScreenFrameTest, OverlaysDrawAboveEveryScreenOpenedLater)
{
    // Made after the overlays, so it would lie above them if render did not move them to the end
    // of the root's children.
    GUIScreen* screen = makeScreen("Late");
    m_screens->pushScreen(screen, nullptr);
    m_screens->render();
    const auto& children = root()->getChildren();
    // Children are drawn from first to last, so the last one is on top. Walking back from it must
    // give the debug statistics, the load sticker and the objective panel.
    auto it = children.getLast();
    EXPECT_EQ(*it, static_cast<irr::gui::IGUIElement*>(m_screens->getDebugStats()));
    EXPECT_EQ(*--it, static_cast<irr::gui::IGUIElement*>(m_screens->getLoadSticker()));
    EXPECT_EQ(*--it, m_panel);
    // A steady frame keeps the order.
    m_screens->render();
    EXPECT_EQ(*children.getLast(), static_cast<irr::gui::IGUIElement*>(m_screens->getDebugStats()));
}

TEST_F(ScreenFrameTest, TheSaveStickerShowsForTwoSeconds)
{
    GUIImage* sticker = m_screens->getSaveSticker();
    ASSERT_NE(sticker, nullptr);
    m_screens->render();
    EXPECT_FALSE(sticker->isVisible());
    m_screens->startSaveSticker();
    int shown = 0;
    // Ten frames make 5 seconds, enough to see the sticker both shown and gone.
    for (int frame = 0; frame < 10; ++frame) {
        m_screens->render();
        shown += sticker->isVisible() ? 1 : 0;
    }
    // 0.5 s a frame: 0.5, 1.0, 1.5, 2.0 shown, then the timer stops.
    EXPECT_EQ(shown, 4);
    EXPECT_FALSE(sticker->isVisible());
    // A value of -1 marks a timer that is not running.
    EXPECT_EQ(m_screens->getSaveStickerTime(), -1.0f);
    // A checkpoint save keeps it up however long it takes.
    bool saving = true;
    // Captured by reference, so setting saving to false further down reaches the hook.
    m_screens->getServices().isSavingCheckpoint = [&saving] { return saving; };
    // Six frames make 3 seconds, more than the two a sticker gets from its timer alone.
    for (int frame = 0; frame < 6; ++frame) {
        m_screens->render();
        EXPECT_TRUE(sticker->isVisible());
    }
    saving = false;
    // The sticker goes with the first frame after the save ends; no further two seconds are added.
    m_screens->render();
    EXPECT_FALSE(sticker->isVisible());
    // A level change ends a save's sticker.
    for (void (ScreenManager::*event)() : {&ScreenManager::onLevelUnloading, &ScreenManager::onLevelLoading}) {
        // Started anew for each event, because the event before it ended the sticker.
        m_screens->startSaveSticker();
        m_screens->render();
        ASSERT_TRUE(sticker->isVisible());
        (m_screens.get()->*event)();
        m_screens->render();
        EXPECT_FALSE(sticker->isVisible());
    }
}

TEST_F(ScreenFrameTest, TheLoadStickerShowsProgressOfAtLeastFivePercent)
{
    GUIImage* sticker = m_screens->getLoadSticker();
    GUIImage* frame = m_screens->getLoadBarFrame();
    GUIImage* bar = m_screens->getLoadBar();
    ASSERT_TRUE(sticker && frame && bar);
    m_screens->render();
    EXPECT_FALSE(sticker->isVisible());

    m_loading = true;
    m_screens->render();
    EXPECT_TRUE(sticker->isVisible());
    EXPECT_FALSE(frame->isVisible()) << "no progress reported: no bar";
    // In the bottom right corner, 16 reference pixels in.
    EXPECT_EQ(sticker->getRelativePosition().LowerRightCorner,
              irr::core::position2di(1280 - scaleToScreen(16), 720 - scaleToScreen(16)));

    m_hasProgress = true;
    m_screens->render();
    ASSERT_TRUE(frame->isVisible());
    // Taken at progress 0, so despite its name this is the shortest bar. The full width is whole,
    // taken at progress 1.
    const irr::s32 full = bar->getRelativePosition().getWidth();
    m_progress = 1.0f;
    m_screens->render();
    const irr::s32 whole = bar->getRelativePosition().getWidth();
    // The product is cut to whole pixels: a full width of 190 would give 9.5 and so a bar of 9.
    EXPECT_EQ(full, static_cast<irr::s32>(whole * 0.05f)) << "a load that just began shows 5 %";
    struct Case
    {
        float progress, fraction;
    };
    // Progress is held between 0.05 and 1: 0.01 and -3 both give 5 %, 7 gives the full bar and 0.5
    // passes unchanged. Not-a-number fails every ordered comparison, so a plain pair of limits can
    // let it through; it has to end at 5 % too.
    for (const Case& c : {Case{0.0f, 0.05f}, Case{0.01f, 0.05f}, Case{-3.0f, 0.05f}, Case{0.5f, 0.5f},
                          Case{7.0f, 1.0f}, Case{std::nanf(""), 0.05f}}) {
        m_progress = c.progress;
        m_screens->render();
        EXPECT_EQ(bar->getRelativePosition().getWidth(), static_cast<irr::s32>(whole * c.fraction)) << c.progress;
        // Inside the frame.
        EXPECT_TRUE(frame->getAbsolutePosition().isRectCollided(bar->getAbsolutePosition()));
        EXPECT_GE(bar->getAbsolutePosition().UpperLeftCorner.X, frame->getAbsolutePosition().UpperLeftCorner.X);
    }

    m_loading = false;
    m_screens->render();
    EXPECT_FALSE(sticker->isVisible());
}

TEST_F(ScreenFrameTest, ALoadedLevelResetsTheHudAndShowsItsTitle)
{
    ASSERT_NE(m_hud, nullptr);
    m_screens->onLevelLoaded();
    // The order counts: the HUD is reset first and shows the title after that.
    EXPECT_EQ(m_hud->calls, "reset;title;");
    m_screens->setUIState(ScreenManager::ToolInputAllowed, false);
    EXPECT_FALSE(m_hud->isToolInputAllowed());
    m_screens->setUIState(ScreenManager::ToolInputAllowed, true);
    // The log is not cleared in between, so the two entries from the level load still stand in
    // front.
    EXPECT_EQ(m_hud->calls, "reset;title;tools off;tools on;");
    // Without a HUD both do nothing.
    m_screens->getServices().createHud = nullptr;
    // The rebuild takes the old HUD away, so m_hud must not be used from here on.
    m_screens->createScreens();
    m_screens->onLevelLoaded();
    m_screens->setUIState(ScreenManager::ToolInputAllowed, false);
    EXPECT_EQ(m_screens->getHud(), nullptr);
}

TEST_F(ScreenFrameTest, ALoadingFrameDrawsOnlyItsOwnElements)
{
    // A plain child of the root, which drawing the whole tree would reach. Its count of 0 shows
    // that the loading frame picks out its own elements.
    auto* other = new CountingElement(env(), root());
    other->drop();
    ASSERT_NE(m_panel, nullptr);
    m_loading = true;
    m_screens->renderLoadingScreens();
    EXPECT_EQ(m_panel->draws, 1);
    EXPECT_EQ(other->draws, 0);
    // The loading frame updated the stickers.
    EXPECT_TRUE(m_screens->getLoadSticker()->isVisible());

    // Made on the first loading frame when the screens did not make it (and a language exists).
    m_screens->getServices().createObjectivePanel = nullptr;
    // The old panel goes with this rebuild, so m_panel is stale from here and the panel is read
    // through the manager.
    m_screens->createScreens();
    EXPECT_EQ(m_screens->getObjectivePanel(), nullptr);
    m_screens->renderLoadingScreens();
    EXPECT_EQ(m_screens->getObjectivePanel(), nullptr) << "no hook: none";
}

// A device that counts its overlay draws.
class OverlayCounter : public InputDevice
{
public:
    // The input side reports no values, presses or buttons, so the device matters here only
    // through its overlay.
    irr::f32 getValue(const InputBinding&) override { return 0.0f; }
    bool wasPressed(const InputBinding&) override { return false; }
    irr::s32 getDeviceType() override { return 99; }
    irr::core::stringw getName() override { return L"OverlayCounter"; }
    irr::s32 getButtonCount() override { return 0; }
    irr::s32 getPadCount() override { return 1; }
    bool hasMultiplePads() override { return false; }
    bool supportsRumble() override { return false; }
    void drawOverlay() override { ++draws; }
    int draws = 0;
};

TEST_F(ScreenFrameTest, EveryDeviceDrawsItsOverlayOncePerFrame)
{
    // No call hands the device over: constructing it is enough for render to reach it.
    OverlayCounter counter;
    m_screens->render();
    m_screens->render();
    // Two frames give 2; a device visited twice in a frame would give 4.
    EXPECT_EQ(counter.draws, 2);
}

TEST_F(ScreenFrameTest, TheTouchPauseButtonHidesWithTheUI)
{
    // The button's picture, made here in place of the file.
    irr::video::IVideoDriver* driver = device()->getVideoDriver();
    irr::video::IImage* image = driver->createImage(irr::video::ECF_A8R8G8B8, {8, 8});
    image->fill(irr::video::SColor(255, 255, 255, 255));
    // Added under the name the touch device asks for, so the texture is found without a file.
    driver->addTexture(TouchDevice::kPauseTexture, image);
    // Gives up the reference from createImage; the texture made from the image stays with the
    // driver.
    image->drop();

    TouchDevice& touch = *m_input->getTouch();
    hid::TouchEvent finger;
    finger.id = 1;
    finger.x = 300;
    finger.y = 300;
    finger.flags = hid::TOUCH_DOWN;
    // Only queued here. The tick has to process the touch before render can draw the button for
    // it.
    m_controllers->queueTouch(finger);
    screenTick();
    m_screens->render();
    EXPECT_TRUE(touch.wasPauseButtonDrawn());

    // Hiding the UI (the developer keys do) hides the button with it.
    m_screens->setUIVisible(false);
    m_screens->render();
    // The answer is about the latest frame, so a change of visibility needs a render before it can
    // be checked.
    EXPECT_FALSE(touch.wasPauseButtonDrawn());
    m_screens->setUIVisible(true);
    m_screens->render();
    EXPECT_TRUE(touch.wasPauseButtonDrawn());
}

} // namespace
