#include "scene/UserLevelPaths.h"

#include "core/util/FileUtils.h"

#include <string>

namespace {

// Main thread: written by level loads, read by the objects those loads make.
std::string& folderText()
{
    static std::string folder;
    return folder;
}

} // namespace

const char* userLevelFolder()
{
    const std::string& folder = folderText();
    return folder.empty() ? nullptr : folder.c_str();
}

void setUserLevelFolder(const char* folder) { folderText() = folder ? folder : ""; }

bool isAllowedLevelPath(const char* path, const char* sourceFile, const char* attributeName)
{
    return isAllowedContentPath(path, sourceFile, attributeName, userLevelFolder());
}
