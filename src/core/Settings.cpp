#include "core/Settings.h"

bool joystickInputIgnored = false;
bool demoModeEnabled = false;
bool multiDadEnabled = false;

Settings::Settings(const char* date) : buildDate(date ? date : "") {}
Settings::~Settings() = default;
bool Settings::load(bool) { return false; }
void Settings::reload() { load(true); }
bool Settings::save() { return true; }
bool Settings::hasKey(const char*) const { return false; }
bool Settings::getBool(const char*) const { return false; }
int Settings::getInt(const char*) const { return 0; }
float Settings::getFloat(const char*) const { return 0.0f; }
irr::core::stringc Settings::getString(const char*) const { return {}; }
irr::core::stringw Settings::getStringW(const char*) const { return {}; }
void Settings::setInt(const char*, int) {}
void Settings::setBool(const char*, bool) {}
void Settings::setString(const char*, const wchar_t*) {}
int Settings::getVideoDriverType() const { return videoDriverType; }
void Settings::setVideoDriverOverride(int) {}
int Settings::getVideoDriverOverride() { return 0; }
void Settings::dropTemporaryDevice() {}
void Settings::updateWindowCaption(irr::IrrlichtDevice*) {}
void Settings::fitScreenToDesktop(irr::IrrlichtDevice*) {}
void Settings::fitScreenToDesktop(irr::core::dimension2du) {}
void Settings::checkBuild() {}
void Settings::applyFirstRunDefaults() {}
void Settings::applyFirstRunDefaults(const PowerStatus&, const DeviceCreateFunction&) {}
void Settings::applyIntegratedGraphicsDefaults(irr::IrrlichtDevice*) {}
void Settings::applyIntegratedGraphicsDefaults(const char*) {}
void Settings::restoreDefaultsTable() {}
unsigned char* allocateCheckpointBuffer() { return nullptr; }
unsigned char* allocateSaveBuffer() { return nullptr; }
