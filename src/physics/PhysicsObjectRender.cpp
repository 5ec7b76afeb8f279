// How a physics object takes part in each frame's drawing: its mesh node goes to the scene
// manager, and its buffers with their flag words to the effect handler's lists; after the
// mesh node is drawn come its overlays and extra lighting passes.

#include "core/util/MaterialMatrices.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsObjectInternal.h"
#include "physics/PhysicsObjectLook.h"
#include "platform/physics/PxRigidActor.h"
#include "render/EffectHandler.h"
#include "render/ShaderConstants.h"
#include "scene/Tags.h"

#include <IAnimatedMesh.h>
#include <IAnimatedMeshSceneNode.h>
#include <IMeshBuffer.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace irr;
using physics_object_detail::runMode;

namespace {
// Held but not owned: it stays null until setObjectEffectHandler supplies one, and each use below
// tests it first, so objects can be registered and drawn without an effect handler.
EffectHandler* g_effectHandler = nullptr;

// The effect handler's pass number that sorts a node by its materials.
constexpr int AutomaticPass = 24;
// Lights beyond the first three of a node are drawn in extra passes of three; a frame with
// no more than this many lights needs none.
constexpr u32 LightsWithoutExtraPasses = 4;
constexpr u32 LightsPerPass = 3;
constexpr const c8* TransparentTexturePath = "Content/Models/Editor/Transparent.dds";

scene::IMesh* drawnMesh(scene::ISceneNode* node)
{
    auto* animated = dynamic_cast<scene::IAnimatedMeshSceneNode*>(node);
    if (!animated || !animated->getMesh())
        return nullptr;
    return animated->getMesh()->getMesh(static_cast<s32>(animated->getFrameNr()));
}

} // namespace

// The held and looked references belong together and must start as null and false. looked is set
// before the file is tested, so a missing file is searched for once and not on every frame; a null
// scene manager leaves it unset, and a later call can still look. The grab keeps the texture alive
// for the object that holds it.
video::ITexture* physics_object_detail::heldTexture(scene::ISceneManager* smgr, const c8* path, video::ITexture*& held,
                                                    bool& looked)
{
    if (!looked && smgr) {
        looked = true;
        if (smgr->getFileSystem()->existFile(path))
            held = smgr->getVideoDriver()->getTexture(path);
        if (held)
            held->grab();
    }
    return held;
}

void setObjectEffectHandler(EffectHandler* handler) { g_effectHandler = handler; }
EffectHandler* objectEffectHandler() { return g_effectHandler; }

// Walks the children itself, because the mesh node needs other treatment than the rest. Materials
// and instancing are settled first, then one set of flag and buffer lists is built and handed to
// the shadow and depth lists alike. What is decided here, multipassLighting above all, is used
// later when the mesh node has been drawn.
void PhysicsObject::OnRegisterSceneNode()
{
    // A hidden object registers nothing and casts no shadow; an owner of merged instances
    // still draws them while it is hidden itself.
    if (!IsVisible && !m_instancedMeshNode)
        return;
    // Must come before flagWords is read below, since a pending setup can still change the
    // materials.
    if (m_setupPending)
        updateMaterials(true);
    EffectHandler* effects = g_effectHandler;
    scene::ISceneNode* meshNode = getMeshNode();
    // Cleared on each registration and set again only near the end, so a node that no longer
    // qualifies does not carry last frame's extra passes along.
    m_view.multipassLighting = false;
    const bool drawnMerged = registerInstancing(meshNode);

    // A node scaled to nothing would only cost a draw.
    const f32 scaleX = meshNode ? meshNode->getScale().X : 0.0f;
    // Only the X scale is looked at: 0.5 is drawable, while 0 and any negative X are not.
    const bool drawable = meshNode && (scaleX == 1.0f || scaleX > 0.00001f);
    // The loop below indexes flagWords by material without a bounds test, so a differing count
    // calls for a rebuild first.
    if (meshNode && m_look.flagWords.size() != meshNode->getMaterialCount())
        updateMaterials(true);
    // The lists take one flag word and one buffer per material.
    std::vector<u32>& flags = m_view.drawFlags;
    // Members rather than locals, so that their storage is reused from frame to frame.
    std::vector<scene::IMeshBuffer*>& buffers = m_view.drawBuffers;
    flags.clear();
    buffers.clear();
    if (scene::IMesh* mesh = drawnMesh(meshNode)) {
        // Mesh and node may disagree: three buffers with two materials give two entries, so
        // neither side is read past its end.
        const u32 count = std::min<u32>(mesh->getMeshBufferCount(), meshNode->getMaterialCount());
        for (u32 i = 0; i < count; ++i) {
            // A negative word becomes 0 before the cast; -1 would otherwise turn into 0xFFFFFFFF,
            // with every flag set.
            flags.push_back(static_cast<u32>(std::max(0, m_look.flagWords[i])));
            buffers.push_back(mesh->getMeshBuffer(i));
        }
    }
    const u32 count = static_cast<u32>(buffers.size());
    // Neither the culling test nor mainPassHidden counts here: an object outside the view can
    // still throw its shadow into it. Merged instances are left out.
    if (effects && m_render.castShadow && drawable && !drawnMerged && isVisible() && count)
        effects->addShadowMeshBuffers(this, meshNode, flags.data(), buffers.data(), count);
    const ObjectLookServices& services = objectLookServices();
    // Zero alpha in outlineColor means no outline. Without an interfaceVisible hook the interface
    // counts as shown.
    if (effects && m_render.outlineColor.getAlpha() != 0 && (!services.interfaceVisible || services.interfaceVisible()))
        effects->addScreenTextureObject(this);

    const bool water = m_materialOverride == MO_RIVER || m_materialOverride == MO_OCEAN;
    bool registered = false;
    for (scene::ISceneNode* child : Children) {
        // A mesh already drawn merged must not be drawn a second time. A hidden object gets this
        // far only because it owns merged instances, and then m_ignoreNode is the one child still
        // considered.
        if ((child == meshNode && drawnMerged) || (!IsVisible && child != m_ignoreNode))
            continue;
        if (child != meshNode) {
            child->OnRegisterSceneNode();
            continue;
        }
        // Water is drawn by the effect handler with the refractive objects.
        if (water || !meshNode->isVisible())
            continue;
        // The top layer goes to the effect handler instead of the scene manager, without a culling
        // test, and enters the depth list with a fixed alpha of 1 in place of effectiveAlpha.
        if (m_render.renderTopLayer && !m_view.mainPassHidden) {
            if (effects && drawable) {
                effects->registerNodeForRendering(meshNode, AutomaticPass);
                if (count)
                    effects->addDepthMeshBuffers(meshNode, flags.data(), buffers.data(), count, 1.0f, true);
                registered = true;
            }
            continue;
        }
        // The scene manager's culling test is made once here; the node's own is off for its
        // registration, so that it is not made twice.
        const scene::E_CULLING_TYPE culling = static_cast<scene::E_CULLING_TYPE>(meshNode->getAutomaticCulling());
        if (drawable && !SceneManager->isCulled(meshNode) && !m_view.mainPassHidden) {
            meshNode->setAutomaticCulling(scene::EAC_OFF);
            // A see-through frozen object goes straight to the transparent effect stage, which
            // Irrlicht draws after the solid and transparent ones. The first material's alpha
            // alone decides: 200 goes there, 255 leaves the choice of stage to the node.
            if (m_materialOverride == MO_FROZEN && meshNode->getMaterialCount() > 0
                && meshNode->getMaterial(0).DiffuseColor.getAlpha() < 255)
                SceneManager->registerNodeForRendering(meshNode, scene::ESNRP_TRANSPARENT_EFFECT);
            else
                meshNode->OnRegisterSceneNode();
            if (effects && count)
                effects->addDepthMeshBuffers(meshNode, flags.data(), buffers.data(), count, m_look.effectiveAlpha,
                                             m_render.renderTopLayer);
            registered = true;
        }
        meshNode->setAutomaticCulling(culling);
    }
    // Returning here keeps water out of both the extra lighting passes and the overlay
    // registration below.
    if (water) {
        if (effects)
            effects->addRefractiveObject(this);
        return;
    }
    // One shader material that lights and writes depth may take the lights beyond its first
    // three in extra passes; whether the frame has that many is known when it is drawn.
    if (registered && getPhysicsState() == PS_STATIC && meshNode->getMaterialCount() == 1) {
        // The type for flag word 0 is the lower bound for shader materials: with a base of 30,
        // types 30 and 34 pass and 12 does not. Without the hook the base is -1 and no material
        // qualifies.
        const int base = services.materialTypeForFlags ? services.materialTypeForFlags(0) : -1;
        const video::SMaterial& material = meshNode->getMaterial(0);
        if (base >= 0 && static_cast<int>(material.MaterialType) >= base)
            m_view.multipassLighting = material.Lighting && material.ZWriteEnable;
    }
    // Registers the object itself beside its mesh node, so that the scene manager calls render()
    // in the transparent stage.
    if (m_view.overlayMode == 2)
        SceneManager->registerNodeForRendering(this, scene::ESNRP_TRANSPARENT);
}

// Draws only the highlight glow; the mesh node draws the mesh. A highlight colour with zero alpha
// switches it off just as a cleared isHighlighted does.
void PhysicsObject::render()
{
    scene::ISceneNode* meshNode = getMeshNode();
    if (!meshNode || !isVisible() || !meshNode->isVisible() || !m_render.isHighlighted
        || m_look.highlightColor.getAlpha() == 0)
        return;
    drawOverlayPass(meshNode, 2);
}

// Expects to be called right after the mesh node has drawn, as the overlays and extra lights go
// over what is then in the target. Calls for another node are ignored.
void PhysicsObject::onMeshPostRender(scene::ISceneNode* node)
{
    if (!node || node != getMeshNode())
        return;
    if (isVisible() && node->isVisible()) {
        if (m_view.overlayMode != 0)
            drawOverlayPass(node, m_view.overlayMode);
        if (m_render.drawSheen)
            drawOverlayPass(node, 3);
    }
    if (m_view.multipassLighting) {
        drawExtraLightingPasses(node);
        // Used up here, so the passes are drawn once per registration even if the node is rendered
        // again.
        m_view.multipassLighting = false;
    }
    if (isGrassFoliage()) {
        // The blend moves by at most 2 a second, so bending fully takes half a second. With a
        // frame of 0.016 seconds the step is 0.032: a blend of 0 heading for 1 becomes 0.032,
        // while one only 0.01 away lands exactly on its goal.
        const f32 step = 2.0f * runState().getDeltaTime();
        const f32 difference = m_view.flattenFactor - m_view.flattenBlend;
        m_view.flattenBlend = core::clamp(m_view.flattenBlend + core::clamp(difference, -step, step), 0.0f, 1.0f);
    }
}

// Draws the mesh's buffers once more with an overlay material put on a copy of each node material,
// so the node's own stay as they were. Mode 2 is the glow and also enlarges the node for the time
// of the draw; mode 3 is the sheen. A missing material type or mesh ends it before anything is
// changed.
void PhysicsObject::drawOverlayPass(scene::ISceneNode* node, int mode)
{
    const ObjectLookServices& services = objectLookServices();
    const bool skinned = m_look.jointCount > 0;
    // The odd index of each pair is for skinned meshes: sheen on an unskinned mesh gives 8, and
    // another mode on a skinned one gives 7.
    const int index = mode == 3 ? (skinned ? 9 : 8) : (skinned ? 7 : 6);
    const int type = services.namedMaterialType ? services.namedMaterialType(index) : -1;
    scene::IMesh* mesh = drawnMesh(node);
    if (type < 0 || !mesh)
        return;
    // The pulse runs from 1 down to 0 once a second.
    const f64 seconds = static_cast<f64>(shaderFrame().stamp) * 0.001;
    // The whole seconds are taken off in double precision, because a long running time would cost
    // a float its fraction. A stamp of 12250 gives 12.25 seconds, a fraction of 0.25 and a pulse
    // of 0.75.
    const f32 fraction = static_cast<f32>(seconds - std::floor(seconds));
    m_view.overlayPulse = std::max(0.0f, 1.0f - std::min(fraction, 1.0f));

    const core::vector3df keptScale = node->getScale();
    const core::vector3df keptPosition = node->getPosition();
    if (mode == 2) {
        // The glow grows out of the object, about its box's centre.
        const core::vector3df centre = node->getTransformedBoundingBox().getCenter();
        // Dividing by the extent makes the growth equally wide on small and large objects: extent
        // 5 gives c = 0.05, so s runs from 1 at full pulse to 1.05 at none, which is 0.25 over
        // that extent. The lower bound avoids a division by zero.
        const f32 c = 0.25f / std::max(m_render.largestExtent, 0.001f);
        const f32 s = c + 1.0f - c * m_view.overlayPulse;
        node->setScale(keptScale * s);
        // The transformed box follows the absolute transformation, so this must be brought up to
        // date before the centre is measured again.
        node->updateAbsolutePosition();
        const core::vector3df moved = node->getTransformedBoundingBox().getCenter();
        core::matrix4 toLocal;
        // Scaling works about the node's origin and so shifts the box's centre. The shift is a
        // world direction, hence rotateVect without translation, and is brought into this object's
        // space because the mesh node's position is relative to it.
        if (Parent && getAbsoluteTransformation().getInverse(toLocal)) {
            core::vector3df delta = centre - moved;
            toLocal.rotateVect(delta);
            node->setPosition(keptPosition + delta);
        }
        node->updateAbsolutePosition();
    }
    video::IVideoDriver* driver = SceneManager->getVideoDriver();
    video::ITexture* clear = physics_object_detail::heldTexture(
        SceneManager, TransparentTexturePath, m_view.clearTexture.texture, m_view.clearTexture.looked);
    const u32 count = std::min(mesh->getMeshBufferCount(), node->getMaterialCount());
    for (u32 i = 0; i < count; ++i) {
        video::SMaterial& material = m_view.drawMaterial;
        material = node->getMaterial(i);
        giveTextureMatrices(material);
        material.setTexture(3, clear);
        material.MaterialType = static_cast<video::E_MATERIAL_TYPE>(type);
        // The overlay leaves the depth buffer as it is, so it does not hide what is drawn later.
        material.ZWriteEnable = false;
        material.BlendOperation = video::EBO_ADD;
        m_view.overlayMaterialType = type;
        driver->setTransform(video::ETS_WORLD, node->getAbsoluteTransformation());
        driver->setMaterial(material);
        driver->drawMeshBuffer(mesh->getMeshBuffer(i));
    }
    // Without this the next glow would take the enlarged scale as its starting point, and the
    // object would grow from frame to frame.
    if (mode == 2) {
        node->setScale(keptScale);
        node->setPosition(keptPosition);
        node->updateAbsolutePosition();
    }
}

// Renders the node again for each further group of three lights, with its materials swapped for an
// additive variant and put back after each pass. Registration has already limited this to static
// objects with one material.
void PhysicsObject::drawExtraLightingPasses(scene::ISceneNode* node)
{
    m_view.extraPassFirstLights.clear();
    EffectHandler* effects = g_effectHandler;
    if (!effects || effects->getFrameLightCount() <= LightsWithoutExtraPasses || m_look.flagWords.empty())
        return;
    const u32 selected = effects->getSelectedCount();
    // The normal draw covers three lights: 3 selected give no extra pass, 4 give one and 7 give
    // two. Zero is handled apart because the unsigned subtraction would wrap.
    const u32 passes = selected > 0 ? (selected - 1) / LightsPerPass : 0;
    static const s32 excludeTag = getTagId("ExcludeMultipass");
    if (passes == 0 || hasTag(excludeTag))
        return;
    const ObjectLookServices& services = objectLookServices();
    const u32 word = static_cast<u32>(std::max(0, m_look.flagWords[0]));
    const int type = services.variantMaterialType ? services.variantMaterialType(word, 1) : -1;
    if (type <= 0)
        return;
    std::vector<video::SMaterial>& kept = m_view.keptMaterials;
    if (kept.size() < node->getMaterialCount())
        kept.resize(node->getMaterialCount());
    for (u32 i = 0; i < node->getMaterialCount(); ++i)
        kept[i] = node->getMaterial(i);
    for (u32 pass = 1; pass <= passes; ++pass) {
        // Pass 1 starts at light 3 and pass 2 at light 6, counted from 0.
        const int first = static_cast<int>(pass * LightsPerPass);
        shaderFrame().firstLight = first;
        m_view.extraPassFirstLights.push_back(first);
        for (u32 i = 0; i < node->getMaterialCount(); ++i) {
            video::SMaterial& material = node->getMaterial(i);
            // Each pass adds its lights' share over what the first pass drew.
            material.MaterialTypeParam = 273.0f;
            if (i == 0)
                material.BlendOperation = video::EBO_ADD;
            material.ZWriteEnable = false;
            material.MaterialType = static_cast<video::E_MATERIAL_TYPE>(type);
        }
        node->updateAbsolutePosition();
        node->render();
        // Restored inside the loop, so each pass starts from the true materials and the last one
        // leaves them on the node.
        for (u32 i = 0; i < node->getMaterialCount() && i < kept.size(); ++i)
            node->getMaterial(i) = kept[i];
    }
    // Later draws must start at the first light again.
    shaderFrame().firstLight = 0;
}

// Draws the mesh in the outline colour with normals averaged across seams. The averaged normals
// are written into the mesh's own buffers, so the originals are kept and put back right after each
// buffer's draw, before anything else can use them.
void PhysicsObject::drawSilhouette(scene::ISceneNode* meshNode)
{
    scene::IMesh* mesh = drawnMesh(meshNode);
    const ObjectLookServices& services = objectLookServices();
    if (!mesh || !services.materialTypeForFlags)
        return;
    u32 word = 0x20000;
    // Skinning wins over wind: a skinned object with the wind override gets the skinning flag
    // only.
    if (m_look.jointCount > 0)
        word |= OSF_SKINNING;
    else if (m_materialOverride == MO_WIND)
        word |= OSF_WIND;
    const int type = services.materialTypeForFlags(word);
    if (type < 0)
        return;
    video::IVideoDriver* driver = SceneManager->getVideoDriver();
    const u32 count = std::min(mesh->getMeshBufferCount(), meshNode->getMaterialCount());
    if (m_view.silhouetteCache.size() < count)
        m_view.silhouetteCache.resize(count);
    setDrawnNode(meshNode);
    for (u32 b = 0; b < count; ++b) {
        scene::IMeshBuffer* buffer = mesh->getMeshBuffer(b);
        const u32 vertexCount = buffer->getVertexCount();
        SilhouetteEntry& entry = m_view.silhouetteCache[b];
        // Groups hold vertex indices, not positions, and so can be kept between draws. A changed
        // vertex count forces a rebuild, as old indices might lie past the end.
        if (entry.vertexCount != vertexCount || entry.groups.empty()) {
            // Vertices that share a position (split for their texture seams) share one
            // outline normal, so the outline does not tear at the seams.
            entry.vertexCount = vertexCount;
            entry.groups.clear();
            std::vector<u32> order(vertexCount);
            for (u32 i = 0; i < vertexCount; ++i)
                order[i] = i;
            // With vertices sorted by X, possible partners follow each other, and the search below
            // can stop at the first X more than 0.001 away instead of comparing all pairs.
            std::sort(order.begin(), order.end(),
                      [buffer](u32 a, u32 c) { return buffer->getPosition(a).X < buffer->getPosition(c).X; });
            std::vector<bool> grouped(vertexCount, false);
            for (u32 k = 0; k < vertexCount; ++k) {
                const u32 i = order[k];
                if (grouped[i])
                    continue;
                SilhouetteGroup group;
                const core::vector3df p = buffer->getPosition(i);
                // Starting at k puts the vertex into its own group, so a group of one means
                // nothing is shared and is dropped. The grouped marks keep a vertex from entering
                // two groups.
                for (u32 m = k; m < vertexCount; ++m) {
                    const u32 j = order[m];
                    const core::vector3df q = buffer->getPosition(j);
                    if (q.X - p.X > 0.001f)
                        break;
                    if (!grouped[j] && std::fabs(q.Y - p.Y) <= 0.001f && std::fabs(q.Z - p.Z) <= 0.001f) {
                        grouped[j] = true;
                        group.vertices.push_back(j);
                    }
                }
                if (group.vertices.size() > 1)
                    entry.groups.push_back(std::move(group));
            }
        }
        std::vector<core::vector3df>& normals = m_view.keptNormals;
        normals.resize(vertexCount);
        for (u32 i = 0; i < vertexCount; ++i)
            normals[i] = buffer->getNormal(i);
        for (const SilhouetteGroup& group : entry.groups) {
            core::vector3df sum;
            for (u32 i : group.vertices)
                sum += normals[i];
            // Normals (1,0,0) and (0,1,0) become about (0.707,0.707,0). Opposite ones cancel out,
            // and the group then gets the zero vector.
            if (sum.getLengthSQ() > 0.0f)
                sum.normalize();
            for (u32 i : group.vertices)
                buffer->getNormal(i) = sum;
        }
        // Tells the driver that any hardware copy of the vertices is stale; the second call after
        // the draw does the same for the restored normals.
        buffer->setDirty(scene::EBT_VERTEX);
        video::SMaterial& material = m_view.drawMaterial;
        material = meshNode->getMaterial(b);
        giveTextureMatrices(material);
        // Culling is turned round: back faces are drawn and front faces dropped, the usual way to
        // get a rim from a hull in a single colour.
        material.BackfaceCulling = false;
        material.FrontfaceCulling = true;
        material.ZWriteEnable = true;
        material.MaterialType = static_cast<video::E_MATERIAL_TYPE>(type);
        material.DiffuseColor = m_render.outlineColor;
        driver->setTransform(video::ETS_WORLD, meshNode->getAbsoluteTransformation());
        driver->setMaterial(material);
        driver->drawMeshBuffer(buffer);
        for (u32 i = 0; i < vertexCount; ++i)
            buffer->getNormal(i) = normals[i];
        buffer->setDirty(scene::EBT_VERTEX);
    }
    setDrawnNode(nullptr);
}

// Answers true even if the object is hidden and nothing was drawn.
bool PhysicsObject::drawScreenTexture()
{
    if (scene::ISceneNode* meshNode = getMeshNode(); meshNode && isVisible() && meshNode->isVisible())
        drawSilhouette(meshNode);
    return true;
}

void PhysicsObject::setVisible(bool visible)
{
    // Must be taken before SceneObject::setVisible stores the new state; collision, velocity and
    // onVisibilitySet depend on a real change.
    const bool changed = visible != IsVisible;
    if (m_actor && changed) {
        if (!getPhysicsParent())
            setCollidable(visible);
        // Motion is cleared on hiding and on showing, so a body does not carry on with its old
        // speed. Kinematic bodies are left out because PhysX moves them by targets, not by
        // velocities.
        if (px::PxRigidDynamic* body = getRigidDynamic(); body && !body->isKinematic()) {
            body->setLinearVelocity(px::PxVec3(0, 0, 0));
            body->setAngularVelocity(px::PxVec3(0, 0, 0));
        }
    }
    if (scene::ISceneNode* meshNode = getMeshNode()) {
        meshNode->setVisible(visible);
        // A skinned mesh's box follows its pose only once it has moved a while: culling
        // waits for thirty visible frames again.
        if (m_look.jointCount > 0) {
            m_look.visibleFrames = 0;
            meshNode->setAutomaticCulling(scene::EAC_OFF);
        }
    }
    if (m_placeholder)
        m_placeholder->setVisible(visible);
    SceneObject::setVisible(visible);
    // Hidden objects take no decals; a static receiver takes them again once shown.
    if (!visible)
        setDecalReceiver(false);
    else if (runState().runtimeActive && getPhysicsState() == PS_STATIC && isDecalReceiver())
        setDecalReceiver(true);
    onVisibilitySet(visible, changed);
    setAbsoluteTransformDirty();
}
