/*
 * Draws a sky that stays centred on the active camera, either as a six-faced cube or as a dome
 * mesh with cloud, star and moon layers. Reading attributes only marks the texture coordinates as
 * stale; they are rebuilt when the node next registers, and each draw then refreshes the vertex
 * colours and shader types before choosing a path. Perspective cameras get the cube or dome, while
 * orthogonal ones get one face's texture stretched over the target. Two cube buffers share the
 * same vertices and differ in their indices, so both are kept in step. The moon's texture is set
 * from outside, for all layered skies of a scene together.
 */
#include "visuals/SkyboxObject.h"

#include "core/log/Log.h"
#include "physics/PhysicsObject.h"
#include "render/EffectHandler.h"
#include "render/GlTextureUnit.h"
#include "render/MaterialSide.h"
#include "render/RenderEnvironment.h"
#include "render/ShaderManager.h"
#include "scene/AttributeFilter.h"
#include "scene/NodeLabels.h"
#include "scene/PropertyBinder.h"
#include "scene/RenderPassOverride.h"
#include "visuals/VisualsServices.h"

#include <IAnimatedMesh.h>
#include <ICameraSceneNode.h>
#include <IImage.h>
#include <ISceneManager.h>
#include <ITexture.h>
#include <IVideoDriver.h>
#include <SMeshBuffer.h>

#include <cmath>
#include <cstdio>

using namespace irr;

namespace {

// The null entry ends the list, so a new literal goes before it.
const c8* const kOverrideLiterals[] = {"Default", "Sky", "Clouds", "Ocean", "Layered", nullptr};

// The cube from -1 to 1 seen from inside: per face its inward normal and corners 0 to 3.
struct FaceCorners
{
    core::vector3df normal;
    core::vector3df corners[4];
};
// Corners run round each face, so triangles 0-1-2 and 0-2-3 cover it. The position in this table
// is also the index into m_materials and kAtlasCell; reordering one means reordering all three.
const FaceCorners kFaces[SkyboxObject::FaceCount] = {
    {{0, 0, 1}, {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}}},
    {{-1, 0, 0}, {{1, -1, -1}, {1, -1, 1}, {1, 1, 1}, {1, 1, -1}}},
    {{0, 0, -1}, {{1, -1, 1}, {-1, -1, 1}, {-1, 1, 1}, {1, 1, 1}}},
    {{1, 0, 0}, {{-1, -1, 1}, {-1, -1, -1}, {-1, 1, -1}, {-1, 1, 1}}},
    {{0, -1, 0}, {{1, 1, -1}, {1, 1, 1}, {-1, 1, 1}, {-1, 1, -1}}},
    {{0, 1, 0}, {{1, -1, 1}, {1, -1, -1}, {-1, -1, -1}, {-1, -1, 1}}},
};
// The atlas cell (column, row) of each face in a texture of 4 x 2 cells.
const s32 kAtlasCell[SkyboxObject::FaceCount][2] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1}, {1, 1}};

// Lays the cube out as 24 vertices and 36 indices, face k owning vertices 4k to 4k+3 and indices
// 6k to 6k+5. Face 2, for example, gets the indices 8, 9, 10, 8, 10, 11. The texture coordinates
// are zero here and get real values in rebuildUVs().
void fillBuffer(scene::SMeshBuffer* buffer)
{
    buffer->Vertices.set_used(4 * SkyboxObject::FaceCount);
    buffer->Indices.set_used(6 * SkyboxObject::FaceCount);
    for (u32 k = 0; k < SkyboxObject::FaceCount; ++k) {
        const u16 b = static_cast<u16>(4 * k);
        const u16 face[6] = {b, static_cast<u16>(b + 1), static_cast<u16>(b + 2),
                             b, static_cast<u16>(b + 2), static_cast<u16>(b + 3)};
        for (u32 i = 0; i < 6; ++i)
            buffer->Indices[6 * k + i] = face[i];
        for (u32 c = 0; c < 4; ++c)
            buffer->Vertices[b + c] = video::S3DVertex(kFaces[k].corners[c], kFaces[k].normal,
                                                       video::SColor(0xFFFFFFFF), core::vector2df(0, 0));
    }
    buffer->BoundingBox.reset(-1, -1, -1);
    buffer->BoundingBox.addInternalPoint(1, 1, 1);
    // Dynamic because the colours and texture coordinates are rewritten after the buffer is made.
    buffer->setHardwareMappingHint(scene::EHM_DYNAMIC, scene::EBT_VERTEX_AND_INDEX);
}

// A named shader's material type, or -1 while it is not made.
s32 namedShader(int index)
{
    const VisualsServices& services = visualsServices();
    // When this service is set its answer is final: even a -1 does not fall through to the shader
    // manager.
    if (services.shaderMaterial)
        return services.shaderMaterial(index);
    EffectHandler* effects = objectEffectHandler();
    ShaderManager* shaders = effects ? effects->getShaderManager() : nullptr;
    return shaders ? shaders->getShaderMaterial(index) : -1;
}

// The alpha a face's vertices take: the diffuse alpha times the factor, kept within a byte
// (a factor above 1 saturates, a negative or non-finite one gives nothing).
u32 faceAlpha(u32 diffuseAlpha, f32 factor)
{
    const f32 a = static_cast<f32>(diffuseAlpha) * factor;
    // Tested before the cast, since converting a negative or non-finite float to an unsigned
    // integer is undefined.
    if (!std::isfinite(a) || a <= 0.0f)
        return 0;
    // The fraction is cut off: 255 at a factor of 0.5 gives 127.5 and so 127, while 255 at a
    // factor of 2 saturates to 255.
    return a >= 255.0f ? 255u : static_cast<u32>(a);
}

// One transparent texel, made once per driver and held by each layered sky that uses it.
video::ITexture* makeClearTexture(video::IVideoDriver* driver)
{
    // The name is the key in the driver's texture cache; the second layered sky finds the first
    // one's texel under it.
    const c8* const name = "<sky clear texel>";
    video::ITexture* texture = driver->findTexture(name);
    if (!texture) {
        video::IImage* image = driver->createImage(video::ECF_A8R8G8B8, core::dimension2du(1, 1));
        if (!image)
            return nullptr;
        image->fill(video::SColor(0, 0, 0, 0));
        texture = driver->addTexture(name, image);
        image->drop();
    }
    // This reference belongs to the caller, which drops it in the destructor. On failure null goes
    // back and m_clearTexture stays null, so the next layered draw tries again.
    if (texture)
        texture->grab();
    return texture;
}

// Forces the state every sky draw needs onto the stored material itself, whatever was set there
// before. It resets ZBuffer too, so a depth test for a deferred sky has to be set after this call.
void prepareMaterial(video::SMaterial& m)
{
    m.Lighting = false;
    m.ZWriteEnable = false;
    m.ZBuffer = video::ECFN_NEVER; // the engine's "no depth test"
    m.AntiAliasing = video::EAAM_OFF;
    for (u32 i = 0; i < video::MATERIAL_MAX_TEXTURES; ++i) {
        video::SMaterialLayer& layer = m.TextureLayer[i];
        layer.BilinearFilter = true;
        layer.TrilinearFilter = true;
        // Clamping keeps filtering at a face's border from wrapping round to the opposite edge,
        // which would show as seams along the cube.
        layer.TextureWrapU = video::ETC_CLAMP_TO_EDGE;
        layer.TextureWrapV = video::ETC_CLAMP_TO_EDGE;
        layer.AnisotropicFilter = 8;
    }
}

// Whether the layered dome's night (its stars and moon) is out of sight: its shader works the
// daylight out from the time of day as 0.5 - cos(2 pi t), clamped to 0..1, and leaves the night's
// layers out from 0.999 on. The margin keeps the answer on the shader's side of that line.
bool isFullDay(const RenderEnvironment& env)
{
    // Without a level the time counts as noon: t = 0.5 gives 1.5, full day. With one, 480 minutes
    // gives exactly 0.5 + 0.5 = 1.0 and is not yet full day, 481 gives about 1.004 and is; the
    // evening mirrors this, with 959 the last full minute.
    const double t = env.levelLoaded ? env.timeOfDayMinutes / 1440.0 : 0.5;
    return 0.5 - std::cos(6.283185307179586 * t) >= 1.001;
}

} // namespace

// ---- construction ------------------------------------------------------------------------

SkyboxObject::SkyboxObject(scene::ISceneNode* parent, scene::ISceneManager* manager, s32 id)
    : SceneObject(parent, manager, id, SOT_SKYBOX)
{
    if (manager) {
        m_domeMesh = manager->getMesh(DomeMeshPath);
        if (m_domeMesh) {
            // The mesh cache may let go of the dome, so the node keeps its own reference until the
            // destructor. A failed load leaves m_domeMesh null and the layered sky then draws
            // nothing.
            m_domeMesh->grab();
            m_domeMesh->setHardwareMappingHint(scene::EHM_STATIC, scene::EBT_VERTEX_AND_INDEX);
        }
    }
    m_boxBuffer = new scene::SMeshBuffer();
    m_sideBuffer = new scene::SMeshBuffer();
    fillBuffer(m_boxBuffer);
    fillBuffer(m_sideBuffer);
    // The sky is drawn around the camera and not at the node's own position, so culling by the
    // node's box would make it vanish at random.
    setAutomaticCulling(scene::EAC_OFF);

    video::SMaterial face;
    face.Lighting = false;
    face.ZWriteEnable = false;
    face.ZBuffer = video::ECFN_NEVER;
    face.AntiAliasing = video::EAAM_OFF;
    face.TextureLayer[0].TextureWrapU = video::ETC_CLAMP_TO_EDGE;
    face.TextureLayer[0].TextureWrapV = video::ETC_CLAMP_TO_EDGE;
    for (video::SMaterial& m : m_materials)
        m = face;
}

SkyboxObject::~SkyboxObject()
{
    // The driver keys hardware buffers by the buffer's address: let them go with the buffer.
    if (SceneManager)
        if (video::IVideoDriver* driver = SceneManager->getVideoDriver()) {
            driver->removeHardwareBuffer(m_boxBuffer);
            driver->removeHardwareBuffer(m_sideBuffer);
        }
    if (m_domeMesh)
        m_domeMesh->drop();
    if (m_moonTexture)
        m_moonTexture->drop();
    if (m_clearTexture)
        m_clearTexture->drop();
    m_boxBuffer->drop();
    m_sideBuffer->drop();
}

// The copy builds its own cube buffers and takes its own reference on the dome, so no vertex data
// is shared. The face materials are copied here one by one; the moon texture is not, and the copy
// shows none until setMoonTexture() is called on it.
scene::ISceneNode* SkyboxObject::clone(scene::ISceneNode* newParent, scene::ISceneManager* newManager)
{
    scene::ISceneNode* parent = newParent ? newParent : Parent;
    scene::ISceneManager* manager = newManager ? newManager : SceneManager;
    auto* copy = new SkyboxObject(parent, manager, ID);
    copy->cloneMembers(this, manager);
    for (u32 i = 0; i < FaceCount; ++i)
        copy->m_materials[i] = m_materials[i];
    // Without a new parent the copy goes under this node's parent and the creation reference stays
    // with the caller, who has to drop it.
    if (newParent)
        copy->drop(); // the parent holds it
    return copy;
}

// ---- attributes --------------------------------------------------------------------------

const PropertyTable& SkyboxObject::properties()
{
    // Built once, on first use, and chained to the base class's table. The names here are the ones
    // chooseAttributesToWrite() skips by, so renaming a property means changing both places.
    static const PropertyTable table = makePropertyTable<SkyboxObject>(&SceneObject::properties(), [](auto& t) {
        t.add("SingleDrawCall", &SkyboxObject::m_singleDrawCall);
        t.add("UseCombinedUVs", &SkyboxObject::m_useCombinedUVs);
        t.add("NoTopBottom", &SkyboxObject::m_noTopBottom);
        t.add("AlphaOverride", &SkyboxObject::m_alphaOverride);
        t.add("OverrideMaterial", &SkyboxObject::m_overrideMaterial).enumeration(kOverrideLiterals);
        t.add("CloudCover", &SkyboxObject::m_cloudCover);
        t.add("GradientBlend", &SkyboxObject::m_gradientBlend);
        t.add("StarFade", &SkyboxObject::m_starFade);
        t.add("RotationSpeed", &SkyboxObject::m_rotationSpeed);
        t.add("OceanColor", &SkyboxObject::m_oceanColor);
    });
    return table;
}

void SkyboxObject::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    SceneObject::deserializeAttributes(in, options);
    // Checked after the base class has read the values, because the number may come from a file
    // and the rest of the class relies on it being one of the enumerators.
    if (m_overrideMaterial < Default || m_overrideMaterial > Layered) {
        logFormat("Warning: %s: OverrideMaterial %d is none of the sky shaders; using Default",
                  getSceneNodeLabel(this, true).c_str(), m_overrideMaterial);
        m_overrideMaterial = Default;
    }
    // The coordinates depend on flags that may just have changed; marking them stale lets any
    // number of reads cost one rebuild.
    m_uvsPending = true;
}

// Leaves out the properties that the chosen sky does not use. A Clouds sky, for example, writes
// CloudCover and GradientBlend but not StarFade, RotationSpeed or OceanColor.
void SkyboxObject::chooseAttributesToWrite(AttributeFilter& filter, io::SAttributeReadWriteOptions* options) const
{
    SceneObject::chooseAttributesToWrite(filter, options);
    const s32 kind = m_overrideMaterial;
    // Both flags are read only on the single-draw path, so they mean nothing when the faces are
    // drawn one by one.
    if (!m_singleDrawCall) {
        filter.skip("UseCombinedUVs");
        filter.skip("NoTopBottom");
    }
    if (kind != Clouds && kind != Layered)
        filter.skip("CloudCover");
    if (kind == Default)
        filter.skip("GradientBlend");
    if (kind != Sky && kind != Layered)
        filter.skip("StarFade");
    if (kind != Layered) {
        filter.skip("RotationSpeed");
        filter.skip("OceanColor");
    }
}

// Packs the sky's settings into colours: index 1 is the ocean colour, and any other index gives
// cloud cover, gradient blend, star fade and alpha override as red, green, blue and alpha. Whoever
// reads the result depends on that order.
video::SColorf SkyboxObject::skyColour(int index) const
{
    if (index == 1)
        return m_oceanColor;
    return {m_cloudCover, m_gradientBlend, m_starFade, m_alphaOverride};
}

// ---- texture coordinates and colours -------------------------------------------------------

void SkyboxObject::rebuildUVs()
{
    // The margin comes from the first face's texture and serves all six faces, in both directions.
    // It keeps filtering from reaching past a face's own part of the image.
    f32 texel = 0.0f;
    if (video::ITexture* texture = m_materials[0].getTexture(0)) {
        // A texture without width (a failed load's stand-in) keeps no margin.
        const u32 width = texture->getSize().Width;
        texel = width > 0 ? 1.0f / static_cast<f32>(width) : 0.0f;
    }
    const bool atlas = m_singleDrawCall && m_useCombinedUVs;
    for (u32 k = 0; k < FaceCount; ++k) {
        // A separate texture 512 wide gives a margin of 2/512, so the coordinates run from 0.0039
        // to 0.9961.
        f32 left = 2.0f * texel, right = 1.0f - 2.0f * texel;
        f32 top = 2.0f * texel, bottom = 1.0f - 2.0f * texel;
        if (atlas) {
            const f32 column = static_cast<f32>(kAtlasCell[k][0]), row = static_cast<f32>(kAtlasCell[k][1]);
            // In an atlas 2048 wide, face 1 sits in column 1, row 0, so left is 0.25 + 1/2048 =
            // 0.2505 and right is 0.5 - 1/2048 = 0.4995. Without the inset the neighbouring cell
            // would bleed in.
            left = column / 4.0f + texel;
            right = (column + 1.0f) / 4.0f - texel;
            top = row / 2.0f + texel;
            bottom = (row + 1.0f) / 2.0f - texel;
        }
        // Corners 0 and 1 of the four side faces are the lower ones, hence bottom first. The
        // floor, face 5, has its own order.
        const core::vector2df sides[4] = {{right, bottom}, {left, bottom}, {left, top}, {right, top}};
        const core::vector2df floor[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
        for (u32 c = 0; c < 4; ++c) {
            video::S3DVertex& v = m_boxBuffer->Vertices[4 * k + c];
            v.Pos = kFaces[k].corners[c];
            v.Normal = kFaces[k].normal;
            // White is only a reset: updateFaceColours() sees the difference at the next draw and
            // writes the real colour back.
            v.Color = video::SColor(0xFFFFFFFF);
            v.TCoords = k == 5 ? floor[c] : sides[c];
        }
    }
    m_sideBuffer->Vertices = m_boxBuffer->Vertices;
    m_sideBuffer->Indices = m_boxBuffer->Indices;
    // 24 indices are the first four faces, which leaves out the ceiling and the floor. All 24
    // vertices stay, so updateFaceColours() can treat both buffers alike.
    m_sideBuffer->Indices.set_used(24);
    m_boxBuffer->setDirty(scene::EBT_VERTEX_AND_INDEX);
    m_sideBuffer->setDirty(scene::EBT_VERTEX_AND_INDEX);
}

void SkyboxObject::updateFaceColours(scene::SMeshBuffer* buffer)
{
    if (!buffer || buffer->Vertices.size() < 4 * FaceCount)
        return;
    bool changed = false;
    for (u32 k = 0; k < FaceCount; ++k) {
        const video::SColor diffuse = m_materials[k].DiffuseColor;
        const video::SColor colour(faceAlpha(diffuse.getAlpha(), m_alphaOverride), diffuse.getRed(), diffuse.getGreen(),
                                   diffuse.getBlue());
        // One vertex stands for the face because its four are always coloured together. Unchanged
        // faces are skipped, and with no change at all the buffer is not marked for upload again.
        if (buffer->Vertices[4 * k].Color == colour)
            continue;
        for (u32 c = 0; c < 4; ++c)
            buffer->Vertices[4 * k + c].Color = colour;
        changed = true;
    }
    if (changed)
        buffer->setDirty(scene::EBT_VERTEX);
}

// Runs at every draw because the shaders may be made later than the sky. The override comes
// second, so it wins over the plain skybox shader on all six faces.
void SkyboxObject::updateMaterialTypes()
{
    // The first face decides: if it is solid, no face is moved to the skybox shader. Otherwise
    // those that are solid stay so.
    if (m_materials[0].MaterialType != video::EMT_SOLID) {
        const s32 skybox = namedShader(SkyboxShader);
        if (skybox >= 0)
            for (video::SMaterial& m : m_materials)
                if (m.MaterialType != video::EMT_SOLID)
                    m.MaterialType = static_cast<video::E_MATERIAL_TYPE>(skybox);
    }
    s32 type = -1;
    switch (m_overrideMaterial) {
    case Sky: type = namedShader(SkyShader); break;
    case Clouds: type = namedShader(CloudsShader); break;
    case Layered: type = namedShader(LayeredShader); break;
    case Ocean: {
        EffectHandler* effects = objectEffectHandler();
        if (ShaderManager* shaders = effects ? effects->getShaderManager() : nullptr)
            type = shaders->getMaterialType(1, 0, true);
        break;
    }
    default: break;
    }
    // Until the shaders are made (or on a driver without them) the faces keep their types.
    if (type >= 0)
        for (video::SMaterial& m : m_materials)
            m.MaterialType = static_cast<video::E_MATERIAL_TYPE>(type);
}

// Hands the moon to the material as a texture name outside the ordinary layers. It declines for
// anything but a layered single-draw sky, and while no moon name has been learnt.
bool SkyboxObject::ownMaterialSide(const video::SMaterial&, MaterialSide& out) const
{
    if (m_overrideMaterial != Layered || !m_singleDrawCall || m_moonName == 0)
        return false;
    out.layerNames[MoonLayer - MaterialSide::FirstLayer] = m_moonName;
    return true;
}

void SkyboxObject::setMoonTexture(video::ITexture* texture)
{
    if (texture == m_moonTexture)
        return;
    // The new texture is grabbed before the old one is dropped. Null is allowed and takes the moon
    // away.
    if (texture)
        texture->grab();
    if (m_moonTexture)
        m_moonTexture->drop();
    m_moonTexture = texture;
    // The address alone cannot be trusted to tell textures apart, since a new one may land where a
    // freed one was.
    m_moonNameOf = nullptr; // learnt again at the next draw
}

// ---- drawing ---------------------------------------------------------------------------------

void SkyboxObject::OnRegisterSceneNode()
{
    if (IsVisible && SceneManager)
        SceneManager->registerNodeForRendering(this, scene::ESNRP_SKY_BOX);
    // Done even while the node is invisible, and ahead of the render pass, so render() finds the
    // coordinates current.
    if (m_uvsPending) {
        rebuildUVs();
        m_uvsPending = false;
    }
    SceneObject::OnRegisterSceneNode();
}

// Picks a face index by the direction's largest component. Ties go to X first and then Y, so (1,
// 1, 0) gives 0, and a zero vector gives 2.
u32 SkyboxObject::faceForViewDirection(const core::vector3df& direction)
{
    const f32 x = std::fabs(direction.X), y = std::fabs(direction.Y), z = std::fabs(direction.Z);
    if (x >= y && x >= z)
        return direction.X > 0.0f ? 0 : 2;
    if (y >= x && y >= z)
        return direction.Y > 0.0f ? 4 : 5;
    if (z >= x && z >= y)
        return direction.Z > 0.0f ? 1 : 3;
    return 0; // not a number anywhere
}

void SkyboxObject::render()
{
    video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : nullptr;
    scene::ICameraSceneNode* camera = SceneManager ? SceneManager->getActiveCamera() : nullptr;
    if (!driver || !camera)
        return;
    // The views' sky waits for the opaque scene and is then shaded only where it shows.
    EffectHandler* effects = objectEffectHandler();
    if (effects && !camera->isOrthogonal() && currentRenderPass(SceneManager) == scene::ESNRP_SKY_BOX
        && effects->deferSky(this))
        return;
    // Both buffers are refreshed, since NoTopBottom may switch between them from one frame to the
    // next.
    updateFaceColours(m_boxBuffer);
    updateFaceColours(m_sideBuffer);
    updateMaterialTypes();
    if (camera->isOrthogonal())
        renderOrthogonal(driver, camera);
    else
        renderPerspective(driver, camera, effects && effects->isDrawingDeferredSky());
}

void SkyboxObject::renderPerspective(video::IVideoDriver* driver, scene::ICameraSceneNode* camera, bool depthTested)
{
    core::matrix4 world = AbsoluteTransformation;
    // Only the translation is replaced: the node's rotation still turns the sky, but moving the
    // camera never brings it nearer.
    world.setTranslation(camera->getAbsolutePosition());
    core::matrix4 scale;
    // Halfway between the planes, an unscaled cube fits inside the view depth. With near 1 and far
    // 3000 the faces are 1500.5 away and the corners about 2599, still short of the far plane.
    const f32 s = (camera->getNearValue() + camera->getFarValue()) * 0.5f;
    scale.setScale(core::vector3df(s, s, s));
    driver->setTransform(video::ETS_WORLD, world * scale);

    // The sky shaders find their owner on the node being drawn.
    scene::ISceneNode* previousDrawn = getDrawnNode();
    // The previous node is put back after the loop. Leave the loop with continue and not return,
    // or later draws would be taken for this sky's.
    setDrawnNode(this);
    // With a single draw the first material stands for the whole sky, so if it has no texture or
    // zero alpha nothing is drawn.
    const u32 draws = m_singleDrawCall ? 1 : FaceCount;
    for (u32 i = 0; i < draws; ++i) {
        video::SMaterial& m = m_materials[i];
        if (!m.getTexture(0) || m.DiffuseColor.getAlpha() == 0)
            continue;
        prepareMaterial(m);
        // Drawn at the far plane after the opaque scene, it shows only where nothing was drawn.
        if (depthTested)
            m.ZBuffer = video::ECFN_LESSEQUAL;
        if (!m_singleDrawCall) {
            driver->setMaterial(m);
            // The vertex pointer already starts at face i, so the first face's indices 0, 1, 2, 0,
            // 2, 3 serve for each face; the face's own indices would run past its four vertices.
            driver->drawVertexPrimitiveList(&m_boxBuffer->Vertices[4 * i], 4, m_boxBuffer->Indices.const_pointer(), 2,
                                            video::EVT_STANDARD, scene::EPT_TRIANGLES, video::EIT_16BIT);
            continue;
        }
        if (m_overrideMaterial == Layered) {
            if (!m_domeMesh || m_domeMesh->getMeshBufferCount() == 0)
                continue;
            m_drawMaterial = m;
            if (!m_clearTexture)
                m_clearTexture = makeClearTexture(driver);
            // Clouds and stars read layers 1 and 2; the moon comes on unit 6 (ownMaterialSide).
            for (u32 layer = 1; layer < 3; ++layer)
                if (!m_drawMaterial.getTexture(layer))
                    m_drawMaterial.setTexture(layer, m_clearTexture);
            // By full day the shader leaves the stars and the moon out, but a software rasteriser
            // reads their textures for every pixel all the same: the clear texel stands in.
            const bool fullDay = isFullDay(renderEnvironment());
            if (fullDay)
                m_drawMaterial.setTexture(2, m_clearTexture);
            video::ITexture* moon = m_moonTexture && !fullDay ? m_moonTexture : m_clearTexture;
            // The name is looked up only when the texture changes, for instance when full day
            // swaps the moon for the clear texel. It has to be known before setMaterial, as
            // ownMaterialSide() reads it.
            if (moon != m_moonNameOf) {
                video::ITexture* const textures[4] = {moon, nullptr, nullptr, nullptr};
                unsigned names[4];
                GlTextureUnit::textureNames(driver, textures, names);
                m_moonName = names[0];
                m_moonNameOf = moon;
            }
            // The dome is seen from its centre, every texel nearly face on: anisotropic
            // filtering has nothing to sharpen there, and on a software rasteriser it made the
            // dome the costliest draw of the frame.
            for (u32 layer = 0; layer < video::MATERIAL_MAX_TEXTURES; ++layer) {
                video::SMaterialLayer& drawn = m_drawMaterial.TextureLayer[layer];
                drawn.AnisotropicFilter = 0;
                // The stand-in for a missing layer is one clear texel: reading it unfiltered
                // gives the same and spares the filtering.
                if (drawn.Texture && drawn.Texture == m_clearTexture) {
                    drawn.BilinearFilter = false;
                    drawn.TrilinearFilter = false;
                }
            }
            driver->setMaterial(m_drawMaterial);
            driver->drawMeshBuffer(m_domeMesh->getMeshBuffer(0));
            continue;
        }
        driver->setMaterial(m);
        driver->drawMeshBuffer(m_noTopBottom ? m_sideBuffer : m_boxBuffer);
    }
    setDrawnNode(previousDrawn);
}

// Covers the target with one face's whole image, drawn without alpha. The node's rotation, the
// vertex colours and the override shader play no part here.
void SkyboxObject::renderOrthogonal(video::IVideoDriver* driver, scene::ICameraSceneNode* camera)
{
    core::vector3df direction = camera->getTarget() - camera->getAbsolutePosition();
    direction.normalize();
    video::ITexture* texture = m_materials[faceForViewDirection(direction)].getTexture(0);
    if (!texture)
        return;
    const core::dimension2du target = driver->getCurrentRenderTargetSize();
    const core::dimension2du size = texture->getOriginalSize();
    driver->draw2DImage(
        texture, core::rect<s32>(-1, 0, static_cast<s32>(target.Width) - 1, static_cast<s32>(target.Height)),
        core::rect<s32>(0, 0, static_cast<s32>(size.Width), static_cast<s32>(size.Height)), nullptr, nullptr, false);
}

// ---- the scene's skies -----------------------------------------------------------------------

namespace {

// Walks the whole tree depth first, hidden nodes included, so a sky that is switched on later
// already has the right moon.
void collectLayeredSkies(scene::ISceneNode* node, core::array<SkyboxObject*>& out)
{
    if (node->getType() == static_cast<scene::ESCENE_NODE_TYPE>(SOT_SKYBOX))
        if (auto* sky = dynamic_cast<SkyboxObject*>(node); sky && sky->getOverrideMaterial() == SkyboxObject::Layered)
            out.push_back(sky);
    for (scene::ISceneNode* child : node->getChildren())
        collectLayeredSkies(child, out);
}

} // namespace

// Gives every layered sky under the root the texture for the phase and returns how many there
// were; 0 also covers a missing manager, root or driver. Skies added or turned Layered afterwards
// need another call.
u32 setSkyMoonPhase(scene::ISceneManager* manager, s32 phase)
{
    if (!manager || !manager->getRootSceneNode())
        return 0;
    core::array<SkyboxObject*> skies;
    collectLayeredSkies(manager->getRootSceneNode(), skies);
    if (skies.empty())
        return 0;
    video::IVideoDriver* driver = manager->getVideoDriver();
    if (!driver)
        return 0;
    // The remainder of a negative number is negative in C++, hence the second step: -1 becomes 7
    // and picks file 08, while 8 becomes 0 and picks file 01.
    const s32 wrapped = ((phase % 8) + 8) % 8;
    char path[80];
    std::snprintf(path, sizeof(path), "Content/Models/Environment/Skydome/MoonPhase0%d.dds", wrapped + 1);
    video::ITexture* texture = driver->getTexture(path);
    // Each sky takes its own reference. A null texture is passed on as well, and the skies then
    // draw the clear texel in place of the moon.
    for (u32 i = 0; i < skies.size(); ++i)
        skies[i]->setMoonTexture(texture);
    return skies.size();
}

namespace {
// The object is returned with its creation reference still held, besides any its parent takes.
scene::ISceneNode* createSkyboxObject(scene::ISceneNode* parent, scene::ISceneManager* manager)
{
    return new SkyboxObject(parent, manager, -1);
}
} // namespace

// Has to run before a sky can be made from its type number through the class registry.
void registerSkyboxTypes() { registerSceneObjectClass(SOT_SKYBOX, &createSkyboxObject); }
