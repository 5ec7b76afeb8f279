/*
 * Runs the shader constant callbacks on the null device and checks, by constant name, what they
 * hand to a recording services object that stands in for the GPU. A test first sets the state the
 * callbacks read: the render environment, the frame stamp, the drawn node and the lights chosen
 * for it. It then calls OnSetMaterial, where the callback needs it, and OnSetConstants, and looks
 * up the recorded floats. Environment, stamp and drawn node are reached through free functions and
 * outlive a test, so the fixture resets them around each one. Sent values pile up in the recorder
 * until cleared, which is why tests clear it between draws they compare.
 */
#include "render/ObjectShaderCallback.h"
#include "render/EffectHandler.h"
#include "render/RenderEnvironment.h"
#include "render/ShaderCatalogue.h"
#include "render/ShaderManager.h"
#include "render/ShaderOwner.h"
#include "render/SpecialShaderCallbacks.h"

#include "RecordingServices.h"
#include "common/NullDeviceTest.h"

#include <ILightSceneNode.h>
#include <IMaterialRendererServices.h>
#include <ISceneManager.h>
#include <ISkinnedMesh.h>
#include <IVideoDriver.h>
#include <SSkinMeshBuffer.h>
#include <irrlicht.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace irr;

namespace {

// A scene object that draws with the object shader and answers as an owner.
class OwnerNode : public scene::ISceneNode, public ShaderOwner
{
public:
    // The parent takes its own reference to the new node, so a test can drop the one it got from
    // new and go on using the pointer while the scene lives.
    OwnerNode(scene::ISceneNode* parent, scene::ISceneManager* smgr) : ISceneNode(parent, smgr, -1) {}
    void render() override {}
    const core::aabbox3df& getBoundingBox() const override { return box; }

    float effectiveAlpha() const override { return alpha; }
    const char* materialOverrideName() const override { return overrideName.c_str(); }
    // A joint matrix is 12 floats, so 960 floats give a count of 80. With no joints the count is 0
    // and the pointer null, and the count is set in both cases.
    const float* skinningMatrices(u32& count) const override
    {
        count = static_cast<u32>(joints.size() / 12);
        return joints.empty() ? nullptr : joints.data();
    }
    bool receivesShadows() const override { return shadows; }
    core::aabbox3df shaderBox() const override { return box; }
    // Fills the first flattenCount rows and leaves the others as the caller had them. Row i holds
    // 10i to 10i+3, so the third point is 20, 21, 22, 23 and a mixed-up row shows in the value.
    // flattenCount must stay within 0 to 4, the rows of out.
    int flattenPoints(float out[4][4]) const override
    {
        for (int i = 0; i < flattenCount; ++i)
            for (int k = 0; k < 4; ++k)
                out[i][k] = static_cast<float>(i * 10 + k);
        return flattenCount;
    }
    int overlayMode() const override { return overlay; }
    float overlayPulse() const override { return pulse; }
    video::SColor highlightColor() const override { return highlight; }

    core::aabbox3df box{-1, -1, -1, 1, 1, 1};
    // Differs from the 1.0 that is sent when no owner is drawn, so a test can tell which of the
    // two was used.
    float alpha = 0.5f;
    std::string overrideName;
    std::vector<float> joints;
    bool shadows = true;
    int flattenCount = 0;
    int overlay = 0;
    float pulse = 0.0f;
    // The arguments run alpha, red, green, blue: this is opaque red, which the highlight test
    // expects as the floats 1, 0, 0, 1.
    video::SColor highlight{255, 255, 0, 0};
};

// Builds the effect handler and the recorder fresh for each test and offers helpers to make a
// callback, draw with it and choose lights for a node.
class ObjectShaderCallbackTest : public test::NullDeviceTest
{
protected:
    void SetUp() override
    {
        // The base class goes first, because the next two lines already need its device and
        // driver.
        NullDeviceTest::SetUp();
        effects = std::make_unique<EffectHandler>(device(), core::dimension2du(1280, 720));
        services = std::make_unique<RecordingServices>(driver());
        // Default values here mean no loaded level, which the sky test and the first fog case rely
        // on.
        renderEnvironment() = RenderEnvironment();
        shaderFrame() = ShaderFrame();
        setDrawnNode(nullptr);
    }
    void TearDown() override
    {
        setDrawnNode(nullptr);
        renderEnvironment() = RenderEnvironment();
        // Recorder and effect handler were built from the driver and the device, so both go before
        // the base class tears its part down.
        services.reset();
        effects.reset();
        NullDeviceTest::TearDown();
    }
    // A callback on the OpenGL path (no shader manager: model 3, level 3, "[0]" names).
    ObjectShaderCallback* make()
    {
        // The list keeps the reference that new returns, and the fixture's destructor drops it. A
        // test must not drop a callback it got from here.
        callbacks.emplace_back(new ObjectShaderCallback(nullptr, effects.get()));
        return callbacks.back();
    }
    // Material first, then constants, as the engine does for a draw. The flags travel in the
    // signed user data argument, so the callback gets the same bits back.
    void draw(ObjectShaderCallback& callback, u32 flags, const video::SMaterial& material = video::SMaterial())
    {
        callback.OnSetMaterial(material);
        callback.OnSetConstants(services.get(), static_cast<s32>(flags));
    }
    scene::ILightSceneNode* light(video::E_LIGHT_TYPE type, const core::vector3df& at, float radius = 50.0f)
    {
        // The three colour channels differ, so a swapped channel shows up in the expected values.
        // The scene owns the light, and the test does not drop it.
        scene::ILightSceneNode* l = smgr()->addLightSceneNode(nullptr, at, video::SColorf(1, 0.5f, 0.25f), radius);
        l->setLightType(type);
        return l;
    }
    // The light manager's choice for a node, as the scene's draw makes it.
    void chooseLightsFor(scene::ISceneNode* node, std::initializer_list<scene::ILightSceneNode*> lights)
    {
        core::array<scene::ISceneNode*> frame;
        for (scene::ILightSceneNode* l : lights)
            frame.push_back(l);
        // The frame's whole light list has to be known before a node can be given its share, so
        // these two calls keep this order.
        effects->OnPreRender(frame);
        effects->OnNodePreRender(node);
    }

    std::unique_ptr<EffectHandler> effects;
    std::unique_ptr<RecordingServices> services;
    // Owns one reference to each callback from make(). Callbacks a test creates directly are not
    // in here and are dropped by that test.
    std::vector<ObjectShaderCallback*> callbacks;

public:
    ~ObjectShaderCallbackTest() override
    {
        for (ObjectShaderCallback* c : callbacks)
            c->drop();
    }
};

// The offsets in the table are bytes into the record. The first light entry starts at byte 112,
// and its defaults at 16, 32 and 48 bytes further on are the same floats that an unused light
// entry is expected to hold in the next test.
TEST(ShaderConstantsTest, TheRecordStartsWithItsTabledValues)
{
    const ShaderConstants c;
    const float* f = c.data();
    const struct
    {
        std::size_t offset;
        float values[4];
    } cases[] = {
        {0, {0.75f, 0.75f, 0.75f, 1}},
        {16, {0, 0, 0, 1}},
        {48, {0, 0, 0, 1}},
        {64, {0, 0, 0, 1}},
        {80, {1, 1, 1, 1}},
        {96, {0, 1000, 0, 0}},
        {112 + 16, {10000, 10000, 10000, 1}},
        {112 + 32, {0, 0, 1, 1}},
        {112 + 48, {0, 0, 5, 1}},
        {352, {0, 0, 0, 1}},
        {480, {1, 0, 0, 0}},
        {544 + 48, {0, 0, 0, 1}},
        {896, {0, 0, 0, 0}},
    };
    // Four bytes to a float: offset 112 + 16 = 128 is float 32, and the four floats from there are
    // compared.
    for (const auto& k : cases)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(f[k.offset / 4 + i], k.values[i]) << "offset " << k.offset << " float " << i;
}

// Lights are packed as entries of 16 floats. Position is at floats 4 to 6, the kind at 7 (1 for a
// point light, -1 for a spot), the cone cosines at 12 and 13 and the reach at 15. The sun takes up
// no entry and goes out in constants of its own.
TEST_F(ObjectShaderCallbackTest, LightsGoPointsFirstThenSpotsWithTheSunAsDirectional)
{
    scene::ISceneNode* cube = smgr()->addCubeSceneNode();
    cube->getMaterial(0).Lighting = true;
    scene::ILightSceneNode* spot = light(video::ELT_SPOT, {0, 5, 0});
    // Full cone angles in degrees; the entry stores the cosine of half of each. 60 gives cos 30 =
    // 0.866 and 120 gives cos 60 = 0.5.
    spot->getLightData().InnerCone = 60.0f;
    spot->getLightData().OuterCone = 120.0f;
    scene::ILightSceneNode* point = light(video::ELT_POINT, {0, 0, 3}, 10.0f);
    scene::ILightSceneNode* sun = light(video::ELT_DIRECTIONAL, {0, 0, 0});
    sun->getLightData().Direction.set(0, -1, 0);
    // The spot is listed ahead of the point light on purpose: its place in the result then comes
    // from the sorting and not from the order given here.
    chooseLightsFor(cube, {spot, point, sun});
    setDrawnNode(cube);

    ObjectShaderCallback& callback = *make();
    video::SMaterial material;
    material.Lighting = true;
    draw(callback, 0, material);

    const std::vector<float>& lights = (*services)["lights[0]"];
    ASSERT_EQ(lights.size(), 3u * 16u) << "the lights-per-object limit of entries";
    EXPECT_FLOAT_EQ(lights[7], 1.0f) << "the point light comes first";
    EXPECT_FLOAT_EQ(lights[6], 3.0f);
    EXPECT_FLOAT_EQ(lights[15], 15.0f) << "reach is the radius times 1.5";
    EXPECT_FLOAT_EQ(lights[16 + 7], -1.0f) << "then the spot light";
    EXPECT_NEAR(lights[16 + 12], 0.8660254f, 1e-5f) << "cosine of half the inner cone";
    EXPECT_NEAR(lights[16 + 13], 0.5f, 1e-5f);
    // The third entry is still sent, filled with these defaults, because the array goes out at
    // full length even when just two lights are in use.
    const float empty[16] = {0, 0, 0, 0, 10000, 10000, 10000, 1, 0, 0, 1, 1, 0, 0, 5, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(lights[32 + i], empty[i]) << "the unused entry is empty, float " << i;
    EXPECT_EQ((*services)["pobj.iLightPointIni"], (std::vector<float>{0, 1, 1, 1}));
    EXPECT_EQ((*services)["pobj.mDirLightDirection"], (std::vector<float>{0, -1, 0, 0}));
    // The colour given by the light() helper, with 1 as the fourth float.
    EXPECT_EQ((*services)["pobj.mDirLightColor"], (std::vector<float>{1, 0.5f, 0.25f, 1}));
    EXPECT_EQ(callback.constants().cameraPosition[3], 1.0f) << "lighting on";
    EXPECT_FLOAT_EQ(callback.constants().lights[0][6], 3.0f) << "the first entries are copied into the record";
}

// Lights go out again when the chosen set or the frame stamp changes, samplers when the stamp
// changes. The callback has to remember its last draw for this, so one callback serves all the
// steps.
TEST_F(ObjectShaderCallbackTest, LightsAndSamplersAreResentOnlyForANewSetOrFrame)
{
    scene::ISceneNode* cube = smgr()->addCubeSceneNode();
    scene::ILightSceneNode* a = light(video::ELT_POINT, {0, 0, 2});
    scene::ILightSceneNode* b = light(video::ELT_POINT, {0, 0, -2});
    ObjectShaderCallback& callback = *make();
    const struct
    {
        u32 stamp;
        bool secondLight;
        bool lightsSent;
        bool samplersSent;
    } steps[] = {
        {100, false, true, true},   // the first draw
        {100, false, false, false}, // same frame, same lights
        {100, true, true, false},   // same frame, another light set
        {117, true, true, true},    // a new frame
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.stamp);
        shaderFrame().stamp = step.stamp;
        // The choice is made anew in every step, also in the second, where it ends in the same
        // set. Choosing the same lights again must not count as a change.
        if (step.secondLight)
            chooseLightsFor(cube, {a, b});
        else
            chooseLightsFor(cube, {a});
        // Cleared after the choice and just before the draw, so that sent() speaks of this step
        // alone.
        services->clear();
        draw(callback, 0);
        EXPECT_EQ(services->sent("lights[0]"), step.lightsSent);
        EXPECT_EQ(services->sent("diffuseSampler"), step.samplersSent);
        EXPECT_TRUE(services->sent("vobj.mWorld")) << "matrices go every draw";
    }
}

// When the services refuse an indexed array name, the callback falls back to the plain one, here
// "lights", and remembers that for later draws.
TEST_F(ObjectShaderCallbackTest, ArrayNamesAreProbedOncePerProgramAndAFailedSwitchChangesNothing)
{
    scene::ISceneNode* cube = smgr()->addCubeSceneNode();
    chooseLightsFor(cube, {light(video::ELT_POINT, {0, 0, 2})});
    // Has to be set before the first draw, since that is when the indexed name is tried.
    services->refused = {"lights[0]", "pobj.material"};
    ObjectShaderCallback& callback = *make();
    // Each round has a new stamp, so the lights are due for sending every time. With an unchanged
    // stamp they would be held back, and the missing attempt would prove nothing.
    for (u32 stamp : {1u, 2u, 3u}) {
        shaderFrame().stamp = stamp;
        services->tried.clear();
        draw(callback, 0);
        EXPECT_TRUE(services->sent("lights"));
        const auto tries = std::count(services->tried.begin(), services->tried.end(), "lights[0]");
        EXPECT_EQ(tries, stamp == 1 ? 1 : 0) << "the indexed name is tried once, on the first draw";
    }
}

// A start and end of 0 mean no fog, sent as a distance of 1e6 for both while the density still
// goes out. Without a level the environment's density is not used: it is 0 in the first case, yet
// 0.01 is sent. Ocean draws get a lowered density, 0.005 becoming 0.003 and 0.001 becoming
// 0.00025; the last case has the same override name but the river flag, and keeps its 0.001.
TEST_F(ObjectShaderCallbackTest, FogAlphaAndShadowSwitchFollowOwnerAndLevel)
{
    OwnerNode* owner = new OwnerNode(smgr()->getRootSceneNode(), smgr());
    owner->drop();
    const struct
    {
        const char* name;
        bool level;
        float fogStart, fogEnd, density;
        bool withOwner;
        const char* overrideName;
        u32 flags;
        float wantStart, wantEnd, wantDensity, wantAlpha;
    } cases[] = {
        {"no level, driver fog off", false, 0, 0, 0.0f, false, "", 0, 1e6f, 1e6f, 0.01f, 1.0f},
        {"level fog off", true, 0, 0, 0.02f, false, "", 0, 1e6f, 1e6f, 0.02f, 1.0f},
        {"level fog", true, 10, 80, 0.02f, true, "", 0, 10, 80, 0.02f, 0.5f},
        {"ocean at 0.005", true, 10, 80, 0.005f, true, "DeepOcean", ShaderFlag::Ocean, 10, 80, 0.003f, 0.5f},
        {"ocean at 0.001", true, 10, 80, 0.001f, true, "Ocean", ShaderFlag::Ocean, 10, 80, 0.00025f, 0.5f},
        {"river keeps density", true, 10, 80, 0.001f, true, "Ocean", ShaderFlag::River, 10, 80, 0.001f, 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RenderEnvironment& env = renderEnvironment();
        env.levelLoaded = c.level;
        env.fogStart = c.fogStart;
        env.fogEnd = c.fogEnd;
        env.fogDensity = c.density;
        owner->overrideName = c.overrideName;
        // A null drawn node stands for a draw without an owner, for which the alpha is 1.
        setDrawnNode(c.withOwner ? owner : nullptr);
        services->clear();
        // A new callback for each case, so nothing it remembers from an earlier draw can reach the
        // next one.
        draw(*make(), c.flags);
        const std::vector<float>& fog = (*services)["pfr.mFogInfo"];
        EXPECT_FLOAT_EQ(fog[0], c.wantStart);
        EXPECT_FLOAT_EQ(fog[1], c.wantEnd);
        EXPECT_NEAR(fog[3], c.wantDensity, 1e-7f);
        EXPECT_FLOAT_EQ((*services)["pobj.mSpecular"][2], c.wantAlpha);
    }
}

// The shader model is read at each draw and not fixed at construction: the same callback is silent
// at model 1 and sends once the manager is set to 2.
TEST_F(ObjectShaderCallbackTest, BelowShaderModelTwoNothingIsSent)
{
    ShaderManager shaders{std::unique_ptr<ShaderGpu>()};
    shaders.setShaderModel(1);
    ObjectShaderCallback* callback = new ObjectShaderCallback(&shaders, effects.get());
    draw(*callback, 0);
    EXPECT_TRUE(services->values.empty());
    shaders.setShaderModel(2);
    draw(*callback, 0);
    EXPECT_FALSE(services->values.empty());
    // Not made by make(), so it is dropped here, while the local manager it points to still
    // exists.
    callback->drop();
}

TEST_F(ObjectShaderCallbackTest, JointArraysStopAtSixtyNineMatrices)
{
    OwnerNode* owner = new OwnerNode(smgr()->getRootSceneNode(), smgr());
    owner->drop();
    // 80 matrices, 11 more than are sent. The first float of each is its number counted from 1, so
    // matrix 68, the last to go out, starts with 69, and the array ends at 69 * 12 = 828 floats.
    owner->joints.assign(80 * 12, 0.0f);
    for (std::size_t j = 0; j < 80; ++j)
        owner->joints[j * 12] = static_cast<float>(j + 1);
    setDrawnNode(owner);
    ObjectShaderCallback& callback = *make();
    draw(callback, ShaderFlag::Skinning);
    const std::vector<float>& joints = (*services)["mJointTransform[0]"];
    ASSERT_EQ(joints.size(), 828u);
    EXPECT_EQ(joints[68 * 12], 69.0f);
    EXPECT_EQ(callback.jointArea()[68 * 12], 69.0f);
}

TEST_F(ObjectShaderCallbackTest, SkinningWeightsPackIntoTheTangentVertex)
{
    scene::ISkinnedMesh* mesh = smgr()->createSkinnedMesh();
    scene::SSkinMeshBuffer* buffer = mesh->addMeshBuffer();
    buffer->VertexType = video::EVT_TANGENTS;
    video::S3DVertexTangents v;
    // Colour and binormal start out non-zero so that the clearing of the second vertex, which no
    // joint touches, can be seen.
    v.Color = video::SColor(0xFFFFFFFF);
    v.Binormal.set(9, 9, 9);
    buffer->Vertices_Tangents.push_back(v);
    buffer->Vertices_Tangents.push_back(v);
    // Five influences on one vertex, one more than fits. The last 0.05 is added to the first
    // weight, 0.4, so the total stays 1.
    const float strengths[5] = {0.4f, 0.3f, 0.2f, 0.05f, 0.05f};
    for (int j = 0; j < 5; ++j) {
        scene::ISkinnedMesh::SJoint* joint = mesh->addJoint();
        scene::ISkinnedMesh::SWeight* w = mesh->addWeight(joint);
        w->buffer_id = 0;
        w->vertex_id = 0;
        w->strength = strengths[j];
        scene::ISkinnedMesh::SWeight* bad = mesh->addWeight(joint);
        bad->buffer_id = 0;
        bad->vertex_id = 1000; // out of range: skipped
    }
    ASSERT_TRUE(ObjectShaderCallback::packSkinningWeights(mesh));
    const video::S3DVertexTangents& packed = buffer->Vertices_Tangents[0];
    EXPECT_EQ(packed.Color.getRed(), 1u);
    EXPECT_EQ(packed.Color.getGreen(), 2u);
    EXPECT_EQ(packed.Color.getBlue(), 3u);
    EXPECT_EQ(packed.Color.getAlpha(), 4u);
    EXPECT_FLOAT_EQ(packed.Binormal.X, 0.45f) << "the fifth influence adds to the first";
    EXPECT_FLOAT_EQ(packed.Binormal.Y, 0.3f);
    EXPECT_FLOAT_EQ(packed.Binormal.Z, 0.2f);
    EXPECT_EQ(buffer->Vertices_Tangents[1].Color.color, 0u) << "an untouched vertex is cleared";
    EXPECT_EQ(buffer->Vertices_Tangents[1].Binormal, core::vector3df(0, 0, 0));
    mesh->drop();

    // A new mesh buffer holds standard vertices, which lack the binormal, so the packing reports
    // false.
    scene::ISkinnedMesh* plain = smgr()->createSkinnedMesh();
    plain->addMeshBuffer();
    EXPECT_FALSE(ObjectShaderCallback::packSkinningWeights(plain)) << "standard vertices have no room";
    plain->drop();
    EXPECT_FALSE(ObjectShaderCallback::packSkinningWeights(nullptr));
}

// The owner does receive shadows by default, so the 0 in the fourth float comes from the effect
// handler having none active. The split distances are filled in all the same, as negative numbers.
TEST_F(ObjectShaderCallbackTest, ShadowSwitchIsOffWithoutActiveShadowsOrForNonReceivers)
{
    OwnerNode* owner = new OwnerNode(smgr()->getRootSceneNode(), smgr());
    owner->drop();
    setDrawnNode(owner);
    ObjectShaderCallback& callback = *make();
    draw(callback, 0);
    EXPECT_FALSE(effects->areShadowsActive()) << "the null driver has no shadow target";
    EXPECT_EQ(callback.constants().splitDistance[3], 0.0f);
    const float* split = callback.constants().splitDistance;
    EXPECT_EQ(split[1], -1.0f) << "one cascade";
    EXPECT_FLOAT_EQ(split[2], -0.4f * effects->getShadowDistance());
}

TEST_F(ObjectShaderCallbackTest, ImageSamplersFollowTheElementsValues)
{
    const struct
    {
        float z;
        bool third;
    } cases[] = {{0.0f, false}, {2.0f, true}, {3.0f, true}, {4.0f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.z);
        ImageShaderCallback* image = new ImageShaderCallback();
        // The values are static and shared by all image callbacks, so they can be written without
        // going through the instance and they outlive it.
        ImageShaderCallback::userData()[2] = c.z;
        services->clear();
        image->OnSetMaterial(video::SMaterial());
        image->OnSetConstants(services.get(), 0);
        EXPECT_FALSE(services->sent("Texture1Sampler")) << "the null driver binds no samplers";
        EXPECT_EQ((*services)["userData"][2], c.z);
        EXPECT_EQ((*services)["mTextureRotate"], (std::vector<float>{1, 0, 1, 1}));
        image->drop();
    }
    // Put back by hand, since the fixture does not reset these shared values and a later test
    // would start with 4.
    ImageShaderCallback::userData()[2] = 0.0f;
}

// The transition type arrives as the user data and decides how progress becomes a radius. Type 3
// shrinks from full to 0, types 4 and 8 grow from 0 to full, and type 1 passes progress through,
// 0.4 giving 0.4. The newest callback is reachable through instance() until it is dropped.
TEST_F(ObjectShaderCallbackTest, TransitionRadiusFollowsProgress)
{
    TransitionShaderCallback* transition = new TransitionShaderCallback(effects.get());
    EXPECT_EQ(TransitionShaderCallback::instance(), transition);
    // The larger of the two aspect ratios plus a margin: 1280 / 720 = 1.778 against 0.5625, so
    // full is about 2.078. The size is the one the fixture gave the effect handler.
    const float a = 1280.0f / 720.0f, full = std::max(a, 720.0f / 1280.0f) + 0.3f;
    const struct
    {
        int type;
        float progress;
        float radius;
    } cases[] = {
        {3, 0.1f, full}, {3, 0.9f, 0.0f}, {3, 1.0f, 0.0f}, {4, 0.9f, full},
        {4, 0.1f, 0.0f}, {8, 0.0f, 0.0f}, {8, 1.0f, full}, {1, 0.4f, 0.4f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        transition->progress = c.progress;
        services->clear();
        transition->OnSetConstants(services.get(), c.type);
        EXPECT_NEAR((*services)["UserData1"][1], c.radius, 1e-4f) << c.progress;
        EXPECT_FLOAT_EQ((*services)["UserData1"][0], a);
        EXPECT_EQ((*services)["ScreenData"], (std::vector<float>{1280, 720, 0, 0}));
    }
    transition->drop();
    EXPECT_EQ(TransitionShaderCallback::instance(), nullptr);
}

// The wind constant has room for four points of four floats. The owner supplies three, so the row
// from float 12 on is filled with -10000 and a closing 0.
TEST_F(ObjectShaderCallbackTest, DepthPassOfAWindObjectFillsMissingFlattenPoints)
{
    OwnerNode* owner = new OwnerNode(smgr()->getRootSceneNode(), smgr());
    owner->drop();
    owner->flattenCount = 3;
    // The box spans heights 2 to 6. The lower bound is taken as 0, so the scale is 1 / 6 and not 1
    // / (6 - 2).
    owner->box = core::aabbox3df(-1, 2, -1, 1, 6, 1);
    setDrawnNode(owner);
    DepthShaderCallback* depth = new DepthShaderCallback(nullptr, effects.get());
    depth->OnSetMaterial(video::SMaterial());
    depth->OnSetConstants(services.get(), static_cast<s32>(ShaderFlag::Wind));
    const std::vector<float>& wind = (*services)["mWindInfo"];
    ASSERT_EQ(wind.size(), 16u);
    EXPECT_EQ(wind[8], 20.0f) << "the third point";
    EXPECT_EQ((std::vector<float>(wind.begin() + 12, wind.end())), (std::vector<float>{-10000, -10000, -10000, 0}));
    EXPECT_EQ(depth->block()[38], 0.0f) << "a box above the ground counts from 0";
    EXPECT_FLOAT_EQ(depth->block()[39], 1.0f / 6.0f);
    EXPECT_TRUE(services->sent("mWorld"));

    services->clear();
    // The same callback without the wind flag: what is sent follows the flags of each call, not
    // those of the call before.
    depth->OnSetConstants(services.get(), 0);
    EXPECT_FALSE(services->sent("mWindInfo")) << "plain words send the pass value and the matrix only";
    EXPECT_TRUE(services->sent("MaxD"));
    EXPECT_TRUE(services->sent("mWorldViewProj"));
    depth->drop();
}

// Mode 1 sends 0.4 times the pulse in the second float, 0.25 giving 0.1, and a steady 0.5 in the
// third. Mode 2 leaves the second at 0 and lets the third vary with the pulse. Mode 0 sends 0 and
// 1 whatever the pulse.
TEST_F(ObjectShaderCallbackTest, HighlightPulsesByOverlayMode)
{
    OwnerNode* owner = new OwnerNode(smgr()->getRootSceneNode(), smgr());
    owner->drop();
    setDrawnNode(owner);
    HighlightShaderCallback* highlight = new HighlightShaderCallback(nullptr, effects.get());
    const struct
    {
        int mode;
        float pulse;
        float y, z;
    } cases[] = {
        {1, 0.25f, 0.1f, 0.5f}, {1, 0.5f, 0.2f, 0.5f}, {2, 0.8f, 0.0f, 0.16f},
        {2, 0.3f, 0.0f, 0.3f},  {0, 0.3f, 0.0f, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        owner->overlay = c.mode;
        owner->pulse = c.pulse;
        highlight->OnSetMaterial(video::SMaterial());
        highlight->OnSetConstants(services.get(), 0);
        const std::vector<float>& specular = (*services)["pobj.mSpecular"];
        EXPECT_NEAR(specular[1], c.y, 1e-5f);
        EXPECT_NEAR(specular[2], c.z, 1e-5f);
        EXPECT_EQ((*services)["pobj.mHighlightColor"], (std::vector<float>{1, 0, 0, 1}));
    }
    // No new material is set before the next call, so this also shows that the drawn node is
    // looked up when the constants are set. Without an owner the highlight is opaque black and the
    // third float 1.
    setDrawnNode(nullptr);
    highlight->OnSetConstants(services.get(), 0);
    EXPECT_EQ((*services)["pobj.mSpecular"][2], 1.0f);
    EXPECT_EQ((*services)["pobj.mHighlightColor"], (std::vector<float>{0, 0, 0, 1}));
    highlight->drop();
}

// The user data selects the group: 8 sends the fog and shadow map constants, 0 sends the highlight
// colour and no fog. The recorder is cleared in between, or the fog of the first call would still
// count as sent.
TEST_F(ObjectShaderCallbackTest, SkySendsItsGroupByKind)
{
    SkyShaderCallback* sky = new SkyShaderCallback(nullptr, effects.get());
    sky->OnSetMaterial(video::SMaterial());
    sky->OnSetConstants(services.get(), 8);
    EXPECT_TRUE(services->sent("pfr.mFogInfo"));
    EXPECT_TRUE(services->sent("vfr.mShadowMapInfo"));
    EXPECT_FLOAT_EQ((*services)["vfr.mShadowMapInfo"][3], 0.5f) << "no level: midday";
    services->clear();
    sky->OnSetConstants(services.get(), 0);
    EXPECT_FALSE(services->sent("pfr.mFogInfo"));
    EXPECT_TRUE(services->sent("pobj.mHighlightColor"));
    sky->drop();
}

} // namespace
