// What the started game answers about a level's residents: the quests list them and find them
// by name, a node worn on a resident's bones reaches it, and the residents' services answer
// from the running game. A level of real files: one resident class.
#include "ClassLevelGameTest.h"
#include "animators/AnimatorServices.h"
#include "app/Game.h"
#include "gameplay/BlorvinObject.h"
#include "gameplay/QuestManager.h"
#include "gameplay/FeedingServices.h"
#include "gameplay/PlayerServices.h"
#include "gameplay/ResidentServices.h"
#include "gui/ScreenManager.h"
#include "levels/LevelManager.h"
#include "levels/LevelObjectRegistry.h"
#include "physics/PhysicsObject.h"
#include "scene/ClassObject.h"
#include "triggers/TriggerServices.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Writes a small level to real files and enters it in a started game, so that the tests can ask
// the game's own service hooks about its residents. Each test calls enterResidentLevel() first, as
// the objects exist only after that.
class ResidentWiringGameTest : public test::ClassLevelGameTest
{
protected:
    // Player 0 at the origin; the resident Tavro (with a worn hat beside it) and a plain character.
    void enterResidentLevel()
    {
        // The class file is written first because the level below needs its path. Walker is the
        // counterexample, a character that is no resident, and the hat's id 801 is how a test
        // finds it among the class's children.
        const std::string resident = write(
            "WiringResident",
            "<node type=\"BlorvinObject\"><attributes><string name=\"Name\" value=\"Tavro\" />"
            "<int name=\"Id\" value=\"700\" />"
            "<string name=\"MeshFileName\" value=\"Content/Models/Creatures/Bunlet/Bunlet.x\" /></attributes></node>\n"
            "<node type=\"PhysicsObject\"><attributes><string name=\"Name\" value=\"Hat\" /><int name=\"Id\" value=\"801\" />"
            "<string name=\"MeshFileName\" value=\"Content/Models/Creatures/Bunlet/Bunlet.x\" /></attributes></node>\n"
            "<node type=\"CharacterObject\"><attributes><string name=\"Name\" value=\"Walker\" />"
            "<int name=\"Id\" value=\"702\" />"
            "<string name=\"MeshFileName\" value=\"Content/Models/Creatures/Bunlet/Bunlet.x\" /></attributes></node>\n");
        const std::string level =
            write("WiringResidents", instance("PlayerStart", 50, "Content/Classes/Player.irr", 0)
                                         + instance("TavroHome", 800, resident, 30));
        enter(level.c_str());
        // Three frames run after entering, so the tests look at a level that has already been
        // updated.
        for (int frame = 0; frame < 3; ++frame)
            game.update();
    }
};

TEST_F(ResidentWiringGameTest, QuestsSeeTheLevelsResidents)
{
    enterResidentLevel();
    const LevelObjectRegistry* registry = game.getLevelManager()->getObjectRegistry();
    ASSERT_NE(registry, nullptr);
    // Asserted, not just expected: front() on the next line needs a list that is not empty.
    ASSERT_EQ(registry->getKindList(LevelObjectRegistry::Residents).size(), 1u);
    BlorvinObject* tavro = asBlorvin(registry->getKindList(LevelObjectRegistry::Residents).front());
    ASSERT_NE(tavro, nullptr);
    ASSERT_NE(tavro->getMeshNode(), nullptr);

    QuestServices& quests = game.getQuestManager()->services();
    // The hook is checked before it is called, since one that was never set could not answer.
    ASSERT_TRUE(quests.listResidents);
    // The null entry is there on purpose. A hook that only appended would leave two entries, the
    // null and Tavro, so a size of one proves that the old content was cleared.
    std::vector<QuestResident*> residents{nullptr};
    quests.listResidents(residents);
    ASSERT_EQ(residents.size(), 1u) << "the list starts empty and holds residents only";
    // The cast turns the resident into the same base pointer that the list holds, so the two
    // addresses can be compared.
    EXPECT_EQ(residents[0], static_cast<QuestResident*>(tavro));

    ASSERT_TRUE(quests.findCharacterByName);
    EXPECT_EQ(quests.findCharacterByName("Tavro"), static_cast<QuestResident*>(tavro));
    // A character that exists but is no resident gets the same null answer as a name that nobody
    // has.
    EXPECT_EQ(quests.findCharacterByName("Walker"), nullptr) << "a plain character gives no quests";
    EXPECT_EQ(quests.findCharacterByName("Nobody"), nullptr);
}

TEST_F(ResidentWiringGameTest, AWornMeshNodeReachesTheResident)
{
    enterResidentLevel();
    BlorvinObject* tavro = asBlorvin(game.getLevelManager()->getObjectRegistry()->findCharacterByName("Tavro"));
    ASSERT_NE(tavro, nullptr);
    // The hat is looked up through Tavro's class object, because both nodes come from the same
    // class file. The cast gives null if the id belongs to another type of object.
    auto* hat = dynamic_cast<PhysicsObject*>(tavro->getClassObject()->findChildById(801, 0));
    ASSERT_NE(hat, nullptr);
    irr::scene::ISceneNode* worn = hat->getMeshNode();
    ASSERT_NE(worn, nullptr);

    ASSERT_TRUE(animatorServices().attachMeshNode);
    // Other owners already hold the mesh node, so the count is taken before attaching and only the
    // difference matters. Attaching twice must raise it from n to n + 1, not to n + 2.
    const irr::s32 before = worn->getReferenceCount();
    animatorServices().attachMeshNode(tavro, hat);
    animatorServices().attachMeshNode(tavro, hat);
    EXPECT_EQ(worn->getReferenceCount(), before + 1) << "kept once, by one reference of the resident's";
}

TEST_F(ResidentWiringGameTest, ResidentServicesAnswerFromTheRunningGame)
{
    enterResidentLevel();
    ResidentServices& services = residentServices();
    // The braced list holds addresses, so the hooks themselves are tested and not copies. It needs
    // one pointer type throughout, which is why only hooks of the same signature can share a list.
    for (const auto* hook : {&services.isDialogueShown, &services.isStickerGateOpen, &services.isWorldFrozenByScreen})
        ASSERT_TRUE(*hook);
    const FeedingServices& feeding = feedingServices();
    for (const auto* hook : {&feeding.isFeedingScreenOpen, &feeding.isFeedingScreenVisible, &feeding.isSelectLimbsLegMode,
                             &feeding.isExperimentAvailable, &feeding.isLegTransformAvailable,
                             &feeding.getQuestProgress})
        ASSERT_TRUE(*hook);
    ASSERT_TRUE(feeding.setQuestProgress);
    EXPECT_FALSE(services.isWorldFrozenByScreen());
    EXPECT_FALSE(feeding.isFeedingScreenOpen());
    // The expected value is worked out from the running game's present state, because neither the
    // visible UI nor a transition is fixed by this test.
    EXPECT_EQ(services.isStickerGateOpen(), game.getScreenManager()->isUIVisible() && !game.isTransitioning());
}

TEST_F(ResidentWiringGameTest, ThePlayerQuestsAndTriggersSeeTheFeedingScreen)
{
    enterResidentLevel();
    ScreenManager* screens = game.getScreenManager();
    QuestServices& quests = game.getQuestManager()->services();
    // Asks all four sides afresh at each call, in the order player, quests, triggers, screen
    // manager. A failure prints the whole vector, so the position of the odd value tells which
    // side disagrees.
    const auto answers = [&] {
        return std::vector<bool>{playerServices().hasFeedingScreen(), quests.isFeedingScreenVisible(),
                                 triggerServices().isFeedingScreenVisible(), screens->isFeedingScreenVisible()};
    };
    EXPECT_EQ(answers(), std::vector<bool>(4, false));
    screens->setUIState(ScreenManager::FeedingScreen, true);
    EXPECT_EQ(answers(), std::vector<bool>(4, true));

    // The quest manager's hold on the screen is the screen's own flag.
    EXPECT_FALSE(quests.getFeedingQuestProgress());
    quests.setFeedingQuestProgress();
    EXPECT_TRUE(quests.getFeedingQuestProgress());

    // The stacks cleared (as a level change does) end it: every answer is "none" again.
    screens->clearAllStacks();
    // One more frame passes before the answers are read again.
    game.update();
    EXPECT_EQ(answers(), std::vector<bool>(4, false));
    EXPECT_FALSE(quests.getFeedingQuestProgress());
}

} // namespace
