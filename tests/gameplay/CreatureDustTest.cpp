// A creature's steps kick up its class's footstep dust: the particle object the ground picks
// is shown again at the foot and emits from there.
#include "MunchkitsTestSupport.h"

#include "visuals/ParticleObject.h"
#include "visuals/ParticleSystemNode.h"

#include <gtest/gtest.h>

#include <string>

using namespace irr;
using A = MunchkitsTestAccess;

namespace {

// Loads a creature class that holds two hidden particle objects, sets the ground material by hand,
// plays footsteps and looks at which particle object wakes up. The ground decides between dust and
// spray through their fixed ids. After each step the test runs the chosen particle system forward
// itself, so emission is checked against times it picks and not against a running clock.
class CreatureDustTest : public test::CreatureLevelTest
{
protected:
    void SetUp() override
    {
        CreatureLevelTest::SetUp();
        registerParticleTypes();
    }
    // A hidden puff at the class's origin: a still point that emits 100 a second, each living 1 s.
    static std::string puff(const char* name, int id)
    {
        // Equal minimum and maximum values take the chance out of rate and lifetime, and the zero
        // direction keeps particles where they were born. That lets the test compare their
        // positions with the foot.
        return "<node type=\"ParticleObject\"><attributes><string name=\"Name\" value=\"" + std::string(name)
               + "\" /><int name=\"Id\" value=\"" + std::to_string(id)
               + "\" /><bool name=\"Visible\" value=\"false\" /><enum name=\"EmitterType\" value=\"Point\" />"
                 "<dimension2d name=\"ParticlesPerSecond\" value=\"100, 100\" />"
                 "<bool name=\"GlobalParticles\" value=\"true\" />"
                 "<vector3d name=\"StartDirection\" value=\"0, 0, 0\" />"
                 "<int name=\"MinLifeTime\" value=\"1000\" /><int name=\"MaxLifeTime\" value=\"1000\" />"
                 "</attributes></node>\n";
    }
    // A missing object or one without a particle system counts as zero particles.
    static size_t liveParticles(ParticleObject* object)
    {
        ParticleSystemNode* node = object ? object->getParticleSystemNode() : nullptr;
        return node ? node->getParticles().size() : 0;
    }
};

TEST_F(CreatureDustTest, AStepOnDirtPuffsDustAtTheFootAndAStepInWaterSprays)
{
    test::CreatureClassSpec spec;
    spec.children = puff("Dust", MunchkitsObject::kDustParticleId) + puff("Spray", MunchkitsObject::kWetDustParticleId);
    MunchkitsObject* bug = loadCreatureLevel(writeCreatureClass("DustSteps", spec));
    ASSERT_NE(bug, nullptr);
    // Switched on here, since the steps below are expected to raise dust.
    bug->setFootstepPoof(true);
    auto* dust = dynamic_cast<ParticleObject*>(named<SceneObject>("Dust"));
    auto* spray = dynamic_cast<ParticleObject*>(named<SceneObject>("Spray"));
    ASSERT_NE(dust, nullptr) << "the factory makes the class's particle objects";
    ASSERT_NE(spray, nullptr);
    ASSERT_NE(dust->getParticleSystemNode(), nullptr);

    struct Step
    {
        s32 material;
        ParticleObject* raised;
        ParticleObject* quiet;
        core::vector3df at;
    } steps[] = {
        {2, dust, spray, core::vector3df(3, 0, 1)},  // dirt
        {3, spray, dust, core::vector3df(-2, 0, 4)}, // water
    };
    u32 now = 1000;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.material);
        // Set straight on the creature before the step, so no ground needs to lie under it.
        A::groundMaterial(*bug) = s.material;
        // The time has to be set before the step, because the emit time is compared with it
        // afterwards.
        setDeviceTime(now);
        const size_t quietBefore = liveParticles(s.quiet);
        bug->playFootstepSound(0, s.at, core::vector3df(0, 1, 0), false);
        EXPECT_TRUE(s.raised->isVisible());
        EXPECT_EQ(s.raised->getAbsolutePosition(), s.at);
        ParticleSystemNode* node = s.raised->getParticleSystemNode();
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->getLastEmitTime(), now) << "emission counts from the step";

        // A fifth of a second later the puff has particles, all at the foot.
        node->doParticleSystem(now + 200);
        ASSERT_GT(node->getParticles().size(), 0u);
        for (const Particle& p : node->getParticles())
            EXPECT_LT(p.position.getDistanceFrom(s.at), 0.01f);
        // Compared with the count before the step, not with zero: in the second round the dust
        // still holds particles from the first.
        EXPECT_EQ(liveParticles(s.quiet), quietBefore) << "the other puff stays as it was";
        now += 1000;
    }
}

} // namespace
