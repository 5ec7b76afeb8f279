// The tool wheel: the pointer's wedge, the fixed wedge map, the open request of "Tool Select"
// and a click, and the game hold the wheel takes and gives back, on the null driver.
#include "gui/GUIFixture.h"

#include "core/RunState.h"
#include "gameplay/PlayerObject.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIImage.h"
#include "hud/GUIHud.h"
#include "hud/HudServices.h"
#include "scene/PropertyDescriptor.h"

#include <ICursorControl.h>
#include <utility>
#include <ISceneManager.h>
#include <IVideoDriver.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

using irr::core::vector2df;

namespace {

constexpr irr::u32 kAllWedges = 0x3F;

// The rotation an image draws at (the element keeps it to itself).
struct RotationOf : GUIImage
{
    static float of(const GUIImage* image) { return image->*(&RotationOf::m_rotation); }
};

TEST(ToolWheelPick, DirectionPicksTheWedgePastTheDeadZoneAndBelowTheLimit)
{
    const struct
    {
        vector2df direction;
        bool pad;
        irr::u32 mask;
        irr::s32 wedge;
        const char* what;
    } cases[] = {
        {{0, -100}, false, kAllWedges, 2, "straight up"},
        {{100, 0}, false, kAllWedges, 4, "straight right: angle 240, the first of wedge 4"},
        {{-100, 0}, false, kAllWedges, 1, "straight left"},
        {{0, 100}, false, kAllWedges, 5, "straight down"},
        {{87, -50}, false, kAllWedges, 3, "up and right"},
        {{0, -74}, false, kAllWedges, -1, "inside the mouse dead zone"},
        {{0, -75}, false, kAllWedges, -1, "on the mouse dead zone"},
        {{0, -76}, false, kAllWedges, 2, "just past the mouse dead zone"},
        {{0, -199}, true, kAllWedges, -1, "inside the pad dead zone"},
        {{0, -201}, true, kAllWedges, 2, "just past the pad dead zone"},
        {{0, -299}, false, kAllWedges, 2, "just below the limit"},
        {{0, -300}, false, kAllWedges, -1, "on the limit"},
        {{0, -301}, false, kAllWedges, -1, "beyond the limit"},
        {{-250, -250}, true, kAllWedges, -1, "a stick at (1, 1): 354 long"},
        {{0, -100}, false, kAllWedges & ~(1u << 2), -1, "a wedge without an icon"},
        {{0, -100}, false, 1u << 2, 2, "only that wedge has an icon"},
        {{0, 0}, false, kAllWedges, -1, "the centre"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToolWheel::pickWedge(c.direction, c.pad, c.mask), c.wedge) << c.what;
}

TEST(ToolWheelPick, AnglesRunClockwiseFromTheRight)
{
    const struct
    {
        vector2df direction;
        float angle;
    } cases[] = {{{1, 0}, 0}, {{0, 1}, 90}, {{-3, 0}, 180}, {{0, -0.5f}, 270}, {{0, 0}, 0}, {{1, -1}, 315}};
    for (const auto& c : cases)
        EXPECT_NEAR(ToolWheel::angleOf(c.direction), c.angle, 1e-3f) << c.direction.X << ", " << c.direction.Y;
}

TEST(ToolWheelPick, WedgeMapIsItsOwnInverseAndEmptyOutside)
{
    const irr::s32 wedgeOfTool[6] = {1, 5, 3, 2, 4, 0};
    for (irr::s32 tool = 0; tool < 6; ++tool) {
        EXPECT_EQ(ToolWheel::toolToWedge(tool), wedgeOfTool[tool]) << tool;
        EXPECT_EQ(ToolWheel::wedgeToTool(wedgeOfTool[tool]), tool) << tool;
    }
    for (irr::s32 outside : {-1, 6, 100}) {
        EXPECT_EQ(ToolWheel::toolToWedge(outside), -1);
        EXPECT_EQ(ToolWheel::wedgeToTool(outside), -1);
    }
}

// The HUD on the null driver with a player 0 and a Game whose hold flag is the test's.
class ToolWheelTest : public test::GUITest
{
protected:
    void SetUp() override
    {
        GUITest::SetUp();
        auto* player = dynamic_cast<PlayerObject*>(createPlayerObject(smgr()->getRootSceneNode(), smgr()));
        player->drop();
        m_player = player;
        HudServices& hud = hudServices();
        hud.getPlayer = [player](int index) -> SceneObject* { return index == 0 ? player : nullptr; };
        hud.setGameHold = [this](bool held) {
            m_holdCalls.push_back(held);
            m_held = held;
        };
        hud.isGameBlocked = [this] { return m_held || m_otherScreenBlocks; };
        // The pointer moves freely, as over a screen that holds the game (not held in the
        // middle of the window for the camera).
        m_input->getContextQueries().isScreenBlockingGame = [] { return true; };
        m_hud = new GUIHud(env(), root(), 0);
        m_hud->drop();
    }
    void TearDown() override
    {
        m_hud->remove();
        hudServices() = HudServices();
        GUITest::TearDown();
    }
    irr::scene::ISceneManager* smgr() const { return device()->getSceneManager(); }

    // One game tick of the HUD (input read, then the HUD's step).
    void hudTick()
    {
        m_clock.setFrameDelta(kTick);
        beginTick(kTick);
        m_hud->update();
        endTick();
    }
    void pressToolSelect(bool down)
    {
        key(irr::KEY_KEY_T, down);
        hudTick();
    }
    bool isOpen() const { return m_hud->isToolWheelBackdropVisible(); }
    GUIScreen* pause() const { return m_screens->getPauseScreen(); }

    GUIHud* m_hud = nullptr;
    PlayerObject* m_player = nullptr;
    std::vector<bool> m_holdCalls;
    bool m_held = false;
    bool m_otherScreenBlocks = false;
};

TEST_F(ToolWheelTest, BuildsTheWheelAndTheLureRowClosed)
{
    const ToolWheel& wheel = m_hud->getToolWheel();
    ASSERT_NE(wheel.backdrop, nullptr);
    EXPECT_STREQ(wheel.backdrop->getName(), "WheelSelectScreen");
    EXPECT_FALSE(wheel.backdrop->isVisible());
    ASSERT_NE(wheel.holder, nullptr);
    EXPECT_STREQ(wheel.holder->getName(), "WheelSelectHolder");
    // The holder is 600 reference pixels square, centred on the 720-line screen.
    const irr::core::recti holder = wheel.holder->getRelativePosition();
    EXPECT_EQ(holder.getWidth(), 400);
    EXPECT_EQ(holder.getCenter(), irr::core::position2di(640, 360));
    for (int i = 0; i < 6; ++i) {
        ASSERT_NE(wheel.wedges[i], nullptr) << i;
        EXPECT_EQ(std::string(wheel.wedges[i]->getName()), "ToolSelectQuad" + std::to_string(i));
        EXPECT_EQ(wheel.icons[i]->getID(), 101);
        EXPECT_EQ(wheel.destructIcons[i]->getID(), 102);
        EXPECT_FALSE(wheel.counts[i]->isVisible());
    }
    EXPECT_EQ(wheel.wedges[6], nullptr);
    // Icons 230 from the middle: wedge 2 at the top, wedge 3 one step clockwise, wedge 0 at
    // the lower left (scaled by 2/3).
    for (const auto& c : {std::array<int, 3>{2, 200, 47}, std::array<int, 3>{3, 333, 123},
                          std::array<int, 3>{0, 67, 277}}) {
        const irr::core::position2di centre = wheel.icons[c[0]]->getRelativePosition().getCenter();
        EXPECT_NEAR(centre.X, c[1], 1) << c[0];
        EXPECT_NEAR(centre.Y, c[2], 1) << c[0];
    }

    int entries = 0;
    for (irr::gui::IGUIElement* child : wheel.holder->getChildren())
        if (child->getID() == 1100) {
            ++entries;
            EXPECT_STREQ(child->getName(), "SauceHolder");
        }
    EXPECT_EQ(entries, 8);
}

TEST_F(ToolWheelTest, ToolSelectOpensWhileHeldAndTheHoldIsGivenBackOnce)
{
    pressToolSelect(true);
    ASSERT_TRUE(isOpen());
    EXPECT_TRUE(m_hud->getToolWheel().justOpened);
    EXPECT_TRUE(m_hud->getToolWheel().isHoldTaken());
    hudTick();
    hudTick();
    EXPECT_TRUE(isOpen());
    EXPECT_FALSE(m_hud->getToolWheel().justOpened);

    pressToolSelect(false);
    hudTick();
    EXPECT_EQ(m_holdCalls, (std::vector<bool>{true, false})) << "taken once, given back once";
    EXPECT_FALSE(m_hud->getToolWheel().isHoldTaken());
}

TEST_F(ToolWheelTest, AClickOpensItUntilItsBackdropIsClicked)
{
    m_hud->setWheelOpenedByClick(true);
    hudTick();
    ASSERT_TRUE(isOpen());
    hudTick();
    EXPECT_TRUE(isOpen()) << "no key held, still open";
    // Pressing and releasing "Tool Select" does not close a wheel a click opened.
    pressToolSelect(true);
    pressToolSelect(false);
    EXPECT_TRUE(isOpen());

    m_hud->setWheelOpenedByClick(false);
    hudTick();
    EXPECT_FALSE(isOpen());
    EXPECT_EQ(m_holdCalls, (std::vector<bool>{true, false}));
}

TEST_F(ToolWheelTest, ClosingAClickOpenedWheelClearsTheClickSoItStaysShut)
{
    m_hud->setWheelOpenedByClick(true);
    hudTick();
    ASSERT_TRUE(isOpen());
    m_hud->getToolWheel().close();
    EXPECT_FALSE(m_hud->isWheelOpenedByClick());
    hudTick();
    EXPECT_FALSE(isOpen());
}

TEST_F(ToolWheelTest, NothingOpensItWithoutToolInputOrWithThePauseMenuUp)
{
    const struct
    {
        bool toolInput;
        bool paused;
        bool toolSystem;
    } cases[] = {{false, false, true}, {true, true, true}, {true, false, false}};
    for (const auto& c : cases) {
        m_hud->setToolInputAllowed(c.toolInput);
        pause()->setVisible(c.paused);
        m_player->getAttribute("ToolSystemEnabled").set(c.toolSystem);
        pressToolSelect(true);
        EXPECT_FALSE(isOpen()) << c.toolInput << c.paused << c.toolSystem;
        pressToolSelect(false);
    }
    EXPECT_TRUE(m_holdCalls.empty());
}

TEST_F(ToolWheelTest, OpenedUnderThePauseMenuItNeitherTakesNorGivesBackAHold)
{
    pause()->setVisible(true);
    m_hud->setToolWheelOpen(true);
    EXPECT_TRUE(isOpen());
    m_hud->setToolWheelOpen(true);
    m_hud->setToolWheelOpen(false);
    EXPECT_FALSE(isOpen());
    EXPECT_TRUE(m_holdCalls.empty());
    EXPECT_FALSE(m_hud->getToolWheel().isHoldTaken());
}

TEST_F(ToolWheelTest, AnotherScreenBlockingTheGameKeepsItsHoldWhileTheWheelIsShut)
{
    // A dialog box holds the game (and its paused sounds); the shut wheel gives back nothing.
    m_otherScreenBlocks = true;
    for (int i = 0; i < 5; ++i)
        hudTick();
    EXPECT_TRUE(m_holdCalls.empty());

    // Opened over it, the wheel takes no hold of its own, and so gives none back.
    m_hud->setToolWheelOpen(true);
    m_hud->setToolWheelOpen(false);
    EXPECT_TRUE(m_holdCalls.empty());
}

TEST_F(ToolWheelTest, OpeningCentresThePointerAndItsFirstTickCountsAsCentred)
{
    moveCursor(100, 100);
    tick();
    m_hud->setToolWheelOpen(true);
    ToolWheel& wheel = m_hud->getToolWheel();
    ASSERT_TRUE(wheel.justOpened);
    EXPECT_EQ(wheel.pointerDirection(true), vector2df(0, 0));
    // The system cursor went to the window's middle.
    const irr::core::dimension2du window = device()->getVideoDriver()->getScreenSize();
    EXPECT_EQ(device()->getCursorControl()->getPosition(),
              irr::core::position2di(window.Width / 2, window.Height / 2));
    m_hud->setToolWheelOpen(true);
    EXPECT_FALSE(wheel.justOpened) << "only the tick it opened";
    EXPECT_EQ(wheel.pointerDirection(true), vector2df(-810, -390))
        << "the mouse less the screen's middle, in reference units (720 lines: x 1.5)";
    m_hud->setToolWheelOpen(false);
}

// The icons sit at a radius scaled to the screen; the pointer is measured the same way, so an
// icon is within reach on a tall screen (1440 lines put it 307 pixels out, past 300).
TEST_F(ToolWheelTest, OnATallScreenThePointerReachesTheIconsItSees)
{
    RunState& state = runState();
    const auto width = state.screenWidth, height = state.screenHeight;
    state.screenWidth = 2560;
    state.screenHeight = 1440;
    m_hud->setToolWheelOpen(true);
    ToolWheel& wheel = m_hud->getToolWheel();
    for (const auto& [x, y] : {std::pair{1280, 720 - 307}, std::pair{1280 + 307, 720}}) {
        moveCursor(x, y);
        tick();
        const vector2df d = wheel.pointerDirection(false);
        EXPECT_NEAR(d.getLength(), 230.0f, 0.5f);
        EXPECT_GE(ToolWheel::pickWedge(d, false, 0xFFu), 0) << x << ", " << y;
    }
    m_hud->setToolWheelOpen(false);
    state.screenWidth = width;
    state.screenHeight = height;
}

TEST_F(ToolWheelTest, TheArrowTurnsToThePointerAndHidesNearTheCentreAndFarOut)
{
    ToolWheel& wheel = m_hud->getToolWheel();
    ASSERT_NE(wheel.arrow, nullptr);
    const struct
    {
        int x, y;
        float rotation;
        irr::u32 alpha;
    } cases[] = {
        // Pixels of a 720-line screen; the limits hold in reference units (x 1.5).
        {640, 260, 0, 255},   // 100 up
        {740, 360, 90, 255},  // 100 right
        {640, 327, 0, 0},     // 33 up (49.5): too near
        {640, 326, 0, 255},   // 34 up (51)
        {640, 159, 0, 0},     // 201 up (301.5): too far
    };
    for (const auto& c : cases) {
        moveCursor(c.x, c.y);
        tick();
        wheel.updateArrow(wheel.arrow);
        EXPECT_NEAR(std::fmod(RotationOf::of(wheel.arrow) + 360.0f, 360.0f), c.rotation, 1e-3f) << c.x << ", " << c.y;
        EXPECT_EQ(wheel.arrow->getColor().getAlpha(), c.alpha) << c.x << ", " << c.y;
    }
}

TEST_F(ToolWheelTest, TheStickThatStartsMovingLastPointsTheWheel)
{
    // The keys stand in for the sticks: D and W are the walk stick's right and forward, the
    // arrow keys the look stick's. The result is (left - right, up - down) of one stick.
    ToolWheel& wheel = m_hud->getToolWheel();
    const struct
    {
        irr::EKEY_CODE key;
        bool down;
        vector2df expected;
        const char* what;
    } steps[] = {
        {irr::KEY_KEY_D, true, {-1, 0}, "the walk stick to start with"},
        {irr::KEY_UP, true, {0, 1}, "the look stick leaves rest: it takes over"},
        {irr::KEY_UP, false, {0, 0}, "at rest again; the walk stick did not leave rest"},
        {irr::KEY_KEY_D, false, {0, 0}, "both at rest: still the look stick"},
        {irr::KEY_KEY_W, true, {0, 1}, "the walk stick leaves rest"},
        {irr::KEY_LEFT, true, {1, 0}, "and the look stick after it"},
    };
    for (const auto& s : steps) {
        key(s.key, s.down);
        tick();
        if (!s.down)
            tick(); // a release shows a tick later
        EXPECT_EQ(wheel.getWheelStickDirection(&map()), s.expected) << s.what;
    }
}

} // namespace
