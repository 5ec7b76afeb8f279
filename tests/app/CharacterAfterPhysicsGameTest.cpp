#include "GameRun.h"
#include "app/Game.h"
#include "characters/CharacterObject.h"
#include "characters/CharacterStateMachine.h"
#include "core/Timer.h"
#include "levels/LevelManager.h"
#include "levels/LevelObjectRegistry.h"
#include "levels/LoadingScreen.h"

#include <ISceneManager.h>
#include <IrrlichtDevice.h>
#include <gtest/gtest.h>

#include <string>

namespace {

// A state that counts its steps and may, once, take a character out of the level mid-pass.
class CountingState : public StateInterface
{
public:
    void enter(CharacterObject*) override {}
    void execute(CharacterObject* owner) override
    {
        ++steps;
        if (removeOnce) {
            CharacterObject* doomed = removeOnce;
            removeOnce = nullptr;
            doomed->remove();
        }
        lastOwner = owner;
    }
    int steps = 0;
    CharacterObject* removeOnce = nullptr;
    CharacterObject* lastOwner = nullptr;
};

CharacterObject* addCharacter(irr::s32 typeId, CountingState& state)
{
    irr::scene::ISceneManager* smgr = game.getSceneManager();
    auto* character = new CharacterObject(smgr->getRootSceneNode(), smgr, -1, typeId);
    character->drop();
    character->getMovementMachine().setCurrentState(&state);
    return character;
}

// After every fetched physics step the Game runs the level's characters, but not the players,
// on the main thread; a character that leaves the level during that pass takes nobody with it.
TEST(CharacterAfterPhysicsGameTest, TheGameRunsEveryCharacterButThePlayersAfterTheFetch)
{
    test::TempDir tmp;
    ASSERT_EQ(test::startWindowlessGame(tmp, ""), 0);
    game.getGameTimer()->setInterval(0.0f);
    game.update();
    game.getLevelManager()->getLoadingScreen()->queueLevelChange(nullptr, "Content/Levels/Demo.irr", true, false);
    ASSERT_TRUE(test::runUntil(
        [] { return std::string(game.getLevelManager()->getLevelPath().c_str()) == "Content/Levels/Demo.irr"; }, 30.0));

    CountingState walker, player, remover, quitter, later;
    CharacterObject* walking = addCharacter(SOT_CHARACTER, walker);
    CharacterObject* standIn = addCharacter(SOT_PLAYER, player); // a player's stand-in
    CharacterObject* removing = addCharacter(SOT_CHARACTER, remover);
    CharacterObject* quitting = addCharacter(SOT_CHARACTER, quitter);
    CharacterObject* removed = addCharacter(SOT_CHARACTER, later);
    const auto& listed = game.getLevelManager()->getObjectRegistry()->getKindList(LevelObjectRegistry::Characters);
    EXPECT_NE(std::find(listed.begin(), listed.end(), standIn), listed.end());

    // During one pass a character takes a later one out of the level, and another leaves
    // itself while it runs.
    remover.removeOnce = removed;
    quitter.removeOnce = quitting;
    EXPECT_TRUE(test::runUntil([&] { return walker.steps >= 5; }, 30.0));
    EXPECT_EQ(player.steps, 0);
    EXPECT_GE(remover.steps, 5);
    EXPECT_EQ(quitter.steps, 1);
    EXPECT_EQ(later.steps, 0);
    EXPECT_EQ(std::find(listed.begin(), listed.end(), removed), listed.end());
    EXPECT_EQ(std::find(listed.begin(), listed.end(), quitting), listed.end());
    EXPECT_EQ(walker.lastOwner, walking);

    for (CharacterObject* c : {walking, standIn, removing})
        c->getMovementMachine().setCurrentState(nullptr);
    game.shutdown();
    testing::internal::GetCapturedStdout();
    game.setManagerFactory(nullptr);
    noVrFlag = false;
    setSettingsFolderOverride("");
}

} // namespace
