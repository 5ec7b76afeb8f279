/*
 * Checks the sky node without a window or GPU: the tests set a node's fields or attributes, call
 * the step under test and read the results back from vertex buffers, materials and getters.
 * Texture coordinates are rebuilt from the first material's texture width and the draw mode, face
 * colours from the diffuse colour and alpha override, and material types from the override kind
 * and a shader lookup. That lookup is a global service which a test may replace, so the fixture
 * clears it afterwards. Changed attributes leave the coordinates pending until the scene registers
 * the node or a test calls the rebuild itself.
 */
#include "visuals/SkyboxObject.h"
#include "common/NullDeviceTest.h"
#include "core/attributes/AttributeSet.h"
#include "scene/SceneObjectFactory.h"
#include "visuals/VisualsServices.h"

#include <ICameraSceneNode.h>
#include <ISceneManager.h>
#include <ITexture.h>
#include <IVideoDriver.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace irr;

namespace {

// A texture of any reported size, also one no driver would make (0 wide).
class SizedTexture : public video::ITexture
{
public:
    // The size is taken as given, so a width of 0 can reach the margin calculation, where dividing
    // by it would fail.
    explicit SizedTexture(core::dimension2du size) : video::ITexture("sized"), m_size(size) {}
    void* lock(video::E_TEXTURE_LOCK_MODE, u32) override { return nullptr; }
    void unlock() override {}
    // Both size getters return references, so they need a member that lives as long as the
    // texture.
    const core::dimension2du& getOriginalSize() const override { return m_size; }
    const core::dimension2du& getSize() const override { return m_size; }
    video::E_DRIVER_TYPE getDriverType() const override { return video::EDT_NULL; }
    video::ECOLOR_FORMAT getColorFormat() const override { return video::ECF_A8R8G8B8; }
    // Four bytes per texel, to agree with the A8R8G8B8 format reported above.
    u32 getPitch() const override { return m_size.Width * 4; }
    void regenerateMipMapLevels(void*) override {}

private:
    core::dimension2du m_size;
};

class SkyboxObjectTest : public test::NullDeviceTest
{
protected:
    // The service outlives the fixture; a lambda left in it would change the material types seen
    // by a later test.
    void TearDown() override
    {
        visualsServices().shaderMaterial = nullptr;
        test::NullDeviceTest::TearDown();
    }

    // The result is a borrowed pointer: after the drop the root node holds the remaining
    // reference, so callers must not drop it again.
    SkyboxObject* make()
    {
        auto* sky = new SkyboxObject(smgr()->getRootSceneNode(), smgr());
        sky->drop(); // the scene graph holds it
        return sky;
    }
};

TEST_F(SkyboxObjectTest, WritesOnlyTheAttributesItsModeUses)
{
    // The order matters: the found names are joined in this order and compared as one text, so the
    // expected texts below must follow it too.
    const char* const all[] = {"SingleDrawCall", "UseCombinedUVs", "NoTopBottom", "AlphaOverride", "OverrideMaterial",
                               "CloudCover",     "GradientBlend",  "StarFade",    "RotationSpeed", "OceanColor"};
    const struct
    {
        s32 kind;
        bool single;
        const char* written; // the names above that are written, as one text
    } cases[] = {
        {SkyboxObject::Default, false, "SingleDrawCall AlphaOverride OverrideMaterial"},
        {SkyboxObject::Default, true, "SingleDrawCall UseCombinedUVs NoTopBottom AlphaOverride OverrideMaterial"},
        {SkyboxObject::Sky, false, "SingleDrawCall AlphaOverride OverrideMaterial GradientBlend StarFade"},
        {SkyboxObject::Clouds, false, "SingleDrawCall AlphaOverride OverrideMaterial CloudCover GradientBlend"},
        {SkyboxObject::Ocean, false, "SingleDrawCall AlphaOverride OverrideMaterial GradientBlend"},
        {SkyboxObject::Layered, true,
         "SingleDrawCall UseCombinedUVs NoTopBottom AlphaOverride OverrideMaterial CloudCover GradientBlend StarFade "
         "RotationSpeed OceanColor"},
    };
    for (const auto& c : cases) {
        SkyboxObject* sky = make();
        sky->setOverrideMaterial(c.kind);
        sky->setSingleDrawCall(c.single);
        sky->setNoTopBottom(true); // written only in single-draw mode
        AttributeSet out;
        sky->serializeAttributes(&out);
        std::string written;
        // The separator goes in front of a name only once the text has content, which keeps the
        // ends free of spaces.
        for (const char* name : all)
            if (out.existsAttribute(name))
                written += (written.empty() ? "" : " ") + std::string(name);
        EXPECT_EQ(written, c.written) << "kind " << c.kind << " single " << c.single;
    }
}

TEST_F(SkyboxObjectTest, AttributesRoundTripAndMarkTheTextureCoordinatesPending)
{
    // Layered with a single draw is the mode that writes all ten attributes; with separate faces
    // UseCombinedUVs and NoTopBottom would be missing from the output, and the copy could not
    // receive them.
    SkyboxObject* source = make();
    AttributeSet in;
    in.addBool("SingleDrawCall", true);
    in.addBool("UseCombinedUVs", false);
    in.addBool("NoTopBottom", true);
    in.addFloat("AlphaOverride", 0.75f);
    in.addEnum("OverrideMaterial", "Layered", nullptr);
    in.addFloat("CloudCover", 0.2f);
    in.addFloat("GradientBlend", 0.3f);
    in.addFloat("StarFade", 0.4f);
    in.addFloat("RotationSpeed", 2.0f);
    in.addColorf("OceanColor", video::SColorf(0.1f, 0.2f, 0.3f, 1.0f));
    source->deserializeAttributes(&in);
    AttributeSet out;
    source->serializeAttributes(&out);

    SkyboxObject* copy = make();
    smgr()->drawAll(); // the pending coordinates are built on registration
    // The flag has to be down first, or the check after deserializing would pass on the state left
    // by construction.
    EXPECT_FALSE(copy->areUVsPending());
    copy->deserializeAttributes(&out);
    EXPECT_TRUE(copy->areUVsPending());
    EXPECT_TRUE(copy->getSingleDrawCall());
    EXPECT_FALSE(copy->getUseCombinedUVs());
    EXPECT_TRUE(copy->getNoTopBottom());
    EXPECT_FLOAT_EQ(copy->getAlphaOverride(), 0.75f);
    EXPECT_EQ(copy->getOverrideMaterial(), SkyboxObject::Layered);
    // One draw needs one material, so the other five faces are not offered.
    EXPECT_EQ(copy->getMaterialCount(), 1u);
    // What the sky shaders read.
    const video::SColorf values = copy->skyColour(0);
    // The first shader colour packs four unrelated numbers: cloud cover in red, gradient blend in
    // green, star fade in blue and the alpha override in alpha.
    EXPECT_FLOAT_EQ(values.r, 0.2f);
    EXPECT_FLOAT_EQ(values.g, 0.3f);
    EXPECT_FLOAT_EQ(values.b, 0.4f);
    EXPECT_FLOAT_EQ(values.a, 0.75f);
    EXPECT_FLOAT_EQ(copy->skyColour(1).b, 0.3f);
    EXPECT_FLOAT_EQ(copy->cloudSpeed(), 2.0f);
    EXPECT_FLOAT_EQ(copy->effectiveAlpha(), 0.75f);
    EXPECT_EQ(copy->shaderRole(), ShaderOwner::Role::Sky);

    // A number that names no sky shader reads as Default.
    AttributeSet bad;
    // The copy is still Layered here, so this also shows that a bad number resets the kind instead
    // of leaving the old one.
    bad.addInt("OverrideMaterial", 9);
    copy->deserializeAttributes(&bad);
    EXPECT_EQ(copy->getOverrideMaterial(), SkyboxObject::Default);
}

TEST_F(SkyboxObjectTest, TextureCoordinatesFollowTheTextureWidthAndTheDrawMode)
{
    // One texel is 1/1024 = 0.0009765625, and two are 0.001953125. The atlas has four columns and
    // two rows, so a cell is 0.25 by 0.5: face 4 lies in column 0, row 1 and runs from 0 to 0.25
    // across and 0.5 to 1 down, less one texel at each edge, which gives 0.2490234375 on the right
    // and 0.5009765625 at the top.
    SizedTexture wide({1024, 1024});
    SizedTexture empty({0, 64});
    const struct
    {
        video::ITexture* texture;
        bool single;
        bool combined;
        u32 face;
        f32 left, right, top, bottom;
    } cases[] = {
        // Separate faces keep two texels off every edge.
        {&wide, false, true, 0, 0.001953125f, 0.998046875f, 0.001953125f, 0.998046875f},
        // One draw from an atlas: face 4 is the first cell of the second row, one texel in.
        {&wide, true, true, 4, 0.0009765625f, 0.2490234375f, 0.5009765625f, 0.9990234375f},
        {&wide, true, false, 2, 0.001953125f, 0.998046875f, 0.001953125f, 0.998046875f},
        // No texture, or one without width: no margin.
        {nullptr, false, true, 1, 0.0f, 1.0f, 0.0f, 1.0f},
        {&empty, true, true, 3, 0.75f, 1.0f, 0.0f, 0.5f},
    };
    for (const auto& c : cases) {
        SkyboxObject* sky = make();
        sky->getMaterial(0).setTexture(0, c.texture);
        sky->setSingleDrawCall(c.single);
        sky->setUseCombinedUVs(c.combined);
        sky->rebuildUVs();
        // Faces take four consecutive vertices each. Corners 0 and 2 are diagonal opposites, so
        // these two give all four edges of the rectangle.
        const video::S3DVertex* v = &sky->getBoxBuffer()->Vertices[4 * c.face];
        // Corners 0 to 3 of a side face: (right, bottom), (left, bottom), (left, top), (right, top).
        EXPECT_FLOAT_EQ(v[0].TCoords.X, c.right) << "face " << c.face;
        EXPECT_FLOAT_EQ(v[0].TCoords.Y, c.bottom) << "face " << c.face;
        EXPECT_FLOAT_EQ(v[2].TCoords.X, c.left) << "face " << c.face;
        EXPECT_FLOAT_EQ(v[2].TCoords.Y, c.top) << "face " << c.face;
        // The node stays in the scene graph after this pass, while the textures are locals of the
        // test; the material must not keep a pointer to them.
        sky->getMaterial(0).setTexture(0, nullptr);
    }
    // The floor turns the other way round; the side buffer copies the box with four faces.
    SkyboxObject* sky = make();
    sky->rebuildUVs();
    // Vertices 20 and 22 are corners 0 and 2 of face 5. Without a texture there is no margin, so
    // the values are exact, and they are the reverse of a side face's (1, 1) and (0, 0).
    EXPECT_EQ(sky->getBoxBuffer()->Vertices[20].TCoords, core::vector2df(0.0f, 0.0f));
    EXPECT_EQ(sky->getBoxBuffer()->Vertices[22].TCoords, core::vector2df(1.0f, 1.0f));
    // Six indices per face: 4 x 6 = 24 for the sides and 6 x 6 = 36 for the box. Vertex 7 is the
    // last corner of face 1.
    EXPECT_EQ(sky->getSideBuffer()->getIndexCount(), 24u);
    EXPECT_EQ(sky->getBoxBuffer()->getIndexCount(), 36u);
    EXPECT_EQ(sky->getSideBuffer()->Vertices[7].Pos, core::vector3df(1, 1, -1));
}

TEST_F(SkyboxObjectTest, FaceColoursTakeTheDiffuseColourAndTheAlphaOverride)
{
    // The factor scales the full alpha of 255 and the fraction is cut off: 0.5 gives 127.5, stored
    // as 127. NaN has to be caught before the conversion, since turning it into an integer is
    // undefined.
    const struct
    {
        f32 factor;
        u32 alpha;
    } cases[] = {
        {0.5f, 127u}, {1.0f, 255u},
        {2.0f, 255u}, // saturates instead of wrapping round the byte
        {-1.0f, 0u},  {std::numeric_limits<f32>::quiet_NaN(), 0u},
    };
    for (const auto& c : cases) {
        SkyboxObject* sky = make();
        sky->getMaterial(3).DiffuseColor = video::SColor(255, 10, 20, 30);
        sky->setAlphaOverride(c.factor);
        sky->updateFaceColours(sky->getBoxBuffer());
        // Vertices 12 to 15 are the four corners of face 3, the one coloured above.
        for (u32 corner = 12; corner < 16; ++corner)
            EXPECT_EQ(sky->getBoxBuffer()->Vertices[corner].Color, video::SColor(c.alpha, 10, 20, 30))
                << "factor " << c.factor;
        // The factor goes into the vertices alone; written back to the material, it would be
        // applied again at the next update.
        EXPECT_EQ(sky->getMaterial(3).DiffuseColor.getAlpha(), 255u) << "the material itself stays";
    }
}

TEST_F(SkyboxObjectTest, MaterialTypesFollowTheOverride)
{
    // Adding 100 makes the result reveal which index was asked for: 144 means shader 44, and 147
    // means shader 47.
    visualsServices().shaderMaterial = [](int index) { return 100 + index; };
    const auto solid = video::EMT_SOLID, alpha = video::EMT_TRANSPARENT_ALPHA_CHANNEL;
    // In Default the first face decides: if it is solid, even a transparent second face keeps its
    // type; if not, the non-solid faces change and solid ones stay. The other kinds replace both
    // types whatever they were.
    const struct
    {
        s32 kind;
        video::E_MATERIAL_TYPE first, second;
        s32 expectFirst, expectSecond;
    } cases[] = {
        {SkyboxObject::Default, solid, alpha, solid, alpha}, // a solid first face: as loaded
        {SkyboxObject::Default, alpha, solid, 144, solid},   // the plain sky shader for the non-solid
        {SkyboxObject::Sky, solid, solid, 145, 145},         {SkyboxObject::Clouds, solid, alpha, 146, 146},
        {SkyboxObject::Layered, alpha, alpha, 147, 147},
    };
    for (const auto& c : cases) {
        SkyboxObject* sky = make();
        sky->setOverrideMaterial(c.kind);
        sky->getMaterial(0).MaterialType = c.first;
        sky->getMaterial(1).MaterialType = c.second;
        sky->updateMaterialTypes();
        EXPECT_EQ(sky->getMaterial(0).MaterialType, c.expectFirst) << "kind " << c.kind;
        EXPECT_EQ(sky->getMaterial(1).MaterialType, c.expectSecond) << "kind " << c.kind;
    }
    // Before the shaders are made the faces keep what they have.
    visualsServices().shaderMaterial = [](int) { return -1; };
    // A negative index means there is no such material, and it must not be stored as a material
    // type.
    SkyboxObject* sky = make();
    sky->setOverrideMaterial(SkyboxObject::Sky);
    sky->getMaterial(0).MaterialType = alpha;
    sky->updateMaterialTypes();
    EXPECT_EQ(sky->getMaterial(0).MaterialType, alpha);
}

TEST_F(SkyboxObjectTest, AnOrthogonalCameraShowsTheFaceItLooksAt)
{
    // The largest component picks the face. In the tie (1, 1, 0) X wins over Y; a zero direction
    // falls to face 2 and NaN to face 0, so the result is a valid face index even for unusable
    // input.
    const struct
    {
        core::vector3df direction;
        u32 face;
    } cases[] = {
        {{0, -1, 0}, 5}, {{0, 1, 0}, 4}, {{1, 0, 0}, 0},
        {{-1, 0, 0}, 2}, {{0, 0, 1}, 1}, {{0, 0, -1}, 3},
        {{1, 1, 0}, 0},  {{0, 0, 0}, 2}, {{std::nanf(""), std::nanf(""), std::nanf("")}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SkyboxObject::faceForViewDirection(c.direction), c.face)
            << c.direction.X << ", " << c.direction.Y << ", " << c.direction.Z;
}

TEST_F(SkyboxObjectTest, ACloneCopiesTheFacesButNotTheSkyValues)
{
    // Both values differ from the defaults checked at the end (0.5 and Default), so a clone that
    // copied them would be noticed.
    SkyboxObject* sky = make();
    AttributeSet in;
    in.addFloat("CloudCover", 0.9f);
    in.addEnum("OverrideMaterial", "Clouds", nullptr);
    sky->deserializeAttributes(&in);
    // Each face gets its own colour, such as (5, 10, 15) for face 5, so swapped faces would show.
    for (u32 i = 0; i < SkyboxObject::FaceCount; ++i)
        sky->getMaterial(i).DiffuseColor = video::SColor(255, i, 2 * i, 3 * i);
    auto* copy = dynamic_cast<SkyboxObject*>(sky->clone(smgr()->getRootSceneNode(), smgr()));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getParent(), smgr()->getRootSceneNode());
    for (u32 i = 0; i < SkyboxObject::FaceCount; ++i)
        EXPECT_EQ(copy->getMaterial(i).DiffuseColor, sky->getMaterial(i).DiffuseColor);
    EXPECT_FLOAT_EQ(copy->getCloudCover(), 0.5f);
    EXPECT_EQ(copy->getOverrideMaterial(), SkyboxObject::Default);
}

TEST_F(SkyboxObjectTest, TheMoonPhaseReachesOnlyLayeredSkies)
{
    // Registering textures under the moon file names lets the phase lookup find these and makes
    // the pointers comparable. File numbers start at 1, so phase 0 is MoonPhase01.
    video::ITexture* moons[8];
    for (s32 i = 0; i < 8; ++i) {
        const std::string name = "Content/Models/Environment/Skydome/MoonPhase0" + std::to_string(i + 1) + ".dds";
        moons[i] = driver()->addTexture({4, 4}, name.c_str());
    }
    SkyboxObject* layered = make();
    layered->setOverrideMaterial(SkyboxObject::Layered);
    SkyboxObject* plain = make();
    plain->setOverrideMaterial(SkyboxObject::Sky);
    // One below another object counts too.
    auto* nested = new SkyboxObject(plain, smgr());
    nested->drop();
    nested->setOverrideMaterial(SkyboxObject::Layered);

    // Phases wrap at eight in both directions: 8 becomes 0 and -1 becomes 7. A bare remainder
    // would leave -1 negative in C++.
    const struct
    {
        s32 phase;
        s32 texture;
    } cases[] = {{0, 0}, {2, 2}, {7, 7}, {8, 0}, {-1, 7}};
    for (const auto& c : cases) {
        // The return value counts the skies that were given the moon, here the two layered ones
        // out of three.
        EXPECT_EQ(setSkyMoonPhase(smgr(), c.phase), 2u);
        EXPECT_EQ(layered->getMoonTexture(), moons[c.texture]) << "phase " << c.phase;
        EXPECT_EQ(nested->getMoonTexture(), moons[c.texture]) << "phase " << c.phase;
        EXPECT_EQ(plain->getMoonTexture(), nullptr);
    }
    EXPECT_EQ(setSkyMoonPhase(nullptr, 1), 0u);
}

TEST_F(SkyboxObjectTest, TheFactoryMakesItUnderBothNames)
{
    registerSkyboxTypes();
    auto* factory = new SceneObjectFactory(smgr());
    for (const char* name : {"SkyboxObject", "skyBox"}) {
        scene::ISceneNode* node = factory->addSceneNode(name, smgr()->getRootSceneNode());
        // The cast gives null both for an unknown name and for a node of another type, so one
        // check covers both.
        EXPECT_NE(dynamic_cast<SkyboxObject*>(node), nullptr) << name;
    }
    factory->drop();
}

TEST_F(SkyboxObjectTest, NothingIsDrawnWithoutACameraAndItRegistersForTheSkyPass)
{
    SkyboxObject* sky = make();
    sky->getMaterial(0).setTexture(0, driver()->addTexture({8, 8}, "face0"));
    sky->render(); // no active camera: nothing, no crash
    EXPECT_EQ(sky->getBoundingBox().MinEdge, core::vector3df(0, 0, 0));
    EXPECT_EQ(sky->getBoundingBox().MaxEdge, core::vector3df(0, 0, 0));
    // A camera added this way becomes the active one, which the sky needs to be drawn.
    smgr()->addCameraSceneNode();
    driver()->beginScene();
    smgr()->drawAll();
    driver()->endScene();
    EXPECT_FALSE(sky->areUVsPending());
    // Read after endScene, where the driver records the frame's count. Above zero, it shows that
    // registration led to a real draw.
    EXPECT_GT(driver()->getPrimitiveCountDrawn(), 0u);
}

} // namespace
