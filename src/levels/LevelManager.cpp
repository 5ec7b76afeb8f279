/*
 * Runs the level life cycle: queued events, loading and unloading scenes, checkpoints, delayed
 * saves and the object id spaces. The queue functions append events, and update() runs them in
 * order, each staying at the front until it reports that it is done. init() must come first, since
 * it makes the serializer, metrics and caches and fills the scene services that objects use to
 * reach this manager. Each load and unload ends in onLevelDeserialized, which rebuilds ids and
 * class ownership from the scene as it then stands. Work that belongs to higher layers goes
 * through m_hooks, whose members may be empty.
 */
#include "levels/LevelManager.h"

#include "levels/DeveloperTools.h"

#include "content/scene/DefinitionCache.h"
#include "content/scene/LevelSerializer.h"
#include "content/scene/SceneFileLoader.h"
#include "content/scene/SceneLoading.h"
#include "core/DeviceAccess.h"
#include "core/RunState.h"
#include "core/SaveBuffers.h"
#include "core/Settings.h"
#include "core/attributes/AttributeSet.h"
#include "core/attributes/TextCodec.h"
#include "core/jobs/WorkerPool.h"
#include "core/log/Log.h"
#include "core/log/StartupTimeline.h"
#include "core/platform/Platform.h"
#include "core/util/FileUtils.h"
#include "gui/ScreenManager.h"
#include "levels/LevelInfo.h"
#include "levels/LevelList.h"
#include "levels/LevelLoadProgress.h"
#include "levels/LevelMetrics.h"
#include "levels/LevelObjectRegistry.h"
#include "levels/LevelPath.h"
#include "levels/LoadingScreen.h"
#include "levels/PlayerStatus.h"
#include "levels/SaveFile.h"
#include "levels/SaveManager.h"
#include "levels/Workshop.h"
#include "scene/ObjectRegistry.h"
#include "scene/SceneLog.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectTypes.h"
#include "scene/SceneSearch.h"
#include "scene/SceneServices.h"
#include "scene/SubLevelObject.h"
#include "scene/Tags.h"
#include "scene/UserLevelPaths.h"

#include <IAnimatedMesh.h>
#include <IMesh.h>
#include <IMeshBuffer.h>
#include <IMeshCache.h>
#include <ISceneManager.h>
#include <ISceneNodeFactory.h>
#include <ITimer.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>

#include <algorithm>
#include <cctype>
#include <cstring>

using namespace irr;

bool debugUpdateOnFocusLost = false;

namespace {

// Keeps one long frame from jumping the timers: a stall of 0.5 seconds counts as 0.1, and a
// negative step counts as 0.
float clampFrame(float dt) { return dt < 0.0f ? 0.0f : (dt > 0.1f ? 0.1f : dt); }

// The loop ends at the first terminator, so the last comparison decides on length: "ab" against
// "abc" compares the terminator with 'c' and fails. The casts matter because tolower is undefined
// for negative char values. Neither pointer may be null.
bool equalsIgnoringCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

// Frames left undrawn after a load while the new level's first updates settle it.
constexpr int kFramesSkippedAfterLoad = 5;

bool isClass(scene::ISceneNode* node) { return sceneObjectCast(node, SOT_CLASS) != nullptr; }

// Lists the class instances below the node, a parent before those nested in it, and leaves out the
// node itself. The walk goes on inside an instance, so nested instances are found as well.
void collectClasses(scene::ISceneNode* node, std::vector<SceneObject*>& out)
{
    for (scene::ISceneNode* child : node->getChildren()) {
        if (isClass(child))
            out.push_back(isSceneObjectType(child));
        collectClasses(child, out);
    }
}

// The id space the object belongs to: its class instance's, else the level's.
ObjectRegistry* scopeRegistryOf(LevelManager& manager, SceneObject* object)
{
    if (SceneObject* cls = manager.findOwningClassObject(object, false))
        return manager.getClassRegistry(cls);
    return manager.getObjectRegistry();
}

// The flag is read by serializing the whole object into a temporary set. An object that does not
// write the attribute counts as false.
bool usesCheckpointAsSpawn(SceneObject* checkpoint)
{
    AttributeSet attributes;
    checkpoint->serializeAttributes(&attributes);
    return attributes.existsAttribute("UseCheckpointAsSpawn") && attributes.getAttributeAsBool("UseCheckpointAsSpawn");
}

} // namespace

LevelManager::LevelManager()
    : m_loadingScreen(std::make_unique<LoadingScreen>(this)),
      m_checkpointSaving(std::make_shared<std::atomic<bool>>(false))
{
    if (Settings* settings = Settings::getInstance())
        m_fpsAutotest = settings->getBool("System_FPSTest");
    setLevelInfoManager(this);
}

LevelManager::~LevelManager()
{
    // Unregisters only itself: if another manager has taken the place since, that one stays.
    if (levelInfoManager() == this)
        setLevelInfoManager(nullptr);
    // The services capture this manager by pointer, so they must be emptied before it goes. A
    // manager that never ran init() filled none and must not wipe those of another. A service
    // added to fillSceneServices needs its reset in this list too.
    if (m_servicesFilled) {
        SceneServices& s = sceneServices();
        s.registerObjectId = nullptr;
        s.addToTypeLists = nullptr;
        s.removeFromTypeLists = nullptr;
        s.removeFromLevelTagLists = nullptr;
        s.addToTagList = nullptr;
        s.removeFromTagList = nullptr;
        s.findOwningClassObject = nullptr;
        s.setOwningClassObject = nullptr;
        s.addToClassRegistry = nullptr;
        s.removeFromClassRegistry = nullptr;
        s.getLevelRegistry = nullptr;
        s.getClassRegistry = nullptr;
        s.registerSpawnedObject = nullptr;
        s.setElementsDirty = nullptr;
        s.getLevelFileName = nullptr;
        s.getLevelPath = nullptr;
        s.isLevelLoading = nullptr;
        s.isUserLevel = nullptr;
        s.getDefinitionAttributes = nullptr;
        s.isSavingCheckpoint = nullptr;
        s.markSensed = nullptr;
    }
    deleteLevelEvents();
    m_classRegistries.clear();
    m_owningClass.clear();
    deleteObjectRegistries();
    if (m_saveManager && m_saveManager->getLevelManager() == this)
        m_saveManager->setLevelManager(nullptr);
}

scene::ISceneManager* LevelManager::sceneManager() const
{
    IrrlichtDevice* device = getGameDevice();
    return device ? sceneManagerOf(device) : nullptr;
}

void LevelManager::init()
{
    registerLevelInfoType();
    selectObjectRegistry(sceneManager());
    m_progress = std::make_unique<LevelLoadProgress>();
    // The hook is looked up when a frame is due, not when this function is stored, so m_hooks may
    // be filled or changed after init().
    m_progress->renderLoadingFrame = [this] {
        if (m_hooks.renderLoadingFrame)
            m_hooks.renderLoadingFrame();
    };
    m_progress->runGameFrame = [this] {
        if (m_hooks.runGameFrame)
            m_hooks.runGameFrame();
    };
    // Without a device there is no serializer. The code that uses m_serializer therefore tests it
    // first, and saveLevel returns -1.
    if (scene::ISceneManager* smgr = sceneManager()) {
        m_serializer = std::make_unique<LevelSerializer>(smgr);
        CheckpointHooks& checkpoints = m_serializer->checkpointHooks();
        checkpoints.saveCheckpoint = [this](SceneObject* checkpoint) { return saveCheckpoint(checkpoint, true) == 0; };
        checkpoints.playSound = [this](s32 soundId) {
            if (m_hooks.playSound)
                m_hooks.playSound(soundId);
        };
        // The two kinds of level keep separate resume points: a user-made level answers from this
        // manager's own flag, any other from the save manager.
        checkpoints.hasAutomaticSave = [this] {
            if (isUserLevel())
                return m_userCheckpointSaved;
            return m_saveManager && m_saveManager->hasAutoSave();
        };
    }
    m_definitionCache = std::make_unique<DefinitionCache>();
    m_metrics = std::make_unique<LevelMetricsTag>();
    m_playerStatus = std::make_unique<PlayerStatus>();
    m_definitionCache->clear();
    // This overwrites m_level, so a start level named through setInitialLevelPath lasts only if it
    // is set after init().
    m_level = classifyLevelPath(kInitialLevelPath, m_launchMode);
    fillSceneServices();
    if (Settings* settings = Settings::getInstance()) {
        const Callback<const char*, const SettingValue&> handler(this, &LevelManager::onSettingChanged);
        // A second init does not hear every change twice.
        settings->valueChanged.removeHandler(handler);
        settings->valueChanged.addHandler(handler, &m_handlerLinks);
    }
    loadLevelList();
}

void LevelManager::fillSceneServices()
{
    SceneServices& s = sceneServices();
    m_servicesFilled = true;
    s.registerObjectId = [this](SceneObject* object, s32 requestedId) { return assignObjectId(object, requestedId); };
    s.addToTypeLists = [this](SceneObject* object, s32 type) {
        if (m_registry)
            m_registry->addToTypeLists(object, type);
    };
    // Besides leaving the type lists, the object loses its owner entry and any class registry held
    // for it. Both maps are keyed by raw pointer, so an entry left behind would pass to a later
    // object created at the same address.
    s.removeFromTypeLists = [this](SceneObject* object, s32 type) {
        if (m_registry)
            m_registry->removeFromTypeLists(object, type);
        m_owningClass.erase(object);
        m_classRegistries.erase(object);
    };
    s.removeFromLevelTagLists = [this](SceneObject* object) {
        if (m_registry)
            m_registry->removeFromTagLists(object);
    };
    // An object with an owner is listed twice: in the level's registry and in that of its class
    // instance. Removal below mirrors this, and a change to one of the pair needs the same change
    // in the other.
    s.addToTagList = [this](SceneObject* object, s32 tagId, SceneObject* owner) {
        if (m_registry)
            m_registry->addToTagList(object, tagId);
        if (ObjectRegistry* cls = owner ? getClassRegistry(owner) : nullptr)
            cls->addToTagList(object, tagId);
    };
    s.removeFromTagList = [this](SceneObject* object, s32 tagId, SceneObject* owner) {
        if (m_registry)
            m_registry->removeFromTagList(object, tagId);
        if (ObjectRegistry* cls = owner ? getClassRegistry(owner) : nullptr)
            cls->removeFromTagList(object, tagId);
    };
    s.findOwningClassObject = [this](SceneObject* object) { return findOwningClassObject(object, false); };
    s.setOwningClassObject = [this](SceneObject* object, SceneObject* cls) { setOwningClassObject(object, cls); };
    // Three separate lists are filled here: ids, objects and tags. removeFromClassRegistry undoes
    // the same three, so that no list keeps a pointer to an object that has left the class.
    s.addToClassRegistry = [this](SceneObject* cls, SceneObject* object) {
        if (ObjectRegistry* registry = getClassRegistry(cls)) {
            registry->registerIds(cls, object);
            registry->addObject(object);
            registry->addToTagLists(object);
        }
    };
    s.removeFromClassRegistry = [this](SceneObject* cls, SceneObject* object) {
        if (ObjectRegistry* registry = getClassRegistry(cls)) {
            registry->unregisterId(object);
            registry->removeObject(object);
            registry->removeFromTagLists(object);
        }
    };
    s.getLevelRegistry = [this]() -> ObjectRegistry* { return m_registry; };
    s.getClassRegistry = [this](SceneObject* cls) { return getClassRegistry(cls); };
    // Ids 0 and -1 stand for "no id", so the search for a free one starts at kFirstSpawnedId. Any
    // other id is tried first as it is, and addSpawnedObject counts up from it if another object
    // holds it.
    s.registerSpawnedObject = [this](SceneObject* object) {
        const s32 id = object->getID();
        addSpawnedObject(object, id == 0 || id == -1 ? kFirstSpawnedId : id);
    };
    s.setElementsDirty = [] {
        if (LevelInfo* info = LevelInfo::getCurrent())
            info->setElementsDirty();
    };
    s.getLevelFileName = [this] { return getLevelFileName(); };
    s.getLevelPath = [this] { return m_level.path; };
    s.isLevelLoading = [this] { return m_loading; };
    s.isUserLevel = [this] { return isUserLevel(); };
    // The attributes stay with the cache's definition and are handed out without an extra
    // reference. unloadLevel clears that cache, so a caller should not keep the pointer across a
    // level change.
    s.getDefinitionAttributes = [this](const c8* path) -> io::IAttributes* {
        Definition* definition = m_definitionCache ? m_definitionCache->get(path ? path : "") : nullptr;
        return definition ? definition->attributes : nullptr;
    };
    s.isSavingCheckpoint = [this] { return isSavingCheckpoint(); };
    s.markSensed = [this](const c8* path) {
        if (m_saveManager && path)
            m_saveManager->setSensed(path);
    };
}

// Repeating the same state does nothing, so the running tools and their state survive a second
// enable.
void LevelManager::enableDeveloperTools(bool enabled)
{
    if (enabled && !m_developerTools)
        m_developerTools = std::make_unique<DeveloperTools>(*this);
    else if (!enabled && m_developerTools)
        m_developerTools.reset();
}

void LevelManager::update()
{
    processLevelEvents();
    // Runs once, after a little more than 3 seconds of updates. The member flag ends it for this
    // run, and runFpsAutotest clears the stored setting so that the next start does not repeat it.
    if (m_fpsAutotest) {
        m_fpsAutotestTimer += runState().getDeltaTime();
        if (m_fpsAutotestTimer > 3.0f) {
            runFpsAutotest();
            m_fpsAutotest = false;
        }
    }
    if (m_loadingScreen)
        m_loadingScreen->update();
}

// Judges by the last frame's time alone, not by an average. A step of 0.025 seconds gives 40 fps,
// below the limit of 50, and lowers the graphics settings; a step of 0.016 gives 62.5 and leaves
// them. The test setting is cleared and saved in both cases.
void LevelManager::runFpsAutotest()
{
    const float dt = runState().getDeltaTime();
    const float fps = dt > 0.0f ? 1.0f / dt : 0.0f;
    logFormat("FPS Autotest = %0.6f", fps);
    Settings* settings = Settings::getInstance();
    if (fps < 50.0f) {
        if (settings) {
            settings->setInt("Graphics_Antialiasing", 0);
            settings->setInt("Graphics_ShadowQuality", 512);
            settings->setBool("Graphics_Vsync", false);
        }
        if (m_hooks.setShadowQuality)
            m_hooks.setShadowQuality(512);
    }
    if (settings) {
        settings->setBool("System_FPSTest", false);
        settings->save();
    }
}

void LevelManager::setLevelInfo(SceneObject* levelInfo, int objectCount)
{
    m_levelInfo.set(levelInfo);
    // The expected count is only ever raised here, because several LevelInfo objects may report
    // during one load. After a reset, reports of 300 and then 40 leave 300, so the bar does not
    // jump forward on the smaller number.
    if (levelInfo && m_progress && objectCount > m_progress->expectedCount)
        m_progress->expectedCount = objectCount;
}

void LevelManager::updatePaused()
{
    if (m_developerTools)
        m_developerTools->tick();
}

void LevelManager::updateRunning()
{
    if (m_developerTools)
        m_developerTools->tick();
    // The metrics are made in init(), so before it nothing below runs.
    if (!m_metrics)
        return;
    if (m_hooks.updateProgress)
        m_hooks.updateProgress();
    if (m_ticksSinceLoad < 100)
        ++m_ticksSinceLoad;
    const float dt = clampFrame(runState().getDeltaTime());

    // Being caught: a cooldown of 2 seconds of transition-free play between two catches.
    const bool transition = m_loadingScreen && m_loadingScreen->isTransitionActive();
    if (m_playerStatus && !runState().getPlayer(0))
        m_playerStatus->update();
    // Time spent in a transition does not count towards the cooldown. loadLevel also sets the
    // timer to 0, so the player has 2 seconds after each load before being caught.
    if (m_caughtTimer < 2.0f && !transition)
        m_caughtTimer += dt;
    // A queued event that would replace the level blocks the catch, as its restart would otherwise
    // be added to a change already on its way.
    if (m_caughtTimer >= 2.0f && !transition && m_playerStatus && m_playerStatus->primaryLevel >= 100.0f
        && !hasQueuedLevelEvent(LevelEventType::RestartFromCheckpoint)
        && !hasQueuedLevelEvent(LevelEventType::RestartLevel) && !hasQueuedLevelEvent(LevelEventType::LoadLevel)
        && !hasQueuedLevelEvent(LevelEventType::ReturnToMainMenu)) {
        // primaryLevel can stay at 100 or more for several frames until the restart has run.
        // Zeroing the timer keeps those frames from counting and sounding the same catch again.
        m_caughtTimer = 0.0f;
        ++m_metrics->caughtCount;
        if (m_hooks.playSound)
            m_hooks.playSound(100);
        if (m_hooks.setMusicDuckLevel)
            m_hooks.setMusicDuckLevel(0.5f, false);
        if (m_hooks.rumble)
            m_hooks.rumble(1.0f, 1.0f, 0.2f);
        if (m_loadingScreen)
            m_loadingScreen->queueCheckpointRestart();
    }

    // The threshold makes a queued save wait for 2 seconds of play in a savable state, which
    // gathers requests made close together into one write.
    updateQueuedSave(2.0f);

    // Menu levels, the credits and the updates that run during a load are left out of the play
    // time.
    if (!m_noPlayTime && !m_creditsLevel && !m_loading)
        m_metrics->totalLevelTime += dt;
}

void LevelManager::loadProgressConfig()
{
    if (m_hooks.loadProgressConfig)
        m_hooks.loadProgressConfig();
}

// ---- level events -------------------------------------------------------------------------------

void LevelManager::appendEvent(std::unique_ptr<LevelEvent> event) { m_events.push_back(std::move(event)); }

void LevelManager::refuse(LevelEventType type)
{
    logFormat("ERROR: Failed to queue additional level event: %s.", getLevelEventTypeName(type));
}

// Unlike the restart functions this refuses no duplicates: several loads may stand in the queue
// and run one after the other. A null path is stored as an empty one.
void LevelManager::queueLoadLevel(const char* path, bool fromCheckpoint, bool discardCheckpoint)
{
    m_levelChangePending = true;
    appendEvent(std::make_unique<LET_LoadLevel>(*this, path ? path : "", fromCheckpoint, discardCheckpoint));
}

void LevelManager::queueUnloadLevel(bool full) { appendEvent(std::make_unique<LET_UnloadLevel>(*this, full)); }

void LevelManager::queueRestartLevel()
{
    if (hasQueuedLevelEvent(LevelEventType::RestartLevel))
        return refuse(LevelEventType::RestartLevel);
    appendEvent(std::make_unique<LET_RestartLevel>(*this));
}

void LevelManager::queueRestartFromCheckpoint()
{
    if (hasQueuedLevelEvent(LevelEventType::RestartFromCheckpoint))
        return refuse(LevelEventType::RestartFromCheckpoint);
    appendEvent(std::make_unique<LET_RestartFromCheckpoint>(*this));
}

// Returns whether the event was queued. The running event is still in the queue, so a request made
// from inside a load or restart is turned down as well.
bool LevelManager::queueSaveCheckpoint(SceneObject* checkpoint)
{
    if (hasQueuedLevelEvent(LevelEventType::SaveCheckpoint)) {
        refuse(LevelEventType::SaveCheckpoint);
        return false;
    }
    // A checkpoint behind a level change would describe a level that is about to go.
    for (LevelEventType type : {LevelEventType::RestartFromCheckpoint, LevelEventType::UnloadLevel,
                                LevelEventType::LoadLevel, LevelEventType::RestartLevel})
        if (hasQueuedLevelEvent(type))
            return false;
    if (m_playerStatus && m_playerStatus->secondaryLevel >= 100.0f)
        return false;
    appendEvent(std::make_unique<LET_SaveCheckpoint>(*this, checkpoint));
    return true;
}

void LevelManager::queueClearCheckpoint()
{
    if (hasQueuedLevelEvent(LevelEventType::ClearCheckpoint))
        return refuse(LevelEventType::ClearCheckpoint);
    appendEvent(std::make_unique<LET_ClearCheckpoint>(*this));
}

void LevelManager::queueClearMenus() { appendEvent(std::make_unique<LET_ClearMenus>(*this)); }

void LevelManager::queueTransition(const LoadingTransition& transition)
{
    appendEvent(std::make_unique<LET_Transition>(*this, transition));
}

void LevelManager::queueCurrentTransition()
{
    if (m_loadingScreen)
        queueTransition(m_loadingScreen->getDefaultTransition());
}

void LevelManager::queueShowThanksScreen() { appendEvent(std::make_unique<LET_ShowThanksScreen>(*this)); }

void LevelManager::queueReturnToMainMenu()
{
    if (hasQueuedLevelEvent(LevelEventType::ReturnToMainMenu))
        return refuse(LevelEventType::ReturnToMainMenu);
    m_levelChangePending = true;
    appendEvent(std::make_unique<LET_ReturnToMainMenu>(*this));
}

void LevelManager::endMenuReturn()
{
    // With a load still queued the change is not over, so the flag stays up; loadLevel lowers it
    // when that load starts.
    if (!hasQueuedLevelEvent(LevelEventType::LoadLevel))
        m_levelChangePending = false;
}

void LevelManager::queueCallback(std::function<void()> callable)
{
    appendEvent(std::make_unique<LET_Callback>(*this, std::move(callable)));
}

bool LevelManager::hasQueuedLevelEvent(LevelEventType type) const
{
    return std::any_of(m_events.begin(), m_events.end(),
                       [type](const std::unique_ptr<LevelEvent>& e) { return e->getType() == type; });
}

// Looks at the last event alone. With a callback followed by a load this is true, but with a load
// followed by a callback it is false, although the load is still to run. Use hasQueuedLevelEvent
// to ask about the whole queue.
bool LevelManager::isLevelChangePending() const
{
    if (m_events.empty())
        return false;
    const LevelEventType last = m_events.back()->getType();
    return last == LevelEventType::LoadLevel || last == LevelEventType::ReturnToMainMenu;
}

// Runs as many events as will finish in one call. The first one whose update returns false ends
// the pass and is called again next time, and those behind it wait. Events may append others while
// they run; these are reached in the same pass if nothing in front of them holds it up.
void LevelManager::processLevelEvents()
{
    while (!m_events.empty()) {
        // The event stays in the queue while it runs, so that refusals see it.
        if (!m_events.front()->update())
            return;
        m_events.pop_front();
    }
}

void LevelManager::deleteLevelEvents()
{
    m_events.clear();
    // A change whose load was deleted with the queue is no longer ahead.
    m_levelChangePending = false;
}

// ---- load and unload ----------------------------------------------------------------------------

void LevelManager::registerTagNames()
{
    static const char* const kTagNames[] = {"SpinBB",
                                            "Hidden",
                                            "OnFire",
                                            "Frozen",
                                            "Wet",
                                            "Stickable",
                                            "Fiery",
                                            "FireResist",
                                            "Steamed",
                                            "Burrowed",
                                            "Cheese",
                                            "Chocolate",
                                            "Ketchup",
                                            "PeanutButter",
                                            "Ranch",
                                            "HotSauce",
                                            "HeldObject.class.#Tool",
                                            "ElementsResist",
                                            "Frosty",
                                            "Held",
                                            "HeldObject",
                                            "InWater",
                                            "Falling",
                                            "Stunned",
                                            "Bug",
                                            "TrapBroken",
                                            "Player",
                                            "InFire",
                                            "InFrosty",
                                            "InSticky",
                                            "InWind",
                                            "Vulnerable",
                                            "InLava",
                                            "PieceInWater",
                                            "InHotWater",
                                            "PieceInLava",
                                            "TropicalDrink",
                                            "Occupied",
                                            "Sticky",
                                            "StickyResist",
                                            "Knocked",
                                            "FreezeResist",
                                            "Pestered",
                                            "Fleeing",
                                            "Jumping",
                                            "BugHidingSpot",
                                            "SuperSauce",
                                            "Watery",
                                            "Flammable",
                                            "WaterResist",
                                            "MiscEnvironment",
                                            "Tool",
                                            "NotTarget",
                                            "Lava",
                                            "Thrown",
                                            "Destroyed",
                                            "CaughtBug",
                                            "ElementsTransition",
                                            "Attacking",
                                            "Boss",
                                            "Flying",
                                            "Poofable",
                                            "SlideOff",
                                            "CanRide",
                                            "Elements",
                                            "HidingTree",
                                            "FryShelter",
                                            "Retracted",
                                            "Stuck",
                                            "Hooked",
                                            "HidingLog",
                                            "Tongue",
                                            "ExcludeMultipass",
                                            "BananaShelter",
                                            "BananaTree",
                                            "TripwireBody",
                                            "HidingBush",
                                            "Broken",
                                            "Breakable",
                                            "Scary",
                                            "MaterialFrozen",
                                            "InScene",
                                            "Unreactive",
                                            "Pickle",
                                            "Burger",
                                            "Ground",
                                            "Projectile",
                                            "ParticlePoint",
                                            "ReadyToTalk",
                                            "PoopRoutine",
                                            "WindResist",
                                            "RedBanana",
                                            "Banana",
                                            "Corn",
                                            "SuperOccluder",
                                            "AudioOccluder",
                                            "Launchable",
                                            "Trapped",
                                            "Blorvin",
                                            "InWhirlwind",
                                            "MorningRoutine",
                                            "Launchpad",
                                            "EveningRoutine",
                                            "Attacker",
                                            "NoTalk",
                                            "OnSnow",
                                            "NavOverride",
                                            "Sleeping",
                                            "StaySeated",
                                            "AllowIncidental",
                                            "NightRoutine",
                                            "DayRoutine",
                                            "CoconutShell",
                                            "ExcludeShelter",
                                            "SleepRoutine",
                                            "OnSand",
                                            "Anchored",
                                            "Lure",
                                            "Evasive",
                                            "Destroyer",
                                            "IceBlock",
                                            "ZorbBag",
                                            "InIceBlock",
                                            "Lollipop",
                                            "AutoPilot",
                                            "Hookable",
                                            "HookIgnore",
                                            "Hookshot",
                                            "HoldingBanjo",
                                            "Holdable"};
    // The returned ids are dropped: the call is made for its effect on the tag table.
    // loadInitialLevel does this before the first scene is read.
    for (const char* name : kTagNames)
        getTagId(name);
}

bool LevelManager::setInitialLevelPath(const char* path)
{
    // A null, empty or refused path leaves the present start level and m_namedStartLevel as they
    // are.
    if (!path || !*path || !isAllowedContentPath(path, "the command line", "level"))
        return false;
    m_level = classifyLevelPath(path, m_launchMode);
    m_namedStartLevel = true;
    return true;
}

// Queues the load and the clock correction, then runs the queue at once instead of waiting for the
// next update. If the load event needs more than one pass, the rest follows from update(), with
// the correction still behind it.
void LevelManager::loadInitialLevel()
{
    logMessage("Loading initial level.");
    enterStartupPhase("Loading the initial level");
    registerTagNames();
    IrrlichtDevice* device = getGameDevice();
    const u32 startTime = device ? device->getTimer()->getTime() : 0;
    m_levelChangePending = true;
    appendEvent(std::make_unique<LET_LoadLevel>(*this, m_level.path.empty() ? kInitialLevelPath : m_level.path.c_str(),
                                                false, false));
    // The first load must not count as elapsed game time.
    queueCallback([startTime] {
        // run() lets the device's timer tick first; setTime then puts it back to the moment before
        // the load. The other order would let the time spent loading show up again at the next
        // tick.
        if (IrrlichtDevice* d = getGameDevice()) {
            d->run();
            d->getTimer()->setTime(startTime);
        }
    });
    processLevelEvents();
}

void LevelManager::setLaunchMode(int mode)
{
    m_launchMode = mode;
    // Whether the level played is a user-made one depends on how it was started.
    m_level = classifyLevelPath(m_level.path.c_str(), mode);
}

// True only if the path is the slot's checkpoint file itself and the save manager also knows which
// level that file came from. User-made levels are excluded because their checkpoint is tracked in
// the m_userCheckpoint members.
bool LevelManager::isCheckpointRestorable(const LevelPath& level) const
{
    if (!m_saveManager || level.isUserMade())
        return false;
    return m_saveManager->getCheckpointPath() == level.path && !m_saveManager->getAutoSavePath().empty();
}

const core::stringc& LevelManager::getCheckpointPath() const
{
    // The function returns a reference, so the empty answer needs an object that outlives the
    // call.
    static const core::stringc none;
    if (isUserLevel())
        return m_userCheckpointPath;
    return m_saveManager ? m_saveManager->getCheckpointPath() : none;
}

bool LevelManager::readScene(const char* path)
{
    scene::ISceneManager* smgr = sceneManager();
    if (!smgr || !path || !*path)
        return false;
    return loadLevelScene(path, m_progress.get());
}

void LevelManager::resetLoadProgress()
{
    if (m_progress)
        m_progress->reset();
}

// Works in a fixed order: settle which level is being entered, read its scene or a fallback,
// rebuild ids and owners, then tell handlers and objects. The path may name a level or a
// checkpoint file; fromCheckpoint instead reads the current checkpoint file, whatever the path is.
// The old scene is not removed here, so unloadLevel comes first, as in restartLevel. The result is
// -1 when the scene named by the path could not be read, even if a fallback was loaded in its
// place.
int LevelManager::loadLevel(const char* path, bool fromCheckpoint, bool discardCheckpoint, bool noLoadingFrames)
{
    const LevelPath entering = classifyLevelPath(path, m_launchMode);
    const core::stringc& newPath = entering.path;
    logConcat("~~~~~~~~~~~~~~~  LOADING LEVEL: ", newPath.c_str());
    // Only the archive of the level loaded stays mounted; the menu's background level keeps none.
    keepWorkshopArchive(entering.widePath);
    if (entering.isMenu())
        unmountWorkshopArchives();
    // A user-made level keeps its checkpoint in its own file and never touches the slot's.
    const bool userLoad = entering.isUserMade();
    // Loading the checkpoint file itself must keep the remembered pair of file and level. Any
    // other user-made path replaces it. Moving from one such level to another also forgets that a
    // checkpoint was saved, while loading the same level again keeps that knowledge unless the
    // caller discards it.
    if (userLoad && newPath != m_userCheckpointPath) {
        if (discardCheckpoint || newPath != m_userCheckpointLevel)
            m_userCheckpointSaved = false;
        m_userCheckpointPath = entering.checkpointFile;
        m_userCheckpointLevel = newPath;
    }
    if (WorkerPool* pool = WorkerPool::getInstance())
        pool->flushAll();
    const bool restorable = isCheckpointRestorable(entering);
    m_ticksSinceLoad = 0;
    m_levelChangePending = false;
    m_loading = true;
    m_caughtTimer = 0.0f;
    // If the path is itself the slot's resume file, the resume point is what is being loaded, so a
    // request to discard leaves it in place.
    if (discardCheckpoint && !restorable && m_saveManager && !userLoad)
        m_saveManager->setAutoSaveExists(false);
    if (m_progress) {
        m_progress->drawFrames = !noLoadingFrames;
        m_progress->reset();
    }
    if (m_serializer)
        m_serializer->clearCheckpoint();
    IrrlichtDevice* device = getGameDevice();
    // Irrlicht counts stops and starts of its timer, so this stop needs the matching start()
    // further down. An early return added in between would leave the game's clock standing.
    if (device)
        device->getTimer()->stop();
    if (m_hooks.resetPhysicsTicks)
        m_hooks.resetPhysicsTicks();

    // A copy, because m_level is reassigned below while the old path is still needed for the
    // fallback and for levelEntered.
    const LevelPath old = m_level;
    const core::stringc& oldPath = old.path;
    // Only continuing the same level from its checkpoint is not fresh. restartLevel with a
    // checkpoint passes the current path and true, so the level's metrics go on; without a
    // checkpoint it passes false, and they are reset.
    const bool fresh = !(equalsIgnoringCase(oldPath.c_str(), newPath.c_str()) && !discardCheckpoint && fromCheckpoint);
    static const core::stringc noCheckpoint;
    const core::stringc checkpointPath =
        userLoad ? m_userCheckpointPath : (m_saveManager ? m_saveManager->getCheckpointPath() : noCheckpoint);
    // When the path is a checkpoint file, m_level must name the level that the checkpoint was
    // taken in and not the file. Titles, level flags and the next checkpoint all work from
    // m_level.path.
    if (!checkpointPath.empty() && newPath == checkpointPath && userLoad) {
        m_level = classifyLevelPath(m_userCheckpointLevel.c_str(), m_launchMode);
    } else if (!checkpointPath.empty() && newPath == checkpointPath && m_saveManager) {
        // The save manager knows the level behind the slot's checkpoint. If that path is empty,
        // the entered path has to serve as the level.
        const core::stringc resume = m_saveManager->getAutoSavePath();
        if (!resume.empty()) {
            m_level = classifyLevelPath(resume.c_str(), m_launchMode);
            m_saveManager->setAutoSaveExists(true);
        } else {
            m_level = entering;
        }
        // Play time goes on from the value stored with the checkpoint, so resuming neither loses
        // it nor starts it again from 0.
        if (m_metrics)
            m_metrics->totalLevelTime = m_saveManager->getAutoSaveTime();
    } else {
        m_level = entering;
        if (fresh) {
            m_noPlayTime = false;
            if (m_metrics)
                m_metrics->resetLevel();
        }
    }

    setUserLevelFolder(m_level.isUserMade() ? m_level.userFolder.c_str() : nullptr);
    beforeLoad.fire();
    // This flag covers only the reading of the scene, while m_loading stays up until the end of
    // the function, through the load handlers as well.
    m_sceneLoading = true;
    m_loadedFromCheckpoint = false;
    // A checkpoint is read in two ways: by the flag, or by a path that names the checkpoint file.
    // The settings' events before and after the read are fired in pairs for both.
    const bool readsCheckpoint = fromCheckpoint || (!checkpointPath.empty() && newPath == checkpointPath);
    bool readFailed = false;
    Settings* settings = Settings::getInstance();
    if (readsCheckpoint && settings)
        settings->beforeLoad.fire(2);
    if (fromCheckpoint) {
        m_loadedFromCheckpoint = true;
        // A checkpoint that cannot be read falls back to the level that was current before the
        // call, read from its own file. m_loadedFromCheckpoint is lowered again so that the player
        // is not placed by a pose that was never loaded.
        if (!readScene(checkpointPath.c_str())) {
            logFormat("Warning: the checkpoint \"%s\" could not be read; loading \"%s\" instead.",
                      checkpointPath.c_str(), oldPath.c_str());
            m_loadedFromCheckpoint = false;
            readScene(oldPath.c_str());
            m_level = old;
        }
    } else if (!readScene(newPath.c_str())) {
        readFailed = true;
        const bool isCheckpointFile = !checkpointPath.empty() && newPath == checkpointPath;
        // A failed checkpoint file falls back to the level it belongs to, and a failed level falls
        // back to the one current before the call. The test below skips a fallback that is empty
        // or equal to the path that has just failed.
        const core::stringc fallback = !isCheckpointFile ? oldPath
                                       : userLoad        ? m_userCheckpointLevel
                                       : m_saveManager   ? m_saveManager->getAutoSavePath()
                                                         : oldPath;
        if (!fallback.empty() && fallback != newPath) {
            logFormat("Warning: \"%s\" could not be read; loading \"%s\" instead.", newPath.c_str(), fallback.c_str());
            readScene(fallback.c_str());
            m_level = classifyLevelPath(fallback.c_str(), m_launchMode);
        }
    }
    if (readsCheckpoint && settings)
        settings->afterLoadOrSave.fire(2);
    // The file's background parse goes on while the level starts: an object that needs its
    // as-loaded record waits for it then.
    m_sceneLoading = false;

    if (m_level.isMenu()) {
        if (m_registry) {
            m_registry->rebuildIds(nullptr, nullptr);
            m_registry->clear();
        }
        m_noPlayTime = true;
    } else {
        m_noPlayTime = false;
        // Menu levels do not touch this, so it still names the last level played while the menu is
        // up.
        m_lastGameplayLevelPath = m_level.path;
    }

    onLevelDeserialized();
    ensureLevelObjects();
    // A checkpoint's LevelInfo carries the player's id and pose: the player, who comes back with
    // its prefab at the level's start, goes back to where the checkpoint was written.
    const bool checkpointRead = fromCheckpoint ? m_loadedFromCheckpoint : readsCheckpoint && !readFailed;
    SceneObject* info = m_levelInfo.get();
    // An id other than 0 on the LevelInfo marks a stored player pose; saveCheckpoint lends it the
    // player's id for this. It is set to 0 after use, since otherwise two objects would claim the
    // same id.
    if (checkpointRead && info && info->getID() != 0) {
        info->updateAbsolutePosition();
        if (m_hooks.placePlayer)
            m_hooks.placePlayer(info->getAbsolutePosition(), info->getRotation());
        info->setID(0);
    }
    afterLoad.fire();
    // The argument is true when the same level is entered again, such as on a restart, and false
    // on a change to another level.
    levelEntered.fire(fromCheckpoint || m_level.path == oldPath);
    notifyLevelLoaded();
    if (m_hooks.prepareDecals)
        m_hooks.prepareDecals();
    if (WorkerPool* pool = WorkerPool::getInstance())
        pool->preloadForLevel(!m_level.isMenu());
    // A second rebuild, because the handlers and the objects' own onLevelLoaded, run since the
    // first one, may have added, moved or deleted objects. Without it the id and owner tables
    // would describe the scene as it was read.
    onLevelDeserialized();
    if (device)
        device->getTimer()->start();
    if (m_hooks.settleFrameClock)
        m_hooks.settleFrameClock(kFramesSkippedAfterLoad);
    if (device)
        device->clearSystemMessages();
    // Must follow the choice of m_level, including any fallback, as the level flags are worked out
    // from its path.
    applyLevelDefinitions();
    m_startFromCamera = false;
    m_levelReady = true;
    m_loading = false;
    // The level's own start-up above took time too.
    if (m_hooks.settleFrameClock)
        m_hooks.settleFrameClock(0);
    return readFailed ? -1 : 0;
}

// The pose holds for one load: loadLevel lowers the flag at its end. It therefore has to be set
// before the load, and whoever wants it must ask getStartCamera while the load is still running.
void LevelManager::setStartFromCamera(const core::vector3df& position, const core::vector3df& rotation)
{
    m_startFromCamera = true;
    m_startCameraPosition = position;
    m_startCameraRotation = rotation;
}

bool LevelManager::getStartCamera(core::vector3df& position, core::vector3df& rotation) const
{
    if (!m_startFromCamera)
        return false;
    position = m_startCameraPosition;
    rotation = m_startCameraRotation;
    return true;
}

void LevelManager::ensureLevelObjects()
{
    scene::ISceneManager* smgr = sceneManager();
    if (!smgr)
        return;
    // The current one registered itself as it was made directly under the root.
    if (!m_levelInfo.get() && runState().runtimeActive) {
        logMessage("ERROR: Could not find LevelInfo, so creating one instead.");
        // The new object registers itself through setLevelInfo, which is why m_levelInfo is read
        // again below. The debug mark keeps it out of saved files. drop() gives up the reference
        // from creation, and the root node holds its own.
        auto* info = new LevelInfo(smgr->getRootSceneNode(), smgr, -1);
        info->setIsDebugObject(true);
        info->drop();
    }
    auto* current = dynamic_cast<LevelInfo*>(m_levelInfo.get());
    if (current)
        current->applyEnvironment();
    // The scene can hold further LevelInfo objects. They get id 0, which the id lookups treat as
    // none, so that only the current one can be found by its id.
    core::array<scene::ISceneNode*> infos;
    smgr->getSceneNodesFromType(static_cast<scene::ESCENE_NODE_TYPE>(SOT_LEVEL_INFO), infos);
    for (u32 i = 0; i < infos.size(); ++i)
        if (infos[i] != current)
            infos[i]->setID(0);
    ensureNodePicker(smgr);
    preloadInventoryMeshes(smgr);
}

// Loads the meshes of carried items ahead of time, so that showing one later finds it in the mesh
// cache. The inventory's keys are definition paths; those with a count of 0 or without "/Bugs/"
// are passed over. Nothing is loaded while the runtime is inactive or a screen has the input.
void LevelManager::preloadInventoryMeshes(scene::ISceneManager* smgr)
{
    if (!runState().runtimeActive || !m_saveManager || !m_definitionCache)
        return;
    ScreenManager* screens = ScreenManager::getInstance();
    if (screens && screens->isInputForScreens())
        return;
    logMessage("Preloading Munchkits meshes in inventory...");
    AttributeSet* inventory = m_saveManager->getCategory(SC_Inventory);
    if (!inventory)
        return;
    int meshes = 0;
    for (u32 i = 0; i < inventory->getAttributeCount(); ++i) {
        const s32 index = static_cast<s32>(i);
        const char* key = inventory->getAttributeName(index);
        if (!key || !std::strstr(key, "/Bugs/") || inventory->getAttributeAsInt(index) == 0)
            continue;
        Definition* definition = m_definitionCache->get(key);
        if (!definition || !definition->attributes)
            continue;
        const core::stringc meshPath = definition->attributes->getAttributeAsString("InventoryMeshPath");
        // The mesh path comes from a definition file and not from code, so it has to pass the
        // content-path rule before the loader sees it.
        if (meshPath.empty() || !isAllowedContentPath(meshPath.c_str(), key, "InventoryMeshPath"))
            continue;
        const core::stringc textureOverride = definition->attributes->getAttributeAsString("TextureOverride");
        if (scene::IAnimatedMesh* animated = smgr->getMesh(meshPath.c_str()))
            if (scene::IMesh* mesh = animated->getMesh(0); mesh && m_hooks.loadMaterialTextures)
                for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b)
                    m_hooks.loadMaterialTextures(mesh->getMeshBuffer(b)->getMaterial(), meshPath.c_str(),
                                                 textureOverride.c_str());
        // A loading frame is drawn at the 6th, 12th, 18th mesh and so on. Meshes that failed to
        // load count too, as the attempt also took time.
        if (++meshes % 6 == 0 && m_progress)
            m_progress->drawLoadingFrame();
    }
}

void LevelManager::ensureNodePicker(scene::ISceneManager* smgr)
{
    // The picker class lives above this library: it is made by type id through the factories,
    // and registers itself here as it is made while the runtime runs.
    if (m_nodePick.get() || !runState().runtimeActive)
        return;
    const auto type = static_cast<scene::ESCENE_NODE_TYPE>(SOT_NODE_PICK);
    scene::ISceneNode* picker = nullptr;
    // The factories are asked in turn until one returns a node. If none knows the type, the level
    // runs without a picker and the next load tries again.
    for (u32 i = 0; i < smgr->getRegisteredSceneNodeFactoryCount() && !picker; ++i)
        picker = smgr->getSceneNodeFactory(i)->addSceneNode(type, smgr->getRootSceneNode());
    if (!picker)
        return;
    // A debug object is never saved; the picker made here selects only (no physical grab).
    picker->setID(-1);
    picker->setIsDebugObject(true);
    if (!m_nodePick.get())
        m_nodePick.set(isSceneObjectType(picker));
}

void LevelManager::applyLevelDefinitions()
{
    // The credits are matched by whole path without regard to case, while the two flags below look
    // for a case-sensitive piece of text anywhere in the path. Renaming a level file or its folder
    // can therefore change these flags.
    m_creditsLevel = equalsIgnoringCase(m_level.path.c_str(), kOpeningCreditsPath)
                     || equalsIgnoringCase(m_level.path.c_str(), kEndingCreditsPath);
    m_tutorialLevel = std::strstr(m_level.path.c_str(), "Tutorial") != nullptr;
    m_finalBeachLevel = std::strstr(m_level.path.c_str(), "Beach_Inner_End") != nullptr;
    // The definition carries the level's bare file name: a path ending in "/Foo.irr" becomes
    // kLevelDefinitionsFolder followed by "Foo.xml". Levels of the same name in different folders
    // share one definition.
    core::stringc name = m_level.path;
    stripFolderAndExtension(name);
    const core::stringc definition = core::stringc(kLevelDefinitionsFolder) + name + ".xml";
    if (m_saveManager && fileExistsIfDevice(definition))
        m_saveManager->setScanned(definition.c_str(), true);
}

// The list owns nothing and holds each emitter once, so a second add is harmless and one removal
// is enough. unloadLevel empties it before the nodes go.
void LevelManager::addRippleEmitter(irr::scene::ISceneNode* emitter)
{
    if (emitter && std::find(m_rippleEmitters.begin(), m_rippleEmitters.end(), emitter) == m_rippleEmitters.end())
        m_rippleEmitters.push_back(emitter);
}

void LevelManager::removeRippleEmitter(irr::scene::ISceneNode* emitter)
{
    m_rippleEmitters.erase(std::remove(m_rippleEmitters.begin(), m_rippleEmitters.end(), emitter),
                           m_rippleEmitters.end());
}

// The order matters: the queued save and the handlers of beforeUnload run while the level still
// exists, then the links to its objects are cut, then the scene is emptied, and textures and
// meshes go last. m_level is left as it is, which lets restartLevel load the same path again. With
// full set, memory kept for the next level is released too, if the platform allows it.
void LevelManager::unloadLevel(bool full)
{
    m_rippleEmitters.clear();
    // A threshold of 0 makes a queued save due at once, and it has to run while player 0 is still
    // set. What could not be saved is dropped by the -1 below, so that it does not fire in the
    // next level.
    updateQueuedSave(0.0f);
    m_saveDelay = -1.0f;
    m_unloading = true;
    if (m_progress)
        m_progress->reset();
    if (WorkerPool* pool = WorkerPool::getInstance()) {
        // The level's background parses are let go first, so that the wait for the queues
        // does not wait for them to finish.
        pool->onLevelUnload();
        pool->flushAll();
    }
    beforeUnload.fire();
    if (m_saveManager)
        m_saveManager->revertToSaved();
    // m_recordPlayTime is false if reportLevelEnd() has already sent the report for this level,
    // which would otherwise go out twice. It is raised again below for the next level.
    if (!isMainMenuLevel() && m_recordPlayTime && m_hooks.reportLevelEnd) {
        // The level's report must not write a save of its own.
        const bool enabled = m_saveManager && m_saveManager->isSavingEnabled();
        const bool jobs = m_saveManager && m_saveManager->areSaveJobsEnabled();
        if (m_saveManager) {
            m_saveManager->setSavingEnabled(false);
            m_saveManager->setSaveJobsEnabled(false);
        }
        m_hooks.reportLevelEnd();
        // Puts back the states found above instead of switching both on, so that saving turned off
        // elsewhere stays off.
        if (m_saveManager) {
            m_saveManager->setSavingEnabled(enabled);
            m_saveManager->setSaveJobsEnabled(jobs);
        }
    }
    if (m_saveManager)
        m_saveManager->setSavingAllowed(true);
    m_recordPlayTime = true;
    if (m_hooks.clearDecals)
        m_hooks.clearDecals();
    if (m_playerStatus)
        m_playerStatus->reset();

    // The player, LevelInfo and picker links are cut before the scene is cleared, so that code run
    // by the removal of nodes does not find a half-removed object through them.
    runState().setPlayer(nullptr, 0);
    m_levelInfo.reset();
    m_nodePick.reset();
    if (scene::ISceneManager* smgr = sceneManager()) {
        // The scene manager holds a reference to its active camera, which would keep that node
        // alive after the others.
        smgr->setActiveCamera(nullptr);
        smgr->clear();
    }
    // Materials hold no reference to their textures: the model textures go only once no
    // node of the level can still draw with them.
    if (full && canReleaseMemory())
        dropUnusedModelTextures();
    // With the scene emptied this works as a reset: no owners are found, and the class registries
    // made for the old level's instances are dropped.
    onLevelDeserialized();
    if (m_definitionCache)
        m_definitionCache->clear();
    afterUnload.fire();
    if (m_registry)
        m_registry->clear();
    releaseMeshes(full);
    m_levelReady = false;
    m_levelChangePending = false;
    m_unloading = false;
}

// Without a platform object a full release is allowed.
bool LevelManager::canReleaseMemory()
{
    Platform* platform = Platform::getInstance();
    return !platform || platform->allowsFullUnload();
}

void LevelManager::collectModelTextures()
{
    scene::ISceneManager* smgr = sceneManager();
    video::IVideoDriver* driver = smgr ? smgr->getVideoDriver() : nullptr;
    if (!driver)
        return;
    for (u32 i = 0; i < driver->getTextureCount(); ++i) {
        video::ITexture* texture = driver->getTextureByIndex(i);
        if (!texture)
            continue;
        // The driver's names are lower case with forward slashes.
        const core::stringc name = texture->getName().getInternalName();
        // find returns -1 when the text is missing. "content/models/tree.png" is taken, while
        // textures below the editor and skybox folders are left out and so stay loaded through a
        // full unload.
        if (name.find("content/models") < 0 || name.find("content/models/editor") >= 0
            || name.find("content/models/environment/skybox") >= 0)
            continue;
        m_modelTextures.push_back(texture);
    }
    // Listed once each, however often collected.
    std::sort(m_modelTextures.begin(), m_modelTextures.end());
    m_modelTextures.erase(std::unique(m_modelTextures.begin(), m_modelTextures.end()), m_modelTextures.end());
}

void LevelManager::dropUnusedModelTextures()
{
    // Starts from an empty list, because it holds raw pointers and an entry from an earlier
    // collection may have been freed since.
    m_modelTextures.clear();
    collectModelTextures();
    scene::ISceneManager* smgr = sceneManager();
    if (!smgr || !smgr->getVideoDriver())
        return;
    video::IVideoDriver* driver = smgr->getVideoDriver();
    scene::IMeshCache* cache = smgr->getMeshCache();
    // Only the driver holds these (the list is sorted by collectModelTextures).
    std::erase_if(m_modelTextures, [](video::ITexture* texture) { return texture->getReferenceCount() != 1; });
    // A cached mesh keeps its materials for the next level: none may point at a freed texture.
    // Each mesh is asked for its frame once (a skinned mesh skins itself for it).
    for (u32 m = 0; cache && !m_modelTextures.empty() && m < cache->getMeshCount(); ++m) {
        scene::IMesh* mesh = cache->getMeshByIndex(m) ? cache->getMeshByIndex(m)->getMesh(0) : nullptr;
        for (u32 b = 0; mesh && b < mesh->getMeshBufferCount(); ++b) {
            video::SMaterial& material = mesh->getMeshBuffer(b)->getMaterial();
            // An empty layer gives null, which is never in the list, since collectModelTextures
            // skips null textures.
            for (u32 layer = 0; layer < video::MATERIAL_MAX_TEXTURES; ++layer)
                if (std::binary_search(m_modelTextures.begin(), m_modelTextures.end(), material.getTexture(layer)))
                    material.setTexture(layer, nullptr);
        }
    }
    // Comes last: the materials above have let go of these textures, so freeing them leaves no
    // cached mesh with a dangling pointer.
    for (video::ITexture* texture : m_modelTextures)
        driver->removeTexture(texture);
    m_modelTextures.clear();
}

// Visits the node before its children. Nodes that are not scene objects are passed over, but their
// children are still visited.
void LevelManager::storePhysicsState(scene::ISceneNode* node)
{
    if (!node)
        return;
    if (auto* object = dynamic_cast<SceneObject*>(node))
        object->storePhysicsState();
    for (scene::ISceneNode* child : node->getChildren())
        storePhysicsState(child);
}

void LevelManager::releaseMeshes(bool full)
{
    scene::ISceneManager* smgr = sceneManager();
    if (!smgr)
        return;
    if (!canReleaseMemory())
        full = false;
    scene::IMeshCache* cache = smgr->getMeshCache();
    // The loop counts down because removing a mesh moves the later ones forward by one; counting
    // up would skip the mesh after each one removed.
    if (!full) {
        // Meshes loaded for one level only go with it; the rest stay for the next level.
        for (s32 i = static_cast<s32>(cache->getMeshCount()) - 1; i >= 0; --i)
            if (core::stringc(cache->getMeshName(static_cast<u32>(i)).getPath()).find("unique_load") >= 0)
                cache->removeMesh(cache->getMeshByIndex(static_cast<u32>(i)));
        return;
    }
    // Removes the meshes that nothing but the cache refers to. Those named in the log line after
    // it still have another holder, which helps to find what keeps memory across an unload.
    cache->clearUnusedMeshes();
    std::string line = "Outstanding mesh count: " + std::to_string(cache->getMeshCount()) + " ";
    for (u32 i = 0; i < cache->getMeshCount(); ++i)
        line += std::string(core::stringc(cache->getMeshName(i).getPath()).c_str()) + " ";
    logMessage(line.c_str());
    // Irrlicht builds hardware buffers again when a mesh is next drawn, so this costs time later
    // but loses no data.
    if (video::IVideoDriver* driver = smgr->getVideoDriver())
        driver->removeAllHardwareBuffers();
}

// Returns -1 and changes nothing while a checkpoint is still being written, since the restart
// might read that very file. Otherwise it unloads and loads in the same call, going back to the
// checkpoint if there is one and the caller does not discard it.
int LevelManager::restartLevel(bool discardCheckpoint)
{
    if (isSavingCheckpoint())
        return -1;
    // Asked before the unload: the checkpoint object goes with the scene it belongs to.
    bool fromCheckpoint = m_serializer && m_serializer->hasCheckpoint();
    unloadLevel(false);
    if (discardCheckpoint) {
        restarted.fire();
        if (m_serializer)
            m_serializer->clearCheckpoint();
        fromCheckpoint = false;
    }
    if (!fromCheckpoint && m_hooks.restartMusic)
        m_hooks.restartMusic();
    // Copied, because loadLevel assigns m_level and its argument must not point into a string that
    // changes during the call.
    const core::stringc path = m_level.path;
    loadLevel(path.c_str(), fromCheckpoint, false, false);
    return 0;
}

// ---- checkpoints and the delayed save -----------------------------------------------------------

void LevelManager::queueSave()
{
    // A negative delay means that nothing is queued. A second request leaves the clock running, so
    // that frequent requests cannot put the save off for ever.
    if (m_saveDelay >= 0.0f)
        return;
    logMessage("Save queued.");
    m_saveDelay = 0.0f;
}

// Collects play time since the request and saves once it reaches the threshold: with 2 seconds and
// steps of 0.02 that takes about 100 updates. If the player is in a state that must not be saved,
// the clock goes back to 0 and the wait begins again. Without a player the request simply stays
// queued.
void LevelManager::updateQueuedSave(float threshold)
{
    if (m_saveDelay < 0.0f || !runState().getPlayer(0))
        return;
    const bool savable = m_hooks.isPlayerSavable ? m_hooks.isPlayerSavable() : runState().runtimeActive;
    if (!savable) {
        m_saveDelay = 0.0f;
        return;
    }
    m_saveDelay += clampFrame(runState().getDeltaTime());
    if (m_saveDelay >= threshold) {
        // Cleared before the save, so that a request made while save() runs is kept as a new one.
        m_saveDelay = -1.0f;
        if (m_saveManager)
            m_saveManager->save();
    }
}

// True while the platform reports its storage busy or while a checkpoint started here has not yet
// been marked as finished.
bool LevelManager::isSavingCheckpoint() const
{
    if (Platform* platform = Platform::getInstance())
        if (platform->isStorageBusy())
            return true;
    return m_checkpointSaving->load();
}

// Stores the player's pose in the LevelInfo, turns the scene into bytes and hands them to the user
// level's own file or to the save manager. The LevelInfo serves as the carrier because the player
// is not restored from the checkpoint; loadLevel reads the pose back from it.
int LevelManager::saveCheckpoint(SceneObject* checkpoint, bool withProgress)
{
    // exchange tests and sets the flag in one step, so two callers cannot both pass. From here on
    // every way out must clear it or hand it on, or each later checkpoint would be refused.
    if (m_checkpointSaving->exchange(true))
        return -1;
    LevelLoadProgress* progress = withProgress ? m_progress.get() : nullptr;
    SceneObject* info = m_levelInfo.get();
    core::vector3df position, rotation;
    s32 playerId = 0;
    const bool havePlayer = m_hooks.getPlayerPose && m_hooks.getPlayerPose(position, rotation, playerId);
    if (info && havePlayer) {
        info->setPosition(position);
        info->setRotation(rotation);
    }
    // Replaces the player's own pose from above, so the order of these two blocks decides where
    // the player comes back.
    if (info && checkpoint && usesCheckpointAsSpawn(checkpoint)) {
        checkpoint->updateAbsolutePosition();
        info->setPosition(checkpoint->getAbsolutePosition());
        info->setRotation(checkpoint->getAbsoluteTransformation().getRotationDegrees());
    }
    // What hangs below a LevelInfo belongs to the running level, never to a checkpoint.
    if (scene::ISceneManager* smgr = sceneManager()) {
        core::array<scene::ISceneNode*> infos;
        smgr->getSceneNodesFromType(static_cast<scene::ESCENE_NODE_TYPE>(SOT_LEVEL_INFO), infos);
        for (u32 i = 0; i < infos.size(); ++i)
            for (scene::ISceneNode* child : infos[i]->getChildren())
                child->setIsDebugObject(true);
    }
    if (progress)
        progress->reset();
    // Has to run before the scene is serialized, so that the bodies' state is in the objects when
    // they are written.
    if (scene::ISceneManager* smgr = sceneManager())
        storePhysicsState(smgr->getRootSceneNode());
    beforeCheckpoint.fire();
    // The id is lent only for the time of writing and taken back below. Left in place, it would
    // make the LevelInfo and the player share one id in the running level.
    if (info && havePlayer)
        info->setID(playerId);

    std::string bytes;
    if (m_serializer)
        bytes = m_serializer->sceneBytes(progress, true);
    bool written = false;
    // The limit is checked before anything of the slot is changed, so a scene that is too large
    // leaves the earlier resume point as it was.
    if (bytes.size() > kCheckpointBufferSize) {
        logFormat("ERROR: the checkpoint scene of \"%s\" takes %zu bytes, more than the %u a checkpoint may hold.",
                  m_level.path.c_str(), bytes.size(), kCheckpointBufferSize);
    } else if (!bytes.empty() && isUserLevel()) {
        written = writeUserCheckpoint(bytes);
    } else if (!bytes.empty() && m_saveManager) {
        // Saving is off while the parts of the resume point are set one by one, so that no save
        // can catch it half filled; enableAndSave then writes it as a whole. The busy flag goes
        // along with the bytes, and isSavingCheckpoint stays true until false is stored in it.
        m_saveManager->setSavingEnabled(false);
        m_saveManager->setAutoSaveExists(true);
        m_saveManager->setAutoSavePath(m_level.path.c_str());
        m_saveManager->setAutoSaveTime(m_metrics ? m_metrics->totalLevelTime : 0.0f);
        m_saveManager->setPendingCheckpoint(std::move(bytes), m_checkpointSaving);
        written = m_saveManager->enableAndSave();
    }
    // Nobody else will finish a save that did not start, so the flag is cleared here. Otherwise
    // the test at the top would turn down every later checkpoint.
    if (!written) {
        logMessage("Saving checkpoint failed.");
        m_checkpointSaving->store(false);
    }
    if (info)
        info->setID(0);
    afterCheckpoint.fire();
    logMessage("Saving checkpoint complete.");
    return 0;
}

bool LevelManager::writeUserCheckpoint(const std::string& bytes)
{
    if (m_userCheckpointPath.empty()) {
        logFormat("ERROR: the user-made level \"%s\" has no workshop folder for its checkpoint.", m_level.path.c_str());
        return false;
    }
    Settings* settings = Settings::getInstance();
    if (settings)
        settings->beforeSave.fire(2);
    const bool written = writeFileAtomically(m_userCheckpointPath.c_str(), bytes, "checkpoint file");
    if (settings)
        settings->afterLoadOrSave.fire(2);
    // Once true it stays true: a failed write does not take away a checkpoint saved earlier in
    // this level.
    m_userCheckpointSaved = m_userCheckpointSaved || written;
    // Written here, at once: nothing waits on the flag.
    m_checkpointSaving->store(false);
    // The level's own variables are kept with its checkpoint; the slot's resume point is not
    // touched (the save manager leaves it alone while a user-made level is played).
    if (written && m_saveManager)
        m_saveManager->save();
    return written;
}

int LevelManager::saveLevel(const char* path, bool binary)
{
    if (!m_serializer || !path || !*path)
        return -1;
    // A binary level gets its extension by adding to the old one: "Foo.irr" becomes "Foo.irrblvl".
    // A path without ".irr" at its very end is used as it is.
    std::string target = path;
    if (binary) {
        const size_t at = target.rfind(".irr");
        if (at != std::string::npos && at + 4 == target.size())
            target += "blvl";
    }
    // The count lets the next load of the file show its progress.
    if (auto* info = dynamic_cast<LevelInfo*>(m_levelInfo.get()))
        info->countLevelObjects();
    // Sub-levels and class instances read from their own files are written as the bare
    // object: their contents come from that file again when the level is read.
    core::array<scene::ISceneNode*> subLevels;
    if (scene::ISceneManager* smgr = sceneManager()) {
        smgr->getSceneNodesFromType(static_cast<scene::ESCENE_NODE_TYPE>(SOT_SUB_LEVEL), subLevels);
        smgr->getSceneNodesFromType(static_cast<scene::ESCENE_NODE_TYPE>(SOT_CLASS), subLevels);
    }
    setSubLevelChildrenDebug(subLevels, true, nullptr);
    // A progress object of its own, with empty hooks: writing the level then runs no game frame
    // that could change the scene halfway, and the counts of m_progress stay untouched.
    LevelLoadProgress saving;
    const int written = m_serializer->saveScene(target.c_str(), &saving, binary);
    // Undone whether or not the write succeeded, as the contents of sub-levels and class instances
    // would otherwise be missing from later saves.
    setSubLevelChildrenDebug(subLevels, false, nullptr);
    return written > 0 ? 0 : -1;
}

// ---- registries ---------------------------------------------------------------------------------

void LevelManager::selectObjectRegistry(scene::ISceneManager* smgr)
{
    // Each scene manager has a registry of its own, made the first time it is selected. m_registry
    // only points to the one in use, and m_registries owns them.
    std::unique_ptr<LevelObjectRegistry>& slot = m_registries[smgr];
    if (!slot)
        slot = std::make_unique<LevelObjectRegistry>();
    m_registry = slot.get();
}

void LevelManager::deleteObjectRegistries()
{
    // Cleared first, so that code run while the registries are destroyed meets null and not a
    // dangling pointer.
    m_registry = nullptr;
    m_registries.clear();
}

// Gives null for anything that is not a class instance. An instance with a registry of its own
// uses that one; for the others this manager makes one on first request and keeps it in
// m_classRegistries. A plain lookup can therefore create an empty registry.
ObjectRegistry* LevelManager::getClassRegistry(SceneObject* classObject)
{
    if (!classObject || !isClass(classObject))
        return nullptr;
    if (ObjectRegistry* own = getOwnClassRegistry(classObject))
        return own;
    std::unique_ptr<ObjectRegistry>& slot = m_classRegistries[classObject];
    if (!slot) {
        slot = std::make_unique<ObjectRegistry>();
        slot->setQuietMissingIds(true);
    }
    return slot.get();
}

void LevelManager::setOwningClassObject(SceneObject* object, SceneObject* classObject)
{
    if (!object)
        return;
    // The object keeps its own enclosing-class link as it is re-parented.
    m_owningClass[object] = classObject;
}

// Records for each object the innermost class instance around it, passed down through
// m_currentClass. An instance is recorded under the class outside it before it becomes the current
// one: if A holds B and B holds C, the owners are A for B and B for C. The old value is put back
// at the end so that siblings are not counted as contents.
void LevelManager::assignClassObjects(scene::ISceneNode* node, bool recursive)
{
    SceneObject* object = isSceneObjectType(node);
    if (object)
        setOwningClassObject(object, m_currentClass);
    SceneObject* previous = m_currentClass;
    if (object && isClass(node))
        m_currentClass = object;
    if (recursive)
        for (scene::ISceneNode* child : node->getChildren())
            assignClassObjects(child, true);
    m_currentClass = previous;
}

// Records owners for a subtree added to a scene already set up. The walk upwards finds the nearest
// class instance above the node, which a walk starting at the node could not know. Ids are not
// touched here; registerObjectId does that.
void LevelManager::registerObjectTree(scene::ISceneNode* node, bool recursive)
{
    if (!node)
        return;
    SceneObject* previous = m_currentClass;
    m_currentClass = nullptr;
    for (scene::ISceneNode* up = node->getParent(); up; up = up->getParent())
        if (isClass(up)) {
            m_currentClass = isSceneObjectType(up);
            break;
        }
    assignClassObjects(node, recursive);
    m_currentClass = previous;
}

SceneObject* LevelManager::findOwningClassObject(SceneObject* object, bool includeSelf) const
{
    if (!object)
        return nullptr;
    if (includeSelf && isClass(object))
        return object;
    // An object without an entry and one recorded with a null owner give the same answer: it
    // belongs to the level itself.
    auto it = m_owningClass.find(object);
    return it == m_owningClass.end() ? nullptr : it->second;
}

namespace {

void collectSceneObjects(scene::ISceneNode* node, std::vector<SceneObjectHandle>& out)
{
    if (SceneObject* object = isSceneObjectType(node))
        out.emplace_back(object);
    for (scene::ISceneNode* child : node->getChildren())
        collectSceneObjects(child, out);
}

} // namespace

void LevelManager::notifyLevelLoaded()
{
    scene::ISceneManager* smgr = sceneManager();
    if (!smgr)
        return;
    // Listed first and held by handles: a handler may add, move or delete objects, and one
    // deleted by an earlier handler is skipped.
    std::vector<SceneObjectHandle> objects;
    collectSceneObjects(smgr->getRootSceneNode(), objects);
    // The list is fixed before the first call, so objects added by a handler are not told in this
    // pass.
    for (const SceneObjectHandle& handle : objects)
        if (SceneObject* object = handle.get())
            object->onLevelLoaded();
}

void LevelManager::onSettingChanged(const char* key, const SettingValue&)
{
    scene::ISceneManager* smgr = sceneManager();
    if (!key || !m_registry || !smgr)
        return;
    // The value as the settings file holds it, whatever its type.
    Settings* settings = Settings::getInstance();
    // Read back as text by key, so objects receive one form for every type of setting. Without
    // settings they get an empty string.
    const core::stringc value = settings ? settings->getString(key) : core::stringc();
    // Listed first and held by handles: an object may react by deleting others.
    std::vector<SceneObjectHandle> objects;
    collectSceneObjects(smgr->getRootSceneNode(), objects);
    for (const SceneObjectHandle& handle : objects)
        if (SceneObject* object = handle.get())
            object->onSettingChanged(key, value.c_str());
}

// Rebuilds the id and owner tables from the scene tree in three steps: the level's ids, the owner
// of each object, then the id space of each class instance. The handlers of levelDeserialized run
// first and still see the old owners. The whole tree is walked several times, so this suits level
// changes and editing, not every frame.
void LevelManager::onLevelDeserialized()
{
    levelDeserialized.fire();
    scene::ISceneManager* smgr = sceneManager();
    scene::ISceneNode* root = smgr ? smgr->getRootSceneNode() : nullptr;
    if (m_registry)
        m_registry->rebuildIds(nullptr, root);
    // Emptied and not updated, as the map may hold objects that have left the scene. With no root
    // it stays empty.
    m_owningClass.clear();
    m_currentClass = nullptr;
    if (!root)
        return;
    if (isClass(root))
        m_currentClass = isSceneObjectType(root);
    for (scene::ISceneNode* child : root->getChildren())
        assignClassObjects(child, true);
    m_currentClass = nullptr;
    // Every class instance's own id space, rebuilt from its contents.
    std::vector<SceneObject*> classes;
    collectClasses(root, classes);
    // Registries still in use move over as they are, so pointers to them from getClassRegistry
    // remain valid. Those of instances that are gone are left in the old map and destroyed with it
    // after the swap.
    std::map<SceneObject*, std::unique_ptr<ObjectRegistry>> kept;
    for (SceneObject* cls : classes) {
        if (ObjectRegistry* own = getOwnClassRegistry(cls)) {
            own->rebuildIds(cls);
            continue;
        }
        auto it = m_classRegistries.find(cls);
        std::unique_ptr<ObjectRegistry> registry =
            it != m_classRegistries.end() ? std::move(it->second) : std::make_unique<ObjectRegistry>();
        registry->setQuietMissingIds(true);
        registry->rebuildIds(cls);
        kept.emplace(cls, std::move(registry));
    }
    m_classRegistries.swap(kept);
}

void LevelManager::registerObjectId(SceneObject* object)
{
    if (!object)
        return;
    if (ObjectRegistry* registry = scopeRegistryOf(*this, object)) {
        SceneObject* cls = findOwningClassObject(object, false);
        // An object inside a class instance is registered relative to that instance, any other
        // relative to itself.
        registry->registerIds(cls ? static_cast<scene::ISceneNode*>(cls) : object, object);
    }
}

void LevelManager::registerObjectIdsRecursive(SceneObject* object)
{
    if (!object)
        return;
    // A parent is registered before its children. Children that are not scene objects end the walk
    // on their branch.
    registerObjectId(object);
    for (scene::ISceneNode* child : object->getChildren())
        if (SceneObject* c = isSceneObjectType(child))
            registerObjectIdsRecursive(c);
}

void LevelManager::unregisterObjectId(SceneObject* object)
{
    if (ObjectRegistry* registry = object ? scopeRegistryOf(*this, object) : nullptr)
        registry->unregisterId(object);
}

SceneObject* LevelManager::findObjectById(s32 id, scene::ISceneNode* context)
{
    // Ids 0 and -1 mean "no id" and are never looked up.
    if (id == 0 || id == -1 || !m_registry)
        return nullptr;
    return m_registry->findObjectById(id, 0, context);
}

SceneObject* LevelManager::findObjectByIdInMap(s32 id)
{
    if (id == 0 || id == -1 || !m_registry)
        return nullptr;
    // Silences the complaint about a missing id for as long as this object lives, for callers to
    // whom a miss is a normal answer.
    QuietLookup quiet;
    return m_registry->findObjectById(id, 0);
}

// Finds an id that is free in the object's own id space, counting up from the one wanted. If
// others hold 5 and 6, asking for 5 gives 7; if the object itself already holds 5, it keeps it.
// The result is not reserved, so it must be set and registered before the next search.
s32 LevelManager::getFreeObjectId(SceneObject* object, s32 id)
{
    QuietLookup quiet;
    ObjectRegistry* registry = object ? scopeRegistryOf(*this, object) : m_registry;
    if (!registry)
        return id;
    if (id != 0 && id != -1 && registry->hasIdEntry(id) && registry->findObjectById(id, 0) == object)
        return id;
    while (registry->hasIdEntry(id))
        ++id;
    return id;
}

void LevelManager::addSpawnedObject(SceneObject* object, s32 firstId)
{
    if (!object)
        return;
    SceneObject* previous = m_currentClass;
    // For a class instance the children belong to the instance, while the instance itself keeps
    // the owner already recorded for it. For any other object both it and its children belong to
    // the nearest class found above it.
    m_currentClass = isClass(object) ? object : isSceneObjectType(findParentOfType(object, SOT_CLASS));
    setOwningClassObject(object, isClass(object) ? findOwningClassObject(object, false) : m_currentClass);
    for (scene::ISceneNode* child : object->getChildren())
        assignClassObjects(child, true);
    m_currentClass = previous;
    // The owner has to be recorded before this, because the search picks its registry by owner;
    // otherwise the id would be checked against the wrong space. Only the object itself gets a new
    // id here, not its children.
    object->setID(getFreeObjectId(object, firstId));
    registerObjectId(object);
}

// Used while the runtime is not active; during play it returns 0 and changes nothing. Returns the
// id set on the object, or -1 if neither the request nor the object's present id is 0 or more.
s32 LevelManager::assignObjectId(SceneObject* object, s32 requestedId)
{
    if (!object || runState().runtimeActive)
        return 0;
    const s32 wanted = requestedId > -1 ? requestedId : object->getID();
    // The object's old id is taken away before the rebuild, so that the tables hold only the
    // claims of other objects when a free id is looked for.
    object->setID(-1);
    onLevelDeserialized();
    unregisterObjectId(object);
    s32 id = -1;
    if (wanted > -1) {
        id = getFreeObjectId(object, wanted);
        object->setID(id);
    }
    registerObjectId(object);
    return id;
}

// ---- accessors ----------------------------------------------------------------------------------

float LevelManager::getLoadProgress() const
{
    // Without an expected count, as before a LevelInfo has reported one, the bar stays at 0 and a
    // division by zero is avoided.
    if (!m_progress || m_progress->expectedCount <= 0)
        return 0.0f;
    // 150 nodes of 200 give 0.75. Nodes beyond the expected count, such as 230 of 200, are held at
    // 1.
    const float p = static_cast<float>(m_progress->loadedCount) / static_cast<float>(m_progress->expectedCount);
    return p < 0.0f ? 0.0f : (p > 1.0f ? 1.0f : p);
}

float LevelManager::getPlayTime() const { return m_metrics ? m_metrics->totalLevelTime : 0.0f; }

LevelStatistics* LevelManager::getLevelStatistics() const { return m_metrics ? &m_metrics->statistics : nullptr; }

LoadingTransition& LevelManager::getTransitionSettings() { return m_loadingScreen->getDefaultTransition(); }

void LevelManager::reportLevelEnd()
{
    if (m_hooks.reportLevelEnd)
        m_hooks.reportLevelEnd();
    // Tells unloadLevel that this level's report has gone out, so that it does not send another.
    m_recordPlayTime = false;
}

core::stringc LevelManager::getLevelFileName() const
{
    const s32 slash = m_level.path.findLast('/');
    // For "a/b.irr" the slash is at 1 and the size is 7, so 5 characters from position 2 give
    // "b.irr". A path without a slash is returned whole.
    return slash < 0 ? m_level.path : m_level.path.subString(slash + 1, m_level.path.size() - slash - 1);
}

core::stringw LevelManager::getCurrentLevelTitle() const
{
    // A user-made level shows its workshop title if there is one; without it the level list or the
    // file name decides, as for any other level.
    if (isUserLevel()) {
        const std::wstring title = getWorkshopLevelTitle(m_level.widePath);
        if (!title.empty())
            return title.c_str();
    }
    return text::toStringW(getLevelDisplayName(m_level.path.c_str()).c_str());
}

core::stringc LevelManager::getLevelDisplayName(const char* path)
{
    core::stringc name = text::toStringC(getLevelTitle(text::toStringW(path ? path : "")).c_str());
    // Reached when the list has an entry for the path but its title is empty; the file name then
    // stands in.
    if (name.empty()) {
        name = path ? path : "";
        stripFolderAndExtension(name);
    }
    // Applies to listed titles as well as file names: an unlisted "Sunny_Beach.irr" is shown as
    // "Sunny Beach".
    name.replace('_', ' ');
    return name;
}
