/*
 * Drives the node emitter on a null device and checks the records of single calls. A test puts
 * scene objects into the fixture's list, gets an emitter from a helper, calls it with a time and
 * an interval, and compares the particles with the candidates, sources or spline points the
 * emitter reports. The list is shared by reference with the fake selector, so a test can swap the
 * objects between two calls on one emitter. Two derived fixtures add spline paths and real physics
 * bodies. Where bodies matter, the order is physics fetch, snapshot, next step, emit, and the
 * records must show the state at the snapshot.
 */
#include "visuals/ParticleNodeEmitter.h"
#include "common/NullDeviceTest.h"
#include "core/Random.h"
#include "core/RunState.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsServices.h"
#include "platform/physics/PxRigidActor.h"
#include "scene/SceneObject.h"
#include "scene/SplineObject.h"
#include "scene/Tags.h"

#include <IAttributes.h>
#include <IFileSystem.h>
#include <IMeshSceneNode.h>
#include <ISceneManager.h>
#include <SMesh.h>
#include <SMeshBuffer.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace irr;
using core::vector3df;

namespace {

// Stands in for the trigger layer's expressions: "EmitterObjectIDs" answers the objects the
// test chose, in its order; a "RequiredTags" text "tag:Name" is a tag test for that tag.
class FakeSelector : public ParticleObjectSelector
{
public:
    explicit FakeSelector(const std::vector<SceneObject*>& chosen) : m_chosen(chosen) {}
    void setText(const char* text) override { m_text = text; }
    const char* getText() const override { return m_text.c_str(); }
    // Replaces whatever the caller's list held and ignores the text, so an emitter finds the
    // chosen objects under any id string.
    void collectMatches(SceneObject*, std::vector<SceneObject*>& out) override { out = m_chosen; }
    // A reverse search from position 0 can match only at the very start, so "tag:Hot" is a tag
    // expression and a bare "Hot" is not.
    bool isTagExpression(SceneObject*) override { return m_text.rfind("tag:", 0) == 0; }
    bool accepts(SceneObject*, SceneObject* object) override
    {
        // Skips the four characters of "tag:". The text must have passed isTagExpression first,
        // since substr throws when the text is shorter than that.
        return object->hasTag(getTagId(m_text.substr(4).c_str()));
    }

private:
    // A reference, not a copy: a new assignment to the fixture's list is seen by a selector that
    // already exists. The list must outlive the selector.
    const std::vector<SceneObject*>& m_chosen;
    std::string m_text;
};

// Emitters are reference counted: the test holds the creation reference.
struct Drop
{
    // Irrlicht objects delete themselves when the last reference goes, so the smart pointer has to
    // drop and must not delete.
    void operator()(IReferenceCounted* p) const { p->drop(); }
};
using EmitterRef = std::unique_ptr<ParticleNodePointEmitter, Drop>;

// Equal minimum and maximum take the chance out of rate and life, so tests can work out exact
// counts. A rate of 10 means one particle every 100 ms, and each lives 1000 ms.
ParticleEmission steady(u32 rate)
{
    ParticleEmission e;
    e.minParticlesPerSecond = e.maxParticlesPerSecond = rate;
    e.minLifeTime = e.maxLifeTime = 1000;
    // Velocities are per millisecond: 0.01 is ten units a second straight up.
    e.direction.set(0.0f, 0.01f, 0.0f);
    return e;
}

// A box mesh of the half extents: eight corner vertices. The caller holds the creation reference.
scene::SMesh* cornerMesh(const vector3df& half)
{
    auto* mesh = new scene::SMesh;
    auto* mb = new scene::SMeshBuffer;
    // The three low bits of i pick the sign on each axis. For example i = 5, binary 101, gives +X,
    // -Y, +Z.
    for (int i = 0; i < 8; ++i)
        mb->Vertices.push_back(video::S3DVertex((i & 1) ? half.X : -half.X, (i & 2) ? half.Y : -half.Y,
                                                (i & 4) ? half.Z : -half.Z, 0, 1, 0, video::SColor(0xFFFFFFFF), 0, 0));
    // The buffer's box has to be right before the mesh's own is recalculated below, because the
    // mesh joins the boxes of its buffers.
    mb->recalculateBoundingBox();
    mesh->addMeshBuffer(mb);
    // The mesh took its own reference when the buffer was added, so this leaves the mesh as the
    // only holder.
    mb->drop();
    mesh->recalculateBoundingBox();
    return mesh;
}

// Base of all fixtures here. It installs the fake selector in the global visuals services for one
// test and puts the old services back afterwards.
class ParticleNodeEmitterTest : public test::NullDeviceTest
{
protected:
    void SetUp() override
    {
        NullDeviceTest::SetUp();
        // A fixed seed makes the random positions the same on every run, so the spread checks
        // cannot pass once and fail the next time.
        seedRandom(4242);
        // Saved before the change below, so that TearDown can restore the whole set, including
        // services that single tests replace.
        m_savedServices = visualsServices();
        visualsServices().makeObjectSelector = [this] { return std::make_unique<FakeSelector>(chosen); };
    }
    void TearDown() override
    {
        // The installed factory captures this fixture, so it must be gone from the global services
        // before the fixture is destroyed.
        visualsServices() = m_savedServices;
        NullDeviceTest::TearDown();
    }

    // A plain object whose box is centre ± half.
    SceneObject* object(const vector3df& centre, const vector3df& half = {1, 1, 1}, scene::ISceneNode* parent = nullptr)
    {
        auto* o = new SceneObject(parent ? parent : smgr()->getRootSceneNode(), smgr());
        // The parent node keeps the object alive; the returned pointer is valid for as long as the
        // object stays in the scene.
        o->drop();
        o->setPosition(centre);
        o->setScale(half);
        // Irrlicht refreshes absolute transforms only on request or while animating the scene.
        // Without this call the emitter would see the old place. A parent must be up to date
        // before its child.
        o->updateAbsolutePosition();
        return o;
    }

    // With the default box scale of zero all particles start at the box centre, which lets tests
    // compare positions exactly.
    EmitterRef emitter(u32 rate, const vector3df& boxScale = {}, f32 bot = 1.0f, f32 top = 1.0f)
    {
        EmitterRef e(new ParticleNodePointEmitter(boxScale, bot, top, steady(rate)));
        e->setEmitterObjectIds("any");
        return e;
    }

    // The records of one call.
    static std::vector<Particle> emit(ParticleNodePointEmitter& e, u32 now, u32 dt)
    {
        Particle* out = nullptr;
        const s32 n = e.emit(now, dt, out);
        // The records are copied out of the array the emitter points at, so the test does not
        // depend on that array later. A count of zero or less never touches the pointer.
        return n > 0 ? std::vector<Particle>(out, out + n) : std::vector<Particle>();
    }

    // The objects the selector answers, in the order they should emit. The scene owns them.
    std::vector<SceneObject*> chosen;
    VisualsServices m_savedServices;
};

TEST_F(ParticleNodeEmitterTest, EachCandidateEmitsTheAmountInMatchOrder)
{
    SceneObject* a = object({10, 0, 0});
    SceneObject* b = object({20, 0, 0});
    SceneObject* c = object({30, 0, 0});
    chosen = {a, b, c};
    EmitterRef e = emitter(10); // interval 100 ms: 200 ms give two each (2 + 0.5 truncated)
    // Only a system that is not global records which object each particle came from.
    e->setGlobal(false);
    const std::vector<Particle> out = emit(*e, 1000, 200);
    ASSERT_EQ(out.size(), 6u);
    ASSERT_EQ(e->getSources().size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        // Two records per object: i / 2 maps records 0 and 1 to a, 2 and 3 to b, 4 and 5 to c.
        EXPECT_EQ(out[i].position, chosen[i / 2]->getAbsolutePosition()) << "box centre, record " << i;
        EXPECT_EQ(e->getSources()[i], chosen[i / 2]);
        EXPECT_EQ(out[i].startTime, 1000u);
        EXPECT_EQ(out[i].endTime, 2000u);
    }
    e->setGlobal(true);
    EXPECT_EQ(emit(*e, 1200, 200).size(), 6u);
    EXPECT_TRUE(e->getSources().empty()) << "global systems keep no sources";
}

TEST_F(ParticleNodeEmitterTest, CandidatesTakeTaggedChildrenAndTheTagFilter)
{
    SceneObject* a = object({0, 0, 0});
    // The parent sits at the origin with scale 1, so the child's relative position is also its
    // absolute one.
    object({5, 0, 0}, {1, 1, 1}, a)->setTags("ParticlePoint");
    object({7, 0, 0}, {1, 1, 1}, a); // untagged: not a candidate
    // The tag counts also when it is one of several in the list.
    object({9, 0, 0}, {1, 1, 1}, a)->setTags("Other, ParticlePoint");
    SceneObject* hidden = object({0, 20, 0});
    hidden->setVisible(false);
    SceneObject* hot = object({0, 40, 0});
    hot->setTags("Hot");
    chosen = {a, hidden, hot};

    EmitterRef e = emitter(10);
    // 120 ms at one per 100 ms is 1.2, plus 0.5 and truncated: one particle for each visible
    // candidate.
    std::vector<Particle> out = emit(*e, 0, 120);
    EXPECT_EQ(e->getCandidates().size(), 5u) << "a, its two points, hidden, hot";
    ASSERT_EQ(out.size(), 4u) << "the hidden object emits nothing";
    EXPECT_EQ(out[1].position, vector3df(5, 0, 0));
    EXPECT_EQ(out[2].position, vector3df(9, 0, 0));
    EXPECT_EQ(out[3].position, vector3df(0, 40, 0));

    e->setRequiredTags("tag:Hot");
    out = emit(*e, 150, 120);
    // The filter applies to the candidates themselves, so a and its tagged points drop out too,
    // not only their particles.
    EXPECT_EQ(e->getCandidates().size(), 1u);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].position, vector3df(0, 40, 0));
    e->setRequiredTags("Hot"); // one plain reference: no filter
    emit(*e, 300, 10);
    EXPECT_EQ(e->getCandidates().size(), 5u) << "candidates are found also when nothing is due";
}

TEST_F(ParticleNodeEmitterTest, WithoutSelectorsNothingIsEmittedButTheTimeIsSpent)
{
    chosen = {object({0, 0, 0})};
    // The factory is emptied before the emitter is made, so the emitter has no way to get a
    // selector in its first call.
    visualsServices().makeObjectSelector = nullptr;
    EmitterRef e = emitter(10);
    EXPECT_TRUE(emit(*e, 0, 250).empty());
    visualsServices().makeObjectSelector = [this] { return std::make_unique<FakeSelector>(chosen); };
    // 50 ms is under the 100 ms interval. Had the earlier 250 ms been kept, 300 ms would have
    // gathered and particles would be due.
    EXPECT_TRUE(emit(*e, 250, 50).empty()) << "the 250 ms were used up by the empty call";
    // The 50 ms of the call before still count: with these 60 they make 110 ms, just past one
    // interval.
    EXPECT_EQ(emit(*e, 300, 60).size(), 1u) << "the selector is made once the service is there";
}

TEST_F(ParticleNodeEmitterTest, PositionsFillTheScaledBox)
{
    // The object's box: centre (10, 0, 0), half extents (2, 3, 4).
    const vector3df centre(10, 0, 0), half(2, 3, 4);
    struct Case
    {
        const char* name;
        vector3df boxScale;
        f32 bot, top;
        // Where the x range at the bottom and at the top lies, in half extents from the centre.
        f32 bottomLow, bottomHigh, topLow, topHigh;
        // Factor on the half height of the box; the bottom and top shares narrow only x and z.
        f32 heightScale;
    } cases[] = {
        {"unit", {1, 1, 1}, 1, 1, -1, 1, -1, 1, 1},          {"double", {2, 2, 2}, 1, 1, -2, 2, -2, 2, 2},
        {"centre", {0, 0, 0}, 1, 1, 0, 0, 0, 0, 0},          {"bottom half", {1, 1, 1}, 0.5f, 1, -0.5f, 0, -1, 1, 1},
        {"top half", {1, 1, 1}, 1, 0.5f, -1, 1, 0, 0.5f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        chosen = {object(centre, half)};
        // 200 a second is one every 5 ms, so 2000 ms give exactly 400, enough to show the shape of
        // the region.
        EmitterRef e = emitter(200, c.boxScale, c.bot, c.top);
        const std::vector<Particle> out = emit(*e, 0, 2000); // 400 particles
        ASSERT_EQ(out.size(), 400u);
        vector3df lo(1e9f, 1e9f, 1e9f), hi(-1e9f, -1e9f, -1e9f);
        // In the "centre" case the height scale is 0 and both faces coincide; the share below is
        // then set to 0 to avoid dividing by zero.
        const f32 bottom = centre.Y - half.Y * c.heightScale, top = centre.Y + half.Y * c.heightScale;
        for (const Particle& p : out) {
            lo.set(std::min(lo.X, p.position.X), std::min(lo.Y, p.position.Y), std::min(lo.Z, p.position.Z));
            hi.set(std::max(hi.X, p.position.X), std::max(hi.Y, p.position.Y), std::max(hi.Z, p.position.Z));
            // Share of the way from the top face to the bottom face.
            const f32 f = top > bottom ? (top - p.position.Y) / (top - bottom) : 0.0f;
            for (int axis : {0, 2}) {
                const f32 h = axis == 0 ? half.X : half.Z;
                const f32 v = (axis == 0 ? p.position.X : p.position.Z) - (axis == 0 ? centre.X : centre.Z);
                // The allowed range runs linearly from the top face to the bottom face. For
                // "bottom half" on x, with half extent 2: at f = 0 it is -2 to 2, at f = 1 it is
                // -1 to 0, and halfway down it is -1.5 to 1.
                const f32 low = (c.topLow + (c.bottomLow - c.topLow) * f) * h;
                const f32 high = (c.topHigh + (c.bottomHigh - c.topHigh) * f) * h;
                ASSERT_GE(v, low - 1e-3f) << "axis " << axis << " at f " << f;
                ASSERT_LE(v, high + 1e-3f) << "axis " << axis << " at f " << f;
            }
            ASSERT_GE(p.position.Y, bottom - 1e-4f);
            ASSERT_LE(p.position.Y, top + 1e-4f);
        }
        // The region is filled, not a corner of it: most of the wider face's width is reached.
        const f32 wide = std::max(c.bottomHigh - c.bottomLow, c.topHigh - c.topLow) * half.X;
        // The width needs a looser bound than the height, since a tapered box reaches its full
        // width only near one face. In the "centre" case both bounds are 0.
        EXPECT_GE(hi.X - lo.X, wide * 0.7f);
        EXPECT_GE(hi.Y - lo.Y, 2 * half.Y * c.heightScale * 0.9f);
    }
}

TEST_F(ParticleNodeEmitterTest, OffsetTurnsWithTheObjectAndKeepsItsLength)
{
    SceneObject* o = object({0, 0, 0}, {3, 3, 3});
    o->setRotation(vector3df(0, 90, 0));
    o->updateAbsolutePosition();
    chosen = {o};
    EmitterRef e = emitter(10);
    e->setOffset(vector3df(2, 0, 0));
    const std::vector<Particle> out = emit(*e, 0, 120);
    ASSERT_EQ(out.size(), 1u);
    // A quarter turn about y takes +x to -z. The object's scale of 3 must not stretch the offset,
    // or z would be -6.
    EXPECT_TRUE(out[0].position.equals(vector3df(0, 0, -2), 1e-4f)) << out[0].position.X << " " << out[0].position.Z;
}

// ---- splines

class ParticleSplineEmitterTest : public ParticleNodeEmitterTest
{
protected:
    // A straight two-point path from the origin along x.
    SplineObject* path(f32 length)
    {
        auto* head = new SplineObject(smgr()->getRootSceneNode(), smgr());
        head->drop();
        // The second point is a child of the first, and its position is relative to it. As the
        // head lies at the origin, the path is exactly as long as asked.
        auto* end = new SplineObject(head, smgr());
        end->drop();
        end->setTime(1.0f);
        end->setPosition(vector3df(length, 0, 0));
        // Head first: the end's absolute position is computed from its parent's.
        head->updateAbsolutePosition();
        end->updateAbsolutePosition();
        return head;
    }
    EmitterRef splineEmitter(u32 rate)
    {
        EmitterRef e = emitter(rate);
        e->setSplineMode(true);
        e->setSpacingDistance(1.0f);
        return e;
    }
};

TEST_F(ParticleSplineEmitterTest, PointsOneSpacingApartWalkedInTurn)
{
    chosen = {object({50, 0, 0}), path(10.0f)}; // the plain object is no spline: skipped
    EmitterRef e = splineEmitter(10);
    std::vector<Particle> out = emit(*e, 1000, 300); // three a call
    const auto& points = e->getSplinePoints();
    // Ten units cut one unit apart make 11 points with both ends counted; the bounds allow one
    // more or less.
    ASSERT_GE(points.size(), 10u);
    ASSERT_LE(points.size(), 12u);
    EXPECT_EQ(points.front(), vector3df(0, 0, 0));
    for (size_t i = 1; i < points.size(); ++i)
        EXPECT_NEAR(points[i].getDistanceFrom(points[i - 1]), 1.0f, 1e-3f) << "point " << i;
    EXPECT_TRUE(e->getSplineNormals().empty());

    std::vector<vector3df> seen;
    // Runs past a full walk by at least three particles so that the wrap is seen. With 11 points
    // it needs 14, so five batches of three.
    while (seen.size() < points.size() + 3) {
        ASSERT_EQ(out.size(), 3u);
        for (const Particle& p : out)
            seen.push_back(p.position);
        out = emit(*e, 1000, 300);
    }
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], points[i % points.size()]) << "particle " << i << " wraps at the end";
    EXPECT_EQ(out[0].endTime, 1000u + 250u) << "lives scale with the length: 1000 x 10 / 40";

    // Turned directions: z towards the origin, x sideways (d x up), y up again (s x d).
    e->setTransformDirection(true);
    e->setDirection(vector3df(0.01f, 0.03f, 0.02f));
    out = emit(*e, 1000, 300);
    // Points near the origin are left out, because a particle that starts there has no direction
    // towards it. For the others, 0.02 along z becomes -0.02 on x, and 0.01 along x becomes -0.01
    // on z.
    for (const Particle& p : out)
        if (p.position.X > 0.5f)
            EXPECT_TRUE(p.velocity.equals(vector3df(-0.02f, 0.03f, -0.01f), 1e-6f))
                << p.velocity.X << " " << p.velocity.Y << " " << p.velocity.Z;
}

TEST_F(ParticleSplineEmitterTest, ShortSplinesAndGroundNormals)
{
    chosen = {path(0.5f)};
    EmitterRef shortOne = splineEmitter(10);
    // 350 ms would make four particles due, so the empty result comes from the missing points and
    // not from the time.
    EXPECT_TRUE(emit(*shortOne, 0, 350).empty()) << "under one unit: no points";
    EXPECT_TRUE(shortOne->getSplinePoints().empty());

    chosen = {path(4.0f)};
    EmitterRef facing = splineEmitter(10);
    facing->setFaceNormal(true);
    std::vector<Particle> out = emit(*facing, 0, 120);
    ASSERT_EQ(out.size(), 1u);
    ASSERT_EQ(facing->getSplineNormals().size(), facing->getSplinePoints().size());
    EXPECT_EQ(facing->getSplinePoints()[1], vector3df(1, 0, 0)) << "no ground known: the point stays";
    EXPECT_EQ(out[0].startVelocity, vector3df(0, 1, 0)) << "and faces up";

    // Ground two units below, tilted.
    const vector3df tilt = vector3df(1, 1, 0).normalize();
    // A fake ground: it reports a hit two units under the ray's start with a fixed normal,
    // whatever the ray's length.
    visualsServices().surfaceNormal = [tilt](const core::line3df& ray, vector3df& hit) {
        hit = ray.start - vector3df(0, 2, 0);
        return tilt;
    };
    EmitterRef grounded = splineEmitter(10);
    grounded->setFaceNormal(true);
    out = emit(*grounded, 0, 200);
    ASSERT_EQ(out.size(), 2u);
    // The second particle takes the second point, dropped to the ground and lifted 0.01 along the
    // normal. The tolerance is far smaller than that lift, so a missing lift would fail.
    EXPECT_TRUE(out[1].position.equals(vector3df(1, -2, 0) + tilt * 0.01f, 1e-5f));
    EXPECT_TRUE(out[1].startVelocity.equals(tilt));
}

// ---- bodies

class ParticleBodyEmitterTest : public ParticleNodeEmitterTest
{
protected:
    // The base SetUp runs first, so the frame counter installed at the end goes away when the
    // saved services are restored.
    void SetUp() override
    {
        ParticleNodeEmitterTest::SetUp();
        globalPhysicsStep = 0.0167f;
        physicsServices() = PhysicsServices();
        m_physics = std::make_unique<PhysicsManager>();
        ASSERT_TRUE(m_physics->init());
        setObjectPhysicsManager(m_physics.get());
        runState().runtimeActive = true;
        visualsServices().runningFrameCount = [this] { return frames; };
    }
    void TearDown() override
    {
        // The objects must go while the physics manager still exists, as their bodies belong to
        // its world. The global pointer is cleared next, and only then is the manager destroyed.
        smgr()->getRootSceneNode()->removeAll();
        runState().runtimeActive = false;
        setObjectPhysicsManager(nullptr);
        m_physics.reset();
        physicsServices() = PhysicsServices();
        ParticleNodeEmitterTest::TearDown();
    }

    // Makes a unit crate with a body in the named physics state. Gravity is off so that a velocity
    // set by a test is not changed by falling.
    PhysicsObject* crate(const char* state, const vector3df& at)
    {
        auto* o = new PhysicsObject(smgr()->getRootSceneNode(), smgr());
        o->drop();
        io::IAttributes* a = fileSystem()->createEmptyAttributes(driver());
        a->addEnum("PhysicsState", state, physicsStateLiterals);
        a->addVector3d("BoxExtents", vector3df(1, 1, 1));
        a->addVector3d("Position", at);
        a->addBool("DisableGravity", true);
        // Reading the attributes is what gives the object its body; the tests ask for the rigid
        // body right after this.
        o->deserializeAttributes(a);
        a->drop();
        return o;
    }

    std::unique_ptr<PhysicsManager> m_physics;
    // Answer of the running frame count service, read through the fixture so a test can change it
    // between calls. Ten is late enough for velocities to be lent.
    unsigned frames = 10;
};

TEST_F(ParticleBodyEmitterTest, MovingBodiesLendTheirVelocity)
{
    PhysicsObject* moving = crate("Dynamic", {0, 0, 0});
    ASSERT_NE(moving->getRigidDynamic(), nullptr);
    chosen = {moving};
    EmitterRef e = emitter(10);
    e->setAddNodeVelocity(1.0f);
    // Body speeds are per second and particle velocities per millisecond: 20 becomes 0.02, added
    // to the emitter's own 0.01 upwards. Speed 59 is still lent, 60 is not.
    struct Case
    {
        vector3df velocity;
        unsigned frames;
        vector3df inherited; // per millisecond
    } cases[] = {
        {{20, 0, 0}, 10, {0.02f, 0, 0}},
        {{20, 0, 0}, 2, {0, 0, 0}},  // right after a load
        {{0, 0, 60}, 10, {0, 0, 0}}, // too fast to be real
        {{0, 0, 59}, 10, {0, 0, 0.059f}},
    };
    u32 now = 0;
    for (const Case& c : cases) {
        moving->setLinearVelocity(c.velocity);
        frames = c.frames;
        e->snapshotBodies(); // the owner's tick, after the physics fetch
        // The draw emits while physics steps again: what the body does meanwhile is not read.
        moving->setLinearVelocity(vector3df(0, 0, -30));
        const std::vector<Particle> out = emit(*e, now += 120, 120);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_TRUE(out[0].velocity.equals(vector3df(0, 0.01f, 0) + c.inherited, 1e-5f))
            << c.frames << " frames, speed " << c.velocity.getLength();
        EXPECT_EQ(out[0].startVelocity, out[0].velocity);
    }
    PhysicsObject* still = crate("Static", {5, 0, 0});
    chosen = {still};
    e->setAddNodeVelocity(1.0f);
    e->snapshotBodies();
    EXPECT_TRUE(emit(*e, now += 120, 120).at(0).velocity.equals(vector3df(0, 0.01f, 0))) << "static bodies lend none";
}

// The draw emits while the physics steps on its dispatcher thread: the emitter reads only what
// the tick took after the fetch, so that a ThreadSanitizer build reports no race here and the
// velocities lent are the tick's, whatever the steps have done to the falling body since.
TEST_F(ParticleBodyEmitterTest, EmittingWhileThePhysicsStepsOnItsThreadReadsTheTicksSnapshot)
{
    PhysicsObject* falling = crate("Dynamic", {0, 0, 0});
    ASSERT_NE(falling->getRigidDynamic(), nullptr);
    // The crate helper switched gravity off; here the body has to change speed during the steps,
    // or a late read would go unnoticed.
    falling->getRigidDynamic()->setActorFlag(px::PxActorFlag::eDISABLE_GRAVITY, false);
    falling->setLinearVelocity(vector3df(5, 0, 0));
    chosen = {falling};
    // One particle a millisecond: 16 for each 16 ms frame, about 128 over the eight frames.
    EmitterRef e = emitter(1000);
    e->setAddNodeVelocity(1.0f);
    // The two ticks after a load step nothing.
    for (int i = 0; i < 2; ++i) {
        m_physics->accumulateStep(globalPhysicsStep);
        m_physics->beginSimulation();
        m_physics->fetchSimulation(true);
    }
    u32 now = 0;
    std::size_t emitted = 0;
    int stepping = 0;
    for (int frame = 0; frame < 8; ++frame) {
        m_physics->fetchSimulation(true); // the start of the tick
        e->snapshotBodies();              // the owner's tick
        // Read between the fetch and the next step, when the body still has the speed the snapshot
        // saw.
        const vector3df lent = falling->getLinearVelocity() / 1000.0f + vector3df(0, 0.01f, 0);
        // Four steps at once keep the physics thread busy long enough to overlap with the emit
        // call.
        m_physics->accumulateStep(4 * globalPhysicsStep);
        m_physics->beginSimulation();
        stepping += m_physics->isSimulating() ? 1 : 0;
        // The draw comes while the steps run or after they have sped the fall up.
        if (frame % 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        for (const Particle& p : emit(*e, now += 16, 16)) {
            EXPECT_TRUE(p.velocity.equals(lent, 1e-6f)) << frame << ": " << p.velocity.Y << " for " << lent.Y;
            ++emitted;
        }
    }
    // Ends the last step before the body is read below and before the fixture takes the scene and
    // the manager down.
    m_physics->fetchSimulation(true);
    EXPECT_GT(emitted, 50u);
    EXPECT_GT(stepping, 4) << "the steps ran on their thread while the draw emitted";
    // Eight frames of four 0.0167 s steps ask for about 0.53 s of falling.
    EXPECT_LT(falling->getLinearVelocity().Y, -5.0f) << "it fell";
}

// A body of a character's kind: its particles start about its centre of mass.
class CharacterLikeBody : public PhysicsObject
{
public:
    using PhysicsObject::PhysicsObject;
    // Only the reported type differs from a plain physics object, so the type alone must make the
    // emitter use the centre of mass.
    irr::scene::ESCENE_NODE_TYPE getType() const override
    {
        return static_cast<irr::scene::ESCENE_NODE_TYPE>(SOT_CHARACTER);
    }
};

TEST_F(ParticleBodyEmitterTest, ACharactersCentreOfMassIsReadInTheTickNotInTheDraw)
{
    auto* walker = new CharacterLikeBody(smgr()->getRootSceneNode(), smgr());
    walker->drop();
    walker->setPosition(vector3df(0, 0, 0));
    walker->updateAbsolutePosition();
    chosen = {walker};
    // The tiny box scale shrinks the start region to almost a point, so the position can be
    // compared with the centre itself.
    EmitterRef e = emitter(10, vector3df(0.001f, 0.001f, 0.001f));
    e->snapshotBodies(); // the owner's tick, after the physics fetch
    const vector3df centre = walker->getWorldCenterOfMass();
    // The draw emits while physics moves the body on: the centre read in the tick stands.
    walker->setPosition(vector3df(40, 0, 0));
    walker->updateAbsolutePosition();
    std::vector<Particle> out = emit(*e, 120, 120);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(out[0].position.equals(centre, 0.01f)) << out[0].position.X;
    e->snapshotBodies();
    out = emit(*e, 240, 120);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(out[0].position.equals(walker->getWorldCenterOfMass(), 0.01f)) << "the next tick reads it afresh";
}

TEST_F(ParticleBodyEmitterTest, BigBodiesEmitOnTheirMeshUnlessTurned)
{
    const vector3df half(20, 2, 20);
    auto* big = new PhysicsObject(smgr()->getRootSceneNode(), smgr());
    big->drop();
    big->setPosition(vector3df(100, 0, 0));
    scene::SMesh* mesh = cornerMesh(half);
    scene::IMeshSceneNode* meshNode = smgr()->addMeshSceneNode(mesh, big);
    mesh->drop();
    meshNode->setName("MeshNode");
    // Comes after the mesh node is added, so that the object's box takes in the mesh.
    big->updateBoundingBox();
    meshNode->updateAbsolutePosition();
    chosen = {big};

    EmitterRef e = emitter(10);
    e->setGlobal(false);
    std::vector<Particle> out = emit(*e, 0, 120);
    ASSERT_FALSE(out.empty());
    for (const Particle& p : out) {
        const vector3df local = p.position - vector3df(100, 0, 0);
        // All vertices of the mesh are corners, so a particle on the mesh has the full half extent
        // on each axis; one from inside the box would not.
        EXPECT_TRUE(core::equals(std::abs(local.X), half.X) && core::equals(std::abs(local.Y), half.Y)
                    && core::equals(std::abs(local.Z), half.Z))
            << "on a corner: " << local.X << " " << local.Y << " " << local.Z;
    }
    EXPECT_EQ(e->getSources().size(), out.size());

    big->setTags("Lava");
    // The tag is read at emit time: adding it changes the very next call, on the same emitter.
    out = emit(*e, 120, 120);
    EXPECT_EQ(e->getInnerMeshEmitter().getMaxParticlesPerSecond(), 100u) << "lava: ten times the rate";
    EXPECT_EQ(e->getInnerMeshEmitter().getOffset(), vector3df(100, -3, 0)) << "and three units lower";
    big->setTags("");

    big->setRotation(vector3df(0, 30, 0));
    big->updateAbsolutePosition();
    meshNode->updateAbsolutePosition();
    out = emit(*e, 240, 120);
    // Once turned, the object is back to the usual rule: 120 ms give one particle, at the centre
    // because the box scale is zero.
    ASSERT_EQ(out.size(), 1u);
    EXPECT_LE(out[0].position.getDistanceFrom(vector3df(100, 0, 0)), 0.001f) << "turned: the box centre";
}

TEST_F(ParticleNodeEmitterTest, NoCallBuildsMoreThanOneSystemHolds)
{
    for (int i = 0; i < 200; ++i)
        chosen.push_back(object({static_cast<f32>(i), 0, 0}));
    EmitterRef e = emitter(200);
    // The maximum goes up first, so the minimum never stands above it. Each of the 200 objects
    // would then be due 100000 particles, and the call must stop at the limit for one system.
    e->setMaxParticlesPerSecond(100000);
    e->setMinParticlesPerSecond(100000);
    const std::vector<Particle> out = emit(*e, 0, 1000);
    EXPECT_EQ(out.size(), kMaxParticlesPerSystem);
}

} // namespace
