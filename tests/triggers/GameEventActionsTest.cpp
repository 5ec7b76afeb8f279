/*
 * Runs the actions that change the time scale, send a named event and unlock an achievement inside
 * a small test level. The fixture puts recorders in place of the real services, so a test builds
 * an action from text attributes, executes it and compares the vectors the recorders filled.
 * Warnings are judged by counting log lines, and saved settings by writing an action into a fresh
 * attribute set and reading that back. The time scale tests also depend on lifetime, since
 * destroying a fired action has an effect of its own.
 */
#include "triggers/GameEventActions.h"
#include "core/attributes/AttributeSet.h"
#include "core/log/Log.h"
#include "scene/NamedEvent.h"
#include "scene/SceneServices.h"
#include "scene/VariableObject.h"
#include "triggers/Condition.h"
#include "triggers/TriggerEventInfo.h"
#include "triggers/TriggerObject.h"
#include "triggers/TriggerServices.h"
#include "triggers/TriggerSystem.h"

#include "TriggerTestLevel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace irr;

namespace {

class GameEventActionsTest : public test::TriggerTestLevel
{
protected:
    void SetUp() override
    {
        // The base level comes first, and the recorders are assigned after it, so nothing the base
        // puts into the services can replace them.
        TriggerTestLevel::SetUp();
        registerTriggerTypes();
        triggerServices().setTimeScale = [this](f32 factor) { scales.push_back(factor); };
        triggerServices().unlockAchievement = [this](const c8* id) { unlocked.emplace_back(id); };
        // TearDown passes the same object and method to take this handler off again. A handler
        // left behind would point at a fixture that no longer exists, because each test gets a new
        // one.
        namedEvent().addHandler(this, &GameEventActionsTest::onEvent);
    }
    void TearDown() override
    {
        namedEvent().removeHandler(this, &GameEventActionsTest::onEvent);
        // Done here rather than at the end of the test that turns logging on, so a test that stops
        // early does not leave it on for the next.
        triggerLoggingEnabled = false;
        TriggerTestLevel::TearDown();
    }
    void onEvent(const NamedEvent& event) { sent.emplace_back(event.name.c_str()); }

    TriggerObject* addTrigger(s32 id, s32 action)
    {
        auto* t = new TriggerObject(root(), smgr(), id);
        // Gives up the reference that new created. The parent node then keeps the trigger alive,
        // and remove() can destroy it.
        t->drop();
        t->setName("Owner");
        t->setTriggerCondition(CT_MANUAL_ACTIVATION_ONLY);
        t->setOnTriggerEvent(action);
        return t;
    }
    // Executes the action directly with a default event, so neither a trigger nor its condition
    // decides whether it runs.
    static void fire(Action& action)
    {
        TriggerEventInfo event;
        action.execute(event);
    }
    // Counts lines, not occurrences: a line holding the text twice counts once. The log is kept in
    // a local so that both iterators come from the same vector.
    long countLines(const std::string& piece) const
    {
        const std::vector<std::string> lines = log();
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& line) { return line.find(piece) != std::string::npos; });
    }

    std::vector<f32> scales;
    std::vector<std::string> unlocked;
    std::vector<std::string> sent;
};

// Numbers are held between 0.05 and 1, so 0.01 and -3 both give 0.05 and 2 gives 1. Text must be a
// number to its end: "0.5x" is refused whole instead of being read as 0.5. A missing attribute
// also gives 1, but without a warning.
TEST_F(GameEventActionsTest, TimeScaleIsClampedAndAnythingButANumberReadsNormalSpeed)
{
    struct Case
    {
        const c8* text;
        f32 expected;
        bool warns;
    };
    const Case cases[] = {
        {"0.5", 0.5f, false}, {"0.01", 0.05f, false}, {"2", 1.f, false},   {"-3", 0.05f, false},
        {"nan", 1.f, true},   {"slow", 1.f, true},    {"0.5x", 1.f, true}, {nullptr, 1.f, false},
    };
    SceneObject* owner = addObject(nullptr, 1);
    for (const Case& c : cases) {
        const std::string label = c.text ? c.text : "(absent)";
        // Warnings of earlier cases stay in the log, so each case is judged by the difference.
        const long before = countLines("TimeScale");
        auto action = c.text ? test::actionFromText(AT_CHANGE_TIME_SCALE, owner, {{"TimeScale", c.text}})
                             : test::actionFromText(AT_CHANGE_TIME_SCALE, owner, {});
        EXPECT_FLOAT_EQ(static_cast<ChangeTimeScaleAction&>(*action).getTimeScale(), c.expected) << label;
        EXPECT_EQ(countLines("TimeScale") - before, c.warns ? 1 : 0) << label;
    }
    // A number attribute that holds no number reads the same.
    test::AttributeSetPtr in(createAttributeSet());
    // This path parses no text. NaN makes every less-than and greater-than test false, so a clamp
    // made of comparisons alone could let it through.
    in->addFloat("TimeScale", std::nanf(""));
    ChangeTimeScaleAction fromFloat(owner);
    fromFloat.deserializeAttributes(in.get(), nullptr);
    EXPECT_FLOAT_EQ(fromFloat.getTimeScale(), 1.f);
}

TEST_F(GameEventActionsTest, TimeScaleHoldsWhileTheActionLivesAndEitherOfTwoRestoresIt)
{
    TriggerObject* slow = addTrigger(1, AT_NOTHING);
    auto half = test::actionFromText(AT_CHANGE_TIME_SCALE, slow, {{"TimeScale", "0.5"}});
    auto quarter = test::actionFromText(AT_CHANGE_TIME_SCALE, slow, {{"TimeScale", "0.25"}});
    // An action that never fired leaves the game's speed alone when it goes.
    test::actionFromText(AT_CHANGE_TIME_SCALE, slow, {{"TimeScale", "0.1"}}).reset();
    // Three actions have been built by now and none has fired, so reading the attributes must not
    // set the speed either.
    EXPECT_TRUE(scales.empty());

    fire(*half);
    fire(*quarter);
    EXPECT_EQ(scales, (std::vector<f32>{0.5f, 0.25f})); // the last fired wins
    // Restoring does not look at who fired last: this writes 1 although quarter fired later and
    // still lives.
    half.reset();
    EXPECT_EQ(scales.back(), 1.f);

    // The trigger's own action goes with the trigger.
    slow->setOnTriggerEvent(AT_CHANGE_TIME_SCALE);
    // The trigger made its own action, so the settings are read straight into that one instead of
    // building another from text.
    test::AttributeSetPtr in(createAttributeSet());
    in->addFloat("TimeScale", 0.3f);
    slow->getAction()->deserializeAttributes(in.get(), nullptr);
    fire(*slow->getAction());
    EXPECT_FLOAT_EQ(scales.back(), 0.3f);
    // Removing the trigger destroys it together with its action. As quarter is still alive, the 1
    // that follows comes from the trigger's own action.
    slow->remove();
    EXPECT_EQ(scales.back(), 1.f);
}

// The variable is read at each firing, not when the attributes are read: one action sends
// Bell_Rang and, after the text changes, Bell_Stopped.
TEST_F(GameEventActionsTest, SendEventTakesTheNameFromAStringVariable)
{
    SceneObject* owner = addObject(nullptr, 1);
    VariableObject* text = addVariable(nullptr, 30, "Text", 0.f);
    text->setVariableType(VT_STRING);
    text->setValueText("Bell_Rang");
    registerAll();

    auto fromVariable =
        test::actionFromText(AT_SEND_EVENT, owner, {{"SendEventVarObjID", "30"}, {"SendEventName", "Stored"}});
    auto unresolved =
        test::actionFromText(AT_SEND_EVENT, owner, {{"SendEventVarObjID", "99"}, {"SendEventName", "Stored"}});
    auto plain = test::actionFromText(AT_SEND_EVENT, owner, {{"SendEventName", "Gate_Open"}});
    auto empty = test::actionFromText(AT_SEND_EVENT, owner, {});
    for (Action* action : {fromVariable.get(), unresolved.get(), plain.get(), empty.get()})
        fire(*action);
    // A reference to nothing keeps the stored name, and an empty name is still sent.
    EXPECT_EQ(sent, (std::vector<std::string>{"Bell_Rang", "Stored", "Gate_Open", ""}));
    text->setValueText("Bell_Stopped");
    fire(*fromVariable);
    EXPECT_EQ(sent.back(), "Bell_Stopped");

    // With a variable named, the stored name is not written; a copy sends the same.
    test::AttributeSetPtr out(createAttributeSet());
    fromVariable->serializeAttributes(out.get(), nullptr);
    EXPECT_FALSE(out->existsAttribute("SendEventName"));
    // clone() hands over a new object that the caller must delete, hence the unique_ptr.
    std::unique_ptr<Action> copy(plain->clone(owner));
    fire(*copy);
    EXPECT_EQ(sent.back(), "Gate_Open");
}

TEST_F(GameEventActionsTest, AchievementUnlocksByIdExceptInAUserMadeLevel)
{
    triggerLoggingEnabled = true;
    bool userLevel = false;
    // Asked again at each firing, so flipping the local changes the answer for the action that
    // already exists.
    sceneServices().isUserLevel = [&userLevel] { return userLevel; };
    TriggerObject* owner = addTrigger(1, AT_NOTHING);
    auto action = test::actionFromText(AT_UNLOCK_ACHIEVEMENT, owner, {{"AchievementID", "Pair"}});

    fire(*action);
    EXPECT_EQ(unlocked, std::vector<std::string>{"Pair"});

    userLevel = true;
    // Capturing starts after the allowed firing, so the printed text holds the two refused ones
    // only. They must give two trigger lines but a single refusal message in the log.
    testing::internal::CaptureStdout();
    fire(*action);
    fire(*action);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(unlocked.size(), 1u);
    EXPECT_EQ(countLines("user-made level unlocks no achievement"), 1);
    // Every firing writes its trigger line.
    long firings = 0;
    for (std::size_t at = printed.find("- Unlock Achievement"); at != std::string::npos;
         at = printed.find("- Unlock Achievement", at + 1))
        ++firings;
    EXPECT_EQ(firings, 2);
}

TEST_F(GameEventActionsTest, AchievementIdIsWrittenAsAChoiceOfTheListWithItsTexts)
{
    SceneObject* owner = addObject(nullptr, 1);
    // The null entry ends the list. Being static, the array can be returned by a lambda without a
    // capture.
    static const c8* const ids[] = {"FirstSteps", "Pair", nullptr};
    triggerServices().getAchievementIds = [] { return ids; };
    triggerServices().describeAchievement = [](const c8* id, core::stringw& name, core::stringw& description) {
        if (std::string(id) != "Pair")
            return false;
        name = L"Pair";
        description = L"Catch two at once.";
        return true;
    };
    // "Nowhere" is not in the list, yet it must be written unchanged, so saving does not lose an
    // id the list lacks. It gets no description because the service returns false for it.
    for (const c8* id : {"Pair", "Nowhere"}) {
        auto action = test::actionFromText(AT_UNLOCK_ACHIEVEMENT, owner, {{"AchievementID", id}});
        test::AttributeSetPtr out(createAttributeSet());
        action->serializeAttributes(out.get(), nullptr);
        EXPECT_EQ(out->getAttributeType("AchievementID"), io::EAT_ENUM) << id;
        EXPECT_STREQ(out->getAttributeAsString("AchievementID").c_str(), id);
        const bool known = std::string(id) == "Pair";
        EXPECT_EQ(out->existsAttribute("AchievementDesc"), known) << id;
        if (known)
            EXPECT_TRUE(out->getAttributeAsStringW("AchievementDesc") == L"Catch two at once.");
    }
}

} // namespace
