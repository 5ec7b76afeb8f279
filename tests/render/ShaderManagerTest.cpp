/*
 * Tests the shader manager without a graphics card: a fake GPU layer serves shader sources from a
 * map of strings, refuses programs that contain a marked text and records what it is given, so
 * exact program texts can be compared. Tests on the fake fill its state, call build, then query
 * the manager and read the state back; files, refusals and settings must be in place before build.
 * One test checks the catalogue tables alone and one runs on the engine's null driver. The last
 * two apply materials to scene nodes, the final one also through a level written and read back.
 */
#include "render/ShaderManager.h"
#include "content/scene/LevelMaterial.h"
#include "content/scene/LevelSerializer.h"
#include "core/Settings.h"
#include "render/EffectHandler.h"

#include "FakeShaderGpu.h"
#include "common/NullDeviceTest.h"

#include <ITexture.h>
#include <IrrlichtDevice.h>
#include <irrlicht.h>

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Fixture that keeps one fake GPU state beside the manager under test. The state outlives a
// manager, so a test can build twice; files, refusals and recorded programs carry over unless the
// test clears them.
class ShaderManagerTest : public test::NullDeviceTest
{
protected:
    void SetUp() override
    {
        // The base comes first because the effect handler below needs its device.
        NullDeviceTest::SetUp();
        m_settings.load(false); // no file: the defaults
        Settings::setInstance(&m_settings);
        // Each source is just a tag, such as VS:ShaderPhong, which tells a test the source and
        // stage a program came from. No HLSL files are added, so tests on driver 4 supply their
        // own.
        for (const char* name : kSources) {
            gpu.files[std::string("Content/Shaders/glsl/") + name + ".vert"] = std::string("VS:") + name + "\n";
            gpu.files[std::string("Content/Shaders/glsl/") + name + ".frag"] = std::string("PS:") + name + "\n";
        }
        effects = std::make_unique<EffectHandler>(device(), irr::core::dimension2du(1280, 720));
    }
    void TearDown() override
    {
        // The manager holds a plain pointer to the effect handler, so it goes first, and the
        // handler goes before the base takes the device down. The settings pointer is cleared
        // because m_settings dies with the fixture.
        manager.reset();
        effects.reset();
        Settings::setInstance(nullptr);
        NullDeviceTest::TearDown();
    }
    // Runs the full start-up on the shared state and replaces any earlier manager. The effect
    // handler is set before init, which may switch its skinning and instancing off. Driver 5 is
    // the engine's number for OpenGL, 4 the one for Direct3D 9.
    ShaderManager& build(int driver = 5)
    {
        gpu.driver = driver;
        manager = std::make_unique<ShaderManager>(std::make_unique<FakeGpu>(gpu));
        manager->setEffectHandler(effects.get());
        manager->init();
        return *manager;
    }
    // Returns the first recorded program whose vertex text contains the given text, or null. The
    // pointer leads into gpu.programs, so it must not be kept across a build or a request that
    // compiles more.
    const ShaderProgram* programContaining(const std::string& text) const
    {
        for (const ShaderProgram& p : gpu.programs)
            if (p.vertex.find(text) != std::string::npos)
                return &p;
        return nullptr;
    }

    Settings m_settings;
    FakeGpu::State gpu;
    std::unique_ptr<EffectHandler> effects;
    std::unique_ptr<ShaderManager> manager;
};

TEST(ShaderCatalogueTest, TablesHoldTheirCountsAndOrder)
{
    // 62 words for variant 0 and 11 for variant 1 make 73 permutations. Another variant number
    // gives an empty list, not an error.
    EXPECT_EQ(permutationFlagWords(0).size(), 62u);
    EXPECT_EQ(permutationFlagWords(1).size(), 11u);
    EXPECT_TRUE(permutationFlagWords(2).empty());
    for (irr::u32 word : permutationFlagWords(1))
        EXPECT_NE(std::find(permutationFlagWords(0).begin(), permutationFlagWords(0).end(), word),
                  permutationFlagWords(0).end())
            << word;

    const std::vector<ShaderEntry> list = buildNamedShaderList(1280, 720);
    ASSERT_EQ(list.size(), 64u);
    // A set drops duplicates, so 64 values left in it prove that no two shaders share an index.
    std::set<int> indices;
    for (const ShaderEntry& e : list)
        indices.insert(e.index);
    EXPECT_EQ(indices.size(), 64u);
    EXPECT_EQ(list.front().index, 1);
    // Position and index are different things: position 47 holds index 59 and the next one index
    // 53. Material lookups take the index.
    EXPECT_EQ(list[47].index, 59);
    EXPECT_EQ(list[48].index, 53);
    EXPECT_EQ(list.back().name, "Debug_PhysX");
    EXPECT_EQ(list[59].name, "Post/BloomGlow") << "the bloom's glow shares its source";
    EXPECT_EQ(list[59].defineName, "GLOW_PASS");
    EXPECT_EQ(list[60].sourceName, "Post/BloomP") << "the occluded bloom";
    EXPECT_EQ(list[60].defineName, "OCCLUDED");
    EXPECT_EQ(list[61].sourceName, "Post/BlurVP") << "the blur that packs the glow";
    EXPECT_EQ(list[62].defineName, "PACKED");
    EXPECT_EQ(list[48].extraText, "#define SCREENX 1280\r\n#define SCREENY 720");
    // The shadow family repeats the depth family's flags with its own define.
    EXPECT_EQ(list[25 - 1].name, "Shadow");
    EXPECT_EQ(list[25 - 1].defineName, "SHADOW_PASS");
    EXPECT_EQ(list[37 - 1].name, "ShadowInstancedGrassWindT");
    // 0x1809 is 0x1000 + 0x800 + 0x8 + 0x1, four flags in one word.
    EXPECT_EQ(list[37 - 1].flags, 0x1809);

    std::string defines;
    // One define line is written for a named bit: 0x808 holds bits 3 and 11 and gives two. Bit 31
    // is set as well to show that a bit without a name adds nothing.
    ShaderFlag::appendDefines(0x808 | 0x80000000u, defines);
    EXPECT_EQ(defines, "#define USE_INSTANCING \r\n#define USE_WIND \r\n");
    EXPECT_STREQ(ShaderFlag::defineName(22), "USE_TERRAIN_HEIGHT");
    EXPECT_EQ(ShaderFlag::defineName(23), nullptr);
    EXPECT_STREQ(transitionName(14), "CameraSticky");
    EXPECT_EQ(transitionName(0), nullptr);
    EXPECT_EQ(transitionName(15), nullptr);
}

// Compares whole program texts, which fixes the order of version line, extensions, flag defines,
// light count and source. A line added to the prelude makes this test fail.
TEST_F(ShaderManagerTest, OpenGlPermutationTextsFollowThePrelude)
{
    build(5);
    EXPECT_FALSE(manager->isPrecompiled());
    EXPECT_EQ(manager->getShaderLevel(), 3);
    EXPECT_TRUE(manager->getMaterialUniformToggle());
    // Kept apart from the light count because the build without lights puts its own define between
    // the two.
    const std::string flagsPrelude = "#version 120\n#extension GL_EXT_gpu_shader5 : enable\n"
                                     "#extension GL_ARB_uniform_buffer_object : enable\n"
                                     "#define USE_INSTANCING \r\n#define USE_WIND \r\n";
    const std::string prelude = flagsPrelude + "#define MAX_LIGHTS_PER_OBJECT 3\n";
    // 63 named shaders (no physics debug shader on OpenGL) and, of the 73 permutations, the
    // plain, skinning and instancing ones, each with its build without the light loop; the
    // others are built when first asked for, once.
    EXPECT_EQ(gpu.programs.size(), 63u + 3u * 2u);
    // Asked for by a frame: no loading frame is drawn in the middle of it.
    int loadingFrames = 0;
    manager->drawLoadingFrame = [&loadingFrames] { ++loadingFrames; };
    // The first request for 0x808 compiles two programs, so 63 + 6 = 69 becomes 63 + 8 = 71. The
    // repeated request below returns the same number and compiles nothing.
    const int material = manager->getMaterialType(0x808, 0, false);
    EXPECT_EQ(gpu.programs.size(), 63u + 4u * 2u);
    EXPECT_EQ(loadingFrames, 0);
    EXPECT_EQ(manager->getMaterialType(0x808, 0, false), material);
    // The last argument allows a fallback: 0x3 is answered with the material of word 0, and no
    // program is compiled for it.
    EXPECT_EQ(manager->getMaterialType(0x3, 0, true), manager->getMaterialType(0, 0, true)) << "not a listed word";
    EXPECT_EQ(gpu.programs.size(), 63u + 4u * 2u);
    // The full build and the one without the point and spot light loop.
    int builds = 0;
    for (const ShaderProgram& p : gpu.programs) {
        // userData carries the flag word. Base material 0 leaves out blended builds, and the
        // source check leaves out named shaders that use the same word.
        if (p.userData == 0x808 && p.baseMaterial == 0 && p.vertex.find("VS:ShaderPhong") != std::string::npos) {
            EXPECT_EQ(p.vertex, prelude + "VS:ShaderPhong\n");
            // Both builds share the vertex text, so the pixel text has to tell them apart.
            const bool bare = p.pixel.find("NO_POINT_LIGHTS") != std::string::npos;
            EXPECT_EQ(p.pixel, bare ? flagsPrelude
                                          + "#define NO_POINT_LIGHTS\n#define MAX_LIGHTS_PER_OBJECT 3\n"
                                            "PS:ShaderPhong\n"
                                    : prelude + "PS:ShaderPhong\n");
            EXPECT_EQ(p.vertexTarget, ShaderTarget::Vertex30);
            ++builds;
        }
    }
    EXPECT_EQ(builds, 2);
    // The engine's own materials take the numbers 0 to 23, so 24 or more means a compiled shader.
    EXPECT_GE(material, 24);
    // The name joins the shader's name and the flag word in decimal: 0x808 is 2056.
    EXPECT_EQ(gpu.names[material], "ShaderPhong2056");
    EXPECT_EQ(manager->getFlagsForMaterial(material), 0x808u);
    const auto full = static_cast<irr::video::E_MATERIAL_TYPE>(material);
    // Finds the counterpart of a full build by its material number. Both answer the same flag
    // word, so a caller asking for flags need not know which build is in use.
    const int bare = manager->noLightsMaterialType(full);
    EXPECT_NE(bare, material);
    EXPECT_EQ(gpu.names[bare], "ShaderPhong2056NoLights");
    EXPECT_EQ(manager->getFlagsForMaterial(bare), 0x808u);
    // Variant 1 blends whatever its bits say.
    const int blended = manager->getMaterialType(0x808, 1, false);
    EXPECT_NE(blended, material);
    // 23 is the engine's one-texture blend type, the base a blended build must have.
    for (const ShaderProgram& p : gpu.programs)
        if (p.userData == 0x808 && p.vertex.find("ShaderPhong") != std::string::npos && p.baseMaterial != 0)
            EXPECT_EQ(p.baseMaterial, 23);
}

// Named shaders get a shorter prelude than the permutations: version line, defines and source,
// with no extension lines and no light count.
TEST_F(ShaderManagerTest, NamedShaderPreludes)
{
    build(5);
    const ShaderProgram* glow = nullptr;
    const ShaderProgram* shadow = nullptr;
    const ShaderProgram* bloom = nullptr;
    for (const ShaderProgram& p : gpu.programs) {
        if (p.vertex == "#version 120\n#define USE_SKINNING \r\nVS:ShaderGlow\n" && p.baseMaterial == 13)
            glow = &p;
        if (p.vertex == "#version 120\n#define SHADOW_PASS \r\nVS:Depth\n")
            shadow = &p;
        // More than one catalogue entry uses the BloomP source. Keeping the first match gives the
        // plain one, which has the screen size defines and no other.
        if (p.vertex.find("VS:Post/BloomP") != std::string::npos && !bloom)
            bloom = &p;
    }
    ASSERT_NE(glow, nullptr);
    EXPECT_EQ(glow->pixel, "#version 120\n#define USE_SKINNING \r\nPS:ShaderGlow\n");
    EXPECT_EQ(glow->userData, 0x4);
    ASSERT_NE(shadow, nullptr);
    ASSERT_NE(bloom, nullptr);
    EXPECT_EQ(bloom->vertex, "#version 120\n#define SCREENX 1280\r\n#define SCREENY 720 \r\nVS:Post/BloomP\n");
    // Callbacks are looked up by shader index. Shader 48 must not share its callback object with
    // 49 or 60, while 47 has none and gives null.
    EXPECT_NE(manager->getPostShaderCallback(48), nullptr);
    EXPECT_NE(manager->getPostShaderCallback(48), manager->getPostShaderCallback(49));
    EXPECT_EQ(manager->getPostShaderCallback(47), nullptr);
    EXPECT_EQ(manager->getShaderMaterial(0), -1) << "no physics debug shader on OpenGL";
    EXPECT_GE(manager->getShaderMaterial(60), 24) << "the bloom's glow";
    EXPECT_NE(manager->getPostShaderCallback(60), manager->getPostShaderCallback(48));
    EXPECT_GE(manager->getShaderMaterial(61), 24) << "the bloom that applies the occlusion";
    EXPECT_GE(manager->getShaderMaterial(63), 24) << "the bloom that reads the packed glow";
    // Valid indices run from 0 to 63; a number on either side gives -1.
    EXPECT_EQ(manager->getShaderMaterial(64), -1);
    EXPECT_EQ(manager->getShaderMaterial(-1), -1);
    EXPECT_GE(manager->getShaderMaterial(59), 24);
}

TEST_F(ShaderManagerTest, MaterialTypesAndFallbacks)
{
    build(5);
    const int word0 = manager->getMaterialType(0, 0, false);
    EXPECT_GE(word0, 24);
    EXPECT_GE(manager->getMaterialType(0x4005, 0, true), 24);
    EXPECT_NE(manager->getMaterialType(0x4005, 0, true), word0);
    EXPECT_EQ(manager->getMaterialType(0x3, 0, true), word0) << "a word outside the list falls back";
    // Without the fallback an unlisted word gives 0, the engine's solid material. A variant other
    // than 0 and 1 gives 0 even when the fallback is allowed.
    EXPECT_EQ(manager->getMaterialType(0x3, 0, false), 0);
    EXPECT_EQ(manager->getMaterialType(0x4005, 2, true), 0);
    EXPECT_EQ(manager->getMaterialType(0x4005, -1, true), 0);

    // For an engine material the answer is 1 if it is transparent, else 0: 23 blends, 12 is
    // additive and 15 uses vertex alpha, while 0 is solid and 9 a detail map. A number without a
    // renderer, such as 100000, gives 0 too.
    EXPECT_EQ(manager->getFlagsForMaterial(23), 1u);
    EXPECT_EQ(manager->getFlagsForMaterial(12), 1u);
    EXPECT_EQ(manager->getFlagsForMaterial(0), 0u);
    EXPECT_EQ(manager->getFlagsForMaterial(15), 1u) << "asks the engine's renderer";
    EXPECT_EQ(manager->getFlagsForMaterial(9), 0u);
    EXPECT_EQ(manager->getFlagsForMaterial(100000), 0u);

    // The answer for a type out of range is the solid material, so a caller can still draw with
    // it.
    EXPECT_EQ(manager->getTransitionMaterial(0), 0);
    EXPECT_EQ(manager->getTransitionMaterial(15), 0);
    EXPECT_EQ(manager->getTransitionMaterial(-3), 0);
    EXPECT_EQ(manager->getTransitionMaterial(1), 0) << "no transition file, no material";
}

TEST_F(ShaderManagerTest, DepthShaderChoice)
{
    build(5);
    // Pairs of flag word and expected shader index. A bit can lose its meaning beside others: 0x1
    // and 0x2 both lead to 11, 0x805 to the same 13 as 0x5, and 0x1001 to the same 20 as 0x1000.
    // Yet 0x801 and 0x1801 lead elsewhere than 0x800 and 0x1800.
    const struct
    {
        irr::u32 flags;
        int index;
    } cases[] = {{0x0, 10},    {0x1, 11},    {0x2, 11},    {0x4, 12},    {0x5, 13},    {0x805, 13},
                 {0x8, 14},    {0x9, 15},    {0x808, 16},  {0x809, 17},  {0x800, 18},  {0x801, 19},
                 {0x1000, 20}, {0x1001, 20}, {0x1801, 21}, {0x1809, 22}, {0x1800, 23}, {0x1808, 24}};
    for (const auto& c : cases)
        EXPECT_EQ(manager->getDepthMaterialForFlags(c.flags), manager->getShaderMaterial(c.index)) << c.flags;
    // The marker joins the version line directly to the source, so it hits the depth build without
    // defines and spares those with a define line in between.
    gpu.refusedMarkers.insert("#version 120\nVS:Depth");
    build(5);
    EXPECT_EQ(manager->getDepthMaterialForFlags(0), -1) << "a failed depth shader answers -1";
}

TEST_F(ShaderManagerTest, ShaderLevelOneIsFixedFunctionOnlyWhereItExists)
{
    m_settings.setInt("Graphics_ShaderLevel", 1);
    build(5);
    EXPECT_EQ(manager->getShaderLevel(), 3);
    EXPECT_FALSE(gpu.zwrite);

    // Cleared so that the search for ShaderPhong below cannot find permutations recorded by the
    // first build.
    gpu.programs.clear();
    // Driver 4 reads a single .hlsl file for a shader where driver 5 reads a .vert and a .frag.
    gpu.files["Content/Shaders/hlsl/ImageShader.hlsl"] = "VS:ImageShader\n";
    build(4);
    EXPECT_EQ(manager->getShaderLevel(), 1);
    EXPECT_TRUE(gpu.zwrite);
    EXPECT_FALSE(effects->isGpuSkinningEnabled());
    EXPECT_FALSE(effects->isHardwareInstancingEnabled());
    EXPECT_EQ(programContaining("ShaderPhong"), nullptr) << "no permutations at level 1";
    // At level 1 flags turn into engine materials: bit 0x2 gives 13, the alpha channel type, and
    // wins over 0x10, which gives 2, the lightmap. So 0x12 gives 13, and words with neither bit,
    // such as 0x1 and 0x4005, give 0.
    EXPECT_EQ(manager->getMaterialType(0x12, 0, true), 13);
    EXPECT_EQ(manager->getMaterialType(0x10, 0, true), 2);
    EXPECT_EQ(manager->getMaterialType(0x1, 0, true), 0);
    EXPECT_EQ(manager->getMaterialType(0x4005, 1, true), 0);
}

TEST_F(ShaderManagerTest, LowLevelUsesTheLowShaderWithOneLight)
{
    m_settings.setInt("Graphics_ShaderLevel", 2);
    build(5);
    EXPECT_EQ(manager->getMainShaderName(), "ShaderPhongLow");
    const ShaderProgram* p = programContaining("VS:ShaderPhongLow");
    ASSERT_NE(p, nullptr);
    EXPECT_NE(p->vertex.find("#define MAX_LIGHTS_PER_OBJECT 1\n"), std::string::npos);
    EXPECT_EQ(p->vertexTarget, ShaderTarget::Vertex30) << "OpenGL keeps the full targets";
    // Its loop is of a fixed length: there is no build without it.
    const irr::video::E_MATERIAL_TYPE plain = manager->getMaterialType(0, 0, true);
    // Where no counterpart exists the same number comes back, so a caller can use the answer
    // without a check.
    EXPECT_EQ(manager->noLightsMaterialType(plain), plain);
}

TEST_F(ShaderManagerTest, FailedDefaultPermutationDropsToFixedFunction)
{
    bool restart = false;
    // The marker matches the vertex text of the permutations, the default one included. Once that
    // one fails, shader model and level drop to 1 and GPU skinning goes off.
    gpu.refusedMarkers.insert("VS:ShaderPhong");
    build(5);
    EXPECT_EQ(manager->getShaderModel(), 1);
    EXPECT_EQ(manager->getShaderLevel(), 1);
    EXPECT_EQ(manager->getMaterialType(0x2, 0, true), 13);
    EXPECT_FALSE(effects->isGpuSkinningEnabled());

    gpu.programs.clear();
    // The source exists this time, but the refusal is still in the state, so the default
    // permutation fails on driver 4 as well.
    gpu.files["Content/Shaders/hlsl/ShaderPhong.hlsl"] = "VS:ShaderPhong\n";
    gpu.driver = 4;
    // Set up by hand instead of through build, because the restart callback has to be in place
    // before init runs.
    manager = std::make_unique<ShaderManager>(std::make_unique<FakeGpu>(gpu));
    manager->setEffectHandler(effects.get());
    manager->requestOpenGlRestart = [&restart] { restart = true; };
    manager->init();
    EXPECT_TRUE(restart);
}

TEST_F(ShaderManagerTest, FailedSkinningOrInstancingSwitchesOnlyThatFeature)
{
    // Skinning followed at once by the light count picks out permutations whose last flag is
    // skinning. The named glow shader uses skinning too but has no light count line, so it is not
    // refused.
    gpu.refusedMarkers.insert("#define USE_SKINNING \r\n#define MAX_LIGHTS");
    build(5);
    EXPECT_FALSE(effects->isGpuSkinningEnabled());
    EXPECT_TRUE(effects->isHardwareInstancingEnabled());
    // Word 0x4, skinning, is now answered with the plain material.
    EXPECT_EQ(manager->getMaterialType(0x4, 0, true), manager->getMaterialType(0, 0, true));
}

TEST_F(ShaderManagerTest, PrecompiledObjectsFallBackToSources)
{
    // Driver 4 with the compiled objects of every named shader but the first: the first is
    // compiled from its source and the rest still load their objects.
    for (const ShaderEntry& e : buildNamedShaderList(1280, 720))
        if (e.name != "ImageShader")
            gpu.files["Content/Shaders/hlsl/" + e.name + ".cso"] = "compiled";
    gpu.files["Content/Shaders/hlsl/ImageShader.hlsl"] = "VS:ImageShader\n";
    gpu.files["Content/Shaders/hlsl/ShaderPhong.hlsl"] = "VS:ShaderPhong\n";
    build(4);
    EXPECT_TRUE(manager->isPrecompiled());
    EXPECT_GE(manager->getShaderMaterial(1), 24);
    // Programs are recorded in build order: the front one is ImageShader, built from text, and the
    // next is the first to load its object.
    EXPECT_FALSE(gpu.programs.front().fromFiles);
    EXPECT_TRUE(gpu.programs[1].fromFiles);
    // For a program loaded from files the vertex field holds the path, not the source text.
    EXPECT_EQ(gpu.programs[1].vertex, "Content/Shaders/hlsl/ParticleShader.cso");
    EXPECT_GE(manager->getShaderMaterial(0), 24) << "the physics debug shader exists on driver 4";

    // When that first build fails too, every named shader is built from sources.
    gpu.programs.clear();
    // Now the first shader can be built neither way. The .cso files are still in the state, so the
    // count of zero below proves that they are no longer used.
    gpu.refusedMarkers.insert("VS:ImageShader");
    build(4);
    EXPECT_FALSE(manager->isPrecompiled());
    EXPECT_EQ(manager->getShaderMaterial(1), -1);
    std::size_t fromFiles = 0;
    for (const ShaderProgram& p : gpu.programs)
        fromFiles += p.fromFiles ? 1 : 0;
    EXPECT_EQ(fromFiles, 0u);
}

TEST_F(ShaderManagerTest, MissingSourcesFailWithoutTheDriver)
{
    gpu.files.clear();
    build(5);
    // An empty record shows that a missing source is noticed before the driver is asked to
    // compile.
    EXPECT_TRUE(gpu.programs.empty());
    EXPECT_EQ(manager->getShaderMaterial(1), -1);
    EXPECT_EQ(manager->getMaterialType(0, 0, true), 13 * 0) << "fixed-function solid";
    EXPECT_EQ(manager->getShaderLevel(), 1);
}

TEST_F(ShaderManagerTest, NullDriverAnswersMinusOne)
{
    // The engine's own null driver compiles nothing: every query falls back.
    ShaderManager real(createEngineShaderGpu(device()));
    // The local manager is gone before TearDown deletes the handler it points to.
    real.setEffectHandler(effects.get());
    real.init();
    EXPECT_EQ(real.getShaderMaterial(1), -1);
    EXPECT_EQ(real.getDepthMaterialForFlags(0), -1);
    EXPECT_EQ(real.getMaterialType(0x4005, 0, true), 0);
    // A complete GLSL pair, so the -1 comes from the null driver and not from a faulty text.
    ShaderProgram program;
    program.vertex = "void main() { gl_Position = vec4(0.0); }";
    program.pixel = "void main() { gl_FragColor = vec4(1.0); }";
    EXPECT_EQ(createEngineShaderGpu(device())->createMaterial(program), -1);
}

TEST_F(ShaderManagerTest, ObjectShaderReplacesBuiltinMaterials)
{
    build(5);
    irr::scene::ISceneNode* cube = smgr()->addCubeSceneNode();
    cube->getMaterial(0).MaterialType = irr::video::EMT_TRANSPARENT_ALPHA_CHANNEL;
    irr::scene::ISceneNode* child = smgr()->addCubeSceneNode(5.0f, cube);
    child->getMaterial(0).MaterialType = irr::video::EMT_SPHERE_MAP;
    // Walks the tree from the root and swaps engine types for shader ones: alpha channel becomes
    // word 0x1. The child shows that a type without a permutation keeps its number.
    manager->applyObjectShader(smgr()->getRootSceneNode());
    EXPECT_EQ(cube->getMaterial(0).MaterialType, manager->getMaterialType(0x1, 0, true));
    EXPECT_EQ(child->getMaterial(0).MaterialType, irr::video::EMT_SPHERE_MAP) << "no permutation stands for it";
    irr::scene::ISceneNode* glow = smgr()->addBillboardSceneNode();
    glow->getMaterial(0).MaterialType = irr::video::EMT_TRANSPARENT_ADD_COLOR;
    // A second run over the same tree picks up the node added since.
    manager->applyObjectShader(smgr()->getRootSceneNode());
    EXPECT_EQ(glow->getMaterial(0).MaterialType, manager->getMaterialType(0, 1, false)) << "additive: blend variant";
    // Blended builds rest on the engine's one-texture blend, which reads its blend function from
    // MaterialTypeParam, so the object shader has to fill it.
    EXPECT_NE(glow->getMaterial(0).MaterialTypeParam, 0.0f) << "added in the measure of its alpha";
}

// A texture the pipeline draws into, by its slot's name.
class RenderTargetTexture : public irr::video::ITexture
{
public:
    RenderTargetTexture() : ITexture("offscreenRTT") {}
    // Null tells a caller that there are no pixels to read.
    void* lock(irr::video::E_TEXTURE_LOCK_MODE, irr::u32) override { return nullptr; }
    void unlock() override {}
    const irr::core::dimension2du& getOriginalSize() const override { return m_size; }
    const irr::core::dimension2du& getSize() const override { return m_size; }
    irr::video::E_DRIVER_TYPE getDriverType() const override { return irr::video::EDT_NULL; }
    irr::video::ECOLOR_FORMAT getColorFormat() const override { return irr::video::ECF_A8R8G8B8; }
    // Bytes per row at 4 bytes a pixel: 4 * 64 = 256.
    irr::u32 getPitch() const override { return 4 * m_size.Width; }
    void regenerateMipMapLevels(void*) override {}
    bool isRenderTarget() const override { return true; }

private:
    irr::core::dimension2du m_size{64, 64};
};

// A level written while the object shader draws its nodes (a checkpoint, a save) keeps the
// engine materials the level gave them, in either form: read back, each node has the material
// it was loaded with, and the object shader takes it over again.
TEST_F(ShaderManagerTest, WrittenLevelsKeepTheEngineMaterialsTheObjectShaderDrawsWith)
{
    using namespace irr;
    build(5);
    struct Case
    {
        video::E_MATERIAL_TYPE type;
        video::SColor colour;
        bool lighting;
    };
    // Different types and colours with mixed lighting make a value show up if it lands on the
    // wrong node or falls back to a default.
    const Case cases[] = {
        {video::EMT_SOLID, video::SColor(255, 60, 140, 70), false},
        {video::EMT_LIGHTMAP, video::SColor(255, 90, 80, 72), true},
        {video::EMT_TRANSPARENT_ALPHA_CHANNEL, video::SColor(255, 208, 48, 32), false},
        {video::EMT_TRANSPARENT_ALPHA_CHANNEL_REF, video::SColor(255, 200, 150, 80), true},
        {video::EMT_TRANSPARENT_ADD_COLOR, video::SColor(255, 255, 220, 120), false},
    };
    // Starts with one reference, which belongs to the test. The material takes its own, and the
    // drop at the end gives up this one.
    RenderTargetTexture* target = new RenderTargetTexture;
    for (s32 i = 0; i < static_cast<s32>(std::size(cases)); ++i) {
        // Ids 700 to 704 find the blocks again after the scene is cleared and reloaded, when the
        // old node pointers are dead.
        scene::ISceneNode* cube = smgr()->addCubeSceneNode(1.0f, nullptr, 700 + i);
        video::SMaterial& material = cube->getMaterial(0);
        material.MaterialType = cases[i].type;
        material.DiffuseColor = material.AmbientColor = material.EmissiveColor = cases[i].colour;
        material.Lighting = cases[i].lighting;
    }
    // An off-screen camera's view shown on the first block.
    smgr()->getSceneNodeFromId(700)->getMaterial(0).setTexture(0, target);
    manager->applyObjectShader(smgr()->getRootSceneNode());
    for (s32 i = 0; i < static_cast<s32>(std::size(cases)); ++i)
        ASSERT_GE(smgr()->getSceneNodeFromId(700 + i)->getMaterial(0).MaterialType, 24) << "drawn by the shader";

    // As the game wires it.
    levelMaterialServices().fileMaterial = [this](video::SMaterial& m) { manager->restoreEngineMaterial(m); };
    io::IAttributes* written = createLevelMaterialAttributes(driver(), smgr()->getSceneNodeFromId(700)->getMaterial(0));
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(written->getAttributeAsTexture("Texture1"), nullptr) << "a render target is no file to read back";
    written->drop();
    // The second round writes the scene that the first one loaded, so the binary form starts from
    // what the XML form kept.
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "XML");
        LevelSerializer serializer(smgr());
        // Must outlive the file below, which reads this buffer in place and, with false as its
        // last argument, does not free it.
        const std::string bytes = serializer.sceneBytes(nullptr, binary);
        // Without this the lookups by id could find the old nodes instead of the loaded ones.
        smgr()->clear();
        io::IReadFile* file =
            fileSystem()->createMemoryReadFile(const_cast<char*>(bytes.data()), static_cast<s32>(bytes.size()),
                                               binary ? "Saved.irrblvl" : "Saved.irr", false);
        ASSERT_TRUE(serializer.loadScene(file, nullptr, binary));
        file->drop();
        for (s32 i = 0; i < static_cast<s32>(std::size(cases)); ++i) {
            scene::ISceneNode* cube = smgr()->getSceneNodeFromId(700 + i);
            ASSERT_NE(cube, nullptr) << i;
            const video::SMaterial& material = cube->getMaterial(0);
            EXPECT_EQ(material.MaterialType, cases[i].type) << i;
            // The object shader fills this parameter for blended nodes; the written level must
            // hold the 0 from before.
            EXPECT_EQ(material.MaterialTypeParam, 0.0f) << i;
            EXPECT_EQ(material.DiffuseColor, cases[i].colour) << i;
            EXPECT_EQ(material.EmissiveColor, cases[i].colour) << i;
            EXPECT_EQ(material.Lighting, cases[i].lighting) << i;
        }
        EXPECT_EQ(smgr()->getSceneNodeFromId(700)->getMaterial(0).getTexture(0), nullptr);
        // Taken over again, as the level's load does.
        manager->applyObjectShader(smgr()->getRootSceneNode());
    }
    levelMaterialServices() = LevelMaterialServices();
    target->drop();
}

} // namespace
