#include "CharacterMoveSupport.h"
#include "CharacterTestSupport.h"

#include "characters/CharacterServices.h"
#include "characters/CharacterStateMachine.h"
#include "characters/CharacterStates.h"
#include "common/FrameClock.h"
#include "CountingNew.h"

#include <string>
#include <vector>

using namespace irr;

namespace {

using CharacterStateMachineTest = chartest::CharacterFixture;

// A state that writes what runs into a shared log.
class RecordingState : public StateInterface
{
public:
    RecordingState(std::string name, std::vector<std::string>& log) : m_name(std::move(name)), m_log(log) {}
    void enter(CharacterObject*) override { m_log.push_back("enter " + m_name); }
    void execute(CharacterObject*) override { m_log.push_back("execute " + m_name); }
    void exit(CharacterObject*) override { m_log.push_back("exit " + m_name); }

private:
    std::string m_name;
    std::vector<std::string>& m_log;
};

TEST_F(CharacterStateMachineTest, ChangesRestartsAndRevertsAsTheMachineRecords)
{
    CharacterObject* character = loadCharacter();
    CharacterStateMachine machine(character);
    std::vector<std::string> log;
    RecordingState a("a", log), b("b", log);

    machine.changeState(&a);
    machine.changeState(&b);
    EXPECT_EQ(machine.getPreviousState(), &a);
    // The current state again: it restarts, and the previous one stays.
    machine.changeState(&b);
    EXPECT_EQ(machine.getPreviousState(), &a);
    // Two reverts swap back and forth.
    machine.revertToPreviousState();
    EXPECT_EQ(machine.getCurrentState(), &a);
    machine.revertToPreviousState();
    EXPECT_EQ(machine.getCurrentState(), &b);
    EXPECT_EQ(machine.getPreviousState(), &a);
    const std::vector<std::string> expected = {"enter a", "exit a", "enter b", "exit b", "enter b",
                                               "exit b",  "enter a", "exit a", "enter b"};
    EXPECT_EQ(log, expected);

    // The update runs the current state, except while the simulation moves the character.
    log.clear();
    machine.update();
    character->setPhysicsState(PS_DYNAMIC);
    machine.update();
    EXPECT_EQ(log, std::vector<std::string>{"execute b"});
}

TEST_F(CharacterStateMachineTest, StateIdsFollowTheMovementMode)
{
    constexpr s32 none = -1; // no state entered
    struct Case
    {
        s32 mode;
        bool toGround;
        s32 id;
        s32 expected;
    };
    const Case cases[] = {
        // Ground keeps the ids; 12 has no state object and walks; 14 and above, and the
        // unknown literal -1, change nothing.
        {CMM_GROUND, false, 0, 0},
        {CMM_GROUND, false, 1, 1},
        {CMM_GROUND, false, 2, 2},
        {CMM_GROUND, false, 3, 3},
        {CMM_GROUND, false, 4, 4},
        {CMM_GROUND, false, 6, 6},
        {CMM_GROUND, false, 7, 7},
        {CMM_GROUND, false, 8, 8},
        {CMM_GROUND, false, 11, 11},
        {CMM_GROUND, false, 12, 0},
        {CMM_GROUND, false, 13, 13},
        {CMM_GROUND, false, 14, none},
        {CMM_GROUND, false, 99, none},
        {CMM_GROUND, false, -1, none},
        // Back to the ground forms only when asked.
        {CMM_GROUND, true, 6, 0},
        {CMM_GROUND, true, 7, 1},
        {CMM_GROUND, true, 8, 2},
        {CMM_GROUND, true, 9, 9},
        // In the air and in water walking and stopping fly.
        {CMM_FLYING, false, 0, 6},
        {CMM_FLYING, false, 1, 7},
        {CMM_FLYING, false, 2, 8},
        {CMM_FLYING, false, 3, 3},
        {CMM_FLYING, true, 7, 7},
        {CMM_FLYING, false, 12, 0},
        {CMM_FLYING, false, -1, none},
        {CMM_SWIMMING, false, 0, 6},
        {CMM_SWIMMING, false, 1, 7},
        {CMM_SWIMMING, false, 2, 8},
        {CMM_SWIMMING, false, 13, 13},
        {CMM_SWIMMING, false, 14, none},
    };
    for (const Case& c : cases) {
        CharacterObject* character = loadCharacter();
        // Entering the mode walks (or flies) first; start from no state again.
        character->getMovementMachine().setCurrentState(nullptr);
        character->setMovementMode(c.mode);
        character->getMovementMachine().setCurrentState(nullptr);
        character->setState(c.id, c.toGround);
        EXPECT_EQ(character->getStateId(), c.expected)
            << "mode " << c.mode << " id " << c.id << (c.toGround ? " to ground" : "");
        character->remove();
    }
}

TEST_F(CharacterStateMachineTest, TheMovementModeCarriesTheStateAcross)
{
    CharacterObject* character = loadCharacter();
    character->setState(CS_STOPPED, false);
    character->setMovementMode(CMM_FLYING);
    EXPECT_EQ(character->getStateId(), CS_FLYING_STOPPED);
    EXPECT_TRUE(character->isFlying());
    // Water is as good as air, so nothing changes.
    character->setMovementMode(CMM_SWIMMING);
    EXPECT_EQ(character->getStateId(), CS_FLYING_STOPPED);
    character->setMovementMode(CMM_GROUND);
    EXPECT_EQ(character->getStateId(), CS_STOPPED);
    // The CurrentState setter keeps a flying id on the ground.
    character->changeState(CS_FLYING_STOPPED);
    EXPECT_EQ(character->getStateId(), CS_FLYING_STOPPED);
    // Unknown modes are no change.
    for (s32 mode : {-1, 3, 7}) {
        character->setMovementMode(mode);
        EXPECT_EQ(character->getMovementMode(), CMM_GROUND);
    }
    // The default state takes the id as it is.
    character->setMovementMode(CMM_FLYING);
    character->setDefaultState(CS_STOPPED);
    character->setDefaultState(-1);
    EXPECT_EQ(character->getDefaultStateId(), CS_STOPPED);
    // Flying again restarted Flying Stopped, which keeps the previous state.
    EXPECT_EQ(character->getPreviousStateId(), CS_STOPPED);
    EXPECT_EQ(character->stateForId(-1), nullptr);
    EXPECT_EQ(character->stateForId(14), nullptr);
    EXPECT_EQ(character->stateForId(12), stateById(CS_WALKING));
}

TEST_F(CharacterStateMachineTest, StatesReportTheirIdsAndKinds)
{
    struct Case
    {
        s32 id;
        bool looped;
        bool stationary;
    };
    const Case cases[] = {{0, true, false}, {1, true, true},  {2, true, true},   {3, false, true}, {4, false, true},
                          {5, true, false}, {6, true, false}, {7, true, true},   {8, true, true},  {9, true, true},
                          {10, true, false}, {11, true, true}, {13, true, true}};
    for (const Case& c : cases) {
        const CharacterStateBase* state = stateById(c.id);
        EXPECT_EQ(state->getStateId(), c.id);
        EXPECT_EQ(state->isAnimationLooped(), c.looped) << c.id;
        EXPECT_EQ(state->isStationary(), c.stationary) << c.id;
        EXPECT_STREQ(kCharacterStateNames[c.id], kCharacterStateNames[state->getStateId()]);
    }
    // The player's jump is reached by reference only and reports itself as walking.
    EXPECT_EQ(PlayerJumpState::getInstance()->getStateId(), CS_PLAYER_WALKING);
    EXPECT_FALSE(PlayerJumpState::getInstance()->isStationary());
    for (s32 id = 0; id < 14; ++id)
        EXPECT_NE(stateById(id), PlayerJumpState::getInstance());
    EXPECT_STREQ(kCharacterStateNames[CS_NO_CHANGE], "No Change");
}

TEST_F(CharacterStateMachineTest, StoppingStartsTheClocksAndTheSlowKeyFreezesOnlyTheStateClock)
{
    test::FrameClock clock;
    CharacterObject* character = loadCharacter();
    character->setState(CS_STOPPED, false);
    EXPECT_EQ(character->getStoppedTime(), 0.0f);
    EXPECT_GE(character->getIdleDelay(), 10.0f);
    EXPECT_LE(character->getIdleDelay(), 20.0f);

    clock.setFrameDelta(0.05f);
    character->getMovementMachine().update();
    EXPECT_NEAR(character->getTimeInState(), 0.05f, 1e-4f);
    EXPECT_NEAR(character->getStoppedTime(), 0.05f, 1e-4f);

    characterServices().slowClockKeyHeld = [] { return true; };
    character->getMovementMachine().update();
    characterServices().slowClockKeyHeld = nullptr;
    EXPECT_NEAR(character->getTimeInState(), 0.05f, 1e-4f);
    EXPECT_GT(character->getStoppedTime(), 0.09f);

    // A frame longer than the clamp counts as the clamp.
    clock.setFrameDelta(0.5f);
    character->getMovementMachine().update();
    EXPECT_NEAR(character->getTimeInState(), 0.05f + CharacterObject::MaxFrameDelta, 1e-4f);
}

TEST_F(CharacterStateMachineTest, ChangingStatesBackAndForthAllocatesNothing)
{
    CharacterObject* character = loadCharacter();
    character->setState(CS_WALKING, false);
    character->setState(CS_STOPPED, false);
    SKIP_WITHOUT_ALLOCATION_COUNTING();
    const std::size_t before = countedAllocations();
    for (int i = 0; i < 10; ++i) {
        character->setState(CS_WALKING, false);
        character->setState(CS_STOPPED, false);
        character->setState(CS_STOPPED_TEMPORARY, false);
        character->getMovementMachine().revertToPreviousState();
    }
    EXPECT_EQ(countedAllocations() - before, 0u) << "a crowd changes states all the time";
}

} // namespace

namespace {

using CharacterStateGroundTest = chartest::CharacterMoveFixture;

// A temporary stop looks again every 2 s and, after 4 s without a way, starts its wait over
// from 2 s; a player-controlled character never retries.
TEST_F(CharacterStateGroundTest, ATemporaryStopRetriesOnItsClockUnlessThePlayerControlsIt)
{
    flatGround();
    for (const bool player : {false, true}) {
        chartest::TestCharacter* c = character({player ? 3.0f : 0.0f, 1.1f, 0});
        c->m_playerControlled = player;
        c->setState(CS_STOPPED_TEMPORARY, false);
        EXPECT_EQ(c->getStoppedTime(), 0.0f);
        float longest = 0.0f;
        for (int i = 0; i < 360; ++i) {
            tick(1);
            c->updateCharacter();
            longest = std::max(longest, c->getStoppedTime());
        }
        EXPECT_EQ(c->getStateId(), CS_STOPPED_TEMPORARY) << "nowhere to go";
        if (player)
            EXPECT_GT(longest, 5.5f);
        else
            EXPECT_LE(longest, 4.0f + 2.0f * kDt);
        c->remove();
    }
}

} // namespace
