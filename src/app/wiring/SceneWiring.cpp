// The scene objects' services: class instances shown, the physics objects below a sub-level,
// what closest-object variables ask of the player and the creatures, the expressions variables
// and tags evaluate, and the sounds a hidden class instance stops.
#include "app/Game.h"
#include "app/wiring/Wiring.h"
#include "gameplay/CreatureMarker.h"
#include "gameplay/GameplayTypes.h"
#include "gameplay/PlayerObject.h"
#include "levels/LevelManager.h"
#include "levels/LevelObjectRegistry.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsUserData.h"
#include "scene/ClassObject.h"
#include "scene/ObjectRegistry.h"
#include "scene/SceneObjectTypes.h"
#include "scene/SceneServices.h"
#include "sound/SoundObject.h"
#include "triggers/Condition.h"
#include "triggers/Expression.h"

#include <ISceneManager.h>

#include <cstring>

namespace {

bool isBigStatic(PhysicsObject& object)
{
    const irr::core::vector3df extent = object.getTransformedBoundingBox().getExtent();
    return extent.X > 20.0f || extent.Y > 20.0f || extent.Z > 20.0f;
}

} // namespace

void connectSceneWiring(Game& game)
{
    // Variables whose value is an expression list the objects it names.
    sceneServices().evaluateExpression = [](const irr::c8* text, SceneObject* context, bool includeHidden,
                                            std::vector<SceneObject*>& out) {
        collectExpressionMatches(context, text, out, includeHidden);
    };
    sceneServices().matchesTagExpression = [](const irr::c8* text, SceneObject* object) {
        return matchesTagExpression(text, object);
    };
    // A hidden class instance stops the loops and scatter shots of its sound objects and the
    // kept sounds of its physics objects.
    sceneServices().stopObjectSounds = [](SceneObject* object) {
        if (auto* sound = dynamic_cast<SoundObject*>(object))
            sound->stopWithClass();
        else if (auto* physics = dynamic_cast<PhysicsObject*>(object))
            physics->stopSounds();
    };
    SceneServices& scene = sceneServices();
    // While its sub-level is hidden an object stays in play when it is large scenery, when it
    // is carried, advanced or a character, or when it has rolled out of the sub-level's box.
    scene.isSubLevelOutlier = [](SceneObject* object, const irr::core::aabbox3df& subLevelBox) {
        auto* physics = dynamic_cast<PhysicsObject*>(object);
        if (!physics)
            return false;
        if (physics->getPhysicsState() == PS_STATIC)
            return isBigStatic(*physics);
        if (physics->hasAttachment() || sceneObjectCast(physics, SOT_ADVANCED_PHYSICS)
            || sceneObjectCast(physics, SOT_CHARACTER))
            return true;
        if (!physics->getRigidDynamic())
            return false;
        if (irr::scene::ISceneNode* mesh = physics->getMeshNode())
            return !subLevelBox.isPointInside(mesh->getTransformedBoundingBox().getCenter());
        return !subLevelBox.isPointInside(physics->getPhysicsPosition());
    };
    // A class instance's contents count as visible while the player, tools and custom logic
    // leave it shown; anything that is no class instance is shown.
    scene.isClassShown = [](SceneObject* object) {
        auto* classObject = dynamic_cast<ClassObject*>(object);
        return !classObject || classObject->isClassShown();
    };
    // Contacts are handled only between objects that both keep the flag.
    scene.setPhysicsContacts = [](SceneObject* object, bool contacts) {
        auto* physics = dynamic_cast<PhysicsObject*>(object);
        if (PhysicsUserData* record = physics ? physics->getPhysicsUserData() : nullptr)
            record->contactsReported = contacts;
    };
    // Class instances carry the gameplay system their class chose.
    scene.createClassSystem = createClassSystem;
    // Closest-object variables that keep away from the player score by where player 0 stands.
    scene.getPlayerPosition = [](irr::core::vector3df& position) {
        PlayerObject* player = getPlayerObject();
        if (!player)
            return false;
        position = player->getAbsolutePosition();
        return true;
    };
    // Fleeing creatures spread over the shelters: each keeps off those chosen by the fleeing
    // creatures listed before it in the level.
    scene.collectClaimedShelters = [&game](SceneObject* creature, std::vector<SceneObject*>& shelters) {
        LevelManager* levels = game.getLevelManager();
        if (const LevelObjectRegistry* registry = levels ? levels->getObjectRegistry() : nullptr)
            collectEarlierFleeingShelters(registry->getKindList(LevelObjectRegistry::Creatures), creature, shelters);
    };
    // Sub-level load conditions answer as trigger expressions do: "!12" holds while object 12
    // is hidden or missing, "$Quest.Com" once the quest is completed.
    scene.isExpressionTrue = [&game](const irr::c8* text, SceneObject* context) {
        // A level's ids are registered once its whole file is read: a condition that names ids
        // while the level loads registers the objects read so far, so that "12" finds an
        // object placed above the sub-level.
        LevelManager* levels = game.getLevelManager();
        if (levels && levels->isLoading() && text && std::strpbrk(text, "0123456789") && context)
            if (ObjectRegistry* registry = getLevelRegistry())
                registry->rebuildIds(nullptr, context->getSceneManager()->getRootSceneNode());
        Expression expression;
        expression.setText(text);
        return expression.evaluate(context);
    };
    // Tag changes reach the trigger conditions that watch tags instead of polling them.
    scene.notifyTagAdded = &Condition::notifyTagAdded;
    scene.notifyTagRemoved = &Condition::notifyTagRemoved;
}

void disconnectSceneWiring()
{
    SceneServices& scene = sceneServices();
    scene.isExpressionTrue = nullptr;
    scene.notifyTagAdded = nullptr;
    scene.notifyTagRemoved = nullptr;
}
