#pragma once

#include <IGUIElementFactory.h>

namespace irr {
namespace gui {
class IGUIEnvironment;
}
} // namespace irr

// Makes the game's GUI element types by name for the GUI environment.
class GUIElementFactory : public irr::gui::IGUIElementFactory
{
public:
    // With registerSelf the environment keeps a reference to the factory.
    GUIElementFactory(irr::gui::IGUIEnvironment* environment, bool registerSelf);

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
