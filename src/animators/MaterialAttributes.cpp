/*
 * Reads and writes single material properties of a scene node by name. A name is looked up in a
 * fixed table that gives the field and its value kind, and a switch then moves the value between
 * AttributeValue and the material. Scale, rotation and translation have no material field of their
 * own: they go through the two texture transform functions, which use the animator services first
 * and the matrix of texture layer 0 beside them.
 */
#include "animators/MaterialAttributes.h"

#include "core/attributes/TextCodec.h"
#include "core/util/FileUtils.h"
#include "scene/AttributeValue.h"
#include "scene/UserLevelPaths.h"

#include <ISceneNode.h>
#include <ITexture.h>
#include <IVideoDriver.h>

#include <cmath>
#include <cstring>

using namespace irr;

namespace {

// The four texture names share the one value Texture; the layer is taken from the digit in the
// name.
enum class Field
{
    Ambient,
    Diffuse,
    Emissive,
    Specular,
    Shininess,
    Scale,
    Rotation,
    Translation,
    Param1,
    Param2,
    Lighting,
    ZWriteEnable,
    ZBuffer,
    BackfaceCulling,
    FrontfaceCulling,
    FogEnable,
    UseMipMaps,
    Texture,
    Other,
};

// Ties a property name to the field it stands for and to the AttributeValue member that carries
// it; kind has to agree with the member used in the switches below.
struct Entry
{
    const c8* name;
    Field field;
    PropertyValueKind kind;
};

// The texture names must keep their form of seven letters and one digit, since writeField reads
// the layer from the eighth character and readMaterialField from the last.
constexpr Entry kTable[] = {
    {"Ambient", Field::Ambient, PVK_COLOR},
    {"Diffuse", Field::Diffuse, PVK_COLOR},
    {"Emissive", Field::Emissive, PVK_COLOR},
    {"Specular", Field::Specular, PVK_COLOR},
    {"Shininess", Field::Shininess, PVK_FLOAT},
    {"Scale", Field::Scale, PVK_VECTOR2D},
    {"Rotation", Field::Rotation, PVK_FLOAT},
    {"Translation", Field::Translation, PVK_VECTOR2D},
    {"Param1", Field::Param1, PVK_FLOAT},
    {"Param2", Field::Param2, PVK_FLOAT},
    {"Lighting", Field::Lighting, PVK_BOOL},
    {"ZWriteEnable", Field::ZWriteEnable, PVK_BOOL},
    {"ZBuffer", Field::ZBuffer, PVK_INT},
    {"BackfaceCulling", Field::BackfaceCulling, PVK_BOOL},
    {"FrontfaceCulling", Field::FrontfaceCulling, PVK_BOOL},
    {"FogEnable", Field::FogEnable, PVK_BOOL},
    {"UseMipMaps", Field::UseMipMaps, PVK_BOOL},
    {"Texture1", Field::Texture, PVK_STRING},
    {"Texture2", Field::Texture, PVK_STRING},
    {"Texture3", Field::Texture, PVK_STRING},
    {"Texture4", Field::Texture, PVK_STRING},
};

// Exact, case-sensitive search. The result points into the static table, so it stays valid; null
// means an unknown or null name.
const Entry* find(const c8* name)
{
    if (!name)
        return nullptr;
    for (const Entry& e : kTable)
        if (std::strcmp(e.name, name) == 0)
            return &e;
    return nullptr;
}

// Takes a texture matrix apart again. Each scale is the length of its pair of elements, so it is
// never negative, and dividing by the Y scale leaves the sine and cosine of the angle. For scale
// (2, 3) and a quarter turn, m[1] is 3 and m[5] is 0, which gives lengths 2 and 3 and atan2(1, 0),
// a quarter turn.
TextureTransform fromMatrix(const core::matrix4& m)
{
    // The matrix was built by buildTextureTransform about the origin.
    TextureTransform t;
    t.scale.X = std::sqrt(m[0] * m[0] + m[4] * m[4]);
    t.scale.Y = std::sqrt(m[1] * m[1] + m[5] * m[5]);
    // With a Y scale of 0 the angle can no longer be found, and the division would fail, so it is
    // reported as 0.
    t.rotation = t.scale.Y > 0.f ? std::atan2(m[1] / t.scale.Y, m[5] / t.scale.Y) : 0.f;
    t.translation.X = m[8];
    t.translation.Y = m[9];
    return t;
}

void writeField(video::SMaterial& material, const Entry& e, const c8* name, const AttributeValue& value,
                video::IVideoDriver* driver, scene::ISceneNode* node, u32 index)
{
    switch (e.field) {
    case Field::Ambient: material.AmbientColor = value.packedColour; break;
    case Field::Diffuse: material.DiffuseColor = value.packedColour; break;
    case Field::Emissive: material.EmissiveColor = value.packedColour; break;
    case Field::Specular: material.SpecularColor = value.packedColour; break;
    case Field::Shininess: material.Shininess = value.number; break;
    case Field::Scale:
    case Field::Rotation:
    case Field::Translation: {
        // The three parts live in one transform, so the whole is read, one part replaced and the
        // whole written back. Writing a fresh transform would reset the other two.
        TextureTransform t = getMaterialTextureTransform(node, index);
        if (e.field == Field::Scale)
            t.scale = value.vector2;
        else if (e.field == Field::Rotation)
            t.rotation = value.number;
        else
            t.translation = value.vector2;
        setMaterialTextureTransform(node, index, t);
        break;
    }
    case Field::Param1: material.MaterialTypeParam = value.number; break;
    case Field::Param2: material.MaterialTypeParam2 = value.number; break;
    case Field::Lighting: material.Lighting = value.flag; break;
    case Field::ZWriteEnable: material.ZWriteEnable = value.flag; break;
    // Only the low byte fits the material field: 260 is stored as 4.
    case Field::ZBuffer: material.ZBuffer = static_cast<u8>(value.integer & 0xff); break;
    case Field::BackfaceCulling: material.BackfaceCulling = value.flag; break;
    case Field::FrontfaceCulling: material.FrontfaceCulling = value.flag; break;
    case Field::FogEnable: material.FogEnable = value.flag; break;
    case Field::UseMipMaps: material.UseMipMaps = value.flag; break;
    case Field::Texture: {
        // "Texture3" has '3' at position 7, which gives layer 2. The table admits only the digits
        // 1 to 4.
        const u32 layer = static_cast<u32>(name[7] - '1');
        const core::stringc path = text::toStringC(value.wideText.c_str());
        // A layer that already shows this path is left alone, which avoids a load and needs
        // neither the driver nor the path check.
        video::ITexture* current = material.TextureLayer[layer].Texture;
        if (current && current->getName().getPath() == path)
            break;
        // Without a driver, or with a path that is not allowed, the layer keeps its present
        // texture. An empty path that gets through clears the layer.
        if (!driver || !isAllowedLevelPath(path.c_str(), node->getName(), name))
            break;
        material.setTexture(layer, path.empty() ? nullptr : driver->getTexture(path));
        break;
    }
    case Field::Other: break;
    }
}

} // namespace

// An unknown name is reported as a string, so the result alone does not tell whether the name
// exists.
PropertyValueKind getMaterialAttributeKind(const c8* name)
{
    const Entry* e = find(name);
    return e ? e->kind : PVK_STRING;
}

// Lenient reading: an index that is negative or too large falls back to material 0. For an unknown
// name, a node without materials or a texture name, value stays as the caller passed it.
void readMaterialAttribute(scene::ISceneNode* node, const c8* name, s32 index, AttributeValue& value)
{
    const Entry* e = find(name);
    if (!node || !e || node->getMaterialCount() == 0)
        return;
    const u32 i = index >= 0 && static_cast<u32>(index) < node->getMaterialCount() ? static_cast<u32>(index) : 0;
    const video::SMaterial& m = node->getMaterial(i);
    switch (e->field) {
    case Field::Ambient: value.packedColour = m.AmbientColor; break;
    case Field::Diffuse: value.packedColour = m.DiffuseColor; break;
    case Field::Emissive: value.packedColour = m.EmissiveColor; break;
    case Field::Specular: value.packedColour = m.SpecularColor; break;
    case Field::Shininess: value.number = m.Shininess; break;
    case Field::Scale: value.vector2 = getMaterialTextureTransform(node, i).scale; break;
    case Field::Rotation: value.number = getMaterialTextureTransform(node, i).rotation; break;
    case Field::Translation: value.vector2 = getMaterialTextureTransform(node, i).translation; break;
    case Field::Param1: value.number = m.MaterialTypeParam; break;
    case Field::Param2: value.number = m.MaterialTypeParam2; break;
    case Field::Lighting: value.flag = m.Lighting; break;
    case Field::ZWriteEnable: value.flag = m.ZWriteEnable; break;
    case Field::ZBuffer: value.integer = m.ZBuffer; break;
    case Field::BackfaceCulling: value.flag = m.BackfaceCulling; break;
    case Field::FrontfaceCulling: value.flag = m.FrontfaceCulling; break;
    case Field::FogEnable: value.flag = m.FogEnable; break;
    case Field::UseMipMaps: value.flag = m.UseMipMaps; break;
    case Field::Texture:
    case Field::Other: break;
    }
}

// Strict reading: a bad index or unknown name gives -1 instead of falling back to material 0,
// otherwise the value kind is returned. Textures are answered here as the path of the layer's
// texture, or as empty text when the layer has none.
s32 readMaterialField(scene::ISceneNode* node, const c8* name, s32 index, AttributeValue& value)
{
    const Entry* e = find(name);
    if (!node || !e || index < 0 || static_cast<u32>(index) >= node->getMaterialCount())
        return -1;
    if (e->field != Field::Texture) {
        readMaterialAttribute(node, name, index, value);
        return e->kind;
    }
    const u32 layer = static_cast<u32>(name[std::strlen(name) - 1] - '1');
    const video::ITexture* texture = node->getMaterial(static_cast<u32>(index)).getTexture(layer);
    const c8* path = texture ? texture->getName().getPath().c_str() : "";
    // The text is assigned only when it differs, so repeated reads of an unchanged texture do not
    // copy the path again.
    if (value.text != path)
        value.text = path;
    return e->kind;
}

void writeMaterialAttribute(scene::ISceneNode* node, const c8* name, s32 index, const AttributeValue& value,
                            video::IVideoDriver* driver)
{
    const Entry* e = find(name);
    if (!node || !e)
        return;
    const u32 count = node->getMaterialCount();
    // A negative index addresses all materials, unlike in the two readers. An index past the end
    // writes nothing.
    if (index < 0) {
        for (u32 i = 0; i < count; ++i)
            writeField(node->getMaterial(i), *e, name, value, driver, node, i);
    } else if (static_cast<u32>(index) < count) {
        writeField(node->getMaterial(static_cast<u32>(index)), *e, name, value, driver, node, static_cast<u32>(index));
    }
}

// Prefers the transform kept by the services and falls back to taking the matrix apart. A null
// node or an index out of range yields a default transform.
TextureTransform getMaterialTextureTransform(scene::ISceneNode* node, u32 index)
{
    TextureTransform t;
    if (!node || index >= node->getMaterialCount())
        return t;
    const AnimatorServices& services = animatorServices();
    if (services.getTextureTransform && services.getTextureTransform(node, index, t))
        return t;
    return fromMatrix(node->getMaterial(index).getTextureMatrix(0));
}

void setMaterialTextureTransform(scene::ISceneNode* node, u32 index, const TextureTransform& t)
{
    if (!node || index >= node->getMaterialCount())
        return;
    const AnimatorServices& services = animatorServices();
    if (services.setTextureTransform)
        services.setTextureTransform(node, index, t);
    // The fixed-function path and nodes without a record draw from the matrix.
    core::matrix4 m;
    // The centre has to be the origin, because fromMatrix reads elements 8 and 9 as the plain
    // translation; another centre would be mixed into them.
    m.buildTextureTransform(t.rotation, core::vector2df(0.f, 0.f), t.translation, t.scale);
    node->getMaterial(index).setTextureMatrix(0, m);
}
