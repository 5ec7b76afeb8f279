#pragma once

// The constant callback of every object-shader permutation: gathers for the object being
// drawn what the shader reads (frame, view, object, lights, skinning or instances) into the
// constant record and sends it by name. The permutation's flag word arrives as user data.

#include "render/ShaderConstants.h"

#include <IShaderConstantSetCallBack.h>
#include <SMaterial.h>

namespace irr {
namespace scene {
class ISceneNode;
class ISkinnedMesh;
} // namespace scene
namespace video {
class IVideoDriver;
}
} // namespace irr
class EffectHandler;
struct MaterialSide;
class ShaderManager;
class ShaderOwner;

// An array uniform is reported as "name[0]" by some drivers and as "name" by others. The
// first successful send settles which, once per program.
class ArrayUniformName
{
public:
    ArrayUniformName(const char* bare, const char* indexed) : m_bare(bare), m_indexed(indexed) {}
    // Sends with the settled name; while unsettled, tries the preferred one first.
    bool send(irr::video::IMaterialRendererServices* services, const float* values, int count, bool preferIndexed);
    bool isSettled() const { return m_state != Unknown; }

private:
    enum State
    {
        Unknown,
        Bare,
        Indexed,
    };
    const char* m_bare;
    const char* m_indexed;
    State m_state = Unknown;
};

class ObjectShaderCallback : public irr::video::IShaderConstantSetCallBack
{
public:
    // Either may be null (tests): defaults stand in for their values.
    ObjectShaderCallback(const ShaderManager* shaders, const EffectHandler* effects);

    void OnSetMaterial(const irr::video::SMaterial& material) override
    {
        m_material = material;
        if (m_standsFor >= 0)
            m_material.MaterialType = static_cast<irr::video::E_MATERIAL_TYPE>(m_standsFor);
    }
    // A build drawn in place of another material type (the one without the light loop) takes
    // the drawn material as of that type, as the node has it.
    void standFor(irr::s32 materialType) { m_standsFor = materialType; }
    void OnSetConstants(irr::video::IMaterialRendererServices* services, irr::s32 userData) override;

    const ShaderConstants& constants() const { return m_constants; }
    const float* jointArea() const { return m_joints; }
    bool isNewFrame() const { return m_newFrame; }

    // The frame view-projection, cascade matrices and reflection view of the frame, taken
    // whenever the effect handler applies a camera.
    static void updateFrameMatrices(irr::video::IVideoDriver* driver, const EffectHandler* effects, int shaderModel,
                                    int shadowDistanceSetting);

    // Stores joint numbers in a skinned mesh's tangent vertices: the colour bytes red, green,
    // blue and alpha take joints 1 to 4 (0 for none) and the binormal the first three weights;
    // the shader computes the fourth. A fifth influence adds to the first weight. Returns
    // false (mesh untouched) for a mesh without tangent buffers.
    static bool packSkinningWeights(irr::scene::ISkinnedMesh* mesh);

    // How many point and spot lights the node being drawn takes, as the lights step counts
    // them for the shader; read before the draw to choose the shader build.
    static irr::u32 drawnLightCount(const ShaderManager* shaders, const EffectHandler* effects);

    // Gives the texture units that a drawn material's layers 4 to 15 took back to what was
    // bound there before (OpenGL). Runs before the next object's draw and after each node.
    static void restoreSideUnits();

protected:
    void resolveOwner();
    void sendViewData(irr::u32 flags);
    void sendLights();
    void sendJoints();
    void sendInstances();
    void sendMatrices(irr::u32 flags);
    void sendMaterial(irr::u32 flags);
    static void bindSideUnits(const MaterialSide& side);
    void sendColours(irr::u32 flags);
    void sendHighlightAndSauce(irr::u32 flags);
    // named: send the fog by name (the sky sends it itself, for some kinds only).
    void sendFog(irr::u32 flags, bool named = true);
    void sendClipPlane();
    bool send(const char* name, const float* values, int count);
    bool sendInt(const char* name, irr::s32 value);
    bool openGl() const { return m_driverType == 5; }
    bool preferIndexed() const;
    // Copies the skinning matrices of the owner behind the record; returns how many.
    irr::u32 takeJoints();

    const ShaderManager* m_shaders;
    const EffectHandler* m_effects;
    ShaderConstants m_constants;
    alignas(16) float m_joints[ShaderConstants::JointFloats] = {};
    int m_shaderModel = 3;
    int m_driverType = 5;
    irr::u32 m_frameStamp = 0;
    bool m_stampSeen = false;
    bool m_newFrame = false;
    irr::video::SMaterial m_material;
    irr::s32 m_standsFor = -1;
    irr::video::IMaterialRendererServices* m_services = nullptr;
    irr::video::IVideoDriver* m_driver = nullptr;
    irr::scene::ISceneNode* m_ownerNode = nullptr;
    ShaderOwner* m_ownerObject = nullptr;
    ShaderOwner* m_ownerGrass = nullptr;
    ShaderOwner* m_ownerSky = nullptr;
    ShaderOwner* m_ownerBillboard = nullptr;
    LightEntry m_lightEntries[ShaderFrame::LightEntries];
    std::size_t m_lightSetStamp = 0;
    std::size_t m_previousLightSetStamp = 0;
    bool m_lightsEverSent = false;
    bool m_reflectionSet = false;
    ArrayUniformName m_lightArray{"lights", "lights[0]"};
    ArrayUniformName m_jointArray{"mJointTransform", "mJointTransform[0]"};
};
