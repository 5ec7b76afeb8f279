// The crosshair with its pick-up ring and the interact glyph, drawn by a real OpenGL driver
// and read back by pixel probes.
#include "HudGlDevice.h"
#include "common/FrameClock.h"
#include "common/TempDir.h"
#include "core/DeviceAccess.h"
#include "core/RunState.h"
#include "core/SettingsFolder.h"
#include "gui/font/CGUITTFont.h"
#include "hud/GUIHud.h"
#include "hud/HudServices.h"
#include "input/InputActionMap.h"
#include "input/InputManager.h"
#include "platform/input/RawMice.h"
#include "platform/input/ScriptedControllers.h"

#include <IGUIEnvironment.h>
#include <IImage.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>
#include <gtest/gtest.h>
#include <irrlicht.h>

#include <cmath>
#include <memory>

namespace {

using irr::video::SColor;

constexpr irr::u32 kWidth = 960;
constexpr irr::u32 kHeight = 540;
// SetUp passes this array with a count of 0, so its null entry is never part of the list; it has
// one element because C++ has no zero-length arrays. TearDown passes a null pointer with the same
// count, so only the pointer tells the two calls apart.
constexpr const hid::RawMouseDriver* kNoRawMice[1] = {nullptr};

// Each test registers its art first, then makes the HUD, steps it with tick() and reads pixels
// from drawFrame(). The fixture owns the device, the input manager and the clock; the HUD belongs
// to the GUI tree.
class HudCrosshairGlTest : public ::testing::Test
{
protected:
    // Without a device the skip returns at once and leaves m_driver and m_input null. GoogleTest
    // still calls TearDown after that, so the teardown has to cope with a half-built fixture.
    void SetUp() override
    {
        m_device = test::openHudGlDevice(kWidth, kHeight);
        if (!m_device)
            GTEST_SKIP() << "no OpenGL device (run under Xvfb)";
        m_driver = m_device->getVideoDriver();
        runState().runtimeActive = true;
        setSettingsFolderOverride(m_tmp.file("Settings"));
        hid::setRawMouseDrivers(kNoRawMice, 0);
        m_input = std::make_unique<InputManager>();
        m_input->init(m_device, std::make_unique<hid::ScriptedControllers>());
        // The global instance is a plain pointer; m_input keeps the ownership.
        InputManager::setInstance(m_input.get());
    }
    // Takes things down in reverse: the HUD leaves the GUI tree while the device still exists, the
    // global input pointer is cleared before the manager it points to is destroyed, and the device
    // goes last.
    void TearDown() override
    {
        if (m_hud)
            m_hud->remove();
        hudServices() = HudServices();
        InputManager::setInstance(nullptr);
        m_input.reset();
        hid::setRawMouseDrivers(nullptr, 0);
        setSettingsFolderOverride("");
        runState().runtimeActive = false;
        test::closeHudGlDevice(m_device);
    }

    // A 16 x 16 picture held by the driver under a content path: colour where inside(x, y)
    // holds, clear elsewhere.
    template <typename Inside>
    void addArt(const char* path, SColor colour, Inside inside)
    {
        // createImage hands the caller one reference, which the drop() at the end gives back once
        // the texture has been made from the image.
        irr::video::IImage* image = m_driver->createImage(irr::video::ECF_A8R8G8B8, {16, 16});
        for (irr::u32 y = 0; y < 16; ++y)
            for (irr::u32 x = 0; x < 16; ++x)
                image->setPixel(x, y, inside(static_cast<int>(x), static_cast<int>(y)) ? colour : SColor(0, 0, 0, 0));
        m_driver->addTexture(path, image);
        image->drop();
    }

    // One step of 0.05 s. The cursor kind is asked for anew on each step, between the tick and
    // end-of-tick signals, so a test ends a request by passing CursorNone.
    void tick(irr::s32 kind)
    {
        m_clock.setFrameDelta(0.05f);
        m_input->update(0.05f);
        runState().tick.fire();
        m_hud->requestCursor(kind);
        runState().endOfTick.fire();
        m_input->endFrame();
    }

    // Returns a picture of the HUD alone. The caller must drop it.
    irr::video::IImage* drawFrame()
    {
        m_device->run();
        return test::drawElementFrame(m_driver, m_target, m_hud, kWidth, kHeight);
    }

    test::TempDir m_tmp;
    irr::IrrlichtDevice* m_device = nullptr;
    irr::video::IVideoDriver* m_driver = nullptr;
    irr::video::ITexture* m_target = nullptr;
    std::unique_ptr<InputManager> m_input;
    test::FrameClock m_clock;
    // Tests drop their own reference right after construction, so the parent element's reference
    // keeps the HUD alive until TearDown removes it.
    GUIHud* m_hud = nullptr;
};

// The colours the probes tell apart differ by 255 in at least one channel, far more than the
// tolerance of 40.
bool near(SColor actual, SColor expected) { return test::nearColor(actual, expected, 40); }

TEST_F(HudCrosshairGlTest, ThePickUpRingShowsTheInteractGlyph)
{
    // The glyph's path is taken from the live binding, so the red art below is registered under
    // the path this map gives for the action.
    InputActionMap* map = m_input->getActionMap(0, 0);
    ASSERT_NE(map, nullptr);
    const irr::s32 interact = map->findAction("Tool Interact");
    ASSERT_GE(interact, 0);
    const char* glyphPath = map->getActionButtonIcon(interact);
    ASSERT_TRUE(glyphPath && *glyphPath);

    const SColor white(255, 255, 255, 255), blue(255, 0, 0, 255), red(255, 255, 0, 0), black(255, 0, 0, 0);
    const auto all = [](int, int) { return true; };
    const auto none = [](int, int) { return false; };
    // The ring is opaque only near its edge; the cursor art is a plain square.
    const auto edge = [](int x, int y) { return std::hypot(x - 7.5, y - 7.5) > 6.0; };
    // Entry 0 is the cursor and entry 4 the pick-up ring. Green marks the entries that must not
    // appear: no probe in this test expects it, so drawing one of them over a probe fails.
    addArt(GUIHud::kCrosshairPaths[0], white, all);
    addArt(GUIHud::kCrosshairPaths[1], SColor(255, 0, 255, 0), all);
    addArt(GUIHud::kCrosshairPaths[2], white, none);
    addArt(GUIHud::kCrosshairPaths[3], SColor(255, 0, 255, 0), all);
    addArt(GUIHud::kCrosshairPaths[4], blue, edge);
    addArt(GUIHud::kCrosshairPaths[5], SColor(255, 0, 255, 0), all);
    addArt(glyphPath, red, all);

    m_hud = new GUIHud(m_device->getGUIEnvironment(), m_device->getGUIEnvironment()->getRootGUIElement(), 0);
    m_hud->drop();
    // Twelve steps make 0.6 s, enough for progress and opacity to end on exactly 1.
    for (int i = 0; i < 12; ++i)
        tick(CursorPickUp);
    ASSERT_TRUE(m_hud->isCrosshairShown());
    ASSERT_EQ(m_hud->getCursorProgress(), 1.0f);
    ASSERT_EQ(m_hud->getCrosshairAlpha(), 1.0f);

    irr::video::IImage* shot = drawFrame();
    ASSERT_NE(shot, nullptr);
    const int cx = kWidth / 2, cy = kHeight / 2;
    // The 16-pixel ring art covers 144 pixels, 9 for each of its own. The probe at 68 falls on
    // column (72 + 68) / 9 = 15, which is 7.5 from the middle and opaque; the one at 35 falls on
    // column and row 11, about 4.9 from the middle and clear.
    struct Probe
    {
        const char* what;
        int dx, dy;
        SColor expected;
    };
    // Ring: centre +- 72; glyph: the square of half 21 about (centre - 28, centre - 28).
    const Probe probes[] = {
        {"cursor", 0, 0, white},         {"cursor corner", 14, 14, white}, {"ring edge", 68, 0, blue},
        {"ring edge", 0, -68, blue},     {"ring inside", 35, 35, black},   {"glyph", -28, -28, red},
        {"glyph corner", -44, -12, red}, {"outside", 120, 0, black},
    };
    for (const Probe& p : probes) {
        const SColor got = shot->getPixel(static_cast<irr::u32>(cx + p.dx), static_cast<irr::u32>(cy + p.dy));
        EXPECT_TRUE(near(got, p.expected)) << p.what << " at " << p.dx << "," << p.dy << ": " << got.getRed() << " "
                                           << got.getGreen() << " " << got.getBlue();
    }
    shot->drop();

    // Without a charge only the cursor shows.
    for (int i = 0; i < 3; ++i)
        tick(CursorNone);
    // Three steps, 0.15 s, take the charge from 1 back to exactly 0.
    ASSERT_EQ(m_hud->getCursorProgress(), 0.0f);
    shot = drawFrame();
    ASSERT_NE(shot, nullptr);
    EXPECT_TRUE(near(shot->getPixel(cx + 68, cy), black));
    EXPECT_TRUE(near(shot->getPixel(cx - 28, cy - 28), black));
    EXPECT_TRUE(near(shot->getPixel(cx, cy), white));
    shot->drop();
}

// A shrinking ring keeps the image of the last kind that asked for it; the grappler's ring
// shows only while the grappler is asked for.
TEST_F(HudCrosshairGlTest, AShrinkingRingKeepsItsImageButTheGrapplersDoesNot)
{
    const SColor white(255, 255, 255, 255), green(255, 0, 255, 0), yellow(255, 255, 255, 0), black(255, 0, 0, 0);
    const auto all = [](int, int) { return true; };
    const auto none = [](int, int) { return false; };
    addArt(GUIHud::kCrosshairPaths[0], white, all);
    addArt(GUIHud::kCrosshairPaths[1], white, none);
    addArt(GUIHud::kCrosshairPaths[2], white, none);
    addArt(GUIHud::kCrosshairPaths[3], green, all);
    addArt(GUIHud::kCrosshairPaths[4], white, none);
    addArt(GUIHud::kCrosshairPaths[5], yellow, all);
    m_hud = new GUIHud(m_device->getGUIEnvironment(), m_device->getGUIEnvironment()->getRootGUIElement(), 0);
    m_hud->drop();
    const int cx = kWidth / 2, cy = kHeight / 2;
    struct Step
    {
        const char* what;
        irr::s32 kind;
        int ticks;
        SColor ring; // at 30 px right of the centre
    };
    // The steps run in order on one HUD, so each starts from the charge the one before it left.
    // The single CursorNone steps look at a ring that has only begun to shrink.
    const Step steps[] = {
        {"object ring", CursorDefault, 12, green},
        {"object ring shrinking", CursorNone, 1, green},
        {"grappler ring", CursorGrappler, 6, yellow},
        {"grappler ring shrinking", CursorNone, 1, black},
    };
    for (const Step& step : steps) {
        for (int i = 0; i < step.ticks; ++i)
            tick(step.kind);
        // Shows that a charge is still left. Without this check the black expected in the last
        // step could simply mean that the ring had run down.
        ASSERT_GT(m_hud->getCursorProgress(), 0.4f) << step.what;
        irr::video::IImage* shot = drawFrame();
        ASSERT_NE(shot, nullptr);
        const SColor got = shot->getPixel(static_cast<irr::u32>(cx + 30), static_cast<irr::u32>(cy));
        EXPECT_TRUE(near(got, step.ring))
            << step.what << ": " << got.getRed() << " " << got.getGreen() << " " << got.getBlue();
        shot->drop();
    }
}

} // namespace
