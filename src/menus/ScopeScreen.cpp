// The scope screen: construction, the camera's open and close, scope on and off, level events,
// closing and registration with the screen manager.

#include "menus/ScopeScreen.h"

#include "animators/AnimatorRoot.h"
#include "animators/AnimatorUtils.h"
#include "animators/AttributeAnimator.h"
#include "animators/TimedAnimator.h"
#include "camera/CameraObject.h"
#include "core/RunState.h"
#include "core/log/Log.h"
#include "gameplay/PlayerObject.h"
#include "gui/GUIMenuList.h"
#include "gui/ScreenCreators.h"
#include "gui/ScreenManager.h"
#include "gui/font/CGUITTFont.h"
#include "hud/GUIHud.h"
#include "hud/HudServices.h"
#include "hud/journal/JournalScreen.h"
#include "input/InputActionMap.h"
#include "input/InputManager.h"
#include "input/devices/MouseDevice.h"
#include "levels/LevelInfo.h"
#include "levels/LevelManager.h"
#include "levels/SaveManager.h"
#include "menus/MenuScreens.h"
#include "menus/ScopeQueries.h"
#include "physics/PhysicsObject.h"
#include "scene/ClassObject.h"
#include "scene/NamedEvent.h"
#include "scene/PropertyDescriptor.h"
#include "scene/SceneObjectTypes.h"
#include "scene/VariableObject.h"
#include "sound/SoundManager.h"

#include <IGUIEnvironment.h>

#include <algorithm>
#include <cmath>
#include <strings.h>

using irr::s32;
using irr::u32;
using irr::core::recti;

namespace {

ScopeScreen* s_instance = nullptr;

// The journal's font table slots the scope borrows (name, size): "CharacterMedium" 60,
// "MenuMedium" 33 and "MenuMedium" 42.
constexpr int kNameFontSlot = 2;
constexpr int kTextFontSlot = 1;
constexpr int kPromptFontSlot = 3;

// What scope-on releases again after blocking every gameplay action: the look, the six scope
// actions and walking.
constexpr const char* kScopeActions[] = {"Fire Scope",   "Scope UI",      "Scope Secondary",
                                         "Scope Toggle", "Scope Zoom In", "Scope Zoom Out"};
constexpr const char* kWalkActions[] = {"Walk Forward", "Walk Backward", "Walk Left", "Walk Right", "Jump", "Sprint"};

// Opening never animates the view past this, whatever the window's shape.
constexpr float kWidestOpenFov = 179.0f;

LevelManager* scopeLevels()
{
    LevelManager* levels = menuServices().levels;
    return levels ? levels : levelInfoManager();
}

SaveManager* scopeSaves()
{
    LevelManager* levels = scopeLevels();
    return levels ? levels->getSaveManager() : nullptr;
}

// Player 0's first action map, null before the input has one.
InputActionMap* scopeActions()
{
    InputManager* input = InputManager::getInstance();
    return input && input->getActionMapCountOrZero(0) > 0 ? input->getActionMap(0, 0) : nullptr;
}

MouseDevice* scopeMouse()
{
    InputManager* input = InputManager::getInstance();
    return input ? input->getMouse() : nullptr;
}

CameraObject* playerCamera()
{
    PlayerObject* player = runState().getPlayer(0);
    return player ? dynamic_cast<CameraObject*>(player->getCameraObject()) : nullptr;
}

irr::gui::IGUIFont* journalFont(int slot)
{
    const JournalScreen::FontSlot& font = JournalScreen::journalFonts[slot];
    if (font.filePath.empty())
        return nullptr;
    return CGUITTFont::getFont(font.filePath.c_str(), static_cast<u32>(font.size), 0);
}

void zeroDepthOfField()
{
    LevelInfo* info = LevelInfo::getCurrent();
    if (PropertyRef strength = info ? info->getAttribute("DepthOfFieldStrength") : PropertyRef(); strength)
        strength.set(0.0f);
}

// A timer's completion clears the depth of field; a removed (cancelled) one leaves it.
void onDepthTimerStopped(TimedAnimator* timer)
{
    if (timer && !timer->isCancelled())
        zeroDepthOfField();
}

void setListenerOffset(float offset)
{
    if (SoundManager* sound = SoundManager::getInstance())
        sound->setListenerPushOffset(offset);
}

// Takes the camera's running timer of that id off without its completion.
void removeTimer(CameraObject* camera, u32 id)
{
    if (!camera)
        return;
    for (irr::scene::ISceneNodeAnimator* animator : camera->getAnimators()) {
        auto* timer = dynamic_cast<TimedAnimator*>(animatorRootCast(animator));
        if (timer && static_cast<u32>(timer->getID()) == id) {
            if (timer->isEnabled())
                timer->cancel();
            timer->markForRemoval();
            timer->setID(-1);
            return;
        }
    }
}

void startDepthTimer(CameraObject* camera, float seconds, u32 id)
{
    if (TimedAnimator* timer = addTimedAnimator(camera, seconds, static_cast<s32>(id)))
        timer->stopped.addHandler(Callback<TimedAnimator*>(&onDepthTimerStopped));
}

// The camera's "UseDefaultFOV" switch after a delay (a bool attribute: the flag carries it).
void animateUseDefaultFov(CameraObject* camera, bool use, float delay)
{
    AttributeValue value;
    value.flag = use;
    value.integer = use ? 1 : 0;
    value.number = use ? 1.0f : 0.0f;
    if (AttributeAnimator* tween =
            animateAttributeTo(camera, 0.001f, "UseDefaultFOV", AttributeAnimator::CATEGORY_SCENE_NODE, &value))
        tween->setStartDelay(delay);
}

void animateFov(CameraObject* camera, float fov, float seconds, float delay)
{
    // Only one view animation at a time: the closing one replaces an opening one still running.
    for (irr::scene::ISceneNodeAnimator* animator : camera->getAnimators())
        if (AnimatorRoot* root = animatorRootCast(animator);
            root && static_cast<u32>(root->getID()) == ScopeScreen::kFovAnimatorId) {
            stopAnimatorById(camera, root->getID());
            break;
        }
    if (AttributeAnimator* tween = animateAttributeFloat(camera, seconds, "FOV", fov)) {
        tween->setStartDelay(delay);
        tween->setID(static_cast<s32>(ScopeScreen::kFovAnimatorId));
    }
}

} // namespace

void ScopeFocusPoint::set(SceneObject* ownerObject, irr::scene::ISceneNode* pointNode)
{
    owner.set(ownerObject);
    node = ownerObject ? pointNode : nullptr;
}

ScopeScreen::ScopeScreen(irr::gui::IGUIEnvironment* environment, irr::gui::IGUIElement* parent)
    : GUIMenuScreen(nullptr, environment, true, false, 600)
{
    if (parent && parent != Parent)
        parent->addChild(this);
    setName("ScopeScreen");
    m_sequenceDuration = 1.0f;
    s_instance = this;
    setLayoutMode(1);

    JournalScreen::loadFonts();
    m_nameFont = journalFont(kNameFontSlot);
    m_textFont = journalFont(kTextFontSlot);
    m_promptFont = journalFont(kPromptFontSlot);
    ScopeQueryFilter::instance().initTag();
    if (SaveManager* saves = scopeSaves())
        m_hasJournal = saves->getInventoryCount(kJournalDefinition) != 0;

    // The lens shows layer 1: the HUD is laid out in its 1920 x 1080 pixels.
    m_uiLayer = 1;
    const recti layer(0, 0, static_cast<s32>(kLayerWidth), static_cast<s32>(kLayerHeight));
    DesiredRect = layer;
    setRelativePosition(layer);
    setSubElement(true);
    setInGame(true);
    setLetsGameRun(true);
    // Layer 1 is never the front of layer 0's stack: the screen draws whenever it is visible.
    setAlwaysDraw(true);
    setIntroDuration(kIntroSeconds);
    setOutroDuration(kOutroSeconds);
    open();

    runState().runningTick.addHandler(Callback<>(this, &ScopeScreen::tick), m_handlerLinks.get());
    if (LevelManager* levels = scopeLevels()) {
        levels->afterUnload.addHandler(Callback<>(this, &ScopeScreen::onLevelUnloaded), m_handlerLinks.get());
        levels->beforeUnload.addHandler(Callback<>(this, &ScopeScreen::onLevelUnloading), m_handlerLinks.get());
        m_handlersAdded = true;
    }
    startOpening();
}

ScopeScreen::~ScopeScreen()
{
    if (s_instance == this)
        s_instance = nullptr;
    // Every handler goes before the scope is switched off: nothing may call back into a screen
    // that is half destroyed.
    detach();
    m_handlersAdded = false;
    const HudServices& hud = hudServices();
    if (!(hud.isQuitting && hud.isQuitting()))
        setScopeActive(false);
    m_lines.clear();
}

ScopeScreen* ScopeScreen::getInstance() { return s_instance; }

// ---- the screen ---------------------------------------------------------------------------------

void ScopeScreen::open()
{
    createLayout(0);
    setTitleWithFont(L"ZorbsScope", getNamedFont("MenuSmall"));
    buildContents();
    setFocusedElement(nullptr);
    updateAbsolutePosition();
}

void ScopeScreen::activate()
{
    // Coming back to the front while it leaves must not start the intro or the scope again.
    if (m_closed)
        return;
    GUIScreen::activate();
    setScopeActive(true);
}

void ScopeScreen::onClosed()
{
    GUIScreen::onClosed();
    setScopeActive(false);
    // Popped: a new scope may open while this one waits for its deletion.
    if (s_instance == this)
        s_instance = nullptr;
}

void ScopeScreen::setVisible(bool visible)
{
    const bool closing = m_closing || m_closed || GUIScreen::isClosing();
    if (visible && !IsVisible) {
        if (m_closed)
            return;
        GUIScreen::setVisible(true);
        setEnabled(true);
        m_closeAction.clear();
        activate();
        startIntro(m_introDuration);
        updateLayout();
        selectInitialFocus(getOption(0));
    } else if (!visible && IsVisible && !closing) {
        goBack();
        m_closeAction = "Resume";
    }
}

void ScopeScreen::goBack()
{
    setScanFocus(nullptr);
    clearLists();
    startOutro(m_outroDuration);
    m_closing = true;
    startClosing();
}

void ScopeScreen::onLanguageChanged()
{
    GUIMenuScreen::onLanguageChanged();
    moveMenuFrameAway();
    if (SceneObject* card = m_cardTarget.get()) {
        m_cardTarget.reset();
        showScanCard(card);
    }
}

void ScopeScreen::requestBack()
{
    // Asked again while it leaves, the closing animations must not start over.
    if (!m_closing && !m_closed)
        goBack();
}

void ScopeScreen::close()
{
    // The outro's end and an explicit close both arrive here: the screen leaves once.
    if (m_closed)
        return;
    m_closed = true;
    m_closing = true;
    if (strcasecmp(m_closeAction.c_str(), "Resume") == 0)
        GUIScreen::setVisible(false);
    setScopeActive(false);
    sendNamedEvent("ScopeScreen_Close");
    // The pop may end in the screen's deletion: nothing of it is touched after this.
    GUIMenuScreen::close();
}

// ---- the camera ---------------------------------------------------------------------------------

void ScopeScreen::startOpening()
{
    sendNamedEvent("ScopeScreen_Open");
    const RunState& run = runState();
    const float aspect = run.screenHeight > 0 ? static_cast<float>(run.screenWidth) / run.screenHeight : 0.0f;
    m_zoom = zoomRangeFor(aspect, CameraObject::getManagerDefaultFov());
    if (PlayerObject* player = run.getPlayer(0)) {
        m_camera.set(dynamic_cast<CameraObject*>(player->getCameraObject()));
        m_sequenceDuration = player->getScopeOpenDelay();
    }
    CameraObject* camera = getCamera();
    if (!camera)
        return;
    const float t = m_sequenceDuration;
    animateUseDefaultFov(camera, false, 0.15f * t);
    animateFov(camera, m_zoom.openFov, 0.15f * t, 0.15f * t);
    startDepthTimer(camera, 0.75f * t, kOpenTimerAnimatorId);
}

void ScopeScreen::startClosing()
{
    if (CameraObject* camera = getCamera()) {
        const float t = m_sequenceDuration;
        animateFov(camera, CameraObject::getManagerDefaultFov(), 0.05f * t, 0.1f);
        animateUseDefaultFov(camera, true, 0.05f * t + 0.1f);
        removeTimer(camera, kOpenTimerAnimatorId);
        startDepthTimer(camera, 0.15f * t, static_cast<u32>(-1));
        clearHighlights();
    }
    setListenerOffset(0.0f);
}

void ScopeScreen::restoreCamera()
{
    if (CameraObject* camera = getCamera()) {
        clearHighlights();
        if (ClassObject* scope = getScopeClass()) {
            removeTimer(camera, kOpenTimerAnimatorId);
            if (SceneObject* model = scope->findChildById(kModelId, SOT_PHYSICS))
                model->setVisible(false);
            camera->setUseDefaultFov(true);
            zeroDepthOfField();
        }
        m_camera.reset();
    }
    setListenerOffset(0.0f);
}

// ---- scope on and off ---------------------------------------------------------------------------

void ScopeScreen::setScopeActive(bool on)
{
    if (on == m_scopeActive)
        return;
    moveMenuFrameAway();
    if (!on)
        setScanFocus(nullptr);
    m_scopeActive = on;
    forgetTargeting();
    m_camera.set(playerCamera());
    if (VariableObject* focus = getFocusVariable())
        focus->setObjectValue(nullptr);
    if (VariableObject* lock = getLockVariable())
        lock->setValue(0.0f);
    if (on)
        switchOn();
    else
        switchOff();
}

void ScopeScreen::switchOn()
{
    logMessage("Scope on.");
    refreshCandidates();
    if (SaveManager* saves = scopeSaves(); saves && !m_savingDisabled) {
        m_savingWasEnabled = saves->isSavingEnabled();
        saves->setSavingEnabled(false);
        m_savingDisabled = true;
    }
    if (runState().getPlayer(0)) {
        if (CameraObject* camera = getCamera())
            camera->setLookSensitivity(0.5f);
        if (InputActionMap* actions = scopeActions(); actions && !m_actionsChanged) {
            // The order matters: releases only ever follow the blocks that raised the counts,
            // so no count is held at 0 and the off sequence undoes this exactly.
            actions->blockActionByName("Interact", false);
            actions->setGameplayActionsBlocked(false);
            actions->setCameraActionsBlocked(true);
            for (const char* name : kScopeActions)
                actions->blockActionByName(name, true);
            for (const char* name : kWalkActions)
                actions->blockActionByName(name, true);
            m_actionsChanged = true;
        }
    }
    if (MouseDevice* mouse = scopeMouse(); mouse && !m_cursorRequested) {
        mouse->requestCursor(true);
        m_cursorRequested = true;
    }
    if (GUIHud* hud = GUIHud::instance; hud && !m_hudHideRequested) {
        hud->addHideRequest(true);
        m_hudHideRequested = true;
        m_hiddenHud.reset(hud);
    }
}

void ScopeScreen::switchOff()
{
    logMessage("Scope off.");
    if (m_savingDisabled) {
        m_savingDisabled = false;
        if (SaveManager* saves = scopeSaves())
            saves->setSavingEnabled(m_savingWasEnabled);
    }
    zeroDepthOfField();
    // Given back whether or not the player is still there: the map outlives the level.
    if (m_actionsChanged) {
        m_actionsChanged = false;
        if (InputActionMap* actions = scopeActions()) {
            for (const char* name : kWalkActions)
                actions->blockActionByName(name, false);
            for (const char* name : kScopeActions)
                actions->blockActionByName(name, false);
            actions->setCameraActionsBlocked(false);
            actions->setGameplayActionsBlocked(true);
            actions->blockActionByName("Interact", true);
        }
    }
    if (CameraObject* camera = getCamera()) {
        camera->setLookSensitivity(1.0f);
        camera->setOverrideTargetObject(nullptr);
        camera->setLookPull(0.0f, 0.0f);
    }
    setLookOffset(irr::core::vector2df(0.0f, 0.0f));
    clearHighlights();
    forgetTargeting();
    m_camera.reset();
    if (m_cursorRequested) {
        m_cursorRequested = false;
        if (MouseDevice* mouse = scopeMouse())
            mouse->requestCursor(false);
    }
    if (SoundManager* sound = SoundManager::getInstance()) {
        sound->stopAndClearEvent(m_zoomOutSound);
        sound->stopAndClearEvent(m_zoomInSound);
    }
    setListenerOffset(0.0f);
    if (m_hudHideRequested) {
        m_hudHideRequested = false;
        if (GUIHud* hud = GUIHud::instance; hud && m_hiddenHud.get() == hud)
            hud->addHideRequest(false);
        m_hiddenHud.reset(nullptr);
    }
    queueScanSave();
}

void ScopeScreen::queueScanSave()
{
    // A first scan is recorded while saving is off; its save waits for the scope to go.
    if (!m_scanSavePending)
        return;
    m_scanSavePending = false;
    LevelManager* levels = scopeLevels();
    if (!levels || levels->isUserLevel() || levels->isSaveQueued())
        return;
    levels->queueSave();
}

// ---- level events -------------------------------------------------------------------------------

void ScopeScreen::onLevelUnloading()
{
    setScanFocus(nullptr);
    restoreCamera();
}

void ScopeScreen::onLevelUnloaded()
{
    // The whole off sequence, not just the flag: a later off would find nothing to do and leave
    // the blocks, the disabled saving and the requests behind. Objects of the old level read
    // null through their handles and are skipped.
    setScopeActive(false);
    clearLists();
    GUIScreen::setVisible(false);
    forgetTargeting();
}

void ScopeScreen::releaseTarget()
{
    showScanCard(nullptr);
    setScanFocus(nullptr);
    m_lastAimed.reset();
    if (CameraObject* camera = getCamera())
        camera->setOverrideTargetObject(nullptr);
    if (VariableObject* lock = getLockVariable())
        lock->setValue(0.0f);
}

// ---- queries ------------------------------------------------------------------------------------

CameraObject* ScopeScreen::getCamera() const { return dynamic_cast<CameraObject*>(m_camera.get()); }

ClassObject* ScopeScreen::getScopeClass() const
{
    return static_cast<ClassObject*>(sceneObjectCast(m_scopeClass.get(), SOT_CLASS));
}

VariableObject* ScopeScreen::getLockVariable() const
{
    return static_cast<VariableObject*>(sceneObjectCast(m_lockVariable.get(), SOT_VARIABLE));
}

VariableObject* ScopeScreen::getFocusVariable() const
{
    return static_cast<VariableObject*>(sceneObjectCast(m_focusVariable.get(), SOT_VARIABLE));
}

// k widens everything on windows narrower than 16:9. On very narrow ones the narrowest zoom
// would pass the default FOV and the opening FOV 180 degrees: the narrowest zoom stays below
// two thirds of the default and the opening below 179 degrees.
ScopeZoomRange ScopeScreen::zoomRangeFor(float aspect, float defaultFov)
{
    ScopeZoomRange range;
    const float ratio = (16.0f / 9.0f) / aspect;
    range.k = std::isfinite(ratio) && ratio > 0.0f ? std::clamp(ratio, 1.0f, 10.0f) : (aspect > 0.0f ? 1.0f : 10.0f);
    range.openFov = std::min(45.0f * range.k, kWidestOpenFov);
    range.zoomBase = 25.0f * range.k;
    range.widest = std::isfinite(defaultFov) && defaultFov > 0.0f ? defaultFov : CameraObject::DefaultFov;
    range.narrowest = 0.66f * range.zoomBase;
    if (range.narrowest >= range.widest)
        range.narrowest = 0.66f * range.widest;
    return range;
}

bool ScopeScreen::hasAnimatorId(SceneObject* object, u32 id)
{
    if (!object)
        return false;
    for (irr::scene::ISceneNodeAnimator* animator : object->getAnimators())
        if (AnimatorRoot* root = animatorRootCast(animator); root && static_cast<u32>(root->getID()) == id)
            return true;
    return false;
}

// ---- registration -------------------------------------------------------------------------------

void registerScopeScreen(ScreenManager& screens)
{
    ScreenCreators& creators = screens.getCreators();
    // Made on layer 1 (the lens's target) and pushed there, which hangs it under the offscreen
    // root; the creation reference goes, the stack and the root hold it from then on.
    creators.openScopeScreen = [&screens]() -> GUIScreen* {
        if (ScopeScreen::getInstance())
            return nullptr;
        irr::gui::IGUIEnvironment* environment = screens.getEnvironment();
        if (!environment)
            return nullptr;
        const int savedLayer = screens.getCurrentLayer();
        screens.setCurrentLayer(1);
        auto* screen = new ScopeScreen(environment, environment->getRootGUIElement());
        screens.pushScreen(screen, nullptr);
        screen->drop();
        screens.setCurrentLayer(savedLayer);
        return screen;
    };
    creators.findScopeScreen = []() -> GUIScreen* { return ScopeScreen::getInstance(); };
    creators.releaseScopeTarget = [] {
        if (ScopeScreen* scope = ScopeScreen::getInstance())
            scope->releaseTarget();
    };
}
