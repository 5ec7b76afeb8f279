// (P) The test-command panel's services.
#include "Wiring.h"
#include "app/Game.h"

void connectDeveloperCommandServices(Game&) {}
