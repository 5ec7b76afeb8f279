// What the started game answers about a level's creatures: the achievements' count of tagged
// creatures, and fleeing creatures spreading over the shelters through their closest-object
// variables. A level of real files: player 0, two creature classes and two shelter classes.
#include "ClassLevelGameTest.h"
#include "app/Game.h"
#include "gameplay/Challenges.h"
#include "gameplay/MunchkitsObject.h"
#include "scene/ClassObject.h"
#include "scene/VariableObject.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

class CreatureWiringGameTest : public test::ClassLevelGameTest
{
protected:
    // Player 0 at the origin; creatures BugA and BugB (tagged "ZorbBag") at z 40 and 41, each
    // choosing its closest unoccupied shelter away from the player; shelters at z 50 and 70.
    void enterCreatureLevel()
    {
        const std::string bug = write(
            "WiringBug",
            "<node type=\"MunchkitsObject\"><attributes><string name=\"Name\" value=\"Bug\" />"
            "<int name=\"Id\" value=\"1\" /><string name=\"Tags\" value=\"ZorbBag\" /></attributes></node>\n"
            "<node type=\"VariableObject\"><attributes><string name=\"Name\" value=\"ClosestUnoccupiedShelter\" />"
            "<int name=\"Id\" value=\"2\" /><enum name=\"VariableObjectType\" value=\"ClosestObject\" />"
            "<enum name=\"VariableType\" value=\"Object ID\" /><string name=\"ObjectID\" value=\"1\" />"
            "<string name=\"CompareObjectIDs\" value=\"@#BugHidingSpot\" />"
            "<bool name=\"PrioritizeAwayFromPlayer\" value=\"true\" /></attributes></node>\n");
        const std::string shelter =
            write("WiringShelter", "<node type=\"SceneObject\"><attributes><string name=\"Name\" value=\"Spot\" />"
                                   "<int name=\"Id\" value=\"1\" /><string name=\"Tags\" value=\"BugHidingSpot\" />"
                                   "</attributes></node>\n");
        const std::string level =
            write("WiringCreatures", instance("PlayerStart", 50, "Content/Classes/Player.irr", 0)
                                         + instance("BugA", 800, bug, 40) + instance("BugB", 810, bug, 41)
                                         + instance("ShelterNear", 900, shelter, 50)
                                         + instance("ShelterFar", 910, shelter, 70));
        enter(level.c_str());
    }
    static MunchkitsObject* creatureOf(const char* className)
    {
        auto* instance = dynamic_cast<ClassObject*>(test::find(className));
        return instance ? asMunchkits(findCreatureIn(instance)) : nullptr;
    }
    static irr::scene::ISceneNode* findCreatureIn(irr::scene::ISceneNode* node)
    {
        for (irr::scene::ISceneNode* child : node->getChildren())
            if (asMunchkits(child))
                return child;
        return nullptr;
    }
    // The shelter class that the creature's class variable holds now ("" for none).
    static std::string chosenShelter(const char* className)
    {
        auto* instance = dynamic_cast<ClassObject*>(test::find(className));
        VariableObject* variable = instance ? instance->findVariable("ClosestUnoccupiedShelter") : nullptr;
        SceneObject* chosen = variable ? variable->getValueReference().resolve(variable, 0) : nullptr;
        ClassObject* shelter = chosen ? chosen->getEnclosingClassObject() : nullptr;
        return shelter ? shelter->getName() : "";
    }
};

TEST_F(CreatureWiringGameTest, TheAchievementsCountTheLevelsTaggedCreaturesAndTheCaughtOnes)
{
    enterCreatureLevel();
    const ChallengeServices& services = game.getChallenges()->services();
    ASSERT_TRUE(services.countTaggedCreatures);
    int total = -1, captured = -1;
    services.countTaggedCreatures("ZorbBag", total, captured);
    EXPECT_EQ(total, 2);
    EXPECT_EQ(captured, 0);
    MunchkitsObject* a = creatureOf("BugA");
    ASSERT_NE(a, nullptr);
    a->setCaptured(true);
    services.countTaggedCreatures("ZorbBag", total, captured);
    EXPECT_EQ(total, 2);
    EXPECT_EQ(captured, 1);
    services.countTaggedCreatures("Fleeing", total, captured);
    EXPECT_EQ(total, 0);
    EXPECT_EQ(captured, 0);
}

TEST_F(CreatureWiringGameTest, TwoFleeingCreaturesTakeTwoShelters)
{
    enterCreatureLevel();
    MunchkitsObject* a = creatureOf("BugA");
    MunchkitsObject* b = creatureOf("BugB");
    ASSERT_TRUE(a && b);
    // Calm creatures both choose the nearest shelter.
    EXPECT_TRUE(test::runUntil(
        [&] { return chosenShelter("BugA") == "ShelterNear" && chosenShelter("BugB") == "ShelterNear"; }, 5.0));
    // Fleeing, the second keeps off the shelter the first has chosen.
    a->addTags("Fleeing");
    b->addTags("Fleeing");
    EXPECT_TRUE(test::runUntil(
        [&] { return chosenShelter("BugA") == "ShelterNear" && chosenShelter("BugB") == "ShelterFar"; }, 5.0))
        << chosenShelter("BugA") << " " << chosenShelter("BugB");
    for (int i = 0; i < 10; ++i)
        game.update();
    EXPECT_EQ(chosenShelter("BugA"), "ShelterNear");
    EXPECT_EQ(chosenShelter("BugB"), "ShelterFar") << "the choice holds";
}

} // namespace
