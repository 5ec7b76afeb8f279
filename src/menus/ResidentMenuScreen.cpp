/*
 * Holds one resident through a handle for the screens derived from it and gives them two ways out:
 * goBack, with the closing sound, and leaveWithoutFeedingScreen, which also drops the resident and
 * sets a zero outro; both stop input and raise m_backRequested.
 */
#include "menus/ResidentMenuScreen.h"

#include "gameplay/BlorvinObject.h"
#include "gui/GUIMenuButton.h"
#include "menus/FeedingScreen.h"

using namespace irr;

ResidentMenuScreen::ResidentMenuScreen(GUIScreen* parent, gui::IGUIEnvironment* environment, BlorvinObject* resident,
                                       bool flag)
    : GUIMenuScreen(parent, environment, flag, false, 600), m_resident(resident)
{
    // Read once at construction, while a feeding screen underneath can still be found.
    m_overFeedingScreen = FeedingScreen::getInstance() != nullptr;
}

void ResidentMenuScreen::close()
{
    setBackEnabled(true);
    GUIMenuScreen::close();
}

void ResidentMenuScreen::goBack()
{
    setInteractive(false);
    if (m_backButton)
        m_backButton->setEnabled(false);
    m_backRequested = true;
    playUISoundById(m_closeSoundId);
}

void ResidentMenuScreen::requestBack() { goBack(); }

BlorvinObject* ResidentMenuScreen::getResident() const { return static_cast<BlorvinObject*>(m_resident.get()); }

void ResidentMenuScreen::leaveWithoutFeedingScreen()
{
    m_overFeedingScreen = false;
    m_resident.reset();
    setInteractive(false);
    setOutroDuration(0.0f);
    m_backRequested = true;
}
