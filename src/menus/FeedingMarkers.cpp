#include "menus/FeedingScreen.h"

#include "gui/GUIFreeTypeText.h"
#include "gui/GUIImage.h"

// L fills this file: the body-part markers, the marker cursor and the limb text box.

void FeedingScreen::buildMarkers() {}
irr::core::position2di FeedingScreen::partMarkerPosition(int slot) const
{
    (void)slot;
    return {};
}
void FeedingScreen::setHoveredPart(int slot) { m_hoveredPart = slot; }
void FeedingScreen::pickPartUnderPointer() {}
void FeedingScreen::toggleSelectedPart() {}
void FeedingScreen::clearSelectedPart()
{
    m_selectedPart = kNoPart;
    m_selectedMarkerPosition.X = -1000;
}
void FeedingScreen::parkMarkerCursor() { m_cursorTarget.X = -1000; }
void FeedingScreen::drawMarkers() {}
GUIImage* FeedingScreen::getPartMarker(int slot) const
{
    return slot >= 0 && slot < kPartCount ? m_partMarkers[static_cast<size_t>(slot)].get() : nullptr;
}
