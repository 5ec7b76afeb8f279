#pragma once

// The object shader's constant record, laid out as the shaders' constant block, and the
// frame values every constant callback shares: the frame matrices, the frame stamp, the light
// entries and the clip plane.

#include <SColor.h>
#include <matrix4.h>

#include <cstddef>

// 912 bytes; every vector is four floats. The blocks are "pfr" (per frame), "vfr" (per view),
// "pobj" (per object) and "vobj" (per view and object).
struct alignas(16) ShaderConstants
{
    // pfr
    float sunColor[4];
    float ambientLightColor[4];
    float ambientLightColor2[4];
    float cameraPosition[4]; // w: lighting on
    float splitDistance[4];  // w: shadow switch
    float fogColor[4];       // w: the level's fog value
    float fogInfo[4];        // start, end, pass value, density
    float lights[3][16];     // the first three light entries
    // vfr
    float sunPosition[4];
    float shadowMapInfo[4]; // shadow value, 1 / map size, seconds, 1 for a one-cascade map
    float playerPosition[4];
    // pobj
    float diffuseBaseColor[4];
    float specular[4]; // shininess, specular level, alpha, -
    float highlightColor[4];
    float sauceColor[4];
    float dirLightDirection[4];
    float dirLightColor[4];
    float lightPointIni[4];
    float material[4];
    // vobj
    float world[16];
    float viewProj[16];
    float shadowWorldViewProj[16];
    float textureRotate[4];
    float textureTranslation[4];
    float shadowWorldViewProj2[16];
    float shadowWorldViewProj3[16];
    float reflectionView[16];
    float clipPlane[4];

    static constexpr int FloatCount = 228;
    // The skinning and instance area behind the record: 69 matrices of three rows.
    static constexpr int MaxJointMatrices = 69;
    static constexpr int JointFloats = MaxJointMatrices * 12;

    ShaderConstants() { reset(); }
    void reset();
    float* data() { return sunColor; }
    const float* data() const { return sunColor; }
};
static_assert(sizeof(ShaderConstants) == 912);
static_assert(offsetof(ShaderConstants, lights) == 112);
static_assert(offsetof(ShaderConstants, sunPosition) == 304);
static_assert(offsetof(ShaderConstants, diffuseBaseColor) == 352);
static_assert(offsetof(ShaderConstants, material) == 464);
static_assert(offsetof(ShaderConstants, world) == 480);
static_assert(offsetof(ShaderConstants, textureRotate) == 672);
static_assert(offsetof(ShaderConstants, shadowWorldViewProj2) == 704);
static_assert(offsetof(ShaderConstants, reflectionView) == 832);
static_assert(offsetof(ShaderConstants, clipPlane) == 896);

// One light as the shaders read it: colour; position and type code; direction and the first
// attenuation value; spot cosines, falloff and reach.
struct LightEntry
{
    float v[16];
    static LightEntry empty();
    bool isEmpty() const { return v[4] == 10000.0f; }
};

// Values shared by all constant callbacks for the frame being drawn. The effect handler
// writes them; the callbacks read them.
struct ShaderFrame
{
    static constexpr int LightEntries = 8;

    // Milliseconds at the start of the frame; a change marks a new frame.
    irr::u32 stamp = 0;
    irr::core::matrix4 viewProj;
    // The view-projection of the depth or shadow view being drawn into.
    irr::core::matrix4 depthViewProj;
    // The far value that the scene depth ("depthRTT") was last written with: its texels hold
    // view depth / this. 0 while the target holds no depth of the scene.
    float sceneDepthFar = 0.0f;
    irr::core::matrix4 shadow[3];
    irr::core::matrix4 reflectionView;
    irr::core::matrix4 weatherViewProj;
    bool hasWeatherViewProj = false;
    // World to the water-ripple target, from the last ripple pass.
    irr::core::matrix4 rippleViewProj;
    float clipPlane[4] = {};
    float alphaOverride[2] = {};
    // The pipeline's two free values for screens that restage the frame: a brightness in the
    // fourth component of the first, a tint in the second. Neutral: (0, 0, 0, 1), (1, 1, 1, 0).
    float extraData0[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float extraData1[4] = {1.0f, 1.0f, 1.0f, 0.0f};
    // The first chosen light of the pass being drawn: extra lighting passes take the next three.
    int firstLight = 0;
    LightEntry lightEntries[LightEntries];
    // Flatten points that a grass object publishes for the patch being drawn.
    int grassFlattenCount = 0;
    float grassFlatten[4][4] = {};

    ShaderFrame();
};
ShaderFrame& shaderFrame();

// The three rows of an affine matrix, as the joint and instance arrays hold them.
void writeMatrixRows(const irr::core::matrix4& m, float* out);
void copyMatrix(const irr::core::matrix4& m, float* out);
void setVector(float* out, float x, float y, float z, float w);
void setColour(float* out, const irr::video::SColorf& c);
// Four flatten points (x, y, z, radius) of which count are given; the rest lie far away.
void fillFlattenPoints(float* out, const float points[4][4], int count);

namespace irr::video {
class SMaterial;
}
// The first layer's texture transform: rotate (cos, sin, scale u, scale v) and the offset.
void materialTextureTransform(const irr::video::SMaterial& material, float rotate[4], float translation[2]);
