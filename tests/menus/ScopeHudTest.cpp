// The scope's HUD on the null driver: zoom steps and their limits on real cameras, the layout in
// the lens layer's pixels, the frame guides' blend, the card's rise, the zoom glyphs and the
// interface-hidden rule.
#include "BlorvinTestSupport.h"
#include "MenuTestRig.h"

#include "menus/ScopeScreen.h"

#include "camera/CameraObject.h"
#include "common/FrameClock.h"
#include "gui/GUIFixture.h"
#include "input/InputManager.h"
#include "scene/ClassObject.h"
#include "scene/VariableObject.h"

#include <ISceneManager.h>
#include <gtest/gtest.h>

#include <cmath>

using irr::core::recti;

namespace {

// Reaches the scope's state the way its own steps would set it.
class ScopeProbe : public ScopeScreen
{
public:
    using ScopeScreen::ScopeScreen;
    void setCamera(SceneObject* camera) { m_camera.set(camera); }
    void setActive(bool on) { m_scopeActive = on; }
    void setClosingFlag(bool closing) { m_closing = closing; }
    // Sets the lower zoom limit directly, so that the expected values do not depend on the size of
    // the window.
    void setNarrowest(float g) { m_zoom.narrowest = g; }
    // Sets both ends, because the gap between them is what updateZoom closes over the frames.
    void setZoom(float current, float target) { m_zoomCurrent = current, m_zoomTarget = target; }
    void setFocus(SceneObject* focus) { m_scanFocus.set(focus); }
    void setCardShown(float shown) { m_cardShown = shown; }
    void setGuideBlend(float current) { m_frameGuideCurrent = current; }
    void setCardTarget(SceneObject* target) { m_cardTarget.set(target); }
    SceneObject* scopeClass() const { return m_scopeClass.get(); }
    SceneObject* lockVariable() const { return m_lockVariable.get(); }
    SceneObject* focusVariable() const { return m_focusVariable.get(); }

    // Made as the screen manager makes the scope: with the lens's layer current.
    static ScopeProbe* makeOn(ScreenManager& screens, irr::gui::IGUIEnvironment* env, irr::gui::IGUIElement* parent)
    {
        // The layer is switched for the construction alone and then set back, so that whatever a
        // test creates next lands on layer 0.
        screens.setCurrentLayer(1);
        auto* scope = new ScopeProbe(env, parent);
        scope->drop(); // the GUI root holds it
        screens.setCurrentLayer(0);
        // Contents are built here only if the constructor left the info box empty, so they are not
        // built twice.
        if (!scope->getInfoBox())
            scope->buildContents();
        return scope;
    }
};

// Fixture without a level: tests put the scope into a state through the probe, let one frame pass
// and call a single update step, so that each step can be checked apart from the others.
class ScopeHudTest : public test::GUITest
{
protected:
    void SetUp() override
    {
        GUITest::SetUp();
        scope = ScopeProbe::makeOn(*m_screens, env(), root());
    }
    void TearDown() override
    {
        // The scope leaves the GUI tree while the base's environment and screens still exist.
        scope->remove();
        GUITest::TearDown();
    }
    // The default FOV is switched off so that the value given here is the one that counts. The
    // camera is also handed to the scope, whose zoom then drives it.
    CameraObject* makeCamera(float fov)
    {
        auto* camera = new CameraObject(smgr()->getRootSceneNode(), smgr(), 51);
        camera->drop(); // the scene holds it
        camera->setUseDefaultFov(false);
        camera->setFov(fov);
        scope->setCamera(camera);
        return camera;
    }
    // Posts the event between two frames. It does not set the clock's frame delta, so a test that
    // depends on the time step has to set that itself.
    void wheel(float notches)
    {
        endTick(); // the mouse takes events between frames
        mouseEvent(irr::EMIE_MOUSE_WHEEL, notches);
        beginTick(0.05f);
    }
    // The clock's delta is set after the old frame ends and before the new one starts, so the
    // update step that follows sees dt.
    void frame(float dt)
    {
        endTick();
        m_clock.setFrameDelta(dt);
        beginTick(dt);
    }
    ScopeProbe* scope = nullptr;
};

// The expected values follow fov * (1 - 0.2 * step), then the limits: 40 * (1 - 0.06) is 37.6, 18
// * 0.8 is 14.4 and is raised to 16.5, and 70 * 1.06 is 74.2 and is cut to 72. A positive step
// narrows. When the limits cross, the upper one wins, so it has to be applied last.
TEST(ScopeZoomStepTest, StepsByAFifthOfTheFovPerUnitWithinTheRange)
{
    struct Case
    {
        const char* what;
        float fov, step, low, high, expected;
    } cases[] = {
        {"a held zoom-in button narrows by 6 %", 40.0f, 0.3f, 16.5f, 72.0f, 37.6f},
        {"a held zoom-out button widens by 6 % (it wins when both are held)", 40.0f, -0.3f, 16.5f, 72.0f, 42.4f},
        {"a wheel notch narrows by 20 %", 40.0f, 1.0f, 16.5f, 72.0f, 32.0f},
        {"two notches out widen by 40 %", 40.0f, -2.0f, 16.5f, 72.0f, 56.0f},
        {"stops at the narrowest", 18.0f, 1.0f, 16.5f, 72.0f, 16.5f},
        {"stops at the default FOV", 70.0f, -0.3f, 16.5f, 72.0f, 72.0f},
        {"an empty range (narrowest past the widest) holds at the widest", 40.0f, 1.0f, 80.0f, 72.0f, 72.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ScopeScreen::zoomTargetFor(c.fov, c.step, c.low, c.high), c.expected, 1e-4f) << c.what;
}

TEST_F(ScopeHudTest, WheelNarrowsTheCameraAndTheBarFollows)
{
    CameraObject* camera = makeCamera(45.0f);
    scope->setNarrowest(16.5f);
    frame(0.05f);
    scope->updateZoom(); // takes the camera's FOV as its start
    EXPECT_NEAR(scope->getZoomCurrent(), 45.0f, 0.01f);
    // The amount runs against the FOV: 45 lies 28.5 / 55.5 = 0.514 of the way up the range, so the
    // amount is about 0.486, and it would be 1 at the narrowest.
    EXPECT_NEAR(scope->getZoomAmount(), 1.0f - (45.0f - 16.5f) / (72.0f - 16.5f), 1e-4f);

    // Needed because wheel leaves the clock alone, and the blend below is worked out for 0.05 s.
    m_clock.setFrameDelta(0.05f);
    wheel(1.0f);
    scope->updateZoom();
    // One notch takes a fifth off the FOV: 45 * 0.8 = 36. The current value then goes half of the
    // way, to 40.5.
    EXPECT_NEAR(scope->getZoomTarget(), 36.0f, 0.01f);
    // Half of the way in a frame of 0.05 s, and the camera has it.
    EXPECT_NEAR(scope->getZoomCurrent(), 40.5f, 0.01f);
    EXPECT_NEAR(camera->getFov(), 40.5f, 0.01f);
    const float u = (40.5f - 16.5f) / (72.0f - 16.5f);
    EXPECT_NEAR(scope->getZoomAmount(), 1.0f - u, 1e-3f);
    // The fill ends at int(550 * (0.07 + 0.86 u)) below its top; the marker sits on that end.
    const recti fill = scope->getZoomFill()->getRelativePosition();
    // With u = 24 / 55.5 = 0.432 the height is 550 * 0.4419 = 243.04, cut to 243. The 0.07 at each
    // end keeps the fill from being empty or full at the limits.
    EXPECT_EQ(fill.getHeight(), static_cast<irr::s32>(550 * (0.07f + 0.86f * u)));
    EXPECT_EQ(scope->getZoomMarker()->getRelativePosition().getCenter(),
              irr::core::position2di(fill.getCenter().X, fill.LowerRightCorner.Y));
}

// The gap is 0.08 and the frame lasts a millisecond, so blending alone would close a mere sliver
// of it. Reaching 30.08 at once shows the snap, and the camera must get that last value too.
TEST_F(ScopeHudTest, ASmallRemainderSnapsAndReachesTheCamera)
{
    CameraObject* camera = makeCamera(30.0f);
    scope->setZoom(30.0f, 30.08f);
    frame(0.001f);
    scope->updateZoom();
    EXPECT_FLOAT_EQ(scope->getZoomCurrent(), 30.08f);
    EXPECT_NEAR(camera->getFov(), 30.08f, 1e-3f);
}

// Covers two separate conditions. The first update has no camera, the second has one but is
// closing, and in both the current zoom stays at its initial 0.
TEST_F(ScopeHudTest, ZoomWaitsWhileClosingOrWithoutCamera)
{
    frame(0.05f);
    scope->updateZoom();
    EXPECT_EQ(scope->getZoomCurrent(), 0.0f) << "no camera";
    CameraObject* camera = makeCamera(45.0f);
    scope->setClosingFlag(true);
    // If this notch were taken, the camera would move from 45 towards 36.
    wheel(1.0f);
    scope->updateZoom();
    EXPECT_EQ(scope->getZoomCurrent(), 0.0f);
    EXPECT_NEAR(camera->getFov(), 45.0f, 0.01f);
}

TEST_F(ScopeHudTest, NarrowestPastTheDefaultFovWidensToItWithoutDividingByZero)
{
    // A narrow window: 0.66 * 25 * k passes the default 72.
    CameraObject* camera = makeCamera(70.0f);
    // The narrowest lies above the widest FOV, so the range is empty. The notch asks for a
    // narrower view, yet the target becomes 72, as in the last case of the step table.
    scope->setNarrowest(90.0f);
    frame(0.05f);
    wheel(1.0f);
    scope->updateZoom();
    EXPECT_FLOAT_EQ(scope->getZoomTarget(), 72.0f);
    EXPECT_FALSE(std::isnan(scope->getZoomAmount()));
    EXPECT_EQ(scope->getZoomAmount(), 0.0f) << "u is 1 on an empty range";
    // The camera starts at 70 and may widen as far as 72, but must not run on to the 90 set as
    // narrowest. The small margin allows for rounding.
    EXPECT_LE(camera->getFov(), 72.01f);
}

// The numbers fit a layer of 1920 by 1080. The fire prompt spans 710 to 1210, centred on 960, and
// the box top at 1180 lies 100 below the bottom edge.
TEST_F(ScopeHudTest, LaysTheHudOutInLayerPixels)
{
    EXPECT_EQ(scope->getZoomTrack()->getRelativePosition(), recti(90, 265, 120, 815));
    EXPECT_EQ(scope->getZoomFill()->getRelativePosition(), recti(90, 265, 120, 815));
    EXPECT_EQ(scope->getFocusNameLabel()->getRelativePosition(), recti(710, 150, 1210, 250));
    EXPECT_EQ(scope->getFirePrompt()->getRelativePosition(), recti(710, 830, 1210, 930));
    EXPECT_FALSE(scope->getFirePrompt()->isVisible());
    EXPECT_EQ(scope->getJournalPrompt()->getRelativePosition(), recti(1460, 960, 1760, 1060));
    // Each glyph box is 500 wide and centred on the track's middle at 105, which is why its left
    // edge is negative: 105 - 250 = -145. One box ends at the track's top, 265, and the other
    // begins at its bottom, 815.
    EXPECT_EQ(scope->getZoomInGlyph()->getRelativePosition(), recti(-145, 165, 355, 265));
    EXPECT_EQ(scope->getZoomOutGlyph()->getRelativePosition(), recti(-145, 815, 355, 915));
    const recti box = scope->getInfoBox()->getRelativePosition();
    EXPECT_EQ(box, recti(610, 1180, 1310, 1360)) << "700 x 180, centred, below the layer";
    EXPECT_EQ(scope->getCardText()->getRelativePosition(), recti(85, 25, 615, 160));
    EXPECT_EQ(scope->getSticker()->getRelativePosition(), recti(600, 75, 750, 225));
    EXPECT_EQ(scope->getPageDot(4)->getRelativePosition(), recti(170, 200, 188, 218));
    EXPECT_EQ(scope->getTogglePrompt()->getRelativePosition(), recti(200, 220, 500, 270));
    // Idle guides stand 250 in from the sides.
    EXPECT_EQ(scope->getFrameGuide(0)->getRelativePosition(), recti(250, 120, 360, 960));
    // Mirrors the left guide: 1920 - 250 = 1670 is its outer edge, and it has the same width of
    // 110.
    EXPECT_EQ(scope->getFrameGuide(1)->getRelativePosition(), recti(1560, 120, 1670, 960));
}

TEST_F(ScopeHudTest, FrameGuidesBlendTowardsTheFocusAndBack)
{
    // A second camera serves as the focus, because here it matters only that some scene object is
    // set.
    auto* focus = new CameraObject(smgr()->getRootSceneNode(), smgr(), 61);
    focus->drop();
    scope->setFocus(focus);
    frame(0.05f);
    scope->updateFrameGuides();
    EXPECT_FLOAT_EQ(scope->getFrameGuideBlend(), 0.5f) << "dt * 10 a frame";
    // The alpha follows the state and not the blend: 200 with a focus at blend 0.5, 0 under a
    // card, and 100 without a focus at blend 0.7 further down.
    EXPECT_EQ(scope->getFrameGuide(0)->getColor().getAlpha(), 200u);
    // A whole second would move the blend by 10, so this checks that it stops at 1.
    frame(1.0f);
    scope->updateFrameGuides();
    EXPECT_FLOAT_EQ(scope->getFrameGuideBlend(), 1.0f) << "stops at the target";
    // Fully blended, the guide has moved in from 250 to 330 and shrunk from 110 by 840 to 93 by
    // 740. The right one mirrors it about 960.
    EXPECT_EQ(scope->getFrameGuide(0)->getRelativePosition(), recti(330, 170, 423, 910));
    EXPECT_EQ(scope->getFrameGuide(1)->getRelativePosition(), recti(1497, 170, 1590, 910));

    scope->setCardShown(1.0f);
    frame(0.05f);
    scope->updateFrameGuides();
    EXPECT_EQ(scope->getFrameGuide(0)->getColor().getAlpha(), 0u) << "hidden under a card";
    EXPECT_FLOAT_EQ(scope->getFrameGuideBlend(), 1.0f) << "the target stays";

    scope->setCardShown(0.0f);
    scope->setFocus(nullptr);
    scope->setGuideBlend(1.5f); // out of range: clamped on the way back
    frame(0.03f);
    scope->updateFrameGuides();
    // 1.5 less 0.3 for this frame is 1.2, which is clamped to 1. The next frame starts from there
    // and gives 0.7.
    EXPECT_FLOAT_EQ(scope->getFrameGuideBlend(), 1.0f);
    frame(0.03f);
    scope->updateFrameGuides();
    EXPECT_NEAR(scope->getFrameGuideBlend(), 0.7f, 1e-5f);
    EXPECT_EQ(scope->getFrameGuide(0)->getColor().getAlpha(), 100u);
}

// The top is 1180 - 400 * sqrt(1 - (1 - t)^2), so most of the way is covered early. Half way
// through, 400 * 0.866 = 346.4 leaves 833.6, and the expected 834 rules out plain truncation of
// that result.
TEST(ScopeCardRiseTest, InfoBoxRisesWithAnEaseOut)
{
    EXPECT_EQ(ScopeScreen::infoBoxTopFor(0.0f), 1180);
    EXPECT_EQ(ScopeScreen::infoBoxTopFor(0.5f), 834); // 1180 - 400 * sqrt(0.75)
    EXPECT_EQ(ScopeScreen::infoBoxTopFor(1.0f), 780);
}

TEST_F(ScopeHudTest, HidingTheInterfaceHidesTheHudEveryFrameAndShowingItBringsItBack)
{
    // The probe sets the flag directly, so tick treats the scope as in use without its opening
    // sequence.
    scope->setActive(true);
    m_screens->setUIVisible(false);
    // Two rounds, because hiding once would not be enough: the glyph is shown again before each
    // tick, and the tick has to hide it again.
    for (int i = 0; i < 2; ++i) {
        scope->getZoomInGlyph()->setVisible(true); // anything that would show it again
        frame(0.016f);
        scope->tick();
        EXPECT_FALSE(scope->getInfoBox()->isVisible());
        EXPECT_FALSE(scope->getZoomInGlyph()->isVisible());
        EXPECT_FALSE(scope->getZoomOutGlyph()->isVisible());
        EXPECT_FALSE(scope->getFocusNameLabel()->isVisible());
        EXPECT_FALSE(scope->getFirePrompt()->isVisible());
    }
    m_screens->setUIVisible(true);
    frame(0.016f);
    scope->tick();
    EXPECT_TRUE(scope->getInfoBox()->isVisible());
    EXPECT_TRUE(scope->getZoomInGlyph()->isVisible());
}

// When both directions carry the same text the second glyph would only repeat the first, so it is
// hidden. It has to return as soon as the texts differ, which the second half checks.
TEST_F(ScopeHudTest, OneGlyphForBothZoomDirectionsShowsOnce)
{
    GUIFreeTypeText* in = scope->getZoomInGlyph();
    GUIFreeTypeText* out = scope->getZoomOutGlyph();
    in->setText(L"Wheel");
    out->setText(L"Wheel");
    // The comparison of the two texts is made in this call, so it has to follow each change of
    // text.
    scope->onInputDeviceChanged();
    EXPECT_FALSE(out->isVisible());
    out->setText(L"Wheel down");
    scope->onInputDeviceChanged();
    EXPECT_TRUE(out->isVisible());
}

// The padding is 20 on each side, giving 80 to 220 by 180 to 260. The longer side, 140, then sets
// both dimensions about the centre (150, 220). The second box pads to 240 by 60 and squares to 240
// about y = 20, so its top is at -100.
TEST(ScopeFocusFrameTest, PadsAndSquaresTheProjectedBox)
{
    // 100 x 40 padded to 140 x 80, squared to 140 about its centre.
    EXPECT_EQ(ScopeScreen::focusFrameRect(recti(100, 200, 200, 240)), recti(80, 150, 220, 290));
    // A box high on the screen has its top above 0 once squared: the frame is not drawn then.
    EXPECT_LT(ScopeScreen::focusFrameRect(recti(500, 10, 700, 30)).UpperLeftCorner.Y, 0);
}

// A real resident with a definition as the focus and card target, and the scope model's class
// made in code under its path, with its two variables.
class ScopeControlsTest : public test::ResidentLevelTest
{
protected:
    void SetUp() override
    {
        ResidentLevelTest::SetUp();
        m_input = test::makeMenuInput(device());
        m_screens = test::makeMenuScreens(env());
        // Made last, once the input and the screens exist. TearDown runs in the opposite order.
        scope = ScopeProbe::makeOn(*m_screens, env(), env()->getRootGUIElement());
    }
    void TearDown() override
    {
        scope->remove();
        test::dropMenuScreens(m_screens);
        test::dropMenuInput(m_input);
        ResidentLevelTest::TearDown();
    }
    irr::gui::IGUIEnvironment* env() const { return device()->getGUIEnvironment(); }
    // Builds what updateControls searches for. The path has to be set for the class to be found,
    // and both variables have to be attached before the registry is rebuilt. The level is loaded
    // before this is called.
    ClassObject* makeScopeClass()
    {
        auto* cls = new ClassObject(smgr()->getRootSceneNode(), smgr(), 950);
        cls->drop(); // the scene holds it
        cls->setFileName(ScopeScreen::kClassPath);
        for (irr::s32 id : {ScopeScreen::kFocusVariableId, ScopeScreen::kLockVariableId})
            (new VariableObject(cls, smgr(), id))->drop();
        cls->rebuildRegistry();
        return cls;
    }
    // One complete control step. Key events sent before the call are picked up by the input
    // update, read by updateControls and closed off by endFrame, so that the next call starts a
    // new input frame.
    void frame(float dt)
    {
        m_clock.setFrameDelta(dt);
        m_input->update(dt);
        scope->updateControls();
        m_input->endFrame();
    }
    void key(irr::EKEY_CODE code, bool down) { test::sendKey(*m_input, code, down); }

    test::FrameClock m_clock;
    std::unique_ptr<InputManager> m_input;
    std::unique_ptr<ScreenManager> m_screens;
    ScopeProbe* scope = nullptr;
};

TEST_F(ScopeControlsTest, TheCardSlidesInForAVisibleFocusAndTheVariablesFollow)
{
    test::ResidentClassSpec spec;
    spec.definitionKeys = stringKey("FirstName", "Tavro");
    BlorvinObject* resident = loadResidentLevel(writeResidentClass("ScopeCardSlide", spec));
    ASSERT_NE(resident, nullptr);
    ASSERT_NE(resident->getDefinitionAttributes(), nullptr);
    ClassObject* scopeClass = makeScopeClass();

    scope->setActive(true);
    scope->setFocus(resident);
    // The first frame finds the class and its two variables and writes the focus into one of them.
    // There is a focus but no card target, so the prompts show and the box stays at its resting
    // place.
    frame(0.1f);
    EXPECT_EQ(scope->scopeClass(), scopeClass) << "found by its path";
    ASSERT_NE(scope->focusVariable(), nullptr);
    EXPECT_NE(scope->lockVariable(), nullptr);
    EXPECT_EQ(static_cast<VariableObject*>(scope->focusVariable())->getValueReference().getCachedObject(), resident);
    EXPECT_EQ(scope->getCardShown(), 0.0f) << "no card target yet";
    EXPECT_TRUE(scope->getFirePrompt()->isVisible());
    EXPECT_TRUE(scope->getFocusNameLabel()->isVisible());
    EXPECT_EQ(scope->getInfoBox()->getRelativePosition().UpperLeftCorner.Y, 1180);

    scope->setCardTarget(resident);
    // The slide moves by 0.4 in a frame of 0.1 s and stops at 1, so the third step is 0.2. The
    // shown value jumps to 1 at once, and the box position follows the slide.
    for (float expected : {0.4f, 0.8f, 1.0f}) {
        frame(0.1f);
        EXPECT_EQ(scope->getCardShown(), 1.0f);
        EXPECT_NEAR(scope->getCardSlide(), expected, 1e-5f);
        EXPECT_EQ(scope->getInfoBox()->getRelativePosition().UpperLeftCorner.Y, ScopeScreen::infoBoxTopFor(expected));
        EXPECT_FALSE(scope->getFirePrompt()->isVisible()) << "under the card";
    }

    // The target out of sight ends the card; the prompts wait until the card has slid out.
    resident->setVisible(false);
    frame(0.1f);
    EXPECT_EQ(scope->getCardShown(), 0.0f);
    // One step back from 1. The shown value is already 0, but the prompt stays hidden because the
    // slide has not ended.
    EXPECT_NEAR(scope->getCardSlide(), 0.6f, 1e-5f);
    EXPECT_FALSE(scope->getFirePrompt()->isVisible());
    // The slide goes 0.6, 0.2, 0 and then stays at 0, so the last frame also checks that it does
    // not fall below zero.
    for (int i = 0; i < 3; ++i)
        frame(0.1f);
    EXPECT_EQ(scope->getCardSlide(), 0.0f);
    EXPECT_TRUE(scope->getFirePrompt()->isVisible());
    EXPECT_EQ(scope->getInfoBox()->getRelativePosition().UpperLeftCorner.Y, 1180);
}

TEST_F(ScopeControlsTest, BackClosesAShownCardAndLetsTheFocusGo)
{
    test::ResidentClassSpec spec;
    spec.definitionKeys = stringKey("FirstName", "Tavro");
    BlorvinObject* resident = loadResidentLevel(writeResidentClass("ScopeCardBack", spec));
    ASSERT_NE(resident, nullptr);
    makeScopeClass();
    scope->setActive(true);
    scope->setFocus(resident);
    key(irr::KEY_BACK, true);
    frame(0.1f);
    EXPECT_EQ(scope->getScanFocus(), resident) << "without a card, back asks the player (none here)";
    // The key has to come up and a frame has to pass, or the second press below would not count as
    // a new one.
    key(irr::KEY_BACK, false);
    frame(0.1f);

    scope->setCardTarget(resident);
    frame(0.1f);
    // The card must be up before back is pressed again, since that is the difference from the
    // first press.
    ASSERT_EQ(scope->getCardShown(), 1.0f);
    key(irr::KEY_BACK, true);
    frame(0.1f);
    // The same frame drops the focus and ends the card, so the card does not reopen for the old
    // focus.
    EXPECT_EQ(scope->getScanFocus(), nullptr);
    EXPECT_EQ(scope->getCardShown(), 0.0f);
}

TEST_F(ScopeControlsTest, AFocusWithoutDefinitionIsDropped)
{
    // An empty spec gives a resident without a definition, so there is nothing to name or to put
    // on a card.
    BlorvinObject* resident = loadResidentLevel(writeResidentClass("ScopeNoDefinition", {}));
    ASSERT_NE(resident, nullptr);
    makeScopeClass();
    scope->setActive(true);
    scope->setFocus(resident);
    frame(0.1f);
    EXPECT_EQ(scope->getScanFocus(), nullptr);
    // The variable and the prompt are checked after another frame, which runs with the focus
    // already empty from its start.
    frame(0.1f);
    EXPECT_EQ(static_cast<VariableObject*>(scope->focusVariable())->getValueReference().getCachedObject(), nullptr);
    EXPECT_FALSE(scope->getFirePrompt()->isVisible());
}

} // namespace
