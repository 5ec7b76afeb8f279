// Footprints in the running game: the player's decal hook reaches the run's decal manager, the
// print lies on the loaded level's static ground, fades after its lifetime and goes back to the
// pool, and the next print takes the same decal again.
#include "GameRun.h"

#include "gameplay/PlayerServices.h"
#include "scene/SceneObjectTypes.h"
#include "scene/SceneSearch.h"
#include "visuals/DecalManager.h"
#include "visuals/DecalObject.h"

#include <IMeshBuffer.h>
#include <ISceneManager.h>
#include <ITimer.h>

#include <gtest/gtest.h>

using namespace irr;

namespace {

class FootprintDecalGameTest : public test::WindowlessGameTest
{};

TEST_F(FootprintDecalGameTest, APrintLiesOnTheGroundFadesAndIsPooled)
{
    enter("Content/Levels/ParticlesDemo.irr");
    DecalManager* decals = decalManager();
    ASSERT_NE(decals, nullptr);
    ASSERT_TRUE(playerServices().addDecal);
    scene::ISceneManager* smgr = game.getSceneManager();
    auto printsInScene = [smgr] {
        SceneNodeArray found;
        collectSceneNodesOfType(SOT_DECAL, found, smgr->getRootSceneNode());
        return found;
    };
    const u32 before = printsInScene().size();

    // On top of the yard's static crate, as the surface query finds it.
    const core::vector3df up(0, 1, 0);
    core::vector3df top;
    core::vector3df normal;
    decals->getSurfaceNormal(normal, core::line3df(14, 30, 9, 14, -30, 9), top);
    ASSERT_GT(normal.Y, 0.9f);
    playerServices().addDecal("Content/Particles/Steps.dds", top, up, core::vector3df(1, 1, 1), 90.0f, 0.5f);
    const SceneNodeArray prints = printsInScene();
    ASSERT_EQ(prints.size(), before + 1) << "the hook lays a decal";
    DecalObject* print = nullptr;
    for (u32 i = 0; i < prints.size(); ++i)
        if (static_cast<DecalObject*>(prints[i])->getLifetime() == 0.5f)
            print = static_cast<DecalObject*>(prints[i]);
    ASSERT_NE(print, nullptr);
    EXPECT_GT(print->getMesh()->getMeshBuffer(0)->getIndexCount(), 0u) << "it lies on the crate's top";
    EXPECT_FALSE(print->getLighting());
    EXPECT_EQ(print->getColor(), 0xFFFFFFFFu);

    game.getDevice()->getTimer()->setSpeed(4.0f); // half a second, then the 2 s fade
    ASSERT_TRUE(test::runUntil([&] { return decals->isPooled(print); }, 15.0)) << "faded and pooled";
    EXPECT_FALSE(print->isVisible());
    game.getDevice()->getTimer()->setSpeed(1.0f);

    playerServices().addDecal("Content/Particles/Steps.dds", top, up, core::vector3df(1, 1, 1), 0.0f, 1.0f);
    EXPECT_TRUE(print->isVisible()) << "the next print reuses the pooled decal";
    EXPECT_EQ(print->getLifetime(), 1.0f);
    EXPECT_EQ(printsInScene().size(), before + 1);
}

} // namespace
