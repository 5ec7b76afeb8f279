// The ember yard in the whole game on OpenGL, walked as a player walks it: every effect of the
// yard runs with live particles (the fountain, the fire with its sparks, ash and glow, the smoke
// of the rolling cart, the ring of glow along its spline, the spill handed to physics), the pad
// shows its burst when the player steps onto it, the view shows the fountain bright against the
// yard, and every particle object of the level reads back what it writes.
#include "FirstPersonGame.h"
#include "visuals/ParticleObject.h"
#include "visuals/ParticleSystemNode.h"

#include <IAttributes.h>
#include <IFileSystem.h>
#include <IImage.h>
#include <ISceneManager.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

namespace {

using namespace irr;

constexpr const char* kYardLevel = "Content/Levels/ParticlesDemo.irr";
const core::vector3df kFountainJet(0.0f, 2.6f, 10.0f);
const core::vector3df kBesideFountain(4.5f, 2.6f, 10.0f); // open yard between fountain and torch
constexpr f32 kCartRailsZ = 26.0f;
constexpr f32 kCartRailsHalfLength = 12.0f;
const core::vector3df kSplineCentre(0.0f, 1.2f, 36.0f);
constexpr f32 kSplineRadius = 5.0f;
constexpr f32 kSpillHeight = 7.0f;
const core::vector3df kBurstPad(-16.0f, 1.65f, 6.0f);

class ParticlesGlTest : public test::FirstPersonGameTest
{
protected:
    ParticlesGlTest() { m_level = kYardLevel; }

    static ParticleObject* effect(const char* name)
    {
        ParticleObject* object = named<ParticleObject>(name);
        EXPECT_NE(object, nullptr) << "the yard places the effect " << name;
        return object;
    }
    static size_t live(const ParticleObject* object)
    {
        return object && object->getParticleSystemNode() ? object->getParticleSystemNode()->getParticles().size() : 0;
    }
    static const std::vector<Particle>& particlesOf(const ParticleObject* object)
    {
        static const std::vector<Particle> none;
        return object && object->getParticleSystemNode() ? object->getParticleSystemNode()->getParticles() : none;
    }
    static void collectParticleObjects(scene::ISceneNode* node, std::vector<ParticleObject*>& out)
    {
        if (auto* object = dynamic_cast<ParticleObject*>(node))
            out.push_back(object);
        for (scene::ISceneNode* child : node->getChildren())
            collectParticleObjects(child, out);
    }
    static double brightShare(video::IImage* picture, const core::vector3df& at)
    {
        return partAround(picture, at, 24, [](video::SColor c) {
            return c.getRed() > 190 && c.getGreen() > 190 && c.getBlue() > 190;
        });
    }
};

TEST_F(ParticlesGlTest, EveryEffectOfTheYardRunsAndTheBurstPadFires)
{
    ParticleObject* fountain = effect("Fountain");
    ParticleObject* fire = effect("Fire");
    ParticleObject* sparks = effect("FireSparks");
    ParticleObject* ash = effect("FireAsh");
    ParticleObject* glow = effect("FireGlow");
    ParticleObject* smoke = effect("CartSmoke");
    ParticleObject* splineGlow = effect("SplineGlow");
    ParticleObject* spill = effect("Spill");
    ParticleObject* burst = effect("Burst");
    ParticleObject* torch = effect("TorchFlame");
    ASSERT_FALSE(HasFailure());

    lookAt(kFountainJet);
    seconds(3.0);

    struct Expected
    {
        const char* what;
        ParticleObject* object;
    };
    for (const Expected& c : {Expected{"fountain", fountain}, Expected{"fire", fire}, Expected{"fire's trail", sparks},
                              Expected{"fire's death system", ash}, Expected{"fire's post-render glow", glow},
                              Expected{"cart smoke (node emitter)", smoke}, Expected{"spline glow", splineGlow},
                              Expected{"physics spill", spill}, Expected{"flip-book torch", torch}})
        EXPECT_GT(live(c.object), 0u) << "the " << c.what << " has live particles";

    // Linked systems are drawn by the parent only; the trail and death systems never emit alone.
    ASSERT_NE(glow->getParticleSystemNode(), nullptr);
    EXPECT_TRUE(glow->getParticleSystemNode()->isDrawnByParent()) << "the fire draws its post-render glow";
    EXPECT_FALSE(sparks->isStandalone());
    EXPECT_FALSE(ash->isStandalone());

    // The torch draws its flame from the flip-book: one cell of the eight in a row.
    ASSERT_NE(torch->getParticleSystemNode(), nullptr);
    const f32* cell = torch->getParticleSystemNode()->getUVRect();
    EXPECT_NEAR(cell[2] - cell[0], 1.0f / 8.0f, 0.01f) << "a flip-book cell's width";
    EXPECT_NEAR(cell[3] - cell[1], 1.0f, 0.01f) << "a flip-book cell's height";

    // The smoke rises from the cart on its rails across the back of the yard.
    for (const Particle& p : particlesOf(smoke)) {
        EXPECT_NEAR(p.position.Z, kCartRailsZ, 2.5f) << "a smoke particle away from the cart";
        EXPECT_LE(std::fabs(p.position.X), kCartRailsHalfLength) << "a smoke particle beyond the rails";
    }

    // The spline ring emits on the ring, in world space.
    for (const Particle& p : particlesOf(splineGlow)) {
        const f32 fromCentre = core::vector2df(p.position.X - kSplineCentre.X, p.position.Z - kSplineCentre.Z).getLength();
        EXPECT_NEAR(fromCentre, kSplineRadius, 1.0f) << "a glow particle off the spline ring";
    }

    // The spill lives in the physics scene: its drops fall away from the spout.
    ASSERT_NE(spill->getParticleSystemNode(), nullptr);
    EXPECT_TRUE(spill->getParticleSystemNode()->usesPhysics()) << "the spill is handed to physics";
    f32 lowest = kSpillHeight;
    for (const Particle& p : particlesOf(spill))
        lowest = std::min(lowest, p.position.Y);
    EXPECT_LT(lowest, kSpillHeight - 2.0f) << "physics moves the spilled drops down";

    // The view: the fountain shows bright against the yard beside it, and the frame is no flat
    // colour. Written beside the test program for a look.
    video::IImage* picture = shot("PARTICLES_FRAME");
    ASSERT_NE(picture, nullptr);
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
    if (!error)
        game.getVideoDriver()->writeImageToFile(picture, (folder / "Particles.png").string().c_str());
    const double atFountain = brightShare(picture, kFountainJet);
    const double beside = brightShare(picture, kBesideFountain);
    EXPECT_GT(atFountain, 0.05) << "the fountain's drops show bright";
    EXPECT_GT(atFountain, beside + 0.04) << "brighter than the open yard beside it (" << beside << ")";
    const core::dimension2du size = picture->getDimension();
    std::map<u32, int> buckets;
    int samples = 0;
    for (u32 y = 0; y < size.Height; y += 4)
        for (u32 x = 0; x < size.Width; x += 4) {
            const video::SColor c = picture->getPixel(x, y);
            ++buckets[(c.getRed() >> 4) << 8 | (c.getGreen() >> 4) << 4 | (c.getBlue() >> 4)];
            ++samples;
        }
    picture->drop();
    int largest = 0;
    for (const auto& [colour, count] : buckets)
        largest = std::max(largest, count);
    EXPECT_LT(largest, samples * 7 / 10) << "the view is not mostly one colour";

    // The burst waits hidden until the player steps onto its pad, then bursts once.
    EXPECT_FALSE(burst->isVisible());
    EXPECT_EQ(live(burst), 0u) << "a hidden burst emits nothing";
    player()->teleport(kBurstPad);
    EXPECT_TRUE(stepUntil([&] { return live(burst) > 0; }, 3.0)) << "stepping onto the pad shows the burst";
    size_t peak = 0;
    stepUntil(
        [&] {
            peak = std::max(peak, live(burst));
            return false;
        },
        2.5);
    EXPECT_GT(peak, 50u) << "the burst throws a crowd of sparks at once";
    EXPECT_EQ(live(burst), 0u) << "and dies out after its particles' lives";
}

// Written and read back, every particle object of the level comes out the same: a fresh object
// given one object's attributes writes them all again unchanged.
TEST_F(ParticlesGlTest, EveryParticleObjectReadsBackWhatItWrites)
{
    std::vector<ParticleObject*> objects;
    collectParticleObjects(smgr()->getRootSceneNode(), objects);
    ASSERT_GE(objects.size(), 10u) << "the yard's effects are particle objects";
    io::IFileSystem* files = game.getDevice()->getFileSystem();
    s32 freshId = 9000;
    for (ParticleObject* object : objects) {
        const std::string name = object->getName();
        io::IAttributes* written = files->createEmptyAttributes();
        object->serializeAttributes(written);
        // A free id, so the copy stands beside the original without taking its place.
        written->setAttribute("Id", ++freshId);
        auto* copy = static_cast<ParticleObject*>(createParticleObject(smgr()->getRootSceneNode(), smgr()));
        copy->deserializeAttributes(written);
        io::IAttributes* again = files->createEmptyAttributes();
        copy->serializeAttributes(again);
        EXPECT_EQ(again->getAttributeCount(), written->getAttributeCount()) << name;
        for (u32 i = 0; i < written->getAttributeCount(); ++i) {
            const char* attribute = written->getAttributeName(static_cast<s32>(i));
            ASSERT_TRUE(again->existsAttribute(attribute)) << name << " loses " << attribute;
            // A finished effect (timer -1) reads back at its duration, so it ends again at once.
            if (std::string(attribute) == "CurrentTimer" && written->getAttributeAsFloat(attribute) < 0.0f) {
                EXPECT_FLOAT_EQ(again->getAttributeAsFloat(attribute), written->getAttributeAsFloat("DurationTimer"))
                    << name;
                continue;
            }
            EXPECT_EQ(std::string(again->getAttributeAsString(attribute).c_str()),
                      std::string(written->getAttributeAsString(static_cast<s32>(i)).c_str()))
                << name << ": " << attribute;
        }
        again->drop();
        written->drop();
        // The node the read replaced leaves through the deletion queue first, then the copy.
        step();
        smgr()->addToDeletionQueue(copy);
        copy->drop();
        step();
    }
}

} // namespace
