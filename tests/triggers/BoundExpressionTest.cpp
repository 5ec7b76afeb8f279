// The bound tag test: built only by its owner with its own context, never on demand; a text
// that cannot be read is logged once and accepts nothing.
#include "triggers/BoundExpression.h"

#include "triggers/TriggerTestLevel.h"

#include <gtest/gtest.h>

#include <string>

using namespace irr;

namespace {

class BoundExpressionTest : public test::TriggerTestLevel
{
protected:
    void SetUp() override
    {
        TriggerTestLevel::SetUp();
        m_owner = addObject(nullptr, 12);
        m_food = addTagged(nullptr, 20, "Food");
        m_ripeFood = addTagged(nullptr, 21, "Food,Ripe");
        registerAll();
    }

    SceneObject* m_owner = nullptr;
    SceneObject* m_food = nullptr;
    SceneObject* m_ripeFood = nullptr;
};

TEST_F(BoundExpressionTest, NeverBuildsOnDemandAndUsesItsOwnContext)
{
    BoundExpression filter;
    filter.setText("#Ripe");
    // Text that was never compiled: every object passes, and asking builds nothing.
    EXPECT_TRUE(filter.acceptObject(m_food));
    EXPECT_TRUE(filter.evaluate(m_owner));
    EXPECT_EQ(filter.getTree(), nullptr);

    // A caller's context is ignored: the own one reads operands as tag names.
    ExpressionContext foreign;
    filter.compileFor(m_owner, &foreign);
    ASSERT_NE(filter.getTree(), nullptr);
    EXPECT_FALSE(filter.acceptObject(m_food));
    EXPECT_TRUE(filter.acceptObject(m_ripeFood));

    // A new text drops the tree: accepting everything again until the owner compiles.
    filter.setText("#Stale");
    EXPECT_TRUE(filter.acceptObject(m_food));
}

TEST_F(BoundExpressionTest, UnreadableTextIsLoggedOnceAndAcceptsNothing)
{
    BoundExpression filter;
    filter.setText("#Food&&");
    testing::internal::CaptureStdout();
    filter.compileFor(m_owner, "ExcludeTags");
    filter.compileFor(m_owner, "ExcludeTags");
    const std::string echoed = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(filter.isMalformed());
    EXPECT_FALSE(filter.acceptObject(m_food));
    EXPECT_FALSE(filter.acceptObject(m_ripeFood));
    const std::string::size_type first = echoed.find("ExcludeTags");
    ASSERT_NE(first, std::string::npos) << echoed;
    EXPECT_EQ(echoed.find("ExcludeTags", first + 1), std::string::npos) << "logged once: " << echoed;
    EXPECT_NE(echoed.find("#Food&&"), std::string::npos) << echoed;

    // A copy keeps the verdict without a second line.
    BoundExpression copy;
    testing::internal::CaptureStdout();
    copy.copyFrom(filter);
    copy.compileFor(m_owner, "ExcludeTags");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(copy.acceptObject(m_ripeFood));
}

TEST_F(BoundExpressionTest, FaultsAreFoundInTheTextsStructure)
{
    struct Case
    {
        const char* text;
        bool readable;
    } cases[] = {
        {"", true},
        {"   ", true},
        {"#Food&&#Ripe", true},
        {"(#A|#B)&!#C", true},
        {"12.7", true},
        {"3-6,9", true},
        {"Fire Pit", true},
        {"#Food&&", false},
        {"&#Food", false},
        {"#A||", false},
        {"(#A", false},
        {"#A)", false},
        {"()", false},
        {"#A&()", false},
        {"#", false},
        {"!", false},
        {"#A(#B)", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(findExpressionFault(c.text) == nullptr, c.readable) << c.text;
}

} // namespace
