// (D) The overlay, hotkeys and time scale.
#include "levels/DeveloperTools.h"

#include "core/DeviceAccess.h"
#include "core/EditorGeometry.h"
#include "core/RunState.h"
#include "input/InputActionMap.h"
#include "input/InputManager.h"
#include "input/devices/TouchDevice.h"
#include "levels/LevelManager.h"
#include "levels/LoadingTransition.h"

#include <IGUIEnvironment.h>
#include <IGUISkin.h>
#include <IrrlichtDevice.h>
#include <Keycodes.h>

#include <algorithm>

namespace {

// Windows virtual-key codes, as the input manager reports them.
constexpr irr::u32 kKeyPause = irr::KEY_PAUSE;
constexpr irr::u32 kKeyLeftShift = irr::KEY_LSHIFT;
constexpr irr::u32 kKeyRightShift = irr::KEY_RSHIFT;
// Some window systems report either Shift as the generic one.
constexpr irr::u32 kKeyShift = irr::KEY_SHIFT;
constexpr irr::u32 kKeyPhysicsLines = irr::KEY_KEY_J;
// Trigger volumes, marker arrows and camera guides, as the level editor shows them.
constexpr irr::u32 kKeyEditorGeometry = irr::KEY_F5;
constexpr irr::u32 kKeyToFreeCamera = irr::KEY_END;
constexpr irr::u32 kKeyCompleteQuest = irr::KEY_KEY_O;
constexpr irr::u32 kKeyRestart = irr::KEY_F1;
constexpr irr::u32 kKeySave = irr::KEY_F2;
constexpr irr::u32 kKeyMainMenu = irr::KEY_PLUS; // 187, beside the backspace
constexpr irr::u32 kKeyDuplicateIds = irr::KEY_HOME;
constexpr irr::u32 kKeyFastForward = irr::KEY_PERIOD; // 190
constexpr irr::u32 kKeyFreeze = irr::KEY_COMMA;       // 188
constexpr irr::u32 kKeyFaster = irr::KEY_UP;
constexpr irr::u32 kKeySlower = irr::KEY_DOWN;

constexpr float kFastForwardStart = 16.0f;
constexpr float kFastForwardMax = 1024.0f;
// Not zero: the engine timer keeps a speed it can scale back from.
constexpr float kFrozenFactor = 1.0e-10f;
constexpr irr::s32 kFastForwardTouches = 5;

// Process-wide, like the overlay: a factor raised with the arrows lasts until the hold ends.
float fastForwardFactor = kFastForwardStart;
irr::s32 previousTouchCount = kFastForwardTouches;

const irr::gui::EGUI_DEFAULT_COLOR kPanelColors[4] = {irr::gui::EGDC_3D_SHADOW, irr::gui::EGDC_3D_FACE,
                                                      irr::gui::EGDC_3D_HIGH_LIGHT, irr::gui::EGDC_3D_LIGHT};

bool ask(const std::function<bool()>& query) { return query && query(); }

void setTimeScale(float factor)
{
    if (const auto& set = developerServices().setTimeScale)
        set(factor);
}

irr::gui::IGUISkin* currentSkin()
{
    irr::IrrlichtDevice* device = getGameDevice();
    irr::gui::IGUIEnvironment* environment = device ? device->getGUIEnvironment() : nullptr;
    return environment ? environment->getSkin() : nullptr;
}

// Player 0's first action map.
InputActionMap* playerActionMap(InputManager* input) { return input ? input->getActionMap(0, 0) : nullptr; }

} // namespace

DeveloperServices& developerServices()
{
    static DeveloperServices services;
    return services;
}

DeveloperTools::DeveloperTools(LevelManager& levels) : m_levels(levels)
{
    // The panels draw in the engine's own widgets: plain white faces read best over any level.
    if (irr::gui::IGUISkin* skin = currentSkin()) {
        for (int i = 0; i < 4; ++i) {
            m_oldSkinColors[i] = skin->getColor(kPanelColors[i]).color;
            skin->setColor(kPanelColors[i], irr::video::SColor(255, 255, 255, 255));
        }
        m_skinChanged = true;
    }
    if (InputManager* input = InputManager::getInstance()) {
        input->engineEvent.addHandler(this, &DeveloperTools::onGuiEvent);
        m_handlerAdded = true;
    }
    runState().screensReset.addHandler(this, &DeveloperTools::forgetGuiElements);
    m_levels.beforeLoad.addHandler(this, &DeveloperTools::onBeforeLoad);
}

DeveloperTools::~DeveloperTools()
{
    m_levels.beforeLoad.removeHandler(this, &DeveloperTools::onBeforeLoad);
    runState().screensReset.removeHandler(this, &DeveloperTools::forgetGuiElements);
    if (InputManager* input = InputManager::getInstance(); input && m_handlerAdded)
        input->engineEvent.removeHandler(this, &DeveloperTools::onGuiEvent);
    if (irr::gui::IGUISkin* skin = currentSkin(); skin && m_skinChanged)
        for (int i = 0; i < 4; ++i)
            skin->setColor(kPanelColors[i], irr::video::SColor(m_oldSkinColors[i]));
    // The overlay and a changed clock belong to developer mode: they end with the tools, or a
    // game left fast-forwarding or frozen would stay so with no key to end it.
    runState().developerOverlay = false;
    editorGeometryVisible = false;
    if (m_fastForwardApplied || m_frozen) {
        setTimeScale(1.0f);
        m_levels.setDebugTimeScaleActive(false);
    }
    fastForwardFactor = kFastForwardStart;
}

void DeveloperTools::tick()
{
    noticeActionMapsReset();
    toggleOverlay();
    if (!runState().developerOverlay)
        return;
    updateHotkeys();
    updateCommandPanel();
}

namespace {
bool isShiftDown(const InputManager& input)
{
    return input.isKeyDown(kKeyLeftShift) || input.isKeyDown(kKeyRightShift) || input.isKeyDown(kKeyShift);
}
} // namespace

void DeveloperTools::toggleOverlay()
{
    InputManager* input = InputManager::getInstance();
    if (input && input->wasKeyPressed(kKeyPause) && isShiftDown(*input))
        runState().developerOverlay = !runState().developerOverlay;
}

void DeveloperTools::updateHotkeys()
{
    InputManager* input = InputManager::getInstance();
    if (!input)
        return;
    const DeveloperServices& services = developerServices();
    if (!isPanelOpen()) {
        if (input->wasKeyPressed(kKeyPhysicsLines) && !ask(services.isTransitioning) && !ask(services.isGamePaused)
            && services.togglePhysicsDebug)
            services.togglePhysicsDebug();
        if (input->wasKeyPressed(kKeyEditorGeometry))
            editorGeometryVisible = !editorGeometryVisible;
        if (input->wasKeyPressed(kKeyToFreeCamera) && ask(services.isFreeCameraActive)) {
            // The player first: the camera manager's own End key returns to the game camera
            // in this tick, which then starts where the free camera was.
            irr::core::vector3df position;
            irr::core::vector3df rotation;
            if (services.activeCameraPose && services.activeCameraPose(position, rotation) && services.teleportPlayer
                && services.teleportPlayer(position, rotation) && services.requestCameraInputLock)
                services.requestCameraInputLock();
        }
        if (runState().runtimeActive) {
            if (input->wasKeyPressed(kKeyCompleteQuest) && services.completePinnedQuest)
                services.completePinnedQuest();
            if (input->wasKeyPressed(kKeyRestart) && !ask(services.isGamePaused)) {
                // With Shift and the free camera on, the level starts again with the player
                // where the free camera is.
                irr::core::vector3df position;
                irr::core::vector3df rotation;
                if (isShiftDown(*input) && ask(services.isFreeCameraActive) && services.activeCameraPose
                    && services.activeCameraPose(position, rotation))
                    m_levels.setStartFromCamera(position, rotation);
                m_levels.restartLevel(true);
            }
        }
    }
    if (runState().runtimeActive && input->wasKeyPressed(kKeyMainMenu) && !ask(services.isMenuCoveringGame)
        && m_levels.getLoadingScreen()) {
        const LoadingTransition transition = m_levels.getTransitionSettings();
        m_levels.queueTransition(transition);
        m_levels.queueClearMenus();
        m_levels.queueReturnToMainMenu();
    }
    updateTimeScale();
    if (input->wasKeyPressed(kKeyDuplicateIds))
        checkDuplicateIds();
    if (input->wasKeyPressed(kKeySave))
        m_levels.queueSave();
}

void DeveloperTools::updateTimeScale()
{
    InputManager* input = InputManager::getInstance();
    if (!input)
        return;
    const DeveloperServices& services = developerServices();
    const bool panelOpen = isPanelOpen();
    InputActionMap* map = playerActionMap(input);
    const bool touch = map && map->isUsingTouch() && input->getTouch();
    const irr::s32 touches = touch ? input->getTouch()->getActiveTouchCount() : 0;

    if (runState().runtimeActive && !panelOpen) {
        if (!m_fastForwardArmed)
            m_fastForwardArmed = input->isKeyUp(kKeyFastForward) || input->wasKeyReleased(kKeyFastForward);
        bool held = input->isKeyDown(kKeyFastForward) && m_fastForwardArmed;
        bool faster = input->wasKeyPressed(kKeyFaster);
        bool slower = input->wasKeyPressed(kKeySlower);
        if (touch && touches >= kFastForwardTouches) {
            held = true;
            faster = faster || touches > previousTouchCount;
            slower = slower || touches < previousTouchCount;
            previousTouchCount = touches;
        }
        if (!held) {
            fastForwardFactor = kFastForwardStart;
        } else {
            if (faster) {
                fastForwardFactor = std::min(fastForwardFactor * 2.0f, kFastForwardMax);
                m_fastForwardApplied = false;
            }
            if (slower) {
                fastForwardFactor *= 0.5f;
                m_fastForwardApplied = false;
            }
            if (!m_fastForwardApplied) {
                m_fastForwardApplied = true;
                m_frozen = false;
                setTimeScale(fastForwardFactor);
            }
        }
        if ((input->wasKeyReleased(kKeyFastForward) || (touch && touches < kFastForwardTouches))
            && m_fastForwardApplied) {
            m_fastForwardApplied = false;
            m_frozen = false;
            setTimeScale(1.0f);
        }
    }

    const bool release = input->wasKeyPressed(kKeyFastForward) || ask(services.isMenuCoveringGame) || panelOpen
                         || ask(services.isGamePaused) || !runState().runtimeActive || m_levels.isLoading();
    if (input->isKeyDown(kKeyFreeze) && !m_frozen && !panelOpen) {
        m_fastForwardApplied = false;
        m_frozen = true;
    } else if (m_frozen) {
        if (input->wasKeyPressed(kKeyFreeze)) {
            setTimeScale(1.0f); // one tick at normal speed; still frozen
        } else if (release) {
            m_fastForwardApplied = false;
            m_frozen = false;
            setTimeScale(1.0f);
        } else {
            setTimeScale(kFrozenFactor);
            m_fastForwardArmed = false;
        }
    }
    m_levels.setDebugTimeScaleActive(m_fastForwardApplied);
}

float DeveloperTools::getFastForwardFactor() const { return fastForwardFactor; }

bool DeveloperTools::isPanelOpen() const { return m_commandPanel || m_levelBrowser; }

void DeveloperTools::setGameplayInputEnabled(bool enabled)
{
    if (enabled == m_gameplayInputEnabled)
        return;
    if (InputActionMap* map = playerActionMap(InputManager::getInstance()))
        map->setGameplayActionsBlocked(enabled);
    m_gameplayInputEnabled = enabled;
}

void DeveloperTools::forgetGuiElements()
{
    m_commandEditBox = nullptr;
    m_commandPanel = nullptr;
    m_levelFileDialog = nullptr;
    m_browserList = nullptr;
    m_levelBrowser = nullptr;
    m_browserChoicePending = false;
    m_browserCancelPending = false;
    // The panels went with the screens: so does the block they held.
    setGameplayInputEnabled(true);
}

void DeveloperTools::onBeforeLoad()
{
    m_fastForwardApplied = false;
    updateTimeScale();
}

void DeveloperTools::onActionMapsReset() { m_gameplayInputEnabled = true; }

void DeveloperTools::noticeActionMapsReset()
{
    // Our block holds at least one count on every gameplay action; an action that is free
    // again means the counts were wiped (a reset of the maps), and lifting once more would
    // lift somebody else's block.
    if (m_gameplayInputEnabled)
        return;
    InputActionMap* map = playerActionMap(InputManager::getInstance());
    if (map && map->isActionUnblocked(InputActionMap::WALK_FORWARD))
        onActionMapsReset();
}
