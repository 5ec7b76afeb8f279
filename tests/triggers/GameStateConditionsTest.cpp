/*
 * Checks the conditions that look at a variable, a quest or an attribute of the saved game. Each
 * is built from text attributes through the condition factory, then updated and asked whether it
 * is met. Variable tests end every level update by hand, because a change is visible for a limited
 * number of updates. Quest tests answer the quest services from a vector in the fixture, and the
 * save test hands out an attribute set of its own. What a condition writes is compared as a list
 * of attribute names, so the order counts too.
 */
#include "triggers/GameStateConditions.h"
#include "core/attributes/AttributeSet.h"
#include "scene/AttributeWriteFlags.h"
#include "triggers/TriggerObject.h"
#include "triggers/TriggerSystem.h"

#include "triggers/TriggerTestLevel.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace irr;

namespace {

using SetPtr = test::AttributeSetPtr;

class GameStateConditionsTest : public test::TriggerTestLevel
{
protected:
    void SetUp() override
    {
        TriggerTestLevel::SetUp();
        registerTriggerTypes();
        owner = addObject(nullptr, 1);
    }
    void TearDown() override
    {
        // The save test's lambda refers to a local of the test body, which is gone by now, so it
        // must not be reachable while the base tears down.
        sceneServices().getSaveCategory = nullptr;
        TriggerTestLevel::TearDown();
    }

    // Goes through createCondition, as that is what turns a type number into a class, and then
    // checks that the class is the expected one. The caller owns the result.
    template <typename C>
    std::unique_ptr<C> condition(s32 type, test::TextAttributes attributes, const c8* prefix = nullptr)
    {
        SetPtr in(createAttributeSet());
        for (const auto& [name, value] : attributes)
            in->addString(name, value.c_str());
        std::unique_ptr<Condition> made(createCondition(type, owner));
        // The prefix has to be set before reading, because it is part of the names looked up: with
        // "Start" the condition reads StartVariableID, not VariableID.
        made->setNamePrefix(prefix);
        made->deserializeAttributes(in.get(), nullptr);
        auto* typed = dynamic_cast<C*>(made.get());
        EXPECT_NE(typed, nullptr) << "type " << type;
        // typed points to the same object, so made gives it up first; otherwise two owners would
        // delete it.
        made.release();
        return std::unique_ptr<C>(typed);
    }
    std::unique_ptr<VariableCondition> variableCondition(test::TextAttributes attributes)
    {
        return condition<VariableCondition>(CT_VARIABLE_CONDITION, attributes);
    }
    // update() works out the answer and isMet() only reports it, so calling isMet() alone gives
    // the answer of the last update.
    static bool updated(Condition& c)
    {
        c.update();
        return c.isMet();
    }
    // With no flags this writes what goes into a file; the editor flag adds more attributes. Each
    // call fills a new set, so two results can be compared freely.
    static SetPtr write(const Condition& c, s32 flags = 0)
    {
        SetPtr out(createAttributeSet());
        io::SAttributeReadWriteOptions options;
        options.Flags = flags;
        c.serializeAttributes(out.get(), &options);
        return out;
    }
    // Joins the names in stored order with single spaces, which lets one string comparison catch a
    // missing, extra or misplaced attribute.
    static std::string names(AttributeSet* set)
    {
        std::string text;
        for (u32 i = 0; i < set->getAttributeCount(); ++i)
            text += std::string(i ? " " : "") + set->getAttributeName(static_cast<s32>(i));
        return text;
    }
    // The variable's end of a level update: this update's change becomes last update's.
    static void endUpdate(VariableObject* v) { v->OnAnimate(0); }

    SceneObject* owner = nullptr;
};

// At 3 neighbouring floats lie about 0.00000024 apart, so 3.0000005 is two steps away and still
// counts as equal, while 3.01 does not. The tolerance also works for "or equal" comparisons from
// the wrong side: 2.9999995 passes as at least 3.
TEST_F(GameStateConditionsTest, NumbersCompareWithToleranceAndRangesWrapAroundMidnight)
{
    VariableObject* v = addVariable(nullptr, 20, "Hour", 0.f);
    registerAll();
    struct Case
    {
        const char* action;
        const char* value;
        const char* end;
        float x;
        bool met;
    } cases[] = {
        {"Equal To", "3", "", 3.0000005f, true},
        {"Equal To", "3", "", 3.01f, false},
        {"Not Equal To", "3", "", 3.0000005f, false},
        {"Greater Than Or Equal", "3", "", 2.9999995f, true},
        {"Less Than Or Equal", "3", "", 3.0000005f, true},
        {"Greater Than", "3", "", 3.f, false},
        // 22 to 6 holds the night: 23 and 5 are inside, noon is not.
        {"Within Range", "22", "6", 23.f, true},
        {"Within Range", "22", "6", 5.f, true},
        {"Within Range", "22", "6", 12.f, false},
        {"Outside Range", "22", "6", 12.f, true},
        {"Within Range", "6", "22", 12.f, true},
        {"Within Range", "6", "22", 23.f, false},
        {"Has Value", "", "", 0.f, false},
        {"Has No Value", "", "", 0.f, true},
        {"Within String", "3", "", 3.f, false},
    };
    // A number variable at 0 counts as having no value. "Within String" is for texts, so it is
    // unmet on a number even when both sides are 3.
    for (const Case& c : cases) {
        auto condition = variableCondition({{"VariableID", "20"},
                                            {"CompareAction", c.action},
                                            {"CompareValue", c.value},
                                            {"CompareValueEnd", c.end}});
        // The condition already exists when the value is set, so it must read the variable during
        // the update and not keep a value from when it was built.
        v->setValue(c.x);
        EXPECT_EQ(updated(*condition), c.met) << c.action << " " << c.value << ".." << c.end << " at " << c.x;
    }
}

TEST_F(GameStateConditionsTest, OnConditionMeetsOnlyWhenTheVariableHasJustChanged)
{
    VariableObject* v = addVariable(nullptr, 20, "Score", 0.f);
    registerAll();
    auto onChange = variableCondition(
        {{"AttributeAction", "On Condition"}, {"VariableID", "20"}, {"CompareAction", "Greater Than"}, {"CompareValue", "5"}});
    // Without an AttributeAction the condition is met for as long as the comparison holds, which
    // makes it the counterpart to onChange.
    auto whileTrue = variableCondition({{"VariableID", "20"}, {"CompareAction", "Greater Than"}, {"CompareValue", "5"}});
    // A change counts as this update's and then as last update's, so it takes two ends to clear
    // whatever setting up the variable left behind.
    endUpdate(v);
    endUpdate(v);
    std::string seen;
    // Per update: the value set before it (or none), then both conditions.
    for (float set : {-1.f, 7.f, -1.f, -1.f, 3.f, 9.f}) {
        if (set >= 0.f)
            v->setValue(set);
        // Traced: at 0 neither is met. Setting 7 meets both, and both again one update later. On
        // the next, the change is too old, so only the lasting one holds. Setting 3 is a change
        // that fails the comparison, and 9 meets both again.
        seen += updated(*onChange) ? "O" : "-";
        seen += updated(*whileTrue) ? "I " : "- ";
        endUpdate(v);
    }
    // The change is still seen on the update after it (the variable may update first).
    EXPECT_EQ(seen, "-- OI OI -I -- OI ");
}

TEST_F(GameStateConditionsTest, ChangedAndIncrementsPastFollowTheValue)
{
    VariableObject* v = addVariable(nullptr, 20, "Clock", 470.f);
    registerAll();
    // Met on the update where the value goes from below 480 to 480 or more: 475 to 480 meets it,
    // 480 to 485 does not. After falling back to 470, the jump to 490 meets it again.
    auto past = variableCondition({{"VariableID", "20"}, {"CompareAction", "Increments Past"}, {"CompareValue", "480"}});
    auto changed = variableCondition({{"VariableID", "20"}, {"CompareAction", "Changed"}});
    endUpdate(v);
    endUpdate(v);
    std::string seen;
    for (float value : {470.f, 475.f, 480.f, 480.f, 485.f, 470.f, 490.f}) {
        // The repeated 480 is an update without any write. "Changed" is still met there through
        // last update's change, but "Increments Past" is not, so one crossing is reported once.
        if (value != v->getValue())
            v->setValue(value);
        seen += updated(*past) ? "P" : "-";
        seen += updated(*changed) ? "C " : "- ";
        endUpdate(v);
    }
    EXPECT_EQ(seen, "-- -C PC -C -C -C PC ");
}

TEST_F(GameStateConditionsTest, TextsCompareExactlyAndWithinAnotherVariable)
{
    VariableObject* v = addVariable(nullptr, 20, "Word", 0.f);
    VariableObject* letters = addVariable(nullptr, 21, "Letters", 0.f);
    v->setVariableType(VT_STRING);
    letters->setVariableType(VT_STRING);
    letters->setValueText("abc");
    registerAll();
    // The text of variable 20 is looked for inside the text of variable 21: "b" is found in "abc",
    // "B" and "x" are not.
    auto within = variableCondition(
        {{"VariableID", "20"}, {"CompareAction", "Within String"}, {"CompareVariableID", "21"}});
    auto equal = variableCondition({{"VariableID", "20"}, {"CompareAction", "Equal To"}, {"CompareValue", "b"}});
    auto hasValue = variableCondition({{"VariableID", "20"}, {"CompareAction", "Has Value"}});
    v->setValueText("b");
    EXPECT_TRUE(updated(*within));
    EXPECT_TRUE(updated(*equal));
    EXPECT_TRUE(updated(*hasValue));
    v->setValueText("B");
    EXPECT_FALSE(updated(*within)) << "texts compare exactly";
    EXPECT_FALSE(updated(*equal));
    v->setValueText("x");
    EXPECT_FALSE(updated(*within));
    v->setValueText("");
    EXPECT_FALSE(updated(*hasValue));
    // Object variables: the same object is equal even when the two texts name it differently.
    SceneObject* door = addObject(nullptr, 7);
    VariableObject* held = addVariable(nullptr, 22, "Held", 0.f);
    VariableObject* wanted = addVariable(nullptr, 23, "Wanted", 0.f);
    held->setVariableType(VT_OBJECT_ID);
    wanted->setVariableType(VT_OBJECT_ID);
    // Called a second time because the door and the two object variables were added after the
    // first call.
    registerAll();
    auto sameObject = variableCondition({{"VariableID", "22"}, {"CompareAction", "Equal To"}, {"CompareVariableID", "23"}});
    auto holds = variableCondition({{"VariableID", "22"}, {"CompareAction", "Has Value"}});
    EXPECT_FALSE(updated(*holds));
    held->setObjectIdValue(7);
    wanted->setObjectValue(door);
    EXPECT_TRUE(updated(*holds));
    EXPECT_TRUE(updated(*sameObject)) << core::stringc(held->getValueText()).c_str() << " / "
                                      << core::stringc(wanted->getValueText()).c_str();
    // Only the variable changes, not the condition, so the other side of the comparison is also
    // read anew at each update.
    wanted->setObjectValue(owner);
    EXPECT_FALSE(updated(*sameObject));
    // A name that is no variable makes the condition unmet, quietly.
    auto missing = variableCondition({{"VariableID", "1"}, {"CompareAction", "Has No Value"}});
    // Id 1 belongs to the owner, an object that exists but is no variable. Even "Has No Value"
    // must be unmet then, rather than true for want of a value.
    EXPECT_FALSE(updated(*missing));
}

TEST_F(GameStateConditionsTest, GameTimeHookIsAddedOnceAndLeavesWithTheAction)
{
    // The counter and the event tell different things: added counts calls to the service, while
    // the event knows how many handlers it holds now. A handler taken off and added again would
    // show only in the counter.
    Event<s32, s32> clock;
    int added = 0;
    triggerServices().addGameTimeHandler = [&](const Callback<s32, s32>& handler, OwnerLinkList* links) {
        ++added;
        clock.addHandler(handler, links);
        return true;
    };
    triggerServices().removeGameTimeHandler = [&](const Callback<s32, s32>& handler) { clock.removeHandler(handler); };
    addVariable(nullptr, 20, "Clock", 0.f);
    registerAll();
    auto c = variableCondition({{"VariableID", "20"}, {"CompareAction", "Increments Past"}, {"CompareValue", "480"}});
    EXPECT_TRUE(c->hasGameTimeHook());
    // Read again (a copy, a checkpoint): still one handler.
    SetPtr again = write(*c);
    c->deserializeAttributes(again.get(), nullptr);
    c->deserializeAttributes(again.get(), nullptr);
    EXPECT_EQ(added, 1);
    EXPECT_EQ(clock.getHandlerCount(), 1u);
    // Another action does not hear the clock any more.
    again->setAttribute("CompareAction", "Greater Than", variableCompareLiterals);
    c->deserializeAttributes(again.get(), nullptr);
    EXPECT_FALSE(c->hasGameTimeHook());
    EXPECT_EQ(clock.getHandlerCount(), 0u);
    again->setAttribute("CompareAction", "Increments Past", variableCompareLiterals);
    c->deserializeAttributes(again.get(), nullptr);
    // Returning to "Increments Past" adds the handler again; having been hooked once before must
    // not prevent it.
    EXPECT_EQ(clock.getHandlerCount(), 1u);
    c.reset();
    EXPECT_EQ(clock.getHandlerCount(), 0u) << "the condition's end takes it off";
    // Had the handler stayed, this would call into a destroyed condition.
    clock.fire(1400, 30); // nothing left to call

    // Outside a running game nothing is hooked.
    m_runtime = false;
    // The same comparison hooked the clock above; the difference is that m_runtime was cleared
    // before this one was built.
    auto editing = variableCondition({{"VariableID", "20"}, {"CompareAction", "Increments Past"}});
    EXPECT_FALSE(editing->hasGameTimeHook());
    EXPECT_EQ(clock.getHandlerCount(), 0u);
}

TEST_F(GameStateConditionsTest, PrefixedConditionsWriteOnlyWhatTheirActionUses)
{
    auto start = condition<VariableCondition>(
        CT_VARIABLE_CONDITION,
        {{"AttributeAction", "On Condition"}, {"StartVariableID", "Hunger"}, {"StartCompareAction", "Within Range"},
         {"StartCompareValue", "22"}, {"StartCompareValueEnd", "6"}, {"CompareAction", "Equal To"}},
        "Start");
    // AttributeAction is read and written without the prefix, unlike the other names. The plain
    // "Equal To" given above must therefore not reach this condition, while "On Condition" must.
    EXPECT_EQ(start->getAttributeAction(), CE_ON_CONDITION);
    EXPECT_EQ(start->getCompareAction(), VCA_WITHIN_RANGE) << "unprefixed names belong to someone else";
    SetPtr out = write(*start);
    EXPECT_EQ(names(out.get()), "AttributeAction StartVariableID StartCompareAction StartCompareValue "
                                "StartCompareValueEnd StartCompareVariableID StartCompareVariableEndID");
    EXPECT_EQ(out->getAttributeAsString("StartCompareValueEnd"), "6");

    // The older name of the action; a change has no value to write.
    auto changed = variableCondition({{"VariableID", "Hunger"}, {"VariableComparison", "Changed"}});
    // The setting was read as VariableComparison but goes out as CompareAction, so a file with the
    // older name is converted when it is written.
    EXPECT_EQ(names(write(*changed).get()), "AttributeAction VariableID CompareAction");
    // A copy keeps the prefix and the settings.
    std::unique_ptr<Condition> copy(start->clone(owner));
    // Equal names prove that the prefix was copied, since it is part of nearly all of them; the
    // value on the next line proves the settings were.
    EXPECT_EQ(names(write(*copy).get()), names(out.get()));
    EXPECT_EQ(write(*copy)->getAttributeAsString("StartCompareValue"), "22");
}

// The quests as the test sets them: state and stage per name, and the parts' states.
class QuestConditionTest : public GameStateConditionsTest
{
protected:
    void SetUp() override
    {
        GameStateConditionsTest::SetUp();
        TriggerServices& t = triggerServices();
        // Returns the position in the vector, or -1 for an unknown name. The other services use
        // that position without a range check, so they may be called only with an index found
        // here.
        t.findQuestIndex = [this](const c8* name) {
            for (size_t i = 0; i < quests.size(); ++i)
                if (quests[i].name == name)
                    return static_cast<s32>(i);
            return -1;
        };
        t.getQuestState = [this](s32 i) { return quests[static_cast<size_t>(i)].state; };
        t.getQuestStage = [this](s32 i) { return quests[static_cast<size_t>(i)].stage; };
        // A part that is not listed reads as state 0, because the map adds a zero entry when asked
        // for a missing key.
        t.getQuestPartState = [this](s32 i, s32 part) { return quests[static_cast<size_t>(i)].parts[part]; };
        t.isFeedingScreenVisible = [this] { return feeding; };
    }
    std::unique_ptr<QuestCondition> quest(test::TextAttributes attributes)
    {
        return condition<QuestCondition>(CT_QUEST_CONDITION, attributes);
    }

    struct Quest
    {
        std::string name;
        s32 state = 0;
        s32 stage = 0;
        std::map<s32, s32> parts;
    };
    // In these tests state 4 reads as Completed and 3 as ConditionMet. The second quest starts out
    // completed at stage 3, with its part 1 in state 3.
    std::vector<Quest> quests{{"FindTheKey", 2, 0, {}}, {"FeedTheBirds", 4, 3, {{1, 3}}}};
    bool feeding = false;
};

TEST_F(QuestConditionTest, AMetQuestStaysMetAndOneDoneAtTheStartNeverMeets)
{
    auto completed = quest({{"ConditionQuestName", "FindTheKey"}, {"ConditionQuestState", "Completed"}});
    auto onCompleted = quest({{"ConditionQuestName", "FindTheKey"},
                              {"ConditionQuestType", "On Condition"},
                              {"ConditionQuestState", "Completed"}});
    auto doneBefore = quest({{"ConditionQuestName", "FeedTheBirds"},
                             {"ConditionQuestType", "On Condition"},
                             {"ConditionQuestState", "Completed"}});
    // start() must run before the states change: it is the point where an "On Condition" test
    // finds its quest already completed. FeedTheBirds is at 4 here, so doneBefore can no longer be
    // met, while FindTheKey is at 2 and still can.
    for (Condition* c : {static_cast<Condition*>(completed.get()), static_cast<Condition*>(onCompleted.get()),
                         static_cast<Condition*>(doneBefore.get())})
        c->start();
    EXPECT_FALSE(updated(*completed));
    EXPECT_FALSE(updated(*onCompleted));
    EXPECT_FALSE(updated(*doneBefore)) << "completed before the level started";

    quests[0].state = 4;
    EXPECT_TRUE(updated(*completed));
    EXPECT_TRUE(updated(*onCompleted));
    quests[0].state = 2; // taken back by a later script
    EXPECT_TRUE(updated(*completed)) << "stays met for the rest of the level";
    EXPECT_TRUE(updated(*onCompleted));
    EXPECT_FALSE(updated(*doneBefore));
    EXPECT_FALSE(doneBefore->isMet());
}

TEST_F(QuestConditionTest, StagesPartsAndTheFeedingScreen)
{
    // State and stage must both fit. The quest is completed, so the stage alone decides: 3 is too
    // low, and 4 is enough.
    auto stage = quest({{"ConditionQuestName", "FeedTheBirds"},
                        {"ConditionQuestState", "Completed"},
                        {"ConditionQuestStage", "4"}});
    EXPECT_FALSE(updated(*stage)) << "stage 3 is below 4";
    quests[1].stage = 4;
    // A completion is held back while the feeding screen shows; the answer then stays as it was.
    feeding = true;
    // Sets a known answer, so the next check shows that an update under the feeding screen leaves
    // it alone. Once the screen is gone, the same update meets the condition.
    stage->setMet(false);
    EXPECT_FALSE(updated(*stage));
    feeding = false;
    EXPECT_TRUE(updated(*stage));

    // For "Is Stage Condition" the stage number picks a part of the quest, and the wanted state is
    // compared with that part's state, not with the quest's own.
    auto part = quest({{"ConditionQuestName", "FeedTheBirds"},
                       {"ConditionQuestType", "Is Stage Condition"},
                       {"ConditionQuestState", "Active"},
                       {"ConditionQuestStage", "1"}});
    EXPECT_TRUE(updated(*part)) << "part 1 is ConditionMet, at least Active";
    // A "ConditionMet" test is never latched: it follows the quest.
    auto conditionMet = quest({{"ConditionQuestName", "FindTheKey"}, {"ConditionQuestState", "ConditionMet"}});
    quests[0].state = 3;
    EXPECT_TRUE(updated(*conditionMet));
    quests[0].state = 2;
    EXPECT_FALSE(updated(*conditionMet));
    EXPECT_FALSE(conditionMet->isLatched());

    // The lookup gives -1 for this name. A quest that does not exist must not pass as an inactive
    // one.
    auto unknown = quest({{"ConditionQuestName", "NoSuchQuest"}, {"ConditionQuestState", "Inactive"}});
    EXPECT_FALSE(updated(*unknown));
    auto badState = quest({{"ConditionQuestName", "FindTheKey"}, {"ConditionQuestState", "Finished"}});
    // An unknown state text becomes a negative number. Every real state is above that, so an "at
    // least" comparison would be met at once unless such a value is refused.
    EXPECT_LT(badState->getQuestState(), 0);
    EXPECT_FALSE(updated(*badState));
}

TEST_F(QuestConditionTest, EditorWritesTheQuestAsAChoiceAndItsCurrentState)
{
    triggerServices().listQuestNames = [this](std::vector<core::stringc>& names) {
        for (const Quest& q : quests)
            names.push_back(q.name.c_str());
    };
    auto c = quest({{"ConditionQuestName", "FeedTheBirds"}, {"ConditionQuestState", "Active"}});
    SetPtr file = write(*c);
    EXPECT_EQ(names(file.get()), "ConditionQuestName ConditionQuestType ConditionQuestState ConditionQuestStage");
    SetPtr editor = write(*c, io::EARWF_FOR_EDITOR);
    EXPECT_EQ(names(editor.get()), names(file.get()) + " CurrentQuestState CurrentQuestStage");
    EXPECT_EQ(editor->getAttributeType("ConditionQuestName"), io::EAT_ENUM);
    EXPECT_EQ(editor->getAttributeAsString("ConditionQuestName"), "FeedTheBirds");
    // These two come from the quest itself, not from the settings: the condition asks for Active,
    // but the quest is completed at stage 3.
    EXPECT_EQ(editor->getAttributeAsString("CurrentQuestState"), "Completed");
    EXPECT_EQ(editor->getAttributeAsInt("CurrentQuestStage"), 3);
}

TEST_F(GameStateConditionsTest, SaveAttributesCompareNumbersOrTextsIgnoringCase)
{
    SetPtr save(createAttributeSet());
    save->addString("PlayerName", "Pip The Brave");
    save->addInt("Coins", 12);
    save->addFloat("Distance", 2.5f);
    // Only the variables category exists here. The "Save" case therefore finds no attributes and
    // is unmet, although 2.5 would be less than 3.
    sceneServices().getSaveCategory = [&save](s32 category) -> io::IAttributes* {
        return category == SAVE_VARIABLES ? save.get() : nullptr;
    };
    struct Case
    {
        const char* type;
        const char* name;
        const char* comparison;
        const char* value;
        const char* category;
        bool met;
    } cases[] = {
        {"string", "PlayerName", "Equal To", "pip the BRAVE", "Variables", true},
        // A stored text answers equality whatever the comparison says.
        {"string", "PlayerName", "Greater Than", "PIP THE BRAVE", "Variables", true},
        {"int", "PlayerName", "Greater Than", "-1", "Variables", false},
        {"string", "PlayerName", "Equal To", "Pip", "Variables", false},
        {"int", "Coins", "Greater Than", "11", "Variables", true},
        {"int", "Coins", "Less Than", "12", "Variables", false},
        {"float", "Distance", "Equal To", "2.5", "Variables", true},
        {"float", "Distance", "Less Than", "3", "Save", false},
        {"int", "Missing", "Less Than", "3", "Variables", false},
    };
    // Two cases guard against a default of 0. Reading the player's name as a number must not give
    // 0, which is greater than -1, and a missing attribute must not pass as 0, which is less than
    // 3.
    for (const Case& c : cases) {
        // The local variable hides the method of the same name from its own initializer on, so
        // this-> is needed to reach the method.
        auto condition = this->condition<GameSaveAttributeCondition>(CT_GAME_SAVE_ATTRIBUTE,
                                                                     {{"GameAttributeCategory", c.category},
                                                                      {"GameAttributeType", c.type},
                                                                      {"GameAttributeName", c.name},
                                                                      {"GameAttributeValue", c.value},
                                                                      {"VariableComparison", c.comparison}});
        EXPECT_EQ(updated(*condition), c.met) << c.type << " " << c.name << " " << c.comparison << " " << c.value;
    }
    // A text longer than the read buffer is compared over its first 255 characters only.
    save->setAttribute("PlayerName", std::string(300, 'a').c_str());
    // The stored text has 300 letters and the wanted one 255, so they match only after the cut,
    // and only because case is ignored.
    auto longText = condition<GameSaveAttributeCondition>(
        CT_GAME_SAVE_ATTRIBUTE, {{"GameAttributeCategory", "Variables"},
                                 {"GameAttributeType", "string"},
                                 {"GameAttributeName", "PlayerName"},
                                 {"GameAttributeValue", std::string(255, 'A')}});
    EXPECT_TRUE(updated(*longText));
    // Written back, the string type keeps its text and its forced comparison.
    EXPECT_EQ(names(write(*longText).get()),
              "GameAttributeCategory GameAttributeType GameAttributeName VariableComparison GameAttributeValue");
    // No comparison was given above, so the "Equal To" written here was filled in by the
    // condition.
    EXPECT_EQ(write(*longText)->getAttributeAsString("VariableComparison"), "Equal To");
}

} // namespace
