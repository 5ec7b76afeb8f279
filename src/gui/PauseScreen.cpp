#include "gui/PauseScreen.h"

#include "gui/GUILayout.h"
#include "gui/ScreenManager.h"

#include <IGUIElement.h>
#include <IGUIStaticText.h>

#include <algorithm>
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
    onLanguageChanged();
}

void PauseScreen::onLanguageChanged()
{
    const std::pair<irr::s32, const char*> texts[] = {{kTitleId, "CharacterLarge"}, {kHintId, "MenuSmall"}};
    for (const auto& [id, fontKey] : texts)
        if (auto* text = dynamic_cast<irr::gui::IGUIStaticText*>(getElementFromId(id, true)))
            // Without the language's font the skin's is used.
            text->setOverrideFont(getNamedFont(fontKey));
}

void PauseScreen::setVisible(bool visible)
{
    if (visible) {
        GUIScreen::setVisible(true);
        startIntro(m_introDuration);
    } else if (IsVisible) {
        // Stays on screen through its outro; close() hides it.
        startOutro(m_outroDuration);
    }
}

void PauseScreen::close()
{
    IsVisible = false;
    m_storedVisible = false;
}

void PauseScreen::back(irr::gui::IGUIElement* button)
{
    GUIScreen::back(button);
    if (ScreenManager* manager = ScreenManager::getInstance())
        manager->setUIState(ScreenManager::Paused, false);
}

void PauseScreen::update()
{
    GUIScreen::update();
    setTreeAlpha(static_cast<irr::s32>(std::clamp(getTransitionAlpha(), 0.0f, 1.0f) * 255.0f));
}
