/*
 * Fills the game options page with rows that start from stored values, and applies each change as
 * soon as it is made. buildContents() selects a row's value before attaching its handler, so
 * filling the page does not write anything back. The handlers store the new value and then pass it
 * to whatever is running, such as a dialogue, the camera or the player. Most rows use Settings,
 * while the player colour goes through the save manager. Changing the language also relies on a
 * reload counter shared by onLanguage() and onLanguageChanged().
 */
#include "menus/GameOptionsScreen.h"

#include "camera/CameraManager.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/language/LanguageManager.h"
#include "core/util/TextUtils.h"
#include "gameplay/PlayerColors.h"
#include "gameplay/PlayerObject.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIMenuButton.h"
#include "gui/GUIOptionCycle.h"
#include "hud/dialogue/GUIDialogue.h"
#include "levels/LevelManager.h"
#include "levels/SaveFile.h"
#include "levels/SaveManager.h"
#include "menus/MenuScreens.h"

using irr::s32;

namespace {

constexpr const char* kLanguageKey = "Game_Language";
constexpr const char* kDialogueTextKey = "Game_DialogueText";
constexpr const char* kCameraShakeKey = "Game_CameraShake";
constexpr const char* kUpdateOnFocusLostKey = "Debug_UpdateGameOnFocusLost";
constexpr const char* kPlayerColourKey = "PlayerColorIndex";

// Null when there is no level manager, so callers have to check the result before using a save.
SaveManager* saveManager()
{
    LevelManager* levels = menuServices().levels;
    return levels ? levels->getSaveManager() : nullptr;
}

// The language whose folder the store names; 0 when none does. Unlike the language manager's
// own look-up this writes nothing: building the page leaves the store as it is.
s32 storedLanguageIndex(LanguageManager& languages)
{
    // Without a settings store the search is for "English". Case is ignored, and the first
    // matching folder wins.
    const Settings* settings = Settings::getInstance();
    const irr::core::stringw stored = settings ? settings->getStringW(kLanguageKey) : irr::core::stringw(L"English");
    for (irr::u32 i = 0; i < languages.getLanguageCount(); ++i)
        if (equalsIgnoringAsciiCase(languages.getLanguage(i).folderName.c_str(), stored.c_str()))
            return static_cast<s32>(i);
    return 0;
}

} // namespace

GameOptionsScreen::GameOptionsScreen(GUIScreen* parentScreen, irr::gui::IGUIEnvironment* environment, bool isFrontEnd)
    : OptionPage(parentScreen, environment, isFrontEnd, 10)
{
    setName("GameOptionsScreen");
    // Called from this constructor's body, where virtual calls already reach this class's
    // overrides; from the base's constructor they would not.
    open();
}

void GameOptionsScreen::buildContents()
{
    const Settings* settings = Settings::getInstance();
    // Cleared first because a rebuild may not create these rows again, and the handlers test the
    // pointers before using them.
    m_languageRow = nullptr;
    m_colourRow = nullptr;

    LanguageManager* languages = LanguageManager::getInstance();
    // An empty language list gets no row, since there would be nothing to select.
    if (m_isFrontEnd && languages && languages->getLanguageCount() > 0) {
        if ((m_languageRow = addCycleRow(30, 10030, kLanguageWidth))) {
            m_languageRow->setValueFont(getNamedFont("MenuSmall"));
            for (irr::u32 i = 0; i < languages->getLanguageCount(); ++i)
                m_languageRow->addValue(languages->getLanguageName(i).c_str(), static_cast<s32>(i));
            // The values are indices into the language list, the same numbering that
            // storedLanguageIndex() returns and onLanguage() receives.
            m_languageRow->selectValue(storedLanguageIndex(*languages));
            m_languageRow->valueChanged.addHandler(this, &GameOptionsScreen::onLanguage);
        }
    }

    if (GUIOptionCycle* dialogue = addCycleRow(35, 0, kRowWidth)) {
        addChoices(dialogue, {{129, 0}, {142, 1}, {101, 2}});
        // Selected by index; a stored value without a choice leaves the first one.
        const s32 stored = settings ? settings->getInt(kDialogueTextKey) : 0;
        // The choices' values 0, 1 and 2 equal their positions, so the value saved by
        // onDialogueText() can be used as an index here.
        if (stored >= 0 && stored < 3)
            dialogue->setIndex(stored);
        dialogue->valueChanged.addHandler(this, &GameOptionsScreen::onDialogueText);
    }

    if (GUIOptionCycle* shake = addCycleRow(36, 0, kRowWidth)) {
        addChoices(shake, {{113, 0}, {110, 3}, {109, 2}, {108, 1}});
        // Here the values run 0, 3, 2, 1, so position and value differ: a stored 3 is the second
        // choice and has to be selected by value. Without a store, 1 is selected.
        shake->selectValue(settings ? settings->getInt(kCameraShakeKey) : 1);
        shake->valueChanged.addHandler(this, &GameOptionsScreen::onCameraShake);
    }

    if (!m_isFrontEnd) {
        // The colours are loaded before they are counted, as the count decides how many choices
        // the row gets.
        loadPlayerColors();
        if ((m_colourRow = addCycleRow(37, 0, kRowWidth))) {
            // The choices share one text, so the tint is what tells them apart.
            for (s32 i = 0; i < getPlayerColorCount(); ++i)
                m_colourRow->addValue(kColourChoiceText, i);
            SaveManager* saves = saveManager();
            SaveAttributeName key(kPlayerColourKey);
            const s32 stored = saves ? saves->getIntAttribute(SC_Save, key) : 0;
            // An index outside the table leaves the first choice, untinted.
            if (stored >= 0 && stored < getPlayerColorCount()) {
                m_colourRow->setIndex(stored);
                // Tinted by hand because the handler that normally does it is not attached yet.
                tintColourRow(stored);
            }
            m_colourRow->valueChanged.addHandler(this, &GameOptionsScreen::onPlayerColour);
        }
    }

    if (GUIOptionCycle* focusLost = addCycleRow(34, 0, kRowWidth)) {
        addOffOn(focusLost);
        // Off without a settings store; index 1 is the "on" choice, which the handler sees as a
        // non-zero value.
        focusLost->setIndex(settings && settings->getBool(kUpdateOnFocusLostKey) ? 1 : 0);
        focusLost->valueChanged.addHandler(this, &GameOptionsScreen::onUpdateOnFocusLost);
    }

    // Clicking this button only opens a confirmation; the erasing happens in onEraseSavesChosen().
    if (m_isFrontEnd)
        if (GUIMenuButton* erase = addButtonRow(text(96).c_str(), 10096, 0))
            erase->clickedEvent.addHandler(this, &GameOptionsScreen::onEraseSaves);
}

void GameOptionsScreen::onLanguageChanged()
{
    // onLanguage() compares this count before and after writing the setting, to learn whether the
    // write has already led to a reload.
    ++m_languageReloads;
    OptionPage::onLanguageChanged();
}

void GameOptionsScreen::onLanguage(s32 value)
{
    LanguageManager* languages = LanguageManager::getInstance();
    if (m_languageRow)
        m_languageRow->setValueFont(getNamedFont("MenuSmall"));
    if (!languages || value < 0 || static_cast<irr::u32>(value) >= languages->getLanguageCount())
        return;
    // The folder name, which the language files are found by, not the display name.
    const irr::core::stringw folder = languages->getLanguage(static_cast<irr::u32>(value)).folderName;
    // Taken before the write. If the count is 4 here and 5 afterwards, the texts have been
    // reloaded already; if it is still 4, the reload is done below. That includes the case without
    // a settings store.
    const irr::u32 reloadsBefore = m_languageReloads;
    if (Settings* settings = Settings::getInstance())
        settings->setString(kLanguageKey, folder.c_str());
    // The running game reloads the texts as the setting changes; without it the page does.
    if (m_languageReloads == reloadsBefore)
        languages->reload();
}

void GameOptionsScreen::onDialogueText(s32 value)
{
    if (Settings* settings = Settings::getInstance())
        settings->setInt(kDialogueTextKey, value);
    // Without a dialogue on hand the choice is simply stored.
    if (GUIDialogue::instance)
        GUIDialogue::instance->setDialogueTextMode(value);
}

void GameOptionsScreen::onCameraShake(s32 value)
{
    if (Settings* settings = Settings::getInstance())
        settings->setInt(kCameraShakeKey, value);
    // Two checks are needed: the service may be missing, and it may return no camera.
    if (menuServices().playerCamera)
        if (CameraManager* camera = menuServices().playerCamera())
            camera->setCameraShakeLevel(value);
}

void GameOptionsScreen::tintColourRow(s32 index)
{
    // The row does not exist in the front end, and it may have no value text to tint.
    if (!m_colourRow || !m_colourRow->getValueText())
        return;
    // Checked before the table is read; an index outside it gives opaque white.
    const bool known = index >= 0 && index < getPlayerColorCount();
    m_colourRow->getValueText()->setGlyphColour(known ? getPlayerColor(index) : irr::video::SColor(0xFFFFFFFF));
}

void GameOptionsScreen::onPlayerColour(s32 value)
{
    // applyPlayerColor() is given no index, so the save has to hold the new one before it is
    // called.
    if (SaveManager* saves = saveManager()) {
        SaveAttributeName key(kPlayerColourKey);
        saves->setIntAttribute(SC_Save, key, value);
    }
    tintColourRow(value);
    if (PlayerObject* player = getPlayerObject())
        player->applyPlayerColor();
}

void GameOptionsScreen::onUpdateOnFocusLost(s32 value)
{
    if (Settings* settings = Settings::getInstance())
        settings->setBool(kUpdateOnFocusLostKey, value != 0);
    // Sets the running game's flag as well, so the choice takes effect without the setting being
    // read again.
    runState().updateOnFocusLost = value != 0;
}

void GameOptionsScreen::confirmEraseSaves()
{
    // The callback captures this page, so the page must still exist when the player confirms.
    pushConfirmation(kEraseBody, [this] { onEraseSavesChosen(); });
}

void GameOptionsScreen::onEraseSavesChosen()
{
    // The flag is set only after a save manager has done the work, so without one a later
    // confirmation tries again. Once it is set, further confirmations leave the slots alone.
    if (!m_savesErased) {
        if (SaveManager* saves = saveManager()) {
            saves->resetAllSlots();
            // Follows the reset, so the slot made active is already empty.
            saves->activateSlot(0);
            m_savesErased = true;
        }
    }
    pushNotice(kErasedNotice);
}
