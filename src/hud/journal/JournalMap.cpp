// The Map page: the island's discovered areas, the player's marker and the forecast strip.
#include "hud/journal/JournalScreen.h"

void JournalScreen::buildMapPage() {}
