#pragma once

// The managers the feeding screens work through, each null when the game has none (tests,
// tools). One place, so every feeding screen asks the same way.

class DeveloperTools;
class InputActionMap;
class LevelManager;
class QuestManager;
class SaveManager;

// The menus' level manager, else the one the level information knows.
LevelManager* feedingLevels();
SaveManager* feedingSaves();
QuestManager* feedingQuests();
// Player 0's first action map, null before the input has one.
InputActionMap* feedingPlayerActions();
// A developer panel has the keyboard and the pointer: the feeding screens ignore input.
bool isDeveloperPanelOpen();
