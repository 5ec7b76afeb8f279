// A steady frame of the physics demo, drawn by the whole game on OpenGL, allocates nothing on
// the heap beyond what the engine itself costs: its scene manager hands the driver a bare
// material at the start of every scene it draws, for which the driver makes an identity
// texture matrix per texture layer. The level has what drew with allocations before: the
// engine's cubes (which copied their material on every draw), physics objects with overlays,
// outlines and a mirror's reflection, and the HUD over it.
#include "CountingNew.h"
#include "ScenePassCounter.h"
#include "YardGame.h"
#include "hud/GUIHud.h"

#include <ISceneManager.h>
#include <ISceneNode.h>
#include <SMaterial.h>
#include <gtest/gtest.h>

namespace {

using namespace irr;

using test::ScenePassCounter;

class SteadyFrameAllocationGlTest : public test::YardGameTest
{
protected:
    // Frames of a 30th of a second, as the counts were taken.
    SteadyFrameAllocationGlTest() { m_stepSeconds = 1.0f / 30.0f; }
};

TEST_F(SteadyFrameAllocationGlTest, ASettledPhysicsDemoFrameDrawsWithoutAllocating)
{
    seconds(1.0);
    auto* counter = new ScenePassCounter(smgr()->getRootSceneNode(), smgr());
    counter->drop();
    steps(5);

    // The HUD draws over the scene (the crosshair, the corner panels): its 2D draws leave the
    // driver's 3D material switch nothing to allocate.
    ASSERT_NE(GUIHud::instance, nullptr);
    steps(10);
    constexpr int kFrames = 20;
    std::size_t drawn = 0, updated = 0;
    counter->passes = 0;
    SKIP_WITHOUT_ALLOCATION_COUNTING();
    for (int i = 0; i < kFrames; ++i) {
        std::size_t before = countedAllocations();
        game.update();
        updated += countedAllocations() - before;
        before = countedAllocations();
        game.render();
        drawn += countedAllocations() - before;
    }
    ASSERT_GT(counter->passes, 0u) << "the scene is drawn";
    const std::size_t engineOwn = counter->passes * video::MATERIAL_MAX_TEXTURES;
    EXPECT_LE(drawn, engineOwn) << "drawing " << kFrames << " frames in " << counter->passes << " scene passes";
    RecordProperty("update_allocations", static_cast<int>(updated));
    RecordProperty("drawing_allocations", static_cast<int>(drawn));
    counter->remove();
}

} // namespace
