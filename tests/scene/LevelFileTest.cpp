/*
 * Loads a hand-written level, checks the resulting objects, saves them and proves that a second
 * load and save gives the same bytes. A small reader walks the XML recursively and makes nodes
 * through the scene manager, which reaches the registered probe class by way of the object
 * factory. The writer mirrors that walk, with each node's attributes first and its children after
 * them. LevelProbe carries the attributes under test and binds them to its fields through a
 * property table, so reading and writing share one description.
 */
#include "core/attributes/AttributeSet.h"
#include "core/attributes/AttributeXml.h"
#include "core/attributes/XmlReader.h"
#include "core/attributes/XmlWriter.h"
#include "scene/ObjectReference.h"
#include "scene/PropertyBinder.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectFactory.h"
#include "scene/SceneServices.h"

#include "common/NullDeviceTest.h"

#include <ISceneManager.h>
#include <IrrlichtDevice.h>
#include <gtest/gtest.h>

#include <cstring>

using namespace irr;

namespace {

// A value is stored as the index into this list, so "run" is 2. The null pointer marks the end and
// has to stay last.
const c8* const kModes[] = {"idle", "walk", "run", nullptr};

// A level object with one attribute of every kind that objects bind, made by the factory
// under the marker type name.
class LevelProbe : public SceneObject
{
public:
    LevelProbe(scene::ISceneNode* parent, scene::ISceneManager* manager) : SceneObject(parent, manager, -1, SOT_MARKER)
    {}
    // The writer turns this value into the type name it puts in the file, so it must match the
    // type under which the class is registered.
    scene::ESCENE_NODE_TYPE getType() const override { return static_cast<scene::ESCENE_NODE_TYPE>(SOT_MARKER); }

    const c8* getFilter() const { return filter.c_str(); }
    void setFilter(const c8* v) { filter = v; }
    const c8* getFile() const { return file.c_str(); }
    void setFile(const c8* v) { file = v; }

    const PropertyTable& getPropertyTable() const override { return properties(); }
    static const PropertyTable& properties()
    {
        using P = LevelProbe;
        // Built once on first use and shared by the instances. The base class's table is linked in
        // as the parent, which brings in what every object has, such as name and position.
        static const PropertyTable table = makePropertyTable<P>(&SceneObject::properties(), [](auto& t) {
            t.add("Count", &P::count);
            t.add("Speed", &P::speed);
            t.add("Armed", &P::armed);
            t.add("Mode", &P::mode).enumeration(kModes);
            t.add("Tint", &P::tint);
            t.add("Glow", &P::glow);
            t.add("Offset", &P::offset);
            t.add("Bounds", &P::bounds);
            t.add("Size", &P::size);
            // Bound through a getter and a setter, because the field is a string class while the
            // table works with plain text. A text alone does not say what it means, so as() names
            // the kind.
            t.add("Filter", &P::getFilter, &P::setFilter).as(PVK_EXPRESSION);
            t.add("File", &P::getFile, &P::setFile).as(PVK_PATH);
            t.add("Link", &P::link);
        });
        return table;
    }

    // The starting values differ from those the test expects from the file, so a field that was
    // never read cannot pass by chance.
    s32 count = 0;
    f32 speed = 0;
    bool armed = false;
    s32 mode = 0;
    video::SColor tint{0};
    video::SColorf glow{0, 0, 0, 0};
    core::vector2df offset;
    core::aabbox3df bounds{0, 0, 0, 0, 0, 0};
    core::dimension2du size;
    core::stringc filter, file;
    ObjectReference link;
};

scene::ISceneNode* createLevelProbe(scene::ISceneNode* parent, scene::ISceneManager* manager)
{
    return new LevelProbe(parent, manager);
}

// Just enough of a level loader to drive the framework the way the content loader does:
// each <node> is made through the scene manager by its type name, and its <attributes> are
// read into a fresh set and handed to the node.
void loadNodes(XmlReader& reader, scene::ISceneManager* smgr, scene::ISceneNode* parent)
{
    // One call handles the contents of one node: it returns at that node's closing tag, while the
    // outermost call runs until the input ends. Deeper nodes are consumed by the recursive calls,
    // so an end tag seen here always belongs to this level.
    while (reader.read()) {
        if (reader.getNodeType() == io::EXN_ELEMENT_END && std::strcmp(reader.getNodeName(), "node") == 0)
            return;
        // The root element is stepped over and not skipped as a whole, because the nodes inside it
        // still have to be read.
        if (reader.getNodeType() != io::EXN_ELEMENT || std::strcmp(reader.getNodeName(), "irr_scene") == 0)
            continue;
        if (std::strcmp(reader.getNodeName(), "node") == 0) {
            scene::ISceneNode* node = smgr->addSceneNode(reader.getAttributeValueSafe("type"), parent);
            // A failed assertion leaves only this call of the function; the callers go on reading.
            ASSERT_NE(node, nullptr) << reader.getAttributeValueSafe("type");
            // An element closed in its own tag has no end tag to wait for. Recursing here would
            // take the following siblings for its children and stop only at the parent's end tag.
            if (reader.isEmptyElement())
                continue;
            loadNodes(reader, smgr, node);
        } else if (std::strcmp(reader.getNodeName(), "attributes") == 0 && parent != smgr->getRootSceneNode()) {
            AttributeSet* set = createAttributeSet();
            readAttributesXml(reader, *set);
            parent->deserializeAttributes(set);
            set->drop();
        } else {
            // Passes over the element with its contents, so a "node" nested in something unknown
            // is not created by mistake.
            reader.skipElement();
        }
    }
}

void loadLevel(const std::string& path, scene::ISceneManager* smgr)
{
    auto reader = XmlReader::open(path);
    ASSERT_NE(reader, nullptr);
    loadNodes(*reader, smgr, smgr->getRootSceneNode());
}

void writeNode(XmlWriter& writer, scene::ISceneNode* node, SceneObjectFactory& factory)
{
    writer.writeElement("node", {{"type", factory.getCreateableSceneNodeTypeName(node->getType())}});
    writer.writeLineBreak();
    AttributeSet* set = createAttributeSet();
    io::SAttributeReadWriteOptions options;
    // Tells the node that the values are meant for a file, as a saved scene needs them.
    options.Flags = io::EARWF_FOR_FILE;
    node->serializeAttributes(set, &options);
    writeAttributesXml(writer, *set);
    set->drop();
    // Children are written in list order before the closing tag, so nesting and sibling order come
    // back the same when read.
    for (scene::ISceneNode* child : node->getChildren())
        writeNode(writer, child, factory);
    writer.writeClosingTag("node");
    writer.writeLineBreak();
}

bool saveLevel(const std::string& path, scene::ISceneManager* smgr, SceneObjectFactory& factory)
{
    XmlWriter writer;
    writer.writeHeader();
    writer.writeElement("irr_scene");
    writer.writeLineBreak();
    // The root node itself is not written, only what hangs below it. This matches loadLevel, which
    // attaches the nodes to the root that is already there.
    for (scene::ISceneNode* child : smgr->getRootSceneNode()->getChildren())
        writeNode(writer, child, factory);
    writer.writeClosingTag("irr_scene");
    writer.writeLineBreak();
    return writer.saveToFile(path);
}

class LevelFileTest : public test::NullDeviceTest
{
protected:
    void SetUp() override
    {
        test::NullDeviceTest::SetUp();
        // The services are shared by the whole process, so they go back to their defaults before a
        // test starts.
        sceneServices() = SceneServices();
        registerSceneObjectClass(SOT_MARKER, &createLevelProbe);
        // Made before a level is loaded, since the loader creates nodes by type name through the
        // scene manager alone.
        m_factory = new SceneObjectFactory(smgr());
    }
    void TearDown() override
    {
        // Released while the device still exists. The class registration is global and is taken
        // back too, so that later tests do not get probes for markers.
        m_factory->drop();
        registerSceneObjectClass(SOT_MARKER, nullptr);
        test::NullDeviceTest::TearDown();
    }
    SceneObjectFactory* m_factory = nullptr;
};

} // namespace

TEST_F(LevelFileTest, AHandWrittenLevelLoadsWritesBackAndReadsAgainToAnEqualTree)
{
    // The path is relative, so the test has to run from the directory that contains "tests".
    loadLevel("tests/scene/data/nested.irr", smgr());

    const auto& top = smgr()->getRootSceneNode()->getChildren();
    ASSERT_EQ(top.getSize(), 1u);
    auto* camp = dynamic_cast<SceneObject*>(*top.begin());
    ASSERT_NE(camp, nullptr);
    EXPECT_STREQ(camp->getName(), "Lager");
    EXPECT_EQ(camp->getID(), 100);
    EXPECT_STREQ(camp->getTags(), "camp, warm");
    ASSERT_EQ(camp->getChildren().getSize(), 2u);

    auto* probe = dynamic_cast<LevelProbe*>(*camp->getChildren().begin());
    ASSERT_NE(probe, nullptr) << "the factory made the registered class";
    EXPECT_STREQ(probe->getName(), "Feuerstelle ÄÖÜ");
    EXPECT_EQ(probe->getAutomaticCulling(), 5u);
    EXPECT_EQ(probe->count, -42);
    EXPECT_EQ(probe->speed, 2.5f);
    EXPECT_TRUE(probe->armed);
    // The index of "run" in kModes.
    EXPECT_EQ(probe->mode, 2);
    EXPECT_EQ(probe->tint.color, 0x80112233u);
    EXPECT_EQ(probe->glow.g, 0.25f);
    EXPECT_EQ(probe->offset, core::vector2df(3, -4));
    EXPECT_EQ(probe->bounds, core::aabbox3df(-1, -2, -3, 1, 2, 3));
    EXPECT_EQ(probe->size, core::dimension2du(64, 32));
    EXPECT_STREQ(probe->filter.c_str(), "door & !locked");
    EXPECT_STREQ(probe->file.c_str(), "Content/Levels/Höhle.irr");
    EXPECT_STREQ(probe->link.getText(), "@Lager/Feuer");
    EXPECT_EQ(probe->getScale(), core::vector3df(1, 1, 1)) << "no Scale in the file keeps the unit scale";
    // Parent before child, because the child's absolute transform is built from the parent's
    // current one.
    camp->updateAbsolutePosition();
    probe->updateAbsolutePosition();
    const core::vector3df world = probe->getAbsolutePosition();
    EXPECT_NEAR(world.X, 13, 1e-4);
    EXPECT_NEAR(world.Z, -6, 1e-4);

    auto* spark = dynamic_cast<SceneObject*>(*probe->getChildren().begin());
    ASSERT_NE(spark, nullptr);
    EXPECT_FALSE(spark->isVisible());
    EXPECT_NE(dynamic_cast<SceneObject*>(*camp->getChildren().getLast()), nullptr) << "\"empty\" is a plain object";

    const std::string first = tmp().file("first.irr");
    ASSERT_TRUE(saveLevel(first, smgr(), *m_factory));
    const std::string firstBytes = test::TempDir::read(first);
    ASSERT_GE(firstBytes.size(), 2u);
    // 0xFF 0xFE is the byte order mark of little-endian UTF-16, so the writer's encoding is
    // checked on the raw bytes.
    EXPECT_EQ(static_cast<unsigned char>(firstBytes[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(firstBytes[1]), 0xFE);

    // A second scene read from the written file writes the very same file again.
    IrrlichtDevice* other = test::createNullDevice();
    ASSERT_NE(other, nullptr);
    // The second scene manager needs a factory of its own, while the probe class registered in
    // SetUp serves both.
    auto* otherFactory = new SceneObjectFactory(other->getSceneManager());
    loadLevel(first, other->getSceneManager());
    const std::string second = tmp().file("second.irr");
    ASSERT_TRUE(saveLevel(second, other->getSceneManager(), *otherFactory));
    // Compared with the first written file and not with the hand-written one, which may leave out
    // attributes, such as Scale, or be laid out differently.
    EXPECT_EQ(test::TempDir::read(second), firstBytes);
    otherFactory->drop();
    other->drop();
}
