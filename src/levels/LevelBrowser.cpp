/*
 * Walks the level folder on disk and returns the names of its .irr files as sorted paths without
 * extension. One loop filters the entries by kind and by name, and a final sort fixes the order.
 * File system errors end the walk or skip an entry instead of throwing, so the list can be partial
 * or empty.
 */
#include "levels/LevelBrowser.h"

#include "core/attributes/TextCodec.h"
#include "core/util/FileUtils.h"

#include <algorithm>
#include <filesystem>
#include <strings.h>
#include <system_error>

namespace fs = std::filesystem;

namespace {

bool isLevelFile(const fs::path& path)
{
    const std::string extension = path.extension().string();
    return strcasecmp(extension.c_str(), ".irr") == 0;
}

// Every piece plain, so that the name builds a path inside the level folder.
bool isChoosable(const std::string& name)
{
    if (name.empty() || !text::isValidUtf8(name))
        return false;
    for (size_t at = 0; at <= name.size();) {
        size_t end = name.find('/', at);
        if (end == std::string::npos)
            end = name.size();
        if (!isPlainPathName(name.substr(at, end - at).c_str()))
            return false;
        at = end + 1;
    }
    return true;
}

} // namespace

std::vector<std::string> listLevelFiles(const char* contentFolder)
{
    std::vector<std::string> names;
    const fs::path root = fs::path(contentFolder && *contentFolder ? contentFolder : ".") / "Content" / "Levels";
    std::error_code error;
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error);
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        // Entries directly in the root have depth 0, so a file with eight folders in front of it
        // is still listed, while a folder at depth 8 is not entered.
        if (it.depth() >= kMaxLevelFolderDepth)
            it.disable_recursion_pending();
        std::error_code kind;
        if (!it->is_regular_file(kind) || !isLevelFile(it->path()))
            continue;
        std::string name = it->path().lexically_relative(root).replace_extension().generic_string();
        if (!isChoosable(name))
            continue;
        names.push_back(std::move(name));
        if (names.size() >= kMaxLevelFiles)
            break;
    }
    // Names that differ just in case tie in the first comparison; byte order then decides, so the
    // result does not depend on the walk.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const int order = strcasecmp(a.c_str(), b.c_str());
        return order != 0 ? order < 0 : a < b;
    });
    return names;
}
