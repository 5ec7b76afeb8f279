#include "gui/PauseScreen.h"

#include "core/RunState.h"
#include "core/Settings.h"
#include "core/language/LanguageManager.h"
#include "core/util/TextUtils.h"
#include "gui/DialogBox.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUILayout.h"
#include "gui/GUIMenuButton.h"
#include "gui/GUIOptionCycle.h"
#include "gui/GUIOptionSlider.h"
#include "gui/GUITextButton.h"
#include "gui/ScreenManager.h"

#include <IGUIElement.h>
#include <IGUIEnvironment.h>
#include <IGUIStaticText.h>
#include <IVideoDriver.h>

#include <algorithm>
#include <cmath>
#include <utility>

PauseScreen::PauseScreen(irr::gui::IGUIEnvironment* environment, irr::gui::IGUIElement* parent)
    : GUIScreen(environment, parent, nullptr, -1, irr::core::recti(0, 0, 100, 100))
{
    setName("PauseScreen");
    setDeleteOnClose(false);
    IsVisible = false;
    m_storedVisible = false;
    loadGUILayout(environment, kLayoutPath, this);
    // The frame scales with its nine slices whatever size the layout gives it.
    if (auto* panel = dynamic_cast<GUIImage*>(getElementFromId(kPanelId, true))) {
        panel->setNineSlice({0.25f, 0.25f}, 0);
        alignElement(panel, 2, 2, 0, 0);
    }
    if (auto* resume = dynamic_cast<GUIButton*>(getElementFromId(kResumeId, true)))
        resume->clickedEvent.addHandler(this, &PauseScreen::onResume);
    if (auto* language = dynamic_cast<GUIOptionCycle*>(getElementFromId(kLanguageId, true)))
        language->valueChanged.addHandler(this, &PauseScreen::onLanguagePicked);
    if (auto* volume = dynamic_cast<GUIOptionSlider*>(getElementFromId(kVolumeId, true)))
        volume->valueChanged.addHandler(this, &PauseScreen::onVolume);
    if (auto* restart = dynamic_cast<GUIButton*>(getElementFromId(kRestartId, true)))
        restart->clickedEvent.addHandler(this, &PauseScreen::onRestart);
    if (auto* mainMenu = dynamic_cast<GUIButton*>(getElementFromId(kMainMenuId, true)))
        mainMenu->clickedEvent.addHandler(this, &PauseScreen::onMainMenu);
    if (auto* quit = dynamic_cast<GUIButton*>(getElementFromId(kQuitId, true)))
        quit->clickedEvent.addHandler(this, &PauseScreen::onQuit);
    onLanguageChanged();
}

void PauseScreen::fillOptions()
{
    LanguageManager* languages = LanguageManager::getInstance();
    auto word = [languages](const wchar_t* key) {
        return languages ? irr::core::stringw(languages->getLocalizedText(key)) : irr::core::stringw(key);
    };
    auto* resume = dynamic_cast<GUIMenuButton*>(getElementFromId(kResumeId, true));
    auto* language = dynamic_cast<GUIOptionCycle*>(getElementFromId(kLanguageId, true));
    auto* volume = dynamic_cast<GUIOptionSlider*>(getElementFromId(kVolumeId, true));
    if (language) {
        language->setTextFont(getNamedFont("MenuSmall"));
        language->setCaption(word(L"$PauseLanguage").c_str());
        language->clearValues();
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
        if (const Settings* settings = Settings::getInstance(); settings && settings->hasKey("Audio_VolumeMaster"))
            volume->setValue(settings->getInt("Audio_VolumeMaster"));
    }
    // Down and up run through the entries and round again.
    GUIButton* order[] = {resume,
                          language,
                          volume,
                          dynamic_cast<GUIButton*>(getElementFromId(kRestartId, true)),
                          dynamic_cast<GUIButton*>(getElementFromId(kMainMenuId, true)),
                          dynamic_cast<GUIButton*>(getElementFromId(kQuitId, true))};
    constexpr int kCount = 6;
    for (int i = 0; i < kCount; ++i) {
        if (!order[i])
            continue;
        order[i]->setNeighbour(1001, order[(i + 1) % kCount]);
        order[i]->setNeighbour(1000, order[(i + kCount - 1) % kCount]);
    }
}

void PauseScreen::activate()
{
    GUIScreen::activate();
    m_backdropFade.start(m_backdropFade.value, 1.0f, m_introDuration, 2);
    if (irr::gui::IGUIElement* resume = getElementFromId(kResumeId, true); resume && !getFocusedElement())
        setFocusedElement(resume);
}

void PauseScreen::onLanguagePicked(irr::s32 index)
{
    LanguageManager* languages = LanguageManager::getInstance();
    Settings* settings = Settings::getInstance();
    if (!languages || !settings || index < 0 || static_cast<irr::u32>(index) >= languages->getLanguageCount())
        return;
    // The Game reloads every text when this setting changes.
    settings->setString("Game_Language", languages->getLanguage(static_cast<irr::u32>(index)).folderName.c_str());
}

void PauseScreen::onVolume(irr::s32 percent)
{
    if (Settings* settings = Settings::getInstance())
        settings->setInt("Audio_VolumeMaster", percent);
    ScreenManager* manager = ScreenManager::getInstance();
    if (manager && manager->getServices().setMasterVolume)
        manager->getServices().setMasterVolume(static_cast<float>(percent) * 0.01f);
}

void PauseScreen::onLanguageChanged()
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
    for (irr::s32 id : {kResumeId, kRestartId, kMainMenuId, kQuitId})
        if (auto* entry = dynamic_cast<GUIMenuButton*>(getElementFromId(id, true))) {
            if (irr::gui::IGUIFont* font = getNamedFont("MenuMedium"))
                entry->getLabel()->setFont(font);
            if (GUIFreeTypeText* label = entry->getLabelText())
                label->refreshMarkup();
            entry->fitHighlight();
        }
    fillOptions();
}

void PauseScreen::setVisible(bool visible)
{
    ScreenManager* manager = ScreenManager::getInstance();
    if (visible) {
        if (IsVisible && !isClosing())
            return;
        GUIScreen::setVisible(true);
        setCloseAction("");
        startIntro(m_introDuration);
        if (manager && manager->getServices().pauseAllSounds)
            manager->getServices().pauseAllSounds(true);
        const ScreenServices* services = manager ? &manager->getServices() : nullptr;
        const bool changing = services && services->isLevelLoading && services->isLevelLoading();
        const bool faded = services && services->isFullyFaded && services->isFullyFaded();
        if (!changing && !faded)
            GUIButton::playUISound(kOpenSound);
    } else if (IsVisible && !isClosing()) {
        // Stays on screen through its outro; close() hides it.
        startOutro(m_outroDuration);
        setCloseAction("Resume");
        m_backdropFade.start(m_backdropFade.value, 0.0f, m_outroDuration, 2);
    }
}

void PauseScreen::close()
{
    if (equalsIgnoringAsciiCase(getCloseAction().c_str(), "Resume")) {
        ScreenManager* manager = ScreenManager::getInstance();
        if (manager && manager->getServices().pauseAllSounds)
            manager->getServices().pauseAllSounds(false);
    }
    IsVisible = false;
    m_storedVisible = false;
}

void PauseScreen::back(irr::gui::IGUIElement* button)
{
    GUIScreen::back(button);
    GUIButton::playUISound(kResumeSound);
    if (ScreenManager* manager = ScreenManager::getInstance())
        manager->setUIState(ScreenManager::Paused, false);
}

void PauseScreen::update()
{
    GUIScreen::update();
    setTreeAlpha(static_cast<irr::s32>(std::clamp(getTransitionAlpha(), 0.0f, 1.0f) * 255.0f));
}

void PauseScreen::OnPostRender(irr::u32 timeMs)
{
    GUIScreen::OnPostRender(timeMs);
    // This frame shows the value the fade had before it moved on.
    const float v = m_backdropFade.value;
    m_backdropFade.advance(runState().getDeltaTime());
    m_backdropAlpha = std::clamp(static_cast<irr::s32>(v * static_cast<float>(kBackdropAlpha)), 0, kBackdropAlpha);
}

void PauseScreen::draw()
{
    if (!IsVisible)
        return;
    if (m_backdropAlpha > 0) {
        const irr::core::recti& screen = Environment->getRootGUIElement()->getAbsolutePosition();
        Environment->getVideoDriver()->draw2DRectangle(
            irr::video::SColor(static_cast<irr::u32>(m_backdropAlpha), 0, 0, 0), screen);
    }
    // Under a confirmation only the backdrop shows.
    if (isActiveScreen())
        GUIScreen::draw();
}

irr::core::stringw PauseScreen::unsavedTimeNote(float savedSeconds, float totalSeconds)
{
    if (savedSeconds == 0.0f || !(savedSeconds < totalSeconds))
        return L"";
    const float unsaved = totalSeconds - savedSeconds;
    const bool seconds = unsaved < 60.0f;
    const irr::s32 count = std::max(2, static_cast<irr::s32>(seconds ? unsaved : unsaved / 60.0f));
    LanguageManager* languages = LanguageManager::getInstance();
    irr::core::stringw text = languages ? languages->getStringLiteral(seconds ? 427 : 428) : irr::core::stringw();
    const irr::core::stringw number(count);
    if (text.find(L"$Num") < 0)
        return number + L" " + text;
    text.replace(L"$Num", number.c_str());
    return text;
}

NoticeDialogBox* PauseScreen::confirmLeaving(ScreenServices::LeaveChoice choice)
{
    ScreenManager* manager = ScreenManager::getInstance();
    if (!manager || !isShown())
        return nullptr;
    LanguageManager* languages = LanguageManager::getInstance();
    auto text = [languages](irr::s32 id) { return languages ? languages->getStringLiteral(id) : irr::core::stringw(); };
    std::vector<DialogBoxOption> options(2);
    options[0].text = text(102);
    options[0].highlightColor = irr::video::SColor(0xFF79CC64);
    options[1].text = text(103);
    options[1].highlightColor = irr::video::SColor(0xFFDF5151);
    irr::core::stringw body = text(1009);
    float saved = 0.0f;
    float total = 0.0f;
    if (manager->getServices().playTime && manager->getServices().playTime(saved, total))
        if (const irr::core::stringw note = unsavedTimeNote(saved, total); !note.empty())
            body += irr::core::stringw(L"\n(") + note + L")";
    m_pendingChoice = choice;
    auto* box = new NoticeDialogBox(this, Environment, text(1018).c_str(), body.c_str(), options);
    // Our handler goes with us should the box outlive this screen.
    box->optionChosenEvent.addHandler(Callback<const DialogBoxOption*, DialogBox*>(this, &PauseScreen::onConfirmChosen),
                                      m_handlerLinks.get());
    manager->pushScreen(box, this);
    box->drop();
    return box;
}

void PauseScreen::onConfirmChosen(const DialogBoxOption* option, DialogBox*)
{
    // Only the confirmation acts; cancelling leaves the pause menu as it was.
    if (!option || option->index != 0)
        return;
    setInteractive(false);
    for (irr::gui::IGUIElement* child : getChildren())
        child->setVisible(false);
    ScreenManager* manager = ScreenManager::getInstance();
    if (!manager)
        return;
    const ScreenServices& services = manager->getServices();
    if (services.leaveLevel)
        services.leaveLevel(m_pendingChoice);
    else if (m_pendingChoice == ScreenServices::LeaveChoice::QuitGame && services.requestQuit)
        services.requestQuit();
}
