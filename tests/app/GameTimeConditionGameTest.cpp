// A variable condition that waits for the game clock to pass a minute hears the level's clock
// being set, through the game's real start-up: the level manager's game-time event, the
// level info that fires it and the triggers' wiring.
#include "GameRun.h"
#include "core/attributes/AttributeSet.h"
#include "gameplay/QuestManager.h"
#include "levels/LevelInfo.h"
#include "scene/ObjectReference.h"
#include "scene/VariableObject.h"
#include "triggers/Action.h"
#include "triggers/Condition.h"
#include "triggers/GameStateConditions.h"
#include "triggers/TriggerObject.h"
#include "triggers/TriggerServices.h"

#include <ISceneManager.h>
#include <gtest/gtest.h>

#include <string>

namespace {

// Adds builders for the variables and triggers a clock test needs. Both make the node under the
// scene root, fill it from an attribute set and register its id, since the objects refer to each
// other by number.
class GameTimeConditionGameTest : public test::WindowlessGameTest
{
protected:
    irr::scene::ISceneManager* smgr() { return game.getSceneManager(); }

    // With an empty source the variable is a plain one, used here as a counter. With an object
    // reference it mirrors that object's time of day as a float.
    VariableObject* addVariable(irr::s32 id, const char* kind, const std::string& source)
    {
        auto* v = new VariableObject(smgr()->getRootSceneNode(), smgr(), id);
        // The root node holds its own reference to the child, so the pointer returned stays usable
        // only while the node is in the scene.
        v->drop();
        AttributeSet* set = createAttributeSet();
        set->addString("VariableObjectType", kind);
        if (!source.empty()) {
            set->addString("ObjectID", source.c_str());
            set->addString("AttributeName", "GameTimeDayMinutesFloat");
            set->addString("AttributeType", "float");
        }
        v->deserializeAttributes(set);
        set->drop();
        game.getLevelManager()->registerObjectId(v);
        return v;
    }
    // A trigger that adds 1 to the counter once the clock variable passes the minute.
    TriggerObject* addClockTrigger(irr::s32 id, irr::s32 clockId, const char* minute, irr::s32 counterId)
    {
        auto* t = new TriggerObject(smgr()->getRootSceneNode(), smgr(), id);
        t->drop();
        // Condition and action types are chosen before serializing, so the set is written for
        // those types and the assignments below replace just the values that matter here.
        t->setTriggerCondition(CT_VARIABLE_CONDITION);
        t->setOnTriggerEvent(AT_CHANGE_VARIABLE);
        AttributeSet* set = createAttributeSet();
        t->serializeAttributes(set);
        set->setAttribute("VariableID", std::to_string(clockId).c_str());
        set->setAttribute("CompareAction", "Increments Past");
        set->setAttribute("CompareValue", minute);
        set->setAttribute("ObjectIDs", std::to_string(counterId).c_str());
        set->setAttribute("VariableAction", "Add");
        set->setAttribute("VariableValue", "1");
        t->deserializeAttributes(set);
        set->drop();
        game.getLevelManager()->registerObjectId(t);
        return t;
    }
};

TEST_F(GameTimeConditionGameTest, SettingTheClockPastMidnightRunsOnlyTheMinutesItPassedAfterTheOldTime)
{
    enter("Content/Levels/Demo.irr");
    LevelInfo* info = LevelInfo::getCurrent();
    ASSERT_NE(info, nullptr);
    // Minutes count from midnight: 1400 is 23:20, which puts the late trigger's 1420 (23:40) ahead
    // of the clock and the early trigger's 10 (00:10) behind it.
    info->setGameTimeMinutes(1400);
    ASSERT_EQ(info->getGameTimeMinutes(), 1400);

    ObjectReference toInfo;
    toInfo.setObject(info);
    // The clock variable and the counters come before the triggers that name their ids.
    VariableObject* clock = addVariable(990001, "Object Attribute", toInfo.getText());
    VariableObject* lateCount = addVariable(990002, "Default", "");
    VariableObject* earlyCount = addVariable(990003, "Default", "");
    TriggerObject* late = addClockTrigger(990004, 990001, "1420", 990002);
    TriggerObject* early = addClockTrigger(990005, 990001, "10", 990003);
    auto* hooked = dynamic_cast<VariableCondition*>(late->getCondition());
    ASSERT_NE(hooked, nullptr);
    EXPECT_TRUE(hooked->hasGameTimeHook()) << "joined the level manager's clock";
    // One handler for each of the two triggers.
    EXPECT_EQ(game.getLevelManager()->gameTimeSet.getHandlerCount(), 2u);
    // A few running updates: the clock variable follows the level, the triggers start.
    for (int i = 0; i < 5; ++i)
        game.update();
    // Both counters must still be zero here, or the later counts could not be put down to setting
    // the clock.
    ASSERT_GE(clock->getValue(), 1400.f);
    ASSERT_LT(clock->getValue(), 1420.f) << "the clock runs on, but not that far";
    ASSERT_EQ(lateCount->getValue(), 0.f);
    ASSERT_EQ(earlyCount->getValue(), 0.f);

    // 1400 to 30: 1420 lies after the old time and runs at once; 10 does not.
    info->setGameTimeMinutes(30);
    // Checked before any further update, so the action can only have run from within
    // setGameTimeMinutes.
    EXPECT_EQ(lateCount->getValue(), 1.f) << "ran inside the setting call";
    // Minute 10 lies between midnight and the new time of 30, yet it is below the old time of 1400
    // and so must not count.
    EXPECT_EQ(earlyCount->getValue(), 0.f);
    for (int i = 0; i < 5; ++i)
        game.update();
    EXPECT_EQ(lateCount->getValue(), 1.f) << "once";
    EXPECT_EQ(earlyCount->getValue(), 0.f) << "nor later";

    // A trigger that goes takes its handler along.
    early->remove();
    EXPECT_EQ(game.getLevelManager()->gameTimeSet.getHandlerCount(), 1u);
}

} // namespace

namespace {

// Compares the trigger library's quest hook with the quest manager's own stages, using the state
// right after start-up since no level is entered.
TEST_F(GameTimeConditionGameTest, QuestConditionsReadTheQuestManagersStages)
{
    QuestManager* quests = game.getQuestManager();
    ASSERT_NE(quests, nullptr);
    const TriggerServices& services = triggerServices();
    // Both hooks are checked for being filled before they are called.
    ASSERT_TRUE(services.getQuestStage);
    ASSERT_TRUE(services.isFeedingScreenVisible);
    // An index outside the list reads as stage 0. With three quests the valid indexes are 0 to 2,
    // so -1 and 3 are the nearest ones outside.
    EXPECT_EQ(services.getQuestStage(-1), 0);
    EXPECT_EQ(services.getQuestStage(quests->getQuestCount()), 0) << "past the list";
    for (int i = 0; i < quests->getQuestCount(); ++i)
        EXPECT_EQ(services.getQuestStage(i), quests->getQuestStageAt(i));
    EXPECT_FALSE(services.isFeedingScreenVisible());
}

} // namespace
