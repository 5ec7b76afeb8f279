#include "core/jobs/WorkerPool.h"

#include "core/DeviceAccess.h"
#include "core/RunState.h"
#include "core/attributes/AttributeSet.h"
#include "core/attributes/AttributeXml.h"
#include "core/attributes/TextCodec.h"
#include "core/jobs/ContentJobs.h"
#include "core/jobs/JobQueue.h"
#include "core/jobs/WorkerJob.h"
#include "core/language/LanguageManager.h"
#include "core/log/Log.h"
#include "core/log/StartupTimeline.h"
#include "core/util/FileUtils.h"
#include "core/util/TextUtils.h"

#include <IAnimatedMesh.h>
#include <IAttributes.h>
#include <IFileSystem.h>
#include <IMeshCache.h>
#include <ISceneManager.h>
#include <ITexture.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace {

std::atomic<WorkerPool*> currentPool{nullptr};
// The queues with a thread of their own come first; MainThread is the last.
constexpr int kWorkerQueueCount = static_cast<int>(JobQueueId::MainThread);
std::atomic<std::thread::id> mainThreadId{};
// Counted across pools, so that a generation names one set of preload results for the
// whole process, whichever pool made it.
std::atomic<irr::u32> scenePreloadGenerations{0};

} // namespace

bool isMainThread() { return std::this_thread::get_id() == mainThreadId.load(); }

WorkerPool::WorkerPool()
{
    for (int i = 0; i < kQueueCount; ++i)
        m_queues[i] = std::make_unique<JobQueue>(i != static_cast<int>(JobQueueId::MainThread));
    mainThreadId = std::this_thread::get_id();
    m_scenePreloadGeneration = ++scenePreloadGenerations;
    currentPool = this;
}

void WorkerPool::waitForQueue(JobQueue* queue)
{
    // A job of this queue may itself wait for the main thread (runOnMainThreadAndWait):
    // keep serving that work while waiting, or neither side could go on.
    // Woken as soon as the queue empties; the short timeout only bounds how long handed-over
    // work waits.
    while (queue->hasPendingJobs()) {
        if (isMainThread())
            processMainThreadJobs();
        queue->waitIdleFor(std::chrono::milliseconds(2));
    }
}

WorkerPool::~WorkerPool()
{
    for (int i = 0; i < kWorkerQueueCount; ++i) {
        waitForQueue(m_queues[i].get());
        m_queues[i]->completeFinished();
    }
    // Queue 0 is idle now: no preload writes into a result any more.
    clearScenePreloads();
    if (characterProfiles.releaseProfiles)
        characterProfiles.releaseProfiles();
    // Every thread ends before any queue goes, so a job still running can post anywhere.
    for (int i = 0; i < kWorkerQueueCount; ++i)
        m_queues[i]->stop();
    for (int i = 0; i < kWorkerQueueCount; ++i)
        m_queues[i].reset();
    // Work that job threads handed over can still be waiting: run it here, since nobody
    // else will.
    m_queues[static_cast<int>(JobQueueId::MainThread)]->runPending();
    m_queues[static_cast<int>(JobQueueId::MainThread)]->completeFinished();
    m_queues[static_cast<int>(JobQueueId::MainThread)].reset();
    WorkerPool* self = this;
    currentPool.compare_exchange_strong(self, nullptr);
}

WorkerPool* WorkerPool::getInstance() { return currentPool.load(); }

JobQueue* WorkerPool::getQueue(JobQueueId queue) const
{
    const int index = static_cast<int>(queue);
    return (index >= 0 && index < kQueueCount) ? m_queues[index].get() : nullptr;
}

void WorkerPool::post(WorkerJob* job, JobQueueId queueId)
{
    JobQueue* queue = getQueue(queueId);
    if (!job || !queue)
        return;
    queue->post(job);
}

void WorkerPool::postToLogQueue(WorkerJob* job)
{
    JobQueue* queue = getQueue(JobQueueId::Log);
    if (!job || !queue)
        return;
    job->queue = queue;
    queue->post(job);
}

void WorkerPool::runOnMainThreadAndWait(WorkerJob* job)
{
    JobQueue* queue = getQueue(JobQueueId::MainThread);
    if (!job || !queue)
        return;
    queue->post(job);
    // Only this job: another job thread handing work over at the same time completes its
    // own, so neither returns while its completion still runs on the other thread.
    queue->waitAndComplete(job);
}

void WorkerPool::processMainThreadJobs()
{
    if (JobQueue* queue = getQueue(JobQueueId::MainThread))
        queue->runPending();
}

void WorkerPool::update()
{
    // Work handed over by job threads is served every tick too, not only while loading
    // frames are drawn, so a job waiting for the main thread never stalls.
    processMainThreadJobs();
    // A changed count means someone asked for textures since the last look: some may be due.
    if (m_contentDecoder && m_contentDecoder->textureCount() != m_textureCount)
        reloadTextures();
    completeQueues();
}

void WorkerPool::completeQueues()
{
    for (int i = 0; i < kWorkerQueueCount; ++i)
        if (m_queues[i])
            m_queues[i]->completeFinished();
}

void WorkerPool::flushQueue0()
{
    if (JobQueue* queue = getQueue(JobQueueId::Content)) {
        waitForQueue(queue);
        queue->completeFinished();
    }
}

void WorkerPool::flushAll()
{
    for (int i = 0; i < kWorkerQueueCount; ++i) {
        if (JobQueue* queue = queueAt(i)) {
            waitForQueue(queue);
            queue->completeFinished();
        }
    }
}

bool WorkerPool::hasPendingJobs()
{
    for (int i = 0; i < kWorkerQueueCount; ++i)
        if (m_queues[i] && m_queues[i]->hasPendingJobs())
            return true;
    return false;
}

MeshRequestJob::~MeshRequestJob()
{
    if (mesh)
        mesh->drop();
    if (secondMesh)
        secondMesh->drop();
}

namespace {
// Outlives the pool: the exit status is chosen after the Game has shut down.
std::atomic<bool> g_toolFailed{false};
} // namespace

bool WorkerPool::anyToolFailed() { return g_toolFailed.load(); }

void WorkerPool::runTool(const irr::core::stringc& consoleArgument, const char* all, const char* onlyNew,
                         const std::function<ToolCounts(bool)>& tool)
{
    const bool wantsAll = consoleArgument.find(all) >= 0;
    if (!wantsAll && consoleArgument.find(onlyNew) < 0)
        return;
    if (!tool) {
        logFormat("Warning: the tool \"%s\" is not available in this build", wantsAll ? all : onlyNew);
        return;
    }
    const ToolCounts counts = tool(wantsAll);
    logFormat("%s: %d written, %d skipped, %d failed", wantsAll ? all : onlyNew, counts.written, counts.skipped,
              counts.failed);
    if (counts.failed > 0)
        g_toolFailed = true;
    // The tool has just written files: answers remembered before it would be stale.
    forgetFileExistence();
}

void WorkerPool::init(irr::IrrlichtDevice* device, const irr::core::stringc& consoleArgument)
{
    m_consoleArgument = consoleArgument;
    if (device && device->getVideoDriver())
        device->getVideoDriver()->getTexture("Content/Models/Editor/ThreadedPlaceholder.dds");
    loadVoiceoverAmplitudes(); // Voice-over amplitude table
    preloadCharacterProfiles();
    if (consoleArgument.size() > 0)
        runTool(consoleArgument, "writeBinaryMeshesAll", "writeBinaryMeshesNew", bakeMeshes);
    if (consoleArgument.find("writeVoiceoverAmplitudes") >= 0) {
        // One word, no "All"/"New" pair: both names are the word.
        std::function<ToolCounts(bool)> exportTool;
        if (exportVoiceovers)
            exportTool = [this](bool) { return exportVoiceovers(); };
        runTool(consoleArgument, "writeVoiceoverAmplitudes", "writeVoiceoverAmplitudes", exportTool);
    }
}

void WorkerPool::onGameInitFinished()
{
    if (m_consoleArgument.size() > 0)
        runTool(m_consoleArgument, "writeBinaryLevelsAll", "writeBinaryLevelsNew", bakeLevels);
}

void WorkerPool::reloadTextures()
{
    if (!m_contentDecoder)
        return;
    m_textureCount = m_contentDecoder->textureCount();
    std::vector<std::pair<irr::video::ITexture*, std::string>> due;
    m_contentDecoder->takeDueTextures(due);
    ContentDecoder* decoder = m_contentDecoder;
    for (auto& [texture, filePath] : due) {
        auto* job = new TextureWorkerJob;
        job->kind = 1;
        job->textureName = texture->getName().getPath().c_str();
        job->filePath = std::move(filePath);
        job->target = texture;
        texture->grab(); // dropped in finished, on this thread
        job->work = [decoder](WorkerJob* j) {
            auto* self = static_cast<TextureWorkerJob*>(j);
            self->image = decoder->decodeTexture(self->filePath);
            if (!self->image)
                logFormat("Thread loaded texture fail: %s", self->textureName.c_str());
        };
        job->finished = [decoder](WorkerJob* j) {
            auto* self = static_cast<TextureWorkerJob*>(j);
            if (self->image)
                decoder->finishTexture(self->target, *self->image);
            else
                decoder->abandonTexture(self->target);
            self->image.reset();
            self->target->drop();
            self->target = nullptr;
        };
        post(job, JobQueueId::TextureReload);
    }
}

WorkerJob* WorkerPool::findTextureJob(irr::video::ITexture* texture)
{
    for (int i = 0; i < kWorkerQueueCount; ++i) {
        WorkerJob* match = nullptr;
        if (JobQueue* queue = queueAt(i)) {
            queue->forEachJob([&match, texture](WorkerJob* job) {
                if (job->kind == 1 && static_cast<TextureWorkerJob*>(job)->target == texture)
                    match = job;
            });
        }
        if (match)
            return match;
    }
    return nullptr;
}

void WorkerPool::waitForJob(irr::video::ITexture* texture)
{
    if (!texture || !m_contentDecoder)
        return;
    while (!m_contentDecoder->isTextureReady(texture)) {
        if (isMainThread()) {
            if (m_contentDecoder->textureCount() != m_textureCount)
                reloadTextures();
            completeQueues();
            if (m_contentDecoder->isTextureReady(texture))
                return;
        }
        if (!findTextureJob(texture))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

void WorkerPool::requestMeshLoad(MeshRequestJob* job, std::function<void(WorkerJob*)> callback)
{
    if (!job)
        return;
    irr::IrrlichtDevice* device = getGameDevice();
    if (!isMainThread() || !device || !m_contentDecoder) {
        // The engine's mesh cache may only be asked on the main thread.
        logFormat("ERROR: Mesh request for %s refused: made off the main thread or before start-up",
                  job->meshPath.c_str());
        job->drop();
        return;
    }
    irr::scene::IMeshCache* meshCache = sceneManagerOf(device)->getMeshCache();
    irr::scene::IAnimatedMesh** targets[2] = {&job->mesh, &job->secondMesh};
    const std::string* paths[2] = {&job->meshPath, &job->secondMeshPath};
    // The mesh cache is asked and the reference taken here, on the main thread; the job
    // thread only reads and decodes files.
    for (int i = 0; i < 2; ++i) {
        if (paths[i]->empty())
            continue;
        if (irr::scene::IAnimatedMesh* cached = meshCache->getMeshByName(paths[i]->c_str())) {
            cached->grab(); // the job's reference, dropped with the job
            *targets[i] = cached;
            continue;
        }
        job->foundInCache = false;
        const std::string cachePath = *paths[i] + "cache";
        if (m_contentDecoder->acceptsMeshCache(cachePath))
            job->m_parts[i].cacheFile = device->getFileSystem()->getAbsolutePath(cachePath.c_str()).c_str();
    }
    ContentDecoder* decoder = m_contentDecoder;
    job->queued = nullptr;
    job->work = [decoder](WorkerJob* j) {
        auto* self = static_cast<MeshRequestJob*>(j);
        for (MeshRequestJob::Part& part : self->m_parts)
            if (!part.cacheFile.empty())
                part.decoded = decoder->decodeMeshCache(part.cacheFile);
    };
    job->completed = [decoder](WorkerJob* j) {
        auto* self = static_cast<MeshRequestJob*>(j);
        irr::IrrlichtDevice* dev = getGameDevice();
        if (!dev)
            return;
        irr::scene::IMeshCache* cache = sceneManagerOf(dev)->getMeshCache();
        irr::scene::IAnimatedMesh** meshes[2] = {&self->mesh, &self->secondMesh};
        const std::string* names[2] = {&self->meshPath, &self->secondMeshPath};
        for (int i = 0; i < 2; ++i) {
            MeshRequestJob::Part& part = self->m_parts[i];
            if (*meshes[i] || names[i]->empty())
                continue;
            irr::scene::IAnimatedMesh* made = nullptr;
            if (part.decoded)
                made = decoder->buildMesh(*part.decoded, *names[i] + "cache");
            part.decoded.reset();
            // Loaded meanwhile by someone else: theirs is the one the cache keeps.
            if (irr::scene::IAnimatedMesh* cached = cache->getMeshByName(names[i]->c_str())) {
                if (made)
                    made->drop();
                cached->grab();
                *meshes[i] = cached;
                continue;
            }
            if (!made)
                made = decoder->loadSourceMesh(*names[i]); // no usable cache: the source mesh
            if (made && !cache->getMeshByName(names[i]->c_str()))
                cache->addMesh(names[i]->c_str(), made);
            *meshes[i] = made;
        }
    };
    job->finished = std::move(callback);
    post(job, JobQueueId::Content);
}

bool WorkerPool::hasMeshCache(const irr::core::stringc& meshPath)
{
    if (!m_contentDecoder)
        return false;
    const std::string cachePath = std::string(meshPath.c_str()) + "cache";
    return m_contentDecoder->acceptsMeshCache(cachePath) && fileExists(text::toStringW(cachePath));
}

bool WorkerPool::fileExists(const irr::core::stringw& path)
{
    std::lock_guard<std::mutex> lock(m_fileExistsMutex);
    irr::IrrlichtDevice* device = getGameDevice();
    if (!device || !device->getFileSystem())
        return true; // nothing can tell yet; nothing is remembered
    const std::wstring key(path.c_str(), path.size());
    const auto found = m_fileExists.find(key);
    if (found != m_fileExists.end())
        return found->second;
    const bool exists = device->getFileSystem()->existFile(text::wideToUtf8(key).c_str());
    m_fileExists.emplace(key, exists);
    return exists;
}

void WorkerPool::forgetFileExistence()
{
    std::lock_guard<std::mutex> lock(m_fileExistsMutex);
    m_fileExists.clear();
}

// Scene preloads

void WorkerPool::requestScenePreload(const irr::core::stringc& path, const irr::core::stringc& source)
{
    if (path.empty() || !loadSceneJob)
        return;
    if (!isMainThread()) {
        logFormat("ERROR: Scene preload of \"%s\" refused: requested off the main thread", path.c_str());
        return;
    }
    const irr::s32 hash = pathHash(path.c_str(), path.size());
    if (findScenePreloadEntry(m_scenePreloads, path, hash) >= 0)
        return;
    ScenePreloadEntry entry;
    entry.path = path;
    entry.hash = hash;
    entry.result = std::make_shared<ScenePreloadResult>();

    auto* job = new ScenePreloadJob;
    job->name = path.c_str();
    job->source = source.empty() ? path.c_str() : source.c_str();
    // Fixed now, on the main thread: the folder may change before the job runs.
    if (!std::filesystem::path(job->source).is_absolute()) {
        std::error_code error;
        const std::filesystem::path folder = std::filesystem::current_path(error);
        if (!error)
            job->baseFolder = folder.generic_string() + "/";
    }
    job->result = entry.result;
    job->user = this;
    job->work = loadSceneJob;
    m_scenePreloads.push_back(std::move(entry));
    post(job, JobQueueId::Content);
}

void WorkerPool::clearScenePreloads()
{
    if (m_scenePreloads.empty())
        return;
    if (!isMainThread()) {
        logMessage("ERROR: Scene preloads can only be cleared on the main thread; they are kept");
        return;
    }
    // A parse still running keeps its result alive through its job and stops making records;
    // nothing waits for it.
    for (ScenePreloadEntry& entry : m_scenePreloads)
        entry.result->abandon();
    m_scenePreloads.clear();
    m_scenePreloadGeneration = ++scenePreloadGenerations;
}

void WorkerPool::onLevelUnload()
{
    clearProfiles();
    clearScenePreloads();
}

// Character profiles

void WorkerPool::getCharacterProfile(const char* path)
{
    if (characterProfiles.getCharacterProfile)
        characterProfiles.getCharacterProfile(path ? path : "");
}

void WorkerPool::preloadCharacterProfiles(const std::string& listPath)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(listPath, error))
        return;
    AttributeSet* list = loadAttributeFile(listPath);
    if (!list)
        return;
    for (irr::u32 i = 0; i < list->getAttributeCount(); ++i)
        getCharacterProfile(list->getAttributeAsString(static_cast<irr::s32>(i)).c_str());
    list->drop();
}

void WorkerPool::clearProfiles()
{
    if (characterProfiles.clearProfiles)
        characterProfiles.clearProfiles();
}
// Voice-over amplitude table

namespace {
std::string lowerAsciiLetters(const char* text)
{
    std::string key = text ? text : "";
    for (char& c : key)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return key;
}
} // namespace

void readVoiceoverAmplitudes(irr::io::IAttributes& attributes, VoiceoverAmplitudeTable& table)
{
    // The values are read from the UTF-8 text as it is, one piece at a time into one kept
    // buffer: a long value must cost one copy, not a wide copy and a copy per piece.
    std::string piece;
    for (irr::u32 i = 0; i < attributes.getAttributeCount(); ++i) {
        const irr::s32 index = static_cast<irr::s32>(i);
        const irr::core::stringc value = attributes.getAttributeAsString(index);
        const char* text = value.c_str();
        const std::size_t size = value.size();
        std::vector<float> samples;
        samples.reserve(static_cast<std::size_t>(std::count(text, text + size, ',')) + 1);
        for (std::size_t start = 0; start < size;) {
            const char* comma = static_cast<const char*>(std::memchr(text + start, ',', size - start));
            const std::size_t end = comma ? static_cast<std::size_t>(comma - text) : size;
            piece.clear();
            for (std::size_t c = start; c < end; ++c)
                if (text[c] != ' ')
                    piece += text[c];
            start = end + 1;
            if (piece.empty())
                continue; // blanks only
            const float sample = static_cast<float>(std::atof(piece.c_str()));
            // "nan" and "inf" read as numbers; lips cannot follow them.
            samples.push_back(std::isfinite(sample) ? sample : 0.0f);
        }
        table[lowerAsciiLetters(attributes.getAttributeName(index))] = std::move(samples);
    }
}

void WorkerPool::loadVoiceoverAmplitudes(const std::string& path)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return;
    AttributeSet* attributes = loadAttributeFile(path);
    if (!attributes)
        return;
    readVoiceoverAmplitudes(*attributes, m_voiceoverAmplitudes);
    attributes->drop();
}

const std::vector<float>* WorkerPool::getVoiceoverAmplitudes(const irr::core::stringc& eventPath) const
{
    const auto found = m_voiceoverAmplitudes.find(lowerAsciiLetters(eventPath.c_str()));
    return found == m_voiceoverAmplitudes.end() ? nullptr : &found->second;
}

// After-load passes

namespace {

// The user interface's textures, loaded once so that no screen waits for them later. Many are
// not made yet: only those present are asked for, since the driver logs every missing file
// again on each level load.
constexpr const char* kUiTextures[] = {
    "Content/Models/UI/Logo.dds",
    "Content/Screens/Backgrounds/Fire.dds",
    "Content/Screens/Backgrounds/FireGradient.dds",
    "Content/Screens/Backgrounds/FireNormal.dds",
    "Content/Screens/Backgrounds/Frozen.dds",
    "Content/Screens/Backgrounds/FrozenNormal.dds",
    "Content/Screens/Zorbsscope/InfoBoxSolid.dds",
    "Content/Screens/Zorbsscope/InfoBoxOutline.dds",
    "Content/Screens/Zorbsscope/DislikeBoxSolid.dds",
    "Content/Screens/Zorbsscope/DislikeBoxOutline.dds",
    "Content/Screens/Zorbsscope/LikeBoxSolid.dds",
    "Content/Screens/Zorbsscope/LikeBoxOutline.dds",
    "Content/Screens/Zorbsscope/ZoomBar.dds",
    "Content/Screens/Zorbsscope/ZoomCursor.dds",
    "Content/Screens/Zorbsscope/FrameGuideLeft.dds",
    "Content/Screens/Zorbsscope/FrameGuideRight.dds",
    "Content/Screens/Stickers/Emoji/EmojiAngry.dds",
    "Content/Screens/Stickers/Emoji/EmojiLove.dds",
    "Content/Screens/Stickers/Emoji/EmojiScared.dds",
    "Content/Screens/Clue/ClueDialogue.dds",
    "Content/Screens/HUD/TextBG_2048.dds",
    "Content/Screens/HUD/TextBGLeft.dds",
    "Content/Screens/HUD/TextBGCenter.dds",
    "Content/Screens/HUD/TextBGCenterShort.dds",
    "Content/Screens/HUD/TextBGRight.dds",
    "Content/Screens/HUD/TextBGOutlineLeft.dds",
    "Content/Screens/HUD/TextBGOutlineCenter.dds",
    "Content/Screens/HUD/TextBGOutlineCenterShort.dds",
    "Content/Screens/HUD/TextBGOutlineRight.dds",
    "Content/Screens/HUD/TextStrikethrough.dds",
    "Content/Screens/HUD/QuestAvailSticker_128x128.dds",
    "Content/Screens/HUD/QuestCompleteIcon_128x128.dds",
    "Content/Screens/HUD/QuestCompleteSticker_128x128.dds",
    "Content/Screens/HUD/QuestIcon_128x128.dds",
    "Content/Screens/HUD/InterviewAvailSticker_128x128.dds",
    "Content/Screens/HUD/InterviewCompleteIcon_128x128.dds",
    "Content/Screens/HUD/InterviewCompleteSticker_128x128.dds",
    "Content/Screens/HUD/InterviewIcon_128x128.dds",
    "Content/Screens/HUD/SidequestAvailSticker_128x128.dds",
    "Content/Screens/HUD/SidequestCompleteIcon_128x128.dds",
    "Content/Screens/HUD/SidequestCompleteSticker_128x128.dds",
    "Content/Screens/HUD/SidequestIcon_128x128.dds",
    "Content/Screens/HUD/UpgradeAvailSticker_128x128.dds",
    "Content/Screens/HUD/UpgradeCompleteIcon_128x128.dds",
    "Content/Screens/HUD/UpgradeCompleteSticker_128x128.dds",
    "Content/Screens/HUD/UpgradeIcon_128x128.dds",
    "Content/Screens/HUD/ThoughtBubbleSmall.dds",
    "Content/Screens/HUD/Pawprint_128x128.dds",
    "Content/Screens/HUD/Sun.dds",
    "Content/Screens/HUD/SunRiseSet.dds",
    "Content/Screens/HUD/Moon.dds",
    "Content/Screens/HUD/BugCatchBG.dds",
    "Content/Screens/HUD/ToolCircle.dds",
    "Content/Screens/HUD/ToolCircleButton.dds",
    "Content/Screens/HUD/QuestBG.dds",
    "Content/Screens/HUD/QuestRequirementBox.dds",
    "Content/Screens/HUD/Bag.dds",
    "Content/Screens/HUD/ToolSelectorArrow.dds",
    "Content/Screens/HUD/WedgeSixSolid.dds",
    "Content/Screens/HUD/WedgeSixOutline.dds",
    "Content/Screens/HUD/LureCircle.dds",
    "Content/Screens/HUD/ActiveTool.dds",
    "Content/Screens/HUD/ActiveToolDisabled.dds",
    "Content/Screens/HUD/ActiveToolFill.dds",
    "Content/Screens/Stickers/Tools/SnaptrapClosedSticker_128x128.dds",
    "Content/Screens/Stickers/Tools/SnaptrapOpenSticker_128x128.dds",
    "Content/Screens/Stickers/Tools/SlingshotSticker_128x128.dds",
    "Content/Screens/Stickers/Tools/SpindletBallSticker_128x128.dds",
    "Content/Screens/Stickers/Tools/LaunchpadSticker_128x128.dds",
    "Content/Screens/Stickers/Tools/HookshotSticker_128x128.dds",
    "Content/Screens/Stickers/Tools/TripwireSticker_128x128.dds",
    "Content/Screens/Stickers/Tools/IndicatorSticker_64x64.dds",
    "Content/Screens/Stickers/Tools/trapExplosion_128x128.dds",
    "Content/Screens/Stickers/Tools/ConflictSticker_128x128.dds",
    "Content/Screens/Stickers/Tools/HeartSticker_128x128.dds",
    "Content/Screens/Buttons/BackButton1.png",
    "Content/Screens/Buttons/BackButton2.png",
    "Content/Screens/Cursors/Cursor.dds",
    "Content/Screens/Cursors/CursorSelect.dds",
    "Content/Screens/Cursors/CursorInteract.dds",
    "Content/Screens/Cursors/CursorInteractObj.dds",
    "Content/Screens/Cursors/CursorInteract3.dds",
    "Content/Screens/Cursors/CursorInteract4.dds",
    "Content/Screens/Cursors/CursorInteractBlank.dds",
    "Content/Screens/Objects/OptionColor.png",
    "Content/Screens/Objects/ListUpButton.png",
    "Content/Screens/Objects/ListDownButton.png",
    "Content/Screens/Objects/MenuColor.png",
    "Content/Screens/Objects/Rectangle02.dds",
    "Content/Screens/Objects/Square01.dds",
    "Content/Screens/Objects/SquareOutline01.dds",
};
static_assert(std::size(kUiTextures) == 91);

constexpr const char* kEmojiDefinitionPath = "Content/Definitions/Emoji.xml";

} // namespace

void WorkerPool::preloadForLevel(bool userInterface)
{
    // Run mode only, asked again before each pass: the level baker loads levels with it off and
    // must write what the files hold.
    if (runState().runtimeActive)
        mergeInstancedObjects();
    if (runState().runtimeActive)
        collapseEmptyGroups();
    if (runState().runtimeActive)
        markRenderSubtrees();
    if (userInterface)
        preloadUiTextures();
}

void WorkerPool::mergeInstancedObjects()
{
    if (levelPasses.mergeInstancedObjects)
        levelPasses.mergeInstancedObjects();
}

void WorkerPool::collapseEmptyGroups()
{
    if (levelPasses.collapseEmptyGroups)
        levelPasses.collapseEmptyGroups();
}

void WorkerPool::markRenderSubtrees()
{
    if (levelPasses.markRenderSubtrees)
        levelPasses.markRenderSubtrees();
}

void WorkerPool::preloadUiTextures()
{
    irr::IrrlichtDevice* device = getGameDevice();
    irr::video::IVideoDriver* driver = device ? device->getVideoDriver() : nullptr;
    if (!driver)
        return;
    logMessage("Preloading some UI textures...");
    enterStartupPhase("Preloading UI textures");
    for (const char* path : kUiTextures)
        if (fileExists(path))
            driver->getTexture(path);
    // Attribute 0 is the definition's own path; the stickers follow. A missing sticker is a
    // content fault, so the driver's own message about it is wanted.
    irr::io::IAttributes* emoji =
        levelPasses.findDefinition ? levelPasses.findDefinition(kEmojiDefinitionPath) : nullptr;
    for (irr::u32 i = 1; emoji && i < emoji->getAttributeCount(); ++i) {
        const irr::core::stringc path = emoji->getAttributeAsString(static_cast<irr::s32>(i));
        if (!path.empty() && isAllowedContentPath(path.c_str(), kEmojiDefinitionPath, emoji->getAttributeName(i)))
            driver->getTexture(path);
    }
    if (levelPasses.loadJournalStaticTextures)
        levelPasses.loadJournalStaticTextures();
    if (LanguageManager* language = LanguageManager::getInstance())
        language->preloadFonts();
    logMessage("... preloading UI textures complete.");
    enterStartupPhase("Finishing the level load");
}
