#pragma once

// The persistent key/value store, kept in one attribute set and stored as "Config.xml" in
// the settings folder. Loading fills every missing key with its default, so any key can be
// read without checking. A damaged file is kept beside it as "Config.xml.damaged" and the
// defaults take its place.

#include "core/Event.h"

#include <EDeviceTypes.h>
#include <EDriverTypes.h>
#include <dimension2d.h>
#include <irrString.h>
#include <path.h>

#include <functional>
#include <memory>
#include <string>

namespace irr {
class IrrlichtDevice;
struct SIrrlichtCreationParameters;
namespace io {
class IAttributes;
class IFileSystem;
} // namespace io
} // namespace irr
class AttributeSet;
class XmlReader;
struct PowerStatus;

// Which file a load or save event is about.
enum SettingsFileKind
{
    SETTINGS_FILE = 0,
    SAVE_FILE = 1,
    LEVEL_OR_CHECKPOINT_FILE = 2,
    INPUT_REMAPPING_FILE = 3
};

// The value a typed setter stored; only the member of the setter's type is filled.
struct SettingValue
{
    const char* narrowText = nullptr;
    const wchar_t* wideText = nullptr;
    float floatValue = 0.0f;
    int intValue = 0;
    bool boolValue = false;
};

// Copied from the settings at every load.
extern bool joystickInputIgnored; // Joystick_IgnoreInput
extern bool demoModeEnabled;      // System_DemoMode
extern bool multiDadEnabled;      // System_MultiDad, when present

// The desktop resolution the settings measured; zero until measured.
extern irr::core::dimension2du desktopSize;

// Makes a device from creation parameters; the first run and tests pass their own.
using DeviceCreateFunction = std::function<irr::IrrlichtDevice*(const irr::SIrrlichtCreationParameters&)>;
// The engine's own createDeviceEx.
irr::IrrlichtDevice* createEngineDevice(const irr::SIrrlichtCreationParameters& params);

// The engine driver that a configured driver type stands for: the Direct3D types and any
// unknown value map to OpenGL; null, software and OpenGL stay.
irr::video::E_DRIVER_TYPE mapConfiguredDriver(int configuredType);

class Settings
{
public:
    // buildDate: the program's build date, the default of System_BuildDate.
    explicit Settings(const char* buildDate = "");
    ~Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    // The settings of the running game, set by the Game; null outside a run.
    static Settings* getInstance();
    static void setInstance(Settings* settings);

    // Handlers of beforeSave and afterLoadOrSave run on the main thread.
    Event<int> beforeSave;
    Event<int> beforeLoad;
    Event<int> afterLoadOrSave;
    Event<const char*, const SettingValue&> valueChanged;

    // Whether the file was read. Without any device (and none can be made) the game is
    // asked to quit (isQuitRequested) and the answer is false.
    bool load(bool reload);
    // Every value but System_Initialized goes back to its default.
    void reload();
    // Writes Config.xml, normally as a job on queue 0; synchronously without a WorkerPool,
    // when the platform forbids it, and inside load. False when a synchronous write failed.
    bool save();

    bool hasKey(const char* key) const;
    bool getBool(const char* key) const;
    int getInt(const char* key) const;
    float getFloat(const char* key) const;
    irr::core::stringc getString(const char* key) const;
    irr::core::stringw getStringW(const char* key) const;
    void setInt(const char* key, int value);
    void setBool(const char* key, bool value);
    void setString(const char* key, const wchar_t* value);

    int getVideoDriverType() const;
    static void setVideoDriverOverride(int driverType);
    static int getVideoDriverOverride();

    irr::IrrlichtDevice* getTemporaryDevice() const { return m_temporaryDevice; }
    void dropTemporaryDevice();
    // Once per rendered frame: refreshes the window caption at most every 30 frames unless
    // the frame rate changed.
    void updateWindowCaption(irr::IrrlichtDevice* device);

    // First-run and machine fitting.
    void fitScreenToDesktop(irr::IrrlichtDevice* device);
    void fitScreenToDesktop(irr::core::dimension2du desktop);
    void checkBuild();
    void applyFirstRunDefaults();
    void applyFirstRunDefaults(const PowerStatus& power, const DeviceCreateFunction& createDevice);
    void applyIntegratedGraphicsDefaults(irr::IrrlichtDevice* device);
    void applyIntegratedGraphicsDefaults(const char* vendorText);
    bool isBatteryPresent() const { return m_batteryPresent; }

    bool isQuitRequested() const { return m_quitRequested; }
    irr::io::IAttributes* getAttributes() const;
    const irr::io::path& getFilePath() const { return m_filePath; }
    int getDeviceType() const { return m_deviceType; }

    // Puts the changeable defaults back to the program's values (they last for the process).
    static void restoreDefaultsTable();
    // How the store makes its temporary null-driver device (empty: the engine's own).
    void setTemporaryDeviceCreator(DeviceCreateFunction create);
    // Bytes of the last serialisation.
    unsigned int getSerializedSize() const { return m_serializedSize; }

private:
    // The well-formed file's reader, or null (first run, unreadable or damaged file).
    std::unique_ptr<XmlReader> readFile();
    void keepDamagedFile();
    void addMissingDefaults();
    template <typename T>
    void setValue(const char* key, T value);
    // Serialises the attribute set into a fresh buffer (a snapshot that a save job owns).
    bool serializeToBuffer(std::string& bytes) const;
    bool writeBufferToFile(const std::string& bytes) const;
    void postSaveJob(std::string bytes);
    irr::IrrlichtDevice* currentDevice() const;

    irr::IrrlichtDevice* m_temporaryDevice = nullptr; // dropped by dropTemporaryDevice
    AttributeSet* m_attributes = nullptr;             // dropped by the destructor
    int m_lastFps = -1;
    int m_captionCounter = 0;
    irr::io::path m_filePath;
    bool m_synchronousSave = false;
    bool m_batteryPresent = false;
    int m_deviceType = irr::EIDT_BEST;
    int m_videoDriverType = 6; // the default, a Direct3D 11 driver, run on OpenGL
    bool m_quitRequested = false;
    unsigned int m_serializedSize = 0;
    std::string m_buildDate;
    DeviceCreateFunction m_temporaryDeviceCreator;
    // Lets a save job finishing after this object is gone skip its event.
    std::shared_ptr<bool> m_alive;
};
