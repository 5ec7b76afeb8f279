// The shader callbacks' look at the content pipeline: texture layers 4 to 15 and the exact
// texture transform that cached meshes keep beside the engine's material; and the light
// manager's look at the level's lights and physics objects; the effect handler's look at the
// cameras and the level.
#include "app/Game.h"
#include "app/wiring/Wiring.h"
#include "camera/CameraManager.h"
#include "content/scene/LevelNodeStep.h"
#include "content/texture/TextureLayerRecords.h"
#include "core/RunState.h"
#include "levels/LevelManager.h"
#include "physics/PhysicsLightQueries.h"
#include "physics/PhysicsObject.h"
#include "render/EffectHandler.h"
#include "render/GlTextureUnit.h"
#include "render/LightManager.h"
#include "render/MaterialSide.h"
#include "visuals/ParticleSystemNode.h"

#include <IAnimatedMeshSceneNode.h>
#include <IMeshSceneNode.h>

#include <algorithm>

namespace {

// The mesh a node draws its buffers from, buffer i with material i (null for other nodes).
irr::scene::IMesh* drawnMesh(irr::scene::ISceneNode* node)
{
    if (!node)
        return nullptr;
    if (node->getType() == irr::scene::ESNT_ANIMATED_MESH)
        return static_cast<irr::scene::IAnimatedMeshSceneNode*>(node)->getMesh();
    if (node->getType() == irr::scene::ESNT_MESH)
        return static_cast<irr::scene::IMeshSceneNode*>(node)->getMesh();
    return nullptr;
}

} // namespace

MaterialSideRecord* findSideRecord(irr::scene::ISceneNode* node, irr::u32 material, const unsigned** layerNames)
{
    // A physics object's materials are those of its mesh node.
    if (auto* physics = dynamic_cast<PhysicsObject*>(node))
        node = physics->getMeshNode();
    irr::scene::IMesh* mesh = drawnMesh(node);
    if (!mesh || material >= std::min(mesh->getMeshBufferCount(), node->getMaterialCount()))
        return nullptr;
    return TextureLayerRecords::findByBuffer(mesh->getMeshBuffer(material), layerNames);
}

void connectRenderWiring(Game& game)
{
    // The names are learnt when a record is stored: drawing cannot ask the driver.
    TextureLayerRecords::setNameResolver([&game](irr::video::ITexture* const textures[4], unsigned names[4]) {
        GlTextureUnit::textureNames(game.getVideoDriver(), textures, names);
    });
    materialSideServices().find = [](irr::scene::ISceneNode* node, const irr::video::SMaterial& drawn,
                                     MaterialSide& out) {
        if (TextureLayerRecords::empty())
            return false;
        irr::scene::IMesh* mesh = drawnMesh(node);
        if (!mesh)
            return false;
        // The node draws buffer i with its material i; the material being drawn tells which.
        const irr::u32 count = std::min(mesh->getMeshBufferCount(), node->getMaterialCount());
        for (irr::u32 i = 0; i < count; ++i) {
            const unsigned* names = nullptr;
            const MaterialSideRecord* record = TextureLayerRecords::findByBuffer(mesh->getMeshBuffer(i), &names);
            if (!record || node->getMaterial(i) != drawn)
                continue;
            std::copy(names, names + MaterialSide::LayerCount, out.layerNames);
            out.scale[0] = record->textureScale.X;
            out.scale[1] = record->textureScale.Y;
            out.rotation = record->textureRotation;
            out.translation[0] = record->textureTranslation.X;
            out.translation[1] = record->textureTranslation.Y;
            return true;
        }
        return false;
    };
}

void connectLightQueries(LightManager& lights) { fillPhysicsLightQueries(lights.queries()); }

void disconnectRenderWiring()
{
    // The records hold textures of this driver, which goes after this.
    TextureLayerRecords::clear();
    TextureLayerRecords::setNameResolver(nullptr);
    materialSideServices() = MaterialSideServices();
}

void Game::connectEffectHandlerHooks()
{
    runState().offscreenSize = [this](irr::core::dimension2du& size) {
        if (!m_effectHandler || !m_effectHandler->isRenderingOffscreen())
            return false;
        size = m_effectHandler->getOffscreenSize();
        return true;
    };
    // Player 0's current camera may widen the single shadow cascade.
    m_effectHandler->shadowWidthMultiplier = [] {
        CameraManager* camera = CameraManager::forPlayer(0);
        return camera ? camera->getCurrentShadowMapMultiplier() : 1.0f;
    };
    // The level's water-ripple emitters draw into the ripple target each frame.
    m_effectHandler->collectRippleEmitters = [this](std::vector<irr::scene::ISceneNode*>& emitters) {
        if (m_levelManager)
            emitters = m_levelManager->getRippleEmitters();
    };
    m_effectHandler->rippleEmitterHasParticles = [](irr::scene::ISceneNode* emitter) {
        auto* particles = dynamic_cast<ParticleSystemNode*>(emitter);
        return !particles || !particles->getParticles().empty();
    };
    // Every node a scene load reads joins the shadow casters, which then keep track of it
    // without walking the scene each frame.
    LevelNodeStep::setNodeLoadedHandler([this](irr::scene::ISceneNode* node) {
        if (m_effectHandler)
            m_effectHandler->addSceneCaster(node);
    });
}
