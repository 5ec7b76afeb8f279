// The picked condition in the started game: a level's trigger makes one through the condition
// factory, and it reaches the level's picker, player 0 and camera 0 as the game sets them up.
#include "GameRun.h"
#include "camera/CameraManager.h"
#include "core/attributes/AttributeSet.h"
#include "gameplay/PickedCondition.h"
#include "gameplay/PlayerObject.h"
#include "scene/VariableObject.h"
#include "triggers/Action.h"
#include "triggers/TriggerObject.h"

#include <ISceneManager.h>
#include <gtest/gtest.h>

#include <string>

namespace {

class PickedConditionGameTest : public test::WindowlessGameTest
{
protected:
    irr::scene::ISceneManager* smgr() { return game.getSceneManager(); }

    VariableObject* addCounter(irr::s32 id)
    {
        auto* v = new VariableObject(smgr()->getRootSceneNode(), smgr(), id);
        v->drop();
        game.getLevelManager()->registerObjectId(v);
        return v;
    }
    // A trigger on the pick action that adds 1 to the counter each time it fires.
    TriggerObject* addPickTrigger(irr::s32 id, const char* action, const std::string& objectIds, irr::s32 counterId)
    {
        auto* t = new TriggerObject(smgr()->getRootSceneNode(), smgr(), id);
        t->drop();
        t->setTriggerCondition(CT_OBJECT_PICKED);
        t->setOnTriggerEvent(AT_CHANGE_VARIABLE);
        AttributeSet* set = createAttributeSet();
        t->serializeAttributes(set);
        set->setAttribute("PickAction", action);
        set->setAttribute("PhysicsObjectIDs", objectIds.c_str());
        set->setAttribute("InteractRequired", false);
        set->setAttribute("ObjectIDs", std::to_string(counterId).c_str());
        set->setAttribute("VariableAction", "Add");
        set->setAttribute("VariableValue", "1");
        t->deserializeAttributes(set);
        set->drop();
        game.getLevelManager()->registerObjectId(t);
        return t;
    }
};

TEST_F(PickedConditionGameTest, ALevelsPickTriggersSeeThePickerAndThePlayersView)
{
    enter("Content/Levels/PlayerDemo.irr");
    PlayerObject* player = getPlayerObject();
    CameraManager* cameras = CameraManager::forPlayer(0);
    ASSERT_NE(player, nullptr);
    ASSERT_NE(cameras, nullptr);

    // Once the view has settled: something a few units along it, and something behind it.
    for (int i = 0; i < 5; ++i)
        game.update();
    auto place = [&](irr::s32 id, float along) {
        auto* o = new SceneObject(smgr()->getRootSceneNode(), smgr(), id);
        o->drop();
        o->setPosition(player->getEyePosition() + cameras->getForward() * along);
        o->updateAbsolutePosition();
        game.getLevelManager()->registerObjectId(o);
    };
    place(990021, 5.f);
    place(990022, -5.f);
    VariableObject* dropped = addCounter(990001);
    VariableObject* seen = addCounter(990002);
    VariableObject* unseen = addCounter(990003);
    TriggerObject* dropTrigger = addPickTrigger(990011, "Is Dropped", "", 990001);
    addPickTrigger(990012, "Is In View", "990021", 990002);
    addPickTrigger(990013, "Is In View", "990022", 990003);
    ASSERT_NE(dynamic_cast<ObjectPickedCondition*>(dropTrigger->getCondition()), nullptr) << "made by the factory";

    for (int i = 0; i < 8; ++i)
        game.update();
    EXPECT_EQ(dropped->getValue(), 1.f) << "the level's picker exists: nothing picked holds from the start";
    EXPECT_EQ(seen->getValue(), 1.f) << "ahead of camera 0";
    EXPECT_EQ(unseen->getValue(), 0.f) << "behind it";
}

} // namespace
