#pragma once

// The condition that hears the game's named events.
void registerEventCondition();
