/*
 * Lays out a menu screen: a column with a title, a list of options, a tooltip footer and a back
 * control, all placed from the m_menu*, m_option* and m_list* values. Options live in the plain
 * option list until a scroll list is made; from then on new ones go to the scroll list. A screen
 * calls createLayout first, since it makes the option list, then sets the title, adds the options,
 * creates the back control and picks the focus, as later steps read what earlier ones placed. Each
 * update slides a mode 2 screen during its intro and outro, and each draw refreshes the tooltip.
 */
#include "gui/GUIMenuScreen.h"

#include "core/language/LanguageManager.h"
#include "core/util/ScreenUtils.h"
#include "gui/GUIElementTypes.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIMenuList.h"
#include "gui/GUIScrollList.h"
#include "gui/ScreenManager.h"

#include <IGUIButton.h>
#include <IGUIEnvironment.h>

#include <algorithm>
#include <cmath>

using irr::s32;
using irr::core::position2di;
using irr::core::recti;

GUIMenuScreen::GUIMenuScreen(GUIScreen* relatedScreen, irr::gui::IGUIEnvironment* environment, bool menuFlag,
                             bool anchoredRight, s32 width)
    : GUIScreen(environment, environment->getRootGUIElement(), relatedScreen, 11, recti(0, 0, 100, 100)),
      m_anchoredRight(anchoredRight), m_menuFlag(menuFlag)
{
    Type = guiElementType(GUI_TYPE_MENU_SCREEN);
    m_optionFont = getNamedFont("MenuMedium");
    m_menuWidth = scaled(width);
    m_menuX = anchoredRight ? getReferenceWidth() - m_menuWidth : 0;
    m_optionWidth = m_menuWidth;
    m_optionHeight = scaled(51);
    m_listX = anchoredRight ? scaled(6) : scaled(6) - scaled(38);
    m_listY = scaled(615);
    m_footerHeight = scaled(38);
    // Mode 1 is the starting mode and derives m_listY from the screen height, so a screen that
    // wants another list height must call setListY after the mode is set.
    setLayoutMode(1);
}

// The bar keeps clear of the bottom by the safe area or scaled(74), whichever is larger. At scale
// 1 with a height of 1080 and a smaller safe area, it runs from 1080 - 74 - 38 = 968 to 1006, and
// promptFloor gives 962.
recti GUIMenuScreen::footerRect() const
{
    ScreenManager* manager = ScreenManager::getInstance();
    const s32 m = std::max(manager ? manager->getSafeAreaMargin().Y : 0, scaled(74));
    const s32 f = scaled(38);
    const s32 h = RelativeRect.getHeight();
    return recti(0, h - m - f, RelativeRect.getWidth(), h - m);
}

s32 GUIMenuScreen::promptFloor() const { return footerRect().UpperLeftCorner.Y - scaled(6); }

// May run again at any time: what exists is only moved, what is missing is made. The style is
// stored first because placeTitle reads it for the title backing.
void GUIMenuScreen::createLayout(s32 style)
{
    m_optionStyle = style;
    const s32 h = RelativeRect.getHeight();
    const recti footer = footerRect();
    // Made once; placed again on every layout, which follows a resize of the window.
    for (GUIImage* element : {static_cast<GUIImage*>(m_tooltipBar), static_cast<GUIImage*>(m_tooltipText)})
        if (element)
            element->setRelativePosition(footer);
    if (m_columnPanel) {
        m_columnPanel->setRelativePosition(recti(m_menuX, 0, m_menuX + m_menuWidth, h));
        // The edge panel is as wide as the column and overlaps it by 2 pixels on the outer side.
        // For a width of 500, the right-anchored edge spans 498 to 998 and the left one -498 to 2,
        // in the column's own coordinates. The same sum is used below when the panel is first
        // made.
        const s32 shift = m_anchoredRight ? m_menuWidth - 2 : 2 - m_menuWidth;
        const irr::core::list<irr::gui::IGUIElement*>& edges = m_columnPanel->getChildren();
        for (auto edge = edges.begin(); edge != edges.end(); ++edge)
            (*edge)->setRelativePosition(recti(shift, 0, shift + m_menuWidth, h));
    }
    if (!m_tooltipBar) {
        m_tooltipBar = new GUIImage(Environment, this, -1, footer);
        m_tooltipBar->setTexturePath(kFooterTexture);
        m_tooltipBar->setScaleImage(true);
        m_tooltipBar->setColor(irr::video::SColor(0xFF2986BC));
        m_tooltipBar->setSubElement(true);
        m_tooltipBar->setVisible(false);
        m_tooltipBar->drop();
    }
    if (!m_tooltipText) {
        m_tooltipText = new GUIFreeTypeText(L"", false, Environment, this, -1, footer);
        if (irr::gui::IGUIFont* font = getNamedFont("MenuSmall"))
            m_tooltipText->setOverrideFont(font);
        m_tooltipText->setWordWrap(true);
        m_tooltipText->setTextAlignment(irr::gui::EGUIA_CENTER, irr::gui::EGUIA_CENTER);
        m_tooltipText->setColor(irr::video::SColor(0xFFFFFFFF));
        m_tooltipText->setTextShadowColour(irr::video::SColor(0xFF0D4C85));
        m_tooltipText->setSubElement(true);
        m_tooltipText->setVisible(false);
        m_tooltipText->drop();
    }
    if (!m_columnPanel) {
        // Two imageless panels that mark the column (and the edge beside it) in the tree.
        m_columnPanel = new GUIImage(Environment, this, -1, recti(m_menuX, 0, m_menuX + m_menuWidth, h));
        m_columnPanel->setSubElement(true);
        m_columnPanel->setName("MenuColumn");
        m_columnPanel->setAlignment(irr::gui::EGUIA_UPPERLEFT, irr::gui::EGUIA_UPPERLEFT, irr::gui::EGUIA_LOWERRIGHT,
                                    irr::gui::EGUIA_LOWERRIGHT);
        m_columnPanel->drop();
        const s32 shift = m_anchoredRight ? m_menuWidth - 2 : 2 - m_menuWidth;
        auto* edge = new GUIImage(Environment, m_columnPanel, -1, recti(shift, 0, shift + m_menuWidth, h));
        edge->setSubElement(true);
        edge->setNotClipped(true);
        edge->setName("MenuColumnEdge");
        edge->drop();
    }
    if (!m_optionList) {
        m_optionList =
            new GUIMenuList(this, Environment, this, -1, recti(0, 0, getReferenceWidth(), getReferenceHeight()));
        m_optionList->setSubElement(true);
        m_optionList->drop();
    }
    moveOptionList();
    // Centres a block scaled(600) wide across the screen. It copies m_listY as it is now, so a
    // later setListY does not move this origin until the next createLayout.
    if (m_layoutMode == 1)
        m_listOrigin = position2di((getReferenceWidth() - scaled(600)) / 2, m_listY);
}

// Making the scroll list redirects createOptionButton, appendOption and getOption to it, so it has
// to exist before the options meant for it are added. A second call returns the existing list and
// ignores the new rectangle.
GUIScrollList* GUIMenuScreen::createScrollList(const recti& rectangle)
{
    if (!m_scrollList) {
        m_scrollList = new GUIScrollList(this, Environment, this, -1, rectangle);
        m_scrollList->setSubElement(true);
        m_scrollList->drop();
    }
    return m_scrollList;
}

// Unlike getOption and getOptionCount, which read one list, this gathers both, scroll list first,
// so an index into the result is not an option index.
std::vector<irr::gui::IGUIElement*> GUIMenuScreen::allOptions() const
{
    std::vector<irr::gui::IGUIElement*> options;
    for (s32 i = 0; m_scrollList && i < m_scrollList->getItemCount(); ++i)
        options.push_back(m_scrollList->getItem(i));
    for (s32 i = 0; m_optionList && i < m_optionList->getRowCount(); ++i)
        options.push_back(m_optionList->getRow(i));
    return options;
}

void GUIMenuScreen::moveOptionList()
{
    // The rows are placed from the layout values themselves; the list stays at the origin.
    if (m_optionList)
        m_optionList->setRelativePosition(recti(0, 0, getReferenceWidth(), getReferenceHeight()));
}

// Moves the list, the title and its backing two reference heights above the top, keeping their X
// and size. They stay visible and alive; moveOptionList brings the list back and placeTitle the
// other two.
void GUIMenuScreen::moveMenuFrameAway()
{
    const s32 away = -2 * getReferenceHeight();
    for (irr::gui::IGUIElement* element :
         {static_cast<irr::gui::IGUIElement*>(m_optionList), static_cast<irr::gui::IGUIElement*>(m_titleText),
          static_cast<irr::gui::IGUIElement*>(m_titleBacking)}) {
        if (!element)
            continue;
        const recti r = element->getRelativePosition();
        element->setRelativePosition(recti(r.UpperLeftCorner.X, away, r.LowerRightCorner.X, away + r.getHeight()));
    }
}

// Returns null when neither list exists yet, so createLayout or createScrollList must come first.
// The returned button belongs to its parent list, and the caller must not drop it.
GUIMenuButton* GUIMenuScreen::createOptionButton(const wchar_t* text)
{
    irr::gui::IGUIElement* parent = m_scrollList ? static_cast<irr::gui::IGUIElement*>(m_scrollList)
                                                 : static_cast<irr::gui::IGUIElement*>(m_optionList);
    if (!parent)
        return nullptr;
    // Starts at full option size but with its lower right corner at -100, -100, so the button is
    // outside the screen until its list gives it a place.
    auto* button = new GUIMenuButton(this, text, m_optionFont, Environment, parent, -1,
                                     recti(-m_optionWidth - 100, -m_optionHeight - 100, -100, -100));
    if (m_layoutMode == 1)
        button->setTextAlignment(irr::gui::EGUIA_CENTER, irr::gui::EGUIA_CENTER);
    appendOption(button);
    button->drop();
    return button;
}

void GUIMenuScreen::appendOption(irr::gui::IGUIElement* element)
{
    if (m_scrollList) {
        m_scrollList->addItem(element);
        // The grid is laid out again after each item; on the other branch the option list alone
        // decides what happens to the new row's position.
        m_scrollList->arrangeItems();
    } else if (m_optionList) {
        m_optionList->addRow(element);
    }
}

void GUIMenuScreen::insertOption(irr::gui::IGUIElement* element, s32 index)
{
    if (m_scrollList) {
        m_scrollList->insertItem(element, index);
        m_scrollList->arrangeItems();
    } else if (m_optionList) {
        m_optionList->insertRow(element, index);
    }
}

void GUIMenuScreen::removeOption(irr::gui::IGUIElement* element)
{
    if (m_scrollList)
        m_scrollList->removeItem(element);
    if (m_optionList)
        m_optionList->removeRow(element);
}

// Call it once the options and the back prompt exist, as it links them to each other before
// choosing the focus. The option list offers its first enabled row, and an enabled item of the
// scroll list replaces that.
void GUIMenuScreen::selectInitialFocus(irr::gui::IGUIElement* preferred)
{
    irr::gui::IGUIElement* focus = nullptr;
    if (m_optionList) {
        // In layout mode 2 up from the first row reaches the back prompt above the column.
        m_optionList->linkRows(m_linkVertical, m_linkHorizontal, m_layoutMode == 2 ? m_backPrompt : nullptr, false);
        for (s32 i = 0; i < m_optionList->getRowCount() && !focus; ++i)
            if (irr::gui::IGUIElement* row = m_optionList->getRow(i); row->isEnabled())
                focus = row;
    }
    if (m_scrollList) {
        // The grid links its own items; its first enabled one wins over the option list's.
        m_scrollList->linkItemNeighbours();
        // In layout mode 2 up from the grid's top row reaches the back prompt too, and down from
        // the prompt returns to the grid's first item.
        if (m_layoutMode == 2 && m_backPrompt && m_linkVertical && m_scrollList->getItemCount() > 0) {
            // Only items that really exist in the top row get the link: with 4 columns and 3 items
            // it is 3, and a column count of 0 is treated as 1.
            const s32 top = std::min(std::max(m_scrollList->getColumns(), 1), m_scrollList->getItemCount());
            for (s32 i = 0; i < top; ++i)
                if (auto* item = dynamic_cast<GUIButton*>(m_scrollList->getItem(i)))
                    item->setNeighbour(MenuUp, m_backPrompt);
            if (auto* first = dynamic_cast<GUIButton*>(m_scrollList->getItem(0)))
                m_backPrompt->setNeighbour(MenuDown, first);
        }
        for (s32 i = 0; i < m_scrollList->getItemCount(); ++i)
            if (irr::gui::IGUIElement* item = m_scrollList->getItem(i); item->isEnabled()) {
                focus = item;
                break;
            }
    }
    // A preferred element wins over the search even when it is disabled, as nothing tests it here.
    // Without one, the back prompt and then the back button serve as fallbacks, so a screen with
    // no enabled option can still be left by the keys. With none of them the focus is not changed.
    if (preferred)
        focus = preferred;
    else if (!focus && m_backPrompt)
        focus = m_backPrompt;
    else if (!focus && m_backButton)
        focus = m_backButton;
    if (focus)
        setFocusedElement(focus);
}

void GUIMenuScreen::unlinkOptions()
{
    if (m_optionList)
        m_optionList->clearRowNeighbours();
    if (m_scrollList)
        m_scrollList->clearItemNeighbours();
}

void GUIMenuScreen::setContentVisible(bool visible)
{
    if (m_titleText)
        m_titleText->setVisible(visible);
    if (m_optionList)
        m_optionList->setRowsVisible(visible);
    if (m_scrollList)
        m_scrollList->setItemsVisible(visible);
}

// Adding an element that is already a child moves it to the end of the child list, where it is
// drawn last. The scroll list goes second and so ends up above the option list.
void GUIMenuScreen::bringListsToFront()
{
    if (m_optionList)
        addChild(m_optionList);
    if (m_scrollList)
        addChild(m_scrollList);
}

void GUIMenuScreen::setTitle(const wchar_t* text)
{
    setTitleWithFont(text, getNamedFont("CharacterLarge"));
    if (!m_titleText)
        return;
    // A title of two lines keeps them a fixed height apart in any language's font; the title
    // and its backing then grow to hold both.
    m_titleText->setLineSpacingFromHeight(scaleToScreen(72));
    // The first placement, made inside setTitleWithFont, measured the text without this line
    // spacing, so the height has to be worked out again.
    placeTitle();
}

void GUIMenuScreen::setTitleWithFont(const wchar_t* text, irr::gui::IGUIFont* font)
{
    if (!m_titleText) {
        m_titleText = new GUIFreeTypeText(L"", false, Environment, this, -1, recti(0, 0, m_menuWidth, 200));
        m_titleText->drop();
    }
    m_titleText->setOutlineThickness(scaled(6));
    m_titleText->setOutlineColour(irr::video::SColor(0xFFFFFFFF));
    m_titleText->setTextShadowColour(irr::video::SColor(0xFF0D4C85));
    if (font)
        m_titleText->setOverrideFont(font);
    m_titleText->setWordWrap(false);
    // The text element is reused between titles; without this reset, the spacing left by an
    // earlier setTitle would stretch a title set with its own font.
    m_titleText->setLineSpacingFromHeight(0);
    m_titleText->setText(text);
    m_titleText->setColor(irr::video::SColor(0xFF62A7CF));
    placeTitle();
}

// Finds the lower edge of the title for the layout mode, then lets title and backing grow upward
// from it. In the code, y is the top of a box 200 high, so y + 200 is that lower edge. Run it
// again whenever the mode, the list position or the text changes.
void GUIMenuScreen::placeTitle()
{
    if (!m_titleText)
        return;
    s32 x = 0;
    s32 y = 0;
    irr::gui::EGUI_ALIGNMENT horizontal = irr::gui::EGUIA_UPPERLEFT;
    if (m_layoutMode == 1) {
        x = (getReferenceWidth() - m_menuWidth) / 2;
        y = m_listY - scaled(100) - 200;
        if (LanguageManager* languages = LanguageManager::getInstance(); languages && languages->isGlyphBased())
            y -= scaled(20);
        horizontal = irr::gui::EGUIA_CENTER;
    } else if (m_layoutMode == 2) {
        x = m_menuX + m_menuWidth - m_optionWidth - (m_anchoredRight ? 0 : scaled(38));
        // In this mode m_listY is measured up from the bottom of the screen: the title's lower
        // edge is m_listY + scaled(15) above it.
        y = getReferenceHeight() - m_listY - scaled(15) - 200;
    } else if (m_optionList) {
        const position2di first = m_optionList->getRowPosition(0);
        x = first.X;
        y = first.Y - scaled(100) - 200;
    }
    m_titleText->setShadowOffset(0, scaleToScreen(6));
    m_titleText->setTextAlignment(horizontal, irr::gui::EGUIA_LOWERRIGHT);
    // As tall as its text, on the same bottom edge.
    const s32 height = std::min(200, m_titleText->getTextHeight() + scaled(3));
    m_titleText->setRelativePosition(recti(x, y + 200 - height, x + m_menuWidth, y + 200));

    // The backing reaches a tenth of the screen past the column, on the outer side.
    const s32 tenth = getReferenceWidth() / 10;
    // On the right the extra tenth lies past the column's right side, so the backing starts at
    // m_menuX; on the left it starts a tenth earlier. Style 1 pushes it scaled(17) further
    // outward, without changing its width.
    s32 backingX = m_anchoredRight ? m_menuX : m_menuX - tenth;
    if (m_optionStyle == 1)
        backingX += m_anchoredRight ? scaled(17) : -scaled(17);
    const s32 bottom = y + 200 - scaled(1);
    const recti backing(backingX, bottom - height, backingX + m_menuWidth + tenth, bottom);
    if (!m_titleBacking) {
        m_titleBacking = new GUIImage(Environment, this, -1, backing);
        m_titleBacking->setName("TitleBacking");
        m_titleBacking->setNotClipped(true);
        m_titleBacking->setSubElement(true);
        m_titleBacking->drop();
    }
    m_titleBacking->setRelativePosition(backing);
    m_titleBacking->setVisible(true);
    // Drawn above its backing.
    addChild(m_titleText);
}

// Grows the footer upward by one scaled(38) step per line while its lower edge stays put: two line
// breaks make three lines, 114 high at scale 1. Only explicit breaks are counted, so a line
// wrapped by the text element adds no height. A null text counts as one line.
void GUIMenuScreen::setTooltipText(const wchar_t* text)
{
    if (!m_tooltipText || !m_tooltipBar)
        return;
    m_tooltipText->setText(text);
    s32 lines = 1;
    for (const wchar_t* c = text; c && *c; ++c)
        lines += *c == L'\n';
    for (GUIImage* element : {static_cast<GUIImage*>(m_tooltipBar), static_cast<GUIImage*>(m_tooltipText)}) {
        recti r = element->getRelativePosition();
        r.UpperLeftCorner.Y = r.LowerRightCorner.Y - lines * scaled(38);
        element->setRelativePosition(r);
        element->setVisible(true);
    }
}

// Slides the whole screen sideways in layout mode 2; the other modes keep their position. With a
// left column 600 wide and an overscan of 40 the travel d is 640: at intro progress 0 the screen
// is at -640 + 40 = -600, just out of view, and at progress 1 it rests at 40. The right side
// mirrors this, from 600 to -40. The outro runs the same way back.
void GUIMenuScreen::updateLayout()
{
    if (m_layoutMode != 2)
        return;
    ScreenManager* manager = ScreenManager::getInstance();
    const s32 overscan = manager ? manager->getOverscanOffset().X : 0;
    const float d = static_cast<float>(m_menuWidth + overscan);
    const bool left = m_menuX == 0;
    float x = 0.0f;
    if (isOpening())
        x = (left ? -1.0f : 1.0f) * (1.0f - getIntroProgress()) * d;
    else if (isClosing())
        x = (left ? -1.0f : 1.0f) * getOutroProgress() * d;
    const s32 target = static_cast<s32>(x) + (left ? overscan : -overscan);
    // Once the slide has ended the target no longer changes, and the screen is not placed again on
    // every update.
    if (target != RelativeRect.UpperLeftCorner.X)
        setRelativePosition(recti(position2di(target, 0), RelativeRect.getSize()));
}

void GUIMenuScreen::closeNow()
{
    updateLayout();
    setInteractive(true);
}

void GUIMenuScreen::update()
{
    GUIScreen::update();
    if (isVisible())
        updateLayout();
}

void GUIMenuScreen::draw()
{
    ScreenManager* manager = ScreenManager::getInstance();
    const bool active = manager && manager->getActiveScreen() == this;
    if (!(active || m_alwaysDraw) || !isVisible())
        return;
    // The footer is hidden and rebuilt on each draw, so it follows the selection without any
    // event. Both lists are searched; should several buttons be selected, the last one with a
    // tooltip shows its text.
    if (m_tooltipText && m_tooltipBar) {
        m_tooltipText->setVisible(false);
        m_tooltipBar->setVisible(false);
        for (irr::gui::IGUIElement* option : allOptions()) {
            auto* button = dynamic_cast<GUIButton*>(option);
            if (button && button->getState() == GUIButtonState::Selected && button->getToolTipText().size() > 1)
                setTooltipText(button->getToolTipText().c_str());
        }
    }
    GUIScreen::draw();
}

void GUIMenuScreen::startOutro(float duration)
{
    GUIScreen::startOutro(duration);
    // Both lists directly: a subclass's own setInteractive must not decide what the outro locks.
    GUIMenuScreen::setInteractive(false);
}

void GUIMenuScreen::close()
{
    updateLayout();
    GUIScreen::close();
}

void GUIMenuScreen::setInteractive(bool interactive)
{
    if (m_optionList)
        m_optionList->setRowsEnabled(interactive);
    if (m_scrollList)
        m_scrollList->setItemsEnabled(interactive);
}

// Rebuilds the screen through open() instead of translating it in place. All old parts must be put
// away first: elements whose pointers are cleared are made anew, while the title, its backing and
// the option list are kept and filled again.
void GUIMenuScreen::onLanguageChanged()
{
    m_optionFont = getNamedFont("MenuMedium");
    // The old options stay as hidden, disabled children.
    if (m_optionList) {
        m_optionList->setRowsEnabled(false);
        m_optionList->setRowsVisible(false);
        m_optionList->forgetRows();
    }
    if (m_scrollList) {
        // Put away like the back prompt: if open() found it again, the options it makes before
        // creating its scroll list would land there instead of in the option list.
        m_scrollList->setItemsEnabled(false);
        m_scrollList->setItemsVisible(false);
        m_scrollList->setVisible(false);
        m_scrollList->setEnabled(false);
        m_scrollList = nullptr;
    }
    if (m_titleText)
        m_titleText->setVisible(false);
    if (m_titleBacking)
        m_titleBacking->setVisible(false);
    if (m_backButton)
        m_backButton->setVisible(false);
    if (m_backPrompt) {
        // Stays a hidden, disabled child like the old rows; open() makes a new one.
        m_backPrompt->setVisible(false);
        m_backPrompt->setEnabled(false);
        m_backPrompt = nullptr;
    }
    open();
    // Setting a title does not make a hidden text visible, so that is done here; the backing needs
    // no such step because placeTitle shows it.
    if (m_titleText)
        m_titleText->setVisible(true);
}

void GUIMenuScreen::onScreenResized(float heightRatio)
{
    GUIScreen::onScreenResized(heightRatio);
    if (m_uiLayer != 0)
        return;
    // Every size here is scaled() layout pixels or a part of the reference height, so each
    // follows the height; the right-anchored column's edge follows the width.
    auto follow = [heightRatio](s32& value) { value = static_cast<s32>(std::lround(value * heightRatio)); };
    // Rounded to the nearest pixel rather than cut off: an option height of 51 at a ratio of 1.5
    // gives 76.5 and becomes 77. Screens on another UI layer returned above and keep their values.
    for (s32* value : {&m_menuWidth, &m_optionWidth, &m_optionHeight, &m_optionSpacing, &m_listX, &m_listY,
                       &m_listYOffset, &m_footerHeight})
        follow(*value);
    // Has to follow the loop, as it needs the new m_menuWidth.
    m_menuX = m_anchoredRight ? getReferenceWidth() - m_menuWidth : 0;
}

irr::gui::IGUIElement* GUIMenuScreen::getOption(s32 index) const
{
    if (m_scrollList)
        return m_scrollList->getItem(index);
    return m_optionList ? m_optionList->getRow(index) : nullptr;
}

s32 GUIMenuScreen::getOptionCount() const
{
    // The bound of a getOption loop: counting the option list here while getOption reads the
    // scroll list would skip every item of a screen that keeps its options in the scroll list.
    if (m_scrollList)
        return m_scrollList->getItemCount();
    return m_optionList ? m_optionList->getRowCount() : 0;
}

// Searches the option list first and then the scroll list; -1 means that neither holds the
// element, for instance when the focus is on the back prompt.
s32 GUIMenuScreen::indexOfOption(const irr::gui::IGUIElement* element) const
{
    const s32 row = m_optionList ? m_optionList->indexOfRow(element) : -1;
    if (row >= 0)
        return row;
    return m_scrollList ? m_scrollList->indexOfItem(element) : -1;
}

s32 GUIMenuScreen::getFocusedOptionIndex() const { return indexOfOption(getFocusedElement()); }

// The rectangle is in absolute screen coordinates. When there is no such option it returns false
// and leaves rect as it was.
bool GUIMenuScreen::getOptionRect(s32 index, recti& rect) const
{
    irr::gui::IGUIElement* option = getOption(index);
    if (!option)
        return false;
    rect = option->getAbsolutePosition();
    return true;
}

void GUIMenuScreen::setListX(s32 x)
{
    m_listX = x;
    moveOptionList();
}

void GUIMenuScreen::setListY(s32 y)
{
    m_listY = y;
    moveOptionList();
}

// Only mode 1 sets the list height, to half the screen less scaled(100). Any other mode keeps the
// m_listY it finds, so switching to mode 2 usually calls for a setListY as well. The title is not
// moved here.
void GUIMenuScreen::setLayoutMode(s32 mode)
{
    m_layoutMode = mode;
    if (mode == 1) {
        m_listY = getReferenceHeight() / 2 - scaled(100);
        moveOptionList();
    }
}

// The option list turns a count below 1 into 1; the scroll list keeps its columns and gets the
// count unchanged. Lists made later do not learn of it.
void GUIMenuScreen::setVisibleRowCount(s32 rows)
{
    if (m_optionList)
        m_optionList->setVisibleRowCount(rows);
    if (m_scrollList)
        m_scrollList->setGrid(m_scrollList->getColumns(), rows);
}

// Outside mode 2 the base class makes its usual button. In mode 2 a prompt is put above the title
// instead, so the title should be set before, as its backing gives the height. An existing prompt
// is kept as it is, neither moved nor given a new text.
void GUIMenuScreen::createBackButton()
{
    if (m_layoutMode != 2) {
        GUIScreen::createBackButton();
        return;
    }
    if (m_backPrompt)
        return;
    LanguageManager* languages = LanguageManager::getInstance();
    const irr::core::stringw text = languages ? languages->getStringLiteral(105) : irr::core::stringw(L"Back");
    const s32 height = scaled(36);
    const position2di first = m_optionList ? m_optionList->getRowPosition(0) : position2di(m_menuX, 0);
    // With the backing's top at 300 and scale 1, the prompt begins at 300 - 36 - 9 = 255 and
    // leaves a gap of 9. Without a backing a fixed height near the top is used.
    const s32 y =
        (m_titleBacking ? m_titleBacking->getRelativePosition().UpperLeftCorner.Y - height : scaleToScreen(100))
        - scaled(9);
    m_backPrompt = new GUIMenuButton(this, text.c_str(), getNamedFont("MenuSmall"), Environment, this, -1,
                                     recti(first.X, y, first.X + m_optionWidth, y + height));
    m_backPrompt->drop();
    m_backPrompt->setName("BackPrompt");
    m_backPrompt->setTextAlignment(irr::gui::EGUIA_LOWERRIGHT, irr::gui::EGUIA_CENTER);
    const s32 shift = m_anchoredRight ? scaled(-33) : scaled(-11);
    m_backPrompt->moveContentX(shift);
    m_backPrompt->clickedEvent.addHandler(this, &GUIMenuScreen::onBackPrompt);

    // The arrow sits left of the label's text and lights up with the prompt.
    GUIFreeTypeText* label = m_backPrompt->getLabelText();
    const s32 textWidth = label ? label->getTextWidth() : 0;
    // The label is right-aligned and shifted, so its text ends at m_optionWidth + shift. At scale
    // 1 with a width of 500, a shift of -33 and a text of 60, the text starts at 407 and the icon
    // at 363, which ends at 398 and leaves a gap of 9. The width is measured once, for the present
    // text and font.
    const s32 iconX = m_optionWidth + shift - scaled(35) - scaled(9) - textWidth;
    auto* icon = new GUIImage(Environment, m_backPrompt, -1, recti(iconX, scaled(5), iconX + scaled(35), scaled(34)));
    icon->drop();
    icon->setName("BackIcon");
    icon->setNotClipped(true);
    icon->setPointerInteractive(false);
    icon->setStateSource(m_backPrompt);
    irr::video::ITexture* idle = loadTexture(kBackIconTexture);
    irr::video::ITexture* lit = loadTexture(kBackIconLitTexture);
    icon->setImage(idle);
    // States 0 and 5 show the idle arrow and 1 to 4 the lit one; the state comes from the prompt,
    // as the icon itself takes no pointer input.
    for (s32 state = 0; state < 6; ++state)
        icon->setStateImage(state, state == 0 || state == 5 ? idle : lit);
}
