// The player's side of the save's inventory: reactions to count changes, the pack limit and
// the pack-full alert with its discard.

#include "gameplay/PlayerObject.h"

using namespace irr;

void PlayerObject::onInventoryChanged(const char*, int, int, int) {}
s32 PlayerObject::getPackLimit() { return m_inventoryLimit; }
void PlayerObject::setInventoryLimit(s32) {}
void PlayerObject::getSelectableTools(std::vector<ClassObject*>& list) { list.clear(); }
bool PlayerObject::hasInventoryItem(const c8*) const { return false; }
void PlayerObject::checkPackCapacity() {}
