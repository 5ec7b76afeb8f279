/*
 * Prepares a process for loading whole levels. It first moves into a fresh temporary folder, so
 * that relative paths land there, and then brings up the level device, the physics and the type
 * registrations in that order. The folder's path stays in a file-wide variable because an atexit
 * handler takes no arguments.
 */
#include "GameLevelFuzzSupport.h"

#include "LevelFuzzSupport.h"
#include "PhysicsFuzzSupport.h"

#include "animators/AnimatorTypes.h"
#include "camera/CameraObject.h"
#include "characters/CharacterObject.h"
#include "gameplay/GameplayTypes.h"
#include "navigation/NavMeshObject.h"
#include "objects/ObjectTypes.h"
#include "sound/SoundObject.h"
#include "triggers/TriggerSystem.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

std::filesystem::path workFolder;

void removeWorkFolder()
{
    std::error_code ignored;
    if (!workFolder.empty())
        std::filesystem::remove_all(workFolder, ignored);
}

} // namespace

void fuzz::startGameTypes(const char* folderPrefix)
{
    const std::string pattern = std::string("/tmp/") + folderPrefix + "_XXXXXX";
    // mkdtemp writes the chosen name over the X's, so it needs a writable, NUL-terminated copy.
    std::vector<char> folder(pattern.begin(), pattern.end());
    folder.push_back('\0');
    if (!mkdtemp(folder.data()) || chdir(folder.data()) != 0)
        std::abort();
    workFolder = folder.data();
    std::atexit(removeWorkFolder);

    levelDevice();
    registerStandardAnimatorTypes();
    levelPhysics();
    registerTriggerTypes();
    registerSoundTypes();
    registerCameraTypes();
    registerNavigationTypes();
    registerCharacterTypes();
    registerObjectTypes();
    registerGameplayTypes();
}
