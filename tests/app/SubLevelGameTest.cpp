// Sub-levels in the started game, read from level files: load conditions answer as trigger
// expressions do (negations and quest terms included), and hiding a sub-level switches the
// contacts of its physics objects while large scenery stays in play.
#include "ClassLevelGameTest.h"
#include "app/Game.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsUserData.h"
#include "scene/SubLevelObject.h"

#include <ISceneManager.h>
#include <gtest/gtest.h>

#include <string>

namespace {

// Level files are put together from node strings, entered in the game, and read back through the
// scene's nodes. Both tests load the same small yard, a wide ground with a crate on it, through
// sub-level nodes. One compares each load condition with the kind of crate that appears, the other
// follows the contact flags of both bodies while the sub-level is hidden and shown. The string
// builders insert their arguments unescaped, so names and conditions must not contain quotes or
// markup characters.
std::string plainNode(const char* name, int id, bool visible)
{
    return std::string("<node type=\"SceneObject\"><attributes><string name=\"Name\" value=\"") + name
           + "\" /><int name=\"Id\" value=\"" + std::to_string(id) + "\" /><bool name=\"Visible\" value=\""
           + (visible ? "true" : "false") + "\" /></attributes></node>\n";
}

// The extra text must be complete attribute elements, since it goes in just before the closing
// attributes tag; the yard uses it to scale its ground.
std::string physicsNode(const char* name, int id, const char* position, const char* state, const char* extra = "")
{
    return std::string("<node type=\"PhysicsObject\"><attributes><string name=\"Name\" value=\"") + name
           + "\" /><int name=\"Id\" value=\"" + std::to_string(id) + "\" /><vector3d name=\"Position\" value=\""
           + position + "\" /><enum name=\"BoundType\" value=\"Box\" /><enum name=\"PhysicsState\" value=\"" + state
           + "\" />" + extra + "</attributes></node>\n";
}

std::string subLevelNode(const char* name, int id, const std::string& file, const char* condition)
{
    return std::string("<node type=\"SubLevelObject\"><attributes><string name=\"Name\" value=\"") + name
           + "\" /><int name=\"Id\" value=\"" + std::to_string(id) + "\" /><expression name=\"LoadExpression\" value=\""
           + condition + "\" /><path name=\"SubLevelFileName\" value=\"" + file + "\" /></attributes></node>\n";
}

class SubLevelGameTest : public test::ClassLevelGameTest
{
protected:
    // Scale 30 giving 60 units means the unscaled box is 2 units wide. The ground's top is
    // therefore at -1 + 1 = 0 and the crate's underside at 1 - 1 = 0, so the crate starts at rest
    // on it.
    std::string yard()
    {
        // Without a mesh an object's box is its scaled unit box: the ground is 60 units wide.
        return write("SubLevelYard",
                     physicsNode("Ground", 1, "0, -1, 0", "Static", "<vector3d name=\"Scale\" value=\"30, 1, 30\" />")
                         + physicsNode("Crate", 2, "0, 1, 0", "Dynamic"));
    }
    // Gives null both for an unknown name and for a node of another type, so callers assert the
    // result before using it.
    SubLevelObject* subLevel(const char* name) { return dynamic_cast<SubLevelObject*>(test::find(name)); }
    irr::scene::ISceneNode* inside(SubLevelObject* subLevel, const char* name)
    {
        // The search starts at the sub-level because several of them load the same file, and a
        // name such as Crate then occurs more than once in the scene.
        return game.getSceneManager()->getSceneNodeFromName(name, subLevel);
    }
};

TEST_F(SubLevelGameTest, LoadConditionsAnswerNegationsAndQuestTerms)
{
    const std::string file = yard();
    // Objects 12 and 13 differ in their Visible flag, so the same negated form gives opposite
    // answers: !12 is false while 12 is shown, and !13 is true while 13 is hidden. The quest term
    // is tested plain and negated for the same reason.
    const std::string level =
        write("SubLevelConditions", plainNode("Shown", 12, true) + plainNode("Hidden", 13, false)
                                        + subLevelNode("WhileTwelveHidden", 30, file, "!12")
                                        + subLevelNode("WhileThirteenHidden", 31, file, "!13")
                                        + subLevelNode("OnceLanternsLit", 32, file, "$LightTheLanterns.Com")
                                        + subLevelNode("UntilLanternsLit", 33, file, "!$LightTheLanterns.Com"));
    enter(level.c_str());

    struct Case
    {
        const char* name;
        bool loads;
    } cases[] = {{"WhileTwelveHidden", false},
                 {"WhileThirteenHidden", true},
                 {"OnceLanternsLit", false},
                 {"UntilLanternsLit", true}};
    for (const Case& c : cases) {
        SubLevelObject* s = subLevel(c.name);
        ASSERT_NE(s, nullptr) << c.name;
        EXPECT_EQ(s->isExcludedByExpression(), !c.loads) << c.name;
        EXPECT_EQ(s->getVisibleFlag(), c.loads) << c.name;
        irr::scene::ISceneNode* crate = inside(s, "Crate");
        ASSERT_NE(crate, nullptr) << c.name << ": the file loads either way";
        // A node named Crate exists in both outcomes, so finding it proves nothing about the
        // condition; only its type tells a real physics object from a placeholder.
        EXPECT_EQ(dynamic_cast<PhysicsObject*>(crate) != nullptr, c.loads)
            << c.name << ": a false condition leaves placeholders";
    }
}

TEST_F(SubLevelGameTest, HidingASubLevelRestsItsObjectsContactsButKeepsLargeScenery)
{
    const std::string file = yard();
    const std::string level = write("SubLevelHiding", subLevelNode("Yard", 30, file, ""));
    enter(level.c_str());
    for (int i = 0; i < 10; ++i)
        game.update(); // past the frames in which a new sub-level settles
    SubLevelObject* yardLevel = subLevel("Yard");
    ASSERT_NE(yardLevel, nullptr);
    auto* ground = dynamic_cast<PhysicsObject*>(inside(yardLevel, "Ground"));
    auto* crate = dynamic_cast<PhysicsObject*>(inside(yardLevel, "Crate"));
    ASSERT_TRUE(ground && crate && ground->getPhysicsUserData() && crate->getPhysicsUserData());
    // The flag has to be set before hiding, or finding it cleared afterwards would not show that
    // hiding did it.
    ASSERT_TRUE(crate->getPhysicsUserData()->contactsReported);

    yardLevel->setVisible(false);
    EXPECT_FALSE(yardLevel->getVisibleFlag());
    EXPECT_FALSE(crate->getPhysicsUserData()->contactsReported) << "a crate at rest inside its box";
    EXPECT_TRUE(ground->getPhysicsUserData()->contactsReported) << "scenery wider than 20 units stays in play";
    // The whole list is compared, so it must hold the 60 unit ground and must not hold the crate.
    EXPECT_EQ(yardLevel->getOutliers(), std::vector<SceneObject*>{ground});
    for (int i = 0; i < 5; ++i)
        game.update();

    // Frames have run while the sub-level was hidden, so this checks that the crate's contacts
    // come back from a state the game has already updated.
    yardLevel->setVisible(true);
    EXPECT_TRUE(crate->getPhysicsUserData()->contactsReported);
    EXPECT_TRUE(ground->getPhysicsUserData()->contactsReported);
}

} // namespace
