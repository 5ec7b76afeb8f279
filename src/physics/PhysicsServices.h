#pragma once

// What the physics manager asks of the objects and the game above it. The physics library
// sits below the scene objects that own bodies (physics objects, triggers, characters) and
// below the Game; app and the object libraries fill these hooks. An empty hook answers with
// the neutral value named next to it.

#include <line3d.h>
#include <vector3d.h>

#include <functional>

class SceneObject;

namespace px {
class PxRigidActor;
class PxShape;
} // namespace px

// What one object of a colliding pair is told about the contact. One record is filled per
// contact and handed to both objects.
struct CollisionInfo
{
    irr::core::vector3df position;
    irr::core::vector3df normal;
    irr::core::vector3df force;
    float reserved = 0.0f;
    float strength = 0.0f;
    float separation = 0.0f;
    bool touching = false;
};

// Raycast settings of a physics object, as bits.
enum PhysicsRaycastSetting : unsigned
{
    RaycastIgnored = 1,  // IgnoreRaycastCollision: queries pass through it
    RaycastOnly = 2,     // RaycastOnlyCollision: only queries see it
    RaycastPickable = 4, // a pickable object blocks every unfiltered query
};

// How a character's controller treats what it hits (the characters' two hit-mode flags).
enum PhysicsCharacterHitMode : unsigned
{
    CharacterHitModeA = 1,
    CharacterHitModeB = 2,
};

struct PhysicsServices
{
    // ---- the game (empty: not quitting, gameplay runs, no developer tools) ----
    std::function<bool()> isQuitting;
    std::function<bool()> canGameplayUpdate;
    std::function<bool()> developerTools;
    // The engine material type of a named shader; -1 when it is missing or failed.
    std::function<int(int shaderIndex)> shaderMaterial;
    // Seconds the characters move this tick (empty: the physics step).
    std::function<float()> characterFrameDelta;

    // ---- the objects (empty: nothing is told, every pair is accepted) ----
    std::function<void(SceneObject* object, SceneObject* other, const CollisionInfo& info)> dispatchContact;
    std::function<void(SceneObject* trigger, SceneObject* other, const irr::core::vector3df& position,
                       px::PxRigidActor* triggerActor, px::PxShape* triggerShape)>
        triggerAddContact;
    std::function<void(SceneObject* trigger, SceneObject* other, px::PxRigidActor* triggerActor,
                       px::PxShape* triggerShape)>
        triggerRemoveContact;
    // A physics object is being destroyed: every trigger drops its contact entries for it.
    std::function<void(SceneObject* object)> triggersForget;
    std::function<bool(SceneObject* object, SceneObject* other)> shouldCollideWith;
    // PhysicsRaycastSetting bits of a physics object (empty: 0).
    std::function<unsigned(SceneObject* object)> raycastSettings;
    // Whether a character's controller may meet another's now: the character is enabled and
    // its controller takes part in collisions (empty: it may).
    std::function<bool(SceneObject* character)> characterReady;
    // The hit-mode bits of a character (empty: 0).
    std::function<unsigned(SceneObject* character)> characterHitMode;
    // Whether a dynamic object will not be pushed by characters now (moved by hand this
    // frame, attached, sliding off; empty: it can be pushed).
    std::function<bool(SceneObject* object)> refusesPush;
    // A character's controller hit an object's shape (main thread, during its move): the
    // character keeps its ground and wall records. pushed says the object was pushed.
    std::function<void(SceneObject* character, SceneObject* object, bool ground, bool pushed,
                       const irr::core::vector3df& normal, const irr::core::vector3df& point, px::PxShape* shape,
                       unsigned triangle)>
        controllerShapeHit;
    // The value of a condition expression on the object met by a query. materialKey is the
    // key of the material of the triangle that was hit (0 for shapes without one), or -1 when
    // the expression does not ask for a material (empty: false).
    std::function<bool(SceneObject* object, const char* expression, int materialKey)> evaluateHitExpression;
    // Whether the segment meets a triangle of the object's mesh (empty: it does).
    std::function<bool(SceneObject* object, const irr::core::line3df& segment)> segmentHitsMesh;

    bool quitting() const { return isQuitting && isQuitting(); }
    bool gameplayRuns() const { return !canGameplayUpdate || canGameplayUpdate(); }
    bool accepts(SceneObject* object, SceneObject* other) const
    {
        return !shouldCollideWith || shouldCollideWith(object, other);
    }
};

// The one set of hooks of the program; app fills it at start-up and empties it at shutdown.
PhysicsServices& physicsServices();
