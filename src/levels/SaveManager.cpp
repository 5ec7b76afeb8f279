#include "levels/SaveManager.h"

SaveManager::SaveManager() = default;
SaveManager::~SaveManager() = default;
void SaveManager::init() {}
void SaveManager::setSavingEnabled(bool enabled) { m_savingEnabled = enabled; }
