#pragma once

#include <IGUIElementFactory.h>

namespace irr {
namespace gui {
class IGUIEnvironment;
}
} // namespace irr

// Teaches the GUI environment the game's element types by name (GUI layouts name their
// elements by type name) and numbers them from 1000 (GUIElementTypes.h). The engine's own
// type names stay with the environment's default factory.
class GUIElementFactory : public irr::gui::IGUIElementFactory
{
public:
    static constexpr irr::s32 kTypeCount = 14;

    // With registerSelf the environment keeps a reference to the factory.
    GUIElementFactory(irr::gui::IGUIEnvironment* environment, bool registerSelf);

    // The new element is owned by its parent (the GUI root without one); null for a name
    // outside the table or a type not made here.
    irr::gui::IGUIElement* addGUIElement(irr::gui::EGUI_ELEMENT_TYPE type,
                                         irr::gui::IGUIElement* parent = nullptr) override;
    irr::gui::IGUIElement* addGUIElement(const irr::c8* typeName, irr::gui::IGUIElement* parent = nullptr) override;
    irr::s32 getCreatableGUIElementTypeCount() const override;
    irr::gui::EGUI_ELEMENT_TYPE getCreateableGUIElementType(irr::s32 index) const override;
    const irr::c8* getCreateableGUIElementTypeName(irr::s32 index) const override;
    const irr::c8* getCreateableGUIElementTypeName(irr::gui::EGUI_ELEMENT_TYPE type) const override;

private:
    irr::gui::IGUIEnvironment* m_environment; // not grabbed: the environment holds us
};
