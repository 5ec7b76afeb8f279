// The physics' services that look at the shaders, at the physics objects' own settings and at
// player 0.
#include "animators/AnimatorUtils.h"
#include "app/Game.h"
#include "app/wiring/Wiring.h"
#include "characters/CharacterObject.h"
#include "core/RunState.h"
#include "gameplay/PlayerObject.h"
#include "physics/PhysicsSoundHooks.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsObjectLook.h"
#include "physics/PhysicsServices.h"
#include "render/ShaderManager.h"
#include "triggers/Expression.h"

#include <ISceneCollisionManager.h>
#include <ISceneManager.h>
#include <ITriangleSelector.h>

#include <algorithm>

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
                                    const irr::core::vector3df& normal, const irr::core::vector3df& point,
                                    px::PxShape*, unsigned) {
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
