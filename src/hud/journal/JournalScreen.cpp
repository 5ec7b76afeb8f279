/*
 * Runs the in-game journal as a menu screen whose pages are drawn into offscreen layers and shown
 * as textures on a 3D book that the player holds. The constructor picks the opening tab, takes
 * over input, saving and voices, and resolves the player's objects; activate() then opens the
 * book. From there update() moves targetTab by input, starts a turn clip while the book rests in
 * "Opened", and lets currentTab follow through pendingTab when the clip is over. Closing runs from
 * close() or beginClosing() through the outro to onOutroComplete(), and teardown() gives back what
 * is still held, with flags that keep a thing from being given back twice.
 */
#include "hud/journal/JournalScreen.h"

#include "animators/AnimatorUtils.h"
#include "animators/AttributeAnimator.h"
#include "camera/CameraObject.h"
#include "characters/CharacterObject.h"
#include "characters/CharacterStates.h"
#include "core/RunState.h"
#include "core/log/Log.h"
#include "gameplay/PlayerObject.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIImage.h"
#include "gui/GUIMenuList.h"
#include "gui/GUIScrollList.h"
#include "gui/PictureSignature.h"
#include "gui/ScreenManager.h"
#include "hud/HudInternal.h"
#include "hud/journal/JournalPagesInternal.h"
#include "input/InputActionMap.h"
#include "input/InputManager.h"
#include "input/devices/MouseDevice.h"
#include "input/devices/TouchDevice.h"
#include "levels/LevelManager.h"
#include "levels/SaveFile.h"
#include "levels/SaveManager.h"
#include "scene/ObjectReference.h"
#include "scene/SceneObjectTypes.h"
#include "scene/SceneServices.h"
#include "sound/SoundManager.h"
#include "sound/SoundObject.h"

#include <ICameraSceneNode.h>
#include <IGUIEnvironment.h>
#include <ISceneCollisionManager.h>
#include <ISceneManager.h>
#include <ITimer.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>
#include <plane3d.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using irr::s32;
using irr::u32;
using irr::core::position2di;
using irr::core::recti;
using irr::core::vector3df;

// The live journal, set by the constructor and cleared at the end of teardown(), which also uses
// it as the guard against running twice.
JournalScreen* JournalScreen::instance = nullptr;
// Tab the next browse journal starts on. It is -1 until a definition path or a closed browse
// journal sets it, and -1 makes the journal open on the quests.
int JournalScreen::lastTab = -1;
// A request to open on one definition. A browse journal uses it up and empties it; an interview
// leaves it as it is.
irr::core::stringc JournalScreen::openDefinitionPath;

namespace {

// An interview has the shorter intro because its book starts out open and has no opening clip to
// show.
constexpr float kBrowseIntro = 1.0f;
constexpr float kInterviewIntro = 0.5f;
constexpr float kOutro = 0.75f;
constexpr float kTurnInterval = 0.25f;
// Book and arms animations run at this many frames per second times the turn speed.
constexpr float kTurnFrameRate = 30.0f;

// An interview plays neither the opening nor the closing sound.
constexpr u32 kSoundOpen = 230;
constexpr u32 kSoundClose = 231;
constexpr u32 kSoundTurn = 232;

constexpr const char* kTutorialFlag = "JournalTutorialComplete";
constexpr const char* kTutorialLevel = "Forest_Inner";
constexpr const char* kTutorialOpeningPath = "Content/Definitions/Bugs/Pelloquin.xml";

constexpr const char* kResidentsAlwaysScanned[] = {"Content/Definitions/Blorvins/Tolleth.xml",
                                                   "Content/Definitions/Blorvins/Grindle.xml"};
// In the order of the cover's texture layers: openBook() uses the index here as the layer number.
constexpr const char* kBookTextures[] = {"Content/Models/Tools/Journal/Journal_D.dds",
                                         "Content/Models/Tools/Journal/Journal_N.dds",
                                         "Content/Models/Tools/Journal/Journal_S.dds"};
constexpr const char* kBackgroundTexture = "Content/Screens/Journal/Background.dds";
// The book's materials: 0 the cover, 1 the spread, 2 the loose leaf lying over the spread.
constexpr u32 kLeafMaterial = 2;
// The pages' anisotropic filter over their smaller levels: twice keeps the small print of a
// page seen at a slant as sharp as sixteen times over the full picture did.
constexpr irr::u8 kPageAnisotropy = 2;
constexpr const char* kPageShadowTexture = "Content/Screens/Journal/PageShadow.dds";

// The page area on the book's local XZ plane; the fullscreen layout (mode 2) uses a slightly
// different book pose, hence its own bounds.
struct PageBounds
{
    // In the book's local units. zTop is larger than zBottom, so a falling local Z means moving
    // down the page.
    float xMin, xMax, zTop, zBottom;
};
constexpr PageBounds kFullscreenBounds{-1.967491f, 1.9716f, 1.119758f, -1.13424f};
constexpr PageBounds kWindowedBounds{-1.952686f, 1.982204f, 1.101765f, -1.156627f};

// Just the value 2 selects the fullscreen bounds; other modes, and the 0 used when the mode cannot
// be asked, get the windowed ones.
const PageBounds& pageBounds(int fullscreenMode) { return fullscreenMode == 2 ? kFullscreenBounds : kWindowedBounds; }

// find() gives -1 for no match, so a match at position 0 counts as well. The test is
// case-sensitive.
bool contains(const irr::core::stringc& text, const char* part) { return text.find(part) >= 0; }

// Null both for an empty handle and for an object that is not a character.
CharacterObject* characterOf(const SceneObjectHandle& handle) { return dynamic_cast<CharacterObject*>(handle.get()); }

bool actionWentDown(InputActionMap* map, const char* name)
{
    if (!map)
        return false;
    // A name the map does not know gives a negative action, which counts as not pressed.
    const s32 action = map->findAction(name);
    return action >= 0 && map->wasActionPressed(action);
}

// The book's and the holder's clips run in the walking state, whose rate the turn speed sets.
void playClip(CharacterObject* character, const char* name)
{
    if (!character)
        return;
    character->changeState(CS_WALKING);
    character->setStateAnimation(CS_WALKING, name, true);
}

// The journal reads the book's progress from the name of the running clip: "Opened" means at rest,
// "TurnLeft" and "TurnRight" mean a page is on its way.
bool isClip(const CharacterObject* character, const char* name)
{
    return character && std::strcmp(character->getCurrentAnimationName(), name) == 0;
}

// The list item whose name is the path gets the focus; false when none has it.
bool focusItemNamed(GUIScrollList* list, const irr::core::stringc& name)
{
    // Without the test for an empty name the focus would go to the first enabled item that has no
    // name.
    if (!list || name.empty())
        return false;
    for (s32 i = 0; i < list->getItemCount(); ++i) {
        irr::gui::IGUIElement* item = list->getItem(i);
        // A quest's group header row carries its name too, but cannot take the focus.
        if (item && name == item->getName() && item->isEnabled()) {
            list->setFocusedItem(i);
            return true;
        }
    }
    return false;
}

CameraObject* playerCamera(PlayerObject* player)
{
    return player ? dynamic_cast<CameraObject*>(player->getCameraObject()) : nullptr;
}

AttributeAnimator* animateDelayed(irr::scene::ISceneNode* node, float seconds, const char* name, float value,
                                  float delay)
{
    AttributeAnimator* animator = animateAttributeFloat(node, seconds, name, value);
    if (animator)
        animator->setStartDelay(delay);
    return animator;
}

} // namespace

// The first match wins, so the order of the tests is a ranking: key items, tools, bugs, residents.
// "Content/Definitions/Bugs/Pelloquin.xml" gives Pedia. A tools path holding "/Sauce_" passes on
// to the later tests, and a path that matches none gives -1. openingTabForPath() reaches the same
// ranking with its tests in the opposite order, so the two must change together.
int journalTabForDefinitionPath(const irr::core::stringc& path)
{
    if (contains(path, "/KeyItems/"))
        return JournalTab::KeyItems;
    if (contains(path, "/Tools/") && !contains(path, "/Sauce_"))
        return JournalTab::Tools;
    if (contains(path, "/Bugs/"))
        return JournalTab::Pedia;
    if (contains(path, "Blorvins"))
        return JournalTab::Blorvin;
    return -1;
}

// ---- pure steps ---------------------------------------------------------------------------------

int JournalScreen::openingTabForPath(const irr::core::stringc& path, int previousLastTab)
{
    // Each test overrides the one before, so a key item under a tools folder opens on key items.
    int tab = contains(path, "Blorvins") ? JournalTab::Blorvin : -1;
    if (contains(path, "/Bugs/"))
        tab = JournalTab::Pedia;
    if (contains(path, "/Tools/") && !contains(path, "/Sauce_"))
        tab = JournalTab::Tools;
    if (contains(path, "/KeyItems/"))
        tab = JournalTab::KeyItems;
    // A path that names no tab, the empty one included, keeps the earlier tab, which may itself be
    // -1.
    return tab < 0 ? previousLastTab : tab;
}

// One clip covers the whole distance, and a longer distance plays it faster: from tab 2 to 3 gives
// 1.0, from 2 to 4 gives 2.0, from 2 to 5 or further gives 2.5. A distance of 0 still gives 1.0,
// so the rate never drops to nothing.
float JournalScreen::turnSpeedFor(int target, int current)
{
    return std::clamp(static_cast<float>(std::abs(target - current)), 1.0f, 2.5f);
}

// Scales the local point linearly to page pixels. In windowed mode with a width of 1920, X = 0
// gives u = 1.952686 / 3.93489 = 0.49625 and so pixel 952, the fraction being cut off. Nothing is
// clamped: a point beside the page gives a negative value or one past the width or height, and
// isCursorOutside() depends on seeing those large values.
position2di JournalScreen::pageCursorFromLocal(const vector3df& local, int fullscreenMode, int width, int height)
{
    const PageBounds& b = pageBounds(fullscreenMode);
    const float u = (local.X - b.xMin) / (b.xMax - b.xMin);
    const float v = (local.Z - b.zTop) / (b.zBottom - b.zTop);
    return {static_cast<s32>(static_cast<float>(width) * u), static_cast<s32>(static_cast<float>(height) * v)};
}

// X = 1970 is still inside (1970 + 50 = 2020) and 1971 is outside; Y is outside from 1081 on.
bool JournalScreen::isCursorOutside(const position2di& cursor) { return cursor.X + 50 > 2020 || cursor.Y > 1080; }

// ---- construction -------------------------------------------------------------------------------

JournalScreen::JournalScreen(irr::gui::IGUIEnvironment* environment, int journalMode)
    : GUIMenuScreen(nullptr, environment, false, false, 768), mode(journalMode)
{
    loadFonts();

    SaveManager* saves = hudinternal::hudSaves();
    LevelManager* levels = hudinternal::hudLevels();
    const bool userLevel = journalpages::isUserLevel();
    SaveAttributeName tutorialKey(kTutorialFlag);
    // Without a save manager the tutorial starts as not done; outside its own level the test below
    // marks it done all the same.
    tutorialComplete = saves && saves->getIntAttribute(SC_Save, tutorialKey) != 0;
    const bool tutorialLevel = levels && contains(levels->getLevelPath(), kTutorialLevel);
    if (!tutorialComplete && !tutorialLevel) {
        // The tutorial runs only in its level: anywhere else it counts as done from now on.
        if (saves && !userLevel)
            saves->setIntAttribute(SC_Save, tutorialKey, 1);
        // Set for this journal even where nothing is saved, as in a user level, so the tabs below
        // are unlocked there too.
        tutorialComplete = true;
    }
    // In its level an unfinished tutorial starts on its own page (an interview shows no notes),
    // unless the journal was opened on a page of its own (the scope's link to what it scanned).
    if (!tutorialComplete && mode == JournalBrowse && openDefinitionPath.empty())
        openDefinitionPath = kTutorialOpeningPath;
    // A finished tutorial opens the tabs at once. In a running one they start unvisited, and
    // update() refuses to turn pages on the strength of these flags.
    for (int i = 0; i < JournalTab::kTabCount; ++i) {
        tabVisited[i] = tutorialComplete;
        tabTutorialShown[i] = false;
    }

    if (mode == JournalBrowse) {
        lastTab = openingTabForPath(openDefinitionPath, lastTab);
        // On a first opening without a path the tab falls back to Quests while lastTab stays -1.
        // The end of the constructor needs that -1 to know that it should look for the pinned
        // quest.
        const int tab = lastTab >= 0 && lastTab < JournalTab::kTabCount ? lastTab : JournalTab::Quests;
        targetTab = currentTab = tab;
    }

    if (irr::gui::IGUIFont* font = getNamedFont("MenuMedium"))
        setOptionFont(font);
    backgroundTexture = loadTexture(kBackgroundTexture);
    pageShadowTexture = loadTexture(kPageShadowTexture);

    // Repeated at each opening, so these residents count as scanned in older saves too; a user
    // level leaves the save alone.
    if (saves && !userLevel)
        for (const char* resident : kResidentsAlwaysScanned)
            saves->setScanned(resident, true);

    // From here on teardown() acts for this journal; it returns at once for one that is not the
    // instance.
    instance = this;
    setLayoutMode(0);
    setListX(scaled(90));
    setListY(scaled(150));
    setEnabled(true);
    setSubElement(true);
    setName("JournalScreen");
    loadAreaBackgrounds();
    setInGame(true);
    setBackEnabled(false);
    setMenuInputFlag(true);
    setLetsGameRun(true);
    setIntroDuration(mode == JournalInterview ? kInterviewIntro : kBrowseIntro);
    setOutroDuration(kOutro);
    if (ScreenManager* screens = ScreenManager::getInstance())
        if (GUIImage* offscreen = screens->getOffscreenContainer())
            offscreen->setPointerInteractive(true);

    logMessage("Journal Created");

    // The same three steps as rebuildLayout(). They run before the book and the holder are looked
    // up below, so page building cannot count on either of them here.
    createLayout(0);
    buildPages();
    updateAbsolutePosition();

    // Only the journal's own keys, the scroll actions, pause and the menu actions stay usable.
    if (InputActionMap* map = hudinternal::firstActionMap()) {
        map->setGameplayActionsBlocked(false);
        map->blockActionByName("Journal UI", true);
        map->blockActionByName("Journal Left", true);
        map->blockActionByName("Journal Right", true);
        // Noted only when there was a map to change, so that restoreInput() undoes just what was
        // done here.
        inputTaken = true;
    }
    // Saving stays off while the journal is open. A save wanted in the meantime is noted in
    // saveOnClose and made by onOutroComplete().
    if (saves) {
        saves->setSavingEnabled(false);
        savingTaken = true;
    }
    if (SoundManager* sounds = SoundManager::getInstance()) {
        sounds->pauseRegisteredSoundObjects(true);
        voicesTaken = true;
    }

    // Without a local player the handles stay empty, and update() then takes its path without a
    // book.
    if (PlayerObject* owner = hudinternal::localPlayer()) {
        player.set(owner);
        ObjectReference bookRef("40");
        ObjectReference recorderRef("45");
        ObjectReference holderRef("30");
        book.set(owner->resolveReference(bookRef, SOT_CHARACTER));
        tapeRecorder.set(owner->resolveReference(recorderRef, SOT_CHARACTER));
        holderObject.set(owner->resolveReference(holderRef, SOT_CHARACTER));
        if (CharacterObject* holder = getHolder())
            holder->changeState(1);
    }

    // The journal has to let go of the player's objects before the level goes.
    if (levels)
        levels->beforeUnload.addHandler(Callback<>(this, &JournalScreen::onLevelUnload), m_handlerLinks.get());

    // The stage and then the lights are built here; releasePlayerObjects() gives them back in the
    // opposite order.
    buildPreviewStage();
    buildJournalLights();

    if (mode == JournalInterview) {
        // The interview page is set directly, since turning is refused for the whole of an
        // interview.
        targetTab = currentTab = JournalTab::Interview;
    } else if (!openDefinitionPath.empty()) {
        // Stays null on a tab that no path leads to; focusItemNamed() accepts that and does
        // nothing.
        GUIScrollList* list = nullptr;
        switch (currentTab) {
        case JournalTab::Blorvin: list = blorvinList; break;
        case JournalTab::Pedia: list = munchkitList; break;
        case JournalTab::Tools: list = toolList; break;
        case JournalTab::KeyItems: list = keyItemList; break;
        default: break;
        }
        focusItemNamed(list, openDefinitionPath);
        // Emptied whether or not an item was found, otherwise the next journal would open on the
        // same definition again.
        openDefinitionPath = "";
    } else if (lastTab < 0) {
        // The current item gets the focus first and keeps it when no quest is pinned or the pinned
        // one is not in the list.
        if (questList) {
            questList->focusCurrentItem();
            if (saves)
                focusItemNamed(questList, saves->getPinnedQuest());
        }
    } else {
        focusTabList(lastTab);
    }
}

JournalScreen::~JournalScreen()
{
    // Does nothing when onClosed() ran it before, because the instance is no longer this journal
    // then.
    teardown();
    logMessage("Journal Destroyed");
    // Takes the level manager's unload handler off through its link, which stays safe when
    // the level manager went first.
    detach();
    clearObjectPointers();
}

// ---- what other parts ask -----------------------------------------------------------------------

PlayerObject* JournalScreen::getPlayer() const { return dynamic_cast<PlayerObject*>(player.get()); }
// These getters look the object up again at each call and give null once clearObjectPointers() has
// run, so callers must test the result even late in the closing.
CharacterObject* JournalScreen::getBook() const { return characterOf(book); }
CharacterObject* JournalScreen::getHolder() const { return characterOf(holderObject); }
CharacterObject* JournalScreen::getTapeRecorder() const { return characterOf(tapeRecorder); }
bool JournalScreen::isInputActive() const { return getBook() && !isClosing(); }

// Goes straight to the outro, past the rule in close() that the book must rest in "Opened" and
// without the book's closing clip.
void JournalScreen::onBack() { beginClosing(); }

// The map and the interview give null here. Their lists are kept in members of their own, so code
// that walks the tabs with this method has to handle mapList and interviewList separately.
GUIScrollList* JournalScreen::listForTab(int tab) const
{
    switch (tab) {
    case JournalTab::KeyItems: return keyItemList;
    case JournalTab::Blorvin: return blorvinList;
    case JournalTab::Pedia: return munchkitList;
    case JournalTab::Quests: return questList;
    case JournalTab::Inventory: return inventoryList;
    case JournalTab::Tools: return toolList;
    default: return nullptr;
    }
}

void JournalScreen::setPageListVisible(int tab, bool visible)
{
    if (tab == JournalTab::Map) {
        if (mapList)
            mapList->setVisible(visible);
    } else if (tab == JournalTab::Interview) {
        if (interviewList)
            interviewList->setVisible(visible);
    } else if (GUIScrollList* list = listForTab(tab)) {
        list->setVisible(visible);
    }
}

void JournalScreen::hidePageLists()
{
    // Runs to kPageCount and not to kTabCount, so that the interview's list is hidden along with
    // those of the tabs.
    for (int tab = 0; tab < JournalTab::kPageCount; ++tab)
        setPageListVisible(tab, false);
}

// ---- opening ------------------------------------------------------------------------------------

void JournalScreen::activate()
{
    GUIMenuScreen::activate();
    // Drops a close request from before the activation, which would otherwise put the journal away
    // again as soon as the book rests.
    closeRequested = false;
    setInGame(false);
    // bookOpened keeps a second activation from playing the opening again and from storing the
    // already changed field of view as the one to return to.
    if (!bookOpened && getBook() && getHolder())
        openBook();
}

void JournalScreen::openBook()
{
    CharacterObject* bookObject = getBook();
    if (!bookObject)
        return;
    bookOpened = true;
    const bool interview = mode == JournalInterview;
    animateAttributeInt(bookObject, 0.0f, "Visible", 1);
    bookObject->setName("Journal");
    bookObject->setVisible(true);
    // An interview starts in the resting clip. A browse journal plays "Open" first and can neither
    // turn nor normally close until the book has come to "Opened".
    playClip(bookObject, interview ? "Opened" : "Open");

    irr::video::IVideoDriver* driver = Environment ? Environment->getVideoDriver() : nullptr;
    ScreenManager* screens = ScreenManager::getInstance();
    const u32 materials = bookObject->getMaterialCount();
    // The material count is tested here and in the loop below, so a book with fewer than three
    // materials just goes without the missing surfaces.
    if (materials > 0) {
        irr::video::SMaterial& cover = bookObject->getMaterial(0);
        for (u32 layer = 0; layer < 3; ++layer)
            cover.setTexture(layer, driver ? driver->getTexture(kBookTextures[layer]) : nullptr);
        cover.setFlag(irr::video::EMF_LIGHTING, true);
        cover.Shininess = 0.0f;
    }
    // The spread shows what offscreen layer 1 drew; the leaf over it shows layer 2 while a page
    // turns (showLeafPage), layer 1 at rest.
    for (u32 page = 1; page <= 2 && page < materials; ++page) {
        irr::video::SMaterial& surface = bookObject->getMaterial(page);
        surface.setTexture(0, screens ? screens->getOffscreenRenderTarget(1) : nullptr);
        // The page is sampled through its smaller levels (made each time it is drawn): those
        // keep its small print even, and sampling many texels of the full picture at every
        // pixel (anisotropically) would cost more than the rest of the book.
        surface.TextureLayer[0].AnisotropicFilter = kPageAnisotropy;
        surface.setTexture(1, nullptr);
        surface.setTexture(2, nullptr);
        surface.setFlag(irr::video::EMF_LIGHTING, true);
        surface.Shininess = 0.0f;
        // A turning leaf shows its page from either side.
        surface.BackfaceCulling = false;
    }
    if (!interview)
        hudinternal::playUISound(kSoundOpen);

    if (PlayerObject* owner = getPlayer()) {
        owner->hideTempObjectForJournal();
        owner->setArmsAnimation(CS_WALKING, interview ? "InterviewUp" : "JournalOpen");
    }
    if (interview) {
        if (CharacterObject* recorder = getTapeRecorder())
            recorder->setVisible(true);
        // Record is pressed on the first opening of an interview only.
        if (!interviewInProgress) {
            recordPending = true;
            interviewInProgress = true;
        }
    }

    if (CameraObject* camera = playerCamera(getPlayer())) {
        // Kept so that beginClosing() can bring the camera back to the same view.
        cameraFov = camera->getFov();
        // At least 1 for each, so that the aspect ratio never divides by zero.
        const float w = static_cast<float>(std::max(1, runState().screenWidth));
        const float h = static_cast<float>(std::max(1, runState().screenHeight));
        const float fov = journalFieldOfView(w / h);
        // Both animators wait 0.25 seconds. The default view is then switched off almost at once,
        // so that the FOV value can move over the next quarter second; beginClosing() switches it
        // back on after the way back.
        animateDelayed(camera, 0.001f, "UseDefaultFOV", 0.0f, 0.25f);
        animateDelayed(camera, 0.25f, "FOV", fov, 0.25f);
    }
}

// Narrow screens get a wider view, so the book fits across. 5:4 (1.25) and below give 70 degrees,
// 4:3 gives 70 - 10 * 0.0833 / 0.5278 = 68.4, and 16:9 and wider give 60.
float JournalScreen::journalFieldOfView(float aspect)
{
    return 70.0f - 10.0f * std::clamp((aspect - 1.25f) / 0.5278f, 0.0f, 1.0f);
}

void JournalScreen::onIntroFinished()
{
    GUIMenuScreen::onIntroFinished();
    setInGame(true);
    if (mode != JournalInterview)
        return;
    const bool listed = interviewList && interviewList->getItemCount() > 0;
    if ((openQuestionCount <= 0 && !listed) || !getBook()) {
        // An interview with nothing to ask, or without a book to ask it from, would hold the
        // player forever: it closes again. Questions heard before are listed and can be asked.
        logFormat(listed ? "Warning: interview journal has no book to show its questions; it closes."
                         : "Warning: interview journal has no question to ask; it closes.");
        // Just noted here: update(), or updateWithoutBook() when there is no book, does the
        // closing once the screen counts as shown.
        closeAfterIntro = true;
        return;
    }
    ScreenManager* screens = ScreenManager::getInstance();
    InputActionMap* map = hudinternal::firstActionMap();
    MouseDevice* mouse = hudinternal::firstMouse();
    irr::gui::IGUIElement* focused = getFocusedElement();
    // Moving the mouse cursor makes sense only while keyboard and mouse are in use and an answer
    // has the focus; otherwise it stays where it is.
    if (!screens || !screens->getOffscreenRenderTarget(3) || !focused || !map || !map->isUsingKeyboardMouse() || !mouse)
        return;
    recti window;
    const irr::core::dimension2di pageSize(kOffscreenWidth, kOffscreenHeight);
    const irr::core::dimension2di windowSize(runState().screenWidth, runState().screenHeight);
    // The focused element lies in page coordinates, while the mouse needs window coordinates.
    mapPageRect(focused->getAbsolutePosition(), window, pageSize, windowSize, 1.0f);
    // Places the cursor 20 pixels inside the right edge at mid height: a rectangle ending at x =
    // 900 and spanning y 300 to 340 gives (880, 320).
    mouse->setCursorPosition(position2di(window.LowerRightCorner.X - 20, window.getCenter().Y));
}

// ---- the tick -----------------------------------------------------------------------------------

void JournalScreen::finishTurnIfSettled(CharacterObject* bookObject)
{
    // Runs from update() and from preparePicture(); a repeated call changes nothing, since
    // pendingTab is -1 after the first. For a turn from tab 2 to 5, currentTab stays 2 and
    // pendingTab is 5 while the clip runs; when neither turn clip is playing any more, currentTab
    // becomes 5.
    turningLeft = isClip(bookObject, "TurnLeft");
    turningRight = isClip(bookObject, "TurnRight");
    if (!turningLeft && !turningRight && pendingTab >= 0) {
        currentTab = pendingTab;
        pendingTab = -1;
    }
}

void JournalScreen::showLeafPage(CharacterObject* bookObject)
{
    ScreenManager* screens = ScreenManager::getInstance();
    if (!screens || bookObject->getMaterialCount() <= kLeafMaterial)
        return;
    // Layer 2 is drawn after layer 1 in the same pass only while a page turns; the book shows
    // what this pass drew from the next frame on.
    bookObject->getMaterial(kLeafMaterial).setTexture(0, screens->getOffscreenRenderTarget(isTurningPage() ? 2 : 1));
}

void JournalScreen::update()
{
    CharacterObject* bookObject = getBook();
    if (!bookObject) {
        updateWithoutBook();
        return;
    }
    GUIMenuScreen::update();
    // The end of the outro clears the object handles and closes the screen, so nothing below may
    // run in that tick.
    if (finishOutroIfEnded())
        return;
    // A turn also ends here, so that it ends while no page draws (a skipped or windowless
    // render): otherwise the book would wait for a draw that never comes.
    finishTurnIfSettled(bookObject);
    // forceClose lets close() through even when the book is not in its "Opened" clip. It is
    // cleared right after the call, so that later calls follow the usual rule again.
    if (closeAfterIntro && isShown()) {
        closeAfterIntro = false;
        forceClose = true;
        close();
        forceClose = false;
    }

    if (CharacterObject* recorder = getTapeRecorder())
        if (auto* voice = dynamic_cast<SoundObject*>(recorder->getVoiceSound()))
            voice->setParameter("IsPlayback", 1.0f);

    ScreenManager* screens = ScreenManager::getInstance();
    InputActionMap* map = hudinternal::firstActionMap();
    // The journal is not the active screen itself: an active screen is one lying over it, such as
    // a tutorial note, and it holds back the journal's input.
    const bool active = !screens || !screens->getActiveScreen();
    // A current tab outside the tab range is not held back by the visited flags; the interview
    // page is refused separately just below.
    bool allowed = currentTab < 0 || currentTab >= JournalTab::kTabCount || tabVisited[currentTab];
    if (mode == JournalInterview)
        allowed = false;

    bool turningAccepted = false;
    if (active) {
        if (isShown()) {
            updateTutorial();
            if (currentTab == JournalTab::Pedia)
                updatePediaInput();
            else if (currentTab == JournalTab::Map)
                updateMapButtonColours();
        }
        updateRecording();

        const bool targetVisited = targetTab >= 0 && targetTab < JournalTab::kTabCount && tabVisited[targetTab];
        const bool currentVisited = currentTab >= 0 && currentTab < JournalTab::kTabCount && tabVisited[currentTab];
        // During the tutorial both the shown and the wanted tab must have been visited. From a
        // visited tab 3 one step to an unvisited 4 is accepted, but the next step is refused until
        // the flag of tab 4 is set. The same result governs the arrow actions and the clicks on
        // the tab labels.
        turningAccepted = (tutorialComplete || (targetVisited && currentVisited)) && allowed;
        const s32 leftAction = map ? map->findAction("Journal Left") : -1;
        const s32 rightAction = map ? map->findAction("Journal Right") : -1;
        const bool right = rightAction >= 0 && scrollInput(1, rightAction, kTurnInterval);
        const bool left = leftAction >= 0 && scrollInput(0, leftAction, kTurnInterval);
        if (turningAccepted)
            stepTargetTab(right, left);
        updateTabLabels(turningAccepted);
    }

    // Taken after the input above, so a turn that starts in this tick already runs at the new
    // speed.
    turnSpeedApplied = turnSpeed;

    CharacterObject* holder = getHolder();
    PlayerObject* owner = getPlayer();
    bool startedTurn = false;
    // A turn starts only from rest. Steps made while a page is turning move just targetTab, and
    // the next turn goes straight to wherever that has got to.
    if (pendingTab == -1 && isClip(bookObject, "Opened")) {
        const char* armsClip = nullptr;
        const char* bookClip = nullptr;
        // The direction comes from comparing the tab numbers and not from the key pressed. A step
        // right from the last tab wraps to 0, which is lower, so the book turns left.
        if (currentTab < targetTab && currentTab < JournalTab::kTabCount - 1) {
            armsClip = "JournalPageRight";
            bookClip = "TurnRight";
        } else if (targetTab < currentTab && currentTab > 0) {
            armsClip = "JournalPageLeft";
            bookClip = "TurnLeft";
        }
        if (bookClip) {
            if (owner)
                owner->setArmsAnimation(CS_WALKING, armsClip);
            playClip(bookObject, bookClip);
            setTurnRate(turnSpeedApplied);
            hudinternal::playUISound(kSoundTurn);
            // currentTab keeps the old page until finishTurnIfSettled() sees the clip end, so both
            // pages are known during the turn.
            pendingTab = targetTab;
            startedTurn = true;
        }
    }
    // Set again while the journal is shown, so that further steps during a turn speed up the clip
    // that is already running.
    if (isShown())
        setTurnRate(turnSpeedApplied);
    // The focus goes to the page being turned to, before currentTab has changed.
    if (startedTurn)
        focusTabList(pendingTab);

    updateStageLight();
    updateBookLighting();

    const bool worldRuns = runState().runtimeActive && !hudinternal::isGameBlocked();
    // When this is skipped, cursorOutside keeps its value from the last tick that mapped the
    // cursor.
    if (active && isShown() && holder && worldRuns)
        mapCursorToPage(bookObject);
    updatePageCorners(bookObject);

    // The journal's key and "Menu Back" put a browsing journal away at any time, a tutorial note
    // over it included (the notes go with it; the next journal shows them again). A click
    // outside the book closes it only while nothing lies over it.
    if (mode == JournalBrowse) {
        GUIScreen* over = screens ? screens->getActiveScreen() : nullptr;
        const bool noteOver =
            over && std::find(tutorialNotes.begin(), tutorialNotes.end(), over) != tutorialNotes.end();
        MouseDevice* mouse = hudinternal::firstMouse();
        const bool clickOutside = active && mouse && mouse->wasLeftButtonPressed() && cursorOutside;
        // A press that counts as both back and pause is left to pause and does not close the
        // journal.
        const bool back = map && map->wasMenuBackPressed() && !map->wasPausePressed();
        const bool keys = actionWentDown(map, "Journal UI") || back;
        // close() may refuse while a page is turning. A key press or click is then lost, but
        // closeRequested stays set and is tried again in the next tick.
        if ((active || noteOver) && (keys || closeRequested || clickOutside)) {
            close();
            // The notes go only when closing has really begun; after a refusal the tutorial
            // carries on.
            if (isClosing()) {
                dropTutorialNotes();
                return;
            }
        }
    }
    if (!active)
        return;
    // Quest and inventory input waits for a turn to end, so that it cannot act on a page that is
    // on its way out.
    if (pendingTab == -1 && isShown()) {
        if (currentTab == JournalTab::Quests)
            updateQuestInput();
        else if (currentTab == JournalTab::Inventory)
            updateInventoryInput();
    }
}

// Without a book no page of the journal runs; its transition, a browse journal's close request
// and an empty interview's close after the intro still do, so that a journal opened where the
// player holds no book goes away again and gives the input back.
void JournalScreen::updateWithoutBook()
{
    GUIMenuScreen::update();
    if (finishOutroIfEnded() || isClosing())
        return;
    // An interview ignores close requests and goes away here only through closeAfterIntro.
    const bool requested = closeRequested && mode == JournalBrowse;
    if (requested || (closeAfterIntro && isShown())) {
        closeRequested = false;
        closeAfterIntro = false;
        // Called directly, because close() does nothing without a book.
        beginClosing();
    }
}

bool JournalScreen::finishOutroIfEnded()
{
    // The base's end of outro asks close(), which a closing journal ignores; the journal's own
    // end runs here once.
    if (getTransitionState() != Closed || outroCompleted)
        return false;
    // Set before the call, so the end of the outro cannot run a second time; onLevelUnload() sets
    // the same flag when it ends the journal early.
    outroCompleted = true;
    onOutroComplete();
    return true;
}

void JournalScreen::stepTargetTab(bool right, bool left)
{
    if (!right && !left)
        return;
    bool wrapped = false;
    if (right) {
        // Right wins when both directions come in the same tick. Past either end the target wraps
        // round to the other one.
        if (targetTab < JournalTab::kTabCount - 1) {
            ++targetTab;
        } else {
            targetTab = 0;
            wrapped = true;
        }
    } else {
        if (targetTab > 0) {
            --targetTab;
        } else {
            targetTab = JournalTab::kTabCount - 1;
            wrapped = true;
        }
    }
    // A wrap plays at normal speed; by its distance it would count as a long jump. Otherwise quick
    // steps add up: from tab 2, two steps right before the turn starts give a target of 4 and a
    // speed of 2.0.
    turnSpeed = wrapped ? 1.0f : turnSpeedFor(targetTab, currentTab);
}

void JournalScreen::updateTabLabels(bool turningAccepted)
{
    const position2di cursor = getCursorPosition(false);
    MouseDevice* mouse = hudinternal::firstMouse();
    InputManager* input = InputManager::getInstance();
    TouchDevice* touch = input ? input->getTouch() : nullptr;
    const bool clicked = (mouse && mouse->wasLeftButtonPressed())
                         || (touch && touch->getActiveTouch() && touch->getActiveTouch()->state == 2);
    // Where labels overlap, the first one under the cursor takes the hover and the click alone.
    bool hoveredOne = false;
    for (int tab = 0; tab < JournalTab::kTabCount; ++tab) {
        GUIFreeTypeText* label = tabLabels[tab];
        if (!label)
            continue;
        const bool hovered =
            turningAccepted && !hoveredOne && tab != targetTab && label->getAbsolutePosition().isPointInside(cursor);
        hoveredOne = hoveredOne || hovered;
        label->setColor(irr::video::SColor(hovered ? 0xffffff00 : 0xffffffff));
        if (GUIImage* icon = headerIcons[tab]) {
            const s32 offset = hovered ? scaled(4) : 0;
            icon->setShadowOffset(offset, offset);
            icon->setShadowColor(irr::video::SColor(tabBandColours[tab]));
        }
        // During a turn the page being left is still currentTab, so a click on its label does not
        // call the turn back.
        if (hovered && clicked && tab != currentTab) {
            targetTab = tab;
            // A click turns at normal speed however far away the tab is.
            turnSpeed = 1.0f;
        }
    }
}

void JournalScreen::setTurnRate(float speed)
{
    // Speed 1.0 gives 30 frames per second and 2.5 gives 75. The book and the arms get the same
    // rate, so that the hands stay with the page.
    const float rate = kTurnFrameRate * speed;
    if (CharacterObject* bookObject = getBook())
        bookObject->setWalkSpeed(rate);
    if (PlayerObject* owner = getPlayer())
        if (auto* arms = dynamic_cast<CharacterObject*>(owner->getArmsRig()))
            arms->setWalkSpeed(rate);
}

void JournalScreen::mapCursorToPage(CharacterObject* bookObject)
{
    irr::scene::ISceneManager* smgr = bookObject->getSceneManager();
    irr::scene::ISceneCollisionManager* collision = smgr ? smgr->getSceneCollisionManager() : nullptr;
    irr::scene::ICameraSceneNode* camera = smgr ? smgr->getActiveCamera() : nullptr;
    MouseDevice* mouse = hudinternal::firstMouse();
    ScreenManager* screens = ScreenManager::getInstance();
    if (!collision || !camera || !mouse || !screens)
        return;
    const irr::core::matrix4& transform = bookObject->getAbsoluteTransformation();
    vector3df axisX(1.0f, 0.0f, 0.0f);
    vector3df axisZ(0.0f, 0.0f, 1.0f);
    transform.rotateVect(axisX);
    transform.rotateVect(axisZ);
    // The page lies in the book's local XZ plane, so the cross product of its two axes, turned
    // into the world, is the plane's normal.
    const vector3df normal = axisX.crossProduct(axisZ);
    const irr::core::plane3df plane(transform.getTranslation(), normal);
    const irr::core::line3df ray = collision->getRayFromScreenCoordinates(mouse->getPosition(), camera);
    vector3df hit;
    // When the ray runs alongside the page there is no hit, and the last cursor and cursorOutside
    // stay as they were.
    if (!plane.getIntersectionWithLine(ray.start, ray.getVector(), hit))
        return;
    irr::core::matrix4 inverse;
    if (!transform.getInverse(inverse))
        return;
    // Brings the hit from world space back into the book's own space, where the page bounds are
    // given.
    inverse.transformVect(hit);
    const int fullscreen = hudServices().getFullscreenMode ? hudServices().getFullscreenMode() : 0;
    const position2di cursor = pageCursorFromLocal(hit, fullscreen, getReferenceWidth(), getReferenceHeight());
    screens->setOffscreenCursor(cursor);
    // Read by the click test later in the same update(), so the mapping has to come before it.
    cursorOutside = isCursorOutside(cursor);
}

void JournalScreen::updatePageCorners(CharacterObject* bookObject)
{
    irr::scene::ISceneManager* smgr = bookObject->getSceneManager();
    irr::scene::ISceneCollisionManager* collision = smgr ? smgr->getSceneCollisionManager() : nullptr;
    irr::scene::ICameraSceneNode* camera = smgr ? smgr->getActiveCamera() : nullptr;
    if (!collision || !camera)
        return;
    const int fullscreen = hudServices().getFullscreenMode ? hudServices().getFullscreenMode() : 0;
    const PageBounds& b = pageBounds(fullscreen);
    const irr::core::matrix4& transform = bookObject->getAbsoluteTransformation();
    // The opposite way to mapCursorToPage(): two page corners go from the book's space through the
    // world to the screen.
    vector3df topLeft(b.xMin, 0.0f, b.zTop);
    vector3df bottomRight(b.xMax, 0.0f, b.zBottom);
    transform.transformVect(topLeft);
    transform.transformVect(bottomRight);
    pageTopLeftOnScreen = collision->getScreenCoordinatesFrom3DPosition(topLeft, camera);
    pageBottomRightOnScreen = collision->getScreenCoordinatesFrom3DPosition(bottomRight, camera);
}

// ---- drawing ------------------------------------------------------------------------------------

void JournalScreen::OnPostRender(u32 timeMs)
{
    if (!Parent || !Parent->isSubElement())
        return;
    // Leaves just the current page's list visible for the base class call below; preparePicture()
    // chooses the visible lists anew for its own layer.
    hidePageLists();
    setPageListVisible(currentTab, true);
    GUIMenuScreen::OnPostRender(timeMs);
    if (!isClosing())
        placeTabMarker();
    if (getHolder() && getBook() && runState().runtimeActive && !hudinternal::isGameBlocked() && isShown())
        updatePreviewVisibility();
}

void JournalScreen::drawWindowLayer()
{
    if (!tabContainer)
        return;
    // Shown for this one draw, which draw() asks for on layer 0, and hidden again straight away.
    tabContainer->setVisible(true);
    tabContainer->draw();
    tabContainer->setVisible(false);
}

void JournalScreen::preparePicture()
{
    ScreenManager* screens = ScreenManager::getInstance();
    const int layer = screens ? screens->getCurrentLayer() : 0;
    CharacterObject* bookObject = getBook();
    if (layer == 0 || !Parent || !Parent->isSubElement() || !bookObject)
        return;
    // Tells draw() that this layer is ready, so that it does not prepare the page a second time.
    preparedLayer = layer;
    // Holders and lists are all hidden first, and then those of the pages shown in this layer come
    // back; without that, the page of an earlier layer would show here too.
    for (GUIImage* holder : pageHolders)
        if (holder)
            holder->setVisible(false);
    for (GUIImage* arrow : headerArrows)
        if (arrow) {
            arrow->updateAnimators();
            arrow->updateAbsolutePosition();
        }
    if (m_optionList)
        m_optionList->setVisible(false);
    hidePageLists();

    finishTurnIfSettled(bookObject);
    // Done with the first page layer, so the leaf's texture is set before layer 2 is drawn.
    if (layer == 1)
        showLeafPage(bookObject);
    for (int tab = 0; tab < JournalTab::kPageCount; ++tab) {
        if (!isPreviewTabShown(tab))
            continue;
        if (pageHolders[tab])
            pageHolders[tab]->setVisible(true);
        setPageListVisible(tab, true);
    }
}

void JournalScreen::addPictureState(PictureSignature& signature) const
{
    GUIMenuScreen::addPictureState(signature);
    // A turn shows both pages by the book's clip: those pages are drawn every frame. The
    // photograph on the creature page is taken again with each drawing of it.
    if (!isShown() || isTurningPage() || pendingTab >= 0)
        signature.changeAlways();
    if (isPreviewTabShown(JournalTab::Pedia))
        addPreviewState(signature);
    // What draw() paints itself has to be part of the signature, or a change of tab or texture
    // would not show up as a changed picture.
    signature.add(currentTab);
    signature.add(backgroundTexture);
    signature.add(pageShadowTexture);
}

void JournalScreen::draw()
{
    ScreenManager* screens = ScreenManager::getInstance();
    const int layer = screens ? screens->getCurrentLayer() : 0;
    // Layer 0 is the window itself and gets just the tab container; the other layers hold the
    // book's pages.
    if (layer == 0) {
        drawWindowLayer();
        return;
    }
    CharacterObject* bookObject = getBook();
    if (!Parent || !Parent->isSubElement() || !bookObject)
        return;
    // Covers a draw that was not preceded by preparePicture() for this layer.
    if (preparedLayer != layer)
        preparePicture();
    // Cleared so that the next drawing of the same layer is prepared afresh.
    preparedLayer = 0;

    irr::video::IVideoDriver* driver = Environment ? Environment->getVideoDriver() : nullptr;
    bool pediaHere = false;
    for (int tab = 0; tab < JournalTab::kPageCount; ++tab) {
        if (!isPreviewTabShown(tab))
            continue;
        if (backgroundTexture && driver)
            GUIScreen::drawTexture(backgroundTexture, recti(0, 0, kOffscreenWidth, kOffscreenHeight),
                                   irr::video::SColor(0xffdcd7d2));
        pediaHere = pediaHere || tab == JournalTab::Pedia;
    }
    // Comes after the backgrounds, which would cover the preview, and before the page's elements,
    // which have to lie over it.
    if (pediaHere)
        renderPediaPreview();
    GUIScreen::draw();
    // Drawn last, so that the shadow falls over text and pictures as well. The strip is 430 pixels
    // wide, from x = 753 to 1183.
    if ((layer == 1 || layer == 2) && pageShadowTexture)
        GUIScreen::drawTexture(pageShadowTexture, recti(753, 0, 1183, kOffscreenHeight),
                               irr::video::SColor(0xffffffff));

    if (m_optionList)
        m_optionList->setVisible(false);
    hidePageLists();
}

// ---- closing ------------------------------------------------------------------------------------

void JournalScreen::close()
{
    CharacterObject* bookObject = getBook();
    if (isClosing() || !bookObject)
        return;
    const bool videoModeChange = hudinternal::ask(hudServices().isVideoModeChangePending);
    // A book that is still opening or turning refuses to close, so its clip is not cut short. A
    // pending video mode change or forceClose overrides that.
    if (!isClip(bookObject, "Opened") && !videoModeChange && !forceClose)
        return;
    const bool interview = mode == JournalInterview;
    // Comes before the arms and book clips below, and gives the input back while they are still
    // playing.
    beginClosing();
    animateAttributeInt(bookObject, kOutro, "Visible", 0);
    if (PlayerObject* owner = getPlayer()) {
        animateAttributeInt(owner, 1.0f, "IsJournalOpen", 0);
        owner->setArmsState(0);
        owner->setArmsAnimation(CS_WALKING, interview ? "InterviewDown" : "JournalClose");
    }
    if (!interview)
        playClip(bookObject, "Close");
}

void JournalScreen::restoreInput()
{
    if (!inputTaken)
        return;
    // The flag falls first, so whichever of beginClosing(), onLevelUnload() and teardown() comes
    // first does the work and the others find nothing to do.
    inputTaken = false;
    if (InputActionMap* map = hudinternal::firstActionMap()) {
        map->blockActionByName("Journal UI", false);
        map->blockActionByName("Journal Left", false);
        map->blockActionByName("Journal Right", false);
        map->setGameplayActionsBlocked(true);
    }
}

void JournalScreen::restoreSavingAndVoices()
{
    // Two separate flags, because either manager may have been missing when the journal opened.
    if (savingTaken) {
        savingTaken = false;
        if (SaveManager* saves = hudinternal::hudSaves())
            saves->setSavingEnabled(true);
    }
    if (voicesTaken) {
        voicesTaken = false;
        if (SoundManager* sounds = SoundManager::getInstance())
            sounds->pauseRegisteredSoundObjects(false);
    }
}

void JournalScreen::beginClosing()
{
    if (isClosing())
        return;
    setInGame(false);
    // Input comes back as the outro begins, while saving and the voices wait for its end in
    // onOutroComplete().
    restoreInput();
    if (mode == JournalBrowse)
        hudinternal::playUISound(kSoundClose);
    GUIMenuScreen::setInteractive(false);
    for (int tab = 0; tab < JournalTab::kPageCount; ++tab) {
        if (GUIScrollList* list = listForTab(tab))
            list->setItemsEnabled(false);
    }
    // listForTab() does not know the map and the interview, so the loop above has left these two
    // out.
    if (mapList)
        mapList->setRowsEnabled(false);
    if (interviewList)
        interviewList->setItemsEnabled(false);
    startOutro(m_outroDuration);
    if (CameraObject* camera = playerCamera(getPlayer())) {
        // If openBook() never stored a view, the camera's present value is used, and the animation
        // then changes nothing.
        const float fov = cameraFov > 0.0f ? cameraFov : camera->getFov();
        animateAttributeFloat(camera, 0.25f, "FOV", fov);
        animateDelayed(camera, 0.001f, "UseDefaultFOV", 1.0f, 0.25f);
    }
}

void JournalScreen::onOutroComplete()
{
    logMessage("Journal Outro Complete");
    // Must come before clearObjectPointers(), since the getters it uses find nothing once the
    // handles are empty.
    releasePlayerObjects();
    clearObjectPointers();
    // Must come before the save below, which is made with saving switched on again.
    restoreSavingAndVoices();
    if (saveOnClose) {
        saveOnClose = false;
        SaveManager* saves = hudinternal::hudSaves();
        if (saves && !journalpages::isUserLevel())
            saves->save();
    }
    // Calls the base class directly, because the journal's own close() ignores a journal that is
    // closing.
    GUIMenuScreen::close();
}

void JournalScreen::releasePlayerObjects()
{
    // Tells teardown() that the player's objects are back already.
    playerObjectsReleased = true;
    // After a level unload the mode is browse by now, so an interview is not handed back then.
    if (mode == JournalInterview)
        handBackInterview();
    if (PlayerObject* owner = getPlayer())
        owner->showTempObjectAfterJournal();
    if (CharacterObject* holder = getHolder()) {
        holder->setStateAnimation(CS_WALKING, "WalkingDefault", false);
        holder->changeState(0);
    }
    // A journal put away without its closing clip (the back command, an unload) leaves no book
    // in the player's hands; after a closing clip the book has faded out by now anyway.
    if (CharacterObject* bookObject = getBook())
        bookObject->setVisible(false);
    if (CharacterObject* recorder = getTapeRecorder()) {
        recorder->setVisible(false);
        recorder->setName("TapeRecorder");
    }
    releaseJournalLights();
    releasePreviewStage();
}

void JournalScreen::clearObjectPointers()
{
    player.reset();
    holderObject.reset();
    book.reset();
    tapeRecorder.reset();
}

void JournalScreen::onClosed()
{
    // Runs before the base class and while the mode still says what kind of journal this was.
    teardown();
    GUIMenuScreen::onClosed();
}

void JournalScreen::teardown()
{
    if (instance != this)
        return;
    // A journal that goes without its outro (a level unload, a GUI reset) gives back what it
    // took all the same.
    restoreInput();
    restoreSavingAndVoices();
    dropTutorialNotes();
    // The player, the book's lights and the preview stage come back too, unless the outro or a
    // level unload released them already.
    if (!playerObjectsReleased) {
        releasePlayerObjects();
        clearObjectPointers();
    }
    // An interview whose level went away is in browse mode by now, on a page no turn reaches.
    if (mode == JournalBrowse && currentTab >= 0 && currentTab < JournalTab::kTabCount)
        lastTab = currentTab;
    // Changed only now: releasePlayerObjects() needs the interview mode to hand the interview
    // back, and the test above needs it to leave lastTab alone.
    mode = JournalBrowse;
    if (ScreenManager* screens = ScreenManager::getInstance())
        if (GUIImage* offscreen = screens->getOffscreenContainer())
            offscreen->setPointerInteractive(false);
    instance = nullptr;
}

void JournalScreen::onLevelUnload()
{
    // Cleared so that the next interview counts as a first opening again and presses record.
    interviewInProgress = false;
    mode = JournalBrowse;
    // When quitting, just the player's objects are let go; input, saving and voices are left to
    // teardown().
    if (hudinternal::ask(hudServices().isQuitting)) {
        releasePlayerObjects();
        clearObjectPointers();
        return;
    }
    // The outro has ended already and has released everything this handler would release.
    if (outroCompleted)
        return;
    outroCompleted = true;
    // beginClosing(), which normally gives the input back, may not have run here, and
    // onOutroComplete() does not do it.
    restoreInput();
    onOutroComplete();
}

void JournalScreen::rebuildLayout()
{
    createLayout(0);
    buildPages();
    updateAbsolutePosition();
}

void JournalScreen::refreshInputGlyphs()
{
    InputActionMap* map = hudinternal::firstActionMap();
    if (!map)
        return;
    const std::pair<GUIImage*, const char*> glyphs[] = {{leftGlyph, "Journal Left"}, {rightGlyph, "Journal Right"}};
    for (const auto& [glyph, name] : glyphs) {
        const s32 action = map->findAction(name);
        // An unknown action or one without an icon leaves the glyph with the texture it had.
        const char* icon = action >= 0 ? map->getActionButtonIcon(action) : nullptr;
        if (glyph && icon && *icon)
            glyph->setTexturePath(icon);
    }
}
