#include "gui/PauseScreen.h"

#include "core/RunState.h"
#include "core/Settings.h"
#include "core/language/LanguageManager.h"
#include "core/util/ScreenUtils.h"
#include "core/util/TextUtils.h"
#include "gui/DialogBox.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIMenuButton.h"
#include "gui/ScreenManager.h"
#include "input/EventKeyCode.h"
#include "input/InputManager.h"

#include <IGUIElement.h>
#include <IGUIEnvironment.h>
#include <IGUIStaticText.h>
#include <IVideoDriver.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

irr::core::stringw literal(irr::s32 id)
{
    LanguageManager* languages = LanguageManager::getInstance();
    return languages ? languages->getStringLiteral(id) : irr::core::stringw();
}

} // namespace

PauseScreen::PauseScreen(GUIScreen* relatedScreen, irr::gui::IGUIEnvironment* environment, irr::s32 id)
    : GUIMenuScreen(relatedScreen, environment, false, false, 600)
{
    setSubElement(true);
    setName("PauseScreen");
    setLayoutMode(1);
    setID(id);
    setLetsGameRun(false);
    setAlwaysDraw(true);
    setDeleteOnClose(false);
    // Far past the screen on every side, so it covers the level whatever the layout does. The
    // texture is stretched: drawn at its own few pixels it would dim nothing.
    const irr::s32 w = RelativeRect.getWidth();
    const irr::s32 h = RelativeRect.getHeight();
    m_backdrop = new GUIImage(Environment, this, -1, irr::core::recti(-2 * w, -h, 2 * w, h));
    m_backdrop->setName("Backdrop");
    m_backdrop->setTexturePath(kBackdropTexture);
    m_backdrop->setScaleImage(true);
    m_backdrop->setNotClipped(true);
    m_backdrop->setSubElement(true);
    m_backdrop->setColor(irr::video::SColor(0x00FFFFFF));
    m_backdrop->setVisible(false);
    m_backdrop->drop();
    open();
    IsVisible = false;
    m_storedVisible = false;
}

void PauseScreen::open()
{
    setOptionSpacing(scaleToScreen(9));
    createLayout(0);
    setTitle(literal(kTitleText).c_str());
    bringListsToFront();
    setOptionFont(getNamedFont("MenuMedium"));
    m_entries.clear();
    addEntry(kResumeText, &PauseScreen::onResume);
    // The options are not part of the demo.
    if (!demoModeEnabled)
        addEntry(kOptionsText, &PauseScreen::onOptions);
    addEntry(kRestartText, &PauseScreen::onRestart);
    addEntry(kMainMenuText, &PauseScreen::onMainMenu);
    addEntry(kQuitText, &PauseScreen::onQuit);
    if (GUIMenuButton* resume = getEntry(kResumeText))
        resume->setClickSoundEnabled(false);
    selectInitialFocus(nullptr);
    updateAbsolutePosition();
}

void PauseScreen::addEntry(irr::s32 textId, void (PauseScreen::*handler)(GUIButton*))
{
    GUIMenuButton* entry = addOption(literal(textId).c_str(), this, handler);
    if (!entry)
        return;
    entry->setID(textId);
    m_entries[textId] = entry;
}

GUIMenuButton* PauseScreen::getEntry(irr::s32 textId) const
{
    auto it = m_entries.find(textId);
    return it == m_entries.end() ? nullptr : it->second;
}

void PauseScreen::activate()
{
    GUIMenuScreen::activate();
    startScreenTween(m_backdropFade, m_backdropFade.value, 1.0f, m_introDuration, FloatTween::EaseSmooth);
}

void PauseScreen::onIntroFinished()
{
    closeNow();
    // The entries were disabled through the intro: the focus shows again.
    setFocusedElement(getFocusedElement());
}

void PauseScreen::onOptions(GUIButton*)
{
    // Over the pause menu, which waits dimmed on its stack and comes back when it closes; the
    // menus library makes the options menu, in its in-game mode.
    ScreenManager* manager = ScreenManager::getInstance();
    if (!manager || !manager->getCreators().createOptionsScreen)
        return;
    GUIScreen* options = manager->getCreators().createOptionsScreen(this, false);
    if (!options)
        return;
    transitionTo(options);
    options->drop();
}

void PauseScreen::setVisible(bool visible)
{
    ScreenManager* manager = ScreenManager::getInstance();
    if (visible) {
        if (IsVisible && !isClosing())
            return;
        setContentVisible(true);
        GUIMenuScreen::setVisible(true);
        setCloseAction("");
        startIntro(m_introDuration);
        updateLayout();
        if (irr::gui::IGUIElement* first = getOption(0))
            setFocusedElement(first);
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
        startScreenTween(m_backdropFade, m_backdropFade.value, 0.0f, m_outroDuration, FloatTween::EaseSmooth);
    }
}

void PauseScreen::close()
{
    if (!equalsIgnoringAsciiCase(getCloseAction().c_str(), "Resume")) {
        // Towards the options: the menu stays on its stack, dimmed, under them.
        GUIMenuScreen::close();
        return;
    }
    ScreenManager* manager = ScreenManager::getInstance();
    if (manager && manager->getServices().pauseAllSounds)
        manager->getServices().pauseAllSounds(false);
    IsVisible = false;
    m_storedVisible = false;
}

void PauseScreen::update()
{
    GUIMenuScreen::update();
    // The pause key resumes too, once the menu is up: the press that opened it is long gone.
    InputManager* input = InputManager::getInstance();
    if (isVisible() && isShown() && isActiveScreen() && input && input->wasPausePressed())
        back(nullptr);
}

void PauseScreen::back(irr::gui::IGUIElement* button)
{
    // Escape is both the pause key and Back: one press resumes once.
    if (isClosing())
        return;
    const std::vector<DialogBox*> confirmations = grabOpenConfirmations();
    GUIMenuScreen::back(button);
    GUIButton::playUISound(kResumeSound);
    if (ScreenManager* manager = ScreenManager::getInstance())
        manager->setUIState(ScreenManager::Paused, false);
    // Resuming from under a confirmation cancels it: nothing is left to confirm. Only now, as
    // our leaving the stack reactivates it, and a reactivated closing box would open again.
    for (DialogBox* box : confirmations) {
        if (!box->isClosing())
            box->chooseOption(nullptr);
        box->drop();
    }
}

std::vector<DialogBox*> PauseScreen::grabOpenConfirmations() const
{
    std::vector<DialogBox*> boxes;
    ScreenManager* manager = ScreenManager::getInstance();
    if (!manager)
        return boxes;
    for (GUIScreen* screen : manager->getStack(getUILayer())) {
        if (screen == this)
            break;
        if (auto* box = dynamic_cast<NoticeDialogBox*>(screen); box && box->getRelatedScreen() == this) {
            box->grab();
            boxes.push_back(box);
        }
    }
    return boxes;
}

bool PauseScreen::OnEvent(const irr::SEvent& event)
{
    // Unlike other screens, not only while active: a confirmation in front passes Back on.
    if (event.EventType == irr::EET_KEY_INPUT_EVENT && event.KeyInput.PressedDown
        && eventKeyCode(event.KeyInput) == MenuBack && isShown()) {
        back(nullptr);
        return true;
    }
    return GUIMenuScreen::OnEvent(event);
}

void PauseScreen::OnPostRender(irr::u32 timeMs)
{
    GUIMenuScreen::OnPostRender(timeMs);
    // This frame shows the value the fade had before it moved on.
    const float v = m_backdropFade.value;
    advanceScreenTween(m_backdropFade, runState().getDeltaTime());
    m_backdrop->setColor(irr::video::SColor(0x00FFFFFF));
    m_backdrop->setVisible(false);
    if (v != 0.0f) {
        const irr::s32 alpha =
            std::clamp(static_cast<irr::s32>(v * static_cast<float>(kBackdropAlpha)), 0, kBackdropAlpha);
        m_backdrop->setColor(irr::video::SColor(static_cast<irr::u32>(alpha), 255, 255, 255));
        m_backdrop->setVisible(true);
    }
}

void PauseScreen::draw()
{
    if (!IsVisible)
        return;
    // Under a confirmation or the options only the backdrop shows.
    if (isActiveScreen())
        GUIMenuScreen::draw();
    else
        m_backdrop->draw();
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
    setContentVisible(false);
    setInteractive(false);
    ScreenManager* manager = ScreenManager::getInstance();
    if (!manager)
        return;
    const ScreenServices& services = manager->getServices();
    if (services.leaveLevel)
        services.leaveLevel(m_pendingChoice);
    else if (m_pendingChoice == ScreenServices::LeaveChoice::QuitGame && services.requestQuit)
        services.requestQuit();
}
