/*
 * Runs the options menu, the hub from which the separate option pages open. The constructor builds
 * the menu at once, and each entry's handler makes a page and passes it to openPage(), which lets
 * the menu's outro push it. Resetting takes the same path with a confirmation box, whose choice
 * comes back to onResetChosen(). In the front end, closing also makes sure that the background
 * level is loaded or on its way.
 */
#include "menus/OptionsScreen.h"

#include "core/DeviceAccess.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/language/LanguageManager.h"
#include "gui/DialogBox.h"
#include "gui/GUIMenuButton.h"
#include "gui/GUIMenuList.h"
#include "gui/ScreenManager.h"
#include "levels/LevelEvent.h"
#include "levels/LevelManager.h"
#include "levels/LoadingScreen.h"
#include "menus/AdvancedGraphicsScreen.h"
#include "menus/AudioOptionsScreen.h"
#include "menus/ControlsScreen.h"
#include "menus/DebugMenuScreen.h"
#include "menus/DisplayOptionsScreen.h"
#include "menus/GameOptionsScreen.h"
#include "menus/MenuDialogs.h"
#include "menus/MenuScreens.h"
#include "menus/OptionPage.h"

#include <IrrlichtDevice.h>

#include <cstring>

using irr::s32;

namespace {

// Changes only A to Z, whatever the locale: 'L' is 76 and becomes 76 - 65 + 97 = 108, 'l'. Other
// characters pass through.
char foldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool developerOverlayShown()
{
    // The developerMode callback may be unset, so it is tested before it is called. The overlay
    // flag alone is not enough without developer mode.
    ScreenManager* screens = ScreenManager::getInstance();
    const bool developer = screens && screens->getServices().developerMode && screens->getServices().developerMode();
    return developer && runState().developerOverlay;
}

} // namespace

OptionsScreen::OptionsScreen(GUIScreen* parentScreen, irr::gui::IGUIEnvironment* environment, bool isFrontEnd)
    : GUIMenuScreen(parentScreen, environment, false, false, kMenuWidth), m_isFrontEnd(isFrontEnd)
{
    setName("OptionsScreen");
    setOutroDuration(0.0f);
    setLayoutMode(1);
    // Under the pause menu the world stays paused; in the front end the background level runs.
    setLetsGameRun(isFrontEnd);
    setMenuInputFlag(isFrontEnd);
    // Comes last because the entries depend on m_isFrontEnd and the settings above. Called from a
    // constructor, it runs this class's open(), not an override in a derived class.
    open();
}

bool OptionsScreen::isSameLevelPath(const char* a, const char* b)
{
    // Two null paths count as equal; a null and a real path do not.
    if (!a || !b)
        return a == b;
    const std::size_t length = std::strlen(a);
    if (length != std::strlen(b))
        return false;
    // Only letter case is forgiven: "A/b" matches "a/B", but a slash and a backslash differ.
    for (std::size_t i = 0; i < length; ++i)
        if (foldAscii(a[i]) != foldAscii(b[i]))
            return false;
    return true;
}

void OptionsScreen::open()
{
    setOptionSpacing(scaled(9));
    createLayout(0);
    createBackButton();
    setTitle(OptionPage::text(kTitleText).c_str());
    buildEntries();
    if (m_optionList)
        m_optionList->arrangeRows();
    selectInitialFocus(nullptr);
    irr::IrrlichtDevice* device = getGameDevice();
    OnPostRender(device ? device->getTimer()->getTime() : 0);
}

void OptionsScreen::buildEntries()
{
    bringListsToFront();
    setOptionFont(getNamedFont("MenuMedium"));
    // Entries appear in the order they are added; the element id set here is what findEntry()
    // looks for.
    auto add = [this](const irr::core::stringw& text, s32 id, void (OptionsScreen::*handler)(GUIButton*)) {
        GUIMenuButton* entry = addOption(text.c_str(), this, handler);
        if (!entry)
            return;
        entry->setID(id);
        entry->setTextAlignment(irr::gui::EGUIA_CENTER, irr::gui::EGUIA_CENTER);
    };
    add(OptionPage::text(10), kGameId, &OptionsScreen::onGame);
    add(OptionPage::text(18), kDisplayId, &OptionsScreen::onDisplay);
    add(OptionPage::text(11), kAdvancedId, &OptionsScreen::onAdvanced);
    add(OptionPage::text(12), kControlsId, &OptionsScreen::onControls);
    add(OptionPage::text(15), kAudioId, &OptionsScreen::onAudio);
    // Decided once, while the menu is built, so switching the overlay on or off later does not
    // change a menu that is already open.
    if (developerOverlayShown())
        add(L"Debug", kDebugId, &OptionsScreen::onDebug);
    if (m_isFrontEnd)
        add(OptionPage::text(17), kResetId, &OptionsScreen::onReset);
}

GUIMenuButton* OptionsScreen::findEntry(s32 elementId) const
{
    // A missing list ends the loop at once, and rows that are not menu buttons fail the cast and
    // are passed over.
    for (s32 i = 0; m_optionList && i < m_optionList->getRowCount(); ++i)
        if (auto* entry = dynamic_cast<GUIMenuButton*>(m_optionList->getRow(i)); entry && entry->getID() == elementId)
            return entry;
    return nullptr;
}

void OptionsScreen::openPage(GUIScreen* page)
{
    // The menu has to take its hold on the page before the reference from new is dropped. The page
    // must not be null, as it is used without a test.
    transitionTo(page);
    page->drop(); // the menu holds it until its outro pushes it
}

// Each page gets this menu as its parent and the same front-end or in-game mode.
void OptionsScreen::onGame(GUIButton*) { openPage(new GameOptionsScreen(this, Environment, m_isFrontEnd)); }
void OptionsScreen::onDisplay(GUIButton*) { openPage(new DisplayOptionsScreen(this, Environment, m_isFrontEnd)); }
void OptionsScreen::onAdvanced(GUIButton*) { openPage(new AdvancedGraphicsScreen(this, Environment, m_isFrontEnd)); }
void OptionsScreen::onControls(GUIButton*) { openPage(new ControlsScreen(this, Environment, m_isFrontEnd)); }
void OptionsScreen::onAudio(GUIButton*) { openPage(new AudioOptionsScreen(this, Environment, m_isFrontEnd)); }
void OptionsScreen::onDebug(GUIButton*) { openPage(new DebugMenuScreen(this, Environment, m_isFrontEnd)); }

void OptionsScreen::confirmResetSettings()
{
    NoticeDialogBox* box = makeConfirmationBox(this, Environment, kResetBody);
    if (!box)
        return;
    // Attached before openPage(), which gives up this function's reference to the box.
    box->optionChosenEvent.addHandler(this, &OptionsScreen::onResetChosen);
    openPage(box);
}

void OptionsScreen::onResetChosen(const DialogBoxOption*, DialogBox* box)
{
    // Index 0 is the confirm option; declining, which is also the back input's choice, gives 1 and
    // leaves the settings alone.
    if (!box || box->getChosenIndex() != 0)
        return;
    if (Settings* settings = Settings::getInstance())
        settings->reload();
}

void OptionsScreen::back(irr::gui::IGUIElement*)
{
    if (isClosing())
        return;
    // The entries stop taking input first, so none can open a page while the menu is leaving.
    setInteractive(false);
    startOutro(m_outroDuration);
    playUISoundById(getCloseSoundId());
}

void OptionsScreen::returnToBackgroundLevel()
{
    LevelManager* levels = menuServices().levels;
    LoadingScreen* loading = levels ? levels->getLoadingScreen() : nullptr;
    // Nothing is queued without a loading screen, or when the background level is already the
    // current one.
    if (!loading || isSameLevelPath(levels->getLevelPath().c_str(), kBackgroundLevel))
        return;
    // A switch back is already on its way (the menu closed once more before it ran).
    if (isSameLevelPath(loading->getTargetLevelPath().c_str(), kBackgroundLevel)
        && levels->hasQueuedLevelEvent(LevelEventType::LoadLevel))
        return;
    loading->queueLevelSwitch(kBackgroundLevel, true);
}

void OptionsScreen::close()
{
    // May run on more than one close of the same menu; the checks in returnToBackgroundLevel()
    // keep a second switch from being queued.
    if (m_isFrontEnd)
        returnToBackgroundLevel();
    // Set afresh before each base close: the menu is deleted when it has no return screen and kept
    // when it has one.
    setDeleteOnClose(getReturnScreen() == nullptr);
    GUIMenuScreen::close();
}
