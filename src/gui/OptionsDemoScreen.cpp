/*
 * Builds an options screen from a layout file and ties its widgets to the game's settings. The
 * constructor loads the layout, attaches the handlers and then runs the same refresh a language
 * change uses, so texts, captions and choices are set in one place. Values travel both ways: the
 * refresh reads the settings into the widgets, and the widgets' change events write them back.
 * Elements are looked up by id at each use instead of being kept in members, and one that is
 * absent or of another type is skipped.
 */
#include "gui/OptionsDemoScreen.h"

#include "core/Settings.h"
#include "core/language/LanguageManager.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUILayout.h"
#include "gui/GUIMenuButton.h"
#include "gui/GUIOptionCycle.h"
#include "gui/GUIOptionSlider.h"
#include "gui/GUITextButton.h"
#include "gui/ScreenManager.h"

#include <IGUIEnvironment.h>

#include <algorithm>
#include <utility>

OptionsDemoScreen::OptionsDemoScreen(GUIScreen* relatedScreen, irr::gui::IGUIEnvironment* environment)
    : GUIScreen(environment, environment->getRootGUIElement(), relatedScreen, -1, irr::core::recti(0, 0, 100, 100))
{
    setName("OptionsDemoScreen");
    // Must come before the lookups below, which search the elements this creates.
    loadGUILayout(environment, kLayoutPath, this);
    // The frame scales with its nine slices whatever size the layout gives it.
    if (auto* panel = dynamic_cast<GUIImage*>(getElementFromId(kPanelId, true))) {
        panel->setNineSlice({0.25f, 0.25f}, 0);
        alignElement(panel, 2, 2, 0, 0);
    }
    if (auto* backEntry = dynamic_cast<GUIButton*>(getElementFromId(kBackId, true)))
        backEntry->clickedEvent.addHandler(this, &OptionsDemoScreen::onBack);
    if (auto* language = dynamic_cast<GUIOptionCycle*>(getElementFromId(kLanguageId, true)))
        language->valueChanged.addHandler(this, &OptionsDemoScreen::onLanguagePicked);
    if (auto* volume = dynamic_cast<GUIOptionSlider*>(getElementFromId(kVolumeId, true)))
        volume->valueChanged.addHandler(this, &OptionsDemoScreen::onVolume);
    // Last, because it fills the elements loaded above.
    onLanguageChanged();
}

// Runs again at each language change, so the language list is cleared before it is filled;
// otherwise every name would be added twice.
void OptionsDemoScreen::fillOptions()
{
    LanguageManager* languages = LanguageManager::getInstance();
    // Without a language manager the key itself serves as the caption.
    auto word = [languages](const wchar_t* key) {
        return languages ? irr::core::stringw(languages->getLocalizedText(key)) : irr::core::stringw(key);
    };
    auto* backEntry = dynamic_cast<GUIMenuButton*>(getElementFromId(kBackId, true));
    auto* language = dynamic_cast<GUIOptionCycle*>(getElementFromId(kLanguageId, true));
    auto* volume = dynamic_cast<GUIOptionSlider*>(getElementFromId(kVolumeId, true));
    if (language) {
        language->setTextFont(getNamedFont("MenuSmall"));
        language->setCaption(word(L"$PauseLanguage").c_str());
        language->clearValues();
        // Each entry's value is the language's index in the manager, the number selectValue gets
        // below.
        for (irr::u32 i = 0; languages && i < languages->getLanguageCount(); ++i)
            language->addValue(languages->getLanguageName(i).c_str(), static_cast<irr::s32>(i));
        if (languages) {
            const Settings* settings = Settings::getInstance();
            const irr::core::stringw current = settings ? settings->getStringW("Game_Language") : L"";
            language->selectValue(static_cast<irr::s32>(languages->getLanguageIndex(current.c_str())));
        }
    }
    if (volume) {
        volume->setTextFont(getNamedFont("MenuSmall"));
        volume->setCaption(word(L"$PauseVolume").c_str());
        // With no stored volume the slider keeps the value it has.
        if (const Settings* settings = Settings::getInstance(); settings && settings->hasKey("Audio_VolumeMaster"))
            volume->setValue(settings->getInt("Audio_VolumeMaster"));
    }
    // Down and up run through the entries and round again.
    GUIButton* order[] = {backEntry, language, volume};
    // Adding kCount before subtracting keeps the index from going negative: for entry 0, up gives
    // (0 + 3 - 1) % 3 = 2, the volume, and down gives 1, the language.
    constexpr int kCount = 3;
    for (int i = 0; i < kCount; ++i) {
        if (!order[i])
            continue;
        order[i]->setNeighbour(1001, order[(i + 1) % kCount]);
        order[i]->setNeighbour(1000, order[(i + kCount - 1) % kCount]);
    }
}

// Back gets the focus only when nothing holds it, so an existing selection survives reactivation.
void OptionsDemoScreen::activate()
{
    GUIScreen::activate();
    if (irr::gui::IGUIElement* backEntry = getElementFromId(kBackId, true); backEntry && !getFocusedElement())
        setFocusedElement(backEntry);
}

// The check follows the base call, so an outro already under way is not started again. Input goes
// off first, keeping the entries from acting while the screen fades.
void OptionsDemoScreen::back(irr::gui::IGUIElement* button)
{
    GUIScreen::back(button);
    if (!isClosing()) {
        setInteractive(false);
        startOutro(m_outroDuration);
    }
}

void OptionsDemoScreen::update()
{
    GUIScreen::update();
    // Clamped before scaling so the alpha stays within 0 to 255; 0.5 gives 127.
    setTreeAlpha(static_cast<irr::s32>(std::clamp(getTransitionAlpha(), 0.0f, 1.0f) * 255.0f));
}

// The negative test precedes the unsigned cast, which would turn -1 into a huge index. What is
// stored is the folder name, not the name shown in the list; fillOptions looks the language up by
// that same setting.
void OptionsDemoScreen::onLanguagePicked(irr::s32 index)
{
    LanguageManager* languages = LanguageManager::getInstance();
    Settings* settings = Settings::getInstance();
    if (!languages || !settings || index < 0 || static_cast<irr::u32>(index) >= languages->getLanguageCount())
        return;
    // The Game reloads every text when this setting changes.
    settings->setString("Game_Language", languages->getLanguage(static_cast<irr::u32>(index)).folderName.c_str());
}

// The setting keeps the whole percentage while the service takes a fraction: 75 is stored as 75
// and passed as 0.75.
void OptionsDemoScreen::onVolume(irr::s32 percent)
{
    if (Settings* settings = Settings::getInstance())
        settings->setInt("Audio_VolumeMaster", percent);
    ScreenManager* manager = ScreenManager::getInstance();
    if (manager && manager->getServices().setMasterVolume)
        manager->getServices().setMasterVolume(static_cast<float>(percent) * 0.01f);
}

void OptionsDemoScreen::onLanguageChanged()
{
    const std::pair<irr::s32, const char*> texts[] = {{kTitleId, "CharacterLarge"}, {kHintId, "MenuSmall"}};
    for (const auto& [id, fontKey] : texts)
        if (auto* text = dynamic_cast<GUIFreeTypeText*>(getElementFromId(id, true))) {
            // Without the language's font the skin's is used.
            if (irr::gui::IGUIFont* font = getNamedFont(fontKey))
                text->setOverrideFont(font);
            // The keys of the text stand for other words now.
            text->refreshMarkup();
        }
    if (auto* entry = dynamic_cast<GUIMenuButton*>(getElementFromId(kBackId, true))) {
        if (irr::gui::IGUIFont* font = getNamedFont("MenuMedium"))
            entry->getLabel()->setFont(font);
        if (GUIFreeTypeText* label = entry->getLabelText())
            label->refreshMarkup();
        // After the font and the words, as both can change the label's size.
        entry->fitHighlight();
    }
    fillOptions();
}
