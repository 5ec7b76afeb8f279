// The physics' services that look at the shaders, at the physics objects' own settings and at
// player 0; the physics objects' look and their sounds.
#include "animators/AnimatorUtils.h"
#include "app/Game.h"
#include "app/wiring/Wiring.h"
#include "characters/CharacterObject.h"
#include "content/texture/TextureAlpha.h"
#include "core/RunState.h"
#include "gameplay/PlayerObject.h"
#include "gui/ScreenManager.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsObjectLook.h"
#include "physics/PhysicsServices.h"
#include "physics/PhysicsSoundHooks.h"
#include "render/EffectHandler.h"
#include "render/RenderEnvironment.h"
#include "render/ShaderManager.h"
#include "sound/SoundManager.h"
#include "triggers/Expression.h"

#include <ISceneCollisionManager.h>
#include <ISceneManager.h>
#include <ITriangleSelector.h>
#include <IrrlichtDevice.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace {

// What the physics manager asks of the characters during their controller moves.
void connectCharacterPhysics()
{
    PhysicsServices& physics = physicsServices();
    // The characters' controller hits: the hit mode comes from the move under way.
    physics.characterHitMode = [](SceneObject* object) {
        auto* character = dynamic_cast<CharacterObject*>(object);
        return character ? character->getHitMode() : 0u;
    };
    physics.controllerShapeHit = [](SceneObject* object, SceneObject* other, bool ground, bool pushed,
                                    const irr::core::vector3df& normal, const irr::core::vector3df& point, px::PxShape*,
                                    unsigned) {
        if (auto* character = dynamic_cast<CharacterObject*>(object))
            character->onControllerShapeHit(other, ground, pushed, normal, point);
    };
    physics.characterReady = [](SceneObject* object) {
        auto* character = dynamic_cast<CharacterObject*>(object);
        return !character || character->isReadyForControllerHits();
    };
    // Every character moves by the same clamped frame delta.
    physics.characterFrameDelta = [] {
        const auto& characters = CharacterObject::allCharacters();
        if (!characters.empty())
            return characters.front()->getCharacterFrameDelta();
        return std::min(runState().getDeltaTime(), CharacterObject::MaxFrameDelta);
    };
    // A dynamic object moved by hand this step, held, or sliding off is not pushed.
    physics.refusesPush = [](SceneObject* object) {
        auto* physicsObject = dynamic_cast<PhysicsObject*>(object);
        if (!physicsObject)
            return false;
        static TagRef slideOff("SlideOff");
        return physicsObject->isPoseChanged() || physicsObject->hasAttachment()
               || physicsObject->hasTag(slideOff.get("SlideOff"));
    };
    // Player 0, and whether an enabled animator carries it (its height rule then waits).
    physicsGameplayHooks().firstPlayer = []() -> SceneObject* { return runState().getPlayer(0); };
    physicsGameplayHooks().playerMovedByAnimator = [](SceneObject* player) {
        return player && hasTransformAnimator(player, true);
    };
    physicsGameplayHooks().groundMaterial = [](SceneObject* object) {
        auto* character = dynamic_cast<CharacterObject*>(object);
        return character ? character->getGroundMaterial() : -1;
    };
}

} // namespace

void connectPhysicsWiring(Game& game)
{
    // The object shader's fur path needs the shaders on; the fixed-function fall-back has none.
    objectLookServices().supportsFur = [&game] {
        ShaderManager* shaders = game.getShaderManager();
        return shaders && shaders->getShaderModel() >= 2 && shaders->getShaderLevel() != 1;
    };
    PhysicsServices& physics = physicsServices();
    // The debug lines draw with a named shader; -1 while it is not made.
    physics.shaderMaterial = [&game](int shaderIndex) {
        ShaderManager* shaders = game.getShaderManager();
        return shaders ? shaders->getShaderMaterial(shaderIndex) : -1;
    };
    // What queries may pass through: the object's own raycast switches and its pickability.
    physics.raycastSettings = [](SceneObject* object) {
        auto* physicsObject = dynamic_cast<PhysicsObject*>(object);
        if (!physicsObject)
            return 0u;
        unsigned settings = 0u;
        if (physicsObject->getIgnoreRaycastCollision())
            settings |= RaycastIgnored;
        if (physicsObject->getRaycastOnlyCollision())
            settings |= RaycastOnly;
        if (physicsObject->isPickable())
            settings |= RaycastPickable;
        return settings;
    };
    // A post-filtered query keeps a shape's hit only where the drawn mesh is met too; objects
    // without a mesh (or a selector) keep every hit.
    physics.segmentHitsMesh = [](SceneObject* object, const irr::core::line3df& segment) {
        auto* physicsObject = dynamic_cast<PhysicsObject*>(object);
        if (!physicsObject || !physicsObject->getMeshNode())
            return true;
        physicsObject->updateTriangleSelector();
        irr::scene::ITriangleSelector* selector = physicsObject->getTriangleSelector();
        irr::scene::ISceneManager* smgr = physicsObject->getSceneManager();
        if (!selector || !smgr || !smgr->getSceneCollisionManager())
            return true;
        irr::core::vector3df point;
        irr::core::triangle3df triangle;
        irr::scene::ISceneNode* node = nullptr;
        return smgr->getSceneCollisionManager()->getCollisionPoint(segment, selector, point, triangle, node);
    };
    // A hit expression that names a material sees the surface that was hit: static terrain
    // lends the object the tag of the hit triangle's sound material (other objects their
    // first one) for this one test.
    physics.evaluateHitExpression = [](SceneObject* object, const char* text, int materialKey) {
        if (!object || !text || !*text)
            return false;
        Expression expression;
        expression.setText(text);
        auto* physicsObject = dynamic_cast<PhysicsObject*>(object);
        if (!physicsObject || materialKey < 0)
            return expression.acceptObject(object);
        const MaterialOverride look = physicsObject->getMaterialOverride();
        const bool terrain =
            (look == MO_TERRAIN || look == MO_TERRAIN_HEIGHT) && physicsObject->getPhysicsState() == PS_STATIC;
        const irr::s32 tag =
            PhysicsObject::soundMaterialTag(physicsObject->getSoundMaterial(terrain ? materialKey : 0));
        return PhysicsObject::acceptsWithLentTag(object, tag,
                                                 [&](SceneObject* o) { return expression.acceptObject(o); });
    };
    connectCharacterPhysics();
}

void Game::connectPhysicsSoundHooks()
{
    physicsSoundHooks().surfaceMaterial = [this](const char* texturePath) {
        return m_soundManager ? m_soundManager->getSurfaceMaterial(texturePath) : -1;
    };
    // Collision and turning-dynamic one-shots of the physics objects.
    physicsSoundHooks().playOneShot = [this](const PhysicsSoundRequest& request) {
        SoundManager* manager = m_soundManager.get();
        if (!manager)
            return false;
        auto instance = manager->createEventInstance(request.event);
        if (!instance)
            return false;
        float unused = 0.0f;
        if (request.material >= 0 && manager->getEventParameter(instance, "Material", &unused))
            manager->setEventParameter(instance, "Material", static_cast<float>(request.material), false);
        if (request.velocity >= 0.0f)
            manager->setEventParameter(instance, "Velocity", request.velocity, false);
        manager->set3DAttributes(instance, &request.position);
        const bool started = manager->startEvent(instance);
        manager->updateEventOcclusion(instance, request.position);
        manager->releaseEvent(instance);
        return started;
    };
    // Kept sounds of the physics objects (status sounds), held by id until stopped.
    auto keptSounds = std::make_shared<std::map<std::uint64_t, snd::EventInstance>>();
    auto keptInstance = [keptSounds](std::uint64_t id) {
        auto found = keptSounds->find(id);
        return found == keptSounds->end() ? snd::EventInstance() : found->second;
    };
    physicsSoundHooks().playKept = [this, keptSounds](const char* event, const irr::core::vector3df& position) {
        static std::uint64_t lastId = 0;
        // Instances the sound manager has freed (ended, or a level unloaded) are forgotten here.
        std::erase_if(*keptSounds, [](const auto& entry) { return !entry.second.isValid(); });
        snd::EventInstance instance =
            m_soundManager ? m_soundManager->playEvent(event, &position) : snd::EventInstance();
        if (!instance.isValid())
            return std::uint64_t(0);
        (*keptSounds)[++lastId] = instance;
        return lastId;
    };
    physicsSoundHooks().stopKept = [this, keptSounds, keptInstance](std::uint64_t id) {
        if (snd::EventInstance instance = keptInstance(id); m_soundManager && instance.isValid())
            m_soundManager->stopEvent(instance, false);
        keptSounds->erase(id);
    };
    physicsSoundHooks().pauseKept = [this, keptInstance](std::uint64_t id, bool paused) {
        if (snd::EventInstance instance = keptInstance(id); m_soundManager && instance.isValid())
            m_soundManager->setEventPaused(instance, paused);
    };
    physicsSoundHooks().placeKept = [this, keptInstance](std::uint64_t id, const irr::core::vector3df& position) {
        if (snd::EventInstance instance = keptInstance(id); m_soundManager && instance.isValid())
            m_soundManager->set3DAttributes(instance, &position);
    };
    physicsSoundHooks().keptEventPath = [this, keptSounds, keptInstance](std::uint64_t id) {
        snd::EventInstance instance = keptInstance(id);
        if (!m_soundManager || !instance.isValid()) {
            keptSounds->erase(id);
            return std::string();
        }
        return m_soundManager->getEventPath(instance);
    };
}

void Game::connectPhysicsServices()
{
    // What the physics asks of the game; the object hooks join with the objects.
    PhysicsServices& physics = physicsServices();
    physics.isQuitting = [this] { return m_quitRequested; };
    physics.canGameplayUpdate = [this] { return canGameplayUpdate(); };
    physics.developerTools = [] { return runState().developerOverlay; };
    // What the physics objects' look asks of the render pipeline.
    ObjectLookServices& look = objectLookServices();
    look.materialTypeForFlags = [this](irr::u32 flags) {
        return m_shaderManager ? static_cast<int>(m_shaderManager->getMaterialType(flags, 0, true)) : -1;
    };
    look.gpuSkinning = [this] { return m_effectHandler && m_effectHandler->isGpuSkinningEnabled(); };
    look.planarReflections = [this] { return m_effectHandler && m_effectHandler->hasPlanarReflection(); };
    look.textureHasAlpha = [this](irr::video::ITexture* texture) {
        return textureFileHasAlpha(m_device ? m_device->getFileSystem() : nullptr, texture);
    };
    look.variantMaterialType = [this](irr::u32 flags, int variant) {
        return m_shaderManager ? static_cast<int>(m_shaderManager->getMaterialType(flags, variant, false)) : -1;
    };
    look.namedMaterialType = [this](int index) {
        return m_shaderManager ? m_shaderManager->getShaderMaterial(index) : -1;
    };
    // The level's fog texture reaches the render environment from its LevelInfo.
    look.fogTexture = [] { return renderEnvironment().fogTexture; };
    // Outlines show with the interface, and under the scope, which aims by them.
    look.interfaceVisible = [this] {
        return m_screenManager && (m_screenManager->isUIVisible() || m_screenManager->isScopeScreenVisible());
    };
}
