#pragma once

// What the menu list and the scroll list share: the elements they hold in order (children
// of the list, grabbed so that one removed from the GUI elsewhere never dangles), their
// arrow buttons and the menu codes that pass on to a linked neighbour.

#include "gui/GUIButton.h"

#include <vector>

class GUIElementList : public GUIButton
{
public:
    bool OnEvent(const irr::SEvent& event) override;

protected:
    GUIElementList(GUIScreen* owner, irr::gui::IGUIEnvironment* environment, irr::gui::IGUIElement* parent, irr::s32 id,
                   const irr::core::recti& rectangle);
    ~GUIElementList() override;

    // A menu code that no neighbour takes.
    virtual void onUnusedMenuCode(irr::u32 code) { (void)code; }
    // A hidden, unfocusable child button showing the texture, which calls onArrow when clicked.
    GUIButton* makeArrow(irr::video::ITexture* texture, const irr::core::dimension2di& size);
    virtual void onArrow(GUIButton* arrow) = 0;

    void insertElement(irr::gui::IGUIElement* element, irr::s32 index);
    bool removeElement(irr::gui::IGUIElement* element);
    // The elements leave the list (and the GUI too with removeFromGUI).
    void releaseElements(bool removeFromGUI);
    irr::gui::IGUIElement* elementAt(irr::s32 index) const;
    irr::s32 indexOfElement(const irr::gui::IGUIElement* element) const;
    irr::s32 elementCount() const { return static_cast<irr::s32>(m_elements.size()); }
    void setElementsEnabled(bool enabled);
    void setElementsVisible(bool visible);
    // Every neighbour link and mode of every element.
    void clearElementNeighbours();

    std::vector<irr::gui::IGUIElement*> m_elements; // each grabbed
};
