// The look of a physics object: its mesh node, the textures found by the naming rules, and
// one shader flag word per material.

#include "physics/PhysicsObjectLook.h"

#include "animators/AnimatorUtils.h"
#include "core/log/Log.h"
#include "core/util/ColorFormat.h"
#include "core/util/FileUtils.h"
#include "core/util/MaterialMatrices.h"
#include "physics/GrassFlattenHooks.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsObjectInternal.h"
#include "render/EffectHandler.h"
#include "scene/AttributeValue.h"
#include "scene/ClassObject.h"
#include "scene/NodeLabels.h"
#include "scene/SceneLog.h"
#include "scene/UserLevelPaths.h"

#include <IAnimatedMesh.h>
#include <IAnimatedMeshSceneNode.h>
#include <IFileSystem.h>
#include <ILightSceneNode.h>
#include <IMeshManipulator.h>
#include <IMeshSceneNode.h>
#include <ISceneCollisionManager.h>
#include <ISceneManager.h>
#include <ISkinnedMesh.h>
#include <ITexture.h>
#include <ITriangleSelector.h>
#include <IVideoDriver.h>
#include <SAnimatedMesh.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

using namespace irr;
using physics_object_detail::runMode;

// Builds and dresses the mesh child of a physics object. Loading a mesh replaces the child node,
// resets the per-material caches, fills the texture layers and then asks for a material type for
// each changed flag word. Layers 0 to 3 live in the engine's material and layers 4 to 15 in a side
// record; the material passes write both, and several share layer 5, so their order decides what
// is drawn. Setters change the saved render settings, derive the effective alpha or highlight from
// them and then refresh the flag words. A per-frame step finishes a pending load, settles culling,
// moves the camera fade and collects the points that flatten grass.
static_assert(video::MATERIAL_MAX_TEXTURES == 4, "the side record holds the layers above the engine's four");

namespace {

constexpr const c8* WhiteTexturePath = "Content/Models/Editor/White.dds";
constexpr const c8* ZeroAlphaTexturePath = "Content/Models/Editor/ZeroAlpha.dds";
constexpr const c8* NoiseTexturePath = "Content/FX/RGBNoise.dds";

// A texture of the game's own files, when the file is there. A missing one is named once: the
// look it belongs to quietly lacks a layer, and every object asking again would flood the log.
// Optional variants that may well not exist are looked for without a word.
video::ITexture* contentTexture(scene::ISceneManager* smgr, const c8* path, bool optional = false)
{
    if (!path || !*path)
        return nullptr;
    if (!smgr->getFileSystem()->existFile(path)) {
        if (optional)
            return nullptr;
        // The set is shared by all objects, so the lock covers both the lookup and the log line;
        // insert reports true only the first time a path comes in.
        static std::mutex reportedMutex;
        static std::set<std::string> reported;
        const std::lock_guard<std::mutex> lock(reportedMutex);
        if (reported.insert(path).second)
            logFormat("ERROR: Texture %s is missing; the looks that use it go without it", path);
        return nullptr;
    }
    return smgr->getVideoDriver()->getTexture(path);
}

// Without an installed service the colour format alone decides, so a format that has an alpha
// channel counts even when all its pixels are opaque. No texture means no alpha.
bool textureHasAlpha(video::ITexture* texture)
{
    if (!texture)
        return false;
    const ObjectLookServices& services = objectLookServices();
    return services.textureHasAlpha ? services.textureHasAlpha(texture)
                                    : colorFormatHasAlpha(texture->getColorFormat());
}

void replaceAll(core::stringc& text, const c8* what, const c8* with)
{
    const u32 length = static_cast<u32>(std::strlen(what));
    // The search resumes behind the inserted text, so a replacement that contains the searched
    // text is not replaced again.
    for (s32 at = text.find(what); at >= 0; at = text.find(what, at + static_cast<s32>(std::strlen(with))))
        text = text.subString(0, at) + with + text.subString(at + length, text.size());
}

// Matches anywhere in the name, not just the placeholder's own file name. loadMaterialTextures
// takes such a texture as one it may replace.
bool containsWhite(const io::path& name) { return name.find("white") >= 0 || name.find("White") >= 0; }

} // namespace

// One record for the whole program, made on first use. Its functions may be unset, so callers test
// each one before calling it and fall back to a default.
ObjectLookServices& objectLookServices()
{
    static ObjectLookServices services;
    return services;
}

// Derives the diffuse map's name from the mesh's: "Models/Crate.dae" gives "Models/Crate_D.dds".
// With the override "Metal.png" the folder stays and the result is "Models/Metal_D.dds". An
// override that names a folder gives an empty path, which loadMaterialTextures reads as nothing to
// load.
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
    // A name that already ends in the suffix loses it first; otherwise "Crate_D.dds" would become
    // "Crate_D_D.dds".
    replaceAll(path, "_D.dds", "");
    const s32 dot = path.findLast('.');
    const s32 slash = path.findLast('/');
    // A dot before the last slash belongs to a folder name and must not cut the path there.
    if (dot > slash)
        path = path.subString(0, static_cast<u32>(dot));
    path += "_D.dds";
    return path;
}

// "Wood_D.png" gives "Wood_N.dds", or "Wood_S.dds" for the specular map. A texture without the
// "_D." mark has no siblings under the naming rule, so the path comes back empty.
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

// Fills layer 0 with the diffuse map, layer 1 with its "_N" sibling and layer 2 with its "_S"
// sibling. A file that does not exist leaves its layer as it was. Returns whether a layer was set;
// force sets layers 1 and 2 again even when they already hold the wanted path.
bool loadMaterialTextures(video::IVideoDriver* driver, io::IFileSystem* files, video::SMaterial& material,
                          const c8* meshPath, const c8* overrideName, bool force)
{
    if (!driver || !files)
        return false;
    bool changed = false;
    video::ITexture* first = material.getTexture(0);
    // A texture the mesh brought along is kept unless the caller names another or it is a white
    // placeholder.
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
    // The siblings follow the texture that is really in layer 0, which need not be the one derived
    // from the mesh's name.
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

// Swaps the mesh node for one showing the mesh at this path and dresses it from scratch. Returns
// false when no animated mesh node results; the old node is gone by then in that case too, and the
// box is recomputed without it.
bool PhysicsObject::loadMesh(const c8* path)
{
    m_meshFileName = path ? path : "";
    m_look.meshLoadPending = false;
    scene::IAnimatedMesh* mesh = nullptr;
    // A path shorter than two characters means no mesh and is not reported as an error.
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
    if (!node) {
        updateBoundingBox();
        return false;
    }
    // The side layers and the silhouette cache describe the old mesh's materials, so they are
    // emptied before the passes below fill them again.
    m_view.layers.clear();
    m_view.silhouetteCache.clear();
    // Runs before the materials are dressed because it may give the node another mesh.
    prepareWindMesh();
    // The engine has no cone test; the sphere inside the frustum is the nearest it has.
    node->setAutomaticCulling(scene::EAC_FRUSTUM_SPHERE);
    node->setScale(core::vector3df(1, 1, 1));
    if (node->getMesh())
        node->getMesh()->setHardwareMappingHint(scene::EHM_STATIC);
    applyMaterialDefaults();
    applyMaterialSettings();
    // While attributes are being read, the textures are left alone here.
    if (!m_readingAttributes && !isReadingAttributes())
        reloadMaterialTexturesDefault();
    // Comes after the settings and textures, because the flag word depends on the alpha of the
    // texture in layer 0. Forced, since the material types belong to a new node.
    updateMaterials(true);
    applyCustomBounds();
    updateBoundingBox();
    // A static receiver whose mesh changed in a running level takes decals on the new one.
    if (runMode() && getPhysicsState() == PS_STATIC && isDecalReceiver())
        setDecalReceiver(true);
    return true;
}

void PhysicsObject::removeLookMeshNode()
{
    scene::ISceneNode* node = getMeshNode();
    if (!node)
        return;
    // The decal manager lets go of the old mesh before it goes; the new one registers once it
    // is attached.
    setDecalReceiver(false);
    // Renamed first so that nothing finds it while it waits for deletion.
    node->setName("");
    // The deletion queue is emptied later, so the node is hidden to keep it from being drawn
    // beside its successor.
    node->setVisible(false);
    SceneManager->addToDeletionQueue(node);
}

scene::IAnimatedMeshSceneNode* PhysicsObject::makeMeshNode(scene::IAnimatedMesh* mesh)
{
    return SceneManager->addAnimatedMeshSceneNode(mesh, this, -1);
}

// A null mesh just removes the current node and the triangle selector. The caches are reset in
// either case, so words and types of the old mesh are never compared with the new one's.
void PhysicsObject::attachMesh(scene::IAnimatedMesh* mesh)
{
    removeLookMeshNode();
    m_look.flagWords.clear();
    m_look.materialTypes.clear();
    // Zero stands for a mesh without joints; computeFlagWord and the delayed culling in updateLook
    // both rely on it.
    m_look.jointCount = 0;
    if (!mesh) {
        setTriangleSelector(nullptr);
        return;
    }
    scene::IAnimatedMeshSceneNode* node = makeMeshNode(mesh);
    if (!node)
        return;
    node->setName("MeshNode");
    // Picking that leaves out debug objects passes this child by.
    node->setIsDebugObject(true);
    // The end of a played animation starts the animator the object held back for it.
    node->setAnimationEndCallback(animationEndHandler());
    if (mesh->getMeshType() == scene::EAMT_SKINNED)
        m_look.jointCount = static_cast<scene::ISkinnedMesh*>(mesh)->getJointCount();
}

// Resets antialiasing and filtering of each material. The passes that want other values for single
// layers have to run after it, as applyMaterialSettings does.
void PhysicsObject::applyMaterialDefaults()
{
    scene::ISceneNode* node = getMeshNode();
    if (!node)
        return;
    for (u32 i = 0; i < node->getMaterialCount(); ++i) {
        video::SMaterial& material = node->getMaterial(i);
        material.FogEnable = false;
        // Reference transparency cuts pixels by coverage instead of blending them, so it needs the
        // coverage flag and no material parameter.
        if (m_render.useTransparencyRef) {
            material.AntiAliasing = video::EAAM_SIMPLE | video::EAAM_ALPHA_TO_COVERAGE;
            material.MaterialTypeParam = 0.0f;
        } else {
            material.AntiAliasing = video::EAAM_SIMPLE;
        }
        // Layers from 4 up sit in the side record; getMaterialLayer grows it on the first such
        // request, so the pointer is valid for each index in this loop.
        for (u32 layer = 0; layer < MaterialLayerCount; ++layer) {
            video::SMaterialLayer* entry = getMaterialLayer(i, layer);
            entry->BilinearFilter = true;
            entry->TrilinearFilter = true;
            entry->AnisotropicFilter = 16;
        }
        // Terrain keeps the full anisotropy on layers 0 to 4 and lowers it from layer 5 up, where
        // its splat map goes.
        if (m_materialOverride == MO_TERRAIN || m_materialOverride == MO_TERRAIN_HEIGHT) {
            for (u32 layer = 5; layer < MaterialLayerCount; ++layer)
                getMaterialLayer(i, layer)->AnisotropicFilter = 2;
        } else if (m_materialOverride == MO_DEFAULT) {
            // Layer 2 is where loadMaterialTextures puts the specular map; plain materials filter
            // it without anisotropy.
            material.TextureLayer[2].AnisotropicFilter = 1;
        }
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

// Collects the shader switches of one material from the render settings, the mesh and the
// installed services. It changes nothing, so updateMaterials can compare the result with the
// cached word. A missing node or an index out of range gives 0.
u32 PhysicsObject::computeFlagWord(u32 index) const
{
    scene::ISceneNode* node = getMeshNode();
    if (!node || index >= node->getMaterialCount())
        return 0;
    const ObjectLookServices& services = objectLookServices();
    video::SMaterial& material = node->getMaterial(index);
    // With the default look, the transparency setting alone is not enough: a material whose layer
    // 0 texture has no alpha stays opaque. A special look, or an empty layer 0, takes the setting
    // at its word.
    const bool candidate =
        m_render.hasTransparency
        && (m_materialOverride != MO_DEFAULT || !material.getTexture(0) || textureHasAlpha(material.getTexture(0)));
    u32 word = 0;
    // A fade makes even an opaque material transparent, as its effective alpha falls below 1.
    // Reference transparency excludes blending, so the two bits are never set together.
    if ((candidate || m_look.effectiveAlpha < 1.0f) && !m_render.useTransparencyRef)
        word |= OSF_TRANSPARENCY;
    if (m_render.useTransparencyRef)
        word |= OSF_TRANSPARENCY_REF;
    // A skeleton with more joints than the limit gets no skinning bit, and neither does one when
    // the service is absent or says no.
    if (m_look.jointCount >= 1 && m_look.jointCount <= MaxGpuSkinningJoints && services.gpuSkinning
        && services.gpuSkinning())
        word |= OSF_SKINNING;
    // Only the colour bytes count; a black highlight is the same as none, whatever its alpha.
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
        // The same test as isGrassFoliage, which decides whether flatten points are gathered; the
        // two have to stay in step.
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

// Returns -1 where no word has been computed yet or the index is out of range; 0 is a real word,
// that of a plain opaque material.
s32 PhysicsObject::getMaterialFlagWord(u32 material) const
{
    return material < m_look.flagWords.size() ? m_look.flagWords[material] : -1;
}

// Brings the cached words and the engine's material types up to date. Without force, only
// materials whose word changed ask for a type; with force each one does, which is needed when the
// type may be stale although the word is the same.
void PhysicsObject::updateMaterials(bool force)
{
    scene::ISceneNode* node = getMeshNode();
    if (!node)
        return;
    // The caches follow the node's material count, however many materials the mesh has.
    const u32 count = node->getMaterialCount();
    // New entries start at -1, which stands for "not computed", so the comparison below sees them
    // as changed even without force.
    m_look.flagWords.resize(count, -1);
    m_look.materialTypes.resize(count, 0);
    const ObjectLookServices& services = objectLookServices();
    for (u32 i = 0; i < count; ++i) {
        // A material drawn without texture matrices costs the driver a heap allocation per
        // layer on every draw; given them once, it costs none.
        giveTextureMatrices(node->getMaterial(i));
        const u32 word = computeFlagWord(i);
        if (!force && static_cast<s32>(word) == m_look.flagWords[i])
            continue;
        m_look.flagWords[i] = static_cast<s32>(word);
        ++m_look.typeLookups;
        // With no service the type is -1 and the material keeps the one it has.
        const int type = services.materialTypeForFlags ? services.materialTypeForFlags(word) : -1;
        m_look.materialTypes[i] = type;
        video::SMaterial& material = node->getMaterial(i);
        if (word & OSF_TRANSPARENCY)
            material.BlendOperation = video::EBO_ADD;
        // A material of this type keeps it, though its word and the type found for it are still
        // cached above.
        if (material.MaterialType == video::EMT_ONETEXTURE_BLEND)
            continue;
        if (m_materialOverride == MO_OFFSCREEN_RENDER)
            material.MaterialType = video::EMT_SOLID;
        else if (type >= 0)
            material.MaterialType = static_cast<video::E_MATERIAL_TYPE>(type);
    }
}

// Multiplies the saved alpha by the camera's fade, so 0.5 faded by 0.5 is drawn at 0.25, and both
// can change without overwriting each other.
void PhysicsObject::recomputeEffectiveAlpha()
{
    f32 alpha = m_render.alphaOverride * m_look.fadeFactor;
    // Rounding in the product must not leave a value just below 1, since computeFlagWord would
    // then turn an opaque object transparent.
    if (std::fabs(alpha - 1.0f) <= 0.000001f)
        alpha = 1.0f;
    if (alpha == m_look.effectiveAlpha)
        return;
    m_look.effectiveAlpha = alpha;
    // The shader reads the alpha itself; only a changed flag word asks for a material type,
    // so a fade costs no lookups between its first and last step.
    updateMaterials(false);
}

// Values that are not finite are ignored; others are stored without clamping. An alpha below 1
// switches transparency on, but going back to 1 does not switch it off, which is left to
// setHasTransparency or updateHasTransparency.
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
    // The first call arms the fade: until then updateCameraFade leaves the object alone.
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
    // The antialiasing mode depends on this setting, so the defaults are applied again before the
    // flag words are.
    applyMaterialDefaults();
    updateMaterials(true);
}

// Works the transparency setting out anew from the saved alpha and the layer 0 textures, stopping
// at the first one with alpha. It can switch the setting off as well as on.
void PhysicsObject::updateHasTransparency()
{
    bool alpha = m_render.alphaOverride < 1.0f;
    if (scene::ISceneNode* node = getMeshNode())
        for (u32 i = 0; i < node->getMaterialCount() && !alpha; ++i)
            alpha = textureHasAlpha(node->getMaterial(i).getTexture(0));
    // The fields are written directly, not through their setters, so the materials are refreshed
    // once at the end and not after each change.
    m_render.hasTransparency = alpha;
    f32 effective = m_render.alphaOverride * m_look.fadeFactor;
    m_look.effectiveAlpha = std::fabs(effective - 1.0f) <= 0.000001f ? 1.0f : effective;
    updateMaterials(true);
}

// Turns the saved highlight setting into the colour shown. A highlight that is on with a black
// colour gets the built-in one, because zero colour bytes would read as no highlight in
// computeFlagWord.
void PhysicsObject::refreshHighlightColor()
{
    const video::SColor wanted = m_render.highlightColor;
    if (!m_render.isHighlighted)
        m_look.highlightColor = video::SColor(0);
    else if (wanted.color & 0x00FFFFFF)
        m_look.highlightColor = wanted;
    else
        m_look.highlightColor = video::SColor(0xFFBEBE32);
    // Comes last because a marker colour is taken over only while the shown colour has no alpha.
    refreshMarkerColour();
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
    // The colour is remembered while the highlight is off and shows once it is switched on.
    m_render.highlightColor = colour;
    refreshHighlightColor();
    updateMaterials(true);
}

void PhysicsObject::completeLookSetup()
{
    // A level names the mesh among the attributes, before the children it saved: the mesh is
    // loaded only when no saved mesh node came with them.
    if (m_look.meshLoadPending) {
        if (!getMeshNode())
            loadMesh(m_meshFileName.c_str());
        else
            updateBoundingBox();
    }
    m_look.meshLoadPending = false;
}

// The per-frame step. A pending mesh is loaded first, so the rest already works on it in the same
// frame.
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
    // Each change from hidden to shown starts the count anew for a mesh with joints.
    if (visible && !m_look.wasVisible && m_look.jointCount > 0) {
        m_look.visibleFrames = 0;
        node->setAutomaticCulling(scene::EAC_OFF);
    }
    m_look.wasVisible = visible;
    // The count starts at 0 and goes up in the same call, so it passes 30 on the 31st visible
    // frame. Then culling comes back and -1 stops the counting until the object is next shown
    // after being hidden.
    if (visible && m_look.visibleFrames >= 0 && ++m_look.visibleFrames > VisibleFramesBeforeCulling) {
        node->setAutomaticCulling(scene::EAC_FRUSTUM_SPHERE);
        m_look.visibleFrames = -1;
    }
    // A mirror draws its reflection before the frame, each frame it is listed.
    if (m_materialOverride == MO_REFLECTIVE)
        if (EffectHandler* effects = objectEffectHandler())
            effects->addOffscreenRenderObject(this);
    updateCameraFade(runState().getDeltaTime());
    if (runMode() && isGrassFoliage())
        updateFlattenPoints();
}

// Writes a height fade into the alpha of the vertex colours. With a start of 0.5 and a top of 2, a
// vertex at height 1.5 is half faded; the kept half to the fourth power is 0.0625, which gives
// alpha 15 of 255.
void PhysicsObject::applyOverrideTextures()
{
    auto* node = dynamic_cast<scene::IAnimatedMeshSceneNode*>(getMeshNode());
    scene::IMesh* mesh = node && node->getMesh() ? node->getMesh()->getMesh(0) : nullptr;
    if (!mesh)
        return;
    const f32 start = m_render.vertexFadeHeightStart;
    // A start of 1 means no fade, and treating it apart also keeps the division by 1 - start away
    // from zero.
    const bool opaque = std::fabs(start - 1.0f) <= 0.000001f;
    for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b) {
        scene::IMeshBuffer* buffer = mesh->getMeshBuffer(b);
        // The cast below fits only the standard vertex layout, so buffers with another layout are
        // left unchanged.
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
        // Vertex data held on the graphics card is uploaded again only for a buffer marked as
        // changed.
        buffer->setDirty(scene::EBT_VERTEX);
    }
    // The white texture lets the vertex colours show as they are.
    const io::path white = "Content/Models/Editor/White.dds";
    if (!SceneManager->getFileSystem()->existFile(white))
        return;
    video::IVideoDriver* driver = SceneManager->getVideoDriver();
    // Only an empty layer 0 takes the white texture; a texture already there stays and is tinted
    // by the vertex colours.
    for (u32 i = 0; i < node->getMaterialCount(); ++i)
        if (!node->getMaterial(i).getTexture(0))
            node->getMaterial(i).setTexture(0, driver->getTexture(white));
}

// ---- layers 4 to 15 ----------------------------------------------------------------------------

video::SMaterialLayer* PhysicsObject::getMaterialLayer(u32 material, u32 layer)
{
    // Gives access to a layer wherever it is kept: layer 3 is the engine's own, layer 5 is entry 1
    // of the side record. Null comes back for a missing node or an index out of range. A pointer
    // into the side record holds only until that record is resized or cleared.
    scene::ISceneNode* node = getMeshNode();
    if (!node || material >= node->getMaterialCount() || layer >= MaterialLayerCount)
        return nullptr;
    if (layer < video::MATERIAL_MAX_TEXTURES)
        return &node->getMaterial(material).TextureLayer[layer];
    if (m_view.layers.size() < node->getMaterialCount())
        m_view.layers.resize(node->getMaterialCount());
    return &m_view.layers[material][layer - video::MATERIAL_MAX_TEXTURES];
}

video::ITexture* PhysicsObject::getLayerTexture(u32 material, u32 layer) const
{
    scene::ISceneNode* node = getMeshNode();
    if (!node || material >= node->getMaterialCount() || layer >= MaterialLayerCount)
        return nullptr;
    if (layer < video::MATERIAL_MAX_TEXTURES)
        return node->getMaterial(material).getTexture(layer);
    // Reading does not grow the side record; a material without an entry there simply has no
    // texture in its upper layers.
    if (material >= m_view.layers.size())
        return nullptr;
    return m_view.layers[material][layer - video::MATERIAL_MAX_TEXTURES].Texture;
}

// A null texture empties the layer; an index out of range does nothing.
void PhysicsObject::setLayerTexture(u32 material, u32 layer, video::ITexture* texture)
{
    if (video::SMaterialLayer* entry = getMaterialLayer(material, layer))
        entry->Texture = texture;
}

// Loads a texture named by an attribute of the level. The path must pass the level path check,
// which gets the object's label and the attribute's name along with it. An empty, refused or
// missing path gives null, which the passes write as an empty layer.
video::ITexture* PhysicsObject::loadLookTexture(const core::stringc& path, const c8* attribute)
{
    if (path.empty())
        return nullptr;
    const core::stringc label = getSceneNodeLabel(this, true);
    if (!isAllowedLevelPath(path.c_str(), label.c_str(), attribute))
        return nullptr;
    return contentTexture(SceneManager, path.c_str());
}

// ---- the material pass -------------------------------------------------------------------------

void PhysicsObject::applyMaterialSettings()
{
    scene::ISceneNode* node = getMeshNode();
    // Outside run mode the saved settings stay as they are. In run mode they change even when
    // there is no mesh node yet.
    if ((m_materialOverride == MO_RIVER || m_materialOverride == MO_OCEAN) && runMode()) {
        // Water draws over what lies below it and takes no part in shadows.
        m_render.castShadow = false;
        m_render.receiveShadow = false;
        m_render.useRimShading = 0.0f;
        if (node)
            for (u32 i = 0; i < node->getMaterialCount(); ++i)
                node->getMaterial(i).ZWriteEnable = false;
        m_render.alphaOverride = 1.0f;
        recomputeEffectiveAlpha();
    }
    if (m_materialOverride == MO_VERTEX_COLOR)
        applyOverrideTextures();
    if (!node)
        return;
    // The order matters from here on. The defaults come first because later passes adjust single
    // filters. Fog, splat map and sauce map all write layer 5, so the last pass that applies wins:
    // sauce over splat over fog.
    applyMaterialDefaults();
    applyShadowMapLayer();
    applyFlowMaterial();
    applyWaterLayers();
    applyFogAndOffscreenLayers();
    applySplatLayer();
    applySauceLayers();
}

// Also runs alone when a shadow setting changes. Without a valid map, or when the object receives
// no shadow, layer 4 is emptied so that no old map stays in it.
void PhysicsObject::applyShadowMapLayer()
{
    EffectHandler* effects = objectEffectHandler();
    video::ITexture* map = nullptr;
    if (m_render.receiveShadow && effects && effects->areShadowsEnabled() && effects->areShadowsValid())
        map = effects->getShadowMap();
    for (u32 i = 0; i < getMaterialCount(); ++i) {
        setLayerTexture(i, 4, map);
        if (map)
            getMaterialLayer(i, 4)->BilinearFilter = true;
    }
}

// Connects water and frozen surfaces to the render targets the effect handler keeps by name.
// Frozen ones take just the refraction in layer 3 and the reflection map in layer 10. Without an
// effect handler the target layers are emptied.
void PhysicsObject::applyWaterLayers()
{
    const s32 o = m_materialOverride;
    if (o != MO_RIVER && o != MO_OCEAN && o != MO_FROZEN)
        return;
    EffectHandler* effects = objectEffectHandler();
    auto target = [effects](const char* name) { return effects ? effects->getTarget(name) : nullptr; };
    video::ITexture* foam = loadLookTexture(m_render.waterFoamPath, "WaterFoamPath");
    video::ITexture* reflectMap = loadLookTexture(m_render.reflectMapPath, "ReflectMapPath");
    video::ITexture* zeroAlpha = contentTexture(SceneManager, ZeroAlphaTexturePath);
    for (u32 i = 0; i < getMaterialCount(); ++i) {
        setLayerTexture(i, 3, target("refractRTT"));
        if (o != MO_FROZEN) {
            setLayerTexture(i, 2, target("depthRTT"));
            // Clamped so that lookups past the edge of the depth target do not wrap to its
            // opposite side.
            getMaterialLayer(i, 2)->TextureWrapU = video::ETC_CLAMP;
            getMaterialLayer(i, 2)->TextureWrapV = video::ETC_CLAMP;
            setLayerTexture(i, 9, zeroAlpha);
            setLayerTexture(i, 8, target("waterRipplesRTT"));
            setLayerTexture(i, 15, foam);
            getMaterialLayer(i, 15)->BilinearFilter = true;
        }
        setLayerTexture(i, 10, reflectMap);
    }
}

void PhysicsObject::applyFogAndOffscreenLayers()
{
    EffectHandler* effects = objectEffectHandler();
    const ObjectLookServices& services = objectLookServices();
    video::ITexture* fog = services.fogTexture ? services.fogTexture() : nullptr;
    for (u32 i = 0; i < getMaterialCount(); ++i) {
        if (m_materialOverride == MO_OFFSCREEN_RENDER && effects)
            setLayerTexture(i, 0, effects->getTarget("offscreenRTT"));
        // On a mirror layer 5 is left alone; setMaterialOverride fills it with white once the
        // object stops being one.
        if (m_materialOverride != MO_REFLECTIVE)
            setLayerTexture(i, 5, fog);
    }
}

void PhysicsObject::applySauceLayers()
{
    // A sauced object's shading reads its sauce map from layer 5; a second map may dress the
    // other materials.
    if (!m_altShaderVariant || !getMeshNode())
        return;
    video::ITexture* sauce = loadLookTexture(m_render.sauceMapPath, "SauceMapPath");
    video::ITexture* sauce2 = loadLookTexture(m_render.sauceMapPath2, "SauceMapPath2");
    for (u32 i = 0; i < getMaterialCount(); ++i) {
        setLayerTexture(i, 5, i == 0 || !sauce2 ? sauce : sauce2);
        video::SMaterialLayer* layer = getMaterialLayer(i, 5);
        layer->TrilinearFilter = true;
        layer->TextureWrapU = video::ETC_REPEAT;
        layer->TextureWrapV = video::ETC_REPEAT;
    }
}

// Overwrites the fog texture in layer 5, so it has to run after applyFogAndOffscreenLayers.
void PhysicsObject::applySplatLayer()
{
    if (m_materialOverride != MO_TERRAIN && m_materialOverride != MO_TERRAIN_HEIGHT)
        return;
    video::ITexture* splat = loadLookTexture(m_render.splatMapPath, "SplatMapPath");
    for (u32 i = 0; i < getMaterialCount(); ++i) {
        setLayerTexture(i, 5, splat);
        getMaterialLayer(i, 5)->TrilinearFilter = true;
    }
}

// Puts the noise in layer 8 and a flow map in layer 9. In run mode it then swaps the coat's
// diffuse and normal maps between their plain and smooth files.
void PhysicsObject::applyFlowMaterial()
{
    scene::ISceneNode* node = getMeshNode();
    if (!node || m_materialOverride != MO_FUR)
        return;
    video::ITexture* noise = contentTexture(SceneManager, NoiseTexturePath);
    // Resident characters carry their own flow, one map per material of their coat; the
    // objects of the player's own class (its first-person arms) share one map on their first.
    constexpr s32 ResidentCharacterType = 2028;
    const bool resident = getTypeId() == ResidentCharacterType;
    const ClassObject* owner = getEnclosingClassObject();
    const bool playerPart = !resident && owner && owner->getFileName().find("Player") >= 0;
    video::ITexture* flow =
        resident || playerPart ? nullptr : loadLookTexture(m_render.furFlowMapPath, "FurFlowMapPath");
    for (u32 i = 0; i < node->getMaterialCount(); ++i) {
        setLayerTexture(i, 8, noise);
        for (u32 layer : {8u, 9u}) {
            getMaterialLayer(i, layer)->BilinearFilter = true;
            getMaterialLayer(i, layer)->AnisotropicFilter = 8;
        }
        // Takes back the coverage flag that applyMaterialDefaults sets for reference transparency.
        node->getMaterial(i).AntiAliasing = video::EAAM_SIMPLE;
        if (resident)
            setLayerTexture(i, 9,
                            i < 2 ? contentTexture(SceneManager, i == 0 ? "Content/FX/BlorvinFlow0.dds"
                                                                        : "Content/FX/BlorvinFlow1.dds")
                                  : nullptr);
        else if (playerPart)
            setLayerTexture(i, 9, i == 0 ? contentTexture(SceneManager, "Content/FX/FirstPersonFlow.dds") : nullptr);
        else
            setLayerTexture(i, 9, flow);
    }
    if (!runMode())
        return;
    // The fur shader draws the smooth variant of the coat's maps; without it, the plain ones.
    const ObjectLookServices& services = objectLookServices();
    const bool fur = services.supportsFur && services.supportsFur();
    for (u32 i = 0; i < node->getMaterialCount(); ++i) {
        for (u32 layer = 0; layer < 2; ++layer) {
            video::ITexture* texture = node->getMaterial(i).getTexture(layer);
            if (!texture)
                continue;
            core::stringc path = texture->getName().getPath();
            const bool smooth = path.find("/Smooth") >= 0;
            core::stringc other;
            // "Cat/Coat_D.dds" becomes "Cat/SmoothCoat_D.dds". A path that already has the prefix
            // is left alone, so running the pass again does not add it twice.
            if (fur && !smooth) {
                const s32 slash = path.findLast('/');
                other = path.subString(0, static_cast<u32>(slash + 1)) + "Smooth"
                        + path.subString(static_cast<u32>(slash + 1), path.size());
            } else if (!fur && smooth) {
                other = path;
                replaceAll(other, "/Smooth", "/");
            }
            // The variant is optional: when its file does not exist, the current texture stays and
            // nothing is logged.
            if (video::ITexture* switched = other.empty() ? nullptr : contentTexture(SceneManager, other.c_str(), true))
                node->getMaterial(i).setTexture(layer, switched);
        }
    }
}

void PhysicsObject::prepareWindMesh()
{
    auto* node = dynamic_cast<scene::IAnimatedMeshSceneNode*>(getMeshNode());
    if (!node || m_materialOverride != MO_WIND || m_meshFileName.find(".dae") >= 0 || !node->getMesh())
        return;
    scene::IMesh* mesh = node->getMesh()->getMesh(0);
    if (!mesh || mesh->getMeshBufferCount() == 0)
        return;
    // The vertices are cast to the tangent layout below, so a mesh without tangents has to be
    // converted first. If that fails, the mesh is left as it was.
    if (mesh->getMeshBuffer(0)->getVertexType() != video::EVT_TANGENTS) {
        // The wind shader reads tangents; the copy is the node's own, the cached mesh stays.
        scene::IMesh* tangents = SceneManager->getMeshManipulator()->createMeshWithTangents(mesh);
        if (!tangents)
            return;
        // The new animated mesh and then the node each take their own reference, so both local
        // ones are dropped and the node is left as the owner.
        auto* animated = new scene::SAnimatedMesh(tangents);
        tangents->drop();
        node->setMesh(animated);
        animated->drop();
        // The earlier pointer still refers to the mesh that was replaced; the colours have to go
        // into the new one.
        mesh = node->getMesh()->getMesh(0);
    }
    // The blue byte is the sway weight; every vertex sways fully.
    scene::IMeshBuffer* buffer = mesh->getMeshBuffer(0);
    auto* vertices = static_cast<video::S3DVertexTangents*>(buffer->getVertices());
    for (u32 i = 0; i < buffer->getVertexCount(); ++i)
        vertices[i].Color = video::SColor(0x000000FF);
    buffer->setDirty(scene::EBT_VERTEX);
}

// A shadow setting needs just layer 4 looked up again. Antialiasing and screen size run the whole
// pass, which also asks the effect handler anew for its render targets.
void PhysicsObject::onSettingChanged(const c8* key, const c8* /*value*/)
{
    if (!key)
        return;
    const core::stringc name = key;
    if (name == "Graphics_Shadows" || name == "Graphics_ShadowQuality" || name == "Graphics_ShadowDistance")
        applyShadowMapLayer();
    else if (name == "Graphics_Antialiasing" || name == "Graphics_ScreenWidth" || name == "Graphics_ScreenHeight"
             || name == "Graphics_FullscreenMode")
        applyMaterialSettings();
}

// ---- fades, marker colours, own lights ---------------------------------------------------------

void PhysicsObject::updateCameraFade(f32 frameDelta)
{
    // Nothing moves until setFadeFactor has been called once, and nothing once the factor is
    // within 0.001 of its target.
    if (!m_look.cameraFadeActive || !getMeshNode())
        return;
    const f32 difference = m_cameraFadeTarget - m_look.fadeFactor;
    if (std::fabs(difference) <= 0.001f)
        return;
    // The step shrinks with the distance left: from 1 towards 0.2, a frame of 0.1 seconds gives 1
    // - 0.1 * 0.8 * 3 = 0.76. The clamp keeps a very long frame from leaving the range 0 to 1.
    f32 factor = core::clamp(m_look.fadeFactor + frameDelta * difference * 3.0f, 0.0f, 1.0f);
    // The approach would come close to 1 without reaching it; the snap ends a fade-in at exactly
    // 1, so the fade no longer asks for transparency.
    if (factor > 0.99f)
        factor = 1.0f;
    setFadeFactor(factor);
}

// Fades the object out over the given time, then hides it. Switching collision off at the end also
// guards against a second call, which returns at the first test.
void PhysicsObject::fadeAway(f32 seconds)
{
    if (!getIsCollidable() || !std::isfinite(seconds))
        return;
    // A merged copy cannot fade on its own: it draws itself again first.
    if (PhysicsObject* owner = getInstancingOwner())
        owner->removeInstance(this);
    setHasTransparency(true);
    animateAttributeFloat(this, seconds, "AlphaOverride", 0.0f);
    AttributeValue hidden;
    hidden.flag = false;
    // Visibility is animated over the same time as the alpha, so the object is not hidden before
    // the fade is done.
    animateAttributeTo(this, seconds, "Visible", 0, &hidden);
    setCollidable(false);
}

// Lets an object without a highlight of its own take over the group's marker colour. The group's
// colour comes first; failing that, the members are searched.
void PhysicsObject::refreshMarkerColour()
{
    // Markers of a group are shown on its members: the group is a physics object without a
    // mesh, and a free dynamic member shows nothing of it.
    if (m_look.highlightColor.getAlpha() != 0 || getRigidDynamic())
        return;
    auto* group = dynamic_cast<PhysicsObject*>(Parent);
    if (!group || group->getMeshNode())
        return;
    auto isMarker = [](u32 c) { return c == 0xFF4CFF4Cu || c == 0xFF4CFFBEu || c == 0x80FFFFFFu; };
    const u32 own = group->m_look.highlightColor.color;
    if (isMarker(own)) {
        m_look.highlightColor = video::SColor(own);
        return;
    }
    // The half-transparent white wins over the other two markers wherever it stands among the
    // members. Between those two, the later member decides.
    for (scene::ISceneNode* child : group->getChildren()) {
        auto* member = dynamic_cast<PhysicsObject*>(child);
        if (!member)
            continue;
        const u32 shown = member->m_look.highlightColor.color;
        if (shown == 0x80FFFFFFu)
            m_look.highlightColor = video::SColor(shown);
        else if ((shown == 0xFF4CFF4Cu || shown == 0xFF4CFFBEu) && m_look.highlightColor.color != 0x80FFFFFFu)
            m_look.highlightColor = video::SColor(shown);
    }
}

// Each filled slot holds one reference to its light, and a null light empties the slot. Indices
// from 64 up are ignored, which bounds how far a single call can grow the list.
void PhysicsObject::setOwnLight(scene::ISceneNode* light, u32 index)
{
    constexpr u32 MaxOwnLights = 64;
    if (index >= MaxOwnLights)
        return;
    // Slots skipped by a high index stay null, so readers of the list have to expect gaps.
    if (m_view.ownLights.size() <= index)
        m_view.ownLights.resize(index + 1, nullptr);
    scene::ISceneNode*& entry = m_view.ownLights[index];
    if (entry == light)
        return;
    if (light)
        light->grab();
    if (entry)
        entry->drop();
    entry = light;
}

namespace {

// Each list holds one reference per light and no light twice, so dropLights can release each entry
// exactly once.
void addLightOnce(std::vector<scene::ISceneNode*>& lights, scene::ISceneNode* light)
{
    if (!light || std::find(lights.begin(), lights.end(), light) != lights.end())
        return;
    light->grab();
    lights.push_back(light);
}

void dropLights(std::vector<scene::ISceneNode*>& lights)
{
    for (scene::ISceneNode* light : lights)
        light->drop();
    lights.clear();
}

} // namespace

void PhysicsObject::addIncludedLight(scene::ISceneNode* light) { addLightOnce(m_view.includedLights, light); }
void PhysicsObject::addExcludedLight(scene::ISceneNode* light) { addLightOnce(m_view.excludedLights, light); }

bool PhysicsObject::hasIncludedLight(const scene::ISceneNode* light) const
{
    return std::find(m_view.includedLights.begin(), m_view.includedLights.end(), light) != m_view.includedLights.end();
}

bool PhysicsObject::hasExcludedLight(const scene::ISceneNode* light) const
{
    return std::find(m_view.excludedLights.begin(), m_view.excludedLights.end(), light) != m_view.excludedLights.end();
}

void PhysicsObject::clearLightLists()
{
    dropLights(m_view.includedLights);
    dropLights(m_view.excludedLights);
}

// Goes down only through children that are physics objects; what hangs below another kind of node
// is not reached.
void PhysicsObject::setOwnLightingInSubtree(bool on)
{
    m_view.ownLighting = on;
    for (scene::ISceneNode* child : getChildren())
        if (auto* object = dynamic_cast<PhysicsObject*>(child))
            object->setOwnLightingInSubtree(on);
}

// Releases what the view state holds by reference: own lights, both light lists, the reflection
// target and the held textures. It works through the owner, so it has to run while the owner's
// view state still exists.
PhysicsObject::ViewGuard::~ViewGuard()
{
    for (scene::ISceneNode* light : owner->m_view.ownLights)
        if (light)
            light->drop();
    owner->m_view.ownLights.clear();
    owner->clearLightLists();
    owner->releaseReflectionTarget();
    for (HeldTexture* held : {&owner->m_view.clearTexture, &owner->m_view.whiteTexture, &owner->m_view.gradientTexture})
        if (held->texture)
            held->texture->drop();
}

// ---- grass, triangle selector, texture coordinates ---------------------------------------------

bool PhysicsObject::isGrassFoliage() const
{
    return m_materialOverride == MO_WIND && m_boundType == BT_NONE && !dynamic_cast<PhysicsObject*>(Parent);
}

// One record of callbacks for the whole program. updateFlattenPoints tests them before use, so an
// empty record means that nothing presses the grass.
GrassFlattenHooks& grassFlattenHooks()
{
    static GrassFlattenHooks hooks;
    return hooks;
}

// Gathers up to four points that press this foliage down, objects first and then characters. Each
// point is a position and a radius. The factor goes back to 1 on each call and drops to 0 once an
// object is accepted.
void PhysicsObject::updateFlattenPoints()
{
    m_view.flattenCount = 0;
    m_view.flattenFactor = 1.0f;
    const GrassFlattenHooks& hooks = grassFlattenHooks();
    scene::ISceneNode* meshNode = getMeshNode();
    if (!meshNode)
        return;
    // Kept across frames so that a steady frame allocates nothing; main thread only.
    static std::vector<SceneObject*> matches;
    // The list is static and keeps the matches of the last object that used it, so it is emptied
    // before the hook fills it.
    matches.clear();
    if (hooks.flatteningObjects)
        hooks.flatteningObjects(this, matches);

    // Once something presses the foliage down, the box widens a little so that the thing
    // does not flicker in and out at the box's edge.
    const core::aabbox3df meshBox = meshNode->getBoundingBox();
    // Both boxes are in world space; the second is first scaled by 1.1 around the object's origin,
    // so a centred box 10 units wide becomes 11.
    core::aabbox3df testBox[2] = {meshBox, meshBox};
    AbsoluteTransformation.transformBoxEx(testBox[0]);
    core::matrix4 grow;
    grow.setScale(core::vector3df(1.1f, 1.1f, 1.1f));
    (AbsoluteTransformation * grow).transformBoxEx(testBox[1]);
    // The factor is read at each call, so the first accepted object widens the box for the objects
    // and characters tested after it.
    auto box = [&]() -> const core::aabbox3df& { return testBox[m_view.flattenFactor == 0.0f ? 1 : 0]; };
    // Does not check for room itself: the array takes four points, and both loops stop at that
    // count before calling it.
    auto add = [&](const core::vector3df& p, f32 radius) {
        f32* point = m_view.flattenPoints[m_view.flattenCount++];
        point[0] = p.X;
        point[1] = p.Y;
        point[2] = p.Z;
        point[3] = radius;
    };
    const core::vector3df here = getAbsolutePosition();
    constexpr f32 ReachSq = 100.0f; // 10 units
    for (SceneObject* match : matches) {
        if (m_view.flattenCount >= 4)
            return;
        // The cheap distance test comes before the box work; an object exactly 10 units away is
        // already out.
        if (!match || match == this || match->getAbsolutePosition().getDistanceFromSQ(here) >= ReachSq)
            continue;
        const core::matrix4& m = match->getAbsoluteTransformation();
        const core::vector3df extent = match->getBoundingBox().getExtent();
        core::vector3df up(0.0f, extent.Y * 0.5f, 0.0f);
        m.rotateVect(up);
        // The middle of the object's underside, with its rotation taken into account: the position
        // lowered by half the height along its own up axis.
        const core::vector3df base = match->getAbsolutePosition() - up;
        // Tested half a unit above the underside, so that something standing level with the
        // foliage's base still counts as inside.
        if (!box().isPointInside(base + core::vector3df(0.0f, 0.5f, 0.0f)))
            continue;
        core::vector3df across(extent.X, 0.0f, extent.Z);
        m.rotateVect(across);
        // Half the horizontal diagonal: an unrotated extent of 2 by 2 gives about 1.41.
        const f32 radius = std::sqrt(across.X * across.X + across.Z * across.Z) * 0.5f;
        if (radius == 0.0f)
            continue;
        add(base, radius);
        m_view.flattenFactor = 0.0f;
    }
    // Both character hooks have to be set. Characters come with a radius of 0 and do not change
    // the flatten factor.
    const unsigned characters = hooks.characterCount && hooks.characterPosition ? hooks.characterCount() : 0;
    for (unsigned i = 0; i < characters && m_view.flattenCount < 4; ++i) {
        const core::vector3df p = hooks.characterPosition(i);
        if (p.getDistanceFromSQ(here) < ReachSq && box().isPointInside(p + core::vector3df(0.0f, 0.5f, 0.0f)))
            add(p, 0.0f);
    }
}

// Writes only as many rows as it returns; the caller must not read the others.
int PhysicsObject::flattenPoints(float out[4][4]) const
{
    for (int i = 0; i < m_view.flattenCount; ++i)
        for (int k = 0; k < 4; ++k)
            out[i][k] = m_view.flattenPoints[i][k];
    return m_view.flattenCount;
}

// Prefers the triangles of the mesh and falls back to the bounding box for an object that shows a
// placeholder. With neither, the old selector is removed.
void PhysicsObject::updateTriangleSelector()
{
    scene::ITriangleSelector* selector = nullptr;
    // Static meshes are drawn by plain mesh nodes: they get their triangles' selector too.
    if (auto* node = dynamic_cast<scene::IAnimatedMeshSceneNode*>(getMeshNode()); node && node->getMesh())
        selector = SceneManager->createTriangleSelector(node);
    else if (auto* plain = dynamic_cast<scene::IMeshSceneNode*>(getMeshNode()); plain && plain->getMesh())
        selector = SceneManager->createTriangleSelector(plain->getMesh(), plain);
    else if (getPlaceholderNode())
        selector = SceneManager->createTriangleSelectorFromBoundingBox(this);
    setTriangleSelector(selector);
    // The creator owns one reference and the node takes its own in setTriangleSelector, so this
    // one is given back.
    if (selector)
        selector->drop();
}

// Looks for the mesh's surface near a point along a line. A direction of nearly zero is replaced
// by the one towards the middle of the mesh's box. The caller gets the direction back scaled to
// length 3, and on failure the hit is the point itself with distance 0.
bool PhysicsObject::intersectMesh(const core::vector3df& point, core::vector3df& hit, f32& distance,
                                  core::vector3df& direction)
{
    hit = point;
    distance = 0.0f;
    scene::ISceneNode* node = getMeshNode();
    if (!node)
        return false;
    auto nearZero = [](f32 v) { return std::fabs(v) <= 0.000001f; };
    if (nearZero(direction.X) && nearZero(direction.Y) && nearZero(direction.Z))
        direction = node->getTransformedBoundingBox().getCenter() - point;
    // Still zero when the point lies exactly in the middle of the box; normalizing would then give
    // no usable line.
    if (direction.getLengthSQ() == 0.0f || !std::isfinite(direction.getLengthSQ()))
        return false;
    direction.normalize();
    direction *= 3.0f;
    if (!getTriangleSelector())
        updateTriangleSelector();
    scene::ITriangleSelector* selector = getTriangleSelector();
    if (!selector)
        return false;
    core::triangle3df triangle;
    scene::ISceneNode* hitNode = nullptr;
    // The line runs 3 units to both sides of the point, so a surface the point has already passed
    // through is found too.
    const core::line3df ray(point - direction, point + direction);
    if (!SceneManager->getSceneCollisionManager()->getCollisionPoint(ray, selector, hit, triangle, hitNode)) {
        // The search may have written to the hit, so it is set back to the point.
        hit = point;
        return false;
    }
    distance = point.getDistanceFrom(hit);
    return true;
}

// Moves texture coordinates into a part of a larger texture by wrapping them to the part's size
// and adding its corner. An empty or non-finite range changes nothing.
void PhysicsObject::wrapTextureCoordinates(const core::rectf& range)
{
    auto* node = dynamic_cast<scene::IAnimatedMeshSceneNode*>(getMeshNode());
    scene::IMesh* mesh = node && node->getMesh() ? node->getMesh()->getMesh(0) : nullptr;
    const f32 width = range.LowerRightCorner.X - range.UpperLeftCorner.X;
    const f32 height = range.LowerRightCorner.Y - range.UpperLeftCorner.Y;
    if (!mesh || width == 0.0f || height == 0.0f || !std::isfinite(width) || !std::isfinite(height))
        return;
    // With a corner at 0.5 and a size of 0.25, the value 2.6 loses ten steps of 0.25, leaving 0.1,
    // and becomes 0.6. A negative value is first raised by whole units. A size of 1 returns the
    // value as it is, without adding the corner.
    auto wrap = [](f32 value, f32 low, f32 size) {
        if (std::fabs(size - 1.0f) <= 0.000001f || !std::isfinite(value))
            return value;
        // Whole steps at once, so that a coordinate far out of range costs no more.
        if (value < 0.0f)
            value += std::ceil(-value);
        if (size > 0.0f && value > size)
            value -= size * std::ceil(value / size - 1.0f);
        return value + low;
    };
    for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b) {
        scene::IMeshBuffer* buffer = mesh->getMeshBuffer(b);
        if (buffer->getVertexType() != video::EVT_STANDARD)
            continue;
        auto* vertices = static_cast<video::S3DVertex*>(buffer->getVertices());
        for (u32 i = 0; i < buffer->getVertexCount(); ++i) {
            vertices[i].TCoords.X = wrap(vertices[i].TCoords.X, range.UpperLeftCorner.X, width);
            vertices[i].TCoords.Y = wrap(vertices[i].TCoords.Y, range.UpperLeftCorner.Y, height);
        }
        buffer->setDirty(scene::EBT_VERTEX);
    }
}

// ---- bounds ------------------------------------------------------------------------------------

void PhysicsObject::applyCustomBounds()
{
    const core::aabbox3df& custom = m_render.customBounds;
    auto* node = dynamic_cast<scene::IAnimatedMeshSceneNode*>(getMeshNode());
    // A custom box without volume stands for none set.
    if (!node || !node->getMesh() || custom.getVolume() <= 0.0f)
        return;
    core::aabbox3df box = node->getMesh()->getBoundingBox();
    // The union can only widen the mesh's box, never make it smaller.
    box.addInternalBox(custom);
    node->getMesh()->setBoundingBox(box);
}

// Stores the object's own box. With a mesh it is the node's box, widened by the custom bounds and
// moved into the object's space. Without one, an object with no body gets a unit cube, and others
// fall back to the base class in getBoundingBox.
void PhysicsObject::updateBoundingBox()
{
    updateAbsolutePosition();
    setAbsoluteTransformDirty();
    m_view.hasBoundingBox = false;
    if (scene::ISceneNode* node = getMeshNode()) {
        core::aabbox3df box = node->getBoundingBox();
        // The node took its box from the mesh before the custom bounds widened it.
        if (m_render.customBounds.getVolume() > 0.0f)
            box.addInternalBox(m_render.customBounds);
        node->getRelativeTransformation().transformBoxEx(box);
        // A box body is centred on the object, so the box keeps its size but moves to the origin:
        // 0 to 2 becomes -1 to 1.
        if (m_boundType == BT_BOX) {
            const core::vector3df half = box.getExtent() * 0.5f;
            box = core::aabbox3df(-half, half);
        }
        m_view.boundingBox = box;
        m_view.hasBoundingBox = true;
    } else if (m_boundType == BT_NONE) {
        m_view.boundingBox = core::aabbox3df(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
        m_view.hasBoundingBox = true;
    }
}

const core::aabbox3df& PhysicsObject::getBoundingBox() const
{
    return m_view.hasBoundingBox ? m_view.boundingBox : SceneObject::getBoundingBox();
}

// ---- the material override ---------------------------------------------------------------------

void PhysicsObject::setMaterialOverride(MaterialOverride value)
{
    // Values outside the enumeration, such as a number read from a level, are ignored.
    if (value < MO_DEFAULT || value > MO_FROZEN)
        return;
    const s32 old = m_materialOverride;
    // Tools that read and write levels draw nothing: without a render pipeline the mirror
    // keeps its setting, so that a level passing through them keeps it too.
    EffectHandler* effects = objectEffectHandler();
    // The target is acquired before the switch because failure changes the result: the object then
    // gets the default look. A target kept from an earlier time as a mirror is used again.
    if (value == MO_REFLECTIVE && old != MO_REFLECTIVE && !m_view.reflection.target && effects) {
        m_view.reflection.target = effects->acquirePlanarReflectionTarget();
        if (!m_view.reflection.target) {
            logWithObject("ERROR: Could not create reflection texture.", this, true, ELL_ERROR);
            value = MO_DEFAULT;
        }
    }
    // Layer 5 gets white in place of the reflection. The target itself is kept and only marked as
    // out of date; releaseReflectionTarget gives it back.
    if (old == MO_REFLECTIVE && value != MO_REFLECTIVE) {
        video::ITexture* white = contentTexture(SceneManager, WhiteTexturePath);
        for (u32 i = 0; i < getMaterialCount(); ++i)
            setLayerTexture(i, 5, white);
        m_view.reflection.valid = false;
    }
    if (value == old)
        return;
    // Set before the refresh, since computeFlagWord and the two passes below read it.
    m_materialOverride = value;
    updateMaterials(true);
    if (value == MO_FUR)
        applyFlowMaterial();
    if (value == MO_VERTEX_COLOR)
        applyOverrideTextures();
}

// The pointer is cleared before the target is released, so a second call finds nothing to do. An
// effect handler takes its target back; without one, the reference is simply dropped.
void PhysicsObject::releaseReflectionTarget()
{
    video::ITexture* target = m_view.reflection.target;
    m_view.reflection.target = nullptr;
    m_view.reflection.valid = false;
    if (!target)
        return;
    if (EffectHandler* effects = objectEffectHandler())
        effects->releasePlanarReflectionTarget(target);
    else
        target->drop();
}
