#pragma once

// The view frustum as six planes with the bounds around it, for culling what lies outside.
// The physics debug lines and the shadows use it.

#include <aabbox3d.h>
#include <matrix4.h>
#include <plane3d.h>
#include <vector3d.h>

class FrustumCuller
{
public:
    enum Plane
    {
        Far,
        Near,
        Left,
        Right,
        Bottom,
        Top,
        PlaneCount
    };

    // From the projection x view matrix, with the position already set.
    void setFromViewProjection(const irr::core::matrix4& viewProjection);
    // Whether the point lies on the inner side of every plane.
    bool contains(const irr::core::vector3df& point) const;

    irr::core::vector3df position;
    irr::core::plane3df planes[PlaneCount];
    irr::core::aabbox3df box;
    float referenceLength = 0.0f;
    irr::core::vector3df sphereCentre;
    float sphereRadius = 0.0f;
    float coneHalfAngle = 0.0f;
    float coneCosSquared = 1.0f;
    float coneSin = 0.0f;
    float coneInverseSin = 0.0f;
};
