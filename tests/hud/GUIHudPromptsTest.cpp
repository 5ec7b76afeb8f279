/*
 * Steps the HUD's text widgets by hand and checks their texts, glyphs, places and opacity: the
 * instruction prompts, the pickup counter, the display text, the prompt line and the title card. A
 * HUD subclass opens up the protected parts, and the fixture supplies string literals whose text
 * names their id. Prompts are set through setInstruction, which picks texts, actions and sides
 * from the kind and the current device; drawing and clicking then work on that stored choice. Time
 * passes only when a test sets the frame clock and calls an update. Global instances and services
 * are set for a test and cleared in TearDown.
 */
#include "core/DeviceAccess.h"
#include "core/Settings.h"
#include "core/language/LanguageManager.h"
#include "gui/GUIElementAnimator.h"
#include "gui/GUIFixture.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIImage.h"
#include "gui/GUITween.h"
#include "hud/GUIHud.h"
#include "hud/HudServices.h"
#include "input/devices/GamepadDevice.h"
#include "input/devices/JoystickDevice.h"
#include "levels/LevelManager.h"

#include <IFileSystem.h>
#include <IVideoDriver.h>
#include <irrlicht.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <string>

namespace test {
namespace {

// The HUD with the prompt widgets built (the constructor builds them once the whole HUD is
// made; built here when it has not) and the protected state the tests step by hand.
class PromptsHud : public GUIHud
{
public:
    // Each builder runs only when its widget is still null, so nothing is built twice if the base
    // constructor has already made it. An empty rectangle is first widened to the screen, so the
    // builders do not run on a HUD without a size.
    PromptsHud(irr::gui::IGUIEnvironment* env, irr::gui::IGUIElement* parent) : GUIHud(env, parent, 0)
    {
        if (RelativeRect.getArea() == 0)
            setRelativePosition(irr::core::recti(0, 0, runState().screenWidth, runState().screenHeight));
        if (!m_instructionHolder)
            buildInstructionPanel();
        if (!m_titleCard)
            buildTitleCard();
        if (!m_pickupText)
            buildPickupCounter();
        if (!m_promptLine)
            m_promptLine = ownText("NextLevelText");
        if (!m_displayText)
            m_displayText = ownText("NextLevelText");
    }
    using GUIHud::drawInstructionPanel;
    using GUIHud::scaled;
    // Returned by reference, so a test can set the duration and the elapsed time and draw the
    // panel at a chosen moment of its fade.
    FloatTween& instructionTween() { return m_instructionTween; }
    // The home rectangles are the unshifted places; tests add the expected offset to them instead
    // of repeating layout numbers.
    irr::core::recti leftTextHome() const { return m_leftTextHome; }
    irr::core::recti leftIconHome() const { return m_leftIconHome; }
    irr::core::recti instructionHome() const { return m_instructionHome; }

private:
    // The new text is a child of the HUD, which holds its own reference, so the creating one can
    // be dropped and the returned pointer is only borrowed.
    GUIFreeTypeText* ownText(const char* name)
    {
        auto* text = new GUIFreeTypeText(L"", false, Environment, this, -1, irr::core::recti(0, 0, 100, 50));
        text->drop();
        text->setName(name);
        return text;
    }
};

// A missing widget gives "?", which no test expects, so the comparison fails with a message
// instead of reading through a null pointer.
std::wstring sourceOf(GUIFreeTypeText* text) { return text ? text->getSourceText() : L"?"; }

class PromptsTest : public GUITest
{
protected:
    // The language files are written before the manager that is given their path, and the manager
    // becomes the global instance before the HUD is built.
    void SetUp() override
    {
        GUITest::SetUp();
        setGameDevice(device());
        // Literal 412 reads "S412" and so on, so an expected text tells directly which id the HUD
        // looked up.
        std::string strings = "<StringLiterals>\n";
        for (int id : {104, 135, 136, 404, 412, 413, 414, 415, 416, 417, 418, 419, 420, 421, 422, 423, 424})
            strings += "  <StringLiteral id=\"" + std::to_string(id) + "\" text=\"S" + std::to_string(id) + "\"/>\n";
        strings += "</StringLiterals>";
        tmp().write("Language/Languages.xml",
                    R"(<Languages><Language folderName="English" locale="English"/></Languages>)");
        tmp().write("Language/English/StringLiterals.xml", strings);
        m_languages = std::make_unique<LanguageManager>(tmp().file("Language/Languages.xml").c_str());
        LanguageManager::setInstance(m_languages.get());
        // Found by name, so the tables below write -2 for this action and swap in the real index
        // when they compare.
        m_cancel = map().findAction("Cancel");
        m_hud = new PromptsHud(env(), root());
        m_hud->drop();
    }
    // The HUD goes first, while the device and the language manager are still set. The services
    // and the Settings pointer are reset because the title card test points them at its own local
    // objects. The language pointer is cleared here, before the fixture's destructor frees the
    // manager.
    void TearDown() override
    {
        m_hud->remove();
        hudServices() = HudServices();
        Settings::setInstance(nullptr);
        LanguageManager::setInstance(nullptr);
        setGameDevice(nullptr);
        GUITest::TearDown();
    }

    // Player 0's first binding of the action on the device, moved to that button.
    void rebind(irr::s32 action, InputDevice* device, irr::s32 button)
    {
        InputBinding* binding = map().findBinding(action, device);
        // This assertion leaves only the helper; the calling test goes on with the binding as it
        // was.
        ASSERT_NE(binding, nullptr);
        binding->buttonIndex = button;
    }
    // A texture in the driver's cache under the glyph's path.
    irr::video::ITexture* glyph(InputDevice& device, irr::s32 button)
    {
        // A HUD that loads the same path gets this very texture, so tests can compare pointers. A
        // null path is reported as a failure, and the name "none" merely lets the test run on.
        const char* path = device.getButtonIcon(button);
        EXPECT_NE(path, nullptr);
        irr::video::IVideoDriver* driver = device_driver();
        return driver->addTexture(irr::core::dimension2du(4, 4), path ? path : "none");
    }
    irr::video::IVideoDriver* device_driver() { return env()->getVideoDriver(); }
    // updatePickupCounter takes no time argument, so the step reaches it through the clock.
    // Nothing else of the HUD is advanced.
    void pickupTick(float delta)
    {
        m_clock.setFrameDelta(delta);
        m_hud->updatePickupCounter();
    }

    std::unique_ptr<LanguageManager> m_languages;
    PromptsHud* m_hud = nullptr;
    irr::s32 m_cancel = -1;
};

// The codes are listed in the expected order and each is compared with its neighbour, which proves
// the whole order. X, code 12, must come before A, code 10, so the order is not that of the codes.
TEST_F(PromptsTest, PadsOrderTheirFaceButtonsFirst)
{
    GamepadDevice& pad = *m_input->getGamepad();
    JoystickDevice& stick = *m_input->getJoystick();
    // Gamepad codes: 12 X, 10 A, 13 Y, 11 B, 8 left shoulder, 15 right trigger, 0 pad up, 4 start, 24 a stick.
    const irr::s32 padCodes[] = {12, 10, 13, 11, 8, 15, 0, 4, 24};
    for (size_t i = 1; i < sizeof padCodes / sizeof *padCodes; ++i)
        EXPECT_LT(pad.getButtonOrder(padCodes[i - 1]), pad.getButtonOrder(padCodes[i])) << padCodes[i];
    // Joystick codes: 0 left face, 1 bottom, 3 top, 2 right, 4 left shoulder, 50 hat up, 9 start, 30 an axis.
    const irr::s32 stickCodes[] = {0, 1, 3, 2, 4, 50, 9, 30};
    for (size_t i = 1; i < sizeof stickCodes / sizeof *stickCodes; ++i)
        EXPECT_LT(stick.getButtonOrder(stickCodes[i - 1]), stick.getButtonOrder(stickCodes[i])) << stickCodes[i];
    // Devices without a pad layout keep the index.
    EXPECT_EQ(keyboard().getButtonOrder(69), 69);
    EXPECT_EQ(mouse().getButtonOrder(2), 2);
}

TEST_F(PromptsTest, KindsGiveTextsActionsAndLayout)
{
    // One row for each call of setInstruction. An action of -1 means none. Kind 5 appears twice:
    // without the second choice it is a single prompt, with it "Cancel" joins on the right.
    struct Case
    {
        irr::s32 kind;
        bool second;
        const wchar_t* left;
        const wchar_t* right;
        irr::s32 leftAction;
        irr::s32 rightAction; // -2: "Cancel"
        bool rightShown;
    };
    const Case cases[] = {
        {1, false, L"S412", L"", 19, -1, false},
        {2, false, L"S412", L"S413", 19, 20, true},
        {3, false, L"S412", L"S414", 19, 20, true},
        {4, false, L"S415", L"", 19, -1, false},
        {5, false, L"S416", L"", 21, -1, false},
        {5, true, L"S416", L"S417", 21, -2, true},
        {6, false, L"S418", L"", 21, -1, false},
        {7, false, L"S419", L"", 21, -1, false},
        {8, false, L"S420", L"S421", 21, 22, true},
        {9, false, L"S421", L"", 22, -1, false},
        {10, false, L"S422", L"S421", 21, 22, true},
        {11, false, L"S423", L"", 21, -1, false},
        {12, false, L"S104", L"", -2, -1, false},
        {13, true, L"S421", L"S417", 21, -2, true},
        {14, false, L"S420", L"", 21, -1, false},
        {15, false, L"S404", L"", 19, -1, false},
        // The camera action has a button but no text: one prompt.
        {16, false, L"S424", L"", 19, 6, false},
        {17, false, L"", L"", -1, -1, false},
        {0, false, L"", L"", -1, -1, false},
    };
    // A missing "Cancel" would be -1, the value the table uses for no action, and the comparisons
    // could then pass for the wrong reason.
    ASSERT_GE(m_cancel, 0);
    // The expected shift goes through the HUD's own scaling, so it holds at whatever screen size
    // the fixture uses.
    const irr::core::position2di shift(m_hud->scaled(90), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << (c.second ? " with the second choice" : ""));
        m_hud->setInstruction(L"Title", c.kind, c.second);
        EXPECT_EQ(sourceOf(m_hud->getInstructionLeftText()), c.left);
        EXPECT_EQ(sourceOf(m_hud->getInstructionRightText()), c.right);
        EXPECT_EQ(sourceOf(m_hud->getInstructionTitleText()), L"Title");
        EXPECT_EQ(m_hud->getLeftAction(), c.leftAction == -2 ? m_cancel : c.leftAction);
        EXPECT_EQ(m_hud->getRightAction(), c.rightAction == -2 ? m_cancel : c.rightAction);
        EXPECT_FALSE(m_hud->isInstructionSwapped()) << "keyboard and mouse never swap";
        EXPECT_EQ(m_hud->getInstructionRightText()->isVisible(), c.rightShown);
        EXPECT_EQ(m_hud->getInstructionRightIcon()->isVisible(), c.rightShown);
        // A single prompt moves 90 to the right of its place beside a second one.
        const irr::core::position2di moved = c.rightShown ? irr::core::position2di(0, 0) : shift;
        EXPECT_EQ(m_hud->getInstructionLeftText()->getRelativePosition(), m_hud->leftTextHome() + moved);
        EXPECT_EQ(m_hud->getInstructionLeftIcon()->getRelativePosition(), m_hud->leftIconHome() + moved);
        // Clears the prompts so that the next row counts as a change; a repeated kind and title
        // would keep the old ones.
        m_hud->setInstruction(L"", 0, false);
    }
}

TEST_F(PromptsTest, PadShowsItsFirstButtonOnTheLeftAndRepeatsChangeNothing)
{
    GamepadDevice& pad = *m_input->getGamepad();
    map().setCurrentDevice(&pad);
    // The defaults: "Interact" on X comes before "Interact Secondary" on Y.
    m_hud->setInstruction(L"Net", 2, false);
    EXPECT_FALSE(m_hud->isInstructionSwapped());
    EXPECT_EQ(sourceOf(m_hud->getInstructionLeftText()), L"S412");

    // "Interact" on B, "Interact Secondary" on X: the same kind and title keep the prompts ...
    rebind(InputActionMap::INTERACT, &pad, 11);
    rebind(InputActionMap::INTERACT_SECONDARY, &pad, 12);
    // Both glyphs are put in the driver's cache before the prompts are rebuilt, so the icons can
    // pick them up and be compared by pointer.
    irr::video::ITexture* x = glyph(pad, 12);
    irr::video::ITexture* b = glyph(pad, 11);
    m_hud->setInstruction(L"Net", 2, false);
    EXPECT_FALSE(m_hud->isInstructionSwapped());
    // ... until the language refresh passes kind 0 first.
    m_hud->setInstruction(L"Net", 0, false);
    m_hud->setInstruction(L"Net", 2, false);
    // The pad orders X before B, so "Interact Secondary", now on X, takes the left side and
    // "Interact" on B moves to the right. Texts, actions and icons must all change sides together.
    EXPECT_TRUE(m_hud->isInstructionSwapped());
    EXPECT_EQ(sourceOf(m_hud->getInstructionLeftText()), L"S413");
    EXPECT_EQ(sourceOf(m_hud->getInstructionRightText()), L"S412");
    EXPECT_EQ(m_hud->getLeftAction(), InputActionMap::INTERACT_SECONDARY);
    EXPECT_EQ(m_hud->getRightAction(), InputActionMap::INTERACT);
    EXPECT_EQ(m_hud->getInstructionLeftIcon()->getImage(), x);
    EXPECT_EQ(m_hud->getInstructionRightIcon()->getImage(), b);

    // A single prompt never swaps.
    m_hud->setInstruction(L"Net", 1, false);
    EXPECT_FALSE(m_hud->isInstructionSwapped());
    // Kind 1 shows "Interact" alone, so its B glyph returns to the left and the right icon loses
    // the image it had from the pair.
    EXPECT_EQ(m_hud->getInstructionLeftIcon()->getImage(), b);
    EXPECT_EQ(m_hud->getInstructionRightIcon()->getImage(), nullptr);
}

TEST_F(PromptsTest, GlyphsComeFromTheBindingsOwnDevice)
{
    // The keyboard and the mouse are paired: with the mouse current, "Interact" shows the
    // keyboard's key and "Fire Primary" the mouse button.
    map().setCurrentDevice(&mouse());
    // The button numbers are read from the live bindings, so the test does not depend on which key
    // or button is the default.
    const InputBinding* interact = map().findBinding(InputActionMap::INTERACT, &keyboard());
    const InputBinding* fire = map().findBinding(InputActionMap::FIRE_PRIMARY, &mouse());
    ASSERT_TRUE(interact && fire);
    irr::video::ITexture* key = glyph(keyboard(), interact->buttonIndex);
    irr::video::ITexture* button = glyph(mouse(), fire->buttonIndex);
    m_hud->setInstruction(L"", 1, false);
    EXPECT_EQ(m_hud->getInstructionLeftIcon()->getImage(), key);
    // Kind 6 asks for "Fire Primary", which is bound on the mouse, while kind 1 above found its
    // binding on the keyboard although the mouse is the current device.
    m_hud->setInstruction(L"", 6, false);
    EXPECT_EQ(m_hud->getInstructionLeftIcon()->getImage(), button);
    // No glyph for the button: no image.
    m_hud->setInstruction(L"", 12, false);
    EXPECT_EQ(m_hud->getInstructionLeftIcon()->getImage(), nullptr);
}

TEST_F(PromptsTest, DrawPlacesFadesAndDimsThePrompts)
{
    m_hud->setInstruction(L"", 2, false);
    FloatTween& tween = m_hud->instructionTween();
    // A fixed duration turns a row's t into an elapsed time: t 0.5 means 0.25 s.
    tween.duration = 0.5f;
    GUIImage* holder = m_hud->getInstructionHolder();

    struct Case
    {
        float t;
        bool left, right;
        irr::s32 alpha, leftAlpha, rightAlpha;
    };
    // The opacity is 255 * sqrt(1 - (1 - t)^2). At t 0.5 that is 220.8, cut to 220, and a refused
    // side gets 40 % of it, 88. The holder and the title ignore the flags.
    const Case cases[] = {
        {1.0f, true, true, 255, 255, 255},  {0.5f, true, true, 220, 220, 220},  // sqrt(1 - 0.25) of 255
        {0.0f, true, true, 0, 0, 0},        {1.0f, true, false, 255, 255, 102}, // a refused side at 40 %
        {1.0f, false, true, 255, 102, 255}, {0.5f, false, false, 220, 88, 88},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "t " << c.t << " left " << c.left << " right " << c.right);
        tween.elapsed = c.t * tween.duration;
        m_hud->setInstructionActive(c.left, c.right);
        m_hud->drawInstructionPanel(true);
        EXPECT_TRUE(holder->isVisible());
        // The expected place is the same for each t: the panel fades but does not slide.
        EXPECT_EQ(holder->getRelativePosition(),
                  m_hud->instructionHome() + irr::core::position2di(0, m_hud->scaled(250)));
        EXPECT_EQ(holder->getOpacity(), c.alpha);
        EXPECT_EQ(m_hud->getInstructionTitleText()->getOpacity(), c.alpha);
        EXPECT_EQ(m_hud->getInstructionLeftIcon()->getOpacity(), c.leftAlpha);
        EXPECT_EQ(m_hud->getInstructionLeftText()->getOpacity(), c.leftAlpha);
        EXPECT_EQ(m_hud->getInstructionRightIcon()->getOpacity(), c.rightAlpha);
        EXPECT_EQ(m_hud->getInstructionRightText()->getOpacity(), c.rightAlpha);
    }

    // Swapped, each shown side follows the flag of the action it shows.
    GamepadDevice& pad = *m_input->getGamepad();
    // With "Interact" on B and "Interact Secondary" on X the sides are exchanged. Kind 0 has to
    // come first, or the repeated kind would keep the old order.
    map().setCurrentDevice(&pad);
    rebind(InputActionMap::INTERACT, &pad, 11);
    rebind(InputActionMap::INTERACT_SECONDARY, &pad, 12);
    m_hud->setInstruction(L"", 0, false);
    m_hud->setInstruction(L"", 2, false);
    ASSERT_TRUE(m_hud->isInstructionSwapped());
    tween.elapsed = tween.duration;
    // The flags belong to the first and second action, not to the sides. The second is refused
    // here and stands on the left, so the left text is the dim one.
    m_hud->setInstructionActive(true, false);
    m_hud->drawInstructionPanel(true);
    EXPECT_EQ(m_hud->getInstructionLeftText()->getOpacity(), 102);
    EXPECT_EQ(m_hud->getInstructionRightText()->getOpacity(), 255);

    // The pause screen hides the panel.
    GUIScreen* pause = makeScreen("PauseScreen");
    m_screens->setPauseScreen(pause);
    pause->setVisible(true);
    // The argument is still true, so only the visible pause screen can account for the hidden
    // holder.
    m_hud->drawInstructionPanel(true);
    EXPECT_FALSE(holder->isVisible());
}

TEST_F(PromptsTest, ClicksMarkTheShownActionWhileItsFlagHolds)
{
    GamepadDevice& pad = *m_input->getGamepad();
    struct Case
    {
        bool swapped;
        bool left, right; // the player's flags for its first and second action
        bool clickLeft;
        irr::s32 marked; // -1: none
    };
    // The first four rows show "Interact" on the left, the last four on the right. In either half
    // a click marks the action whose text was hit, and only if that action's own flag is set; the
    // other flag has no say.
    const Case cases[] = {
        {false, true, false, true, InputActionMap::INTERACT},
        {false, false, true, true, -1},
        {false, false, true, false, InputActionMap::INTERACT_SECONDARY},
        {false, true, false, false, -1},
        // Swapped: the left text shows "Interact Secondary" and follows the second flag.
        {true, false, true, true, InputActionMap::INTERACT_SECONDARY},
        {true, true, false, true, -1},
        {true, true, false, false, InputActionMap::INTERACT},
        {true, false, true, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.swapped ? "swapped" : "in order") << " flags " << c.left << c.right
                                        << (c.clickLeft ? " left click" : " right click"));
        map().setCurrentDevice(&pad);
        // The swap is forced through the bindings. X and Y, codes 12 and 13, keep the order; B and
        // X, codes 11 and 12, reverse it.
        rebind(InputActionMap::INTERACT, &pad, c.swapped ? 11 : 12);
        rebind(InputActionMap::INTERACT_SECONDARY, &pad, c.swapped ? 12 : 13);
        m_hud->setInstruction(L"", 0, false);
        m_hud->setInstruction(L"", 2, false);
        // Stops the test if the bindings did not give the wanted order, since the expected marks
        // would then mean nothing.
        ASSERT_EQ(m_hud->isInstructionSwapped(), c.swapped);
        m_hud->setInstructionActive(c.left, c.right);
        m_hud->onInstructionTextClicked(c.clickLeft
                                            ? static_cast<irr::gui::IGUIElement*>(m_hud->getInstructionLeftText())
                                            : m_hud->getInstructionRightText());
        // The click only marks the action; the press is read from the action map after the next
        // tick.
        tick();
        for (irr::s32 action : {InputActionMap::INTERACT, InputActionMap::INTERACT_SECONDARY})
            EXPECT_EQ(map().wasActionPressed(action), action == c.marked) << action;
        // Another tick lets the press run out before the next row, which may expect none.
        tick();
    }
    // A mouse release over the right text reaches the same rule.
    m_hud->setInstructionActive(true, true);
    // The last row left the prompts swapped, and the expected action below relies on that.
    GUIFreeTypeText* right = m_hud->getInstructionRightText();
    // Brings the absolute rectangle up to date before its centre is used as the click position.
    right->updateAbsolutePosition();
    irr::SEvent release{};
    release.EventType = irr::EET_MOUSE_INPUT_EVENT;
    release.MouseInput.Event = irr::EMIE_LMOUSE_LEFT_UP;
    release.MouseInput.X = right->getAbsoluteClippingRect().getCenter().X;
    release.MouseInput.Y = right->getAbsoluteClippingRect().getCenter().Y;
    // The event goes straight to the text, not through the GUI environment. A return of true means
    // the text consumed it.
    EXPECT_TRUE(right->OnEvent(release));
    tick();
    EXPECT_TRUE(map().wasActionPressed(InputActionMap::INTERACT)) << "swapped: the right text shows Interact";
}

TEST_F(PromptsTest, PickupCounterRunsUpHoldsAndFades)
{
    const irr::u32 colour = 0xFF50A0F0;
    // The last three numbers are the start, the end and the maximum: the count runs from 5 to 8
    // out of 20.
    m_hud->showPickupCounter(nullptr, L"Sauce", colour, 5, 8, 20);
    GUIFreeTypeText* text = m_hud->getPickupText();
    GUIFreeTypeText* max = m_hud->getPickupMax();
    // Collects each text once, when it differs from the one before, so a skipped or repeated
    // number shows up in the final comparison.
    std::vector<std::wstring> seen;
    float time = 0.0f;
    const float step = 0.05f;
    while (time < 2.2f) {
        pickupTick(step);
        time += step;
        if (seen.empty() || seen.back() != text->getSourceText())
            seen.push_back(text->getSourceText());
        // During the first 0.3 s the count is still running, so the texts are only collected. The
        // small margin absorbs the rounding that builds up from adding 0.05.
        if (time < 0.3f - 1e-4f)
            continue;
        SCOPED_TRACE(testing::Message() << "at " << time << " s");
        EXPECT_EQ(text->getSourceText(), L"Sauce 8/20");
        EXPECT_FALSE(max->isVisible()) << "8 is not the maximum";
        const irr::u32 alpha = text->getColor().getAlpha();
        // The counter is opaque until 1.5 s and gone at 2.0 s; at 1.75 s the formula gives (2.0 -
        // 1.75) * 2 = 0.5, an alpha near 128. The exact checks keep one step away from both ends,
        // so rounding in the summed time cannot decide them.
        if (time <= 1.45f + 1e-4f)
            EXPECT_EQ(alpha, 255u);
        else if (time >= 2.05f - 1e-4f)
            EXPECT_EQ(alpha, 0u);
        else
            EXPECT_NEAR(static_cast<float>(alpha), std::min(1.0f, (2.0f - time) * 2.0f) * 255.0f, 3.0f);
        // The window is narrower than a step, so it matches just the step at 1.75 s, in the middle
        // of the fade.
        if (time > 1.74f && time < 1.76f) {
            // The outline is the colour lowered by 70 (below the smallest part, 0x50).
            const irr::video::SColor outline = text->getOutlineColour();
            // In decimal the parts 80, 160 and 240 become 10, 90 and 170. None falls below zero,
            // so the unsigned subtraction does not wrap.
            EXPECT_EQ(outline.getRed(), 0x50u - 70u);
            EXPECT_EQ(outline.getGreen(), 0xA0u - 70u);
            EXPECT_EQ(outline.getBlue(), 0xF0u - 70u);
            EXPECT_EQ(outline.getAlpha(), alpha);
            EXPECT_EQ(text->getBackgroundColor(), irr::video::SColor((alpha << 24) | (colour & 0xFFFFFF)));
        }
    }
    const std::vector<std::wstring> run = {L"Sauce 5/20", L"Sauce 6/20", L"Sauce 7/20", L"Sauce 8/20"};
    EXPECT_EQ(seen, run);
}

TEST_F(PromptsTest, PickupCounterShowsItsMaximum)
{
    GUIFreeTypeText* text = m_hud->getPickupText();
    GUIFreeTypeText* max = m_hud->getPickupMax();
    m_hud->showPickupCounter(nullptr, L"Jam", 0xFFFF0000, 6, 8, 8);
    // A first step of 0.01 s is too short to raise the count, so the start value is still shown.
    pickupTick(0.01f);
    EXPECT_EQ(text->getSourceText(), L"Jam 6/8") << "the maximum, not a fixed 20";
    EXPECT_FALSE(max->isVisible());
    // Eighteen steps of 0.1 s after the first 0.01 s make 1.81 s: past the hold, but short of the
    // end of the fade at 2 s.
    for (float time = 0.01f; time < 1.8f; time += 0.1f)
        pickupTick(0.1f);
    EXPECT_EQ(text->getSourceText(), L"Jam 8/8");
    EXPECT_TRUE(max->isVisible()) << "also while the counter fades";
    EXPECT_LT(max->getColor().getAlpha(), 255u);
    EXPECT_EQ(max->getColor().getAlpha(), text->getColor().getAlpha());
    EXPECT_EQ(max->getColor().getRed(), 0xFFu) << "in the lure's colour";

    // An empty label starts with the blank.
    m_hud->showPickupCounter(nullptr, nullptr, 0xFFFFFFFF, 0, 0, 20);
    pickupTick(0.01f);
    // A null label leaves just the separating blank before the numbers.
    EXPECT_EQ(text->getSourceText(), L" 0/20");
    EXPECT_EQ(m_hud->getPickupMaximum(), 20);
}

TEST_F(PromptsTest, DisplayTextRestartsItsFadesAndTheExitLineTakesItsText)
{
    GUIFreeTypeText* shown = m_hud->getDisplayText();
    // Finds a tween by its name among the text's animators; the result is null if there is none or
    // if that animator is not a GUITween.
    auto tween = [shown](const char* name) -> GUITween* {
        for (irr::u32 i = 0; i < shown->getAnimatorCount(); ++i)
            if (shown->getAnimator(i)->getName() == name)
                return dynamic_cast<GUITween*>(shown->getAnimator(i));
        return nullptr;
    };
    // Moves only this text's animators, in steps of 0.05 s. The margin in the loop condition stops
    // rounding from adding a step, so 2.0 s is 40 steps.
    auto advance = [&](float seconds) {
        for (float t = 0.0f; t < seconds - 1e-4f; t += 0.05f) {
            m_clock.setFrameDelta(0.05f);
            shown->updateAnimators();
        }
    };
    m_hud->showDisplayText(L"Gate open");
    // Two seconds lie after the fade-in, which takes one, and before the fade-out, which starts at
    // three.
    advance(2.0f);
    EXPECT_EQ(shown->getColor().getAlpha(), 255u) << "faded in";
    m_hud->showDisplayText(L"Gate closed");
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(shown->getSourceText(), L"Gate closed");
    EXPECT_EQ(shown->getColor().getAlpha(), 0u);
    // Two tweens, not four: left in place, the first call's fade-out would hide the new text too
    // early.
    EXPECT_EQ(shown->getAnimatorCount(), 2u) << "the second call replaces the first's tweens";
    GUITween* fadeIn = tween("onFadeIn");
    GUITween* fadeOut = tween("onFadeOut");
    ASSERT_TRUE(fadeIn && fadeOut);
    EXPECT_FLOAT_EQ(fadeIn->getDuration(), 1.0f);
    EXPECT_FLOAT_EQ(fadeOut->getDuration(), 1.0f);
    EXPECT_FLOAT_EQ(fadeOut->getElapsed(), 0.0f);
    // The first call's fade-out would have begun 3 s after it; the second's waits 3 s from now.
    advance(2.5f);
    // This is 4.5 s after the first call, whose fade-out would have ended at 4 s, so full opacity
    // shows that it is gone.
    EXPECT_EQ(shown->getColor().getAlpha(), 255u);
    // Now 3.5 s after the second call, half way through its own fade-out.
    advance(1.0f);
    EXPECT_LT(shown->getColor().getAlpha(), 255u);

    m_hud->setPromptText(L"Harbour");
    EXPECT_EQ(m_hud->getPromptLine()->getSourceText(), L"Harbour");
    // Null clears the line just as an empty string would.
    m_hud->setPromptText(nullptr);
    EXPECT_EQ(m_hud->getPromptLine()->getSourceText(), L"");
}

TEST_F(PromptsTest, TitleCardShowsTheLevelsArtInEnglishOnly)
{
    LevelManager levels;
    ASSERT_TRUE(levels.setInitialLevelPath("Content/Levels/Harbour.irr"));
    // The service hands out the test's local manager by reference, so the later change of level
    // path reaches the HUD without setting the service again.
    hudServices().getLevelManager = [&levels] { return &levels; };
    // The artwork lies under the working folder of the engine's file system.
    irr::io::IFileSystem* files = device()->getFileSystem();
    // Kept so that the last line can put the file system back after the test has moved it to the
    // temporary folder.
    const irr::io::path before = files->getWorkingDirectory();
    // The content cannot be decoded as an image, so the loop below checks the card's visibility
    // and tweens, not its picture.
    tmp().write("Content/Models/UI/Titles/Harbour.dds", "not a picture");
    ASSERT_TRUE(files->changeWorkingDirectoryTo(tmp().file("").c_str()));

    Settings settings;
    // The parameters arrive as a const reference, so they are copied to switch off logging;
    // everything else about the device stays as asked.
    settings.setTemporaryDeviceCreator([](const irr::SIrrlichtCreationParameters& params) {
        irr::SIrrlichtCreationParameters quiet = params;
        quiet.LoggingLevel = irr::ELL_NONE;
        return irr::createDeviceEx(quiet);
    });
    settings.load(false); // no file: the defaults
    Settings::setInstance(&settings);
    GUIImage* card = m_hud->getTitleCard();
    // French comes first, on a card that has not been played yet, so a hidden card with no tweens
    // shows that the call started nothing. English then starts the two fades.
    for (const wchar_t* language : {L"French", L"English"}) {
        SCOPED_TRACE(testing::Message() << language);
        settings.setString("Game_Language", language);
        m_hud->playTitleCard();
        const bool english = std::wstring(language) == L"English";
        EXPECT_EQ(card->isVisible(), english);
        EXPECT_EQ(card->getAnimatorCount(), english ? 2u : 0u);
    }
    EXPECT_EQ(card->getColor().getAlpha(), 0u) << "it fades in";

    // Without its artwork the card shows no image.
    ASSERT_TRUE(levels.setInitialLevelPath("Content/Levels/Quay.irr"));
    // Hidden by hand, so that the visibility checked next can only come from this second call.
    card->setVisible(false);
    m_hud->playTitleCard();
    EXPECT_TRUE(card->isVisible());
    EXPECT_EQ(card->getImage(), nullptr);
    files->changeWorkingDirectoryTo(before);
}

// The level's file name without its extension becomes the name of the artwork. A path that is
// turned down gives false, and the test does not look at the output string in that case.
TEST_F(PromptsTest, TitleCardPathFollowsTheContentRule)
{
    irr::core::stringc path;
    EXPECT_TRUE(GUIHud::titleCardPath("Content/Levels/Harbour.irr", path));
    EXPECT_EQ(path, irr::core::stringc("Content/Models/UI/Titles/Harbour.dds"));
    EXPECT_FALSE(GUIHud::titleCardPath("Saves/Bad:Name.irr", path));
}

} // namespace
} // namespace test
