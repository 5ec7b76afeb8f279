#include "render/EffectCamera.h"

#include <ISceneManager.h>
#include <IVideoDriver.h>

#include <cmath>

using namespace irr;

EffectCamera::EffectCamera(scene::ISceneNode* parent, scene::ISceneManager* smgr, const char* name)
    : ICameraSceneNode(parent, smgr, -1)
{
    setName(name);
    // Made at run time: level files never store it.
    setIsDebugObject(true);
    rebuildProjection();
}

core::matrix4 EffectCamera::orthographic(float width, float height, float nearValue, float farValue)
{
    return orthographicBox(-width * 0.5f, width * 0.5f, -height * 0.5f, height * 0.5f, nearValue, farValue);
}

core::matrix4 EffectCamera::orthographicBox(float left, float right, float bottom, float top, float nearValue,
                                            float farValue)
{
    core::matrix4 m(core::matrix4::EM4CONST_NOTHING);
    m.makeIdentity();
    const float w = right - left, h = top - bottom, d = farValue - nearValue;
    if (w == 0.0f || h == 0.0f || d == 0.0f)
        return m;
    m[0] = 2.0f / w;
    m[5] = 2.0f / h;
    m[10] = 1.0f / d;
    m[12] = -(right + left) / w;
    m[13] = -(top + bottom) / h;
    m[14] = nearValue / (nearValue - farValue);
    return m;
}

void EffectCamera::setProjectionMatrix(const core::matrix4& projection, bool) { m_projection = projection; }

void EffectCamera::setNearValue(f32 zn)
{
    m_near = zn;
    rebuildProjection();
}

void EffectCamera::setFarValue(f32 zf)
{
    m_far = zf;
    rebuildProjection();
}

void EffectCamera::setAspectRatio(f32 aspect)
{
    m_aspect = aspect > 0.0f ? aspect : 1.0f;
    rebuildProjection();
}

void EffectCamera::setFOV(f32 width)
{
    m_width = width;
    rebuildProjection();
}

void EffectCamera::rebuildProjection() { m_projection = orthographic(m_width, m_width / m_aspect, m_near, m_far); }

void EffectCamera::updateMatrices()
{
    updateAbsolutePosition();
    const core::vector3df position = getAbsolutePosition();
    core::vector3df direction = m_target - position;
    if (direction.getLengthSQ() < 1e-12f)
        direction.set(0, 0, 1);
    direction.normalize();
    // A view along the up axis takes another up axis.
    core::vector3df up = m_up;
    up.normalize();
    if (std::fabs(direction.dotProduct(up)) > 0.999f)
        up = std::fabs(direction.X) < 0.9f ? core::vector3df(1, 0, 0) : core::vector3df(0, 0, 1);
    m_view.buildCameraLookAtMatrixLH(position, position + direction, up);
    m_view *= m_affector;
    m_frustum.setFrom(m_projection * m_view);
    m_frustum.cameraPosition = position;
    m_frustum.getTransform(video::ETS_VIEW) = m_view;
    m_frustum.getTransform(video::ETS_PROJECTION) = m_projection;
}

void EffectCamera::render()
{
    updateMatrices();
    if (video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : nullptr) {
        driver->setTransform(video::ETS_PROJECTION, m_projection);
        driver->setTransform(video::ETS_VIEW, m_view);
    }
}
