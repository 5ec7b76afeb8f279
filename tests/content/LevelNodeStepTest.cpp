/*
 * Runs one small level through the XML loader and the binary reader and compares what each leaves
 * behind: nodes, animator indices, load indices, sub-level calls and preloaded records. The binary
 * bytes come from bakedLevel, which loads the XML text and serialises the resulting scene, so both
 * forms describe the same tree. The fixture registers a probe node type, a marker animator and a
 * sub-level handler. The handler writes to a list shared by the whole file, which has to be
 * cleared between loads.
 */
#include "LevelSceneSupport.h"

#include "animators/AnimatorFactory.h"
#include "animators/AnimatorRoot.h"
#include "content/scene/BinaryLevelFormat.h"
#include "content/scene/LevelNodeStep.h"
#include "content/scene/LevelSerializer.h"
#include "content/scene/SceneFileLoader.h"
#include "core/attributes/AttributeSet.h"
#include "core/util/ByteWriter.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectTypes.h"

#include <ISceneManager.h>
#include <ISceneNode.h>
#include <ISceneNodeAnimator.h>
#include <ISceneNodeFactory.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace irr;

namespace {

// A sub-level object as far as the loaders can tell: a scene object of type 2003.
class SubLevelProbe : public SceneObject
{
public:
    SubLevelProbe(scene::ISceneNode* parent, scene::ISceneManager* smgr) : SceneObject(parent, smgr, -1, SOT_SUB_LEVEL)
    {}
    scene::ESCENE_NODE_TYPE getType() const override { return static_cast<scene::ESCENE_NODE_TYPE>(SOT_SUB_LEVEL); }
};

// Makes "SubLevelObject" nodes; registered last, it is asked first.
class SubLevelProbeFactory : public scene::ISceneNodeFactory
{
public:
    // The manager takes its own reference on registration, so the creator can drop the factory at
    // once and it lives on with the manager.
    explicit SubLevelProbeFactory(scene::ISceneManager* smgr) : m_smgr(smgr) { smgr->registerSceneNodeFactory(this); }
    scene::ISceneNode* addSceneNode(scene::ESCENE_NODE_TYPE type, scene::ISceneNode* parent) override
    {
        // Null means "not mine" and lets the manager ask the next factory.
        if (static_cast<s32>(type) != SOT_SUB_LEVEL)
            return nullptr;
        // Without a parent the node goes under the root. The parent's child list then holds the
        // reference that keeps the node alive after the drop, so the returned pointer is borrowed.
        auto* node = new SubLevelProbe(parent ? parent : m_smgr->getRootSceneNode(), m_smgr);
        node->drop();
        return node;
    }
    scene::ISceneNode* addSceneNode(const c8* typeName, scene::ISceneNode* parent) override
    {
        // Both overloads end in the same creation code. A null or different name gives null, as an
        // unknown type does above.
        return typeName && std::strcmp(typeName, "SubLevelObject") == 0
                   ? addSceneNode(static_cast<scene::ESCENE_NODE_TYPE>(SOT_SUB_LEVEL), parent)
                   : nullptr;
    }
    // With a single type on offer, the index-based getters below can ignore their argument.
    u32 getCreatableSceneNodeTypeCount() const override { return 1; }
    scene::ESCENE_NODE_TYPE getCreateableSceneNodeType(u32) const override
    {
        return static_cast<scene::ESCENE_NODE_TYPE>(SOT_SUB_LEVEL);
    }
    const c8* getCreateableSceneNodeTypeName(u32) const override { return "SubLevelObject"; }
    const c8* getCreateableSceneNodeTypeName(scene::ESCENE_NODE_TYPE type) const override
    {
        return static_cast<s32>(type) == SOT_SUB_LEVEL ? "SubLevelObject" : nullptr;
    }

private:
    // Not reference counted: the manager holds the factory, and a counted pointer back would keep
    // both alive.
    scene::ISceneManager* m_smgr;
};

// Names in the order the handler was called. It is a global because the handler is a plain
// function and cannot carry a pointer to the fixture.
std::vector<std::string> subLevelsLoaded;
void noteSubLevel(scene::ISceneNode* node) { subLevelsLoaded.emplace_back(node->getName()); }

// An animator of the game's own that the binary writer can name.
struct Marker : AnimatorRoot
{
    void animateNode(scene::ISceneNode*, u32) override {}
    scene::ISceneNodeAnimator* createClone(scene::ISceneNode*, scene::ISceneManager*) override { return nullptr; }
    // Reports the type that "moveStraight" stands for, so the scene can be baked with that name
    // and the binary reader makes a Marker again.
    scene::ESCENE_NODE_ANIMATOR_TYPE getType() const override
    {
        return static_cast<scene::ESCENE_NODE_ANIMATOR_TYPE>(ANIMATOR_MOVE_STRAIGHT);
    }
};

// Read from top to bottom the nodes are Holder 0, Inner 1, InnerChild 2 and Outer 3, the load
// indices the tests expect. Holder's list has rotation at 0 and moveStraight at 1. Inner has a
// child and Outer has none, so both kinds of sub-level are covered.
const char* kLevel = R"(<?xml version="1.0"?>
<irr_scene>
  <node type="SceneObject"><attributes><string name="Name" value="Holder" /></attributes>
    <animators>
      <attributes><string name="Type" value="rotation" /></attributes>
      <attributes><string name="Type" value="moveStraight" /><int name="ID" value="7" /></attributes>
    </animators>
    <node type="SubLevelObject"><attributes><string name="Name" value="Inner" /></attributes>
      <node type="SceneObject"><attributes><string name="Name" value="InnerChild" /></attributes></node>
    </node>
  </node>
  <node type="SubLevelObject"><attributes><string name="Name" value="Outer" /></attributes></node>
</irr_scene>)";

class LevelNodeStepTest : public test::LevelSceneTest
{
protected:
    void SetUp() override
    {
        LevelSceneTest::SetUp();
        (new SubLevelProbeFactory(smgr()))->drop();
        // From here on "moveStraight" creates a Marker, whose list index and ID the tests can read
        // through AnimatorRoot.
        registerAnimatorType(
            ANIMATOR_MOVE_STRAIGHT,
            [](scene::ISceneNode*, scene::ISceneManager*) -> scene::ISceneNodeAnimator* { return new Marker(); });
        subLevelsLoaded.clear();
        LevelNodeStep::setSubLevelLoadedHandler(&noteSubLevel);
    }
    // The handler and the animator maker are registered outside the device and would outlast it,
    // so they are taken back before the base class ends the test.
    void TearDown() override
    {
        LevelNodeStep::setSubLevelLoadedHandler(nullptr);
        registerAnimatorType(ANIMATOR_MOVE_STRAIGHT, nullptr);
        LevelSceneTest::TearDown();
    }

    // The level read from XML, then baked: the binary form of the same scene.
    std::string bakedLevel()
    {
        SceneFileLoader loader(smgr());
        EXPECT_TRUE(loader.loadXmlScene(kLevel, "level.irr", nullptr, nullptr));
        LevelSerializer serializer(smgr());
        std::string bytes = serializer.sceneBytes(nullptr, true);
        // Loading the XML filled the scene and called the handler for Inner and Outer. Without
        // this clean-up the next load would add to both, and its list would hold four names
        // instead of two.
        root()->removeAll();
        subLevelsLoaded.clear();
        return bytes;
    }

    // Reads the bytes straight through a step, which lets a test choose options that
    // SceneFileLoader does not take from its caller here.
    bool readBinary(const std::string& bytes, const LevelNodeOptions& options)
    {
        LevelNodeStep step(smgr(), nullptr, nullptr, options);
        return binlevel::readLevel(bytes.data(), bytes.size(), step);
    }

    // Returns the moveStraight animator, the last of Holder's two, or null if the holder is
    // missing or either animator was not created.
    AnimatorRoot* marker()
    {
        scene::ISceneNode* holder = smgr()->getSceneNodeFromName("Holder");
        if (!holder || holder->getAnimators().getSize() != 2)
            return nullptr;
        return animatorRootCast(*holder->getAnimators().getLast());
    }

    // Returns -2 for a missing node or one that is no scene object, which keeps that apart from
    // -1, the index of an object nobody numbered.
    s32 loadIndexOf(const char* name)
    {
        SceneObject* object = isSceneObjectType(smgr()->getSceneNodeFromName(name));
        return object ? object->getLoadIndex() : -2;
    }
};

TEST_F(LevelNodeStepTest, OnlyTheXmlFormGivesAnimatorsTheirListIndex)
{
    const std::string baked = bakedLevel();
    const std::string bakedPath = tmp().write("level.irrblvl", baked);
    const std::string xmlPath = tmp().write("level.irr", kLevel);
    struct Case
    {
        const char* what;
        std::string path;
        s32 listIndex;
    };
    // The marker is second in its list, so the zero-based index is 1. The baked level leaves it at
    // -1.
    const Case cases[] = {{"XML level", xmlPath, 1}, {"baked level", bakedPath, -1}};
    for (const Case& c : cases) {
        SceneFileLoader loader(smgr());
        ASSERT_TRUE(loader.loadScene(c.path.c_str(), nullptr, nullptr)) << c.what;
        ASSERT_NE(marker(), nullptr) << c.what;
        EXPECT_EQ(marker()->getListIndex(), c.listIndex) << c.what;
        EXPECT_EQ(marker()->getID(), 7) << c.what << ": the animator reads its attributes either way";
        root()->removeAll();
    }
    // The difference is the step's option, not the reader's: the same bytes with it on.
    for (bool listIndex : {false, true}) {
        LevelNodeOptions options;
        options.fileName = "level.irrblvl";
        options.animatorListIndex = listIndex;
        ASSERT_TRUE(readBinary(baked, options));
        ASSERT_NE(marker(), nullptr);
        EXPECT_EQ(marker()->getListIndex(), listIndex ? 1 : -1);
        root()->removeAll();
    }
}

TEST_F(LevelNodeStepTest, TheLevelLoaderCountsNodesAndCallsSubLevelsAfterTheirChildren)
{
    const std::string baked = bakedLevel();
    struct Case
    {
        const char* what;
        bool levelLoader;
        bool xml;
    };
    // The options built in the loop reach only the two binary cases; the XML case goes through
    // SceneFileLoader, which is expected to number nodes without being told. "checkpoint scene" is
    // the same bytes with levelLoader off.
    const Case cases[] = {{"XML", true, true}, {"binary", true, false}, {"checkpoint scene", false, false}};
    for (const Case& c : cases) {
        LevelNodeOptions options;
        options.fileName = c.what;
        options.levelLoader = c.levelLoader;
        if (c.xml) {
            SceneFileLoader loader(smgr());
            ASSERT_TRUE(loader.loadXmlScene(kLevel, "level.irr", nullptr, nullptr));
        } else {
            ASSERT_TRUE(readBinary(baked, options));
        }
        // An ASSERT, because the indices below mean nothing if a node is missing.
        ASSERT_EQ(test::countDescendants(root()), 4) << c.what;
        if (c.levelLoader) {
            EXPECT_EQ(loadIndexOf("Holder"), 0) << c.what;
            EXPECT_EQ(loadIndexOf("Inner"), 1) << c.what;
            EXPECT_EQ(loadIndexOf("InnerChild"), 2) << c.what;
            EXPECT_EQ(loadIndexOf("Outer"), 3) << c.what;
            EXPECT_EQ(subLevelsLoaded, (std::vector<std::string>{"Inner", "Outer"})) << c.what;
        } else {
            EXPECT_EQ(loadIndexOf("Outer"), -1) << c.what << ": the engine's loader leaves the index alone";
            EXPECT_TRUE(subLevelsLoaded.empty()) << c.what;
        }
        // The handler appends, so names left over would fail the comparison in the next case.
        subLevelsLoaded.clear();
        root()->removeAll();
    }
}

TEST_F(LevelNodeStepTest, RecordsAreTheSecondDestinationOfBothForms)
{
    const std::string baked = bakedLevel();
    LevelNodeOptions options;
    options.fileName = "level";
    std::vector<PreloadedSceneRecord> fromXml;
    // Built on a record list instead of a scene manager, the loader fills the list and creates no
    // nodes.
    SceneFileLoader parser(&fromXml);
    ASSERT_TRUE(parser.loadScene(tmp().write("level.irr", kLevel).c_str(), nullptr, nullptr));
    std::vector<PreloadedSceneRecord> fromBinary;
    {
        // The step has the same choice: a record list in place of the scene manager makes records
        // its destination.
        LevelNodeStep step(fromBinary, options);
        ASSERT_TRUE(binlevel::readLevel(baked.data(), baked.size(), step));
    }
    EXPECT_EQ(test::countDescendants(root()), 0) << "nothing is created";

    // One record per node, at its load index, with its parts.
    for (const std::vector<PreloadedSceneRecord>* records : {&fromXml, &fromBinary}) {
        // The tree is flattened in load order, so InnerChild follows Inner at position 2 although
        // it sits two levels below Holder.
        ASSERT_EQ(records->size(), 4u);
        const char* names[] = {"Holder", "Inner", "InnerChild", "Outer"};
        for (size_t i = 0; i < 4; ++i)
            EXPECT_STREQ((*records)[i].attributes->getAttributeAsString("Name").c_str(), names[i]);
        ASSERT_EQ((*records)[0].animators.size(), 2u);
        EXPECT_STREQ((*records)[0].animators[1]->getAttributeAsString("Type").c_str(), "moveStraight");
        EXPECT_TRUE((*records)[3].animators.empty());
    }
}

TEST_F(LevelNodeStepTest, AnUnknownTypeCodeTakesItsSubtreeWithIt)
{
    // A binary record of an unknown type code holding a child record: neither is made, the
    // count still moves on, and the next record is made with the right index.
    auto u32le = [](u32 v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    // An empty attribute block and two further empty sections; the child count has to follow.
    const std::string empty = u32le(0) + u32le(0) + u32le(0);
    const u32 objectCode = MAKE_IRR_ID('e', 'm', 't', 'y');
    AttributeSet* named = createAttributeSet();
    named->addString("Name", "Made");
    ByteWriter block;
    binlevel::writeAttributeBlock(block, *named);
    named->drop();
    // The skipped child is still 20 bytes long: a code, three zeros and a child count. The reader
    // must consume them although it makes nothing, or it would take the child's code for the next
    // record.
    const std::string bytes = u32le(objectCode) + empty + u32le(2) + // the root, two children
                              u32le(0x00FFFFFF) + empty + u32le(1) + u32le(objectCode) + empty + u32le(0)
                              + u32le(objectCode) + block.bytes() + u32le(0) + u32le(0) + u32le(0);
    LevelNodeOptions options;
    options.fileName = "unknown.irrblvl";
    ASSERT_TRUE(readBinary(bytes, options));
    EXPECT_EQ(test::countDescendants(root()), 1);
    // The unknown record takes index 0 and its child takes none, so "Made" gets 1.
    EXPECT_EQ(loadIndexOf("Made"), 1) << "the unknown record counts, its parentless child does not";
}

} // namespace
