#pragma once

#include <path.h>

#include <string>

// In: a file name; out: the user's settings folder followed by it. The folder
// ($XDG_DATA_HOME, else ~/.local/share, then "Munchkits/Settings/") is created when missing,
// readable by the user only. Always true; a folder that cannot be created is logged.
bool getSettingsFolder(irr::io::path& path);
std::string getSettingsFilePath(const std::string& fileName);

// Puts the settings folder somewhere else (tests); an empty text restores the normal one.
void setSettingsFolderOverride(const std::string& folder);
