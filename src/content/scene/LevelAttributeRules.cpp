#include "content/scene/LevelAttributeRules.h"

#include "core/attributes/AttributeSet.h"
#include "core/log/Log.h"
#include "core/util/FileUtils.h"
#include "scene/UserLevelPaths.h"

#include <IBillboardSceneNode.h>
#include <ISceneNode.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace irr;

namespace {

// String attributes that the engine's own node types open as files: mesh scene nodes (plain,
// animated, octree, water) load "Mesh", a terrain loads its "Heightmap".
constexpr const c8* kEngineFileAttributes[] = {"Mesh", "Heightmap"};

bool isEngineFileAttribute(const c8* name)
{
    for (const c8* fileAttribute : kEngineFileAttributes)
        if (std::strcmp(name, fileAttribute) == 0)
            return true;
    return false;
}

// A value that an engine node type sizes its geometry or a loop by, and the range it may
// take. The node reads a missing attribute as 0, so the lower bound holds for that too.
struct EngineBound
{
    scene::ESCENE_NODE_TYPE type;
    const c8* attribute;
    s32 min;
    s32 max;
};

constexpr EngineBound kEngineBounds[] = {
    // The sphere's mesh holds about PolyCountX * PolyCountY vertices; "PolyCount" is the
    // older name that stands for both when they are 0.
    {scene::ESNT_SPHERE, "PolyCountX", 0, 1024},
    {scene::ESNT_SPHERE, "PolyCountY", 0, 1024},
    {scene::ESNT_SPHERE, "PolyCount", 0, 1024},
    // The dome has (H + 1) * (V + 1) vertices under 16-bit indices; a resolution of 0
    // divides by zero and makes its index count wrap to four billion.
    {scene::ESNT_SKY_DOME, "HorizontalResolution", 1, 255},
    {scene::ESNT_SKY_DOME, "VerticalResolution", 1, 255},
    // Every new vertex of the light's mesh is searched among all earlier ones: the work
    // grows with the square of the subdivisions, which the node reads as unsigned.
    {scene::ESNT_VOLUME_LIGHT, "subDivideU", 1, 128},
    {scene::ESNT_VOLUME_LIGHT, "subDivideV", 1, 128},
    // One smoothing pass over every vertex of the height map per step.
    {scene::ESNT_TERRAIN, "SmoothFactor", 0, 16},
    // Fewer polygons per node split the mesh into ever more octree nodes.
    {scene::ESNT_OCTREE, "MinimalPolysPerNode", 32, 1 << 20},
};

// Sets an integer whatever kind the attribute has: when its kind cannot hold the number
// (an enumeration, a number list without components), it is replaced by an integer.
void setBoundedInt(AttributeSet& set, const c8* name, s32 index, s32 value)
{
    if (index >= 0) {
        set.setAttribute(index, value);
        if (set.getAttributeAsInt(index) == value)
            return;
        // Removing the first attribute of the name is what the engine does for a text of null.
        set.setAttribute(name, static_cast<const c8*>(nullptr));
    }
    set.addInt(name, value);
}

} // namespace

void applyContentPathRule(AttributeSet& set, const char* fileName)
{
    const s32 count = static_cast<s32>(set.getAttributeCount());
    for (s32 i = 0; i < count; ++i) {
        const io::E_ATTRIBUTE_TYPE kind = set.getAttributeType(i);
        const bool isTexture = kind == io::EAT_TEXTURE;
        const bool isPath = kind == io::EAT_STRING
                            && (set.getTextKind(i) == TextKind::Path || isEngineFileAttribute(set.getAttributeName(i)));
        if (!isTexture && !isPath)
            continue;
        const char* path = set.getStoredText(i);
        if (!path || !*path)
            continue;
        // A path with control characters names no content file, and its bytes stay out of the log.
        const bool printable = std::none_of(path, path + std::strlen(path),
                                            [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
        const std::string name = printableExcerpt(set.getAttributeName(i));
        if (!printable)
            logFormat("Warning: \"%s\": path \"%s\" of \"%s\" refused (control characters); not loaded.", fileName,
                      printableExcerpt(path).c_str(), name.c_str());
        else if (isAllowedLevelPath(path, fileName, name.c_str()))
            continue;
        if (isTexture)
            set.setAttribute(i, static_cast<video::ITexture*>(nullptr), "");
        else
            set.setAttribute(i, "");
    }
}

void boundEngineNodeAttributes(AttributeSet& set, scene::ISceneNode* node)
{
    if (!node)
        return;
    const scene::ESCENE_NODE_TYPE type = node->getType();
    for (const EngineBound& bound : kEngineBounds) {
        if (bound.type != type)
            continue;
        const s32 index = set.findAttribute(bound.attribute);
        const s32 value = index >= 0 ? set.getAttributeAsInt(index) : 0;
        if (value < bound.min || value > bound.max)
            setBoundedInt(set, bound.attribute, index, value < bound.min ? bound.min : bound.max);
    }
}

void keepEngineNodeDefaults(AttributeSet& set, scene::ISceneNode* node)
{
    if (!node || node->getType() != scene::ESNT_BILLBOARD)
        return;
    video::SColor top, bottom;
    static_cast<scene::IBillboardSceneNode*>(node)->getColor(top, bottom);
    if (set.findAttribute("Shade_Top") < 0)
        set.addColor("Shade_Top", top);
    if (set.findAttribute("Shade_Down") < 0)
        set.addColor("Shade_Down", bottom);
}

namespace {

double boundedNumber(double value)
{
    if (!(value == value))
        return 0.0;
    return value > kMaxLevelNumber ? kMaxLevelNumber : value < -kMaxLevelNumber ? -kMaxLevelNumber : value;
}

} // namespace

namespace {

bool inBounds(f32 value) { return value == boundLevelNumber(value); }

// Whether every component of a float kind lies within bounds, read without a copy for the
// kinds that levels hold for every object.
bool numbersInBounds(AttributeSet& set, s32 i)
{
    switch (set.getAttributeType(i)) {
    case io::EAT_FLOAT: return inBounds(set.getAttributeAsFloat(i));
    case io::EAT_VECTOR3D: {
        const core::vector3df v = set.getAttributeAsVector3d(i);
        return inBounds(v.X) && inBounds(v.Y) && inBounds(v.Z);
    }
    case io::EAT_VECTOR2D: {
        const core::vector2df v = set.getAttributeAsVector2d(i);
        return inBounds(v.X) && inBounds(v.Y);
    }
    case io::EAT_COLORF:
    case io::EAT_QUATERNION:
    case io::EAT_MATRIX:
    case io::EAT_BBOX:
    case io::EAT_PLANE:
    case io::EAT_TRIANGLE3D:
    case io::EAT_LINE2D:
    case io::EAT_LINE3D:
    case io::EAT_FLOATARRAY:
        for (double n : set.getAttributeAsNumbers(i))
            if (n != boundedNumber(n))
                return false;
        return true;
    default: return true;
    }
}

} // namespace

void boundNumbers(AttributeSet& set)
{
    const s32 count = static_cast<s32>(set.getAttributeCount());
    for (s32 i = 0; i < count; ++i) {
        if (numbersInBounds(set, i))
            continue;
        std::string text;
        for (double n : set.getAttributeAsNumbers(i)) {
            char number[32];
            std::snprintf(number, sizeof(number), "%s%.9g", text.empty() ? "" : ", ", boundedNumber(n));
            text += number;
        }
        set.setValueText(i, text.c_str());
    }
}

std::string printableExcerpt(const char* text, std::size_t maxLength)
{
    std::string out;
    if (!text)
        return out;
    for (std::size_t i = 0; text[i]; ++i) {
        if (i == maxLength) {
            out += "...";
            break;
        }
        const auto c = static_cast<unsigned char>(text[i]);
        out += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
    }
    return out;
}
