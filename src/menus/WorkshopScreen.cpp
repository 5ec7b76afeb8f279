// (S) The workshop screen.
#include "menus/WorkshopScreen.h"

WorkshopScreen::WorkshopScreen(GUIScreen* parent, irr::gui::IGUIEnvironment* environment)
    : GUIMenuScreen(parent, environment, false, false, 600)
{
}
WorkshopScreen::~WorkshopScreen() = default;
void WorkshopScreen::open() {}
void WorkshopScreen::close() { GUIMenuScreen::close(); }
void WorkshopScreen::back(irr::gui::IGUIElement* button) { GUIMenuScreen::back(button); }
void WorkshopScreen::bringListsToFront() { GUIMenuScreen::bringListsToFront(); }
