// The look of a physics object: its mesh node, the textures found by the naming rules, and
// one shader flag word per material.

#include "physics/PhysicsObjectLook.h"

#include "physics/PhysicsObject.h"
#include "scene/SceneLog.h"

#include <IAnimatedMesh.h>
#include <IAnimatedMeshSceneNode.h>
#include <IFileSystem.h>
#include <ISceneManager.h>
#include <ISkinnedMesh.h>
#include <ITexture.h>
#include <IVideoDriver.h>

#include <cmath>
#include <cstring>

using namespace irr;

namespace {

// An index at or below which a material's alpha byte and the engine's colour formats agree
// that the texture may hold alpha: A1R5G5B5, A8R8G8B8 and the compressed and float formats
// with an alpha channel.
bool formatHasAlpha(video::ECOLOR_FORMAT format)
{
    switch (static_cast<int>(format)) {
    case 0:
    case 3:
    case 5:
    case 6:
    case 7:
    case 8:
    case 21:
    case 24: return true;
    default: return false;
    }
}

bool textureHasAlpha(video::ITexture* texture)
{
    if (!texture)
        return false;
    const ObjectLookServices& services = objectLookServices();
    return services.textureHasAlpha ? services.textureHasAlpha(texture) : formatHasAlpha(texture->getColorFormat());
}

void replaceAll(core::stringc& text, const c8* what, const c8* with)
{
    const u32 length = static_cast<u32>(std::strlen(what));
    for (s32 at = text.find(what); at >= 0; at = text.find(what, at + static_cast<s32>(std::strlen(with))))
        text = text.subString(0, at) + with + text.subString(at + length, text.size());
}

bool containsWhite(const io::path& name) { return name.find("white") >= 0 || name.find("White") >= 0; }

} // namespace

ObjectLookServices& objectLookServices()
{
    static ObjectLookServices services;
    return services;
}

core::stringc diffuseTexturePath(const c8* meshPath, const c8* overrideName)
{
    core::stringc path = meshPath ? meshPath : "";
    if (overrideName && *overrideName) {
        // The override names a file beside the mesh; a folder in it would lead elsewhere.
        const core::stringc name = overrideName;
        if (name.findFirst('/') >= 0 || name.findFirst('\\') >= 0 || name.find("..") >= 0) {
            core::stringc text = "Warning: texture override \"";
            text += name;
            text += "\" names a folder; it is ignored.";
            logWithObject(text.c_str(), nullptr, false, ELL_WARNING);
            return core::stringc();
        }
        path = path.subString(0, static_cast<u32>(path.findLast('/') + 1)) + name;
    }
    replaceAll(path, "_D.dds", "");
    const s32 dot = path.findLast('.');
    const s32 slash = path.findLast('/');
    if (dot > slash)
        path = path.subString(0, static_cast<u32>(dot));
    path += "_D.dds";
    return path;
}

core::stringc siblingMapPath(const c8* diffusePath, bool specular)
{
    core::stringc path = diffusePath ? diffusePath : "";
    if (path.find("_D.") < 0)
        return core::stringc();
    const s32 dot = path.findLast('.');
    path = path.subString(0, static_cast<u32>(dot)) + ".dds";
    replaceAll(path, "_D.", "_N.");
    if (specular)
        replaceAll(path, "_N.", "_S.");
    return path;
}

bool loadMaterialTextures(video::IVideoDriver* driver, io::IFileSystem* files, video::SMaterial& material,
                          const c8* meshPath, const c8* overrideName, bool force)
{
    if (!driver || !files)
        return false;
    bool changed = false;
    video::ITexture* first = material.getTexture(0);
    if (!first || overrideName || containsWhite(first->getName().getInternalName())) {
        const core::stringc wanted = diffuseTexturePath(meshPath, overrideName);
        const bool same = first && core::stringc(first->getName().getPath()).equals_ignore_case(wanted);
        if (!wanted.empty() && !same && files->existFile(wanted)) {
            if (video::ITexture* texture = driver->getTexture(wanted)) {
                material.setTexture(0, texture);
                first = texture;
                changed = true;
            }
        }
    }
    if (!first)
        return changed;
    const core::stringc diffuse = first->getName().getPath();
    for (u32 layer = 1; layer <= 2; ++layer) {
        const core::stringc path = siblingMapPath(diffuse.c_str(), layer == 2);
        if (path.empty() || !files->existFile(path))
            continue;
        video::ITexture* current = material.getTexture(layer);
        if (current && !force && current->getName().getPath() == path)
            continue;
        if (video::ITexture* texture = driver->getTexture(path)) {
            material.setTexture(layer, texture);
            changed = true;
        }
    }
    return changed;
}

bool PhysicsObject::loadMesh(const c8* path)
{
    m_meshFileName = path ? path : "";
    m_look.meshLoadPending = false;
    scene::IAnimatedMesh* mesh = nullptr;
    if (m_meshFileName.size() >= 2) {
        mesh = SceneManager->getMesh(m_meshFileName);
        if (!mesh) {
            core::stringc text = "ERROR: Could not load mesh \"";
            text += m_meshFileName;
            text += "\".";
            logWithObject(text.c_str(), this, true, ELL_ERROR);
        }
    }
    attachMesh(mesh);
    auto* node = dynamic_cast<scene::IAnimatedMeshSceneNode*>(getMeshNode());
    if (!node)
        return false;
    // The engine has no cone test; the sphere inside the frustum is the nearest it has.
    node->setAutomaticCulling(scene::EAC_FRUSTUM_SPHERE);
    node->setScale(core::vector3df(1, 1, 1));
    mesh->setHardwareMappingHint(scene::EHM_STATIC);
    applyMaterialDefaults();
    reloadMaterialTexturesDefault();
    updateMaterials(true);
    return true;
}

void PhysicsObject::removeLookMeshNode()
{
    scene::ISceneNode* node = getMeshNode();
    if (!node)
        return;
    // Renamed first so that nothing finds it while it waits for deletion.
    node->setName("");
    node->setVisible(false);
    SceneManager->addToDeletionQueue(node);
}

void PhysicsObject::attachMesh(scene::IAnimatedMesh* mesh)
{
    removeLookMeshNode();
    m_look.flagWords.clear();
    m_look.materialTypes.clear();
    m_look.jointCount = 0;
    if (!mesh) {
        setTriangleSelector(nullptr);
        return;
    }
    scene::IAnimatedMeshSceneNode* node = SceneManager->addAnimatedMeshSceneNode(mesh, this, -1);
    if (!node)
        return;
    node->setName("MeshNode");
    node->setIsDebugObject(true);
    if (mesh->getMeshType() == scene::EAMT_SKINNED)
        m_look.jointCount = static_cast<scene::ISkinnedMesh*>(mesh)->getJointCount();
}

void PhysicsObject::applyMaterialDefaults()
{
    scene::ISceneNode* node = getMeshNode();
    if (!node)
        return;
    for (u32 i = 0; i < node->getMaterialCount(); ++i) {
        video::SMaterial& material = node->getMaterial(i);
        material.FogEnable = false;
        if (m_render.useTransparencyRef) {
            material.AntiAliasing = video::EAAM_SIMPLE | video::EAAM_ALPHA_TO_COVERAGE;
            material.MaterialTypeParam = 0.0f;
        } else {
            material.AntiAliasing = video::EAAM_SIMPLE;
        }
        for (u32 layer = 0; layer < video::MATERIAL_MAX_TEXTURES; ++layer) {
            material.TextureLayer[layer].BilinearFilter = true;
            material.TextureLayer[layer].TrilinearFilter = true;
            material.TextureLayer[layer].AnisotropicFilter = 16;
        }
        if (m_materialOverride == MO_DEFAULT)
            material.TextureLayer[2].AnisotropicFilter = 1;
        if (m_render.hasTransparency && !m_render.useTransparencyRef)
            material.BlendOperation = video::EBO_ADD;
    }
}

void PhysicsObject::reloadMaterialTextures(const c8* overrideName, bool force)
{
    scene::ISceneNode* node = getMeshNode();
    if (!node)
        return;
    video::IVideoDriver* driver = SceneManager->getVideoDriver();
    io::IFileSystem* files = SceneManager->getFileSystem();
    for (u32 i = 0; i < node->getMaterialCount(); ++i)
        loadMaterialTextures(driver, files, node->getMaterial(i), m_meshFileName.c_str(), overrideName, force);
}

u32 PhysicsObject::computeFlagWord(u32 index) const
{
    scene::ISceneNode* node = getMeshNode();
    if (!node || index >= node->getMaterialCount())
        return 0;
    const ObjectLookServices& services = objectLookServices();
    video::SMaterial& material = node->getMaterial(index);
    const bool candidate =
        m_render.hasTransparency
        && (m_materialOverride != MO_DEFAULT || !material.getTexture(0) || textureHasAlpha(material.getTexture(0)));
    u32 word = 0;
    if ((candidate || m_look.effectiveAlpha < 1.0f) && !m_render.useTransparencyRef)
        word |= OSF_TRANSPARENCY;
    if (m_render.useTransparencyRef)
        word |= OSF_TRANSPARENCY_REF;
    if (m_look.jointCount >= 1 && m_look.jointCount <= MaxGpuSkinningJoints && services.gpuSkinning
        && services.gpuSkinning())
        word |= OSF_SKINNING;
    if (m_look.highlightColor.color & 0x00FFFFFF)
        word |= OSF_HIGHLIGHT;
    if (m_altShaderVariant)
        word |= OSF_SAUCE;
    switch (m_materialOverride) {
    case MO_LIGHT_MAP: word |= OSF_LIGHTMAP; break;
    case MO_TERRAIN: word |= OSF_TERRAIN; break;
    case MO_TERRAIN_HEIGHT: word |= OSF_TERRAIN_HEIGHT; break;
    case MO_WIND:
        word |= OSF_WIND;
        if (m_boundType == BT_NONE && !dynamic_cast<PhysicsObject*>(Parent))
            word |= OSF_GRASS;
        break;
    case MO_OCEAN: word |= OSF_OCEAN; break;
    case MO_RIVER: word |= OSF_RIVER; break;
    case MO_FUR:
        if (services.supportsFur && services.supportsFur())
            word |= OSF_FUR;
        break;
    case MO_REFLECTIVE:
        if (services.planarReflections && services.planarReflections())
            word |= OSF_REFLECTION;
        break;
    case MO_VERTEX_COLOR: word |= OSF_VERTEX_COLOR; break;
    case MO_FROZEN: word |= OSF_FROZEN; break;
    default: break;
    }
    return word;
}

s32 PhysicsObject::getMaterialFlagWord(u32 material) const
{
    return material < m_look.flagWords.size() ? m_look.flagWords[material] : -1;
}

void PhysicsObject::updateMaterials(bool force)
{
    scene::ISceneNode* node = getMeshNode();
    if (!node)
        return;
    // The caches follow the node's material count, however many materials the mesh has.
    const u32 count = node->getMaterialCount();
    m_look.flagWords.resize(count, -1);
    m_look.materialTypes.resize(count, 0);
    const ObjectLookServices& services = objectLookServices();
    for (u32 i = 0; i < count; ++i) {
        const u32 word = computeFlagWord(i);
        if (!force && static_cast<s32>(word) == m_look.flagWords[i])
            continue;
        m_look.flagWords[i] = static_cast<s32>(word);
        ++m_look.typeLookups;
        const int type = services.materialTypeForFlags ? services.materialTypeForFlags(word) : -1;
        m_look.materialTypes[i] = type;
        video::SMaterial& material = node->getMaterial(i);
        if (word & OSF_TRANSPARENCY)
            material.BlendOperation = video::EBO_ADD;
        if (material.MaterialType == video::EMT_ONETEXTURE_BLEND)
            continue;
        if (m_materialOverride == MO_OFFSCREEN_RENDER)
            material.MaterialType = video::EMT_SOLID;
        else if (type >= 0)
            material.MaterialType = static_cast<video::E_MATERIAL_TYPE>(type);
    }
}

void PhysicsObject::recomputeEffectiveAlpha()
{
    f32 alpha = m_render.alphaOverride * m_look.fadeFactor;
    if (std::fabs(alpha - 1.0f) <= 0.000001f)
        alpha = 1.0f;
    if (alpha == m_look.effectiveAlpha)
        return;
    m_look.effectiveAlpha = alpha;
    updateMaterials(true);
}

void PhysicsObject::setAlphaOverride(f32 alpha)
{
    if (!std::isfinite(alpha))
        return;
    m_render.alphaOverride = alpha;
    if (alpha < 1.0f && !m_render.hasTransparency)
        setHasTransparency(true);
    recomputeEffectiveAlpha();
}

void PhysicsObject::setFadeFactor(f32 factor)
{
    if (!std::isfinite(factor))
        return;
    m_look.cameraFadeActive = true;
    m_look.fadeFactor = factor;
    recomputeEffectiveAlpha();
}

void PhysicsObject::setHasTransparency(bool on)
{
    if (m_render.hasTransparency == on)
        return;
    m_render.hasTransparency = on;
    updateMaterials(true);
}

void PhysicsObject::setUseTransparencyRef(bool on)
{
    if (m_render.useTransparencyRef == on)
        return;
    m_render.useTransparencyRef = on;
    applyMaterialDefaults();
    updateMaterials(true);
}

void PhysicsObject::updateHasTransparency()
{
    bool alpha = m_render.alphaOverride < 1.0f;
    if (scene::ISceneNode* node = getMeshNode())
        for (u32 i = 0; i < node->getMaterialCount() && !alpha; ++i)
            alpha = textureHasAlpha(node->getMaterial(i).getTexture(0));
    m_render.hasTransparency = alpha;
    f32 effective = m_render.alphaOverride * m_look.fadeFactor;
    m_look.effectiveAlpha = std::fabs(effective - 1.0f) <= 0.000001f ? 1.0f : effective;
    updateMaterials(true);
}

void PhysicsObject::refreshHighlightColor()
{
    const video::SColor wanted = m_render.highlightColor;
    if (!m_render.isHighlighted)
        m_look.highlightColor = video::SColor(0);
    else if (wanted.color & 0x00FFFFFF)
        m_look.highlightColor = wanted;
    else
        m_look.highlightColor = video::SColor(0xFFBEBE32);
}

void PhysicsObject::setIsHighlighted(bool on)
{
    if (m_render.isHighlighted == on)
        return;
    m_render.isHighlighted = on;
    refreshHighlightColor();
    updateMaterials(true);
}

void PhysicsObject::setHighlightColor(video::SColor colour)
{
    if (m_render.highlightColor == colour)
        return;
    m_render.highlightColor = colour;
    refreshHighlightColor();
    updateMaterials(true);
}

void PhysicsObject::completeLookSetup()
{
    // A level names the mesh among the attributes, before the children it saved: the mesh is
    // loaded only when no saved mesh node came with them.
    if (m_look.meshLoadPending && !getMeshNode())
        loadMesh(m_meshFileName.c_str());
    m_look.meshLoadPending = false;
}

void PhysicsObject::updateLook()
{
    completeLookSetup();
    scene::ISceneNode* node = getMeshNode();
    if (!node)
        return;
    // A skinned mesh's box follows its pose only once it has been animated for a while, so
    // its culling waits until it has been seen for VisibleFramesBeforeCulling frames.
    constexpr s32 VisibleFramesBeforeCulling = 30;
    const bool visible = isVisible();
    if (visible && !m_look.wasVisible && m_look.jointCount > 0) {
        m_look.visibleFrames = 0;
        node->setAutomaticCulling(scene::EAC_OFF);
    }
    m_look.wasVisible = visible;
    if (visible && m_look.visibleFrames >= 0 && ++m_look.visibleFrames > VisibleFramesBeforeCulling) {
        node->setAutomaticCulling(scene::EAC_FRUSTUM_SPHERE);
        m_look.visibleFrames = -1;
    }
}

void PhysicsObject::applyOverrideTextures()
{
    auto* node = dynamic_cast<scene::IAnimatedMeshSceneNode*>(getMeshNode());
    scene::IMesh* mesh = node && node->getMesh() ? node->getMesh()->getMesh(0) : nullptr;
    if (!mesh)
        return;
    const f32 start = m_render.vertexFadeHeightStart;
    const bool opaque = std::fabs(start - 1.0f) <= 0.000001f;
    for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b) {
        scene::IMeshBuffer* buffer = mesh->getMeshBuffer(b);
        if (buffer->getVertexType() != video::EVT_STANDARD)
            continue;
        auto* vertices = static_cast<video::S3DVertex*>(buffer->getVertices());
        // A buffer whose top is at or below its origin has no height to fade over; it stays
        // opaque rather than dividing by it.
        const f32 top = buffer->getBoundingBox().MaxEdge.Y;
        for (u32 i = 0; i < buffer->getVertexCount(); ++i) {
            video::SColor& colour = vertices[i].Color;
            if (opaque) {
                colour = video::SColor(0xFFFFFFFF);
                continue;
            }
            f32 faded = 0.0f;
            if (top > 0.0f)
                faded = core::clamp((vertices[i].Pos.Y / top - start) / (1.0f - start), 0.0f, 1.0f);
            const f32 kept = 1.0f - faded;
            colour.setAlpha(static_cast<u32>(kept * kept * kept * kept * 255.0f));
        }
        buffer->setDirty(scene::EBT_VERTEX);
    }
    // The white texture lets the vertex colours show as they are.
    const io::path white = "Content/Models/Editor/White.dds";
    if (!SceneManager->getFileSystem()->existFile(white))
        return;
    video::IVideoDriver* driver = SceneManager->getVideoDriver();
    for (u32 i = 0; i < node->getMaterialCount(); ++i)
        if (!node->getMaterial(i).getTexture(0))
            node->getMaterial(i).setTexture(0, driver->getTexture(white));
}
