#include "hud/dialogue/GUIDialogue.h"

#include "camera/CameraManager.h"
#include "camera/CameraObject.h"
#include "characters/CharacterObject.h"
#include "gameplay/PlayerObject.h"
#include "hud/HudServices.h"
#include "hud/dialogue/ListedNames.h"
#include "levels/LevelInfo.h"
#include "levels/LevelManager.h"
#include "levels/LevelObjectRegistry.h"
#include "scene/SceneObjectTypes.h"
#include "sound/SoundObject.h"

#include <IAnimatedMeshSceneNode.h>
#include <IBoneSceneNode.h>
#include <ICameraSceneNode.h>
#include <ISkinnedMesh.h>

#include <cstring>

using namespace irr;

namespace {

constexpr const c8* kLowerSpineJoint = "Blorvin_Spine_02SHJnt";
constexpr const c8* kUpperSpineJoint = "Blorvin_Spine_TopSHJnt";

// The focus point lies on the upper spine from this close, on the lower from kFarDistance.
constexpr f32 kNearDistance = 4.f;
constexpr f32 kFarDistance = 8.f;
// The player looks fully at the point closer than kFullWeightDistance, not at all from
// kNoWeightDistance on; a weight this close to 0 lets go until the next conversation.
constexpr f32 kFullWeightDistance = 8.f;
constexpr f32 kNoWeightDistance = 13.f;
constexpr f32 kLetGoWeight = 0.1f;

bool equalsIgnoringAsciiCase(const c8* a, const c8* b, u32 length)
{
    for (u32 i = 0; i < length; ++i) {
        c8 x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<c8>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<c8>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

scene::IAnimatedMeshSceneNode* animatedMeshOf(SceneObject* object)
{
    auto* physics = dynamic_cast<PhysicsObject*>(object);
    scene::ISceneNode* node = physics ? physics->getMeshNode() : nullptr;
    return node && node->getType() == scene::ESNT_ANIMATED_MESH ? static_cast<scene::IAnimatedMeshSceneNode*>(node)
                                                                : nullptr;
}

bool addSpinePoints(const c8* name, u32 length, core::vector3df& low, core::vector3df& high)
{
    LevelManager* levels = levelInfoManager();
    LevelObjectRegistry* registry = levels ? levels->getObjectRegistry() : nullptr;
    if (!registry || !name)
        return false;
    for (SceneObject* object : registry->getKindList(LevelObjectRegistry::Characters)) {
        const c8* own = object ? object->getName() : nullptr;
        if (!own || std::strlen(own) != length || !equalsIgnoringAsciiCase(own, name, length))
            continue;
        scene::IAnimatedMeshSceneNode* mesh = animatedMeshOf(object);
        if (!mesh)
            continue;
        if (scene::IBoneSceneNode* joint = mesh->getJointNode(kLowerSpineJoint))
            low += joint->getAbsolutePosition();
        if (scene::IBoneSceneNode* joint = mesh->getJointNode(kUpperSpineJoint))
            high += joint->getAbsolutePosition();
        return true;
    }
    return false;
}

scene::ICameraSceneNode* mainCamera()
{
    CameraManager* cameras = CameraManager::forPlayer(0);
    return cameras ? cameras->getMainCameraNode() : nullptr;
}

} // namespace

bool addResidentSpinePoints(const c8* name, core::vector3df& low, core::vector3df& high)
{
    return name && addSpinePoints(name, static_cast<u32>(std::strlen(name)), low, high);
}

void DialogueLine::setSpeaker(SoundObject* sound, const SubtitleEntry& line)
{
    voiceSound.set(sound);
    focusLow = focusHigh = core::vector3df();
    if (sound && sound->getVoiceoverTrack()[0] && sound->getFocusSpeaker())
        addResidentSpinePoints(sound->getVoiceoverTrack(), focusLow, focusHigh);
    if (line.focusTargets.empty())
        return;
    core::vector3df low, high;
    s32 found = 0;
    forEachListedName(line.focusTargets, [&](const c8* part, u32 length) {
        if (addSpinePoints(part, length, low, high))
            ++found;
    });
    if (found > 0) {
        focusLow = low / static_cast<f32>(found);
        focusHigh = high / static_cast<f32>(found);
    }
}

core::vector3df DialogueLine::getFocusPoint() const
{
    if (focusHigh == core::vector3df())
        return focusLow;
    const core::vector3df middle = (focusLow + focusHigh) * 0.5f;
    core::vector3df camera;
    if (CameraManager* cameras = CameraManager::forPlayer(0))
        cameras->getPosition(camera);
    const f32 r =
        core::clamp((camera.getDistanceFrom(middle) - kNearDistance) / (kFarDistance - kNearDistance), 0.f, 1.f);
    return focusLow + (focusHigh - focusLow) * (1.f - r);
}

void GUIDialogue::updateCameraFocus()
{
    m_cameraFocusing = false;
    SceneObject* player0 = hudServices().getPlayer ? hudServices().getPlayer(0) : nullptr;
    auto* player = dynamic_cast<PlayerObject*>(sceneObjectCast(player0, SOT_PLAYER));
    if (!player)
        return;
    // Both say what this frame's focus does: nothing until it is worked out again below, so
    // neither outlives the line or the focus that let go.
    player->setDialogueFocusWeight(0.f);
    player->setDialogueCamera(false);
    const core::vector3df point = m_mainLine.getFocusPoint();
    const bool changingLevel = hudServices().isChangingLevel && hudServices().isChangingLevel();
    if (!m_controlsBlocked || changingLevel || point == core::vector3df())
        return;
    m_cameraFocusing = true;
    CameraManager* cameras = CameraManager::forPlayer(0);
    if (CameraObject* current = cameras ? cameras->getCurrentCameraObject() : nullptr;
        current && current->isOffScreenRender())
        m_cameraFocusing = false;
    if (!m_focusAllowed)
        return;
    player->setDialogueCamera(true);
    scene::ICameraSceneNode* camera = mainCamera();
    if (!camera)
        return;
    const f32 d = camera->getAbsolutePosition().getDistanceFrom(point);
    f32 weight = 0.f;
    if (d < kFullWeightDistance) {
        weight = -1.f;
    } else if (d < kNoWeightDistance) {
        const f32 u = (kNoWeightDistance - d) / (kNoWeightDistance - kFullWeightDistance) - 1.f;
        weight = -(u * u * u + 1.f);
        if (weight > -kLetGoWeight) {
            weight = 0.f;
            m_focusAllowed = false;
            player->setDialogueCamera(false);
        }
    }
    player->setDialogueFocusWeight(weight);
}

bool GUIDialogue::getCameraFocusPoint(core::vector3df& point) const
{
    point = m_mainLine.getFocusPoint();
    return m_cameraFocusing;
}
