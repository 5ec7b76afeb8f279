// Any bytes as a level with the player in it (directly or through its prefab class file), with
// the player's definition beside it, loaded by the level manager through the game's factories
// over real Bullet, run for a few ticks and unloaded: whatever multipliers, heights, ids,
// colours, colour paths or prefab children they give the player, and whatever tool and lure
// prefabs lie beside it, nothing crashes, hangs or leaks, and no freed player stays player 0.
//
// The input is the level file, optionally followed by further files, each introduced by a line
// "<!--@ Content/...path -->"; "Content/Definitions/Player.xml" is the player's definition and
// "Content/Classes/..." a prefab the level names. The files are written into a private folder
// that the target works in, so that the definition cache and the class loader read them as the
// game reads its own.
#include "LevelFuzzSupport.h"
#include "CharacterLevelTick.h"
#include "GameLevelFuzzSupport.h"

#include "core/RunState.h"
#include "core/Timer.h"
#include "core/util/FileUtils.h"
#include "gameplay/GameplayTypes.h"
#include "gameplay/LureSystem.h"
#include "gameplay/PlayerColors.h"
#include "gameplay/PlayerObject.h"
#include "levels/LevelManager.h"
#include "scene/SceneServices.h"

#include <ISceneManager.h>
#include <IrrlichtDevice.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace irr;

namespace {

constexpr const char* kLevelPath = "Content/Levels/PlayerFuzz.irr";
constexpr const char* kFileMarker = "<!--@ ";
constexpr std::size_t kMaxFiles = 8;

fuzz::StepClock stepClock;
Timer frameTimer(0.0f, L"FuzzFrame", stepClock);
std::unique_ptr<LevelManager> levels;

// A file the input may write: under Content/, relative, of plain path characters, no "..".
bool isWritablePath(const std::string& path)
{
    if (path.rfind("Content/", 0) != 0 || path.size() > 200 || hasParentComponent(path))
        return false;
    for (char c : path)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '_' || c == '-' || c == '.'))
            return false;
    return path.back() != '/';
}

void writeFile(const std::string& path, const std::string& bytes)
{
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Splits the input at the marker lines and writes the level and each named file.
void writeInputFiles(const std::string& bytes)
{
    std::error_code ignored;
    std::filesystem::remove_all("Content", ignored);
    std::size_t marker = bytes.find(kFileMarker);
    writeFile(kLevelPath, bytes.substr(0, marker));
    for (std::size_t files = 0; marker != std::string::npos && files < kMaxFiles; ++files) {
        const std::size_t nameStart = marker + std::char_traits<char>::length(kFileMarker);
        const std::size_t nameEnd = bytes.find(" -->", nameStart);
        if (nameEnd == std::string::npos)
            return;
        const std::string path = bytes.substr(nameStart, nameEnd - nameStart);
        std::size_t contentStart = nameEnd + 4;
        if (contentStart < bytes.size() && bytes[contentStart] == '\n')
            ++contentStart;
        marker = bytes.find(kFileMarker, contentStart);
        if (isWritablePath(path))
            writeFile(path, bytes.substr(contentStart,
                                         marker == std::string::npos ? std::string::npos : marker - contentStart));
    }
}

// One game tick as the game runs it: the pre-tick, the physics step with the characters but
// the players after it, the running tick, the scene's animation (the player's own tick).
void tick(scene::ISceneManager* smgr, std::int64_t milliseconds)
{
    fuzz::tickCharacterLevel(smgr, stepClock, frameTimer, milliseconds);
    runState().viewRendered.fire();
}

// What the HUD, the cameras, the input and the tools ask of player 0 between ticks.
void askThePlayer()
{
    PlayerObject* player = runState().getPlayer(0);
    if (!player)
        return;
    for (s32 action = -1; action < 40; ++action)
        (void)player->isActionAllowed(action);
    (void)player->isFreeToInteract();
    (void)player->getEyePosition();
    (void)player->isInFront(core::vector3df(1.0f, 0.0f, 1.0f));
    (void)player->getWalkSpeed();
    (void)player->getScopeOpenDelay();
    (void)player->getHeldToolIndex();
    (void)player->getToolName(0);
    (void)player->hasSeveralLures();
    player->setUiSoundPlaying(true);
    player->setUiSoundPlaying(false);
    player->setLookTarget("@1");
    player->setLookTarget(nullptr);
    // A script's UI requests: the three screens, and one that names none.
    static const s32 requests[] = {8, 9, 10, 42};
    static std::size_t nextRequest = 0;
    player->setPendingUiRequest(requests[nextRequest++ % 4]);
    for (LureSystem* lure : getAllLureSystems()) {
        (void)lure->hasDestroyedObject();
        lure->runPickupTrigger();
        lure->onCollected();
    }
    for (int index = -1; index < 12; ++index) {
        (void)getPlayerColor(index);
        (void)getPlayerColorPath(index);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startGameTypes("player_level");
    // Class instances make their tool and lure systems as in the game.
    sceneServices().createClassSystem = createClassSystem;
    runState().gameTimer = &frameTimer;
    levels = std::make_unique<LevelManager>();
    levels->init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    scene::ISceneManager* smgr = fuzz::levelDevice()->getSceneManager();
    writeInputFiles(std::string(reinterpret_cast<const char*>(data), size));
    runState().runtimeActive = true;
    levels->loadLevel(kLevelPath, false, false, true);
    // A long frame, a few ordinary ones (the player links its prefab at the second) and one of
    // nothing.
    for (std::int64_t step : {200, 16, 16, 16, 0}) {
        tick(smgr, step);
        askThePlayer();
    }
    levels->unloadLevel(false);
    if (runState().getPlayer(0))
        std::abort(); // a player outlived its level
    // Player 0 made and destroyed outside a level, as the editor and a clone do.
    runState().runtimeActive = false;
    levels->loadLevel(kLevelPath, false, false, true);
    tick(smgr, 16);
    levels->unloadLevel(false);
    clearPlayerColors();
    fuzz::resetScene(smgr);
    // Bodies and controllers released while a step ran go now.
    fuzz::stepPhysics(0.0f);
    return 0;
}
