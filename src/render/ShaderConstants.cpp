#include "render/ShaderConstants.h"

#include <cstring>
#include <initializer_list>

using namespace irr;

void ShaderConstants::reset()
{
    std::memset(data(), 0, sizeof(ShaderConstants));
    setVector(sunColor, 0.75f, 0.75f, 0.75f, 1.0f);
    setVector(ambientLightColor, 0, 0, 0, 1);
    setVector(ambientLightColor2, 0, 0, 0, 1);
    setVector(cameraPosition, 0, 0, 0, 1);
    setVector(splitDistance, 0, 0, 0, 1);
    setVector(fogColor, 1, 1, 1, 1);
    setVector(fogInfo, 0, 1000, 0, 0);
    for (auto& light : lights)
        std::memcpy(light, LightEntry::empty().v, sizeof(light));
    setVector(diffuseBaseColor, 0, 0, 0, 1);
    setVector(highlightColor, 0, 0, 0, 1);
    setVector(sauceColor, 0, 0, 0, 1);
    const core::matrix4 identity;
    for (float* m : {world, viewProj, shadowWorldViewProj, shadowWorldViewProj2, shadowWorldViewProj3, reflectionView})
        copyMatrix(identity, m);
}

LightEntry LightEntry::empty()
{
    return {{0, 0, 0, 0, 10000.0f, 10000.0f, 10000.0f, 1.0f, 0, 0, 1.0f, 1.0f, 0, 0, 5.0f, 1.0f}};
}

ShaderFrame::ShaderFrame()
{
    for (LightEntry& entry : lightEntries)
        entry = LightEntry::empty();
}

ShaderFrame& shaderFrame()
{
    static ShaderFrame frame;
    return frame;
}

void writeMatrixRows(const core::matrix4& m, float* out)
{
    for (int row = 0; row < 3; ++row) {
        out[row * 4 + 0] = m[0 + row];
        out[row * 4 + 1] = m[4 + row];
        out[row * 4 + 2] = m[8 + row];
        out[row * 4 + 3] = m[12 + row];
    }
}

void copyMatrix(const core::matrix4& m, float* out) { std::memcpy(out, m.pointer(), 16 * sizeof(float)); }

void setVector(float* out, float x, float y, float z, float w)
{
    out[0] = x;
    out[1] = y;
    out[2] = z;
    out[3] = w;
}

void setColour(float* out, const video::SColorf& c) { setVector(out, c.r, c.g, c.b, c.a); }
