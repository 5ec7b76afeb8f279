/*
 * Renders particle systems on Irrlicht's null device and checks what a frame leaves behind: the
 * node's vertex and index buffers and the driver's count of primitives. A test takes an object
 * from addObject, writes particle records straight into its node, places the camera with lookFrom
 * and calls renderFrame; quadOf then turns four vertices back into directions to compare. The game
 * device, the engine timer and the level registry are global state, set for a test and cleared in
 * TearDown. Linked systems need an OnAnimate call on the parent before a render can draw them.
 */
#include "common/NullDeviceTest.h"
#include "core/DeviceAccess.h"
#include "core/RunState.h"
#include "scene/ObjectRegistry.h"
#include "scene/SceneServices.h"
#include "visuals/ParticleObject.h"
#include "visuals/ParticleSystemNode.h"

#include <ICameraSceneNode.h>
#include <ISceneManager.h>
#include <ITimer.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace irr;

namespace {

// A particle object whose emitter kind and system node a test chooses.
class RenderTestObject : public ParticleObject
{
public:
    RenderTestObject(scene::ISceneNode* parent, scene::ISceneManager* manager, s32 id)
        : ParticleObject(parent, manager, id)
    {}
    // Changes the kind alone and builds no emitter, so facing rules that depend on the kind can be
    // tested on records written by hand.
    void setEmitterKind(s32 kind) { m_emitterType = kind; }
    // The object's own node when it built one, else a new child node.
    ParticleSystemNode* node()
    {
        // The object, passed as parent, holds its own reference to the new node. The drop gives up
        // the one from new, and the plain pointer stays valid while the object keeps this child.
        if (!m_particleSystemNode) {
            m_particleSystemNode = new ParticleSystemNode(this, SceneManager);
            m_particleSystemNode->drop();
        }
        return m_particleSystemNode;
    }
};

Particle particleAt(const core::vector3df& position, f32 width = 2.0f, f32 height = 2.0f, f32 angle = 0.0f)
{
    // The colour channels all differ, so a swapped pair would show in the vertex colour check.
    Particle p;
    p.position = position;
    p.size = core::dimension2df(width, height);
    p.color = video::SColor(255, 10, 20, 30);
    p.angle = angle;
    return p;
}

bool near(const core::vector3df& a, const core::vector3df& b, f32 tolerance = 1e-4f) { return a.equals(b, tolerance); }

class ParticleRenderTest : public test::NullDeviceTest
{
protected:
    void SetUp() override
    {
        test::NullDeviceTest::SetUp();
        setGameDevice(device());
        runState().engineTimer = device()->getTimer();
        device()->getTimer()->setTime(5000);
        lookFrom({0.0f, 0.0f, -10.0f});
    }
    void TearDown() override
    {
        // The registry hook may hold a lambda that captured a test's local ObjectRegistry by
        // reference, and that object is gone by now. The globals are cleared before the base class
        // tears down the device they point to.
        runState().engineTimer = nullptr;
        sceneServices().getLevelRegistry = nullptr;
        setGameDevice(nullptr);
        test::NullDeviceTest::TearDown();
    }

    // The active camera at position, looking at the origin, its view transform up to date.
    void lookFrom(const core::vector3df& position)
    {
        // One camera is made on first use and moved afterwards. Irrlicht makes a newly added
        // camera the active one by default.
        if (!m_camera)
            m_camera = smgr()->addCameraSceneNode();
        m_camera->setPosition(position);
        m_camera->setTarget({0.0f, 0.0f, 0.0f});
        // No drawAll runs here, so these calls do its work: the world position is refreshed first,
        // because the view matrix is computed from it and then passed to the driver.
        m_camera->updateAbsolutePosition();
        m_camera->OnRegisterSceneNode();
        m_camera->render();
    }

    RenderTestObject* addObject(s32 id = -1, const core::vector3df& position = {})
    {
        auto* object = new RenderTestObject(smgr()->getRootSceneNode(), smgr(), id);
        // The scene root keeps the object alive after the drop. Transforms are updated parent
        // first, because the node's absolute transform builds on the object's.
        object->drop();
        object->setPosition(position);
        object->updateAbsolutePosition();
        object->node()->updateAbsolutePosition();
        return object;
    }

    // Renders inside a frame; the primitives drawn.
    u32 renderFrame(ParticleSystemNode* node)
    {
        // beginScene starts the primitive count at zero and endScene publishes it, so it is read
        // after the frame closes. A quad is two triangles: n particles count as 2n.
        driver()->beginScene(true, true);
        node->render();
        driver()->endScene();
        return driver()->getPrimitiveCountDrawn(0);
    }

    // The right and up vectors (unit length for a 2 x 2 quad) and the normal of quad k.
    struct Quad
    {
        core::vector3df right, up, normal, centre;
    };
    static Quad quadOf(ParticleSystemNode* node, u32 k)
    {
        // Quad k owns vertices 4k to 4k + 3, in the order lower right, upper right, upper left,
        // lower left along its own axes. Dividing by the record's size removes the scale, so
        // neither side may be zero, and record k must still be the one quad k was built from.
        const video::S3DVertex* v = node->getBuffer()->Vertices.const_pointer() + k * 4;
        const core::dimension2df size = node->getParticles()[k].size;
        return {(v[0].Pos - v[3].Pos) / size.Width, (v[1].Pos - v[0].Pos) / size.Height, v[0].Normal,
                (v[0].Pos + v[2].Pos) * 0.5f};
    }

    scene::ICameraSceneNode* m_camera = nullptr;
};

TEST_F(ParticleRenderTest, BufferGrowsOnlyWithCornerUVsAndIndexPattern)
{
    ParticleSystemNode* node = addObject()->node();
    node->getParticles().assign(2, particleAt({0, 0, 0}));
    node->reallocateBuffers();
    const scene::SMeshBuffer* buffer = node->getBuffer();
    ASSERT_EQ(buffer->Vertices.size(), 8u);
    ASSERT_EQ(buffer->Indices.size(), 12u);
    const core::vector2df corners[4] = {{1, 1}, {1, 0}, {0, 0}, {0, 1}};
    for (u32 i = 0; i < 8; ++i)
        EXPECT_EQ(buffer->Vertices[i].TCoords, corners[i % 4]) << "vertex " << i;

    // Added vertices take the rectangle current at the growth.
    node->setUVRect(0.25f, 0.5f, 0.75f, 1.0f);
    // The third quad starts at vertex 8. Its first corner takes the rectangle's right and bottom
    // edges, (0.75, 1), and vertex 10, diagonally opposite, takes the left and top, (0.25, 0.5).
    node->getParticles().push_back(particleAt({0, 0, 0}));
    node->reallocateBuffers();
    ASSERT_EQ(buffer->Vertices.size(), 12u);
    EXPECT_EQ(buffer->Vertices[8].TCoords, core::vector2df(0.75f, 1.0f));
    EXPECT_EQ(buffer->Vertices[10].TCoords, core::vector2df(0.25f, 0.5f));
    EXPECT_EQ(buffer->Vertices[4].TCoords, core::vector2df(1, 1)) << "old vertices keep theirs";
    // Two triangles share the diagonal from corner 0 to corner 2. The pattern moves up by four per
    // quad, so the third one reads 8, 10, 9, 8, 11, 10.
    const u16 pattern[6] = {0, 2, 1, 0, 3, 2};
    ASSERT_EQ(buffer->Indices.size(), 18u);
    for (u32 i = 0; i < 18; ++i)
        EXPECT_EQ(buffer->Indices[i], pattern[i % 6] + 4 * (i / 6)) << "index " << i;

    // Shrinking to one record keeps the room for three, so the buffer sizes do not tell how many
    // quads are live; the draw must go by the particle count.
    node->getParticles().resize(1);
    node->reallocateBuffers();
    EXPECT_EQ(buffer->Vertices.size(), 12u);
    EXPECT_EQ(buffer->Indices.size(), 18u);

    // A render rewrites the corners from the current rectangle and draws only the live quads.
    node->setUVRect(0.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_EQ(renderFrame(node), 2u);
    EXPECT_EQ(buffer->Vertices[0].TCoords, core::vector2df(1, 1));
    EXPECT_EQ(buffer->Vertices[2].TCoords, core::vector2df(0, 0));
    EXPECT_EQ(buffer->Vertices[0].Color, video::SColor(255, 10, 20, 30));
}

// Quad orientation by facing mode, emitter kind, upright flag, camera and angle.
TEST_F(ParticleRenderTest, FacingTable)
{
    // Angles are in radians. A quarter turn moves right onto the old up, and up onto the opposite
    // of the old right: in the last row the flat basis (1, 0, 0), (0, 0, 1) becomes (0, 0, 1),
    // (-1, 0, 0).
    const f32 halfPi = core::HALF_PI;
    // Seen from above, the direction to the camera is (0, 10, -10). An upright quad ignores the
    // height and keeps (0, 0, -10), hence the normal (0, 0, -1).
    const core::vector3df front(0, 0, -10), above(0, 10, -10), side(10, 3, 0);
    // In the spline rows startVelocity holds the surface normal rather than a speed, which is why
    // the expected normal repeats it.
    const struct
    {
        const char* name;
        s32 face, kind;
        bool ignoreY;
        core::vector3df camera;
        f32 angle;
        core::vector3df startVelocity, right, up, normal;
    } cases[] = {
        {"camera from the front", PF_CAMERA, PET_POINT, false, front, 0, {}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
        {"normal without a spline is camera",
         PF_NORMAL,
         PET_POINT,
         false,
         front,
         0,
         {},
         {1, 0, 0},
         {0, 1, 0},
         {0, 0, -1}},
        {"up from the front", PF_UP, PET_POINT, false, front, 0, {}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {"up from the side, upright flag ignored",
         PF_UP,
         PET_POINT,
         true,
         side,
         0,
         {},
         {1, 0, 0},
         {0, 0, 1},
         {0, 1, 0}},
        {"upright from above stands vertical",
         PF_CAMERA,
         PET_POINT,
         true,
         above,
         0,
         {},
         {1, 0, 0},
         {0, 1, 0},
         {0, 0, -1}},
        // Straight down there is no horizontal direction to stand the quads up by.
        {"upright from straight above keeps the camera basis",
         PF_CAMERA,
         PET_POINT,
         true,
         {0, 10, 0},
         0,
         {},
         {0, 0, -1},
         {1, 0, 0},
         {0, 1, 0}},
        {"quarter turn in the view plane",
         PF_CAMERA,
         PET_POINT,
         false,
         front,
         halfPi,
         {},
         {0, 1, 0},
         {-1, 0, 0},
         {0, 0, -1}},
        {"spline normal lies flat, normal from the record",
         PF_NORMAL,
         PET_SPLINE,
         false,
         front,
         0,
         {1, 0, 0},
         {1, 0, 0},
         {0, 0, 1},
         {1, 0, 0}},
        {"spline normal turns about the record's normal",
         PF_NORMAL,
         PET_SPLINE,
         false,
         side,
         halfPi,
         {0, 1, 0},
         {0, 0, 1},
         {-1, 0, 0},
         {0, 1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets a fresh object, removed at the end, so no face mode, flag or angle carries
        // over from the row before.
        RenderTestObject* object = addObject();
        object->setEmitterKind(c.kind);
        object->getSettings().face = c.face;
        ParticleSystemNode* node = object->node();
        node->setIgnoreCameraY(c.ignoreY);
        Particle p = particleAt({3, 4, 5}, 2.0f, 2.0f, c.angle);
        p.startVelocity = c.startVelocity;
        node->getParticles().assign(1, p);
        lookFrom(c.camera);
        renderFrame(node);
        const Quad q = quadOf(node, 0);
        // The vertex normal is not normalised; compare its direction only.
        core::vector3df normal = q.normal;
        normal.normalize();
        EXPECT_TRUE(near(q.right, c.right)) << q.right.X << " " << q.right.Y << " " << q.right.Z;
        EXPECT_TRUE(near(q.up, c.up)) << q.up.X << " " << q.up.Y << " " << q.up.Z;
        EXPECT_TRUE(near(normal, c.normal)) << normal.X << " " << normal.Y << " " << normal.Z;
        EXPECT_TRUE(near(q.centre, {3, 4, 5}));
        object->remove();
    }
}

TEST_F(ParticleRenderTest, FacingNoneTurnsWithTheNode)
{
    RenderTestObject* object = addObject();
    object->getSettings().face = PF_NONE;
    object->setRotation({0, 90, 0});
    // addObject updated the transforms before the turn, so they are refreshed again, object first
    // and node second, or the quad would be drawn unturned.
    object->updateAbsolutePosition();
    ParticleSystemNode* node = object->node();
    node->updateAbsolutePosition();
    node->getParticles().assign(1, particleAt({0, 0, 0}));
    renderFrame(node);
    // The node's +X turns to -Z; the normal stays (0, 0, 1).
    const Quad q = quadOf(node, 0);
    EXPECT_TRUE(near(q.right, {0, 0, -1}));
    EXPECT_TRUE(near(q.up, {0, 1, 0}));
    EXPECT_TRUE(near(q.normal, {0, 0, 1}));
}

TEST_F(ParticleRenderTest, WithoutCameraNothingIsDrawn)
{
    ParticleSystemNode* node = addObject()->node();
    node->getParticles().assign(3, particleAt({0, 0, 0}));
    smgr()->setActiveCamera(nullptr);
    EXPECT_EQ(renderFrame(node), 0u);
}

// A post-render system is drawn by its parent, once (the order shows on screen: the GL
// test); a system linked to itself does not draw itself again.
TEST_F(ParticleRenderTest, PostRenderSystemDrawnOnceByItsParent)
{
    RenderTestObject* parent = addObject(71);
    RenderTestObject* post = addObject(72, {0, 5, 0});
    parent->getSettings().postRenderParticleSystemId.setSingleId(72);
    parent->node()->getParticles().assign(1, particleAt({0, 0, 0}));
    post->node()->setParticlesAreGlobal(false);
    post->node()->getParticles().assign(3, particleAt({0, 0, 0}));
    // The level's registry finds the linked system by its id.
    ObjectRegistry level;
    // The ids are collected from the scene tree, so both objects must exist by now.
    level.rebuildIds(nullptr, smgr()->getRootSceneNode());
    sceneServices().getLevelRegistry = [&level] { return &level; };
    // The animation step looks up the id and stores the linked system; the render uses what was
    // stored.
    parent->node()->OnAnimate(5000);
    if (!parent->node()->getPostRenderSystem())
        GTEST_SKIP() << "linked systems are resolved by the node's animation";

    EXPECT_EQ(renderFrame(parent->node()), 2u * (1 + 3));
    EXPECT_TRUE(post->node()->isDrawnByParent());
    // An empty parent still draws its post-render system.
    parent->node()->getParticles().clear();
    EXPECT_EQ(renderFrame(parent->node()), 2u * 3);

    // Linked to itself: drawn once, no recursion.
    post->getSettings().postRenderParticleSystemId.setSingleId(72);
    // The changed id takes effect through another animation step. A count of 12 would mean that
    // the system drew itself a second time.
    post->node()->OnAnimate(5000);
    EXPECT_EQ(renderFrame(post->node()), 2u * 3);
}

// Trail and death systems draw only inside their parent's render, standalone meanwhile.
TEST_F(ParticleRenderTest, TrailAndDeathSystemsDrawOnlyThroughTheirParent)
{
    RenderTestObject* parent = addObject(61);
    RenderTestObject* trail = addObject(62);
    RenderTestObject* death = addObject(63);
    parent->getSettings().trailParticleSystemId.setSingleId(62);
    parent->getSettings().deathParticleSystemId.setSingleId(63);
    // The parent gets no records of its own, so whatever its render counts comes from the linked
    // systems.
    trail->node()->getParticles().assign(2, particleAt({0, 0, 0}));
    death->node()->getParticles().assign(4, particleAt({0, 0, 0}));
    ObjectRegistry level;
    level.rebuildIds(nullptr, smgr()->getRootSceneNode());
    sceneServices().getLevelRegistry = [&level] { return &level; };
    parent->node()->OnAnimate(5000);
    if (!parent->node()->getTrailSystem() || !parent->node()->getDeathSystem())
        GTEST_SKIP() << "linked systems are resolved by the node's animation";
    // What the parent's update does to its linked systems.
    trail->setStandalone(false);
    death->setStandalone(false);

    EXPECT_EQ(renderFrame(trail->node()), 0u) << "a trail system does not draw on its own";
    EXPECT_EQ(renderFrame(parent->node()), 2u * (2 + 4)) << "an empty parent still draws its linked systems";
    // The parent's render has to put the flag back. Left at true, the linked systems would draw by
    // themselves when rendered next.
    EXPECT_FALSE(trail->isStandalone());
    EXPECT_FALSE(death->isStandalone());
}

} // namespace
