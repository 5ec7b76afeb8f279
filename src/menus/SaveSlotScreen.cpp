/*
 * Runs the four-slot screen that loads a save or starts a new game, and copies saves to and from
 * the platform's stored saves. A chosen slot is selected in the save manager and written into the
 * close action as text; when the outro ends, close() reads it back and queues the level. Transfers
 * run as worker jobs on a shared request object: the worker fills it and then sets its result,
 * while update() polls that result behind a waiting popup and opens the chooser or a notice.
 * Choices that need a dialog are parked in members until the answer arrives.
 */
#include "menus/SaveSlotScreen.h"

#include "core/DeviceAccess.h"
#include "core/RunState.h"
#include "core/attributes/AttributeSet.h"
#include "core/jobs/WorkerJob.h"
#include "core/jobs/WorkerPool.h"
#include "core/language/LanguageManager.h"
#include "core/log/Log.h"
#include "core/platform/Platform.h"
#include "core/util/FileUtils.h"
#include "gui/DialogBox.h"
#include "gui/GUIButton.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/InventoryDialogBox.h"
#include "gui/ScreenManager.h"
#include "input/EventKeyCode.h"
#include "levels/LevelList.h"
#include "levels/LevelManager.h"
#include "levels/LoadingScreen.h"
#include "levels/LoadingTransition.h"
#include "levels/SaveFile.h"
#include "levels/SaveManager.h"
#include "menus/MenuDialogs.h"
#include "menus/MenuScreens.h"

#include <IGUIButton.h>
#include <IGUIEnvironment.h>
#include <ITimer.h>
#include <IrrlichtDevice.h>

#include <string>
#include <utility>
#include <vector>

using namespace irr;
using irr::video::SColor;

namespace {

// The screen constructed last; its destructor clears it.
SaveSlotScreen* g_instance = nullptr;

constexpr s32 kTitleLoad = 1001;
constexpr s32 kTitleNewGame = 1002;
constexpr s32 kOverwriteQuestion = 1003;
constexpr s32 kExportText = 161;
constexpr s32 kImportText = 162;
constexpr s32 kConfirmWord = 106;
constexpr s32 kBackWord = 105;
// The same string id as the note on an empty slot's card.
constexpr s32 kEmptyStoredSlot = 426;
constexpr s32 kOverwriteStoredQuestion = 1050;
constexpr s32 kStoredSaveWritten = 1051;
constexpr s32 kTransferFailed = 1052;
constexpr s32 kReadTimedOut = 1054;

const char* const kWhiteTexture = "Content/Models/Editor/White.dds";
const char* const kLoadingAnimation = "Content/Screens/HUD/LoadingAnimation.xml";

// Without a language manager the text is empty, so callers can use the result unchecked.
core::stringw literal(s32 id)
{
    LanguageManager* language = LanguageManager::getInstance();
    return language ? language->getStringLiteral(id) : core::stringw();
}

LevelManager* levelManager() { return menuServices().levels; }

// Null when there is no level manager as well as when that has no save manager; callers test only
// this one result.
SaveManager* saveManager()
{
    LevelManager* levels = levelManager();
    return levels ? levels->getSaveManager() : nullptr;
}

// Without a save manager the summary comes back just as it was constructed.
SaveSlotSummary slotSummary(int slot)
{
    SaveSlotSummary summary;
    if (SaveManager* saves = saveManager())
        saves->getSlotSummary(slot, summary);
    return summary;
}

// Runs the job on worker queue 3, or here and now without a pool.
void postTransferJob(std::function<void()> work)
{
    // Without a pool the work is finished before this returns. The caller notices no difference,
    // since update() reads the result only after the popup's minimum time.
    WorkerPool* pool = WorkerPool::getInstance();
    if (!pool) {
        work();
        return;
    }
    auto* job = new WorkerJob();
    // The job owns the closure, and with it the shared request the closure captured, so the
    // request outlives the screen's interest in it.
    job->work = [work = std::move(work)](WorkerJob*) { work(); };
    pool->post(job, JobQueueId::SaveSlots);
}

} // namespace

SaveSlotScreen::SaveSlotScreen(int mode, GUIScreen* parentScreen, irr::gui::IGUIEnvironment* environment, bool instant)
    : GUIScreen(environment, environment ? environment->getRootGUIElement() : nullptr, parentScreen, kElementId,
                {0, 0, 100, 100}),
      m_mode(mode)
{
    g_instance = this;
    setMenuInputFlag(true);
    setLetsGameRun(true);
    Platform* platform = Platform::getInstance();
    // Must be known before the action button is created and before updateTogglePrompt runs, as
    // both depend on it.
    m_hasStoredSaves = platform && platform->hasStoredSaves();
    // Has to come before startIntro, which is handed the duration.
    if (instant)
        setIntroDuration(0.0f);
    startIntro(m_introDuration);
    buildLayout();
    createBackButton();
    // Only the load mode offers transfers. The button is created without text; selectStartingFocus
    // below fills it through updateTogglePrompt, so it has to exist by then.
    if (m_mode == Load && m_hasStoredSaves)
        createActionButton(L"");
    selectStartingFocus();
    // Fades the whole tree with the transition: a value of 0.5 becomes alpha 127, the fraction
    // being cut off.
    onPreDrawCallback = [](GUIScreen* screen) {
        screen->setTreeAlpha(static_cast<s32>(screen->getTransitionAlpha() * 255.0f));
    };
}

SaveSlotScreen::~SaveSlotScreen()
{
    // A newer screen may have registered itself before this one is destroyed; its pointer must
    // survive.
    if (g_instance == this)
        g_instance = nullptr;
}

SaveSlotScreen* SaveSlotScreen::getInstance() { return g_instance; }

GUIScreen* SaveSlotScreen::getDownloadPopup() const { return m_downloadPopup.get(); }
GUIScreen* SaveSlotScreen::getUploadPopup() const { return m_uploadPopup.get(); }

// ---- layout ----

void SaveSlotScreen::buildLayout()
{
    if (!Environment)
        return;
    const core::stringw title = literal(m_mode == Load ? kTitleLoad : kTitleNewGame);
    m_title = new GUIFreeTypeText(title.c_str(), false, Environment, this, -1, makeRect(0, 0, 600, 45));
    m_title->drop();
    m_title->setTextAlignment(gui::EGUIA_CENTER, gui::EGUIA_LOWERRIGHT);
    m_title->setColor(SColor(255, 255, 255, 255));
    m_title->setLineSpacing(1.0f);
    m_title->setOutlineThickness(scaled(3));
    m_title->setOutlineColour(SColor(255, 98, 167, 207));
    m_title->setTextShadowColour(SColor(255, 13, 76, 133));
    m_title->setShadowOffset(0, scaled(6));
    if (gui::IGUIFont* font = getNamedFont("CharacterMedium"))
        m_title->setOverrideFont(font);
    m_title->setText(title.c_str());
    alignElement(m_title, 2, 2, 0, scaled(-330));

    // The upper pair sits 30 to the left, the lower pair 30 to the right.
    const s32 offsets[kSlotCount][2] = {
        {scaled(-300) - scaled(30), scaled(-160) + scaled(50)},
        {scaled(300) - scaled(30), scaled(-160) + scaled(50)},
        {scaled(-300) + scaled(30), scaled(160) + scaled(50)},
        {scaled(300) + scaled(30), scaled(160) + scaled(50)},
    };
    for (int slot = 0; slot < kSlotCount; ++slot) {
        // The slot number doubles as the element id, and buildCard and the press and focus
        // handlers read it back with getID().
        auto* button = new GUIButton(this, Environment, this, slot, makeRect(0, 0, 500, 280));
        button->drop(); // the screen holds it
        // highlightCard looks the button up by this name, so the two must stay the same.
        button->setName("SlotButton");
        button->setTexturePath(kCardTexture);
        button->useScreenCopyTexture(1.0f);
        button->setNoiseValues(0.0f, 0.05f, 0.015f);
        // In design units slot 0 is offset by -330, -110, slot 1 by 270, -110, slot 2 by -270, 210
        // and slot 3 by 330, 210.
        alignElement(button, 2, 2, offsets[slot][0], offsets[slot][1]);
        m_slotButtons[static_cast<std::size_t>(slot)] = button;
        buildCard(button);
        button->clickedEvent.addHandler(Callback<GUIButton*>(this, &SaveSlotScreen::onSlotPressed),
                                        m_handlerLinks.get());
        button->selectedEvent.addHandler(Callback<GUIButton*>(this, &SaveSlotScreen::onSlotFocused),
                                         m_handlerLinks.get());
        // The owner arrives through the button's handle on its screen.
        button->onStateChanged = [](GUIScreen* owner, GUIButton* b) {
            if (auto* screen = dynamic_cast<SaveSlotScreen*>(owner))
                screen->highlightCard(b);
        };
        button->onDraw = [](GUIScreen* owner, GUIButton* b) {
            auto* screen = dynamic_cast<SaveSlotScreen*>(owner);
            IrrlichtDevice* device = getGameDevice();
            if (screen)
                screen->animateCard(b, device && device->getTimer() ? device->getTimer()->getTime() : 0);
        };
    }
    GUIButton* b[kSlotCount];
    for (int slot = 0; slot < kSlotCount; ++slot)
        b[slot] = getSlotButton(slot);
    // The slots form a grid with 0 and 1 above 2 and 3. Each link is set in both directions, and
    // no neighbour is set here beyond the outer edges.
    b[0]->setNeighbour(MenuRight, b[1]);
    b[0]->setNeighbour(MenuDown, b[2]);
    b[1]->setNeighbour(MenuLeft, b[0]);
    b[1]->setNeighbour(MenuDown, b[3]);
    b[2]->setNeighbour(MenuRight, b[3]);
    b[2]->setNeighbour(MenuUp, b[0]);
    b[3]->setNeighbour(MenuLeft, b[2]);
    b[3]->setNeighbour(MenuUp, b[1]);
    // The fallback focus: selectStartingFocus moves it only when it finds a better slot.
    setFocusedElement(b[0]);
}

// The title's font is fetched again along with its text, and the cards are rebuilt whole, since
// their notes and fonts are chosen while building.
void SaveSlotScreen::onLanguageChanged()
{
    if (m_title) {
        if (gui::IGUIFont* font = getNamedFont("CharacterMedium"))
            m_title->setOverrideFont(font);
        m_title->setText(literal(m_mode == Load ? kTitleLoad : kTitleNewGame).c_str());
    }
    for (int slot = 0; slot < kSlotCount; ++slot)
        if (GUIButton* button = getSlotButton(slot))
            buildCard(button);
    // The focus may be on something other than a slot, which gives -1; the prompt then describes
    // slot 0.
    const int focused = getFocusedSlot();
    updateTogglePrompt(focused < 0 ? 0 : focused);
}

// A new game starts on the first slot without a save, loading on the active slot if that holds
// one. With saves in slots 0 and 1 only, a new game focuses slot 2; with four full slots, or an
// active slot that is empty, the focus stays on slot 0.
void SaveSlotScreen::selectStartingFocus()
{
    SaveManager* saves = saveManager();
    for (int slot = 0; slot < kSlotCount && saves; ++slot) {
        const bool holds = slotSummary(slot).holdsSave();
        const bool takes = m_mode == NewGame ? !holds : holds && slot == saves->getActiveSlot();
        if (takes) {
            if (GUIButton* button = getSlotButton(slot))
                setFocusedElement(button);
            break;
        }
    }
    const int focused = getFocusedSlot();
    updateTogglePrompt(focused < 0 ? 0 : focused);
    updateAbsolutePosition();
}

// Returns -1 when nothing has the focus or when it is on an element that is not a slot button,
// such as the back button.
int SaveSlotScreen::getFocusedSlot() const
{
    gui::IGUIElement* focus = getFocusedElement();
    for (int slot = 0; slot < kSlotCount && focus; ++slot)
        if (getSlotButton(slot) == focus)
            return slot;
    return -1;
}

void SaveSlotScreen::onSlotPressed(GUIButton* button)
{
    if (button)
        chooseSlot(button->getID());
}

void SaveSlotScreen::onSlotFocused(GUIButton* button)
{
    if (button)
        updateTogglePrompt(button->getID());
}

// A slot with a save offers the export text and an empty one the import text, the same test
// openTransferChooser uses to fix the direction. Outside load mode, or without stored saves, there
// is no such button to update.
void SaveSlotScreen::updateTogglePrompt(int slot)
{
    if (m_mode != Load || !m_hasStoredSaves || !m_actionButton || slot < 0 || slot >= kSlotCount)
        return;
    core::stringw text(L"$InputMenuToggle ");
    text += literal(slotSummary(slot).holdsSave() ? kExportText : kImportText);
    m_actionButton->setText(text.c_str());
    m_actionButton->setEnabled(true);
}

// ---- choosing a slot ----

void SaveSlotScreen::chooseSlot(int slot)
{
    if (slot < 0 || slot >= kSlotCount)
        return;
    // An empty slot starts at once for a new game and does nothing when loading. A filled slot
    // starts at once when loading, but a new game there would replace its save, so that asks
    // first.
    if (!slotSummary(slot).holdsSave()) {
        if (m_mode == NewGame)
            startSlot(slot);
        return;
    }
    if (m_mode == Load) {
        startSlot(slot);
        return;
    }
    // The answer handler receives only the option, so the slot waits here for it.
    m_pendingSlot = slot;
    if (NoticeDialogBox* box = askQuestion(kOverwriteQuestion))
        box->optionChosenEvent.addHandler(
            Callback<const DialogBoxOption*, DialogBox*>(this, &SaveSlotScreen::onOverwriteAnswered),
            m_handlerLinks.get());
}

void SaveSlotScreen::onOverwriteAnswered(const DialogBoxOption* option, DialogBox*)
{
    // The slot is taken out and cleared before the answer is examined, so it cannot linger for a
    // later question. Only option 0 goes on; any other answer, or none, leaves the save alone.
    const int slot = m_pendingSlot;
    m_pendingSlot = -1;
    if (option && option->index == 0)
        startSlot(slot);
}

void SaveSlotScreen::startSlot(int slot)
{
    if (!isShown() || slot < 0 || slot >= kSlotCount)
        return;
    // The slot is made current now, but the level is queued only after the outro, when
    // closeToLevel works on the slot selected here.
    if (SaveManager* saves = saveManager())
        saves->selectSlot(slot);
    startOutro(m_outroDuration);
    // Stored as text, for example "2", which close() compares with the slot numbers.
    setCloseAction(std::to_string(slot));
}

void SaveSlotScreen::back(irr::gui::IGUIElement*)
{
    // Once the screen is closing, a further back press must neither restart the outro nor
    // overwrite the close action of a slot already chosen.
    if (isClosing())
        return;
    setCloseAction("");
    startOutro(m_outroDuration);
    playUISoundById(getCloseSoundId());
}

bool SaveSlotScreen::OnEvent(const irr::SEvent& event)
{
    // Accepts the back key while the intro is still running, so the player need not wait for it.
    // This applies only when back is enabled and this is the active screen; all other events go to
    // the base class.
    if (event.EventType == EET_KEY_INPUT_EVENT && event.KeyInput.PressedDown && isOpening() && m_backEnabled
        && eventKeyCode(event.KeyInput) == m_backCode && isActiveScreen()) {
        back(nullptr);
        return true;
    }
    return GUIScreen::OnEvent(event);
}

void SaveSlotScreen::close()
{
    // An action equal to a slot number, as set by startSlot, leads to that slot's level; with any
    // other action the screen closes in the ordinary way.
    const std::string& action = getCloseAction();
    for (int slot = 0; slot < kSlotCount; ++slot)
        if (action == std::to_string(slot)) {
            closeToLevel(slot);
            return;
        }
    GUIScreen::close();
}

// Prepares the selected slot's save, then queues its level. Each failure along the way is logged
// and ends in the base close, which returns to the menu; on success the base close is not called
// here.
void SaveSlotScreen::closeToLevel(int slot)
{
    LevelManager* levels = levelManager();
    SaveManager* saves = saveManager();
    LoadingScreen* loading = levels ? levels->getLoadingScreen() : nullptr;
    if (!levels || !saves || !loading) {
        logMessage("ERROR: the save-slot screen has no level or save manager; no level is started.");
        GUIScreen::close();
        return;
    }
    SaveAttributeName colorKey("PlayerColorIndex");
    // A local copy of the level manager's settings, adjusted for this one change and handed to the
    // loading screen before the level is queued.
    LoadingTransition transition = levels->getTransitionSettings();
    transition.type = 2;
    transition.holdTime = 0.5f;
    core::stringc path;
    if (m_mode == NewGame) {
        // Looked up before the save is touched, so with no level listed the slot's old save is not
        // overwritten here.
        path = getFirstLevelPath();
        if (path.empty()) {
            logFormat("ERROR: no level is listed; a new game in slot %d cannot start.", slot);
            GUIScreen::close();
            return;
        }
        // Saving stays off while the new game's values are set one after another, so no
        // half-filled state is written. It is switched on again just before the single save() that
        // stores them together.
        saves->setSavingEnabled(false);
        saves->startNewGame();
        saves->setAutoSavePath(path.c_str());
        saves->setAutoSavePathAndTime(path.c_str());
        saves->setLastSaveDate();
        // The slot's index becomes the player's colour, matching the colour the card showed while
        // the slot was empty.
        saves->setIntAttribute(SC_Save, colorKey, slot);
        saves->setSavingEnabled(true);
        saves->save();
        transition.fadeOutTime = 2.0f;
    } else {
        // A save that lacks a colour gets its slot's index; one that has a colour keeps it.
        AttributeSet* saveSet = saves->getCategory(SC_Save);
        if (saveSet && !saveSet->existsAttribute("PlayerColorIndex"))
            saves->setIntAttribute(SC_Save, colorKey, slot);
        // With an autosave the level comes from the checkpoint; otherwise the path recorded in the
        // save is used, after the content check.
        if (saves->hasAutoSave()) {
            path = levels->getCheckpointPath();
        } else {
            path = saves->getAutoSavePath();
            // A path read from the save is outside input: refused, it names nothing.
            if (!isAllowedContentPath(path.c_str(), "the save", "AutoSavePath"))
                path = "";
        }
        saves->save();
    }
    levels->setLaunchMode(1);
    loading->setTransition(transition);
    // An empty path skips the queue call altogether, and a negative result means the change was
    // not queued; both lead back to the menu.
    if (path.empty() || loading->queueLevelChange(nullptr, path.c_str(), true, true) < 0) {
        logFormat("Warning: save slot %d names no level to load; back to the menu.", slot);
        GUIScreen::close();
    }
    // Otherwise the screen stays: the queued clear-menus removes it.
}

// ---- dialogs ----

NoticeDialogBox* SaveSlotScreen::askQuestion(s32 textId)
{
    ScreenManager* manager = ScreenManager::getInstance();
    NoticeDialogBox* box = manager ? makeConfirmationBox(this, Environment, textId) : nullptr;
    if (!box)
        return nullptr;
    // Once pushed, the creation reference is dropped. The caller gets a borrowed pointer, to
    // attach its handler to and not to drop; it is null when there is no screen manager or no box
    // was made.
    manager->pushScreen(box, this);
    box->drop();
    return box;
}

void SaveSlotScreen::showNotice(s32 textId)
{
    ScreenManager* manager = ScreenManager::getInstance();
    NoticeDialogBox* box = manager ? makeNoticeBox(this, Environment, textId) : nullptr;
    if (!box)
        return;
    manager->pushScreen(box, this);
    box->drop();
}

// Puts a dimmed full-screen layer with a spinner over the menu. Returns null when it cannot be
// opened, and callers then start no transfer.
GUIScreen* SaveSlotScreen::openWaitingPopup()
{
    ScreenManager* manager = ScreenManager::getInstance();
    if (!manager || !Environment)
        return nullptr;
    auto* popup = new GUIScreen(Environment, Environment->getRootGUIElement(), this, kElementId, {0, 0, 100, 100});
    popup->setName("WaitingPopup");
    popup->setTexturePath(kWhiteTexture);
    popup->setColor(SColor(128, 0, 0, 0));
    popup->setFillScreen(true);
    // The player cannot back out of the popup; update() takes it down when the transfer ends or
    // runs out of time.
    popup->setBackEnabled(false);
    auto* spinner = new GUIImage(Environment, popup, -400, makeRect(0, 0, 100, 100));
    spinner->drop();
    spinner->setSubElement(true);
    spinner->setNotClipped(true);
    spinner->setScaleImage(true);
    spinner->loadTextureAnimation(kLoadingAnimation);
    spinner->setTextureAnimationFrameTime(1.0f / 12.0f);
    popup->alignElement(spinner, 2, 1, 0, scaled(-50));
    manager->pushScreen(popup, this);
    popup->drop();
    // One timer serves the download and the upload popup, so each opening restarts it.
    m_popupTimer = 0.0f;
    return popup;
}

void SaveSlotScreen::closePopup(GUIElementHandle<GUIScreen>& popup)
{
    // The handle is emptied before the screen is popped, so anything the pop sets off already
    // finds no popup open.
    GUIScreen* screen = popup.get();
    popup.reset(nullptr);
    if (!screen)
        return;
    if (ScreenManager* manager = ScreenManager::getInstance())
        manager->popScreen(screen, true);
}

// ---- stored-save transfer ----

void SaveSlotScreen::runDownload(StoredSaveRequest& request)
{
    // Runs on the worker when there is a pool, so it touches only the request and the platform and
    // leaves screens and dialogs to update().
    Platform* platform = Platform::getInstance();
    bool ok = platform != nullptr;
    // Stops at the first read that fails or is too large.
    for (std::size_t i = 0; i < request.texts.size() && ok; ++i) {
        ok = platform->readStoredSave(static_cast<int>(i), request.texts[i]);
        if (ok && request.texts[i].size() > kMaxStoredSaveBytes) {
            logFormat("Warning: stored save %d is larger than 4 MiB; refused.", static_cast<int>(i));
            ok = false;
        }
    }
    // All or nothing: if stored save 2 fails, the texts of 0 and 1 already read are cleared too,
    // so a partial set is never offered.
    if (!ok)
        for (std::string& text : request.texts)
            text.clear();
    // 2 means success and 1 failure; update() goes on waiting while it reads 0. The release store
    // pairs with the acquire load there, so once the result is seen the texts written before it
    // are visible too. It must therefore stay the last write.
    request.result.store(ok ? 2 : 1, std::memory_order_release);
}

void SaveSlotScreen::runUpload(StoredSaveRequest& request)
{
    Platform* platform = Platform::getInstance();
    // The save to write travels in texts[0], and target is the number of the stored save it goes
    // to. The target is checked first, and the same size limit as for reading applies before the
    // platform is called.
    bool ok = platform != nullptr && request.target >= 0 && request.target < kSlotCount;
    if (ok && request.texts[0].size() > kMaxStoredSaveBytes) {
        logMessage("Warning: the save is larger than 4 MiB; it is not stored.");
        ok = false;
    }
    if (ok)
        ok = platform->writeStoredSave(request.target, request.texts[0]);
    request.result.store(ok ? 2 : 1, std::memory_order_release);
}

void SaveSlotScreen::onAction(irr::gui::IGUIElement*)
{
    // A press is ignored while a download popup is up, so there is one wait at a time; a slot must
    // have the focus because the chooser works on it.
    if (m_mode != Load || !m_hasStoredSaves || getFocusedSlot() < 0 || m_downloadPopup.get())
        return;
    GUIScreen* popup = openWaitingPopup();
    if (!popup)
        return;
    m_downloadPopup = popup;
    // A request still running is let go: its job keeps it alive and its result goes nowhere.
    m_download = std::make_shared<StoredSaveRequest>();
    // The lambda holds its own reference to the request, so dropping m_download after a timeout
    // does not free what the worker is writing to.
    postTransferJob([request = m_download] { runDownload(*request); });
}

void SaveSlotScreen::update()
{
    GUIScreen::update();
    // Unscaled time, so the limits below count real seconds whatever the game's time scale.
    const float dt = runState().getUnscaledDeltaTime();
    if (GUIScreen* popup = m_downloadPopup.get(); popup && popup->isShown()) {
        m_popupTimer += dt;
        // Keeps the popup up for a minimum time, so a quick transfer does not make it flash.
        if (m_popupTimer > kPopupMinimumSeconds) {
            // A missing request counts as failed, so the popup cannot wait for a result that will
            // not come.
            const int result = m_download ? m_download->result.load(std::memory_order_acquire) : 1;
            // Tested before the result: an answer that comes after the limit is not used, even if
            // it succeeded.
            if (m_popupTimer > kTransferTimeoutSeconds) {
                closePopup(m_downloadPopup);
                m_download.reset();
                showNotice(kReadTimedOut);
            } else if (result == 2) {
                closePopup(m_downloadPopup);
                // Copied out before the request is let go; the chooser, the import and the
                // overwrite check all read m_storedTexts.
                m_storedTexts = m_download->texts;
                m_download.reset();
                openTransferChooser();
            } else if (result == 1) {
                closePopup(m_downloadPopup);
                m_download.reset();
                showNotice(kTransferFailed);
            }
        }
    }
    if (m_uploadPopup.get()) {
        m_popupTimer += dt;
        if (m_popupTimer > kPopupMinimumSeconds) {
            const int result = m_upload ? m_upload->result.load(std::memory_order_acquire) : 1;
            // For an upload the timeout and a failure share one branch and one notice; only
            // success within the limit reports the save as written.
            if (m_popupTimer > kTransferTimeoutSeconds || result != 0) {
                closePopup(m_uploadPopup);
                m_upload.reset();
                showNotice(m_popupTimer <= kTransferTimeoutSeconds && result == 2 ? kStoredSaveWritten
                                                                                  : kTransferFailed);
            }
        }
    }
}

void SaveSlotScreen::openTransferChooser()
{
    ScreenManager* manager = ScreenManager::getInstance();
    SaveManager* saves = saveManager();
    const int slot = getFocusedSlot();
    if (!manager || !saves || !Environment || slot < 0)
        return;
    std::vector<DialogBoxOption> options(kSlotCount);
    for (int i = 0; i < kSlotCount; ++i) {
        const std::string& text = m_storedTexts[static_cast<std::size_t>(i)];
        // Each text is parsed into a local record just to describe it, so browsing the stored
        // saves does not alter a slot.
        SaveSlot record;
        const bool loaded = !text.empty() && saves->loadFromBuffer(record, text.c_str());
        SaveSlotSummary summary;
        SaveManager::getSlotSummary(record, summary);
        // Only a save that names a level of the game's own content may replace a slot.
        const char* path = summary.autoSavePath.c_str();
        // Kept apart from the label: a save can be listed with its area and date and still be
        // refused by importStoredSave, because its level path is not allowed or the file is not
        // there.
        m_storedImportable[static_cast<std::size_t>(i)] =
            loaded && isAllowedContentPath(path, "the stored save", "AutoSavePath") && fileExistsIfDevice(path);
        DialogBoxOption& option = options[static_cast<std::size_t>(i)];
        if (loaded && summary.holdsSave()) {
            option.text = summary.areaName;
            option.text += L"  -  ";
            option.text += summary.lastSaveDate;
        } else {
            option.text = literal(kEmptyStoredSlot);
        }
    }
    // Slot and direction are fixed now, since the dialog's answer carries only the option chosen
    // and the focus may have moved by then.
    m_transferSlot = slot;
    m_transferExport = slotSummary(slot).holdsSave();
    const core::stringw title = literal(m_transferExport ? kExportText : kImportText);
    auto* box =
        new InventoryDialogBox(this, Environment, title.c_str(), L"", options, DialogBoxMode::Inventory, false, 1);
    box->setName("TransferChooser");
    core::stringw instruction(L"$InputMenuConfirm ");
    instruction += literal(kConfirmWord);
    instruction += L" / $InputMenuBack ";
    instruction += literal(kBackWord);
    box->setBackInstructionText(instruction.c_str());
    box->setTexturePath(kWhiteTexture);
    box->setColor(SColor(60, 0, 0, 0));
    box->moveY(scaled(50));
    box->optionChosenEvent.addHandler(
        Callback<const DialogBoxOption*, DialogBox*>(this, &SaveSlotScreen::onTransferChosen), m_handlerLinks.get());
    manager->pushScreen(box, this);
    box->drop();
}

void SaveSlotScreen::onTransferChosen(const DialogBoxOption* option, DialogBox*)
{
    // Cleared at once, so each chooser's answer is used for one transfer. The option's index is
    // the stored save's number, as the options were built in that order.
    const int slot = m_transferSlot;
    m_transferSlot = -1;
    if (!option || option->index < 0 || option->index >= kSlotCount || slot < 0)
        return;
    if (m_transferExport)
        exportSlot(slot, option->index);
    else
        importStoredSave(option->index, slot);
}

void SaveSlotScreen::importStoredSave(int stored, int slot)
{
    const std::string& text = m_storedTexts[static_cast<std::size_t>(stored)];
    SaveManager* saves = saveManager();
    // Choosing an empty entry while importing simply does nothing.
    if (text.empty() || !saves)
        return;
    if (!m_storedImportable[static_cast<std::size_t>(stored)]) {
        logFormat("Warning: stored save %d does not name a level of the game; slot %d is unchanged.", stored, slot);
        showNotice(kTransferFailed);
        return;
    }
    // The order matters: the target slot is selected, then its old progress is cleared with saving
    // off so the blank state is not written, and only then is the stored text loaded. Listeners of
    // slotLoaded are told once the new data is in place, and save() writes the slot at the end.
    saves->selectSlot(slot);
    saves->setSavingEnabled(false);
    saves->clearProgress();
    saves->setSavingEnabled(true);
    saves->loadActiveSlotFromBuffer(text.c_str());
    saves->slotLoaded.fire();
    saves->activateSlot(slot);
    saves->save();
    // The slot now has new contents, so its card is rebuilt and the prompt is worked out again.
    if (GUIButton* button = getSlotButton(slot))
        buildCard(button);
    updateTogglePrompt(slot);
}

void SaveSlotScreen::exportSlot(int slot, int stored)
{
    SaveManager* saves = saveManager();
    if (!saves || m_uploadPopup.get())
        return;
    auto request = std::make_shared<StoredSaveRequest>();
    // serializeState takes no slot, so the active slot is switched for the call. It is put back
    // before the result is examined, so a failure restores it as well.
    const int remembered = saves->getActiveSlot();
    saves->setActiveSlot(slot);
    const bool serialized = saves->serializeState(request->texts[0]);
    saves->setActiveSlot(remembered);
    if (!serialized) {
        logFormat("Warning: save slot %d could not be packed for storing.", slot);
        showNotice(kTransferFailed);
        return;
    }
    request->target = stored;
    // Judged by the texts from the last download: an empty place is written straight away, an
    // occupied one only after the player agrees.
    if (m_storedTexts[static_cast<std::size_t>(stored)].empty()) {
        startUpload(std::move(request));
        return;
    }
    // The packed save waits here while the question is open, so what gets written is the state at
    // the moment of choosing.
    m_pendingUpload = std::move(request);
    if (NoticeDialogBox* box = askQuestion(kOverwriteStoredQuestion))
        box->optionChosenEvent.addHandler(
            Callback<const DialogBoxOption*, DialogBox*>(this, &SaveSlotScreen::onUploadAnswered),
            m_handlerLinks.get());
}

void SaveSlotScreen::onUploadAnswered(const DialogBoxOption* option, DialogBox*)
{
    // Moved out whatever the answer, so declining discards the packed save and no later answer can
    // send it.
    std::shared_ptr<StoredSaveRequest> request = std::move(m_pendingUpload);
    m_pendingUpload.reset();
    if (option && option->index == 0 && request)
        startUpload(std::move(request));
}

// Starts the write only once its popup is up, since update() looks at the upload's result only
// while that popup exists. A second upload is refused until then.
void SaveSlotScreen::startUpload(std::shared_ptr<StoredSaveRequest> request)
{
    if (m_uploadPopup.get())
        return;
    GUIScreen* popup = openWaitingPopup();
    if (!popup)
        return;
    m_uploadPopup = popup;
    // The screen and the job each hold a reference, so either may let go first.
    m_upload = std::move(request);
    postTransferJob([request = m_upload] { runUpload(*request); });
}
