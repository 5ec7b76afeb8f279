/*
 * A menu row with a caption and one value out of a list, stepped through by clicks or by menu left
 * and right. Two imageless areas split the row and take the clicks, while the arrows just mirror
 * the areas' states. m_index selects from the parallel label and value lists; refresh brings it
 * into range, writes the label and lays the arrows and areas out around it, so it must follow a
 * change of index or font. step tells the listeners, whereas setIndex and selectValue change the
 * value silently.
 */
#include "gui/GUIOptionCycle.h"

#include "core/RunState.h"
#include "core/language/LanguageManager.h"
#include "gui/GUIElementTypes.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIOptionStyle.h"

#include <IGUIEnvironment.h>
#include <IVideoDriver.h>

#include <algorithm>

using irr::s32;
using irr::core::recti;

namespace {

// Not focusable, so menu navigation stays on the row itself. The parent's reference keeps the
// arrow after the drop.
GUIButton* makeArrow(GUIScreen* owner, irr::gui::IGUIEnvironment* env, irr::gui::IGUIElement* parent, s32 size,
                     const char* path)
{
    auto* arrow = new GUIButton(owner, env, parent, -1, recti(0, 0, size, size));
    arrow->drop();
    if (irr::video::IVideoDriver* driver = env->getVideoDriver())
        arrow->setImage(driver->getTexture(path));
    arrow->setWholeTexture(true);
    arrow->setNotClipped(true);
    arrow->setFocusable(false);
    return arrow;
}

// The 1 by 1 size is a placeholder until refresh stretches the area over its part of the row.
GUIButton* makeArea(GUIScreen* owner, irr::gui::IGUIEnvironment* env, irr::gui::IGUIElement* parent)
{
    auto* area = new GUIButton(owner, env, parent, -1, recti(0, 0, 1, 1));
    area->drop();
    area->setFocusable(false);
    area->setNotClipped(true);
    return area;
}

} // namespace

GUIOptionCycle::GUIOptionCycle(GUIScreen* owner, irr::gui::IGUIEnvironment* environment, irr::gui::IGUIElement* parent,
                               s32 id, const recti& rectangle, bool stretchToScreenEdge)
    : GUIButton(owner, environment, parent, id, rectangle), m_stretchToScreenEdge(stretchToScreenEdge)
{
    Type = guiElementType(GUI_TYPE_OPTION_CYCLE);
    const s32 h = rectangle.getHeight();
    const s32 arrow = scaled(21);
    recti highlightRect(scaled(-20), 0, scaled(600) + scaled(20), h);
    // In the side panel the highlight starts further left, and it ends at the panel's width unless
    // the menu is right-aligned.
    if (owner && owner->getLayoutMode() == 2) {
        highlightRect.UpperLeftCorner.X = scaled(-39);
        if (!owner->isMenuRightAligned())
            highlightRect.LowerRightCorner.X = owner->getMenuWidth();
    }
    m_highlight = makeOptionHighlight(owner, environment, this, highlightRect, this);
    m_previousArea = makeArea(owner, environment, this);
    m_nextArea = makeArea(owner, environment, this);
    m_previousArrow = makeArrow(owner, environment, this, arrow, kPreviousPath);
    m_nextArrow = makeArrow(owner, environment, this, arrow, kNextPath);
    // The areas get the pointer, so each arrow takes its look from the area it belongs to.
    m_previousArrow->setStateSource(m_previousArea);
    m_nextArrow->setStateSource(m_nextArea);
    m_captionText = makeOptionText(owner, environment, this, recti(0, 0, scaled(300), h), this);
    m_captionText->setTextAlignment(irr::gui::EGUIA_UPPERLEFT, irr::gui::EGUIA_CENTER);
    m_valueText = makeOptionText(owner, environment, this, recti(0, 0, scaled(300), h), this);
    m_valueText->setTextAlignment(irr::gui::EGUIA_LOWERRIGHT, irr::gui::EGUIA_CENTER);
    m_valueText->setText(L"Cycle Option");
    m_previousArea->clickedEvent.addHandler(this, &GUIOptionCycle::onPreviousClicked);
    m_nextArea->clickedEvent.addHandler(this, &GUIOptionCycle::onNextClicked);
    // Comes after the child elements are made, since it reads and places them.
    refresh();
    GUIButton::OnPostRender(runState().getTimeMs());
}

GUIOptionCycle::~GUIOptionCycle()
{
    // The areas are children and may outlive us by a reference someone else holds.
    m_previousArea->clickedEvent.removeHandler(this, &GUIOptionCycle::onPreviousClicked);
    m_nextArea->clickedEvent.removeHandler(this, &GUIOptionCycle::onNextClicked);
}

// Leaves the index and the shown label alone; the next addValue brings both up to date. With index
// 3, the first new value makes it 0.
void GUIOptionCycle::clearValues()
{
    m_labels.clear();
    m_values.clear();
}

// Keeps labels and values at the same length and order; a null text becomes an empty label. Just
// the first value needs a refresh, as later ones don't change what is shown.
void GUIOptionCycle::addValue(const wchar_t* text, s32 value)
{
    m_labels.emplace_back(text ? text : L"");
    m_values.push_back(value);
    if (m_values.size() == 1)
        refresh();
}

void GUIOptionCycle::setCaption(const wchar_t* text) { m_captionText->setText(text); }

// Another font changes the label's width, and with it the previous arrow's place.
void GUIOptionCycle::setValueFont(irr::gui::IGUIFont* font)
{
    m_valueText->setOverrideFont(font);
    refresh();
}

// Past either end it goes to the opposite one, not by remainder: with 4 values, -1 gives 3, and
// both 4 and 9 give 0. No listener is called.
void GUIOptionCycle::setIndex(s32 index)
{
    if (m_values.empty())
        return;
    m_previousIndex = m_index;
    const s32 count = static_cast<s32>(m_values.size());
    m_index = index < 0 ? count - 1 : index >= count ? 0 : index;
    refresh();
}

// The first match wins; an unknown value leaves the selection as it is.
void GUIOptionCycle::selectValue(s32 value)
{
    const auto it = std::find(m_values.begin(), m_values.end(), value);
    if (it != m_values.end())
        setIndex(static_cast<s32>(it - m_values.begin()));
}

// An empty list gives -1, which a caller can't tell from a stored value of -1.
s32 GUIOptionCycle::getValue() const
{
    return m_values.empty()
               ? -1
               : m_values[static_cast<std::size_t>(std::clamp<s32>(m_index, 0, static_cast<s32>(m_values.size()) - 1))];
}

// Wraps round: with 3 values, forward from 2 gives 0 and back from 0 gives 2.
void GUIOptionCycle::step(bool forward)
{
    if (m_values.empty())
        return;
    const s32 count = static_cast<s32>(m_values.size());
    m_previousIndex = m_index;
    m_index = forward ? (m_index + 1 >= count ? 0 : m_index + 1) : (m_index - 1 < 0 ? count - 1 : m_index - 1);
    // Copied before the listeners run, so both get the same value even if the first one changes
    // the list. The refresh comes last and shows whatever they left behind.
    const s32 value = m_values[static_cast<std::size_t>(m_index)];
    valueChanged.fire(value);
    if (onValueChanged)
        onValueChanged(value);
    refresh();
}

void GUIOptionCycle::refresh()
{
    const s32 count = static_cast<s32>(m_values.size());
    if (count > 0)
        m_index = m_index < 0 ? count - 1 : m_index >= count ? 0 : m_index;
    if (count > 0) {
        m_valueText->setText(m_labels[static_cast<std::size_t>(m_index)].c_str());
    } else if (LanguageManager* language = LanguageManager::getInstance()) {
        m_valueText->setText(language->getStringLiteral(kNoValuesText).c_str());
    }
    // The minimum width keeps the previous arrow from moving in when a label is short.
    const s32 a = std::max(m_valueText->getScaledTextWidth(), m_minValueWidth);
    // Unscaled, the 300 wide value box then spans 267 to 567. For a 100 wide label the previous
    // arrow lies at 435 to 456 and the next one at 578 to 599.
    m_valueText->setPositionX(scaled(300) - scaled(33));
    const recti value = m_valueText->getRelativePosition();
    const s32 arrow = scaled(21);
    const s32 top = value.UpperLeftCorner.Y + (value.getHeight() - arrow) / 2;
    m_previousArrow->setRelativePosition(recti(value.LowerRightCorner.X - scaled(11) - arrow - a, top,
                                               value.LowerRightCorner.X - scaled(11) - a, top + arrow));
    m_nextArrow->setRelativePosition(
        recti(value.LowerRightCorner.X + scaled(11), top, value.LowerRightCorner.X + scaled(11) + arrow, top + arrow));
    // The areas meet half a label width left of the next arrow's right edge, at most 45 units: 599
    // - 45 is 554 in that example. The end of the label thus belongs to the next area, the rest of
    // the row to the previous one.
    const s32 split = m_nextArrow->getRelativePosition().LowerRightCorner.X - std::min(a / 2, scaled(45));
    const s32 left = m_captionText->getRelativePosition().UpperLeftCorner.X;
    const s32 right =
        m_stretchToScreenEdge ? runState().screenWidth : m_highlight->getRelativePosition().LowerRightCorner.X;
    m_previousArea->setRelativePosition(recti(left, value.UpperLeftCorner.Y, split, value.LowerRightCorner.Y));
    // The max keeps the area from getting a negative width when the split lies beyond the right
    // edge.
    m_nextArea->setRelativePosition(
        recti(split, value.UpperLeftCorner.Y, std::max(split, right), value.LowerRightCorner.Y));
}

// An area that isn't Normal outranks the row's own state, which follows focus, so pointing at
// either half lights the whole row.
GUIButtonState GUIOptionCycle::getState() const
{
    if (m_previousArea && m_previousArea->getState() != GUIButtonState::Normal)
        return m_previousArea->getState();
    if (m_nextArea && m_nextArea->getState() != GUIButtonState::Normal)
        return m_nextArea->getState();
    return m_state;
}

// step makes no sound, so it is played here; codes other than left and right are ignored.
void GUIOptionCycle::onMenuCode(irr::u32 menuCode)
{
    if (menuCode == MenuLeft) {
        playUISound(m_clickSound);
        step(false);
    } else if (menuCode == MenuRight) {
        playUISound(m_clickSound);
        step(true);
    }
}

void GUIOptionCycle::onFocusGained()
{
    GUIButton::onFocusGained();
    // Set after the base call, so Selected stands whatever that call leaves in the state.
    m_state = GUIButtonState::Selected;
}

void GUIOptionCycle::onFocusLost(irr::gui::IGUIElement*) { m_state = GUIButtonState::Normal; }

void GUIOptionCycle::draw()
{
    // Goes past GUIButton's draw to the image's, as OnPostRender below does with its update.
    if (IsVisible)
        GUIImage::draw();
}

void GUIOptionCycle::OnPostRender(irr::u32 timeMs) { imagePostRender(timeMs); }

void GUIOptionCycle::setTextFont(irr::gui::IGUIFont* font)
{
    // Null keeps the present fonts here, while setValueFont passes it on.
    if (!font)
        return;
    m_captionText->setOverrideFont(font);
    m_valueText->setOverrideFont(font);
    refresh();
}
