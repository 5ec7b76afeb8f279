// The running game's profile cache: the worker pool reaches it through the hooks the game
// fills before the pool's init, empties it when a level unloads and at shutdown; the frame
// animators ask the characters' profiles for clips by name.
#include "GameRun.h"
#include "animators/AnimatorServices.h"
#include "characters/CharacterProfileCache.h"
#include "core/jobs/WorkerPool.h"

#include <gtest/gtest.h>

namespace {

class CharacterProfileWiringGameTest : public test::WindowlessGameTest
{};

TEST_F(CharacterProfileWiringGameTest, PoolCachesAndEmptiesThroughTheGame)
{
    WorkerPool* pool = game.getWorkerPool();
    ASSERT_NE(nullptr, pool);
    // Any XML file reads as a profile; one without entries has no clips.
    const char* path = "Content/Config/Levels.xml";
    pool->getCharacterProfile(path);
    ASSERT_TRUE(characterProfileCache().contains(path));
    std::shared_ptr<CharacterProfile> held = getCharacterProfile(path);
    EXPECT_TRUE(held->isLoaded());

    enter("Content/Levels/Demo.irr");
    enter("Content/Levels/LogicDemo.irr");
    // Unloading emptied the cache; what a character held stays whole.
    EXPECT_FALSE(characterProfileCache().contains(path));
    EXPECT_TRUE(held->isLoaded());
    EXPECT_EQ(held->getPath(), path);

    // Only characters with a profile name clips.
    const AnimatorServices& animators = animatorServices();
    ASSERT_TRUE(animators.getCharacterClipRange);
    irr::s32 start = 7, end = 9;
    EXPECT_FALSE(animators.getCharacterClipRange(nullptr, "Wave", start, end));
    EXPECT_EQ(7, start);
    EXPECT_EQ(9, end);

    game.shutdown();
    EXPECT_EQ(0u, characterProfileCache().size());
}

} // namespace
