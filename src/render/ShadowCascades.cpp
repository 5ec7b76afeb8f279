/*
 * Works out the geometry of cascaded shadow maps with pure functions that keep no state of their
 * own. Split distances bound a slice of the camera's view, the slice gives eight world corners,
 * and those corners, seen from the light, give the cropped projection. A last matrix moves the
 * result into texture space. The number of cascades must be set before the splits, which read it.
 */
#include "render/ShadowCascades.h"

#include "render/EffectCamera.h"

#include <ICameraSceneNode.h>

#include <algorithm>
#include <cmath>

using namespace irr;

// The limit keeps split[count] and the per-cascade arrays in range.
void CascadeSet::setCount(int cascades) { count = std::clamp(cascades, 1, MaxCascades); }

float ShadowMath::maxDistanceFor(const core::vector3df& d)
{
    // Written as a negation so that NaN also takes the fixed distance. Above the horizon the
    // distance falls as the light climbs: Y 0.5 gives 1350, Y 1 gives 600.
    if (!(d.Y > 0.0f))
        return 600.0f;
    return 2100.0f - 1500.0f * std::min(d.Y, 1.0f);
}

void ShadowMath::computeSplits(CascadeSet& set, float nearValue, float farValue)
{
    // The logarithmic split divides by near: a near of 0 or less would give no split at all.
    const float n = std::isfinite(nearValue) && nearValue > 0.0f ? nearValue : 0.1f;
    float f = std::isfinite(farValue) ? std::clamp(farValue, 0.0f, 200.0f) : 200.0f;
    if (f <= n)
        f = n + 1.0f;
    const float l = std::clamp(set.lambda, 0.0f, 1.0f);
    const int count = set.count;
    for (int i = 0; i < count; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(count);
        // Blends the logarithmic and the even split by lambda. With near 1, far 200, lambda 0.25
        // and three cascades, split 1 is about 52 and is then capped to 25, while split 2 is about
        // 109 and stays.
        set.split[i] = l * n * std::pow(f / n, t) + (1.0f - l) * (n + (f - n) * t);
    }
    if (count == 3) {
        set.split[1] = std::min(set.split[1], 25.0f);
        set.split[2] = std::min(set.split[2], 150.0f);
    }
    set.split[0] = n;
    set.split[count] = f;
}

void ShadowMath::sliceCorners(const scene::ICameraSceneNode& camera, float from, float to, float pushOut,
                              core::vector3df out[8])
{
    const core::vector3df p = camera.getAbsolutePosition();
    core::vector3df v = camera.getTarget() - p;
    if (v.getLengthSQ() < 1e-12f)
        v.set(0, 0, 1);
    v.normalize();
    core::vector3df up = camera.getUpVector();
    core::vector3df right = up.crossProduct(v);
    // Looking straight along the up vector leaves no cross product, so the world's Z axis stands
    // in for up.
    if (right.getLengthSQ() < 1e-12f)
        right = core::vector3df(0, 0, 1).crossProduct(v);
    right.normalize();
    up = v.crossProduct(right);
    const float tanHalf = std::tan(camera.getFOV() * 0.5f);
    const float aspect = camera.getAspectRatio() > 0.0f ? camera.getAspectRatio() : 1.0f;
    core::vector3df centre;
    for (int k = 0; k < 2; ++k) {
        const float d = k == 0 ? from : to;
        const float hh = d * tanHalf, hw = hh * aspect;
        const core::vector3df c = p + v * d;
        out[k * 4 + 0] = c - right * hw + up * hh;
        out[k * 4 + 1] = c + right * hw + up * hh;
        out[k * 4 + 2] = c - right * hw - up * hh;
        out[k * 4 + 3] = c + right * hw - up * hh;
    }
    for (int i = 0; i < 8; ++i)
        centre += out[i];
    centre /= 8.0f;
    // Scales about the average of the corners: a pushOut of 1 changes nothing, a larger one widens
    // the slice on every side.
    for (int i = 0; i < 8; ++i)
        out[i] = centre + (out[i] - centre) * pushOut;
}

core::matrix4 ShadowMath::cropProjection(const core::matrix4& lightView, const core::vector3df corners[8])
{
    core::aabbox3df box;
    for (int i = 0; i < 8; ++i) {
        core::vector3df v = corners[i];
        lightView.transformVect(v);
        // A default box already has a size, so the first corner has to replace it.
        if (i == 0)
            box.reset(v);
        else
            box.addInternalPoint(v);
    }
    // Casters up to 100 units towards the light from the slice throw their shadows into it;
    // a tight depth range keeps the stored depths apart.
    const float farValue = std::max(box.MaxEdge.Z, 2.0f);
    // The far value is at least 2, so the upper limit never drops below 1. Depths 150 to 400 give
    // near 50; depths 40 to 90 give near 1.
    const float nearValue = std::clamp(box.MinEdge.Z - 100.0f, 1.0f, farValue - 1.0f);
    return EffectCamera::orthographicBox(box.MinEdge.X, box.MaxEdge.X, box.MinEdge.Y, box.MaxEdge.Y, nearValue,
                                         farValue);
}

core::matrix4 ShadowMath::textureMatrix(int index, bool atlas)
{
    core::matrix4 t;
    const float scale = atlas ? 0.25f : 0.5f;
    // Quarters in target rows from the top; texture rows count from the bottom.
    const float qx = atlas ? static_cast<float>(index % 2) : 0.0f;
    const float qy = atlas ? static_cast<float>(index / 2) : 0.0f;
    t[0] = scale;
    t[5] = scale;
    t[10] = 0.5f;
    // In the atlas, index 0 covers u 0 to 0.5 and v 0.5 to 1, and index 3 covers u 0.5 to 1 and v
    // 0 to 0.5.
    t[12] = atlas ? 0.25f + 0.5f * qx : 0.5f;
    t[13] = atlas ? 0.75f - 0.5f * qy : 0.5f;
    t[14] = 0.5f;
    return t;
}

bool ShadowMath::isUsableDirection(const core::vector3df& d)
{
    return std::isfinite(d.X) && std::isfinite(d.Y) && std::isfinite(d.Z) && d.getLengthSQ() > 1e-12f;
}
