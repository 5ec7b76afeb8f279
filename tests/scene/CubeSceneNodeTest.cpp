/*
 * Checks that the game's cube node replaces the engine's under the type name "cube" and keeps its
 * size, placement and material through an attribute round trip, a saved scene file and a clone.
 */
#include "scene/CubeSceneNode.h"

#include "common/NullDeviceTest.h"

#include <IAttributes.h>
#include <IFileSystem.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>
#include <gtest/gtest.h>

#include <string>

using namespace irr;

namespace {

class CubeSceneNodeTest : public test::NullDeviceTest
{
protected:
    void SetUp() override
    {
        NullDeviceTest::SetUp();
        // The scene manager exists only after the base set-up. Registering here, before a cube is
        // made, is what makes addSceneNode("cube") return the game's class.
        registerCubeNodeFactory(smgr());
    }
};

// A level's cube is the game's node: made by its type name, written and read back by the
// engine's own scene file with its size, placement and material, and cloned whole.
TEST_F(CubeSceneNodeTest, LevelCubesAreMadeSavedLoadedAndClonedWithTheirSizeAndMaterial)
{
    auto* cube = dynamic_cast<CubeSceneNode*>(smgr()->addSceneNode("cube"));
    ASSERT_NE(cube, nullptr);
    EXPECT_STREQ(smgr()->getSceneNodeTypeName(scene::ESNT_CUBE), "cube");
    EXPECT_FLOAT_EQ(cube->getSize(), 10.0f) << "the size the engine's factory gives";

    cube->setName("Block");
    cube->setPosition({1, 2, 3});
    cube->getMaterial(0).DiffuseColor = video::SColor(255, 10, 200, 30);
    cube->getMaterial(0).Lighting = false;
    io::IAttributes* attributes = fileSystem()->createEmptyAttributes(driver());
    cube->serializeAttributes(attributes);
    // Only the size is changed in the set just written, so the read that follows gives every other
    // attribute its current value back. The size goes from 10 to 2, and the bounding box has to
    // follow.
    attributes->setAttribute("Size", 2.0f);
    cube->deserializeAttributes(attributes);
    attributes->drop();
    EXPECT_FLOAT_EQ(cube->getSize(), 2.0f);
    EXPECT_FLOAT_EQ(cube->getBoundingBox().getExtent().X, 2.0f);
    EXPECT_EQ(cube->getMaterial(0).DiffuseColor, video::SColor(255, 10, 200, 30)) << "a new size keeps the material";

    const std::string file = (tmp().path() / "cube.irr").string();
    ASSERT_TRUE(smgr()->saveScene(file.c_str()));
    // Removes the nodes, so the old cube pointer must not be used from here on. What is found by
    // name afterwards can only have come from the file.
    smgr()->clear();
    ASSERT_TRUE(smgr()->loadScene(file.c_str()));
    auto* loaded = dynamic_cast<CubeSceneNode*>(smgr()->getSceneNodeFromName("Block"));
    ASSERT_NE(loaded, nullptr);
    EXPECT_FLOAT_EQ(loaded->getSize(), 2.0f);
    EXPECT_EQ(loaded->getPosition(), core::vector3df(1, 2, 3));
    EXPECT_EQ(loaded->getMaterial(0).DiffuseColor, video::SColor(255, 10, 200, 30));
    EXPECT_FALSE(loaded->getMaterial(0).Lighting);

    auto* copy = dynamic_cast<CubeSceneNode*>(loaded->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_FLOAT_EQ(copy->getSize(), 2.0f);
    EXPECT_EQ(copy->getMaterial(0).DiffuseColor, video::SColor(255, 10, 200, 30));
    // With a shared mesh, a new size for one cube would reshape the other as well.
    EXPECT_NE(copy->getMesh(), loaded->getMesh()) << "each box has its own mesh";
}

} // namespace
