#include "render/ShaderManager.h"

ShaderManager::ShaderManager() = default;
ShaderManager::~ShaderManager() = default;
void ShaderManager::init() {}

irr::video::E_MATERIAL_TYPE ShaderManager::getMaterialType(irr::u32, int, bool) const { return irr::video::EMT_SOLID; }
