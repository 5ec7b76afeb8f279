#include "gameplay/PlayerColors.h"

using namespace irr;

void loadPlayerColors(DefinitionCache*) {}
video::SColor getPlayerColor(int) { return video::SColor(255, 0, 0, 0); }
core::stringc getPlayerColorPath(int) { return core::stringc(); }
int getPlayerColorCount() { return 0; }
void clearPlayerColors() {}
