#include "menus/LevelSelectScreen.h"

#include "core/DeviceAccess.h"
#include "core/Settings.h"
#include "core/language/LanguageManager.h"
#include "core/util/ScreenUtils.h"
#include "core/util/TextUtils.h"
#include "gui/DialogBox.h"
#include "gui/GUIButton.h"
#include "gui/ScreenManager.h"
#include "levels/LevelList.h"
#include "levels/LevelManager.h"
#include "levels/LoadingScreen.h"
#include "levels/LoadingTransition.h"
#include "levels/SaveManager.h"

#include <IGUIEnvironment.h>
#include <ITimer.h>
#include <IrrlichtDevice.h>

using namespace irr;

namespace {

core::stringw literal(s32 id)
{
    LanguageManager* language = LanguageManager::getInstance();
    return language ? language->getStringLiteral(id) : core::stringw();
}

LevelEntry* findEntry(const gui::IGUIElement* button)
{
    for (LevelEntry& entry : getLevelList())
        if (entry.menuItem && entry.menuItem == button)
            return &entry;
    return nullptr;
}

} // namespace

LevelSelectScreen::LevelSelectScreen(GUIScreen* relatedScreen, gui::IGUIEnvironment* environment, bool menuFlag,
                                     int kindFilter, LevelManager* levels)
    : GUIMenuScreen(relatedScreen, environment, menuFlag, false, 600), m_kindFilter(kindFilter), m_levels(levels),
      m_menuFlag(menuFlag)
{
    open();
}

LevelSelectScreen::~LevelSelectScreen()
{
    // The entries point at our buttons only while we exist.
    clearLevelMenuItems();
}

void LevelSelectScreen::open()
{
    setOptionHeight(scaleToScreen(35));
    createLayout(0);
    setTitleWithFont(L"Levels", getNamedFont("MenuLarge"));
    bringListsToFront();
    createBackButton();

    const core::stringc target = m_levels ? m_levels->getLastGameplayLevelPath() : core::stringc("INVALID");
    m_preselected = nullptr;
    for (GUIMenuButton* option : m_options) {
        const LevelEntry* entry = findEntry(option);
        if (entry && equalsIgnoringAsciiCase(entry->path.c_str(), target.c_str())) {
            m_preselected = option;
            // Preselected once: the next opening starts at the top again.
            if (m_levels)
                m_levels->setLastGameplayLevelPath("");
            break;
        }
    }
    selectInitialFocus(m_preselected);
    setVisibleRowCount(12);
    IrrlichtDevice* device = getGameDevice();
    OnPostRender(device ? device->getTimer()->getTime() : 0);
}

void LevelSelectScreen::bringListsToFront()
{
    GUIMenuScreen::bringListsToFront();
    setOptionFont(getNamedFont("Objective"));
    m_options.clear();
    for (LevelEntry& entry : getLevelList()) {
        if (entry.kind != m_kindFilter || entry.isHidden)
            continue;
        GUIMenuButton* button = createOptionButton(entry.title.c_str());
        if (!button)
            continue;
        button->clickedEvent.addHandler(Callback<GUIButton*>(this, &LevelSelectScreen::onLevelPressed),
                                        m_handlerLinks.get());
        core::stringw tooltip = entry.description;
        if (entry.devBestTime != 0.0f)
            tooltip += core::stringw(L"  ") + literal(128) + L": ["
                       + formatTimeHMSWide(entry.devBestTime, false, false, false) + L"]";
        button->setToolTipText(tooltip.c_str());
        button->setName(entry.path.c_str());
        button->selectedEvent.addHandler(Callback<GUIButton*>(this, &LevelSelectScreen::onOptionFocused),
                                         m_handlerLinks.get());
        entry.menuItem = button;
        m_options.push_back(button);
    }
}

DialogBox* LevelSelectScreen::getDemoQuestion() const { return m_demoQuestion.get(); }

void LevelSelectScreen::onLevelPressed(GUIButton* button)
{
    const LevelEntry* entry = findEntry(button);
    m_pressedOption = button;
    if (!demoModeEnabled || !entry || entry->isFirstLevel) {
        if (m_levels)
            m_levels->setLaunchMode(m_kindFilter);
        startOutros();
        return;
    }
    ScreenManager* manager = ScreenManager::getInstance();
    std::vector<DialogBoxOption> options(2);
    options[0].text = literal(102);
    options[1].text = literal(103);
    // A plain question: its title asks it, and backing out answers with no option, which
    // starts nothing.
    auto* box = new DialogBox(this, Environment, literal(1000).c_str(), options, DialogBoxMode::Plain, false);
    // Our handler goes with us should the box outlive this screen.
    box->optionChosenEvent.addHandler(
        Callback<const DialogBoxOption*, DialogBox*>(this, &LevelSelectScreen::onDemoChoice), m_handlerLinks.get());
    m_demoQuestion.reset(box);
    if (manager)
        manager->pushScreen(box, this);
    box->drop();
}

void LevelSelectScreen::onDemoChoice(const DialogBoxOption* option, DialogBox*)
{
    m_demoQuestion.reset(nullptr);
    const s32 index = option ? option->index : -1;
    if (index == 0 && m_pressedOption) {
        // The controls course first; the chosen level follows it.
        if (m_levels)
            m_levels->setNextLevelPath(m_pressedOption->getName());
        m_pressedOption->setName(kControlsLevelPath);
    }
    if (index == 0 || index == 1)
        startOutros();
}

void LevelSelectScreen::startOutros()
{
    if (GUIScreen* related = getRelatedScreen())
        related->startOutro(m_outroDuration);
    startOutro(m_outroDuration);
    setCloseAction("Level");
}

void LevelSelectScreen::back(gui::IGUIElement*)
{
    setInteractive(false);
    startOutro(m_outroDuration);
    setCloseAction("MainMenu");
    GUIButton::playUISound(kCloseSoundId);
}

void LevelSelectScreen::close()
{
    const std::string& action = getCloseAction();
    if (equalsIgnoringAsciiCase(action.c_str(), "MainMenu")) {
        if (m_menuFlag && m_levels) {
            m_levels->queueCurrentTransition();
            m_levels->queueReturnToMainMenu();
        } else {
            GUIMenuScreen::close();
        }
        return;
    }
    if (equalsIgnoringAsciiCase(action.c_str(), "Level")) {
        startChosenLevel();
        return;
    }
    GUIMenuScreen::close();
}

void LevelSelectScreen::startChosenLevel()
{
    if (!m_levels || !m_pressedOption)
        return;
    m_levels->setLaunchMode(m_kindFilter);
    LoadingScreen* loading = m_levels->getLoadingScreen();
    if (loading) {
        LoadingTransition transition = m_levels->getTransitionSettings();
        transition.type = 2;
        loading->setTransition(transition);
    }
    core::stringc path = m_pressedOption->getName();
    SaveManager* saves = m_levels->getSaveManager();
    if (saves && saves->hasAutoSave() && equalsIgnoringAsciiCase(saves->getAutoSavePath().c_str(), path.c_str())) {
        // The save already stands in that level: go on from its checkpoint.
        path = m_levels->getCheckpointPath();
    } else if (saves) {
        saves->setAutoSavePath(path.c_str());
        saves->setAutoSaveExists(false);
        saves->setAutoSavePathAndTime(path.c_str());
        saves->save();
    }
    if (loading)
        loading->queueLevelChange(nullptr, path.c_str(), true, true);
}
