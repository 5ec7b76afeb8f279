/*
 * Lays rows of text and a table over the screen and feeds them with the driver's frame rate. The
 * constructor works out sizes from the skin, then reset() builds the rows, which update() and
 * addSample() later fill by index. handleKeys() steps the display mode, and the element's
 * visibility also decides whether profiling is switched on.
 */
#include "gui/GUIDebugStats.h"

#include "core/ProfilingManager.h"
#include "core/RunState.h"
#include "core/Timer.h"
#include "core/util/ScreenUtils.h"
#include "gui/GUIElementTypes.h"

#include <IGUIEnvironment.h>
#include <IGUISkin.h>
#include <IGUIStaticText.h>
#include <IGUITable.h>
#include <IVideoDriver.h>

#include <algorithm>
#include <string>

using irr::s32;
using irr::core::recti;

namespace {

// One pixel of layout per 15 pixels of window button width, cut to a whole number and at least 1.
// A width of 30 gives 2, so rows become 44 high.
s32 skinUnit(irr::gui::IGUIEnvironment* env)
{
    irr::gui::IGUISkin* skin = env ? env->getSkin() : nullptr;
    return std::max(1, skin ? skin->getSize(irr::gui::EGDS_WINDOW_BUTTON_WIDTH) / 15 : 1);
}

// Falls back to the run state's size when there is no environment or driver.
irr::core::dimension2du screenSize(irr::gui::IGUIEnvironment* env)
{
    irr::video::IVideoDriver* driver = env ? env->getVideoDriver() : nullptr;
    return driver ? driver->getScreenSize()
                  : irr::core::dimension2du(static_cast<irr::u32>(runState().screenWidth),
                                            static_cast<irr::u32>(runState().screenHeight));
}

} // namespace

GUIDebugStats::GUIDebugStats(irr::gui::IGUIEnvironment* environment)
    : GUIElementBase(
        guiElementType(GUI_TYPE_DEBUG_STATS), environment, environment->getRootGUIElement(), kElementId,
        recti(0, 0, static_cast<s32>(screenSize(environment).Width), static_cast<s32>(screenSize(environment).Height)))
{
    IsVisible = false;
    setSubElement(true);
    setPointerInteractive(false);
    const s32 k = skinUnit(environment);
    m_rowHeight = 22 * k;
    m_width = 400 * k;
    const s32 sw = static_cast<s32>(screenSize(environment).Width);
    m_table = environment->addTable(recti(0, 0, std::max(0, sw - m_width), scaleToScreen(150)), this, -1, true);
    m_table->setSubElement(true);
    m_table->setVisible(false);
    // Comes last because the rows need m_width and m_rowHeight.
    reset();
}

GUIDebugStats::~GUIDebugStats()
{
    // Gone with the GUI: nobody looks at the figures any more.
    if (IsVisible)
        ProfilingManager::setEnabled(false);
}

void GUIDebugStats::addRow(const wchar_t* text)
{
    // The count before the push is the row's slot: with a height of 22 the third row spans 44 to
    // 66.
    const s32 index = static_cast<s32>(m_rows.size());
    irr::gui::IGUIStaticText* row = Environment->addStaticText(
        text, recti(m_left, m_rowHeight * index, m_right, m_rowHeight * (index + 1)), false, false, this, -1, true);
    row->setSubElement(true);
    m_rows.push_back(row);
}

void GUIDebugStats::reset()
{
    m_best = 0;
    m_worst = 1000000000;
    m_sum = 0;
    m_samples = 0;
    m_right = static_cast<s32>(screenSize(Environment).Width);
    m_left = m_right - m_width;
    // The elements are taken out of the GUI before their pointers are forgotten. The rows below
    // must keep their order, since row 0 takes the driver name and row 1 the frame rate.
    for (irr::gui::IGUIStaticText* row : m_rows)
        row->remove();
    m_rows.clear();
    addRow(L" Driver: ");
    addRow(L" FPS: ");
    m_totalTimer = std::make_unique<Timer>(0.0167f, L"Total");
    m_totalTimer->resume();
    addRow(L"Total");
}

void GUIDebugStats::addSample(irr::u32 fps)
{
    // Counted before the division below, so the first sample does not divide by 0. The average is
    // a whole number: 30, 60 and 61 show 50.
    ++m_samples;
    m_sum += fps;
    m_best = std::max(m_best, fps);
    m_worst = std::min(m_worst, fps);
    const std::wstring line = L" FPS: " + std::to_wstring(fps) + L" Best: " + std::to_wstring(m_best) + L" Average: "
                              + std::to_wstring(m_sum / m_samples);
    m_rows[1]->setText(line.c_str());
}

void GUIDebugStats::update()
{
    // The timer runs even when there is no driver to report on.
    m_totalTimer->update();
    irr::video::IVideoDriver* driver = Environment->getVideoDriver();
    if (!driver)
        return;
    m_rows[0]->setText((std::wstring(L" Driver: ") + driver->getName()).c_str());
    addSample(static_cast<irr::u32>(std::max(0, driver->getFPS())));
}

void GUIDebugStats::handleKeys(bool developerKeys, bool f6Pressed)
{
    if (!developerKeys || !f6Pressed)
        return;
    ++m_displayMode;
    if (m_displayMode == 1) {
        IsVisible = true;
        m_table->setVisible(false);
    } else if (m_displayMode == 2) {
        IsVisible = true;
        m_table->setVisible(true);
    } else {
        // The third press lands here and sets the mode back to 0, so the next one shows the rows
        // again.
        IsVisible = false;
        m_table->setVisible(false);
        m_displayMode = 0;
    }
    ProfilingManager::setEnabled(IsVisible);
    m_totalTimer->update();
    m_totalTimer->resetAverage();
}

void GUIDebugStats::OnPostRender(irr::u32 timeMs)
{
    // The profiling sections measure only while their figures are on screen.
    ProfilingManager::setEnabled(IsVisible);
    // Hidden, the children get no post-render call either.
    if (IsVisible)
        for (irr::gui::IGUIElement* child : Children)
            child->OnPostRender(timeMs);
}
