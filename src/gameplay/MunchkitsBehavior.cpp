#include "gameplay/MunchkitsObject.h"

#include "gameplay/PlayerObject.h"
#include "levels/LevelInfo.h"

void MunchkitsObject::OnAnimate(irr::u32 timeMs)
{
    CharacterObject::OnAnimate(timeMs);
    fitCaptureVolume();
}
void MunchkitsObject::setBehavior(SceneObject* behavior)
{
    CharacterObject::setBehavior(behavior);
    m_currentBehavior.set(behavior);
}
void MunchkitsObject::setCaptured(bool captured)
{
    m_isCaptured = captured;
    m_netReachable = false;
}
void MunchkitsObject::setPathVisible(bool visible) { m_isPathVisible = visible; }
void MunchkitsObject::despawnIfUnseen() {}
void MunchkitsObject::updateRespawn() {}
void MunchkitsObject::computeSpawnTime() { m_spawnTime = -1; }
void MunchkitsObject::poof() { m_poofed = true; }
void MunchkitsObject::updateLanding() {}
void MunchkitsObject::updateFightPartner() {}
void MunchkitsObject::updatePathDisplay(bool /*show*/) {}
void MunchkitsObject::runSpawnTrigger() {}
void MunchkitsObject::updatePlayerResponse(PlayerObject& /*player*/) {}
irr::s32 MunchkitsObject::now() { return 0; }
void MunchkitsObject::hideShownPath() {}
