/*
 * Creates the game's own GUI elements from a type name and translates between type ids, table
 * positions and names. Both addGUIElement overloads end in the one that takes a name, since the
 * numeric one only looks its name up first. That overload settles the parent, finds the screen the
 * widget belongs to, picks the class and leaves the one reference with the parent. The name table,
 * the id base GUI_TYPE_EDITOR and kTypeCount have to agree, because the lookups index the table by
 * the distance of an id from that base.
 */
#include "gui/GUIElementFactory.h"

#include "core/log/Log.h"
#include "gui/GUIButton.h"
#include "gui/GUIEditWindow.h"
#include "gui/GUIEditor.h"
#include "gui/GUIElementTypes.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIImage.h"
#include "gui/GUIMenuButton.h"
#include "gui/GUIMenuOptionCycle.h"
#include "gui/GUINotification.h"
#include "gui/GUIOptionCycle.h"
#include "gui/GUIOptionSlider.h"
#include "gui/GUIScreen.h"
#include "gui/GUIStaticText.h"
#include "gui/GUISubElement.h"
#include "gui/GUITextButton.h"

#include <IGUIEnvironment.h>

#include <cstring>

namespace {

// Index i is type id 1000 + i. Types without a class yet answer null by name.
const irr::c8* const kTypeNames[GUIElementFactory::kTypeCount] = {
    "GUIEditor",       "GUIEditWindow",   "GUIImage",           "GUISubElement", "GUIStaticText",
    "GUIFreeTypeText", "GUINotification", "GUIScreen",          "GUIButton",     "GUIMenuButton",
    "GUIOptionCycle",  "GUIOptionSlider", "GUIMenuOptionCycle", "GUITextButton",
};

// The screen a new widget belongs to: the nearest screen above its parent.
GUIScreen* ownerScreen(irr::gui::IGUIElement* parent)
{
    // The walk starts at the parent itself, so a widget added straight to a screen gets that
    // screen. A widget with no screen above it gets null, which is why the font lookups in
    // addGUIElement test the owner first.
    for (irr::gui::IGUIElement* e = parent; e; e = e->getParent())
        if (auto* screen = dynamic_cast<GUIScreen*>(e))
            return screen;
    return nullptr;
}

} // namespace

GUIElementFactory::GUIElementFactory(irr::gui::IGUIEnvironment* env, bool registerSelf) : m_environment(env)
{
    if (m_environment && registerSelf)
        m_environment->registerGUIElementFactory(this);
}

irr::gui::IGUIElement* GUIElementFactory::addGUIElement(irr::gui::EGUI_ELEMENT_TYPE type, irr::gui::IGUIElement* parent)
{
    // An id with no name gives null, which the other overload answers with null. An engine id
    // gives the engine's name, which matches no class there and so ends in null as well.
    return addGUIElement(getCreateableGUIElementTypeName(type), parent);
}

irr::gui::IGUIElement* GUIElementFactory::addGUIElement(const irr::c8* typeName, irr::gui::IGUIElement* parent)
{
    if (!typeName || !m_environment)
        return nullptr;
    // The root has to stand in before anything is built: the new element is dropped at the end,
    // and without a parent holding it that drop would destroy it.
    if (!parent)
        parent = m_environment->getRootGUIElement();
    irr::gui::IGUIElement* element = nullptr;
    const irr::core::recti r(0, 0, 100, 100);
    GUIScreen* owner = ownerScreen(parent);
    irr::gui::IGUIEnvironment* env = m_environment;
    // Exact names only: letter case and trailing blanks make another name.
    auto is = [typeName](const char* name) { return std::strcmp(typeName, name) == 0; };
    // Tested ahead of the class choice, so a refused editor is not even constructed.
    const bool editor = is(GUIEditor::kTypeName) || is(GUIEditWindow::kTypeName);
    if (editor && !GUIEditor::isDeveloperMode()) {
        // The layout editor belongs to developer mode alone, whoever asks for it.
        logFormat("Warning: GUI element \"%s\" needs developer mode.", typeName);
        return nullptr;
    }
    if (is(GUIEditor::kTypeName))
        element = new GUIEditor(env, -1, parent);
    else if (is(GUIEditWindow::kTypeName))
        element = new GUIEditWindow(env, parent);
    else if (is("GUIImage"))
        element = new GUIImage(env, parent, -1, r);
    else if (is("GUIScreen"))
        element = new GUIScreen(env, parent, nullptr, -1, r);
    else if (is("GUISubElement"))
        element = new GUISubElement(env, parent, -1, r);
    else if (is("GUIStaticText"))
        element = new GUIStaticText(L"", false, env, parent, -1, r, false);
    else if (is("GUIFreeTypeText"))
        element = new GUIFreeTypeText(L"", false, env, parent, -1, r);
    else if (is("GUINotification"))
        element = new GUINotification(env, parent, -1, r);
    else if (is("GUIButton"))
        element = new GUIButton(owner, env, parent, -1, r);
    else if (is("GUIMenuButton"))
        element =
            new GUIMenuButton(owner, L"", owner ? owner->getNamedFont("MenuMedium") : nullptr, env, parent, -1, r);
    else if (is("GUIOptionCycle"))
        element = new GUIOptionCycle(owner, env, parent, -1, r);
    else if (is("GUIOptionSlider"))
        element = new GUIOptionSlider(owner, env, parent, -1, r);
    else if (is("GUIMenuOptionCycle"))
        element = new GUIMenuOptionCycle(owner, L"", owner ? owner->getNamedFont("MenuSmall") : nullptr, 0, false, env,
                                         parent, -1, r);
    else if (is("GUITextButton"))
        element = new GUITextButton(owner, env, parent, -1, r);
    // Null tells the environment that this factory does not make the name, and it goes on to ask
    // its other factories.
    if (!element)
        return nullptr;
    // The parent holds the only reference.
    element->drop();
    return element;
}

irr::s32 GUIElementFactory::getCreatableGUIElementTypeCount() const { return kTypeCount; }

irr::gui::EGUI_ELEMENT_TYPE GUIElementFactory::getCreateableGUIElementType(irr::s32 index) const
{
    // Index 5 gives id 1005. The index is not checked, so callers stay within 0 and kTypeCount -
    // 1.
    return static_cast<irr::gui::EGUI_ELEMENT_TYPE>(GUI_TYPE_EDITOR + index);
}

const irr::c8* GUIElementFactory::getCreateableGUIElementTypeName(irr::s32 index) const
{
    return index >= 0 && index < kTypeCount ? kTypeNames[index] : nullptr;
}

const irr::c8* GUIElementFactory::getCreateableGUIElementTypeName(irr::gui::EGUI_ELEMENT_TYPE type) const
{
    const irr::s32 id = static_cast<irr::s32>(type);
    // Id 1009 reads entry 9, "GUIMenuButton". Ids from 1014 up lie past this table and past the
    // engine's, so they end in null.
    if (id >= GUI_TYPE_EDITOR && id < GUI_TYPE_EDITOR + kTypeCount)
        return kTypeNames[id - GUI_TYPE_EDITOR];
    // The engine's own types keep their names; its table ends at EGUIET_COUNT.
    if (id >= 0 && id < irr::gui::EGUIET_COUNT && m_environment && m_environment->getDefaultGUIElementFactory())
        return m_environment->getDefaultGUIElementFactory()->getCreateableGUIElementTypeName(type);
    return nullptr;
}
