#pragma once

// The one object that knows which level is loaded and that changes it: it runs the queue of
// level events, loads and unloads levels, keeps the object-id registries of the loaded scene,
// writes checkpoints and the delayed save, and owns the level serializer, the definition cache
// and the progress components.

#include "core/Event.h"
#include "levels/LevelEvent.h"
#include "levels/LevelPath.h"
#include "scene/SceneObjectHandle.h"

#include <irrString.h>
#include <vector3d.h>

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace irr::scene {
class ISceneManager;
class ISceneNode;
} // namespace irr::scene
namespace irr::video {
class ITexture;
class SMaterial;
} // namespace irr::video
class DefinitionCache;
class LevelLoadProgress;
class LevelObjectRegistry;
class LevelSerializer;
class LoadingScreen;
class ObjectRegistry;
class PlayerStatus;
class SaveManager;
class SceneObject;
struct LevelMetricsTag;
struct SettingValue;
struct LevelStatistics;
struct LoadingTransition;

// Set by the developer tools' update-on-focus-lost toggle; the Game reads it at start-up.
extern bool debugUpdateOnFocusLost;

// What the level manager asks of the managers beside and above it. The Game fills them; an
// empty one means that service does not exist (tests, tools) and is skipped.
struct LevelHooks
{
    std::function<bool()> isPhysicsSimulating;
    std::function<void()> resetPhysicsTicks;
    std::function<void()> clearMenus;
    std::function<void(int launchMode)> openMainMenu;
    std::function<void()> showThanksScreen;
    std::function<void(int soundId)> playSound;
    // The music's duck target (immediate: no fade) and a rumble of both motors, for a catch.
    std::function<void(float level, bool immediate)> setMusicDuckLevel;
    std::function<void(float left, float right, float seconds)> rumble;
    std::function<void()> restartMusic;
    std::function<void()> renderLoadingFrame;
    std::function<void()> runGameFrame;
    // Player 0 exists and may be saved now (runtime active, controls free, no cutscene or dialogue).
    std::function<bool()> isPlayerSavable;
    // Player 0's absolute position, rotation and id; false without a player.
    std::function<bool(irr::core::vector3df& position, irr::core::vector3df& rotation, irr::s32& id)> getPlayerPose;
    // Stands player 0 at a pose getPlayerPose gave (a checkpoint read back), turned to its heading.
    std::function<void(const irr::core::vector3df& position, const irr::core::vector3df& rotation)> placePlayer;
    // The log's per-level report.
    std::function<void()> reportLevelEnd;
    // The render pipeline's shadow map size (the frame-rate test lowers it).
    std::function<void(int size)> setShadowQuality;
    // Reads the quest, challenge and tie files (loadProgressConfig) and measures quest progress
    // (each running tick): the progress components live above the level manager.
    std::function<void()> loadProgressConfig;
    std::function<void()> updateProgress;
    // Gives one material of a preloaded mesh the textures its mesh path and the override name
    // ask for (the rule the drawn objects use lives above the level manager).
    std::function<void(irr::video::SMaterial& material, const char* meshPath, const char* overrideName)>
        loadMaterialTextures;
    // The run's decal manager: set up for the loaded level at the end of every load, cleared at
    // every unload before the scene goes.
    std::function<void()> prepareDecals;
    std::function<void()> clearDecals;
    // The game's frame clock forgets the time a load took, so that no tick is handed it as its
    // frame time; with a count, that many following frames are not drawn while the level settles.
    std::function<void(int skipFrames)> settleFrameClock;
};

class DeveloperTools;

class LevelManager
{
public:
    static constexpr const char* kInitialLevelPath = "Content/Levels/MainScreen_Background.irr";
    static constexpr const char* kOpeningCreditsPath = "Content/Levels/OpeningCredits.irr";
    static constexpr const char* kEndingCreditsPath = "Content/Levels/EndingCredits.irr";
    static constexpr const char* kLevelDefinitionsFolder = "Content/Definitions/Levels/";
    // First ids of objects made while the level runs.
    static constexpr irr::s32 kFirstDecalId = 88000;
    static constexpr irr::s32 kFirstVariableId = 482000;
    static constexpr irr::s32 kFirstSpawnedId = 689000;

    LevelManager();
    virtual ~LevelManager();
    LevelManager(const LevelManager&) = delete;
    LevelManager& operator=(const LevelManager&) = delete;

    // Registries, the serializer, the definition cache and the progress components; fills the
    // scene-service hooks.
    virtual void init();
    // The level-event queue, once per due tick.
    virtual void update();
    // The tick while a screen pauses the world.
    virtual void updatePaused();
    // The running tick: caught check, delayed save, play time.
    virtual void updateRunning();
    // Measures the frame rate once; below 50 frames per second lowers the graphics settings.
    void runFpsAutotest();
    bool isFpsAutotestPending() const { return m_fpsAutotest; }
    // Logs "Loading initial level.", queues the first level and runs the queue at once.
    virtual void loadInitialLevel();
    virtual void unloadLevel(bool full);
    virtual void loadProgressConfig();

    // ---- level life cycle ----
    // -1 when the level file itself could not be read (a fallback may have been loaded instead).
    int loadLevel(const char* path, bool fromCheckpoint, bool discardCheckpoint, bool noLoadingFrames);
    // -1 while a checkpoint is being written.
    int restartLevel(bool discardCheckpoint);
    bool isCheckpointRestorable(const LevelPath& level) const;

    // ---- level events ----
    void queueLoadLevel(const char* path, bool fromCheckpoint, bool discardCheckpoint);
    void queueUnloadLevel(bool full);
    void queueRestartLevel();
    void queueRestartFromCheckpoint();
    // Whether the save was queued: refused while one is queued, dropped behind a level change.
    bool queueSaveCheckpoint(SceneObject* checkpoint);
    void queueClearCheckpoint();
    void queueClearMenus();
    void queueTransition(const LoadingTransition& transition);
    void queueCurrentTransition();
    void queueShowThanksScreen();
    void queueReturnToMainMenu();
    void queueCallback(std::function<void()> callable);
    bool hasQueuedLevelEvent(LevelEventType type) const;
    size_t getQueuedLevelEventCount() const { return m_events.size(); }
    const LevelEvent* getQueuedLevelEvent(size_t index) const { return m_events[index].get(); }
    // Runs the head of the queue until an event is not done yet.
    void processLevelEvents();
    void deleteLevelEvents();

    // ---- checkpoints and saves ----
    void queueSave();
    bool isSaveQueued() const { return m_saveDelay >= 0.0f; }
    void updateQueuedSave(float threshold);
    // 0, or -1 while a checkpoint write is in progress.
    int saveCheckpoint(SceneObject* checkpoint, bool withProgress);
    // Writes the current scene as a level file (".irrblvl" when binary). 0, or -1 (logged).
    int saveLevel(const char* path, bool binary);
    // The node and every object below it copy their live physics state into what is written.
    static void storePhysicsState(irr::scene::ISceneNode* node);
    bool isSavingCheckpoint() const;
    // Shared with save jobs, which clear it from their thread once the checkpoint is on disk.
    const std::shared_ptr<std::atomic<bool>>& getCheckpointSavingFlag() const { return m_checkpointSaving; }
    // The active slot's checkpoint file; for a user-made level its own file in the workshop
    // folder ("<level folder name>_Checkpoint.irrblvl"), so the slot's stays as it was.
    const irr::core::stringc& getCheckpointPath() const;

    // ---- memory ----
    // The driver's model textures, but the editor's and the skyboxes', each once.
    void collectModelTextures();
    // Model textures only the driver still holds leave every cached mesh and the driver.
    void dropUnusedModelTextures();
    const std::vector<irr::video::ITexture*>& getModelTextures() const { return m_modelTextures; }

    // ---- registries ----
    void selectObjectRegistry(irr::scene::ISceneManager* sceneManager);
    LevelObjectRegistry* getObjectRegistry() const { return m_registry; }
    ObjectRegistry* getClassRegistry(SceneObject* classObject);
    void deleteObjectRegistries();
    void onLevelDeserialized();
    // Tells every scene object of the loaded scene, in scene order, that the level is in place.
    void notifyLevelLoaded();
    // The Settings' value-changed handler (registered by init, removed when the level manager
    // or the settings go): every scene object of the scene hears the key and the setting's
    // value as text.
    void onSettingChanged(const char* key, const SettingValue& value);
    void setOwningClassObject(SceneObject* object, SceneObject* classObject);
    void assignClassObjects(irr::scene::ISceneNode* node, bool recursive);
    void registerObjectTree(irr::scene::ISceneNode* node, bool recursive);
    SceneObject* findOwningClassObject(SceneObject* object, bool includeSelf) const;
    bool hasOwningClassObject(SceneObject* object) const { return m_owningClass.count(object) != 0; }
    void registerObjectId(SceneObject* object);
    void registerObjectIdsRecursive(SceneObject* object);
    void unregisterObjectId(SceneObject* object);
    SceneObject* findObjectById(irr::s32 id, irr::scene::ISceneNode* context = nullptr);
    SceneObject* findObjectByIdInMap(irr::s32 id);
    irr::s32 getFreeObjectId(SceneObject* object, irr::s32 id);
    void addSpawnedObject(SceneObject* object, irr::s32 firstId);
    // Gives an object an id while the level is edited or baked: 0 and no change while the
    // game runs; otherwise the first free id at or above the wanted one (requestedId, or the
    // object's own when -1), registered; -1 when none was wanted.
    irr::s32 assignObjectId(SceneObject* object, irr::s32 requestedId);

    // ---- accessors ----
    void setSaveManager(SaveManager* saveManager) { m_saveManager = saveManager; }
    SaveManager* getSaveManager() const { return m_saveManager; }
    LevelHooks& hooks() { return m_hooks; }
    LevelSerializer* getSerializer() const { return m_serializer.get(); }
    DefinitionCache* getDefinitionCache() const { return m_definitionCache.get(); }
    LevelLoadProgress* getLevelLoadProgress() const { return m_progress.get(); }
    void resetLoadProgress();
    int getLaunchMode() const { return m_launchMode; }
    // 3: a user-made level started from the workshop screen.
    void setLaunchMode(int mode);
    static constexpr int kUserLevelLaunchMode = 3;
    // A user-made level is played: launch mode 3 (but for the main menu's background level) or a
    // level under "Content/Workshop/" (letters A to Z folded). It writes only its own variables
    // and leaves the save slot's resume point and checkpoint alone.
    bool isUserLevel() const { return m_level.isUserMade(); }
    const irr::core::stringc& getLevelPath() const { return m_level.path; }
    // The level the game starts in instead of the menu's (a developer's choice): a path inside
    // Content/ only; false (and a warning) for any other.
    bool setInitialLevelPath(const char* path);
    // The start-up was given a level of its own (setInitialLevelPath took it).
    bool hasNamedStartLevel() const { return m_namedStartLevel; }
    // A return to the main menu opened the menus: no level change is left pending unless one
    // was queued meanwhile.
    void endMenuReturn();
    const irr::core::stringc& getLastGameplayLevelPath() const { return m_lastGameplayLevelPath; }
    void setLastGameplayLevelPath(const char* path) { m_lastGameplayLevelPath = path ? path : ""; }
    // The level the demo's level selection chose to follow its controls level ("" for none).
    void setNextLevelPath(const char* path) { m_nextLevelPath = path ? path : ""; }
    const irr::core::stringc& getNextLevelPath() const { return m_nextLevelPath; }
    SceneObject* getLevelInfo() const { return m_levelInfo.get(); }
    // Also raises the expected node count of the load progress to the LevelInfo's object count.
    void setLevelInfo(SceneObject* levelInfo, int objectCount = 0);
    // Start from a camera: the next level read places the player's prefab at the stored pose
    // (a developer's way of playing from where the free camera looks). The flag holds for the
    // one load that follows and is cleared when that load ends.
    void setStartFromCamera(const irr::core::vector3df& position, const irr::core::vector3df& rotation);
    bool isStartFromCamera() const { return m_startFromCamera; }
    // The stored pose while the flag is set; false otherwise.
    bool getStartCamera(irr::core::vector3df& position, irr::core::vector3df& rotation) const;
    SceneObject* getNodePickObject() const { return m_nodePick.get(); }
    void setNodePickObject(SceneObject* object) { m_nodePick.set(object); }
    // A level without a picker gets one while the runtime runs (made by type id).
    void ensureNodePicker(irr::scene::ISceneManager* smgr);
    float getLoadProgress() const;
    float getPlayTime() const;
    LevelMetricsTag* getLevelMetrics() const { return m_metrics.get(); }
    LevelStatistics* getLevelStatistics() const;
    PlayerStatus* getPlayerStatus() const { return m_playerStatus.get(); }
    LoadingTransition& getTransitionSettings();
    bool isMainMenuLevel() const { return m_level.isMenu(); }
    bool isTestLevel() const { return m_level.test; }
    void stopPlayTime() { m_noPlayTime = true; }
    // Reports the level's end to the log now (the reportLevelEnd hook); the unload then
    // reports it no more.
    void reportLevelEnd();
    irr::core::stringc getLevelFileName() const;
    static irr::core::stringc getLevelDisplayName(const char* path);
    // The display name of the current level; a user-made level's is its workshop entry's title
    // (the file name when that is empty).
    irr::core::stringw getCurrentLevelTitle() const;

    bool isLoading() const { return m_loading; }
    // Running ticks since the current level was loaded, counted up to 100.
    int getTicksSinceLoad() const { return m_ticksSinceLoad; }
    bool isUnloading() const { return m_unloading; }
    bool isSceneLoading() const { return m_sceneLoading; }
    bool isLoadedFromCheckpoint() const { return m_loadedFromCheckpoint; }
    bool isLevelReady() const { return m_levelReady; }
    // The last queued level event is a load or a return to the main menu (the loading screen
    // refuses a second change then).
    bool isLevelChangePending() const;
    // From the queueing of a load or a return to the main menu until that load starts, and
    // until the end of every unload (the Game's changing-level test).
    bool isChangingLevel() const { return m_levelChangePending; }
    bool isCreditsLevel() const { return m_creditsLevel; }
    bool isTutorialLevel() const { return m_tutorialLevel; }
    bool isFinalBeachLevel() const { return m_finalBeachLevel; }
    bool isDebugTimeScaleActive() const { return m_debugTimeScaleActive; }
    // The developer tools' fast forward is on (the time-scale override of sound and HUD).
    void setDebugTimeScaleActive(bool active) { m_debugTimeScaleActive = active; }
    // Makes the developer tools (developer mode) or lets them go; null while there are none.
    void enableDeveloperTools(bool enabled);
    DeveloperTools* getDeveloperTools() const { return m_developerTools.get(); }
    LoadingScreen* getLoadingScreen() const { return m_loadingScreen.get(); }
    // The particle objects whose particles the water-ripple pass draws; not held: an emitter
    // leaves the list when it goes, and an unload empties it.
    void addRippleEmitter(irr::scene::ISceneNode* emitter);
    void removeRippleEmitter(irr::scene::ISceneNode* emitter);
    const std::vector<irr::scene::ISceneNode*>& getRippleEmitters() const { return m_rippleEmitters; }

    // The level events of the Game's wiring.
    Event<> beforeUnload;
    Event<> afterUnload;
    Event<> beforeLoad;
    Event<> afterLoad;
    // True when the level came from its checkpoint or is the same path as before.
    Event<bool> levelEntered;
    Event<> restarted;
    Event<> beforeCheckpoint;
    Event<> afterCheckpoint;
    // Every time the registries are rebuilt from the scene.
    Event<> levelDeserialized;
    // The level's clock was set (LevelInfo::setGameTimeMinutes): the old and the new minute
    // of the day. Time that passes by itself does not fire it.
    Event<irr::s32, irr::s32> gameTimeSet;

protected:
    void registerTagNames();
    void fillSceneServices();
    void ensureLevelObjects();
    // The meshes of the creatures the save carries, loaded ahead with their textures so that
    // the pack and the journal show them without a hitch; a loading frame every six meshes.
    void preloadInventoryMeshes(irr::scene::ISceneManager* smgr);
    void applyLevelDefinitions();
    bool readScene(const char* path);
    // A full unload drops every unused mesh; otherwise only those loaded for one level.
    void releaseMeshes(bool full);
    // False on platforms that keep what a full unload would free.
    static bool canReleaseMemory();
    // Writes a user-made level's checkpoint to its own file; false (logged) when it could not.
    bool writeUserCheckpoint(const std::string& bytes);
    void appendEvent(std::unique_ptr<LevelEvent> event);
    void refuse(LevelEventType type);
    irr::scene::ISceneManager* sceneManager() const;

    LevelHooks m_hooks;
    SaveManager* m_saveManager = nullptr;
    std::deque<std::unique_ptr<LevelEvent>> m_events;
    std::unique_ptr<LevelSerializer> m_serializer;
    std::unique_ptr<LoadingScreen> m_loadingScreen;
    std::vector<irr::scene::ISceneNode*> m_rippleEmitters;
    // Not held: rebuilt by every collect, read at once.
    std::vector<irr::video::ITexture*> m_modelTextures;
    std::unique_ptr<DefinitionCache> m_definitionCache;
    std::unique_ptr<LevelLoadProgress> m_progress;
    std::unique_ptr<LevelMetricsTag> m_metrics;
    std::unique_ptr<PlayerStatus> m_playerStatus;
    std::unique_ptr<DeveloperTools> m_developerTools;
    SceneObjectHandle m_levelInfo;
    SceneObjectHandle m_nodePick;

    std::map<irr::scene::ISceneManager*, std::unique_ptr<LevelObjectRegistry>> m_registries;
    LevelObjectRegistry* m_registry = nullptr;
    std::map<SceneObject*, SceneObject*> m_owningClass;
    std::map<SceneObject*, std::unique_ptr<ObjectRegistry>> m_classRegistries;
    SceneObject* m_currentClass = nullptr;

    // The level played, classified when its path entered.
    LevelPath m_level;
    irr::core::stringc m_nextLevelPath;
    irr::core::stringc m_lastGameplayLevelPath;
    int m_launchMode = 1;
    // The user-made level's checkpoint file, the level it belongs to, and whether it was written
    // since that level was started afresh.
    irr::core::stringc m_userCheckpointPath;
    irr::core::stringc m_userCheckpointLevel;
    bool m_userCheckpointSaved = false;
    std::shared_ptr<std::atomic<bool>> m_checkpointSaving;
    bool m_servicesFilled = false;
    bool m_loading = false;
    bool m_unloading = false;
    bool m_sceneLoading = false;
    bool m_loadedFromCheckpoint = false;
    bool m_levelReady = false;
    bool m_levelChangePending = false;
    bool m_namedStartLevel = false;
    bool m_creditsLevel = false;
    bool m_tutorialLevel = false;
    bool m_finalBeachLevel = false;
    bool m_noPlayTime = false;
    bool m_recordPlayTime = true;
    bool m_debugTimeScaleActive = false;
    bool m_startFromCamera = false;
    irr::core::vector3df m_startCameraPosition;
    irr::core::vector3df m_startCameraRotation;
    float m_saveDelay = -1.0f;
    float m_caughtTimer = 0.0f;
    bool m_fpsAutotest = false;
    float m_fpsAutotestTimer = 0.0f;
    int m_ticksSinceLoad = 0;
    // Our handlers on other objects' Events (the settings' value changes); declared last, so
    // they go first.
    OwnerLinkList m_handlerLinks;
};
