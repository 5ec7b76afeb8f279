/*
 * Checks three things about scene object types: the kind tree behind isTypeDerived, the factory's
 * translation between names, indices and types, and the casts from an engine node to a
 * SceneObject. The tree works on bare ids and is tested without a device. The other tests share a
 * fixture that builds its own factory over a null device's scene manager. Nodes are requested both
 * from that factory and through the scene manager's addSceneNode. Expected counts and names are
 * literals, so adding a creatable type means updating them here.
 */
#include "scene/SceneObjectTypes.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectFactory.h"

#include "common/NullDeviceTest.h"

#include <ISceneManager.h>
#include <gtest/gtest.h>

using namespace irr;

// The relation has a direction: a SOT_CLASS is a SOT_SUB_LEVEL, but not the reverse. It is also
// not transitive: SOT_CHECKPOINT is a SOT_TRIGGER and SOT_TRIGGER is a SOT_BEHAVIOR_GROUP, yet
// SOT_CHECKPOINT is not a SOT_BEHAVIOR_GROUP. Simply following parent links until the base turns
// up would break that row.
TEST(SceneObjectKinds, IsTypeDerivedFollowsTheClassTree)
{
    struct Case
    {
        s32 type;
        s32 base;
        bool derived;
    };
    // SOT_WAYPOINT answers to two bases, SOT_SPLINE and SOT_BEHAVIOR_GROUP. The bare numbers probe
    // the id range: 2000 counts as a scene object, while 1999 and 2046 do not.
    const Case cases[] = {
        {SOT_CLASS, SOT_SUB_LEVEL, true},
        {SOT_CLASS, SOT_CLASS, true},
        {SOT_SUB_LEVEL, SOT_CLASS, false},
        {SOT_CLASS, SOT_SCENE_OBJECT, true},
        {SOT_BLORVIN, SOT_DYNAMIC_NODE, true},
        {SOT_ADVANCED_PHYSICS, SOT_CHARACTER, false},
        {SOT_PHYSICS, SOT_DYNAMIC_NODE, true},
        {SOT_ADVANCED_PHYSICS, SOT_DYNAMIC_NODE, true},
        {SOT_PLAYER, SOT_CHARACTER, true},
        {SOT_PLAYER, SOT_PHYSICS, true},
        {SOT_MUNCHKITS, SOT_PHYSICS, true},
        {SOT_CHARACTER, SOT_PHYSICS, true},
        {SOT_TRIGGER_EVENT, SOT_TRIGGER, false},
        {SOT_TRIGGER_EVENT, SOT_BEHAVIOR_GROUP, false},
        {SOT_CHARACTER_BEHAVIOR, SOT_BEHAVIOR_GROUP, true},
        {SOT_WAYPOINT, SOT_BEHAVIOR_GROUP, true},
        {SOT_TRIGGER, SOT_BEHAVIOR_GROUP, true},
        {SOT_CHECKPOINT, SOT_BEHAVIOR_GROUP, false},
        {SOT_CHECKPOINT, SOT_TRIGGER, true},
        {SOT_FORCE_VOLUME, SOT_TRIGGER, true},
        {SOT_CONDITIONAL_TRIGGER, SOT_TRIGGER, true},
        {SOT_CAMERA_TRIGGER_VOLUME, SOT_TRIGGER, true},
        {SOT_MANUAL_CAMERA, SOT_CAMERA, false},
        {SOT_WAYPOINT, SOT_SPLINE, true},
        {SOT_NODE_PICK, SOT_JOINT, true},
        {SOT_JOINT, SOT_NODE_PICK, false},
        {SOT_VOLUME_LIGHT, SOT_SCENE_OBJECT, true},
        {2046, SOT_SCENE_OBJECT, false},
        {1999, SOT_SCENE_OBJECT, false},
        {2000, SOT_SCENE_OBJECT, true},
        {SOT_SCENE_OBJECT, SOT_SCENE_OBJECT, true},
        {SOT_SCENE_OBJECT, SOT_CLASS, false},
        {SOT_CLASS, SOT_SPLINE, false},
        {SOT_DATA, SOT_SUB_LEVEL, false},
    };
    for (const Case& c : cases) {
        // A failure in the loop points at the same line whichever row caused it, so the trace adds
        // the two ids.
        SCOPED_TRACE(testing::Message() << c.type << " as " << c.base);
        EXPECT_EQ(isTypeDerived(c.type, c.base), c.derived);
    }
}

class SceneObjectFactoryTest : public test::NullDeviceTest
{
protected:
    void SetUp() override
    {
        // The base runs first because building the factory needs smgr().
        test::NullDeviceTest::SetUp();
        m_factory = new SceneObjectFactory(smgr());
    }
    void TearDown() override
    {
        // Gives up the reference that new created while the scene manager the factory was built on
        // still exists.
        m_factory->drop();
        test::NullDeviceTest::TearDown();
    }
    SceneObjectFactory* m_factory = nullptr;
};

TEST_F(SceneObjectFactoryTest, NamesAndIndicesMapToTypes)
{
    EXPECT_EQ(m_factory->getTypeFromName("skyBox"), static_cast<scene::ESCENE_NODE_TYPE>(SOT_SKYBOX));
    EXPECT_EQ(m_factory->getTypeFromName("empty"), scene::ESNT_EMPTY);
    // Lookup is case-sensitive: "empty" is known, "Empty" is not.
    EXPECT_EQ(m_factory->getTypeFromName("Empty"), scene::ESNT_UNKNOWN);
    EXPECT_EQ(m_factory->getTypeFromName(nullptr), scene::ESNT_UNKNOWN);
    EXPECT_EQ(m_factory->getTypeFromName("PhysicsObject"), static_cast<scene::ESCENE_NODE_TYPE>(SOT_PHYSICS));
    EXPECT_EQ(m_factory->getTypeFromName("DynamicNode"), scene::ESNT_UNKNOWN) << "kind-test ids are not created";
    EXPECT_EQ(m_factory->getCreatableSceneNodeTypeCount(), 39u);
    EXPECT_EQ(m_factory->getCreateableSceneNodeType(19), static_cast<scene::ESCENE_NODE_TYPE>(SOT_PARTICLE));
    EXPECT_EQ(m_factory->getCreateableSceneNodeType(39), scene::ESNT_UNKNOWN);
    // The u suffix matters: the function is overloaded on an index and on a node type, and 38u
    // picks the index. With 39 entries the last valid index is 38.
    EXPECT_STREQ(m_factory->getCreateableSceneNodeTypeName(38u), "GrassObject");
    EXPECT_EQ(m_factory->getCreateableSceneNodeTypeName(39u), nullptr);
    EXPECT_STREQ(m_factory->getCreateableSceneNodeTypeName(scene::ESNT_SKY_BOX), "SkyboxObject");
    EXPECT_STREQ(m_factory->getCreateableSceneNodeTypeName(scene::ESNT_LIGHT), "light");
    EXPECT_STREQ(m_factory->getCreateableSceneNodeTypeName(scene::ESNT_EMPTY), "SceneObject");
    EXPECT_STREQ(m_factory->getCreateableSceneNodeTypeName(scene::ESNT_CUBE), "cube") << "the engine's factory answers";
    // Index to name to type has to agree with index to type, so a name listed beside the wrong
    // type fails here.
    for (u32 i = 0; i < 39; ++i)
        EXPECT_EQ(m_factory->getTypeFromName(m_factory->getCreateableSceneNodeTypeName(i)),
                  m_factory->getCreateableSceneNodeType(i));
    EXPECT_STREQ(sceneObjectTypeNames[40], "ManualCameraObject");
    EXPECT_EQ(sceneObjectTypeNames[41], nullptr);
}

TEST_F(SceneObjectFactoryTest, CreatesThroughTheSceneManager)
{
    scene::ISceneNode* plain = smgr()->addSceneNode("SceneObject");
    ASSERT_NE(plain, nullptr);
    // A SceneObject reports the engine's empty type, so getType() cannot tell it from a plain
    // empty node; the dynamic_cast can.
    EXPECT_EQ(plain->getType(), scene::ESNT_EMPTY);
    EXPECT_NE(dynamic_cast<SceneObject*>(plain), nullptr);
    EXPECT_EQ(plain->getParent(), smgr()->getRootSceneNode());
    EXPECT_EQ(plain->getReferenceCount(), 1) << "the parent owns the new node";
    EXPECT_EQ(plain->getID(), -1);
    EXPECT_NE(dynamic_cast<SceneObject*>(smgr()->addSceneNode("empty")), nullptr);

    EXPECT_EQ(m_factory->addSceneNode(static_cast<scene::ESCENE_NODE_TYPE>(SOT_PRECIPITATION)), nullptr);
    EXPECT_EQ(m_factory->addSceneNode(static_cast<scene::ESCENE_NODE_TYPE>(SOT_DYNAMIC_NODE)), nullptr);

    m_factory->addPlaceholder();
    // With the placeholder in place the request succeeds, but the node's type is ESNT_EMPTY and
    // not the one asked for.
    scene::ISceneNode* placeholder = m_factory->addSceneNode(static_cast<scene::ESCENE_NODE_TYPE>(SOT_PHYSICS), plain);
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->getType(), scene::ESNT_EMPTY);
    EXPECT_EQ(placeholder->getParent(), plain);
    m_factory->removePlaceholder();
}

TEST_F(SceneObjectFactoryTest, TheVolumeLightIsNeverTakenForASceneObject)
{
    // The shaft's class lives in a higher library; until it registers, nothing is made.
    EXPECT_EQ(m_factory->addSceneNode(static_cast<scene::ESCENE_NODE_TYPE>(SOT_VOLUME_LIGHT)), nullptr);

    // A node that carries the volume light's id without being a SceneObject passes the range
    // test but is still never cast.
    struct Impostor : scene::ISceneNode
    {
        using ISceneNode::ISceneNode;
        void render() override {}
        const core::aabbox3df& getBoundingBox() const override { return box; }
        scene::ESCENE_NODE_TYPE getType() const override
        {
            return static_cast<scene::ESCENE_NODE_TYPE>(SOT_VOLUME_LIGHT);
        }
        core::aabbox3df box;
    };
    auto* impostor = new Impostor(smgr()->getRootSceneNode(), smgr());
    // The parent took its own reference in the constructor, so after this drop the root keeps the
    // node alive for the checks below.
    impostor->drop();
    // The id test looks at the reported type alone, so true here does not prove the C++ class.
    EXPECT_TRUE(hasSceneObjectTypeId(impostor));
    EXPECT_EQ(isSceneObjectType(impostor), nullptr);
    EXPECT_EQ(sceneObjectCast(impostor, SOT_VOLUME_LIGHT), nullptr);
    EXPECT_EQ(sceneObjectCast(nullptr, SOT_SCENE_OBJECT), nullptr);

    scene::ISceneNode* object = smgr()->addSceneNode("SceneObject");
    EXPECT_EQ(isSceneObjectType(object), object);
    EXPECT_EQ(sceneObjectCast(object, SOT_SCENE_OBJECT), object);
    // A genuine SceneObject is still refused when its type does not derive from the one asked for.
    EXPECT_EQ(sceneObjectCast(object, SOT_CLASS), nullptr);
}
