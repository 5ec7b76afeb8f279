// The small questions and requests other parts put to the player.

#include "gameplay/PlayerObject.h"

using namespace irr;
using core::vector3df;

PlayerObject* getPlayerObject() { return nullptr; }
video::SColor brightenColor(video::SColor color) { return color; }

vector3df PlayerObject::getEyePosition() const { return getAbsolutePosition(); }
bool PlayerObject::isInFront(const vector3df&) { return false; }
float PlayerObject::getScopeOpenDelay() { return 1.0f; }
s32 PlayerObject::getHeldToolIndex() const { return -1; }
s32 PlayerObject::getHeldToolType() const { return 0; }
float PlayerObject::getHeldToolBreakProgress() const { return 0.0f; }
bool PlayerObject::isHeldToolInHand() const { return false; }
bool PlayerObject::isToolHeldAt(s32) const { return false; }
video::ITexture* PlayerObject::getToolSlotIcon(s32) const { return nullptr; }
const wchar_t* PlayerObject::getToolName(s32) const { return L""; }
void PlayerObject::collectWaterSurfaces() {}
void PlayerObject::addEndLevelAction(SceneObject*) {}
void PlayerObject::requestJournalPage(const char*) {}
void PlayerObject::setUiSoundPlaying(bool) {}
ClassObject* PlayerObject::getToolManagerClass() const { return nullptr; }
ClassObject* PlayerObject::getScopeClass() const { return nullptr; }
ClassObject* PlayerObject::getSelectedTool() const { return nullptr; }
ToolSystem* PlayerObject::getSelectedToolSystem() const { return nullptr; }
