#include "menus/GUIMainScreen.h"

#include "gui/ScreenManager.h"

#include <IGUIEnvironment.h>

// Stand-in until R lands: an empty root screen.
GUIMainScreen::GUIMainScreen(GUIScreen* parentScreen, irr::gui::IGUIEnvironment* environment,
                             irr::gui::IGUIElement* parent, irr::s32 id, const irr::core::recti& rectangle)
    : GUIScreen(environment, parent, parentScreen, id, rectangle)
{
    setBackEnabled(false);
    setLetsGameRun(true);
}

GUIMainScreen::~GUIMainScreen() = default;

GUIMainScreen* GUIMainScreen::open(irr::gui::IGUIEnvironment* environment)
{
    ScreenManager* screens = ScreenManager::getInstance();
    if (!environment || !screens)
        return nullptr;
    auto* screen = new GUIMainScreen(nullptr, environment, environment->getRootGUIElement(), 0, {0, 0, 100, 100});
    screens->pushScreen(screen, nullptr);
    screen->drop();
    return screen;
}

void GUIMainScreen::draw() { GUIScreen::draw(); }
void GUIMainScreen::OnPostRender(irr::u32 timeMs) { GUIScreen::OnPostRender(timeMs); }
void GUIMainScreen::onFirstPostRender() { m_contentShown = true; }
void GUIMainScreen::update() { GUIScreen::update(); }
void GUIMainScreen::onLanguageChanged() {}
