/*
 * Offers the creatures of a resident's feeding history as rows and opens the limb selection for
 * the one pressed. The constructor ends in open, which lays out the screen and fills the rows
 * through collectEntries; from then on update polls the keys, while clicks arrive through OnEvent.
 * The randomize toggle and the return go through the FeedingScreen instance, which is looked up
 * afresh each time because it may be gone. Leaving runs through m_backRequested, from which update
 * starts the outro.
 */
#include "menus/ExperimentScreen.h"

#include "content/scene/DefinitionCache.h"
#include "core/attributes/AttributeSet.h"
#include "core/language/LanguageManager.h"
#include "core/log/Log.h"
#include "core/util/FileUtils.h"
#include "gameplay/BlorvinObject.h"
#include "gameplay/PlayerAccess.h"
#include "gameplay/ResidentState.h"
#include "gui/GUIButton.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/ScreenManager.h"
#include "input/InputActionMap.h"
#include "input/InputManager.h"
#include "levels/DeveloperTools.h"
#include "levels/LevelInfo.h"
#include "levels/LevelManager.h"
#include "menus/ChangeLimbsScreen.h"
#include "menus/FeedingAccess.h"
#include "menus/FeedingScreen.h"

#include <IGUIButton.h>

#include <algorithm>

using namespace irr;

namespace {

// Also a mode switch: while this is set, the feeding flow takes nothing from the inventory and
// does not count the meal.
ExperimentScreen* s_instance = nullptr;

constexpr const char* kMunchkitsDefinition = "Content/Definitions/Munchkits.xml";
constexpr s32 kTitleString = 500;
constexpr s32 kVisibleRows = 10;

} // namespace

ExperimentScreen::ExperimentScreen(GUIScreen* parent, gui::IGUIEnvironment* environment, BlorvinObject* resident,
                                   bool flag)
    : ResidentMenuScreen(parent, environment, resident, flag)
{
    s_instance = this;
    setName("ExperimentScreen");
    logMessage("Entering Experiment Screen...", ELL_INFORMATION);
    setInGame(true);
    setBackEnabled(true);
    setMenuInputFlag(true);
    setLetsGameRun(true);
    // Looked up once. Without an action map the id stays -1, and update then skips the toggle key.
    if (InputActionMap* map = feedingPlayerActions())
        m_menuToggleAction = map->findAction("Menu Toggle");
    setLayoutMode(0);
    setID(-1);
    setIntroDuration(kIntroSeconds);
    startIntro(m_introDuration);
    // A virtual call in a constructor: this class's open runs, even if a derived class overrides
    // it.
    open();
}

ExperimentScreen::~ExperimentScreen()
{
    logMessage("Exiting Experiment Screen...", ELL_INFORMATION);
    // A newer screen may have registered itself already; the older one must not clear that entry.
    if (s_instance == this)
        s_instance = nullptr;
}

ExperimentScreen* ExperimentScreen::getInstance() { return s_instance; }

bool ExperimentScreen::OnEvent(const SEvent& event)
{
    // Only a click on the toggle prompt toggles through onAction: its key is read in update.
    m_toggleClicked = event.EventType == EET_GUI_EVENT && event.GUIEvent.EventType == gui::EGET_BUTTON_CLICKED
                      && m_actionButton && event.GUIEvent.Caller == m_actionButton;
    // The base handler may call onAction before it returns, so the flag is set just for the length
    // of this call.
    const bool handled = GUIScreen::OnEvent(event);
    m_toggleClicked = false;
    return handled;
}

void ExperimentScreen::draw()
{
    const FeedingScreen* feeding = FeedingScreen::getInstance();
    if (feeding && feeding->isQuestCompleteLocked())
        return;
    GUIMenuScreen::draw();
}

void ExperimentScreen::update()
{
    GUIMenuScreen::update();
    FeedingScreen* feeding = FeedingScreen::getInstance();
    if (isActiveScreen() && isShown()) {
        InputActionMap* map = feedingPlayerActions();
        // A key bound to both back and pause does not go back here, since both actions are then
        // pressed in the same tick.
        if (map && map->wasActionPressed(InputActionMap::MENU_BACK)
            && !map->wasActionPressed(InputActionMap::PAUSE_GAME) && !isDeveloperPanelOpen() && isPauseForbidden())
            goBack();
        const bool toggled = map && m_menuToggleAction >= 0 && map->wasActionPressed(m_menuToggleAction);
        if (toggled && feeding)
            feeding->toggleRandomize();
        // The quest lock closes the screen by itself: input goes off, the back prompt disappears,
        // and the request is picked up further down in the same tick, with no outro time.
        if (feeding && feeding->isQuestCompleteLocked()) {
            setInteractive(false);
            if (m_backButton) {
                m_backButton->setEnabled(false);
                m_backButton->setVisible(false);
            }
            setOutroDuration(0.0f);
            m_backRequested = true;
        }
    }
    // Outside the active-screen test, so it also applies while another screen lies on top.
    if (!feeding && m_overFeedingScreen && isShown())
        leaveWithoutFeedingScreen();
    // A request made while the screen is not shown stays pending. Clearing it afterwards keeps the
    // outro from being started again on the next tick.
    if (m_backRequested && isShown()) {
        startOutro(m_outroDuration);
        if (feeding)
            feeding->returnToFeeding();
        m_backRequested = false;
    }
}

void ExperimentScreen::back(gui::IGUIElement* button)
{
    // The null test matters: with no back button made, a null sender would compare equal to it.
    if (button && button == m_backButton)
        goBack();
}

void ExperimentScreen::onAction(gui::IGUIElement* button)
{
    // Without the flag, one key press could toggle here and again in update, on and then off,
    // leaving the mode as it was.
    if (!m_toggleClicked || !button || button != m_actionButton || !m_backButton)
        return;
    FeedingScreen* feeding = FeedingScreen::getInstance();
    if (feeding && isActiveScreen() && isShown())
        feeding->toggleRandomize();
}

void ExperimentScreen::open()
{
    setListY(scaled(300));
    // Measured from the right edge: with a width of 1280 and scaled(500) giving 500, the list
    // starts at X 780.
    setListX(RelativeRect.getWidth() - scaled(500));
    createLayout(0);
    setTitleWithFont(L"", getNamedFont("MenuLarge"));
    buildContents();
    createBackButton();
    if (GUIFreeTypeText* title = m_titleText) {
        core::recti rect = title->getRelativePosition();
        rect.LowerRightCorner.X = rect.UpperLeftCorner.X + scaled(420);
        // Moves both corners up, so the width just set is kept.
        rect -= core::position2di(0, scaled(30));
        title->setRelativePosition(rect);
        title->setTextAlignment(gui::EGUIA_UPPERLEFT, gui::EGUIA_LOWERRIGHT);
        LanguageManager* language = LanguageManager::getInstance();
        title->setText(language ? language->getStringLiteral(kTitleString).c_str() : L"");
    }
    if (isRandomizerAvailable())
        createActionButton(L"$InputMenuToggle $DefRandomize");
    selectInitialFocus(getOption(0));
    updateAbsolutePosition();
}

void ExperimentScreen::buildContents()
{
    const FeedingScreen* feeding = FeedingScreen::getInstance();
    if (feeding && feeding->isQuestCompleteLocked())
        return;
    BlorvinObject* resident = getResident();
    // Without a resident the history is an empty string.
    const std::vector<ExperimentEntry> entries = collectEntries(resident ? resident->getBugsHistoryList().c_str() : "");
    if (m_optionList)
        setVisibleRowCount(kVisibleRows);
    DefinitionCache* definitions = playerDefinitions();
    // The Munchkits definition serves only as a condition for showing rows; nothing is read from
    // it.
    if (!definitions || !definitions->getByName(kMunchkitsDefinition) || entries.empty())
        return;
    s32 id = 0;
    for (const ExperimentEntry& entry : entries) {
        if (GUIMenuButton* option =
                addOptionWithFont(entry.label.c_str(), "Objective", this, &ExperimentScreen::chooseCreature)) {
            // The name carries the definition path, which chooseCreature reads back to find the
            // creature.
            option->setName(entry.path.c_str());
            option->setID(id);
        }
        // Counts even when no row was made, so an id stays the index in the sorted entries: if the
        // second of three fails, the third still has id 2.
        ++id;
    }
}

void ExperimentScreen::chooseCreature(GUIButton* option)
{
    FeedingScreen* feeding = FeedingScreen::getInstance();
    DefinitionCache* definitions = playerDefinitions();
    if (!feeding || !option || !definitions)
        return;
    Definition* creature = definitions->getByName(option->getName());
    ScreenManager* screens = ScreenManager::getInstance();
    if (!creature || !screens)
        return;
    // Comes after the checks, so a creature that is not found leaves the camera where it was.
    feeding->moveCameraToFeeding();
    auto* limbs = new ChangeLimbsScreen(this, Environment, getResident(), creature->path.c_str(), true);
    // With select mode off, the feeding screen does not refuse a choice because this limb screen
    // is open.
    limbs->setSelectMode(false);
    screens->pushScreen(limbs, this);
    limbs->drop(); // the GUI holds it
}

std::vector<std::string> ExperimentScreen::splitHistory(const char* history)
{
    core::array<core::stringc> names, refused;
    residentstate::parseFeedingHistory(history, names, &refused);
    for (u32 i = 0; i < refused.size(); ++i)
        logConcat("Warning: feeding history entry is not a plain name, left out: ", refused[i].c_str(), ELL_WARNING);
    std::vector<std::string> pieces;
    pieces.reserve(names.size());
    for (u32 i = 0; i < names.size(); ++i)
        pieces.emplace_back(names[i].c_str(), names[i].size());
    return pieces;
}

std::vector<ExperimentEntry> ExperimentScreen::collectEntries(const char* history)
{
    std::vector<ExperimentEntry> entries;
    DefinitionCache* definitions = playerDefinitions();
    if (!definitions)
        return entries;
    LanguageManager* language = LanguageManager::getInstance();
    for (const std::string& name : splitHistory(history)) {
        ExperimentEntry entry;
        // A history name "Foo" becomes "Content/Definitions/Bugs/Foo.xml".
        entry.path = std::string(kHistoryFolder) + name + ".xml";
        Definition* definition = definitions->get(entry.path);
        // A creature without a usable definition is dropped before ids are given, so it leaves no
        // gap in them.
        if (!definition || !definition->attributes)
            continue;
        const core::stringw firstName = definition->attributes->getAttributeAsStringW("FirstName");
        core::stringw label = L"/e[";
        label += getFileBaseName(core::stringw(entry.path.c_str()));
        label += L"]/e ";
        label += firstName;
        entry.label.assign(label.c_str(), label.size());
        // A name the language files do not know sorts as written.
        const core::stringw* localised = language ? &language->getLocalizedText(firstName.c_str()) : &firstName;
        if (localised->empty())
            localised = &firstName;
        entry.sortName.assign(localised->c_str(), localised->size());
        entries.push_back(std::move(entry));
    }
    // Stable, so creatures with equal names keep the order splitHistory gave them.
    std::stable_sort(entries.begin(), entries.end(), &ExperimentScreen::sortsBefore);
    return entries;
}

// Equal names give false both ways, as the sort requires. "Ant" comes before "Antler", and "Zed"
// before "ant", because Z is 90 and a is 97.
bool ExperimentScreen::sortsBefore(const ExperimentEntry& a, const ExperimentEntry& b)
{
    // Code units compared as unsigned values, whatever the width and sign of wchar_t.
    return std::lexicographical_compare(
        a.sortName.begin(), a.sortName.end(), b.sortName.begin(), b.sortName.end(), [](wchar_t x, wchar_t y) {
            return static_cast<std::make_unsigned_t<wchar_t>>(x) < static_cast<std::make_unsigned_t<wchar_t>>(y);
        });
}
