#pragma once
// The gameplay library's scene-object classes and class-object systems.

class ClassSystem;
class SceneObject;

// Registers the player with the scene-object factory's type table.
void registerGameplayTypes();
void registerPlayerType();
void registerMunchkitsType();
void registerBlorvinType();

// The system a class object carries, by the kind its class chose ("Tool", "Lure",
// "TimeManager", "FlavorAndElementsSystem", "Player"); null for an unknown kind.
ClassSystem* createClassSystem(const char* kind, SceneObject* classObject, bool placeable);
