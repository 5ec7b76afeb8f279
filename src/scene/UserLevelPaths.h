#pragma once

// Where the paths of a user-made level may point. While such a level is played its own folder
// ("Content/Workshop/<stem>/") is known here; the level manager sets it at every load. Every
// path read from level data goes through isAllowedLevelPath, which applies the content-path rule
// with that folder (or the plain rule for the game's own levels).

// The folder of the user-made level being played, or null while a game level is played.
const char* userLevelFolder();
// Set at every level load: the user-made level's folder, or null / "" for a game level.
void setUserLevelFolder(const char* folder);
// isAllowedContentPath with the user-made level's folder when one is played.
bool isAllowedLevelPath(const char* path, const char* sourceFile, const char* attributeName);
