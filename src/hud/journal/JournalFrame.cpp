#include "hud/journal/JournalScreen.h"

const irr::u32 JournalScreen::tabBandColours[JournalTab::kPageCount] = {
    0xffb05858, 0xffaa52ba, 0xff39b6c1, 0xff323296, 0xff45cf58, 0xfffaa0c8, 0xffff9600, 0xff2d55c8};
const irr::u32 JournalScreen::tabTextColours[JournalTab::kPageCount] = {
    0xff5a0f0a, 0xff55325a, 0xff2c8c94, 0xff19194b, 0xff1a6824, 0xff7d5064, 0xffa36103, 0xff2d55c8};
JournalScreen::FontSlot JournalScreen::journalFonts[JournalScreen::kFontSlots] = {
    {"CharacterMedium", 72, 4, {}}, {"MenuMedium", 33, 2, {}}, {"CharacterMedium", 60, 3, {}},
    {"MenuMedium", 42, 2, {}},      {"MenuMedium", 24, 0, {}}, {"CharacterMedium", 24, 3, {}}};

void setListButtonStateColour(GUIButton* button, irr::video::SColor colour)
{
    (void)button;
    (void)colour;
}

void playTitleBounce(GUIScreen* screen, GUIImage* element, float duration, float scale)
{
    (void)screen;
    (void)element;
    (void)duration;
    (void)scale;
}

void JournalScreen::buildPages() {}
void JournalScreen::buildTabStrip() {}
void JournalScreen::buildPageHolders() {}
void JournalScreen::buildMapList() {}
void JournalScreen::placeTabMarker() {}
void JournalScreen::focusTabList(int tab) { (void)tab; }
void JournalScreen::updateHeaderArrows() {}
irr::video::SColor JournalScreen::getTabMarkerColour() const { return irr::video::SColor(0xff000000); }
void JournalScreen::loadFonts() {}
void JournalScreen::loadStaticTextures() {}
