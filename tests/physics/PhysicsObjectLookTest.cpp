// A physics object's look: the textures its mesh finds by name on disk, and the shader flag
// words of its materials, over the null driver.
#include "PhysicsBodyFixture.h"

#include "content/texture/DdsImageLoader.h"
#include "content/texture/TextureAlpha.h"
#include "physics/PhysicsObjectLook.h"
#include "render/EffectHandler.h"
#include "render/RenderLists.h"
#include "scene/ClassObject.h"

#include <IAnimatedMeshSceneNode.h>
#include <ICameraSceneNode.h>
#include <ILightSceneNode.h>
#include <IMeshCache.h>
#include <ISkinnedMesh.h>
#include <ITexture.h>
#include <SAnimatedMesh.h>
#include <SMesh.h>
#include <SMeshBuffer.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace irr;

namespace {

// A 1 x 1 uncompressed DDS file, with or without an alpha channel.
std::string ddsFile(bool alpha)
{
    // The four-byte magic and the 124-byte header make 128 bytes. The string starts zero-filled,
    // so each header field not written below stays zero.
    std::string bytes(128, '\0');
    // Offsets count from the start of the file, magic included, so the header's first field sits
    // at 4. The value is copied in the host's byte order, which gives a valid file on
    // little-endian machines.
    auto put = [&](std::size_t at, u32 value) { std::memcpy(&bytes[at], &value, 4); };
    std::memcpy(&bytes[0], "DDS ", 4);
    put(4, 124);
    put(8, 0x1 | 0x2 | 0x4 | 0x8 | 0x1000);
    put(12, 1);
    put(16, 1);
    // The row pitch in bytes: one pixel of 32 bits takes 4.
    put(20, 4);
    put(76, 32);
    // The alpha bit here and the alpha mask below change together. A file without alpha still has
    // 32-bit pixels, so its size and layout stay the same.
    put(80, 0x40 | (alpha ? 0x1 : 0x0));
    put(88, 32);
    put(92, 0x00FF0000);
    put(96, 0x0000FF00);
    put(100, 0x000000FF);
    put(104, alpha ? 0xFF000000 : 0);
    put(108, 0x1000);
    // Both variants carry the same pixel, with 0xff in its fourth byte. A test that tells them
    // apart can therefore do so only by the header, not by the pixel data.
    return bytes + std::string("\x80\x80\x80\xff", 4);
}

// Three vertices and one face, with no material library named. Textures found for a mesh of this
// text must come from file names, not from the mesh itself.
const char* const TriangleObj = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";

// Shared ground for the look tests. It swaps the look services for known ones and builds small
// meshes straight into the mesh cache, so most tests need no mesh file on disk. Objects it hands
// out belong to the scene, not to the test.
class PhysicsObjectLookTest : public phystest::PhysicsBodyFixture
{
protected:
    void SetUp() override
    {
        PhysicsBodyFixture::SetUp();
        // Textures here are DDS files, so the loader has to be on the driver before a test makes
        // its first object with a mesh.
        registerDdsImageLoader(driver());
        // The services are shared state reached by reference, so they are put back to their
        // defaults before the test installs its own hooks.
        objectLookServices() = ObjectLookServices();
        // The answer is the same for each flag word and differs from Irrlicht's default EMT_SOLID.
        // A material of this type shows that the hook was asked and its answer used.
        objectLookServices().materialTypeForFlags = [this](u32 flags) {
            m_asked.push_back(flags);
            return static_cast<int>(video::EMT_TRANSPARENT_ALPHA_CHANNEL);
        };
    }
    void TearDown() override
    {
        // The hook captured this fixture. It has to be gone before the fixture is destroyed, or a
        // later lookup would call into a dead object.
        objectLookServices() = ObjectLookServices();
        PhysicsBodyFixture::TearDown();
    }

    // Makes an object under the scene root and gives it a mesh by name. The pointer returned is
    // borrowed: it stays valid as long as the object remains in the scene.
    PhysicsObject* objectWithMesh(const char* path)
    {
        auto* object = new PhysicsObject(smgr()->getRootSceneNode(), smgr(), -1);
        // The root scene node took its own reference in the constructor, so giving up the
        // creator's reference leaves the scene as the owner.
        object->drop();
        object->setMeshFileName(path);
        return object;
    }

    // A mesh of count one-triangle buffers, entered in the mesh cache under the name.
    void cacheMesh(const char* name, u32 count)
    {
        auto* mesh = new scene::SMesh();
        // Each buffer brings one material, so count is also the number of materials the object
        // will see.
        for (u32 i = 0; i < count; ++i) {
            auto* buffer = new scene::SMeshBuffer();
            buffer->Vertices.push_back(video::S3DVertex(0, 0, 0, 0, 1, 0, 0xFFFFFFFF, 0, 0));
            buffer->Vertices.push_back(video::S3DVertex(1, 0, 0, 0, 1, 0, 0xFFFFFFFF, 0, 0));
            buffer->Vertices.push_back(video::S3DVertex(0, 1, 0, 0, 1, 0, 0xFFFFFFFF, 0, 0));
            buffer->Indices.push_back(0);
            buffer->Indices.push_back(1);
            buffer->Indices.push_back(2);
            // The mesh's box is built from the boxes of its buffers, so each buffer has to be
            // measured before the mesh is.
            buffer->recalculateBoundingBox();
            mesh->addMeshBuffer(buffer);
            // The mesh holds a reference of its own by now. The same pattern of add, then drop,
            // hands the mesh to the animated mesh and that one to the cache.
            buffer->drop();
        }
        mesh->recalculateBoundingBox();
        auto* animated = new scene::SAnimatedMesh(mesh);
        mesh->drop();
        smgr()->getMeshCache()->addMesh(name, animated);
        animated->drop();
    }

    // A one-triangle skinned mesh with the number of joints, in the mesh cache.
    void cacheSkinnedMesh(const std::string& name, u32 joints)
    {
        scene::ISkinnedMesh* mesh = smgr()->createSkinnedMesh();
        // A skinned mesh makes and owns its buffers, so unlike the plain buffers above this one is
        // not dropped.
        scene::SSkinMeshBuffer* buffer = mesh->addMeshBuffer();
        buffer->Vertices_Standard.push_back(video::S3DVertex(0, 0, 0, 0, 1, 0, 0xFFFFFFFF, 0, 0));
        buffer->Vertices_Standard.push_back(video::S3DVertex(1, 0, 0, 0, 1, 0, 0xFFFFFFFF, 0, 0));
        buffer->Vertices_Standard.push_back(video::S3DVertex(0, 1, 0, 0, 1, 0, 0xFFFFFFFF, 0, 0));
        buffer->Indices.push_back(0);
        buffer->Indices.push_back(1);
        buffer->Indices.push_back(2);
        // The joints have no parent, keys or weights. Nothing moves; the tests need just their
        // number.
        for (u32 i = 0; i < joints; ++i)
            mesh->addJoint(nullptr);
        // Buffers and joints must be complete before this call, which prepares the mesh for use.
        mesh->finalize();
        smgr()->getMeshCache()->addMesh(name.c_str(), mesh);
        mesh->drop();
    }

    std::vector<u32> m_asked;
};

// Plain string work, with no fixture or driver. The mesh's extension gives way to _D.dds, a name
// that already ends in _D is not given a second one, and an override replaces the file name while
// the mesh's folder stays.
TEST(TextureNaming, FindsTheMapsBesideTheMesh)
{
    struct Case
    {
        const char* mesh;
        const char* override;
        const char* diffuse;
    };
    // A null override counts as an empty one. In Content/v1.2/Crate the last dot belongs to a
    // folder, so it must not be taken for the start of an extension. A refused override gives an
    // empty path and does not fall back to the mesh's own name.
    const Case cases[] = {
        {"Content/Meshes/Crate.obj", "", "Content/Meshes/Crate_D.dds"},
        {"Content/Meshes/Crate.obj", nullptr, "Content/Meshes/Crate_D.dds"},
        {"Content/Meshes/Rock_D.dds", "", "Content/Meshes/Rock_D.dds"},
        {"Content/Meshes/Rock", "", "Content/Meshes/Rock_D.dds"},
        {"Content/Meshes/Crate.obj", "Barrel.png", "Content/Meshes/Barrel_D.dds"},
        {"Content/v1.2/Crate", "", "Content/v1.2/Crate_D.dds"},
        // An override that leads out of the mesh's folder is refused.
        {"Content/Meshes/Crate.obj", "../Secret.png", ""},
        {"Content/Meshes/Crate.obj", "Sub/Secret.png", ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(diffuseTexturePath(c.mesh, c.override).c_str(), c.diffuse) << c.mesh << " / " << c.override;
    // The flag chooses the map: false gives _N, true gives _S. The result ends in .dds even when
    // the diffuse map is a .png, and a name without _D has no siblings, which an empty string
    // reports.
    EXPECT_STREQ(siblingMapPath("Content/Meshes/Crate_D.dds", false).c_str(), "Content/Meshes/Crate_N.dds");
    EXPECT_STREQ(siblingMapPath("Content/Meshes/Crate_D.png", true).c_str(), "Content/Meshes/Crate_S.dds");
    EXPECT_STREQ(siblingMapPath("Content/Meshes/Crate.dds", false).c_str(), "");
}

TEST_F(PhysicsObjectLookTest, AMeshOnDiskTakesTheTexturesThatExist)
{
    // All the files have to exist before loadMesh, which looks for the maps as it loads.
    // Crate_S.dds is left out on purpose, to check the empty specular layer.
    const std::string mesh = tmp().write("Crate.obj", TriangleObj);
    tmp().write("Crate_D.dds", ddsFile(false));
    tmp().write("Crate_N.dds", ddsFile(false));
    // A level's paths stay inside Content/; the test's folder is reached through loadMesh.
    auto* object = new PhysicsObject(smgr()->getRootSceneNode(), smgr(), -1);
    object->drop();
    ASSERT_TRUE(object->loadMesh(mesh.c_str()));
    auto* node = dynamic_cast<scene::IAnimatedMeshSceneNode*>(object->getMeshNode());
    ASSERT_TRUE(node);
    // Irrlicht can leave nodes marked as debug objects out of a saved scene. The mark sets this
    // generated node apart from nodes that belong to the level.
    EXPECT_TRUE(node->isDebugObject());
    ASSERT_EQ(node->getMaterialCount(), 1u);
    const video::SMaterial& material = node->getMaterial(0);
    ASSERT_TRUE(material.getTexture(0));
    EXPECT_STREQ(material.getTexture(0)->getName().getPath().c_str(), tmp().file("Crate_D.dds").c_str());
    ASSERT_TRUE(material.getTexture(1));
    EXPECT_STREQ(material.getTexture(1)->getName().getPath().c_str(), tmp().file("Crate_N.dds").c_str());
    EXPECT_FALSE(material.getTexture(2)) << "no specular file, no specular map";
    EXPECT_EQ(material.AntiAliasing, video::EAAM_SIMPLE);
    EXPECT_EQ(material.TextureLayer[0].AnisotropicFilter, 16);
    EXPECT_EQ(material.MaterialType, video::EMT_TRANSPARENT_ALPHA_CHANNEL) << "the shader manager's type";

    // A mesh that does not load leaves no mesh node.
    EXPECT_FALSE(object->loadMesh(tmp().file("Missing.obj").c_str()));
    // The first load had succeeded, so this also checks that a failed load removes the old mesh
    // node and does not keep showing it.
    EXPECT_FALSE(object->getMeshNode());
    EXPECT_FALSE(object->loadMesh(""));
}

TEST_F(PhysicsObjectLookTest, ALevelsCrateLoadsItsMeshUnlessTheLevelSavedOne)
{
    // The attributes only name the mesh. Reading them loads nothing yet; the first OnAnimate
    // decides between loading the file and adopting a child that is already there.
    auto fill = [](io::IAttributes* a) { a->addString("MeshFileName", "Content/Meshes/Crate.obj"); };
    PhysicsObject* crate = load(fill);
    EXPECT_FALSE(crate->getMeshNode()) << "the level's children come after the attributes";
    // The first frame: by now a level would have added its children, and as there is none here,
    // the named mesh is loaded.
    crate->OnAnimate(0);
    scene::ISceneNode* node = crate->getMeshNode();
    ASSERT_TRUE(node);
    // The index is the texture layer: diffuse on 0, normal on 1, specular on 2.
    const char* const maps[] = {"Content/Meshes/Crate_D.dds", "Content/Meshes/Crate_N.dds",
                                "Content/Meshes/Crate_S.dds"};
    for (u32 layer = 0; layer < 3; ++layer) {
        video::ITexture* texture = node->getMaterial(0).getTexture(layer);
        ASSERT_TRUE(texture) << layer;
        // The engine may keep a longer path than the one asked for, so a part of it is searched.
        // Irrlicht's find gives -1 when there is no match.
        EXPECT_NE(core::stringc(texture->getName().getPath()).find(maps[layer]), -1) << layer;
    }

    PhysicsObject* saved = load(fill);
    // Stands for the mesh node saved with the level. It must be added before the first OnAnimate,
    // or the object would load one of its own.
    scene::ISceneNode* own = addMeshNode(saved, core::vector3df(1, 1, 1));
    saved->OnAnimate(0);
    EXPECT_EQ(saved->getMeshNode(), own);
    // A single child shows that the named mesh was not loaded beside the saved one.
    EXPECT_EQ(saved->getChildren().size(), 1u);
}

TEST_F(PhysicsObjectLookTest, FlagWordsFollowAlphaTransparencyAndHighlight)
{
    cacheMesh("Content/Look/One.obj", 1);
    PhysicsObject* object = objectWithMesh("Content/Look/One.obj");
    scene::ISceneNode* node = object->getMeshNode();
    ASSERT_TRUE(node);
    // Word 0 is an existing material with no features. It differs from -1, which reports a
    // material that is not there.
    EXPECT_EQ(object->getMaterialFlagWord(0), 0);
    // The same name in other letters loads nothing again.
    object->setMeshFileName("content/look/ONE.OBJ");
    // The node pointer is compared because a reload would make a new node, even if it showed the
    // same mesh.
    EXPECT_EQ(object->getMeshNode(), node);

    // An alpha below 1 is enough to make the object transparent, without a call to
    // setHasTransparency.
    object->setAlphaOverride(0.5f);
    EXPECT_TRUE(object->getHasTransparency());
    EXPECT_EQ(object->getMaterialFlagWord(0), static_cast<s32>(OSF_TRANSPARENCY));
    EXPECT_EQ(object->getMeshNode()->getMaterial(0).BlendOperation, video::EBO_ADD);

    object->setUseTransparencyRef(true);
    // The whole word is compared, not one bit: the reference variant takes the place of
    // OSF_TRANSPARENCY and is not added to it.
    EXPECT_EQ(object->getMaterialFlagWord(0), static_cast<s32>(OSF_TRANSPARENCY_REF));
    // Alpha to coverage is added to the simple anti-aliasing the material had before, so both bits
    // must be set.
    EXPECT_EQ(object->getMeshNode()->getMaterial(0).AntiAliasing, video::EAAM_SIMPLE | video::EAAM_ALPHA_TO_COVERAGE);

    object->setIsHighlighted(true);
    EXPECT_EQ(object->getEffectiveHighlightColor().color, 0xFFBEBE32u) << "black asks for the default";
    EXPECT_TRUE(object->getMaterialFlagWord(0) & OSF_HIGHLIGHT);
    object->setHighlightColor(video::SColor(0xFF102030));
    // The outline value is the highlight colour without its alpha: 0xFF102030 gives 0x102030. It
    // reads 0 once the highlight is off, though the colour was not reset.
    EXPECT_EQ(object->getOutlineFlags(), 0x102030u);
    object->setIsHighlighted(false);
    EXPECT_EQ(object->getOutlineFlags(), 0u);
    EXPECT_FALSE(object->getMaterialFlagWord(0) & OSF_HIGHLIGHT);
}

// The alpha used for drawing is the override times the fade factor, and the rounding to 1 applies
// to that product. The stored override keeps its value, which the later fade brings to light.
TEST_F(PhysicsObjectLookTest, AnAlphaWithinAMillionthOfOneIsOneAndRefreshesNothing)
{
    cacheMesh("Content/Look/One.obj", 1);
    PhysicsObject* object = objectWithMesh("Content/Look/One.obj");
    // Transparency is switched on first, so the word already has its bit. The changes of alpha
    // below then leave the word alone, and no lookup should follow.
    object->setHasTransparency(true);
    const u32 before = object->getMaterialTypeLookups();
    // It is 0.0000005 short of 1, which is less than a millionth, so the effective alpha is
    // exactly 1.
    object->setAlphaOverride(0.9999995f);
    EXPECT_EQ(object->getEffectiveAlpha(), 1.0f);
    EXPECT_EQ(object->getMaterialTypeLookups(), before);
    object->setFadeFactor(0.5f);
    // 0.9999995 times 0.5 is about 0.4999998. A result of 0.5 would mean that the override itself
    // had been rounded.
    EXPECT_FLOAT_EQ(object->getEffectiveAlpha(), 0.4999998f);
    EXPECT_EQ(object->getMaterialTypeLookups(), before) << "the transparent word it had already";
}

TEST_F(PhysicsObjectLookTest, EveryMaterialGetsAWordHoweverManyThereAre)
{
    cacheMesh("Content/Look/Ten.obj", 10);
    PhysicsObject* object = objectWithMesh("Content/Look/Ten.obj");
    ASSERT_EQ(object->getMaterialCount(), 10u);
    object->setAlphaOverride(0.25f);
    for (u32 i = 0; i < 10; ++i)
        EXPECT_EQ(object->getMaterialFlagWord(i), static_cast<s32>(OSF_TRANSPARENCY)) << i;
    // Ten materials have the indices 0 to 9, so 10 is the first one past the end and gives -1.
    EXPECT_EQ(object->getMaterialFlagWord(10), -1);
}

TEST_F(PhysicsObjectLookTest, TheShaderSkinsAtMostSixtyNineJoints)
{
    // The fixture reset the services, so skinning on the graphics card is switched on here. The
    // joint count is then what decides the bit.
    objectLookServices().gpuSkinning = [] { return true; };
    // The pair stands on both sides of the limit: 69 joints get the skinning bit and 70 do not. If
    // MaxGpuSkinningJoints changes, these numbers must move with it, or the border is no longer
    // tested.
    for (const u32 joints : {69u, 70u}) {
        const std::string name = "Content/Look/Skin" + std::to_string(joints) + ".x";
        cacheSkinnedMesh(name, joints);
        PhysicsObject* object = objectWithMesh(name.c_str());
        ASSERT_TRUE(object->getMeshNode());
        EXPECT_EQ(object->getSkinningJointCount(), joints);
        EXPECT_EQ((object->getMaterialFlagWord(0) & OSF_SKINNING) != 0, joints <= MaxGpuSkinningJoints) << joints;
    }
}

TEST_F(PhysicsObjectLookTest, VertexColorFadesAlphaTowardTheTop)
{
    // bottomAlpha belongs to vertex 0 at the foot of the triangle, topAlpha to vertex 2 at its
    // tip. With a start of 0.5 they are 255 and 0. A lift of -2 puts the triangle between y -2 and
    // -1, where nothing fades.
    struct Case
    {
        const char* what;
        f32 start, lift;
        u32 bottomAlpha, topAlpha;
        bool white;
    };
    // The triangle spans y 0 to 1, lifted by lift.
    const Case cases[] = {
        {"a start of 1 makes every vertex opaque white", 1.0f, 0.0f, 255, 255, true},
        {"half way up the fade begins; the top is clear", 0.5f, 0.0f, 255, 0, false},
        {"a buffer with no height above 0 stays opaque", 0.5f, -2.0f, 255, 255, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The fade is written into the cached buffer itself, so each case needs a mesh of its own
        // name. A shared one would carry the colours of the case before.
        const std::string name = "Content/Look/Fade" + std::to_string(n++) + ".obj";
        cacheMesh(name.c_str(), 1);
        scene::IMeshBuffer* buffer = smgr()->getMesh(name.c_str())->getMesh(0)->getMeshBuffer(0);
        // The cast holds because cacheMesh fills its buffers with S3DVertex. The pointer is kept
        // and read again after the override, so the object has to change this very buffer.
        auto* vertices = static_cast<video::S3DVertex*>(buffer->getVertices());
        for (u32 i = 0; i < 3; ++i) {
            vertices[i].Pos.Y += c.lift;
            // The starting alpha is 0x80 and the red 0x10, values that no case expects. An alpha
            // of 255 or 0 below must therefore have been written by the object.
            vertices[i].Color = video::SColor(0x80102030);
        }
        // Writing to the vertices leaves the stored box as it was, so it is measured again before
        // the object takes the mesh.
        buffer->recalculateBoundingBox();
        PhysicsObject* object = objectWithMesh(name.c_str());
        io::IAttributes* a = attributes();
        object->serializeAttributes(a);
        // The start height is changed by a round trip: write all attributes, replace one, read
        // them back. The others keep their values. It comes before the override, whose effect on
        // the vertices is checked straight after it.
        a->setAttribute("VertexFadeHeightStart", c.start);
        object->deserializeAttributes(a);
        object->setMaterialOverride(MO_VERTEX_COLOR);
        EXPECT_EQ(vertices[0].Color.getAlpha(), c.bottomAlpha) << c.what;
        EXPECT_EQ(vertices[2].Color.getAlpha(), c.topAlpha) << c.what;
        EXPECT_EQ(vertices[0].Color.getRed() == 255, c.white) << c.what;
        EXPECT_TRUE(object->getMaterialFlagWord(0) & OSF_VERTEX_COLOR) << c.what;
    }
}

TEST_F(PhysicsObjectLookTest, ASkinnedMeshIsCulledAfterThirtyVisibleFrames)
{
    cacheSkinnedMesh("Content/Look/Figure.x", 3);
    PhysicsObject* object = objectWithMesh("Content/Look/Figure.x");
    scene::ISceneNode* node = object->getMeshNode();
    ASSERT_TRUE(node);
    // The second round shows that the count starts again after the object was hidden, and is not a
    // one-time delay.
    for (int round = 0; round < 2; ++round) {
        // The count goes by frames, not by time: the times run from 0 to 493, and in the second
        // round they start again at 0 after 700.
        for (int frame = 0; frame < 30; ++frame)
            object->OnAnimate(static_cast<u32>(frame * 17));
        EXPECT_EQ(node->getAutomaticCulling(), scene::EAC_OFF) << "round " << round;
        // The thirty-first visible frame is the first that finds culling switched on.
        object->OnAnimate(600);
        EXPECT_EQ(node->getAutomaticCulling(), scene::EAC_FRUSTUM_SPHERE) << "round " << round;
        // Hidden and shown again, it counts anew.
        object->setVisible(false);
        // One frame runs while the object is hidden, before it is shown again.
        object->OnAnimate(700);
        object->setVisible(true);
    }
}

} // namespace

namespace {

// Adds an effect handler to the look tests, so that OnRegisterSceneNode has lists to fill. The
// tests call it directly and read the lists, without drawing a frame.
class PhysicsObjectRegistrationTest : public PhysicsObjectLookTest
{
protected:
    void SetUp() override
    {
        PhysicsObjectLookTest::SetUp();
        m_effects = std::make_unique<EffectHandler>(device(), core::dimension2du(1280, 720));
        // The objects reach the handler through this shared raw pointer, while the fixture's
        // unique_ptr owns it.
        setObjectEffectHandler(m_effects.get());
    }
    void TearDown() override
    {
        // The shared pointer is cleared before the handler is freed, so the teardown that follows
        // cannot reach a deleted one.
        setObjectEffectHandler(nullptr);
        m_effects.reset();
        PhysicsObjectLookTest::TearDown();
    }
    std::unique_ptr<EffectHandler> m_effects;
};

TEST_F(PhysicsObjectRegistrationTest, AVisibleObjectCastsItsBuffersAndAHiddenOneNothing)
{
    cacheMesh("Content/Look/Two.obj", 2);
    PhysicsObject* object = objectWithMesh("Content/Look/Two.obj");
    // The alpha gives the material a word other than 0, so the check of the entry's flags shows
    // that the word was really passed on.
    object->setAlphaOverride(0.5f);
    object->OnRegisterSceneNode();
    const auto& shadows = m_effects->getShadowList();
    // One entry is made for each mesh buffer, not one for the object: two buffers, two entries.
    ASSERT_EQ(shadows.size(), 2u);
    for (const RenderListEntry& entry : shadows) {
        EXPECT_EQ(entry.node, object->getMeshNode());
        EXPECT_EQ(entry.owner, static_cast<ShaderOwner*>(object));
        EXPECT_EQ(entry.flags, static_cast<u32>(OSF_TRANSPARENCY));
    }
    EXPECT_EQ(findObjectOwner(object->getMeshNode()), static_cast<ShaderOwner*>(object))
        << "the effect handler leaves the mesh node to its owner";

    // The lists keep their entries until they are cleared. Without this call the two from the
    // visible object would still be there.
    m_effects->clearRenderLists();
    object->setVisible(false);
    object->OnRegisterSceneNode();
    EXPECT_TRUE(m_effects->getShadowList().empty());
}

TEST_F(PhysicsObjectRegistrationTest, TopLayerOutlineAndWaterGoToTheirLists)
{
    cacheMesh("Content/Look/One.obj", 1);
    PhysicsObject* object = objectWithMesh("Content/Look/One.obj");
    // Sets one attribute by writing all of them, replacing the named one and reading the set back.
    // The generic parameter lets it take both flags and colours.
    auto read = [&](const char* name, auto value) {
        io::IAttributes* a = attributes();
        object->serializeAttributes(a);
        a->setAttribute(name, value);
        object->deserializeAttributes(a);
    };
    read("RenderTopLayer", true);
    read("CastShadow", false);
    object->OnRegisterSceneNode();
    // CastShadow affects the shadow list only; the depth list still gets the mesh node.
    EXPECT_TRUE(m_effects->getShadowList().empty());
    ASSERT_EQ(m_effects->getDepthList().size(), 1u);
    EXPECT_EQ(m_effects->getDepthList()[0].node, object->getMeshNode());
    // The sum is tested because the choice of queue does not matter here, only that exactly one
    // entry was made.
    EXPECT_EQ(m_effects->queueSize(EffectHandler::SolidQueue) + m_effects->queueSize(EffectHandler::TransparentQueue)
                  + m_effects->queueSize(EffectHandler::TransparentEffectQueue),
              1u)
        << "the top layer is drawn from the effect handler's queues";

    m_effects->clearRenderLists();
    // Red with alpha 0 gives the count without an outline. The second reading changes nothing but
    // the alpha, so the difference of one is the outline alone.
    read("OutlineColor", video::SColor(0x00FF0000));
    object->OnRegisterSceneNode();
    const std::size_t withoutOutline = m_effects->registrationCount();
    m_effects->clearRenderLists();
    read("OutlineColor", video::SColor(0xFFFF0000));
    object->OnRegisterSceneNode();
    EXPECT_EQ(m_effects->registrationCount(), withoutOutline + 1) << "only an outline with alpha is drawn";
}

} // namespace

namespace {

// An effect handler whose reflection targets are plain textures, so that the null driver can
// stand in for a mirror; no target at all when told so.
class MirrorEffectHandler : public EffectHandler
{
public:
    using EffectHandler::EffectHandler;
    // Gives the caller a reference of its own, added by grab to the one the driver keeps for its
    // textures. A null result plays the part of a target that could not be made.
    video::ITexture* acquirePlanarReflectionTarget() override
    {
        if (!giveTargets)
            return nullptr;
        video::ITexture* target = getVideoDriver()->addTexture(core::dimension2du(16, 16), "mirrorTarget");
        if (target)
            target->grab();
        return target;
    }
    bool giveTargets = true;
};

// The look tests with the mirror handler installed, so that reflective objects can get a target
// and the failure to get one can be switched on through giveTargets.
class PhysicsObjectViewTest : public PhysicsObjectLookTest
{
protected:
    void SetUp() override
    {
        PhysicsObjectLookTest::SetUp();
        m_effects = std::make_unique<MirrorEffectHandler>(device(), core::dimension2du(1280, 720));
        setObjectEffectHandler(m_effects.get());
    }
    void TearDown() override
    {
        // The scene goes first, while the handler is still installed, so that an object being
        // destroyed can still reach it. Then the shared pointer is cleared, and only then is the
        // handler freed.
        smgr()->clear();
        setObjectEffectHandler(nullptr);
        m_effects.reset();
        PhysicsObjectLookTest::TearDown();
    }
    // Sets one attribute, given as text, through the same round trip a level's attributes take. It
    // does not call applyMaterialSettings, so tests that depend on that step call it themselves.
    void read(PhysicsObject* object, const char* name, const char* value)
    {
        io::IAttributes* a = attributes();
        object->serializeAttributes(a);
        a->setAttribute(name, value);
        object->deserializeAttributes(a);
    }
    std::unique_ptr<MirrorEffectHandler> m_effects;
};

TEST_F(PhysicsObjectViewTest, EachOverrideAsksForItsShaderBit)
{
    // The fixture's reset services are given fur and planar reflections here, so that the table
    // below can expect OSF_FUR and OSF_REFLECTION.
    objectLookServices().supportsFur = [] { return true; };
    objectLookServices().planarReflections = [] { return true; };
    // One word per override, in the order of MaterialOverride.
    const u32 words[] = {0,         OSF_LIGHTMAP, OSF_TERRAIN,    OSF_TERRAIN_HEIGHT, OSF_WIND, OSF_RIVER,
                         OSF_OCEAN, OSF_FUR,      OSF_REFLECTION, OSF_VERTEX_COLOR,   0,        OSF_FROZEN};
    cacheMesh("Content/Look/One.obj", 1);
    for (s32 value = MO_DEFAULT; value <= MO_FROZEN; ++value) {
        // A new object for each value, so that nothing set by the override before it can show up
        // in this word.
        PhysicsObject* object = objectWithMesh("Content/Look/One.obj");
        object->setMaterialOverride(static_cast<MaterialOverride>(value));
        const char* name = materialOverrideLiterals[value];
        EXPECT_EQ(object->getMaterialOverride(), value) << name;
        // The word is signed because -1 reports a missing material, so the unsigned bits are cast
        // before they are compared.
        EXPECT_EQ(object->getMaterialFlagWord(0), static_cast<s32>(words[value])) << name;
        const video::E_MATERIAL_TYPE type = object->getMeshNode()->getMaterial(0).MaterialType;
        // A word of 0 does not settle the type: MO_DEFAULT has it and still gets the hook's type,
        // while MO_OFFSCREEN_RENDER stays solid.
        EXPECT_EQ(type, value == MO_OFFSCREEN_RENDER ? video::EMT_SOLID : video::EMT_TRANSPARENT_ALPHA_CHANNEL) << name;
    }
    // Wind foliage standing on its own sways as grass.
    PhysicsObject* grass = objectWithMesh("Content/Look/One.obj");
    // The loop above left the bound type alone and got OSF_WIND without OSF_GRASS. It is the
    // missing bound that adds the grass bit, so it is set before the override.
    grass->setBoundType(BT_NONE);
    grass->setMaterialOverride(MO_WIND);
    EXPECT_EQ(grass->getMaterialFlagWord(0), static_cast<s32>(OSF_WIND | OSF_GRASS));
    EXPECT_EQ(grass->getMeshNode()->getMaterial(0).MaterialType, video::EMT_TRANSPARENT_ALPHA_CHANNEL);
}

TEST_F(PhysicsObjectViewTest, AFadeAsksForAMaterialTypeOnlyWhenAWordChanges)
{
    cacheMesh("Content/Look/One.obj", 1);
    PhysicsObject* object = objectWithMesh("Content/Look/One.obj");
    const u32 before = object->getMaterialTypeLookups();
    object->setCameraFadeTarget(0.0f);
    // Twenty steps of 0.04 take the factor from 0.96 down to 0.2. The first makes the object
    // transparent, and the other nineteen change the alpha but not the word.
    for (int frame = 0; frame < 20; ++frame)
        object->setFadeFactor(1.0f - 0.04f * static_cast<f32>(frame + 1));
    EXPECT_FLOAT_EQ(object->getEffectiveAlpha(), 0.2f);
    EXPECT_EQ(object->getMaterialFlagWord(0), static_cast<s32>(OSF_TRANSPARENCY));
    EXPECT_EQ(object->getMaterialTypeLookups(), before + 1) << "one word changed, once";
    object->setFadeFactor(1.0f);
    EXPECT_EQ(object->getMaterialFlagWord(0), 0);
    // Back at full alpha the word returns to 0, which is the second change and so the second
    // lookup.
    EXPECT_EQ(object->getMaterialTypeLookups(), before + 2);

    // The camera fade moves toward its target and snaps to 1 near the top.
    object->setCameraFadeTarget(1.0f);
    object->setFadeFactor(0.995f);
    object->updateCameraFade(0.1f);
    // The comparison is exact because the fade must end at 1 itself. A value just below would
    // leave the object transparent.
    EXPECT_EQ(object->getFadeFactor(), 1.0f);
    object->setCameraFadeTarget(0.0f);
    object->updateCameraFade(0.1f);
    // One update of 0.1 takes the factor from 1 to 0.7, so the fade is gradual and does not jump
    // to its target of 0.
    EXPECT_NEAR(object->getFadeFactor(), 0.7f, 1e-5f);
}

TEST_F(PhysicsObjectViewTest, TransparencyComesFromWhetherTheTexturesFileHasAlpha)
{
    // Routes the object's question about alpha to the real file check, so the test covers the
    // whole way from the header on disk to the flag word.
    objectLookServices().textureHasAlpha = [this](video::ITexture* texture) {
        return textureFileHasAlpha(fileSystem(), texture);
    };
    for (const bool alpha : {false, true}) {
        // Different names keep the two textures apart; under one name the second object could be
        // given the texture already loaded for the first.
        const std::string stem = alpha ? "Glass" : "Brick";
        const std::string mesh = tmp().write(stem + ".obj", TriangleObj);
        tmp().write(stem + "_D.dds", ddsFile(alpha));
        auto* object = new PhysicsObject(smgr()->getRootSceneNode(), smgr(), -1);
        object->drop();
        ASSERT_TRUE(object->loadMesh(mesh.c_str()));
        video::ITexture* texture = object->getMeshNode()->getMaterial(0).getTexture(0);
        ASSERT_TRUE(texture);
        EXPECT_EQ(textureFileHasAlpha(fileSystem(), texture), alpha) << stem;
        // Asked for explicitly, after the mesh and its diffuse texture are in place, because the
        // answer depends on that texture.
        object->updateHasTransparency();
        EXPECT_EQ(object->getHasTransparency(), alpha) << stem;
        EXPECT_EQ((object->getMaterialFlagWord(0) & OSF_TRANSPARENCY) != 0, alpha) << stem;
    }
}

TEST_F(PhysicsObjectViewTest, AMirrorWithoutATargetFallsBackToDefaultWithOneError)
{
    objectLookServices().planarReflections = [] { return true; };
    cacheMesh("Content/Look/One.obj", 1);
    PhysicsObject* object = objectWithMesh("Content/Look/One.obj");
    // Set before the override, since the target is asked for when the object turns reflective.
    m_effects->giveTargets = false;
    testing::internal::CaptureStdout();
    object->setMaterialOverride(MO_REFLECTIVE);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string error = "ERROR: Could not create reflection texture.";
    ASSERT_NE(out.find(error), std::string::npos) << out;
    // The second search starts one character past the first match, so it would find a repeated
    // message.
    EXPECT_EQ(out.find(error, out.find(error) + 1), std::string::npos) << "one error";
    // The object gives up the setting itself, not just the reflection, so what it reports agrees
    // with how it is drawn.
    EXPECT_EQ(object->getMaterialOverride(), MO_DEFAULT);
    EXPECT_EQ(object->getMaterialFlagWord(0), 0);

    // A tool without a render pipeline keeps the level's setting.
    setObjectEffectHandler(nullptr);
    testing::internal::CaptureStdout();
    object->setMaterialOverride(MO_REFLECTIVE);
    EXPECT_EQ(testing::internal::GetCapturedStdout().find(error), std::string::npos);
    EXPECT_EQ(object->getMaterialOverride(), MO_REFLECTIVE);
    // Without a handler the setting is kept, but there is no target behind it, so code that uses
    // the target must allow for null.
    EXPECT_FALSE(object->getReflectionTarget());
    // Back to default before the handler returns, so that the next call is a real change to
    // reflective and asks for a target.
    object->setMaterialOverride(MO_DEFAULT);
    setObjectEffectHandler(m_effects.get());

    m_effects->giveTargets = true;
    object->setMaterialOverride(MO_REFLECTIVE);
    EXPECT_EQ(object->getMaterialOverride(), MO_REFLECTIVE);
    EXPECT_TRUE(object->getReflectionTarget());
    EXPECT_EQ(object->getMaterialFlagWord(0), static_cast<s32>(OSF_REFLECTION));
}

TEST_F(PhysicsObjectViewTest, TheMirroredCameraLooksUpFromBelowThePlane)
{
    objectLookServices().planarReflections = [] { return true; };
    cacheMesh("Content/Look/One.obj", 1);
    PhysicsObject* floor = objectWithMesh("Content/Look/One.obj");
    floor->setPosition(core::vector3df(0, 2, 0));
    // No frame has run yet, so the new position reaches the absolute transformation only through
    // this call.
    floor->updateAbsolutePosition();
    floor->setMaterialOverride(MO_REFLECTIVE);
    scene::ICameraSceneNode* camera = smgr()->addCameraSceneNode(nullptr, {3, 12, -4}, {0, 2, 0});
    // Unlike Irrlicht's default of 1, so the check further down can tell a restored near value
    // from a reset one.
    camera->setNearValue(0.5f);
    camera->updateAbsolutePosition();
    // The frame lists the mirror, and the offscreen step draws its reflection.
    floor->OnAnimate(0);
    // The mirror plane lies at y 2 and the camera at y 12, ten above it. The mirrored eye is
    // therefore ten below, at 2 * 2 - 12 = -8, with x and z unchanged.
    m_effects->renderOffscreenPass();
    EXPECT_TRUE(floor->isReflectionValid());
    EXPECT_TRUE(floor->getReflectionEye().equals(core::vector3df(3, -8, -4), 1e-4f))
        << floor->getReflectionEye().X << " " << floor->getReflectionEye().Y << " " << floor->getReflectionEye().Z;
    ASSERT_TRUE(floor->reflectionMatrix());
    EXPECT_EQ(floor->getLayerTexture(0, 5), floor->getReflectionTarget()) << "layer 5 samples the reflection";
    // The camera is as it was, and the mirror shows again.
    EXPECT_TRUE(camera->getPosition().equals(core::vector3df(3, 12, -4)));
    EXPECT_FLOAT_EQ(camera->getNearValue(), 0.5f);
    EXPECT_TRUE(camera->getUpVector().equals(core::vector3df(0, 1, 0)));
    EXPECT_TRUE(floor->getMeshNode()->isVisible());

    // Leaving Reflective puts the white texture back on layer 5.
    floor->setMaterialOverride(MO_DEFAULT);
    EXPECT_NE(floor->getLayerTexture(0, 5), floor->getReflectionTarget());
    // The matrix is null outside the reflective setting, so callers have to test it before use.
    EXPECT_FALSE(floor->reflectionMatrix());
}

TEST_F(PhysicsObjectViewTest, SevenLightsMakeTwoExtraPassesOfThree)
{
    // Variant 1 gets a type of its own, 30, and other variants get -1. The number needs no real
    // shader behind it, as the null driver draws nothing.
    objectLookServices().variantMaterialType = [](u32, int variant) { return variant == 1 ? 30 : -1; };
    cacheMesh("Content/Look/One.obj", 1);
    smgr()->addCameraSceneNode(nullptr, {0, 0, -10}, {0, 0, 0});
    PhysicsObject* object = objectWithMesh("Content/Look/One.obj");
    // Lighting is switched on by hand so that the material takes part in the light passes.
    object->getMeshNode()->getMaterial(0).Lighting = true;
    struct Case
    {
        int lights;
        bool excluded;
        std::vector<int> firstLights;
    };
    // The numbers are the first light of each extra pass. Of seven lights, 0 to 2 belong to the
    // base pass, 3 to 5 to the first extra pass, and 6 is left for the second. Four lights expect
    // no extra pass at all.
    const Case cases[] = {
        {7, false, {3, 6}},
        {4, false, {}},
        {7, true, {}},
    };
    for (const Case& c : cases) {
        std::vector<scene::ISceneNode*> lights;
        // The lights stand 0.1 apart with a radius of 50, so all of them reach the triangle and
        // none drops out by distance.
        for (int i = 0; i < c.lights; ++i)
            lights.push_back(smgr()->addLightSceneNode(nullptr, {static_cast<f32>(i) * 0.1f, 0, -1},
                                                       video::SColorf(1, 1, 1), 50.0f));
        // The tag stays on the object, which all the cases share, so the excluded case has to come
        // last.
        if (c.excluded)
            object->addTags("ExcludeMultipass");
        smgr()->drawAll();
        EXPECT_EQ(object->getExtraPassFirstLights(), c.firstLights) << c.lights << " lights";
        EXPECT_FALSE(object->isMultipassLighting()) << "the passes are drawn once";
        // Removed from the scene so that the next case has exactly its own number of lights.
        for (scene::ISceneNode* light : lights)
            light->remove();
    }
}

TEST_F(PhysicsObjectViewTest, SideLayersHoldWaterFurAndTheirContentPaths)
{
    cacheMesh("Content/Look/Two.obj", 2);
    PhysicsObject* water = objectWithMesh("Content/Look/Two.obj");
    read(water, "WaterFoamPath", "Content/Meshes/Crate_N.dds");
    read(water, "ReflectMapPath", "Content/Meshes/Crate_S.dds");
    water->setMaterialOverride(MO_RIVER);
    water->applyMaterialSettings();
    // Side layers are kept for each material, so both buffers must have the foam on 15 and the
    // reflection on 10.
    for (u32 i = 0; i < 2; ++i) {
        ASSERT_TRUE(water->getLayerTexture(i, 15)) << i;
        EXPECT_NE(core::stringc(water->getLayerTexture(i, 15)->getName().getPath()).find("Crate_N.dds"), -1);
        ASSERT_TRUE(water->getLayerTexture(i, 10)) << i;
        EXPECT_TRUE(water->getMaterialLayer(i, 15)->BilinearFilter);
    }
    EXPECT_FALSE(water->getCastShadow()) << "water takes no part in shadows";
    // Valid layers are 0 to 15 and valid materials 0 and 1. An index past either end gives null.
    EXPECT_FALSE(water->getMaterialLayer(0, 16)) << "there are sixteen layers";
    EXPECT_FALSE(water->getMaterialLayer(2, 4)) << "and two materials";

    // A path that leaves the content folder loads nothing.
    testing::internal::CaptureStdout();
    read(water, "WaterFoamPath", "../../etc/Foam.dds");
    water->applyMaterialSettings();
    const std::string out = testing::internal::GetCapturedStdout();
    // The refused path also clears the foam loaded earlier, so the old texture does not linger
    // under a setting that no longer names it.
    EXPECT_FALSE(water->getLayerTexture(0, 15));
    // The message names the attribute, so whoever edits the level can find the setting at fault.
    EXPECT_NE(out.find("WaterFoamPath"), std::string::npos) << out;

    // Fur: the flow map on layer 9 with its filtering.
    PhysicsObject* fur = objectWithMesh("Content/Look/Two.obj");
    read(fur, "FurFlowMapPath", "Content/Meshes/Crate_D.dds");
    fur->setMaterialOverride(MO_FUR);
    ASSERT_TRUE(fur->getLayerTexture(1, 9));
    EXPECT_EQ(fur->getMaterialLayer(1, 9)->AnisotropicFilter, 8);
}

// The effect textures the looks name by themselves are shipped, load, and land on their layers.
TEST_F(PhysicsObjectViewTest, TheShippedEffectTexturesReachTheirLayers)
{
    cacheMesh("Content/Look/Three.obj", 3);
    // Gives a layer's texture path from Content/ onward, or (none) for an empty layer. A path
    // without that folder makes substr throw, which fails the test.
    auto name = [](PhysicsObject* object, u32 material, u32 layer) {
        video::ITexture* texture = object->getLayerTexture(material, layer);
        if (!texture)
            return std::string("(none)");
        const std::string path = texture->getName().getPath().c_str(); // the engine keeps it absolute
        return path.substr(path.find("Content/"));
    };
    // Water whose level names no maps of its own gets the shipped ones.
    const struct
    {
        const char* material;
        const char *reflection, *foam;
    } waters[] = {{"River", "Content/Models/FX/SceneReflect_Forest.dds", "Content/FX/WaterFoam.dds"},
                  {"Ocean", "Content/Models/FX/SceneReflect_Clouds.dds", "Content/FX/OceanFoam.dds"}};
    for (const auto& w : waters) {
        SCOPED_TRACE(w.material);
        PhysicsObject* water = objectWithMesh("Content/Look/Three.obj");
        io::IAttributes* a = attributes();
        // Starts from an empty set, not from the object's own attributes, so that the map paths
        // are really absent, as in a level that names none.
        a->clear();
        a->addString("MeshFileName", "Content/Look/Three.obj");
        a->addEnum("MaterialOverride", w.material, materialOverrideLiterals);
        water->deserializeAttributes(a);
        water->applyMaterialSettings();
        for (u32 i = 0; i < 3; ++i) {
            EXPECT_EQ(name(water, i, 9), "Content/Models/Editor/ZeroAlpha.dds");
            EXPECT_EQ(name(water, i, 10), w.reflection);
            EXPECT_EQ(name(water, i, 15), w.foam);
        }
    }
    // A resident's coat: noise everywhere, its own flow on the first two materials only.
    auto* resident = new PhysicsObject(smgr()->getRootSceneNode(), smgr(), -1, 2028);
    resident->drop();
    // No flow map is read into this object, so what appears on layer 9 is its own choice.
    resident->setMeshFileName("Content/Look/Three.obj");
    resident->setMaterialOverride(MO_FUR);
    for (u32 i = 0; i < 3; ++i)
        EXPECT_EQ(name(resident, i, 8), "Content/FX/RGBNoise.dds");
    EXPECT_EQ(name(resident, 0, 9), "Content/FX/BlorvinFlow0.dds");
    EXPECT_EQ(name(resident, 1, 9), "Content/FX/BlorvinFlow1.dds");
    // There are just two flow maps. The third material gets none, and neither of the first two is
    // used again.
    EXPECT_EQ(name(resident, 2, 9), "(none)");

    // A coat inside the player's class (its own arms) takes the first-person flow on its first
    // material, whatever map it names; inside any other class its own map stays.
    for (const char* classFile : {"Content/Classes/Player.irr", "Content/Classes/Barn/Shed.irr"}) {
        SCOPED_TRACE(classFile);
        auto* owner = new ClassObject(smgr()->getRootSceneNode(), smgr());
        owner->drop();
        owner->setFileName(classFile);
        // The object is made as a child of the class object, whose file name is already set. That
        // name is the one thing that differs between the two runs.
        auto* arms = new PhysicsObject(owner, smgr(), -1);
        arms->drop();
        arms->setMeshFileName("Content/Look/Three.obj");
        // The object names a map in both runs, so the player's case has something to override.
        read(arms, "FurFlowMapPath", "Content/FX/BlorvinFlow1.dds");
        arms->setMaterialOverride(MO_FUR);
        const bool player = std::strstr(classFile, "Player") != nullptr;
        EXPECT_EQ(name(arms, 0, 9), player ? "Content/FX/FirstPersonFlow.dds" : "Content/FX/BlorvinFlow1.dds");
        // In the player's class the second material stays empty: the named map is left out
        // altogether, not just replaced on the first material.
        EXPECT_EQ(name(arms, 1, 9), player ? "(none)" : "Content/FX/BlorvinFlow1.dds");
        EXPECT_EQ(name(arms, 0, 8), "Content/FX/RGBNoise.dds");
    }

    // A missing map is named once, however many objects ask for it.
    testing::internal::CaptureStdout();
    for (int i = 0; i < 3; ++i) {
        PhysicsObject* fur = objectWithMesh("Content/Look/Three.obj");
        // Each of the three objects asks for the same missing file and each ends with an empty
        // layer; only the first may write the error.
        read(fur, "FurFlowMapPath", "Content/FX/NoSuchFlow.dds");
        fur->setMaterialOverride(MO_FUR);
        EXPECT_EQ(name(fur, 0, 9), "(none)");
    }
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string line = "ERROR: Texture Content/FX/NoSuchFlow.dds is missing";
    const std::size_t first = out.find(line);
    EXPECT_NE(first, std::string::npos) << out;
    EXPECT_EQ(out.find(line, first + 1), std::string::npos) << out;
}

TEST_F(PhysicsObjectViewTest, MarkerColoursPassDownAGroup)
{
    cacheMesh("Content/Look/One.obj", 1);
    auto* group = new PhysicsObject(smgr()->getRootSceneNode(), smgr(), -1);
    group->drop();
    // Makes a member whose parent is the group, since the colour is passed along through that tie.
    auto member = [&] {
        auto* object = new PhysicsObject(group, smgr(), -1);
        object->drop();
        object->setMeshFileName("Content/Look/One.obj");
        return object;
    };
    PhysicsObject* first = member();
    PhysicsObject* second = member();
    group->setHighlightColor(video::SColor(0xFF4CFF4C));
    group->setIsHighlighted(true);
    // The member's own colour was never set. It takes the group's when it is switched on, and
    // keeps it after it is switched off, which is when the check is made.
    second->setIsHighlighted(true);
    second->setIsHighlighted(false);
    EXPECT_EQ(second->getEffectiveHighlightColor().color, 0xFF4CFF4Cu) << "the group's marker";
    // A member showing the white marker gives it to the others, unless the group shows one.
    group->setIsHighlighted(false);
    first->setHighlightColor(video::SColor(0x80FFFFFF));
    first->setIsHighlighted(true);
    second->setIsHighlighted(true);
    second->setIsHighlighted(false);
    EXPECT_EQ(second->getEffectiveHighlightColor().color, 0x80FFFFFFu);
}

TEST_F(PhysicsObjectViewTest, OwnLightsAreHeldAndARayFindsTheMesh)
{
    cacheMesh("Content/Look/One.obj", 1);
    PhysicsObject* object = objectWithMesh("Content/Look/One.obj");
    scene::ILightSceneNode* light = smgr()->addLightSceneNode();
    const s32 before = light->getReferenceCount();
    object->setOwnLight(light, 2);
    // The object holds a reference to the light, and setting the slot to null further down gives
    // it back, so the count returns to where it began.
    EXPECT_EQ(light->getReferenceCount(), before + 1);
    // Setting slot 2 makes the list grow to three entries, although slots 0 and 1 were never set.
    ASSERT_EQ(object->getOwnLights().size(), 3u);
    EXPECT_EQ(object->getOwnLights()[2], light);
    object->setOwnLight(nullptr, 2);
    EXPECT_EQ(light->getReferenceCount(), before);
    object->setOwnLightingInSubtree(true);
    EXPECT_TRUE(object->hasOwnLighting());

    // The triangle spans x, y in [0, 1] at z 0.
    core::vector3df hit, direction(0, 0, 1);
    f32 distance = -1.0f;
    // The ray starts at z -1 and meets the triangle at z 0, one unit away.
    EXPECT_TRUE(object->intersectMesh(core::vector3df(0.25f, 0.25f, -1.0f), hit, distance, direction));
    EXPECT_NEAR(hit.Z, 0.0f, 1e-4f);
    EXPECT_NEAR(distance, 1.0f, 1e-4f);
    // The direction is also a result: the unit vector passed in comes back with length 3. It must
    // be set again before the next call.
    EXPECT_NEAR(direction.getLength(), 3.0f, 1e-4f);
    // A zero direction aims at the box's centre; a point far away misses.
    direction = core::vector3df();
    // The point lies two units from the triangle, on its other side, and so still near enough for
    // a hit.
    EXPECT_TRUE(object->intersectMesh(core::vector3df(0.5f, 0.5f, 2.0f), hit, distance, direction));
    direction = core::vector3df(0, 0, 1);
    // Ten units away, more than the ray's length of 3, although the direction is right.
    EXPECT_FALSE(object->intersectMesh(core::vector3df(0.25f, 0.25f, -10.0f), hit, distance, direction));
    // A miss sets the distance to 0 and does not leave the earlier value, so the return value has
    // to be tested first.
    EXPECT_EQ(distance, 0.0f);
}

TEST_F(PhysicsObjectViewTest, FrozenAndWaterMeshesRegisterInTheirOwnPasses)
{
    cacheMesh("Content/Look/One.obj", 1);
    smgr()->addCameraSceneNode(nullptr, {0, 0, -10}, {0, 0, 0});
    PhysicsObject* river = objectWithMesh("Content/Look/One.obj");
    river->setMaterialOverride(MO_RIVER);
    river->applyMaterialSettings();
    river->OnRegisterSceneNode();
    EXPECT_EQ(m_effects->registrationCount(), 1u) << "the river is drawn with the refractive objects";
    EXPECT_TRUE(m_effects->getDepthList().empty()) << "its mesh node is not registered";
    EXPECT_TRUE(m_effects->getShadowList().empty()) << "water casts no shadow";
    // The mesh node's own culling comes back after its registration.
    PhysicsObject* ice = objectWithMesh("Content/Look/One.obj");
    ice->setMaterialOverride(MO_FROZEN);
    // Set by hand just before the registration, so the check after it has a known value to compare
    // with.
    ice->getMeshNode()->setAutomaticCulling(scene::EAC_BOX);
    ice->OnRegisterSceneNode();
    EXPECT_EQ(ice->getMeshNode()->getAutomaticCulling(), scene::EAC_BOX);
    // The river put nothing in this list, so the one entry is the ice.
    EXPECT_EQ(m_effects->getDepthList().size(), 1u);
}

} // namespace

namespace {

TEST_F(PhysicsObjectViewTest, TheBoxFollowsTheMeshAndItsCustomBounds)
{
    cacheMesh("Content/Look/One.obj", 1);
    PhysicsObject* free = objectWithMesh("Content/Look/One.obj");
    // With no bound the mesh is not moved to its centre, so the box runs from 0 to 1 like the
    // vertices.
    free->setBoundType(BT_NONE);
    free->updateBoundingBox();
    EXPECT_TRUE(free->getBoundingBox().MaxEdge.equals(core::vector3df(1, 1, 0)));
    // A Box bound's mesh is aligned to its centre: the box stands about the origin.
    PhysicsObject* boxed = objectWithMesh("Content/Look/One.obj");
    // The triangle's centre is at (0.5, 0.5, 0). Moving it to the origin takes the lower corner
    // from 0 to -0.5.
    EXPECT_TRUE(boxed->getBoundingBox().MinEdge.equals(core::vector3df(-0.5f, -0.5f, 0)));
    // Custom bounds widen the mesh's box.
    cacheMesh("Content/Look/Wide.obj", 1);
    PhysicsObject* wide = new PhysicsObject(smgr()->getRootSceneNode(), smgr(), -1);
    wide->drop();
    wide->setBoundType(BT_NONE);
    io::IAttributes* a = attributes();
    wide->serializeAttributes(a);
    // The custom bounds are read before the mesh is named, so the box worked out for the new mesh
    // can take them in. The mesh reaches 1 and the bounds reach 3, so the joint box ends at 3.
    a->setAttribute("CustomBounds", core::aabbox3df(-2, -2, -2, 3, 3, 3));
    wide->deserializeAttributes(a);
    wide->setMeshFileName("Content/Look/Wide.obj");
    EXPECT_TRUE(wide->getBoundingBox().MaxEdge.equals(core::vector3df(3, 3, 3))) << wide->getBoundingBox().MaxEdge.X;
    // Without a mesh an object of no bound is a unit box.
    wide->loadMesh("");
    // The unit box runs from -0.5 to 0.5. The custom bounds are still set, yet they do not count
    // once the mesh is gone.
    EXPECT_TRUE(wide->getBoundingBox().MaxEdge.equals(core::vector3df(0.5f, 0.5f, 0.5f)));
}

TEST_F(PhysicsObjectViewTest, FadingAwayHidesTheObjectAndStopsItsCollision)
{
    cacheMesh("Content/Look/One.obj", 1);
    PhysicsObject* object = objectWithMesh("Content/Look/One.obj");
    // The object needs a body first, or the loss of collision below would prove nothing.
    object->rebuildPhysicsBody();
    ASSERT_TRUE(object->getIsCollidable());
    object->fadeAway(1.0f);
    // Transparency and the loss of collision take effect at the call itself, not at the end of the
    // fade: no frame has run in between.
    EXPECT_TRUE(object->getHasTransparency());
    EXPECT_FALSE(object->getIsCollidable());
    EXPECT_EQ(object->getAnimators().size(), 2u) << "AlphaOverride and Visible move over the second";
    // A second fade of an object that no longer collides does nothing.
    object->fadeAway(1.0f);
    EXPECT_EQ(object->getAnimators().size(), 2u);
}

} // namespace

namespace {

TEST_F(PhysicsObjectViewTest, HidingAnObjectTakesItsCollisionAndResetsItsSoundMaterial)
{
    PhysicsObject* object = load([](io::IAttributes* a) {
        a->addString("MeshFileName", "Content/Meshes/Crate.obj");
        a->addVector3d("Position", core::vector3df(0, 0, 0));
    });
    // The first frame loads the mesh, so that hiding the object has a mesh node to act on as well
    // as an actor.
    object->OnAnimate(0);
    ASSERT_TRUE(object->getActor());
    ASSERT_TRUE(object->getMeshNode());
    // Any value other than 0 would do; it lets the reset be seen.
    object->setSoundMaterialOverride(3);
    object->setVisible(false);
    EXPECT_FALSE(object->getIsCollidable());
    EXPECT_FALSE(object->getMeshNode()->isVisible());
    EXPECT_EQ(object->getSoundMaterialOverride(), 0);
    object->setVisible(true);
    EXPECT_TRUE(object->getIsCollidable());
    EXPECT_TRUE(object->getMeshNode()->isVisible());
}

TEST_F(PhysicsObjectViewTest, AnOutlineLeavesTheMeshsNormalsAsTheyWere)
{
    // Words with the bit 0x20000 get a type of their own, 40, and all others get 0, so the
    // silhouette's material can be told from the ordinary ones.
    objectLookServices().materialTypeForFlags = [](u32 flags) { return flags & 0x20000 ? 40 : 0; };
    PhysicsObject* crate = objectWithMesh("Content/Meshes/Crate.obj");
    auto* node = dynamic_cast<scene::IAnimatedMeshSceneNode*>(crate->getMeshNode());
    ASSERT_TRUE(node);
    scene::IMeshBuffer* buffer = node->getMesh()->getMesh(0)->getMeshBuffer(0);
    // The normals are copied by value. A pointer into the buffer would follow its changes and the
    // comparison could not fail.
    std::vector<core::vector3df> before;
    for (u32 i = 0; i < buffer->getVertexCount(); ++i)
        before.push_back(buffer->getNormal(i));
    // The corners are shared by three faces each; their outline normal is the average, for
    // the draw only.
    crate->drawSilhouette(node);
    // The second draw starts from what the first left behind, so normals that were put back only
    // partly, or only once, would show in the comparison.
    crate->drawSilhouette(node);
    for (u32 i = 0; i < buffer->getVertexCount(); ++i)
        EXPECT_TRUE(buffer->getNormal(i).equals(before[i])) << i;
}

} // namespace
