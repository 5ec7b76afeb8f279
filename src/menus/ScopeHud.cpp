// The scope's HUD and its per-frame step: zoom, the zoom bar and the sound listener, frame
// guides, prompts, controls and layout, and drawing.

#include "menus/ScopeScreen.h"

void ScopeScreen::draw() {}
void ScopeScreen::buildContents() {}
void ScopeScreen::onInputDeviceChanged() {}
void ScopeScreen::update() { GUIMenuScreen::update(); }
void ScopeScreen::tick() {}
void ScopeScreen::updateZoom() {}
void ScopeScreen::updateZoomBar(float) {}
void ScopeScreen::updateFrameGuides() {}
void ScopeScreen::updatePrompts() {}
void ScopeScreen::updateControls() {}
void ScopeScreen::drawFocusFrame() {}
float ScopeScreen::zoomTargetFor(float fov, float, float, float) { return fov; }
