// The HUD's instruction panel, pickup counter, exit line, display text and level title card.
#include "hud/GUIHud.h"

#include "core/RunState.h"
#include "core/Settings.h"
#include "core/language/LanguageShortcuts.h"
#include "core/util/FileUtils.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIImage.h"
#include "gui/GUITween.h"
#include "gui/GUITweenCallbacks.h"
#include "gui/ScreenManager.h"
#include "hud/HudInternal.h"
#include "hud/HudServices.h"
#include "input/InputActionMap.h"
#include "input/InputDevice.h"
#include "input/InputManager.h"
#include "input/devices/MouseDevice.h"
#include "levels/LevelManager.h"

#include <IGUIEnvironment.h>
#include <IVideoDriver.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>

using irr::s32;
using irr::u32;
using irr::core::recti;
using irr::video::SColor;

namespace {

constexpr const char* kPickupBackground = "Content/Screens/Interview/InterviewHighlight.dds";
constexpr const char* kTitleFolder = "Content/Models/UI/Titles/";
// In unscaled layout units like the rectangles below; layoutInstructionPanel passes it through
// scaled() before use.
constexpr s32 kSingleLeftShift = 90;
// Distance in layout units that drawInstructionPanel adds to the holder's recorded home position.
constexpr s32 kPanelDrop = 250;
// Share of the panel's current opacity that an inactive prompt gets: at full opacity 255 it is
// drawn with 102.
constexpr float kDimFactor = 0.4f;

// The action numbers the prompts use.
constexpr s32 kCameraUp = InputActionMap::CAMERA_UP;
constexpr s32 kInteract = InputActionMap::INTERACT;
constexpr s32 kInteractSecondary = InputActionMap::INTERACT_SECONDARY;
constexpr s32 kFirePrimary = InputActionMap::FIRE_PRIMARY;
constexpr s32 kFireSecondary = InputActionMap::FIRE_SECONDARY;
// Stands for the "Cancel" action, looked up when the kind is set.
constexpr s32 kCancel = -2;
// The right prompt of kinds 5, 13 and 14: the cancel prompt with the second choice only.
constexpr s32 kSecondChoice = -3;

// One row of the prompt table. The action fields hold either a real action number or one of the
// negative markers, which setInstruction turns into a real action or -1 before anything is stored.
// Left and right here mean the first and second prompt; on a pad the two may change places on
// screen.
struct InstructionKind
{
    s32 leftText;   // string id, 0: empty
    s32 rightText;  // string id, 0: empty; kSecondChoice: 417 with the second choice
    s32 leftAction; // -1 none, kCancel
    s32 rightAction;
};

// Indexed by kind 0 to 16; kind 0 and any other kind show nothing.
constexpr InstructionKind kKinds[17] = {
    {0, 0, -1, -1},
    {412, 0, kInteract, -1},
    {412, 413, kInteract, kInteractSecondary},
    {412, 414, kInteract, kInteractSecondary},
    {415, 0, kInteract, -1},
    {416, kSecondChoice, kFirePrimary, kSecondChoice},
    {418, 0, kFirePrimary, -1},
    {419, 0, kFirePrimary, -1},
    {420, 421, kFirePrimary, kFireSecondary},
    {421, 0, kFireSecondary, -1},
    {422, 421, kFirePrimary, kFireSecondary},
    {423, 0, kFirePrimary, -1},
    {104, 0, kCancel, -1},
    {421, kSecondChoice, kFirePrimary, kSecondChoice},
    {420, kSecondChoice, kFirePrimary, kSecondChoice},
    {404, 0, kInteract, -1},
    {424, 0, kInteract, kCameraUp},
};

// The negative marker kSecondChoice also comes out as an empty string here, so a caller has to
// test for it before calling.
const wchar_t* stringOrEmpty(s32 id) { return id > 0 ? getStringLiteral(id) : L""; }

// A null pointer counts as an empty string, so null and L"" compare equal.
bool sameText(const wchar_t* a, const wchar_t* b) { return std::wcscmp(a ? a : L"", b ? b : L"") == 0; }

// The colour with red, green and blue each lowered by the smallest of them, at most limit.
SColor darkened(u32 colour, u32 limit, u32 alpha)
{
    // The limit on the drop keeps the unsigned channels from wrapping below zero. With limit 70,
    // the colour (100, 50, 30) drops by 30 and gives (70, 20, 0). The colour's own alpha is
    // discarded in favour of the argument.
    SColor c(colour);
    const u32 drop = std::min(limit, std::min(c.getRed(), std::min(c.getGreen(), c.getBlue())));
    return SColor(alpha, c.getRed() - drop, c.getGreen() - drop, c.getBlue() - drop);
}

GUIImage* makeScaledImage(irr::gui::IGUIEnvironment* env, irr::gui::IGUIElement* parent, const char* name,
                          const recti& rect)
{
    GUIImage* image = hudinternal::makeHudImage(env, parent, name, rect);
    hudinternal::setScaleEdges(image);
    return image;
}

} // namespace

// ---- instruction panel ----

void GUIHud::buildInstructionPanel()
{
    irr::gui::IGUIEnvironment* env = Environment;
    m_instructionHolder = makeScaledImage(env, this, "InstructionHolder", makeRect(0, 0, 500, 50));
    m_instructionHolder->setVisible(false);
    m_instructionHolder->setPointerInteractive(true);
    alignElement(m_instructionHolder, 2, 2, 0, 0);
    // Recorded after the alignment, because drawInstructionPanel computes the holder's position
    // from this point on each call; the drop therefore does not add up.
    m_instructionHome = m_instructionHolder->getRelativePosition();

    m_instructionLeftIcon = makeScaledImage(env, m_instructionHolder, "InstructionLeftIcon", makeRect(165, 0, 215, 50));
    // The unshifted place of the icon. layoutInstructionPanel offsets from it, so switching
    // between one and two prompts does not make the icon drift.
    m_leftIconHome = m_instructionLeftIcon->getRelativePosition();

    irr::gui::IGUIFont* font = getNamedFont("Objective");
    // Builds either prompt with the same look and click handling. The string id only supplies an
    // initial text, which setInstruction replaces. The click callback captures this, so the HUD
    // has to outlive any click on the text.
    auto promptText = [&](const char* name, const recti& rect, s32 stringId, irr::gui::EGUI_ALIGNMENT align) {
        GUIFreeTypeText* text = hudinternal::makeHudText(env, m_instructionHolder, name, rect);
        text->setText(getStringLiteral(stringId));
        text->setOutlineColour(SColor(HudColor::DarkBlue));
        text->setOutlineThickness(2);
        text->setWordWrap(true);
        if (font)
            text->setOverrideFont(font);
        text->setTextAlignment(align, irr::gui::EGUIA_CENTER);
        text->setPointerInteractive(true);
        text->setClickCallback([this](GUIImage* clicked) { onInstructionTextClicked(clicked); });
        return text;
    };
    // The two sides mirror each other around the holder's middle at 250: each text is 200 wide,
    // stands 10 away from its icon and reaches 45 past the holder's edge. The left text is aligned
    // towards its icon and so is the right one.
    m_instructionLeftText =
        promptText("InstructionLeftText", makeRect(-45, 0, 155, 50), 412, irr::gui::EGUIA_LOWERRIGHT);
    m_leftTextHome = m_instructionLeftText->getRelativePosition();
    m_instructionRightIcon =
        makeScaledImage(env, m_instructionHolder, "InstructionRightIcon", makeRect(285, 0, 335, 50));
    m_instructionRightText =
        promptText("InstructionRightText", makeRect(345, 0, 545, 50), 413, irr::gui::EGUIA_UPPERLEFT);

    m_instructionTitleText =
        hudinternal::makeHudText(env, m_instructionHolder, "InstructionTitleText", makeRect(0, 0, 200, 50));
    // The title is offset from its own parent by 70 units, more than the holder's height of 50,
    // which is why clipping is switched off for it below.
    m_instructionHolder->alignElementTo(m_instructionTitleText, 2, 2, 0, -scaled(70), m_instructionHolder);
    m_instructionTitleText->setOutlineColour(SColor(HudColor::Blue));
    m_instructionTitleText->setOutlineThickness(2);
    m_instructionTitleText->setTextShadowColour(SColor(HudColor::DarkBlue));
    m_instructionTitleText->setShadowOffset(0, scaled(6));
    if (font)
        m_instructionTitleText->setOverrideFont(font);
    m_instructionTitleText->setTextAlignment(irr::gui::EGUIA_CENTER, irr::gui::EGUIA_CENTER);
    m_instructionTitleText->setText(getStringLiteral(135));
    m_instructionTitleText->setNotClipped(true);
    m_instructionTitleText->setTextScale(1.2f);

    // Comes last because it fills both icons and reads the right text to decide whether the right
    // icon gets a picture.
    updateInstructionIcons();
}

// Turns a kind into texts and actions for the two sides, orders them for the current device,
// stores the result for clicks and drawing, then refreshes icons and layout.
void GUIHud::setInstruction(const wchar_t* title, s32 kind, bool secondChoice)
{
    // A repeated call with the same kind and title ends here, before any text is set again. A null
    // title matches an empty one.
    if (kind == m_instructionKind && m_instructionTitleText
        && sameText(title, m_instructionTitleText->getSourceText().c_str()))
        return;
    // This test stands before the kind is stored, so a call made while the panel is not built is
    // not remembered, and the same call later still takes effect.
    if (!m_instructionLeftIcon || !m_instructionLeftText || !m_instructionRightIcon || !m_instructionRightText)
        return;
    m_instructionKind = kind;

    InputActionMap* map = playerActionMap();
    // A kind outside 1 to 16 uses row 0, with empty texts and no actions, while m_instructionKind
    // keeps the number that was passed in.
    const InstructionKind& row = kind >= 1 && kind <= 16 ? kKinds[kind] : kKinds[0];
    const s32 cancel = actionIndices(map).cancel;
    // Replaces the table's markers. For kind 13 the right action becomes the cancel action when
    // secondChoice is true, and -1 otherwise, which hides that side and makes it unclickable.
    auto resolve = [&](s32 action) {
        if (action == kCancel)
            return cancel;
        if (action == kSecondChoice)
            return secondChoice ? cancel : -1;
        return action;
    };
    const wchar_t* leftText = stringOrEmpty(row.leftText);
    // The marker is tested first, since stringOrEmpty would answer it with an empty string even
    // when the second choice is offered.
    const wchar_t* rightText =
        row.rightText == kSecondChoice ? (secondChoice ? getStringLiteral(417) : L"") : stringOrEmpty(row.rightText);
    s32 left = resolve(row.leftAction);
    s32 right = resolve(row.rightAction);

    // On a pad the button that comes first on it is shown on the left.
    m_swapped = false;
    // A lone prompt stays on the left. Kind 16 has a right action but no right text, so it is not
    // swapped either.
    if (map && map->isUsingGamepadOrJoystick() && *rightText) {
        const InputBinding* leftBinding = map->findCurrentDeviceBinding(left);
        const InputBinding* rightBinding = map->findCurrentDeviceBinding(right);
        // Both bindings and the device are needed to compare the order. Equal positions keep the
        // table's order, because the comparison is strict.
        InputDevice* device = map->getCurrentDevice();
        if (leftBinding && rightBinding && device
            && device->getButtonOrder(rightBinding->buttonIndex) < device->getButtonOrder(leftBinding->buttonIndex))
            m_swapped = true;
    }
    // Text and action move together, so each side's words, glyph and click still belong to one
    // action. Kind 2 swapped shows 413 with kInteractSecondary on the left and 412 with kInteract
    // on the right. The active flags are not moved; their readers consult m_swapped instead.
    if (m_swapped) {
        std::swap(leftText, rightText);
        std::swap(left, right);
    }

    m_instructionLeftText->setText(leftText);
    m_instructionRightText->setText(rightText);
    if (m_instructionTitleText)
        m_instructionTitleText->setText(title ? title : L"");
    m_leftAction = left;
    m_rightAction = right;

    // Both calls read the stored actions and the right text, so they have to follow the
    // assignments above.
    updateInstructionIcons();
    layoutInstructionPanel();
}

void GUIHud::updateInstructionIcons()
{
    InputActionMap* map = playerActionMap();
    InputDevice* device = map ? map->getCurrentDevice() : nullptr;
    // The mouse stands in when the action map has no current device. Without a map, the lookup
    // below gives no glyph whatever the device is.
    if (!device)
        if (InputManager* input = InputManager::getInstance())
            device = input->getMouse();
    // findBinding also answers the paired device's bindings, so the glyph is asked of the
    // device the binding belongs to.
    auto glyph = [&](s32 action) -> irr::video::ITexture* {
        if (!map || !device || action < 0)
            return nullptr;
        // The current device is tried before its paired one, and the first icon that loads wins.
        // An empty path or a texture that fails to load moves on to the next candidate.
        InputDevice* candidates[2] = {device, device->getPairedDevice()};
        for (InputDevice* candidate : candidates) {
            const InputBinding* binding = candidate ? map->findBinding(action, candidate) : nullptr;
            const char* path =
                binding && binding->device ? binding->device->getButtonIcon(binding->buttonIndex) : nullptr;
            if (path && *path)
                if (irr::video::ITexture* texture = loadTexture(path))
                    return texture;
        }
        return nullptr;
    };
    // A null result is passed on as well, so the glyph of an earlier prompt does not stay behind.
    if (m_instructionLeftIcon)
        m_instructionLeftIcon->setImage(glyph(m_leftAction));
    if (m_instructionRightIcon) {
        // The action alone is not enough: kind 16 carries a right action with an empty right text,
        // and its icon has to stay blank.
        const bool rightShown = m_instructionRightText && !m_instructionRightText->getSourceText().empty();
        m_instructionRightIcon->setImage(rightShown ? glyph(m_rightAction) : nullptr);
    }
}

void GUIHud::layoutInstructionPanel()
{
    if (!m_instructionLeftIcon || !m_instructionLeftText || !m_instructionRightIcon || !m_instructionRightText)
        return;
    // Needs both an action and a text. An unoffered second choice has neither, and kind 16 fails
    // on the text.
    const bool rightShown = m_rightAction >= 0 && !m_instructionRightText->getSourceText().empty();
    m_instructionRightIcon->setVisible(rightShown);
    m_instructionRightText->setVisible(rightShown);
    // A single prompt sits near the middle.
    const irr::core::position2di shift(rightShown ? 0 : scaled(kSingleLeftShift), 0);
    // Icon and text take the same shift from their recorded homes, which keeps the gap between
    // them.
    m_instructionLeftIcon->setRelativePosition(m_leftIconHome + shift);
    m_instructionLeftText->setRelativePosition(m_leftTextHome + shift);
}

void GUIHud::onInstructionTextClicked(irr::gui::IGUIElement* element)
{
    InputActionMap* map = playerActionMap();
    if (!map || !element)
        return;
    // The active flags belong to the player's first and second action; while the prompts are
    // swapped each side shows the other action, and a click tests the flag of the action it
    // shows, as the dimming does.
    const bool leftShownActive = m_swapped ? m_rightActive : m_leftActive;
    const bool rightShownActive = m_swapped ? m_leftActive : m_rightActive;
    // The stored actions are already in screen order, so the side clicked gives the action
    // directly. A negative one means there is nothing to trigger.
    if (element == m_instructionLeftText && leftShownActive && m_leftAction >= 0)
        map->markActionTriggered(m_leftAction);
    else if (element == m_instructionRightText && rightShownActive && m_rightAction >= 0)
        map->markActionTriggered(m_rightAction);
}

// Sets position, visibility and opacity from the current state on each call. The shown flag
// affects only the opacity, while the holder's visibility follows the pause screen.
void GUIHud::drawInstructionPanel(bool shown)
{
    if (!m_instructionHolder)
        return;
    m_instructionHolder->setRelativePosition(m_instructionHome + irr::core::position2di(0, scaled(kPanelDrop)));
    ScreenManager* screens = ScreenManager::getInstance();
    m_instructionHolder->setVisible(!(screens && screens->isPauseScreenVisible()));

    // A circular ease-out of the panel tween; without a run the flag alone decides.
    const FloatTween& tween = m_instructionTween;
    // A tween with a duration overrides the flag. Its progress is taken from the elapsed time, not
    // from the tween's own value, so the easing below is the one applied.
    float t = shown ? 1.0f : 0.0f;
    if (tween.duration > 0.0f)
        t = std::clamp(tween.elapsed / tween.duration, 0.0f, 1.0f);
    // Rises quickly and then levels off: halfway, at t = 0.5, the root of 0.75 is about 0.866,
    // giving alpha 220. The max keeps the root's argument from going negative.
    const float a = std::sqrt(std::max(0.0f, 1.0f - (t - 1.0f) * (t - 1.0f)));
    const s32 alpha = static_cast<s32>(a * 255.0f);

    // The holder's own subtree, set element by element (a dimmed prompt differs from it).
    m_instructionHolder->setOpacity(alpha);
    if (m_instructionTitleText)
        m_instructionTitleText->setOpacity(alpha);
    // The flags belong to the actions, not to the sides. When swapped, with only m_leftActive set,
    // the right prompt is drawn at full strength and the left one is dimmed.
    const bool leftActive = m_swapped ? m_rightActive : m_leftActive;
    const bool rightActive = m_swapped ? m_leftActive : m_rightActive;
    // Derived from the current alpha, so an inactive prompt fades together with the panel: alpha
    // 220 gives 88.
    const s32 dimmed = static_cast<s32>(static_cast<float>(alpha) * kDimFactor);
    auto prompt = [&](GUIImage* icon, GUIFreeTypeText* text, bool active) {
        const s32 value = active ? alpha : dimmed;
        if (icon)
            icon->setOpacity(value);
        if (text)
            text->setOpacity(value);
    };
    prompt(m_instructionLeftIcon, m_instructionLeftText, leftActive);
    prompt(m_instructionRightIcon, m_instructionRightText, rightActive);
}

// ---- pickup counter ----

void GUIHud::buildPickupCounter()
{
    irr::gui::IGUIEnvironment* env = Environment;
    irr::gui::IGUIFont* font = getNamedFont("MenuMedium");

    m_pickupText = hudinternal::makeHudText(env, this, "SaucePickupText", makeRect(0, 0, 500, 55));
    // An initial text that the first updatePickupCounter replaces, as the composed text has a
    // slash in it.
    m_pickupText->setText(L"15");
    m_pickupText->setOutlineColour(SColor(HudColor::White));
    m_pickupText->setOutlineThickness(3);
    m_pickupText->setWordWrap(true);
    if (font)
        m_pickupText->setOverrideFont(font);
    m_pickupText->setTextAlignment(irr::gui::EGUIA_CENTER, irr::gui::EGUIA_CENTER);
    m_pickupText->setPointerInteractive(false);
    // Without the file the texture path is left unset and the counter goes on with its text and
    // background colour.
    if (fileExistsIfDevice(kPickupBackground))
        m_pickupText->setTexturePath(kPickupBackground);
    m_pickupText->setNineSlice(irr::core::vector2df(0.2f, 0.3f), 0);
    // Invisible until showPickupCounter starts the life tween and updatePickupCounter turns it
    // into an alpha.
    m_pickupText->setTextAlpha(0);
    alignElement(m_pickupText, 2, 2, 0, -scaled(130));

    m_pickupIcon = makeScaledImage(env, this, "SaucePickupIcon", makeRect(0, 0, 60, 60));
    m_pickupIcon->setAlpha(0);
    alignElement(m_pickupIcon, 2, 2, -scaled(30), -scaled(130));

    m_pickupMax = hudinternal::makeHudText(env, this, "SaucePickupMax", makeRect(0, 0, 500, 55));
    m_pickupMax->setText(getStringLiteral(136));
    m_pickupMax->setOutlineColour(SColor(HudColor::White));
    m_pickupMax->setOutlineThickness(3);
    m_pickupMax->setColor(SColor(HudColor::Gold));
    m_pickupMax->setShadowOffset(0, scaled(4));
    m_pickupMax->setWordWrap(true);
    m_pickupMax->setVisible(false);
    if (font)
        m_pickupMax->setOverrideFont(font);
    m_pickupMax->setTextAlignment(irr::gui::EGUIA_CENTER, irr::gui::EGUIA_CENTER);
    m_pickupMax->setPointerInteractive(false);
    m_pickupMax->setUpperCase(true);
    alignElement(m_pickupMax, 2, 2, 0, -scaled(85));
}

void GUIHud::showPickupCounter(irr::video::ITexture* texture, const wchar_t* label, u32 colour, s32 oldCount,
                               s32 newCount, s32 maximum)
{
    (void)texture;
    // Only state is set here; the next updatePickupCounter puts it on screen. A call during a
    // running display restarts both tweens with the new values.
    m_pickupMaximum = maximum;
    m_pickupLabel.assign(label ? label : L"");
    m_pickupColour = colour;

    // All three are set to the old count so that the number starts there, whatever an earlier run
    // left in the tween.
    m_pickupCount.from = m_pickupCount.value = m_pickupCount.previous = oldCount;
    m_pickupCount.to = newCount;
    m_pickupCount.duration = 0.3f;
    m_pickupCount.ease = FloatTween::EaseLinear;
    m_pickupCount.elapsed = 0.0f;
    m_pickupCount.delay = m_pickupCount.delayElapsed = 0.0f;

    // Falling linearly from 2 to 0 over a duration of 2, the value equals the time left, which the
    // fade calculation relies on. The count takes 0.3 of that, so the final number stays readable
    // for the rest.
    m_pickupLife.from = m_pickupLife.value = m_pickupLife.previous = 2.0f;
    m_pickupLife.to = 0.0f;
    m_pickupLife.duration = 2.0f;
    m_pickupLife.ease = FloatTween::EaseLinear;
    m_pickupLife.elapsed = 0.0f;
    m_pickupLife.delay = m_pickupLife.delayElapsed = 0.0f;
}

void GUIHud::updatePickupCounter()
{
    if (!m_pickupText)
        return;
    const float delta = runState().getDeltaTime();
    // Both tweens advance by the same frame time before their values are read, so number and fade
    // belong to the same moment.
    m_pickupLife.update(delta);
    m_pickupCount.update(delta);

    // "<label> <count>/<maximum>", built in the member buffer (no allocation once it has grown).
    wchar_t number[32];
    // Two 32-bit numbers with sign, the space and the slash need at most 24 characters, so the
    // 32-element buffer also has room for the terminator.
    std::swprintf(number, 32, L" %d/%d", m_pickupCount.value, m_pickupMaximum);
    m_pickupTextBuffer.assign(m_pickupLabel);
    m_pickupTextBuffer.append(number);
    // The layout is redone only when the visible number or label changes, not on each frame of the
    // fade.
    if (m_pickupTextBuffer != m_pickupText->getSourceText()) {
        // Word wrap is on, so the box is widened to 500 before the text is measured; at the
        // previous, narrower width a longer text could break into lines. It then shrinks to the
        // measured width plus 30 units of margin.
        m_pickupText->setWidth(scaled(500), 2);
        m_pickupText->setText(m_pickupTextBuffer.c_str());
        m_pickupText->setWidth(m_pickupText->getTextWidth() + scaled(30), 2);
    }

    // Tests the animated value, so when counting from 18 to 20 of 20 the label appears as the
    // number reaches 20, not at the start.
    if (m_pickupMax)
        m_pickupMax->setVisible(m_pickupMaximum == m_pickupCount.value);

    // Opaque until the last half second, then a linear fade.
    const u32 a = static_cast<u32>(std::min(std::max(2.0f * m_pickupLife.value, 0.0f), 1.0f) * 255.0f);
    m_pickupText->setTextAlpha(a);
    // A faded counter draws nothing at all, not an invisible text every frame.
    m_pickupText->setVisible(a > 0);
    // A darker shade of the pickup's own colour: (200, 150, 90) gives the outline (130, 80, 20).
    m_pickupText->setOutlineColour(darkened(m_pickupColour, 70, a));
    // The alpha stored in m_pickupColour is replaced by the fade's, so the background disappears
    // along with the text.
    SColor background(m_pickupColour);
    background.setAlpha(a);
    m_pickupText->setBackgroundColor(background);

    if (m_pickupMax) {
        SColor colour(m_pickupColour);
        colour.setAlpha(a);
        m_pickupMax->setColor(colour);
        // The outline keeps the colour it was built with; just its alpha follows the fade.
        SColor outline = m_pickupMax->getOutlineColour();
        outline.setAlpha(a);
        m_pickupMax->setOutlineColour(outline);
        // The shadow fades with its text.
        m_pickupMax->setTextShadowColour(darkened(m_pickupColour, 120, a));
    }
}

// ---- exit line and display text ----

void GUIHud::setPromptText(const wchar_t* text)
{
    // Written every tick: only a changed text is laid out again.
    if (m_promptLine && !sameText(text, m_promptLine->getSourceText().c_str()))
        m_promptLine->setText(text ? text : L"");
}

void GUIHud::showDisplayText(const wchar_t* text)
{
    if (!m_displayText)
        return;
    // Visibility is set again on each call, and the text then fades through its alpha.
    m_displayText->setVisible(true);
    m_displayText->setText(text ? text : L"");
    GUITween::create("onFadeIn", m_displayText, fadeInColorTween, 1.0f);
    // The delay leaves the text standing between the two fades. The check is for a tween that
    // could not be created.
    if (GUITween* fadeOut = GUITween::create("onFadeOut", m_displayText, fadeOutColorTween, 1.0f))
        fadeOut->setStartDelay(3.0f);
    // Starts the text transparent, so it does not flash at full strength before the fade-in takes
    // hold.
    m_displayText->setTextAlpha(0);
}

// ---- level title card ----

void GUIHud::buildTitleCard()
{
    m_titleCard = makeScaledImage(Environment, this, "TitleCard", makeRect(0, 0, 768, 384));
    alignElement(m_titleCard, 2, 0, 0, scaled(150));
    // Hidden and without a picture until playTitleCard finds a card for the level.
    m_titleCard->setVisible(false);
    m_titleCard->setPointerInteractive(false);
}

bool GUIHud::titleCardPath(const irr::core::stringc& levelPath, irr::core::stringc& out)
{
    // The card is found by name alone: folder, the level file's base name, then the .dds ending.
    // The output is filled in even when the check below refuses the path, so callers have to test
    // the result before using it.
    out = kTitleFolder;
    out += getFileBaseNameNarrow(levelPath);
    out += ".dds";
    return isAllowedContentPath(out.c_str(), levelPath.c_str(), "title card");
}

void GUIHud::playTitleCard()
{
    if (!m_titleCard)
        return;
    // The title artwork carries English words.
    Settings* settings = Settings::getInstance();
    // When there is no settings object the card is still played, as if the language were English.
    if (settings && settings->getString("Game_Language") != "English")
        return;
    // The service is a callable that may be unset, so it is tested before being called, and its
    // result is tested again.
    LevelManager* levels = hudServices().getLevelManager ? hudServices().getLevelManager() : nullptr;
    if (!levels)
        return;
    irr::core::stringc path;
    if (!titleCardPath(levels->getLevelPath(), path))
        return;
    // Drops the previous level's picture first; if this level has no file, the method returns
    // below with nothing old left on the card.
    m_titleCard->setImage(nullptr);
    m_titleCard->setVisible(true);
    m_titleCardHeld = false;
    if (!fileExistsIfDevice(path))
        return;
    m_titleCard->setTexturePath(path.c_str());
    // With delays of 1 and 4 and fades of length 1, the card appears from 1 to 2, stands until 4
    // and is gone at 5.
    if (GUITween* fadeIn = GUITween::create("onFadeIn", m_titleCard, fadeInColorTween, 1.0f))
        fadeIn->setStartDelay(1.0f);
    if (GUITween* fadeOut = GUITween::create("onFadeOut", m_titleCard, fadeOutColorTween, 1.0f))
        fadeOut->setStartDelay(4.0f);
    // Keeps the card transparent during the delay before the fade-in begins.
    m_titleCard->setAlpha(0);
}
