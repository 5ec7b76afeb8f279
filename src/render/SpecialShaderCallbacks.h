#pragma once

// The constant callbacks of the special shaders: depth and shadow passes, and the families the
// shader manager names besides the object shader.

#include "render/ObjectShaderCallback.h"
#include "render/ShaderConstants.h"

#include <IShaderConstantSetCallBack.h>
#include <SMaterial.h>

class EffectHandler;
class ShaderManager;

// Depth and shadow passes: the pass value, the world-view-projection of the view being drawn
// into, and for wind and grass words the world matrix and flatten points.
class DepthShaderCallback : public irr::video::IShaderConstantSetCallBack
{
public:
    DepthShaderCallback(const ShaderManager* shaders, const EffectHandler* effects);
    void OnSetMaterial(const irr::video::SMaterial& material) override { m_material = material; }
    void OnSetConstants(irr::video::IMaterialRendererServices* services, irr::s32 userData) override;

    // Floats: 0 MaxD (4), 4 mWorldViewProj (16), 20 mWorld (16), 36 mAlphaOverride (2), 38 lowest
    // height, 39 1 / height range, 40 mWindInfo (16), then the joint area.
    static constexpr int BlockFloats = 56;
    const float* block() const { return m_block; }
    bool alphaTestSwitch = true;

private:
    const ShaderManager* m_shaders;
    const EffectHandler* m_effects;
    irr::video::SMaterial m_material;
    alignas(16) float m_block[BlockFloats + ShaderConstants::JointFloats] = {};
    ArrayUniformName m_jointArray{"mJointTransform", "mJointTransform[0]"};
};
