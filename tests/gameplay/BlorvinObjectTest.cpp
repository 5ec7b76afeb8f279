// The resident object on the rig, loaded from real class files through the level manager:
// which named resident it is, the repairs of a read, its interaction switches, the unstick
// rule, sleep, the limb size texts, attached mesh nodes and the save records it reads.
#include "BlorvinTestSupport.h"

#include "core/attributes/AttributeSet.h"
#include "gameplay/FeedingServices.h"
#include "levels/LevelInfo.h"
#include "levels/SaveManager.h"
#include "scene/AttributeWriteFlags.h"
#include "scene/SceneServices.h"
#include "scene/VariableObject.h"

#include <IAnimatedMeshSceneNode.h>
#include <gtest/gtest.h>

#include <cstring>

// Runs a resident loaded from generated class files through its public calls, and reaches its
// private state through static helpers where a test has to place or read that state directly. The
// fixture writes a new class for a load and returns the resident; the tests then change the save,
// the service callbacks or private fields and compare what the resident reports. Behaviour that
// belongs to a frame is advanced with explicit ticks before it is read. Save data and callbacks
// outlive a single load, so rows of one test can see what earlier rows left behind.
struct BlorvinTestAccess
{
    // Puts the resident in the state in which applyUnstickRule() starts to act. It changes no tags
    // itself: the append and the switch to obstacle-free planning come with the next unstick().
    static void block(BlorvinObject& r)
    {
        r.m_stuck = true;
        r.m_slowProgressTime = 6.0f;
    }
    // Moves the timer far enough that the next unstick() takes the appended tags back and ends
    // obstacle-free planning, so no test has to wait for real time to pass.
    static void passUnstickTime(BlorvinObject& r) { r.m_unstickTimer = 5.01f; }
    static bool planningFree(const BlorvinObject& r) { return r.m_planOnObstacleFreeMesh; }
    static void unstick(BlorvinObject& r) { r.applyUnstickRule(); }
    // Sets the name directly and then refreshes, because the callers read the sleep flag, the
    // emotion name or the lid result straight afterwards without a tick. Anything the refresh
    // depends on, such as the frame loop, has to be set before this call.
    static void startAnimation(BlorvinObject& r, const char* name)
    {
        r.m_currentAnimationName = name;
        r.refresh();
    }
    // All four sizes have the same integer type, so swapped arguments would compile without
    // notice; the order is upper arm, lower arm, upper leg, lower leg.
    static void setSizes(BlorvinObject& r, irr::s32 upperArm, irr::s32 lowerArm, irr::s32 upperLeg, irr::s32 lowerLeg)
    {
        r.m_upperArmSize = upperArm;
        r.m_lowerArmSize = lowerArm;
        r.m_upperLegSize = upperLeg;
        r.m_lowerLegSize = lowerLeg;
    }
    static void setResidentIndex(BlorvinObject& r, irr::s32 index) { r.m_residentIndex = index; }
    static void setSleeping(BlorvinObject& r, bool sleeping) { r.m_sleeping = sleeping; }
    // The joint is stored as given, which lets a test pass -1 or a number beyond the skeleton on
    // purpose. The face index must be a valid one, since it becomes an unsigned array index.
    static void setFaceJoint(BlorvinObject& r, irr::s32 face, irr::s32 joint)
    {
        r.m_faceJoints[static_cast<size_t>(face)] = joint;
    }
    static std::size_t attachedCount(const BlorvinObject& r) { return r.m_attachedMeshNodes.size(); }
    // Returns a reference into the resident's own part, so an assignment writes the definition
    // path alone and leaves the part's other fields as they were.
    static irr::core::stringc& partDefinition(BlorvinObject& r, irr::s32 slot)
    {
        return r.m_parts[static_cast<size_t>(slot)].definitionPath;
    }
};

namespace {

using Access = BlorvinTestAccess;

class BlorvinObjectTest : public test::ResidentLevelTest
{
protected:
    // The running number gives each load in a test its own class name, BlorvinObjectTest1 and then
    // BlorvinObjectTest2, so a second load does not meet the class file of the first. Callers
    // assert that the result is not null before they use it.
    BlorvinObject* load(const test::ResidentClassSpec& spec)
    {
        const std::string cls = writeResidentClass("BlorvinObjectTest" + std::to_string(++m_classes), spec);
        return loadResidentLevel(cls, spec.name);
    }
    // Takes the attributes and child nodes as XML text and leaves the name and the definition keys
    // at the spec's defaults. A test that needs those fills in a ResidentClassSpec and calls the
    // other overload.
    BlorvinObject* load(const std::string& residentAttributes = "", const std::string& children = "")
    {
        test::ResidentClassSpec spec;
        spec.residentAttributes = residentAttributes;
        spec.children = children;
        return load(spec);
    }
    // GoogleTest builds a new fixture object for each test, so the count starts again there and
    // the class names are unique only within one test.
    int m_classes = 0;
};

// The lookup compares the whole name and its case: "oswy" and "Oswy2" give RI_NONE, and so do an
// empty and a null name. The two loads then show that a resident's own index follows the same
// rule.
TEST_F(BlorvinObjectTest, NamedResidentsMatchExactly)
{
    const struct
    {
        const char* name;
        irr::s32 index;
    } cases[] = {{"Tavro", RI_TAVRO}, {"Oswy", RI_OSWY}, {"oswy", RI_NONE}, {"Grindle", RI_GRINDLE},
                 {"Player", RI_PLAYER}, {"Oswy2", RI_NONE}, {"", RI_NONE}};
    for (const auto& c : cases)
        EXPECT_EQ(residentIndexForName(c.name), c.index) << c.name;
    EXPECT_EQ(residentIndexForName(nullptr), RI_NONE);

    test::ResidentClassSpec spec;
    spec.name = "Oswy";
    BlorvinObject* oswy = load(spec);
    ASSERT_NE(oswy, nullptr);
    EXPECT_EQ(oswy->getResidentIndex(), RI_OSWY);
    spec.name = "oswy";
    BlorvinObject* other = load(spec);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->getResidentIndex(), RI_NONE);
}

// Each attribute has its own repair value for a literal it does not know: "Huge" turns the upper
// arm to 1, "Wide" turns the bite to 0. "Small" is known and stays 2. The next feed part is
// different: it is dropped on a read whatever it says, so "Nose" ends as BPS_INVALID.
TEST_F(BlorvinObjectTest, ReadRepairsSizesAndForgetsTheNextFeedPart)
{
    BlorvinObject* resident = load("<enum name=\"UpperArmSize\" value=\"Huge\" /><enum name=\"BiteSize\" value=\"Wide\" />"
                                   "<enum name=\"LowerLegSize\" value=\"Small\" />"
                                   "<enum name=\"NextBodyTransform\" value=\"Nose\" />");
    ASSERT_NE(resident, nullptr);
    EXPECT_EQ(resident->getUpperArmSize(), 1);
    EXPECT_EQ(resident->getBiteSize(), 0);
    EXPECT_EQ(resident->getLowerLegSize(), 2);
    EXPECT_EQ(resident->getNextFeedPart(), BPS_INVALID);

    // An index beyond the literals is kept and names no size.
    resident->setUpperLegSize(5);
    EXPECT_EQ(resident->getUpperLegSize(), 5);
    irr::core::stringc text;
    resident->getLimbSizeText(BPS_UPPER_LEG_LEFT, text);
    EXPECT_EQ(text, "");
}

// One size field serves the right and the left limb of a pair. The text is not always the literal
// of the attribute: index 2 is written "Small" in the class file but gives "Short" here.
TEST_F(BlorvinObjectTest, LimbSizeTextsFollowTheLimbPairs)
{
    BlorvinObject* resident = load();
    ASSERT_NE(resident, nullptr);
    Access::setSizes(*resident, 0, 1, 2, 0); // upper arm Tall, lower arm Medium, upper leg Small, lower leg Tall
    const struct
    {
        irr::s32 slot;
        const char* text;
    } cases[] = {{BPS_UPPER_ARM_RIGHT, "xTall"}, {BPS_UPPER_ARM_LEFT, "xTall"}, {BPS_LOWER_ARM_RIGHT, "xMedium"},
                 {BPS_LOWER_ARM_LEFT, "xMedium"}, {BPS_UPPER_LEG_RIGHT, "xShort"}, {BPS_UPPER_LEG_LEFT, "xShort"},
                 {BPS_LOWER_LEG_RIGHT, "xTall"}, {BPS_LOWER_LEG_LEFT, "xTall"}, {BPS_NOSE, "x"},
                 {BPS_HEAD, "x"}, {BPS_BODY, "x"}, {BPS_INVALID, "x"}, {-1, "x"}};
    for (const auto& c : cases) {
        // Starting from "x" tells an append from an overwrite: index 0 must give "xTall", and a
        // slot without a size, or outside the range like -1, must leave the "x" alone instead of
        // clearing it.
        irr::core::stringc out = "x";
        resident->getLimbSizeText(c.slot, out);
        EXPECT_EQ(out, c.text) << c.slot;
    }
}

// Both switches count as on when the class has no such variable, and a value of 0 turns off only
// its own one. The tags Unreactive and NoTalk stop talking but not feeding, and Unreactive does so
// even with TalkAble at 1.
TEST_F(BlorvinObjectTest, ClassVariablesAndTagsSwitchFeedingAndTalking)
{
    const struct
    {
        std::string attributes, children;
        bool feedable, talkable;
    } cases[] = {
        {"", "", true, true},
        {"", variable("FeedAble", 40, "0"), false, true},
        {"", variable("FeedAble", 40, "1") + variable("TalkAble", 41, "0"), true, false},
        {"<string name=\"Tags\" value=\"Unreactive\" />", variable("TalkAble", 41, "1"), true, false},
        {"<string name=\"Tags\" value=\"NoTalk\" />", "", true, false},
    };
    for (const auto& c : cases) {
        BlorvinObject* resident = load(c.attributes, c.children);
        ASSERT_NE(resident, nullptr);
        EXPECT_EQ(resident->isFeedable(), c.feedable) << c.children << c.attributes;
        EXPECT_EQ(resident->isTalkable(), c.talkable) << c.children << c.attributes;
    }
}

TEST_F(BlorvinObjectTest, FeedingNowNeedsCreaturesInTheSave)
{
    BlorvinObject* resident = load();
    ASSERT_NE(resident, nullptr);
    EXPECT_FALSE(resident->canBeFedNow());
    EXPECT_FALSE(resident->canOfferFeeding());

    const std::string bug = writeCreatureDefinition(
        "ObjectTestBug", "<Attribute type=\"string\" name=\"Category\" value=\"Munchkits\" />\n");
    m_saves->setInventoryCount(bug.c_str(), 2);
    // The counts are brought up to date after each inventory change and before the resident is
    // asked. The assertion that follows makes sure the two feeding checks really run with a
    // creature in the save.
    m_saves->updateInventoryCounts();
    ASSERT_GT(m_saves->getCreatureCount(), 0);
    EXPECT_TRUE(resident->canBeFedNow());
    EXPECT_TRUE(resident->canOfferFeeding());

    // Without creatures the offer stands only for a creature part with the experiment on.
    m_saves->setInventoryCount(bug.c_str(), 0);
    m_saves->updateInventoryCounts();
    // The creature goes into the right tooth first, a slot that does not count for the offer, so
    // the experiment alone is not enough. The same path on the left horn makes the offer stand,
    // and it falls again once the experiment is off.
    Access::partDefinition(*resident, BPS_TEETH_RIGHT) = "Content/Definitions/Bugs/ObjectTestBug.xml";
    feedingServices().isExperimentAvailable = [] { return true; };
    EXPECT_FALSE(resident->canOfferFeeding());
    Access::partDefinition(*resident, BPS_HORN_LEFT) = "Content/Definitions/Bugs/ObjectTestBug.xml";
    EXPECT_TRUE(resident->canOfferFeeding());
    feedingServices().isExperimentAvailable = [] { return false; };
    EXPECT_FALSE(resident->canOfferFeeding());
}

TEST_F(BlorvinObjectTest, UnresponsiveWhileAsleepOrTheFeedableHodrick)
{
    BlorvinObject* resident = load();
    ASSERT_NE(resident, nullptr);
    EXPECT_FALSE(resident->isUnresponsive());
    Access::setSleeping(*resident, true);
    EXPECT_TRUE(resident->isUnresponsive());
    // Sleep is cleared before the index changes, or the next check would pass because of sleep and
    // say nothing about Hodrick. The resident is feedable throughout, as its class carries no
    // FeedAble variable.
    Access::setSleeping(*resident, false);
    Access::setResidentIndex(*resident, RI_HODRICK);
    EXPECT_TRUE(resident->isUnresponsive());
    EXPECT_TRUE(resident->isHodrickWhileFeedable());
}

// The rule takes back exactly what it appended, also when the designer's text already holds
// the same tags, and a checkpoint written meanwhile keeps the designer's text.
TEST_F(BlorvinObjectTest, UnstickRuleRestoresTheDesignersTags)
{
    const char* tags = BlorvinObject::kUnstickTags;
    // Appended tags are joined with "|| ", so "Ground" becomes "Ground|| " and the tags, while an
    // empty text receives the tags without a separator. In the last two rows the tags are there
    // twice after the append, and only the final copy may go again.
    const struct
    {
        std::string before, appended;
    } cases[] = {
        {"Ground", std::string("Ground|| ") + tags},
        {"", tags},
        {tags, std::string(tags) + "|| " + tags},
        {std::string("Wall || ") + tags + " || Fence", std::string("Wall || ") + tags + " || Fence|| " + tags},
    };
    for (const auto& c : cases) {
        BlorvinObject* resident = load("<string name=\"CollideIDsTags\" value=\"" + c.before + "\" />");
        ASSERT_NE(resident, nullptr);
        ASSERT_EQ(std::string(resident->getCollideIDsTags()), c.before);

        Access::block(*resident);
        Access::unstick(*resident);
        EXPECT_TRUE(Access::planningFree(*resident));
        EXPECT_EQ(std::string(resident->getCollideIDsTags()), c.appended);

        // Writes the resident while the tags are appended, once with the full state and once as a
        // plain file write. Neither may contain the live text, or a later load would take the
        // rule's tags for the designer's own.
        for (irr::s32 flags : {EARWF_FULL_STATE | irr::io::EARWF_FOR_FILE, irr::s32(irr::io::EARWF_FOR_FILE)}) {
            AttributeSet* out = createAttributeSet();
            irr::io::SAttributeReadWriteOptions options;
            options.Flags = flags;
            resident->serializeAttributes(out, &options);
            // A write that leaves the attribute out counts as an empty text, so the row with no
            // designer tags passes whether the attribute is missing or empty.
            const std::string written =
                out->existsAttribute("CollideIDsTags") ? out->getAttributeAsString("CollideIDsTags").c_str() : "";
            EXPECT_EQ(written, c.before) << "flags " << flags;
            // EXPECT does not leave the function when it fails, so this drop is reached either
            // way; an ASSERT between the creation and here could skip it and leak the set.
            out->drop();
        }

        Access::passUnstickTime(*resident);
        Access::unstick(*resident);
        EXPECT_FALSE(Access::planningFree(*resident));
        EXPECT_EQ(std::string(resident->getCollideIDsTags()), c.before);
    }
}

// The rule takes tags back only from the text it left behind. Once "Rocks" has replaced it,
// nothing is removed and the earlier "Ground" does not return either, yet planning still goes back
// to normal when the time is over.
TEST_F(BlorvinObjectTest, UnstickRuleLeavesATextReplacedMeanwhile)
{
    BlorvinObject* resident = load("<string name=\"CollideIDsTags\" value=\"Ground\" />");
    ASSERT_NE(resident, nullptr);
    Access::block(*resident);
    Access::unstick(*resident);
    resident->setCollideIDsTags("Rocks");
    Access::passUnstickTime(*resident);
    Access::unstick(*resident);
    EXPECT_STREQ(resident->getCollideIDsTags(), "Rocks");
    EXPECT_FALSE(Access::planningFree(*resident));
}

TEST_F(BlorvinObjectTest, SleepFollowsTheAnimationName)
{
    BlorvinObject* resident = load();
    ASSERT_NE(resident, nullptr);
    // The rows share one resident and run in this order, so SleepStart meets a resident that
    // already sleeps and Idle one that has to wake. Only the first row empties the emotion name.
    const struct
    {
        const char* animation;
        bool sleeping;
        const char* emotionAfter;
    } cases[] = {{"Sleeping_Loop", true, ""}, {"SleepStart", true, "Grin"}, {"Idle", false, "Grin"}};
    for (const auto& c : cases) {
        // Set again for each row, so a name emptied by one row cannot carry over and decide the
        // result of the next.
        resident->setEmotionAnimName("Grin");
        Access::startAnimation(*resident, c.animation);
        EXPECT_EQ(resident->isSleeping(), c.sleeping) << c.animation;
        EXPECT_EQ(resident->getEmotionAnimName(), c.emotionAfter) << c.animation;
    }
}

// The animation owns the eyelids when a rotation key of the upper-left lid moves within the
// frame range it plays (the rig turns every joint a little on each frame).
TEST_F(BlorvinObjectTest, LidsAreFreeUnlessTheAnimationMovesThem)
{
    BlorvinObject* resident = load();
    ASSERT_NE(resident, nullptr);
    // The frame loop is set on the mesh node itself, which needs the animated type; the cast gives
    // null for any other node and the test stops there.
    auto* node = dynamic_cast<irr::scene::IAnimatedMeshSceneNode*>(resident->getMeshNode());
    ASSERT_NE(node, nullptr);
    // The rig keys its lids still and turns its other joints on every frame; the face joint
    // index is pointed at either.
    irr::s32 lidJoint = -1, turningJoint = -1;
    // Joints are looked up by name, so the test does not depend on their order in the rig. A name
    // that is not found leaves -1, which the assertions after the loop catch.
    for (irr::u32 j = 0; j < residenttest::kRigJointCount; ++j) {
        if (std::strcmp(residenttest::kRigJoints[j], "Blorvin_l_UpperLid_AuxSHJnt") == 0)
            lidJoint = static_cast<irr::s32>(j);
        if (std::strcmp(residenttest::kRigJoints[j], "Blorvin_UpperLip_AuxSHJnt") == 0)
            turningJoint = static_cast<irr::s32>(j);
    }
    // The limit is 1 and not 0 because index 0 counts as no lid: a still lid found there would
    // pass its row for the wrong reason, and a turning joint there could never report movement.
    ASSERT_GE(lidJoint, 1);
    ASSERT_GE(turningJoint, 1);
    // The end frame is not part of the range, so 0..10 covers keys 0 to 9 and 3..4 covers key 3
    // alone. Movement is a difference between two keys, so a single key leaves the lids free even
    // on a joint that turns.
    const struct
    {
        irr::s32 joint, start, end;
        bool free;
    } cases[] = {
        {turningJoint, 0, 10, false}, // keys 0..9 turn
        {turningJoint, 3, 4, true},   // one key in [3, 4)
        {lidJoint, 0, 10, true},      // keys that stay put
        {-1, 0, 10, true},            // no lid joint
        {0, 0, 10, true},             // index 0 is never a lid
        {1000, 0, 10, true},          // beyond the skeleton
    };
    for (const auto& c : cases) {
        // Face entry 0 holds the joint the lid check looks at. The joint and the frame loop both
        // have to be in place before startAnimation(), whose refresh works out the result from
        // them.
        Access::setFaceJoint(*resident, 0, c.joint);
        node->setFrameLoop(c.start, c.end);
        Access::startAnimation(*resident, "Idle");
        EXPECT_EQ(resident->areLidsFree(), c.free) << c.joint << " " << c.start << ".." << c.end;
    }
}

// A reaction name has to begin with "Reaction" in exactly this case, and anything may follow.
// "Reactio" is one letter short, "reactionHappy" differs in its first letter, and a null name
// gives false.
TEST_F(BlorvinObjectTest, ReactionNamesAndFeedingProgress)
{
    const struct
    {
        const char* name;
        bool reaction;
    } cases[] = {{"Reaction", true}, {"ReactionHappy", true}, {"Reactio", false}, {"reactionHappy", false},
                 {"", false}, {nullptr, false}};
    for (const auto& c : cases)
        EXPECT_EQ(BlorvinObject::isReactionAnimationName(c.name), c.reaction) << (c.name ? c.name : "null");

    BlorvinObject* resident = load();
    ASSERT_NE(resident, nullptr);
    EXPECT_FALSE(resident->isFeedingInProgress());
    EXPECT_FALSE(resident->isDigesting());
}

TEST_F(BlorvinObjectTest, AttachedMeshNodesAreKeptOnceWithAReference)
{
    BlorvinObject* resident = load();
    ASSERT_NE(resident, nullptr);
    irr::scene::ISceneNode* worn = smgr()->addEmptySceneNode();
    // A reference of the test's own keeps the node alive after the scene and the resident have let
    // go of it, so its count can still be read at the end.
    worn->grab();
    // The count is 2 here, one from the scene and one from the test. Attaching makes it 3 however
    // often the node is reported, worn->remove() brings it to 2 and the resident's removal to 1.
    const irr::s32 before = worn->getReferenceCount();
    resident->onMeshNodeAttached(worn);
    resident->onMeshNodeAttached(worn);
    resident->onMeshNodeAttached(nullptr);
    EXPECT_EQ(Access::attachedCount(*resident), 1u);
    EXPECT_EQ(worn->getReferenceCount(), before + 1);
    // The worn node outlives its scene place, and the resident's reference goes with it.
    worn->remove();
    resident->remove();
    EXPECT_EQ(worn->getReferenceCount(), 1);
    worn->drop();
}

// A class with a definition of its own reports that path, which contains the class name. Without
// one the path is built from the resident's name, and the first name stays empty.
TEST_F(BlorvinObjectTest, DefinitionPathFallsBackToTheResidentFolder)
{
    test::ResidentClassSpec withDefinition;
    withDefinition.definitionKeys = stringKey("FirstName", "Tavvy");
    BlorvinObject* defined = load(withDefinition);
    ASSERT_NE(defined, nullptr);
    EXPECT_NE(defined->getDefinitionPath().find("BlorvinObjectTest"), -1);
    EXPECT_STREQ(defined->getFirstName(), L"Tavvy");

    BlorvinObject* plain = load();
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getDefinitionPath(), "Content/Definitions/Blorvins/Tavro.xml");
    EXPECT_STREQ(plain->getFirstName(), L"");
}

// The save's records come first; the data object's defaults fill in for a resident the save
// has never seen.
TEST_F(BlorvinObjectTest, TransformStateComesFromTheSaveOrTheDefaults)
{
    test::ResidentClassSpec spec;
    spec.definitionKeys = stringKey("DefaultTransform", "Def;") + stringKey("DefaultHistory", "DefHistory;")
                          + stringKey("DefaultLimbsLocked", "Nose;");
    BlorvinObject* fresh = load(spec);
    ASSERT_NE(fresh, nullptr);
    fresh->loadTransformState();
    EXPECT_EQ(fresh->getSavedTransform(), "Def;");
    EXPECT_EQ(fresh->getBugsHistoryList(), "DefHistory;");
    EXPECT_EQ(fresh->getLimbsLocked(), "Nose;");

    // The second load has to replace the defaults taken by the first, not add to them. The records
    // are found by the resident's name, so they must be written under "Tavro".
    m_saves->setBlorvinString("Tavro", "Saved; ; ;");
    m_saves->setBlorvinHistory("Tavro", "SavedHistory;");
    // The record called UnlockedLimbs is what getLimbsLocked() returns. Its list loses the space
    // on the way, "Head; HornLeft;" becoming "Head;HornLeft;", while the transform text keeps its
    // own spaces.
    m_saves->setStringAttribute(SC_BlorvinLimbs, "Tavro", "UnlockedLimbs", "Head; HornLeft;");
    fresh->loadTransformState();
    EXPECT_EQ(fresh->getSavedTransform(), "Saved; ; ;");
    EXPECT_EQ(fresh->getBugsHistoryList(), "SavedHistory;");
    EXPECT_EQ(fresh->getLimbsLocked(), "Head;HornLeft;");
}

TEST_F(BlorvinObjectTest, SetUpClearsTheLosePartQueueOutsideUserLevels)
{
    SaveAttributeName key("TavroLosePartQueue");
    // Planted before the load, so that the set-up finds a queue to clear; without it a 0
    // afterwards would prove nothing.
    m_saves->setIntAttribute(SC_Variables, key, 3);
    BlorvinObject* resident = load();
    ASSERT_NE(resident, nullptr);
    tick(); // the mesh node comes with the first frame; the set-up with the next
    SaveAttributeName read("TavroLosePartQueue");
    EXPECT_EQ(m_saves->getIntAttribute(SC_Variables, read), 0);

    m_saves->setIntAttribute(SC_Variables, key, 3);
    // With the user-level answer in place, even a direct call to the reset leaves the 3 in the
    // save untouched.
    sceneServices().isUserLevel = [] { return true; };
    resident->resetLosePartQueue();
    sceneServices().isUserLevel = nullptr;
    EXPECT_EQ(m_saves->getIntAttribute(SC_Variables, read), 3);
}

// A resident standing in the level digests through its class's PoopQueue variable; a hidden
// one counts its days in the save as an away one does.
TEST_F(BlorvinObjectTest, ResidentTimersEmptyTheQueueOfAResidentInTheLevel)
{
    test::ResidentClassSpec spec;
    spec.children = variable("TavroPoopQueue", 45, "2");
    BlorvinObject* resident = load(spec);
    ASSERT_NE(resident, nullptr);
    LevelInfo* info = LevelInfo::getCurrent();
    ASSERT_NE(info, nullptr);
    // The queue lives in a variable of the resident's class object, whereas skip days and lost
    // parts live in the save, so the steps below read from both places.
    auto* queue = dynamic_cast<VariableObject*>(resident->getClassObject()->findVariable("TavroPoopQueue"));
    ASSERT_NE(queue, nullptr);

    // The resident list names the resident by a definition of its own, served from memory.
    AttributeSet* list = createAttributeSet();
    list->addString("Tavro", "Content/Definitions/Blorvins/Tavro.xml");
    AttributeSet* tavro = createAttributeSet();
    tavro->addString("Name", "Tavro");
    tavro->addFloat("PoopTime", 600.f);
    // The former callback is kept for two uses: the replacement passes paths it does not know on
    // to it, and it is put back at the end.
    const auto files = sceneServices().getDefinitionAttributes;
    sceneServices().getDefinitionAttributes = [&](const irr::c8* path) -> irr::io::IAttributes* {
        if (std::strcmp(path, "Content/Definitions/Blorvin.xml") == 0)
            return list;
        return std::strcmp(path, "Content/Definitions/Blorvins/Tavro.xml") == 0 ? tavro : files(path);
    };
    irr::io::IAttributes* values = m_saves->getCategory(SC_Variables);
    values->addBool("TavroPoopEnabled", true);
    values->addInt("TavroSkipDays", 2);
    // Reads a missing key as 0, because the lost-part record need not exist before the first part
    // is lost.
    auto saved = [values](const char* key) { return values->existsAttribute(key) ? values->getAttributeAsInt(key) : 0; };

    // The steps build on each other. With a PoopTime of 600 the step to 661 empties the queue of 2
    // and takes the skip days from 2 to 1. Hidden, 599 to 600 is enough: the first such step uses
    // the last skip day, and the second, with none left, adds a lost part.
    const struct
    {
        bool visible;
        irr::s32 from, to;
        irr::f32 queue;
        irr::s32 skipDays, lostParts;
    } steps[] = {
        {true, 590, 600, 2.f, 2, 0},  // crossing the minute is not enough while it stands here
        {true, 600, 661, 0.f, 1, 0},  // an hour past: the queue empties, a skip day goes
        {true, 661, 662, 0.f, 1, 0},  // an empty queue changes nothing
        {false, 599, 600, 0.f, 0, 0}, // hidden: the save's days count
        {false, 599, 600, 0.f, 0, 1},
    };
    for (const auto& s : steps) {
        resident->setVisible(s.visible);
        info->updateResidentTimers(s.from, s.to);
        EXPECT_EQ(queue->getValue(), s.queue) << s.from << "->" << s.to;
        EXPECT_EQ(saved("TavroSkipDays"), s.skipDays) << s.from << "->" << s.to;
        EXPECT_EQ(saved("TavroLosePartQueue"), s.lostParts) << s.from << "->" << s.to;
    }
    // Restored before the two drops, because the replacement hands out list and tavro as plain
    // pointers and captures locals of this test by reference.
    sceneServices().getDefinitionAttributes = files;
    list->drop();
    tavro->drop();
}

// A new game forgets what a checkpoint said was eaten, until a resident's feeding is recorded
// in it; a save that merely holds no resident records (a user-made level writes none) is no
// new game.
TEST_F(BlorvinObjectTest, ANewGameForgetsTheEatenList)
{
    const struct
    {
        const char* what;
        bool newGame, recordedSince;
        const char* listAfter;
    } cases[] = {
        {"a new game", true, false, ""},
        {"a new game that has recorded a feeding", true, true, "Zorb;"},
        {"an empty record", false, false, "Zorb;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_saves->setBlorvinString("Quendle", " ;");
        BlorvinObject* resident = load("<string name=\"BugsFedList\" value=\"Zorb;\" />");
        ASSERT_NE(resident, nullptr);
        ASSERT_EQ(resident->getBugsFedList(), "Zorb;");
        // The else branch empties the resident records without declaring a new game. The save then
        // holds no record of Tavro in either case, and only the declared new game may empty the
        // list.
        if (c.newGame)
            m_saves->startNewGame();
        else
            m_saves->getCategory(SC_Blorvin)->clear();
        // Has to come after startNewGame(), since recording a feeding is what ends the fresh state
        // that the last check reads.
        if (c.recordedSince)
            m_saves->setBlorvinString("Tavro", " ;");
        // The mesh node comes with the first frame and the set-up with the second, so the list is
        // compared after both.
        tick();
        tick();
        EXPECT_EQ(resident->getBugsFedList(), c.listAfter);
        EXPECT_EQ(m_saves->isFreshNewGame(), c.newGame && !c.recordedSince);
    }
}

// Meeting a resident records its definition as sensed once, and never from a user-made level.
TEST_F(BlorvinObjectTest, MeetingTheResidentSensesItsDefinition)
{
    test::ResidentClassSpec spec;
    spec.definitionKeys = stringKey("FirstName", "Tavvy");
    // In place before the load and kept through the tick, so the whole meeting happens in a
    // user-made level. It is cleared before the second load, which has to count as an ordinary
    // one.
    sceneServices().isUserLevel = [] { return true; };
    BlorvinObject* visitor = load(spec);
    ASSERT_NE(visitor, nullptr);
    tick();
    sceneServices().isUserLevel = nullptr;
    const irr::core::stringc visited = visitor->getDefinitionPath();
    EXPECT_FALSE(m_saves->isSensed(visited.c_str())) << "a user-made level keeps nothing";

    BlorvinObject* resident = load(spec);
    ASSERT_NE(resident, nullptr);
    tick();
    EXPECT_TRUE(m_saves->isSensed(resident->getDefinitionPath().c_str()));
}

// A current "InScene" behaviour silences talking; the prompt then only shows the scene's talk.
TEST_F(BlorvinObjectTest, AnInSceneBehaviourStopsTalking)
{
    test::ResidentClassSpec spec;
    spec.residentChildren = "<node type=\"CharacterBehaviorObject\"><attributes><string name=\"Name\" "
                            "value=\"InScene\" /><int name=\"Id\" value=\"710\" /></attributes></node>\n"
                            "<node type=\"CharacterBehaviorObject\"><attributes><string name=\"Name\" "
                            "value=\"Talking\" /><int name=\"Id\" value=\"711\" /></attributes></node>\n";
    BlorvinObject* resident = load(spec);
    ASSERT_NE(resident, nullptr);
    tick();
    // An InScene node among the children does not stop talking just by being there; it has to be
    // the current behaviour.
    EXPECT_TRUE(resident->isTalkable());
    EXPECT_FALSE(resident->isInSceneBehaviorActive());

    // Each switch is followed by a tick before the state is read, so the checks see the resident
    // after a frame with the new behaviour.
    resident->setBehavior(resident->findBehavior("InScene"));
    tick();
    EXPECT_TRUE(resident->isInSceneBehaviorActive());
    EXPECT_FALSE(resident->isTalkingBehaviorActive());
    EXPECT_FALSE(resident->isTalkable());

    // Leaving InScene lifts the block again, and the Talking behaviour itself does not count
    // against being talkable.
    resident->setBehavior(resident->findBehavior("Talking"));
    tick();
    EXPECT_FALSE(resident->isInSceneBehaviorActive());
    EXPECT_TRUE(resident->isTalkingBehaviorActive());
    EXPECT_TRUE(resident->isTalkable());
}

} // namespace
