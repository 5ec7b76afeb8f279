// A texture animator on a particle object: each frame's rectangle goes to the particles
// through the hook, never into a texture transform.
#include "animators/AnimatorServices.h"
#include "animators/MaterialAnimators.h"
#include "animators/MaterialAttributes.h"

#include "AnimatorTestLevel.h"

#include <ISceneManager.h>
#include <IVideoDriver.h>

#include <gtest/gtest.h>

#include <vector>

using namespace irr;

namespace {

// Reports the particle type both to the SceneObject constructor and through getType, and owns its
// single material, so the test can read back what the animator put there.
class ParticleStandIn : public SceneObject
{
public:
    ParticleStandIn(scene::ISceneNode* parent, scene::ISceneManager* manager)
        : SceneObject(parent, manager, -1, SOT_PARTICLE)
    {}
    scene::ESCENE_NODE_TYPE getType() const override { return static_cast<scene::ESCENE_NODE_TYPE>(SOT_PARTICLE); }
    video::SMaterial& getMaterial(u32) override { return material; }
    u32 getMaterialCount() const override { return 1; }
    video::SMaterial material;
};

// Two frames side by side, a second each.
class SideBySide final : public TextureFrameSource
{
public:
    explicit SideBySide(video::ITexture* texture) : m_texture(texture) {}
    void load(const c8*) override {}
    void setFrameTime(f32) override {}
    void setFrameRange(s32, s32) override {}
    void setReversed(bool) override {}
    void setLooping(bool) override {}
    void play() override {}
    void stop() override {}
    void rewind() override { time = 0.f; }
    void update(f32 seconds) override { time += seconds; }
    video::ITexture* getCurrentTexture() const override { return m_texture; }
    core::rectf getCurrentUVRect() const override
    {
        // Time only adds up until rewind, so the right half stays current from 1 s on and never
        // wraps back to the left.
        return time < 1.f ? core::rectf(0.f, 0.f, 0.5f, 1.f) : core::rectf(0.5f, 0.f, 1.f, 1.f);
    }
    f32 time = 0.f;

private:
    video::ITexture* m_texture;
};

class ParticleTextureAnimatorTest : public test::AnimatorTestLevel
{
protected:
    void TearDown() override
    {
        // The hooks capture locals of the test body, which are gone by now, so the defaults go
        // back before the level is torn down and nothing there can call them.
        animatorServices() = AnimatorServices{};
        AnimatorTestLevel::TearDown();
    }
};

TEST_F(ParticleTextureAnimatorTest, FramesReachTheParticlesRectangleUnlessTextureOnly)
{
    video::ITexture* sheet = smgr()->getVideoDriver()->addTexture(core::dimension2du(4, 4), "Flames");
    animatorServices().createTextureFrames = [sheet]() -> std::unique_ptr<TextureFrameSource> {
        return std::make_unique<SideBySide>(sheet);
    };
    std::vector<core::rectf> shown;
    animatorServices().setParticleUVRect = [&shown](SceneObject* object, const core::rectf& frame) {
        EXPECT_EQ(object->getType(), static_cast<scene::ESCENE_NODE_TYPE>(SOT_PARTICLE));
        shown.push_back(frame);
    };
    // The billboard hook must not see particle objects.
    animatorServices().setBillboardUVRect = [](SceneObject*, const core::rectf&) { ADD_FAILURE(); };

    for (bool textureOnly : {false, true}) {
        SCOPED_TRACE(textureOnly);
        // The hook holds this vector by reference across both passes; without the clear, the
        // second pass would start with the first one's rectangles.
        shown.clear();
        auto* sparks = new ParticleStandIn(root(), smgr());
        // The parent keeps its own reference, so the pointer stays usable after the drop.
        sparks->drop();
        auto* animator = attach(sparks, new TextureAnimator());
        animator->textureOnly = textureOnly;
        animator->setAnimationFile("Content/Textures/Demo/Flames.xml");
        // One frame shows the starting rectangle; the ten after it bring the total to 1.1 s, just
        // past the switch at 1 s.
        run(sparks, 1, 0.1f);
        run(sparks, 10, 0.1f);
        EXPECT_EQ(sparks->material.getTexture(0), sheet);
        // Each frame is half the sheet wide, so a frame written as a texture transform would need
        // a scale of 0.5 in X. Both modes must leave it at 1.
        EXPECT_EQ(getMaterialTextureTransform(sparks, 0).scale, core::vector2df(1.f, 1.f))
            << "no texture transform on the particles";
        // The texture itself is expected in either mode; only the rectangle is held back here.
        if (textureOnly) {
            EXPECT_TRUE(shown.empty());
            continue;
        }
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.front(), core::rectf(0.f, 0.f, 0.5f, 1.f));
        EXPECT_EQ(shown.back(), core::rectf(0.5f, 0.f, 1.f, 1.f));
    }
}

} // namespace
