/*
 * Checks trigger expressions stage by stage: a text is split into tokens that carry a parenthesis
 * depth, the tokens become a binary tree of operands under and/or nodes, and the tree is evaluated
 * or used to list the objects it names. Tokens and trees are printed as text so that tables can
 * compare them. The later tests share one small level whose objects differ in scope, tag and
 * visibility, and also cover what lasts between calls, such as kept trees, bound objects and
 * reordered nodes. Quest answers and a variable's object search run through service functions the
 * tests supply.
 */
#include "triggers/Expression.h"
#include "CountingNew.h"
#include "core/attributes/AttributeSet.h"
#include "core/jobs/WorkerPool.h"
#include "scene/SceneServices.h"
#include "scene/Tags.h"
#include "triggers/TextNumbers.h"

#include "triggers/TriggerTestLevel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

using namespace irr;
using test::TestClassObject;

namespace {

// Depth is printed only when it is not zero, and operators carry one as well: "a & (b | c)" reads
// "a & b@1 |@1 c@1".
std::string joinTokens(const ExpressionTokens& tokens)
{
    std::string text;
    for (const ExpressionToken& t : tokens) {
        if (!text.empty())
            text += " ";
        text += t.text.c_str();
        if (t.depth != 0)
            text += "@" + std::to_string(t.depth);
    }
    return text;
}

// The tree as text: inner nodes in parentheses, operands by what they name.
std::string shape(const ExpressionNode* node)
{
    if (!node)
        return "null";
    // An inner node prints no negation; "!" appears only in front of operands.
    if (!node->isOperand())
        return "(" + shape(node->left.get()) + (node->isAnd ? " & " : " | ") + shape(node->right.get()) + ")";
    std::string text = node->negate ? "!" : "";
    // The casts pick out the operand kinds that have something of their own to print. What matches
    // none of them is shown by its id, which is why an operand that names nothing reads "id:0".
    if (auto* tag = dynamic_cast<const TagOperand*>(node))
        return text + "tag:" + getTagName(tag->key);
    // The class number of a text such as "3.#Fire" is not printed, so its shape equals that of
    // "#Fire"; the difference is checked by the collection test further down.
    if (auto* cls = dynamic_cast<const ClassTagOperand*>(node))
        return text + (cls->isLevelWide() ? "level#" : "class#") + cls->getTagName().c_str();
    if (auto* quest = dynamic_cast<const QuestOperand*>(node))
        return text + "$" + quest->getQuestName().c_str() + "." + std::to_string(quest->getPart()) + "."
               + std::to_string(quest->getWantedState());
    if (auto* reference = dynamic_cast<const ReferenceOperand*>(node))
        return text + "ref:" + reference->getText();
    return text + "id:" + std::to_string(node->getId());
}

// A rising range is spelled out, joined by & for "-" and by | for "~", while a falling one keeps
// its two ends. A name on the left counts as 0, so "Door-3" goes on with 1, 2, 3. Spaces inside a
// name vanish, and an unclosed parenthesis still raises the depth of what follows.
TEST(ExpressionTokens, SplitsSpellsRangesOutAndAssignsDepths)
{
    struct Case
    {
        const char* text;
        const char* tokens;
    } cases[] = {
        {"a&&b", "a & b"},
        {"a,b", "a & b"},
        {"a||b", "a | b"},
        {"3-6", "3 & 4 & 5 & 6"},
        {"40~42", "40 | 41 | 42"},
        {"6-3", "6 & 3"},
        {"3-4", "3 & 4"},
        {"Door-3", "Door & 1 & 2 & 3"},
        {"Fire Pit", "FirePit"},
        {"12 . 3", "12.3"},
        {" a\t&\n( b | c )", "a & b@1 |@1 c@1"},
        {"-5", "- 5"},
        {"5-", "5 &"},
        {"((a)", "a@2"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(joinTokens(tokenizeExpression(c.text)), c.tokens) << c.text;
}

// Operators count as tokens too: "1-257" gives 257 ids with 256 operators between them, 513 tokens
// in all.
TEST(ExpressionTokens, RangesAndTokenCountAreCapped)
{
    // A span of a few hundred ids is spelled out; a wider one keeps only its two ends.
    EXPECT_EQ(tokenizeExpression("1-257").size(), 2u * 257 - 1);
    EXPECT_EQ(joinTokens(tokenizeExpression("1-4000000000")), "1 & 4000000000");
    // An end too large for 32 bits keeps its digits as text instead of being replaced by a
    // saturated number.
    EXPECT_EQ(joinTokens(tokenizeExpression("0~99999999999999999999")), "0 | 99999999999999999999");
    std::string longText;
    for (int i = 0; i < 3000; ++i)
        longText += "a|";
    // The text holds 3000 names and 3000 operators, and the list stops exactly at the cap.
    EXPECT_EQ(tokenizeExpression(longText.c_str()).size(), kMaxExpressionTokens);
    // A range spelled out up to the cap leaves no room for the operator after it (a text the
    // fuzzer found).
    std::ifstream file("fuzz/regressions/expression/range-fills-the-token-cap", std::ios::binary);
    const std::string found((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The path is relative, so the test needs a working directory from which it resolves. Without
    // this check a file that did not open would leave an empty text, and the cap test below would
    // pass without testing anything.
    ASSERT_FALSE(found.empty());
    EXPECT_LE(tokenizeExpression(found.c_str()).size(), kMaxExpressionTokens);
}

// Reading stops at the first character that is not a digit, so "-3" gives 0 at its sign.
// 4294967296 is one more than 32 bits hold and stays at the maximum; wrapping would turn it into
// 0.
TEST(ExpressionNumbers, DecimalTextReadsLeadingDigitsAndSaturates)
{
    struct Case
    {
        const char* text;
        u32 value;
    } cases[] = {{"12", 12},
                 {"12abc", 12},
                 {"abc", 0},
                 {"", 0},
                 {"4294967295", 0xffffffffu},
                 {"4294967296", 0xffffffffu},
                 {"99999999999999", 0xffffffffu},
                 {"-3", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(parseDecimalText(c.text), c.value) << c.text;
    EXPECT_EQ(parseDecimalText(nullptr), 0u);
}

// Trimming keeps the fraction up to and including its first zero: 1.500000 becomes 1.50 and
// 2.000000 becomes 2.0. In 1.050000 that zero comes right after the point, so the 5 is cut as
// well.
TEST(ExpressionNumbers, FormatFloatTrimsAfterTheFirstZeroOfTheFraction)
{
    struct Case
    {
        float value;
        bool trim;
        const char* text;
    } cases[] = {{1.5f, true, "1.50"}, {2.f, true, "2.0"}, {1.05f, true, "1.0"}, {1.5f, false, "1.500000"}};
    for (const Case& c : cases) {
        // The leading x shows that the number is appended to the text and does not replace it.
        core::stringc text = "x";
        formatFloat(text, c.value, "%0.6f", c.trim);
        EXPECT_EQ(std::string(text.c_str()), std::string("x") + c.text);
    }
}

// level: 12 (visible), 13 (hidden), class 3 { 5 tagged Fire, 6 tagged Fire hidden }, 20 tagged
// Fire, 21 tagged Fire hidden, variable "Lamps".
class ExpressionTest : public test::TriggerTestLevel
{
protected:
    void SetUp() override
    {
        TriggerTestLevel::SetUp();
        m_twelve = addObject(nullptr, 12);
        m_thirteen = addTagged(nullptr, 13, "", false);
        m_class = addClass(nullptr, 3);
        m_classFire = addTagged(m_class, 5, "Fire");
        m_classHiddenFire = addTagged(m_class, 6, "Fire", false);
        m_owner = addObject(m_class, 9);
        m_levelFire = addTagged(nullptr, 20, "Fire");
        m_levelHiddenFire = addTagged(nullptr, 21, "Fire", false);
        m_lamps = addVariable(nullptr, 30, "Lamps", 0.f);
        registerAll();
        m_lamps->OnAnimate(0); // joins the level's variables
    }

    std::string shapeOf(const char* text, ExpressionContext* context = nullptr, SceneObject* owner = nullptr)
    {
        // The parsed tree is a temporary that lives until shape has returned, so the node pointer
        // must not be kept beyond this line.
        return shape(parseExpression(text, owner, context).get());
    }

    SceneObject* m_twelve = nullptr;
    SceneObject* m_thirteen = nullptr;
    TestClassObject* m_class = nullptr;
    SceneObject* m_classFire = nullptr;
    SceneObject* m_classHiddenFire = nullptr;
    SceneObject* m_owner = nullptr;
    SceneObject* m_levelFire = nullptr;
    SceneObject* m_levelHiddenFire = nullptr;
    VariableObject* m_lamps = nullptr;
};

// & and | have no precedence over each other; only depth and position decide. "a&b|c" splits at &
// into a & (b | c), whereas in "(a|b)&c" the | lies at depth 1 and the later & at depth 0 wins.
// Without an operator between them, "(a)(b)" keeps just its first operand. A quest state that is
// not recognised, such as Xyz or the shortened Co, falls back to 4, the same as no state at all.
TEST_F(ExpressionTest, TreesSplitAtTheFirstOperatorOfTheLowestDepth)
{
    struct Case
    {
        const char* text;
        const char* tree;
    } cases[] = {
        {"a&b", "(ref:a & ref:b)"},
        {"a&&b", "(ref:a & ref:b)"},
        {"a,b", "(ref:a & ref:b)"},
        {"a|b&c", "(ref:a | (ref:b & ref:c))"},
        {"a&b|c", "(ref:a & (ref:b | ref:c))"},
        {"(a|b)&c", "((ref:a | ref:b) & ref:c)"},
        {"3-5", "(id:3 & (id:4 & id:5))"},
        {"!12", "!id:12"},
        {"!(12)", "!id:0"},
        {"(a)(b)", "ref:a"},
        {"#Fire", "class#Fire"},
        {"#@Fire|@#Fire", "(level#Fire | level#Fire)"},
        {"3.#Fire", "class#Fire"},
        {"$Gate", "$Gate.-1.4"},
        {"$Gate.Act", "$Gate.-1.2"},
        {"$Gate.Xyz", "$Gate.-1.4"},
        {"$Gate.Co", "$Gate.-1.4"},
        {"$Gate.2.Ava", "$Gate.2.1"},
        {"$Gate.a.b.c", "$.-1.4"},
        {".", "id:0"},
        {"&", "(id:0 & id:0)"},
        {"(((((((((((a|b)))))))))))", "ref:a"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shapeOf(c.text), c.tree) << c.text;

    // In this mode a bare name is a tag instead of a reference to a variable, while digits still
    // make an id.
    ExpressionContext tags;
    tags.tagNames = true;
    EXPECT_EQ(shapeOf("Fire|#Fire", &tags), "(tag:Fire | tag:Fire)");
    EXPECT_EQ(shapeOf("12|Fire", &tags), "(id:12 | tag:Fire)");
}

// A number is true when its object exists and is visible: 12 is, 13 is hidden and 99 does not
// exist. Negation turns the missing object's answer into true as well. The empty text sets no
// condition and holds, but "0" names nothing and fails. "12-13" means 12 & 13, so the hidden 13
// decides it.
TEST_F(ExpressionTest, OperandsAnswerForWhatTheyName)
{
    struct Case
    {
        const char* text;
        bool answer;
    } cases[] = {
        {"12", true},     {"13", false},    {"!13", true},    {"!12", false},   {"99", false},
        {"!99", true},    {"12&13", false}, {"12|13", true},  {"12,!13", true}, {"(13|12)&!13", true},
        {"Lamps", false}, {"!Lamps", true}, {"#@Fire", true}, {"#Fire", true},  {"$Gate", false},
        {"!$Gate", true}, {"", true},       {"0", false},     {"@12", true},    {"12-13", false},
    };
    for (const Case& c : cases) {
        Expression expression;
        expression.setText(c.text);
        EXPECT_EQ(expression.evaluate(m_twelve), c.answer) << c.text;
    }
    // Outside any class instance #Fire searches the level; inside one, only that instance.
    m_classFire->setVisible(false);
    // With 5 hidden, both Fire objects of class 3 are invisible and the search from inside it
    // fails. From the level, the visible 20 still answers.
    Expression inClass;
    inClass.setText("#Fire");
    EXPECT_FALSE(inClass.evaluate(m_owner));
    Expression outside;
    outside.setText("#Fire");
    EXPECT_TRUE(outside.evaluate(m_twelve));
}

TEST_F(ExpressionTest, NameOperandsFollowTheirVariable)
{
    Expression expression;
    expression.setText("Lamps");
    EXPECT_FALSE(expression.evaluate(m_twelve));
    // The tree built by the first evaluation is used again here, so the operand has to read the
    // variable's current value and not the one it had when it was parsed.
    m_lamps->setValue(1.f);
    EXPECT_TRUE(expression.evaluate(m_twelve));
}

TEST_F(ExpressionTest, TagNameModeTestsTheCandidateAndTheTagId)
{
    PrecompiledExpression expression;
    expression.getContext().tagNames = true;
    expression.setText("Fire");
    EXPECT_TRUE(expression.evaluate(nullptr)) << "never builds by itself";
    // Setting the text does not build the tree here, and until this call evaluation answers true
    // whatever the text says. Afterwards the same tree can test an object's tags or a bare tag id.
    expression.compileFor(m_twelve, nullptr);
    EXPECT_TRUE(expression.evaluateObject(m_levelFire));
    EXPECT_FALSE(expression.evaluateObject(m_twelve));
    EXPECT_TRUE(expression.evaluateValue(getTagId("Fire"), nullptr));
    EXPECT_FALSE(expression.evaluateValue(getTagId("Water"), nullptr));
    EXPECT_FALSE(expression.evaluateValue(0, nullptr));
    EXPECT_FALSE(expression.acceptObject(nullptr));
}

TEST_F(ExpressionTest, TagExpressionTextsMatchObjectsByTheirTags)
{
    EXPECT_TRUE(matchesTagExpression("Fire", m_levelFire));
    EXPECT_TRUE(matchesTagExpression("Water | Fire", m_levelFire));
    EXPECT_FALSE(matchesTagExpression("Water & Fire", m_levelFire));
    EXPECT_FALSE(matchesTagExpression("Fire", m_twelve));
    EXPECT_TRUE(matchesTagExpression("", m_twelve)) << "no text, no filter";
    EXPECT_FALSE(matchesTagExpression("Fire", nullptr));
}

// Hidden objects are treated differently by scope. A search within a class lists the hidden 6 even
// without includeHidden, while a level-wide one drops 6 and 21 unless it is set. A class number
// that does not exist, like 77, gives an empty list and no fallback to the level.
TEST_F(ExpressionTest, ClassTagListsFollowScopeAndVisibility)
{
    struct Case
    {
        const char* text;
        bool includeHidden;
        std::vector<SceneObject*> expected;
    } cases[] = {
        {"#Fire", false, {m_classFire, m_classHiddenFire}},
        {"#@Fire", false, {m_classFire, m_levelFire}},
        {"@#Fire", true, {m_classFire, m_classHiddenFire, m_levelFire, m_levelHiddenFire}},
        {"3.#Fire", false, {m_classFire, m_classHiddenFire}},
        {"77.#Fire", false, {}},
    };
    for (const Case& c : cases) {
        Expression expression;
        expression.getContext().includeHidden = c.includeHidden;
        expression.setText(c.text);
        expression.collectMatches(m_owner);
        std::vector<SceneObject*> got = expression.getMatches();
        std::vector<SceneObject*> want = c.expected;
        // Both lists are sorted by address, so the order in which tagged objects are found is not
        // part of this check.
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want) << c.text;
    }
}

TEST_F(ExpressionTest, RepeatedCollectionsFollowTheLevel)
{
    WorkerPool pool; // collections on the pool's thread keep the trees they parse
    auto collect = [](SceneObject* owner, const char* text) {
        std::vector<SceneObject*> found;
        collectExpressionMatches(owner, text, found);
        std::sort(found.begin(), found.end());
        return found;
    };
    auto sorted = [](std::vector<SceneObject*> objects) {
        std::sort(objects.begin(), objects.end());
        return objects;
    };
    // Tags: an object tagged after the first collection is listed by the next one.
    EXPECT_EQ(collect(m_twelve, "#@Fire"), sorted({m_classFire, m_levelFire}));
    // The new object is listed although registerAll has not run again; the look-up by number
    // further down does call it first.
    SceneObject* later = addTagged(nullptr, 22, "Fire");
    EXPECT_EQ(collect(m_twelve, "#@Fire"), sorted({m_classFire, m_levelFire, later}));
    // The same text in another class instance lists that instance's objects.
    TestClassObject* other = addClass(nullptr, 4);
    SceneObject* otherFire = addTagged(other, 7, "Fire");
    SceneObject* otherOwner = addObject(other, 8);
    registerAll();
    const std::vector<SceneObject*> classFires = sorted({m_classFire, m_classHiddenFire});
    // The owners alternate under one text: the second call must not get the list of class 3, and
    // the third must not get what the second one left behind.
    EXPECT_EQ(collect(m_owner, "#Fire"), classFires);
    EXPECT_EQ(collect(otherOwner, "#Fire"), sorted({otherFire}));
    EXPECT_EQ(collect(m_owner, "#Fire"), classFires);
    // A name follows the object its variable names.
    m_lamps->setVariableType(VT_OBJECT_ID);
    // The variable now holds an id instead of a number, and the name stands for that object. The
    // switch to 13 shows that a kept tree reads the id again, and that a hidden object is listed
    // too.
    m_lamps->setObjectIdValue(12);
    EXPECT_EQ(collect(m_twelve, "Lamps"), sorted({m_twelve}));
    m_lamps->setObjectIdValue(13);
    EXPECT_EQ(collect(m_twelve, "Lamps"), sorted({m_thirteen}));
    // A number is looked up again: an object that comes later is found.
    EXPECT_EQ(collect(m_twelve, "99|#@Fire"), sorted({m_classFire, m_levelFire, later, otherFire}));
    SceneObject* ninetyNine = addObject(nullptr, 99);
    registerAll();
    EXPECT_EQ(collect(m_twelve, "99|#@Fire"), sorted({m_classFire, m_levelFire, later, otherFire, ninetyNine}));
}

// A closest-object variable looks its candidates up every frame, as the game wires it: once
// its storage is made, a frame allocates nothing.
TEST_F(ExpressionTest, AClosestObjectVariableUpdatedEveryFrameAllocatesNothing)
{
    WorkerPool pool;
    // The variable finds its candidates through this service, so its whole path from text to
    // object list is part of the count.
    sceneServices().evaluateExpression = [](const c8* text, SceneObject* context, bool includeHidden,
                                            std::vector<SceneObject*>& out) {
        collectExpressionMatches(context, text, out, includeHidden);
    };
    auto* closest = new VariableObject(root(), smgr(), 40);
    closest->drop();
    AttributeSet* set = createAttributeSet();
    set->addEnum("VariableObjectType", "ClosestObject", nullptr);
    set->addEnum("VariableType", "Object ID", nullptr);
    set->addString("ObjectID", "12");
    set->addString("CompareObjectIDs", "#@Fire");
    closest->deserializeAttributes(set);
    set->drop();
    registerAll();
    // These frames let the parsed tree and the lists reach their final size before counting
    // starts.
    for (int frame = 0; frame < 3; ++frame)
        closest->OnAnimate(0);
    SKIP_WITHOUT_ALLOCATION_COUNTING();
    const std::size_t before = countedAllocations();
    for (int frame = 0; frame < 10; ++frame)
        closest->OnAnimate(0);
    // The difference is taken before the service is reset and the results are checked, so that
    // neither can add to the count.
    const std::size_t counted = countedAllocations() - before;
    sceneServices().evaluateExpression = nullptr;
    EXPECT_EQ(counted, 0u);
    EXPECT_TRUE(closest->isTrue()) << "it names a fire";
}

// A collection asks which objects the text names, not whether it holds: "12&!13" lists 13 despite
// its negation and its being hidden. An object named twice is listed twice until the duplicates
// are removed. The empty text is true when evaluated yet lists nothing.
TEST_F(ExpressionTest, CollectingListsEveryNamedObjectRegardlessOfOperators)
{
    Expression expression;
    expression.setText("12&!13");
    expression.collectMatches(m_twelve);
    EXPECT_EQ(expression.getMatches(), (std::vector<SceneObject*>{m_twelve, m_thirteen}));

    expression.setText("12|12");
    expression.collectMatches(m_twelve);
    EXPECT_EQ(expression.getMatches().size(), 2u);
    expression.removeDuplicateMatches();
    EXPECT_EQ(expression.getMatches(), (std::vector<SceneObject*>{m_twelve}));

    expression.setText("0");
    EXPECT_TRUE(expression.isPlainValue());
    expression.collectMatches(m_twelve);
    EXPECT_TRUE(expression.getMatches().empty());
    EXPECT_EQ(expression.firstMatch(), nullptr);

    expression.setText("");
    EXPECT_TRUE(expression.evaluate(m_twelve));
    expression.collectMatches(m_twelve);
    EXPECT_TRUE(expression.getMatches().empty());
}

TEST_F(ExpressionTest, SameTextKeepsTheTreeANewTextDropsIt)
{
    Expression expression;
    expression.setText("12&13");
    // The tree is built by the first evaluation and not by setText, so this call is needed before
    // there is a tree to compare.
    expression.evaluate(m_twelve);
    ExpressionNode* tree = expression.getTree();
    ASSERT_NE(tree, nullptr);
    expression.setText("12&13");
    EXPECT_EQ(expression.getTree(), tree);
    expression.setText("12|13");
    // The old tree goes as soon as the text differs, so a node pointer taken earlier must not be
    // used after such a change.
    EXPECT_EQ(expression.getTree(), nullptr);
    expression.setText(nullptr);
    EXPECT_FALSE(expression.hasText());
}

TEST_F(ExpressionTest, AndNodesTryTheFailingSideFirstNextTime)
{
    Expression expression;
    expression.setText("12&13");
    EXPECT_FALSE(expression.evaluate(m_twelve));
    ASSERT_NE(expression.getTree(), nullptr);
    // The first evaluation found 12 true and 13 false and swapped the two sides, so the next one
    // can stop at 13. The left side of an and node is therefore not necessarily the first operand
    // of the text once the tree has been evaluated.
    EXPECT_EQ(expression.getTree()->left->getId(), 13);
    EXPECT_FALSE(expression.evaluate(m_twelve));
}

TEST_F(ExpressionTest, OrWithAnObjectTestAsksBothSides)
{
    std::vector<SceneObject*> asked;
    const std::function<bool(SceneObject*)> test = [&](SceneObject* o) {
        asked.push_back(o);
        return true;
    };
    Expression expression;
    // The context holds only a pointer to the function, so the function has to outlive each
    // evaluation that uses it.
    expression.getContext().objectTest = &test;
    expression.setText("12|13");
    EXPECT_TRUE(expression.evaluate(m_twelve));
    // The test already said true for 12, yet 13 is asked as well: with an object test an or node
    // does not stop at the first success, and a test that gathers objects sees them all. The
    // hidden 13 is not skipped either.
    EXPECT_EQ(asked, (std::vector<SceneObject*>{m_twelve, m_thirteen}));
}

TEST_F(ExpressionTest, OperandsForgetObjectsThatAreDestroyed)
{
    Expression expression;
    expression.setText("12");
    // Evaluated from 13, because 12 is about to be destroyed and could not serve as the owner
    // afterwards. This first call leaves the operand bound to 12.
    EXPECT_TRUE(expression.evaluate(m_thirteen));
    m_twelve->remove();
    m_twelve = nullptr;
    EXPECT_FALSE(expression.evaluate(m_thirteen));
}

TEST_F(ExpressionTest, QuestsAnswerThroughTheServices)
{
    // Gate has index 0 and state 2, which is what Act asks for, and its part 2 has state 1, which
    // Ava asks for. A plain "$Gate" wants state 4 and fails. An unknown quest gives index -1,
    // which counts as false and so becomes true when negated.
    TriggerServices& s = triggerServices();
    s.findQuestIndex = [](const c8* name) { return std::string(name) == "Gate" ? 0 : -1; };
    s.getQuestState = [](s32 index) { return index == 0 ? 2 : -1; };
    s.getQuestPartState = [](s32, s32 part) { return part == 2 ? 1 : 0; };
    bool feeding = false;
    s.isFeedingScreenVisible = [&] { return feeding; };
    struct Case
    {
        const char* text;
        bool answer;
    } cases[] = {{"$Gate.Act", true},    {"$Gate", false},        {"$Gate.2.Ava", true},
                 {"$Gate.3.Ava", false}, {"$Missing.Act", false}, {"!$Missing.Act", true}};
    for (const Case& c : cases) {
        Expression expression;
        expression.setText(c.text);
        EXPECT_EQ(expression.evaluate(m_twelve), c.answer) << c.text;
    }
    s.getQuestState = [](s32) { return 4; };
    Expression done;
    done.setText("$Gate");
    EXPECT_TRUE(done.evaluate(m_twelve));
    feeding = true;
    EXPECT_FALSE(done.evaluate(m_twelve));
    Expression notDone;
    notDone.setText("!$Gate");
    // While the feeding screen is visible the negated form fails as well, although "$Gate" itself
    // is false at that moment. The screen overrides the answer instead of being negated with it.
    EXPECT_FALSE(notDone.evaluate(m_twelve));
}

// The fallback to the level is switched off for the lifetime of the object. An operand binds while
// its tree is being built, so it is the parse that has to happen inside the scope.
TEST_F(ExpressionTest, ClassLocalLookupIsScopedAndNests)
{
    EXPECT_TRUE(ClassLocalLookup::levelWideFallback());
    {
        ClassLocalLookup outer;
        EXPECT_FALSE(ClassLocalLookup::levelWideFallback());
        {
            ClassLocalLookup inner;
            EXPECT_FALSE(ClassLocalLookup::levelWideFallback());
        }
        EXPECT_FALSE(ClassLocalLookup::levelWideFallback()) << "the inner scope restores, not toggles";
        // Inside a class instance a level id is not found while look-ups stay local.
        auto tree = parseExpression("12", m_owner, nullptr);
        EXPECT_EQ(tree->getBoundObject(), nullptr);
    }
    EXPECT_TRUE(ClassLocalLookup::levelWideFallback());
    auto tree = parseExpression("12", m_owner, nullptr);
    EXPECT_EQ(tree->getBoundObject(), m_twelve);
}

TEST_F(ExpressionTest, EachBuildSeesFromItsOwnersClassInstance)
{
    // A reference operand resolving a variable runs while another tree is being built; each
    // build keeps its own class instance and owner.
    ExpressionTokens tokens = tokenizeExpression("5|12");
    // The same tokens serve both builds, and the owner makes the difference: 5 belongs to class 3
    // and is found from inside it, but stays unbound when seen from the level, where only 12 is
    // found.
    auto fromClass = buildExpressionTree(tokens, m_owner, nullptr);
    auto fromLevel = buildExpressionTree(tokens, m_twelve, nullptr);
    EXPECT_EQ(fromClass->left->getBoundObject(), m_classFire);
    EXPECT_EQ(fromLevel->left->getBoundObject(), nullptr);
    EXPECT_EQ(fromLevel->right->getBoundObject(), m_twelve);
}

} // namespace
