// The HUD's tool wheel and lure row: building them and their per-tick steps; the wheel's own
// record and rules are in ToolWheel.cpp.
#include "hud/GUIHud.h"

#include "gui/GUIFreeTypeText.h"
#include "gui/GUIImage.h"
#include "hud/HudInternal.h"

using namespace irr;
using namespace hudinternal;
using core::recti;

void GUIHud::buildToolWheel() {}
void GUIHud::buildLureRow() {}
void GUIHud::updateToolWheel() {}
void GUIHud::updateLureRow() {}
void GUIHud::updateWheelText() {}
void GUIHud::playToolSelectSound(s32 toolKind) { (void)toolKind; }
bool GUIHud::wantsToolWheelOpen() { return m_toolWheel.isOpenRequested(m_toolSelectAction); }
void GUIHud::setToolWheelOpen(bool open) { m_toolWheel.setOpen(open); }
bool GUIHud::isToolWheelBackdropVisible() const { return m_toolWheel.backdrop && m_toolWheel.backdrop->isVisible(); }
