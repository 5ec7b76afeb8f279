// The scope's scan card: showing and closing it, recording a first scan, the residents'
// remarks and the link into the journal.

#include "menus/ScopeScreen.h"

void ScopeScreen::showScanCard(SceneObject* target) { m_cardTarget.set(target); }
void ScopeScreen::updateFlavourToggle() {}
void ScopeScreen::updateJournalLink() {}
irr::u32 ScopeScreen::colourFromFloats(float, float, float, float) { return 0; }
bool ScopeScreen::isPlainSpeakerName(const char*) { return false; }
