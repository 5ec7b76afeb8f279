#pragma once

// The developer's statistics overlay: rows at the right edge naming the video driver and
// showing the frames per second, the best and the average since the GUI was built, and a
// profiling table. F6 cycles it (rows, rows and table, hidden) in developer mode only.

#include "gui/GUIElementBase.h"

#include <IGUIElement.h>

#include <memory>
#include <vector>

class Timer;
namespace irr::gui {
class IGUIStaticText;
class IGUITable;
} // namespace irr::gui

class GUIDebugStats : public GUIElementBase<irr::gui::IGUIElement>
{
public:
    static constexpr irr::s32 kElementId = -11;
    static constexpr irr::u32 kToggleKey = 0x75; // F6

    explicit GUIDebugStats(irr::gui::IGUIEnvironment* environment);
    ~GUIDebugStats() override;

    void OnPostRender(irr::u32 timeMs) override;
    const irr::c8* getTypeName() const override { return "GUIDebugStats"; }

    // One sample of the driver's frame rate into the rows.
    void update();
    // Each F6 press steps the display mode; only with developer keys on.
    void handleKeys(bool developerKeys, bool f6Pressed);
    // The sample itself, for a driver that reports no rate (tests, the null driver).
    void addSample(irr::u32 fps);

    irr::s32 getDisplayMode() const { return m_displayMode; }
    irr::gui::IGUITable* getTable() const { return m_table; }
    const std::vector<irr::gui::IGUIStaticText*>& getRows() const { return m_rows; }
    Timer* getTotalTimer() const { return m_totalTimer.get(); }

private:
    void reset();
    void addRow(const wchar_t* text);

    irr::s32 m_rowHeight;
    irr::s32 m_width;
    irr::s32 m_left = 0;
    irr::s32 m_right = 0;
    irr::u32 m_best = 0;
    irr::u32 m_worst = 1000000000;
    irr::u32 m_sum = 0;
    irr::u32 m_samples = 0;
    std::vector<irr::gui::IGUIStaticText*> m_rows; // children
    std::unique_ptr<Timer> m_totalTimer;
    irr::gui::IGUITable* m_table = nullptr; // a child
    irr::s32 m_displayMode = 0;
};
