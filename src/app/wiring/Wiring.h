#pragma once
// The composition root's rooms, one a library: each fills what its library asks of the
// managers above it. The Game calls them once its managers exist; every hook looks the
// managers up again when it runs, so none outlives the one it reaches.
class Game;
class LightManager;
struct MaterialSideRecord;
namespace irr::scene {
class ISceneNode;
}

// The loading screen's splash frames and the window they are drawn to.
void connectLoadingScreenWindow(Game& game);
// What the level's info object asks of the save's progress.
void connectLevelInfoProgress(Game& game);
// The level serializer's current checkpoint and the level's start camera reach the
// checkpoint objects (after the level manager's init, which makes the serializer).
void connectCheckpointWiring(Game& game);
// The screens' look at the running level.
void connectScreenWiring(Game& game);
// The menus library's screen creators and what its screens ask of the game.
void connectMenusWiring(Game& game);
void disconnectMenusWiring();
// The physics' look at the shaders and at the physics objects' settings.
void connectPhysicsWiring(Game& game);
// The world visuals' look at the named shaders.
void connectVisualsWiring(Game& game);
// What the waypoints ask of the screens.
void connectNavigationWiring(Game& game);
// Whether class instances are shown, and what sub-levels ask of their physics objects.
void connectSceneWiring(Game& game);
// Tag changes stop reaching the trigger conditions.
void disconnectSceneWiring();
// The level's class instances, its clock's event and the quests' stages, for the triggers.
void connectTriggersWiring(Game& game);
void disconnectTriggersWiring();
// The shader callbacks' look at the side records of cached meshes (layers 4 to 15, the
// texture transform); disconnecting lets go of the records, before the driver goes.
void connectRenderWiring(Game& game);
void disconnectRenderWiring();
// What the light manager asks of the level: the object a drawn node belongs to, the lights
// that include or exclude it this frame, a light's priority and exclusions.
void connectLightQueries(LightManager& lights);
// The side record of a node's material (a physics object's: its mesh node's), or null; with
// the driver names of its layers 4 to 15 when asked.
MaterialSideRecord* findSideRecord(irr::scene::ISceneNode* node, unsigned material,
                                   const unsigned** layerNames = nullptr);
// The level writers' look at the object shader, so that a written level keeps the level's
// materials rather than the ones drawn.
void connectContentWiring(Game& game);
void disconnectContentWiring();
// The developer tools in developer mode (made by the level manager, or let go without it), the
// services they reach and their screen-reset and before-load handlers.
void connectDeveloperTools(Game& game);
// The test-command panel's look at triggers, dialogue and definitions.
void connectDeveloperCommandServices(Game& game);
// What the touch device asks of the scene: the object under a finger.
void connectInputWiring(Game& game);
// The worker pool's hooks into the characters' profile cache (before the pool's init).
void connectCharacterProfileWiring(Game& game);
void disconnectCharacterProfileWiring(Game& game);
// The characters' walk input and the developer's slow-clock key.
void connectCharactersWiring(Game& game);
void disconnectCharactersWiring();
// Whether a character can reach an object, for the computed variables.
void connectCharacterTargetsWiring(Game& game);
void disconnectCharacterTargetsWiring();
// The class instances' behaviour overrides, and the behaviours' start stagger.
void connectCharacterBehaviorWiring(Game& game);
void disconnectCharacterBehaviorWiring();
// What voices ask of the level: characters by name, triggers, player 0, the developer's time
// scale, the menus and the dialogue display. Shutdown empties the sound services whole.
void connectSoundWiring(Game& game);

// The HUD's look at the Game and the dialogue screen the screen manager makes (before the
// screen manager's init, which makes the screens); shutdown empties the HUD's services.
void connectHudWiring(Game& game);
void disconnectHudWiring();
// The subtitle table's definitions, quests and level collection (after the level manager's
// init, which makes the definitions); disconnected before the level manager goes.
void connectSubtitleWiring(Game& game);
void disconnectSubtitleWiring();

// The player's services: the HUD, dialogue, feeding, journal and decal answers it asks for.
void connectGameplayWiring(Game& game);
void disconnectGameplayWiring();
