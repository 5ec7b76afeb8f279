// The objective panel the loading frames draw.
#include "hud/ObjectivePanel.h"

ObjectivePanel::ObjectivePanel(irr::gui::IGUIEnvironment* environment, irr::gui::IGUIElement* parent)
    : GUIMenuScreen(nullptr, environment, false, false, 600)
{
    (void)parent;
}

ObjectivePanel::~ObjectivePanel() = default;

void ObjectivePanel::draw() {}
void ObjectivePanel::setVisible(bool visible)
{
    GUIMenuScreen::setVisible(visible);
    m_wantVisible = visible;
}
void ObjectivePanel::rebuildLayout() {}
void ObjectivePanel::build() {}
