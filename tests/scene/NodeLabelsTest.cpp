/*
 * Checks the text that names scene nodes in labels, object references and log lines, along with
 * the counter behind unique numbers. One fixture registers a factory whose type names stand in for
 * missing node names, and owns the loose nodes a test creates until TearDown. The other places a
 * door inside two class instances, runs log calls under a short-lived LogManager and compares what
 * reached stdout with what reached the log file. Both run the base SetUp first, since the scene
 * manager is used right after it.
 */
#include "scene/NodeLabels.h"
#include "core/SettingsFolder.h"
#include "core/log/Log.h"
#include "core/log/LogManager.h"
#include "scene/SceneLog.h"
#include "scene/SceneObject.h"

#include "common/NullDeviceTest.h"

#include <ISceneManager.h>
#include <ISceneNode.h>
#include <ISceneNodeFactory.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

namespace {

// A class instance as the level framework makes them: a scene object of the class type.
class ClassInstance : public SceneObject
{
public:
    ClassInstance(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* smgr, irr::s32 id)
        : SceneObject(parent, smgr, id, SOT_CLASS)
    {}
    irr::scene::ESCENE_NODE_TYPE getType() const override
    {
        return static_cast<irr::scene::ESCENE_NODE_TYPE>(SOT_CLASS);
    }
};

// A second scene-node factory that names two made-up types, the way the game's object
// factory names its own.
class NamingFactory : public irr::scene::ISceneNodeFactory
{
public:
    static constexpr irr::scene::ESCENE_NODE_TYPE kLight = static_cast<irr::scene::ESCENE_NODE_TYPE>(2100);
    static constexpr irr::scene::ESCENE_NODE_TYPE kNameless = static_cast<irr::scene::ESCENE_NODE_TYPE>(2101);

    irr::scene::ISceneNode* addSceneNode(irr::scene::ESCENE_NODE_TYPE, irr::scene::ISceneNode*) override
    {
        return nullptr;
    }
    irr::scene::ISceneNode* addSceneNode(const irr::c8*, irr::scene::ISceneNode*) override { return nullptr; }
    irr::u32 getCreatableSceneNodeTypeCount() const override { return 1; }
    const irr::c8* getCreateableSceneNodeTypeName(irr::u32) const override { return "light"; }
    irr::scene::ESCENE_NODE_TYPE getCreateableSceneNodeType(irr::u32) const override { return kLight; }
    const irr::c8* getCreateableSceneNodeTypeName(irr::scene::ESCENE_NODE_TYPE type) const override
    {
        // Labels are expected to show this name as "(Light)", so its first letter is capitalised
        // on the way. The null answer for kNameless leaves an unnamed node with nothing between
        // the parentheses.
        return type == kLight ? "light" : nullptr;
    }
};

// A plain node whose type code the test chooses.
class TypedNode : public irr::scene::ISceneNode
{
public:
    // No parent is passed, so no scene graph holds the node and the creator's reference alone
    // keeps it alive.
    TypedNode(irr::scene::ISceneManager* smgr, irr::scene::ESCENE_NODE_TYPE type, const char* name, irr::s32 id)
        : ISceneNode(nullptr, smgr, id), m_type(type)
    {
        setName(name);
    }
    void render() override {}
    const irr::core::aabbox3df& getBoundingBox() const override { return m_box; }
    irr::scene::ESCENE_NODE_TYPE getType() const override { return m_type; }

private:
    irr::scene::ESCENE_NODE_TYPE m_type;
    irr::core::aabbox3df m_box;
};

class NodeLabelsTest : public test::NullDeviceTest
{
protected:
    void SetUp() override
    {
        NullDeviceTest::SetUp();
        NamingFactory* factory = new NamingFactory();
        smgr()->registerSceneNodeFactory(factory);
        // The scene manager grabbed the factory when it was registered, so only the creation
        // reference is given up here.
        factory->drop();
    }
    void TearDown() override
    {
        // The nodes are dropped before the base class tears down the scene they were built on.
        for (TypedNode* node : m_nodes)
            node->drop();
        NullDeviceTest::TearDown();
    }
    TypedNode* node(const char* name, irr::s32 id, irr::scene::ESCENE_NODE_TYPE type = NamingFactory::kLight)
    {
        // The list keeps the creation reference, so a test must not drop the node it gets back.
        m_nodes.push_back(new TypedNode(smgr(), type, name, id));
        return m_nodes.back();
    }

    std::vector<TypedNode*> m_nodes;
};

TEST_F(NodeLabelsTest, LabelsNameTheNodeAndItsId)
{
    struct Case
    {
        const char* name;
        irr::s32 id;
        bool force;
        const char* label;
    };
    // Without force, an id is appended only when it is above zero: 12 gives "Door_12", while 0 and
    // -1 give "Door". Force makes 0 visible as "Door_0". An empty name falls back to the type name
    // in parentheses, and the id rule stays the same.
    const Case cases[] = {
        {"Door", 12, false, "Door_12"}, {"Door", 0, false, "Door"}, {"Door", 0, true, "Door_0"},
        {"Door", -1, false, "Door"},    {"", 0, false, "(Light)"},  {"", 5, false, "(Light)_5"},
    };
    for (const Case& c : cases) {
        // The "x:" already in the string shows that the label is added to the text and does not
        // replace it.
        irr::core::stringc text = "x:";
        appendSceneNodeLabel(text, node(c.name, c.id), c.force);
        EXPECT_EQ(text, irr::core::stringc("x:") + c.label) << c.label;
        EXPECT_EQ(getSceneNodeLabel(node(c.name, c.id), c.force), c.label);
    }
    irr::core::stringc text;
    appendSceneNodeName(text, node("", 0, NamingFactory::kNameless));
    EXPECT_EQ(text, "()");
    // A null node gives an empty label even when the id is forced.
    EXPECT_EQ(getSceneNodeLabel(nullptr, true), "");
}

TEST_F(NodeLabelsTest, ClassIdsJoinTheLabelAndTheReference)
{
    // Scene objects under two class instances (drop order: the scene root owns them).
    SceneObject* outer = new ClassInstance(smgr()->getRootSceneNode(), smgr(), 2);
    SceneObject* inner = new ClassInstance(outer, smgr(), 7);
    SceneObject* lamp = new SceneObject(inner, smgr(), 3);
    outer->drop();
    inner->drop();
    lamp->drop();
    outer->setName("Outer");
    inner->setName("Inner");
    lamp->setName("Lamp");

    irr::core::stringc label;
    // The label lists the enclosing class ids from the inside out, then the object's own id: 7,
    // then 2, then 3. The reference below runs from the outside in, as a path is walked: "@2.7.3".
    appendSceneNodeLabelWithClasses(label, lamp, false);
    EXPECT_EQ(label, "Lamp_7.2.3");

    irr::core::stringc reference;
    appendObjectReferenceText(lamp, reference);
    EXPECT_EQ(reference, "@2.7.3");

    irr::core::stringc top;
    // A class instance at the top has no enclosing class, so its own id appears just once.
    appendObjectReferenceText(outer, top);
    EXPECT_EQ(top, "@2");

    // Engine nodes have no enclosing class.
    irr::core::stringc plain;
    appendSceneNodeLabelWithClasses(plain, node("Plain", 5), false);
    EXPECT_EQ(plain, "Plain_5");

    irr::core::stringc none;
    // Both calls append to the same string, so the one check after them covers an id of 0 as well
    // as a null object.
    appendObjectReferenceText(node("NoId", 0), none);
    appendObjectReferenceText(nullptr, none);
    EXPECT_EQ(none, "");
}

TEST(NodeNumbersTest, UniqueNumbersCountUpFromTheirStart)
{
    // Other calls in the same process may have drawn numbers before, so the first is only checked
    // against a lower bound and the next two relative to it.
    const unsigned int first = nextUniqueNumber();
    EXPECT_GE(first, 60708091u);
    EXPECT_EQ(nextUniqueNumber(), first + 1);
    EXPECT_EQ(nextUniqueNumber(), first + 2);
}

// A named scene object with an id, inside two class instances.
class LogWithObjectTest : public test::NullDeviceTest
{
protected:
    void SetUp() override
    {
        NullDeviceTest::SetUp();
        // This has to be in place before run() creates a LogManager, because the log is read back
        // from this temporary folder.
        setSettingsFolderOverride(tmp().file("Settings"));
        SceneObject* outer = new ClassInstance(smgr()->getRootSceneNode(), smgr(), 4);
        SceneObject* inner = new ClassInstance(outer, smgr(), 9);
        m_door = new SceneObject(inner, smgr(), 12);
        m_door->setName("Door");
        outer->drop();
        inner->drop();
        m_door->drop(); // the scene root keeps them
    }
    void TearDown() override
    {
        // The folder override and the trigger switch outlive the fixture, so both are put back for
        // the tests that follow.
        setSettingsFolderOverride("");
        triggerLoggingEnabled = false;
        NullDeviceTest::TearDown();
    }
    // Runs the calls with a LogManager in place; answers what was echoed and the log file.
    std::pair<std::string, std::string> run(const std::function<void()>& calls)
    {
        testing::internal::CaptureStdout();
        {
            // The inner scope destroys the LogManager before the log file is read below.
            LogManager log(fileSystem(), "VERSION");
            calls();
        }
        const std::string echoed = testing::internal::GetCapturedStdout();
        const std::string all = test::TempDir::read(tmp().file("Settings/Log.txt"));
        // A test may call run() more than once, so the last header is searched and only the text
        // after it counts. The header is 7 letters plus two line ends of 2 characters, hence the
        // 11. If no header is found, the file part of the answer is empty.
        const std::size_t at = all.rfind("VERSION\r\n\r\n");
        return {echoed, at == std::string::npos ? std::string() : all.substr(at + 11)};
    }

    irr::scene::ISceneNode* m_door = nullptr;
};

TEST_F(LogWithObjectTest, TriggerLinesNameTheObjectAndStayOutOfTheFile)
{
    // The object part is the name, an underscore and the rooted reference: classes 4 and 9, then
    // the door's id 12.
    const std::string expected = "[Trigger] opened  -->Door_@4.9.12";
    for (bool logTriggers : {false, true}) {
        triggerLoggingEnabled = logTriggers;
        auto [echoed, file] = run([this] { logWithObject("[Trigger] opened", m_door, true); });
        // The file stays empty for both settings; the switch decides only whether the line is
        // echoed.
        EXPECT_EQ(file, "") << logTriggers;
        EXPECT_EQ(echoed, logTriggers ? expected + "\n" : "") << logTriggers;
    }
}

TEST_F(LogWithObjectTest, OrdinaryLinesAreWrittenAndEchoed)
{
    // A null parent puts the node under the scene root, which owns it, so the test does not drop
    // it.
    irr::scene::ISceneNode* unnamed = smgr()->addEmptySceneNode(nullptr, 0);
    auto [echoed, file] = run([&] {
        // The arrow and label need both an object and a true flag. The second call lacks the
        // object and the third has the flag off, so their text is logged unchanged.
        logWithObject("Plain", unnamed, true);
        logWithObject("No object", nullptr, true);
        logWithObject("Flag off", m_door, false);
    });
    // The engine's own factory names no types: an unnamed node shows empty parentheses.
    EXPECT_EQ(echoed, "Plain  -->()\nNo object\nFlag off\n");
    // Lines in the file carry a prefix ending in "] " and end in "\r\n", unlike the echo, so the
    // checks search for the tail of each line.
    EXPECT_NE(file.find("] Plain  -->()\r\n"), std::string::npos) << file;
    EXPECT_NE(file.find("] No object\r\n"), std::string::npos);
    EXPECT_NE(file.find("] Flag off\r\n"), std::string::npos);
}

} // namespace
