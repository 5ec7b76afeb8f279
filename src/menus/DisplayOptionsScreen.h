#pragma once

// The display page: driver, resolution (chosen on a list page of its own), fullscreen,
// vertical sync, field of view and anti-aliasing. The field of view applies at once, and so does
// a resolution where the running device can take it (an OpenGL window, or the scaled picture
// of fullscreen); the menus are then made again at the new size. The rest is read only when the
// engine device is made: leaving the page after such a change restarts the game in the front
// end, and in game shows a notice that the change waits for the next start.

#include "menus/OptionPage.h"

#include <dimension2d.h>

#include <vector>

class GUIOptionCycle;
class GUIOptionSlider;
namespace irr::video {
class IVideoModeList;
}

class DisplayOptionsScreen : public OptionPage
{
public:
    // One screen size: width in the low 32 bits, height in the high 32 bits.
    using ResolutionEntry = irr::u64;
    static ResolutionEntry makeEntry(irr::u32 width, irr::u32 height)
    {
        return static_cast<ResolutionEntry>(width) | (static_cast<ResolutionEntry>(height) << 32);
    }
    static irr::u32 entryWidth(ResolutionEntry entry) { return static_cast<irr::u32>(entry & 0xFFFFFFFFu); }
    static irr::u32 entryHeight(ResolutionEntry entry) { return static_cast<irr::u32>(entry >> 32); }
    // "1280x720".
    static irr::core::stringw entryText(ResolutionEntry entry);

    // The rows' element ids count up from this one, top to bottom.
    static constexpr irr::s32 kFirstRowId = 180001;
    static constexpr irr::s32 kFovMinimum = 40;
    static constexpr irr::s32 kFovMaximum = 105;
    // The notice shown in game when the changes wait for the next start.
    static constexpr irr::s32 kRestartNoticeText = 1007;

    // The fixed sizes merged with the device's modes (ascending, as the device lists them):
    // sorted by width then height, no duplicates, nothing below 800x600 and, once the last
    // (largest) mode is merged, nothing beyond it. Null or empty modes: the fixed sizes. A known
    // desktop (not 0 x 0) keeps only the sizes it holds, and offers its own size where that is not
    // among them: a window larger than the screen shows a part of the picture.
    static std::vector<ResolutionEntry> buildResolutionList(const irr::video::IVideoModeList* modes,
                                                            irr::core::dimension2du desktop = {0, 0});

    DisplayOptionsScreen(GUIScreen* parentScreen, irr::gui::IGUIEnvironment* environment, bool isFrontEnd);

    void buildContents() override;
    // Saves; then a change that needs a new device restarts the game (front end) or shows the
    // notice (in game); otherwise the page closes. While the page only makes way for the
    // resolution list it stays on the stack beneath it.
    void close() override;
    bool needsRestart() const override;
    // Applies a size chosen on the list this tick.
    void update() override;

    // The resolution list's choice: entry index of the list, stored and, where the device can,
    // applied at once with the menus made again (ScreenManager::setVideoModeRequest); otherwise
    // it waits for the restart. An index outside the list is ignored (logged).
    void onResolutionChanged(irr::s32 index);

    const std::vector<ResolutionEntry>& getResolutionList() const { return m_resolutions; }
    GUIOptionCycle* getDriverRow() const { return m_driverRow; }
    GUIOptionCycle* getResolutionRow() const { return m_resolutionRow; }
    GUIOptionCycle* getFullscreenRow() const { return m_fullscreenRow; }
    GUIOptionCycle* getVsyncRow() const { return m_vsyncRow; }
    GUIOptionSlider* getFovRow() const { return m_fovRow; }
    GUIOptionCycle* getAntialiasingRow() const { return m_antialiasingRow; }
    irr::s32 getRememberedWidth() const { return m_rememberedWidth; }
    irr::s32 getRememberedHeight() const { return m_rememberedHeight; }

private:
    void onDriverChanged(irr::s32 value);
    // The resolution cycle was stepped on the page: it goes back to the stored size and the
    // list page opens in its place.
    void onResolutionCycled(irr::s32 value);
    void onFullscreenChanged(irr::s32 value);
    void onVsyncChanged(irr::s32 value);
    void onFovChanged(irr::s32 value);
    void onAntialiasingChanged(irr::s32 value);
    // Index of the entry equal to the stored size, -1 when the list lacks it.
    irr::s32 storedResolutionIndex() const;
    void fillResolutionRow();

    irr::s32 m_rememberedWidth = 0;
    irr::s32 m_rememberedHeight = 0;
    std::vector<ResolutionEntry> m_resolutions;
    GUIOptionCycle* m_driverRow = nullptr; // rows of the page's option list
    GUIOptionCycle* m_resolutionRow = nullptr;
    GUIOptionCycle* m_fullscreenRow = nullptr;
    GUIOptionCycle* m_vsyncRow = nullptr;
    GUIOptionSlider* m_fovRow = nullptr;
    GUIOptionCycle* m_antialiasingRow = nullptr;
    irr::s32 m_rememberedAntialiasing = 0;
    // A size was chosen on the list page during this visit; until then the resolution asks
    // for no restart (a stored size the list lacks would otherwise ask on every visit).
    bool m_resolutionChosen = false;
    // The same for the fullscreen and vertical-sync rows.
    bool m_fullscreenChanged = false;
    bool m_vsyncChanged = false;
    // A size the running device takes at the end of the tick (0 x 0: none), and the id of the
    // element to focus on the page made again at it.
    irr::core::dimension2du m_liveSize{0, 0};
    irr::s32 m_liveFocusId = -1;
};

// The list of screen sizes the display page opens from its resolution row; choosing one hands
// its index to the page and closes the list.
class ResolutionListScreen : public GUIMenuScreen
{
public:
    static constexpr irr::s32 kTitleText = 50;

    ResolutionListScreen(DisplayOptionsScreen* displayPage, irr::gui::IGUIEnvironment* environment, bool isFrontEnd,
                         const std::vector<DisplayOptionsScreen::ResolutionEntry>* resolutions, irr::s32 focusIndex);

    void open() override;
    // The options menu's back: the rows go inert, the outro runs, the back sound plays.
    void back(irr::gui::IGUIElement* button) override;

private:
    void onEntryPressed(GUIButton* button);

    // Its own copy: the page refills its list when the screen's size changes, which may happen
    // while this list lays its rows out again.
    std::vector<DisplayOptionsScreen::ResolutionEntry> m_resolutions;
    irr::s32 m_focusIndex;
    DisplayOptionsScreen* m_displayPage;
};
