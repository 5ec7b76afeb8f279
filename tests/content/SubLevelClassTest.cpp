/*
 * Exercises sub-levels and class instances: loading and writing back, separate id spaces,
 * overrides, class systems, inventory, held objects and visibility. Tests either load the demo
 * level or build a few objects by hand, sometimes from small scene files written for the purpose,
 * then look objects up by name or by id within an instance. The hooks in sceneServices(), the
 * flags in runState() and multiDadEnabled are shared beyond a single test, so whatever a test
 * changes there has to be put back. Removed children may linger until the next animated frame,
 * which is why some tests run one before looking.
 */
#include "LevelSceneSupport.h"

#include "common/FrameClock.h"

#include "content/mesh/BinaryMeshLoader.h"
#include "content/scene/DefinitionCache.h"
#include "content/scene/SceneFileWriter.h"
#include "content/scene/SceneLoading.h"
#include "content/texture/DdsImageLoader.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/attributes/AttributeSet.h"
#include "scene/ClassObject.h"
#include "scene/DataObject.h"
#include "scene/SceneServices.h"
#include "scene/SubLevelObject.h"
#include "scene/VariableObject.h"

#include <IMeshCache.h>
#include <IMeshSceneNode.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>

using namespace irr;

namespace {

// A relative path, like the others here, so the tests have to run from the directory that holds
// Content.
constexpr const char* kDemoLevel = "Content/Levels/Demo.irr";

// Adds to the base scene fixture the loaders the demo content needs, a definition cache behind the
// services hook, and cleanup of files written during a test.
class SubLevelClassTest : public test::LevelSceneTest
{
protected:
    void SetUp() override
    {
        test::LevelSceneTest::SetUp();
        // As the game registers them: the demo meshes come from their caches.
        registerBinaryMeshLoader(smgr());
        registerDdsImageLoader(driver());
        // A null path is looked up as an empty one, and an unknown definition gives null
        // attributes. The attributes stay with the cached definition, so callers get a borrowed
        // pointer. The hook captures the fixture and must be replaced before the fixture goes.
        sceneServices().getDefinitionAttributes = [this](const c8* path) -> io::IAttributes* {
            Definition* definition = m_definitions.get(path ? path : "");
            return definition ? definition->attributes : nullptr;
        };
    }
    void TearDown() override
    {
        // The list is filled as files are written, so they are deleted even when an assertion
        // ended the test early.
        for (const std::string& file : m_files)
            std::remove(file.c_str());
        runState().runtimeActive = false;
        // The objects go while the hooks that tests pointed at their locals still answer.
        root()->removeAll();
        // Replaces the hook that captures this fixture, after the objects that might call it are
        // gone and before the base takes down the rest.
        sceneServices() = SceneServices();
        test::LevelSceneTest::TearDown();
    }
    // Files the content-path rule accepts live under Content/; they go again after the test.
    std::string writeContentFile(const std::string& name, const std::string& text)
    {
        const std::string path = "Content/Levels/" + name;
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the path is returned and a scene is loaded from it.
        std::ofstream(path) << text;
        m_files.push_back(path);
        return path;
    }
    // Gives null both when no node has the name and when the node is of another type. Several
    // tests use that second case, so a null result does not by itself mean the node is absent.
    template <typename T>
    T* named(const char* name) const
    {
        return dynamic_cast<T*>(smgr()->getSceneNodeFromName(name));
    }
    // A scene of one sub-level named Inner that includes the given path. The path goes into the
    // XML unescaped, so it must not hold markup characters or quotes.
    static std::string subLevelFile(const std::string& includes)
    {
        return "<?xml version=\"1.0\"?>\n<irr_scene>\n<node type=\"SubLevelObject\"><attributes>"
               "<string name=\"Name\" value=\"Inner\" /><path name=\"SubLevelFileName\" value=\""
               + includes + "\" /></attributes></node>\n</irr_scene>\n";
    }

    DefinitionCache m_definitions;
    std::vector<std::string> m_files;
};

TEST_F(SubLevelClassTest, DemoLevelLoadsItsSubLevelAndTwoInstancesWithTheirOwnIdsAndOverrides)
{
    ASSERT_TRUE(loadScene(kDemoLevel));
    auto* garden = named<SubLevelObject>("Garden");
    ASSERT_NE(garden, nullptr);
    EXPECT_TRUE(garden->isLoaded());
    EXPECT_NE(smgr()->getSceneNodeFromName("GardenBed", garden), nullptr);
    // The sub-level's own class instance came with it, nested.
    auto* gardenLamp = named<ClassObject>("GardenLamp");
    ASSERT_NE(gardenLamp, nullptr);
    EXPECT_EQ(gardenLamp->getParent(), garden);

    auto* north = named<ClassObject>("LampNorth");
    auto* south = named<ClassObject>("LampSouth");
    ASSERT_NE(north, nullptr);
    ASSERT_NE(south, nullptr);
    // One file, two id spaces: id 12 is each instance's own "Glow".
    SceneObject* northGlow = north->findChildById(12, 0);
    // The type filter 0 accepts any type here. Both instances come from one class file, so the
    // same id has to lead to two different objects, each directly under its own instance.
    SceneObject* southGlow = south->findChildById(12, 0);
    ASSERT_NE(northGlow, nullptr);
    ASSERT_NE(southGlow, nullptr);
    EXPECT_NE(northGlow, southGlow);
    EXPECT_EQ(northGlow->getParent(), north);
    EXPECT_EQ(southGlow->getParent(), south);

    // The data object with id 9100 carries the class's definition.
    auto* data = dynamic_cast<DataObject*>(north->getDataObject());
    ASSERT_NE(data, nullptr);
    // The attributes are read from the data object's own copy of the definition, not from the
    // shared one in the cache.
    EXPECT_EQ(std::string(data->getDefinitionCopy()->getAttributeAsString("ClassObjectTags").c_str()), "lamp");
    EXPECT_EQ(std::string(north->getDefinitionPath().c_str()), "Content/Definitions/DemoLamp.xml");

    // The two Glow pointers were fetched before these calls and are read after them, so
    // loadClass() on an instance that already has its contents must keep the same children and not
    // build new ones.
    north->loadClass();
    south->loadClass();
    auto* northBrightness = dynamic_cast<VariableObject*>(north->findChildById(11, SOT_VARIABLE));
    auto* southBrightness = dynamic_cast<VariableObject*>(south->findChildById(11, SOT_VARIABLE));
    ASSERT_NE(northBrightness, nullptr);
    ASSERT_NE(southBrightness, nullptr);
    // Variable 11 comes from the same class file in both instances. Ending at 3 and 0.5 shows that
    // an override reaches its own instance and does not leak into the other.
    EXPECT_FLOAT_EQ(northBrightness->getValue(), 3.f);
    EXPECT_FLOAT_EQ(southBrightness->getValue(), 0.5f);
    EXPECT_EQ(std::string(northGlow->getTags()), "glow, north");
    EXPECT_EQ(std::string(southGlow->getTags()), "glow, south");
}

// A round trip: dump and write the loaded level, clear the scene, load the written text and
// compare again. The dump catches objects that changed on the way; the second write catches text
// that would drift with each save.
TEST_F(SubLevelClassTest, DemoLevelWritesBackWhatItRead)
{
    ASSERT_TRUE(loadScene(kDemoLevel));
    const std::string first = test::dumpSceneTree(smgr());
    const std::string written = writeXmlScene(smgr(), root(), nullptr);
    // The enabled sub-level and instances write their attributes, not the contents of their files.
    EXPECT_EQ(written.find("GardenBed"), std::string::npos);
    EXPECT_EQ(written.find("LampData"), std::string::npos);
    // Without clearing first, the copy would be added beside the original objects and the dumps
    // could not match.
    root()->removeAll();
    const std::string copy = writeContentFile("DemoWrittenBack.irr", written);
    ASSERT_TRUE(loadScene(copy.c_str()));
    EXPECT_EQ(test::dumpSceneTree(smgr()), first);
    EXPECT_EQ(writeXmlScene(smgr(), root(), nullptr), written);
}

// A includes B and B includes A, so the refusal comes when B asks for A while A is still loading.
// The third file includes itself under a name in capitals, so the comparison must ignore case.
TEST_F(SubLevelClassTest, FilesThatIncludeThemselvesAreRefusedDirectlyAndThroughOthers)
{
    test::LogLines log(device());
    const std::string a = "CycleTestA.irr", b = "CycleTestB.irr", self = "CycleTestSelf.irr";
    writeContentFile(a, subLevelFile("Content/Levels/" + b));
    writeContentFile(b, subLevelFile("Content/Levels/" + a));
    writeContentFile(self, subLevelFile("Content/Levels/CYCLETESTSELF.irr")); // the name in another case
    for (const std::string& file : {a, self}) {
        log.clear();
        root()->removeAll();
        // A refused include does not fail the load around it: the outer scene still loads, with
        // that one sub-level left without its file.
        EXPECT_TRUE(loadScene(("Content/Levels/" + file).c_str()));
        int refusals = 0;
        for (const std::string& line : log.lines())
            refusals += line.find("ERROR: Recursive sublevel loading.") != std::string::npos;
        // Exactly one refusal: none would mean the cycle went unnoticed, and more would mean that
        // it was entered again before being stopped.
        EXPECT_EQ(refusals, 1) << file;
        // The list of files being loaded is shared by all sub-levels. An entry left behind would
        // make a later, harmless load of the same file look like a cycle.
        EXPECT_TRUE(SubLevelObject::loadingFiles().empty());
    }
}

TEST_F(SubLevelClassTest, SubLevelAndDefinitionPathsFollowTheContentPathRule)
{
    test::LogLines log(device());
    auto* subLevel = new SubLevelObject(root(), smgr(), 40);
    subLevel->drop();
    // Three ways out of the content folder: a leading parent step, an absolute path, and a path
    // that starts inside Content but climbs back out of it.
    for (const char* path : {"../outside.irr", "/etc/passwd", "Content/../../x.irr"}) {
        subLevel->setFileName(path);
        EXPECT_FALSE(subLevel->loadSubLevel()) << path;
        EXPECT_TRUE(subLevel->getChildren().empty());
    }
    auto* data = new DataObject(root(), smgr(), 41);
    data->drop();
    data->setDefinitionPath("Content/Definitions/DemoLamp.xml");
    ASSERT_TRUE(data->hasDefinition());
    // A refused or missing path keeps the copy it had.
    for (const char* path : {"../secret.xml", "Content/Definitions/NoSuchThing.xml"}) {
        // The first path breaks the rule and the second follows it but has no file. In both cases
        // the display name must still come from the definition loaded before.
        data->setDefinitionPath(path);
        EXPECT_EQ(std::string(data->getDefinitionCopy()->getAttributeAsString("DisplayName").c_str()), "Garden lamp");
    }
}

// Attribute names count rows from 1, the vectors from 0. Of four variable rows only 1 and 4 name
// an object: row 2 has id 0 and row 3 is absent. They move together to indexes 0 and 1, and one
// blank row follows, which makes 3. The single attribute row plus its blank makes 2.
TEST_F(SubLevelClassTest, OverrideRowsCompactOnReadAndWriteOnlyWhatNamesSomething)
{
    auto* cls = new ClassObject(root(), smgr(), 50);
    cls->drop();
    AttributeSet* in = createAttributeSet();
    in->addInt("VariableOverrideCount", 4);
    in->addString("VariableOverrideID1", "11");
    in->addString("VariableOverrideValue1", "2");
    in->addString("VariableOverrideID2", "0");
    in->addString("VariableOverrideID4", "12");
    in->addString("VariableOverrideValue4", "7");
    in->addInt("AttributeOverrideCount", 5);
    in->addString("AttributeOverrideID1", "12");
    in->addString("AttributeOverrideName1", "Tags");
    in->addString("AttributeOverrideValue1", "x");
    cls->deserializeAttributes(in);
    in->drop();
    ASSERT_EQ(cls->getVariableOverrideCount(), 3);
    ASSERT_EQ(cls->getVariableOverrides().size(), 3u);
    EXPECT_EQ(std::string(cls->getVariableOverrides()[1].reference.getText()), "12");
    EXPECT_TRUE(cls->getVariableOverrides()[2].value.empty());
    EXPECT_EQ(cls->getAttributeOverrideCount(), 2);

    AttributeSet* out = createAttributeSet();
    cls->serializeAttributes(out);
    // The count written includes the blank row, but the row itself gets no attributes. Old row 4
    // is now written as row 2, so ID2 exists and ID3 does not.
    EXPECT_EQ(out->getAttributeAsInt("VariableOverrideCount"), 3);
    EXPECT_TRUE(out->existsAttribute("VariableOverrideID2"));
    EXPECT_FALSE(out->existsAttribute("VariableOverrideID3"));
    EXPECT_FALSE(out->existsAttribute("VariableOverrideValue3"));
    EXPECT_TRUE(out->existsAttribute("AttributeOverrideValue1"));
    EXPECT_FALSE(out->existsAttribute("AttributeOverrideID2"));
    EXPECT_FALSE(out->existsAttribute("ClassTempJointCount"));
    EXPECT_FALSE(out->existsAttribute("AllowOutliers"));
    out->drop();
}

// One text fills every form of the value at once. For "-3.5x" the number is read up to the letter,
// the integer drops the fraction to -3, and the flag stays false although the number is not zero.
// "TRUE" sets the flag while both numbers stay 0.
TEST_F(SubLevelClassTest, OverrideTextsParseIntoEveryKind)
{
    struct Case
    {
        const wchar_t* text;
        s32 integer;
        f32 number;
        bool flag;
    };
    for (const Case& c : {Case{L"TRUE", 0, 0.f, true}, Case{L"2", 2, 2.f, true}, Case{L"0", 0, 0.f, false},
                          Case{L"-3.5x", -3, -3.5f, false}, Case{L"", 0, 0.f, false}}) {
        AttributeValue value;
        value.setFromText(c.text);
        EXPECT_EQ(value.integer, c.integer);
        EXPECT_FLOAT_EQ(value.number, c.number);
        EXPECT_EQ(value.flag, c.flag);
        // The text is kept exactly as given, including the part that the numeric forms ignore.
        EXPECT_EQ(value.wideText, core::stringw(c.text));
    }
}

TEST_F(SubLevelClassTest, NestedPathsAndOutwardSearchResolveThroughTheRightIdSpaces)
{
    ASSERT_TRUE(loadScene(kDemoLevel));
    auto* garden = named<SubLevelObject>("Garden");
    ASSERT_NE(garden, nullptr);
    auto* lamp = named<ClassObject>("GardenLamp");
    ASSERT_NE(lamp, nullptr);
    // Id 12 is the lamp's own; id 7 lives only in the level and is reached outward.
    ObjectReference own("12");
    // The instance's own id space is asked first, so the search ends at the lamp's object 12
    // without going outward.
    EXPECT_EQ(lamp->findObject(own, 0), lamp->findChildById(12, 0));
    ObjectRegistry level;
    level.rebuildIds(nullptr, root());
    // The hook hands out a pointer to a local registry, so it has to be cleared before this test
    // returns.
    sceneServices().getLevelRegistry = [&level] { return &level; };
    ObjectReference outer("7");
    SceneObject* gate = lamp->findObject(outer, 0);
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(std::string(gate->getName()), "GateLeft");
    // The same reference that was found outward gives null here, as this search stays inside the
    // instance.
    EXPECT_EQ(lamp->findObjectInClass(outer), nullptr);
    // A two-part path: instance 21, then its object 12, whatever type filter is asked.
    ObjectReference path("21.12");
    SceneObject* viaPath = lamp->findObject(path, SOT_VARIABLE);
    ASSERT_NE(viaPath, nullptr);
    EXPECT_EQ(viaPath, named<ClassObject>("LampNorth")->findChildById(12, 0));
    sceneServices().getLevelRegistry = nullptr; // the registry goes with this test
}

// Stands in for a real class system and records what it is told. The release count lives in the
// test, not in the system, because it has to be read after the system has been destroyed.
struct CountingSystem : ClassSystem
{
    CountingSystem(ClassObject* owner, int& released) : ClassSystem(owner), released(released) {}
    ~CountingSystem() override { ++released; }
    void update(u32) override { ++updates; }
    void postUpdate(u32) override { ++postUpdates; }
    void onInventoryChanged(const c8*, s32, s32 count) override { lastCount = count; }
    // A reference to a local of the test, written by the destructor: the system must be destroyed
    // before that local goes out of scope.
    int& released;
    // Starts at a value that no test expects, so a notification that does not arrive shows up as a
    // wrong count.
    s32 lastCount = 99;
    int updates = 0;
    int postUpdates = 0;
};

// The view's drawing animates the scene a second time each frame: a class's system steps only
// in the game's own animation, and does not start in the drawing's.
TEST_F(SubLevelClassTest, ASystemStepsOncePerGameFrameNotAgainWhenTheViewIsDrawn)
{
    int released = 0;
    CountingSystem* made = nullptr;
    // The cast holds because the owner passed in is the class object that starts the system.
    // Keeping the pointer lets the test see whether and when one was made.
    sceneServices().createClassSystem = [&](const c8*, SceneObject* owner, bool) -> ClassSystem* {
        made = new CountingSystem(static_cast<ClassObject*>(owner), released);
        return made;
    };
    ASSERT_TRUE(loadScene(kDemoLevel));
    auto* cls = named<ClassObject>("LampNorth");
    ASSERT_NE(cls, nullptr);
    cls->setFileName("Content/Classes/TimeManager.irr");
    runState().runtimeActive = true;
    runState().renderOnlyPass = true;
    // The flag that marks a drawing pass is set before the first animation, so a start in the
    // wrong pass would leave made non-null.
    cls->OnAnimate(10);
    EXPECT_EQ(made, nullptr) << "no system starts while a view is drawn";
    runState().renderOnlyPass = false;
    cls->OnAnimate(20);
    ASSERT_NE(made, nullptr);
    runState().renderOnlyPass = true;
    // Repeats time 20 as a drawing pass. Both counters must stay at 1 from the game pass before
    // it, and the game pass at time 30 brings updates to 2.
    cls->OnAnimate(20);
    runState().renderOnlyPass = false;
    EXPECT_EQ(made->updates, 1);
    EXPECT_EQ(made->postUpdates, 1);
    cls->OnAnimate(30);
    EXPECT_EQ(made->updates, 2);
    // The system counts its release into this test's local: it goes before the local does.
    root()->removeAll();
    EXPECT_EQ(released, 1);
}

// A file name can match more than one system, and an instance keeps one. The inventory part checks
// what the system is told against what is stored, which differ once a count would fall below zero.
TEST_F(SubLevelClassTest, StartingSystemsReleasesReplacedOnesAndTheInventoryNeverGoesNegative)
{
    int released = 0;
    CountingSystem* last = nullptr;
    sceneServices().createClassSystem = [&](const c8*, SceneObject* owner, bool) -> ClassSystem* {
        last = new CountingSystem(static_cast<ClassObject*>(owner), released);
        return last;
    };
    runState().runtimeActive = true;
    auto* cls = new ClassObject(root(), smgr(), 60);
    cls->drop();
    cls->setFileName("Content/Classes/TimeManagerPlayer.irr");
    cls->startSystems();
    // "TimeManager" then "Player": the first system is released, the last one kept.
    EXPECT_EQ(released, 1);
    // The hook remembers the latest system it made, so equality means the second one was kept and
    // the first was the one released.
    EXPECT_EQ(cls->getClassSystem(), last);
    EXPECT_EQ(ClassObject::findClassObjectByName("Content/Classes/TimeManagerPlayer.irr"), cls);
    // This lookup respects case, unlike the check for files that include themselves.
    EXPECT_EQ(ClassObject::findClassObjectByName("content/classes/timemanagerplayer.irr"), nullptr);

    cls->setTempInventoryCount("Content/Definitions/Items/Acorn.xml", 1);
    cls->addToTempInventory("Content/Definitions/Items/Acorn.xml", -3);
    // Starting from 1, a change of -3 is reported to the system as -2, while the stored count
    // stops at 0.
    EXPECT_EQ(last->lastCount, -2);
    EXPECT_EQ(cls->getTempInventoryCount("Content/Definitions/Items/Acorn.xml"), 0);
    cls->addToTempInventory("Items\\Pebble", 2);
    // The listing shows the bare item name, without folder or extension, and accepts a backslash
    // as separator. Acorn stays listed at 0, so an entry is not dropped when its count runs out.
    EXPECT_EQ(std::string(cls->getTempInventoryText().c_str()), "Acorn 0; Pebble 2; ");
    // A nested instance keeps no held objects of its own.
    auto* nested = new ClassObject(cls, smgr(), 61);
    nested->drop();
    // Making the variable is requested, yet an instance whose parent is another instance gets
    // none; the outer one, asked the same way, does.
    nested->findHeldVariables(true);
    EXPECT_EQ(nested->getHeldByClassVariable(), nullptr);
    cls->findHeldVariables(true);
    ASSERT_NE(cls->getHeldByClassVariable(), nullptr);
    EXPECT_EQ(std::string(cls->getHeldByClassVariable()->getTags()), "HeldByClass");
    runState().runtimeActive = false;
    root()->removeAll();
    // One release came from the replaced system and one from the kept system. The tree is cleared
    // inside the test because the destructor writes to a local.
    EXPECT_EQ(released, 2) << "the kept system goes with its instance, before the count it writes to";
}

TEST_F(SubLevelClassTest, CachedDataObjectClearsWhenItGoes)
{
    ASSERT_TRUE(loadScene(kDemoLevel));
    auto* north = named<ClassObject>("LampNorth");
    ASSERT_NE(north, nullptr);
    // This first call gives the instance the chance to remember the object, which is then removed
    // behind its back. The later call must answer null and not the remembered pointer.
    SceneObject* data = north->getDataObject();
    ASSERT_NE(data, nullptr);
    data->remove();
    runState().runtimeActive = true;
    EXPECT_EQ(north->getDataObject(), nullptr);
    runState().runtimeActive = false;
}

} // namespace

namespace {

TEST_F(SubLevelClassTest, ObjectsInsideAnInstanceReachItsDefinitionVariablesAndEnclosingTypes)
{
    ASSERT_TRUE(loadScene(kDemoLevel));
    auto* north = named<ClassObject>("LampNorth");
    ASSERT_NE(north, nullptr);
    SceneObject* glow = north->findChildById(12, 0);
    ASSERT_NE(glow, nullptr);
    // Glow is an ordinary object inside the instance, so everything it knows about the definition
    // is reached through the enclosing class object.
    EXPECT_EQ(glow->getEnclosingClassObject(), north);
    EXPECT_EQ(named<ClassObject>("GardenLamp")->getEnclosingSubLevelObject(), named<SubLevelObject>("Garden"));
    ASSERT_NE(glow->getDefinitionAttributes(), nullptr);
    // This is the value in the definition itself, 1, and not the variable 11 that LampNorth
    // overrides to 3.
    EXPECT_FLOAT_EQ(glow->getDefinitionAttributes()->getAttributeAsFloat("Brightness"), 1.f);
    ASSERT_NE(glow->getDefinition(), nullptr);
    std::vector<std::string> sensed;
    // Each path is copied into a string at once, so the check does not depend on how long the
    // pointer passed in stays valid.
    sceneServices().markSensed = [&](const c8* path) { sensed.emplace_back(path); };
    glow->markDefinitionSensed();
    EXPECT_EQ(sensed, std::vector<std::string>{"Content/Definitions/DemoLamp.xml"});
    // Outside any instance there is nothing to sense.
    named<SceneObject>("Gate")->markDefinitionSensed();
    EXPECT_EQ(sensed.size(), 1u);

    // Variables are looked up by name only while running.
    EXPECT_FALSE(hasVariable(north, "Brightness"));
    runState().runtimeActive = true;
    EXPECT_TRUE(hasVariable(north, "Brightness"));
    EXPECT_FALSE(hasVariable(north, "Darkness"));
    EXPECT_FALSE(hasVariable(nullptr, "Brightness"));
    runState().runtimeActive = false;
}

TEST_F(SubLevelClassTest, SubLevelChildrenCountAsDebugObjectsWhileALevelIsWritten)
{
    ASSERT_TRUE(loadScene(kDemoLevel));
    core::array<scene::ISceneNode*> subLevels;
    subLevels.push_back(named<SubLevelObject>("Garden"));
    subLevels.push_back(named<ClassObject>("LampNorth"));
    subLevels.push_back(named<ClassObject>("LampSouth"));
    // Marks what lies under each listed sub-level or instance, with one left out. Glow is checked
    // in both lamps because its id is the same and only the exception tells them apart.
    setSubLevelChildrenDebug(subLevels, true, named<ClassObject>("LampSouth"));
    EXPECT_TRUE(smgr()->getSceneNodeFromName("GardenBed")->isDebugObject());
    EXPECT_TRUE(named<ClassObject>("LampNorth")->findChildById(12, 0)->isDebugObject());
    EXPECT_FALSE(named<ClassObject>("LampSouth")->findChildById(12, 0)->isDebugObject()) << "the excepted one";
    // Clearing passes no exception, so the mark is taken off under every entry of the list.
    setSubLevelChildrenDebug(subLevels, false, nullptr);
    EXPECT_FALSE(smgr()->getSceneNodeFromName("GardenBed")->isDebugObject());
}

} // namespace

namespace {

TEST_F(SubLevelClassTest, DemoMeshesComeFromTheirCachesWithTheirTextures)
{
    ASSERT_TRUE(loadScene(kDemoLevel));
    for (const char* name : {"Crate", "Plant"}) {
        SCOPED_TRACE(name);
        auto* node = dynamic_cast<scene::IMeshSceneNode*>(smgr()->getSceneNodeFromName(name));
        ASSERT_NE(node, nullptr);
        ASSERT_NE(node->getMesh(), nullptr);
        ASSERT_GT(node->getMesh()->getMeshBufferCount(), 0u);
        const std::string cache = std::string("Content/Models/Demo/") + name + ".objcache";
        // The path under which the mesh is registered tells where it was read from, so a mesh
        // loaded from the plain source beside the cache would not pass.
        EXPECT_EQ(std::string(smgr()->getMeshCache()->getMeshName(node->getMesh()).getPath().c_str()), cache);
        video::ITexture* texture = node->getMesh()->getMeshBuffer(0)->getMaterial().getTexture(0);
        ASSERT_NE(texture, nullptr);
        EXPECT_NE(std::string(texture->getName().getPath().c_str()).find(".dds"), std::string::npos);
    }
}

} // namespace

namespace {

TEST_F(SubLevelClassTest, SubLevelAttributesLoadOnAChangedNameRevertAndWriteIsEnabledOnlyWhenFalse)
{
    // The result is not needed. The call makes sure that a scene loader is there before the
    // sub-level reads its file, as this test does not go through loadScene().
    getSceneLoader();
    auto* subLevel = new SubLevelObject(root(), smgr(), 70);
    subLevel->drop();
    // Hands over just the attributes named, all as text, so the object has to convert "true"
    // itself and leave what is not given as it was.
    auto read = [&](std::initializer_list<std::pair<const c8*, const c8*>> texts) {
        AttributeSet* in = createAttributeSet();
        for (const auto& [name, value] : texts)
            in->addString(name, value);
        subLevel->deserializeAttributes(in);
        in->drop();
    };
    read({{"SubLevelFileName", "Content/Levels/DemoGarden.irr"}});
    // The name changed from empty to a file, which triggers the load and brings in two children.
    ASSERT_EQ(subLevel->getChildren().size(), 2u);
    scene::ISceneNode* bed = smgr()->getSceneNodeFromName("GardenBed", subLevel);
    // The new name serves as a marker: it survives as long as the children are kept and disappears
    // when the file is read again.
    bed->setName("Edited");
    read({{"SubLevelFileName", "Content/Levels/DemoGarden.irr"}});
    EXPECT_EQ(smgr()->getSceneNodeFromName("Edited", subLevel), bed) << "the same name loads nothing";
    read({{"SubLevelFileName", "Content/Levels/DemoGarden.irr"}, {"Revert", "true"}});
    smgr()->getRootSceneNode()->OnAnimate(0); // the deletion queue runs with the next frame
    EXPECT_EQ(smgr()->getSceneNodeFromName("Edited", subLevel), nullptr) << "revert reloads the file";
    EXPECT_NE(smgr()->getSceneNodeFromName("GardenBed", subLevel), nullptr);

    AttributeSet* out = createAttributeSet();
    subLevel->serializeAttributes(out);
    EXPECT_FALSE(out->existsAttribute("IsEnabled")) << "true is the default";
    subLevel->setIsEnabled(false);
    // The set is reused, so it is emptied first; otherwise it could hold attributes from the write
    // before.
    out->clear();
    subLevel->serializeAttributes(out);
    ASSERT_TRUE(out->existsAttribute("IsEnabled"));
    EXPECT_FALSE(out->getAttributeAsBool("IsEnabled"));
    out->drop();
}

TEST_F(SubLevelClassTest, AFalseLoadConditionAtRunTimeLoadsPlaceholdersAndHidesTheSubLevel)
{
    // Stands in for the expression evaluator: "always" is true and any other text is false, so
    // "never" fails the load condition.
    sceneServices().isExpressionTrue = [](const c8* text, SceneObject*) { return std::string(text) == "always"; };
    // Set before the scene is loaded, as the load condition is checked during loading and counts
    // at run time.
    runState().runtimeActive = true;
    // Both sub-levels include the same file and differ in name and condition. The refused one
    // comes first, so the second also shows that loading as placeholders ends with the sub-level
    // that asked for it.
    const std::string path = writeContentFile(
        "ConditionTest.irr", "<?xml version=\"1.0\"?>\n<irr_scene>\n<node type=\"SubLevelObject\"><attributes>"
                             "<string name=\"Name\" value=\"Off\" /><expression name=\"LoadExpression\" "
                             "value=\"never\" /><path name=\"SubLevelFileName\" "
                             "value=\"Content/Levels/DemoGarden.irr\" /></attributes></node>\n"
                             "<node type=\"SubLevelObject\"><attributes>"
                             "<string name=\"Name\" value=\"On\" /><expression name=\"LoadExpression\" "
                             "value=\"always\" /><path name=\"SubLevelFileName\" "
                             "value=\"Content/Levels/DemoGarden.irr\" /></attributes></node>\n</irr_scene>\n");
    ASSERT_TRUE(loadScene(path.c_str()));
    auto* off = named<SubLevelObject>("Off");
    auto* on = named<SubLevelObject>("On");
    ASSERT_NE(off, nullptr);
    ASSERT_NE(on, nullptr);
    EXPECT_EQ(off->getEditorState(), 5);
    EXPECT_FALSE(off->getVisibleFlag());
    // The plain object stays what it is; the class instance is made all the same.
    scene::ISceneNode* bed = smgr()->getSceneNodeFromName("GardenBed", off);
    ASSERT_NE(bed, nullptr);
    EXPECT_EQ(bed->getType(), scene::ESNT_EMPTY);
    scene::ISceneNode* offLamp = smgr()->getSceneNodeFromName("GardenLamp", off);
    ASSERT_NE(offLamp, nullptr);
    EXPECT_NE(dynamic_cast<ClassObject*>(offLamp), nullptr);
    EXPECT_EQ(dynamic_cast<VariableObject*>(smgr()->getSceneNodeFromName("Brightness", offLamp)), nullptr)
        << "inside a placeholder sub-level even the class's variable is a plain object";
    // The other sub-level, after the first finished, loads its objects as they are.
    auto* onLamp = smgr()->getSceneNodeFromName("GardenLamp", on);
    ASSERT_NE(onLamp, nullptr);
    EXPECT_NE(dynamic_cast<VariableObject*>(smgr()->getSceneNodeFromName("Brightness", onLamp)), nullptr);
    EXPECT_TRUE(on->getVisibleFlag());
    runState().runtimeActive = false;
}

} // namespace

namespace {

// A clone must read the class file for its contents and copy only the instance's own settings. If
// children were copied as well, there would be more than the three that the file gives.
TEST_F(SubLevelClassTest, AClonedInstanceLoadsItsOwnContentsAndKeepsItsOverrides)
{
    ASSERT_TRUE(loadScene(kDemoLevel));
    auto* north = named<ClassObject>("LampNorth");
    ASSERT_NE(north, nullptr);
    auto* copy = dynamic_cast<ClassObject*>(north->clone(root(), smgr()));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getChildren().size(), 3u) << "the contents come from the class file again";
    ASSERT_NE(copy->findChildById(12, 0), nullptr);
    // The clone has an id space of its own: id 12 finds an object in each, and not the same one.
    EXPECT_NE(copy->findChildById(12, 0), north->findChildById(12, 0));
    ASSERT_EQ(copy->getVariableOverrides().size(), north->getVariableOverrides().size());
    EXPECT_EQ(copy->getVariableOverrides()[0].value, core::stringw(L"3"));
    // Overrides copied as text take effect on the clone's own variable, so 11 reads 3 here just as
    // it does in the original.
    copy->loadClass();
    auto* brightness = dynamic_cast<VariableObject*>(copy->findChildById(11, SOT_VARIABLE));
    ASSERT_NE(brightness, nullptr);
    EXPECT_FLOAT_EQ(brightness->getValue(), 3.f);
}

} // namespace

namespace {

TEST_F(SubLevelClassTest, ApplyToClassSaysNothingWasWrittenAndReloadsTheOtherInstances)
{
    ASSERT_TRUE(loadScene(kDemoLevel));
    test::LogLines log(device());
    auto* north = named<ClassObject>("LampNorth");
    auto* south = named<ClassObject>("LampSouth");
    SceneObject* southGlow = south->findChildById(12, 0);
    // Marks the child of the other instance. Once LampSouth reads its class file again, no node of
    // that name can be left.
    southGlow->setName("EditedGlow");
    AttributeSet* in = createAttributeSet();
    in->addBool("ApplyToClass", true);
    north->deserializeAttributes(in);
    in->drop();
    // Runs one frame, so that the replaced children waiting for deletion are gone before the
    // search by name.
    smgr()->getRootSceneNode()->OnAnimate(0);
    EXPECT_EQ(smgr()->getSceneNodeFromName("EditedGlow"), nullptr) << "the other instance reloaded its file";
    bool warned = false, claimedSaved = false;
    // The log has to say that the class file was not written, and no line may claim that it was
    // saved.
    for (const std::string& line : log.lines()) {
        warned = warned || line.find("were not written to \"Content/Classes/DemoLamp.irr\"") != std::string::npos;
        claimedSaved = claimedSaved || line.find("saved to") != std::string::npos;
    }
    EXPECT_TRUE(warned);
    EXPECT_FALSE(claimedSaved);

    // Applied inside a sub-level, the sub-level no longer matches its own file.
    auto* garden = named<SubLevelObject>("Garden");
    ASSERT_TRUE(garden->isEnabled());
    in = createAttributeSet();
    in->addBool("ApplyToClass", true);
    named<ClassObject>("GardenLamp")->deserializeAttributes(in);
    in->drop();
    // Applying to the class turns off the enclosing sub-level as well, so a later save writes its
    // contents instead of a plain reference to its file.
    EXPECT_FALSE(garden->isEnabled());
}

} // namespace

namespace {

// Has the type of a physics object but no body behind it. Contact changes are seen through the
// services hook instead.
struct FakePhysics : SceneObject
{
    FakePhysics(scene::ISceneNode* parent, scene::ISceneManager* manager, s32 id)
        : SceneObject(parent, manager, id, SOT_PHYSICS)
    {}
    scene::ESCENE_NODE_TYPE getType() const override { return static_cast<scene::ESCENE_NODE_TYPE>(SOT_PHYSICS); }
};

TEST_F(SubLevelClassTest, HidingASubLevelKeepsItsOutliersInPlayAndTurnsOffTheOthersContacts)
{
    auto* subLevel = new SubLevelObject(root(), smgr(), 80);
    subLevel->drop();
    // With no frames to settle, hiding is expected to take effect within the call; the test runs
    // no frames of its own.
    subLevel->setSettleFrames(0);
    auto* wall = new FakePhysics(subLevel, smgr(), 81);
    wall->drop();
    auto* crate = new FakePhysics(subLevel, smgr(), 82);
    crate->drop();
    std::map<s32, bool> contacts;
    // Picks the wall as the one outlier whatever box it is given. The other hook keeps the last
    // contact state by object id.
    sceneServices().isSubLevelOutlier = [&](SceneObject* object, const core::aabbox3df&) { return object == wall; };
    sceneServices().setPhysicsContacts = [&](SceneObject* object, bool on) { contacts[object->getID()] = on; };
    subLevel->setVisible(false);
    EXPECT_EQ(subLevel->getOutliers(), std::vector<SceneObject*>{wall});
    // Reading an absent id from the map gives false, so the true entry proves that contacts were
    // set for the wall and not merely left alone.
    EXPECT_TRUE(contacts[81]);
    EXPECT_FALSE(contacts[82]);
    EXPECT_FALSE(subLevel->getVisibleFlag());
    subLevel->setVisible(true);
    EXPECT_TRUE(contacts[82]);
    // An outlier that goes leaves the list without a dangling entry.
    wall->remove();
    EXPECT_TRUE(subLevel->getOutliers().empty());

    subLevel->setAllowOutliers(false);
    subLevel->setVisible(false);
    EXPECT_TRUE(subLevel->getOutliers().empty());
}

} // namespace

namespace {

TEST_F(SubLevelClassTest, WithSeveralPlayersSharingTheScreenSubLevelsStayShownAndInContact)
{
    auto* subLevel = new SubLevelObject(root(), smgr(), 80);
    subLevel->drop();
    subLevel->setSettleFrames(0);
    auto* crate = new FakePhysics(subLevel, smgr(), 82);
    crate->drop();
    std::map<s32, bool> contacts;
    sceneServices().setPhysicsContacts = [&](SceneObject* object, bool on) { contacts[object->getID()] = on; };
    // Player slots only count here; nothing looks into them.
    char slots[2] = {};
    auto* first = reinterpret_cast<PlayerObject*>(&slots[0]);
    auto* second = reinterpret_cast<PlayerObject*>(&slots[1]);
    runState().setPlayer(first, 0);

    // The sub-level stays shown when both conditions hold: the shared-screen switch is on and two
    // players are present. The first two cases each leave one of them out.
    struct Case
    {
        bool multiDad;
        s32 players;
        bool shown;
    } cases[] = {{false, 2, false}, {true, 1, false}, {true, 2, true}};
    for (const Case& c : cases) {
        multiDadEnabled = c.multiDad;
        if (c.players == 2)
            runState().setPlayer(second, 1);
        // Shows it first so that each case hides from the same starting point, whatever the case
        // before it left.
        subLevel->setVisible(true);
        subLevel->setVisible(false);
        EXPECT_EQ(subLevel->getVisibleFlag(), c.shown) << c.multiDad << c.players;
        EXPECT_EQ(contacts[82], c.shown) << c.multiDad << c.players;
        // Reading its attributes (a checkpoint's hidden state) shows it too.
        AttributeSet* in = createAttributeSet();
        in->addBool("Visible", false);
        subLevel->deserializeAttributes(in);
        in->drop();
        EXPECT_EQ(subLevel->getVisibleFlag(), c.shown) << c.multiDad << c.players;
        // Returns to one player for the next case. The second case and the part after the loop
        // both count on the second player being gone after slot 0 is cleared.
        runState().setPlayer(nullptr, 0);
        runState().setPlayer(first, 0);
    }
    // Hidden before the second player came, it is shown with its contacts on again.
    multiDadEnabled = true;
    subLevel->setVisible(false);
    EXPECT_FALSE(contacts[82]);
    runState().setPlayer(second, 1);
    // Asks for the state it already has. The call must still look at the player count again,
    // because returning early on an unchanged value would leave the sub-level hidden and its
    // contacts off.
    subLevel->setVisible(false);
    EXPECT_TRUE(subLevel->getVisibleFlag());
    EXPECT_TRUE(contacts[82]);
    runState().setPlayer(nullptr, 0);
    // The fixture does not reset this switch, so the test has to turn it off for those that
    // follow.
    multiDadEnabled = false;
}

TEST_F(SubLevelClassTest, HoldingAnObjectOfAnotherInstanceLinksBothWaysAndClearingEitherSideClearsTheOther)
{
    const std::string holder =
        writeContentFile("HolderClassTest.irr",
                         "<?xml version=\"1.0\"?>\n<irr_scene>\n<node type=\"VariableObject\"><attributes>"
                         "<string name=\"Name\" value=\"HeldObject\" /><int name=\"Id\" value=\"3\" />"
                         "<enum name=\"VariableType\" value=\"Object ID\" /></attributes></node>\n</irr_scene>\n");
    getSceneLoader();
    runState().runtimeActive = true;
    test::FrameClock clock;
    auto* h = new ClassObject(root(), smgr(), 90);
    h->drop();
    h->setFileName(holder.c_str());
    h->loadClass();
    auto* t = new ClassObject(root(), smgr(), 91);
    t->drop();
    t->setFileName("Content/Classes/DemoLamp.irr");
    t->loadClass();
    ObjectRegistry level;
    // Built after both instances have loaded, so that the registry covers the objects whose ids
    // the links are resolved through.
    level.rebuildIds(nullptr, root());
    sceneServices().getLevelRegistry = [&level] { return &level; };
    // One game frame of 0.02 seconds. The links are brought up to date during animation, so each
    // change below needs a frame or two before it can be seen.
    auto frame = [&] {
        clock.setFrameDelta(0.02f);
        root()->OnAnimate(0);
    };
    frame();
    ASSERT_TRUE(h->areSystemsStarted());
    ASSERT_NE(h->getHeldObjectVariable(), nullptr);
    ASSERT_NE(t->getHeldByClassVariable(), nullptr) << "made for the outermost instance";
    EXPECT_TRUE(t->getHeldByClassVariable()->isDebugObject());

    // The held object is Glow inside the lamp, yet the link is made to the lamp instance that
    // encloses it. The holder knows after one frame; the held side is checked after a second.
    h->getHeldObjectVariable()->setObjectValue(t->findChildById(12, 0));
    frame();
    EXPECT_EQ(h->getHeldObjectClass(), t);
    frame();
    EXPECT_EQ(t->getHoldingClass(), h);

    // A text of 0 means no object. After two frames the back link is gone and the holder's own
    // variable has been cleared too, although the test did not touch it.
    t->getHeldByClassVariable()->setValueText("0");
    frame();
    frame();
    EXPECT_EQ(t->getHoldingClass(), nullptr);
    EXPECT_FALSE(h->getHeldObjectVariable()->isTrue()) << "clearing the held side clears the holder";
    runState().runtimeActive = false;
    sceneServices().getLevelRegistry = nullptr; // the registry goes with this test
}

} // namespace
