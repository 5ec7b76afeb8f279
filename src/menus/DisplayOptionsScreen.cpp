/*
 * Builds the display options page and the list of screen sizes it opens, and carries each choice
 * into the settings store. A row's handler writes its value to the store as soon as it changes,
 * while the resolution row hands over to the list screen, which reports the picked index back to
 * the page. A picked size is either applied to the running device on the page's next update or
 * left for a restart. On leaving, the page saves the store and compares what it remembered when
 * the rows were built, and what the device runs, with what is now stored. A difference there leads
 * to a restart in the front end or a notice in a running game.
 */
#include "menus/DisplayOptionsScreen.h"

#include "camera/CameraManager.h"
#include "camera/CameraObject.h"
#include "core/DeviceAccess.h"
#include "core/Settings.h"
#include "core/log/Log.h"
#include "gui/GUIMenuList.h"
#include "gui/GUIOptionCycle.h"
#include "gui/GUIOptionSlider.h"
#include "gui/ScreenManager.h"
#include "levels/LevelManager.h"
#include "levels/LevelObjectRegistry.h"
#include "menus/MainMenuScreen.h"
#include "menus/MenuScreens.h"

#include <ICursorControl.h>
#include <IVideoModeList.h>
#include <IrrlichtDevice.h>

#include <algorithm>
#include <cmath>

using irr::s32;
using irr::u32;

namespace {

constexpr s32 kResolutionLabel = 50;
constexpr s32 kFullscreenLabel = 51;
constexpr s32 kVsyncLabel = 53;
constexpr s32 kAntialiasingLabel = 58;
constexpr s32 kFovLabel = 66;
// Added to a row's label number to get its description number: label 50 goes with description
// 10050. Rows without a description pass 0 or nullptr instead.
constexpr s32 kDescriptionOffset = 10000;
constexpr s32 kValueWidth = 100;

// The sizes offered whatever the device reports, in order.
constexpr u32 kFixedSizes[][2] = {{1024, 768},  {1280, 720},  {1280, 800}, {1440, 900},
                                  {1680, 1050}, {1920, 1080}, {1920, 1200}};

// May return null; callers check it, so without a store the page still builds with fallback values
// and its changes are not kept.
Settings* settings() { return Settings::getInstance(); }

} // namespace

// Gives the text shown for a size, used by both the row and the list: 1280 by 720 becomes
// "1280x720".
irr::core::stringw DisplayOptionsScreen::entryText(ResolutionEntry entry)
{
    irr::core::stringw text;
    text += entryWidth(entry);
    text += L"x";
    text += entryHeight(entry);
    return text;
}

// Merges the device's modes into the fixed sizes, then fits the result to the desktop. The list
// stays ordered by width, then height, and without duplicates, because its positions serve as the
// index in the row, in the list screen and in onResolutionChanged().
std::vector<DisplayOptionsScreen::ResolutionEntry>
DisplayOptionsScreen::buildResolutionList(const irr::video::IVideoModeList* modes, irr::core::dimension2du desktop)
{
    std::vector<ResolutionEntry> list;
    for (const auto& size : kFixedSizes)
        list.push_back(makeEntry(size[0], size[1]));
    // Without a mode list the loop is skipped, so the fixed sizes alone are offered, still subject
    // to the desktop limit below.
    const s32 count = modes ? modes->getVideoModeCount() : 0;
    for (s32 i = 0; i < count; ++i) {
        const irr::core::dimension2du mode = modes->getVideoModeResolution(i);
        // Falling short in one dimension is enough to be skipped: 1024x576 is left out although it
        // is wide enough.
        if (mode.Width < 800 || mode.Height < 600)
            continue;
        bool duplicate = false;
        // The end of the list is the default, for a mode larger than every entry. Otherwise the
        // scan finds the first larger one: with only the fixed sizes, 1280x768 passes 1280x720 and
        // stops at 1280x800, so it goes in at position 2.
        std::size_t position = list.size();
        for (std::size_t k = 0; k < list.size(); ++k) {
            const u32 w = entryWidth(list[k]), h = entryHeight(list[k]);
            if (w < mode.Width)
                continue;
            if (w == mode.Width && h == mode.Height) {
                // The scan goes on after a match, because the trim below needs the position of the
                // next larger entry. If 1920x1080 is the last mode, the match itself is kept and
                // 1920x1200 behind it is dropped.
                duplicate = true;
                continue;
            }
            // The first larger entry in (width, height) order keeps the list sorted; an entry
            // wider but lower than the mode still lies beyond it.
            if (w > mode.Width || h > mode.Height) {
                position = k;
                break;
            }
        }
        // The device lists its modes in ascending order: nothing beyond its last one fits.
        if (i == count - 1 && position < list.size())
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(position), list.end());
        // Runs after the trim, so a new last mode lands at the very end: a last mode of 1600x900
        // first removes 1680x1050 and everything behind it, then follows 1440x900.
        if (!duplicate)
            list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(position, list.size())),
                        makeEntry(mode.Width, mode.Height));
    }
    // A zero desktop means no limit. fillResolutionRow() passes 0 by 0 on purpose when the desktop
    // size is to be ignored.
    if (desktop.Width == 0 || desktop.Height == 0)
        return list;
    // One dimension too large is enough to drop an entry: on a 1366x768 desktop, 1280x800 goes
    // because of its height, while 1280x720 stays.
    std::erase_if(list, [&](ResolutionEntry entry) {
        return entryWidth(entry) > desktop.Width || entryHeight(entry) > desktop.Height;
    });
    const bool listed = std::any_of(list.begin(), list.end(), [&](ResolutionEntry entry) {
        return entryWidth(entry) == desktop.Width && entryHeight(entry) == desktop.Height;
    });
    // Every entry left fits within the desktop in both dimensions, so appending the desktop size
    // keeps the order. It also means that the list is never empty once the desktop size is known.
    if (!listed)
        list.push_back(makeEntry(desktop.Width, desktop.Height));
    return list;
}

DisplayOptionsScreen::DisplayOptionsScreen(GUIScreen* parentScreen, irr::gui::IGUIEnvironment* environment,
                                           bool isFrontEnd)
    : OptionPage(parentScreen, environment, isFrontEnd, 18)
{
    setName("DisplayOptionsScreen");
    open();
}

// Looks up the stored size in the current list. The result is -1 without a store or when the
// stored size is not offered, so callers must check it before using it as an index.
s32 DisplayOptionsScreen::storedResolutionIndex() const
{
    Settings* store = settings();
    if (!store)
        return -1;
    const s32 width = store->getInt("Graphics_ScreenWidth");
    const s32 height = store->getInt("Graphics_ScreenHeight");
    // Both sides are compared as long long, so a negative stored value cannot match an unsigned
    // entry by wrapping around.
    for (std::size_t i = 0; i < m_resolutions.size(); ++i)
        if (static_cast<long long>(entryWidth(m_resolutions[i])) == width
            && static_cast<long long>(entryHeight(m_resolutions[i])) == height)
            return static_cast<s32>(i);
    return -1;
}

// Rebuilds the list and the row together, since the row's values are indices into m_resolutions.
// It also overwrites the remembered size, which a caller must put back if the comparison in
// needsRestart() is to keep its old base.
void DisplayOptionsScreen::fillResolutionRow()
{
    irr::video::IVideoModeList* modes = menuServices().videoModeList ? menuServices().videoModeList() : nullptr;
    // The setting that keeps a stored size above the desktop's offers every size as well.
    Settings* store = settings();
    const bool ignoreDesktop = store && store->getBool("Graphics_IgnoreDesktopResolution");
    m_resolutions = buildResolutionList(modes, ignoreDesktop ? irr::core::dimension2du(0, 0) : desktopSize);
    if (!m_resolutionRow)
        return;
    m_resolutionRow->clearValues();
    for (std::size_t i = 0; i < m_resolutions.size(); ++i)
        m_resolutionRow->addValue(entryText(m_resolutions[i]).c_str(), static_cast<s32>(i));
    const s32 stored = storedResolutionIndex();
    // Zero stands for a stored size that is not in the list. No chosen entry equals it, so any
    // choice then counts as a change until the device has taken the size.
    m_rememberedWidth = stored >= 0 ? static_cast<s32>(entryWidth(m_resolutions[stored])) : 0;
    m_rememberedHeight = stored >= 0 ? static_cast<s32>(entryHeight(m_resolutions[stored])) : 0;
    // With no match the row shows the first entry, but the store is left as it is until the player
    // picks a size.
    m_resolutionRow->setIndex(stored >= 0 ? stored : 0);
}

// Creates the rows, fills them from the store and connects the handlers last. The id advances even
// when a row could not be made, so each row keeps the same id on every build; update() relies on
// this to return the focus to its row after the menus are made again.
void DisplayOptionsScreen::buildContents()
{
    setVisibleRowCount(kVisibleRows);
    Settings* store = settings();
    s32 id = kFirstRowId;

    // The engine runs OpenGL or its software renderer; the Direct3D values a Config.xml may
    // hold run as OpenGL, so they select OpenGL here.
    m_driverRow = addCycleRow(L"Graphics Driver", nullptr, kValueWidth);
    if (m_driverRow) {
        m_driverRow->setID(id);
        m_driverRow->addValue(L"OpenGL", irr::video::EDT_OPENGL);
        m_driverRow->addValue(L"Burning's Video", irr::video::EDT_BURNINGSVIDEO);
        if (store)
            m_driverRow->selectValue(mapConfiguredDriver(store->getVideoDriverType()));
    }
    ++id;

    m_resolutionRow = addCycleRow(kResolutionLabel, kResolutionLabel + kDescriptionOffset, kValueWidth);
    if (m_resolutionRow)
        m_resolutionRow->setID(id);
    fillResolutionRow();
    ++id;

    m_fullscreenRow = addCycleRow(kFullscreenLabel, kFullscreenLabel + kDescriptionOffset, kValueWidth);
    if (m_fullscreenRow) {
        m_fullscreenRow->setID(id);
        addOffOn(m_fullscreenRow);
        if (store)
            m_fullscreenRow->selectValue(store->getInt("Graphics_FullscreenMode"));
    }
    ++id;

    m_vsyncRow = addCycleRow(kVsyncLabel, 0, kValueWidth);
    if (m_vsyncRow) {
        m_vsyncRow->setID(id);
        addOffOn(m_vsyncRow);
        if (store)
            m_vsyncRow->setIndex(store->getBool("Graphics_Vsync") ? 1 : 0);
    }
    ++id;

    // The value is read as a float but shown and stored as a whole number. Converting an infinity
    // or NaN to an integer is undefined in C++, so such a value becomes 60 first.
    const float fov = store ? store->getFloat("Graphics_vFOV") : 60.0f;
    m_fovRow = addSliderRow(kFovLabel, 0, kValueWidth, kFovMinimum, kFovMaximum,
                            std::isfinite(fov) ? static_cast<s32>(fov) : 60);
    if (m_fovRow)
        m_fovRow->setID(id);
    ++id;

    m_antialiasingRow = addCycleRow(kAntialiasingLabel, 0, 0);
    // Kept as the base for needsRestart(): going from 4x to 8x and back to 4x leaves nothing to
    // restart for.
    m_rememberedAntialiasing = store ? store->getInt("Graphics_Antialiasing") : 0;
    if (m_antialiasingRow) {
        m_antialiasingRow->setID(id);
        m_antialiasingRow->addValue(text(kOffText).c_str(), 0);
        m_antialiasingRow->addValue(L"2x", 2);
        m_antialiasingRow->addValue(L"4x", 4);
        m_antialiasingRow->addValue(L"8x", 8);
        m_antialiasingRow->selectValue(m_rememberedAntialiasing);
    }

    // Only now that every row shows the stored value do changes reach the store.
    if (m_driverRow)
        m_driverRow->valueChanged.addHandler(this, &DisplayOptionsScreen::onDriverChanged);
    if (m_resolutionRow)
        m_resolutionRow->valueChanged.addHandler(this, &DisplayOptionsScreen::onResolutionCycled);
    if (m_fullscreenRow)
        m_fullscreenRow->valueChanged.addHandler(this, &DisplayOptionsScreen::onFullscreenChanged);
    if (m_vsyncRow)
        m_vsyncRow->valueChanged.addHandler(this, &DisplayOptionsScreen::onVsyncChanged);
    if (m_fovRow)
        m_fovRow->valueChanged.addHandler(this, &DisplayOptionsScreen::onFovChanged);
    if (m_antialiasingRow)
        m_antialiasingRow->valueChanged.addHandler(this, &DisplayOptionsScreen::onAntialiasingChanged);
}

// ---- changes -----------------------------------------------------------------------------------

void DisplayOptionsScreen::onDriverChanged(s32 value)
{
    if (Settings* store = settings())
        store->setInt("System_VideoDriver", value);
}

// The row does not step through sizes in place. Any attempt to change it puts the stored size back
// on show and opens the list, with the focus on that size.
void DisplayOptionsScreen::onResolutionCycled(s32)
{
    ScreenManager* manager = ScreenManager::getInstance();
    // A change raised while another screen is active, or while the page is closing, must not open
    // a list.
    if (!manager || manager->getActiveScreen() != this || isClosing())
        return;
    const s32 stored = storedResolutionIndex();
    const s32 focus = stored >= 0 ? stored : 0;
    if (m_resolutionRow)
        m_resolutionRow->setIndex(focus);
    // The list screen copies the sizes, so it does not depend on m_resolutions after this call.
    auto* list = new ResolutionListScreen(this, Environment, isFrontEnd(), &m_resolutions, focus);
    transitionTo(list);
    list->drop(); // the page holds it until its outro pushes it
    // The page stays beneath the list; activation clears this again.
    setDeleteOnClose(false);
}

// Called by the list screen with the position of the pressed entry. The size is stored at once;
// applying it to the device is only noted here and done in update().
void DisplayOptionsScreen::onResolutionChanged(s32 index)
{
    // Catches the -1 that the list passes when neither the button nor the focus gives an entry, as
    // well as an index past the end.
    if (index < 0 || index >= static_cast<s32>(m_resolutions.size())) {
        logFormat("Warning: display options: resolution index %d is outside the list of %u sizes; ignored.", index,
                  static_cast<u32>(m_resolutions.size()));
        return;
    }
    if (m_resolutionRow && m_resolutionRow->getIndex() != index)
        m_resolutionRow->setIndex(index);
    // Lets needsRestart() look at the resolution at all; a visit in which no size was picked never
    // restarts because of it.
    m_resolutionChosen = true;
    const u32 width = entryWidth(m_resolutions[index]), height = entryHeight(m_resolutions[index]);
    Settings* store = settings();
    if (!store)
        return;
    store->setInt("Graphics_ScreenWidth", static_cast<s32>(width));
    store->setInt("Graphics_ScreenHeight", static_cast<s32>(height));
    // The running device takes the size at once, unless a fullscreen switch waits for the
    // restart: then the size comes with it.
    const MenuServices& services = menuServices();
    const bool modeAsStored =
        services.fullscreenModeInUse && services.fullscreenModeInUse() == store->getInt("Graphics_FullscreenMode");
    // On this path the size is stored but not applied, and the remembered size stays as it was.
    // needsRestart() therefore sees the difference when the page is left.
    if (!modeAsStored || !services.applyScreenSize)
        return;
    // At the end of the tick, outside the list's button handler: every screen lays itself out
    // again at the new size.
    irr::gui::IGUIElement* focus = getFocusedElement() ? getFocusedElement() : m_resolutionRow;
    // The id is kept rather than the element, because the menus are made again after the size
    // change and the pointer would not outlive them.
    m_liveFocusId = focus ? focus->getID() : -1;
    m_liveSize = irr::core::dimension2du(width, height);
}

void DisplayOptionsScreen::update()
{
    OptionPage::update();
    // A width of 0 means that no size is waiting.
    if (m_liveSize.Width == 0)
        return;
    const irr::core::dimension2du size = m_liveSize;
    // Cleared before the attempt, so a size the device refuses is tried once and not again on
    // every tick.
    m_liveSize = irr::core::dimension2du(0, 0);
    const MenuServices& services = menuServices();
    if (!services.applyScreenSize || !services.applyScreenSize(size.Width, size.Height))
        return;
    // The device now runs this size, so it becomes the new base and leaving the page asks for no
    // restart on its account. After a refusal the old base stays, and the difference still counts.
    m_rememberedWidth = static_cast<s32>(size.Width);
    m_rememberedHeight = static_cast<s32>(size.Height);
    // The menus are made again at the new size, the focus back on the row that was chosen.
    if (ScreenManager* manager = ScreenManager::getInstance())
        manager->setVideoModeRequest(m_liveFocusId, isFrontEnd());
}

void DisplayOptionsScreen::onFullscreenChanged(s32 value)
{
    if (Settings* store = settings())
        store->setInt("Graphics_FullscreenMode", value);
    // Marks only that the row was touched. Switching on and back off leaves it set, but
    // needsRestart() then finds the stored mode equal to the one in use.
    m_fullscreenChanged = true;
    // The resolution row is filled again and shows the stored size (a size chosen during this
    // visit is stored at once); what the page remembered from its build stays, so a chosen
    // size still asks for its restart.
    const s32 rememberedWidth = m_rememberedWidth, rememberedHeight = m_rememberedHeight;
    fillResolutionRow();
    m_rememberedWidth = rememberedWidth;
    m_rememberedHeight = rememberedHeight;
}

void DisplayOptionsScreen::onVsyncChanged(s32 value)
{
    if (Settings* store = settings())
        store->setBool("Graphics_Vsync", value != 0);
    m_vsyncChanged = true;
}

// Takes effect at once, without a restart: the value is stored, becomes the camera manager's
// default and is passed on to the level's cameras. Without a camera manager it is only stored.
void DisplayOptionsScreen::onFovChanged(s32 value)
{
    if (Settings* store = settings())
        store->setInt("Graphics_vFOV", value);
    CameraManager* camera = menuServices().playerCamera ? menuServices().playerCamera() : CameraManager::forPlayer(0);
    if (!camera)
        return;
    camera->setDefaultFov(static_cast<float>(value));
    // Cameras that follow the default take the new value; the others keep their own.
    LevelManager* levels = menuServices().levels;
    if (LevelObjectRegistry* registry = levels ? levels->getObjectRegistry() : nullptr)
        for (SceneObject* object : registry->getKindList(LevelObjectRegistry::Cameras))
            if (auto* cameraObject = dynamic_cast<CameraObject*>(object))
                cameraObject->setUseDefaultFov(cameraObject->getUseDefaultFov());
    // A step of zero seconds brings the camera up to date with the new angle without advancing its
    // time.
    camera->update(0.0f);
}

void DisplayOptionsScreen::onAntialiasingChanged(s32 value)
{
    if (Settings* store = settings())
        store->setInt("Graphics_Antialiasing", value);
}

// ---- leaving -----------------------------------------------------------------------------------

bool DisplayOptionsScreen::needsRestart() const
{
    // Without a store the handlers had nowhere to write, so there is no change to restart for.
    Settings* store = settings();
    if (!store)
        return false;
    if (m_resolutionChosen && m_resolutionRow) {
        const s32 index = m_resolutionRow->getIndex();
        if (index >= 0 && index < static_cast<s32>(m_resolutions.size())) {
            const ResolutionEntry entry = m_resolutions[static_cast<std::size_t>(index)];
            // If the page was built at 1920x1080 and 1280x720 was picked, this is true while the
            // device has not taken the size. Once update() has applied it, the remembered size is
            // 1280x720 too and the test fails.
            if (static_cast<long long>(entryWidth(entry)) != m_rememberedWidth
                || static_cast<long long>(entryHeight(entry)) != m_rememberedHeight)
                return true;
        }
    }
    const MenuServices& services = menuServices();
    // Only a row changed during this visit counts: a device that runs otherwise than stored (a
    // platform that forces fullscreen) would otherwise restart the game on every visit.
    if (m_fullscreenChanged && services.fullscreenModeInUse
        && services.fullscreenModeInUse() != store->getInt("Graphics_FullscreenMode"))
        return true;
    if (m_vsyncChanged && services.vsyncInUse && services.vsyncInUse() != store->getBool("Graphics_Vsync"))
        return true;
    // Antialiasing is compared with the value from the build of the page, not with the device, so
    // it needs no flag for a changed row.
    if (store->getInt("Graphics_Antialiasing") != m_rememberedAntialiasing)
        return true;
    // Compared as the engine runs them: a stored Direct3D value and OpenGL are the same driver.
    return mapConfiguredDriver(store->getInt("System_VideoDriver")) != mapConfiguredDriver(store->getVideoDriverType());
}

// Handles two kinds of leaving, told apart by m_deleteOnClose: stepping aside for the resolution
// list, which neither saves nor restarts, and really leaving the page.
void DisplayOptionsScreen::close()
{
    if (!m_deleteOnClose) {
        // Making way for the resolution list: it goes on top, the page stays.
        GUIMenuScreen::close();
        return;
    }
    // Saved before any restart is requested, so that the restarted game can read the new values.
    if (Settings* store = settings())
        store->save();
    if (needsRestart()) {
        if (isFrontEnd()) {
            if (menuServices().requestRestart) {
                // Set before the request, so the flag is already in place when the restart is
                // carried out.
                MainMenuScreen::setReopenOptionsAfterRestart(true);
                menuServices().requestRestart();
                return;
            }
            logMessage("Warning: display options: the changes need a restart, but the game cannot restart itself; "
                       "they take effect at the next start.");
        } else if (pushNotice(kRestartNoticeText, [this] {
                       // The page stays open under the notice and is popped only when this
                       // callback runs. If the notice cannot be shown, the code falls through to
                       // the normal close instead.
                       if (ScreenManager* manager = ScreenManager::getInstance())
                           manager->popScreen(this, true);
                   })) {
            return;
        }
    }
    GUIMenuScreen::close();
}

// ---- the resolution list -------------------------------------------------------------------------

ResolutionListScreen::ResolutionListScreen(DisplayOptionsScreen* displayPage, irr::gui::IGUIEnvironment* environment,
                                           bool isFrontEnd,
                                           const std::vector<DisplayOptionsScreen::ResolutionEntry>* resolutions,
                                           s32 focusIndex)
    : GUIMenuScreen(displayPage, environment, false, false, OptionPage::kMenuWidth),
      m_resolutions(resolutions ? *resolutions : std::vector<DisplayOptionsScreen::ResolutionEntry>()),
      m_focusIndex(focusIndex), m_displayPage(displayPage)
{
    // The list keeps its own copy of the sizes but only a plain pointer to the page. That page has
    // to outlive it, which is why onResolutionCycled() turns off the page's deletion on close.
    setName("ResolutionListScreen");
    setLetsGameRun(isFrontEnd);
    setMenuInputFlag(isFrontEnd);
    setOptionHeight(scaled(OptionPage::kRowHeight));
    setLayoutMode(1);
    setIntroDuration(1.0f);
    setOutroDuration(0.0f);
    setDeleteOnClose(true);
    // Comes last, because open() builds the rows and needs the row height and layout mode set
    // above.
    open();
}

void ResolutionListScreen::open()
{
    setOptionSpacing(scaled(9));
    createLayout(0);
    createBackButton();
    setTitle(OptionPage::text(kTitleText).c_str());
    // One option per size, in the same order, so an option's index is also the size's index on the
    // page. An extra option ahead of these would shift every choice.
    for (const DisplayOptionsScreen::ResolutionEntry& entry : m_resolutions)
        addOptionWithFont(DisplayOptionsScreen::entryText(entry).c_str(), "MenuSmall", this,
                          &ResolutionListScreen::onEntryPressed);
    if (m_optionList)
        m_optionList->arrangeRows();
    irr::gui::IGUIElement* focus = getOption(m_focusIndex);
    selectInitialFocus(focus);
    irr::IrrlichtDevice* device = getGameDevice();
    irr::core::recti rect;
    // Moves the mouse pointer to the corner of the focused row, so pointer and focus start on the
    // same entry. This is skipped when there is no device, no cursor control or no such row.
    if (device && device->getCursorControl() && getOptionRect(m_focusIndex, rect))
        device->getCursorControl()->setPosition(rect.UpperLeftCorner);
    OnPostRender(device ? device->getTimer()->getTime() : 0);
}

void ResolutionListScreen::onEntryPressed(GUIButton* button)
{
    // Once the list is closing, a further press is ignored, so one visit reports at most one
    // choice.
    if (isClosing())
        return;
    s32 index = indexOfOption(button);
    // When the button is not found among the options, the focused entry is taken instead. If that
    // fails as well, the page rejects the index and the list still closes.
    if (index < 0)
        index = getFocusedOptionIndex();
    if (m_displayPage)
        m_displayPage->onResolutionChanged(index);
    back(button);
}

// Leaves without touching the stored size; onEntryPressed() also ends here after reporting its
// choice. Input is switched off before the outro starts, so nothing can be pressed while it runs.
void ResolutionListScreen::back(irr::gui::IGUIElement*)
{
    if (isClosing())
        return;
    setInteractive(false);
    startOutro(m_outroDuration);
    playUISoundById(getCloseSoundId());
}
