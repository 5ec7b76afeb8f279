/*
 * Connects the menus to the rest of the game in both directions. Registration stores lambdas in
 * the screen manager's creator table, and each runs later, when its screen is wanted. The shared
 * MenuServices object carries what the game supplies, and the two fade queries read the level
 * manager from it at each call.
 */
#include "menus/MenuScreens.h"

#include "gui/ScreenManager.h"
#include "levels/LevelManager.h"
#include "levels/LoadingScreen.h"
#include "menus/CreditsScreen.h"
#include "menus/DisplayOptionsScreen.h"
#include "menus/FeedingScreen.h"
#include "menus/GUIMainScreen.h"
#include "menus/MainMenuScreen.h"
#include "menus/OptionsScreen.h"
#include "menus/ScopeScreen.h"
#include "menus/ThanksScreen.h"

MenuServices& menuServices()
{
    // Made on the first call and handed out by reference, so what the game sets here is seen by
    // each later caller.
    static MenuServices services;
    return services;
}

void registerMenuScreens(ScreenManager& screens)
{
    registerFeedingScreens(screens);
    registerScopeScreen(screens);
    ScreenCreators& creators = screens.getCreators();
    // The creators capture the screen manager by reference, so it has to be alive whenever one of
    // them is called.
    creators.openTitleScreen = [&screens]() -> GUIScreen* {
        GUIScreen* title = GUIMainScreen::open(screens.getEnvironment());
        // A restart asked for by the options comes back to them: the main menu opens over the
        // root screen at once and, on its first frame as the front screen, reopens the options.
        if (title && MainMenuScreen::getReopenOptionsAfterRestart() && !MainMenuScreen::getInstance())
            MainMenuScreen::open(screens.getEnvironment(), 0);
        // The title is returned even when the main menu was just opened over it.
        return title;
    };
    creators.openMainMenuScreen = [&screens](int startMode) -> GUIScreen* {
        return MainMenuScreen::open(screens.getEnvironment(), startMode);
    };
    creators.openThanksScreen = [&screens]() -> GUIScreen* {
        // The level manager is looked up when the creator runs, so it may be set after
        // registration.
        return ThanksScreen::show(screens.getEnvironment(), menuServices().levels);
    };
    creators.openCredits = [&screens](bool inGame) -> GUIScreen* {
        return CreditsScreen::openCredits(screens.getEnvironment(), inGame, menuServices().levels);
    };
    // Unlike the creators above, this one and the next only construct the screen; the reference
    // from new passes to the caller.
    creators.createOptionsScreen = [&screens](GUIScreen* parent, bool isFrontEnd) -> GUIScreen* {
        if (!screens.getEnvironment())
            return nullptr;
        return new OptionsScreen(parent, screens.getEnvironment(), isFrontEnd);
    };
    creators.createDisplayOptionsScreen = [&screens](GUIScreen* parent, bool isFrontEnd) -> GUIScreen* {
        if (!screens.getEnvironment())
            return nullptr;
        return new DisplayOptionsScreen(parent, screens.getEnvironment(), isFrontEnd);
    };
}

bool isLevelFadeVisible()
{
    LevelManager* levels = menuServices().levels;
    // A missing level manager also makes loading null, so the single test below covers both cases.
    LoadingScreen* loading = levels ? levels->getLoadingScreen() : nullptr;
    return loading ? loading->isFadeVisible() : true;
}

bool isLevelFullyFaded()
{
    LevelManager* levels = menuServices().levels;
    LoadingScreen* loading = levels ? levels->getLoadingScreen() : nullptr;
    return loading ? loading->isFullyFaded() : true;
}
