#include "objects/MarkerObject.h"

#include "objects/ObjectTypes.h"

using namespace irr;

void registerMarkerType() {}

MarkerObject::MarkerObject(scene::ISceneNode* parent, scene::ISceneManager* manager, s32 id, s32 typeId)
    : SceneObject(parent, manager, id, typeId)
{
}

MarkerObject::~MarkerObject() = default;

void MarkerObject::OnAnimate(u32 timeMs) { SceneObject::OnAnimate(timeMs); }

scene::ISceneNode* MarkerObject::clone(scene::ISceneNode*, scene::ISceneManager*) { return nullptr; }

void MarkerObject::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    SceneObject::serializeAttributes(out, options);
}

void MarkerObject::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    SceneObject::deserializeAttributes(in, options);
}

px::PxTransform MarkerObject::getLocalFrame() const { return px::PxTransform::identity(); }

px::PxTransform MarkerObject::getWorldFrame() const { return px::PxTransform::identity(); }

void MarkerObject::buildEditorVisual() {}
