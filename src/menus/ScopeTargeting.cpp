// The scope's targeting: the candidate list, the target choice, the focus with its outline and
// name, the aim while a card shows, the lock-on and the range finder.

#include "menus/ScopeScreen.h"

void ScopeScreen::refreshCandidates() {}
void ScopeScreen::updateTargeting() {}
void ScopeScreen::updateAim() {}
void ScopeScreen::updateLock() {}
void ScopeScreen::setScanFocus(SceneObject* object) { m_scanFocus.set(object); }
void ScopeScreen::setFocusOutline(irr::u32) {}
void ScopeScreen::clearHighlights() {}
void ScopeScreen::setLookOffset(const irr::core::vector2df& offset) { m_lookOffset = offset; }
void ScopeScreen::updateNameLabel(irr::io::IAttributes*) {}
void ScopeScreen::forgetTargeting() {}
void ScopeScreen::clearLists() {}
bool ScopeScreen::isInView(const SceneObject*) const { return false; }
