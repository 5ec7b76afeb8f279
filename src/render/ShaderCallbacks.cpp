/*
 * Fills in a shader's constants before it draws. OnSetMaterial keeps a copy of the material, and
 * OnSetConstants then sends sampler units, transforms, time and that copy's colours, so the
 * material has to arrive first. With a light manager it goes on to send the lights and the ambient
 * colour.
 */
#include "render/ShaderCallbacks.h"

#include "core/RunState.h"
#include "render/LightManager.h"
#include "render/LightSource.h"

#include <IMaterialRendererServices.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>

using namespace irr;

namespace {

// Turns channels of 0-255 into 0-1, sent in the order r, g, b, a: a red of 51 arrives as 0.2.
void setColour(video::IMaterialRendererServices* services, const char* name, const video::SColor& c)
{
    const video::SColorf f(c);
    const f32 v[4] = {f.r, f.g, f.b, f.a};
    services->setPixelShaderConstant(name, v, 4);
}

} // namespace

void ShaderCallback::OnSetConstants(video::IMaterialRendererServices* services, s32)
{
    video::IVideoDriver* driver = services->getVideoDriver();
    // Uniforms a shader does not use are refused quietly by the driver.
    static const char* const samplers[] = {"texture0", "texture1", "texture2", "texture3"};
    // A sampler's value is the number of its texture unit, so texture2 gets 2.
    for (s32 unit = 0; unit < 4; ++unit)
        services->setPixelShaderConstant(samplers[unit], &unit, 1);
    const s32 textured = m_material.TextureLayer[0].Texture ? 1 : 0;
    services->setPixelShaderConstant("hasTexture0", &textured, 1);
    services->setVertexShaderConstant("worldMatrix", driver->getTransform(video::ETS_WORLD).pointer(), 16);
    services->setVertexShaderConstant("viewMatrix", driver->getTransform(video::ETS_VIEW).pointer(), 16);
    const f32 seconds = runState().getTimeSeconds();
    services->setVertexShaderConstant("time", &seconds, 1);
    services->setPixelShaderConstant("time", &seconds, 1);
    setColour(services, "materialDiffuse", m_material.DiffuseColor);
    setColour(services, "materialEmissive", m_material.EmissiveColor);
    const s32 lighting = m_material.Lighting ? 1 : 0;
    services->setPixelShaderConstant("lighting", &lighting, 1);
    // Without a light manager not even lightCount is sent.
    if (!m_lights)
        return;

    // Four floats for each light. Unfilled entries stay zero, and the whole arrays are sent
    // whatever the count.
    f32 positions[MaxLights * 4] = {};
    f32 colours[MaxLights * 4] = {};
    s32 count = 0;
    for (u32 i = 0; i < MaxLights; ++i) {
        scene::ISceneNode* node = m_lights->getLight(i);
        const video::SLight* data = lightRecordOf(node);
        // Skipped slots leave no gap: if only slots 0 and 2 have a record, they fill entries 0 and
        // 1 and count ends at 2.
        if (!data)
            continue;
        const core::vector3df p = node->getAbsolutePosition();
        const video::SColorf& c = data->DiffuseColor;
        positions[count * 4 + 0] = p.X;
        positions[count * 4 + 1] = p.Y;
        positions[count * 4 + 2] = p.Z;
        // The radius travels in the position's fourth component.
        positions[count * 4 + 3] = data->Radius;
        colours[count * 4 + 0] = c.r;
        colours[count * 4 + 1] = c.g;
        colours[count * 4 + 2] = c.b;
        colours[count * 4 + 3] = 1.0f;
        ++count;
    }
    services->setVertexShaderConstant("lightCount", &count, 1);
    services->setPixelShaderConstant("lightCount", &count, 1);
    // Drivers name array uniforms with or without their first index.
    if (!services->setPixelShaderConstant("lightPosition", positions, MaxLights * 4))
        services->setPixelShaderConstant("lightPosition[0]", positions, MaxLights * 4);
    if (!services->setPixelShaderConstant("lightColour", colours, MaxLights * 4))
        services->setPixelShaderConstant("lightColour[0]", colours, MaxLights * 4);
    const video::SColorf ambient = m_lights->getAmbient();
    const f32 a[4] = {ambient.r, ambient.g, ambient.b, 1.0f};
    services->setPixelShaderConstant("ambientColour", a, 4);
}
