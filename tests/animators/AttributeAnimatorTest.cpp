/*
 * Tests animators that carry an attribute of a node or its materials from a start to an end value,
 * driven by frame time or by another object's variable, along with the helpers that add, replace,
 * stop and switch animators by attribute or id. Most tests attach an animator, step the node
 * through run and compare the state it ends in. Others write the settings to an attribute set and
 * read them back, which checks the stored keys and also restarts the time. The texture transform
 * services are shared beyond one test, so the fixture clears them at the end.
 */
#include "animators/AttributeAnimator.h"
#include "animators/AnimatorServices.h"
#include "animators/AnimatorTypes.h"
#include "animators/AnimatorUtils.h"
#include "animators/Easing.h"
#include "animators/MaterialAttributes.h"
#include "animators/TimedAnimator.h"
#include "core/attributes/AttributeSet.h"
#include "scene/VariableObject.h"

#include "AnimatorTestLevel.h"

#include <IMeshSceneNode.h>
#include <ISceneManager.h>
#include <SMesh.h>
#include <SMeshBuffer.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace irr;

namespace {

using SetPtr = test::AttributeSetPtr;

// The attach below hides the base template of the same name, so animators made through it start
// from a node and an attribute name.
class AttributeAnimatorTest : public test::AnimatorTestLevel
{
protected:
    void TearDown() override
    {
        // One test fills these services with lambdas over its local variables; left in place, a
        // later call would reach variables that are gone.
        animatorServices().getTextureTransform = nullptr;
        animatorServices().setTextureTransform = nullptr;
        AnimatorTestLevel::TearDown();
    }
    AttributeAnimator* attach(scene::ISceneNode* node, const c8* attribute, s32 category = 0)
    {
        auto* a = new AttributeAnimator(node);
        a->setAttributeCategory(category);
        a->setAttributeName(attribute);
        node->addAnimator(a);
        // The node holds its own reference, so the returned pointer is good for as long as the
        // animator stays on the node.
        a->drop();
        return a;
    }
    // A mesh node with three materials of different diffuse colours.
    scene::IMeshSceneNode* threeMaterials()
    {
        scene::SMesh* mesh = new scene::SMesh();
        for (u32 i = 0; i < 3; ++i) {
            auto* buffer = new scene::SMeshBuffer();
            // The reds are 10, 20 and 30, so a test can tell which material was written and which
            // kept its colour.
            buffer->Material.DiffuseColor = video::SColor(255, 10 * (i + 1), 0, 0);
            mesh->addMeshBuffer(buffer);
            buffer->drop();
        }
        scene::IMeshSceneNode* node = smgr()->addMeshSceneNode(mesh);
        // The node keeps the mesh, and the mesh its buffers, so the creator's references can go.
        mesh->drop();
        return node;
    }
};

TEST_F(AttributeAnimatorTest, AFloatRunsFromStartToEndAndFinishes)
{
    SceneObject* node = addObject(nullptr, 1);
    AttributeAnimator* a = attach(node, "Position");
    a->endValue().vector3.set(10.f, 0.f, 0.f);
    a->setTimeToComplete(2.f);
    // Ten frames of 0.1 make 1 of 2 seconds: progress 0.5, and X is half of 10.
    run(node, 10, 0.1f);
    EXPECT_NEAR(node->getPosition().X, 5.f, 1e-3f);
    // The clock passed to OnAnimate starts over here, yet X goes on from 5 to 10: progress adds up
    // the frame lengths and does not read the clock.
    run(node, 10, 0.1f);
    EXPECT_NEAR(node->getPosition().X, 10.f, 1e-4f);
    EXPECT_TRUE(a->hasFinished());
}

TEST_F(AttributeAnimatorTest, TimeEdgeCases)
{
    struct Case
    {
        const char* name;
        // The time to complete is in seconds, while the spawn time is a share of the whole run:
        // 0.5 is half way.
        f32 timeToComplete, spawn;
        bool loop, reversed;
        int frames;
        f32 frame;
        // Progress from 0 to 1, not seconds. In the loop case 12 frames of 0.1 are 1.2 of 2
        // seconds, so 0.5 + 0.6 = 1.1 wraps to 0.1. In the long frame 100 of 10 seconds would be
        // 10, and the step is cut to 0.45. Reversed, 0.5 - 2 stops at 0.
        f32 expectedTime;
        bool finished;
    };
    const Case cases[] = {
        {"time 0: the end at once", 0.f, 0.f, false, false, 1, 0.01f, 1.f, true},
        {"a long frame moves at most 0.45", 10.f, 0.f, false, false, 1, 100.f, 0.45f, false},
        {"loop from half way wraps after a second", 2.f, 0.5f, true, false, 12, 0.1f, 0.1f, false},
        {"reversed rests at 0 and never finishes", 1.f, 0.5f, false, true, 20, 0.1f, 0.f, false},
    };
    for (const Case& c : cases) {
        SceneObject* node = addObject(nullptr, 1);
        AttributeAnimator* a = attach(node, "Position");
        a->setTimeToComplete(c.timeToComplete);
        a->setSpawnTime(c.spawn);
        a->setLoop(c.loop);
        a->setReversed(c.reversed);
        SetPtr set(createAttributeSet());
        a->serializeAttributes(set.get());
        a->deserializeAttributes(set.get()); // time restarts at the spawn time
        run(node, c.frames, c.frame);
        EXPECT_NEAR(a->getTime(), c.expectedTime, 1e-4f) << c.name;
        EXPECT_EQ(a->hasFinished(), c.finished) << c.name;
        node->remove();
    }
}

// The variable's place in its range replaces elapsed time as the progress, so a single frame is
// enough for each check.
TEST_F(AttributeAnimatorTest, AVariableRangeDrivesTheProgress)
{
    SceneObject* node = addObject(nullptr, 1);
    auto* level = new VariableObject(root(), smgr(), 50);
    level->drop();
    registerAll();
    AttributeAnimator* a = attach(node, "Position");
    a->endValue().vector3.set(0.f, 8.f, 0.f);
    a->setVariableRange("50", 10.f, 20.f);
    // (15 - 10) / (20 - 10) = 0.5, and half of the end value 8 is 4.
    level->setValue(15.f);
    run(node, 1, 0.1f);
    EXPECT_NEAR(node->getPosition().Y, 4.f, 1e-4f);
    // 25 lies above the range. It is not clamped to the end, which would give 8; the frame writes
    // nothing.
    level->setValue(25.f);
    run(node, 1, 0.1f);
    EXPECT_NEAR(node->getPosition().Y, 4.f, 1e-4f) << "outside the range the attribute keeps its value";
}

TEST_F(AttributeAnimatorTest, MaterialIndexesChooseTheMaterialsAndNeverWritePastThem)
{
    struct Case
    {
        s32 index;
        u32 expectedRed[3];
    };
    // -1 stands for all materials, and 2 is the last valid index of three. 3 is one past the end:
    // the frame must leave the three colours at 10, 20 and 30.
    const Case cases[] = {{-1, {200, 200, 200}}, {2, {10, 20, 200}}, {3, {10, 20, 30}}};
    for (const Case& c : cases) {
        scene::IMeshSceneNode* node = threeMaterials();
        auto* a = new AttributeAnimator(node);
        a->setAttributeCategory(AttributeAnimator::CATEGORY_MATERIAL);
        a->setMaterialIndex(c.index);
        a->setAttributeName("Diffuse");
        // The kind is known as soon as the attribute is named, before the animator is on the node
        // or a frame has run.
        EXPECT_EQ(a->getValueKind(), PVK_COLOR);
        a->endValue().packedColour = video::SColor(255, 200, 0, 0);
        // With no time to complete, the first frame already writes the end value.
        a->setTimeToComplete(0.f);
        node->addAnimator(a);
        a->drop();
        run(node, 1, 0.1f);
        for (u32 i = 0; i < 3; ++i)
            EXPECT_EQ(node->getMaterial(i).DiffuseColor.getRed(), c.expectedRed[i]) << c.index << " " << i;
        node->remove();
    }
}

TEST_F(AttributeAnimatorTest, TextureTransformFieldsShareOneRecord)
{
    scene::IMeshSceneNode* node = threeMaterials();
    AttributeValue v;
    v.vector2.set(0.25f, 0.5f);
    writeMaterialAttribute(node, "Translation", 1, v, nullptr);
    v.vector2.set(2.f, 3.f);
    writeMaterialAttribute(node, "Scale", 1, v, nullptr);
    // Neither service is set yet, so both fields must survive between the calls without a mesh
    // record to hold them.
    const TextureTransform t = getMaterialTextureTransform(node, 1);
    EXPECT_TRUE(t.translation.equals(core::vector2df(0.25f, 0.5f)));
    EXPECT_TRUE(t.scale.equals(core::vector2df(2.f, 3.f)));
    AttributeValue read;
    readMaterialAttribute(node, "Translation", 1, read);
    EXPECT_TRUE(read.vector2.equals(core::vector2df(0.25f, 0.5f))) << "scale did not overwrite the translation";

    // With the mesh's records, they hold the transform.
    TextureTransform record;
    int writes = 0;
    animatorServices().getTextureTransform = [&](scene::ISceneNode*, u32, TextureTransform& out) {
        out = record;
        return true;
    };
    // The service takes the whole transform and not one field, so a write of the rotation has to
    // carry the translation and scale along, or storing it would reset them.
    animatorServices().setTextureTransform = [&](scene::ISceneNode*, u32, const TextureTransform& in) {
        record = in;
        ++writes;
        return true;
    };
    v.number = 0.5f;
    writeMaterialAttribute(node, "Rotation", 0, v, nullptr);
    // One field write must reach the record as one call.
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(record.rotation, 0.5f);
}

TEST_F(AttributeAnimatorTest, FilesKeepTheSwappedEasingKeysAndReadTheLegacyOnes)
{
    SceneObject* node = addObject(nullptr, 1);
    AttributeAnimator* a = attach(node, "Scale");
    a->setEasing(EASE_QUAD, EASE_OUT);
    a->endValue().vector3.set(2.f, 2.f, 2.f);
    SetPtr set(createAttributeSet());
    a->serializeAttributes(set.get());
    EXPECT_STREQ(set->getAttributeAsEnumeration("EaseCurve"), "Quad") << "EaseCurve holds the shape";
    EXPECT_STREQ(set->getAttributeAsEnumeration("EaseType"), "Ease Out") << "EaseType holds the end";
    EXPECT_STREQ(set->getAttributeAsEnumeration("AttributeType"), "vector3d");

    // The clone's reference belongs to the caller, hence the drop once its settings are compared.
    auto* copy = static_cast<AttributeAnimator*>(a->createClone(node, smgr()));
    SetPtr again(createAttributeSet());
    copy->serializeAttributes(again.get());
    // The loop reads both sets by the same index, so it must not start if the counts differ.
    ASSERT_EQ(set->getAttributeCount(), again->getAttributeCount());
    for (u32 i = 0; i < set->getAttributeCount(); ++i)
        EXPECT_EQ(set->getAttributeAsString(static_cast<s32>(i)), again->getAttributeAsString(static_cast<s32>(i)))
            << set->getAttributeName(static_cast<s32>(i));
    copy->drop();

    // Old keys and what they turn into: EaseInOut true gives the shape Cubic with Ease In/Out, and
    // TimeForWay counts milliseconds, so 2500 becomes 2.5 seconds.
    SetPtr legacy(createAttributeSet());
    legacy->addString("AttributeName", "Scale");
    legacy->addBool("EaseInOut", true);
    legacy->addInt("TimeForWay", 2500);
    legacy->addBool("Enabled", true);
    // This animator lives on the stack, so it must not be added to the node: a reference count
    // that falls to zero would delete it.
    AttributeAnimator b(node);
    b.deserializeAttributes(legacy.get());
    SetPtr out(createAttributeSet());
    b.serializeAttributes(out.get());
    EXPECT_STREQ(out->getAttributeAsEnumeration("EaseCurve"), "Cubic");
    EXPECT_STREQ(out->getAttributeAsEnumeration("EaseType"), "Ease In/Out");
    EXPECT_FLOAT_EQ(out->getAttributeAsFloat("TimeToComplete"), 2.5f);
}

TEST_F(AttributeAnimatorTest, RenamingForTheEditorCapturesTheNewAttribute)
{
    SceneObject* node = addObject(nullptr, 1);
    // 3 differs from the default scale of 1, so the values checked below can come from nowhere but
    // the node.
    node->setScale(core::vector3df(3.f));
    AttributeAnimator* a = attach(node, "Position");
    SetPtr set(createAttributeSet());
    set->addString("AttributeName", "Scale");
    set->addBool("Enabled", true);
    io::SAttributeReadWriteOptions editor;
    editor.Flags = io::EARWF_FOR_EDITOR;
    a->deserializeAttributes(set.get(), &editor);
    // Start and end both take the node's current value, so the renamed animator has no distance to
    // cover until one of them is edited.
    EXPECT_EQ(a->startValue().vector3, core::vector3df(3.f));
    EXPECT_EQ(a->endValue().vector3, core::vector3df(3.f));
}

// ---- tweens and the animator utilities ---------------------------------------------------------

TEST_F(AttributeAnimatorTest, TweensReplaceEachOtherPerAttribute)
{
    SceneObject* node = addObject(nullptr, 1);
    AttributeAnimator* first = animateAttributeVector(node, 1.f, "Position", core::vector3df(1.f));
    animateAttributeVector(node, 1.f, "Scale", core::vector3df(2.f));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(node->getAnimators().size(), 2u);
    animateAttributeVector(node, 1.f, "Position", core::vector3df(5.f));
    EXPECT_EQ(node->getAnimators().size(), 2u) << "the second Position tween replaced the first";

    // Without a duration there is nothing to animate: the value is written, no animator is added
    // and the result is null, which callers must expect.
    EXPECT_EQ(animateAttributeVector(node, 0.f, "Rotation", core::vector3df(0.f, 30.f, 0.f)), nullptr);
    EXPECT_EQ(node->getRotation(), core::vector3df(0.f, 30.f, 0.f)) << "duration 0 sets it at once";
    EXPECT_EQ(node->getAnimators().size(), 2u);

    // 12 frames are 1.2 seconds, longer than the tweens' 1 second, so both have finished and left
    // the node.
    run(node, 12, 0.1f);
    EXPECT_TRUE(node->getPosition().equals(core::vector3df(5.f)));
    EXPECT_EQ(node->getAnimators().size(), 0u) << "finished tweens take themselves off";

    // The level's own attribute animators stay when the script's go.
    AttributeAnimator* own = attach(node, "Position");
    animateAttributeVector(node, 1.f, "Scale", core::vector3df(1.f));
    // With a null name the Scale tween goes without being named, and own, which attach made, must
    // stay.
    removeAttributeAnimators(node, nullptr, true);
    // Stops the test on a wrong count, since begin() is dereferenced next and an empty list has no
    // first element.
    ASSERT_EQ(node->getAnimators().size(), 1u);
    EXPECT_EQ(*node->getAnimators().begin(), own);

    // A reset to the loaded state takes every script tween off, whatever its attribute.
    registerStandardAnimatorTypes();
    animateAttributeVector(node, 1.f, "Scale", core::vector3df(2.f));
    animateAttributeVector(node, 1.f, "Rotation", core::vector3df(0.f, 90.f, 0.f));
    node->resetToLoadedState();
    ASSERT_EQ(node->getAnimators().size(), 1u);
    EXPECT_EQ(*node->getAnimators().begin(), own);
}

TEST_F(AttributeAnimatorTest, StoppingAMatchingAnimatorStopsThatOne)
{
    SceneObject* node = addObject(nullptr, 1);
    int firstDone = 0, secondDone = 0;
    struct Counter
    {
        int* count;
        void done() { ++*count; }
    } a{&firstDone}, b{&secondDone};
    // No frame runs in this test, so a count can rise through a stop but not through time passing.
    addTimedAnimatorWithCallbacks(node, 5.f, Callback<>(&a, &Counter::done), Callback<f32>());
    TimedAnimator* second = addTimedAnimatorWithCallbacks(node, 5.f, Callback<>(&b, &Counter::done), Callback<f32>());
    stopMatchingAnimator(node, second);
    EXPECT_EQ(firstDone, 0) << "timed animators share the id -1; the first must not stop";
    EXPECT_EQ(secondDone, 1);

    // Ids: absent ids change nothing; add-or-enable re-enables the present one.
    stopAnimatorById(node, 77);
    EXPECT_EQ(firstDone, 0);
    TimedAnimator* keyed = addTimedAnimator(node, 1.f, 9);
    keyed->setEnabled(false);
    auto* duplicate = new TimedAnimator(node, 1.f, 9);
    // Id 9 is already on the node, so the timer there is switched on again and returned in place
    // of the new one.
    EXPECT_EQ(addOrEnableAnimator(node, duplicate), keyed);
    EXPECT_TRUE(keyed->isEnabled());
    addTimedAnimator(node, 1.f, -1);
    EXPECT_TRUE(keyed->isEnabled()) << "id -1 cancels nothing";
    addTimedAnimator(node, 1.f, 9);
    // The cancelled timer is still read here, so cancelling must switch it off and leave its
    // removal to a later step.
    EXPECT_FALSE(keyed->isEnabled()) << "a new timer of the same id cancels the running one";
}

TEST_F(AttributeAnimatorTest, TransformAnimatorsAndSwitchesById)
{
    SceneObject* node = addObject(nullptr, 1);
    EXPECT_FALSE(hasTransformAnimator(node, false));
    AttributeAnimator* attribute = attach(node, "Position");
    attribute->setID(4);
    EXPECT_FALSE(hasTransformAnimator(node, false)) << "an attribute animator is no transform animator";
    scene::ISceneNodeAnimator* engine = smgr()->createRotationAnimator(core::vector3df(0.f, 1.f, 0.f));
    node->addAnimator(engine);
    engine->drop();
    EXPECT_TRUE(hasTransformAnimator(node, true)) << "engine rotation counts, and is always enabled";
    EXPECT_TRUE(isTransformAnimatorType(1000));
    EXPECT_FALSE(isTransformAnimatorType(scene::ESNAT_FLY_STRAIGHT));

    registerAll();
    // 1 is the id of the object to look up, and 4 that of the animator on it.
    setAnimatorsEnabledById(node, 1, 4, false);
    EXPECT_FALSE(attribute->isEnabled());
    setAnimatorsReversedById(node, 1, 4, true);
    EXPECT_TRUE(attribute->isReversed());
    // Asks for the opposite of the current state, so a wrong match would show as an animator
    // switched on.
    setAnimatorsEnabledById(node, 999, 4, true);
    EXPECT_FALSE(attribute->isEnabled()) << "an id that resolves to nothing does nothing";
    EXPECT_EQ(createBillboard(node, "Content/Textures/x.png"), nullptr);
}

} // namespace
