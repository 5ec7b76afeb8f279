#pragma once

// The level files the developers' level browser offers: every ".irr" file under
// "Content/Levels/" of the content folder, read straight from the disk (the engine's file
// dialog would move the working directory under running loads).

#include <string>
#include <vector>

// The level names below "<contentFolder>/Content/Levels/", each without its extension and with
// its sub-folders in front ("Sub/Name"), sorted without regard to ASCII case. Names that would
// not make a plain path (a ":" or ".." in a piece, text that is not UTF-8) are left out; the walk
// goes at most kMaxLevelFolderDepth folders deep and stops at kMaxLevelFiles names.
std::vector<std::string> listLevelFiles(const char* contentFolder);

constexpr int kMaxLevelFolderDepth = 8;
constexpr std::size_t kMaxLevelFiles = 4096;
