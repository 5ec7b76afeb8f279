#include "core/RunState.h"
#include "core/attributes/AttributeSet.h"
#include "scene/NamedEvent.h"
#include "triggers/Action.h"
#include "triggers/EventCondition.h"
#include "triggers/TriggerObject.h"
#include "triggers/TriggerSystem.h"

#include "triggers/TriggerTestLevel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace irr;

namespace {

int actionRuns = 0;
// Set by the test: the action sends this event whenever it runs (a trigger that answers itself).
const c8* echoedEvent = nullptr;

class CountingAction : public Action
{
public:
    explicit CountingAction(SceneObject* owner) : Action(owner) { m_typeIndex = AT_SEND_EVENT; }
    void execute(TriggerEventInfo&) override
    {
        ++actionRuns;
        if (echoedEvent)
            sendNamedEvent(echoedEvent);
    }
};

class EventConditionTest : public test::TriggerTestLevel
{
protected:
    void SetUp() override
    {
        TriggerTestLevel::SetUp();
        registerEventCondition();
        registerActionType(AT_SEND_EVENT, [](SceneObject* o) -> Action* { return new CountingAction(o); });
        actionRuns = 0;
        echoedEvent = nullptr;
        resetTriggerUpdateCounter();
        for (int i = 0; i < 3; ++i)
            countTriggerRunningUpdate();
    }
    void TearDown() override
    {
        registerActionType(AT_SEND_EVENT, nullptr);
        TriggerTestLevel::TearDown();
    }

    // A trigger read from a level's attributes: "On Event" for the name, the counting action.
    TriggerObject* addListener(const char* eventName, bool resolveImmediately)
    {
        auto* t = new TriggerObject(root(), smgr(), 5);
        t->drop();
        t->setName("Listener");
        test::AttributeSetPtr in(createAttributeSet());
        in->addString("TriggerCondition", "On Event");
        in->addString("EventName", eventName);
        in->addBool("ResolveImmediately", resolveImmediately);
        in->addString("OnTriggerEvent", actionTypeLiterals[AT_SEND_EVENT]);
        t->deserializeAttributes(in.get(), nullptr);
        return t;
    }
    void tick()
    {
        countTriggerRunningUpdate();
        setFrameDelta(0.1f);
        root()->OnAnimate(runState().getTimeMs());
    }
};

TEST_F(EventConditionTest, EventsBetweenTwoUpdatesFireOnceAndOnlyTheExactName)
{
    addListener("Bell_Rung", false);
    tick();
    sendNamedEvent("Bell_Rung");
    sendNamedEvent("Bell_Rung");
    sendNamedEvent("bell_rung");
    EXPECT_EQ(actionRuns, 0) << "without ResolveImmediately the trigger waits for its update";
    tick();
    EXPECT_EQ(actionRuns, 1);
    tick();
    tick();
    EXPECT_EQ(actionRuns, 1) << "the event is consumed by one update";

    sendNamedEvent("bell_rung");
    sendNamedEvent("Bell");
    tick();
    EXPECT_EQ(actionRuns, 1);
    sendNamedEvent("Bell_Rung");
    tick();
    EXPECT_EQ(actionRuns, 2) << "a later event is a new rising edge";
}

TEST_F(EventConditionTest, AnInactiveTriggerLosesTheEvent)
{
    for (bool resolveImmediately : {false, true}) {
        SCOPED_TRACE(resolveImmediately);
        actionRuns = 0;
        TriggerObject* t = addListener("Door", resolveImmediately);
        tick();
        t->setActive(false);
        sendNamedEvent("Door");
        t->setActive(true);
        tick();
        tick();
        EXPECT_EQ(actionRuns, 0);
        t->remove();
    }
}

TEST_F(EventConditionTest, ResolveImmediatelyRunsInsideTheSendAndNotAgain)
{
    TriggerObject* t = addListener("Lever_Pulled", true);
    tick();
    sendNamedEvent("Lever_Pulled");
    EXPECT_EQ(actionRuns, 1) << "the action runs inside the sending call";
    EXPECT_TRUE(t->isConditionMet());
    tick();
    tick();
    EXPECT_EQ(actionRuns, 1) << "the next update sees no rising edge";
}

TEST_F(EventConditionTest, ATriggerAnsweringItsOwnEventStopsAtTheDepthGuard)
{
    echoedEvent = "Echo";
    addListener("Echo", true);
    tick();
    sendNamedEvent("Echo");
    EXPECT_EQ(actionRuns, kMaxTriggerDepth);
    EXPECT_EQ(TriggerDepthGuard::currentDepth(), 0);
    int errors = 0;
    for (const std::string& line : log())
        errors += line.find("ERROR: Triggers fired each other more than 32 deep") != std::string::npos ? 1 : 0;
    EXPECT_EQ(errors, 1);

    // The chain ends and the next send starts a new one.
    sendNamedEvent("Echo");
    EXPECT_EQ(actionRuns, 2 * kMaxTriggerDepth);
}

// Two triggers that each answer the event with itself would double the firings at every level
// (2^32 under the depth cap): each listener's chain stops at its budget of firings, with one
// error per chain, and the next send starts afresh.
TEST_F(EventConditionTest, TwoTriggersEchoingEachOtherStopAtTheChainsBudget)
{
    echoedEvent = "Echo";
    addListener("Echo", true);
    addListener("Echo", true);
    tick();
    sendNamedEvent("Echo");
    EXPECT_EQ(actionRuns, 2 * kMaxTriggerChainFirings);
    EXPECT_EQ(TriggerDepthGuard::currentDepth(), 0);
    int errors = 0;
    for (const std::string& line : log())
        errors += line.find("ERROR: Triggers fired each other more than") != std::string::npos;
    EXPECT_EQ(errors, 2);
    sendNamedEvent("Echo");
    EXPECT_EQ(actionRuns, 4 * kMaxTriggerChainFirings);
}

TEST_F(EventConditionTest, TheHandlerLivesExactlyAsLongAsTheCondition)
{
    const auto handlers = namedEvent().getHandlerCount();
    TriggerObject* t = addListener("Gong", false);
    EXPECT_EQ(namedEvent().getHandlerCount(), handlers + 1);

    // A copy listens on its own and carries the settings.
    std::unique_ptr<Condition> copy(t->getCondition()->clone(t));
    auto* copied = dynamic_cast<EventCondition*>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->getEventName(), "Gong");
    EXPECT_EQ(namedEvent().getHandlerCount(), handlers + 2);
    copy.reset();

    // Another condition type replaces it: the old handler goes with it.
    t->setTriggerCondition(CT_IMMEDIATELY);
    EXPECT_EQ(namedEvent().getHandlerCount(), handlers);

    // Made outside the run it never listens; destroyed after the run ended it still leaves.
    runState().runtimeActive = false;
    {
        EventCondition editorCondition(t);
        EXPECT_FALSE(editorCondition.isListening());
    }
    runState().runtimeActive = true;
    auto* running = new EventCondition(t);
    runState().runtimeActive = false;
    delete running;
    runState().runtimeActive = true;
    EXPECT_EQ(namedEvent().getHandlerCount(), handlers);
    sendNamedEvent("Gong"); // reaches no destroyed condition (checked under ASan)
}

TEST_F(EventConditionTest, AConditionOutsideATriggerKeepsTheEventForItsUpdate)
{
    SceneObject* owner = addObject(nullptr, 40);
    EventCondition condition(owner);
    condition.setEventName("Shout");
    condition.setResolveImmediately(true); // no trigger to run: the event waits for the update
    sendNamedEvent("Shout");
    condition.update();
    EXPECT_TRUE(condition.isMet());
    condition.update();
    EXPECT_FALSE(condition.isMet());
}

} // namespace
