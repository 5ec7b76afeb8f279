// A trigger's editor geometry: the see-through mesh of its bound shape, made only while the
// editor-geometry switch is on, following the switch in the running game and tinted by the
// trigger's met state.
#include "content/texture/DdsImageLoader.h"
#include "core/EditorGeometry.h"
#include "triggers/TriggerObject.h"
#include "triggers/TriggerTestLevel.h"

#include <IMeshSceneNode.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace irr;
using core::vector3df;

namespace {

class TriggerDebugMeshTest : public test::TriggerTestLevel
{
protected:
    void SetUp() override
    {
        TriggerTestLevel::SetUp();
        registerDdsImageLoader(driver());
        editorGeometryVisible = false;
    }
    void TearDown() override
    {
        editorGeometryVisible = false;
        TriggerTestLevel::TearDown();
    }

    // A trigger under the root read from a level file's attributes.
    TriggerObject* trigger(const char* boundType, float radius, float height, const vector3df& scale)
    {
        auto* made = new TriggerObject(smgr()->getRootSceneNode(), smgr(), -1);
        made->drop(); // the root holds it
        test::AttributeSetPtr in(createAttributeSet());
        in->addString("Name", "Zone");
        in->addVector3d("Position", vector3df(5.f, 1.f, -2.f));
        in->addVector3d("Scale", scale);
        in->addString("BoundType", boundType);
        in->addFloat("Radius", radius);
        in->addFloat("Height", height);
        in->addString("TriggerCondition", "Manual Activation Only");
        made->deserializeAttributes(in.get());
        return made;
    }

    static std::string textureName(scene::IMeshSceneNode* node)
    {
        video::ITexture* texture = node->getMaterial(0).getTexture(0);
        return texture ? texture->getName().getPath().c_str() : "";
    }
};

TEST_F(TriggerDebugMeshTest, EachBoundShapeGetsItsMeshAtTheTriggersPoseAndSize)
{
    struct Case
    {
        const char* boundType;
        vector3df nodeScale;
        vector3df meshScale;
        float halfHeight; // of the mesh's own box
    } cases[] = {
        {"Box", {2.f, 3.f, 4.f}, {2.f, 3.f, 4.f}, 0.5f},
        {"Sphere", {1.f, 1.f, 1.f}, {2.f, 2.f, 2.f}, 1.f},
        {"Cylinder", {1.f, 1.f, 1.f}, {2.f, 3.f, 2.f}, 0.5f},
        // Two spheres of radius 2 at +-1.5: the capsule is made at its size.
        {"Capsule", {1.f, 1.f, 1.f}, {1.f, 1.f, 1.f}, 3.5f},
    };
    editorGeometryVisible = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.boundType);
        TriggerObject* zone = trigger(c.boundType, 2.f, 3.f, c.nodeScale);
        scene::IMeshSceneNode* mesh = zone->getDebugMeshNode();
        ASSERT_NE(mesh, nullptr);
        ASSERT_NE(mesh->getMesh(), nullptr);
        EXPECT_STREQ(mesh->getName(), "DebugMeshNode");
        ASSERT_NE(mesh->getParent(), nullptr);
        EXPECT_STREQ(mesh->getParent()->getName(), "IgnoreTransform");
        EXPECT_EQ(mesh->getParent()->getParent(), zone);
        EXPECT_TRUE(mesh->getScale().equals(c.meshScale)) << mesh->getScale().X << " " << mesh->getScale().Y;
        EXPECT_TRUE(mesh->getAbsolutePosition().equals(vector3df(5.f, 1.f, -2.f)));
        EXPECT_NEAR(mesh->getMesh()->getBoundingBox().MaxEdge.Y, c.halfHeight, 1e-3f);
        EXPECT_EQ(mesh->getMaterial(0).MaterialType, video::EMT_TRANSPARENT_ALPHA_CHANNEL);
        EXPECT_TRUE(mesh->isVisible());
        // The trigger itself keeps its scale in the running game: its children are placed by it.
        EXPECT_TRUE(zone->getScale().equals(c.nodeScale));
    }
}

TEST_F(TriggerDebugMeshTest, InTheRunningGameTheMeshFollowsTheSwitchAndTheMetState)
{
    TriggerObject* zone = trigger("Capsule", 2.f, 3.f, vector3df(1.f, 1.f, 1.f));
    EXPECT_EQ(zone->getDebugMeshNode(), nullptr) << "nothing is made while the switch is off";

    editorGeometryVisible = true;
    zone->OnAnimate(0);
    scene::IMeshSceneNode* mesh = zone->getDebugMeshNode();
    ASSERT_NE(mesh, nullptr) << "the switch turned on at run time";
    EXPECT_NE(textureName(mesh).find("TransRed.dds"), std::string::npos);

    zone->setConditionMet(true);
    zone->OnAnimate(0);
    ASSERT_EQ(zone->getDebugMeshNode(), mesh);
    EXPECT_NE(textureName(mesh).find("TransGreen.dds"), std::string::npos);

    // Moving the trigger moves its mesh.
    zone->setPosition(vector3df(0.f, 7.f, 0.f));
    zone->updateAbsolutePosition();
    zone->OnAnimate(0);
    EXPECT_TRUE(mesh->getAbsolutePosition().equals(vector3df(0.f, 7.f, 0.f)));

    editorGeometryVisible = false;
    zone->OnAnimate(0);
    EXPECT_EQ(zone->getDebugMeshNode(), nullptr);
    for (scene::ISceneNode* child : zone->getChildren())
        EXPECT_STRNE(child->getName(), "IgnoreTransform") << "the mesh leaves with the switch";

    // The level's own triggers (water, the level settings) never show one.
    editorGeometryVisible = true;
    zone->setDebugMeshHidden(true);
    zone->OnAnimate(0);
    EXPECT_EQ(zone->getDebugMeshNode(), nullptr);
}

TEST_F(TriggerDebugMeshTest, ACopyHasOneLiveMeshOfItsOwn)
{
    editorGeometryVisible = true;
    TriggerObject* zone = trigger("Sphere", 2.f, 3.f, vector3df(1.f, 1.f, 1.f));
    auto* copy = static_cast<TriggerObject*>(zone->clone());
    ASSERT_NE(copy, nullptr);
    // The copied debug children and the copy's first mesh are queued for deletion: the mesh the
    // copy keeps must not be one of them.
    smgr()->drawAll();
    scene::IMeshSceneNode* mesh = copy->getDebugMeshNode();
    ASSERT_NE(mesh, nullptr);
    ASSERT_NE(mesh->getParent(), nullptr);
    EXPECT_EQ(mesh->getParent()->getParent(), copy);
    EXPECT_NE(mesh, zone->getDebugMeshNode());
    int anchors = 0;
    for (scene::ISceneNode* child : copy->getChildren())
        anchors += std::strcmp(child->getName(), "IgnoreTransform") == 0;
    EXPECT_EQ(anchors, 1);
}

TEST_F(TriggerDebugMeshTest, InTheEditorTheRoundShapesTakeTheirSizeAsTheNodesScale)
{
    m_runtime = false;
    editorGeometryVisible = true;
    TriggerObject* sphere = trigger("Sphere", 2.f, 3.f, vector3df(1.f, 1.f, 1.f));
    EXPECT_TRUE(sphere->getScale().equals(vector3df(2.f, 2.f, 2.f)));
    ASSERT_NE(sphere->getDebugMeshNode(), nullptr);
    EXPECT_NE(sphere->getTriangleSelector(), nullptr) << "the editor picks triggers by their mesh";

    // A convex shape without a usable mesh has no debug mesh and says why.
    TriggerObject* convex = trigger("Convex", 2.f, 3.f, vector3df(1.f, 1.f, 1.f));
    test::AttributeSetPtr in(createAttributeSet());
    in->addString("BoundType", "Convex");
    in->addString("ColMeshFileName", "Content/Models/Editor/NoSuchMesh.obj");
    convex->deserializeAttributes(in.get());
    EXPECT_EQ(convex->getDebugMeshNode(), nullptr);
    bool warned = false;
    for (const std::string& line : log())
        warned = warned || line.find("NoSuchMesh.obj") != std::string::npos;
    EXPECT_TRUE(warned);
}

} // namespace
