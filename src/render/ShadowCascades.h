#pragma once

// The arithmetic of cascaded shadow maps: where the view frustum is split, how far the light
// camera stands back, the slice corners of each cascade and the matrix that crops the light's
// projection to them.

#include <matrix4.h>
#include <vector3d.h>

namespace irr::scene {
class ICameraSceneNode;
}

struct CascadeSet
{
    static constexpr int MaxCascades = 4;

    int count = 1; // 1 to 4
    float lambda = 0.25f;
    float split[MaxCascades + 1] = {};
    irr::core::vector3df corners[8];
    irr::core::matrix4 cascade[MaxCascades]; // crop x light projection x light view
    irr::core::matrix4 lightView[MaxCascades];
    irr::core::matrix4 texture[MaxCascades]; // cascade matrix into the map's quarter
    float nearValue = 1.0f;
    float farValue = 700.0f;
    float maxDistance = 700.0f;

    void setCount(int cascades);
};

struct ShadowView
{
    float value = 0.0f;
    irr::core::matrix4 view;
    irr::core::matrix4 projection;
    irr::u32 size = 2048;
};

namespace ShadowMath {
// How far the light camera stands from the focus for a unit direction towards the light.
float maxDistanceFor(const irr::core::vector3df& unitDirection);
// Splits between near and far (at most 200); three cascades cap the inner splits at 25 and
// 150. A near value of 0 or less is taken as a small positive one.
void computeSplits(CascadeSet& set, float nearValue, float farValue);
// The corners of the view frustum between two distances, pushed out from their centre.
void sliceCorners(const irr::scene::ICameraSceneNode& camera, float from, float to, float pushOut,
                  irr::core::vector3df out[8]);
// The light projection cropped to the corners seen from the light view; depth reaches back
// from the light camera to the farthest corner.
irr::core::matrix4 cropProjection(const irr::core::matrix4& lightView, const irr::core::vector3df corners[8]);
// Maps clip space of cascade index into its quarter of the map (atlas) or the whole map,
// as texture coordinates and stored depth.
irr::core::matrix4 textureMatrix(int index, bool atlas);
// Whether a direction can place a light: finite and not zero.
bool isUsableDirection(const irr::core::vector3df& direction);
} // namespace ShadowMath
