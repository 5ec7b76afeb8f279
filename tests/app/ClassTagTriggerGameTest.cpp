// A trigger that acts in every class instance of a tag, in the started game on a level of real
// files: the instances it finds are the level's, and the action's ids resolve inside each.
#include "ClassLevelGameTest.h"
#include "app/Game.h"
#include "levels/LevelManager.h"
#include "levels/LevelObjectRegistry.h"
#include "scene/ClassObject.h"
#include "scene/SceneObjectTypes.h"
#include "scene/VariableObject.h"
#include "triggers/TriggerServices.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs one trigger against three instances of the same small class and reads back a counter from
// each. The class holds a single variable with id 1, so that id occurs once per instance, and the
// separate counts show which instances the action reached. The class file has to be written before
// the level, whose nodes name its path, and the level is entered last.
class ClassTagTriggerGameTest : public test::ClassLevelGameTest
{
protected:
    static std::string taggedInstance(const std::string& name, int id, const std::string& file, float z,
                                      const std::string& tags)
    {
        // The attribute goes in just before the closing tag, so it lands inside the block that
        // instance() wrote. Without that tag find() would give npos and insert() would throw.
        std::string node = instance(name, id, file, z);
        const std::string marker = "</attributes>";
        node.insert(node.find(marker), "<string name=\"Tags\" value=\"" + tags + "\" />");
        return node;
    }
    // The count kept by the instance's own variable (id 1).
    float countIn(int instanceId)
    {
        LevelObjectRegistry* registry = game.getLevelManager()->getObjectRegistry();
        for (SceneObject* object : registry->getKindList(LevelObjectRegistry::ClassObjects))
            if (object->getID() == instanceId)
                if (auto* cls = dynamic_cast<ClassObject*>(object))
                    if (auto* v = dynamic_cast<VariableObject*>(cls->findChildById(1, SOT_VARIABLE)))
                        return v->getValue();
        // Reached when the instance, or the variable in it, is not found. The expected counts are
        // 0 and 1, so -1 keeps a missing lamp from passing as an untouched one.
        return -1.f;
    }
};

TEST_F(ClassTagTriggerGameTest, AClassTagFiringCountsInEachTaggedInstanceOfTheLevel)
{
    const std::string lamp = write("ClassTagLamp", "<node type=\"VariableObject\"><attributes>"
                                                   "<string name=\"Name\" value=\"Lit\" /><int name=\"Id\" value=\"1\" />"
                                                   "<enum name=\"VariableType\" value=\"Float\" />"
                                                   "<float name=\"VariableValue\" value=\"0\" /></attributes></node>\n");
    // ObjectIDs is 1, the variable's id inside the class and not an id of this level. LampB
    // carries two tags separated by a comma, and Shed uses the same class file, so only its tag
    // sets it apart.
    const std::string level = write(
        "ClassTagLevel",
        instance("PlayerStart", 50, "Content/Classes/Player.irr", 0) + taggedInstance("LampA", 600, lamp, 10, "Lamp")
            + taggedInstance("LampB", 601, lamp, 20, "Lamp,Tall") + taggedInstance("Shed", 602, lamp, 30, "Shed")
            + "<node type=\"TriggerObject\"><attributes><string name=\"Name\" value=\"LightLamps\" />"
              "<int name=\"Id\" value=\"610\" /><bool name=\"Visible\" value=\"true\" />"
              "<enum name=\"TriggerCondition\" value=\"Immediately\" />"
              "<enum name=\"OnTriggerEvent\" value=\"Change Variable\" />"
              "<expression name=\"ObjectIDs\" value=\"1\" /><enum name=\"VariableAction\" value=\"Add\" />"
              "<string name=\"VariableValue\" value=\"1\" />"
              "<expression name=\"ClassTagExpression\" value=\"Lamp\" /></attributes></node>\n");
    enter(level.c_str());
    ASSERT_TRUE(triggerServices().forEachClassObject) << "filled by the game's start-up";
    // Several updates rather than one: the counts must be exactly 1 afterwards, so a trigger that
    // added again on each update would fail here too.
    for (int frame = 0; frame < 8; ++frame)
        game.update();

    EXPECT_EQ(countIn(600), 1.f) << "a tagged instance counts once";
    EXPECT_EQ(countIn(601), 1.f) << "among other tags";
    EXPECT_EQ(countIn(602), 0.f) << "an instance without the tag is left alone";
}

} // namespace
