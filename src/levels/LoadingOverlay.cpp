#include "levels/LoadingOverlay.h"

#include "levels/LevelManager.h"
#include "levels/LoadingScreen.h"

using namespace irr;

LoadingOverlay::LoadingOverlay(int kind, gui::IGUIEnvironment* environment, gui::IGUIElement* parent, s32 id)
    : GUIImage(environment, parent, id, core::recti(0, 0, 0, 0)), m_kind(kind)
{
}

LoadingOverlay::~LoadingOverlay() = default;

void LoadingOverlay::draw() {}

LoadingScreen* LoadingOverlay::getLoadingScreen() const { return m_ownScreen.get(); }

void LoadingOverlay::onEndOfTick() {}
void LoadingOverlay::onLevelUnloaded() {}
