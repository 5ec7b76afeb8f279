#include "render/SpecialShaderCallbacks.h"

#include "render/EffectHandler.h"
#include "render/RenderEnvironment.h"
#include "render/ShaderCatalogue.h"
#include "render/ShaderManager.h"
#include "render/ShaderOwner.h"

#include <ICameraSceneNode.h>
#include <IMaterialRendererServices.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>

#include <algorithm>
#include <cstring>

using namespace irr;

namespace {

constexpr float kNoPoint = -10000.0f;

void fillFlattenPoints(float* out, const float points[4][4], int count)
{
    for (int i = 0; i < 4; ++i) {
        if (i < count)
            std::memcpy(out + i * 4, points[i], 4 * sizeof(float));
        else
            setVector(out + i * 4, kNoPoint, kNoPoint, kNoPoint, 0.0f);
    }
}

} // namespace

DepthShaderCallback::DepthShaderCallback(const ShaderManager* shaders, const EffectHandler* effects)
    : m_shaders(shaders), m_effects(effects)
{
    const core::matrix4 identity;
    copyMatrix(identity, m_block + 4);
    copyMatrix(identity, m_block + 20);
}

void DepthShaderCallback::OnSetConstants(video::IMaterialRendererServices* services, s32 userData)
{
    const u32 flags = static_cast<u32>(userData);
    video::IVideoDriver* driver = services->getVideoDriver();
    const ShaderFrame& frame = shaderFrame();
    const RenderEnvironment& env = renderEnvironment();
    float* maxD = m_block;
    maxD[0] = m_effects ? m_effects->getPassValue() : 0.0f;
    std::memcpy(m_block + 36, frame.alphaOverride, 2 * sizeof(float));
    const bool windOrGrass = flags & (ShaderFlag::Wind | ShaderFlag::Grass);
    const core::matrix4 world = driver->getTransform(video::ETS_WORLD);
    scene::ISceneNode* node = getDrawnNode();
    if (windOrGrass) {
        copyMatrix((flags & ShaderFlag::Instancing) ? core::matrix4() : world, m_block + 20);
        if (env.levelLoaded)
            maxD[2] = env.windTime;
        copyMatrix(frame.depthViewProj, m_block + 4);
        if (flags & ShaderFlag::Wind) {
            if (ShaderOwner* owner = findObjectOwner(node)) {
                const core::aabbox3df box = owner->shaderBox();
                const float low = std::min(box.MinEdge.Y, 0.0f);
                const float range = box.MaxEdge.Y - low;
                m_block[38] = low;
                m_block[39] = range > 0.0f ? 1.0f / range : 0.0f;
                float points[4][4];
                fillFlattenPoints(m_block + 40, points, owner->flattenPoints(points));
            }
        } else {
            m_block[38] = m_block[39] = 0.0f;
            if (scene::ISceneManager* smgr = m_effects ? m_effects->getSceneManager() : nullptr)
                if (scene::ICameraSceneNode* camera = smgr->getActiveCamera()) {
                    maxD[1] = camera->getAbsolutePosition().X;
                    maxD[3] = camera->getAbsolutePosition().Z;
                }
            fillFlattenPoints(m_block + 40, frame.grassFlatten, std::min(frame.grassFlattenCount, 4));
        }
    } else {
        copyMatrix(frame.depthViewProj * world, m_block + 4);
    }
    const bool preferIndexed = m_shaders ? m_shaders->getMaterialUniformToggle() != 0 : true;
    if ((flags & ShaderFlag::Skinning) && m_effects && m_effects->isGpuSkinningEnabled()) {
        u32 count = 0;
        ShaderOwner* owner = findObjectOwner(node);
        const float* joints = owner ? owner->skinningMatrices(count) : nullptr;
        count = std::min<u32>(count, ShaderConstants::MaxJointMatrices);
        if (joints && count > 0) {
            std::memcpy(m_block + BlockFloats, joints, count * 12 * sizeof(float));
            m_jointArray.send(services, m_block + BlockFloats, ShaderConstants::JointFloats, preferIndexed);
        }
    }
    if ((flags & ShaderFlag::Instancing) && m_effects && m_effects->isHardwareInstancingEnabled()
        && (!m_shaders || m_shaders->getShaderModel() >= 2)) {
        copyMatrix(frame.depthViewProj, m_block + 4);
        std::memset(m_block + BlockFloats, 0, ShaderConstants::JointFloats * sizeof(float));
        u32 count = 0;
        if (node && node->isVisible()) {
            writeMatrixRows(world, m_block + BlockFloats);
            count = 1;
        }
        if (ShaderOwner* owner = findObjectOwner(node))
            count += owner->writeInstanceMatrices(m_block + BlockFloats + count * 12,
                                                  ShaderConstants::MaxJointMatrices - count);
        if (count > 0)
            m_jointArray.send(services, m_block + BlockFloats, static_cast<int>(count * 12), preferIndexed);
    }
    services->setVertexShaderConstant("MaxD", maxD, 4);
    services->setVertexShaderConstant("mWorldViewProj", m_block + 4, 16);
    if (windOrGrass) {
        services->setVertexShaderConstant("mWorld", m_block + 20, 16);
        services->setVertexShaderConstant("mAlphaOverride", m_block + 36, 2);
        services->setVertexShaderConstant("mWindInfo", m_block + 40, 16);
    } else if (flags & ShaderFlag::Transparency) {
        if (alphaTestSwitch != ((flags & ShaderFlag::Transparency) != 0))
            services->setPixelShaderConstant("mAlphaOverride", m_block + 36, 2);
    }
    if (driver->getDriverType() == video::EDT_OPENGL) {
        const s32 unit = 0;
        services->setPixelShaderConstant("ColorMapSampler", &unit, 1);
    }
}
