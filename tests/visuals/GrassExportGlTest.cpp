/*
 * Exports a grass map from a tiny splat map, and grows grass from another, on a real OpenGL device
 * because the splat map is drawn and read back. Both tests build a flat 4 x 4 ground with a 2 x 2
 * splat map through grassOn, then drive the grass object through deserializeAttributes. One checks
 * the written image pixel by pixel, the other checks where the tufts stand. Content paths are
 * relative, so the export runs inside a temporary folder.
 */
#include "GrassFixture.h"
#include "common/GlShaderStage.h"
#include "scene/UserLevelPaths.h"

#include <IImage.h>
#include <ITexture.h>

#include <gtest/gtest.h>

#include <filesystem>

using namespace irr;

namespace {

// The grass map exported from a terrain's splat map, drawn and read back on OpenGL.
class GrassExportGlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!m_stage.open())
            GTEST_SKIP() << "no OpenGL device";
        m_driver = m_stage.device->getVideoDriver();
        m_smgr = m_stage.device->getSceneManager();
    }
    void TearDown() override
    {
        // The user level folder is global and would leak into later tests if an assertion ended
        // the export test early. TearDown also runs after a skip in SetUp.
        setUserLevelFolder(nullptr);
        m_stage.close();
    }

    // Fills the image row by row, so the pixel count must be a multiple of a nonzero width: four
    // pixels at width 2 give height 2, and index 3 lands at (1, 1). The driver owns the returned
    // texture, so callers don't drop it.
    video::ITexture* texture(const char* name, const std::vector<u32>& pixels, u32 width)
    {
        const u32 height = static_cast<u32>(pixels.size()) / width;
        video::IImage* image = m_driver->createImage(video::ECF_A8R8G8B8, {width, height});
        for (u32 i = 0; i < pixels.size(); ++i)
            image->setPixel(i % width, i / width, video::SColor(pixels[i]));
        video::ITexture* made = m_driver->addTexture(name, image);
        image->drop();
        return made;
    }

    // A terrain whose material names "Grass" in layer 2, with the splat map given.
    GrassObject* grassOn(const std::vector<u32>& splat, u32 width)
    {
        auto* terrain = new PhysicsObject(m_smgr->getRootSceneNode(), m_smgr);
        terrain->drop();
        terrain->setBoundType(BT_NONE);
        scene::SMesh* mesh = test::makeGrassGround(4, 4, [](f32, f32) { return 0.0f; });
        scene::IMeshSceneNode* node = m_smgr->addMeshSceneNode(mesh, terrain);
        node->setName("MeshNode");
        mesh->drop();
        terrain->updateBoundingBox();
        node->getMaterial(0).setTexture(0, texture("Content/Textures/Dirt_D.png", {0xFF806040}, 1));
        node->getMaterial(0).setTexture(2, texture("Content/Textures/Grass_D.png", {0xFF20A020}, 1));
        // The splat pixels come from this texture; the path set below has no file behind it in the
        // tests.
        terrain->setLayerTexture(0, 5, texture("FieldSplat", splat, width));
        AttributeSet* in = createAttributeSet();
        in->addString("SplatMapPath", "Content/Levels/Field/FieldSplat.dds");
        terrain->getAttribute("SplatMapPath").read(in);
        in->drop();
        auto* grass = new GrassObject(terrain, m_smgr);
        grass->drop();
        return grass;
    }

    // The export is triggered by reading the attribute as true, so each call is one more request.
    static void requestExport(GrassObject& grass)
    {
        AttributeSet* in = createAttributeSet();
        in->addBool("ExportGrassMap", true);
        grass.deserializeAttributes(in);
        in->drop();
    }

    GlShaderStage m_stage;
    video::IVideoDriver* m_driver = nullptr;
    scene::ISceneManager* m_smgr = nullptr;
    test::TempDir m_tmp;
};

} // namespace

TEST_F(GrassExportGlTest, WritesGreyWhereTheGrassLayerRules)
{
    // Restores the old directory when the test body ends, before the fixture destroys m_tmp.
    const test::WorkingDirectory inside(m_tmp.path());
    std::filesystem::create_directories(m_tmp.path() / "Content/Levels/Field");
    // Green 200 over the rest: grass; green 150 is not above 150; alpha 65 hides it.
    GrassObject* grass = grassOn({0x000AC814, 0x000A9614, 0x410AC814, 0x00C80A0A}, 2);
    // The name follows from the splat map path: FieldSplat.dds becomes FieldGrass.png in the same
    // folder.
    const std::filesystem::path written = m_tmp.path() / "Content/Levels/Field/FieldGrass.png";

    setUserLevelFolder("Content/Workshop/Field/");
    requestExport(*grass);
    EXPECT_FALSE(std::filesystem::exists(written)); // never from a user-made level
    setUserLevelFolder(nullptr);

    requestExport(*grass);
    ASSERT_TRUE(std::filesystem::exists(written));
    // No intermediate file may stay beside the finished map.
    EXPECT_FALSE(std::filesystem::exists(m_tmp.path() / "Content/Levels/Field/FieldGrass.png.tmp.png"));
    video::IImage* map = m_driver->createImageFromFile(written.string().c_str());
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->getDimension(), core::dimension2du(2, 2));
    // Only the first texel passes, with green 200 and alpha 0; the others fail on green 150, alpha
    // 65 and red 200 in turn.
    EXPECT_EQ(map->getPixel(0, 0).color, 0xFF808080u);
    EXPECT_EQ(map->getPixel(1, 0).color, 0xFF000000u);
    EXPECT_EQ(map->getPixel(0, 1).color, 0xFF000000u);
    EXPECT_EQ(map->getPixel(1, 1).color, 0xFF000000u); // red is not the grass layer
    map->drop();
}

// Without a grass map the placement reads the splat map drawn the same way: grass grows only
// where the grass layer rules it.
TEST_F(GrassExportGlTest, PlacementFollowsTheSplatMap)
{
    seedRandom(3);
    // In order the texels are ruled by green, red and blue, and the last is green but hidden by
    // alpha 65. Grass may grow in the first one only.
    GrassObject* grass = grassOn({0x0014C80A, 0x00C80A0A, 0x0A0A0AC8, 0x410AC814}, 2);
    AttributeSet* in = createAttributeSet();
    in->addFloat("Spacing", 0.2f);
    grass->deserializeAttributes(in);
    in->drop();
    ASSERT_TRUE(grass->buildPatches());
    const std::vector<GrassTuftRecord>& records = grass->getTuftRecords();
    // Guards the loop below, which would pass without checking anything if no tuft had been
    // placed.
    ASSERT_GT(records.size(), 5u);
    for (const GrassTuftRecord& r : records) {
        // The 2 x 2 texels stretch over 4 x 4 units, so the first texel covers x and z from 0 to
        // 2.
        EXPECT_LE(r.x, 2.0f);
        EXPECT_LE(r.z, 2.0f);
        EXPECT_EQ(r.density, 1.0f);
    }
}
