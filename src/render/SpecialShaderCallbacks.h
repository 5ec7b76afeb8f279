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

// Helpers shared by the special callbacks.
namespace SpecialCallbacks {
// Ease through a midpoint: a towards b on the first half of t, b towards c on the second.
float easeThroughMidpoint(float a, float b, float c, float t);
// Sends "Texture1Sampler" and up for each layer that holds a texture (OpenGL only).
void sendLayerSamplers(irr::video::IMaterialRendererServices* services, const irr::video::SMaterial& material,
                       int layers);
} // namespace SpecialCallbacks

// GUI images: the transformation, the material's texture transform and the element's values.
class ImageShaderCallback : public irr::video::IShaderConstantSetCallBack
{
public:
    void OnSetMaterial(const irr::video::SMaterial& material) override { m_material = material; }
    void OnSetConstants(irr::video::IMaterialRendererServices* services, irr::s32 userData) override;
    // The values of the element being drawn; the defaults stand without one. userData: the
    // effect's first and second parameter, its mode, 0; userData2: the picture's weight A and
    // the noise's weight B (defaults 1 and 0).
    static float* userData();
    static float* userData2();
    float worldViewProj[16] = {};
    // Sent as "userData2": A, B, the frame's seconds, 0.
    float blendData[4] = {1, 0, 0, 0};
    float textureRotate[4] = {};
    float textureTranslation[4] = {};

private:
    irr::video::SMaterial m_material;
};

// Particles and flat effect objects.
class EffectShaderCallback : public irr::video::IShaderConstantSetCallBack
{
public:
    EffectShaderCallback(const ShaderManager* shaders, const EffectHandler* effects)
        : m_shaders(shaders), m_effects(effects)
    {}
    void OnSetMaterial(const irr::video::SMaterial& material) override { m_material = material; }
    void OnSetConstants(irr::video::IMaterialRendererServices* services, irr::s32 userData) override;
    float additive = 0.0f;

protected:
    const ShaderManager* m_shaders;
    const EffectHandler* m_effects;
    irr::video::SMaterial m_material;
};

class LineShaderCallback : public EffectShaderCallback
{
public:
    using EffectShaderCallback::EffectShaderCallback;
    void OnSetConstants(irr::video::IMaterialRendererServices* services, irr::s32 userData) override;
    // How far a beam's vertex moves out along a unit normal, in world units.
    float lineHalfWidth = 0.05f;
};

// Glow and sheen over an object: the overlay's pulse, colour and the joints.
class HighlightShaderCallback : public ObjectShaderCallback
{
public:
    using ObjectShaderCallback::ObjectShaderCallback;
    void OnSetConstants(irr::video::IMaterialRendererServices* services, irr::s32 userData) override;
};

class SkyShaderCallback : public ObjectShaderCallback
{
public:
    using ObjectShaderCallback::ObjectShaderCallback;
    void OnSetConstants(irr::video::IMaterialRendererServices* services, irr::s32 userData) override;
};

// Screen transitions; the loading screen writes progress and values through instance().
class TransitionShaderCallback : public irr::video::IShaderConstantSetCallBack
{
public:
    explicit TransitionShaderCallback(const EffectHandler* effects);
    ~TransitionShaderCallback() override;
    void OnSetMaterial(const irr::video::SMaterial& material) override { m_material = material; }
    void OnSetConstants(irr::video::IMaterialRendererServices* services, irr::s32 userData) override;
    static TransitionShaderCallback* instance();

    float screenData[4] = {};
    float userData1[4] = {};
    float userData2[4] = {};
    float progress = 0.0f;
    float transitionValues[2] = {};
    // GL names of the transition's textures 5 to 8, bound on units 4 to 7 (0 leaves a unit
    // empty); the drawing clears them when the quad is done.
    unsigned upperTextureNames[4] = {};

private:
    const EffectHandler* m_effects;
    irr::video::SMaterial m_material;
};

// Rain, snow and sand: the grid area and look the precipitation node wrote this frame
// (weatherConstants()), the frame's weather view and the weather depth map on layer 1.
class PrecipitationShaderCallback : public irr::video::IShaderConstantSetCallBack
{
public:
    explicit PrecipitationShaderCallback(const EffectHandler* effects) : m_effects(effects) {}
    void OnSetMaterial(const irr::video::SMaterial& material) override { m_material = material; }
    void OnSetConstants(irr::video::IMaterialRendererServices* services, irr::s32 userData) override;

    // Seconds the current weather has lasted, as last sent.
    float time = 0.0f;

private:
    const EffectHandler* m_effects;
    irr::video::SMaterial m_material;
};
