#pragma once

// The fixed tables behind the shader manager: the feature bits of a shader flag word and the
// defines they select, the flag words compiled per variant, and the named shaders.

#include <irrTypes.h>

#include <string>
#include <vector>

namespace irr::video {
class IShaderConstantSetCallBack;
}

namespace ShaderFlag {
enum : irr::u32
{
    Transparency = 0x1,
    TransparencyRef = 0x2,
    Skinning = 0x4,
    Instancing = 0x8,
    Lightmap = 0x10,
    Terrain = 0x20,
    Reflection = 0x40,
    TextureArray = 0x80,
    Highlight = 0x100,
    Sheen = 0x200,
    Moonlight = 0x400,
    Wind = 0x800,
    Grass = 0x1000,
    Ocean = 0x2000,
    River = 0x4000,
    Fur = 0x8000,
    Billboard = 0x10000,
    Silhouette = 0x20000,
    VertexColor = 0x40000,
    Sauce = 0x80000,
    Effects = 0x100000,
    Frozen = 0x200000,
    TerrainHeight = 0x400000,
};
constexpr int DefinedBits = 23;

// The define of bit 0-22; null for bits without one.
const char* defineName(int bit);
// Appends "#define NAME \r\n" for every set bit with a define, in bit order.
void appendDefines(irr::u32 flags, std::string& text);
} // namespace ShaderFlag

// Engine material types the manager hands out by number.
namespace BuiltinMaterial {
constexpr int Solid = 0;
constexpr int LightMap = 2;
constexpr int TransparentAddColour = 12;
constexpr int TransparentAlpha = 13;
constexpr int AlphaTest = 14;
constexpr int OneTextureBlend = 23;
} // namespace BuiltinMaterial

// The flag words compiled for variant 0 or 1, in compile order; empty for other variants.
const std::vector<irr::u32>& permutationFlagWords(int variant);

// Which constant callback instance of the manager a named shader uses.
enum class ShaderCallbackKind
{
    Highlight,
    Transition,
    Effect,
    Image,
    DebugLine,
    Depth,
    Shadow,
    Precipitation,
    Sky,
    Line,
    Post,
};

struct ShaderEntry
{
    int index = 0;
    std::string name;       // also the name of its compiled objects
    std::string sourceName; // the source file's name, often shared between entries
    irr::s32 flags = 0;
    std::string defineName;
    std::string extraText;
    int baseMaterial = 0;
    ShaderCallbackKind callbackKind = ShaderCallbackKind::Image;
    irr::video::IShaderConstantSetCallBack* callback = nullptr; // not owned
};

constexpr int NamedShaderCount = 64;
constexpr int TransitionTypeCount = 15;

// The sixty-three named shaders in build order; the post shaders carry the render size as defines.
std::vector<ShaderEntry> buildNamedShaderList(irr::u32 renderWidth, irr::u32 renderHeight);
// The transition's file name part ("Fade" ...) for types 1-14; null otherwise.
const char* transitionName(int type);
