// Bindings in a level of the running game: a counting variable's seconds reach a text variable
// as a timer text and another variable as a fraction, tick after tick.
#include "ClassLevelGameTest.h"

#include "scene/VariableObject.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Writes a level with one counting variable and two bindings that read it, then compares the
// destinations with the source while the game runs. The two helpers produce the nodes' text, and
// numeric ids tie them together: 30 is the source, 31 receives the timer text and 33 the fraction.
class DataBindingGameTest : public test::ClassLevelGameTest
{};

// The last argument is a whole attribute element, not a bare value, and may be empty for a
// variable that starts without one.
std::string variableNode(const char* name, int id, const char* kind, const char* type, const std::string& value)
{
    return std::string("<node type=\"VariableObject\"><attributes><string name=\"Name\" value=\"") + name
           + "\" /><int name=\"Id\" value=\"" + std::to_string(id) + "\" />"
           + "<enum name=\"VariableObjectType\" value=\"" + kind + "\" />" + "<enum name=\"VariableType\" value=\""
           + type + "\" />" + value + "</attributes></node>\n";
}

// Every binding made here reads variable 30; the chain holds the numbered transforms, with None in
// the slot after the last one used.
std::string bindingNode(int id, int destination, const std::string& chain)
{
    return "<node type=\"DataBindingObject\"><attributes><int name=\"Id\" value=\"" + std::to_string(id)
           + "\" /><string name=\"SourceID\" value=\"30\" /><string name=\"SourceName\" value=\"VariableValue\" />"
           + "<string name=\"DestinationID\" value=\"" + std::to_string(destination)
           + "\" /><string name=\"DestinationName\" value=\"VariableValue\" />" + chain + "</attributes></node>\n";
}

TEST_F(DataBindingGameTest, ABindingCarriesACountingValueEveryTick)
{
    // The clock starts at 64.5, just short of 65 seconds, which is 1 minute and 5 seconds or
    // "01:05", so the awaited text comes soon. The second binding maps 0 to 1000 onto 0 to 1, so
    // 64.5 becomes 0.0645.
    const std::string level =
        write("Bindings", variableNode("Clock", 30, "Timer", "Float", "<float name=\"VariableValue\" value=\"64.5\" />")
                              + variableNode("Shown", 31, "Default", "String", "")
                              + variableNode("Fraction", 33, "Default", "Float", "")
                              + bindingNode(32, 31,
                                            "<enum name=\"TransformType0\" value=\"Float to Timer\" />"
                                            "<enum name=\"TransformType1\" value=\"None\" />")
                              + bindingNode(34, 33,
                                            "<enum name=\"TransformType0\" value=\"Float Range to Range\" />"
                                            "<vector2d name=\"RangeStart0\" value=\"0, 1000\" />"
                                            "<vector2d name=\"RangeEnd0\" value=\"0, 1\" />"
                                            "<enum name=\"TransformType1\" value=\"None\" />"));
    enter(level.c_str());
    auto* clock = dynamic_cast<VariableObject*>(test::find("Clock"));
    auto* shown = dynamic_cast<VariableObject*>(test::find("Shown"));
    auto* fraction = dynamic_cast<VariableObject*>(test::find("Fraction"));
    ASSERT_TRUE(clock && shown && fraction);
    ASSERT_TRUE(test::runUntil([&] { return std::wstring(shown->getValueText()) == L"01:05"; }, 20.0))
        << clock->getValue();
    const float before = fraction->getValue();
    // Being above 0.0645 shows that the fraction has moved on from the clock's starting value.
    EXPECT_GT(before, 0.0645f);
    // A further rise proves that the binding keeps running and did not copy just once.
    ASSERT_TRUE(test::runUntil([&] { return fraction->getValue() > before; }, 20.0));
    // The tolerance of 0.002 equals two seconds on the clock, which leaves room for the fraction
    // lagging slightly behind its source.
    EXPECT_NEAR(fraction->getValue(), clock->getValue() / 1000.f, 0.002f);
}

} // namespace
