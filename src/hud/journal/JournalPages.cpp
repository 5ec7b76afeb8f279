// The creature pages' card lists: the Pedia's sections of creature kinds by area and the
// pack's carried creatures with its open and locked slots.
#include "hud/journal/JournalScreen.h"

#include "content/scene/DefinitionCache.h"
#include "core/attributes/AttributeSet.h"
#include "gameplay/PlayerObject.h"
#include "gui/GUIButton.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIImage.h"
#include "gui/GUIScrollList.h"
#include "hud/HudInternal.h"
#include "hud/journal/JournalCards.h"
#include "hud/journal/JournalPagesInternal.h"
#include "levels/LevelManager.h"
#include "levels/SaveManager.h"

#include <algorithm>
#include <string>

using namespace journalpages;
using namespace journalcards;

namespace {

// Compared as a whole string with a creature's Location, so it must be spelled as the creature
// definitions spell it. This area's section opens even when the save knows nothing of the area or
// its creatures.
constexpr const char* kAlwaysShownArea = "Content/Definitions/Levels/Forest_Outer.xml";
constexpr const char* kMysterySticker = "Content/Screens/Stickers/Bugs/MysterySticker_128x128.dds";
// Side of a square card. Five cards with four gaps of 15 make 5 * 155 + 4 * 15 = 835, which fits
// the Pedia list's width of 840.
constexpr s32 kPediaCard = 155;
// Six cards with five gaps of 45 make 1665, which together with the margin of 60 stays inside the
// pack list's width of 1800.
constexpr s32 kPackCard = 240;
// The pack page's grid: open slots up to the pack size, locked ones after, never fewer cards.
constexpr s32 kPackCells = 18;
// Past this many creatures held (in all, or of one kind) each kind shows one card.
constexpr s32 kManyCreatures = 100;
constexpr irr::u32 kPediaText = 0xFF2C8C94;

// The settings in which the two lists differ. Both callers fill it by position from a braced list,
// so a field moved or inserted here shifts the values of those after it.
struct ListLook
{
    recti rect;
    s32 columns, rows;
    bool peekRow;
    s32 columnSpacing, rowSpacing, margin, gap;
    irr::u32 pip, field;
};

// The shared set-up of a card list: a sub-element of the screen, drawn over the rest.
GUIScrollList* makeCardList(JournalScreen* screen, const ListLook& look)
{
    irr::gui::IGUIEnvironment* env = guiEnvironment();
    auto* list = new GUIScrollList(screen, env, screen, -1, look.rect);
    // Gives up the reference that new created. From here the list lives only as long as its parent
    // holds it, so nobody may drop it again.
    list->drop();
    list->setSubElement(true);
    list->setGrid(look.columns, look.rows);
    list->peekRow = look.peekRow;
    list->columnSpacing = look.columnSpacing;
    list->rowSpacing = look.rowSpacing;
    list->originX = look.margin;
    list->halfGap = look.gap;
    list->centreArrows = true;
    list->followFocusOnNavigationOnly = true;
    list->setUpArrowTexture("Content/Screens/Journal/ListUpButton.dds");
    list->setDownArrowTexture("Content/Screens/Journal/ListDownButton.dds");
    list->setArrowSize(0, 0);
    list->setScrollBarColors(SColor(look.pip), SColor(look.field));
    // Irrlicht's addChild appends to the end of the children, and later children are drawn on top,
    // which is what puts the list over the rest.
    screen->addChild(list);
    return list;
}

// "<text>: <count>/<total>".
irr::core::stringw counterText(s32 textId, s32 count, s32 total)
{
    irr::core::stringw text = hudinternal::languageString(textId);
    text += L": ";
    text += count;
    text += L"/";
    text += total;
    return text;
}

struct SectionCounters
{
    // Both stay null until the first header is built. buildPediaPage tests that before it counts,
    // so creatures listed ahead of any header are left out of the totals.
    GUIFreeTypeText* scanned = nullptr;
    GUIFreeTypeText* captured = nullptr;
    s32 total = 0, scannedCount = 0, capturedCount = 0;
};

// The area's title and counters over a full row of blank header cards.
void buildSectionHeader(JournalScreen* screen, GUIButton* host, const irr::core::stringc& levelPath,
                        SectionCounters& counters)
{
    irr::gui::IGUIEnvironment* env = guiEnvironment();
    GUIImage* underline = addImage(env, host, "AreaHeaderUnderline", recti(0, 0, 850, 96),
                                   "Content/Screens/HUD/TextBG_2048.dds", SColor(0xFF8BB6BF));
    // The header is 850 wide but its host row is made of cards of 155, so it has to draw beyond
    // its parent. The texts below need the same.
    underline->setNotClipped(true);
    GUIFreeTypeText* title =
        addText(env, host, "AreaHeader", recti(0, 0, 850, 96), "CharacterMedium", 60, SColor(kPediaText));
    title->setOutlineColour(SColor(0xFFFFFFFF));
    title->setOutlineThickness(3);
    title->setShadowOffset(3, 3);
    title->setTextAlignment(irr::gui::EGUIA_CENTER, irr::gui::EGUIA_LOWERRIGHT);
    title->setNotClipped(true);
    irr::core::stringc name = LevelManager::getLevelDisplayName(levelPath.c_str());
    name.make_upper();
    title->setText(irr::core::stringw(name.c_str()).c_str());
    // Measured only after the title has its final text. A title 300 wide gets an underline of 360.
    underline->setWidth(60 + title->getTextWidth(), 2);
    underline->setHeight(30, 1);
    underline->moveY(5);

    // With the title box ending at 96, the counters run from 96 to 173, past the lower edge of a
    // card 155 high.
    const s32 b = title->getRelativePosition().LowerRightCorner.Y;
    GUIFreeTypeText* counter[2] = {};
    for (int i = 0; i < 2; ++i) {
        counter[i] = addText(env, host, "AreaHeader", recti(150, b, 700, b + 77), "MenuMedium", 33);
        counter[i]->setOutlineColour(SColor(kPediaText));
        counter[i]->setOutlineThickness(2);
        // Both counters share one box, the scanned one at its left edge and the captured one at
        // its right.
        counter[i]->setTextAlignment(i == 0 ? irr::gui::EGUIA_UPPERLEFT : irr::gui::EGUIA_LOWERRIGHT,
                                     irr::gui::EGUIA_UPPERLEFT);
        counter[i]->setNotClipped(true);
        // A filler: buildPediaPage overwrites it as soon as it counts the creature that opened the
        // section.
        counter[i]->setText(hudinternal::languageString(135));
    }
    // The counts are not named here, so they fall back to 0 and each section starts afresh.
    counters = SectionCounters{counter[0], counter[1]};
}

} // namespace

// Builds the left page in one pass over the creature list, in the list's own order. A section
// begins where Location changes from one creature to the next, so the creatures of an area must
// stand together in the list. An area that came back later would get a second header.
void JournalScreen::buildPediaPage()
{
    // A second build replaces the first (the cards show the save as it is now).
    dropList(this, munchkitList);
    munchkitList = makeCardList(this, {recti(20, 140, 860, 940), 5, 5, true, 15, 15, 0, 0, 0xFF39B6C1, 0xFFBEBEBE});
    GUIScrollList* list = munchkitList;
    SaveManager* save = saves();

    irr::core::stringc currentArea;
    // Starts true, so creatures ahead of the first area get cards, though no header.
    bool sectionShown = true;
    s32 areaCount = 0;
    SectionCounters counters;
    Definition* creatureList = loadDefinition(kCreatureListPath, "the journal", "creature list");
    const s32 entries = creatureList ? static_cast<s32>(creatureList->attributes->getAttributeCount()) : 0;
    // Entry 0 is passed over here, while buildInventoryPage starts its walk at 0.
    for (s32 i = 1; i < entries; ++i) {
        const irr::core::stringc path = creatureList->attributes->getAttributeAsString(i);
        Definition* kind = loadDefinition(path, kCreatureListPath, "creature");
        if (!kind)
            continue;
        AttributeSet* attributes = kind->attributes;
        const char* key = path.c_str();
        const bool sensed = save && save->isSensed(key);
        const bool scanned = save && save->isScanned(key);
        const bool captured = save && save->isCaptured(key);
        // A creature captured without being scanned still shows its own sticker, though
        // showMunchkitDetails describes only scanned ones.
        const bool known = scanned || captured;

        const irr::core::stringc location = attributes->getAttributeAsString("Location");
        Definition* area = nullptr;
        // The area is loaded only when a new, non-empty location turns up. If loading fails,
        // currentArea stays as it was: the creature remains in the section before it, and the next
        // creature with that location tries again.
        if (location != currentArea && !location.empty() && (area = loadDefinition(location, key, "Location"))) {
            currentArea = location;
            // Hidden areas are counted too, so the index stored on the cards is a place among all
            // loaded areas, not among the visible headers.
            ++areaCount;
            // Decided once, at the creature that opens the area; the rest of the area follows this
            // result.
            sectionShown =
                location == kAlwaysShownArea || (save && save->isScanned(location.c_str())) || known || sensed;
            if (sectionShown) {
                // Pads the section before, so that the header starts a row of its own. Seven cards
                // in five columns leave three cells to fill.
                list->completeRow(kPediaCard, kCardFill, SColor(kBlankCardColour));
                GUIButton* host = list->addFullRow(kPediaCard, nullptr, SColor(0xFFFFFFFF));
                buildSectionHeader(this, host, area->attributes->getAttributeAsString("LevelPath"), counters);
            }
        }
        if (!sectionShown)
            continue;

        if (counters.scanned) {
            // The total grows with each card shown and the texts are rewritten each time, so the
            // last creature leaves the final figures. Three creatures of which two are scanned and
            // one captured end as 2/3 and 1/3.
            ++counters.total;
            counters.scannedCount += scanned ? 1 : 0;
            counters.capturedCount += captured ? 1 : 0;
            counters.scanned->setText(counterText(403, counters.scannedCount, counters.total).c_str());
            counters.captured->setText(counterText(405, counters.capturedCount, counters.total).c_str());
        }

        // Three steps of knowledge: the creature's own sticker when known, its mystery version
        // when only sensed, and otherwise the common mystery picture. A path that is refused
        // becomes an empty string.
        irr::core::stringc sticker = kMysterySticker;
        if (known)
            sticker = checkedPath(attributes->getAttributeAsString("StickerPath"), key, "StickerPath");
        else if (sensed)
            sticker = checkedPath(attributes->getAttributeAsString("StickerMysteryPath"), key, "StickerMysteryPath");
        // Kinds marked Uncatchable get a star in place of the checkmark, filled or blank by the
        // same captured flag.
        const char* checkmark = attributes->getAttributeAsBool("Uncatchable")
                                    ? (captured ? "Content/Screens/Journal/StarSticker_128x128.dds"
                                                : "Content/Screens/Journal/StarStickerBlank_128x128.dds")
                                    : (captured ? "Content/Screens/Journal/PediaCheckmark.dds"
                                                : "Content/Screens/Journal/PediaCheckmarkBlank.dds");

        // The definition path goes in as the key; showMunchkitDetails later takes the path from
        // the card's name.
        GUIButton* card = makeCard(this, list, kPediaCard, key, captured ? 0xFF9AADB4 : 0xFFBEB8AE);
        // Hovered is halfway between the captured fill and the focused colour, for every kind.
        card->getStateStyle(static_cast<s32>(GUIButtonState::Selected)).color = SColor(0xFF39B6C1);
        card->getStateStyle(static_cast<s32>(GUIButtonState::Selected)).hasColor = true;
        // Per channel, red is (0x9A + 0x39) / 2 = 105.5, rounded up to 0x6A. It is a fixed number,
        // so a change to either of the two colours has to be worked out again here.
        card->getStateStyle(static_cast<s32>(GUIButtonState::Hovered)).color = SColor(0xFF6AB2BB);
        card->getStateStyle(static_cast<s32>(GUIButtonState::Hovered)).hasColor = true;
        addCardImage(card, "Sticker", recti(20, 20, 135, 135), sticker.c_str(), true);
        // showOutlineWhenFocused looks this child up by its name, so the two spellings must agree.
        // It stays hidden until the card is focused.
        addCardImage(card, "Outline", recti(0, 0, 155, 155), kCardOutline, false)->setVisible(false);
        GUIImage* unread = addCardImage(card, "Unread", recti(110, -10, 160, 40), kUnreadMark, false);
        unread->setVisible(save && save->hasNewInfo(key));
        // Carries the area's index from 0, which showMunchkitDetails reads into selectedAreaIndex.
        // A card of the second loaded area holds 1, and one ahead of any area holds -1.
        unread->setID(areaCount - 1);
        addCardImage(card, "Checkmark", recti(110, 105, 170, 165), checkmark, false)->setID(captured ? 1 : 0);
        list->addItem(card);
        card->onSelected = showOnJournal<&JournalScreen::showMunchkitDetails>;
        card->onClick = showOnJournal<&JournalScreen::showMunchkitDetails>;
        card->onStateChanged = [](GUIScreen*, GUIButton* button) { showOutlineWhenFocused(button); };
    }

    list->fillVisibleCells(kPediaCard, kCardFill, SColor(kBlankCardColour));
    // Linking and focusing come after the last card and filler, when the list's items are final.
    list->linkItemNeighbours();
    list->setFocusedItem(0);
}

// Builds the pack grid in three runs: creature cards, empty open slots, locked slots. The creature
// cards must come first, because showInventoryItem uses a card's place in the list as its index
// into inventoryPaths.
void JournalScreen::buildInventoryPage()
{
    dropList(this, inventoryList);
    inventoryList = makeCardList(this, {recti(0, 200, 1800, 700), 6, 3, false, 45, 0, 60, 130, 0xFF45CF58, 0xFFBEBEBE});
    GUIScrollList* list = inventoryList;
    // Emptied together with the list, or old paths would shift the indices of the new cards.
    inventoryPaths.clear();
    SaveManager* save = saves();
    // With 120 creatures of 7 kinds the page shows 7 cards; with exactly 100 it still shows one
    // for each creature.
    const bool many = save && save->getCreatureCount() > kManyCreatures;

    Definition* creatureList = loadDefinition(kCreatureListPath, "the journal", "creature list");
    const s32 entries = creatureList ? static_cast<s32>(creatureList->attributes->getAttributeCount()) : 0;
    // Without a save the loop does not run, and the page consists of slots alone.
    for (s32 i = 0; i < entries && save; ++i) {
        const irr::core::stringc path = creatureList->attributes->getAttributeAsString(i);
        Definition* kind = loadDefinition(path, kCreatureListPath, "creature");
        if (!kind || kind->attributes->getAttributeAsBool("Uncatchable"))
            continue;
        const s32 held = save->getInventoryCount(path.c_str());
        if (held <= 0)
            continue;
        // A count past the ceiling (a damaged or edited save) cannot ask for that many cards.
        const s32 cards = many || held > kManyCreatures ? 1 : held;
        const irr::core::stringc sticker =
            checkedPath(kind->attributes->getAttributeAsString("StickerPath"), path.c_str(), "StickerPath");
        for (s32 n = 0; n < cards; ++n) {
            GUIButton* card = makeCard(this, list, kPackCard, path.c_str(), 0xFFBEB8AE);
            // Taken before the path is pushed, so the ID equals the index that the path is about
            // to get.
            card->setID(static_cast<s32>(inventoryPaths.size()));
            addCardImage(card, "Sticker", recti(20, 20, 220, 220), sticker.c_str(), true);
            addCardImage(card, "Outline", recti(0, 0, kPackCard, kPackCard), kCardOutline, false)->setVisible(false);
            list->addItem(card);
            // One entry per card, repeats included: three creatures of a kind add the same path
            // three times.
            inventoryPaths.push_back(path);
            card->onSelected = showOnJournal<&JournalScreen::showInventoryItem>;
            card->onClick = showOnJournal<&JournalScreen::showInventoryItem>;
            card->onStateChanged = [](GUIScreen*, GUIButton* button) {
                setListButtonStateColour(button, SColor(0xFF1A6824));
            };
        }
    }

    PlayerObject* player = hudinternal::localPlayer();
    const s32 packSize = player ? player->getPackLimit() : 20;
    // A pack of 12 gives 12 open and 6 locked cells. With no player the fallback of 20 is cut to
    // 18, so nothing is locked.
    const s32 open = std::clamp(packSize, 0, kPackCells);
    // The count includes the creature cards: 5 of them in a pack of 12 leave 7 blank slots to add.
    // With more cards than open cells, none are added.
    while (list->getItemCount() < open)
        list->createItemButton(kPackCard, kPackCard, kCardFill, SColor(kBlankCardColour));
    while (list->getItemCount() < kPackCells) {
        GUIButton* slot = list->createItemButton(kPackCard, kPackCard, kCardFill, SColor(0x80D2D2D2));
        addCardImage(slot, "LockIcon", recti(80, 80, 160, 160), "Content/Screens/Journal/QuestLock.dds", true)
            ->setColor(SColor(0xFFBEBEBE));
    }
    list->linkItemNeighbours();
    list->setFocusedItem(0);
}
