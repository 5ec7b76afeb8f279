// Particle effects in the running game: the factory makes a level's particle objects, the
// services start-up fills answer the emitters, a texture animator shows its frame on the
// particles, and a wading character's ripples reach the water's ripple pass.
#include "ClassLevelGameTest.h"

#include "animators/AnimatorServices.h"
#include "animators/MaterialAnimators.h"
#include "characters/CharacterObject.h"
#include "scene/ObjectReference.h"
#include "visuals/ParticleObject.h"
#include "visuals/ParticleSystemNode.h"
#include "visuals/VisualsServices.h"

#include <ISceneManager.h>
#include <ITexture.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace irr;

namespace {

// A sheet whose every frame is its lower left quarter.
class QuarterSheet final : public TextureFrameSource
{
public:
    // The overrides that load, time or play do nothing, so a path or frame time handed to this
    // sheet cannot change what it reports.
    void load(const c8*) override {}
    void setFrameTime(f32) override {}
    void setFrameRange(s32, s32) override {}
    void setReversed(bool) override {}
    void setLooping(bool) override {}
    void play() override {}
    void stop() override {}
    void rewind() override {}
    void update(f32) override {}
    video::ITexture* getCurrentTexture() const override { return nullptr; }
    // The rectangle reads left, top, right, bottom with v growing downwards: u 0 to 0.5 is the
    // left half, v 0.5 to 1 the lower half.
    core::rectf getCurrentUVRect() const override { return {0.f, 0.5f, 0.5f, 1.f}; }
};

class ParticleWiringGameTest : public test::ClassLevelGameTest
{
protected:
    // The attribute text goes in unescaped, so callers must pass well-formed XML; the pieces are
    // then simply joined into one level.
    static std::string node(const std::string& type, const std::string& attributes)
    {
        return "<node type=\"" + type + "\"><attributes>" + attributes + "</attributes></node>\n";
    }
    static std::string named(const char* name, int id, const char* position)
    {
        return "<string name=\"Name\" value=\"" + std::string(name) + "\" /><int name=\"Id\" value=\""
               + std::to_string(id) + "\" /><vector3d name=\"Position\" value=\"" + position + "\" />";
    }
    // Left (70) and Right (71) stand four units either side of Sparks, and only Left carries the
    // Hot tag, so an id expression can match both while a tag expression tells them apart.
    void enterLevel()
    {
        const std::string level =
            write("Particles",
                  node("SceneObject", named("Left", 70, "-4, 1, 10") + "<string name=\"Tags\" value=\"Hot\" />")
                      + node("SceneObject", named("Right", 71, "4, 1, 10"))
                      + node("ParticleObject", named("Sparks", 60, "0, 1, 10")
                                                   + "<enum name=\"EmitterType\" value=\"Point\" />"
                                                     "<dimension2d name=\"ParticlesPerSecond\" value=\"50, 50\" />")
                      + node("CharacterObject", named("Wader", 80, "0, 0, 20")
                                                    + "<vector3d name=\"ControllerExtents\" value=\"1, 2, 1\" />"));
        enter(level.c_str());
    }
};

TEST_F(ParticleWiringGameTest, TheLevelsParticleObjectIsMadeAndTheEmitterServicesAnswer)
{
    enterLevel();
    auto* sparks = dynamic_cast<ParticleObject*>(test::find("Sparks"));
    ASSERT_NE(sparks, nullptr) << "the factory makes type 2020";
    // The cast proves the C++ class; this checks the type number the node itself reports.
    EXPECT_EQ(sparks->getType(), static_cast<scene::ESCENE_NODE_TYPE>(SOT_PARTICLE));

    VisualsServices& visuals = visualsServices();
    // Each service is checked to be filled before it is called, and the assert ends the test if it
    // is not.
    ASSERT_TRUE(visuals.makeObjectSelector);
    std::unique_ptr<ParticleObjectSelector> ids = visuals.makeObjectSelector();
    ASSERT_NE(ids, nullptr);
    ids->setText("70 | 71");
    std::vector<SceneObject*> matches;
    // The matches are expected in the order Left, Right. The size assert must come first, since
    // the lines below index both elements.
    ids->collectMatches(sparks, matches);
    ASSERT_EQ(matches.size(), 2u);
    EXPECT_STREQ(matches[0]->getName(), "Left");
    EXPECT_STREQ(matches[1]->getName(), "Right");
    std::unique_ptr<ParticleObjectSelector> tags = visuals.makeObjectSelector();
    // A second selector is used, so the id expression above cannot affect the tag result.
    tags->setText("#Hot");
    EXPECT_TRUE(tags->isTagExpression(sparks));
    EXPECT_TRUE(tags->accepts(sparks, matches[0]));
    EXPECT_FALSE(tags->accepts(sparks, matches[1]));

    ASSERT_TRUE(visuals.runningFrameCount);
    for (int i = 0; i < 5; ++i)
        game.update();
    // Five updates against a bound of three leaves room for updates that do not count as a running
    // frame.
    EXPECT_GE(visuals.runningFrameCount(), 3u) << "the level has run its first ticks";

    ASSERT_TRUE(visuals.characterVelocity);
    // A starting value the standing character would not have: if the service returned true without
    // writing, the comparison with the wader's own velocity would fail.
    core::vector3df velocity(9, 9, 9);
    EXPECT_FALSE(visuals.characterVelocity(sparks, velocity));
    auto* wader = dynamic_cast<CharacterObject*>(test::find("Wader"));
    ASSERT_NE(wader, nullptr);
    EXPECT_TRUE(visuals.characterVelocity(wader, velocity));
    EXPECT_EQ(velocity, wader->getCharacterVelocity());
    // The level has no decal receivers: a ray through it misses.
    ASSERT_TRUE(visuals.surfaceNormal);
    // Preset to a recognisable point, so the last check shows that a miss leaves the caller's hit
    // point untouched and returns a zero normal.
    core::vector3df hit(1, 2, 3);
    EXPECT_EQ(visuals.surfaceNormal(core::line3df(0, 50, 10, 0, -50, 10), hit), core::vector3df(0, 0, 0));
    EXPECT_EQ(hit, core::vector3df(1, 2, 3));
}

TEST_F(ParticleWiringGameTest, ATextureAnimatorShowsItsFrameOnTheParticles)
{
    enterLevel();
    auto* sparks = dynamic_cast<ParticleObject*>(test::find("Sparks"));
    ASSERT_NE(sparks, nullptr);
    ASSERT_NE(sparks->getParticleSystemNode(), nullptr);

    AnimatorServices& animators = animatorServices();
    ASSERT_TRUE(animators.setParticleUVRect);
    // The services are shared, so the real factory is kept and put back straight after the
    // animator has made its frames. Restoring before the assert matters: a failed assert returns
    // at once and would leave the fake in place.
    const auto realFrames = animators.createTextureFrames;
    animators.createTextureFrames = [] { return std::make_unique<QuarterSheet>(); };
    auto* animator = new TextureAnimator();
    animator->setAnimationFile("Content/Textures/Demo/Flicker.xml");
    animators.createTextureFrames = realFrames;
    ASSERT_NE(animator->getFrames(), nullptr);
    sparks->addAnimator(animator);
    // Gives up the reference from new; the node took its own in addAnimator, which keeps the
    // pointer usable below.
    animator->drop();
    // Called directly at time 0, so the result does not depend on the game's clock or an update.
    animator->animateNode(sparks, 0);
    const f32* uv = sparks->getParticleSystemNode()->getUVRect();
    EXPECT_EQ(std::vector<f32>(uv, uv + 4), (std::vector<f32>{0.f, 0.5f, 0.5f, 1.f}));
}

TEST_F(ParticleWiringGameTest, AWadingCharactersRipplesReachTheRipplePass)
{
    enterLevel();
    auto* wader = dynamic_cast<CharacterObject*>(test::find("Wader"));
    ASSERT_NE(wader, nullptr);
    wader->createWaterRipples(); // once: a load that made them already leaves them
    auto* ripples = dynamic_cast<ParticleObject*>(wader->getWaterRipples());
    ASSERT_NE(ripples, nullptr);
    EXPECT_EQ(ripples->getParent(), wader);
    EXPECT_STREQ(ripples->getName(), "WaterRipples");
    EXPECT_EQ(ripples->getSettings().minLifeTime, 1500u);

    ParticleSystemNode* system = ripples->getParticleSystemNode();
    ASSERT_NE(system, nullptr);
    EXPECT_TRUE(system->isDrawnByParent()) << "drawn by the ripple pass only";
    const auto& listed = game.getLevelManager()->getRippleEmitters();
    // The pass must list this very node, so pointers are compared.
    EXPECT_NE(std::find(listed.begin(), listed.end(), system), listed.end());

    // Visibility is checked right after the tag, before any update; the emission rate is read only
    // after three updates.
    wader->addTags("InWater");
    EXPECT_TRUE(ripples->isVisible());
    for (int i = 0; i < 3; ++i)
        game.update();
    ASSERT_NE(ripples->getEmitter(), nullptr);
    EXPECT_GT(ripples->getEmitter()->getMaxParticlesPerSecond(), 0u) << "in the water they spread";
    // No update runs between this and the check, so removing the tag must itself bring the rate to
    // zero.
    wader->removeTags("InWater");
    EXPECT_EQ(ripples->getEmitter()->getMaxParticlesPerSecond(), 0u) << "out of the water they stop";
}

TEST_F(ParticleWiringGameTest, TheBunsClassCarriesItsTwoFootstepPuffs)
{
    enter("Content/Levels/CreatureDemo.irr");
    scene::ISceneNode* bun = test::find("Bunlet");
    ASSERT_NE(bun, nullptr);
    for (s32 id : {1004, 1005}) {
        SCOPED_TRACE(id);
        // The search starts at the bun, so the puffs are looked up from this creature and not by a
        // level-wide name.
        auto* puff = dynamic_cast<ParticleObject*>(findObjectByIdFromQuiet(bun, id, SOT_PARTICLE));
        // A missing puff ends the whole test: if 1004 is absent, 1005 is not looked at.
        ASSERT_NE(puff, nullptr);
        EXPECT_FALSE(puff->isVisible()) << "shown by a step only";
        EXPECT_GT(puff->getDurationTimer(), 0.f) << "a puff, not a stream";
        const video::ITexture* texture = puff->getMaterial(0).getTexture(0);
        ASSERT_NE(texture, nullptr);
        // Only the file name is searched for, so the folder in front of it may differ, but the
        // letter case must match.
        EXPECT_NE(std::string(texture->getName().getPath().c_str()).find("DustPuff.dds"), std::string::npos);
    }
}

} // namespace
