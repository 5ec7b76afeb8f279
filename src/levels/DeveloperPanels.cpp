// (P) The test-command panel and the level browser.
#include "levels/DeveloperTools.h"

void DeveloperTools::updateCommandPanel() {}
void DeveloperTools::onGuiEvent(const irr::SEvent&) {}
std::wstring DeveloperTools::buildLevelPath() const { return {}; }
void DeveloperTools::runCommand(const std::wstring&) {}
void DeveloperTools::chooseBrowserLevel() {}
void DeveloperTools::cancelBrowser() {}
void DeveloperTools::openCommandPanel() {}
void DeveloperTools::closeCommandPanel() {}
void DeveloperTools::openBrowser() {}
void DeveloperTools::closeBrowser() {}
void DeveloperTools::queueLevel(const std::string&) {}
