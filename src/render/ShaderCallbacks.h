#pragma once

// The least constant callbacks the game's shaders need: sampler units, the world matrix, the
// material's colours and, for the object shader, the lights the light manager chose.

#include "render/ShaderCatalogue.h"

#include <IShaderConstantSetCallBack.h>
#include <SMaterial.h>

class LightManager;

class ShaderCallback : public irr::video::IShaderConstantSetCallBack
{
public:
    // lights: the source of the object shader's lights, null for shaders without lights.
    explicit ShaderCallback(ShaderCallbackKind kind, const LightManager* lights = nullptr)
        : m_kind(kind), m_lights(lights)
    {}
    void OnSetMaterial(const irr::video::SMaterial& material) override { m_material = material; }
    void OnSetConstants(irr::video::IMaterialRendererServices* services, irr::s32 userData) override;
    ShaderCallbackKind kind() const { return m_kind; }

    static constexpr int MaxLights = 3;

private:
    ShaderCallbackKind m_kind;
    const LightManager* m_lights;
    irr::video::SMaterial m_material;
};

// Kind of the permutations' callbacks, beside the named shaders' kinds.
constexpr ShaderCallbackKind ObjectShaderKind = ShaderCallbackKind::Image;
