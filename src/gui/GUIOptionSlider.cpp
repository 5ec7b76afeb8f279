/*
 * Turns menu codes and mouse positions into a number between two bounds and draws it as text
 * beside a partly filled meter. Menu steps go through setValue. A mouse press arrives through the
 * drag area's held event in onDragHeld, which starts a drag only on the meter itself, and
 * OnPostRender then carries the drag on through follow. All these paths store m_value, fire
 * valueChanged and then call refresh, which places the number, the meter and the drag area from
 * m_value and the range.
 */
#include "gui/GUIOptionSlider.h"

#include "core/RunState.h"
#include "gui/GUIElementTypes.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIOptionStyle.h"
#include "input/InputManager.h"
#include "input/devices/MouseDevice.h"

#include <IGUIEnvironment.h>
#include <IVideoDriver.h>

#include <algorithm>
#include <string>

using irr::s32;
using irr::core::recti;

namespace {

GUIButton* makeMeterPart(GUIScreen* owner, irr::gui::IGUIEnvironment* env, irr::gui::IGUIElement* parent,
                         const recti& rect, const char* path)
{
    auto* part = new GUIButton(owner, env, parent, -1, rect);
    // The parent took its own reference on construction, so giving up the creator's leaves the
    // parent as owner; parent must not be null.
    part->drop();
    if (irr::video::IVideoDriver* driver = env->getVideoDriver())
        part->setImage(driver->getTexture(path));
    part->setWholeTexture(true);
    part->setNotClipped(true);
    part->setFocusable(false);
    part->setClickSoundEnabled(false);
    return part;
}

} // namespace

GUIOptionSlider::GUIOptionSlider(GUIScreen* owner, irr::gui::IGUIEnvironment* environment,
                                 irr::gui::IGUIElement* parent, s32 id, const recti& rectangle, bool highlightAtLeft)
    : GUIButton(owner, environment, parent, id, rectangle)
{
    Type = guiElementType(GUI_TYPE_OPTION_SLIDER);
    const s32 h = rectangle.getHeight();
    recti highlightRect(scaled(-20), 0, scaled(600) + scaled(20), h);
    if (owner && owner->getLayoutMode() == 2) {
        highlightRect = highlightAtLeft ? recti(scaled(-39), 0, scaled(-39) + scaled(600), h)
                                        : recti(scaled(-39), 0, owner->getMenuWidth(), h);
    }
    m_highlight = makeOptionHighlight(owner, environment, this, highlightRect, this);
    m_dragArea = new GUIButton(owner, environment, this, -1, recti(0, 0, 1, 1));
    m_dragArea->drop();
    m_dragArea->setFocusable(false);
    m_dragArea->setClickSoundEnabled(false);
    m_dragArea->setNotClipped(true);
    const recti meterRect(0, 0, scaled(120), scaled(21));
    m_meterOutline = makeMeterPart(owner, environment, this, meterRect, kMeterOutlinePath);
    m_meter = makeMeterPart(owner, environment, this, meterRect, kMeterPath);
    // OnPostRender reads Pressed back from the meter to tell whether a drag goes on, so this link
    // carries more than the look.
    m_meter->setStateSource(m_dragArea);
    m_captionText = makeOptionText(owner, environment, this, recti(0, 0, scaled(300), h), this);
    m_captionText->setTextAlignment(irr::gui::EGUIA_UPPERLEFT, irr::gui::EGUIA_CENTER);
    m_valueText = makeOptionText(owner, environment, this, recti(0, 0, scaled(400), h), this);
    m_valueText->setTextAlignment(irr::gui::EGUIA_LOWERRIGHT, irr::gui::EGUIA_CENTER);
    // The handler lives as long as the drag area, a child of ours.
    m_dragArea->heldEvent.addHandler(this, &GUIOptionSlider::onDragHeld);
    setClickSoundEnabled(false);
    // refresh uses the children without null checks, so it has to wait until they have been made.
    refresh();
    // The base version is named outright, so this first pass runs without the drag handling of our
    // own override.
    GUIButton::OnPostRender(runState().getTimeMs());
}

void GUIOptionSlider::setCaption(const wchar_t* text) { m_captionText->setText(text); }

void GUIOptionSlider::setValue(s32 value)
{
    // std::clamp needs its bounds in order; min and max keep a reversed range valid. At 100 in
    // 0..100, a request for 101 becomes 100 and nothing fires.
    value = std::clamp(value, std::min(m_minimum, m_maximum), std::max(m_minimum, m_maximum));
    if (value == m_value)
        return;
    m_value = value;
    // The value is stored before the event, so handlers already read the new one. refresh still
    // runs on this object afterwards, so a handler must not destroy the slider.
    valueChanged.fire(m_value);
    refresh();
}

// Set the range before the value, since setValue clamps to the range in force. A value of 80 under
// a new range of 0..50 still reads 80, beside a full meter.
void GUIOptionSlider::setRange(s32 minimum, s32 maximum)
{
    if (minimum == m_minimum && maximum == m_maximum)
        return;
    m_minimum = minimum;
    m_maximum = maximum;
    refresh();
}

void GUIOptionSlider::refresh()
{
    m_valueText->setText(std::to_wstring(m_value).c_str());
    const recti text = m_valueText->getRelativePosition();
    m_valueText->setPositionX(scaled(600) - scaled(30) - text.getWidth());
    // Read again because the line above moved it. At scale 1 a text 400 wide ends at 570, so the
    // meter starts at 570 - 173 = 397 and ends at 517, leaving 53 for the number.
    const recti value = m_valueText->getRelativePosition();
    const s32 meterWidth = scaled(120);
    const s32 meterHeight = scaled(21);
    const s32 w = value.LowerRightCorner.X - (meterWidth + scaled(53));
    // The extra 4 matches the shift makeOptionHighlight gives the bar, so the meter sits centred
    // on it.
    const s32 top = value.UpperLeftCorner.Y + scaled(4) + (value.getHeight() - meterHeight) / 2;
    // An empty range has nothing to show: no division by its zero width.
    const s32 span = m_maximum - m_minimum;
    // For 45 in 20..70 this is 25 / 50 * 120 = 60 pixels; dividing as integers would give 0.
    const s32 filled = span == 0 ? 0
                                 : static_cast<s32>(static_cast<float>(m_value - m_minimum) / static_cast<float>(span)
                                                    * static_cast<float>(meterWidth));
    m_meter->setRelativePosition(recti(w, top, w + std::clamp(filled, 0, meterWidth), top + meterHeight));
    m_meterOutline->setRelativePosition(recti(w, top, w + meterWidth, top + meterHeight));
    const s32 left = m_captionText->getRelativePosition().UpperLeftCorner.X;
    // Subtracting the row's absolute left turns the screen's right edge into the row's own
    // coordinates; max keeps the rectangle from turning inside out.
    m_dragArea->setRelativePosition(recti(left, value.UpperLeftCorner.Y,
                                          std::max(left, runState().screenWidth - AbsoluteRect.UpperLeftCorner.X),
                                          value.LowerRightCorner.Y));
}

// With 0..100 on a meter 120 wide, 60 pixels in gives 50 + 1 = 51 and the left edge gives 1. To
// reach 0 the pointer must be dragged a little past the left edge.
s32 GUIOptionSlider::valueAtX(s32 x) const
{
    const s32 outlineLeft = m_meterOutline->getAbsolutePosition().UpperLeftCorner.X;
    const float share = static_cast<float>(x - outlineLeft) / static_cast<float>(std::max(scaled(120), 1));
    const s32 v =
        static_cast<s32>(static_cast<float>(m_maximum - m_minimum) * share + static_cast<float>(m_minimum)) + 1;
    return std::clamp(v, std::min(m_minimum, m_maximum), std::max(m_minimum, m_maximum));
}

void GUIOptionSlider::follow(s32 x)
{
    const s32 v = valueAtX(x);
    if (v == m_value)
        return;
    // No further clamp is needed: valueAtX pins a pointer beyond either end to the nearest bound.
    m_value = v;
    valueChanged.fire(m_value);
    refresh();
}

void GUIOptionSlider::onDragHeld(GUIButton*)
{
    InputManager* input = InputManager::getInstance();
    MouseDevice* mouse = input ? input->getMouse() : nullptr;
    if (!mouse)
        return;
    const irr::core::position2di p = mouse->getPosition();
    const recti outline = m_meterOutline->getAbsolutePosition();
    const s32 before = m_value;
    if (p.X >= outline.UpperLeftCorner.X && p.X <= outline.UpperLeftCorner.X + scaled(120)
        && p.Y >= outline.UpperLeftCorner.Y && p.Y <= outline.UpperLeftCorner.Y + scaled(21)) {
        const s32 v = valueAtX(p.X);
        if (v != m_value && m_dragging)
            playUISound(m_selectSound);
        // The first press on the meter sounds even if it lands on the present value; after that
        // only a change does.
        if (!m_dragging)
            playUISound(m_selectSound);
        m_dragging = true;
        if (v != before) {
            m_value = v;
            valueChanged.fire(m_value);
            refresh();
        }
    }
}

// The drag area takes the pointer over the row, so its state stands for the row's. It is still
// null while the constructor makes the highlight, which already has this row as its source.
GUIButtonState GUIOptionSlider::getState() const
{
    if (m_dragArea && m_dragArea->getState() != GUIButtonState::Normal)
        return m_dragArea->getState();
    return m_state;
}

void GUIOptionSlider::onMenuCode(irr::u32 menuCode)
{
    if (menuCode == MenuLeft) {
        if (m_value > m_minimum)
            playUISound(m_selectSound);
        // At the minimum setValue clamps back to the same number, so neither sound nor event
        // follows.
        setValue(m_value - 1);
    } else if (menuCode == MenuRight) {
        if (m_value < m_maximum)
            playUISound(m_selectSound);
        setValue(m_value + 1);
    }
}

void GUIOptionSlider::draw()
{
    if (IsVisible)
        GUIImage::draw();
}

void GUIOptionSlider::OnPostRender(irr::u32 timeMs)
{
    imagePostRender(timeMs);
    InputManager* input = InputManager::getInstance();
    MouseDevice* mouse = input ? input->getMouse() : nullptr;
    // A drag that left the meter keeps following the pointer until the button goes up.
    if (mouse && m_meter->getState() == GUIButtonState::Pressed && m_dragging)
        follow(mouse->getPosition().X);
    else
        m_dragging = false;
}

void GUIOptionSlider::setTextFont(irr::gui::IGUIFont* font)
{
    if (!font)
        return;
    m_captionText->setOverrideFont(font);
    m_valueText->setOverrideFont(font);
    refresh();
}
