/*
 * Turns a projection-view matrix into six outward-facing planes and derives a box, a sphere and a
 * cone around the frustum from their corners. The caller sets position, and referenceLength if it
 * wants a minimum sphere radius, before setFromViewProjection, because the box and the cone start
 * from them. contains then tests a point against the planes alone.
 */
#include "physics/FrustumCuller.h"

#include <algorithm>
#include <cmath>

namespace {

irr::core::plane3df planeFrom(float a, float b, float c, float d)
{
    irr::core::plane3df p;
    p.Normal.set(a, b, c);
    p.D = d;
    const float length = p.Normal.getLength();
    // The input is positive inside, so the negative factor turns it round: (0, 0, 2, -4) becomes
    // normal (0, 0, -1) with D 2, and a point at Z 5 has distance -3, inside. A zero normal is
    // left as it is to avoid dividing by zero.
    if (length > 0.0f) {
        // Normals point out of the frustum.
        const float s = -1.0f / length;
        p.Normal *= s;
        p.D *= s;
    }
    return p;
}

bool intersect3(const irr::core::plane3df& a, const irr::core::plane3df& b, const irr::core::plane3df& c,
                irr::core::vector3df& out)
{
    return a.getIntersectionWithPlanes(b, c, out);
}

} // namespace

void FrustumCuller::setFromViewProjection(const irr::core::matrix4& m)
{
    // Column j of the row-major engine matrix is (m[j], m[4+j], m[8+j], m[12+j]).
    auto column = [&m](int j, float out[4]) {
        for (int k = 0; k < 4; ++k)
            out[k] = m[k * 4 + j];
    };
    float c0[4], c1[4], c2[4], c3[4];
    column(0, c0);
    column(1, c1);
    column(2, c2);
    column(3, c3);
    auto combine = [](const float a[4], const float b[4], float s) {
        return planeFrom(a[0] + s * b[0], a[1] + s * b[1], a[2] + s * b[2], a[3] + s * b[3]);
    };
    planes[Far] = combine(c3, c2, -1.0f);
    // Depth runs from 0 to w in clip space, so the near plane is the third column alone, while the
    // other planes combine a column with w.
    planes[Near] = planeFrom(c2[0], c2[1], c2[2], c2[3]);
    planes[Left] = combine(c3, c0, 1.0f);
    planes[Right] = combine(c3, c0, -1.0f);
    planes[Bottom] = combine(c3, c1, 1.0f);
    planes[Top] = combine(c3, c1, -1.0f);

    // Starting at the position keeps it inside the box and gives a valid box even when no corner
    // is found.
    box.reset(position);
    irr::core::vector3df corners[8];
    int count = 0;
    for (int depth : {Far, Near})
        for (int side : {Left, Right})
            for (int height : {Bottom, Top}) {
                irr::core::vector3df corner;
                // Planes that do not meet in one point give no corner, so count may end below
                // eight.
                if (intersect3(planes[depth], planes[side], planes[height], corner)) {
                    box.addInternalPoint(corner);
                    corners[count++] = corner;
                }
            }

    // A sphere around the corners, and a cone from the position around the view direction
    // that holds them, sized no smaller than the reference length.
    sphereCentre = box.getCenter();
    sphereRadius = std::max(referenceLength, 0.0f);
    irr::core::vector3df axis(0, 0, 0);
    for (int i = 0; i < count; ++i) {
        sphereRadius = std::max(sphereRadius, corners[i].getDistanceFrom(sphereCentre));
        // The summed offsets give the view direction without a separate input.
        axis += corners[i] - position;
    }
    coneHalfAngle = 0.0f;
    if (axis.getLengthSQ() > 0.0f) {
        axis.normalize();
        for (int i = 0; i < count; ++i) {
            irr::core::vector3df d = corners[i] - position;
            if (d.getLengthSQ() <= 0.0f)
                continue;
            d.normalize();
            // Rounding can push the dot product just past 1, where acos would return NaN.
            coneHalfAngle = std::max(coneHalfAngle, std::acos(std::clamp(d.dotProduct(axis), -1.0f, 1.0f)));
        }
    }
    // Stored ready for cone tests: a half angle of 30 degrees gives 0.75, 0.5 and 2. A cone
    // without width gets an inverse of 0 instead of a division by zero.
    const float c = std::cos(coneHalfAngle);
    coneCosSquared = c * c;
    coneSin = std::sin(coneHalfAngle);
    coneInverseSin = coneSin > 0.0f ? 1.0f / coneSin : 0.0f;
}

// A point exactly on a plane counts as inside.
bool FrustumCuller::contains(const irr::core::vector3df& point) const
{
    for (const irr::core::plane3df& p : planes)
        if (p.getDistanceTo(point) > 0.0f)
            return false;
    return true;
}
