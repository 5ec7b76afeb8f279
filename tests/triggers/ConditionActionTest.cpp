/*
 * Pins down the behaviour that conditions and actions share: creation from a type index, reading
 * and writing attributes, per-object timers, and the choice of target objects from an expression.
 * Several tests need no trigger: they make an object through its factory with a null trigger, feed
 * it attributes or timers, and read its state back. The target tests build a real trigger or
 * registered scene objects instead, because an expression is resolved against the scene.
 */
#include "core/attributes/AttributeSet.h"
#include "triggers/Action.h"
#include "triggers/Condition.h"
#include "triggers/Expression.h"
#include "triggers/TriggerEventInfo.h"
#include "triggers/TriggerObject.h"

#include "triggers/TriggerTestLevel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace irr;

namespace {

struct Drop
{
    // Attribute sets are reference counted, so the smart pointer has to give up its reference with
    // drop() instead of deleting the set.
    void operator()(AttributeSet* set) const { set->drop(); }
};
using SetPtr = std::unique_ptr<AttributeSet, Drop>;

class ConditionActionTest : public test::TriggerTestLevel
{};

TEST_F(ConditionActionTest, FactoriesMakeTheBaseTypesAndKeepUnknownOnes)
{
    // The index is what the factory is asked for, the type is what it must return, and met is the
    // state after one update. Indexes outside the table, here 99 and -1, fall back to
    // CT_IMMEDIATELY and are therefore met.
    struct Case
    {
        s32 index;
        s32 type;
        bool met;
    } cases[] = {{CT_MANUAL_ACTIVATION_ONLY, CT_MANUAL_ACTIVATION_ONLY, true},
                 {CT_IMMEDIATELY, CT_IMMEDIATELY, true},
                 {CT_LEVEL_DESERIALIZATION, CT_LEVEL_DESERIALIZATION, false},
                 {CT_OBJECT_INSIDE, CT_OBJECT_INSIDE, false},
                 {99, CT_IMMEDIATELY, true},
                 {-1, CT_IMMEDIATELY, true}};
    for (const Case& c : cases) {
        std::unique_ptr<Condition> condition(createCondition(c.index, nullptr));
        condition->update();
        EXPECT_EQ(condition->getTypeIndex(), c.type) << c.index;
        EXPECT_EQ(condition->isMet(), c.met) << c.index;
    }
    EXPECT_EQ(std::unique_ptr<Action>(createAction(AT_CHANGE_MUSIC, nullptr))->getTypeIndex(), AT_CHANGE_MUSIC);
    // AT_COUNT is no action type of its own. Actions fall back to AT_NOTHING, so an unknown index
    // has no effect, while an unknown condition becomes one that is met.
    EXPECT_EQ(std::unique_ptr<Action>(createAction(AT_COUNT, nullptr))->getTypeIndex(), AT_NOTHING);
    EXPECT_STREQ(conditionTypeLiterals[CT_LEVEL_DESERIALIZATION], "On Level Deserialization");
    // Both literal tables hold a null pointer at the count index, which lets code that walks them
    // find the end.
    EXPECT_EQ(conditionTypeLiterals[CT_COUNT], nullptr);
    EXPECT_STREQ(actionTypeLiterals[AT_UNLOCK_ACHIEVEMENT], "Unlock Achievement");
    EXPECT_EQ(actionTypeLiterals[AT_COUNT], nullptr);
}

TEST_F(ConditionActionTest, ApplyEventPerObjectBelongsToManualActivationOnly)
{
    for (s32 type : {CT_MANUAL_ACTIVATION_ONLY, CT_IMMEDIATELY, CT_LEVEL_DESERIALIZATION}) {
        std::unique_ptr<Condition> condition(createCondition(type, nullptr));
        SetPtr out(createAttributeSet());
        condition->serializeAttributes(out.get(), nullptr);
        EXPECT_EQ(out->existsAttribute("ApplyEventPerObject"), type == CT_MANUAL_ACTIVATION_ONLY) << type;

        SetPtr in(createAttributeSet());
        in->addBool("ApplyEventPerObject", true);
        condition->deserializeAttributes(in.get(), nullptr);
        // The set holds true for each type, but only manual activation takes it over; the other
        // two ignore the attribute and stay false.
        EXPECT_EQ(condition->applyEventPerObject(), type == CT_MANUAL_ACTIVATION_ONLY) << type;
        // Missing, it keeps its value.
        SetPtr empty(createAttributeSet());
        condition->deserializeAttributes(empty.get(), nullptr);
        EXPECT_EQ(condition->applyEventPerObject(), type == CT_MANUAL_ACTIVATION_ONLY) << type;
    }
    std::unique_ptr<Condition> original(createCondition(CT_MANUAL_ACTIVATION_ONLY, nullptr));
    original->setApplyEventPerObject(true);
    std::unique_ptr<Condition> copy(original->clone(nullptr));
    EXPECT_EQ(copy->getTypeIndex(), CT_MANUAL_ACTIVATION_ONLY);
    EXPECT_TRUE(copy->applyEventPerObject());
}

TEST_F(ConditionActionTest, TimersOnlyRunWhileStarted)
{
    std::unique_ptr<Condition> condition(createCondition(CT_IMMEDIATELY, nullptr));
    SceneObject* a = addObject(nullptr, 1);
    SceneObject* b = addObject(nullptr, 2);
    SceneObject* c = addObject(nullptr, 3);
    // The three values cover a running timer, one at zero and a negative one. Only a value above
    // zero advances, so 0.5 becomes 0.75 after a step of 0.25, while 0 and -1 stay as they are.
    // Starting a timer therefore means giving it a positive value.
    condition->getObjectTimers()[a] = 0.5f;
    condition->getObjectTimers()[b] = 0.f;
    condition->getObjectTimers()[c] = -1.f;
    condition->advanceTimers(0.25f);
    EXPECT_FLOAT_EQ(condition->getObjectTimers()[a], 0.75f);
    EXPECT_FLOAT_EQ(condition->getObjectTimers()[b], 0.f);
    EXPECT_FLOAT_EQ(condition->getObjectTimers()[c], -1.f);
    condition->reset();
    // A reset removes the entries themselves; it does not just set them to zero.
    EXPECT_TRUE(condition->getObjectTimers().empty());
    EXPECT_EQ(condition->prefixedName("Speed"), "Speed");
    condition->setNamePrefix("Start");
    // The prefix is joined to the name directly, with no separator, and an empty prefix leaves the
    // name unchanged.
    EXPECT_EQ(condition->prefixedName("Speed"), "StartSpeed");
}

TEST_F(ConditionActionTest, UndoIsReadAndWrittenOnlyByActionsThatOfferIt)
{
    std::unique_ptr<Action> action(createAction(AT_NOTHING, nullptr));
    SetPtr in(createAttributeSet());
    in->addBool("UndoOnTriggerRevert", true);
    action->deserializeAttributes(in.get(), nullptr);
    // AT_NOTHING does not offer undo, so the true passed in is ignored and nothing is written back
    // either.
    EXPECT_FALSE(action->getUndoOnRevert());
    SetPtr out(createAttributeSet());
    action->serializeAttributes(out.get(), nullptr);
    EXPECT_EQ(out->getAttributeCount(), 0u);
    // Executing, reversing and updating "Nothing" has no effect.
    TriggerEventInfo event;
    action->execute(event);
    action->reverse(event);
    action->update();
    // A fresh event starts with a delay of -1 and no triggering object, and both must survive the
    // three calls.
    EXPECT_EQ(event.delayTimer, -1.f);
    EXPECT_EQ(event.triggeringObject, nullptr);
}

TEST_F(ConditionActionTest, EventRecordsKeepOnlyPhysicsObjects)
{
    SceneObject* plain = addObject(nullptr, 1);
    // The object exists but is not a physics object, so the record holds null, just as it does
    // when given null.
    EXPECT_EQ(TriggerEventInfo(plain).triggeringObject, nullptr);
    EXPECT_EQ(TriggerEventInfo(nullptr).triggeringObject, nullptr);
}

TEST_F(ConditionActionTest, EventTargetsWithoutPerObjectTransforms)
{
    auto* trigger = new TriggerObject(root(), smgr(), 7);
    trigger->drop();
    SceneObject* ball = addObject(nullptr, 40);
    std::vector<SceneObject*> targets;
    Action* action = trigger->getAction();
    action->collectEventTargets("", ball, targets, false);
    // The list still holds the ball from the first call. Without a per-object condition this
    // expression also ends at the triggering object, which must not be listed twice.
    action->collectEventTargets(".5", ball, targets, false);
    EXPECT_EQ(targets, std::vector<SceneObject*>{ball}) << "once, without a per-object condition";
    ball->setVisible(false);
    targets.clear();
    // With the last argument true, a hidden triggering object is left out.
    action->collectEventTargets("", ball, targets, true);
    EXPECT_TRUE(targets.empty());
}

TEST_F(ConditionActionTest, EventTargetsThroughPerObjectTransforms)
{
    test::TestClassObject* cls = addClass(nullptr, 3);
    SceneObject* member = addObject(cls, 4);
    addObject(cls, 5);
    SceneObject* loose = addObject(nullptr, 41);
    registerAll();
    auto* trigger = new TriggerObject(root(), smgr(), 7);
    trigger->drop();
    // The per-object flag belongs to manual activation, so the condition gets that type along with
    // the flag; with both set, the expression is applied to the triggering object.
    trigger->getCondition()->setTypeIndex(CT_MANUAL_ACTIVATION_ONLY);
    trigger->getCondition()->setApplyEventPerObject(true);
    std::vector<SceneObject*> targets;
    trigger->getAction()->collectEventTargets(".class", loose, targets, false);
    EXPECT_EQ(targets, std::vector<SceneObject*>{loose}) << "outside any class instance: the object itself";
    targets.clear();
    // Object 4 lies inside class 3, so ".class" leads to the class itself. Its sibling 5 is not
    // collected.
    trigger->getAction()->collectEventTargets(".class", member, targets, false);
    EXPECT_EQ(targets, std::vector<SceneObject*>{cls});
}

TEST_F(ConditionActionTest, ExpressionMatchesForVariables)
{
    addObject(nullptr, 12);
    SceneObject* thirteen = addObject(nullptr, 13);
    auto* lamps = addVariable(nullptr, 30, "Pointer", 0.f);
    lamps->setVariableType(VT_OBJECT_ID);
    lamps->setObjectIdValue(13);
    registerAll();
    lamps->OnAnimate(0);
    std::vector<SceneObject*> found;
    // The bar separates alternatives. "Pointer" finds the variable by name and yields object 13,
    // which it refers to, not the variable; 99 matches nothing and adds nothing. Object 12 is
    // named by neither part, so it must stay out.
    collectExpressionMatches(lamps, "Pointer|99", found);
    EXPECT_EQ(found, std::vector<SceneObject*>{thirteen}) << "a name lists what the variable names";
    found.clear();
    // An empty expression matches nothing here, whereas collectEventTargets() takes it to mean the
    // triggering object.
    collectExpressionMatches(lamps, "", found);
    EXPECT_TRUE(found.empty());
}

} // namespace
