#include "gui/GUIDebugStats.h"
#include "core/ProfilingManager.h"
#include "gui/GUIFixture.h"

#include <gtest/gtest.h>

namespace {

using GUIDebugStatsTest = test::GUITest;

// The profiling sections measure exactly while the overlay shows: every F6 step (rows, rows and
// table, hidden) and the GUI's post-render pass agree with what is on screen, and F6 without
// the developer keys changes nothing.
TEST_F(GUIDebugStatsTest, ProfilingRunsExactlyWhileTheOverlayShows)
{
    GUIDebugStats* stats = m_screens->getDebugStats();
    ASSERT_NE(stats, nullptr);
    ProfilingManager::setEnabled(false);
    root()->OnPostRender(0);
    EXPECT_FALSE(ProfilingManager::isEnabled()) << "hidden at start";

    stats->handleKeys(false, true);
    root()->OnPostRender(0);
    EXPECT_FALSE(stats->isVisible());
    EXPECT_FALSE(ProfilingManager::isEnabled()) << "F6 without the developer keys";

    const bool shownAfter[] = {true, true, false, true};
    for (bool shown : shownAfter) {
        stats->handleKeys(true, true);
        EXPECT_EQ(stats->isVisible(), shown);
        EXPECT_EQ(ProfilingManager::isEnabled(), shown) << "at the key, mode " << stats->getDisplayMode();
        root()->OnPostRender(0);
        EXPECT_EQ(ProfilingManager::isEnabled(), shown) << "after drawing, mode " << stats->getDisplayMode();
    }

    // Hidden from outside: the next drawing switches profiling off.
    stats->setVisible(false);
    root()->OnPostRender(0);
    EXPECT_FALSE(ProfilingManager::isEnabled());

    // The overlay goes with the GUI while showing: profiling does not stay on.
    stats->handleKeys(true, true);
    stats->handleKeys(true, true);
    stats->handleKeys(true, true);
    ASSERT_TRUE(stats->isVisible());
    ASSERT_TRUE(ProfilingManager::isEnabled());
    m_screens.reset();
    EXPECT_FALSE(ProfilingManager::isEnabled());
}

} // namespace
