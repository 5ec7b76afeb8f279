// What the HUD's tool panel and tool wheel ask of a tool.
#include "gameplay/ToolSystem.h"

using namespace irr;

video::ITexture* ToolSystem::getIcon() const { return nullptr; }
video::ITexture* ToolSystem::getStatusIcon() const { return nullptr; }
bool ToolSystem::isStateUsable() const { return false; }
bool ToolSystem::hasPlacedValue() const { return false; }
