/*
 * Keeps the settings as a store of typed attributes, read from an XML file, completed from a table
 * of defaults and written back. load() runs the whole chain: get a device, read and check the
 * file, add absent keys, fit the screen size, check the build, save. Setters change the store and
 * fire valueChanged but write nothing; save() writes at once or through a worker job.
 * applyFirstRunDefaults() needs a loaded store, because it lowers the defaults and then reloads
 * from them. The defaults table and the driver override belong to the process, not to one Settings
 * object.
 */
#include "core/Settings.h"

#include "core/DeviceAccess.h"
#include "core/SaveBuffers.h"
#include "core/SettingsFolder.h"
#include "core/attributes/AttributeSet.h"
#include "core/attributes/AttributeXml.h"
#include "core/attributes/XmlReader.h"
#include "core/attributes/XmlWriter.h"
#include "core/jobs/WorkerJob.h"
#include "core/jobs/WorkerPool.h"
#include "core/log/Log.h"
#include "core/platform/Platform.h"
#include "core/util/FileUtils.h"
#include "platform/window/GlVendor.h"

#include <IAttributes.h>
#include <IFileSystem.h>
#include <IVideoDriver.h>
#include <IVideoModeList.h>
#include <IrrlichtDevice.h>
#include <SIrrCreationParameters.h>
#include <irrlicht.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

irr::core::dimension2du desktopSize(0, 0);
// This switch and the two below mirror keys of the store. They are refreshed in
// addMissingDefaults(), so a later setBool() on such a key does not reach them before the next
// load.
bool joystickInputIgnored = false;
bool demoModeEnabled = false;
bool multiDadEnabled = false;

namespace {

// Not owned; the destructor clears it when the object that goes away is the current one.
Settings* currentSettings = nullptr;

// A settings file is a few kilobytes; anything far larger is not one.
constexpr long long kMaxSettingsFileBytes = 1 << 20;
// Configured driver types are the engine's E_DRIVER_TYPE values, plus 6, which stood for a
// Direct3D 11 driver: the default, which this engine runs on OpenGL (mapConfiguredDriver).
constexpr int kDirect3D11Driver = 6;
constexpr int kDefaultVideoDriver = kDirect3D11Driver;

enum class Kind
{
    Int,
    Bool,
    Float,
    String
};

// The kind picks the value that counts: Int and Bool both use intValue (0 is false), Float uses
// floatValue, String uses stringValue. The unused ones hold 0 or null.
struct DefaultEntry
{
    const char* key;
    Kind kind;
    int intValue;
    float floatValue;
    const char* stringValue;
};

// The program's defaults, in the order they are added to a settings file.
const DefaultEntry kProgramDefaults[] = {
    {"Game_Language", Kind::String, 0, 0.0f, "English"},
    {"Game_Difficulty", Kind::Int, 1, 0.0f, nullptr},
    {"Game_RecordGIF", Kind::Bool, 0, 0.0f, nullptr},
    {"Game_DialogueText", Kind::Int, 0, 0.0f, nullptr},
    {"Game_CameraShake", Kind::Int, 1, 0.0f, nullptr},
    {"Mouse_Sensitivity", Kind::Float, 0, 50.0f, nullptr},
    {"Mouse_ScrollSensitivity", Kind::Float, 0, 0.0f, nullptr},
    {"Mouse_ControlInvert", Kind::Int, 0, 0.0f, nullptr},
    {"Keyboard_PauseClosesMenus", Kind::Bool, 1, 0.0f, nullptr},
    {"Keyboard_CtrlClickRightClick", Kind::Bool, 0, 0.0f, nullptr},
    {"Gamepad_VibrationLevel", Kind::Int, 5, 0.0f, nullptr},
    {"Gamepad_Sensitivity", Kind::Int, 50, 0.0f, nullptr},
    {"Gamepad_ControlInvert", Kind::Int, 0, 0.0f, nullptr},
    {"Joystick_Sensitivity", Kind::Int, 50, 0.0f, nullptr},
    {"Joystick_IgnoreInput", Kind::Bool, 0, 0.0f, nullptr},
    {"Graphics_ScreenWidth", Kind::Int, 1280, 0.0f, nullptr},
    {"Graphics_ScreenHeight", Kind::Int, 720, 0.0f, nullptr},
    {"Graphics_FullscreenMode", Kind::Int, 1, 0.0f, nullptr},
    {"Graphics_Overscan", Kind::Bool, 0, 0.0f, nullptr},
    {"Graphics_Vsync", Kind::Bool, 1, 0.0f, nullptr},
    {"Graphics_MaxFPS", Kind::Int, 60, 0.0f, nullptr},
    {"Graphics_ShaderLevel", Kind::Int, 3, 0.0f, nullptr},
    {"Graphics_Antialiasing", Kind::Int, 4, 0.0f, nullptr},
    {"Graphics_Shadows", Kind::Bool, 1, 0.0f, nullptr},
    {"Graphics_ShadowQuality", Kind::Int, 2048, 0.0f, nullptr},
    {"Graphics_ShadowDistance", Kind::Int, 1, 0.0f, nullptr},
    {"Graphics_Reflection", Kind::Bool, 1, 0.0f, nullptr},
    {"Graphics_GrassQuality", Kind::Int, 3, 0.0f, nullptr},
    {"Graphics_AOQuality", Kind::Int, 2, 0.0f, nullptr},
    {"Graphics_MotionBlur", Kind::Bool, 1, 0.0f, nullptr},
    {"Graphics_BloomVignette", Kind::Bool, 1, 0.0f, nullptr},
    {"Graphics_DOF", Kind::Bool, 1, 0.0f, nullptr},
    {"Graphics_IgnoreDesktopResolution", Kind::Bool, 0, 0.0f, nullptr},
    {"Graphics_vFOV", Kind::Int, 60, 0.0f, nullptr},
    {"Graphics_Particles", Kind::Int, 3, 0.0f, nullptr},
    {"Audio_VolumeMaster", Kind::Int, 100, 0.0f, nullptr},
    {"Audio_VolumeSFX", Kind::Int, 100, 0.0f, nullptr},
    {"Audio_VolumeVoiceover", Kind::Int, 100, 0.0f, nullptr},
    {"Audio_VolumeMusic", Kind::Int, 100, 0.0f, nullptr},
    {"Audio_Subtitles", Kind::Bool, 1, 0.0f, nullptr},
    {"Audio_MuteOnFocusLost", Kind::Bool, 1, 0.0f, nullptr},
    {"Mod_EnablePopups", Kind::Bool, 1, 0.0f, nullptr},
    {"Mod_ShowLevelTimer", Kind::Bool, 0, 0.0f, nullptr},
    {"Debug_UpdateGameOnFocusLost", Kind::Bool, 0, 0.0f, nullptr},
    {"System_BuildDate", Kind::String, 0, 0.0f, nullptr}, // the build date, given at run time
    {"System_VideoDriver", Kind::Int, kDefaultVideoDriver, 0.0f, nullptr},
    {"System_FPSTest", Kind::Bool, 1, 0.0f, nullptr},
    {"System_LogTriggers", Kind::Bool, 0, 0.0f, nullptr},
};
constexpr std::size_t kDefaultCount = sizeof(kProgramDefaults) / sizeof(kProgramDefaults[0]);

// The defaults in use. The first run lowers some of them for this machine, and that lasts
// for the process: every later filling of defaults uses the changed values.
DefaultEntry defaultsTable[kDefaultCount];
bool defaultsTableReady = false;

// The table is copied from the program's defaults on first use, so changes made through
// findDefault() survive later calls. The ready flag has no lock.
DefaultEntry* defaults()
{
    if (!defaultsTableReady) {
        std::memcpy(defaultsTable, kProgramDefaults, sizeof(defaultsTable));
        defaultsTableReady = true;
    }
    return defaultsTable;
}

// Null for a key that is not in the table. The callers below use the result unchecked, so the keys
// they name have to stay in kProgramDefaults.
DefaultEntry* findDefault(const char* key)
{
    DefaultEntry* table = defaults();
    for (std::size_t i = 0; i < kDefaultCount; ++i)
        if (std::strcmp(table[i].key, key) == 0)
            return &table[i];
    return nullptr;
}

// 0 means no override, so a driver type with the value 0 cannot be forced through it.
std::atomic<int> videoDriverOverride{0};

irr::IrrlichtDevice* createNullDevice(const DeviceCreateFunction& create)
{
    irr::SIrrlichtCreationParameters params;
    params.DriverType = irr::video::EDT_NULL;
    params.WindowSize = irr::core::dimension2du(640, 480);
    params.Bits = 16;
    params.Fullscreen = false;
    return create ? create(params) : createEngineDevice(params);
}

} // namespace

irr::IrrlichtDevice* createEngineDevice(const irr::SIrrlichtCreationParameters& params)
{
    return irr::createDeviceEx(params);
}

// Turns a configured number into a driver this engine can open. The default setting, 6, matches
// none of the named cases and so ends up as OpenGL.
irr::video::E_DRIVER_TYPE mapConfiguredDriver(int configuredType)
{
    switch (configuredType) {
    case irr::video::EDT_NULL: return irr::video::EDT_NULL;
    case irr::video::EDT_SOFTWARE: return irr::video::EDT_SOFTWARE;
    case irr::video::EDT_BURNINGSVIDEO: return irr::video::EDT_BURNINGSVIDEO;
    default: return irr::video::EDT_OPENGL; // the Direct3D types, OpenGL and anything unknown
    }
}

Settings* Settings::getInstance() { return currentSettings; }
void Settings::setInstance(Settings* settings) { currentSettings = settings; }

Settings::Settings(const char* date) : m_buildDate(date ? date : ""), m_alive(std::make_shared<bool>(true)) {}

// The order matters: m_alive goes first, so that the completion of a save job still under way
// finds its owner expired and fires no event on this object. The buffers freed at the end are
// shared by the process, so no pointer to them may be used after this.
Settings::~Settings()
{
    if (currentSettings == this)
        currentSettings = nullptr;
    m_alive.reset();
    if (m_attributes)
        m_attributes->drop();
    m_attributes = nullptr;
    dropTemporaryDevice();
    freeSaveBuffers();
}

// The game's device wins over the temporary one, which only stands in until a game device exists.
irr::IrrlichtDevice* Settings::currentDevice() const
{
    if (irr::IrrlichtDevice* device = getGameDevice())
        return device;
    return m_temporaryDevice;
}

irr::io::IAttributes* Settings::getAttributes() const { return m_attributes; }

void Settings::setTemporaryDeviceCreator(DeviceCreateFunction create) { m_temporaryDeviceCreator = std::move(create); }

// Returns true only when a well-formed file was read. False is also the normal answer of a first
// run, where the store is nevertheless filled with defaults and saved; only a missing device or
// store ends the load early.
bool Settings::load(bool reload)
{
    m_filePath = "Config.xml";
    getSettingsFolder(m_filePath);

    // A temporary device is made only when there is none at all, and it outlives the load:
    // dropTemporaryDevice() or the destructor releases it.
    if (!currentDevice()) {
        m_temporaryDevice = createNullDevice(m_temporaryDeviceCreator);
        if (!m_temporaryDevice) {
            logMessage("ERROR: Could not create a device to read the settings.");
            m_quitRequested = true;
            return false;
        }
    }
    beforeLoad.fire(SETTINGS_FILE);

    // The file is read and checked on a reload too, although its values are then not used: a
    // damaged file is still set aside before the save below replaces it, and the return value
    // still tells whether a good file was there.
    std::unique_ptr<XmlReader> reader = readFile();
    if (!m_attributes)
        m_attributes = createAttributeSet();
    if (reader && !reload && reader->readToRoot())
        readAttributesXml(*reader, *m_attributes, "Game");

    afterLoadOrSave.fire(SETTINGS_FILE);

    if (!m_attributes) {
        logMessage("ERROR: Could not create the settings store.");
        return false;
    }
    // A reload empties the store so that the defaults table fills it again. System_Initialized is
    // carried across the clear(); without that, the next applyFirstRunDefaults() would take this
    // for a first run.
    if (reload) {
        const bool hadInitialized = m_attributes->existsAttribute("System_Initialized");
        const bool initialized = m_attributes->getAttributeAsBool("System_Initialized");
        m_attributes->clear();
        if (hadInitialized)
            m_attributes->addBool("System_Initialized", initialized);
    }

    addMissingDefaults();

    // Comes after the defaults are in, because the fitting compares the desktop with the stored
    // width and height. With a game device and no temporary one this step is skipped.
    if (m_temporaryDevice) {
        m_deviceType = static_cast<int>(m_temporaryDevice->getType());
        fitScreenToDesktop(m_temporaryDevice);
    }
    // Needs m_videoDriverType, which addMissingDefaults() has just set, and comes before the save
    // so that its changes reach the file.
    checkBuild();

    // The flag makes save() write on this thread even when a worker pool exists, so the write has
    // been tried before load() returns. This path fires neither beforeSave nor a second
    // afterLoadOrSave.
    m_synchronousSave = true;
    save();
    m_synchronousSave = false;
    return reader != nullptr;
}

// Null stands for a missing, unreadable or damaged file alike; load() then goes on with the
// defaults.
std::unique_ptr<XmlReader> Settings::readFile()
{
    struct stat info
    {};
    if (stat(m_filePath.c_str(), &info) != 0)
        return nullptr; // the first run: nothing to read
    const std::string path = m_filePath.c_str();
    std::string bytes;
    if (!readWholeFile(path, bytes, kMaxSettingsFileBytes, "settings file")) {
        // Only a regular file is renamed. If the path names something else, such as a folder, it
        // stays where it is and just a warning is logged.
        if (S_ISREG(info.st_mode))
            keepDamagedFile();
        else
            logFormat("Warning: Could not read settings file %s; using the defaults.", path.c_str());
        return nullptr;
    }
    std::unique_ptr<XmlReader> reader = XmlReader::fromBytes(bytes, path);
    // A damaged file is not half-read: exactly one well-formed "Game" element or nothing.
    if (!reader || !reader->isWellFormed("Game")) {
        keepDamagedFile();
        return nullptr;
    }
    return reader;
}

void Settings::keepDamagedFile()
{
    // The defaults are written over the file at the end of the load: keep what the player had.
    const std::string path = m_filePath.c_str();
    const std::string kept = path + ".damaged";
    // rename() replaces an existing target, so only the latest damaged file is kept.
    if (std::rename(path.c_str(), kept.c_str()) == 0)
        logFormat("Warning: Settings file %s is damaged; kept as %s, using the defaults and writing it anew.",
                  path.c_str(), kept.c_str());
    else
        logFormat("Warning: Settings file %s is damaged (and could not be kept as %s: %s); using the defaults and "
                  "writing it anew.",
                  path.c_str(), kept.c_str(), std::strerror(errno));
}

// Only absent keys are added; what the player's file holds stays. That is why a grass quality
// stored as a bool is removed before the loop: the loop then finds the key missing and adds it as
// the integer 3.
void Settings::addMissingDefaults()
{
    // Older files stored the grass quality as a switch.
    if (m_attributes->getAttributeType("Graphics_GrassQuality") == irr::io::EAT_BOOL)
        m_attributes->removeAttribute("Graphics_GrassQuality");

    const DefaultEntry* table = defaults();
    for (std::size_t i = 0; i < kDefaultCount; ++i) {
        const DefaultEntry& entry = table[i];
        if (m_attributes->existsAttribute(entry.key))
            continue;
        switch (entry.kind) {
        case Kind::Int: m_attributes->addInt(entry.key, entry.intValue); break;
        case Kind::Bool: m_attributes->addBool(entry.key, entry.intValue != 0); break;
        case Kind::Float: m_attributes->addFloat(entry.key, entry.floatValue); break;
        case Kind::String:
            // This entry has a null stringValue in the table, so it has to take the date given to
            // the constructor.
            if (std::strcmp(entry.key, "System_BuildDate") == 0)
                m_attributes->addString(entry.key, m_buildDate.c_str());
            else
                m_attributes->addString(entry.key, entry.stringValue);
            break;
        }
    }

    joystickInputIgnored = m_attributes->getAttributeAsBool("Joystick_IgnoreInput");
    demoModeEnabled =
        m_attributes->existsAttribute("System_DemoMode") && m_attributes->getAttributeAsBool("System_DemoMode");
    triggerLoggingEnabled = m_attributes->getAttributeAsBool("System_LogTriggers");

    // Only the member is corrected, not the stored attribute. A stored 9 is out of range and
    // becomes the default 6, which mapConfiguredDriver() turns into OpenGL.
    m_videoDriverType = m_attributes->getAttributeAsInt("System_VideoDriver");
    if (m_videoDriverType < 0 || m_videoDriverType > kDirect3D11Driver
        || m_videoDriverType == irr::video::EDT_DIRECT3D8)
        m_videoDriverType = kDefaultVideoDriver;

    multiDadEnabled =
        m_attributes->existsAttribute("System_MultiDad") && m_attributes->getAttributeAsBool("System_MultiDad");
}

// Drops changes that were made in memory as well as the values of the file, and ends by writing
// the defaults over the file.
void Settings::reload() { load(true); }

bool Settings::serializeToBuffer(std::string& bytes) const
{
    bytes.clear();
    if (!m_attributes)
        return false;
    XmlWriter writer;
    writer.writeHeader();
    writeAttributesXml(writer, *m_attributes, "Game");
    bytes = writer.bytes();
    return !bytes.empty();
}

bool Settings::writeBufferToFile(const std::string& bytes) const
{
    return writeFileAtomically(m_filePath.c_str(), bytes, "settings file");
}

// True means the file was written or, with a worker job, merely that the job was handed over; a
// failed write in the job does not come back to the caller.
bool Settings::save()
{
    std::string bytes;
    if (!serializeToBuffer(bytes))
        return false;
    // Set before the write, so it gives the size of the last snapshot even when writing it fails.
    m_serializedSize = static_cast<unsigned int>(bytes.size());

    Platform* platform = Platform::getInstance();
    // Three conditions have to hold for a job: no synchronous save is asked for, a pool exists,
    // and the platform, if there is one, allows it.
    const bool async = !m_synchronousSave && WorkerPool::getInstance() && (!platform || platform->allowsAsyncSaving());
    // Without a pool (early start-up, or shutdown after the pool is gone) the file is
    // written here and now; a posted job would never run.
    if (!async)
        return writeBufferToFile(bytes);
    postSaveJob(std::move(bytes));
    return true;
}

// Takes the finished bytes by value: the job writes the settings as they were at save(), whatever
// the setters change meanwhile.
void Settings::postSaveJob(std::string bytes)
{
    WorkerPool* pool = WorkerPool::getInstance();
    if (!pool)
        return;
    // Handlers live on the main thread: they hear beforeSave when the snapshot is taken and
    // afterLoadOrSave when the finished job is completed there.
    beforeSave.fire(SETTINGS_FILE);

    WorkerJob* job = new WorkerJob();
    const std::string path = m_filePath.c_str();
    // The job owns its copies of the path and the bytes and touches no member, so the write can
    // finish even after this object is destroyed.
    job->work = [path, bytes = std::move(bytes)](WorkerJob*) {
        logMessage("Worker Job: Config File");
        writeFileAtomically(path, bytes, "settings file");
        logMessage("Worker Job: Config File Complete");
    };
    // A weak pointer does not keep m_alive going. The completion checks it before it uses this,
    // since the object may be gone by then.
    std::weak_ptr<bool> owner = m_alive;
    job->completed = [this, owner](WorkerJob*) {
        if (!owner.expired())
            afterLoadOrSave.fire(SETTINGS_FILE);
    };
    pool->post(job, JobQueueId::Content);
}

bool Settings::hasKey(const char* key) const { return m_attributes && key && m_attributes->existsAttribute(key); }

// Before load() has made the store, the getters answer false, 0 or an empty string instead of
// failing.
bool Settings::getBool(const char* key) const { return m_attributes ? m_attributes->getAttributeAsBool(key) : false; }

int Settings::getInt(const char* key) const { return m_attributes ? m_attributes->getAttributeAsInt(key) : 0; }

float Settings::getFloat(const char* key) const { return m_attributes ? m_attributes->getAttributeAsFloat(key) : 0.0f; }

irr::core::stringc Settings::getString(const char* key) const
{
    return m_attributes ? m_attributes->getAttributeAsString(key) : irr::core::stringc();
}

irr::core::stringw Settings::getStringW(const char* key) const
{
    return m_attributes ? m_attributes->getAttributeAsStringW(key) : irr::core::stringw();
}

namespace {

// Each overload fills just the member that fits its type. The one for wide text is needed: without
// it a pointer would convert to bool and be reported as true.
SettingValue describe(int value)
{
    SettingValue described;
    described.intValue = value;
    return described;
}

SettingValue describe(bool value)
{
    SettingValue described;
    described.boolValue = value;
    return described;
}

SettingValue describe(const wchar_t* value)
{
    SettingValue described;
    described.wideText = value;
    return described;
}

} // namespace

// Common path of the setters. A null key or a missing store is ignored without an event; otherwise
// valueChanged fires even when the new value equals the old one. Keeping the change on disk takes
// a separate save().
template <typename T>
void Settings::setValue(const char* key, T value)
{
    if (!m_attributes || !key)
        return;
    // Setting a key that does not exist adds it.
    m_attributes->setAttribute(key, value);
    valueChanged.fire(key, describe(value));
}

void Settings::setInt(const char* key, int value) { setValue(key, value); }
void Settings::setBool(const char* key, bool value) { setValue(key, value); }
// Null text is stored as an empty string.
void Settings::setString(const char* key, const wchar_t* value) { setValue(key, value ? value : L""); }

// The override wins over the value from the file; callers still have to pass the result through
// mapConfiguredDriver() to get a type the engine opens.
int Settings::getVideoDriverType() const
{
    const int forced = videoDriverOverride.load();
    return forced != 0 ? forced : m_videoDriverType;
}

void Settings::setVideoDriverOverride(int driverType) { videoDriverOverride = driverType; }

int Settings::getVideoDriverOverride() { return videoDriverOverride.load(); }

void Settings::dropTemporaryDevice()
{
    if (m_temporaryDevice) {
        // When the temporary device also serves as the game's device, that pointer is cleared
        // before the drop, so getGameDevice() does not hand out a released device.
        if (getGameDevice() == m_temporaryDevice)
            setGameDevice(nullptr);
        m_temporaryDevice->drop();
    }
    m_temporaryDevice = nullptr;
}

// Meant to be called over and over: the caption is set when the frame rate changed, or else on the
// 31st call after the last time, when the counter passes 30.
void Settings::updateWindowCaption(irr::IrrlichtDevice* device)
{
    irr::video::IVideoDriver* driver = device ? device->getVideoDriver() : nullptr;
    if (!driver)
        return;
    const int fps = driver->getFPS();
    if (m_captionCounter < 100)
        ++m_captionCounter;
    if (m_captionCounter <= 30 && fps == m_lastFps)
        return;
    m_captionCounter = 0;
    device->setWindowCaption(L"Munchkits");
    m_lastFps = fps;
}

void Settings::fitScreenToDesktop(irr::IrrlichtDevice* device)
{
    irr::video::IVideoModeList* modes = device ? device->getVideoModeList() : nullptr;
    if (!modes)
        return;
    fitScreenToDesktop(modes->getDesktopResolution());
}

// Works in two steps. A stored size larger than the desktop in either direction is replaced by the
// whole desktop size: 1920x1200 on a 1920x1080 desktop becomes 1920x1080. Then, before the first
// run is marked as done, a desktop up to 1366 wide sets the size even if it was smaller: 1280x720
// becomes 1366x768. The second step does not look at Graphics_IgnoreDesktopResolution.
void Settings::fitScreenToDesktop(irr::core::dimension2du desktop)
{
    desktopSize = desktop;
    if (!m_attributes)
        return;
    const int width = static_cast<int>(desktop.Width);
    const int height = static_cast<int>(desktop.Height);
    if (!m_attributes->getAttributeAsBool("Graphics_IgnoreDesktopResolution") && width > 0 && height > 0) {
        if (width < m_attributes->getAttributeAsInt("Graphics_ScreenWidth")
            || height < m_attributes->getAttributeAsInt("Graphics_ScreenHeight")) {
            m_attributes->setAttribute("Graphics_ScreenWidth", width);
            m_attributes->setAttribute("Graphics_ScreenHeight", height);
        }
    }
    if (!m_attributes->getAttributeAsBool("System_Initialized") && width > 0 && height > 0 && width <= 1366) {
        // The table is changed along with the store, because the reload of the first run empties
        // the store and fills it from the table.
        findDefault("Graphics_ScreenWidth")->intValue = width;
        findDefault("Graphics_ScreenHeight")->intValue = height;
        m_attributes->setAttribute("Graphics_ScreenWidth", width);
        m_attributes->setAttribute("Graphics_ScreenHeight", height);
    }
}

// The platform adjusts the store first, so the build date is compared with what the platform left
// there. A new build only updates the stored date; the other settings stay.
void Settings::checkBuild()
{
    if (!m_attributes)
        return;
    if (Platform* platform = Platform::getInstance())
        platform->adjustSettings(m_attributes);
    if (irr::core::stringc(m_attributes->getAttributeAsString("System_BuildDate")) != m_buildDate.c_str()) {
        logMessage("Build version changed since last run.");
        m_attributes->setAttribute("System_BuildDate", m_buildDate.c_str());
    }
    // The Direct3D 9 driver needs its extension library, which this platform never has.
    if (m_videoDriverType == irr::video::EDT_DIRECT3D9)
        videoDriverOverride = irr::video::EDT_OPENGL;
}

// The empty create function selects the engine's own devices and allows the vendor query without a
// window.
void Settings::applyFirstRunDefaults() { applyFirstRunDefaults(queryPowerStatus(), DeviceCreateFunction()); }

// Does its work once per settings store: the presence of System_Initialized, whatever its value,
// ends it. The battery is noted before that check, so m_batteryPresent is also right on later
// runs.
void Settings::applyFirstRunDefaults(const PowerStatus& power, const DeviceCreateFunction& createDevice)
{
    if (power.known && power.batteryPresent)
        m_batteryPresent = true;
    if (!m_attributes || m_attributes->existsAttribute("System_Initialized"))
        return;

    // The mark goes in before the reload below, which carries it over; it also keeps that reload
    // from fitting the size as on a first run.
    setBool("System_Initialized", true);
    save();

    irr::SIrrlichtCreationParameters params;
    params.DriverType = mapConfiguredDriver(getVideoDriverType());
    params.WindowSize = irr::core::dimension2du(640, 480);
    params.Bits = 16;
    params.Fullscreen = false;
    params.Stencilbuffer = false;
    params.Vsync = false;
    params.EventReceiver = nullptr;
    // The OpenGL driver's vendor is the server's OpenGL vendor: a context without a window tells
    // it, a fraction of what a whole device with its window and driver costs. A device is made
    // only where that cannot answer, or for the other drivers, whose vendor is the engine's.
    std::string vendor;
    irr::IrrlichtDevice* device = nullptr;
    // A given createDevice skips the query without a window, so the caller's device is the one
    // asked for its vendor.
    if (!createDevice && params.DriverType == irr::video::EDT_OPENGL && xwindow::readOpenGlVendor(vendor)) {
        applyIntegratedGraphicsDefaults(vendor.c_str());
    } else if ((device = createDevice ? createDevice(params) : createEngineDevice(params))) {
        device->run();
        applyIntegratedGraphicsDefaults(device);
    } else {
        // Without the configured driver the vendor is unknown; a battery still counts.
        logMessage("Warning: Could not open the video driver to check the graphics vendor.");
        applyIntegratedGraphicsDefaults("");
    }

    // The store was filled before the defaults were lowered, so only a reload brings the new
    // values in. It can make a temporary device of its own; that one is dropped here, while one
    // that existed before stays.
    const bool hadTemporary = m_temporaryDevice != nullptr;
    reload();
    if (!hadTemporary)
        dropTemporaryDevice();

    if (device) {
        device->closeDevice();
        device->run();
        device->drop();
    }
}

// Without a device or driver nothing is lowered, not even for a battery, unlike the text overload,
// which accepts an empty vendor.
void Settings::applyIntegratedGraphicsDefaults(irr::IrrlichtDevice* device)
{
    irr::video::IVideoDriver* driver = device ? device->getVideoDriver() : nullptr;
    if (!driver)
        return;
    applyIntegratedGraphicsDefaults(driver->getVendorInfo().c_str());
}

// The vendor is put in lower case first, so "Intel" and "INTEL" both match. A battery is enough by
// itself, whatever the vendor.
void Settings::applyIntegratedGraphicsDefaults(const char* vendorText)
{
    std::string vendor = vendorText ? vendorText : "";
    for (char& c : vendor)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    if (vendor.find("intel") == std::string::npos && !m_batteryPresent)
        return;
    logMessage("Changing initial defaults for Intel integrated graphics.");
    // These lines change only the table: antialiasing 4 to 2, vertical sync off, ambient occlusion
    // 2 to 1, motion blur off. The store follows at the next reload().
    findDefault("Graphics_Antialiasing")->intValue = 2;
    findDefault("Graphics_Vsync")->intValue = 0;
    findDefault("Graphics_AOQuality")->intValue = 1;
    findDefault("Graphics_MotionBlur")->intValue = 0;
}

// Undoes the lowered values for later fillings; the store and the file keep theirs. Setting the
// ready flag spares defaults() a second copy.
void Settings::restoreDefaultsTable()
{
    std::memcpy(defaultsTable, kProgramDefaults, sizeof(defaultsTable));
    defaultsTableReady = true;
}
