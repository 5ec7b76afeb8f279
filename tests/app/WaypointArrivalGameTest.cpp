// A figure that walks a waypoint path in the running game reaches its waypoints, and the event
// objects under a reached waypoint fire: the walk's arrival, the pre-tick that runs it and the
// triggers' group runner, through the game's real start-up.
#include "GameRun.h"
#include "characters/CharacterObject.h"
#include "characters/CharacterStates.h"
#include "core/attributes/AttributeSet.h"
#include "navigation/WaypointObject.h"
#include "scene/ObjectReference.h"
#include "scene/VariableObject.h"
#include "triggers/TriggerEventObject.h"

#include <ISceneManager.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using irr::core::vector3df;

class WaypointArrivalGameTest : public test::WindowlessGameTest
{
protected:
    irr::scene::ISceneManager* smgr() { return game.getSceneManager(); }
    template <typename T>
    T* registered(T* object)
    {
        object->drop();
        game.getLevelManager()->registerObjectId(object);
        return object;
    }
    WaypointObject* waypoint(irr::scene::ISceneNode* parent, irr::s32 id, const vector3df& at)
    {
        auto* w = registered(new WaypointObject(parent, smgr(), id));
        w->setPosition(at - parent->getAbsolutePosition());
        w->updateAbsolutePosition();
        return w;
    }
    // An event object under the group that adds 1 to the counter variable.
    void countUnder(irr::scene::ISceneNode* group, irr::s32 counterId)
    {
        auto* count = new TriggerEventObject(group, smgr(), -1);
        count->drop();
        AttributeSet* set = createAttributeSet();
        set->addString("OnTriggerEvent", "Change Variable");
        set->addString("ObjectIDs", std::to_string(counterId).c_str());
        set->addString("VariableAction", "Add");
        set->addString("VariableValue", "1");
        count->deserializeAttributes(set);
        set->drop();
    }
};

TEST_F(WaypointArrivalGameTest, AFigureWalkingAPathFiresTheEventsOfTheWaypointsItReaches)
{
    enter("Content/Levels/CharacterDemo.irr");
    auto* walker = dynamic_cast<CharacterObject*>(test::find("GentleWalker"));
    ASSERT_NE(walker, nullptr);
    // Landed on its ramp first.
    for (int i = 0; i < 60; ++i)
        game.update();
    const vector3df at = walker->getAbsolutePosition();

    // A one-way path of two waypoints a few steps along the ramp; each counts its arrivals.
    irr::scene::ISceneNode* root = smgr()->getRootSceneNode();
    auto* firstCount = registered(new VariableObject(root, smgr(), 990101));
    auto* lastCount = registered(new VariableObject(root, smgr(), 990102));
    WaypointObject* route = waypoint(root, 990110, at);
    WaypointObject* first = waypoint(route, 990111, at + vector3df(0, 0, 2));
    WaypointObject* last = waypoint(route, 990112, at + vector3df(0, 0, 4));
    countUnder(first, 990101);
    countUnder(last, 990102);

    walker->setParentWaypoint(ObjectReference("990110"), false);
    ASSERT_EQ(walker->getCurrentWaypoint(), first);
    walker->changeState(CS_WALKING);
    ASSERT_TRUE(test::runUntil([&] { return lastCount->getValue() > 0.f; }, 15.0))
        << "the walker stands at " << walker->getAbsolutePosition().X << " " << walker->getAbsolutePosition().Z
        << ", first reached " << firstCount->getValue() << " times";
    EXPECT_EQ(firstCount->getValue(), 1.f) << "the first waypoint was reached on the way, once";
    EXPECT_EQ(lastCount->getValue(), 1.f);
    EXPECT_LT(walker->getAbsolutePosition().getDistanceFrom(last->getAbsolutePosition()), 3.f);
    // One way: after the last waypoint nothing is reached again.
    for (int i = 0; i < 30; ++i)
        game.update();
    EXPECT_EQ(firstCount->getValue() + lastCount->getValue(), 2.f);
}

} // namespace
