#include "menus/ChangeLimbsScreen.h"

#include "gameplay/BlorvinObject.h"

// L fills this file.

namespace {
ChangeLimbsScreen* s_instance = nullptr;
}

ChangeLimbsScreen::ChangeLimbsScreen(GUIScreen* parent, irr::gui::IGUIEnvironment* environment,
                                     BlorvinObject* resident, const char* creatureDefinition, bool flag)
    : GUIMenuScreen(parent, environment, flag, false, 600), m_resident(resident),
      m_creaturePath(creatureDefinition ? creatureDefinition : "")
{
    s_instance = this;
}
ChangeLimbsScreen::~ChangeLimbsScreen()
{
    if (s_instance == this)
        s_instance = nullptr;
}
ChangeLimbsScreen* ChangeLimbsScreen::getInstance() { return s_instance; }
bool ChangeLimbsScreen::OnEvent(const irr::SEvent& event) { return GUIScreen::OnEvent(event); }
void ChangeLimbsScreen::draw() { GUIMenuScreen::draw(); }
void ChangeLimbsScreen::OnPostRender(irr::u32 timeMs) { GUIMenuScreen::OnPostRender(timeMs); }
void ChangeLimbsScreen::update() { GUIMenuScreen::update(); }
void ChangeLimbsScreen::close() { GUIMenuScreen::close(); }
void ChangeLimbsScreen::goBack() { m_backRequested = true; }
void ChangeLimbsScreen::requestBack() { goBack(); }
void ChangeLimbsScreen::open() {}
void ChangeLimbsScreen::buildContents() {}
bool ChangeLimbsScreen::isPartSelectable(int slot)
{
    (void)slot;
    return false;
}
void ChangeLimbsScreen::confirm() {}
void ChangeLimbsScreen::cancel() {}
void ChangeLimbsScreen::navigate() {}
void ChangeLimbsScreen::setRowFromPart(int slot) { (void)slot; }
BlorvinObject* ChangeLimbsScreen::getResident() const { return static_cast<BlorvinObject*>(m_resident.get()); }
int ChangeLimbsScreen::partRow(int slot, int direction)
{
    (void)slot;
    (void)direction;
    return 0;
}
bool ChangeLimbsScreen::isPartInRow(int slot, int row)
{
    (void)slot;
    (void)row;
    return false;
}
