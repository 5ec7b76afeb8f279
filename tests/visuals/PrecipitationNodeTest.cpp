/*
 * Checks the precipitation node on a null device, where nothing is rasterised but the driver still
 * counts triangles. The fixture's fields are the inputs: the service hooks read them when called,
 * so a test changes a field and then animates the node, updates its area or draws a frame. Results
 * are read from the node's batches and material, the triangle count and the global weather
 * constants. Those constants and the hooks are shared by all tests, so SetUp resets the constants
 * and TearDown removes the hooks.
 */
#include "visuals/PrecipitationNode.h"
#include "common/NullDeviceTest.h"
#include "core/RunState.h"
#include "render/WeatherConstants.h"
#include "visuals/VisualsServices.h"

#include <ICameraSceneNode.h>
#include <ISceneManager.h>
#include <ITimer.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>
#include <SMeshBuffer.h>

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace irr;

namespace {

// The weather shaders stand in as three engine materials, so that a test can tell which one
// the node chose.
constexpr int kRainType = video::EMT_TRANSPARENT_ALPHA_CHANNEL;
constexpr int kSnowType = video::EMT_TRANSPARENT_ADD_COLOR;
constexpr int kSandType = video::EMT_TRANSPARENT_ALPHA_CHANNEL_REF;

class PrecipitationNodeTest : public test::NullDeviceTest
{
protected:
    void SetUp() override
    {
        // The base class comes first here because the lines below need its device and scene
        // manager; TearDown runs the other way round and calls it last.
        NullDeviceTest::SetUp();
        runState().engineTimer = device()->getTimer();
        device()->getTimer()->setTime(1000);
        PrecipitationServices& s = precipitationServices();
        s.currentWeather = [this] { return m_weather; };
        s.isMountainLevel = [this] { return m_mountain; };
        s.isCameraUnderwater = [this] { return m_underwater; };
        s.isOffscreenRenderActive = [this] { return m_offscreen; };
        visualsServices().runningFrameCount = [this] { return m_frames; };
        // Any index other than the three weather shaders gives -1, the answer for no material.
        visualsServices().shaderMaterial = [](int index) {
            return index == PrecipitationNode::RainShader   ? kRainType
                   : index == PrecipitationNode::SnowShader ? kSnowType
                   : index == PrecipitationNode::SandShader ? kSandType
                                                            : -1;
        };
        weatherConstants() = WeatherConstants();
        m_camera = smgr()->addCameraSceneNode(nullptr, {12.3f, 5.0f, 0.0f}, {12.3f, 5.0f, 100.0f});
    }
    void TearDown() override
    {
        precipitationServices() = PrecipitationServices();
        visualsServices().runningFrameCount = nullptr;
        visualsServices().shaderMaterial = nullptr;
        runState().engineTimer = nullptr;
        NullDeviceTest::TearDown();
    }

    // The node is held by its parent in the scene, so tests neither drop it nor keep the pointer
    // after remove(). A null result stays null through the cast.
    PrecipitationNode* addNode() { return static_cast<PrecipitationNode*>(createPrecipitationNode(smgr(), m_camera)); }

    // One frame through the scene manager; the triangles it drew.
    u32 drawFrame()
    {
        // beginScene resets the driver's triangle count and endScene records it, so the count for
        // this frame can only be read after endScene.
        driver()->beginScene(true, true);
        smgr()->drawAll();
        driver()->endScene();
        return driver()->getPrimitiveCountDrawn(0);
    }

    int m_weather = PrecipitationNode::Clear;
    bool m_mountain = false;
    bool m_underwater = false;
    bool m_offscreen = false;
    u32 m_frames = 0;
    scene::ICameraSceneNode* m_camera = nullptr;
};

// Batches use 16-bit indices and hold whole grid rows. With side 75 a row takes 300 vertices, so
// all 75 rows fit in one batch of 22500. With side 150 a row takes 600, and 65536 / 600 allows 109
// rows (65400 vertices); the other 41 go into a second batch.
TEST_F(PrecipitationNodeTest, GridSplitsIntoBatchesOfAtMost65536Vertices)
{
    struct Case
    {
        bool mountain;
        s32 side;
        // Grid rows held by each batch, in order; their sum must equal side.
        std::vector<u32> rows;
    };
    const Case cases[] = {{false, 75, {75}}, {true, 150, {109, 41}}};
    for (const Case& c : cases) {
        // The grid size is fixed when the node is created, so the mountain flag has to be set
        // before addNode.
        m_mountain = c.mountain;
        PrecipitationNode* node = addNode();
        SCOPED_TRACE(c.side);
        ASSERT_EQ(node->getGridSize(), c.side);
        EXPECT_FLOAT_EQ(node->getGridDensity(), static_cast<f32>(c.side - 1) / 150.0f);
        ASSERT_EQ(node->getBatches().size(), c.rows.size());
        const u32 n = static_cast<u32>(c.side);
        u32 firstRow = 0;
        for (u32 b = 0; b < c.rows.size(); ++b) {
            auto* batch = static_cast<scene::SMeshBuffer*>(node->getBatches()[b]);
            ASSERT_EQ(batch->getVertexCount(), 4 * n * c.rows[b]);
            ASSERT_EQ(batch->getIndexCount(), 6 * n * c.rows[b]);
            EXPECT_EQ(batch->getHardwareMappingHint_Vertex(), scene::EHM_STATIC);
            EXPECT_EQ(batch->getHardwareMappingHint_Index(), scene::EHM_STATIC);
            // The last point of the batch: four coincident corners in the fixed uv order and
            // the two triangles over them.
            const u32 last = n * c.rows[b] - 1;
            // Positions are fractions of the whole grid, not of the batch. For side 150 the first
            // batch ends at y = 108 / 149 and the second, starting at row 109, ends at 149 / 149 =
            // 1.
            const core::vector3df where(1.0f, static_cast<f32>(firstRow + c.rows[b] - 1) / (n - 1), 0.0f);
            const core::vector2df uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            for (u32 k = 0; k < 4; ++k) {
                const video::S3DVertex& v = batch->Vertices[4 * last + k];
                EXPECT_TRUE(v.Pos.equals(where, 1e-6f)) << "corner " << k;
                EXPECT_EQ(v.TCoords, uvs[k]);
                EXPECT_EQ(v.Normal, core::vector3df(0, 1, 0));
                EXPECT_EQ(v.Color.color, 0xFFFFFFFFu);
            }
            // Indices start again from 0 in each batch. In the largest one the last point is
            // 16349, so base is 65396 and base + 3 is 65399, which still fits in u16.
            const u16 base = static_cast<u16>(4 * last);
            const u16 expected[6] = {base,
                                     static_cast<u16>(base + 3),
                                     static_cast<u16>(base + 1),
                                     static_cast<u16>(base + 1),
                                     static_cast<u16>(base + 3),
                                     static_cast<u16>(base + 2)};
            for (u32 k = 0; k < 6; ++k)
                EXPECT_EQ(batch->Indices[6 * last + k], expected[k]);
            firstRow += c.rows[b];
        }
        EXPECT_EQ(firstRow, n);
        // Removing the node destroys it, so the next case starts with a new grid and no leftover
        // sibling.
        node->remove();
    }
}

TEST_F(PrecipitationNodeTest, AreaOriginMovesInWholeGridStepsAndCoversTheView)
{
    PrecipitationNode* node = addNode();
    // One grid step in world units: 150 / 74, about 2.027.
    const f32 step = 1.0f / node->getGridDensity();
    ASSERT_NEAR(step, 2.027f, 0.001f);
    std::set<long> origins;
    f32 first = 0.0f;
    for (int i = 0; i < 10; ++i) {
        const f32 x = 12.3f + 0.15f * static_cast<f32>(i);
        // Position and target move together, so the view direction stays the same and only the
        // position can shift the origin.
        m_camera->setPosition({x, 5.0f, 0.0f});
        m_camera->setTarget({x, 5.0f, 100.0f});
        // No frame is drawn in this loop, so the camera's absolute position has to be brought up
        // to date by hand.
        m_camera->updateAbsolutePosition();
        ASSERT_TRUE(node->updateWeatherArea());
        const WeatherConstants& w = weatherConstants();
        const f32 steps = w.areaOrigin[0] / step;
        EXPECT_NEAR(steps, std::round(steps), 1e-3f) << "origin x " << w.areaOrigin[0];
        EXPECT_NEAR(w.areaOrigin[2] / step, std::round(w.areaOrigin[2] / step), 1e-3f);
        // The camera's x must lie inside the area: at or past its origin and short of origin +
        // 150.
        EXPECT_LE(w.areaOrigin[0], x);
        EXPECT_GT(w.areaOrigin[0] + w.areaSize, x);
        EXPECT_FLOAT_EQ(w.areaSize, 150.0f);
        EXPECT_FLOAT_EQ(w.bandTop, 105.0f);
        EXPECT_FLOAT_EQ(w.bandBottom, -25.0f);
        if (i == 0)
            first = w.areaOrigin[0];
        // Stored in rounded thousandths, so that tiny float differences do not count as separate
        // origins.
        origins.insert(std::lround(w.areaOrigin[0] * 1000.0f));
    }
    // 1.35 units of movement, under one step: the origin stays or moves by one whole step.
    ASSERT_LE(origins.size(), 2u);
    if (origins.size() == 2)
        EXPECT_NEAR(static_cast<f32>(*origins.rbegin() - *origins.begin()) / 1000.0f, step, 1e-2f);
    // The first origin is also the smallest: as the camera moves towards +x the area never steps
    // back.
    EXPECT_LE(first, *origins.begin() / 1000.0f + 1e-2f);

    // Without an active camera nothing is written.
    weatherConstants() = WeatherConstants();
    smgr()->setActiveCamera(nullptr);
    EXPECT_FALSE(node->updateWeatherArea());
    // The constants were just reset, so an area size still at 0 shows that the failed call left
    // them alone.
    EXPECT_EQ(weatherConstants().areaSize, 0.0f);
}

TEST_F(PrecipitationNodeTest, DrawsOnlyWhenTheWeatherHasSomethingToShow)
{
    struct Case
    {
        const char* what;
        int weather;
        bool mountain, underwater, offscreen, hidden, shaders;
        // Material type expected after the frame; -1 means that no triangle may be drawn, and
        // amount is then not checked.
        int type;
        f32 amount;
    };
    // All cases run on one node in this order, so the empty ones that follow a drawing case also
    // show that no earlier weather lingers. Sandstorm, for instance, is followed by rain under
    // water, which must draw nothing.
    const Case cases[] = {
        {"clear", 0, false, false, false, false, true, -1, 0.0f},
        {"rain", 1, false, false, false, false, true, kRainType, 0.4545f},
        {"snow", 2, false, false, false, false, true, kSnowType, 0.1f},
        {"mountain snow", 2, true, false, false, false, true, kSnowType, 0.15f},
        {"sandstorm", 3, false, false, false, false, true, kSandType, 0.4f},
        {"rain under water", 1, false, true, false, false, true, -1, 0.0f},
        {"rain in an offscreen view", 1, false, false, true, false, true, -1, 0.0f},
        {"rain, node hidden", 1, false, false, false, true, true, -1, 0.0f},
        {"rain without its shader", 1, false, false, false, false, false, -1, 0.0f},
        {"unknown weather", 7, false, false, false, false, true, -1, 0.0f},
        {"no level settings", -1, false, false, false, false, true, -1, 0.0f},
    };
    PrecipitationNode* node = addNode();
    // Two triangles for each of 75 x 75 points, 11250 in all. Mountain snow gives the same count
    // because the node was created with the mountain flag off; only its amount changes, from 0.1
    // to 0.15.
    const u32 triangles = 2 * 75 * 75;
    // A copy of the hook, needed to put it back after the case that runs without shaders.
    const auto shaders = visualsServices().shaderMaterial;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_weather = c.weather;
        m_mountain = c.mountain;
        m_underwater = c.underwater;
        m_offscreen = c.offscreen;
        node->setVisible(!c.hidden);
        visualsServices().shaderMaterial = c.shaders ? shaders : nullptr;
        // Cleared so that a value left by the case before cannot pass for this one's.
        weatherConstants().amount = 0.0f;
        const u32 drawn = drawFrame();
        if (c.type < 0) {
            EXPECT_EQ(drawn, 0u);
            continue;
        }
        EXPECT_EQ(drawn, triangles);
        EXPECT_EQ(node->getMaterial(0).MaterialType, c.type);
        EXPECT_FLOAT_EQ(weatherConstants().amount, c.amount);
        EXPECT_FALSE(node->getMaterial(0).Lighting);
        EXPECT_EQ(node->getMaterial(0).BlendOperation, video::EBO_ADD);
    }
}

// The start time follows the clock while the weather is clear and more than 10 frames have run,
// then freezes when rain begins. Rain at 5000 therefore keeps 4000, the time of the last clear
// frame, and 6000 does not move it.
TEST_F(PrecipitationNodeTest, WeatherClockRunsWhileClearAfterTheLevelSettles)
{
    PrecipitationNode* node = addNode();
    ITimer* timer = device()->getTimer();
    struct Step
    {
        int weather;
        u32 frames, now, expectedStart;
    };
    const Step steps[] = {
        {0, 10, 2000, 0},                          // still settling: the clock stays
        {0, 11, 3000, 3000},                       // clear and settled: it follows the device time
        {0, 12, 4000, 4000}, {1, 13, 5000, 4000},  // rain keeps the last clear frame's time
        {1, 14, 6000, 4000}, {-1, 15, 7000, 4000}, // no level settings: nothing changes
    };
    for (const Step& s : steps) {
        m_weather = s.weather;
        m_frames = s.frames;
        timer->setTime(s.now);
        // OnAnimate is called directly, without drawing, and the timer is set to the same time so
        // that both sources agree.
        node->OnAnimate(s.now);
        EXPECT_EQ(weatherConstants().startTime, s.expectedStart) << "at " << s.now;
    }
    // The last step reported -1, yet the node still holds Rain: missing level settings do not
    // overwrite the weather it knew.
    EXPECT_EQ(node->getWeather(), PrecipitationNode::Rain);
    // A switch from clear to rain draws in the frame it happens.
    m_weather = PrecipitationNode::Clear;
    // drawAll animates the nodes before it registers them for drawing, so a change of weather is
    // picked up within the same call.
    EXPECT_EQ(drawFrame(), 0u);
    m_weather = PrecipitationNode::Rain;
    EXPECT_GT(drawFrame(), 0u);
}

TEST_F(PrecipitationNodeTest, FollowsTheCameraWithoutTurningAndClonesWithoutTheId)
{
    m_weather = PrecipitationNode::Snow;
    PrecipitationNode* node = addNode();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getParent(), m_camera);
    EXPECT_TRUE(node->isDebugObject());
    // The single reference is the parent's; the factory keeps none for the caller to drop.
    EXPECT_EQ(node->getReferenceCount(), 1);
    EXPECT_EQ(static_cast<s32>(node->getType()), 2019);
    EXPECT_EQ(node->getAutomaticCulling(), scene::EAC_OFF);
    EXPECT_EQ(node->getMaterial(0).AntiAliasing, 17);
    // This is the type before any frame; drawing replaces it with the one for the current weather.
    EXPECT_EQ(node->getMaterial(0).MaterialType, video::EMT_TRANSPARENT_ALPHA_CHANNEL);
    EXPECT_EQ(createPrecipitationNode(smgr(), nullptr), nullptr);

    m_camera->setPosition({3, 4, 5});
    m_camera->setRotation({0, 90, 0});
    m_camera->setScale({2, 2, 2});
    m_camera->updateAbsolutePosition();
    // The camera has to be updated first, because the child works from its parent's absolute
    // transform.
    node->updateAbsolutePosition();
    // The node sits 10 units along world z from the camera: 5 + 10 = 15. The camera's quarter turn
    // does not swing that offset onto x, and its scale of 2 does not stretch it to 20.
    EXPECT_TRUE(node->getAbsolutePosition().equals({3, 4, 15}, 1e-5f));

    EXPECT_EQ(node->getEditorState(), 0);
    node->setVisible(false);
    EXPECT_EQ(node->getEditorState(), 1);
    // Shown again because a hidden node draws nothing, and the copy below depends on a drawn
    // frame.
    node->setVisible(true);

    // The copy takes the material's textures as set by the frame.
    drawFrame();
    auto* copy = static_cast<PrecipitationNode*>(node->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getParent(), m_camera);
    EXPECT_EQ(copy->getMaterial(0).getTexture(0), node->getMaterial(0).getTexture(0));
    // The copy has a grid of its own to draw, of the same size as the source's: one batch of side
    // 75.
    EXPECT_EQ(copy->getBatches().size(), 1u);
    EXPECT_EQ(copy->getGridSize(), 75);
}

} // namespace
