#pragma once
// The composition root's rooms, one a library: each fills what its library asks of the
// managers above it. The Game calls them once its managers exist; every hook looks the
// managers up again when it runs, so none outlives the one it reaches.
class Game;

// The loading screen's splash frames and the window they are drawn to.
void connectLoadingScreenWindow(Game& game);
// What the level's info object asks of the save's progress.
void connectLevelInfoProgress(Game& game);
// The screens' look at the running level.
void connectScreenWiring(Game& game);
// The physics' look at the shaders and at the physics objects' settings.
void connectPhysicsWiring(Game& game);
// What the waypoints ask of the screens.
void connectNavigationWiring(Game& game);
// Whether class instances are shown, and what sub-levels ask of their physics objects.
void connectSceneWiring(Game& game);
// The level's class instances, for the triggers.
void connectTriggersWiring(Game& game);
// The characters' walk input and the developer's slow-clock key.
void connectCharactersWiring(Game& game);
void disconnectCharactersWiring();
