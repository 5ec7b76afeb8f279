#pragma once

// What the game knows of one player-made level archive in the workshop folder: where the
// archive lies, the level scene to load, the preview picture and the title the list shows.
// An archive may describe itself in "WorkshopSettings.xml"; without one (or with one whose
// paths leave the archive's folder) it gets the default entry built from its file name.

#include <string>
#include <string_view>

struct WorkshopLevel
{
    std::wstring archivePath;
    std::wstring levelFilePath;
    std::wstring imageFilePath;
    std::wstring title;
};

// "Content/Workshop/" + the file name; the level "Content/Workshop/<stem>/<stem>_Main.irr", the
// preview "Content/Workshop/<stem>/WorkshopPreview.jpg" and the title <stem>, stem being the
// file name up to its last ".".
WorkshopLevel defaultWorkshopLevel(const std::wstring& fileName);

// The entry an archive's settings text describes. Elements (names exact): "ZipFilePath" (its
// presence sets the archive path from the file name; without it the path stays empty),
// "LevelFilePath", "ImageFilePath", "Title"; each "\" of their text becomes "/". A level or
// image path with ".." or a leading "/" gives the default entry instead, as does a text that is
// no XML.
WorkshopLevel readWorkshopSettings(std::string_view settings, const std::wstring& fileName);
