#pragma once

#include <ESceneNodeTypes.h>
#include <irrTypes.h>

namespace irr::scene {
class ISceneManager;
class ISceneNode;
} // namespace irr::scene
class SceneObject;

// Type ids of the game's scene objects: the engine's empty-node code for the plain object,
// plain numbers from 2001 for the derived classes.
enum SceneObjectTypeId : irr::s32
{
    SOT_SCENE_OBJECT = irr::scene::ESNT_EMPTY,
    SOT_SKYBOX = 2001,
    SOT_LIGHT = 2002,
    SOT_SUB_LEVEL = 2003,
    SOT_INSTANCED = 2004,
    SOT_JOINT = 2005,
    SOT_MARKER = 2006,
    SOT_SPLINE = 2007,
    SOT_DATA_BINDING = 2008,
    SOT_VARIABLE = 2009,
    SOT_LEVEL_INFO = 2010,
    SOT_CHECKPOINT = 2011,
    SOT_FORCE_VOLUME = 2012,
    SOT_PHYSICS = 2013,
    SOT_ADVANCED_PHYSICS = 2014,
    SOT_TRIGGER = 2015,
    SOT_TRIGGER_EVENT = 2016,
    SOT_CONDITIONAL_TRIGGER = 2017,
    SOT_BILLBOARD = 2018,
    SOT_PRECIPITATION = 2019,
    SOT_PARTICLE = 2020,
    SOT_SOUND = 2021,
    SOT_CUTSCENE = 2022,
    SOT_CAMERA_TRIGGER_VOLUME = 2023,
    SOT_CAMERA = 2024,
    SOT_CAMERA_PATH = 2025,
    SOT_CAMERA_SPLINE = 2026,
    SOT_PLAYER = 2027,
    SOT_BLORVIN = 2028,
    SOT_MUNCHKITS = 2029,
    SOT_CHARACTER = 2030,
    SOT_CHARACTER_BEHAVIOR = 2031,
    SOT_WAYPOINT = 2032,
    SOT_NAV_MESH = 2033,
    SOT_TEXT = 2034,
    SOT_VOLUME_LIGHT = 2035,
    SOT_NODE_PICK = 2036,
    SOT_CLASS = 2037,
    SOT_DATA = 2038,
    SOT_GRASS = 2039,
    SOT_DYNAMIC_NODE = 2040,
    SOT_DECAL = 2042,
    SOT_MANUAL_CAMERA = 2043,
    SOT_BEHAVIOR_GROUP = 2044,
};

// Whether an object of the first type counts as the second (a fixed table of the class tree).
bool isTypeDerived(irr::s32 type, irr::s32 baseType);

// The node when its type id is a scene-object type ("emty" or 2000-2045) and it really is a
// SceneObject; the volume light (2035) passes the range test but is no SceneObject.
SceneObject* isSceneObjectType(irr::scene::ISceneNode* node);
bool hasSceneObjectTypeId(const irr::scene::ISceneNode* node);
// The node as a SceneObject when its type is the given one or derives from it, else null.
SceneObject* sceneObjectCast(irr::scene::ISceneNode* node, irr::s32 type);

// Makes one object of a class for the factory: under parent, in manager, with id -1 and the
// class's type id. The node is returned with its creation reference.
using SceneObjectCreateFn = irr::scene::ISceneNode* (*)(irr::scene::ISceneNode* parent,
                                                        irr::scene::ISceneManager* manager);

// One row of the type table: every creatable scene-object class, in factory order.
struct SceneObjectTypeInfo
{
    irr::s32 id;
    const irr::c8* name;
    SceneObjectCreateFn create; // null until the class's subsystem registers it
};

constexpr irr::u32 kCreatableSceneObjectTypeCount = 39;
// The names of every type in table order (with "ManualCameraObject" last), then null.
extern const irr::c8* const sceneObjectTypeNames[];
const SceneObjectTypeInfo& creatableSceneObjectType(irr::u32 index);
// Each subsystem registers the classes it builds at start-up; SceneObject itself is built in.
void registerSceneObjectClass(irr::s32 typeId, SceneObjectCreateFn create);
