// When a character counts as stuck (the creatures hide and come back when it is): marked after
// two seconds of going nowhere while walking or flying, then stuck once it has waited in a
// temporary stop for more than 22 s with nothing ahead of it, except at the end of a path that
// ends or when fleeing in place.
#include "CharacterMoveSupport.h"

#include "characters/CharacterStates.h"

using namespace chartest;
using irr::core::vector3df;

namespace {

class StuckCharacter : public TestCharacter
{
public:
    using CharacterObject::m_bestTarget;
    using CharacterObject::m_currentWaypoint;
    using CharacterObject::m_pathBehavior;
    using CharacterObject::m_stuck;
    using TestCharacter::TestCharacter;
};

class CharacterStuckTest : public CharacterMoveFixture
{
protected:
    static constexpr irr::s32 kOneWay = 0, kLoop = 1, kFleeToWaypoint = 8, kFleeToRadius = 9;

    StuckCharacter* waiting(irr::s32 pathBehavior)
    {
        auto* c = new StuckCharacter(smgr()->getRootSceneNode(), smgr(), CCS_CAPSULE, {1, 2, 1}, true);
        c->drop();
        irr::io::IAttributes* a = device()->getFileSystem()->createEmptyAttributes(driver());
        a->addVector3d("Position", {0, 3, 0});
        c->deserializeAttributes(a);
        a->drop();
        c->updateAbsolutePosition();
        c->m_pathBehavior = pathBehavior;
        c->m_heading = vector3df(0, 0, 1);
        c->setState(CS_STOPPED_TEMPORARY, false);
        c->m_stuck = true;
        c->m_stoppedTime = 23.0f;
        return c;
    }
};

TEST_F(CharacterStuckTest, TwoSecondsGoingNowhereMarksAWalkingOrFlyingCharacter)
{
    const struct
    {
        irr::s32 state;
        bool marks;
    } cases[] = {{CS_WALKING, true}, {CS_FLYING, true}, {CS_IDLE, false}, {CS_STOPPED, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        StuckCharacter* character = waiting(kLoop);
        character->m_stuck = false;
        character->setState(c.state, false);
        character->m_stoppedTime = 1.9f;
        EXPECT_FALSE(character->isStuck());
        EXPECT_FALSE(character->m_stuck);
        character->m_stoppedTime = 2.1f;
        EXPECT_FALSE(character->isStuck()) << "marking is no answer yet";
        EXPECT_EQ(character->m_stuck, c.marks);
    }
}

TEST_F(CharacterStuckTest, AMarkedCharacterIsStuckAfterWaitingMoreThanTwentyTwoSeconds)
{
    const struct
    {
        const char* what;
        irr::s32 state;
        float stopped;
        bool stuck;
    } cases[] = {
        {"waiting 23 s", CS_STOPPED_TEMPORARY, 23.0f, true},
        {"flying, waiting 23 s", CS_FLYING_STOPPED_TEMP, 23.0f, true},
        {"waiting 22 s", CS_STOPPED_TEMPORARY, 22.0f, false},
        {"stopped for good", CS_STOPPED, 30.0f, false},
        {"walking", CS_WALKING, 30.0f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StuckCharacter* character = waiting(kLoop);
        character->setState(c.state, false);
        character->m_stoppedTime = c.stopped;
        EXPECT_EQ(character->isStuck(), c.stuck);
    }
}

TEST_F(CharacterStuckTest, WaitingIsNoStuckAtAPathsEndWhenFleeingInPlaceOrWithSomethingAhead)
{
    // One way and flee-to-waypoint paths end: without a waypoint to reach, waiting is right.
    for (irr::s32 behavior : {kOneWay, kFleeToWaypoint}) {
        StuckCharacter* character = waiting(behavior);
        EXPECT_FALSE(character->isStuck()) << behavior;
        auto* waypoint = new SceneObject(smgr()->getRootSceneNode(), smgr(), -1);
        waypoint->drop();
        character->m_currentWaypoint.set(waypoint);
        EXPECT_TRUE(character->isStuck()) << behavior << " with a waypoint ahead of it";
    }

    StuckCharacter* fleeing = waiting(kFleeToRadius);
    EXPECT_TRUE(fleeing->isStuck());
    fleeing->m_heading = vector3df(0, 0, 0);
    EXPECT_FALSE(fleeing->isStuck());

    // Its best target standing right in front of it.
    StuckCharacter* blocked = waiting(kLoop);
    blocked->setStoppingDistance(5.0f);
    auto* target = new SceneObject(smgr()->getRootSceneNode(), smgr(), -1);
    target->drop();
    target->setPosition(blocked->getControllerPosition() + blocked->getForwardDirection() * 2.0f);
    target->updateAbsolutePosition();
    blocked->m_bestTarget.set(target);
    EXPECT_FALSE(blocked->isStuck());
    target->setPosition(blocked->getControllerPosition() - blocked->getForwardDirection() * 2.0f);
    target->updateAbsolutePosition();
    EXPECT_TRUE(blocked->isStuck()) << "behind it";
}

} // namespace
