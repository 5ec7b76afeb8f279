/*
 * Holds the one table that links a type id, its name and the function that makes it, together with
 * the fixed rules for which type counts as which. Subsystems fill in missing create functions
 * through registerSceneObjectClass, and the node factory reads the rows back through
 * creatableSceneObjectType. The cast helpers test a node's type id first and then confirm the C++
 * class with dynamic_cast, since an id alone does not prove it.
 */
#include "scene/SceneObjectTypes.h"

#include "scene/ClassObject.h"
#include "scene/DataObject.h"
#include "scene/SceneObject.h"
#include "scene/SplineObject.h"
#include "scene/SubLevelObject.h"
#include "scene/VariableObject.h"

#include <ISceneNode.h>

using namespace irr;

namespace {

// Row 0's maker, which the factory also uses for placeholders, whatever type was asked for.
scene::ISceneNode* createSceneObject(scene::ISceneNode* parent, scene::ISceneManager* manager)
{
    return new SceneObject(parent, manager, -1, SOT_SCENE_OBJECT);
}

// The row count must equal kCreatableSceneObjectTypeCount: too many rows do not compile, and too
// few leave zeroed rows whose null names would reach strcmp in the factory. The plain object must
// stay in row 0, which serves as the fallback. Rows cannot be found by subtracting 2000 from the
// id: 2018 is row 18, but 2019 has no row, so 2020 is row 19.
SceneObjectTypeInfo typeTable[kCreatableSceneObjectTypeCount] = {
    {SOT_SCENE_OBJECT, "SceneObject", &createSceneObject},
    {SOT_SKYBOX, "SkyboxObject", nullptr},
    {SOT_LIGHT, "light", nullptr},
    {SOT_SUB_LEVEL, "SubLevelObject", &createSubLevelObject},
    {SOT_INSTANCED, "InstancedObject", nullptr},
    {SOT_JOINT, "JointObject", nullptr},
    {SOT_MARKER, "MarkerObject", nullptr},
    {SOT_SPLINE, "SplineObject", &createSplineObject},
    {SOT_DATA_BINDING, "DataBindingObject", nullptr},
    {SOT_VARIABLE, "VariableObject", &createVariableObject},
    {SOT_LEVEL_INFO, "LevelInfo", nullptr},
    {SOT_CHECKPOINT, "CheckpointObject", nullptr},
    {SOT_FORCE_VOLUME, "ForceVolume", nullptr},
    {SOT_PHYSICS, "PhysicsObject", nullptr},
    {SOT_ADVANCED_PHYSICS, "AdvancedPhysicsObject", nullptr},
    {SOT_TRIGGER, "TriggerObject", nullptr},
    {SOT_TRIGGER_EVENT, "TriggerEventObject", nullptr},
    {SOT_CONDITIONAL_TRIGGER, "ConditionalTrigger", nullptr},
    {SOT_BILLBOARD, "BillboardObject", nullptr},
    {SOT_PARTICLE, "ParticleObject", nullptr},
    {SOT_SOUND, "SoundObject", nullptr},
    {SOT_CUTSCENE, "CutsceneObject", nullptr},
    {SOT_CAMERA_TRIGGER_VOLUME, "CameraTriggerVolume", nullptr},
    {SOT_CAMERA, "CameraObject", nullptr},
    {SOT_CAMERA_PATH, "CameraPathObject", nullptr},
    {SOT_CAMERA_SPLINE, "CameraSplineObject", nullptr},
    {SOT_PLAYER, "PlayerObject", nullptr},
    {SOT_BLORVIN, "BlorvinObject", nullptr},
    {SOT_MUNCHKITS, "MunchkitsObject", nullptr},
    {SOT_CHARACTER, "CharacterObject", nullptr},
    {SOT_CHARACTER_BEHAVIOR, "CharacterBehaviorObject", nullptr},
    {SOT_WAYPOINT, "WaypointObject", nullptr},
    {SOT_NAV_MESH, "NavMeshObject", nullptr},
    {SOT_TEXT, "TextObject", nullptr},
    {SOT_VOLUME_LIGHT, "VolumeLightObject", nullptr},
    {SOT_NODE_PICK, "NodePickObject", nullptr},
    {SOT_CLASS, "ClassObject", &createClassObject},
    {SOT_DATA, "DataObject", &createDataObject},
    {SOT_GRASS, "GrassObject", nullptr},
};

} // namespace

// The first 39 names must follow the order of typeTable. The two after them have no row there and
// so cannot be created by the factory. Readers find the end by the null.
const c8* const sceneObjectTypeNames[] = {
    "SceneObject",
    "SkyboxObject",
    "light",
    "SubLevelObject",
    "InstancedObject",
    "JointObject",
    "MarkerObject",
    "SplineObject",
    "DataBindingObject",
    "VariableObject",
    "LevelInfo",
    "CheckpointObject",
    "ForceVolume",
    "PhysicsObject",
    "AdvancedPhysicsObject",
    "TriggerObject",
    "TriggerEventObject",
    "ConditionalTrigger",
    "BillboardObject",
    "ParticleObject",
    "SoundObject",
    "CutsceneObject",
    "CameraTriggerVolume",
    "CameraObject",
    "CameraPathObject",
    "CameraSplineObject",
    "PlayerObject",
    "BlorvinObject",
    "MunchkitsObject",
    "CharacterObject",
    "CharacterBehaviorObject",
    "WaypointObject",
    "NavMeshObject",
    "TextObject",
    "VolumeLightObject",
    "NodePickObject",
    "ClassObject",
    "DataObject",
    "GrassObject",
    "DynamicNode",
    "ManualCameraObject",
    nullptr,
};

// An index past the end, such as 39, gives row 0, so the reference is valid for any index. Callers
// that must tell the end apart check the count themselves.
const SceneObjectTypeInfo& creatableSceneObjectType(u32 index)
{
    return typeTable[index < kCreatableSceneObjectTypeCount ? index : 0];
}

// The change is seen by the next creation of that type. Registering again replaces the earlier
// function, and an id without a row is ignored without a message.
void registerSceneObjectClass(s32 typeId, SceneObjectCreateFn create)
{
    for (SceneObjectTypeInfo& info : typeTable)
        if (info.id == typeId)
            info.create = create;
}

// The order of arguments matters: a is the type in hand and b the base asked about, so (2037,
// 2003) is true and (2003, 2037) is false. Apart from SOT_DYNAMIC_NODE, the cases compare ids
// directly and follow no chain, so a new class must be added under each base it is to count as.
bool isTypeDerived(s32 a, s32 b)
{
    if (a == b)
        return true;
    switch (b) {
    case SOT_SCENE_OBJECT: return a >= 2000 && a <= 2045;
    case SOT_SUB_LEVEL: return a == SOT_CLASS;
    case SOT_JOINT: return a == SOT_NODE_PICK;
    case SOT_SPLINE: return a == SOT_WAYPOINT;
    case SOT_PHYSICS:
        return a == SOT_ADVANCED_PHYSICS || a == SOT_PLAYER || a == SOT_BLORVIN || a == SOT_MUNCHKITS
               || a == SOT_CHARACTER;
    case SOT_TRIGGER:
        return a == SOT_CHECKPOINT || a == SOT_FORCE_VOLUME || a == SOT_CONDITIONAL_TRIGGER
               || a == SOT_CAMERA_TRIGGER_VOLUME;
    case SOT_CHARACTER: return a == SOT_PLAYER || a == SOT_BLORVIN || a == SOT_MUNCHKITS;
    // Goes through the physics case, so a player (2027) counts as a dynamic node because it counts
    // as a physics object. Types added to that case are picked up here too.
    case SOT_DYNAMIC_NODE: return a == SOT_PHYSICS || isTypeDerived(a, SOT_PHYSICS);
    case SOT_BEHAVIOR_GROUP: return a == SOT_TRIGGER || a == SOT_CHARACTER_BEHAVIOR || a == SOT_WAYPOINT;
    default: return false;
    }
}

bool hasSceneObjectTypeId(const scene::ISceneNode* node)
{
    if (!node)
        return false;
    const s32 type = node->getType();
    return type == SOT_SCENE_OBJECT || (type >= 2000 && type <= 2045);
}

SceneObject* isSceneObjectType(scene::ISceneNode* node)
{
    if (!hasSceneObjectTypeId(node))
        return nullptr;
    // The range alone is not enough: a volume light answers 2035 without being a SceneObject.
    return dynamic_cast<SceneObject*>(node);
}

// The id test decides whether the type fits, and dynamic_cast whether the pointer may be used.
// Asking for SOT_TRIGGER accepts a force volume (2012). An engine node whose type equals the one
// asked for passes the id test but still gives null if it is no SceneObject.
SceneObject* sceneObjectCast(scene::ISceneNode* node, s32 type)
{
    if (!node)
        return nullptr;
    const s32 nodeType = node->getType();
    if (nodeType != type && !isTypeDerived(nodeType, type))
        return nullptr;
    return dynamic_cast<SceneObject*>(node);
}
