#pragma once

// The action that ends the level.
void registerEndLevelAction();
