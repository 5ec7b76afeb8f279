#pragma once

#include <irrArray.h>
#include <irrString.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace irr::io {
class IReadFile;
}

// File work that many parts share: listing a content folder, creating folder chains, testing
// and deleting files, taking paths apart, choosing a low-detail variant of an asset, and the
// one check that every path read from a level, save, definition or settings file passes.
// None of these keeps state; a miss answers false, empty or no entries.

// Appends the files of a folder (relative to the working directory, ending in "/"), each
// prefixed with the folder; with recurse, each sub-folder's files come first, depth first.
void collectFilesRecursive(const irr::core::stringw& folder, irr::core::array<irr::core::stringw>& files, bool recurse);
// Creates every folder of the path in turn ("\" counts as "/"); the first piece (a drive or
// the first relative folder) is not created. Failures are ignored.
void createDirectories(const irr::core::stringc& path);
// Through the engine's file system (which sees mounted archives); true when nothing can tell.
bool fileExists(const irr::core::stringc& path);
// False while there is no engine device.
bool fileExistsIfDevice(const irr::core::stringc& path);
bool deleteFile(const irr::core::stringw& path);
// The part after the last "/" or "\" (a separator in the first position stays), cut before
// its last ".".
irr::core::stringw getFileBaseName(const irr::core::stringw& path);
irr::core::stringc getFileBaseNameNarrow(const irr::core::stringc& path);
// Up to and including the last separator; empty when there is none or it is the first character.
irr::core::stringc getFolderNarrow(const irr::core::stringw& path);
// "folder/name.ext" becomes "name"; a text without "/" or without a "." after it stays.
void stripFolderAndExtension(irr::core::stringc& path);
// "Models/Rock.ext" becomes "Models/RockLow.ext" when that file exists.
bool selectLowDetailVariant(irr::core::stringc& path);

// A name that may become one piece of a path built by the game ("QuestPics/" + name + ".dds"):
// not empty, and no "/", "\\", ":" or "..". Anything else would reach another folder.
bool isPlainPathName(const char* name);

// Whether a piece of the path ("/" or "\\" apart) is "..": "a..b" is a name, "a/../b" leaves.
bool hasParentComponent(std::string_view path);

// The content-path rule for paths taken from files: relative, no ".." piece, no drive
// letter, and inside "Content/", as written (or, for a user-made level, resolved inside that level's
// folder, given as userFolder). An empty path names nothing and passes. A path that
// breaks the rule logs a warning naming the file and the attribute, and answers false.
bool isAllowedContentPath(const char* path, const char* sourceFile, const char* attributeName,
                          const char* userFolder = nullptr);

// Reads a whole file into bytes. Refuses, with one log line naming the path, anything but a
// regular file (a folder, a device, a missing file) and a file larger than maxBytes; what names
// the kind of file in that line ("settings file", "level"). False when refused or unreadable.
bool readWholeFile(const std::string& path, std::string& bytes, std::size_t maxBytes, const char* what = "file");
// The same for a file the engine opened, which may lie in a mounted archive; a name that is a
// folder or device on disk is refused as above.
bool readWholeFile(irr::io::IReadFile* file, std::string& bytes, std::size_t maxBytes, const char* what = "file");

// Writes the bytes to a temporary file beside the path ("<path>.<pid>.tmp"), flushes it to disk and renames
// it over the path, so a failed write never leaves half a file and the old one survives.
// A failure logs "ERROR: Could not write <what> <path>: <reason>" and answers false.
bool writeFileAtomically(const std::string& path, const std::string& bytes, const char* what = "file");
