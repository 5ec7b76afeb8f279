#include "gui/GUIElementFactory.h"

#include "gui/GUIElementTypes.h"
#include "gui/GUIImage.h"
#include "gui/GUIScreen.h"

#include <IGUIEnvironment.h>

#include <cstring>

namespace {

// Index i is type id 1000 + i. Types without a class yet answer null by name.
const irr::c8* const kTypeNames[GUIElementFactory::kTypeCount] = {
    "GUIEditor",       "GUIEditWindow",   "GUIImage",  "GUISubElement", "GUIStaticText",
    "GUIFreeTypeText", "GUINotification", "GUIScreen", "GUIButton",
};

} // namespace

GUIElementFactory::GUIElementFactory(irr::gui::IGUIEnvironment* env, bool registerSelf) : m_environment(env)
{
    if (m_environment && registerSelf)
        m_environment->registerGUIElementFactory(this);
}

irr::gui::IGUIElement* GUIElementFactory::addGUIElement(irr::gui::EGUI_ELEMENT_TYPE type, irr::gui::IGUIElement* parent)
{
    return addGUIElement(getCreateableGUIElementTypeName(type), parent);
}

irr::gui::IGUIElement* GUIElementFactory::addGUIElement(const irr::c8* typeName, irr::gui::IGUIElement* parent)
{
    if (!typeName || !m_environment)
        return nullptr;
    if (!parent)
        parent = m_environment->getRootGUIElement();
    irr::gui::IGUIElement* element = nullptr;
    // Exact names only: letter case and trailing blanks make another name.
    if (std::strcmp(typeName, "GUIImage") == 0)
        element = new GUIImage(m_environment, parent, -1, irr::core::recti(0, 0, 100, 100));
    else if (std::strcmp(typeName, "GUIScreen") == 0)
        element = new GUIScreen(m_environment, parent, nullptr, -1, irr::core::recti(0, 0, 100, 100));
    if (!element)
        return nullptr;
    // The parent holds the only reference.
    element->drop();
    return element;
}

irr::s32 GUIElementFactory::getCreatableGUIElementTypeCount() const { return kTypeCount; }

irr::gui::EGUI_ELEMENT_TYPE GUIElementFactory::getCreateableGUIElementType(irr::s32 index) const
{
    return static_cast<irr::gui::EGUI_ELEMENT_TYPE>(GUI_TYPE_EDITOR + index);
}

const irr::c8* GUIElementFactory::getCreateableGUIElementTypeName(irr::s32 index) const
{
    return index >= 0 && index < kTypeCount ? kTypeNames[index] : nullptr;
}

const irr::c8* GUIElementFactory::getCreateableGUIElementTypeName(irr::gui::EGUI_ELEMENT_TYPE type) const
{
    const irr::s32 id = static_cast<irr::s32>(type);
    if (id >= GUI_TYPE_EDITOR && id < GUI_TYPE_EDITOR + kTypeCount)
        return kTypeNames[id - GUI_TYPE_EDITOR];
    // The engine's own types keep their names; its table ends at EGUIET_COUNT.
    if (id >= 0 && id < irr::gui::EGUIET_COUNT && m_environment && m_environment->getDefaultGUIElementFactory())
        return m_environment->getDefaultGUIElementFactory()->getCreateableGUIElementTypeName(type);
    return nullptr;
}
