/*
 * Shows a titled box of options and reports the one picked, either as a list of rows or, for
 * notices, as an animated panel with up-front buttons. A press first records an index and starts
 * the outro; the result goes out to the event and then the callback when the box closes, unless a
 * notice is set to stay open. Both kinds share m_options, whose positions match the rows or
 * buttons, and m_chosenIndex. The action map call made while constructing is paired with one on
 * closing or deletion. Layouts are built inside the constructors, so options and texts must be
 * stored before that.
 */
#include "gui/DialogBox.h"

#include "gui/GUIElementTypes.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIHighlightButton.h"
#include "gui/GUIMenuList.h"
#include "gui/GUIPalette.h"
#include "gui/GUITweenCallbacks.h"
#include "gui/ScreenManager.h"
#include "input/EventKeyCode.h"
#include "input/InputActionMap.h"
#include "input/InputManager.h"
#include "input/devices/MouseDevice.h"

#include "animators/Easing.h"

#include <IGUIEnvironment.h>
#include <IVideoDriver.h>

#include <algorithm>

using irr::s32;
using irr::core::position2di;
using irr::core::recti;

namespace {

using namespace palette;

// Null until the input manager exists and is initialised, so each caller has to test the result.
InputActionMap* playerActions()
{
    InputManager* input = InputManager::getInstance();
    return input && input->isInitialised() ? input->getActionMap(0, 0) : nullptr;
}

} // namespace

DialogBox::DialogBox(GUIScreen* parent, irr::gui::IGUIEnvironment* environment, const wchar_t* title,
                     const std::vector<DialogBoxOption>& options, DialogBoxMode mode, bool side)
    : GUIMenuScreen(parent, environment, false, side, 600), m_title(title ? title : L""), m_options(options),
      m_mode(mode)
{
    setName("DialogBox");
    setLetsGameRun(parent ? parent->getLetsGameRun() : false);
    // The stamped position is part of what markOptionUsed compares later, so it overwrites
    // whatever index the caller had put in.
    for (size_t i = 0; i < m_options.size(); ++i)
        m_options[i].index = static_cast<s32>(i);
    // Notice and Inventory modes build nothing at this point. For a notice, the derived
    // constructor calls buildNoticeLayout once its body text is stored, which has not happened yet
    // while this constructor runs.
    if (mode == DialogBoxMode::Plain || mode == DialogBoxMode::Choice) {
        startIntro(m_introDuration);
        createDialogLayout();
    }
    if (mode == DialogBoxMode::Choice || mode == DialogBoxMode::Inventory) {
        if (InputActionMap* actions = playerActions()) {
            // Clearing m_inputUnblocked records that the opposite call is still owed;
            // liftActionBlock makes it and sets the flag again.
            actions->setGameplayActionsBlocked(false);
            m_inputUnblocked = false;
        }
    }
}

// Covers a box that is deleted without onClosed having run; after onClosed the flag turns this
// into a no-op.
DialogBox::~DialogBox() { liftActionBlock(); }

void DialogBox::liftActionBlock()
{
    // Raised once in the constructor, so lifted once, whichever of close and delete is first.
    if (m_inputUnblocked)
        return;
    // The flag is set before the map is looked up, so the debt counts as settled even if the input
    // manager is already gone.
    m_inputUnblocked = true;
    if (InputActionMap* actions = playerActions())
        actions->setGameplayActionsBlocked(true);
}

// The order matters: font, width and list position are set before buildOptions creates the rows,
// and the title and focus steps after it need those rows to exist.
void DialogBox::createDialogLayout()
{
    createLayout(0);
    const bool choice = m_mode == DialogBoxMode::Choice;
    if (choice) {
        // The answers stand centred under the line they answer, as wide as the widest one.
        setOptionFont(getNamedFont("Subtitle"));
        s32 widest = 0;
        {
            // A throwaway text element measures the answers with the font the rows will use. Its
            // box is made huge so that its own width does not limit the measurement.
            auto* measure =
                new GUIFreeTypeText(L"", false, Environment, this, -1, recti(0, 0, scaled(10000), scaled(10000)));
            if (m_optionFont)
                measure->setOverrideFont(m_optionFont);
            for (const DialogBoxOption& option : m_options) {
                measure->setText(choiceText(option.text).c_str());
                widest = std::max(widest, measure->getTextWidth());
            }
            // remove() takes the element off this box and releases the parent's reference; drop()
            // releases the one from new. Both are needed to free it.
            measure->remove();
            measure->drop();
        }
        // The widest answer plus 80 units of room. With a scale of 1, a widest text of 300 gives
        // 380, and on a 1280 wide reference the list starts at (1280 - 380) / 2 = 450.
        const s32 width = std::max(scaled(80) + widest, 0);
        setLayoutMode(1);
        const s32 y = getReferenceHeight() / 2 + scaled(155);
        setListY(y);
        setListOrigin((getReferenceWidth() - width) / 2, y);
        setOptionWidth(width);
        setOptionSpacing(scaled(10));
    }
    setTitleWithFont(m_title.c_str(), getNamedFont("Objective"));
    buildOptions();
    if (choice)
        finishChoiceLayout();
    selectInitialFocus(nullptr);
    if (choice)
        focusFirstUnused();
    updateAbsolutePosition();
}

// Drops line breaks and tabs so an answer stays on one line. Nothing is put in their place, so
// "a\nb" becomes "ab". Measuring and row creation both go through here, which keeps the measured
// width true to what is shown.
irr::core::stringw DialogBox::choiceText(const irr::core::stringw& text)
{
    irr::core::stringw shown;
    for (irr::u32 i = 0; i < text.size(); ++i)
        if (text[i] != L'\n' && text[i] != L'\r' && text[i] != L'\t')
            shown.append(text[i]);
    return shown;
}

void DialogBox::buildOptions()
{
    bringListsToFront();
    const bool choice = m_mode == DialogBoxMode::Choice;
    if (!choice)
        setOptionFont(getNamedFont("Objective"));
    ScreenManager* manager = ScreenManager::getInstance();
    // Without a screen manager the UI counts as visible, so the sounds stay on.
    const bool uiVisible = !manager || manager->isUIVisible();
    InputActionMap* actions = playerActions();
    // Digits are drawn only when the player is on keyboard and mouse at the time the rows are
    // built.
    const bool numbered = choice && actions && actions->isUsingKeyboardMouse();
    if (choice) {
        m_chooseSound = uiVisible ? 43 : 0;
        if (uiVisible)
            GUIButton::playUISound(40);
    }
    for (size_t i = 0; i < m_options.size(); ++i) {
        const DialogBoxOption& option = m_options[i];
        // The string made by choiceText lives until the end of this statement, so its pointer is
        // good for this call only and must not be kept in a variable.
        GUIMenuButton* button = addOption(choice ? choiceText(option.text).c_str() : option.text.c_str(), this,
                                          &DialogBox::onOptionPressed);
        if (!button)
            continue;
        // A used option is only painted grey; it is not disabled and can still be picked.
        if (option.used)
            button->setColor(irr::video::SColor(0xFF808080));
        if (!choice)
            continue;
        button->setClickSound(uiVisible ? 41 : 0);
        button->setSelectSound(uiVisible ? 42 : 0);
        // Nine is the limit because update reads the single keys '1' to '9'; later rows get no
        // number.
        if (numbered && i < 9) {
            // The digit key that picks the answer, in a square at the row's left.
            const s32 side = button->getRelativePosition().getHeight() + scaled(8);
            // Places the square mostly outside the row. For a row 40 high at a scale of 1, side is
            // 48, so it spans x from -36 to 12 and y from -5 to 43. That is why clipping is turned
            // off below.
            const recti square = recti(0, 0, side, side) + position2di(scaled(12) - side, -scaled(5));
            auto* number = new GUIFreeTypeText(irr::core::stringw(static_cast<s32>(i + 1)).c_str(), false, Environment,
                                               button, -1, square);
            if (irr::gui::IGUIFont* font = getNamedFont("Subtitle"))
                number->setOverrideFont(font);
            number->setName("OptionNumber");
            number->setNotClipped(true);
            number->setPointerInteractive(false);
            number->setTextAlignment(irr::gui::EGUIA_CENTER, irr::gui::EGUIA_CENTER);
            number->setColor(irr::video::SColor(0xFFFFFFFF));
            number->setOutlineThickness(scaled(2));
            number->setOutlineColour(irr::video::SColor(kLightBlue));
            number->setTextShadowColour(irr::video::SColor(kDarkBlue));
            number->setShadowOffset(0, scaled(4));
            // The button took its own reference as parent, so the number lives on with it.
            number->drop();
        }
    }
}

// With four rows the preset index is 3. A click outside the answers leaves it alone, while picking
// a row replaces it, so closing by either way delivers a real option.
void DialogBox::finishChoiceLayout()
{
    // Backing out of a conversation answers with its last line.
    if (m_backEnabled && getOptionElementCount() > 0)
        m_chosenIndex = getOptionElementCount() - 1;
    // Replaces the value the constructor took from the parent: a conversation lets the game run
    // whatever screen opened it.
    setLetsGameRun(true);
    setAlwaysDraw(true);
    setIntroDuration(0.0f);
    setOutroDuration(0.0f);
    if (m_optionList)
        m_optionList->setSlideIn(1.0f);
    if (!m_titleText)
        return;
    // The title shows the line being answered, in quotes, just above the answers.
    irr::core::stringw line;
    // The first option with a detail text supplies the line. If none has one, the title becomes
    // empty, replacing m_title on the screen.
    for (const DialogBoxOption& option : m_options)
        if (!option.detailText.empty()) {
            line = irr::core::stringw(L"\"") + option.detailText + L"\"";
            break;
        }
    m_titleText->setWordWrap(true);
    m_titleText->setBalancedWrap(true);
    m_titleText->setOutlineColour(irr::video::SColor(0xFF3C3C3C));
    // Aligned to the bottom edge, so a longer line grows upwards, away from the answers.
    m_titleText->setTextAlignment(irr::gui::EGUIA_CENTER, irr::gui::EGUIA_LOWERRIGHT);
    m_titleText->setText(line.c_str());
    const s32 width = scaled(800);
    const s32 x = (getReferenceWidth() - width) / 2;
    // Anchors the title to the first row, or to mid-screen when there are no rows. With row 0 at
    // 555 and a scale of 1, the text ends at 545.
    const s32 firstTop =
        m_optionList && m_optionList->getRowCount() > 0 ? m_optionList->getRowPosition(0).Y : getReferenceHeight() / 2;
    const s32 bottom = firstTop - scaled(10);
    m_titleText->setRelativePosition(recti(x, bottom - 200, x + width, bottom));
}

void DialogBox::focusFirstUnused()
{
    // With a back option present, the initial focus is left as it is.
    if (std::any_of(m_options.begin(), m_options.end(), [](const DialogBoxOption& o) { return o.isBackOption; }))
        return;
    // The search ends at the first unused option. If that is row 0 the focus is not touched; with
    // rows 0 and 1 used, it moves to row 2; with all used, nothing happens.
    for (size_t i = 0; i < m_options.size(); ++i)
        if (!m_options[i].used) {
            if (irr::gui::IGUIElement* row = getOptionElement(static_cast<s32>(i)); row && i > 0) {
                setFocusedElement(row);
                placePointerOnFocus();
            }
            return;
        }
}

void DialogBox::placePointerOnFocus()
{
    InputManager* input = InputManager::getInstance();
    MouseDevice* mouse = input ? input->getMouse() : nullptr;
    if (!mouse)
        return;
    // Where the row lies on the screen: its place inside the list would miss it.
    irr::gui::IGUIElement* focused = getFocusedElement();
    const recti area = focused ? focused->getAbsolutePosition() : AbsoluteRect;
    // Aims near the row's right end, slightly below its middle, so the text stays readable. A row
    // spanning x 100 to 500 and y 200 to 240 gives (480, 230) at a scale of 1. Without a focused
    // element the box's centre is used.
    const position2di at =
        focused ? position2di(area.LowerRightCorner.X - scaled(20), area.getCenter().Y + scaled(10)) : area.getCenter();
    mouse->setCursorPosition(at);
    if (mouse->isMouseInUse())
        mouse->restoreCursorPosition();
}

irr::gui::IGUIElement* DialogBox::getOptionElement(s32 index) const
{
    return m_optionList ? m_optionList->getRow(index) : nullptr;
}

s32 DialogBox::getOptionElementCount() const { return m_optionList ? m_optionList->getRowCount() : 0; }

// Only records the pick and starts the outro; close() delivers it. A null element, or one that is
// not a row, keeps the index already set. Interaction is switched off so that no second pick
// arrives during the outro.
void DialogBox::chooseOption(irr::gui::IGUIElement* element)
{
    if (element)
        for (s32 i = 0; i < getOptionElementCount(); ++i)
            if (getOptionElement(i) == element)
                m_chosenIndex = i;
    setInteractive(false);
    startOutro(m_outroDuration);
    GUIButton::playUISound(m_chooseSound);
}

void DialogBox::deliverResult()
{
    // Stands in when the index is outside the options, for instance -1 for no pick, so handlers
    // get a default option and never a null pointer.
    const DialogBoxOption fallback;
    const DialogBoxOption* result = m_chosenIndex >= 0 && static_cast<size_t>(m_chosenIndex) < m_options.size()
                                        ? &m_options[static_cast<size_t>(m_chosenIndex)]
                                        : &fallback;
    // A handler may drop the last reference to us (it pops a screen): hold on until done.
    grab();
    // The pointer refers to m_options or to the local fallback, so a handler must not keep it.
    // Appending options from a handler can move the vector's storage and leave the pointer
    // dangling.
    optionChosenEvent.fire(result, this);
    if (optionChosenCallback)
        optionChosenCallback(result, this);
    drop();
}

void DialogBox::close()
{
    // The result goes out before the base class closes the screen, so handlers still find the box
    // in its open state.
    deliverResult();
    GUIMenuScreen::close();
}

void DialogBox::onClosed()
{
    // Done on closing and not left to the destructor, since references held elsewhere can keep a
    // closed box alive.
    liftActionBlock();
    GUIMenuScreen::onClosed();
}

void DialogBox::update()
{
    GUIMenuScreen::update();
    if (!isShown())
        return;
    InputManager* input = InputManager::getInstance();
    if (input && isActiveScreen() && m_optionList) {
        // The digit keys '1' to '9' reach the first nine rows only.
        const s32 rows = std::min(m_optionList->getRowCount(), 9);
        // Key code 0x31 is '1', so '3' (0x33) reaches row 2. The return after the click stops one
        // update from pressing two rows, and from touching the list after the click has changed
        // it.
        for (s32 i = 0; i < rows; ++i)
            if (input->wasKeyPressed(static_cast<irr::u32>(0x31 + i)))
                if (auto* row = dynamic_cast<GUIButton*>(m_optionList->getRow(i))) {
                    setFocusedElement(row);
                    row->click();
                    return;
                }
    }
    // A back press clicks the enabled back option. When the only option left is a back option, it
    // is clicked without any key press, as soon as the box is shown and its button is enabled.
    const bool backPressed = input && input->isMenuNavigationPressed(MenuBack);
    for (s32 i = 0; i < static_cast<s32>(m_options.size()) && i < getOptionElementCount(); ++i) {
        if (!m_options[static_cast<size_t>(i)].isBackOption || !(backPressed || m_options.size() == 1))
            continue;
        if (auto* button = dynamic_cast<GUIButton*>(getOptionElement(i)); button && button->isEnabled()) {
            setFocusedElement(button);
            button->click();
            return;
        }
    }
}

bool DialogBox::OnEvent(const irr::SEvent& event)
{
    if (m_mode == DialogBoxMode::Choice && m_backEnabled && event.EventType == irr::EET_MOUSE_INPUT_EVENT
        && event.MouseInput.Event == irr::EMIE_LMOUSE_PRESSED_DOWN && getOptionElementCount() > 0) {
        recti bounds = getOptionElement(0)->getAbsolutePosition();
        // Grows the area to cover the gaps between rows too: rows at y 100 to 140 and 150 to 190
        // give 100 to 190. The comma joins both calls into one statement, so both belong to the
        // unbraced loop.
        for (s32 i = 1; i < getOptionElementCount(); ++i)
            bounds.addInternalPoint(getOptionElement(i)->getAbsolutePosition().UpperLeftCorner),
                bounds.addInternalPoint(getOptionElement(i)->getAbsolutePosition().LowerRightCorner);
        // The margin keeps a near miss around the answers from ending the conversation.
        const s32 margin = scaled(kOutsideClickMargin);
        bounds.UpperLeftCorner -= position2di(margin, margin);
        bounds.LowerRightCorner += position2di(margin, margin);
        if (!bounds.isPointInside(position2di(event.MouseInput.X, event.MouseInput.Y))) {
            // Null keeps the index preset by finishChoiceLayout, so the click answers with the
            // last row.
            chooseOption(nullptr);
            return true;
        }
    }
    // A back this box ignores goes to the screen under it, which may still act on it (the pause
    // menu resumes). Found on the stack, which holds it: the opener may be gone already.
    if (!m_backEnabled && event.EventType == irr::EET_KEY_INPUT_EVENT && event.KeyInput.PressedDown
        && eventKeyCode(event.KeyInput) == m_backCode && isShown() && isActiveScreen())
        if (ScreenManager* manager = ScreenManager::getInstance()) {
            const std::vector<GUIScreen*>& stack = manager->getStack(getUILayer());
            auto it = std::find(stack.begin(), stack.end(), this);
            // The entry after this box in the stack receives the key, and its answer is returned.
            // If the box is last or not on the stack, the key is reported as unhandled and the
            // base class does not see it either.
            if (it != stack.end() && ++it != stack.end())
                return (*it)->OnEvent(event);
            return false;
        }
    return GUIMenuScreen::OnEvent(event);
}

void DialogBox::appendOptions(const std::vector<DialogBoxOption>& options)
{
    // Appended options keep the index the caller gave them; only the constructor numbers by
    // position. The argument must not be this box's own m_options, as a vector cannot insert a
    // range of itself.
    m_options.insert(m_options.end(), options.begin(), options.end());
    onLanguageChanged();
}

// Both target and key must match; options already used count as well.
bool DialogBox::hasOptionFor(s32 targetId, const std::string& key) const
{
    return std::any_of(m_options.begin(), m_options.end(),
                       [&](const DialogBoxOption& option) { return option.targetId == targetId && option.key == key; });
}

// Index, target and key must all match. A match without a button is passed over and the search
// goes on; the first one with a button ends it. Marking it a second time neither repaints nor
// moves the focus.
void DialogBox::markOptionUsed(const std::string& key, s32 targetId, s32 optionIndex)
{
    for (size_t i = 0; i < m_options.size(); ++i) {
        DialogBoxOption& option = m_options[i];
        if (option.index != optionIndex || option.targetId != targetId || option.key != key)
            continue;
        auto* button = dynamic_cast<GUIButton*>(getOptionElement(static_cast<s32>(i)));
        if (!button)
            continue;
        if (!option.used) {
            option.used = true;
            button->setColor(irr::video::SColor(0xFF808080));
            if (m_mode == DialogBoxMode::Choice)
                focusFirstUnused();
        }
        return;
    }
}

// ---- notices ----

NoticeDialogBox::NoticeDialogBox(GUIScreen* parent, irr::gui::IGUIEnvironment* environment, const wchar_t* title,
                                 const wchar_t* body, const std::vector<DialogBoxOption>& options, DialogBoxMode mode)
    : DialogBox(parent, environment, title, options, mode, false), m_body(body ? body : L"")
{
    setLayoutMode(1);
    // With back disabled, OnEvent hands the back key to the neighbouring screen on the stack.
    m_backEnabled = false;
    // Black at alpha 128 of 255; draw() uses this as the backdrop and scales it with the
    // transition.
    setColor(irr::video::SColor(0x80000000));
    setIntroDuration(0.85f);
    setOutroDuration(0.3f);
    startIntro(0.85f);
    if (mode == DialogBoxMode::Notice)
        buildNoticeLayout();
}

namespace {

GUIFreeTypeText* makeText(const GUIScreen* screen, irr::gui::IGUIEnvironment* environment,
                          irr::gui::IGUIElement* parent, const wchar_t* text, const recti& rect, const char* fontName,
                          const char* name)
{
    auto* label = new GUIFreeTypeText(text, false, environment, parent, -1, rect);
    if (irr::gui::IGUIFont* font = screen->getNamedFont(fontName))
        label->setOverrideFont(font);
    label->setName(name);
    label->setNotClipped(true);
    // The parent holds the remaining reference, so it must not be null, and the returned pointer
    // is borrowed: it is valid only while the parent keeps the label.
    label->drop();
    return label;
}

GUIImage* makeImage(irr::gui::IGUIEnvironment* environment, irr::gui::IGUIElement* parent, const recti& rect,
                    const char* texture, const char* name)
{
    auto* image = new GUIImage(environment, parent, -1, rect);
    // A null path leaves the image without a picture, as for the holder that only groups other
    // elements.
    if (texture)
        image->setTexturePath(texture);
    image->setScaleImage(true);
    image->setName(name);
    image->drop();
    return image;
}

// A tween whose first step, with applyNow, is taken at once, so its element starts from there.
GUITween* startTween(const char* name, GUIImage* owner, const GUITween::StepCallback& step, float duration,
                     float delay = 0.0f, bool applyNow = false)
{
    GUITween* tween = GUITween::create(name, owner, step, duration);
    if (tween) {
        tween->setStartDelay(delay);
        if (applyNow && step)
            step(tween);
    }
    return tween;
}

void noticeTextFadeIn(GUITween* tween)
{
    if (auto* text = dynamic_cast<GUIFreeTypeText*>(tween->getOwner()))
        text->setTextAlpha(
            static_cast<irr::u32>(std::clamp(tweenEaseInOutQuad(tweenProgress(tween)), 0.0f, 1.0f) * 255));
}

// From half its size, centred, out to its full size with a little overshoot.
void noticeGrowBack(GUITween* tween)
{
    if (irr::gui::IGUIElement* owner = tween->getOwner()) {
        const recti& start = tween->getStartRect();
        const position2di c = start.getCenter();
        // A quarter of the size to each side of the centre makes half the size: 800 wide gives 200
        // each way, so 400.
        const s32 hw = start.getWidth() / 4;
        const s32 hh = start.getHeight() / 4;
        const recti half(c.X - hw, c.Y - hh, c.X + hw, c.Y + hh);
        // Blends from the recorded start rectangle and not the current one, so steps do not add
        // up. The easing passes 1 for a while, which makes the panel briefly larger than its final
        // size.
        owner->setRelativePosition(tweenBlendRect(half, start, tweenEaseOutBack(tweenProgress(tween))));
    }
}

// The entries grow in hidden and disabled, and take presses only once they are whole.
void noticeOptionGrow(GUITween* tween)
{
    auto* button = dynamic_cast<GUIButton*>(tween->getOwner());
    if (!button)
        return;
    const float t = tweenProgress(tween);
    const recti& start = tween->getStartRect();
    button->setRelativePosition(tweenBlendRect(tweenCentrePoint(start), start, tweenEaseOutBack(t)));
    // Invisible until t reaches 0.3 and opaque from 0.8 on, since (0.8 - 0.3) * 2 = 1. The button
    // is therefore fully visible before it can be pressed.
    button->setTreeAlpha(static_cast<s32>(std::clamp((t - 0.3f) * 2.0f, 0.0f, 1.0f) * 255.0f));
    button->setEnabled(t >= 1.0f);
}

void noticeOptionFadeOut(GUITween* tween)
{
    if (auto* button = dynamic_cast<GUIImage*>(tween->getOwner()))
        button->setTreeAlpha(static_cast<s32>(tweenEaseInOutQuad(1.0f - tweenProgress(tween)) * 255.0f));
}

} // namespace

// The holder carries the panel, the title and the buttons side by side, so the panel's growing
// does not move the other two; the body text and alert sit in the panel. The opening animation
// starts last because it works from the finished positions.
void NoticeDialogBox::buildNoticeLayout()
{
    const s32 w = scaled(800);
    const s32 h = scaled(250);
    m_holder = makeImage(Environment, this, recti(0, 0, w, h), nullptr, "DialogBoxHolder");
    m_holder->setNotClipped(true);
    m_holder->setSubElement(true);
    alignElement(m_holder, 2, 2, 0, 0);

    m_panel = makeImage(Environment, m_holder, recti(0, 0, w, h), kPanelTexture, "DialogBoxBg");
    m_panel->setNineSlice({0.2f, 0.4f}, 0);

    m_bodyText = makeText(this, Environment, m_panel, m_body.c_str(),
                          recti(scaled(25), scaled(20), w - scaled(25), h - scaled(100)), "MenuMedium", "Body");
    GUIFreeTypeText* body = m_bodyText;
    // Centred in the panel, below the title that stands over the panel's top edge.
    alignElement(body, 2, 2, 0, 0);
    // Has to follow alignElement, which sets the position this shift starts from.
    body->moveY(-scaled(15));
    body->setWordWrap(true);
    body->setBalancedWrap(true);
    body->setLineSpacing(0.85f);
    body->setFitWidth(0.9f, 0);
    body->setShadowOffset(0, 0);
    body->setTextAlignment(irr::gui::EGUIA_CENTER, irr::gui::EGUIA_CENTER);
    body->setColor(irr::video::SColor(kDarkBlue));

    if (!m_title.empty()) {
        GUIImage* titleBacking =
            makeImage(Environment, m_holder, recti(0, 0, scaled(450), scaled(70)), kTitleBackingTexture, "TitleBG");
        // Centres the title and lays it half over the panel's top edge: (800 - 450) / 2 = 175, and
        // 35 is half its height of 70.
        titleBacking->moveBy(position2di(scaled(175), -scaled(35)));
        titleBacking->setNineSlice({0.4f, 0.4f}, 0);
        titleBacking->setColor(irr::video::SColor(kBlue));
        m_titleBG = titleBacking;
        GUIFreeTypeText* title = makeText(this, Environment, titleBacking, m_title.c_str(),
                                          recti(0, 0, scaled(450), scaled(70)), "CharacterMedium", "Title");
        title->setTextAlignment(irr::gui::EGUIA_CENTER, irr::gui::EGUIA_CENTER);
        title->setBalancedWrap(true);
        title->setFitWidth(0.9f, 0);
        title->setColor(irr::video::SColor(0xFFFFFFFF));
        title->setOutlineThickness(scaled(3));
        title->setOutlineColour(irr::video::SColor(kLightBlue));
        title->setTextShadowColour(irr::video::SColor(kDarkBlue));
        title->setShadowOffset(0, scaled(4));
        m_titleLabel = title;
    }

    // Starts as an empty rectangle: only its centre matters, and alertSize grows the icon around
    // it.
    m_alert = makeImage(Environment, m_panel, recti(scaled(20), scaled(20), scaled(20), scaled(20)), kAlertTexture,
                        "AlertIcon");
    m_alert->setNotClipped(true);

    const s32 count = static_cast<s32>(m_options.size());
    GUIButton* focus = nullptr;
    for (s32 i = 0; i < count; ++i) {
        const DialogBoxOption& option = m_options[static_cast<size_t>(i)];
        // Two buttons span 150 to 400 and 420 to 670, leaving a gap of 20. Their bottom edge at
        // 270 hangs 20 below the 250 high panel.
        const s32 x = count == 1 ? scaled(280) : scaled(150 + 270 * i);
        // The loop index is also the element id, which onButtonPressed reads back as the option's
        // index.
        auto* button = new GUIHighlightButton(this, option.text.c_str(), getNamedFont("MenuMedium"), Environment,
                                              m_holder, i, recti(x, scaled(200), x + scaled(250), scaled(270)));
        button->setTextAlignment(irr::gui::EGUIA_CENTER, irr::gui::EGUIA_CENTER);
        button->setFitHighlightToText(false);
        button->setTexturePath(kButtonTexture);
        button->setSpriteSheet(false);
        button->setNineSlice({0.4f, 0.4f}, 0);
        button->setColor(irr::video::SColor(kGrey4));
        if (GUIButton* highlight = button->getHighlight()) {
            highlight->setRelativePosition(recti(0, 0, scaled(250), scaled(70)));
            irr::video::ITexture* picture = loadTexture(kButtonHighlightTexture);
            for (s32 state : {1, 2}) {
                if (picture)
                    highlight->setStateImage(state, picture);
                // A colour value of 0 means the option sets none, and the highlight keeps its own.
                if (option.highlightColor.color != 0)
                    highlight->getStateStyle(state).color = option.highlightColor;
            }
            highlight->setNineSlice({0.4f, 0.4f}, 0);
        }
        button->clickedEvent.addHandler(this, &NoticeDialogBox::onButtonPressed);
        // These are plain pointers; after the drop below, the holder's reference is what keeps the
        // button alive.
        m_buttons.push_back(button);
        // The first button is the default, and an option with focusFirst takes over. If several
        // have it, the last one wins.
        if (option.focusFirst || !focus)
            focus = option.focusFirst ? button : (focus ? focus : button);
        button->drop();
    }
    // A second loop, because a right neighbour exists only once all buttons are made. The row does
    // not wrap: the first button gets no left neighbour and the last no right one.
    for (s32 i = 0; i < count; ++i) {
        if (i > 0)
            m_buttons[static_cast<size_t>(i)]->setNeighbour(MenuLeft, m_buttons[static_cast<size_t>(i - 1)]);
        if (i + 1 < count)
            m_buttons[static_cast<size_t>(i)]->setNeighbour(MenuRight, m_buttons[static_cast<size_t>(i + 1)]);
    }
    if (focus)
        setFocusedElement(focus);
    startOpenAnimation();
}

void NoticeDialogBox::startOpenAnimation()
{
    startTween("onAnimTitle", m_bodyText, &noticeTextFadeIn, 0.3f, 0.0f, true);
    startTween("onAnim", m_panel, &noticeGrowBack, 0.3f, 0.0f, true);
    if (m_titleBG)
        startTween("onFadeIn", m_titleBG, &fadeInTreeTween, 0.25f, 0.0f, true);
    // Stored before the tween starts, as both the opening and the closing step size the icon
    // around this point.
    m_alertCentre = m_alert->getRelativePosition().getCenter();
    startTween(
        "onAnimAlert", m_alert, [this](GUITween* tween) { alertSize(tween, true); }, 0.5f, 0.15f);
    // Each button starts 0.15 s after the one before: the first runs from 0.3 to 0.8 s, the second
    // from 0.45 to 0.95 s. Applying the first step now keeps them hidden and disabled during the
    // delay.
    for (size_t i = 0; i < m_buttons.size(); ++i)
        startTween("onOptionAnim", m_buttons[i], &noticeOptionGrow, 0.5f, 0.3f + 0.15f * static_cast<float>(i), true);
}

void NoticeDialogBox::startCloseAnimation(s32 chosen)
{
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        GUIHighlightButton* button = m_buttons[i];
        button->setEnabled(false);
        // An entry still growing in stops where it is.
        button->removeAnimatorsNamed("onOptionAnim");
        // The chosen button shrinks while it fades; the others only fade.
        if (static_cast<s32>(i) == chosen)
            startTween("onScaleOptionBase", button, &backShrinkTween, 0.15f);
        startTween("onFadeButton", button, &noticeOptionFadeOut, 0.15f);
    }
    // The two title entries are null for a notice without a title, hence the test. The entry fades
    // are removed first so that they do not work against the fade out.
    for (GUIImage* element :
         {m_panel, m_alert, static_cast<GUIImage*>(m_titleLabel), m_titleBG, static_cast<GUIImage*>(m_bodyText)})
        if (element) {
            element->removeAnimatorsNamed("onAnimTitle");
            element->removeAnimatorsNamed("onFadeIn");
            startTween("onElementFadeOut", element, &fadeOutColorTween, 0.15f);
        }
    if (m_alert)
        startTween(
            "onAnimAlert", m_alert, [this](GUITween* tween) { alertSize(tween, false); }, 0.15f);
}

void NoticeDialogBox::alertSize(GUITween* tween, bool opening) const
{
    irr::gui::IGUIElement* alert = tween->getOwner();
    if (!alert)
        return;
    const float t = tweenProgress(tween);
    // Opening springs out to the full size; closing runs the easing backwards. Halfway through
    // closing, eased is 0.5, so half is 20 at a scale of 1 and the icon is 40 across instead of
    // 80.
    const float eased = opening ? elasticOut(t, 0.0f, 0.0f) : tweenEaseInOutQuad(1.0f - t);
    const s32 half = static_cast<s32>(static_cast<float>(scaled(40)) * eased);
    alert->setRelativePosition(
        recti(m_alertCentre.X - half, m_alertCentre.Y - half, m_alertCentre.X + half, m_alertCentre.Y + half));
}

void NoticeDialogBox::draw()
{
    if (!isVisible())
        return;
    // The half-transparent backdrop over whatever lies below, faded with the transition.
    irr::video::SColor backdrop = getColor();
    // Alpha 128 at a transition of 0.5 gives 64. The clamp keeps the result within the backdrop's
    // own alpha.
    backdrop.setAlpha(
        static_cast<irr::u32>(static_cast<float>(backdrop.getAlpha()) * std::clamp(getTransitionAlpha(), 0.0f, 1.0f)));
    if (backdrop.getAlpha() > 0)
        Environment->getVideoDriver()->draw2DRectangle(backdrop, AbsoluteRect, &AbsoluteClippingRect);
    // Drawn after the backdrop, so the panel and buttons lie on top of it.
    GUIMenuScreen::draw();
}

// A notice's entries are its buttons, not list rows; an index out of range gives null.
irr::gui::IGUIElement* NoticeDialogBox::getOptionElement(s32 index) const
{
    return index >= 0 && index < static_cast<s32>(m_buttons.size()) ? m_buttons[static_cast<size_t>(index)] : nullptr;
}

s32 NoticeDialogBox::getOptionElementCount() const { return static_cast<s32>(m_buttons.size()); }

void NoticeDialogBox::onButtonPressed(GUIButton* button)
{
    if (button)
        chooseIndex(button->getID());
}

void NoticeDialogBox::chooseIndex(s32 index)
{
    // A box that stays open delivers on every press, straight from here, and each press replaces
    // the stored index.
    if (!m_closeOnChoice) {
        m_chosenIndex = index;
        deliverResult();
        return;
    }
    // A second press during the outro keeps the first pick.
    if (m_chosenIndex == -1)
        m_chosenIndex = index;
    // The outro, its sound and the closing animation must start only once.
    if (isClosing())
        return;
    if (m_mode == DialogBoxMode::Notice)
        startCloseAnimation(index);
    // Repeats what startCloseAnimation does for a notice, but is needed in the other modes, which
    // skip that animation.
    for (GUIHighlightButton* button : m_buttons)
        button->setEnabled(false);
    startOutro(m_outroDuration);
    GUIButton::playUISound(m_chooseSound);
}
