#pragma once

// The constants of the physics debug shader: the camera's position and the fade radius for the
// pixels, the world and world-view-projection matrices for the vertices. The shader manager
// makes one at start and hands it to the "Debug_PhysX" shader where a driver has that program.

#include <IShaderConstantSetCallBack.h>
#include <SMaterial.h>

namespace irr {
namespace scene {
class ISceneManager;
}
namespace video {
class IVideoDriver;
}
} // namespace irr

class DebugPhysXShaderCallback : public irr::video::IShaderConstantSetCallBack
{
public:
    // Lines fade out this far from the camera.
    static constexpr float Radius = 50.0f;

    // Both from the game's device; either may be null, and then no constants are sent.
    DebugPhysXShaderCallback(irr::video::IVideoDriver* driver, irr::scene::ISceneManager* scenes);

    void OnSetMaterial(const irr::video::SMaterial& material) override { m_material = &material; }
    // Nothing without an active camera.
    void OnSetConstants(irr::video::IMaterialRendererServices* services, irr::s32 userData) override;

    irr::s32 getDriverType() const { return m_driverType; }

private:
    const irr::video::SMaterial* m_material = nullptr; // the engine's, valid while it draws
    irr::video::IVideoDriver* m_driver;
    irr::scene::ISceneManager* m_scenes;
    irr::s32 m_driverType = 0;
};
