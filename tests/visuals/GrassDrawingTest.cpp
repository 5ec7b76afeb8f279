/*
 * Checks what grass does once its patches exist: fading and sorting them, choosing lights,
 * pressing blades under characters and objects, and tinting them under decals. The fixture builds
 * no terrain; it puts small hand-made patches into the grass's grid, marks it built and calls
 * render directly. Drawing sorts the patches by distance, sets their fade targets and hands over
 * the flatteners of the patch being drawn, so results are read after a frame. Quality, shared
 * characters, services and hooks are global, which is why the fixture sets or clears them around a
 * test.
 */
#include "visuals/GrassObject.h"

#include "common/FrameClock.h"
#include "common/NullDeviceTest.h"
#include "core/DeviceAccess.h"
#include "core/RunState.h"
#include "physics/GrassFlattenHooks.h"
#include "physics/PhysicsObject.h"
#include "render/EffectHandler.h"
#include "render/ShaderOwner.h"
#include "scene/SceneServices.h"
#include "visuals/DecalObject.h"
#include "visuals/VisualsServices.h"

#include <CMeshBuffer.h>
#include <ICameraSceneNode.h>
#include <ILightSceneNode.h>
#include <IMeshSceneNode.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace irr;

// Reaches GrassObject's own members, so a test can fill the grid by hand and count as built
// without running buildPatches. The grid comes back by reference: changes act on the object
// itself.
struct GrassDrawAccess
{
    static std::vector<std::vector<GrassPatch*>>& grid(GrassObject& g) { return g.m_grid; }
    static void setBuilt(GrassObject& g) { g.m_built.store(true); }
    static void setExpression(GrassObject& g, std::unique_ptr<ParticleObjectSelector> e)
    {
        g.m_flattenerExpression = std::move(e);
    }
    static void maintainSplats(GrassObject& g) { g.maintainColourSplats(); }
};

namespace {

// White with alpha 0, the colour a built blade has before a splat reaches it.
constexpr u32 NoTint = 0x00FFFFFF;

// Hands out a fixed list, as the trigger layer's expression would.
class ListSelector : public ParticleObjectSelector
{
public:
    // The list is borrowed, not copied: a test may change it after the selector has been handed to
    // the grass, and it must outlive the selector.
    explicit ListSelector(std::vector<SceneObject*>* list) : m_list(list) {}
    void setText(const char*) override {}
    const char* getText() const override { return "@#FlattenGrass"; }
    void collectMatches(SceneObject*, std::vector<SceneObject*>& out) override { out = *m_list; }
    bool isTagExpression(SceneObject*) override { return true; }
    bool accepts(SceneObject*, SceneObject*) override { return true; }

private:
    std::vector<SceneObject*>* m_list;
};

class GrassDrawingTest : public test::NullDeviceTest
{
protected:
    void SetUp() override
    {
        NullDeviceTest::SetUp();
        setGameDevice(device());
        m_clock = std::make_unique<test::FrameClock>();
        m_clock->setTimeMs(1000);
        grass = new GrassObject(smgr()->getRootSceneNode(), smgr());
        // The scene keeps the remaining reference, so the plain pointer stays valid until the
        // scene lets the node go.
        grass->drop();
        GrassObject::grassQuality = 3;
        GrassDrawAccess::setBuilt(*grass);
        GrassDrawAccess::setExpression(*grass, std::make_unique<ListSelector>(&matches));
        camera = smgr()->addCameraSceneNode();
        // Far enough that patches around the 1000 draw distance are judged by their fade and not
        // cut off by the view.
        camera->setFarValue(5000.0f);
        lookFrom({0, 10, -20});
        runState().runtimeActive = true;
    }
    // The services and hooks are global and may hold lambdas that capture this fixture, and the
    // shared characters point at scene objects. They are cleared before the device and scene go,
    // so the next test starts without leftovers.
    void TearDown() override
    {
        runState().runtimeActive = false;
        visualsServices().grassCharacters = nullptr;
        visualsServices().grassPlayer = nullptr;
        sceneServices().isLevelLoading = nullptr;
        grassFlattenHooks() = GrassFlattenHooks();
        GrassObject::sharedCharacters().clear();
        m_clock.reset();
        setGameDevice(nullptr);
        NullDeviceTest::TearDown();
    }

    // No whole scene is drawn here, so the camera is stepped by hand. The absolute position comes
    // first, because render derives the view from it, and culling and sorting then see the new
    // place.
    void lookFrom(const core::vector3df& at)
    {
        camera->setPosition(at);
        camera->setTarget({0, 0, 0});
        camera->updateAbsolutePosition();
        camera->OnAnimate(0);
        camera->render();
    }

    // A patch of one quad per root (a blade 1 wide and 1 tall), in grid cell (0, column).
    GrassPatch* addPatch(const std::vector<core::vector3df>& roots, u32 column = 0)
    {
        auto& grid = GrassDrawAccess::grid(*grass);
        if (grid.empty())
            grid.resize(1);
        auto* patch = new GrassPatch();
        patch->buffer = new scene::SMeshBufferTangents();
        for (const core::vector3df& r : roots) {
            patch->blades.push_back({r, r + core::vector3df(-0.5f, 0, 0), r + core::vector3df(-0.5f, 1, 0),
                                     r + core::vector3df(0.5f, 1, 0), r + core::vector3df(0.5f, 0, 0)});
            const GrassBlade& b = patch->blades.back();
            // Taken before the four corners are added, so the quad's indices start at its own
            // first vertex.
            const u16 first = static_cast<u16>(patch->buffer->Vertices.size());
            for (const core::vector3df& p : {b.bottom1, b.top1, b.top2, b.bottom2})
                patch->buffer->Vertices.push_back(
                    video::S3DVertexTangents(p, {0, 1, 0}, video::SColor(NoTint), {0, 0}, r, {0, 0, 1000}));
            for (u16 i : {0, 2, 1, 0, 3, 2})
                patch->buffer->Indices.push_back(static_cast<u16>(first + i));
        }
        patch->buffer->recalculateBoundingBox();
        // Skipped columns are filled with null, so a patch may be put in any column.
        if (grid[0].size() <= column)
            grid[0].resize(column + 1, nullptr);
        grid[0][column] = patch;
        return patch;
    }

    // The count is read after endScene, when the driver has taken over the finished frame's
    // figure. Only the grass is rendered, at two triangles a quad, so the result tells how many
    // quads were drawn.
    u32 drawFrame()
    {
        driver()->beginScene(true, true);
        grass->render();
        driver()->endScene();
        return driver()->getPrimitiveCountDrawn(0);
    }

    static std::vector<u32> colours(const GrassPatch& patch)
    {
        std::vector<u32> out;
        for (u32 q = 0; q < patch.buffer->Vertices.size() / 4; ++q) {
            const u32 c = patch.buffer->Vertices[q * 4].Color.color;
            for (u32 k = 1; k < 4; ++k)
                EXPECT_EQ(patch.buffer->Vertices[q * 4 + k].Color.color, c) << "a quad is tinted whole";
            out.push_back(c);
        }
        return out;
    }

    std::unique_ptr<test::FrameClock> m_clock;
    GrassObject* grass = nullptr;
    scene::ICameraSceneNode* camera = nullptr;
    std::vector<SceneObject*> matches;
};

// The limit is the draw distance plus the half diagonal, 1000 + 60. At 1060 the target falls to 0,
// and it stays there at 1011, although that is inside the limit; at 1009.5 it returns to 1 and
// then holds at 1059. The gap of about 50 keeps a patch near the limit from flickering in and out.
TEST_F(GrassDrawingTest, PatchesFadeAtTheDrawDistanceAndComeBackNearer)
{
    // A patch 120 wide and flat: its half diagonal is 60.
    GrassPatch* patch = addPatch({{-59.5f, 0, 0}, {59.5f, 0, 0}});
    // Set by hand because the blades' width and height would make the half diagonal slightly more
    // than 60.
    patch->buffer->BoundingBox = core::aabbox3df(-60, 0, 0, 60, 0, 0);
    grass->setDrawDistance(2.0f); // quality 3: 500 x 2 = 1000
    const struct
    {
        f32 distance;
        f32 target;
    } steps[] = {{1059.0f, 1.0f}, {1060.0f, 0.0f}, {1011.0f, 0.0f}, {1009.5f, 1.0f}, {1059.0f, 1.0f}};
    for (const auto& step : steps) {
        lookFrom({0, 30, -step.distance});
        drawFrame();
        EXPECT_EQ(patch->target, step.target) << "at " << step.distance;
        EXPECT_EQ(patch->current, 1.0f) << "drawing sets the target only";
    }
    EXPECT_FLOAT_EQ(grass->getCurrentDrawDistance(), 1000.0f);
}

TEST_F(GrassDrawingTest, TheFadeIsSmoothedAndAFadedPatchIsNotDrawn)
{
    GrassPatch* patch = addPatch({{0, 0, 0}, {2, 0, 0}});
    const struct
    {
        f32 current;
        f32 fade;
        bool drawn;
    } cases[] = {{1.0f, 1.0f, true}, {0.5f, 0.5f, true}, {0.25f, 0.15625f, true}, {0.0f, 0.0f, false}};
    for (const auto& c : cases) {
        patch->current = c.current;
        const u32 primitives = drawFrame();
        EXPECT_FLOAT_EQ(grass->getFade(), c.fade) << c.current;
        EXPECT_FLOAT_EQ(GrassObject::sharedFade, c.fade);
        EXPECT_FLOAT_EQ(static_cast<ShaderOwner*>(grass)->effectiveAlpha(), c.fade);
        EXPECT_EQ(primitives, c.drawn ? 4u : 0u) << c.current;
    }
}

// Sorting comes before the view test: the patch at -9000 is in the sorted list but adds no
// triangles. The pair's second value is the distance, and it rises along the list.
TEST_F(GrassDrawingTest, PatchesOutsideTheViewOrEmptyAreSkippedAndNearestDrawnFirst)
{
    addPatch({{0, 0, 0}}, 0);
    addPatch({{-9000, 0, 0}}, 1); // beyond the far plane's box
    addPatch({}, 2);              // no vertices: not even sorted
    EXPECT_EQ(drawFrame(), 2u);
    ASSERT_EQ(grass->getSortedPatches().size(), 2u);
    EXPECT_LT(grass->getSortedPatches()[0].second, grass->getSortedPatches()[1].second);
}

// Shifted by -50, patch b stands at x 0, in front of the camera, and a at -50. Compared by their
// own coordinates, a would wrongly come first. The absolute position has to be updated, as
// setPosition alone changes only the relative one.
TEST_F(GrassDrawingTest, AMovedTerrainSortsItsPatchesByWhereTheyStand)
{
    GrassPatch* a = addPatch({{0, 0, 0}}, 0);
    GrassPatch* b = addPatch({{50, 0, 0}}, 1);
    grass->setPosition({-50, 0, 0});
    grass->updateAbsolutePosition();
    drawFrame();
    ASSERT_EQ(grass->getSortedPatches().size(), 2u);
    EXPECT_EQ(grass->getSortedPatches()[0].first, b);
    EXPECT_EQ(grass->getSortedPatches()[1].first, a);
}

// The values are ones a drawn frame would change: so near the camera, the target 0 would turn to
// 1. Quality 0 must leave before that point, and raising it again draws the same patch without a
// rebuild.
TEST_F(GrassDrawingTest, QualityZeroDrawsNothingAndKeepsTheState)
{
    GrassPatch* patch = addPatch({{0, 0, 0}});
    patch->target = 0.0f;
    patch->current = 0.3f;
    GrassObject::grassQuality = 0;
    EXPECT_EQ(drawFrame(), 0u);
    EXPECT_EQ(patch->target, 0.0f);
    EXPECT_EQ(patch->current, 0.3f);
    EXPECT_EQ(grass->getPatchGrid()[0].size(), 1u);
    GrassObject::grassQuality = 3;
    EXPECT_EQ(drawFrame(), 2u);
}

TEST_F(GrassDrawingTest, FadesStepTowardTheirTargets)
{
    const struct
    {
        f32 current, target, step, expected;
    } cases[] = {
        {1.0f, 0.0f, 0.1f, 0.9f}, {0.0f, 1.0f, 0.1f, 0.1f}, {0.95f, 1.0f, 0.1f, 1.0f},
        {0.5f, 0.5f, 0.1f, 0.5f}, {0.2f, 0.0f, 4.0f, 0.0f}, {1.5f, 1.0f, 0.1f, 1.0f}, // clamped
    };
    for (const auto& c : cases) {
        GrassPatch patch;
        patch.current = c.current;
        patch.target = c.target;
        // The offscreen pair runs the opposite way with the same step, so mixing up the two pairs
        // would show in current.
        patch.offscreenCurrent = c.target;
        patch.offscreenTarget = c.current <= 1.0f ? c.current : 1.0f;
        GrassPatch::stepFades(patch, c.step);
        EXPECT_FLOAT_EQ(patch.current, c.expected) << c.current << " -> " << c.target;
    }
    // 0.25 s of game time fades a patch fully: 4 x delta per frame.
    GrassPatch patch;
    // At 60 frames a second, 15 steps of 4 / 60 add up to exactly one full fade.
    patch.target = 0.0f;
    for (int frame = 0; frame < 15; ++frame)
        GrassPatch::stepFades(patch, 4.0f / 60.0f);
    EXPECT_NEAR(patch.current, 0.0f, 1e-5f);
}

TEST_F(GrassDrawingTest, RegistersForThePassesAndPicksLightsPerPatchInPlace)
{
    auto effects = std::make_unique<EffectHandler>(device(), core::dimension2du(1280, 720));
    setObjectEffectHandler(effects.get());
    addPatch({{0, 0, 0}}, 0);
    addPatch({{60, 0, 0}}, 1);
    const struct
    {
        bool visible;
        std::size_t entries;
    } cases[] = {{true, 1}, {false, 0}};
    for (const auto& c : cases) {
        // Without this the visible case's entry would still be in the lists when the hidden case
        // is checked.
        effects->clearRenderLists();
        grass->setVisible(c.visible);
        grass->OnRegisterSceneNode();
        ASSERT_EQ(effects->getDepthList().size(), c.entries) << c.visible;
        ASSERT_EQ(effects->getShadowList().size(), c.entries) << c.visible;
        if (c.entries) {
            EXPECT_EQ(effects->getDepthList()[0].sceneNode, grass);
            EXPECT_EQ(effects->getDepthList()[0].flags, GrassObject::ShaderFlags);
        }
    }
    grass->setVisible(true);

    // A light that reaches only the farther patch, which is drawn last.
    scene::ILightSceneNode* light = smgr()->addLightSceneNode(nullptr, {60, 0, 0}, video::SColorf(1, 1, 1), 5.0f);
    // With radius 5 at x 60 the light covers patch 1 and is far from patch 0. Lights are chosen
    // again for each patch, so the selection left after the frame belongs to the last one drawn.
    light->updateAbsolutePosition();
    core::array<scene::ISceneNode*> frame;
    frame.push_back(light);
    effects->LightManager::OnPreRender(frame);
    const core::vector3df position = grass->getPosition();
    const core::aabbox3df box = grass->getBoundingBox();
    EXPECT_EQ(drawFrame(), 4u);
    ASSERT_EQ(effects->getSelectedCount(), 1u);
    EXPECT_EQ(effects->getLight(0), light);
    EXPECT_EQ(grass->getPosition(), position) << "the object stood at each patch only for the choice";
    EXPECT_EQ(grass->getBoundingBox(), box);
    effects->clearLights();
    // The global pointer must be cleared before the local handler is destroyed at the end of the
    // test.
    setObjectEffectHandler(nullptr);
}

// Characters and objects handed to the shader for the patch being drawn.
class GrassFlattenTest : public GrassDrawingTest
{
protected:
    // The patch spans about -10 to 10 in x and z. The gatherer appends the test's characters and
    // counts its calls; the player stays null until a test sets it.
    void SetUp() override
    {
        GrassDrawingTest::SetUp();
        patch = addPatch({{-10, 0, -10}, {10, 0, 10}});
        visualsServices().grassCharacters = [this](std::vector<GrassCharacter>& out) {
            ++gatherings;
            out.insert(out.end(), characters.begin(), characters.end());
        };
        visualsServices().grassPlayer = [this](core::vector3df& foot) {
            foot = playerFoot;
            return player;
        };
    }
    SceneObject* addCharacter(const core::vector3df& at)
    {
        auto* object = new SceneObject(smgr()->getRootSceneNode(), smgr());
        object->drop();
        characters.push_back({object, at, core::aabbox3df(at - core::vector3df(0.5f), at + core::vector3df(0.5f))});
        return object;
    }
    std::vector<core::vector3df> flattened()
    {
        float points[4][4];
        const int count = static_cast<ShaderOwner*>(grass)->flattenPoints(points);
        std::vector<core::vector3df> out;
        for (int i = 0; i < count; ++i)
            out.emplace_back(points[i][0], points[i][1], points[i][2]);
        return out;
    }
    void nextFrame()
    {
        // A new time stamp makes the grass gather its characters again; a second draw at the same
        // time would use the old list.
        m_clock->setFrameDelta(0.016f);
        drawFrame();
    }

    GrassPatch* patch = nullptr;
    std::vector<GrassCharacter> characters;
    SceneObject* player = nullptr;
    core::vector3df playerFoot{0, -0.25f, 0};
    int gatherings = 0;
};

// The player is in the character list too, but must appear once, with its foot and not its listed
// position. Points are limited to four, and others take their places in the order gathered.
TEST_F(GrassFlattenTest, AtMostFourFlattenTheirPatchAndThePlayerComesLast)
{
    addCharacter({1, 0, 1});
    player = addCharacter({2, 0, 2});
    addCharacter({3, 0, 3});
    addCharacter({50, 0, 50}); // far outside the patch
    nextFrame();
    EXPECT_EQ(flattened(), (std::vector<core::vector3df>{{1, 0, 1}, {3, 0, 3}, playerFoot}))
        << "the player presses with its foot, after the others";

    // Six characters: the first four others fill the list, the player finds no room.
    addCharacter({4, 0, 4});
    addCharacter({5, 0, 5});
    addCharacter({6, 0, 6});
    nextFrame();
    EXPECT_EQ(flattened(), (std::vector<core::vector3df>{{1, 0, 1}, {3, 0, 3}, {4, 0, 4}, {5, 0, 5}}));

    // Nothing flattens while the level loads or the runtime is off.
    sceneServices().isLevelLoading = [] { return true; };
    nextFrame();
    EXPECT_TRUE(flattened().empty());
    sceneServices().isLevelLoading = nullptr;
    runState().runtimeActive = false;
    nextFrame();
    EXPECT_TRUE(flattened().empty());
}

// An object presses at the bottom of its box, with half the horizontal diagonal as radius. For a
// box 2 on a side standing at y 1 that is y 0 and a radius of about 1.41. The null entry in the
// list must be skipped.
TEST_F(GrassFlattenTest, ObjectsPressWithTheirBaseAndAHalfFootprint)
{
    auto* rock = new PhysicsObject(smgr()->getRootSceneNode(), smgr());
    rock->drop();
    rock->setPosition({2, 1, 2});
    rock->updateAbsolutePosition();
    matches = {nullptr, rock};
    nextFrame();
    const auto points = flattened();
    ASSERT_EQ(points.size(), 1u);
    const core::aabbox3df box = rock->getBoundingBox();
    EXPECT_NEAR(points[0].Y, 1.0f - box.getExtent().Y * 0.5f, 1e-5f);
    float raw[4][4];
    static_cast<ShaderOwner*>(grass)->flattenPoints(raw);
    EXPECT_NEAR(raw[0][3], core::vector2df(box.getExtent().X, box.getExtent().Z).getLength() * 0.5f, 1e-5f);
}

// Gathering is tied to the clock, not to a caller: two draws, a direct call and a foliage hook at
// one time share a single gathering. Once the clock moves, the first to ask gathers again, here
// the hook.
TEST_F(GrassFlattenTest, CharactersAreGatheredOncePerTimeStamp)
{
    addCharacter({1, 0, 1});
    drawFrame();
    drawFrame(); // another pass of the same frame
    EXPECT_EQ(grass->gatherFlatteners(), 1u);
    EXPECT_EQ(gatherings, 1);
    connectGrassFlattenHooks();
    EXPECT_EQ(grassFlattenHooks().characterCount(), 1u) << "foliage shares the gathering";
    EXPECT_EQ(gatherings, 1);
    m_clock->setFrameDelta(0.016f);
    EXPECT_EQ(grassFlattenHooks().characterCount(), 1u);
    EXPECT_EQ(grassFlattenHooks().characterPosition(0), core::vector3df(1, 0, 1));
    EXPECT_EQ(gatherings, 2);
}

// Refused entries become null in place, so the list keeps its length and order. A plain
// SceneObject, an alpha of 0.4, the SpinBB tag and the id 7007 are refused; alpha 0.5 still
// passes.
TEST_F(GrassFlattenTest, OnlyActiveOpaquePhysicsObjectsMayFlatten)
{
    auto physics = [&](s32 id) {
        auto* o = new PhysicsObject(smgr()->getRootSceneNode(), smgr(), id);
        o->drop();
        return o;
    };
    auto* plain = new SceneObject(smgr()->getRootSceneNode(), smgr());
    plain->drop();
    PhysicsObject* ok = physics(1);
    PhysicsObject* half = physics(2);
    half->setAlphaOverride(0.5f);
    PhysicsObject* faint = physics(3);
    faint->setAlphaOverride(0.4f);
    PhysicsObject* spin = physics(4);
    spin->addTags("SpinBB");
    PhysicsObject* reserved = physics(7007);
    std::vector<SceneObject*> list = {plain, ok, half, faint, spin, reserved, nullptr};
    grass->filterFlatteners(list);
    EXPECT_EQ(list, (std::vector<SceneObject*>{nullptr, ok, half, nullptr, nullptr, nullptr, nullptr}));
}

TEST_F(GrassFlattenTest, GrassFoliagePressedByNearbyObjectsAndCharacters)
{
    connectGrassFlattenHooks();
    std::vector<SceneObject*> bases;
    visualsServices().makeObjectSelector = [&bases] { return std::make_unique<ListSelector>(&bases); };
    auto* foliage = new PhysicsObject(smgr()->getRootSceneNode(), smgr());
    foliage->drop();
    scene::IMeshSceneNode* mesh = smgr()->addCubeSceneNode(4.0f, foliage); // -2 .. 2
    mesh->setName("MeshNode");
    foliage->updateAbsolutePosition();

    auto* pebble = new PhysicsObject(smgr()->getRootSceneNode(), smgr());
    pebble->drop();
    pebble->setPosition({1, 0, 1});
    pebble->updateAbsolutePosition();
    auto* faraway = new PhysicsObject(smgr()->getRootSceneNode(), smgr());
    faraway->drop();
    faraway->setPosition({20, 0, 0});
    faraway->updateAbsolutePosition();
    faraway->setAlphaOverride(0.4f);
    bases = {faraway, pebble};
    addCharacter({-1, -1, -1});
    addCharacter({0, 5, 0});     // above the box
    addCharacter({2.1f, -1, 0}); // only inside the box widened once something presses
    addCharacter({20, -1, 20});  // too far

    foliage->updateFlattenPoints();
    float points[4][4];
    const int count = foliage->flattenPoints(points);
    // Cleared before the first ASSERT, which may leave the test early: the lambda refers to the
    // local list, which would then be gone.
    visualsServices().makeObjectSelector = nullptr;
    // The pebble (its box 2 on a side) presses with its base and half its horizontal diagonal.
    ASSERT_EQ(count, 3);
    EXPECT_EQ(core::vector3df(points[0][0], points[0][1], points[0][2]), core::vector3df(1, -1, 1));
    EXPECT_NEAR(points[0][3], std::sqrt(2.0f), 1e-5f);
    EXPECT_EQ(core::vector3df(points[1][0], points[1][1], points[1][2]), core::vector3df(-1, -1, -1));
    EXPECT_EQ(points[1][3], 0.0f);
    EXPECT_EQ(core::vector3df(points[2][0], points[2][1], points[2][2]), core::vector3df(2.1f, -1, 0));
    EXPECT_EQ(foliage->getFlattenFactor(), 0.0f);

    // Nothing near: nothing pressed, and the box is back to its own size.
    bases.clear();
    // The one left stands at x 2.1. It counted while the pebble widened the box; against the plain
    // edge at 2 it is outside, so a box left widened would show here.
    characters = {characters[2]};
    m_clock->setFrameDelta(0.016f);
    foliage->updateFlattenPoints();
    EXPECT_EQ(foliage->flattenPoints(points), 0);
    EXPECT_EQ(foliage->getFlattenFactor(), 1.0f);
}

// Sauce on the ground tints the blades under it while its decal shows.
class GrassSplatTest : public GrassDrawingTest
{
protected:
    DecalObject* addDecal(u32 colour)
    {
        auto* decal = new DecalObject(smgr()->getRootSceneNode(), smgr());
        decal->drop();
        decal->setColor(colour);
        return decal;
    }
};

TEST_F(GrassSplatTest, SplatsTintQuadsInReachFollowTheDecalAndVanishWithIt)
{
    // With radius 2 around x 0, the roots at 0 and 1.5 are tinted and the one at 3 is not. The
    // reach is measured to the root, so a quad is tinted whole or not at all.
    GrassPatch* patch = addPatch({{0, 0, 0}, {1.5f, 0, 0}, {3, 0, 0}});
    GrassPatch* far = addPatch({{100, 0, 0}}, 1);
    DecalObject* green = addDecal(0xFF00FF00);
    // The change counter tells the driver to upload the vertices again, so it should rise once for
    // a new tint and not at all when nothing changed.
    const u32 changes = patch->buffer->getChangedID_Vertex();
    grass->addColourSplat({0, 0, 0}, 0x1200FF00, 2.0f, green);
    EXPECT_EQ(colours(*patch), (std::vector<u32>{0xFF00FF00, 0xFF00FF00, NoTint})) << "alpha comes from the decal";
    EXPECT_EQ(patch->buffer->getChangedID_Vertex(), changes + 1);
    EXPECT_TRUE(far->splats.empty()) << "the splat does not reach that patch";
    GrassDrawAccess::maintainSplats(*grass);
    EXPECT_EQ(patch->buffer->getChangedID_Vertex(), changes + 1) << "an opaque decal changes nothing";

    green->setColor(0x8000FF00); // the decal fades
    GrassDrawAccess::maintainSplats(*grass);
    EXPECT_EQ(colours(*patch), (std::vector<u32>{0x8000FF00, 0x8000FF00, NoTint}));

    DecalObject* red = addDecal(0xFFFF0000);
    grass->addColourSplat({3, 0, 0}, 0xFFFF0000, 0.5f, red);
    EXPECT_EQ(colours(*patch), (std::vector<u32>{0x8000FF00, 0x8000FF00, 0xFFFF0000}));

    // Hiding a decal resets its quads and reapplies the remaining splats. The colours are not
    // simply cleared, or the red blade would lose its tint as well.
    green->setVisible(false);
    GrassDrawAccess::maintainSplats(*grass);
    EXPECT_EQ(colours(*patch), (std::vector<u32>{NoTint, NoTint, 0xFFFF0000})) << "the rest are reapplied";
    ASSERT_EQ(grass->getColourSplats().size(), 1u);
    EXPECT_EQ(patch->splats, (std::vector<SceneObject*>{red}));

    // A decal destroyed without being hidden first goes like a hidden one.
    red->remove();
    GrassDrawAccess::maintainSplats(*grass);
    EXPECT_EQ(colours(*patch), (std::vector<u32>{NoTint, NoTint, NoTint}));
    EXPECT_TRUE(grass->getColourSplats().empty());
    EXPECT_TRUE(patch->splats.empty());
}

// NaN needs its own cases because comparing with it is false: a test for a radius of 0 or less
// would let it through.
TEST_F(GrassSplatTest, SplatsWithoutAPlaceOrReachAreIgnored)
{
    GrassPatch* patch = addPatch({{0, 0, 0}});
    DecalObject* decal = addDecal(0xFFFF0000);
    const f32 nan = std::nanf("");
    const struct
    {
        core::vector3df at;
        f32 radius;
    } cases[] = {{{nan, 0, 0}, 2.0f}, {{0, 0, 0}, nan}, {{0, 0, 0}, -2.0f}, {{0, 0, 0}, 0.0f}};
    for (const auto& c : cases)
        grass->addColourSplat(c.at, 0xFFFF0000, c.radius, decal);
    EXPECT_TRUE(grass->getColourSplats().empty());
    EXPECT_TRUE(patch->splats.empty());
    EXPECT_EQ(colours(*patch), (std::vector<u32>{NoTint}));
}

// A root at 3 with scale 2 and shift 100 stands at 100 + 2 * 3 = 106, right on the splat; the
// first stands at 100, 6 away and out of the radius of 1. Splat position and radius are in world
// units.
TEST_F(GrassSplatTest, ASplatOnAMovedTerrainMeetsTheBladesWhereTheyStand)
{
    GrassPatch* patch = addPatch({{0, 0, 0}, {3, 0, 0}});
    grass->setPosition({100, 0, 0});
    grass->setScale({2, 2, 2});
    grass->updateAbsolutePosition();
    DecalObject* decal = addDecal(0xFF0000FF);
    grass->addColourSplat({106, 0, 0}, 0xFF0000FF, 1.0f, decal); // the second root, in the world
    EXPECT_EQ(colours(*patch), (std::vector<u32>{NoTint, 0xFF0000FF}));
}

} // namespace
