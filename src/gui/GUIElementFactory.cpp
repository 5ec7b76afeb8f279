#include "gui/GUIElementFactory.h"

#include <IGUIEnvironment.h>

GUIElementFactory::GUIElementFactory(irr::gui::IGUIEnvironment* env, bool registerSelf) : m_environment(env)
{
    if (m_environment && registerSelf)
        m_environment->registerGUIElementFactory(this);
}

// The element types join the table here as the GUI framework grows them.
irr::gui::IGUIElement* GUIElementFactory::addGUIElement(irr::gui::EGUI_ELEMENT_TYPE, irr::gui::IGUIElement*)
{
    return nullptr;
}

irr::gui::IGUIElement* GUIElementFactory::addGUIElement(const irr::c8*, irr::gui::IGUIElement*) { return nullptr; }

irr::s32 GUIElementFactory::getCreatableGUIElementTypeCount() const { return 0; }

irr::gui::EGUI_ELEMENT_TYPE GUIElementFactory::getCreateableGUIElementType(irr::s32) const
{
    return irr::gui::EGUIET_ELEMENT;
}

const irr::c8* GUIElementFactory::getCreateableGUIElementTypeName(irr::s32) const { return nullptr; }

const irr::c8* GUIElementFactory::getCreateableGUIElementTypeName(irr::gui::EGUI_ELEMENT_TYPE) const { return nullptr; }
