// The tool wheel with a real player, real tools and real lure slots loaded from a level: the
// wedges equip by pointing, the lure row lists the owned lures under an open wheel and steps
// through them with the menu actions.
#include "gameplay/PlayerEquipmentSupport.h"

#include "common/FrameClock.h"

#include "gui/GUIElementFactory.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIImage.h"
#include "gui/ScreenManager.h"
#include "hud/GUIHud.h"
#include "hud/HudServices.h"
#include "input/InputActionMap.h"
#include "input/InputManager.h"
#include "input/devices/MouseDevice.h"
#include "platform/input/RawMice.h"
#include "platform/input/ScriptedControllers.h"

#include <IGUIEnvironment.h>
#include <IImage.h>
#include <IVideoDriver.h>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

using namespace irr;

namespace {

constexpr const char* kKetchup = "Content/Definitions/Tools/Sauce_Ketchup.xml";
constexpr const char* kHoney = "Content/Definitions/Tools/Sauce_Honey.xml";
constexpr const char* kMint = "Content/Definitions/Tools/Sauce_Mint.xml";
constexpr const char* kTrapIcon = "Content/Screens/HUD/Tools/TrapIcon.dds";
constexpr const char* kSlingIcon = "Content/Screens/HUD/Tools/SlingIcon.dds";
constexpr const hid::RawMouseDriver* kNoRawMice[1] = {nullptr};

// The HUD with its per-tick wheel steps reachable one by one.
class WheelHud : public GUIHud
{
public:
    using GUIHud::GUIHud;
    using GUIHud::updateLureRow;
    using GUIHud::updateToolWheel;
    using GUIHud::updateWheelText;
    const LureEntry& entry(int k) const { return m_lureRow[k]; }
};

class ToolWheelLureTest : public test::EquipmentFixture
{
protected:
    void SetUp() override
    {
        // The game's input bindings, read before the level's content folder becomes the
        // working directory.
        std::ifstream bindings(InputActionMap::kDefaultFile);
        const std::string text((std::istreambuf_iterator<char>(bindings)), std::istreambuf_iterator<char>());
        EquipmentFixture::SetUp();
        ASSERT_FALSE(text.empty()) << InputActionMap::kDefaultFile;
        tmp().write(InputActionMap::kDefaultFile, text);
        runState().screenWidth = 1280;
        runState().screenHeight = 720;
        hid::setRawMouseDrivers(kNoRawMice, 0);
        m_input = std::make_unique<InputManager>();
        m_input->getContextQueries().isWindowFocused = [] { return true; };
        // The pointer moves freely, as over a screen that holds the game.
        m_input->getContextQueries().isScreenBlockingGame = [] { return true; };
        m_input->init(device(), std::make_unique<hid::ScriptedControllers>());
        m_input->reset();
        InputManager::setInstance(m_input.get());
        device()->setEventReceiver(m_input.get());
        (new GUIElementFactory(env(), true))->drop();
        m_screens = std::make_unique<ScreenManager>(env());
        m_screens->init();
        // The tools' icons, held by the driver's cache under their content paths.
        video::IVideoDriver* driver = env()->getVideoDriver();
        video::IImage* image = driver->createImage(video::ECF_A8R8G8B8, {4, 4});
        for (const char* path : {kTrapIcon, kSlingIcon, ToolSystem::kBrokenStickerPath})
            driver->addTexture(path, image);
        image->drop();
    }
    void TearDown() override
    {
        if (m_hud)
            m_hud->remove();
        hudServices() = HudServices();
        m_screens.reset();
        InputManager::setInstance(nullptr);
        device()->setEventReceiver(nullptr);
        m_input.reset();
        hid::setRawMouseDrivers(nullptr, 0);
        EquipmentFixture::TearDown();
    }
    gui::IGUIEnvironment* env() const { return device()->getGUIEnvironment(); }

    std::string writeIconTool(const std::string& name, const char* icon, bool placeable)
    {
        const std::string definition = writeDefinition(
            "Content/Definitions/Tools/" + name + ".xml",
            {str("Category", "Tool"), {"bool", "Placeable", placeable ? "true" : "false"}, str("FirstName", name),
             str("HudIcon1", icon)});
        // The trap may be destroyed from the wheel: its object 75757575 holds 1.
        const std::string destroyable = placeable ? variable("Destroyable", ToolSystem::kDestroyableObjectId, "1") : "";
        return writeScene("Content/Levels/Tools/" + name + ".irr",
                          dataObject(definition) + variable("TrapHeld", 30) + variable("TrapActive", 31) + destroyable);
    }
    void writeSauce(const char* path, const char* name, const char* count)
    {
        writeDefinition(path, {str("Category", "Sauce"), str("PlayerCountVariable", count), str("FirstName", name),
                               {"colorf", "Color", "1, 0.5, 0.25, 1"}});
    }
    // A test level (its tools count as owned) with a snap trap and a slingshot and three
    // lures of the given counts; the HUD is made over it and the slingshot taken in hand.
    void loadLevel(const char* ketchup, const char* honey, const char* mint)
    {
        writeSauce(kKetchup, "Ketchup", "KetchupCount");
        writeSauce(kHoney, "Honey", "HoneyCount");
        writeSauce(kMint, "Mint", "MintCount");
        const std::string trap = writeIconTool("SnapTrap", kTrapIcon, true);
        const std::string sling = writeIconTool("Slingshot", kSlingIcon, false);
        loadPlayerLevel({str("LurePath1", kKetchup), str("LurePath2", kHoney), str("LurePath3", kMint)},
                        variable("KetchupCount", 41, ketchup) + variable("HoneyCount", 42, honey)
                            + variable("MintCount", 43, mint),
                        classInstance("Trap", 400, trap) + classInstance("Sling", 401, sling),
                        "Content/Levels/TestIsland.irr");
        tick();
        PlayerObject* hero = player();
        ASSERT_NE(hero, nullptr);
        hudServices().getPlayer = [hero](int index) -> SceneObject* { return index == 0 ? hero : nullptr; };
        m_hud = new WheelHud(env(), env()->getRootGUIElement(), 0);
        m_hud->drop();
        hero->equipTool(named<ClassObject>("Sling"));
        ASSERT_EQ(hero->getHeldToolType(), TK_SLINGSHOT);
        hero->selectLureSlot(0);
    }

    // Straight to the input manager, as the device's event receiver passes it on.
    void post(const SEvent& event) { m_input->OnEvent(event); }
    void key(EKEY_CODE code, bool down)
    {
        SEvent event{};
        event.EventType = EET_KEY_INPUT_EVENT;
        event.KeyInput.Key = code;
        event.KeyInput.PressedDown = down;
        post(event);
    }
    void moveCursor(int x, int y)
    {
        device()->getCursorControl()->setPosition(x, y);
        SEvent event{};
        event.EventType = EET_MOUSE_INPUT_EVENT;
        event.MouseInput.Event = EMIE_MOUSE_MOVED;
        event.MouseInput.X = x;
        event.MouseInput.Y = y;
        post(event);
    }
    void leftButton(bool down)
    {
        SEvent event{};
        event.EventType = EET_MOUSE_INPUT_EVENT;
        event.MouseInput.Event = down ? EMIE_LMOUSE_PRESSED_DOWN : EMIE_LMOUSE_LEFT_UP;
        event.MouseInput.ButtonStates = down ? EMBSM_LEFT : 0;
        post(event);
    }
    // One input tick, then the given wheel step.
    template <typename Step>
    void step(Step&& run)
    {
        m_clock.setFrameDelta(1.0f / 60.0f);
        m_input->update(1.0f / 60.0f);
        run();
        m_input->endFrame();
    }
    void lureTick()
    {
        step([this] { m_hud->updateLureRow(); });
    }
    bool isOpen() const { return m_hud->isToolWheelBackdropVisible(); }

    test::FrameClock m_clock;
    std::unique_ptr<InputManager> m_input;
    std::unique_ptr<ScreenManager> m_screens;
    WheelHud* m_hud = nullptr;
};

TEST_F(ToolWheelLureTest, OneOwnedLureShowsWithoutArrowsAndTheRestStayEmpty)
{
    ASSERT_NO_FATAL_FAILURE(loadLevel("2", "0", "0"));
    m_hud->setToolWheelOpen(true);
    lureTick();
    const auto& first = m_hud->entry(0);
    EXPECT_EQ(first.count->getSourceText(), L"2");
    EXPECT_TRUE(first.outline->isVisible()) << "the selected lure";
    EXPECT_FALSE(first.arrows->isVisible()) << "nothing to step to";
    for (int k = 1; k < 8; ++k) {
        EXPECT_EQ(m_hud->entry(k).count->getSourceText(), L"") << k;
        EXPECT_FALSE(m_hud->entry(k).outline->isVisible()) << k;
        EXPECT_EQ(m_hud->entry(k).icon->getImage(), nullptr) << k;
    }
}

TEST_F(ToolWheelLureTest, OwnedLuresLineUpCentredBelowTheWheelWithArrowsOnTheSelectedOne)
{
    ASSERT_NO_FATAL_FAILURE(loadLevel("2", "0", "5"));
    m_hud->setToolWheelOpen(true);
    player()->selectLureSlot(2);
    lureTick();
    const auto& ketchup = m_hud->entry(0);
    const auto& mint = m_hud->entry(1);
    EXPECT_EQ(ketchup.count->getSourceText(), L"2");
    EXPECT_EQ(mint.count->getSourceText(), L"5") << "the unowned honey leaves no gap";
    EXPECT_FALSE(ketchup.arrows->isVisible());
    EXPECT_TRUE(mint.arrows->isVisible());
    EXPECT_TRUE(mint.outline->isVisible());
    EXPECT_EQ(m_hud->entry(2).count->getSourceText(), L"");

    // Two entries 120 apart (80 on the 720-line screen) about the wheel's middle, their
    // bottoms 140 (93) below the wheel's.
    const core::recti wheel = m_hud->getToolWheel().holder->getRelativePosition();
    const core::recti left = ketchup.holder->getRelativePosition();
    const core::recti right = mint.holder->getRelativePosition();
    EXPECT_NEAR(left.getCenter().X, wheel.getWidth() / 2 - 40, 1);
    EXPECT_NEAR(right.getCenter().X, wheel.getWidth() / 2 + 40, 1);
    EXPECT_NEAR(left.LowerRightCorner.Y, wheel.getHeight() + 93, 1);
}

TEST_F(ToolWheelLureTest, MenuLeftWinsOverMenuRightAndBothWrap)
{
    ASSERT_NO_FATAL_FAILURE(loadLevel("2", "3", "5"));
    m_hud->setToolWheelOpen(true);
    key(KEY_LEFT, true);
    key(KEY_RIGHT, true);
    lureTick();
    EXPECT_EQ(player()->getSelectedLureSlot(), 2) << "left from the first wraps to the last";
    key(KEY_LEFT, false);
    lureTick();
    key(KEY_RIGHT, false);
    key(KEY_RIGHT, true);
    lureTick();
    EXPECT_EQ(player()->getSelectedLureSlot(), 0) << "right from the last wraps to the first";

    // A shut wheel steps nothing.
    key(KEY_RIGHT, false);
    lureTick();
    m_hud->setToolWheelOpen(false);
    key(KEY_RIGHT, true);
    lureTick();
    EXPECT_EQ(player()->getSelectedLureSlot(), 0);
}

TEST_F(ToolWheelLureTest, PointingAtALureSelectsItAndAClickThereClosesTheWheel)
{
    ASSERT_NO_FATAL_FAILURE(loadLevel("2", "3", "0"));
    m_hud->setToolWheelOpen(true);
    lureTick();
    const core::recti honey = m_hud->entry(1).icon->getAbsolutePosition();
    moveCursor(honey.getCenter().X, honey.getCenter().Y);
    lureTick();
    EXPECT_EQ(player()->getSelectedLureSlot(), 1);
    EXPECT_TRUE(isOpen());
    // The click counts where the pointer moves over the lure.
    moveCursor(honey.getCenter().X + 2, honey.getCenter().Y);
    leftButton(true);
    lureTick();
    EXPECT_FALSE(isOpen());
}

TEST_F(ToolWheelLureTest, PointingAtAWedgeEquipsItsToolAndOnlyAClickThereCloses)
{
    ASSERT_NO_FATAL_FAILURE(loadLevel("2", "0", "0"));
    runState().runningTick.fire(); // the tools fill their HUD slots
    PlayerObject* hero = player();
    ToolSystem* trap = findToolSystem(named<ClassObject>("Trap"));
    ASSERT_NE(trap, nullptr);
    const s32 trapIndex = trap->getCycleIndex();
    ASSERT_NE(hero->getToolSlotIcon(trapIndex), nullptr);
    ASSERT_NE(hero->getHeldToolIndex(), trapIndex);
    const s32 wedge = ToolWheel::toolToWedge(trapIndex);

    m_hud->setToolWheelOpen(true);
    // The middle of the wedge's sector, 150 out from the middle of the screen (the sector of
    // wedge w starts at the angle w x 60 - 240).
    const f32 angle = (static_cast<f32>(wedge) * 60.0f - 210.0f) * core::DEGTORAD;
    const s32 x = 640 + static_cast<s32>(150.0f * std::cos(angle));
    const s32 y = 360 + static_cast<s32>(150.0f * std::sin(angle));
    moveCursor(x, y);
    step([this] { m_hud->setToolWheelOpen(true), m_hud->updateToolWheel(); });
    EXPECT_EQ(hero->getHeldToolIndex(), trapIndex);
    EXPECT_EQ(m_hud->getToolWheel().selected, wedge);
    EXPECT_EQ(m_hud->getToolWheel().wedges[wedge]->getImage(), m_hud->getToolWheel().outlineWedge);
    EXPECT_EQ(m_hud->getToolWheel().icons[wedge]->getImage(), env()->getVideoDriver()->findTexture(kTrapIcon));
    EXPECT_TRUE(isOpen());

    // A click in the dead zone keeps it open; one on the wedge closes it.
    moveCursor(645, 365);
    leftButton(true);
    step([this] { m_hud->updateToolWheel(); });
    EXPECT_TRUE(isOpen());
    leftButton(false);
    step([this] {});
    moveCursor(x, y);
    leftButton(true);
    step([this] { m_hud->updateToolWheel(); });
    EXPECT_FALSE(isOpen());
}

} // namespace

namespace {

TEST_F(ToolWheelLureTest, TheSecondLineNamesTheLureOrOffersToDestroyAWholeTool)
{
    ASSERT_NO_FATAL_FAILURE(loadLevel("2", "0", "0"));
    m_hud->setToolWheelOpen(true);
    const auto wheelTick = [this] {
        step([this] {
            m_hud->updateToolWheel();
            m_hud->updateWheelText();
        });
    };
    wheelTick();
    GUIFreeTypeText* line = m_hud->getToolWheel().secondaryText;
    ASSERT_NE(line, nullptr);
    // The sling in hand: the selected lure's name on its colour, outlined darker by the
    // smallest channel (63 of 255, 127, 63).
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(line->getSourceText(), L"Ketchup");
    EXPECT_EQ(line->getBackgroundColor(), video::SColor(255, 255, 127, 63));
    EXPECT_EQ(line->getOutlineColour(), video::SColor(255, 192, 64, 0));

    // The trap in hand, standing whole in the world: the destroy prompt.
    ToolSystem* trap = findToolSystem(named<ClassObject>("Trap"));
    ASSERT_NE(trap, nullptr);
    player()->equipTool(named<ClassObject>("Trap"));
    wheelTick();
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(line->getSourceText().rfind(L"$InputToolDestroy ", 0), 0u);
    EXPECT_EQ(line->getOutlineColour().getAlpha(), 0u);
    EXPECT_EQ(line->getBackgroundColor(), video::SColor(HudColor::LightBlue));

    // Broken, it shows its status on the wedge and offers nothing more; a shut wheel leaves
    // the line alone.
    trap->markBroken();
    wheelTick();
    EXPECT_FALSE(line->isVisible());
    const s32 wedge = ToolWheel::toolToWedge(trap->getCycleIndex());
    EXPECT_EQ(m_hud->getToolWheel().destructIcons[wedge]->getImage(),
              env()->getVideoDriver()->findTexture(ToolSystem::kBrokenStickerPath));
    m_hud->setToolWheelOpen(false);
    line->setVisible(true);
    wheelTick();
    EXPECT_TRUE(line->isVisible());
}

} // namespace
