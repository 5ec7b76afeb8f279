// The passes the game runs over each level it loads, seen on the demo levels in the running
// game: the rock field's group goes, the rocks are drawn as instances of one another, and the
// subtrees keep their children for drawing exactly when something below draws.
#include "StartedConfig.h"
#include "WindowlessFactory.h"
#include "app/Game.h"
#include "app/ManagerFactory.h"
#include "common/TempDir.h"
#include "core/SettingsFolder.h"
#include "core/Timer.h"
#include "levels/LevelManager.h"
#include "levels/LoadingScreen.h"
#include "physics/PhysicsObject.h"

#include <ISceneManager.h>
#include <IrrlichtDevice.h>
#include <gtest/gtest.h>

#include <string>

namespace {

class AfterLoadPassesGameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setSettingsFolderOverride(m_tmp.path().string());
        test::writeStartedConfig(m_tmp, "");
        game.setManagerFactory(std::make_unique<test::WindowlessFactory>());
        noVrFlag = true;
        ASSERT_EQ(game.init(), 0);
        game.getGameTimer()->setInterval(0.0f);
        game.update();
    }
    void TearDown() override
    {
        game.shutdown();
        game.setManagerFactory(nullptr);
        noVrFlag = false;
        setSettingsFolderOverride("");
    }
    void enter(const char* level)
    {
        game.getLevelManager()->getLoadingScreen()->queueLevelChange(nullptr, level, true, false);
        for (int i = 0; i < 12; ++i)
            game.update();
        ASSERT_EQ(std::string(game.getLevelManager()->getLevelPath().c_str()), level);
    }
    irr::scene::ISceneNode* node(const char* name) { return game.getSceneManager()->getSceneNodeFromName(name); }
    SceneObject* object(const char* name) { return dynamic_cast<SceneObject*>(node(name)); }

    test::TempDir m_tmp;
};

TEST_F(AfterLoadPassesGameTest, TheObjectsDemoLosesItsRockGroupAndDrawsItsRocksAsInstances)
{
    enter("Content/Levels/ObjectsDemo.irr");
    irr::scene::ISceneNode* root = game.getSceneManager()->getRootSceneNode();
    auto* first = dynamic_cast<PhysicsObject*>(node("FieldRock01"));
    auto* last = dynamic_cast<PhysicsObject*>(node("FieldRock64"));
    ASSERT_TRUE(first && last);
    // The emptied group waits in the scene manager's deletion queue for the end of a drawing.
    game.getSceneManager()->drawAll();
    EXPECT_EQ(node("RockField"), nullptr);
    EXPECT_EQ(first->getParent(), root);
    EXPECT_EQ(first->getInstanceCount(), 63u);
    EXPECT_EQ(last->getInstancingOwner(), first);
    // The skinned figure draws itself.
    auto* walker = dynamic_cast<PhysicsObject*>(node("Walker"));
    ASSERT_NE(walker, nullptr);
    EXPECT_FALSE(walker->isInstance());
    EXPECT_TRUE(first->isRenderEnabled());
}

TEST_F(AfterLoadPassesGameTest, TheDemoCourtyardKeepsItsEngineNodesDrawn)
{
    enter("Content/Levels/Demo.irr");
    // The courtyard holds only engine nodes (its plinth, lantern and signpost) that draw.
    ASSERT_NE(object("Courtyard"), nullptr);
    EXPECT_TRUE(object("Courtyard")->isRenderEnabled());
    ASSERT_NE(object("GateLeft"), nullptr);
    EXPECT_FALSE(object("GateLeft")->isRenderEnabled());
}

} // namespace
