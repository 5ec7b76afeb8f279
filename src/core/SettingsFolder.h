#pragma once

#include <path.h>

#include <string>

// In: a file name; out: the user's settings folder followed by it. The folder
// ($XDG_DATA_HOME, else ~/.local/share, then "Munchkits/Settings/") is created when missing,
// readable by the user only; a folder that cannot be created is logged. False, with an empty
// path, when the user has no home folder: nothing is then written anywhere.
bool getSettingsFolder(irr::io::path& path);
std::string getSettingsFilePath(const std::string& fileName);

// The settings folder, ending with '/', without creating it. Empty when there is no home
// folder to put it in; reason then says why in one sentence.
std::string findSettingsFolder(std::string* reason = nullptr);

// The home folder of the user: $HOME when it is an absolute path, else the password
// database's entry for userId; empty when neither names one.
std::string findHomeFolder(unsigned int userId);

// Puts the settings folder somewhere else (tests); an empty text restores the normal one.
void setSettingsFolderOverride(const std::string& folder);
// Looks the home folder up for another user (tests pick one the password database lacks);
// -1 restores the process's own.
void setSettingsFolderUser(long userId);
