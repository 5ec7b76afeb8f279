// The level's creature displays filled from the creature list on disk, and the pinned quest's
// respawn of a creature caught long ago, over the level's real creature list.
#include "PlayerTestSupport.h"

#include "core/Random.h"
#include "core/attributes/AttributeSet.h"
#include "gameplay/CreatureDisplays.h"
#include "gameplay/CreatureServices.h"
#include "gameplay/QuestManager.h"
#include "levels/LevelInfo.h"
#include "levels/LevelObjectRegistry.h"
#include "scene/ClassObject.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace irr;
using core::vector3df;

namespace {

// Runs the player's creature routines against files in a temporary directory. One group of tests
// writes a creature list, calls fillCreatureDisplays and reads the request left for each display.
// The other puts creature objects into the level, answers the creature service hooks from a table
// of rows, and checks which rows respawnForQuest or the pinned quest check sends back. The hooks
// are global while the rows belong to the fixture, so the hooks are reset in TearDown before the
// fixture goes.
class CreatureDisplaysTest : public test::PlayerFixture
{
protected:
    void SetUp() override
    {
        PlayerFixture::SetUp();
        // The creature list and its definitions are named by relative paths, so the working
        // directory has to be the temporary one before a test reads them.
        m_cwd = std::make_unique<test::ScopedWorkingDirectory>(tmp().path());
        m_player = makePlayer();
    }
    void TearDown() override
    {
        // The quest tests install lambdas that capture the fixture. Replacing them before the base
        // teardown keeps it from calling into a fixture that is being taken apart.
        creatureServices() = CreatureServices();
        PlayerFixture::TearDown();
        // Released last, so that the base teardown still runs in the directory the test used.
        m_cwd.reset();
    }

    // "Content/Definitions/Munchkits/C<n>.xml" for n in 0..count-1, legendary where asked; the
    // list also names a definition that does not exist.
    void writeCreatures(int count, const std::set<int>& legendary = {})
    {
        // The first entry holds the list's own path, so the reader also meets an attribute that
        // names no creature.
        std::string list = "<?xml version=\"1.0\"?>\n<Definition>\n"
                           "<Attribute type=\"string\" name=\"Path\" value=\"Content/Definitions/Munchkits.xml\" />\n";
        for (int n = 0; n < count; ++n) {
            const std::string path = creaturePath(n);
            list += "<Attribute type=\"string\" name=\"Creature" + std::to_string(n) + "\" value=\"" + path + "\" />\n";
            std::string definition = "<?xml version=\"1.0\"?>\n<Definition>\n";
            // The value written is "false", yet these creatures are expected to stay out of the
            // displays: the presence of the attribute decides, not its value.
            if (legendary.count(n))
                definition += "<Attribute type=\"bool\" name=\"Legendary\" value=\"false\" />\n";
            tmp().write(path, definition + "</Definition>\n");
        }
        // No file is written for this entry, so choosing it would put a creature without a
        // definition on display.
        list += "<Attribute type=\"string\" name=\"Ghost\" value=\"Content/Definitions/Munchkits/Ghost.xml\" />\n";
        tmp().write("Content/Definitions/Munchkits.xml", list + "</Definition>\n");
    }
    static std::string creaturePath(int n) { return "Content/Definitions/Munchkits/C" + std::to_string(n) + ".xml"; }

    ClassObject* makeDisplay(bool tagged = true)
    {
        auto* display = new ClassObject(smgr()->getRootSceneNode(), smgr());
        // The parent node took its own reference in the constructor; after this drop the scene
        // owns the display, and the returned pointer is good while the node stays in it.
        display->drop();
        // The tag is what marks an instance as a creature display; without it the fill has to pass
        // the instance by.
        if (tagged)
            display->addTags("UnderZorb");
        return display;
    }

    std::unique_ptr<test::ScopedWorkingDirectory> m_cwd;
    PlayerObject* m_player = nullptr;
};

// Four fills stand for four level loads over the same five displays.
TEST_F(CreatureDisplaysTest, FiveDisplaysShowFiveDifferentCreaturesChosenAnewEachLevel)
{
    // A fixed seed makes the draws repeat from run to run, so the check that the fills differ
    // cannot fail by chance now and then.
    seedRandom(20261214);
    // Creatures 40 to 42 are legendary, which leaves 0 to 39 to choose from.
    writeCreatures(43, {40, 41, 42});
    std::vector<ClassObject*> displays;
    for (int i = 0; i < 5; ++i)
        displays.push_back(makeDisplay());
    ClassObject* untagged = makeDisplay(false);

    // Holds whole fills in display order, so the same five creatures in another order count as a
    // different fill.
    std::set<std::vector<std::string>> fills;
    for (int load = 0; load < 4; ++load) {
        m_player->fillCreatureDisplays();
        std::vector<std::string> shown;
        std::set<std::string> distinct;
        for (ClassObject* display : displays) {
            const CreatureDisplayRequest* request = findCreatureDisplayRequest(display);
            ASSERT_NE(request, nullptr);
            EXPECT_TRUE(request->asDisplay);
            const std::string path = request->definitionPath.c_str();
            shown.push_back(path);
            distinct.insert(path);
            // Neither a legendary one nor one without a definition.
            const int n = std::stoi(path.substr(path.rfind('C') + 1));
            EXPECT_LT(n, 40) << path;
        }
        EXPECT_EQ(distinct.size(), 5u);
        fills.insert(shown);
    }
    // One entry after four fills would mean that the choice is made once and kept.
    EXPECT_GT(fills.size(), 1u);
    EXPECT_EQ(findCreatureDisplayRequest(untagged), nullptr);
    // Still five after four fills: a new fill replaces a display's request instead of adding
    // another.
    EXPECT_EQ(getCreatureDisplayRequests().size(), 5u);
}

// No list is written here, so the tagged display must be left without a request.
TEST_F(CreatureDisplaysTest, AMissingCreatureListChangesNoDisplay)
{
    makeDisplay();
    m_player->fillCreatureDisplays();
    EXPECT_TRUE(getCreatureDisplayRequests().empty());
}

TEST_F(CreatureDisplaysTest, DisplaysBeyondTheCreaturesStayAsTheyWere)
{
    std::vector<ClassObject*> displays;
    for (int i = 0; i < 5; ++i)
        displays.push_back(makeDisplay());
    // Three creatures for five displays: none is shown twice to fill the gap, so two displays get
    // no request. Which two is left open.
    writeCreatures(3);
    m_player->fillCreatureDisplays();
    int filled = 0;
    for (ClassObject* display : displays)
        filled += findCreatureDisplayRequest(display) != nullptr;
    EXPECT_EQ(filled, 3);
}

// Creatures of one kind as the creature hooks answer for them.
struct Creature
{
    // The defaults describe a creature that may come back: captured, hidden, caught an hour ago. A
    // test case names only what differs, in field order, because the rows are built by aggregate
    // initialization.
    vector3df position;
    bool captured = true;
    bool visible = false;
    float minutesAgo = 60.0f;
    bool respawns = true;
    bool forced = false;
    std::string path = "Content/Definitions/Munchkits/Hopper.xml";
};

// Adds a level clock and hooks that answer from m_rows, so a test describes creatures as plain
// data and reads the result from the forced flag.
class QuestRespawnTest : public CreatureDisplaysTest
{
protected:
    void SetUp() override
    {
        CreatureDisplaysTest::SetUp();
        m_info = new LevelInfo(smgr()->getRootSceneNode(), smgr());
        m_info->drop();
        // The level info goes through its loading step with an empty set, so no saved value has a
        // part in the tests.
        AttributeSet* empty = createAttributeSet();
        m_info->deserializeAttributes(empty);
        empty->drop();
        CreatureServices& services = creatureServices();
        // The hooks look the row up at each call, so a change a test makes to a row later on is
        // seen by the next check.
        services.isCaptured = [this](SceneObject* c) { return row(c).captured; };
        services.getTimeOfCapture = [this](SceneObject* c) {
            // Counted back from the level's running time, so the creature's age is minutesAgo
            // whatever the clock shows.
            return static_cast<float>(m_info->getRunningTimeInMinutes()) - row(c).minutesAgo;
        };
        services.respawns = [this](SceneObject* c) { return row(c).respawns; };
        services.isForceRespawn = [this](SceneObject* c) { return row(c).forced; };
        // Only sets the flag; the object itself is neither moved nor shown, which leaves the flag
        // as the sole trace of a respawn.
        services.forceRespawn = [this](SceneObject* c) { row(c).forced = true; };
        services.getDefinitionPath = [this](SceneObject* c) { return core::stringc(row(c).path.c_str()); };
    }

    // The creatures enter the level's list in the order given; returns which were sent back.
    std::vector<bool> respawn(std::vector<Creature> creatures, const char* path = nullptr)
    {
        // Rows are keyed by object address, so those of objects already removed are dropped first.
        m_rows.clear();
        std::vector<SceneObject*> objects;
        for (const Creature& creature : creatures)
            objects.push_back(addCreature(creature));
                m_player->respawnForQuest(path ? path : Creature().path.c_str());
        std::vector<bool> forced;
        for (SceneObject* object : objects) {
            // forced.size() is read before the push, so it is the index of the current creature: 0
            // on the first pass, 1 on the second. A creature that was forced from the start counts
            // as not sent back by this call.
            forced.push_back(m_rows[object].forced && !creatures[forced.size()].forced);
            // Without this the next case would also find the creatures of this one in the level's
            // list.
            object->remove();
        }
        return forced;
    }
    // An object without a row gets a default one through operator[], and so answers as a captured
    // Hopper.
    Creature& row(SceneObject* object) { return m_rows[object]; }
    SceneObject* addCreature(const Creature& creature)
    {
        auto* object = new SceneObject(smgr()->getRootSceneNode(), smgr(), -1, SOT_MUNCHKITS);
        object->drop();
        object->setPosition(creature.position);
        object->setVisible(creature.visible);
        // setPosition changes only the relative position; distances taken from the absolute one
        // would otherwise still use the old place.
        object->updateAbsolutePosition();
        m_rows[object] = creature;
        return object;
    }

    LevelInfo* m_info = nullptr;
    std::map<SceneObject*, Creature> m_rows;
};

// Each case differs from a creature that would come back in one point, which brackets the limits:
// 21 minutes is enough and 19 is not, 150 units is enough and 90 is not.
TEST_F(QuestRespawnTest, OnlyACreatureCaughtLongAgoAndFarAwayComesBack)
{
    const vector3df far(150, 0, 0), farther(0, 0, 200), near(0, 0, 90);
    struct Case
    {
        const char* what;
        std::vector<Creature> creatures;
        std::vector<bool> expected;
    };
    // A visible creature still at large stops the respawn for its whole kind, even when it comes
    // after the candidate in the list; a hidden one does not. A creature that never respawns is
    // passed over, so the nearer one is chosen in its place.
    const std::vector<Case> cases = {
        {"caught 21 minutes ago", {{far, true, false, 21}}, {true}},
        {"caught 19 minutes ago", {{far, true, false, 19}}, {false}},
        {"within 100 units", {{near}}, {false}},
        {"the farther of two", {{far}, {farther}}, {false, true}},
        {"a free one later in the list", {{far}, {far, false, true}}, {false, false}},
        {"a free one hidden", {{far}, {farther, false, false}}, {true, false}},
        {"never respawns", {{farther, true, false, 60, false}, {far}}, {false, true}},
        {"still visible", {{far, true, true}}, {false}},
        {"already sent back", {{far, true, false, 60, true, true}}, {false}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(respawn(c.creatures), c.expected) << c.what;
}

TEST_F(QuestRespawnTest, OtherKindsAreLeftAloneAndTheRespawnIsLogged)
{
    Creature other{vector3df(150, 0, 0)};
    other.path = "Content/Definitions/Munchkits/Other.xml";
    const char* line = "Respawning bug for quest requirement.";
    // Each capture ends with GetCapturedStdout, so the second one starts empty and cannot find
    // text from the first call.
    testing::internal::CaptureStdout();
    EXPECT_EQ(respawn({other}), std::vector<bool>{false});
    EXPECT_EQ(testing::internal::GetCapturedStdout().find(line), std::string::npos);
    testing::internal::CaptureStdout();
    EXPECT_EQ(respawn({Creature{vector3df(150, 0, 0)}}), std::vector<bool>{true});
    EXPECT_NE(testing::internal::GetCapturedStdout().find(line), std::string::npos);
}

TEST_F(QuestRespawnTest, ThePinnedQuestSendsBackWhatItStillNeedsButNotTextsUnderBugs)
{
    QuestManager quests(m_saves.get(), nullptr);
    // The first requirement names creatures in both of its attributes, and "requires" holds two
    // texts parted by a comma. The second requirement is the one marked as done below.
    quests.loadFromBytes("<?xml version=\"1.0\"?>\n<Quests>\n<Quest name=\"Hunt\">"
                         "<QuestRequirement count=\"5\" isFood=\"0\" requires=\"/Bugs/A.xml, Content/Definitions/Bugs/B.xml\""
                         " requiredBugs=\"Content/Definitions/C.xml\" />"
                         "<QuestRequirement count=\"1\" isFood=\"0\" requires=\"/Bugs/D.xml, Content/Definitions/D.xml\" "
                         "/></Quest>\n</Quests>\n",
                         "Quests.xml");
    QuestChangeRequest partDone;
    partDone.state = QS_Completed;
    partDone.questName = "Hunt";
    // Parts count from 0, so 1 is the second requirement, the one that asks for D.xml.
    partDone.partIndex = 1;
    quests.setQuestPartState(partDone);
    playerServices().getQuestManager = [&quests] { return &quests; };
    m_saves->setPinnedQuest("Hunt");
    std::vector<SceneObject*> objects;
    // All four creatures are equally fit to return, so only their paths can explain who is sent
    // back.
    for (const char* path : {"/Bugs/A.xml", "Content/Definitions/Bugs/B.xml", "Content/Definitions/C.xml",
                             "Content/Definitions/D.xml"}) {
        Creature creature{vector3df(150, 0, 0)};
        creature.path = path;
        objects.push_back(addCreature(creature));
    }
    m_player->updatePinnedQuestCheck();
    EXPECT_FALSE(row(objects[0]).forced) << "a text that begins with /Bugs/ is skipped";
    EXPECT_TRUE(row(objects[1]).forced);
    EXPECT_TRUE(row(objects[2]).forced);
    EXPECT_FALSE(row(objects[3]).forced) << "a done requirement needs nothing";

    // The next check waits a second.
    row(objects[1]).forced = false;
    m_player->updatePinnedQuestCheck();
    EXPECT_FALSE(row(objects[1]).forced);
}

} // namespace
