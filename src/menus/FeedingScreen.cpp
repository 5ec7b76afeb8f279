/*
 * Runs the screen on which a resident is fed creatures from the player's inventory, from opening
 * to the return of the level. The constructor picks the resident, builds the menu and stage, and
 * alters the world around them: game time, input, saving, sounds and the resident's state. Each
 * change sets a flag, and the restoring methods clear that flag, so the several ways of ending may
 * overlap without undoing anything twice. A normal exit goes from goBack through update to
 * startLeaving and beginClosing, then close and unregister. A level unload enters at close, and
 * the destructor covers a screen that was never closed. The functions at the end let other code
 * open and query the screen without knowing its class.
 */
#include "menus/FeedingScreen.h"

#include "camera/CameraManager.h"
#include "camera/CameraObject.h"
#include "content/scene/DefinitionCache.h"
#include "core/DeviceAccess.h"
#include "core/RunState.h"
#include "core/attributes/AttributeSet.h"
#include "core/language/LanguageManager.h"
#include "core/log/Log.h"
#include "core/util/FileUtils.h"
#include "core/util/ScreenUtils.h"
#include "gameplay/BlorvinObject.h"
#include "gameplay/FeedingServices.h"
#include "gameplay/PlayerObject.h"
#include "gameplay/PlayerServices.h"
#include "gameplay/QuestManager.h"
#include "gui/DialogueScreenInterface.h"
#include "gui/GUIMenuButton.h"
#include "gui/GUIMenuList.h"
#include "gui/ScreenCreators.h"
#include "gui/ScreenManager.h"
#include "input/InputActionMap.h"
#include "input/InputManager.h"
#include "levels/DeveloperTools.h"
#include "levels/LevelInfo.h"
#include "levels/LevelManager.h"
#include "levels/SaveFile.h"
#include "levels/SaveManager.h"
#include "menus/ChangeLimbsScreen.h"
#include "menus/ExperimentScreen.h"
#include "menus/FeedingAccess.h"
#include "menus/MenuScreens.h"
#include "scene/NamedEvent.h"
#include "scene/PropertyDescriptor.h"
#include "sound/SoundManager.h"

#include <IAttributes.h>
#include <IGUIButton.h>
#include <IGUIEnvironment.h>
#include <ITimer.h>
#include <IrrlichtDevice.h>

#include <climits>
#include <string>

using irr::s32;
using irr::core::recti;

namespace {

// Set by the constructor and cleared by unregister, so it goes back to null when the screen is
// closed, which may be before it is deleted.
FeedingScreen* s_instance = nullptr;
int s_openCount = 0;

// A null map or a negative action counts as not pressed, so callers can pass what they have
// without checking.
bool wasPressed(InputActionMap* actions, s32 action)
{
    return actions && action >= 0 && actions->wasActionPressed(action);
}

// Counts add up without wrapping: a save may hold any count, and a wrapped sum would turn
// the counts mode off and make one option per creature.
int addSaturating(int sum, int count)
{
    if (count <= 0)
        return sum;
    // Tested before adding, since signed overflow is undefined. With sum at INT_MAX - 5, a count
    // of 10 gives INT_MAX, while a count of 3 still fits and gives INT_MAX - 2.
    return sum > INT_MAX - count ? INT_MAX : sum + count;
}

// Does nothing when the object is null, lacks the attribute or holds it as another kind.
void setBoolAttribute(SceneObject* object, const char* name, bool value)
{
    if (PropertyRef ref = object ? object->getAttribute(name) : PropertyRef(); ref && ref.valueKind() == PVK_BOOL)
        ref.set(value);
}

// The fallback also stands in for an attribute of another kind, so the result is usable in each
// case.
bool getBoolAttribute(SceneObject* object, const char* name, bool fallback)
{
    bool value = fallback;
    if (PropertyRef ref = object ? object->getAttribute(name) : PropertyRef(); ref && ref.valueKind() == PVK_BOOL)
        ref.get(value);
    return value;
}

// The resident's own animators, once, at the present time (an animator may remove itself).
void runResidentAnimators(irr::scene::ISceneNode* resident)
{
    irr::IrrlichtDevice* device = getGameDevice();
    const irr::u32 now = device && device->getTimer() ? device->getTimer()->getTime() : 0;
    const auto& animators = resident->getAnimators();
    for (auto it = animators.begin(); it != animators.end();) {
        irr::scene::ISceneNodeAnimator* animator = *it;
        ++it;
        animator->animateNode(resident, now);
    }
    // Animators change the relative transform; the absolute one has to follow before the skeleton
    // or anything attached to a joint reads it.
    resident->updateAbsolutePosition();
}

} // namespace

FeedingScreen::FeedingScreen(irr::gui::IGUIElement* parent, irr::gui::IGUIEnvironment* environment, irr::s32 id,
                             bool flag)
    : GUIMenuScreen(nullptr, environment, flag, false, 600)
{
    (void)id;
    // The base gets no parent, so the screen is attached here, and only if it does not already
    // hang there.
    if (parent && parent != Parent)
        parent->addChild(this);
    setName("FeedingScreen");
    logMessage("Entering Feeding Screen...");
    ++s_openCount;
    s_instance = this;

    // The resident: the dialogue's speaker, or the one the player's feed interaction chose.
    irr::scene::ISceneNode* chosen = nullptr;
    if (ScreenManager* screens = ScreenManager::getInstance(); screens && screens->getDialogue())
        chosen = screens->getDialogue()->getSpeakerCharacter();
    // A pending target wins over the dialogue's speaker. It is cleared at once so that the next
    // opening does not pick up the same resident.
    if (SceneObject* pending = getFeedingTarget()) {
        chosen = pending;
        setFeedingTarget(nullptr);
    }
    m_resident.set(asBlorvin(chosen));
    BlorvinObject* resident = getResident();

    // Must be known before open(), which makes the experiment prompt only when it is available.
    // The resident is set earlier for the same reason: buildContents asks whether it can be fed.
    m_experimentAvailable = isExperimentAvailable();
    if (resident)
        m_anyPartTransformed = resident->hasAnyTransformedPart();

    setInGame(true);
    setBackEnabled(true);
    setMenuInputFlag(true);
    setLetsGameRun(true);
    setAlwaysDraw(true);
    setLayoutMode(0);
    // The food items stand side by side: left and right move between them.
    m_linkVertical = false;
    m_linkHorizontal = true;
    setID(-1);
    setIntroDuration(kIntroSeconds);
    setOutroDuration(kOutroSeconds);
    open();
    startIntro(m_introDuration);

    // The flag records that a speed was really saved. Without a current level it stays false, and
    // restoreLevel then leaves the speed alone.
    if (LevelInfo* info = LevelInfo::getCurrent()) {
        m_savedGameTimeSpeed = info->getGameTimeSpeed();
        m_gameTimeSpeedSaved = true;
        info->setGameTimeSpeed(0.0f);
    }

    runState().viewRendered.addHandler(Callback<>(this, &FeedingScreen::onRenderView), m_handlerLinks.get());
    if (LevelManager* levels = feedingLevels()) {
        levels->beforeUnload.addHandler(Callback<>(this, &FeedingScreen::onBeforeUnload), m_handlerLinks.get());
        m_handlersAdded = true;
    }
    if (InputActionMap* actions = feedingPlayerActions()) {
        actions->setGameplayActionsBlocked(false);
        m_actionsBlocked = true;
        m_menuToggleAction = actions->findAction("Menu Toggle");
        m_menuBackAction = actions->findAction("Menu Back");
        m_pauseAction = actions->findAction("Pause Game");
    }
    if (SaveManager* saves = feedingSaves()) {
        // The former setting is kept, not assumed to be on: if saving was already off, it stays
        // off after closing.
        m_savingWasEnabled = saves->isSavingEnabled();
        saves->setSavingEnabled(false);
        m_savingSwitchedOff = true;
    }
    SoundManager* sound = SoundManager::getInstance();
    if (sound) {
        sound->pauseRegisteredSoundObjects(true);
        m_soundsPaused = true;
    }

    // Without a resident the screen is just its menu: no stage, no muted buses, no quest filter.
    // Later code therefore tests the resident or a flag before undoing any of these.
    if (resident) {
        buildShadowCircle();
        sendNamedEvent("FeedingScreen_Open");
        loadBackground();
        buildNameLabel();
        buildMarkers();

        resident->setBeingFed(true);
        m_beingFedSet = true;
        if (QuestManager* quests = feedingQuests()) {
            // The quest display is narrowed to this resident while the screen is open; an empty
            // filter at the end widens it again.
            quests->setCharacterFilter(resident->getName());
            quests->updateObjectiveDisplay();
            m_questFilterSet = true;
        }
        if (sound) {
            sound->playSound(kOpenSoundId);
            for (const char* bus : kBuses)
                sound->setBusVolume(bus, 0.0f);
            m_busesMuted = true;
        }

        // The current behaviour's definition may name the feeding idle.
        m_idleAnimation = "";
        if (SceneObject* behavior = resident->getCurrentBehavior(); behavior && resident->isFeedable())
            if (irr::io::IAttributes* definition = behavior->getDefinition();
                definition && definition->existsAttribute("FeedingIdleAnimation"))
                m_idleAnimation = definition->getAttributeAsString("FeedingIdleAnimation");
        if (m_idleAnimation.empty())
            m_idleAnimation = "StoppedDefault";

        // Emotion, state and transform sound are read before changeState and the lines after it
        // replace them. Read later, restoreResident would put back the feeding state itself.
        m_savedEmotionAnimation = resident->getEmotionAnimName();
        m_savedState = resident->getCurrentStateId();
        m_savedPlayTransformSound = getBoolAttribute(resident, "PlayTransformSound", true);
        resident->changeState(kFeedingStateId);
        resident->setStateAnimationByString(kFeedingStateId, m_idleAnimation, true);
        resident->setAnimationRate(0.7f);
        setBoolAttribute(resident, "BehaviorLocked", true);
        resident->setTagsSuppressed(true);
        resident->setEmotionAnimName("");
        m_residentChanged = true;

        setResidentFacing(true);
        // Taken before buildStage, so it holds the camera in use until now.
        if (CameraManager* cameras = CameraManager::forPlayer(0))
            m_previousCamera.set(cameras->getCurrentCameraObject());
        buildStage();
        buildFoodItems();
    }

    startIntro(m_introDuration);
    // The name label follows the focused food item, and the highlight with it.
    refreshNameLabel();
}

FeedingScreen::~FeedingScreen()
{
    // A screen deleted unclosed (its stacks cleared) still gives back what it changed; each
    // step below does nothing when an earlier ending did it already.
    closeChildScreens();
    if (!m_closingBegun) {
        // The flag is set directly instead of calling beginClosing, which would also play the
        // closing sound, turn the player's camera, fade the food and send the close event.
        m_closingBegun = true;
        restoreBuses();
        restoreResident();
        restoreStage();
    }
    finishStage();
    // The resident is still held here: its being-fed mark comes off before the scene goes.
    restoreLevel();
    releaseScene();
    // After an ordinary close another screen may be registered already; unregister then leaves
    // that one alone.
    unregister();
}

FeedingScreen* FeedingScreen::getInstance() { return s_instance; }
void FeedingScreen::setPendingResident(BlorvinObject* resident) { setFeedingTarget(resident); }
BlorvinObject* FeedingScreen::getPendingResident() { return asBlorvin(getFeedingTarget()); }
int FeedingScreen::getOpenCount() { return s_openCount; }

// drawMarkers paints nothing itself. It sets the place, colour and visibility of child elements,
// and is skipped for a hidden screen.
void FeedingScreen::draw()
{
    GUIMenuScreen::draw();
    if (isVisible())
        drawMarkers();
}

void FeedingScreen::OnPostRender(irr::u32 timeMs) { GUIMenuScreen::OnPostRender(timeMs); }

void FeedingScreen::activate()
{
    // Coming back to the front while it leaves must not start the intro again.
    if (m_closingBegun || m_closed)
        return;
    GUIScreen::activate();
}

// Unregistered first, so getInstance() no longer returns this screen while the base class does its
// closing.
void FeedingScreen::onClosed()
{
    unregister();
    GUIScreen::onClosed();
}

// Runs in a fixed order: quest lock, prompts, resident, leaving, experiment, then picking and
// dragging. Leaving may begin midway, so the later steps test m_closingBegun again.
void FeedingScreen::update()
{
    GUIMenuScreen::update();
    // A closed screen has released its scene, so nothing below may run for it.
    if (m_closed)
        return;
    InputActionMap* actions = feedingPlayerActions();
    // A developer panel has the keyboard: the screen acts on none of its keys meanwhile.
    const bool panelOpen = isDeveloperPanelOpen();

    // Applied on each frame while the lock is on, so anything that enables the prompts again is
    // overruled. The food slides away only once, guarded by m_foodHolderAway.
    if (m_questCompleteLock) {
        GUIMenuScreen::setInteractive(false);
        // Locked, the experiment is not offered at all: the prompt goes rather than dims.
        setActionPromptFrame(255);
        for (GUIMenuButton* prompt : {m_actionButton, m_backButton})
            if (prompt) {
                prompt->setEnabled(false);
                prompt->setVisible(false);
            }
        if (!m_foodHolderAway)
            slideFoodAway();
    }

    if (isActiveScreen() && !panelOpen) {
        BlorvinObject* resident = getResident();
        if (resident)
            m_anyPartTransformed = resident->hasAnyTransformedPart();
        if (!m_questCompleteLock && m_actionButton) {
            m_actionButton->setEnabled(m_anyPartTransformed);
            m_actionButton->setVisible(m_experimentAvailable);
            // The prompt is dimmed to 100 while no part is transformed, matching its disabled
            // state. Whether it shows at all depends on the experiment being available.
            setActionPromptFrame(m_anyPartTransformed ? 255 : 100);
        }

        if (isShown() && resident) {
            if (actions) {
                irr::core::vector2df orbit;
                actions->getOrbitInput(orbit, false);
                if (orbit.Y != 0.0f) {
                    irr::core::vector3df rotation = resident->getRotation();
                    rotation.Y -= orbit.Y;
                    resident->setRotation(rotation);
                }
            }
            // The staged view draws the resident this frame: its animators, its skeleton and
            // its animators once more (those that follow its joints), all at the present time.
            runResidentAnimators(resident);
            resident->animateSkeleton(true);
            runResidentAnimators(resident);
        }

        // A press that is also a pause press does not leave, and Menu Back counts here only while
        // pausing is forbidden. One key bound to both actions therefore never triggers goBack from
        // this line.
        if (isShown() && wasPressed(actions, m_menuBackAction) && !wasPressed(actions, m_pauseAction)
            && isPauseForbidden())
            goBack();

        ChangeLimbsScreen* limbs = ChangeLimbsScreen::getInstance();
        // Unlocked, the screen leaves when back was requested. Locked, it leaves by itself, but
        // only after the queue is empty, digestion is over and no food moves: with two feeds
        // queued it waits for both. A shown limb selection in select mode puts the locked screen
        // back on the first rule.
        if (!m_questCompleteLock || (limbs && limbs->isSelectMode() && limbs->isShown())) {
            if (m_backRequested && isShown())
                startLeaving();
        } else if (m_queuedFeedCount == 0 && isShown() && !(resident && resident->isDigesting())
                   && !isFoodAnimating()) {
            startLeaving();
        }

        if (!m_closingBegun && wasPressed(actions, m_menuToggleAction)) {
            stopFoodAnimations();
            openExperiment();
        }

        if (!isOpening() && !m_closingBegun) {
            syncFocusFromMenu();
            pickFoodUnderPointer();
            pickPartUnderPointer();
        }
        if (!m_closingBegun)
            updateDrag();
    }
    // The hover must keep following the pointer while one of these screens is open, even if this
    // one is not active. With only the experiment open, the call drops the hover, since there is
    // no limb selection.
    if (!panelOpen && (ChangeLimbsScreen::getInstance() || ExperimentScreen::getInstance()))
        pickPartUnderPointer();
    updateLighting();
}

// The clickable counterpart of the Menu Toggle key. Clicks are ignored while leaving, under the
// quest lock or when another screen is active.
void FeedingScreen::onAction(irr::gui::IGUIElement* button)
{
    if (!button || button != m_actionButton || m_closingBegun || m_questCompleteLock || !isActiveScreen())
        return;
    stopFoodAnimations();
    openExperiment();
}

void FeedingScreen::startLeaving()
{
    stopFoodAnimations();
    startOutro(m_outroDuration);
    beginClosing();
    // Cleared so that a later update does not take the same request again and restart the outro.
    m_backRequested = false;
}

void FeedingScreen::closeNow() { GUIMenuScreen::closeNow(); }

// Only asks to leave; update starts the outro once the screen is fully shown, so a request made
// during the intro is kept and not lost.
void FeedingScreen::goBack()
{
    GUIMenuScreen::setInteractive(false);
    m_backRequested = true;
    // Has to come before the prompts are disabled below. A second call finds the button disabled
    // and makes no sound.
    if (m_backButton && m_backButton->isEnabled())
        playUISoundById(getCloseSoundId());
    for (GUIMenuButton* prompt : {m_actionButton, m_backButton})
        if (prompt)
            prompt->setEnabled(false);
}

void FeedingScreen::requestBack()
{
    if (!m_closingBegun && !m_closed)
        goBack();
}

// The contents come before the prompts, and the first option takes the focus once the list is
// filled.
void FeedingScreen::open()
{
    createLayout(0);
    setTitleWithFont(L"Feeding Rainbow", getNamedFont("MenuSmall"));
    buildContents();
    createBackButton();
    if (m_experimentAvailable) {
        irr::core::stringw text(L"$InputMenuToggle ");
        if (LanguageManager* language = LanguageManager::getInstance())
            text += language->getStringLiteral(kToggleStringId);
        createActionButton(text.c_str());
        if (m_actionButton && m_questCompleteLock)
            m_actionButton->setEnabled(false);
    }
    selectInitialFocus(getOption(0));
    // The menu keeps working but shows nothing of its own: the food items stand for it. This
    // runs again after a language change, whose layout puts the option list back in place.
    moveMenuFrameAway();
    updateAbsolutePosition();
}

// Goes through the inventory twice. The first pass finds which entries can be fed and adds up
// their counts; the second makes the options, whose form depends on that total.
void FeedingScreen::buildContents()
{
    bringListsToFront();
    setOptionHeight(scaleToScreen(36));
    // Options from an earlier layout must not stay in the list, because getOptionIndex answers
    // with positions in it.
    m_creatureOptions.clear();

    SaveManager* saves = feedingSaves();
    LevelManager* levels = feedingLevels();
    AttributeSet* inventory = saves ? saves->getCategory(SC_Inventory) : nullptr;
    DefinitionCache* definitions = levels ? levels->getDefinitionCache() : nullptr;
    const s32 entries = inventory ? static_cast<s32>(inventory->getAttributeCount()) : 0;

    // Which entries may be fed, each judged (and warned about) once.
    std::vector<AttributeSet*> catchable(static_cast<size_t>(entries), nullptr);
    int sum = 0;
    for (s32 i = 0; i < entries; ++i) {
        const char* key = inventory->getAttributeName(i);
        if (!key || !*key)
            continue;
        // The key comes from the save and is used as a content path, so it is checked before a
        // definition is looked up by it.
        if (!isAllowedContentPath(key, "Inventory", key))
            continue;
        Definition* definition = definitions ? definitions->get(key) : nullptr;
        if (!definition || !definition->attributes) {
            logFormat("Warning: the held creature \"%s\" has no definition; it is not offered.", key);
            continue;
        }
        AttributeSet* attributes = definition->attributes;
        if (attributes->getAttributeAsString("Category") != "Munchkits"
            || attributes->getAttributeAsBool("Uncatchable"))
            continue;
        catchable[static_cast<size_t>(i)] = attributes;
        sum = addSaturating(sum, inventory->getAttributeAsInt(i));
    }
    // Say 12 of one creature and 3 of another are held, so the sum is 15. Up to the threshold that
    // makes 15 options; above it just two, labelled with x12 and x3. This method switches the mode
    // on but not off, so a rebuild keeps it.
    if (sum > kCountsModeThreshold)
        m_countsMode = true;

    BlorvinObject* resident = getResident();
    // A resident that cannot be fed gets an empty list; with no resident at all the options are
    // still made.
    if (!resident || resident->isFeedable()) {
        for (s32 i = 0; i < entries; ++i) {
            AttributeSet* attributes = catchable[static_cast<size_t>(i)];
            const int count = inventory->getAttributeAsInt(i);
            if (!attributes || count <= 0)
                continue;
            const char* key = inventory->getAttributeName(i);
            irr::core::stringw label = attributes->getAttributeAsStringW("FirstName");
            int options = count;
            if (m_countsMode) {
                label += L" x";
                label += irr::core::stringw(count);
                options = 1;
            }
            for (int n = 0; n < options; ++n) {
                GUIMenuButton* option =
                    addOptionWithFont(label.c_str(), "MenuSmall", this, &FeedingScreen::chooseCreature);
                if (!option)
                    break;
                // The key identifies the creature and the ID its inventory entry. Several options
                // of one creature share both, so neither tells them apart.
                option->setData(key);
                option->setName(key);
                option->setID(i);
                m_creatureOptions.push_back(option);
            }
        }
    }
    if (!m_questCompleteLock && m_actionButton)
        m_actionButton->setEnabled(m_experimentAvailable);
}

// Does the part of the ending that shows during the outro. The saved settings, the quest filter
// and the scene wait for close, because the screen is still drawn until then.
void FeedingScreen::beginClosing()
{
    if (m_closingBegun)
        return;
    m_closingBegun = true;
    logMessage("Exiting Feeding Screen...");
    BlorvinObject* resident = getResident();
    // Kept as one answer for both blocks below, so that the stage is restored and faded exactly
    // when the closing sound and camera turn took place.
    const bool staged = resident && getFeedingCamera() && feedingLevels();
    if (staged) {
        if (SoundManager* sound = SoundManager::getInstance())
            sound->playSound(kCloseSoundId);
        // The player looks at the resident when the view returns to the player's camera.
        if (PlayerObject* player = getPlayerObject())
            if (auto* camera = dynamic_cast<CameraObject*>(player->getCameraObject()))
                camera->pointAt(resident->getUpperFocusPosition());
    }
    restoreBuses();
    restoreResident();
    if (staged) {
        restoreStage();
        fadeOutFoodItems();
    }
    if (resident)
        sendNamedEvent("FeedingScreen_Close");
}

// Ends the screen for good. The early return makes repeated calls harmless, as when a level
// unloads just after an ordinary exit.
void FeedingScreen::close()
{
    if (m_closed)
        return;
    // The screens over this one go first: nothing may stay over the next level.
    closeChildScreens();
    // An unload arrives here without the outro: its restoring steps run now.
    if (!m_closingBegun)
        beginClosing();
    m_closed = true;
    setBackEnabled(true);
    if (QuestManager* quests = feedingQuests(); quests && m_questFilterSet) {
        quests->setCharacterFilter("");
        quests->updateObjectiveDisplay();
        m_questFilterSet = false;
    }
    // Needs the resident, so it runs before releaseScene.
    finishClosing();
    releaseScene();
    restoreSavingAndSounds();
    // Queued only after saving has been given back above, as saving was switched off for as long
    // as the screen was open.
    if (m_saveNeeded) {
        if (LevelManager* levels = feedingLevels())
            levels->queueSave();
        m_saveNeeded = false;
    }
    GUIMenuScreen::close();
}

void FeedingScreen::finishClosing()
{
    BlorvinObject* resident = getResident();
    if (resident && m_beingFedSet) {
        resident->setBeingFed(false);
        m_beingFedSet = false;
    }
    if (resident && getFeedingCamera() && feedingLevels())
        finishStage();
    logMessage("Exiting Feeding Screen Complete.");
}

// Reached from onClosed and from the destructor; the first call does the work. Removing the
// handlers keeps the view and level events from calling a screen that is gone.
void FeedingScreen::unregister()
{
    if (s_instance != this)
        return;
    --s_openCount;
    s_instance = nullptr;
    setFeedingTarget(nullptr);
    runState().viewRendered.removeHandler(this, &FeedingScreen::onRenderView);
    // Before the scene is released: restoring reads the resident.
    restoreLevel();
    if (LevelManager* levels = feedingLevels()) {
        if (m_handlersAdded)
            levels->beforeUnload.removeHandler(this, &FeedingScreen::onBeforeUnload);
        m_handlersAdded = false;
        releaseScene();
    }
}

void FeedingScreen::onBeforeUnload() { close(); }

// Called for each rendered view. Without a food holder there is no stage to draw. The food is
// brought up to date first, so the scene shows it in its place for this view.
void FeedingScreen::onRenderView()
{
    if (!m_foodHolder.get())
        return;
    updateFoodPerView();
    renderStagedScene();
}

// ---- restoring, each item once ----

void FeedingScreen::closeChildScreens()
{
    ScreenManager* screens = ScreenManager::getInstance();
    if (!screens)
        return;
    // The limb selection takes a creature from the inventory only on its confirm: popped
    // unconfirmed, the creature stays held.
    for (GUIScreen* child : {static_cast<GUIScreen*>(ChangeLimbsScreen::getInstance()),
                             static_cast<GUIScreen*>(ExperimentScreen::getInstance())})
        if (child && child != this)
            screens->popScreen(child, true);
}

// The flag keeps a late second call from overriding volumes that other code has set since. The
// other restoring methods follow the same pattern and clear their flag before acting.
void FeedingScreen::restoreBuses()
{
    if (!m_busesMuted)
        return;
    m_busesMuted = false;
    if (SoundManager* sound = SoundManager::getInstance())
        for (const char* bus : kBuses)
            sound->setBusVolume(bus, 1.0f);
}

// Undoes the constructor's changes to the resident except the being-fed mark, which finishClosing
// or restoreLevel takes off. If the resident is gone the flag is still cleared and nothing more
// happens.
void FeedingScreen::restoreResident()
{
    if (!m_residentChanged)
        return;
    m_residentChanged = false;
    BlorvinObject* resident = getResident();
    if (!resident)
        return;
    setResidentFacing(false);
    resident->changeState(m_savedState);
    resident->setAnimationRate(0.7f);
    setBoolAttribute(resident, "BehaviorLocked", false);
    resident->setTagsSuppressed(false);
    resident->setEmotionAnimName(m_savedEmotionAnimation.c_str());
    setBoolAttribute(resident, "PlayTransformSound", m_savedPlayTransformSound);
    resident->setLookAtTarget(nullptr);
}

void FeedingScreen::restoreSavingAndSounds()
{
    if (m_savingSwitchedOff) {
        m_savingSwitchedOff = false;
        if (SaveManager* saves = feedingSaves())
            saves->setSavingEnabled(m_savingWasEnabled);
    }
    if (m_soundsPaused) {
        m_soundsPaused = false;
        if (SoundManager* sound = SoundManager::getInstance())
            sound->pauseRegisteredSoundObjects(false);
    }
}

// After an ordinary close most flags here are already clear. Game time and the input setting are
// not touched by close, so they come back here, when the screen is unregistered or deleted.
void FeedingScreen::restoreLevel()
{
    if (m_gameTimeSpeedSaved) {
        m_gameTimeSpeedSaved = false;
        if (LevelInfo* info = LevelInfo::getCurrent())
            info->setGameTimeSpeed(m_savedGameTimeSpeed);
    }
    if (m_actionsBlocked) {
        m_actionsBlocked = false;
        if (InputActionMap* actions = feedingPlayerActions())
            actions->setGameplayActionsBlocked(true);
    }
    if (BlorvinObject* resident = getResident(); resident && m_beingFedSet) {
        resident->setBeingFed(false);
        m_beingFedSet = false;
    }
    if (QuestManager* quests = feedingQuests(); quests && m_questFilterSet) {
        quests->setCharacterFilter("");
        quests->updateObjectiveDisplay();
        m_questFilterSet = false;
    }
    restoreBuses();
    restoreSavingAndSounds();
}

// Looks the resident up afresh on each call. The result may be null, and callers test it before
// use.
BlorvinObject* FeedingScreen::getResident() const { return asBlorvin(m_resident.get()); }

GUIButton* FeedingScreen::getTogglePromptButton() const { return m_actionButton; }

// Compares addresses, not names, since several options may carry the same creature. A button that
// is not a creature option gives -1.
int FeedingScreen::getOptionIndex(const GUIButton* option) const
{
    for (size_t i = 0; i < m_creatureOptions.size(); ++i)
        if (static_cast<const void*>(m_creatureOptions[i]) == static_cast<const void*>(option))
            return static_cast<int>(i);
    return -1;
}

// Fills in the function slots through which other code reaches these screens. The functions look
// up the current screen when called, so they stay valid across openings.
void registerFeedingScreens(ScreenManager& screens)
{
    ScreenCreators& creators = screens.getCreators();
    creators.openFeedingScreen = [&screens]() -> GUIScreen* {
        // A second request while the screen is open returns that screen, so two never alter the
        // same level settings at once.
        if (FeedingScreen* open = FeedingScreen::getInstance())
            return open;
        irr::gui::IGUIEnvironment* environment = screens.getEnvironment();
        if (!environment)
            return nullptr;
        auto* screen = new FeedingScreen(environment->getRootGUIElement(), environment, 0, true);
        screens.pushScreen(screen, nullptr);
        screen->drop(); // the GUI root holds it
        return screen;
    };
    creators.findFeedingScreen = []() -> GUIScreen* { return FeedingScreen::getInstance(); };

    FeedingServices& feeding = feedingServices();
    feeding.isFeedingScreenOpen = [] { return FeedingScreen::getInstance() != nullptr; };
    feeding.isFeedingScreenVisible = [] {
        const FeedingScreen* screen = FeedingScreen::getInstance();
        return screen && screen->isVisible();
    };
    feeding.isSelectLimbsLegMode = [] {
        const ChangeLimbsScreen* limbs = ChangeLimbsScreen::getInstance();
        return limbs && limbs->isLegOnlyMode();
    };
    feeding.isExperimentAvailable = [] { return isExperimentAvailable(); };
    feeding.isLegTransformAvailable = [] { return isLegTransformAvailable(); };
    feeding.getQuestProgress = [] {
        const FeedingScreen* screen = FeedingScreen::getInstance();
        return screen && screen->isQuestCompleteLocked();
    };
    // Only ever switches the lock on, and does nothing without an open screen. The next update
    // then hides the prompts and begins waiting for the queued feeds.
    feeding.setQuestProgress = [] {
        if (FeedingScreen* screen = FeedingScreen::getInstance())
            screen->setQuestCompleteLock(true);
    };
}
