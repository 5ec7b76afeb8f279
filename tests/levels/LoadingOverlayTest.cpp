/*
 * Checks which of the three kinds of LoadingOverlay draws which LoadingScreen. Kinds 0 and 2 serve
 * the level manager's screen, depending on its current transition type, while kind 1 owns a screen
 * that advances on runState().endOfTick and empties on the level manager's afterUnload. The
 * fixture replaces the clock and the shader drawing of both screens with lambdas, so a tick lasts
 * 0.1 s and shader draws land in m_draws. The overlays are built after the level manager and
 * dropped before the base fixture takes it down.
 */
#include "levels/LoadingOverlay.h"

#include "LevelTestSupport.h"
#include "levels/LevelInfo.h"
#include "levels/LoadingScreen.h"

#include <IGUIEnvironment.h>
#include <IVideoDriver.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace irr;

namespace {

// Counts its draws.
struct CountingChild : gui::IGUIElement
{
    CountingChild(gui::IGUIEnvironment* env, gui::IGUIElement* parent)
        : gui::IGUIElement(gui::EGUIET_ELEMENT, env, parent, -1, core::recti(0, 0, 4, 4))
    {}
    void draw() override { ++draws; }
    int draws = 0;
};

// The three overlays over a level manager whose loading screen and the kind-1 screen draw their
// shader transitions into a record, on a fake clock.
class LoadingOverlayTest : public test::LevelFixture
{
protected:
    void SetUp() override
    {
        LevelFixture::SetUp();
        // The level manager has to exist first: its loading screen is recorded here, and kind 1
        // answers its afterUnload event.
        makeLevels(false);
        record(*m_levels->getLoadingScreen());
        for (int kind = 0; kind < 3; ++kind)
            m_overlays[kind] = make(kind);
        record(*m_overlays[1]->getOwnScreen());
    }
    void TearDown() override
    {
        for (LoadingOverlay*& overlay : m_overlays)
            drop(overlay);
        // The hook is global and may hold a reference to a test's local flag, so it is cleared for
        // the tests that follow.
        levelInfoServices().isGameBlocked = nullptr;
        LevelFixture::TearDown();
    }
    LoadingOverlay* make(int kind)
    {
        gui::IGUIEnvironment* env = device()->getGUIEnvironment();
        return new LoadingOverlay(kind, env, env->getRootGUIElement(), -400);
    }
    // The element has two references, one held by its parent and one from new. remove() gives back
    // the first and drop() the second, which destroys it. Clearing the pointer lets TearDown()
    // pass over an overlay that a test has already dropped.
    static void drop(LoadingOverlay*& overlay)
    {
        if (!overlay)
            return;
        overlay->remove();
        overlay->drop();
        overlay = nullptr;
    }
    void record(LoadingScreen& screen)
    {
        screen.services().frameTime = [this] { return dt; };
        // Each record keeps the address of the screen it came from, so a test can tell the level
        // manager's screen from the one kind 1 owns.
        screen.services().drawShaderTransition = [this, &screen](const LoadingScreenServices::ShaderDraw& d) {
            m_draws.push_back({&screen, d.type});
            return true;
        };
    }
    // Puts a full screen transition of that type on the level manager's screen.
    void levelTransition(int type)
    {
        LoadingTransition t;
        t.type = type;
        t.progress = 1.0f;
        m_levels->getLoadingScreen()->setTransition(t);
    }
    // An overlay transition of type 11 whose fade out takes five ticks of 0.1 s. The hold of 99999
    // s used in the tests lasts far longer than they tick.
    static LoadingTransition rain(float fadeIn, float hold)
    {
        LoadingTransition t;
        t.overlay = 1;
        t.type = 11;
        t.fadeInTime = fadeIn;
        t.fadeOutTime = 0.5f;
        t.holdTime = hold;
        return t;
    }
    LoadingScreen& own() { return *m_overlays[1]->getOwnScreen(); }

    struct Draw
    {
        LoadingScreen* screen;
        int type;
    };
    float dt = 0.1f;
    LoadingOverlay* m_overlays[3] = {};
    std::vector<Draw> m_draws;
};

TEST_F(LoadingOverlayTest, EachKindDrawsTheLevelTransitionsItServes)
{
    LoadingScreen* levelScreen = m_levels->getLoadingScreen();
    // Kind 2 takes "Loading" only. Kind 0 takes "None" and also "Fade" and the shader
    // transitions, which no other overlay draws; kind 1 never draws the level's screen.
    struct Case
    {
        int type;
        // The kind 1 entry is null in every row and is not read: the loop expects own() for that
        // kind, whatever the type.
        LoadingScreen* served[3];
    } const cases[] = {
        {0, {levelScreen, nullptr, nullptr}},
        {1, {levelScreen, nullptr, nullptr}},
        {2, {nullptr, nullptr, levelScreen}},
        {3, {levelScreen, nullptr, nullptr}},
        {11, {levelScreen, nullptr, nullptr}},
    };
    for (const Case& c : cases) {
        levelTransition(c.type);
        for (int kind = 0; kind < 3; ++kind) {
            LoadingScreen* expected = kind == 1 ? &own() : c.served[kind];
            EXPECT_EQ(m_overlays[kind]->getLoadingScreen(), expected) << "type " << c.type << " kind " << kind;
        }
    }

    // A shader transition reaches the screen through kind 0 alone.
    levelTransition(3);
    for (LoadingOverlay* overlay : m_overlays)
        overlay->draw();
    // All three overlays drew, but nothing runs on kind 1's own screen and kind 2 does not serve
    // type 3, so one record remains.
    ASSERT_EQ(m_draws.size(), 1u);
    EXPECT_EQ(m_draws[0].screen, levelScreen);
    EXPECT_EQ(m_draws[0].type, 3);
}

TEST_F(LoadingOverlayTest, TheLoadingTypeShowsItsStickerWallThroughKindTwoOnly)
{
    // The texture is added inside the lambda, under the name it returns, so the screen finds it in
    // the driver's cache when it looks the sticker up.
    m_levels->getLoadingScreen()->services().caughtStickerPaths = [this] {
        device()->getVideoDriver()->addTexture(core::dimension2du(4, 4), "Sticker_256x256.dds");
        return std::vector<std::string>{"Sticker_256x256.dds"};
    };
    levelTransition(2);
    // Kind 0 has to draw first: once kind 2 has drawn, the tiles exist and an empty list could no
    // longer be expected.
    m_overlays[0]->draw();
    EXPECT_TRUE(m_levels->getLoadingScreen()->getStickerTiles().empty());
    m_overlays[2]->draw();
    EXPECT_FALSE(m_levels->getLoadingScreen()->getStickerTiles().empty());
}

TEST_F(LoadingOverlayTest, HidingAnOverlayHidesItsChildrenButNotItsTransitions)
{
    levelTransition(3);
    auto* child = new CountingChild(device()->getGUIEnvironment(), m_overlays[0]);
    child->drop();
    m_overlays[0]->draw();
    EXPECT_EQ(child->draws, 1);
    EXPECT_EQ(m_draws.size(), 1u);

    m_overlays[0]->setVisible(false);
    m_overlays[0]->draw();
    EXPECT_EQ(child->draws, 1) << "a hidden overlay's children stay hidden";
    EXPECT_EQ(m_draws.size(), 2u) << "its transitions draw all the same";

    // A hidden parent hides the children too.
    m_overlays[0]->setVisible(true);
    auto* holder = new GUIImage(device()->getGUIEnvironment(), device()->getGUIEnvironment()->getRootGUIElement(),
                                -1, core::recti(0, 0, 1, 1));
    holder->addChild(m_overlays[0]);
    holder->setVisible(false);
    m_overlays[0]->draw();
    EXPECT_EQ(child->draws, 1);
    EXPECT_EQ(m_draws.size(), 3u);
    // Destroying the holder detaches the overlay and gives back the reference the holder took; the
    // one from new still belongs to m_overlays.
    holder->remove();
    holder->drop();
}

TEST_F(LoadingOverlayTest, WithoutALevelManagerKindsZeroAndTwoDrawNothing)
{
    levelTransition(3);
    // The overlays outlive the level manager here, so kinds 0 and 2 may not keep a pointer to its
    // screen from before.
    m_levels.reset();
    for (int kind : {0, 2}) {
        EXPECT_EQ(m_overlays[kind]->getLoadingScreen(), nullptr);
        EXPECT_EQ(m_overlays[kind]->getOwnScreen(), nullptr);
        m_overlays[kind]->draw();
    }
    EXPECT_TRUE(m_draws.empty());
    // Kind 1 keeps drawing its own.
    own().runTransition(rain(1.0f, 99999.0f));
    runState().endOfTick.fire();
    m_overlays[1]->draw();
    ASSERT_EQ(m_draws.size(), 1u);
    EXPECT_EQ(m_draws[0].type, 11);
}

TEST_F(LoadingOverlayTest, KindOneAdvancesAtTheEndOfUnblockedTicksOnly)
{
    EXPECT_FALSE(own().isFadeVisible()) << "its own screen starts clear, not behind the splash";
    EXPECT_FALSE(own().isTransitionActive());

    own().runTransition(rain(1.0f, 99999.0f));
    EXPECT_TRUE(own().isOverlayTransitionActive(11));
    for (int i = 0; i < 5; ++i)
        runState().endOfTick.fire();
    EXPECT_NEAR(own().getOverlays()[0].progress, 0.5f, 1e-4f);

    // Drawing does not advance it; a blocked game holds it.
    m_overlays[1]->draw();
    bool blocked = true;
    levelInfoServices().isGameBlocked = [&blocked] { return blocked; };
    runState().endOfTick.fire();
    EXPECT_NEAR(own().getOverlays()[0].progress, 0.5f, 1e-4f);
    blocked = false;
    for (int i = 0; i < 6; ++i)
        runState().endOfTick.fire();
    EXPECT_TRUE(own().isOverlayTransitionShowing(11));

    // A request with no fade in and no hold ends it: it fades out over 0.5 s and goes.
    own().runTransition(rain(0.0f, 0.0f));
    EXPECT_TRUE(own().isOverlayTransitionActive(11)) << "still fading out";
    // The fade out of 0.5 s takes five ticks of 0.1 s; the sixth absorbs rounding.
    for (int i = 0; i < 6; ++i)
        runState().endOfTick.fire();
    EXPECT_FALSE(own().isOverlayTransitionActive(11));
    EXPECT_TRUE(own().getOverlays().empty());
}

TEST_F(LoadingOverlayTest, KindOneEmptiesAfterALevelUnloadAndLetsGoOfItsEvents)
{
    // The screen gets both an overlay and a running screen fade, so the unload has each sort of
    // transition to clear.
    own().runTransition(rain(1.0f, 99999.0f));
    LoadingTransition screenFade;
    screenFade.fadeInTime = 1.0f;
    own().setTransition(screenFade);
    own().startIntro();
    runState().endOfTick.fire();
    m_levels->afterUnload.fire();
    EXPECT_TRUE(own().getOverlays().empty());
    EXPECT_FALSE(own().isTransitionActive());
    EXPECT_EQ(own().getTransitionProgress(), 0.0f);

    // Gone, it no longer hears either event.
    drop(m_overlays[1]);
    // Nothing is compared here: a handler left behind would run on the destroyed overlay.
    runState().endOfTick.fire();
    m_levels->afterUnload.fire();
}

TEST_F(LoadingOverlayTest, AShaderPictureThatFailsToLoadIsTheTransparentOne)
{
    video::IVideoDriver* driver = device()->getVideoDriver();
    video::ITexture* transparent = driver->addTexture(core::dimension2du(4, 4), LoadingScreen::kTransparentPath);
    video::ITexture* drops = driver->addTexture(core::dimension2du(4, 4), "Content/Test/Drops.dds");
    LoadingTransition wet = rain(1.0f, 99999.0f);
    wet.setTextureName(0, "Content/Test/Drops.dds");
    wet.setTextureName(1, "Content/Test/NoSuchDrip.dds");
    own().runTransition(wet);
    const LoadingTransition& shown = own().getOverlays()[0];
    EXPECT_EQ(shown.textures[0], drops);
    EXPECT_EQ(shown.textures[1], transparent);
    EXPECT_EQ(shown.textures[2], nullptr) << "an unnamed layer stays empty";

    // An image fade keeps the missing picture empty: it draws nothing.
    LoadingTransition fade;
    fade.setTextureName(0, "Content/Test/NoSuchFade.dds");
    own().setTransition(fade);
    EXPECT_EQ(own().getTransition().textures[0], nullptr);
}

} // namespace
