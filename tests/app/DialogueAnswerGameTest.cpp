// A trigger waiting for the player's answer in a dialogue plays a sound, in the running game:
// the condition and the action come from the game's factories, the sound from its manager.
#include "GameRun.h"
#include "app/Game.h"
#include "core/attributes/AttributeSet.h"
#include "levels/LevelManager.h"
#include "scene/ObjectReference.h"
#include "sound/SoundObject.h"
#include "sound/SoundServices.h"
#include "triggers/Action.h"
#include "triggers/Condition.h"
#include "triggers/DialogueResponse.h"
#include "triggers/TriggerObject.h"

#include <ISceneManager.h>
#include <gtest/gtest.h>

using namespace irr;

namespace {

class DialogueAnswerGameTest : public test::WindowlessGameTest
{
protected:
    scene::ISceneManager* smgr() { return game.getSceneManager(); }
};

TEST_F(DialogueAnswerGameTest, AnAnswerPlaysTheTriggersSoundOnce)
{
    enter("Content/Levels/Demo.irr");
    auto* bell = static_cast<SoundObject*>(createSoundObject(smgr()->getRootSceneNode(), smgr()));
    bell->drop();
    bell->setID(990101);
    bell->setEventName("UI/Click");
    game.getLevelManager()->registerObjectId(bell);

    auto* trigger = new TriggerObject(smgr()->getRootSceneNode(), smgr(), 990102);
    trigger->drop();
    trigger->setTriggerCondition(CT_PLAYER_INPUT);
    trigger->setOnTriggerEvent(AT_PLAY_SOUND);
    AttributeSet* set = createAttributeSet();
    trigger->serializeAttributes(set);
    set->setAttribute("PlayerInput", "Dialog Response");
    set->setAttribute("SubtitlePath", "Content/Subtitles/Demo.xml");
    set->setAttribute("SubtitleID", 4);
    set->setAttribute("OptionIndex", 1);
    set->setAttribute("SoundAction", "Play");
    ObjectReference toBell;
    toBell.setObject(bell);
    set->setAttribute("ObjectIDs", toBell.getText());
    trigger->deserializeAttributes(set);
    set->drop();
    game.getLevelManager()->registerObjectId(trigger);

    // No choice box is open: the dialogue answers that no option is offered.
    ASSERT_TRUE(soundServices().hasChoiceFor && soundServices().markOptionUsed && soundServices().isLineActive);
    EXPECT_FALSE(soundServices().hasChoiceFor("Content/Subtitles/Demo.xml", 4));

    test::runFor(0.3);
    EXPECT_FALSE(bell->isStarted()) << "no answer yet";
    reportDialogueResponse("Content/Subtitles/Demo.xml", 4, 0);
    test::runFor(0.2);
    EXPECT_FALSE(bell->isStarted()) << "another option";
    reportDialogueResponse("Content/Subtitles/Demo.xml", 4, 1);
    EXPECT_TRUE(test::runUntil([bell] { return bell->isStarted(); }, 5.0));
}

} // namespace
