#include "menus/MainMenuScreen.h"

#include "core/DeviceAccess.h"
#include "core/Settings.h"
#include "core/language/LanguageManager.h"
#include "core/log/Log.h"
#include "core/platform/Platform.h"
#include "core/util/FileUtils.h"
#include "core/util/ScreenUtils.h"
#include "core/util/TextUtils.h"
#include "gui/GUIMenuList.h"
#include "gui/GUIMenuOptionCycle.h"
#include "gui/GUITextButton.h"
#include "gui/ScreenManager.h"
#include "levels/LevelList.h"
#include "levels/LevelManager.h"
#include "levels/LoadingScreen.h"
#include "levels/LoadingTransition.h"
#include "levels/SaveManager.h"
#include "levels/Workshop.h"
#include "menus/CreditsScreen.h"
#include "menus/LevelSelectScreen.h"
#include "menus/MenuScreens.h"
#include "menus/OptionsScreen.h"
#include "menus/SaveSlotScreen.h"
#include "menus/WorkshopScreen.h"

#include <IGUIEnvironment.h>
#include <ITimer.h>
#include <IrrlichtDevice.h>

using namespace irr;

namespace {

MainMenuScreen* g_instance = nullptr;
// Lives in the process, not in the game: a restart keeps it.
bool g_reopenOptions = false;

bool acceptsMenuInput()
{
    Platform* platform = Platform::getInstance();
    return !platform || platform->acceptsMenuEvent();
}

core::stringw literal(s32 id)
{
    LanguageManager* language = LanguageManager::getInstance();
    return language ? language->getStringLiteral(id) : core::stringw();
}

u32 deviceTime()
{
    IrrlichtDevice* device = getGameDevice();
    return device ? device->getTimer()->getTime() : 0;
}

// The loading screen's current transition, as a copy of its own with the type of the loading
// background (and, for Continue, a short hold on it).
void useLoadingTransition(LevelManager* levels, float holdTime, bool setHold)
{
    LoadingScreen* loading = levels ? levels->getLoadingScreen() : nullptr;
    if (!loading)
        return;
    LoadingTransition transition = levels->getTransitionSettings();
    transition.type = 2;
    if (setHold)
        transition.holdTime = holdTime;
    loading->setTransition(transition);
}

} // namespace

MainMenuScreen::MainMenuScreen(GUIScreen* parentScreen, gui::IGUIEnvironment* environment, s32 id, bool instantIntro)
    : GUIMenuScreen(parentScreen, environment, false, false, kMenuWidth)
{
    (void)id;
    g_instance = this;
    // The back key belongs to the root screen underneath; the background level keeps running,
    // and the menu stays (drawn) in the stack under the screens it opens.
    setBackEnabled(false);
    setMenuInputFlag(true);
    setLetsGameRun(true);
    setDeleteOnClose(false);
    setAlwaysDraw(true);
    if (menuServices().resetJournalTab)
        menuServices().resetJournalTab();
    startIntro(instantIntro ? 0.001f : m_introDuration);
    open();
}

MainMenuScreen::~MainMenuScreen()
{
    if (g_instance == this)
        g_instance = nullptr;
}

MainMenuScreen* MainMenuScreen::open(gui::IGUIEnvironment* environment, int startMode)
{
    ScreenManager* screens = ScreenManager::getInstance();
    if (!environment || !screens)
        return nullptr;
    auto* screen = new MainMenuScreen(nullptr, environment, 0, true);
    screen->setMode(startMode);
    screens->pushScreen(screen, nullptr);
    screen->drop(); // the GUI root holds it
    return screen;
}

MainMenuScreen* MainMenuScreen::getInstance() { return g_instance; }
void MainMenuScreen::setReopenOptionsAfterRestart(bool reopen) { g_reopenOptions = reopen; }
bool MainMenuScreen::getReopenOptionsAfterRestart() { return g_reopenOptions; }

void MainMenuScreen::open()
{
    setListY(scaled(110) + getReferenceHeight() / 2);
    createLayout(0);
    buildContents();
    selectInitialFocus(nullptr);
    OnPostRender(deviceTime());
}

void MainMenuScreen::buildContents()
{
    bringListsToFront();
    setOptionFont(getNamedFont("MenuMedium"));
    m_continueEntry.reset(nullptr);
    m_newGameEntry.reset(nullptr);
    m_loadEntry.reset(nullptr);
    m_optionsEntry.reset(nullptr);
    m_creditsEntry.reset(nullptr);

    auto add = [this](s32 textId, s32 elementId, void (MainMenuScreen::*handler)(GUIButton*)) {
        GUIMenuButton* entry = createOptionButton(literal(textId).c_str());
        if (!entry)
            return entry;
        entry->clickedEvent.addHandler(Callback<GUIButton*>(this, handler), m_handlerLinks.get());
        entry->setTextAlignment(gui::EGUIA_CENTER, gui::EGUIA_CENTER);
        entry->setID(elementId);
        return entry;
    };

    if (demoModeEnabled) {
        if (countListedLevels() < 2)
            m_newGameEntry.reset(add(0, kDemoId, &MainMenuScreen::onDemo));
        else
            add(0, kDemoId, &MainMenuScreen::onDemo);
        return;
    }
    SaveManager* saves = menuServices().levels ? menuServices().levels->getSaveManager() : nullptr;
    const bool anySave = saves && saves->hasAnyAutoSave();
    if (anySave)
        m_continueEntry.reset(add(1, kContinueId, &MainMenuScreen::onContinue));
    m_newGameEntry.reset(add(7, kNewGameId, &MainMenuScreen::onNewGame));
    if (anySave)
        m_loadEntry.reset(add(2, kLoadId, &MainMenuScreen::onLoad));
    // The last scan's list, or a folder that holds anything a scan would look at.
    if (!workshopLevels().empty() || countWorkshopFolderItems() > 0)
        add(3, kUserLevelsId, &MainMenuScreen::onUserLevels);
    m_optionsEntry.reset(add(4, kOptionsId, &MainMenuScreen::onOptions));
    m_creditsEntry.reset(add(95, kCreditsId, &MainMenuScreen::onCredits));
    add(6, kQuitId, &MainMenuScreen::onQuit);
}

GUIMenuButton* MainMenuScreen::findEntry(s32 elementId) const
{
    for (s32 i = 0; m_optionList && i < m_optionList->getRowCount(); ++i)
        if (auto* entry = dynamic_cast<GUIMenuButton*>(m_optionList->getRow(i)); entry && entry->getID() == elementId)
            return entry;
    return nullptr;
}

// ---- entries ----

void MainMenuScreen::openAfterOutro(GUIScreen* screen)
{
    transitionTo(screen);
    screen->drop(); // the menu holds it until its outro pushes it
}

void MainMenuScreen::onContinue(GUIButton*)
{
    if (!acceptsMenuInput())
        return;
    core::stringc path;
    if (!findContinuePath(path)) {
        openLoadInstead();
        return;
    }
    startOutro(m_outroDuration);
    setCloseAction("Continue");
}

void MainMenuScreen::onNewGame(GUIButton*)
{
    if (!acceptsMenuInput())
        return;
    openAfterOutro(new SaveSlotScreen(SaveSlotScreen::NewGame, this, Environment, false));
}

void MainMenuScreen::onLoad(GUIButton*)
{
    if (!acceptsMenuInput())
        return;
    openLoadInstead();
}

void MainMenuScreen::openLoadInstead()
{
    openAfterOutro(new SaveSlotScreen(SaveSlotScreen::Load, this, Environment, false));
}

void MainMenuScreen::onUserLevels(GUIButton*)
{
    if (!acceptsMenuInput())
        return;
    openAfterOutro(new WorkshopScreen(this, Environment));
}

void MainMenuScreen::onOptions(GUIButton*)
{
    if (!acceptsMenuInput())
        return;
    openAfterOutro(new OptionsScreen(this, Environment, true));
}

void MainMenuScreen::onCredits(GUIButton*)
{
    if (!acceptsMenuInput())
        return;
    openAfterOutro(new CreditsScreen(this, Environment, false, menuServices().levels));
}

void MainMenuScreen::onQuit(GUIButton*)
{
    if (!acceptsMenuInput())
        return;
    ScreenManager* screens = ScreenManager::getInstance();
    if (screens && screens->getServices().requestQuit)
        screens->getServices().requestQuit();
}

void MainMenuScreen::onDemo(GUIButton*)
{
    if (!acceptsMenuInput())
        return;
    if (countListedLevels() < 2) {
        startOutro(m_outroDuration);
        setCloseAction("NewGame");
        return;
    }
    openAfterOutro(new LevelSelectScreen(this, Environment, false, 2, menuServices().levels));
}

// ---- flows ----

bool MainMenuScreen::findContinuePath(core::stringc& path)
{
    path = "";
    LevelManager* levels = menuServices().levels;
    SaveManager* saves = levels ? levels->getSaveManager() : nullptr;
    if (!saves) {
        logFormat("Warning: Continue: no save manager; nothing to resume.");
        return false;
    }
    if (saves->hasAutoSave()) {
        const core::stringc& checkpoint = levels->getCheckpointPath();
        if (!checkpoint.empty() && fileExists(checkpoint)) {
            path = checkpoint;
            return true;
        }
        logFormat("Warning: Continue: checkpoint file \"%s\" is missing; trying the save's level.", checkpoint.c_str());
    }
    // The save file is outside input: its level must be one of the game's content paths.
    const core::stringc level = saves->getAutoSavePath();
    if (level.empty()) {
        logFormat("Warning: Continue: save slot %d holds no level to resume; opening the slots to load.",
                  saves->getActiveSlot());
        return false;
    }
    if (!isAllowedContentPath(level.c_str(), "the save", "AutoSavePath"))
        return false;
    if (!fileExists(level)) {
        logFormat("Warning: Continue: the save's level \"%s\" does not exist; opening the slots to load.",
                  level.c_str());
        return false;
    }
    path = level;
    return true;
}

void MainMenuScreen::continueGame(const core::stringc& path)
{
    LevelManager* levels = menuServices().levels;
    if (!levels)
        return;
    levels->setLaunchMode(1);
    useLoadingTransition(levels, 0.5f, true);
    if (LoadingScreen* loading = levels->getLoadingScreen())
        loading->queueLevelChange(nullptr, path.c_str(), true, true);
}

void MainMenuScreen::startDemoGame()
{
    LevelManager* levels = menuServices().levels;
    if (!levels)
        return;
    const core::stringc first = getFirstLevelPath();
    if (first.empty()) {
        logFormat("Warning: no level is listed to start the demo with.");
        return;
    }
    if (SaveManager* saves = levels->getSaveManager()) {
        saves->setSavingEnabled(false);
        saves->clearProgress();
        saves->setAutoSavePath(first.c_str());
        saves->setLastSaveDate();
        saves->setSavingEnabled(true);
    }
    levels->setLaunchMode(1);
    useLoadingTransition(levels, 0.0f, false);
    if (LoadingScreen* loading = levels->getLoadingScreen())
        loading->queueLevelChange(nullptr, first.c_str(), true, true);
}

// ---- screen ----

void MainMenuScreen::close()
{
    const std::string& action = getCloseAction();
    const bool continuing = equalsIgnoringAsciiCase(action.c_str(), "Continue");
    const bool demoGame = equalsIgnoringAsciiCase(action.c_str(), "NewGame");
    if (!continuing && !demoGame) {
        GUIMenuScreen::close();
        return;
    }
    if (continuing) {
        core::stringc path;
        if (!findContinuePath(path)) {
            // The save changed during the outro: the slots to load from, the menu under them.
            setCloseAction("");
            auto* slots = new SaveSlotScreen(SaveSlotScreen::Load, this, Environment, false);
            setReturnScreen(slots);
            slots->drop(); // the return screen holds it now
            GUIMenuScreen::close();
            return;
        }
        continueGame(path);
    } else {
        startDemoGame();
    }
    if (ScreenManager* screens = ScreenManager::getInstance())
        screens->popScreen(this, true);
}

void MainMenuScreen::back(gui::IGUIElement*)
{
    setInteractive(false);
    setCloseAction("");
    startOutro(m_outroDuration);
}

bool MainMenuScreen::OnEvent(const SEvent& event)
{
    if (!acceptsMenuInput())
        return true;
    return GUIMenuScreen::OnEvent(event);
}

void MainMenuScreen::activate()
{
    if (!acceptsMenuInput())
        return;
    GUIMenuScreen::activate();
    const gui::IGUIElement* focused = getFocusedElement();
    const s32 focusedId = focused ? focused->getID() : -10;
    // The fonts may have changed while another screen was in front.
    setOptionFont(getNamedFont("MenuMedium"));
    for (s32 i = 0; m_optionFont && m_optionList && i < m_optionList->getRowCount(); ++i)
        if (auto* entry = dynamic_cast<GUIMenuButton*>(m_optionList->getRow(i)))
            if (GUITextButton* label = entry->getLabel())
                label->setFont(m_optionFont);
    if (GUIMenuButton* entry = findEntry(focusedId))
        setFocusedElement(entry);
}

void MainMenuScreen::onLanguageChanged()
{
    const gui::IGUIElement* focused = getFocusedElement();
    const s32 focusedId = focused ? focused->getID() : -10;
    GUIMenuScreen::onLanguageChanged();
    if (GUIMenuButton* entry = findEntry(focusedId))
        setFocusedElement(entry);
}

void MainMenuScreen::OnPostRender(u32 timeMs)
{
    GUIMenuScreen::OnPostRender(timeMs);
    if (isLevelFullyFaded())
        return;
    m_startMode = 0;
    // Once the menu is the front screen: an outro begun before it is pushed would be undone by
    // the intro of its first activation.
    if (g_reopenOptions && isActiveScreen() && !isClosing()) {
        g_reopenOptions = false;
        if (GUIMenuButton* options = m_optionsEntry.get()) {
            setFocusedElement(options);
            onOptions(options);
        }
    }
}

void MainMenuScreen::draw()
{
    const s32 alpha = static_cast<s32>(getTransitionAlpha() * 255.0f);
    for (s32 i = 0; m_optionList && i < m_optionList->getRowCount(); ++i)
        if (auto* entry = dynamic_cast<GUIImage*>(m_optionList->getRow(i)))
            entry->setTreeAlpha(alpha);
    GUIMenuScreen::draw();
}
