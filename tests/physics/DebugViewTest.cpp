// The physics debug lines: toggled, copied into reused chunks near the camera, and drawn.
#include "PhysicsTestSupport.h"

#include "core/DeviceAccess.h"
#include "physics/FrustumCuller.h"

#include <ICameraSceneNode.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>

using namespace phystest;
using px::PxVec3;

// Checks the debug lines along their whole path: the scene computes them during a step, the
// manager copies them into chunks at a later tick, and renderDebug draws the copy. The fixture
// routes the developer switch and the shader type through its own fields, so a test can change
// them between draws. Tests toggle the view on first and then tick at least twice before they
// count copied lines. The last test stands apart and checks the frustum culler's planes, box and
// cone from a known camera.
class DebugViewTest : public PhysicsManagerTest
{
protected:
    void SetUp() override
    {
        PhysicsManagerTest::SetUp();
        setGameDevice(device());
        // The lambda reads the field on each call, so a test can switch the tools off after set-up
        // and the next draw sees it.
        physicsServices().developerTools = [this] { return developer; };
        physicsServices().shaderMaterial = [this](int) { return shaderType; };
    }
    void TearDown() override
    {
        setGameDevice(nullptr);
        PhysicsManagerTest::TearDown();
    }
    // A static grid whose debug drawing gives six lines per cell.
    void addGrid(int cells)
    {
        // Size equals the cell count, which keeps each square one unit wide however large the grid
        // gets.
        irr::scene::SMesh* grid = makeGridMesh(cells, float(cells));
        m_physics->createTriangleMeshActor(px::PxTransform(), grid, {1, 1, 1}, 1, 0, 0.5f, true);
        grid->drop();
    }
    irr::u32 drawnPrimitives()
    {
        driver()->beginScene(true, true);
        m_physics->renderDebug();
        driver()->endScene();
        // The driver takes over a frame's count in endScene, so it is read after that. It covers
        // the whole frame, hence nothing else may be drawn between begin and end.
        return driver()->getPrimitiveCountDrawn(0);
    }
    bool developer = true;
    // Answer given for the line shader's material type; -1 stands for having none.
    int shaderType = -1;
};

TEST_F(DebugViewTest, OffComputesCopiesAndDrawsNothing)
{
    start();
    addBall(PxVec3(0, 5, 0));
    for (int i = 0; i < 3; ++i)
        tick(1);
    // Zero here means the scene did not even compute lines, which is more than the manager not
    // copying them.
    EXPECT_EQ(m_physics->getScene()->getRenderBuffer().getNbLines(), 0u);
    EXPECT_EQ(m_physics->getDebugLineCount(), 0);
    EXPECT_EQ(drawnPrimitives(), 0u);

    m_physics->toggleDebugVisualization();
    px::PxScene* scene = m_physics->getScene();
    // The scale multiplies all debug drawing, and PhysX computes none while it is 0, so it must be
    // on along with the single parameters.
    EXPECT_FLOAT_EQ(scene->getVisualizationParameter(px::PxVisualizationParameter::eSCALE), 5.0f);
    EXPECT_FLOAT_EQ(scene->getVisualizationParameter(px::PxVisualizationParameter::eCOLLISION_SHAPES), 1.0f);
    EXPECT_FLOAT_EQ(scene->getVisualizationParameter(px::PxVisualizationParameter::eCULL_BOX), 1.0f);
    tick(1);
    // The second tick is needed because the count rises only once the lines of the first step are
    // copied.
    tick(1);
    EXPECT_GT(m_physics->getDebugLineCount(), 0);

    // The next level's scene shows its lines too.
    m_physics->onLevelUnloaded();
    // Unloading gives the manager a new scene, so the pointer is fetched again; the one from
    // before must not be used any more.
    scene = m_physics->getScene();
    EXPECT_FLOAT_EQ(scene->getVisualizationParameter(px::PxVisualizationParameter::eCOLLISION_SHAPES), 1.0f);
    addBall(PxVec3(0, 5, 0));
    tick(1);
    tick(1);
    EXPECT_GT(m_physics->getDebugLineCount(), 0);

    m_physics->toggleDebugVisualization();
    EXPECT_FLOAT_EQ(scene->getVisualizationParameter(px::PxVisualizationParameter::eSCALE), 0.0f);
    EXPECT_FLOAT_EQ(scene->getVisualizationParameter(px::PxVisualizationParameter::eCOLLISION_SHAPES), 0.0f);
    // No tick has run since the switch-off, so lines copied earlier must not be drawn either.
    EXPECT_EQ(drawnPrimitives(), 0u);
}

TEST_F(DebugViewTest, LinesFillChunksOfThirtyThousandUpToTheCap)
{
    struct Case
    {
        const char* name;
        int cells;
    };
    // At six lines per cell, 10 cells a side give 600 lines, 71 give 30246 and 183 give 200934.
    const Case cases[] = {{"a few", 10}, {"just over one chunk", 71}, {"over the cap", 183}};
    for (const Case& c : cases) {
        start();
        addGrid(c.cells);
        m_physics->toggleDebugVisualization();
        tick(1); // the step draws the lines
        tick(1); // the next start copies them
        const int lines = static_cast<int>(m_physics->getScene()->getRenderBuffer().getNbLines());
        ASSERT_GT(lines, 0) << c.name;
        // Lines beyond the cap are dropped, so the expected count is the smaller of the two.
        const int kept = std::min(lines, PhysicsManager::MaxDebugLines);
        EXPECT_EQ(m_physics->getDebugLineCount(), kept) << c.name;
        // Rounds up to whole chunks: 30246 lines give (30246 + 29999) / 30000 = 2.
        const std::size_t chunks =
            std::size_t((kept + PhysicsManager::DebugLinesPerChunk - 1) / PhysicsManager::DebugLinesPerChunk);
        EXPECT_EQ(m_physics->getDebugChunkCount(), chunks) << c.name;
        // What is left after the full chunks: 30246 - 30000 = 246 lines, which makes 492 vertices
        // at two per line.
        const int inLast = kept - int(chunks - 1) * PhysicsManager::DebugLinesPerChunk;
        EXPECT_EQ(m_physics->getDebugChunkVertexCount(chunks - 1), irr::u32(inLast * 2)) << c.name;
        if (chunks > 1)
            EXPECT_EQ(m_physics->getDebugChunkVertexCount(0), irr::u32(2 * PhysicsManager::DebugLinesPerChunk));
        // Without a line shader the lines are still drawn, unlit.
        EXPECT_EQ(drawnPrimitives(), irr::u32(kept)) << c.name;
        // Ends this case's manager, so the next start begins with a new scene and the toggle again
        // means on.
        m_physics.reset();
    }
}

TEST_F(DebugViewTest, DrawingNeedsDeveloperToolsAndSurvivesAnyShaderAnswer)
{
    start();
    addBall(PxVec3(0, 5, 0));
    m_physics->toggleDebugVisualization();
    tick(1);
    tick(1);
    const irr::u32 lines = irr::u32(m_physics->getDebugLineCount());
    ASSERT_GT(lines, 0u);
    // The type may be negative, ordinary or far too large; the number of lines drawn must not
    // depend on it.
    for (int type : {-1, 0, 12, 100000}) {
        shaderType = type;
        EXPECT_EQ(drawnPrimitives(), lines) << type;
    }
    // The copied lines are still there, so only the developer switch can bring the count to zero.
    developer = false;
    EXPECT_EQ(drawnPrimitives(), 0u);
}

TEST_F(DebugViewTest, TheCameraLimitsTheLinesToWhatItSeesNearby)
{
    start();
    irr::scene::ICameraSceneNode* camera = smgr()->addCameraSceneNode(nullptr, {0, 2, -10}, {0, 2, 0});
    camera->setFarValue(3000.0f);
    smgr()->setActiveCamera(camera);
    // A frame's drawing gives the camera its view.
    driver()->beginScene(true, true);
    smgr()->drawAll();
    driver()->endScene();
    addBall(PxVec3(0, 2, 0));   // in view
    addBall(PxVec3(0, 2, -40)); // behind the camera
    addBall(PxVec3(0, 2, 500)); // beyond the near distance
    m_physics->toggleDebugVisualization();
    tick(1);
    tick(1);
    tick(1);
    // Limiting the view for the lines must not leave its shorter distance behind in the camera.
    EXPECT_FLOAT_EQ(camera->getFarValue(), 3000.0f);
    const px::PxBounds3 box = m_physics->getScene()->getVisualizationCullingBox();
    EXPECT_LE(box.minimum.z, -10.0f + 1e-3f);
    // With the camera at z -10, an end between 30 and 41 means a depth of 40 to 51, far short of
    // the far value of 3000.
    EXPECT_LE(box.maximum.z, 41.0f);
    EXPECT_GT(box.maximum.z, 30.0f);
    // Only the ball in view draws lines.
    const px::PxRenderBuffer& buffer = m_physics->getScene()->getRenderBuffer();
    // An empty buffer would let the loop below pass without checking anything.
    ASSERT_GT(buffer.getNbLines(), 0u);
    for (const px::PxDebugLine& l : buffer.lines) {
        // The limits 100 and -30 lie between the ball in view and the hidden ones at 500 and -40,
        // so a line from either of those fails.
        EXPECT_LT(l.pos0.z, 100.0f);
        EXPECT_GT(l.pos0.z, -30.0f);
    }
}

TEST(FrustumCullerTest, PlanesFromAViewProjection)
{
    irr::core::matrix4 projection, view;
    // The field of view is 1 radian, so half the width at depth 10 is 10 * tan(0.5), about 5.5.
    // That puts x 40 outside, while z 60 lies past the far plane at 50.
    projection.buildProjectionMatrixPerspectiveFovLH(1.0f, 1.0f, 1.0f, 50.0f);
    view.buildCameraLookAtMatrixLH({0, 0, 0}, {0, 0, 1}, {0, 1, 0});
    FrustumCuller culler;
    culler.position.set(0, 0, 0);
    // Irrlicht applies the right-hand matrix first, so points go through the view and then the
    // projection.
    culler.setFromViewProjection(projection * view);
    EXPECT_TRUE(culler.contains({0, 0, 10}));
    EXPECT_FALSE(culler.contains({0, 0, -10}));
    EXPECT_FALSE(culler.contains({0, 0, 60}));
    EXPECT_FALSE(culler.contains({40, 0, 10}));
    EXPECT_NEAR(culler.box.MaxEdge.Z, 50.0f, 1e-2f);
    // The box begins at the culler's own position, z 0, and not at the near plane at 1.
    EXPECT_NEAR(culler.box.MinEdge.Z, 0.0f, 1e-3f);
    // The sides open by 0.5 radians, but the corners by atan(1.414 * tan(0.5)), about 0.66, so a
    // cone round the corners is wider than 0.5.
    EXPECT_GT(culler.coneHalfAngle, 0.5f);
    EXPECT_LT(culler.coneHalfAngle, 1.0f);
}
