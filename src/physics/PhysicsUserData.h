#pragma once

// The record behind the user data of every actor and shape a scene object owns: it leads
// back to the object and carries the collision state the filters and events read.

#include <cstdint>
#include <vector>

class SceneObject;

namespace px {
class PxActor;
class PxShape;
} // namespace px

// Type ids of the object families the physics side tells apart.
constexpr int PhysicsObjectTypeId = 2013;
constexpr int TriggerObjectTypeId = 2015;
constexpr int CharacterObjectTypeId = 2030;

struct PhysicsUserData
{
    // The typed views are the owner again when it belongs to that family, else null.
    explicit PhysicsUserData(SceneObject* owner);

    SceneObject* owner = nullptr;
    SceneObject* physicsObject = nullptr;
    SceneObject* triggerObject = nullptr;
    SceneObject* characterObject = nullptr;
    std::vector<PhysicsUserData*> physicsChildren;
    PhysicsUserData* physicsParent = nullptr;
    bool shapesEnabled = false;
    bool contactsReported = true;
    int physicsState = 0;   // 0 static, 1 kinematic, 2 dynamic
    int requestedState = 2; // the kinematic (1) or dynamic (2) state last asked for
};

// The record of a user-data pointer; null for none and for the controller library's marker.
PhysicsUserData* physicsRecord(void* userData);
PhysicsUserData* physicsRecordOf(const px::PxActor* actor);
PhysicsUserData* physicsRecordOf(const px::PxShape* shape);
