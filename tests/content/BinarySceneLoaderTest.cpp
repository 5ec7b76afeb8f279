/*
 * Exercises the binary level format in both directions: scenes are written to bytes and read back,
 * and damaged or oversized input must be refused with nothing added to the scene. Typically a test
 * builds a small scene or loads the demo level, serializes it, empties the scene and hands the
 * bytes, whole or altered, to the reader. Emptying has to come before reading, because the checks
 * look nodes up by name or count everything below the root. Other tests cover attribute blocks
 * alone, the size reported by a save, and the order of the checkpoint hooks.
 */
#include "LevelSceneSupport.h"

#include "common/NullDeviceTest.h"
#include "content/scene/BinaryLevelFormat.h"
#include "content/scene/BinarySceneLoader.h"
#include "content/scene/LevelNodeStep.h"
#include "content/scene/LevelSerializer.h"
#include "content/scene/SceneFileLoader.h"
#include "core/DeviceAccess.h"
#include "core/attributes/AttributeSet.h"
#include "core/util/ByteReader.h"
#include "core/util/ByteWriter.h"
#include "scene/SceneObject.h"
#include "scene/SceneServices.h"

#include <IAttributes.h>
#include <IMeshSceneNode.h>
#include <ISceneNodeAnimator.h>
#include <IVideoDriver.h>
#include <IFileSystem.h>
#include <IReadFile.h>
#include <ISceneManager.h>
#include <ISceneNode.h>
#include <IrrlichtDevice.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>

using namespace irr;

namespace {

class BinarySceneLoaderTest : public test::LevelSceneTest
{
protected:
    // Feeds bytes in memory straight to the binary reader; the file name is put in the options,
    // but no such file is written. With a null rootNode the loaded nodes appear under the scene's
    // own root, which is where the tests count them. With a node given, they become that node's
    // children instead.
    bool readBytes(const std::string& bytes, scene::ISceneNode* rootNode = nullptr)
    {
        LevelNodeOptions options;
        options.fileName = "test.irrblvl";
        options.levelLoader = false;
        LevelNodeStep step(smgr(), rootNode, nullptr, options);
        return binlevel::readLevel(bytes.data(), bytes.size(), step);
    }

    // Loads the XML demo level, serializes it and then empties the scene, so a caller starts with
    // no nodes below the root. The load is checked with EXPECT because the ASSERT macros need a
    // function that returns void; after a failed load the method therefore still returns bytes,
    // and callers must not take them for a full level.
    std::string demoBytes()
    {
        SceneFileLoader loader(smgr());
        EXPECT_TRUE(loader.loadScene("Content/Levels/Demo.irr", nullptr, nullptr));
        LevelSerializer serializer(smgr());
        std::string bytes = serializer.sceneBytes(nullptr, true);
        root()->removeAll();
        return bytes;
    }
};

TEST_F(BinarySceneLoaderTest, EmptyTextsAndNamesHaveTheirMinimalForms)
{
    AttributeSet* set = createAttributeSet();
    set->addString("", "");
    ByteWriter out;
    binlevel::writeAttributeBlock(out, *set);
    set->drop();
    // The explicit length keeps the zero bytes; built from the literal alone, the string would end
    // at the first of them. The 19 bytes are the attribute count 1 (4 bytes), the name length 1
    // (4), the name's zero (1), the kind 2 (4), the text length 2 (4) and one 16-bit zero (2).
    // Both lengths are in bytes and include the terminator, so an empty name has length 1 and an
    // empty text length 2.
    const std::string expected("\x01\0\0\0"
                               "\x01\0\0\0"
                               "\0"
                               "\x02\0\0\0"
                               "\x02\0\0\0"
                               "\0\0",
                               19);
    EXPECT_EQ(out.bytes(), expected);
}

TEST_F(BinarySceneLoaderTest, KindsWithoutAFixedSizeComeBackAsTheirText)
{
    AttributeSet* set = createAttributeSet();
    set->addRect("Area", core::recti(1, 2, 3, 4));
    set->addMatrix("M", core::matrix4());
    set->addPath("File", "Content/Levels/Höhle.irr");
    // This character takes four bytes in UTF-8 and two units in UTF-16, so a conversion that
    // handles only single 16-bit units would change the text.
    set->addString("Wide", "\xF0\x9F\x8C\xB2 tree");
    set->addVector3d("V", core::vector3df(1.5f, -2, 3));
    set->addEnum("Mode", "run", nullptr);
    set->addBool("B", true);
    ByteWriter out;
    binlevel::writeAttributeBlock(out, *set);

    AttributeSet* back = createAttributeSet();
    ByteReader in(out.bytes().data(), out.bytes().size());
    ASSERT_TRUE(binlevel::readAttributeBlock(in, back));
    // The reader must consume the block exactly, since in a level more data follows it and would
    // otherwise be read from the wrong place.
    EXPECT_EQ(in.remaining(), 0u);
    ASSERT_EQ(back->getAttributeCount(), set->getAttributeCount());
    for (s32 i = 0; i < static_cast<s32>(set->getAttributeCount()); ++i) {
        EXPECT_STREQ(back->getAttributeName(i), set->getAttributeName(i));
        EXPECT_EQ(back->getAttributeAsStringW(i), set->getAttributeAsStringW(i)) << set->getAttributeName(i);
    }
    // The rectangle returns as a plain string with the same text, while the vector and the enum
    // keep their own types.
    EXPECT_EQ(back->getAttributeType("Area"), io::EAT_STRING);
    EXPECT_EQ(back->getAttributeType("V"), io::EAT_VECTOR3D);
    EXPECT_EQ(back->getAttributeType("Mode"), io::EAT_ENUM);
    set->drop();
    back->drop();
}

TEST_F(BinarySceneLoaderTest, UnknownCodeBecomesAnEmptyNodeAndDebugChildrenStayOut)
{
    scene::ISceneNode* parent = smgr()->addSceneNode("SceneObject", root());
    parent->setName("Parent");
    smgr()->addSceneNode("SceneObject", parent)->setName("Kept");
    scene::ISceneNode* debug = smgr()->addSceneNode("SceneObject", parent);
    debug->setName("Helper");
    debug->setIsDebugObject(true);
    LevelSerializer serializer(smgr());
    std::string bytes = serializer.sceneBytes(nullptr, true);
    // The first child record starts right after the root's record head; mark it "unknown".
    const u32 emptyCode = MAKE_IRR_ID('e', 'm', 't', 'y');
    const u32 unknownCode = MAKE_IRR_ID('u', 'n', 'k', 'n');
    // The parent is written before its own children, so the first match is its code and the code
    // of "Kept" stays as it was. Without the check for npos, the copy below would write outside
    // the string.
    const size_t at = bytes.find(std::string(reinterpret_cast<const char*>(&emptyCode), 4));
    ASSERT_NE(at, std::string::npos);
    std::memcpy(&bytes[at], &unknownCode, 4);
    // The originals must go first, or the lookups by name below would find them instead of the
    // loaded nodes.
    root()->removeAll();

    ASSERT_TRUE(readBytes(bytes));
    scene::ISceneNode* loaded = smgr()->getSceneNodeFromName("Parent");
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->getType(), scene::ESNT_EMPTY);
    EXPECT_NE(smgr()->getSceneNodeFromName("Kept"), nullptr);
    EXPECT_EQ(smgr()->getSceneNodeFromName("Helper"), nullptr);
    EXPECT_EQ(loaded->getChildren().getSize(), 1u);
}

TEST_F(BinarySceneLoaderTest, AGivenRootKeepsItsAttributesAndTakesTheChildren)
{
    scene::ISceneNode* a = smgr()->addSceneNode("SceneObject", root());
    a->setName("A");
    LevelSerializer serializer(smgr());
    // The root is saved under one name and then renamed, so if the saved root's attributes were
    // applied to the given node, "Holder" would turn into "SavedRoot" and the check would show it.
    root()->setName("SavedRoot");
    const std::string bytes = serializer.sceneBytes(nullptr, true);
    root()->removeAll();
    root()->setName("");

    scene::ISceneNode* holder = smgr()->addSceneNode("SceneObject", root());
    holder->setName("Holder");
    ASSERT_TRUE(readBytes(bytes, holder));
    EXPECT_STREQ(holder->getName(), "Holder");
    ASSERT_EQ(holder->getChildren().getSize(), 1u);
    EXPECT_STREQ((*holder->getChildren().begin())->getName(), "A");
}

TEST_F(BinarySceneLoaderTest, ColladaInstancesSettingIsRestored)
{
    const std::string path = tmp().file("a.irrblvl");
    LevelSerializer serializer(smgr());
    ASSERT_GT(serializer.saveScene(path.c_str(), nullptr, true), 0u);
    // Both values are tried because a loader that left the setting at one fixed value would still
    // pass with the other.
    for (bool value : {true, false}) {
        smgr()->getParameters()->setAttribute(scene::COLLADA_CREATE_SCENE_INSTANCES, value);
        io::IReadFile* file = fileSystem()->createAndOpenFile(path.c_str());
        ASSERT_TRUE(serializer.loadScene(file, nullptr, true));
        file->drop();
        EXPECT_EQ(smgr()->getParameters()->getAttributeAsBool(scene::COLLADA_CREATE_SCENE_INSTANCES), value);
    }
}

TEST_F(BinarySceneLoaderTest, TruncatedLevelsAreRefusedWithNothingCreated)
{
    const std::string bytes = demoBytes();
    // Guards the loop below: if the demo level had failed to load, a nearly empty byte string
    // would let the test pass with hardly a length tried.
    ASSERT_GT(bytes.size(), 100u);
    // Cuts the level at each length from 0 to one byte short of the whole. The scene is not
    // emptied between rounds, so a single node left behind by a refused read fails the count at
    // once.
    for (size_t length = 0; length < bytes.size(); ++length) {
        ASSERT_FALSE(readBytes(bytes.substr(0, length))) << "length " << length;
        ASSERT_EQ(test::countDescendants(root()), 0) << "length " << length;
    }
    EXPECT_FALSE(readBytes(bytes + "x")) << "bytes after the root record";
    EXPECT_TRUE(readBytes(bytes));
    // The sub-level, the lamps and the time manager stay empty; the LevelInfo's type is not here.
    EXPECT_EQ(test::countDescendants(root()), 26);
}

TEST_F(BinarySceneLoaderTest, FlippedBitsNeverCrashAndNeverLoadHalfATree)
{
    const std::string bytes = demoBytes();
    // The fixed seed gives the same damage on each run, so the round and byte in a failure message
    // are enough to repeat it.
    std::mt19937 random(20261213u);
    int refused = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string damaged = bytes;
        const size_t at = random() % damaged.size();
        damaged[at] = static_cast<char>(damaged[at] ^ (1u << (random() % 8)));
        // Each round flips one bit; every third round, starting with round 0, also overwrites a
        // byte with a random value, so two places can be damaged together.
        if (round % 3 == 0) {
            const size_t other = random() % damaged.size();
            damaged[other] = static_cast<char>(random());
        }
        // Either result is accepted, because a changed bit may leave a level that is still well
        // formed. What must hold is that a refused level leaves no nodes behind; a loaded one is
        // cleared away before the next round.
        const bool loaded = readBytes(damaged);
        if (!loaded) {
            ++refused;
            ASSERT_EQ(test::countDescendants(root()), 0) << "round " << round << " byte " << at;
        }
        root()->removeAll();
    }
    EXPECT_GT(refused, 0);
}

TEST_F(BinarySceneLoaderTest, OversizedNamesAndCountsAreRefused)
{
    struct Case
    {
        const char* what;
        std::string bytes;
    };
    // Copies the number's bytes as they lie in memory, which gives the low byte first on a
    // little-endian machine.
    auto u32le = [](u32 v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    // With its zero the name is 301 bytes long, exactly the length the case states, so only the
    // cap can be the reason for refusing the name.
    const std::string longName(300, 'n');
    // The records are built by hand in the reader's order: a node code, the attribute count with
    // its attributes, the material count, one more number, then the child count. An attribute is a
    // name length, the name with its zero, a kind, a value length and the value. The odd text
    // length is wrong because text of kind 2 is made of 16-bit units, which 3 bytes cannot fill
    // evenly.
    const Case cases[] = {
        {"huge attribute count", u32le(0x736d6772) + u32le(0x7fffffff)},
        {"negative attribute count", u32le(0x736d6772) + u32le(0xffffffff)},
        {"name over its cap",
         u32le(0x736d6772) + u32le(1) + u32le(301) + longName + std::string(1, '\0') + u32le(0) + u32le(0)},
        {"name without its zero", u32le(0x736d6772) + u32le(1) + u32le(2) + "ab" + u32le(0) + u32le(0)},
        {"unknown kind", u32le(0x736d6772) + u32le(1) + u32le(2) + std::string("a\0", 2) + u32le(99) + u32le(0)},
        {"odd text length",
         u32le(0x736d6772) + u32le(1) + u32le(2) + std::string("a\0", 2) + u32le(2) + u32le(3) + "abc"},
        {"huge child count", u32le(0x736d6772) + u32le(0) + u32le(0) + u32le(0) + u32le(1000000)},
        {"huge material count", u32le(0x736d6772) + u32le(0) + u32le(0xfffffff0)},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(readBytes(c.bytes)) << c.what;
        EXPECT_EQ(test::countDescendants(root()), 0) << c.what;
    }
    // A chain nested deeper than the reader allows.
    std::string deep;
    // Writes 300 records that each announce one child; the record after the loop announces none
    // and closes the chain, giving 301 levels with no count left unfulfilled.
    for (int i = 0; i < 300; ++i)
        deep += u32le(0x79746d65) + u32le(0) + u32le(0) + u32le(0) + u32le(1);
    deep += u32le(0x79746d65) + u32le(0) + u32le(0) + u32le(0) + u32le(0);
    EXPECT_FALSE(readBytes(deep));
    EXPECT_EQ(test::countDescendants(root()), 0);
}

TEST_F(BinarySceneLoaderTest, SavingReportsAFailedWrite)
{
    LevelSerializer serializer(smgr());
    smgr()->addSceneNode("SceneObject", root());
    // A save returns the number of bytes written, and 0 when the file cannot be opened, in binary
    // and XML alike. The folder is missing here, so both saves must report 0.
    EXPECT_EQ(serializer.saveScene(tmp().file("no/such/folder/a.irrblvl").c_str(), nullptr, true), 0u);
    EXPECT_EQ(serializer.saveScene(tmp().file("no/such/folder/a.irr").c_str(), nullptr, false), 0u);
    const std::string good = tmp().file("a.irrblvl");
    const u32 size = serializer.saveScene(good.c_str(), nullptr, true);
    EXPECT_EQ(size, test::TempDir::read(good).size());
}

TEST_F(BinarySceneLoaderTest, CheckpointMarksMoveToTheNewCheckpoint)
{
    LevelSerializer serializer(smgr());
    std::vector<std::string> calls;
    // A reference to the serializer's own hooks, so a hook replaced later in the test takes effect
    // without handing anything back.
    CheckpointHooks& hooks = serializer.checkpointHooks();
    hooks.setActiveCheckpoint = [&](SceneObject* c, bool on) {
        calls.push_back(std::string(c->getName()) + (on ? "+" : "-"));
    };
    hooks.playSound = [&](s32 id) { calls.push_back("sound" + std::to_string(id)); };
    hooks.saveCheckpoint = [&](SceneObject* c) {
        calls.push_back(std::string("save ") + c->getName());
        return true;
    };
    hooks.markConditionMet = [&](SceneObject* c) { calls.push_back(std::string("met ") + c->getName()); };
    auto* first = static_cast<SceneObject*>(smgr()->addSceneNode("SceneObject", root()));
    first->setName("One");
    auto* second = static_cast<SceneObject*>(smgr()->addSceneNode("SceneObject", root()));
    second->setName("Two");

    serializer.setCheckpoint(first);
    // Setting the current checkpoint again must do nothing: the expected list holds just one group
    // of calls for "One". Moving to "Two" first clears the old mark and then sets the new one,
    // followed by the sound, the save and the condition.
    serializer.setCheckpoint(first);
    serializer.setCheckpoint(second);
    const std::vector<std::string> expected = {"One+", "sound15", "save One", "met One", "One-",
                                               "Two+", "sound15", "save Two", "met Two"};
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(serializer.getCheckpoint(), second);

    second->remove();
    EXPECT_FALSE(serializer.hasCheckpoint()) << "the checkpoint's handle clears when it goes";

    // Adopting needs the hook that reports an automatic save. It is not set yet, so the call is
    // refused and the checkpoint stays empty.
    EXPECT_FALSE(serializer.adoptSavedCheckpoint(first)) << "no automatic save";
    hooks.hasAutomaticSave = [] { return true; };
    calls.clear();
    EXPECT_TRUE(serializer.adoptSavedCheckpoint(first));
    EXPECT_EQ(serializer.getCheckpoint(), first);
    EXPECT_TRUE(calls.empty()) << "adopting saves nothing and plays nothing";
}

// An animator whose type has no name in any factory.
class NamelessAnimator : public scene::ISceneNodeAnimator
{
public:
    void animateNode(scene::ISceneNode*, u32) override {}
    scene::ISceneNodeAnimator* createClone(scene::ISceneNode*, scene::ISceneManager* = nullptr) override
    {
        return new NamelessAnimator;
    }
    scene::ESCENE_NODE_ANIMATOR_TYPE getType() const override { return scene::ESNAT_UNKNOWN; }
};

// A saved scene reads back without complaint, binary (a checkpoint) or XML: a material's empty
// texture layers stay empty (not a file named "0") beside a named one, and an animator no factory
// can make again is left out rather than written without a type.
TEST_F(BinarySceneLoaderTest, EmptyTextureLayersAndNamelessAnimatorsReadBackQuietly)
{
    constexpr const char* kTexture = "Content/Models/Editor/Black.dds";
    for (const bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "XML");
        scene::ISceneNode* cube = smgr()->addCubeSceneNode(1.0f, root());
        cube->setName("Box");
        // A texture made in memory under a content name: reading finds it again by that name.
        cube->getMaterial(0).setTexture(0, smgr()->getVideoDriver()->addTexture(core::dimension2du(4, 4), kTexture));
        ASSERT_NE(cube->getMaterial(0).getTexture(0), nullptr);
        auto* animator = new NamelessAnimator;
        cube->addAnimator(animator);
        // The node took its own reference in addAnimator, so the creator's is released here and
        // the animator goes when the cube is removed.
        animator->drop();
        // The test depends on this type having no name: if a factory knew one, the animator could
        // be written out and the case would prove nothing.
        ASSERT_EQ(smgr()->getAnimatorTypeName(scene::ESNAT_UNKNOWN), nullptr);
        LevelSerializer serializer(smgr());
        const std::string path = tmp().file(binary ? "Saved.irrblvl" : "Saved.irr");
        ASSERT_GT(serializer.saveScene(path.c_str(), nullptr, binary), 0u);
        root()->removeAll();

        // Listening starts after the save, so the lines checked are those logged while reading.
        test::LogLines log(device());
        SceneFileLoader loader(smgr());
        ASSERT_TRUE(loader.loadScene(path.c_str(), nullptr, nullptr));
        for (const std::string& line : log.lines())
            EXPECT_EQ(line.find("Warning"), std::string::npos) << line;
        scene::ISceneNode* loaded = smgr()->getSceneNodeFromName("Box");
        ASSERT_NE(loaded, nullptr);
        ASSERT_EQ(loaded->getMaterialCount(), 1u);
        const video::SMaterial& material = loaded->getMaterial(0);
        ASSERT_NE(material.getTexture(0), nullptr);
        // Searches for the name inside the texture's path rather than comparing them whole, so a
        // path with a folder in front also matches.
        EXPECT_NE(std::string(material.getTexture(0)->getName().getPath().c_str()).find(kTexture), std::string::npos);
        for (u32 layer = 1; layer < video::MATERIAL_MAX_TEXTURES; ++layer)
            EXPECT_EQ(material.getTexture(layer), nullptr) << "layer " << layer;
        EXPECT_TRUE(loaded->getAnimators().empty());
        // Clears the loaded cube so that in the XML pass the name "Box" cannot find the one from
        // the binary pass.
        root()->removeAll();
    }
}

} // namespace
