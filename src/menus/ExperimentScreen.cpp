#include "menus/ExperimentScreen.h"

#include "gameplay/BlorvinObject.h"

// L fills this file.

namespace {
ExperimentScreen* s_instance = nullptr;
}

ExperimentScreen::ExperimentScreen(GUIScreen* parent, irr::gui::IGUIEnvironment* environment,
                                   BlorvinObject* resident, bool flag)
    : GUIMenuScreen(parent, environment, flag, false, 600), m_resident(resident)
{
    s_instance = this;
}
ExperimentScreen::~ExperimentScreen()
{
    if (s_instance == this)
        s_instance = nullptr;
}
ExperimentScreen* ExperimentScreen::getInstance() { return s_instance; }
void ExperimentScreen::draw() { GUIMenuScreen::draw(); }
void ExperimentScreen::OnPostRender(irr::u32 timeMs) { GUIMenuScreen::OnPostRender(timeMs); }
void ExperimentScreen::update() { GUIMenuScreen::update(); }
void ExperimentScreen::close() { GUIMenuScreen::close(); }
void ExperimentScreen::goBack() { m_backRequested = true; }
void ExperimentScreen::requestBack() { goBack(); }
void ExperimentScreen::open() {}
void ExperimentScreen::buildContents() {}
void ExperimentScreen::chooseCreature(GUIButton* option) { (void)option; }
BlorvinObject* ExperimentScreen::getResident() const { return static_cast<BlorvinObject*>(m_resident.get()); }
std::vector<std::string> ExperimentScreen::splitHistory(const char* history)
{
    (void)history;
    return {};
}
bool ExperimentScreen::sortsBefore(const ExperimentEntry& a, const ExperimentEntry& b) { return a.sortName < b.sortName; }
