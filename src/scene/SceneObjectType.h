#pragma once

// The engine overrides that every level object type declares alike, for the type's class body.

#include "scene/PropertyTable.h"

#include <ESceneNodeTypes.h>

namespace irr {
namespace io {
class IAttributes;
struct SAttributeReadWriteOptions;
} // namespace io
namespace scene {
class ISceneManager;
class ISceneNode;
} // namespace scene
} // namespace irr
class AttributeFilter;

// The type's scene-object id as the engine's node type, and its clone (cloneAs in
// SceneObjectClone.h is what most clones do).
#define SCENE_OBJECT_TYPE(typeId)                                                                                      \
    irr::scene::ESCENE_NODE_TYPE getType() const override                                                              \
    {                                                                                                                  \
        return static_cast<irr::scene::ESCENE_NODE_TYPE>(typeId);                                                      \
    }                                                                                                                  \
    irr::scene::ISceneNode* clone(irr::scene::ISceneNode* newParent = 0, irr::scene::ISceneManager* newManager = 0)    \
        override

// The type's file form, as the engine writes and reads it.
#define SCENE_OBJECT_FILE_FORM                                                                                         \
    void serializeAttributes(irr::io::IAttributes* out, irr::io::SAttributeReadWriteOptions* options = 0)              \
        const override;                                                                                                \
    void deserializeAttributes(irr::io::IAttributes* in, irr::io::SAttributeReadWriteOptions* options = 0) override

// All of the above for a type that also leaves attributes of its own out of a write and has
// its own attribute table: what most level object types declare.
#define SCENE_OBJECT_CLASS(typeId)                                                                                     \
    SCENE_OBJECT_TYPE(typeId);                                                                                         \
    SCENE_OBJECT_FILE_FORM;                                                                                            \
    void chooseAttributesToWrite(AttributeFilter& filter, irr::io::SAttributeReadWriteOptions* options)                \
        const override;                                                                                                \
    OWN_PROPERTY_TABLE
