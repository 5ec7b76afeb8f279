/*
 * Keeps the elements of a list widget in order, with a counted reference for each, and steers menu
 * codes between the list and its neighbours. Inserting grabs an element; removing, releasing and
 * destroying the list drop it again, and the first two also clear the container link if it pointed
 * there. An enabled list without a linked button hands a menu code to onMenuCode first, then tries
 * a neighbour, and only without one calls onUnusedMenuCode and passes the event to the parent.
 */
#include "gui/GUIElementList.h"

#include "gui/GUIElementTypes.h"
#include "input/EventKeyCode.h"

#include <algorithm>

GUIElementList::GUIElementList(GUIScreen* owner, irr::gui::IGUIEnvironment* environment, irr::gui::IGUIElement* parent,
                               irr::s32 id, const irr::core::recti& rectangle)
    : GUIButton(owner, environment, parent, id, rectangle)
{
    Type = guiElementType(GUI_TYPE_SCROLL_LIST);
    // Selecting the list selects its current element.
    setSelectByContainer(true);
    setHoverAsFocus(false);
}

GUIElementList::~GUIElementList()
{
    for (irr::gui::IGUIElement* element : m_elements)
        element->drop();
}

GUIButton* GUIElementList::makeArrow(irr::video::ITexture* texture, const irr::core::dimension2di& size)
{
    auto* arrow = new GUIButton(getOwnerScreen(), Environment, this, -1, irr::core::recti({0, 0}, size));
    arrow->setImage(texture);
    arrow->setNotClipped(true);
    arrow->updateAbsolutePosition();
    arrow->setVisible(false);
    arrow->setFocusable(false);
    arrow->clickedEvent.addHandler(this, &GUIElementList::onArrow);
    // The list holds the arrow as its parent, so the returned pointer stays good while the arrow
    // remains a child.
    arrow->drop();
    return arrow;
}

void GUIElementList::insertElement(irr::gui::IGUIElement* element, irr::s32 index)
{
    if (!element)
        return;
    element->grab();
    // Out-of-range positions are pulled in: with three elements, -5 inserts at the front and 10 at
    // the end.
    m_elements.insert(m_elements.begin() + std::clamp(index, 0, elementCount()), element);
}

bool GUIElementList::removeElement(irr::gui::IGUIElement* element)
{
    auto it = std::find(m_elements.begin(), m_elements.end(), element);
    if (it == m_elements.end())
        return false;
    m_elements.erase(it);
    // Selecting the list must not lead to an element it no longer holds.
    if (getContainer() == element)
        setContainer(nullptr);
    // Dropped last, because this may be the final reference and destroy the element.
    element->drop();
    return true;
}

void GUIElementList::releaseElements(bool removeFromGUI)
{
    std::vector<irr::gui::IGUIElement*> elements;
    // The member is emptied before the loop, so code reached through remove or drop finds an empty
    // list and not one being taken apart.
    elements.swap(m_elements);
    for (irr::gui::IGUIElement* element : elements) {
        if (getContainer() == element)
            setContainer(nullptr);
        // Leaving the GUI costs the element its parent's reference; the list's own keeps it alive
        // until the drop below.
        if (removeFromGUI)
            element->remove();
        element->drop();
    }
}

irr::gui::IGUIElement* GUIElementList::elementAt(irr::s32 index) const
{
    return index >= 0 && index < elementCount() ? m_elements[static_cast<size_t>(index)] : nullptr;
}

irr::s32 GUIElementList::indexOfElement(const irr::gui::IGUIElement* element) const
{
    auto it = std::find(m_elements.begin(), m_elements.end(), element);
    return it == m_elements.end() ? -1 : static_cast<irr::s32>(it - m_elements.begin());
}

void GUIElementList::setElementsEnabled(bool enabled)
{
    for (irr::gui::IGUIElement* element : m_elements)
        element->setEnabled(enabled);
}

void GUIElementList::setElementsVisible(bool visible)
{
    for (irr::gui::IGUIElement* element : m_elements)
        element->setVisible(visible);
}

void GUIElementList::clearElementNeighbours()
{
    for (irr::gui::IGUIElement* element : m_elements)
        if (auto* button = dynamic_cast<GUIButton*>(element))
            for (irr::u32 code = 0; code <= MenuLast; ++code) {
                button->setNeighbour(code, nullptr);
                button->setNeighbourMode(code, 0);
            }
}

bool GUIElementList::OnEvent(const irr::SEvent& event)
{
    // With a linked button the list reads nothing itself, not even its disabled state.
    if (linkedButton())
        return Parent ? Parent->OnEvent(event) : false;
    // A disabled list swallows the event, so its parent does not hear of it from here.
    if (!isEnabled()) {
        setState(GUIButtonState::Disabled);
        return true;
    }
    const irr::u32 code = event.EventType == irr::EET_KEY_INPUT_EVENT ? eventKeyCode(event.KeyInput) : 0;
    if (event.EventType == irr::EET_KEY_INPUT_EVENT && event.KeyInput.PressedDown && code >= MenuUp
        && code <= MenuLast) {
        onMenuCode(code);
        if (GUIButton* next = findNeighbour(code)) {
            next->select();
            return false;
        }
        onUnusedMenuCode(code);
        // Passed on, so the screen still hears the codes the rows leave (back, action).
        return Parent ? Parent->OnEvent(event) : false;
    }
    return Parent ? Parent->OnEvent(event) : false;
}
