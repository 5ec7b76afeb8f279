#pragma once

// How a physics object looks: the textures its mesh finds by name, and the shader flag word
// each of its materials is drawn with. The render pipeline sits beside physics, not below it,
// so what the look asks of it goes through the hooks below, which app fills.

#include <SMaterial.h>
#include <irrString.h>
#include <irrTypes.h>

#include <functional>

namespace irr {
namespace io {
class IFileSystem;
}
namespace video {
class IVideoDriver;
class ITexture;
} // namespace video
} // namespace irr

// Bits of the object shader's flag word a physics object's material asks for.
enum ObjectShaderFlag : irr::u32
{
    OSF_TRANSPARENCY = 0x1,
    OSF_TRANSPARENCY_REF = 0x2,
    OSF_SKINNING = 0x4,
    OSF_INSTANCING = 0x8,
    OSF_LIGHTMAP = 0x10,
    OSF_TERRAIN = 0x20,
    OSF_REFLECTION = 0x40,
    OSF_TEXTURE_ARRAY = 0x80,
    OSF_HIGHLIGHT = 0x100,
    OSF_WIND = 0x800,
    OSF_GRASS = 0x1000,
    OSF_OCEAN = 0x2000,
    OSF_RIVER = 0x4000,
    OSF_FUR = 0x8000,
    OSF_VERTEX_COLOR = 0x40000,
    OSF_SAUCE = 0x80000,
    OSF_FROZEN = 0x200000,
    OSF_TERRAIN_HEIGHT = 0x400000,
};

// The most joints the object shader skins; a mesh with more is skinned on the CPU.
constexpr irr::u32 MaxGpuSkinningJoints = 69;

struct ObjectLookServices
{
    // The object shader's material type for a flag word; negative or empty: the material
    // keeps the type it has.
    std::function<int(irr::u32 flags)> materialTypeForFlags;
    // Whether a texture's file holds alpha. Our DDS loader decodes every file to 32-bit
    // colour, so the texture's format cannot tell (empty: the format tells).
    std::function<bool(irr::video::ITexture* texture)> textureHasAlpha;
    // Whether the effect handler skins on the GPU (empty: it does not).
    std::function<bool()> gpuSkinning;
    // Whether the shader manager has the fur permutation (empty: it has not).
    std::function<bool()> supportsFur;
    // Whether planar reflections are on (empty: they are not).
    std::function<bool()> planarReflections;
    // The current level's fog texture (empty: the layer keeps what it has).
    std::function<irr::video::ITexture*()> fogTexture;
    // The object shader's material type for a flag word in a variant, without fall-back
    // (the extra lighting passes draw variant 1); negative or empty: none.
    std::function<int(irr::u32 flags, int variant)> variantMaterialType;
    // The material type of a named shader by its index (6 glow, 7 glow skinned, 8 sheen,
    // 9 sheen skinned); negative or empty: none.
    std::function<int(int index)> namedMaterialType;
    // Whether the user interface or the scope screen is shown (empty: it is).
    std::function<bool()> interfaceVisible;
};

// The one set of hooks of the program; app fills it at start-up and empties it at shutdown.
ObjectLookServices& objectLookServices();

// The diffuse texture a mesh's material is named by: the mesh path (its file name replaced by
// overrideName when that is not empty) with its extension cut off and "_D.dds" appended.
// "Crate.obj" gives "Crate_D.dds". An override that names a folder is refused (empty result).
irr::core::stringc diffuseTexturePath(const irr::c8* meshPath, const irr::c8* overrideName);
// The normal ("_N.") or specular ("_S.") map beside a diffuse texture whose path holds "_D.";
// empty when it holds none.
irr::core::stringc siblingMapPath(const irr::c8* diffusePath, bool specular);

// Gives one material of a mesh the textures its name asks for, when their files exist: the
// diffuse texture when the material has none, a placeholder white one, or overrideName is given
// (even empty), then the normal and specular maps beside a "_D." diffuse texture (replacing
// ones of another path, or any with force). A missing file leaves the mesh's own texture.
// Returns whether a texture changed.
bool loadMaterialTextures(irr::video::IVideoDriver* driver, irr::io::IFileSystem* files,
                          irr::video::SMaterial& material, const irr::c8* meshPath, const irr::c8* overrideName,
                          bool force);
