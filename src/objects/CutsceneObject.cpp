#include "objects/CutsceneObject.h"

#include "objects/ObjectTypes.h"
#include "scene/PropertyBinder.h"

using namespace irr;

const c8* const cutsceneTransitionLiterals[] = {
    "None", "Fade", "Loading", "CircleWipe", "CircleWipeInvert", "DirectionalWipe", "SwirlWipe", "GradientMask",
    "Feeding", "CameraBurning", "CameraFrozen", "CameraWet", "CameraUnderwater", "CameraSick", "CameraSticky", nullptr};

CutsceneObject::CutsceneObject(scene::ISceneNode* parent, scene::ISceneManager* manager, s32 id, s32 typeId)
    : SceneObject(parent, manager, id, typeId)
{
}

CutsceneObject::~CutsceneObject() = default;

void CutsceneObject::OnAnimate(u32 timeMs) { SceneObject::OnAnimate(timeMs); }
scene::ISceneNode* CutsceneObject::clone(scene::ISceneNode*, scene::ISceneManager*) { return nullptr; }
void CutsceneObject::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    SceneObject::serializeAttributes(out, options);
}
void CutsceneObject::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    SceneObject::deserializeAttributes(in, options);
}
void CutsceneObject::chooseAttributesToWrite(AttributeFilter& filter, io::SAttributeReadWriteOptions* options) const
{
    SceneObject::chooseAttributesToWrite(filter, options);
}
const PropertyTable& CutsceneObject::properties() { return SceneObject::properties(); }
void CutsceneObject::start() {}
void CutsceneObject::skipToEnd() {}
void CutsceneObject::abort() {}
void CutsceneObject::finish() {}
bool CutsceneObject::hasEndLevelEvent() const { return false; }
void CutsceneObject::setCutsceneDuration(f32 seconds) { m_cutsceneDuration = seconds; }
void CutsceneObject::setCamTransitionSpeed(f32 speed) { m_camTransitionSpeed = speed; }
void CutsceneObject::setEndCamTransitionSpeed(f32 speed) { m_endCamTransitionSpeed = speed; }
void CutsceneObject::setMusicFadeVolume(f32 volume) { m_musicFadeVolume = volume; }
void CutsceneObject::setStartTransitionTexturePath(const c8* path) { m_startTransitionTexturePath = path; }
void CutsceneObject::setStartTransitionHold(f32 seconds) { m_startTransitionHold = seconds; }
void CutsceneObject::setEndTransitionTexturePath(const c8* path) { m_endTransitionTexturePath = path; }
void CutsceneObject::setEndTransitionHold(f32 seconds) { m_endTransitionHold = seconds; }

scene::ISceneNode* createCutsceneObject(scene::ISceneNode* parent, scene::ISceneManager* manager)
{
    return new CutsceneObject(parent, manager);
}

void registerCutsceneType() {}
