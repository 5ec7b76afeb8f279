/*
 * Checks a light scene node from loading to drawing: how its attributes are read, saved and
 * cloned, when it counts as on, what range it covers, how its radius fades, and which objects it
 * includes or excludes. The main fixture connects a live EffectHandler, so lights that register
 * during a draw can be counted there, while objects named by a light carry it in their own lists
 * until those are cleared. Fades advance through OnAnimate by the frame delta set beforehand. A
 * second fixture covers the rule tied to the game clock.
 */
#include "objects/LightObject.h"

#include "core/attributes/AttributeSet.h"
#include "levels/LevelInfo.h"
#include "objects/ObjectTypes.h"
#include "physics/PhysicsLightQueries.h"
#include "physics/PhysicsObject.h"
#include "render/EffectHandler.h"
#include "scene/SceneObjectFactory.h"
#include "scene/SubLevelObject.h"
#include "triggers/TriggerTestLevel.h"

#include "levels/LevelTestSupport.h"

#include <ICameraSceneNode.h>
#include <ISceneManager.h>

#include <gtest/gtest.h>

#include "CountingNew.h"

#include <cmath>
#include <limits>
#include <memory>
#include <string>

using namespace irr;

namespace {

class LightObjectTest : public test::TriggerTestLevel
{
protected:
    void SetUp() override
    {
        TriggerTestLevel::SetUp();
        (new SceneObjectFactory(smgr()))->drop();
        registerLightType();
        effects = std::make_unique<EffectHandler>(device(), core::dimension2du(320, 240));
        // The query table is filled before the handler is handed to the objects. The steady-frame
        // test later calls clearObjectLights through this same table.
        fillPhysicsLightQueries(effects->queries());
        setObjectEffectHandler(effects.get());
    }
    void TearDown() override
    {
        // The order matters: the raw pointer handed out in SetUp is withdrawn first, the nodes go
        // while the handler still exists, and the base teardown runs last because the handler was
        // built on its device.
        setObjectEffectHandler(nullptr);
        root()->removeAll();
        effects.reset();
        TriggerTestLevel::TearDown();
    }
    // The parent takes its own reference in the node constructor, so dropping the creator's
    // reference leaves the tree as the owner. The returned pointer is good until the node leaves
    // the tree, for instance through root()->removeAll().
    light* makeLight(scene::ISceneNode* parent = nullptr, s32 id = 50)
    {
        auto* lamp = new light(parent ? parent : root(), smgr(), id);
        lamp->drop();
        return lamp;
    }
    // Same ownership as makeLight: the tree holds the object, the caller only borrows it.
    PhysicsObject* crate(s32 id, scene::ISceneNode* parent = nullptr)
    {
        auto* object = new PhysicsObject(parent ? parent : root(), smgr(), id);
        object->drop();
        return object;
    }
    // The lights the light manager receives for the frame: those the scene registered.
    u32 frameLightsAfterRegistering()
    {
        // The scene manager keeps its list private: a draw hands it to the light manager.
        smgr()->drawAll();
        return effects->getFrameLightCount();
    }
    // One tick of the given length through the light's own animation.
    void tick(light* lamp, float seconds)
    {
        // The delta has to be set before OnAnimate, because the length of the fade step comes from
        // it and not from the time passed in.
        setFrameDelta(seconds);
        lamp->OnAnimate(runState().getTimeMs());
    }
    // The expected fade curve, flat at both ends: 0 gives 0, 0.25 gives 0.1875 - 0.03125 =
    // 0.15625, 0.5 gives 0.5 and 1 gives 1.
    static float smoothstep(float t) { return 3 * t * t - 2 * t * t * t; }

    std::unique_ptr<EffectHandler> effects;
};

TEST_F(LightObjectTest, ALevelFileMakesALightWhoseAttenuationFollowsItsRadius)
{
    const std::string level = "<?xml version=\"1.0\"?>\n<irr_scene>\n"
                              "<node type=\"light\"><attributes><int name=\"Id\" value=\"7\" />"
                              "<enum name=\"LightType\" value=\"Spot\" />"
                              "<vector3d name=\"Attenuation\" value=\"0.25, 0.5, 0.125\" />"
                              "<float name=\"Radius\" value=\"8\" />"
                              "<float name=\"OuterCone\" value=\"90\" />"
                              "<bool name=\"NightOnly\" value=\"true\" />"
                              "</attributes></node>\n</irr_scene>\n";
    ASSERT_TRUE(smgr()->loadScene(tmp().write("Lights.irr", level).c_str()));
    auto* lamp = dynamic_cast<light*>(smgr()->getSceneNodeFromId(7));
    ASSERT_NE(lamp, nullptr) << "the factory makes type 2002 for \"light\"";
    EXPECT_EQ(lamp->getType(), static_cast<scene::ESCENE_NODE_TYPE>(SOT_LIGHT));
    EXPECT_EQ(lamp->getLightType(), video::ELT_SPOT);
    EXPECT_EQ(lamp->getRadius(), 8.0f);
    EXPECT_EQ(lamp->getEffectiveRadius(), 8.0f);
    // Radius is read after Attenuation: its Y becomes 1 / Radius, X and Z stay.
    EXPECT_EQ(lamp->getAttenuation(), core::vector3df(0.25f, 0.125f, 0.125f));
    // OuterCone is the full opening angle in degrees, so the cosine is taken of half of it: 90
    // gives cos 45, about 0.707.
    EXPECT_NEAR(lamp->getCosOuterCone(), std::cos(45.0f * core::DEGTORAD), 1e-6f);
    EXPECT_TRUE(lamp->getNightOnly());
    EXPECT_FALSE(lamp->isUnrestricted());

    // The defaults, and the attribute order levels and the editor see.
    light* fresh = makeLight();
    // A reference to the node's own light data, not a snapshot, so it must not outlive the node.
    const video::SLight& d = fresh->getLightData();
    EXPECT_EQ(d.Type, video::ELT_POINT);
    EXPECT_EQ(d.Radius, 30.0f);
    // The default attenuation already follows the default radius: 1 / 30, about 0.033, without
    // setRadius having been called.
    EXPECT_NEAR(d.Attenuation.Y, 1.0f / 30.0f, 1e-7f);
    EXPECT_EQ(d.OuterCone, 45.0f);
    EXPECT_EQ(d.Falloff, 1.0f);
    EXPECT_EQ(d.SpecularColor.r, 1.0f);
    EXPECT_EQ(d.AmbientColor.r, 0.0f);
    EXPECT_TRUE(d.CastShadows);
    EXPECT_TRUE(fresh->isUnrestricted());
    const char* const order[] = {"VisibleInSublevelOnly",
                                 "AmbientColor",
                                 "SpecularColor",
                                 "LightType",
                                 "DiffuseColor",
                                 "Attenuation",
                                 "Radius",
                                 "OuterCone",
                                 "InnerCone",
                                 "Falloff",
                                 "StartExpression",
                                 "IncludeExpression",
                                 "ExcludeExpression",
                                 "HighPriority",
                                 "CullDistance",
                                 "AllowInMultipass",
                                 "AllowBackLighting",
                                 "NightOnly"};
    // Positions are compared relative to the first light attribute. Attributes listed before it
    // may change in number, but inserting, removing or swapping one inside this block breaks the
    // test.
    const s32 first = fresh->getAttributeIndex("VisibleInSublevelOnly");
    ASSERT_GE(first, 0);
    for (s32 i = 0; i < static_cast<s32>(std::size(order)); ++i)
        EXPECT_EQ(fresh->getAttributeIndex(order[i]), first + i) << order[i];
}

TEST_F(LightObjectTest, ALightIsOnAndRegisteredOnlyWhenItLightsTheScene)
{
    // "On" and "registered" are separate answers. A light needs a visible node, a diffuse colour
    // that is not black and, unless it is directional, a radius above 0 to be on. The last row is
    // on yet not registered, because a light with an include expression goes to the objects it
    // names instead of to the whole scene.
    const struct
    {
        const char* name;
        s32 type;
        f32 radius;
        video::SColorf diffuse;
        bool visible;
        const char* include;
        bool on, registered;
    } cases[] = {
        {"plain point", video::ELT_POINT, 30, {1, 1, 1, 1}, true, "", true, true},
        {"radius 0 point", video::ELT_POINT, 0, {1, 1, 1, 1}, true, "", false, false},
        {"radius 0 directional", video::ELT_DIRECTIONAL, 0, {1, 1, 1, 1}, true, "", true, true},
        {"black", video::ELT_POINT, 30, {0, 0, 0, 1}, true, "", false, false},
        {"hidden", video::ELT_POINT, 30, {1, 1, 1, 1}, false, "", false, false},
        {"including", video::ELT_POINT, 30, {1, 1, 1, 1}, true, "@1", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the light of the previous row, so the frame count below can only be 0 or 1.
        root()->removeAll();
        light* lamp = makeLight();
        lamp->setLightType(c.type);
        lamp->setRadius(c.radius);
        lamp->setDiffuseColor(c.diffuse);
        lamp->setVisible(c.visible);
        lamp->setIncludeExpression(c.include);
        // A radius of 0 has no reciprocal, so the attenuation's Y is expected to be 0 rather than
        // infinite.
        if (c.radius == 0)
            EXPECT_EQ(lamp->getAttenuation().Y, 0.0f);
        EXPECT_EQ(lamp->isLightOn(), c.on);
        // This draw has to come before the next check: registration happens during it, and
        // isRegisteredAsSceneLight reports the outcome.
        EXPECT_EQ(frameLightsAfterRegistering(), c.registered ? 1u : 0u);
        EXPECT_EQ(lamp->isRegisteredAsSceneLight(), c.registered);
    }

    // Inside a sub-level a light so marked lights only the sub-level's own objects.
    root()->removeAll();
    auto* sub = new SubLevelObject(root(), smgr(), 60);
    sub->drop();
    light* inner = makeLight(sub);
    inner->setVisible(true);
    EXPECT_EQ(frameLightsAfterRegistering(), 1u);
    // Nothing but this flag changes between the two draws, so the drop from one frame light to
    // none is due to it. The light does not have to be recreated for the flag to count.
    inner->getAttribute("VisibleInSublevelOnly").set(true);
    EXPECT_TRUE(inner->getVisibleInSublevelOnly());
    EXPECT_EQ(frameLightsAfterRegistering(), 0u);
}

TEST_F(LightObjectTest, RangeBoxesAndDirectionFollowTheTypeAndTheCone)
{
    // Boxes are in the light's local space and reach 1.5 times the radius: 10 gives 15. A spot
    // narrower than 180 degrees covers just the half in front of it, so its Z starts at 0; from
    // 180 on it needs the full cube. A directional light has an empty box.
    const struct
    {
        s32 type;
        f32 outerCone;
        core::aabbox3df range;
    } cases[] = {
        {video::ELT_POINT, 45, {-15, -15, -15, 15, 15, 15}},
        {video::ELT_SPOT, 179, {-15, -15, 0, 15, 15, 15}},
        {video::ELT_SPOT, 180, {-15, -15, -15, 15, 15, 15}},
        {video::ELT_DIRECTIONAL, 45, {0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        // Packs both inputs into one number for the failure message: a spot, type 1, with a cone
        // of 179 shows as 1179.
        SCOPED_TRACE(c.type * 1000 + c.outerCone);
        light* lamp = makeLight();
        lamp->setPosition({10, 0, 0});
        lamp->setRotation({0, 90, 0});
        // Brings the world transform up to date with the position and rotation just set, as no
        // animation pass runs in this test.
        lamp->updateAbsolutePosition();
        lamp->setLightType(c.type);
        lamp->setOuterCone(c.outerCone);
        lamp->setRadius(10);
        EXPECT_EQ(lamp->getRangeBox().MinEdge, c.range.MinEdge);
        EXPECT_EQ(lamp->getRangeBox().MaxEdge, c.range.MaxEdge);
        // The world box the light manager tests reaches 1.5 radii around the light.
        EXPECT_EQ(lamp->influenceBox().MinEdge, core::vector3df(-5, -15, -15));
        // Position 10 plus and minus 15 gives -5 to 25 on X. The same box is expected in every
        // row, even for the directional light, whose local range box is empty.
        EXPECT_EQ(lamp->influenceBox().MaxEdge, core::vector3df(25, 15, 15));
        // An empty box would be a poor basis for a frustum test, so culling is off for directional
        // lights and has to come back on for the other types.
        EXPECT_EQ(lamp->getAutomaticCulling(),
                  c.type == video::ELT_DIRECTIONAL ? scene::EAC_OFF : scene::EAC_FRUSTUM_BOX);
        if (c.type != video::ELT_POINT) {
            // A light shines along its local Z axis, and 90 degrees about Y turns that axis onto
            // world X. Point lights are left out, since direction has no meaning for them.
            EXPECT_NEAR(lamp->getLightData().Direction.X, 1.0f, 1e-5f);
            EXPECT_NEAR(lamp->getLightData().Direction.Z, 0.0f, 1e-5f);
        }
    }
}

TEST_F(LightObjectTest, CullingFadesTheEffectiveRadiusOverOneSecondBothWays)
{
    // The light sits at the origin, so the camera starts 100 units away, twice the cull distance
    // of 50.
    scene::ICameraSceneNode* camera = smgr()->addCameraSceneNode(nullptr, {100, 0, 0});
    camera->updateAbsolutePosition();
    light* lamp = makeLight();
    lamp->setRadius(20);
    lamp->setCullDistance(50);
    light* sun = makeLight(nullptr, 51);
    sun->setLightType(video::ELT_DIRECTIONAL);
    sun->setCullDistance(50);
    sun->setRadius(20);
    // Names an object id that this scene does not contain, so the expression cannot hold.
    sun->setStartExpression("@999");
    // Outside a run nothing fades.
    m_runtime = false;
    tick(lamp, 0.5f);
    EXPECT_EQ(lamp->getEffectiveRadius(), 20.0f);
    m_runtime = true;

    tick(lamp, 0.5f);
    tick(sun, 0.5f);
    EXPECT_TRUE(lamp->isFaded());
    // Half a second takes the fade from 1 to 0.5, and the curve maps that to 0.5, so the radius is
    // 10.
    EXPECT_NEAR(lamp->getEffectiveRadius(), 20.0f * smoothstep(0.5f), 1e-4f);
    // This step is longer than the 0.5 still left. The fade has to stop at 0 instead of going
    // negative, where the curve would rise again.
    tick(lamp, 0.75f);
    EXPECT_EQ(lamp->getEffectiveRadius(), 0.0f);
    EXPECT_FALSE(lamp->isLightOn()) << "a faded light is off";
    EXPECT_EQ(lamp->getRadius(), 20.0f) << "the attribute keeps its value";

    // At 30 units the camera is back inside the cull distance of 50.
    camera->setPosition({30, 0, 0});
    camera->updateAbsolutePosition();
    tick(lamp, 0.25f);
    // isFaded tells which way the fade is heading, not whether it has ended: it is already false
    // here while the radius is still only 20 * 0.15625 = 3.125.
    EXPECT_FALSE(lamp->isFaded());
    EXPECT_NEAR(lamp->getEffectiveRadius(), 20.0f * smoothstep(0.25f), 1e-4f);
    // Overshoots again, 0.25 + 1.0, and the fade must stop at 1 so that the radius returns to
    // exactly 20.
    tick(lamp, 1.0f);
    EXPECT_EQ(lamp->getEffectiveRadius(), 20.0f);

    // A directional light ignores the cull distance and the start expression.
    tick(sun, 1.0f);
    // Had the missing object 999 counted, the full second just ticked would have brought the
    // radius down to 0.
    EXPECT_FALSE(sun->isFaded());
    EXPECT_EQ(sun->getEffectiveRadius(), 20.0f);

    // A start expression that does not hold fades the light; the back-lighting switch rides on
    // the diffuse alpha.
    lamp->setStartExpression("@999");
    lamp->getAttribute("AllowBackLighting").set(false);
    tick(lamp, 1.0f);
    EXPECT_TRUE(lamp->isFaded());
    EXPECT_EQ(lamp->getEffectiveRadius(), 0.0f);
    // Only the alpha carries the switch; it is read after a tick that ran with AllowBackLighting
    // off.
    EXPECT_EQ(lamp->getDiffuseColor().a, 0.0f);
}

TEST_F(LightObjectTest, AnIncludingLightLightsOnlyTheNamedObjectsAndThoseBelowEvenWhileHidden)
{
    PhysicsObject* box = crate(5);
    box->setPosition({0, 0, 0});
    // The lid is a child of the crate, so naming the crate alone has to reach it as well.
    PhysicsObject* lid = crate(6, box);
    SceneObject* label = addObject(box, 8); // not a physics object: left out
    PhysicsObject* other = crate(7);
    light* lamp = makeLight();
    lamp->setIncludeExpression(test::referenceText(box).c_str());
    lamp->setVisible(false);
    registerAll();

    // Registration is called directly, without a draw, so the lists can be examined before
    // anything empties them.
    lamp->OnRegisterSceneNode();
    EXPECT_FALSE(lamp->isRegisteredAsSceneLight());
    ASSERT_EQ(box->getIncludedLights().size(), 1u);
    EXPECT_EQ(box->getIncludedLights()[0], lamp);
    ASSERT_EQ(lid->getIncludedLights().size(), 1u);
    EXPECT_TRUE(other->getIncludedLights().empty());
    (void)label;
    // A second registration in the same frame adds nothing twice.
    lamp->OnRegisterSceneNode();
    EXPECT_EQ(box->getIncludedLights().size(), 1u);

    // The light manager gives the light to the named object's nodes, to no other.
    core::array<scene::ISceneNode*> noFrameLights;
    // With an empty list of frame lights, whatever the manager selects for a node must come from
    // that node's own included lights.
    effects->OnPreRender(noFrameLights);
    effects->OnNodePreRender(box);
    ASSERT_EQ(effects->getSelectedCount(), 1u);
    EXPECT_EQ(effects->getLight(0), lamp);
    // Each node's pre-render call is closed by its post-render call before the next node starts,
    // as the scene manager does it, so the selection for the crate does not carry over to the
    // other object.
    effects->OnNodePostRender(box);
    effects->OnNodePreRender(other);
    EXPECT_EQ(effects->getSelectedCount(), 0u);

    // The manager empties the lists after the frame; the next registration rebuilds them.
    effects->clearLights();
    box->clearLightLists();
    lid->clearLightLists();
    EXPECT_TRUE(box->getIncludedLights().empty());
    lamp->OnRegisterSceneNode();
    // Checking the child shows that the walk below the named object is repeated, not just the
    // entry for the object itself.
    EXPECT_EQ(lid->getIncludedLights().size(), 1u);
}

TEST_F(LightObjectTest, ASteadyFrameOfLightsAllocatesNothing)
{
    // Lights naming a crate with two physics objects below it, one by id, one by tag.
    PhysicsObject* box = crate(5);
    PhysicsObject* lid = crate(6, box);
    PhysicsObject* handle = crate(7, box);
    // The tagged crate is both below the included box and hit by the exclusion, so it is entered
    // in both kinds of list each frame.
    handle->setTags("dark");
    light* including = makeLight(nullptr, 50);
    including->setIncludeExpression(test::referenceText(box).c_str());
    light* excluding = makeLight(nullptr, 51);
    excluding->setExcludeExpression("#dark");
    light* fading = makeLight(nullptr, 52);
    // The camera is 100 units away, far beyond 5, so this light starts to fade with the first
    // frame.
    fading->setCullDistance(5);
    smgr()->addCameraSceneNode(nullptr, {100, 0, 0})->updateAbsolutePosition();
    registerAll();
    // One whole frame: animate, draw, then empty the object lists. Without the last step the
    // following registration would find its lights already listed and the rebuild would not be
    // exercised.
    const auto frame = [&] {
        setFrameDelta(0.016f);
        root()->OnAnimate(runState().getTimeMs());
        smgr()->drawAll();
        // As the light manager does after a main draw (this draw runs outside one).
        for (PhysicsObject* object : {box, lid, handle})
            effects->queries().clearObjectLights(object);
    };
    // Warm-up frames: containers may grow to their working size here, before counting starts.
    for (int i = 0; i < 3; ++i)
        frame();
    SKIP_WITHOUT_ALLOCATION_COUNTING();
    const std::size_t before = countedAllocations();
    for (int i = 0; i < 10; ++i)
        frame();
    // The 13 frames so far amount to about 0.2 s of frame time, short of the one second a fade
    // takes, so the fade is still moving while allocations are counted.
    EXPECT_EQ(countedAllocations() - before, 0u);
    EXPECT_LT(fading->getEffectiveRadius(), 30.0f) << "the fade ran";
    // The frame lambda ends by clearing, so the list is empty at this point. The bare draw that
    // follows fills the lists and leaves them filled for the last two checks.
    EXPECT_EQ(handle->getExcludedLights().size(), 0u);
    smgr()->drawAll();
    EXPECT_EQ(lid->getIncludedLights().size(), 1u) << "the lists were rebuilt each frame";
    EXPECT_EQ(handle->getExcludedLights().size(), 1u);
}

TEST_F(LightObjectTest, AnExcludingLightNamesHiddenTaggedObjectsAndAnswersTheExclusionTest)
{
    PhysicsObject* box = crate(5);
    box->setTags("dark");
    // Hidden objects must still be found by their tag, so the list entry below does not depend on
    // visibility.
    box->setVisible(false);
    PhysicsObject* lit = crate(7);
    light* lamp = makeLight();
    lamp->setExcludeExpression("#dark");
    registerAll();
    lamp->OnRegisterSceneNode();
    EXPECT_TRUE(lamp->isRegisteredAsSceneLight()) << "an exclusion keeps it a scene light";
    ASSERT_EQ(box->getExcludedLights().size(), 1u);
    EXPECT_EQ(box->getExcludedLights()[0], lamp);
    EXPECT_TRUE(lit->getExcludedLights().empty());
    // excludesObject answers the same question from the light's side, so the two must agree with
    // the lists checked above.
    EXPECT_TRUE(lamp->excludesObject(box));
    EXPECT_FALSE(lamp->excludesObject(lit));

    // A plain reference answers for its one target.
    light* single = makeLight(nullptr, 52);
    single->setExcludeExpression(test::referenceText(lit).c_str());
    single->OnRegisterSceneNode();
    EXPECT_TRUE(single->excludesObject(lit));
    EXPECT_FALSE(single->excludesObject(box));
    // A light without an exclude expression excludes nothing, even if it was never registered.
    EXPECT_FALSE(makeLight(nullptr, 53)->excludesObject(box));
}

TEST_F(LightObjectTest, SavingLeavesOutTheShaderColoursAndEmptyLists)
{
    light* lamp = makeLight();
    // Both colours are moved away from their defaults of 0 and 1. If either were saved, the light
    // read back below would show 0.5 or 0.2.
    lamp->setAmbientColor({0.5f, 0.5f, 0.5f, 1});
    lamp->setSpecularColor({0.2f, 0.2f, 0.2f, 1});
    lamp->setStartExpression("@3");
    test::AttributeSetPtr out(createAttributeSet());
    lamp->serializeAttributes(out.get());
    EXPECT_FALSE(out->existsAttribute("AmbientColor"));
    EXPECT_FALSE(out->existsAttribute("SpecularColor"));
    EXPECT_FALSE(out->existsAttribute("IncludeExpression"));
    EXPECT_FALSE(out->existsAttribute("ExcludeExpression"));
    EXPECT_TRUE(out->existsAttribute("StartExpression"));
    EXPECT_TRUE(out->existsAttribute("Radius"));

    light* back = makeLight(nullptr, 51);
    back->deserializeAttributes(out.get());
    // The set holds neither colour, so the new light keeps its own defaults while the start
    // expression does come across.
    EXPECT_EQ(back->getAmbientColor().r, 0.0f);
    EXPECT_EQ(back->getSpecularColor().r, 1.0f);
    EXPECT_STREQ(back->getStartExpression(), "@3");

    io::SAttributeReadWriteOptions editor;
    editor.Flags = io::EARWF_FOR_EDITOR;
    test::AttributeSetPtr forEditor(createAttributeSet());
    lamp->serializeAttributes(forEditor.get(), &editor);
    // With the editor flag the empty include list is written too, whereas the ambient colour stays
    // out in both modes.
    EXPECT_TRUE(forEditor->existsAttribute("IncludeExpression"));
    EXPECT_FALSE(forEditor->existsAttribute("AmbientColor"));
}

TEST_F(LightObjectTest, AClonePicksUpExpressionsCullingFlagsAndTheFade)
{
    light* lamp = makeLight();
    lamp->setRadius(12);
    lamp->setStartExpression("@3");
    lamp->setIncludeExpression("@4");
    lamp->setExcludeExpression("#dark");
    lamp->setCullDistance(40);
    lamp->setLightType(video::ELT_SPOT);
    lamp->setOuterCone(70);
    for (const char* flag : {"HighPriority", "NightOnly", "VisibleInSublevelOnly"})
        lamp->getAttribute(flag).set(true);
    lamp->getAttribute("AllowInMultipass").set(false);
    // Faded out by its start expression (object 3 is missing).
    tick(lamp, 1.0f);
    // The precondition for the fade check on the copy: the source has to be fully faded before it
    // is cloned.
    ASSERT_EQ(lamp->getEffectiveRadius(), 0.0f);

    // Called without a parent, clone puts the copy under the source's parent. The tree owns it, so
    // nothing is dropped here.
    auto* copy = dynamic_cast<light*>(lamp->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->getStartExpression(), "@3");
    EXPECT_STREQ(copy->getIncludeExpression(), "@4");
    EXPECT_STREQ(copy->getExcludeExpression(), "#dark");
    EXPECT_EQ(copy->getCullDistance(), 40.0f);
    EXPECT_EQ(copy->getRadius(), 12.0f);
    EXPECT_EQ(copy->getLightType(), video::ELT_SPOT);
    // Half of the cone of 70 is 35, which shows that the derived cosine is right in the copy and
    // not just the attribute.
    EXPECT_NEAR(copy->getCosOuterCone(), std::cos(35.0f * core::DEGTORAD), 1e-6f);
    EXPECT_TRUE(copy->isHighPriority());
    EXPECT_TRUE(copy->getNightOnly());
    EXPECT_TRUE(copy->getVisibleInSublevelOnly());
    EXPECT_FALSE(copy->getAllowInMultipass());
    EXPECT_EQ(copy->getParent(), root());
    // The copy stands where the source's fade stood, so it comes back as its rules clear.
    EXPECT_EQ(copy->getEffectiveRadius(), 0.0f);
    // Removes the rule that kept the light dark. One full second then takes the radius from 0 back
    // to 12.
    copy->setStartExpression("");
    tick(copy, 1.0f);
    EXPECT_EQ(copy->getEffectiveRadius(), 12.0f);
}

TEST_F(LightObjectTest, BadNumbersKeepTheOldValueAndAreLogged)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    light* lamp = makeLight();
    lamp->setName("Lamp");
    // Distances refuse negative and non-finite values, angles and falloff are tried with
    // non-finite ones. Each kept value is the default, and one lamp goes through all rows, so no
    // row may leave a trace for a later one.
    const struct
    {
        const char* attribute;
        float value;
        float kept;
    } cases[] = {
        {"Radius", -1.0f, 30.0f},  {"Radius", nan, 30.0f},   {"CullDistance", -5.0f, 0.0f}, {"CullDistance", inf, 0.0f},
        {"OuterCone", nan, 45.0f}, {"InnerCone", inf, 0.0f}, {"Falloff", nan, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.attribute) + " " + std::to_string(c.value));
        test::AttributeSetPtr in(createAttributeSet());
        in->addFloat(c.attribute, c.value);
        const std::size_t before = log().size();
        lamp->deserializeAttributes(in.get());
        EXPECT_EQ(lamp->getAttribute(c.attribute).get<f32>(), c.kept);
        const std::vector<std::string> lines = log();
        // Exactly one new log line per refused value, and it has to name both the attribute and
        // the node so that the faulty entry can be found in a level.
        ASSERT_EQ(lines.size(), before + 1);
        EXPECT_NE(lines.back().find(c.attribute), std::string::npos) << lines.back();
        EXPECT_NE(lines.back().find("Lamp"), std::string::npos) << lines.back();
    }
    // The refused radii must not have leaked into the values derived from the radius either.
    EXPECT_EQ(lamp->getEffectiveRadius(), 30.0f);
    EXPECT_NEAR(lamp->getAttenuation().Y, 1.0f / 30.0f, 1e-7f);
    // One bad channel is enough to refuse the change: red stays at 1 instead of becoming NaN.
    lamp->setDiffuseColor({nan, 1, 1, 1});
    EXPECT_EQ(lamp->getDiffuseColor().r, 1.0f);
    // The light types run from 0 to 2, so 7 is out of range and the type stays as it was.
    lamp->setLightType(7);
    EXPECT_EQ(lamp->getLightType(), video::ELT_POINT);
}

// The world clock of the level's LevelInfo decides for NightOnly lights.
class LightNightTest : public test::LevelFixture
{
protected:
    void SetUp() override
    {
        LevelFixture::SetUp();
        registerLightType();
    }
};

TEST_F(LightNightTest, ANightOnlyLightIsFadedByDayAndNeverWithoutALevelInfo)
{
    test::FrameClock clock;
    auto* lamp = new light(smgr()->getRootSceneNode(), smgr(), 50);
    lamp->drop();
    lamp->getAttribute("NightOnly").set(true);
    // A delta of a full second would complete a fade in one call, so an unfaded light here is not
    // just one that had too little time.
    clock.setFrameDelta(1.0f);
    lamp->OnAnimate(0);
    EXPECT_FALSE(lamp->isFaded()) << "no LevelInfo: never faded";

    makeLevels(false);
    auto* info = new LevelInfo(smgr()->getRootSceneNode(), smgr());
    info->drop();
    test::AttributeSetPtr clockSet(createAttributeSet());
    info->deserializeAttributes(clockSet.get());
    // Guards the rows below: unless this info is the current one, the light would go on as if
    // there were no clock at all.
    ASSERT_EQ(LevelInfo::getCurrent(), info);
    // Minutes since midnight, with both ends belonging to the day: 300 is 5:00 and 1080 is 18:00,
    // and both fade the light, while 299 and 1081 already count as night.
    const struct
    {
        s32 minute;
        bool faded;
    } cases[] = {{1080, true}, {720, true}, {1081, false}, {299, false}, {300, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.minute);
        info->setGameTimeMinutes(c.minute);
        ASSERT_EQ(info->getGameTimeMinutes(), c.minute);
        // The time argument stays 0 throughout; the answer has to follow the game clock on the
        // very next call, in either direction.
        lamp->OnAnimate(0);
        EXPECT_EQ(lamp->isFaded(), c.faded);
    }
}

} // namespace
