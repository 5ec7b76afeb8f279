// (D) The overlay, hotkeys and time scale.
#include "levels/DeveloperTools.h"

#include "core/RunState.h"
#include "levels/LevelManager.h"

DeveloperServices& developerServices()
{
    static DeveloperServices services;
    return services;
}

DeveloperTools::DeveloperTools(LevelManager& levels) : m_levels(levels) {}
DeveloperTools::~DeveloperTools() = default;

void DeveloperTools::tick()
{
    toggleOverlay();
    if (!runState().developerOverlay)
        return;
    updateHotkeys();
    updateCommandPanel();
}

void DeveloperTools::toggleOverlay() {}
void DeveloperTools::updateHotkeys() {}
void DeveloperTools::updateTimeScale() {}
bool DeveloperTools::isPanelOpen() const { return m_commandPanel || m_levelBrowser; }
void DeveloperTools::setGameplayInputEnabled(bool enabled) { m_gameplayInputEnabled = enabled; }
void DeveloperTools::forgetGuiElements()
{
    m_commandEditBox = nullptr;
    m_commandPanel = nullptr;
    m_levelFileDialog = nullptr;
    m_browserList = nullptr;
    m_levelBrowser = nullptr;
}
void DeveloperTools::onBeforeLoad() {}
void DeveloperTools::onActionMapsReset() {}
void DeveloperTools::checkDuplicateIds() {}
float DeveloperTools::getFastForwardFactor() const { return 16.0f; }
