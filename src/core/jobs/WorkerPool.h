#pragma once

#include "core/jobs/ScenePreload.h"

#include <irrString.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace irr {
class IrrlichtDevice;
namespace io {
class IAttributes;
}
namespace video {
class ITexture;
}
} // namespace irr

class ContentDecoder;
class JobQueue;
class MeshRequestJob;
class WorkerJob;

// What one run of a content-baking tool did, file by file.
struct ToolCounts
{
    int written = 0;
    int skipped = 0; // already baked ("New" mode) or not a file the tool bakes
    int failed = 0;  // could not be read or written; the old output, if any, stays
};

// True on the thread that constructed the WorkerPool (the main thread).
bool isMainThread();

// Voice-over amplitude table
// Event path (lower-cased A to Z) to its loudness samples, one per 0.033 s of the voice-over.
using VoiceoverAmplitudeTable = std::map<std::string, std::vector<float>>;
// Adds every attribute of the amplitude tool's file as a track: the name lower-cased, the text's
// comma-separated pieces as samples (a piece that is no finite number reads 0, empty pieces add
// none). A track replaces one of an equal name.
void readVoiceoverAmplitudes(irr::io::IAttributes& attributes, VoiceoverAmplitudeTable& table);

// The job queues, by what runs on them.
enum class JobQueueId : int
{
    Content = 0,       // content, settings and saves
    TextureReload = 1, // textures loaded again
    Log = 2,           // writes to the log file
    SaveSlots = 3,     // platform queries of the save-slot screen
    MainThread = 4,    // work job threads hand to the main thread; no thread of its own
};

// Runs work off the main thread on the five job queues. Every queue but MainThread has one
// worker thread. Finished jobs are completed on the main thread once per tick.
class WorkerPool
{
public:
    static constexpr int kQueueCount = 5;

    WorkerPool();
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // The pool that currently exists, or null.
    static WorkerPool* getInstance();

    // The caller's reference passes to the queue. Nothing happens for a null job.
    void post(WorkerJob* job, JobQueueId queue);
    void postToLogQueue(WorkerJob* job);
    // Job threads only: posts to queue 4, waits until the main thread has run it, then
    // completes it on the calling thread. Jobs that other job threads handed over are left
    // to them.
    void runOnMainThreadAndWait(WorkerJob* job);
    // Runs queue 4's pending jobs on the calling (main) thread.
    void processMainThreadJobs();
    // Once per tick on the main thread.
    void update();
    // Main thread only: wait for the queue(s) to run dry, then complete.
    void flushQueue0();
    void flushAll();
    bool hasPendingJobs();

    JobQueue* getQueue(JobQueueId queue) const;

    // The content pipeline's side of the texture and mesh jobs; null until the Game sets it.
    void setContentDecoder(ContentDecoder* decoder) { m_contentDecoder = decoder; }
    ContentDecoder* getContentDecoder() const { return m_contentDecoder; }

    // What the tool modes of the console argument run; filled by the Game, which can reach
    // the level manager and the mesh baker. Each gets true for "All", false for "New".
    std::function<ToolCounts(bool all)> bakeMeshes;
    std::function<ToolCounts(bool all)> bakeLevels;
    // The voice-over amplitude export ("writeVoiceoverAmplitudes"); filled by the Game.
    std::function<ToolCounts()> exportVoiceovers;
    // Whether any tool of this process failed on a file; the process then exits with status 1.
    static bool anyToolFailed();

    // Main thread, once the device exists: asks the driver for the threaded-load placeholder,
    // then runs the mesh-baking tool and the voice-over export when the console argument asks.
    void init(irr::IrrlichtDevice* device, const irr::core::stringc& consoleArgument);
    // On the Game's initialised event: the level-baking tool, when init's console argument
    // asks for it.
    void onGameInitFinished();

    // Voice-over amplitude table
    static constexpr const char* kVoiceoverAmplitudesPath = "Content/Config/VoiceoverAmplitudes.xml";
    // Main thread: reads the amplitude tool's file into the table; a missing file leaves the
    // table as it is, silently.
    void loadVoiceoverAmplitudes(const std::string& path = kVoiceoverAmplitudesPath);
    // The track of a voice-over event by its path (the case of A to Z ignored), or null.
    const std::vector<float>* getVoiceoverAmplitudes(const irr::core::stringc& eventPath) const;
    void clearVoiceoverAmplitudes() { m_voiceoverAmplitudes.clear(); }

    // Character profiles
    // The profile cache lives above this library; the Game fills these hooks before init.
    // Empty hooks do nothing.
    struct CharacterProfileHooks
    {
        // Loads and caches the profile of a path (a path that cannot be loaded caches nothing).
        std::function<void(const char* path)> getCharacterProfile;
        // Empties the cache (profiles that characters still hold live on with them).
        std::function<void()> clearProfiles;
        // Empties the cache and drops the default profile, when the pool goes.
        std::function<void()> releaseProfiles;
    };
    CharacterProfileHooks characterProfiles;
    static constexpr const char* kCharacterProfileListPath = "Content/Config/CharacterProfileList.xml";
    // Main thread: caches the profile of a path through the hook.
    void getCharacterProfile(const char* path);
    // Main thread, at init: caches every profile the listing (an attribute file whose texts
    // are profile paths) names, in order. A missing listing caches nothing, silently.
    void preloadCharacterProfiles(const std::string& listPath = kCharacterProfileListPath);
    void clearProfiles();

    // Main thread: posts one job per texture due for a threaded load, in request order.
    void reloadTextures();
    // Blocks until the texture is ready or no job for it is left; serves the main thread's
    // completions meanwhile when called there.
    void waitForJob(irr::video::ITexture* texture);
    // The texture job whose target is the texture (a finished one before a pending one), or null.
    WorkerJob* findTextureJob(irr::video::ITexture* texture);

    // Main thread. The caller's callback runs on the main thread with the job's meshes set
    // (null for a mesh that neither its cache nor its source could give).
    void requestMeshLoad(MeshRequestJob* job, std::function<void(WorkerJob*)> callback);
    // Whether the binary loader takes path + "cache" and that file exists.
    bool hasMeshCache(const irr::core::stringc& meshPath);

    // Any thread: whether a file exists, asked of the engine's file system once per path
    // under the pool's lock and remembered.
    bool fileExists(const irr::core::stringw& path);
    // Forgets every remembered answer, for tools that have just written files.
    void forgetFileExistence();

    // Scene preloads: every scene file loaded while the game runs is parsed again on queue 0
    // into plain records, from which its objects later return to their as-loaded attributes.
    // The request list is main-thread only.
    //
    // The work of a preload job (a ScenePreloadJob): fills the job's result and marks it done.
    // Filled by the Game from the content pipeline; while it is empty nothing is requested.
    std::function<void(WorkerJob*)> loadSceneJob;
    // Main thread: posts a parse of the file unless one was requested since the last clear.
    // source is the file that was read for the path (a baked level read in its place), empty
    // for the path itself; the parse reads that form.
    void requestScenePreload(const irr::core::stringc& path, const irr::core::stringc& source = {});
    // Main thread: the requests in request order.
    const std::vector<ScenePreloadEntry>& getScenePreloads() const { return m_scenePreloads; }
    // Changes whenever the results are freed, so that whoever keeps a result can tell.
    irr::u32 getScenePreloadGeneration() const { return m_scenePreloadGeneration; }
    // Main thread: lets go of every result and empties the list without waiting; a parse still
    // running stops making records and its result goes with its job.
    void clearScenePreloads();
    // Main thread, when a level unloads.
    void onLevelUnload();
    // After-load passes
    // The passes that need physics or scene objects live above this library; the Game fills
    // these hooks. An empty hook skips its pass.
    struct LevelPassHooks
    {
        std::function<void()> mergeInstancedObjects;
        std::function<void()> collapseEmptyGroups;
        std::function<void()> markRenderSubtrees;
        // The definition of that path from the level's definition cache, or null.
        std::function<irr::io::IAttributes*(const char* path)> findDefinition;
        // The journal screen's fonts, textures and definitions, once at start-up.
        std::function<void()> loadJournalStaticTextures;
    };
    LevelPassHooks levelPasses;
    // Main thread, once per level load after the level manager's after-load events: readies
    // the new scene for drawing. The scene passes run only while the game runs (the level
    // baker must write what the file holds). The user interface's textures load unless
    // userInterface is false: the title's background level leaves them to the level loaded
    // after it, behind that level's loading screen, so that the title shows sooner.
    void preloadForLevel(bool userInterface = true);
    void mergeInstancedObjects();
    void collapseEmptyGroups();
    void markRenderSubtrees();
    // Puts the user interface's fixed textures and the emoji stickers into the driver's cache.
    void preloadUiTextures();

private:
    void waitForQueue(JobQueue* queue);
    JobQueue* queueAt(int index) const { return m_queues[index].get(); }
    void completeQueues();
    void runTool(const irr::core::stringc& consoleArgument, const char* all, const char* onlyNew,
                 const std::function<ToolCounts(bool)>& tool);

    std::array<std::unique_ptr<JobQueue>, kQueueCount> m_queues;
    ContentDecoder* m_contentDecoder = nullptr;
    irr::core::stringc m_consoleArgument;
    irr::u32 m_textureCount = 0; // the driver's texture count when reloadTextures last ran
    std::mutex m_fileExistsMutex;
    std::map<std::wstring, bool> m_fileExists;
    // Scene preloads
    std::vector<ScenePreloadEntry> m_scenePreloads;
    irr::u32 m_scenePreloadGeneration = 0;
    VoiceoverAmplitudeTable m_voiceoverAmplitudes; // Voice-over amplitude table
};
