// The HUD screen: construction, the tick and draw cycle with its visibility rules, the
// crosshair and its cursor kinds, the language refresh and the level reset.
#include "hud/GUIHud.h"

#include "camera/CameraManager.h"
#include "camera/CameraObject.h"
#include "content/scene/DefinitionCache.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/attributes/AttributeSet.h"
#include "core/language/LanguageManager.h"
#include "core/log/Log.h"
#include "core/util/ScreenUtils.h"
#include "gameplay/PlayerObject.h"
#include "gameplay/ToolSystem.h"
#include "gui/GUIElementTypes.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIImage.h"
#include "gui/ScreenManager.h"
#include "hud/HudInternal.h"
#include "hud/HudServices.h"
#include "hud/dialogue/GUIDialogue.h"
#include "input/InputActionMap.h"
#include "input/InputManager.h"
#include "input/devices/MouseDevice.h"
#include "levels/LevelManager.h"
#include "levels/SaveManager.h"

#include <IGUIEnvironment.h>
#include <IVideoDriver.h>

#include <algorithm>
#include <cmath>

using namespace irr;
using core::recti;

// The latest HUD built; its destructor clears this.
GUIHud* GUIHud::instance = nullptr;
// The kind of the last ring drawn, kept so that the ring can shrink away in its own shape after
// the request has ended. It is shared by all HUDs and resetForLevel() leaves it alone.
irr::s32 GUIHud::s_lastRingKind = 0;

// The order must match the CrosshairTexture values below, which index the loaded textures.
const char* const GUIHud::kCrosshairPaths[kCrosshairTextures] = {
    "Content/Screens/Cursors/Cursor.dds",
    "Content/Screens/Cursors/CursorSelect.dds",
    "Content/Screens/Cursors/CursorInteract.dds",
    "Content/Screens/Cursors/CursorInteractObj.dds",
    "Content/Screens/Cursors/CursorInteractBlank.dds",
    "Content/Screens/Cursors/CursorInteractGrappler2.dds",
};

using namespace hudinternal;

namespace {

// Indices into the crosshair textures.
enum CrosshairTexture
{
    kCursor = 0,
    kCursorSelect = 1,
    kCursorInteract = 2,
    kRingObject = 3,
    kRingBlank = 4,
    kRingGrappler = 5,
};

constexpr const char* kDefaultToolIconPath = "Content/Screens/HUD/Pawprint_128x128.dds";
constexpr const char* kHandNetIconPath = "Content/Screens/Stickers/Tools/HandNetSticker_128x128.dds";
constexpr const char* kTimeIconPaths[GUIHud::kTimeIcons] = {
    "Content/Screens/HUD/Sun.dds",  "Content/Screens/HUD/SunRiseSet.dds", "Content/Screens/HUD/Moon.dds",
    "Content/Screens/HUD/Rain.dds", "Content/Screens/HUD/Snow.dds",       "Content/Screens/HUD/Sand.dds",
};
constexpr const char* kPlayerDefinitionPath = "Content/Definitions/Player.xml";
constexpr s32 kMouseChargeSize = 60;
constexpr s32 kMouseChargeDrop = 70;
// Half sizes in screen pixels at full alpha or full charge; drawCrosshair() uses them without
// scaled().
constexpr s32 kCrosshairHalfSize = 18;
constexpr s32 kRingHalfSize = 72;
// Rates are per unit of delta time: the ring fills over 0.2 of it and empties over 0.1, and the
// crosshair fades in over 0.5.
constexpr f32 kChargeFillRate = 5.0f;
constexpr f32 kChargeEmptyRate = 10.0f;
constexpr f32 kCrosshairFadeRate = 2.0f;

// False also when the attribute is missing or can't be read as a bool. The player must not be
// null.
bool playerFlag(PlayerObject* player, const char* name)
{
    PropertyRef ref = player->getAttribute(name);
    bool value = false;
    return ref && ref.get(value) && value;
}

bool isScopeVisible()
{
    const ScreenManager* screens = ScreenManager::getInstance();
    return screens && screens->isScopeScreenVisible();
}

bool isJournalVisible()
{
    const ScreenManager* screens = ScreenManager::getInstance();
    return screens && screens->isJournalScreenVisible();
}

bool isSpeakerPanelShown() { return GUIDialogue::instance && GUIDialogue::instance->isSpeakerPanelVisible(); }

// Back to the start value at once, with the range and duration kept, so the next update plays the
// tween from its beginning.
void rewind(FloatTween& tween)
{
    tween.value = tween.from;
    tween.elapsed = 0.0f;
}

void startPanelTween(FloatTween& tween, f32 seconds)
{
    tween.value = 0.0f;
    tween.from = 0.0f;
    tween.to = 1.0f;
    tween.duration = seconds;
    tween.elapsed = 0.0f;
    tween.ease = FloatTween::EaseSmooth;
}

// A cry wait time from the player's definition; an absent, non-finite or negative value
// keeps the default.
void readWaitTime(AttributeSet* attributes, const char* name, f32& out)
{
    if (!attributes->existsAttribute(name))
        return;
    const f32 value = attributes->getAttributeAsFloat(name);
    // The finite test is needed beside the sign test, because a NaN compares false with 0 and
    // would pass as a time.
    if (!std::isfinite(value) || value < 0.0f) {
        logFormat("Warning: %s: %s is %g, not a time of 0 or more; %g is used.", kPlayerDefinitionPath, name,
                  static_cast<double>(value), static_cast<double>(out));
        return;
    }
    out = value;
}

// A missing font leaves the text with the one it has, so a failed lookup doesn't blank it.
void setFont(GUIFreeTypeText* text, gui::IGUIFont* font)
{
    if (text && font)
        text->setOverrideFont(font);
}

void clearText(GUIFreeTypeText* text)
{
    if (text)
        text->setText(L"");
}

} // namespace

// ---- construction ----

GUIHud::GUIHud(irr::gui::IGUIEnvironment* environment, irr::gui::IGUIElement* parent, irr::s32 id)
    : GUIScreen(environment, parent, nullptr, id, recti(0, 0, runState().screenWidth, runState().screenHeight))
{
    Type = guiElementType(GUI_TYPE_HUD);
    setName("GUIHud");
    setSubElement(true);
    instance = this;
    startPanelTween(m_cornerPanelTween, 0.4f);
    startPanelTween(m_questPanelTween, 0.4f);
    startPanelTween(m_instructionTween, 0.2f);

    m_defaultToolIcon = hudTexture(kDefaultToolIconPath);
    m_handNetIcon = hudTexture(kHandNetIconPath);
    for (int i = 0; i < kTimeIcons; ++i)
        m_timeIcons[i] = hudTexture(kTimeIconPaths[i]);

    // Without a level manager, a definition cache or the player's definition, both wait times keep
    // their defaults.
    if (LevelManager* levels = hudLevels())
        if (DefinitionCache* definitions = levels->getDefinitionCache())
            if (Definition* player = definitions->getByName(kPlayerDefinitionPath); player && player->attributes) {
                readWaitTime(player->attributes, "MunchkitsCryWaitTime", m_cryWaitTime);
                readWaitTime(player->attributes, "NewMunchkitsCryWaitTime", m_newCryWaitTime);
            }

    actionIndices(playerActionMap());

    buildCaptureCard();
    buildToolPanel();
    buildQuestBanner();
    buildActiveQuestPanel();
    buildTimePanel();
    buildInventoryPanel();
    buildInstructionPanel();
    buildTitleCard();
    buildToolWheel();
    buildLureRow();
    buildCrosshair();
    buildPickupCounter();

    // Comes after the build calls, since it clears and lays out the widgets they create.
    resetForLevel();
    if (!isGameBlocked())
        GUIScreen::OnPostRender(runState().getTimeMs());
    // A new input device goes through the language refresh because that also ends by updating the
    // instruction icons.
    if (InputManager* input = InputManager::getInstance())
        input->deviceChanged.addHandler(Callback<>(this, &GUIHud::onLanguageChanged), &m_deviceLinks);
}

// If a newer HUD has already taken over the instance pointer, it is left in place.
GUIHud::~GUIHud()
{
    // The device-changed handler goes with m_deviceLinks, the language handler with the
    // screen's own links.
    if (instance == this)
        instance = nullptr;
}

void GUIHud::buildCrosshair()
{
    for (int i = 0; i < kCrosshairTextures; ++i)
        m_crosshair[i] = hudTexture(kCrosshairPaths[i]);
    m_chargeProgress = 0.0f;
    const s32 size = scaled(kMouseChargeSize);
    m_mouseCharge = new GUIImage(Environment, this, -1, recti(0, 0, size, size));
    // The parent took its own reference in the constructor, so the pointer stays valid for as long
    // as the image is a child of the HUD.
    m_mouseCharge->drop();
    m_mouseCharge->setName("MouseCharge");
    m_mouseCharge->setSubElement(true);
    m_mouseCharge->setVisible(false);
    m_mouseCharge->setTextureAnimationFrame(0);
    const recti& area = getRelativePosition();
    const s32 x = (area.getWidth() - size) / 2;
    // Centred across and set below the middle: in a 1280 x 720 area at scale 1 the image's corner
    // is at 610, 400.
    const s32 y = (area.getHeight() - size) / 2 + scaled(kMouseChargeDrop);
    m_mouseCharge->setRelativePosition(recti(x, y, x + size, y + size));
}

// ---- GUI element and screen ----

void GUIHud::OnPostRender(irr::u32 timeMs)
{
    if (!isGameBlocked())
        GUIScreen::OnPostRender(timeMs);
}

// Hands the kind requested since the last tick to m_cursorKind and starts a new round of requests.
// updateCrosshair() and drawCrosshair() read the request itself, so they must run before the tick
// clears it. While the game is blocked both values stand still.
void GUIHud::onTick()
{
    if (isGameBlocked())
        return;
    m_cursorKind = m_requestedKind;
    m_requestedKind = 0;
}

// True while the HUD is hidden, the runtime is inactive, a level is loading or the main menu level
// is on. With no level manager, only the first two count.
bool GUIHud::isSuspended() const
{
    if (!isVisible() || !runState().runtimeActive)
        return true;
    if (const LevelManager* levels = hudLevels())
        return levels->isLoading() || levels->isMainMenuLevel();
    return false;
}

void GUIHud::update()
{
    GUIScreen::update();
    if (isSuspended())
        return;
    // Refreshes the cached action indices first, so the steps below start from the current map.
    actionIndices(playerActionMap());
    const HudServices& hud = hudServices();
    // Evaluated on every update, so a fade closes a wheel that is already open as well as keeping
    // it from opening.
    setToolWheelOpen(wantsToolWheelOpen() && !ask(hud.isFadeVisible) && !ask(hud.isFullyFaded));
    // m_titleCardHeld is not set here, so this hide, unlike the one for the pause menu, does not
    // by itself make draw() show the card again.
    if (m_titleCard && (isToolWheelBackdropVisible() || isToolScreenVisible()))
        m_titleCard->setVisible(false);
    updateToolWheel();
    updateLureRow();
    updateToolPanel();
    updateCrosshair();
    updateQuestBanner();
    updatePickupCounter();
}

// Decides which sliding panels should be out this frame. The rules run in order and a later one
// can override an earlier one, so moving a block can change the result.
GUIHud::Flags GUIHud::decideFlags() const
{
    Flags f;
    const bool changing = isChangingLevel();
    const bool held = changing || areControlsLocked() || isMenuCovering();
    if (held)
        f.corner = false;
    if (PlayerObject* player = localPlayer()) {
        // A player without the tool system loses the corner panel, and the quest panel too unless
        // ForceQuestVisible is set.
        if (!player->isToolSystemEnabled()) {
            f.corner = false;
            if (!playerFlag(player, "ForceQuestVisible"))
                f.quest = false;
        }
    } else {
        f.corner = false;
        f.quest = false;
    }
    if (isScopeVisible())
        f.corner = f.quest = f.instruction = false;
    // Tested apart from held: locked controls or a covering menu hide the corner but leave the
    // quest panel out.
    if (changing)
        f.quest = false;
    if (isJournalVisible()) {
        f.corner = false;
        f.instruction = false;
        const HudServices& hud = hudServices();
        // Assigns instead of only clearing, so with the journal in mode 1 the quest panel shows
        // even where a rule above hid it. Any other mode, or no hook, hides it.
        f.quest = hud.getJournalMode && hud.getJournalMode() == 1;
    }
    if (m_instructionKind == 0 || held)
        f.instruction = false;
    // The instruction needs at least one of its two actions enabled in the player's map; a
    // negative index means that side has no action.
    if (f.instruction) {
        InputActionMap* map = playerActionMap();
        const auto enabled = [map](s32 action) { return map && action >= 0 && map->isActionEnabled(action); };
        f.instruction = enabled(m_leftAction) || enabled(m_rightAction);
    }
    if (isSpeakerPanelShown() || isToolWheelBackdropVisible())
        f.instruction = false;
    return f;
}

// Keeps the panels at their start while the HUD is suspended, so they slide in afresh afterwards.
// The lure and notification tweens are not touched.
void GUIHud::rewindPanelTweens()
{
    rewind(m_cornerPanelTween);
    rewind(m_questPanelTween);
    rewind(m_instructionTween);
    rewind(m_bannerLifeTween);
}

// Settles the flags first, then moves the tweens, then lets the panel steps place the widgets, and
// only then draws the children. The panel steps take the tween values of the same frame, so this
// order matters.
void GUIHud::draw()
{
    // update() returns early in this state too, so drawCrosshair() works with the values of the
    // last update that ran in full.
    if (isSuspended()) {
        rewindPanelTweens();
        drawCrosshair();
        return;
    }
    const Flags flags = decideFlags();
    // Jumps back instead of sliding out, so the instruction is gone at once when a speaker or the
    // tool wheel takes the screen.
    if (isSpeakerPanelShown() || isToolWheelBackdropVisible())
        rewind(m_instructionTween);
    // While the game is blocked the panels are still drawn but hold their position.
    if (!isGameBlocked()) {
        const f32 dt = runState().getDeltaTime();
        m_cornerPanelTween.update(dt, flags.corner);
        m_questPanelTween.update(dt, flags.quest);
        m_instructionTween.update(dt, flags.instruction);
        m_lureFadeTween.update(dt, true);
        m_bannerLifeTween.update(dt, true);
    }
    ScreenManager* screens = ScreenManager::getInstance();
    GUIScreen* pause = screens ? screens->getPauseScreen() : nullptr;
    // Notifications run by the pause screen and not by the blocked state: their time passes only
    // while that screen exists and is hidden.
    if (pause && !pause->isVisible()) {
        const f32 dt = runState().getDeltaTime();
        // With more than one waiting the time runs twice as fast, a step of 0.02 counting as 0.04,
        // so a queue clears sooner.
        m_notificationLifeTween.update(m_notifications.size() > 1 ? 2.0f * dt : dt, true);
    }
    if (m_questAnchor)
        m_questAnchor->setVisible((!pause || !pause->isVisible()) && !isToolWheelBackdropVisible());
    // The level's title card gives way to the pause menu, whose entries lie over it, and comes
    // back with the game.
    if (m_titleCard) {
        const bool paused = pause && pause->isVisible();
        // Remembers that the pause hid the card, so one that had already gone is not brought back
        // when the game resumes.
        if (paused && m_titleCard->isVisible()) {
            m_titleCard->setVisible(false);
            m_titleCardHeld = true;
        } else if (!paused && m_titleCardHeld) {
            m_titleCard->setVisible(true);
            m_titleCardHeld = false;
        }
    }

    drawInstructionPanel(flags.instruction);
    drawTimeIcon();
    drawCornerSlides(flags.corner);
    drawQuestPanelSlide(flags.quest);
    refillInventoryPanel();
    hideEndedBanner();
    updateCornerVisibility();
    drawToolMarkers();
    // Fired after the widgets are placed and before they are drawn, so what a handler changes on
    // them still shows in this frame.
    if (screens)
        screens->hudUpdatedEvent.fire();
    IGUIElement::draw();
    // Last, so that the crosshair lies over the panels.
    drawCrosshair();
}

// Each entry is used without a check, so the list must hold no null.
void GUIHud::drawToolMarkers()
{
    const std::vector<ToolSystem*>& tools = getPlaceableTools();
    for (size_t i = 0; i < tools.size(); ++i)
        tools[i]->drawIndicator();
}

// ---- language and input device ----

void GUIHud::onLanguageChanged()
{
    // Going through an empty text makes the second call a real change although the string is the
    // same.
    if (GUIFreeTypeText* secondary = m_toolWheel.secondaryText) {
        secondary->setText(L"");
        secondary->setText(m_toolWheel.secondaryString.c_str());
    }
    // Without a language manager these texts keep their fonts and words; the instruction and
    // capture texts further down are still refreshed.
    if (LanguageManager* language = LanguageManager::getInstance()) {
        gui::IGUIFont* medium = language->getFont("MenuMedium");
        gui::IGUIFont* small = language->getFont("MenuSmall");
        gui::IGUIFont* objective = language->getFont("Objective");
        gui::IGUIFont* characterMedium = language->getFont("CharacterMedium");
        for (GUIFreeTypeText* text : {m_timeText, m_inventoryText, m_pickupText, m_questText})
            setFont(text, medium);
        for (GUIFreeTypeText* count : m_toolWheel.counts)
            setFont(count, medium);
        for (const LureEntry& entry : m_lureRow)
            setFont(entry.count, medium);
        setFont(m_displayText, language->getFont("CharacterLarge"));
        setFont(m_lureText, small);
        for (GUIFreeTypeText* task : m_questTasks)
            setFont(task, small);
        // The words of these two labels come from the language as well, so the text is set again
        // along with the font.
        if (m_inventoryFullText) {
            setFont(m_inventoryFullText, medium);
            m_inventoryFullText->setText(language->getStringLiteral(117).c_str());
        }
        if (m_pickupMax) {
            setFont(m_pickupMax, medium);
            m_pickupMax->setText(language->getStringLiteral(136).c_str());
        }
        for (GUIFreeTypeText* text : {m_questText2, m_toolWheel.secondaryText})
            setFont(text, objective);
        for (GUIFreeTypeText* text : {m_promptLine, m_activeQuestTitle, m_toolWheel.titleText})
            setFont(text, characterMedium);
    }
    gui::IGUIFont* instructionFont = getNamedFont("Objective");
    for (GUIFreeTypeText* text : {m_instructionLeftText, m_instructionRightText, m_instructionTitleText})
        setFont(text, instructionFont);
    setFont(m_captureName, getNamedFont("CharacterLarge"));
    setFont(m_captureLabel, getNamedFont("CharacterMedium"));

    // The kind is saved before the clearing call passes 0, then given back, so the instruction is
    // rebuilt with the new language and device.
    const s32 previousKind = m_instructionKind;
    setInstruction(L"", 0, true);
    setInstruction(L"", previousKind, true);
    updateInstructionIcons();
}

// ---- level ----

void GUIHud::resetForLevel()
{
    m_crosshairAlpha = 0.0f;
    m_crosshairTargetAlpha = 0.0f;
    m_requestedKind = 0;
    m_cursorKind = 0;
    // Drops the hide requests still held. Whoever made one before the reset must not remove it
    // afterwards, or addHideRequest() logs a warning.
    m_hideRequests = 0;
    m_chargeProgress = 0.0f;

    setLureCount(-1);

    const HudServices& hud = hudServices();
    SaveManager* saves = hud.getSaveManager ? hud.getSaveManager() : nullptr;
    m_lureFadeTween.from = 0.0f;
    m_lureFadeTween.to = saves && saves->hasScannedOfCategory("Sauce") ? 1.0f : 0.0f;
    m_lureFadeTween.duration = 0.1f;
    // Puts the tween at its end straight away, so the lure row starts a level shown or hidden
    // without a fade. As it does not run there by itself, finished is fired by hand.
    m_lureFadeTween.elapsed = m_lureFadeTween.duration;
    m_lureFadeTween.value = m_lureFadeTween.to;
    m_lureFadeTween.finished.fire();

    for (GUIImage* image : {m_toolIcon, m_toolIconDestruct, m_lureIcon})
        if (image)
            image->setImage(nullptr);
    if (m_toolHolder)
        m_toolHolder->setVisible(false);
    for (GUIFreeTypeText* text : {m_timeText, m_questText, m_questText2, m_promptLine, m_displayText})
        clearText(text);

    // Rebuilding with no requirements comes before the layout, so the widgets are placed for an
    // empty quest; the holder is then hidden.
    buildQuestRequirements(nullptr, 0);
    layoutQuestWidgets();
    if (m_questHolder)
        m_questHolder->setVisible(false);

    // The queue and its tween are cleared together, so that no time of an old notification carries
    // over to the first one of the new level.
    m_notifications.clear();
    m_notificationLifeTween.value = 0.0f;
    m_notificationLifeTween.from = 0.0f;
    m_notificationLifeTween.to = 0.0f;
    m_notificationLifeTween.duration = -1.0f;
    m_notificationLifeTween.elapsed = 0.0f;
}

// Plays the title card only when the game language is English and no video mode change is pending.
// Tool input is allowed in either case.
void GUIHud::showLevelTitle()
{
    const HudServices& hud = hudServices();
    const Settings* settings = Settings::getInstance();
    if (!ask(hud.isVideoModeChangePending) && settings && settings->getString("Game_Language") == "English")
        playTitleCard();
    m_toolInputAllowed = true;
}

// ---- crosshair ----

void GUIHud::requestCursor(irr::s32 kind)
{
    if (kind == -1)
        return;
    // The highest kind asked for since the last tick wins, whatever the order of the callers. The
    // grappler is the exception: it gives way to any kind from CursorDefault up, even a lower one.
    if (kind > m_requestedKind || (m_requestedKind == CursorGrappler && kind >= CursorDefault))
        m_requestedKind = kind;
}

// Judges by the kind of the last finished tick, so the answer does not depend on which requests
// have arrived so far in this one.
bool GUIHud::isAimCursorBlocked() const
{
    return (m_cursorKind == CursorDefault || m_cursorKind == CursorTalk) && !isScopeVisible();
}

bool GUIHud::isToolScreenVisible()
{
    const ScreenManager* screens = ScreenManager::getInstance();
    return screens
           && (screens->isScopeScreenVisible() || screens->isJournalScreenVisible()
               || screens->isFeedingScreenVisible());
}

// Requests are counted, so several callers can hide the crosshair at once: after two adds it takes
// two removals to show it again.
void GUIHud::addHideRequest(bool add)
{
    if (add) {
        ++m_hideRequests;
        return;
    }
    if (m_hideRequests <= 0) {
        logMessage("Warning: the HUD was asked to remove a crosshair hide request it does not hold; the count "
                   "stays 0.",
                   ELL_WARNING);
        m_hideRequests = 0;
        return;
    }
    --m_hideRequests;
}

void GUIHud::setCrosshairToolIcon(irr::video::ITexture* texture)
{
    if (m_mouseCharge)
        m_mouseCharge->setImage(texture);
}

// Decides whether the crosshair shows, then moves its alpha and the ring's charge for
// drawCrosshair(). Each condition can only turn it off, so their order does not affect the result.
void GUIHud::updateCrosshair()
{
    const RunState& run = runState();
    const f32 dt = run.getDeltaTime();
    bool shown = m_crosshair[kCursor] && run.runtimeActive && !isGameBlocked() && !isMenuCovering();
    if (shown) {
        InputManager* input = InputManager::getInstance();
        MouseDevice* mouse = input ? input->getMouse() : nullptr;
        // The menu toggle may act now on player 0's first map.
        shown = mouse && mouse->getMouseState(0) && input->isMenuToggleAllowed();
    }
    const HudServices& hud = hudServices();
    // A camera that turns the view to a target of its own (a look-at of a scene) hides it; the
    // player's own view, first-person or locked on an object, keeps it.
    if (CameraManager* camera = hud.getCamera ? hud.getCamera(0) : nullptr) {
        const CameraObject* current = camera->getCurrentCameraObject();
        if (current && current->getCameraMode() != CM_OBJECT_LOCK && camera->currentCameraHasOverrideTarget())
            shown = false;
    }
    if (m_hideRequests > 0)
        shown = false;
    m_crosshairShown = shown;

    // With a delta of 0.1 the charge rises by 0.5 or falls by 1.0, so it empties twice as fast as
    // it fills.
    const f32 rate = m_requestedKind >= CursorDefault ? kChargeFillRate : -kChargeEmptyRate;
    // Hiding drops the charge to 0 at once, while the alpha still moves step by step.
    // drawCrosshair() skips a hidden crosshair, so only the fade in is seen, and after a short
    // hide it goes on from a partly faded value.
    m_chargeProgress = shown ? std::clamp(m_chargeProgress + rate * dt, 0.0f, 1.0f) : 0.0f;
    m_crosshairTargetAlpha = shown ? 1.0f : 0.0f;
    m_crosshairAlpha = approachClamped(m_crosshairAlpha, m_crosshairTargetAlpha, kCrosshairFadeRate * dt);
}

void GUIHud::drawCrosshair()
{
    if (!m_crosshairShown)
        return;
    video::IVideoDriver* driver = Environment ? Environment->getVideoDriver() : nullptr;
    if (!driver)
        return;
    // Alpha drives both opacity and size: at 0.5 the crosshair has alpha 127 and a half size of 9
    // instead of 18, so it grows as it fades in.
    const video::SColor colour(static_cast<u32>(m_crosshairAlpha * 255.0f), 255, 255, 255);
    const core::dimension2du screen = driver->getScreenSize();
    const s32 cx = static_cast<s32>(screen.Width) / 2;
    const s32 cy = static_cast<s32>(screen.Height) / 2;
    const s32 h = static_cast<s32>(kCrosshairHalfSize * m_crosshairAlpha);
    const recti crosshair(cx - h, cy - h, cx + h, cy + h);
    drawTexture(m_crosshair[kCursor], crosshair, colour);
    if (m_requestedKind == CursorSelect) {
        drawTexture(m_crosshair[kCursorSelect], crosshair, colour);
        // Used up by the drawing, so unless it is asked for again the next tick does not pass it
        // to m_cursorKind.
        m_requestedKind = 0;
    }
    // Starts from the remembered kind, so that a ring whose request has ended still knows its
    // texture while the charge runs down.
    s32 ringKind = s_lastRingKind;
    if (m_requestedKind >= CursorDefault) {
        drawTexture(m_crosshair[kCursorInteract], crosshair, colour);
        ringKind = m_requestedKind;
        s_lastRingKind = ringKind;
    }
    // The clamp in updateCrosshair() yields exactly 0, so the plain comparison holds. Leaving here
    // also keeps a pending overlay for the next frame that has a ring.
    if (m_chargeProgress == 0.0f)
        return;
    const s32 r = static_cast<s32>(kRingHalfSize * m_chargeProgress);
    const recti ring(cx - r, cy - r, cx + r, cy + r);
    // The button glyph grows with the ring and sits up and left of the centre. At progress 0.5, r
    // is 36, g is 10 and o is 14, so the glyph spans cx - 24 to cx - 4.
    const s32 g = static_cast<s32>(m_chargeProgress * kRingHalfSize * 0.3f);
    const s32 o = r * 2 / 5;
    const recti glyph(cx - g - o, cy - g - o, cx + g - o, cy + g - o);
    switch (ringKind) {
    case CursorDefault: drawTexture(m_crosshair[kRingObject], ring, colour); break;
    case CursorPickUp:
        drawTexture(m_crosshair[kRingBlank], ring, colour);
        drawTexture(interactGlyph(), glyph, colour);
        break;
    case CursorGrappler:
        // Needs a live request, so unlike the other rings this one vanishes at once instead of
        // shrinking.
        if (m_requestedKind == CursorGrappler)
            drawTexture(m_crosshair[kRingGrappler], ring, colour);
        break;
    default: break;
    }
    if (m_overlayTexture) {
        drawTexture(m_overlayTexture, scaleRectAboutCenter(crosshair, 3.0f, 1.0f), colour);
        // Good for one drawing: whoever wants the overlay must set it again for each frame.
        m_overlayTexture = nullptr;
    }
}

// ---- helpers ----

InputActionMap* GUIHud::playerActionMap() { return firstActionMap(); }

// Looks the actions up by name only when the map or its number of actions has changed; otherwise
// the stored indices are returned. A null map counts as -1 actions, so it can't match the entry of
// a real map.
const GUIHud::ActionIndices& GUIHud::actionIndices(InputActionMap* map)
{
    const s32 count = map ? map->getActionCount() : -1;
    if (map == m_actions.map && count == m_actions.actionCount)
        return m_actions;
    // Starts from a blank set, so no index of the previous map survives, least of all when the new
    // map is null.
    m_actions = ActionIndices();
    m_actions.map = map;
    m_actions.actionCount = count;
    if (map) {
        m_actions.toolSelect = map->findAction("Tool Select");
        m_actions.toolInteract = map->findAction("Tool Interact");
        m_actions.toggleLureUp = map->findAction("Toggle Lure Up");
        m_actions.cancel = map->findAction("Cancel");
        m_actions.toolDestroy = map->findAction("Tool Destroy");
    }
    return m_actions;
}

// Null when there is no path, environment or driver. The driver's cache owns the texture, so
// callers must not drop it.
irr::video::ITexture* GUIHud::hudTexture(const char* path) const
{
    if (!path || !*path || !Environment)
        return nullptr;
    video::IVideoDriver* driver = Environment->getVideoDriver();
    if (!driver)
        return nullptr;
    if (video::ITexture* cached = driver->findTexture(path))
        return cached;
    return driver->getTexture(path);
}

irr::video::ITexture* GUIHud::interactGlyph()
{
    InputActionMap* map = playerActionMap();
    const s32 action = actionIndices(map).toolInteract;
    // The map is used without a null check here, which relies on the index being negative whenever
    // there is no map.
    const char* path = action >= 0 ? map->getActionButtonIcon(action) : nullptr;
    if (!path || !*path)
        return nullptr;
    // Looked up again only when the device's glyph changes, so a missing file is not
    // opened every frame.
    if (m_glyphPath != path) {
        // The path is stored even if the load gives null, which is what stops a failed file from
        // being tried again.
        m_glyphPath = path;
        m_glyphTexture = hudTexture(path);
    }
    return m_glyphTexture;
}
