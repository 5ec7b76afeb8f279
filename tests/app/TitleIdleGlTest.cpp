// The title left open: the real start-up on a window, the start prompt up, then a long run of
// drawn frames on the fixed step with nobody at the keys. What a frame leaves behind adds up
// here first. A title frame allocates on the game's thread only what the engine itself costs (an
// identity texture matrix per texture layer for the bare material it sets at the start of every
// scene it draws), and the heap in use,
// the scene's nodes, the screens' elements and the driver's textures stay as they were.
//
// The heap in use is read as its lowest value over a run of frames: Mesa's software rasterizer
// holds a frame's bins (hundreds of kilobytes) until its threads are done with them, so a
// single reading after a frame may or may not include them.
#include "CountingNew.h"
#include "MenuDrive.h"
#include "ScenePassCounter.h"
#include "app/Game.h"

#include <IGUIEnvironment.h>
#include <ISceneManager.h>
#include <ISceneNode.h>
#include <IVideoDriver.h>
#include <SMaterial.h>
#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <cstddef>
#include <sstream>
#include <string>

namespace {

using namespace irr;
using test::frame;
using test::promptShown;
using test::settledIn;
using test::updateUntil;

std::size_t countNodes(scene::ISceneNode* node)
{
    std::size_t count = 1;
    for (scene::ISceneNode* child : node->getChildren())
        count += countNodes(child);
    return count;
}

std::size_t countElements(gui::IGUIElement* element)
{
    std::size_t count = 1;
    for (gui::IGUIElement* child : element->getChildren())
        count += countElements(child);
    return count;
}

using test::ScenePassCounter;

// What the title holds after a run of frames: the least heap in use seen over them, and the
// counts of what the scene, the screens and the driver keep.
struct Footprint
{
    std::size_t heapBytes = 0;
    std::size_t nodes = 0;
    std::size_t elements = 0;
    u32 textures = 0;

    static Footprint over(int frames)
    {
        Footprint f;
        f.heapBytes = static_cast<std::size_t>(-1);
        for (int i = 0; i < frames; ++i) {
            frame();
            f.heapBytes = std::min(f.heapBytes, mallinfo2().uordblks);
        }
        f.nodes = countNodes(game.getSceneManager()->getRootSceneNode());
        f.elements = countElements(game.getDevice()->getGUIEnvironment()->getRootGUIElement());
        f.textures = game.getVideoDriver()->getTextureCount();
        return f;
    }
    std::string text() const
    {
        std::ostringstream out;
        out << heapBytes << " heap bytes, " << nodes << " nodes, " << elements << " elements, " << textures
            << " textures";
        return out.str();
    }
};

using TitleIdleGlTest = test::MenuGlTest;

TEST_F(TitleIdleGlTest, ALongRunOfTitleFramesLeavesNothingBehind)
{
    SKIP_WITHOUT_ALLOCATION_COUNTING();
    ASSERT_EQ(test::startGlGame(m_settings.string(), test::glWindowEntries(320, 180)), 0);
    ASSERT_TRUE(updateUntil([] { return settledIn(LevelManager::kInitialLevelPath); }, 60.0));
    ASSERT_TRUE(updateUntil(promptShown, 10.0)) << "the start prompt shows";
    // The title's first seconds (the prompt fading in, the first shadows, the music starting).
    test::drawFor(5.0);

    // Its frames allocate on the game's thread only what the engine costs per scene drawn.
    auto* counter = new ScenePassCounter(game.getSceneManager()->getRootSceneNode(), game.getSceneManager());
    counter->drop();
    frame();
    counter->passes = 0;
    constexpr int kCountedFrames = 120;
    std::size_t updated = 0, drawn = 0;
    for (int i = 0; i < kCountedFrames; ++i) {
        std::size_t before = countedAllocations();
        game.update();
        updated += countedAllocations() - before;
        before = countedAllocations();
        game.render();
        drawn += countedAllocations() - before;
    }
    ASSERT_GT(counter->passes, 0u) << "the title's scene is drawn";
    EXPECT_EQ(updated, 0u) << "updating " << kCountedFrames << " title frames";
    EXPECT_LE(drawn, counter->passes * video::MATERIAL_MAX_TEXTURES)
        << "drawing " << kCountedFrames << " title frames in " << counter->passes << " scene passes";
    counter->remove();

    // Nothing adds up: a leak of one allocation a frame grows the heap by at least 32 bytes a
    // frame, in each half of the run alike, while what comes and goes beside the frames (the
    // rasterizer's caches, the allocator's bookkeeping, a settings file written once) may step
    // by a few kilobytes once, more so on a busy machine. The lesser half's growth tells them
    // apart.
    constexpr int kWindow = 60;
    constexpr int kHalf = 600;
    const Footprint first = Footprint::over(kWindow);
    for (int i = 0; i < kHalf; ++i)
        frame();
    const Footprint middle = Footprint::over(kWindow);
    for (int i = 0; i < kHalf; ++i)
        frame();
    const Footprint later = Footprint::over(kWindow);
    EXPECT_TRUE(promptShown()) << "still on the title";
    EXPECT_EQ(later.nodes, first.nodes) << "after " << 2 * kHalf << " frames: " << later.text();
    EXPECT_EQ(later.elements, first.elements);
    EXPECT_EQ(later.textures, first.textures);
    auto grownBetween = [](const Footprint& a, const Footprint& b) {
        return static_cast<long long>(b.heapBytes) - static_cast<long long>(a.heapBytes);
    };
    const long long grown = std::min(grownBetween(first, middle), grownBetween(middle, later));
    EXPECT_LT(grown, 16LL * (kHalf + kWindow))
        << "the heap in use grew by " << grown << " bytes over each " << kHalf + kWindow << " frames: " << first.text()
        << " -> " << middle.text() << " -> " << later.text();
    RecordProperty("heap_growth_bytes", static_cast<int>(grownBetween(first, later)));
    RecordProperty("drawing_allocations", static_cast<int>(drawn));
}

} // namespace
