// The twin KeyItems and Tools pages: a grid of known entries on the left, the focused entry's
// name, description and picture on the right.
#include "hud/journal/JournalScreen.h"

#include "content/scene/DefinitionCache.h"
#include "core/attributes/AttributeSet.h"
#include "core/util/ScreenUtils.h"
#include "gui/GUIButton.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIImage.h"
#include "gui/GUIScrollList.h"
#include "hud/journal/JournalCards.h"
#include "hud/journal/JournalPagesInternal.h"
#include "levels/SaveManager.h"

#include <algorithm>
#include <cmath>

using namespace journalpages;
using namespace journalcards;

namespace {

constexpr const char* kQuestMarker = "Content/Screens/HUD/QuestIcon_128x128.dds";
// The "Unread" child's id when it shows the quest marker, which focusing leaves shown.
constexpr s32 kQuestMarkerId = 1;

// What tells the two pages apart.
struct StuffLook
{
    int tab;
    const char* listPath;
    // Both look tables fill this struct by position, so a field that is added or moved here has to
    // change place in kKeyItemLook and kToolLook as well.
    GridLook grid;
    s32 cardSize;
    // These rectangles belong to images parented to a card, so they count from the card's top left
    // corner. Some run past the card on purpose: the key items' unread mark spans y -10 to 60 and
    // ends at x 190 on a card 180 wide.
    recti sticker, outline, unread, checkmark;
    // Cards in all once the empty ones are added.
    s32 cardLimit;
    irr::u32 band, text, shadow;
    // Put between Info1 and Info2 when an entry has both: an empty line for key items, a single
    // space for tools.
    const wchar_t* separator;
    // Switches the rules that differ beyond looks: whether a scan alone lists an entry, the quest
    // marker, the card spacing, the picture's own scale and the balanced wrapping of the
    // description.
    bool keyItems;
};

const StuffLook kKeyItemLook{JournalTab::KeyItems,
                             "Content/Definitions/KeyItems.xml",
                             {recti(90, 140, 930, 640), 4, 5, 0, 0, 20, 0},
                             180,
                             recti(20, 20, 160, 160),
                             recti(0, 0, 180, 180),
                             recti(130, -10, 190, 60),
                             recti(120, 120, 190, 190),
                             4 * 5,
                             0xFFB05858,
                             0xFF5A0F0A,
                             0xFF510D09,
                             L"\n\n",
                             true};

const StuffLook kToolLook{JournalTab::Tools,
                          "Content/Definitions/Tools.xml",
                          {recti(60, 160, 560, 660), 4, 3, 256, 32, 30, 0},
                          190,
                          recti(20, 20, 170, 170),
                          recti(0, 0, 190, 190),
                          recti(140, -10, 200, 60),
                          recti(130, 130, 200, 200),
                          // The grid holds twelve, but never more than ten cards are made.
                          std::min(4 * 3, 10),
                          0xFFFF9600,
                          0xFFA36103,
                          0xFF925702,
                          L" ",
                          false};

// A tab other than KeyItems gets the tools look, so callers must pass one of these two tabs.
const StuffLook& lookFor(int tab) { return tab == JournalTab::KeyItems ? kKeyItemLook : kToolLook; }

// The callback receives just the screen and the card, and the colour depends on the page, so each
// page has its own function with its band colour built in.
void colourKeyItemCard(GUIScreen*, GUIButton* card) { setListButtonStateColour(card, SColor(kKeyItemLook.band)); }
void colourToolCard(GUIScreen*, GUIButton* card) { setListButtonStateColour(card, SColor(kToolLook.band)); }

// An entry is listed once it is captured or held in the inventory; for tools a scan is enough too.
// A path that is scanned but neither captured nor held therefore shows up among the tools but not
// among the key items.
bool isListed(const StuffLook& look, SaveManager* save, const char* path)
{
    // Without a save nothing counts as found, and the grid is made of blank cards alone.
    if (!save)
        return false;
    if (save->isCaptured(path) || save->getInventoryCount(path) > 0)
        return true;
    return !look.keyItems && save->isScanned(path);
}

// A picture's own scale: a missing, non-finite or non-positive value counts 1.
float journalImageScale(AttributeSet* attributes)
{
    if (!attributes->existsAttribute("JournalImageScale"))
        return 1.0f;
    const float scale = attributes->getAttributeAsFloat("JournalImageScale");
    return std::isfinite(scale) && scale > 0.0f ? scale : 1.0f;
}

// Builds one page's grid from its list definition: a card for each listed entry, then blanks up to
// the look's limit. A card is named after its entry's definition path, and showStuff later reads
// that name back to find the entry again.
void buildStuffList(JournalScreen* screen, GUIScrollList*& slot, const StuffLook& look)
{
    // The slot is passed by reference, so a rebuild replaces the grid held there and the journal's
    // member follows the new one.
    GUIScrollList* list = replaceCardGrid(screen, slot, look.grid);
    SaveManager* save = saves();
    Definition* entries = loadDefinition(look.listPath, "the journal", "list");
    // A list definition that fails to load counts as empty, which still leaves a full grid of
    // blanks.
    const s32 count = entries ? static_cast<s32>(entries->attributes->getAttributeCount()) : 0;
    // Entries begin at attribute 1. Attribute 0 is skipped, so a list with four attributes offers
    // at most three cards.
    for (s32 i = 1; i < count; ++i) {
        const irr::core::stringc path = entries->attributes->getAttributeAsString(i);
        Definition* entry = loadDefinition(path, look.listPath, "entry");
        // An entry that fails to load or is not yet found is passed over without leaving a gap;
        // the next listed entry takes its place in the grid.
        if (!entry || !isListed(look, save, path.c_str()))
            continue;
        AttributeSet* attributes = entry->attributes;
        const char* key = path.c_str();
        GUIButton* card = makeCard(screen, list, look.cardSize, key);
        const irr::core::stringc sticker =
            checkedPath(attributes->getAttributeAsString("StickerPath"), key, "StickerPath");
        addCardImage(card, "Sticker", look.sticker, sticker.c_str(), true);
        addCardImage(card, "Outline", look.outline, kCardOutline, false)->setVisible(false);
        GUIImage* unread = addCardImage(card, "Unread", look.unread, kUnreadMark, false);
        unread->setVisible(save && save->hasNewInfo(key));
        if (look.keyItems) {
            // A clue that points at something still to be found carries the quest marker.
            const irr::core::stringc linked = attributes->getAttributeAsString("JournalLinkedDef");
            // The marker shows while the linked item's inventory count is zero, whatever
            // hasNewInfo said above. Its id is what showStuff checks, so texture and id have to be
            // set together.
            if (!linked.empty() && save && save->getInventoryCount(linked.c_str()) == 0) {
                unread->setTexturePath(kQuestMarker);
                unread->setID(kQuestMarkerId);
                unread->setVisible(true);
            }
        }
        addCardImage(card, "Checkmark", look.checkmark, nullptr, false);
        list->addItem(card);
        // Focusing and clicking run the same handler, so either one fills the right page. Blank
        // cards are made further down and get no handler here.
        card->onSelected =
            look.keyItems ? showOnJournal<&JournalScreen::showKeyItem> : showOnJournal<&JournalScreen::showTool>;
        card->onClick = card->onSelected;
        card->onStateChanged = look.keyItems ? colourKeyItemCard : colourToolCard;
    }
    // This only fills up, it does not cut off: 7 listed key items get 13 blanks to reach 20, while
    // 20 or more get none. The loop ends because createItemButton adds to the list's item count.
    while (list->getItemCount() < look.cardLimit)
        list->createItemButton(look.cardSize, look.cardSize, kCardFill, SColor(kBlankCardColour));
    if (!look.keyItems) {
        list->columnSpacing = screen->scaled(20);
        list->rowSpacing = screen->scaled(20);
    }
    // Linking waits until the blanks are in, so that the whole grid is there to be linked.
    list->linkItemNeighbours();
    list->setFocusedItem(0);
}

// Fills the right page for a card and clears the card's unread mark. It works from the card's name
// and the current save, so nothing about the entry has to be kept between calls.
void showStuff(GUIScrollList* list, JournalScreen::StuffRightPage& p, const StuffLook& look, GUIButton* card)
{
    // The card must belong to this page's present list; a card left from a replaced grid is
    // ignored.
    if (!card || !list || list->indexOfItem(card) < 0)
        return;
    if (!loadDefinition(look.listPath, "the journal", "list"))
        return;
    const irr::core::stringc path = card->getName();
    SaveManager* save = saves();
    // This is not the test that listed the card: a scan counts on both pages and a capture does
    // not. A key item that is captured but neither scanned nor held has a card, yet its page reads
    // "? ? ?".
    const bool known = save && (save->isScanned(path.c_str()) || save->getInventoryCount(path.c_str()) > 0);

    irr::gui::IGUIElement* unread = findChild(card, "Unread");
    // Read before markRead changes the mark, because afterwards its visibility would no longer
    // tell whether the quest marker was up.
    const bool keepMarker = look.keyItems && unread && unread->getID() == kQuestMarkerId && unread->isVisible();
    markRead(card, path.c_str());
    if (keepMarker)
        unread->setVisible(true);

    // The page is checked after marking, so a card is marked read even when its right page has not
    // been built.
    if (!p.page)
        return;
    Definition* entry = known ? loadDefinition(path, look.listPath, "entry") : nullptr;
    if (!entry) {
        // The picture stays: an unknown entry shows no name, no text and no picture of its own.
        p.headerName->setText(L"? ? ?");
        p.description->setText(L"");
        return;
    }
    AttributeSet* attributes = entry->attributes;
    p.headerName->setText(attributes->getAttributeAsStringW("FirstName").c_str());
    irr::core::stringw description = attributes->getAttributeAsStringW("Info1");
    const irr::core::stringw more = attributes->getAttributeAsStringW("Info2");
    if (!more.empty()) {
        description += look.separator;
        description += more;
    }
    p.description->setText(description.c_str());
    irr::core::stringc picture =
        checkedPath(attributes->getAttributeAsString("JournalImagePath"), path.c_str(), "JournalImagePath");
    // An entry without a usable journal picture falls back to the sticker shown on its card.
    if (picture.empty())
        picture = checkedPath(attributes->getAttributeAsString("StickerPath"), path.c_str(), "StickerPath");
    if (look.keyItems) {
        // The scale is applied to the original rectangle, not the current one, so showing entries
        // in turn does not add up: at 0.5 a 500 wide picture is 250 wide each time, not 125 on the
        // second visit.
        p.image->setRelativePosition(
            scaleRectAboutCenter(p.image->getOriginalRect(), journalImageScale(attributes), 1.0f));
        p.image->updateAbsolutePosition();
    }
    p.image->setTexturePathThreaded(picture.c_str());
}

} // namespace

void JournalScreen::buildStuffRightPage(int tab)
{
    const StuffLook& look = lookFor(tab);
    irr::gui::IGUIElement* holder = pageHolders[look.tab];
    if (!holder)
        holder = this;
    StuffRightPage& p = look.keyItems ? keyItemRightPage : toolRightPage;
    // The texts and pictures are all descendants of the page, so removing it takes them along.
    // Resetting the struct afterwards clears the pointers to them before new ones are stored.
    if (p.page)
        p.page->remove();
    p = StuffRightPage();
    irr::gui::IGUIEnvironment* env = Environment;

    p.page = addImage(env, holder, "StuffRightPage", recti(960, 0, 960 + scaled(960), scaled(1080)));
    GUIImage* background = addImage(env, p.page, "BackgroundImage", recti(80, 215, 880, 745),
                                    "Content/Screens/Journal/ObjectBackground.dds", SColor(0xFFBAADAD));
    p.image = addImage(env, background, "InventoryImage", recti(150, 15, 650, 515));
    if (look.keyItems) {
        // JournalImageScale may be above 1, which makes the picture larger than the background it
        // sits in; clipping would cut off its edges.
        p.image->setNotClipped(true);
        p.image->getOriginalRect();
    }

    GUIImage* band =
        addImage(env, p.page, "HeaderBackground", recti(85, 60, 885, 170), kStrokeSliceable, SColor(look.band));
    band->setNineSlice({0.1f, 0.1f}, 0);
    p.headerName = addText(env, band, "HeaderName", recti(0, -scaled(7), 800, 110 - scaled(7)), "CharacterMedium", 72);
    p.headerName->setOutlineColour(SColor(look.text));
    p.headerName->setOutlineThickness(scaled(4));
    p.headerName->setShadowOffset(0, scaled(7));
    p.headerName->setTextShadowColour(SColor(look.shadow));
    p.headerName->setTextAlignment(irr::gui::EGUIA_CENTER, irr::gui::EGUIA_CENTER);
    p.headerName->setUpperCase(true);
    p.headerName->setFitWidth(0.95f, 0, 0.6f);

    addImage(env, p.page, "DescriptionBG", recti(55, 790, 905, 1040), "Content/Screens/Clue/ClueDialogue.dds");
    p.description =
        addText(env, p.page, "Description", recti(110, 810, 860, 1020), "MenuMedium", 42, SColor(look.text));
    p.description->setLineSpacingFromHeight(scaled(42));
    p.description->setWordWrap(true);
    p.description->setBalancedWrap(!look.keyItems);
    p.description->setTextAlignment(irr::gui::EGUIA_CENTER, irr::gui::EGUIA_CENTER);
    p.description->setFitWidth(1.0f, 0);
    p.description->setFitHeight(1.0f, 0);
}

void JournalScreen::buildKeyItemRightPage() { buildStuffRightPage(JournalTab::KeyItems); }
void JournalScreen::buildToolRightPage() { buildStuffRightPage(JournalTab::Tools); }
void JournalScreen::buildKeyItemList() { buildStuffList(this, keyItemList, kKeyItemLook); }
void JournalScreen::buildToolList() { buildStuffList(this, toolList, kToolLook); }
// List, right page and look must be of the same kind here, since showStuff looks the card up in
// the list it is given. These two members are the handlers buildStuffList puts on the cards.
void JournalScreen::showKeyItem(GUIButton* card) { showStuff(keyItemList, keyItemRightPage, kKeyItemLook, card); }
void JournalScreen::showTool(GUIButton* card) { showStuff(toolList, toolRightPage, kToolLook, card); }
