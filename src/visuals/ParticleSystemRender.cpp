// Drawing of a particle system: every record becomes one quad (four vertices, two triangles)
// in the node's mesh buffer, and the whole system goes out in one draw call. The buffer only
// grows; its vertices are rewritten in place every frame and its indices only when it grows.

#include "visuals/ParticleSystemNode.h"

#include "content/texture/TextureAnimation.h"
#include "core/util/TransformUtils.h"
#include "render/ShaderOwner.h"
#include "visuals/ParticleObject.h"

#include <ICameraSceneNode.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>
#include <SViewFrustum.h>
#include <quaternion.h>

#include <algorithm>
#include <cmath>

using namespace irr;

namespace {

// Linked systems draw each other; a level that links a system to itself (or two systems to
// each other) must not recurse without end. The nodes being drawn right now, outermost first.
constexpr u32 kMaxRenderDepth = 8;
const ParticleSystemNode* g_renderStack[kMaxRenderDepth] = {};
u32 g_renderDepth = 0;

class RenderStackEntry
{
public:
    explicit RenderStackEntry(const ParticleSystemNode* node)
    {
        if (g_renderDepth >= kMaxRenderDepth)
            return;
        for (u32 i = 0; i < g_renderDepth; ++i) {
            if (g_renderStack[i] == node)
                return;
        }
        g_renderStack[g_renderDepth++] = node;
        m_entered = true;
    }
    ~RenderStackEntry()
    {
        if (m_entered)
            --g_renderDepth;
    }
    RenderStackEntry(const RenderStackEntry&) = delete;
    RenderStackEntry& operator=(const RenderStackEntry&) = delete;
    // False when the node is already being drawn further out, or the chain is too deep.
    bool entered() const { return m_entered; }

private:
    bool m_entered = false;
};

// Draws a linked trail or death system as its parent's part: standalone only meanwhile.
void renderLinkedSystem(ParticleObject* system)
{
    if (!system)
        return;
    system->setStandalone(true);
    if (ParticleSystemNode* node = system->getParticleSystemNode())
        node->render();
    system->setStandalone(false);
}

// The texture coordinate of corner c (0 to 3) of a quad, from (uMin, vMin, uMax, vMax).
core::vector2df cornerUV(u32 corner, const f32* uv)
{
    switch (corner & 3u) {
    case 0: return {uv[2], uv[3]};
    case 1: return {uv[2], uv[1]};
    case 2: return {uv[0], uv[1]};
    default: return {uv[0], uv[3]};
    }
}

// v turned by m the way the engine rotates a vector by a matrix.
core::vector3df rotated(const core::matrix4& m, const core::vector3df& v)
{
    return {v.X * m[0] + v.Y * m[4] + v.Z * m[8], v.X * m[1] + v.Y * m[5] + v.Z * m[9],
            v.X * m[2] + v.Y * m[6] + v.Z * m[10]};
}

// Turns h and v by angle about axis (the axis is used as it is, not normalised).
void turnQuad(const core::vector3df& axis, f32 angle, core::vector3df& h, core::vector3df& v)
{
    const f32 s = std::sin(angle * 0.5f);
    const core::quaternion q(axis.X * s, axis.Y * s, axis.Z * s, std::cos(angle * 0.5f));
    core::matrix4 t;
    quaternionToMatrixTransposed(q, t);
    h = rotated(t, h);
    v = rotated(t, v);
}

} // namespace

void ParticleSystemNode::reallocateBuffers()
{
    const u32 count = std::min<u32>(static_cast<u32>(m_particles.size()), kMaxParticlesPerSystem);
    core::array<video::S3DVertex>& vertices = m_buffer->Vertices;
    core::array<u16>& indices = m_buffer->Indices;

    const u32 oldVertices = vertices.size();
    if (count * 4 > oldVertices) {
        // Room for twice as many at once, so a slowly growing system does not reallocate
        // every frame.
        if (vertices.allocated_size() < count * 4)
            vertices.reallocate(std::min(std::max(count * 4, oldVertices * 2), kMaxParticlesPerSystem * 4));
        vertices.set_used(count * 4);
        for (u32 j = oldVertices; j < count * 4; ++j)
            vertices[j].TCoords = cornerUV(j, m_uvRect);
    }

    const u32 oldIndices = indices.size();
    if (count * 6 > oldIndices) {
        if (indices.allocated_size() < count * 6)
            indices.reallocate(std::min(std::max(count * 6, oldIndices * 2), kMaxParticlesPerSystem * 6));
        indices.set_used(count * 6);
        for (u32 k = oldIndices / 6; k < count; ++k) {
            const u16 base = static_cast<u16>(k * 4);
            u16* group = &indices[k * 6];
            group[0] = base;
            group[1] = static_cast<u16>(base + 2);
            group[2] = static_cast<u16>(base + 1);
            group[3] = base;
            group[4] = static_cast<u16>(base + 3);
            group[5] = static_cast<u16>(base + 2);
        }
    }
}

void ParticleSystemNode::render()
{
    RenderStackEntry stackEntry(this);
    if (!stackEntry.entered())
        return;

    ParticleObject* owner = getOwner();
    if (owner) {
        renderLinkedSystem(getTrailSystem());
        renderLinkedSystem(getDeathSystem());
        if (ParticleObject* post = getPostRenderSystem()) {
            if (ParticleSystemNode* node = post->getParticleSystemNode())
                node->setDrawnByParent(true);
        }
        // A trail or death system draws only while its parent draws it.
        if (!owner->isStandalone())
            return;
    }

    video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : nullptr;
    scene::ICameraSceneNode* camera = SceneManager ? SceneManager->getActiveCamera() : nullptr;
    if (!driver || !camera)
        return;

    // The camera basis: right is column 0 of the view transform, up column 1, the normal
    // points back at the viewer.
    core::matrix4 basis;
    const core::matrix4& view = camera->getViewFrustum()->getTransform(video::ETS_VIEW);
    for (u32 i = 0; i < 12; ++i)
        basis[i] = view[i];
    core::vector3df normal(-basis[2], -basis[6], -basis[10]);
    if (m_ignoreCameraY) {
        core::vector3df forward(-basis[2], 0.0f, -basis[10]);
        // Looking straight up or down leaves no horizontal direction: keep the camera basis.
        if (forward.getLengthSQ() > 1e-12f) {
            forward.normalize();
            normal = forward;
            basis.buildCameraLookAtMatrixLH(core::vector3df(0.0f, 0.0f, 0.0f), -forward,
                                            core::vector3df(0.0f, 1.0f, 0.0f));
        }
    }

    const u32 now = particleDeviceTime();
    const s32 face = owner ? owner->getSettings().face : PF_CAMERA;
    const bool splineNormals = owner && face == PF_NORMAL && owner->getEmitterType() == PET_SPLINE;
    if (face == PF_UP || splineNormals) {
        normal.set(0.0f, 1.0f, 0.0f);
        basis.buildCameraLookAtMatrixLH(core::vector3df(0.0f, 0.0f, 0.0f), core::vector3df(-0.0f, -1.0f, -0.0f),
                                        core::vector3df(0.0f, 0.0f, 1.0f));
    } else if (face == PF_NONE) {
        normal.set(0.0f, 0.0f, 1.0f);
        basis.makeIdentity();
        basis.setRotationRadians(getAbsoluteTransformation().getRotationDegrees() * -0.017453292f);
    }
    const core::vector3df right(basis[0], basis[4], basis[8]);
    const core::vector3df up(basis[1], basis[5], basis[9]);

    TextureAnimation* animation = owner ? owner->getSettings().textureAnimation.get() : nullptr;
    if (animation)
        owner->setMaterialTexture(0, animation->getCurrentTexture());

    reallocateBuffers();

    const u32 count = std::min<u32>(static_cast<u32>(m_particles.size()), kMaxParticlesPerSystem);
    video::S3DVertex* vertices = m_buffer->Vertices.pointer();
    for (u32 k = 0; k < count; ++k) {
        const Particle& particle = m_particles[k];
        if (animation) {
            // Each particle shows the frame of its own age.
            animation->setTime(static_cast<f32>(now - particle.startTime) / 1000.0f);
            const core::rectf frame = animation->getCurrentUVRect();
            setUVRect(frame.UpperLeftCorner.X, frame.UpperLeftCorner.Y, frame.LowerRightCorner.X,
                      frame.LowerRightCorner.Y);
        }
        core::vector3df h = right * (particle.size.Width * 0.5f);
        core::vector3df v = up * (particle.size.Height * -0.5f);
        core::vector3df quadNormal = normal;
        if (splineNormals) {
            turnQuad(particle.startVelocity, particle.angle, h, v);
            quadNormal = particle.startVelocity;
        } else if (particle.angle != 0.0f) {
            turnQuad(normal, particle.angle, h, v);
        }

        video::S3DVertex* quad = vertices + k * 4;
        const core::vector3df& p = particle.position;
        quad[0].Pos = p + h + v;
        quad[1].Pos = p + h - v;
        quad[2].Pos = p - h - v;
        quad[3].Pos = p - h + v;
        for (u32 c = 0; c < 4; ++c) {
            quad[c].Color = particle.color;
            quad[c].Normal = quadNormal;
            quad[c].TCoords = cornerUV(c, m_uvRect);
        }
    }

    // Global and node-sourced particles are in world space; the others are relative to the
    // node's position, without its rotation or scale.
    core::matrix4 world;
    if (!m_globalParticles && !m_nodeSourced)
        world.setTranslation(getAbsolutePosition());
    driver->setTransform(video::ETS_WORLD, world);
    driver->setMaterial(m_buffer->Material);
    scene::ISceneNode* previousDrawn = getDrawnNode();
    setDrawnNode(this);
    driver->drawVertexPrimitiveList(m_buffer->Vertices.const_pointer(), count * 4, m_buffer->Indices.const_pointer(),
                                    count * 2, video::EVT_STANDARD, scene::EPT_TRIANGLES, m_buffer->getIndexType());
    setDrawnNode(previousDrawn);

    if (DebugDataVisible & scene::EDS_BBOX) {
        driver->setTransform(video::ETS_WORLD, AbsoluteTransformation);
        video::SMaterial debugMaterial;
        debugMaterial.Lighting = false;
        driver->setMaterial(debugMaterial);
        driver->draw3DBox(m_buffer->getBoundingBox(), video::SColor(0, 255, 255, 255));
    }

    if (ParticleObject* post = getPostRenderSystem()) {
        if (ParticleSystemNode* node = post->getParticleSystemNode())
            node->render();
    }
}
