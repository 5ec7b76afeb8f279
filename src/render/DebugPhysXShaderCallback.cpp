#include "render/DebugPhysXShaderCallback.h"

#include <ICameraSceneNode.h>
#include <IMaterialRendererServices.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>

using namespace irr;

DebugPhysXShaderCallback::DebugPhysXShaderCallback(video::IVideoDriver* driver, scene::ISceneManager* scenes)
    : m_driver(driver), m_scenes(scenes)
{
    if (driver)
        m_driverType = driver->getDriverType();
}

void DebugPhysXShaderCallback::OnSetConstants(video::IMaterialRendererServices* services, s32)
{
    scene::ICameraSceneNode* camera = m_scenes ? m_scenes->getActiveCamera() : nullptr;
    if (!services || !m_driver || !camera)
        return;
    const core::vector3df position = camera->getAbsolutePosition();
    const f32 cameraPosition[3] = {position.X, position.Y, position.Z};
    const f32 radius = Radius;
    services->setPixelShaderConstant("mCameraPosition", cameraPosition, 3);
    services->setPixelShaderConstant("mRadius", &radius, 1);

    const core::matrix4& world = m_driver->getTransform(video::ETS_WORLD);
    core::matrix4 worldViewProj = m_driver->getTransform(video::ETS_PROJECTION);
    worldViewProj *= m_driver->getTransform(video::ETS_VIEW);
    worldViewProj *= world;
    services->setVertexShaderConstant("mWorld", world.pointer(), 16);
    services->setVertexShaderConstant("mWorldViewProj", worldViewProj.pointer(), 16);
}
