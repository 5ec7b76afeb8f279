/*
 * Converts positions, rotations and scales between world space and a node's parent space, turns
 * directions into angles, projects points to the screen and answers a few geometric questions
 * about boxes, segments and meshes. The conversions multiply by the inverse of the parent's
 * absolute matrix, or of a given frame, and read position, angles or scale out of the product.
 * Angles are in degrees at the interface and become radians only for the engine's matrix and
 * quaternion calls. Absolute matrices are read as the engine last updated them, so a parent moved
 * in the same frame must be updated first. The one piece of kept state is the source for the main
 * camera position.
 */
#include "core/util/TransformUtils.h"

#include <ICameraSceneNode.h>
#include <IMesh.h>
#include <IMeshBuffer.h>
#include <ISceneManager.h>
#include <ISceneNode.h>
#include <IVideoDriver.h>
#include <triangle3d.h>

#include <cmath>
#include <utility>

using namespace irr;
using core::matrix4;
using core::vector3df;

namespace {

constexpr f32 kDegToRad = 0.017453292f;
constexpr f32 kNear = 0.000001f;

// The reference points into the parent node, so it is good only while that parent lives. The node
// must not be null; callers test that first.
const matrix4& parentTransform(scene::ISceneNode* node)
{
    scene::ISceneNode* parent = node->getParent();
    return parent ? parent->getAbsoluteTransformation() : core::IdentityMatrix;
}

// A singular matrix (a parent scaled to zero) has no inverse; the identity then keeps the
// world values instead of writing garbage into the node.
matrix4 inverseOf(const matrix4& m)
{
    matrix4 inverse;
    if (!m.getInverse(inverse))
        inverse.makeIdentity();
    return inverse;
}

bool nearZero(const vector3df& v)
{
    return std::fabs(v.X) <= kNear && std::fabs(v.Y) <= kNear && std::fabs(v.Z) <= kNear;
}

bool nearlyEqual(const vector3df& a, const vector3df& b) { return nearZero(a - b); }

// (v / scale) lies within 1e-6 of zero on every axis; a zero scale axis only passes a zero value.
bool nearZeroScaled(const vector3df& v, const vector3df& scale)
{
    // Scaling the tolerance tests the same ratio without a division: at scale 100 an offset of up
    // to 0.0001 passes.
    return std::fabs(v.X) <= kNear * std::fabs(scale.X) && std::fabs(v.Y) <= kNear * std::fabs(scale.Y)
           && std::fabs(v.Z) <= kNear * std::fabs(scale.Z);
}

matrix4 rotationMatrix(const vector3df& degrees)
{
    matrix4 m;
    m.setRotationRadians(degrees * kDegToRad);
    return m;
}

// A frame of unit scale, made of rotation and translation alone.
matrix4 frameOf(const vector3df& rotation, const vector3df& translation)
{
    matrix4 m = rotationMatrix(rotation);
    m.setTranslation(translation);
    return m;
}

// Leaves x and y undivided, so that the caller can look at w, the view depth under a perspective
// projection, before dividing by it.
void project(const matrix4& m, const vector3df& p, f32& x, f32& y, f32& w)
{
    f32 out[4];
    m.transformVect(out, p);
    x = out[0];
    y = out[1];
    w = out[3];
}

CameraPositionSource& cameraSource()
{
    // Created at the first call, so a source can be set even while other static objects are still
    // being built.
    static CameraPositionSource source;
    return source;
}

} // namespace

void setWorldPosition(scene::ISceneNode* node, const vector3df& worldPosition)
{
    if (!node)
        return;
    const matrix4& p = parentTransform(node);
    if (p.isIdentity()) {
        node->setPosition(worldPosition);
        return;
    }
    const vector3df t = p.getTranslation();
    // With target and parent both at the world origin the value is stored as it is, without the
    // rounding of an inverse.
    if (nearZero(worldPosition) && nearZero(t) && nearZeroScaled(worldPosition - t, p.getScale())) {
        node->setPosition(worldPosition);
        return;
    }
    // transformVect works in place, hence the copy. For an unrotated parent at x = 10 with scale
    // 2, world x = 14 becomes local x = 2.
    vector3df local = worldPosition;
    inverseOf(p).transformVect(local);
    node->setPosition(local);
}

void setWorldRotation(scene::ISceneNode* node, const vector3df& worldRotation)
{
    if (!node)
        return;
    const matrix4& p = parentTransform(node);
    if (p.isIdentity()) {
        node->setRotation(worldRotation);
        return;
    }
    // The inverse takes the parent's turn off the wanted one: under a parent turned 30 degrees
    // about Y, a world turn of 90 becomes a local turn of 60.
    const matrix4 q = inverseOf(p) * rotationMatrix(worldRotation);
    node->setRotation(q.getRotationDegrees());
}

void setWorldScale(scene::ISceneNode* node, const vector3df& worldScale)
{
    if (!node)
        return;
    const matrix4& p = parentTransform(node);
    if (p.isIdentity()) {
        node->setScale(worldScale);
        return;
    }
    matrix4 s;
    s.setScale(worldScale);
    // Under a parent of scale 2, a world scale of 6 gives a local 3. The node's own rotation takes
    // no part in this.
    node->setScale((inverseOf(p) * s).getScale());
}

// The three steps read only the parent's matrix, not what the others have just set on the node, so
// none depends on the one before.
void setWorldTransform(scene::ISceneNode* node, const matrix4& transform)
{
    setWorldPosition(node, transform.getTranslation());
    setWorldRotation(node, transform.getRotationDegrees());
    setWorldScale(node, transform.getScale());
}

vector3df worldToLocalPoint(const matrix4& frame, const vector3df& point)
{
    // A point at the frame's origin is exactly zero. This also serves a frame scaled to zero,
    // where inverseOf falls back to the identity and would hand back the world position.
    if (nearZeroScaled(point - frame.getTranslation(), frame.getScale()))
        return vector3df(0, 0, 0);
    vector3df local = point;
    inverseOf(frame).transformVect(local);
    return local;
}

// The result is in the space of the node's parent, as setPosition expects it, not in the node's
// own space. Without a node the world value comes back unchanged.
vector3df worldToLocalPosition(scene::ISceneNode* node, const vector3df& worldPosition)
{
    return node ? worldToLocalPoint(parentTransform(node), worldPosition) : worldPosition;
}

vector3df worldToLocalRotationMatrix(const matrix4& frame, const vector3df& rotation)
{
    if (frame.isIdentity())
        return rotation;
    return (inverseOf(frame) * rotationMatrix(rotation)).getRotationDegrees();
}

vector3df worldToLocalRotation(scene::ISceneNode* node, const vector3df& worldRotation)
{
    return node ? worldToLocalRotationMatrix(parentTransform(node), worldRotation) : worldRotation;
}

matrix4 getTransformRelativeToMatrix(const matrix4& frame, scene::ISceneNode* b)
{
    if (!b)
        return matrix4();
    // Rebuilt from angles and translation to drop the frame's scale, so distances in the result
    // stay in world units. The scale of b is left out as well.
    const matrix4 f = frameOf(frame.getRotationDegrees(), frame.getTranslation());
    const matrix4& bt = b->getAbsoluteTransformation();
    matrix4 result = rotationMatrix(worldToLocalRotationMatrix(f, bt.getRotationDegrees()));
    result.setTranslation(worldToLocalPoint(f, bt.getTranslation()));
    return result;
}

matrix4 getRelativeTransform(scene::ISceneNode* a, scene::ISceneNode* b)
{
    if (!a || !b || a == b)
        return matrix4();
    return getTransformRelativeToMatrix(a->getAbsoluteTransformation(), b);
}

// Gives the angles that turn +Z onto direction. The caller's vector is normalized in place, so
// pass a copy if its length still matters; a vector near zero is left alone and gives no rotation.
vector3df directionToRotation(vector3df& direction, const vector3df& up)
{
    if (nearZero(direction))
        return vector3df(0, 0, 0);
    direction.normalize();
    vector3df upAxis = up;
    // An up vector along the direction leaves the look-at basis undefined (NaN angles); any
    // axis across the direction serves, and the one least aligned with it is the steadiest.
    if (upAxis.crossProduct(direction).getLengthSQ() < 1e-10f) {
        const vector3df candidates[] = {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}};
        // Above any |dot| of two unit vectors, so the first candidate is always taken. For a
        // direction straight up the values are 1, 0 and 0, and Z wins because X is not strictly
        // smaller.
        f32 best = 2.f;
        for (const vector3df& c : candidates) {
            const f32 along = std::fabs(c.dotProduct(direction));
            if (along < best) {
                best = along;
                upAxis = c;
            }
        }
    }
    matrix4 look;
    look.buildCameraLookAtMatrixLH(vector3df(0, 0, 0), direction, upAxis);
    // A look-at matrix maps the world into the view, the opposite of turning an object. With the
    // eye at the origin it is a pure rotation, whose transpose is its inverse.
    return look.getTransposed().getRotationDegrees();
}

vector3df directionToRotationUpright(vector3df& direction)
{
    if (nearZero(direction))
        return vector3df(0, 0, 0);
    direction.normalize();
    const vector3df y(0, 1, 0);
    // This is world Y minus its part along the direction: (0, 0.6, 0.8) gives (0, 0.64, -0.48).
    // For a vertical direction it is zero, and directionToRotation then picks an axis of its own.
    const vector3df up = direction.crossProduct(y.crossProduct(direction));
    return directionToRotation(direction, up);
}

core::quaternion rotationToQuaternion(const vector3df& rotationDegrees)
{
    return core::quaternion(rotationDegrees * kDegToRad);
}

vector3df quaternionToRotation(const core::quaternion& q)
{
    // The engine's straight blend of two rotations (slerp over a small angle) is not of unit
    // length, and its Euler angles are those of a smaller turn.
    core::quaternion unit = q;
    // A quaternion of zero length cannot be normalized and is passed on as it is.
    if (unit.X * unit.X + unit.Y * unit.Y + unit.Z * unit.Z + unit.W * unit.W > 0.f)
        unit.normalize();
    vector3df euler;
    unit.toEuler(euler);
    return euler * core::RADTODEG;
}

vector3df slerpDirection(const vector3df& a, const vector3df& b, f32 t)
{
    // Returns b with its own length, whereas the blended result below is a unit vector.
    if (t >= 1.f)
        return b;
    // Copies, because directionToRotationUpright normalizes its argument in place.
    vector3df da = a;
    vector3df db = b;
    const core::quaternion qa = rotationToQuaternion(directionToRotationUpright(da));
    const core::quaternion qb = rotationToQuaternion(directionToRotationUpright(db));
    core::quaternion blended;
    blended.slerp(qa, qb, t, 0.005f);
    // +Z is the direction that a zero rotation faces, so turning it by the blended rotation gives
    // the blended direction.
    vector3df d(0, 0, 1);
    rotationMatrix(quaternionToRotation(blended)).rotateVect(d);
    return d;
}

void faceAwayFromPoint(scene::ISceneNode* node, const vector3df& point)
{
    if (!node)
        return;
    // Runs from the point to the node, so the node's +Z ends up pointing away from the point. A
    // node on the point itself gets a zero world rotation.
    vector3df d = node->getAbsolutePosition() - point;
    setWorldRotation(node, directionToRotation(d, vector3df(0, 1, 0)));
}

// Expects a unit quaternion and writes all sixteen elements. A quarter turn about Z, with z = w =
// 0.7071, gives out[1] = -1 and out[4] = 1.
void quaternionToMatrixTransposed(const core::quaternion& q, matrix4& out)
{
    const f32 x = q.X, y = q.Y, z = q.Z, w = q.W;
    out[0] = 1.f - 2.f * y * y - 2.f * z * z;
    out[1] = 2.f * x * y - 2.f * z * w;
    out[2] = 2.f * x * z + 2.f * y * w;
    out[3] = 0.f;
    out[4] = 2.f * x * y + 2.f * z * w;
    out[5] = 1.f - 2.f * x * x - 2.f * z * z;
    out[6] = 2.f * y * z - 2.f * x * w;
    out[7] = 0.f;
    out[8] = 2.f * x * z - 2.f * y * w;
    out[9] = 2.f * y * z + 2.f * x * w;
    out[10] = 1.f - 2.f * x * x - 2.f * y * y;
    out[11] = 0.f;
    out[12] = out[13] = out[14] = 0.f;
    out[15] = 1.f;
    // Rounding can leave this element just beyond -1, outside the domain of an arcsine; within
    // 1e-6 it is set to exactly -1.
    if (out[2] + kNear >= -1.f && out[2] - kNear <= -1.f)
        out[2] = -1.f;
}

namespace {

// A point nearer the camera's own plane than this (in view depth) has no place on the screen.
constexpr f32 kMinScreenDepth = 1.0e-4f;

// A pixel offset as an int; points far off the screen stay far off without leaving the range.
s32 pixelOffset(f32 offset)
{
    constexpr f32 kLimit = 1.0e7f;
    // Written as a negated comparison so that NaN also takes this branch and is not cast to an
    // int.
    if (!(offset > -kLimit))
        return static_cast<s32>(-kLimit);
    return static_cast<s32>(std::floor(std::min(offset, kLimit) + 0.5f));
}

} // namespace

// Returns true when the point is in front of the camera, even if x and y lie outside the screen.
// On false, -1000 in both means no usable position, while y equal to the target's height means
// that the point is behind the camera.
bool worldToScreen(scene::ISceneManager* manager, const vector3df& point, s32& x, s32& y)
{
    video::IVideoDriver* driver = manager ? manager->getVideoDriver() : nullptr;
    scene::ICameraSceneNode* camera = manager ? manager->getActiveCamera() : nullptr;
    if (!driver || !camera || point.Y < -1000.f) {
        x = y = -1000;
        return false;
    }
    const core::dimension2du size = driver->getCurrentRenderTargetSize();
    const s32 hw = static_cast<s32>(size.Width) / 2;
    const s32 hh = static_cast<s32>(size.Height) / 2;
    f32 px, py, pw;
    // The view applies first, then the projection; the other order would project world
    // coordinates.
    project(camera->getProjectionMatrix() * camera->getViewMatrix(), point, px, py, pw);
    if (pw >= 0.f) {
        if (pw < kMinScreenDepth) {
            x = y = -1000;
            return false;
        }
        const f32 z = 1.f / pw;
        // The divided values run from -1 to 1 across the screen. On a 1920 by 1080 target, 0.5 on
        // both axes gives x = 960 + 480 = 1440 and y = 540 - 270 = 270; y is subtracted because
        // pixel rows count downwards.
        x = hw + pixelOffset(z * px * static_cast<f32>(hw));
        y = hh - pixelOffset(z * py * static_cast<f32>(hh));
        return true;
    }
    // Behind the camera the projection flips; seen from the target back towards the camera,
    // the point lands on the side it really lies on, and callers pin their marker to the bottom.
    matrix4 back;
    back.buildCameraLookAtMatrixLH(camera->getTarget(), camera->getAbsolutePosition(), camera->getUpVector());
    project(camera->getProjectionMatrix() * back, point, px, py, pw);
    const f32 z = std::fabs(pw) < kMinScreenDepth ? 1.f : 1.f / pw;
    // Looking back from the target swaps left and right, so the offset is subtracted here where
    // the front case adds it.
    x = hw - pixelOffset(z * px * static_cast<f32>(hw));
    y = static_cast<s32>(size.Height);
    return false;
}

// Setting an empty source puts getMainCameraPosition back on the scene's active camera.
void setMainCameraPositionSource(CameraPositionSource source) { cameraSource() = std::move(source); }

vector3df getMainCameraPosition(scene::ISceneManager* manager)
{
    vector3df position(0, 0, 0);
    // The source may decline by returning false; whatever it wrote into position is then ignored
    // in favour of the active camera, or of the origin without one.
    if (cameraSource() && cameraSource()(position))
        return position;
    if (scene::ICameraSceneNode* camera = manager ? manager->getActiveCamera() : nullptr)
        return camera->getAbsolutePosition();
    return vector3df(0, 0, 0);
}

vector3df closestPointOnNearestSegment(const vector3df& position, const core::array<scene::ISceneNode*>& nodes)
{
    bool haveBest = false, haveSecond = false;
    vector3df best, second;
    f32 bestDistance = 0.f, secondDistance = 0.f;
    for (u32 i = 0; i < nodes.size(); ++i) {
        if (!nodes[i])
            continue;
        const vector3df p = nodes[i]->getAbsolutePosition();
        // A node on a position already held is skipped, since a segment between two equal points
        // would have no direction.
        if ((haveBest && nearlyEqual(p, best)) || (haveSecond && nearlyEqual(p, second)))
            continue;
        // Squared distances order the nodes just as real ones do and save the root.
        const f32 d = p.getDistanceFromSQ(position);
        if (!haveBest || d < bestDistance) {
            if (haveBest && !haveSecond) {
                second = best;
                secondDistance = bestDistance;
                haveSecond = true;
            }
            best = p;
            bestDistance = d;
            haveBest = true;
        } else if (!haveSecond || d < secondDistance) {
            second = p;
            secondDistance = d;
            haveSecond = true;
        }
    }
    // Without nodes the answer is a point 10000 units above the position, so it reads as far away.
    // With a single position there is no segment, and that position is the answer.
    if (!haveBest)
        return position + vector3df(0, 10000, 0);
    if (!haveSecond)
        return best;
    return core::line3df(best, second).getClosestPoint(position);
}

vector3df closestPointOnBoxSurface(const vector3df& position, const core::aabbox3df& box, const matrix4* transform)
{
    const vector3df centre = box.getCenter();
    // Corner i takes the maximum on x for bit 2, on y for bit 1, on z for bit 0.
    vector3df c[8];
    for (int i = 0; i < 8; ++i)
        c[i].set(i & 4 ? box.MaxEdge.X : box.MinEdge.X, i & 2 ? box.MaxEdge.Y : box.MinEdge.Y,
                 i & 1 ? box.MaxEdge.Z : box.MinEdge.Z);
    // Corners run around each face, neighbours differing in one bit (0, 1, 3, 2), so that the
    // split along the first and third corner gives two triangles covering the face.
    static const int faces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    if (transform)
        for (vector3df& corner : c)
            transform->transformVect(corner);
    // The starting candidate is also the result when no face gives a nearer hit.
    vector3df candidate = transform ? transform->getTranslation() : centre;
    f32 candidateDistance = candidate.getDistanceFromSQ(position);
    const vector3df direction = centre - position;
    for (const auto& f : faces) {
        const core::triangle3df triangles[2] = {{c[f[0]], c[f[1]], c[f[2]]}, {c[f[0]], c[f[2]], c[f[3]]}};
        for (const core::triangle3df& t : triangles) {
            vector3df hit;
            if (!t.getIntersectionWithLine(position, direction, hit))
                continue;
            const f32 d = hit.getDistanceFromSQ(position);
            // For a box from -1 to 1 and a position at x = 5, the hits at x = 1 and x = -1 have
            // squared distances 16 and 36 against 25 for the centre, so x = 1 wins.
            if (d < candidateDistance) {
                candidate = hit;
                candidateDistance = d;
            }
        }
    }
    return candidate;
}

bool findBoxAxes(const core::array<vector3df>& points, vector3df& axisA, vector3df& axisB)
{
    if (points.size() != 8)
        return false;
    const f32 r = 9999.f;
    // Corner numbers here take X from bit 2, Z from bit 1 and Y from bit 0, unlike in
    // closestPointOnBoxSurface. The distant references sort the points by the corner they lean
    // towards.
    const vector3df reference[8] = {{-r, -r, -r}, {-r, r, -r}, {-r, -r, r}, {-r, r, r},
                                    {r, -r, -r},  {r, r, -r},  {r, -r, r},  {r, r, r}};
    vector3df chosen[8];
    for (int j = 0; j < 8; ++j) {
        int pick = -1;
        f32 pickDistance = 0.f;
        for (u32 i = 0; i < 8; ++i) {
            bool taken = false;
            for (int k = 0; k < j; ++k)
                taken = taken || nearlyEqual(points[i], chosen[k]);
            if (taken)
                continue;
            const f32 d = points[i].getDistanceFromSQ(reference[j]);
            if (pick < 0 || d < pickDistance) {
                pick = static_cast<int>(i);
                pickDistance = d;
            }
        }
        // Points equal to a chosen one count as taken, so fewer than eight distinct points run out
        // here, with both axes still untouched.
        if (pick < 0)
            return false;
        chosen[j] = points[pick];
    }
    auto unit = [](vector3df v) { return v.normalize(); };
    // For a box along the world axes, axisA is the Z edge and axisB the Y edge.
    axisA = unit(chosen[2] - chosen[0]);
    axisB = unit(chosen[1] - chosen[0]);
    const vector3df axisC = unit(chosen[4] - chosen[0]);
    auto same = [](const vector3df& u, const vector3df& v) {
        return std::fabs(u.X - v.X) <= 0.001f && std::fabs(u.Y - v.Y) <= 0.001f && std::fabs(u.Z - v.Z) <= 0.001f;
    };
    // Compares each of the three edges at corner 0 with an opposite one; in a box they are
    // parallel. The axes are already written by now, so use them only when the result is true.
    return same(unit(chosen[6] - chosen[4]), axisA) && same(unit(chosen[7] - chosen[6]), axisB)
           && same(unit(chosen[6] - chosen[2]), axisC);
}

void copyMatchingNormals(scene::IMesh* source, scene::IMesh* destination)
{
    if (!source || !destination || source->getMeshBufferCount() == 0)
        return;
    for (u32 s = 0; s < source->getMeshBufferCount(); ++s) {
        scene::IMeshBuffer* from = source->getMeshBuffer(s);
        for (u32 d = 0; d < destination->getMeshBufferCount(); ++d) {
            scene::IMeshBuffer* to = destination->getMeshBuffer(d);
            // Only buffers with the same first texture are paired; two buffers without one match
            // as well.
            if (!from || !to || from->getMaterial().getTexture(0) != to->getMaterial().getTexture(0))
                continue;
            for (u32 i = 0; i < to->getVertexCount(); ++i)
                for (u32 k = 0; k < from->getVertexCount(); ++k)
                    if (nearlyEqual(to->getPosition(i), from->getPosition(k))) {
                        // The first source vertex at this position wins within a buffer, but a
                        // later source buffer that matches overwrites it. Vertices without a
                        // partner keep their normal.
                        to->getNormal(i) = from->getNormal(k);
                        break;
                    }
            // Tells the engine that the buffer changed, so that a copy held by the graphics
            // hardware is uploaded again.
            to->setDirty(scene::EBT_VERTEX_AND_INDEX);
        }
    }
}
