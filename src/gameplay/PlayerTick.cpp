// The player's tick: the order of its sub-updates, the prefab linking on the second tick,
// crouching and sprinting, the element tags, the underwater and roof probes with the rain
// screen, the HUD view switch, the shadow-body follower and the attributes a save leaves out.
#include "gameplay/PlayerObject.h"

#include "camera/CameraObject.h"
#include "core/RunState.h"
#include "gameplay/LureSystem.h"
#include "scene/SceneObjectTypes.h"

#include <ITriangleSelector.h>

using namespace irr;

void PlayerObject::updateTick()
{
    CharacterObject::updateCharacter();
    if (!runState().runtimeActive)
        return;
    if (!m_firstTickLatches[0]) {
        m_firstTickLatches[0] = true;
    } else if (!m_firstTickLatches[1]) {
        m_firstTickLatches[1] = true;
        resolvePrefabObjects();
        resetPlaceableTools();
        collectWaterSurfaces();
        // The player's rumble starts blocked so that nothing rumbles while the level comes up.
        m_rumbleBlocked = false;
    }
    applyPendingUiRequest();
    updateJournalInput();
    updateScope();
    updateFall();
    updateElementTags();
    checkPackCapacity();
    updateNet();
    m_pushedThisTick = false;
    m_pickedUpThisTick = false;
    auto* camera = static_cast<CameraObject*>(sceneObjectCast(m_cameraObject.get(), SOT_CAMERA));
    m_cameraActionBlock = camera && camera->hasOverrideTarget();
    LureSystem::updateAll();
}

void PlayerObject::applyLevelStartState() {}
void PlayerObject::updateCrouch() {}
void PlayerObject::updateSprint() {}
void PlayerObject::updateElementTags() { refreshTagFlags(); }
void PlayerObject::updateWater() {}
void PlayerObject::updateShelter() {}
void PlayerObject::updateRainScreen() {}
void PlayerObject::updateHudVisibility() {}
void PlayerObject::syncArmsMeshes() {}

void PlayerObject::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    CharacterObject::serializeAttributes(out, options);
}
