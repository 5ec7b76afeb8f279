// The demo level's committed navigation mesh, loaded as the game loads it.
#include "common/NullDeviceTest.h"

#include "content/scene/SceneLoading.h"
#include "core/DeviceAccess.h"
#include "core/RunState.h"
#include "core/attributes/XmlReader.h"
#include "navigation/NavMeshObject.h"
#include "physics/PhysicsObject.h"
#include "scene/ObjectRegistry.h"
#include "scene/SceneObjectFactory.h"
#include "scene/SceneServices.h"

#include <ISceneManager.h>

#include <cstring>

using namespace irr;

namespace {

const char* const kLevel = "Content/Levels/NavDemo.irr";
const char* const kNavFile = "Content/NavMesh/NavDemo_900_NavMesh.xml";

// Reads the data straight from the file, with no navigation object involved. The result is empty
// when the file does not open as well as when it holds no such element, so a caller has to check
// it before comparing.
std::string committedData()
{
    std::unique_ptr<XmlReader> reader = XmlReader::open(kNavFile);
    while (reader && reader->read())
        if (reader->getNodeType() == io::EXN_ELEMENT && std::strcmp(reader->getNodeName(), "string") == 0
            && std::strcmp(reader->getAttributeValueSafe("name"), "CompressedData") == 0)
            return reader->getAttributeValueSafe("value");
    return {};
}

class NavDemoLevelTest : public test::NullDeviceTest
{
protected:
    void SetUp() override
    {
        NullDeviceTest::SetUp();
        setGameDevice(device());
        (new SceneObjectFactory(smgr()))->drop();
        registerPhysicsTypes(nullptr);
        registerNavigationTypes();
        // The callback holds the fixture's own address, so TearDown clears it before the registry
        // goes.
        sceneServices().getLevelRegistry = [this] { return &m_registry; };
        sceneServices().getLevelFileName = [] { return core::stringc(kLevel); };
    }
    void TearDown() override
    {
        // The nodes go while the registry callback and the game device are still set, in case
        // their destructors ask for either.
        smgr()->clear();
        sceneServices().getLevelRegistry = nullptr;
        sceneServices().getLevelFileName = nullptr;
        runState().runtimeActive = false;
        setGameDevice(nullptr);
        NullDeviceTest::TearDown();
    }
    NavMeshObject* load(bool play)
    {
        // Set before the load, because a navigation object looks at the play flag while its
        // attributes are read.
        runState().runtimeActive = play;
        if (!loadScene(kLevel))
            return nullptr;
        // The bake finds its source objects by id, so the registry is filled once the whole tree
        // stands and before a test uses the mesh.
        m_registry.rebuildIds(nullptr, smgr()->getRootSceneNode());
        return dynamic_cast<NavMeshObject*>(smgr()->getSceneNodeFromName("NavMesh"));
    }

    ObjectRegistry m_registry;
};

} // namespace

TEST_F(NavDemoLevelTest, CommittedMeshWalksRoundTheWallAndAcrossTheLinkedGap)
{
    NavMeshObject* nav = load(true);
    ASSERT_NE(nav, nullptr);
    ASSERT_NE(nav->getNavMesh(), nullptr);
    ASSERT_EQ(nav->getOffMeshConnections().count, 1);
    struct Case
    {
        const char* what;
        core::vector3df from, to;
        bool reachable;
    };
    // The gap case rests on the one connection counted above. The island is the only target
    // expected to be out of reach.
    const Case cases[] = {
        {"across the gap by the link", {5, 0, 5}, {50, 0, 20}, true},
        {"round the wall", {15, 0, 10}, {25, 0, 10}, true},
        {"up the step", {25, 0, 25}, {30, 0.5f, 20}, true},
        {"up the 30-degree ramp", {4, 0, 25}, {18, 5.5f, 32}, true},
        {"onto the island", {5, 0, 5}, {74, 0, 10}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nav->isReachable(c.from, c.to), c.reachable) << c.what;
    // The points are 10 apart in a straight line, so a length over 20 can only come from a detour.
    EXPECT_GT(nav->getPathDistance({15, 0, 10}, {25, 0, 10}), 20.0f) << "the wall is in the way";
    EXPECT_FALSE(nav->isPointOnNavMesh({74, 0, 10}, 1, 2, 0.5f)) << "the island is too small to keep";
    EXPECT_FALSE(nav->isPointOnNavMesh({30, 6.0f, 34}, 0.5f, 1, 6.5f)) << "60 degrees is too steep";
}

TEST_F(NavDemoLevelTest, BakingTheLevelAgainGivesTheCommittedData)
{
    const std::string committed = committedData();
    ASSERT_FALSE(committed.empty());
    NavMeshObject* nav = load(false);
    ASSERT_NE(nav, nullptr);
    // Built here without writing the committed file.
    nav->setNavMeshPath("");
    ASSERT_TRUE(nav->buildNavigation());
    // The texts are compared whole, so a change to the level, the bake settings or the packing
    // that alters one byte fails here until the file is baked again.
    EXPECT_EQ(nav->getCompressedData(), committed) << "run bake_navmesh " << kLevel;
}
