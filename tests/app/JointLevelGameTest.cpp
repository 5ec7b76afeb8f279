// A joint of a level that names its objects through the level's variables, in the running game: two static bodies are
// refused once, with one error, and the joint is made as soon as a reference names a body it
// can hold.
#include "ClassLevelGameTest.h"
#include "app/Game.h"
#include "objects/JointObject.h"
#include "physics/PhysicsObject.h"
#include "scene/VariableObject.h"

#include <gtest/gtest.h>

#include <iostream>
#include <string>

namespace {

class JointLevelGameTest : public test::ClassLevelGameTest
{
protected:
    static std::string box(const char* name, int id, float x, const char* state)
    {
        return std::string("<node type=\"PhysicsObject\"><attributes><string name=\"Name\" value=\"") + name
               + "\" /><int name=\"Id\" value=\"" + std::to_string(id) + "\" /><vector3d name=\"Position\" value=\""
               + std::to_string(x) + ", 1, 0\" /><enum name=\"BoundType\" value=\"Box\" />"
               + "<vector3d name=\"BoxExtents\" value=\"1, 1, 1\" /><enum name=\"PhysicsState\" value=\"" + state
               + "\" /><bool name=\"DisableGravity\" value=\"true\" /></attributes></node>\n";
    }
    // A variable of the level that names an object by its id.
    static std::string variable(const char* name, int id, int value)
    {
        return std::string("<node type=\"VariableObject\"><attributes><string name=\"Name\" value=\"") + name
               + "\" /><int name=\"Id\" value=\"" + std::to_string(id)
               + "\" /><enum name=\"VariableType\" value=\"Object ID\" /><string name=\"VariableValue\" value=\""
               + std::to_string(value) + "\" /></attributes></node>\n";
    }
    static size_t count(const std::string& text, const std::string& line)
    {
        size_t n = 0;
        for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
            ++n;
        return n;
    }
};

TEST_F(JointLevelGameTest, TwoStaticBodiesAreRefusedOnceUntilAReferenceChanges)
{
    const std::string level =
        write("JointedPosts", box("Post", 1, 0, "Static") + box("Pillar", 2, 3, "Static")
                                  + box("Crate", 3, 6, "Dynamic") + variable("First", 11, 1) + variable("Second", 12, 2)
                                  + "<node type=\"JointObject\"><attributes><string name=\"Name\" value=\"Tie\" />"
                                    "<int name=\"Id\" value=\"4\" /><ids name=\"ObjectID1\" value=\"First\" />"
                                    "<ids name=\"ObjectID2\" value=\"Second\" /></attributes></node>\n");
    testing::internal::CaptureStdout();
    enter(level.c_str());
    auto* tie = dynamic_cast<JointObject*>(test::find("Tie"));
    ASSERT_NE(tie, nullptr);
    test::runFor(3.0);
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(tie->getJoint(), nullptr);
    EXPECT_EQ(count(log, "ERROR: JointObject cannot joint 2 static bodies: "), 1u) << log;

    // The second variable now names the crate, as the level's logic sets it: the joint is made
    // at the next frame.
    testing::internal::CaptureStdout();
    auto* second = dynamic_cast<VariableObject*>(test::find("Second"));
    ASSERT_NE(second, nullptr);
    second->setObjectIdValue(3);
    test::runFor(0.1);
    log = testing::internal::GetCapturedStdout();
    ASSERT_NE(tie->getJoint(), nullptr) << log;
    EXPECT_EQ(tie->getObject2(), dynamic_cast<PhysicsObject*>(test::find("Crate")));
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
}

} // namespace
