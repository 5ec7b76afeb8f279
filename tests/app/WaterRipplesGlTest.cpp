// A wading figure in the game drawn on OpenGL: its water ripples spread only while it stands in
// the water, and the water's ripple pass draws them.
#include "GlGame.h"
#include "app/Game.h"
#include "characters/CharacterObject.h"
#include "common/TempDir.h"
#include "render/EffectHandler.h"
#include "visuals/ParticleObject.h"
#include "visuals/ParticleSystemNode.h"

#include <ISceneManager.h>
#include <ITimer.h>
#include <IrrlichtDevice.h>
#include <gtest/gtest.h>

namespace {

using namespace irr;

TEST(WaterRipplesGlTest, AFigureInTheWaterIsDrawnIntoTheRippleMap)
{
    test::TempDir settings;
    ASSERT_EQ(test::startGlGame(settings.path().string(), test::glWindowEntries()), 0);
    ASSERT_TRUE(test::enterLevel("Content/Levels/CharacterDemo.irr"));
    auto* walker = dynamic_cast<CharacterObject*>(game.getSceneManager()->getSceneNodeFromName("GentleWalker"));
    ASSERT_NE(walker, nullptr);
    walker->createWaterRipples(); // made once: a load that made them leaves them
    auto* ripples = dynamic_cast<ParticleObject*>(walker->getWaterRipples());
    ASSERT_NE(ripples, nullptr);
    EffectHandler* effects = game.getEffectHandler();
    ASSERT_NE(effects, nullptr);
    const auto rippling = [ripples] {
        ParticleSystemNode* node = ripples->getParticleSystemNode();
        return node && !node->getParticles().empty();
    };
    // The effects run on the device clock: 50 ms of it per drawn frame.
    ITimer* clock = game.getDevice()->getTimer();
    const auto advance = [clock] { clock->setTime(clock->getTime() + 50); };

    test::updateUntil(
        [&] {
            advance();
            return rippling();
        },
        1.0);
    EXPECT_FALSE(rippling()) << "dry: no ripples";

    walker->addTags("InWater");
    EXPECT_TRUE(test::updateUntil(
        [&] {
            advance();
            return rippling() && effects->getRippleDrawCount() > 0;
        },
        10.0))
        << "wading: ripples spread and the ripple pass draws them";
    walker->removeTags("InWater");
    test::stopGlGame();
}

} // namespace
