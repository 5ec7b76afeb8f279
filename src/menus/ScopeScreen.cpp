// The scope screen: construction, the camera's open and close, scope on and off, level events,
// closing and registration with the screen manager.

#include "menus/ScopeScreen.h"

#include "gui/ScreenManager.h"

namespace {
ScopeScreen* s_instance = nullptr;
} // namespace

void ScopeFocusPoint::set(SceneObject* ownerObject, irr::scene::ISceneNode* pointNode)
{
    owner.set(ownerObject);
    node = ownerObject ? pointNode : nullptr;
}

ScopeScreen::ScopeScreen(irr::gui::IGUIEnvironment* environment, irr::gui::IGUIElement* parent)
    : GUIMenuScreen(nullptr, environment, true, false, 600)
{
    if (parent && parent != Parent)
        parent->addChild(this);
    s_instance = this;
}

ScopeScreen::~ScopeScreen()
{
    if (s_instance == this)
        s_instance = nullptr;
}

ScopeScreen* ScopeScreen::getInstance() { return s_instance; }

void ScopeScreen::setVisible(bool visible) { GUIMenuScreen::setVisible(visible); }
void ScopeScreen::activate() { GUIMenuScreen::activate(); }
void ScopeScreen::onClosed() { GUIMenuScreen::onClosed(); }
void ScopeScreen::close() { GUIMenuScreen::close(); }
void ScopeScreen::goBack() {}
void ScopeScreen::requestBack() { goBack(); }
void ScopeScreen::open() {}
void ScopeScreen::setScopeActive(bool on) { m_scopeActive = on; }
void ScopeScreen::startOpening() {}
void ScopeScreen::startClosing() {}
void ScopeScreen::restoreCamera() {}
void ScopeScreen::onLevelUnloading() {}
void ScopeScreen::onLevelUnloaded() {}
void ScopeScreen::releaseTarget() {}
CameraObject* ScopeScreen::getCamera() const { return nullptr; }
ClassObject* ScopeScreen::getScopeClass() const { return nullptr; }
VariableObject* ScopeScreen::getLockVariable() const { return nullptr; }
VariableObject* ScopeScreen::getFocusVariable() const { return nullptr; }
ScopeZoomRange ScopeScreen::zoomRangeFor(float, float) { return {}; }
bool ScopeScreen::hasAnimatorId(SceneObject*, irr::u32) { return false; }

void registerScopeScreen(ScreenManager& screens) { (void)screens; }
