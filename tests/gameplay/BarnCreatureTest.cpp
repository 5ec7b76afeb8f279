// The barn's donation displays: class instances whose creature takes the look and the walk of
// a donated creature drawn from the save's barn inventory, on levels loaded from files.
#include "MunchkitsTestSupport.h"
#include "ResidentRig.h"

#include "animators/AnimatorUtils.h"
#include "animators/TimedAnimator.h"
#include "core/Random.h"
#include "gameplay/CustomLogicAction.h"
#include "levels/SaveFile.h"
#include "levels/SaveManager.h"
#include "scene/VariableObject.h"
#include "triggers/TriggerEventInfo.h"
#include "triggers/TriggerObject.h"
#include "triggers/TriggerTestLevel.h"

#include <IAnimatedMeshSceneNode.h>
#include <IBoneSceneNode.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include <unistd.h>

using namespace irr;

namespace {

// Each test writes its files and donations first, loads a level of displays from them, then runs
// the barn logic and looks at what the displays show. That order matters, since the displays are
// built from files that have to be on disk by then.
class BarnCreatureTest : public test::CreatureLevelTest
{
protected:
    void SetUp() override
    {
        // The base set-up runs first because the lines below use its temporary folder and its
        // level manager.
        CreatureLevelTest::SetUp();
        m_saves = std::make_unique<SaveManager>(tmp().file("saves"));
        m_saves->init();
        // The two managers are joined in both directions, so the barn logic run on the level can
        // reach the inventory that donate() fills.
        m_levels->setSaveManager(m_saves.get());
        m_saves->setLevelManager(m_levels.get());
        // A fixed seed makes the random draws repeat from run to run.
        seedRandom(59);
        // The process id goes into the names of files written into the content tree, so test
        // processes running side by side do not overwrite or delete one another's files.
        const std::string pid = std::to_string(static_cast<long>(getpid()));
        // This profile has an ordinary Walk but no BarnWalk. The walker profile below has both
        // barn animations, so the pair separates creatures that stay from creatures that wander.
        m_idleOnlyProfile =
            writeOwn("Content/Models/Bugs/BarnIdleOnly_p" + pid + ".xml", profile({"BarnIdle", "Walk", "Idle"}));
        m_walkerProfile =
            writeOwn("Content/Models/Bugs/BarnWalker_p" + pid + ".xml", profile({"BarnIdle", "BarnWalk", "Idle"}));
        m_classFile = writeCreatureClass(
            "BarnBug", {test::CreatureLevelTest::stringKey("Category", "Munchkits"), "", "", behaviours()});
    }
    void TearDown() override
    {
        // Deletes the files listed by writeOwn(); the folders it created stay behind.
        for (const std::string& file : m_own)
            std::remove(file.c_str());
        CreatureLevelTest::TearDown();
    }

    // Gives each animation ten frames directly after the previous one: three names get 1 to 10, 11
    // to 20 and 21 to 30.
    static std::string profile(std::initializer_list<const char*> animations)
    {
        std::string xml = "<?xml version=\"1.0\"?>\n<Profile>\n";
        int frame = 1;
        for (const char* name : animations) {
            xml += std::string("  <Animation name=\"") + name + "\" state=\"Stopped\" startFrame=\""
                   + std::to_string(frame) + "\" endFrame=\"" + std::to_string(frame + 9) + "\"/>\n";
            frame += 10;
        }
        return xml + "</Profile>\n";
    }
    // Names and values go into the XML unescaped, so they must not contain quotes, ampersands or
    // angle brackets.
    static std::string definitionText(const std::vector<std::pair<std::string, std::string>>& values)
    {
        std::string text = "<?xml version=\"1.0\"?>\n<Definition>\n";
        for (const auto& [name, value] : values)
            text += "<Attribute type=\"string\" name=\"" + name + "\" value=\"" + value + "\" />\n";
        return text + "</Definition>\n";
    }
    // The creature starts with both behaviours, so a test can tell from the current one whether
    // the barn logic chose to let it walk.
    static std::string behaviours()
    {
        return "<node type=\"CharacterBehaviorObject\"><attributes><string name=\"Name\" value=\"InScene\" />"
               "<int name=\"Id\" value=\"710\" /></attributes></node>\n"
               "<node type=\"CharacterBehaviorObject\"><attributes><string name=\"Name\" value=\"Wander\" />"
               "<int name=\"Id\" value=\"711\" /></attributes></node>\n";
    }
    std::string writeOwn(const std::string& path, const std::string& text)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement and can be loaded as soon as the path is returned.
        std::ofstream(path) << text;
        m_own.push_back(path);
        return path;
    }
    // A donated creature's definition under Content/Definitions/Bugs/.
    std::string donated(const std::string& stem, const std::string& profilePath)
    {
        return writeOwn("Content/Definitions/Bugs/" + stem + "_p" + std::to_string(static_cast<long>(getpid()))
                            + ".xml",
                        definitionText({{"Category", "Munchkits"}, {"CharacterProfilePath", profilePath}}));
    }
    // A level of count display instances of the creature class (tagged for donations) and
    // whatever else is given; the instances after their set-up.
    std::vector<ClassObject*> loadBarn(int count, const std::string& extra = "")
    {
        // Displays take the ids from 300 upwards, so nodes passed in extra need other ids; the
        // tests here use 400 and 401. ShouldStoreAttributes starts as true so that a test can see
        // it being cleared.
        std::string nodes;
        for (int i = 0; i < count; ++i)
            nodes += "<node type=\"ClassObject\"><attributes><string name=\"Name\" value=\"Display" + std::to_string(i)
                     + "\" /><int name=\"Id\" value=\"" + std::to_string(300 + i)
                     + "\" /><string name=\"Tags\" value=\"DonateZorbs\" /><bool name=\"ShouldStoreAttributes\" "
                       "value=\"true\" />"
                       "<path name=\"SubLevelFileName\" value=\""
                     + m_classFile + "\" /></attributes></node>\n";
        loadLevel(nodes + extra);
        // One frame runs before the instances are looked up, which lets them finish their set-up.
        tick();
        std::vector<ClassObject*> displays;
        for (int i = 0; i < count; ++i)
            displays.push_back(named<ClassObject>(("Display" + std::to_string(i)).c_str()));
        return displays;
    }
    void donate(const std::string& path, int count)
    {
        // The inventory is keyed by the path of the definition, and the value is the number of
        // copies donated.
        m_saves->getCategory(SC_BarnInventory)->addInt(path.c_str(), count);
    }
    MunchkitsObject* creatureOf(ClassObject* display) const
    {
        // The search starts at the display, so it finds the creature of that instance and not the
        // first Bug in the level.
        return asMunchkits(smgr()->getSceneNodeFromName("Bug", display));
    }
    // An empty string means that the display has been given no donated creature.
    static std::string shown(ClassObject* display) { return display->getDefinitionOverridePath(); }

    // Owned here; the level manager receives just the raw pointer.
    std::unique_ptr<SaveManager> m_saves;
    std::vector<std::string> m_own;
    std::string m_classFile;
    std::string m_idleOnlyProfile;
    std::string m_walkerProfile;
};

// Five copies are more than three displays need, so none stays empty. The walker profile has a
// BarnWalk, which is why Wander is expected.
TEST_F(BarnCreatureTest, OneCreatureOfCountFiveFillsEveryDisplay)
{
    const std::string bug = donated("Hopper", m_walkerProfile);
    donate(bug, 5);
    std::vector<ClassObject*> displays = loadBarn(3);
    CustomLogicAction::cycleBarnCreatures();
    for (ClassObject* display : displays) {
        ASSERT_NE(display, nullptr);
        EXPECT_EQ(shown(display), bug);
        EXPECT_TRUE(display->isVisible());
        EXPECT_TRUE(display->hasTag(getTagId("DonatedZorbs")));
        EXPECT_FALSE(display->getShouldStoreAttributes());
        MunchkitsObject* creature = creatureOf(display);
        ASSERT_NE(creature, nullptr);
        EXPECT_STREQ(creature->getCurrentBehaviorName(), "Wander");
        EXPECT_FLOAT_EQ(creature->getWalkSpeed(), 3.f);
    }
}

// Two copies for four displays leave two displays empty. The ineligible entries have a count of
// nine each, so drawing from either would fill the places expected to stay empty.
TEST_F(BarnCreatureTest, TwoCreaturesOfCountOneFillTwoOfFourDisplays)
{
    const std::string first = donated("First", m_walkerProfile);
    const std::string second = donated("Second", m_walkerProfile);
    donate(first, 1);
    donate(second, 1);
    // Neither a definition outside the bugs' folder nor one that does not load is drawn.
    donate("Content/Definitions/Tools/Net.xml", 9);
    // No test here writes this definition, so the path has the right folder but nothing to load.
    donate("Content/Definitions/Bugs/Missing.xml", 9);
    std::vector<ClassObject*> displays = loadBarn(4);
    CustomLogicAction::cycleBarnCreatures();
    // Which display gets which creature is left to the draw, so the paths are compared without
    // regard to order, with duplicates counted.
    std::multiset<std::string> shownPaths;
    for (ClassObject* display : displays)
        shownPaths.insert(shown(display));
    EXPECT_EQ(shownPaths, (std::multiset<std::string>{"", "", first, second}));
}

// The count is the largest signed 32-bit value. A list with one entry per copy would hold over two
// billion entries, so the time limit also reveals an approach that expands the count.
TEST_F(BarnCreatureTest, AnEditedSaveWithAHugeCountCostsNoMemory)
{
    const std::string bug = donated("Swarm", m_walkerProfile);
    donate(bug, 2147483647);
    std::vector<ClassObject*> displays = loadBarn(2);
    const auto start = std::chrono::steady_clock::now();
    CustomLogicAction::cycleBarnCreatures();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    for (ClassObject* display : displays)
        EXPECT_EQ(shown(display), bug);
}

// The profile's plain Walk does not count as a barn walk: the creature keeps to InScene and plays
// BarnIdle for state 1.
TEST_F(BarnCreatureTest, ABarnIdleWithoutABarnWalkStaysInTheScene)
{
    const std::string idler = donated("Idler", m_idleOnlyProfile);
    donate(idler, 1);
    std::vector<ClassObject*> displays = loadBarn(1);
    CustomLogicAction::cycleBarnCreatures();
    MunchkitsObject* creature = creatureOf(displays[0]);
    ASSERT_NE(creature, nullptr);
    EXPECT_EQ(shown(displays[0]), idler);
    EXPECT_STREQ(creature->getCurrentBehaviorName(), "InScene");
    EXPECT_EQ(std::string(creature->getStateAnimationName(1).c_str()), "BarnIdle");
}

TEST_F(BarnCreatureTest, TransformTakesTheFirstHiddenClassAndTheVariablesPath)
{
    const std::string bug = donated("Named", m_walkerProfile);
    std::vector<ClassObject*> displays =
        loadBarn(3, "<node type=\"VariableObject\"><attributes><string name=\"Name\" value=\"Which\" />"
                    "<int name=\"Id\" value=\"400\" /><enum name=\"VariableType\" value=\"String\" />"
                    "<string name=\"VariableValue\" value=\""
                        + bug + "\" /></attributes></node>\n");
    // Displays 0 and 2 stay visible, so the tag matches three instances but just the middle one is
    // hidden and can be taken.
    displays[1]->setVisible(false);
    auto* owner = new TriggerObject(smgr()->getRootSceneNode(), smgr(), 401);
    // The scene root holds its own reference to the new node, so the pointer stays valid after the
    // creating reference is released.
    owner->drop();
    // Registration comes before the action is built from text, since the type has to be known by
    // then.
    registerCustomLogicAction();
    std::unique_ptr<Action> transform =
        test::actionFromText(AT_CUSTOM_LOGIC, owner,
                             test::TextAttributes{{"CustomLogic", "Transform bug ClassObject."},
                                                  {"ClassObjectID", "@#DonateZorbs"},
                                                  {"DefNameVarObjID", "400"}});
    TriggerEventInfo event(nullptr);
    transform->execute(event);
    EXPECT_EQ(shown(displays[0]), "");
    EXPECT_EQ(shown(displays[1]), bug);
    EXPECT_TRUE(displays[1]->isVisible());
    EXPECT_EQ(shown(displays[2]), "");
}

TEST_F(BarnCreatureTest, TheLidSitsOnTheCreaturesLidJointsWhenItsTimerEnds)
{
    const std::string mesh = "Content/Models/Bugs/LidRig_p" + std::to_string(static_cast<long>(getpid())) + ".x";
    // The rig is put into the mesh cache under this path, so the definition below can name it as
    // its mesh.
    residenttest::cacheResidentRig(smgr(), mesh.c_str());
    const std::string bug = writeOwn(
        "Content/Definitions/Bugs/Lidded_p" + std::to_string(static_cast<long>(getpid())) + ".xml",
        definitionText(
            {{"Category", "Munchkits"}, {"CharacterProfilePath", m_walkerProfile}, {"InventoryMeshPath", mesh}}));
    donate(bug, 1);
    // Replaces the class from SetUp() before the level is loaded, because this test needs a Lid
    // object inside the class.
    m_classFile = writeCreatureClass("BarnLidBug", {test::CreatureLevelTest::stringKey("Category", "Munchkits"), "",
                                                    sceneObject("Lid", 3002, ""), behaviours()});
    std::vector<ClassObject*> displays = loadBarn(1);
    auto* lid = named<SceneObject>("Lid");
    ASSERT_NE(lid, nullptr);
    const core::vector3df before = lid->getAbsolutePosition();
    CustomLogicAction::cycleBarnCreatures();
    MunchkitsObject* creature = creatureOf(displays[0]);
    ASSERT_NE(creature, nullptr);
    auto* node = dynamic_cast<scene::IAnimatedMeshSceneNode*>(creature->getMeshNode());
    ASSERT_NE(node, nullptr);

    // The timer sits on the creature and is found by its fixed id, -100.
    auto* timer = dynamic_cast<TimedAnimator*>(findNodeAnimatorById(creature, -100));
    ASSERT_NE(timer, nullptr);
    EXPECT_FLOAT_EQ(timer->getDuration(), 1.f);
    EXPECT_TRUE(timer->isEnabled());
    EXPECT_EQ(lid->getAbsolutePosition(), before) << "the lid waits for the timer";
    // Ending the timer by hand triggers the move at once, without running frames for its whole
    // duration.
    timer->stop();

    // The expected place is the mean of the joints whose names contain Lid: two joints at X 0 and
    // 2 would put the lid at X 1.
    core::vector3df sum;
    int lids = 0;
    for (u32 i = 0; i < node->getJointCount(); ++i)
        if (std::string(node->getJointNode(i)->getName()).find("Lid") != std::string::npos) {
            sum += node->getJointNode(i)->getAbsolutePosition();
            ++lids;
        }
    // Without a matching joint the division below would be by zero.
    ASSERT_GT(lids, 0);
    // Irrlicht derives the absolute position from the relative one on update, so the value read
    // before this call could still be the old one.
    lid->updateAbsolutePosition();
    EXPECT_TRUE(lid->getAbsolutePosition().equals(sum / static_cast<f32>(lids), 1e-3f))
        << "lid (" << lid->getAbsolutePosition().X << ", " << lid->getAbsolutePosition().Y << ", "
        << lid->getAbsolutePosition().Z << ") joints (" << sum.X / lids << ", " << sum.Y / lids << ", " << sum.Z / lids
        << ")";
}

} // namespace
