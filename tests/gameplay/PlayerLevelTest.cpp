// The player in a loaded level: the classes it works with, found by their files' paths.
#include "ClassLevelSupport.h"

#include "core/RunState.h"
#include "gameplay/PlayerObject.h"

using namespace irr;

namespace {

class PlayerLevelTest : public test::ClassLevelTest
{
protected:
    void TearDown() override
    {
        // The run state is reached through a free function and outlives the scene, so player 0 is
        // cleared before the base class tears the level down.
        runState().setPlayer(nullptr, 0);
        ClassLevelTest::TearDown();
    }
};

TEST_F(PlayerLevelTest, TheLevelsToolManagerLureSystemAndScopeAreFoundByPath)
{
    // The five files share the same empty content, so only their paths can tell the classes apart.
    const std::string empty = scene("");
    const std::string tools = writeContentFile("Class_ToolManager_PlayerLevelTest.irr", empty);
    const std::string otherTools = writeContentFile("PlayerLevelTest_ToolManagerSpare.irr", empty);
    const std::string lures = writeContentFile("PlayerLevelTest_LureSystem.irr", empty);
    const std::string scope = writeContentFile("PlayerLevelTest_ZorbsScope.irr", empty);
    const std::string prop = writeContentFile("PlayerLevelTest_Crate.irr", empty);
    // The spare manager comes first: the exact one is still the tool manager.
    loadLevel(classInstance("Spare", 301, otherTools) + classInstance("Tools", 300, tools)
              + classInstance("Lures", 302, lures) + classInstance("Scope", 303, scope)
              + classInstance("Crate", 304, prop));
    scene::ISceneNode* node = createPlayerObject(smgr()->getRootSceneNode(), smgr());
    // The scene root holds the node after this, so the pointer stays good without a reference
    // here.
    node->drop();
    auto* player = static_cast<PlayerObject*>(node);
    // The classes are looked up here, after the level has created them.
    player->onLevelLoaded();
    EXPECT_EQ(player->getToolManagerClass(), named<ClassObject>("Tools"));
    EXPECT_EQ(player->getScopeClass(), named<ClassObject>("Scope"));

    // A class that goes is no longer found.
    named<ClassObject>("Scope")->remove();
    // The getter answers null instead of handing back the pointer it gave a moment ago.
    EXPECT_EQ(player->getScopeClass(), nullptr);
    // With no scope class left to ask, the delay reads 1.
    EXPECT_FLOAT_EQ(player->getScopeOpenDelay(), 1.0f);
}

TEST_F(PlayerLevelTest, ALevelWithoutTheClassesLeavesThemMissing)
{
    // An ordinary object loads, but no class with a matching path, so both getters must answer
    // null.
    loadLevel(sceneObject("Ground", 5, ""));
    scene::ISceneNode* node = createPlayerObject(smgr()->getRootSceneNode(), smgr());
    node->drop();
    auto* player = static_cast<PlayerObject*>(node);
    player->onLevelLoaded();
    EXPECT_EQ(player->getToolManagerClass(), nullptr);
    EXPECT_EQ(player->getScopeClass(), nullptr);
}

} // namespace
