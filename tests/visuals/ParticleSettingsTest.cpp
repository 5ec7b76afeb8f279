/*
 * Pins down the settings record of a particle system: the values a fresh one holds, what a copy
 * takes from its source, and the names its enum values have in level files. Copying needs the most
 * care, since the record owns its texture animation through a unique pointer and a copy must get
 * an animation of its own.
 */
#include "visuals/ParticleSettings.h"

#include "content/texture/TextureAnimation.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(ParticleSettingsTest, ANewRecordHoldsTheDefaults)
{
    const ParticleSettings s;
    EXPECT_EQ(s.meshBufferIndex, -1);
    EXPECT_FLOAT_EQ(s.normalDirectionModifier, 100.0f);
    EXPECT_TRUE(s.useNormalDirection && s.everyMeshVertex && s.globalParticles && s.loop);
    EXPECT_FALSE(s.outlineOnly || s.transformDirection || s.rotateToVelocity || s.burstSpawn || s.hasAttractPoint
                 || s.prewarm || s.ignoreCameraY);
    EXPECT_EQ(s.minStartSize, irr::core::dimension2df(1.0f, 1.0f));
    EXPECT_EQ(s.maxStartSize, irr::core::dimension2df(2.0f, 2.0f));
    EXPECT_EQ(s.maxEndSize, irr::core::dimension2df(20.0f, 20.0f));
    EXPECT_EQ(s.startDirection, irr::core::vector3df(0.0f, 10.0f, 0.0f));
    EXPECT_EQ(s.box, irr::core::vector3df(3.0f, 3.0f, 3.0f));
    EXPECT_EQ(s.normal, irr::core::vector3df(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(s.scaleInEaseType, 2);
    EXPECT_EQ(s.scaleOutEaseType, 1);
    EXPECT_EQ(s.scaleVelocityEaseType, 1);
    EXPECT_EQ(s.minStartColor.color, 0xFFFFFFFFu);
    // Minimum and maximum belong together: 30 to 40 here, 800 to 1000 for the life time below.
    // Changing one default alone can turn a range round.
    EXPECT_EQ(s.minParticlesPerSecond, 30u);
    EXPECT_EQ(s.maxParticlesPerSecond, 40u);
    EXPECT_FLOAT_EQ(s.sinePeriod, 20.0f);
    EXPECT_EQ(s.minLifeTime, 800u);
    EXPECT_EQ(s.maxLifeTime, 1000u);
    EXPECT_EQ(s.gravityFullEffectMs, 1000u);
    EXPECT_FLOAT_EQ(s.radius, 5.0f);
    EXPECT_EQ(s.face, PF_CAMERA);
    EXPECT_EQ(s.sortType, PST_NONE);
    EXPECT_EQ(s.scaleType, PSCT_EASING);
    EXPECT_FLOAT_EQ(s.framesPerSecond, 30.0f);
    EXPECT_FALSE(s.trailParticleSystemId.isSet());
    EXPECT_EQ(s.textureAnimation, nullptr);
}

TEST(ParticleSettingsTest, ACopyOwnsItsAnimationAndParsesItsReferencesAgain)
{
    ParticleSettings source;
    source.trailParticleSystemId.parse("12");
    source.attractPointId.parse("@3.4");
    source.radius = 7.5f;
    source.textureAnimation = std::make_unique<TextureAnimation>();
    source.textureAnimation->setLooping(false);

    // The copy lives on the heap so that it can be destroyed while the source is still in use.
    auto copy = std::make_unique<ParticleSettings>(source);
    EXPECT_STREQ(copy->trailParticleSystemId.getText(), "12");
    EXPECT_STREQ(copy->attractPointId.getText(), "@3.4");
    EXPECT_FLOAT_EQ(copy->radius, 7.5f);
    ASSERT_NE(copy->textureAnimation, nullptr);
    EXPECT_NE(copy->textureAnimation.get(), source.textureAnimation.get());
    // Each record deletes only its own animation.
    copy.reset();
    EXPECT_NE(source.textureAnimation, nullptr);

    // Assignment is separate from copy construction, so the ownership is checked again.
    ParticleSettings assigned;
    assigned = source;
    EXPECT_NE(assigned.textureAnimation.get(), source.textureAnimation.get());
}

TEST(ParticleSettingsTest, TheLiteralListsSpellTheLevelFileNames)
{
    // The enum value is the index into its list, so both must keep the same order; a value
    // inserted into one alone shifts the names after it.
    const struct
    {
        const irr::c8* const* list;
        int index;
        const char* name;
    } rows[] = {{particleEmitterTypeLiterals, PET_ANIMATED_MESH, "Animated Mesh"},
                {particleEmitterTypeLiterals, PET_SPLINE, "Spline"},
                {particleBlendTypeLiterals, PBT_ADDITIVE, "Additive"},
                {particleSortTypeLiterals, PST_YOUNGEST, "Youngest"},
                {particleFaceLiterals, PF_NORMAL, "Normal"},
                {particleScaleTypeLiterals, PSCT_START_END_SCALE, "Start/End Scale"}};
    for (const auto& row : rows)
        EXPECT_STREQ(row.list[row.index], row.name);
    // The null ends the list, as Irrlicht's enumeration attributes expect, so this index moves
    // when a kind is added.
    EXPECT_EQ(particleEmitterTypeLiterals[9], nullptr);
}

} // namespace
