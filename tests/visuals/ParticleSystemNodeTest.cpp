/*
 * Drives a particle system through time by hand and checks what its update does to the records:
 * birth, movement, sorting, death, and the bursts it starts in linked trail and death systems. A
 * test queues records in an emitter and calls doParticleSystem with chosen times in milliseconds.
 * The first call only starts the clock, so it takes a second one, often 10 ms later, before
 * anything is born. Particles and their source objects sit in parallel arrays that must stay in
 * step through sorting and removal. The last two tests cover scene registration and attributes.
 */
#include "visuals/ParticleSystemNode.h"
#include "ParticleNodeFixture.h"
#include "visuals/ParticleAffectors.h"

#include <IAttributes.h>
#include <ICameraSceneNode.h>
#include <IFileSystem.h>
#include <ITimer.h>
#include <IrrlichtDevice.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace irr;
using core::vector3df;
using namespace particletest;

namespace {

class ParticleSystemNodeTest : public ParticleNodeTest
{};

void expectNear(const vector3df& actual, const vector3df& expected, f32 tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.X, expected.X, tolerance);
    EXPECT_NEAR(actual.Y, expected.Y, tolerance);
    EXPECT_NEAR(actual.Z, expected.Z, tolerance);
}

} // namespace

TEST_F(ParticleSystemNodeTest, TheClockStartsOnTheFirstUpdateAndRestartsAfterALongGap)
{
    System s = makeSystem(1);
    QueuedEmitter* emitter = giveQueuedEmitter(s.node);
    emitter->queued.push_back(record(vector3df(), vector3df(1, 0, 0), 0, 100000));

    s.node->doParticleSystem(5000); // only records the time
    EXPECT_EQ(emitter->calls, 0u);
    EXPECT_EQ(s.node->getLastEmitTime(), 5000u);

    s.node->doParticleSystem(6001); // more than a second later: the clock restarts
    EXPECT_EQ(emitter->calls, 0u);
    EXPECT_EQ(s.node->getLastEmitTime(), 6001u);

    // The record is born and moved in the same update: 10 ms at 1 unit per ms gives X = 10. Had
    // the time since the first call at 5000 counted, X would be 1011.
    s.node->doParticleSystem(6011); // integrates only its own 10 ms
    EXPECT_EQ(emitter->lastInterval, 10u);
    ASSERT_EQ(s.node->getParticles().size(), 1u);
    expectNear(s.node->getParticles()[0].position, vector3df(10, 0, 0));

    // The 1989 ms since the last update exceed the one second limit, so the clock restarts;
    // integrated, they would put the particle at 1999.
    s.node->doParticleSystem(8000); // a gap: nothing moves, nothing dies
    expectNear(s.node->getParticles()[0].position, vector3df(10, 0, 0));
}

TEST_F(ParticleSystemNodeTest, LifeAndMovementHoldAcrossTheTimerWrap)
{
    System s = makeSystem(1);
    QueuedEmitter* emitter = giveQueuedEmitter(s.node);
    // Unsigned subtraction gives the true interval across the wrap: 0x10 - 0xFFFFFFF0 = 0x20,
    // which is 32.
    const u32 before = 0xFFFFFFF0u;
    const u32 after = 0x00000010u; // 32 ms later
    s.node->doParticleSystem(before);
    // Born before the wrap, dies after it; one born in the future; one long dead.
    emitter->queued = {record(vector3df(), vector3df(0, 1, 0), 0xFFFFFF00u, 0x00000100u),
                       record(vector3df(), vector3df(), after + 5, after + 500),
                       record(vector3df(), vector3df(), 0xFFFFF000u, 0xFFFFF100u)};
    // Compared as plain numbers, the first record's start 0xFFFFFF00 would look later than the
    // current time 0x10, and the third one's end 0xFFFFF100 would seem still to come. Taken as
    // differences, the first is 272 ms into a life of 512 and the third is past its end.
    s.node->doParticleSystem(after);
    ASSERT_EQ(s.node->getParticles().size(), 1u);
    expectNear(s.node->getParticles()[0].position, vector3df(0, 32, 0));
    s.node->doParticleSystem(0x00000101u); // past its end
    EXPECT_TRUE(s.node->getParticles().empty());
}

TEST_F(ParticleSystemNodeTest, VelocityScalesWithSizeAndASizeZeroParticleIsNotScaled)
{
    struct Case
    {
        f32 scale;
        f32 width;
        f32 expectedMove; // velocity 1 unit/ms over 10 ms
    };
    // At width 4 a scale of 2 doubles the move and -2 halves it, while 0 leaves it at 10. The last
    // row joins a negative scale with no width, which must neither change the speed nor give a
    // position that is not finite.
    const Case cases[] = {{0.0f, 4.0f, 10.0f}, {2.0f, 4.0f, 20.0f}, {-2.0f, 4.0f, 5.0f}, {-2.0f, 0.0f, 10.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << " width " << c.width);
        System s = makeSystem(1);
        s.node->setVelocitySizeScale(c.scale);
        QueuedEmitter* emitter = giveQueuedEmitter(s.node);
        Particle p = record(vector3df(), vector3df(1, 0, 0), 0, 100000);
        p.size.set(c.width, 0.0f);
        emitter->queued.push_back(p);
        s.node->doParticleSystem(1000);
        s.node->doParticleSystem(1010);
        ASSERT_EQ(s.node->getParticles().size(), 1u);
        EXPECT_TRUE(std::isfinite(s.node->getParticles()[0].position.X));
        EXPECT_NEAR(s.node->getParticles()[0].position.X, c.expectedMove, 1e-4f);
        s.object->remove();
    }
}

TEST_F(ParticleSystemNodeTest, NewRecordsOfAGlobalSystemAreMovedIntoTheWorld)
{
    System s = makeSystem(1);
    // A quarter turn about Y carries the record's (1, 0, 0) to (0, 0, -1), and the object's
    // position adds 100 on X: (100, 0, -1). The start velocity is a direction, so it is turned but
    // not shifted.
    s.object->setPosition(vector3df(100, 0, 0));
    s.object->setRotation(vector3df(0, 90, 0));
    s.object->updateAbsolutePosition();
    s.node->updateAbsolutePosition();
    QueuedEmitter* emitter = giveQueuedEmitter(s.node);
    Particle p = record(vector3df(1, 0, 0), vector3df(), 0, 100000);
    p.startVelocity.set(1, 0, 0);
    emitter->queued.push_back(p);
    s.node->doParticleSystem(1000);
    s.node->doParticleSystem(1010);
    ASSERT_EQ(s.node->getParticles().size(), 1u);
    expectNear(s.node->getParticles()[0].position, vector3df(100, 0, -1));
    expectNear(s.node->getParticles()[0].startVelocity, vector3df(0, 0, -1));
    // The box comes back into node space around the particle, grown by half the particle size.
    const core::aabbox3df& box = s.node->getBoundingBox();
    EXPECT_TRUE(box.isPointInside(vector3df(1, 0, 0)));
    // A single particle's position has no extent, so the 5 across X is padding alone, 2.5 on
    // either side.
    EXPECT_NEAR(box.MaxEdge.X - box.MinEdge.X, 5.0f, 1e-3f);
}

TEST_F(ParticleSystemNodeTest, DepthSortPutsTheFarthestFirstAndYoungestSortTheOldestFirst)
{
    System s = makeSystem(1);
    scene::ICameraSceneNode* camera = smgr()->addCameraSceneNode(nullptr, vector3df(0, 0, 0));
    smgr()->setActiveCamera(camera);
    camera->updateAbsolutePosition();
    QueuedEmitter* emitter = giveQueuedEmitter(s.node);
    const f32 distances[] = {5, 50, 1, 20, 3, 40};
    // The start times come out as 900, 902, 904, 901, 903 and 900. They are still out of order
    // once the records are sorted by depth, so the second sort has work to do.
    for (u32 i = 0; i < 6; ++i)
        emitter->queued.push_back(record(vector3df(0, 0, distances[i]), vector3df(), 900 + i * 7 % 5, 100000));
    s.object->getSettings().sortType = PST_DEPTH;
    s.node->doParticleSystem(1000);
    s.node->doParticleSystem(1010);
    const auto& ps = s.node->getParticles();
    ASSERT_EQ(ps.size(), 6u);
    for (u32 i = 1; i < ps.size(); ++i)
        EXPECT_GE(ps[i - 1].position.Z, ps[i].position.Z);
    EXPECT_EQ(ps[0].position.Z, 50.0f);

    s.object->getSettings().sortType = PST_YOUNGEST;
    s.node->doParticleSystem(1020);
    // Two records share the start time 900, so neighbours may be equal.
    for (u32 i = 1; i < ps.size(); ++i)
        EXPECT_LE(ps[i - 1].startTime, ps[i].startTime);
}

// Records with source objects come from trail bursts here; each must keep following its own
// object after the records were sorted and after a record before it died.
TEST_F(ParticleSystemNodeTest, SourcesStayWithTheirRecordsThroughSortAndRemoval)
{
    System parent = makeSystem(1);
    System trail = makeSystem(2);
    QueuedEmitter* emitter = giveQueuedEmitter(trail.node);
    trail.object->getSettings().sortType = PST_DEPTH;
    scene::ICameraSceneNode* camera = smgr()->addCameraSceneNode(nullptr, vector3df(0, 0, 0));
    smgr()->setActiveCamera(camera);
    camera->updateAbsolutePosition();

    // Three sources at increasing depth; their records are born nearest first, the middle one
    // dies first.
    SceneObject* sources[3];
    const f32 depth[3] = {10, 20, 30};
    for (u32 i = 0; i < 3; ++i) {
        sources[i] = new SceneObject(smgr()->getRootSceneNode(), smgr(), 10 + static_cast<s32>(i));
        sources[i]->drop();
        sources[i]->setPosition(vector3df(0, 0, depth[i]));
        sources[i]->updateAbsolutePosition();
        // The queued record sits at the origin and the burst adds the parent record's position, so
        // it starts at its source's depth. The source passed last is the object this record will
        // follow.
        emitter->queued = {record(vector3df(), vector3df(), 0, i == 1 ? 1015u : 100000u)};
        trail.node->emitTrailBurst(1000, parent.object, trail.object,
                                   record(vector3df(0, 0, depth[i]), vector3df(), 0, 100000), sources[i]);
    }
    ASSERT_EQ(trail.node->getSourceNodes().size(), 3u);
    // Sets the clock by hand, so the update at 1010 is a 10 ms step and not a first call that only
    // records the time.
    trail.node->setLastEmitTime(1000);
    trail.node->doParticleSystem(1010); // sorted: 30, 20, 10
    ASSERT_EQ(trail.node->getParticles()[0].position.Z, 30.0f);

    // Entry i of the source array belongs to particle i. An ASSERT in here leaves the lambda
    // alone, and the test goes on after it.
    const auto check = [&] {
        const auto& ps = trail.node->getParticles();
        const auto& src = trail.node->getSourceNodes();
        ASSERT_EQ(src.size(), ps.size());
        for (u32 i = 0; i < ps.size(); ++i) {
            ASSERT_NE(src[i].get(), nullptr);
            EXPECT_NEAR(ps[i].position.Z, src[i].get()->getAbsolutePosition().Z, 1e-4f) << "record " << i;
        }
    };
    check();
    // Each source moves by its own amount: every record follows its own source.
    for (u32 i = 0; i < 3; ++i) {
        // The sources go to 110, 220 and 330, each by a different step, so a record tied to the
        // wrong source ends up in the wrong place.
        sources[i]->setPosition(vector3df(0, 0, depth[i] + 100.0f * static_cast<f32>(i + 1)));
        sources[i]->updateAbsolutePosition();
    }
    trail.node->doParticleSystem(1020); // the middle one dies; the others move and sort again
    // The record that ended at 1015 is gone. Its source entry must go with it, or the entries
    // behind it would pair with the wrong particles.
    EXPECT_EQ(trail.node->getParticles().size(), 2u);
    check();

    // A source deleted while its particle lives: the particle goes on without it.
    sources[2]->remove();
    trail.node->doParticleSystem(1030);
    ASSERT_EQ(trail.node->getParticles().size(), 2u);
    // The deleted object's handle reads null but keeps its place in the array; the other record
    // still has its source.
    u32 orphaned = 0;
    for (const SceneObjectHandle& h : trail.node->getSourceNodes())
        orphaned += h.get() == nullptr ? 1u : 0u;
    EXPECT_EQ(orphaned, 1u);
}

TEST_F(ParticleSystemNodeTest, TogglingGlobalEmptiesOnlyANodeSourcedSystem)
{
    // Both kinds start out global with two live records, and the node-sourced one alone loses them
    // when the system turns local.
    for (s32 kind : {PET_NODE, PET_POINT}) {
        SCOPED_TRACE(kind);
        System s = makeSystem(1, kind);
        EXPECT_EQ(s.node->isNodeSourced(), kind == PET_NODE);
        QueuedEmitter* emitter = giveQueuedEmitter(s.node);
        emitter->queued = {record(vector3df(), vector3df(), 0, 100000), record(vector3df(), vector3df(), 0, 100000)};
        s.node->doParticleSystem(1000);
        s.node->doParticleSystem(1010);
        ASSERT_EQ(s.node->getParticles().size(), 2u);
        s.node->setParticlesAreGlobal(true); // unchanged: nothing happens
        EXPECT_EQ(s.node->getParticles().size(), 2u);
        s.node->setParticlesAreGlobal(false);
        EXPECT_EQ(s.node->getParticles().size(), kind == PET_NODE ? 0u : 2u);
        EXPECT_FALSE(s.node->getParticlesAreGlobal());
        s.object->remove();
    }
}

TEST_F(ParticleSystemNodeTest, EmissionStopsAtTheCapAndTheBoxStillCoversEveryParticle)
{
    System s = makeSystem(1);
    QueuedEmitter* emitter = giveQueuedEmitter(s.node);
    // A grid of 200 by 100 positions, more records than the cap lets in. They are spread out so
    // that a box built from too few particles would fail below.
    for (u32 i = 0; i < 20000; ++i)
        emitter->queued.push_back(
            record(vector3df(static_cast<f32>(i % 200), static_cast<f32>(i / 200), 0), vector3df(), 0, 100000));
    s.node->doParticleSystem(1000);
    s.node->doParticleSystem(1010);
    const auto& ps = s.node->getParticles();
    ASSERT_EQ(ps.size(), kMaxParticlesPerSystem);
    // A record is waiting, yet the call count stays at 1: the cap is tested before the emitter is
    // asked.
    emitter->queued.push_back(record(vector3df(), vector3df(), 0, 100000));
    s.node->doParticleSystem(1020);
    EXPECT_EQ(ps.size(), kMaxParticlesPerSystem);
    EXPECT_EQ(emitter->calls, 1u); // a full system does not ask
    const core::aabbox3df& box = s.node->getBoundingBox();
    for (const Particle& p : ps)
        ASSERT_TRUE(box.isPointInside(p.position));
}

// A trail record never starts brighter (additive) or more opaque (alpha) than its parent.
TEST_F(ParticleSystemNodeTest, TrailRecordsAreCappedByTheirParentsBrightness)
{
    struct Case
    {
        s32 parentBlend, trailBlend;
        video::SColor parentColor, trailColor;
        video::SColor expected;
    };
    // In the third row blue goes from 51 to 51 x 100 / 255 = 20 while alpha stays 255: the
    // additive cap scales the colour and leaves alpha alone.
    const Case cases[] = {
        // alpha: the trail's alpha becomes the parent's
        {PBT_ALPHA_BLEND, PBT_ALPHA_BLEND, {100, 255, 255, 255}, {200, 10, 20, 30}, {100, 10, 20, 30}},
        // alpha, already fainter: unchanged
        {PBT_ALPHA_BLEND, PBT_ALPHA_BLEND, {200, 255, 255, 255}, {100, 10, 20, 30}, {100, 10, 20, 30}},
        // additive: parent lightness (200 + 0) / 2 = 100 scales the trail's colour by 100/255
        {PBT_ADDITIVE, PBT_ADDITIVE, {255, 200, 0, 0}, {255, 255, 255, 51}, {255, 100, 100, 20}},
        // additive trail under an alpha parent: the parent's alpha is the cap
        {PBT_ALPHA_BLEND, PBT_ADDITIVE, {51, 0, 0, 0}, {255, 255, 255, 255}, {255, 51, 51, 51}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "parent " << c.parentColor.color << " trail " << c.trailColor.color);
        System parent = makeSystem(1, PET_POINT, c.parentBlend);
        System trail = makeSystem(2, PET_POINT, c.trailBlend);
        QueuedEmitter* emitter = giveQueuedEmitter(trail.node);
        Particle t = record(vector3df(1, 0, 0), vector3df(0, 0.5f, 0), 0, 100000);
        t.color = t.startColor = c.trailColor;
        emitter->queued = {t};
        // The burst adds this record's position in full, 10 + 1 = 11, but a mere
        // hundred-thousandth of its velocity: 100 becomes 0.001 on top of the trail's own 0.5. The
        // angle is taken over unchanged.
        Particle p = record(vector3df(10, 0, 0), vector3df(0, 100, 0), 0, 100000);
        p.color = c.parentColor;
        p.angle = 1.5f;
        trail.node->emitTrailBurst(1000, parent.object, trail.object, p, nullptr);
        ASSERT_EQ(trail.node->getParticles().size(), 1u);
        const Particle& got = trail.node->getParticles()[0];
        EXPECT_EQ(got.color.color, c.expected.color);
        EXPECT_EQ(got.startColor.color, c.expected.color);
        expectNear(got.position, vector3df(11, 0, 0));
        expectNear(got.velocity, vector3df(0, 0.501f, 0));
        EXPECT_EQ(got.angle, 1.5f);
        EXPECT_TRUE(trail.node->getSourceNodes().empty());
        parent.object->remove();
        trail.object->remove();
    }
}

TEST_F(ParticleSystemNodeTest, ADeathBurstFromAPointEmitterPlacesOneParticleWhereTheParticleDied)
{
    System main = makeSystem(1);
    System death = makeSystem(2);
    givePointEmitter(death.node, 50);
    main.object->getSettings().deathParticleSystemId.parse("2");
    QueuedEmitter* emitter = giveQueuedEmitter(main.node);
    emitter->queued = {record(vector3df(3, 4, 5), vector3df(), 0, 1005), record(vector3df(), vector3df(), 0, 100000)};
    // This call starts the clock, the one at 1001 brings both records to life, and 1010 lies past
    // the first one's end at 1005.
    main.node->doParticleSystem(1000);
    main.node->doParticleSystem(1001); // both born
    main.node->OnAnimate(1001);        // resolves the linked systems
    EXPECT_EQ(main.node->getDeathSystem(), death.object);
    main.node->doParticleSystem(1010); // the first one dies
    EXPECT_EQ(main.node->getParticles().size(), 1u);
    EXPECT_FALSE(death.object->isStandalone());
    ASSERT_EQ(death.node->getParticles().size(), 1u);
    expectNear(death.node->getParticles()[0].position, vector3df(3, 4, 5));
    // The burst moves the death object itself to the spot, not just the new record.
    expectNear(death.object->getAbsolutePosition(), vector3df(3, 4, 5));
}

TEST_F(ParticleSystemNodeTest, AParentMovingTwoUnitsOrMoreInOneUpdateLeavesNoTrail)
{
    struct Case
    {
        f32 speed; // units per ms, over 10 ms
        bool trails;
    };
    // Over 10 ms the speeds give 1, 2 and 5 units. The middle row sits right on the limit, which
    // already counts as too far.
    for (const Case& c : {Case{0.1f, true}, Case{0.2f, false}, Case{0.5f, false}}) {
        SCOPED_TRACE(c.speed);
        System main = makeSystem(1);
        System trail = makeSystem(2);
        givePointEmitter(trail.node, 50);
        main.object->getSettings().trailParticleSystemId.parse("2");
        QueuedEmitter* emitter = giveQueuedEmitter(main.node);
        emitter->queued = {record(vector3df(), vector3df(c.speed, 0, 0), 0, 100000)};
        main.node->doParticleSystem(1000);
        main.node->doParticleSystem(1010);
        // The link is found in all three rows, so an empty trail comes from the distance and not
        // from a missing system.
        EXPECT_EQ(main.node->getTrailSystem(), trail.object);
        EXPECT_EQ(!trail.node->getParticles().empty(), c.trails);
        main.object->remove();
        trail.object->remove();
    }
}

TEST_F(ParticleSystemNodeTest, RegistersOncePerFrameAndOnlyWithParticlesToDraw)
{
    System s = makeSystem(1);
    QueuedEmitter* emitter = giveQueuedEmitter(s.node);
    ITimer* timer = device()->getTimer();
    // OnRegisterSceneNode takes no time argument and runs the update by this timer, so the test
    // moves time on with setTime.
    runState().engineTimer = timer;
    timer->setTime(1000);
    s.node->OnRegisterSceneNode(); // starts the clock; no particles: not registered
    emitter->queued = {record(vector3df(), vector3df(0, 1, 0), 0, 100000)};
    timer->setTime(1010);
    s.node->OnRegisterSceneNode();
    ASSERT_EQ(s.node->getParticles().size(), 1u);
    const vector3df after = s.node->getParticles()[0].position;
    // Another view of the same frame: the particles stay where the first view left them.
    s.node->OnRegisterSceneNode();
    expectNear(s.node->getParticles()[0].position, after);
    // Three registrations make one call to the emitter: the first started the clock, and the third
    // came at the same time as the second.
    EXPECT_EQ(emitter->calls, 1u);
    // A node drawn by its parent still moves.
    s.node->setDrawnByParent(true);
    timer->setTime(1020);
    s.node->OnRegisterSceneNode();
    expectNear(s.node->getParticles()[0].position, after + vector3df(0, 10, 0));
}

TEST_F(ParticleSystemNodeTest, AttributesWriteEmitterAndAffectorsAndReadDropsThem)
{
    System s = makeSystem(1);
    givePointEmitter(s.node, 20);
    auto* gravity = new ParticleGravityAffector(vector3df(0, -1, 0), 100);
    s.node->addAffector(gravity);
    gravity->drop();
    s.node->setParticleSize(core::dimension2df(3, 4));

    io::IAttributes* out = fileSystem()->createEmptyAttributes();
    io::SAttributeReadWriteOptions editor;
    editor.Flags = io::EARWF_FOR_EDITOR;
    s.node->serializeAttributes(out, &editor);
    EXPECT_STREQ(out->getAttributeAsEnumeration("Emitter"), "Point");
    EXPECT_EQ(out->getAttributeAsFloat("ParticleHeight"), 4.0f);
    u32 affectorEntries = 0;
    // Several attributes may share the name Affector, so they are counted by index; a lookup by
    // name would find just one.
    for (u32 i = 0; i < out->getAttributeCount(); ++i)
        affectorEntries += core::stringc(out->getAttributeName(i)) == "Affector" ? 1u : 0u;
    EXPECT_EQ(affectorEntries, 2u); // the gravity affector, then the editor's empty one

    io::IAttributes* in = fileSystem()->createEmptyAttributes();
    in->addBool("GlobalParticles", true);
    in->addFloat("ParticleWidth", std::nanf(""));
    in->addFloat("ParticleHeight", 7.0f);
    in->addString("Emitter", "Box");
    // Reading clears the emitter and the affectors, and the name Box does not build a new emitter
    // here. Of the plain values, the height becomes 7 while the width keeps the 3 set earlier.
    s.node->deserializeAttributes(in);
    EXPECT_EQ(s.node->getEmitter(), nullptr);
    EXPECT_TRUE(s.node->getAffectors().empty());
    EXPECT_EQ(s.node->getParticleSize().Width, 3.0f); // not a number: kept
    EXPECT_EQ(s.node->getParticleSize().Height, 7.0f);
    out->drop();
    in->drop();
}
