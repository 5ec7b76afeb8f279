#pragma once

// The game page: language, dialogue text, camera shake, player colour, running without focus
// and, in the front end, erasing every saved game. The language and the erase button are only
// offered in the front end, the player colour only in game (it lives in the save being played).

#include "menus/OptionPage.h"

class GameOptionsScreen : public OptionPage
{
public:
    static constexpr irr::s32 kLanguageWidth = 100;
    static constexpr irr::s32 kRowWidth = 450;
    static constexpr irr::s32 kEraseBody = 1005;
    static constexpr irr::s32 kErasedNotice = 1010;
    // The text of every player-colour choice, an image the value text tints.
    static constexpr const wchar_t* kColourChoiceText = L"$EmojiContainer";

    GameOptionsScreen(GUIScreen* parentScreen, irr::gui::IGUIEnvironment* environment, bool isFrontEnd);

    void buildContents() override;
    // The erase button: asks first (body 1005).
    void confirmEraseSaves();
    // The erase was confirmed: every slot is emptied once per page, slot 0 made active; the
    // notice 1010 shows each time.
    void onEraseSavesChosen();

    GUIOptionCycle* getLanguageRow() const { return m_languageRow; }
    GUIOptionCycle* getColourRow() const { return m_colourRow; }
    bool areSavesErased() const { return m_savesErased; }

    void onLanguageChanged() override;

private:
    void onLanguage(irr::s32 value);
    void onDialogueText(irr::s32 value);
    void onCameraShake(irr::s32 value);
    void onPlayerColour(irr::s32 value);
    void onUpdateOnFocusLost(irr::s32 value);
    void onEraseSaves(GUIButton*) { confirmEraseSaves(); }
    // The colour cycle's value text in colour index's tint (white outside the table).
    void tintColourRow(irr::s32 index);

    GUIOptionCycle* m_languageRow = nullptr; // the GUI tree owns the rows
    GUIOptionCycle* m_colourRow = nullptr;
    bool m_savesErased = false;
    // Language reloads seen by this page (a language change that nobody reloaded for is
    // reloaded here).
    irr::u32 m_languageReloads = 0;
};
