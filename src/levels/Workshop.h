#pragma once

// The player-made levels: the ".zip" archives in the workshop folder ("Workshop" beside the
// settings folder). A scan lists them (one entry an archive, in folder order until the screen
// sorts them) and mounts each accepted archive as the game's own archive type, which answers
// only names under its level's folder "Content/Workshop/<stem>/" (by bare name inside the zip),
// so that no archive shadows a file of the game. Loading a level keeps only that level's archive
// mounted; the main menu's background level unmounts them all.

#include "gui/GUIElementBase.h"
#include "levels/LevelPath.h"
#include "levels/WorkshopLevel.h"

#include <cstddef>
#include <string>
#include <vector>

class GUIMenuOptionCycle;
namespace irr::io {
class IFileArchive;
}

// One archive of the last scan.
struct WorkshopEntry : WorkshopLevel
{
    // The absolute path of the scanned file (the only file a delete may remove); empty for an
    // entry not made by a scan.
    std::string filePath;
    // The level folder the archive answers for ("Content/Workshop/<stem>/"), lower-cased rules
    // as keepWorkshopArchive compares; empty when the archive is not mounted.
    std::string levelFolder;
    // The workshop screen's row showing the entry; cleared when the row goes.
    GUIElementHandle<GUIMenuOptionCycle> listItem;
    // The mounted archive (held by the engine's file system), or null.
    irr::io::IFileArchive* archive = nullptr;
};

// ---- (W's declarations: Workshop.cpp, WorkshopArchive.{h,cpp}) ----

// "<save folder>Workshop/" (beside the settings folder), created readable by the user only when
// missing; empty without a home folder.
std::string workshopFolder();
// The entries of the last scan (process-wide).
std::vector<WorkshopEntry>& workshopLevels();
// The number of items the folder listing held at the last scan.
int workshopItemCount();
// Whether the list was sorted by title since the last scan (the screen sorts it once).
bool isWorkshopListSorted();
void setWorkshopListSorted(bool sorted);
// Rebuilds the list from the folder (by absolute path: the working directory never changes) and
// mounts every accepted archive; a refused archive keeps its default entry, unmounted, logged
// once in one line naming the archive and what was refused. Only regular files are listed:
// links are skipped, whatever they point at.
void scanWorkshopLevels();
// The folder's item count as the scan counts it, without mounting anything (-1 when it cannot be
// listed).
int countWorkshopFolderItems();
// Unmounts every entry's archive.
void unmountWorkshopArchives();
// At every level load: unmounts every archive but the one of the level loaded (logging
// "Maintaining zip archive for level: " + path for it). Paths compare with A to Z folded.
void keepWorkshopArchive(const std::wstring& levelPath);
// The title of the first entry whose level is the path, else empty.
std::wstring getWorkshopLevelTitle(const std::wstring& levelPath);
std::wstring getWorkshopLevelTitle(const char* levelPath);
// The entry whose level is the path (same comparison), or null.
const WorkshopEntry* findWorkshopLevel(const std::wstring& levelPath);
const WorkshopEntry* findWorkshopLevel(const char* levelPath);
// Unmounts the entry's archive and deletes its file: only the scanned file, a regular ".zip"
// (not a link) inside the canonical workshop folder. False (logged "Could not remove file %s.")
// otherwise.
bool deleteWorkshopArchive(std::size_t index);
