#include "gui/DialogBox.h"

#include "gui/GUIElementTypes.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIHighlightButton.h"
#include "gui/GUIMenuList.h"
#include "gui/ScreenManager.h"
#include "input/InputActionMap.h"
#include "input/InputManager.h"

#include <IGUIEnvironment.h>
#include <IVideoDriver.h>

#include <algorithm>

using irr::s32;
using irr::core::position2di;
using irr::core::recti;

namespace {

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
    for (size_t i = 0; i < m_options.size(); ++i)
        m_options[i].index = static_cast<s32>(i);
    if (mode == DialogBoxMode::Plain || mode == DialogBoxMode::Choice) {
        startIntro(m_introDuration);
        createDialogLayout();
    }
    if (mode == DialogBoxMode::Choice || mode == DialogBoxMode::Inventory) {
        if (InputActionMap* actions = playerActions()) {
            actions->setGameplayActionsBlocked(false);
            m_inputUnblocked = false;
        }
    }
}

DialogBox::~DialogBox() { liftActionBlock(); }

void DialogBox::liftActionBlock()
{
    // Raised once in the constructor, so lifted once, whichever of close and delete is first.
    if (m_inputUnblocked)
        return;
    m_inputUnblocked = true;
    if (InputActionMap* actions = playerActions())
        actions->setGameplayActionsBlocked(true);
}

void DialogBox::createDialogLayout()
{
    createLayout(0);
    if (!m_title.empty())
        setTitle(m_title.c_str());
    for (const DialogBoxOption& option : m_options)
        if (GUIMenuButton* button = addOption(option.text.c_str(), this, &DialogBox::onOptionPressed);
            button && option.used)
            button->setColor(irr::video::SColor(0xFF808080));
    // Backing out of a conversation answers with its last line.
    if (m_mode == DialogBoxMode::Choice && m_backEnabled && getOptionElementCount() > 0)
        m_chosenIndex = getOptionElementCount() - 1;
    selectInitialFocus(nullptr);
}

irr::gui::IGUIElement* DialogBox::getOptionElement(s32 index) const
{
    return m_optionList ? m_optionList->getRow(index) : nullptr;
}

s32 DialogBox::getOptionElementCount() const { return m_optionList ? m_optionList->getRowCount() : 0; }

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
    const DialogBoxOption fallback;
    const DialogBoxOption* result = m_chosenIndex >= 0 && static_cast<size_t>(m_chosenIndex) < m_options.size()
                                        ? &m_options[static_cast<size_t>(m_chosenIndex)]
                                        : &fallback;
    // A handler may drop the last reference to us (it pops a screen): hold on until done.
    grab();
    optionChosenEvent.fire(result, this);
    if (optionChosenCallback)
        optionChosenCallback(result, this);
    drop();
}

void DialogBox::close()
{
    deliverResult();
    GUIMenuScreen::close();
}

void DialogBox::onClosed()
{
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
        for (s32 i = 0; i < rows; ++i)
            if (input->wasKeyPressed(static_cast<irr::u32>(0x31 + i)))
                if (auto* row = dynamic_cast<GUIButton*>(m_optionList->getRow(i))) {
                    setFocusedElement(row);
                    row->click();
                    return;
                }
    }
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
        for (s32 i = 1; i < getOptionElementCount(); ++i)
            bounds.addInternalPoint(getOptionElement(i)->getAbsolutePosition().UpperLeftCorner),
                bounds.addInternalPoint(getOptionElement(i)->getAbsolutePosition().LowerRightCorner);
        const s32 margin = scaled(kOutsideClickMargin);
        bounds.UpperLeftCorner -= position2di(margin, margin);
        bounds.LowerRightCorner += position2di(margin, margin);
        if (!bounds.isPointInside(position2di(event.MouseInput.X, event.MouseInput.Y))) {
            chooseOption(nullptr);
            return true;
        }
    }
    return GUIMenuScreen::OnEvent(event);
}

void DialogBox::appendOptions(const std::vector<DialogBoxOption>& options)
{
    m_options.insert(m_options.end(), options.begin(), options.end());
    onLanguageChanged();
}

bool DialogBox::hasOptionFor(s32 targetId, const std::string& key) const
{
    return std::any_of(m_options.begin(), m_options.end(),
                       [&](const DialogBoxOption& option) { return option.targetId == targetId && option.key == key; });
}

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
    m_backEnabled = false;
    setColor(irr::video::SColor(0x80000000));
    setIntroDuration(0.85f);
    setOutroDuration(0.3f);
    startIntro(0.85f);
    if (mode == DialogBoxMode::Notice)
        buildNoticeLayout();
}

void NoticeDialogBox::buildNoticeLayout()
{
    const s32 w = scaled(900);
    const s32 h = scaled(420);
    const s32 x = (getReferenceWidth() - w) / 2;
    const s32 y = (getReferenceHeight() - h) / 2;
    m_panel = new GUIImage(Environment, this, -1, recti(x, y, x + w, y + h));
    m_panel->setTexturePath(kPanelTexture);
    m_panel->setScaleImage(true);
    m_panel->setNineSlice({0.25f, 0.25f}, 0);
    m_panel->setSubElement(true);
    m_panel->drop();

    const s32 margin = scaled(40);
    auto* alert =
        new GUIImage(Environment, m_panel, -1, recti(margin, margin, margin + scaled(64), margin + scaled(64)));
    alert->setTexturePath(kAlertTexture);
    alert->setScaleImage(true);
    alert->setName("Alert");
    alert->drop();

    auto* title = new GUIFreeTypeText(m_title.c_str(), false, Environment, m_panel, -1,
                                      recti(margin + scaled(80), margin, w - margin, margin + scaled(64)));
    if (irr::gui::IGUIFont* font = getNamedFont("CharacterLarge"))
        title->setOverrideFont(font);
    title->setColor(irr::video::SColor(0xFF62A7CF));
    title->setTextAlignment(irr::gui::EGUIA_UPPERLEFT, irr::gui::EGUIA_CENTER);
    title->setName("Title");
    title->drop();

    auto* body = new GUIFreeTypeText(m_body.c_str(), false, Environment, m_panel, -1,
                                     recti(margin, margin + scaled(90), w - margin, h - scaled(130)));
    if (irr::gui::IGUIFont* font = getNamedFont("MenuSmall"))
        body->setOverrideFont(font);
    body->setColor(irr::video::SColor(0xFFD8F1FD));
    body->setWordWrap(true);
    body->setTextAlignment(irr::gui::EGUIA_CENTER, irr::gui::EGUIA_CENTER);
    body->setName("Body");
    body->drop();

    const s32 count = static_cast<s32>(m_options.size());
    const s32 gap = scaled(20);
    const s32 buttonWidth = count > 0 ? std::min(scaled(300), (w - 2 * margin - (count - 1) * gap) / count) : 0;
    const s32 rowWidth = count * buttonWidth + std::max(0, count - 1) * gap;
    s32 left = (w - rowWidth) / 2;
    GUIButton* focus = nullptr;
    for (s32 i = 0; i < count; ++i, left += buttonWidth + gap) {
        const DialogBoxOption& option = m_options[static_cast<size_t>(i)];
        auto* button =
            new GUIHighlightButton(this, option.text.c_str(), getNamedFont("MenuMedium"), Environment, m_panel, i,
                                   recti(left, h - scaled(110), left + buttonWidth, h - scaled(50)));
        button->setTextAlignment(irr::gui::EGUIA_CENTER, irr::gui::EGUIA_CENTER);
        if (GUIButton* highlight = button->getHighlight(); highlight && option.highlightColor.color != 0)
            highlight->setColor(option.highlightColor);
        button->clickedEvent.addHandler(this, &NoticeDialogBox::onButtonPressed);
        m_buttons.push_back(button);
        if (option.focusFirst || !focus)
            focus = option.focusFirst ? button : (focus ? focus : button);
        button->drop();
    }
    for (s32 i = 0; i < count; ++i) {
        if (i > 0)
            m_buttons[static_cast<size_t>(i)]->setNeighbour(MenuLeft, m_buttons[static_cast<size_t>(i - 1)]);
        if (i + 1 < count)
            m_buttons[static_cast<size_t>(i)]->setNeighbour(MenuRight, m_buttons[static_cast<size_t>(i + 1)]);
    }
    if (focus)
        setFocusedElement(focus);
}

void NoticeDialogBox::draw()
{
    if (!isVisible())
        return;
    // The half-transparent backdrop over whatever lies below, faded with the transition.
    irr::video::SColor backdrop = getColor();
    backdrop.setAlpha(
        static_cast<irr::u32>(static_cast<float>(backdrop.getAlpha()) * std::clamp(getTransitionAlpha(), 0.0f, 1.0f)));
    if (backdrop.getAlpha() > 0)
        Environment->getVideoDriver()->draw2DRectangle(backdrop, AbsoluteRect, &AbsoluteClippingRect);
    GUIMenuScreen::draw();
}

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
    if (!m_closeOnChoice) {
        m_chosenIndex = index;
        deliverResult();
        return;
    }
    // A second press during the outro keeps the first pick.
    if (m_chosenIndex == -1)
        m_chosenIndex = index;
    if (isClosing())
        return;
    for (GUIHighlightButton* button : m_buttons)
        button->setEnabled(false);
    startOutro(m_outroDuration);
    GUIButton::playUISound(m_chooseSound);
}
