// The emitters' object selector: what a text names from its owner, and the same text as a
// test of one object's tags.
#include "triggers/ExpressionObjectSelector.h"

#include "triggers/TriggerTestLevel.h"

#include <gtest/gtest.h>

#include <vector>

using namespace irr;
using test::TestClassObject;

namespace {

// Two objects inside class 3 carry Fire, one of them also Wet, and a third Fire object lies at
// level scope, while the owner sits in the class. A wrong scope, tag or id therefore shows as a
// wrong object.
class ExpressionObjectSelectorTest : public test::TriggerTestLevel
{
protected:
    void SetUp() override
    {
        TriggerTestLevel::SetUp();
        m_twelve = addObject(nullptr, 12);
        m_class = addClass(nullptr, 3);
        m_owner = addObject(m_class, 9);
        m_classFire = addTagged(m_class, 5, "Fire");
        m_wetFire = addTagged(m_class, 6, "Fire, Wet");
        m_levelFire = addTagged(nullptr, 20, "Fire");
        registerAll();
    }

    SceneObject* m_twelve = nullptr;
    TestClassObject* m_class = nullptr;
    SceneObject* m_owner = nullptr;
    SceneObject* m_classFire = nullptr;
    SceneObject* m_wetFire = nullptr;
    SceneObject* m_levelFire = nullptr;
};

TEST_F(ExpressionObjectSelectorTest, CollectsWhatTheTextNamesInMatchOrder)
{
    ExpressionObjectSelector selector;
    // The list starts with an object in it, so an empty result shows that collecting cleared it
    // rather than just adding nothing.
    std::vector<SceneObject*> out{m_owner};
    selector.collectMatches(m_owner, out);
    EXPECT_TRUE(out.empty()) << "no text names nothing, and the list is emptied";

    // The result follows the text, 20 before 5, not the order of ids or of creation.
    selector.setText("@20 | 5");
    selector.collectMatches(m_owner, out);
    EXPECT_EQ(out, (std::vector<SceneObject*>{m_levelFire, m_classFire}));

    selector.setText("5");
    selector.collectMatches(m_owner, out);
    EXPECT_EQ(out, (std::vector<SceneObject*>{m_classFire})) << "a plain reference, seen from the owner's class";

    // Seen from class 3 the tag finds 5 and 6. Object 20 has the tag too but lies outside the
    // class, otherwise the count would be 3.
    selector.setText("#Fire");
    selector.collectMatches(m_owner, out);
    EXPECT_EQ(out.size(), 2u) << "the class's objects with the tag";

    selector.setText(nullptr);
    selector.collectMatches(m_owner, out);
    EXPECT_TRUE(out.empty());
    EXPECT_STREQ(selector.getText(), "");
    selector.collectMatches(nullptr, out);
    EXPECT_TRUE(out.empty());
}

TEST_F(ExpressionObjectSelectorTest, OnlyACompiledTagTestFiltersObjects)
{
    // The last three columns are the answers for 5, 6 and 12. Where tagTest is false nothing is
    // filtered, so even the untagged 12 passes. With "#Fire & !#Wet", 5 passes, while 6 has both
    // tags and fails on the negated half.
    struct Case
    {
        const char* text;
        bool tagTest;
        bool classFire, wetFire, twelve;
    } cases[] = {
        {"", false, true, true, true},
        {"12", false, true, true, true},   // one plain reference: no filter
        {"Fire", false, true, true, true}, // a bare name is a plain reference too
        {"#Fire", true, true, true, false},
        {"#Fire & !#Wet", true, true, false, false},
        {"#Wet | #Ice", true, false, true, false},
    };
    for (const Case& c : cases) {
        ExpressionObjectSelector selector;
        selector.setText(c.text);
        EXPECT_EQ(selector.isTagExpression(m_owner), c.tagTest) << c.text;
        EXPECT_EQ(selector.accepts(m_owner, m_classFire), c.classFire) << c.text;
        EXPECT_EQ(selector.accepts(m_owner, m_wetFire), c.wetFire) << c.text;
        EXPECT_EQ(selector.accepts(m_owner, m_twelve), c.twelve) << c.text;
    }
    ExpressionObjectSelector selector;
    selector.setText("#Fire");
    EXPECT_FALSE(selector.accepts(m_owner, nullptr));
}

TEST_F(ExpressionObjectSelectorTest, ANewTextIsCompiledAgain)
{
    ExpressionObjectSelector selector;
    selector.setText("#Fire");
    // The test reads the object's own tags, so 20 passes although it lies outside the owner's
    // class and collecting from this owner would leave it out.
    EXPECT_TRUE(selector.accepts(m_owner, m_levelFire));
    selector.setText("#Wet");
    EXPECT_FALSE(selector.accepts(m_owner, m_levelFire));
    EXPECT_TRUE(selector.accepts(m_owner, m_wetFire));
    std::vector<SceneObject*> out;
    selector.setText("12");
    selector.collectMatches(m_owner, out);
    EXPECT_EQ(out, (std::vector<SceneObject*>{m_twelve})) << "a level id from inside a class";
}

} // namespace
