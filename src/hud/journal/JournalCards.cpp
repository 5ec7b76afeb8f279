/*
 * Replaces a page's card grid and supplies the square cards, their child pictures and the picture
 * paths that fill it. The calls build on each other: replaceCardGrid drops the old list and
 * returns the new grid, makeCard puts a card into that grid, and addCardImage hangs pictures on
 * the card. pathFromName answers an empty string for a refused name and addCardImage takes an
 * empty texture as no picture, so a bad name leaves a blank image instead of stopping the fill.
 */
#include "hud/journal/JournalCards.h"

#include "core/log/Log.h"
#include "core/util/FileUtils.h"
#include "gui/GUIButton.h"
#include "gui/GUIImage.h"
#include "gui/GUIScrollList.h"
#include "hud/journal/JournalPagesInternal.h"
#include "hud/journal/JournalScreen.h"

#include <set>
#include <string>

using irr::s32;
using irr::core::recti;
using irr::video::SColor;

namespace journalcards {

void dropList(JournalScreen* screen, GUIScrollList*& list)
{
    if (!list)
        return;
    // The focused element may be a card or a picture deep inside the list, so the search climbs
    // its parents. The focus is cleared before remove(), or the screen would go on holding an
    // element that has left it.
    for (irr::gui::IGUIElement* e = screen->getFocusedElement(); e; e = e->getParent())
        if (e == list) {
            screen->setFocusedElement(nullptr);
            break;
        }
    list->remove();
    list = nullptr;
}

GUIScrollList* replaceCardGrid(JournalScreen* screen, GUIScrollList*& list, const GridLook& look)
{
    dropList(screen, list);
    auto* grid = new GUIScrollList(screen, journalpages::guiEnvironment(), screen, -1, look.rect);
    // The parent given to the constructor holds its own reference, so only the creating one is
    // given up here; the stored pointer is good while the grid stays on the screen.
    grid->drop();
    grid->setSubElement(true);
    grid->setGrid(look.columns, look.rows);
    grid->columnSpacing = look.columnSpacing;
    grid->rowSpacing = look.rowSpacing;
    grid->centreArrows = true;
    grid->followFocusOnNavigationOnly = true;
    grid->setUpArrowTexture(kListUpArrow);
    grid->setDownArrowTexture(kListDownArrow);
    grid->setArrowSize(look.arrowWidth, look.arrowHeight);
    screen->addChild(grid);
    list = grid;
    return grid;
}

GUIButton* makeCard(JournalScreen* screen, GUIScrollList* list, s32 size, const char* path, irr::u32 colour)
{
    auto* card = new GUIButton(screen, journalpages::guiEnvironment(), list, -1, recti(0, 0, size, size));
    card->drop();
    card->setNotClipped(true);
    card->updateAbsolutePosition();
    card->moveOutsideTopLeft();
    card->setName(path);
    card->setSpriteSheet(false);
    card->setTexturePath(journalpages::kCardFill);
    card->setColor(SColor(colour));
    return card;
}

GUIImage* addCardImage(GUIButton* card, const char* name, const recti& rect, const char* texture, bool threaded)
{
    GUIImage* image = journalpages::addImage(journalpages::guiEnvironment(), card, name, rect);
    image->setPointerInteractive(false);
    image->setNotClipped(true);
    if (texture && *texture) {
        if (threaded)
            image->setTexturePathThreaded(texture);
        else
            image->setTexturePath(texture);
    }
    return image;
}

irr::core::stringc pathFromName(const char* folder, const irr::core::stringc& name, const char* extension,
                                const char* source)
{
    if (!isPlainPathName(name.c_str())) {
        // Names come from definition files: each refused one is reported once, not per fill.
        static std::set<std::string> reported;
        if (reported.insert(name.c_str()).second)
            logFormat("Warning: %s: the name \"%s\" cannot become part of a picture path; no picture is shown.",
                      source, name.c_str());
        return {};
    }
    irr::core::stringc path = folder;
    path += name;
    path += extension;
    return isAllowedContentPath(path.c_str(), source, "name") ? path : irr::core::stringc();
}

} // namespace journalcards
