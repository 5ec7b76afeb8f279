/*
 * Draws one decal's mesh as a scene node and runs its life from ageing through fading to its
 * return to the pool. A mesh comes in through setMesh and goes out again through takeMesh, while
 * the lighting, cutout and wind setters each rebuild the material through refreshMaterial.
 * OnAnimate advances the clocks, lowers the alpha, hides the decal and hands it to the manager;
 * render draws what that left. A decal may also be linked to another node, whose hiding ends its
 * lifetime early. reset brings all of this back to the starting state.
 */
#include "visuals/DecalObject.h"

#include "core/RunState.h"
#include "physics/PhysicsObject.h"
#include "render/EffectHandler.h"
#include "render/ShaderCatalogue.h"
#include "render/ShaderManager.h"
#include "render/ShaderOwner.h"
#include "visuals/DecalManager.h"

#include <ICameraSceneNode.h>
#include <IMesh.h>
#include <IMeshBuffer.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>

#include <algorithm>
#include <cmath>

using namespace irr;

namespace {
constexpr const char* HiddenTag = "Decal, Hidden";
} // namespace

DecalObject::DecalObject(scene::ISceneNode* parent, scene::ISceneManager* manager, s32 id, s32 typeId)
    : SceneObject(parent, manager, id, typeId)
{
    reset();
}

DecalObject::~DecalObject()
{
    releaseLink();
    if (m_mesh) {
        // The driver's copy of the buffer holds it: let it go with the decal.
        video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : nullptr;
        // A count of 1 means the drop below frees the mesh; one that is held elsewhere keeps its
        // driver copy.
        if (driver && m_mesh->getReferenceCount() == 1 && m_mesh->getMeshBufferCount() > 0)
            driver->removeHardwareBuffer(m_mesh->getMeshBuffer(0));
        m_mesh->drop();
    }
}

// Only a node outside the parent chain was grabbed, so only that one is dropped. Scene objects are
// linked through the handle, which is simply cleared.
void DecalObject::releaseLink()
{
    if (m_linkedNode && !m_linkIsAncestor)
        m_linkedNode->drop();
    m_linkedNode = nullptr;
    m_linkIsAncestor = false;
    m_linkedObject.reset();
}

// Compares addresses up the parent chain and never reads through node, so it may be asked about a
// pointer whose node is already gone. The decal itself does not count.
bool DecalObject::isAncestor(const scene::ISceneNode* node) const
{
    for (const scene::ISceneNode* up = Parent; up; up = up->getParent())
        if (up == node)
            return true;
    return false;
}

void DecalObject::reset()
{
    if (m_mesh) {
        video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : nullptr;
        if (driver && m_mesh->getReferenceCount() == 1 && m_mesh->getMeshBufferCount() > 0)
            driver->removeHardwareBuffer(m_mesh->getMeshBuffer(0));
        m_mesh->drop();
        m_mesh = nullptr;
    }
    m_material = video::SMaterial();
    m_material.Wireframe = false;
    m_material.Lighting = false;
    m_material.ZWriteEnable = false;
    m_material.UseMipMaps = false;
    m_material.MaterialType = video::EMT_ONETEXTURE_BLEND;
    m_material.MaterialTypeParam =
        video::pack_textureBlendFunc(video::EBF_SRC_ALPHA, video::EBF_ONE_MINUS_SRC_ALPHA, video::EMFN_MODULATE_1X,
                                     video::EAS_VERTEX_COLOR | video::EAS_TEXTURE);
    // Stock materials hold MATERIAL_MAX_TEXTURES layers; the layers above live elsewhere.
    for (u32 i = 0; i < video::MATERIAL_MAX_TEXTURES; ++i) {
        // buildDecalMesh keeps whole triangles that reach past the unit box, so their texture
        // coordinates can leave 0 to 1 (a corner at X 1.5 gets u 1.5). Clamping stops the picture
        // from repeating there.
        m_material.TextureLayer[i].TextureWrapU = video::ETC_CLAMP_TO_EDGE;
        m_material.TextureLayer[i].TextureWrapV = video::ETC_CLAMP_TO_EDGE;
        m_material.TextureLayer[i].AnisotropicFilter = 255;
        m_material.TextureLayer[i].Texture = nullptr;
    }
    m_material.Shininess = 128.0f;

    m_box = core::aabbox3df(-1, -1, -1, 1, 1, 1);
    m_fadeDuration = DefaultFadeDuration;
    m_fadeElapsed = m_drawDistance = m_lifetime = m_elapsed = 0.0f;
    m_wind = m_cutout = m_lighting = false;
    m_pendingReturn = false;
    m_color = DefaultColor;
    m_material.DiffuseColor = video::SColor(m_color);
    m_texture = nullptr;
    m_shadowMap = nullptr;
    releaseLink();
    AutomaticCullingState = scene::EAC_FRUSTUM_BOX;
}

// Reads m_lighting, m_cutout and m_wind, so a setter must store its flag before calling this.
// Without an effect handler or shader manager the material type stays as it was, which after reset
// is the stock alpha blend.
void DecalObject::refreshMaterial()
{
    m_material.ZWriteEnable = false;
    if (!m_lighting && runState().runtimeActive)
        m_material.EmissiveColor = video::SColor(0xFFFFFFFF);
    u32 flags = ShaderFlag::Billboard;
    if (m_wind)
        flags |= ShaderFlag::Wind;
    flags |= m_cutout ? ShaderFlag::TransparencyRef : ShaderFlag::Transparency;
    if (EffectHandler* effects = objectEffectHandler()) {
        if (ShaderManager* shaders = effects->getShaderManager())
            m_material.MaterialType = shaders->getMaterialType(flags, 0, true);
        // Layer 4 lies beyond the engine material's four: kept here for the side record.
        m_shadowMap = effects->areShadowsEnabled() && effects->areShadowsValid() ? effects->getShadowMap() : nullptr;
    }
    if (m_cutout)
        m_material.ZWriteEnable = true;
    m_material.BlendOperation = video::EBO_ADD;
}

// Takes over the caller's reference without a grab and drops the mesh held before. Giving the same
// mesh again changes no count, and null leaves the old box in place.
void DecalObject::setMesh(scene::IMesh* mesh)
{
    if (m_mesh && m_mesh != mesh)
        m_mesh->drop();
    m_mesh = mesh;
    if (m_mesh)
        m_box = m_mesh->getBoundingBox();
}

// The reference passes to the caller. As the decal lets go of it, the count can be the 1 that
// buildDecalMesh asks for before it reuses the storage.
scene::IMesh* DecalObject::takeMesh()
{
    scene::IMesh* mesh = m_mesh;
    m_mesh = nullptr;
    return mesh;
}

void DecalObject::setTexture(video::ITexture* texture)
{
    m_texture = texture;
    m_material.TextureLayer[0].Texture = texture;
}

void DecalObject::setColor(u32 argb)
{
    m_color = argb;
    m_material.DiffuseColor = video::SColor(argb);
}

void DecalObject::setLinkedNode(scene::ISceneNode* node)
{
    releaseLink();
    if (!node)
        return;
    if (SceneObject* object = isSceneObjectType(node)) {
        m_linkedObject.set(object);
        return;
    }
    // An ancestor is not grabbed: parents hold their children, so a reference back up would form a
    // cycle that keeps both alive.
    m_linkedNode = node;
    m_linkIsAncestor = isAncestor(node);
    if (!m_linkIsAncestor)
        node->grab(); // dropped when the link changes or the decal goes
}

scene::ISceneNode* DecalObject::getLinkedNode() const
{
    if (SceneObject* object = m_linkedObject.get())
        return object;
    // The unheld ancestor is looked up on the chain at each call; once it is no longer there the
    // answer is null, not a stale pointer.
    if (m_linkIsAncestor)
        return m_linkedNode && isAncestor(m_linkedNode) ? m_linkedNode : nullptr;
    return m_linkedNode;
}

// Keeps the link's reference right when the chain changes. An ancestor is grabbed before the move:
// if it is still one afterwards the grab is dropped, otherwise it stays as the link's own
// reference. A held node that becomes an ancestor loses its reference.
void DecalObject::setParent(scene::ISceneNode* newParent)
{
    scene::ISceneNode* linked = m_linkedNode;
    // Alive now: a held node, or an ancestor still on the chain.
    const bool alive = linked && (!m_linkIsAncestor || isAncestor(linked));
    if (linked && m_linkIsAncestor && alive)
        linked->grab(); // over the move
    SceneObject::setParent(newParent);
    if (!linked)
        return;
    if (!alive) {
        m_linkedNode = nullptr; // an ancestor that went earlier
        m_linkIsAncestor = false;
        return;
    }
    const bool ancestorNow = isAncestor(linked);
    if (ancestorNow) {
        // The grab of the move, or the standing reference, goes: the chain keeps it.
        linked->drop();
    }
    // Not an ancestor any more: the grab of the move (or the standing one) stays.
    m_linkIsAncestor = ancestorNow;
}

void DecalObject::setLighting(bool lighting)
{
    m_lighting = lighting;
    m_material.Lighting = lighting;
    refreshMaterial();
}

void DecalObject::setCutout(bool cutout)
{
    m_cutout = cutout;
    refreshMaterial();
}

void DecalObject::setWind(bool wind)
{
    m_wind = wind;
    refreshMaterial();
}

void DecalObject::OnRegisterSceneNode()
{
    // A cutout decal writes depth, so it goes with the solid nodes; a blended one waits for the
    // transparent pass.
    if (IsVisible && SceneManager)
        SceneManager->registerNodeForRendering(this, m_cutout ? scene::ESNRP_SOLID : scene::ESNRP_TRANSPARENT);
    SceneObject::OnRegisterSceneNode();
}

bool DecalObject::isInDrawDistance(const core::vector3df& cameraPosition) const
{
    // A distance of 0 or less means no limit.
    return m_drawDistance <= 0.0f || cameraPosition.getDistanceFrom(getAbsolutePosition()) <= m_drawDistance;
}

void DecalObject::render()
{
    video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : nullptr;
    scene::ICameraSceneNode* camera = SceneManager ? SceneManager->getActiveCamera() : nullptr;
    if (!driver || !camera || !IsVisible)
        return;
    if (!isInDrawDistance(camera->getAbsolutePosition()))
        return;
    driver->setTransform(video::ETS_WORLD, AbsoluteTransformation);
    if (!m_mesh || m_mesh->getMeshBufferCount() == 0)
        return;
    scene::IMeshBuffer* buffer = m_mesh->getMeshBuffer(0);
    if (buffer->getVertexCount() == 0)
        return;
    driver->setMaterial(m_material);
    // The node marked as drawn is put back afterwards, so the mark covers this one draw call.
    scene::ISceneNode* previous = getDrawnNode();
    setDrawnNode(this);
    driver->drawMeshBuffer(buffer);
    setDrawnNode(previous);
}

void DecalObject::OnAnimate(u32 timeMs)
{
    const RunState& run = runState();
    const bool animating = !run.renderOnlyPass;
    // A lifetime of 0 never runs out, and neither a hidden decal nor one outside run mode ages.
    if (animating && IsVisible && m_lifetime > 0.0f && run.runtimeActive) {
        const float dt = run.getDeltaTime();
        m_elapsed += dt;
        scene::ISceneNode* linked = getLinkedNode();
        if (linked && !linked->isVisible()) {
            m_elapsed = std::max(m_elapsed, m_lifetime);
            const float target = m_cutout ? 0.5f : 1.0f;
            if (m_fadeDuration != target) {
                // The fade is rescaled so that the share already done stays the same: 1 second of
                // 4 becomes 0.25 of 1.
                m_fadeElapsed = std::clamp(m_fadeElapsed / m_fadeDuration, 0.0f, 1.0f) * target;
                m_fadeDuration = target;
            }
        }
        if (m_elapsed >= m_lifetime) {
            if (m_fadeElapsed > 0.0f) {
                m_fadeElapsed += dt;
                const float c = std::clamp(m_fadeElapsed / m_fadeDuration, 0.0f, 1.0f);
                const s32 alpha = static_cast<s32>(m_color >> 24);
                // Works from the full alpha in m_color, not the faded one in the material, so the
                // steps do not compound. With alpha 200 and a quarter of the fade done, 50 comes
                // off and 150 is left.
                const s32 a = std::clamp(alpha - static_cast<s32>(std::trunc(alpha * c)), 0, alpha);
                setTags(HiddenTag);
                m_material.DiffuseColor.setAlpha(static_cast<u32>(a));
            } else {
                // The first frame past the lifetime only starts the fade clock; the alpha begins
                // to fall on the next.
                m_fadeElapsed = dt;
            }
        }
    }
    if (animating) {
        if (IsVisible && m_lifetime > 0.0f && m_elapsed > m_lifetime) {
            // Hiding goes by m_elapsed, not by the fade clock. The return waits for a later frame,
            // when the decal is no longer visible and the branch below runs.
            if (m_elapsed > m_lifetime + m_fadeDuration) {
                setVisible(false);
                setTags(HiddenTag);
                m_pendingReturn = true;
                if (DecalManager* manager = decalManager())
                    manager->notePendingReturn(this);
            }
        } else if (m_pendingReturn) {
            // Without a manager the flag stays set and the return is tried again on the next
            // frame.
            if (DecalManager* manager = decalManager()) {
                manager->returnToPool(this);
                m_pendingReturn = false;
            }
        }
    }
    SceneObject::OnAnimate(timeMs);
}
