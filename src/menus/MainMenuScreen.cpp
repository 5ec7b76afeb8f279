#include "menus/MainMenuScreen.h"

#include "gui/ScreenManager.h"

namespace {
MainMenuScreen* g_instance = nullptr;
bool g_reopenOptions = false;
} // namespace

// Stand-in until M lands: an empty menu.
MainMenuScreen::MainMenuScreen(GUIScreen* parentScreen, irr::gui::IGUIEnvironment* environment, irr::s32 id,
                               bool instantIntro)
    : GUIMenuScreen(parentScreen, environment, false, false, kMenuWidth)
{
    (void)id;
    (void)instantIntro;
    g_instance = this;
}

MainMenuScreen::~MainMenuScreen()
{
    if (g_instance == this)
        g_instance = nullptr;
}

MainMenuScreen* MainMenuScreen::open(irr::gui::IGUIEnvironment* environment, int startMode)
{
    ScreenManager* screens = ScreenManager::getInstance();
    if (!environment || !screens)
        return nullptr;
    auto* screen = new MainMenuScreen(nullptr, environment, 0, true);
    screen->setMode(startMode);
    screens->pushScreen(screen, nullptr);
    screen->drop();
    return screen;
}

MainMenuScreen* MainMenuScreen::getInstance() { return g_instance; }
void MainMenuScreen::setReopenOptionsAfterRestart(bool reopen) { g_reopenOptions = reopen; }
bool MainMenuScreen::getReopenOptionsAfterRestart() { return g_reopenOptions; }
void MainMenuScreen::open() {}
