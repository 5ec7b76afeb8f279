/*
 * Lists the workshop levels as rows, shows the focused level's picture on an object of the running
 * level, and starts or deletes a level on request. open() scans the levels, then
 * bringListsToFront() sorts the shared list and makes a row for each entry; the entry keeps a
 * handle to its row, and the row callbacks use that to find their entry. Choosing a level or going
 * back only sets a close action and starts the outro, and close() then carries it out.
 */
#include "menus/WorkshopScreen.h"

#include "core/DeviceAccess.h"
#include "core/RunState.h"
#include "core/attributes/TextCodec.h"
#include "core/language/LanguageManager.h"
#include "core/util/FileUtils.h"
#include "core/util/ScreenUtils.h"
#include "core/util/TextUtils.h"
#include "gui/DialogBox.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIMenuList.h"
#include "gui/GUIMenuOptionCycle.h"
#include "gui/GUIScrollList.h"
#include "gui/GUITextButton.h"
#include "gui/ScreenManager.h"
#include "levels/LevelInfo.h"
#include "levels/LevelManager.h"
#include "levels/LoadingScreen.h"
#include "levels/LoadingTransition.h"
#include "levels/Workshop.h"
#include "levels/WorkshopPreview.h"
#include "levels/WorkshopZip.h"
#include "scene/SceneObject.h"

#include <IGUIEnvironment.h>
#include <ITexture.h>
#include <ITimer.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>

#include <algorithm>

using namespace irr;

namespace {

// Without a language manager the text is empty, so callers need no test.
core::stringw literal(s32 id)
{
    LanguageManager* language = LanguageManager::getInstance();
    return language ? language->getStringLiteral(id) : core::stringw();
}

// The engine's file system takes paths as UTF-8 bytes, as the archive names its entries.
core::stringc narrow(const std::wstring& text) { return core::stringc(text::wideToUtf8(text).c_str()); }

// Finds the entry whose stored handle points to this row. The result points into the shared
// vector, so it must not be kept across a rescan, sort or deletion.
WorkshopEntry* findEntry(const gui::IGUIElement* row, std::size_t* index = nullptr)
{
    if (!row)
        return nullptr;
    std::vector<WorkshopEntry>& levels = workshopLevels();
    for (std::size_t i = 0; i < levels.size(); ++i)
        if (levels[i].listItem.get() == row) {
            if (index)
                *index = i;
            return &levels[i];
        }
    return nullptr;
}

} // namespace

// open() runs inside the constructor, so its virtual calls reach this class's versions and not
// those of a class derived from it.
WorkshopScreen::WorkshopScreen(GUIScreen* parent, irr::gui::IGUIEnvironment* environment)
    : GUIMenuScreen(parent, environment, false, false, 600)
{
    open();
}

// The list outlives the screen; its rows read null through their handles once they are gone.
WorkshopScreen::~WorkshopScreen() = default;

WorkshopScreen* WorkshopScreen::openOver(GUIScreen* parent)
{
    IrrlichtDevice* device = getGameDevice();
    if (!device || !device->getGUIEnvironment())
        return nullptr;
    auto* screen = new WorkshopScreen(parent, device->getGUIEnvironment());
    if (ScreenManager* manager = ScreenManager::getInstance())
        manager->pushScreen(screen, parent);
    screen->drop(); // the GUI root holds it
    return screen;
}

void WorkshopScreen::open()
{
    // The scan has to come before bringListsToFront(), which builds the rows from its result.
    scanWorkshopLevels();
    // This height applies while the layout is made; bringListsToFront() sets a smaller one for the
    // rows.
    setOptionHeight(scaleToScreen(45));
    createLayout(1);
    setTitleWithFont(literal(3).c_str(), getNamedFont("MenuMedium"));
    bringListsToFront();
    createBackButton();
    selectInitialFocus(nullptr);
    setVisibleRowCount(14);
    IrrlichtDevice* device = getGameDevice();
    OnPostRender(device ? device->getTimer()->getTime() : 0);
}

void WorkshopScreen::bringListsToFront()
{
    GUIMenuScreen::bringListsToFront();
    setOptionHeight(scaleToScreen(36));
    gui::IGUIFont* font = getNamedFont("MenuSmall");
    setOptionFont(font);

    std::vector<WorkshopEntry>& levels = workshopLevels();
    // Sorted before the rows are made and only while the flag says it is needed. The sort is
    // stable, so levels whose titles compare equal keep their scanned order.
    if (!isWorkshopListSorted() && levels.size() > 1)
        std::stable_sort(levels.begin(), levels.end(), [](const WorkshopEntry& a, const WorkshopEntry& b) {
            return workshopTitleLess(a.title, b.title);
        });
    setWorkshopListSorted(true);

    m_rows.clear();
    // Rows go into the scroll list when there is one and into the plain option list otherwise.
    gui::IGUIElement* parent =
        m_scrollList ? static_cast<gui::IGUIElement*>(m_scrollList) : static_cast<gui::IGUIElement*>(m_optionList);
    if (!parent)
        return;
    for (WorkshopEntry& entry : levels) {
        // The start rectangle lies wholly at negative coordinates, so a new row is not seen before
        // it gets its place. With a width of 400 and a height of 36 it runs from (-500, -136) to
        // (-100, -100).
        auto* row =
            new GUIMenuOptionCycle(this, entry.title.c_str(), font, getOptionStyle(), isAnchoredRight(), Environment,
                                   parent, -1, core::recti(-m_optionWidth - 100, -m_optionHeight - 100, -100, -100));
        // A title is the archive's own text: shown as it stands, never read for keys or tags.
        if (GUITextButton* label = row->getLabel(); label && label->getLabel())
            label->getLabel()->setMarkupEnabled(false);
        // The name carries the level's file path: onLevelChosen() checks that the file exists, and
        // close() passes the path on for loading.
        row->setName(narrow(entry.levelFilePath).c_str());
        row->clickedEvent.addHandler(Callback<GUIButton*>(this, &WorkshopScreen::onLevelChosen), m_handlerLinks.get());
        row->selectedEvent.addHandler(Callback<GUIButton*>(this, &WorkshopScreen::showPreview), m_handlerLinks.get());
        row->deleteRequested.addHandler(Callback<GUIMenuOptionCycle*>(this, &WorkshopScreen::onDeleteRequested),
                                        m_handlerLinks.get());
        // This link is what findEntry() searches by; without it the row would have no preview and
        // could not be deleted.
        entry.listItem = row;
        m_rows.emplace_back(row);
        appendOption(row);
        row->drop(); // the list holds it
    }
}

// A row that is gone stays in the result as null, so callers must test each pointer.
std::vector<GUIMenuOptionCycle*> WorkshopScreen::getRows() const
{
    std::vector<GUIMenuOptionCycle*> rows;
    rows.reserve(m_rows.size());
    for (const GUIElementHandle<GUIMenuOptionCycle>& row : m_rows)
        rows.push_back(row.get());
    return rows;
}

void WorkshopScreen::OnPostRender(irr::u32 timeMs)
{
    GUIMenuScreen::OnPostRender(timeMs);
    // While another screen is active the timer stands still and no folder check is made.
    if (!isActiveScreen())
        return;
    // Wall-clock seconds: a slowed or frozen game clock does not stop the folder check.
    m_rescanTimer -= runState().getUnscaledDeltaTime();
    if (m_rescanTimer < 0.0f) {
        m_rescanTimer = kRescanSeconds;
        checkForChanges();
    }
}

void WorkshopScreen::checkForChanges()
{
    LevelManager* levels = levelInfoManager();
    // No rebuild while the loading screen covers everything.
    if (LoadingScreen* loading = levels ? levels->getLoadingScreen() : nullptr; loading && loading->isFullyFaded())
        return;
    // Only the number of items is compared, so swapping one file for another goes unnoticed. With
    // 3 items known, a failed listing counts as a change; with 0 known it does not, and a missing
    // folder causes no rebuild at every check.
    const int count = countWorkshopFolderItems();
    // A folder that cannot be listed is a change only when the last scan saw items in it.
    const bool changed = count < 0 ? workshopItemCount() > 0 : count != workshopItemCount();
    if (changed)
        onLanguageChanged();
}

// Shows the preview of the row that holds the focus again when this screen becomes active.
void WorkshopScreen::activate()
{
    GUIScreen::activate();
    gui::IGUIElement* focus = getFocusedElement();
    // The row's delete icon holds the focus for its row.
    if (focus && !dynamic_cast<GUIMenuOptionCycle*>(focus) && dynamic_cast<GUIMenuOptionCycle*>(focus->getParent()))
        focus = focus->getParent();
    if (auto* row = dynamic_cast<GUIMenuOptionCycle*>(focus))
        showPreview(row);
}

// Puts the picture of the row's level on the panel, or the white picture when the level has none
// that may be loaded. The steps keep one rule: m_previewTexture holds only a texture this screen
// may remove from the driver.
void WorkshopScreen::showPreview(GUIButton* row)
{
    m_focusedItem = dynamic_cast<GUIMenuOptionCycle*>(row);
    const WorkshopEntry* entry = findEntry(row);
    video::IVideoDriver* driver = Environment ? Environment->getVideoDriver() : nullptr;
    if (!entry || !driver)
        return;

    // The archive answers the names under its own level folder only, so the picture resolves
    // inside it whatever else is mounted.
    video::ITexture* picture = nullptr;
    bool owned = false;
    const core::stringc image = narrow(entry->imageFilePath);
    if (!image.empty()
        && isAllowedContentPath(image.c_str(), narrow(entry->title).c_str(), "ImageFilePath",
                                entry->levelFolder.empty() ? nullptr : entry->levelFolder.c_str())) {
        // Taken before the load, as a higher count afterwards is the sign that the load added a
        // texture.
        const u32 before = driver->getTextureCount();
        // Decoded only by the loader of the kind its bytes are, never offered to the others.
        picture = loadWorkshopPreview(driver, Environment->getFileSystem(), image);
        // Only a texture this load added is ours to remove later; one the driver already held
        // may be drawn elsewhere.
        owned = picture && (picture == m_previewTexture || driver->getTextureCount() > before);
    }
    // owned is false here, so the shared white picture is never removed.
    if (!picture)
        picture = driver->getTexture(kWhitePreviewPath);

    setPreviewObjectTexture(picture);
    // Only now is the old picture drawn nowhere.
    video::ITexture* old = m_previewTexture;
    // When the same texture comes back, the test below keeps it from being removed while it is on
    // the panel.
    m_previewTexture = owned ? picture : nullptr;
    if (old && old != m_previewTexture)
        driver->removeTexture(old);
}

// Returns the object, which carries the scale, and sets holder to the node with the material: the
// object itself or its first direct child that has one. holder is set whenever the result is not
// null.
SceneObject* WorkshopScreen::findPreviewPanel(scene::ISceneNode*& holder) const
{
    holder = nullptr;
    LevelManager* levels = levelInfoManager();
    SceneObject* object = levels ? levels->findObjectById(kPreviewObjectId) : nullptr;
    if (!object)
        return nullptr;
    if (object->getMaterialCount() > 0) {
        holder = object;
        return object;
    }
    for (scene::ISceneNode* child : object->getChildren())
        if (child->getMaterialCount() > 0) {
            holder = child;
            return object;
        }
    return nullptr;
}

void WorkshopScreen::setPreviewObjectTexture(video::ITexture* picture)
{
    scene::ISceneNode* holder = nullptr;
    SceneObject* object = findPreviewPanel(holder);
    if (!object)
        return;
    // The panel's own texture and scale are kept on the first change only; a later call would save
    // a preview in their place.
    if (!m_panelKept) {
        m_panelKept = true;
        m_panelTexture = holder->getMaterial(0).getTexture(0);
        m_panelScale = object->getScale();
    }
    holder->getMaterial(0).setTexture(0, picture);
    if (!picture)
        return;
    const core::dimension2du size = picture->getOriginalSize();
    if (size.Height == 0)
        return;
    // The panel stays 9 high and its width follows the picture: 1920 x 1080 gives 16, a square
    // picture gives 9.
    const f32 across = 9.0f * static_cast<f32>(size.Width) / static_cast<f32>(size.Height);
    object->setScale(core::vector3df(across, 9.0f, across));
}

// Undoes setPreviewObjectTexture(). Clearing the flag lets a later preview save the panel's state
// afresh.
void WorkshopScreen::restorePreviewPanel()
{
    scene::ISceneNode* holder = nullptr;
    SceneObject* object = findPreviewPanel(holder);
    if (!m_panelKept || !object)
        return;
    holder->getMaterial(0).setTexture(0, m_panelTexture);
    object->setScale(m_panelScale);
    m_panelKept = false;
}

void WorkshopScreen::onLevelChosen(GUIButton* row)
{
    m_chosenItem = dynamic_cast<GUIMenuOptionCycle*>(row);
    // A file that has vanished since the scan starts nothing, and the screen stays open.
    if (!row || !*row->getName() || !fileExists(row->getName()))
        return;
    // The level itself is queued in close(), which reads the action set here.
    startOutro(m_outroDuration);
    setCloseAction("Level");
}

void WorkshopScreen::onDeleteRequested(GUIMenuOptionCycle* row)
{
    std::size_t index = 0;
    const WorkshopEntry* entry = findEntry(row, &index);
    if (!entry)
        return;
    // An index is kept rather than a pointer, and onDeleteAnswered() checks it against the list's
    // size before use.
    m_pendingDeleteIndex = static_cast<int>(index);

    core::stringw question = literal(1012);
    question += L" ";
    question += entry->title.c_str();
    question += L"?";
    std::vector<DialogBoxOption> options(2);
    // The order matters: onDeleteAnswered() deletes for the option with index 1.
    options[0].text = literal(103);
    options[1].text = literal(102);
    auto* box = new DialogBox(this, Environment, question.c_str(), options, DialogBoxMode::Plain, isAnchoredRight());
    // The question contains the level's title, which must be shown as it stands here too.
    if (GUIFreeTypeText* title = box->getTitleText())
        title->setMarkupEnabled(false);
    // Our handler goes with us should the box outlive this screen.
    box->optionChosenEvent.addHandler(
        Callback<const DialogBoxOption*, DialogBox*>(this, &WorkshopScreen::onDeleteAnswered), m_handlerLinks.get());
    if (ScreenManager* manager = ScreenManager::getInstance())
        manager->pushScreen(box, this);
    box->drop();
}

void WorkshopScreen::onDeleteAnswered(const DialogBoxOption* option, DialogBox*)
{
    const int count = static_cast<int>(workshopLevels().size());
    // A dialog closed without a choice gives no option and deletes nothing.
    if (option && option->index == 1 && m_pendingDeleteIndex >= 0 && m_pendingDeleteIndex < count)
        deleteWorkshopArchive(static_cast<std::size_t>(m_pendingDeleteIndex));
    // Cleared after any answer, so an old index cannot delete another level later.
    m_pendingDeleteIndex = -1;
    onLanguageChanged();
}

void WorkshopScreen::back(irr::gui::IGUIElement*)
{
    // Input is turned off first, so no row can be chosen while the outro runs.
    setInteractive(false);
    startOutro(m_outroDuration);
    setCloseAction("MainMenu");
    GUIButton::playUISound(kBackSoundId);
}

void WorkshopScreen::close()
{
    const std::string& action = getCloseAction();
    if (action == "MainMenu") {
        // The menu's panel as it was loaded; the object lets go of the picture before the
        // driver does.
        restorePreviewPanel();
        if (m_previewTexture)
            if (video::IVideoDriver* driver = Environment ? Environment->getVideoDriver() : nullptr)
                driver->removeTexture(m_previewTexture);
        m_previewTexture = nullptr;
    }
    if (equalsIgnoringAsciiCase(action.c_str(), "Level")) {
        LevelManager* levels = levelInfoManager();
        // Null when the row went away during the outro, for example through a rebuild of the list;
        // no level is queued then.
        const GUIMenuOptionCycle* chosen = m_chosenItem.get();
        if (levels && chosen) {
            // Launch mode 3: a player-made level, which leaves the save slot alone.
            levels->setLaunchMode(3);
            if (LoadingScreen* loading = levels->getLoadingScreen()) {
                // The transition is set before the level change is queued, so the change runs with
                // the level manager's settings.
                loading->setTransition(levels->getTransitionSettings());
                loading->queueLevelChange(nullptr, chosen->getName(), true, true);
            }
        }
    }
    // The base class closes last, after the steps above have used this screen's state.
    GUIMenuScreen::close();
}
