/*
 * Runs the level manager's LoadingScreen on a null device, with the clock, render targets,
 * stickers and scene image note supplied as lambdas in screen().services(). A transition comes in
 * through setTransition() followed by startIntro() and startOutro(), or through runTransition(),
 * which goes through fade in, hold and fade out by itself over successive update() calls. The
 * level entries put events on the level manager's queue, which the tests read without running it.
 * A new screen stands at full on the splash, so a test that needs a clear one sets its progress to
 * 0 first.
 */
#include "levels/LoadingScreen.h"

#include "LevelTestSupport.h"
#include "core/Random.h"
#include "core/util/ScreenUtils.h"
#include "levels/LevelEvent.h"
#include "levels/LevelInfo.h"
#include "levels/LevelLoadProgress.h"

#include <IVideoDriver.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

using namespace irr;

namespace {

// The loading screen on a fake clock: each update advances by `dt`.
class LoadingScreenTest : public test::LevelFixture
{
protected:
    void SetUp() override
    {
        LevelFixture::SetUp();
        fresh();
    }
    // A new level manager with an empty event queue.
    void fresh()
    {
        // makeLevels() replaces the level manager and with it the loading screen, so the clock has
        // to be installed again, and references into the old screen or queue are dead.
        makeLevels(false);
        screen().services().frameTime = [this] { return dt; };
    }
    LoadingScreen& screen() { return *m_levels->getLoadingScreen(); }
    std::vector<LevelEventType> queued() const
    {
        std::vector<LevelEventType> types;
        for (size_t i = 0; i < m_levels->getQueuedLevelEventCount(); ++i)
            types.push_back(m_levels->getQueuedLevelEvent(i)->getType());
        return types;
    }
    // The cast is valid only when the event at that index is a transition, so the tests compare
    // queued() first. The reference lives as long as the event.
    const LoadingTransition& queuedTransition(size_t index) const
    {
        return static_cast<const LET_Transition*>(m_levels->getQueuedLevelEvent(index))->getTransition();
    }
    video::ITexture* fakeTexture(const char* name)
    {
        return device()->getVideoDriver()->addTexture(core::dimension2du(4, 4), name);
    }

    float dt = 0.1f;
};

TEST_F(LoadingScreenTest, StartsBehindTheSplashAndFadesOnTheClock)
{
    EXPECT_TRUE(screen().isFullyFaded()) << "the game starts behind the splash";
    EXPECT_STREQ(screen().getTransition().textureNames[0].c_str(), LoadingScreen::kSplashPath);

    int finished = 0;
    struct Counter
    {
        int* n;
        void fire() { ++*n; }
    } counter{&finished};
    screen().fadeFinishedEvent.addHandler(&counter, &Counter::fire);
    LoadingTransition t;
    // At 0.1 s an update this fade in gains 0.2 each time: four updates give 0.8, the fifth
    // reaches 1, and the sixth must not report the finish again.
    t.fadeInTime = 0.5f;
    t.fadeOutTime = 0.4f;
    t.holdTime = 0.25f;
    screen().setTransition(t);
    screen().startIntro();
    EXPECT_TRUE(screen().isTransitionActive());
    for (int i = 0; i < 4; ++i)
        screen().update();
    EXPECT_NEAR(screen().getTransitionProgress(), 0.8f, 1e-5f);
    EXPECT_TRUE(screen().isFadeVisible());
    EXPECT_FALSE(screen().isFullyFaded());
    for (int i = 0; i < 2; ++i)
        screen().update();
    EXPECT_TRUE(screen().isFullyFaded());
    EXPECT_FALSE(screen().isFadingIn());
    EXPECT_EQ(finished, 1);

    // The hold runs out in steps of at most 0.1 s, then the fade out starts in that tick.
    dt = 0.5f;
    // The intro stops at full and waits, so the hold needs this call to begin. The cap of 0.1 s on
    // a long frame applies to the fade as well.
    screen().startOutro();
    screen().update(); // hold 0.25 -> 0.15
    screen().update(); // 0.05
    EXPECT_FLOAT_EQ(screen().getTransitionProgress(), 1.0f);
    screen().update(); // ran out: fades by 0.1 / 0.4
    EXPECT_NEAR(screen().getTransitionProgress(), 0.75f, 1e-5f);
    for (int i = 0; i < 3; ++i)
        screen().update();
    EXPECT_FALSE(screen().isHolding());
    EXPECT_FLOAT_EQ(screen().getTransitionProgress(), 0.0f);
    EXPECT_FALSE(screen().isFadeVisible());
    // The counter is local while the screen lives on until TearDown(), so the handler has to go
    // before the function ends.
    screen().fadeFinishedEvent.removeHandler(&counter, &Counter::fire);
}

TEST_F(LoadingScreenTest, ZeroNegativeAndBrokenTimesNeverStallAFade)
{
    // NaN compares false with everything, so a check such as time <= 0 would let it through; the
    // cases below expect it to act like 0.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        float fadeIn, fadeOut, hold;
        // Set where the fade out counts as 0: such a transition stays at full instead of going on
        // to hold and fade out.
        bool endsAtFull;
    };
    const Case cases[] = {
        {"zero fade in and out", 0.0f, 0.0f, 0.0f, true},
        {"negative times", -3.0f, -1.0f, -2.0f, true},
        {"times that are no numbers", nan, nan, nan, true},
        {"infinite times", INFINITY, 0.5f, INFINITY, false},
    };
    for (const Case& c : cases) {
        LoadingTransition t;
        t.fadeInTime = c.fadeIn;
        t.fadeOutTime = c.fadeOut;
        t.holdTime = c.hold;
        // A screen request: it fades in and holds by itself.
        screen().runTransition(t);
        screen().update();
        EXPECT_TRUE(screen().isFullyFaded()) << c.name << ": full on the first update";
        EXPECT_FALSE(screen().isFadingIn()) << c.name;
        EXPECT_EQ(screen().isHolding(), !c.endsAtFull) << c.name << ": a fade out of 0 ends at full";
        screen().update();
        if (c.endsAtFull)
            EXPECT_TRUE(screen().isFullyFaded()) << c.name << ": and stays there";
        // All cases share the default type, and a request of a type already up would only refresh
        // its hold, so the screen is cleared between them.
        screen().setTransitionProgress(0.0f);
        screen().setTransition(LoadingTransition());
    }
}

TEST_F(LoadingScreenTest, WithoutAClockFadesEndAtOnce)
{
    // With no clock there is no time to advance by, so the intro must jump to full and the outro
    // to 0 without an update().
    screen().services().frameTime = nullptr;
    screen().setTransition(LoadingTransition());
    screen().startIntro();
    EXPECT_TRUE(screen().isFullyFaded());
    EXPECT_FALSE(screen().isTransitionActive());
    screen().startOutro();
    EXPECT_FALSE(screen().isFadeVisible());
    EXPECT_FALSE(screen().isTransitionActive());
}

TEST_F(LoadingScreenTest, RepeatedRequestsRefreshTheHoldInsteadOfRestarting)
{
    // The splash is cleared first; otherwise isFadeVisible() below would report it and say nothing
    // about the overlays.
    screen().setTransitionProgress(0.0f);
    LoadingTransition overlay;
    overlay.overlay = 1;
    overlay.type = 5;
    overlay.fadeInTime = 0.2f;
    overlay.fadeOutTime = 0.3f;
    overlay.holdTime = 2.0f;
    screen().runTransition(overlay);
    LoadingTransition low = overlay;
    low.type = 3;
    screen().runTransition(low);
    ASSERT_EQ(screen().getOverlays().size(), 2u);
    EXPECT_EQ(screen().getOverlays()[0].type, 3) << "kept sorted by type";
    EXPECT_TRUE(screen().isOverlayTransitionShowing(5)) << "fading in counts as showing";
    EXPECT_FALSE(screen().isFadeVisible()) << "overlays do not cover the screen";
    // Two updates complete the fade in of 0.2 s, and the third already runs in the hold.
    for (int i = 0; i < 3; ++i)
        screen().update();
    // At full: a request only sets the remaining hold and the fade out.
    LoadingTransition again = overlay;
    again.holdTime = 0.0f;
    again.fadeOutTime = 0.6f;
    screen().runTransition(again);
    ASSERT_EQ(screen().getOverlays().size(), 2u);
    const LoadingTransition& five = screen().getOverlays()[1];
    EXPECT_FLOAT_EQ(five.progress, 1.0f);
    EXPECT_FLOAT_EQ(five.holdLeft, 0.0f);
    EXPECT_FLOAT_EQ(five.fadeOutTime, 0.6f);
    // The fade out follows at once; an overlay that ends leaves the list.
    for (int i = 0; i < 8; ++i)
        screen().update();
    // The fade out of 0.6 s takes six of the eight updates. Type 3 is still there because only
    // about 0.9 s of its own 2 s hold has passed.
    ASSERT_EQ(screen().getOverlays().size(), 1u);
    EXPECT_EQ(screen().getOverlays()[0].type, 3);

    // An overlay request with a fade in of 0 starts nothing.
    LoadingTransition instant = overlay;
    instant.type = 7;
    instant.fadeInTime = 0.0f;
    screen().runTransition(instant);
    EXPECT_FALSE(screen().isOverlayTransitionShowing(7));

    // A screen request of the type already up only sets its remaining hold.
    LoadingTransition wipe;
    wipe.type = 4;
    wipe.fadeInTime = 0.1f;
    wipe.holdTime = 5.0f;
    screen().runTransition(wipe);
    screen().update();
    EXPECT_TRUE(screen().isFullyFaded());
    wipe.holdTime = 0.25f;
    wipe.fadeInTime = 9.0f;
    screen().runTransition(wipe);
    EXPECT_FLOAT_EQ(screen().getTransition().holdLeft, 0.25f);
    EXPECT_FLOAT_EQ(screen().getTransition().fadeInTime, 0.1f);

    // A request that does not fade in stays undrawn while its hold runs, then ends.
    LoadingTransition quiet;
    quiet.type = 6;
    quiet.intro = false;
    quiet.holdTime = 0.15f;
    screen().runTransition(quiet);
    EXPECT_FLOAT_EQ(screen().getTransitionProgress(), 0.0f);
    screen().update();
    screen().update();
    EXPECT_FALSE(screen().isTransitionActive());
}

// A camera transition over the scene asks for the scene image each frame it shows, and says
// it covers the frame only while it is drawn at full strength (opaque over every pixel).
TEST_F(LoadingScreenTest, ASceneImageTransitionCoversTheFrameOnlyAtFullStrength)
{
    screen().setTransitionProgress(0.0f);
    std::vector<int> notes; // -1 none this update, else whether covered
    // The callback writes into the last entry, which step() adds just before each update, so every
    // update in this test must go through step().
    screen().services().sceneImageVisible = [&notes](bool covered) { notes.back() = covered ? 1 : 0; };
    auto step = [&] {
        notes.push_back(-1);
        screen().update();
    };
    LoadingTransition wet;
    wet.overlay = 1;
    wet.type = 11; // rain on the lens
    // At 0.1 s a step this makes two steps of fade in (0.5, then 1), three of hold and two of fade
    // out; the rest of the ten find it gone.
    wet.fadeInTime = 0.2f;
    wet.fadeOutTime = 0.2f;
    wet.holdTime = 0.3f;
    screen().runTransition(wet);
    for (int i = 0; i < 10; ++i)
        step();
    ASSERT_GE(notes.size(), 4u);
    EXPECT_EQ(notes[0], 0) << "half faded in: the frame shows through";
    EXPECT_EQ(notes[1], 1) << "at full strength";
    EXPECT_EQ(notes.back(), -1) << "ended: no scene image asked for";
    bool sawFadeOut = false;
    // The search starts after the fade in, whose 0 would otherwise pass for the fade out.
    for (std::size_t i = 2; i < notes.size(); ++i)
        sawFadeOut = sawFadeOut || notes[i] == 0;
    EXPECT_TRUE(sawFadeOut) << "fading out: the frame shows through again";

    // A transition that is not drawn from the scene image never asks for it.
    notes.clear();
    LoadingTransition wipe = wet;
    wipe.type = 5;
    screen().runTransition(wipe);
    for (int i = 0; i < 4; ++i)
        step();
    for (int note : notes)
        EXPECT_EQ(note, -1);
}

TEST_F(LoadingScreenTest, TextureNamesAreFilesOrRenderTargets)
{
    video::ITexture* depth = fakeTexture("fakeDepth");
    video::ITexture* scene = fakeTexture("fakeScene");
    video::ITexture* file = fakeTexture("Content/Test/Picture.png");
    // "depthRTT" reaches this service with true and "ScreenCopy" with false, while the picture's
    // path is looked up in the driver.
    screen().services().renderTarget = [depth, scene](bool wantsDepth) { return wantsDepth ? depth : scene; };
    video::ITexture* transparent = device()->getVideoDriver()->getTexture(LoadingScreen::kTransparentPath);
    LoadingTransition t;
    const char* names[] = {"Content/Test/Picture.png", "depthRTT", "ScreenCopy", "somethingElse", "", nullptr};
    for (int i = 0; i < 6; ++i)
        t.setTextureName(i, names[i]);
    t.setTextureName(8, "ignored.png");
    screen().setTransition(t);
    const LoadingTransition& shown = screen().getTransition();
    EXPECT_EQ(shown.textures[0], file);
    EXPECT_EQ(shown.textures[1], depth);
    EXPECT_EQ(shown.textures[2], scene);
    EXPECT_EQ(shown.textures[3], transparent) << "an unknown target name falls back";
    EXPECT_EQ(shown.textures[4], nullptr);
    EXPECT_EQ(shown.textures[5], nullptr);
    // Recreated targets are picked up again.
    video::ITexture* newDepth = fakeTexture("fakeDepth2");
    screen().services().renderTarget = [newDepth, scene](bool wantsDepth) { return wantsDepth ? newDepth : scene; };
    // Setting the transition stored texture pointers, so once the targets change the names must be
    // looked up again, or the layer would keep the old one.
    screen().reloadTransitionTextures();
    EXPECT_EQ(screen().getTransition().textures[1], newDepth);
}

TEST_F(LoadingScreenTest, LevelEntriesQueueTheirEvents)
{
    using E = LevelEventType;
    ASSERT_EQ(screen().queueLevelSwitch("Content/Levels/Next.irr", false), 0);
    EXPECT_EQ(queued(), (std::vector<E>{E::UnloadLevel, E::LoadLevel, E::Transition}));
    EXPECT_FALSE(queuedTransition(2).intro) << "a switch has no fade in";
    EXPECT_STREQ(queuedTransition(2).textureNames[0].c_str(), LoadingScreen::kGradientPath);
    EXPECT_STREQ(screen().getTargetLevelPath().c_str(), "Content/Levels/Next.irr");
    fresh();

    screen().startFade(1, -0.7f, LoadingScreen::kSplashPath);
    ASSERT_EQ(queued(), std::vector<E>{E::Transition});
    // This reference points into the queue, so it is read before fresh() replaces the level
    // manager.
    const LoadingTransition& fade = queuedTransition(0);
    EXPECT_FALSE(fade.intro);
    EXPECT_EQ(fade.fadeInTime, 0.0f) << "a negative duration counts as 0";
    EXPECT_EQ(fade.fadeOutTime, 0.0f);
    EXPECT_STREQ(fade.textureNames[0].c_str(), LoadingScreen::kSplashPath);
    EXPECT_TRUE(fade.textureNames[1].empty());
    fresh();

    LoadingTransition background;
    background.type = 2;
    background.fadeInTime = NAN;
    // With both flags set the two clearing events are queued as well. They stand after the unload
    // and before the load, so they cannot touch what the new level brings.
    ASSERT_EQ(screen().queueLevelChange(&background, "a.irr", true, true), 0);
    EXPECT_EQ(queued(), (std::vector<E>{E::Transition, E::UnloadLevel, E::ClearCheckpoint, E::ClearMenus, E::LoadLevel,
                                        E::Transition}));
    EXPECT_EQ(queuedTransition(0).fadeInTime, 0.0f);
    EXPECT_FLOAT_EQ(queuedTransition(5).holdTime, 0.5f) << "the loading background holds before fading out";
    fresh();
}

TEST_F(LoadingScreenTest, TheLevelInfoKeepsTheTargetOfEachQueuedChange)
{
    auto* info = new LevelInfo(smgr()->getRootSceneNode(), smgr());
    info->drop();
    ASSERT_EQ(m_levels->getLevelInfo(), info);
    EXPECT_TRUE(info->getTargetLevelPath().empty());
    ASSERT_EQ(screen().queueLevelSwitch("Content/Levels/Next.irr", true), 0);
    EXPECT_EQ(info->getTargetLevelPath(), "Content/Levels/Next.irr");
    fresh();
    // The new level manager needs a LevelInfo created after it, since the one from the first half
    // belonged to its predecessor.
    info = new LevelInfo(smgr()->getRootSceneNode(), smgr());
    info->drop();
    ASSERT_EQ(screen().queueLevelChange(nullptr, "b.irr", false, false), 0);
    EXPECT_EQ(info->getTargetLevelPath(), "b.irr");
}

TEST_F(LoadingScreenTest, ImagesCoverTheWindowAtSixteenByNine)
{
    struct Case
    {
        core::dimension2du window;
        core::rectf cover;
        core::rectf uv;
    };
    // A 16:9 image 768 high is 1365.3 wide, 341.3 more than the window, so 170.7 hang over at each
    // side. The window shows 1024 / 1365.3 = 0.75 of it, from 0.125 to 0.875.
    const float side43 = (16.0f / 9.0f / (4.0f / 3.0f) - 1.0f) / 2.0f * 1024.0f;
    // Here the width decides: the image becomes 1440 high and 180 hang over at top and bottom,
    // again an eighth of it each.
    const float side219 = (2560.0f / 1080.0f / (16.0f / 9.0f) - 1.0f) / 2.0f * 1080.0f;
    // The last case, a window of size 0, must not end in a division by zero: it gives an empty
    // rectangle and the whole image.
    const Case cases[] = {
        {{1280, 720}, {0, 0, 1280, 720}, {0, 0, 1, 1}},
        // 4:3 sees 1.333 image widths' worth squeezed into none: the middle three quarters.
        {{1024, 768}, {-side43, 0, 1024 + side43, 768}, {0.125f, 0, 0.875f, 1}},
        {{2560, 1080}, {0, -side219, 2560, 1080 + side219}, {0, 0.125f, 1, 0.875f}},
        {{0, 0}, {0, 0, 0, 0}, {0, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        const core::rectf r = LoadingScreen::coverRect(c.window);
        EXPECT_NEAR(r.UpperLeftCorner.X, c.cover.UpperLeftCorner.X, 0.01f) << c.window.Width;
        EXPECT_NEAR(r.LowerRightCorner.X, c.cover.LowerRightCorner.X, 0.01f) << c.window.Width;
        EXPECT_NEAR(r.UpperLeftCorner.Y, c.cover.UpperLeftCorner.Y, 0.01f) << c.window.Width;
        EXPECT_NEAR(r.LowerRightCorner.Y, c.cover.LowerRightCorner.Y, 0.01f) << c.window.Width;
        const core::rectf uv = LoadingScreen::coverTextureCoords(c.window);
        EXPECT_NEAR(uv.UpperLeftCorner.X, c.uv.UpperLeftCorner.X, 1e-3f) << c.window.Width;
        EXPECT_NEAR(uv.LowerRightCorner.X, c.uv.LowerRightCorner.X, 1e-3f) << c.window.Width;
        EXPECT_NEAR(uv.UpperLeftCorner.Y, c.uv.UpperLeftCorner.Y, 1e-3f) << c.window.Width;
        EXPECT_NEAR(uv.LowerRightCorner.Y, c.uv.LowerRightCorner.Y, 1e-3f) << c.window.Width;
    }
    // The cover keeps the image's shape: 16:9 whatever the window.
    const core::rectf r = LoadingScreen::coverRect({1024, 768});
    EXPECT_NEAR(r.getWidth() / r.getHeight(), 16.0f / 9.0f, 1e-4f);
}

TEST_F(LoadingScreenTest, RevealAndCurveValues)
{
    struct Reveal
    {
        float fraction;
        bool holding;
        float value;
    };
    // Nothing shows up to 0.05. From there 0.525 is (0.525 - 0.05) / 0.95 = 0.5 of the way, which
    // is the value while holding; otherwise it is eased up to 0.75, in line with 1 - 0.5 * 0.5.
    // Fractions above 1 stay at 1.
    const Reveal reveals[] = {{0.0f, false, 0.0f}, {0.05f, false, 0.0f}, {0.525f, false, 0.75f},
                              {1.0f, false, 1.0f}, {2.0f, false, 1.0f},  {0.525f, true, 0.5f}};
    for (const Reveal& r : reveals)
        EXPECT_NEAR(LoadingScreen::stickerReveal(r.fraction, r.holding), r.value, 1e-5f) << r.fraction;
    struct Curve
    {
        float value;
        bool holding;
        float result;
    };
    // The curve rises to 1 at 0.2, falls to 0 at 0.4, rises to 1 at 0.7 and falls again, so 0.9
    // gives 1 - 0.2 / 0.3 = 1/3. At 1.0 it jumps to 1, so a finished fade is full; while holding,
    // 0.9 gives 1 too.
    const Curve curves[] = {{0.0f, false, 0.0f},        {0.1f, false, 0.5f}, {0.2f, false, 1.0f},
                            {0.3f, false, 0.5f},        {0.4f, false, 0.0f}, {0.7f, false, 1.0f},
                            {0.9f, false, 1.0f / 3.0f}, {0.9f, true, 1.0f},  {1.0f, false, 1.0f}};
    for (const Curve& c : curves)
        EXPECT_NEAR(LoadingScreen::applyProgressCurve(c.value, c.holding), c.result, 1e-5f)
            << c.value << (c.holding ? " holding" : "");
}

TEST_F(LoadingScreenTest, TheWallShowsCaughtCreaturesInANewOrderEachShowing)
{
    LoadingTransition wall;
    wall.type = 2;
    wall.progress = 1.0f;
    screen().setTransition(wall);
    LevelLoadProgress* progress = m_levels->getLevelLoadProgress();
    ASSERT_NE(progress, nullptr);
    // The share loaded decides how many stickers show, and 10 of 10 puts it at its highest.
    progress->expectedCount = 10;
    progress->loadedCount = 10;

    // No creature caught: no stickers, no tiles.
    screen().draw();
    EXPECT_EQ(screen().getStickerTextureCount(), 0u);
    EXPECT_TRUE(screen().getStickerTiles().empty());
    EXPECT_EQ(screen().getShownStickerCount(), 0);

    fakeTexture("Content/Test/A_256x256.dds");
    fakeTexture("Content/Test/B_256x256.dds");
    screen().services().caughtStickerPaths = [] {
        return std::vector<std::string>{"Content/Test/A_256x256.dds", "Content/Test/Missing_256x256.dds",
                                        "Content/Test/B_256x256.dds"};
    };
    // A fixed seed makes the shuffles the same in each run, so the check at the end that two
    // orders differ cannot fail by chance.
    seedRandom(7);
    // Not shown while fading: the wall waits for full.
    screen().setTransitionProgress(0.5f);
    screen().draw();
    EXPECT_TRUE(screen().getStickerTiles().empty());
    screen().setTransitionProgress(1.0f);
    screen().draw();
    EXPECT_EQ(screen().getStickerTextureCount(), 2u) << "a sticker that does not load is left out";
    const core::dimension2du size = device()->getVideoDriver()->getScreenSize();
    const core::dimension2di step = scaleSizeToScreen(165, 155);
    // The integer divisions drop the part tile at the edge, and the extra columns and row make up
    // for it. A step of 165 by 155 on a 1280 by 720 window would give (7 + 2) * (4 + 1) = 45
    // tiles.
    const std::size_t tiles = static_cast<std::size_t>((static_cast<int>(size.Width) / step.Width + 2)
                                                       * (static_cast<int>(size.Height) / step.Height + 1));
    ASSERT_EQ(screen().getStickerTiles().size(), tiles);
    std::vector<int> order = screen().getStickerOrder();
    std::vector<int> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    std::vector<int> all(tiles);
    std::iota(all.begin(), all.end(), 0);
    EXPECT_EQ(sorted, all) << "each tile once";
    EXPECT_GT(screen().getShownStickerCount(), 0);
    EXPECT_LE(screen().getShownStickerCount(), static_cast<int>(tiles));

    // Below 5 % loaded nothing shows.
    progress->loadedCount = 0;
    screen().draw();
    EXPECT_EQ(screen().getShownStickerCount(), 0);

    // Hidden and shown again: a new order.
    screen().setTransitionProgress(0.5f);
    // The screen is drawn once below full, so that the next draw at full counts as a new showing.
    screen().draw();
    screen().setTransitionProgress(1.0f);
    progress->loadedCount = 10;
    screen().draw();
    EXPECT_NE(screen().getStickerOrder(), order);
}

TEST_F(LoadingScreenTest, SplashOpacityIsClamped)
{
    // The NaN case matters because a clamp built on plain comparisons can pass it through.
    const float cases[][2] = {{-1.0f, 0.0f}, {0.25f, 0.25f}, {3.0f, 1.0f}, {NAN, 0.0f}};
    for (const auto& c : cases) {
        screen().setSplashOpacity(c[0]);
        EXPECT_FLOAT_EQ(screen().getSplashOpacity(), c[1]) << c[0];
    }
}

} // namespace
