/*
 * Runs the colour, UV, texture and frame animators on real scene nodes in fixed time steps and
 * reads the result back from the node's material, texture transform or frame range. Physics
 * objects are reached through the callbacks in animatorServices(), which the tests replace with
 * lambdas that record calls or supply a mesh node. Those callbacks are shared state, so the
 * fixture clears them after each test. Most animators are attached to a node and stepped with run,
 * but the alpha test calls applyColour directly.
 */
#include "animators/AnimatorServices.h"
#include "animators/MaterialAnimators.h"
#include "animators/MaterialAttributes.h"
#include "core/attributes/AttributeSet.h"

#include "AnimatorTestLevel.h"

#include <IAnimatedMeshSceneNode.h>
#include <IMeshSceneNode.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>
#include <SAnimatedMesh.h>
#include <SMesh.h>
#include <SMeshBuffer.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace irr;

namespace {

// Hands its type id to the engine as the node type, so a test can present a bare object as
// SOT_PHYSICS and send an animator down its physics path.
class TypedObject : public SceneObject
{
public:
    TypedObject(scene::ISceneNode* parent, scene::ISceneManager* manager, s32 type)
        : SceneObject(parent, manager, -1, type)
    {}
    scene::ESCENE_NODE_TYPE getType() const override { return static_cast<scene::ESCENE_NODE_TYPE>(m_typeId); }
};

// A flip-book of two frames side by side on one texture.
class TwoFrames final : public TextureFrameSource
{
public:
    explicit TwoFrames(video::ITexture* texture) : m_texture(texture) {}
    // Only the path is recorded and no file is read, so the paths used in the tests need not
    // exist.
    void load(const c8* path) override { loaded = path; }
    void setFrameTime(f32 seconds) override { frameTime = seconds; }
    void setFrameRange(s32, s32) override {}
    void setReversed(bool) override {}
    void setLooping(bool) override {}
    void play() override { playing = true; }
    void stop() override { playing = false; }
    void rewind() override { time = 0.f; }
    // Time stands still until play has been called, so a frame change also shows that the animator
    // started the source.
    void update(f32 seconds) override
    {
        if (playing)
            time += seconds;
    }
    video::ITexture* getCurrentTexture() const override { return m_texture; }
    core::rectf getCurrentUVRect() const override
    {
        // With a frame time of 0.5 s the cycle lasts 1 s: at 0.1 s the left half shows, at 0.6 s
        // the right half, and at 1.1 s the left half again.
        return std::fmod(time, 2.f * frameTime) < frameTime ? core::rectf(0.f, 0.f, 0.5f, 1.f)
                                                            : core::rectf(0.5f, 0.f, 1.f, 1.f);
    }
    core::stringc loaded;
    f32 frameTime = 1.f;
    f32 time = 0.f;
    bool playing = false;

private:
    // Held without a reference of its own, so the texture must stay alive in the driver for as
    // long as this source is used.
    video::ITexture* m_texture;
};

class MaterialAnimatorTest : public test::AnimatorTestLevel
{
protected:
    void TearDown() override
    {
        // The lambdas capture locals of the test body by reference, and those are gone by now.
        // Clearing the services before the level is torn down keeps anything in that step from
        // calling them.
        animatorServices() = AnimatorServices{};
        AnimatorTestLevel::TearDown();
    }
    // The scene manager's root holds the node, so callers must not drop the returned pointer.
    scene::IMeshSceneNode* cube(video::SColor colour)
    {
        scene::IMeshSceneNode* node = smgr()->addCubeSceneNode();
        node->getMaterial(0).DiffuseColor = colour;
        return node;
    }
};

TEST_F(MaterialAnimatorTest, ColourPulsesBetweenTheOwnColourAndTheTarget)
{
    scene::IMeshSceneNode* node = cube(video::SColor(255, 0, 0, 255));
    auto* a = attach(node, new ColorAnimator());
    a->targetColor = video::SColor(255, 255, 0, 0);
    // 15 steps of 0.1 s are half of the 3 s way, where smoothing still gives one half: red is
    // 127.5, hence the tolerance of 1. After 30 steps the target is reached, and after 60 the own
    // colour is back.
    run(node, 15, 0.1f);
    const video::SColor mid = node->getMaterial(0).DiffuseColor;
    EXPECT_NEAR(static_cast<int>(mid.getRed()), 128, 1) << "smoothed half way after 1.5 of 3 seconds";
    run(node, 15, 0.1f);
    EXPECT_EQ(node->getMaterial(0).DiffuseColor, video::SColor(255, 255, 0, 0));
    run(node, 30, 0.1f);
    EXPECT_EQ(node->getMaterial(0).DiffuseColor, video::SColor(255, 0, 0, 255)) << "and back";

    scene::IMeshSceneNode* quick = cube(video::SColor(255, 0, 0, 255));
    auto* b = attach(quick, new ColorAnimator());
    b->timeToComplete = 0.f;
    // With both flags off there is no way back or fresh start, so the colour stays on the target.
    b->loop = b->pingPong = false;
    b->targetColor = video::SColor(255, 0, 255, 0);
    run(quick, 1, 0.016f);
    EXPECT_EQ(quick->getMaterial(0).DiffuseColor, video::SColor(255, 0, 255, 0)) << "time 0: the target at once";
}

TEST_F(MaterialAnimatorTest, FadingAPhysicsObjectSwitchesItsAlphaOverride)
{
    f32 alpha = 1.f;
    // Getter and setter share the local alpha, so the animator reads back what it wrote in the
    // previous call.
    animatorServices().getAlphaOverride = [&](SceneObject*, f32& out) {
        out = alpha;
        return true;
    };
    animatorServices().setAlphaOverride = [&](SceneObject*, f32 value) { alpha = value; };
    auto* body = new TypedObject(root(), smgr(), SOT_PHYSICS);
    // Gives up the reference from new. The parent passed to the constructor holds its own, so body
    // stays valid.
    body->drop();
    ColorAnimator a;
    a.applyColour(body, video::SColor(128, 255, 255, 255));
    // The override works as a switch, not as a copy of the colour's alpha: 128 and 200 both give
    // 0.99, and only 255 brings back 1.
    EXPECT_FLOAT_EQ(alpha, 0.99f);
    a.applyColour(body, video::SColor(200, 255, 255, 255));
    EXPECT_FLOAT_EQ(alpha, 0.99f);
    a.applyColour(body, video::SColor(255, 255, 255, 255));
    EXPECT_FLOAT_EQ(alpha, 1.f);
}

TEST_F(MaterialAnimatorTest, UVsScrollAndComeBackWhenDisabled)
{
    scene::IMeshSceneNode* node = cube(video::SColor(255, 255, 255, 255));
    auto* a = attach(node, new UVAnimator());
    a->translationSpeed.set(0.5f, 0.f);
    a->resetOnDisable = true;
    run(node, 10, 0.1f);
    EXPECT_NEAR(getMaterialTextureTransform(node, 0).translation.X, 0.5f, 1e-4f);
    // One step of 2001 s at 0.5 per second adds 1000.5 to the 0.5 already there. The 1001 must be
    // brought back under the limit.
    run(node, 1, 2001.f);
    EXPECT_LT(std::fabs(getMaterialTextureTransform(node, 0).translation.X), 1000.f) << "kept within 1000";
    a->setEnabled(false);
    // The reset happens in the animation step after the switch-off, so one more step is needed
    // before reading the transform.
    run(node, 1, 0.1f);
    EXPECT_EQ(getMaterialTextureTransform(node, 0).translation.X, 0.f) << "the recorded start comes back";
}

TEST_F(MaterialAnimatorTest, TextureFramesReachPlainNodesAndCopyAPhysicsMeshOnce)
{
    video::ITexture* sheet = smgr()->getVideoDriver()->addTexture(core::dimension2du(4, 4), "Sheet");
    // Points at the source made last. The animator owns it through the unique_ptr, so this pointer
    // is valid only while that animator keeps its source.
    TwoFrames* frames = nullptr;
    animatorServices().createTextureFrames = [&]() -> std::unique_ptr<TextureFrameSource> {
        auto made = std::make_unique<TwoFrames>(sheet);
        frames = made.get();
        return made;
    };
    scene::IMeshSceneNode* plain = cube(video::SColor(255, 255, 255, 255));
    auto* a = attach(plain, new TextureAnimator());
    // Set before the file, because the frame time of 1 / 2 = 0.5 s is checked right after loading,
    // before any step has run.
    a->framesPerSecond = 2.f;
    a->setAnimationFile("Content/Textures/Demo/Sheet.xml");
    ASSERT_NE(frames, nullptr);
    EXPECT_FLOAT_EQ(frames->frameTime, 0.5f);
    run(plain, 1, 0.1f);
    EXPECT_EQ(plain->getMaterial(0).getTexture(0), sheet);
    // Each frame covers half the sheet's width, so the rectangle's width becomes the scale and its
    // left edge the translation.
    EXPECT_NEAR(getMaterialTextureTransform(plain, 0).scale.X, 0.5f, 1e-5f);
    // Five more steps bring the time to 0.6 s, past the 0.5 s of the first frame.
    run(plain, 5, 0.1f);
    EXPECT_NEAR(getMaterialTextureTransform(plain, 0).translation.X, 0.5f, 1e-5f) << "the second frame";

    // A physics object: its mesh is copied once, and the frame goes to its own remapping.
    scene::SMesh* mesh = new scene::SMesh();
    auto* buffer = new scene::SMeshBuffer();
    mesh->addMeshBuffer(buffer);
    buffer->drop();
    auto* animated = new scene::SAnimatedMesh(mesh);
    mesh->drop();
    scene::IAnimatedMeshSceneNode* meshNode = smgr()->addAnimatedMeshSceneNode(animated);
    // Each drop in this chain follows a hand-over: the mesh holds the buffer, the animated mesh
    // holds the mesh, and the node holds the animated mesh.
    animated->drop();
    int rects = 0;
    // The mesh node is not a child of the physics object. This callback is the link between the
    // two.
    animatorServices().getAnimatedMeshNode = [&](SceneObject*) { return meshNode; };
    animatorServices().applyTextureRect = [&](SceneObject*, const core::rectf&, const std::vector<core::vector2df>&) {
        ++rects;
    };
    auto* body = new TypedObject(root(), smgr(), SOT_PHYSICS);
    body->drop();
    auto* b = attach(body, new TextureAnimator());
    b->setAnimationFile("Content/Textures/Demo/Sheet.xml");
    run(body, 1, 0.1f);
    scene::IAnimatedMesh* copy = meshNode->getMesh();
    // animated serves only as an address here. The node gives up its reference when the copy
    // replaces it, so the pointer must not be followed any more.
    EXPECT_NE(copy, animated) << "a private copy";
    run(body, 3, 0.1f);
    EXPECT_EQ(meshNode->getMesh(), copy) << "made once, not every step";
    // One step and then three more: the rectangle is sent on each step, although the mesh is
    // copied only on the first.
    EXPECT_EQ(rects, 4);
    EXPECT_EQ(meshNode->getMaterial(0).getTexture(0), sheet);

    a->setEnabled(false);
    run(plain, 1, 0.1f);
    // Switching the animator off keeps its frame source, which can still deliver a texture.
    EXPECT_FALSE(a->getFrames()->getCurrentTexture() == nullptr);
}

TEST_F(MaterialAnimatorTest, FrameAnimatorAppliesOncePerEnabling)
{
    int pending = 0;
    animatorServices().setPendingAnimator = [&](SceneObject*, s32) { ++pending; };
    auto* body = new TypedObject(root(), smgr(), SOT_PHYSICS);
    body->drop();
    auto* a = attach(body, new FrameAnimator());
    // No enabling comes before these steps: a new FrameAnimator starts switched off.
    run(body, 3, 0.1f);
    EXPECT_EQ(pending, 0) << "loaded switched off, it waits for a trigger";
    a->setEnabled(true);
    run(body, 3, 0.1f);
    EXPECT_EQ(pending, 1);
    // The animator switches itself off after applying. That is why three steps raise the count by
    // one, and why it takes another setEnabled(true) to apply again.
    EXPECT_FALSE(a->isEnabled());
    a->setEnabled(true);
    run(body, 1, 0.1f);
    EXPECT_EQ(pending, 2) << "enabled again, it applies again";
}

} // namespace

namespace {

TEST_F(MaterialAnimatorTest, FrameAnimatorPlaysACharacterClipByName)
{
    scene::SMesh* mesh = new scene::SMesh();
    auto* animated = new scene::SAnimatedMesh();
    // The same empty mesh fills 200 frames, each entry with its own reference. The ranges up to
    // 150 need that many, because the engine limits a frame range to the mesh's frame count.
    for (int i = 0; i < 200; ++i)
        animated->addMesh(mesh);
    mesh->drop();
    scene::IAnimatedMeshSceneNode* meshNode = smgr()->addAnimatedMeshSceneNode(animated);
    animated->drop();
    animatorServices().getAnimatedMeshNode = [&](SceneObject*) { return meshNode; };
    struct Case
    {
        const char* clip;
        bool character; // the object is a character with a profile
        s32 clipStart, clipEnd;
        s32 start, end; // the node's range afterwards
    };
    // The order of the rows matters: they share one mesh node, and the last row expects the 10 to
    // 20 left there by the row before it.
    const Case cases[] = {
        {"Wave", true, 120, 150, 120, 150},
        // One letter names no clip: the animator's own frames.
        {"W", true, 120, 150, 10, 20},
        {"Wave", false, 120, 150, 10, 20},
        // No such clip: (0, 0) sets nothing, the last range stays.
        {"Gone", true, 0, 0, 10, 20},
    };
    for (const Case& c : cases) {
        // Replaced for each row, since it captures that row by reference. For "W" it would answer
        // 120 to 150, so a result of 10 to 20 shows that the clip lookup was not used.
        animatorServices().getCharacterClipRange = [&c](SceneObject*, const c8* clip, s32& start, s32& end) {
            EXPECT_STREQ(c.clip, clip);
            if (!c.character)
                return false;
            start = c.clipStart;
            end = c.clipEnd;
            return true;
        };
        auto* body = new TypedObject(root(), smgr(), SOT_PHYSICS);
        body->drop();
        auto* a = attach(body, new FrameAnimator());
        a->charAnimationName = c.clip;
        a->startFrame = 10;
        a->endFrame = 20;
        a->setEnabled(true);
        run(body, 1, 0.1f);
        EXPECT_EQ(c.start, meshNode->getStartFrame()) << c.clip << " " << c.character;
        EXPECT_EQ(c.end, meshNode->getEndFrame()) << c.clip << " " << c.character;
        // Takes the object and its animator out of the scene before the next row drives the same
        // mesh node.
        body->remove();
    }
}

} // namespace
