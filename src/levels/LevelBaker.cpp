#include "levels/LevelBaker.h"

#include "core/RunState.h"
#include "core/attributes/TextCodec.h"
#include "core/log/Log.h"
#include "core/util/FileUtils.h"
#include "levels/LevelManager.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace {

bool endsWith(const std::string& text, const char* suffix)
{
    const std::string tail(suffix);
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool isBakedLevelSource(const std::string& path)
{
    // Only a name that ends in ".irr": the binary form is written to path + "blvl", and any
    // other name ("A.irr.bak") would have its own file overwritten.
    if (!endsWith(path, ".irr"))
        return false;
    for (const char* excluded : {"/BugDemos/", "/Prototypes/", "/Test/", "/Trailer/"})
        if (path.find(excluded) != std::string::npos)
            return false;
    return true;
}

} // namespace

ToolCounts bakeBinaryLevels(LevelManager& levels, bool all)
{
    ToolCounts counts;
    irr::core::array<irr::core::stringw> files;
    collectFilesRecursive(L"Content/Levels/", files, true);

    levels.unloadLevel(true);
    const bool wasRuntimeActive = runState().runtimeActive;
    runState().runtimeActive = false;
    std::error_code error;
    for (irr::u32 i = 0; i < files.size(); ++i) {
        const std::string path = text::wideToUtf8(files[i].c_str());
        if (!isBakedLevelSource(path))
            continue;
        if (!all && std::filesystem::exists(path + "blvl", error)) {
            ++counts.skipped;
            continue;
        }
        // A level that did not read would be saved as whatever the load fell back on.
        if (levels.loadLevel(path.c_str(), false, false, true) != 0) {
            logFormat("ERROR: Could not bake the level %s: it could not be read", path.c_str());
            ++counts.failed;
        } else if (levels.saveLevel(path.c_str(), true) != 0) {
            logFormat("ERROR: Could not bake the level %s: its binary form could not be written", path.c_str());
            ++counts.failed;
        } else {
            ++counts.written;
        }
        levels.unloadLevel(true);
    }
    runState().runtimeActive = wasRuntimeActive;
    return counts;
}
