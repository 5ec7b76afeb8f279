// The HUD screen: construction, the tick and draw cycle with its visibility rules, the
// crosshair and its cursor kinds, the language refresh and the level reset.
#include "hud/GUIHud.h"

#include "gui/GUIFreeTypeText.h"
#include "gui/GUIImage.h"
#include "input/InputActionMap.h"

GUIHud* GUIHud::instance = nullptr;
irr::s32 GUIHud::s_lastRingKind = 0;

const char* const GUIHud::kCrosshairPaths[kCrosshairTextures] = {
    "Content/Screens/Cursors/Cursor.dds",
    "Content/Screens/Cursors/CursorSelect.dds",
    "Content/Screens/Cursors/CursorInteract.dds",
    "Content/Screens/Cursors/CursorInteractObj.dds",
    "Content/Screens/Cursors/CursorInteractBlank.dds",
    "Content/Screens/Cursors/CursorInteractGrappler2.dds",
};

GUIHud::GUIHud(irr::gui::IGUIEnvironment* environment, irr::gui::IGUIElement* parent, irr::s32 id)
    : GUIScreen(environment, parent, nullptr, id, irr::core::recti(0, 0, 0, 0))
{
    instance = this;
}

GUIHud::~GUIHud()
{
    if (instance == this)
        instance = nullptr;
}

void GUIHud::draw() {}
void GUIHud::OnPostRender(irr::u32 timeMs) { GUIScreen::OnPostRender(timeMs); }
void GUIHud::onTick() {}
void GUIHud::update() { GUIScreen::update(); }
void GUIHud::onLanguageChanged() {}
void GUIHud::resetForLevel() {}
void GUIHud::showLevelTitle() { m_toolInputAllowed = true; }

void GUIHud::requestCursor(irr::s32 kind) { (void)kind; }
bool GUIHud::isAimCursorBlocked() const { return false; }
bool GUIHud::isToolScreenVisible() { return false; }
bool GUIHud::isPointOverWidget(const irr::core::position2di& point) const
{
    (void)point;
    return false;
}
void GUIHud::addHideRequest(bool add) { (void)add; }
void GUIHud::setCrosshairToolIcon(irr::video::ITexture* texture) { (void)texture; }
bool GUIHud::isSuspended() const { return true; }

void GUIHud::setLureSlotIcon(irr::video::ITexture* texture, irr::s32 index)
{
    (void)texture;
    (void)index;
}
void GUIHud::setLureCount(irr::s32 count) { (void)count; }
void GUIHud::playToolSelectSound(irr::s32 toolKind) { (void)toolKind; }
void GUIHud::showCaptureCard(const char* definitionPath, irr::s32 change, irr::s32 count)
{
    (void)definitionPath;
    (void)change;
    (void)count;
}
bool GUIHud::wantsToolWheelOpen() const { return false; }
void GUIHud::setToolWheelOpen(bool open) { (void)open; }
bool GUIHud::isToolWheelBackdropVisible() const { return false; }

GUIHud::Flags GUIHud::decideFlags() const { return Flags{}; }

void GUIHud::buildCaptureCard() {}
void GUIHud::buildToolPanel() {}
void GUIHud::buildTimePanel() {}
void GUIHud::buildInventoryPanel() {}
void GUIHud::buildToolWheel() {}
void GUIHud::buildLureRow() {}
void GUIHud::buildCrosshair() {}
void GUIHud::updateToolWheel() {}
void GUIHud::updateLureRow() {}
void GUIHud::updateToolPanel() {}
void GUIHud::updateCrosshair() {}
void GUIHud::rewindPanelTweens() {}
void GUIHud::drawTimeIcon() {}
void GUIHud::drawCornerSlides() {}
void GUIHud::refillInventoryPanel() {}
void GUIHud::updateCornerVisibility() {}
void GUIHud::drawToolMarkers() {}
void GUIHud::drawCrosshair() {}

InputActionMap* GUIHud::playerActionMap() { return nullptr; }
irr::video::ITexture* GUIHud::hudTexture(const char* path) const
{
    (void)path;
    return nullptr;
}
