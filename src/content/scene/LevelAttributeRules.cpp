#include "content/scene/LevelAttributeRules.h"

#include "core/attributes/AttributeSet.h"
#include "core/util/FileUtils.h"

#include <ISceneNode.h>

#include <cstring>

using namespace irr;

void applyContentPathRule(AttributeSet& set, const char* fileName)
{
    const s32 count = static_cast<s32>(set.getAttributeCount());
    for (s32 i = 0; i < count; ++i) {
        const io::E_ATTRIBUTE_TYPE kind = set.getAttributeType(i);
        const bool isTexture = kind == io::EAT_TEXTURE;
        const bool isPath = kind == io::EAT_STRING &&
                            (set.getTextKind(i) == TextKind::Path || std::strcmp(set.getAttributeName(i), "Mesh") == 0);
        if (!isTexture && !isPath)
            continue;
        const char* path = set.getStoredText(i);
        if (isAllowedContentPath(path, fileName, set.getAttributeName(i)))
            continue;
        if (isTexture)
            set.setAttribute(i, static_cast<video::ITexture*>(nullptr), "");
        else
            set.setAttribute(i, "");
    }
}

void boundEngineNodeAttributes(AttributeSet& set, scene::ISceneNode* node)
{
    if (!node || node->getType() != scene::ESNT_SPHERE)
        return;
    // The sphere's mesh holds about PolyCountX * PolyCountY vertices.
    constexpr s32 kMaxPolyCount = 1024;
    for (const c8* name : {"PolyCountX", "PolyCountY"}) {
        const s32 index = set.findAttribute(name);
        if (index < 0)
            continue;
        const s32 value = set.getAttributeAsInt(index);
        if (value > kMaxPolyCount || value < 0)
            set.setAttribute(index, value < 0 ? 0 : kMaxPolyCount);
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
