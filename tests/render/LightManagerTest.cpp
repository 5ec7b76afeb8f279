/*
 * Checks which lights the light manager selects for a node about to be drawn, and what it keeps
 * between nodes and frames. The tests call its scene callbacks by hand: OnPreRender takes the
 * frame's light list, then OnNodePreRender makes the selection that getLight and getSelection
 * report. The fixture's frame array plays the part of the scene's light list, in the order the
 * lights were added. Handlers set in queries() steer priority and exclusion, and the last tests
 * cover reference counts and render pass events.
 */
#include "render/LightManager.h"

#include "common/NullDeviceTest.h"

#include <ILightSceneNode.h>
#include <ISceneManager.h>
#include <irrlicht.h>

#include <gtest/gtest.h>

using namespace irr;

namespace {

class LightManagerTest : public test::NullDeviceTest
{
protected:
    void SetUp() override
    {
        NullDeviceTest::SetUp();
        lights = std::make_unique<LightManager>(smgr());
        node = smgr()->addCubeSceneNode(2.0f);
        node->getMaterial(0).Lighting = true;
        // No scene is drawn in these tests, so nothing else brings absolute positions up to date;
        // each node placed by hand needs this call before its position is used.
        node->updateAbsolutePosition();
    }
    void TearDown() override
    {
        lights.reset();
        NullDeviceTest::TearDown();
    }
    // The scene manager owns the light, so the returned pointer is not dropped. Each call appends
    // to the frame list, and tests rely on that order.
    scene::ILightSceneNode* addLight(const core::vector3df& at, f32 radius, video::E_LIGHT_TYPE type = video::ELT_POINT)
    {
        scene::ILightSceneNode* light = smgr()->addLightSceneNode(nullptr, at, video::SColorf(1, 1, 1), radius);
        light->setLightType(type);
        light->updateAbsolutePosition();
        frame.push_back(light);
        return light;
    }
    // The order matters: the list has to be handed over before a node can select from it. Calling
    // this again repeats the whole selection.
    void drawNode()
    {
        lights->OnPreRender(frame);
        lights->OnNodePreRender(node);
    }

    std::unique_ptr<LightManager> lights;
    scene::ISceneNode* node = nullptr;
    core::array<scene::ISceneNode*> frame;
};

TEST_F(LightManagerTest, UpToTheLimitEveryLightIsTakenUntested)
{
    scene::ISceneNode* a = addLight({0, 0, 0}, 5.0f);
    scene::ISceneNode* b = addLight({500, 0, 0}, 0.0f); // out of range and of radius 0
    scene::ISceneNode* sun = addLight({0, 100, 0}, 10.0f, video::ELT_DIRECTIONAL);
    drawNode();
    // Three lights are listed but two selected, because the directional one becomes the sun and
    // takes no place.
    ASSERT_EQ(lights->getSelectedCount(), 2u);
    EXPECT_EQ(lights->getLight(0), a);
    EXPECT_EQ(lights->getLight(1), b);
    EXPECT_EQ(lights->getLight(2), nullptr);
    // No distance is measured when all candidates fit, so even the light 500 units away reports 0.
    EXPECT_EQ(lights->getSelection()[1].distanceSq, 0.0f);
    EXPECT_EQ(lights->getSunLight(), sun) << "directional lights are never chosen, the first is the sun";
}

TEST_F(LightManagerTest, BeyondTheLimitLightsInRangeSortNearestFirst)
{
    scene::ISceneNode* far = addLight({4, 0, 0}, 5.0f);
    scene::ISceneNode* near = addLight({1, 0, 0}, 5.0f);
    addLight({100, 0, 0}, 5.0f);  // its box does not reach the node
    addLight({0.5f, 0, 0}, 0.0f); // radius 0 is no light here
    scene::ISceneNode* mid = addLight({0, 2.5f, 0}, 5.0f);
    scene::ISceneNode* back = addLight({0, 0, 3}, 5.0f);
    drawNode();
    // Six lights go in and two fall out, one for reach and one for its radius. The squared
    // distances of the rest are 1 (near), 2.5 * 2.5 = 6.25 (mid), 9 (back) and 16 (far), which is
    // the order expected below.
    ASSERT_EQ(lights->getSelectedCount(), 4u);
    EXPECT_EQ(lights->getLight(0), near);
    EXPECT_EQ(lights->getLight(1), mid);
    EXPECT_EQ(lights->getLight(2), back);
    EXPECT_EQ(lights->getLight(3), far);
    EXPECT_FLOAT_EQ(lights->getSelection()[0].distanceSq, 1.0f);

    // A high-priority light counts as distance 0 wherever it stands.
    lights->queries().isHighPriority = [&](scene::ISceneNode* l) { return l == far; };
    drawNode();
    EXPECT_EQ(lights->getLight(0), far);
    EXPECT_EQ(lights->getLight(1), near);
}

TEST_F(LightManagerTest, ExcludedLightsAndGrassExclusionsAreRefused)
{
    scene::ISceneNode* a = addLight({1, 0, 0}, 5.0f);
    scene::ISceneNode* b = addLight({2, 0, 0}, 5.0f);
    // Each node is its own owner here, so the node being drawn is the object whose lights are
    // looked up.
    lights->queries().ownerOf = [&](scene::ISceneNode* n) { return n; };
    // What this handler adds to its last array is refused for the object: a is dropped and b
    // remains, although two lights are under the limit. It captures a local by reference, so it
    // may only run while this test's body does.
    lights->queries().objectLights = [&](scene::ISceneNode*, core::array<scene::ISceneNode*>&,
                                         core::array<scene::ISceneNode*>& out) { out.push_back(a); };
    drawNode();
    ASSERT_EQ(lights->getSelectedCount(), 1u);
    EXPECT_EQ(lights->getLight(0), b);
    lights->OnNodePostRender(node);
    (void)b;
}

// A node of the grass object's type, standing for the patch being drawn: its box is the patch's.
class GrassPatchNode : public scene::ISceneNode
{
public:
    GrassPatchNode(scene::ISceneNode* parent, scene::ISceneManager* smgr) : ISceneNode(parent, smgr)
    {
        // An unlit node can be left with the previous selection, so the patch has to be lit to get
        // one of its own.
        m_material.Lighting = true;
    }
    void render() override {}
    const core::aabbox3df& getBoundingBox() const override { return m_box; }
    video::SMaterial& getMaterial(u32) override { return m_material; }
    u32 getMaterialCount() const override { return 1; }
    // The manager recognises grass by this type number; the cast is needed because the number is
    // its own constant and not of the engine's enum type.
    scene::ESCENE_NODE_TYPE getType() const override
    {
        return static_cast<scene::ESCENE_NODE_TYPE>(LightManager::GrassObjectType);
    }

private:
    core::aabbox3df m_box{-1, -1, -1, 1, 1, 1};
    video::SMaterial m_material;
};

TEST_F(LightManagerTest, GrassTestsEveryLightForReachAndExclusionEvenUnderTheLimit)
{
    scene::ISceneNode* near = addLight({1, 0, 0}, 5.0f);
    scene::ISceneNode* excluded = addLight({0.5f, 0, 0}, 5.0f);
    addLight({100, 0, 0}, 5.0f); // does not reach the patch
    auto* patch = new GrassPatchNode(smgr()->getRootSceneNode(), smgr());
    patch->drop();
    patch->updateAbsolutePosition();
    // Records the object passed with each exclusion question, to show both that ordinary nodes ask
    // none and that grass asks about itself.
    std::vector<scene::ISceneNode*> asked;
    lights->queries().excludes = [&](scene::ISceneNode* light, scene::ISceneNode* object) {
        asked.push_back(object);
        return light == excluded;
    };
    lights->OnPreRender(frame);
    // The ordinary node goes first, while asked is still empty, so that any entry would have to
    // come from it.
    lights->OnNodePreRender(node);
    EXPECT_EQ(lights->getSelectedCount(), 3u) << "other nodes take all three untested";
    EXPECT_TRUE(asked.empty()) << "exclusions by name are the grass's alone";

    lights->OnNodePreRender(patch);
    ASSERT_EQ(lights->getSelectedCount(), 1u);
    // Of the three lights, one is excluded and one is out of reach, which leaves near.
    EXPECT_EQ(lights->getLight(0), near);
    EXPECT_FALSE(asked.empty());
    EXPECT_EQ(asked.front(), patch);

    // The same object drawn at another patch picks that patch's lights.
    patch->setPosition({100, 0, 0});
    patch->updateAbsolutePosition();
    lights->OnNodePreRender(patch);
    ASSERT_EQ(lights->getSelectedCount(), 1u);
    // The patch now spans 99 to 101 on the x axis, while near reaches only to 1 + 5 = 6. What
    // remains is the third light added, the one at 100.
    EXPECT_EQ(lights->getLight(0), frame[2]);
}

TEST_F(LightManagerTest, UnlitOrUnlistedNodesKeepThePreviousSelectionWithinAFrame)
{
    // Five lights at 0 to 2 on the x axis, all reaching the node. They exceed the limit, yet all
    // five are selected: the limit decides when lights are tested, not how many may be chosen.
    for (int i = 0; i < 5; ++i)
        addLight({static_cast<f32>(i) * 0.5f, 0, 0}, 5.0f);
    drawNode();
    ASSERT_EQ(lights->getSelectedCount(), 5u);
    scene::ISceneNode* unlit = smgr()->addCubeSceneNode(2.0f);
    unlit->getMaterial(0).Lighting = false;
    lights->OnNodePreRender(unlit);
    EXPECT_EQ(lights->getSelectedCount(), 5u) << "unlit with more candidates than the limit";
    scene::ISceneNode* sky = smgr()->addSkyDomeSceneNode(nullptr);
    lights->OnNodePreRender(sky);
    EXPECT_EQ(lights->getSelectedCount(), 5u);

    // A new frame drops the old lights, and with them any selection of them.
    core::array<scene::ISceneNode*> none;
    lights->OnPreRender(none);
    // The sky kept five lights a moment ago. It now gets none, because a selection must not
    // outlive the frame list it was made from.
    lights->OnNodePreRender(sky);
    EXPECT_EQ(lights->getSelectedCount(), 0u);
}

TEST_F(LightManagerTest, ClearLightsForgetsTheFrame)
{
    scene::ISceneNode* sun = addLight({0, 0, 0}, 5.0f, video::ELT_DIRECTIONAL);
    addLight({1, 0, 0}, 5.0f);
    scene::ISceneNode* object = smgr()->addEmptySceneNode();
    const s32 before = object->getReferenceCount();
    // Registering twice, or registering null, must add no further reference: the count rises by
    // exactly one.
    lights->registerObject(object);
    lights->registerObject(object);
    lights->registerObject(nullptr);
    EXPECT_EQ(object->getReferenceCount(), before + 1);
    int cleared = 0;
    lights->queries().clearObjectLights = [&](scene::ISceneNode*) { ++cleared; };
    drawNode();
    lights->OnPostRender();
    // One call for the one registered object, although it was registered twice.
    EXPECT_EQ(cleared, 1);
    // The end of the frame does not drop the sun; only clearLights below does.
    EXPECT_EQ(lights->getSunLight(), sun);
    // Read after the frame has ended, so the difference below is due to clearLights alone. The
    // fixture's frame array stores plain pointers and adds nothing to the count.
    const s32 lightRefs = sun->getReferenceCount();
    lights->clearLights();
    EXPECT_EQ(lights->getSunLight(), nullptr);
    EXPECT_EQ(lights->getSelectedCount(), 0u);
    EXPECT_EQ(sun->getReferenceCount(), lightRefs - 2) << "the frame's reference and the kept sun's";
    // The reference taken by registerObject is given back as well, so the object's count is where
    // it began.
    EXPECT_EQ(object->getReferenceCount(), before);
}

TEST_F(LightManagerTest, RenderPassesBecomeEvents)
{
    struct Probe
    {
        std::vector<int> begun, ended;
        void begin(int pass) { begun.push_back(pass); }
        void end(int pass) { ended.push_back(pass); }
    } probe;
    // The events keep a pointer to the local probe, so no pass may be reported once this test's
    // body has ended.
    lights->renderPassBegin.addHandler(&probe, &Probe::begin);
    lights->renderPassEnd.addHandler(&probe, &Probe::end);
    lights->OnRenderPassPreRender(scene::ESNRP_SOLID);
    lights->OnRenderPassPostRender(scene::ESNRP_SOLID);
    EXPECT_EQ(probe.begun, std::vector<int>{scene::ESNRP_SOLID});
    EXPECT_EQ(probe.ended, std::vector<int>{scene::ESNRP_SOLID});
    // The end of a pass does not reset the current pass; it still names the last one begun.
    EXPECT_EQ(lights->getCurrentRenderPass(), scene::ESNRP_SOLID);
}

} // namespace
