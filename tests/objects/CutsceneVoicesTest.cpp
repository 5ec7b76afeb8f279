#include "objects/CutsceneObject.h"
#include "sound/SoundObject.h"
#include "sound/VoiceFixture.h"

#include <gtest/gtest.h>

namespace {

// Voices over the device-free mixer; the cutscene runs without screens, input or cameras.
class CutsceneVoicesTest : public test::VoiceFixture
{
protected:
    CutsceneObject* makeCutscene(float duration)
    {
        auto* cutscene = new CutsceneObject(smgr()->getRootSceneNode(), smgr());
        cutscene->drop();
        cutscene->setCutsceneDuration(duration);
        return cutscene;
    }
};

TEST_F(CutsceneVoicesTest, PausedVoicesResumeAtTheEndOrWhenTheCutsceneGoes)
{
    for (bool removeMidway : {false, true}) {
        const char* name = removeMidway ? "Bob" : "Ann";
        addSpeaker(name);
        SoundObject* voice = addVoice(name, "Voiceovers/Long");
        voice->play();
        ASSERT_TRUE(voice->isPlaying());
        CutsceneObject* cutscene = makeCutscene(0.5f);
        cutscene->setPauseActiveConversations(true);
        cutscene->start();
        EXPECT_EQ(cutscene->getPausedVoiceCount(), 1u);
        EXPECT_EQ(voice->getPauseCount(), 1);
        if (removeMidway) {
            run(0.2f);
            cutscene->remove();
        } else {
            run(0.6f);
            EXPECT_FALSE(cutscene->isPlaying());
            EXPECT_EQ(cutscene->getPausedVoiceCount(), 0u);
        }
        EXPECT_EQ(voice->getPauseCount(), 0) << removeMidway;
        EXPECT_TRUE(voice->isPlaying()) << removeMidway;
        if (!removeMidway)
            cutscene->remove();
        voice->stop(true);
    }
}

TEST_F(CutsceneVoicesTest, InterruptingStopsTheSpeakingVoices)
{
    addSpeaker("Ann");
    SoundObject* voice = addVoice("Ann", "Voiceovers/Long");
    voice->play();
    ASSERT_TRUE(voice->isPlaying());
    CutsceneObject* cutscene = makeCutscene(1.f);
    cutscene->setInterruptActiveConversations(true);
    cutscene->start();
    EXPECT_FALSE(voice->isStarted());
    EXPECT_EQ(cutscene->getPausedVoiceCount(), 0u);
}

} // namespace
