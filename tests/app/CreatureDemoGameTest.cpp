// The bun's content in the windowless game: every status sound its definition names is an event
// of the game's bank, and its definition reads as a creature's.
#include "GameRun.h"
#include "StepClock.h"
#include "content/scene/DefinitionCache.h"
#include "core/attributes/AttributeSet.h"
#include "sound/SoundManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr const char* kBunDefinition = "Content/Definitions/Bugs/Bunlet.xml";

TEST(CreatureDemoGameTest, TheBunsStatusSoundsAreInTheBankAndItsDefinitionIsACreatures)
{
    test::TempDir tmp;
    const int started = test::startWindowlessGame(tmp, "", std::make_unique<test::SteppedSoundFactory>());
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(started, 0);
    SoundManager* sound = game.getSoundManager();
    ASSERT_NE(sound, nullptr);
    test::runUntil([sound] { return sound->areBanksLoaded(); }, 10.0);
    const bool loaded = sound->isAudioInitialised() && sound->areBanksLoaded();
    std::vector<std::string> named;
    std::vector<std::string> missing;
    std::string category;
    float respawnTimer = -1.0f;
    if (Definition* found = game.getLevelManager()->getDefinitionCache()->get(kBunDefinition))
        if (AttributeSet* attributes = found->attributes) {
            category = attributes->getAttributeAsString("Category").c_str();
            respawnTimer = attributes->getAttributeAsFloat("RespawnTimerInSeconds");
            for (const char* key :
                 {"OnTagPlaySound_Frozen", "OnTagPlaySound_OnFire", "OnUnTagStopSound_OnFire",
                  "OnUnTagPlaySound_OnFire", "OnTagPlaySound_Stunned", "OnUnTagStopSound_Stunned",
                  "OnTagPlaySound_Stuck", "OnTagPlaySound_Wet"})
                if (attributes->existsAttribute(key))
                    named.emplace_back(attributes->getAttributeAsString(key).c_str());
        }
    if (loaded)
        for (const std::string& event : named) {
            snd::EventInstance instance = sound->createEventInstance(event.c_str());
            if (!instance.isValid())
                missing.push_back(event);
            sound->releaseEvent(instance);
        }
    game.shutdown();
    game.setManagerFactory(nullptr);
    noVrFlag = false;
    setSettingsFolderOverride("");

    EXPECT_EQ(category, "Munchkits");
    EXPECT_EQ(respawnTimer, 30.0f);
    EXPECT_EQ(named.size(), 8u) << "every status key names an event";
    ASSERT_TRUE(loaded) << "the demo bank loads";
    EXPECT_TRUE(missing.empty()) << missing.front();
}

} // namespace
