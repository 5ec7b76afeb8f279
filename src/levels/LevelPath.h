#pragma once

// What a level path is, read once where the path enters the level manager (a load, the
// start-up's level, a change of launch mode): the menu's background level, a level of the game,
// or a user-made level with the folder its own paths lie in and the file its checkpoint goes to.
// The rest of the level flow reads this value and never parses the path again.

#include <irrString.h>

#include <string>

// The virtual folder the user-made levels' archives answer under, one folder an archive.
constexpr const char* kWorkshopContentFolder = "Content/Workshop/";

enum class LevelOrigin
{
    // The main menu's background level: never a user-made level, whatever started it.
    Menu,
    // A level the game ships.
    Shipped,
    // A level under "Content/Workshop/" (A to Z folded, "\\" read as "/"), or any level but the
    // menu's started from the workshop screen (launch mode 3).
    UserMade,
};

struct LevelPath
{
    irr::core::stringc path;
    // The same path as wide text, as the workshop entries name their levels.
    std::wstring widePath;
    LevelOrigin origin = LevelOrigin::Shipped;
    // A test or prototype level: "test" or "prototypes" anywhere in its path (any case).
    bool test = false;
    // A user-made level's folder, spelt as the path spells it: its workshop folder
    // ("Content/Workshop/<stem>/"), else the folder of its file; empty for other levels.
    irr::core::stringc userFolder;
    // A user-made level's checkpoint file, "<workshop folder><name>_Checkpoint.irrblvl", the
    // name being its workshop folder's stem (one checkpoint per archive) or, outside it, the
    // level file's stem; empty for other levels and when no workshop folder can be named.
    irr::core::stringc checkpointFile;

    bool isMenu() const { return origin == LevelOrigin::Menu; }
    bool isUserMade() const { return origin == LevelOrigin::UserMade; }
};

// The launch mode is the level manager's (LevelManager::kUserLevelLaunchMode for a level started
// from the workshop screen).
LevelPath classifyLevelPath(const char* path, int launchMode);

// The folder "Content/Workshop/<stem>/" that a level path lies in when it lies under
// "Content/Workshop/" (A to Z folded), else empty.
std::string workshopLevelFolderOf(const char* levelPath);
