/*
 * Runs the game's audio on an FMOD Studio system: it reads the sound tables, starts the system,
 * loads the banks here or on a worker, and then plays, fades, pauses and measures event instances.
 * Set-up leads from the tables through init to onBanksLoaded, which makes what needs bank data.
 * After that update must run regularly, since it moves the listener, steps the music fades and
 * commits queued work to the mixer. Shared along the way are the last result, a one-use error
 * context and the lists of released instances that a level unload sweeps.
 */
#include "sound/SoundManager.h"

#include "core/DeviceAccess.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/attributes/XmlReader.h"
#include "core/jobs/WorkerJob.h"
#include "core/jobs/WorkerPool.h"
#include "core/log/Log.h"
#include "core/util/FileUtils.h"
#include "platform/sound/DeviceWatch.h"
#include "scene/ObjectRegistry.h"
#include "scene/SceneLog.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectTypes.h"
#include "scene/SceneServices.h"
#include "sound/SoundObject.h"
#include "sound/SoundServices.h"

#include <ISceneManager.h>
#include <ISceneNode.h>
#include <IrrlichtDevice.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

using namespace irr;

namespace {

SoundManager* g_instance = nullptr;
// Atomic because a device notice may arrive at any time; update takes and clears it in one
// exchange, so several notices before one update reopen the output once.
std::atomic<bool> g_outputDeviceChanged{false};
// The scene node to name in the next error. check takes and clears it, so it has to be set again
// for each call that should report it.
scene::ISceneNode* g_errorContext = nullptr;

// Bank files are our own XML with their samples inside; none of ours comes near this.
constexpr std::size_t kMaxBankBytes = 256u * 1024u * 1024u;
// Configuration files are a few hundred lines.
constexpr std::size_t kMaxConfigBytes = 4u * 1024u * 1024u;

void routeLayerLog(const char* line) { logMessage(line); }

snd::Vector3 toSnd(const core::vector3df& v) { return {v.X, v.Y, v.Z}; }

bool endsWith(const std::string& text, const char* tail)
{
    const size_t n = std::strlen(tail);
    // The length test comes first, since the subtraction would wrap for a text shorter than the
    // tail.
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

// The bytes of a bank, for the job that loads them; the handles of what loaded come back
// to the main thread.
struct BankLoadResult
{
    // Runs parallel to names: entry i in both belongs to the same bank, as a bank that failed is
    // put in neither.
    std::vector<snd::Bank> banks;
    std::vector<std::string> names;
};

} // namespace

SoundServices& soundServices()
{
    // Built on the first call, so it does not depend on static initialisation order. The callbacks
    // inside may be unset, and callers test one before they call it.
    static SoundServices services;
    return services;
}

// Only reads the tables and hooks up the callbacks; the mixer starts with initAudio. The log route
// goes in first, and g_instance is set last, so getInstance gives no half-built manager.
SoundManager::SoundManager(int)
{
    snd::setLogFunction(&routeLayerLog);
    g_outputDeviceChanged.store(false);
    m_trackedInstances.reserve(6000);
    if (Settings* settings = Settings::getInstance())
        m_muteOnFocusLost = settings->getBool("Audio_MuteOnFocusLost");
    loadSoundConfig("Content/Config/SoundBanks.xml");
    loadSoundConfig("Content/Config/Sounds.xml");
    loadSoundConfig("Content/Config/SoundMaterials.xml");
    // SDL's audio device events stand in for the platform's default-endpoint notices.
    snd::watchAudioDevices(&SoundManager::notifyOutputDeviceChanged);
    g_instance = this;
}

// The instance pointer goes before the teardown, so a bank job that finishes later finds no
// manager and drops its result; the test leaves another manager's pointer alone. The log route is
// removed last because the shutdown may still report through it.
SoundManager::~SoundManager()
{
    if (g_instance == this)
        g_instance = nullptr;
    snd::watchAudioDevices(nullptr);
    m_reportedMissingEvents.clear();
    shutdownSystem();
    snd::setLogFunction(nullptr);
}

SoundManager* SoundManager::getInstance() { return g_instance; }

// ---- configuration ---------------------------------------------------------------------------

void SoundManager::loadSoundConfig(const std::string& path)
{
    std::string bytes;
    // A missing file leaves its table empty; the reader names any other failure.
    if (!fileExists(path.c_str()) || !readWholeFile(path, bytes, kMaxConfigBytes, "sound configuration"))
        return;
    loadSoundConfigText(bytes, path);
}

// One parser serves all three tables and chooses by element name, so an entry counts in whichever
// file it stands. A repeated sound id or asset path overwrites the earlier entry, while banks are
// appended in reading order.
void SoundManager::loadSoundConfigText(const std::string& bytes, const std::string& name)
{
    std::unique_ptr<XmlReader> reader = XmlReader::fromBytes(bytes, name);
    if (!reader)
        return;
    while (reader->read()) {
        if (reader->getNodeType() != io::EXN_ELEMENT)
            continue;
        const char* node = reader->getNodeName();
        if (std::strcmp(node, "Sound") == 0) {
            const int id = std::atoi(reader->getAttributeValueSafe("id"));
            m_soundEventNames[id] = reader->getAttributeValueSafe("eventName");
        } else if (std::strcmp(node, "AssetInfo") == 0) {
            std::string asset = reader->getAttributeValueSafe("AssetPath");
            // The extension is cut so that an asset matches whatever its image format:
            // "walls/brick.png" is stored as "walls/brick" and later found inside
            // "walls/brick.dds".
            const size_t dot = asset.rfind('.');
            if (dot != std::string::npos)
                asset.resize(dot);
            m_surfaceMaterialByAsset[asset] = std::atoi(reader->getAttributeValueSafe("Material"));
        } else if (std::strcmp(node, "Bank") == 0) {
            m_bankPaths.emplace_back(reader->getAttributeValueSafe("Path"));
        }
    }
}

// The material cache goes with the tables, since its answers were derived from them.
void SoundManager::clearSoundConfig()
{
    m_bankPaths.clear();
    m_soundEventNames.clear();
    m_surfaceMaterialByAsset.clear();
    m_surfaceMaterialCache.clear();
}

const char* SoundManager::getSoundEventName(int id) const
{
    auto found = m_soundEventNames.find(id);
    return found == m_soundEventNames.end() ? nullptr : found->second.c_str();
}

// Takes the first listed asset whose path occurs inside the texture path. The answer is
// remembered, a miss as -1 included, so the linear search runs once per texture until a level
// unload or clearSoundConfig empties the cache.
int SoundManager::getSurfaceMaterial(const char* texturePath)
{
    if (!texturePath)
        return -1;
    auto cached = m_surfaceMaterialCache.find(texturePath);
    if (cached != m_surfaceMaterialCache.end())
        return cached->second;
    int material = -1;
    const std::string path = texturePath;
    for (const auto& [asset, id] : m_surfaceMaterialByAsset) {
        if (path.find(asset) != std::string::npos) {
            material = id;
            break;
        }
    }
    m_surfaceMaterialCache[path] = material;
    return material;
}

// ---- errors ----------------------------------------------------------------------------------

void SoundManager::setErrorContext(scene::ISceneNode* object) { g_errorContext = object; }

// Records the result, logs a failure and tells whether the call succeeded. The error context is
// taken before the outcome is looked at, so a success uses it up too. A missing event is logged
// once per distinct line, yet false is returned each time.
bool SoundManager::check(snd::Result result, const char* context)
{
    scene::ISceneNode* object = g_errorContext;
    g_errorContext = nullptr;
    m_lastResult = snd::toInt(result);
    if (result == snd::Result::Ok)
        return true;
    std::string line = "ERROR [FMOD]: ";
    line += snd::errorString(result);
    if (context) {
        line += ": ";
        line += context;
    }
    if (result == snd::Result::ErrEventNotFound && !m_reportedMissingEvents.insert(line).second)
        return false;
    if (object)
        logWithObject(line.c_str(), object);
    else
        logMessage(line.c_str());
    return false;
}

// Adds "event:/" unless the name already has a scheme: "ui/click" becomes "event:/ui/click", while
// "snapshot:/Muffled" stays as it is. The pointer leads into m_eventPath and holds only until the
// next call. The name must not be null.
const char* SoundManager::composeEventPath(const char* name)
{
    m_eventPath = std::strstr(name, ":/") ? "" : "event:/";
    m_eventPath += name;
    return m_eventPath.c_str();
}

// ---- set-up ----------------------------------------------------------------------------------

void SoundManager::initAudio() { init(); }

// Builds the system if there is none, then loads the banks. Banks already loaded mean a restart,
// so the old system and its handles go first. A failed start sets m_audioDisabled, and later calls
// return at once until setAudioDisabled(false) tries again.
void SoundManager::init()
{
    if (m_audioDisabled)
        return;
    if (m_banksLoaded)
        shutdownSystem();
    m_controllerBus = {};
    m_vibrationBus = {};
    if (!m_studio.isValid()) {
        // Cleared so that the tests below judge this start alone: check stores each result here,
        // and a failed create or initialize leaves it non-zero.
        m_lastResult = 0;
        if (check(snd::StudioSystem::create(&m_studio, snd::kHeaderVersion), nullptr)) {
            m_studio.getCoreSystem(&m_core);
            // The software channel count has to be set before initialize; FMOD refuses it
            // afterwards.
            m_core.setSoftwareChannels(256);
            m_core.setOutput(m_outputType);
            check(m_studio.initialize(m_maxChannels, snd::kInitNormal, 0x00020300, nullptr), nullptr);
        }
        if (m_lastResult == 0)
            m_studio.update();
    }
    if (m_lastResult != 0 || !m_studio.isValid()) {
        logMessage("Warning: The sound system could not start; the game runs silent.");
        m_audioDisabled = true;
        return;
    }
    m_audioInitialised = true;

    WorkerPool* pool = WorkerPool::getInstance();
    if (m_loadBanksAtOnce || runState().updateOnFocusLost || !pool) {
        // Without a pool the banks load here too: a silent game is worse than a slower start.
        loadBanks();
        onBanksLoaded();
        return;
    }
    // The job loads into its own list; the main thread takes the banks only when this manager
    // (and the system the banks belong to) still lives.
    auto result = std::make_shared<BankLoadResult>();
    auto* job = new WorkerJob();
    // The job gets copies, so the worker touches no member of this manager, and the shared result
    // lives until both callbacks are done with it.
    const snd::StudioSystem studio = m_studio;
    // The folder walk goes through the engine's file system, which only the main thread may use.
    std::vector<std::string> files = collectBankFiles();
    const std::string folder = m_bankFolder;
    job->work = [result, studio, files, folder](WorkerJob*) {
        logMessage("Worker Job: Thread Load Sound Banks");
        SoundManager::loadBankList(studio, files, folder, result->banks, result->names);
        logMessage("Worker Job: Thread Load Sound Banks Complete");
    };
    const snd::StudioSystem expected = m_studio;
    job->finished = [result, expected](WorkerJob*) {
        SoundManager* manager = SoundManager::getInstance();
        // A shutdown empties m_studio, so this comparison drops banks that were loaded into a
        // system which is gone; their handles must not enter the lists of a new one.
        if (!manager || !(manager->m_studio == expected))
            return;
        manager->m_bankJobPending = false;
        manager->m_loadedBanks = result->banks;
        manager->m_loadedBankNames = result->names;
        manager->onBanksLoaded();
    };
    m_bankJobPending = true;
    pool->post(job, JobQueueId::Content);
}

void SoundManager::loadBanks()
{
    m_loadedBanks.clear();
    m_loadedBankNames.clear();
    loadBankList(m_studio, collectBankFiles(), m_bankFolder, m_loadedBanks, m_loadedBankNames);
}

// Listed banks come first, in table order, then the files found in the folder that are not listed.
// Names are kept relative to m_bankFolder: with "Sound/" as the folder, "Sound/dlc/A.bank" is
// added as "dlc/A.bank". The cut relies on found paths beginning with the folder's text.
std::vector<std::string> SoundManager::collectBankFiles() const
{
    std::vector<std::string> files = m_bankPaths;
    core::array<core::stringw> found;
    collectFilesRecursive(core::stringw(m_bankFolder.c_str()), found, true);
    for (u32 i = 0; i < found.size(); ++i) {
        const std::string path = core::stringc(found[i]).c_str();
        const size_t cut = path.find_last_of("/\\");
        const std::string file = cut == std::string::npos ? path : path.substr(cut + 1);
        // Only files that end in ".bank": the manifests beside them ("Demo.bank.xml") are not banks.
        if (!endsWith(file, ".bank") || std::find(m_bankPaths.begin(), m_bankPaths.end(), file) != m_bankPaths.end())
            continue;
        files.push_back(path.substr(m_bankFolder.size()));
    }
    return files;
}

// A bank that fails is skipped and the rest still load. Everything comes in by argument, so the
// worker job can call this without a manager; banks and names grow together.
void SoundManager::loadBankList(snd::StudioSystem studio, const std::vector<std::string>& files,
                                const std::string& folder, std::vector<snd::Bank>& banks,
                                std::vector<std::string>& names)
{
    for (const std::string& name : files) {
        snd::Bank bank;
        if (loadBankFile(studio, folder, name, &bank)) {
            banks.push_back(bank);
            names.push_back(name);
        }
    }
}

bool SoundManager::loadBankFile(snd::StudioSystem studio, const std::string& folder, const std::string& name,
                                snd::Bank* bank)
{
    const std::string path = folder + name;
    std::string bytes;
    // Starts as a failure, so a refused name and an unreadable file share the error path below
    // with a failed load.
    snd::Result result = snd::Result::ErrFileNotFound;
    if (name.empty() || name.find("..") != std::string::npos || name[0] == '/' || name[0] == '\\'
        || name.find(':') != std::string::npos) {
        // A listed name stays inside the bank folder.
        logFormat("Warning: Content/Config/SoundBanks.xml: bank path \"%s\" leaves the bank folder; skipped.",
                  name.c_str());
    } else if (!readWholeFile(path, bytes, kMaxBankBytes, "sound bank")) {
        logFormat("Could not open bank file: %s", path.c_str());
    } else {
        // Copy mode makes FMOD keep its own copy of the data, which it needs because the local
        // buffer is gone when this returns.
        result = studio.loadBankMemory(bytes.data(), bytes.size(), snd::LoadMemoryMode::Copy, 0, bank);
    }
    if (result != snd::Result::Ok) {
        logFormat("ERROR [FMOD]: %s", snd::errorString(result));
        logFormat("Failed to load sound bank: %s", name.c_str());
        return false;
    }
    logFormat("Loaded sound bank: %s", name.c_str());
    return true;
}

// Finishes the start once m_loadedBanks is filled. Events, VCAs and buses come from the banks, so
// instances, volumes and the bus search have to wait until here. Setting m_banksLoaded makes the
// next init tear this system down before it builds another.
void SoundManager::onBanksLoaded()
{
    if (m_audioDisabled || !m_studio.isValid())
        return;
    updateListener();
    createSoundInstances();
    m_banksLoaded = true;
    update();
    applyVolumeGroups();
    setVcaVolume("vca:/Vibrations", m_vibrationLevel);
}

void SoundManager::applyVolumeGroups()
{
    setVcaVolume("vca:/Master", m_masterVolume);
    setVcaVolume("vca:/sounds", m_soundsVolume);
    setVcaVolume("vca:/music", m_musicVolume);
    setVcaVolume("vca:/voiceovers", m_voiceoverVolume);
}

bool SoundManager::setVcaVolume(const char* path, float volume)
{
    if (m_audioDisabled || !m_studio.isValid())
        return false;
    snd::VCA vca;
    if (m_studio.getVCA(path, &vca) != snd::Result::Ok)
        return false; // the level stays stored and is applied at the next bank load
    return vca.setVolume(volume) == snd::Result::Ok;
}

bool SoundManager::setBusVolume(const char* path, float volume)
{
    if (m_audioDisabled || !m_studio.isValid())
        return false;
    snd::Bus bus;
    if (m_studio.getBus(path, &bus) != snd::Result::Ok)
        return false;
    return bus.setVolume(volume) == snd::Result::Ok;
}

// Switching off tears the system down. Switching on clears the flag before init, which would
// return at once otherwise. Asking for the present state does nothing.
void SoundManager::setAudioDisabled(bool disabled)
{
    if (disabled) {
        if (m_audioDisabled)
            return;
        shutdownSystem();
        m_musicInstance = {};
        m_audioDisabled = true;
        m_audioInitialised = false;
        return;
    }
    if (!m_audioDisabled)
        return;
    m_audioDisabled = false;
    init();
}

// Releasing the studio ends the instances, banks and buses made from it, so the stored handles are
// dropped with it. The disabled flag and the stored volumes stay, which lets init bring the same
// mix back. A bank job still running no longer matches m_studio, and its result is discarded.
void SoundManager::shutdownSystem()
{
    m_core = {};
    m_controllerBus = {};
    m_vibrationBus = {};
    if (m_studio.isValid())
        m_studio.release();
    m_studio = {};
    m_banksLoaded = false;
    m_bankJobPending = false;
    m_soundSlots.clear();
    m_slotIdle.clear();
    m_loadedBanks.clear();
    m_trackedInstances.clear();
    m_trackedDescriptions.clear();
    m_fadingMusic.clear();
    m_musicInstance = {};
}

void SoundManager::release()
{
    shutdownSystem();
    m_audioInitialised = false;
}

// The stored volumes are left alone, so applyVolumeGroups can restore them. The closing update
// commits the zeros now rather than with the next frame.
void SoundManager::silenceVcas()
{
    if (m_audioDisabled)
        return;
    setVcaVolume("vca:/Master", 0.f);
    setVcaVolume("vca:/sounds", 0.f);
    setVcaVolume("vca:/music", 0.f);
    setVcaVolume("vca:/voiceovers", 0.f);
    setVcaVolume("vca:/Vibrations", 0.f);
    update();
}

// Drops what belonged to the level: cached materials, registered voices, the duck target, the
// listener's push and the tracked instances. The tables and the loaded banks stay for the next
// level. Memory is logged in units of 1048576 bytes, so 52428800 shows as 50.
void SoundManager::onLevelUnload()
{
    update();
    m_surfaceMaterialCache.clear();
    m_voiceRegistry.clear();
    m_musicDuckTarget = 1.f;
    m_listenerPushOffset = 0.f;
    releaseAllInstances();
    if (m_audioDisabled)
        return;
    int current = 0, maximum = 0;
    snd::memoryGetStats(&current, &maximum, true);
    logMessage("----------------------------------");
    logFormat("FMOD MEMORY USAGE:  currentAllocated: %d  maxAllocated: %d", current / 1048576, maximum / 1048576);
    logMessage("---------");
}

// Sweeps whole events, not single instances: releaseAllInstances on a description also ends
// instances that were never tracked. The second loop is for handles from stopAndReleaseEvent and
// stopAndClearEvent, which record no description; a handle that was freed already fails
// getDescription and is passed over.
void SoundManager::releaseAllInstances()
{
    for (const snd::EventDescription& description : m_trackedDescriptions)
        description.releaseAllInstances();
    for (const snd::EventInstance& instance : m_trackedInstances) {
        snd::EventDescription description;
        if (instance.getDescription(&description) == snd::Result::Ok)
            description.releaseAllInstances();
    }
    m_trackedInstances.clear();
    m_trackedDescriptions.clear();
}

// ---- device changes --------------------------------------------------------------------------

void SoundManager::notifyOutputDeviceChanged() { g_outputDeviceChanged.store(true); }

bool SoundManager::isOutputChangePending() const { return g_outputDeviceChanged.load(); }

// ---- playback --------------------------------------------------------------------------------

snd::EventInstance SoundManager::createEventInstance(const char* name)
{
    snd::EventInstance instance;
    if (m_audioDisabled || !m_studio.isValid() || !name) {
        g_errorContext = nullptr;
        return instance;
    }
    // Both checks may have to name the node and the first one clears it, so it is kept here and
    // put back before the second.
    scene::ISceneNode* context = g_errorContext;
    snd::EventDescription description;
    if (check(m_studio.getEvent(composeEventPath(name), &description), name) && description.isValid()) {
        g_errorContext = context;
        check(description.createInstance(&instance), name);
    }
    g_errorContext = nullptr;
    return instance;
}

// Makes an instance for each usable entry ahead of its first use and marks it idle, which means
// that the slot alone owns it. Names under two characters and ids outside the slot range get none.
void SoundManager::createSoundInstances()
{
    m_soundSlots.assign(kSoundSlotCount, snd::EventInstance());
    m_slotIdle.assign(kSoundSlotCount, false);
    for (const auto& [id, name] : m_soundEventNames) {
        if (name.size() < 2 || id < 0 || id >= kSoundSlotCount)
            continue;
        m_soundSlots[id] = createEventInstance(name.c_str());
        m_slotIdle[id] = m_soundSlots[id].isValid();
    }
}

// Makes a fresh instance and stores it in the slot of that id. Clearing the idle flag passes
// ownership to the caller, who must release it; the next call for the id then replaces the handle
// without freeing it. An id outside the slots still gives an instance, only without a slot.
snd::EventInstance SoundManager::createSoundInstance(const char* name, int id)
{
    snd::EventInstance instance = createEventInstance(name);
    if (id >= 0 && id < static_cast<int>(m_soundSlots.size())) {
        // An instance made ahead and never handed out has no other owner to free it.
        if (m_slotIdle[id])
            m_soundSlots[id].release();
        m_soundSlots[id] = instance;
        m_slotIdle[id] = false;
    }
    return instance;
}

snd::EventInstance SoundManager::getSoundInstance(int id)
{
    const char* name = getSoundEventName(id);
    if (!name || !*name)
        return {};
    return createSoundInstance(name, id);
}

// Lends the handle and leaves the idle flag as it is, so the next createSoundInstance for this id
// may release the instance. An id out of range gives an empty handle.
snd::EventInstance SoundManager::getSlot(int id) const
{
    if (id < 0 || id >= static_cast<int>(m_soundSlots.size()))
        return {};
    return m_soundSlots[id];
}

// Plays a listed sound at the camera, or at the origin when there is none. Empty slots mean that
// the banks are not in yet, and then nothing plays.
snd::EventInstance SoundManager::playSound(int id)
{
    if (m_audioDisabled)
        return {};
    const char* name = getSoundEventName(id);
    if (!name || !*name || m_soundSlots.empty())
        return {};
    snd::EventInstance instance = createSoundInstance(name, id);
    g_errorContext = nullptr;
    if (!instance.isValid())
        return {};
    core::vector3df position, forward;
    if (!(soundServices().camera && soundServices().camera(position, forward)))
        position = core::vector3df();
    const core::vector3df zero, ahead(0.f, 0.f, 1.f), up(0.f, 1.f, 0.f);
    set3DAttributes(instance, &position, &zero, &ahead, &up);
    check(instance.start(), name);
    // A released instance plays to its end and then frees itself; kept unreleased, every
    // played sound stayed in the mixer until the system went down. The slot's handle still
    // answers while it plays.
    instance.release();
    return instance;
}

// Starts an event and gives up ownership: releaseEvent records it for the level sweep and lets
// FMOD free it when it ends, and until then the returned handle can still be used. A null position
// stands for the last listener position.
snd::EventInstance SoundManager::playEvent(const char* name, const core::vector3df* position)
{
    if (!name || !*name)
        return {};
    snd::EventInstance instance = createEventInstance(name);
    const core::vector3df where = position ? *position : m_listenerPosition;
    core::vector3df cameraPosition, forward(0.f, 0.f, 1.f);
    if (!(soundServices().camera && soundServices().camera(cameraPosition, forward)))
        forward = core::vector3df(0.f, 0.f, 1.f);
    const core::vector3df zero, up(0.f, 1.f, 0.f);
    set3DAttributes(instance, &where, &zero, &forward, &up);
    if (!m_audioDisabled && instance.isValid())
        check(instance.start(), "Could not play event.");
    g_errorContext = nullptr;
    releaseEvent(instance);
    return instance;
}

// Null arguments get defaults: the listener's position, no velocity, a front turned against the
// listener's view, and up along Y. A failure shows only in m_lastResult and the return value;
// nothing is logged.
bool SoundManager::set3DAttributes(snd::EventInstance instance, const core::vector3df* position,
                                   const core::vector3df* velocity, const core::vector3df* forward,
                                   const core::vector3df* up)
{
    g_errorContext = nullptr;
    if (m_audioDisabled || !instance.isValid())
        return false;
    snd::Attributes3D attributes;
    attributes.position = toSnd(position ? *position : m_listenerPosition);
    attributes.velocity = toSnd(velocity ? *velocity : core::vector3df());
    attributes.forward = toSnd(forward ? *forward : -m_listenerForward);
    attributes.up = toSnd(up ? *up : core::vector3df(0.f, 1.f, 0.f));
    m_lastResult = snd::toInt(instance.set3DAttributes(attributes));
    return m_lastResult == 0;
}

bool SoundManager::set3DAttributesFromNode(snd::EventInstance instance, scene::ISceneNode* node)
{
    if (!instance.isValid() || !node)
        return false;
    const core::vector3df position = node->getAbsolutePosition();
    return set3DAttributes(instance, &position);
}

bool SoundManager::startEvent(snd::EventInstance instance)
{
    if (!instance.isValid()) {
        g_errorContext = nullptr;
        return false;
    }
    return check(instance.start(), "Could not play event.");
}

// The release may come before the stop because FMOD only marks the instance and frees it once it
// has stopped. With a fade-out the tail therefore still plays.
bool SoundManager::stopEvent(snd::EventInstance instance, bool immediate)
{
    g_errorContext = nullptr;
    if (m_audioDisabled)
        return false;
    releaseEvent(instance);
    m_lastResult = snd::toInt(instance.stop(immediate ? snd::StopMode::Immediate : snd::StopMode::AllowFadeOut));
    return m_lastResult == 0;
}

// Unlike releaseEvent, this records the instance without its description; releaseAllInstances asks
// for that later if the handle still answers.
void SoundManager::stopAndReleaseEvent(snd::EventInstance instance, bool immediate)
{
    if (!instance.isValid())
        return;
    instance.stop(immediate ? snd::StopMode::Immediate : snd::StopMode::AllowFadeOut);
    instance.release();
    trackInstance(instance);
}

// Takes the handle by reference and empties it, so its owner does not go on using an instance that
// is being freed. It is emptied even when it was already invalid.
void SoundManager::stopAndClearEvent(snd::EventInstance& instance)
{
    if (instance.isValid()) {
        instance.stop(snd::StopMode::Immediate);
        instance.release();
        trackInstance(instance);
    }
    instance = {};
}

void SoundManager::trackInstance(snd::EventInstance instance)
{
    pruneTrackedInstances();
    m_trackedInstances.push_back(instance);
}

void SoundManager::pruneTrackedInstances()
{
    // Menus can run for hours without a level unload; instances that have ended and been
    // freed need no sweep, so they leave the list before it grows past its reserve.
    if (m_trackedInstances.size() < m_trackedInstances.capacity())
        return;
    std::erase_if(m_trackedInstances, [](const snd::EventInstance& i) { return !i.isValid(); });
}

// Notes the instance and its event first, as getDescription needs a live handle. A description is
// kept once however many of its instances pass through here.
void SoundManager::releaseEvent(snd::EventInstance instance)
{
    if (!instance.isValid())
        return;
    trackInstance(instance);
    snd::EventDescription description;
    if (instance.getDescription(&description) == snd::Result::Ok
        && std::find(m_trackedDescriptions.begin(), m_trackedDescriptions.end(), description)
               == m_trackedDescriptions.end())
        m_trackedDescriptions.push_back(description);
    instance.release();
}

void SoundManager::setEventVolume(snd::EventInstance instance, float volume)
{
    if (m_audioDisabled || !instance.isValid())
        return;
    check(instance.setVolume(volume), "Could not update volume.");
}

void SoundManager::setEventPaused(snd::EventInstance instance, bool paused)
{
    if (instance.isValid())
        instance.setPaused(paused);
}

// Writes only when the value differs from the current one. An event without the parameter fails
// the read and is left unlogged, so a caller may set a parameter that only some events have, as
// updateEventOcclusion does.
void SoundManager::setEventParameter(snd::EventInstance instance, const char* name, float value, bool report)
{
    if (m_audioDisabled || !instance.isValid() || !name)
        return;
    float current = 0.f;
    const snd::Result read = instance.getParameterByName(name, &current);
    m_lastResult = snd::toInt(read);
    if (read != snd::Result::Ok || current == value)
        return;
    const snd::Result result = instance.setParameterByName(name, value);
    if (report)
        check(result, nullptr);
    else
        g_errorContext = nullptr;
}

bool SoundManager::getEventParameter(snd::EventInstance instance, const char* name, float* value)
{
    if (m_audioDisabled || !instance.isValid() || !name)
        return false;
    float scratch = 0.f;
    return instance.getParameterByName(name, value ? value : &scratch) == snd::Result::Ok;
}

bool SoundManager::isEventPlaying(snd::EventInstance instance) const
{
    snd::PlaybackState state = snd::PlaybackState::Stopped;
    if (!instance.isValid() || instance.getPlaybackState(&state) != snd::Result::Ok)
        return false;
    return state == snd::PlaybackState::Playing || state == snd::PlaybackState::Starting;
}

bool SoundManager::isEventPaused(snd::EventInstance instance) const
{
    bool paused = false;
    return instance.isValid() && instance.getPaused(&paused) == snd::Result::Ok && paused;
}

// An event that cannot be asked counts as one-shot; isEvent3D falls back to true in the same way.
bool SoundManager::isEventOneShot(snd::EventInstance instance) const
{
    snd::EventDescription description;
    bool oneShot = true;
    if (instance.getDescription(&description) != snd::Result::Ok || description.isOneshot(&oneShot) != snd::Result::Ok)
        return true;
    return oneShot;
}

bool SoundManager::isEvent3D(snd::EventInstance instance) const
{
    snd::EventDescription description;
    bool is3d = true;
    if (instance.getDescription(&description) != snd::Result::Ok || description.is3D(&is3d) != snd::Result::Ok)
        return true;
    return is3d;
}

bool SoundManager::isEventLengthNegative(snd::EventInstance instance) const
{
    snd::EventDescription description;
    int length = 0;
    return instance.getDescription(&description) == snd::Result::Ok && description.getLength(&length) == snd::Result::Ok
           && length < 0;
}

// FMOD gives milliseconds, so 2500 becomes 2.5 seconds. An instance that cannot be asked gives 0,
// which getEventLevels takes as silent.
float SoundManager::getEventLength(snd::EventInstance instance) const
{
    snd::EventDescription description;
    int length = 0;
    if (instance.getDescription(&description) != snd::Result::Ok || description.getLength(&length) != snd::Result::Ok)
        return 0.f;
    return static_cast<float>(length) * 0.001f;
}

// The fallback is a very wide range rather than 0, because computeSoundOcclusion takes 0 to mean
// that no ray is needed.
float SoundManager::getEventMaxDistance(snd::EventInstance instance) const
{
    snd::EventDescription description;
    float distance = 1000000.f;
    if (instance.getDescription(&description) != snd::Result::Ok
        || description.getMaximumDistance(&distance) != snd::Result::Ok)
        return 1000000.f;
    return distance;
}

// A failed read gives 100 seconds and not 0, so it is not mistaken for an instance that has just
// begun.
float SoundManager::getEventTimelinePosition(snd::EventInstance instance) const
{
    int position = 0;
    if (!instance.isValid() || instance.getTimelinePosition(&position) != snd::Result::Ok)
        return 100.f;
    return static_cast<float>(position) * 0.001f;
}

void SoundManager::setEventTimelinePosition(snd::EventInstance instance, int milliseconds)
{
    if (instance.isValid())
        m_lastResult = snd::toInt(instance.setTimelinePosition(milliseconds));
}

snd::EventDescription SoundManager::findEvent(const char* name)
{
    snd::EventDescription description;
    if (m_audioDisabled || !m_studio.isValid() || !name) {
        g_errorContext = nullptr;
        return description;
    }
    check(m_studio.getEvent(composeEventPath(name), &description), name);
    return description;
}

// Unlike findEvent, this logs nothing when the event is missing; 0 stands for that as well as for
// an event of no length.
float SoundManager::getEventLengthByName(const char* name)
{
    if (m_audioDisabled || !m_studio.isValid() || !name)
        return 0.f;
    snd::EventDescription description;
    int length = 0;
    if (m_studio.getEvent(composeEventPath(name), &description) != snd::Result::Ok || !description.isValid()
        || description.getLength(&length) != snd::Result::Ok)
        return 0.f;
    return static_cast<float>(length) * 0.001f;
}

std::string SoundManager::getEventPath(snd::EventInstance instance) const
{
    snd::EventDescription description;
    // Zeroed first, so a getPath that writes nothing yields an empty string.
    char path[257] = {};
    if (instance.getDescription(&description) != snd::Result::Ok)
        return {};
    description.getPath(path, sizeof path, nullptr);
    return path;
}

void SoundManager::listEventPaths(std::vector<std::string>& paths) const
{
    for (const snd::Bank& bank : m_loadedBanks) {
        int count = 0;
        if (bank.getEventCount(&count) != snd::Result::Ok || count <= 0)
            continue;
        // At most 8192 events are taken from one bank. The loop below is bounded by the vector as
        // well as by the count that getEventList writes back.
        std::vector<snd::EventDescription> events(static_cast<size_t>(std::min(count, 8192)));
        bank.getEventList(events.data(), static_cast<int>(events.size()), &count);
        for (int i = 0; i < count && i < static_cast<int>(events.size()); ++i) {
            char path[257] = {};
            if (events[static_cast<size_t>(i)].getPath(path, sizeof path, nullptr) != snd::Result::Ok)
                continue;
            // Listed without the scheme, "event:/ui/click" as "ui/click"; composeEventPath adds it
            // again when such a name is played.
            const char* shown = std::strncmp(path, "event:/", 7) == 0 ? path + 7 : path;
            paths.emplace_back(shown);
        }
    }
}

// Names are compared exactly, case included. An unknown event is logged by findEvent and counts as
// having no such property.
bool SoundManager::hasEventUserProperty(const char* eventName, const char* propertyName)
{
    const snd::EventDescription description = findEvent(eventName);
    if (!description.isValid() || !propertyName)
        return false;
    int count = 0;
    description.getUserPropertyCount(&count);
    for (int i = 0; i < count; ++i) {
        snd::UserProperty property;
        if (description.getUserPropertyByIndex(i, &property) == snd::Result::Ok && property.name
            && std::strcmp(property.name, propertyName) == 0)
            return true;
    }
    return false;
}

void SoundManager::preloadEventSamples(const char* name)
{
    const snd::EventDescription description = findEvent(name);
    if (description.isValid())
        description.loadSampleData();
}

void SoundManager::unloadEventSamples(const char* name)
{
    const snd::EventDescription description = findEvent(name);
    if (description.isValid())
        description.unloadSampleData();
}

// ---- volume groups, focus and the listener ---------------------------------------------------

void SoundManager::setMasterVolume(float volume)
{
    // The level is stored even when the VCA cannot be reached, and onBanksLoaded then applies it
    // through applyVolumeGroups. The other three setters work the same way.
    setVcaVolume("vca:/Master", volume);
    m_masterVolume = volume;
}

void SoundManager::setSoundsVolume(float volume)
{
    setVcaVolume("vca:/sounds", volume);
    m_soundsVolume = volume;
}

void SoundManager::setVoiceoverVolume(float volume)
{
    setVcaVolume("vca:/voiceovers", volume);
    m_voiceoverVolume = volume;
}

void SoundManager::setMusicVolume(float volume)
{
    setVcaVolume("vca:/music", volume);
    m_musicVolume = volume;
}

// Acts only when the wanted state differs from m_focusMuted, so the mixer is left alone between
// changes. The shouldUpdate service decides if it is set, otherwise the run state's pause flag.
void SoundManager::updateFocusMute()
{
    if (!m_muteOnFocusLost)
        return;
    const bool updating = soundServices().shouldUpdate ? soundServices().shouldUpdate() : !runState().paused;
    if (updating && m_focusMuted)
        setFocusMuted(false);
    else if (!updating && !m_focusMuted)
        setFocusMuted(true);
}

// Sets the VCAs to zero and also pauses the music and the master bus, so sounds go on from where
// they were. Unmuting takes the levels from the stored volumes. The update commits the change
// before the flag is switched.
void SoundManager::setFocusMuted(bool mute)
{
    if (mute) {
        setVcaVolume("vca:/Master", 0.f);
        setVcaVolume("vca:/sounds", 0.f);
        setVcaVolume("vca:/music", 0.f);
        setVcaVolume("vca:/voiceovers", 0.f);
    } else {
        applyVolumeGroups();
    }
    if (m_musicInstance.isValid())
        m_musicInstance.setPaused(mute);
    if (!m_audioDisabled && m_studio.isValid()) {
        snd::Bus master;
        if (m_studio.getBus("bus:/", &master) == snd::Result::Ok)
            master.setPaused(mute);
    }
    update();
    m_focusMuted = mute;
}

void SoundManager::updateListener()
{
    if (m_audioDisabled || !m_studio.isValid())
        return;
    core::vector3df position, forward;
    snd::Attributes3D attributes;
    attributes.forward = {};
    attributes.up = {};
    if (soundServices().camera && soundServices().camera(position, forward)) {
        forward.normalize();
        if (m_listenerPushOffset != 0.f)
            position += forward * m_listenerPushOffset;
        const float dt = runState().getDeltaTime();
        // Velocity is the move since the last call over the frame time, so m_listenerPosition may
        // be overwritten only after this: one unit in 0.02 seconds gives 50. A frame of no length
        // gives zero velocity instead of a division by zero.
        const core::vector3df velocity = dt != 0.f ? (position - m_listenerPosition) / dt : core::vector3df();
        // Two cross products give an up vector at right angles to the view: looking along (0, 0,
        // 1), right is (1, 0, 0) and up comes out as (0, 1, 0).
        core::vector3df right = core::vector3df(0.f, 1.f, 0.f).crossProduct(forward);
        right.normalize();
        const core::vector3df up = forward.crossProduct(right);
        m_listenerPosition = position;
        m_listenerForward = forward;
        attributes.position = toSnd(position);
        attributes.velocity = toSnd(velocity);
        attributes.forward = toSnd(forward);
        attributes.up = toSnd(up);
    }
    m_studio.setListenerAttributes(0, attributes);
}

// ---- music -----------------------------------------------------------------------------------

void SoundManager::playMusic(const char* name, bool override, float fadeSeconds)
{
    if (m_audioDisabled)
        return;
    // Asking for the track already chosen changes nothing, so the request may be repeated. During
    // an override the test is off, and the same name then ends the override and brings the stored
    // track back.
    if (!m_musicOverride && name && m_musicName == name)
        return;
    // Volume lost per second: a fade of 2 seconds gives 0.5. No fade gets a huge rate instead of a
    // division by zero. The rate is shared, so a new call also changes the pace of tracks that are
    // still fading out.
    m_musicFadeRate = fadeSeconds == 0.f ? 100000.f : 1.f / fadeSeconds;
    if (m_musicInstance.isValid()) {
        m_musicFadeProgress = 0.f;
        m_musicFadeTime = fadeSeconds;
        if (fadeSeconds == 0.f) {
            releaseEvent(m_musicInstance);
            m_musicInstance.stop(snd::StopMode::AllowFadeOut);
            stopAndReleaseEvent(m_musicInstance, true);
        } else if (std::find(m_fadingMusic.begin(), m_fadingMusic.end(), m_musicInstance) == m_fadingMusic.end()) {
            // From here updateMusicFades lowers the old track and frees it at zero. The search
            // above keeps one track from being listed, and so stepped, twice.
            m_fadingMusic.push_back(m_musicInstance);
        }
        m_musicInstance = {};
    }
    // An override leaves m_musicName alone, so the ordinary track is remembered and can return
    // afterwards.
    if (override) {
        m_musicOverride = true;
    } else {
        m_musicName = name ? name : "";
        m_musicOverride = false;
    }
    if (name && *name) {
        m_musicInstance = createEventInstance(name);
        if (m_musicInstance.isValid()) {
            startEvent(m_musicInstance);
            // Starts silent; the next updateMusicFades gives it its volume.
            m_musicInstance.setVolume(0.f);
        }
    }
}

void SoundManager::restartMusic()
{
    if (m_audioDisabled)
        return;
    if (m_musicInstance.isValid()) {
        m_musicInstance.setTimelinePosition(0);
        return;
    }
    // The stored name is cleared because playMusic would otherwise take this for the track already
    // chosen and return. The copy keeps the text alive while m_musicName is written.
    const std::string name = m_musicName;
    m_musicName.clear();
    playMusic(name.c_str(), m_musicOverride, 2.f);
}

void SoundManager::setMusicParameter(const char* name, float value)
{
    if (m_musicInstance.isValid() && name)
        check(m_musicInstance.setParameterByName(name, value), name);
    g_errorContext = nullptr;
}

// Without immediate, the level moves towards the target in updateMusicFades, and only while a
// level change is under way.
void SoundManager::setMusicDuckLevel(float level, bool immediate)
{
    m_musicDuckTarget = level;
    if (immediate)
        m_musicDuckLevel = level;
}

// The lowest cap asked for since the last fade step wins: 0.8, 0.5 and 0.7 leave 0.5.
// updateMusicFades sets it back to 1, so a caller that wants to hold the music down must ask again
// before each update. Returns the cap as it was before this call.
float SoundManager::lowerMusicVolumeCap(float cap)
{
    const float previous = m_musicVolumeCap;
    m_musicVolumeCap = std::min(m_musicVolumeCap, cap);
    return previous;
}

void SoundManager::updateMusicFades()
{
    const float dt = runState().getDeltaTime();
    // Frame time is held between 0 and 0.1 seconds, so a stall does not swallow a fade: after a
    // frame of 1 second, a fade of two seconds moves by 0.05 and not by 0.5.
    const float step = std::min(std::max(dt, 0.f), 0.1f) * m_musicFadeRate;
    for (size_t i = 0; i < m_fadingMusic.size();) {
        snd::EventInstance old = m_fadingMusic[i];
        float volume = 0.f;
        // A track whose volume cannot be read counts as silent, so it leaves the list below
        // instead of staying there for good.
        if (!m_audioDisabled && !check(old.getVolume(&volume), "Could not update volume."))
            volume = 0.f;
        if (volume - step > 0.f) {
            check(old.setVolume(volume - step), "Could not update volume.");
            ++i;
            continue;
        }
        releaseEvent(old);
        old.stop(snd::StopMode::AllowFadeOut);
        stopAndReleaseEvent(old, true);
        // The index stays put after the erase, as the next track has moved into this place.
        m_fadingMusic.erase(m_fadingMusic.begin() + static_cast<std::ptrdiff_t>(i));
    }
    float factor = 1.f;
    if (m_musicFadeTime != 0.f && m_musicFadeTime > m_musicFadeProgress) {
        m_musicFadeProgress = std::min(std::max(m_musicFadeProgress + step, 0.f), m_musicFadeTime);
        factor = m_musicFadeProgress / m_musicFadeTime;
    }
    // Ducking counts only while the level changes. Towards a lower target the level falls by half
    // a unit per second, so 1 to 0.2 takes 1.6 seconds, and the clamp holds it at the target.
    if (soundServices().isChangingLevel && soundServices().isChangingLevel()) {
        if (std::fabs(m_musicDuckTarget - 1.f) <= 1e-6f)
            m_musicDuckLevel += 0.5f * dt;
        else
            m_musicDuckLevel -= 0.5f * dt;
        m_musicDuckLevel = std::min(std::max(m_musicDuckTarget, m_musicDuckLevel), 1.f);
        factor *= m_musicDuckLevel;
    }
    if (m_musicInstance.isValid()) {
        m_appliedMusicVolumeCap = m_musicVolumeCap;
        if (!m_audioDisabled)
            check(m_musicInstance.setVolume(m_musicVolumeCap * factor), "Could not update volume.");
    }
    m_musicVolumeCap = 1.f;
}

// The listener moves first because the resident parameters are measured from it. Fades and
// parameters are set before m_studio.update, which commits them in the same frame. While the
// system is down nothing runs, and a pending device notice is kept.
void SoundManager::update()
{
    if (m_audioDisabled || !m_studio.isValid())
        return;
    updateListener();
    updateMusicFades();
    updateResidentMusicParameters();
    const bool paused = soundServices().isGamePaused && soundServices().isGamePaused();
    // Brings the stored track back when an override has ended by itself. An ordinary track that
    // ends is not started again here, since playMusic recognises its name and returns. A paused
    // game holds this back.
    if (runState().runtimeActive && !paused && m_musicInstance.isValid() && !isEventPlaying(m_musicInstance)
        && m_musicName.size() >= 2)
        playMusic(m_musicName.c_str(), false, 2.f);
    // Reading and clearing in one step keeps a notice that arrives meanwhile for the next update.
    // A manual no-sound output stays as it is; otherwise FMOD picks the output itself, with driver
    // 0 as the system's default device.
    if (g_outputDeviceChanged.exchange(false) && m_core.isValid()) {
        logMessage("The default audio output changed; reopening the sound output.");
        m_core.setOutput(m_outputType == snd::OutputType::NoSoundManual ? m_outputType : snd::OutputType::AutoDetect);
        m_core.setDriver(0);
    }
    check(m_studio.update(), nullptr);
    setupControllerBuses();
}

// Searches the loaded banks until a controller or vibration bus is found; from then on a call only
// updates the rumble. Before the banks are in there is nothing to walk, so the search is simply
// repeated with the next update.
void SoundManager::setupControllerBuses()
{
    if (!m_studio.isValid() || m_controllerBus.isValid() || m_vibrationBus.isValid()) {
        updateControllerRumble();
        return;
    }
    for (const snd::Bank& bank : m_loadedBanks) {
        int count = 0;
        if (bank.getBusCount(&count) != snd::Result::Ok || count <= 0)
            continue;
        std::vector<snd::Bus> buses(static_cast<size_t>(count));
        bank.getBusList(buses.data(), count, &count);
        for (int i = 0; i < count; ++i) {
            char path[256] = {};
            if (buses[i].getPath(path, sizeof path, nullptr) != snd::Result::Ok)
                continue;
            if (std::strcmp(path, "bus:/PortController") == 0) {
                m_controllerBus = buses[i];
                m_controllerBus.setVolume(1.f);
                m_controllerBus.setMute(false);
            } else if (std::strcmp(path, "bus:/PortVibrations/HDOnly") == 0) {
                buses[i].setVolume(0.f);
                buses[i].setMute(true);
            } else if (std::strcmp(path, "bus:/PortVibrations") == 0) {
                // Heard at a ten-thousandth of its level; what it measures drives the motors.
                m_vibrationBus = buses[i];
                m_vibrationBus.setVolume(0.0001f);
                m_vibrationBus.setMute(false);
            }
        }
    }
    updateControllerRumble();
}

void SoundManager::updateControllerRumble()
{
    if (!m_vibrationBus.isValid())
        return;
    snd::ChannelGroup group;
    if (m_vibrationBus.getChannelGroup(&group) != snd::Result::Ok)
        return;
    float levels[2] = {0.f, 0.f};
    getChannelLevels(group, levels);
    // The factor 10000 undoes the bus volume of 0.0001, and 0.6 scales the result, so a level of
    // 0.0001 sends 0.6. When both levels together measure 0.00006 or less, nothing is sent.
    if (std::sqrt(levels[0] * levels[0] + levels[1] * levels[1]) > 0.00006f && soundServices().setRumbleLevels)
        soundServices().setRumbleLevels(levels[0] * 10000.f * 0.6f, levels[1] * 10000.f * 0.6f);
}

// ---- levels ----------------------------------------------------------------------------------

void SoundManager::getEventLevels(snd::EventInstance instance, float levels[2])
{
    levels[0] = levels[1] = 0.f;
    if (!instance.isValid())
        return;
    int position = 0;
    const snd::Result result = instance.getTimelinePosition(&position);
    m_lastResult = snd::toInt(result);
    // A failed read counts as 100 seconds, which puts events of up to about 101 seconds into the
    // silent case below.
    const float seconds = result == snd::Result::Ok ? static_cast<float>(position) * 0.001f : 100.f;
    const float length = getEventLength(instance);
    // Within its last 1% (or without length) an instance reads as silent.
    if (length <= 0.f || seconds / length >= 0.99f)
        return;
    snd::ChannelGroup group;
    if (instance.getChannelGroup(&group) == snd::Result::Ok)
        getChannelLevels(group, levels);
}

float SoundManager::getEventLevelSum(snd::EventInstance instance)
{
    float levels[2];
    getEventLevels(instance, levels);
    return levels[0] + levels[1];
}

// Measures through an FFT unit on the group. The first call finds none, adds one and returns
// zeros; later calls find it and read its spectrum, so a caller has to ask repeatedly to get a
// level. A failure leaves both levels at zero.
void SoundManager::getChannelLevels(snd::ChannelGroup group, float levels[2])
{
    levels[0] = levels[1] = 0.f;
    if (!group.isValid())
        return;
    snd::DSP fft;
    int count = 0;
    group.getNumDSPs(&count);
    for (int i = 0; i < count && !fft.isValid(); ++i) {
        snd::DSP unit;
        snd::DspType type = snd::DspType::Unknown;
        if (group.getDSP(i, &unit) == snd::Result::Ok && unit.getType(&type) == snd::Result::Ok
            && type == snd::DspType::Fft)
            fft = unit;
    }
    if (!fft.isValid()) {
        snd::DSP created;
        if (m_core.createDSPByType(snd::DspType::Fft, &created) != snd::Result::Ok)
            return;
        group.addDSP(0, created);
        created.setMeteringEnabled(true, true);
        created.setParameterInt(snd::DspFftWindowSize, 512);
        created.release(); // the group keeps the unit
        return;
    }
    void* data = nullptr;
    unsigned size = 0;
    if (fft.getParameterData(snd::DspFftSpectrumData, &data, &size) != snd::Result::Ok || !data)
        return;
    const auto* spectrum = static_cast<const snd::DspParameterFft*>(data);
    const int channels = std::min(spectrum->numChannels, snd::kMaxSpectrumChannels);
    // Adds up the lower half of each channel's bins. Two channels fill one level each; other
    // layouts, mono or six channels alike, are summed into levels[0] and leave levels[1] at zero.
    for (int c = 0; c < channels; ++c) {
        float sum = 0.f;
        if (spectrum->spectrum[c])
            for (int k = 0; k < spectrum->length / 2; ++k)
                sum += spectrum->spectrum[c][k];
        if (channels == 2)
            levels[c] = sum;
        else
            levels[0] += sum;
    }
}

// ---- pausing everything ----------------------------------------------------------------------

namespace {

// Goes depth first and takes a parent before its children. The type test is what makes the
// downcast valid. The node must not be null.
void collectSoundObjects(scene::ISceneNode* node, std::vector<SoundObject*>& out)
{
    for (scene::ISceneNode* child : node->getChildren()) {
        if (child->getType() == static_cast<scene::ESCENE_NODE_TYPE>(SOT_SOUND))
            out.push_back(static_cast<SoundObject*>(child));
        collectSoundObjects(child, out);
    }
}

// The objects are gathered before anyone acts on them, so a pause or resume does not run in the
// middle of the walk over the children. Without a device or scene manager the list is empty.
std::vector<SoundObject*> sceneSoundObjects()
{
    std::vector<SoundObject*> found;
    IrrlichtDevice* device = getGameDevice();
    if (device && sceneManagerOf(device))
        collectSoundObjects(sceneManagerOf(device)->getRootSceneNode(), found);
    return found;
}

} // namespace

void SoundManager::pauseAllSoundObjects(bool pause, bool musicToo)
{
    for (SoundObject* object : sceneSoundObjects()) {
        if (pause)
            object->pause(false);
        else
            object->resume();
    }
    if (!musicToo || !m_musicInstance.isValid())
        return;
    // Only override music is paused here, while an ordinary track plays on. Resuming does not ask
    // about the override, so a track that was paused elsewhere goes on as well.
    if (pause && m_musicOverride && !isEventPaused(m_musicInstance))
        m_musicInstance.setPaused(true);
    else if (!pause && isEventPaused(m_musicInstance))
        m_musicInstance.setPaused(false);
}

// Objects that do not report a one-shot event keep their state, and so does the music.
void SoundManager::pauseGameplaySounds(bool pause)
{
    for (SoundObject* object : sceneSoundObjects()) {
        if (!object->isOneShotEvent())
            continue;
        if (pause)
            object->pause(false);
        else
            object->resume();
    }
}

void SoundManager::updateResidentMusicParameters()
{
    if (!runState().runtimeActive || !sceneServices().getLevelRegistry)
        return;
    ObjectRegistry* registry = sceneServices().getLevelRegistry();
    if (!registry)
        return;
    // A negative nearest means that none was found yet; pimsey stays 0 until an object of that
    // name is in range.
    float nearest = -1.f, pimsey = 0.f;
    for (SceneObject* object : registry->getObjects()) {
        if (!object || object->getTypeId() != SOT_BLORVIN)
            continue;
        SceneObject* enclosing = object->getEnclosingClass();
        if (enclosing && !enclosing->getVisibleFlag())
            continue;
        const float squared = object->getAbsolutePosition().getDistanceFromSQ(m_listenerPosition);
        // Compared as a square, so distant objects need no root; the limit is about 3162 units.
        if (squared >= 10000000.f)
            continue;
        const float distance = std::sqrt(squared);
        if (nearest < 0.f || distance < nearest)
            nearest = distance;
        if (std::strcmp(object->getName(), "Pimsey") == 0)
            pimsey = distance;
    }
    // Falls in a straight line from 1 at the listener to 0 at 100 units, so a nearest distance of
    // 25 gives 0.75. With none in range it is 0.
    const float fadeBlorv = nearest < 0.f ? 0.f : 1.f - std::min(std::max(nearest * 0.01f, 0.f), 1.f);
    const float pimseyValue = pimsey != 0.f ? 1.f - std::min(std::max(pimsey * 0.01f, 0.f), 1.f) : 0.f;
    if (!m_musicInstance.isValid())
        return;
    m_musicInstance.setParameterByName("FadeBlorv", fadeBlorv);
    g_errorContext = nullptr;
    m_musicInstance.setParameterByName("Pimsey", pimseyValue);
    g_errorContext = nullptr;
}

// ---- occlusion -------------------------------------------------------------------------------

void SoundManager::computeSoundOcclusion(snd::EventInstance instance, const core::vector3df& position,
                                         float& destination)
{
    const float maxDistance = instance.isValid() ? getEventMaxDistance(instance) : 1000000.f;
    if (maxDistance == 0.f) {
        destination = 0.f;
        return;
    }
    // The margin of 25 has the level ready before the sound comes into range: a maximum of 100
    // gives a reach of 125. From there on destination keeps its old value and no ray is cast.
    const float reach = maxDistance + 25.f;
    if (position.getDistanceFromSQ(m_listenerPosition) >= reach * reach)
        return; // out of earshot anyway
    destination = 0.f;
    // With listener and sound at one point there is no segment to test, so the sound counts as
    // clear, just as it does without a ray service.
    if (position.getDistanceFromSQ(m_listenerPosition) <= 0.f || !soundServices().occlusionRay)
        return;
    const int level = soundServices().occlusionRay(m_listenerPosition, position);
    if (level != 0)
        destination = static_cast<float>(std::min(std::max(level, 0), 2));
}

void SoundManager::updateEventOcclusion(snd::EventInstance instance, const core::vector3df& position)
{
    // An event out of reach ends up with this 0, since computeSoundOcclusion then leaves the value
    // unchanged.
    float occlusion = 0.f;
    computeSoundOcclusion(instance, position, occlusion);
    setEventParameter(instance, "Occlusion", occlusion, false);
}

// ---- voices --------------------------------------------------------------------------------------

void SoundManager::registerSoundObject(const char* track, SoundObject* object)
{
    // A track holds one voice, and a new object replaces the one before it. A null track uses the
    // entry of the empty name, here and in the look-up.
    m_voiceRegistry[track ? track : ""].set(object);
}

SoundObject* SoundManager::findRegisteredSoundObject(const char* track) const
{
    // Asked every frame by every voice: looked up without a copy of the name.
    const auto found = m_voiceRegistry.find(std::string_view(track ? track : ""));
    return found == m_voiceRegistry.end() ? nullptr : static_cast<SoundObject*>(found->second.get());
}

void SoundManager::pauseRegisteredSoundObjects(bool pause)
{
    // Copied first: a pause may end a line, and the display may register another voice.
    std::vector<SceneObjectHandle> voices;
    voices.reserve(m_voiceRegistry.size());
    for (const auto& entry : m_voiceRegistry)
        if (entry.second.get())
            voices.push_back(entry.second);
    // Each handle is asked again, since pausing one voice may have removed another from the scene.
    for (const SceneObjectHandle& handle : voices)
        if (auto* voice = static_cast<SoundObject*>(handle.get())) {
            if (pause)
                voice->pause(true);
            else
                voice->resume();
        }
}

// Searches the scene and not m_voiceRegistry, so a voice that was replaced there is found as well.
// A voice passes itself as except to ask about the others. The whole tree is walked on each call,
// so the cost grows with the scene.
bool SoundManager::isVoiceTrackPlaying(const char* track, const SoundObject* except) const
{
    const irr::core::stringc wanted(track ? track : "");
    for (SoundObject* object : sceneSoundObjects())
        if (object != except && wanted == object->getVoiceoverTrack() && object->isPlaying())
            return true;
    return false;
}
