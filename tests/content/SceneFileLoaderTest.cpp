/*
 * Loads level scenes from XML text, XML files and the binary level form, and checks the nodes,
 * load indexes, animators and log lines that come out. SceneFileLoader is driven either with a
 * scene manager, where it creates nodes, or with a vector of records, where it collects attribute
 * sets and leaves the scene empty; some tests go through loadScene, the game's entry, instead.
 * Round trips are judged by comparing text dumps of whole trees. Tests that load several inputs
 * into one scene empty the root in between, because node counts and look-ups by name see whatever
 * still hangs there.
 */
#include "LevelSceneSupport.h"

#include "animators/AnimatorRoot.h"
#include "common/NullDeviceTest.h"
#include "content/scene/BinaryLevelFormat.h"
#include "content/scene/LevelSerializer.h"
#include "content/scene/SceneFileLoader.h"
#include "content/scene/SceneLoading.h"
#include "core/DeviceAccess.h"
#include "core/attributes/AttributeSet.h"
#include "scene/SceneObject.h"
#include "scene/SceneSearch.h"
#include "scene/SceneServices.h"
#include "scene/VariableObject.h"

#include "animators/AnimatorFactory.h"

#include <IAttributes.h>
#include <IBillboardSceneNode.h>
#include <IFileSystem.h>
#include <IMeshSceneNode.h>
#include <ISceneManager.h>
#include <ISceneNode.h>
#include <ISceneNodeAnimator.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>

using namespace irr;

namespace {

// The path is relative, so the tests need a working directory that holds the Content folder.
constexpr const char* kDemoLevel = "Content/Levels/Demo.irr";

class SceneFileLoaderTest : public test::LevelSceneTest
{
protected:
    // Searches from the scene root down and gives null when no node has the name, which is how the
    // tests prove that a node was not made. The first match wins, so names within a test scene
    // should differ.
    scene::ISceneNode* named(const char* name) const { return smgr()->getSceneNodeFromName(name); }
    // Uses a new loader for each call, so no loader state carries over between texts. With no
    // rootNode the nodes go under the scene's root; "inline.irr" merely stands in as the file
    // name.
    bool loadXmlText(const std::string& xml, scene::ISceneNode* rootNode = nullptr)
    {
        SceneFileLoader loader(smgr());
        return loader.loadXmlScene(xml, "inline.irr", nullptr, rootNode);
    }
};

// The -2 for a node that is no SceneObject equals none of the indexes expected here, so such a
// node fails the comparison instead of being dereferenced.
s32 loadIndexOf(scene::ISceneNode* node)
{
    SceneObject* object = isSceneObjectType(node);
    return object ? object->getLoadIndex() : -2;
}

TEST_F(SceneFileLoaderTest, TheDemoLevelLoadsThroughTheGameEntryWithEveryNodeIndexedAndAnimated)
{
    // Set to true before the load so that the check after it can tell whether the caller's value
    // is still in place.
    smgr()->getParameters()->setAttribute(scene::COLLADA_CREATE_SCENE_INSTANCES, true);
    ASSERT_TRUE(loadScene(kDemoLevel));
    EXPECT_TRUE(smgr()->getParameters()->getAttributeAsBool(scene::COLLADA_CREATE_SCENE_INSTANCES));

    EXPECT_STREQ(root()->getName(), "root") << "the scene's own attributes go to the root";
    // 26 nodes of its own (its LevelInfo's type is not here), 5 from the garden sub-level (with
    // its lamp), 3 in each lamp and 3 in the time manager.
    EXPECT_EQ(test::countDescendants(root()), 40);

    // Load indexes count the created nodes in document order.
    const char* order[] = {"Courtyard",   "Plinth", "Lantern",  "Signpost",
                           "LanternsLit", "Gate",   "GateLeft", "GateRight"};
    // A node that is no SceneObject is not compared but keeps its place in the order: if Plinth at
    // 1 is one, Lantern is still expected at 2.
    for (s32 i = 0; i < 8; ++i) {
        scene::ISceneNode* node = named(order[i]);
        ASSERT_NE(node, nullptr) << order[i];
        if (isSceneObjectType(node))
            EXPECT_EQ(loadIndexOf(node), i) << order[i];
    }
    EXPECT_NE(dynamic_cast<VariableObject*>(named("LanternsLit")), nullptr);
    EXPECT_EQ(named("Plinth")->getType(), scene::ESNT_CUBE);
    EXPECT_EQ(named("Plinth")->getAnimators().getSize(), 1u);
    EXPECT_EQ((*named("Plinth")->getAnimators().begin())->getType(), scene::ESNAT_ROTATION);
    EXPECT_EQ(named("Plinth")->getMaterial(0).DiffuseColor.color, 0xff8a6d4bu) << "materials are filled";
    // The engine's default for Lighting is true, so false shows that the value came from the file.
    EXPECT_FALSE(named("Plinth")->getMaterial(0).Lighting);
    // What the file does not name keeps the engine's default instead of reading as 0.
    EXPECT_EQ(named("Plinth")->getMaterial(0).ZBuffer, video::ECFN_LESSEQUAL);
    // Bilinear filtering is on by default in the engine, so a missing value read as 0 would show
    // here as false.
    EXPECT_TRUE(named("Plinth")->getMaterial(0).TextureLayer[0].BilinearFilter);
    EXPECT_EQ(named("Plinth")->getMaterial(0).TextureLayer[0].TextureWrapU, video::ETC_REPEAT);
    // Nodes start out visible, so this too has to come from the file.
    EXPECT_FALSE(named("GateRight")->isVisible());
    EXPECT_EQ(named("Signpost")->getParent(), named("Courtyard"));
}

TEST_F(SceneFileLoaderTest, ExpressionPathAndIdsElementsArriveAsStrings)
{
    const char* xml = R"(<?xml version="1.0"?>
<irr_scene><node type="SceneObject"><attributes>
  <string name="Name" value="Probe" />
</attributes></node></irr_scene>)";
    ASSERT_TRUE(loadXmlText(xml));
    // The loader's reading of one attribute element, seen through the parse-only records.
    std::vector<PreloadedSceneRecord> records;
    // These attributes are looked at before a node consumes them, so this text goes through a file
    // and the parse-only loader. The &amp; in the expression must arrive decoded, as a single &.
    const std::string path = tmp().write("kinds.irr", R"(<?xml version="1.0"?>
<irr_scene><node type="SceneObject"><attributes>
  <expression name="E" value="a &amp; b" /><path name="P" value="Content/Levels/X.irr" />
  <ids name="I" value="@A/B" /><stringwarray name="L" count="0" />
  <path name="Escape" value="../../etc/passwd" />
</attributes></node></irr_scene>)");
    // Built on a vector instead of a scene manager, the loader has nothing to create nodes in and
    // appends a record for the node it reads.
    SceneFileLoader parser(&records);
    ASSERT_TRUE(parser.loadScene(path.c_str(), nullptr, nullptr));
    ASSERT_EQ(records.size(), 1u);
    AttributeSet& set = *records[0].attributes;
    for (const char* name : {"E", "P", "I"})
        EXPECT_EQ(set.getAttributeType(name), io::EAT_STRING) << name;
    EXPECT_STREQ(set.getAttributeAsString("E").c_str(), "a & b");
    EXPECT_STREQ(set.getAttributeAsString("P").c_str(), "Content/Levels/X.irr");
    EXPECT_STREQ(set.getAttributeAsString("I").c_str(), "@A/B");
    EXPECT_EQ(set.getAttributeAsArray("L").size(), 0u);
    EXPECT_STREQ(set.getAttributeAsString("Escape").c_str(), "") << "a path leaving the content tree is dropped";
}

TEST_F(SceneFileLoaderTest, UnknownTypesElementsAndBrokenMarkupLoadWhatTheyCan)
{
    // The </node> after KeptChild closes KeptChild, not Kept. Kept is therefore still open when
    // the text breaks off inside the attribute value "Cut", and the load must still report success
    // and keep what was complete.
    const char* xml = R"(<?xml version="1.0"?>
<irr_scene>
  <node type="NoSuchThing">
    <attributes><string name="Name" value="Lost" /></attributes>
    <node type="SceneObject"><attributes><string name="Name" value="LostChild" /></attributes></node>
  </node>
  <node type="SceneObject">
    <attributes><string name="Name" value="Kept" /><weird name="X" value="1" /></attributes>
    <surprise />
    <animators><attributes><string name="Type" value="noSuchAnimator" /></attributes></animators>
    <node type="SceneObject"><attributes><string name="Name" value="KeptChild" /></attributes>
  </node>
  <node type="SceneObject"><attributes><string name="Name" value="Cut)";
    EXPECT_TRUE(loadXmlText(xml));
    EXPECT_EQ(named("Lost"), nullptr);
    EXPECT_EQ(named("LostChild"), nullptr) << "children of a node that could not be made are not made";
    scene::ISceneNode* kept = named("Kept");
    ASSERT_NE(kept, nullptr);
    // The unknown animator type is passed over without costing the node that carries it.
    EXPECT_EQ(kept->getAnimators().getSize(), 0u);
    EXPECT_EQ(loadIndexOf(kept), 1) << "the uncreated node counts, its parentless child does not";
    ASSERT_NE(named("KeptChild"), nullptr);
    EXPECT_EQ(named("KeptChild")->getParent(), kept);

    EXPECT_FALSE(loadXmlText("this is not xml at all")) << "no scene element: not a scene";
}

TEST_F(SceneFileLoaderTest, LoadingIntoAGivenRootKeepsItsAttributesAndCountsFromZero)
{
    scene::ISceneNode* holder = smgr()->addSceneNode("SceneObject", root());
    ASSERT_NE(holder, nullptr);
    holder->setName("Holder");
    ASSERT_TRUE(loadXmlText(R"(<irr_scene><attributes><string name="Name" value="Renamed" /></attributes>
<node type="SceneObject"><attributes><string name="Name" value="A" /></attributes></node>
<node type="SceneObject"><attributes><string name="Name" value="B" /></attributes></node></irr_scene>)",
                            holder));
    // In the demo level the scene's own attributes name the root. A root node handed in by the
    // caller keeps its own name, so "Renamed" must not arrive.
    EXPECT_STREQ(holder->getName(), "Holder");
    ASSERT_EQ(holder->getChildren().getSize(), 2u);
    // The holder has no part in the numbering: its first loaded child gets 0, the second 1.
    EXPECT_EQ(loadIndexOf(named("A")), 0);
    EXPECT_EQ(loadIndexOf(named("B")), 1);
}

TEST_F(SceneFileLoaderTest, AnimatorsTakeTheirListIndex)
{
    // A do-nothing animator derived from AnimatorRoot, so that the list index and ID set by the
    // loader can be read back.
    struct Marker : AnimatorRoot
    {
        void animateNode(scene::ISceneNode*, u32) override {}
        scene::ISceneNodeAnimator* createClone(scene::ISceneNode*, scene::ISceneManager*) override { return nullptr; }
    };
    // The factory table is shared beyond this loader, so the entry made here would still hand out
    // Markers after the test.
    registerAnimatorType(
        ANIMATOR_MOVE_STRAIGHT,
        [](scene::ISceneNode*, scene::ISceneManager*) -> scene::ISceneNodeAnimator* { return new Marker(); });
    ASSERT_TRUE(
        loadXmlText(R"(<irr_scene><node type="SceneObject"><attributes><string name="Name" value="N" /></attributes>
<animators><attributes><string name="Type" value="rotation" /></attributes>
<attributes><string name="Type" value="moveStraight" /><int name="ID" value="7" /></attributes></animators>
</node></irr_scene>)"));
    // Puts null in the factory's place right after the load, ahead of the assertions below, which
    // leave the test when they fail.
    registerAnimatorType(ANIMATOR_MOVE_STRAIGHT, nullptr);
    scene::ISceneNode* node = named("N");
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->getAnimators().getSize(), 2u);
    AnimatorRoot* own = animatorRootCast(*node->getAnimators().getLast());
    ASSERT_NE(own, nullptr);
    // The engine's rotation animator comes first and takes place 0, so the Marker has 1: the index
    // counts both kinds of animator, not just those derived from AnimatorRoot.
    EXPECT_EQ(own->getListIndex(), 1);
    EXPECT_EQ(own->getID(), 7);
}

TEST_F(SceneFileLoaderTest, TheBinaryPathTestIsCaseSensitiveButTheExtensionTestIsNot)
{
    SceneFileLoader loader(smgr());
    EXPECT_TRUE(loader.isALoadableFileExtension("Levels/A.IRR"));
    // The extension test turns the binary form down, yet loadScene reads Level.irrblvl further on.
    // Its answer therefore does not tell whether a binary level can be loaded.
    EXPECT_FALSE(loader.isALoadableFileExtension("Levels/A.irrblvl"));

    // A binary level under a capitalised extension is read as XML, which it is not.
    LevelSerializer serializer(smgr());
    smgr()->addSceneNode("SceneObject", root())->setName("Only");
    const std::string upper = tmp().file("Level.IRRBLVL");
    const std::string lower = tmp().file("Level.irrblvl");
    // The last argument picks the form: true writes binary, false, as in the round trip below,
    // XML. Both files here hold the same binary content and differ in the case of their extension.
    ASSERT_GT(serializer.saveScene(upper.c_str(), nullptr, true), 0u);
    ASSERT_GT(serializer.saveScene(lower.c_str(), nullptr, true), 0u);
    // Empties the scene so that a node named "Only" found later must have come from a file.
    root()->removeAll();
    EXPECT_FALSE(loader.loadScene(upper.c_str(), nullptr, nullptr));
    EXPECT_EQ(test::countDescendants(root()), 0);
    EXPECT_TRUE(loader.loadScene(lower.c_str(), nullptr, nullptr));
    EXPECT_NE(named("Only"), nullptr);
    EXPECT_FALSE(loader.loadScene(tmp().file("missing.irr").c_str(), nullptr, nullptr));
}

// Reads the demo level without a scene manager. A record does not depend on whether its node type
// can be created, so the count may be higher than that of the nodes a load makes from the same
// file.
TEST_F(SceneFileLoaderTest, ParseOnlyCollectsEveryNodeWithoutCreatingAny)
{
    std::vector<PreloadedSceneRecord> records;
    SceneFileLoader parser(&records);
    ASSERT_TRUE(parser.loadScene("Content/Levels/Demo.irr", nullptr, nullptr));
    EXPECT_EQ(test::countDescendants(root()), 0);
    // then the welcome hint, the garden, two lamps, two meshes, the moving objects and the paving
    ASSERT_EQ(records.size(), 29u);
    EXPECT_STREQ(records[0].attributes->getAttributeAsString("Name").c_str(), "Courtyard");
    EXPECT_STREQ(records[1].attributes->getAttributeAsString("Name").c_str(), "Plinth");
    EXPECT_EQ(records[1].materials.size(), 1u);
    ASSERT_EQ(records[1].animators.size(), 1u);
    EXPECT_STREQ(records[1].animators[0]->getAttributeAsString("Type").c_str(), "rotation");
    // GateRight is also number 7 in the demo level's load order. A record's position matches the
    // load index of the object made from the same node, and that is what lets an object find its
    // record again.
    EXPECT_STREQ(records[7].attributes->getAttributeAsString("Name").c_str(), "GateRight");
}

// Takes one tree through Demo.irr, Demo.irrblvl and Again.irr, and compares the dump after each
// reading with that of the first. Every reading gets a device of its own, so the trees cannot mix.
TEST_F(SceneFileLoaderTest, DemoLevelSurvivesXmlToBinaryToXml)
{
    SceneFileLoader loader(smgr());
    ASSERT_TRUE(loader.loadScene(kDemoLevel, nullptr, nullptr));
    const std::string original = test::dumpSceneTree(smgr());

    LevelSerializer serializer(smgr());
    const std::string baked = tmp().file("Demo.irrblvl");
    ASSERT_GT(serializer.saveScene(baked.c_str(), nullptr, true), 0u);

    // The baked copy, read by both binary readers, gives the same tree.
    IrrlichtDevice* binaryDevice = test::createLevelDevice();
    {
        // The game's device is shared state, so it is pointed at the device whose scene is about
        // to be filled; the fixture's own is put back at the end.
        setGameDevice(binaryDevice);
        SceneFileLoader binaryLoader(binaryDevice->getSceneManager());
        ASSERT_TRUE(binaryLoader.loadScene(baked.c_str(), nullptr, nullptr));
        EXPECT_EQ(test::dumpSceneTree(binaryDevice->getSceneManager()), original);
    }
    IrrlichtDevice* byManager = test::createLevelDevice();
    // The second reader is reached through the scene manager's own loadScene, not through
    // SceneFileLoader. The serializer made for that manager stays alive throughout the load.
    LevelSerializer* managerSerializer = new LevelSerializer(byManager->getSceneManager());
    ASSERT_TRUE(byManager->getSceneManager()->loadScene(baked.c_str()));
    EXPECT_EQ(test::dumpSceneTree(byManager->getSceneManager()), original);

    // Written back as XML and read once more: still the same tree.
    LevelSerializer binarySide(binaryDevice->getSceneManager());
    const std::string xmlAgain = tmp().file("Again.irr");
    // Writes the tree that was read from the binary file, not the fixture's, so the XML carries
    // whatever the binary form kept or lost.
    ASSERT_GT(binarySide.saveScene(xmlAgain.c_str(), nullptr, false), 0u);
    IrrlichtDevice* third = test::createLevelDevice();
    setGameDevice(third);
    SceneFileLoader thirdLoader(third->getSceneManager());
    ASSERT_TRUE(thirdLoader.loadScene(xmlAgain.c_str(), nullptr, nullptr));
    EXPECT_EQ(test::dumpSceneTree(third->getSceneManager()), original);
    // Hands the setting back before the extra devices are dropped, so that it does not go on
    // pointing at a destroyed one.
    setGameDevice(device());

    delete managerSerializer;
    for (IrrlichtDevice* d : {binaryDevice, byManager, third})
        d->drop();
}

TEST_F(SceneFileLoaderTest, StockEngineSceneFilesLoad)
{
    // A scene of the engine's own node types, written by the engine's own scene writer.
    IrrlichtDevice* engineOnly = test::createNullDevice();
    scene::ISceneManager* stock = engineOnly->getSceneManager();
    scene::ISceneNode* cube = stock->addCubeSceneNode(4.0f, nullptr, 11, core::vector3df(1, 2, 3));
    cube->setName("StockCube");
    cube->getMaterial(0).DiffuseColor.set(255, 10, 20, 30);
    scene::ISceneNodeAnimator* spin = stock->createRotationAnimator(core::vector3df(0, 1, 0));
    cube->addAnimator(spin);
    // addAnimator took its own reference, so the one from createRotationAnimator is given up here.
    spin->drop();
    scene::ISceneNode* group = stock->addEmptySceneNode(nullptr, 12);
    group->setName("StockGroup");
    stock->addSphereSceneNode(2.0f, 8, group, 13)->setName("StockSphere");
    stock->addBillboardSceneNode(group, core::dimension2df(2, 3), core::vector3df(0, 5, 0), 14)->setName("StockBoard");
    const std::string path = tmp().file("stock.irr");
    ASSERT_TRUE(stock->saveScene(path.c_str()));
    // Destroys the scene that was saved: stock, cube and group dangle from here on, and the checks
    // below use the nodes read back from the file.
    engineOnly->drop();

    SceneFileLoader loader(smgr());
    ASSERT_TRUE(loader.loadScene(path.c_str(), nullptr, nullptr));
    scene::ISceneNode* loaded = named("StockCube");
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->getType(), scene::ESNT_CUBE);
    EXPECT_EQ(loaded->getID(), 11);
    EXPECT_EQ(loaded->getPosition(), core::vector3df(1, 2, 3));
    EXPECT_EQ(loaded->getMaterial(0).DiffuseColor.color, video::SColor(255, 10, 20, 30).color);
    ASSERT_EQ(loaded->getAnimators().getSize(), 1u);
    EXPECT_EQ((*loaded->getAnimators().begin())->getType(), scene::ESNAT_ROTATION);
    ASSERT_NE(named("StockSphere"), nullptr);
    EXPECT_EQ(named("StockSphere")->getType(), scene::ESNT_SPHERE);
    EXPECT_EQ(named("StockSphere")->getParent(), named("StockGroup"));
    ASSERT_NE(named("StockBoard"), nullptr);
    EXPECT_EQ(named("StockBoard")->getType(), scene::ESNT_BILLBOARD);
    EXPECT_NE(isSceneObjectType(named("StockGroup")), nullptr)
        << "the engine's empty node comes back as a plain object";
}

} // namespace

namespace {

TEST_F(SceneFileLoaderTest, TheGameLoaderKeepsNoAttributeSetsAfterALoad)
{
    // Attribute sets hold the video driver; none may outlive the load and, with it, the device.
    const s32 driverReferences = driver()->getReferenceCount();
    ASSERT_TRUE(loadScene(kDemoLevel));
    // Compared while the level is still loaded, so a driver reference held by one of its nodes
    // would show up as well.
    EXPECT_EQ(driver()->getReferenceCount(), driverReferences);
    EXPECT_FALSE(loadScene("Content/Levels/NoSuchLevel.irr"));
    releaseSceneLoader();
}

} // namespace

namespace {

TEST_F(SceneFileLoaderTest, TruncatedXmlLevelsLoadTheirCompletePart)
{
    const std::string text = test::TempDir::read(kDemoLevel);
    // Stops a missing or nearly empty file from making the loop below pass without testing
    // anything.
    ASSERT_GT(text.size(), 1000u);
    int previous = 0;
    // Cuts the text after each byte in turn, from the empty string at 0 to the whole file at
    // text.size(), so a cut falls inside every tag, name and value once.
    for (size_t length = 0; length <= text.size(); ++length) {
        // The result is left unchecked because the shortest pieces hold no scene element yet and
        // may be refused.
        loadXmlText(text.substr(0, length));
        // A longer piece of the same file never yields fewer objects.
        const int count = test::countDescendants(root());
        EXPECT_GE(count, previous) << "length " << length;
        previous = count;
        // Emptied after counting, so that the next piece is counted alone.
        root()->removeAll();
    }
    EXPECT_TRUE(loadXmlText(text));
    // Without the game's loader the sub-level, the lamps and the time manager stay empty.
    EXPECT_EQ(test::countDescendants(root()), 26);
}

} // namespace

namespace {

TEST_F(SceneFileLoaderTest, CorruptedXmlLevelsNeverCrash)
{
    const std::string text = test::TempDir::read(kDemoLevel);
    // The fixed seed gives the same damage on each run, so a failing round can be repeated.
    std::mt19937 random(61213u);
    // The \0 written at the end is a noise byte too. The literal's own terminator follows it, and
    // the sizeof - 1 below leaves out just that one: 17 bytes in the array, 16 to choose from.
    const char noise[] = "<>/=\"' \n!?[]-ab\0";
    for (int round = 0; round < 2000; ++round) {
        std::string damaged = text;
        // Damages 1 to 4 places, by round: round 0 gives one, round 3 gives four, round 4 one
        // again. A place may be hit twice.
        for (int k = 0; k < 1 + round % 4; ++k)
            damaged[random() % damaged.size()] = noise[random() % (sizeof(noise) - 1)];
        // Cuts 0 to 63 bytes off the end. The text has to be at least 63 bytes long, or the
        // unsigned subtraction would wrap to a huge size.
        damaged.resize(damaged.size() - random() % 64);
        // Damaged text may load or be refused, so neither the result nor the nodes are checked;
        // getting through the round is the test.
        loadXmlText(damaged);
        root()->removeAll();
    }
}

} // namespace

namespace {

TEST_F(SceneFileLoaderTest, AFileThatIsNoSceneIsRefusedInOneLineThatNeverShowsItsBytes)
{
    // Every input carries the marker "Secret", which no log line may echo.
    smgr()->addSceneNode("SceneObject", root())->setName("Secret");
    LevelSerializer serializer(smgr());
    const std::string baked = serializer.sceneBytes(nullptr, true);
    root()->removeAll();
    // Little-endian UTF-16: each ASCII character is followed by a zero byte, and the case below
    // puts the byte order mark FF FE in front.
    std::string utf16;
    for (char c : std::string("Secret text\n"))
        utf16 += std::string(1, c) + '\0';
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    // "baked.irr" and "xml.irrblvl" hold a valid level under the other form's extension and are
    // refused because the name picks the reader. "text.irr" has the scene tag, but behind plain
    // text; "settings.irr" is proper XML with a different root element.
    const Case cases[] = {
        {"baked.irr", baked},
        {"garbage.irr", std::string("\x01\x02<Secret\x7f\x1b[2J>\xff<node type=\"Secret\">", 32)},
        {"text.irr", "Secret text, not a level <irr_scene>"},
        {"settings.irr", "<?xml version=\"1.0\"?>\n<!-- a > b --><settings><node type=\"Secret\"/></settings>"},
        {"utf16.irr", "\xFF\xFE" + utf16},
        {"empty.irr", ""},
        {"xml.irrblvl", "<?xml version=\"1.0\"?><irr_scene><node type=\"Secret\"/></irr_scene>"},
        {"garbage.irrblvl", std::string("Secret\x1b[2J\x01\x02\x03", 11)},
        {"empty.irrblvl", ""},
    };
    for (const Case& c : cases) {
        const std::string path = tmp().write(c.name, c.bytes);
        // Made anew for each case and ahead of the loader, so the single line expected below
        // belongs to this load alone.
        test::LogLines log(device());
        SceneFileLoader loader(smgr());
        EXPECT_FALSE(loader.loadScene(path.c_str(), nullptr, nullptr)) << c.name;
        EXPECT_EQ(test::countDescendants(root()), 0) << c.name;
        // The message is built just when the assertion fails. A log that is not empty then has at
        // least two lines, so index 1 exists and shows the first one too many.
        ASSERT_EQ(log.lines().size(), 1u) << c.name << ": " << (log.lines().empty() ? "" : log.lines()[1]);
        // The line has to name the file, so that the refusal can be traced, while the next check
        // keeps the file's content out of it.
        EXPECT_NE(log.lines()[0].find(c.name), std::string::npos) << log.lines()[0];
        EXPECT_EQ(log.lines()[0].find("Secret"), std::string::npos) << log.lines()[0];
    }
}

} // namespace

namespace {

TEST_F(SceneFileLoaderTest, DeclarationsTheXmlParserCannotReadEndTheReadableText)
{
    // A "<!" construct closed within four characters made the engine's parser size a name
    // by a negative length (a 4 GB request and a read past the text): the level reads up to it,
    // as it reads up to a tag cut off at its end.
    struct Case
    {
        const char* markup;
        bool readOn;
    };
    // The edge lies between three and four characters inside the construct: "<!abc>" ends the
    // readable text, "<!abcd>" does not. An ordinary comment and a CDATA section must stay
    // readable.
    const Case cases[] = {
        {"<!>", false},   {"<!a>", false},   {"<!ab>", false},          {"<!abc>", false},
        {"<!<>>", false}, {"<!abcd>", true}, {"<!-- a note -->", true}, {"<![CDATA[x]]>", true},
    };
    for (const Case& c : cases) {
        // The node comes after the markup, so it exists exactly when the reader got past the
        // construct.
        const std::string xml = std::string("<?xml version=\"1.0\"?>\n<irr_scene>") + c.markup
                                + "<node type=\"SceneObject\"><attributes><string name=\"Name\" value=\"Kept\" "
                                  "/></attributes></node></irr_scene>";
        // Captures and discards what the load prints, to keep it out of the test output.
        testing::internal::CaptureStdout();
        loadXmlText(xml);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(named("Kept") != nullptr, c.readOn) << c.markup;
        root()->removeAll();
    }
}

} // namespace
