/*
 * Checks what a cancel action does to the objects it names: a cutscene, a trigger with delayed
 * children, an event object and a plain object. A counting action stands behind the event objects
 * and records executions and cancellations in two file-wide counters. Tests build the scene,
 * register it, start delayed work, fire the cancel action directly and then run more frames to see
 * whether the delayed work still happens. Setup resets the counters, and teardown takes the
 * counting action out of the registry.
 */
#include "objects/CancelTriggerAction.h"
#include "core/log/Log.h"
#include "objects/CutsceneObject.h"
#include "objects/ObjectTypes.h"
#include "triggers/Condition.h"
#include "triggers/TriggerEventInfo.h"
#include "triggers/TriggerEventObject.h"
#include "triggers/TriggerObject.h"
#include "triggers/TriggerSystem.h"

#include "triggers/TriggerTestLevel.h"

#include <gtest/gtest.h>

#include <string>

using namespace irr;

namespace {

// The counting actions are created through the registered factory, so the tests read these shared
// counters instead of holding the actions. SetUp must zero them, or counts would carry over
// between tests.
int executed = 0;
int cancelled = 0;

// Counts what its owner asks of it.
class CountingAction : public Action
{
public:
    // The type index matches the type the factory is registered under, so the action reports the
    // type it was created for.
    explicit CountingAction(SceneObject* owner) : Action(owner) { m_typeIndex = AT_CUSTOM_LOGIC; }
    void execute(TriggerEventInfo&) override { ++executed; }
    void cancel() override { ++cancelled; }
};

class CancelTriggerActionTest : public test::TriggerTestLevel
{
protected:
    void SetUp() override
    {
        TriggerTestLevel::SetUp();
        registerTriggerTypes();
        registerObjectTypes();
        // Registered after the standard types, so that a later registration cannot take the place
        // of the counting action.
        registerActionType(AT_CUSTOM_LOGIC, [](SceneObject* o) -> Action* { return new CountingAction(o); });
        executed = 0;
        cancelled = 0;
    }
    void TearDown() override
    {
        registerActionType(AT_CUSTOM_LOGIC, nullptr);
        // Logging is a global switch. It is turned off here too, so a test that ends early cannot
        // leave it on for the next one.
        triggerLoggingEnabled = false;
        TriggerTestLevel::TearDown();
    }
    TriggerEventObject* addEvent(scene::ISceneNode* parent, s32 id, f32 delay)
    {
        auto* event = new TriggerEventObject(parent, smgr(), id);
        event->drop();
        // The delay is in seconds, the unit that run() advances by.
        event->setEventDelay(delay);
        event->setOnTriggerEvent(AT_CUSTOM_LOGIC);
        return event;
    }
    TriggerObject* addTrigger(s32 id, s32 action)
    {
        auto* t = new TriggerObject(root(), smgr(), id);
        t->drop();
        t->setName("Canceller");
        // Manual activation keeps the frames in run() from firing the trigger by themselves, so
        // the tests decide when something happens.
        t->setTriggerCondition(CT_MANUAL_ACTIVATION_ONLY);
        t->setOnTriggerEvent(action);
        return t;
    }
    // Frames of a tenth of a second over the whole scene.
    void run(f32 seconds)
    {
        // Adding 0.1f repeatedly gathers rounding error. The small margin prevents an extra frame
        // when t lands just below the end, so run(2.f) makes 20 frames and run(1.5f) makes 15.
        for (f32 t = 0.f; t < seconds - 1e-4f; t += 0.1f) {
            setFrameDelta(0.1f);
            // The scene clock counts milliseconds, so 100 matches the 0.1 second frame delta set
            // above. The two must move together.
            m_now += 100;
            root()->OnAnimate(m_now);
        }
    }
    static void fire(Action& action)
    {
        TriggerEventInfo event;
        action.execute(event);
    }
    // Kept between run() calls so that scene time carries on: after run(2.f) it stands at 3000,
    // and the next run continues from there.
    u32 m_now = 1000;
};

TEST_F(CancelTriggerActionTest, StopsARunningCutsceneAndATriggersChildrenWithALineEach)
{
    auto* cutscene = new CutsceneObject(root(), smgr(), 30);
    cutscene->drop();
    cutscene->setCutsceneDuration(10.f);
    TriggerEventObject* scene = addEvent(cutscene, 31, 5.f);
    TriggerObject* door = addTrigger(20, AT_NOTHING);
    TriggerEventObject* later = addEvent(door, 21, 3.f);
    auto* bystander = new SceneObject(root(), smgr(), 40);
    bystander->drop();
    TriggerObject* canceller = addTrigger(1, AT_CANCEL_TRIGGER);
    test::AttributeSetPtr in(createAttributeSet());
    in->addString("ObjectID", "99"); // the older name loses to the newer
    in->addString("ObjectIDs", "20|30|40");
    canceller->getAction()->deserializeAttributes(in.get(), nullptr);
    registerAll();

    cutscene->start();
    TriggerEventInfo event;
    door->runTriggerEvent(event);
    // After two seconds the delays of 5 and 3 seconds and the 10 second cutscene are all still
    // open, so there is something left to cancel.
    run(2.f);
    ASSERT_TRUE(cutscene->isPlaying());
    ASSERT_TRUE(scene->hasPendingEvent());
    ASSERT_TRUE(later->hasPendingEvent());

    triggerLoggingEnabled = true;
    // Capturing surrounds only the cancel call, so output from the frames before it cannot add to
    // the count.
    testing::internal::CaptureStdout();
    fire(*canceller->getAction());
    const std::string printed = testing::internal::GetCapturedStdout();
    triggerLoggingEnabled = false;

    // The cutscene is at its end and its event inside it dropped; the trigger's delayed child
    // is dropped too; the plain object is left alone but still logged.
    EXPECT_FLOAT_EQ(cutscene->getElapsed(), 10.f);
    EXPECT_FALSE(scene->hasPendingEvent());
    EXPECT_FALSE(later->hasPendingEvent());
    // Six more seconds bring the total to 8, past both delays. A zero count therefore shows that
    // the events were dropped and not merely still waiting.
    run(6.f);
    EXPECT_FALSE(cutscene->isPlaying());
    EXPECT_EQ(executed, 0);
    int lines = 0;
    // Each search resumes one character after the last hit. Three hits are expected, one for each
    // of the ids 20, 30 and 40.
    for (std::size_t at = printed.find(") - Cancel Trigger"); at != std::string::npos;
         at = printed.find(") - Cancel Trigger", at + 1))
        ++lines;
    EXPECT_EQ(lines, 3) << printed;
}

TEST_F(CancelTriggerActionTest, EventObjectCancelsItsActionButKeepsItsQueue)
{
    // An event object acts for the trigger above it.
    TriggerEventObject* event = addEvent(addTrigger(20, AT_NOTHING), 21, 1.f);
    auto cancel = test::actionFromText(AT_CANCEL_TRIGGER, addTrigger(1, AT_NOTHING), {{"ObjectIDs", "21"}});
    registerAll();
    TriggerEventInfo info;
    event->runEvent(info);
    ASSERT_TRUE(event->hasPendingEvent());

    fire(*cancel);
    // The cancel reaches the event object's action and raises the counter, while the queued event
    // stays pending. Its one second delay ends within the next 1.5 seconds, so the action still
    // executes once.
    EXPECT_EQ(cancelled, 1);
    EXPECT_TRUE(event->hasPendingEvent());
    run(1.5f);
    EXPECT_EQ(executed, 1);

    // A copy cancels the same objects.
    std::unique_ptr<Action> copy(cancel->clone(cancel->getOwner()));
    // The count going from 1 to 2 shows that the clone carries the target ids with it.
    fire(*copy);
    EXPECT_EQ(cancelled, 2);
}

} // namespace
