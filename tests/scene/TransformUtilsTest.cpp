/*
 * Checks helpers that convert between world and parent space, turn directions into rotations,
 * project points onto the screen and find nearest points. Many tests build small node trees on a
 * null device, apply a helper and read the result back from the node or its absolute matrix. An
 * absolute matrix is computed from the parent's, so trees are updated from the top down before a
 * helper relies on them. Values are compared within a tolerance, while some degenerate inputs are
 * only required to give finite numbers.
 */
#include "core/util/TransformUtils.h"

#include "VectorExpect.h"
#include "common/NullDeviceTest.h"

#include <ICameraSceneNode.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>
#include <gtest/gtest.h>

#include <cmath>

using namespace irr;
using core::vector3df;

namespace {

// Rejects NaN as well as infinity, the usual results of dividing by a zero scale or length.
bool isFinite(const vector3df& v) { return std::isfinite(v.X) && std::isfinite(v.Y) && std::isfinite(v.Z); }

class TransformUtilsTest : public test::NullDeviceTest
{
protected:
    // A grandparent and a parent with the given poses; the child is returned.
    scene::ISceneNode* chain(const vector3df& gpPos, const vector3df& gpRot, const vector3df& gpScale,
                             const vector3df& pPos, const vector3df& pRot, const vector3df& pScale)
    {
        scene::ISceneNode* gp = smgr()->addEmptySceneNode();
        gp->setPosition(gpPos);
        gp->setRotation(gpRot);
        gp->setScale(gpScale);
        scene::ISceneNode* p = smgr()->addEmptySceneNode(gp);
        p->setPosition(pPos);
        p->setRotation(pRot);
        p->setScale(pScale);
        // Grandparent first: the parent's absolute matrix is built from it and would otherwise use
        // a stale pose.
        gp->updateAbsolutePosition();
        p->updateAbsolutePosition();
        return smgr()->addEmptySceneNode(p);
    }
};

// The scales are uniform in every row. A non-uniform scale combined with a rotation can shear the
// matrix, and it could then no longer be split back into the scale and rotation that were asked
// for.
TEST_F(TransformUtilsTest, WorldSettersLandTheChildWhereAskedThroughParentsAndScales)
{
    struct Case
    {
        vector3df gpPos, gpRot, gpScale, pPos, pRot, pScale;
    };
    // In the second row the parent sits at x = 10 with scale 2, so world position (12, -4, 6)
    // becomes local (1, -2, 3) and world scale 1.5 becomes local 0.75.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {10, 0, 0}, {0, 0, 0}, {1, 1, 1}},
        {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {10, 0, 0}, {0, 0, 0}, {2, 2, 2}},
        {{5, 1, -3}, {0, 90, 0}, {1, 1, 1}, {1, 2, 3}, {30, 0, 0}, {1, 1, 1}},
        {{5, 1, -3}, {0, 45, 0}, {2, 2, 2}, {1, 2, 3}, {0, 0, 20}, {0.5f, 0.5f, 0.5f}},
        {{-4, 0, 7}, {10, 20, 30}, {3, 3, 3}, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}},
    };
    const vector3df worldPosition(12, -4, 6);
    const vector3df worldRotation(10, 35, 25);
    const vector3df worldScale(1.5f, 1.5f, 1.5f);
    for (const Case& c : cases) {
        scene::ISceneNode* child = chain(c.gpPos, c.gpRot, c.gpScale, c.pPos, c.pRot, c.pScale);
        setWorldPosition(child, worldPosition);
        setWorldRotation(child, worldRotation);
        setWorldScale(child, worldScale);
        // The setters change the child's relative values, so its absolute matrix is refreshed
        // before being read.
        child->updateAbsolutePosition();
        const core::matrix4& m = child->getAbsoluteTransformation();
        expectNear(m.getTranslation(), worldPosition);
        expectNear(m.getScale(), worldScale);
        expectNear(m.getRotationDegrees(), worldRotation, 0.01f);
        // The pure conversions have to agree with what the setters stored on the child.
        expectNear(worldToLocalPosition(child, worldPosition), child->getPosition());
        expectNear(worldToLocalRotation(child, worldRotation), child->getRotation(), 0.01f);
    }
}

TEST_F(TransformUtilsTest, KnownLocalValuesUnderSimpleParents)
{
    scene::ISceneNode* parent = smgr()->addEmptySceneNode();
    parent->setPosition({10, 0, 0});
    // Refreshed before the conversion, so that the parent's (10, 0, 0) can be taken off: 12 - 10 =
    // 2.
    parent->updateAbsolutePosition();
    scene::ISceneNode* child = smgr()->addEmptySceneNode(parent);
    setWorldPosition(child, {12, 0, 0});
    expectNear(child->getPosition(), {2, 0, 0});

    scene::ISceneNode* turned = smgr()->addEmptySceneNode();
    turned->setRotation({0, 90, 0});
    turned->updateAbsolutePosition();
    scene::ISceneNode* rider = smgr()->addEmptySceneNode(turned);
    // The parent already supplies the 90 degrees, which leaves nothing for the child to add.
    setWorldRotation(rider, {0, 90, 0});
    expectNear(rider->getRotation(), {0, 0, 0});

    // Under the root the values are taken unchanged.
    scene::ISceneNode* free = smgr()->addEmptySceneNode();
    setWorldPosition(free, {1, 2, 3});
    setWorldScale(free, {4, 5, 6});
    expectNear(free->getPosition(), {1, 2, 3});
    expectNear(free->getScale(), {4, 5, 6});
}

// A zero scale flattens the parent's matrix, so it has no inverse and no local position can reach
// (3, 3, 3). The test therefore asks for finite values and not for particular ones.
TEST_F(TransformUtilsTest, ZeroScaledParentLeavesTheChildFinite)
{
    scene::ISceneNode* child = chain({1, 0, 0}, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0});
    setWorldPosition(child, {3, 3, 3});
    setWorldRotation(child, {0, 45, 0});
    EXPECT_TRUE(isFinite(child->getPosition()));
    EXPECT_TRUE(isFinite(child->getRotation()));
}

TEST_F(TransformUtilsTest, RelativeTransformGivesBInAsFrame)
{
    scene::ISceneNode* a = smgr()->addEmptySceneNode();
    a->setPosition({0, 0, 5});
    a->setRotation({0, 90, 0});
    a->setScale({3, 3, 3}); // left out of the frame
    a->updateAbsolutePosition();
    scene::ISceneNode* b = smgr()->addEmptySceneNode();
    b->setPosition({1, 0, 5});
    b->setRotation({0, 90, 0});
    b->updateAbsolutePosition();
    const core::matrix4 r = getRelativeTransform(a, b);
    // A yaw of 90 carries a's +Z onto world +X, so the world offset (1, 0, 0) reads as (0, 0, 1).
    // Had a's scale counted, the length would be a third.
    expectNear(r.getTranslation(), {0, 0, 1}); // +X in world is -Z... turned by 90 about Y: local +Z
    expectNear(r.getRotationDegrees(), {0, 0, 0});
    EXPECT_TRUE(getRelativeTransform(a, a).isIdentity());
    EXPECT_TRUE(getRelativeTransform(nullptr, b).isIdentity());
}

TEST_F(TransformUtilsTest, DirectionsTurnPlusZOntoThemselvesEvenWhenVertical)
{
    // The list mixes lengths other than 1, exact verticals and one almost vertical direction. A
    // vertical direction has no heading of its own, which is where a yaw calculation can break
    // down.
    const vector3df directions[] = {{0, 0, 1}, {1, 0, 0},  {0, 0, -3},       {1, 1, 0},
                                    {0, 1, 0}, {0, -2, 0}, {0.f, 1.f, 1e-8f}};
    for (vector3df d : directions) {
        // normalize() changes a vector in place, so a copy is normalised and the helper still
        // receives the raw length, such as (0, 0, -3).
        const vector3df expected = vector3df(d).normalize();
        const vector3df rotation = directionToRotationUpright(d);
        ASSERT_TRUE(isFinite(rotation)) << d.X << " " << d.Y << " " << d.Z;
        core::matrix4 m;
        m.setRotationDegrees(rotation);
        vector3df z(0, 0, 1);
        m.rotateVect(z);
        // Checks where +Z ends up and not the angles, since several Euler triples can describe one
        // direction.
        expectNear(z, expected);
    }
    vector3df zero(0, 0, 0);
    expectNear(directionToRotationUpright(zero), {0, 0, 0});
}

TEST_F(TransformUtilsTest, SlerpDirectionBlendsAndEndsOnB)
{
    const vector3df b(1, 0, 0);
    expectNear(slerpDirection({0, 0, 1}, b, 1.f), b);
    expectNear(slerpDirection({0, 0, 1}, b, 0.f), {0, 0, 1});
    expectNear(slerpDirection({0, 0, 1}, b, 0.5f), vector3df(1, 0, 1).normalize());
    // Starts from a vertical direction, where only finiteness is demanded.
    EXPECT_TRUE(isFinite(slerpDirection({0, 1, 0}, {0, 0, 1}, 0.5f)));
}

TEST_F(TransformUtilsTest, FaceAwayTurnsTheNodesZAwayFromThePoint)
{
    scene::ISceneNode* node = smgr()->addEmptySceneNode();
    node->setPosition({0, 0, 0});
    node->updateAbsolutePosition();
    faceAwayFromPoint(node, {0, 0, 5});
    // The new rotation reaches the absolute matrix on this update; without it z would still show
    // the old heading.
    node->updateAbsolutePosition();
    vector3df z(0, 0, 1);
    node->getAbsoluteTransformation().rotateVect(z);
    expectNear(z, {0, 0, -1});
}

TEST_F(TransformUtilsTest, ProjectionInFrontAndBehindTheCamera)
{
    s32 x = 0, y = 0;
    EXPECT_FALSE(worldToScreen(smgr(), {0, 0, 0}, x, y)); // no camera yet
    // -1000 marks a point with no screen position.
    EXPECT_EQ(x, -1000);
    expectNear(getMainCameraPosition(smgr()), {0, 0, 0});

    scene::ICameraSceneNode* camera = smgr()->addCameraSceneNode(nullptr, {0, 0, -10}, {0, 0, 0});
    camera->updateAbsolutePosition();
    camera->OnRegisterSceneNode();
    camera->render(); // the view matrix, as the draw sets it
    const core::dimension2du size = driver()->getCurrentRenderTargetSize();
    ASSERT_TRUE(worldToScreen(smgr(), {0, 0, 0}, x, y));
    EXPECT_EQ(x, static_cast<s32>(size.Width) / 2);
    EXPECT_EQ(y, static_cast<s32>(size.Height) / 2);

    ASSERT_TRUE(worldToScreen(smgr(), {2, 2, 0}, x, y));
    // Screen y grows downwards, so a point above the centre has a smaller y.
    EXPECT_GT(x, static_cast<s32>(size.Width) / 2);
    EXPECT_LT(y, static_cast<s32>(size.Height) / 2);

    EXPECT_FALSE(worldToScreen(smgr(), {0, -2000, 0}, x, y));
    EXPECT_EQ(x, -1000);
    EXPECT_EQ(y, -1000);

    // Behind the camera and to its right: pinned to the bottom edge on the right-hand side.
    EXPECT_FALSE(worldToScreen(smgr(), {3, 0, -20}, x, y));
    // False does not mean the coordinates are unset: for a point behind the camera they still give
    // the bottom edge and the correct side.
    EXPECT_EQ(y, static_cast<s32>(size.Height));
    EXPECT_GT(x, static_cast<s32>(size.Width) / 2);
    EXPECT_FALSE(worldToScreen(smgr(), {-3, 0, -20}, x, y));
    EXPECT_LT(x, static_cast<s32>(size.Width) / 2);

    // Almost in the camera's own plane: nowhere on the screen. A little in front of it and far
    // to the side: far off the right edge, however far.
    EXPECT_FALSE(worldToScreen(smgr(), {5, 0, -10.f + 1e-6f}, x, y));
    EXPECT_EQ(x, -1000);
    EXPECT_EQ(y, -1000);
    // The sideways offset is 1e8 times the depth of 0.01, so the pixel value can exceed the range
    // of s32; x still has to come out positive and beyond the width. True therefore does not
    // promise that the point is within the screen.
    ASSERT_TRUE(worldToScreen(smgr(), {1e6f, 0, -9.99f}, x, y));
    EXPECT_GT(x, static_cast<s32>(size.Width));
    EXPECT_EQ(y, static_cast<s32>(size.Height) / 2);

    expectNear(getMainCameraPosition(smgr()), {0, 0, -10});
    // While a source is set and returns true, its position wins over the active camera's (0, 0,
    // -10).
    setMainCameraPositionSource([](vector3df& p) {
        p.set(7, 8, 9);
        return true;
    });
    expectNear(getMainCameraPosition(smgr()), {7, 8, 9});
    // The source is not tied to a scene manager, so it is cleared here to keep it from reaching
    // later tests.
    setMainCameraPositionSource(nullptr);
}

TEST_F(TransformUtilsTest, NearestSegmentAndBoxSurface)
{
    core::array<scene::ISceneNode*> nodes;
    // With no nodes the query point comes back raised by 10000 in Y, a far-off position and not an
    // error code.
    expectNear(closestPointOnNearestSegment({1, 2, 3}, nodes), {1, 10002, 3});
    for (const vector3df& p : {vector3df(0, 0, 0), vector3df(0, 0, 0), vector3df(10, 0, 0), vector3df(50, 0, 0)}) {
        scene::ISceneNode* n = smgr()->addEmptySceneNode();
        n->setPosition(p);
        n->updateAbsolutePosition();
        nodes.push_back(n);
    }
    // The two nodes nearest to (4, 5, 0) both lie at the origin and would form a segment of no
    // length. The duplicate has to be passed over so that the segment runs from x = 0 to x = 10,
    // giving (4, 0, 0).
    expectNear(closestPointOnNearestSegment({4, 5, 0}, nodes), {4, 0, 0});
    nodes.set_used(2); // two nodes at one place: only a best
    expectNear(closestPointOnNearestSegment({4, 5, 0}, nodes), {0, 0, 0});

    const core::aabbox3df box(-1, -1, -1, 1, 1, 1);
    expectNear(closestPointOnBoxSurface({5, 0, 0}, box, nullptr), {1, 0, 0});
    expectNear(closestPointOnBoxSurface({0, -4, 0}, box, nullptr), {0, -1, 0});
    core::matrix4 moved;
    moved.setTranslation({10, 0, 0});
    // The moved box spans x from 9 to 11, so the face nearest to x = 5 is at 9.
    expectNear(closestPointOnBoxSurface({5, 0, 0}, box, &moved), {9, 0, 0});
}

TEST_F(TransformUtilsTest, BoxAxesFromEightCorners)
{
    core::array<vector3df> points;
    // Bits 4, 2 and 1 of i choose the sign of X, Y and Z. Corner 0 is (-1, -1, -1), corner 1
    // differs from it in Z and corner 2 in Y, which matches the axes expected below; these have
    // length 1, not the edge length 2.
    for (int i = 0; i < 8; ++i)
        points.push_back(vector3df(i & 4 ? 1.f : -1.f, i & 2 ? 1.f : -1.f, i & 1 ? 1.f : -1.f));
    vector3df a, b;
    EXPECT_TRUE(findBoxAxes(points, a, b));
    expectNear(a, {0, 0, 1});
    expectNear(b, {0, 1, 0});
    // Two equal corners no longer describe a box, so the search has to report failure.
    points[3] = points[0];
    EXPECT_FALSE(findBoxAxes(points, a, b));
    points.set_used(7);
    EXPECT_FALSE(findBoxAxes(points, a, b));
}

TEST_F(TransformUtilsTest, TransposedQuaternionMatrixSnapsElementTwo)
{
    core::quaternion q(core::vector3df(0.3f, 0.7f, -0.2f));
    core::matrix4 m;
    quaternionToMatrixTransposed(q, m);
    const core::matrix4 engine = q.getMatrix();
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m[i], engine.getTransposed()[i], 1e-5f) << i;

    // M[2] = 2XZ + 2YW; with X = Y = 0 that is 0, so pick Y and W giving -1 + 5e-7.
    const f32 s = std::sqrt((1.f - 5e-7f) / 2.f);
    // Here 2YW = -2 * s * s = -1 + 5e-7, close enough to be snapped to exactly -1. With t the
    // value is -1 + 1e-5 and must stay as it is, so the tolerance lies between the two.
    quaternionToMatrixTransposed(core::quaternion(0, -s, 0, s), m);
    EXPECT_EQ(m[2], -1.f);
    const f32 t = std::sqrt((1.f - 1e-5f) / 2.f);
    quaternionToMatrixTransposed(core::quaternion(0, -t, 0, t), m);
    EXPECT_NE(m[2], -1.f);
    EXPECT_EQ(m[12], 0.f);
}

} // namespace
