#pragma once

// The material fields that attribute animators address by name ("Diffuse", "Scale",
// "Texture1" ...), read from and written into a node's materials.

#include "animators/AnimatorServices.h"
#include "scene/PropertyDescriptor.h"

namespace irr {
namespace scene {
class ISceneNode;
}
namespace video {
class IVideoDriver;
}
} // namespace irr
class AttributeValue;

// The kind of a material attribute name; unlisted names are texts.
PropertyValueKind getMaterialAttributeKind(const irr::c8* name);
// The field of the material at index (material 0 when the index is out of range) into value;
// texture names and unlisted names leave value as it is.
void readMaterialAttribute(irr::scene::ISceneNode* node, const irr::c8* name, irr::s32 index, AttributeValue& value);
// For reading values out: the field of the material at index into value, answering the
// field's kind; -1 for a name that is no material field, an index below 0 or one past the
// node's materials. A texture field gives its texture's path as text (empty without one).
irr::s32 readMaterialField(irr::scene::ISceneNode* node, const irr::c8* name, irr::s32 index, AttributeValue& value);
// Into every material for an index below 0, else into the material at index; an index past
// the node's materials writes nothing. A texture path that breaks the content-path rule is
// refused with a warning.
void writeMaterialAttribute(irr::scene::ISceneNode* node, const irr::c8* name, irr::s32 index,
                            const AttributeValue& value, irr::video::IVideoDriver* driver);

// A material's texture transform: the mesh's record when the node has one, else the
// material's first texture matrix.
TextureTransform getMaterialTextureTransform(irr::scene::ISceneNode* node, irr::u32 index);
void setMaterialTextureTransform(irr::scene::ISceneNode* node, irr::u32 index, const TextureTransform& transform);
