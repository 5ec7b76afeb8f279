/*
 * Holds the tables that say which shaders to build and turns them into text and entries for the
 * code that compiles them. A flag word is the common currency: the permutation lists and the named
 * entries carry one, and appendDefines turns it into the #define lines that switch features on in
 * a shared source. Named entries add a base material, a callback kind and, for some, a define or
 * text of their own.
 */
#include "render/ShaderCatalogue.h"

namespace {

// The position is the bit number: entry 11, USE_WIND, belongs to flag 0x800. The order has to
// match the ShaderFlag values, or a flag would switch on another feature.
const char* const kDefines[ShaderFlag::DefinedBits] = {
    "USE_TRANSPARENCY",   "USE_TRANSPARENCY_REF",
    "USE_SKINNING",       "USE_INSTANCING",
    "USE_LIGHTMAP",       "USE_TERRAIN",
    "USE_REFLECTION",     "USE_TEXTURE_ARRAY",
    "USE_HIGHLIGHT",      "USE_SHEEN",
    "USE_MOONLIGHT",      "USE_WIND",
    "USE_GRASS",          "USE_OCEAN",
    "USE_RIVER",          "USE_FUR",
    "USE_BILLBOARD",      "USE_SILHOUETTE",
    "USE_VERTEX_COLOR",   "USE_SAUCE",
    "USE_EFFECTS",        "USE_FROZEN",
    "USE_TERRAIN_HEIGHT",
};

// Indexed by transition type. Type 0 has no name and holds null.
const char* const kTransitions[TransitionTypeCount] = {
    nullptr,           "Fade",      "Loading",          "CircleWipe", "CircleWipeInvert",
    "DirectionalWipe", "SwirlWipe", "GradientMask",     "Feeding",    "CameraBurning",
    "CameraFrozen",    "CameraWet", "CameraUnderwater", "CameraSick", "CameraSticky",
};

// The depth pass family: one source, fifteen feature mixes, drawn as depth or as shadow.
struct DepthVariant
{
    const char* suffix;
    irr::s32 flags;
};
// The suffix spells out the flags: InstancedGrassWindT is 0x8 + 0x1000 + 0x800 + 0x1 = 0x1809. The
// position also fixes the shader's index, so a row moved or inserted renumbers the depth and
// shadow shaders after it.
const DepthVariant kDepthVariants[15] = {
    {"", 0x0},
    {"T", 0x1},
    {"Skinned", 0x4},
    {"SkinnedT", 0x5},
    {"Instanced", 0x8},
    {"InstancedT", 0x9},
    {"InstancedWind", 0x808},
    {"InstancedWindT", 0x809},
    {"Wind", 0x800},
    {"WindT", 0x801},
    {"GrassT", 0x1001},
    {"GrassWindT", 0x1801},
    {"InstancedGrassWindT", 0x1809},
    {"GrassWind", 0x1800},
    {"InstancedGrassWind", 0x1808},
};

// Copies name and source into strings, so callers may pass the c_str() of a temporary. A null
// source means that the source file has the shader's own name.
ShaderEntry entry(int index, const char* name, const char* source, irr::s32 flags, int base, ShaderCallbackKind kind)
{
    ShaderEntry e;
    e.index = index;
    e.name = name;
    e.sourceName = source ? source : name;
    e.flags = flags;
    e.baseMaterial = base;
    e.callbackKind = kind;
    return e;
}

} // namespace

const char* ShaderFlag::defineName(int bit) { return bit >= 0 && bit < DefinedBits ? kDefines[bit] : nullptr; }

// Adds to text without clearing it. Flags 0x5 append USE_TRANSPARENCY and then USE_SKINNING; bits
// from 23 up add nothing.
void ShaderFlag::appendDefines(irr::u32 flags, std::string& text)
{
    for (int bit = 0; bit < DefinedBits; ++bit) {
        if (flags & (1u << bit)) {
            text += "#define ";
            text += kDefines[bit];
            text += " \r\n";
        }
    }
}

// The lists are static, so the returned reference stays valid, also for the empty one. A word
// combines features: 0x180A is grass, wind, instancing and TransparencyRef.
const std::vector<irr::u32>& permutationFlagWords(int variant)
{
    static const std::vector<irr::u32> variant0 = {
        0x0,      0x1,      0x2,      0x40,     0x41,     0x100,    0x101,    0x4,     0x5,     0x104,   0x105,
        0x20,     0xA0,     0x400000, 0x8,      0x9,      0xA,      0x10,     0x11,    0x800,   0x808,   0x80A,
        0x802,    0x1002,   0x1800,   0x1808,   0x1802,   0x180A,   0x10001,  0x10801, 0x10002, 0x10802, 0x100001,
        0x110001, 0x80000,  0x80001,  0x80002,  0x80802,  0x81802,  0x80004,  0x80005, 0x4000,  0x4001,  0x4005,
        0x2000,   0x2001,   0x2005,   0x20000,  0x20004,  0x20800,  0x40000,  0x40001, 0x8004,  0x88004, 0x200004,
        0x200005, 0x200104, 0x200105, 0x280004, 0x280005, 0x200000, 0x200001,
    };
    // Each of these words is in variant 0's list as well.
    static const std::vector<irr::u32> variant1 = {0x0, 0x20, 0xA0, 0x8, 0xA, 0x800, 0x808, 0x802, 0x80A, 0x180A, 0x10};
    static const std::vector<irr::u32> none;
    return variant == 0 ? variant0 : variant == 1 ? variant1 : none;
}

// Entries stand in build order, not index order: position 0 holds index 1, and index 0 comes last.
// Look a shader up by its index field, not by its place in the vector.
std::vector<ShaderEntry> buildNamedShaderList(irr::u32 renderWidth, irr::u32 renderHeight)
{
    using K = ShaderCallbackKind;
    std::vector<ShaderEntry> list;
    list.reserve(NamedShaderCount);
    list.push_back(entry(1, "ImageShader", nullptr, 0, 13, K::Image));
    list.push_back(entry(2, "ParticleShader", nullptr, 0, 13, K::Effect));
    list.push_back(entry(3, "ParticleShader", nullptr, 0, 12, K::Effect));
    list.push_back(entry(4, "ShaderGlow", nullptr, 0, 13, K::Highlight));
    list.push_back(entry(5, "ShaderGlowSkinned", "ShaderGlow", 0x4, 13, K::Highlight));
    // Differs from entry 4 in the base material alone, 12 (add colour) instead of 13 (alpha), so
    // the name does not tell the two apart.
    list.push_back(entry(6, "ShaderGlow", nullptr, 0, 12, K::Highlight));
    list.push_back(entry(7, "ShaderGlowSkinned", "ShaderGlow", 0x4, 12, K::Highlight));
    list.push_back(entry(8, "ShaderSheen", nullptr, 0, 12, K::Highlight));
    list.push_back(entry(9, "ShaderSheenSkinned", "ShaderSheen", 0x4, 12, K::Highlight));
    for (int i = 0; i < 15; ++i)
        list.push_back(entry(10 + i, (std::string("Depth") + kDepthVariants[i].suffix).c_str(), "Depth",
                             kDepthVariants[i].flags, 0, K::Depth));
    // The same mixes again, 15 indices on: InstancedWind, at i = 6, is 16 as depth and 31 as
    // shadow. SHADOW_PASS tells the shared source which pass it is built for.
    for (int i = 0; i < 15; ++i) {
        ShaderEntry e = entry(25 + i, (std::string("Shadow") + kDepthVariants[i].suffix).c_str(), "Depth",
                              kDepthVariants[i].flags, 0, K::Shadow);
        e.defineName = "SHADOW_PASS";
        list.push_back(e);
    }
    list.push_back(entry(40, "ParticleRain", nullptr, 0x1, 13, K::Precipitation));
    list.push_back(entry(41, "ParticleSnow", nullptr, 0x1, 13, K::Precipitation));
    list.push_back(entry(42, "ParticleSand", nullptr, 0x1, 13, K::Precipitation));
    list.push_back(entry(43, "Skybox", nullptr, 0, 0, K::Sky));
    list.push_back(entry(44, "Skybox", nullptr, 0, 13, K::Sky));
    list.push_back(entry(45, "SkyboxSky", "Skybox", 0x4, 0, K::Sky));
    list.push_back(entry(46, "SkyboxClouds", "Skybox", 0x800, 13, K::Sky));
    list.push_back(entry(47, "SkyboxLayered", "Skybox", 0x8, 13, K::Sky));
    list.push_back(entry(59, "Line", nullptr, 0, 13, K::Line));

    // A size of 1280 by 720 gives SCREENX 1280 and SCREENY 720. The second line has no line end of
    // its own, so text put after it has to start with one.
    const std::string screen =
        "#define SCREENX " + std::to_string(renderWidth) + "\r\n#define SCREENY " + std::to_string(renderHeight);
    // Each index is written out beside its name, so the row order here sets only the build order.
    const struct
    {
        int index;
        const char* name;
    } posts[] = {{53, "Post/CamBlur"},   {48, "Post/BloomP"},    {54, "Post/ColorGrade"}, {55, "Post/DOF"},
                 {51, "Post/BlurHPDOF"}, {52, "Post/BlurVPDOF"}, {56, "Post/SSAO"},       {57, "Post/SSAOHigh"},
                 {49, "Post/BlurHP"},    {50, "Post/BlurVP"},    {58, "Post/SSAOCombine"}};
    for (const auto& post : posts) {
        ShaderEntry e = entry(post.index, post.name, nullptr, 0, 0, K::Post);
        e.extraText = screen;
        list.push_back(e);
    }
    // Post shaders built again from another's source with a define of their own.
    auto variant = [&](int index, const char* name, const char* source, const char* define) {
        ShaderEntry e = entry(index, name, source, 0, 0, K::Post);
        e.defineName = define;
        e.extraText = screen;
        list.push_back(e);
    };
    // The bloom's glow, drawn small before the full-size bloom pass adds it to the frame.
    variant(60, "Post/BloomGlow", "Post/BloomP", "GLOW_PASS");
    // The bloom again with the ambient occlusion applied on the way: the chain runs it in place
    // of the occlusion's own combine pass when the bloom is the next thing drawn on the frame.
    variant(61, "Post/BloomOccluded", "Post/BloomP", "OCCLUDED");
    // The occlusion's last blur with the glow packed beside it, and the bloom that reads both
    // from that one target.
    variant(62, "Post/BlurVPGlow", "Post/BlurVP", "GLOW_IN");
    variant(63, "Post/BloomPacked", "Post/BloomP", "PACKED");
    list.push_back(entry(0, "Debug_PhysX", nullptr, 0, 13, K::DebugLine));
    return list;
}

// Types of 0 or less and of 15 or more give null, so a caller has to check before building a file
// name from the result.
const char* transitionName(int type) { return type > 0 && type < TransitionTypeCount ? kTransitions[type] : nullptr; }
