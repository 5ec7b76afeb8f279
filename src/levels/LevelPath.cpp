/*
 * Sorts a level path into menu, shipped or user-made and, for a user-made one, derives the folder
 * and the checkpoint file that go with it. The classifier fills in the text forms and the test
 * flag first, then the origin, and leaves early unless the level is user-made. The length of the
 * folder that workshopLevelFolderOf returns is then used to cut the original path; this works
 * because folding swaps one character for one and so shifts no position.
 */
#include "levels/LevelPath.h"

#include "core/attributes/TextCodec.h"
#include "core/util/FileUtils.h"
#include "levels/LevelManager.h"
#include "levels/Workshop.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

namespace {

constexpr std::string_view kWorkshopPrefix = kWorkshopContentFolder;

char foldSeparator(char c) { return c == '\\' ? '/' : c; }

// The casts matter: std::tolower is undefined for the negative values a plain char can hold.
bool sameLetterFolded(char a, char b)
{
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

// The path starts with "Content/Workshop/" (letters A to Z folded, "\\" as "/").
bool startsWithWorkshopPrefix(std::string_view path)
{
    if (path.size() < kWorkshopPrefix.size())
        return false;
    for (std::size_t i = 0; i < kWorkshopPrefix.size(); ++i)
        if (!sameLetterFolded(foldSeparator(path[i]), kWorkshopPrefix[i]))
            return false;
    return true;
}

// A plain substring search, so "Maps/Contest.x" counts as a test level too.
bool namesTestLevel(std::string_view path)
{
    std::string lower(path);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find("prototypes") != std::string::npos || lower.find("test") != std::string::npos;
}

// The folder a user-made level's own paths lie in, spelt as the level path spells it: its
// workshop folder, else (a level started as user-made from elsewhere) the folder of its file.
std::string userFolderOf(std::string_view path, std::size_t workshopFolderLength)
{
    // With "content\\workshop\\Abc\\x" the length is 17 + 3 + 1 = 21, and the cut keeps the path's
    // own letters and backslashes.
    if (workshopFolderLength > 0 && workshopFolderLength <= path.size())
        return std::string(path.substr(0, workshopFolderLength));
    const std::size_t slash = path.find_last_of("/\\");
    return std::string(path.substr(0, slash == std::string_view::npos ? 0 : slash + 1));
}

// "<workshop folder><name>_Checkpoint.irrblvl"; empty without a workshop folder or a plain name.
std::string checkpointFileOf(std::string_view path, std::size_t workshopFolderLength)
{
    const bool inWorkshop = workshopFolderLength > 1 && workshopFolderLength <= path.size();
    // Dropping the folder's last slash makes the stem the last component:
    // "Content/Workshop/Abc/maps/x" is cut to "Content/Workshop/Abc", then to "Abc".
    std::string name(inWorkshop ? path.substr(0, workshopFolderLength - 1) : path);
    if (const std::size_t slash = name.find_last_of("/\\"); slash != std::string::npos)
        name.erase(0, slash + 1);
    // A workshop stem keeps its dots, being a folder's name; a name whose only dot comes first is
    // kept whole.
    if (const std::size_t dot = name.rfind('.'); !inWorkshop && dot != std::string::npos && dot > 0)
        name.resize(dot);
    const std::string workshop = workshopFolder();
    if (workshop.empty() || !isPlainPathName(name.c_str()))
        return {};
    return workshop + name + "_Checkpoint.irrblvl";
}

} // namespace

std::string workshopLevelFolderOf(const char* levelPath)
{
    if (!levelPath)
        return {};
    std::string path = levelPath;
    std::replace(path.begin(), path.end(), '\\', '/');
    const std::size_t prefix = kWorkshopPrefix.size();
    if (path.size() <= prefix || !startsWithWorkshopPrefix(path))
        return {};
    const std::size_t slash = path.find('/', prefix);
    // A file lying directly under the prefix, or a doubled slash after it, names no workshop
    // folder.
    if (slash == std::string::npos || slash == prefix)
        return {};
    const std::string_view stem = std::string_view(path).substr(prefix, slash - prefix);
    // These stems would point at the prefix folder itself or out of it.
    if (stem == "." || stem == "..")
        return {};
    return std::string(kWorkshopPrefix) + std::string(stem) + "/";
}

LevelPath classifyLevelPath(const char* path, int launchMode)
{
    LevelPath level;
    level.path = path ? path : "";
    const std::string_view text(level.path.c_str(), level.path.size());
    level.widePath = text::utf8ToWide(text);
    level.test = namesTestLevel(text);
    // Tested first, so the launch mode cannot turn the menu's level into a user-made one.
    if (level.path == LevelManager::kInitialLevelPath)
        level.origin = LevelOrigin::Menu;
    else if (launchMode == LevelManager::kUserLevelLaunchMode
             || (text.size() > kWorkshopPrefix.size() && startsWithWorkshopPrefix(text)))
        level.origin = LevelOrigin::UserMade;
    if (!level.isUserMade())
        return level;
    const std::size_t workshopFolderLength = workshopLevelFolderOf(level.path.c_str()).size();
    level.userFolder = userFolderOf(text, workshopFolderLength).c_str();
    level.checkpointFile = checkpointFileOf(text, workshopFolderLength).c_str();
    return level;
}
