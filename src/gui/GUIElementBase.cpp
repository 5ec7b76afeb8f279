#include "gui/GUIElementBase.h"

GUIElementExtension* guiExtension(irr::gui::IGUIElement* element)
{
    return dynamic_cast<GUIElementExtension*>(element);
}

const GUIElementExtension* guiExtension(const irr::gui::IGUIElement* element)
{
    return dynamic_cast<const GUIElementExtension*>(element);
}

bool isTrulyVisible(const irr::gui::IGUIElement* element)
{
    if (!element)
        return false;
    if (const GUIElementExtension* own = guiExtension(element))
        return own->isTrulyVisible();
    // The walk is bounded by the tree's depth; the engine forbids cycles on addChild.
    for (const irr::gui::IGUIElement* e = element; e; e = e->getParent()) {
        if (const GUIElementExtension* own = guiExtension(e); own && e != element)
            return own->isTrulyVisible();
        if (!e->isVisible())
            return false;
    }
    return true;
}

bool isPointerInteractive(const irr::gui::IGUIElement* element)
{
    const GUIElementExtension* own = guiExtension(element);
    return own ? own->isPointerInteractive() : element != nullptr;
}
