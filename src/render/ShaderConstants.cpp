/*
 * Fills the shader constant record and the light entries with neutral values, and packs engine
 * matrices, colours and texture transforms into plain float arrays. Both structs are reset by
 * their constructors, so a callback that leaves a field alone still uploads a defined value. The
 * shared frame values live in one object that is created on the first call of shaderFrame().
 */
#include "render/ShaderConstants.h"

#include <SMaterial.h>

#include <cmath>
#include <cstring>
#include <initializer_list>

using namespace irr;

void ShaderConstants::reset()
{
    // The clear runs first and covers the whole record, since data() is the address of its first
    // field. The lines below then write only the groups whose neutral value is not all zero.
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
    // The 10000 at index 4 is what isEmpty() compares with, so the two must change together.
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
    // Row 1 takes m[1], m[5], m[9] and m[13], so the translation ends up in the fourth column. The
    // matrix's own last row is dropped and out receives 12 floats.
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

void fillFlattenPoints(float* out, const float points[4][4], int count)
{
    // All four slots are written whatever the count: with count 1, slots 1 to 3 get the far point
    // with radius 0.
    for (int i = 0; i < 4; ++i) {
        if (i < count)
            std::memcpy(out + i * 4, points[i], 4 * sizeof(float));
        else
            setVector(out + i * 4, -10000.0f, -10000.0f, -10000.0f, 0.0f);
    }
}

void materialTextureTransform(const video::SMaterial& material, float rotate[4], float translation[2])
{
    const core::matrix4& m = material.getTextureMatrix(0);
    // With m[0] = 0 and m[1] = 2 the angle is a quarter turn and the u scale is 2.
    const float angle = std::atan2(m[1], m[0]);
    const float su = std::sqrt(m[0] * m[0] + m[1] * m[1]);
    float sv = std::sqrt(m[4] * m[4] + m[5] * m[5]);
    // No rotation gives exactly (1, 0).
    if (angle == 0.0f)
        setVector(rotate, 1.0f, 0.0f, su, sv);
    else
        setVector(rotate, std::cos(angle), std::sin(angle), su, sv);
    translation[0] = m[8];
    translation[1] = m[9];
}
