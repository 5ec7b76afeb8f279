// The running game's profile cache: the worker pool reaches it through the hooks the game
// fills before the pool's init, empties it when a level unloads and at shutdown; the frame
// animators ask the characters' profiles for clips by name.
#include "GameRun.h"
#include "animators/AnimatorServices.h"
#include "characters/CharacterObject.h"
#include "characters/CharacterProfileCache.h"
#include "core/jobs/WorkerPool.h"

#include <gtest/gtest.h>

namespace {

class CharacterProfileWiringGameTest : public test::WindowlessGameTest
{};

// A character handed a profile directly, as taking one by name would give it.
class ProfiledCharacter : public CharacterObject
{
public:
    using CharacterObject::CharacterObject;
    void takeProfile(std::shared_ptr<CharacterProfile> profile) { m_profile = std::move(profile); }
};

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
    irr::scene::ISceneManager* smgr = game.getSceneManager();
    auto* character = new ProfiledCharacter(smgr->getRootSceneNode(), smgr, -1);
    character->drop();
    EXPECT_FALSE(animators.getCharacterClipRange(character, "Wave", start, end));
    EXPECT_EQ(7, start);
    EXPECT_EQ(9, end);
    auto profile = std::make_shared<CharacterProfile>();
    ASSERT_EQ(0,
              profile->loadFromBytes(R"(<Profile><Animation name="Wave" startFrame="120" endFrame="150"/></Profile>)",
                                     "Content/Test/Profile.xml"));
    character->takeProfile(profile);
    EXPECT_TRUE(animators.getCharacterClipRange(character, "Wave", start, end));
    EXPECT_EQ(120, start);
    EXPECT_EQ(150, end);
    EXPECT_TRUE(animators.getCharacterClipRange(character, "Gone", start, end));
    EXPECT_EQ(0, end);
    character->remove();

    game.shutdown();
    EXPECT_EQ(0u, characterProfileCache().size());
}

} // namespace
