#include "GameRun.h"
#include "app/Game.h"
#include "core/log/Log.h"
#include "levels/LevelManager.h"
#include "sound/VoiceLine.h"
#include "sound/SoundManager.h"
#include "sound/SoundObject.h"
#include "sound/SoundServices.h"
#include "triggers/TriggerSystem.h"

#include <ISceneManager.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace irr;

namespace {

class SoundWiringGameTest : public test::WindowlessGameTest
{
protected:
    scene::ISceneManager* smgr() { return game.getDevice()->getSceneManager(); }
};

// A voice's "setTrigger" cues run the level's trigger by its id, under the triggers' depth
// guard; the voice's other questions get the running game's answers.
TEST_F(SoundWiringGameTest, VoiceCuesRunTheLevelsTriggersAndVoicesAskTheGame)
{
    enter("Content/Levels/Demo.irr");
    const SoundServices& sound = soundServices();
    auto* voice = static_cast<SoundObject*>(createSoundObject(smgr()->getRootSceneNode(), smgr()));
    voice->drop();
    voice->setVoiceoverTrack("Narrator");
    voice->setEventName("UI/Click");

    ASSERT_TRUE(sound.runTrigger);
    EXPECT_TRUE(sound.runTrigger(voice, "9")) << "LanternsCounted";
    EXPECT_FALSE(sound.runTrigger(voice, "404"));
    EXPECT_FALSE(sound.runTrigger(voice, ""));
    {
        // A chain already at its deepest: the trigger refuses to fire, as any other would.
        std::vector<std::unique_ptr<TriggerDepthGuard>> chain;
        while (TriggerDepthGuard::currentDepth() < kMaxTriggerDepth)
            chain.push_back(std::make_unique<TriggerDepthGuard>(voice));
        sound.runTrigger(voice, "9");
        EXPECT_EQ(TriggerDepthGuard::currentDepth(), kMaxTriggerDepth);
    }

    ASSERT_TRUE(sound.findCharacterByName);
    EXPECT_EQ(sound.findCharacterByName("LanternsCounted"), nullptr) << "a trigger is no character";
    EXPECT_EQ(sound.findCharacterByName(""), nullptr);
    ASSERT_TRUE(sound.hasPlayer && sound.isTimeScaleOverride && sound.isMenuCovering && sound.getDialogueTextSetting);
    EXPECT_FALSE(sound.isTimeScaleOverride());
    EXPECT_EQ(sound.getDialogueTextSetting(), 0);

    // The dialogue display shows nothing yet: a subtitled line plays on its own.
    VoiceLine line;
    ASSERT_TRUE(sound.getPlayableLineForObject && sound.getShownLineId && sound.getCurrentSubtitleFile);
    EXPECT_FALSE(sound.getPlayableLineForObject(voice, line));
    EXPECT_EQ(sound.getShownLineId(), 0);
    voice->setSubtitleId(3);
    DialogueCueLists cues;
    DialogueSetting trigger;
    trigger.value = "9";
    cues[DCK_TRIGGER].push_back(trigger);
    voice->setDialogueCues(cues);
    voice->play();
    EXPECT_TRUE(voice->isStarted());
    EXPECT_EQ(game.getSoundManager()->findRegisteredSoundObject("Narrator"), voice);
    EXPECT_TRUE(test::runUntil([voice] { return !voice->isStarted(); }, 5.0));
    EXPECT_TRUE(voice->getDialogueCues()[DCK_TRIGGER][0].applied);

    game.getLevelManager()->unloadLevel(true);
    EXPECT_TRUE(game.getSoundManager()->getRegisteredSoundObjects().empty());
}

} // namespace
