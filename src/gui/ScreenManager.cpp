#include "gui/ScreenManager.h"
#include "gui/JournalScreenInterface.h"

#include "core/RunState.h"
#include "core/Settings.h"
#include "core/Timer.h"
#include "core/jobs/WorkerPool.h"
#include "core/language/LanguageManager.h"
#include "core/log/Log.h"
#include "core/platform/Platform.h"
#include "core/util/DrawnTargets.h"
#include "core/util/ScreenUtils.h"
#include "core/util/TextUtils.h"
#include "gui/DialogueScreenInterface.h"
#include "gui/GUICutscene.h"
#include "gui/GUIDebugStats.h"
#include "gui/GUIEditor.h"
#include "gui/GUIElementTypes.h"
#include "gui/GUIImage.h"
#include "gui/GUINotification.h"
#include "gui/GUIScreen.h"
#include "gui/HudScreenInterface.h"
#include "gui/LoadingOverlayInterface.h"
#include "gui/PauseScreen.h"
#include "gui/PictureSignature.h"
#include "input/InputDevice.h"
#include "input/InputManager.h"
#include "input/devices/MouseDevice.h"
#include "input/devices/TouchDevice.h"
#include "sound/SubtitleTable.h"

#include <ICursorControl.h>
#include <IEventReceiver.h>
#include <IGUIEnvironment.h>
#include <IGUIFont.h>
#include <IGUISkin.h>
#include <ITimer.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>

#include <algorithm>
#include <cmath>

namespace {

ScreenManager* g_instance = nullptr;

// A mouse event far outside every element, with the code one past the last real mouse event:
// it moves the environment's hover off every element without clicking anything.
irr::SEvent hoverResetEvent()
{
    irr::SEvent e{};
    e.EventType = irr::EET_MOUSE_INPUT_EVENT;
    e.MouseInput.X = -200000;
    e.MouseInput.Y = -200000;
    e.MouseInput.Event = irr::EMIE_COUNT;
    return e;
}

bool isInSubtree(irr::gui::IGUIElement* element, irr::gui::IGUIElement* root)
{
    int steps = 0;
    for (irr::gui::IGUIElement* e = element; e && steps < 100; e = e->getParent(), ++steps)
        if (e == root)
            return true;
    return false;
}

} // namespace

ScreenManager::ScreenManager(irr::gui::IGUIEnvironment* env) : m_environment(env) { g_instance = this; }

ScreenManager::~ScreenManager()
{
    // Our engine-event handler goes with m_handlerLinks. The InputManager outlives the
    // ScreenManager in the shutdown order; check anyway before touching its queries.
    if (m_inputSource && m_inputSource == InputManager::getInstance()) {
        if (m_inputSource->getContextQueries().menuKeyTarget)
            m_inputSource->getContextQueries().menuKeyTarget = nullptr;
        if (TouchDevice* touch = m_inputSource->getTouch())
            touch->setUIVisibleQuery(nullptr);
    }
    clearAllStacks();
    processDeferredDeletes();
    resetElements();
    for (LoadingOverlayInterface*& overlay : m_loadingOverlays)
        if (overlay) {
            overlay->getOverlayElement()->drop();
            overlay = nullptr;
        }
    if (g_instance == this)
        g_instance = nullptr;
}

ScreenManager* ScreenManager::getInstance() { return g_instance; }

LoadingOverlayInterface* ScreenManager::getLoadingOverlay(int kind) const
{
    return kind >= 0 && kind < 3 ? m_loadingOverlays[kind] : nullptr;
}

void ScreenManager::init()
{
    // The language's fonts replace the engine's built-in one, and follow every reload.
    m_languageLinks = std::make_unique<OwnerLinkList>();
    if (LanguageManager* language = LanguageManager::getInstance()) {
        language->languageReloaded.addHandler(Callback<>(this, &ScreenManager::applySkinFont), m_languageLinks.get());
        // Before the notifications' own handlers, which read the definitions again.
        language->languageReloaded.addHandler(Callback<>(&loadNotificationDefinitions), m_languageLinks.get());
    }
    applySkinFont();
    loadNotificationDefinitions();
    readOverscanSetting();

    InputManager* input = InputManager::getInstance();
    if (input && input != m_inputSource) {
        m_inputSource = input;
        m_inputSource->engineEvent.addHandler(Callback<const irr::SEvent&>(this, &ScreenManager::onEngineEvent),
                                              &m_handlerLinks);
        // Menu codes go to the active screen's focused element, or to the screen itself.
        m_inputSource->getContextQueries().menuKeyTarget = [this]() -> irr::gui::IGUIElement* {
            irr::gui::IGUIElement* focused = getActiveFocusedElement();
            return focused ? focused : static_cast<irr::gui::IGUIElement*>(getActiveScreen());
        };
    }
    // The touch pause button hides with the UI.
    if (m_inputSource)
        if (TouchDevice* touch = m_inputSource->getTouch())
            touch->setUIVisibleQuery([this] { return isUIVisible(); });
    // The offscreen layers' targets (three of 1920 by 1080) are made when a screen first draws
    // on a layer: the title has none.
    if (m_environment)
        if (irr::video::IVideoDriver* driver = m_environment->getVideoDriver())
            m_offscreenTargetsWanted = driver->queryFeature(irr::video::EVDF_RENDER_TO_TARGET);
    // The title shows none of the screens of play: a start on it makes them with the first
    // level it loads.
    const bool inLevel = m_services.startedInLevel && m_services.startedInLevel();
    if (inLevel)
        createScreens();
    else
        createSharedScreens();
    m_levelScreensDeferred = !inLevel;
    createOverlays();
    // The front end starts on its root screen unless the game went straight into a level.
    if (!inLevel)
        openTitleScreen();
}

GUIScreen* ScreenManager::openTitleScreen()
{
    GUIScreen* screen = m_creators.openTitleScreen ? m_creators.openTitleScreen() : nullptr;
    if (screen)
        m_anyScreenOpen = true;
    return screen;
}

GUIScreen* ScreenManager::openMainMenuScreen(int startMode)
{
    GUIScreen* screen = m_creators.openMainMenuScreen ? m_creators.openMainMenuScreen(startMode) : nullptr;
    if (screen)
        m_anyScreenOpen = true;
    return screen;
}

void ScreenManager::openMainMenu(int startMode)
{
    openTitleScreen();
    openMainMenuScreen(startMode);
}

GUIScreen* ScreenManager::openThanksScreen()
{
    return m_creators.openThanksScreen ? m_creators.openThanksScreen() : nullptr;
}

GUIScreen* ScreenManager::findFeedingScreen() const
{
    return m_creators.findFeedingScreen ? m_creators.findFeedingScreen() : nullptr;
}

bool ScreenManager::isFeedingScreenVisible() const
{
    const GUIScreen* feeding = findFeedingScreen();
    return feeding && feeding->isVisible();
}

GUIScreen* ScreenManager::openCredits(bool inGame)
{
    return m_creators.openCredits ? m_creators.openCredits(inGame) : nullptr;
}

void ScreenManager::attachLoadingOverlay(int kind)
{
    irr::gui::IGUIElement* root = m_environment ? m_environment->getRootGUIElement() : nullptr;
    if (!root)
        return;
    LoadingOverlayInterface*& overlay = m_loadingOverlays[kind];
    if (!overlay && m_services.createLoadingOverlay) {
        overlay = m_services.createLoadingOverlay(kind, m_environment, root, kLoadingOverlayId);
        // Held for the manager's whole life: a cleared interface takes it back at the next set-up.
        if (overlay)
            overlay->getOverlayElement()->grab();
    }
    if (!overlay)
        return;
    irr::gui::IGUIElement* element = overlay->getOverlayElement();
    element->setSubElement(true);
    if (element->getParent() != root)
        root->addChild(element);
    // The camera's own overlay (rain down the lens and the like) belongs to the view: it draws
    // the scene again under its effect, so it goes first and the HUD and screens stay on it.
    if (kind == 1)
        root->sendToBack(element);
}

void ScreenManager::createOverlays()
{
    attachLoadingOverlay(2);
    attachLoadingOverlay(0);
    // A loading frame shows the level manager's fades, which these two draw.
    for (int kind : {2, 0})
        if (LoadingOverlayInterface* overlay = m_loadingOverlays[kind])
            addLoadingElement(overlay->getOverlayElement());
    createStickers();
}

void ScreenManager::createStickers()
{
    irr::gui::IGUIElement* root = m_environment ? m_environment->getRootGUIElement() : nullptr;
    if (!root || m_saveSticker)
        return;
    readOverscanSetting();
    m_saveSticker = new GUIImage(m_environment, root, kLoadingOverlayId, saveStickerRect());
    m_saveSticker->loadTextureAnimation(kSaveStickerAnimation);
    m_saveSticker->setTextureAnimationFrameTime(1.0f / 15.0f);
    m_saveSticker->setVisible(false);
    m_saveSticker->setSubElement(true);

    m_loadSticker = new GUIImage(m_environment, root, kLoadingOverlayId, scaleRectToScreen(0, 0, 96, 96));
    m_loadSticker->loadTextureAnimation(kLoadStickerAnimation);
    m_loadSticker->setTextureAnimationFrameTime(1.0f / 12.0f);
    m_loadSticker->setVisible(false);
    m_loadSticker->setSubElement(true);
    m_loadSticker->setNotClipped(true);
    placeLoadSticker();

    // The progress frame sits to the left of the sticker; the bar fills it from the left.
    irr::core::recti frameRect = scaleRectToScreen(0, 0, 200, 50);
    const irr::core::dimension2di shift = scaleSizeToScreen(-200, 25);
    frameRect += irr::core::position2di(shift.Width, shift.Height);
    m_loadBarFrame = new GUIImage(m_environment, m_loadSticker, kLoadingOverlayId, frameRect);
    m_loadBarFrame->setTexturePath(kLoadBarTexture);
    m_loadBarFrame->setNineSlice({0.2f, 0.3f}, 0);
    m_loadBarFrame->setColor(irr::video::SColor(0xFF62A7CF));
    m_loadBarFrame->setSubElement(true);
    m_loadBarFrame->setNotClipped(true);
    m_loadBarFrame->drop();

    // In the frame's own coordinates, so the bar lies inside the frame.
    const irr::core::recti frameLocal(0, 0, frameRect.getWidth(), frameRect.getHeight());
    m_loadBarFull = scaleRectAboutCenter2D(frameLocal, {0.9f, 0.7f}, 1.0f);
    m_loadBar = new GUIImage(m_environment, m_loadBarFrame, kLoadingOverlayId, m_loadBarFull);
    m_loadBar->setTexturePath(kLoadBarTexture);
    m_loadBar->setNineSlice({0.2f, 0.3f}, 0);
    m_loadBar->setColor(irr::video::SColor(0xFFD8F1FD));
    m_loadBar->setSubElement(true);
    m_loadBar->setNotClipped(true);
    m_loadBar->drop();
}

irr::core::recti ScreenManager::saveStickerRect() const
{
    const irr::s32 w = runState().screenWidth;
    const irr::s32 m = scaleToScreen(67), s64 = scaleToScreen(64);
    const irr::core::position2di o = getOverscanOffset();
    return {w - m - o.X - s64, m + o.Y, w - m - o.X, m + o.Y + s64};
}

void ScreenManager::placeLoadSticker()
{
    if (!m_loadSticker)
        return;
    // Size kept; the right and bottom edges 16 reference pixels inside the safe area.
    const irr::core::position2di o = getOverscanOffset();
    const irr::s32 s16 = scaleToScreen(16);
    const irr::core::recti r = m_loadSticker->getRelativePosition();
    const irr::core::position2di lowerRight(runState().screenWidth - o.X - s16, runState().screenHeight - o.Y - s16);
    m_loadSticker->setRelativePosition(
        irr::core::recti(lowerRight - irr::core::position2di(r.getWidth(), r.getHeight()), lowerRight));
}

void ScreenManager::releaseStickers()
{
    // The frame and the bar go with the load sticker, their parent.
    m_loadBarFrame = nullptr;
    m_loadBar = nullptr;
    for (GUIImage** sticker : {&m_saveSticker, &m_loadSticker})
        if (*sticker) {
            (*sticker)->remove();
            (*sticker)->drop();
            *sticker = nullptr;
        }
}

void ScreenManager::createScreens()
{
    m_levelScreensWanted = true;
    createSharedScreens();
}

void ScreenManager::createSharedScreens()
{
    resetElements();
    if (!m_environment)
        return;
    irr::gui::IGUIElement* root = m_environment->getRootGUIElement();
    root->setNotClipped(true);

    readOverscanSetting();
    const irr::core::recti screen(0, 0, runState().screenWidth, runState().screenHeight);
    m_notificationContainer = new GUIImage(m_environment, root, -1, getSafeRect());
    m_notificationContainer->setSubElement(true);
    m_notificationContainer->setName("Notifications");
    m_notificationContainer->setNotClipped(true);
    m_notificationContainer->setPointerInteractive(false);
    m_notificationContainer->drop();

    m_debugStats = new GUIDebugStats(m_environment);

    irr::core::recti offscreen(0, 0, kOffscreenWidth, kOffscreenHeight);
    if (!m_offscreenTargetsWanted)
        offscreen = screen;
    m_offscreenContainer = new GUIImage(m_environment, root, -1, offscreen);
    // A sub-element only while the offscreen layers draw: screens on them tell that pass apart
    // from the window's by it.
    m_offscreenContainer->setSubElement(false);
    m_offscreenContainer->setPointerInteractive(false);
    m_offscreenContainer->setName("OffscreenUI_Parent");
    // Drawn only into the offscreen targets, never into the window.
    m_offscreenContainer->setVisible(false);
    m_offscreenContainer->drop();

    if (m_services.createObjectivePanel) {
        m_objectivePanel = m_services.createObjectivePanel(m_environment, root);
        if (m_objectivePanel) {
            m_objectivePanel->grab();
            addLoadingElement(m_objectivePanel);
        }
    }

    attachLoadingOverlay(1);
    // Screens made again after a reset find the other two overlays in place as well.
    if (m_loadingOverlays[0] || m_loadingOverlays[2])
        createOverlays();
    createStickers();
    if (m_levelScreensWanted)
        createLevelScreens();
}

void ScreenManager::makePauseScreen()
{
    auto* pause = new PauseScreen(nullptr, m_environment, -1);
    setPauseScreen(pause);
    pause->drop();
}

void ScreenManager::createLevelScreens()
{
    m_levelScreensWanted = true;
    irr::gui::IGUIElement* root = m_environment ? m_environment->getRootGUIElement() : nullptr;
    if (!root || m_levelScreensMade)
        return;
    m_levelScreensMade = true;
    // Made during a load, they take a while: the loading frames go on between them.
    const bool loading = m_services.isLevelLoading && m_services.isLevelLoading();
    auto loadingFrame = [this, loading] {
        if (loading)
            renderLoadingFrame();
    };
    if (!m_pauseScreen)
        makePauseScreen();
    m_cutscene = new GUICutscene(root, m_environment, -1);
    loadingFrame();
    if (m_services.createDialogueScreen) {
        m_dialogue = m_services.createDialogueScreen(m_environment, root);
        if (m_dialogue) {
            m_dialogue->getElement()->grab();
            m_dialogue->setSubtitlesEnabled(m_subtitles);
            m_dialogue->setSubtitleStyle(m_subtitleStyle);
        }
    }
    loadingFrame();
    if (m_services.createHud) {
        m_hud = m_services.createHud(m_environment, root);
        if (m_hud)
            m_hud->getElement()->grab();
    }
    // Under everything made before them, as when all are made together: the menus, overlays
    // and stickers stay over them, the notifications and the camera's own overlay under them.
    irr::gui::IGUIElement* const under[] = {m_hud ? m_hud->getElement() : nullptr,
                                            m_dialogue ? m_dialogue->getElement() : nullptr,
                                            m_cutscene,
                                            m_pauseScreen,
                                            m_notificationContainer,
                                            m_loadingOverlays[1] ? m_loadingOverlays[1]->getOverlayElement() : nullptr};
    for (irr::gui::IGUIElement* element : under)
        if (element && element->getParent())
            element->getParent()->sendToBack(element);
}

void ScreenManager::onScreenResized(irr::s32 oldHeight)
{
    if (oldHeight <= 0 || runState().screenHeight <= 0)
        return;
    const float heightRatio = static_cast<float>(runState().screenHeight) / static_cast<float>(oldHeight);
    // A copy: a screen laying itself out may make or drop others.
    const std::vector<GUIScreen*> screens = GUIScreen::getAllScreens();
    for (GUIScreen* screen : screens)
        screen->onScreenResized(heightRatio);
    if (m_notificationContainer)
        m_notificationContainer->setRelativePosition(getSafeRect());
    // Fonts are made at a size for the screen's height; the reload makes them again and every
    // screen lays out its texts with them, as after a change of language.
    if (LanguageManager* language = LanguageManager::getInstance())
        language->reload();
    else
        applySkinFont();
}

void ScreenManager::resetElements()
{
    // Every stacked or waiting screen goes through the deferred deletion before the GUI is
    // cleared, so no list keeps a pointer to an element the clear destroyed.
    clearAllStacks();
    processDeferredDeletes();
    setPauseScreen(nullptr);
    clearLoadingElements();
    for (GUINotification* notification : m_activeNotifications)
        notification->drop();
    m_activeNotifications.clear();
    if (m_cutscene) {
        m_cutscene->remove();
        m_cutscene->drop();
        m_cutscene = nullptr;
    }
    if (m_debugStats) {
        m_debugStats->remove();
        m_debugStats->drop();
        m_debugStats = nullptr;
    }
    if (m_dialogue) {
        irr::gui::IGUIElement* element = m_dialogue->getElement();
        m_dialogue = nullptr;
        element->remove();
        element->drop();
    }
    if (m_hud) {
        irr::gui::IGUIElement* element = m_hud->getElement();
        m_hud = nullptr;
        element->remove();
        element->drop();
    }
    if (m_objectivePanel) {
        m_objectivePanel->remove();
        m_objectivePanel->drop();
        m_objectivePanel = nullptr;
    }
    releaseStickers();
    m_levelScreensMade = false;
    m_notificationContainer = nullptr;
    m_offscreenContainer = nullptr;
    m_anyScreenOpen = false;
    if (m_environment)
        m_environment->clear();
    runState().screensReset.fire();
}

void ScreenManager::applySkinFont()
{
    irr::gui::IGUISkin* skin = m_environment ? m_environment->getSkin() : nullptr;
    LanguageManager* language = LanguageManager::getInstance();
    irr::gui::IGUIFont* font = skin && language ? language->getFont(kSkinFontKey) : nullptr;
    if (!font)
        return;
    skin->setFont(font);
    const irr::s32 k = runState().screenHeight < 1081 ? 1 : 2;
    const irr::gui::EGUI_DEFAULT_SIZE sizes[] = {irr::gui::EGDS_SCROLLBAR_SIZE,      irr::gui::EGDS_MENU_HEIGHT,
                                                 irr::gui::EGDS_WINDOW_BUTTON_WIDTH, irr::gui::EGDS_CHECK_BOX_WIDTH,
                                                 irr::gui::EGDS_MESSAGE_BOX_WIDTH,   irr::gui::EGDS_MESSAGE_BOX_HEIGHT,
                                                 irr::gui::EGDS_BUTTON_WIDTH,        irr::gui::EGDS_BUTTON_HEIGHT};
    const irr::s32 values[] = {14, 30, 15, 18, 500, 200, 80, 30};
    for (std::size_t i = 0; i < std::size(sizes); ++i)
        skin->setSize(sizes[i], values[i] * k);
}

void ScreenManager::readOverscanSetting()
{
    const Settings* settings = Settings::getInstance();
    m_overscan = settings && settings->getBool("Graphics_Overscan");
    m_subtitles = !settings || settings->getBool("Audio_Subtitles");
}

namespace {

// The platform's safe-area fractions (the desktop's when there is no platform).
void safeAreaFractions(float& x, float& y)
{
    x = 0.05f;
    y = 0.05f;
    if (Platform* platform = Platform::getInstance())
        platform->getSafeAreaMargins(x, y);
}

} // namespace

irr::core::position2di ScreenManager::getOverscanOffset() const
{
    if (!m_overscan)
        return {0, 0};
    float x = 0.0f, y = 0.0f;
    safeAreaFractions(x, y);
    return {static_cast<irr::s32>(x * static_cast<float>(runState().screenWidth)),
            static_cast<irr::s32>(y * static_cast<float>(runState().screenHeight))};
}

irr::core::recti ScreenManager::getSafeRect() const
{
    const irr::core::position2di o = getOverscanOffset();
    return {o.X, 0, runState().screenWidth - o.X, runState().screenHeight - o.Y};
}

irr::core::position2di ScreenManager::getSafeAreaMargin() const
{
    float x = 0.0f, y = 0.0f;
    safeAreaFractions(x, y);
    return {static_cast<irr::s32>(std::max(x, 0.05f) * static_cast<float>(runState().screenWidth)),
            static_cast<irr::s32>(std::max(y, 0.05f) * static_cast<float>(runState().screenHeight))};
}

irr::core::position2di ScreenManager::getTenthOfScreen() const
{
    return {static_cast<irr::s32>(static_cast<float>(runState().screenWidth) * 0.1f),
            static_cast<irr::s32>(static_cast<float>(runState().screenHeight) * 0.1f)};
}

void ScreenManager::setPauseScreen(GUIScreen* screen)
{
    if (screen == m_pauseScreen)
        return;
    if (m_pauseScreen) {
        for (std::vector<GUIScreen*>& stack : m_stacks)
            for (auto it = std::find(stack.begin(), stack.end(), m_pauseScreen); it != stack.end();
                 it = std::find(stack.begin(), stack.end(), m_pauseScreen)) {
                stack.erase(it);
                m_pauseScreen->drop();
            }
        m_pauseScreen->remove();
        m_pauseScreen->drop();
    }
    m_pauseScreen = screen;
    if (m_pauseScreen)
        m_pauseScreen->grab();
}

void ScreenManager::onEngineEvent(const irr::SEvent& event)
{
    if (event.EventType != irr::EET_KEY_INPUT_EVENT || !event.KeyInput.PressedDown || m_anyScreenOpen)
        return;
    if (event.KeyInput.Key == irr::KEY_PAUSE && event.KeyInput.Shift && m_services.hasDeveloperTools
        && m_services.hasDeveloperTools())
        return;
    if (event.KeyInput.Key == irr::KEY_KEY_P || event.KeyInput.Key == irr::KEY_PAUSE) {
        if (runState().runtimeActive && !isGameBlocked())
            setPaused(true);
    }
}

bool ScreenManager::isGameBlocked() const
{
    return m_services.isGameBlocked ? m_services.isGameBlocked() : isGameBlockedByScreen();
}

// ---- the tick ----

void ScreenManager::update()
{
    const bool gameplay = !m_services.canGameplayUpdate || m_services.canGameplayUpdate();
    // The press that just resumed through the pause screen's back must not pause again.
    const bool toggledThisTick = m_pauseToggled;
    m_pauseToggled = false;
    const bool canPause = m_pauseScreen || (m_levelScreensDeferred && m_environment);
    if (canPause && !toggledThisTick && (m_stacks[0].empty() || (gameplay && !isGameBlocked()))) {
        InputManager* input = InputManager::getInstance();
        if (input && input->wasPausePressed()) {
            const std::string level = m_services.currentLevelPath ? m_services.currentLevelPath() : std::string();
            if (!equalsIgnoringAsciiCase(level.c_str(), "Content/Levels/EndingCredits_Screen.irr"))
                setPaused(!isGameBlockedByScreen());
        }
    }
    processDeferredDeletes();
    handleDeveloperKeys();
    updateNotifications();

    // Menu keys of the offscreen layers reach their front screens while nothing covers them.
    InputManager* input = InputManager::getInstance();
    const bool camera = m_services.hasWorldCamera && m_services.hasWorldCamera();
    if (m_offscreenContainer && camera && input) {
        for (int layer = 1; layer < kLayerCount; ++layer) {
            if (m_stacks[layer].empty())
                continue;
            m_currentLayer = layer;
            if (runState().runtimeActive && !isGameBlocked() && m_stacks[0].empty())
                input->sendQueuedGuiKeys();
        }
        m_currentLayer = 0;
    }
    if (m_videoModeRequest != NoVideoModeRequest)
        processVideoModeRequest();
}

void ScreenManager::setVideoModeRequest(irr::s32 focusElementId, bool frontEnd)
{
    m_videoModeFocusId = focusElementId;
    m_videoModeRequest = frontEnd ? VideoModeFromMenu : VideoModeInGame;
}

void ScreenManager::processVideoModeRequest()
{
    const int request = m_videoModeRequest;
    m_videoModeRequest = NoVideoModeRequest;
    const bool frontEnd = request == VideoModeFromMenu;
    if (request == NoVideoModeRequest || (!frontEnd && m_videoModeFocusId < 0))
        return;
    if (!m_creators.createOptionsScreen || !m_creators.createDisplayOptionsScreen)
        return;
    GUIScreen* parent = nullptr;
    if (frontEnd) {
        createSharedScreens();
        openTitleScreen();
        parent = openMainMenuScreen(0);
        m_anyScreenOpen = true;
        // The main menu waits under the options as if it had opened them itself.
        if (GUIScreen* front = getActiveScreen())
            front->startOutro(0.002f);
    } else {
        parent = closeScreensInFrontOf(m_pauseScreen);
    }
    GUIScreen* options = m_creators.createOptionsScreen(parent, frontEnd);
    if (!options)
        return;
    pushScreen(options, nullptr);
    options->drop();
    GUIScreen* display = m_creators.createDisplayOptionsScreen(options, frontEnd);
    if (!display)
        return;
    pushScreen(display, nullptr);
    display->drop();
    irr::gui::IGUIElement* focus = display->getElementFromId(m_videoModeFocusId, true);
    if (focus && focus->getType() == static_cast<irr::gui::EGUI_ELEMENT_TYPE>(GUI_TYPE_OPTION_CYCLE))
        display->setFocusedElement(focus);
}

GUIScreen* ScreenManager::closeScreensInFrontOf(GUIScreen* keep)
{
    std::vector<GUIScreen*>& stack = m_stacks[0];
    const auto kept = std::find(stack.begin(), stack.end(), keep);
    const bool stays = kept != stack.end();
    const std::vector<GUIScreen*> closing(stack.begin(), kept);
    stack.erase(stack.begin(), kept);
    for (GUIScreen* screen : closing) {
        screen->onClosed();
        screenClosedEvent.fire(screen);
        addToDeferredDeletes(screen);
        screen->drop();
    }
    return stays ? keep : nullptr;
}

void ScreenManager::updateDebugStats()
{
    if (!m_debugStats || !m_debugStats->isVisible())
        return;
    m_debugStats->update();
    m_debugStats->getTotalTimer()->restart();
}

void ScreenManager::handleDeveloperKeys()
{
    const bool developer = m_services.developerMode && m_services.developerMode();
    InputManager* input = InputManager::getInstance();
    if (developer && input && input->getKeyboard()) {
        if (input->wasKeyPressed(irr::KEY_F7)) {
            m_uiVisible = !m_uiVisible;
            if (m_uiVisible && m_services.reloadProgressConfig)
                m_services.reloadProgressConfig();
        }
        // The keys that open something show the UI it opens in.
        if (input->wasKeyPressed(irr::KEY_ESCAPE) || input->wasKeyPressed(irr::KEY_F8)
            || input->wasKeyPressed(irr::KEY_F4))
            m_uiVisible = true;
        if (input->wasKeyPressed(GUIEditor::kToggleKey))
            GUIEditor::toggleWorkspace(m_environment);
    }
    if (!m_debugStats)
        return;
    const bool f6 = developer && input && input->wasKeyPressed(GUIDebugStats::kToggleKey);
    // bringOverlaysToFront keeps the statistics over every screen.
    m_debugStats->handleKeys(developer, f6);
}

// ---- notifications ----

GUINotification* ScreenManager::findNotification(const std::string& name)
{
    if (!m_notificationContainer || !m_environment)
        return nullptr;
    for (irr::gui::IGUIElement* child : m_notificationContainer->getChildren())
        if (auto* n = dynamic_cast<GUINotification*>(child); n && n->getNotificationName() == name)
            return n;
    irr::gui::IGUIElement* made = m_environment->addGUIElement("GUINotification", m_notificationContainer);
    auto* notification = dynamic_cast<GUINotification*>(made);
    if (!notification) {
        if (made)
            made->remove();
        return nullptr;
    }
    notification->setNotificationName(name);
    notification->buildText(name);
    notification->setDuration(-1.0f);
    const irr::core::dimension2di size = notification->getRelativePosition().getSize();
    notification->setRelativePosition(irr::core::recti({-10000, -10000}, size));
    notification->setVisible(false);
    return notification;
}

void ScreenManager::showNotification(GUINotification* notification, float seconds)
{
    if (!notification || !m_notificationsAllowed || notification->isDismissed())
        return;
    if (std::find(m_activeNotifications.begin(), m_activeNotifications.end(), notification)
        != m_activeNotifications.end())
        return;
    notification->setVisible(true);
    notification->setDuration(seconds);
    notification->grab();
    m_activeNotifications.push_back(notification);
    notification->OnPostRender(0);
}

void ScreenManager::hideNotification(const std::string& name, bool immediately)
{
    bool found = false;
    if (m_notificationContainer)
        for (irr::gui::IGUIElement* child : m_notificationContainer->getChildren())
            if (auto* n = dynamic_cast<GUINotification*>(child); n && n->getNotificationName() == name) {
                n->dismiss(immediately);
                found = true;
            }
    if (!found && std::find(m_pendingHides.begin(), m_pendingHides.end(), name) == m_pendingHides.end())
        m_pendingHides.push_back(name);
}

GUINotification* ScreenManager::getActiveNotification() const
{
    return m_activeNotifications.empty() ? nullptr : m_activeNotifications.front();
}

bool ScreenManager::isNotificationHeld() const
{
    if (m_services.isLevelLoading && m_services.isLevelLoading())
        return true;
    // The journal covers the view: notifications wait until it is put away.
    if (isJournalScreenVisible())
        return true;
    return isGameBlockedByScreen() && !doesActiveScreenLetGameRun();
}

void ScreenManager::updateNotifications()
{
    if (!m_notificationContainer)
        return;
    // A hide asked for before the notification existed catches it once it shows.
    for (auto it = m_pendingHides.begin(); it != m_pendingHides.end();) {
        bool hit = false;
        for (irr::gui::IGUIElement* child : m_notificationContainer->getChildren())
            if (auto* n = dynamic_cast<GUINotification*>(child);
                n && n->isVisible() && n->getNotificationName() == *it) {
                n->dismiss(false);
                hit = true;
            }
        it = hit ? m_pendingHides.erase(it) : it + 1;
    }
    for (auto it = m_activeNotifications.begin(); it != m_activeNotifications.end(); ++it) {
        GUINotification* n = *it;
        if (n->isVisible() && n->getDuration() > 0.0f && n->getElapsed() > n->getDuration() + 1.0f) {
            const irr::core::dimension2di size = n->getRelativePosition().getSize();
            n->setRelativePosition(irr::core::recti({-10000, -10000}, size));
            n->setVisible(false);
            m_activeNotifications.erase(it);
            n->drop();
            break;
        }
    }
}

// ---- cutscenes ----

void ScreenManager::setCutscenePlaying(bool playing, bool immediate)
{
    if (!m_cutscene)
        return;
    m_cutscene->setVisible(playing);
    if (immediate) {
        if (playing)
            m_cutscene->showBarsNow();
        else
            m_cutscene->hideBarsNow();
    }
}

void ScreenManager::setCutsceneProgress(float value)
{
    if (m_cutscene)
        m_cutscene->setPlaybackValue(value);
}

void ScreenManager::setCurrentLayer(int layer)
{
    if (layer >= 0 && layer < kLayerCount)
        m_currentLayer = layer;
}

void ScreenManager::setPaused(bool pause)
{
    if (m_services.isLoadingTransitionActive && m_services.isLoadingTransitionActive())
        return;
    GUIScreen* active = getActiveScreen();
    if (active && active != m_pauseScreen && active->isPauseForbidden())
        return;
    // The level behind the title, played with its menus put away, pauses too: the pause screen
    // is made when first wanted there.
    if (!m_pauseScreen && pause && m_levelScreensDeferred && m_environment)
        makePauseScreen();
    if (!m_pauseScreen)
        return;
    // Held: the events' handlers may reset the GUI.
    GUIScreen* screen = m_pauseScreen;
    screen->grab();
    const bool wasVisible = screen->isVisible();
    if (pause) {
        pushScreen(screen, nullptr);
        if (screen->getParent())
            screen->getParent()->bringToFront(screen);
    } else {
        popScreen(screen, true);
    }
    m_pauseToggled = true;
    if (Platform* platform = Platform::getInstance())
        platform->onPauseChanged(pause);
    if (pause && !wasVisible) {
        pausedEvent.fire();
        paused.fire(true);
    } else if (!pause && wasVisible) {
        resumedEvent.fire();
        paused.fire(false);
    }
    screen->setVisible(pause);
    screen->drop();
}

void ScreenManager::setUIState(int kind, bool value)
{
    switch (kind) {
    case Paused: setPaused(value); break;
    case NotificationsAllowed: m_notificationsAllowed = value; break;
    case SubtitlesEnabled:
        m_subtitles = value;
        if (m_dialogue)
            m_dialogue->setSubtitlesEnabled(value);
        break;
    case SubtitleStyle:
        m_subtitleStyle = value;
        if (m_dialogue)
            m_dialogue->setSubtitleStyle(value);
        break;
    case LoadingFramesEnabled:
        m_loadingFramesEnabled = value;
        m_loadingSplashActive = value;
        break;
    case FeedingScreen:
        // One feeding screen at a time: a second request while one exists opens nothing.
        if (value) {
            ++m_screenRequests.feedingOpens;
            if (!findFeedingScreen() && m_creators.openFeedingScreen)
                m_creators.openFeedingScreen();
        } else if (GUIScreen* feeding = findFeedingScreen()) {
            feeding->requestBack();
        }
        break;
    case JournalOpen:
        if (value) {
            if (!hasJournalScreen())
                openJournal(0);
        } else {
            if (m_dialogue)
                m_dialogue->clearSpeakerObject();
            if (JournalScreenInterface* journal = getJournal())
                journal->onBack();
        }
        break;
    case ScopeVisible:
        if (GUIScreen* scope = findScopeScreen())
            scope->setVisible(value);
        break;
    case ToolInputAllowed:
        if (m_hud)
            m_hud->setToolInputAllowed(value);
        break;
    default: break;
    }
}

// ---- stacks ----

void ScreenManager::pushScreen(GUIScreen* screen, GUIScreen* relativeScreen)
{
    const int layer = std::clamp(relativeScreen ? relativeScreen->getUILayer() : m_currentLayer, 0, kLayerCount - 1);
    if (layer > 0 && m_offscreenContainer && screen)
        m_offscreenContainer->addChild(screen);
    if (screen) {
        std::vector<GUIScreen*>& stack = m_stacks[layer];
        if (std::find(stack.begin(), stack.end(), screen) != stack.end()) {
            logFormat("Warning: screen \"%s\" is already open on layer %d; not pushed again.", screen->getName(),
                      layer);
            return;
        }
        // Held while stacked: a screen removed from the GUI by someone else must not dangle here.
        screen->grab();
        stack.insert(stack.begin(), screen);
        screen->setVisible(true);
        screen->activate();
        irr::IrrlichtDevice* device = InputManager::getInstance() ? InputManager::getInstance()->getDevice() : nullptr;
        screen->OnPostRender(device ? device->getTimer()->getTime() : runState().getTimeMs());
    }
    if (!m_stacks[0].empty())
        m_anyScreenOpen = true;
}

void ScreenManager::popScreen(GUIScreen* screen, bool deleteScreen)
{
    if (!screen)
        return;
    const int layer = std::clamp(screen->getUILayer(), 0, kLayerCount - 1);
    std::vector<GUIScreen*>& stack = m_stacks[layer];
    auto it = std::find(stack.begin(), stack.end(), screen);
    if (it != stack.end()) {
        stack.erase(it);
        if (deleteScreen) {
            screen->onClosed();
            screenClosedEvent.fire(screen);
            addToDeferredDeletes(screen);
        }
        screen->drop();
    }
    if (GUIScreen* active = getActiveScreen())
        active->activate();
    if (m_stacks[0].empty())
        m_anyScreenOpen = false;
    if (!m_anyScreenOpen && m_environment)
        m_environment->setFocus(nullptr);
}

GUIScreen* ScreenManager::getActiveScreen() const
{
    if ((m_anyScreenOpen || m_currentLayer != 0) && !m_stacks[m_currentLayer].empty())
        return m_stacks[m_currentLayer].front();
    if (m_pauseScreen && m_pauseScreen->isVisible())
        return m_pauseScreen;
    return nullptr;
}

irr::gui::IGUIElement* ScreenManager::getActiveFocusedElement() const
{
    GUIScreen* active = getActiveScreen();
    return active ? active->getFocusedElement() : nullptr;
}

const std::vector<GUIScreen*>& ScreenManager::getStack(int layer) const
{
    return m_stacks[std::clamp(layer, 0, kLayerCount - 1)];
}

void ScreenManager::clearAllStacks()
{
    for (std::vector<GUIScreen*>& stack : m_stacks) {
        for (GUIScreen* screen : stack) {
            addToDeferredDeletes(screen);
            screen->drop();
        }
        stack.clear();
        stack.shrink_to_fit();
    }
    if (m_pauseScreen)
        m_pauseScreen->irr::gui::IGUIElement::setVisible(false);
    m_anyScreenOpen = false;
}

void ScreenManager::addToDeferredDeletes(GUIScreen* screen)
{
    if (!screen || isDeferredDelete(screen))
        return;
    // Held until its deletion: a parent removed first must not take it along unseen.
    screen->grab();
    m_deferredDeletes.push_back(screen);
}

bool ScreenManager::isDeferredDelete(const GUIScreen* screen) const
{
    return std::find(m_deferredDeletes.begin(), m_deferredDeletes.end(), screen) != m_deferredDeletes.end();
}

void ScreenManager::processDeferredDeletes()
{
    while (!m_deferredDeletes.empty()) {
        GUIScreen* screen = m_deferredDeletes.back();
        m_deferredDeletes.pop_back();
        if (screen == m_pauseScreen) {
            screen->drop();
            continue;
        }
        irr::gui::IGUIElement* prevFocus = m_environment ? m_environment->getFocus() : nullptr;
        irr::gui::IGUIElement* prevHover = m_environment ? m_environment->getHovered() : nullptr;
        if (m_environment) {
            // To the GUI only: the input devices must not see a pointer jump to nowhere.
            m_environment->postEventFromUser(hoverResetEvent());
            if (isInSubtree(m_environment->getFocus(), screen))
                m_environment->setFocus(m_environment->getRootGUIElement());
        }
        irr::gui::IGUIElement* curFocus = m_environment ? m_environment->getFocus() : nullptr;
        irr::gui::IGUIElement* curHover = m_environment ? m_environment->getHovered() : nullptr;
        // Ours is one of the references; the parent's is the other one expected.
        const irr::s32 count = screen->getReferenceCount() - 1;
        if (count != 1)
            logFormat("Deleting screen %s with dangling ref count: %d %s%s%s%s", screen->getName(), count,
                      prevFocus ? "[prevFocus] " : "", prevHover ? "[prevHover] " : "", curFocus ? "[curFocus] " : "",
                      curHover ? "[curHover] " : "");
        screen->remove();
        screen->drop();
    }
}

// ---- drawing ----

void ScreenManager::render()
{
    updateHudVisibility();
    updateSaveSticker();
    updateLoadSticker();
    bringOverlaysToFront();
    if (m_environment && m_uiVisible) {
        m_environment->drawAll();
        // The journal hangs under the hidden offscreen root; its tab strip belongs to the window.
        if (JournalScreenInterface* journal = getJournal())
            journal->drawWindowLayer();
        // The scope's HUD hangs there too; over the window it draws only its focus frame.
        if (GUIScreen* scope = findScopeScreen(); scope && m_currentLayer == 0)
            scope->draw();
    }
    // The devices' own overlays (the touch pause button) lie over the GUI.
    if (InputManager::getInstance())
        notifyInputDevices();
    // The layers are drawn while a screen blocks the game too: a note over the journal explains
    // the page it lies on, which may have changed the tick it came up. Pointer input stays off.
    renderOffscreenUI();
}

irr::video::ITexture* ScreenManager::getOffscreenRenderTarget(int layer) const
{
    if (layer < 1 || layer >= kLayerCount)
        return nullptr;
    if (m_offscreenTargets.empty())
        makeOffscreenTargets();
    if (static_cast<size_t>(layer) > m_offscreenTargets.size())
        return nullptr;
    return m_offscreenTargets[static_cast<size_t>(layer - 1)];
}

void ScreenManager::makeOffscreenTargets() const
{
    // All three at once, when the first is asked for: the engine binds the window's frame
    // buffer when it makes a target, so none is made while a layer draws into another.
    irr::video::IVideoDriver* driver = m_environment ? m_environment->getVideoDriver() : nullptr;
    if (!m_offscreenTargetsWanted || !driver)
        return;
    for (int layer = 1; layer < kLayerCount; ++layer) {
        const irr::core::stringc name = irr::core::stringc("offscreenUI0") + irr::core::stringc(layer);
        m_offscreenTargets.push_back(
            driver->addRenderTargetTexture({kOffscreenWidth, kOffscreenHeight}, name, irr::video::ECF_A8R8G8B8));
        DrawnTargets::forget(m_offscreenTargets.back());
    }
}

void ScreenManager::renderOffscreenUI()
{
    if (!m_offscreenContainer || !m_environment)
        return;
    if (!m_services.hasWorldCamera || !m_services.hasWorldCamera())
        return;
    irr::video::IVideoDriver* driver = m_environment->getVideoDriver();
    if (!driver)
        return;
    irr::gui::IGUIElement* root = m_environment->getRootGUIElement();
    // The journal's book has two page surfaces, the spread and the loose leaf over it: while a
    // page turns they show different pages, and a journal on layer 1 draws layer 2 as well (when
    // no screen of its own holds that layer). A resting book shows layer 1's page on both.
    JournalScreenInterface* journal = getJournal();
    GUIScreen* journalScreen = journal ? journal->getScreen() : nullptr;
    if (journalScreen && std::find(m_stacks[1].begin(), m_stacks[1].end(), journalScreen) == m_stacks[1].end())
        journalScreen = nullptr;
    m_currentLayer = 1;
    m_offscreenContainer->setSubElement(true);
    m_offscreenContainer->setVisible(true);
    m_offscreenContainer->OnPostRender(runState().getTimeMs());
    for (int layer = 1; layer < kLayerCount; ++layer) {
        GUIScreen* front = m_stacks[layer].empty() ? nullptr : m_stacks[layer].front();
        const bool journalPage = layer == 2 && journalScreen && !front && journal->isTurningPage();
        if (journalPage)
            front = journalScreen;
        if (!front || !front->rendersLayer())
            continue;
        irr::video::ITexture* target = getOffscreenRenderTarget(layer);
        if (!target)
            continue;
        m_currentLayer = layer;
        const irr::core::recti saved = root->getRelativePosition();
        const irr::core::dimension2du size = target->getSize();
        root->setRelativePosition(irr::core::recti(saved.UpperLeftCorner.X, saved.UpperLeftCorner.Y,
                                                   static_cast<irr::s32>(size.Width),
                                                   static_cast<irr::s32>(size.Height)));
        if (runState().runtimeActive && !isGameBlocked() && !journalPage)
            sendOffscreenPointerInput(front);
        // The pointer's events are in: a picture that has not changed since is left as it is.
        if (!offscreenPictureChanged(layer, target, journalPage ? journalScreen : nullptr)
            || !driver->setRenderTarget(target, true, true, irr::video::SColor(0x00FFFFFF))) {
            root->setRelativePosition(saved);
            continue;
        }
        ++m_offscreenDraws[layer];
        // Only this layer's screens: the container holds the screens of all three.
        for (irr::gui::IGUIElement* child : m_offscreenContainer->getChildren()) {
            auto* screen = dynamic_cast<GUIScreen*>(child);
            if (screen && (screen->getUILayer() == layer || (journalPage && screen == journalScreen)))
                screen->draw();
        }
        driver->setRenderTarget(nullptr, false, false);
        DrawnTargets::markDrawn(target);
        root->setRelativePosition(saved);
    }
    m_offscreenContainer->setVisible(false);
    m_offscreenContainer->setSubElement(false);
    m_currentLayer = 0;
}

bool ScreenManager::offscreenPictureChanged(int layer, irr::video::ITexture* target, GUIScreen* journalPage)
{
    auto drawnHere = [layer, journalPage](const irr::gui::IGUIElement* child) -> GUIScreen* {
        auto* screen = dynamic_cast<GUIScreen*>(const_cast<irr::gui::IGUIElement*>(child));
        return screen && (screen->getUILayer() == layer || screen == journalPage) ? screen : nullptr;
    };
    bool known = true;
    for (const irr::gui::IGUIElement* child : m_offscreenContainer->getChildren())
        if (GUIScreen* screen = drawnHere(child))
            known = known && screen->keepsPicture();
    if (!known) {
        m_offscreenPictureKnown[layer] = false;
        return true;
    }
    PictureSignature signature;
    signature.add(target);
    signature.add(journalPage);
    // Hover follows the pointer on the page, and texts read the window's pointer as well.
    signature.add(m_offscreenCursor);
    if (InputManager* input = InputManager::getInstance()) {
        if (MouseDevice* mouse = input->getMouse())
            signature.add(mouse->getPosition());
        irr::IrrlichtDevice* device = input->getDevice();
        if (irr::gui::ICursorControl* cursor = device ? device->getCursorControl() : nullptr)
            signature.add(cursor->isVisible());
    }
    for (const irr::gui::IGUIElement* child : m_offscreenContainer->getChildren())
        if (GUIScreen* screen = drawnHere(child)) {
            screen->preparePicture();
            addPictureTree(screen, signature);
        }
    const bool changed = !m_offscreenPictureKnown[layer] || signature.changesAlways()
                         || signature.value() != m_offscreenPictures[layer] || !DrawnTargets::isDrawn(target);
    m_offscreenPictures[layer] = signature.value();
    m_offscreenPictureKnown[layer] = !signature.changesAlways();
    return changed;
}

void ScreenManager::sendOffscreenPointerInput(GUIScreen* front)
{
    InputManager* input = InputManager::getInstance();
    MouseDevice* mouse = input ? input->getMouse() : nullptr;
    if (!mouse)
        return;
    // The pointer lives on the offscreen surface (the screen showing it maps the mouse there):
    // every mouse event of the frame is moved to that point first.
    if (mouse->getPosition() != mouse->getPreviousPosition()) {
        irr::SEvent move{};
        move.EventType = irr::EET_MOUSE_INPUT_EVENT;
        move.MouseInput.Event = irr::EMIE_MOUSE_MOVED;
        move.MouseInput.X = m_offscreenCursor.X;
        move.MouseInput.Y = m_offscreenCursor.Y;
        move.MouseInput.ButtonStates = (mouse->isLeftButtonDown() ? irr::EMBSM_LEFT : 0u)
                                       | (mouse->isRightButtonDown() ? irr::EMBSM_RIGHT : 0u)
                                       | (mouse->isMiddleButtonDown() ? irr::EMBSM_MIDDLE : 0u);
        if (irr::gui::IGUIElement* focused = getActiveFocusedElement())
            focused->OnEvent(move);
        m_environment->postEventFromUser(move);
    }
    for (irr::SEvent event : input->getMouseEvents()) {
        event.MouseInput.X = m_offscreenCursor.X;
        event.MouseInput.Y = m_offscreenCursor.Y;
        if (!m_environment->postEventFromUser(event))
            if (irr::gui::IGUIElement* focused = front->getFocusedElement())
                focused->OnEvent(event);
    }
}

void ScreenManager::onRenderSkipped()
{
    if (m_environment)
        m_environment->getRootGUIElement()->OnPostRender(static_cast<irr::u32>(runState().getTimeSeconds()));
}

void ScreenManager::advanceLoadingClock(irr::u32 now)
{
    if (now == m_lastDeviceTime)
        return;
    const float step = static_cast<float>(now - m_lastDeviceTime) * 0.001f;
    if (m_lastDeviceTime != 0 && step <= 1.0f)
        m_loadingClock += step;
    m_lastDeviceTime = now;
}

void ScreenManager::renderLoadingFrame()
{
    Platform* platform = Platform::getInstance();
    if (platform)
        platform->onLoadingFrame();
    if (!m_services.isLoadingFadeComplete || !m_services.isLoadingFadeComplete() || !m_environment)
        return;
    // The window stays alive and jobs finish while a blocking load runs.
    if (m_services.pumpDevice)
        m_services.pumpDevice();
    InputManager* input = InputManager::getInstance();
    if (irr::IrrlichtDevice* device = input ? input->getDevice() : nullptr)
        advanceLoadingClock(device->getTimer()->getRealTime());
    // A blocking load spends its time loading: one frame per interval at most.
    if (m_loadingClock < 0.033f || !m_loadingFramesEnabled || !canDrawLoadingFrames())
        return;
    irr::video::IVideoDriver* driver = m_environment->getVideoDriver();
    runState().showFrameBeforeDrawing();
    // A failed begin keeps the clock, so the next call tries again.
    if (!driver || !driver->beginScene(true, true, irr::video::SColor(0xFF808000)))
        return;
    if (WorkerPool* pool = WorkerPool::getInstance())
        pool->processMainThreadJobs();
    renderLoadingScreens();
    driver->endScene();
    m_loadingClock = 0.0f;
    ++m_loadingFramesDrawn;
}

void ScreenManager::addLoadingElement(irr::gui::IGUIElement* element)
{
    if (!element || std::find(m_loadingElements.begin(), m_loadingElements.end(), element) != m_loadingElements.end())
        return;
    element->grab();
    m_loadingElements.push_back(element);
}

void ScreenManager::clearLoadingElements()
{
    for (irr::gui::IGUIElement* element : m_loadingElements)
        element->drop();
    m_loadingElements.clear();
}

void ScreenManager::reset() { resetElements(); }

void ScreenManager::onLevelLoading()
{
    // The first level after a start on the title is the first to show the screens of play;
    // the title's own load, part of the start-up, goes without them.
    if (m_levelScreensDeferred && !(m_services.isInitializing && m_services.isInitializing())) {
        m_levelScreensDeferred = false;
        createLevelScreens();
    }
    // The residents a conversation knew belong to the old level: forgotten without a pop.
    if (m_dialogue) {
        m_dialogue->onLevelUnloaded();
        m_dialogue->closeAll();
    }
    if (m_cutscene)
        m_cutscene->setVisible(false);
    // A save of the old level does not announce itself over the new one.
    m_saveStickerTime = -1.0f;
}
void ScreenManager::onLevelLoaded()
{
    if (m_hud) {
        m_hud->resetForLevel();
        m_hud->showLevelTitle();
    }
}
void ScreenManager::onLevelUnloading()
{
    m_saveStickerTime = -1.0f;
    if (m_dialogue) {
        m_dialogue->closeChoiceBox();
        m_dialogue->closeAll();
    }
}
void ScreenManager::onLevelUnloaded()
{
    if (m_cutscene)
        m_cutscene->hideBarsNow();
}

// ---- queries ----

bool ScreenManager::isGameBlockedByScreen() const
{
    if (m_services.isLevelLoading && m_services.isLevelLoading())
        return true;
    return !m_stacks[0].empty() && !m_stacks[0].front()->isInGame();
}

bool ScreenManager::isPauseScreenVisible() const { return m_pauseScreen && m_pauseScreen->isVisible(); }

bool ScreenManager::doesActiveScreenLetGameRun() const
{
    GUIScreen* active = getActiveScreen();
    return active && active->getLetsGameRun();
}

bool ScreenManager::isInputForScreens() const
{
    if (!m_stacks[1].empty() && m_stacks[1].front()->isInGame())
        return !isPauseScreenVisible();
    return m_anyScreenOpen && !isPauseScreenVisible();
}

bool ScreenManager::isMenuInputActive() const
{
    GUIScreen* active = getActiveScreen();
    const bool r = active && active->getMenuInputFlag();
    if (m_services.isLevelLoading && m_services.isLevelLoading())
        return r;
    if (!m_stacks[0].empty())
        return m_stacks[0].front()->isInGame() || r;
    return true;
}

// A cutscene plays while it holds the bars, or while its skip prompt has something to show:
// the skip input reads as held only while this answers true, so the bars must count.
bool ScreenManager::isCutscenePlaying() const
{
    return m_cutscene && (m_cutscene->areBarsWanted() || m_cutscene->getPlaybackValue() != 0.0f);
}

JournalScreenInterface* ScreenManager::getJournal() const
{
    return m_services.findJournal ? m_services.findJournal() : nullptr;
}

bool ScreenManager::hasJournalScreen() const { return getJournal() != nullptr; }

bool ScreenManager::isJournalScreenVisible() const
{
    JournalScreenInterface* journal = getJournal();
    return journal && journal->getScreen() && journal->getScreen()->isVisible();
}

// The journal is made on layer 1, pushed there (which hangs it under the offscreen root) and
// the creation reference goes: the stack and the root hold it from then on.
void ScreenManager::openJournal(int mode)
{
    ++m_screenRequests.journalOpens;
    m_screenRequests.lastJournalPage = mode;
    if (!m_services.createJournal || !m_environment)
        return;
    m_currentLayer = 1;
    JournalScreenInterface* journal = m_services.createJournal(m_environment, mode);
    GUIScreen* screen = journal ? journal->getScreen() : nullptr;
    if (screen) {
        pushScreen(screen, nullptr);
        screen->drop();
    }
    m_currentLayer = 0;
}

GUIScreen* ScreenManager::createOffscreenScreen(GUIScreen* parent)
{
    if (!m_environment)
        return nullptr;
    const int savedLayer = m_currentLayer;
    m_currentLayer = 0;
    irr::gui::IGUIElement* owner =
        parent ? static_cast<irr::gui::IGUIElement*>(parent) : m_environment->getRootGUIElement();
    auto* screen = new GUIScreen(m_environment, owner, parent, -1, irr::core::recti(0, 0, 100, 100));
    screen->drop();
    m_currentLayer = savedLayer;
    return screen;
}

GUIScreen* ScreenManager::findScopeScreen() const
{
    return m_creators.findScopeScreen ? m_creators.findScopeScreen() : nullptr;
}

bool ScreenManager::hasScopeScreen() const { return findScopeScreen() != nullptr; }

bool ScreenManager::isScopeScreenVisible() const
{
    const GUIScreen* scope = findScopeScreen();
    return scope && scope->isVisible();
}

// One scope at a time: a request while one exists opens nothing.
void ScreenManager::openScope()
{
    ++m_screenRequests.scopeOpens;
    if (!hasScopeScreen() && m_creators.openScopeScreen)
        m_creators.openScopeScreen();
}

void ScreenManager::requestJournalClose()
{
    ++m_screenRequests.journalCloseRequests;
    if (JournalScreenInterface* journal = getJournal())
        journal->requestClose();
}

void ScreenManager::releaseScopeTarget()
{
    ++m_screenRequests.scopeTargetReleases;
    if (m_creators.releaseScopeTarget)
        m_creators.releaseScopeTarget();
}

// ---- the dialogue screen ------------------------------------------------------------------------

void ScreenManager::startDialogueLine(irr::s32 id, SoundObject* sound, bool inHearing)
{
    if (m_dialogue)
        m_dialogue->startLine(id, sound, inHearing);
}

void ScreenManager::startDialogueLineOnSpeaker(const SubtitleEntry* entry, irr::scene::ISceneNode* positionObject)
{
    if (m_dialogue)
        m_dialogue->startLineOnSpeaker(entry, positionObject);
}

void ScreenManager::endDialogueLine()
{
    if (m_dialogue)
        m_dialogue->endLine();
}

bool ScreenManager::isDialogueBusy() const { return m_dialogue && m_dialogue->isBusy(); }

irr::s32 ScreenManager::getCurrentDialogueLineId() const { return m_dialogue ? m_dialogue->getCurrentLineId() : 0; }

const irr::c8* ScreenManager::getCurrentDialogueSpeaker() const
{
    return m_dialogue ? m_dialogue->getCurrentCollection() : "";
}

void ScreenManager::loadSubtitles()
{
    if (m_dialogue)
        m_dialogue->loadSubtitleCollection(kSubtitleFileList);
}

// ---- the HUD, the stickers and the overlays' order ----

void ScreenManager::updateHudVisibility()
{
    irr::gui::IGUIElement* hud = m_hud ? m_hud->getElement() : nullptr;
    if (!hud)
        return;
    const bool loading = m_services.isLevelLoading && m_services.isLevelLoading();
    const bool show = runState().runtimeActive && !loading;
    if (hud->isVisible() != show)
        hud->setVisible(show);
}

float ScreenManager::frameDelta() const
{
    return m_services.frameDelta ? m_services.frameDelta() : runState().getDeltaTime();
}

bool ScreenManager::canDrawLoadingFrames() const
{
    if (m_services.canDrawLoadingFrames)
        return m_services.canDrawLoadingFrames();
    Platform* platform = Platform::getInstance();
    return !platform || platform->drawsLoadingFrames();
}

void ScreenManager::updateSaveSticker()
{
    if (m_saveStickerTime < 0.0f || m_saveStickerTime >= kSaveStickerSeconds)
        m_saveStickerTime = -1.0f;
    else
        m_saveStickerTime += frameDelta();
    if (!m_saveSticker)
        return;
    const bool saving = m_services.isSavingCheckpoint && m_services.isSavingCheckpoint();
    if (saving || m_saveStickerTime >= 0.0f) {
        if (!m_saveSticker->isVisible()) {
            m_saveSticker->setRelativePosition(saveStickerRect());
            m_saveSticker->setTextureAnimationFrame(0);
            m_saveSticker->setVisible(true);
        }
    } else if (m_saveSticker->isVisible()) {
        m_saveSticker->setVisible(false);
    }
}

void ScreenManager::updateLoadSticker()
{
    if (!m_loadSticker)
        return;
    const bool initializing = m_services.isInitializing && m_services.isInitializing();
    const bool loading = m_services.isLevelLoading && m_services.isLevelLoading();
    if (!initializing && !loading) {
        if (m_loadSticker->isVisible())
            m_loadSticker->setVisible(false);
        return;
    }
    Platform* platform = Platform::getInstance();
    if (m_loadBarFrame && m_loadBar && (!platform || platform->showsLoadingProgress())) {
        float progress = 0.0f;
        if (m_services.loadProgress && m_services.loadProgress(progress)) {
            // Never under 5 %, so a load that just began still shows a sliver; NaN reads as 0.
            progress = std::isfinite(progress) ? std::clamp(progress, 0.0f, 1.0f) : 0.0f;
            irr::core::recti bar = m_loadBarFull;
            bar.LowerRightCorner.X =
                bar.UpperLeftCorner.X
                + static_cast<irr::s32>(static_cast<float>(m_loadBarFull.getWidth()) * std::max(progress, 0.05f));
            if (bar != m_loadBar->getRelativePosition())
                m_loadBar->setRelativePosition(bar);
            m_loadBar->setVisible(true);
            m_loadBarFrame->setVisible(true);
        } else {
            m_loadBar->setVisible(false);
            m_loadBarFrame->setVisible(false);
        }
    }
    if (!m_loadSticker->isVisible() && canDrawLoadingFrames()) {
        m_loadSticker->setTextureAnimationFrame(0);
        m_loadSticker->setVisible(true);
        placeLoadSticker();
    }
}

namespace {

// Whether the parent's last children are exactly the wanted ones, in order.
bool endsWith(irr::gui::IGUIElement* parent, irr::gui::IGUIElement* const* wanted, int count)
{
    const irr::core::list<irr::gui::IGUIElement*>& children = parent->getChildren();
    if (children.size() < static_cast<irr::u32>(count))
        return false;
    auto it = children.getLast();
    for (int i = count - 1; i >= 0; --i, --it)
        if (*it != wanted[i])
            return false;
    return true;
}

} // namespace

void ScreenManager::bringOverlaysToFront()
{
    irr::gui::IGUIElement* root = m_environment ? m_environment->getRootGUIElement() : nullptr;
    if (!root)
        return;
    // The level's fades (kind 0 over kind 2), the objective panel, the load sticker and the
    // statistics cover every screen. Only a change of the children's order moves them, so a
    // steady frame reorders (and allocates) nothing.
    irr::gui::IGUIElement* candidates[5] = {
        m_loadingOverlays[2] ? m_loadingOverlays[2]->getOverlayElement() : nullptr,
        m_loadingOverlays[0] ? m_loadingOverlays[0]->getOverlayElement() : nullptr,
        m_objectivePanel,
        m_loadSticker,
        m_debugStats,
    };
    irr::gui::IGUIElement* wanted[5] = {};
    int count = 0;
    for (irr::gui::IGUIElement* element : candidates) {
        if (!element || !element->getParent())
            continue;
        if (element->getParent() == root)
            wanted[count++] = element;
        else if (!endsWith(element->getParent(), &element, 1))
            element->getParent()->bringToFront(element);
    }
    if (endsWith(root, wanted, count))
        return;
    for (int i = 0; i < count; ++i)
        root->bringToFront(wanted[i]);
}

void ScreenManager::renderLoadingScreens()
{
    if (!m_environment)
        return;
    irr::video::IVideoDriver* driver = m_environment->getVideoDriver();
    if (driver)
        driver->setTransform(irr::video::ETS_VIEW, driver->getTransform(irr::video::ETS_VIEW));
    updateSaveSticker();
    updateLoadSticker();
    if (!m_objectivePanel && m_services.createObjectivePanel && LanguageManager::getInstance()) {
        m_objectivePanel = m_services.createObjectivePanel(m_environment, m_environment->getRootGUIElement());
        if (m_objectivePanel) {
            m_objectivePanel->grab();
            addLoadingElement(m_objectivePanel);
        }
    }
    // Only the loading elements draw, never the whole GUI: screens may be half built.
    const irr::u32 now = runState().getTimeMs();
    for (irr::gui::IGUIElement* element : m_loadingElements) {
        element->draw();
        element->OnPostRender(now);
    }
    if (m_loadSticker && canDrawLoadingFrames()) {
        m_loadSticker->draw();
        m_loadSticker->OnPostRender(now);
    }
}
